// The automatic gunner of a unit: its contact table, the gun tasks chosen by
// the unit's order mode, the bow machine gun's own targets and the hand-over
// of a new target to the platoon state machine.
#pragma once

#include <cstdint>

#include "ai/SarvathAI.h"

// Contact flags of a contact-table entry.
constexpr uint16_t CONTACT_ANSWER1 = 1, CONTACT_ANSWER2 = 2, CONTACT_FIRES = 4, CONTACT_COUNTS = 8;

// A contact-table entry, 16 bytes.
struct TContactEntry {
  int32_t X, Y;     // where the unit was last seen, 16.16
  int32_t Time;     // mission time of that sighting, ms
  uint16_t Flags;
  uint8_t Inside;
  int8_t Score;
};
static_assert(sizeof(TContactEntry) == 16);

void UpdateAIGunner(TUnit* unit);
void UpdateContactTable(TUnit* unit);
int ChooseCommanderTarget(TUnit* unit);
int ChooseSecondaryTarget(TUnit* unit, int* kind);
void ChooseAutomaticTarget(TUnit* unit);
void TakeOrderedTarget(TUnit* unit);
int TestUnitContactBit(const TUnit* unit, int other);
void ArmUnitRandomTimer(TUnit* unit, int32_t targetCode);
// The bow machine gun's target: 0 or 0x80000000 | unit index.
int32_t ChooseBowGunTarget(const TUnit* unit);
// The contact's score after ageing: lowered by a point every 2048 ms past 10240 ms.
int AgedContactScore(int score, int32_t ageMs);
