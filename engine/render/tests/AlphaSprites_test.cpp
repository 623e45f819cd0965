/*
 * Draws particle sprites from hand-filled 72-byte records into a 200 x 200 surface of 16-bit
 * pixels and reads the frame back to check size, sprite choice, clipping and sampling. SetUp
 * points the renderer's global frame buffer, clip rectangle, sprite tables and scale at the
 * fixture's data; draw() then fills the record and calls the drawer. Texels are nonzero and unique
 * within a sprite, so a pixel's value tells which texel landed there and a count of nonzero pixels
 * tells how much was drawn. Tests that draw more than once refill the surface in between.
 */
#include "engine/render/AlphaSprites.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "engine/render/ColourTables.h"
#include "engine/render/RasterTables.h"
#include "testsupport/EngineTestSetUp.h"

namespace {

constexpr int kSide = 200;

// Sprite 0 and 255 are opaque with colour texel (c, r) = 1 + c + 32 r (sprite
// 255 adds 0x2000); on a black frame a blend shows the texel's colour itself.
struct SpriteFixture : ::testing::Test {
  Surface* surface = nullptr;
  std::vector<uint16_t> colours[2];
  std::vector<uint8_t> alphas[2];
  uint8_t record[72] = {};

  void SetUp() override {
    ASSERT_TRUE(testsupport::renderCoreReady());
    ASSERT_TRUE(vxBuildBlendTables());
    surface = vxCreateSurface(kSide, kSide, kSurfacePixels);
    ASSERT_NE(surface, nullptr);
    vxFillSurface(surface, kConvertedColour | 0);
    vxSetFrameBuffer(surface, kSide, kSide);
    vxSetClipRect(10, 10, 190, 190);
    for (int s = 0; s < 2; ++s) {
      colours[s].resize(32 * 32);
      alphas[s].assign(32 * 32, 15);
      for (int i = 0; i < 32 * 32; ++i) colours[s][i] = uint16_t(1 + i + (s ? 0x2000 : 0));
    }
    std::fill(std::begin(particleSprites), std::end(particleSprites), nullptr);
    std::fill(std::begin(particleAlphaMaps), std::end(particleAlphaMaps), nullptr);
    particleSprites[0] = colours[0].data(), particleAlphaMaps[0] = alphas[0].data();
    particleSprites[255] = colours[1].data(), particleAlphaMaps[255] = alphas[1].data();
    spriteScale = 2048;  // with depth 1 the size is the size factor + 1
  }
  // The global slots point into this fixture's vectors, which die with it, so they are cleared
  // here.
  void TearDown() override {
    vxFreeSurface(surface);
    std::fill(std::begin(particleSprites), std::end(particleSprites), nullptr);
    std::fill(std::begin(particleAlphaMaps), std::end(particleAlphaMaps), nullptr);
  }
  // memcpy writes the field without requiring the byte array to be aligned for an int32_t.
  void set(int offset, int32_t v) { std::memcpy(record + offset, &v, 4); }
  // A sprite of the given size centred at (x, y).
  void draw(int x, int y, int size, int32_t position = 0) {
    set(kSpriteScreenX, x << 16);
    set(kSpriteScreenY, y << 16);
    set(kSpriteDepth, 1);
    set(kSpritePosition, position);
    set(kSpriteSizeWord, (7 << 16) | (size - 1));
    // With scale 2048 and depth 1 the size word yields (2048 * (size - 1) >> 11) + 1 = size. The 7
    // in its upper half must have no effect.
    vxDrawParticleSprite(record);
  }
  // Indexing by kSide works because surface rows are not padded; x and y are not range-checked.
  uint16_t at(int x, int y) const { return surface->pixels16()[y * kSide + x]; }
  int changed() const {
    int n = 0;
    for (int i = 0; i < kSide * kSide; ++i) n += surface->pixels16()[i] != 0;
    return n;
  }
};

// Third case: 4096 / 3 = 1365, times 99 (0x63) is 135135, shifted right by 11 is 65, plus one is
// 66. In the last case the product wraps to 0, leaving size 1.
TEST_F(SpriteFixture, SizeFromDepthAndScaleWrapsUnsigned) {
  struct Case {
    int32_t scale, depth;
    uint32_t sizeWord;
    uint32_t size;
  } cases[] = {
      {2048, 1, 31, 32},
      {2048, 0, 31, 32},                        // depth 0 divides by 1
      {4096, 2, 0x70063, 66},                   // depth 2 divides by 3; only the low 16 bits count
      {-2048, 1, 1, ((0xFFFFF800u * 1u) >> 11) + 1},  // a negative quotient is a huge size
      {int32_t(0x80000000), -1, 2, ((0x80000000u * 2u) >> 11) + 1},  // the quotient wraps, the product too
  };
  for (const Case& c : cases) EXPECT_EQ(vxSpriteSize(c.scale, c.depth, c.sizeWord), c.size) << c.scale << "/" << c.depth;
}

// The sprite number is the position shifted right by 20 and held to 0..255: 0x7FFFFFFF would give
// 2047 and becomes 255, negatives become 0. The drawn corner confirms it, 1 being the first texel
// of sprite 0 and 0x2001 that of sprite 255.
TEST_F(SpriteFixture, SpriteNumbersAreClampedToTheSheet) {
  struct Case {
    int32_t position;
    int sprite;
  } cases[] = {{-1, 0}, {int32_t(0x80000000), 0}, {0, 0}, {5 << 20, 5}, {0x7FFFFFFF, 255}, {255 << 20, 255}};
  for (const Case& c : cases) EXPECT_EQ(vxSpriteIndex(c.position), c.sprite) << c.position;
  draw(100, 100, 4, -1);
  EXPECT_EQ(at(98, 98), 1);
  vxFillSurface(surface, kConvertedColour | 0);
  draw(100, 100, 4, 0x7FFFFFFF);
  EXPECT_EQ(at(98, 98), 0x2001);
}

// At size 10 the corner is the centre minus 5. A sprite must lie strictly inside the limits, and
// one that touches them is dropped whole, not trimmed, hence 100 pixels or none.
TEST_F(SpriteFixture, SpritesTouchingTheClipEdgeAreNotDrawn) {
  struct Case {
    int x, y;
    bool drawn;
  } cases[] = {
      {10 + 5, 100, false},   // x0 = clipLeft
      {11 + 5, 100, true},
      {100, 10 + 5, false},   // y0 = clipTop
      {100, 11 + 5, true},
      {190 - 10 + 5, 100, false},  // x0 = clipRight - S
      {190 - 11 + 5, 100, true},
      {100, 189 - 10 + 5, false},  // clipBottom is 189: y0 = clipBottom - S
      {100, 189 - 11 + 5, true},
  };
  for (const Case& c : cases) {
    vxFillSurface(surface, kConvertedColour | 0);
    draw(c.x, c.y, 10);
    EXPECT_EQ(changed(), c.drawn ? 100 : 0) << c.x << "," << c.y;
  }
}

TEST_F(SpriteFixture, LargeSizesDrawSixtyFourPixelsSquare) {
  draw(100, 100, 100);  // the reject used 100; the blit is 64
  EXPECT_EQ(changed(), 64 * 64);
  EXPECT_EQ(at(50, 50), 1);           // x0 = y0 = 100 - 50
  EXPECT_EQ(at(51, 51), 1);           // each texel covers 2 x 2 pixels
  EXPECT_EQ(at(52, 50), 2);
  // Pixel 113 is 63 past the corner, and 63 / 2 = 31 selects the last texel column and row.
  EXPECT_EQ(at(113, 113), 1 + 31 + 31 * 32);
  vxFillSurface(surface, kConvertedColour | 0);
  draw(100, 100, 150);  // x0 = 25 inside the clip, still 64 x 64
  EXPECT_EQ(changed(), 64 * 64);
}

// Subtracting 1 from a pixel undoes the texel numbering; the remainder by 32 is the column, the
// quotient the row. Columns run 0, 0, 1, ... 30, so column 0 shows twice and column 31 is missing,
// while rows map one to one.
TEST_F(SpriteFixture, SmallSizesSampleTheSheet) {
  draw(100, 100, 32);  // x0 = y0 = 84
  std::vector<int> columns, rows;
  for (int k = 0; k < 32; ++k) columns.push_back((at(84 + k, 84) - 1) % 32);
  for (int r = 0; r < 32; ++r) rows.push_back((at(84, 84 + r) - 1) / 32);
  std::vector<int> expectColumns = {0};
  for (int c = 0; c <= 30; ++c) expectColumns.push_back(c);
  std::vector<int> expectRows;
  for (int r = 0; r < 32; ++r) expectRows.push_back(r);
  EXPECT_EQ(columns, expectColumns);
  EXPECT_EQ(rows, expectRows);
  EXPECT_EQ(changed(), 32 * 32);

  vxFillSurface(surface, kConvertedColour | 0);
  draw(100, 100, 1);
  EXPECT_EQ(changed(), 1);
  EXPECT_EQ(at(100, 100), 1);
}

// With one opaque texel, the changed pixels count how often texel (0, 0) is sampled: once at size
// 20, 2 x 2 times at size 64. A nonzero background exposes transparent texels written as black.
TEST_F(SpriteFixture, TransparentTexelsLeaveTheFrame) {
  std::fill(alphas[0].begin(), alphas[0].end(), 0);
  alphas[0][0] = 15;
  vxFillSurface(surface, kConvertedColour | 0x1234);
  draw(100, 100, 20);
  int untouched = 0;
  for (int i = 0; i < kSide * kSide; ++i) untouched += surface->pixels16()[i] == 0x1234;
  EXPECT_EQ(untouched, kSide * kSide - 1);
  vxFillSurface(surface, kConvertedColour | 0x1234);
  draw(100, 100, 64);
  untouched = 0;
  for (int i = 0; i < kSide * kSide; ++i) untouched += surface->pixels16()[i] == 0x1234;
  EXPECT_EQ(untouched, kSide * kSide - 4);
}

}  // namespace
