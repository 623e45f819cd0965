// The engine's reading of the AI's spotting matrix (row = observer, column =
// observed unit) and the player's target commands: mark the most threatening
// or nearest enemy, cycle through the candidates, pick the one at the centre.
#pragma once

#include <cstdint>
#include <functional>

struct ScapeActor;

int vxUnitSpotLevelSet(int i, int j);
int vxUnitSpotsActor(int unit, const ScapeActor* actor);
int vxPlayerSpotsUnit(int n);
int vxPlayerHasLineOfSight(int n);
int vxPlayerKnowsUnit(int n);
void vxSideKnownUnits(int side, uint8_t known[64]);
// Signed byte 15 of entry n of unit u's contact table; -1 without one.
int vxUnitLinkedValue(int u, int n);

enum TargetMode : int32_t { kTargetNone = 0, kTargetByDistance = 1, kTargetByThreat = 2 };

struct TargetCycle {
  int32_t table[64];  // ranking value per unit, -1 not a candidate
  int32_t mode;
  int32_t cycling;  // the unit the cycle continues from
};
extern TargetCycle targetCycle;

void vxFillThreatValues();
void vxFillTargetDistances();
int vxFirstTargetInTable();
int vxLastTargetInTable();
void vxMarkThreat();
void vxMarkNearestTarget();
void vxNextTarget();
void vxPreviousTarget();
void vxMarkCenterTarget();

// Where a chosen target goes; the host's target selection unless replaced.
extern std::function<void(ScapeActor* actor)> vxTargetSelect;
