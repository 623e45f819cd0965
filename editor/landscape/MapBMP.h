// The map-bitmap export (the whole inner landscape as a 24-bit BMP, with
// labels) and the crop command.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace land {

struct MapBitmapSettings {
  int pixelsPerCell = 1;  // 1 << radio index
  std::string path;
  bool duplicateTextures = false;
  bool townName = true, goalName = true, platoonPos = true, platoonName = true;
  bool groupSwitch[32] = {};
  std::string groupLabel[32];
  std::string info;  // lbInfo
  int progress = 0;  // ProgressBar1
};
extern MapBitmapSettings g_mapBitmap;

// A 24-bit bottom-up picture with padded rows, as written.
struct MapPicture {
  int width = 0, height = 0;
  uint64_t rowBytes = 0;
  std::vector<uint8_t> bits;  // bottom row first
  uint8_t* pixel(int x, int yFromTop) { return bits.data() + rowBytes * static_cast<uint64_t>(height - 1 - yFromTop) + 3 * static_cast<uint64_t>(x); }
};

// Label styles from maptext.ini: 0 town names, 1 goal names, 2 group names.
struct LabelStyle {
  std::string fontName = "-";
  int fontSize = 0;
  uint8_t r = 0, g = 0, b = 0;
  int borderSize = 1, symbolScale = 1;
};
LabelStyle ReadLabelStyle(int style, const std::string& iniPath);

// One text to draw: DrawLabel's rectangle (pixels, y from the top), style and
// whether it goes above the point.
struct MapLabel {
  std::string text;
  int left = 0, top = 0, right = 0, bottom = 0;
  int style = 0;
  bool above = false;
};
// The texts of the switched-on label kinds, in drawing order.
std::vector<MapLabel> CollectMapLabels(int p, const LabelStyle styles[3]);
// Goal outlines and combat-group symbols, drawn in the core.
void DrawGoalOutlines(MapPicture& picture, int p, const LabelStyle& style);
void DrawGroupSymbols(MapPicture& picture, int p, const LabelStyle& style, const std::string& symbolSheet);

// Text needs fonts: the shell installs a painter that draws the labels into
// the picture (QPainter on a QImage over the same bytes; placement by
// DrawLabelPlacement, black at the four neighbours, then the style's colour).
// Without one the picture is written with outlines and symbols only.
extern std::function<void(MapPicture& picture, const std::vector<MapLabel>& labels, const LabelStyle styles[3])>
    g_mapLabelPainter;

// Where DrawLabel puts a text of the given extent for a rectangle (pixels,
// y from the top): centred, moved up by its height when above, kept 2p
// inside the picture.
void DrawLabelPlacement(int left, int top, int right, int bottom, int textWidth, int textHeight, bool above, int p,
                        int pictureWidth, int pictureHeight, int& x, int& y);
// A map coordinate (16 units per cell, 64 = the shown edge) as a pixel.
inline int MapToPicture(int v, int p) { return (v - 64) / 16 * p; }

// "Pixels per 10x10m" index 0..5 → the sizes the window shows.
std::string MapBitmapSizeText(int radioIndex);
// Starts the export: the map drawing renders and calls WriteMapBitmap.
void CreateMapBitmap(int radioIndex, const std::string& path);
void WriteMapBitmap(const uint16_t* pixels, int width, int height);
void CropMapToCropArea();
std::string GroupCaption(int group);

}  // namespace land
