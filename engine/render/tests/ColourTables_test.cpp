/*
 * Checks the path from 24-bit colours to the shaded 16-bit entries the renderer reads: packing to
 * 5-5-5, the light curve, the shade palettes built from palette and materials, and the fog
 * palette. ShadeFixture resets the colour format, sets two materials and installs a known palette,
 * whose entry 1 is pure red. Tables are indexed as level * 256 + colour, and an entry repeats its
 * 16-bit colour in both halves. Selectors count 4-byte entries from the start of the arena, so
 * byte offsets are divided by 4.
 */
#include <cstdint>
#include "engine/render/ColourTables.h"

#include <gtest/gtest.h>

#include "platform/Platform.h"
#include "engine/render/Surface.h"

namespace {

// A channel keeps its top five bits, so 7 packs to 0 and 8 to 1, giving 0x0421 for all three. Red
// is the low byte of the input but the high field of the result. Unpacking returns 31 * 8 = 248,
// not 255.
TEST(ColourFormatTest, PacksTwentyFourBitColoursIntoFiveFiveFive) {
  vxResetColourFormat();
  struct Case { uint32_t colour, screen; };
  const Case cases[] = {
      {0x00FFFFFF, 0x7FFF}, {0x000000FF, 0x7C00}, {0x00FF0000, 0x001F}, {0x0000FF00, 0x03E0},
      {0x00070707, 0}, {0x00080808, 0x0421},
  };
  for (const Case& c : cases) EXPECT_EQ(vxPackColour(c.colour), c.screen) << std::hex << c.colour;
  EXPECT_EQ(vxUnpackChannel(0x7C00, 0), 248u);
  EXPECT_EQ(vxColour32(0xFF123456), 0x123456u);
}

TEST(LightCurveTest, DocumentedValues) {
  struct Case { int a, b, c, d, e, result; };
  const Case cases[] = {
      {0, 200, 0, 20, 0, 0}, {0, 255, 0, 7, 9, 0}, {0, 17, 0, 0, 20, 0},
      {255, 200, 0, 20, 0, 199},  // factor 1.0, yet the single 0.01 takes one off
      {255, 255, 0, 20, 0, 254},
      {255, 0, 5, 20, 3, 0},
  };
  for (const Case& c : cases)
    EXPECT_EQ(vxLightCurve(c.a, c.b, c.c, c.d, c.e), c.result) << c.a << " " << c.b << " " << c.c << " " << c.d;
}

// The curve may dip by one between steps, since truncation can take one off; a larger drop fails.
TEST(LightCurveTest, StaysWithinAByteAndRisesWithLight) {
  int previous = -1;
  for (int light = 0; light <= 255; light += 5) {
    const int v = vxLightCurve(light, 255, 4, 30, 2);
    EXPECT_GE(v, 0);
    EXPECT_LE(v, 255);
    EXPECT_GE(v, previous - 1) << light;
    previous = v;
  }
  EXPECT_EQ(vxLightCurve(255, 255, 0, 100, 0), 255);  // limited to 255
  // Figures from a damaged material file: still a byte, no overflow on the way.
  for (const int32_t big : {0x24080000, INT32_MAX, INT32_MIN}) {
    for (const int light : {0, 128, 255}) {
      const int v = vxLightCurve(light, 255, 4, big, big);
      EXPECT_GE(v, 0);
      EXPECT_LE(v, 255);
    }
  }
}

struct ShadeFixture : ::testing::Test {
  void SetUp() override {
    vxResetColourFormat();
    // Materials are set before the palette is installed, because tests read the finished shade
    // levels without calling vxBuildShadeLevels themselves.
    globalMaterialTable[0] = {0, 20, 0};
    globalMaterialTable[15] = {10, 20, 0};
    ColourList list{};
    list.count = 256;
    for (int i = 0; i < 256; ++i) list.colours[i] = i | (255 - i) << 8 | (i / 2) << 16;
    list.colours[1] = 0x000000FF;  // pure red
    vxSetSystemPalette(&list);
  }
};

// A palette is 32 levels of 256 four-byte entries, 32768 bytes or 8192 selector units, so
// neighbouring selectors differ by 8192.
TEST_F(ShadeFixture, PalettesAreAlignedAndNamedByTheirArenaAddress) {
  ShadeSelector* table = vxAllocShadePalettes(4);
  ASSERT_NE(table, nullptr);
  EXPECT_EQ(shadePaletteCount, 4);
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(table[i] * 4 % 32768, 0u);
    EXPECT_EQ(table[i], plat::arenaOffset(shadePalettes) / 4 + uint32_t(i) * 8192);
  }
  // Palette 0 and the first class bytes survive the reallocation.
  EXPECT_EQ(shadePalettes[1], 0x7C007C00u);
  EXPECT_EQ(vxShadePalette(0), shadePalettes);
}

TEST_F(ShadeFixture, ShadeLevelsFollowTheLightCurve) {
  const uint32_t* p = shadePalettes;
  EXPECT_EQ(p[1], 0x7C007C00u);  // level 0 as given, both halves
  for (int k = 0; k < 256; ++k) {
    EXPECT_EQ(p[30 * 256 + k], p[31 * 256 + k]) << k;  // both at light 255
    EXPECT_EQ(p[1 * 256 + k], 0u) << k;                 // light 0, first value 0: black
    EXPECT_EQ(p[5 * 256 + k] >> 16, p[5 * 256 + k] & 0xFFFF);
  }
  // Red 248 at full light with material {0, 20, 0}: 248 * 0.0099999998 * 100 = 247.99 -> 247 -> 30.
  EXPECT_EQ(p[31 * 256 + 1] & 0xFFFF, 30u << 10);
}

TEST_F(ShadeFixture, ClassBytesBeyondTheMaterialTableUseTheLastMaterial) {
  colourClassBytes[1] = 200;
  vxBuildShadeLevels(0);
  // The value is copied out because the second build overwrites the same entry.
  const uint32_t withBadClass = shadePalettes[1 * 256 + 1];
  colourClassBytes[1] = 15;
  vxBuildShadeLevels(0);
  EXPECT_EQ(shadePalettes[1 * 256 + 1], withBadClass);
  // Material 15 has first value 10: light 0 keeps half of the channel, not black.
  EXPECT_NE(withBadClass & 0xFFFF, 0u);
  // Neither call has an expectation; the test asks just that numbers below and past the table do
  // no harm.
  vxBuildShadeLevels(-1);  // ignored
  vxBuildShadeLevels(shadePaletteCount);
}

// Three palettes make 0..2 valid, so 3 is the first number refused. Entry 7 lies in level 0, which
// holds the colour unshaded: full green, 0x03E0, in both halves.
TEST_F(ShadeFixture, TexturePalettesOutsideTheTableAreRefused) {
  vxAllocShadePalettes(3);
  int32_t colours[256];
  uint8_t classes[256] = {};
  for (int i = 0; i < 256; ++i) colours[i] = 0x0000FF00;
  EXPECT_TRUE(vxSendTexturePalette(2, colours, classes));
  EXPECT_EQ(vxShadeRow(ShadePaletteTable[2])[7], 0x03E003E0u);
  EXPECT_FALSE(vxSendTexturePalette(3, colours, classes));
  EXPECT_FALSE(vxSendTexturePalette(-1, colours, classes));
}

// Palette 250 falls back to the last one, 2, and levels are held to 0..31. Fog selectors are
// offset by one row: 0 selects row 1, and 35 and above stay at row 36.
TEST_F(ShadeFixture, SelectorsStayInsideTheirTables) {
  vxAllocShadePalettes(3);
  EXPECT_EQ(vxShadeSelector(1, 4), ShadePaletteTable[1] + 4 * 256);
  EXPECT_EQ(vxShadeSelector(250, 4), ShadePaletteTable[2] + 4 * 256);
  EXPECT_EQ(vxShadeSelector(0, 40), ShadePaletteTable[0] + 31 * 256);
  EXPECT_EQ(vxShadeSelector(0, -3), ShadePaletteTable[0]);
  vxBuildFogPalette();
  ASSERT_NE(FogPalette, nullptr);
  EXPECT_EQ(vxFogSelector(0), fogPaletteBase + 256);
  EXPECT_EQ(vxFogSelector(35), fogPaletteBase + 36 * 256);
  EXPECT_EQ(vxFogSelector(255), fogPaletteBase + 36 * 256);
  EXPECT_EQ(vxShadeRow(vxFogSelector(0)), FogPalette + 256);
}

// Level n moves (n + 5) / 42 of the way. Red at level 1 goes from 148 toward 100 by 48 * 6 / 42 =
// 6, giving 142, which packs to 17. The fog colour must be set before the build, and is zeroed at
// the end because it is global.
TEST_F(ShadeFixture, FogLevelsMoveTowardTheFogColour) {
  fogRed = 100;
  fogGreen = 0;
  fogBlue = 255;
  vxBuildFogPalette();
  ASSERT_NE(FogPalette, nullptr);
  EXPECT_EQ(plat::arenaOffset(FogPalette) % 1024, 0u);
  EXPECT_EQ(fogPaletteBase, plat::arenaOffset(FogPalette) / 4);
  // Pure red (248, 0, 0): 60 % is 148; level 36 moves 41/42 toward (100, 0, 255), level 1 6/42.
  const uint32_t level36 = FogPalette[36 * 256 + 1];
  const uint32_t level1 = FogPalette[1 * 256 + 1];
  EXPECT_EQ(level36 & 0xFFFF, (12u << 10) | (0u << 5) | (248u >> 3));  // 102, 0, 249
  EXPECT_EQ(level1 & 0xFFFF, (17u << 10) | (0u << 5) | (36u >> 3));    // 142, 0, 36
  EXPECT_EQ(level36 >> 16, level36 & 0xFFFF);
  fogRed = fogGreen = fogBlue = 0;
}

}  // namespace
