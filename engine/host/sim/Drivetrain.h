// The player vehicle's engine, gearbox and instruments, the terrain and crew
// limit on its demand, and the fuel every vehicle burns as it moves.
#pragma once

#include <cstdint>

struct ScapeActor;
struct VehicleState;

// Ground word: class in bits 12..15, grade in bits 8..11, sink in bits 4..7.
inline int vxGroundClass(uint16_t word) { return word >> 12 & 0xF; }
// Classes 1 and 2 are road (0), every other class off-road (1).
extern const uint8_t vxRoadClassTable[16];

// The unit's fuel (the type's capacity scale); units outside the player's
// platoon do not keep fuel and always have 100.
float vxUnitFuel(int unit);
void vxSetUnitFuel(int unit, float level);
// The player unit's damage status word 1 (bit 0, 1: a track, bit 2: the driver); 0 without the AI.
int vxPlayerDamageStatus();
// The weather percentage (100 in clear weather).
int32_t vxWeatherPercent();

// Automatic selection is asked for and not overridden by the manual-gearbox realism switch.
bool vxAutomaticGears();
// The drive demand (world units per second, negative forward) from the
// player's speed demand, gear and engine; manual mode also sets the rpm.
float vxDriveDemand(int physicsIndex, int32_t speed);
float vxTerrainSpeedLimit(uint16_t word, float demand, int physicsIndex);
float vxUpdateDrivetrain(ScapeActor* actor, VehicleState* state, int physicsIndex, float demand, int32_t speed,
                         uint16_t word);
// s = (dx >> 9)^2 + (dy >> 9)^2 of the frame's 16.16 movement.
void vxConsumeFuel(const VehicleState* state, uint16_t word, int64_t s);
int32_t vxGearForSpeed(int physicsIndex, int32_t speed);
// The lugging penalty: too high a gear for the speed slows the acceleration
// for this frame only. Returns the divisor to restore at the frame's end.
float vxApplyLugging(int physicsIndex, int32_t speed);

int vxIsCockpitView();
void vxShowRpmGauge(int broken);
void vxShowSpeedGauge(int broken, int physicsIndex, int32_t speed);
void vxShowOilPressureGauge(int broken);
void vxShowWaterTempGauge(int broken);
void vxShowOilTempGauge(int broken);
int vxInstrumentsDamaged();
void vxBreakInstruments();
