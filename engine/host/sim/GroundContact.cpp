/*
 * Moves vehicles over the landscape and fits hull, tracks and wheels to the ground. The player's
 * step turns input and damage into heading and speed, tests the move for collisions, runs the
 * drivetrain and reports the result to the AI; the AI vehicles' step instead follows the positions
 * the AI gives. Both then go through moveOverGround, rebaseTile, vxFollowGround and suspension in
 * that order, since each works on the position or pose the one before left. VehicleState carries
 * speed, springs and the last AI position between frames. Distances are 16.16, a full turn is
 * 0x20000, and forward is negative speed along the hull's y axis.
 */
#include "GroundContact.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "Drivetrain.h"
#include "PhysicsTable.h"
#include "ai/core/GlobalRecords.h"
#include "engine/core/AIRecordAccess.h"
#include "engine/core/EngineLog.h"
#include "engine/core/EngineState.h"
#include "engine/host/Commands.h"
#include "engine/host/EngineHost.h"
#include "engine/host/HostNeighbours.h"
#include "engine/host/Impacts.h"
#include "engine/host/Joystick.h"
#include "engine/host/Menus.h"
#include "engine/host/Views.h"
#include "engine/pipeline/ScapeCollision.h"
#include "engine/pipeline/Transform.h"
#include "engine/scape/Landscape.h"
#include "engine/scape/ScapeNeighbours.h"
#include "engine/scape/UnitActors.h"
#include "engine/scape/vxscape.h"

namespace {

// One in 16.16, and also half a turn in angle units.
constexpr int32_t kOne = 0x10000;
constexpr int32_t kHalfTileUnits = 0x200000;
// A tile is 64 units wide, which is why shifts by 6 and factors of 64 convert between tiles and
// world units below.
constexpr int32_t kTileUnits = 0x400000;
constexpr double kRadiansToAngle = 20860.7567;  // 0x20000 / 2 pi
constexpr int32_t kNoBearing = -0x10000;
constexpr int kTurretSound = 26, kBrokenTurretSound = 27;
constexpr int kDriverHitReport = 15, kGunDamagedReport = 30, kGunUpReport = 28, kGunDownReport = 29;
constexpr int kHitEffect = 24;

// A null actor marks a free slot. The pointer is only compared here, to tell whether the same
// object was hit a moment ago.
struct RecentHit {
  ScapeActor* actor;
  int32_t time;
};
RecentHit recentHits[kRecentHits];

int32_t missionTime() { return _Timing[TIM_MISSION_TIME]; }

// Division by zero gives 0, so a flat or degenerate slope needs no check in the callers.
int64_t fixDiv(int64_t a, int64_t b) { return b ? (a << 16) / b : 0; }

int32_t wrapTurn(int32_t a) {
  // The remainder keeps the sign of a, so negative angles need one more turn: -0x4000 becomes
  // 0x1C000.
  a %= 0x20000;
  return a < 0 ? a + 0x20000 : a;
}

// Into (-0x10000, 0x10000].
int32_t wrapHalf(int32_t a) {
  a = wrapTurn(a);
  return a > 0x10000 ? a - 0x20000 : a;
}

// The sign is reversed: a slope of 1.0 gives about -0x4000, an eighth of a turn.
int32_t angleOfSlope(int64_t slope16) {
  if (slope16 == 0) return 0;
  return static_cast<int32_t>(-std::atan(static_cast<double>(slope16) / 65536.0) * kRadiansToAngle);
}

int32_t frameTicks() { return static_cast<int32_t>(vxFrameSeconds() * 65536.0f); }

ActorLocalData* localOf(vxMovingObject* m) {
  return m && m->actor ? static_cast<ActorLocalData*>(m->actor->owner.get()) : nullptr;
}

// Falls back to the template row, so the callers here can read physics values without a null
// check.
const vxPhysicsRow& rowOf(const VehicleState* s) {
  const int i = s ? s->physicsIndex : -1;
  return vxPhysicsTable && i >= 0 && i < kPhysicsRows ? vxPhysicsTable[i] : physicsRowTemplate;
}


// The moving object's position as the AI keeps it (16.16 tiles).
int32_t aiX(const vxMovingObject* m) { return m->tileX * kOne - (m->subX >> 6); }
int32_t aiY(const vxMovingObject* m) { return m->tileY * kOne + (m->subY >> 6); }

void debugText(int x, int y, const char* text) { vxNeighbour(scapeNeighbours.debugText, x, y, text); }
// Formatting costs more than the rest of a vehicle's step: only with a debug display.
bool debugShown() { return static_cast<bool>(scapeNeighbours.debugText); }

// Position and angles written in place; the caller rebuilds the pose matrix
// once all of a step's changes are in.
void shiftActor(ScapeActor* a, int32_t dx, int32_t dy, int32_t dz) {
  a->position[0] = vxFixAdd(a->position[0], dx);
  a->position[1] = vxFixAdd(a->position[1], dy);
  a->position[2] = vxFixAdd(a->position[2], dz);
}

// The heading is kept both in the moving object and in the actor; writing both here stops them
// drifting apart.
void setHeading(vxMovingObject* m, ScapeActor* a, int32_t heading) {
  m->c = heading;
  vxSetActorAngles(a, a->angles[0], a->angles[1], heading);
}

void setPitchRoll(vxMovingObject* m, ScapeActor* a, int32_t pitch, int32_t roll) {
  m->a = pitch;
  m->b = roll;
  vxSetActorAngles(a, pitch, roll, a->angles[2]);
}
void setPitchRollInPlace(vxMovingObject* m, ScapeActor* a, int32_t pitch, int32_t roll) {
  m->a = a->angles[0] = pitch;
  m->b = a->angles[1] = roll;
}

// A marker's position in the actor's own coordinates: its part-space
// position carried through the pivots of its part and the part's parents.
FixVector actorLocalPoint(const ScapeActor* a, const VehicleMarker& k) {
  FixVector p{k.position[0], k.position[1], k.position[2]};
  if (k.part == 0 && a->parts) {  // the hull: one pivot
    const FixMatrix& base = a->parts.get()[0].base;
    return {p.x + base[3], p.y + base[7], p.z + base[11]};
  }
  if (!a->parts || !a->model || k.part < 0 || static_cast<uint32_t>(k.part) >= a->model->objectCount) return p;
  for (const ActorPart* part = &a->parts.get()[k.part]; part; part = part->parent.get()) {
    p.x += part->base[3];
    p.y += part->base[7];
    p.z += part->base[11];
  }
  return p;
}

// Leaves the map position in range: the sub-offset back into one tile and the
// moving object re-filed one tile over.
void rebaseTile(vxMovingObject* m) {
  int32_t tx = 0, ty = 0;
  if (m->subX < -kHalfTileUnits) m->subX += kTileUnits, tx = 1;
  else if (m->subX >= kHalfTileUnits) m->subX -= kTileUnits, tx = -1;
  if (m->subY < -kHalfTileUnits) m->subY += kTileUnits, ty = -1;
  else if (m->subY >= kHalfTileUnits) m->subY -= kTileUnits, ty = 1;
  if (tx || ty) vxMoveUnitActorTiles(m, tx, ty);
}

// Moves the vehicle over the ground by (dx, dy); the new ground word. With
// `inPlace` the pose matrix is left for the caller to rebuild.
uint16_t moveOverGround(vxMovingObject* m, ScapeActor* a, int32_t dx, int32_t dy, bool inPlace = false) {
  m->subX += dx;
  m->subY += dy;
  const int32_t height = vxScapeGetHeight(m->tileX, m->tileY, m->subX, m->subY, 0);
  if (inPlace) shiftActor(a, dx, dy, height - m->height);
  else vxMoveActor(a, dx, dy, height - m->height);
  m->height = height;
  return vxScapeGetGroundWord(m->tileX, m->tileY, m->subX, m->subY);
}

// Replaces the vehicle on the AI's position after a jump.
void replaceOnAiPosition(vxMovingObject* m, VehicleState* s, int32_t x, int32_t y) {
  m->tileX = x >> 16;
  m->tileY = y >> 16;
  m->subX = -((x & 0xFFFF) << 6) + kHalfTileUnits;
  m->subY = ((y & 0xFFFF) << 6) - kHalfTileUnits;
  rebaseTile(m);
  m->height = vxScapeGetHeight(m->tileX, m->tileY, m->subX, m->subY, 0);
  // Recording the new place keeps the next frame from seeing the same jump again.
  s->lastAiX = aiX(m);
  s->lastAiY = aiY(m);
  vxMoveUnitActorTiles(m, 0, 0);
  vxPlaceMovingObject(m);
}

// The footprint's corners about the actor, from its present pose.
void boxCorners(ScapeActor* a, int32_t cx[4], int32_t cy[4]) {
  if (a->parts) {
    FixMatrix identity;
    vxMatrixIdentity(&identity);
    vxBoxCornersWorld(&a->parts.get()[0], &identity);
  }
  ActorPart* root = a->parts ? &a->parts.get()[0] : nullptr;
  for (int i = 0; i < 4; ++i) {
    cx[i] = root ? root->hitBox[i].x - a->position[0] : 0;
    cy[i] = root ? root->hitBox[i].y - a->position[1] : 0;
  }
}

// The box corners in the frame's world, as the frame's transform leaves them.
void rebuildCorners(ScapeActor* a) {
  if (a->parts) vxBoxCornersWorld(&a->parts.get()[0], &frameWorldMatrix);
}

// Returns -1 for an actor without vehicle data. Otherwise the low bits hold the unit's kind, with
// unknown kinds as 0, and 0x80 is added when the unit's state is not 1.
int movingObjectKind(const ScapeActor* other) {
  const ActorLocalData* d = vxActorLocalData(other);
  if (!d) return -1;
  const int unit = d->unitIndex;
  const int kind = vxUnitTypeKind(unit);
  return (kind < 0 ? 0 : kind) + (vxUnitState(unit) != 1 ? 0x80 : 0);
}

// Codes from 15 up and negative ones pass through unchanged; the rest are looked up. Code 4 is
// halved when the rule is on and the part check answers yes.
int32_t severityOf(int32_t code, bool codeFourRule) {
  if (code >= 15 || code < 0) return code;
  int32_t s = kCollisionSeverity[code];
  if (code == 4 && codeFourRule && vxNeighbour(hostNeighbours.vehicles.partCheck)) s /= 2;
  return s;
}

int32_t passLimit(int32_t severity) {
  if (severity >= 15) return 0;  // a hard obstacle: no push-through limit to compute
  // The limit rises with severity: for a speedUnit of -2, severity 9 gives 2 * 3 / 6 = 1 unit per
  // second and severity 12 gives 2.
  return static_cast<int32_t>(std::fabs(commands.speedUnit) * 3.0f / static_cast<float>(15 - severity) * 65536.0f);
}

struct WorstCorner {
  int32_t severity = 0;
  int corner = -1;
  ScapeActor* other = nullptr;
};

// Tests all four corners at the intended place and keeps the worst. On a tie the first corner
// stays, and codes that come to 0 or less leave corner at -1.
WorstCorner probeCorners(vxMovingObject* m, ScapeActor* a, int32_t dx, int32_t dy, const int32_t cx[4],
                         const int32_t cy[4], bool codeFourRule) {
  WorstCorner w;
  for (int i = 0; i < 4; ++i) {
    ScapeActor* hit = nullptr;
    const int32_t code =
        vxScapeActorCollision(a, m->tileX, m->tileY, m->subX + dx + cx[i], m->subY + dy + cy[i], &hit, 1);
    const int32_t s = severityOf(code, codeFourRule);
    if (s > w.severity) w = {s, i, hit};
  }
  return w;
}

// Repeats the test for the worst corner alone, with the last argument 0 instead of the probe's 1.
// It needs a valid corner, so callers run it only when the probe found a severity above 0. The
// probe's actor stays if this call reports none.
int32_t collideForReal(vxMovingObject* m, ScapeActor* a, int32_t dx, int32_t dy, const int32_t cx[4],
                       const int32_t cy[4], WorstCorner& w, bool codeFourRule) {
  ScapeActor* hit = nullptr;
  const int i = w.corner;
  const int32_t code =
      vxScapeActorCollision(a, m->tileX, m->tileY, m->subX + dx + cx[i], m->subY + dy + cy[i], &hit, 0);
  if (hit) w.other = hit;
  return severityOf(code, codeFourRule);
}

// Widened to 64 bits before subtracting, and scaled down by 256 on each axis. The result is only
// good for comparing with another of its kind.
int64_t centreDistanceSquare(const ScapeActor* a, const ScapeActor* b) {
  const int64_t x = (int64_t{a->position[0]} - b->position[0]) >> 8;
  const int64_t y = (int64_t{a->position[1]} - b->position[1]) >> 8;
  return x * x + y * y;
}

void growOverturn(VehicleState* s) {
  // Works because the rate is a multiple of 0x1000 and so lands exactly on one: from 0x1000 it
  // takes 15 calls to reach 0x10000. Any other start would step past it.
  if (std::abs(s->overturnRate) != kOne) s->overturnRate += s->overturnRate < 0 ? -0x1000 : 0x1000;
}

// Moves each contact vertex up or down by its gap to the ground, within the travel around its rest
// height, and takes the vertices that follow it along. It uses the hull's finished pose, so it
// runs after vxFollowGround and after any overturning.
void suspension(vxMovingObject* m, ScapeActor* a, VehicleState* s) {
  const vxPhysicsRow& r = rowOf(s);
  if (!a->parts || !a->model) return;
  const ActorPart& root = a->parts.get()[0];
  for (int i = 0; i < s->contactCount; ++i) {
    const VehicleMarker& k = s->contacts[i];
    if (k.part < 0 || static_cast<uint32_t>(k.part) >= a->model->objectCount) continue;
    ModelLod& lod = a->parts.get()[k.part].lods[0];
    FixVector* vertices = lod.vertices.get();
    if (!vertices || k.vertex >= lod.vertexCount) continue;
    VehicleMarker live = k;  // the vertex as the suspension left it last frame
    live.position[2] = vertices[k.vertex].z;
    const FixVector local = actorLocalPoint(a, live);
    FixVector world;
    vxTransformPoint(&world, &root.local, &local);
    const int32_t g = vxScapeGetHeight(m->tileX, m->tileY, m->subX + (world.x - a->position[0]),
                                       m->subY + (world.y - a->position[1]), 0);
    const int32_t z = world.z - a->position[2] + m->height;
    const int32_t modelZ = vertices[k.vertex].z;
    const int32_t low = s->contactRestHeight[i] - r.trackTravelDown, high = s->contactRestHeight[i] + r.trackTravelUp;
    // z - g is the gap below the vertex. With a vertex and rest height of 10, a gap of 3 and 2 of
    // downward travel, 7 is clamped to 8, so e is 2 and the vertex drops by 2.
    const int32_t e = modelZ - std::clamp(modelZ - (z - g), low, high);
    if (e == 0) continue;  // resting where it was: its followers stay too
    vertices[k.vertex].z -= e;
    const uint16_t* codes = lod.vertexCodes.get();
    // The high byte of a vertex code is a group number; followers with the same group move by the
    // same amount as the contact.
    const int index = codes ? codes[k.vertex] >> 8 : 0;
    for (int f = 0; f < s->followerCount; ++f) {
      const VehicleMarker& follower = s->followers[f];
      ModelLod& fl = a->parts.get()[follower.part].lods[0];
      const uint16_t* fc = fl.vertexCodes.get();
      if (!fc || !fl.vertices || follower.vertex >= fl.vertexCount) continue;
      if ((fc[follower.vertex] >> 8) == index) fl.vertices.get()[follower.vertex].z -= e;
    }
  }
}

void turretSound(int unit) {
  vxPlayerControlState& p = vxPlayerControls;
  if (p.turretHeading == p.previousTurretHeading) {
    // Both sounds are stopped, because the turret part may have changed state while one of them
    // was playing.
    vxNeighbour(scapeNeighbours.stopSound, kBrokenTurretSound);
    vxNeighbour(scapeNeighbours.stopSound, kTurretSound);
  } else {
    vxNeighbour(scapeNeighbours.playTerrainSound, vxUnitPartStatus(unit, 17) ? kBrokenTurretSound : kTurretSound);
  }
  // Marks the heading as seen. vxUpdatePlayerVehicle compares against it in the next frame to
  // learn whether the turret has been turned.
  p.previousTurretHeading = p.turretHeading;
}

int playerDamage() { return vxPlayerDamageStatus(); }

}  // namespace

void vxClearRecentHits() {
  for (RecentHit& h : recentHits) h = {nullptr, 0};
}

void vxExpireHits() {
  const int32_t now = missionTime();
  for (RecentHit& h : recentHits)
    if (h.actor && now - h.time > kRecentHitMs) h = {nullptr, 0};
}

// Returns 1 only for a new hit. An actor already listed gives 0 and keeps its first time, so
// lasting contact counts again once that entry expires. A full list gives 0 as well.
int vxRememberHit(ScapeActor* other) {
  vxExpireHits();
  for (const RecentHit& h : recentHits)
    if (h.actor == other) return 0;
  for (RecentHit& h : recentHits)
    if (!h.actor) {
      h = {other, missionTime()};
      return 1;
    }
  return 0;
}

void vxForceOutsideView() {
  // The view change is requested once; later calls do nothing while the flag stands.
  if (bridge.knockedOutView) return;
  bridge.knockedOutView = 1;
  vxNeighbour(hostNeighbours.scene.changeView, 0, 5, 2);
}

void vxStartOverturn(ScapeActor* actor, int32_t roll) {
  ActorLocalData* d = vxActorLocalData(actor);
  VehicleState* s = vxVehicleState(d);
  if (!s) return;
  vxFlagUnit(d->unitIndex);
  if (d->unitIndex == vxPlayerUnit) vxForceOutsideView();
  s->overturned = 1;
  // The rate is subtracted from the roll every frame, so its sign is the opposite of the roll's: a
  // vehicle leaning to positive roll keeps rolling that way.
  s->overturnRate = roll >= 0 ? -0x1000 : 0x1000;
}

// Rotates the point by the pose without moving it, then adds it to the vehicle's offset in the
// tile. The rotated point is handed back only if the caller asks for it.
int32_t vxContactGroundHeight(const vxMovingObject* m, const FixVector* point, const FixMatrix* pose, FixVector* out) {
  FixVector turned;
  vxRotatePoint(&turned, pose, point);
  if (out) *out = turned;
  return vxScapeGetHeight(m->tileX, m->tileY, m->subX + turned.x, m->subY + turned.y, 1);
}

// Counts water in the vehicle's own tile and its eight neighbours, each sampled at the same offset
// within the tile.
int vxWaterTilesAround(const vxMovingObject* m) {
  int water = 0;
  for (int j = -1; j <= 1; ++j)
    for (int i = -1; i <= 1; ++i) {
      // The ring stays on the map: beyond the edge counts as dry land.
      const int32_t tx = m->tileX + i, ty = m->tileY + j;
      if (!scapeMap || tx < 0 || ty < 0 || tx >= scapeMap->width || ty >= scapeMap->height) continue;
      water += vxGroundClass(vxScapeGetGroundWord(tx, ty, m->subX, m->subY)) == kWaterClass;
    }
  return water;
}

// Chooses front, centre and rear contacts on each side, takes the two each side rests on, and
// derives pitch, roll and height from the ground below them. The height is the mean of one point
// on each side, carried back to the actor's origin along the pitch. It also steps the vehicle's
// speed with the slope and leaves the pose matrix built, on the early exit too.
void vxFollowGround(vxMovingObject* m, ScapeActor* a, int count, const VehicleMarker* contacts, float demand,
                    int32_t grade, int64_t distanceSquare, int32_t speed, int32_t turn) {
  ActorLocalData* d = localOf(m);
  VehicleState* s = vxVehicleState(d);
  if (!s) return;

  // 1. Track animation.
  if (d->countF) {
    const float fs = vxFrameSeconds();
    // The distance covered is divided by the frame time, so t follows the speed; a frame time of 0
    // leaves the tracks still.
    int32_t t = fs > 0.0f ? static_cast<int32_t>(1.0f / fs * 400.0f * std::sqrt(static_cast<float>(distanceSquare)))
                          : 0;
    if (t && debugShown()) {
      char text[64];
      std::snprintf(text, sizeof text, "S %f - %f ", t / 65536.0f, speed / 65536.0f);
      debugText(320, 20, text);
    }
    // Playback sets the stored speed to 0, so it is estimated from the movement instead: five
    // quarters of t, for example 0x10000 gives 0x14000.
    if (vxIsVideoPlayback() && speed == 0 && t > 0x8000) speed = (t >> 2) * 5;
    if (speed >= 0) t = -t;
    // A turn adds one whole animation frame to one track and takes one from the other.
    const int32_t turnF = turn > 0 ? kOne : turn < 0 ? -kOne : 0;
    auto advance = [&](int32_t& phase, int32_t counts, Ptr32<Face>* faces, int32_t extra) {
      // Summed in 64 bits and wrapped at 0x7d000000, which is 32000 frames, so the phase neither
      // overflows nor turns negative. Its upper 16 bits are the frame number.
      int64_t p = int64_t{phase} + t + extra;
      if (p > 0x7d000000) p -= 0x7d000000;
      if (p < 0) p += 0x7d000000;
      phase = static_cast<int32_t>(p);
      Face* list[kTrackFaces];
      const int n = std::min<int32_t>(counts, kTrackFaces);
      for (int i = 0; i < n; ++i) list[i] = faces[i].get();
      if (a->model) vxSetTrackFrame(a->model.get(), n, list, d->trackAnimation, static_cast<uint32_t>(phase >> 16));
    };
    advance(d->phaseF, d->countF, d->facesF, turnF);
    if (d->countG) advance(d->phaseG, d->countG, d->facesG, -turnF);
  }

  // 2. Contacts in actor coordinates, split by side.
  struct Point {
    FixVector p;
    int32_t h;
  };
  int right[kContactMarkers], left[kContactMarkers];
  int nr = 0, nl = 0;
  FixVector local[kContactMarkers];
  const int n = std::min(count, kContactMarkers);
  for (int i = 0; i < n; ++i) {
    local[i] = actorLocalPoint(a, contacts[i]);
    // A contact exactly on the centre line counts as left. Every right point therefore has x above
    // 0 and every left one 0 or less.
    if (local[i].x > 0) right[nr++] = i;
    else left[nl++] = i;
  }
  if (nr < 2 || nl < 2) {
    // A side that cannot rest on two points keeps the hull's pitch and roll.
    s->speed = vxStepVehicleSpeed(s, speed / 65536.0f, demand, -static_cast<float>(m->a) / 65536.0f);
    // Callers may have moved the actor in place and count on the matrix being rebuilt here.
    vxUpdateActorMatrix(a);
    return;
  }
  struct Side {
    int f, c, b;
  };
  // Front is the smallest y, rear the largest and centre the one nearest y = 0. With only two
  // points the centre is the same contact as one of the ends.
  auto sideOf = [&](const int* idx, int k) {
    Side sd{idx[0], idx[0], idx[0]};
    for (int j = 0; j < k; ++j) {
      const int i = idx[j];
      if (local[i].y < local[sd.f].y) sd.f = i;
      if (local[i].y > local[sd.b].y) sd.b = i;
      if (std::abs(local[i].y) < std::abs(local[sd.c].y)) sd.c = i;
    }
    return sd;
  };
  const Side sr = sideOf(right, nr), sl = sideOf(left, nl);
  // Positive because of how the sides were split, so the roll below does not divide by zero.
  const int32_t width = local[sr.f].x - local[sl.f].x;

  // 3. Ground heights at the three points and the two midpoints of each side.
  // Only the turn of the heading-only pose is used: the pivot is a translation.
  FixMatrix pose;
  vxMatrixFromAngles(&pose, 0, 0, a->angles[2]);
  auto sample = [&](const FixVector& p) { return vxContactGroundHeight(m, &p, &pose, nullptr); };
  auto mid = [&](int i, int j) {
    return FixVector{(local[i].x + local[j].x) / 2, (local[i].y + local[j].y) / 2, (local[i].z + local[j].z) / 2};
  };
  VehicleShadow& shadow = d->shadow;
  // Returns the ground height and also stores the turned point as a shadow corner, so the shadow
  // lies under the same four contacts the hull is fitted to.
  auto outline = [&](int corner, int i) {
    FixVector turned;
    const int32_t h = vxContactGroundHeight(m, &local[i], &pose, &turned);
    shadow.corners[corner][0] = turned.x;
    shadow.corners[corner][1] = turned.y;
    return h;
  };
  struct Pair {
    int first, second;
    int firstClass, secondClass;
  };
  // The two midpoints are sampled only when the centre stands above the front-rear line.
  auto restPair = [&](const Side& sd, int32_t hf, int32_t hb, int32_t hc) {
    const FixVector& F = local[sd.f];
    const FixVector& B = local[sd.b];
    const FixVector& C = local[sd.c];
    // Ground height at y on the straight line between two contacts; if both have the same y, the
    // first height stands.
    auto lineAt = [](int32_t y0, int32_t h0, int32_t y1, int32_t h1, int32_t y) -> int64_t {
      if (y1 == y0) return h0;
      return h0 + (int64_t{h1} - h0) * (int64_t{y} - y0) / (int64_t{y1} - y0);
    };
    // When the centre ground is no higher than the line, the side spans from front to rear. The
    // numbers 0, 1 and 2 mark front, centre and rear for the roll step.
    if (sd.c == sd.f || sd.c == sd.b || C.y == F.y || C.y == B.y || lineAt(F.y, hf, B.y, hb, C.y) >= hc)
      return Pair{sd.f, sd.b, 0, 2};
    // Over a crest, such as heights 0, 4, 0, the side tips onto one half. The half whose midpoint
    // ground lies closer to its own straight line is taken, and a tie goes to the front half.
    const int32_t yBC = (B.y + C.y) / 2, yCF = (C.y + F.y) / 2;
    const int64_t dev1 = sample(mid(sd.b, sd.c)) - lineAt(C.y, hc, B.y, hb, yBC);
    const int64_t dev2 = sample(mid(sd.c, sd.f)) - lineAt(F.y, hf, C.y, hc, yCF);
    return std::llabs(dev1) < std::llabs(dev2) ? Pair{sd.c, sd.b, 1, 2} : Pair{sd.f, sd.c, 0, 1};
  };
  int32_t h[kContactMarkers] = {};
  h[sr.f] = outline(0, sr.f);
  h[sr.b] = outline(1, sr.b);
  h[sl.f] = outline(2, sl.f);
  h[sl.b] = outline(3, sl.b);
  // The centre's height is looked up only when it is a contact of its own.
  h[sr.c] = sr.c == sr.f ? h[sr.f] : sr.c == sr.b ? h[sr.b] : sample(local[sr.c]);
  h[sl.c] = sl.c == sl.f ? h[sl.f] : sl.c == sl.b ? h[sl.b] : sample(local[sl.c]);
  const Pair pr = restPair(sr, h[sr.f], h[sr.b], h[sr.c]);
  const Pair pl = restPair(sl, h[sl.f], h[sl.b], h[sl.c]);

  // 5. Pitch from the two sides.
  auto sidePitch = [&](const Pair& p) {
    // The front has the smaller y, so dy is negative and higher ground in front gives a positive
    // pitch: a rise of 1 over 10 units comes to about 2079.
    const int32_t dy = local[p.first].y - local[p.second].y;
    return angleOfSlope(fixDiv(int64_t{h[p.first]} - h[p.second], dy));
  };
  const int32_t pitch = (sidePitch(pl) + sidePitch(pr)) / 2;

  // 6, 7. Speed and the pitch spring.
  s->speed = vxStepVehicleSpeed(s, speed / 65536.0f, demand, -static_cast<float>(pitch) / 65536.0f);
  // The speed above uses the ground's raw pitch, while the hull shows the sprung one and so lags
  // behind sudden changes.
  const int32_t newPitch = vxStepSpring(&s->pitchSpring, pitch);

  // 8. Roll across a pair of points of the same place on both sides.
  int rp = pr.first, lp = pl.first;
  // Later matches overwrite earlier ones. Two front-rear pairs end up using the rear points, while
  // a front-centre pair against a centre-rear pair uses both centres. Two different places out of
  // three always leave at least one in common, so the points match across the hull.
  if (pr.firstClass == pl.firstClass) rp = pr.first, lp = pl.first;
  if (pr.firstClass == pl.secondClass) rp = pr.first, lp = pl.second;
  if (pr.secondClass == pl.firstClass) rp = pr.second, lp = pl.first;
  if (pr.secondClass == pl.secondClass) rp = pr.second, lp = pl.second;
  const int32_t roll = angleOfSlope(fixDiv(int64_t{h[lp]} - h[rp], width));
  const int32_t newRoll = vxStepSpring(&s->rollSpring, roll);
  setPitchRollInPlace(m, a, newPitch, newRoll);

  // 9. Height.
  const int32_t height =
      static_cast<int32_t>((int64_t{h[lp]} + h[rp]) / 2) + vxFixMul(local[lp].y, vxFixSin(pitch));
  // The value 1 is left alone; otherwise soft ground sets 2 and firm ground 0.
  if (a->hidden != 1) a->hidden = grade ? 2 : 0;
  const int32_t old = m->height;
  m->height = height;
  vxMoveActor(a, 0, 0, height - old);  // rebuilds the pose with the new angles
}

// Tries the step, tests the corners and moves the actor back, so the caller still has to make the
// move. Returns 0 for a free path, a lower number for something that slows, and 14 or more for
// something hard.
int32_t vxVehicleCollision(vxMovingObject* m, ScapeActor* a, int32_t dx, int32_t dy, const int32_t cx[4],
                           const int32_t cy[4], int32_t moving) {
  vxMoveActor(a, dx, dy, 0);
  rebuildCorners(a);
  WorstCorner w = probeCorners(m, a, dx, dy, cx, cy, true);
  // A moderate obstacle is ignored while the demand is at most twice its pass limit, and the real
  // collision is then skipped.
  if (w.severity >= 1 && w.severity <= 13 && std::abs(int64_t{commands.speedDemand}) <= 2 * int64_t{passLimit(w.severity)})
    w.severity = 0;
  if (w.severity != 0) w.severity = collideForReal(m, a, dx, dy, cx, cy, w, true);
  const int64_t during = w.other ? centreDistanceSquare(a, w.other) : 0;
  vxMoveActor(a, -dx, -dy, 0);
  rebuildCorners(a);
  if (w.severity <= 13) return w.severity;
  // The distance was measured with the step applied and is now compared with the step undone. If
  // the undone position is nearer, the step leads away and may go on, which lets a vehicle leave
  // an object it touches. A hit without an actor returns 0 as well.
  if (!w.other || centreDistanceSquare(a, w.other) < during) return 0;  // driving away
  const int kind = movingObjectKind(w.other);
  if (kind < 0) return w.severity;
  // For units whose state is not 1, kinds 10 and 11 no longer block; the others keep their
  // severity.
  if (kind & 0x80) return (kind & 0x7F) == 10 || (kind & 0x7F) == 11 ? 0 : w.severity;
  const int k = kind < 12 ? kRideOverClass[kind] : 0;
  if (k == 0) return w.severity;
  // The hit is remembered before moving is checked, so contact while standing still also uses up
  // the entry.
  if (vxRememberHit(w.other) && moving) vxSendCollisionHit(vxActorUnitIndex(w.other), k);
  // The easier to ride over, the lower the severity: class 1 gives 12 and class 3 gives 4.
  return (4 - k) * 4;
}

// Runs the collision for its effects on the objects only. The severity is dropped and the actor
// put back, so the vehicle itself is not stopped.
void vxScrapeObjects(vxMovingObject* m, ScapeActor* a, int32_t dx, int32_t dy, const int32_t cx[4],
                     const int32_t cy[4]) {
  vxMoveActor(a, dx, dy, 0);
  rebuildCorners(a);
  WorstCorner w = probeCorners(m, a, dx, dy, cx, cy, false);
  if (w.severity != 0) collideForReal(m, a, dx, dy, cx, cy, w, false);
  vxMoveActor(a, -dx, -dy, 0);
  rebuildCorners(a);
}

void vxEmitTrackDust(vxMovingObject* m, int groundClass, int32_t speed) {
  ScapeActor* a = m ? m->actor.get() : nullptr;
  VehicleState* s = vxVehicleState(localOf(m));
  if (!s || speed == 0 || !a->parts || !hostNeighbours.vehicles.spawnDirectedEffect) return;
  // Forward driving throws dust at the rear markers, with the effect chosen by ground class. In
  // reverse the front markers are used and each vertex code supplies the effect.
  const bool rear = speed < 0;
  const int count = rear ? s->rearDustCount : s->frontDustCount;
  const VehicleMarker* list = rear ? s->rearDust : s->frontDust;
  const ActorPart& root = a->parts.get()[0];
  for (int i = 0; i < count; ++i) {
    const VehicleMarker& k = list[i];
    const FixVector local = actorLocalPoint(a, k);
    FixVector at;
    vxTransformPoint(&at, &root.local, &local);
    // The second column of the hull's matrix is its lengthwise axis in the world.
    const FixVector axis{root.local[1], root.local[5], root.local[9]};
    Angle q = 0, second = 0, heading = 0;
    vxVectorAngles(&axis, &q, &second, &heading);
    q = wrapHalf(q);
    int effect = kDustEffect[groundClass & 15];
    if (!rear) {
      const ModelLod& lod = a->parts.get()[k.part].lods[0];
      const uint16_t* codes = lod.vertexCodes.get();
      effect = codes ? codes[k.vertex] >> 8 : 0;
    }
    // The tilt is split over two axes by the heading, and the shift by 9 turns a full turn of
    // 0x20000 into 256 steps.
    vxNeighbour(hostNeighbours.vehicles.spawnDirectedEffect, effect, at.x, at.y, at.z,
                vxFixMul(vxFixCos(heading), q) >> 9, vxFixMul(vxFixSin(heading), q) >> 9, (heading - 0x10000) >> 9);
  }
}

// Rocks a vehicle hit by a shell and may tip it over. The push runs from the shooter or, without
// one, from the point of impact. Other ammunition and units of kind 10 are left alone.
void vxHitReaction(ScapeActor* a, ScapeActor* shooter, int32_t tileX, int32_t tileY, int32_t subX, int32_t subY) {
  ActorLocalData* d = vxActorLocalData(a);
  VehicleState* s = vxVehicleState(d);
  if (!s || !vxAmmoIsShell()) return;
  const int unit = d->unitIndex;
  const int kind = vxUnitTypeKind(unit);
  if (kind == 10) return;
  const vxPhysicsRow& r = rowOf(s);
  int32_t dx, dy;
  bool topples;
  if (shooter) {
    dx = a->position[0] - shooter->position[0];
    dy = a->position[1] - shooter->position[1];
    const int32_t value = vxNeighbour(hostNeighbours.vehicles.ammoSpeedValue);
    const int64_t v = int64_t{value >> 6} - r.toppleResistance;
    // Only the excess over the vehicle's resistance counts: with none it cannot topple, and the
    // larger it is the likelier the random draw falls below it.
    topples = v > 0 && static_cast<int64_t>(vxRandom(20)) < v;
  } else {
    int32_t x = 0, y = 0, z = 0;
    vxScapeToViewCoords(tileX, tileY, subX, subY, &x, &y, &z);
    dx = a->position[0] - x;
    dy = a->position[1] - y;
    const float value = hostNeighbours.vehicles.ammoRoundedValue ? hostNeighbours.vehicles.ammoRoundedValue() : 1.0f;
    const int64_t v = static_cast<int64_t>(value * 3.0f / 2.0f) - r.toppleResistance;
    topples = v > 0 && static_cast<int64_t>(vxRandom(10)) < v;
  }
  const int32_t direction = 0x20000 - vxFixAtan2(dx, dy) - 0x8000;
  // The direction of the push as seen from the hull, from 0 up to just under a full turn.
  const int32_t rel = wrapTurn(a->angles[2] - direction);
  const bool player = unit == vxPlayerUnit;
  if (player) vxLinearForce(2.0f - static_cast<float>(rel) / 65536.0f);
  // Half the cosine and sine, so each component stays within a quarter turn.
  const int32_t c = (int64_t{vxFixCos(rel)} * 0x8000) >> 16;
  const int32_t sn = (int64_t{vxFixSin(rel)} * 0x8000) >> 16;
  if (kind != 11) {
    // The returned angles are not needed: the push stays in the springs, and the next
    // vxFollowGround shows it as the hull swings back.
    vxStepSpring(&s->pitchSpring, a->angles[0] + c);
    vxStepSpring(&s->rollSpring, a->angles[1] + sn);
  }
  if (player && vxIsInsideView())
    vxNeighbour(hostNeighbours.scene.spawnEffect, kHitEffect, a->position[0], a->position[1], a->position[2]);
  if (kind == 11) {
    // Kind 11 goes over on every shell hit, at the full rate from the start and without a random
    // draw.
    s->overturnRate = kOne;
    s->overturned = 1;
    vxFlagUnit(unit);
  } else if (topples && !s->overturned) {
    vxFlagUnit(unit);
    if (player) vxForceOutsideView();
    s->overturned = 1;
    s->overturnRate = sn >= 0 ? -0x1000 : 0x1000;
  }
}

// One frame of the player's vehicle, as numbered steps that depend on their order. Damage, fuel
// and wreck checks cancel input before it is used, the turn comes before the move, and the
// drivetrain runs after it because it needs the new ground word. The demand it gives sets the
// speed for the next frame.
void vxUpdatePlayerVehicle(vxMovingObject* m) {
  ActorLocalData* d = localOf(m);
  VehicleState* s = vxVehicleState(d);
  ScapeActor* a = m ? m->actor.get() : nullptr;
  if (!s || !a) return;
  const vxPhysicsRow& r = rowOf(s);
  vxPlayerControlState& p = vxPlayerControls;
  const int unit = d->unitIndex;
  const bool playback = vxIsVideoPlayback() != 0;

  // 1.
  if (playback) s->speed = 0;
  // Kept so that a blocked move can undo this frame's turn as well.
  const int32_t savedActorHeading = a->angles[2], savedHeading = m->c, savedHull = p.hullHeading;
  // 2. Crew and damage.
  const int damage = playerDamage();
  const bool driverOut = (damage & 4) && engineScenario.viewType != 3;
  if (driverOut && (commands.speedDemand || commands.steering))
    vxNeighbour(scapeNeighbours.playReport, kDriverHitReport);
  // With both tracks broken, or the driver out, nothing moves. With one broken, a moving vehicle
  // is forced to turn to one side whatever the player steers.
  if (driverOut || (damage & 3) == 3) commands.speedDemand = commands.steering = 0;
  else if ((damage & 3) == 1 && s->speed) commands.steering = -0x1000;
  else if ((damage & 3) == 2 && s->speed) commands.steering = 0x1000;
  // 3. Fuel.
  if (vxUnitFuel(unit) <= 0.0f) commands.speedDemand = commands.steering = 0;
  // 4. Wreck or the end running.
  if (vxUnitIsWrecked(unit) || p.endCountdown > 0) {
    vxForceOutsideView();
    if (vxHitBearing != kNoBearing) vxNeighbour(hostNeighbours.vehicles.setViewHeadingOffset, vxHitBearing);
    commands.speedDemand = commands.steering = 0;
  }
  // 5.
  if (s->overturned) {
    commands.speedDemand = commands.steering = 0;
    // With target and heading equal, step 7 has nothing to turn.
    p.turretTarget = p.turretHeading;
    s->gunElevationDemand = s->gunElevation;
  }
  // 6. End countdown.
  if (p.endCountdown == 0) {
    // 0 means the end has not begun. The count starts at 50, drops by one a frame and then rests
    // at 1, so the menu lines are filled only once.
    if ((vxPlayerUnitCheck() && !vxIsNetworkGame()) || vxNeighbour(commandServices.gameMode) == 2) p.endCountdown = 50;
  } else if (p.endCountdown > 1 && --p.endCountdown == 1) {
    vxFillMenuLines();
  }
  // 7. Turret.
  if (p.turretTarget != p.turretHeading) {
    int32_t step = static_cast<int32_t>((int64_t{frameTicks()} * p.turretStep) >> 16);
    if (!commands.engineOn) step /= 2;
    // Turns the shorter way round: from 0x1F000 to 0x1000 the difference wraps to +0x2000.
    // Clamping to one step lands exactly on the target.
    const int32_t delta = wrapHalf(p.turretTarget - p.turretHeading);
    p.turretHeading = wrapTurn(p.turretHeading + std::clamp(delta, -step, step));
  }
  // 8. Gun.
  s->gunElevationDemand = p.gunTarget;
  if (s->gunElevationDemand != s->gunElevation) {
    const int32_t step = static_cast<int32_t>((int64_t{frameTicks()} * p.turretStep) >> 16);
    const int32_t stepped = s->gunElevation + std::clamp(s->gunElevationDemand - s->gunElevation, -step, step);
    // The lower and upper limit are sorted here, because the clamp needs them in order whichever
    // way the row holds them.
    const int32_t clamped = std::clamp(stepped, std::min(r.gunMinElevation, r.gunMaxElevation),
                                       std::max(r.gunMinElevation, r.gunMaxElevation));
    s->gunElevation = clamped;
    vxNeighbour(hostNeighbours.vehicles.setGunElevation, m, clamped);
    const int report = vxUnitPartStatus(unit, 16) ? kGunDamagedReport : clamped < stepped ? kGunUpReport : kGunDownReport;
    vxNeighbour(scapeNeighbours.playReport, report);
    // What is left of the demand is dropped, and after the weapons update this value goes back
    // into gunTarget.
    s->gunElevationDemand = s->gunElevation;
  }
  // 9. The AI's view of the unit.
  int32_t ax = s->lastAiX, ay = s->lastAiY;
  // Starting values for the call below. AI headings fit a full turn into 16 bits, half the scale
  // used here, hence the halving and doubling.
  uint16_t aiHeading = static_cast<uint16_t>(m->c >> 1), aiGun = 0;
  vxUnitPosition(unit, &ax, &ay, &aiHeading, &aiGun);
  const uint16_t aiTurret = static_cast<uint16_t>(vxUnitTurretAngle(unit));
  int32_t turn = 0;
  if (playback) {
    setHeading(m, a, 2 * aiHeading);
    s->gunElevation = static_cast<int16_t>(aiGun);
    vxNeighbour(hostNeighbours.vehicles.setGunElevation, m, s->gunElevation);
  } else {
    // 10. Steering.
    const bool standing = s->speed == 0 && (!vxPlayerTypeFlag() || !commands.engineOn);
    // A standing vehicle turns on the spot only if its type flag is set and its engine runs.
    if (!standing) {
      // A larger turnFactor turns more slowly, and 0 does not turn at all. With 0x50000 and a
      // steering of 0x1000 the rate is 0x2000 a second, so half a second turns 0x1000.
      const int64_t rate = fixDiv(10 * int64_t{kOne}, r.turnFactor) * commands.steering >> 16;
      turn = static_cast<int32_t>((rate * frameTicks()) >> 16);
      setHeading(m, a, m->c + turn);
    }
    // 11.
    commands.steering = 0;
    p.hullHeading = wrapTurn(m->c);
    // A ring of the last 16 actor headings; the mask wraps the index.
    p.headingRing[p.headingRingIndex] = a->angles[2];
    p.headingRingIndex = (p.headingRingIndex + 1) & 15;
  }
  // 12. Movement along the hull.
  const int32_t dist = static_cast<int32_t>((int64_t{s->speed} * frameTicks()) >> 16);
  FixMatrix mh;
  vxMatrixFromAngles(&mh, 0, 0, a->angles[2]);
  // The second column is the lengthwise axis, so a negative speed moves the vehicle towards its
  // front.
  int32_t dx = vxFixMul(mh[1], dist), dy = vxFixMul(mh[5], dist);
  // 13.
  if (p.turretHeading == p.previousTurretHeading) p.turretHeading = p.turretTarget = 2 * aiTurret;
  // 14. The AI may have moved the unit.
  if (ax != s->lastAiX || ay != s->lastAiY) {
    const int32_t ex = -(ax - s->lastAiX), ey = ay - s->lastAiY;
    // More than a tile in one step is a jump. The vehicle is set down there and the rest of the
    // frame is skipped.
    if (std::abs(ex) > kOne || std::abs(ey) > kOne) {
      replaceOnAiPosition(m, s, ax + 0x8000, ay + 0x8000);
      return;
    }
    // From tiles to world units: 1/64 tile, 0x400, becomes 0x10000, one unit. This replaces the
    // movement from the vehicle's own speed.
    dx = ex * 64;
    dy = ey * 64;
  }
  // 15. Collision.
  if (commands.collision) {
    int32_t cx[4], cy[4];
    // Taken after the turn, so the corners tested belong to the new heading.
    boxCorners(a, cx, cy);
    const int32_t sev = vxVehicleCollision(m, a, dx, dy, cx, cy, s->speed);
    if (sev < 15 && s->collisionCooldown > 0) --s->collisionCooldown;
    if (sev != 0) {
      const float unitStep = std::fabs(commands.speedUnit);
      // Harder obstacles allow less speed: with a speedUnit of -2, severity 4 allows 1.5 units per
      // second and severity 12 only 0.5.
      const int32_t passSpeed = static_cast<int32_t>(unitStep * 3.0f / static_cast<float>(sev) * 65536.0f);
      if (sev < 15 && std::abs(int64_t{commands.speedDemand}) > passLimit(sev)) {
        if (s->speed < -passSpeed) s->speed = -passSpeed;
        else if (s->speed > passSpeed) s->speed = passSpeed;
      } else {
        // The demand is cleared at the first contact and then not again until the cooldown has run
        // out, while the speed is stopped on every blocked frame. The cooldown only falls in
        // frames without a hard obstacle.
        if (s->collisionCooldown == 0) {
          commands.speedDemand = 0;
          s->collisionCooldown = 15;
        }
        s->speed = 0;
        dx = dy = 0;
        a->angles[2] = savedActorHeading;
        setHeading(m, a, savedHeading);
        p.hullHeading = savedHull;
      }
    }
  }
  // 16. Map border.
  const int32_t zone = vxScapeBorderZone(m->tileX, m->tileY, m->subX + dx, m->subY + dy);
  // Zone 2 stops the step, while zone 1 only shows a message.
  if (zone == 2) dx = dy = 0;
  else if (zone == 1) debugText(0, 0, " Border Hit ");
  // 17. Camera, then the move.
  vxNeighbour(hostNeighbours.vehicles.placePlayerCamera, m, dx, dy);
  const uint16_t word = moveOverGround(m, a, dx, dy);
  // 18. Drive.
  commands.speedUnit = -r.roadSpeed / 9.0f;
  float demand = vxDriveDemand(s->physicsIndex, s->speed);
  demand = vxTerrainSpeedLimit(word, demand, s->physicsIndex);
  demand = vxUpdateDrivetrain(a, s, s->physicsIndex, demand, s->speed, word);
  const int64_t square = int64_t{dx >> 9} * (dx >> 9) + int64_t{dy >> 9} * (dy >> 9);
  vxConsumeFuel(s, word, square);
  // The lookups below start from the offset within the tile, so it is brought back into range
  // first.
  rebaseTile(m);
  // The row stays altered until step 22, so no return may come in between.
  const float savedDivisor = vxApplyLugging(s->physicsIndex, s->speed);
  // 19. Water.
  const int groundClass = vxGroundClass(word);
  // At least four of the nine tiles must be water, so a narrow stream can be crossed.
  if (groundClass == kWaterClass && vxWaterTilesAround(m) >= 4 && !s->sunk) {
    // Sinking damages the vehicle once; it stays sunk.
    vxNeighbour(hostNeighbours.vehicles.applyCollisionDamage, a);
    s->sunk = 1;
  }
  // Bits 4 to 7 of the ground word hold the sink depth; firm classes ignore it.
  const int32_t sinkGrade = kFirmGround[groundClass] ? 0 : word >> 4 & 0xF;
  // 20. Ground.
  vxFollowGround(m, a, s->contactCount, s->contacts, demand, sinkGrade, square, s->speed, turn);
  if (debugShown()) {
    char text[48];
    std::snprintf(text, sizeof text, "Class: %d Sink: %d ", groundClass, sinkGrade);
    debugText(320, 60, text);
  }
  // 21. Overturning.
  if (s->overturned) {
    growOverturn(s);
    const int32_t roll = wrapHalf(a->angles[1] - s->overturnRate);
    setPitchRoll(m, a, a->angles[0], roll);
    // A move by nothing, made to rebuild the pose with the new roll.
    vxMoveActor(a, 0, 0, 0);
  } else if (a->angles[1] >= kOverturnRoll || vxUnitFlagsCheck(unit)) {
    vxStartOverturn(a, a->angles[1]);
  }
  // 22. Force feedback; the lugging penalty ends with the frame.
  vxTerrainJolt(static_cast<float>(a->angles[0]) / 65536.0f, static_cast<float>(a->angles[1]) / 65536.0f);
  if (vxPhysicsTable && s->physicsIndex >= 0 && s->physicsIndex < kPhysicsRows)
    vxPhysicsTable[s->physicsIndex].accelDivisor = savedDivisor;
  // 23 - 25. Suspension, dust, turret.
  suspension(m, a, s);
  vxEmitTrackDust(m, groundClass, s->speed);
  vxNeighbour(hostNeighbours.vehicles.setTurretHeading, m, p.turretHeading);
  s->turretHeading = p.turretHeading;
  // Has to come after step 13 and the turret update, since it overwrites the heading they compare
  // with.
  turretSound(unit);
  // 26. Weapons.
  vxNeighbour(hostNeighbours.vehicles.updateVehicleWeapons, m);
  p.gunTarget = s->gunElevationDemand;
  // 27. Report to the AI.
  s->lastAiX = aiX(m);
  s->lastAiY = aiY(m);
  // The same position is kept in lastAiX and lastAiY, so a difference in the next frame can only
  // come from the AI. Height and angles are scaled to the AI's units.
  vxStoreUnitMotion(unit, s->lastAiX, s->lastAiY, m->height >> 6, static_cast<uint16_t>((a->angles[2] >> 1) & 0xFFFF),
                    static_cast<uint16_t>(s->gunElevationDemand), static_cast<uint16_t>((p.turretHeading >> 1) & 0xFFFF));
}

// One frame of a vehicle the AI moves. Position and heading come from the AI; the ground fit gets
// a demand of 0 and only sets the pose, tracks and springs around them.
void vxUpdateAiVehicle(vxMovingObject* m) {
  ActorLocalData* d = localOf(m);
  VehicleState* s = vxVehicleState(d);
  ScapeActor* a = m ? m->actor.get() : nullptr;
  if (!s || !a) return;
  const vxPhysicsRow& r = rowOf(s);
  const int unit = d->unitIndex;
  // 1. Gun.
  if (s->gunElevationDemand != s->gunElevation) {
    // A full turn takes turretTraverse seconds: with 20 the gun moves 2 / 20 of a half turn, about
    // 6553, each second.
    const int32_t step = static_cast<int32_t>(2.0f / static_cast<float>(r.turretTraverse) * vxFrameSeconds() * 65536.0f);
    const int32_t stepped = s->gunElevation + std::clamp(s->gunElevationDemand - s->gunElevation, -step, step);
    const int32_t clamped = std::clamp(stepped, std::min(r.gunMinElevation, r.gunMaxElevation),
                                       std::max(r.gunMinElevation, r.gunMaxElevation));
    s->gunElevation = clamped;
    vxNeighbour(hostNeighbours.vehicles.setGunElevation, m, clamped);
    // At a limit the demand is pulled back to what was reached, or the gun would be set again
    // every frame.
    if (clamped != stepped) s->gunElevationDemand = clamped;
  }
  // 2. The AI's position.
  int32_t ax = s->lastAiX, ay = s->lastAiY;
  uint16_t heading = static_cast<uint16_t>(a->angles[2] / 2);
  vxUnitPosition(unit, &ax, &ay, &heading, nullptr);
  const int32_t turret = static_cast<uint16_t>(vxUnitTurretAngle(unit));
  // An overturned vehicle or one without fuel ignores the AI's position and heading and stays
  // where it is.
  if (s->overturned || vxUnitFuel(unit) <= 0.0f) {
    ax = s->lastAiX;
    ay = s->lastAiY;
    heading = static_cast<uint16_t>(a->angles[2] / 2);
  }
  // 3. Jump.
  const int32_t ex = -(ax - s->lastAiX), ey = ay - s->lastAiY;
  if (std::abs(ex) > kOne || std::abs(ey) > kOne) {
    replaceOnAiPosition(m, s, ax + 0x8000, ay + 0x8000);
    return;
  }
  // 4. Movement.
  const int32_t dx = ex * 64, dy = ey * 64;
  // Only units with a wingman number test for objects, and only while moving.
  if (vxWingmanNumber(unit) != -1 && (dx || dy)) {
    int32_t cx[4], cy[4];
    boxCorners(a, cx, cy);
    vxScrapeObjects(m, a, dx, dy, cx, cy);
  }
  if (dx || dy) {
    s->lastAiX = ax;
    s->lastAiY = ay;
  }
  // 5. The pose matrix is rebuilt once, by the ground step or at the end.
  const uint16_t word = moveOverGround(m, a, dx, dy, true);
  // Written directly to both copies because the matrix is built later in the step.
  m->c = a->angles[2] = 2 * heading;
  bool posed = false;
  if (!s->overturned && s->turretHeading != 2 * turret) {  // posed already when it has not turned
    vxNeighbour(hostNeighbours.vehicles.setTurretHeading, m, 2 * turret);
    s->turretHeading = 2 * turret;
  }
  // 6. Hatch requests: bit 1 the crew's wish, bit 0 the hatch as it stands.
  if (TUnit* u = vxUnitRecord(unit); u && vxUnitState(unit) == 1) {
    // 2 is a wish not yet met and becomes 3; 1 is an open hatch no longer wanted and becomes 0.
    if (u->Hatch == 2) u->Hatch = 3;
    else if (u->Hatch == 1) u->Hatch = 0;
  }
  // 7. Fuel and tile.
  const int64_t square = int64_t{dx >> 9} * (dx >> 9) + int64_t{dy >> 9} * (dy >> 9);
  vxConsumeFuel(s, word, square);
  rebaseTile(m);
  // 8. Ground.
  const int groundClass = vxGroundClass(word);
  if (s->contactCount > 1 && m->filed) {
    const int32_t sinkGrade = kFirmGround[groundClass] ? 0 : word >> 4 & 0xF;
    // A speed of -1 stands for driving forward, which sets the direction of the tracks; how fast
    // they run comes from the distance.
    vxFollowGround(m, a, s->contactCount, s->contacts, 0.0f, sinkGrade, square, -1, 0);  // leaves the pose built
    posed = true;
    suspension(m, a, s);
    if (dx || dy) vxEmitTrackDust(m, groundClass, -1);
  }
  // 9. Overturning.
  if (s->overturned) {
    growOverturn(s);
    int32_t pitch = a->angles[0], roll = a->angles[1];
    // Kind 11 is held at a fixed pitch and stops rolling at kOverturnRoll, while other kinds keep
    // rolling.
    if (vxUnitTypeKind(unit) == 11) {
      if (std::abs(roll) < kOverturnRoll) roll -= s->overturnRate;
      pitch = -kOverturnRoll;
    } else {
      roll -= s->overturnRate;
    }
    setPitchRollInPlace(m, a, pitch, wrapHalf(roll));
    // The angles changed after the ground step built the matrix, so it has to be built once more.
    posed = false;
  } else if (vxUnitFlagsCheck(unit)) {
    vxStartOverturn(a, a->angles[1]);
  }
  if (!posed) vxUpdateActorMatrix(a);
  // 10.
  vxNeighbour(hostNeighbours.vehicles.updateVehicleWeapons, m);
  // Read back from the moving object, so the next difference starts from where the vehicle stands.
  s->lastAiX = aiX(m);
  s->lastAiY = aiY(m);
}
