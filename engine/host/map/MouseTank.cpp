/*
 * Draws a line-model tank as an on-screen control panel and turns pointer events on its parts into
 * commands, steering, turret targets, or a move or resize of the panel. vxInitMouseTank loads the
 * model and ties its named objects to the rows of mouseTankRows, and the other entry points depend
 * on that. Each draw refreshes matrices and colours, walks the object tree into a line list with
 * its bounding box, shifts the panel back on screen and draws. The pointer code tests against that
 * box, walks the same tree for the object hit and calls its row's handler. The drag mode is kept
 * between events and frames.
 */
#include "MouseTank.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "ai/SarvathAI.h"
#include "engine/core/AIRecordAccess.h"
#include "engine/core/EngineLog.h"
#include "engine/core/EngineState.h"
#include "engine/host/CommandNames.h"
#include "engine/host/Commands.h"
#include "engine/host/EngineHost.h"
#include "engine/host/HostNeighbours.h"
#include "engine/host/MouseInput.h"
#include "engine/host/map/ReconReports.h"
#include "engine/host/Views.h"
#include "engine/host/sim/PhysicsTable.h"
#include "engine/render/ColourTables.h"
#include "engine/render/Surface.h"
#include "engine/scape/ScapeNeighbours.h"
#include "engine/scape/vxscape.h"
#include "platform/Platform.h"

// Positions are in 1/1024 pixel, so 65536 puts the origin at pixel 64. The scale is 16.16 fixed
// point, so the same 65536 there means full size.
int32_t mouseTankPosX = 65536, mouseTankPosY = 65536, mouseTankScale = 65536;
int32_t mouseTankDrag = kMouseTankNoDrag;
int32_t hullSlider = 0;
MouseTankLine mouseTankLines[kMouseTankMaxLines];
int32_t mouseTankLineCount = 0;
MouseTankState mouseTank;
MouseTankServices mouseTankServices;

namespace {

// Indexes into mouseTankRows; they must follow any change in the order of that table.
constexpr int kRowTurret = 0, kRowTurretHandle = 1, kRowHullHandle = 3, kRowCam01 = 4, kRowW1 = 13;
constexpr int kRowCompass = 36, kRowFire = 37, kRowHatch = 38, kRowViewCone = 39, kRowS1 = 40;
constexpr int32_t kHandleDeadZone = 6;  // pixels round the panel origin
constexpr int32_t kBoxStart = 2048;
constexpr const char* kDebugBlank = "_________________";

// Each service is tested before its call, so the panel also works while the services are not
// installed; the command is then dropped.
void execute(int32_t command) {
  if (mouseTankServices.executeCommand) mouseTankServices.executeCommand(command);
}

// The command is a template argument so that each table row can name a plain function. Mode 1 is
// the release; a held button (mode 2) does nothing here.
template <int32_t Command>
void onRelease(int32_t, int32_t, int32_t mode) {
  if (mode == 1) execute(Command);
}

template <int32_t Command, int K>
void onWingmanCamera(int32_t, int32_t, int32_t mode) {
  if (mode == 1 && mouseTankServices.wingmanExists && mouseTankServices.wingmanExists(K)) execute(Command);
}

// dx, dy of the pointer from the panel origin in pixels; false inside the dead zone.
bool handleOffset(int32_t x, int32_t y, int32_t* dx, int32_t* dy) {
  *dx = x - (mouseTankPosX >> 10);
  *dy = y - (mouseTankPosY >> 10);
  // The dead zone is a square: one axis beyond 6 pixels is enough to leave it. Near the origin the
  // direction would jump with each pixel. The offsets are written in either case.
  return std::abs(*dx) > kHandleDeadZone || std::abs(*dy) > kHandleDeadZone;
}

// Angles have 0x20000 units to the circle, so 0x8000 is a quarter turn and the mask wraps the sum:
// 0x1A000 + 0x8000 = 0x22000 becomes 0x2000.
Angle handleAngle(int32_t dx, int32_t dy) {
  return (vxFixAtan2(dx * 1024, dy * 1024) + 0x8000) & 0x1FFFF;
}

void turretHandle(int32_t x, int32_t y, int32_t mode) {
  if (mode != 2) return;
  // The drag starts even inside the dead zone, so a press near the origin takes hold and begins to
  // aim once the pointer moves out.
  mouseTankDrag = kMouseTankTurretDrag;
  int32_t dx, dy;
  if (handleOffset(x, y, &dx, &dy)) vxPlayerControls.turretTarget = handleAngle(dx, dy);
}

void hullHandle(int32_t x, int32_t y, int32_t mode) {
  if (mode != 2) return;
  mouseTankDrag = kMouseTankHullDrag;
  int32_t dx, dy;
  if (!handleOffset(x, y, &dx, &dy)) return;
  Angle a = handleAngle(dx, dy);
  auto steer = [](float throttle, float s) {
    if (mouseTankServices.tankControl) mouseTankServices.tankControl(throttle, s);
  };
  // One half circle steers with a positive value, the other with a negative one, each held to a
  // quarter turn. An angle of 0x4000 gives slider -0x4000 and steering 0.25 * 0.125 = 0.03125;
  // 0x1C000 gives slider 0x4000 and -0.03125. The limit is 0.0625 either way. Exactly 0x10000
  // belongs to neither side and leaves the last demand as it is.
  if (a < 0x10000) {
    a = std::min(a, 0x8000);
    hullSlider = -a;
    steer(0.0f, static_cast<float>(a) / 65536.0f * 0.125f);
  } else if (a > 0x10000) {
    a = std::max(a, 0x18000);
    hullSlider = 0x20000 - a;
    steer(0.0f, static_cast<float>(hullSlider) / 65536.0f * -0.125f);
  }
}

void movePanel(int32_t x, int32_t y);

void moveHandle(int32_t x, int32_t y, int32_t mode) {
  if (mode != 2) return;
  // The first event of a drag only sets the anchor, so the movement computed below is zero and the
  // panel does not jump to the pointer.
  if (mouseTankDrag != kMouseTankMoveDrag) {
    mouseTank.moveAnchorX = x;
    mouseTank.moveAnchorY = y;
    mouseTankDrag = kMouseTankMoveDrag;
  }
  movePanel(x, y);
}

void resizeHandle(int32_t x, int32_t y, int32_t mode) {
  if (mode != 2) return;
  if (mouseTankDrag != kMouseTankResizeDrag) {
    mouseTank.resizeAnchorX = x;
    mouseTank.resizeAnchorY = y;
    mouseTankDrag = kMouseTankResizeDrag;
  }
  const int32_t dx = x - mouseTank.resizeAnchorX, dy = y - mouseTank.resizeAnchorY;
  // Both axes must move the same way: down and right grows the panel, up and left shrinks it, one
  // step per event whatever the distance. Other movements leave the scale alone.
  if (dx > 0 && dy > 0) mouseTankScale = std::min(mouseTankScale + kMouseTankScaleStep, kMouseTankMaxScale);
  if (dx < 0 && dy < 0) mouseTankScale = std::max(mouseTankScale - kMouseTankScaleStep, kMouseTankMinScale);
  // The anchor follows the pointer, so the next event is compared with this one and not with the
  // start of the drag.
  mouseTank.resizeAnchorX = x;
  mouseTank.resizeAnchorY = y;
}

// The origin stays where the screen can show it: on the screen when its size
// is known, else inside a range whose sums cannot overflow.
void clampPosition() {
  // The last pixel is the limit: a width of 640 allows up to 639 * 1024 = 654336. With no size
  // known, 0x3FFFFF stands for pixel 4095.
  const int32_t maxX = mouseTank.screenWidth > 0 ? (mouseTank.screenWidth - 1) * 1024 : 0x3FFFFF;
  const int32_t maxY = mouseTank.screenHeight > 0 ? (mouseTank.screenHeight - 1) * 1024 : 0x3FFFFF;
  mouseTankPosX = std::clamp(mouseTankPosX, 0, maxX);
  mouseTankPosY = std::clamp(mouseTankPosY, 0, maxY);
}

void movePanel(int32_t x, int32_t y) {
  // The sum is made in 64 bits and limited before it is narrowed, so a far pointer cannot wrap the
  // position to the other side.
  const int64_t px = mouseTankPosX + int64_t{x - mouseTank.moveAnchorX} * 1024;
  const int64_t py = mouseTankPosY + int64_t{y - mouseTank.moveAnchorY} * 1024;
  mouseTankPosX = static_cast<int32_t>(std::clamp<int64_t>(px, INT32_MIN / 2, INT32_MAX / 2));
  mouseTankPosY = static_cast<int32_t>(std::clamp<int64_t>(py, INT32_MIN / 2, INT32_MAX / 2));
  clampPosition();
  // The anchor moves on even when the clamp held the panel back, so the panel follows at once when
  // the pointer turns round.
  mouseTank.moveAnchorX = x;
  mouseTank.moveAnchorY = y;
}

// The surface belongs to the viewport and is only forgotten here. Clearing it together with the
// size makes the next bind fill a new target from scratch.
void freeTarget() {
  delete mouseTank.target;
  mouseTank.target = nullptr;
  mouseTank.boundSurface = nullptr;
  mouseTank.screenWidth = mouseTank.screenHeight = 0;
}

uint32_t objectCount() { return mouseTank.model ? mouseTank.model->objectCount : 0; }

// Gives null for -1, for an index past the end and when no model is loaded. Rows without a
// matching object hold -1, so the setters below pass over them, and the matrices and colours, one
// per object, are not indexed out of range.
ModelObject* objectAt(int32_t i) {
  return i >= 0 && static_cast<uint32_t>(i) < objectCount() ? &mouseTank.model->object(static_cast<uint32_t>(i))
                                                             : nullptr;
}

void setRowAngle(int row, Angle angle) {
  const int32_t o = mouseTankRows[row].object;
  if (objectAt(o)) vxMatrixFromAngles(&mouseTank.matrices[o], 0, 0, angle);
}

void setRowColour(int row, uint32_t colour) {
  const int32_t o = mouseTankRows[row].object;
  if (objectAt(o)) mouseTank.colours[o] = colour;
}

void widenBox(int32_t x, int32_t y) {
  mouseTank.box[0] = std::min(mouseTank.box[0], x);
  mouseTank.box[1] = std::min(mouseTank.box[1], y);
  mouseTank.box[2] = std::max(mouseTank.box[2], x);
  mouseTank.box[3] = std::max(mouseTank.box[3], y);
}

// The box is widened before the limit is tested, so it covers the whole panel even when the line
// list is full and further lines are dropped.
void addLine(const FixVector& a, const FixVector& b, int32_t ox, int32_t oy, const FixMatrix* m, uint32_t colour) {
  MouseTankLine line{};
  vxMouseTankProject(a.x, a.y, ox, oy, m, &line.x1, &line.y1);
  vxMouseTankProject(b.x, b.y, ox, oy, m, &line.x2, &line.y2);
  widenBox(line.x1, line.y1);
  widenBox(line.x2, line.y2);
  line.colour = colour;
  if (mouseTankLineCount < kMouseTankMaxLines) mouseTankLines[mouseTankLineCount++] = line;
}

// Slot 0's faces with their three corners inside the vertex array.
template <class F>
void forEachFace(const ModelObject& obj, F&& f) {
  const ModelLod& lod = obj.lods[0];
  const Face* faces = lod.faces.get();
  const FixVector* vertices = lod.vertices.get();
  if (!faces || !vertices) return;
  for (int32_t i = 0; i < lod.faceCount; ++i) {
    const Face& face = faces[i];
    auto inside = [&](int32_t v) { return v >= 0 && v < lod.vertexCount; };
    if (!inside(face.v0) || !inside(face.v1) || !inside(face.v2)) continue;
    // The callback returns true to end the search early; the hit test does so on its first match.
    if (f(face, vertices[face.v0], vertices[face.v1], vertices[face.v2])) return;
  }
}

template <class F>
void forEachChild(const ModelObject& obj, F&& f) {
  const int32_t count = std::clamp(obj.childCount, 0, kMaxChildren);
  for (int32_t i = 0; i < count; ++i)
    if (objectAt(obj.children[i])) f(obj.children[i]);
}

// True the first time an object is reached in this walk.
bool firstVisit(int32_t object) {
  if (mouseTank.visited.size() != objectCount()) mouseTank.visited.assign(objectCount(), 0);
  uint8_t& seen = mouseTank.visited[static_cast<size_t>(object)];
  if (seen) return false;
  seen = 1;
  return true;
}

void startWalk() { mouseTank.visited.assign(objectCount(), 0); }

// Depth first: an object's matrix is its parent's times its own, so turning a part turns
// everything below it. The pivots are summed unrotated and the sum is added to each vertex before
// the matrix applies, hence parts turn about the panel origin, the point from which the handles
// measure their angle.
void collect(int32_t object, int32_t ox, int32_t oy, const FixMatrix* parent) {
  ModelObject* obj = objectAt(object);
  if (!obj || !firstVisit(object)) return;
  FixMatrix m;
  vxMatrixMul(&m, parent, &mouseTank.matrices[object]);
  ox = vxFixAdd(ox, obj->pivot[0]);
  oy = vxFixAdd(oy, obj->pivot[1]);
  const uint32_t colour = mouseTank.colours[object];
  forEachFace(*obj, [&](const Face& face, const FixVector& a, const FixVector& b, const FixVector& c) {
    // Only flagged edges become lines: 4 for v0-v1, 2 for v1-v2, 1 for v2-v0. An edge shared by
    // two triangles can thus stay invisible.
    if (face.flags & 4) addLine(a, b, ox, oy, &m, colour);
    if (face.flags & 2) addLine(b, c, ox, oy, &m, colour);
    if (face.flags & 1) addLine(c, a, ox, oy, &m, colour);
    return false;
  });
  forEachChild(*obj, [&](int32_t child) { collect(child, ox, oy, &m); });
}

struct HitResult {
  int32_t object = -1, depth = -1;
};

void hitTest(int32_t object, int32_t depth, int32_t x, int32_t y, int32_t ox, int32_t oy, const FixMatrix* parent,
             HitResult* best) {
  ModelObject* obj = objectAt(object);
  if (!obj || !firstVisit(object)) return;
  FixMatrix m;
  vxMatrixMul(&m, parent, &mouseTank.matrices[object]);
  ox = vxFixAdd(ox, obj->pivot[0]);
  oy = vxFixAdd(oy, obj->pivot[1]);
  // A deeper object wins over a shallower one, and among equals the one visited last. The children
  // are visited even when this object is passed over.
  if (depth >= best->depth) {
    forEachFace(*obj, [&](const Face&, const FixVector& va, const FixVector& vb, const FixVector& vc) {
      int32_t ax, ay, bx, by, cx, cy;
      vxMouseTankProject(va.x, va.y, ox, oy, &m, &ax, &ay);
      vxMouseTankProject(vb.x, vb.y, ox, oy, &m, &bx, &by);
      vxMouseTankProject(vc.x, vc.y, ox, oy, &m, &cx, &cy);
      // Cross products of the three edges with the pointer; all must be zero or less, which
      // accepts one winding only. For a (0,0), b (0,10), c (10,0) and the pointer at (2,2) they
      // are -20, -20 and -60, a hit; with b and c exchanged they are positive and miss. One zero
      // is a point on an edge and counts. Two zeros are a corner, and three a triangle without
      // area; both miss.
      const int64_t e1 = int64_t{bx - ax} * (y - ay) - int64_t{by - ay} * (x - ax);
      const int64_t e2 = int64_t{cy - ay} * (x - ax) - int64_t{cx - ax} * (y - ay);
      const int64_t e3 = int64_t{cy - y} * (bx - x) - int64_t{by - y} * (cx - x);
      const int zeros = (e1 == 0) + (e2 == 0) + (e3 == 0);
      if (e1 <= 0 && e2 <= 0 && e3 <= 0 && zeros <= 1) {
        best->object = object;
        best->depth = depth;
        return true;
      }
      return false;
    });
  }
  forEachChild(*obj, [&](int32_t child) { hitTest(child, depth + 1, x, y, ox, oy, &m, best); });
}

// The box starts inside out, left 2048 and right -2048, so the first point sets all four sides and
// an empty box rejects every pointer position.
void resetBox() {
  mouseTank.box[0] = mouseTank.box[1] = kBoxStart;
  mouseTank.box[2] = mouseTank.box[3] = -kBoxStart;
}

// Object 0 is the root. The base matrix must already hold the current scale.
void collectAll() {
  resetBox();
  mouseTankLineCount = 0;
  startWalk();
  collect(0, 0, 0, &mouseTank.base);
}

// Shifts the panel so its lines lie on the screen; true when it moved.
bool keepOnScreen() {
  const int32_t w = mouseTank.screenWidth, h = mouseTank.screenHeight;
  bool moved = false;
  // Box values are whole pixels. A left side of -5 adds 5 * 1024 and moves the panel right by 5; a
  // right side of 645 on a width of 640 takes off 6 * 1024. The box itself is not changed, so the
  // caller must collect the lines again.
  auto shift = [&](int32_t& pos, int64_t pixels) {
    pos = static_cast<int32_t>(std::clamp<int64_t>(pos - pixels * 1024, INT32_MIN / 2, INT32_MAX / 2));
    moved = true;
  };
  if (mouseTank.box[0] < 0) shift(mouseTankPosX, mouseTank.box[0]);
  if (mouseTank.box[1] < 0) shift(mouseTankPosY, mouseTank.box[1]);
  if (mouseTank.box[2] >= w) shift(mouseTankPosX, int64_t{mouseTank.box[2]} - (w - 1));
  if (mouseTank.box[3] >= h) shift(mouseTankPosY, int64_t{mouseTank.box[3]} - (h - 1));
  return moved;
}

// Replaces the matrices of these five rows on every draw, as rotations about the z axis only. With
// camera and hull on the same heading the view cone stands at a half turn, 0x10000.
void updateMatrices() {
  setRowAngle(kRowTurret, -vxPlayerControls.turretHeading);
  setRowAngle(kRowTurretHandle, -vxPlayerControls.turretTarget);
  setRowAngle(kRowHullHandle, hullSlider);
  setRowAngle(kRowCompass, vxPlayerControls.hullHeading);
  setRowAngle(kRowViewCone, 0x10000 - (commands.cameraHeading - vxPlayerControls.hullHeading));
}

void updateColours() {
  setRowColour(kRowTurretHandle, 5);
  setRowColour(kRowHullHandle, 5);
  setRowColour(kRowCompass, 2);
  setRowColour(kRowFire, 2);
  setRowColour(kRowHatch, 5);
  setRowColour(kRowViewCone, 3);
  for (int k = 1; k <= 4; ++k) {
    const bool selected = mouseTankServices.wingmanSelected && mouseTankServices.wingmanSelected(k);
    setRowColour(kRowW1 + k - 1, selected ? 2 : 1);
  }
  // Runs after the selection colours because case 1 overrides the W row as well. An unlisted
  // value, or no service, leaves the S row in its previous colour.
  for (int k = 1; k <= 4; ++k) {
    const int s = kRowS1 + k - 1, w = kRowW1 + k - 1;
    switch (mouseTankServices.platoonPanelInfo ? mouseTankServices.platoonPanelInfo(k) : -1) {
      case 0: setRowColour(s, 1); break;
      case 1: setRowColour(s, 0), setRowColour(w, 0); break;
      case 2: setRowColour(s, 4); break;
      case 3: setRowColour(s, 5); break;
      case 4: setRowColour(s, 0); break;
      default: break;
    }
  }
  // The old row is reset before the new one is set, so an unchanged view ends with colour 4 again.
  // When no row fits the view, the result is -1 and nothing is highlighted.
  if (mouseTank.highlightedRow >= 0) setRowColour(mouseTank.highlightedRow, 1);
  mouseTank.highlightedRow = vxMouseTankViewRow(engineScenario.viewType, viewGlobals.headingOffset);
  if (mouseTank.highlightedRow >= 0) setRowColour(mouseTank.highlightedRow, 4);
}

void drawLines() {
  VECTORDISPLAY* target = mouseTank.target;
  for (int32_t i = 0; i < mouseTankLineCount; ++i) {
    const MouseTankLine& l = mouseTankLines[i];
    // The line drawer takes its colour from this global, so it is set before each call.
    _vdColor = static_cast<int32_t>(l.colour);
    _DrawLine16(target, l.x1, l.y1, l.x2, l.y2);
  }
}

}  // namespace

// The order matters: the kRow constants and vxMouseTankViewRow refer to rows by number. The empty
// name ends the searches. A row without a handler still takes the pointer but does nothing, and
// the object numbers are filled in by vxInitMouseTank.
MouseTankRow mouseTankRows[kMouseTankRows + 1] = {
    {"Turret", nullptr, -1},
    {"TurretS", turretHandle, -1},
    {"Hull", nullptr, -1},
    {"HullS", hullHandle, -1},
    {"Cam01", onRelease<UC_VIEW_EXTRNLEFTBACK>, -1},
    {"Cam02", onRelease<UC_VIEW_EXTRNLEFT>, -1},
    {"Cam03", onRelease<UC_VIEW_EXTRNLEFTFRONT>, -1},
    {"Cam04", onRelease<UC_VIEW_EXTRNFRONT>, -1},
    {"Cam05", onRelease<UC_VIEW_EXTRNRIGHTFRONT>, -1},
    {"Cam06", onRelease<UC_VIEW_EXTRNRIGHT>, -1},
    {"Cam07", onRelease<UC_VIEW_EXTRNRIGHTBACK>, -1},
    {"Cam08", onRelease<UC_VIEW_EXTRNBACK>, -1},
    {"Cam09", onRelease<UC_VIEW_EXTRNTURM>, -1},
    {"W1", onRelease<UC_SELECTWM1>, -1},
    {"W2", onRelease<UC_SELECTWM2>, -1},
    {"W3", onRelease<UC_SELECTWM3>, -1},
    {"W4", onRelease<UC_SELECTWM4>, -1},
    {"WAll", nullptr, -1},
    {"W12", nullptr, -1},
    {"MTank", resizeHandle, -1},
    {"W34", nullptr, -1},
    {"Driver", onRelease<UC_PVIEW_DRIVER>, -1},
    {"RadioOp", onRelease<UC_PVIEW_RADIOOP>, -1},
    {"Gunner", onRelease<UC_PVIEW_GUNNER>, -1},
    {"Loader", onRelease<UC_PVIEW_LOADER>, -1},
    {"Commander", onRelease<UC_PVIEW_COMMANDER>, -1},
    {"CamW1", onWingmanCamera<UC_PVIEW_EXTERNW1, 1>, -1},
    {"CamW02", onWingmanCamera<UC_PVIEW_EXTERNW2, 2>, -1},
    {"CamW03", onWingmanCamera<UC_PVIEW_EXTERNW3, 3>, -1},
    {"CamW04", onWingmanCamera<UC_PVIEW_EXTERNW4, 4>, -1},
    {"Speed+", onRelease<UC_SPEED_UP>, -1},
    {"Speed-", onRelease<UC_SPEED_DOWN>, -1},
    {"ComOpt", nullptr, -1},
    {"GunOpt", nullptr, -1},
    {"Map", onRelease<UC_POPUP>, -1},
    {"DragBox", moveHandle, -1},
    {"Compass", nullptr, -1},
    {"Fire", onRelease<UC_KANNON_SHOOT>, -1},
    {"Hatch", onRelease<UC_HATCH_SWITCH>, -1},
    {"ViewCone", nullptr, -1},
    {"S1", nullptr, -1},
    {"S2", nullptr, -1},
    {"S3", nullptr, -1},
    {"S4", nullptr, -1},
    {"", nullptr, -1},
};

void vxInstallMouseTankDefaults() {
  MouseTankServices s;
  s.executeCommand = [](int32_t command) { vxExecuteCommand(command, 0, 0); };
  s.wingmanExists = [](int32_t k) {
    for (int u = 0; u < kUnitCount; ++u)
      if (vxWingmanNumber(u) == k) return vxUnitMovingObject(u) != nullptr;
    return false;
  };
  s.wingmanSelected = [](int32_t k) { return vxIsWingmanSelected(k) != 0; };
  s.platoonPanelInfo = [](int32_t k) { return static_cast<int32_t>(vxPlatoonPanelInfo(k)); };
  // As the host's steering export writes the demands: both values 0 stop the tank.
  s.tankControl = [](float throttle, float steer) {
    // Throttle adds to the speed demand while steering replaces the old value. The hull handle
    // passes throttle 0, so it turns the tank without changing its speed demand; its largest
    // steering, 0.0625, is stored as 4096.
    if (throttle == 0.0f && steer == 0.0f)
      commands.speedDemand = 0;
    else
      commands.speedDemand += static_cast<int32_t>(throttle * 65536.0f);
    commands.steering = static_cast<int32_t>(steer * 65536.0f);
  };
  s.debugText = [](int32_t x, int32_t y, const char* text) {
    if (scapeNeighbours.debugText) scapeNeighbours.debugText(x, y, text);
  };
  s.gameIni = [] { return engineHost.gameIni; };
  mouseTankServices = std::move(s);
}

// Must run before a walk that starts from the base matrix, as the scale may have changed since.
// Only the 3 x 3 part of the four-column rows is scaled; a scale of 0x8000 leaves 0x8000 on the
// diagonal and halves the panel.
void vxMouseTankBaseMatrix() {
  vxMatrixIdentity(&mouseTank.base);
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) mouseTank.base[r * 4 + c] = vxFixMul(mouseTank.base[r * 4 + c], mouseTankScale);
}

void vxMouseTankProject(Fixed vx, Fixed vy, int32_t offsetX, int32_t offsetY, const FixMatrix* m, int32_t* sx,
                        int32_t* sy) {
  // Model y points up and screen y down, hence the sign change, done unsigned so that the lowest
  // value cannot overflow. With a unit matrix, no offset and the panel at 65536, the vertex
  // (10240, 5120) gives (75776, 60416), which is pixel (74, 59). Depth is ignored.
  const Fixed px = vxFixAdd(vx, offsetX);
  const Fixed py = static_cast<Fixed>(0u - static_cast<uint32_t>(vxFixAdd(vy, offsetY)));
  const int64_t x = int64_t{vxFixMul(px, (*m)[0])} + vxFixMul(py, (*m)[1]) + mouseTankPosX;
  const int64_t y = int64_t{vxFixMul(px, (*m)[4])} + vxFixMul(py, (*m)[5]) + mouseTankPosY;
  *sx = static_cast<int32_t>(x >> 10);
  *sy = static_cast<int32_t>(y >> 10);
}

// Appends to the line list and widens the box without resetting either; a caller wanting only this
// object's lines must clear them first.
void vxMouseTankCollect(int32_t object, int32_t offsetX, int32_t offsetY, const FixMatrix* parent) {
  startWalk();
  collect(object, offsetX, offsetY, parent);
}

// Gives the object number, or -1 for no hit. It uses the matrices of the last draw, so the test
// agrees with the picture the pointer is on.
int32_t vxMouseTankHitTest(int32_t x, int32_t y) {
  HitResult best;
  startWalk();
  hitTest(0, 0, x, y, 0, 0, &mouseTank.base, &best);
  return best.object;
}

int32_t vxMouseTankDispatch(int32_t object) {
  // Needed because rows without an object hold -1, and the first of them would otherwise match.
  if (object < 0) return -1;
  for (int row = 0; mouseTankRows[row].name[0] != '\0'; ++row)
    if (mouseTankRows[row].object == object) return row;
  return -1;
}

int32_t vxMouseTankViewRow(int32_t viewType, Angle headingOffset) {
  switch (viewType) {
    case 0: case 6: case 7: case 19: return 25;
    case 1: case 15: return 24;
    case 2: case 8: case 16: return 23;
    case 3: case 17: return 21;
    case 4: case 14: case 18: return 22;
    case 9: return 12;
    // The four views follow the order of the CamW rows: type 12 gives row 28.
    case 10: case 11: case 12: case 13: return 26 + (viewType - 10);
    // The heading must match one of the eight steps of 0x4000 exactly; anything between them gives
    // -1 and no highlight.
    case 5: {
      static constexpr struct {
        Angle heading;
        int32_t row;
      } kOutside[] = {{0x14000, 4}, {0x18000, 5}, {0x1C000, 6}, {0, 7},
                      {0x4000, 8},  {0x8000, 9},  {0xC000, 10}, {0x10000, 11}};
      for (const auto& o : kOutside)
        if (o.heading == headingOffset) return o.row;
      return -1;
    }
    default: return -1;
  }
}

void vxMouseTankBindTarget(Viewport* viewport) {
  Surface* surface = viewport ? viewport->surface.get() : nullptr;
  if (!surface || !mouseTank.target) return;
  // Nothing is rewritten while surface and size stay the same; a replaced surface or a new size
  // refills the whole descriptor.
  if (surface == mouseTank.boundSurface && mouseTank.screenWidth == viewport->width &&
      mouseTank.screenHeight == viewport->height)
    return;
  VECTORDISPLAY* t = mouseTank.target;
  // The pitch is in bytes and a pixel takes two, so a pitch of 1280 holds 640 pixels and the clip
  // ends at column 639. The smaller of viewport and surface counts, which keeps the lines inside
  // the pixel memory.
  const int32_t width = std::min(viewport->width, surface->pitch / 2);
  const int32_t height = std::min(viewport->height, surface->height);
  t->FrameBuffer = surface->pixels();
  t->RowBytes = surface->pitch;  // bytes
  t->BitsPerPixel = 16;
  t->ClipLeft = 0;
  t->ClipTop = 0;
  t->ClipRight = std::min(width, surface->pitch / 2) - 1;
  t->ClipBottom = height - 1;
  t->LeftShift[0] = colourFormat.redLeft;
  t->LeftShift[1] = colourFormat.greenLeft;
  t->LeftShift[2] = colourFormat.blueLeft;
  t->LeftShift[3] = 0;
  t->RightShift[0] = colourFormat.redRight;
  t->RightShift[1] = colourFormat.greenRight;
  t->RightShift[2] = colourFormat.blueRight;
  t->RightShift[3] = 31;
  mouseTank.boundSurface = surface;
  mouseTank.screenWidth = width;
  mouseTank.screenHeight = height;
}

extern "C" {

void vxInitMouseTank(Viewport* viewport, const char* fileName) {
  // Releases the previous panel first, so a second call does not leak. If the load fails, the
  // model stays null and drawing and pointer calls return at once.
  vxFreeMouseTank();
  mouseTank.model = vxLoadModelFile(fileName);
  if (!mouseTank.model) {
    vxAddToLog("No MouseTank", "Error");
    return;
  }
  const uint32_t count = mouseTank.model->objectCount;
  mouseTank.matrices = new FixMatrix[count];
  mouseTank.colours = new uint32_t[count];
  for (uint32_t i = 0; i < count; ++i) {
    vxMatrixIdentity(&mouseTank.matrices[i]);
    mouseTank.colours[i] = 1;
  }
  for (int row = 0; mouseTankRows[row].name[0] != '\0'; ++row) {
    MouseTankRow& r = mouseTankRows[row];
    r.object = -1;
    for (uint32_t i = 0; i < count && r.object < 0; ++i) {
      // The comparison is bounded because a name may fill its array with no terminator. The table
      // name must be shorter than the array, which makes a match cover the whole name and not just
      // its start. The first object of that name wins; a missing one is logged and the other rows
      // still work.
      const char* name = mouseTank.model->object(i).name;
      if (std::strncmp(name, r.name, sizeof mouseTank.model->object(i).name) == 0 &&
          std::strlen(r.name) < sizeof mouseTank.model->object(i).name)
        r.object = static_cast<int32_t>(i);
    }
    if (r.object < 0) vxAddToLog(r.name, "Error: No match found!");
  }
  mouseTank.target = new VECTORDISPLAY{};
  vxMouseTankBindTarget(viewport);
  _InitVDColorPal(mouseTank.target, "VDColorP.bmp");
  // The screen size is known only after the bind, so a position loaded earlier is limited to the
  // real screen here.
  clampPosition();
  mouseTank.highlightedRow = -1;
  mouseTankDrag = kMouseTankNoDrag;
  hullSlider = 0;
  // No lines exist yet, so the pointer finds nothing until the first draw has filled the box.
  resetBox();
}

// Can be called twice or before any init: deleting null does nothing and the model is tested. The
// rows lose their object numbers because these are valid for one model only.
void vxFreeMouseTank() {
  delete[] mouseTank.colours;
  delete[] mouseTank.matrices;
  mouseTank.colours = nullptr;
  mouseTank.matrices = nullptr;
  if (mouseTank.model) vxFreeModel(mouseTank.model);
  mouseTank.model = nullptr;
  freeTarget();
  for (MouseTankRow& r : mouseTankRows) r.object = -1;
  mouseTankLineCount = 0;
  mouseTank.visited.clear();
}

void vxLoadMouseTankPos() {
  const std::string ini = mouseTankServices.gameIni ? mouseTankServices.gameIni() : std::string();
  auto read = [&](const char* key) {
    // A missing key reads as 65536, which gives pixel 64 for a position and full size for the
    // scale.
    return static_cast<int32_t>(plat::iniGetInt("MOUSETANK", key, 65536, ini.c_str()));
  };
  mouseTankPosX = read("POSX");
  mouseTankPosY = read("POSY");
  mouseTankScale = std::clamp(read("SCALE"), kMouseTankMinScale, kMouseTankMaxScale);
  clampPosition();
}

void vxSaveMouseTankPos() {
  const std::string ini = mouseTankServices.gameIni ? mouseTankServices.gameIni() : std::string();
  auto write = [&](const char* key, int32_t value) {
    // Sixteen characters hold the longest value, -2147483648, with its terminator. The raw
    // fixed-point numbers are stored, as vxLoadMouseTankPos expects them.
    char text[16];
    std::snprintf(text, sizeof text, "%d", value);
    plat::iniWriteString("MOUSETANK", key, text, ini.c_str());
  };
  write("POSX", mouseTankPosX);
  write("POSY", mouseTankPosY);
  write("SCALE", mouseTankScale);
}

void vxDrawMouseTank(Viewport* viewport) {
  if (!mouseTank.model || !mouseTank.target) return;
  vxMouseTankBindTarget(viewport);  // the main viewport may have been replaced
  if (!mouseTank.boundSurface) return;
  updateMatrices();
  updateColours();
  vxMouseTankBaseMatrix();
  resetBox();
  // Runs after updateMatrices, so a slider value set here turns the hull handle in the next frame.
  // Without a hull drag the slider returns to the middle.
  if (mouseTankDrag == kMouseTankHullDrag)
    hullHandle(mouseTank.lastX, mouseTank.lastY, 2);  // the steering demand is renewed every frame
  else
    hullSlider = 0;
  collectAll();
  // The shift makes the collected lines out of date, so they are gathered once more at the new
  // position.
  if (keepOnScreen()) collectAll();
  // A panel larger than the screen still ends on its edges: the line drawer
  // clips to the target.
  drawLines();
}

int vxMouseTankMouse(int32_t x, int32_t y, int32_t mode) {
  if (!mouseTank.model) return 0;
  mouseTank.lastX = x;
  mouseTank.lastY = y;
  vxMouseTankBaseMatrix();
  // Any event other than a held button ends the drag and is used up by it. Otherwise letting go of
  // a handle over the Fire part would also shoot.
  if (mode != 2 && mouseTankDrag != kMouseTankNoDrag) {
    mouseTankDrag = kMouseTankNoDrag;
    return 1;
  }
  auto debug = [](const char* text) {
    if (mouseTankServices.debugText) mouseTankServices.debugText(0, 700, text);
  };
  debug(kDebugBlank);
  switch (mouseTankDrag) {
    case kMouseTankNoDrag: {
      const int32_t* b = mouseTank.box;
      // A quick rejection by the box of the last draw. Returning 0 here and on a miss tells the
      // caller that the panel did not take the event.
      if (x < b[0] || x > b[2] || y < b[1] || y > b[3]) return 0;
      const int32_t hit = vxMouseTankHitTest(x, y);
      if (hit < 0) return 0;
      // One byte longer than the name and zeroed, so the text ends even when the name fills its
      // array.
      char name[sizeof(ModelObject::name) + 1] = {};
      std::memcpy(name, mouseTank.model->object(static_cast<uint32_t>(hit)).name, sizeof(ModelObject::name));
      debug(name);
      const int32_t row = vxMouseTankDispatch(hit);
      if (row >= 0 && mouseTankRows[row].handler) mouseTankRows[row].handler(x, y, mode);
      return 1;
    }
    case kMouseTankTurretDrag: turretHandle(x, y, mode); return 1;
    case kMouseTankMoveDrag:
      if (mode == 2) movePanel(x, y);
      return 1;
    case kMouseTankResizeDrag: resizeHandle(x, y, mode); return 1;
    // A hull drag comes here too: the pointer stored above is enough, as vxDrawMouseTank passes it
    // to hullHandle on each frame.
    default: return 0;
  }
}

// For the turret, the two handles, the compass and the view cone the angles last only until the
// next draw, which sets them again.
void vxMouseTankSetAngles(int32_t row, Angle ax, Angle ay, Angle az) {
  if (row < 0 || row >= kMouseTankRows) return;
  const int32_t o = mouseTankRows[row].object;
  if (objectAt(o)) vxMatrixFromAngles(&mouseTank.matrices[o], ax, ay, az);
}

// Rows that updateColours writes, such as the compass or W1 to W4, get their own colour back at
// the next draw.
void vxMouseTankSetColour(int32_t row, uint32_t colour) {
  if (row < 0 || row >= kMouseTankRows) return;
  setRowColour(row, colour);
}

}  // extern "C"

// Fills only the mouse tank entries of the group and leaves its others as they are.
void vxAddMouseTankEntries(MapScreenNeighbours& group) {
  // Called when a scenario loads: its map starts without the last one's reports.
  group.initMouseTank = [](Viewport* viewport, const char* path) {
    vxResetReconReports();
    vxInitMouseTank(viewport, path);
  };
  group.drawMouseTank = [](Viewport* viewport) { vxDrawMouseTank(viewport); };
  group.releaseMouseTank = [] { vxFreeMouseTank(); };
  group.loadMouseTankPos = [] { vxLoadMouseTankPos(); };
  group.saveMouseTankPos = [] { vxSaveMouseTankPos(); };
}

// Installs the services, the host entries and the pointer hook; the panel itself appears only once
// the host calls initMouseTank with a model path.
void vxInstallMouseTank() {
  vxInstallMouseTankDefaults();
  vxInstallReconDefaults();
  vxAddMouseTankEntries(hostNeighbours.mapScreen);
  mouseServices.mouseTankMouse = [](int32_t x, int32_t y, int mode) { return vxMouseTankMouse(x, y, mode) != 0; };
}
