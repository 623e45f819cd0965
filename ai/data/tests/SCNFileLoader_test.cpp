#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "ai/core/coMyGlobals.h"
#include "ai/core/Geometry.h"
#include "ai/data/CSVTables.h"
#include "ai/data/NumberTables.h"
#include "ai/data/SCNFileLoader.h"
#include "ai/data/ScriptVocabulary.h"
#include "ai/SarvathAI.h"
#include "ai/tests/DemoDataEnv.h"

namespace {

struct ExitCalled {
  int code;
};

struct ScenarioTest : testing::Test {
  DemoDataEnv env;
  std::string demo;

  void SetUp() override {
    setenv("BRANNOCH_REGISTRY", (env.root / "registry.ini").c_str(), 1);
    plat::registryWrite(plat::kInstallKey, "Language", "0");  // an install names its language
    InitAngleTable();
    _mg.MapWidth = _mg.MapHeight = 128;
    _mg.ArtilleryStrikeCount[0] = _mg.ArtilleryStrikeCount[1] = 0;
    std::memset(_MissionGoal, 0, sizeof _MissionGoal);
    std::memset(_mg.ScenarioName, 0, sizeof _mg.ScenarioName);
    InitCSV();
    demo = AITestEnv::read(env.target / "Scenario" / "Demo.scn");
    std::erase(demo, '\r');
  }
  void TearDown() override {
    plat::setExitHook(nullptr);
    ShutDownSCNFile();
    ShutDownCSV();
    unsetenv("BRANNOCH_REGISTRY");
  }
  void scenario(const std::string& name, const std::string& text) const {
    AITestEnv::write(env.target / "Scenario" / (name + ".scn"), text);
  }
  // The demo with one text replaced (which must occur).
  std::string demoWith(const std::string& from, const std::string& to) const {
    std::string text = demo;
    const size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos) text.replace(at, from.size(), to);
    return text;
  }
  static int activeUnits() {
    int n = 0;
    for (int u = 0; u < MAXUNIT; ++u) n += _Unit[u].Type ? 1 : 0;
    return n;
  }
};

}  // namespace

TEST_F(ScenarioTest, DemoGlobalSettings) {
  ASSERT_EQ(LoadSCNFile("Demo", GAME_SINGLE, 0, 0), 1);
  EXPECT_EQ(_Timing[TIM_MISSION_START], 37800000);
  EXPECT_EQ(_Timing[TIM_MISSION_TIME], 37800000);
  EXPECT_EQ(_Timing[TIM_MISSION_END], 44100000);  // 10:30 and 1:45
  EXPECT_EQ(_mg.ScenarioDate, 4406);
  EXPECT_EQ(_mg.DateYear, 44);
  EXPECT_EQ(_mg.DateDay, 6);
  EXPECT_STREQ(_mg.ScenarioName, "Village Crossroads");
  EXPECT_STREQ(_mg.BriefMapFile, "DemoBrief.bmp");
  EXPECT_EQ(_mg.ScenarioWidth, 1280);  // tenths of a tile: the whole 128-tile map
  EXPECT_EQ(_mg.Clouds, 1);
  EXPECT_EQ(_mg.BorderX[0], 0x800000);  // middle of the right edge
  EXPECT_EQ(_mg.BorderY[0], 0x400000);
  EXPECT_EQ(_mg.BorderX[1], 0);
  EXPECT_EQ(_mg.BorderY[1], 0x400000);
  EXPECT_NE(std::string(_mg.ScenarioPath).find("Demo.scn"), std::string::npos);

  const TMissionGoal* g = _MissionGoal;
  EXPECT_EQ(g[0].Defined, 1);
  EXPECT_STREQ(g[0].Name, "Hold Village");
  EXPECT_EQ(g[0].Kind, GOAL_HOLD);
  EXPECT_EQ(g[0].Value, 80);  // hold goals keep at most 80
  EXPECT_EQ(g[0].Parm1Group, PARM_AREA);
  EXPECT_EQ(g[0].Parm1, 0);
  EXPECT_EQ(g[1].Priority, 1);
  EXPECT_EQ(g[1].Parm1, 2);  // the platoon "Pak Front"
  EXPECT_EQ(g[2].Defined, 0);  // the side separator
  EXPECT_EQ(g[3].Nation, 1);
  EXPECT_EQ(g[3].Parm2Group, PARM_AREA);
  EXPECT_EQ(g[0].Nation, 0);
  EXPECT_EQ(g[4].Priority, 2);

  const TWeatherRecord* w = _Weather.Record;
  EXPECT_EQ(w[0].Kind, 2);
  EXPECT_EQ(w[0].Start, 39600000u);
  EXPECT_EQ(w[0].End, 41400000u);
  EXPECT_EQ(w[0].ValueA, 40);
  EXPECT_EQ(w[6].Kind, 1);  // the default wind: force and direction
  EXPECT_EQ(w[6].End, 86340000u);
  EXPECT_EQ(w[6].ValueA, 3);
  EXPECT_EQ(w[6].ValueB, 90);
  const std::string log = env.log();
  EXPECT_EQ(log.find("not found"), std::string::npos) << log;
  EXPECT_EQ(log.find("ctERROR"), std::string::npos) << log;
}

TEST_F(ScenarioTest, DemoForcesAndMap) {
  ASSERT_EQ(LoadSCNFile("Demo", GAME_SINGLE, 0, 0), 1);
  EXPECT_EQ(_Node[0].X, 0x64000);
  EXPECT_EQ(_Node[0].Y, 0xC8000);
  EXPECT_EQ(GlobalScriptGroup, 33);  // the editor keeps the global group in slot 33
  EXPECT_EQ(ConvoyGroup, -1);
  EXPECT_STREQ(_Platoon[3].Name, "");  // "Supply" takes part in variation B only
  EXPECT_EQ(activeUnits(), 11);

  const TPlatoon& panzer = _Platoon[1];
  EXPECT_STREQ(panzer.Name, "Panzer Zug 1");
  EXPECT_EQ(panzer.UnitCnt, 3);
  EXPECT_EQ(panzer.PlayerPlatoon, 1);
  EXPECT_EQ(panzer.HasMountKind1, 1);  // the StuG
  EXPECT_EQ(panzer.FirstScript, 0);
  EXPECT_EQ(panzer.PosX, 300 << 12);
  EXPECT_EQ(panzer.SelectionMemory[1][1], 1);

  const TUnit& tank = _Unit[0];
  EXPECT_EQ(tank.Type.get(), &_UnitCSV[0][UnitNameToCSVIndex("PzIVH", 0)]);
  EXPECT_EQ(tank.PosX, (300 >> 4 << 16) | 0x8000);
  EXPECT_EQ(tank.PosHistory[1].X, tank.PosX);
  EXPECT_EQ(tank.Track[0][1], tank.PosY);
  EXPECT_EQ(tank.Option[0], 0x8002);  // option 2 fitted
  EXPECT_EQ(tank.Option[1], 8);       // option 8 offered
  EXPECT_EQ(tank.Option[2], 0xFFFF);
  EXPECT_EQ(_Unit[4].Option[0], 0xFFFF);  // a foot unit offers no options
  EXPECT_EQ(tank.AmmoLevel, 100);
  EXPECT_EQ(tank.FuelLevel, 80);
  EXPECT_FLOAT_EQ(tank.Fuel, 376.0f);
  EXPECT_EQ(tank.State, 1);
  EXPECT_EQ(tank.CrewIndex, -1);
  EXPECT_EQ(tank.StateRequest[1], -1);
  EXPECT_TRUE(tank.Sections);
  EXPECT_EQ(_Unit[1].PlaceInPlatoon, 1);
  EXPECT_EQ(_Unit[4].OrderMode, 7);  // infantry
  uint16_t toNode6;
  uint32_t length;
  GetAngleAndDistance(_Node[6].X - panzer.PosX, _Node[6].Y - panzer.PosY, &toNode6, &length);
  EXPECT_EQ(tank.Heading, toNode6);
  EXPECT_EQ(_Unit[10].State, 5);  // the reinforcement group waits
  EXPECT_EQ(_Unit[10].Platoon, 5);

  EXPECT_STREQ(_Area[0].Name, "Village");
  EXPECT_EQ(_Area[0].NodeB, 3);
  EXPECT_EQ(_Area[0].Flags, 64);
  EXPECT_EQ(StrongPoint[0].X, _Node[8].X);
  EXPECT_EQ(StrongPoint[0].Area, 0);
  EXPECT_EQ(StrongPoint[0].UsableBy, 1);
  EXPECT_STREQ(Path[0].Name, "Main Road");
  EXPECT_EQ(Path[0].LastPathNode, 3);
  EXPECT_EQ(PathNode[2].Path, 0);
  EXPECT_EQ(PathNode[3].Next, -1);
  EXPECT_EQ(PathNode[9].Path, -1);

  EXPECT_EQ(_CombatScript[0].Event, 0x50000);
  EXPECT_EQ(_CombatScript[0].ResumeRow, 0);
  EXPECT_EQ(_CombatScript[1].EventParm1, 38700000);
  EXPECT_EQ(_CombatScript[5].FirstScriptRow, -1);
  EXPECT_EQ(_CombatScriptRow[0].Command, 0xA0000);
  EXPECT_EQ(_CombatScriptRow[0].Parm1, 0);
  EXPECT_EQ(_CombatScriptRow[0].Parm2, 0x70004);
  EXPECT_EQ(_CombatScriptRow[2].Parm2, 50 | 0x40000000);
  EXPECT_EQ(_CombatScriptRow[2].CombatGroup, 4);
  EXPECT_EQ(_CombatScriptRow[7].NextRow, -1);

  // Strikes: each nation's counter holds its own strikes.
  EXPECT_STREQ(_Artillery[0].Gun->ShortName, "leFH18");
  EXPECT_EQ(_Artillery[0].Ammo[AMMO_HE]->AmmoKind, AMMO_HE);
  EXPECT_EQ(_Artillery[0].Ammo[AMMO_SMOKE]->AmmoKind, AMMO_SMOKE);
  EXPECT_FALSE(_Artillery[0].Ammo[AMMO_AP]);
  EXPECT_EQ(_Artillery[0].Count, 2);
  EXPECT_EQ(_Artillery[0].ParmC, 200);
  EXPECT_FALSE(_Artillery[1].Gun);
  EXPECT_EQ(_Artillery[6].ParmB, 2);
  EXPECT_EQ(_mg.ArtilleryStrikeCount[0], 2);
  EXPECT_EQ(_mg.ArtilleryStrikeCount[1], 4);
  EXPECT_EQ(ArtilleryStrikeTotal, 6);

  EXPECT_EQ(UserDefGroup[0].Count, 2);
  EXPECT_EQ(UserDefGroup[0].Member[1], 1);
  EXPECT_EQ(UserDefGroup[0].Member[2], 0xFF);
  EXPECT_EQ(UserDefGroup[1].Count, -1);
  EXPECT_EQ(BehaviourSet[0].Enabled, 1);
  EXPECT_EQ(BehaviourSet[0].Value[0][1], 2);  // rows 0 to 2 doubled
  EXPECT_EQ(BehaviourSet[0].Value[0][3], 3);
}

TEST_F(ScenarioTest, VariationsAndSettingsOnlyScan) {
  ASSERT_EQ(LoadSCNFile("Demo", GAME_SINGLE, 0, 1), 1);
  EXPECT_STREQ(_Platoon[3].Name, "Supply");
  EXPECT_EQ(activeUnits(), 12);
  ShutDownSCNFile();
  _mg.VarA = _mg.VarB = 0;
  ASSERT_EQ(LoadSCNFile("Demo", GAME_SINGLE, 0, -1), 1);
  EXPECT_EQ(_Unit, nullptr);  // nothing allocated
  EXPECT_EQ(_mg.VarA, 40);
  EXPECT_EQ(_mg.VarB, 30);
  scenario("NoWeights", "[Chunk:Globalsettings]\n  Campaign:Normandy\n[ChunkEnd]\n");
  ASSERT_EQ(LoadSCNFile("NoWeights", GAME_SINGLE, 0, -1), 1);
  EXPECT_EQ(_mg.VarA, 33);
  EXPECT_EQ(_mg.VarB, 34);
  EXPECT_STREQ(_mg.Campaign, "Normandy");
}

TEST_F(ScenarioTest, RefusedNamesAndMissingFiles) {
  for (const char* name : {"../Demo", "sub/Demo", "sub\\Demo", "", "C:Demo", "Missing"})
    EXPECT_EQ(LoadSCNFile(name, GAME_SINGLE, 0, 0), 0) << name;
  EXPECT_EQ(LoadSCNFile(nullptr, GAME_SINGLE, 0, 0), 0);
  EXPECT_EQ(LoadSCNFile(std::string(200, 'x').c_str(), GAME_SINGLE, 0, 0), 0);
  // A name that is short enough but whose path does not fit the path field.
  const std::string longName(120, 'y');
  scenario(longName, demo);
  EXPECT_EQ(LoadSCNFile(longName.c_str(), GAME_SINGLE, 0, 0), 0);
  EXPECT_EQ(_mg.ScenarioPath[0], 0);
  EXPECT_EQ(_Unit, nullptr);  // refused before anything was allocated
  const std::string log = env.log();
  EXPECT_NE(log.find("Scenario path too long: " + longName + ".scn"), std::string::npos);
  EXPECT_NE(log.find("Invalid scenario name: ../Demo"), std::string::npos);
  EXPECT_NE(log.find("Missing.scn not found"), std::string::npos);
}

TEST_F(ScenarioTest, NineUnitsInAGroup) {
  std::string units;
  for (int i = 0; i < 6; ++i)
    units += "[Chunk:Unit(9)]\n  Nationality:0\n  Name:PzIVH\n  PositionX:320\n  PositionY:1000\n[ChunkEnd]\n";
  scenario("Nine", demoWith("[Chunk:CombatGroup(2)]", units + "[Chunk:CombatGroup(2)]"));
  ASSERT_EQ(LoadSCNFile("Nine", GAME_SINGLE, 0, 0), 1);
  EXPECT_EQ(_Platoon[1].UnitCnt, 8);
  EXPECT_EQ(_Unit[8].Platoon, 1);  // filled in, but not a member
  EXPECT_EQ(_Unit[8].PlaceInPlatoon, 8);
  EXPECT_EQ(countOf(env.log(), "More than 8 Units in a Platoon"), 1);
}

TEST_F(ScenarioTest, MissingGlobalScriptEndsTheProgram) {
  scenario("NoGlobal", demoWith("Name:Global Script", "Name:Other Script"));
  EXPECT_EXIT(LoadSCNFile("NoGlobal", GAME_SINGLE, 0, 0), testing::ExitedWithCode(1), "");
  EXPECT_NE(env.log().find("No GlobalScript found"), std::string::npos);
}

TEST_F(ScenarioTest, BadReferencesAreLoggedAndSkipped) {
  const std::string extra =
      "[Chunk:PreDefPos(200)]\n  Nodes:8,9\n[ChunkEnd]\n"
      "[Chunk:PreDefPos(1)]\n  Nodes:8,4000\n[ChunkEnd]\n"
      "[Chunk:UserDefGroup(7)]\n  ID0:32769\n[ChunkEnd]\n"
      "[Chunk:UserDefGroup(1)]\n  ID3:40000\n[ChunkEnd]\n"
      "[Chunk:Node(9999)]\n  Position:1,1\n[ChunkEnd]\n"
      "[Chunk:Node(123456789012345678)]\n  Position:1,1\n[ChunkEnd]\n"
      "[Chunk:ScriptRow(5)]\n  CombatGroup:77\n  CombatScript:0\n  Command:move\n[ChunkEnd]\n"
      "[Chunk:ScriptRow(6)]\n  CombatGroup:1\n  CombatScript:0\n  Command:fly\n  Parm1Group:missiongoal\n"
      "  Parm1:xx-Bridge\n[ChunkEnd]\n"
      "[Chunk:CombatScript(200)]\n  NameShort:Far\n[ChunkEnd]\n"
      "[Chunk:Weird(1)]\n  Key:1\n[ChunkEnd]\n"
      "[Chunk:PathNode(9)]\n  Node:4\n  NPNode:-1,-1\n[ChunkEnd]\n"
      "[chunk:Node(5)]\n  Position:1,1\n[ChunkEnd]\n";
  std::string text = demoWith("[Chunk:UserDefGroup(0)]", extra + "[Chunk:UserDefGroup(0)]");
  // A look-at node far outside the table, and a cyclic path-node chain.
  text = text.replace(text.find("LookAtNode:6"), 12, "LookAtNode:5000");
  text = text.replace(text.find("NPNode:-1,2"), 11, "NPNode:0,2");
  std::string big = "[Chunk:Area(5)]\n  Name:Big\n";
  for (int i = 0; i < 120; ++i) big += "  Pad" + std::to_string(i) + ":0\n";
  text += big + "[ChunkEnd]\n";
  scenario("Bad", text);

  ASSERT_EQ(LoadSCNFile("Bad", GAME_SINGLE, 0, 0), 1);
  EXPECT_EQ(activeUnits(), 11);
  EXPECT_EQ(StrongPoint[1].X, 0);
  EXPECT_EQ(_Unit[0].Heading, 0);  // the group's look-at node was refused
  EXPECT_EQ(PathNode[2].Path, 0);
  EXPECT_EQ(PathNode[9].Path, -1);  // the search over the cyclic chain ends
  EXPECT_STREQ(_Area[5].Name, "");  // the overlong chunk was refused
  EXPECT_EQ(_Node[5].X, 600 << 12);  // "[chunk:" in lower case starts no chunk
  EXPECT_EQ(UserDefGroup[1].Count, 0);
  EXPECT_EQ(_CombatScriptRow[6].Parm1, -1);
  const std::string log = env.log();
  for (const char* want :
       {"ChunkItemIndex out of range 200", "Node out of range 4000", "ChunkItemIndex out of range 7",
        "ID not found ID:40000 Tab:1", "ChunkItemIndex out of range 9999", "Chunk index too long",
        "CombatGroup out of range 77", "fly not found", "p==-1: xx-Bridge", "Node out of range 5000",
        "LoadSCNFile: ctERROR [Chunk:Weird(1)]", "Too many lines in chunk: [Chunk:Area(5)]"})
    EXPECT_NE(log.find(want), std::string::npos) << want;
}

TEST_F(ScenarioTest, UnitPositionsAreClampedToTheMap) {
  std::string text = demoWith("PositionX:300\n  PositionY:1050\n  Experience",
                              "PositionX:-5\n  PositionY:99999\n  Experience");
  scenario("Edge", text);
  ASSERT_EQ(LoadSCNFile("Edge", GAME_SINGLE, 0, 0), 1);
  EXPECT_EQ(_Unit[0].PosX, 0x8000);
  EXPECT_EQ(_Unit[0].PosY, (127 << 16) | 0x8000);
}

// Truncated and corrupted copies of the demo scenario and tables: the loaders
// neither crash nor hang, and a copy cut inside a chunk is reported.
namespace {
// Long numbers, with or without a sign, written over random places.
std::string withLongNumbers(std::string text, int count) {
  for (int k = 0; k < count; ++k) {
    std::string number = rand() % 2 ? "-" : "";
    for (int d = 8 + rand() % 8; d > 0; --d) number += static_cast<char>('0' + rand() % 10);
    const size_t at = rand() % text.size();
    text.replace(at, std::min(number.size(), text.size() - at), number);
  }
  return text;
}
}  // namespace

TEST_F(ScenarioTest, FuzzedScenarioFiles) {
  plat::setExitHook([](int code) { throw ExitCalled{code}; });
  srand(1234);
  int reported = 0, runs = 0;
  auto run = [&](const std::string& text) {
    scenario("Fuzz", text);
    const int before = LogEntryCount();
    bool exited = false;
    try {
      LoadSCNFile("Fuzz", GAME_SINGLE, 0, rand() % 3);
    } catch (const ExitCalled&) {
      exited = true;
    }
    ShutDownSCNFile();
    ++runs;
    const bool logged = exited || LogEntryCount() > before;
    reported += logged;
    return logged;
  };
  for (size_t cut = 7; cut < demo.size(); cut += 97) {
    const std::string text = demo.substr(0, cut);
    const size_t lastEnd = text.rfind("[ChunkEnd]");
    const size_t lastHead = text.rfind("[Chunk:");
    const bool insideChunk = lastHead != std::string::npos && (lastEnd == std::string::npos || lastEnd < lastHead);
    const bool logged = run(text);
    if (insideChunk) {
      EXPECT_TRUE(logged) << "cut at " << cut;
    }
  }
  for (int i = 0; i < 60; ++i) {
    std::string text = demo;
    for (int k = 0; k < 20; ++k) text[rand() % text.size()] = static_cast<char>(rand() % 256);
    run(text);
  }
  for (int i = 0; i < 60; ++i) run(withLongNumbers(demo, 30));
  EXPECT_GT(reported, runs / 2);
}

TEST_F(ScenarioTest, FuzzedTables) {
  plat::setExitHook([](int code) { throw ExitCalled{code}; });
  srand(99);
  for (const char* name : {"Gguns.CSV", "USguns.CSV", "Gunits.CSV", "USunits.CSV", "StrToInd.CSV", "HitTable.CSV"}) {
    const std::string original = env.demoUnitData(name);
    for (int i = 0; i < 30; ++i) {
      std::string text = original;
      if (i % 3 == 1)
        text = text.substr(0, rand() % text.size());
      else if (i % 3 == 2)
        text = withLongNumbers(text, 30);
      else
        for (int k = 0; k < 30; ++k) text[rand() % text.size()] = static_cast<char>(rand() % 256);
      env.unitData(name, text);
      try {
        InitCSV();
        LoadHitTableCSV();
        LoadSCNFile("Demo", GAME_SINGLE, 0, 0);
      } catch (const ExitCalled&) {
      }
      ShutDownSCNFile();
      for (int nat = 0; nat < 2; ++nat) {
        EXPECT_GE(_GunCSVCnt[nat], 0);
        EXPECT_LE(_GunCSVCnt[nat], MAXSTRINGTOINDEX);
        EXPECT_GE(_UnitCSVCnt[nat], 0);
      }
    }
    env.unitData(name, original);
  }
}

// References to scripts, rows, path nodes, nodes and areas that lie outside
// their tables are logged and read as none, so no later step follows them.
TEST_F(ScenarioTest, ReferencesOutsideTheirTablesReadAsNone) {
  struct Change {
    const char* from;
    const char* to;
    const char* logged;
  } changes[] = {
      {"FirstCombatScript:0", "FirstCombatScript:500", "CombatScript out of range 500"},
      {"FirstScriptRow:0", "FirstScriptRow:5000", "ScriptRow out of range 5000"},
      {"NextScript:-1", "NextScript:-7", "CombatScript out of range -7"},
      {"NextRow:1", "NextRow:1024", "ScriptRow out of range 1024"},
      {"PrevRow:0", "PrevRow:99999", "ScriptRow out of range 99999"},
      {"SENode:0,3", "SENode:0,70000", "PathNode out of range 70000"},
      {"Node:5\n  NPNode:2,0", "Node:65541\n  NPNode:2048,-3", "Node out of range 65541"},
      {"Nodes:2,3", "Nodes:2,65539", "Node out of range 65539"},
      {"NPArea:-1,-1,1", "NPArea:300,-1,1", "Area out of range 300"},
  };
  std::string text = demo;
  for (const auto& c : changes) {
    const size_t at = text.find(c.from);
    ASSERT_NE(at, std::string::npos) << c.from;
    text.replace(at, std::strlen(c.from), c.to);
  }
  scenario("Refs", text);
  ASSERT_EQ(LoadSCNFile("Refs", GAME_SINGLE, 0, 0), 1);
  EXPECT_EQ(_Platoon[1].FirstScript, -1);
  EXPECT_EQ(_CombatScript[0].FirstScriptRow, -1);
  EXPECT_EQ(_CombatScript[0].ResumeRow, -1);
  EXPECT_EQ(_CombatScript[0].NextScript, -1);
  EXPECT_EQ(_CombatScriptRow[0].NextRow, -1);
  EXPECT_EQ(_CombatScriptRow[1].PrevRow, -1);
  EXPECT_EQ(Path[0].FirstPathNode, 0);
  EXPECT_EQ(Path[0].LastPathNode, -1);
  EXPECT_EQ(PathNode[1].Node, -1);
  EXPECT_EQ(PathNode[1].Next, -1);
  EXPECT_EQ(PathNode[1].Prev, -1);  // a negative link ends the chain
  EXPECT_EQ(PathNode[0].Path, 0);
  EXPECT_EQ(PathNode[2].Path, -1);  // no longer on the road's chain
  EXPECT_EQ(_Area[0].NodeA, 2);
  EXPECT_EQ(_Area[0].NodeB, 0);
  EXPECT_EQ(_Area[1].NextInGroup, -1);
  EXPECT_EQ(_Area[1].GroupHead, 1);
  const std::string log = env.log();
  for (const auto& c : changes) EXPECT_NE(log.find(c.logged), std::string::npos) << c.logged;
  EXPECT_NE(log.find("PathNode out of range 2048"), std::string::npos);
}

// Counts and values at the ends of the 32-bit range neither overflow nor
// wrap: strike counters, doubled behaviour values and the scenario date.
TEST_F(ScenarioTest, ValuesAtTheLimitsStayDefined) {
  std::string text = demoWith("ParmG0:2\n", "ParmG0:2147483647\n");
  text.replace(text.find("ParmA0:3\n"), 9, "ParmA0:2147483647\n");
  text.replace(text.find("Row0:0;"), 7, "Row0:2000000000;");
  text.replace(text.find("Date:6.6.1944"), 13, "Date:6.2147483647.1944");
  scenario("Limits", text);
  ASSERT_EQ(LoadSCNFile("Limits", GAME_SINGLE, 0, 0), 1);
  EXPECT_EQ(_mg.ArtilleryStrikeCount[0], INT32_MAX);
  EXPECT_EQ(_mg.ArtilleryStrikeCount[1], INT32_MAX);
  EXPECT_EQ(ArtilleryStrikeTotal, INT32_MAX);
  EXPECT_EQ(BehaviourSet[0].Value[0][0], INT32_MAX);
  EXPECT_EQ(_mg.ScenarioDate, INT32_MAX);
  ASSERT_EQ(LoadSCNFile("Demo", GAME_SINGLE, 0, 0), 1);
  EXPECT_EQ(_mg.ArtilleryStrikeCount[0], INT32_MAX);  // a full counter stays full
  EXPECT_EQ(_mg.ScenarioDate, 4406);
}

// A chunk value comes from the first line that holds its key anywhere, also
// inside a longer name; lines are passed over only when they cannot hold it.
TEST_F(ScenarioTest, AKeyIsTakenFromTheFirstLineHoldingIt) {
  scenario("Inside", demoWith("  ScenarioWidth:1280", "  OldScenarioWidth:900\n  ScenarioWidth:1280"));
  ASSERT_EQ(LoadSCNFile("Inside", GAME_SINGLE, 0, 0), 1);
  EXPECT_EQ(_mg.ScenarioWidth, 900);
  EXPECT_EQ(_mg.ScenarioHeight, 1280);
  ShutDownSCNFile();
  scenario("Later", demoWith("  ScenarioWidth:1280", "  Width:7\n  ScenarioWidth:1280"));
  ASSERT_EQ(LoadSCNFile("Later", GAME_SINGLE, 0, 0), 1);
  EXPECT_EQ(_mg.ScenarioWidth, 1280);
}

// Lines are read in pieces of at most 127 bytes, as the file stream gives
// them: a key starting at byte 127 of a long line begins the next piece and
// is found there; one starting a byte earlier is cut in two and not found. A
// scenario with a zero byte is read through the stream itself, one without
// from its kept copy; both read alike.
TEST_F(ScenarioTest, LongLinesSplitAlikeFromTheCopyAndFromTheStream) {
  struct Case {
    size_t keyAt;
    int experience;
  };
  for (const Case c : {Case{127, 5}, Case{126, 0}}) {
    const std::string longLine = std::string(c.keyAt, ' ') + "Experience:5";
    const std::string text = demoWith("  Experience:2\n  ID:32769", longLine + "\n  ID:32769");
    const std::string withZero = text + std::string("\n\0\n", 3);
    for (const std::string* variant : {&text, &withZero}) {
      SCOPED_TRACE(testing::Message() << "key at " << c.keyAt << (variant == &text ? ", from the copy" : ", through the stream"));
      scenario("Long", *variant);
      ASSERT_EQ(LoadSCNFile("Long", GAME_SINGLE, 0, 0), 1);
      int found = 0;
      for (int u = 0; u < MAXUNIT; ++u) {
        if (!_Unit[u].Type || _Unit[u].ID != 32769) continue;
        ++found;
        EXPECT_EQ(_Unit[u].Experience, c.experience);
      }
      EXPECT_EQ(found, 1);
      ShutDownSCNFile();
    }
  }
}

// The scenario is read from a kept copy of its file: rewritten between two
// loads (in place with the same size, then by rename), it is read anew.
TEST_F(ScenarioTest, AScenarioRewrittenBetweenLoadsIsReadAnew) {
  const auto file = env.target / "Scenario" / "Again.scn";
  const std::string renamed = (env.target / "Scenario" / "Again.new").string();
  struct Step {
    const char* what;
    int experience;
    bool byRename;
  };
  for (const Step s : {Step{"first", 2, false}, Step{"in place", 7, false}, Step{"by rename", 4, true}}) {
    SCOPED_TRACE(s.what);
    const std::string text = demoWith("  Experience:2\n  ID:32769", "  Experience:" + std::to_string(s.experience) + "\n  ID:32769");
    if (s.byRename) {
      AITestEnv::write(renamed, text);
      std::filesystem::rename(renamed, file);
    } else {
      AITestEnv::write(file, text);
    }
    ASSERT_EQ(LoadSCNFile("Again", GAME_SINGLE, 0, 0), 1);
    int found = 0;
    for (int u = 0; u < MAXUNIT; ++u) {
      if (!_Unit[u].Type || _Unit[u].ID != 32769) continue;
      ++found;
      EXPECT_EQ(_Unit[u].Experience, s.experience);
    }
    EXPECT_EQ(found, 1);
    ShutDownSCNFile();
  }
}

// Numbered keys past nine ("ID12:") are looked up as well as the first ones.
TEST_F(ScenarioTest, UserGroupMembersPastTheNinthAreRead) {
  scenario("Twelve", demoWith("  ID12:0\n", "  ID12:32770\n"));
  ASSERT_EQ(LoadSCNFile("Twelve", GAME_SINGLE, 0, 0), 1);
  EXPECT_EQ(UserDefGroup[0].Count, 3);
  EXPECT_EQ(UserDefGroup[0].Member[12], UserDefGroup[0].Member[1]);
  EXPECT_EQ(UserDefGroup[0].Member[11], 0xFF);
}
