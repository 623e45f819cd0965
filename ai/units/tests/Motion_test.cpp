#include <algorithm>
#include <cmath>
#include <vector>

#include "ai/combat/Spotting.h"
#include "ai/units/MoveUnits.h"
#include "ai/units/PathFinder.h"
#include "ai/units/tests/UnitsTestEnv.h"
#include "ai/world/Language.h"

namespace {

struct MotionTest : UnitsTest {
  void SetUp() override {
    UnitsTest::SetUp();
    InitMotion();
    _Timing[TIM_STEP] = 1024;  // one second a tick
  }
  void TearDown() override {
    ShutDownMotion();
    UnitsTest::TearDown();
  }
  static int trailCount(const TUnit& u) { return (u.TrackHead - u.TrackTail) & 63; }
};

TEST_F(MotionTest, TrailPointsFollowTheWayDriven) {
  struct Case {
    int32_t move;  // along x, 16.16
    int added;
  } cases[] = {
      {0x3FFF, 0},  // exactly one step: not more than it
      {0x4000, 1},
      {0x18000, 6},  // a jump of 1.5 cells: six points by the loop
      {0x28000, 10},
  };
  for (const Case& c : cases) {
    TUnit& u = tank(0, 20.0f, 20.0f);
    u.TrackHead = u.TrackTail = 0;
    u.Track[0][0] = u.PosX, u.Track[0][1] = u.PosY;
    u.DriveMode = 0;
    u.PosX += c.move;
    MoveUnits();
    EXPECT_EQ(trailCount(u), c.added) << c.move;
    if (c.added) {
      EXPECT_EQ(u.Track[1][0] - u.Track[0][0], TRAIL_STEP) << c.move;
    }
  }
  // The ring keeps the newest 63 points.
  TUnit& u = tank(0, 20.0f, 20.0f);
  u.TrackHead = u.TrackTail = 0;
  u.Track[0][0] = u.PosX, u.Track[0][1] = u.PosY;
  for (int i = 0; i < 20; ++i) {
    u.PosX += 0x18000;
    MoveUnits();
  }
  EXPECT_EQ(trailCount(u), 63);
  EXPECT_EQ(u.TrackHead, (20 * 6) & 63);
}

TEST_F(MotionTest, SpeedRampsUpThreeAndDownTenKilometresAnHourASecond) {
  TUnit& u = tank(0, 20.5f, 20.5f);
  u.DriveMode = 0;
  u.GroundSpeed = 20.0f;
  u.CurveSpeed = 100.0f;
  MoveUnits();
  EXPECT_FLOAT_EQ(u.Speed, 3.0f);
  EXPECT_FLOAT_EQ(u.TargetSpeed, 20.0f);
  u.Speed = 19.0f;
  MoveUnits();
  EXPECT_FLOAT_EQ(u.Speed, 20.0f);  // not past the target
  u.InFormation = 1;
  u.SpeedLimit = 5.0f;
  MoveUnits();
  EXPECT_FLOAT_EQ(u.Speed, 10.0f);
  u.HaltRequest[0] = 1;  // the player's halt
  MoveUnits();
  EXPECT_FLOAT_EQ(u.Speed, 0.0f);
  EXPECT_FLOAT_EQ(u.TargetSpeed, 0.0f);
}

TEST_F(MotionTest, OccupancyMarksCellsAndQuarterCells) {
  const int32_t x = (30 << 16) + 0xC000, y = (30 << 16) + 0x4000;
  MarkUnitOccupancy(x, y, 5, 1);
  // The four cells nearest: its own, east (fraction 0.75) and north (0.25).
  const uint8_t mark = 5 << 2 | 1;
  for (auto [cx, cy] : {std::pair{30, 30}, {31, 30}, {30, 29}, {31, 29}})
    EXPECT_EQ(GlobalMap10.MovingObj[cy * 128 + cx], mark) << cx << "," << cy;
  EXPECT_EQ(GlobalMap10.MovingObj[31 * 128 + 30], 0);
  EXPECT_EQ(UnitAtCell(x, y, -1, -1), 5);
  EXPECT_EQ(UnitAtCell(x, y, 5, -1), -1);
  EXPECT_EQ(OccupancyPageOf(30, 30), 1);  // pages are handed out 1, 2, 3 ...
  // A second unit beside it: the shared quarter-cells name the last writer.
  const int32_t x2 = x + 0x8000;
  MarkUnitOccupancy(x2, y, 9, 3);
  EXPECT_EQ(UnitAtCell(x + 0x4000, y, -1, -1), 9);
  EXPECT_EQ(UnitAtCell(x - 0x6000, y, -1, -1), 5);
  // Clearing unit 5 leaves unit 9's marks; clearing 9 too gives the page back.
  MarkUnitOccupancy(x, y, 5, 0);
  EXPECT_EQ(UnitAtCell(x + 0x4000, y, -1, -1), 9);
  EXPECT_EQ(UnitAtCell(x - 0x6000, y, -1, -1), -1);
  MarkUnitOccupancy(x2, y, 9, 0);
  EXPECT_EQ(OccupancyPageOf(30, 30), 0);
  EXPECT_EQ(MovingObjMatrix[(30 / 4) * 32 + 30 / 4], 0u);
  EXPECT_EQ(PopIndex(&OccupancyPageStack), 1);
}

// Units crowding a few blocks, marked and cleared at random, some standing
// still (marked over their own marks): the quarter-cells read as a plain
// array kept by the same rules, every block counts its marked quarter-cells,
// and a page handed back is clean for its next block.
TEST_F(MotionTest, OccupancyAgreesWithAPlainQuarterCellArray) {
  constexpr int kQ = 128 * 4;
  std::vector<uint8_t> plain(kQ * kQ, 0);
  auto apply = [&](int32_t x, int32_t y, int unit, int mark) {
    x = std::clamp(x, 1 << 16, 126 << 16), y = std::clamp(y, 1 << 16, 126 << 16);
    const int qx0 = (x - 0x8000) >> 14, qy0 = (y - 0x8000) >> 14;
    for (int qy = qy0; qy < qy0 + 5; ++qy)
      for (int qx = qx0; qx < qx0 + 5; ++qx) {
        uint8_t& b = plain[qy * kQ + qx];
        if (mark)
          b = static_cast<uint8_t>(unit << 2 | mark);
        else if (b && (b >> 2) == unit)
          b = 0;
      }
  };
  struct Spot {
    int32_t x, y;
    bool marked;
  } spots[12] = {};
  uint32_t seed = 99;
  auto next = [&seed](int n) {
    seed = seed * 1103515245u + 12345u;
    return static_cast<int>((seed >> 16) % static_cast<uint32_t>(n));
  };
  for (int step = 0; step < 3000; ++step) {
    const int unit = 1 + next(12);
    Spot& s = spots[unit - 1];
    if (s.marked && next(3) == 0) {
      MarkUnitOccupancy(s.x, s.y, unit, 0);
      apply(s.x, s.y, unit, 0);
      s.marked = false;
      continue;
    }
    if (s.marked && next(2)) {  // moves: its old marks go first
      MarkUnitOccupancy(s.x, s.y, unit, 0);
      apply(s.x, s.y, unit, 0);
    }
    if (!s.marked || next(2)) s.x = (30 << 16) + next(12 << 16), s.y = (30 << 16) + next(12 << 16);
    const int mark = next(2) ? 1 : 3;
    MarkUnitOccupancy(s.x, s.y, unit, mark);
    apply(s.x, s.y, unit, mark);
    s.marked = true;
    if (step % 100) continue;
    for (int qy = 26 * 4; qy < 46 * 4; ++qy)
      for (int qx = 26 * 4; qx < 46 * 4; ++qx) {
        const uint8_t b = plain[qy * kQ + qx];
        ASSERT_EQ(UnitAtCell(qx << 14, qy << 14, -1, -1), b ? b >> 2 : -1) << step << ": " << qx << "," << qy;
      }
    for (int by = 6; by < 12; ++by)
      for (int bx = 6; bx < 12; ++bx) {
        const uint8_t* page = OccupancyBlockBytes(bx * 16, by * 16);
        int marked = 0;
        for (int i = 0; page && i < 256; ++i) marked += page[i] != 0;
        EXPECT_EQ(static_cast<int>(MovingObjMatrix[by * 32 + bx] & 0xFFFF), marked) << step;
      }
  }
  // Everything cleared: every page is back on the stack, and clean.
  for (int unit = 1; unit <= 12; ++unit)
    if (spots[unit - 1].marked) MarkUnitOccupancy(spots[unit - 1].x, spots[unit - 1].y, unit, 0);
  for (int page = PopIndex(&OccupancyPageStack); page > 0; page = PopIndex(&OccupancyPageStack)) {
    MovingObjMatrix[0] = static_cast<uint32_t>(page) << 16;
    const uint8_t* bytes = OccupancyBlockBytes(0, 0);
    ASSERT_NE(bytes, nullptr);
    for (int i = 0; i < 256; ++i) ASSERT_EQ(bytes[i], 0) << "page " << page;
  }
  MovingObjMatrix[0] = 0;
}

// A moving unit that stays on the same cells and quarter-cells is only marked
// again: the maps, the block words (pages and counts) and the page bytes must
// come out as clearing the old marks and marking the new ones leaves them.
TEST_F(MotionTest, AMoveMarksAsClearingThenMarkingDoes) {
  struct Case {
    const char* what;
    int32_t fromX, fromY, toX, toY;
    bool neighbour;  // unit 9 marked over part of unit 5's quarter-cells
  } cases[] = {
      {"a small step beside a neighbour", (30 << 16) + 0x3000, (30 << 16) + 0x3000, (30 << 16) + 0x3400,
       (30 << 16) + 0x2F00, true},
      {"a small step alone in its block", (41 << 16) + 0x9000, (41 << 16) + 0x9000, (41 << 16) + 0x9100,
       (41 << 16) + 0x9000, false},
      {"across the middle of a cell", (30 << 16) + 0x7F00, (30 << 16) + 0x3000, (30 << 16) + 0x8100,
       (30 << 16) + 0x3000, true},
      {"across a quarter-cell", (30 << 16) + 0x3F00, (30 << 16) + 0x3000, (30 << 16) + 0x4100,
       (30 << 16) + 0x3000, true},
      {"into the next block", (31 << 16) + 0xF000, (30 << 16) + 0x3000, (32 << 16) + 0x1000,
       (30 << 16) + 0x3000, false},
      {"both beyond the edge, clamped alike", 0x4000, (50 << 16), 0xC000, (50 << 16), false},
  };
  constexpr int kBlocks = 32 * 32;
  struct Maps {
    std::vector<uint32_t> words;
    std::vector<uint8_t> cells, pages;
    bool operator==(const Maps&) const = default;
  };
  auto reset = [] {
    ShutDownMotion();
    InitMotion();
    FreeIndexStack(&OccupancyPageStack);
    InitIndexStack(&OccupancyPageStack, 255, 1);
    std::fill(MovingObjMatrix, MovingObjMatrix + kBlocks, 0u);
    std::fill(GlobalMap10.MovingObj, GlobalMap10.MovingObj + 128 * 128, 0);
  };
  auto snapshot = [] {
    Maps m{{MovingObjMatrix, MovingObjMatrix + kBlocks}, {GlobalMap10.MovingObj, GlobalMap10.MovingObj + 128 * 128}, {}};
    for (int b = 0; b < kBlocks; ++b)
      if (const uint8_t* page = OccupancyBlockBytes((b % 32) * 16, (b / 32) * 16)) m.pages.insert(m.pages.end(), page, page + 256);
    m.pages.push_back(static_cast<uint8_t>(PopIndex(&OccupancyPageStack)));  // the next page handed out
    return m;
  };
  for (const Case& c : cases) {
    Maps result[2];
    for (int moveAtOnce = 0; moveAtOnce < 2; ++moveAtOnce) {
      reset();
      MarkUnitOccupancy(c.fromX, c.fromY, 5, 1);
      if (c.neighbour) MarkUnitOccupancy(c.fromX + 0x8000, c.fromY + 0x4000, 9, 3);
      if (moveAtOnce) {
        MoveUnitOccupancy(c.fromX, c.fromY, c.toX, c.toY, 5);
      } else {
        MarkUnitOccupancy(c.fromX, c.fromY, 5, 0);
        MarkUnitOccupancy(c.toX, c.toY, 5, 1);
      }
      result[moveAtOnce] = snapshot();
    }
    EXPECT_TRUE(result[0] == result[1]) << c.what;
    EXPECT_EQ(UnitAtCell(c.toX, c.toY, -1, -1), 5) << c.what;
  }
}

// A standing unit is marked again only when its blocks were written since:
// whatever overwrote or wiped its marks, they read as its own afterwards.
TEST_F(MotionTest, AStandingUnitsMarksAreBackAfterEachTick) {
  const int32_t x = (30 << 16) + 0x6000, y = (30 << 16) + 0x6000;
  const int32_t shared = x + 0x6000;  // a quarter-cell both units cover
  auto standingMarksRead = [&](const char* what) {
    for (int32_t dy : {-0x8000, 0, 0x8000})
      for (int32_t dx : {-0x8000, 0, 0x8000}) EXPECT_EQ(UnitAtCell(x + dx, y + dy, -1, -1), 5) << what;
    EXPECT_EQ(GlobalMap10.MovingObj[30 * 128 + 30], 5 << 2 | 3) << what;
  };
  MarkStandingUnit(x, y, 5);
  MarkStandingUnit(x, y, 5);
  standingMarksRead("standing");
  // A neighbour drives over part of them, then leaves.
  MarkUnitOccupancy(x + 0xC000, y, 9, 1);
  EXPECT_EQ(UnitAtCell(shared, y, -1, -1), 9);
  MarkStandingUnit(x, y, 5);
  standingMarksRead("after the neighbour");
  MarkUnitOccupancy(x + 0xC000, y, 9, 0);
  MarkStandingUnit(x, y, 5);
  standingMarksRead("after the neighbour left");
  // The maps made afresh, as for a new scenario.
  std::fill(MovingObjMatrix, MovingObjMatrix + 32 * 32, 0u);
  std::fill(GlobalMap10.MovingObj, GlobalMap10.MovingObj + 128 * 128, 0);
  FreeIndexStack(&OccupancyPageStack);
  InitIndexStack(&OccupancyPageStack, 255, 1);
  MarkStandingUnit(x, y, 5);
  standingMarksRead("on fresh maps");
  // Moving on and standing again elsewhere.
  MoveUnitOccupancy(x, y, x + 0x40000, y, 5);
  MarkStandingUnit(x + 0x40000, y, 5);
  EXPECT_EQ(UnitAtCell(x + 0x40000, y, -1, -1), 5);
  EXPECT_EQ(UnitAtCell(x, y, -1, -1), -1);
  MoveUnitOccupancy(x + 0x40000, y, x, y, 5);
  MarkStandingUnit(x, y, 5);
  standingMarksRead("back again");
}

// A unit moving within its cells and quarter-cells is not marked again while
// nobody wrote its blocks; a neighbour that drove over its marks, or one that
// only marked over its own, must leave it reading as itself.
TEST_F(MotionTest, AUnitMovingWithinItsCellsKeepsItsMarks) {
  const int32_t x = (30 << 16) + 0x6000, y = (30 << 16) + 0x6000;
  const int32_t shared = x + 0x6000;  // a quarter-cell both units cover
  auto marksRead = [&](int32_t at, const char* what) {
    for (int32_t dy : {-0x8000, 0, 0x8000})
      for (int32_t dx : {-0x8000, 0, 0x8000}) EXPECT_EQ(UnitAtCell(at + dx, y + dy, -1, -1), 5) << what;
    EXPECT_EQ(GlobalMap10.MovingObj[30 * 128 + 30], 5 << 2 | 1) << what;
  };
  MarkUnitOccupancy(x, y, 5, 1);
  MoveUnitOccupancy(x, y, x + 0x100, y, 5);
  MoveUnitOccupancy(x + 0x100, y, x + 0x200, y, 5);
  marksRead(x + 0x200, "moving");
  // A neighbour in the same block marks over its own marks, tick after tick.
  MarkUnitOccupancy(x + 0x30000, y, 9, 1);
  MarkUnitOccupancy(x + 0x30000, y, 9, 1);
  MoveUnitOccupancy(x + 0x200, y, x + 0x300, y, 5);
  marksRead(x + 0x300, "beside a neighbour");
  // Then drives over part of them and leaves.
  MarkUnitOccupancy(x + 0xC000, y, 9, 1);
  EXPECT_EQ(UnitAtCell(shared, y, -1, -1), 9);
  MoveUnitOccupancy(x + 0x300, y, x + 0x400, y, 5);
  EXPECT_EQ(UnitAtCell(shared, y, -1, -1), 5);
  MarkUnitOccupancy(x + 0xC000, y, 9, 0);
  MoveUnitOccupancy(x + 0x400, y, x + 0x500, y, 5);
  marksRead(x + 0x500, "after the neighbour left");
  // Standing still there, then moving on: the marks follow.
  MarkStandingUnit(x + 0x500, y, 5);
  EXPECT_EQ(GlobalMap10.MovingObj[30 * 128 + 30], 5 << 2 | 3);
  MoveUnitOccupancy(x + 0x500, y, x + 0x600, y, 5);
  marksRead(x + 0x600, "moving again");
}

TEST_F(MotionTest, AStandingUnitLeftWithoutAPageTakesOneWhenItIsFree) {
  std::vector<int> taken;
  for (int page = PopIndex(&OccupancyPageStack); page > 0; page = PopIndex(&OccupancyPageStack)) taken.push_back(page);
  const int32_t x = (30 << 16) + 0x6000, y = (30 << 16) + 0x6000;
  MarkStandingUnit(x, y, 5);
  EXPECT_EQ(UnitAtCell(x, y, -1, -1), -1);
  EXPECT_EQ(GlobalMap10.MovingObj[30 * 128 + 30], 5 << 2 | 3);  // the cells are marked all the same
  for (int page : taken) PushIndex(&OccupancyPageStack, page);
  MarkStandingUnit(x, y, 5);
  EXPECT_EQ(UnitAtCell(x, y, -1, -1), 5);
}

TEST_F(MotionTest, WithoutAFreePageTheBlockIsSkippedAndLoggedOnce) {
  while (PopIndex(&OccupancyPageStack) > 0) {
  }
  const int logged = LogEntryCount();
  MarkUnitOccupancy(40 << 16, 40 << 16, 3, 1);
  MarkUnitOccupancy(60 << 16, 60 << 16, 4, 1);
  EXPECT_EQ(LogEntryCount(), logged + 1);
  EXPECT_EQ(UnitAtCell(40 << 16, 40 << 16, -1, -1), -1);
  EXPECT_EQ(GlobalMap10.MovingObj[40 * 128 + 40], 3 << 2 | 1);  // cell marks still work
  MarkUnitOccupancy(40 << 16, 40 << 16, 3, 0);
  EXPECT_EQ(GlobalMap10.MovingObj[40 * 128 + 40], 0);
}

TEST_F(MotionTest, UnitDestroyedTakesTheUnitOutOnce) {
  TUnit& a = tank(0, 20.5f, 20.5f);
  tank(1, 22.5f, 20.5f);
  tank(2, 24.5f, 20.5f);
  TPlatoon& p = platoon(4, {0, 1, 2});
  a.LastShooter = -1;
  AddWayPointToUnit(&a, 40 << 16, 20 << 16, WPL_DRIVE, 0);
  for (int j = 0; j < MAXUNIT; ++j) _SpottingMatrix[0][j] = _SpottingMatrix[j][0] = 3;
  a.VDHullObject = 5;
  a.VDTurretObject = 6;
  _ai.DebugLibInUse = 1;
  EXPECT_EQ(UnitDestroyed(&a), 1);
  _ai.DebugLibInUse = 0;
  EXPECT_EQ(a.VDHullObject, -1);  // its map symbols are gone
  EXPECT_EQ(a.VDTurretObject, -1);
  EXPECT_EQ(a.State, 3);
  EXPECT_EQ(a.Destroyed, 1);
  EXPECT_EQ(p.UnitCnt, 2);
  EXPECT_EQ(p.Member[0], 1);
  EXPECT_EQ(p.Member[2], 0);
  EXPECT_EQ(_Unit[1].PlaceInPlatoon, 0);
  EXPECT_EQ(_Unit[1].PeriodFlags[2], 1);
  EXPECT_EQ(p.ScriptStatus, 1);
  EXPECT_EQ(_SpottingMatrix[0][7], 0x20);
  EXPECT_EQ(_SpottingMatrix[7][0], 0x20);
  EXPECT_EQ(a.FirstWP[WPL_DRIVE], WP_NONE);
  EXPECT_EQ(GlobalMap10.MovingObj[20 * 128 + 20], 0 << 2 | 3);  // the wreck stays an obstacle
  EXPECT_EQ(UnitDestroyed(&a), 0);
  EXPECT_EQ(p.UnitCnt, 2);
}

TEST_F(MotionTest, SmokeMarksOutsideTheEngineViewOnly) {
  _mg.ViewWindow[0] = 10, _mg.ViewWindow[1] = 10, _mg.ViewWindow[2] = 50, _mg.ViewWindow[3] = 50;
  AddSmokeMark(30, 30);  // inside: the engine smokes it itself
  EXPECT_EQ(ActiveSmokeMarks(), 0);
  AddSmokeMark(10, 30);  // on the edge: not strictly inside
  AddSmokeMark(90, 90);
  EXPECT_EQ(ActiveSmokeMarks(), 2);
  UpdateSmokeMarks();
  EXPECT_EQ(_mg.lpSmokeMap[95 * 128 + 85], 0x7FFFFFFFu);
  EXPECT_NE(_mg.lpSmokeMap[96 * 128 + 85], 0x7FFFFFFFu);
  _Timing[TIM_STEP] = 61440;
  UpdateSmokeMarks();
  EXPECT_EQ(ActiveSmokeMarks(), 0);
}

TEST_F(MotionTest, SmokeMarksExpireOneByOneAndFreeTheirPlaces) {
  _mg.ViewWindow[0] = _mg.ViewWindow[1] = _mg.ViewWindow[2] = _mg.ViewWindow[3] = 0;
  const size_t cells = static_cast<size_t>(_mg.MapWidth) * _mg.MapHeight;
  auto painted = [&](int x, int y) { return _mg.lpSmokeMap[y * _mg.MapWidth + x] == 0x7FFFFFFFu; };
  AddSmokeMark(20, 20);
  _Timing[TIM_STEP] = 30000;
  UpdateSmokeMarks();
  AddSmokeMark(60, 60);
  _Timing[TIM_STEP] = 31440;  // the first mark's time runs out, the second keeps 30000
  UpdateSmokeMarks();
  EXPECT_EQ(ActiveSmokeMarks(), 1);
  std::fill_n(_mg.lpSmokeMap.get(), cells, 0u);
  AddSmokeMark(100, 20);  // takes the first mark's place
  _Timing[TIM_STEP] = 1;
  UpdateSmokeMarks();
  EXPECT_EQ(ActiveSmokeMarks(), 2);
  EXPECT_FALSE(painted(20, 20));
  EXPECT_TRUE(painted(60, 60));
  EXPECT_TRUE(painted(100, 20));
  // Every place taken: a further mark is dropped until one runs out.
  for (int k = 2; k < SMOKE_MARKS; ++k) AddSmokeMark(5 + k % 100, 110);
  EXPECT_EQ(ActiveSmokeMarks(), SMOKE_MARKS);
  AddSmokeMark(120, 120);
  EXPECT_EQ(ActiveSmokeMarks(), SMOKE_MARKS);
  _Timing[TIM_STEP] = 30000 - 1;  // the second mark ends, the rest run on
  UpdateSmokeMarks();
  EXPECT_EQ(ActiveSmokeMarks(), SMOKE_MARKS - 1);
  std::fill_n(_mg.lpSmokeMap.get(), cells, 0u);
  AddSmokeMark(120, 120);
  _Timing[TIM_STEP] = 1;
  UpdateSmokeMarks();
  EXPECT_EQ(ActiveSmokeMarks(), SMOKE_MARKS);
  EXPECT_TRUE(painted(120, 120));
  EXPECT_FALSE(painted(60, 60));
}

TEST_F(MotionTest, FollowSectionsDrivesLinesAndArcsToTheEnd) {
  TUnit& u = tank(0, 10.5f, 10.5f);
  u.Heading = 16384;
  u.GroundSpeed = 36.0f;  // one cell a second
  u.Speed = 36.0f;
  u.CurveSpeed = 36.0f;
  platoon(2, {0});
  const TCorner corners[] = {{10.5f, 10.5f, 0, -1}, {20.5f, 10.5f, 0, -1}, {20.5f, 20.5f, 8 | 0x10, -1}};
  GeneratePathSection(&u, corners, 3, 0);
  AddWayPointToUnit(&u, 20 << 16, 20 << 16, WPL_DRIVE, 0);
  _Timing[TIM_STEP] = 256;
  int ticks = 0;
  while (!u.ArrivedFlag && ticks < 400) {
    u.GroundSpeed = 36.0f;
    MoveUnits();
    ++ticks;
    EXPECT_GE(u.PosX, 10 << 16);
    EXPECT_LE(u.PosX, (21 << 16));
  }
  EXPECT_EQ(u.ArrivedFlag, 1);
  EXPECT_NEAR(u.PosX / 65536.0, 20.5, 0.05);
  EXPECT_NEAR(u.PosY / 65536.0, 20.5, 0.05);
  EXPECT_EQ(u.CurrentWP[WPL_DRIVE], WP_NONE);  // the waypoint was taken off the route
  // About 19 cells of way at up to one cell a second, slower in the curve.
  EXPECT_GT(ticks, 70);
  EXPECT_LT(ticks, 160);
  EXPECT_NEAR(u.Odometer / 65536.0, 10 + 10 - 4 + M_PI, 0.5);
}

TEST_F(MotionTest, TurnTimeZeroCountsAsOne) {
  TUnit& u = tank(0, 10.5f, 10.5f);
  UNITCSV type = *u.Type.get();
  UNITCSV* copy = static_cast<UNITCSV*>(plat::arenaCalloc(sizeof(UNITCSV)));
  *copy = type;
  copy->TurnTime = 0;
  u.Type = copy;
  EXPECT_EQ(TurnRate(&u, 1024), 65536);
  u.HaltRequest[2] = 2;  // turning halted
  EXPECT_EQ(TurnRate(&u, 1024), 0);
  u.Type = &_UnitCSV[0][0];
  plat::arenaFree(copy);
}

TEST_F(MotionTest, TurretLaysOnAMapPointAndTheSlotIsOnTarget) {
  TUnit& u = tank(0, 10.5f, 10.5f);
  ASSERT_EQ(u.Type->MountKind, 0);
  u.AimTask[1] = 0;
  u.GunTask[0].GunSlot = 0;
  u.GunTask[0].Target = 0x40000000;
  u.EngagePointX[0] = 30 << 16;  // due east; the hull looks north
  u.EngagePointY[0] = u.PosY;
  u.TurretFree = 1;
  u.StatusCache[14] = 100;
  u.Heading = 56045;
  int ticks = 0;
  _Timing[TIM_STEP] = 34;
  do {
    UpdateGunAlignment(&u);
    ++ticks;
  } while (u.OnTarget[0] != 1 && ticks < 400);
  EXPECT_EQ(u.TurretAngle, static_cast<uint16_t>(16384 - 56045));
  EXPECT_EQ(u.OnTarget[1], 255);
  // A turn of 0.395 takes that share of the traverse time.
  const double seconds = ticks * 34 / 1024.0;
  EXPECT_NEAR(seconds, u.Type->TraverseTime * 25875 / 65536.0, 0.2);
}

}  // namespace

namespace {

TEST_F(MotionTest, LossMessagesGoToTheRightAudience) {
  struct Case {
    const char* name;
    bool playerUnit, playerMember, shotByPlayer, alone;
    std::vector<int> ids;  // messages posted, in order
  } cases[] = {
      {"the player's own tank", true, true, false, false, {500}},
      {"a wingman of the player", false, true, false, false, {500}},
      {"an enemy the player shot", false, false, true, false, {501}},
      {"an enemy lost to others", false, false, false, false, {}},
      {"the last of a platoon the player shot", false, false, true, true, {501, 511}},
  };
  for (const Case& c : cases) {
    std::memset(&_GameMessages, 0, sizeof _GameMessages);
    _PlayerNat = 0;
    TUnit& shooter = tank(20, 10.5f, 10.5f);
    shooter.PlayerPlatoonMember = 1;
    TUnit& u = unit(0, "M4A1", 30.5f, 30.5f, c.playerUnit || c.playerMember ? 0 : 1);
    if (c.playerUnit || c.playerMember) u.Type = &_UnitCSV[0][UnitNameToCSVIndex("PzIVH", 0)];
    u.Destroyed = 0;
    u.PlayerUnit = c.playerUnit;
    u.PlayerPlatoonMember = c.playerMember;
    u.LastShooter = static_cast<int8_t>(c.shotByPlayer ? 20 : -1);
    tank(1, 32.5f, 30.5f);
    if (c.alone)
      platoon(6, {0});
    else
      platoon(6, {0, 1});
    std::snprintf(_Platoon[6].Name, sizeof _Platoon[6].Name, "%s", "Lost");
    ASSERT_EQ(UnitDestroyed(&u), 1) << c.name;
    std::vector<int> ids;
    for (int i = 0; i < _GameMessages.WriteIndex; ++i) ids.push_back(_GameMessages.Entry[i].ID);
    EXPECT_EQ(ids, c.ids) << c.name;
    if (!ids.empty()) {
      EXPECT_EQ(_GameMessages.Entry[0].Param[0], static_cast<int>(plat::arenaOffset(u.Type.get())));
    }
    if (c.alone) {
      EXPECT_EQ(_Platoon[6].Moving, 0);
    }
  }
}

TEST_F(MotionTest, ThreatHeadingFacesTheWeightiestRecentEnemy) {
  TUnit& u = tank(0, 50.5f, 50.5f);
  platoon(1, {0});
  TContact* contacts = static_cast<TContact*>(plat::arenaCalloc(sizeof(TContact) * MAXUNIT));
  u.ContactTable = contacts;
  _Timing[TIM_MISSION_TIME] = 100000;
  TUnit& east = unit(5, "M4A1", 55.5f, 50.5f, 1);
  TUnit& south = unit(6, "M4A1", 50.5f, 70.5f, 1);
  struct Case {
    const char* name;
    bool eastSpotted, southSpotted;
    int32_t eastSeen;  // mission time of the last sighting
    uint16_t expected;
  } cases[] = {
      {"the nearer of two", true, true, 99000, 16384},
      {"only one spotted", false, true, 99000, 32768},
      {"an old sighting does not count", true, true, 100000 - 10241, 32768},
      {"nobody: the leader's heading", false, false, 99000, 12345},
  };
  (void)east;
  (void)south;
  for (const Case& c : cases) {
    u.Heading = 12345;
    _SpottingMatrix[0][5] = c.eastSpotted ? 1 : 0;
    _SpottingMatrix[0][6] = c.southSpotted ? 1 : 0;
    contacts[5].Word[2] = c.eastSeen;
    contacts[6].Word[2] = 99500;
    const int e = static_cast<int16_t>(ThreatHeading(&u) - c.expected);
    EXPECT_LE(std::abs(e), 40) << c.name;
  }
  u.ContactTable = nullptr;
  plat::arenaFree(contacts);
}

TEST_F(MotionTest, UnitsOfAnotherMachineMoveBetweenTheirSamples) {
  TUnit& u = tank(0, 20.5f, 20.5f);
  u.ControlFlags = 2;
  struct Case {
    int32_t t0, t1, now;
    int32_t x0, x1;
    uint16_t h0, h1;
    int32_t x;
    uint16_t h;
  } cases[] = {
      {1000, 2000, 1500, 10 << 16, 11 << 16, 65000, 1000, (10 << 16) + 0x8000, 232},  // the short way round, through north
      {1000, 1000, 1500, 10 << 16, 12 << 16, 0, 100, 20 << 16, 0},                           // equal times: stays
      {1000, 2000, 1500, 10 << 16, 14 << 16, 0, 0, 14 << 16, 0},                             // a jump: the newer sample
  };
  for (const Case& c : cases) {
    u.PosX = u.PosX0 = 20 << 16;
    u.Heading = 0;
    u.PosHistory[0] = {c.t0, c.x0, 5 << 16, c.h0, 0, 0, {}};
    u.PosHistory[1] = {c.t1, c.x1, 5 << 16, c.h1, 0, 0, {}};
    _Timing[TIM_MISSION_TIME] = c.now;
    u.PosZ = 12345;
    MoveUnits();
    EXPECT_EQ(u.PosX, c.x) << c.x1;
    EXPECT_EQ(u.Heading, c.h) << c.x1;
    // Set down on the ground where it moved; untouched when the samples share a time.
    EXPECT_EQ(u.PosZ, c.t0 == c.t1 ? 12345 : TerrainHeight(u.PosX, u.PosY)) << c.x1;
  }
}

TEST_F(MotionTest, HoldingUnitTurnsToTheThreatAndDropsItsSections) {
  TUnit& u = tank(0, 20.5f, 20.5f);
  platoon(1, {0});
  u.DriveMode = 5;
  u.Heading = 0;
  _Unit[0].Heading = 0;
  TContact* contacts = static_cast<TContact*>(plat::arenaCalloc(sizeof(TContact) * MAXUNIT));
  u.ContactTable = contacts;
  unit(7, "M4A1", 30.5f, 20.5f, 1);
  _SpottingMatrix[0][7] = 1;
  contacts[7].Word[2] = _Timing[TIM_MISSION_TIME];
  UnitSection(&u, 0)->Type = SECTION_LINE;
  const int32_t y0 = u.PosY;
  MoveUnits();
  EXPECT_GT(u.Heading, 0);
  EXPECT_EQ(u.Turning, 1);
  EXPECT_NE(u.PosY, y0);  // it creeps while it turns
  EXPECT_EQ(UnitSection(&u, 0)->Type, SECTION_END);
  for (int i = 0; i < 40; ++i) MoveUnits();
  EXPECT_NEAR(u.Heading, 16384, 400);  // it crept a little while it turned
  EXPECT_EQ(u.Turning, 0);
  u.ContactTable = nullptr;
  plat::arenaFree(contacts);
}

}  // namespace

namespace {

// A hull-mounted gun is laid by turning the whole vehicle: halted to fire by
// its shooting state (third halt byte 3), the unit still turns to its target
// and its smoke slot comes on target; any other halt keeps it where it is.
TEST_F(MotionTest, HaltedToFireAHullMountedGunTurnsTheHullOntoItsTarget) {
  struct Case {
    const char* name;
    int8_t playerHalt, formationWait;
    uint8_t morale;
    bool turns;
  } cases[] = {
      {"shooting halt alone", 0, 0, 0, true},
      {"the player's halt", 3, 0, 0, false},
      {"a formation wait", 0, 3, 0, false},
      {"pinned", 0, 0, 2, false},
  };
  UNITCSV* hull = static_cast<UNITCSV*>(plat::arenaCalloc(sizeof(UNITCSV)));
  for (const Case& c : cases) {
    TUnit& u = tank(0, 20.5f, 20.5f);
    *hull = *u.Type.get();
    hull->MountKind = 1;
    hull->Mount[4].GunArc = 182;
    u.Type = hull;
    unit(7, "M4A1", 30.5f, 20.5f, 1);  // due east; the hull looks north
    u.Heading = 0;
    u.DriveMode = 4;
    u.HaltRequest[0] = c.playerHalt, u.HaltRequest[1] = c.formationWait, u.HaltRequest[2] = 3;
    u.MoraleState = c.morale;
    u.ActiveGunTask = 1;
    u.AimTask[0] = 1;
    u.GunTask[1].Target = static_cast<int32_t>(0x80000000u | 7);
    u.GunTask[1].GunSlot = 4;
    u.EngagePointX[1] = _Unit[7].PosX, u.EngagePointY[1] = _Unit[7].PosY;
    for (int i = 0; i < 40; ++i) MoveUnits();
    const int32_t x = u.PosX, y = u.PosY;
    MoveUnits();
    if (c.turns) {
      EXPECT_NEAR(u.Heading, 16384, 400) << c.name;  // it crept a little while it turned
      EXPECT_EQ(u.OnTarget[4], 1) << c.name;
      EXPECT_EQ(u.Turning, 0) << c.name;
      EXPECT_TRUE(u.PosX == x && u.PosY == y) << c.name << ": it stops creeping once it faces the target";
    } else {
      EXPECT_EQ(u.Heading, 0) << c.name;
      EXPECT_EQ(u.OnTarget[4], 0) << c.name;
    }
    u.Type = &_UnitCSV[0][0];
  }
  plat::arenaFree(hull);
}

}  // namespace
