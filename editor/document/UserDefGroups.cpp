/*
 * Keeps the document's table of user-defined unit lists and the dialog's own copy in step.
 * Choosing a group first purges entries whose unit is gone, then rebuilds the member list from the
 * table; adding or removing a unit changes the member list and writes it back whole. A table entry
 * counts as used when bit 0x8000 is set, and it is matched to a unit by ID, not by slot. Show has
 * to run before AddUnit, because AddUnit picks from the list Show fills.
 */
#include "UserDefGroups.h"

#include <cstdio>
#include <cstring>

#include "DocumentEdit.h"
#include "ScenarioDocument.h"

namespace scn {

namespace {

constexpr int kListedSlots = 128;  // slot 128 is never listed
constexpr int kPurgedEntries = 128;

template <size_t N>
std::string Text(const char (&field)[N]) {
  return std::string(field, strnlen(field, N));
}

// A slot with an empty name counts as free, so an ID left behind in it does not match.
bool UnitExists(int32_t id) {
  const auto& units = ScenarioDocument.Units;
  for (int s = 0; s < kListedSlots; ++s)
    if (units[static_cast<size_t>(s)].Name[0] && units[static_cast<size_t>(s)].ID == id) return true;
  return false;
}

int SlotOf(int32_t id) {
  const auto& units = ScenarioDocument.Units;
  for (int s = 0; s < kListedSlots; ++s)
    if (units[static_cast<size_t>(s)].Name[0] && units[static_cast<size_t>(s)].ID == id) return s;
  return -1;
}

}  // namespace

std::string UserDefUnitLine(int slot) {
  const auto& doc = ScenarioDocument;
  const TUnits& u = doc.Units[static_cast<size_t>(slot)];
  std::string groupName;
  int first = 0;
  // A unit outside the valid groups gets an empty group name and first = 0. Otherwise the number
  // shown is the place within the group: slot 12 in a group starting at slot 10 gives 3.
  if (u.CombatGroup >= 0 && u.CombatGroup < MaxCombatGroups) {
    groupName = Text(doc.CombatGroups[static_cast<size_t>(u.CombatGroup)].Name);
    first = doc.CombatGroups[static_cast<size_t>(u.CombatGroup)].FirstUnitSlot;
  }
  char line[256];
  std::snprintf(line, sizeof line, "%s - %d   (%s - %s)  [%d]", groupName.c_str(), slot - first + 1,
                Text(u.Name).c_str(), Text(u.LongName).c_str(), u.ID);
  return line;
}

void PurgeUserDefGroups() {
  auto& table = ScenarioDocument.UserDefGroupTable;
  for (auto& g : table) {
    int i = 0;
    while (i < kPurgedEntries) {
      // The entry that moves into a removed one's place is checked too.
      if ((g[i] & 0x8000) && !UnitExists(g[i])) {
        for (int k = i; k < kPurgedEntries - 1; ++k) g[k] = g[k + 1];
        // The zero put in at the end lacks bit 0x8000, so the loop steps over it and ends even if
        // i did not advance here.
        g[kPurgedEntries - 1] = 0;
      } else {
        ++i;
      }
    }
  }
}

void UserDefTypesForm::Show() {
  allUnits.clear();
  for (int s = 0; s < kListedSlots; ++s) {
    const TUnits& u = ScenarioDocument.Units[static_cast<size_t>(s)];
    if (u.Name[0]) allUnits.push_back({UserDefUnitLine(s), u.ID});
  }
  ChooseGroup(0);
}

void UserDefTypesForm::ChooseGroup(int g) {
  if (g < 0 || g >= UserDefGroups) return;
  group = g;
  ApplyEdit("User defined groups", [](TScenarioDocument&) { PurgeUserDefGroups(); });
  members.clear();
  const auto& entries = ScenarioDocument.UserDefGroupTable[g];
  for (int i = 0; i < kPurgedEntries; ++i)
    if (entries[i] & 0x8000) {
      const int slot = SlotOf(entries[i]);
      // Entries without a listed unit are left out, since UserDefUnitLine needs a valid slot.
      if (slot >= 0) members.push_back({UserDefUnitLine(slot), entries[i]});
    }
}

void UserDefTypesForm::AddUnit(int item) {
  if (item < 0 || item >= static_cast<int>(allUnits.size())) return;
  const UserDefItem& unit = allUnits[static_cast<size_t>(item)];
  for (const auto& m : members)
    if (m.id == unit.id) return;
  // One entry fewer than the table holds is allowed, so the last one stays zero after StoreGroup.
  if (static_cast<int>(members.size()) >= UserDefEntries - 1) return;
  members.push_back(unit);
  StoreGroup();
}

void UserDefTypesForm::RemoveUnit(int item) {
  if (item < 0 || item >= static_cast<int>(members.size())) return;
  members.erase(members.begin() + item);
  StoreGroup();
}

void UserDefTypesForm::StoreGroup() {
  ApplyEdit("User defined group", [&](TScenarioDocument& doc) {
    auto& entries = doc.UserDefGroupTable[group];
    // The whole group is cleared first; otherwise a list that got shorter would leave its old last
    // IDs behind.
    for (int i = 0; i < UserDefEntries; ++i) entries[i] = 0;
    for (size_t i = 0; i < members.size() && i < static_cast<size_t>(UserDefEntries); ++i)
      entries[i] = members[i].id;
  });
}

}  // namespace scn
