#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "ai/core/coMyGlobals.h"
#include "ai/core/Geometry.h"
#include "ai/data/CSVTables.h"
#include "ai/data/NumberTables.h"
#include "ai/tests/DemoDataEnv.h"
#include "ai/tests/FixtureLandscape.h"
#include "ai/world/BlockMaps.h"

namespace {

using FL = FixtureLandscape;

// The fixture landscape shared into _mg, the demo tables loaded and a few
// unit records set up by hand.
struct BlockMapsTest : testing::Test {
  DemoDataEnv env;
  FixtureLandscape land;
  TUnit* units = nullptr;
  int liveBeforeScan = 0;
  void SetUp() override {
    setenv("BRANNOCH_REGISTRY", (env.root / "registry.ini").c_str(), 1);
    InitAllocTracer(env.target.c_str());
    InitAngleTable();
    InitCSV();
    LoadHitTableCSV();
    std::memset(static_cast<void*>(_vxfObject), 0, sizeof _vxfObject);
    std::memset(static_cast<void*>(&_mg), 0, sizeof _mg);
    land.share(_mg, _vxfObject);
    units = static_cast<TUnit*>(plat::arenaCalloc(sizeof(TUnit) * MAXUNIT));
    _Unit = units;
    for (int i = 0; i < 4; ++i) tank(i, 20 + i, 20);
    std::memset(&_ai, 0, sizeof _ai);
    _ai.SpeedModExp0 = _ai.SpeedModExp100 = 100;
    liveBeforeScan = LiveBlockCount();
    InitScanScenario();
  }
  void TearDown() override {
    ShutDownScanScenario();
    _Unit = nullptr;
    plat::arenaFree(units);
    ShutDownCSV();
    unsetenv("BRANNOCH_REGISTRY");
  }
  TUnit& tank(int i, int x, int y) {
    TUnit& u = _Unit[i];
    u.Type = &_UnitCSV[0][UnitNameToCSVIndex("PzIVH", 0)];
    u.State = 1;
    u.CrewIndex = -1;
    u.ExperienceValue = 100;
    u.PosX = x << 16;
    u.PosY = y << 16;
    u.CurrentWP[2] = 0;
    return u;
  }
  static const BLOCKTABAIDATA& data(int x, int y) { return _BlockTabAIData[FL::blockOf(x, y)]; }
};

TEST_F(BlockMapsTest, BlockSummariesOfTheFixture) {
  struct Case {
    int x, y;
    int passage0;
    int16_t attrib[9];
  } cases[] = {
      {5, 5, 64, {0, 0, 0, 0, 0, 0, 0, 0, 0}},                 // grass, no objects
      {30, FL::kRoadRow, 0x80 | 64, {0, 0, 0, 0, 0, 0, 0, 0, 0}}, // 8 road sub-cells: the road bit
      {FL::kRoad7X, FL::kRoad7Y, 64, {0, 0, 0, 0, 0, 0, 0, 0, 0}},  // 7 road sub-cells: no road bit
      {12, 102, 0, {0, 0, 0, 0, 0, 0, 0, 0, 0}},               // pond: nothing passable
      {27, 27, 64, {1, 1, 1, 100, 100, 100, 100, 100, 100}},   // a house
      {72, 21, 32, {0, 2, 0, 80, 80, 80, 26, 26, 26}},         // wood with a forest object, cover 8
      {71, 21, 32, {0, 0, 0, 0, 0, 0, 0, 0, 0}},               // wood floor without one
  };
  for (const auto& c : cases) {
    const BLOCKTABAIDATA& d = data(c.x, c.y);
    EXPECT_EQ(d.Passage[0], c.passage0) << c.x << "," << c.y;
    EXPECT_EQ(d.Passage[2], c.passage0) << c.x << "," << c.y;
    for (int k = 0; k < 9; ++k) EXPECT_EQ(d.AttribMax[k], c.attrib[k]) << c.x << "," << c.y << " column " << k + 1;
  }
  // The block's lowest height follows its height set.
  EXPECT_EQ(land.blocks[FL::blockOf(72, 21)].low, static_cast<uint16_t>(-1024 >> 8));
  EXPECT_EQ(land.blocks[FL::blockOf(5, 5)].low, 0);
}

TEST_F(BlockMapsTest, ObjectAttributeRows) {
  struct Case {
    int cls, attribute, index;
    bool logged;
  } cases[] = {{0, 0, 17, false}, {0, 1, 16, false}, {1, 0, 19, false}, {1, 1, 18, false}, {2, 0, 21, false},
               {2, 1, 20, false}, {3, 0, 22, false}, {3, 4, 4, false},  {0, 3, 3, false},  {5, 10, 10, false},
               {0, 2, 16, true},  {9, 60, 16, true}};
  for (const auto& c : cases) {
    VXFOBJECT o{};
    o.Class = c.cls;
    o.Attribute = c.attribute;
    const int before = LogEntryCount();
    CalcObjAtrbIndex(&o);
    EXPECT_EQ(o.AttribIndex, c.index) << c.cls << "/" << c.attribute;
    EXPECT_EQ(LogEntryCount() > before, c.logged) << c.cls << "/" << c.attribute;
    EXPECT_EQ(o.Value[3], _ObjectAttribute.Rows[c.index][4]);
  }
  EXPECT_NE(env.log().find("Unknown combination (Class: 0 Attrib: 2 Name: odd)"), std::string::npos);
}

TEST_F(BlockMapsTest, CellCostsOnTheFixture) {
  TUnit& u = _Unit[0];
  struct Case {
    int x, y, want;
  } cases[] = {
      {27, 27, COST_OBJECT},                // house
      {FL::kRidgeX + 1, 60, COST_STEEP},    // ridge
      {12, 102, COST_GROUND},               // pond
      {30, FL::kRoadRow, 256 / 19},         // road: factor 38 on passage 64
      {5, 5, 256 / 8},                      // grass: factor 16
      {72, 21, 256 / 4},                    // wood floor: cover 8 halves the passage
      {-5, -5, 256 / 8},                    // outside cells are clamped onto the map
      {FL::kRidgeX + 10, 60, 256 / 8},      // on the plateau
  };
  for (const auto& c : cases) EXPECT_EQ(GetCellMoveCost(&u, c.x, c.y), c.want) << c.x << "," << c.y;
  // Slopes: flat and road cells 0, the ridge steeper than a tank climbs.
  EXPECT_EQ(GlobalMap10.Slope[5 * 128 + 5], 0);
  EXPECT_GT(GlobalMap10.Slope[60 * 128 + FL::kRidgeX], 30);
}

TEST_F(BlockMapsTest, OccupiedCells) {
  TUnit& asking = _Unit[0];
  TUnit& other = _Unit[1];
  const int cell = 5 * 128 + 5;
  GlobalMap10.MovingObj[cell] = static_cast<uint8_t>(1 | (1 << 2));
  struct Case {
    const char* what;
    void (*set)(TUnit& asking, TUnit& other);
    int want;
  } cases[] = {
      {"living unit", [](TUnit&, TUnit&) {}, 32},
      {"wreck", [](TUnit&, TUnit& o) { o.State = 3; }, COST_OCCUPIED},
      {"cannot move", [](TUnit&, TUnit& o) { o.StatusCache[0] = 1; }, COST_OCCUPIED},
      {"yields", [](TUnit& a, TUnit&) { reinterpret_cast<uint8_t*>(&a)[0x355 + 1] = 1; }, COST_OCCUPIED},
      {"no route", [](TUnit&, TUnit& o) { o.CurrentWP[2] = 0xFFFF; }, COST_OCCUPIED},
      {"halted", [](TUnit&, TUnit& o) { reinterpret_cast<uint8_t*>(&o)[0x716] = 1; }, COST_OCCUPIED},
  };
  for (const auto& c : cases) {
    tank(0, 20, 20);
    tank(1, 5, 5);
    std::memset(reinterpret_cast<uint8_t*>(&asking) + 0x355, 0, 64);
    other.StatusCache[0] = 0;
    reinterpret_cast<uint8_t*>(&other)[0x716] = 0;
    c.set(asking, other);
    EXPECT_EQ(GetCellMoveCost(&asking, 5, 5), c.want) << c.what;
  }
}

// A context made once answers every cell as GetCellMoveCost does, and the two
// halves of "blocked" (ground, occupant) add up to its cost of 250 or more:
// every kind of cell, the map's edges, occupants that count and do not, each
// target class, leaders and followers.
TEST_F(BlockMapsTest, CostContextAndBlockedHalvesAgreeWithTheCellCost) {
  for (int i = 1; i < 4; ++i) tank(i, 20 + 3 * i, 70 + i);
  _Unit[2].State = 3;  // a wreck: its cells count
  for (int i = 1; i < 4; ++i) GlobalMap10.MovingObj[(70 + i) * 128 + 20 + 3 * i] = static_cast<uint8_t>(1 | i << 2);
  struct Setup {
    int targetClass, place, inFormation;
  } setups[] = {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {7, 0, 0}, {0, 1, 1}};
  int ground = 0, occupied = 0, open = 0;
  for (const Setup& c : setups) {
    TUnit& u = tank(0, 20, 20);
    u.TargetClass = static_cast<uint8_t>(c.targetClass);
    u.PlaceInPlatoon = static_cast<uint8_t>(c.place);
    u.InFormation = static_cast<uint8_t>(c.inFormation);
    TCellCostContext ctx;
    ASSERT_TRUE(MakeCellCostContext(&u, &ctx));
    for (int y = -3; y < FL::kSize + 3; ++y)
      for (int x = -3; x < FL::kSize + 3; ++x) {
        const int cost = GetCellMoveCost(&u, x, y);
        ASSERT_EQ(CellCostIn(ctx, x, y), cost) << x << "," << y << " class " << c.targetClass;
        const bool g = CellGroundBlockedIn(ctx, x, y), o = CellOccupiedBlockedIn(ctx, x, y);
        ASSERT_EQ(g || o, cost >= COST_BLOCKED) << x << "," << y << " class " << c.targetClass;
        if (cost == COST_OBJECT || cost == COST_STEEP || cost == COST_GROUND) { ASSERT_TRUE(g) << x << "," << y; }
        if (cost == COST_OCCUPIED) { ASSERT_TRUE(o && !g) << x << "," << y; }
        ground += g, occupied += o && !g, open += cost < COST_BLOCKED;
      }
  }
  EXPECT_GT(ground, 0);
  EXPECT_EQ(occupied, 5);  // the wreck's cell, once per setup
  EXPECT_GT(open, 0);
  TUnit typeless{};
  TCellCostContext none;
  EXPECT_FALSE(MakeCellCostContext(&typeless, &none));
}

// What the ground of a cell says may be kept only while the landscape
// generation stands: every summary made again moves it on.
TEST_F(BlockMapsTest, LandscapeGenerationMovesOnWithEverySummary) {
  const uint32_t first = LandscapeGeneration();
  _InitBlockTab(FL::blockOf(60, 50));
  const uint32_t second = LandscapeGeneration();
  EXPECT_NE(second, first);
  ShutDownScanScenario();
  InitScanScenario();
  EXPECT_NE(LandscapeGeneration(), second);
}

TEST_F(BlockMapsTest, UnitTypeFactorsAndFollowers) {
  UNITCSV* type = static_cast<UNITCSV*>(plat::arenaAlloc(sizeof(UNITCSV)));
  *type = *_Unit[0].Type;
  TUnit& u = _Unit[0];
  u.Type = type;
  type->MaxSpeedInt[0] = 0;
  EXPECT_EQ(GetCellMoveCost(&u, 30, FL::kRoadRow), COST_GROUND);  // road factor 0 on a road
  type->MaxSpeedInt[1] = 600;
  EXPECT_EQ(GetCellMoveCost(&u, 5, 5), 0);                        // v above 256
  u.PlaceInPlatoon = 1;
  u.InFormation = 1;
  EXPECT_EQ(GetCellMoveCost(&u, 5, 5), COST_FOLLOWER);
  EXPECT_EQ(GetCellMoveCost(&u, 12, 102), COST_GROUND);          // still impassable ground first
  u.Type = nullptr;
  EXPECT_EQ(GetCellMoveCost(&u, 5, 5), COST_GROUND);
  plat::arenaFree(type);
}

TEST_F(BlockMapsTest, CostWindowsAndSquares) {
  const TUnit& u = _Unit[0];
  std::vector<uint8_t> out(6 * 4, 0xAA);
  GetMoveCostRect((125 << 16) | 0x8000, 3 << 16, 6, 4, &u, out.data());
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 6; ++c) EXPECT_EQ(out[r * 6 + c], c < 3 ? 32 : COST_OUTSIDE) << r << "," << c;
  GetMoveCostRect(-(2 << 16), 26 << 16, 4, 1, &u, out.data());
  EXPECT_EQ(out[0], COST_OUTSIDE);
  EXPECT_EQ(out[1], COST_OUTSIDE);
  EXPECT_EQ(out[2], 32);
  struct Case {
    int x, y, n, blocked;
  } squares[] = {{26, 27, 0, 0}, {27, 27, 0, 1}, {28, 28, 2, 1}, {29, 29, 2, 0}, {29, 29, 4, 1}, {5, 5, 6, 0}};
  for (const auto& s : squares) EXPECT_EQ(IsSquareBlocked(&u, s.x, s.y, s.n), s.blocked) << s.x << " n " << s.n;
  // Spotting sums: one house within the square, column 4 for armour.
  EXPECT_EQ(SumBlockValueInSquare(&u, 27, 27, 2), 100);
  EXPECT_EQ(SumBlockValueInSquare(&u, 30, 30, 6), 400);
  EXPECT_EQ(SumBlockValueInSquare(&u, 0, 0, 2), 0);
}

TEST_F(BlockMapsTest, AreaIsFreeOnlyWithoutUnitsAndObstacles) {
  struct Case {
    int x0, y0, x1, y1, free;
  } cases[] = {{2, 2, 8, 8, 1}, {25, 25, 29, 29, 0}, {10, 100, 12, 102, 0}, {18, 18, 22, 22, 0}, {-4, -4, 4, 4, 1}};
  for (const auto& c : cases) EXPECT_EQ(IsAreaFree(0, c.x0, c.y0, c.x1, c.y1), c.free) << c.x0 << "," << c.y0;
  tank(5, 6, 4);  // one cell from the centre (5, 5)
  EXPECT_EQ(IsAreaFree(0, 2, 2, 8, 8), 0);
  EXPECT_EQ(IsAreaFree(5, 2, 2, 8, 8), 1);  // the unit itself does not count
  EXPECT_EQ(IsAreaFree(64, 2, 2, 8, 8), 0);
}

TEST_F(BlockMapsTest, HouseAddedLaterBlocksItsCell) {
  const TUnit& u = _Unit[0];
  EXPECT_EQ(GetCellMoveCost(&u, 60, 50), 32);
  land.addObject(60, 50, FL::kHouse);
  EXPECT_EQ(GetCellMoveCost(&u, 60, 50), 32);  // not told yet
  _InitBlockTab(FL::blockOf(60, 50));
  EXPECT_EQ(GetCellMoveCost(&u, 60, 50), COST_OBJECT);
  _InitBlockTab(-1);
  _InitBlockTab(FL::kSize * FL::kSize);  // outside the table: ignored
}

TEST_F(BlockMapsTest, DamagedTablesAreReadSafely) {
  const TUnit& u = _Unit[0];
  // An object chain that runs in a circle ends after one pass around the table.
  land.addObject(61, 50, FL::kHouse);
  land.addObject(61, 50, FL::kForest);
  MapBlock& b = land.blocks[FL::blockOf(61, 50)];
  land.chain[land.chain[b.objects].next].next = b.objects;
  _InitBlockTab(FL::blockOf(61, 50));
  EXPECT_EQ(GetCellMoveCost(&u, 61, 50), COST_OBJECT);
  // An object type beyond the table, a tile and a height set beyond theirs.
  land.chain[b.objects].object = 9999;
  b.ref = (4000u << 12) | 4000u;
  _InitBlockTab(FL::blockOf(61, 50));
  EXPECT_EQ(data(61, 50).Passage[0], 0);
  // A cell naming a block beyond the block count.
  land.cells[FL::blockOf(62, 50)].block = 20000;
  EXPECT_EQ(GetCellMoveCost(&u, 62, 50), COST_GROUND);
  EXPECT_EQ(CellBlockData(62, 50).Passage[0], 0);
  // A block count above the table's size is cut to it.
  ShutDownScanScenario();
  _mg.BlockCount = 1 << 20;
  InitScanScenario();
  EXPECT_NE(env.log().find("Block count 1048576 above 32768"), std::string::npos);
}

TEST_F(BlockMapsTest, GroundSpeedFollowsTerrainHealthAndIncline) {
  TUnit& u = _Unit[0];
  struct Case {
    int x, y;
    float incline;
    int want;
  } cases[] = {
      {5, 5, 0.0f, 16},                // full health, D 100, open ground (p 64), level: the cross-country speed
      {30, FL::kRoadRow, 0.0f, 38},    // road: the road speed
      {72, 21, 0.0f, 8},               // wood floor: half the passage
      {5, 5, -0.3f, 9},                // 0.6 x 16 = 9.6
      {5, 5, -0.6f, 3},                // 0.2 x 16 = 3.2
      {5, 5, 0.4f, 16},                // downhill: no change
      {12, 102, 0.0f, 0},              // pond
  };
  for (const auto& c : cases) {
    u.ActorMatrix[2][1] = c.incline;
    EXPECT_EQ(CalcUnitGroundSpeed(c.x, c.y, &u), c.want) << c.x << "," << c.y << " t " << c.incline;
  }
  u.ActorMatrix[2][1] = 0.0f;
  _mg.WeatherPercent = 50;
  EXPECT_EQ(CalcUnitGroundSpeed(5, 5, &u), 8);
  _ai.SpeedModExp0 = 50;  // driver factor 50 + 50 x skill / 100 with skill 100: 100
  EXPECT_EQ(CalcUnitGroundSpeed(5, 5, &u), 8);
  u.ExperienceValue = 0;  // driver skill 0: factor 50
  EXPECT_EQ(CalcUnitGroundSpeed(5, 5, &u), 4);
}

// A unit's ground speed keeps the passage of the cell it stands on from tick
// to tick; a block summarised again, another cell or another target class
// gives the new passage at once.
TEST_F(BlockMapsTest, GroundSpeedFollowsChangesOfTheCellItStandsOn) {
  TUnit& u = _Unit[0];
  EXPECT_EQ(CalcUnitGroundSpeed(5, 5, &u), 16);
  EXPECT_EQ(CalcUnitGroundSpeed(5, 5, &u), 16);
  land.blocks[FL::blockOf(5, 5)].ref = static_cast<uint32_t>(FL::kRoad) << 12;
  EXPECT_EQ(CalcUnitGroundSpeed(5, 5, &u), 16);  // not told yet: the summary still says grass
  _InitBlockTab(FL::blockOf(5, 5));
  EXPECT_EQ(CalcUnitGroundSpeed(5, 5, &u), 38);  // now a road
  EXPECT_EQ(CalcUnitGroundSpeed(12, 102, &u), 0);  // the pond
  land.blocks[FL::blockOf(6, 5)].ref = static_cast<uint32_t>(FL::kPond) << 12;
  _InitBlockTab(FL::blockOf(6, 5));
  u.TargetClass = 2;  // every class reads the same tiles, but its own entry
  EXPECT_EQ(CalcUnitGroundSpeed(6, 5, &u), 0);
  EXPECT_EQ(CalcUnitGroundSpeed(5, 5, &u), 38);
  TUnit copy = u;  // outside the unit table: nothing is kept for it
  EXPECT_EQ(CalcUnitGroundSpeed(6, 5, &copy), 0);
}

TEST_F(BlockMapsTest, CoarseFlagsAndOtherMaps) {
  ASSERT_EQ(GlobalMap80.Width, 16);
  ASSERT_EQ(GlobalMap80.Size, 256);
  auto flag = [](int cx, int cy) { return GlobalMap80.Flags[(cy / 8) * 16 + cx / 8]; };
  EXPECT_EQ(flag(2, 2), 0);      // open grass
  EXPECT_EQ(flag(10, 100), 3);   // the pond group is rough
  EXPECT_EQ(flag(72, 24), 2);    // dense wood
  EXPECT_EQ(flag(100, 60), 3);   // ridge
  EXPECT_EQ(flag(40, 40), 0);    // one house in this group
  struct Dir {
    int dx, dy;
  } dirs[] = {{10, 0}, {-32, -32}, {31, 31}, {0, -7}, {-3, 12}};
  for (const auto& d : dirs) {
    const TDirection& e = DirectionTable[(d.dy + 32) * 64 + (d.dx + 32)];
    uint16_t angle = 0;
    uint32_t length = 0;
    GetAngleAndDistance(d.dx * 256, d.dy * 256, &angle, &length);
    EXPECT_EQ(e.Angle, angle) << d.dx << "," << d.dy;
    EXPECT_EQ(e.Length, length >> 8) << d.dx << "," << d.dy;
  }
  const uint32_t* smoke = _mg.lpSmokeMap;
  ASSERT_NE(smoke, nullptr);
  EXPECT_EQ(smoke[0], 0x80000000u);
  EXPECT_EQ(smoke[128 * 128 - 1], 0x80000000u);
  EXPECT_EQ(_mg.SmokeMapWidth, 128);
  EXPECT_EQ(reinterpret_cast<const int32_t*>(_mg.ScenMulTab.get())[5], 5 * 128);
  ShutDownScanScenario();
  EXPECT_EQ(_BlockTabAIData, nullptr);
  EXPECT_EQ(_mg.lpSmokeMap.get(), nullptr);
  EXPECT_EQ(LiveBlockCount(), liveBeforeScan);
  InitScanScenario();
}

// A slow unit (the demo's foot squad, 6/5) on a cell with a passage whose
// scaled value is 1 or less costs COST_GROUND in full; the ground half of
// "blocked" must say so too.
TEST_F(BlockMapsTest, GroundHalfAgreesForSlowUnitTypes) {
  TUnit& u = _Unit[0];
  u.Type = &_UnitCSV[0][UnitNameToCSVIndex("GrenSquad", 0)];
  TCellCostContext ctx;
  ASSERT_TRUE(MakeCellCostContext(&u, &ctx));
  int mismatches = 0, firstX = -1, firstY = -1;
  for (int y = 0; y < FL::kSize; ++y)
    for (int x = 0; x < FL::kSize; ++x) {
      const bool full = GetCellMoveCost(&u, x, y) >= COST_BLOCKED;
      const bool halves = CellGroundBlockedIn(ctx, x, y) || CellOccupiedBlockedIn(ctx, x, y);
      if (full != halves && mismatches++ == 0) firstX = x, firstY = y;
    }
  EXPECT_EQ(mismatches, 0) << "first at " << firstX << "," << firstY << " cost "
                           << GetCellMoveCost(&u, firstX, firstY);
}

}  // namespace
