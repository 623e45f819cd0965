/*
 * Checks how paths, strongpoints, areas and units of a saved scenario are merged into the open
 * one. The tests share the global ScenarioDocument, so the order matters: build the other
 * scenario, store it with SaveOther, build the open scenario in the emptied document, then merge
 * the file. What arrives must be renumbered into free slots, with the links between records
 * following the new numbers. The last two tests compare the document as text before and after a
 * refused merge.
 */
#include "editor/document/ScenarioMerges.h"

#include <gtest/gtest.h>

#include "editor/document/DocumentEdit.h"
#include "editor/document/tests/MapFixtures.h"

namespace scn::test {
namespace {

class MergeTest : public DocumentTest {
 protected:
  void SetUp() override {
    DocumentTest::SetUp();
    ClearScenario();
    AddUnitType(MakeType("PzIVH", "Panzer IV Ausf. H", 0, 3));
    AddUnitType(MakeType("M4A1", "Sherman M4A1", 1, 2));
  }
  // Saves the document built so far as the other scenario and starts afresh.
  std::string SaveOther(const std::string& name) {
    std::string file = Path(name);
    EXPECT_TRUE(SaveScenario(file));
    ClearScenario();
    // The group tree and the settings are emptied here as well, so that whatever a test finds in
    // them after a merge came from the file or from its own setup.
    ScenarioDocument.Tree.DeleteAllGroups();
    ScenarioDocument.Settings = TGlobalSettings{};
    return file;
  }
  static int UsedNodes() {
    int n = 0;
    // A node counts as used when either coordinate is nonzero, so the tests place nodes away from
    // 0,0.
    for (const auto& node : ScenarioDocument.Nodes) n += node.X != 0 || node.Y != 0;
    return n;
  }
};

// Both paths start at node 100, so the four node references of the file must end as three nodes.
// Copying a node per reference would give four.
TEST_F(MergeTest, PathsSharingANodeTakeTheLowestSlotsAndOneNewNode) {
  PutNode(100, 400, 400, 1);
  PutNode(101, 600, 400, 1);
  PutNode(102, 400, 600, 1);
  PutNode(500, 900, 900, 1);  // no merged path node names it
  PutPath(7, "Path 7", 0, {20, 21}, {100, 101});
  PutPath(9, "Path 9", 0, {30, 31}, {100, 102});
  std::string file = SaveOther("paths.scn");

  ASSERT_TRUE(RunMerge(MergeKind::Paths, file));
  const auto& doc = ScenarioDocument;
  EXPECT_STREQ(doc.Paths[0].Name, "Path 7");
  EXPECT_STREQ(doc.Paths[1].Name, "Path 9");
  EXPECT_EQ(doc.Paths[2].Name[0], 0);
  EXPECT_EQ(UsedNodes(), 3);
  const TScnPathNode& start7 = doc.PathNodes[doc.Paths[0].SENode[0]];
  const TScnPathNode& start9 = doc.PathNodes[doc.Paths[1].SENode[0]];
  EXPECT_EQ(start7.Node, start9.Node);
  EXPECT_EQ(doc.Nodes[start7.Node].X, 400);
  // The start node's link leads to the second path node, whose map node 101 has become slot 1.
  EXPECT_EQ(doc.PathNodes[start7.NPNode[0]].Node, 1);
  EXPECT_EQ(doc.Nodes[1].X, 600);
  EXPECT_EQ(doc.Paths[0].SENode[1], start7.NPNode[0]);
  EXPECT_TRUE(doc.ScenarioChanged);
}

// The own path holds path 0, path nodes 0 and 1 and map nodes 0 and 1. The file's path 2 therefore
// becomes 1, its path nodes 5 and 6 become 2 and 3, and so do its map nodes 3 and 4.
TEST_F(MergeTest, PathsLandBesideTheOpenScenariosOwn) {
  PutNode(3, 400, 400, 1);
  PutNode(4, 600, 400, 1);
  PutPath(2, "Other", 1, {5, 6}, {3, 4});
  std::string file = SaveOther("paths.scn");
  PutNode(0, 100, 100, 1);
  PutNode(1, 200, 100, 1);
  PutPath(0, "Own", 0, {0, 1}, {0, 1});
  ASSERT_TRUE(MergePaths(file));
  const auto& doc = ScenarioDocument;
  EXPECT_STREQ(doc.Paths[0].Name, "Own");
  EXPECT_EQ(doc.PathNodes[0].Node, 0);
  EXPECT_STREQ(doc.Paths[1].Name, "Other");
  EXPECT_EQ(doc.Paths[1].PathType, 1);
  EXPECT_EQ(doc.Paths[1].SENode[0], 2);
  EXPECT_EQ(doc.PathNodes[2].Node, 2);
  EXPECT_EQ(doc.PathNodes[3].Node, 3);
  EXPECT_EQ(doc.Nodes[3].X, 600);
}

TEST_F(MergeTest, StrongpointsAndAreasBringTheirNodes) {
  PutNode(10, 300, 300, 3, 4);
  PutNode(11, 300, 200, 4);
  ScenarioDocument.PreDefPos[5] = {-1, {10, 11}, 4};
  PutNode(20, 500, 500, 2);
  PutNode(21, 700, 700, 2);
  TScnArea& area = ScenarioDocument.Areas[9];
  area.Name = "Wood";
  area.Nodes[0] = 20;
  area.Nodes[1] = 21;
  area.NPArea[0] = area.NPArea[1] = -1;
  // The area's chain names the area itself by its old slot 9. After the merge the same entry must
  // read 0, the slot the area then has.
  area.NPArea[2] = 9;
  std::string file = SaveOther("parts.scn");
  // This own node takes slot 0, so the strongpoint's nodes go to 1 and 2 and the area's corners,
  // merged later, to 3 and 4.
  PutNode(0, 100, 100, 1);

  ASSERT_TRUE(MergeStrongpoints(file));
  const auto& doc = ScenarioDocument;
  EXPECT_EQ(doc.PreDefPos[0].Nodes[0], 1);
  EXPECT_EQ(doc.PreDefPos[0].Nodes[1], 2);
  EXPECT_EQ(doc.Nodes[1].Width, 4);  // the type on the position node
  EXPECT_EQ(doc.Nodes[2].BelongsTo, 4);
  EXPECT_EQ(UsedNodes(), 3);  // the area's corners are not part of it

  ASSERT_TRUE(MergeAreas(file));
  EXPECT_EQ(doc.Areas[0].Name, "Wood");
  EXPECT_EQ(doc.Areas[0].Nodes[0], 3);
  EXPECT_EQ(doc.Areas[0].Nodes[1], 4);
  EXPECT_EQ(doc.Nodes[4].X, 700);
  EXPECT_EQ(doc.Areas[0].NPArea[2], 0) << "the chains are rebuilt for the new slots";
}

// A strongpoint index given twice takes one slot, and one without its nodes is
// left out: neither may leave a reserved slot that saves as a file that no
// longer loads.
TEST_F(MergeTest, RepeatedOrNodelessStrongpointsLeaveNoSlotBehind) {
  PutNode(10, 300, 300, 3, 4);
  PutNode(11, 300, 200, 4);
  ScenarioDocument.PreDefPos[5] = {-1, {10, 11}, 4};
  std::string text = ReadText(SaveOther("points.scn"));
  // The text repeats index 5 with another type and adds index 6 with no Nodes line.
  text += "[Chunk:PreDefPos(5)]\n  Nodes:10,11\n  Type:2\n[ChunkEnd]\n"
          "[Chunk:PreDefPos(6)]\n  Type:1\n[ChunkEnd]\n";
  const std::string file = WriteText("points-twice.scn", text);

  ASSERT_TRUE(MergeStrongpoints(file));
  int strongpoints = 0;
  // Either node number may be 0, a valid slot: the pair 0 and 1 still counts through its second
  // number.
  for (const auto& p : ScenarioDocument.PreDefPos) strongpoints += p.Nodes[0] != 0 || p.Nodes[1] != 0;
  EXPECT_EQ(strongpoints, 1);
  const std::string saved = WriteText("merged.scn", ScenarioText());
  ClearScenario();
  EXPECT_TRUE(LoadCombatGroups(saved));
}

TEST_F(MergeTest, UnitsTakeTheFilesSettingsStrikesAndGlobalChain) {
  AddGroup(0, 0, "Other A", {0, 1}, "PzIVH", 500, 500);
  AddGroup(1, 1, "Other B", {2}, "M4A1", 800, 500);
  auto& doc = ScenarioDocument;
  doc.Settings.ScenarioName = "Other scenario";
  doc.Settings.Date = "06.06.1944";
  doc.Settings.ArtAirGerman[0] = "Strike text";
  doc.ArtAirTable[0] = "Strike text";
  doc.CombatScripts[5].NameShort = "First";
  doc.CombatScripts[5].NextScript = 33;
  doc.CombatScripts[5].FirstScriptRow = 12;
  doc.CombatScripts[33].NameShort = "Second";
  doc.CombatScripts[33].NextScript = -1;
  doc.ScriptRows[12].Command = "Wait";
  doc.CombatGroups[GlobalGroup].FirstCombatScript = 5;
  doc.BehaviourSets[7].Used = 1;  // its combat script 7 is not in the file
  SetText(doc.BehaviourSets[7].Name, "Orphan");
  std::string file = SaveOther("units.scn");
  doc.BehaviourSets[7] = TScnBehaviourSet{};  // sets outlive a cleared scenario

  AddGroup(0, 0, "Own", {0}, "PzIVH", 100, 100);
  // Own names in slots 0 to 2 make 3 the first free script. Slot 33 is also taken, so the file's
  // script 33 has to move and the link to it has to change.
  for (int s : {0, 1, 2}) doc.CombatScripts[s].NameShort = "own";
  doc.CombatScripts[33].NameShort = "Own 33";
  doc.CombatGroups[0].NrUnits = 1;
  // Earlier boxes are dropped so that the check at the end sees what this merge reported.
  boxes.clear();
  ASSERT_TRUE(RunMerge(MergeKind::Units, file));

  EXPECT_EQ(doc.Settings.ScenarioName, "Other scenario");
  EXPECT_EQ(doc.Settings.Date, "06.06.1944");
  EXPECT_EQ(doc.Settings.ArtAirGerman[0], "Strike text");
  EXPECT_STREQ(doc.CombatGroups[0].Name, "Own");
  EXPECT_NE(std::string(doc.CombatGroups[1].Name).find("Other A"), std::string::npos);
  EXPECT_NE(std::string(doc.CombatGroups[2].Name).find("Other B"), std::string::npos);
  EXPECT_EQ(doc.CombatGroups[1].FirstUnitSlot, 1);
  EXPECT_EQ(doc.CombatGroups[1].NrUnits, 2);
  EXPECT_STREQ(doc.Units[3].Name, "M4A1");
  // The global chain: 5 -> 33 of the file became 3 -> 4; the own script 33 stays.
  EXPECT_EQ(doc.CombatGroups[GlobalGroup].FirstCombatScript, 3);
  EXPECT_EQ(doc.CombatScripts[3].NameShort, "First");
  EXPECT_EQ(doc.CombatScripts[3].NextScript, 4);
  EXPECT_EQ(doc.CombatScripts[4].NameShort, "Second");
  EXPECT_EQ(doc.CombatScripts[33].NameShort, "Own 33");
  EXPECT_EQ(doc.ScriptRows[doc.CombatScripts[3].FirstScriptRow].Command, "Wait");
  EXPECT_EQ(doc.BehaviourSets[7].Used, 0);
  EXPECT_TRUE(SawBox("BehaviourSetNew", "TFileIO.MergeUnits"));
}

TEST_F(MergeTest, MergesThatDoNotFitAreRefusedBeforeAnyChange) {
  // A file of 40 combat groups: the chunk of one group, forty times.
  AddGroup(0, 0, "Many", {}, "PzIVH");
  std::string one = ReadText(SaveOther("one.scn"));
  size_t begin = one.find("[Chunk:CombatGroup");
  size_t end = one.find("[ChunkEnd]", begin);
  ASSERT_NE(end, std::string::npos);
  // The cut takes the ten characters of [ChunkEnd] and the two that follow, so that the copies do
  // not run together.
  std::string group = one.substr(begin, end + 12 - begin), forty;
  for (int i = 0; i < 40; ++i) forty += group;
  std::string file = WriteText("forty.scn", forty);

  // Thirty own groups leave 3 free, too few for the 40 chunks. The copies share one index, yet
  // each counts.
  for (int g = 0; g < 30; ++g) AddGroup(g, 0, ("Own " + std::to_string(g)).c_str(), {}, "PzIVH");
  PutNode(0, 100, 100, 1);
  std::string before = ScenarioText();
  int position = UndoRedoRing().Position();
  EXPECT_FALSE(RunMerge(MergeKind::Units, file));
  EXPECT_TRUE(SawBox("40 combat groups, 3 free", "TFileIO.MergeUnits"));
  EXPECT_EQ(ScenarioText(), before);
  EXPECT_EQ(UndoRedoRing().Position(), position);
  EXPECT_FALSE(ScenarioDocument.ScenarioChanged);

  // Paths into a full node table are refused the same way.
  PutNode(1, 400, 400, 1);
  PutNode(2, 600, 400, 1);
  PutPath(0, "P", 0, {0, 1}, {1, 2});
  std::string paths = SaveOther("p.scn");
  // One node is left free while the path needs two. Taking what fits would leave half a path.
  for (int n = 0; n < MaxNodes - 1; ++n) PutNode(n, 100, 100, 1);
  before = ScenarioText();
  EXPECT_FALSE(MergePaths(paths));
  EXPECT_TRUE(SawBox("2 nodes, 1 free"));
  EXPECT_EQ(ScenarioText(), before);
}

TEST_F(MergeTest, ABadValueLeavesTheDocumentAsItWas) {
  PutNode(1, 400, 400, 1);
  PutNode(2, 600, 400, 1);
  PutPath(0, "P", 0, {0, 1}, {1, 2});
  std::string text = ReadText(SaveOther("p.scn"));
  size_t at = text.find("NPNode");
  ASSERT_NE(at, std::string::npos);
  text.replace(text.find(':', at) + 1, 0, "x");  // "NPNode:x..." is no number
  std::string file = WriteText("bad.scn", text);
  PutNode(0, 100, 100, 1);
  std::string before = ScenarioText();
  EXPECT_FALSE(MergePaths(file));
  EXPECT_EQ(ScenarioText(), before);
  // A file that cannot be opened fails the same way, with a box naming it.
  EXPECT_FALSE(MergePaths(Path("missing.scn")));
  EXPECT_TRUE(SawBox("missing.scn"));
}

}  // namespace
}  // namespace scn::test
