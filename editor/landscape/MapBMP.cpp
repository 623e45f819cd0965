/*
 * Exports the map as a 24-bit bitmap with optional group symbols, goal outlines and names, and
 * clears the map outside a crop area. CreateMapBitmap stores scale, path and captions in
 * g_mapBitmap before it calls DrawMap; WriteMapBitmap reads those same settings while turning
 * 16-bit pixels into the file. Symbols, outlines and labels take their positions from the scenario
 * document and their looks from an ini file. Cropping is separate and works directly on the
 * texture layers.
 */
#include "MapBMP.h"

#include <algorithm>
#include <fstream>

#include "DrawMap.h"
#include "Generator.h"
#include "LoadLandscape.h"
#include "TexturSelektor.h"
#include "bmp.h"
#include "editor/document/ScenarioDocument.h"
#include "platform/Platform.h"

namespace land {

MapBitmapSettings g_mapBitmap;
// May be empty, in which case the bitmap is written without any text.
std::function<void(MapPicture& picture, const std::vector<MapLabel>& labels, const LabelStyle styles[3])>
    g_mapLabelPainter;

// A style outside 0 to 2 uses the nearest section. Missing keys fall back to font "-", size 0 and
// black.
LabelStyle ReadLabelStyle(int style, const std::string& iniPath) {
  static const char* const kSections[3] = {"TownName", "GoalName", "PlatoonName"};
  const char* section = kSections[std::max(0, std::min(style, 2))];
  LabelStyle s;
  const char* file = iniPath.c_str();
  char font[256];
  plat::iniGetString(section, "Fontname", "-", font, sizeof font, file);
  s.fontName = font;
  s.fontSize = static_cast<int>(plat::iniGetInt(section, "FontSize", 0, file));
  s.r = static_cast<uint8_t>(plat::iniGetInt(section, "r", 0, file));
  s.g = static_cast<uint8_t>(plat::iniGetInt(section, "g", 0, file));
  s.b = static_cast<uint8_t>(plat::iniGetInt(section, "b", 0, file));
  // The unsigned comparison limits the value to 64 and also catches negative ones, which would
  // turn into huge numbers.
  if (style == 1) s.borderSize = static_cast<int>(std::min<uint32_t>(plat::iniGetInt(section, "BorderSize", 1, file), 64));
  if (style == 2) s.symbolScale = static_cast<int>(std::min<uint32_t>(plat::iniGetInt(section, "SymbolScale", 1, file), 64));
  return s;
}

namespace {

// An area is given by two opposite corner nodes in any order, so minimum and maximum sort them
// out. When a node index is invalid it returns false and leaves the outputs unset.
bool AreaRect(int slot, int p, int& left, int& top, int& right, int& bottom) {
  const auto& doc = scn::ScenarioDocument;
  const auto& area = doc.Areas[slot];
  int n0 = area.Nodes[0], n1 = area.Nodes[1];
  if (n0 < 0 || n1 < 0 || n0 >= scn::MaxNodes || n1 >= scn::MaxNodes) return false;
  left = MapToPicture(std::min(doc.Nodes[n0].X, doc.Nodes[n1].X), p);
  right = MapToPicture(std::max(doc.Nodes[n0].X, doc.Nodes[n1].X), p);
  top = MapToPicture(std::min(doc.Nodes[n0].Y, doc.Nodes[n1].Y), p);
  bottom = MapToPicture(std::max(doc.Nodes[n0].Y, doc.Nodes[n1].Y), p);
  return true;
}

// A group symbol's size in pixels.
void SymbolSize(int p, const LabelStyle& style, int& w, int& h) {
  // With 4 pixels per cell and scale 1 a symbol is 22 x 23 pixels; fractions are cut off.
  w = static_cast<int>(p * 5.5 * style.symbolScale);
  h = static_cast<int>(p * 5.75 * style.symbolScale);
}

}  // namespace

std::vector<MapLabel> CollectMapLabels(int p, const LabelStyle styles[3]) {
  const MapBitmapSettings& s = g_mapBitmap;
  const auto& doc = scn::ScenarioDocument;
  std::vector<MapLabel> labels;
  if (s.platoonName)
    for (const auto& sprite : doc.MapSprites) {
      // Ref indexes the 32 group switches and captions, so it is checked before either is read.
      if (!sprite.Used || !sprite.IsGroup || sprite.Ref < 0 || sprite.Ref >= 32 || !s.groupSwitch[sprite.Ref]) continue;
      int w, h;
      SymbolSize(p, styles[2], w, h);
      // A group label has an empty rectangle, placed at the symbol's upper edge. With the above
      // flag, DrawLabelPlacement then moves the text clear of the symbol.
      int x = MapToPicture(sprite.X, p), y = MapToPicture(sprite.Y, p) - h / 2;
      labels.push_back({s.groupLabel[sprite.Ref], x, y, x, y, 2, true});
    }
  for (int slot = 0; slot < 127; ++slot) {
    const auto& area = doc.Areas[slot];
    int l, t, r, b;
    if (area.Name.empty() || !AreaRect(slot, p, l, t, r, b)) continue;
    // An area with both flags gets two labels, one in each style.
    if (s.townName && (area.Flags & 0x08)) labels.push_back({area.Name, l, t, r, b, 0, false});
    if (s.goalName && (area.Flags & 0x02)) labels.push_back({area.Name, l, t, r, b, 1, false});
  }
  return labels;
}

void DrawGoalOutlines(MapPicture& pic, int p, const LabelStyle& style) {
  int pen = std::max(1, p * style.borderSize);
  // Clips to the picture, so outlines may reach past its edges; x1 and y1 are exclusive.
  auto fill = [&](int x0, int y0, int x1, int y1) {
    for (int y = std::max(0, y0); y < std::min(pic.height, y1); ++y)
      for (int x = std::max(0, x0); x < std::min(pic.width, x1); ++x) {
        uint8_t* px = pic.pixel(x, y);
        px[0] = style.b;
        px[1] = style.g;
        px[2] = style.r;
      }
  };
  for (int slot = 0; slot < 127; ++slot) {
    const auto& area = scn::ScenarioDocument.Areas[slot];
    int l, t, r, b;
    if (area.Name.empty() || !(area.Flags & 0x02) || !AreaRect(slot, p, l, t, r, b)) continue;
    // Centres the pen on the area's edge: with pen 4 and l = 100 the left bar covers columns 98 to
    // 101. The bars overlap at the corners, so no notch remains.
    int half = pen / 2;
    fill(l - half, t - half, r + pen - half, t + pen - half);
    fill(l - half, b - half, r + pen - half, b + pen - half);
    fill(l - half, t - half, l + pen - half, b + pen - half);
    fill(r - half, t - half, r + pen - half, b + pen - half);
  }
}

void DrawGroupSymbols(MapPicture& pic, int p, const LabelStyle& style, const std::string& symbolSheet) {
  DibImage sheet;
  // Without a usable symbol sheet no symbols are drawn, and the export carries on.
  if (!LoadBMP(symbolSheet, sheet, 24, 24)) return;
  int w, h;
  SymbolSize(p, style, w, h);
  if (w <= 0 || h <= 0) return;
  for (const auto& sprite : scn::ScenarioDocument.MapSprites) {
    // The group switches are not consulted here; they limit the names only.
    if (!sprite.Used || !sprite.IsGroup) continue;
    int cx = MapToPicture(sprite.X, p), cy = MapToPicture(sprite.Y, p);
    for (int j = 0; j < h; ++j)
      for (int i = 0; i < w; ++i) {
        int x = cx - w / 2 + i, y = cy - h / 2 + j;
        // Scales by picking the nearest source pixel to the left and above, so enlarged symbols
        // stay blocky and no colours are mixed.
        int sx = sprite.Source[0] + i * scn::SymbolWidth / w, sy = sprite.Source[1] + j * scn::SymbolHeight / h;
        if (x < 0 || y < 0 || x >= pic.width || y >= pic.height || sx < 0 || sy < 0 || sx >= sheet.width ||
            sy >= sheet.height)
          continue;
        std::memcpy(pic.pixel(x, y), sheet.row(sy) + 3 * sx, 3);
      }
  }
}

// Centres the text in the rectangle, or one text height higher if above is set, then pushes it
// inside a margin of two cells. With left = right = 10, width 60 and p = 4, x goes from -20 to 8.
void DrawLabelPlacement(int left, int top, int right, int bottom, int textWidth, int textHeight, bool above, int p,
                        int pictureWidth, int pictureHeight, int& x, int& y) {
  x = (left + right) / 2 - textWidth / 2;
  y = (top + bottom) / 2 - textHeight / 2;
  if (above) y -= textHeight;
  int margin = 2 * p;
  x = std::max(x, margin);
  // The right limit is applied after the left one, so text wider than the space sticks out on the
  // left.
  if (x + textWidth > pictureWidth - margin) x = pictureWidth - margin - textWidth;
  y = std::max(y, margin);
  if (y + textHeight > pictureHeight - margin) y = pictureHeight - margin - textHeight;
}

std::string MapBitmapSizeText(int radioIndex) {
  int64_t p = 1ll << std::max(0, std::min(radioIndex, 5));
  // Counts pixel data only, without headers or row padding. A 264 x 264 map at index 2 has 4
  // pixels per cell: 256 * 256 * 16 * 3 / 1024 = 3072 kb.
  int64_t kb = static_cast<int64_t>(MapHeight() - 8) * (MapWidth() - 8) * p * p * 3 / 1024;
  return std::to_string(kb) + " kb";
}

std::string GroupCaption(int group) {
  const auto& g = scn::ScenarioDocument.CombatGroups[group];
  if (!g.Name[0]) return "-";
  static const char* const kMarks[8] = {"", "(A)", "(B)", "(A,B)", "(C)", "(A,C)", "(B,C)", ""};
  // Builds a bit mask of the variations: A and C give 1 + 4 = 5, hence "(A,C)". None and all three
  // both give no mark, as the group is then not limited to some of them.
  int v = (g.Variation[0] ? 1 : 0) | (g.Variation[1] ? 2 : 0) | (g.Variation[2] ? 4 : 0);
  return std::string(g.Name) + " " + kMarks[v];
}

void CreateMapBitmap(int radioIndex, const std::string& path) {
  if (path.empty()) return;
  g_mapBitmap.pixelsPerCell = 1 << std::max(0, std::min(radioIndex, 5));
  for (int i = 0; i < 32; ++i) g_mapBitmap.groupLabel[i] = GroupCaption(i);
  g_mapBitmap.path = path;
  g_mapBitmap.info = "Generate Map";
  // The export flag and scale have to be in place before DrawMap is called.
  g_mapExportFlag = true;
  g_mapExportPixels = g_mapBitmap.pixelsPerCell;
  DrawMap(0, 0, 0, 0, 0, 0, 0, 0);
}

namespace {

// Looks at the top four bits of the texture's 16 overlay codes; one code with 1, 2, 9 or 15 there
// is enough. A code of 0x9123 gives 9.
bool DuplicatesTexture(int texture) {
  for (int k = 0; k < 16; ++k) {
    int top = (static_cast<uint16_t>(g_texSet.overlayCode(texture, k)) >> 12) & 15;
    if (top == 1 || top == 9 || top == 2 || top == 15) return true;
  }
  return false;
}

void CopyCellBlock(MapPicture& pic, int p, int sx, int sy, int dx, int dy) {
  // A target block that is partly outside the picture is skipped as a whole.
  if (dx < 0 || dy < 0 || dx + p > pic.width || dy + p > pic.height) return;
  for (int j = 0; j < p; ++j) std::memcpy(pic.pixel(dx, dy + j), pic.pixel(sx, sy + j), 3 * static_cast<size_t>(p));
}

}  // namespace

// Map bitmap file (little-endian):
//   0 "BM"  2 file size = 54 + padded row x height  10 pixel offset 54
//   14 40  18 width  22 height (positive: bottom-up)  26 planes 1  28 bits 24
//   30 0   34 image size  38..53 zeros  54 rows, blue/green/red, padded to 4
void WriteMapBitmap(const uint16_t* pixels, int width, int height) {
  MapBitmapSettings& s = g_mapBitmap;
  if (width <= 0 || height <= 0) return;
  uint8_t fileHeader[14], infoHeader[40];
  // The helper takes the height before the width.
  if (!FillBmpHeaders(fileHeader, infoHeader, 24, height, width)) {
    ShowBox("can\xb4t write bmp", "ScreenShot");
    return;
  }
  MapPicture pic;
  pic.width = width;
  pic.height = height;
  pic.rowBytes = BmpRowBytes(static_cast<uint64_t>(width), 24);
  // Zero filling also sets the padding bytes at the row ends, which no pixel write touches.
  pic.bits.assign(pic.rowBytes * static_cast<uint64_t>(height), 0);
  s.info = "HighColor to TrueColor";
  const auto& d = g_desktop;
  // Widens a channel to 8 bits by shifting it up. With loss 3 it has 5 bits, so the full value 31
  // becomes 248, not 255.
  auto expand = [](uint16_t px, const PixelChannel& c) {
    int bits = 8 - c.loss;
    return static_cast<uint8_t>(((px & c.mask) >> c.shift) << (8 - bits));
  };
  for (int y = 0; y < height; ++y) {
    const uint16_t* src = pixels + static_cast<size_t>(y) * width;
    for (int x = 0; x < width; ++x) {
      uint8_t* out = pic.pixel(x, y);
      out[0] = expand(src[x], d.blue);
      out[1] = expand(src[x], d.green);
      out[2] = expand(src[x], d.red);
    }
    if (y % 64 == 0) s.progress = static_cast<int>(static_cast<int64_t>(y) * 100 / height);
  }
  int p = s.pixelsPerCell;
  if (s.duplicateTextures && Layer2.lpTexturIndex)
    for (int y = 5; y < MapHeight() - 4; ++y)
      for (int x = 5; x < MapWidth() - 4; ++x) {
        if (!DuplicatesTexture(static_cast<uint16_t>(Layer2.at(x, y)))) continue;
        int sx = (x - 4) * p, sy = (y - 4) * p;
        // Copies go only to cells the scan has already passed, left and above. Each source block
        // is therefore still the original when it is read; scanning in another order would spread
        // copies of copies.
        CopyCellBlock(pic, p, sx, sy, sx - p, sy);
        CopyCellBlock(pic, p, sx, sy, sx - p, sy - p);
        CopyCellBlock(pic, p, sx, sy, sx, sy - p);
      }
  s.info = "Saving";
  // Opened before the drawing below, so a path that cannot be written ends the export early. An
  // existing file is emptied at this point.
  std::ofstream out(SysPath(s.path), std::ios::binary | std::ios::trunc);
  if (!out) {
    ShowBox("can\xb4t write bmp", "ScreenShot");
    return;
  }
  if (s.townName || s.goalName || s.platoonPos || s.platoonName) {
    const std::string ini = g_folders.editorDir + "\\maptext.ini";
    LabelStyle styles[3] = {ReadLabelStyle(0, SysPath(ini)), ReadLabelStyle(1, SysPath(ini)), ReadLabelStyle(2, SysPath(ini))};
    // Symbols come first, then outlines, then names, so the text stays readable on top.
    if (s.platoonPos)
      DrawGroupSymbols(pic, p, styles[2], g_folders.editorDir + "\\EditDirs\\ScnEdDat\\Data\\mapsymbols.bmp");
    if (s.goalName) DrawGoalOutlines(pic, p, styles[1]);
    // Text: drawn by the shell's painter, which owns the fonts.
    if (g_mapLabelPainter) g_mapLabelPainter(pic, CollectMapLabels(p, styles), styles);
  }
  out.write(reinterpret_cast<const char*>(fileHeader), 14);
  out.write(reinterpret_cast<const char*>(infoHeader), 40);
  out.write(reinterpret_cast<const char*>(pic.bits.data()), static_cast<std::streamsize>(pic.bits.size()));
  s.info = out ? "Done" : "can\xb4t write bmp";
}

void CropMapToCropArea() {
  auto& doc = scn::ScenarioDocument;
  int found = -1;
  // There is no early exit, so the last named area with flag 0x20 wins.
  for (int slot = 0; slot < 127; ++slot)
    if (!doc.Areas[slot].Name.empty() && (doc.Areas[slot].Flags & 0x20)) found = slot;
  int w = MapWidth(), h = MapHeight();
  int n0 = found >= 0 ? doc.Areas[found].Nodes[0] : -1, n1 = found >= 0 ? doc.Areas[found].Nodes[1] : -1;
  if (found < 0 || n0 < 0 || n1 < 0 || n0 >= scn::MaxNodes || n1 >= scn::MaxNodes || w <= 0) {
    ShowBox("No crop area found", "Crop");
    return;
  }
  // Node positions are in map units, 16 per cell: X = 1000 falls in cell 62. The corners are then
  // sorted and limited to the map, and both end cells belong to the area kept.
  int x1 = doc.Nodes[n0].X / 16, y1 = doc.Nodes[n0].Y / 16, x2 = doc.Nodes[n1].X / 16, y2 = doc.Nodes[n1].Y / 16;
  if (x1 > x2) std::swap(x1, x2);
  if (y1 > y2) std::swap(y1, y2);
  x1 = std::max(x1, 0);
  y1 = std::max(y1, 0);
  x2 = std::min(x2, w - 1);
  y2 = std::min(y2, h - 1);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      if (x >= x1 && x <= x2 && y >= y1 && y <= y2) continue;
      if (g_controls.cropGround) {
        Layer0.at(x, y) = 1;
        Layer1.at(x, y) = 0;
      }
      if (g_controls.cropStreetShadow) Layer2.at(x, y) = kEmptyOverlay;
      if (g_controls.cropObjects) Layer3.at(x, y) = 0;
    }
  // The ground may have changed, so the combinations are recalculated before the map is redrawn.
  CalcCombinations();
  RedrawMap(1);
}

}  // namespace land
