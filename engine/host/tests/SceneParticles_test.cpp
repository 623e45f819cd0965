// The scene's effects as the host wires them: spawned effects reach the
// particle system, the live particles and the weather's drops reach the frame
// as sprite records, a drop draws through the particle sprite drawer, and an
// actor's emitter slots go with the actor.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "devtools/demodata/ModelWriter.h"
#include "engine/host/HostNeighbours.h"
#include "engine/host/SceneLife.h"
#include "engine/pipeline/RenderFrame.h"
#include "engine/render/AlphaSprites.h"
#include "engine/render/ColourTables.h"
#include "engine/render/Surface.h"
#include "engine/render/RasterTables.h"
#include "engine/scape/Emitters.h"
#include "engine/scape/Particles.h"
#include "engine/scape/Weather.h"
#include "testsupport/EngineTestSetUp.h"

namespace {

// Particle pools, emitter slots, weather, neighbour tables and the frame are global state, so
// SetUp starts from cleared ones and TearDown clears them again. Effect 4 is the one definition
// given values; the rest stay zeroed.
class SceneParticlesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(testsupport::renderCoreReady());
    vxClearHostNeighbours();
    vxInstallSceneLife();
    ASSERT_EQ(vxInitParticlePools(kEmitterCapacity, kParticleCapacity), 1);
    std::memset(effectDefs, 0, sizeof effectDefs);
    effectDefs[4].rate = {256, 256, 256, 256};  // a particle every 4 ms
    effectDefs[4].lifeMin = effectDefs[4].lifeMax = 10;
    // A life of 10 outlasts the advance of 8 in the first test, so the particle born first is
    // still there to be counted.
    effectDefs[4].particleLife = {10, 10, 10, 10};
    effectDefs[4].cellFlag = 1;
    vxResetWeather();
    vxClearEmitters();
  }
  void TearDown() override {
    vxResetParticles();
    vxResetWeather();
    vxClearEmitters();
    vxSetActorRemovedHook(nullptr);
    vxClearHostNeighbours();
    // The frame's sprite records point into the particles and drops, so they must not outlive the
    // reset of those.
    renderFrame = RenderFrame{};
  }
};

TEST_F(SceneParticlesTest, SpawnedEffectsAndDropsReachTheFrameAsSpriteRecords) {
  vxNeighbour(hostNeighbours.scene.spawnEffect, 4, 0x10000, 0x20000, 0x30000);
  // An advance of 8 at one particle every 4 ms gives the two live particles expected next.
  vxNeighbour(hostNeighbours.scene.updateParticles, 8);
  ASSERT_EQ(vxLiveParticleCount(), 2);
  vxSpawnPrecipitation(2, 1);
  vxCollectSceneSprites();
  ASSERT_EQ(renderFrame.particles.size(), 2u);
  const SpriteRef& p = renderFrame.particles[0];
  EXPECT_TRUE(p.cellFlag);
  EXPECT_EQ(p.position->y, static_cast<const Particle*>(p.record)->y);
  // The screen pointer must lead into the same record, kSpriteScreenX bytes from its start, and
  // not to a copy elsewhere.
  EXPECT_EQ(reinterpret_cast<const uint8_t*>(p.screen) - static_cast<const uint8_t*>(p.record), kSpriteScreenX);
  ASSERT_EQ(renderFrame.drops.size(), 100u);
  const SpriteRef& d = renderFrame.drops[7];
  EXPECT_EQ(d.record, &precipitation[7]);
  // A drop has no position pointer, unlike a particle, so a reader of the frame must not follow it
  // for drops.
  EXPECT_EQ(d.position, nullptr);
  EXPECT_EQ(reinterpret_cast<const uint8_t*>(d.screen) - static_cast<const uint8_t*>(d.record), kSpriteScreenX);
}

TEST_F(SceneParticlesTest, ADropDrawsThroughTheParticleSpriteDrawer) {
  ASSERT_TRUE(vxBuildBlendTables());
  Surface* surface = vxCreateSurface(128, 128, kSurfacePixels);
  vxFillSurface(surface, kConvertedColour | 0);
  vxSetFrameBuffer(surface, 128, 128);
  std::vector<uint16_t> colours(32 * 32, 0x7FFF);
  std::vector<uint8_t> alphas(32 * 32, 15);
  // The sprite tables are global and will point at this test's local vectors, so the old pointers
  // are kept and put back before the vectors die.
  uint16_t* keptColours = particleSprites[kRainSprite];
  uint8_t* keptAlphas = particleAlphaMaps[kRainSprite];
  particleSprites[kRainSprite] = colours.data();
  particleAlphaMaps[kRainSprite] = alphas.data();
  const int32_t keptScale = spriteScale;
  spriteScale = 2097018;
  vxSpawnPrecipitation(2, 1);
  PrecipitationDrop& drop = precipitation[0];
  // Set after the spawn, so the result does not hang on the values the spawn chose. Depth 500
  // gives the divisor 501: 2097018 / 501 = 4185, times 10 = 41850, >> 11 = 20, plus 1 = 21. At 60,
  // 60 the square stays well inside the 128 x 128 surface, so no edge cuts the count.
  drop.x = 60 << 16, drop.y = 60 << 16, drop.depth = 500, drop.size = 10;
  vxDrawParticleSprite(&drop);
  int drawn = 0;
  for (int i = 0; i < 128 * 128; ++i) drawn += surface->pixels16()[i] == 0x7FFF;
  // (2097018 / 501 x 10 >> 11) + 1 = 21 pixels a side.
  EXPECT_EQ(drawn, 21 * 21);
  particleSprites[kRainSprite] = keptColours;
  particleAlphaMaps[kRainSprite] = keptAlphas;
  spriteScale = keptScale;
  vxFreeSurface(surface);
}

TEST_F(SceneParticlesTest, RemovingAnActorFreesItsEmitterSlots) {
  ModelWriter w;
  const int hull = w.addObject("hull", {0, 0, 0});
  w.addBox(hull, -1, -1, 0, 1, 1, 1, 5, demoface::kFlatQuad);
  w.addVertex(hull, 0x10000, 0, 0, 90);
  const std::vector<uint8_t> bytes = w.build();
  ModelImage* model = vxLoadModelBytes(bytes.data(), bytes.size(), "m");
  ASSERT_NE(model, nullptr);
  Scene* scene = vxCreateScene();
  ScapeActor* actor = AddActor(scene, model, "a", 2, nullptr);
  // The 90 matches the last argument of the vertex added above, which ties the emitter to that
  // vertex. The returned 0 is the slot looked at below.
  ASSERT_EQ(vxAttachEmitter(actor, 90, 4), 0);
  vxNeighbour(hostNeighbours.scene.updateEmitters);
  EXPECT_EQ(vxLiveEmitterCount(), 1);
  vxSceneRemoveActor(scene, actor);
  EXPECT_FALSE(emitterSlots[0].marker);
  vxNeighbour(hostNeighbours.scene.updateEmitters);
  // The emitter spawned before the removal still counts; a slot left in use would have made it
  // two.
  EXPECT_EQ(vxLiveEmitterCount(), 1) << "nothing spawned for the removed actor";
  vxFreeScene(scene);
  vxFreeModel(model);
}

}  // namespace
