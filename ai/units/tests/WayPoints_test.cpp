#include <vector>

#include "ai/units/Formation.h"
#include "ai/units/tests/UnitsTestEnv.h"

namespace {

using WayPointsTest = UnitsTest;

TEST_F(WayPointsTest, ANewListStartsWhereTheUnitStands) {
  TUnit& u = tank(0, 10.5f, 20.5f);
  ASSERT_EQ(AddWayPointToUnit(&u, 30 << 16, 40 << 16, WPL_DRIVE, 8), 1);
  EXPECT_EQ(WayPointPool().used, 2);
  std::vector<int> list = listOf(u, WPL_DRIVE);
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(_AIWayPoint[list[0]].X, u.PosX);
  EXPECT_EQ(_AIWayPoint[list[0]].Flags, 0);
  EXPECT_EQ(u.CurrentWP[WPL_DRIVE], list[1]);
  EXPECT_EQ(u.LastWP[WPL_DRIVE], list[1]);
  EXPECT_EQ(_AIWayPoint[list[1]].Flags, 8);
  EXPECT_EQ(_AIWayPoint[list[1]].Owner, 0);
  EXPECT_EQ(_AIWayPoint[list[1]].List, WPL_DRIVE);
  // Later points take one record each and leave the current entry alone.
  AddWayPointToUnit(&u, 50 << 16, 40 << 16, WPL_DRIVE, 0);
  EXPECT_EQ(WayPointPool().used, 3);
  list = listOf(u, WPL_DRIVE);
  ASSERT_EQ(list.size(), 3u);
  EXPECT_EQ(u.CurrentWP[WPL_DRIVE], list[1]);
  EXPECT_EQ(u.LastWP[WPL_DRIVE], list[2]);
  EXPECT_EQ(_AIWayPoint[list[2]].X, 50 << 16);
  // A unit type that cannot move gets nothing.
  TUnit& gun = unit(1, "PaK40Gun", 5, 5);
  ASSERT_EQ(gun.Type->MaxSpeed[0], 0.0f);
  AddWayPointToUnit(&gun, 1 << 16, 1 << 16, WPL_DRIVE, 0);
  EXPECT_EQ(gun.FirstWP[WPL_DRIVE], WP_NONE);
  EXPECT_EQ(WayPointPool().used, 3);
  FreeUnitWayPointList(&u, WPL_DRIVE);
  EXPECT_EQ(WayPointPool().used, 0);
  EXPECT_EQ(u.FirstWP[WPL_DRIVE], WP_NONE);
  EXPECT_EQ(u.CurrentWP[WPL_DRIVE], WP_NONE);
}

TEST_F(WayPointsTest, SetUnitDestinationReusesRecordsWhenTheCountMatches) {
  struct Case {
    int held;        // records in the drive list before
    bool twoPoints;  // the call's second point
    bool reused;
    int usedAfter;
  } cases[] = {
      {2, true, true, 2},    // a one-point route holds two records: two points fit them
      {0, false, false, 2},  // empty: built with the unit's position first
      {2, false, false, 2},  // two records for one point: freed and rebuilt
      {3, true, false, 3},
  };
  for (const Case& c : cases) {
    TUnit& u = tank(0, 10.5f, 10.5f);
    FreeUnitWayPointList(&u, WPL_DRIVE);
    if (c.held >= 2) AddWayPointToUnit(&u, 20 << 16, 10 << 16, WPL_DRIVE, 0);
    if (c.held >= 3) AddWayPointToUnit(&u, 30 << 16, 10 << 16, WPL_DRIVE, 0);
    AdvanceWayPoint(&u, WPL_DRIVE);
    const std::vector<int> before = listOf(u, WPL_DRIVE);
    u.RouteRestart = 0;
    u.ArrivedFlag = 1;
    SetUnitDestination(&u, 40 << 16, 44 << 16, 8, c.twoPoints ? 50 << 16 : -1, c.twoPoints ? 54 << 16 : -1, 16);
    const std::vector<int> after = listOf(u, WPL_DRIVE);
    EXPECT_EQ(after == before, c.reused) << c.held;
    EXPECT_EQ(WayPointPool().used, c.usedAfter) << c.held;
    EXPECT_EQ(u.RouteRestart, 1);
    EXPECT_EQ(u.ArrivedFlag, 0);
    if (c.reused) {
      EXPECT_EQ(u.CurrentWP[WPL_DRIVE], after[0]);
      EXPECT_EQ(_AIWayPoint[after[0]].X, 40 << 16);
      EXPECT_EQ(_AIWayPoint[after[1]].Y, 54 << 16);
    } else {
      EXPECT_EQ(_AIWayPoint[u.CurrentWP[WPL_DRIVE]].X, 40 << 16);
    }
  }
  // Flags 16 mark a destination that does not restart planning.
  TUnit& u = tank(1, 5.5f, 5.5f);
  SetUnitDestination(&u, 9 << 16, 9 << 16, 16, -1, -1, 0);
  EXPECT_EQ(u.RouteRestart, 0);
}

TEST_F(WayPointsTest, AnExhaustedPoolLinksNothingAndAFreeBelowZeroIsRefused) {
  TUnit& u = tank(0, 10.5f, 10.5f);
  int taken = 0;
  while (GetFreeAIWayPoint(5, 3) != WP_NONE) ++taken;
  EXPECT_EQ(taken, MAXAIWAYPOINT);
  const int logged = LogEntryCount();
  EXPECT_EQ(GetFreeAIWayPoint(5, 3), WP_NONE);
  EXPECT_GT(LogEntryCount(), logged);
  EXPECT_EQ(AddWayPointToUnit(&u, 1 << 16, 1 << 16, WPL_DRIVE, 0), 0);
  EXPECT_EQ(u.FirstWP[WPL_DRIVE], WP_NONE);
  EXPECT_EQ(u.LastWP[WPL_DRIVE], WP_NONE);
  // All back, then one more: refused, the used count stays at 0.
  for (int i = 0; i < MAXAIWAYPOINT; ++i) FreeWayPoint(i);
  EXPECT_EQ(WayPointPool().used, 0);
  FreeWayPoint(7);
  EXPECT_EQ(WayPointPool().used, 0);
  // The pool still hands out every record once.
  EXPECT_EQ(CheckWaypoints(), 0);
}

TEST_F(WayPointsTest, CheckWaypointsReportsARecordInTwoLists) {
  TUnit& a = tank(0, 10.5f, 10.5f);
  TUnit& b = tank(1, 12.5f, 10.5f);
  AddWayPointToUnit(&a, 20 << 16, 10 << 16, WPL_DRIVE, 0);
  AddWayPointToUnit(&b, 20 << 16, 10 << 16, WPL_ORDER, 0);
  EXPECT_EQ(CheckWaypoints(), 0);
  // b's order list also runs through a's last drive record.
  _AIWayPoint[b.LastWP[WPL_ORDER]].Next = a.LastWP[WPL_DRIVE];
  const int logged = LogEntryCount();
  EXPECT_EQ(CheckWaypoints(), 1);
  EXPECT_EQ(LogEntryCount(), logged + 1);
}

TEST_F(WayPointsTest, FreeingListFourEndsTheSectionAtTheCursor) {
  TUnit& u = tank(0, 10.5f, 10.5f);
  AddWayPointToUnit(&u, 20 << 16, 10 << 16, WPL_DRIVE, 0);
  u.SectionCursor = 5;
  UnitSection(&u, 5)->Type = SECTION_LINE;
  FreeUnitWayPointList(&u, WPL_SECTIONS);
  EXPECT_EQ(UnitSection(&u, 5)->Type, SECTION_END);
  EXPECT_EQ(WayPointPool().used, 2);
}

TEST_F(WayPointsTest, FormationPointAheadOnTheLeaderRoute) {
  TUnit& u = tank(0, 10.0f, 50.0f);
  platoon(0, {0});
  u.Heading = 16384;  // east
  struct Case {
    int distance;  // tenths of a cell
    int haltFlags; // flags of the first waypoint
    int result;
    float x;       // cells
  } cases[] = {
      {50, 0, 1, 15.0f},   // inside the first leg
      {150, 0, 1, 25.0f},  // inside the second
      {150, 2, 2, 20.0f},  // a halt point short of the distance
      {400, 0, 3, 30.0f},  // past the end: the last waypoint
      {400, 2, 2, 20.0f},
  };
  for (const Case& c : cases) {
    FreeUnitWayPointList(&u, WPL_LEADER);
    AddWayPointToUnit(&u, 20 << 16, 50 << 16, WPL_LEADER, c.haltFlags);
    AddWayPointToUnit(&u, 30 << 16, 50 << 16, WPL_LEADER, 0);
    int32_t xs[8], ys[8];
    EXPECT_EQ(GetFormationPointsAhead(&u, c.distance, xs, ys), c.result) << c.distance;
    EXPECT_NEAR(xs[0] / 65536.0, c.x, 0.05) << c.distance;
    EXPECT_NEAR(ys[0] / 65536.0, 50.0, 0.05) << c.distance;
  }
  // A halt point at the very end still counts as running out.
  FreeUnitWayPointList(&u, WPL_LEADER);
  AddWayPointToUnit(&u, 20 << 16, 50 << 16, WPL_LEADER, 2);
  int32_t xs[8], ys[8];
  EXPECT_EQ(GetFormationPointsAhead(&u, 400, xs, ys), 3);
  FreeUnitWayPointList(&u, WPL_LEADER);
  EXPECT_EQ(GetFormationPointsAhead(&u, 30, xs, ys), 3);
  EXPECT_EQ(xs[0], u.PosX);
}

TEST_F(WayPointsTest, ColumnTrailFillsTheLeaderRingAndStopsWhenFull) {
  tank(0, 10.0f, 50.0f);
  tank(1, 10.0f, 53.0f);  // 3 cells behind: 13 steps of 0x3FFF
  tank(2, 10.0f, 54.0f);  // one more cell: 5 steps
  TPlatoon& p = platoon(0, {0, 1, 2});
  InitColumnTrail(&p);
  const TUnit& l = _Unit[0];
  EXPECT_EQ(l.TrackHead, 18);
  EXPECT_EQ(l.Track[1][1], 54 << 16);  // written from the last member forwards
  EXPECT_EQ(l.Track[6][1], 53 << 16);
  // A member 80 cells back would need more steps than the ring holds.
  tank(2, 10.0f, 133.0f);
  _Unit[0].TrackHead = _Unit[0].TrackTail = 0;
  InitColumnTrail(&p);
  EXPECT_EQ(l.TrackHead, 63);
}

TEST_F(WayPointsTest, IndexStackHandsOutOneTwoThree) {
  TIndexStack s{};
  InitIndexStack(&s, 4, 1);
  EXPECT_EQ(PopIndex(&s), 1);
  EXPECT_EQ(PopIndex(&s), 2);
  EXPECT_EQ(PushIndex(&s, 2), 1);
  EXPECT_EQ(PopIndex(&s), 2);
  EXPECT_EQ(PopIndex(&s), 3);
  EXPECT_EQ(PopIndex(&s), 4);
  EXPECT_EQ(PopIndex(&s), -1);
  FreeIndexStack(&s);
  EXPECT_EQ(PopIndex(&s), -1);
}

}  // namespace
