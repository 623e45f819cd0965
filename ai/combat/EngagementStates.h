// Engagement: which engagement state a unit with a target takes, the line-up
// of a sub-group across the approach, and the search for a cell out of the
// enemy's sight.
#pragma once

#include <cstdint>

#include "ai/SarvathAI.h"

// Sets CurPlatoonState from the gun tasks and EngageFlags; 1 when it changed.
int ChooseEngageState(TUnit* unit);
// Lines up the unit's sub-group: route list 5 of each member ends at its slot
// on a line across the approach to the engage point, 4 units apart.
void LineUpSubGroup(TUnit* unit);
// One pass of the evasion search: a try while fewer than 32 were made, then
// the route to the best cell once (the try counter becomes 1000).
void EvadeUnitStep(TUnit* unit, bool entry);
// The score of standing in a cell: how well terrain and objects close the
// lines of fire of every unit of the other side.
int EvadeCellScore(TUnit* unit, int cellX, int cellY);
