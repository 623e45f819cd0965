// The behaviour-set editor: BehaviourSet.txt's option lists, the set list for
// a script and for the macros, showing and storing values, copy and paste.
#include <sstream>

#include "DocumentTestEnv.h"
#include "editor/document/BehaviourSetEditor.h"

namespace scn::test {
namespace {

// Carries the exit code out of the loader to the test, since the loader does not expect to go on
// after an exit.
struct ExitCalled {
  int code;
};

// Writes three blocks, each a count line of 3 followed by three options. An option's value is base
// + k, so "opt21" with base 10 reads "opt21=11".
std::string Section(const char* name, int base) {
  std::string s = std::string(name) + "\n";
  for (int t = 0; t < 3; ++t) {
    s += "3\n";
    for (int k = 0; k < 3; ++k) s += "opt" + std::to_string(t) + std::to_string(k) + "=" + std::to_string(base + k) + "\n";
  }
  return s;
}

// Six sections serve seven situations. The different bases 0, 10 and 20 show which section a value
// came from, and the third heading is to be found within its line and regardless of case.
std::string AllSections() {
  return Section("[ThreatLow]", 0) + Section("[ThreatMed]", 0) + Section("x [THREATHIGH] x", 0) +
         Section("[EngageTactic]", 0) + Section("[StopEngage]", 10) + Section("[UnderAttack]", 20);
}

class BehSetTest : public DocumentTest {
 protected:
  void SetUp() override {
    DocumentTest::SetUp();
    InitBehaviourSetNames();
    std::istringstream in(AllSections());
    std::string missing;
    ASSERT_TRUE(ReadBehSet(in, table, missing));
  }
  BehOptionTable table;
};

TEST_F(BehSetTest, ReadsEverySectionFromTheStart) {
  EXPECT_EQ(table[2][1].size(), 3u);
  EXPECT_EQ(table[4][2][1].name, "opt21");
  EXPECT_EQ(table[4][2][1].value, 11);
  EXPECT_EQ(table[5][0][0].value, 10);  // one [StopEngage] serves situations 4 and 5
  EXPECT_EQ(table[6][0][2].value, 22);
}

TEST_F(BehSetTest, OverlongCountsAndLinesStayInStep) {
  std::string text = AllSections();
  // Twelve options where eight are kept, then a name of 300 characters that is cut to 15 while its
  // value after "=" is still read.
  std::string low = "[ThreatLow]\n12\n";
  for (int k = 0; k < 12; ++k) low += "a" + std::to_string(k) + "=" + std::to_string(k) + "\n";
  low += "1\n" + std::string(300, 'n') + "=7\n1\nlast=9\n";
  // Replaces the whole first section, which reaches from the start of the text to the second
  // heading.
  text.replace(0, text.find("[ThreatMed]"), low);
  std::istringstream in(text);
  std::string missing;
  ASSERT_TRUE(ReadBehSet(in, table, missing));
  ASSERT_EQ(table[0][0].size(), 8u);
  EXPECT_EQ(table[0][0][7].name, "a7");
  ASSERT_EQ(table[0][1].size(), 1u);
  EXPECT_EQ(table[0][1][0].name, std::string(15, 'n'));
  EXPECT_EQ(table[0][1][0].value, 7);
  // "last=9" arrives in the third block only if the surplus options and the long line were used up
  // completely.
  ASSERT_EQ(table[0][2].size(), 1u);
  EXPECT_EQ(table[0][2][0].value, 9);
}

TEST_F(BehSetTest, AMissingSectionIsNamedBeforeTheEnd) {
  std::string text = AllSections();
  // The 14 characters are the whole heading with its brackets.
  text.replace(text.find("[EngageTactic]"), 14, "[Engage]");
  WriteText("BehaviourSet.txt", text);
  plat::setExitHook([](int code) { throw ExitCalled{code}; });
  int code = -1;
  try {
    LoadBehSet(Path("BehaviourSet.txt"));
  } catch (const ExitCalled& e) {
    code = e.code;
  }
  try {
    LoadBehSet(Path("none.txt"));
  } catch (const ExitCalled& e) {
    // Both failures must exit with 1: the first sets code to 1 and the second adds 10, giving 11.
    // If either exit did not happen, the sum would differ.
    code += 10 * e.code;
  }
  plat::setExitHook(nullptr);
  EXPECT_EQ(code, 11);
  EXPECT_TRUE(SawBox("[EngageTactic] is missing", "LoadBehSet"));
  EXPECT_TRUE(SawBox("Can\xb4t open", "LoadBehSet"));
}

TEST_F(BehSetTest, AMacroClickedForAScriptBecomesItsSet) {
  auto& sets = ScenarioDocument.BehaviourSets;
  SetText(sets[130].Name, "Aggressive");
  sets[130].RowValues[1][0] = 2;
  sets[130].RowValues[0][4] = 12;
  BehSetEditor e;
  e.Create(table);
  EXPECT_EQ(e.items.size(), 12u);  // the macros alone
  // With a script's set the list is that set, a separator and the twelve macros from 128 on, so
  // item 4 is set 130.
  e.FillSetList(5);
  EXPECT_EQ(sets[5].Used, 1);
  ASSERT_EQ(e.items.size(), 14u);
  EXPECT_EQ(e.items[0].set, 5);
  EXPECT_EQ(e.items[1].text, kBehSeparator);
  EXPECT_EQ(e.items[2].set, 128);
  EXPECT_FALSE(e.controlsEnabled);
  EXPECT_TRUE(e.ClickItem(4));  // set 130, "Modify" unchecked: copied and closed
  EXPECT_STREQ(sets[5].Name, "Aggressive");
  EXPECT_EQ(sets[5].RowValues[1][0], 2);
  EXPECT_EQ(sets[5].RowValues[0][4], 12);
  EXPECT_EQ(e.items[0].text, "Aggressive");
  EXPECT_EQ(e.selectedItem, 0);

  // The same click with "Modify" checked: the macro is copied again, but ClickItem returns false.
  e.modifyChecked = true;
  e.FillSetList(6);
  EXPECT_TRUE(e.controlsEnabled);
  EXPECT_FALSE(e.ClickItem(4));  // copied, the window stays
  EXPECT_STREQ(sets[6].Name, "Aggressive");
  EXPECT_FALSE(e.ClickItem(1));  // the separator shows set 0
  EXPECT_EQ(e.current, 0);
}

TEST_F(BehSetTest, ShowingAndStoringValues) {
  auto& sets = ScenarioDocument.BehaviourSets;
  // Options of this situation start at 20, so 21 is the second and is shown as index 1.
  sets[128].RowValues[2][6] = 21;
  sets[128].RowValues[0][1] = 99;  // no such option: the first is shown
  BehSetEditor e;
  e.Create(table);
  EXPECT_EQ(e.Selected(19), 1);
  EXPECT_EQ(e.Selected(2), 0);
  // Control 19 belongs to situation 6, where index 2 means 22; control 13 is the first value of
  // situation 4, where index 1 means 11.
  e.Choose(19, 2);
  e.Choose(13, 1);
  e.Rename("Renamed");
  EXPECT_EQ(e.items[0].text, "Renamed");
  e.Leave();
  EXPECT_STREQ(sets[128].Name, "Renamed");
  for (int t = 0; t < 3; ++t) EXPECT_EQ(sets[128].RowValues[t][6], 22) << t;  // one value into all three
  EXPECT_EQ(sets[128].RowValues[0][4], 11);
  // Leaving stores what is shown, so the unknown 99 becomes the value of the first option.
  EXPECT_EQ(sets[128].RowValues[0][1], 0);
  EXPECT_EQ(sets[128].RowValues[0][3], 0);  // no control: kept
  EXPECT_TRUE(ScenarioDocument.ScenarioChanged);

  // Clicking another macro stores the shown values into the one shown before.
  e.Choose(1, 2);
  EXPECT_FALSE(e.ClickItem(1));
  EXPECT_EQ(sets[128].RowValues[0][0], 2);
  EXPECT_EQ(e.current, 129);
}

TEST_F(BehSetTest, CopyAndPasteWholeSets) {
  auto& sets = ScenarioDocument.BehaviourSets;
  sets[129].RowValues[1][2] = 2;
  BehSetEditor e;
  e.Create(table);
  e.ClickItem(1);
  e.Copy();
  // The mark survives a paste onto the same set; the paste onto another set further down clears it
  // to -1.
  e.Paste();  // onto itself: nothing
  EXPECT_EQ(e.mark, 129);
  e.ClickItem(0);
  e.Paste();
  EXPECT_EQ(sets[128].RowValues[1][2], 2);
  EXPECT_STREQ(sets[128].Name, "Set 2");
  EXPECT_EQ(e.items[0].text, "Set 2");
  EXPECT_EQ(e.mark, -1);
}

TEST_F(BehSetTest, TheDemoFileHasEverySection) {
  const BehOptionTable demo =
      LoadBehSet(std::string(BR_SOURCE_ROOT) + "/data/target/EditDirs/ScnEdDat/Data/BehaviourSet.txt");
  for (int s = 0; s < kSituations; ++s)
    for (int t = 0; t < kBehValues; ++t) EXPECT_FALSE(demo[size_t(s)][size_t(t)].empty()) << s << "," << t;
  // The last option of situation 4's first value must have the value 5.
  EXPECT_EQ(demo[4][0].back().value, 5);
}

}  // namespace
}  // namespace scn::test
