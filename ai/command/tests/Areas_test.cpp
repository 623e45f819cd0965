#include "ai/command/Areas.h"

#include "ai/data/ScriptVocabulary.h"
#include "ai/units/WayPoints.h"
#include "CommandTestEnv.h"

namespace {

constexpr int32_t kMove = 0xA0000, kEngage = 0xA0003, kDefend = 0xA0004, kWithdraw = 0xA0005;
constexpr int32_t kOnWithdraw = 0x50006;

struct AreasTest : CommandTest {
  void SetUp() override {
    CommandTest::SetUp();
    ResetAreaScan();
  }
};

TEST_F(AreasTest, ScanWalksAtMostOneRoundOfSlots) {
  area(3, 0, 0, 10, 10);
  area(40, 20, 20, 30, 30);
  area(90, 0, 0, 30, 30);
  unit(0, 5, 5);
  unit(1, 25, 25);
  unit(2, 10, 10);        // on the bounds: inside
  unit(3, 11, 5);
  _Unit[4] = _Unit[0];    // a lost unit in the same spot is not counted
  _Unit[4].State = 3;
  UpdateAreaOccupants(5);
  EXPECT_EQ(_Area[3].OccupantCnt, 2);
  EXPECT_EQ(_Area[40].OccupantCnt, 1);
  EXPECT_EQ(_Area[90].OccupantCnt, 4);
  // Each area was scanned once: a unit moved into area 3 now is not seen yet.
  unit(5, 1, 1);
  EXPECT_EQ(IsUnitInArea(5, 3), 0);
  UpdateAreaOccupants(1);
  EXPECT_EQ(IsUnitInArea(5, 3), 1);
  EXPECT_EQ(_Area[3].OccupantCntStart, 0);
  UpdateAreaOccupants(MAXAREA);
  EXPECT_EQ(_Area[3].OccupantCntStart, 3);
  EXPECT_EQ(IsUnitInArea(0, -1), 0);
  EXPECT_EQ(IsUnitInArea(0, 200), 0);
}

TEST_F(AreasTest, CornersCountInEitherOrder) {
  area(1, 10, 10, 0, 0);
  unit(0, 5, 5);
  UpdateAreaOccupants(1);
  EXPECT_EQ(IsUnitInArea(0, 1), 1);
}

TEST_F(AreasTest, GroupHeadGathersMembersOnceAndNeverPasses64) {
  area(1, 0, 0, 10, 10);
  area(2, 5, 5, 20, 20, 1);
  _Area[1].NextInGroup = 2;
  for (int i = 0; i < MAXUNIT; ++i) unit(i, 7, 7);  // all 64 in both areas
  UpdateAreaOccupants(2);
  EXPECT_EQ(_Area[1].OccupantCnt, 64);
  EXPECT_EQ(_Area[2].OccupantCnt, 0);
  // The member area's units come after the head's own and only once.
  for (int i = 0; i < MAXUNIT; ++i) unit(i, i < 10 ? 2 : 15, i < 10 ? 2 : 15);
  UpdateAreaOccupants(2);
  EXPECT_EQ(_Area[1].OccupantCnt, 64);
  EXPECT_EQ(_Area[1].Occupant[0], 0);
  EXPECT_EQ(_Area[1].Occupant[10], 10);
  platoon(0, {0, 1, 12});
  EXPECT_EQ(CountPlatoonInAreaGroup(&_Platoon[0], 2), 3);
  EXPECT_EQ(CountPlatoonInAreaGroup(&_Platoon[0], -1), 0);
  EXPECT_EQ(CountPlatoonInAreaGroup(&_Platoon[0], 7), 0);
}

TEST_F(AreasTest, StrongPointNearestUsableFreeWithLowerIndexOnTies) {
  TUnit& tank = unit(0, 10, 10);
  tank.TargetClass = 0;
  auto sp = [](int i, int x, int y, int usable, int area, int occupied = 0) {
    StrongPoint[i] = {cells(x), cells(y), 0, static_cast<int16_t>(usable), static_cast<int16_t>(area),
                      static_cast<uint8_t>(occupied), 0};
  };
  EXPECT_EQ(FindNearestStrongPoint(4, &tank), -1);
  sp(5, 12, 10, 1, 4);
  sp(6, 10, 8, 1, 4);  // same distance, higher index
  sp(2, 11, 10, 1, 4, 1);  // occupied
  sp(3, 10, 11, 2, 4);     // soft units only
  sp(1, 10, 10, 1, 9);     // another area
  EXPECT_EQ(FindNearestStrongPoint(4, &tank), 5);
  tank.TargetClass = 2;
  EXPECT_EQ(FindNearestStrongPoint(4, &tank), 3);
}

TEST_F(AreasTest, WithdrawChoosesTheFarSideOfTheLineThroughTheLeader) {
  platoon(0, {0});
  TUnit& leader = unit(0, 50, 50);
  area(1, 38, 38, 42, 42);  // towards the origin, nearer to it
  area(2, 58, 58, 62, 62);  // beyond the leader
  script(0, 0, kOnWithdraw, 1, {0, 1, 2});
  row(0, kWithdraw, 0, 0, PARM_AREA, 1);
  row(1, kMove, 0, 0, PARM_AREA, 1);
  row(2, kWithdraw, 0, 0, PARM_AREA, 2);
  EXPECT_EQ(ChooseWithdrawRow(&_Platoon[0]), 2);
  // From a threat beyond the leader the near-origin area is the far side.
  leader.ThreatX = cells(80), leader.ThreatY = cells(80);
  EXPECT_EQ(ChooseWithdrawRow(&_Platoon[0]), 0);
  // Both on the threat's side: the second pass takes the one nearer to the threat.
  area(5, 68, 50, 72, 54);
  leader.ThreatX = cells(90), leader.ThreatY = cells(90);
  row(0, kWithdraw, 0, 0, PARM_AREA, 5);
  EXPECT_EQ(ChooseWithdrawRow(&_Platoon[0]), 2);
  row(0, kWithdraw, 0, 0, PARM_AREA, 2);
  row(2, kWithdraw, 0, 0, PARM_AREA, 5);
  EXPECT_EQ(ChooseWithdrawRow(&_Platoon[0]), 0);
  // A removed script is not chosen.
  _CombatScript[0].Removed = 1;
  EXPECT_EQ(ChooseWithdrawRow(&_Platoon[0]), -1);
}

TEST_F(AreasTest, RowMovementSetsModesRouteAndLinkedEngageRow) {
  platoon(0, {0, 1});
  CurrentUnit = &unit(0, 5, 5);
  unit(1, 6, 5);
  InitAIWayPoints(MAXAIWAYPOINT);
  area(4, 20, 20, 30, 31);
  script(0, 0, 0x50000, 1, {0, 1});
  row(0, kMove, PARM_MISC, 0x70001, PARM_AREA, 4).Formation = 2;
  row(1, kEngage, PARM_TIME, static_cast<int32_t>(0x80000000u | (1 << 29) | 5000), 0, 0);
  _Timing[TIM_MISSION_TIME] = 1000;
  _Platoon[0].CurRow = 0;
  _Platoon[0].RowDoneFlag = 1;
  StartRowMovement(&_Platoon[0]);
  const TPlatoon& p = _Platoon[0];
  EXPECT_EQ(p.RowDoneFlag, 0);
  EXPECT_EQ(p.MoveMode, 1);
  EXPECT_EQ(p.RouteKind, 3);
  EXPECT_EQ(p.Formation, 2);
  EXPECT_EQ(p.TargetArea, 4);
  EXPECT_EQ(p.LinkedEngageRow, 1);
  EXPECT_EQ(_CombatScriptRow[1].Deadline, ((1 << 29) | 6000) & 0x1fffffff);
  ASSERT_NE(_Unit[0].LastWP[0], 0xFFFF);
  const AIWAYPOINT& wp = _AIWayPoint[_Unit[0].LastWP[0]];
  EXPECT_EQ(wp.X, cells(25));
  EXPECT_EQ(wp.Y, (cells(20) + cells(31)) >> 1);

  struct Case {
    int32_t parm1;
    int mode, route;
  } modes[] = {{0x70000, 3, 3}, {0x70002, 3, 3}, {0x70003, 2, 3}, {0x70004, 5, 5}, {0x70016, 6, 6}, {0x70015, 6, 6}};
  for (const auto& c : modes) {
    row(0, kMove, PARM_MISC, c.parm1, 0, 0);
    StartRowMovement(&_Platoon[0]);
    EXPECT_EQ(p.MoveMode, c.mode) << std::hex << c.parm1;
    EXPECT_EQ(p.RouteKind, c.route) << std::hex << c.parm1;
  }
  // A defend row drives on roads; a foot leader moves in formation 4.
  row(0, kDefend, PARM_MISC, 0x70001, 0, 0);
  StartRowMovement(&_Platoon[0]);
  EXPECT_EQ(p.MoveMode, 5);
  _Unit[0].IsFootUnit = 1;
  row(0, kMove, PARM_MISC, 0x70001, 0, 0);
  _CombatScriptRow[1].Command = kMove;
  StartRowMovement(&_Platoon[0]);
  EXPECT_EQ(p.Formation, 4);
  EXPECT_EQ(p.LinkedEngageRow, -1);
  // A move to a platoon renews its orders; to an undefined area nothing.
  platoon(3, {7});
  unit(7, 40, 41);
  row(0, kMove, PARM_MISC, 0x70002, PARM_CG, 3);
  StartRowMovement(&_Platoon[0]);
  EXPECT_EQ(p.RetargetTimer, 20000);
  EXPECT_EQ(_AIWayPoint[_Unit[0].LastWP[0]].Y, cells(41));
  const auto before = _Unit[0].LastWP[0];
  row(0, kMove, PARM_MISC, 0x70002, PARM_AREA, -1);
  StartRowMovement(&_Platoon[0]);
  EXPECT_EQ(_Unit[0].LastWP[0], before);
  ShutDownAIWayPoints();
}

TEST_F(AreasTest, UnloadingPutsCarriedInfantryIntoPlayOnce) {
  TUnit& carrier = unit(0, 12, 13);
  platoon(0, {0});
  _Unit[5].State = 6;
  _Unit[6].State = 6;
  carrier.Carried[0] = 5, carrier.Carried[1] = 6, carrier.CarriedCnt = 2;
  _Unit[5].TrackHead = 9;
  UnloadPlatoonInfantry(&_Platoon[0]);  // the platoon carries nothing
  EXPECT_EQ(_Unit[5].State, 6);
  _Platoon[0].CarriesInfantry = 1;
  UnloadPlatoonInfantry(&_Platoon[0]);
  for (int i : {5, 6}) {
    EXPECT_EQ(_Unit[i].State, 1);
    EXPECT_EQ(_Unit[i].PosX, cells(12));
    EXPECT_EQ(_Unit[i].Track[0][1], cells(13));
    EXPECT_EQ(_Unit[i].TrackHead, 0);
  }
  EXPECT_EQ(carrier.CarriedCnt, 0);
  EXPECT_EQ(_Platoon[0].CarriesInfantry, 0);
}

}  // namespace
