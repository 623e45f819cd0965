// One drivable piece of a unit's planned way: a line, an arc or the end
// marker. Each unit owns a ring of 64 of them in its Sections block; the
// engine does not read them, but the layout is kept byte for byte.
#pragma once

#include <cstddef>
#include <cstdint>

#include "ai/SarvathAI.h"

enum SectionType : uint8_t { SECTION_END = 0, SECTION_LINE = 1, SECTION_ARC = 2 };

struct TDriveSection {
  uint8_t Type;
  uint8_t Done;
  uint8_t Reserved02[2];
  int32_t Flags;      // event flags of the corner at a line's end
  float Remaining;    // cells
  float Total;        // cells
  float EventPos;     // cells from the start at which driving plans again; -1 none
  float X0, Y0;       // line start, arc centre, end marker's final point
  float X1, Y1;       // line end, arc start point
  float X2, Y2;       // arc end point
  float Angle0;       // arc start angle, end marker's last heading
  float Angle1;       // arc end angle
  float Radius;
};
static_assert(sizeof(TDriveSection) == 56);
static_assert(offsetof(TDriveSection, Flags) == 4);
static_assert(offsetof(TDriveSection, Remaining) == 8);
static_assert(offsetof(TDriveSection, Total) == 12);
static_assert(offsetof(TDriveSection, EventPos) == 16);
static_assert(offsetof(TDriveSection, X0) == 20);
static_assert(offsetof(TDriveSection, X1) == 28);
static_assert(offsetof(TDriveSection, X2) == 36);
static_assert(offsetof(TDriveSection, Angle0) == 44);
static_assert(offsetof(TDriveSection, Angle1) == 48);
static_assert(offsetof(TDriveSection, Radius) == 52);

constexpr int SECTION_RING = 64;

// Section i of the unit's ring (index taken mod 64); null without a block.
inline TDriveSection* UnitSection(const TUnit* unit, int i) {
  TDriveSection* ring = unit->Sections.get();
  return ring ? &ring[i & (SECTION_RING - 1)] : nullptr;
}
inline TDriveSection* CursorSection(const TUnit* unit) { return UnitSection(unit, unit->SectionCursor); }
// Ends the plan at the cursor: the section there becomes an end marker.
inline void EndSectionAtCursor(TUnit* unit) {
  if (TDriveSection* s = CursorSection(unit)) s->Type = SECTION_END;
}
