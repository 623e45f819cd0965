/*
 * Checks that the particle sprite drawer can be installed beside a cell counter already in the
 * render services, and that it blits a sprite into the frame buffer. The services are installed
 * first and the drawer second, so the counter must survive that step. The record is then drawn
 * through the service table, as a renderer would do it.
 */
#include "engine/host/SpriteDrawer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "engine/pipeline/RenderServices.h"
#include "engine/render/AlphaSprites.h"
#include "testsupport/EngineTestSetUp.h"

namespace {

TEST(SpriteDrawer, InstalledDrawerBlitsAndKeepsTheCellCounter) {
  ASSERT_TRUE(testsupport::renderCoreReady());
  ASSERT_TRUE(vxBuildBlendTables());
  int counted = 0;
  vxClearRenderServices();
  vxInstallSpriteServices({nullptr, [&counted](const FixVector&) { ++counted; }});
  vxInstallParticleSpriteDrawer();
  ASSERT_TRUE(renderServices.sprites.drawParticleSprite);
  ASSERT_TRUE(renderServices.sprites.countCellHit);
  renderServices.sprites.countCellHit(FixVector{});
  EXPECT_EQ(counted, 1);

  Surface* surface = vxCreateSurface(64, 64, kSurfacePixels);
  vxFillSurface(surface, kConvertedColour | 0);
  vxSetFrameBuffer(surface, 64, 64);
  // White texels with alpha 15 over a black surface come out as exactly 0x7FFF, so counting that
  // value counts the covered pixels.
  std::vector<uint16_t> colours(32 * 32, 0x7FFF);
  std::vector<uint8_t> alphas(32 * 32, 15);
  particleSprites[3] = colours.data();
  particleAlphaMaps[3] = alphas.data();
  spriteScale = 2048;
  uint8_t record[72] = {};
  const int32_t fields[][2] = {{kSpriteScreenX, 30 << 16}, {kSpriteScreenY, 30 << 16}, {kSpriteDepth, 1},
                               {kSpritePosition, 3 << 20}, {kSpriteSizeWord, 3}};
  for (const auto& f : fields) std::memcpy(record + f[0], &f[1], 4);
  renderServices.sprites.drawParticleSprite(record);
  int drawn = 0;
  for (int i = 0; i < 64 * 64; ++i) drawn += surface->pixels16()[i] == 0x7FFF;
  EXPECT_EQ(drawn, 16);
  // The global tables must not keep pointers to the local vectors.
  particleSprites[3] = nullptr;
  particleAlphaMaps[3] = nullptr;
  vxFreeSurface(surface);
  vxClearRenderServices();
}

}  // namespace
