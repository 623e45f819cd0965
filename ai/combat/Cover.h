// Cover and evasion positions around a unit, and the upkeep of the cover cell
// and strongpoint a unit has reserved.
#pragma once

#include <cstdint>

#include "ai/SarvathAI.h"

// Search flags.
constexpr int32_t COVER_WINDOW = 0x001;       // distance window MinDist..MaxDist
constexpr int32_t COVER_FROM_CENTRE = 0x002;  // distance from the centre, else from the reference
constexpr int32_t COVER_DIRECTION = 0x020;    // Direction given
constexpr int32_t COVER_TRACE = 0x080;
constexpr int32_t COVER_BETTER = 0x200;       // prefer better cover
constexpr int32_t COVER_NO_WORSE = 0x400;     // no worse than the unit's own cell

struct TCoverRequest {
  TUnit* Unit;
  TUnit* Other;
  int32_t CentreX, CentreY;  // cells
  int32_t RefX, RefY;        // cells
  int32_t MinDist, MaxDist;  // metres
  int32_t Flags;
  uint16_t MaxDeviation;
  uint16_t Direction;
  int32_t OutX, OutY;        // 16.16 cell centre, 0 none
};

// Reservation bits of a map cell: reserved as cover, and reached.
constexpr uint8_t CELL_RESERVED = 0x80, CELL_REACHED = 0xC0;

int FindCoverPos(TCoverRequest* request);
int FindEvadePos(TUnit* unit, const TUnit* other, int32_t* x, int32_t* y, int maxDeviation);
void CheckReservedPositions(TUnit* unit);
