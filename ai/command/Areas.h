// Area occupants, the movement of a script row, the withdraw row, strong
// points and the unloading of carried infantry.
#pragma once

#include "ai/core/AIRecords.h"

void UpdateAreaOccupants(int count);
int IsUnitInArea(int unit, int area);
int CountPlatoonInAreaGroup(const TPlatoon* platoon, int area);
// Starts the movement of the platoon's current row with CurrentUnit stepping.
void StartRowMovement(TPlatoon* platoon);
int ChooseWithdrawRow(const TPlatoon* platoon);
int FindNearestStrongPoint(int area, const TUnit* unit);
void UnloadPlatoonInfantry(TPlatoon* platoon);
void UnloadUnitInfantry(TUnit* unit);

// Helpers shared by the script interpreter and the goals.
bool IsNamedArea(int area);
bool IsValidRow(int row);
bool IsValidScript(int script);
void AreaCentre(int area, int32_t& x, int32_t& y);
// Restarts the scan cursor (a new scenario).
void ResetAreaScan();
