/*
 * Draws the landscape for one view of the map, or for the bitmap export, by stepping through the
 * cells in 16.16 fixed point. DrawMap is the way in: a pending export takes the whole call,
 * otherwise either the height map or scan is stretched straight into MapWindowBitmap, or
 * RenderCells fills MapViewImage, which is then copied or enlarged into MapWindowBitmap. The paste
 * frame comes last because it inverts the pixels already there. Positions from callers count from
 * the inner area, so the code adds the margin of 4 cells (64 map units) before it looks up a cell.
 */
#include "DrawMap.h"

#include <algorithm>

#include "LoadLandscape.h"
#include "MapBMP.h"
#include "TexturSelektor.h"
#include "ObjBlkUnit.h"

namespace land {

DibImage MapWindowBitmap;
bool g_mapExportFlag = false;
int g_mapExportPixels = 1;
PasteSelection g_pasteSelection;

namespace {

// Set while DrawMap works; a call that arrives meanwhile returns at once instead of drawing into
// the same pictures.
bool g_drawing = false;

// A view of a picture's pixels without ownership, so it must not outlive the image. An image that
// is invalid or not 16 bits deep leaves bits null, and tile() then gives 0.
struct Source {
  const uint16_t* bits = nullptr;
  int width = 0, height = 0;
  explicit Source(const DibImage& image) {
    if (image.valid() && image.bpp == 16) {
      bits = reinterpret_cast<const uint16_t*>(image.bits.data());
      width = image.width;
      height = image.height;
    }
  }
  // Texel (tx, ty) of tile v in a picture of tiles of the given size, 16 per
  // tile row (overview: 16 thumbnails per row); 0 outside the picture.
  uint16_t tile(int v, int size, int tx, int ty) const {
    if (!bits || v < 0) return 0;
    // Tile 18 at size 16 starts at x = (18 % 16) * 16 = 32 and y = (18 / 16) * 16 = 16.
    int x = (v % 16) * size + tx, y = (v / 16) * size + ty;
    if (x >= width || y >= height) return 0;
    return bits[static_cast<size_t>(y) * width + x];
  }
};

// Each ramp holds 64 entries per level, so level 3 starts at 192. The three entries are added
// without a shift, which means the tables must hold values already placed at their channel's bits.
uint16_t Shade(uint16_t pixel, int level) {
  const auto& d = g_desktop;
  int base = (level & 15) * 64;
  return static_cast<uint16_t>(ShadeRampRed[base + ((pixel & d.red.mask) >> d.red.shift)] +
                               ShadeRampGreen[base + ((pixel & d.green.mask) >> d.green.shift)] +
                               ShadeRampBlue[base + ((pixel & d.blue.mask) >> d.blue.shift)]);
}

// Renders width x height pixels into target (row length stride) from the
// 16.16 cell position (startX, startY) stepping (stepX, stepY).
void RenderCells(uint16_t* target, size_t stride, int width, int height, int64_t startX, int64_t startY,
                 int64_t stepX, int64_t stepY, bool grid) {
  const int mapW = MapWidth(), mapH = MapHeight();
  const Source base(g_texSet.tex16), combos(g_texSet.cmb16), objects(ObjectBlockOverview);
  const int bits = (g_controls.showCombinations ? 1 : 0) | (g_controls.showOverlay ? 2 : 0) |
                   (g_controls.showObjects ? 4 : 0);
  const bool shading = g_controls.cbShading && lpMapShading;
  const bool useCombination = bits & 1;
  int prevRow = -1;
  for (int j = 0; j < height; ++j) {
    // The top bits give the cell, the next 4 the texel of a 16 pixel tile and the next 6 that of a
    // 64 pixel thumbnail. At 2.5 cells (0x28000) cy is 2, ty 8 and oy 32.
    int64_t py = startY + stepY * j;
    int cy = static_cast<int>(py >> 16);
    int ty = static_cast<int>((py >> 12) & 15), oy = static_cast<int>((py >> 10) & 63);
    uint16_t* out = target + stride * static_cast<size_t>(j);
    // A grid line is the first pixel row of a new cell row; the top row of the picture gets none.
    bool gridRow = grid && j > 0 && cy != prevRow;
    prevRow = cy;
    int prevCol = -1;
    for (int i = 0; i < width; ++i) {
      int64_t px = startX + stepX * i;
      int cx = static_cast<int>(px >> 16);
      bool gridCol = grid && i > 0 && cx != prevCol;
      prevCol = cx;
      if (gridRow || gridCol) {
        out[i] = 0;
        continue;
      }
      // The shift rounds down, so a position just left of the map gives cell -1 and ends here as
      // black, before the layers are indexed.
      if (cx < 0 || cy < 0 || cx >= mapW || cy >= mapH) {
        out[i] = 0;
        continue;
      }
      int tx = static_cast<int>((px >> 12) & 15), ox = static_cast<int>((px >> 10) & 63);
      size_t cell = static_cast<size_t>(cy) * mapW + cx;
      uint16_t pixel;
      bool shaded = true;
      uint16_t object = 0;
      if ((bits & 4) && Layer3.lpTexturIndex) {
        int block = Layer3.lpTexturIndex[cell];
        // A texel of 0 counts as transparent, so the layers below show through the thumbnail's
        // gaps.
        if (block) object = objects.tile(block, 64, ox, oy);
      }
      if (object) {
        pixel = object;
        shaded = false;
      } else {
        uint16_t overlay = 0;
        if ((bits & 2) && Layer2.lpTexturIndex) {
          int v = Layer2.lpTexturIndex[cell];
          if (v != kEmptyOverlay) overlay = base.tile(v, 16, tx, ty);
        }
        // Overlay texels of 0 let the ground through. The combination number is read as unsigned
        // because tile() rejects negative numbers, which would lose those above 32767.
        if (overlay)
          pixel = overlay;
        else if (useCombination && Layer1.lpTexturIndex)
          pixel = combos.tile(static_cast<uint16_t>(Layer1.lpTexturIndex[cell]), 16, tx, ty);
        else
          pixel = Layer0.lpTexturIndex ? base.tile(Layer0.lpTexturIndex[cell], 16, tx, ty) : 0;
      }
      out[i] = shaded && shading ? Shade(pixel, lpMapShading[cell]) : pixel;
    }
  }
}

// The height map (through its colour table) or the scan, stretched.
void StretchHeightOrScan(int destX, int destY, int destW, int destH, int sx, int sy, int sw, int sh) {
  if (g_controls.cbDispScan) {
    if (ScanImage.valid()) StretchRect16(ScanImage, sx, sy, sw, sh, MapWindowBitmap, destX, destY, destW, destH, false);
    return;
  }
  if (sw <= 0 || sh <= 0) return;
  for (int j = 0; j < destH; ++j) {
    // Nearest source row, multiplied in 64 bits before dividing: with sh = 100 and destH = 300,
    // row 150 reads source row 50.
    int y = sy + static_cast<int>(static_cast<int64_t>(j) * sh / destH), yd = destY + j;
    if (yd < 0 || yd >= MapWindowBitmap.height || y < 0 || y >= HeightMap.height) continue;
    for (int i = 0; i < destW; ++i) {
      int x = sx + static_cast<int>(static_cast<int64_t>(i) * sw / destW), xd = destX + i;
      if (xd < 0 || xd >= MapWindowBitmap.width || x < 0 || x >= HeightMap.width) continue;
      const uint8_t* c = HeightMap.colour(HeightMap.row(y)[x]);
      MapWindowBitmap.row16(yd)[xd] = DesktopPixel(c[2], c[1], c[0]);
    }
  }
}

// A dashed frame that inverts what it covers, as a not-xor pen does.
void DrawPasteFrame(int x0, int y0, int x1, int y1) {
  if (x0 > x1) std::swap(x0, x1);
  if (y0 > y1) std::swap(y0, y1);
  int step = 0;
  auto dot = [&](int x, int y) {
    // The counter runs on through corners and through clipped points, so the dashes (18 on, 6 off)
    // stay fixed to the frame when part of it is outside.
    bool on = (step++ % 24) < 18;
    if (!on || x < 0 || y < 0 || x >= MapWindowBitmap.width || y >= MapWindowBitmap.height) return;
    MapWindowBitmap.row16(y)[x] = static_cast<uint16_t>(~MapWindowBitmap.row16(y)[x]);
  };
  // Each side stops short of its end corner, which the next side draws. A corner inverted twice
  // would look untouched.
  for (int x = x0; x < x1; ++x) dot(x, y0);
  for (int y = y0; y < y1; ++y) dot(x1, y);
  for (int x = x1; x > x0; --x) dot(x, y1);
  for (int y = y1; y > y0; --y) dot(x0, y);
}

// Leaves out the 4 margin cells on each side. A map 136 cells wide at 2 pixels per cell gives w =
// 256 and a step of 32768, half a cell, starting at cell 4.
void DrawForExport() {
  int p = std::max(1, g_mapExportPixels);
  int64_t w = static_cast<int64_t>(MapWidth() - 8) * p, h = static_cast<int64_t>(MapHeight() - 8) * p;
  if (w <= 0 || h <= 0) return;
  TracedArray<uint16_t> dest;
  if (!dest.allocate(static_cast<uint64_t>(w) * static_cast<uint64_t>(h), "DrawMap.cpp", "DestPtr", "WORD")) {
    ShowBox("DestPtr==0 (out of memory)", "DrawMap (GenerateMapBMP)");
    return;
  }
  int64_t stepX = static_cast<int64_t>(MapWidth() - 8) * 65536 / w;
  int64_t stepY = static_cast<int64_t>(MapHeight() - 8) * 65536 / h;
  RenderCells(dest.data(), static_cast<size_t>(w), static_cast<int>(w), static_cast<int>(h), 4 << 16, 4 << 16, stepX,
              stepY, false);
  WriteMapBitmap(dest.data(), static_cast<int>(w), static_cast<int>(h));
}

}  // namespace

void DrawMap(int destX, int destY, int destWidth, int mapHeightSpan, int mapWidthSpan, int mapTop, int mapLeft,
             int destHeight) {
  if (g_drawing || !HeightMap.valid()) return;
  if (g_mapExportFlag) {
    g_drawing = true;
    DrawForExport();
    g_mapExportFlag = false;
    g_drawing = false;
    return;
  }
  if (!MapViewImage.valid() || destWidth <= 0 || destHeight <= 0) return;
  g_drawing = true;
  // The picture is made anew when it is too small for the target area, and otherwise kept.
  if (!MapWindowBitmap.valid() || MapWindowBitmap.width < destX + destWidth || MapWindowBitmap.height < destY + destHeight)
    CreateDib(MapWindowBitmap, std::max(destX + destWidth, 1), 16, std::max(destY + destHeight, 1));
  if (g_controls.cbHeightMap) {
    StretchHeightOrScan(destX, destY, destWidth, destHeight, mapLeft / 16 + 4, mapTop / 16 + 4, mapWidthSpan / 16,
                        mapHeightSpan / 16);
  } else {
    int f = std::max(1, std::min(g_controls.mapZoomFactor, 3));
    // One map unit is 4096 in 16.16 cells. A span of 800 units over 400 pixels with f = 2 gives
    // 16384, a quarter cell for each rendered pixel, which is later enlarged to 2 x 2.
    int64_t stepX = static_cast<int64_t>(mapWidthSpan) * 4096 / destWidth * f;
    int64_t stepY = static_cast<int64_t>(mapHeightSpan) * 4096 / destHeight * f;
    // Held to the size of MapViewImage, since RenderCells itself does not check its target.
    int w = std::min(destWidth / f, MapViewImage.width), h = std::min(destHeight / f, MapViewImage.height);
    bool grid = g_controls.scrollBarZ >= 300 && g_controls.gridChecked;
    RenderCells(MapViewImage.row16(0), static_cast<size_t>(MapViewImage.width), w, h,
                static_cast<int64_t>(mapLeft + 64) * 4096, static_cast<int64_t>(mapTop + 64) * 4096, stepX, stepY, grid);
    if (f == 1)
      CopyRect16(MapViewImage, 0, 0, w, h, MapWindowBitmap, destX, destY);
    else
      StretchRect16(MapViewImage, 0, 0, w, h, MapWindowBitmap, destX, destY, w * f, h * f, false);
  }
  if (g_pasteSelection.active && mapWidthSpan > 0 && mapHeightSpan > 0) {
    // Paste coordinates include the margin, hence the -64. With v = 224, mapLeft = 0 and 800 units
    // over 400 pixels, the offset is 160 * 400 / 800 = 80.
    auto toClientX = [&](int v) { return destX + static_cast<int>(static_cast<int64_t>(v - 64 - mapLeft) * destWidth / mapWidthSpan); };
    auto toClientY = [&](int v) { return destY + static_cast<int>(static_cast<int64_t>(v - 64 - mapTop) * destHeight / mapHeightSpan); };
    DrawPasteFrame(toClientX(g_pasteSelection.x0), toClientY(g_pasteSelection.y0), toClientX(g_pasteSelection.x1),
                   toClientY(g_pasteSelection.y1));
  }
  g_mapExportFlag = false;
  g_drawing = false;
}

}  // namespace land
