#include <algorithm>
#include <cstring>
#include <vector>

#include "ai/units/DriveSearch.h"
#include "ai/units/tests/UnitsTestEnv.h"

namespace {

// A window of cost 10 around the unit's cell (50, 50): origin (34, 34).
struct DriveSearchTest : UnitsTest {
  TSearchRequest r{};
  void SetUp() override {
    UnitsTest::SetUp();
    TUnit& u = tank(0, 50.5f, 50.5f);
    InitSearchWindow(&r, &u);
    std::memset(r.Cost, 10, sizeof r.Cost);
  }
  void block(int col, int row) { r.Cost[row * SEARCH_WINDOW + col] = 254; }
  static int32_t at(int cells) { return (34 << 16) + (cells << 16) + 0x8000; }  // window cell centre
  void segment(int c0, int r0, int c1, int r1) {
    r.StartX = at(c0), r.StartY = at(r0), r.EndX = at(c1), r.EndY = at(r1);
  }
  void goal(int col, int row) { r.Goal[r.GoalCount++] = row << 16 | col; }
  static int cellOf(int32_t v) { return (v >> 16) - 34; }
};

TEST_F(DriveSearchTest, LineStepper) {
  struct Case {
    int dx, dy;
    TLineStep expected;
  } cases[] = {
      {5, 2, {1, 1, 1, 2 * 65536 / 5, 5}},  {-3, 7, {-1, 1, 0, 3 * 65536 / 7, 7}},
      {0, 0, {-1, -1, 0, 0, 0}},            {4, -4, {1, -1, 0, 65536, 4}},
  };
  for (const Case& c : cases) {
    const TLineStep s = InitLineStep(c.dx, c.dy);
    EXPECT_EQ(s.StepX, c.expected.StepX) << c.dx << "," << c.dy;
    EXPECT_EQ(s.StepY, c.expected.StepY);
    EXPECT_EQ(s.MajorX, c.expected.MajorX);
    EXPECT_EQ(s.Slope, c.expected.Slope);
    EXPECT_EQ(s.Steps, c.expected.Steps);
  }
}

TEST_F(DriveSearchTest, StraightLineIsPreferredAndEndsAreExact) {
  segment(8, 16, 20, 16);
  r.StartX += 0x1234;  // the exact start and end are kept
  r.TargetFlags = 0x18;
  ASSERT_EQ(FindGoalCells(&r, 1), -1);
  ASSERT_EQ(r.GoalCount, 1);
  ASSERT_EQ(SearchLocalPath(&r), 1);
  ASSERT_EQ(r.OutCount, 13);
  EXPECT_EQ(r.Out[0].X, r.StartX);
  for (int k = 0; k < r.OutCount; ++k) {
    EXPECT_EQ(cellOf(r.Out[k].Y), 16) << k;
    EXPECT_EQ(cellOf(r.Out[k].X), 8 + k) << k;
  }
  EXPECT_EQ(r.Out[12].X, r.EndX);
  EXPECT_EQ(r.Out[12].Flags, 1 | 0x18);
  EXPECT_EQ(r.Out[5].Flags, 1);
  // A second segment does not write its start cell again.
  r.StartX = r.EndX;
  segment(20, 16, 20, 19);
  FindGoalCells(&r, 1);
  ASSERT_EQ(SearchLocalPath(&r), 1);
  EXPECT_EQ(r.OutCount, 16);
}

TEST_F(DriveSearchTest, SearchCases) {
  struct Case {
    const char* name;
    void (*setup)(DriveSearchTest&);
    int result;
    int outCount;  // -1: not checked
    int endCol, endRow;
  } cases[] = {
      {"start is the goal: start and end", [](DriveSearchTest& t) { t.segment(10, 10, 10, 10); t.goal(10, 10); }, 1, 2, 10, 10},
      {"diagonal between blocked sides is refused",
       [](DriveSearchTest& t) {
         t.segment(10, 10, 11, 9);
         t.goal(11, 9);
         for (int c = 9; c <= 11; ++c)
           for (int row = 9; row <= 11; ++row)
             if (!(c == 10 && row == 10) && !(c == 11 && row == 9)) t.block(c, row);
       },
       0, -1, 0, 0},
      {"equal costs: the newest open node first",
       [](DriveSearchTest& t) {
         t.segment(10, 10, 4, 10);  // the line runs west
         t.goal(10, 9);             // north and south cost the same
         t.goal(10, 11);
       },
       1, 2, 10, 11},
      {"no goal cells: no search", [](DriveSearchTest& t) { t.segment(10, 10, 12, 10); }, 0, -1, 0, 0},
      {"goal behind a wall is reached round it",
       [](DriveSearchTest& t) {
         t.segment(10, 16, 20, 16);
         t.goal(20, 16);
         for (int row = 8; row <= 24; ++row) t.block(15, row);
       },
       1, -1, 20, 16},
      {"a longer path than the list holds fails",
       [](DriveSearchTest& t) {
         t.r.OutCount = SEARCH_OUTPUT - 3;
         t.segment(10, 16, 20, 16);
         t.goal(20, 16);
       },
       0, SEARCH_OUTPUT - 3, 0, 0},
  };
  for (const Case& c : cases) {
    r.GoalCount = 0;
    r.OutCount = 0;
    r.TargetFlags = 0;
    std::memset(r.Cost, 10, sizeof r.Cost);
    c.setup(*this);
    EXPECT_EQ(SearchLocalPath(&r), c.result) << c.name;
    if (c.outCount >= 0) {
      EXPECT_EQ(r.OutCount, c.outCount) << c.name;
    }
    if (c.result) {
      EXPECT_EQ(cellOf(r.Out[r.OutCount - 1].X), c.endCol) << c.name;
      EXPECT_EQ(cellOf(r.Out[r.OutCount - 1].Y), c.endRow) << c.name;
      for (int k = 1; k < r.OutCount; ++k)
        EXPECT_LT(r.Cost[cellOf(r.Out[k].Y) * SEARCH_WINDOW + cellOf(r.Out[k].X)], 250) << c.name << k;
    }
  }
}

TEST_F(DriveSearchTest, CellsBesideObstaclesAreMarked) {
  segment(8, 16, 14, 16);
  block(11, 15);
  goal(14, 16);
  ASSERT_EQ(SearchLocalPath(&r), 1);
  for (int k = 0; k < r.OutCount; ++k) {
    const int col = cellOf(r.Out[k].X), row = cellOf(r.Out[k].Y);
    const bool nearBy = row >= 14 && row <= 16 && col >= 10 && col <= 12;
    EXPECT_EQ(r.Out[k].NearObstacle, nearBy ? 1 : 0) << col << "," << row;
    EXPECT_EQ(r.Out[k].Flags & 5, nearBy ? 4 : 1);
  }
}

TEST_F(DriveSearchTest, GoalCellsAreClippedAndTheCrossLineLiesAcrossTheWay) {
  // A waypoint 20 cells east of the unit: its goal is clipped to 12 cells.
  r.StartX = _Unit[0].PosX, r.StartY = _Unit[0].PosY;
  r.EndX = r.StartX + (20 << 16), r.EndY = r.StartY;
  r.TargetFlags = 0x08 | 0x20;
  EXPECT_EQ(FindGoalCells(&r, 1), GOAL_CLIPPED);
  ASSERT_EQ(r.GoalCount, 1);
  EXPECT_EQ(r.Goal[0] & 0xFFFF, 16 + 12);
  EXPECT_EQ((0x08 | 0x10 | 0x20 | 0x80 | 0x100 | 0x200) & GOAL_CLIPPED, 0x20);
  // Without the waypoint flag the clip is not reported.
  r.TargetFlags = 0x20;
  EXPECT_EQ(FindGoalCells(&r, 1), -1);
  // The cross line: 11 cells from north to south through the clipped end.
  EXPECT_EQ(FindGoalCells(&r, 0), -1);
  EXPECT_EQ(r.GoalCount, 11);
  for (int i = 0; i < r.GoalCount; ++i) EXPECT_EQ(r.Goal[i] & 0xFFFF, 28) << i;
  // A segment that misses the square gives no goal, and the search fails.
  r.StartX = r.EndX = _Unit[0].PosX + (20 << 16);
  r.EndY = r.StartY + (30 << 16);
  FindGoalCells(&r, 0);
  EXPECT_EQ(r.GoalCount, 0);
  EXPECT_EQ(SearchLocalPath(&r), 0);
}

}  // namespace

namespace {

TEST_F(DriveSearchTest, CellsOutsideTheMapAreNeverEntered) {
  TUnit& u = tank(1, 3.5f, 60.5f);
  InitSearchWindow(&r, &u);  // the window's first 13 columns lie west of the map
  std::memset(r.Cost, 10, sizeof r.Cost);
  r.StartX = u.PosX, r.StartY = u.PosY;
  r.EndX = u.PosX - (6 << 16), r.EndY = u.PosY;
  r.GoalCount = 0;
  goal(16 - 6, 16);
  EXPECT_EQ(SearchLocalPath(&r), 0);
  // A goal inside the map is found along the map's edge.
  r.GoalCount = 0;
  goal(13, 26);
  r.OutCount = 0;
  ASSERT_EQ(SearchLocalPath(&r), 1);
  for (int k = 0; k < r.OutCount; ++k) EXPECT_GE(r.Out[k].X, 0) << k;
}

}  // namespace

namespace {

// The open list as a plain sorted list: a node goes before the first one of
// equal or higher cost, so of equal costs the newest is taken first.
struct ReferenceSearch {
  const TSearchRequest& r;
  uint32_t cost[SEARCH_CELLS] = {};
  int parent[SEARCH_CELLS] = {};
  int state[SEARCH_CELLS] = {};  // 0 unvisited, 1 open, 2 closed
  std::vector<int> open;
  bool line[SEARCH_CELLS] = {};

  explicit ReferenceSearch(const TSearchRequest& req) : r(req) {}
  bool passable(int c, int row) const {
    const int ox = r.OriginX >> 16, oy = r.OriginY >> 16;
    if (c < 0 || row < 0 || c >= SEARCH_WINDOW || row >= SEARCH_WINDOW) return false;
    if (c + ox < 0 || row + oy < 0 || c + ox >= _mg.MapWidth || row + oy >= _mg.MapHeight) return false;
    return r.Cost[row * SEARCH_WINDOW + c] < r.Threshold;
  }
  void insert(int n) {
    auto at = std::find_if(open.begin(), open.end(), [&](int o) { return cost[o] >= cost[n]; });
    open.insert(at, n);
  }
  // The cells of the path from start to goal, or empty.
  std::vector<int> run() {
    const int sc = (r.StartX - r.OriginX) >> 16, sr = (r.StartY - r.OriginY) >> 16;
    const int ec = (r.EndX - r.OriginX) >> 16, er = (r.EndY - r.OriginY) >> 16;
    const TLineStep s = InitLineStep(ec - sc, er - sr);
    int c = sc, row = sr;
    uint32_t acc = 0x8000;
    line[row * SEARCH_WINDOW + c] = true;
    for (int i = 0; i < s.Steps; ++i) {
      (s.MajorX ? c : row) += s.MajorX ? s.StepX : s.StepY;
      acc += static_cast<uint32_t>(s.Slope);
      if (acc > 0xFFFF) {
        (s.MajorX ? row : c) += s.MajorX ? s.StepY : s.StepX;
        acc &= 0xFFFF;
      }
      line[row * SEARCH_WINDOW + c] = true;
    }
    static constexpr int kSteps[8][3] = {{0, -1, 16}, {-1, 0, 16}, {0, 1, 16}, {1, 0, 16},
                                         {1, -1, 23}, {-1, -1, 23}, {-1, 1, 23}, {1, 1, 23}};
    const int start = sr * SEARCH_WINDOW + sc;
    parent[start] = -1, state[start] = 1;
    open.push_back(start);
    while (!open.empty()) {
      const int n = open.front();
      open.erase(open.begin());
      state[n] = 2;
      const int nc = n % SEARCH_WINDOW, nr = n / SEARCH_WINDOW;
      for (int g = 0; g < r.GoalCount; ++g)
        if (r.Goal[g] == (nr << 16 | nc)) {
          std::vector<int> path;
          for (int p = n; p >= 0; p = parent[p]) path.insert(path.begin(), p);
          return path;
        }
      for (const auto& st : kSteps) {
        const int xc = nc + st[0], xr = nr + st[1];
        if (!passable(xc, xr)) continue;
        if (st[0] && st[1] && (!passable(nc, xr) || !passable(xc, nr))) continue;
        const int m = xr * SEARCH_WINDOW + xc;
        const uint32_t step = r.Cost[n] * (line[m] ? 5 * st[2] / 8 : st[2]);
        if (state[m] == 0) {
          cost[m] = cost[n] + step, parent[m] = n, state[m] = 1;
          insert(m);
        } else if (state[m] == 1 && cost[n] + step < cost[m]) {
          open.erase(std::find(open.begin(), open.end(), m));
          cost[m] = cost[n] + step, parent[m] = n;
          insert(m);
        }
      }
    }
    return {};
  }
};

// Windows with few distinct costs, so that equal costs meet often, and walls
// of every threshold: the search takes the same cells as the plain list.
TEST_F(DriveSearchTest, SearchAgreesWithAPlainSortedOpenList) {
  uint32_t seed = 7;
  auto next = [&seed](int n) {
    seed = seed * 1103515245u + 12345u;
    return static_cast<int>((seed >> 16) % static_cast<uint32_t>(n));
  };
  constexpr uint8_t kCosts[] = {10, 10, 10, 12, 20, 250, 252, 253, 254};
  // Cheap cells: steps of a few units (none at all for 0), so new costs fall
  // next to the one just taken. Dear ones: steps of thousands, so the open
  // costs go round the bucket ring several times.
  constexpr uint8_t kCheapCosts[] = {0, 1, 1, 2, 3, 250, 254};
  constexpr uint8_t kDearCosts[] = {200, 249, 249, 230, 10, 250, 254};
  int found = 0;
  for (int round = 0; round < 600; ++round) {
    TUnit& u = tank(1, 10.5f + next(100), 10.5f + next(100));  // some windows reach past the map's edge
    InitSearchWindow(&r, &u);
    const int clutter = next(4);
    const int kind = round < 400 ? 0 : 1 + round % 2;
    for (uint8_t& c : r.Cost) {
      if (kind == 0) c = kCosts[next(clutter == 0 ? 3 : 5 + clutter)];
      else c = (kind == 1 ? kCheapCosts : kDearCosts)[next(clutter == 0 ? 5 : 7)];
    }
    r.Threshold = 250 + (next(3) == 0 ? 0 : 2 + next(2));
    r.StartX = r.OriginX + (next(31) << 16) + next(0x10000), r.StartY = r.OriginY + (next(31) << 16) + next(0x10000);
    r.EndX = r.OriginX + (next(31) << 16) + 0x8000, r.EndY = r.OriginY + (next(31) << 16) + 0x8000;
    r.TargetFlags = 0;
    FindGoalCells(&r, next(2));
    const std::vector<int> expected = ReferenceSearch(r).run();
    r.OutCount = 0;
    const int ok = SearchLocalPath(&r);
    ASSERT_EQ(ok, expected.empty() ? 0 : 1) << "round " << round;
    if (!ok) continue;
    ++found;
    const size_t entries = expected.size() == 1 ? 2 : expected.size();
    ASSERT_EQ(static_cast<size_t>(r.OutCount), entries) << "round " << round;
    for (size_t k = 1; k + 1 < expected.size(); ++k) {
      EXPECT_EQ((r.Out[k].X - r.OriginX) >> 16, static_cast<int>(expected[k] % SEARCH_WINDOW)) << round;
      EXPECT_EQ((r.Out[k].Y - r.OriginY) >> 16, static_cast<int>(expected[k] / SEARCH_WINDOW)) << round;
    }
  }
  EXPECT_GT(found, 150);
}

}  // namespace

namespace {

// Nothing is cleared between searches: costs left by hundreds of earlier
// searches, over many cycles of the search's generations, never change a
// later search's path.
TEST_F(DriveSearchTest, RepeatedSearchesKeepTheirPath) {
  struct Window {
    uint8_t cost[SEARCH_CELLS];
  };
  std::vector<Window> windows(3);
  uint32_t seed = 99;
  for (Window& w : windows)
    for (uint8_t& c : w.cost) {
      seed = seed * 1103515245u + 12345u;
      const int v = static_cast<int>((seed >> 16) % 100);
      c = static_cast<uint8_t>(v < 20 ? 254 : 5 + v % 30);
    }
  auto search = [&](const Window& w) {
    std::memcpy(r.Cost, w.cost, sizeof r.Cost);
    r.Cost[2 * SEARCH_WINDOW + 2] = r.Cost[29 * SEARCH_WINDOW + 29] = 10;
    segment(2, 2, 29, 29);
    r.GoalCount = 0;
    goal(29, 29);
    r.OutCount = 0;
    std::vector<int> cells;
    if (SearchLocalPath(&r))
      for (int k = 0; k < r.OutCount; ++k) cells.push_back(cellOf(r.Out[k].Y) << 8 | cellOf(r.Out[k].X));
    return cells;
  };
  std::vector<std::vector<int>> first;
  for (const Window& w : windows) first.push_back(search(w));
  for (const auto& cells : first) ASSERT_FALSE(cells.empty());
  for (int i = 0; i < 1600; ++i) {
    const size_t k = static_cast<size_t>(i) % windows.size();
    ASSERT_EQ(search(windows[k]), first[k]) << "search " << i;
  }
}

}  // namespace
