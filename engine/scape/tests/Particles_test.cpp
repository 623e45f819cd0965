// The particle system: the random ring, handles and pools, emission by rate
// and life, follow-ups and their serial, particle motion and animation,
// tank.pss read field by field, the sprite sheet and the missing files.
#include <algorithm>
#include <cstring>

#include "ScapeTestEnv.h"
#include "ai/core/GlobalRecords.h"
#include "engine/core/EngineState.h"
#include "engine/render/AlphaSprites.h"
#include "engine/render/ColourTables.h"
#include "engine/scape/Particles.h"
#include "engine/scape/ScapeNeighbours.h"

namespace {

// A tank.pss image written field by field at the offsets of the file.
struct PssImage {
  // Starts zeroed, so a field that a test doesn't write is read as 0: no follow-up, no child, life
  // 0.
  std::vector<uint8_t> bytes = std::vector<uint8_t>(kTankPssBytes, 0);
  void put32(int kind, size_t at, int32_t v) {
    uint8_t* p = &bytes[size_t(kind) * kEffectDefBytes + at];
    // Writes little-endian. The cast to unsigned makes the shift well defined for negative values,
    // so -1 becomes four 0xFF bytes.
    for (int k = 0; k < 4; ++k) p[k] = uint8_t(uint32_t(v) >> (8 * k));
  }
  // Writes a start pair and an end pair with the same bounds, 16 bytes in all, in the order start
  // min, start max, end min, end max.
  void range(int kind, size_t at, int32_t lo, int32_t hi) {
    put32(kind, at, lo), put32(kind, at + 4, hi), put32(kind, at + 8, lo), put32(kind, at + 12, hi);
  }
  void flat(int kind, size_t at, int32_t v) { range(kind, at, v, v); }
};

class ParticlesTest : public ScapeTest {
 protected:
  void SetUp() override {
    // The pools, random ring, definitions, sizes and wind are globals shared by the tests, so each
    // test sets them to known values before it runs.
    ASSERT_EQ(vxInitParticlePools(kEmitterCapacity, kParticleCapacity), 1);
    vxInitRandomTable();
    std::memset(effectDefs, 0, sizeof effectDefs);
    std::fill(std::begin(particleSizeTable), std::end(particleSizeTable), uint16_t(8));
    std::memset(&_Wind, 0, sizeof _Wind);
    engineScenario.realismSettings[47] = 0;
  }
  void TearDown() override {
    vxResetParticles();
    std::memset(effectDefs, 0, sizeof effectDefs);
    engineScenario.realismSettings[47] = 0;
  }
  // A failed ASSERT leaves just this helper; the calling test carries on.
  static void load(const PssImage& pss) { ASSERT_TRUE(vxReadEffectFile(pss.bytes.data(), pss.bytes.size())); }
  static std::vector<Particle*> live() {
    std::vector<Particle*> out;
    Particle* records = nullptr;
    uint16_t* links = nullptr;
    if (!vxGetParticleList(&records, &links)) return out;
    // Slot 0 is the list head and holds no particle, so real slots start at 1. The pointers lead
    // into the pool itself, which lets a test watch one particle over several steps.
    for (uint16_t s = links[0]; s != kListEnd; s = links[s]) out.push_back(&records[s]);
    return out;
  }
  static std::vector<EffectEmitter*> emitters() {
    std::vector<EffectEmitter*> out;
    const uint16_t* links = particleSystem.emitterPool.links;
    for (uint16_t s = links[0]; s != kListEnd; s = links[s]) out.push_back(&particleSystem.emitters[s]);
    return out;
  }
};

TEST_F(ParticlesTest, RingStartsWithItsSeedAndEveryDrawConsumesAValue) {
  EXPECT_EQ(vxRandNext(), 15934);
  EXPECT_EQ(vxRandNext(), 10297);
  EXPECT_EQ(vxRandRange(5, 5), 5);
  // The index names the last value drawn. Three draws leave it at 2, and from 1023 the next draw
  // goes back to entry 0, the 15934 seen first.
  EXPECT_EQ(vxRandomRingIndex(), 2) << "an empty range still draws";
  EXPECT_EQ(vxRandMod(0), 0);
  EXPECT_EQ(vxRandomRingIndex(), 3);
  // The ring wraps after 1024 draws and is never refilled.
  vxRandomRingIndex() = 1023;
  EXPECT_EQ(vxRandNext(), 15934);

  struct Case {
    int32_t a, b;
  } cases[] = {{10, 4}, {4, 10}, {-3, 3}, {0, 1}};
  // The bounds may come in either order and the larger one is left out, so {10, 4} gives 4 to 9
  // and {0, 1} can give nothing but 0.
  for (const Case& c : cases)
    for (int k = 0; k < 200; ++k) {
      const int32_t v = vxRandRange(c.a, c.b);
      EXPECT_GE(v, std::min(c.a, c.b)) << c.a << " " << c.b;
      EXPECT_LT(v, std::max(c.a, c.b)) << "never the larger bound";
    }
}

TEST_F(ParticlesTest, HandlesCarryASerialThatRunsOnOverAReset) {
  // A handle is the serial in the upper half and the pool slot in the lower: 0x10001 is serial 1
  // in slot 1. The reset frees slots but keeps the serial, so an old handle doesn't match a new
  // emitter in the same slot.
  EXPECT_EQ(vxSpawnEffect(0, 0, 0, 0, 0, 0, 0), 0x10001);
  EXPECT_EQ(vxSpawnEffect(0, 0, 0, 0, 0, 0, 0), 0x20002);
  EXPECT_EQ(vxResetParticles(), 1);
  EXPECT_EQ(vxLiveEmitterCount(), 0);
  EXPECT_EQ(vxSpawnEffect(0, 0, 0, 0, 0, 0, 0), 0x30001) << "slot 1 again, the serial runs on";
  // Only the low 16 bits name the kind.
  EXPECT_EQ(vxSpawnEffect(0x10003, 0, 0, 0, 0, 0, 0) & 0xffff, 2);
  EXPECT_EQ(particleSystem.emitters[2].kind, 3);
}

TEST_F(ParticlesTest, TheTenTwentyFifthEmitterGetsNoHandle) {
  // The mask keeps the kind within 0 to 63 while the loop fills the whole pool.
  for (int k = 0; k < kEmitterCapacity; ++k) ASSERT_NE(vxSpawnEffect(k & 63, 0, 0, 0, 0, 0, 0), 0) << k;
  EXPECT_EQ(vxSpawnEffect(1, 0, 0, 0, 0, 0, 0), 0);
  EXPECT_EQ(vxLiveEmitterCount(), kEmitterCapacity);
}

TEST_F(ParticlesTest, KindsOutsideTheTableAreIgnoredAndLogged) {
  for (int32_t kind : {64, 0xffff, -1, 1000}) {
    // Cleared for each kind so that the count of 1 belongs to this spawn alone.
    log_.lines.clear();
    EXPECT_EQ(vxSpawnEffect(kind, 0, 0, 0, 0, 0, 0), 0) << kind;
    EXPECT_EQ(log_.count("Error vxSpawnEffect"), 1) << kind;
  }
  EXPECT_EQ(vxLiveEmitterCount(), 0);
  // Follow-up and child kinds of the file are checked as it is read.
  PssImage pss;
  pss.put32(3, 196, 65);   // follow-up 64: outside
  pss.put32(3, 232, 200);  // child 199: outside
  pss.put32(4, 196, 64);   // follow-up 63: inside
  log_.lines.clear();
  load(pss);
  // The file stores the kind plus one and 0 means none, so a bad entry is turned into none. The
  // valid 64 stays in that form in the definition.
  EXPECT_EQ(effectDefs[3].followUp, 0);
  EXPECT_EQ(effectDefs[3].childEffect, 0);
  EXPECT_EQ(effectDefs[4].followUp, 64);
  EXPECT_EQ(log_.count("Error vxLoadParticleSystem"), 2);
}

TEST_F(ParticlesTest, LifeZeroReleasesItsRateAtOnceAndItsFollowUpKeepsTheSerial) {
  PssImage pss;
  pss.flat(5, 0, 4);       // rate 4: with life 0, four particles at once
  pss.flat(5, 64, 10);     // particles live 1 s
  pss.put32(5, 196, 7);    // follow-up kind 6
  // Lives are given in tenths of a second and kept in milliseconds, so 100 becomes the 10000
  // checked below.
  pss.put32(6, 16, 100), pss.put32(6, 20, 100);  // kind 6 lives 10 s
  load(pss);
  const int32_t parent = vxSpawnEffect(5, 0, 0, 0, 0, 0, 0);
  ASSERT_NE(parent, 0);
  vxStepParticles(16);
  EXPECT_EQ(vxLiveParticleCount(), 4);
  ASSERT_EQ(emitters().size(), 1u) << "it dies at the next step";
  vxStepParticles(16);
  ASSERT_EQ(emitters().size(), 1u);
  const EffectEmitter* follow = emitters()[0];
  EXPECT_EQ(follow->kind, 6);
  // The mask compares serials and leaves out the slot, which may differ. Sharing the serial is
  // what lets the parent's handle stop the follow-up.
  EXPECT_EQ(follow->handle & 0x7fff0000, parent & 0x7fff0000);
  // The life is still whole, so a follow-up is not aged in the step that creates it.
  EXPECT_EQ(follow->life, 10000);
  EXPECT_EQ(vxLiveParticleCount(), 4) << "kind 6 has rate 0";
  EXPECT_EQ(vxStopEffect(parent), 1) << "stopping the parent stops its follow-up";
  EXPECT_EQ(vxLiveEmitterCount(), 0);
  EXPECT_EQ(vxStopEffect(parent), 0);
}

TEST_F(ParticlesTest, AFollowUpCycleOfNegativeLivesAdvancesOneGenerationAStep) {
  PssImage pss;
  pss.put32(1, 16, -5), pss.put32(1, 20, -5), pss.put32(1, 196, 3);  // 1 -> 2
  pss.put32(2, 16, -5), pss.put32(2, 20, -5), pss.put32(2, 196, 2);  // 2 -> 1
  load(pss);
  vxSpawnEffect(1, 0, 0, 0, 0, 0, 0);
  // Kinds 1 and 2 name each other and live no time at all. Following the chain to its end within
  // one step would never finish, so a step may replace an emitter just once.
  for (int expect : {1, 2, 1}) {
    vxStepParticles(16);
    ASSERT_EQ(emitters().size(), 1u);
    EXPECT_EQ(emitters()[0]->kind, expect);
    EXPECT_EQ(emitters()[0]->life, 0) << "a negative life is taken as 0";
  }
}

TEST_F(ParticlesTest, RateFollowsTheFrameTimeAndTheRealismSwitchQuartersIt) {
  PssImage pss;
  // A rate of 1024 stands for one particle a millisecond, so 4096 over a 16 ms step gives 64, and
  // a quarter of that is 16.
  pss.flat(2, 0, 4096);  // four particles a millisecond
  pss.put32(2, 16, 10), pss.put32(2, 20, 10);
  pss.flat(2, 64, 10);
  std::fill_n(&pss.bytes[2 * kEffectDefBytes + 120], 10, uint8_t(255));
  load(pss);
  struct Case {
    uint8_t realism;
    int32_t particles;
  } cases[] = {{0, 64}, {1, 16}};
  for (const Case& c : cases) {
    // Without the reset the particles of the first case would be counted in the second.
    vxResetParticles();
    engineScenario.realismSettings[47] = c.realism;
    vxSpawnEffect(2, 0, 0, 0, 0, 0, 0);
    vxStepParticles(16);
    EXPECT_EQ(vxLiveParticleCount(), c.particles) << int(c.realism);
  }
}

TEST_F(ParticlesTest, ParticlesFlyFallAndDieWithTheirLife) {
  PssImage pss;
  pss.flat(1, 0, 1);       // one particle at once (life 0)
  pss.flat(1, 64, 1);      // 100 ms
  pss.flat(1, 96, 10);     // speed
  pss.flat(1, 80, 64);     // gravity
  pss.flat(1, 40, 3);      // sprite 3, no animation
  pss.put32(1, 56, -1);
  pss.put32(1, 228, 2);    // scale 2
  load(pss);
  particleSizeTable[3] = 5;
  vxSpawnEffect(1, 0x10000, 0x20000, 0x30000, 0, 0, 0);
  // A new particle's first step moves it by a random part of the frame: of 1 ms, none.
  vxStepParticles(1);
  ASSERT_EQ(live().size(), 1u);
  Particle& p = *live()[0];
  // Cone 0 around +y, no matrix: straight along y.
  EXPECT_EQ(p.vx, 0);
  // Speed 10 becomes 10 * 256 = 2560 in the velocity.
  EXPECT_EQ(p.vy, 2560);
  EXPECT_EQ(p.vz, 0);
  // The step that creates a particle doesn't take time off its life, so the full 100 ms remain
  // here.
  EXPECT_EQ(p.life, 100);
  // The upper half holds the scale and the lower half the table size times the scale: 5 * 2 = 10.
  EXPECT_EQ(p.sizeWord, 2 << 16 | 10);
  // The sprite number sits above bit 20, with the fraction used for animation below it.
  EXPECT_EQ(p.spritePosition >> 20, 3);
  vxStepParticles(40);
  // A step moves by velocity * ms / 4, here 2560 * 40 / 4 = 25600. Gravity changes vz by the same
  // rule, 64 * 40 / 4 = 640 downwards.
  EXPECT_EQ(p.y, 0x20000 + 2560 * 40 / 4);
  EXPECT_EQ(p.vz, -64 * 40 / 4);
  EXPECT_EQ(p.life, 60);
  vxStepParticles(40), vxStepParticles(40);  // life 60 -> 20 -> -20
  // A particle is removed in the step after its life has run out, so at -20 it still counts as
  // live.
  EXPECT_EQ(vxLiveParticleCount(), 1);
  vxStepParticles(40);
  EXPECT_EQ(vxLiveParticleCount(), 0);
}

TEST_F(ParticlesTest, WindAndDragActOnTheVelocity) {
  PssImage pss;
  pss.flat(1, 0, 1);
  pss.flat(1, 64, 100);
  pss.flat(1, 96, 10);
  pss.flat(1, 204, 32);   // drag
  load(pss);
  vxSpawnEffect(1, 0, 0, 0, 0, 0, 0);
  vxStepParticles(1);
  Particle& p = *live()[0];
  const uint16_t slot = uint16_t(&p - particleSystem.particles);
  // The pool slot picks one of four wind layers. The wind is set after the first step, so the
  // velocity at creation is free of it.
  _Wind.Layer[slot & 3].Current[0] = 160;
  vxStepParticles(16);
  // Wind adds 160 and drag then takes 32 off, leaving 128. With drag first, vx would still be 0
  // when its sign is looked at and the result would differ.
  EXPECT_EQ(p.vx, 160 * 16 / 16 - 32) << "wind, then drag against the new sign";
  EXPECT_EQ(p.vy, 2560 - 32);
  EXPECT_EQ(p.vz, 32) << "at or below 0 the drag pushes up";
}

TEST_F(ParticlesTest, LoopingAnimationRunsItsCycles) {
  PssImage pss;
  pss.flat(1, 0, 1);
  pss.flat(1, 64, 3);      // 300 ms
  pss.flat(1, 40, 10);     // sprites 10 .. 13
  pss.put32(1, 56, 13);
  pss.put32(1, 60, 3);     // three passes
  load(pss);
  vxSpawnEffect(1, 0, 0, 0, 0, 0, 0);
  vxStepParticles(1);
  Particle& p = *live()[0];
  EXPECT_EQ(p.loop, 1);
  // The order of operations matters because the division truncates: 3145728 / 300 is 10485, times
  // 3 passes gives 31455 per millisecond, while multiplying first would give 31457.
  EXPECT_EQ(p.spriteRate, (3 << 20) / 300 * 3);
  int wraps = 0, previous = p.spritePosition >> 20;
  for (int t = 0; t < 30; ++t) {
    vxStepParticles(10);
    const int sprite = p.spritePosition >> 20;
    EXPECT_GE(sprite, 10);
    EXPECT_LE(sprite, 13);
    wraps += sprite < previous;
    previous = sprite;
  }
  // Each pass takes about 100 ms of the 300. The truncated rate ends just short of the third wrap,
  // so both two and three are accepted.
  EXPECT_GE(wraps, 2);
  EXPECT_LE(wraps, 3);
}

TEST_F(ParticlesTest, ParticleLifeZeroAndWideConesNeverFault) {
  PssImage pss;
  pss.flat(1, 0, 8);
  pss.flat(1, 64, 0);      // life 0 with an animation: no division
  pss.put32(1, 56, 20);
  pss.range(1, 24, 200, 900);  // cone angles beyond the table
  pss.range(1, 96, 1, 50);
  pss.put32(1, 232, 3), pss.put32(1, 236, 65535);  // children at the longest interval
  load(pss);
  vxSpawnEffect(1, 0, 0, 0, 0, 0, 0);
  vxStepParticles(16);
  ASSERT_EQ(vxLiveParticleCount(), 8);
  // The rate is the sprite span divided by the life, so a life of 0 needs its own case and leaves
  // the sprite standing still.
  for (Particle* p : live()) EXPECT_EQ(p->spriteRate, 0);
  for (int t = 0; t < 4; ++t) vxStepParticles(16);
  EXPECT_LE(vxLiveEmitterCount(), 8) << "at most one child each: the timer never wraps round";
  EXPECT_EQ(vxLiveParticleCount(), 0);
}

TEST_F(ParticlesTest, ChildrenSpawnAtTheirIntervalWithNewSerials) {
  PssImage pss;
  pss.flat(1, 0, 1);
  pss.flat(1, 64, 10);       // 1000 ms
  pss.put32(1, 232, 3);      // child kind 2
  pss.put32(1, 236, 250);    // every 250 ms
  load(pss);
  const int32_t parent = vxSpawnEffect(1, 0, 0, 0, 0, 0, 0);
  vxStepParticles(1);
  // A step of 0 ms still retires the finished parent, so the emitters listed later can be only
  // children.
  vxStepParticles(0);  // the parent has gone; the particle stands at life 1000
  ASSERT_EQ(vxLiveParticleCount(), 1);
  for (int t = 0; t < 4; ++t) vxStepParticles(100);  // life 600
  std::vector<EffectEmitter*> children = emitters();
  ASSERT_EQ(children.size(), 1u) << "the child of 750 ms has run out, the one of 500 ms is new";
  EXPECT_EQ(children[0]->kind, 2);
  // A child takes a serial of its own, unlike a follow-up, so the parent's handle doesn't reach
  // it.
  EXPECT_NE(children[0]->handle & 0x7fff0000, parent & 0x7fff0000);
}

TEST_F(ParticlesTest, DirectionValuesTurnTheConeThroughTheEmitterMatrix) {
  int32_t m[9];
  vxEmitterMatrix(0, 0, 0, m);
  EXPECT_EQ(std::vector<int32_t>(m, m + 9), (std::vector<int32_t>{256, 0, 0, 0, 256, 0, 0, 0, 256}));
  vxEmitterMatrix(0, 0, 64, m);  // a quarter turn about z
  // Angles run to 256 for a full turn and 256 is also 1.0 in the matrix. Directions are multiplied
  // as row vectors: +y picks the second row, -256 0 0, which gives the vx of -2560 below.
  EXPECT_EQ(std::vector<int32_t>(m, m + 9), (std::vector<int32_t>{0, 256, 0, -256, 0, 0, 0, 0, 256}));
  PssImage pss;
  pss.flat(1, 0, 1);
  pss.flat(1, 64, 10);
  pss.flat(1, 96, 10);
  load(pss);
  vxSpawnEffect(1, 0, 0, 0, 0, 0, 64);
  vxStepParticles(1);
  const Particle& p = *live()[0];
  EXPECT_EQ(p.vx, -2560) << "+y turned a quarter about z";
  EXPECT_EQ(p.vy, 0);
}

TEST_F(ParticlesTest, TankPssIsReadFieldByFieldAndAShortFileChangesNothing) {
  PssImage pss;
  pss.put32(9, 16, 11), pss.put32(9, 20, 12);
  pss.put32(9, 56, -1), pss.put32(9, 60, 4);
  pss.put32(9, 112, 7), pss.put32(9, 116, 8);
  pss.bytes[9 * kEffectDefBytes + 120] = 3, pss.bytes[9 * kEffectDefBytes + 129] = 99;
  pss.put32(9, 200, 5);
  // The angle offsets are signed 16-bit values, two bytes apart from 220, so the third is at 224.
  pss.bytes[9 * kEffectDefBytes + 220] = 0xFE, pss.bytes[9 * kEffectDefBytes + 221] = 0xFF;  // -2
  pss.bytes[9 * kEffectDefBytes + 224] = 9;
  pss.put32(9, 228, 3), pss.put32(9, 236, 77), pss.put32(9, 240, 1);
  pss.range(9, 204, 13, 14);
  // The size table follows the kEffectKinds records as 16-bit little-endian entries, so entry 219
  // starts 438 bytes into it.
  pss.bytes[kEffectKinds * kEffectDefBytes + 2 * 219] = 0x34;
  pss.bytes[kEffectKinds * kEffectDefBytes + 2 * 219 + 1] = 0x12;
  load(pss);
  const EffectDef& d = effectDefs[9];
  EXPECT_EQ(d.lifeMin, 11);
  EXPECT_EQ(d.lifeMax, 12);
  EXPECT_EQ(d.lastSprite, -1);
  EXPECT_EQ(d.cycles, 4);
  EXPECT_EQ(d.spreadX, 7);
  EXPECT_EQ(d.spreadY, 8);
  EXPECT_EQ(d.curve[0], 3);
  EXPECT_EQ(d.curve[9], 99);
  EXPECT_EQ(d.followUpDelay, 5);
  EXPECT_EQ(d.drag.startMin, 13);
  EXPECT_EQ(d.drag.endMax, 14);
  EXPECT_EQ(d.angleOffset[0], -2);
  EXPECT_EQ(d.angleOffset[2], 9);
  EXPECT_EQ(d.scale, 3);
  EXPECT_EQ(d.childInterval, 77);
  EXPECT_EQ(d.cellFlag, 1);
  EXPECT_EQ(particleSizeTable[219], 0x1234);

  // One byte short is enough to be refused. The definitions are cleared first, so a reader that
  // filled records before checking the length would leave 11 in lifeMin.
  const std::vector<uint8_t> shortFile(pss.bytes.begin(), pss.bytes.end() - 1);
  std::memset(effectDefs, 0, sizeof effectDefs);
  EXPECT_FALSE(vxReadEffectFile(shortFile.data(), shortFile.size()));
  EXPECT_EQ(effectDefs[9].lifeMin, 0);
}

TEST_F(ParticlesTest, MissingFilesAreLoggedAndLeaveTheSpritesEmpty) {
  // The lambda holds this test object, so the hook is set back to null before the test ends. The
  // folder has no particle files in it.
  scapeNeighbours.dataFolder0 = [this] { return dir_.string() + "/"; };
  effectDefs[7].lifeMin = 42;
  vxLoadParticleSystem();
  scapeNeighbours.dataFolder0 = nullptr;
  EXPECT_EQ(effectDefs[7].lifeMin, 42) << "the definitions stay as they were";
  EXPECT_EQ(log_.count("Error vxLoadParticleSystem"), 1);
  EXPECT_EQ(log_.count("Error vxLoadParticleSprites"), 1);
  ASSERT_NE(particleAlphaMaps[219], nullptr);
  // The sprite buffers exist even without a sheet, with alpha 0 in all 32 * 32 texels.
  EXPECT_EQ(*std::max_element(particleAlphaMaps[219], particleAlphaMaps[219] + 1024), 0);
}

TEST_F(ParticlesTest, SheetIsCutIntoPremultipliedSpritesAndTheCraterTileKeepsItsColours) {
  // Two tiles side by side: tile 0 red at alpha 128, tile 1 green at full alpha.
  const int w = 64, h = 32;
  std::vector<uint8_t> rgba(size_t(w) * h * 4);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      uint8_t* t = &rgba[(size_t(y) * w + x) * 4];
      if (x < 32) t[0] = 255, t[1] = 0, t[2] = 0, t[3] = 128;
      else t[0] = 0, t[1] = 200, t[2] = 0, t[3] = 255;
    }
  for (int j = 0; j < 2; ++j) {
    // A sprite takes 32 * 32 texels of two bytes, and its alpha map one byte for each. The buffers
    // are globals that an earlier test may have filled already, so just the missing ones are
    // allocated.
    if (!particleSprites[j]) particleSprites[j] = static_cast<uint16_t*>(vxAlloc(2048, ID_PARTICLEPATTERN));
    if (!particleAlphaMaps[j]) particleAlphaMaps[j] = static_cast<uint8_t*>(vxAlloc(1024, ID_PARTICLEPATTERN));
  }
  vxCutParticleSheet(rgba.data(), w, h, 0);
  EXPECT_EQ(craterDecalRgb[0], 255) << "taken before premultiplying";
  // Alpha is cut to four bits: 128 becomes 8 and 255 becomes 15.
  EXPECT_EQ(particleAlphaMaps[0][5], 128 >> 4);
  EXPECT_EQ(particleAlphaMaps[1][5], 15);
  // Red is scaled by alpha, 255 * 128 / 255 = 128. The shift compares the top five bits, since a
  // 16-bit texel can't hold the full channel.
  EXPECT_EQ(vxUnpackChannel(particleSprites[0][5], 0) >> 3, (255u * 128 / 255) >> 3);
  EXPECT_EQ(vxUnpackChannel(particleSprites[1][5], 1) >> 3, 200u >> 3);
  EXPECT_EQ(vxUnpackChannel(particleSprites[1][5], 0), 0u);
}

TEST_F(ParticlesTest, ScrollMovesEmittersAndParticles) {
  PssImage pss;
  pss.flat(1, 0, 256);  // one particle in 4 ms
  pss.flat(1, 64, 10);
  // The emitter needs a life of its own here, one second, so that it is still there to be scrolled
  // after the step.
  pss.put32(1, 16, 10), pss.put32(1, 20, 10);
  load(pss);
  vxSpawnEffect(1, 100, 200, 300, 0, 0, 0);
  vxStepParticles(4);
  vxScrollParticles(-64 << 16, 64 << 16);
  EXPECT_EQ(emitters()[0]->x, 100 - (64 << 16));
  EXPECT_EQ(emitters()[0]->y, 200 + (64 << 16));
  // No speed is set, so the particle still stands at the emitter's x and the whole difference
  // comes from the scroll. The scroll takes x and y, so z keeps its 300.
  EXPECT_EQ(live()[0]->x, 100 - (64 << 16));
  EXPECT_EQ(live()[0]->z, 300);
}

}  // namespace
