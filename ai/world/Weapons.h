// Guns, ammunition records and round counts of the units.
#pragma once

#include "ai/SarvathAI.h"

constexpr int AMMO_NONE = 7;  // an empty breech or no ammunition chosen

// Sets up the five gun slots of one unit: guns, ammunition by date (or from
// the campaign file for the player's tanks) and round counts.
void InitWeapons(TUnit* unit);
// Guns, armour and target class of every unit; computer units get double
// rounds of the gun ammunition outside network games.
void LoadAmmoInit();
// 1 when slot s has no round of kind t left (the loaded round counts).
int IsOutOfAmmo(const TUnit* unit, int slot, int kind);
// Changes the (linked) count: by percent when percent is non-zero, else by
// one load in the direction of amount's sign. Returns the new count.
int ChangeAmmoCount(TUnit* unit, int slot, int kind, int amount, int percent);
// The gun records of a gun's ammunition list: first and one past the last.
bool AmmoListOf(const TUnit* unit, const GUNCSV* gun, const AMMOCSV** first, const AMMOCSV** end);
