/*
 * Turns pointer events and keys into changes of shared state (mapScreen, artilleryOrders, mapChat,
 * mapCursors) that the drawing code reads afterwards. A pointer event clears all hover flags, then
 * runs through the panel buttons, the controls of the current page, the map window, the cursor
 * drag and last the page tabs. The view is the picture pixel at the window's top left, and zoom is
 * a 16.16 count of picture pixels per screen pixel; view changes end in vxClampMapView. An armed
 * cursor carries a launch time, and vxLaunchArtillery fires it once that time has passed.
 */
#include "MapInput.h"

#include <algorithm>

#include "BriefingMap.h"
#include "MapScreen.h"
#include "ReconReports.h"
#include "engine/core/AIEntries.h"
#include "engine/core/AIRecordAccess.h"
#include "engine/host/Commands.h"
#include "engine/host/GameMessages.h"
#include "engine/host/MouseInput.h"
#include "engine/host/sim/TimedImpacts.h"
#include "engine/render/Font.h"
#include "platform/Platform.h"

ArtilleryOrders artilleryOrders;
MapChatState mapChat;
std::function<void(int nation, GUNCSV* gun, AMMOCSV* ammo, int salvos, int shells, int32_t x0, int32_t y0,
                   int32_t x1, int32_t y1)>
    vxBarrageLauncher = vxScheduleBarrage;

namespace {

constexpr int kAmmoSlotA = 1, kAmmoSlotB = 4;  // high explosive, smoke
constexpr int kMaxStrikeRequests = 16;

// Sixteen screen pixels expressed in picture pixels: 16 at zoom 0x10000, 112 at 0x70000, and still
// 1 at 0x1000, where zoomIn stops.
int32_t scrollStep() { return static_cast<int32_t>((16 * int64_t{mapScreen.mapZoom}) >> 16); }

bool hit(int32_t x, int32_t y, int32_t l, int32_t t, int32_t r, int32_t b) {
  return vxPointInRect(x, y, Rect32{l, t, r, b}) != 0;
}

// Half width and height of a rectangle, each truncated toward zero.
int32_t halfWidth(const MapRect& r) { return (r.right - r.left) / 2; }
int32_t halfHeight(const MapRect& r) { return (r.bottom - r.top) / 2; }

// The clamp uses the window of the current mode, so mapWide must already hold its new value when a
// mode change arrives here.
void shiftView(int32_t dx, int32_t dy) {
  mapScreen.mapViewX += dx;
  mapScreen.mapViewY += dy;
  vxClampMapView();
}

// Moves the view by the difference of the two half sizes, so the picture point in the middle of
// the window stays there. With half widths 270 and 120 at zoom 0x20000, going wide moves the view
// 300 picture pixels left.
void switchMode(bool toWide) {
  const int64_t zoom = mapScreen.mapZoom;
  const int32_t dx = static_cast<int32_t>(((halfWidth(mapWideRect) - halfWidth(mapNormalRect)) * zoom) >> 16);
  const int32_t dy = static_cast<int32_t>(((halfHeight(mapWideRect) - halfHeight(mapNormalRect)) * zoom) >> 16);
  mapScreen.mapWide = toWide ? 1 : 0;
  mapScreen.mapNormalGlyph = toWide ? 0 : 1;
  if (toWide) shiftView(-dx, -dy);
  else shiftView(dx, dy);
}

// The view moves by the change in half a normal window, measured in picture pixels, so that
// window's middle keeps its picture point; wide mode uses the same half sizes. With a half width
// of 120, going from 0x10000 to 0x20000 moves the view 120 left. Callers do the clamping.
void changeZoom(int32_t newZoom) {
  const int64_t oldZoom = mapScreen.mapZoom;
  const int64_t hw = halfWidth(mapNormalRect), hh = halfHeight(mapNormalRect);
  mapScreen.mapViewX -= static_cast<int32_t>(((hw * newZoom) >> 16) - ((hw * oldZoom) >> 16));
  mapScreen.mapViewY -= static_cast<int32_t>(((hh * newZoom) >> 16) - ((hh * oldZoom) >> 16));
  mapScreen.mapZoom = newZoom;
}

// Steps of 0x10000 above 0x10000 and halvings from there down: 0x20000, 0x10000, 0x8000, 0x4000,
// 0x2000, 0x1000. At 0x1000 or less the zoom stays and just the clamp runs.
void zoomIn() {
  const int32_t z = mapScreen.mapZoom;
  if (z > 0x1000) changeZoom(z > 0x10000 ? z - 0x10000 : z >> 1);
  vxClampMapView();
}

void zoomOut() {
  const int32_t z = mapScreen.mapZoom;
  if (z < 0x70000) changeZoom(z >= 0x10000 ? z + 0x10000 : z * 2);
  vxClampMapView();
}

int32_t& mapChatActive() { return commands.chatTyping; }
int32_t& gameChatActive() { return commands.chatMode; }

// One of the two order buttons of a strike: `mine` is the button pressed.
void pressOrderButton(int j, int32_t* mine, int32_t* other) {
  *mine = !*mine;
  if (!*mine) {
    vxRemoveCursor(j);
    return;
  }
  // Without an earlier order the cursor still needs a place. Otherwise the press just changes the
  // ammunition, and the cursor is armed where it already stood.
  if (!*other) {
    vxArmCursorAtView(j);
    return;
  }
  *other = 0;
  vxArmCursorAt(j, 1, mapCursors[j].worldX, mapCursors[j].worldY);
}

void orderButtons(int32_t x, int32_t y, bool click, int side) {
  ArtilleryOrders& o = artilleryOrders;
  for (int second = 0; second < 2; ++second)
    for (int k = 0; k < kStrikesPerSide; ++k) {
      // k is the row on the page and j the strike shown in it; hover flags, buttons and cursors
      // are all indexed by j. Row 2 of the second column tests x 380 to 395 and y 155 to 170.
      const int j = o.strikeOfRow[k];
      if (j < 0 || j >= kStrikesPerSide) continue;
      const int32_t left = second ? 380 : 360;
      if (!hit(x, y, left, 123 + 16 * k, left + 15, 138 + 16 * k)) continue;
      (second ? o.hoverB : o.hoverA)[j] = 1;
      const TArtillery* strike = vxSideStrike(side, j);
      if (!click || !strike || strike->Count == 0) continue;
      if (second) pressOrderButton(j, &o.strikeButtonB[j], &o.strikeButtonA[j]);
      else pressOrderButton(j, &o.strikeButtonA[j], &o.strikeButtonB[j]);
    }
}

// Looks for a cursor that the last render found under the pointer. Without one, the cursor already
// being dragged is kept, since a fast pointer can leave the symbol between two frames.
void dragCursor(int32_t x, int32_t y) {
  ArtilleryOrders& o = artilleryOrders;
  int taken = -1;
  for (int j = 0; j < kMapCursors && taken < 0; ++j)
    if (mapCursors[j].data.Flags) {
      taken = j;
      mapCursors[j].data.Flags = 0;
    }
  if (taken < 0 && o.draggedCursor >= 0) taken = o.draggedCursor;
  // A newly taken cursor just records the pointer; it moves from the next call on, once
  // draggedCursor matches.
  if (taken >= 0 && taken != o.draggedCursor) o.dragX = x, o.dragY = y;
  int32_t sw = 0, sh = 0;
  vxScenarioSize(&sw, &sh);
  if (taken >= 0 && taken == o.draggedCursor && briefingWidth > 0 && briefingHeight > 0) {
    // World distance per picture pixel times pointer travel times zoom, with zoom cut to 8
    // fraction bits. Zoom 0x20000 becomes 512, so one screen pixel to the right adds the world
    // distance of two picture pixels. Travel is old minus new, hence the subtraction below.
    const int64_t zoom = mapScreen.mapZoom >> 8;
    const int64_t dx = (int64_t{sw} * kWorldPerScenarioUnit / briefingWidth) * (o.dragX - x) * zoom >> 8;
    const int64_t dy = (int64_t{sh} * kWorldPerScenarioUnit / briefingHeight) * (o.dragY - y) * zoom >> 8;
    MapCursor& c = mapCursors[taken];
    c.worldX = static_cast<int32_t>(c.worldX - dx);
    c.worldY = static_cast<int32_t>(c.worldY - dy);
    c.active = 1;
    // Each move sets the launch time anew, counting the order delay from now.
    c.time = vxMissionTime() + static_cast<uint32_t>(vxOrderDelay());
    o.dragX = x, o.dragY = y;
  }
  o.draggedCursor = taken;
}

void selectTab(int32_t x, int32_t y) {
  struct Tab {
    int32_t left, right, page;
  };
  static constexpr Tab kTabs[] = {{39, 141, 1}, {158, 260, 2}, {364, 466, 4}, {479, 581, 8}};
  for (const Tab& t : kTabs) {
    if (!hit(x, y, t.left, 6, t.right, 41)) continue;
    if (mapScreen.mapWide) switchMode(false);
    mapScreen.mapNormalGlyph = 1;
    if (t.page == 1 && mapScreen.mapPage != 1) mapChatActive() = 1;
    mapScreen.mapPage = t.page;
  }
}

bool keyDown(int vk) { return (plat::keyState()[vk] & 0x80) != 0; }

}  // namespace

TArtillery* vxSideStrike(int side, int strike) {
  if (side < 0 || side > 1 || strike < 0 || strike >= kStrikesPerSide) return nullptr;
  return &_Artillery[side * kStrikesPerSide + strike];
}

void vxResetMapInput() {
  artilleryOrders = ArtilleryOrders{};
  mapChat = MapChatState{};
}

// Mode 1 is a click and 2 a drag; other values just update hover state. That state is cleared
// before the open test, so a closed map keeps nothing lit. Returns 0 when closed or without a
// picture.
int vxMapScreenMouse(int32_t x, int32_t y, int mode) {
  MapScreenState& s = mapScreen;
  ArtilleryOrders& o = artilleryOrders;
  s.hover = MapHoverFlags{};
  for (int32_t& h : mapChat.chatOptionHover) h = 0;
  mapChat.mapPlatoonRow = 0;
  for (int j = 0; j < kStrikesPerSide; ++j) o.hoverA[j] = o.hoverB[j] = 0;
  s.mapMouseX = x, s.mapMouseY = y;
  if (!s.mapOpen || !briefingPicture) return 0;

  const bool click = mode == 1;
  bool modeSwitched = false;
  // Panel buttons in order: the rectangle, the mode it needs (0 normal, 1
  // wide, -1 any), its hover flag and its action.
  MapHoverFlags& h = s.hover;
  struct Button {
    int32_t l, t, r, b;
    int wide;
    int32_t* hover;
    void (*action)();
  };
  const Button buttons[] = {
      {290, 87, 303, 110, 0, &h.scrollUp, vxMapScrollUp},
      {290, 365, 303, 388, 0, &h.scrollDown, vxMapScrollDown},
      {590, 87, 603, 110, 1, &h.scrollUp, vxMapScrollUp},
      {590, 365, 603, 388, 1, &h.scrollDown, vxMapScrollDown},
      {615, 237, 630, 252, -1, &h.wideToggle, nullptr},
      {268, 400, 288, 414, 0, &h.scrollRight, vxMapScrollRight},
      {568, 400, 588, 414, 1, &h.scrollRight, vxMapScrollRight},
      {615, 197, 631, 213, -1, &h.zoomIn, zoomIn},
      {615, 217, 631, 233, -1, &h.zoomOut, zoomOut},
      {615, 332, 630, 347, -1, &h.picture, [] { mapScreen.mapShowCurrent = !mapScreen.mapShowCurrent; }},
      {615, 272, 630, 287, -1, &h.grid, [] { mapScreen.mapShowGrid = !mapScreen.mapShowGrid; }},
      {615, 292, 630, 307, -1, &h.areas, [] { mapScreen.mapShowAreas = !mapScreen.mapShowAreas; }},
      {615, 312, 630, 327, -1, &h.recon, [] { mapScreen.mapShowRecon = !mapScreen.mapShowRecon; }},
      {615, 159, 631, 175, -1, &h.centre, vxCentreMapOnPlayer},
      {615, 139, 631, 155, -1, &h.report, vxTakeReconSnapshot},
      {34, 400, 54, 414, -1, &h.scrollLeft, vxMapScrollLeft},
      {594, 65, 614, 79, -1, &h.close,
       [] {
         vxExecuteCommand(UC_MAP_EXIT, 0, 0);
         vxChatInput(27);
       }},
  };
  for (const Button& b : buttons) {
    if (b.wide >= 0 && b.wide != s.mapWide) continue;
    if (!hit(x, y, b.l, b.t, b.r, b.b)) continue;
    if (!click) {
      *b.hover = 1;
    } else if (b.action) {
      b.action();
    } else {
      switchMode(!s.mapWide);
      modeSwitched = true;
    }
  }

  if (!s.mapWide) {
    if (s.mapPage == 1)
      for (int k = 0; k < 3; ++k)
        if (hit(x, y, 380, 362 + 16 * k, 395, 377 + 16 * k)) {
          mapChat.chatOptionHover[k] = 1;
          if (click) mapChat.chatOption[k] = !mapChat.chatOption[k];
        }
    if (s.mapPage == 4)
      for (int k = 0; k < 5; ++k)
        if (hit(x, y, 356, 87 + 70 * k, 580, 150 + 70 * k)) mapChat.mapPlatoonRow = k + 1;
    if (s.mapPage == 2) orderButtons(x, y, click, vxPlayerSide());
  }

  const MapRect w = s.mapWide ? mapWideRect : mapNormalRect;
  // The clicked point becomes the new middle: 30 pixels right of centre at zoom 0x20000 shifts the
  // view by 60. Clicks that just switched the mode or arrive during a drag don't move the view.
  if (click && !modeSwitched && o.draggedCursor < 0 && hit(x, y, w.left, w.top, w.right, w.bottom)) {
    const int64_t zoom = s.mapZoom;
    shiftView(static_cast<int32_t>((int64_t{x - (w.left + w.right) / 2} * zoom) >> 16),
              static_cast<int32_t>((int64_t{y - (w.top + w.bottom) / 2} * zoom) >> 16));
  }

  if (s.mapPage == 2 && mode == 2) dragCursor(x, y);
  else o.draggedCursor = -1;

  // Comes last, so the page controls above were tested against the page that was on screen.
  if (click) selectTab(x, y);
  return 1;
}

void vxMapScrollUp() {
  if (mapScreen.mapOpen && briefingPicture) shiftView(0, -scrollStep());
}
void vxMapScrollDown() {
  if (mapScreen.mapOpen && briefingPicture) shiftView(0, scrollStep());
}
void vxMapScrollLeft() {
  if (mapScreen.mapOpen && briefingPicture) shiftView(-scrollStep(), 0);
}
void vxMapScrollRight() {
  if (mapScreen.mapOpen && briefingPicture) shiftView(scrollStep(), 0);
}

void vxChatOn() { mapChatActive() = 1; }
void vxChatOff() { mapChatActive() = 0; }

void vxChatInput(int key) {
  const bool game = gameChatActive() != 0;
  std::string& line = game ? mapChat.gameChatText : mapChat.mapChatText;
  const int32_t limit = game ? 464 : 215;
  switch (key) {
    case 27:
      mapChatActive() = gameChatActive() = 0;
      break;
    case 8: case 9: case 37: case 46:
      if (!line.empty()) line.pop_back();
      break;
    case 36:
      line.clear();
      break;
    case 13: {
      // The latch stops a held Enter from sending again as the key repeats.
      if (commands.chatReturnLatch) break;
      // The typed line is data: it never becomes a format.
      using SendLog = int (*)(int, const char*, ...);
      if (auto log = vxAIFunction<SendLog>("_SendLogMessage")) log(15, "%s", line.c_str());
      vxSendChat(keyDown(plat::kVkControl) ? 1 : vxPlayerSide() + 128, line.c_str());
      mapChatActive() = gameChatActive() = 0;
      line.clear();
      commands.chatReturnLatch = 1;
      break;
    }
    default: {
      // The width is measured before the character goes in, so a line can end one character past
      // the limit; the character count is bounded separately.
      if (vxTextWidth(line.c_str(), 4) >= limit) break;
      const int modifiers = (keyDown(plat::kVkShift) ? 0x100 : 0) | (keyDown(plat::kVkControl) ? 0x200 : 0) |
                            (keyDown(plat::kVkMenu) ? 0x400 : 0);
      const int ch = key == 32 ? ' ' : vxKeyToChar(key | modifiers);
      if (ch > 0 && line.size() < kChatCharacters) line += static_cast<char>(ch);
      break;
    }
  }
  // The message window's second redraw flag belongs to the window's module.
  if (gameChatActive()) messageWindow.redraw = 1;
}

void vxLaunchArtillery() {
  vxFireDueImpact();
  const int side = vxPlayerSide();
  ArtilleryOrders& o = artilleryOrders;
  const uint32_t now = vxMissionTime();
  for (int j = 0; j < kMapCursors; ++j) {
    MapCursor& c = mapCursors[j];
    if (!c.active || !(c.time < now)) continue;
    vxRemoveCursor(j);
    const int slot = o.strikeButtonA[j] ? kAmmoSlotA : kAmmoSlotB;
    o.strikeButtonA[j] = o.strikeButtonB[j] = 0;
    TArtillery* strike = vxSideStrike(side, j);
    if (!strike) continue;
    if (strike->Count != 0) --strike->Count;
    // The statistics counter of barrages launched lives in the AI's global record.
    const int32_t x = c.worldX >> 16, y = c.worldY >> 16;
    // World coordinates carry 16 fraction bits. The target is a square reaching 5 whole units to
    // each side, so a centre of 100 gives 95 to 105.
    vxBarrageLauncher(side, strike->Gun, strike->Ammo[slot], strike->ParmB, strike->ParmC, x - 5, y - 5, x + 5,
                      y + 5);
  }
  TArtilleryStrikes& requests = _ArtilleryStrikes;
  const int count = std::clamp<int>(requests.Count, 0, kMaxStrikeRequests);
  for (int e = 0; e < count; ++e) {
    const int requestSide = requests.Nation[e];
    TArtillery* strike = vxSideStrike(requestSide, requests.Strike[e]);
    if (!strike) continue;
    // The two corners may come in either order and are sorted for the launcher. These requests use
    // ammunition slot 1 and leave the strike's Count alone.
    const int32_t x0 = std::min(requests.X0[e], requests.X1[e]), x1 = std::max(requests.X0[e], requests.X1[e]);
    const int32_t y0 = std::min(requests.Y0[e], requests.Y1[e]), y1 = std::max(requests.Y0[e], requests.Y1[e]);
    vxBarrageLauncher(requestSide, strike->Gun, strike->Ammo[kAmmoSlotA], strike->ParmB, strike->ParmC, x0 >> 16,
                      y0 >> 16, x1 >> 16, y1 >> 16);
  }
  requests.Count = 0;
}
