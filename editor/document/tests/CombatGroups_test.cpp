/*
 * Creates, copies, edits and removes combat groups and their units, checking results both in the
 * record arrays of ScenarioDocument and in its tree. In the arrays a group points to its first
 * script, a script to its next script and first row, and a row to its neighbours, with -1 ending a
 * chain. The calls under test address the tree by nationality, group and unit position, and -1 as
 * the unit position means the group itself. Refused calls are checked against snapshots taken
 * beforehand. The document is global, so the fixture clears it before each test.
 */
#include "editor/document/CombatGroups.h"

#include <gtest/gtest.h>

#include "editor/document/DocumentEdit.h"
#include "editor/document/UnitTypes.h"
#include "editor/document/tests/DocumentTestEnv.h"

namespace scn::test {
namespace {

class CombatGroupsTest : public DocumentTest {
 protected:
  void SetUp() override {
    DocumentTest::SetUp();
    ClearScenario();
    // The edit state is global too. A NewUnit flag left over from an earlier test would make
    // PrepareModifyUnit return -1.
    CurrentUnitEdit() = {};
  }
  // A script chain of `rows` rows per script on the group.
  void GiveScripts(int group, int scripts, int rows) {
    auto& doc = ScenarioDocument;
    int previous = -1;
    for (int s = 0; s < scripts; ++s) {
      int n = GetFreeCombatScript();
      TCombatScript& cs = doc.CombatScripts[n];
      cs = TCombatScript{};
      // UsedScripts counts a script by its nonempty NameShort, so the name is what marks this slot
      // as used.
      cs.NameShort = "S" + std::to_string(s);
      cs.NextScript = -1;
      cs.FirstScriptRow = -1;
      if (previous < 0)
        doc.CombatGroups[group].FirstCombatScript = n;
      else
        doc.CombatScripts[previous].NextScript = n;
      previous = n;
      int prevRow = -1;
      for (int r = 0; r < rows; ++r) {
        int nr = GetFreeScriptRow();
        TScriptRow& row = doc.ScriptRows[nr];
        row = TScriptRow{};
        row.Command = "move";
        // The text encodes script and row: script 1, row 2 gives "r12", which RowTexts reports as
        // "S1:r12". A row that ends up in the wrong chain therefore shows in the text.
        row.Parm1 = "r" + std::to_string(s) + std::to_string(r);
        row.PrevRow = prevRow;
        row.NextRow = -1;
        if (prevRow < 0)
          cs.FirstScriptRow = nr;
        else
          doc.ScriptRows[prevRow].NextRow = nr;
        prevRow = nr;
      }
    }
  }
  // Flattens a group's script chain into one "script:row" text per row, in chain order. Comparing
  // two results compares content and order but not slot numbers, so a copy can equal its source.
  static std::vector<std::string> RowTexts(int group) {
    std::vector<std::string> out;
    const auto& doc = ScenarioDocument;
    // The counters n and m stop the walk after 200 steps, so a chain that a faulty edit links into
    // a circle fails the comparison instead of hanging the test.
    for (int s = doc.CombatGroups[group].FirstCombatScript, n = 0; s >= 0 && n < 200; s = doc.CombatScripts[s].NextScript, ++n)
      for (int r = doc.CombatScripts[s].FirstScriptRow, m = 0; r >= 0 && m < 200; r = doc.ScriptRows[r].NextRow, ++m)
        out.push_back(doc.CombatScripts[s].NameShort + ":" + doc.ScriptRows[r].Parm1);
    return out;
  }
  static int Used(bool (*used)(int), int n) {
    int c = 0;
    // A bool adds as 0 or 1, so the sum is the number of used slots.
    for (int i = 0; i < n; ++i) c += used(i);
    return c;
  }
  // A row counts as used when its Command is nonempty. The test for short slots relies on this
  // when it fills rows with a dummy command.
  static int UsedRows() {
    return Used([](int i) { return !ScenarioDocument.ScriptRows[i].Command.empty(); }, MaxScriptRows);
  }
  static int UsedScripts() {
    return Used([](int i) { return !ScenarioDocument.CombatScripts[i].NameShort.empty(); }, MaxCombatScripts);
  }
};

TEST_F(CombatGroupsTest, ANewGroupHasAllVariationsAndShowsThemAfterTheRebuild) {
  int g = NewCombatGroup(0);
  ASSERT_EQ(g, 0);
  const auto& rec = ScenarioDocument.CombatGroups[0];
  EXPECT_STREQ(rec.Name, "-- combat group --");
  // A sum of 3 stands for all three flags being 1, which the tree shows as the prefix "[A,B,C]".
  EXPECT_EQ(rec.Variation[0] + rec.Variation[1] + rec.Variation[2], 3);
  ASSERT_TRUE(RebuildTreeView());
  const auto& groups = ScenarioDocument.Tree.GetNationalityNode(0).Groups;
  ASSERT_EQ(groups.size(), 1u);
  EXPECT_EQ(groups[0].Text, "[A,B,C] -- combat group --");
}

TEST_F(CombatGroupsTest, GroupSlotsWarnFrom27AndStopAt33) {
  // Slots are handed out in ascending order, so the returned number equals the number of groups
  // made before.
  for (int i = 0; i < 27; ++i) ASSERT_EQ(NewCombatGroup(1), i);
  EXPECT_FALSE(SawBox("less than 6 CombatGroups available"));
  // The 28th group gets slot 27 and leaves 5 of the 33 slots, the first time that fewer than 6
  // remain.
  EXPECT_EQ(NewCombatGroup(1), 27);
  EXPECT_TRUE(SawBox("less than 6 CombatGroups available", "function: CombatGroupUnit.GetFreeCombatGroup"));
  for (int i = 28; i < 33; ++i) ASSERT_EQ(NewCombatGroup(1), i);
  // This is a copy by value, so a node added by the refused call would show as a difference.
  auto before = ScenarioDocument.Tree;
  EXPECT_EQ(NewCombatGroup(1), -1);
  EXPECT_TRUE(ScenarioDocument.Tree == before);
  // The global group has its own record, which must not be handed out when the ordinary slots are
  // used up.
  EXPECT_EQ(ScenarioDocument.CombatGroups[GlobalGroup].Name[0], 0);
}

// A copy of a placed unit is shifted by a multiple of 16 on each axis, from -80 (5 cells back) to
// 64 (4 cells on). The check runs over 30 copies because one copy shows only one offset.
TEST_F(CombatGroupsTest, CopyUnitMovesAPlacedCopyByWholeCellsOnly) {
  AddGroup(0, 0, "G", {0}, "Tiger", 1000, 1000);
  AddGroup(1, 0, "H", {1}, "Tiger");
  for (int trial = 0; trial < 30; ++trial) {
    int s = CopyUnit({0, 0, 0});
    ASSERT_GE(s, 0);
    const TUnits& u = ScenarioDocument.Units[s];
    int dx = u.PositionX - ScenarioDocument.Units[0].PositionX, dy = u.PositionY - ScenarioDocument.Units[0].PositionY;
    EXPECT_EQ(dx % 16, 0);
    EXPECT_EQ(dy % 16, 0);
    EXPECT_GE(dx, -80);
    EXPECT_LE(dx, 64);
    EXPECT_GE(dy, -80);
    EXPECT_LE(dy, 64);
    // The copy starts without a look-at node. If two units shared one, freeing it for the first
    // would leave the second pointing at an empty node.
    EXPECT_EQ(u.LookAtNode, -1);
    EXPECT_NE(u.ID, ScenarioDocument.Units[0].ID);
    EXPECT_EQ(u.SlotIndex, s);
    // Undo the copy in both the record and the tree. Otherwise the group would grow with each
    // trial and pass the limit of 8 units.
    ScenarioDocument.Units[s] = TUnits{};
    ScenarioDocument.Tree.GetNationalityNode(0).Groups[0].Units.pop_back();
  }
  // Group H was added without coordinates, so its copy must stay at 0,0 and not be shifted onto
  // the map.
  int s = CopyUnit({0, 1, 0});
  EXPECT_EQ(ScenarioDocument.Units[s].PositionX, 0);
  EXPECT_EQ(ScenarioDocument.Units[s].PositionY, 0);
}

TEST_F(CombatGroupsTest, UnitSlotsWarnFrom113AndANinthUnitWarns) {
  std::vector<int> slots;
  // Slots 0 to 111 go to one group and 112 to the next, so the first copy must land in slot 113.
  for (int i = 0; i < 112; ++i) slots.push_back(i);
  AddGroup(0, 0, "Big", slots, "Tiger");
  AddGroup(1, 0, "G", {112}, "Tiger");
  boxes.clear();
  int s = CopyUnit({0, 1, 0});
  EXPECT_EQ(s, 113);
  EXPECT_TRUE(SawBox("less than 16 SceneUnits available", "function: CombatGroupUnit.GetFreeSceneUnit"));
  // The group now holds its first unit and one copy. Six more bring it to 8, the last count
  // without a warning.
  for (int i = 0; i < 6; ++i) CopyUnit({0, 1, 0});
  boxes.clear();
  CopyUnit({0, 1, 0});  // the 9th
  EXPECT_TRUE(SawBox("at most 8 units"));
  // A nonempty name marks a unit slot as taken, so naming them all leaves CopyUnit nothing to
  // find.
  for (int i = 0; i < MaxSceneUnits; ++i) SetText(ScenarioDocument.Units[i].Name, "x");
  auto before = ScenarioDocument.Tree;
  EXPECT_EQ(CopyUnit({0, 1, 0}), -1);
  EXPECT_TRUE(ScenarioDocument.Tree == before);
}

TEST_F(CombatGroupsTest, CopyGroupCopiesScriptsRowsAndUnitsIndependently) {
  AddGroup(0, 0, "Source", {0, 1}, "Tiger", 500, 500);
  GiveScripts(0, 2, 3);
  // The group record must describe the same units as the tree: two of them, starting at slot 0.
  ScenarioDocument.CombatGroups[0].NrUnits = 2;
  ScenarioDocument.CombatGroups[0].FirstUnitSlot = 0;
  auto sourceRows = RowTexts(0);
  ASSERT_EQ(sourceRows.size(), 6u);
  int g = CopyGroup({0, 0, -1});
  ASSERT_EQ(g, 1);
  const auto& doc = ScenarioDocument;
  // Equal texts show that the content was copied, and the different first script index below shows
  // that the copy has its own chain.
  EXPECT_EQ(RowTexts(1), sourceRows);
  EXPECT_NE(doc.CombatGroups[1].FirstCombatScript, doc.CombatGroups[0].FirstCombatScript);
  EXPECT_EQ(doc.CombatGroups[1].PositionX, 0);
  EXPECT_EQ(doc.CombatGroups[1].LookAtNode, -1);
  // Two scripts with three rows each, held twice, make 4 scripts and 12 rows.
  EXPECT_EQ(UsedScripts(), 4);
  EXPECT_EQ(UsedRows(), 12);
  const auto& node = doc.Tree.GetNationalityNode(0).Groups.back();
  ASSERT_EQ(node.Units.size(), 2u);
  for (const auto& u : node.Units) {
    EXPECT_EQ(doc.Units[u.Slot].PositionX, 0);
    EXPECT_NE(doc.Units[u.Slot].ID, doc.Units[0].ID);
    EXPECT_NE(doc.Units[u.Slot].ID, doc.Units[1].ID);
  }
  // A row deleted in the copy leaves the source intact.
  int copyScript = doc.CombatGroups[1].FirstCombatScript;
  int firstRow = doc.CombatScripts[copyScript].FirstScriptRow;
  int second = doc.ScriptRows[firstRow].NextRow;
  // Unlink the first row by hand: the script starts at the second row, which loses its
  // predecessor, and then the record is blanked. If the copy shared rows with the source, the
  // source would lose its text too.
  ScenarioDocument.CombatScripts[copyScript].FirstScriptRow = second;
  ScenarioDocument.ScriptRows[second].PrevRow = -1;
  ScenarioDocument.ScriptRows[firstRow] = TScriptRow{};
  EXPECT_EQ(RowTexts(0), sourceRows);
  EXPECT_EQ(RowTexts(1).size(), 5u);
  // It all survives a rebuild.
  ASSERT_TRUE(RebuildTreeView());
  EXPECT_EQ(RowTexts(0), sourceRows);
}

TEST_F(CombatGroupsTest, CopyGroupRefusesWhenSlotsAreShort) {
  AddGroup(0, 0, "Source", {0}, "Tiger");
  GiveScripts(0, 2, 3);
  // Fills all but the last 5 rows, skipping those in use so that the source's scripts stay intact.
  for (int r = 0; r < MaxScriptRows - 5; ++r)
    if (ScenarioDocument.ScriptRows[r].Command.empty()) ScenarioDocument.ScriptRows[r].Command = "x";
  // 5 rows free, 6 needed.
  int freeRows = MaxScriptRows - UsedRows();
  ASSERT_EQ(freeRows, 5);
  auto before = ScenarioDocument.CombatScripts;
  auto tree = ScenarioDocument.Tree;
  // The copy needs 2 x 3 = 6 rows and finds 5. It has to be refused before anything is written, so
  // scripts, tree and group slot 1 are all checked for traces.
  EXPECT_EQ(CopyGroup({0, 0, -1}), -1);
  EXPECT_TRUE(SawBox("Not enough free", "Copy Group"));
  EXPECT_EQ(ScenarioDocument.CombatScripts, before);
  EXPECT_TRUE(ScenarioDocument.Tree == tree);
  EXPECT_EQ(ScenarioDocument.CombatGroups[1].Name[0], 0);
}

TEST_F(CombatGroupsTest, RemoveGroupFreesScriptsRowsAndLookAtNodes) {
  auto& doc = ScenarioDocument;
  AddGroup(0, 0, "G", {0, 1}, "Tiger", 500, 500);
  AddGroup(1, 0, "Keep", {2}, "Tiger");
  GiveScripts(0, 2, 3);
  GiveScripts(1, 1, 1);
  doc.Nodes[5] = {300, 300, 6, 0, 0};
  // One node belongs to the group and the other to its second unit, so removal has to free nodes
  // at both levels.
  doc.CombatGroups[0].LookAtNode = 5;
  doc.Nodes[6] = {310, 300, 5, 0, 0};
  doc.Units[1].LookAtNode = 6;
  ASSERT_TRUE(RemoveCombatGroup({0, 0, -1}));
  EXPECT_EQ(doc.Nodes[5], TScnNode{});
  EXPECT_EQ(doc.Nodes[6], TScnNode{});
  EXPECT_EQ(doc.Units[0].Name[0], 0);
  EXPECT_EQ(doc.Units[1].Name[0], 0);
  EXPECT_EQ(doc.CombatGroups[0].Name[0], 0);
  // What remains is the one script and one row of "Keep". Its row text below shows that the other
  // group's chain was not touched.
  EXPECT_EQ(UsedScripts(), 1);
  EXPECT_EQ(UsedRows(), 1);
  EXPECT_EQ(RowTexts(1), std::vector<std::string>{"S0:r00"});
  EXPECT_EQ(doc.Tree.GetNationalityNode(0).Groups.size(), 1u);
}

TEST_F(CombatGroupsTest, RemovingAScriptUnlinksItFromItsChain) {
  auto& doc = ScenarioDocument;
  AddGroup(0, 0, "G", {0}, "Tiger");
  GiveScripts(0, 3, 2);
  int first = doc.CombatGroups[0].FirstCombatScript;
  int middle = doc.CombatScripts[first].NextScript;
  // Removing from the middle must make S0 point on to S2. Removing the first script, as done
  // further down, must move the group's own FirstCombatScript instead.
  ASSERT_TRUE(RemoveCombatScriptFromCG(middle));
  EXPECT_EQ(RowTexts(0), (std::vector<std::string>{"S0:r00", "S0:r01", "S2:r20", "S2:r21"}));
  EXPECT_EQ(doc.CombatScripts[middle].NextScript, -1);
  EXPECT_TRUE(doc.CombatScripts[middle].NameShort.empty());
  ASSERT_TRUE(RemoveCombatScriptFromCG(first));
  EXPECT_EQ(RowTexts(0), (std::vector<std::string>{"S2:r20", "S2:r21"}));
  auto rows = doc.ScriptRows;
  // The slot is already empty, so the second removal reports an error and must leave the rows
  // alone.
  EXPECT_FALSE(RemoveCombatScriptFromCG(first));
  // The hex escape ends before the t, which is not a hex digit. Followed by a letter from a to f,
  // it would take that letter in as well.
  EXPECT_TRUE(SawBox("Internal error: Couldn\xB4t remove empty CombatScript",
                     "CombatScriptUnit.RemoveCombatScriptFromCG"));
  EXPECT_EQ(doc.ScriptRows, rows);
}

TEST_F(CombatGroupsTest, LeaderRemoveUnitAndRemoveLookAt) {
  auto& doc = ScenarioDocument;
  AddGroup(0, 0, "G", {0, 1, 2}, "Tiger", 500, 500);
  // The unit is followed by its ID, since making it leader may move it to another slot.
  int thirdId = doc.Units[2].ID;
  ASSERT_TRUE(MakeLeader({0, 0, 2}));
  ASSERT_TRUE(RebuildTreeView());
  int first = doc.CombatGroups[0].FirstUnitSlot;
  EXPECT_EQ(doc.Units[first].ID, thirdId);
  EXPECT_EQ(doc.Tree.GetNationalityNode(0).Groups[0].Units.size(), 3u);

  doc.Nodes[9] = {700, 700, 5, 0, 0};
  int leader = doc.Tree.GetNationalityNode(0).Groups[0].Units[0].Slot;
  doc.Units[leader].LookAtNode = 9;
  EXPECT_TRUE(RemoveLookAt({0, 0, -1}));  // a group acts on its leader
  EXPECT_EQ(doc.Units[leader].LookAtNode, -1);
  EXPECT_EQ(doc.Nodes[9], TScnNode{});

  doc.Nodes[9] = {700, 700, 5, 0, 0};
  // The slot is read before the removal, because the tree entry is gone afterwards.
  int second = doc.Tree.GetNationalityNode(0).Groups[0].Units[1].Slot;
  doc.Units[second].LookAtNode = 9;
  ASSERT_TRUE(RemoveUnit({0, 0, 1}));
  EXPECT_EQ(doc.Nodes[9], TScnNode{});
  EXPECT_EQ(doc.Units[second], TUnits{});
  EXPECT_EQ(doc.Tree.GetNationalityNode(0).Groups[0].Units.size(), 2u);
  // Positions that do not exist, a unit 5 in a group of two or a group 3, give false.
  EXPECT_FALSE(RemoveUnit({0, 0, 5}));
  EXPECT_FALSE(RemoveLookAt({0, 3, -1}));
}

// In a modification value 0x8000 marks the option as chosen and the rest is its code. The type
// lists 3, 4 and 5. The unit's chosen 3 stays chosen, its unchosen 4 overrides the type's own
// mark, and the third place becomes 255, neither the type's 5 nor the unit's unknown 9.
TEST_F(CombatGroupsTest, ModifyCarriesTheChosenOptionsOfKnownCodes) {
  auto& doc = ScenarioDocument;
  TUnits type = MakeType("Tiger", "Tiger I", 0, 1);
  type.Modification[0] = 3;
  type.Modification[1] = 4 | 0x8000;
  type.Modification[2] = 5;
  ASSERT_TRUE(AddUnitType(type));
  AddGroup(0, 0, "G", {0}, "Tiger");
  TUnits& unit = doc.Units[0];
  unit.TypeIndex = 0;
  unit.Experience = 2;
  unit.Score = 77;
  unit.Modification[0] = 3 | 0x8000;  // known, chosen
  unit.Modification[1] = 4;           // known, not chosen
  unit.Modification[2] = 9 | 0x8000;  // unknown code
  EXPECT_GE(PrepareModifyUnit({0, 0, 0}), 0);
  // The unit's values are loaded into the entry of the type list, which then carries the unit's
  // score and slot.
  const TUnits& e = doc.UnitTypeList.Types[0];
  EXPECT_EQ(e.Modification[0], 3 | 0x8000);
  EXPECT_EQ(e.Modification[1], 4);
  EXPECT_EQ(e.Modification[2], 255);
  EXPECT_EQ(e.Score, 77);
  EXPECT_EQ(e.SlotIndex, 0);
  EXPECT_FALSE(CurrentUnitEdit().NewUnit);
  EXPECT_EQ(doc.Tree.GetNationalityNode(0).Groups[0].Units[0].Image, 10);
  // While a new unit waits for its type, modifying does nothing.
  CurrentUnitEdit().NewUnit = true;
  EXPECT_EQ(PrepareModifyUnit({0, 0, 0}), -1);
}

TEST_F(CombatGroupsTest, AddUnitTakesTheLastUnitsTypeOrTheFirstOfTheList) {
  auto& doc = ScenarioDocument;
  ASSERT_TRUE(AddUnitType(MakeType("Tiger", "Tiger I", 0, 1)));
  ASSERT_TRUE(AddUnitType(MakeType("Panther", "Panther D", 0, 2)));
  NewCombatGroup(0);
  // The group is still empty, so the type comes from the first entry of the list, Tiger.
  int s = AddUnitToGroup({0, 0, -1});
  ASSERT_GE(s, 0);
  EXPECT_STREQ(doc.Units[s].Name, "Tiger");
  EXPECT_EQ(doc.Units[s].LookAtNode, -1);
  EXPECT_TRUE(CurrentUnitEdit().NewUnit);
  const auto& node = doc.Tree.GetNationalityNode(0).Groups[0];
  EXPECT_EQ(node.Units.back().Text, "-- New unit --");
  EXPECT_EQ(node.Units.back().Image, 15);
  UnitChoice choice;
  // Position 1 is the second type added, Panther. The next unit added to the group must then
  // follow this choice and not the head of the list.
  choice.Position = 1;
  choice.Score = "5";
  ASSERT_EQ(ApplyUnitChoice(choice), UnitOkResult::Done);
  // Fetched again, since the earlier reference would dangle if applying the choice rebuilt the
  // tree.
  const auto& after = doc.Tree.GetNationalityNode(0).Groups[0];
  ASSERT_EQ(after.Units.size(), 1u);
  EXPECT_EQ(after.Units[0].Text, "Panther (Panther D)");
  int second = AddUnitToGroup({0, 0, -1});
  EXPECT_STREQ(doc.Units[second].Name, "Panther");
}

TEST_F(CombatGroupsTest, ScrollMapToTakesNineStepsEndingOnTheTarget) {
  // Position i is start + i * (target - start) / 8, so i = 4 gives 10 + 4 = 14 and 20 - 8 = 12.
  // The first of the nine positions is the start itself.
  auto steps = ScrollMapToSteps(10, 20, 18, 4);
  EXPECT_EQ(steps[0].X, 10);
  EXPECT_EQ(steps[0].Y, 20);
  EXPECT_EQ(steps[4].X, 14);
  EXPECT_EQ(steps[4].Y, 12);
  EXPECT_EQ(steps[8].X, 18);
  EXPECT_EQ(steps[8].Y, 4);
}

}  // namespace
}  // namespace scn::test

#include "editor/document/GroupSettings.h"

namespace scn::test {
namespace {

TEST_F(CombatGroupsTest, GroupSettingsCutTheNameAndRefuseABadScore) {
  AddGroup(0, 0, "G", {0}, "Tiger");
  auto& g = ScenarioDocument.CombatGroups[0];
  g.DefaultFormation = 7;
  g.Score = 12;
  ComSetValues v = ComSetFor(0);
  EXPECT_EQ(FormationItems[static_cast<size_t>(v.Formation)], std::string("User"));
  EXPECT_EQ(v.Score, "12");
  // Of 60 characters 47 are stored, so an overlong name is cut and not refused.
  v.Name = std::string(60, 'n');
  v.Formation = 0;
  v.Variation = {true, false, true};
  v.Reinforcement = true;
  ASSERT_TRUE(StoreComSet(0, v));
  EXPECT_EQ(std::string(g.Name), std::string(47, 'n'));
  EXPECT_EQ(g.DefaultFormation, 0);
  EXPECT_EQ(g.Variation[1], 0);
  EXPECT_EQ(g.Variation[2], 1);
  EXPECT_EQ(g.Reinforcement, 1);
  // A copy, because g refers to the live record and would change along with it.
  auto before = g;
  v.Name = "Other";
  // The trailing letter makes the whole number invalid. The score must be parsed before the new
  // name is stored, or the record would be left half changed.
  v.Score = "12x";
  EXPECT_FALSE(StoreComSet(0, v));
  EXPECT_EQ(g, before) << "nothing stored, the name neither";
  EXPECT_TRUE(SawBox("'12x' is not a valid integer value"));
}

TEST_F(CombatGroupsTest, StrongpointTypeGoesIntoItsFirstNodeAndDeleteFreesIt) {
  auto& doc = ScenarioDocument;
  doc.Nodes[4] = {100, 100, 3, 7, 0};
  doc.Nodes[5] = {100, 60, 4, 0, 0};
  doc.PreDefPos[2].Nodes[0] = 4;
  doc.PreDefPos[2].Nodes[1] = 5;
  doc.PreDefPos[2].Type = 7;
  // Tank and gun together give 5, soft alone 2 and no flag 0. The cases run on the same record, so
  // each must replace the previous type and not add to it.
  struct Case {
    bool tank, soft, gun;
    int type;
  } cases[] = {{true, false, true, 5}, {false, true, false, 2}, {false, false, false, 0}};
  for (const auto& c : cases) {
    StoreStrongpointType(2, c.tank, c.soft, c.gun);
    EXPECT_EQ(doc.PreDefPos[2].Type, c.type);
    // The type is kept twice, in the strongpoint and in the Width of its first node. Both must
    // agree, while the second node stays at 0.
    EXPECT_EQ(doc.Nodes[4].Width, c.type);
    EXPECT_EQ(doc.Nodes[5].Width, 0);
  }
  // The nodes are freed together with the strongpoint, since its record holds the only list of
  // them.
  DeleteStrongpoint(2);
  EXPECT_EQ(doc.PreDefPos[2], TScnPreDefPos{});
  EXPECT_EQ(doc.Nodes[4], TScnNode{});
  EXPECT_EQ(doc.Nodes[5], TScnNode{});
}

}  // namespace
}  // namespace scn::test
