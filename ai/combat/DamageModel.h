// Part damage of the units: pending counters from hits turn into part states,
// part states into a damage sum, destruction, morale effects and repair.
#pragma once

#include <cstdint>

#include "ai/SarvathAI.h"

constexpr int DAMAGE_PARTS = 32;

// The per-tick damage step of a unit whose State is not 0.
void DamageStep(TUnit* unit);
// Asks the cache for the part table the damage step reads, ahead of the step.
void PrefetchDamageParts(const TUnit* unit);
// Damage sum, queued morale and casualty effects, destruction and kill credit.
void UpdateUnitDamage(TUnit* unit);
// Turns the pending counters into part states; 1 when any counter was set.
int ApplyPendingDamage(int unitIndex);
// Pending counter p (1..32) := clamp(counter + amount, 0, 3).
void AddPartDamage(TUnit* unit, int part, int amount);
int GetPendingPartDamage(const TUnit* unit, int part);
// Part p's state at bit index p + 1 of three words, two bits each.
void PackPartStates(uint32_t words[3], const TUnit* unit);
// Adds received packed states to the parts, saturating at 3.
void AddPackedPartStates(const uint32_t words[3], TUnit* unit);
// Copies the part states into a packed mirror; 1 when anything changed.
int SyncPartBits(uint32_t mirror[3], const TUnit* unit);
