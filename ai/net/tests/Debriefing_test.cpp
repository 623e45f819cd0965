// The debriefing file and the campaign state written at the end of a mission.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "ai/net/Debriefing.h"
#include "ai/units/tests/UnitsTestEnv.h"

namespace {

// Builds a player platoon of units 10 to 12 with a zeroed crew table and keeps the paths of the
// two output files in the target root. The tests change this state, call _CreateDebriefingINI and
// read the files back through value and text.
struct DebriefingTest : UnitsTest {
  MYCREWMEMBER* crew = nullptr;
  std::string debriefing, campaign;
  void SetUp() override {
    UnitsTest::SetUp();
    crew = static_cast<MYCREWMEMBER*>(plat::arenaCalloc(sizeof(MYCREWMEMBER) * MAXCREW));
    _Crew = crew;
    std::memset(_MissionGoal, 0, sizeof(TMissionGoal) * MAXMISSIONGOAL);
    std::memset(static_cast<void*>(_Artillery), 0, sizeof _Artillery);
    _GameType = GAME_SINGLE;
    _PlayerNat = 0;
    _mg.MissionResult = 1;
    debriefing = (env.target / "DATA" / "Debriefing.ini").string();
    campaign = (env.target / "DATA" / "BR_Campaign.ini").string();
    // The player's platoon: tanks numbered 0, 2 and 3, campaign letters A, B, C.
    const int numbers[3] = {0, 2, 3};
    TPlatoon& p = platoon(1, {10, 11, 12});
    for (int i = 0; i < 3; ++i) {
      TUnit& u = tank(10 + i, 20.0f + i, 20);
      u.Platoon = 1;
      u.PlaceInPlatoonStart = static_cast<uint8_t>(numbers[i]);
      u.CampaignLetter = static_cast<uint8_t>('A' + i);
      // The crews start five entries apart, at 0, 5 and 10.
      u.CrewIndex = static_cast<int8_t>(5 * i);
      // The fraction tells cutting from rounding: 321.7 is expected in the file as 321.
      u.Fuel = 321.7f + static_cast<float>(i);
      u.Score = 100 + i;
      // The minimum starts above the maximum; the file is expected to show 0 for both in that
      // case.
      u.ShotDistMin = 0x7FFFFFFF;
      u.ShotDistMax = 0;
      p.MemberStart[i] = static_cast<uint8_t>(10 + i);
    }
    p.UnitCntStart = 3;
    _PlayerPlatoon = 1;
  }
  void TearDown() override {
    // The global pointer is cleared before the memory behind it is freed.
    _Crew = nullptr;
    plat::arenaFree(crew);
    UnitsTest::TearDown();
  }
  // A missing key gives -99, which the tests use to show that nothing was written.
  int value(const std::string& file, const char* section, const char* key) {
    return static_cast<int>(plat::iniGetInt(section, key, -99, file.c_str()));
  }
  std::string text(const char* section, const char* key) {
    char out[512];
    plat::iniGetString(section, key, "", out, sizeof out, debriefing.c_str());
    return out;
  }
};

TEST_F(DebriefingTest, TanksByTheirNumbersWithScoresAndDistances) {
  _Unit[11].ShotDistMin = 40, _Unit[11].ShotDistMax = 90;
  auto* stats = reinterpret_cast<int32_t*>(reinterpret_cast<uint8_t*>(&_Unit[11]) + 0x181C);
  // These figures are reached by their byte offset in the unit. 200 / 3 is expected as an average
  // of 66, with the fraction cut.
  stats[14] = 200, stats[21] = 3;  // sum of distances, count
  // 2500 * 65536 / 10 = 16384000, which has to come out as a MoveDistance of 2500.
  _Unit[10].Odometer = 2500 * 65536 / 10;
  AITestEnv::write(debriefing, "[Old]\nStale=1\n");
  ASSERT_EQ(_CreateDebriefingINI(), 1);
  EXPECT_EQ(value(debriefing, "Old", "Stale"), -99) << "written afresh";
  EXPECT_EQ(value(debriefing, "Tank0", "Score"), 100);
  // The members carry the numbers 0, 2 and 3, so the search for 1 runs through to unit 12, whose
  // score is 102.
  EXPECT_EQ(value(debriefing, "Tank1", "Score"), 102) << "no tank 1: the last member looked at";
  EXPECT_EQ(value(debriefing, "Tank2", "Score"), 101);
  // Three members give the sections Tank0 to Tank2, although one of them carries the number 3.
  EXPECT_EQ(value(debriefing, "Tank3", "Score"), -99);
  EXPECT_EQ(value(debriefing, "Tank0", "ShotDistMin"), 0) << "min above max";
  EXPECT_EQ(value(debriefing, "Tank0", "ShotDistMax"), 0);
  EXPECT_EQ(value(debriefing, "Tank0", "ShotDistAverage"), 0);
  EXPECT_EQ(value(debriefing, "Tank2", "ShotDistMin"), 40);
  EXPECT_EQ(value(debriefing, "Tank2", "ShotDistAverage"), 66);
  EXPECT_EQ(value(debriefing, "Tank0", "MoveDistance"), 2500);
  // (2500 + 500) / 1000 = 3: the distance is rounded to the nearest thousand. Crew member 4 of
  // Tank0 is entry 4 of the crew table.
  EXPECT_EQ(value(debriefing, "Tank0Crew4", "Skill2"), (2500 + 500) / 1000);
  EXPECT_EQ(crew[4].FloatSkill[2], 3.0f);
  EXPECT_EQ(value(debriefing, "Scenario", "Success"), 1);
}

TEST_F(DebriefingTest, GoalsOfThePlayersSidePrimaryFirstWithoutGaps) {
  // The goals are not in order of priority, one belongs to the other nation and one is not
  // defined. The remaining four have to come out by priority, 0 to 3, numbered without a hole.
  struct Goal {
    int priority, nation, defined, state;
    const char* text;
  } goals[] = {{2, 0, 1, 0, "bonus"}, {0, 0, 1, 1, "primary"}, {1, 1, 1, 0, "enemy"},
               {1, 0, 0, 0, "inactive"}, {1, 0, 1, 2, "secondary"}, {3, 0, 1, 0, "hidden"}};
  for (int g = 0; g < 6; ++g) {
    TMissionGoal& m = _MissionGoal[g];
    m.Priority = goals[g].priority;
    m.Nation = static_cast<int8_t>(goals[g].nation);
    m.Defined = static_cast<uint8_t>(goals[g].defined);
    m.GoalState = static_cast<int16_t>(goals[g].state);
    std::strcpy(m.Text, goals[g].text);
  }
  _CreateDebriefingINI();
  const char* order[] = {"primary", "secondary", "bonus", "hidden"};
  for (int n = 0; n < 4; ++n) {
    char section[32];
    std::snprintf(section, sizeof section, "MissionGoal%d", n);
    const std::string s = text(section, "String");
    // Comparing the end of the string leaves room for anything the writer puts in front of the
    // text.
    EXPECT_EQ(s.substr(s.size() - std::strlen(order[n])), order[n]) << n;
    EXPECT_EQ(value(debriefing, section, "Priority"), n);
  }
  EXPECT_EQ(value(debriefing, "MissionGoal4", "Priority"), -99);
  EXPECT_EQ(value(debriefing, "MissionGoal1", "Status"), 2);
}

TEST_F(DebriefingTest, CampaignFuelOnlyOutsideNetworkGamesCrewStatesAlways) {
  _ai.NoTankReplace = 0;
  _CreateDebriefingINI();
  EXPECT_EQ(value(campaign, "TankA", "Fuel"), 321);
  EXPECT_EQ(value(campaign, "TankC", "Fuel"), 323);
  EXPECT_NE(value(campaign, "CrewA_Driver", "Status"), -99);
  // Replaces the file of the first run, whose fuel keys would otherwise still be found after the
  // second.
  AITestEnv::write(campaign, "[Campaign]\nUnitCount=3\n");
  _GameType = GAME_HOST;
  _CreateDebriefingINI();
  EXPECT_EQ(value(campaign, "TankA", "Fuel"), -99);
  EXPECT_NE(value(campaign, "CrewB_Commander", "Status"), -99);
  EXPECT_EQ(value(campaign, "Campaign", "UnitCount"), 3) << "other keys stay";
}

// The source root holds a campaign file while the target root has none. The source text must stay
// as it is, and the new fuel value must appear in the target.
TEST_F(DebriefingTest, TheSourceRootIsNeverWritten) {
  std::filesystem::remove(campaign);
  const auto source = env.source / "DATA" / "BR_Campaign.ini";
  AITestEnv::write(source, "[TankA]\nFuel=1\n");
  _CreateDebriefingINI();
  EXPECT_EQ(AITestEnv::read(source), "[TankA]\nFuel=1\n");
  EXPECT_EQ(value(campaign, "TankA", "Fuel"), 321);
}

TEST_F(DebriefingTest, AFailedWriteIsReportedAsFailure) {
  // A directory with an entry in it takes the place of the file, so it can be neither opened for
  // writing nor removed as an empty one.
  std::filesystem::create_directories(std::filesystem::path(debriefing) / "in the way");
  EXPECT_EQ(_CreateDebriefingINI(), 0);
  EXPECT_NE(env.log().find("could not be written"), std::string::npos);
}

}  // namespace
