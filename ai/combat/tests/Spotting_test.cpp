#include "ai/combat/Gunnery.h"
#include "ai/combat/Spotting.h"
#include "ai/combat/tests/CombatTestEnv.h"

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
  } cases[] = {{20, 0}, {21, 20}, {139, 140}, {140, 150}, {499, 500}, {520, 500}, {949, 900}, {1099, 1000}, {1100, 1200}};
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

}  // namespace
