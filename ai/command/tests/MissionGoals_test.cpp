/*
 * Checks how mission goals are counted, decided and announced, and how they settle the mission.
 * The tests define goals for nation 0, call InitMissionGoals to record starting strengths, then
 * change losses, positions or the clock between calls to CheckMissionGoals. Results are read from
 * the goal states, the mission result and the message list. The hold tests add a scripted enemy
 * and an area that it can enter.
 */
#include "ai/command/MissionGoals.h"

#include <string>
#include <vector>

#include "ai/command/Areas.h"
#include "ai/data/ScriptVocabulary.h"
#include "ai/world/Language.h"
#include "CommandTestEnv.h"

namespace {

constexpr int32_t kDestroy = 0x90000, kIdentify = 0x90001, kSurvive = 0x90002, kArrive = 0x90003, kClear = 0x90004,
                  kHold = 0x90005;

struct GoalsTest : CommandTest {
  void SetUp() override {
    CommandTest::SetUp();
    ResetAreaScan();
    LoadLanguage("Demo", "Global", 0);
    _PlayerNat = 0;
    _mg.MissionResult = _mg.TimeLimitWarning = 0;
    // The mission runs for one hour from 11:00, in milliseconds; the time limit and hold tests
    // reckon from these values.
    _Timing[TIM_MISSION_START] = _Timing[TIM_MISSION_TIME] = 11 * 3600000;
    _Timing[TIM_MISSION_END] = 12 * 3600000;
    _Timing[TIM_STEP] = 1024;
  }
  void TearDown() override {
    ShutDownMissionGoals();
    ShutDownLanguage();
    CommandTest::TearDown();
  }
  // GoalState and AnnouncedState are left alone, so reusing a decided goal means clearing them by
  // hand.
  TMissionGoal& goal(int i, int32_t kind, int value, int32_t group, int32_t target, int priority = 1, int nation = 0) {
    TMissionGoal& g = _MissionGoal[i];
    g.Defined = 1;
    g.Kind = kind, g.Value = value, g.Parm1Group = group, g.Parm1 = target, g.Priority = priority;
    g.Nation = static_cast<int8_t>(nation);
    return g;
  }
  // An enemy platoon of four at (50, 50).
  TPlatoon& fourTanks(int p) {
    for (int i = 0; i < 4; ++i) unit(10 + i, 50, 50, 1);
    return platoon(p, {10, 11, 12, 13}, 1);
  }
  static std::vector<int> messages() {
    std::vector<int> ids;
    // Reads from the first entry up to WriteIndex, so setting that to 0 hides earlier messages
    // from these helpers.
    for (int i = 0; i < _GameMessages.WriteIndex; ++i) ids.push_back(_GameMessages.Entry[i].ID);
    return ids;
  }
  static int count(int id) {
    int n = 0;
    for (int m : messages()) n += m == id;
    return n;
  }
  static std::string text(int id) {
    for (int i = 0; i < _GameMessages.WriteIndex; ++i)
      if (_GameMessages.Entry[i].ID == id) return _GameMessages.Entry[i].Text;
    return "";
  }
  // Lowers only the strength that goals compare with the start; the units themselves stay in play.
  void lose(TPlatoon& p) { --p.UnitCnt; }
};

TEST_F(GoalsTest, TextsNameTheTargetsOfTheNationsGoals) {
  fourTanks(2);
  area(5, 0, 0, 10, 10);
  goal(0, kDestroy, 50, PARM_CG, 2);
  goal(1, kHold, 80, PARM_AREA, 5);
  goal(2, kArrive, 50, PARM_CG, 2).Parm2 = 5;
  goal(3, kSurvive, 50, PARM_CG, 2, 1, 1);
  goal(4, 0x90009, 50, PARM_CG, 2);
  std::strcpy(_MissionGoal[4].Text, "old");
  BuildMissionGoalTexts(0);
  EXPECT_STREQ(_MissionGoal[0].Text, "Destroy P2");
  EXPECT_STREQ(_MissionGoal[1].Text, "Hold Area5");
  EXPECT_STREQ(_MissionGoal[2].Text, "Reach P2");
  EXPECT_STREQ(_MissionGoal[3].Text, "");  // the other nation's
  // An unknown goal kind gets an empty text, which also wipes what stood there before.
  EXPECT_STREQ(_MissionGoal[4].Text, "");
}

TEST_F(GoalsTest, DestroyHalfOfFourSucceedsAtTheSecondLossAnnouncedOnce) {
  TPlatoon& p = fourTanks(2);
  goal(1, kDestroy, 50, PARM_CG, 2, 0);
  InitMissionGoals();
  EXPECT_EQ(_MissionGoal[1].StartCount, 4);
  const int expected[] = {GOAL_PENDING, GOAL_PENDING, GOAL_SUCCESS, GOAL_SUCCESS};
  // The check comes before the loss, so the index is the number already lost. Two of four is 50
  // percent and meets the goal, and the further losses must not announce it again.
  for (int losses = 0; losses < 4; ++losses) {
    CheckMissionGoals();
    EXPECT_EQ(_MissionGoal[1].GoalState, expected[losses]) << losses;
    lose(p);
  }
  EXPECT_EQ(count(550), 1);
  EXPECT_EQ(_mg.MissionResult, 1);
  EXPECT_EQ(count(569), 1);
}

TEST_F(GoalsTest, SurviveThreeQuartersFailsAtTheSecondLossAndPendingOnesResolveAsSuccess) {
  TPlatoon& p = fourTanks(2);
  goal(0, kSurvive, 75, PARM_CG, 2, 1);
  goal(1, kSurvive, 10, PARM_CG, 2, 2);
  goal(2, kDestroy, 100, PARM_CG, 2, 2);
  InitMissionGoals();
  lose(p);
  CheckMissionGoals();
  // Three of four left is exactly 75 percent, which is enough; two left is 50 percent and fails.
  EXPECT_EQ(_MissionGoal[0].GoalState, GOAL_PENDING);
  lose(p);
  CheckMissionGoals();
  EXPECT_EQ(_MissionGoal[0].GoalState, GOAL_FAILED);
  EXPECT_EQ(count(556), 1);
  p.UnitCnt = 4;  // failed is final
  CheckMissionGoals();
  EXPECT_EQ(_MissionGoal[0].GoalState, GOAL_FAILED);
  // What is still pending at the end is settled by kind: survival was kept up and succeeds,
  // destruction was not reached and fails.
  ResolvePendingMissionGoals();
  EXPECT_EQ(_MissionGoal[1].GoalState, GOAL_SUCCESS);
  EXPECT_EQ(_MissionGoal[2].GoalState, GOAL_FAILED);
}

TEST_F(GoalsTest, HiddenGoalsPostOnlyTheirSuccess) {
  TPlatoon& p = fourTanks(2);
  goal(0, kSurvive, 100, PARM_CG, 2, 3);
  goal(1, kDestroy, 25, PARM_CG, 2, 3);
  InitMissionGoals();
  lose(p);
  CheckMissionGoals();
  EXPECT_EQ(_MissionGoal[0].GoalState, GOAL_FAILED);
  EXPECT_EQ(_MissionGoal[1].GoalState, GOAL_SUCCESS);
  // One loss of four fails the 100 percent survival goal and meets the 25 percent destroy goal,
  // but with priority 3 only the success is posted.
  EXPECT_EQ(count(553), 1);
  EXPECT_EQ(count(558), 0);
}

TEST_F(GoalsTest, TimeLimitWarnsOnceThenFailsAnUndecidedMission) {
  fourTanks(2);
  goal(0, kDestroy, 100, PARM_CG, 2, 0);
  InitMissionGoals();
  const uint32_t end = 12 * 3600000;
  struct Step {
    uint32_t time;
    // Both limits are strict. With exactly 300000 ms left there is no warning, and at the end time
    // itself the mission is still open; one millisecond later each takes effect.
    int warning, result;
  } steps[] = {{end - 300000, 0, 0}, {end - 299999, 1, 0}, {end - 1000, 1, 0}, {end, 1, 0}, {end + 1, 2, 2},
               {end + 5000, 2, 2}};
  for (const auto& s : steps) {
    _Timing[TIM_MISSION_TIME] = static_cast<int32_t>(s.time);
    CheckMissionGoals();
    EXPECT_EQ(_mg.TimeLimitWarning, s.warning) << s.time;
    EXPECT_EQ(_mg.MissionResult, s.result) << s.time;
  }
  EXPECT_EQ(messages(), (std::vector<int>{528, 529, 570}));
}

TEST_F(GoalsTest, MissionShorterThanTheWarningWarnsAtItsStart) {
  _Timing[TIM_MISSION_START] = _Timing[TIM_MISSION_TIME] = 0;
  _Timing[TIM_MISSION_END] = 200000;
  // Only 199999 ms are left, so the warning is due at once. The end minus 300000 is below zero
  // here and would wrap to a huge number if subtracted as unsigned.
  _Timing[TIM_MISSION_TIME] = 1;
  CheckMissionGoals();
  EXPECT_EQ(_mg.TimeLimitWarning, 1);
  EXPECT_EQ(count(528), 1);
  EXPECT_EQ(count(569), 0);  // no goals of the player: never accomplished
}

TEST_F(GoalsTest, PlatoonThatStartedEmptyCountsAsIntact) {
  platoon(2, {}, 1);
  goal(0, kDestroy, 50, PARM_CG, 2, 0);
  goal(1, kSurvive, 50, PARM_CG, 2, 1);
  goal(2, kArrive, 50, PARM_CG, 2, 1).Parm2 = -1;
  InitMissionGoals();
  CheckMissionGoals();
  // The second check shows that each of the three goals logs its empty platoon once, not at every
  // check.
  CheckMissionGoals();
  EXPECT_EQ(_MissionGoal[0].GoalState, GOAL_PENDING);
  EXPECT_EQ(_MissionGoal[1].GoalState, GOAL_PENDING);
  EXPECT_EQ(_MissionGoal[2].GoalState, GOAL_PENDING);
  EXPECT_EQ(countOf(env.log(), "started without members"), 3);
}

struct HoldTest : GoalsTest {
  void SetUp() override {
    GoalsTest::SetUp();
    area(5, 40, 40, 60, 60);
    fourTanks(2);
    // At x 20 the tanks are outside the area, which spans 40 to 60; moving one to x 50 brings it
    // in.
    for (int i = 10; i < 14; ++i) _Unit[i].PosX = cells(20);  // outside yet
    goal(0, kHold, 95, PARM_AREA, 5, 0);
    UpdateAreaOccupants(MAXAREA);
    BuildMissionGoalTexts(0);
    InitMissionGoals();
  }
  // Occupants are scanned before the goals read them, and the clock moves afterwards, so the first
  // check uses the time set by the test.
  void tick(int seconds) {
    for (int s = 0; s < seconds; ++s) {
      UpdateAreaOccupants(MAXAREA);
      CheckMissionGoals();
      _Timing[TIM_MISSION_TIME] += 1000;
    }
  }
};

TEST_F(HoldTest, EnemyPresenceOfFiveMinutesFailsTheMission) {
  tick(1);
  EXPECT_EQ(_MissionGoal[0].GoalState, GOAL_SUCCESS);  // no enemy tank heads for it: held
  // Again with a platoon whose script moves into an overlapping area.
  _MissionGoal[0].GoalState = GOAL_PENDING;
  // Without this the goal would still count as announced from its earlier success.
  _MissionGoal[0].AnnouncedState = 0;
  _mg.MissionResult = 0;
  area(6, 55, 55, 70, 70);
  script(0, 2, 0x50000, 1, {0});
  row(0, 0xA0000, PARM_MISC, 0x70002, PARM_AREA, 6);
  // Init looks for enemy scripts that lead into the held area, so it must run again after the
  // script is added. Areas 5 and 6 share the cells 55 to 60, which is enough.
  InitMissionGoals();
  EXPECT_EQ(_Unit[11].HoldGoalMask, 1u);
  EXPECT_EQ(_Area[5].Flags & 0x40, 0x40);
  _GameMessages.WriteIndex = 0;
  tick(10);
  EXPECT_EQ(_MissionGoal[0].GoalState, GOAL_PENDING);
  _Unit[10].PosX = cells(50);
  tick(1);
  EXPECT_EQ(count(526), 1);
  EXPECT_EQ(text(526), "Enemy in Area5");
  // The countdown is 300 steps of 1024. After 299 more checks one step remains and the goal is
  // pending; the next two checks use it up.
  EXPECT_EQ(_MissionGoal[0].Parm2, 307200);
  tick(299);
  EXPECT_EQ(_MissionGoal[0].GoalState, GOAL_PENDING);
  tick(2);
  EXPECT_EQ(_MissionGoal[0].GoalState, GOAL_FAILED);
  EXPECT_EQ(messages(), (std::vector<int>{526, 555, 570}));
  EXPECT_EQ(_mg.MissionResult, 2);
}

TEST_F(HoldTest, EmptiedAreaPostsClearAgainAndTheShareOfTimeHolds) {
  area(6, 55, 55, 70, 70);
  script(0, 2, 0x50000, 1, {0});
  // This enemy move keeps the goal open; with no enemy heading for the area it would succeed at
  // the first check.
  row(0, 0xA0000, PARM_MISC, 0x70002, PARM_AREA, 6);
  _MissionGoal[0].Value = 50;
  InitMissionGoals();
  _Unit[10].PosX = cells(50);
  tick(10);
  _Unit[10].PosX = cells(20);
  tick(1);
  EXPECT_EQ(count(527), 1);
  // The largest int32 value means that no countdown is running.
  EXPECT_EQ(_MissionGoal[0].Parm2, 0x7fffffff);
  // Half of the hour is 1800000 ms. The first check falls one millisecond short of it, and the
  // next, a second later, is past it.
  _Timing[TIM_MISSION_TIME] = 11 * 3600000 + 1800000 - 1;
  tick(1);
  EXPECT_EQ(_MissionGoal[0].GoalState, GOAL_PENDING);
  tick(1);
  EXPECT_EQ(_MissionGoal[0].GoalState, GOAL_SUCCESS);
  EXPECT_EQ(count(550), 1);
}

}  // namespace
