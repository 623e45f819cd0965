// The combat-script window's row grid.
#include "ScriptGrid.h"

#include <algorithm>
#include <vector>

#include "CommandTable.h"

namespace scn {

namespace {
// Turns a script's linked rows into the captions, row map and height of a button grid, and edits
// that chain at its tail. The chain is walked afresh on each call, so no row slot is remembered
// between calls. Appending and deleting change only the shared document, and a caller has to ask
// for a new grid to see the result. A script number outside the table gives an empty grid, -1,
// false or no change.
TScenarioDocument& Doc() { return ScenarioDocument; }
bool ScriptInTable(int s) { return s >= 0 && s < MaxCombatScripts; }

// Does no range check of its own, so callers test ScriptInTable first.
std::vector<int> Rows(int script) { return RowChain(Doc().CombatScripts[static_cast<size_t>(script)].FirstScriptRow); }
}  // namespace

std::string MessageCaption(const TScriptRow& row) {
  if (row.MessageID == 0) return "";
  // Message 12 reads "+12" with a SendTime of 0 and "12+" with any other.
  return row.SendTime == 0 ? "+" + std::to_string(row.MessageID) : std::to_string(row.MessageID) + "+";
}

std::string RowButtonCaption(const TScriptRow& row, int column) {
  switch (column) {
    case 0: return row.Command;
    case 1: return FormatParameter(row.Parm1Group, row.Parm1);
    case 2: return FormatParameter(row.Parm2Group, row.Parm2);
    case 3:
      return row.Formation >= 0 && row.Formation < static_cast<int>(FormationNames.size())
                 ? FormationNames[static_cast<size_t>(row.Formation)]
                 : "";
    default: return MessageCaption(row);
  }
}

ScriptGrid ShowCombatScriptGrid(int script) {
  ScriptGrid grid;
  grid.GridRowMap.fill(-1);
  if (!ScriptInTable(script)) return grid;
  std::vector<int> rows = Rows(script);
  grid.ScriptRows = static_cast<int>(rows.size());
  int n = std::min<int>(grid.ScriptRows, MaxGridRows);
  for (int k = 0; k < n; ++k) {
    grid.GridRowMap[static_cast<size_t>(k)] = rows[static_cast<size_t>(k)];
    const TScriptRow& row = Doc().ScriptRows[static_cast<size_t>(rows[static_cast<size_t>(k)])];
    for (int c = 0; c < GridColumns; ++c)
      grid.Buttons[static_cast<size_t>(k * GridColumns + c)] = {RowButtonCaption(row, c), true};
  }
  grid.Rows = n;
  grid.ClientHeight = n * 20 + 140;
  // The line below the last row is kept for these two buttons. With 19 rows New stays hidden and
  // Delete takes button 96 of 100, so MaxGridRows must stay below GridLines.
  if (n < MaxGridRows) grid.Buttons[static_cast<size_t>(n * GridColumns)] = {NewRowCaption, true};
  if (n >= 1) grid.Buttons[static_cast<size_t>(n * GridColumns + 1)] = {DeleteRowCaption, true};
  return grid;
}

int AppendScriptRow(int script) {
  if (!ScriptInTable(script)) return -1;
  std::vector<int> rows = Rows(script);
  if (static_cast<int>(rows.size()) >= MaxGridRows) return -1;
  int r = GetFreeScriptRow();
  if (r < 0) return -1;
  TScriptRow& row = Doc().ScriptRows[static_cast<size_t>(r)];
  // Clears what the slot held before. The "----" then makes Command non-empty, which matters
  // because PasteRows takes an empty Command for a free row.
  row = TScriptRow{};
  row.Command = row.Parm1 = row.Parm2 = NewRowText;
  row.NextRow = -1;
  if (rows.empty()) {
    row.PrevRow = -1;
    Doc().CombatScripts[static_cast<size_t>(script)].FirstScriptRow = r;
  } else {
    row.PrevRow = rows.back();
    Doc().ScriptRows[static_cast<size_t>(rows.back())].NextRow = r;
  }
  return r;
}

bool DeleteLastScriptRow(int script) {
  if (!ScriptInTable(script)) return false;
  std::vector<int> rows = Rows(script);
  if (rows.empty()) return false;
  // The link to the last row is cut before its slot is cleared: of rows 4, 7, 9, row 7 becomes the
  // end.
  if (rows.size() > 1)
    Doc().ScriptRows[static_cast<size_t>(rows[rows.size() - 2])].NextRow = -1;
  else
    Doc().CombatScripts[static_cast<size_t>(script)].FirstScriptRow = -1;
  TScriptRow& last = Doc().ScriptRows[static_cast<size_t>(rows.back())];
  last = TScriptRow{};
  last.NextRow = last.PrevRow = -1;
  return true;
}

void StoreScriptNames(int script, const std::string& nameShort, const std::string& nameLong) {
  if (!ScriptInTable(script)) return;
  TCombatScript& s = Doc().CombatScripts[static_cast<size_t>(script)];
  s.NameShort = nameShort.substr(0, 8);
  if (s.NameShort.empty()) s.NameShort = "ComScr" + std::to_string(script);
  s.NameLong = nameLong.substr(0, 16);
}

}  // namespace scn
