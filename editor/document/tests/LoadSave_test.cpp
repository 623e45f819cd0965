// Whole scenarios: saving in chunk order, loading with renumbered slots, the
// reader's quirks and the faults a file must not cause.
#include <cstring>
#include <filesystem>
#include <fstream>

#include "DocumentTestEnv.h"

namespace scn::test {
namespace {

// Starts each test from a cleared document that knows two unit types, PzIV and Sherman. Loading
// looks unit names up among these types, so a file naming another one, such as Tiger further down,
// brings up a warning.
class LoadSaveTest : public DocumentTest {
 protected:
  void SetUp() override {
    DocumentTest::SetUp();
    ClearScenario();
    AddUnitType(MakeType("PzIV", "Panzer IV Ausf. F2", 0, 3));
    AddUnitType(MakeType("Sherman", "M4 Sherman", 1, 14));
  }

  // A scenario with something in every table the file carries.
  void BuildRichScenario() {
    auto& d = ScenarioDocument;
    TGlobalSettings& s = d.Settings;
    s.MapWidthCells = 264;
    s.MapHeightCells = 200;
    s.ScenarioName = "Hill 112";
    s.Border[0] = s.Border[1] = s.Border[2] = true;
    s.CloudIndex = 2;
    // The leading 1 is the kind of weather. The file holds it as text, so this entry is saved as
    // "Weather1:Wind (Force / Direction);00:10;00:20;5;270".
    s.Weather[1] = {1, "", "00:10", "00:20", "5", "270"};
    s.DefWindForce = "3";
    s.DefWindDirection = "90";
    s.Campaign = "Normandy";
    s.ArtAirGerman[0] = "2";
    s.ArtAirAmerican[5] = "105mm";
    SetText(d.MissionGoals[0].Description, "Take the hill");
    SetText(d.MissionGoals[0].GoalType, "Reach");
    d.MissionGoals[0].Percent = 75;
    SetText(d.MissionGoals[0].Parm1, "Hill");

    // Document coordinates are 64 larger than those in the file on both axes: (74, 84) is saved as
    // "Position:10,20". A node at (0, 0) counts as free, so used nodes need a real position.
    d.Nodes[0] = {74, 84, 1, 1, 0};
    d.Nodes[1] = {200, 300, 1, 2, 0};
    d.Nodes[2] = {400, 100, 2, 1, 0};
    d.Nodes[3] = {420, 140, 2, 1, 0};
    // Nodes 4 and 5 belong to strongpoint 0. Node 4 is its position node, and its width 7 equals
    // the strongpoint's type set below. The two must agree for a save, load and save to give the
    // same bytes, because loading copies the type into the width.
    d.Nodes[4] = {500, 500, 3, 7, 0};
    d.Nodes[5] = {520, 480, 4, 1, 0};
    d.Areas[0].Name = "Hill";
    d.Areas[0].Type = 3;
    d.Areas[0].Nodes[0] = 2;
    d.Areas[0].Nodes[1] = 3;
    // The first two links are -1 for no neighbour. The third is the root, here the area's own slot
    // 0; loading replaces a root outside the table with the area's own slot.
    d.Areas[0].NPArea[0] = -1;
    d.Areas[0].NPArea[1] = -1;
    d.Areas[0].NPArea[2] = 0;
    d.Areas[0].Flags = 10;
    // The path nodes link to each other: 0 points to 1 in its first link, 1 points back to 0 in
    // its second, and -1 closes both ends. The numbers in front are the map nodes they stand on.
    d.PathNodes[0] = {0, {1, -1}};
    d.PathNodes[1] = {1, {-1, 0}};
    SetText(d.Paths[0].Name, "Road north");
    d.Paths[0].SENode[0] = 0;
    d.Paths[0].SENode[1] = 1;
    d.Paths[0].Defensive = d.Paths[0].Offensive = 1;
    d.Paths[0].PathType = 1;
    d.Paths[0].RoadTextur = 4;
    d.PreDefPos[0] = {0, {4, 5}, 7};

    AddGroup(0, 0, "Panther platoon", {0, 1}, "PzIV", 1000, 1200);
    // This group gets no position, so neither it nor its unit has a map symbol after a load. The
    // sprite count in the round-trip test relies on that.
    AddGroup(1, 1, "Able", {2}, "Sherman");
    // The script data forms chains: group 0 starts script 0, script 0 starts row 0, and row 0
    // leads to row 1. Each chain ends with -1, and the rows also point backwards through PrevRow.
    d.CombatGroups[0].FirstCombatScript = 0;
    d.CombatGroups[0].LookAtNode = 1;
    d.CombatGroups[0].MultiPlayer = 1;
    d.CombatScripts[0].NameShort = "Attack";
    d.CombatScripts[0].NameLong = "Attack the hill";
    d.CombatScripts[0].Event = "Start";
    d.CombatScripts[0].FirstScriptRow = 0;
    d.CombatScripts[0].NextScript = -1;
    d.CombatScripts[0].ReturnToTop = 1;
    d.ScriptRows[0].Command = "MoveTo";
    d.ScriptRows[0].Parm1 = "Hill";
    d.ScriptRows[0].Formation = 2;
    d.ScriptRows[0].NextRow = 1;
    d.ScriptRows[0].PrevRow = -1;
    d.ScriptRows[1].Command = "Hold";
    d.ScriptRows[1].PrevRow = 0;
    d.ScriptRows[1].NextRow = -1;
    d.ScriptRows[1].MessageID = 5;
    d.ScriptRows[1].SendTo = 2;
    // Slot 33 is kept for the global script and is not an ordinary group. Its script chain starts
    // at script 1, apart from that of group 0.
    d.CombatGroups[33].FirstCombatScript = 1;
    d.CombatScripts[1].NameShort = "Timer";
    d.CombatScripts[1].FirstScriptRow = -1;
    d.CombatScripts[1].NextScript = -1;
    SetText(d.BehaviourSets[0].Name, "Careful");
    d.BehaviourSets[0].Used = 1;
    // The first index picks the column and the second the row, so this value is the third one of
    // row 6 and is saved as "Row6:0;0;3;".
    d.BehaviourSets[0].RowValues[2][6] = 3;
    d.UserDefGroupTable[1][0] = 0x8000;
    // Entries 1 to 4 stay zero. The round trip expects this entry back at index 5, so the file has
    // to keep the place of an entry and not only its value.
    d.UserDefGroupTable[1][5] = 0x8010;
  }
};

TEST_F(LoadSaveTest, NodeChunkIsWrittenAsGiven) {
  ScenarioDocument.Nodes[5] = {74, 84, 1, 1, 0};
  ScenarioDocument.Nodes[6] = {0, 0, 1, 3, 0};  // (0, 0) is free and not written
  ChunkWriter w;
  WriteNodes(w);
  EXPECT_EQ(w.Text(),
            "[Chunk:Node(5)]\r\n  Position:10,20\r\n  BelongsTo:1\r\n  Width:1\r\n[ChunkEnd]\r\n\r\n");
}

// Moves one chunk (header line to its end mark and the blank line) to where
// `before` starts, or to the end of the text when `before` is empty.
std::string MoveChunk(std::string text, const std::string& header, const std::string& before) {
  // The header has to occur in the text. The chunk is cut out before the new place is looked up,
  // so a position found in the shortened text is still right for the insert. A non-empty `before`
  // must still be there after the cut, or insert throws.
  const size_t start = text.find(header);
  const std::string end = "[ChunkEnd]\r\n\r\n";
  const size_t stop = text.find(end, start) + end.size();
  const std::string chunk = text.substr(start, stop - start);
  text.erase(start, stop - start);
  if (before.empty()) return text + chunk;
  return text.insert(text.find(before), chunk);
}

// A strongpoint's type goes into its position node's width, whether the file
// holds the node before or after the strongpoint.
TEST_F(LoadSaveTest, ChunkOrderDoesNotChangeTheLoadedDocument) {
  BuildRichScenario();
  // Makes the strongpoint's type disagree with the width of its position node, so that the loaded
  // width shows which of the two won. With equal values each order would pass without proving
  // anything.
  ScenarioDocument.PreDefPos[0].Type = 3;  // node 4 carries width 7 in the file
  const std::string natural = ScenarioText();
  struct Order {
    const char* what;
    std::string text;
  };
  const Order orders[] = {
      {"as saved", natural},
      {"strongpoint first", MoveChunk(natural, "[Chunk:PreDefPos(0)]", "[Chunk:Node(")},
      {"strongpoint between its nodes", MoveChunk(natural, "[Chunk:PreDefPos(0)]", "[Chunk:Node(5)]")},
      {"position node last", MoveChunk(natural, "[Chunk:Node(4)]", "")},
  };
  // Filled from the first order, not from `natural`: loading turns the width of node 4 from 7 into
  // 3, so even the unmoved file does not save back to its own text.
  std::string expected;
  for (const Order& o : orders) {
    // Makes sure that a move really changed the text. Otherwise the loop would compare the same
    // file with itself and still pass.
    if (&o != &orders[0]) { ASSERT_NE(o.text, natural) << o.what; }
    ResetDocument();
    // The unit types are entered again after each reset, as the fixture did, because the groups in
    // the file name them.
    AddUnitType(MakeType("PzIV", "Panzer IV Ausf. F2", 0, 3));
    AddUnitType(MakeType("Sherman", "M4 Sherman", 1, 14));
    // The same seed before each load makes random choices during loading come out alike, so a
    // difference between the saved texts can only come from the chunk order.
    plat::srand15(7);
    ASSERT_TRUE(LoadCombatGroups(WriteText("order.scn", o.text))) << o.what;
    // Both nodes are checked because the type goes to the position node alone. Node 5 keeps the
    // width 1 it has in the file.
    EXPECT_EQ(ScenarioDocument.Nodes[4].Width, 3) << o.what;
    EXPECT_EQ(ScenarioDocument.Nodes[5].Width, 1) << o.what;
    const std::string saved = ScenarioText();
    if (expected.empty()) expected = saved;
    EXPECT_EQ(saved, expected) << o.what;
  }
}

TEST_F(LoadSaveTest, SavedScenarioLoadsAndSavesByteForByte) {
  BuildRichScenario();
  std::string first = Path("first.scn"), second = Path("second.scn");
  ASSERT_TRUE(SaveScenario(first));
  ASSERT_TRUE(LoadCombatGroups(first));
  ASSERT_TRUE(SaveScenario(second));
  // Equal files alone would not reveal a field that is lost by both saves, so the loaded values
  // are checked one by one below, and parts of the first file as well.
  std::string a = ReadText(first), b = ReadText(second);
  EXPECT_EQ(a, b);
  // The text after << is built only when the check fails, so front() is not called on an empty
  // list.
  EXPECT_TRUE(boxes.empty()) << boxes.front().text;

  const auto& d = ScenarioDocument;
  EXPECT_EQ(d.Nodes[0].X, 74);
  EXPECT_EQ(d.Nodes[4].Width, 7);
  EXPECT_EQ(d.Areas[0].NPArea[2], 0);
  // Unit 2 is the Sherman of group 1, since group 0 takes the slots 0 and 1.
  EXPECT_STREQ(d.Units[2].Name, "Sherman");
  EXPECT_STREQ(d.Units[2].LongName, "M4 Sherman");
  EXPECT_EQ(d.Units[2].CombatGroup, 1);
  EXPECT_EQ(d.CombatGroups[0].NrUnits, 2);
  EXPECT_EQ(d.Settings.CloudIndex, 2);
  EXPECT_EQ(d.Settings.Weather[1].Parm2, "270");
  EXPECT_EQ(d.MissionGoals[0].Percent, 75);
  EXPECT_EQ(d.Settings.ArtAirAmerican[5], "105mm");
  EXPECT_EQ(d.UserDefGroupTable[1][5], 0x8010);
  // The three units exist in each of the variations A, B and C, so each count is 3.
  EXPECT_EQ(d.StatusText, "UnitCnt (A,B,C):3,3,3");
  EXPECT_EQ(d.Tree.GetNationalityNode(0).Groups.at(0).Text, "[A,B,C] Panther platoon");
  EXPECT_EQ(d.Tree.GetNationalityNode(0).Groups.at(0).Image, 7);
  // Sprites: two units and the placed group.
  int sprites = 0;
  for (const auto& s : d.MapSprites) sprites += s.Used;
  EXPECT_EQ(sprites, 3);
  const MapSprite& groupSprite = d.MapSprites[d.CombatGroups[0].SpriteIndex];
  EXPECT_EQ(groupSprite.IsGroup, 1);
  EXPECT_EQ(groupSprite.Source[1], 23) << "the row below the first unit's symbol";

  EXPECT_NE(a.find("  MultiPlayer:1\r\n"), std::string::npos);
  EXPECT_NE(a.find("  BorderMid0:1\r\n  BorderMid1:5\r\n"), std::string::npos);
  // Fields left empty still get their semicolon, which keeps the later ones in place: priority is
  // empty between the description and "Reach", and so is the field between 75 and "Hill".
  EXPECT_NE(a.find("  MissionGoal0:Take the hill;;Reach;75;;Hill;;\r\n"), std::string::npos);
  EXPECT_NE(a.find("  Weather1:Wind (Force / Direction);00:10;00:20;5;270\r\n"), std::string::npos);
  EXPECT_NE(a.find("  Row6:0;0;3;\r\n"), std::string::npos);
  EXPECT_NE(a.find("  ScenarioWidth:2560\r\n"), std::string::npos);
  EXPECT_NE(a.find("[Chunk:ScriptRow(1)]\r\n  Command:Hold\r\n"), std::string::npos);
  // Scripts and groups name each other in the file. This text is the end of script chunk 0, which
  // names group 0 as the one it belongs to.
  EXPECT_NE(a.find("  CombatScript:0\r\n  CombatGroup:0\r\n[ChunkEnd]"), std::string::npos);
}

TEST_F(LoadSaveTest, ChunksComeInTheFixedOrder) {
  BuildRichScenario();
  std::string text = ScenarioText();
  std::vector<std::string> order = {
      "[Chunk:Globalsettings]", "[Chunk:Node(0)]",        "[Chunk:Area(0)]",
      "[Chunk:PathNode(0)]",    "[Chunk:Path(0)]",        "[Chunk:PreDefPos(0)]",
      "[Chunk:ArtAirStrikes]",  "[Chunk:CombatGroup(0)]", "[Chunk:Unit(0)]",
      "[Chunk:Unit(1)]",        "[Chunk:CombatGroup(1)]", "[Chunk:Unit(2)]",
      "[Chunk:CombatGroup(33)]", "[Chunk:CombatScript(0)]", "[Chunk:ScriptRow(0)]",
      "[Chunk:BehaviourSetNew(0)]", "[Chunk:UserDefGroup(0)]", "[Chunk:UserDefGroup(2)]"};
  size_t at = 0;
  for (const auto& header : order) {
    // Each search starts where the last header was found, so a chunk that stands too early counts
    // as missing. Units have to follow their own group: on loading, a unit joins the group read
    // last before it.
    size_t found = text.find(header + "\r\n", at);
    ASSERT_NE(found, std::string::npos) << header << " missing or out of order";
    at = found;
  }
}

// Even without any content a save writes the settings, the strikes, the global script's group, the
// twelve named behaviour sets 128 to 139 and three user-defined groups. The whole list is
// compared, so an extra chunk fails as well as a missing one.
TEST_F(LoadSaveTest, EmptyDocumentWritesOnlyTheFixedChunks) {
  InitBehaviourSetNames();
  std::string text = ScenarioText();
  std::vector<std::string> headers;
  // The next search starts one character further on, or it would find the same header again.
  for (size_t at = text.find("[Chunk:"); at != std::string::npos; at = text.find("[Chunk:", at + 1))
    headers.push_back(text.substr(at, text.find("\r\n", at) - at));
  std::vector<std::string> expected = {"[Chunk:Globalsettings]", "[Chunk:ArtAirStrikes]",
                                       "[Chunk:CombatGroup(33)]"};
  for (int i = 128; i < 140; ++i) expected.push_back("[Chunk:BehaviourSetNew(" + std::to_string(i) + ")]");
  for (int g = 0; g < 3; ++g) expected.push_back("[Chunk:UserDefGroup(" + std::to_string(g) + ")]");
  EXPECT_EQ(headers, expected);
  EXPECT_NE(text.find("[Chunk:CombatGroup(33)]\r\n  Name:Global Script\r\n"), std::string::npos);
}

// A file of the reader's quirks.
TEST_F(LoadSaveTest, ReaderQuirksAndDefaults) {
  // Each chunk tries one habit of the reader. Groups and units get new slots in file order, while
  // nodes, path nodes, paths, scripts, rows and behaviour sets keep the slot in their header. The
  // bad width of node 8 has to come near the end, because nothing after it is read.
  std::string file = WriteLines("quirks.scn", {
      "[Chunk:Globalsettings]", "  ScenarioName:Quirks", "  Clouds:no such cloud", "[ChunkEnd]",
      "[Chunk:Node(7)]", "  Position:10,20", "  Width:$1F", "[ChunkEnd]",
      "[Chunk:PathNode(2)]", "  Node:7", "  NPNode:-1,-5", "[ChunkEnd]",
      "[Chunk:Path(2)]", "  Name:Lane", "  SENode:2,2", "[ChunkEnd]",
      "[Chunk:CombatGroup(9)]", "  Name:Zero variations", "  Nationality:1",
      "  Variation0:0", "  Variation1:0", "  Variation2:0", "[ChunkEnd]",
      "[Chunk:CombatGroup(4)]", "  Name:Defaults", "[ChunkEnd]",
      "[Chunk:Unit(0)]", "  Name:pziv", "  ID:0", "[ChunkEnd]",
      "[Chunk:CombatScript(3)]", "  NameShort:S", "[ChunkEnd]",
      "[Chunk:ScriptRow(6)]", "  Command:Go", "  Formation:7", "[ChunkEnd]",
      "[Chunk:BehaviourSetNew(2)]", "  Name:B", "  Row4:9;2;9;", "  Row6:4;3;5;", "[ChunkEnd]",
      "[Chunk:BehaviourSetNew(131)]", "  Name:macro in a scenario", "[ChunkEnd]",
      "[Chunk:Node(8)]", "  Position:1,2", "  Width:wide", "[ChunkEnd]",
      "[Chunk:Node(9)]", "  Position:3,4", "[ChunkEnd]"});
  // A failed load does not restore the document: what was read before the bad number stays, which
  // is what lets the checks below look at it.
  EXPECT_FALSE(LoadCombatGroups(file)) << "a malformed number stops the load";
  EXPECT_TRUE(SawBox("wide", "TFileIO.LoadCombatGroups"));

  const auto& d = ScenarioDocument;
  EXPECT_EQ(d.Settings.ScenarioName, "Quirks");
  // The index is -1 because the text matches no cloud entry. The save check that follows therefore
  // needs the original text to be held apart from the index.
  EXPECT_EQ(d.Settings.CloudIndex, -1);
  EXPECT_NE(ScenarioText().find("  Clouds:no such cloud\r\n"), std::string::npos)
      << "a cloud text the editor does not offer is kept";
  EXPECT_EQ(d.Nodes[7].X, 74);
  // "$1F" is hexadecimal, 1 * 16 + 15 = 31.
  EXPECT_EQ(d.Nodes[7].Width, 31);
  EXPECT_EQ(d.PathNodes[2].Node, 7);
  EXPECT_EQ(d.PathNodes[2].NPNode[1], -5) << "negative links are kept as read";
  EXPECT_EQ(d.Paths[2].Defensive, 1);
  EXPECT_EQ(d.Paths[2].Retreat, 1);

  // Group 9 comes first in the file and lands in slot 0, group 4 lands in slot 1. Three zero
  // variations mark a player platoon that is shown under A, B and C; without variation lines the
  // group simply exists in each variation, and the player mark stays off.
  const TScnCombatGroup& zero = d.CombatGroups[0];
  EXPECT_STREQ(zero.Name, "Zero variations");
  EXPECT_EQ(zero.PlayerPlatoon, 1);
  EXPECT_EQ(d.Tree.GetNationalityNode(1).Groups.at(0).Text, "[A,B,C][Player] Zero variations");
  const TScnCombatGroup& defaults = d.CombatGroups[1];
  EXPECT_EQ(defaults.Variation[0] + defaults.Variation[1] + defaults.Variation[2], 3);
  EXPECT_EQ(defaults.PlayerPlatoon, 0);
  EXPECT_EQ(defaults.LookAtNode, -1);
  EXPECT_EQ(defaults.PositionX, 0) << "a missing position means not placed";

  const TUnits& unit = d.Units[0];
  // Unit 0 follows group 4 in the file, and that group now has slot 1.
  EXPECT_EQ(unit.CombatGroup, 1);
  EXPECT_EQ(unit.FuelLevel, 100);
  EXPECT_EQ(unit.AmmoLevel, 100);
  // The file gives ID 0, yet the bit 0x8000 is set after loading. The entries of the user-defined
  // groups carry the same bit.
  EXPECT_NE(unit.ID & 0x8000, 0);
  EXPECT_EQ(unit.TypeIndex, 0) << "type names match without regard to case";
  EXPECT_EQ(d.CombatScripts[3].ReturnToTop, 1);
  EXPECT_EQ(d.CombatScripts[3].FirstScriptRow, -1);
  // Formation 7 is not accepted for a script row and becomes 0.
  EXPECT_EQ(d.ScriptRows[6].Formation, 0);
  const TScnBehaviourSet& set = d.BehaviourSets[2];
  EXPECT_EQ(set.Used, 1);
  // Values that a row does not accept are replaced by that row's own default. In row 4 the input
  // 9;2;9 becomes 0;0;0, so 2 is too high there. In row 6 the input 4;3;5 becomes 1;3;1, which
  // keeps the valid 3 in the middle.
  EXPECT_EQ(set.RowValues[0][4], 0);
  EXPECT_EQ(set.RowValues[1][4], 0);
  EXPECT_EQ(set.RowValues[2][4], 0);
  EXPECT_EQ(set.RowValues[0][6], 1);
  EXPECT_EQ(set.RowValues[1][6], 3);
  EXPECT_EQ(set.RowValues[2][6], 1);
  EXPECT_EQ(d.BehaviourSets[131].Used, 0) << "macro sets are not taken from a scenario";
  EXPECT_EQ(d.Nodes[8].X, 65) << "chunks before the bad value are kept";
  EXPECT_EQ(d.Nodes[9].X, 0) << "nothing after it is read";
  // The global script's names are in place although the load stopped and the file had no chunk for
  // group 33.
  EXPECT_STREQ(d.CombatGroups[33].Name, "Global Script");
  EXPECT_EQ(d.CombatScripts[129].NameShort, "Global Script");
}

TEST_F(LoadSaveTest, GroupsAreRenumberedInFileOrder) {
  // The slot numbers in the file are out of order on purpose: groups 5 and 2 become 0 and 1, units
  // 40, 41 and 7 become 0, 1 and 2. The file claims nine units for the second group but holds one,
  // and the real number has to win.
  std::string file = WriteLines("renumber.scn", {
      "[Chunk:CombatGroup(5)]", "  Name:Five", "  Nationality:0", "  PositionX:100",
      "  PositionY:100", "[ChunkEnd]",
      "[Chunk:Unit(40)]", "  Name:PzIV", "  PositionX:110", "  PositionY:90", "[ChunkEnd]",
      "[Chunk:Unit(41)]", "  Name:PzIV", "[ChunkEnd]",
      "[Chunk:CombatGroup(2)]", "  Name:Two", "  Nationality:1", "  NrUnits:9", "[ChunkEnd]",
      "[Chunk:Unit(7)]", "  Name:Sherman", "  Variation0:0", "[ChunkEnd]",
      "[Chunk:CombatGroup(33)]", "  Name:Global Script", "  FirstCombatScript:-1", "[ChunkEnd]"});
  ASSERT_TRUE(LoadCombatGroups(file));
  const auto& d = ScenarioDocument;
  EXPECT_STREQ(d.CombatGroups[0].Name, "Five");
  EXPECT_STREQ(d.CombatGroups[1].Name, "Two");
  EXPECT_EQ(d.CombatGroups[0].FirstUnitSlot, 0);
  EXPECT_EQ(d.CombatGroups[1].FirstUnitSlot, 2);
  EXPECT_EQ(d.CombatGroups[1].NrUnits, 1) << "the count is what the file really holds";
  EXPECT_EQ(d.Units[0].CombatGroup, 0);
  EXPECT_EQ(d.Units[1].CombatGroup, 0);
  EXPECT_EQ(d.Units[2].CombatGroup, 1);
  EXPECT_STREQ(d.Units[2].Name, "Sherman");
  // 110 in the file plus the offset of 64.
  EXPECT_EQ(d.Units[0].PositionX, 174);

  // The unplaced unit of a placed group lands near its group.
  int dx = d.Units[1].PositionX - d.CombatGroups[0].PositionX;
  int dy = d.Units[1].PositionY - d.CombatGroups[0].PositionY;
  // The offset is a random multiple of 16 from -80 to 64, ten values on each axis, so the test
  // checks the range and the step instead of one exact place.
  EXPECT_TRUE(dx >= -80 && dx <= 64 && dx % 16 == 0) << dx;
  EXPECT_TRUE(dy >= -80 && dy <= 64 && dy % 16 == 0) << dy;
  EXPECT_EQ(d.Units[2].PositionX, 0) << "units of unplaced groups stay unplaced";
  EXPECT_EQ(d.Units[2].SpriteIndex, -1);
  EXPECT_EQ(d.Tree.GetNationalityNode(1).Groups.at(0).Units.at(0).Text, "Sherman (M4 Sherman)");
}

TEST_F(LoadSaveTest, TablesNeverOverflowAndBadLinksAreCut) {
  std::vector<std::string> lines;
  // 36 groups with four units each are more than the tables take. Slots 0 to 32 are open to
  // ordinary groups and slot 33 belongs to the global script, so the last three groups find no
  // place.
  for (int g = 0; g < 36; ++g) {
    lines.insert(lines.end(), {"[Chunk:CombatGroup(" + std::to_string(g) + ")]",
                               "  Name:G" + std::to_string(g), "  LookAtNode:99999", "[ChunkEnd]"});
    for (int u = 0; u < 4; ++u) lines.insert(lines.end(), {"[Chunk:Unit(0)]", "  Name:PzIV",
                                                           "  LookAtNode:-7", "[ChunkEnd]"});
  }
  // These chunks mix slots and links beyond their tables. They must not stop the load: the result
  // is still true, links are cut or replaced, and a message tells what did not fit.
  lines.insert(lines.end(), {"[Chunk:Node(5000)]", "  Position:1,1", "[ChunkEnd]",
                             "[Chunk:Area(3)]", "  Name:A", "  Nodes:1,2", "  NPArea:500,-1,900",
                             "[ChunkEnd]", "[Chunk:ScriptRow(1)]", "  Command:Go", "  SendTo:9",
                             "[ChunkEnd]", "[Chunk:UserDefGroup(3)]", "  ID0:32768", "[ChunkEnd]"});
  ASSERT_TRUE(LoadCombatGroups(WriteLines("big.scn", lines)));
  const auto& d = ScenarioDocument;
  EXPECT_STREQ(d.CombatGroups[32].Name, "G32");
  EXPECT_STREQ(d.CombatGroups[33].Name, "Global Script");
  EXPECT_EQ(d.Tree.GroupCount(), 33);
  int units = 0;
  for (const auto& u : d.Units) units += u.Name[0] != 0;
  // The 33 groups kept would bring 132 units, but the table takes 129. Groups 0 to 31 fill 128
  // slots and G32 keeps one unit.
  EXPECT_EQ(units, 129);
  EXPECT_EQ(d.CombatGroups[0].LookAtNode, -1);
  EXPECT_EQ(d.Units[0].LookAtNode, -1);
  EXPECT_EQ(d.Areas[3].NPArea[0], -1);
  EXPECT_EQ(d.Areas[3].NPArea[2], 3) << "a root outside the table falls back to the area itself";
  EXPECT_EQ(d.ScriptRows[1].SendTo, 0);
  EXPECT_TRUE(SawBox("did not fit", "TFileIO.LoadCombatGroups"));
  EXPECT_GT(LoadNotes().size(), 5u);
  // Every group's unit range stays inside the unit table.
  for (int g = 0; g < 33; ++g)
    EXPECT_LE(d.CombatGroups[g].FirstUnitSlot + d.CombatGroups[g].NrUnits, MaxSceneUnits);
}

TEST_F(LoadSaveTest, ErrorsAndWarningsOfALoad) {
  // A slot outside a remap table stops the load.
  std::string remap = WriteLines("remap.scn", {"[Chunk:Area(0)]", "  Name:A", "  Nodes:1,4000",
                                               "[ChunkEnd]", "[Chunk:Node(1)]", "  Position:1,1",
                                               "[ChunkEnd]"});
  EXPECT_FALSE(LoadCombatGroups(remap));
  EXPECT_EQ(ScenarioDocument.Nodes[1].X, 0);

  boxes.clear();
  // Several faults that do not stop a load: a unit before any group, an unknown chunk kind, a unit
  // of unknown type, and a last chunk without its end mark.
  std::string odd = WriteText("odd.scn",
                              "[Chunk:Unit(0)]\r\n  Name:Orphan\r\n[ChunkEnd]\r\n"
                              "[Chunk:Wrong(1)]\r\n[ChunkEnd]\r\n"
                              "[Chunk:CombatGroup(0)]\r\n  Name:G\r\n[ChunkEnd]\r\n"
                              "[Chunk:Unit(0)]\r\n  Name:Tiger\r\n[ChunkEnd]\r\n"
                              "[Chunk:Node(2)]\r\n  Position:1,1\r\n");
  EXPECT_TRUE(LoadCombatGroups(odd));
  EXPECT_TRUE(SawBox("Unbekannter UnitName: Tiger", "Warnung"));
  int errors = 0;
  for (const auto& box : boxes) errors += box.text == "RetValue=ctERROR";
  EXPECT_EQ(errors, 2) << "an unknown kind and an unended chunk";
  // The unit of unknown type is kept despite the warning. It sits in slot 0 because the orphan did
  // not use up a slot.
  EXPECT_STREQ(ScenarioDocument.Units[0].Name, "Tiger") << "the orphan unit was skipped";

  // A missing file changes nothing.
  SetText(ScenarioDocument.Paths[3].Name, "kept");
  EXPECT_FALSE(LoadCombatGroups(Path("none.scn")));
  EXPECT_STREQ(ScenarioDocument.Paths[3].Name, "kept");
  EXPECT_TRUE(SawBox("none.scn for reading"));

  // Nor does a folder in its place: it cannot be read, so it is no empty scenario.
  boxes.clear();
  std::filesystem::create_directory(Path("folder.scn"));
  EXPECT_FALSE(LoadCombatGroups(Path("folder.scn")));
  EXPECT_STREQ(ScenarioDocument.Paths[3].Name, "kept");
  EXPECT_TRUE(SawBox("folder.scn for reading"));
  // A chunk reader on such a stream finds the file's end, as a line reader would.
  std::ifstream folder(Path("folder.scn"), std::ios::binary);
  ChunkReader reader(folder);
  EXPECT_EQ(reader.ReadChunk(), ctEOF);
}

TEST_F(LoadSaveTest, CyclicChainsInAFileDoNotHangASave) {
  // The scripts lead from 1 to 2 and back to 1, the rows from 0 to 1 and back to 0. A save that
  // simply followed the links would not end, so reaching the checks is itself part of the test.
  // Row 1 still has to be written.
  std::string file = WriteLines("cycle.scn", {
      "[Chunk:CombatScript(1)]", "  NameShort:A", "  NextScript:2", "  FirstScriptRow:0", "[ChunkEnd]",
      "[Chunk:CombatScript(2)]", "  NameShort:B", "  NextScript:1", "[ChunkEnd]",
      "[Chunk:ScriptRow(0)]", "  Command:X", "  NextRow:1", "[ChunkEnd]",
      "[Chunk:ScriptRow(1)]", "  Command:Y", "  NextRow:0", "[ChunkEnd]",
      "[Chunk:CombatGroup(33)]", "  FirstCombatScript:1", "[ChunkEnd]"});
  ASSERT_TRUE(LoadCombatGroups(file));
  std::string text = ScenarioText();
  EXPECT_NE(text.find("[Chunk:ScriptRow(1)]"), std::string::npos);
}

TEST_F(LoadSaveTest, WrittenFilesStayReadable) {
  auto& d = ScenarioDocument;
  // 110 entries are more than a saved group holds. Each carries its own index in the low bits, so
  // the checks after loading can tell exactly where the cut was made.
  for (int k = 0; k < 110; ++k) d.UserDefGroupTable[0][k] = 0x8000 | k;
  for (auto* field : {d.MissionGoals[3].Description, d.MissionGoals[3].Priority,
                      d.MissionGoals[3].GoalType, d.MissionGoals[3].Parm1})
    std::memset(field, 'g', 31);
  // Written as it stands, this name would close the area's chunk and start a node chunk of its
  // own. On saving, each line break character becomes a blank and "[" becomes "(", which keeps the
  // name on one line and node 1 empty.
  d.Areas[1].Name = "evil\r\n[ChunkEnd]\r\n[Chunk:Node(1)]";
  d.Areas[1].NPArea[2] = 1;
  std::string file = Path("limits.scn");
  ASSERT_TRUE(SaveScenario(file));
  EXPECT_TRUE(SawBox("did not fit", "TFileIO.SaveScenario"));

  std::string text = ReadText(file);
  size_t start = 0;
  for (size_t end = text.find("\r\n"); end != std::string::npos; end = text.find("\r\n", start)) {
    // The limit counts the characters before the line end, since `end` points at the "\r".
    EXPECT_LE(end - start, 127u);
    start = end + 2;
  }
  // Drops the messages of the save, so that the check after the load sees only new ones. The
  // shortened file must load without any complaint.
  boxes.clear();
  ASSERT_TRUE(LoadCombatGroups(file));
  EXPECT_TRUE(boxes.empty()) << boxes.front().text;
  EXPECT_EQ(d.UserDefGroupTable[0][96], 0x8000 | 96);
  // This entry was set before the save, so the zero also shows that loading replaced the old
  // table.
  EXPECT_EQ(d.UserDefGroupTable[0][97], 0) << "the group was cut at 97 units, with a message";
  EXPECT_EQ(d.Areas[1].Name, "evil  (ChunkEnd]  (Chunk:Node(1)]");
  EXPECT_EQ(d.Nodes[1].X, 0);
}

// Whatever a load leaves in the tables, the editor writes it so that its own
// reader takes it back whole and unchanged.
TEST_F(LoadSaveTest, WhatALoadLeavesIsWrittenReadably) {
  // Area 1 has neither corners nor links and area 2 has no links, so a load has to fill the gaps
  // with values that the next save can write and the next load accepts.
  std::string file = WriteLines("cornerless.scn", {
      "[Chunk:Area(1)]", "  Name:No corners", "  Type:2", "[ChunkEnd]",
      "[Chunk:Area(2)]", "  Name:No links", "  Nodes:3,4", "[ChunkEnd]"});
  ASSERT_TRUE(LoadCombatGroups(file));
  const auto& d = ScenarioDocument;
  EXPECT_EQ(d.Areas[1].Nodes[0], 0) << "corners stay valid node slots";
  EXPECT_EQ(d.Areas[1].Nodes[1], 0);
  EXPECT_EQ(d.Areas[2].NPArea[0], -1);

  std::string saved = Path("saved.scn");
  ASSERT_TRUE(SaveScenario(saved));
  ASSERT_TRUE(LoadCombatGroups(saved)) << boxes.back().text;
  EXPECT_EQ(d.Areas[1].Name, "No corners");
  EXPECT_EQ(ScenarioText(), ReadText(saved));
}

// Damaged copies of a full scenario: a load never reaches outside a table
// (the sanitizers watch), and what it keeps saves and reloads unchanged.
TEST_F(LoadSaveTest, DamagedFilesLoadSafelyAndSaveReadably) {
  BuildRichScenario();
  InitBehaviourSetNames();
  const std::string original = ScenarioText();
  // Fragments that hit weak spots of a text format: numbers around and beyond table sizes,
  // 2147483648 as one more than a signed 32-bit number holds, stray separators, and headers or end
  // marks that split a chunk or start another.
  const std::vector<std::string> inserts = {
      "-1",          "99999",           "2147483648",         "$FFFFFFFF",
      "-129",        "300",             ",",                  ";",
      "[ChunkEnd]\r\n", "[Chunk:Unit(1)]\r\n", "[Chunk:CombatGroup(33)]\r\n",
      "[Chunk:Area(3)]\r\n", "[Chunk:PathNode(7)]\r\n", "[Chunk:Path(600)]\r\n",
      "4000",        "-5",              "\r\n",               "  Nodes:"};
  // The fixed seed makes each run damage the files in the same way, so the round number shown with
  // a failure is enough to repeat it.
  plat::srand15(1944);
  auto pick = [](size_t n) { return static_cast<size_t>(plat::rand15()) % n; };
  for (int round = 0; round < 150; ++round) {
    std::string text = original;
    // One to eight changes per round, each at a random place: overwrite a byte, erase up to 23
    // characters, insert a fragment, or replace the value after the next colon.
    for (int k = 1 + static_cast<int>(pick(8)); k > 0; --k) {
      size_t at = pick(text.size());
      switch (pick(4)) {
        case 0: text[at] = static_cast<char>(pick(256)); break;
        case 1: text.erase(at, pick(24)); break;
        case 2: text.insert(at, inserts[pick(inserts.size())]); break;
        default: {
          // Without a colon after `at` the second search starts at npos and finds nothing either,
          // so the check on `end` covers both cases and the text stays as it is.
          size_t colon = text.find(':', at), end = text.find('\r', colon);
          if (end != std::string::npos)
            text.replace(colon + 1, end - colon - 1, inserts[pick(inserts.size())]);
        }
      }
    }
    SCOPED_TRACE(round);
    // The result is ignored, since a damaged file may load or be refused. Either way the document
    // left behind has to pass the steps below.
    LoadCombatGroups(WriteText("damaged.scn", text));
    std::string first = Path("first.scn"), second = Path("second.scn");
    // The first saved file only has to load without an error. It is the second one that must match
    // the document loaded from it.
    ASSERT_TRUE(SaveScenario(first));
    ASSERT_TRUE(LoadCombatGroups(first)) << boxes.back().text;
    ASSERT_TRUE(SaveScenario(second));
    ASSERT_TRUE(LoadCombatGroups(second)) << boxes.back().text;
    ASSERT_EQ(ScenarioText(), ReadText(second));
  }
}

TEST_F(LoadSaveTest, FailedSaveLeavesThePreviousFileIntact) {
  std::string file = WriteText("keep.scn", "old contents");
  BuildRichScenario();
  ASSERT_TRUE(SaveScenario(file));
  EXPECT_NE(ReadText(file), "old contents");

  // The target is a folder holding a file: the rename fails.
  std::filesystem::create_directory(Path("busy.scn"));
  WriteText("busy.scn/inside", "x");
  EXPECT_FALSE(SaveScenario(Path("busy.scn")));
  EXPECT_TRUE(SawBox("busy.scn", "TFileIO.SaveScenario"));
  EXPECT_EQ(ReadText(Path("busy.scn/inside")), "x");
  EXPECT_FALSE(SaveScenario(Path("no/such/folder.scn")));
  int files = 0;
  // The iterator does not enter subfolders, so the two entries are keep.scn and busy.scn; the file
  // inside the folder is not counted.
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(dir)) ++files;
  EXPECT_EQ(files, 2) << "no temporary file is left behind";
}

// A file is found under its own name or another spelling of it: a save
// replaces the file that is there rather than making a second one, and a load
// reads it, whether the name given is plain or a system path.
TEST_F(LoadSaveTest, FilesAreNamedInAnyCase) {
  BuildRichScenario();
  ASSERT_TRUE(SaveScenario(Path("Mixed.scn")));
  const std::string saved = ReadText(Path("Mixed.scn"));
  // Changes the contents, so that the comparison below can tell whether the second save really
  // replaced the file.
  ScenarioDocument.Settings.ScenarioName = "Renamed";
  ASSERT_TRUE(SaveScenario(Path("MIXED.SCN")));
  int files = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(dir)) ++files;
  EXPECT_EQ(files, 1);
  EXPECT_NE(ReadText(Path("Mixed.scn")), saved);
  for (const std::string& name : {Path("mixed.scn"), Path("Mixed.scn"), Path(".") + "/MIXED.scn",
                                  std::string(dir) + "\\mixed.SCN"}) {
    // Emptied before each load, so the name can only come from the file that was found.
    ScenarioDocument.Settings.ScenarioName.clear();
    ASSERT_TRUE(LoadCombatGroups(name)) << name;
    EXPECT_EQ(ScenarioDocument.Settings.ScenarioName, "Renamed") << name;
  }

  struct Case {
    const char* path;
    bool plain;
  };
  // A plain path has no empty, "." or ".." part and no backslash. A slash in front is allowed, one
  // at the end is not, and ".hidden" passes because only parts made up of dots alone are refused.
  for (const Case& c : {Case{"a.scn", true}, Case{"/x/y.scn", true}, Case{"x/y", true}, Case{"", false},
                        Case{"/", false}, Case{"x/", false}, Case{"x//y", false}, Case{"./x", false},
                        Case{"x/../y", false}, Case{"x\\y", false}, Case{"..", false}, Case{".hidden", true}})
    EXPECT_EQ(IsPlainPath(c.path), c.plain) << c.path;
}

TEST_F(LoadSaveTest, RebuildRenumbersInTreeOrder) {
  // The groups are added with slots 7, 3 and 12. The rebuild numbers them as the tree shows them,
  // not by slot, so they become 0, 1 and 2, and their units 20, 5, 6 and 9 become 0, 1, 2 and 3.
  AddGroup(7, 0, "Second slot first", {20}, "PzIV");
  AddGroup(3, 0, "Then this", {5, 6}, "PzIV");
  AddGroup(12, 1, "Americans", {9}, "Sherman");
  ASSERT_TRUE(RebuildTreeView());
  const auto& d = ScenarioDocument;
  EXPECT_STREQ(d.CombatGroups[0].Name, "Second slot first");
  EXPECT_STREQ(d.CombatGroups[1].Name, "Then this");
  EXPECT_STREQ(d.CombatGroups[2].Name, "Americans");
  EXPECT_EQ(d.CombatGroups[1].FirstUnitSlot, 1);
  EXPECT_EQ(d.Units[3].CombatGroup, 2);
  // The old slot has to be empty afterwards, or the group would exist twice.
  EXPECT_EQ(d.CombatGroups[7].Name[0], 0);
  EXPECT_TRUE(std::filesystem::exists(TempFolder() + "/temp.scn"));
  EXPECT_NE(TempFolder().find("missionsmith-"), std::string::npos);
}

TEST_F(LoadSaveTest, ScnCheckLoadsAndSavesAFileUnchanged) {
  BuildRichScenario();
  InitBehaviourSetNames();
  std::string in = Path("in.scn"), out = Path("out.scn");
  ASSERT_TRUE(SaveScenario(in));
  // Needs the scncheck program in the same folder as the test program. Given two paths, it loads
  // the first and saves to the second.
  auto result = plat::runProgram({plat::programDir() + "scncheck", in, out});
  ASSERT_TRUE(result.started) << result.error;
  EXPECT_EQ(result.exitCode, 0);
  EXPECT_EQ(ReadText(out), ReadText(in));

  std::string bad = WriteLines("bad.scn", {"[Chunk:Node(1)]", "  Width:x", "[ChunkEnd]"});
  // The exit code is 1 for a file that does not load and 2 when no file is given.
  EXPECT_EQ(plat::runProgram({plat::programDir() + "scncheck", bad}).exitCode, 1);
  EXPECT_EQ(plat::runProgram({plat::programDir() + "scncheck"}).exitCode, 2);
}

TEST(SaveQuery, PromptTexts) {
  auto q = BuildSaveQuery("", "scn");
  EXPECT_EQ(q.Label, "Scenario has been modified");
  EXPECT_FALSE(q.SaveEnabled);
  std::string name = "/home/designer/scenarios/normandy/x1.scn";
  ASSERT_EQ(name.size(), 40u);
  q = BuildSaveQuery(name, "QXP");
  // The first 12 and the last 25 of the 40 characters remain, joined by " ... ", so only "er/"
  // drops out. The short name further down is shown whole.
  EXPECT_EQ(q.ShownName, "/home/design ... scenarios/normandy/x1.scn");
  EXPECT_EQ(q.Label, q.ShownName + " has been modified");
  EXPECT_TRUE(q.SaveEnabled);
  EXPECT_EQ(BuildSaveQuery("short.obs", "OBS").Label, "short.obs has been modified");
}

}  // namespace
}  // namespace scn::test
