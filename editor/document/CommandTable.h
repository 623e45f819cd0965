// The combat-script vocabulary read from CombatScripts.txt (commands, events,
// priorities, insertable objects, behaviour states), and the picker lists a
// parameter column turns into. The picker dialog shows these lists; what it
// answers is stored by the functions at the end.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "ScenarioDocument.h"

namespace scn {

constexpr int MaxCommandEntries = 33;
constexpr int MaxPoolStrings = 97;
constexpr int MaxPickerLists = 16;
constexpr int MaxPickerItems = 512;

enum CommandKind : uint8_t {
  ckNone = 0,
  ckScriptCommand = 1,
  ckEvent = 2,
  ckPriority = 3,
  ckInsertObject = 4,
  ckArtAirStrikes = 5,
};

struct TCommandEntry {
  std::string Name;  // empty: the end of the table
  uint8_t Kind = 0;
  int32_t FirstParm1 = 0, FirstParm2 = 0;
  int32_t Parm1Count = 0, Parm2Count = 0;
};

struct TCommandTable {
  std::array<TCommandEntry, MaxCommandEntries> Entries{};
  std::array<std::string, MaxPoolStrings> Parm1Pool{}, Parm2Pool{};
  int EntryCount = 0, Parm1Used = 0, Parm2Used = 0;
  const std::string& Pool(int column, int i) const {
    return column == 0 ? Parm1Pool[static_cast<size_t>(i)] : Parm2Pool[static_cast<size_t>(i)];
  }
};
TCommandTable& CommandTable();

constexpr const char* CombatScriptFile = "EditDirs/ScnEdDat/Data/CombatScripts.txt";

enum class CommandFileResult { Read, Truncated, NotFound };
// Fills the command table from the file. A missing file shows its box and
// reports NotFound (the program then ends); a file ending early warns and
// keeps what was read. What does not fit the tables is refused with a message.
CommandFileResult ReadCombatScriptFile(const std::string& path);
// Reads the editor's own file below its folder; ends the program with exit
// code 1 when it is missing.
void ReadCombatScriptFileOrExit(const std::string& editorDir);

// The pool range of the named entry's column; false (with the warning) when
// no entry has the name, count then unchanged.
bool FindCommandEntry(int& first, int& count, int column, const std::string& name);

struct TPickerList {
  std::string Name;
  int32_t First = 0, Count = 0;
};
struct TPickerLists {
  std::vector<TPickerList> Lists;
  std::vector<std::string> Items;
  bool Refused = false;  // a list or item did not fit
  std::vector<std::string> ItemsOf(size_t list) const;
};
// The picker lists of the pool strings first..last of one column.
TPickerLists BuildParameterLists(int column, int first, int last);
// The lists of the named entry's column; empty when the entry is missing.
TPickerLists ParameterListsOf(const std::string& name, int column, bool* found = nullptr);

// True when the column asks for free text ("00:00", "0%" or "engt" first).
bool IsFreeTextColumn(const std::string& name, int column);
// The free-text edit's start for a parameter button: the caption after its
// last blank, or all of it.
std::string FreeTextStart(const std::string& caption);

std::string FormatParameter(const std::string& group, const std::string& value);

constexpr std::array<const char*, 4> FormationNames = {"C", "/", "\\", "L"};
constexpr std::array<const char*, 2> OperatorNames = {"and", "or"};
constexpr std::array<const char*, 12> UnitListItems = {
    "Enemy All",    "Enemy Soft",   "Enemy Tank",     "Friendly All",
    "Friendly Soft", "Friendly Tank", "Player All",    "Player Me",
    "Player Other", "User Defined 1", "User Defined 2", "User Defined 3"};

// The names of every entry of a kind, in table order.
std::vector<std::string> EntryNamesOfKind(int kind);

// The first list's name and first item of a column: a new command's or
// event's default parameter. Both empty when the column gives nothing.
struct ParameterValue {
  std::string Group, Value;
};
ParameterValue DefaultParameter(const std::string& name, int column);

// Storing what a picker answered.
void StoreCommand(int row, const std::string& name, ParameterValue& parm1, ParameterValue& parm2);
void StoreParameter(int row, int column, const ParameterValue& value);
void StoreEvent(int script, const std::string& name, ParameterValue& parm1, ParameterValue& parm2);
// The priority as a decimal number; a bad number stores nothing and shows the error.
bool StorePriority(int script, const std::string& text);

}  // namespace scn

namespace scn {

// The script, row and list-form row the pickers store into; set by the
// script forms before a picker opens.
struct ScriptEditContext {
  int CurrentScript = -1, CurrentRow = -1, CurrentBehSetRow = -1;
};
ScriptEditContext& ScriptEdit();

// The list-form behaviour-set row's fields the pickers fill.
void StoreBehSetField(int row, int field, const std::string& text);  // 0 State1, 1 Operator, 2 State2, 3 Behaviour

}  // namespace scn
