// Target choice of a unit's gunner: whom to fight, with which gun and
// ammunition, where on the target to aim and where to drive for a line of fire.
#pragma once

#include <cstdint>

#include "ai/SarvathAI.h"

int AssignGunnerTarget(TUnit* unit);
int FindGunForAmmo(const TUnit* unit, int distance, int* slot, int kind);
int FindGunForAmmoMask(const TUnit* unit, int kindMask, int distance, int* slot, int* kind);
int FindSmokeGun(const TUnit* unit, int* slot, int* kind);
// 1 primary, 2 fallback (or the reach of a player-platoon target), 3 reach, 0 none.
int ChooseGunAndAmmo(const TUnit* unit, const TUnit* target, int distance, float armour, int* slot, int* kind,
                     int* slot2 = nullptr, int* kind2 = nullptr);
void CalcTargetLeadPoint(const AMMOCSV* ammo, const TUnit* shooter, const TUnit* target, int32_t* x, int32_t* y);
void ChooseAimPoint(TUnit* shooter, const TUnit* target, int slot, int32_t* x, int32_t* y, int32_t* z);
int FindFireLinePos(TUnit* unit, int32_t* x, int32_t* y);
