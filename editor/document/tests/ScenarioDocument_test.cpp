// The document's tables: clearing, free-slot searches, unit ids and chains.
#include <functional>

#include "DocumentTestEnv.h"

namespace scn::test {
namespace {

// One row per table, so a single test can walk every free-slot search through the same stages:
// silent, warning, full. The three numbers are tied together: slots warnFrom to last, both
// included, are as many as the message names, as 2032 to 2047 are 16 nodes and 27 to 32 are 6
// groups. A change to a table's size has to move last and warnFrom together.
struct SearchCase {
  const char* name;
  // Inclusive. Once slots 0 to last are all used the search returns -1, even where the table has
  // further slots.
  int last;      // the last slot the search hands out
  int warnFrom;  // first slot that warns
  const char* message;
  const char* caption;
  // Must change a field that this table's search looks at; a change it ignores would leave the
  // slot free and the search would keep returning it.
  std::function<void(int)> use;  // marks a slot used
  std::function<int()> search;
};

std::vector<SearchCase> SearchCases() {
  // A reference to the document itself, not a copy, so the lambdas that capture it still reach the
  // real tables after this function has returned.
  auto& d = ScenarioDocument;
  return {
      {"nodes", 2047, 2032, "less than 16 Nodes available", "function: TMapForm.GetFreeNode",
       [&](int i) { d.Nodes[i].X = 1; }, [] { return GetFreeNode(0); }},
      {"strongpoints", 128, 113, "less than 16 PreDefPos available",
       "function: TMapForm.GetFreePreDefPos", [&](int i) { d.PreDefPos[i].Nodes[1] = 3; },
       [] { return GetFreePreDefPos(0); }},
      {"path nodes", 2047, 2032, "less than 16 PathNodes available",
       "function: TPathForm.GetFreePathNode", [&](int i) { d.PathNodes[i].Node = 0; },
       [] { return GetFreePathNode(); }},
      {"paths", 512, 497, "less than 16 Paths available", "function: TMapForm.GetFreePath",
       [&](int i) { SetText(d.Paths[i].Name, "p"); }, [] { return GetFreePath(); }},
      {"areas", 127, 112, "less than 16 Areas available", "function: TAreaForm.GetFreeArea",
       [&](int i) { d.Areas[i].Name = "a"; }, [] { return GetFreeArea(); }},
      {"scripts", 128, 113, "less than 16 CombatScripts available",
       "function: TCGScriptList.GetFreeCombatScript", [&](int i) { d.CombatScripts[i].NameShort = "s"; },
       [] { return GetFreeCombatScript(); }},
      {"rows", 1024, 1009, "less than 16 ScriptRows available",
       "function: TCGScriptList.GetFreeScriptRow", [&](int i) { d.ScriptRows[i].Command = "c"; },
       [] { return GetFreeScriptRow(); }},
      {"units", 128, 113, "less than 16 SceneUnits available",
       "function: CombatGroupUnit.GetFreeSceneUnit", [&](int i) { SetText(d.Units[i].Name, "u"); },
       [] { return GetFreeSceneUnit(); }},
      {"groups", 32, 27, "less than 6 CombatGroups available",
       "function: CombatGroupUnit.GetFreeCombatGroup",
       [&](int i) { SetText(d.CombatGroups[i].Name, "g"); },
       [] { return GetFreeCombatGroup(); }},
      {"list sets", 128, 113, "less than 16 BehaviourSets available",
       "function: TBSListForm.GetFreeBehSet", [&](int i) { d.BSListSets[i].Name = "b"; },
       [] { return GetFreeBehSet(); }},
      {"list rows", 1024, 1009, "less than 16 BehSetRows available",
       "function: TBSListForm.GetFreeBehSetRow", [&](int i) { d.BSListRows[i].State1 = "x"; },
       [] { return GetFreeBehSetRow(); }},
  };
}

class FreeSlotTest : public DocumentTest {};

// Takes each table from empty to full. For nodes, slots 0 to 2030 used gives 2031 without a box,
// one more gives 2032 with the first box, and 2047 used as well gives -1.
TEST_F(FreeSlotTest, EverySearchWarnsNearTheEndAndFailsWhenFull) {
  for (const auto& c : SearchCases()) {
    SCOPED_TRACE(c.name);
    // All cases run within one test, so both the tables and the recorded boxes have to be reset
    // here; otherwise the slots and boxes of the previous case would carry over.
    ClearScenario();
    boxes.clear();
    EXPECT_EQ(c.search(), 0);
    EXPECT_TRUE(boxes.empty());

    // Stops one slot short of the border, so the lowest free slot is the last one that may be
    // handed out silently.
    for (int i = 0; i < c.warnFrom - 1; ++i) c.use(i);
    EXPECT_EQ(c.search(), c.warnFrom - 1);
    EXPECT_TRUE(boxes.empty()) << "no warning before the last slots";

    c.use(c.warnFrom - 1);
    EXPECT_EQ(c.search(), c.warnFrom);
    // An assertion that ends the test, because the next lines index boxes[0].
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, c.message);
    EXPECT_EQ(boxes[0].caption, c.caption);

    for (int i = c.warnFrom; i <= c.last; ++i) c.use(i);
    // Drops the warning from the step before, so the count below belongs to the failing search
    // alone: a full table still shows exactly one box.
    boxes.clear();
    EXPECT_EQ(c.search(), -1);
    EXPECT_EQ(boxes.size(), 1u);
  }
}

// The counter text is one more than the number of used nodes: none used gives 1, nodes 0 and 7
// used give 3. Node 7 lies beyond the returned slot 1, so counting must go on after a free slot is
// found. Either coordinate being set is enough to make a node used.
TEST_F(FreeSlotTest, NodeSearchCountsUsedNodes) {
  EXPECT_EQ(GetFreeNode(0), 0);
  EXPECT_EQ(ScenarioDocument.NodeCounterText, "Nodes:1");
  ScenarioDocument.Nodes[0].Y = 5;
  ScenarioDocument.Nodes[7].X = 5;
  EXPECT_EQ(GetFreeNode(0), 1);
  EXPECT_EQ(ScenarioDocument.NodeCounterText, "Nodes:3");
  EXPECT_EQ(GetFreeNode(7), 8) << "a start slot searches upwards from there";
}

TEST_F(FreeSlotTest, GroupSearchNeverHandsOutTheGlobalGroup) {
  ClearScenario();
  for (int i = 0; i < GlobalGroup; ++i) SetText(ScenarioDocument.CombatGroups[i].Name, "g");
  // Checks the precondition: the global group's slot looks free, so the -1 below comes from the
  // search leaving it out and not from a name in it.
  ASSERT_EQ(ScenarioDocument.CombatGroups[GlobalGroup].Name[0], 0);
  EXPECT_EQ(GetFreeCombatGroup(), -1);
}

// Node 0 is a real node, so a 0 in this field cannot stand for an empty slot.
TEST_F(FreeSlotTest, PathNodeOnNodeZeroIsUsed) {
  ClearScenario();
  ScenarioDocument.PathNodes[0].Node = 0;
  EXPECT_EQ(GetFreePathNode(), 1);
}

// Links are cleared to -1 because 0 is a valid slot number. The behaviour sets, the user-defined
// group table and the mission goals must come through a clear unchanged.
TEST_F(DocumentTest, ClearScenarioSetsLinksAndKeepsSharedTables) {
  auto& d = ScenarioDocument;
  d.Areas[3].NPArea[0] = 9;
  d.CombatScripts[129].NameShort = "x";
  SetText(d.BehaviourSets[130].Name, "keep");
  d.UserDefGroupTable[1][2] = 0x8123;
  SetText(d.MissionGoals[0].Description, "goal");
  d.MapSprites[4].Used = 1;
  ClearScenario();

  EXPECT_EQ(d.Areas[3].NPArea[0], 0);
  EXPECT_EQ(d.CombatScripts[0].FirstScriptRow, -1);
  EXPECT_EQ(d.CombatScripts[128].NextScript, -1);
  // Slot 129 is the exception among the scripts: its text is emptied, but its link becomes 0 and
  // not -1.
  EXPECT_EQ(d.CombatScripts[129].FirstScriptRow, 0);
  EXPECT_EQ(d.CombatScripts[129].NameShort, "");
  EXPECT_EQ(d.ScriptRows[1024].PrevRow, -1);
  EXPECT_EQ(d.BSListSets[0].FirstRow, -1);
  EXPECT_EQ(d.Units[128].LookAtNode, -1);
  EXPECT_EQ(d.CombatGroups[33].FirstCombatScript, -1);
  EXPECT_EQ(d.PathNodes[2047].NPNode[1], -1);
  EXPECT_EQ(d.MapSprites[4].Used, 0);
  EXPECT_STREQ(d.BehaviourSets[130].Name, "keep");
  EXPECT_EQ(d.UserDefGroupTable[1][2], 0x8123);
  EXPECT_STREQ(d.MissionGoals[0].Description, "goal");
}

// Whatever a record holds (a text alone, a number alone, both, in the first,
// a middle or the last slot), clearing leaves every slot of every table in
// its cleared form: the clear may skip slots, but never one that differs.
TEST_F(DocumentTest, ClearScenarioLeavesNoSlotOfAnyTableChanged) {
  auto& d = ScenarioDocument;
  // Passes the slot number along so that a change can depend on it: for scripts and rows, slot 0
  // gets only a number and odd slots get only a text.
  auto dirty = [](auto& table, auto&& change) {
    for (size_t slot : {size_t(0), table.size() / 2, table.size() - 1}) change(table[slot], slot);
  };
  // The second round changes tables that have already been cleared once, so a clear that relied on
  // the result of an earlier one would show up.
  for (int round = 0; round < 2; ++round) {
    dirty(d.CombatScripts, [](TCombatScript& r, size_t s) {
      if (s % 2) r.EventParm2 = "e";
      else r.Collapsed = 1;
    });
    dirty(d.ScriptRows, [](TScriptRow& r, size_t s) {
      if (s % 2) r.Parm2 = "p";
      else r.SendTo = 3;
    });
    dirty(d.BSListSets, [](TBSListBehSet& r, size_t) { r.Collapsed = 1; });
    dirty(d.BSListRows, [](TBehaviourSetRow& r, size_t) { r.Behaviour = "b"; });
    dirty(d.Units, [](TUnits& r, size_t) { r.LookAtNode = 5; });
    dirty(d.CombatGroups, [](TScnCombatGroup& r, size_t) { r.FirstCombatScript = 2; });
    dirty(d.Areas, [](TScnArea& r, size_t) { r.Name = "a"; });
    dirty(d.Nodes, [](TScnNode& r, size_t) { r.Y = 7; });
    // Leaves the first character as it was, so a check for an empty name alone would take this
    // record for a cleared one.
    dirty(d.Paths, [](TScnPath& r, size_t) { r.Name[3] = 'q'; });
    dirty(d.PreDefPos, [](TScnPreDefPos& r, size_t) { r.Nodes[1] = 4; });
    dirty(d.PathNodes, [](TScnPathNode& r, size_t) { r.NPNode[0] = 9; });
    ClearScenario();

    // Compares whole records in every slot, not just the three that were changed, so damage to a
    // neighbouring slot is caught too.
    auto expectAll = [](const auto& table, auto cleared, const char* name) {
      for (size_t slot = 0; slot < table.size(); ++slot) EXPECT_TRUE(table[slot] == cleared) << name << " " << slot;
    };
    TCombatScript script;
    script.FirstScriptRow = script.NextScript = -1;
    for (size_t slot = 0; slot < GlobalScriptEntry; ++slot) EXPECT_TRUE(d.CombatScripts[slot] == script) << slot;
    EXPECT_TRUE(d.CombatScripts[GlobalScriptEntry] == TCombatScript{});
    TScriptRow row;
    row.NextRow = row.PrevRow = -1;
    expectAll(d.ScriptRows, row, "script row");
    TBSListBehSet set;
    set.FirstRow = -1;
    expectAll(d.BSListSets, set, "behaviour set");
    TBehaviourSetRow setRow;
    setRow.NextRow = setRow.PrevRow = -1;
    expectAll(d.BSListRows, setRow, "behaviour set row");
    TUnits unit;
    unit.LookAtNode = -1;
    expectAll(d.Units, unit, "unit");
    TScnCombatGroup group;
    group.FirstCombatScript = group.LookAtNode = -1;
    expectAll(d.CombatGroups, group, "group");
    // From here on the default record is already the cleared form; for path nodes that includes
    // the -1 in NPNode.
    expectAll(d.Areas, TScnArea{}, "area");
    expectAll(d.Nodes, TScnNode{}, "node");
    expectAll(d.Paths, TScnPath{}, "path");
    expectAll(d.PreDefPos, TScnPreDefPos{}, "strongpoint");
    expectAll(d.PathNodes, TScnPathNode{}, "path node");
  }
}

TEST_F(DocumentTest, NewUnitIdsAreUniqueInTheirLow15Bits) {
  auto& units = ScenarioDocument.Units;
  for (int round = 0; round < 200; ++round) {
    int id = NewUnitID();
    EXPECT_NE(id & 0x8000, 0);
    // Compares without the top bit, which every new id carries: a stored 0x0123 and a new 0x8123
    // count as the same id.
    for (const auto& unit : units) ASSERT_NE(unit.ID & 0x7FFF, id & 0x7FFF);
    // Stores the id so that later rounds are checked against it. The slot wraps round at the
    // table's end, so uniqueness is asked only against ids still in the table.
    units[static_cast<size_t>(round % MaxSceneUnits)].ID = id;
  }
}

TEST_F(DocumentTest, ChainLookupsFindOwnersAndSurviveCycles) {
  auto& d = ScenarioDocument;
  ClearScenario();
  d.CombatScripts[4].FirstScriptRow = 10;
  d.ScriptRows[10].NextRow = 11;
  d.ScriptRows[11].NextRow = -1;
  d.CombatScripts[128].FirstScriptRow = 12;  // not looked at
  d.CombatGroups[2].FirstCombatScript = 7;
  d.CombatScripts[7].NextScript = 4;
  d.CombatScripts[4].NextScript = -1;
  d.CombatGroups[33].FirstCombatScript = 20;
  d.CombatScripts[20].NextScript = -1;

  // Script 4 starts at row 10, which leads to row 11. In the same way group 2 starts at script 7,
  // which leads to script 4.
  EXPECT_EQ(GetScriptOfRow(11), 4);
  EXPECT_EQ(GetScriptOfRow(12), -1);
  EXPECT_EQ(GetGroupOfScript(4), 2);
  EXPECT_EQ(GetGroupOfScript(20), 33);
  EXPECT_EQ(GetGroupOfScript(99), -1);

  // A cycle (rows 30 -> 31 -> 30, scripts 50 -> 51 -> 50) ends the walk.
  d.CombatScripts[5].FirstScriptRow = 30;
  d.ScriptRows[30].NextRow = 31;
  d.ScriptRows[31].NextRow = 30;
  d.CombatGroups[3].FirstCombatScript = 50;
  d.CombatScripts[50].NextScript = 51;
  d.CombatScripts[51].NextScript = 50;
  // Row 999 and script 77 are in no chain, so the lookups have to walk every chain they cover, the
  // cycles included, before they can answer -1.
  EXPECT_EQ(GetScriptOfRow(999), -1);
  EXPECT_EQ(GetGroupOfScript(77), -1);
}

// The owners of all rows and scripts at once are those the lookups one by one
// find: shared tails, chains that leave their table, cycles, scripts the row
// lookup does not look at.
TEST_F(DocumentTest, OwnersOfAllRowsAndScriptsMatchTheLookups) {
  auto& d = ScenarioDocument;
  ClearScenario();
  // Links each row to the one after it and leaves the last row's link alone, so a chain's end must
  // come from the clear or be set separately. Repeating a row closes a cycle: 60, 61, 60 links 61
  // back to 60.
  auto rows = [&](std::initializer_list<int> chain) {
    int previous = -1;
    for (int row : chain) {
      if (previous >= 0) d.ScriptRows[static_cast<size_t>(previous)].NextRow = row;
      previous = row;
    }
  };
  d.CombatScripts[3].FirstScriptRow = 40;
  rows({40, 41, 42, 900, 5});
  d.ScriptRows[5].NextRow = -1;
  d.CombatScripts[1].FirstScriptRow = 42;  // joins script 3's chain; the lower script owns it
  d.CombatScripts[7].FirstScriptRow = 60;
  rows({60, 61, 60});  // a cycle
  d.CombatScripts[9].FirstScriptRow = 70;
  // Row 70 still belongs to script 9; the walk has to stop before it uses 5000 as an index.
  d.ScriptRows[70].NextRow = 5000;  // leaves the table
  d.CombatScripts[128].FirstScriptRow = 80;
  d.CombatScripts[129].FirstScriptRow = 81;
  d.CombatGroups[2].FirstCombatScript = 7;
  d.CombatScripts[7].NextScript = 3;
  d.CombatScripts[3].NextScript = 129;
  d.CombatGroups[0].FirstCombatScript = 3;  // shares group 2's tail
  d.CombatGroups[5].FirstCombatScript = 50;
  d.CombatScripts[50].NextScript = 51;
  d.CombatScripts[51].NextScript = 50;
  d.CombatGroups[33].FirstCombatScript = 128;

  // Left uninitialised, as is the array below: the calls must write every entry, with -1 for no
  // owner, since all of them are compared.
  std::array<int16_t, MaxScriptRows> rowOwners;
  std::array<int16_t, MaxCombatScripts> scriptOwners;
  ScriptsOfRows(rowOwners);
  GroupsOfScripts(scriptOwners);
  for (int row = 0; row < MaxScriptRows; ++row) EXPECT_EQ(rowOwners[static_cast<size_t>(row)], GetScriptOfRow(row)) << row;
  for (int script = 0; script < MaxCombatScripts; ++script)
    EXPECT_EQ(scriptOwners[static_cast<size_t>(script)], GetGroupOfScript(script)) << script;
  // The lookups could share a mistake with the bulk versions, so a few owners are fixed by hand.
  // Rows 40 and 41 stay with script 3, while 42, 900 and 5 go to script 1.
  EXPECT_EQ(rowOwners[42], 1);
  EXPECT_EQ(rowOwners[80], -1);
  // Both groups reach script 3: group 2 through script 7, group 0 directly. The lower group owns
  // it and the tail behind it, script 129.
  EXPECT_EQ(scriptOwners[3], 0);
  EXPECT_EQ(scriptOwners[129], 0);
}

// The eight boxes form a ring, with Mid0 in the middle of the ticked run and Mid1 in the middle of
// the unticked one. Boxes 4 to 6 ticked give 5, and the rest, 7, 0, 1, 2, 3, wraps round the end
// and gives 1. With all or none ticked there are no two sides, and both are 0.
TEST(BorderMiddles, MiddlesOfTheTwoSides) {
  struct Case {
    std::array<bool, 8> boxes;
    int mid0, mid1;
  };
  const Case cases[] = {
      {{true, true, true, false, false, false, false, false}, 1, 5},
      {{true, false, false, false, true, false, false, false}, 4, 2},
      {{true, true, true, true, true, true, true, true}, 0, 0},
      {{false, false, false, false, false, false, false, false}, 0, 0},
      {{false, false, false, false, true, true, true, false}, 5, 1},
  };
  for (const auto& c : cases) {
    BorderMid mid = BorderMiddles(c.boxes);
    EXPECT_EQ(mid.Mid0, c.mid0);
    EXPECT_EQ(mid.Mid1, c.mid1);
  }
}

}  // namespace
}  // namespace scn::test
