// Crew skills and the damage-status queries that the behaviour steps and the
// engine ask of a unit.
#pragma once

#include "ai/SarvathAI.h"

// Skill of kind 0..7 (8: the crew's mean skill) of a crew station, scaled by
// the base skill; a unit without crew records answers from its experience.
int GetCrewSkill(const TUnit* unit, int station, int kind);
// The value of one status query kind 1..15 (any other kind answers itself).
int GetDamageStatus(const TUnit* unit, int kind);
extern "C" BR_EXPORT int _GetDamageStatus(const TUnit* unit, int kind);
