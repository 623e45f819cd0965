/*
 * Turns unit type columns into one row of handling numbers per unit, then uses those rows to set
 * up and step vehicles. Rows start from a fixed template that the type readers overwrite where a
 * type exists. Setting up a vehicle picks its row by unit index, so the table should be built
 * first; until then set-up falls back to the template and the speed step returns its input. The
 * spring, follower and speed steps hold no state of their own: they work on structures the caller
 * passes in, which must be initialised before they are stepped.
 */
#include "PhysicsTable.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "ai/data/CSVRecords.h"
#include "engine/core/AIRecordAccess.h"
#include "engine/core/EngineLog.h"
#include "engine/host/EngineHost.h"
#include "engine/scape/UnitActors.h"
#include "engine/scape/vxscape.h"

vxPhysicsRow* vxPhysicsTable = nullptr;
vxPlayerControlState vxPlayerControls;

namespace {

constexpr int32_t kOne = 0x10000;
// At 6.4 units a metre, 36 km/h is 10 m/s, or 64 units a second.
constexpr float kKmhToUnits = 6.4f / 3.6f;
constexpr int32_t kSpringTemplate[6] = {0, 3276, 6553, 30, 30, 30};

constexpr vxPhysicsRow makeTemplate() {
  vxPhysicsRow r{};
  r.speedCeiling = 66.0f;
  r.roadSpeed = 60.0f;
  r.offRoadSpeed = 20.0f;
  r.accelDivisor = 120000.0f;
  r.brakeDivisor = 36000.0f;
  r.climbDrag = 50.0f;
  r.spareFloat = 14.0f;
  const int32_t gears[7] = {334233, 566231, 943718, 24 * kOne, 40 * kOne, 60 * kOne, 5 * kOne};  // 5.1 8.64 14.4
  for (int i = 0; i < 7; ++i) r.gearTopSpeed[i] = gears[i];
  r.forwardGears = 6;
  r.reverseGears = 1;
  r.gearTopRpm = 2500;
  r.maxRpm = 3000;
  r.gunMaxElevation = 6553;
  r.gunMinElevation = 3276;
  r.turretTraverse = 90;
  r.turnFactor = 0xA0000;
  r.mgTraverseLimit = 0;
  for (int i = 0; i < 6; ++i) r.pitchSpring[i] = r.rollSpring[i] = kSpringTemplate[i];
  r.trackTravelUp = r.trackTravelDown = 78643;
  for (int32_t& w : r.spareWords) w = 0x8000;
  for (int i = 0; i < 6; ++i) {
    r.smokeElevation[i] = -13107;
    r.smokeHeading[i] = i < 3 ? -16384 : 16384;
  }
  r.toppleResistance = 0x140000;
  r.fuelPerDistance = 1.0f;
  r.fuelCapacity = 100.0f;
  return r;
}

// Columns used as divisors or factors may be zero; 1 keeps the results finite and non-zero.
float orOne(float v) { return v == 0.0f ? 1.0f : v; }
int32_t speedUnits(float kmh) { return static_cast<int32_t>(kmh * kKmhToUnits * 65536.0f); }

// 16.16 product with a 64-bit intermediate.
int32_t mul16(int64_t a, int64_t b) { return static_cast<int32_t>((a * b) >> 16); }

}  // namespace

// Serves twice: as the start value of each built row and as the row for vehicles whose index or
// table is unusable.
const vxPhysicsRow physicsRowTemplate = makeTemplate();

float vxFrameSeconds() { return engineHost.frameFactor; }

// The second mount's arc counts only if its gun index is not 0xFF; otherwise the traverse limit
// becomes 0. Callers must fill the outputs first, since an early return leaves them as they were.
void vxTypeDriveParams(int unit, int32_t* road, int32_t* offRoad, int32_t* maxElevation, int32_t* minElevation,
                       int32_t* mgTraverse, int32_t* turret, int32_t* turning) {
  const UNITCSV* t = vxUnitTypeRecord(unit);
  if (!t) return;
  *road = speedUnits(t->MaxSpeed[0]);
  *offRoad = speedUnits(t->MaxSpeed[1]);
  *maxElevation = 2 * t->Mount[0].MaxElevation;
  *minElevation = 2 * t->Mount[0].MinElevation;
  *mgTraverse = t->Mount[1].GunIndex == 0xFF ? 0 : 2 * t->Mount[1].GunArc;
  *turret = t->TraverseTime;
  *turning = static_cast<int32_t>(t->TurnValue * 65536.0f);
}

void vxTypeEngineParams(int unit, int32_t* forward, int32_t* reverse, int32_t gearSpeeds[16], int32_t* topRpm,
                        int32_t* maxRpm) {
  const UNITCSV* t = vxUnitTypeRecord(unit);
  if (!t) return;
  *forward = t->GearsForward;
  *reverse = t->GearsReverse;
  // Writes all 16 places whatever the gear counts say, so nothing of the template's gear list
  // survives for a unit with a type.
  for (int i = 0; i < 16; ++i) gearSpeeds[i] = speedUnits(t->GearSpeed[i]);
  *topRpm = t->EngineSpeed[0];
  *maxRpm = t->EngineSpeed[1];
}

void vxTypeGearParams(int unit, float* divisor, float* numerator, float* factor, float* climb) {
  const UNITCSV* t = vxUnitTypeRecord(unit);
  if (!t) return;
  *divisor = static_cast<float>(t->DriveDivisor);
  *numerator = t->DriveValue[0];
  *factor = t->DriveValue[1];
  *climb = static_cast<float>(t->Climb);
}

// Fuel burnt per unit of range: a capacity of 300 and a range of 150 give 2.0. Unlike the other
// readers this one also writes its output when there is no type.
float vxTypeScaleParam(int unit, float* capacity) {
  const UNITCSV* t = vxUnitTypeRecord(unit);
  if (!t) {
    *capacity = 1.0f;
    return 1.0f;
  }
  *capacity = orOne(static_cast<float>(t->FuelCapacity));
  // The range column; a type without one keeps the ratio finite.
  const float range = orOne(static_cast<float>(t->Value144));
  // The ratio uses the raw column, so a type with capacity 0 burns nothing even though the
  // reported capacity is 1.
  return static_cast<float>(t->FuelCapacity) / range;
}

void vxBuildPhysicsTable() {
  // Lives as long as the process, so it is no bank's block and never freed.
  static vxPhysicsRow rows[kPhysicsRows];
  vxPhysicsTable = rows;
  for (int unit = 0; unit < kPhysicsRows; ++unit) {
    vxPhysicsRow& r = vxPhysicsTable[unit];
    // Starting from the template on each build keeps values of the previous scenario out of fields
    // that the new types do not supply.
    r = physicsRowTemplate;
    // Seeds for a unit without a type. They go through 16.16 because the reader writes fixed
    // point, and return to float below.
    int32_t road = speedUnits(r.roadSpeed), offRoad = speedUnits(r.offRoadSpeed), turning = r.turnFactor;
    vxTypeDriveParams(unit, &road, &offRoad, &r.gunMaxElevation, &r.gunMinElevation, &r.mgTraverseLimit,
                      &r.turretTraverse, &turning);
    r.roadSpeed = static_cast<float>(road) / 65536.0f;
    r.offRoadSpeed = static_cast<float>(offRoad) / 65536.0f;
    // The ceiling lies a tenth above road speed, 70.4 for 64, so the acceleration formula, which
    // reaches zero at the ceiling, still has pull left at road speed.
    r.speedCeiling = 1.1f * r.roadSpeed;
    r.turnFactor = turning < kOne ? kOne : turning;
    if (r.turretTraverse < 1) r.turretTraverse = 1;

    float divisor = 0, numerator = 0, factor = 0, climb = 0;
    vxTypeGearParams(unit, &divisor, &numerator, &factor, &climb);
    divisor = orOne(divisor), numerator = orOne(numerator), factor = orOne(factor), climb = orOne(climb);
    // These are divisors in the speed step, so smaller means stronger. With numerator 600, divisor
    // 40 and factor 0.5 the result is 90000; a seventh of it, about 12857, makes braking seven
    // times as strong as accelerating.
    r.accelDivisor = numerator / divisor * 12000.0f * factor;
    r.brakeDivisor = r.accelDivisor * 0.142857f;
    // Speed cubed over accelDivisor is the acceleration from standstill. Dividing by the
    // arctangent of climb/180 makes the pull of exactly that slope about cancel it, so climb sets
    // the steepest slope a standing vehicle can hold.
    r.climbDrag = r.speedCeiling * r.speedCeiling * r.speedCeiling / r.accelDivisor /
                  std::atan(climb * (1.0f / 180.0f));
    r.spareFloat = r.climbDrag / 3.0f;
    r.toppleResistance = static_cast<int32_t>(divisor * 65536.0f);

    int32_t forward = r.forwardGears, reverse = r.reverseGears;
    vxTypeEngineParams(unit, &forward, &reverse, r.gearTopSpeed, &r.gearTopRpm, &r.maxRpm);
    // The gear list has 16 places for both directions together.
    forward = std::clamp(forward, 0, 16);
    // Forward gears take their places first: 14 forward and 4 reverse leave 2 reverse.
    reverse = std::clamp(reverse, 0, 16 - forward);
    r.forwardGears = forward;
    r.reverseGears = reverse;
    // A unit without a type gets 1 for both fuel values here, not the template's capacity of 100.
    r.fuelPerDistance = vxTypeScaleParam(unit, &r.fuelCapacity);
  }
}

// The state is laid over raw storage in the local data, so growth beyond that storage must stop
// the build instead of overwriting its neighbours.
static_assert(sizeof(VehicleState) <= sizeof(ActorLocalData::simState));

// Returns a view into the actor's own storage, not a copy; the pointer is good only as long as the
// local data lives.
VehicleState* vxVehicleState(ActorLocalData* local) {
  return local ? reinterpret_cast<VehicleState*>(local->simState) : nullptr;
}

VehicleState* vxVehicleStateOf(vxMovingObject* slot) {
  if (!slot || !slot->actor) return nullptr;
  return vxVehicleState(static_cast<ActorLocalData*>(slot->actor->owner.get()));
}

namespace {

// Appends a marker; a full list keeps its first markers and says so once per vehicle.
void addMarker(VehicleMarker* list, int32_t& count, int capacity, int32_t part, int32_t vertex,
               const FixVector& p, bool& logged) {
  if (count >= capacity) {
    if (!logged) vxAddToLog("Error vxSetupVehiclePhysics", "too many markers");
    logged = true;
    return;
  }
  list[count++] = {part, vertex, {p.x, p.y, p.z}};
}

}  // namespace

void vxSetupVehicleState(VehicleState* v, const ScapeActor* actor, int unit) {
  // Must come before the springs and lists are filled, because it would wipe them; it also makes
  // the marker counts start at 0.
  std::memset(v, 0, sizeof *v);  // speed, angles, mounts, lists and flags start cleared
  v->physicsIndex = unit;
  const vxPhysicsRow& r = vxPhysicsTable && unit >= 0 && unit < kPhysicsRows ? vxPhysicsTable[unit]
                                                                             : physicsRowTemplate;
  const int32_t* p = r.pitchSpring;
  vxInitSpring(&v->pitchSpring, p[0], p[1], p[2], p[3], p[4], p[5]);
  p = r.rollSpring;
  vxInitSpring(&v->rollSpring, p[0], p[1], p[2], p[3], p[4], p[5]);
  v->fuelPerDistance = r.fuelPerDistance;
  // Springs and fuel use are set by now, so a vehicle without a model still has them and simply
  // has no markers.
  if (!actor || !actor->model || !actor->parts) return;
  bool logged = false;
  const uint32_t parts = actor->model->objectCount;
  for (uint32_t i = 0; i < parts; ++i) {
    // Markers are taken from the first level of detail, so the stored vertex indices count in that
    // list.
    const ModelLod& lod = actor->parts.get()[i].lods[0];
    const uint16_t* codes = lod.vertexCodes.get();
    const FixVector* vertices = lod.vertices.get();
    if (!codes || !vertices) continue;
    for (int32_t k = 0; k < lod.vertexCount; ++k) {
      const int32_t part = static_cast<int32_t>(i);
      // Just the low byte selects the marker; a code of 0x0107 is a contact like 0x07.
      switch (codes[k] & 0xFF) {
        case kMarkerContact:
          // The height goes in before addMarker raises the count, so both arrays share one index.
          // The guard repeats addMarker's limit to keep a full list from writing past the end.
          if (v->contactCount < kContactMarkers) v->contactRestHeight[v->contactCount] = vertices[k].z;
          addMarker(v->contacts, v->contactCount, kContactMarkers, part, k, vertices[k], logged);
          break;
        case kMarkerFollower:
          addMarker(v->followers, v->followerCount, kFollowerMarkers, part, k, vertices[k], logged);
          break;
        case kMarkerRearDust:
          addMarker(v->rearDust, v->rearDustCount, kDustMarkers, part, k, vertices[k], logged);
          break;
        case kMarkerFrontDust:
          addMarker(v->frontDust, v->frontDustCount, kDustMarkers, part, k, vertices[k], logged);
          break;
        default: break;
      }
    }
  }
}

void vxSetupVehiclePhysics(vxMovingObject* slot, int unit) {
  VehicleState* v = vxVehicleStateOf(slot);
  if (!v) return;
  vxSetupVehicleState(v, slot->actor.get(), unit);
  // Where the AI had the unit when its actor was made.
  v->lastAiX = slot->tileX * kOne - (slot->subX >> 6);
  // A tile is 64 units, so shifting 16.16 units right by 6 gives 16.16 tiles: 0x200000 becomes
  // 0x8000, half a tile. Y adds its sub-tile part where X subtracts it.
  v->lastAiY = slot->tileY * kOne + (slot->subY >> 6);
}

void vxInitSpring(vxSpring* s, int32_t start, int32_t stepLimit, int32_t offsetLimit, int32_t damping,
                  int32_t stiffness, int32_t stiffnessGain) {
  *s = {start, 0, 0, 0, stepLimit, offsetLimit, damping, stiffness, stiffnessGain};
}

// Moves position toward the input while offset holds what is still missing; after each step
// position + offset equals the input. From rest with the template's limits and 30 percent
// settings, a constant input of 1000 returns 0, 300 and 690.
int32_t vxStepSpring(vxSpring* s, int32_t input) {
  int32_t d = s->position + s->offset - input;
  const int32_t sign = d >= 0 ? 1 : -1;
  // A jump beyond stepLimit goes straight into the position and the rest is sprung: from rest,
  // 5000 with a limit of 3276 moves it 1724 at once.
  if (std::abs(d) > s->stepLimit) {
    s->position -= d - sign * s->stepLimit;
    d = sign * s->stepLimit;
  }
  if (std::abs(s->offset - d) > s->offsetLimit) {
    const int32_t e = sign * (s->offsetLimit - std::abs(s->offset));
    s->position -= d - e;
    d = e;
  }
  const int32_t o = s->offset - d;
  s->position += s->velocity;
  s->offset = o - s->velocity;
  // The position has already moved by the old velocity, so this clamp takes effect on the next
  // step.
  s->velocity = std::clamp(s->velocity, -s->offsetLimit, s->offsetLimit);
  // Damping is the share of velocity kept: 30 leaves 30 percent, and a higher value swings longer.
  s->velocity = static_cast<int32_t>(int64_t{s->velocity} * s->damping / 100);
  // A zero limit would divide by zero: no stiffening then.
  int64_t k = s->offsetLimit ? 100 * int64_t{std::abs(s->velocity)} / s->offsetLimit : 0;
  // The pull stiffens with speed: at full velocity the whole stiffnessGain is added to stiffness,
  // at rest none of it.
  k = s->stiffnessGain * k / 100;
  s->velocity += static_cast<int32_t>(int64_t{o} * (k + s->stiffness) / 100);
  return s->position;
}

void vxInitFollower(vxFollower* f, int32_t gain, int32_t minStep) { *f = {0, 0, 0, gain, minStep}; }
// Gain and minStep stay. The old value stays too but no longer matters, as the next step snaps to
// its target.
void vxResetFollower(vxFollower* f) {
  f->started = 0;
  f->lastStep = 0;
}

// Covers a share of the remaining way per call but lets the step grow only gradually. With gain
// and minStep 0.5, multiplier 1.0 and a target 16.0 away from rest, the steps are 0.5, 1.25 and
// 2.375.
int32_t vxStepFollower(vxFollower* f, int32_t target, int32_t multiplier) {
  if (!f->started) {
    f->started = 1;
    f->value = target;
    f->lastStep = 0;
    return target;
  }
  const int32_t toGo = target - f->value;
  int32_t step = mul16(toGo, mul16(multiplier, f->gain));
  // Shares of a small remainder would shrink without arriving; the minimum step closes the gap,
  // cut to the remainder so that this rule does not overshoot.
  if (std::abs(step) < f->minStep) {
    step = step < 0 ? -f->minStep : f->minStep;
    if (std::abs(step) > std::abs(toGo)) step = toGo;
  }
  const int32_t limit = std::abs(mul16(f->lastStep, f->gain)) + f->minStep;
  // This also limits braking: after a step of 4.0 with gain and minStep 0.5 the next is at least
  // 1.5, even on the target, so the value can run past it.
  step = std::clamp(step, f->lastStep - limit, f->lastStep + limit);
  f->lastStep = step;
  f->value += step;
  return f->value;
}

// Forward is negative, so the two halves mirror each other: demand beyond the present speed
// accelerates, demand short of it brakes. From standstill a positive demand starts at the brake
// rate.
int32_t vxStepVehicleSpeed(int physicsIndex, float v, float demand, float slope) {
  if (!vxPhysicsTable || physicsIndex < 0 || physicsIndex >= kPhysicsRows) return static_cast<int32_t>(v * 65536.0f);
  const vxPhysicsRow& r = vxPhysicsTable[physicsIndex];
  const float k = std::max(std::fabs(v) * 0.25f, 1.0f);
  float g = 0.0f;
  if (slope != 0.0f) {
    g = std::atan(slope) * r.climbDrag * vxFrameSeconds();
    // The pull is strengthened only when it works against the motion: at 8 units a second a climb
    // costs double, while a descent gains the plain amount.
    if ((slope > 0.0f && v >= 0.0f) || (slope < 0.0f && v < 0.0f)) g *= k;
  }
  const float w = v - g;
  // Fades toward the ceiling but has a floor of 1 unit per second squared, so the demand is still
  // reached. With the template's 66 and 120000 it is about 2.4 at rest; at 33 the formula gives
  // 0.9 and the floor applies.
  auto rate = [&](float divisor) {
    const float a = (r.speedCeiling * r.speedCeiling - w * w) / divisor * (r.speedCeiling - std::fabs(w));
    return std::max(a, 1.0f) * vxFrameSeconds();
  };
  float next;
  if (v <= 0.0f) {
    if (demand < w) {
      next = std::max(w - rate(r.accelDivisor), demand);
    } else {
      next = std::min(w + rate(r.brakeDivisor), demand);
      // Braking ends at a full stop; a change of direction waits for the next step.
      if (v < 0.0f && next > 0.0f) next = 0.0f;
    }
  } else if (demand >= w) {
    next = std::min(w + rate(r.accelDivisor), demand);
  } else {
    next = std::max(w - rate(r.brakeDivisor), demand);
    if (next < 0.0f) next = 0.0f;
  }
  return static_cast<int32_t>(next * 65536.0f);
}

int32_t vxStepVehicleSpeed(const VehicleState* state, float v, float demand, float slope) {
  return vxStepVehicleSpeed(state ? state->physicsIndex : -1, v, demand, slope);
}

void vxInitPlayerControls() {
  vxInitFollower(&vxPlayerControls.viewTurnFollower, 0x1999, 0x400);
  vxInitFollower(&vxPlayerControls.viewSwayFollower, 0x8000, 0x8000);
  vxInitFollower(&vxPlayerControls.viewHeightFollower, 0x8000, 0x20000);
}

int vxResetFollowersForSpeed(const int32_t* vehicleSpeed) {
  vxResetFollower(&vxPlayerControls.viewSwayFollower);
  vxResetFollower(&vxPlayerControls.viewHeightFollower);
  vxResetFollower(&vxPlayerControls.viewTurnFollower);
  if (!vehicleSpeed) return 0;
  vxFollower& sway = vxPlayerControls.viewSwayFollower;
  // Marked as started so the next step does not snap to its target; the current speed as last step
  // keeps the motion continuous.
  sway.started = 1;
  sway.value = 0;
  sway.lastStep = *vehicleSpeed;
  return 1;
}

int vxResetVehicleControls(vxMovingObject* slot) {
  const VehicleState* v = vxVehicleStateOf(slot);
  return vxResetFollowersForSpeed(v ? &v->speed : nullptr);
}

void vxFollowWithReset(int32_t* value) {
  vxFollower& f = vxPlayerControls.viewHeightFollower;
  // A gap above 64 units is taken as a jump and snapped to, not glided across. The 64-bit
  // difference cannot overflow.
  if (std::abs(int64_t{*value} - f.value) > 64 * int64_t{kOne}) vxResetFollower(&f);
  *value = vxStepFollower(&f, *value, kOne);
}

int32_t vxNoOpHook(int32_t a, int32_t) { return a; }
