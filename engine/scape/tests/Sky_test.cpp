// The sky: bitmap tiles, palette and fog colour, the dome and its faces, the
// heading steps, refused names and files.
#include <cstring>

#include "LandscapeTestEnv.h"
#include "engine/render/ColourTables.h"
#include "engine/scape/Sky.h"

namespace {

class SkyTest : public LandscapeTest {
 protected:
  void SetUp() override {
    LandscapeTest::SetUp();
    scapeNeighbours.skyName = [this](int32_t n) { return names_[size_t(n)]; };
    scapeNeighbours.scenarioSkyIndex = [this] { return index_; };
    fogRed = fogGreen = fogBlue = 0;
  }
  void TearDown() override {
    vxFreeSky();
    LandscapeTest::TearDown();
  }
  // A 256 x 256 sky: pixel (row r, column c) = (r / 16 * 16 + c / 16 + seed) & 255,
  // palette entry i = (red i, green 255 - i, blue seed), fog index byte `fog`.
  void writeSky(const std::string& name, uint8_t seed, uint8_t fog, size_t cut = 0) {
    std::vector<uint8_t> b(1078 + 65536, 0);
    b[0] = 'B', b[1] = 'M';
    const uint32_t start = 1078;
    std::memcpy(&b[10], &start, 4);
    for (int i = 0; i < 256; ++i) {
      b[54 + 4 * i] = seed;
      b[55 + 4 * i] = uint8_t(255 - i);
      b[56 + 4 * i] = uint8_t(i);
    }
    for (int r = 0; r < 256; ++r)
      for (int c = 0; c < 256; ++c) b[1078 + 256 * r + c] = uint8_t(r / 16 * 16 + c / 16 + seed);
    b[size_t(kSkyFogByte)] = fog;
    b.resize(b.size() - cut);
    writeBytes(folder_ + "MISC/" + name, b);
  }
  std::string names_[5] = {"sky0.bmp", "sky1.bmp", "sky2.bmp", "sky3.bmp", "sky4.bmp"};
  int32_t index_ = 0;
};

TEST_F(SkyTest, TilesPaletteAndFogComeFromTheBitmap) {
  writeSky("sky0.bmp", 0, 7);
  vxLoadSky();
  ASSERT_EQ(skyDome.textureLoaded, 0x10000);
  EXPECT_EQ(plat::arenaOffset(skyDome.texture) & 0xFFFF, 0u) << "on a 64 KB boundary";
  EXPECT_GT(skyDome.texture, skyDome.textureBlock);
  // Byte 66102 is the first pixel of row 254 here; it names entry 7.
  EXPECT_EQ(fogRed, 7);
  EXPECT_EQ(fogGreen, 248);
  EXPECT_EQ(fogBlue, 0);
  // Each tile holds one value: band b, column c of the stored rows.
  for (int t : {0, 17, 200, 255}) {
    const uint8_t* tile = skyDome.texture + 256 * t;
    for (int k = 0; k < 256; ++k) ASSERT_EQ(tile[k], uint8_t(t)) << t;
  }
  EXPECT_EQ(uint32_t(skyDome.tiles[3]), (plat::arenaOffset(skyDome.texture) + 768) | kSkyPalette);
}

TEST_F(SkyTest, DomeFacesAndTheHeadingStep) {
  writeSky("sky0.bmp", 0, 0);
  vxLoadSky();
  ASSERT_NE(skyDome.part, nullptr);
  const Face& f = skyDome.faces[32 * 2 + 5];
  EXPECT_EQ(f.v0, 33 * 2 + 5);
  EXPECT_EQ(f.v2, 33 * 3 + 6);
  EXPECT_EQ(f.flags, kSkyFaceMode);
  struct Case {
    int32_t heading, step;
  } cases[] = {{-1, 127}, {0, 0}, {1023, 0}, {1024, 1}, {0x1FFFF, 127}};
  for (const Case& c : cases) {
    vxBuildSkyDome(0, 0, 0, c.heading);
    EXPECT_EQ(skyDome.step, c.step) << c.heading;
    // Face (band 1, column 0) shows tile 16 + (step & 15).
    EXPECT_EQ(uint32_t(skyDome.faces[32].texture), uint32_t(skyDome.tiles[16 + (c.step & 15)])) << c.heading;
  }
  vxBuildSkyDome(0x10000, 0x20000, 0x30000, 0);
  std::vector<FixVector> at0(skyDome.vertices, skyDome.vertices + kSkyVertices);
  vxBuildSkyDome(0x10000, 0x20000, 0x30000, 1023);
  EXPECT_EQ(std::memcmp(at0.data(), skyDome.vertices, sizeof(FixVector) * kSkyVertices), 0);
  // Ring 0 sits on the camera, 32 units above it minus the offsets.
  EXPECT_EQ(at0[16].x, -0x10000);
  EXPECT_EQ(at0[16].y, -0x20000);
  EXPECT_EQ(at0[16].z, 64 * 0x10000 - 0x30000 - 32 * 0x10000);
  // The centre column of ring 16 lies 384 units ahead along the heading.
  EXPECT_NEAR(at0[16 * 33 + 16].y, 384 * 0x10000 - 0x20000, 64);
}

TEST_F(SkyTest, MissingOrRefusedSkiesLeaveNoTextureButTheDome) {
  struct Case {
    const char* name;
    size_t cut;
    const char* tag;
  } cases[] = {
      {"absent.bmp", 0, "No SKY.DAT"},
      {"../sky0.bmp", 0, "No SKY.BMP"},
      {"MISC\\sky0.bmp", 0, "No SKY.BMP"},
      {"short.bmp", 1000, "No SKY.BMP"},
  };
  writeSky("short.bmp", 0, 0, 1000);
  for (const Case& c : cases) {
    names_[0] = c.name;
    log_.lines.clear();
    vxLoadSky();
    EXPECT_EQ(skyDome.textureLoaded, 0) << c.name;
    EXPECT_EQ(skyDome.texture, nullptr) << c.name;
    EXPECT_NE(skyDome.faces, nullptr) << c.name;
    EXPECT_GE(log_.count(c.tag), 1) << c.name;
    vxFreeSky();
  }
}

TEST_F(SkyTest, ScenarioSkyReplacesTheTexturesAndItsIndexIsClamped) {
  writeSky("sky0.bmp", 0, 0);
  writeSky("sky4.bmp", 9, 3);
  vxLoadSky();
  index_ = 12;  // past the five entries: the last
  vxLoadScenarioSky();
  EXPECT_EQ(skyDome.texture[0], 9);
  EXPECT_EQ(fogRed, 3);
  EXPECT_EQ(fogBlue, 9);
}

TEST_F(SkyTest, ScenarioSkyWithoutDefaultSkyLoadsNothing) {
  names_[0] = "absent.bmp";
  writeSky("sky1.bmp", 9, 3);
  vxLoadSky();
  index_ = 1;
  vxLoadScenarioSky();
  EXPECT_EQ(skyDome.texture, nullptr);
  EXPECT_EQ(fogRed, 0);
}

}  // namespace
