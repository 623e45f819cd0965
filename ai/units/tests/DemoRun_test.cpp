// The demo scenario on the fixture landscape, run through InitAI and
// MainLoopAI in a child process with one seed, the test playing the engine:
// the counter steps 1/30 s a frame and aimed, loaded gun slots fire. Each run
// returns a few result lines that the parent checks.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "ai/command/PlatoonStates.h"
#include "ai/core/MainLoopAI.h"
#include "ai/core/ProfileRandom.h"
#include "ai/tests/FixtureLandscape.h"
#include "ai/tests/HostRun.h"
#include "ai/units/Drive.h"
#include "ai/units/Formation.h"
#include "ai/units/MoveUnits.h"
#include "ai/units/PathFinder.h"
#include "ai/units/PathSections.h"
#include "ai/units/WayPoints.h"
#include "ai/world/BlockMaps.h"
#include "testsupport/TestSupport.h"

namespace {

namespace fs = std::filesystem;
using FL = FixtureLandscape;
using Results = std::map<std::string, double>;

struct DemoRun {
  hostrun::Install install{testsupport::demoDataDir().c_str()};
  FixtureLandscape land;
  std::ostringstream out;

  DemoRun() {
    hostrun::startDemoInProcess(install, land);
    // Played without spotting: no gunner engages and takes a hand-driven
    // tank off the state a test gives it.
    _mg.MultiPlayerNoSpotting = 1;
    for (int i = 0; i < 3; ++i) frame();
  }
  ~DemoRun() {
    ShutDownAI();
    ShutDownAllocTracer();
  }
  void frame() {
    hostrun::g_counter += hostrun::kFrame;
    for (int i = 0; i < MAXUNIT; ++i) {
      TUnit& u = _Unit[i];
      for (int s = 0; u.State && s < UNIT_GUN_SLOTS; ++s)
        if (u.SlotState[s] == 4 && u.AimTimer[s] <= 0 && u.LoadTime[s] <= 0 && u.Loaded[s]) {
          u.SlotState[s] = 6;
          u.AimWord[s] = 0;
        }
    }
    MainLoopAI(0);
  }
  TPlatoon& platoonNamed(const char* name) {
    for (int p = 0; p < MAXPLATOON; ++p)
      if (!std::strcmp(_Platoon[p].Name, name)) return _Platoon[p];
    ADD_FAILURE() << name;
    return _Platoon[0];
  }
  void place(TUnit& u, float x, float y, uint16_t heading) {
    u.PosX = u.PosX0 = static_cast<int32_t>(x * 65536);
    u.PosY = u.PosY0 = static_cast<int32_t>(y * 65536);
    u.Heading = heading;
    u.TrackHead = u.TrackTail = 0;
    u.Track[0][0] = u.PosX, u.Track[0][1] = u.PosY;
  }
  // A platoon driven by hand runs no script, and its members stand in a
  // state with no pending request: Idle keeps them where they are until a
  // test hands one of them a state of its own.
  void quietPlatoon(TPlatoon& p) {
    p.FirstScript = p.CurScript = p.CurRow = -1;
    for (int m = 0; m < p.UnitCnt; ++m) {
      TUnit& u = _Unit[p.Member[m]];
      u.StrongPointOrder = 0;
      handDrive(u, PS_IDLE);
    }
  }
  // MoveNormal leaves a unit's route to driving; FollowLeader keeps a wingman
  // on its leader.
  void handDrive(TUnit& u, int state) {
    for (int s = 0; s < 4; ++s) u.StateRequest[s] = -1, u.StateRequestForce[s] = 0;
    u.RequestedState = -1;
    u.CurPlatoonState = u.PrevState = state;
  }
  void put(const char* key, double v) { out << key << ' ' << v << '\n'; }
};

Results parse(const std::string& text) {
  Results r;
  std::istringstream in(text);
  std::string key;
  double v;
  while (in >> key >> v) r[key] = v;
  return r;
}

template <class Body>
Results runDemo(uint32_t seed, Body body) {
  const fs::path file = fs::temp_directory_path() / ("ai_demo_" + std::to_string(::getpid()) + ".txt");
  const std::string text = hostrun::runSeeded(seed, file, [&] {
    // The library builds its random tables from the clock when it loads; a
    // run repeats only when they come from the seed as well.
    InitRandomTables(&RandomTables, seed);
    DemoRun run;
    body(run);
    return run.out.str();
  });
  fs::remove(file);
  EXPECT_NE(text, "child failed");
  return parse(text);
}

// Progress along the path sections: what the cursor section advanced, what
// was left of sections passed, and nothing for a fresh plan.
struct SectionMeter {
  int cursor = -1;
  float x0 = 0, y0 = 0, done = 0;
  double length = 0;
  void sample(const TUnit& u) {
    const TDriveSection& s = *CursorSection(&u);
    const float now = s.Type == SECTION_END ? 0 : s.Total - s.Remaining;
    if (u.SectionCursor == cursor && s.X0 == x0 && s.Y0 == y0) {
      length += std::max(0.0f, now - done);
    } else if (cursor >= 0 && u.SectionCursor != cursor) {
      const TDriveSection& prev = *UnitSection(&u, cursor);
      if (prev.X0 == x0 && prev.Y0 == y0) length += std::max(0.0f, prev.Total - done);
      for (int c = (cursor + 1) & 63; c != u.SectionCursor; c = (c + 1) & 63) length += UnitSection(&u, c)->Total;
      length += now;
    }
    cursor = u.SectionCursor, x0 = s.X0, y0 = s.Y0, done = now;
  }
};

// An AI tank of the US platoon, placed west of the Village on the row of
// houses and sent to the far side: it weaves between them.
void villageDrive(DemoRun& run) {
  TPlatoon& p = run.platoonNamed("US Tanks");
  run.quietPlatoon(p);
  TUnit& u = _Unit[p.Member[0]];
  run.place(u, 20.5f, 33.5f, 16384);
  run.handDrive(u, PS_MOVE_NORMAL);
  u.InFormation = 0;
  u.DriveMode = 1;
  // A wreck on the shortest way round the houses. Occupancy marks belong to
  // their last writer, so a tank on a wreck cell hides the wreck's mark: the
  // wreck's cells are taken now, before anyone drives over them.
  const int wreckIndex = p.Member[2];
  MarkUnitOccupancy(_Unit[wreckIndex].PosX, _Unit[wreckIndex].PosY, wreckIndex, 0);
  run.place(_Unit[wreckIndex], 28.5f, 38.5f, 0);
  UnitDestroyed(&_Unit[wreckIndex]);
  std::vector<int> wreckCells;
  for (int c = 0; c < FL::kSize * FL::kSize; ++c)
    if (GlobalMap10.MovingObj[c] == (wreckIndex << 2 | 3)) wreckCells.push_back(c);
  SetUnitDestination(&u, static_cast<int32_t>(52.5f * 65536), static_cast<int32_t>(33.5f * 65536), 0, -1, -1, 0);
  const int32_t odometer = u.Odometer;
  SectionMeter meter;
  int worst = 0, frames = 0;
  const int self = p.Member[0];
  int onWreck = 0;
  for (; frames < 30 * 120 && !u.ArrivedFlag; ++frames) {
    run.frame();
    meter.sample(u);
    const int cell = (u.PosY >> 16) * FL::kSize + (u.PosX >> 16);
    onWreck += std::find(wreckCells.begin(), wreckCells.end(), cell) != wreckCells.end();
    // The unit's own occupancy mark says nothing about the ground; anyone
    // else's (a wreck, a halted unit) does.
    uint8_t& mark = GlobalMap10.MovingObj[cell];
    const uint8_t kept = mark;
    if ((mark & 3) && (mark >> 2) == self) mark = 0;
    worst = std::max(worst, GetCellMoveCost(&u, u.PosX >> 16, u.PosY >> 16));
    mark = kept;
  }
  run.put("wreckCells", static_cast<double>(wreckCells.size()));
  run.put("onWreck", onWreck);
  run.put("arrived", u.ArrivedFlag);
  run.put("frames", frames);
  run.put("worst", worst);
  run.put("x", u.PosX / 65536.0);
  run.put("y", u.PosY / 65536.0);
  run.put("odometer", (u.Odometer - odometer) / 65536.0);
  run.put("sections", meter.length);
  run.put("rawx", u.PosX);
  run.put("rawy", u.PosY);
}

TEST(DemoRun, ATankSentAcrossTheVillagePlansRoundTheHousesAndArrives) {
  const Results r = runDemo(77, villageDrive);
  ASSERT_EQ(r.count("arrived"), 1u);
  EXPECT_EQ(r.at("arrived"), 1);
  EXPECT_LT(r.at("worst"), 250);
  EXPECT_EQ(r.at("wreckCells"), 4);
  EXPECT_EQ(r.at("onWreck"), 0);
  EXPECT_NEAR(r.at("x"), 52.5, 1.0);
  EXPECT_NEAR(r.at("y"), 33.5, 1.0);
  EXPECT_GT(r.at("sections"), 30.0);
  EXPECT_NEAR(r.at("odometer"), r.at("sections"), 0.1 * r.at("sections"));
  // One seed, one set of end positions.
  const Results again = runDemo(77, villageDrive);
  EXPECT_EQ(again.at("rawx"), r.at("rawx"));
  EXPECT_EQ(again.at("rawy"), r.at("rawy"));
  EXPECT_EQ(again.at("frames"), r.at("frames"));
}

TEST(DemoRun, ARoadRouteJoinsAtTheFootOfThePerpendicularAndDrivesTheRoadNodes) {
  const Results r = runDemo(5, [](DemoRun& run) {
    TPlatoon& p = run.platoonNamed("US Tanks");
    run.quietPlatoon(p);
    TUnit& u = _Unit[p.Member[0]];
    run.place(u, 30.5f, 70.5f, 0);
    run.handDrive(u, PS_MOVE_NORMAL);
    u.InFormation = 0;
    u.DriveMode = 1;
    FindRoadPath(&u, RoadMesh, u.PosX, u.PosY, static_cast<int32_t>(85.5f * 65536), static_cast<int32_t>(70.5f * 65536),
                 5, WPL_DRIVE);
    int n = 0;
    for (int i = u.CurrentWP[WPL_DRIVE]; i != WP_NONE && n < 8; i = _AIWayPoint[i].Next & 0xFFFF, ++n) {
      run.put(("wpx" + std::to_string(n)).c_str(), _AIWayPoint[i].X / 65536.0);
      run.put(("wpy" + std::to_string(n)).c_str(), _AIWayPoint[i].Y / 65536.0);
    }
    run.put("waypoints", n);
    double nearNode1 = 1e9, nearNode2 = 1e9;
    int frames = 0;
    for (; frames < 30 * 200 && !u.ArrivedFlag; ++frames) {
      run.frame();
      nearNode1 = std::min(nearNode1, std::hypot(u.PosX / 65536.0 - 37.5, u.PosY / 65536.0 - 62.5));
      nearNode2 = std::min(nearNode2, std::hypot(u.PosX / 65536.0 - 62.5, u.PosY / 65536.0 - 62.5));
    }
    run.put("arrived", u.ArrivedFlag);
    run.put("node1", nearNode1);
    run.put("node2", nearNode2);
    run.put("x", u.PosX / 65536.0);
    run.put("y", u.PosY / 65536.0);
  });
  ASSERT_EQ(r.count("waypoints"), 1u);
  // The foot of the perpendicular on the road, then the road's nodes, then the goal.
  EXPECT_NEAR(r.at("wpx0"), 30.5, 0.05);
  EXPECT_NEAR(r.at("wpy0"), 62.5, 0.05);
  EXPECT_NEAR(r.at("wpx1"), 37.5, 0.05);
  EXPECT_NEAR(r.at("wpx2"), 62.5, 0.05);
  const int last = static_cast<int>(r.at("waypoints")) - 1;
  EXPECT_NEAR(r.at("wpx" + std::to_string(last)), 85.5, 0.05);
  EXPECT_NEAR(r.at("wpy" + std::to_string(last)), 70.5, 0.05);
  EXPECT_EQ(r.at("arrived"), 1);
  EXPECT_LT(r.at("node1"), 1.0);
  EXPECT_LT(r.at("node2"), 1.0);
  EXPECT_NEAR(r.at("x"), 85.5, 1.0);
}

TEST(DemoRun, AWallAcrossTheWayBacksTheDriveOffAndRaisesTheThreshold) {
  const Results r = runDemo(9, [](DemoRun& run) {
    for (int y = 60; y <= 120; ++y) {
      run.land.addObject(56, y, FL::kHouse);
      _InitBlockTab(FL::blockOf(56, y));
    }
    TPlatoon& p = run.platoonNamed("US Tanks");
    run.quietPlatoon(p);
    TUnit& u = _Unit[p.Member[0]];
    run.place(u, 50.5f, 90.5f, 16384);
    run.handDrive(u, PS_MOVE_NORMAL);
    u.InFormation = 0;
    u.DriveMode = 1;
    SetUnitDestination(&u, static_cast<int32_t>(60.5f * 65536), static_cast<int32_t>(90.5f * 65536), 0, -1, -1, 0);
    int32_t lastPlan = u.ReplanSnapshot;
    int retries = 0;
    uint32_t retryTime[5] = {};
    int32_t crossedAt = -1;
    int plansWhileBlocked = 0;
    for (int f = 0; f < 30 * 90 && !u.ArrivedFlag; ++f) {
      run.frame();
      if (u.ReplanSnapshot != lastPlan && u.BlockedRetries > 0) ++plansWhileBlocked;
      lastPlan = u.ReplanSnapshot;
      const uint32_t now = static_cast<uint32_t>(_Timing[TIM_MISSION_TIME]);
      if (u.BlockedRetries > retries) retryTime[u.BlockedRetries] = now, retries = u.BlockedRetries;
      // A successful plan resets the count in the same tick as its try.
      if (retries == 3 && u.BlockedRetries == 0 && !retryTime[4]) retryTime[4] = now, retries = 4;
      if (crossedAt < 0 && (u.PosX >> 16) > 56) crossedAt = retries;
      if (f == 30) run.put("blockedEarly", u.RouteBlocked);
    }
    for (int k = 2; k <= 4; ++k) run.put(("gap" + std::to_string(k)).c_str(), retryTime[k] - retryTime[k - 1]);
    run.put("crossedAtRetries", crossedAt);
    run.put("arrived", u.ArrivedFlag);
    run.put("retriesAfter", u.BlockedRetries);
  });
  ASSERT_EQ(r.count("arrived"), 1u);
  EXPECT_EQ(r.at("blockedEarly"), 1);
  for (int k = 2; k <= 4; ++k) EXPECT_GT(r.at("gap" + std::to_string(k)), 15000) << k;
  // Houses cost 252: passable only once four tries allow 253.
  EXPECT_EQ(r.at("crossedAtRetries"), 4);
  EXPECT_EQ(r.at("arrived"), 1);
  EXPECT_EQ(r.at("retriesAfter"), 0);
}

// The US Tanks in a row; the leader drives east and the wingmen follow.
void platoonDrive(DemoRun& run, int formation) {
  TPlatoon& p = run.platoonNamed("US Tanks");
  run.quietPlatoon(p);
  p.Formation = static_cast<uint8_t>(formation);
  TUnit& l = _Unit[p.Member[0]];
  run.place(l, 40.5f, 90.5f, 16384);
  run.handDrive(l, PS_MOVE_NORMAL);
  l.InFormation = 1;  // its speed is matched to the wingmen's
  l.DriveMode = 1;
  for (int k = 1; k < p.UnitCnt; ++k) {
    TUnit& w = _Unit[p.Member[k]];
    if (formation == 0)
      run.place(w, 40.5f - 0.5f * k, 90.5f, 16384);
    else
      run.place(w, 38.5f - 2.0f * k, 88.5f + 2.0f * (k - 1), 16384);  // scattered behind
    w.InFormation = 1;
    w.DriveMode = formation == 0 ? 3 : 2;
    w.FollowMode = 2;
    run.handDrive(w, PS_FOLLOW_LEADER);
  }
  SetUnitDestination(&l, static_cast<int32_t>(70.5f * 65536), static_cast<int32_t>(90.5f * 65536), 0, -1, -1, 0);
  int waitedWrongly = 0, wentWrongly = 0, leaderArrivedAt = -1;
  for (int f = 0; f < 30 * 120; ++f) {
    run.frame();
    const int trail = ((l.TrackHead - l.TrackTail) & 63) * TRAIL_STEP;
    for (int k = 1; formation == 0 && k < p.UnitCnt; ++k) {
      const TUnit& w = _Unit[p.Member[k]];
      const bool waits = w.HaltRequest[1] == 3 && w.TrackIndex == 255;
      if (trail < k * COLUMN_SPACING - 2 * TRAIL_STEP && !waits) ++wentWrongly;
      if (trail > k * COLUMN_SPACING + 2 * TRAIL_STEP && waits) ++waitedWrongly;
    }
    if (l.ArrivedFlag && leaderArrivedAt < 0) leaderArrivedAt = f;
    if (leaderArrivedAt >= 0 && f > leaderArrivedAt + 30 * 15) break;
  }
  run.put("wentWrongly", wentWrongly);
  run.put("waitedWrongly", waitedWrongly);
  run.put("leaderArrived", l.ArrivedFlag);
  for (int k = 1; k < p.UnitCnt; ++k) {
    const TUnit& w = _Unit[p.Member[k]];
    run.put(("slot" + std::to_string(k)).c_str(),
            std::hypot(w.PosX - w.FollowPointX, w.PosY - w.FollowPointY) / 65536.0);
    run.put(("behind" + std::to_string(k)).c_str(), (l.PosX - w.PosX) / 65536.0);
    run.put(("speed" + std::to_string(k)).c_str(), w.Speed);
  }
}

TEST(DemoRun, InColumnEachWingmanWaitsUntilTheTrailCoversItsPlace) {
  const Results r = runDemo(11, [](DemoRun& run) { platoonDrive(run, 0); });
  ASSERT_EQ(r.count("leaderArrived"), 1u);
  EXPECT_EQ(r.at("leaderArrived"), 1);
  EXPECT_EQ(r.at("wentWrongly"), 0);
  EXPECT_EQ(r.at("waitedWrongly"), 0);
  // At the end they stand in column behind the leader, 2.5 cells apart.
  EXPECT_NEAR(r.at("behind1"), 2.5, 1.0);
  EXPECT_NEAR(r.at("behind2"), 5.0, 1.0);
}

TEST(DemoRun, InFormationTheWingmenCloseUpAndArriveTogether) {
  const Results r = runDemo(12, [](DemoRun& run) {
    _ai.UnitCollision = 0;  // wingmen abreast would wait for each other
    platoonDrive(run, 7);
  });
  ASSERT_EQ(r.count("leaderArrived"), 1u);
  EXPECT_EQ(r.at("leaderArrived"), 1);
  for (int k = 1; k <= 2; ++k) {
    EXPECT_LT(r.at("slot" + std::to_string(k)), 2.0) << k << " behind " << r.at("behind" + std::to_string(k));
    EXPECT_LT(r.at("speed" + std::to_string(k)), 1.0) << k;
  }
}

TEST(DemoRun, OfTwoUnitsCrossingWithUnitCollisionTheHigherIndexWaits) {
  const Results r = runDemo(13, [](DemoRun& run) {
    _ai.UnitCollision = 1;
    TPlatoon& p = run.platoonNamed("US Tanks");
    run.quietPlatoon(p);
    TUnit& a = _Unit[p.Member[0]];
    TUnit& b = _Unit[p.Member[1]];
    const int ia = p.Member[0], ib = p.Member[1];
    TUnit& low = ia < ib ? a : b;
    TUnit& high = ia < ib ? b : a;
    run.place(low, 40.5f, 90.5f, 16384);
    run.place(high, 44.5f, 86.5f, 32768);
    for (TUnit* u : {&low, &high}) run.handDrive(*u, PS_MOVE_NORMAL), u->InFormation = 0, u->DriveMode = 1;
    SetUnitDestination(&low, static_cast<int32_t>(52.5f * 65536), static_cast<int32_t>(90.5f * 65536), 0, -1, -1, 0);
    SetUnitDestination(&high, static_cast<int32_t>(44.5f * 65536), static_cast<int32_t>(98.5f * 65536), 0, -1, -1, 0);
    int highWaited = 0, lowWaited = 0;
    for (int f = 0; f < 30 * 60; ++f) {
      run.frame();
      highWaited += high.YieldCount > 0 ? 1 : 0;
      lowWaited += low.YieldCount > 0 ? 1 : 0;
    }
    run.put("highWaited", highWaited);
    run.put("lowWaited", lowWaited);
    run.put("lowArrived", low.ArrivedFlag);
    run.put("highArrived", high.ArrivedFlag);
  });
  ASSERT_EQ(r.count("highWaited"), 1u);
  EXPECT_GT(r.at("highWaited"), 0);
  EXPECT_EQ(r.at("lowWaited"), 0);
  EXPECT_EQ(r.at("lowArrived"), 1);
  EXPECT_EQ(r.at("highArrived"), 1);
}

TEST(DemoRun, TwoMovingPlatoonsWhoseBoxesTouchTheHigherNumberedWaits) {
  const Results r = runDemo(14, [](DemoRun& run) {
    _ai.PlatoonCollision = 1;
    _ai.UnitCollision = 0;  // the platoons' rule alone
    // The M10 leaves the US Tanks for a platoon of its own, numbered higher.
    TPlatoon& low = run.platoonNamed("US Tanks");
    run.quietPlatoon(low);
    int free = MAXPLATOON - 1;
    while (free > 0 && (_Platoon[free].UnitCnt || _Platoon[free].Name[0])) --free;
    ASSERT_GT(free, PlatoonIndex(&low));
    TPlatoon& high = _Platoon[free];
    const int m10 = low.Member[2];
    high.Member[0] = static_cast<uint8_t>(m10);
    high.UnitCnt = 1;
    _Unit[m10].Platoon = static_cast<uint8_t>(free);
    _Unit[m10].PlaceInPlatoon = 0;
    low.UnitCnt = 2;
    _Unit[low.Member[1]].State = 0;  // the leaders alone
    TUnit& a = _Unit[low.Member[0]];
    TUnit& b = _Unit[high.Member[0]];
    run.place(a, 40.5f, 90.5f, 16384);
    run.place(b, 48.5f, 84.5f, 32768);
    for (TUnit* u : {&a, &b}) run.handDrive(*u, PS_MOVE_NORMAL), u->InFormation = 0, u->DriveMode = 1;
    low.Moving = high.Moving = 1;
    SetUnitDestination(&a, static_cast<int32_t>(60.5f * 65536), static_cast<int32_t>(90.5f * 65536), 0, -1, -1, 0);
    SetUnitDestination(&b, static_cast<int32_t>(48.5f * 65536), static_cast<int32_t>(100.5f * 65536), 0, -1, -1, 0);
    int highYielded = 0, lowYielded = 0;
    double closest = 1e9, gapWhenFreed = -1;
    for (int f = 0; f < 30 * 60; ++f) {
      const bool yielding = high.YieldCount != 0;
      run.frame();
      highYielded += high.YieldCount ? 1 : 0;
      lowYielded += low.YieldCount ? 1 : 0;
      const double gap = std::max(std::abs(a.PosX - b.PosX), std::abs(a.PosY - b.PosY)) / 65536.0;
      closest = std::min(closest, gap);
      if (yielding && !high.YieldCount && gapWhenFreed < 0) gapWhenFreed = gap;
    }
    run.put("highYielded", highYielded);
    run.put("lowYielded", lowYielded);
    run.put("closest", closest);
    run.put("gapWhenFreed", gapWhenFreed);
    run.put("highFree", high.YieldCount == 0 ? 1 : 0);
    run.put("lowArrived", a.ArrivedFlag);
    run.put("highArrived", b.ArrivedFlag);
  });
  ASSERT_EQ(r.count("highYielded"), 1u) << "the run did not finish";
  EXPECT_GT(r.at("highYielded"), 0);
  EXPECT_EQ(r.at("lowYielded"), 0);
  // Freed only once the boxes grown by two cells no longer touch.
  EXPECT_GT(r.at("gapWhenFreed"), 4.0);
  EXPECT_EQ(r.at("highFree"), 1);
  EXPECT_EQ(r.at("lowArrived"), 1);
  EXPECT_EQ(r.at("highArrived"), 1);
}

}  // namespace
