/*
 * Checks the text list and the button grid that show a combat group's scripts, and the edits made
 * through them. Scripts and their rows are linked lists held in tables of the global
 * ScenarioDocument; the fixture's Script and Row build them and Commands reads a chain back.
 * RebuildList gives lines tags that name group, script and row, ClassifySelection turns chosen
 * tags into one kind of selection, and PasteRows, DeleteRows and DeleteScripts act on it.
 */
#include "editor/document/ScriptList.h"

#include <gtest/gtest.h>

#include "editor/document/tests/DocumentTestEnv.h"

namespace scn::test {
namespace {

class ScriptListTest : public DocumentTest {
 protected:
  void SetUp() override {
    DocumentTest::SetUp();
    ClearScenario();
    // The list's state is global, so a flag such as ShowBehaviourSet set by one test would
    // otherwise reach the next.
    ScriptList() = {};
    SetText(ScenarioDocument.CombatGroups[2].Name, "Alpha");
    ScenarioDocument.CombatGroups[2].FirstCombatScript = -1;
  }
  int Script(int priority, int set = 0) {
    int s = AddNewScript(2);
    ScenarioDocument.CombatScripts[s].Priority = priority;
    ScenarioDocument.CombatScripts[s].ScriptSet = set;
    return s;
  }
  // Appends by linking the records directly, past the limit of AppendScriptRow. The command must
  // not be empty, since an empty command marks a free row.
  int Row(int script, const char* command) {
    auto& doc = ScenarioDocument;
    int r = GetFreeScriptRow();
    doc.ScriptRows[r] = TScriptRow{};
    doc.ScriptRows[r].Command = command;
    doc.ScriptRows[r].NextRow = -1;
    int last = doc.CombatScripts[script].FirstScriptRow;
    if (last < 0) {
      doc.CombatScripts[script].FirstScriptRow = r;
      doc.ScriptRows[r].PrevRow = -1;
    } else {
      while (doc.ScriptRows[last].NextRow >= 0) last = doc.ScriptRows[last].NextRow;
      doc.ScriptRows[last].NextRow = r;
      doc.ScriptRows[r].PrevRow = last;
    }
    return r;
  }
  static std::vector<std::string> Commands(int script) {
    std::vector<std::string> out;
    const auto& doc = ScenarioDocument;
    int prev = -1;
    // The limit of 50 ends the walk if a faulty chain loops. Each row must point back to the one
    // before it, the first to -1.
    for (int r = doc.CombatScripts[script].FirstScriptRow, n = 0; r >= 0 && n < 50; r = doc.ScriptRows[r].NextRow, ++n) {
      EXPECT_EQ(doc.ScriptRows[r].PrevRow, prev) << "back link of " << doc.ScriptRows[r].Command;
      prev = r;
      out.push_back(doc.ScriptRows[r].Command);
    }
    return out;
  }
  static std::vector<std::string> Texts(const std::vector<ScriptLine>& lines) {
    std::vector<std::string> t;
    for (const auto& l : lines) t.push_back(l.Text);
    return t;
  }
};

// Script a has the lower priority, 2 against 3, but stands in set 1, so b in set 0 comes first.
TEST_F(ScriptListTest, ScriptsAreSortedByKeyUnderTheirSetLines) {
  int a = Script(2, 1), b = Script(3), c = Script(12);
  (void)a;
  (void)c;
  auto lines = RebuildList(2, 2);
  std::vector<std::string> headers;
  std::vector<int> order;
  for (const auto& l : lines) {
    if (l.Text.rfind("-----", 0) == 0) headers.push_back(l.Text);
    // A tag with a script but no row marks header lines. The leading bracket picks one per script,
    // as its other header line may carry the same tag.
    if (l.Tag != NoLineTag && TagRow(l.Tag) == TagNoRow && TagScript(l.Tag) != TagNoScript &&
        l.Text.rfind("[", 0) == 0)
      order.push_back(TagScript(l.Tag));
  }
  EXPECT_EQ(order.front(), b);
  EXPECT_EQ(order.size(), 3u);
  EXPECT_EQ(headers, (std::vector<std::string>{"--------------- Set 1 ---------------",
                                               "--------------- Set 2 ---------------"}));
  EXPECT_EQ(lines[1].Text, "**** Alpha ****");
  EXPECT_EQ(lines[1].Tag, 0x7FFFFF02u);
  // Set 1 sits right before the key-3 script.
  for (size_t i = 0; i < lines.size(); ++i)
    if (lines[i].Text == "--------------- Set 1 ---------------") {
      EXPECT_EQ(TagScript(lines[i + 2].Tag), b);
      EXPECT_EQ(lines[i].Tag, NoLineTag);
    }
}

TEST_F(ScriptListTest, TagsWrapAndNameGroupScriptAndRow) {
  // The group sits in the low byte, the script in the bits from 8 and the row in those from 20.
  // Group 2, script 7 and row value 0x7FF give 0x7FF00702. Row -1 sets one bit more, 0x80000000,
  // which TagRow drops, so both read as no row.
  EXPECT_EQ(LineTag(2, 7, TagNoRow), 0x7FF00702u);
  EXPECT_EQ(LineTag(2, 7, -1), LineTag(2, 7, TagNoRow) + 0x80000000u);
  EXPECT_EQ(TagRow(LineTag(2, 7, -1)), TagNoRow) << "a script without rows reads as its header";
  EXPECT_EQ(TagScript(LineTag(5, 128, 1024)), 128);
  EXPECT_EQ(TagRow(LineTag(5, 128, 1024)), 1024);
}

TEST_F(ScriptListTest, RowTextsEndWithFormationAndMessage) {
  // Send time 1 puts the plus after the message number, as in 5+, and 0 puts it before, as in +5.
  // Message 0 means none, so the third case shows neither send time nor receiver.
  struct Case {
    int formation, message, sendTime, sendTo;
    const char* ending;
  } cases[] = {
      {0, 5, 1, 2, "   C  5+ U"},
      {3, 5, 0, 0, "   L  +5 B"},
      {1, 0, 1, 2, "   /"},
      {9, 7, 1, 9, "     7+"},   // out-of-table formation and receiver show nothing
      {-1, 0, 0, 0, "   "},
  };
  for (const auto& c : cases) {
    TScriptRow r;
    r.Command = "move";
    r.Parm1Group = "path";
    r.Parm1 = "Road";
    r.Parm2Group = "Misc";
    r.Parm2 = "fast";
    r.Formation = c.formation;
    r.MessageID = c.message;
    r.SendTime = static_cast<int8_t>(c.sendTime);
    r.SendTo = static_cast<int8_t>(c.sendTo);
    std::string text = ScriptRowText(r);
    // The command ends at column 20, the first parameter at 35 and the second at 45. A path gets
    // the prefix p:, while a Misc parameter stands bare.
    EXPECT_EQ(text.substr(0, 45), "         move       p:Road         fast      ");
    std::string ending = c.ending;
    ASSERT_GE(text.size(), ending.size());
    EXPECT_EQ(text.substr(text.size() - ending.size()), ending) << text;
  }
}

TEST_F(ScriptListTest, CollapsedScriptsShowOnlyTheirHeader) {
  int s = Script(1);
  auto& cs = ScenarioDocument.CombatScripts[s];
  cs.Event = "timer at";
  cs.EventParm1Group = "00:00";
  cs.EventParm1 = "12:00";
  Row(s, "move");
  Row(s, "wait");
  auto open = Texts(RebuildList(2, 2));
  EXPECT_EQ(open[6], "[-] timer at      - 12:00         - " + std::string(13, ' ') + " : ");
  EXPECT_EQ(open[7], "         ComScr0  -                  P:1");
  EXPECT_EQ(open.size(), 11u);
  cs.Collapsed = 1;
  auto closed = Texts(RebuildList(-1, -1));
  EXPECT_EQ(closed.size(), 7u);
  EXPECT_EQ(closed.back().substr(0, 3), "[+]");
  ScriptList().ShowBehaviourSet = true;
  cs.Collapsed = 0;
  // A behaviour set belongs to the script with the same slot number, so s indexes both tables.
  ScenarioDocument.BehaviourSets[s].RowValues[0][0] = 4;
  ScenarioDocument.BehaviourSets[s].RowValues[1][0] = 1;
  ScenarioDocument.BehaviourSets[s].RowValues[0][4] = 3;
  ScenarioDocument.BehaviourSets[s].RowValues[0][6] = 9;  // no such choice
  auto withSet = Texts(RebuildList(-1, -1));
  EXPECT_EQ(withSet[8], " Low : Range<8 then engage else ");
  EXPECT_EQ(withSet[11], " Under Attack: ");
  EXPECT_EQ(withSet[12], " WithDraw: platoon<3");
}

TEST_F(ScriptListTest, NewScriptsJoinTheChainAndWarnFrom113) {
  // A nonempty short name is what makes a script slot taken.
  for (int i = 0; i < 112; ++i) ScenarioDocument.CombatScripts[i].NameShort = "x";
  int s = AddNewScript(2);
  EXPECT_EQ(s, 112);
  EXPECT_FALSE(SawBox("less than 16 CombatScripts available"));
  int t = AddNewScript(2);
  EXPECT_EQ(t, 113);
  EXPECT_TRUE(SawBox("less than 16 CombatScripts available", "function: TCGScriptList.GetFreeCombatScript"));
  EXPECT_EQ(ScenarioDocument.CombatScripts[113].NameShort, "ComScr113");
  EXPECT_EQ(ScenarioDocument.CombatGroups[2].FirstCombatScript, 112);
  EXPECT_EQ(ScenarioDocument.CombatScripts[112].NextScript, 113);
  for (int i = 0; i < GlobalScriptEntry; ++i) ScenarioDocument.CombatScripts[i].NameShort = "x";
  auto before = ScenarioDocument.CombatGroups;
  EXPECT_EQ(AddNewScript(2), -1);
  EXPECT_EQ(ScenarioDocument.CombatGroups, before);
}

TEST_F(ScriptListTest, PasteOnAHeaderPutsTheCopiesFirstInCopyOrder) {
  int s = Script(1), t = Script(2);
  int a = Row(s, "a"), b = Row(s, "b");
  Row(t, "old1");
  int o2 = Row(t, "old2");
  // The selection holds tags, not copies of the rows, so a paste reads the rows as they are at
  // that moment.
  TLineSelection clip = ClassifySelection({LineTag(2, s, a), LineTag(2, s, b)});
  ASSERT_EQ(clip.Kind, lkRow);
  // A header as target puts the copies before the first row; a row as target puts them right after
  // itself.
  EXPECT_EQ(PasteRows(LineTag(2, t, TagNoRow), clip), 2);
  EXPECT_EQ(Commands(t), (std::vector<std::string>{"a", "b", "old1", "old2"}));
  EXPECT_EQ(PasteRows(LineTag(2, t, o2), clip), 2);
  EXPECT_EQ(Commands(t), (std::vector<std::string>{"a", "b", "old1", "old2", "a", "b"}));
  EXPECT_EQ(Commands(s), (std::vector<std::string>{"a", "b"}));
  // A row deleted since the copy is never linked.
  ASSERT_TRUE(RemoveScriptRow(a));
  EXPECT_EQ(PasteRows(LineTag(2, s, TagNoRow), clip), 1);
  EXPECT_EQ(Commands(s), (std::vector<std::string>{"b", "b"}));
  // Group titles, separators and an empty clipboard paste nothing.
  EXPECT_EQ(PasteRows(0x7FFFFF02u, clip), 0);
  EXPECT_EQ(PasteRows(NoLineTag, clip), 0);
  EXPECT_EQ(PasteRows(LineTag(2, s, TagNoRow), {}), 0);
}

TEST_F(ScriptListTest, APasteThatRunsOutOfRowsStaysLinked) {
  int s = Script(1);
  int a = Row(s, "a");
  int z = Row(s, "z");
  (void)z;
  for (int r = 0; r < MaxScriptRows; ++r)
    if (ScenarioDocument.ScriptRows[r].Command.empty()) ScenarioDocument.ScriptRows[r].Command = "full";
  ScenarioDocument.ScriptRows[1000] = TScriptRow{};  // one free row
  // Two copies are asked for and one row is free. The one copy goes between a and z, so z shows
  // whether the rest of the chain is linked again.
  TLineSelection clip = ClassifySelection({LineTag(2, s, a), LineTag(2, s, a)});
  EXPECT_EQ(PasteRows(LineTag(2, s, a), clip), 1);
  EXPECT_EQ(Commands(s), (std::vector<std::string>{"a", "a", "z"}));
}

TEST_F(ScriptListTest, RemovingRowsAndMixedSelections) {
  int s = Script(1);
  int only = Row(s, "only");
  ASSERT_TRUE(RemoveScriptRow(only));
  EXPECT_EQ(ScenarioDocument.CombatScripts[s].FirstScriptRow, -1);
  EXPECT_FALSE(RemoveScriptRow(only));
  EXPECT_TRUE(SawBox("Internal error: Couldn\xB4t remove selected ScriptRow", "ScriptListUnit.RemoveScriptRow"));
  int r = Row(s, "r");
  // Separators and group titles are passed over. The result is of the header kind and the row tag
  // is left out, so one selection holds one kind.
  TLineSelection sel = ClassifySelection({NoLineTag, 0x7FFFFF02u, LineTag(2, s, TagNoRow), LineTag(2, s, r)});
  EXPECT_EQ(sel.Kind, lkHeader);
  EXPECT_EQ(sel.Tags, std::vector<uint32_t>{LineTag(2, s, TagNoRow)});
  std::vector<uint32_t> many(200, LineTag(2, s, r));
  EXPECT_EQ(ClassifySelection(many).Tags.size(), 127u);
  DeleteRows(ClassifySelection({LineTag(2, s, r)}));
  EXPECT_TRUE(Commands(s).empty());
  DeleteScripts(sel);
  EXPECT_TRUE(ScenarioDocument.CombatScripts[s].NameShort.empty());
  EXPECT_EQ(ScenarioDocument.CombatGroups[2].FirstCombatScript, -1);
}

}  // namespace
}  // namespace scn::test

#include "editor/document/CommandTable.h"
#include "editor/document/ScriptGrid.h"

namespace scn::test {
namespace {

TEST_F(ScriptListTest, TheGridGrowsWithItsRowsUpTo19) {
  int s = Script(1);
  ScriptGrid g = ShowCombatScriptGrid(s);
  EXPECT_EQ(g.ClientHeight, 140);
  EXPECT_EQ(g.Buttons[0].Caption, "New");
  int visible = 0;
  for (const auto& b : g.Buttons) visible += b.Visible;
  EXPECT_EQ(visible, 1);
  for (int i = 0; i < 3; ++i) ASSERT_GE(AppendScriptRow(s), 0);
  g = ShowCombatScriptGrid(s);
  // A grid row takes five buttons, so New comes at 5 times the row count and Delete next to it: 15
  // and 16 for 3 rows, 95 and 96 for 19.
  EXPECT_EQ(g.Buttons[15].Caption, "New");
  EXPECT_EQ(g.Buttons[16].Caption, "Delete");
  EXPECT_EQ(g.Buttons[0].Caption, "----");
  EXPECT_EQ(g.ClientHeight, 200);
  EXPECT_EQ(Commands(s), (std::vector<std::string>{"----", "----", "----"}));
  ScenarioDocument.ScriptRows[g.GridRowMap[2]].Command = "third";
  ASSERT_TRUE(DeleteLastScriptRow(s));
  EXPECT_EQ(Commands(s), (std::vector<std::string>{"----", "----"}));
  // Append refuses with a negative value at 19 rows, which ends the loop.
  while (AppendScriptRow(s) >= 0) {
  }
  g = ShowCombatScriptGrid(s);
  EXPECT_EQ(g.Rows, 19);
  EXPECT_FALSE(g.Buttons[95].Visible) << "no New past 19 rows";
  EXPECT_EQ(g.Buttons[96].Caption, "Delete");
  // A longer script (pasted or loaded) shows its first 19 rows and says how many it has.
  for (int i = 0; i < 5; ++i) Row(s, "extra");
  g = ShowCombatScriptGrid(s);
  EXPECT_EQ(g.Rows, 19);
  // Nineteen rows from the append loop plus five linked by Row.
  EXPECT_EQ(g.ScriptRows, 24);
  ASSERT_TRUE(DeleteLastScriptRow(s));
  EXPECT_EQ(Commands(s).size(), 23u) << "the real last row goes, the chain stays whole";
}

TEST_F(ScriptListTest, RowButtonCaptionsAndNames) {
  TScriptRow r;
  r.Command = "move";
  r.Parm1Group = "cg";
  r.Parm1 = "A";
  r.Parm2Group = "Misc";
  r.Parm2 = "fast";
  r.Formation = 2;
  r.MessageID = 7;
  r.SendTime = 1;
  EXPECT_EQ(RowButtonCaption(r, 0), "move");
  EXPECT_EQ(RowButtonCaption(r, 1), "CG:A");
  EXPECT_EQ(RowButtonCaption(r, 2), "fast");
  EXPECT_EQ(RowButtonCaption(r, 3), "\\");
  EXPECT_EQ(RowButtonCaption(r, 4), "7+");
  r.SendTime = 0;
  EXPECT_EQ(RowButtonCaption(r, 4), "+7");
  r.Formation = 12;
  EXPECT_EQ(RowButtonCaption(r, 3), "");
  int s = Script(1);
  // An empty short name would mark the slot as free, so the default name goes in. The long name is
  // cut to 16 characters.
  StoreScriptNames(s, "", "a long name longer than sixteen");
  EXPECT_EQ(ScenarioDocument.CombatScripts[s].NameShort, "ComScr" + std::to_string(s));
  EXPECT_EQ(ScenarioDocument.CombatScripts[s].NameLong, "a long name long");
  EXPECT_NE(GetFreeCombatScript(), s);
}

}  // namespace
}  // namespace scn::test
