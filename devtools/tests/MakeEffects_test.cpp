// The demo's effect definitions as the particle system reads them: the whole
// file, every kind releasing particles from the sheet's groups, follow-ups
// that exist, and the kinds the engine spawns by number.
#include <gtest/gtest.h>

#include <cstring>

#include "engine/scape/Particles.h"
#include "platform/Platform.h"
#include "testsupport/EngineTestSetUp.h"
#include "testsupport/TestSupport.h"

namespace {

// Runs the effect tool into a scratch folder and loads its output, so each test starts with filled
// effect tables and fresh pools. A failed ASSERT in SetUp skips the test body, but TearDown still
// runs. log_ is a member and thus exists before SetUp, so it is in place while the file is read.
class MakeEffects : public ::testing::Test {
 protected:
  void SetUp() override {
    const plat::ProcessResult run = plat::runProgram({BR_MAKEEFFECTS, dir_.file("tank.pss")});
    ASSERT_TRUE(run.started) << run.error;
    ASSERT_EQ(run.exitCode, 0);
    bytes_ = testsupport::readBytes(dir_.file("tank.pss"));
    ASSERT_EQ(bytes_.size(), kTankPssBytes);
    ASSERT_TRUE(vxReadEffectFile(bytes_.data(), bytes_.size()));
    ASSERT_EQ(vxInitParticlePools(kEmitterCapacity, kParticleCapacity), 1);
  }
  void TearDown() override { vxFreeParticlePools(); }
  testsupport::ScratchDir dir_{"makeeffects"};
  std::vector<uint8_t> bytes_;
  testsupport::EngineLogRecord log_;
};

TEST_F(MakeEffects, EveryKindReleasesParticlesOfTheSheet) {
  EXPECT_TRUE(log_.lines.empty()) << "no kind out of range";
  for (int32_t kind = 0; kind < kEffectKinds; ++kind) {
    SCOPED_TRACE(kind);
    // Each kind starts from a reset, so the live count below is meant to be its own.
    vxResetParticles();
    ASSERT_NE(vxSpawnEffect(kind, 0, 0, 0, 0, 0, 0), 0);
    for (int t = 0; t < 3; ++t) vxStepParticles(30);
    EXPECT_GT(vxLiveParticleCount(), 0);
    Particle* records = nullptr;
    uint16_t* links = nullptr;
    ASSERT_EQ(vxGetParticleList(&records, &links), 1);
    // Entry 0 of links is the head of the list; each further entry holds the next slot until
    // kListEnd.
    for (uint16_t s = links[0]; s != kListEnd; s = links[s]) {
      // The sprite number lies above the low 20 bits: 218 << 20 shifts back to 218, the highest
      // one allowed.
      const int32_t sprite = records[s].spritePosition >> 20;
      EXPECT_GE(sprite, 0);
      EXPECT_LT(sprite, 219) << "smoke, fire, dust, flashes and sparks only";
      EXPECT_GT(records[s].sizeWord & 0xFFFF, 0);
    }
    const EffectDef& d = effectDefs[kind];
    // followUp counts from 1 and 0 means none, hence the - 1. The effect it names must have a rate
    // above 0.
    if (d.followUp) {
      EXPECT_GT(effectDefs[d.followUp - 1].rate.startMax, 0);
    }
    EXPECT_LE(d.particleLife.startMax, 327) << "fits the particle's 16-bit life";
  }
}

TEST_F(MakeEffects, BurningWrecksHandOverToTheSmokeColumn) {
  for (int32_t kind : {46, 49}) {
    // Counted from 1, 51 names effectDefs[50], whose life is checked below.
    EXPECT_EQ(effectDefs[kind].followUp, 51) << kind;
    EXPECT_GE(effectDefs[kind].lifeMin, 200) << "burns for tens of seconds";
  }
  EXPECT_GT(effectDefs[50].lifeMin, 0);
  EXPECT_EQ(effectDefs[58].lifeMin, 0) << "exhaust: one puff for each frame's spawn";
  EXPECT_EQ(particleSizeTable[0], 24);
}

}  // namespace
