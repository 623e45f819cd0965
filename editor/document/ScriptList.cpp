// The combat-script list's lines and menu commands.
#include "ScriptList.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdio>
#include <cstring>

#include "CombatGroups.h"
#include "CommandTable.h"
#include "platform/Platform.h"

namespace scn {

namespace {

// Renders the scripts of a range of groups as text lines and carries out the edits chosen on those
// lines. Each line carries a 32-bit tag, and the tags are the only link back to the document:
// ClassifySelection sorts selected tags into rows or headers, and the delete and paste commands
// decode them into slots. The tags hold slot numbers and not contents, so after an edit the list
// has to be rebuilt, and a remembered tag may name a slot that has since been freed. The shown
// range and the selections live in one shared state.
TScenarioDocument& Doc() { return ScenarioDocument; }
bool ScriptInTable(int s) { return s >= 0 && s < MaxCombatScripts; }
bool RowInTable(int r) { return r >= 0 && r < MaxScriptRows; }
bool GroupInTable(int g) { return g >= 0 && g < MaxCombatGroups; }

template <class... Args>
std::string Format(const char* format, Args... args) {
  // snprintf cuts the text at 511 characters and still terminates it, so an overlong BehaviourSet
  // only shortens the line.
  char buffer[512];
  std::snprintf(buffer, sizeof buffer, format, args...);
  return buffer;
}

constexpr std::array<const char*, 4> kChoice = {"", "engage", "smoke", "ignore"};
const char* Choice(int v) { return v >= 0 && v < 4 ? kChoice[static_cast<size_t>(v)] : ""; }
const char* Withdraw(int v) {
  static constexpr std::array<const char*, 4> kPlatoon = {"platoon<2", "platoon<3", "platoon<4", "platoon<5"};
  // The value is itself the limit shown: 2 gives "platoon<2" from index 0, and anything outside 2
  // to 5 gives an empty text.
  return v >= 2 && v <= 5 ? kPlatoon[static_cast<size_t>(v - 2)] : "";
}

}  // namespace

uint32_t LineTag(int group, int script, int row) {
  // The group takes bits 0 to 7, the script bits 8 to 19 and the row the bits from 20 up: group 2,
  // script 3, row 5 give 0x500302. A row of -1 wraps to all ones there, which TagRow reads back as
  // TagNoRow.
  return static_cast<uint32_t>(group) + static_cast<uint32_t>(script) * 256u +
         static_cast<uint32_t>(row) * 0x100000u;
}

ScriptListState& ScriptList() {
  static ScriptListState state;
  return state;
}

std::string GroupPrefix(const std::string& group) {
  std::string g = group;
  for (char& c : g) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (g == "area") return "a:";
  if (g == "path") return "p:";
  // Two blanks are as wide as "a:" and "p:", so the columns after them line up.
  if (g == "misc") return "  ";
  return "";
}

std::string ScriptHeaderText(const TCombatScript& s) {
  return Format("[%s] %-13.13s - %s%-13.13s - %s%-13.13s : %s", s.Collapsed ? "+" : "-", s.Event.c_str(),
                GroupPrefix(s.EventParm1Group).c_str(), s.EventParm1.c_str(),
                GroupPrefix(s.EventParm2Group).c_str(), s.EventParm2.c_str(), s.BehaviourSet.c_str());
}

std::string ScriptNamesText(const TCombatScript& s) {
  return Format("         %-8.8s - %-15.15s  P:%d", s.NameShort.c_str(), s.NameLong.c_str(), s.Priority);
}

std::string ScriptRowText(const TScriptRow& r) {
  std::string text = Format("         %-10.10s %s%-10.10s %s%-10.10s", r.Command.c_str(),
                            GroupPrefix(r.Parm1Group).c_str(), r.Parm1.c_str(),
                            GroupPrefix(r.Parm2Group).c_str(), r.Parm2.c_str());
  text += "   ";
  if (r.Formation >= 0 && r.Formation < static_cast<int>(FormationNames.size()))
    text += FormationNames[static_cast<size_t>(r.Formation)];
  if (r.MessageID != 0) {
    text += r.SendTime == 0 ? "  +" + std::to_string(r.MessageID) : "  " + std::to_string(r.MessageID) + "+";
    static constexpr std::array<const char*, 3> kSendTo = {" B", " G", " U"};
    if (r.SendTo >= 0 && r.SendTo < 3) text += kSendTo[static_cast<size_t>(r.SendTo)];
  }
  return text;
}

std::vector<std::string> BehaviourLines(int script) {
  std::vector<std::string> lines;
  if (script < 0 || script >= MaxBehaviourSets) return lines;
  const TScnBehaviourSet& b = Doc().BehaviourSets[static_cast<size_t>(script)];
  // The column index comes first in RowValues, so v(6, 0) reads RowValues[0][6]. Ranges are shown
  // doubled: a stored 5 reads "Range<10".
  auto v = [&](int r, int k) { return b.RowValues[k][r]; };
  const char* names[3] = {" Low : ", " Med : ", " High: "};
  for (int r = 0; r < 3; ++r)
    lines.push_back(Format("%sRange<%d then %s else %s", names[r], 2 * v(r, 0), Choice(v(r, 1)), Choice(v(r, 2))));
  lines.push_back(Format(" Under Attack: %s", Choice(v(6, 0))));
  lines.push_back(Format(" WithDraw: %s", Withdraw(v(4, 0))));
  return lines;
}

std::vector<ScriptLine> RebuildList(int first, int last) {
  auto& doc = Doc();
  ScriptListState& st = ScriptList();
  if (first != -1) st.ShownGroupFirst = first;
  if (last != -1) st.ShownGroupLast = last;
  std::vector<ScriptLine> lines;
  if (st.ShownGroupFirst == -1 || st.ShownGroupLast == -1) return lines;
  for (int g = std::max(st.ShownGroupFirst, 0); g <= std::min(st.ShownGroupLast, MaxCombatGroups - 1); ++g) {
    const TScnCombatGroup& group = doc.CombatGroups[static_cast<size_t>(g)];
    if (!group.Name[0]) continue;
    lines.push_back({});
    // The added constant fills the script and row fields with TagNoScript and TagNoRow, so
    // ClassifySelection skips a group title and PasteRows refuses it as an anchor.
    lines.push_back({"**** " + std::string(group.Name, strnlen(group.Name, sizeof group.Name)) + " ****",
                     LineTag(g, 0, 0) + 0x7FFFFF00u});
    lines.push_back({});
    std::vector<int> scripts = ScriptChain(group.FirstCombatScript);
    std::vector<int> keys;
    for (int s : scripts) {
      const TCombatScript& cs = doc.CombatScripts[static_cast<size_t>(s)];
      // Orders by set first and by priority within the set. Set 1 with priority 3 gives 13, and 13
      // / 10 + 1 heads it as "Set 2". This needs priorities from 0 to 9, or the division yields
      // another set.
      keys.push_back(cs.Priority + 10 * cs.ScriptSet);
    }
    size_t n = scripts.size();
    // The inner loop starts at 0 on purpose: the first pass brings the largest key to the front,
    // and each later pass inserts key i into the sorted part before it, which ends in ascending
    // order. Keys and scripts are swapped together so that index i keeps naming the same script.
    // Scripts with equal keys need not keep their chain order.
    for (size_t i = 0; i < n; ++i)
      for (size_t j = 0; j < n; ++j)
        if (keys[i] < keys[j]) {
          std::swap(keys[i], keys[j]);
          std::swap(scripts[i], scripts[j]);
        }
    int previousSet = 0;
    for (size_t i = 0; i < n; ++i) {
      int set = keys[i] / 10 + 1;
      if (i == 0 || set != previousSet) {
        lines.push_back({});
        lines.push_back({"--------------- Set " + std::to_string(set) + " ---------------", NoLineTag});
        lines.push_back({});
      }
      previousSet = set;
      int s = scripts[i];
      const TCombatScript& cs = doc.CombatScripts[static_cast<size_t>(s)];
      uint32_t header = LineTag(g, s, TagNoRow);
      lines.push_back({ScriptHeaderText(cs), header});
      if (cs.Collapsed) continue;
      lines.push_back({ScriptNamesText(cs), header});
      // Behaviour lines carry the tag of the script's first row, so a command on them acts on that
      // row. Without rows, the -1 in FirstScriptRow makes the tag equal to the header's.
      if (st.ShowBehaviourSet)
        for (const auto& text : BehaviourLines(s)) lines.push_back({text, LineTag(g, s, cs.FirstScriptRow)});
      for (int r : RowChain(cs.FirstScriptRow))
        lines.push_back({ScriptRowText(doc.ScriptRows[static_cast<size_t>(r)]), LineTag(g, s, r)});
      lines.push_back({});
    }
  }
  return lines;
}

int AddNewScript(int group) {
  auto& doc = Doc();
  if (!GroupInTable(group)) return -1;
  int s = GetFreeCombatScript();
  if (s < 0) return -1;
  TCombatScript& cs = doc.CombatScripts[static_cast<size_t>(s)];
  cs = TCombatScript{};
  // A linked script needs a non-empty short name, because an empty one reads as a free slot.
  cs.NameShort = "ComScr" + std::to_string(s);
  cs.FirstScriptRow = -1;
  cs.NextScript = -1;
  TScnCombatGroup& g = doc.CombatGroups[static_cast<size_t>(group)];
  std::vector<int> chain = ScriptChain(g.FirstCombatScript);
  if (chain.empty() || g.FirstCombatScript < 0)
    g.FirstCombatScript = s;
  else
    doc.CombatScripts[static_cast<size_t>(chain.back())].NextScript = s;
  return s;
}

bool RemoveScriptRow(int row) {
  auto& doc = Doc();
  if (RowInTable(row)) {
    // A row does not record which script holds it, so the chains of all groups are searched. The
    // first script found with the row ends the search.
    for (const auto& group : doc.CombatGroups)
      for (int s : ScriptChain(group.FirstCombatScript)) {
        TCombatScript& cs = doc.CombatScripts[static_cast<size_t>(s)];
        std::vector<int> rows = RowChain(cs.FirstScriptRow);
        if (std::find(rows.begin(), rows.end(), row) == rows.end()) continue;
        TScriptRow& r = doc.ScriptRows[static_cast<size_t>(row)];
        // The neighbours are joined before the slot is cleared, as its links are still needed.
        // Removing 7 from 4, 7, 9 links 4 and 9 to each other; removing 4 makes 7 the first row
        // with a PrevRow of -1.
        if (cs.FirstScriptRow == row) {
          cs.FirstScriptRow = r.NextRow;
          if (RowInTable(r.NextRow)) doc.ScriptRows[static_cast<size_t>(r.NextRow)].PrevRow = -1;
        } else {
          if (RowInTable(r.PrevRow)) doc.ScriptRows[static_cast<size_t>(r.PrevRow)].NextRow = r.NextRow;
          if (RowInTable(r.NextRow)) doc.ScriptRows[static_cast<size_t>(r.NextRow)].PrevRow = r.PrevRow;
        }
        r = TScriptRow{};
        r.NextRow = r.PrevRow = -1;
        return true;
      }
  }
  plat::messageBox("Internal error: Couldn\xB4t remove selected ScriptRow", "ScriptListUnit.RemoveScriptRow");
  return false;
}

TLineSelection ClassifySelection(const std::vector<uint32_t>& tags) {
  TLineSelection sel;
  for (uint32_t tag : tags) {
    if (tag == NoLineTag) continue;
    // The row field is tested first, because row tags name a script as well. A header has a script
    // but no row, and a group title has neither.
    uint8_t kind = TagRow(tag) != TagNoRow ? lkRow : TagScript(tag) != TagNoScript ? lkHeader : lkNone;
    if (kind == lkNone) continue;
    if (sel.Kind == lkNone) sel.Kind = kind;
    if (kind == sel.Kind && static_cast<int>(sel.Tags.size()) < MaxSelectedLines) sel.Tags.push_back(tag);
  }
  return sel;
}

void DeleteRows(const TLineSelection& selection) {
  if (selection.Kind != lkRow) return;
  for (uint32_t tag : selection.Tags) RemoveScriptRow(TagRow(tag));
}

void DeleteScripts(const TLineSelection& selection) {
  if (selection.Kind != lkHeader) return;
  int previous = -1;
  for (uint32_t tag : selection.Tags) {
    int s = TagScript(tag);
    // A script's header and names lines share one tag, so selecting both gives the same script
    // twice in a row. The repeat must not remove it again.
    if (s != previous) RemoveCombatScriptFromCG(s);
    previous = s;
  }
}

int PasteRows(uint32_t anchorTag, const TLineSelection& clipboard) {
  auto& doc = Doc();
  if (anchorTag == NoLineTag || clipboard.Tags.empty() || clipboard.Kind != lkRow) return 0;
  int script = TagScript(anchorTag), anchorRow = TagRow(anchorTag);
  if (script == TagNoScript || !ScriptInTable(script)) return 0;
  TCombatScript& cs = doc.CombatScripts[static_cast<size_t>(script)];
  bool atTop = anchorRow == TagNoRow;
  // An anchor row with an empty Command is free and belongs to no chain, so nothing can be pasted
  // after it.
  if (!atTop && (!RowInTable(anchorRow) || doc.ScriptRows[static_cast<size_t>(anchorRow)].Command.empty())) return 0;
  int previous = atTop ? -1 : anchorRow;
  // The successor stays fixed while previous moves on to each new copy, which keeps the
  // clipboard's order. With rows 4, 7, anchor 4 and free slots 20 and 21, two pasted rows give 4,
  // 20, 21, 7. A header anchor pastes before the first row.
  int successor = atTop ? cs.FirstScriptRow : doc.ScriptRows[static_cast<size_t>(anchorRow)].NextRow;
  int pasted = 0;
  for (uint32_t tag : clipboard.Tags) {
    int source = TagRow(tag);
    // A row deleted since the copy is skipped: a free row is never linked.
    if (!RowInTable(source) || doc.ScriptRows[static_cast<size_t>(source)].Command.empty()) continue;
    int r = GetFreeScriptRow();
    if (r < 0) break;  // what is pasted so far stays linked to the rest
    TScriptRow& copy = doc.ScriptRows[static_cast<size_t>(r)];
    // The copy brings the source's links along, so both are overwritten at once; otherwise the new
    // row would lead into the source's chain.
    copy = doc.ScriptRows[static_cast<size_t>(source)];
    copy.PrevRow = previous;
    copy.NextRow = successor;
    if (previous < 0)
      cs.FirstScriptRow = r;
    else
      doc.ScriptRows[static_cast<size_t>(previous)].NextRow = r;
    if (RowInTable(successor)) doc.ScriptRows[static_cast<size_t>(successor)].PrevRow = r;
    previous = r;
    ++pasted;
  }
  return pasted;
}

}  // namespace scn
