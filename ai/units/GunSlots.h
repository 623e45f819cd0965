// The five gun-task slots of a unit (main gun, bow MG, turret MG, AA MG,
// smoke): an order becomes an aim, the slot lays, the engine fires it, and
// the shot is booked. Loading and reload timers run here too.
#pragma once

#include <cstdint>

#include "ai/SarvathAI.h"
#include "ai/world/Weapons.h"

// Slot states.
enum : int8_t {
  SLOT_IDLE = 0,
  SLOT_ACCEPTED = 1,
  SLOT_LAYING = 3,
  SLOT_AIMED = 4,
  SLOT_FIRED = 6,
  SLOT_FINISHED = 8,
};

constexpr int32_t ORDER_UNIT = static_cast<int32_t>(0x80000000u);
constexpr int32_t ORDER_POINT = 0x40000000;
constexpr int32_t ORDER_HOLD = 0x20000000;


// Told of every shot the gun upkeep books, before the slot's shot word is
// cleared (network messages and replay events); null: nobody.
using ShotObserver = void (*)(TUnit* unit, int slot);
void SetShotObserver(ShotObserver observer);

// Steps of the current unit.
void UpdateUnitGunSlots();
void UpdateRemoteGunSlots();
void ResetUnitGunSlots();
int StartGunTask(TUnit* unit, int slot);
void ClearUnitGunTask(TUnit* unit, int slot, int announce);
