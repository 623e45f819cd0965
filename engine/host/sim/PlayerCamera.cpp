/*
 * Places the viewer for the player's current view and moves the landscape's tile window along with
 * it. Each call takes over the window's origin, records the hull heading and lets the view number
 * choose one placement routine, which writes a camera position and heading. That position is then
 * folded into tile and remainder while the view array scrolls, and finally tilt and height go into
 * the first camera table entry. The order matters, because the last step reads the heading and the
 * folded position. State lasting between frames sits in the shared camera record and the player's
 * followers.
 */
#include "PlayerCamera.h"

#include <algorithm>
#include <cstdlib>

#include "Cockpit.h"
#include "PhysicsTable.h"
#include "engine/core/AIRecordAccess.h"
#include "engine/core/EngineLog.h"
#include "engine/core/EngineState.h"
#include "engine/host/EngineHost.h"
#include "engine/host/Views.h"
#include "engine/pipeline/ScapeCollision.h"
#include "engine/scape/Landscape.h"
#include "engine/scape/Markers.h"
#include "engine/scape/UnitActors.h"
#include "engine/scape/vxscape.h"

PlayerCameraState playerCamera;

namespace {

constexpr int32_t kTile = 0x400000;          // 64.0 units
constexpr int32_t kChaseDistance = 0x500000; // 80.0
constexpr int32_t kTenUnits = 0xA0000;

// Crew-station eye offsets in the hull's frame, subtracted after the hull's rotation.
struct StationEye {
  int32_t x, y, z;
  // Affects the heading only: the offset itself is rotated by the hull, even for stations that
  // look along the turret.
  bool turret;
};
// Because offsets are subtracted, -0x100000 in z adds 16.0 to the camera's Z on a level hull.
constexpr StationEye kStationEye[5] = {{0, -0x100000, -0x100000, true},
                                       {0x80000, 0, -0x100000, true},
                                       {-0x80000, 0, -0x100000, true},
                                       {-0x80000, 0x80000, -0x80000, false},
                                       {0x80000, 0x80000, -0x80000, false}};

// A full turn is 0x20000, so 0x18000 becomes -0x8000. One correction is made, so the input must
// lie within a turn and a half of zero.
int32_t wrap(int32_t a) {
  if (a > 0x10000) return a - 0x20000;
  if (a < -0x10000) return a + 0x20000;
  return a;
}

int32_t fixedMul(int32_t a, int32_t b) { return vxFixMul(a, b); }

// The follow mode of the self test and of a unit marked for following.
bool followMode() { return engineHost.selfTest || bridge.viewpointOther != 0; }
vxMovingObject* followedVehicle() { return static_cast<vxMovingObject*>(bridge.viewpointObject); }

int32_t turretOf(vxMovingObject* m) {
  const VehicleState* s = vxVehicleStateOf(m);
  return s ? s->turretHeading : 0;
}

int32_t speedOf(vxMovingObject* m) {
  const VehicleState* s = vxVehicleStateOf(m);
  return s ? s->speed : 0;
}

// The world transform of the part that holds a marker, and the marker; false without one.
bool markerTransform(ScapeActor* actor, int32_t code, FixMatrix* transform, FixVector* marker) {
  ActorPart* chain[kMaxPartChain];
  int32_t length = 0;
  const FixVector* p = actor ? vxFindMarkerVertex(actor, code, chain, &length, nullptr) : nullptr;
  if (!p || length <= 0) return false;
  vxChainTransform(chain, length, transform);
  *marker = *p;
  return true;
}

// A missing marker is logged once for each view the player enters.
void logMissingMarker(int32_t view, const char* tag) {
  // The remembered view is cleared when the player changes view, so a missing marker does not fill
  // the log every frame.
  if (playerCamera.missingMarkerView == view) return;
  playerCamera.missingMarkerView = view;
  vxAddToLog(tag, "Error");
}

// Falls back to an all-zero matrix, so callers can read a position and rotate points without
// testing for parts; both then give zero.
const int32_t* localPose(ScapeActor* actor) {
  static const int32_t kZero[16] = {};
  return actor && actor->parts ? actor->parts.get()[0].local.m : kZero;
}

// Travels by reference from placement to the final table entry. The wingman view replaces it
// whole, so the later steps then work on the followed unit.
struct Placement {
  vxMovingObject* m;
  ScapeActor* actor;
  int32_t tx, ty, tz;
  int32_t chaseX = 0, chaseY = 0;  // the chase or wingman offset (X, Y)
};

Placement placementOf(vxMovingObject* m) {
  ScapeActor* a = m ? m->actor.get() : nullptr;
  const int32_t* L = localPose(a);
  // Elements 3, 7 and 11 are the translation of the first part's matrix.
  return Placement{m, a, L[3], L[7], L[11]};
}

// Sets the eye from the hull and the crew member's head, then moves the cockpit model the opposite
// way, so that it shifts against the view as the head moves.
void placeStation(const Placement& at, int32_t v, int32_t dx, int32_t dy) {
  PlayerCameraState& c = playerCamera;
  const ViewGlobals& g = viewGlobals;
  const StationEye& o = kStationEye[v];
  const int32_t t = o.turret ? turretOf(at.m) : 0;
  FixMatrix L;
  std::copy(localPose(at.actor), localPose(at.actor) + 16, L.m);
  const FixVector eye{o.x, o.y, o.z};
  FixVector turned;
  vxRotatePoint(&turned, &L, &eye);
  c.cameraX = at.tx + dx - turned.x;
  c.cameraY = at.ty + dy - turned.y;
  c.cameraZ = at.tz - turned.z;
  // The head values are read after this call, and everything below depends on them.
  vxUpdateCockpitCamera();
  const int32_t* head = cockpit.current;
  c.cameraHeading = at.m->c + t + g.headingOffset + head[4] - 0x10000;
  vxSetCockpitPosition(-(head[0] + (g.turnOffset[0] >> 2)), -(head[1] + (g.turnOffset[1] >> 2)), -head[2]);
  // The hull's sway reaches the crew in proportion to the speed, up to 10 units a second.
  const int32_t q = wrap(-head[3]);
  int32_t ma = 0, mb = 0;
  const int32_t speed = speedOf(at.m);
  if (speed != 0 && at.actor) {
    const int32_t k = std::min(std::abs(speed), kTenUnits);
    const int32_t scale = engineHost.options.motionScale;
    // At 5 units a second k / kTenUnits is 0.5, so half the scaled tilt arrives. The shift needs
    // 64 bits: a tilt of 0x1000 at full speed already gives 0xA000 before it, too much for a
    // signed 32-bit result.
    ma = static_cast<int32_t>((int64_t(fixedMul(fixedMul(at.actor->angles[0], scale), k)) << 16) / kTenUnits);
    mb = static_cast<int32_t>((int64_t(fixedMul(fixedMul(at.actor->angles[1], scale), k)) << 16) / kTenUnits);
  }
  const int32_t h = head[4];
  // Splits the head's nod over both cockpit axes by the head's turn: looking straight ahead, all
  // of it goes to the first.
  ma = wrap(ma + fixedMul(vxFixCos(h), q));
  mb = wrap(mb + fixedMul(-vxFixSin(h), q));
  vxSetCockpitAngles(ma, mb, 0x10000 - h);
  if (cockpit.currentActor) vxActorMatrixFromAngles(cockpit.currentActor);
}

void placeSight(const Placement& at, int32_t v, int32_t dx, int32_t dy) {
  PlayerCameraState& c = playerCamera;
  FixMatrix C;
  FixVector marker;
  // View 8 looks from marker 6, view 14 from marker 9. Without the marker the camera fields keep
  // the values of the last frame.
  if (!markerTransform(at.actor, v == 8 ? 6 : 9, &C, &marker)) {
    logMissingMarker(v, v == 8 ? "No Commader Pos Vertex!" : "No MG Pos Vertex!");
    return;
  }
  FixVector P, direction;
  const FixVector ahead{0, kFixOne, 0};
  // The marker is a point and takes the part's translation; the forward vector is a direction and
  // must only be rotated.
  vxTransformPoint(&P, &C, &marker);
  vxRotatePoint(&direction, &C, &ahead);
  Angle p = 0, second = 0, h = 0;
  vxVectorAngles(&direction, &p, &second, &h);
  const auto factor = [](int32_t slot) {
    // The hook may be unset; a factor of 0 then leaves the sight line unaltered by range.
    return cockpitNeighbours.gunSightFactor ? cockpitNeighbours.gunSightFactor(slot) : 0;
  };
  const int32_t range = v == 14 ? cockpit.mgSightRange : cockpit.gunSightRange;
  const int32_t gunFactor = v == 14 ? factor(1) : factor(vxSightMgSelected() ? 2 : 0);
  // Range tips the sight: a factor of 8 at range 10 takes 320 off the pitch, on a scale of 0x20000
  // a turn.
  p = wrap(p - 4 * gunFactor * range);
  // The pitch is resolved by the sight's own heading here, so the table step copies these two
  // values without turning them again.
  c.sightTiltA = wrap(fixedMul(vxFixCos(-h), p));
  c.sightTiltB = wrap(fixedMul(vxFixSin(-h), p));
  c.cameraHeading = h + 0x10000;
  c.cameraX = P.x + dx;
  c.cameraY = P.y + dy;
  c.cameraZ = P.z;
  const int32_t zoom = viewGlobals.sightZoom;
  if (zoom == 1 || zoom == 2) {
    vxSetCockpitPosition(0, 24 * kFixOne, 0);
    vxSetCockpitAngles(0, 0, 0x10000);
    vxScaleSightPartB(zoom == 1 ? engineHost.options.aimScale1 : engineHost.options.aimScale2);
  }
}

void placeHatch(const Placement& at, int32_t v, int32_t dx, int32_t dy) {
  PlayerCameraState& c = playerCamera;
  FixMatrix C;
  FixVector marker;
  if (!markerTransform(at.actor, 24, &C, &marker)) {
    logMissingMarker(v, "No Commader Pos Vertex!");
    return;
  }
  // The offset is added in the part's own axes before the transform, so the eye stays in the same
  // place relative to the hatch when the part turns.
  const FixVector eye{marker.x - 3 * kFixOne, marker.y, marker.z + 4 * kFixOne};
  FixVector P;
  vxTransformPoint(&P, &C, &eye);
  c.cameraX = P.x + dx;
  c.cameraY = P.y + dy;
  c.cameraZ = P.z;
  // Views 17 and 18 are the hatch views that keep to the hull's heading.
  const bool turret = v == 6 || v == 7 || v == 15 || v == 16 || v == 19;
  c.cameraHeading = at.m->c + (turret ? turretOf(at.m) : 0) + viewGlobals.headingOffset - 0x10000;
  if (v == 6 || v == 7) c.cameraHeading += cockpit.current[4];
  // View 6 leaves the cockpit's position and angles alone; the other hatch views set them to fixed
  // values.
  if (v != 6) {
    vxSetCockpitPosition(0, 8 * kFixOne, 0);
    vxSetCockpitAngles(0, 0, 0x10000);
  }
}

void placeChase(Placement& at, int32_t v, int32_t dx, int32_t dy) {
  PlayerCameraState& c = playerCamera;
  ViewGlobals& g = viewGlobals;
  // View 9 overwrites the heading offset each frame to stay behind the turret; view 5 uses the
  // offset it finds.
  if (v == 9) g.headingOffset = vxPlayerTurretHeading();
  // Speed pushes the follower away and the next line draws it back toward 0. Forward speed is
  // negative, so the camera falls back: from rest at 0, a speed of -8.0 gives 8.0, and the step
  // returns 7.5.
  if (dx != 0 || dy != 0) vxPlayerControls.viewSwayFollower.value -= speedOf(at.m);
  c.chaseSway = vxStepFollower(&vxPlayerControls.viewSwayFollower, 0, kFixOne);
  const int32_t i = c.ringNext;
  // The ring index has already moved on, so i - 1 is this frame's heading and i - 4 the one three
  // frames before. The mask also wraps negative indices: -1 becomes 15.
  const int32_t turn = c.headingRing[(i - 1) & 15] - c.headingRing[(i - 4) & 15];
  c.chaseTurn = vxStepFollower(&vxPlayerControls.viewTurnFollower, turn, kFixOne);
  const int32_t H = g.headingOffset;
  const int32_t c1 = at.m->c + H + c.chaseTurn - 0x10000, c2 = at.m->c - 0x10000;
  // The chase distance lies along the turned view, the sway along the hull, so pulling away moves
  // the camera along the direction of travel even when looking aside.
  at.chaseX = fixedMul(kChaseDistance, vxFixSin(c1)) + fixedMul(c.chaseSway, vxFixSin(c2)) + g.turnOffset[0];
  at.chaseY = fixedMul(kChaseDistance, vxFixCos(c1)) + fixedMul(c.chaseSway, vxFixCos(c2)) + g.turnOffset[1];
  c.cameraX = at.tx + dx - at.chaseX;
  c.cameraY = at.ty + dy - at.chaseY;
  c.cameraZ = at.tz;
  // Mouse look turns the view but is left out of the offsets above, so it does not move the
  // camera.
  c.cameraHeading = at.m->c + H + c.chaseTurn + g.mouseLook[1] - 0x10000;
}

void placeWingman(Placement& at, int32_t v) {
  PlayerCameraState& c = playerCamera;
  ViewGlobals& g = viewGlobals;
  // Views 10 to 13 stand for wingmen 1 to 4.
  vxMovingObject* followed = vxWingmanUnit(v - 9);
  if (v == 10 && followMode()) {
    followed = followedVehicle();
    if (followed) g.headingOffset = turretOf(followed);
  }
  // Without a followed unit that has an actor, the camera stays with the player's own vehicle.
  if (followed && followed->actor) at = placementOf(followed);
  const int32_t H = g.headingOffset;
  const int32_t c1 = at.m->c + H - 0x10000;
  at.chaseX = fixedMul(kChaseDistance, vxFixSin(c1)) + g.turnOffset[0];
  at.chaseY = fixedMul(kChaseDistance, vxFixCos(c1)) + g.turnOffset[1];
  c.cameraX = at.tx - at.chaseX;
  c.cameraY = at.ty - at.chaseY;
  c.cameraZ = at.tz;
  c.cameraHeading = at.m->c + H + g.mouseLook[1] - 0x10000;
}

// Keeps the camera within one tile of the scene origin; a far or undrawn vehicle makes the array jump.
void recentre(const Placement& at) {
  PlayerCameraState& c = playerCamera;
  const ViewGlobals& g = viewGlobals;
  // The origin is a corner of the array; adding the radius gives its middle, which is compared
  // with the vehicle's tile.
  int32_t dX = at.m->tileX - (c.viewOriginTileX + viewRadiusX);
  int32_t dY = at.m->tileY - (c.viewOriginTileY + viewRadiusY);
  // A first part whose frame number is not the current one was not drawn this frame. Actors with
  // hidden set to 1 are left out, or they would force a jump each time.
  const bool undrawn = at.actor && at.actor->hidden != 1 && at.actor->parts &&
                       static_cast<uint32_t>(at.actor->parts.get()[0].frameNumber) != engineProcess.renderFrameNumber;
  if (std::abs(dX) > 10 || std::abs(dY) > 10 || undrawn) {
    // On a jump the distance is covered in whole tiles below, so the fine position starts from
    // zero.
    c.cameraX = c.cameraY = c.cameraZ = 0;
    c.cameraHeading = at.m->c + g.headingOffset + g.mouseLook[1] - 0x10000;
    vxHoldFrames(4);
  } else {
    // Small distances are handled by the fine position alone; the tile loops at the end must then
    // do nothing.
    dX = dY = 0;
  }
  c.viewerFineY = -c.cameraY;
  c.viewerTurn = -c.cameraHeading;
  c.viewerFineX = -c.cameraX;
  // Whole tiles move from the remainder to the origin: 0x500000 becomes 0x100000 and one tile
  // more. Each origin step needs its matching scroll, or array and origin would disagree.
  while (c.viewerFineX >= kTile) {
    c.viewerFineX -= kTile;
    ++c.viewOriginTileX;
    vxScrollViewArray(1, 1);
  }
  while (c.viewerFineX < 0) {
    c.viewerFineX += kTile;
    --c.viewOriginTileX;
    vxScrollViewArray(1, -1);
  }
  // Tile Y runs against fine Y, so an excess here lowers the tile number.
  while (c.viewerFineY >= kTile) {
    c.viewerFineY -= kTile;
    --c.viewOriginTileY;
    vxScrollViewArray(0, -1);
  }
  while (c.viewerFineY < 0) {
    c.viewerFineY += kTile;
    ++c.viewOriginTileY;
    vxScrollViewArray(0, 1);
  }
  const int32_t stepX = dX > 0 ? 1 : -1, stepY = dY > 0 ? 1 : -1;
  for (int32_t n = std::abs(dX); n > 0; --n) {
    c.viewOriginTileX += stepX;
    vxScrollViewArray(1, stepX);
  }
  for (int32_t n = std::abs(dY); n > 0; --n) {
    c.viewOriginTileY += stepY;
    vxScrollViewArray(0, stepY);
  }
  // Passes on the position within the tile and the heading; tilt and height reach the view through
  // the camera table.
  vxSetViewerTransform(c.viewerFineX, c.viewerFineY, 0, 0, 0, 0, 0, 0, 0, c.cameraHeading);
  c.placed = 1;
  engineScenario.viewCameraTable[0][5] = c.viewerTurn;
}

void fillViewCamera(const Placement& at, int32_t v) {
  PlayerCameraState& c = playerCamera;
  const ViewGlobals& g = viewGlobals;
  int32_t* entry = engineScenario.viewCameraTable[0];
  const int32_t co = vxFixCos(c.cameraHeading), si = vxFixSin(c.cameraHeading);
  // Turns hull pitch and roll into the camera's axes: at heading 0 they pass unchanged, at a
  // quarter turn they trade places, one with its sign reversed.
  const auto tilt = [&](int32_t p, int32_t r) {
    entry[3] = fixedMul(co, p) + fixedMul(si, r);
    entry[4] = -fixedMul(si, p) + fixedMul(co, r);
  };
  const int32_t pitch = at.actor ? at.actor->angles[0] : 0, roll = at.actor ? at.actor->angles[1] : 0;
  const int32_t preset = engineHost.presetPitch, lookPitch = g.mouseLook[0];
  if (v == 8 || v == 14) {
    entry[3] = c.sightTiltA;
    entry[4] = c.sightTiltB;
    entry[2] = -c.cameraZ;
  } else if (v == 6 || v == 7 || (v >= 15 && v <= 19)) {
    tilt(wrap(pitch + preset + lookPitch), roll);
    entry[2] = (g.distanceOffset >> 3) - c.cameraZ;
  } else if (v >= 0 && v <= 4) {
    tilt(wrap(pitch + preset + lookPitch + cockpit.current[3]), wrap(roll));
    entry[2] = (g.distanceOffset >> 3) - c.cameraZ;
  } else if (v == 5 || (v >= 9 && v <= 13)) {
    // Probes the ground under the camera, using the tile and remainder that recentre has just
    // settled.
    const int32_t e = scapeMap ? vxScapeProbeObjectHeight(c.viewOriginTileX, c.viewOriginTileY, c.viewerFineX,
                                                          c.viewerFineY)
                               : engineHost.presetHeight;
    vxFollower& follower = vxPlayerControls.viewHeightFollower;
    // A height change of more than 64 units snaps, as after a jump, instead of gliding.
    if (std::abs(int64_t(follower.value) - e) > kTile) follower.started = 0;
    const int32_t height = vxStepFollower(&follower, e, kFixOne);
    // The table holds Z negated, so -height - tz is how far the camera stands above the vehicle.
    // The angle of this vector tips the view toward the vehicle.
    const FixVector toCamera{at.chaseX, at.chaseY, -height - at.tz};
    Angle q = 0, second = 0, heading = 0;
    vxVectorAngles(&toCamera, &q, &second, &heading);
    tilt(wrap(lookPitch - q), 0);
    entry[2] = height + g.distanceOffset;
  }
}

}  // namespace

void vxResetPlayerCamera(int32_t originTileX, int32_t originTileY) {
  // Clears everything first, including the heading ring and the last view, so the origin must be
  // set afterwards.
  playerCamera = PlayerCameraState{};
  playerCamera.viewOriginTileX = originTileX;
  playerCamera.viewOriginTileY = originTileY;
}

vxMovingObject* vxPlayerMovingObject() { return static_cast<vxMovingObject*>(bridge.playerVehicle); }

int32_t vxPlayerTurretHeading() { return turretOf(vxPlayerMovingObject()); }

// Takes the first match in unit order among units in state 1; null if no such unit has the number.
vxMovingObject* vxWingmanUnit(int32_t n) {
  for (int32_t u = 0; u < kUnitCount; ++u)
    if (vxUnitState(u) == 1 && vxWingmanNumber(u) == n) return static_cast<vxMovingObject*>(vxUnitMovingObject(u));
  return nullptr;
}

void vxPlacePlayerCamera(vxMovingObject* m, int32_t dx, int32_t dy) {
  if (!m || !m->actor) return;
  PlayerCameraState& c = playerCamera;
  // The array's origin follows every placement of the array, also a resize.
  c.viewOriginTileX = viewTileX;
  c.viewOriginTileY = viewTileY;
  // The hull heading of this frame joins the ring the chase camera turns with.
  c.headingRing[c.ringNext & 15] = m->c;
  c.ringNext = (c.ringNext + 1) & 15;
  int32_t& view = engineScenario.viewType;
  // view is a reference, so follow mode changes the scenario's view type itself, and 10 remains
  // set after the mode ends.
  if (followMode()) view = 10;
  const int32_t v = view;
  if (v != c.lastView) c.missingMarkerView = -1;
  c.lastView = v;
  Placement at = placementOf(m);
  if (v >= 0 && v <= 4) placeStation(at, v, dx, dy);
  else if (v == 8 || v == 14) placeSight(at, v, dx, dy);
  else if (v == 6 || v == 7 || (v >= 15 && v <= 19)) placeHatch(at, v, dx, dy);
  else if (v == 5 || v == 9) placeChase(at, v, dx, dy);
  else if (v >= 10 && v <= 13) placeWingman(at, v);
  // Must run before fillViewCamera, and also when no view matched, so that the window keeps
  // following the vehicle.
  recentre(at);
  fillViewCamera(at, v);
}
