// Units that approach each other: one of them waits. Also the leader step and
// the halt test that motion, driving and the main loop ask.
#pragma once

#include "ai/SarvathAI.h"

// Bit 0: stop moving; bit 1: stop turning.
int GetHaltFlags(const TUnit* unit, int ignoreYield);
int IsOnCollisionCourse(int a, int b);
// Steps of the current unit.
void UnitCollision();
void Leader();
