// The combat-script list: the text lines that show one group's scripts (with
// a tag per line naming group, script and row), new scripts, and the
// row commands of its "Bearbeiten" menu.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "ScenarioDocument.h"

namespace scn {

// g + s * 256 + r * 0x100000, wrapping at 32 bits.
uint32_t LineTag(int group, int script, int row);
constexpr uint32_t NoLineTag = 0x7FFFFFFF;
constexpr int TagNoScript = 0xFFF;
constexpr int TagNoRow = 0x7FF;
inline int TagGroup(uint32_t tag) { return static_cast<int>(tag & 0xFF); }
inline int TagScript(uint32_t tag) { return static_cast<int>((tag >> 8) & 0xFFF); }
inline int TagRow(uint32_t tag) { return static_cast<int>((tag >> 20) & 0x7FF); }

struct ScriptLine {
  std::string Text;
  uint32_t Tag = NoLineTag;
};

std::string GroupPrefix(const std::string& group);
std::string ScriptHeaderText(const TCombatScript& s);
std::string ScriptNamesText(const TCombatScript& s);
std::string ScriptRowText(const TScriptRow& r);
std::vector<std::string> BehaviourLines(int script);

constexpr int MaxSelectedLines = 127;
enum LineKind : uint8_t { lkNone = 0, lkHeader = 3, lkRow = 4 };
struct TLineSelection {
  uint8_t Kind = lkNone;
  std::vector<uint32_t> Tags;  // at most MaxSelectedLines
};

struct ScriptListState {
  int ShownGroupFirst = -1, ShownGroupLast = -1;
  bool ShowBehaviourSet = false;
  TLineSelection Selection, Clipboard;
};
ScriptListState& ScriptList();

// The lines of the shown groups; -1 keeps the stored range.
std::vector<ScriptLine> RebuildList(int first, int last);

// A new script "ComScrN" at the end of the group's chain; -1 when none is free.
int AddNewScript(int group);
// Unlinks a row from its script and frees it; false (with the warning) when no script holds it.
bool RemoveScriptRow(int row);

// The menu's selection from the selected lines' tags, top to bottom: the
// kind of the first header or row line, and the lines of that kind.
TLineSelection ClassifySelection(const std::vector<uint32_t>& selectedTags);
void DeleteRows(const TLineSelection& selection);
void DeleteScripts(const TLineSelection& selection);
// Pastes the clipboard's rows at the line; the number of rows pasted.
int PasteRows(uint32_t anchorTag, const TLineSelection& clipboard);

}  // namespace scn
