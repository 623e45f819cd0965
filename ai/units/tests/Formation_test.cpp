#include <random>
#include <vector>

#include "ai/units/Collision.h"
#include "ai/units/Formation.h"
#include "ai/units/MoveUnits.h"
#include "ai/units/tests/UnitsTestEnv.h"

namespace {

struct FormationTest : UnitsTest {
  void SetUp() override {
    UnitsTest::SetUp();
    InitMotion();
    _Timing[TIM_STEP] = 1024;
    LoadFormationPos("Formation.ini", FormationPos);
    FormationSpacing = 1.0f;
  }
  void TearDown() override {
    ShutDownMotion();
    CurrentUnit = nullptr;
    CurrentPlatoon = nullptr;
    UnitsTest::TearDown();
  }
  void step(int unit, void (*f)()) {
    CurrentUnit = &_Unit[unit];
    CurrentPlatoon = &_Platoon[_Unit[unit].Platoon];
    f();
  }
};

TEST_F(FormationTest, HaltFlags) {
  struct Case {
    int haltAll, halt0, yieldCount, platoonYield, morale, ignoreYield;
    int expected;
  } cases[] = {
      {0, 0, 0, 0, 0, 0, 0}, {1, 0, 0, 0, 0, 0, 1}, {0, 2, 0, 0, 0, 0, 2},
      {0, 0, 1, 0, 0, 0, 3}, {0, 0, 1, 0, 0, 1, 0},  // a unit's own yield can be ignored
      {0, 0, 0, 1, 0, 1, 3},                          // the platoon's cannot
      {0, 0, 0, 0, 2, 1, 3},                          // pinned
  };
  for (const Case& c : cases) {
    TUnit& u = tank(0, 10, 10);
    platoon(1, {0});
    _Platoon[1].HaltAll = static_cast<uint8_t>(c.haltAll);
    _Platoon[1].YieldCount = static_cast<uint8_t>(c.platoonYield);
    u.HaltRequest[0] = static_cast<int8_t>(c.halt0);
    u.YieldCount = c.yieldCount;
    u.MoraleState = static_cast<uint8_t>(c.morale);
    EXPECT_EQ(GetHaltFlags(&u, c.ignoreYield), c.expected);
  }
}

TEST_F(FormationTest, CollisionCourse) {
  struct Case {
    float ax, ay;
    uint16_t ah;
    float bx, by;
    uint16_t bh;
    int expected;
  } cases[] = {
      {10, 10, 16384, 14, 10, 49152, 1},  // head on
      {10, 10, 16384, 14, 11, 16384, 1},  // b ahead of a, one cell off a's way
      {10, 10, 16384, 14, 13, 16384, 0},  // three cells off: passes by
      {10, 10, 16384, 6, 10, 16384, 1},   // a ahead of b on b's way
      {10, 10, 49152, 14, 10, 16384, 0},  // back to back, driving apart
  };
  for (const Case& c : cases) {
    TUnit& a = tank(0, c.ax, c.ay);
    TUnit& b = tank(1, c.bx, c.by);
    a.Heading = c.ah, b.Heading = c.bh;
    EXPECT_EQ(IsOnCollisionCourse(0, 1), c.expected) << c.bx << "," << c.by;
  }
}

// The tick's collision test judges courses from its copy of the units; test
// builds compare each judgement with IsOnCollisionCourse on the records.
TEST_F(FormationTest, CrowdJudgedFromTheCopyAsFromTheRecords) {
  _ai.UnitCollision = 1;
  std::mt19937 rng(11);
  for (int round = 0; round < 4; ++round) {
    for (int i = 0; i < 24; ++i) {
      TUnit& u = tank(i, 10 + static_cast<float>(rng() % 600) / 100.0f, 10 + static_cast<float>(rng() % 600) / 100.0f);
      u.Heading = static_cast<uint16_t>(rng());
      u.WantsToMove = static_cast<uint8_t>(rng() % 4 != 0);
    }
    for (int p = 0; p < 6; ++p) platoon(1 + p, {4 * p, 4 * p + 1, 4 * p + 2, 4 * p + 3});
    BeginUnitCollisionCopy();
    for (int i = 0; i < 24; ++i) {
      step(i, UnitCollision);
      RefreshUnitCollisionCopy(&_Unit[i]);
    }
    EndUnitCollisionCopy();
    int waiting = 0;
    for (int i = 0; i < 24; ++i) waiting += _Unit[i].YieldCount > 0;
    EXPECT_GT(waiting, 0) << round;
    EXPECT_LT(waiting, 24) << round;
  }
}

TEST_F(FormationTest, OfTwoUnitsCrossingTheHigherIndexWaits) {
  TUnit& a = tank(3, 10, 10);
  TUnit& b = tank(7, 11.5f, 10);
  a.Heading = 16384, b.Heading = 49152;
  platoon(1, {3, 7});
  a.WantsToMove = b.WantsToMove = 1;
  // Switched off: nothing changes.
  step(3, UnitCollision);
  EXPECT_EQ(b.YieldCount, 0);
  _ai.UnitCollision = 1;
  step(3, UnitCollision);
  step(7, UnitCollision);
  EXPECT_EQ(b.YieldCount, 1);
  EXPECT_EQ(a.YieldCount, 0);
  EXPECT_EQ(b.YieldTo[3] & 3, 1);
  EXPECT_EQ(a.YieldTo[7] & 3, 2);
  EXPECT_EQ(GetHaltFlags(&b, 0), 3);
  // The waiter is released when the other no longer wants to move, even while close.
  a.WantsToMove = 0;
  step(3, UnitCollision);
  EXPECT_EQ(b.YieldCount, 0);
  EXPECT_EQ(b.YieldTo[3] & 3, 0);
  EXPECT_EQ(a.YieldTo[7] & 3, 0);
  // 2.5 cells apart in one platoon: not close; in two platoons the distance counts half.
  b.PosX = a.PosX + 0x28000;
  a.WantsToMove = 1;
  step(3, UnitCollision);
  EXPECT_EQ(b.YieldCount, 0);
  platoon(2, {7});
  step(3, UnitCollision);
  EXPECT_EQ(b.YieldCount, 1);
}

// In the tick's unit loop the test reads a copy of the other units: a unit
// switched on or destroyed by another unit's step must be seen as it is now.
TEST_F(FormationTest, DuringTheUnitLoopTheCollisionTestSeesUnitsChangedByOtherSteps) {
  _ai.UnitCollision = 1;
  TUnit& a = tank(3, 10, 10);
  TUnit& b = tank(7, 20, 20);
  a.Heading = 16384, b.Heading = 49152;
  platoon(1, {3, 7});
  a.WantsToMove = b.WantsToMove = 1;
  b.State = 5;  // a reinforcement, not yet in play
  BeginUnitCollisionCopy();
  step(3, UnitCollision);
  EXPECT_EQ(b.YieldCount, 0);
  // Another unit's step brings it in, as the reinforcement row and the
  // unloading of infantry do, right in a's way.
  b.PosX = a.PosX + 0x18000, b.PosY = a.PosY;
  b.State = 1;
  ActivateUnit(&b);
  step(3, UnitCollision);
  EXPECT_EQ(b.YieldCount, 1);
  EXPECT_EQ(a.YieldTo[7] & 3, 2);
  // a stops: the wait ends.
  a.WantsToMove = 0;
  step(3, UnitCollision);
  EXPECT_EQ(b.YieldCount, 0);
  // Destroyed by a shot in the same tick, b still blocks as a wreck.
  a.WantsToMove = 1;
  b.LastShooter = -1;
  EXPECT_EQ(UnitDestroyed(&b), 1);
  step(3, UnitCollision);
  EXPECT_EQ(b.YieldCount, 1);
  EXPECT_EQ(b.YieldTo[3] & 3, 1);
  EndUnitCollisionCopy();
}

// Coordinates at the two ends of the 32-bit range lie far apart, although
// their 32-bit difference wraps round to a short one.
TEST_F(FormationTest, UnitsAtOppositeEndsOfTheCoordinateRangeAreNeverNear) {
  _ai.UnitCollision = 1;
  struct Case {
    int32_t ax, bx;
    int expectedWaits;
  } cases[] = {
      {INT32_MAX - 0x10000, INT32_MIN + 0x10000, 0},  // 32-bit difference 0x20001
      {-0x40000000, 0x3FFF0000, 0},                   // just over the lane bound
      {0x40010000, 0x40028000, 1},                     // beyond the bound but 1.5 cells apart
  };
  for (const Case& c : cases) {
    TUnit& a = tank(3, 10, 10);
    TUnit& b = tank(7, 10, 10);
    a.PosX = c.ax, b.PosX = c.bx;
    a.Heading = c.bx > c.ax ? 16384 : 49152;
    b.Heading = c.bx > c.ax ? 49152 : 16384;
    b.YieldCount = 0, b.YieldTo[3] = 0, a.YieldTo[7] = 0;
    platoon(1, {3, 7});
    a.WantsToMove = b.WantsToMove = 1;
    for (bool inLoop : {false, true}) {
      b.YieldCount = 0, b.YieldTo[3] = 0, a.YieldTo[7] = 0;
      if (inLoop) BeginUnitCollisionCopy();
      step(3, UnitCollision);
      if (inLoop) EndUnitCollisionCopy();
      EXPECT_EQ(b.YieldCount, c.expectedWaits) << c.ax << " " << c.bx << " in loop " << inLoop;
    }
  }
}

TEST_F(FormationTest, OverlappingPlatoonsTheHigherNumberedYieldsUntilTheOuterBoxesPart) {
  _ai.PlatoonCollision = 1;
  tank(0, 10, 10);
  tank(1, 20, 10);
  TPlatoon& p3 = platoon(3, {0});
  TPlatoon& p5 = platoon(5, {1});
  p3.Moving = p5.Moving = 1;
  auto tick = [&] {
    for (int u : {0, 1}) {
      _Unit[u].PeriodFlags[3] = 1;
      step(u, PlatoonCollision);
    }
  };
  tick();
  EXPECT_EQ(p5.YieldCount, 0);
  // Inner boxes (one cell round) touch at 2 cells apart.
  _Unit[1].PosX = _Unit[0].PosX + 0x20000;
  tick();
  EXPECT_EQ(p5.YieldCount, 1);
  EXPECT_EQ(p3.YieldCount, 0);
  EXPECT_EQ(p5.YieldTo[3], 1);
  EXPECT_EQ(p3.YieldTo[5], 2);
  EXPECT_EQ(GetHaltFlags(&_Unit[1], 1), 3);
  // Four cells apart: the outer boxes (two cells round) still touch.
  _Unit[1].PosX = _Unit[0].PosX + 0x40000;
  tick();
  EXPECT_EQ(p5.YieldCount, 1);
  _Unit[1].PosX = _Unit[0].PosX + 0x50000;
  tick();
  EXPECT_EQ(p5.YieldCount, 0);
  EXPECT_EQ(p3.YieldTo[5], 0);
  // A platoon nobody of which counts never overlaps.
  _Unit[1].PosX = _Unit[0].PosX;
  _Unit[1].StatusCache[0] = 1;
  tick();
  EXPECT_EQ(p5.YieldCount, 0);
  EXPECT_EQ(p5.BoxInner[2], 0);
}

TEST_F(FormationTest, FormationOffsetsAndUnknownFormations) {
  tank(0, 50, 50);
  tank(1, 50, 50);
  tank(2, 50, 50);
  TPlatoon& p = platoon(1, {0, 1, 2}, 3);  // line abreast
  int32_t xs[8], ys[8];
  // Marching north: the axis runs back (south) from the leader.
  FormationOffsets(&p, 50 << 16, 50 << 16, 50 << 16, 51 << 16, xs, ys, 0, 0);
  EXPECT_NEAR(xs[1] / 65536.0, 0.6, 0.01);   // -6 tenths across the southward axis: east
  EXPECT_NEAR(xs[2] / 65536.0, -0.6, 0.01);
  EXPECT_NEAR(ys[1] / 65536.0, 0.0, 0.01);
  EXPECT_EQ(_Unit[2].FormationSlot, 2);
  FormationSpacing = 2.0f;
  FormationOffsets(&p, 50 << 16, 50 << 16, 50 << 16, 51 << 16, xs, ys, 0, 0);
  EXPECT_NEAR(xs[1] / 65536.0, 1.2, 0.01);
  FormationSpacing = 1.0f;
  for (int formation : {9, 200}) {
    p.Formation = static_cast<uint8_t>(formation);
    FormationOffsets(&p, 50 << 16, 50 << 16, 50 << 16, 51 << 16, xs, ys, 0, 0);
    EXPECT_NEAR(ys[2] / 65536.0, 1.2, 0.01) << formation;  // column: 12 tenths behind
    EXPECT_NEAR(xs[2] / 65536.0, 0.0, 0.01) << formation;
  }
}

TEST_F(FormationTest, ColumnMemberWaitsUntilTheTrailCoversItsPlace) {
  TUnit& l = tank(0, 20, 60);
  for (int k = 1; k < 3; ++k) {
    TUnit& w = tank(k, 20, 60);
    w.InFormation = 1;
  }
  platoon(1, {0, 1, 2}, 0);
  l.Heading = 16384;
  l.Track[0][0] = l.PosX, l.Track[0][1] = l.PosY;
  l.TrackHead = l.TrackTail = 0;
  l.DriveMode = 0;
  // The leader drives east a quarter cell a tick; the trail grows behind it.
  for (int tick = 0; tick < 40; ++tick) {
    l.PosX += 0x4000;
    MoveUnits();
    const int covered = (l.TrackHead - l.TrackTail) & 63;
    const int trail = covered * TRAIL_STEP + (l.PosX - l.Track[l.TrackHead & 63][0]);
    for (int k = 1; k < 3; ++k) {
      step(k, FollowLeaderStep);
      const TUnit& w = _Unit[k];
      const int want = k * COLUMN_SPACING;
      if (trail < want - TRAIL_STEP) {
        EXPECT_EQ(w.HaltRequest[1], 3) << tick << " member " << k;
        EXPECT_EQ(w.TrackIndex, 255) << tick;
      } else if (trail >= want + TRAIL_STEP) {
        EXPECT_EQ(w.HaltRequest[1], 0) << tick << " member " << k;
        EXPECT_NE(w.TrackIndex, 255) << tick;
        EXPECT_NEAR((l.PosX - w.FollowPointX) / 65536.0, 2.5 * k, 0.3) << tick;
        EXPECT_NEAR(w.FollowPointY / 65536.0, 60.0, 0.01);
      }
    }
  }
}

TEST_F(FormationTest, SpeedsAreMatchedSoThatTheMembersArriveTogether) {
  TUnit& l = tank(0, 20, 20);
  TUnit& a = tank(1, 20, 21);
  TUnit& b = tank(2, 20, 30);
  platoon(1, {0, 1, 2}, 0);
  for (TUnit* u : {&l, &a, &b}) {
    u->InFormation = 1;
    u->GroundSpeed = 20.0f;
  }
  a.SlotDistance = 0x1000;  // in place
  b.SlotDistance = 8 << 16;
  step(0, MatchFormationSpeed);
  EXPECT_EQ(l.SlotDistance, 0x8000);
  // The one farthest from its place drives at full speed; the others in
  // proportion to their way, so that all arrive together.
  EXPECT_FLOAT_EQ(b.SpeedLimit, 20.0f);
  const float wayA = (a.SlotDistance + 0x8000) / 6554, wayB = (b.SlotDistance + 0x8000) / 6554;
  EXPECT_NEAR(a.SpeedLimit / b.SpeedLimit, wayA / wayB, 0.01);
  EXPECT_LT(a.SpeedLimit, l.SpeedLimit);
  // A halted member stands.
  b.HaltRequest[0] = 1;
  step(0, MatchFormationSpeed);
  EXPECT_EQ(b.SpeedLimit, 0.0f);
}

}  // namespace

namespace {

TEST_F(FormationTest, RouteFromTheScriptPathDropsPointsInTheSameCell) {
  TUnit& u = tank(0, 10.5f, 50.5f);
  platoon(1, {0});
  AddWayPointToUnit(&u, static_cast<int32_t>(20.5f * 65536), static_cast<int32_t>(50.5f * 65536), WPL_ORDER, 0);
  AddWayPointToUnit(&u, static_cast<int32_t>(20.8f * 65536), static_cast<int32_t>(50.2f * 65536), WPL_ORDER, 0);
  AddWayPointToUnit(&u, static_cast<int32_t>(30.5f * 65536), static_cast<int32_t>(50.5f * 65536), WPL_ORDER, 8);
  AddWayPointToUnit(&u, 5 << 16, 5 << 16, WPL_DRIVE, 0);
  BuildRouteFromScriptPath(&u);
  EXPECT_EQ(u.FirstWP[WPL_ORDER], WP_NONE);
  EXPECT_EQ(u.FirstWP[WPL_DRIVE], WP_NONE);
  std::vector<float> xs;
  std::vector<int> flags;
  for (int i : listOf(u, WPL_LEADER)) {
    xs.push_back(_AIWayPoint[i].X / 65536.0f);
    flags.push_back(_AIWayPoint[i].Flags);
  }
  // The unit's own position (the head of the script path, first in its cell), then one point a cell.
  EXPECT_EQ(xs, (std::vector<float>{10.5f, 20.5f, 30.5f}));
  EXPECT_EQ(flags, (std::vector<int>{0, 2, 2}));
  EXPECT_EQ(u.CurrentWP[WPL_LEADER], listOf(u, WPL_LEADER)[1]);
  EXPECT_EQ(CheckWaypoints(), 0);
  // The player's own tank is left alone.
  TUnit& p = tank(2, 10.5f, 60.5f);
  p.PlayerUnit = 1;
  AddWayPointToUnit(&p, 20 << 16, 60 << 16, WPL_ORDER, 0);
  BuildRouteFromScriptPath(&p);
  EXPECT_NE(p.FirstWP[WPL_ORDER], WP_NONE);
}

}  // namespace
