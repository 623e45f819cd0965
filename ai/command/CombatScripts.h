// The combat-script interpreter: every platoon tests the events of its
// scripts, runs the rows of the chosen one and watches each row to its end.
#pragma once

#include "ai/core/AIRecords.h"
#include "ai/data/SCNFileLoader.h"

// A unit list has the user-defined groups' shape: a count and 64 unit
// indices, 0xFF where there is none.
using TUnitList = TUserDefGroup;

void CombatScriptHandling(TPlatoon* platoon);
void CheckEvent(TPlatoon* platoon);
void InitAlwaysScripts(TPlatoon* platoon);
const TUnitList& ResolveUnitList(int32_t code);
int IsEngageLimitReached(const TUnit* unit, int row);
// Appends one strike request; 0 when the row names nothing to strike or the queue is full.
int RequestArtilleryStrike(const TCombatScriptRow* row);
void CombatScriptStatus_GenerateOrders(TPlatoon* platoon);
void CombatScriptStatus_CheckRow(TPlatoon* platoon);
// Forgets which bad parameters were logged (a new scenario).
void ResetCombatScripts();
