/*
 * Drives platoon 1 through CheckEvent and CombatScriptHandling by hand, with scripts and rows
 * written straight into the global tables. CheckEvent chooses a script from its events, while
 * startOn skips that choice and puts the platoon on a script's first row. Time, occupancy and
 * distances stand still unless a test changes them, so each call to the code under test is one
 * observable step.
 */
#include "ai/command/CombatScripts.h"

#include "ai/combat/Gunnery.h"
#include "ai/command/Areas.h"
#include "ai/data/SCNFileLoader.h"
#include "ai/data/ScriptVocabulary.h"
#include "ai/units/WayPoints.h"
#include "CommandTestEnv.h"

namespace {

constexpr int32_t kMove = 0xA0000, kWait = 0xA0002, kEngage = 0xA0003, kGerman = 0xA0007, kGotoset = 0xA0009;
constexpr int32_t kAlways = 0x50000, kTimerAt = 0x50001, kCgState = 0x50002;
// Bit 31 marks a time parameter as a span counted from the start of the row instead of a time of
// day.
constexpr int32_t kRelative = static_cast<int32_t>(0x80000000u);
constexpr int32_t kHour = 3600000;

struct ScriptsTest : CommandTest {
  void SetUp() override {
    CommandTest::SetUp();
    InitAIWayPoints(MAXAIWAYPOINT);
    // The resets clear state that the script and area code keeps between calls, which zeroed
    // scenario arrays alone would not touch.
    ResetCombatScripts();
    ResetAreaScan();
    // With -1 no platoon counts as the global script platoon, so platoon 1 is idled normally at
    // the end of a script.
    GlobalScriptGroup = -1;
    std::memset(&_ArtilleryStrikes, 0, sizeof _ArtilleryStrikes);
    for (int i = 0; i < 3; ++i) unit(i, 10 + i, 10);
    platoon(1, {0, 1, 2});
    CurrentUnit = &_Unit[0];
    _Timing[TIM_MISSION_TIME] = 14 * kHour;
    _Timing[TIM_STEP] = 1024;
  }
  void TearDown() override {
    // The way points go first, before the base fixture releases the scenario data.
    ShutDownAIWayPoints();
    CommandTest::TearDown();
  }
  TPlatoon& p() { return _Platoon[1]; }
  // Status 1 means the row has still to give its orders; the first CombatScriptHandling call does
  // so, and a test that reuses a row has to set it again.
  void startOn(int script) {
    p().CurScript = script;
    p().CurRow = _CombatScript[script].FirstScriptRow;
    p().ScriptStatus = 1;
    p().EventCursor = p().FirstScript;
  }
};

TEST_F(ScriptsTest, ChoiceFollowsAFullPassAndTheLatestFiringOfAPriority) {
  script(0, 1, kAlways, 1, {0});
  script(1, 1, kAlways, -1, {1});
  script(2, 1, kAlways, 1, {2});
  for (int r = 0; r < 3; ++r) row(r, kWait, PARM_TIME, 20 * kHour, 0, 0);
  // Cursor -1 starts a new pass. Each of the next three calls tests one script, and nothing may be
  // chosen before the last has been tested.
  p().EventCursor = -1, p().CurScript = -1;
  for (int step = 0; step < 3; ++step) {
    CheckEvent(&p());
    EXPECT_EQ(p().CurScript, -1) << step;
  }
  EXPECT_EQ(_CombatScript[0].Candidate, 0);  // cleared when script 2 of the same priority fired
  EXPECT_EQ(_CombatScript[1].Candidate, 0);  // priority -1 never counts
  EXPECT_EQ(_CombatScript[1].EventTrue, 0);
  EXPECT_EQ(_CombatScript[2].Candidate, 1);
  // The fourth call finds the pass complete, takes script 2 as the one remaining candidate and
  // begins the next pass at once.
  CheckEvent(&p());
  EXPECT_EQ(p().CurScript, 2);
  EXPECT_EQ(p().CurRow, 2);
  EXPECT_EQ(p().ScriptStatus, 1);
  EXPECT_EQ(p().EventCursor, 1);  // script 0 tested in the same call
}

TEST_F(ScriptsTest, TimerAtFiresOnlyAfterItsTime) {
  script(0, 1, kTimerAt, 1, {0});
  _CombatScript[0].EventParm1 = 14 * kHour + 30 * 60000;
  row(0, kWait, PARM_TIME, 20 * kHour, 0, 0);
  struct Case {
    int32_t time;
    // The comparison is strict: at exactly 14:30, or 52200000 ms, the event stays false, and one
    // millisecond later it is true.
    int fires;
  } cases[] = {{14 * kHour + 30 * 60000 - 1, 0}, {14 * kHour + 30 * 60000, 0}, {14 * kHour + 30 * 60000 + 1, 1}};
  for (const auto& c : cases) {
    _Timing[TIM_MISSION_TIME] = c.time;
    // Puts the cursor back on script 0, so that each call tests it again instead of moving on to
    // the choice.
    p().EventCursor = 0;
    CheckEvent(&p());
    EXPECT_EQ(_CombatScript[0].EventTrue, c.fires) << c.time;
  }
}

TEST_F(ScriptsTest, RelativeWaitEndsFiveMinutesAfterTheRowStarts) {
  script(0, 1, kAlways, 1, {0, 1});
  row(0, kWait, PARM_TIME, kRelative | 300000, 0, 0);
  row(1, kWait, PARM_TIME, 20 * kHour, 0, 0);
  startOn(0);
  CombatScriptHandling(&p());
  EXPECT_EQ(_Unit[1].StateRequest[0], 0);
  EXPECT_EQ(_Unit[1].StrongPointOrder, 1);
  // The first step replaces the span by an absolute time: 50400000 + 300000 = 50700000. The row is
  // still current one millisecond before that and is left when the clock reaches it.
  EXPECT_EQ(_CombatScriptRow[0].Deadline, 14 * kHour + 300000);
  _Timing[TIM_MISSION_TIME] += 299999;
  CombatScriptHandling(&p());
  EXPECT_EQ(p().CurRow, 0);
  _Timing[TIM_MISSION_TIME] += 1;
  CombatScriptHandling(&p());
  EXPECT_EQ(p().CurRow, 1);
  EXPECT_EQ(_CombatScript[0].ResumeRow, 1);
}

TEST_F(ScriptsTest, EngageRowOnAnAreaBecomesAMoveOnce) {
  area(4, 30, 30, 40, 40);
  script(0, 1, kAlways, 1, {0});
  row(0, kEngage, PARM_ENGT, 2, PARM_AREA, 4);
  startOn(0);
  CombatScriptHandling(&p());
  EXPECT_EQ(_CombatScriptRow[0].Command, kMove);
  EXPECT_EQ(_CombatScriptRow[0].Parm1, 0x70002);
  // Request 10 is PS_INIT_MOVE. The row itself was rewritten, so later steps see a move and not an
  // engage row.
  EXPECT_EQ(_Unit[2].StateRequest[0], 10);
  EXPECT_EQ(p().ScriptStatus, 2);
  // Not on an area or platoon: the platoon idles and the row stays an engage row.
  row(0, kEngage, PARM_ENGT, 2, PARM_MISC, 0);
  // The first half left the status at 2; without this the replaced row would not give its orders.
  p().ScriptStatus = 1;
  CombatScriptHandling(&p());
  EXPECT_EQ(_CombatScriptRow[0].Command, kEngage);
  EXPECT_EQ(_Unit[2].StateRequest[0], 0);
}

TEST_F(ScriptsTest, MoveWithLinkedEngageRowWaitsForArrivalAndTheLimitThenSkipsIt) {
  area(4, 30, 30, 40, 40);
  script(0, 1, kAlways, 1, {0, 1, 2});
  row(0, kMove, PARM_MISC, 0x70002, PARM_AREA, 4);
  row(1, kEngage, PARM_ENGT, 1, PARM_AREA, 4);
  row(2, kWait, PARM_TIME, 20 * kHour, 0, 0);
  // The nations must be on different sides, or units 20 and 21 would not count as enemies in the
  // area.
  _NatSide[0] = 0, _NatSide[1] = 1;
  unit(20, 35, 35, 1);
  unit(21, 36, 35, 1);
  startOn(0);
  CombatScriptHandling(&p());  // orders
  // Called by hand because no unit step runs here; it finds the engage row behind the move and
  // links it. MoveState is likewise set directly.
  StartRowMovement(&p());
  p().MoveState = 3;
  EXPECT_EQ(p().LinkedEngageRow, 1);
  unit(0, 33, 33);  // the leader arrives
  // Arrival and enemy counts come from the stored occupant lists, so moving or losing a unit shows
  // only after a scan.
  UpdateAreaOccupants(MAXAREA);
  CombatScriptHandling(&p());
  EXPECT_EQ(p().CurRow, 0);  // two enemies in the area, limit 1
  _Unit[21].State = 3;
  UpdateAreaOccupants(MAXAREA);
  CombatScriptHandling(&p());
  EXPECT_EQ(_CombatScriptRow[1].RowState, 1);
  // One enemy left is within the limit of 1. The linked row is marked done together with the move,
  // so the script goes from row 0 straight to row 2.
  EXPECT_EQ(p().CurRow, 2);
  EXPECT_EQ(p().RowDoneFlag, 1);
}

// A move on a combat group arrives when the distance the spotting pass keeps
// for the two leaders is below 100 m: the figure of the last pass, not the
// units' present positions.
TEST_F(ScriptsTest, MoveOnACombatGroupArrivesByTheLeadersDistanceThatSpottingKeeps) {
  script(0, 1, kAlways, 1, {0, 1});
  row(0, kMove, PARM_MISC, 0x70002, PARM_CG, 2);
  row(1, kWait, PARM_TIME, 20 * kHour, 0, 0);
  unit(20, 40, 10, 1);
  platoon(2, {20}, 1);
  startOn(0);
  CombatScriptHandling(&p());  // orders
  StartRowMovement(&p());
  p().MoveState = 3;
  struct Case {
    int leaderX;
    bool measured;  // a spotting pass ran since the leader moved
    int row;
  } cases[] = {{20, true, 0}, {29, true, 0}, {31, false, 0}, {31, true, 1}};
  for (const auto& c : cases) {
    _Unit[0].PosX = cells(c.leaderX);
    if (c.measured) UpdatePairGeometry(0, 20);
    CombatScriptHandling(&p());
    // The distance in metres sits in bits 4 to 15 of the matrix entry, hence the shift and mask.
    EXPECT_EQ(p().CurRow, c.row) << c.leaderX << " " << ((_SpottingMatrix2[0][20] >> 4) & 0xFFF) << " m";
  }
  EXPECT_EQ(_CombatScriptRow[0].RowState, 1);
}

TEST_F(ScriptsTest, GotosetWithoutAlwaysScriptLogsEveryStep) {
  script(0, 1, kAlways, 1, {0});
  row(0, kGotoset, PARM_MISC, 0x70012, 0, 0);
  startOn(0);
  for (int i = 0; i < 4; ++i) CombatScriptHandling(&p());
  EXPECT_EQ(p().CurScriptSet, 1);
  // Four steps leave three lines, so the failed search is reported again and again, not once as
  // with bad event parameters.
  EXPECT_EQ(countOf(env.log(), "No Always Script found (P1 (1))"), 3);
}

TEST_F(ScriptsTest, ArtilleryRequestsAreQueuedUpToSixteen) {
  area(4, 30, 30, 40, 41);
  TCombatScriptRow& r = row(0, kGerman, PARM_ARTILLERY, 2, PARM_AREA, 4);
  EXPECT_EQ(RequestArtilleryStrike(&r), 1);
  EXPECT_EQ(_ArtilleryStrikes.Count, 1);
  EXPECT_EQ(_ArtilleryStrikes.Strike[0], 2);
  EXPECT_EQ(_ArtilleryStrikes.Nation[0], 0);
  EXPECT_EQ(_ArtilleryStrikes.Y1[0], cells(41));
  row(1, 0xA0008, PARM_ARTILLERY, 1, PARM_CG, 1);
  EXPECT_EQ(RequestArtilleryStrike(&_CombatScriptRow[1]), 1);
  EXPECT_EQ(_ArtilleryStrikes.Nation[1], 1);
  // The units stand at x 10, 11 and 12, so the box is laid around 11. Its low edge is 720896 -
  // 655400 = 65496.
  EXPECT_EQ(_ArtilleryStrikes.X0[1], cells(11) - 0xa0028);
  for (int i = 2; i < 16; ++i) EXPECT_EQ(RequestArtilleryStrike(&r), 1);
  // The queue holds sixteen strikes; the seventeenth request returns 0, leaves the count alone and
  // is logged.
  EXPECT_EQ(RequestArtilleryStrike(&r), 0);
  EXPECT_EQ(_ArtilleryStrikes.Count, 16);
  EXPECT_EQ(countOf(env.log(), "refused"), 1);
}

TEST_F(ScriptsTest, UnitListsByClassBits) {
  _NatSide[0] = 0, _NatSide[1] = 1;
  _Unit[0].PlayerUnit = 1;
  _Unit[1].TargetClass = 2;
  unit(30, 5, 5, 1);
  unit(31, 5, 6, 1).TargetClass = 1;
  struct Case {
    int32_t code;
    std::vector<int> units;
  } cases[] = {{0x20000, {30, 31}}, {0x20001, {31}}, {0x20002, {30}}, {0x20003, {0, 1, 2}},
               {0x20004, {1}},      {0x20005, {0, 2}}, {0x20006, {0}}, {0x20007, {0}}, {-1, {}}, {0x20009, {}}};
  for (const auto& c : cases) {
    const TUnitList& l = ResolveUnitList(c.code);
    std::vector<int> got;
    // 0xFF marks an unused place in the list, so it is skipped and not taken for a unit number.
    for (uint8_t u : l.Member)
      if (u != 0xFF) got.push_back(u);
    EXPECT_EQ(got, c.units) << std::hex << c.code;
  }
}

TEST_F(ScriptsTest, BadParametersNeverFireAndAreLoggedOnce) {
  script(0, 1, kCgState, 1, {0});
  _CombatScript[0].EventParm1 = -1;
  _CombatScript[0].EventParm2Group = PARM_MISC;
  _CombatScript[0].EventParm2 = 0x70005;
  for (int i = 0; i < 3; ++i) {
    p().EventCursor = 0;
    CheckEvent(&p());
  }
  EXPECT_EQ(_CombatScript[0].Candidate, 0);
  EXPECT_EQ(countOf(env.log(), "platoon -1 not defined"), 1);
  // A destroyed platoon fires.
  platoon(5, {});
  _CombatScript[0].EventParm1 = 5;
  p().EventCursor = 0;
  // Platoon 5 is defined but has no members, which counts as destroyed, unlike the undefined
  // platoon -1 above.
  CheckEvent(&p());
  EXPECT_EQ(_CombatScript[0].Candidate, 1);
}

TEST_F(ScriptsTest, EndOfScriptIdlesThePlatoonButNotTheGlobalScriptPlatoon) {
  script(0, 1, kAlways, 1, {0});
  row(0, 0xA0001, PARM_MISC, 0x7000A, 0, 7);  // set UserFlag1 7
  _CombatScript[0].RemoveOnExit = 1;
  startOn(0);
  GlobalScriptGroup = 1;
  CombatScriptHandling(&p());
  CombatScriptHandling(&p());
  EXPECT_EQ(UserFlag1, 7);
  EXPECT_EQ(p().CurRow, -1);
  EXPECT_EQ(_CombatScript[0].Removed, 1);
  // Still the -1 from SetUp: no idle request was made, because platoon 1 is the global script
  // platoon here.
  EXPECT_EQ(_Unit[1].StateRequest[0], -1);
  GlobalScriptGroup = 33;
  // RemoveOnExit removed the script in the first half, so it has to be restored before it can run
  // again.
  _CombatScript[0].Removed = 0;
  startOn(0);
  CombatScriptHandling(&p());
  CombatScriptHandling(&p());
  EXPECT_EQ(_Unit[1].StateRequest[0], 0);
  EXPECT_EQ(_Unit[1].StateRequestForce[0], 1);
}

}  // namespace
