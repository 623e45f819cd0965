// The engine's hit reports: a shell of one unit hit another, and the damage
// it left in a unit's pending counters is to be applied.
#pragma once

#include "ai/SarvathAI.h"

void ShotHit(int target, int shooter);

extern "C" BR_EXPORT int _ShotHit(int target, int shooter);
extern "C" BR_EXPORT int ObjectHit(int target, OBJECTHIT* hit);
extern "C" BR_EXPORT int _ObjectHit(int target, OBJECTHIT* hit);
