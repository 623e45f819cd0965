/*
 * Checks the table of timed shell impacts: how barrages, single impacts and network impacts enter
 * it, when they fire, and what is published. A test fills the table, moves the mission clock by
 * hand, calls vxFireDueImpact once per frame and reads the sounds, effects and blasts recorded by
 * the fixture. Generator, clock, game type and queues are shared globals. Seed and time must be
 * set before a barrage is scheduled, because its positions and due times are fixed at that moment.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "ai/SarvathAI.h"
#include "ai/core/GlobalRecords.h"
#include "engine/core/AIRecordAccess.h"
#include "engine/host/HostNeighbours.h"
#include "engine/host/Impacts.h"
#include "engine/host/sim/Simulation.h"
#include "engine/host/sim/TimedImpacts.h"
#include "engine/scape/Landscape.h"

namespace {

// The generator written out again, so the module's draws are checked against
// an independent copy of the sequence.
struct Lcg {
  uint32_t seed;
  uint32_t next(uint32_t n) {
    seed = seed * 1103515245u + 12345u;
    return (seed >> 16) % n;
  }
};

struct Fired {
  std::string what;
  int number;
};

// A 40 x 40 map of its own, two guns and three shells for nation 0, and the
// sound and effect entries recorded.
class Impacts : public ::testing::Test {
 protected:
  // The map header followed by four bytes for each of the 40 x 40 tiles, zeroed by the vector.
  // SetUp points scapeMap into this buffer.
  std::vector<uint8_t> mapBytes = std::vector<uint8_t>(sizeof(ScapeMap) + 40 * 40 * 4);
  GUNCSV guns[2]{};
  AMMOCSV ammo[3]{};
  std::vector<Fired> fired;
  std::vector<int32_t> blasts;
  ScapeMap* savedMap = nullptr;
  std::function<void(int32_t, int32_t, int32_t)> savedBlast;

  void SetUp() override {
    savedMap = scapeMap;
    scapeMap = reinterpret_cast<ScapeMap*>(mapBytes.data());
    scapeMap->width = scapeMap->height = 40;
    _GunCSV[0] = guns;
    _GunCSVCnt[0] = 2;
    _AmmoCSV[0] = ammo;
    _AmmoCSVCnt[0] = 3;
    ammo[0].AmmoKind = 1;  // HE
    ammo[0].ImpactEffect = 12;
    ammo[0].SizeA = 8.0f;
    ammo[1].AmmoKind = 4;  // smoke
    ammo[1].ImpactEffect = 33;
    ammo[2].AmmoKind = 1;
    ammo[2].ImpactEffect = 7;
    _GameType = GAME_SINGLE;
    _Timing[TIM_MISSION_TIME] = 0;
    _LocalImpact.Count = 0;
    _NetImpact.Count = 0;
    vxClearImpacts();
    SoundNeighbours sound;
    sound.playEffectAt = [this](int n, int32_t, int32_t, int32_t, int) { fired.push_back({"sound", n}); };
    vxInstallSoundNeighbours(sound);
    SceneNeighbours scene;
    scene.spawnEffect = [this](int k, int32_t, int32_t, int32_t) { fired.push_back({"effect", k}); };
    vxInstallSceneNeighbours(scene);
    savedBlast = vxImpactBlast;
    vxImpactBlast = [this](int32_t, int32_t, int32_t r) { blasts.push_back(r); };
  }
  void TearDown() override {
    // The recorders capture this fixture, and the map, gun and shell tables are its members. The
    // globals that refer to them must let go before it is destroyed.
    vxClearHostNeighbours();
    vxImpactBlast = savedBlast;
    scapeMap = savedMap;
    _GunCSV[0] = nullptr;
    _GunCSVCnt[0] = 0;
    _AmmoCSV[0] = nullptr;
    _AmmoCSVCnt[0] = 0;
    _LocalImpact.Count = 0;
    _NetImpact.Count = 0;
    _Timing[TIM_MISSION_TIME] = 0;
    vxClearImpacts();
  }
  // An entry is taken when its ammo pointer is set; null marks it free.
  static int used() {
    int n = 0;
    for (const vxTimedImpact& t : timedImpacts) n += t.ammo != nullptr;
    return n;
  }
};

TEST(Random, SequenceFromLoadAndDegenerateRanges) {
  vxSeedRandom(kRandomStartSeed);
  const uint32_t expected[] = {65, 6, 23, 78, 32};
  for (uint32_t e : expected) EXPECT_EQ(vxRandom(100), e);
  for (int i = 0; i < 50; ++i) EXPECT_EQ(vxRandom(1), 0u);
  const uint32_t before = vxRandomSeed();
  EXPECT_EQ(vxRandom(0), 0u);  // no division by zero, but still a draw
  EXPECT_NE(vxRandomSeed(), before);
}

// A tile is 0x400000 sub-units wide, with offsets from -0x200000 to 0x1FFFFF. Passing the upper
// edge lowers tile x but raises tile y. In the fourth case 0xA00000 takes three steps of 0x400000,
// which gives -0x200000 and x = 5 - 3 = 2. Clamping to 0..39 comes last and leaves the offsets
// alone.
TEST_F(Impacts, LocalImpactIsNormalisedAndClampedKeepingSubOffsets) {
  struct Case {
    int32_t tx, ty, sx, sy;
    int32_t ex, ey, esx, esy;
  } cases[] = {
      {5, 5, 0x200000, 0, 4, 5, -0x200000, 0},                  // x edge: tile x - 1
      {5, 5, 0, 0x200000, 5, 6, 0, -0x200000},                  // y edge: tile y + 1
      {5, 5, -0x200001, -0x200001, 6, 4, 0x1FFFFF, 0x1FFFFF},   // below the lower edges
      {5, 5, 0x200000 + 2 * 0x400000, 0, 2, 5, -0x200000, 0},   // several tiles at once
      {-3, 50, 0x100, 0x200, 0, 39, 0x100, 0x200},              // off the map: edge tile
      {0, 0, 0x200000, 0, 0, 0, -0x200000, 0},                  // normalised off, then clamped
  };
  for (const Case& c : cases) {
    _LocalImpact.Count = 0;
    EXPECT_EQ(vxQueueLocalImpact(c.tx, c.ty, c.sx, c.sy, 1, 2, 3, 0), 0);
    ASSERT_EQ(_LocalImpact.Count, 1);
    const int32_t* d = _LocalImpact.Impact[0].Data;
    EXPECT_EQ(d[0], c.ex) << c.tx << "," << c.ty;
    EXPECT_EQ(d[1], c.ey) << c.tx << "," << c.ty;
    EXPECT_EQ(d[2], c.esx) << c.tx << "," << c.ty;
    EXPECT_EQ(d[3], c.esy) << c.tx << "," << c.ty;
    // Gun, shell, shooter and nation take one byte each, lowest first: 1 + 2 * 256 + 3 * 65536 =
    // 197121.
    EXPECT_EQ(d[4], 1 | 2 << 8 | 3 << 16);
  }
}

TEST_F(Impacts, AddedImpactFiresOnlyAfterTheClockMovesAndTableKeepsItsLastEntry) {
  // An added impact is stamped one tick before the current time and fires once the clock is past
  // its stamp. At time 0 the stamp stays 0 rather than wrapping below it, so the impact waits for
  // time 1. At 500 the stamp is 499 and the impact is due at once.
  vxAddTimedImpact(3, 4, 0, 0, 1, 0, 7, 0);
  ASSERT_EQ(used(), 1);
  EXPECT_EQ(timedImpacts[0].dueTime, 0u);
  EXPECT_EQ(timedImpacts[0].gun, &guns[1]);
  EXPECT_EQ(timedImpacts[0].shooter, 7);
  vxFireDueImpact();
  EXPECT_EQ(used(), 1);  // mission time 0: not yet
  _Timing[TIM_MISSION_TIME] = 1;
  vxFireDueImpact();
  EXPECT_EQ(used(), 0);

  _Timing[TIM_MISSION_TIME] = 500;
  vxAddTimedImpact(3, 4, 0, 0, 0, 0, 1, 0);
  EXPECT_EQ(timedImpacts[0].dueTime, 499u);
  for (int i = 0; i < 120; ++i) vxAddTimedImpact(3, 4, 0, 0, 0, 0, 1, 0);
  EXPECT_EQ(used(), 99);  // the rest dropped, entry 99 never chosen
  EXPECT_EQ(timedImpacts[99].ammo, nullptr);
  vxAddTimedImpact(3, 4, 0, 0, 0, 9, 1, 0);  // no such shell
  // A full table would drop the impact anyway. Only the repeat on an empty table shows that shell
  // 9 of three is refused.
  vxClearImpacts();
  vxAddTimedImpact(3, 4, 0, 0, 0, 9, 1, 0);
  EXPECT_EQ(used(), 0);
}

TEST_F(Impacts, BarrageLayoutFollowsTheGeneratorWithAndWithoutScatter) {
  for (uint32_t seed : {0x1234u << 1, kRandomStartSeed}) {  // even: in order; odd: scattered
    vxClearImpacts();
    _Timing[TIM_MISSION_TIME] = 10000;
    vxSeedRandom(seed);
    vxScheduleBarrage(0, &guns[0], &ammo[0], 4, 5, 10, 12, 20, 22);
    ASSERT_EQ(used(), 20);
    // The copy has to draw in the module's order: a salvo slot if scattered, then the x offset,
    // then the y offset. That is 40 draws for 20 shells in order and 60 when scattered; the seed
    // compared at the end catches one too many or too few.
    Lcg g{seed};
    const bool scatter = seed & 1;
    const int64_t rowStep = 11 * 65536 / 1;  // rows = 20 / 11 = 1
    int e = 0;
    for (int s = 0; s < 4; ++s)
      for (int i = 0; i < 5; ++i, ++e) {
        // Slots fill the 11-tile-wide rectangle row by row. In order, shell 11 (s = 2, i = 1) gets
        // column 0 of row 1, 11 tiles on from y = 12. The random offset is at most an eighth of a
        // tile either way, so the shell lands in tile 22 or 23.
        const int64_t slot = scatter ? int64_t{g.next(4)} * 5 + i : s * 5 + i;
        const int64_t x = (slot % 11) * 65536 + (int64_t{g.next(0x3FFF)} - 0x2000);
        const int64_t y = (slot / 11) * rowStep + (int64_t{g.next(0x3FFF)} - 0x2000);
        const vxTimedImpact& t = timedImpacts[e];
        SCOPED_TRACE("seed " + std::to_string(seed) + " shell " + std::to_string(e));
        // Salvos are 3000 apart and the shells within one 100 apart: the first is due at 13000,
        // the last at 10000 + 12000 + 400 = 22400.
        EXPECT_EQ(t.dueTime, 10000u + 3000u * (s + 1) + 100u * i);
        EXPECT_EQ(t.tileX, 10 + (x >> 16));
        EXPECT_EQ(t.tileY, 12 + (y >> 16));
        EXPECT_EQ(t.subX, (x & 0xFFFF) << 6);
        EXPECT_EQ(t.subY, (y & 0xFFFF) << 6);
        EXPECT_EQ(t.barrage, 1);
        EXPECT_EQ(t.shooter, -1);
        if (!scatter && slot >= 11) { EXPECT_GE(t.tileY, 22); }  // one row step on: past the last row
      }
    EXPECT_EQ(vxRandomSeed(), g.seed);
  }
}

TEST_F(Impacts, ReversedRectangleMatchesTheOrderedOneAndStaysOnTheMap) {
  vxSeedRandom(2);
  vxScheduleBarrage(0, &guns[0], &ammo[0], 2, 3, 20, 22, 10, 12);
  std::vector<vxTimedImpact> reversed(timedImpacts, timedImpacts + 6);
  vxClearImpacts();
  // The same seed again makes both barrages draw alike, so a difference could come only from the
  // order of the corners.
  vxSeedRandom(2);
  vxScheduleBarrage(0, &guns[0], &ammo[0], 2, 3, 10, 12, 20, 22);
  for (int e = 0; e < 6; ++e) {
    EXPECT_EQ(reversed[e].tileX, timedImpacts[e].tileX);
    EXPECT_EQ(reversed[e].tileY, timedImpacts[e].tileY);
  }
  vxClearImpacts();
  vxScheduleBarrage(0, &guns[0], &ammo[0], 5, 8, -30, -5, 60, 70);
  for (const vxTimedImpact& t : timedImpacts)
    if (t.ammo) {
      EXPECT_GE(t.tileX, 0);
      EXPECT_LT(t.tileX, 40);
      EXPECT_GE(t.tileY, 0);
      EXPECT_LT(t.tileY, 40);
    }
}

TEST_F(Impacts, BarrageStopsAtItsEntriesAndIgnoresEmptyOrders) {
  vxScheduleBarrage(0, &guns[0], &ammo[0], 0, 5, 0, 0, 3, 3);
  vxScheduleBarrage(0, &guns[0], &ammo[0], 4, 0, 0, 0, 3, 3);
  EXPECT_EQ(used(), 0);
  // Of 120 shells ordered, 22 are dropped. A barrage this long stops before entry 98, although
  // single impacts may still fill that one.
  vxScheduleBarrage(0, &guns[0], &ammo[0], 10, 12, 0, 0, 9, 9);
  EXPECT_EQ(used(), 98);  // entries 0 to 97
  EXPECT_EQ(timedImpacts[98].ammo, nullptr);
  // A barrage that starts in entry 98 lays that one shell only.
  vxScheduleBarrage(0, &guns[0], &ammo[0], 3, 3, 0, 0, 9, 9);
  EXPECT_EQ(used(), 99);
  EXPECT_NE(timedImpacts[98].ammo, nullptr);
}

TEST_F(Impacts, DueImpactsFireOneAFrameAndSmokeDoesNotBlast) {
  vxSeedRandom(2);
  vxScheduleBarrage(0, &guns[0], &ammo[0], 4, 5, 10, 12, 20, 22);
  vxFireDueImpact();
  EXPECT_TRUE(fired.empty());  // nothing is due yet
  _Timing[TIM_MISSION_TIME] = 100000;
  // The last shell was due at 12400, so all 20 are overdue, yet each call takes just one. Every
  // shell records a sound and an effect, hence 40 entries, and one blast.
  for (int frame = 1; frame <= 20; ++frame) {
    vxFireDueImpact();
    EXPECT_EQ(used(), 20 - frame);
  }
  ASSERT_EQ(fired.size(), 40u);
  EXPECT_EQ(fired[0].what, "sound");
  EXPECT_EQ(fired[0].number, 12);
  EXPECT_EQ(fired[1].what, "effect");
  EXPECT_EQ(fired[1].number, 12);
  EXPECT_EQ(blasts.size(), 20u);
  EXPECT_EQ(blasts[0], vxAmmoRadius(&ammo[0]));

  fired.clear();
  blasts.clear();
  vxAddTimedImpact(3, 4, 0, 0, 0, 1, 2, 0);  // smoke
  vxFireDueImpact();
  EXPECT_TRUE(blasts.empty());
  ASSERT_EQ(fired.size(), 2u);
  EXPECT_EQ(fired[0].number, 33);
  EXPECT_EQ(fired[1].number, 33);
}

TEST_F(Impacts, FiredBarrageIsPublishedInNetworkGamesOnly) {
  vxPlayerUnit = 4;
  // A single-player game with the recording flag publishes its barrage too.
  for (int gameType : {GAME_SINGLE, GAME_NETWORK, GAME_SINGLE | GAME_RECORDING}) {
    _LocalImpact.Count = 0;
    _GameType = gameType;
    vxSeedRandom(2);
    _Timing[TIM_MISSION_TIME] = 0;
    vxScheduleBarrage(0, &guns[1], &ammo[2], 1, 1, 5, 5, 5, 5);
    _Timing[TIM_MISSION_TIME] = 5000;
    vxFireDueImpact();
    if (gameType == GAME_SINGLE) {
      EXPECT_EQ(_LocalImpact.Count, 0);
      continue;
    }
    ASSERT_EQ(_LocalImpact.Count, 1) << gameType;
    // The barrage itself has shooter -1, so the player's unit 4 goes out as the shooter, beside
    // gun 1 and shell 2.
    EXPECT_EQ(_LocalImpact.Impact[0].Data[4], 1 | 2 << 8 | 4 << 16);
  }
  // An added impact goes out while recording, not in a plain network game.
  _LocalImpact.Count = 0;
  _GameType = GAME_NETWORK;
  _Timing[TIM_MISSION_TIME] = 10;
  vxAddTimedImpact(3, 4, 0, 0, 0, 0, 2, 0);
  vxFireDueImpact();
  EXPECT_EQ(_LocalImpact.Count, 0);
  vxPlayerUnit = -1;
}

TEST_F(Impacts, ReceivedImpactsAreCheckedNormalisedAndQueued) {
  auto put = [](int32_t tx, int32_t ty, int32_t sx, int32_t sy, int gun, int am, int shooter, int nation) {
    int32_t* d = _NetImpact.Impact[_NetImpact.Count++].Data;
    d[0] = tx, d[1] = ty, d[2] = sx, d[3] = sy;
    d[4] = gun | am << 8 | shooter << 16 | nation << 24;
  };
  _Timing[TIM_MISSION_TIME] = 50;
  // Normalised as local impacts are: an offset on the upper x edge turns tile 8 into tile 7 at
  // -0x200000.
  put(8, 9, 0x200000, 0, 1, 2, 3, 0);
  put(8, 9, 0, 0, 1, 200, 3, 0);   // no such shell: dropped
  put(90, -9, 0, 0, 0, 0, 5, 0);   // beyond the map: edge tile
  vxDrainNetImpacts();
  EXPECT_EQ(_NetImpact.Count, 0);
  ASSERT_EQ(used(), 2);
  // Taken from the back of the queue.
  EXPECT_EQ(timedImpacts[0].tileX, 39);
  EXPECT_EQ(timedImpacts[0].tileY, 0);
  EXPECT_EQ(timedImpacts[1].tileX, 7);
  EXPECT_EQ(timedImpacts[1].subX, -0x200000);
  EXPECT_EQ(timedImpacts[1].ammo, &ammo[2]);
  EXPECT_EQ(timedImpacts[1].shooter, 3);
  EXPECT_EQ(timedImpacts[1].dueTime, 49u);
}

TEST_F(Impacts, InstalledEntriesDrainAndClearTheTable) {
  // Removes the fixture's recorders first, so the drain and clear entries called below are those
  // that vxInstallSimulation sets.
  vxClearHostNeighbours();
  vxInstallSimulation();
  int32_t* d = _NetImpact.Impact[_NetImpact.Count++].Data;
  d[0] = 8, d[1] = 9, d[2] = 0, d[3] = 0, d[4] = 1 | 2 << 8 | 3 << 16;
  vxNeighbour(hostNeighbours.mapScreen.drainNetImpacts);
  EXPECT_EQ(used(), 1);
  vxNeighbour(hostNeighbours.mapScreen.clearImpacts);
  EXPECT_EQ(used(), 0);
}

}  // namespace
