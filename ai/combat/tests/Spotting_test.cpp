#include <algorithm>
#include <random>

#include "ai/combat/Gunnery.h"
#include "ai/combat/Spotting.h"
#include "ai/combat/tests/CombatTestEnv.h"
#include "ai/core/Geometry.h"
#include "ai/units/DriveSearch.h"
#include "ai/units/MoveUnits.h"

namespace {

struct SpottingTest : CombatTest {
  THitBox* box = nullptr;

  void SetUp() override {
    CombatTest::SetUp();
    box = static_cast<THitBox*>(plat::arenaCalloc(sizeof(THitBox)));
    const int32_t hx = 200000, hy = 400000;  // about 1 m by 2 m half sizes (x 32)
    const int32_t xs[4] = {-hx, hx, hx, -hx}, ys[4] = {-hy, -hy, hy, hy};
    std::memcpy(box->CornerX, xs, sizeof xs);
    std::memcpy(box->CornerY, ys, sizeof ys);
    _NatSide[0] = 0;
    _NatSide[1] = 1;
    _mg.WeatherKind = 0;
    _mg.SightRange = 160;
    _mg.DistScaleSpotting = 256;
    _ai.SpottingModifier = 1.0f;
    _ai.SpotIdentifyModifier = 100.0f;
    std::memset(_SpottingMatrix, 0, sizeof _SpottingMatrix);
    std::memset(_SpottingMatrix2, 0, sizeof _SpottingMatrix2);
  }
  void TearDown() override {
    for (int i = 0; i < MAXUNIT; ++i) _Unit[i].HitBox = nullptr;
    plat::arenaFree(box);
    CombatTest::TearDown();
  }
  TUnit& placed(int i, const char* type, float x, float y, int nation) {
    TUnit& u = unit(i, type, x, y, nation);
    u.HitBox = box;
    u.PosZ = TerrainHeight(u.PosX, u.PosY);
    return u;
  }
  // A wall of raised cells across x = wallX, rows y0..y1.
  void wall(int wallX, int y0, int y1, int level) {
    for (int y = y0; y <= y1; ++y) land.cells[FixtureLandscape::blockOf(wallX, y)].height = static_cast<uint8_t>(level);
  }
  static int32_t bits(int s, int t, int32_t mask) { return _SpottingMatrix[s][t] & mask; }
  static void pass(int s) {
    CurrentUnit = &_Unit[s];
    SpotUnits();
  }
  static int countSent(int id) {
    int n = 0;
    for (int i = 0; i < _GameMessages.WriteIndex && i < 256; ++i) n += _GameMessages.Entry[i].ID == id;
    return n;
  }
};

TEST_F(SpottingTest, RidgeHidesTheTargetUntilRemoved) {
  placed(0, "PzIVH", 20.5f, 20.5f, 0);
  placed(1, "M4A1", 40.5f, 20.5f, 1);
  wall(30, 10, 30, 20);
  for (int k = 0; k < 4; ++k) {
    TSightLine l{};
    l.Observer = 0, l.Observed = 1;
    EXPECT_GE(CheckAimPointSight(&l), 0);
    EXPECT_EQ(l.SightCover[1], 200);
  }
  EXPECT_EQ(bits(0, 1, SPOT_INSIGHT_MASK | SPOT_VISIBLE_MASK | SPOT_FIRELINE_MASK), 0);
  wall(30, 10, 30, 0);
  for (int k = 0; k < 4; ++k) {
    TSightLine l{};
    l.Observer = 0, l.Observed = 1;
    EXPECT_EQ(CheckAimPointSight(&l), -1);
  }
  EXPECT_EQ(bits(0, 1, SPOT_INSIGHT_MASK), SPOT_INSIGHT_MASK);
  EXPECT_EQ(bits(0, 1, SPOT_FIRELINE_MASK), SPOT_FIRELINE_MASK);
  // Beyond the spotting range on one axis: no trace, never in sight.
  _Unit[1].PosX = (20 + 162) << 16;
  TSightLine far{};
  far.Observer = 0, far.Observed = 1;
  _mg.SightRange = 160;
  EXPECT_EQ(CheckAimPointSight(&far), -2);
  EXPECT_EQ(far.FireCover[3], 200);
}

TEST_F(SpottingTest, ImmediateSpottingSetsSpottedEverAndReported) {
  placed(0, "PzIVH", 20.5f, 20.5f, 0);
  placed(1, "M4A1", 40.5f, 20.5f, 1);
  InitSpottingMatrix();
  EXPECT_EQ(_SpottingMatrix[0][1], 0);
  EXPECT_EQ(_SpottingMatrix[0][0], SPOT_SAME_SIDE);
  _ai.ImmediateSpotting = 1;
  pass(0);
  EXPECT_EQ(bits(0, 1, SPOT_SPOTTED | SPOT_EVER | SPOT_REPORTED), SPOT_SPOTTED | SPOT_EVER | SPOT_REPORTED);
  EXPECT_EQ(bits(0, 1, SPOT_WAS_SPOTTED), 0);
  pass(0);
  EXPECT_EQ(bits(0, 1, SPOT_WAS_SPOTTED), SPOT_WAS_SPOTTED);
  // The AI does not spot its own side.
  placed(2, "PzIVH", 22.5f, 20.5f, 0);
  InitSpottingMatrix();
  pass(0);
  EXPECT_EQ(_SpottingMatrix[0][2], SPOT_SAME_SIDE);
}

TEST_F(SpottingTest, ContactIsLostAtTheSecondBlindPassWithDelayZero) {
  placed(0, "PzIVH", 20.5f, 20.5f, 0);
  placed(1, "M4A1", 40.5f, 20.5f, 1);
  InitSpottingMatrix();
  _ai.ImmediateSpotting = 1;
  _ai.TargetLostDelay = 0;
  pass(0);
  ASSERT_TRUE(bits(0, 1, SPOT_SPOTTED));
  wall(30, 10, 30, 20);
  int blind = 0;
  for (int p = 0; p < 8 && bits(0, 1, SPOT_SPOTTED); ++p) {
    pass(0);
    if (!bits(0, 1, SPOT_VISIBLE_MASK)) ++blind;
  }
  EXPECT_EQ(blind, 2);
  EXPECT_EQ(bits(0, 1, SPOT_SPOTTED | SPOT_IDENTIFIED | SPOT_REPORTED), 0);
  EXPECT_EQ(bits(0, 1, SPOT_EVER), SPOT_EVER);  // never cleared
}

TEST_F(SpottingTest, InfantryObserverIgnoresItsOwnThreeByThreeCells) {
  struct Case {
    const char* type;
    int wallX;
    int result;
  } cases[] = {{"GrenSquad", 21, -1}, {"PzIVH", 21, 0}, {"GrenSquad", 23, 0}};
  for (const auto& c : cases) {
    placed(0, c.type, 20.5f, 20.5f, 0);
    placed(1, "M4A1", 40.5f, 20.5f, 1);
    wall(c.wallX, 15, 25, 20);
    TSightLine l{};
    l.Observer = 0, l.Observed = 1;
    const int r = CheckAimPointSight(&l);
    EXPECT_EQ(r >= 0 ? 0 : -1, c.result) << c.type << " " << c.wallX << " result " << r;
    wall(c.wallX, 15, 25, 0);
  }
}

TEST_F(SpottingTest, ReportedDistancesAreRoundedLikeACrewCallsThem) {
  struct Case {
    int g, metres;
  } cases[] = {{20, 0},    {21, 20},   {139, 140},   {140, 150},  {499, 500},
               {520, 500}, {949, 900}, {1099, 1000}, {1100, 1200}};
  for (const auto& c : cases) EXPECT_EQ(RoundReportedDistance(c.g), c.metres) << c.g;
}

TEST_F(SpottingTest, ChanceBelowOneAndAHalfIsZeroAndModifierZeroCountsAsOne) {
  placed(0, "PzIVH", 20.5f, 20.5f, 0);
  placed(1, "M4A1", 40.5f, 20.5f, 1);
  UpdatePairGeometry(0, 1);
  _mg.WeatherKind = 2;
  _mg.WeatherPercent = 51;  // 2 x 51 - 100 = 2 %
  struct Case {
    int reduce;
    float modifier, chance;
  } cases[] = {{0, 1.0f, 4.0f}, {0, 0.0f, 4.0f}, {0, 2.0f, 2.0f}, {1, 1.0f, 0.0f}};
  for (const auto& c : cases) {
    _mg.RealismSwitch[6] = static_cast<uint8_t>(c.reduce);
    _ai.ReducedSpottingFactor = 50;  // 2 % -> 1 %: below 1.5
    _ai.SpottingModifier = c.modifier;
    int station = 0, immediate = 0;
    EXPECT_FLOAT_EQ(SpotChance(0, 0, 1, 0, &station, &immediate, 2048.0f), c.chance) << c.reduce << " " << c.modifier;
  }
  _mg.RealismSwitch[6] = 0;
}

TEST_F(SpottingTest, ExactImmediateRangeIsNotImmediate) {
  _mg.WeatherKind = 2;
  _mg.WeatherPercent = 50;  // no chance at all: only the immediate range spots
  struct Case {
    int extra, spotted;
  } cases[] = {{0, 0}, {1, 1}};
  for (const auto& c : cases) {
    placed(0, "PzIVH", 20.5f, 20.5f, 0);
    TUnit& t = placed(1, "M4A1", 23.5f, 20.5f, 1);
    InitSpottingMatrix();
    const int d = (UpdatePairGeometry(0, 1), GetUnitDistance(0, 1));
    const int row = t.Type->SpotSizeIndex;
    SpotModifierTab.Rows[row][5] = SpotModifierTab.Rows[row][6] = d + c.extra;
    pass(0);
    pass(0);
    EXPECT_EQ(bits(0, 1, SPOT_SPOTTED), c.spotted) << "range " << d + c.extra << " at " << d;
  }
}

TEST_F(SpottingTest, PlayerPlatoonSharesAContactWithOneReport) {
  TUnit& player = placed(0, "M4A1", 20.5f, 20.5f, 1);
  TUnit& wing = placed(1, "M4A1", 20.5f, 24.5f, 1);
  placed(2, "PzIVH", 40.5f, 22.5f, 0);
  platoon(0, {0, 1});
  _PlayerPlatoon = 0;
  player.PlayerUnit = player.PlayerPlatoonMember = 1;
  wing.PlayerPlatoonMember = 1;
  InitSpottingMatrix();
  _ai.ImmediateSpotting = 1;
  pass(0);
  EXPECT_EQ(bits(1, 2, SPOT_SPOTTED), SPOT_SPOTTED);
  pass(1);
  EXPECT_EQ(countSent(530), 1);
  EXPECT_EQ(countSent(542), 0);
  // Line of fire and sight by target code.
  EXPECT_EQ(IsTargetInSight(&player, static_cast<int32_t>(0x80000002u)), 1);
  EXPECT_EQ(IsTargetSpotted(&player, static_cast<int32_t>(0x80000002u)), 1);
  EXPECT_EQ(IsTargetSpotted(&player, static_cast<int32_t>(0x800000FFu)), 0);
  EXPECT_EQ(IsTargetInSight(&player, 0x40000000), 1);
}

TEST_F(SpottingTest, IgnoredPlayerReadsExactlySameSide) {
  TUnit& player = placed(0, "M4A1", 20.5f, 20.5f, 1);
  player.PlayerPlatoonMember = 1;
  placed(1, "PzIVH", 30.5f, 20.5f, 0);
  InitSpottingMatrix();
  _ai.IgnorePlayer = 1;
  _ai.ImmediateSpotting = 1;
  _SpottingMatrix[1][0] = SPOT_EVER | SPOT_SPOTTED;
  pass(1);
  EXPECT_EQ(_SpottingMatrix[1][0], SPOT_SAME_SIDE);
  _ai.IgnorePlayer = 0;
}

// A sight line walked one quarter step at a time, exactly as the rules read,
// with none of the walk's shortcuts: the ground and the smoke only (the lines
// below cross no objects, and their units have no hit boxes).
struct PlainWalk {
  int result = -1, ground = 0, smokeCover = 0, smoke = 0;
};

PlainWalk walkStepByStep(const TSightLine& l, bool footObserver) {
  PlainWalk w;
  const int32_t ddx = l.EndX - l.StartX, ddy = l.EndY - l.StartY;
  uint16_t angle = 0;
  uint32_t coarse = 0;
  GetAngleAndDistance(ddx >> 18, ddy >> 18, &angle, &coarse);
  if (coarse > 0) {
    const int n = static_cast<int>(coarse);
    TLinearStep px(l.StartX, ddx, n), py(l.StartY, ddy, n), pz(l.StartZ, l.EndZ - l.StartZ, n);
    for (int i = 1; i < n; ++i) {
      const int32_t x = px.Next(), y = py.Next(), z = pz.Next();
      if (TerrainHeight(x, y) >= z) {
        w.result = 0, w.ground = 200;
        return w;
      }
    }
  }
  const int32_t limX = (_mg.MapWidth - 1) * 65536, limY = (_mg.MapHeight - 1) * 65536;
  const int32_t sx = std::clamp(l.StartX, 0, limX - 65536), sy = std::clamp(l.StartY, 0, limY - 65536);
  const int32_t ex = std::clamp(l.EndX, 0, limX - 65536), ey = std::clamp(l.EndY, 0, limY - 65536);
  const TLineStep st = InitLineStep((ex - sx) >> 14, (ey - sy) >> 14);
  if (st.Steps <= 0) return w;
  const auto* smokeMap = reinterpret_cast<const uint32_t*>(_mg.lpSmokeMap.get());
  const int32_t dz = (l.EndZ - l.StartZ) / st.Steps;
  int32_t minor = 0x8000, z = l.StartZ;
  bool nearOwn = footObserver;
  for (int i = 0; i < st.Steps; ++i) {
    minor += st.Slope;
    const int32_t a = (i + 1) << 14, b = (minor >> 16) << 14;
    const int32_t x = sx + (st.MajorX ? a * st.StepX : b * st.StepX);
    const int32_t y = sy + (st.MajorX ? b * st.StepY : a * st.StepY);
    z += dz;
    if (nearOwn) {
      if (std::abs((x >> 16) - (sx >> 16)) <= 1 && std::abs((y >> 16) - (sy >> 16)) <= 1) continue;
      nearOwn = false;
    }
    if (TerrainHeight(x, y) >= z) {
      w.result = i, w.ground = 200;
      return w;
    }
    const bool endCell = (x >> 16) == (ex >> 16) && (y >> 16) == (ey >> 16);
    if (!endCell && x >= 0 && y >= 0 && x < limX && y < limY && z >= 0) {
      const int n =
          static_cast<int>((smokeMap[(y >> 16) * _mg.MapWidth + (x >> 16)] >> std::min(24, (z >> 16) & ~3)) & 15);
      w.smokeCover += 2 * n, w.smoke += n;
    }
  }
  return w;
}

// Rough ground of random levels and height patterns, smoke in some cells,
// tanks and foot units standing about, and lines of every direction and
// slope, some running off the map's edges: the walk's terms and its blocking
// step are those of the plain step-by-step walk.
TEST_F(SpottingTest, SightLinesGiveWhatAStepByStepWalkGives) {
  std::mt19937 rng(20261218);
  auto below = [&rng](int n) { return static_cast<int>(rng() % static_cast<uint32_t>(n)); };
  const int size = FixtureLandscape::kSize;
  // No objects stand south of row 48; the ground there is made rough.
  for (int y = 48; y < size; ++y)
    for (int x = 0; x < size; ++x) {
      const int b = FixtureLandscape::blockOf(x, y);
      land.cells[b].height = static_cast<uint8_t>(below(3) == 0 ? below(12) : 0);
      land.blocks[b].ref = (land.blocks[b].ref & ~0xFFFu) | static_cast<uint32_t>(below(3) ? below(6) : 0);
    }
  // Height patterns that vary a lot within a cell, so that a step read from
  // the wrong quarter shows.
  constexpr int kSets = 6;
  auto* sets = static_cast<FineHeights*>(plat::arenaCalloc(sizeof(FineHeights) * kSets));
  for (int k = 1; k < kSets; ++k)
    for (int8_t& h : sets[k].h) h = static_cast<int8_t>(below(200) - 100);
  _mg.lpHeightSets = reinterpret_cast<int8_t*>(sets);
  _mg.MapValue3C = kSets;
  auto* smoke = static_cast<uint32_t*>(plat::arenaCalloc(sizeof(uint32_t) * size * size));
  for (int i = 0; i < size * size; ++i)
    if (below(5) == 0) smoke[i] = (rng() & 0x03333333u) | (below(2) ? 0x80000000u : 0);
  _mg.lpSmokeMap = smoke;
  InitMotion();
  for (int i = 0; i < 12; ++i) {
    TUnit& u = placed(i, i % 3 ? "PzIVH" : "GrenSquad", 4.0f + below(120), 50.0f + below(74), i % 3 ? i & 1 : 0);
    u.HitBox = nullptr;
    MarkUnitOccupancy(u.PosX, u.PosY, i, 1);
  }
  ASSERT_EQ(UnitAtCell(_Unit[1].PosX, _Unit[1].PosY, -1, -1), 1);
  ASSERT_EQ(_Unit[3].Type->Kind, 10);
  struct Tally {
    int blocked = 0, smoky = 0, feet = 0;
  };
  // Lines of every direction from random points south of row 48, heights
  // drawn from [zLow, zHigh): each must give what the step-by-step walk gives.
  auto checkLines = [&](int count, int zLow, int zHigh) {
    Tally t;
    for (int n = 0; n < count; ++n) {
      TSightLine l{};
      l.Observer = below(14) - 1;  // -1 none, 12 a unit that is not there
      l.Observed = below(14) - 1;
      // A quarter of the lines start on a quarter-cell corner.
      const uint32_t fraction = n % 4 == 1 ? 0xC000u : 0xFFFFu;
      const int32_t fromX = (below(size + 8) - 4) << 16 | static_cast<int32_t>(rng() & fraction);
      const int32_t fromY = (48 + below(size - 44)) << 16 | static_cast<int32_t>(rng() & fraction);
      l.StartX = fromX, l.StartY = fromY;
      l.EndX =
          n % 4 ? fromX + ((below(121) - 60) << 16) + static_cast<int32_t>(rng() & 0xFFFF) : fromX + below(5) * 0x4000;
      l.EndY = std::max(48 << 16, fromY + ((below(121) - 60) << 16) + static_cast<int32_t>(rng() & 0xFFFF));
      l.StartZ = zLow + below(zHigh - zLow), l.EndZ = zLow + below(zHigh - zLow);
      const bool foot = l.Observer >= 0 && _Unit[l.Observer].Type && _Unit[l.Observer].Type->Kind == 10;
      t.feet += foot;
      const PlainWalk want = walkStepByStep(l, foot);
      TraceSightLine(&l);
      const std::string where = "line " + std::to_string(n) + " from " + std::to_string(fromX) + "," +
                                std::to_string(fromY) + " to " + std::to_string(l.EndX) + "," + std::to_string(l.EndY) +
                                " z " + std::to_string(l.StartZ) + ".." + std::to_string(l.EndZ) + " observer " +
                                std::to_string(l.Observer) + " result " + std::to_string(want.result);
      EXPECT_EQ(l.Result, want.result) << where;
      EXPECT_EQ(l.SightCover[1], want.ground) << where;
      EXPECT_EQ(l.FireCover[1], want.ground) << where;
      if (want.result != 0 || want.ground == 0) {
        EXPECT_EQ(l.Smoke, want.smoke) << where;
        EXPECT_EQ(l.SightCover[0], want.smokeCover) << where;
        EXPECT_EQ(l.FireCover[0], want.smokeCover) << where;
      }
      EXPECT_EQ(l.SightCover[2] + l.SightCover[3] + l.FireCover[2] + l.FireCover[3], 0) << where;
      if (HasFailure()) break;
      t.blocked += want.result >= 0;
      t.smoky += want.smoke > 0;
    }
    return t;
  };
  // The general walk, which lines whose height could wrap take, first.
  UseWholeCellWalk(false);
  checkLines(1500, -20000, 300000);
  UseWholeCellWalk(true);
  const Tally rough = checkLines(4000, -20000, 300000);
  // Both kinds of line came up often.
  EXPECT_GT(rough.blocked, 400);
  EXPECT_GT(rough.smoky, 400);
  EXPECT_GT(4000 - rough.blocked, 400);
  EXPECT_GT(rough.feet, 400);
  // Open ground with low bumps here and there, a little smoke, and lines
  // skimming it: the walk crosses most cells whole and must still stop at a
  // bump that reaches the line and count the smoke it passes.
  for (int k = 1; k < kSets; ++k)
    for (int8_t& h : sets[k].h) h = static_cast<int8_t>(below(3) ? 0 : below(30) - 5);
  for (int y = 48; y < size; ++y)
    for (int x = 0; x < size; ++x) {
      const int b = FixtureLandscape::blockOf(x, y);
      const bool bump = below(10) == 0;
      land.cells[b].height = static_cast<uint8_t>(bump && below(4) == 0 ? 1 : 0);
      land.blocks[b].ref = (land.blocks[b].ref & ~0xFFFu) | static_cast<uint32_t>(bump ? 1 + below(kSets - 1) : 0);
      smoke[y * size + x] = below(30) == 0 ? (rng() & 0x03333333u) : 0;
    }
  UseWholeCellWalk(false);
  checkLines(1500, -3000, 45000);
  UseWholeCellWalk(true);
  const Tally open = checkLines(4000, -3000, 45000);
  EXPECT_GT(open.blocked, 400);
  EXPECT_GT(4000 - open.blocked, 400);
  EXPECT_GT(open.smoky, 100);
  // A line level with a bump's top is closed by it; one unit higher passes.
  for (int8_t& h : sets[1].h) h = 0;
  sets[1].h[2 * 4 + 1] = 10;
  const int bx = 60, by = 100;
  for (int x = bx - 12; x <= bx + 12; ++x) {
    const int b = FixtureLandscape::blockOf(x, by);
    land.cells[b].height = 0;
    land.blocks[b].ref &= ~0xFFFu;
    smoke[by * size + x] = 0;
  }
  land.blocks[FixtureLandscape::blockOf(bx, by)].ref |= 1;
  for (int32_t lift : {0, 1}) {
    TSightLine l{};
    l.Observer = l.Observed = -1;
    l.StartX = (bx - 10) << 16, l.EndX = (bx + 10) << 16;
    l.StartY = l.EndY = (by << 16) + 2 * 0x4000;
    l.StartZ = l.EndZ = (10 << 10) + lift;
    const PlainWalk want = walkStepByStep(l, false);
    TraceSightLine(&l);
    EXPECT_EQ(want.result >= 0, lift == 0);
    EXPECT_EQ(l.Result, want.result) << "lift " << lift;
  }
  ShutDownMotion();
  _mg.lpSmokeMap = nullptr;
  plat::arenaFree(smoke);
  land.share(_mg, _vxfObject);
  plat::arenaFree(sets);
}

// Tanks and foot units with hit boxes stand about open ground; lines of
// every direction pass between and through them at their heights. The walk
// that crosses clear cells whole and passes over cells whose marked quarter
// cells the line misses must give every term the general walk gives.
TEST_F(SpottingTest, LinesAmongUnitsGiveWhatTheGeneralWalkGives) {
  std::mt19937 rng(20261219);
  auto below = [&rng](int n) { return static_cast<int>(rng() % static_cast<uint32_t>(n)); };
  InitMotion();
  int row = 1;
  while (row < CSVTABLE_ROWS - 1 && _ObjectAttribute.Rows[row][4] <= 0) ++row;
  ASSERT_GT(_ObjectAttribute.Rows[row][4], 0);
  constexpr int kUnits = 24;
  for (int i = 0; i < kUnits; ++i) {
    TUnit& u =
        placed(i, i % 4 ? "PzIVH" : "GrenSquad", 50.0f + below(4000) / 100.0f, 60.0f + below(5000) / 100.0f, i & 1);
    u.CoverAttribute = static_cast<int8_t>(row);
    MarkUnitOccupancy(u.PosX, u.PosY, i, 1);
  }
  int covered = 0, passedMarkedCells = 0;
  for (int n = 0; n < 3000; ++n) {
    TSightLine l{};
    l.Observer = below(kUnits + 2) - 1;
    l.Observed = below(kUnits + 2) - 1;
    const int32_t fromX = (50 << 16) + static_cast<int32_t>(rng() % (40u << 16));
    const int32_t fromY = (60 << 16) + static_cast<int32_t>(rng() % (50u << 16));
    l.StartX = fromX, l.StartY = fromY;
    l.EndX = (50 << 16) + static_cast<int32_t>(rng() % (40u << 16));
    l.EndY = (60 << 16) + static_cast<int32_t>(rng() % (50u << 16));
    l.StartZ = below(20000), l.EndZ = below(20000);
    TSightLine general = l;
    UseWholeCellWalk(false);
    TraceSightLine(&general);
    UseWholeCellWalk(true);
    TraceSightLine(&l);
    const std::string where = "line " + std::to_string(n);
    EXPECT_EQ(l.Result, general.Result) << where;
    EXPECT_EQ(l.Smoke, general.Smoke) << where;
    for (int k = 0; k < 4; ++k) {
      EXPECT_EQ(l.SightCover[k], general.SightCover[k]) << where << " term " << k;
      EXPECT_EQ(l.FireCover[k], general.FireCover[k]) << where << " term " << k;
    }
    if (HasFailure()) break;
    covered += l.SightCover[2] > 0;
  }
  // Lines crossed units often, and also passed cells with marks they missed.
  EXPECT_GT(covered, 100);
  for (int n = 0; n < 200; ++n) {
    const TUnit& u = _Unit[below(kUnits)];
    // A line along the unit's cell edge row: it enters the unit's cell but
    // mostly misses its marked quarter cells.
    TSightLine l{};
    l.Observer = l.Observed = -1;
    l.StartX = u.PosX - (6 << 16), l.EndX = u.PosX + (6 << 16);
    l.StartY = l.EndY = (u.PosY & ~0xFFFF) + (below(2) ? 0x0100 : 0xFF00);
    l.StartZ = l.EndZ = 6000;
    TSightLine general = l;
    UseWholeCellWalk(false);
    TraceSightLine(&general);
    UseWholeCellWalk(true);
    TraceSightLine(&l);
    EXPECT_EQ(l.SightCover[2], general.SightCover[2]) << "edge line " << n;
    EXPECT_EQ(l.FireCover[2], general.FireCover[2]) << "edge line " << n;
    passedMarkedCells += general.SightCover[2] == 0;
  }
  EXPECT_GT(passedMarkedCells, 20);
  ShutDownMotion();
}

// A tank between observer and target hides the line once, however many
// quarter cells of it the line crosses, from every side; a line past it is
// clear.
TEST_F(SpottingTest, AUnitInTheWayCoversTheLineOnce) {
  InitMotion();
  TUnit& tank = placed(2, "M4A1", 60.5f, 60.5f, 1);
  int row = 1;
  while (row < CSVTABLE_ROWS - 1 && _ObjectAttribute.Rows[row][4] <= 0) ++row;
  ASSERT_GT(_ObjectAttribute.Rows[row][4], 0);
  tank.CoverAttribute = static_cast<int8_t>(row);
  MarkUnitOccupancy(tank.PosX, tank.PosY, 2, 1);
  placed(0, "PzIVH", 20.5f, 20.5f, 0);
  struct Case {
    float x0, y0, x1, y1;
    bool covered;
  } cases[] = {{50.3f, 60.5f, 70.6f, 60.5f, true},  {70.6f, 60.4f, 50.2f, 60.6f, true},
               {60.5f, 50.2f, 60.5f, 70.7f, true},  {60.6f, 70.3f, 60.4f, 50.5f, true},
               {52.1f, 52.3f, 68.9f, 68.7f, true},  {69.2f, 51.4f, 51.8f, 69.6f, true},
               {50.3f, 63.5f, 70.6f, 63.5f, false}, {57.5f, 50.2f, 57.5f, 70.7f, false}};
  for (const Case& c : cases) {
    TSightLine l{};
    l.Observer = 0, l.Observed = -1;
    l.StartX = static_cast<int32_t>(c.x0 * 65536), l.StartY = static_cast<int32_t>(c.y0 * 65536);
    l.EndX = static_cast<int32_t>(c.x1 * 65536), l.EndY = static_cast<int32_t>(c.y1 * 65536);
    l.StartZ = l.EndZ = 8000;  // about 1.2 m above the flat ground
    TraceSightLine(&l);
    EXPECT_EQ(l.Result, -1);
    EXPECT_EQ(l.SightCover[2], c.covered ? _ObjectAttribute.Rows[row][4] : 0) << c.x0 << "," << c.y0;
    EXPECT_EQ(l.FireCover[2], c.covered ? _ObjectAttribute.Rows[row][7] : 0) << c.x0 << "," << c.y0;
  }
  ShutDownMotion();
}

}  // namespace
