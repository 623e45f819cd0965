/*
 * Aims, poses and fires a vehicle's five weapon slots. vxUpdateVehicleWeapons moves a slot from
 * target given to laid in one call, and in a later call, once its counters have run out, to fired.
 * The shot goes through vxFireVehicleWeapon, which aims again, turns the turret and gun to the
 * result and hands over to the replaceable vxWeaponFire. The angles live in VehicleState; the
 * setters store them there and pose the matching model part. vxAimPoint carries the current aim
 * from vxAimWeapon to the shot and is cleared afterwards.
 */
#include "WeaponMounts.h"

#include <algorithm>
#include <cstdio>

#include "PhysicsTable.h"
#include "engine/core/AIRecordAccess.h"
#include "engine/core/EngineLog.h"
#include "engine/core/EngineState.h"
#include "engine/host/Impacts.h"
#include "engine/host/Joystick.h"
#include "engine/host/SceneLife.h"
#include "engine/pipeline/ShotTrace.h"
#include "engine/scape/Markers.h"
#include "engine/scape/ScapeNeighbours.h"
#include "engine/scape/UnitActors.h"

int32_t vxTurretStep = 0;
int32_t targetMarker[3][3] = {{-1, -1, -1}, {-1, -1, -1}, {-1, -1, -1}};
WeaponFireFn vxWeaponFire = vxFireWeapon;

void vxRestoreWeaponFire() { vxWeaponFire = vxFireWeapon; }

namespace {

// Mounts 0..3 are added to kPartFirstMg, giving part kinds 9..12; vxFireMgMount passes the same
// sums as muzzle codes.
enum : int32_t { kPartTurret = 4, kPartGun = 5, kPartFirstMg = 9 };
constexpr int kSlots = 5;

ScapeActor* actorOf(vxMovingObject* m) { return m ? m->actor.get() : nullptr; }
int unitOf(vxMovingObject* m) { return m && m->actor ? vxActorUnitIndex(m->actor.get()) : -1; }

// Falls back to the template row when the table, the state or a valid index is missing, so callers
// can use the reference without a check.
const vxPhysicsRow& rowOf(const VehicleState* v) {
  if (vxPhysicsTable && v && v->physicsIndex >= 0 && v->physicsIndex < kPhysicsRows)
    return vxPhysicsTable[v->physicsIndex];
  return physicsRowTemplate;
}

ActorPart* partOfKind(ScapeActor* actor, int32_t kind) {
  if (!actor || !actor->parts || !actor->model) return nullptr;
  ActorPart* chain[kMaxPartChain];
  return vxFindPartChain(actor, kind, chain) > 0 ? chain[0] : nullptr;
}

void posePart(ScapeActor* actor, int32_t kind, Angle a, Angle b, Angle c) {
  if (ActorPart* part = partOfKind(actor, kind)) vxSetPartTransform(part, 0, 0, 0, a, b, c);
}

// A map position (16.16 tiles) as a view-relative point; z the ground there.
FixVector mapPointToView(int32_t x, int32_t y) {
  FixVector p;
  // The 16-bit fraction becomes an offset from the tile's centre: 0x8000 * 64 - 0x200000 = 0, and
  // a fraction of 0 gives -0x200000, the lower edge.
  vxScapeToViewCoords(x >> 16, y >> 16, (x & 0xFFFF) * 64 - 0x200000, (y & 0xFFFF) * 64 - 0x200000, &p.x, &p.y, &p.z);
  return p;
}

// The root part's hit-box centre in the view-relative frame.
FixVector hitBoxCentre(ScapeActor* target) {
  // Averages the four corners for x and y and the two box ends for z, summing in 64 bits so that
  // large coordinates cannot overflow. Without a model object the centre stays at the origin, and
  // the result is the root part's own position. The caller must have checked that the target has
  // parts.
  const ActorPart& root = target->parts.get()[0];
  const ModelObject* o = root.object.get();
  FixVector centre{};
  if (o) {
    const int64_t x = int64_t{o->cornerX[0]} + o->cornerX[1] + o->cornerX[2] + o->cornerX[3];
    const int64_t y = int64_t{o->cornerY[0]} + o->cornerY[1] + o->cornerY[2] + o->cornerY[3];
    centre = FixVector{static_cast<int32_t>(x / 4), static_cast<int32_t>(y / 4),
                       static_cast<int32_t>((int64_t{o->box[4]} + o->box[5]) / 2)};
  }
  FixVector out;
  vxTransformPoint(&out, &root.local, &centre);
  return out;
}

void debugPosition(const FixVector& p) {
  if (!scapeNeighbours.debugText) return;
  char text[96];
  std::snprintf(text, sizeof text, " POS: %f %f %f ", p.x / 65536.0, p.y / 65536.0, p.z / 65536.0);
  scapeNeighbours.debugText(480, 120, text);
}

// Three values of -1 stand for no aim point.
void setAimPoint(const FixVector* p) {
  vxAimPoint[0] = p ? p->x : -1;
  vxAimPoint[1] = p ? p->y : -1;
  vxAimPoint[2] = p ? p->z : -1;
}

// Heading and elevation of the gun toward a view-relative point, in the
// hull's own frame: steps shared by the aim and the AI's turret bearing.
void gunAnglesTo(vxMovingObject* m, const FixVector& point, int32_t* heading, int32_t* elevation) {
  // Needs a moving object with an actor; both callers check this. The hull's angles are applied
  // negated and in reverse order, which turns the direction from the view frame into the hull's.
  // The line starts at the turret part's position when the model has one, otherwise at the
  // actor's.
  ScapeActor* actor = actorOf(m);
  FixMatrix h;
  vxMatrixFromAngles(&h, 0, 0, -m->c);
  vxMatrixRotatePre(&h, 0, -m->b, 0);
  vxMatrixRotatePre(&h, -m->a, 0, 0);
  FixVector pivot{actor->position[0], actor->position[1], actor->position[2]};
  ActorPart* chain[kMaxPartChain];
  if (const int32_t length = vxFindPartChain(actor, kPartTurret, chain); length > 0) {
    FixMatrix t;
    vxChainTransform(chain, length, &t);
    pivot = FixVector{t[3], t[7], t[11]};
  }
  const FixVector d{point.x - pivot.x, point.y - pivot.y, point.z - pivot.z};
  FixVector direction;
  vxRotatePoint(&direction, &h, &d);
  Angle pitch, second, yaw;
  vxVectorAngles(&direction, &pitch, &second, &yaw);
  // A full circle is 0x20000. The heading is shifted by half a turn and wrapped to 0..0x1FFFF; the
  // remainder keeps its sign in C++, so yaw -0x18000 gives -0x8000 and then 0x18000. The pitch
  // becomes signed instead: 0x1F000 turns into -0x1000.
  int32_t hd = (yaw + 0x10000) % 0x20000;
  if (hd < 0) hd += 0x20000;
  if (pitch > 0x10000) pitch -= 0x20000;
  *heading = hd;
  *elevation = pitch;
}

int32_t limitElevation(const vxPhysicsRow& r, int32_t e) {
  e = std::min(e, r.gunMaxElevation);
  return std::max(e, r.gunMinElevation);
}

// The unit a target word names: an active unit below 64 with an actor, or null.
ScapeActor* unitTarget(uint32_t word) {
  const int unit = static_cast<int>(word & 0xFF);
  if (unit >= kUnitCount || vxUnitState(unit) != 1) return nullptr;
  return vxActorOfUnit(unit);
}

void fireSlot(vxMovingObject* m, int unit, int slot, uint32_t word, int32_t second, int32_t exact, int32_t flashOnly,
              bool withTarget) {
  // The ammunition queries made while firing take no weapon argument, so the slot is selected
  // before anything else.
  vxSelectWeapon(unit, slot);
  if (slot == 4) {
    vxFireSmokeDischarger(m);
  } else if (!withTarget) {
    vxFireVehicleWeapon(m, slot, nullptr, -1, -1, exact, flashOnly);
  } else if (word & kTargetUnit) {
    // The second word byte lies in 0..255 and so cannot be -1; together with b = -1 it sends
    // vxAimWeapon to the unit's aim point.
    vxFireVehicleWeapon(m, slot, unitTarget(word), static_cast<int32_t>((word >> 8) & 0xFF), -1, exact, 0);
  } else {
    // Map positions arrive in 1/32 tile steps and leave as 16.16 tiles: 336 << 11 = 688128, which
    // is 10.5 tiles.
    vxFireVehicleWeapon(m, slot, nullptr, static_cast<int32_t>((word & 0xFFFFFF) << 11), second << 11, exact, 0);
  }
  // The slot counts as fired even when the firing function returned early without a shot.
  vxSetUnitGunSlot(unit, slot, kSlotFired, 0);
}

}  // namespace

void vxUpdateVehicleWeapons(vxMovingObject* m, int32_t unit) {
  VehicleState* v = vxVehicleStateOf(m);
  if (!v || unit < 0) return;
  for (int i = 0; i < kSlots; ++i) {
    int32_t state = 0, target = 0, second = 0, exact = 0, counter1 = 0, counter2 = 0;
    vxUnitGunSlotInfo(unit, i, &state, &target, &second, &exact, &counter1, &counter2);
    const uint32_t word = static_cast<uint32_t>(target);
    if (state == kSlotTargetGiven) {
      // Shots without a target skip laying and waiting and go off in the same call.
      if (word & (kTargetFlashOnly | kTargetShotOnly)) {
        fireSlot(m, unit, i, word, second, 1, (word & kTargetFlashOnly) ? 1 : 0, false);
        continue;
      }
      if ((word & kTargetUnit) && !unitTarget(word)) {
        // Nothing to lay on: the task ends without a shot.
        char text[64];
        std::snprintf(text, sizeof text, "unit %u of slot %d is no target", word & 0xFF, i);
        vxAddToLog("vxUpdateVehicleWeapons", text);
        vxSetUnitGunSlot(unit, i, kSlotFired, 0);
        continue;
      }
      int32_t h = 0, e = 0, aimed;
      if (word & kTargetUnit)
        aimed = vxAimWeapon(m, i, unitTarget(word), static_cast<int32_t>((word >> 8) & 0xFF), -1, &h, &e);
      else
        aimed = vxAimWeapon(m, i, nullptr, static_cast<int32_t>((word & 0xFFFFFF) << 11), second << 11, &h, &e);
      // The aim returns 1 for slot 0 of a vehicle alone, so other slots and infantry leave the
      // demand as it was but still move on to laid.
      if (aimed == 1) v->gunElevationDemand = e;
      vxSetUnitGunSlot(unit, i, kSlotLaid, target);
    } else if (state == kSlotLaid) {
      // Reads the state again on each call, so a slot stays laid until both counters are down. The
      // main gun of a vehicle also waits until its stored elevation equals the demand.
      if (counter1 > 0 || counter2 > 0) continue;
      if (i == 0 && v->gunElevationDemand != v->gunElevation && !vxUnitIsInfantry(unit)) continue;
      // The target can vanish between laying and firing; the slot is then closed without a shot.
      if ((word & kTargetUnit) && !unitTarget(word)) {
        vxSetUnitGunSlot(unit, i, kSlotFired, 0);
        continue;
      }
      fireSlot(m, unit, i, word, second, exact, 0, true);
    }
  }
}

int32_t vxAimWeapon(vxMovingObject* m, int32_t slot, ScapeActor* target, int32_t a, int32_t b, int32_t* heading,
                    int32_t* elevation) {
  ScapeActor* actor = actorOf(m);
  if (!actor) return 0;
  const int unit = unitOf(m);
  FixVector point{};
  bool have = true;
  // The point comes from the first source that fits: the unit's recorded aim point, the target's
  // hit box, the map position in a and b, or the centre of the picked triangle. A target without
  // parts gives no point at all.
  if (target && a != -1 && b == -1) {
    int32_t x = 0, y = 0, z = 0;
    vxUnitAimPoint(unit, &x, &y, &z);
    point = mapPointToView(x, y);
    point.z = z * 64;
  } else if (target && target->parts) {
    point = hitBoxCentre(target);
    debugPosition(point);
    for (int k = 0; k < 3; ++k) vxRandom(255);
    debugPosition(point);
  } else if (target) {
    have = false;
  } else if (a != -1 && b != -1) {
    point = mapPointToView(a, b);
  } else if (targetMarker[0][2] == -1) {
    have = false;
  } else {
    // Each coordinate is divided before it is added, so the sum of three large values cannot
    // overflow.
    for (int k = 0; k < 3; ++k) {
      point.x += targetMarker[k][0] / 3;
      point.y += targetMarker[k][1] / 3;
      point.z += targetMarker[k][2] / 3;
    }
  }
  // Published before the early return, so slots that get no turret angles still leave an aim point
  // for the shot.
  setAimPoint(have ? &point : nullptr);
  if (!have || vxUnitIsInfantry(unit) || slot != 0) return 0;
  int32_t h, e;
  gunAnglesTo(m, point, &h, &e);
  e = limitElevation(rowOf(vxVehicleStateOf(m)), e);
  if (heading) *heading = h;
  if (elevation) *elevation = e;
  return 1;
}

void vxFireVehicleWeapon(vxMovingObject* m, int32_t slot, ScapeActor* target, int32_t a, int32_t b, int32_t exact,
                         int32_t muzzleOnly) {
  ScapeActor* actor = actorOf(m);
  VehicleState* v = vxVehicleStateOf(m);
  if (!actor || !v || slot < 0 || slot >= kSlots) return;
  const int unit = unitOf(m);
  int32_t h = 0, e = 0;
  if (vxAimWeapon(m, slot, target, a, b, &h, &e) == 1) {
    vxSetTurretHeading(m, h);
    vxSetGunElevation(m, &e);
  }
  int32_t gravity = 0, drift = 0;
  const bool realism9 = engineScenario.realismSettings[9] != 0, realism10 = engineScenario.realismSettings[10] != 0;
  if (realism9 || realism10) {
    // A smaller ammunition value gives a stronger pull: 800 gives k = 10 and gravity 100, while
    // 100 or less gives k = 80 and gravity 6400. The side drift needs setting 9; setting 10 alone
    // gives gravity only.
    const uint32_t k = 8000u / std::max<uint32_t>(static_cast<uint32_t>(vxAmmoValueA()), 100u);
    gravity = static_cast<int32_t>(k * k);
    drift = realism9 ? static_cast<int32_t>(k) : 0;
  }
  if (unit >= 0 && unit == vxPlayerUnit) {
    const float turret = static_cast<float>(v->turretHeading) / 65536.0f;
    if (slot == 2) vxPeriodForce(turret);
    else if (slot == 1 || slot == 3) vxPeriodForce(0.0f);
    else if (slot == 0) vxLinearForce(turret);
  }
  if (vxWeaponFire)
    vxWeaponFire(actor, m->tileX, m->tileY, m->subX, m->subY, kSlotMuzzle[slot], 0, 0, 0, 5, 1, gravity, drift, 1, 1,
                 exact, target, muzzleOnly);
  // The main gun's recoil rocks the hull along the barrel: the cosine of the turret heading goes
  // to pitch and the sine to roll. At heading 0 the whole 0x8000 goes to pitch and none to roll.
  if (slot == 0 && vxUnitTypeKind(unit) != 10) {
    const int32_t t = v->turretHeading;
    vxStepSpring(&v->pitchSpring, m->a + static_cast<int32_t>((int64_t{vxFixCos(t)} * 0x8000) >> 16));
    vxStepSpring(&v->rollSpring, m->b - static_cast<int32_t>((int64_t{vxFixSin(t)} * 0x8000) >> 16));
  }
  // Cleared so that a later shot cannot pick up this one's aim.
  setAimPoint(nullptr);
}

void vxFireSmokeDischarger(vxMovingObject* m) {
  ScapeActor* actor = actorOf(m);
  VehicleState* v = vxVehicleStateOf(m);
  if (!actor || !v) return;
  const int unit = unitOf(m);
  int32_t a;
  switch (vxUnitSmokeLauncher(unit)) {
    case 1: a = kSmokeMortar; break;
    case 2:
      if (vxUnitSide(unit) == 1) {
        a = kSmokeMortar;
        v->smokeMortarAim = 0;
      } else {
        // The rounds left choose the discharger: 6 or more take number 5, then 5 takes 4, down to
        // 1 taking 0. With none left nothing is fired.
        const int32_t rounds = vxUnitSmokeRounds(unit);
        if (rounds <= 0) return;
        a = std::min(rounds - 1, 5);
      }
      break;
    default: return;
  }
  const vxPhysicsRow& r = rowOf(v);
  // The mortar is fixed at 0x4000, which is 45 degrees on a 0x20000 circle, and takes its traverse
  // from the stored aim; the dischargers read both angles from the physics row.
  const int32_t elevation = a == kSmokeMortar ? 0x4000 : r.smokeElevation[a];
  const int32_t traverse = a == kSmokeMortar ? v->smokeMortarAim : r.smokeHeading[a];
  const int32_t gravity = vxAmmoIsHeOrMg() ? 60000 : 30000;
  if (vxWeaponFire)
    vxWeaponFire(actor, m->tileX, m->tileY, m->subX, m->subY, kSmokeMuzzle + a, elevation, traverse, 0, 5, 0,
                 gravity, 0, 1, 0, 1, nullptr, 0);
}

void vxFireMgMount(vxMovingObject* m, int32_t mount) {
  ScapeActor* actor = actorOf(m);
  if (!actor || mount < 0 || mount > 3) return;
  if (vxWeaponFire)
    vxWeaponFire(actor, m->tileX, m->tileY, m->subX, m->subY, kPartFirstMg + mount, 0, 0, 8, 5, 1, 0, 0, 1, 1, 1,
                 nullptr, 0);
}

void vxSetTurretHeading(vxMovingObject* m, int32_t heading) {
  VehicleState* v = vxVehicleStateOf(m);
  if (!v) return;
  // Stored even for a wreck, whose turret part is left in its last pose.
  v->turretHeading = heading;
  if (!vxUnitIsWrecked(unitOf(m))) posePart(actorOf(m), kPartTurret, 0, 0, heading);
}

void vxSetGunElevation(vxMovingObject* m, int32_t* elevation) {
  VehicleState* v = vxVehicleStateOf(m);
  // The caller's value is limited in place, so it reads back the elevation the gun really took.
  if (!v || !elevation) return;
  *elevation = limitElevation(rowOf(v), *elevation);
  v->gunElevation = *elevation;
  posePart(actorOf(m), kPartGun, *elevation, 0, 0);
}

void vxSetMgMount(vxMovingObject* m, int32_t mount, int32_t* a, int32_t* b) {
  VehicleState* v = vxVehicleStateOf(m);
  if (!v || !a || !b || mount < 0 || mount > 3) return;
  const int32_t limit = rowOf(v).mgTraverseLimit;
  for (int32_t* angle : {a, b}) {
    // Wrapped to a signed angle before limiting: 0x1F000 becomes -0x1000 and stays near the
    // centre, where clamping it directly would swing the mount to its positive stop.
    int32_t w = *angle % 0x20000;
    if (w > 0x10000) w -= 0x20000;
    if (w <= -0x10000) w += 0x20000;
    *angle = std::clamp(w, -std::abs(limit), std::abs(limit));
  }
  v->mgElevation[mount] = *a;
  v->mgHeading[mount] = *b;
  posePart(actorOf(m), kPartFirstMg + mount, *a, 0, *b);
}

void vxSetSmokeMortarAim(vxMovingObject* m, int32_t value) {
  if (VehicleState* v = vxVehicleStateOf(m)) v->smokeMortarAim = value;
}

int32_t vxTurretAngleToPoint(ScapeActor** actorSlot, int32_t mapX, int32_t mapY, int32_t height, uint16_t* out) {
  ScapeActor* actor = actorSlot ? *actorSlot : nullptr;
  vxMovingObject* m = vxMovingObjectOfActor(actor);
  if (!m) return 0;
  FixVector point = mapPointToView(mapX, mapY);
  point.z = height * 64;
  int32_t h, e;
  gunAnglesTo(m, point, &h, &e);
  // Halving maps the 0x20000 circle onto 16 bits, so 0x8000 for a quarter turn becomes 0x4000 and
  // the largest heading still fits in out.
  const int32_t angle = h / 2;
  if (out) *out = static_cast<uint16_t>(angle);
  return angle;
}

void vxSetTurretStep(vxMovingObject* m) {
  const int unit = unitOf(m);
  if (unit < 0 || unit != vxPlayerUnit) return;
  // The 16.16 form of 2 / traverse: a traverse of 4 gives 0.5, or 32768. The lower bound of 1
  // avoids a division by zero.
  vxTurretStep = static_cast<int32_t>(2.0 / std::max(rowOf(vxVehicleStateOf(m)).turretTraverse, 1) * 65536.0);
}

void vxOpenUnitHatch(vxMovingObject* m) { vxSetUnitHatchState(unitOf(m), 3); }
void vxCloseUnitHatch(vxMovingObject* m) { vxSetUnitHatchState(unitOf(m), 0); }

int32_t vxVehicleTurretHeading(vxMovingObject* m) {
  const VehicleState* v = vxVehicleStateOf(m);
  return v ? v->turretHeading : 0;
}
int32_t vxVehicleGunElevation(vxMovingObject* m) {
  const VehicleState* v = vxVehicleStateOf(m);
  return v ? v->gunElevation : 0;
}
void vxVehicleMgAngles(vxMovingObject* m, int32_t mount, int32_t* a, int32_t* b) {
  const VehicleState* v = vxVehicleStateOf(m);
  // An invalid mount or a missing state leaves both outputs untouched.
  if (!v || mount < 0 || mount > 3) return;
  if (a) *a = v->mgElevation[mount];
  if (b) *b = v->mgHeading[mount];
}
int32_t vxVehicleSmokeMortarAim(vxMovingObject* m) {
  const VehicleState* v = vxVehicleStateOf(m);
  return v ? v->smokeMortarAim : 0;
}
