/*
 * Checks the behaviour-set lists, where a set in the document's BSListSets points to a chain of
 * rows in BSListRows, linked by index in both directions. The tests start from a cleared scenario,
 * create sets, append rows, and then look at the grid, the text list, and pasting and deleting.
 * Because rows of different sets share one table, the contents of a set are read by walking its
 * chain and not by table order.
 */
#include "editor/document/BSList.h"

#include <gtest/gtest.h>

#include "editor/document/tests/DocumentTestEnv.h"

namespace scn::test {
namespace {

class BSListTest : public DocumentTest {
 protected:
  void SetUp() override {
    DocumentTest::SetUp();
    ClearScenario();
  }
  int NewSet(const char* name) {
    int s = GetFreeBehSet();
    ScenarioDocument.BSListSets[s].Name = name;
    // -1 marks an empty chain; 0 would be a real row, and walking the set would start there.
    ScenarioDocument.BSListSets[s].FirstRow = -1;
    return s;
  }
  static std::vector<std::string> States(int set) {
    std::vector<std::string> out;
    const auto& doc = ScenarioDocument;
    int prev = -1;
    // The limit of 50 ends the walk if the links form a ring. On the way each row's PrevRow must
    // name the row just left, -1 for the first.
    for (int r = doc.BSListSets[set].FirstRow, n = 0; r >= 0 && n < 50; r = doc.BSListRows[r].NextRow, ++n) {
      EXPECT_EQ(doc.BSListRows[r].PrevRow, prev);
      prev = r;
      out.push_back(doc.BSListRows[r].State1);
    }
    return out;
  }
};

TEST_F(BSListTest, NewRowsReadAsPlaceholdersAndTheGridFollows) {
  int s = NewSet("Set");
  BSGrid g = ShowListBehaviourSet(s);
  EXPECT_EQ(g.Captions[0], "New");
  EXPECT_FALSE(g.Visible[1]);
  int r = AppendBehSetRow(s);
  const auto& row = ScenarioDocument.BSListRows[r];
  EXPECT_EQ(row.State1, "- State1 " + std::to_string(r) + " -");
  EXPECT_EQ(row.Operator, "- bool -");
  EXPECT_EQ(row.State2, "- State 2 -");
  EXPECT_EQ(row.Behaviour, "- beh -");
  g = ShowListBehaviourSet(s);
  EXPECT_EQ(g.Captions[4], "New");
  EXPECT_EQ(g.Captions[5], "Delete");
  // Appending returns a negative number once the set is full, which ends the loop.
  while (AppendBehSetRow(s) >= 0) {
  }
  g = ShowListBehaviourSet(s);
  EXPECT_EQ(g.Rows, 19);
  // Each row takes four captions and "New" and "Delete" follow. One row puts them at 4 and 5, 19
  // rows at 76 and 77, and in a full set "New" is hidden.
  EXPECT_FALSE(g.Visible[76]);
  EXPECT_EQ(g.Captions[77], "Delete");
  ASSERT_TRUE(DeleteLastBehSetRow(s));
  EXPECT_EQ(States(s).size(), 18u);
}

TEST_F(BSListTest, ListLinesTagsAndUnnamedSets) {
  int a = NewSet("Alpha");
  AppendBehSetRow(a);
  int b = GetFreeBehSet();
  ScenarioDocument.BSListSets[b].FirstRow = -1;
  CloseBehSet(b);
  EXPECT_EQ(ScenarioDocument.BSListSets[b].Name, "empty " + std::to_string(b));
  CloseBehSet(a);
  EXPECT_EQ(ScenarioDocument.BSListSets[a].Name, "Alpha");
  auto lines = RebuildBSList();
  ASSERT_EQ(lines.size(), 6u);
  EXPECT_EQ(lines[0].Text, "[-] Alpha");
  EXPECT_EQ(lines[0].Tag, BSTag(a, BSNoField));
  EXPECT_EQ(lines[1].Text, "  - State1 0   - bo - State 2 - - beh -    ");
  EXPECT_EQ(lines[3].Text, "[-] empty 1");
  EXPECT_EQ(lines.back().Text, "-- New Behaviour Set --");
  ScenarioDocument.BSListSets[a].Collapsed = 1;
  EXPECT_EQ(RebuildBSList()[0].Text, "[+] Alpha");
  EXPECT_EQ(RebuildBSList().size(), 4u);
}

TEST_F(BSListTest, SelectionsPastesAndDeletions) {
  int a = NewSet("A"), b = NewSet("B");
  int r1 = AppendBehSetRow(a), r2 = AppendBehSetRow(a);
  int r3 = AppendBehSetRow(b);
  // A selected heading makes the whole selection one of sets: the row's tag and the tag that
  // stands for no line are dropped, leaving one.
  BSSelection mixed = ClassifyBSSelection({BSTag(a, BSNoField), BSTag(a, r1), BSNoLineTag});
  EXPECT_EQ(mixed.Kind, bkSet);
  EXPECT_EQ(mixed.Tags.size(), 1u);
  BSSelection rows = ClassifyBSSelection({BSTag(a, r1), BSTag(a, r2)});
  // Pasting onto a heading puts the rows, in their order, before those the set already has.
  EXPECT_EQ(PasteBSRows(BSTag(b, BSNoField), rows), 2);
  auto s1 = ScenarioDocument.BSListRows[r1].State1, s2 = ScenarioDocument.BSListRows[r2].State1;
  auto s3 = ScenarioDocument.BSListRows[r3].State1;
  EXPECT_EQ(States(b), (std::vector<std::string>{s1, s2, s3}));
  DeleteBSRows(ClassifyBSSelection({BSTag(a, r1)}));
  EXPECT_EQ(States(a), std::vector<std::string>{s2});
  // The selection still names r1 and r2, but r1 is deleted by now, so one row is copied.
  EXPECT_EQ(PasteBSRows(BSTag(b, r3), rows), 1) << "the deleted row is not pasted";
  DeleteBehaviourSets(mixed);
  EXPECT_TRUE(ScenarioDocument.BSListSets[a].Name.empty());
  EXPECT_TRUE(ScenarioDocument.BSListRows[r2].State1.empty());
  // Three rows plus the one pasted last. Pasted rows are copies, so they outlive the deletion of
  // set A and its rows.
  EXPECT_EQ(States(b).size(), 4u);
  ClearScenario();
  EXPECT_TRUE(ScenarioDocument.BSListSets[b].Name.empty());
}

}  // namespace
}  // namespace scn::test
