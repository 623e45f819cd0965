/*
 * Reads the command file into one shared table and checks the pickers and defaults derived from
 * it. Each block names a kind, an entry and two value columns, and an entry keeps a start and
 * count into the string pool of each column. ParameterListsOf turns a column into lists: plain
 * strings are offered as they are, while a known string with a leading star is replaced by a list,
 * often of names from ScenarioDocument. A read replaces the table, so tests load their own file
 * before using it.
 */
#include "editor/document/CommandTable.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "editor/document/tests/DocumentTestEnv.h"

namespace scn::test {
namespace {

// Builds one block of the file. The mixed case of [Parameter2] also shows that markers are matched
// without regard to case.
std::string Block(const std::string& kind, const std::string& name, const std::vector<std::string>& p1,
                  const std::vector<std::string>& p2) {
  std::string s = "[command]\r\n" + kind + "\r\n" + name + "\r\n[parameter1]\r\n";
  for (const auto& v : p1) s += v + "\r\n";
  s += "\r\n[Parameter2]\r\n";
  for (const auto& v : p2) s += v + "\r\n";
  // The closing empty line ends the second value list. Without it the reader treats the block as
  // cut off.
  return s + "\r\n";
}

class CommandTableTest : public DocumentTest {
 protected:
  void SetUp() override {
    DocumentTest::SetUp();
    ClearScenario();
  }
  // A table of one entry "T" whose column 0 holds the strings.
  void ColumnOf(const std::vector<std::string>& strings) {
    WriteText("c.txt", Block("[scriptcommand]", "T", strings, {"-"}) + "[end]\r\n");
    // A failed ASSERT in a helper returns only from the helper, so the calling test would run on
    // with the table as it is.
    ASSERT_EQ(ReadCombatScriptFile(Path("c.txt")), CommandFileResult::Read);
  }
  std::string Demo() const {
    return (testsupport::demoDataDir() / "target" / CombatScriptFile).string();
  }
  static std::vector<std::string> ListNames(const TPickerLists& l) {
    std::vector<std::string> names;
    for (const auto& list : l.Lists) names.push_back(list.Name);
    return names;
  }
};

using Strings = std::vector<std::string>;

TEST_F(CommandTableTest, TheDemoFileHoldsTheVocabularyAndNamedEntries) {
  ASSERT_EQ(ReadCombatScriptFile(Demo()), CommandFileResult::Read);
  EXPECT_TRUE(boxes.empty());
  // Names come back in file order, so the lists are compared as sequences.
  EXPECT_EQ(EntryNamesOfKind(ckScriptCommand),
            (Strings{"move", "set", "wait", "engage", "defend", "withdraw", "unload", "german",
                     "american", "gotoset", "reinforcement"}));
  EXPECT_EQ(EntryNamesOfKind(ckEvent), (Strings{"always", "timer at", "cg state", "mission goal",
                                                "global event", "area", "onwithdraw"}));
  for (const char* name : {"Priority", "InsertObject", "Behaviour", "GoalType", "GoalPriority",
                           "GoalParm1", "GoalParm2", "GoalPercent"}) {
    int first = -1, count = 0;
    EXPECT_TRUE(FindCommandEntry(first, count, 0, name)) << name;
    EXPECT_GT(count, 0) << name;
  }
  // Every special list appears somewhere.
  Strings specials;
  const auto& t = CommandTable();
  for (int c = 0; c < 2; ++c)
    for (int i = 0; i < (c ? t.Parm2Used : t.Parm1Used); ++i)
      if (t.Pool(c, i).rfind("*", 0) == 0) specials.push_back(t.Pool(c, i));
  for (const char* s : {"*path", "*area", "*cg", "*artandairstrike", "*scriptname", "*missiongoals", "*unitlist"})
    EXPECT_NE(std::find(specials.begin(), specials.end(), s), specials.end()) << s;
  EXPECT_TRUE(IsFreeTextColumn("wait", 0));
  EXPECT_TRUE(IsFreeTextColumn("engage", 0));
  EXPECT_FALSE(IsFreeTextColumn("move", 0));
}

TEST_F(CommandTableTest, AMissingFileShowsItsBoxAndEndsWithCode1) {
  // The hook throws, so the exit neither ends the test program nor returns into the caller. The
  // message carries the exit code to the catch block.
  plat::setExitHook([](int code) { throw std::runtime_error("exit " + std::to_string(code)); });
  try {
    ReadCombatScriptFileOrExit(dir);
    ADD_FAILURE() << "no exit";
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "exit 1");
  }
  // The hook is global and has to be removed, or an exit in a later test would throw as well.
  plat::setExitHook(nullptr);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, "CombatScripts.txt not found");
  EXPECT_EQ(boxes[0].caption, "");
}

// Each tail breaks off at another point, and the two complete blocks before it must survive. An
// unfinished third entry is dropped whole, even when only its last empty line is absent.
TEST_F(CommandTableTest, ATruncatedFileKeepsTheCompleteEntries) {
  struct Case {
    const char* name;
    std::string tail;
    int complete;
  } cases[] = {
      {"no [end]", "", 2},
      {"last block without its empty line", "[command]\r\n[event]\r\nlate\r\n[parameter1]\r\nx\r\n\r\n[parameter2]\r\ny\r\n", 2},
      {"cut in the kind line", "[command]\r\n", 2},
  };
  for (const auto& c : cases) {
    boxes.clear();
    // The line of free text before the first [command] is skipped. Entry "two" starts with an
    // empty value, which would end the list anywhere but in first place.
    WriteText("t.txt", "free text\r\n" + Block("[scriptcommand]", "one", {"a"}, {"b"}) +
                           Block("[event]", "two", {"", "c"}, {"d"}) + c.tail);
    EXPECT_EQ(ReadCombatScriptFile(Path("t.txt")), CommandFileResult::Truncated) << c.name;
    // The box names CombatScripts.txt although t.txt is read, so the text is fixed and does not
    // follow the path.
    EXPECT_TRUE(SawBox("Unexpected end of file: CombatScripts.txt", "ReadCombatScriptFile")) << c.name;
    EXPECT_EQ(CommandTable().EntryCount, c.complete) << c.name;
    EXPECT_EQ(EntryNamesOfKind(ckEvent).front(), "two");
    int first, count = 0;
    ASSERT_TRUE(FindCommandEntry(first, count, 0, "two"));
    EXPECT_EQ(count, 2) << "the first value line is kept even when empty";
    EXPECT_EQ(CommandTable().Pool(0, first), "");
  }
}

TEST_F(CommandTableTest, AnOversizedFileIsCutToTheTables) {
  std::string text;
  // Of 40 blocks the first 33 are kept, c0 to c32. The result is still Read, and only the box
  // tells of the cut.
  for (int e = 0; e < 40; ++e) text += Block("[scriptcommand]", "c" + std::to_string(e), {"v"}, {"w"});
  text += "[end]\r\n";
  WriteText("big.txt", text);
  EXPECT_EQ(ReadCombatScriptFile(Path("big.txt")), CommandFileResult::Read);
  EXPECT_EQ(CommandTable().EntryCount, MaxCommandEntries);
  EXPECT_TRUE(SawBox("more than 33 commands", "ReadCombatScriptFile"));
  EXPECT_EQ(EntryNamesOfKind(ckScriptCommand).back(), "c32");

  boxes.clear();
  Strings many;
  // 120 values overflow the 97 places of each column's pool. Entry E takes them all, so F is still
  // found by name but with a count of 0.
  for (int i = 0; i < 120; ++i) many.push_back("m" + std::to_string(i));
  WriteText("pool.txt", Block("[event]", "E", many, many) + Block("[event]", "F", {"x"}, {"y"}) + "[end]\r\n");
  EXPECT_EQ(ReadCombatScriptFile(Path("pool.txt")), CommandFileResult::Read);
  EXPECT_TRUE(SawBox("more than 97 values", "ReadCombatScriptFile"));
  int first, count = 0;
  ASSERT_TRUE(FindCommandEntry(first, count, 1, "E"));
  EXPECT_EQ(count, MaxPoolStrings);
  ASSERT_TRUE(FindCommandEntry(first, count, 0, "F"));
  EXPECT_EQ(count, 0) << "nothing left for the later entry";
}

TEST_F(CommandTableTest, KindIsTheLastMarkerOnItsLine) {
  // Two markers on one line give the last one, and a line without a marker gives ckNone but keeps
  // the entry. The end marker is written in capitals here to show that case does not matter.
  WriteText("k.txt", Block("[event] [priority]", "a", {"1"}, {"2"}) + Block("none", "b", {"1"}, {"2"}) +
                         Block("[ArtAirStrikes]", "c", {"1"}, {"2"}) + "[END]\r\n");
  ASSERT_EQ(ReadCombatScriptFile(Path("k.txt")), CommandFileResult::Read);
  const auto& e = CommandTable().Entries;
  EXPECT_EQ(e[0].Kind, ckPriority);
  EXPECT_EQ(e[1].Kind, ckNone);
  EXPECT_EQ(e[2].Kind, ckArtAirStrikes);
}

TEST_F(CommandTableTest, ParameterListsFromAColumn) {
  auto& doc = ScenarioDocument;
  SetText(doc.Paths[3].Name, "Road A");
  doc.Areas[5].Name = "Town";
  SetText(doc.CombatGroups[2].Name, "Tiger");
  SetText(doc.CombatGroups[GlobalGroup].Name, "global");
  doc.CombatScripts[4].NameShort = "Attack";
  SetText(doc.MissionGoals[0].Description, "Hold bridge");
  // Only the first two characters of the priority reach the picker, as "P1-Hold bridge". The goal
  // without a priority shows "xx" in their place.
  SetText(doc.MissionGoals[0].Priority, "P1 primary");
  SetText(doc.MissionGoals[1].Description, "Bonus");
  // Plain strings share one list named Misc, or 00:00 when that string comes first. Each special
  // adds its own list, *artandairstrike adds two, and the spelling must match exactly, so *Path
  // adds none.
  struct Case {
    const char* name;
    Strings column;
    Strings lists;
    Strings firstItems;
  } cases[] = {
      {"plain and specials", {"x", "*artandairstrike", "*path"}, {"Misc", "Artillery", "Airstrike", "path"}, {"x"}},
      {"time first", {"00:00", "abc", "*area"}, {"00:00", "area"}, {"00:00"}},
      {"percent", {"0%", "10%"}, {"Misc"}, {"0%", "10%"}},
      {"unknown specials add nothing", {"*nothing", "*Path"}, {}, {}},
      {"groups", {"*cg"}, {"cg"}, {"Tiger"}},
      {"scripts", {"*scriptname"}, {"ScriptName"}, {"Attack"}},
      {"goals", {"*missiongoals"}, {"MissionGoal"}, {"P1-Hold bridge", "xx-Bonus"}},
      {"unit lists", {"*unitlist"}, {"UnitList"}, {"Enemy All", "Enemy Soft"}},
      {"empty string is plain", {""}, {"Misc"}, {""}},
  };
  for (const auto& c : cases) {
    ColumnOf(c.column);
    TPickerLists l = ParameterListsOf("T", 0);
    EXPECT_EQ(ListNames(l), c.lists) << c.name;
    Strings items = l.ItemsOf(0);
    // Only the leading items are compared, as some lists are longer. A list that is too short
    // still fails, because it is not padded.
    items.resize(std::min(items.size(), c.firstItems.size()));
    EXPECT_EQ(items, c.firstItems) << c.name;
  }
  ColumnOf({"*artandairstrike"});
  EXPECT_EQ(ParameterListsOf("T", 0).ItemsOf(1), (Strings{"1", "2", "3", "4", "5"}));
  ColumnOf({"*path"});
  EXPECT_EQ(ParameterListsOf("T", 0).ItemsOf(0), Strings{"Road A"});
}

TEST_F(CommandTableTest, TooManyListsOrItemsAreRefused) {
  // With 12 items per list, 16 lists make 192 items, so the limit on lists is reached well before
  // the one of 512 items. The paths below test that second limit with a single list.
  Strings specials(20, "*unitlist");
  ColumnOf(specials);
  TPickerLists l = ParameterListsOf("T", 0);
  EXPECT_EQ(l.Lists.size(), 16u);
  EXPECT_EQ(l.Items.size(), 16u * 12u);
  EXPECT_TRUE(l.Refused);

  for (int p = 0; p < MaxPaths; ++p) SetText(ScenarioDocument.Paths[p].Name, "p" + std::to_string(p));
  ColumnOf({"*path"});
  l = ParameterListsOf("T", 0);
  EXPECT_EQ(l.Items.size(), 512u);
  EXPECT_EQ(l.Lists[0].Count, 512);
  EXPECT_TRUE(l.Refused);
}

// Misc is recognised despite case and spaces and gives the bare value. The groups cg and area get
// a fixed prefix without spaces, and the others keep their own name before " : ".
TEST_F(CommandTableTest, FormatParameterAndFreeTextStart) {
  struct Case {
    const char *group, *value, *expected;
  } cases[] = {
      {"Misc", "x", "x"},         {"misc ", " x ", "x"},       {"cg", "A", "CG:A"},
      {"CG", "A", "CG:A"},        {"area", "Town", "Area:Town"}, {"UnitList", "Player Me", "UnitList : Player Me"},
      {"path", "Road", "path : Road"}, {"00:00", "12:30", "00:00 : 12:30"},
  };
  for (const auto& c : cases) EXPECT_EQ(FormatParameter(c.group, c.value), c.expected) << c.group;
  EXPECT_EQ(FreeTextStart("00:00 : 12:30"), "12:30");
  // Only the separator with its spaces splits the text. The colon inside a time does not, so 12:30
  // stays whole.
  EXPECT_EQ(FreeTextStart("12:30"), "12:30");
  EXPECT_EQ(FreeTextStart(""), "");
}

TEST_F(CommandTableTest, ChosenCommandsAndEventsGetDefaultParameters) {
  WriteText("d.txt", Block("[scriptcommand]", "move", {"*path", "x"}, {"normal", "fast"}) +
                         Block("[scriptcommand]", "go", {"*path"}, {"*cg"}) +
                         Block("[event]", "timer at", {"00:00"}, {"-"}) + "[end]\r\n");
  ASSERT_EQ(ReadCombatScriptFile(Path("d.txt")), CommandFileResult::Read);
  ParameterValue p1, p2;
  // The default for "move" is x from Misc, although *path stands first in the column. No path is
  // defined here.
  StoreCommand(7, "move", p1, p2);
  const TScriptRow& row = ScenarioDocument.ScriptRows[7];
  EXPECT_EQ(row.Command, "move");
  EXPECT_EQ(row.Parm1Group, "Misc");
  EXPECT_EQ(row.Parm1, "x");
  EXPECT_EQ(row.Parm2, "normal");
  EXPECT_EQ(p2.Group, "Misc");
  // The row is held by reference, so the checks below see the second command. With nothing to
  // choose from, the group name is still stored and the value becomes empty.
  StoreCommand(7, "go", p1, p2);  // no paths, no groups: empty lists
  EXPECT_EQ(row.Parm1Group, "path");
  EXPECT_EQ(row.Parm1, "");
  EXPECT_EQ(row.Parm2Group, "cg");
  StoreEvent(2, "timer at", p1, p2);
  EXPECT_EQ(ScenarioDocument.CombatScripts[2].Event, "timer at");
  EXPECT_EQ(p1.Group, "00:00");
  EXPECT_EQ(p1.Value, "00:00");

  boxes.clear();
  int first = 5, count = 9;
  // The search is case-sensitive. A failure sets first to -1 but leaves count as it was, so
  // callers must go by the result and not by the count.
  EXPECT_FALSE(FindCommandEntry(first, count, 0, "Move"));
  EXPECT_EQ(first, -1);
  EXPECT_EQ(count, 9);
  EXPECT_TRUE(SawBox("Command \"Move\" not found"));
}

TEST_F(CommandTableTest, ABadPriorityStoresNothing) {
  ScenarioDocument.CombatScripts[3].Priority = 4;
  // The text is parsed before the store, so the old priority 4 stays when it is not a number.
  EXPECT_FALSE(StorePriority(3, "high"));
  EXPECT_EQ(ScenarioDocument.CombatScripts[3].Priority, 4);
  EXPECT_TRUE(SawBox("'high' is not a valid integer value"));
  EXPECT_TRUE(StorePriority(3, "7"));
  EXPECT_EQ(ScenarioDocument.CombatScripts[3].Priority, 7);
}

}  // namespace
}  // namespace scn::test
