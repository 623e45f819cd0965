// The engine's only way into the AI library's records: one small accessor per
// field of a unit, its type, its platoon, its crew or the global record. The
// record layouts stay in this one place. Live accessors answer their default
// for a unit without a type (state 0) or outside 0..63 instead of reading it.
#pragma once

#include <cstdint>

#include "ai/core/AIRecords.h"
#include "ai/data/CSVRecords.h"

constexpr int kUnitCount = 64;

// The player's unit, remembered when its vehicle's actor is made (-1 none).
extern int32_t vxPlayerUnit;

// ---------------------------------------------------------------- units
int vxUnitCount();
TUnit* vxUnitRecord(int unit);  // null outside 0..63 or without unit records
int vxUnitState(int unit);
int vxUnitSide(int unit);
int vxPlayerSide();
bool vxUnitHasType(int unit);
void vxUnitPosition(int unit, int32_t* x, int32_t* y, uint16_t* heading, uint16_t* gun);
int32_t vxUnitTurretAngle(int unit);
void vxStoreUnitMotion(int unit, int32_t x, int32_t y, int32_t height, uint16_t heading, uint16_t gun,
                       uint16_t turret);
void vxSetUnitMatrix(int unit, const int32_t matrix[16]);
int vxUnitIsWrecked(int unit);
void vxFlagUnit(int unit);
int vxUnitFlagsCheck(int unit);
float vxUnitSpeedLimit(int unit);
void vxSetUnitSpeedLimit(int unit, float limit);
int32_t vxUnitArmour(int unit, int structure, int sector);
void vxUnitAmmoCounts(int unit, int32_t* ap, int32_t* apds, int32_t* he, int32_t* hes, int32_t* smoke);
int32_t vxUnitSmokeRounds(int unit);
int vxUnitSmokeLauncher(int unit);
int vxUnitPartStatus(int unit, int part);
void vxSetComponentDamage(int unit, int status, int component);
uint32_t* vxUnitEngageMask(int unit);  // two words, bit j = unit j
uint8_t* vxUnitDestruction(int unit);  // bytes A, B, C
int vxUnitViewpoint(int unit);
int vxUnitOwnVehicle(int unit);
int vxUnitPlayerPlatoon(int unit);
void vxUnitAimPoint(int unit, int32_t* x, int32_t* y, int32_t* height);
void vxSetUnitAimBearing(int unit, uint16_t bearing);
uint16_t vxUnitModification(int unit, int slot);
void vxSetUnitModelPointers(int unit, uint32_t model, uint32_t turret, uint32_t gun);
// First two target slots: the unit in the slot, -1 when the slot is not in use.
int vxUnitTargetSlot(int unit, int slot);
// Weapon slot 0..4 of an active unit: state byte, target word, second value,
// exact flag and the two counters; outputs untouched for an inactive unit.
void vxUnitGunSlotInfo(int unit, int slot, int32_t* state, int32_t* target, int32_t* second, int32_t* exact,
                       int32_t* counter1, int32_t* counter2);
void vxSetUnitGunSlot(int unit, int slot, int32_t state, int32_t target);
// An active unit's requested infantry state and soldiers standing; untouched otherwise.
void vxUnitClassBytes(int unit, int32_t* requested, int32_t* standing);
// Hatch state: 0 closed, 1 close request, 2 open request, 3 open.
int vxUnitHatchState(int unit);
void vxSetUnitHatchState(int unit, int state);
int vxHatchOpen();  // the player's hatch is open

// ---------------------------------------------------------------- unit types
UNITCSV* vxUnitTypeRecord(int unit);
int vxUnitTypeKind(int unit);  // -1 without type
int vxUnitIsInfantry(int unit);
int vxUnitIsFootUnit(int unit);
const char* vxUnitTypeName(int unit, int* nation);
const char* vxUnitTypeText(int unit);
// The player type's texture-library name without its extension; null without type.
const char* vxPlayerTextureLibName();
int vxPlayerTypeFlag();
int vxUnitTypeFlagA(int unit);
int vxUnitTypeFlagB(int unit);

// ---------------------------------------------------------------- player and platoon
MYCREWMEMBER* vxPlayerCrew();
int32_t vxCrewSkill(int station, int k);
int vxPlayerPartStatus(int part);
int vxPlayerUnitCheck();
int vxPlayerSightDamaged();
int vxPlayerMgSightDamaged();
void vxMarkAimChanged();
int vxPlayerPlatoonMode();
const char* vxUnitPlatoonName(int unit);
// Map and target label; null for a unit of state 0. Message texts come from `text`.
const char* vxUnitLabel(int unit, const char* (*text)(int id));
int vxWingmanNumber(int unit);
int vxIsWingmanSelected(int n);
void vxSelectWingman(int n);
void vxDeselectWingman(int n);
int vxPlatoonPanelInfo(int n);

// ---------------------------------------------------------------- global record and tables
void vxSaveOrderTarget();
void vxRestoreOrderTarget();
void vxSetOrderTargetUnit(int unit);  // -1: none
// Visibility percentage from the weather; stored in _mg and returned.
int32_t vxSetVisibilityRange(int type, int32_t range, int32_t strength);
int vxCurrentWeather(int32_t* a, int32_t* b);
int vxIsNetworkGame();
int vxIsVideoPlayback();
int vxIsVideoRecording();
const char* vxAreaNameAt(int32_t mapX, int32_t mapY);
// Spotting: any of bits 26-31 (clear line of sight) of [i][j]; bit 2 of the player's row.
int vxUnitSees(int i, int j);
int vxPlayerSeesUnit(int j);
int vxUnitSpotted(int observer, int target);  // bit 0

// The engine's one random sequence, shared by every draw so a run repeats:
// 0 .. n-1. The seed can be read (barrage scatter) and set (tests).
uint32_t vxRandom(uint32_t n);
uint32_t vxRandomSeed();
void vxSeedRandom(uint32_t seed);
inline constexpr uint32_t kRandomStartSeed = 0x1FE25A9Bu;
