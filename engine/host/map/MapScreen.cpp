/*
 * Paints the map screen frame by frame and converts world coordinates to picture and screen
 * pixels. vxDrawMapScreen leads: it launches due artillery, compares mapOpen with mapWasOpen to
 * set up or tear down the vector display, then paints panel, picture, overlays, header and side
 * page, later layers covering earlier ones. A world coordinate becomes a picture pixel, loses the
 * view offset and is divided by the 16.16 zoom. Lines and picture pixels go through putPixel,
 * which drops those outside the target. vxInstallMapScreen hooks drawing, input and marker access
 * into the service tables that other modules call.
 */
#include "MapScreen.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "BriefingMap.h"
#include "MapInput.h"
#include "ReconReports.h"
#include "SidePages.h"
#include "engine/core/AIEntries.h"
#include "engine/core/AIRecordAccess.h"
#include "engine/core/EngineState.h"
#include "engine/host/Commands.h"
#include "engine/host/HostNeighbours.h"
#include "engine/host/MouseInput.h"
#include "engine/host/sim/SpottingQueries.h"
#include "engine/pipeline/RenderFrame.h"
#include "engine/render/ColourTables.h"
#include "engine/render/Font.h"
#include "engine/scape/vxscape.h"
#include "platform/Platform.h"

MapScreenState mapScreen;

namespace {

constexpr int kGlyphFont = 2, kLabelFont = 3, kTextFont = 4;

// Outline colours of the multiplayer zones by the highest of flag bits 0..5.
constexpr uint8_t kZoneColours[6][3] = {{80, 250, 110}, {170, 213, 255}, {88, 176, 0},
                                        {0, 0, 250},    {250, 0, 0},     {104, 104, 104}};

struct PanelGlyph {
  int32_t x, y;
};

MapRect currentWindow() { return mapScreen.mapWide ? mapWideRect : mapNormalRect; }

// t x 65536 / zoom rounded down: a 64-bit dividend shifted back by 16.
int32_t scaleDown(int64_t t, int32_t zoom) {
  // The division truncates toward zero but the shift then floors, so negative values round down as
  // well: at zoom 0x20000, 10 gives 5 and -1 gives -1. Callers have to rule out a zero zoom.
  return static_cast<int32_t>(((t * 65536 * 65536) / zoom) >> 16);
}

// The picture pixel of a world coordinate.
int64_t picturePixel(int32_t world, int32_t pictureSize, int32_t scenarioSize) {
  // The world coordinate is first cut to whole scenario units, then scaled: 6554000 is unit 1000,
  // which in a scenario of 2000 units is pixel 250 of a 500-pixel picture. scenarioSize must not
  // be zero.
  return int64_t{world / kWorldPerScenarioUnit} * pictureSize / scenarioSize;
}

// pitch is one past the last column while lastRow is the last row itself, hence the two different
// comparisons.
bool inTarget(const MapTarget& t, int64_t x, int64_t y) {
  return t.pixels && x >= 0 && x < t.pitch && y >= 0 && y <= t.lastRow;
}

// Each channel drops its low bits on the way right and is then moved to its place. With shifts 3
// and 11, red 255 becomes 31 and lands as 0xF800.
uint16_t packRgb(int red, int green, int blue) {
  const ColourFormat& f = colourFormat;
  return static_cast<uint16_t>((static_cast<uint32_t>(red & 255) >> f.redRight) << f.redLeft |
                               (static_cast<uint32_t>(green & 255) >> f.greenRight) << f.greenLeft |
                               (static_cast<uint32_t>(blue & 255) >> f.blueRight) << f.blueLeft);
}

void putPixel(const MapTarget& t, int64_t x, int64_t y, uint16_t colour) {
  if (inTarget(t, x, y)) t.pixels[y * t.pitch + x] = colour;
}

// Answers 0 when the AI lacks the export or there is no player record, so a missing answer hides
// no symbols.
int crewOutOfAction() {
  using DamageStatus = int (*)(const void*, int);
  auto status = vxAIFunction<DamageStatus>("_GetDamageStatus");
  const TUnit* player = vxUnitRecord(vxPlayerUnit);
  return status && player && status(player, 4) == 3 ? 1 : 0;
}

// Hours, minutes and seconds of a mission time.
struct Clock {
  uint32_t hours, minutes, seconds;
};
// Nothing wraps the hours, so they run on past 24; 3725000 ms gives 1, 2 and 5.
Clock clockOf(uint32_t ms) {
  return {ms / 3600000u, ms % 3600000u / 60000u, ms % 3600000u % 60000u / 1000u};
}

// A leading U in the message text selects the 12-hour form. It is a mark and not part of the text,
// so users format from the second character on.
bool isUsForm(const char* text) { return text[0] == 'U'; }

void drawCursorLabel(const MapTarget& target, int j, int32_t sx, int32_t sy, const MapRect& w) {
  const int32_t lx = sx - 4, ly = sy - 6;
  if (mapScreen.mapPage != 2) {
    // The letter is drawn whole or not at all: its 8 by 12 box must lie strictly inside the
    // window, because vxMapText is given the target and not the window.
    if (w.left < lx && lx + 8 < w.right && w.top < ly && ly + 12 < w.bottom) {
      const char letter[2] = {static_cast<char>('A' + j), 0};
      vxMapText(target, lx, ly, letter, kLabelFont);
    }
    return;
  }
  const std::string label = vxCursorLabelText(j);
  int32_t width = vxTextWidth(label.c_str(), kLabelFont);
  // Wide labels may overhang: one of 100 pixels is tested as 68, so it can pass the right edge by
  // less than 32, and the left test allows the same.
  if (width > 32) width -= 32;
  if (lx + 32 > w.left && lx + width < w.right && w.top < ly && ly + 12 < w.bottom)
    vxMapText(target, lx, ly, label.c_str(), kLabelFont);
}

void drawZones(const MapTarget& target, const MapRect& w, int32_t viewX, int32_t viewY, int32_t zoom, int32_t sw,
               int32_t sh) {
  if (!vxIsNetworkGame() || !_MArea) return;
  for (int i = 0; i < 64; ++i) {
    const MULTIPLAYERAREA& zone = _MArea[i];
    const int32_t flags = zone.Kind;
    if (!(flags & 0x3F)) continue;
    // Searches down for the highest set bit of the low six; the test above guarantees that there
    // is one, so the loop ends. Flags 6 picks colour 2.
    int colour = 5;
    while (!(flags & (1 << colour))) --colour;
    int32_t x1, y1, x2, y2;
    if (!vxWorldToMap(zone.X0, zone.Y0, w.left, w.top, viewX, viewY, zoom, sw, sh, &x1, &y1) ||
        !vxWorldToMap(zone.X1, zone.Y1, w.left, w.top, viewX, viewY, zoom, sw, sh, &x2, &y2))
      return;
    const uint8_t* c = kZoneColours[colour];
    // The added pixel closes the far corner. Corners have to come in ascending order, since a
    // length of zero or less draws nothing.
    vxMapHLine(target, x1, y1, x2 - x1 + 1, c[0], c[1], c[2], w.left, w.top, w.right, w.bottom);
    vxMapHLine(target, x1, y2, x2 - x1 + 1, c[0], c[1], c[2], w.left, w.top, w.right, w.bottom);
    vxMapVLine(target, x1, y1, y2 - y1 + 1, c[0], c[1], c[2], w.left, w.top, w.right, w.bottom);
    vxMapVLine(target, x2, y1, y2 - y1 + 1, c[0], c[1], c[2], w.left, w.top, w.right, w.bottom);
  }
}

void drawPanel(const MapTarget& target) {
  const MapHoverFlags& h = mapScreen.hover;
  const int wide = mapScreen.mapWide;
  struct Item {
    int32_t x, y, glyph;
  };
  // Hover flags and mapWide enter these sums as numbers, so they must stay 0 or 1: close shows
  // glyph 6 or 14, and wide mode puts three of the scroll buttons 300 pixels further right.
  const Item items[] = {
      {585, 128, 18},
      {585, 180, 25},
      {585, 266, 36},
      {594, 65, 8 * h.close + 6},
      {34, 400, 8 * h.scrollLeft + 3},
      {268 + 300 * wide, 400, 8 * h.scrollRight + 2},
      {290 + 300 * wide, 87, 8 * h.scrollUp + 5},
      {290 + 300 * wide, 365, 8 * h.scrollDown + 4},
      {615, 197, 8 * h.zoomIn + 9},
      {615, 217, 8 * h.zoomOut + 8},
      {615, 237, 21 - 2 * mapScreen.mapNormalGlyph + h.wideToggle},
      {615, 272, 28 + h.grid},
      {615, 292, 30 + h.areas},
      {615, 312, 32 + h.recon},
      {615, 332, 34 + h.picture},
      {615, 159, 26 + h.centre},
      {615, 139, 23 + h.report},
  };
  // The tabs not selected are drawn before glyph 37 and the selected one after it, which puts it
  // in front. For page 2 the first mask is 13, meaning tabs 1, 4 and 8.
  vxMapGlyph(target, 0, 0, 0, kGlyphFont);
  vxDrawMapTabs(target, mapScreen.mapPage ^ 15);
  vxMapGlyph(target, 0, 0, 37, kGlyphFont);
  vxDrawMapTabs(target, mapScreen.mapPage);
  for (const Item& i : items) vxMapGlyph(target, i.x, i.y, i.glyph, kGlyphFont);
}

void drawHeader(const MapTarget& target) {
  std::string timeA, timeB, date;
  vxFormatClock(&timeA, &date, static_cast<uint32_t>(_Timing[TIM_MISSION_END]));
  vxFormatClock(&timeB, nullptr, vxMissionTime());
  const char* name = _mg.ScenarioName;
  char line[512];
  std::snprintf(line, sizeof line, " %.*s, %s, %s %s %s ", static_cast<int>(strnlen(name, sizeof _mg.ScenarioName)),
                name, date.c_str(), timeB.c_str(), mapai::text(758), timeA.c_str());
  vxMapText(target, 34 + (550 - vxTextWidth(line, kTextFont)) / 2, 65, line, kTextFont);
}

}  // namespace

// ---------------------------------------------------------------- helpers

std::string vxCursorLabelText(int j) {
  if (j < 0 || j >= kMapCursors) return {};
  const Clock c = clockOf(mapCursors[j].time);
  const int letter = 'A' + artilleryOrders.strikeLetter[j];
  const char* format = mapai::text(817);
  if (!isUsForm(format))
    return vxFormatMessage(format, "cddd", letter, static_cast<int>(c.hours), static_cast<int>(c.minutes),
                           static_cast<int>(c.seconds));
  const bool am = c.hours <= 12;
  return vxFormatMessage(format + 1, "cddds", letter, static_cast<int>(am ? c.hours : c.hours - 12),
                         static_cast<int>(c.minutes), static_cast<int>(c.seconds), am ? "AM" : "PM");
}

// Formats only when the conversions in the text match kinds letter by letter, with i counted as d;
// otherwise the text comes back unformatted. That keeps vsnprintf from reading arguments that were
// not passed or have another type: a text with two %d against ddd is returned as it stands. Output
// is cut at 511 characters.
std::string vxFormatMessage(const char* format, const char* kinds, ...) {
  if (!format) return {};
  // The conversions in order; anything but flags, width and precision refuses.
  std::string found;
  for (const char* p = format; *p; ++p) {
    if (*p != '%') continue;
    ++p;
    if (*p == '%') continue;
    while (*p && std::strchr("-+ #0", *p)) ++p;
    while (*p >= '0' && *p <= '9') ++p;
    if (*p == '.') {
      ++p;
      while (*p >= '0' && *p <= '9') ++p;
    }
    if (*p == 'i') found += 'd';
    else if (*p && std::strchr("dcs", *p)) found += *p;
    else return format;
  }
  if (found != kinds) return format;
  va_list args;
  va_start(args, kinds);
  char out[512];
  std::vsnprintf(out, sizeof out, format, args);
  va_end(args);
  return out;
}

MapTarget vxMapTargetOf(Viewport* viewport) {
  MapTarget t;
  if (!viewport || !viewport->surface) return t;
  t.pitch = viewport->width;
  t.lastRow = viewport->height - 1;
  t.pixels = viewport->surface->pixels16();
  return t;
}

void vxMapGlyph(const MapTarget& target, int32_t x, int32_t y, int32_t glyph, int slot) {
  if (!target.pixels || y > target.lastRow || x >= target.pitch) return;
  vxDrawGlyphClipped(target.pitch, target.pixels, x, y, glyph, slot, INT32_MAX, target.lastRow + 1 - y);
}

void vxMapText(const MapTarget& target, int32_t x, int32_t y, const char* text, int slot) {
  if (!target.pixels || !text) return;
  vxDrawText(target.pitch, target.lastRow + 1, target.pixels, x, y, text, slot);
}

// Gives a times 65536 over b, rounded down, and 0 for a zero divisor. A double holds any 32-bit a
// times 2^32 exactly, so nothing is lost before the division. 160 over 0x8000 gives 320.
int32_t vxFixDivScaled(int32_t a, int32_t b) {
  if (b == 0) return 0;
  const double scaled = static_cast<double>(a) * 65536.0;
  return static_cast<int32_t>(static_cast<int64_t>(scaled * 65536.0) / b >> 16);
}

void vxDrawPixelRun(const MapTarget& target, int32_t x, int32_t y, int32_t step, int32_t count, int red, int green,
                    int blue) {
  const uint16_t colour = packRgb(red, green, blue);
  // step is compared with 1 and not used as a distance: any other value runs down one row per
  // pixel, so callers pass the pitch to ask for a vertical run.
  const bool down = step != 1;
  for (int32_t k = 0; k < count; ++k) putPixel(target, int64_t{x} + (down ? 0 : k), int64_t{y} + (down ? k : 0), colour);
}

void vxMapHLine(const MapTarget& target, int32_t x, int32_t y, int32_t length, int red, int green, int blue,
                int32_t clipLeft, int32_t clipTop, int32_t clipRight, int32_t clipBottom) {
  // Left, top and bottom are inclusive, the right edge is exclusive. A run from 30 of length 20
  // with clipLeft 40 keeps 10 pixels, starting at 40.
  if (y < clipTop || y > clipBottom || x >= clipRight) return;
  int64_t len = length, from = x;
  if (from < clipLeft) len -= clipLeft - from, from = clipLeft;
  if (from + len > clipRight) len = clipRight - from;
  if (len > 0) vxDrawPixelRun(target, static_cast<int32_t>(from), y, 1, static_cast<int32_t>(len), red, green, blue);
}

void vxMapVLine(const MapTarget& target, int32_t x, int32_t y, int32_t length, int red, int green, int blue,
                int32_t clipLeft, int32_t clipTop, int32_t clipRight, int32_t clipBottom) {
  // The same clipping with the axes exchanged, so here the bottom edge is exclusive and the right
  // one inclusive.
  if (x < clipLeft || x > clipRight || y >= clipBottom) return;
  int64_t len = length, from = y;
  if (from < clipTop) len -= clipTop - from, from = clipTop;
  if (from + len > clipBottom) len = clipBottom - from;
  if (len > 0)
    vxDrawPixelRun(target, x, static_cast<int32_t>(from), target.pitch, static_cast<int32_t>(len), red, green, blue);
}

// ---------------------------------------------------------------- state

void vxSetMapScreen(int flag) {
  // Just sets flags: the next vxDrawMapScreen sets up or tears down the display. renderFrame has
  // its own copy, which must be kept in step.
  mapScreen.mapOpen = flag;
  renderFrame.mapScreenOpen = flag != 0;
}
int vxMapScreenOpen() { return mapScreen.mapOpen; }

void vxResetMapScreen() {
  mapScreen = MapScreenState{};
  vxResetMapInput();
}

int vxWorldToMap(int32_t worldX, int32_t worldY, int32_t left, int32_t top, int32_t viewX, int32_t viewY,
                 int32_t zoom, int32_t scenarioWidth, int32_t scenarioHeight, int32_t* outX, int32_t* outY) {
  // A failed conversion leaves the outputs unwritten. A result may lie outside the window, so
  // callers do their own clipping. Picture pixel 250 with view 50, zoom 0x20000 and left 40 gives
  // 140.
  if (scenarioWidth <= 0 || scenarioHeight <= 0 || zoom <= 0) return 0;
  const int64_t tx = picturePixel(worldX, briefingWidth, scenarioWidth) - viewX;
  const int64_t ty = picturePixel(worldY, briefingHeight, scenarioHeight) - viewY;
  if (outX) *outX = left + scaleDown(tx, zoom);
  if (outY) *outY = top + scaleDown(ty, zoom);
  return 1;
}

void vxClampMapView() {
  const MapRect w = currentWindow();
  const int64_t zoom = mapScreen.mapZoom;
  // Half a window, in picture pixels, is the slack on each side: a picture edge can be brought to
  // the middle of the window but not past it. An 800-pixel picture with a slack of 200 allows
  // views from -200 to 600.
  const int32_t hw = static_cast<int32_t>(((w.right - w.left) / 2 * zoom) >> 16);
  const int32_t hh = static_cast<int32_t>(((w.bottom - w.top) / 2 * zoom) >> 16);
  mapScreen.mapViewX = std::max(mapScreen.mapViewX, -hw);
  mapScreen.mapViewY = std::max(mapScreen.mapViewY, -hh);
  if (mapScreen.mapViewX >= briefingWidth - hw) mapScreen.mapViewX = briefingWidth - hw;
  if (mapScreen.mapViewY >= briefingHeight - hh) mapScreen.mapViewY = briefingHeight - hh;
}

void vxCentreMapOnPlayer() {
  const MapMarker* player = nullptr;
  for (int i = 0; i < kMapMarkers && !player; ++i)
    if (mapMarkers[i].state && mapMarkers[i].isPlayer) player = &mapMarkers[i];
  int32_t sw = 0, sh = 0;
  vxScenarioSize(&sw, &sh);
  // Without a player marker the view goes to the last pixel and mapViewReady keeps its value.
  // vxMapUnitSummary makes the markers later in the frame, so the first attempt can come too
  // early; while the flag is 0, the next frame tries again.
  if (!player || sw <= 0 || sh <= 0) {
    mapScreen.mapViewX = briefingWidth - 1;
    mapScreen.mapViewY = briefingHeight - 1;
    return;
  }
  const MapRect w = currentWindow();
  const int64_t zoom = mapScreen.mapZoom;
  mapScreen.mapViewX = static_cast<int32_t>(picturePixel(player->worldX, briefingWidth, sw) -
                                            (((w.right - w.left) / 2 * zoom) >> 16));
  mapScreen.mapViewY = static_cast<int32_t>(picturePixel(player->worldY, briefingHeight, sh) -
                                            (((w.bottom - w.top) / 2 * zoom) >> 16));
  mapScreen.mapViewReady = 1;
  vxClampMapView();
}

// ---------------------------------------------------------------- the picture

void vxBlitBriefingMap(const MapTarget& target, int32_t left, int32_t top, int32_t right, int32_t bottom,
                       int32_t viewX, int32_t viewY, int32_t zoom) {
  if (!briefingPicture || zoom <= 0 || !target.pixels) return;
  const uint16_t* source =
      mapScreen.mapShowCurrent && currentBriefingPicture ? currentBriefingPicture : briefingPicture;
  const int64_t W = briefingWidth, H = briefingHeight;
  // A negative view means the window starts before the picture: the gap becomes a black band and
  // reading starts at column or row 0. View -50 at zoom 0x20000 gives a band of 25 pixels.
  const int64_t padLeft = viewX < 0 ? vxFixDivScaled(-viewX, zoom) : 0, column0 = viewX < 0 ? 0 : viewX;
  const int64_t padTop = viewY < 0 ? vxFixDivScaled(-viewY, zoom) : 0, row0 = viewY < 0 ? 0 : viewY;
  const int64_t width = std::max<int64_t>(0, right - (left + padLeft));
  const int64_t rows = std::max<int64_t>(0, bottom - (top + padTop));
  int64_t columns = width, shownRows = rows;
  // When the picture ends inside the window, this counts the columns it still fills, and the rest
  // is painted black. Starting at column 700 of 800 with zoom 0x10000, 100 columns are drawn.
  if (((width * zoom) >> 16) + column0 > W) columns = vxFixDivScaled(static_cast<int32_t>(W - column0), zoom);
  if (((rows * zoom) >> 16) + row0 > H) shownRows = vxFixDivScaled(static_cast<int32_t>(H - row0), zoom);
  columns = std::clamp<int64_t>(columns, 0, width);
  shownRows = std::clamp<int64_t>(shownRows, 0, rows);
  const int64_t fullWidth = right - left;
  int64_t y = top;
  for (int64_t r = 0; r < padTop; ++r, ++y)
    for (int64_t x = 0; x < fullWidth; ++x) putPixel(target, left + x, y, 0);
  int64_t sourceRow = row0;
  uint32_t rowAcc = 0;
  for (int64_t r = 0; r < shownRows; ++r, ++y) {
    int64_t x = left;
    for (int64_t k = 0; k < padLeft; ++k) putPixel(target, x++, y, 0);
    int64_t sourceColumn = column0;
    // acc carries the fraction of the source position from one pixel to the next. Zoom 0x18000
    // reads columns 0, 1, 3, 4, while zoom 0x8000 reads each column twice.
    uint32_t acc = 0;
    for (int64_t k = 0; k < columns; ++k) {
      const bool inside = sourceRow < H && sourceColumn < W;
      putPixel(target, x++, y, inside ? source[sourceRow * W + sourceColumn] : 0);
      acc += static_cast<uint32_t>(zoom);
      sourceColumn += acc >> 16;
      acc &= 0xFFFF;
    }
    for (int64_t k = columns; k < width; ++k) putPixel(target, x++, y, 0);
    rowAcc += static_cast<uint32_t>(zoom);
    sourceRow += rowAcc >> 16;
    rowAcc &= 0xFFFF;
  }
  for (int64_t r = shownRows; r < rows; ++r, ++y)
    for (int64_t x = 0; x < fullWidth; ++x) putPixel(target, left + x, y, 0);
}

// ---------------------------------------------------------------- symbols, zones, grid

void vxDrawVectorMap(const MapTarget& target, int32_t left, int32_t top, int32_t right, int32_t bottom,
                     int32_t viewX, int32_t viewY, int32_t zoom) {
  VECTORDISPLAY* vd = vectorDisplay;
  // The display writes through its own slot: it follows the target of this
  // draw (the viewport may have been replaced) and never reaches past it.
  vd->FrameBuffer = plat::inArena(target.pixels) ? reinterpret_cast<uint8_t*>(target.pixels) : nullptr;
  vd->RowBytes = 2 * target.pitch;
  vd->ClipLeft = std::max(left, 0), vd->ClipTop = std::max(top, 0);
  vd->ClipRight = std::min(right - 1, target.pitch - 1), vd->ClipBottom = std::min(bottom - 1, target.lastRow);
  // Has to run before the loop below, which places the symbols from the marker positions brought
  // up to date here.
  vxMapUnitSummary();
  int32_t sw = 0, sh = 0;
  vxScenarioSize(&sw, &sh);
  const uint8_t* realism = engineScenario.realismSettings;
  const bool hideAll = crewOutOfAction() || realism[3];
  // Markers stop growing at scale 320 once zoom falls to 0x8000, while the cursors further down
  // follow the real zoom and reach 2560 at 0x1000.
  const int32_t markerScale = vxFixDivScaled(160, std::max(zoom, 0x8000));
  for (int i = 0; i < kMapMarkers; ++i) {
    MapMarker& m = mapMarkers[i];
    if (!m.state) continue;
    int32_t sx = 0, sy = 0;
    const bool placed = vxWorldToMap(m.worldX, m.worldY, left, top, viewX, viewY, zoom, sw, sh, &sx, &sy);
    // Hidden markers keep their objects in the display and are parked at 0,0 with angle 0.
    // Spotting is asked just when realism[5] is set and the marker is not the player's.
    const bool hidden = !placed || hideAll || (realism[4] && !m.isPlayer) ||
                        (realism[5] && !m.isPlayer && !vxPlayerSpotsUnit(i));
    m.firstData.X = hidden ? 0 : sx;
    m.firstData.Y = hidden ? 0 : sy;
    m.firstData.Angle = static_cast<uint16_t>(hidden ? 0 : m.hullAngle);
    m.secondData.Angle = static_cast<uint16_t>(hidden ? 0 : m.turretAngle);
    mapai::setObjectScale(vd, m.firstObject, markerScale);
    if (m.secondObject != -1) mapai::setObjectScale(vd, m.secondObject, markerScale);
  }
  const MapRect window{left, top, right, bottom};
  for (int j = 0; j < kMapCursors; ++j) {
    MapCursor& c = mapCursors[j];
    if (!c.active) continue;
    int32_t sx = 0, sy = 0;
    if (!vxWorldToMap(c.worldX, c.worldY, left, top, viewX, viewY, zoom, sw, sh, &sx, &sy)) continue;
    c.data.X = sx, c.data.Y = sy;
    mapai::setObjectScale(vd, c.object, vxFixDivScaled(160, zoom));
    drawCursorLabel(target, j, sx, sy, window);
  }
  drawZones(target, window, viewX, viewY, zoom, sw, sh);
  // The display tests this point against the symbols and sets their Flags, which dragCursor reads
  // on a later drag event, so it must be set before render. Labels and zones are already in the
  // target, so symbols cover them.
  vd->TestX = mapScreen.mapMouseX, vd->TestY = mapScreen.mapMouseY;
  mapai::render(vd);
}

void vxDrawMapGrid(const MapTarget& target, int32_t left, int32_t top, int32_t right, int32_t bottom,
                   int32_t viewX, int32_t viewY, int32_t pictureWidth, int32_t pictureHeight, int32_t zoom) {
  int32_t sw = 0, sh = 0;
  vxScenarioSize(&sw, &sh);
  if (sw <= 0 || sh <= 0 || zoom <= 0) return;
  const int64_t g = vxPlayerSide() == 0 ? 1000 : 1609;
  for (int64_t i = 0; i <= sh / g; ++i) {
    // Each line is computed from its index, so rounding errors don't add up. With 800 picture
    // pixels for 4000 units and a spacing of 1000, lines lie 200 picture pixels apart.
    const int64_t y = top + scaleDown(int64_t{pictureHeight} * i * g / sh - viewY, zoom);
    if (y >= top && y <= bottom) vxDrawPixelRun(target, left, static_cast<int32_t>(y), 1, right - left, 0, 0, 0);
  }
  for (int64_t i = 0; i <= sw / g; ++i) {
    const int64_t x = left + scaleDown(int64_t{pictureWidth} * i * g / sw - viewX, zoom);
    if (x >= left && x <= right)
      vxDrawPixelRun(target, static_cast<int32_t>(x), top, target.pitch, bottom - top, 0, 0, 0);
  }
}

void vxDrawMapAreas(const MapTarget& target, int32_t left, int32_t top, int32_t right, int32_t bottom,
                    int32_t viewX, int32_t viewY, int32_t pictureWidth, int32_t pictureHeight, int32_t zoom) {
  // vxWorldToMap works with the briefing picture's size and not with the size passed in, so names
  // would be misplaced on a picture of another size.
  if (!_Area || !_Node || pictureWidth != briefingWidth || pictureHeight != briefingHeight) return;
  int32_t sw = 0, sh = 0;
  vxScenarioSize(&sw, &sh);
  for (int i = 0; i < MAXAREA; ++i) {
    const TArea& a = _Area[i];
    if (!a.Name[0] || !(a.Flags & 0xE) || a.NodeA >= MAXNODE) continue;
    int32_t x, y;
    if (!vxWorldToMap(_Node[a.NodeA].X, _Node[a.NodeA].Y, left, top, viewX, viewY, zoom, sw, sh, &x, &y)) return;
    const std::string name(a.Name, strnlen(a.Name, sizeof a.Name));
    if (x > left && x + vxTextWidth(name.c_str(), kLabelFont) < right && y > top && y + 12 < bottom)
      vxMapText(target, x, y, name.c_str(), kLabelFont);
  }
}

// ---------------------------------------------------------------- panel and header

void vxDrawMapTabs(const MapTarget& target, int mask) {
  struct Tab {
    int bit, glyphX, message, labelX;
  };
  static constexpr Tab kTabs[] = {{1, 20, 700, 40}, {2, 139, 701, 159}, {4, 345, 702, 365}, {8, 460, 703, 480}};
  for (const Tab& t : kTabs) {
    if (!(mask & t.bit)) continue;
    vxMapGlyph(target, t.glyphX, 0, 1, kGlyphFont);
    vxMapText(target, t.labelX, 20, mapai::text(t.message), kTextFont);
  }
}

void vxFormatClock(std::string* timeText, std::string* dateText, uint32_t ms) {
  const Clock c = clockOf(ms);
  const int h = static_cast<int>(c.hours), m = static_cast<int>(c.minutes), s = static_cast<int>(c.seconds);
  const char* format = mapai::text(819);
  const bool us = isUsForm(format);
  // The date comes from the scenario and does not depend on ms. Day 6, month 3 of 1985 gives
  // 03/06/85 in the U form and 06.03.85 otherwise.
  if (dateText) {
    char date[64];
    const int d1 = _mg.DateDay, d2 = _mg.DateMonth, d3 = _mg.DateYear % 100;
    if (us) std::snprintf(date, sizeof date, "%02d/%02d/%02d", d2, d1, d3);
    else std::snprintf(date, sizeof date, "%02d.%02d.%02d", d1, d2, d3);
    *dateText = date;
  }
  if (!timeText) return;
  if (!us) {
    *timeText = vxFormatMessage(format, "ddd", h, m, s);
    return;
  }
  // Hour 12 needs its own case, as taking 12 off would print 0; hour 15 prints as 3 with PM.
  if (h <= 11) *timeText = vxFormatMessage(format + 1, "ddds", h, m, s, "AM");
  else if (h == 12) *timeText = vxFormatMessage(format + 1, "ddds", 12, m, s, "PM");
  else *timeText = vxFormatMessage(format + 1, "ddds", h - 12, m, s, "PM");
}

// ---------------------------------------------------------------- the map step

void vxDrawMapScreen(Viewport* viewport, Viewport* messageViewport) {
  MapScreenState& s = mapScreen;
  // Runs before the open test, so barrages that come due are launched with the map closed too.
  vxLaunchArtillery();
  s.messagePageShown = 0;
  const MapTarget target = vxMapTargetOf(viewport);
  // The closing branch below does not free the pictures, so reopening finds them loaded, while the
  // display is set up at each opening.
  if (!s.mapWasOpen && s.mapOpen) {
    if (!briefingPicture) {
      vxLoadBriefingMap();
      vxLoadCurrentBriefingMap();
      vxRefreshReconKnownUnits();
    }
    vxInitVectorMap(target.pitch, target.lastRow, target.pixels);
  }
  if (s.mapWasOpen && !s.mapOpen) {
    vxDestroyMapObjects();
    mapai::shutDown(vectorDisplay);
  }
  s.mapWasOpen = s.mapOpen;
  if (!s.mapOpen) {
    // The message window and the gun-sight text go on the second viewport
    // here; both belong to modules of their own.
    vxNeighbour(hostNeighbours.vehicles.drawSightText, messageViewport);
    return;
  }
  // Repeats each frame until the centring has found the player's marker and set mapViewReady.
  if (!s.mapViewReady) {
    vxCentreMapOnPlayer();
    vxInitReconLayer();
  }
  drawPanel(target);
  const int32_t left = 40, top = 87, right = 285 + 300 * s.mapWide, bottom = 390;
  vxBlitBriefingMap(target, left, top, right, bottom, s.mapViewX, s.mapViewY, s.mapZoom);
  const ReconTarget recon{target.pixels, target.pitch, target.lastRow};
  if (s.mapShowRecon)
    vxDrawReconLayer(&recon, left, top, right, bottom, s.mapViewX, s.mapViewY, briefingWidth, briefingHeight,
                     s.mapZoom);
  vxDrawVectorMap(target, left, top, right, bottom, s.mapViewX, s.mapViewY, s.mapZoom);
  if (s.mapShowAreas) {
    vxDrawMapAreas(target, left, top, right, bottom, s.mapViewX, s.mapViewY, briefingWidth, briefingHeight,
                   s.mapZoom);
    if (s.mapShowRecon)
      vxDrawReconLabels(&recon, left, top, right, bottom, s.mapViewX, s.mapViewY, briefingWidth, briefingHeight,
                        s.mapZoom);
  }
  if (s.mapShowGrid)
    vxDrawMapGrid(target, left, top, right, bottom, s.mapViewX, s.mapViewY, briefingWidth, briefingHeight, s.mapZoom);
  drawHeader(target);
  if (s.mapWide) return;
  switch (s.mapPage) {
    case 1:
      s.messagePageShown = 1;
      vxDrawMessagePage(target);
      break;
    case 2: vxDrawArtilleryPage(target); break;
    case 4: vxDrawPlatoonPage(target); break;
    case 8: vxDrawGoalsPage(target); break;
    default: break;
  }
}

// ---------------------------------------------------------------- installation

void vxInstallMapScreen() {
  MapScreenNeighbours& map = hostNeighbours.mapScreen;
  map.initMapCursors = vxInitMapCursors;
  map.isOpen = [] { return vxMapScreenOpen() != 0; };
  map.draw = [](Viewport* viewport) { vxDrawMapScreen(viewport, viewport); };
  commandServices.openMap = [] { vxSetMapScreen(1); };
  commandServices.closeMap = [] { vxSetMapScreen(0); };
  commandServices.scrollMap = [](int direction) {
    switch (direction) {
      case 0: vxMapScrollUp(); break;
      case 1: vxMapScrollDown(); break;
      case 2: vxMapScrollLeft(); break;
      // Any direction other than 0, 1 or 2 scrolls right.
      default: vxMapScrollRight(); break;
    }
  };
  commandServices.startChatTyping = vxChatOn;
  mouseServices.mapScreenMouse = [](int32_t x, int32_t y, int mode) { return vxMapScreenMouse(x, y, mode) != 0; };
  mouseServices.chatKey = vxChatInput;
  // The recon reports read the markers and keep their jitter in them.
  reconServices.marker = [](int unit, ReconMarker* out) {
    // False leaves out untouched, for an index outside the table as well as for an inactive
    // marker.
    if (unit < 0 || unit >= kMapMarkers || !mapMarkers[unit].state) return false;
    const MapMarker& m = mapMarkers[unit];
    out->kind = m.kind, out->nation = m.nation, out->excluded = m.excluded;
    out->worldX = m.worldX, out->worldY = m.worldY;
    out->jitterX = m.jitterX, out->jitterY = m.jitterY;
    return true;
  };
  reconServices.setJitter = [](int unit, int32_t jitterX, int32_t jitterY) {
    // Unlike the read above, this writes to inactive markers too.
    if (unit < 0 || unit >= kMapMarkers) return;
    mapMarkers[unit].jitterX = jitterX;
    mapMarkers[unit].jitterY = jitterY;
  };
}
