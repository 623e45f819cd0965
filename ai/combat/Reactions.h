// How a unit reacts: morale effects of hits on foot units, the waiting times
// of panic and hiding, cover of a cell and the close-combat attack.
#pragma once

#include "ai/SarvathAI.h"

// Effect bits of a hit on a foot unit: 4 panic, 8 pinned, 16..256 casualties.
int InfantryHitEffect(TUnit* target, const OBJECTHIT* hit);
// Row offset of the infantry fire table from cover, movement and smoke.
int InfantryCoverValue(int shooter, const TUnit* target);
// Waiting times in 1/1024 s, scaled by the crew's mean skill.
int PanicDelay(const TUnit* unit);
int PinnedDelay(const TUnit* unit);
// Cover byte of the first landscape object in the unit's cell (lower is
// better), 0x7FFFFFFF when the cell holds none.
int CellObjectCover(const TUnit* unit);
// A foot unit's attack on a vehicle; 1 when it gets through.
int CloseCombatAttack(TUnit* attacker, TUnit* victim);

// 1 when p points at one of the library's ammunition records.
bool IsLibraryAmmo(const AMMOCSV* p);
