#include <cmath>
#include <memory>
#include <tuple>
#include <utility>

#include "ai/units/Drive.h"
#include "ai/units/MoveUnits.h"
#include "ai/units/tests/UnitsTestEnv.h"

namespace {

using FL = FixtureLandscape;

struct DriveTest : UnitsTest {
  void SetUp() override {
    UnitsTest::SetUp();
    InitMotion();
    _Timing[TIM_STEP] = 128;
    _Timing[TIM_MISSION_TIME] = 1000;
  }
  void TearDown() override {
    ShutDownMotion();
    CurrentUnit = nullptr;
    UnitsTest::TearDown();
  }
  // The unit's drive route: one waypoint at (x, y) in 16.16.
  static void routeTo(TUnit& u, int32_t x, int32_t y) {
    FreeUnitWayPointList(&u, WPL_DRIVE);
    AddWayPointToUnit(&u, x, y, WPL_DRIVE, 0);
  }
  // Unit i as a wreck in cell (x, y), marking it.
  TUnit& wreckAt(int i, int x, int y) {
    TUnit& wreck = tank(i, x + 0.5f, y + 0.5f);
    wreck.State = 3;
    GlobalMap10.MovingObj[y * FL::kSize + x] = static_cast<uint8_t>(1 | i << 2);
    return wreck;
  }
  void wallOfHouses(int x, int y0, int y1) {
    for (int y = y0; y <= y1; ++y) {
      land.addObject(x, y, FL::kHouse);
      InitBlockTab(FL::blockOf(x, y));
    }
  }
  // Every sample of the planned sections lies on a passable cell.
  void expectSectionsPassable(const TUnit& u) {
    for (int k = 0; k < SECTION_RING; ++k) {
      const TDriveSection& s = *UnitSection(&u, u.SectionCursor + k);
      if (s.Type == SECTION_END) return;
      for (int q = 0; q <= 20; ++q) {
        float x, y;
        if (s.Type == SECTION_LINE) {
          x = s.X0 + (s.X1 - s.X0) * q / 20.0f, y = s.Y0 + (s.Y1 - s.Y0) * q / 20.0f;
        } else {
          const double a = (s.Angle0 + (s.Angle1 - s.Angle0) * q / 20.0) * 2 * M_PI / 65536.0;
          x = static_cast<float>(s.X0 + s.Radius * std::sin(a)), y = static_cast<float>(s.Y0 - s.Radius * std::cos(a));
        }
        EXPECT_LT(GetCellMoveCost(&u, static_cast<int>(x), static_cast<int>(y)), 250) << x << "," << y;
      }
    }
  }
  // Drive and motion until the unit arrives; false when it never does.
  bool driveUntilArrived(TUnit& u, int maxTicks, float* worstCost = nullptr) {
    for (int t = 0; t < maxTicks; ++t) {
      CurrentUnit = &u;
      u.GroundSpeed = static_cast<float>(CalcUnitGroundSpeed(u.PosX >> 16, u.PosY >> 16, &u));
      Drive();
      MoveUnits();
      _Timing[TIM_MISSION_TIME] += 125;
      const int cost = GetCellMoveCost(&u, u.PosX >> 16, u.PosY >> 16);
      if (worstCost) *worstCost = std::max<float>(*worstCost, static_cast<float>(cost == 251 ? 0 : cost));
      if (u.ArrivedFlag) return true;
    }
    return false;
  }
};

TEST_F(DriveTest, LookAheadPassesAWaypointThatIsNotAWholeNumberOfCellsAway) {
  struct Case {
    int32_t ahead;  // 16.16 east of the unit
    int expected;
  } cases[] = {
      {0x18000, 1},  // 15 tenths: the probe runs on past it into the house at x 33
      {20 * 6554, 0},  // 20 tenths: it stops at the waypoint
  };
  for (const Case& c : cases) {
    TUnit& u = tank(0, 30.5f, 33.5f);
    routeTo(u, u.PosX + c.ahead, u.PosY);
    EXPECT_EQ(LookAheadBlocked(&u, 30, 0), c.expected) << c.ahead;
  }
  // A probe with a width looks beside the way too.
  TUnit& u = tank(0, 30.5f, 31.5f);
  routeTo(u, 36 << 16, static_cast<int32_t>(31.5f * 65536));
  EXPECT_EQ(LookAheadBlocked(&u, 60, 0), 0);
  EXPECT_EQ(LookAheadBlocked(&u, 60, 20), 1);  // two cells to the side: the house row at y 33
}

// The look-ahead of a unit of the unit table takes its quick ways (the
// ground it keeps from step to step, the clear square round it); a copy of
// the unit outside the table asks every cell afresh. Both must answer alike
// everywhere: among houses, at the map's edges, on the ridge, beside units
// that count as obstacles and units that do not.
TEST_F(DriveTest, LookAheadAnswersAsAUnitAskingEveryCellAfresh) {
  TUnit& wreck = tank(1, 36.5f, 30.5f);
  wreck.State = 3;
  tank(2, 61.5f, 62.5f);  // a living unit on the move: not an obstacle
  _Unit[2].CurrentWP[2] = 0;
  for (const auto& [i, x, y] : {std::tuple{1, 36, 30}, {1, 37, 30}, {2, 61, 62}, {2, 62, 62}})
    GlobalMap10.MovingObj[y * FL::kSize + x] = static_cast<uint8_t>(1 | i << 2);
  const float places[] = {0.5f, 3.5f, 20.5f, 22.5f, 30.5f, 33.5f, 36.5f, 61.5f, 98.5f, 124.5f, 127.5f};
  const int legs[] = {2, 5, 9};
  const std::pair<int, int> probes[] = {{30, 5}, {50, 10}, {60, 20}};
  int blocked = 0, clear = 0;
  for (const float x : places)
    for (const float y : places)
      for (int d = 0; d < 8; ++d)
        for (const int leg : legs) {
          TUnit& u = tank(0, x, y);
          const int dx = (d == 0 || d == 1 || d == 7) - (d >= 3 && d <= 5), dy = (d >= 1 && d <= 3) - (d >= 5);
          routeTo(u, u.PosX + dx * (leg << 16), u.PosY + dy * (leg << 16));
          auto copy = std::make_unique<TUnit>(u);
          for (const auto& [distance, width] : probes) {
            const int kept = LookAheadBlocked(&u, distance, width);
            ASSERT_EQ(kept, LookAheadBlocked(copy.get(), distance, width))
                << x << "," << y << " direction " << d << " leg " << leg << " probe " << distance << "/" << width;
            (kept ? blocked : clear) += 1;
          }
        }
  EXPECT_GT(blocked, 100);
  EXPECT_GT(clear, 100);
}

// A drive step shares its cell answers between its near and far look-ahead:
// the flags must be those of the two look-aheads asked on their own.
TEST_F(DriveTest, ADriveStepFlagsWhatTheLookAheadsFindAlone) {
  int nearOnly = 0, farOnly = 0, clear = 0;
  for (const float x : {28.5f, 30.5f})
    for (const float y : {31.5f, 32.5f, 33.5f, 34.5f, 35.5f})
      for (const int ahead : {1, 2, 3, 4, 6, 8}) {
        TUnit& u = tank(0, x, y);
        routeTo(u, u.PosX + (ahead << 16), u.PosY);
        const int nearBlocked = LookAheadBlocked(&u, 30, 5);
        const int farBlocked = nearBlocked ? 1 : LookAheadBlocked(&u, 50, 10);
        u.DriveMode = 0;  // no planning: only the look-aheads run
        CurrentUnit = &u;
        Drive();
        EXPECT_EQ(u.BlockedNear, nearBlocked) << x << "," << y << " " << ahead;
        EXPECT_EQ(u.BlockedFar, farBlocked) << x << "," << y << " " << ahead;
        nearOnly += nearBlocked, farOnly += !nearBlocked && farBlocked, clear += !farBlocked;
      }
  // The table holds every outcome.
  EXPECT_GT(nearOnly, 0);
  EXPECT_GT(farOnly, 0);
  EXPECT_GT(clear, 0);
}

// The look-ahead keeps what the ground of a unit's cells says from step to
// step; a house the landscape gains later (and tells the AI of) is seen at
// the next step, as is a unit that stands there.
TEST_F(DriveTest, LookAheadSeesLandscapeAndOccupantChangesAfterEarlierSteps) {
  TUnit& u = tank(0, 30.5f, 31.5f);
  routeTo(u, 36 << 16, static_cast<int32_t>(31.5f * 65536));
  EXPECT_EQ(LookAheadBlocked(&u, 30, 0), 0);
  EXPECT_EQ(LookAheadBlocked(&u, 30, 0), 0);
  land.addObject(32, 31, FL::kHouse);
  EXPECT_EQ(LookAheadBlocked(&u, 30, 0), 0);  // not told yet: the summary still says open
  InitBlockTab(FL::blockOf(32, 31));
  EXPECT_EQ(LookAheadBlocked(&u, 30, 0), 1);
  // Another unit's slot on the way: a wreck there stops the probe too.
  TUnit& v = tank(0, 40.5f, 41.5f);
  routeTo(v, 46 << 16, static_cast<int32_t>(41.5f * 65536));
  EXPECT_EQ(LookAheadBlocked(&v, 30, 0), 0);
  wreckAt(1, 42, 41);
  EXPECT_EQ(LookAheadBlocked(&v, 30, 0), 1);
}

TEST_F(DriveTest, PlansRoundAHouseAndDrivesThere) {
  TUnit& u = tank(0, 29.5f, 33.5f);
  u.Heading = 16384;
  platoon(1, {0});
  SetUnitDestination(&u, static_cast<int32_t>(37.5f * 65536), static_cast<int32_t>(33.5f * 65536), 0, -1, -1, 0);
  CurrentUnit = &u;
  Drive();
  EXPECT_EQ(u.DriveState, DRIVE_DRIVING);
  EXPECT_EQ(u.DriveActive, DRIVE_DRIVING);
  EXPECT_EQ(u.SectionsValid, 1);
  EXPECT_EQ(u.RouteRestart, 0);
  expectSectionsPassable(u);
  float worst = 0;
  ASSERT_TRUE(driveUntilArrived(u, 2000, &worst));
  EXPECT_LT(worst, 250.0f);
  EXPECT_NEAR(u.PosX / 65536.0, 37.5, 0.6);
  EXPECT_NEAR(u.PosY / 65536.0, 33.5, 0.6);
  // The route's end stops the drive.
  CurrentUnit = &u;
  Drive();
  Drive();
  EXPECT_EQ(u.DriveState, DRIVE_IDLE);
  EXPECT_EQ(u.SectionsValid, 0);
  EXPECT_EQ(u.SpeedLimit, 0.0f);
}

TEST_F(DriveTest, AWaypointTwentyCellsAwayIsClippedAndLosesItsWaypointFlags) {
  TUnit& u = tank(0, 50.5f, 90.5f);
  u.Heading = 16384;
  SetUnitDestination(&u, static_cast<int32_t>(70.5f * 65536), static_cast<int32_t>(90.5f * 65536), 0, -1, -1, 0);
  ASSERT_EQ(PlanDrivePath(&u, 1, 0), 1);
  float lastX = 0;
  int lastFlags = -1;
  for (int k = 0; k < SECTION_RING; ++k) {
    const TDriveSection& s = *UnitSection(&u, u.SectionCursor + k);
    if (s.Type == SECTION_END) {
      lastX = s.X0;
      break;
    }
    lastFlags = s.Flags;
  }
  EXPECT_NEAR(lastX, 62.5f, 0.6f);  // 12 cells from the unit's cell
  EXPECT_EQ(lastFlags & (0x08 | 0x10 | 0x80 | 0x100 | 0x200), 0);
  EXPECT_EQ(u.CurrentWP[WPL_DRIVE] != WP_NONE, true);
}

TEST_F(DriveTest, AWaypointInTheUnitsOwnCellWritesNoSection) {
  TUnit& u = tank(0, 50.5f, 90.5f);
  AddWayPointToUnit(&u, static_cast<int32_t>(50.7f * 65536), static_cast<int32_t>(90.2f * 65536), WPL_DRIVE, 0);
  UnitSection(&u, 0)->Type = SECTION_LINE;
  UnitSection(&u, 0)->Total = 7.0f;
  u.RouteRestart = 1;
  EXPECT_EQ(PlanDrivePath(&u, 1, 0), 1);
  EXPECT_EQ(UnitSection(&u, 0)->Type, SECTION_LINE);
  EXPECT_EQ(UnitSection(&u, 0)->Total, 7.0f);
  EXPECT_EQ(u.RouteRestart, 0);
}

TEST_F(DriveTest, ABlockedRouteBacksOffAndRaisesTheThresholdWithTheTries) {
  wallOfHouses(54, 70, 110);  // houses cost 252: passable only at threshold 253
  TUnit& u = tank(0, 50.5f, 90.5f);
  u.Heading = 16384;
  SetUnitDestination(&u, static_cast<int32_t>(58.5f * 65536), static_cast<int32_t>(90.5f * 65536), 0, -1, -1, 0);
  struct Step {
    int32_t time;
    int planned;
    int blocked;
    int retries;
  } steps[] = {
      {1000, 0, 1, 0},    // fails: the wall
      {2000, 0, 1, 0},    // within 15 s: not tried again
      {16000, 0, 1, 0},   // exactly 15 s: still not
      {16001, 0, 1, 1},   // tried: threshold 250
      {31002, 0, 1, 2},   // threshold 252: houses still block
      {46003, 0, 1, 3},
      {61004, 1, 0, 0},   // the fourth try at 253 gets through
  };
  for (const Step& s : steps) {
    _Timing[TIM_MISSION_TIME] = s.time;
    EXPECT_EQ(PlanDrivePath(&u, 1, 0), s.planned) << s.time;
    EXPECT_EQ(u.RouteBlocked, s.blocked) << s.time;
    EXPECT_EQ(u.BlockedRetries, s.retries) << s.time;
    if (s.blocked) {
      EXPECT_EQ(u.BlockedCellX, 58);
      EXPECT_EQ(u.BlockedCellY, 90);
      EXPECT_NE(u.BlockedSince, 0u);
    }
  }
  EXPECT_EQ(u.BlockedSince, 0u);
}

TEST_F(DriveTest, AWallOfWrecksIsCrossedOnceTheSecondTryAllowsThreshold252) {
  // Wrecks cost 251: closed at 250, open at 252, so the try count that first
  // allows 252 decides when the plan gets through.
  _Unit[5].State = 3;
  for (int y = 70; y <= 110; ++y) GlobalMap10.MovingObj[y * FL::kSize + 54] = static_cast<uint8_t>(1 | (5 << 2));
  TUnit& u = tank(0, 50.5f, 90.5f);
  u.Heading = 16384;
  SetUnitDestination(&u, static_cast<int32_t>(58.5f * 65536), static_cast<int32_t>(90.5f * 65536), 0, -1, -1, 0);
  ASSERT_EQ(GetCellMoveCost(&u, 54, 90), 251);
  struct Step {
    int32_t time;
    int planned, retries;
  } steps[] = {
      {1000, 0, 0},
      {16001, 0, 1},  // first try: still 250
      {31002, 1, 0},  // second try: 252 crosses the wrecks
  };
  for (const Step& s : steps) {
    _Timing[TIM_MISSION_TIME] = s.time;
    EXPECT_EQ(PlanDrivePath(&u, 1, 0), s.planned) << s.time;
    EXPECT_EQ(u.BlockedRetries, s.retries) << s.time;
    EXPECT_EQ(u.RouteBlocked, 1 - s.planned) << s.time;
  }
}

TEST_F(DriveTest, AfterFourTriesTheSameCellIsNotTriedAgain) {
  // A wall too steep to climb cannot be crossed at any threshold.
  TUnit& u = tank(0, 50.5f, 90.5f);
  u.Heading = 16384;
  for (int y = 70; y <= 110; ++y) GlobalMap10.Slope[y * 128 + 54] = 63;  // too steep: 253
  SetUnitDestination(&u, static_cast<int32_t>(58.5f * 65536), static_cast<int32_t>(90.5f * 65536), 0, -1, -1, 0);
  int32_t t = 1000;
  for (int i = 0; i < 6; ++i, t += 15001) {
    _Timing[TIM_MISSION_TIME] = t;
    EXPECT_EQ(PlanDrivePath(&u, 1, 0), 0);
  }
  EXPECT_EQ(u.BlockedRetries, 4);
  EXPECT_EQ(u.RouteBlocked, 1);
}


TEST_F(DriveTest, PlanningSetsOneReplanningPointShortOfTheEnd) {
  struct Case {
    const char* name;
    int wpFlags;     // of the route's last waypoint
    bool twoPoints;  // a further waypoint beyond
    bool expectEvent;
  } cases[] = {
      {"end of the route: driven out", 0, false, false},
      {"a further route follows (0x10 on the waypoint)", 0x10, false, true},
      {"more waypoints than this plan reaches", 0, true, true},
  };
  for (const Case& c : cases) {
    TUnit& u = tank(0, 40.5f, 90.5f);
    u.Heading = 16384;
    u.SectionCursor = 0;
    for (int k = 0; k < SECTION_RING; ++k) UnitSection(&u, k)->Type = SECTION_END;
    FreeUnitWayPointList(&u, WPL_DRIVE);
    SetUnitDestination(&u, static_cast<int32_t>(50.5f * 65536), static_cast<int32_t>(90.5f * 65536), c.wpFlags,
                       c.twoPoints ? static_cast<int32_t>(60.5f * 65536) : -1, c.twoPoints ? static_cast<int32_t>(90.5f * 65536) : -1, 0);
    ASSERT_EQ(PlanDrivePath(&u, 1, 0), 1) << c.name;
    int events = 0;
    float eventPos = -1, total = 0;
    for (int k = 0; k < SECTION_RING; ++k) {
      const TDriveSection& s = *UnitSection(&u, k);
      if (s.Type == SECTION_END) break;
      if (s.EventPos >= 0) ++events, eventPos = s.EventPos, total = s.Total;
    }
    EXPECT_EQ(events, c.expectEvent ? 1 : 0) << c.name;
    if (c.expectEvent) {
      EXPECT_NEAR(eventPos, total - 3.0f, 1e-4f) << c.name;
    }
    EXPECT_EQ(u.RouteRestart, 0);
  }
}


// The foot squad (terrain factor 5) finds the wood's cells (passage
// 32: scaled value 1, cost COST_GROUND) blocked when asked cell by cell.
TEST_F(DriveTest, SlowUnitLookAheadSeesGroundThatCostsGround) {
  TUnit& u = unit(0, "GrenSquad", 66.5f, 27.5f);
  routeTo(u, 80 << 16, static_cast<int32_t>(27.5f * 65536));
  ASSERT_GE(GetCellMoveCost(&u, 71, 27), COST_BLOCKED);
  EXPECT_EQ(LookAheadBlocked(&u, 50, 0), 1);  // the centre line only: cells 67-71, no forest object
}


// A look-ahead reaching nine cells (a 19-cell square) must still see a
// wreck in the middle columns of a row of the square.
TEST_F(DriveTest, LongLookAheadSeesAWreckInTheMiddleOfTheSquare) {
  TUnit& u = tank(0, 60.5f, 48.5f);
  routeTo(u, 68 << 16, static_cast<int32_t>(48.5f * 65536));
  EXPECT_EQ(LookAheadBlocked(&u, 80, 10), 0);
  wreckAt(1, 61, 48);
  ASSERT_GE(GetCellMoveCost(&u, 61, 48), COST_BLOCKED);
  EXPECT_EQ(LookAheadBlocked(&u, 80, 10), 1);
}

}  // namespace
