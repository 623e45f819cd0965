// Units that approach each other: one of them waits. Also the leader step and
// the halt test that motion, driving and the main loop ask.
#pragma once

#include "ai/SarvathAI.h"

// Bit 0: stop moving; bit 1: stop turning. Asked several times per unit and
// tick (motion, formation speed, the main loop): inline.
inline int GetHaltFlags(const TUnit* u, int ignoreYield) {
  if (!u) return 0;
  int flags = 0;
  if (_Platoon && u->Platoon < MAXPLATOON) {
    const TPlatoon& p = _Platoon[u->Platoon];
    flags |= p.HaltAll;
    if (p.YieldCount) flags |= 3;
  }
  for (int8_t h : u->HaltRequest) flags |= static_cast<uint8_t>(h);
  if (!ignoreYield && u->YieldCount) flags |= 3;
  if (u->MoraleState == 2) flags |= 3;
  return flags;
}
int IsOnCollisionCourse(int a, int b);
// Steps of the current unit.
void UnitCollision();

// The collision test reads a few fields of every unit for each unit it steps;
// the records lie 8 KB apart, a cache line each. During the tick's unit loop
// it reads them from a compact copy instead: taken at the loop's start, and
// refreshed for a unit whenever its position, state, platoon or wish to move
// may have changed (its own step, activation, destruction). Outside the loop
// the test reads the records.
void BeginUnitCollisionCopy();
void RefreshUnitCollisionCopy(const TUnit* unit);
void EndUnitCollisionCopy();
void Leader();
