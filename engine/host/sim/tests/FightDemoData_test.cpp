// The demo install's damage pictures and infantry sprites, read as the
// damage model and the infantry figures read them.
#include <gtest/gtest.h>

#include <set>

#include "FightFixture.h"
#include "devtools/demodata/DamagePictureWriter.h"
#include "devtools/demodata/InfantrySpriteWriter.h"
#include "engine/host/sim/InfantryAnimation.h"
#include "engine/host/sim/TankDamage.h"

namespace {

using fight::kOne;

uint32_t le32(const std::vector<uint8_t>& b, size_t at) {
  return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | uint32_t(b[at + 3]) << 24;
}

TEST(DemoDamagePicture, FileHeaderAndComponentValues) {
  const std::vector<uint8_t> pixels = makeDemoDamagePicture();
  const std::vector<uint8_t> file = damagePictureFile(pixels, damagepic::kWidth, damagepic::kHeight);
  EXPECT_EQ(damagepic::kWidth % 12, 0) << "three views and no row padding";
  // The fields the unit-model loader reads.
  const uint32_t header = le32(file, 14), colours = le32(file, 46);
  EXPECT_EQ(le32(file, 18), uint32_t(damagepic::kWidth));
  EXPECT_EQ(le32(file, 22), uint32_t(damagepic::kHeight));
  EXPECT_EQ(file[28], 8) << "8 bits a pixel";
  EXPECT_EQ(colours, 33u);
  ASSERT_EQ(file.size(), 14 + header + 4 * colours + pixels.size());
  std::set<int> seen;
  for (uint8_t v : pixels) {
    EXPECT_LE(v, 32);
    seen.insert(v);
  }
  // Every component of the table appears somewhere.
  for (int c = 1; c <= 32; ++c) EXPECT_TRUE(seen.count(c)) << c;
}

class DemoPictureShot : public fight::FightTest {};

TEST_F(DemoPictureShot, AShellFromBehindMeetsMufflerEngineAndOnToTheDriver) {
  activeUnit(2, 1);
  const auto v = vehicle(2, 0, damagepic::kWidth, damagepic::kHeight);
  const std::vector<uint8_t> pixels = makeDemoDamagePicture();
  std::copy(pixels.begin(), pixels.end(), v.picture);
  // Low through the rear, 1.75 from the left corner: a squared fraction of
  // 19, so column 2 of the lower hull's view, rear to front.
  const FixVector p0{-kOne / 4, -10 * kOne, kOne / 2}, p1{-kOne / 4, -2 * kOne, kOne / 2};
  const int32_t hit = vxDamageTank(&p0, &p1, v.actor, 1, nullptr, 0, 0, 0, 0, -10000.0f);
  EXPECT_EQ(hit & 0x400, 0x400);
  EXPECT_EQ(pending(2, 26), 3) << "the muffler takes the full shell";
  EXPECT_EQ(pending(2, 22), 1) << "what is left does little to the engine";
  EXPECT_EQ(pending(2, 1), 1) << "the path runs on to the driver";
  EXPECT_EQ(pending(2, 5), 0) << "the turret's commander is in another view";
}

TEST(DemoInfantrySprites, OneSpriteForEveryPoseAndView) {
  const TextureLibWriter lib = makeDemoInfantrySprites();
  ASSERT_EQ(lib.textures().size(), size_t(infantrysprites::kTables * infantrysprites::kViews));
  for (size_t k = 0; k < lib.textures().size(); ++k) {
    const auto& t = lib.textures()[k];
    EXPECT_EQ(t.id >> 16, uint32_t(kInfantrySpriteType));
    EXPECT_EQ(t.id & 0xFFF, k);
    EXPECT_EQ(t.width % 16, 0);
    EXPECT_EQ(t.height % 16, 0);
  }
  // Every image a pose entry names is in the set.
  for (int table = 0; table < kPoseTables; ++table)
    for (int d = 0; d < 8; ++d)
      for (int f = 0; f < 6; ++f) {
        const PoseEntry e = vxPoseEntry(table, d, f);
        EXPECT_GE(e.image, 0);
        EXPECT_LT(e.image, int(lib.textures().size()));
      }
  // A dead soldier lies low: his sprite's upper rows are clear.
  const auto& dead = lib.textures()[size_t(13 * infantrysprites::kViews)];
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < dead.width; ++x) EXPECT_EQ(dead.texels[size_t(y * dead.width + x)], 0);
}

}  // namespace
