// Keeping a platoon together: formation places around an axis, the wingman's
// follow step, the speed matching of the leader, the overlap of moving
// platoons, and the member-list helpers.
#pragma once

#include <cstdint>

#include "ai/SarvathAI.h"

// Spacing factor of the formation places (1.0 at start; the player's orders set 1.0 to 3.0).
extern float FormationSpacing;

// The platoon's formation; a number outside the table counts as column (0).
int PlatoonFormation(const TPlatoon* platoon);

// Offsets of the members of a platoon marching from (x0, y0) towards (x1, y1).
void FormationOffsets(TPlatoon* platoon, int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t xs[8],
                      int32_t ys[8], float e, float f);
// Rebuilds the unit's drive route from its script path (order list).
void BuildRouteFromScriptPath(TUnit* unit);

// Per-unit steps on the current unit and platoon.
void FollowLeaderStep();
void MatchFormationSpeed();
void PlatoonCollision();

// The column follow distance per place, 16.16 (2.5 cells).
constexpr int32_t COLUMN_SPACING = 0x28000;
