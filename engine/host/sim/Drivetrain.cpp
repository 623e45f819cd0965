/*
 * Turns the player's speed demand into a drive demand, keeps the engine's rpm, oil and water up to
 * date, drives the gauges and burns fuel. In a player's frame vxDriveDemand, vxTerrainSpeedLimit
 * and vxUpdateDrivetrain run in that order, each taking the demand the one before returned;
 * vxConsumeFuel and vxApplyLugging follow. Engine state is shared through vxPlayerControls and the
 * gear through commands, while vxConsumeFuel serves AI vehicles too. Speeds are 16.16 and demands
 * are floats in whole units, both negative when driving forward.
 */
#include "Drivetrain.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "PhysicsTable.h"
#include "ai/core/GlobalRecords.h"
#include "engine/core/AIEntries.h"
#include "engine/core/AIRecordAccess.h"
#include "engine/core/EngineState.h"
#include "engine/host/Commands.h"
#include "engine/host/GameMessages.h"
#include "engine/host/HostNeighbours.h"
#include "engine/scape/ScapeNeighbours.h"

const uint8_t vxRoadClassTable[16] = {1, 0, 0, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1};

namespace {

constexpr int kRealismOverheat = 12, kRealismManualGears = 13, kRealismNoFuel = 14;
constexpr int kCockpitSmokeEffect = 58, kCockpitSmokeMarker = 90;
enum Instrument { kWaterGauge = 28, kOilTempGauge = 29, kOilPressureGauge = 30, kSpeedGauge = 32, kRpmGauge = 33 };

bool realism(int n) { return engineScenario.realismSettings[n] != 0; }

// Null without a physics table or for an index outside it, so each caller picks its own fallback:
// no demand, an unchanged demand or a gauge at rest.
const vxPhysicsRow* rowOf(int index) {
  return vxPhysicsTable && index >= 0 && index < kPhysicsRows ? &vxPhysicsTable[index] : nullptr;
}

// A gear's top speed as a float; a gear without one counts as 1 unit/s so
// that no ratio divides by zero.
float gearSpeed(int32_t top) { return top > 0 ? top / 65536.0f : 1.0f; }

void setInstrument(int instrument, int level) {
  vxNeighbour(hostNeighbours.vehicles.setInstrumentLevel, instrument, std::clamp(level, 0, 14));
}

void debugLine(int y, const char* label, const char* value) {
  if (!commands.debugText) return;
  vxNeighbour(scapeNeighbours.debugText, 0, y, label);
  vxNeighbour(scapeNeighbours.debugText, 160, y, value);
}

}  // namespace

float vxUnitFuel(int unit) {
  TUnit* u = vxUnitRecord(unit);
  if (!u || !vxUnitPlayerPlatoon(unit)) return 100.0f;
  return u->Fuel;
}

// A level for a unit outside the player's platoon is dropped, which lets vxConsumeFuel call this
// for every vehicle without asking first.
void vxSetUnitFuel(int unit, float level) {
  if (TUnit* u = vxUnitRecord(unit); u && vxUnitPlayerPlatoon(unit)) u->Fuel = level;
}

int vxPlayerDamageStatus() {
  using GetDamageStatus = int (*)(const TUnit*, int);
  TUnit* u = vxUnitRecord(vxPlayerUnit);
  // The AI function is looked up by name at each call; without it or without a unit record the
  // vehicle counts as undamaged.
  auto status = u ? vxAIFunction<GetDamageStatus>("_GetDamageStatus") : nullptr;
  return status ? status(u, 1) : 0;
}

int32_t vxWeatherPercent() {
  const int32_t kind = _mg.WeatherKind;
  return kind == 2 || kind == 3 ? _mg.WeatherPercent : 100;
}

bool vxAutomaticGears() { return commands.automatic == 1 && !realism(kRealismManualGears); }

// Automatic mode only clamps the demand, with reverse held to a fifth of the road speed. Manual
// mode treats the demand as a throttle: a positive value becomes 0, the gear sets the top, and the
// gear's sign sets the direction of the result.
float vxDriveDemand(int physicsIndex, int32_t speed) {
  const vxPhysicsRow* r = rowOf(physicsIndex);
  if (!r) return 0.0f;
  vxPlayerControlState& e = vxPlayerControls;
  const float road = r->roadSpeed;
  float d = commands.speedDemand / 65536.0f;
  if (vxAutomaticGears()) return std::clamp(d, -road, 0.2f * road);

  commands.gear = std::clamp(commands.gear, -r->reverseGears, r->forwardGears);
  const int gear = commands.gear;
  float ratio = 1.0f;
  float top = 1.0f;
  if (gear > 0) top = gearSpeed(r->gearTopSpeed[gear - 1]);
  // Reverse gears follow the forward ones in the same array. With 4 forward gears, gear -1 reads
  // index 4 and gear -2 index 5.
  if (gear < 0) top = gearSpeed(r->gearTopSpeed[r->forwardGears - gear - 1]);
  if (gear != 0) ratio = road / top;
  // Scales the throttle to the gear, with a tenth to spare. Road speed 20 and a gear top of 5 give
  // ratio 4 and scale 0.275, so the demand bottoms out at -5.5.
  const float scale = ratio != 0.0f ? 1.1f / ratio : 0.0f;
  d *= scale;
  if (d > 0.0f) d = 0.0f;
  d = std::max(d, -road * scale);
  const float v = speed / 65536.0f;
  if (gear == 0) {
    // In neutral the throttle alone revs the engine: a scaled demand equal to the road speed gives
    // 1.2 times maxRpm, which the rpm gauge clamps.
    e.engineRpm = road != 0.0f ? static_cast<int32_t>(d / -road * r->maxRpm * 1.2f) : 0;
    d = 0.0f;
  } else if (gear > 0) {
    e.engineRpm = static_cast<int32_t>(-v / top * r->maxRpm);
  } else {
    d = -d;
    e.engineRpm = static_cast<int32_t>(v / top * r->maxRpm);
  }
  // The idle floor applies with the engine off as well; vxUpdateDrivetrain then sets the rpm to 0.
  e.engineRpm = std::max(e.engineRpm, 300);
  if (gear == 0 || !commands.engineOn) d = 0.0f;
  // A gear set against the present direction of travel drops to neutral, so the vehicle has to
  // stop before it can be driven the other way.
  if ((speed < 0 && gear < 0) || (speed > 0 && gear > 0)) {
    commands.gear = 0;
    d = 0.0f;
  }
  return d;
}

float vxTerrainSpeedLimit(uint16_t word, float d, int physicsIndex) {
  const vxPhysicsRow* r = rowOf(physicsIndex);
  if (!r) return d;
  const int grade = word >> 8 & 0xF;
  const float f = static_cast<float>(16 - grade);
  const int damage = vxPlayerDamageStatus();
  int32_t c = damage & 4 ? vxCrewSkill(0, 2) : (vxCrewSkill(0, 0) >> 2) + vxCrewSkill(4, 2);
  // Crew skill becomes 0 to 20, which moves the limit between 90 and 110 percent.
  c = std::clamp(c, 0, 100) / 5;
  float e = vxRoadClassTable[vxGroundClass(word)] ? -r->offRoadSpeed * f * 0.0625f * vxWeatherPercent() * 0.01f
                                                  : -r->roadSpeed * f * 0.0625f;
  e = e * static_cast<float>(c + 90) * 0.01f;
  // The limit is negative, so it holds back forward driving only; a reverse demand passes
  // unchanged. On a road class, road speed 20, grade 8 and a skill of 50 give -20 * 8/16 * 100% =
  // -10.
  return std::max(d, e);
}

// Picks the lowest gear whose top speed lies above the speed, or the last gear if none does. With
// forward tops of 5, 10 and 20, a speed of -7 gives gear 2. Standing still gives neutral.
int32_t vxGearForSpeed(int physicsIndex, int32_t speed) {
  const vxPhysicsRow* r = rowOf(physicsIndex);
  if (!r || speed == 0) return 0;
  const int64_t magnitude = std::abs(int64_t{speed});
  if (speed < 0) {
    for (int i = 0; i < r->forwardGears; ++i)
      if (r->gearTopSpeed[i] > magnitude) return i + 1;
    return r->forwardGears;
  }
  for (int j = 0; j < r->reverseGears; ++j)
    if (speed < r->gearTopSpeed[r->forwardGears + j]) return -(j + 1);
  return -r->reverseGears;
}

namespace {

// Engine speed in automatic mode: |speed| against the chosen gear's top speed
// in the 16.16 steps the gauges were tuned with.
int32_t automaticRpm(const vxPhysicsRow& r, int32_t speed, int gear) {
  if (gear == 0) return 0;
  const int index = gear > 0 ? gear - 1 : r.forwardGears - gear - 1;
  const int64_t top = r.gearTopSpeed[index];
  if (top <= 0) return 0;  // a gear without a top speed shows no rpm rather than dividing by zero
  const int64_t magnitude = std::abs(int64_t{speed});
  // The 65536 and the shift cancel, leaving |speed| * (gearTopRpm / 16); the last shift multiplies
  // by 16 again. At half the gear's top speed a gearTopRpm of 2400 gives 150 * 0.5 * 16 = 1200.
  const int64_t m = (magnitude * (int64_t{r.gearTopRpm >> 4} * 65536)) >> 16;
  return static_cast<int32_t>(((m << 16) / top) >> 12);
}

bool partsBroken() { return vxPlayerPartStatus(0) || vxPlayerPartStatus(5) || vxPlayerPartStatus(8); }

}  // namespace

int vxIsCockpitView() {
  switch (engineScenario.viewType) {
    case 0: case 1: case 2: case 3: case 4: case 7: case 8: case 14: case 15: case 16: case 17: case 18: case 19:
      return 1;
    default:
      return 0;
  }
}

void vxShowRpmGauge(int broken) {
  // The unit number doubles as the row index here, as it does in vxConsumeFuel.
  const vxPhysicsRow* r = rowOf(vxPlayerUnit);
  const int32_t maxRpm = r && r->maxRpm > 0 ? r->maxRpm : 1;
  const int32_t rpm = std::clamp(vxPlayerControls.engineRpm, 0, maxRpm);
  setInstrument(kRpmGauge, broken ? 15 : static_cast<int>(int64_t{rpm} * 14 / maxRpm));
}

void vxShowSpeedGauge(int broken, int physicsIndex, int32_t speed) {
  const vxPhysicsRow* r = rowOf(physicsIndex);
  const float road = r ? r->roadSpeed : 0.0f;
  // Whole units only, and reverse reads as 0. At -7.9 with a road speed of 20 the level is 7 * 14
  // / 20, cut to 4.
  float v = static_cast<float>(static_cast<int32_t>(-speed / 65536.0f));
  v = std::max(std::min(v, road), 0.0f);
  setInstrument(kSpeedGauge, broken ? 15 : road > 0.0f ? static_cast<int>(v * 14.0f / road) : 0);
}

void vxShowOilPressureGauge(int broken) {
  setInstrument(kOilPressureGauge, broken ? 15 : vxPlayerControls.oilPressure * 14 / 70);
}
void vxShowWaterTempGauge(int broken) {
  setInstrument(kWaterGauge, broken ? 15 : static_cast<int>(vxPlayerControls.waterTemp * 14.0f * 0.01f));
}
void vxShowOilTempGauge(int broken) {
  setInstrument(kOilTempGauge, broken ? 15 : static_cast<int>(vxPlayerControls.oilTemp * 14.0f * 0.01f));
}

int vxInstrumentsDamaged() { return partsBroken() ? 1 : 0; }

void vxBreakInstruments() {
  vxPlayerControlState& e = vxPlayerControls;
  // The smoke is attached once, while the levels below are set again on each call.
  if (!e.instrumentsSmoking) {
    e.instrumentsSmoking = 1;
    vxNeighbour(hostNeighbours.vehicles.attachCockpitEmitter, kCockpitSmokeEffect, kCockpitSmokeMarker);
  }
  for (int i : {88, 89, 90}) vxNeighbour(hostNeighbours.vehicles.setInstrumentLevel, i, 15);
}

float vxUpdateDrivetrain(ScapeActor*, VehicleState*, int physicsIndex, float d, int32_t speed, uint16_t) {
  const vxPhysicsRow* r = rowOf(physicsIndex);
  if (!r) return d;
  vxPlayerControlState& e = vxPlayerControls;
  // Needed although vxDriveDemand checks the engine too, because its automatic branch returns
  // before that check.
  if (!commands.engineOn) d = 0.0f;
  if (vxAutomaticGears()) {
    commands.gear = vxGearForSpeed(physicsIndex, speed);
    e.engineRpm = automaticRpm(*r, speed, commands.gear);
  }
  if (commands.engineOn) {
    e.oilPressure = std::min(e.oilPressure + 1, 50);
  } else {
    e.engineRpm = 0;
    e.oilPressure = std::max(e.oilPressure - 1, 0);
  }
  const float maxRpm = r->maxRpm > 0 ? static_cast<float>(r->maxRpm) : 1.0f;
  // A running engine settles at 30 degrees plus up to 70 for full rpm. Oil at 30 with a target of
  // 100 warms by about 3.5 a second at first; racing beyond maxRpm pushes the target over 100.
  const float target = e.engineRpm / maxRpm * 70.0f + (commands.engineOn ? 30.0f : 0.0f);
  e.oilTemp += (target - e.oilTemp) * 0.05f * vxFrameSeconds();
  // Two thresholds form a latch: an engine that overheats above 100 gives no drive until its oil
  // has cooled below 70.
  if (e.oilTemp < 70.0f) e.engineOverheated = 0;
  if (e.oilTemp > 100.0f && realism(kRealismOverheat)) e.engineOverheated = 1;
  if (e.engineOverheated) d = 0.0f;
  // Water trails the oil at a fifth of the oil's own rate, so it has to follow the oil update.
  e.waterTemp += (e.oilTemp - e.waterTemp) * 0.01f * vxFrameSeconds();

  if (vxIsCockpitView()) {
    const int broken = vxInstrumentsDamaged();
    if (broken) vxBreakInstruments();
    vxShowRpmGauge(broken);
    vxShowSpeedGauge(broken, physicsIndex, speed);
    vxShowOilPressureGauge(broken);
    vxShowWaterTempGauge(broken);
    vxShowOilTempGauge(broken);
  }
  if (commands.debugText) {
    char text[64];
    std::snprintf(text, sizeof text, " %d   ", e.engineRpm);
    debugLine(240, " RPM ", text);
    std::snprintf(text, sizeof text, " %.2f   ", vxUnitFuel(physicsIndex));
    debugLine(260, " Fuell Level ", text);
    std::snprintf(text, sizeof text, " %f   ", e.waterTemp);
    debugLine(280, " WaterTemp (0-100) ", text);
    std::snprintf(text, sizeof text, " %f   ", e.oilTemp);
    debugLine(300, " Oil Temp (0-100) ", text);
    std::snprintf(text, sizeof text, " %03d   ", e.oilPressure);
    debugLine(320, "  Oil Pressure (0-100) ", text);
    std::snprintf(text, sizeof text, " %d   ", commands.gear);
    debugLine(340, " Gear ", text);
    std::snprintf(text, sizeof text, " %f   ", speed / 65536.0f);
    debugLine(360, " Speed ", text);
  }
  return d;
}

void vxConsumeFuel(const VehicleState* state, uint16_t word, int64_t s) {
  if (realism(kRealismNoFuel) || !state) return;
  const int unit = state->physicsIndex;
  // Undoes the scaling of s. A movement of one unit is 0x10000 >> 9 = 128, squared 16384; divided
  // by 65536 that is 0.25, whose root doubled is 1.
  float dist = std::sqrt(static_cast<float>(s) / 65536.0f) * 2.0f;
  if (vxRoadClassTable[vxGroundClass(word)]) dist *= 2.0f;
  const float burn = dist * (1.0f / 3600.0f) * 0.625f * state->fuelPerDistance;
  const float old = vxUnitFuel(unit);
  float next = old - burn;
  const bool player = unit == vxPlayerUnit;
  if (next < 0.0f) {
    // Sent only on the step that empties the tank, since afterwards the old level is already 0.
    if (player && old > 0.0f) vxSendGameMessage(713);
    next = 0.0f;
  }
  if (player) {
    const vxPhysicsRow* r = rowOf(unit);
    const float capacity = r && r->fuelCapacity != 0.0f ? r->fuelCapacity : 1.0f;
    const int32_t a = static_cast<int32_t>(old / capacity * 10.0f);
    const int32_t b = static_cast<int32_t>(next / capacity * 10.0f);
    // Reports each tenth of the capacity as it is left: going from 52 to 49.9 percent changes 5 to
    // 4 and sends 50.
    if (a != b) vxSendGameMessage2(716, a * 10);
  }
  vxSetUnitFuel(unit, next);
}

// Writes the penalty into the shared table row, 20000 for each gear too high, so a missed restore
// would add up frame after frame. Automatic mode gets no penalty, because its gear comes from the
// same vxGearForSpeed. Without a row it returns 0 and changes nothing.
float vxApplyLugging(int physicsIndex, int32_t speed) {
  const vxPhysicsRow* r = rowOf(physicsIndex);
  if (!r) return 0.0f;
  const float saved = r->accelDivisor;
  const int over = commands.gear - vxGearForSpeed(physicsIndex, speed);
  if (over > 0) vxPhysicsTable[physicsIndex].accelDivisor += 20000.0f * static_cast<float>(over);
  return saved;
}
