// Gunnery: loads and their timing, aiming delays, hit numbers on the two-dice
// scale, the armour a target presents and how far a round penetrates.
#pragma once

#include "ai/SarvathAI.h"

// Loads type t into slot s (7: nothing).
void SelectAmmo(TUnit* unit, int slot, int type);
// Load time in ms; fresh is 1 when a new load or magazine starts.
int CalcLoadTime(TUnit* unit, int slot, int* fresh);
int CalcShotDelay(const TUnit* unit, int skip, int reengage, int distance);
int CalcHatchOpenDelay(const TUnit* unit);
// The number a two-dice roll must not exceed to hit: 2..12.
int CalcHitNumber(const TUnit* shooter, const TUnit* target, int slot);
float CalcEffectiveArmour(int shooter, int target, int zone);
// The same with the bearing from shooter to target already known.
float CalcEffectiveArmourAt(int shooter, int target, int zone, int bearing);
int GetPenetrationAtRange(const AMMOCSV* ammo, int metres);
int CalcMaxPenetrationRange(const AMMOCSV* ammo, float armour);
int GetAmmoMaxRange(const AMMOCSV* ammo);
// Refreshes bearing and distance of the pair word a -> b; returns its smoke value.
int UpdatePairGeometry(int a, int b);

// The pair word's parts: bearing (16-bit angle) and distance in tenths of a cell.
int GetUnitBearing(int a, int b);
int GetUnitDistance(int a, int b);
int UnitPairBearing(const TUnit* a, const TUnit* b);
int UnitPairDistance(const TUnit* a, const TUnit* b);

// Opens the hatch of an AI unit after a crew-dependent delay while it is not under fire.
void UpdateHatchTimer(TUnit* unit);
