/*
 * Keeps the player's view state and carries out changes of view. Requests go through vxChangeView,
 * which works in a fixed order: heading offsets, cursor capture, the fall-back from a variant view
 * to its station, magnification, models, then the head move and the AI's view class. Vehicle,
 * cockpit, AI and platform are reached through viewNeighbours. A change of sight zoom also resizes
 * the view array, through the resize entry that vxInstallViewDefaults connects to
 * _vxScapeResizeTest.
 */
#include "Views.h"

#include "EngineHost.h"
#include "HalSettings.h"
#include "HostNeighbours.h"
#include "engine/core/EngineState.h"
#include "engine/pipeline/ShotTrace.h"
#include "engine/scape/Landscape.h"
#include "platform/Platform.h"
#include "platform/window/Window.h"

ViewGlobals viewGlobals;
ViewNeighbours viewNeighbours;

namespace {

// Indexed by view type; -1 marks the views without a cockpit slot, here 5 and 9 to 13.
constexpr int32_t kCockpitSlot[kViewTypes] = {3, 2, 1, 0, 4, -1, 3, 5, 6, -1, -1, -1, -1, -1, 7, 12, 11, 10, 14, 13};
constexpr int32_t kSightSize[3][3] = {{20, 32, 44}, {36, 48, 64}, {40, 68, 80}};
constexpr int32_t kSightZoom[3] = {6, 16, 34};
constexpr float kSightFactors[3][3] = {{0.75f, 0.55f, 0.55f}, {0.4f, 0.3f, 0.3f}, {0.2f, 0.15f, 0.15f}};
// Outside view headings by head position 0..7.
constexpr int32_t kOutsideHeading[8] = {0, 0x18000, 0x8000, 0x10000, 0x4000, 0x1C000, 0xC000, 0x14000};
int32_t captureRect[4] = {319, 239, 320, 240};

// An entry that is not installed does nothing, or yields a value-initialised result: 0 for
// numbers, null for actors. Callers must therefore accept zero as an answer.
template <class F, class... A>
auto call(const std::function<F>& entry, A&&... args) {
  using R = typename std::function<F>::result_type;
  if constexpr (std::is_void_v<R>) {
    if (entry) entry(std::forward<A>(args)...);
  } else {
    return entry ? entry(std::forward<A>(args)...) : R{};
  }
}

// Masking also brings negative angles into one turn: -0x4000 becomes 0x1C000.
int32_t wrapTurn(int32_t a) { return a & 0x1FFFF; }
bool sightView(int32_t v) { return v == 8 || v == 14; }
bool aimingView(int32_t v) { return v == 2 || v == 8 || v == 16; }
bool outsideCamera(int32_t v) { return v == 5 || (v >= 9 && v <= 13); }

// The base station and station slot of a variant view; -1 for the others.
struct Base {
  int32_t view, slot;
};
// The slot equals the base station's own entry in kCockpitSlot, for example 17 gives station 3 and
// slot 0. The two sights have a station but no slot, so their head move uses the current cockpit
// slot.
Base baseOf(int32_t v) {
  switch (v) {
    case 8: return {2, -1};
    case 14: return {4, -1};
    case 17: return {3, 0};
    case 16: return {2, 1};
    case 15: return {1, 2};
    case 19: return {0, 3};
    case 18: return {4, 4};
    default: return {-1, -1};
  }
}

void show(ScapeActor* actor, bool visible) {
  if (!actor) return;
  if (visible) vxShowActor(actor);
  else vxHideActor(actor);
}

}  // namespace

// Views 9 to 13 give class 0 here, although vxIsOutsideView counts them as outside.
int32_t vxOutsideViewClass(int32_t view) { return view == 5 ? 1 : (view == 6 || view == 7) ? 2 : 0; }
int32_t vxIsInsideView() {
  const int32_t v = engineScenario.viewType;
  return (v >= 0 && v <= 4) || v == 8 || (v >= 14 && v <= 19);
}
int32_t vxIsOutsideView() {
  const int32_t v = engineScenario.viewType;
  return (v >= 5 && v <= 7) || (v >= 9 && v <= 13);
}
int32_t vxViewCockpitSlot(int32_t view) { return view >= 0 && view < kViewTypes ? kCockpitSlot[view] : -1; }

// The rectangle spans one pixel: 640 by 480 gives 319, 239, 320, 240.
void vxSetCaptureRect(int32_t width, int32_t height) {
  captureRect[0] = width / 2 - 1, captureRect[1] = height / 2 - 1;
  captureRect[2] = width / 2, captureRect[3] = height / 2;
}

int32_t vxSightViewArraySize(int32_t detail, int32_t zoom) {
  return detail >= 0 && detail < 3 && zoom >= 0 && zoom < 3 ? kSightSize[detail][zoom] : 0;
}

void vxResetViews() {
  viewGlobals = ViewGlobals{};
  engineScenario.viewType = 5;
}

void vxCaptureCursor() {
  viewGlobals.captureRequested = 1;
  if (!viewGlobals.cursorShown) {
    viewGlobals.captured = 0;
    return;
  }
  call(viewNeighbours.showCursor, false);
  viewGlobals.cursorShown = 0;
  call(viewNeighbours.clipCursor, static_cast<const int32_t*>(captureRect));
  call(viewNeighbours.moveCursor, captureRect[0], captureRect[1]);
  viewGlobals.captured = 1;
}

void vxCaptureCursorForView() {
  call(viewNeighbours.markAimChanged);
  vxCaptureCursor();
}

void vxReleaseCursor() {
  if (viewGlobals.captured) {
    if (!viewGlobals.cursorShown) {
      call(viewNeighbours.showCursor, true);
      viewGlobals.cursorShown = 1;
    }
    call(viewNeighbours.clipCursor, static_cast<const int32_t*>(nullptr));
  }
  viewGlobals.captureRequested = 0;
}

void vxReleaseCursorForView() { vxReleaseCursor(); }

// Asking for the current level returns at once, so the view array is rebuilt only on a real
// change. A detail level outside 0..2 counts as 1.
void vxSetSightZoom(int32_t level) {
  if (level == viewGlobals.sightZoom) return;
  viewGlobals.sightZoom = level;
  if (level < 0 || level > 2) return;
  const int32_t detail = engineHost.detail >= 0 && engineHost.detail < 3 ? engineHost.detail : 1;
  const int32_t s = kSightSize[detail][level];
  const float* f = kSightFactors[level];
  call(viewNeighbours.resize, s, kSightZoom[level], f[0], f[1], f[2]);
  // The shot limit follows the array size: detail 1 at level 2 gives 64 tiles, hence 156 * 64 =
  // 9984.
  vxShotStepLimit = 156 * s;
}

void vxToggleSightZoom() {
  if (!sightView(engineScenario.viewType)) return;
  // From level 1 only side 0 goes on to level 2; for the other side the same level is asked for
  // again, which changes nothing. Level 0 does not toggle.
  if (viewGlobals.sightZoom == 1) vxSetSightZoom(call(viewNeighbours.playerSide) == 0 ? 2 : 1);
  else if (viewGlobals.sightZoom == 2) vxSetSightZoom(1);
}

// p is the head position, v the view type and m the mode: 1 sets up the cockpit models, 2 shows
// the vehicle instead, and 0 leaves the models alone. A view outside the table is ignored before
// any state changes.
void vxChangeView(int32_t p, int32_t v, int32_t m) {
  if (v < 0 || v >= kViewTypes) return;
  ViewGlobals& g = viewGlobals;
  const int32_t previous = g.requested[1];
  const int32_t before = vxOutsideViewClass(previous), after = vxOutsideViewClass(v);
  // 1. Offsets of the outside camera.
  g.turnOffset[0] = g.turnOffset[1] = 0;
  if (before != 2 && after == 2) g.distanceOffset = 0;
  // 2. The heading offset the new view starts from.
  int32_t heading = g.headingOffset, keep = 0;
  // Passing through a class 0 view on either side drops the distance, the mouse look and the
  // heading.
  if (after == 0 || before == 0) {
    g.distanceOffset = 0;
    g.mouseLook[0] = g.mouseLook[1] = 0;
    heading = 0;
  } else if (before == 1 && after == 2) {
    // Class 2 headings are relative to the turret, so subtracting its heading keeps the camera's
    // direction: 0x4000 with the turret at 0x8000 becomes 0x1C000. The opposite change adds it
    // back, and keep stops step 9 from overwriting the result.
    heading = wrapTurn(g.headingOffset - call(viewNeighbours.turretHeading));
    keep = 1;
  } else if (before == 2 && after == 1) {
    heading = wrapTurn(g.headingOffset + call(viewNeighbours.turretHeading));
    keep = 1;
  } else {
    keep = v == 7 && previous == 6;
  }
  // Stored before step 5 can replace v, so this holds the view asked for, and the next change
  // compares against that rather than against the station fallen back to.
  g.requested[0] = p, g.requested[1] = v, g.requested[2] = m;
  engineHost.currentView = ViewTriple{p, v, m};
  g.headingOffset = heading;
  int32_t& current = engineScenario.viewType;
  // 3. Entering the gunner's positions drops the wingmen and the target.
  if (!aimingView(current) && aimingView(v)) call(viewNeighbours.clearTargets);
  // 4. The sights capture the cursor. The same sight asked for again goes
  // back to its station below, so it counts as leaving the sight here.
  const int32_t target = current == v && baseOf(v).view >= 0 ? baseOf(v).view : v;
  if ((current == 8 && target != 8) || (current == 14 && target != 14)) {
    if (g.captured) vxReleaseCursor();
    g.captureRequested = 0;
  }
  // vxCaptureCursor only takes a cursor that is shown, so a direct change between the sights needs
  // the release above to come first.
  if (current != 8 && target == 8) vxCaptureCursorForView();
  else if (current != 14 && target == 14) vxCaptureCursor();
  // 5. The same variant view again goes back to its base station.
  g.headPathMode = 0;
  g.headMoveSlot = -1;
  if (current == v) {
    const Base b = baseOf(v);
    if (b.view >= 0) {
      current = v = b.view;
      g.headMoveSlot = b.slot;
    }
  }
  // 6. Only the sights and the hatch views keep the magnification.
  if (v != 6 && v != 7 && !sightView(v)) vxSetSightZoom(0);
  // 7. Head position and variant.
  if (p == g.headPosition && v == current && m == 0) {
    g.headPathIndex = 20 * p;
    // Asking for the same position again steps to the next variant; step 10 settles which one is
    // really used.
    g.variant += 1;
  } else {
    // After a fall-back in step 5 v already equals current, so returning to the station does not
    // set snap.
    if (v != current) g.snap = 1;
    g.headPosition = p;
    g.headPathIndex = 20 * p;
    g.variant = 0;
    current = v;
    call(viewNeighbours.resetVehicleControls);
  }
  // 8. Models and the listener.
  if (m == 2) {
    vxHoldFrames(4);
    show(call(viewNeighbours.vehicleActor), true);
    show(call(viewNeighbours.cockpitActor), false);
    vxNeighbour(hostNeighbours.sound.changeView, 0);
  } else if (m == 1) {
    vxHoldFrames(4);
    show(call(viewNeighbours.vehicleActor), false);
    vxNeighbour(hostNeighbours.sound.changeView, 1);
    // View 6 uses slot 3 but is seen from outside the cockpit model, so the vehicle hidden above
    // is shown again.
    if (v == 6) {
      call(viewNeighbours.selectCockpitSlot, 3);
      show(call(viewNeighbours.vehicleActor), true);
      show(call(viewNeighbours.cockpitActor), false);
    } else if (kCockpitSlot[v] >= 0) {
      call(viewNeighbours.selectCockpitSlot, kCockpitSlot[v]);
      show(call(viewNeighbours.cockpitActor), true);
    }
  }
  // 9. The heading of the outside views.
  if (v == 9) g.headingOffset = call(viewNeighbours.turretHeading);
  else if ((v >= 5 && v <= 7) && !keep && p >= 0 && p < 8) g.headingOffset = kOutsideHeading[p];
  // 10. The head moves to its key point.
  if (!outsideCamera(v) && viewNeighbours.startHeadMove) {
    if (g.headMoveSlot >= 0) {
      const int32_t w = viewNeighbours.startHeadMove(g.headMoveSlot, p, g.variant);
      // A result below the variant asked for restarts the move at variant 0, so repeated requests
      // cycle through the variants.
      g.variant = w < g.variant ? viewNeighbours.startHeadMove(g.headMoveSlot, p, 0) : w;
    } else {
      g.variant = viewNeighbours.startHeadMove(call(viewNeighbours.currentCockpitSlot), p, g.variant);
    }
  }
  // 11. The AI hears of the crew position.
  call(viewNeighbours.setPlayerViewClass, vxOutsideViewClass(v));
}

// Views 6 and 7 always lead inside to view 0; view 5 and views 9 to 13 do so only when realism
// setting 45 or 46 is 1.
void vxHatchViewSwitch() {
  const int32_t v = engineScenario.viewType;
  const bool realism = engineScenario.realismSettings[45] == 1 || engineScenario.realismSettings[46] == 1;
  if (v == 6 || v == 7 || (outsideCamera(v) && realism)) vxChangeView(0, 0, 1);
}

void _vxScapeResizeTest(int32_t width, int32_t height, int32_t zoom, float wide, float middle, float far) {
  (void)zoom;  // the sight's magnification reaches the camera through the cockpit
  if (!scapeMap) return;
  // width and height act as radii: the new origin is the centre minus them, so centre 100 with
  // width 36 starts at tile 64. The centre must be read before vxSetupScape is given the new size.
  const int32_t x = viewTileX + viewRadiusX, y = viewTileY + viewRadiusY;  // keep the centre tile
  if (vxSetupScape(width, height, wide, middle, far) != 0) return;
  vxResetViewArray(x - width, y - height);
  engineHost.viewRange = width * 156;
}

void vxInstallViewDefaults() {
  viewNeighbours.showCursor = [](bool visible) { plat::showCursor(visible); };
  viewNeighbours.clipCursor = [](const int32_t* r) {
    if (!r) {
      plat::clipCursor(nullptr);
      return;
    }
    const plat::CursorRect rect{r[0], r[1], r[2], r[3]};
    plat::clipCursor(&rect);
  };
  viewNeighbours.moveCursor = [](int32_t x, int32_t y) { plat::setCursorPos(x, y); };
  viewNeighbours.resize = [](int32_t size, int32_t zoom, float a, float b, float c) {
    _vxScapeResizeTest(size, size, zoom, a, b, c);
  };
  // Takes the render size as it is now; a later change of size needs vxSetCaptureRect again.
  vxSetCaptureRect(renderSize.width, renderSize.height);
}
