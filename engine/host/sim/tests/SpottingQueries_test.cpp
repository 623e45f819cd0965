/*
 * Checks the queries on _SpottingMatrix (who spots, sees or knows whom) and the target cycle that
 * picks an enemy by distance or by threat. A test sets matrix bits and contact bytes by hand,
 * calls a query or a mark, next or previous operation, and compares the result, mostly through
 * targetCycle. The matrix, _Unit, vxPlayerUnit and targetCycle are globals, so the fixture sets
 * them afresh before each test.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "ai/core/GlobalRecords.h"
#include "ai/core/UnitRecords.h"
#include "ai/data/CSVRecords.h"
#include "engine/core/AIRecordAccess.h"
#include "engine/host/Commands.h"
#include "engine/host/sim/Simulation.h"
#include "engine/host/sim/SpottingQueries.h"
#include "engine/scape/UnitActors.h"
#include "engine/scape/vxscape.h"
#include "platform/Platform.h"

namespace {

// Player 0 (side 0) with friend 6; enemies 1 to 5 on side 1, placed round
// the player. The selections are recorded as null or not.
class Targets : public ::testing::Test {
 protected:
  UNITCSV* type = nullptr;
  TContact* contacts = nullptr;
  std::vector<bool> selected;
  void SetUp() override {
    AllocSCNArrays();
    type = static_cast<UNITCSV*>(plat::arenaCalloc(sizeof(UNITCSV)));
    contacts = static_cast<TContact*>(plat::arenaCalloc(64 * sizeof(TContact)));
    std::memset(_SpottingMatrix, 0, sizeof _SpottingMatrix);
    place(0, 0, 0, 0);
    place(6, 0, 0, 0);
    const int32_t spots[][3] = {{1, 3, 4}, {2, 0, 5}, {3, 5, 0}, {4, -3, -4}, {5, 10, 10}};  // distances 5, 5, 5, 5, 14
    for (const auto& s : spots) place(s[0], 1, s[1], s[2]);
    _Unit[0].ContactTable = contacts;
    vxPlayerUnit = 0;
    targetCycle = {};
    vxTargetSelect = [this](ScapeActor* a) { selected.push_back(a != nullptr); };
  }
  void TearDown() override {
    // The recorder captures this fixture, so it must go first: a later selection would write into
    // a destroyed vector.
    vxTargetSelect = nullptr;
    vxPlayerUnit = -1;
    std::memset(_SpottingMatrix, 0, sizeof _SpottingMatrix);
    ShutDownSCNFile();
    plat::arenaFree(type);
    plat::arenaFree(contacts);
  }
  // One tile is 1024 position units. The player stands 100 tiles above the 0x8000 base, which
  // leaves room for negative offsets: unit 4 at -3 gets PosX 32768 + 97 * 1024 = 132096.
  void place(int i, int side, int32_t tilesX, int32_t tilesY) {
    _Unit[i].State = 1;
    _Unit[i].Type = type;
    _Unit[i].Nation = static_cast<decltype(_Unit[i].Nation)>(side);
    _Unit[i].PosX = 0x8000 + (100 + tilesX) * 1024;
    _Unit[i].PosY = 0x8000 + (100 + tilesY) * 1024;
  }
  // The threat is the signed top byte of Word[3]. Going through uint8_t drops the sign extension,
  // so -5 becomes 0xFB and the word 0xFB000000.
  void threat(int n, int8_t v) { contacts[n].Word[3] = static_cast<int32_t>(static_cast<uint32_t>(uint8_t(v)) << 24); }
};

TEST_F(Targets, MatrixQueriesReadTheirBits) {
  _SpottingMatrix[0][1] = 0x01;
  _SpottingMatrix[0][2] = 0x02 | 0x04;
  _SpottingMatrix[1][0] = 0x00100000;
  _SpottingMatrix[1][2] = 0x04000000;
  // The friend gets the same bit as the spotted enemy, so the 0 that vxUnitSpotsActor gives for it
  // below comes from its side, not from an empty entry.
  _SpottingMatrix[0][6] = 0x01;
  struct Case {
    const char* what;
    int got, expected;
  } cases[] = {
      {"player spots 1", vxPlayerSpotsUnit(1), 1},
      {"player spots 2", vxPlayerSpotsUnit(2), 0},
      {"sight 2", vxPlayerHasLineOfSight(2), 1},
      {"sight 1", vxPlayerHasLineOfSight(1), 0},
      {"knows 2", vxPlayerKnowsUnit(2), 1},
      {"knows 3", vxPlayerKnowsUnit(3), 0},
      {"knows own side", vxPlayerKnowsUnit(6), 1},
      {"spot level 1->0", vxUnitSpotLevelSet(1, 0), 1},
      {"spot level 1->2", vxUnitSpotLevelSet(1, 2), 0},
      {"sees 1->2", vxUnitSees(1, 2), 1},
      {"sees 1->0", vxUnitSees(1, 0), 0},
      {"outside the table", vxUnitSpotLevelSet(64, 0), 0},
  };
  for (const Case& c : cases) EXPECT_EQ(c.got, c.expected) << c.what;

  uint8_t known[64];
  // The filler 7 shows that the call also writes the entries of units that are not known, such as
  // 2 and 40.
  std::memset(known, 7, sizeof known);
  vxSideKnownUnits(0, known);
  EXPECT_EQ(known[0], 1);
  EXPECT_EQ(known[6], 1);
  EXPECT_EQ(known[1], 1);  // spotted by the player
  EXPECT_EQ(known[2], 0);  // only in view, not spotted
  EXPECT_EQ(known[40], 0);
  EXPECT_EQ(vxUnitSpotsActor(0, nullptr), 0);

  // Actors: spotted enemy, friend, unspotted enemy, no unit.
  auto* actor = static_cast<ScapeActor*>(plat::arenaCalloc(sizeof(ScapeActor)));
  auto* local = static_cast<ActorLocalData*>(plat::arenaCalloc(sizeof(ActorLocalData)));
  actor->owner = local;
  const int32_t units[][2] = {{1, 1}, {6, 0}, {3, 0}};
  for (const auto& u : units) {
    local->unitIndex = u[0];
    EXPECT_EQ(vxUnitSpotsActor(0, actor), u[1]) << u[0];
  }
  actor->owner = nullptr;
  EXPECT_EQ(vxUnitSpotsActor(0, actor), 0);
  plat::arenaFree(local);
  plat::arenaFree(actor);
}

TEST_F(Targets, NoSpottedEnemyMarksNothing) {
  _SpottingMatrix[0][6] = 0x01;  // a friend does not count
  targetCycle.mode = kTargetByThreat;
  vxMarkNearestTarget();
  EXPECT_EQ(targetCycle.mode, kTargetNone);
  ASSERT_EQ(selected.size(), 1u);
  EXPECT_FALSE(selected[0]);
  vxNextTarget();  // mode 0: nothing
  EXPECT_EQ(selected.size(), 1u);
}

// The table holds squared tile distances: 3 * 3 + 4 * 4 = 25 for units 1 to 4, 10 * 10 + 10 * 10 =
// 200 for unit 5, and -1 for the player and the friend. Among equal values the lower index comes
// first, so next runs 1, 2, 3, 4, 5 and back to 1.
TEST_F(Targets, EqualDistancesCycleByIndexAndWrap) {
  for (int j = 1; j <= 5; ++j) _SpottingMatrix[0][j] = 0x01;
  vxMarkNearestTarget();
  EXPECT_EQ(targetCycle.mode, kTargetByDistance);
  EXPECT_EQ(targetCycle.cycling, 1);
  EXPECT_EQ(targetCycle.table[5], 200);
  EXPECT_EQ(targetCycle.table[0], -1);
  EXPECT_EQ(targetCycle.table[6], -1);
  const int forward[] = {2, 3, 4, 5, 1, 2};
  for (int e : forward) {
    vxNextTarget();
    EXPECT_EQ(targetCycle.cycling, e);
  }
  const int backward[] = {1, 5, 4, 3, 2, 1};
  for (int e : backward) {
    vxPreviousTarget();
    EXPECT_EQ(targetCycle.cycling, e);
  }
  // Spotting changes between commands are seen: 2 is lost, so next skips it.
  _SpottingMatrix[0][2] = 0;
  vxNextTarget();
  EXPECT_EQ(targetCycle.cycling, 3);
}

// Threats run from 10 to 50 by index, so unit 1 would win with 10. State 3 leaves its distance of
// 25 in place but turns its threat entry into -1, so marking starts at unit 2 with 20.
TEST_F(Targets, DestroyedEnemyCountsByDistanceOnly) {
  for (int j = 1; j <= 5; ++j) _SpottingMatrix[0][j] = 0x01;
  _Unit[1].State = 3;
  for (int j = 1; j <= 5; ++j) threat(j, static_cast<int8_t>(10 * j));
  vxFillTargetDistances();
  EXPECT_EQ(targetCycle.table[1], 25);
  vxMarkThreat();
  EXPECT_EQ(targetCycle.mode, kTargetByThreat);
  EXPECT_EQ(targetCycle.table[1], -1);
  EXPECT_EQ(targetCycle.table[4], 40);
  EXPECT_EQ(targetCycle.cycling, 2);  // the smallest threat value
  vxNextTarget();
  EXPECT_EQ(targetCycle.cycling, 3);
}

TEST_F(Targets, PreviousNeverTakesZeroOrNegativeValues) {
  for (int j = 1; j <= 3; ++j) _SpottingMatrix[0][j] = 0x01;
  threat(1, 0);
  threat(2, -5);
  threat(3, 7);
  vxMarkThreat();
  EXPECT_EQ(targetCycle.cycling, 2);  // -5 is the smallest candidate
  // Marking may start on a negative value, but stepping back accepts only values above zero. Of 0,
  // -5 and 7 that leaves unit 3 alone, so the second step stays there.
  vxPreviousTarget();
  EXPECT_EQ(targetCycle.cycling, 3);  // wraps to the largest; 0 is never taken
  vxPreviousTarget();
  EXPECT_EQ(targetCycle.cycling, 3);
  // A unit without a contact table gives -1, not a candidate.
  _Unit[0].ContactTable = nullptr;
  EXPECT_EQ(vxUnitLinkedValue(0, 3), -1);
}

TEST_F(Targets, FarUnitsDoNotWrapIntoNearOnes) {
  _SpottingMatrix[0][1] = _SpottingMatrix[0][5] = 0x01;
  // About 2.1 million tiles away, or 4.4e12 when squared. Cut to 32 bits, that could come out
  // below the 25 of unit 1.
  _Unit[5].PosX = 0x7FFF0000;  // far beyond 32-bit squares
  vxFillTargetDistances();
  EXPECT_GT(targetCycle.table[5], targetCycle.table[1]);
}

TEST_F(Targets, CommandsReachTheTargetOperations) {
  // Emptied first so that the calls below reach only what vxInstallSimulation put in, and again at
  // the end because the table is global.
  commandServices = {};
  vxInstallSimulation();
  for (int j = 1; j <= 5; ++j) _SpottingMatrix[0][j] = 0x01;
  commandServices.markEnemy();
  EXPECT_EQ(targetCycle.cycling, 1);
  commandServices.nextTarget(1);
  EXPECT_EQ(targetCycle.cycling, 2);
  commandServices.nextTarget(-1);
  EXPECT_EQ(targetCycle.cycling, 1);
  commandServices = {};
}

}  // namespace
