/*
 * Draws the landscape into a 16-bit picture at six zoom steps, shaded by height differences and
 * optionally covered by a diagnostic overlay. InitRenderGroundMap builds the colour and shade
 * tables and allocates the shading map, which CalcShading then fills from the cell heights before
 * RenderGroundMap reads it. View settings live in _mg and are reached by byte offset; rendering
 * also writes the view size, cell size and scroll offsets there, and ScreenToMap and MapToScreen
 * depend on those values. The overlay holds 4 x 4 entries per map cell: RefreshMapOverlay paints
 * one chosen layer into it, and the renderer copies it over each cell.
 */
#include "GroundMap.h"

#include <algorithm>
#include <cstring>

#include "ai/core/coMyGlobals.h"
#include "BlockMaps.h"

MAPOVERLAY MapOverlay;

namespace {

using namespace gmview;

constexpr const char* kSource = "coRenderGroundMap.CPP";
constexpr int MEMID_VIEW = 2;
constexpr int kShades = 32;

// Finished pixels by shade and palette index, valid for the palette and channel shifts found when
// the table was built.
uint16_t g_colour[kShades][256];
// Sixteen steps from one shade to another, with the whole shade in the high byte; readers shift
// right by 8.
uint16_t g_ramp[32][32][16];
// One shade from 0 to 31 per map cell, row after row at the map's width. Owned here:
// InitRenderGroundMap allocates it and ShutDownRenderGroundMap frees it.
uint8_t* lpShadingData;
int32_t* DibMulTab;
int g_dibMulRows;

uint16_t* dibPixels() { return reinterpret_cast<uint16_t*>(plat::arenaPointer(static_cast<uint32_t>(MgInt(kDibPixels)))); }
// The side up to which the landscape's cell look-up takes a cell as given.
constexpr int kMaxDirectSide = 8192;

// A negative size counts as 0, so loops over the map simply do not run.
int mapW() { return _mg.MapWidth > 0 ? _mg.MapWidth : 0; }
int mapH() { return _mg.MapHeight > 0 ? _mg.MapHeight : 0; }

[[noreturn]] void allocFailed(const char* what) {
  char text[96];
  std::snprintf(text, sizeof text, "couldn\xB4t allocate memory for: %s", what);
  plat::messageBox(text, "ALLOCTEST Message");
  plat::exitProcess(1);
}

void buildColourTable() {
  const auto* palette = reinterpret_cast<const uint8_t*>(_mg.lpPalette.get());
  for (int s = 0; s < kShades; ++s)
    for (int j = 0; j < 256; ++j) {
      uint32_t pixel = 0;
      for (int c = 0; c < 3; ++c) {  // blue, green, red
        const uint32_t component = palette ? palette[j * 4 + c] : static_cast<uint32_t>(j);
        // Shade s keeps (s + 1) / 32 of a component, so 31 leaves it whole and 15 turns 200 into
        // 100. The right shift drops the bits the pixel format has no room for, and the left shift
        // puts the rest in its channel.
        pixel |= (((component * (s + 1)) >> 5) >> MgByte(kShiftRightB + c)) << MgByte(kShiftLeftB + c);
      }
      g_colour[s][j] = static_cast<uint16_t>(pixel);
    }
}

void buildShadeRamp() {
  for (int a = 0; a < 32; ++a)
    for (int b = 0; b < 32; ++b)
      for (int k = 0; k < 16; ++k) {
        // Interpolates in 1/65536 shades and drops the fraction at the end. From 10 to 20 at k = 8
        // gives 15, stored as 0x0F00. k stops at 15, so b itself is not reached; the neighbouring
        // square starts with it.
        const int64_t v = int64_t{a} * 65536 + int64_t{k} * ((b - a) * 65536) / 16;
        g_ramp[a][b][k] = static_cast<uint16_t>((v >> 8) & ~0xFF);
      }
}

// DibMulTab holds one row offset per DIB row; it follows the DIB when its rows change.
void fillDibMulTab() {
  const int rows = std::max(MgInt(kDibRows), 1);
  if (DibMulTab && rows != g_dibMulRows) {
    myFree(DibMulTab, kSource, __LINE__, "DibMulTab");
    DibMulTab = nullptr;
  }
  if (!DibMulTab) {
    DibMulTab = static_cast<int32_t*>(myCalloc(rows * 4, kSource, __LINE__, "DibMulTab", "int", MEMID_VIEW));
    if (!DibMulTab) allocFailed("DibMulTab");
    g_dibMulRows = rows;
  }
  // Refilled on each call even when the table is kept, because the pitch can change while the row
  // count stays the same.
  for (int r = 0; r < rows; ++r) DibMulTab[r] = r * MgInt(kDibPitch);
}

// Cells past the border take the nearest cell's shade, which lets drawCell ask for the right and
// lower neighbours of the last column and row.
int shadeAt(int x, int y) {
  const int w = mapW(), h = mapH();
  if (!lpShadingData || w == 0 || h == 0) return 0;
  return lpShadingData[std::clamp(y, 0, h - 1) * w + std::clamp(x, 0, w - 1)];
}

// Zoom 0 to 5 sets the cell size; with another zoom the stored size stands if it lies in 1 to 32,
// else it becomes 1. The result is written back because the coordinate conversions read it from
// there.
int pixelsPerCell() {
  constexpr int kPerZoom[6] = {1, 2, 4, 8, 16, 32};
  const int zoom = MgInt(kZoom);
  if (zoom >= 0 && zoom <= 5) MgInt(kPixelsPerCell) = kPerZoom[zoom];
  int p = MgInt(kPixelsPerCell);
  if (p <= 0 || p > 32) p = MgInt(kPixelsPerCell) = 1;
  return p;
}

// The drawing window: the view clipped to the DIB.
struct Target {
  uint16_t* pixels;
  int pitch, width, height;
  // Clips each pixel, so cells that stick out of the window can be drawn whole. DibMulTab must
  // have been filled for the current picture first.
  void put(int x, int y, uint16_t v) const {
    if (x >= 0 && y >= 0 && x < width && y < height) pixels[DibMulTab[y] + x] = v;
  }
};

// A tile's texel tiles are arena addresses: -1 the 16 x 16 texture, 0..3 the
// quarters of the 32 x 32 one.
const uint8_t* texture(const BlockTexture* t, int which) {
  if (!t) return nullptr;
  return static_cast<const uint8_t*>(plat::arenaPointer(which < 0 ? t->quarter : t->half[which]));
}

const BlockTexture* cellTile(int x, int y) {
  const MapTile* c = LandCellAt(x, y);
  const auto* blocks = reinterpret_cast<const MapBlock*>(_mg.lpBlocks.get());
  // A cell without a valid block yields no tile, and the drawing code then uses palette entry 0 in
  // place of texels.
  if (!c || !blocks || c->block >= std::min(_mg.BlockCount, MAXBLOCK)) return nullptr;
  return LandTile(static_cast<int>(blockTexture(blocks[c->block].ref)));
}

int ramp(int a, int b, int k) { return g_ramp[a & 31][b & 31][k & 15]; }

// One 16-texel-wide square of size n pixels: texel rows laid right to left,
// the shade running from the right value towards the left one.
void drawSquare(const Target& t, int left, int top, int n, const uint8_t* tex, int a, int b, int c, int d) {
  // a and b are the shades at the upper and lower left corners, c and d those at the right. Each
  // row first blends down both sides, then across. Smaller squares skip texels: with n = 8, pixel
  // row 3 reads texel row 6.
  for (int j = 0; j < n; ++j) {
    const int k = 16 * j / n;
    const int lv = ramp(a, b, k) >> 8, rv = ramp(c, d, k) >> 8;
    for (int i = 0; i < n; ++i) {
      const int col = 16 * i / n;
      const int shade = ramp(rv, lv, col) >> 8;
      const int texel = tex ? tex[k * 16 + col] : 0;
      t.put(left + n - 1 - i, top + j, g_colour[shade][texel]);
    }
  }
}

void drawCell(const Target& t, int cx, int cy, int left, int top, int p) {
  const BlockTexture* tile = cellTile(cx, cy);
  const int a = shadeAt(cx, cy), b = shadeAt(cx, cy + 1), c = shadeAt(cx + 1, cy), d = shadeAt(cx + 1, cy + 1);
  // At one pixel per cell there is nothing to blend, so the first texel and the cell's own shade
  // are enough.
  if (p == 1) {
    const uint8_t* tex = texture(tile, -1);
    t.put(left, top, g_colour[a][tex ? tex[0] : 0]);
  } else if (p < 32) {
    drawSquare(t, left, top, p, texture(tile, -1), a, b, c, d);
  } else {
    // A 32-pixel cell is drawn as four 16-pixel squares with their own texel tiles. The edge
    // midpoints are averages of the two corners only, so adjoining cells compute the same value
    // and the shading meets without a seam.
    const int top2 = (a + c) / 2, bottom = (b + d) / 2, leftM = (a + b) / 2, rightM = (c + d) / 2;
    const int centre = (top2 + bottom) / 2;
    const int grid[3][3] = {{a, top2, c}, {leftM, centre, rightM}, {b, bottom, d}};
    for (int q = 0; q < 2; ++q)
      for (int pc = 0; pc < 2; ++pc)
        drawSquare(t, left + 16 * pc, top + 16 * q, 16, texture(tile, q * 2 + pc), grid[q][pc], grid[q + 1][pc],
                   grid[q][pc + 1], grid[q + 1][pc + 1]);
  }
}

void drawOverlayOnCell(const Target& t, int cx, int cy, int left, int top, int p) {
  if (!MapOverlay.Pixels) return;
  // u is the pixel size of one overlay entry: a cell of 32 pixels shows 4 x 4 entries of 8 pixels,
  // one of 4 pixels shows them at one pixel each.
  const int u = (p + 3) / 4, across = p / u > 0 ? p / u : 1;
  // The index of a cell's first entry starts a run of 16 bytes, its whole 4 x 4 tile. The overlay
  // must measure at least four entries per map cell both ways for this read.
  const uint8_t* tile = MapOverlay.Pixels + OverlayIndex(&MapOverlay, cx * 4, cy * 4);
  const auto* colours = reinterpret_cast<const int32_t*>(&MgByte(kDisplayColours));
  for (int r = 0; r < across && r < 4; ++r)
    for (int c = 0; c < across && c < 4; ++c) {
      const uint8_t v = tile[r * across + c];
      if (!v) continue;
      const uint16_t colour = static_cast<uint16_t>(colours[31 * 32 + (v & 31)]);
      // Once u exceeds 1 only every second row is painted, so the ground stays visible between the
      // lines.
      for (int row = 0; row < u; row += 2)
        for (int i = 0; i < u; ++i) t.put(left + c * u + i, top + 1 + r * u + row, colour);
    }
}

struct Span {
  int startPixel, firstCell, visible;
  bool edgeInside;
};

// Places the map along one axis; centre is in 1/256 cells and l is the pixel where cell 0 begins.
// With view 640, p 16 and centre 2560, l is 160: drawing starts there and 480 pixels remain. With
// centre 6528, l is -88: the first cell is 5 and the offset 8.
Span placeAxis(int view, int p, int centre, int cells, int offsetField) {
  const float l = static_cast<float>(view >> 1) - static_cast<float>(p) * static_cast<float>(centre) / 256.0f;
  const float r = l + static_cast<float>(p) * static_cast<float>(cells);
  Span s{};
  if (l >= 0) {
    s.startPixel = static_cast<int>(l);
    s.visible = view - static_cast<int>(l);
    MgInt(offsetField) = 0;
  } else {
    s.firstCell = static_cast<int>(-l / static_cast<float>(p));
    s.visible = view;
    // Drawing starts on a whole cell, so the leftover pixels are kept for MapToScreen to add. The
    // mask acts as a remainder only while p is a power of two, as the zoom sizes are.
    MgInt(offsetField) = (p - 1) & static_cast<int>(-l);
  }
  if (r < static_cast<float>(view)) s.visible -= view - static_cast<int>(r);
  s.edgeInside = l >= 0 || r < static_cast<float>(view);
  return s;
}

// Adds up seven 4-bit fields, capped at 15, and maps the sum to colour 19, 22, 25 or 28. The word
// 0x25 sums to 7 and gives 22.
int overlayColourOfSmoke(uint32_t word) {
  int s = 0;
  for (int k = 0; k < 7; ++k) s = std::min(s + static_cast<int>((word >> (4 * k)) & 15), 15);
  return (s >> 2) * 3 + 19;
}

// Outlines the cell's 4 x 4 entries and leaves the inner 2 x 2 untouched.
void markCell(int x, int y, int colour) { DrawMapOverlayRect(&MapOverlay, 4 * x, 4 * y, 4 * x + 3, 4 * y + 3, colour); }

void drawCoarseFlags() {
  if (mapH() < 8 || !GlobalMap80.Flags) return;
  constexpr int kColour[4] = {0, 11, 3, 1};
  // Integer division leaves out incomplete groups at the right and lower edges. Each group spans
  // 32 overlay entries, and the two nested outlines below make a border two entries thick.
  const int cols = mapW() / 8, rows = mapH() / 8;
  for (int j = 0; j < rows; ++j)
    for (int i = 0; i < cols; ++i) {
      const int e = j * cols + i;
      const uint8_t f = e < GlobalMap80.Size ? GlobalMap80.Flags[e] : 0;
      if (f < 1 || f > 3) continue;
      DrawMapOverlayRect(&MapOverlay, 32 * i, 32 * j, 32 * i + 31, 32 * j + 31, kColour[f]);
      DrawMapOverlayRect(&MapOverlay, 32 * i + 1, 32 * j + 1, 32 * i + 30, 32 * j + 30, kColour[f]);
    }
}

}  // namespace

// Returns a reference, so callers also write through it. The offset is in bytes from the start of
// _mg and is taken as given.
int32_t& MgInt(int offset) { return *reinterpret_cast<int32_t*>(reinterpret_cast<char*>(&_mg) + offset); }
uint8_t& MgByte(int offset) { return *(reinterpret_cast<uint8_t*>(&_mg) + offset); }
// Arguments wrap instead of clamping: shade 32 reads shade 0.
uint16_t GroundColour(int shade, int colour) { return g_colour[shade & 31][colour & 255]; }
uint16_t ShadeRamp(int a, int b, int k) { return g_ramp[a & 31][b & 31][k & 15]; }
const uint8_t* ShadingData() { return lpShadingData; }

void InitRenderGroundMap() {
  buildShadeRamp();
  buildColourTable();
  fillDibMulTab();
  // An existing map is kept, while the tables above are rebuilt on each call. After a change of
  // map size ShutDownRenderGroundMap has to run first, as the buffer is not resized here.
  if (!lpShadingData) {
    const int bytes = (mapH() + 4) * std::max(mapW(), 1);
    lpShadingData = static_cast<uint8_t*>(myCalloc(bytes, kSource, __LINE__, "lpShadingData", "uint8", MEMID_VIEW));
    if (!lpShadingData) allocFailed("lpShadingData");
  }
}
void _InitRenderGroundMap() { InitRenderGroundMap(); }

// Clearing the pointers makes a second call harmless and lets the next initialisation allocate
// again; until then shadeAt answers 0.
void ShutDownRenderGroundMap() {
  if (lpShadingData) myFree(lpShadingData, kSource, __LINE__, "lpShadingData");
  if (DibMulTab) myFree(DibMulTab, kSource, __LINE__, "DibMulTab");
  lpShadingData = nullptr;
  DibMulTab = nullptr;
  g_dibMulRows = 0;
}
void _ShutDownRenderGroundMap() { ShutDownRenderGroundMap(); }

void CalcShading() {
  if (!lpShadingData) {
    _AddToLog(0, "CalcShading", "lpShadingData==NULL  Module:coRenderGroundMap.CPP Proc:CalcShading");
    return;
  }
  if (!_mg.lpCells) {
    _AddToLog(0, "CalcShading", "lpLandscapeData==NULL  Module:coRenderGroundMap.CPP Proc:CalcShading");
    return;
  }
  // Shade is the level plus gain times the drop to the right-hand neighbour. With gain 50 (g = 2)
  // and level 16, a drop of 3 gives 22 and a rise of 3 gives 10.
  const float g = static_cast<float>(MgInt(kShadeGain)) * 0.04f;
  const int lo = MgInt(kShadeMin), hi = MgInt(kShadeMax), level = MgInt(kShadeLevel);
  const int w = mapW(), h = mapH();
  // Inside the map a row's cells follow each other: one look-up per row.
  const bool direct = w <= kMaxDirectSide && h <= kMaxDirectSide;
  for (int y = 0; y < h; ++y) {
    uint8_t* row = lpShadingData + y * w;
    const MapTile* cells = direct ? LandCellAt(0, y) : nullptr;
    for (int x = 0; x + 1 < w; ++x) {
      const int dh = cells ? cells[x].height - cells[x + 1].height
                           : LandCellAt(x, y)->height - LandCellAt(x + 1, y)->height;
      int shade = static_cast<int>(g * static_cast<float>(dh) + static_cast<float>(level));
      shade = shade >= lo ? std::min(shade, hi) : lo;
      // The configured limits may be wider than the tables, so the shade is clamped once more to
      // the 32 rows of g_colour.
      row[x] = static_cast<uint8_t>(std::clamp(shade, 0, 31));
    }
    // The last column has no right-hand neighbour to compare with and repeats the one before it.
    if (w >= 2) row[w - 1] = row[w - 2];
  }
}
void _CalcShading() { CalcShading(); }

void RenderGroundMap(int w, int h) {
  const int p = pixelsPerCell();
  // The view size is stored before the early return, so the coordinate conversions follow it even
  // when nothing can be drawn.
  MgInt(kViewWidth) = w;
  MgInt(kViewHeight) = h;
  uint16_t* pixels = dibPixels();
  if (!pixels || w <= 0 || h <= 0 || mapW() == 0 || mapH() == 0) return;
  fillDibMulTab();
  const Target t{pixels, MgInt(kDibPitch), std::min(w, MgInt(kDibPitch)), std::min(h, MgInt(kDibRows))};
  const Span sx = placeAxis(w, p, MgInt(kCentreX), mapW(), kOffsetX);
  const Span sy = placeAxis(h, p, MgInt(kCentreY), mapH(), kOffsetY);
  // Cells cover the picture only where the map reaches; if a map edge shows, the old pixels beyond
  // it have to be cleared.
  if (sx.edgeInside || sy.edgeInside)
    std::memset(pixels, 0, static_cast<size_t>(MgInt(kDibRows)) * MgInt(kDibPitch) * 2);
  const int tint = MgByte(kTintMode);
  // Rounds up and adds one cell for a partly visible edge; the breaks below stop at the map's end
  // and the window's border.
  const int cols = (sx.visible + p - 1) / p + 1, rows = (sy.visible + p - 1) / p + 1;
  for (int r = 0; r < rows; ++r) {
    const int cy = sy.firstCell + r, top = sy.startPixel + r * p;
    if (cy >= mapH() || top >= t.height) break;
    for (int c = 0; c < cols; ++c) {
      const int cx = sx.firstCell + c, left = sx.startPixel + c * p;
      if (cx >= mapW() || left >= t.width) break;
      // Tint modes 1 to 3 replace terrain and overlay with a flat colour from a 2-bit field. In
      // mode 2 a tint of 0x0C yields 3, which is shade 28 of palette entry 1.
      if (tint >= 1 && tint <= 3) {
        const MapTile* cell = LandCellAt(cx, cy);
        const int bits = cell ? (cell->tint >> (2 * (tint - 1))) & 3 : 0;
        const uint16_t colour = g_colour[16 + 4 * bits][1];
        for (int j = 0; j < p; ++j)
          for (int i = 0; i < p; ++i) t.put(left + i, top + j, colour);
        continue;
      }
      drawCell(t, cx, cy, left, top, p);
      if (MgByte(kOverlayLayer)) drawOverlayOnCell(t, cx, cy, left, top, p);
    }
  }
}
void _RenderGroundMap(int w, int h) { RenderGroundMap(w, h); }

void ScreenToMap(int px, int py, float* x, float* y) {
  const float p = static_cast<float>(MgInt(kPixelsPerCell) > 0 ? MgInt(kPixelsPerCell) : 1);
  // The result is in cells, and the centre counts in whole cells only. Pixel 336 in a 640-wide
  // view with p = 16 and centre 2688 gives 1 + 10 = 11.
  if (x) *x = static_cast<float>(px - (MgInt(kViewWidth) >> 1)) / p + static_cast<float>(MgInt(kCentreX) >> 8);
  if (y) *y = static_cast<float>(py - (MgInt(kViewHeight) >> 1)) / p + static_cast<float>(MgInt(kCentreY) >> 8);
}
void _ScreenToMap(int px, int py, float* x, float* y) { ScreenToMap(px, py, x, y); }

void MapToScreen(int32_t x, int32_t y, int* px, int* py) {
  // Positions are in 1/65536 cells and the centre in 1/256, hence the factor 256; 64 bits keep the
  // product from overflowing. Cell 12 with centre 2560, p = 16 and width 640 lands on pixel 352
  // when the offset is 0.
  const int64_t p = MgInt(kPixelsPerCell);
  if (px)
    *px = static_cast<int>(((int64_t{x} - int64_t{MgInt(kCentreX)} * 256) * p >> 16) + (MgInt(kViewWidth) >> 1) +
                           MgInt(kOffsetX));
  if (py)
    *py = static_cast<int>(((int64_t{y} - int64_t{MgInt(kCentreY)} * 256) * p >> 16) + (MgInt(kViewHeight) >> 1) +
                           MgInt(kOffsetY));
}
void _MapToScreen(int32_t x, int32_t y, int* px, int* py) { MapToScreen(x, y, px, py); }

// ---------------------------------------------------------------- overlay

int OverlayIndex(const MAPOVERLAY* o, int x, int y) {
  // Entries are stored in 4 x 4 tiles of 16 consecutive bytes, which needs a width that is a
  // multiple of four. With width 16, entry (5, 6) is 64 + 16 + 8 + 1 = 89.
  return (y & ~3) * o->Width + (x & ~3) * 4 + (y & 3) * 4 + (x & 3);
}

void InitMapOverlay(MAPOVERLAY* o, int width, int height) {
  o->Width = width > 0 ? width : 0;
  o->Height = height > 0 ? height : 0;
  // Computed in 64 bits because the allocator takes an int. An empty or too large overlay gets no
  // pixels, and the drawing functions then do nothing.
  const int64_t bytes = int64_t{o->Width} * o->Height;
  o->Pixels = bytes > 0 && bytes <= INT32_MAX
                  ? static_cast<uint8_t*>(myCalloc(static_cast<int>(bytes), kSource, __LINE__, "lpMapOverlayData", "uint8", MEMID_VIEW))
                  : nullptr;
}

void ShutDownMapOverlay(MAPOVERLAY* o) {
  if (o->Pixels) myFree(o->Pixels, kSource, __LINE__, "lpMapOverlayData");
  o->Pixels = nullptr;
}

void ClearMapOverlay(MAPOVERLAY* o) {
  if (o->Pixels) std::memset(o->Pixels, 0, static_cast<size_t>(o->Width) * o->Height);
  // Repaints the layer in use, since refreshing alone only adds marks and does not remove old
  // ones.
  RefreshMapOverlay(MgByte(kOverlayLayer));
}

void SetMapOverlayCell(MAPOVERLAY* o, int x, int y, int colour) {
  // Clipping here lets lines and rectangles run past the overlay's edges.
  if (!o->Pixels || x < 0 || y < 0 || x >= o->Width || y >= o->Height) return;
  o->Pixels[OverlayIndex(o, x, y)] = static_cast<uint8_t>(colour);
}

void DrawMapOverlayLine(MAPOVERLAY* o, int x0, int y0, int x1, int y1, int colour) {
  const int dx = x1 - x0, dy = y1 - y0;
  const bool xMajor = std::abs(dx) >= std::abs(dy);
  const int steps = xMajor ? std::abs(dx) : std::abs(dy);
  if (steps == 0) return;
  const int minor = xMajor ? std::abs(dy) : std::abs(dx);
  const int sx = dx < 0 ? -1 : 1, sy = dy < 0 ? -1 : 1;
  const int64_t fraction = (int64_t{minor} << 16) / steps;
  // Starting at one half rounds the minor axis to the nearest entry. From (0, 0) to (4, 2) the
  // fraction is 0x8000, so y steps at x = 1 and x = 3.
  int64_t acc = 0x8000;
  int x = x0, y = y0;
  for (int i = 0; i < steps; ++i) {
    if (xMajor) x += sx; else y += sy;
    SetMapOverlayCell(o, x, y, colour);
    acc += fraction;
    if (acc > 0xFFFF) {
      if (xMajor) y += sy; else x += sx;
      // The entry after the sideways step is set too, so the line has no diagonal gaps. The start
      // entry itself is not drawn, and a line of length 0 draws nothing.
      SetMapOverlayCell(o, x, y, colour);
      acc &= 0xFFFF;
    }
  }
}

// The four lines run as a ring: each omits its start and sets its end, so every corner is set by
// the line arriving there.
void DrawMapOverlayRect(MAPOVERLAY* o, int x0, int y0, int x1, int y1, int colour) {
  DrawMapOverlayLine(o, x0, y0, x1, y0, colour);
  DrawMapOverlayLine(o, x1, y0, x1, y1, colour);
  DrawMapOverlayLine(o, x1, y1, x0, y1, colour);
  DrawMapOverlayLine(o, x0, y1, x0, y0, colour);
}

void RefreshMapOverlay(int layer) {
  if (!MapOverlay.Pixels || layer < 1 || layer > 6) return;
  const int w = mapW(), h = mapH();
  const int unitIndex = MgInt(kDebugUnit);
  const TUnit* u = _Unit && unitIndex >= 0 && unitIndex < MAXUNIT ? &_Unit[unitIndex] : nullptr;
  // Without a unit, or with a class above 2, column 0 of each group of three is shown.
  const int c = u && u->TargetClass <= 2 ? u->TargetClass : 0;
  if (layer == 6) {
    drawCoarseFlags();
    return;
  }
  const uint32_t* smoke = _mg.lpSmokeMap;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      switch (layer) {
        case 1:
        case 2: {
          // Layer 1 reads columns 3 to 5 of AttribMax and layer 2 columns 6 to 8, by target class.
          // A value of 40 gets colour 20.
          const int v = CellBlockData(x, y).AttribMax[(layer == 1 ? 3 : 6) + c];
          if (v) markCell(x, y, (v >> 3) + 15);
          break;
        }
        case 3:
          if (u && GetCellMoveCost(u, x, y) >= COST_BLOCKED) markCell(x, y, 1);
          break;
        case 4:
          if (smoke && (smoke[y * w + x] & 0x7FFFFFFF)) markCell(x, y, overlayColourOfSmoke(smoke[y * w + x]));
          break;
        case 5:
          if (u && u->Type && GlobalMap10.Slope && (GlobalMap10.Slope[y * w + x] & 0x3F) > u->Type->Climb) markCell(x, y, 30);
          break;
      }
    }
  // Drawn after the cells so that the group outlines lie on top of their marks.
  if (layer == 2) drawCoarseFlags();
}
