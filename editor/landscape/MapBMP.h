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

// Label drawing needs fonts: the shell installs a painter that draws the
// labels into the picture (QPainter on a QImage over the same bytes). Without
// one the picture is written without labels.
extern std::function<void(MapPicture& picture)> g_mapLabelPainter;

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
