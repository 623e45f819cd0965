// The player's orders to the platoon of his own tank, as the engine sends
// them by code once per key or mouse command.
#pragma once

#include "ai/core/AIRecords.h"

extern int32_t PlatoonOrderMode;
extern int32_t SelectedPlatoon;

// A new game: order mode off, the player's own platoon selected.
void ResetOrders();
int CmdSelectAmmo(TUnit* unit, int slot, int value);
void SetTimeCompression(int on);
int HasPartFlag2(const TUnit* unit);
int CheckCrewCanAct(const TUnit* unit);
int CheckGunnerCanAct(const TUnit* unit, int flag);
void SetFormationDriveMode(TUnit* unit);

extern "C" BR_EXPORT void AICommand(int32_t code);
extern "C" BR_EXPORT void _AICommand(int32_t code);
