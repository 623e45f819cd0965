// The row grid of the combat-script window: which row each grid line shows,
// the captions of its buttons, the "New" and "Delete" buttons under the last
// row, and the script header fields the window stores.
#pragma once

#include <array>
#include <string>

#include "ScenarioDocument.h"

namespace scn {

constexpr int GridLines = 20;
constexpr int GridColumns = 5;
constexpr int GridButtons = GridLines * GridColumns;
// The editor makes at most this many rows; a longer script shows its first ones.
constexpr int MaxGridRows = 19;
constexpr const char* NewRowCaption = "New";
constexpr const char* DeleteRowCaption = "Delete";
constexpr const char* NewRowText = "----";

struct GridButton {
  std::string Caption;
  bool Visible = false;
};

struct ScriptGrid {
  std::array<GridButton, GridButtons> Buttons{};
  std::array<int, GridLines> GridRowMap{};
  int Rows = 0;           // rows shown
  int ScriptRows = 0;     // rows the script has
  int ClientHeight = 140;
};

// The message button's caption of a row.
std::string MessageCaption(const TScriptRow& row);
std::string RowButtonCaption(const TScriptRow& row, int column);
ScriptGrid ShowCombatScriptGrid(int script);
// Appends a "----" row; its slot or -1 when none is free or the grid is full.
int AppendScriptRow(int script);
// Removes the script's last row.
bool DeleteLastScriptRow(int script);
// The names as the window stores them; an emptied short name gets "ComScrN"
// back, so that a linked script never reads as a free slot.
void StoreScriptNames(int script, const std::string& nameShort, const std::string& nameLong);

}  // namespace scn
