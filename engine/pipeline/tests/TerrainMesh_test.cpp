// The terrain mesh: light levels from slopes, cracks between detail levels,
// the near rules of its vertices, and the faces it enters.
#include <cmath>

#include "engine/pipeline/TerrainMesh.h"
#include "engine/pipeline/vxpipeline.h"
#include "engine/scape/tests/LandscapeTestEnv.h"

namespace {

class TerrainTest : public LandscapeTest {
 protected:
  void SetUp() override {
    LandscapeTest::SetUp();
    vxInitRasterTables(64000);
    vxInstallScapeServices();
    vxSetScreenSize(640, 480);
    projCentreX = 320 << 12;
    projScale = 576 << 12;
    projCentreY = 240 << 12;
    headingSector = 0;
  }
  void TearDown() override {
    vxAllocTerrainBuffers(0, 0);
    vxClearRenderServices();
    LandscapeTest::TearDown();
  }
  // A 9 x 9 view array (radius 4) on a map placed at tile (0, 0).
  void place(const ScapeInput& in, int32_t radius = 4) {
    ASSERT_TRUE(load(in));
    ASSERT_EQ(vxSetupScape(radius, radius, 0.75f, 0.55f, 0.55f), 0);
    vxResetViewArray(0, 0);
  }
  // A camera that sees the array from above and behind its first row.
  static FixMatrix overview() {
    FixMatrix m;
    vxMatrixTranslation(&m, 0, 400 * kFixOne, -200 * kFixOne);
    return m;
  }
  static bool sampled(int32_t detail, int32_t r, int32_t c) {
    const int32_t s = detail == 1 ? 1 : detail == 2 ? 2 : 4;
    return r % s == 0 && c % s == 0;
  }
  // Tiles whose vertices rise `rise` units per grid step along tile y
  // (tile y's vertex row r at 4y + r units, through two alternating blocks).
  static ScapeInput slope(int32_t rise) {
    ScapeInput in = flatMap(30, 30, 0);
    in.heights.clear();
    in.blocks.clear();
    for (int odd = 0; odd < 2; ++odd) {
      FineHeights f{};
      for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) f.h[4 * r + c] = int8_t(rise * (r + 4 * odd));
      in.heights.push_back(f);
      in.blocks.push_back(MapBlock{uint32_t(odd), 0, 0});
    }
    for (int y = 0; y < 30; ++y)
      for (int x = 0; x < 30; ++x) {
        MapTile& t = in.tiles[size_t(y) * 30 + x];
        t.block = uint16_t(y % 2);
        t.height = uint8_t(rise > 0 ? y / 2 : 40 - y / 2);
      }
    return in;
  }
};

TEST_F(TerrainTest, SlopeLightLevels) {
  struct Case {
    const char* what;
    ScapeInput map;
    int level;
  } cases[] = {
      {"level ground", flatMap(30, 30, 3), 15},
      {"rising 1.0 per step: 15 + (2 x 0x10000 >> 14)", slope(1), 23},
      {"falling 1.0 per step: 15 + (-2 x 0x1000 >> 15)", slope(-1), 14},
  };
  for (Case& c : cases) {
    place(c.map, 12);
    const FixMatrix camera = overview();
    vxMakeMapVertexe(&camera, &camera);
    int checked = 0;
    // Vertices inside their cells, where every neighbour is a sample of the
    // same spacing (the first and last columns also read past the grid).
    constexpr int32_t W = 25;
    for (int32_t i = 1; i < W - 1; ++i)
      for (int32_t j = 1; j < W - 1; ++j)
        for (int32_t r = 1; r < 4; ++r)
          for (int32_t col = 1; col < 4; ++col) {
            const uint8_t* d = detailClass;
            const bool sameSpacing = d[i * W + j] == d[i * W + j + 1] && d[i * W + j] == d[(i + 1) * W + j];
            if (!sampled(d[i * W + j], r, col) || !sameSpacing || !vxCellTakesPart(visibilityTables[0], W, j, i))
              continue;
            ASSERT_EQ(terrainLight[vxTerrainGridIndex(j, i, r, col)], c.level) << c.what << " cell " << j << "," << i;
            ++checked;
          }
    EXPECT_GT(checked, 100) << c.what;
  }
}

TEST_F(TerrainTest, FinerEdgeFollowsTheCoarserNeighbour) {
  // Uneven ground: every vertex at its own height.
  ScapeInput in = flatMap(17, 17, 2);
  FineHeights f{};
  for (int k = 0; k < 16; ++k) f.h[k] = int8_t((k * 7) % 11 - 5);
  in.heights[0] = f;
  place(in, 8);  // 17 x 17: class 1 within distance 2, class 2 within 4
  ASSERT_EQ(detailClass[7 * 17 + 8], 1);
  ASSERT_EQ(detailClass[6 * 17 + 8], 2);
  FixMatrix camera;
  vxMatrixFromAngles(&camera, -0x1000, 0, 0);
  vxMatrixTranslatePost(&camera, 16 * kFixOne, 160 * kFixOne, -60 * kFixOne);
  vxMakeMapVertexe(&camera, &camera);
  // The class-1 cell (8, 7) meets class 2 above it along its vertex row 0.
  const int32_t e0 = vxTerrainGridIndex(8, 7, 0, 0);
  const ScreenVertex* e = terrainScreen + e0;
  for (int k = 0; k <= 4; ++k) ASSERT_NE(e[k].depth, -1);
  // Pixels off the line through a and b.
  auto offLine = [](const ScreenVertex& p, const ScreenVertex& a, const ScreenVertex& b) {
    const double ax = b.x - a.x, ay = b.y - a.y;
    return std::abs(ax * (p.y - a.y) - ay * (p.x - a.x)) / std::hypot(ax, ay) / 65536.0;
  };
  // The coarser cell's edge runs 0 - 2 - 4: vertices 1 and 3 lie on it.
  EXPECT_LT(offLine(e[1], e[0], e[2]), 0.01);
  EXPECT_LT(offLine(e[3], e[2], e[4]), 0.01);
  // Its own projection would lie off that line: the fix moved it.
  ScreenVertex own = e[1];
  FixVector p = terrainVertices[e0 + 1], v;
  vxTransformPoint(&v, &camera, &p);
  own.x = int32_t(uint32_t((v.x >> 12) * (projScale / (v.y >> 12)) + projCentreX) << 4);
  own.y = int32_t(uint32_t(projCentreY - (v.z >> 12) * (projScale / (v.y >> 12))) << 4);
  EXPECT_GT(offLine(own, e[0], e[2]), 0.5);
}

TEST_F(TerrainTest, NearVerticesFollowTheNearRules) {
  place(flatMap(12, 12, 0));
  const int32_t n = vxTerrainGridIndex(4, 4, 0, 0);
  struct Case {
    const char* what;
    double side, ahead;
    bool usable;
  } cases[] = {
      {"3 units ahead", 0, 3, false},
      {"10 ahead, 70 aside", 70, 10, false},
      {"10 ahead, 60 aside", 60, 10, true},
      {"40 ahead, 300 aside", 300, 40, true},
      {"5 ahead", 0, 5, true},
  };
  for (const Case& c : cases) {
    FixMatrix camera;
    const FixVector at = {((4 * 9 - 1 - 16) * 16 - sceneOffsetX) * kFixOne, (16 * 16 - sceneOffsetY) * kFixOne, 0};
    vxMatrixTranslation(&camera, Fixed(c.side * kFixOne) - at.x, Fixed(c.ahead * kFixOne) - at.y, 0);
    vxMakeMapVertexe(&camera, &camera);
    EXPECT_EQ(terrainScreen[n].depth != -1, c.usable) << c.what;
  }
}

}  // namespace

namespace {

TEST_F(TerrainTest, WithoutAMapNothingIsMade) {
  ASSERT_EQ(vxSetupScape(4, 4, 0.75f, 0.55f, 0.55f), 0);
  EXPECT_EQ(vxLoadScapeFile("missing.dat"), -1);
  vxResetViewArray(0, 0);
  const FixMatrix camera = overview();
  vxMakeMapVertexe(&camera, &camera);
  vxMakeFlatplanVertices(&camera);
  int32_t counter = sortBucketCount;
  terrainFaceCount = 0;
  vxMakeMapFaces(&counter);
  EXPECT_EQ(counter, sortBucketCount);
  EXPECT_EQ(terrainFaceCount, 0);
}

}  // namespace
