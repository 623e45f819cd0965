// The particle sprite sheet as the engine reads it.
#include <gtest/gtest.h>

#include "engine/render/ImageFiles.h"
#include "platform/Platform.h"
#include "testsupport/TestSupport.h"

namespace {

int alphaOf(const TgaImage& image, int tile, int x, int y) {
  const int px = (tile % 16) * 32 + x, py = (tile / 16) * 32 + y;
  return image.pixels[(size_t(py) * image.width + px) * 4 + 3];
}

TEST(MakeParticles, SheetHoldsRadialTilesAndTheWeatherTiles) {
  testsupport::ScratchDir dir("makeparticles");
  const plat::ProcessResult run = plat::runProgram({BR_MAKEPARTICLES, dir.file("particle.tga")});
  ASSERT_TRUE(run.started) << run.error;
  ASSERT_EQ(run.exitCode, 0);
  TgaImage image{};
  vxClearTga(&image);
  ASSERT_EQ(vxLoadTga(&image, dir.file("particle.tga").c_str()), 1);
  EXPECT_EQ(image.width, 512);
  EXPECT_EQ(image.height, 512);
  for (int tile : {0, 63, 64, 130, 200, 224, 240}) {
    EXPECT_GT(alphaOf(image, tile, 16, 16), alphaOf(image, tile, 16, 24)) << tile;  // falls off from the centre
    EXPECT_EQ(alphaOf(image, tile, 0, 0), 0) << tile;
  }
  EXPECT_GT(alphaOf(image, 219, 16, 12), 0);  // the rain streak is a thin line
  EXPECT_EQ(alphaOf(image, 219, 10, 12), 0);
  vxFreeTgaPixels(&image);
}

}  // namespace
