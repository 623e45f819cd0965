// The unit-type catalogue built from the AI library's unit tables, the option
// names, the formation offsets, and the rules of the unit-selection dialog:
// what it shows for a template and what OK and Cancel do to the scene unit.
#pragma once

#include <array>
#include <functional>
#include <string>

#include "ai/SarvathAI.h"
#include "ai/data/CSVRecords.h"
#include "ScenarioDocument.h"

namespace scn {

// The AI library's tables as the catalogue reads them, and its two readers.
// The program fills this from the library it links; tests from fixtures.
struct UnitTableSource {
  const UNITCSV* Units[2] = {nullptr, nullptr};
  int UnitCount[2] = {0, 0};
  const GUNCSV* Guns[2] = {nullptr, nullptr};
  int GunCount[2] = {0, 0};
  std::function<int(TStringToIndexEntry*)> GetUnitOptions;  // room for MAXSTRINGTOINDEX
  std::function<void(float*)> LoadFormationPos;             // 9 formations of 16 floats
};

// The option names of the unit table's [Options] part.
struct UnitOptionTable {
  std::array<TStringToIndexEntry, MAXSTRINGTOINDEX> Entries{};
  int Count = 0;
};
UnitOptionTable& UnitOptions();
// The name of the first option with this id; nullptr when none.
const char* IndToStr(int id);

// The text of one gun slot: "---" when empty, else "1x MG34, 180\xB0  (MG 34)".
std::string GunSlotText(const TGunMount& mount, const GUNCSV* guns, int gunCount);

// Fills list[first ...] with the side's types (at most capacity records) and
// returns how many types the side has. Side 0 also refills the option table;
// every call refills the formation offsets.
int BuildUnitTypeList(TUnits* list, int capacity, int first, int side, const UnitTableSource& source);

// Builds the whole catalogue, German types first. Over MAXUNIT types the
// first are kept and a box says how many were dropped. Returns the total.
int BuildUnitCatalogue(const UnitTableSource& source);

// Day, month and year (modulo 100) of a date "dd.mm.yyyy"; 0 for a missing field.
struct ScenarioDate {
  int Day = 0, Month = 0, Year = 0;
};
ScenarioDate GetScenarioDate(const std::string& date);

// What the dialog shows for a template.
struct UnitTypeView {
  std::array<std::string, 8> ModCaption{};
  std::array<bool, 8> ModEnabled{}, ModChecked{};
  int Experience = 0;
  std::string Score;
  std::string AvailDate;
  bool AvailRed = false;
  std::array<std::string, 5> Guns{};
  std::string ScenDate;
};
UnitTypeView ShowUnitData(const TUnits& type, const std::string& scenarioDate);

// The type list of a nation: items "Name  (LongName)"; each template's
// ComboIndex and the map from position to template are set on the way.
std::vector<std::string> CreateComboBoxList(int nation);

// The unit being edited, shared with the combat-group window.
struct UnitEditState {
  int CurrentUnitSlot = -1;
  int Root = -1, Group = -1, Unit = -1;  // its node in the combat-group tree
  bool NewUnit = false;
};
UnitEditState& CurrentUnitEdit();

// The dialog's choices when OK is pressed.
struct UnitChoice {
  int Position = -1;  // in the type list
  int Experience = 0;
  std::string Score;
  std::array<bool, 8> ModChecked{};
  int Fuel = 80, Ammo = 80;
};
enum class UnitOkResult { Done, NoType, BadScore };
// OK: the chosen template becomes the scene unit (its id, look-at node and
// position kept), then the tree is rebuilt. A score that is no whole number
// or no type chosen changes nothing.
UnitOkResult ApplyUnitChoice(const UnitChoice& choice);
// Cancel: a new unit is removed again; the tree is rebuilt.
void CancelUnitChoice();

}  // namespace scn
