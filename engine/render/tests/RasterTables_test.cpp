/*
 * Checks the tables built by vxInitRasterTables against straight-line arithmetic, and the global
 * frame buffer state against the surface and clip edges given to it. RasterFixture builds the
 * tables before each of its tests and frees them afterwards, and the tests read them through
 * globals such as quadTab and spanReciprocal. The allocation test stands outside the fixture
 * because it needs the build itself to fail.
 */
#include "engine/render/RasterTables.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/core/MemoryBanks.h"

namespace {

std::vector<int> lineAt(const uint8_t* table, int i, int j) {
  const TextureLine* line = vxTextureLineAt(table, i, j);
  return std::vector<int>(line->texel, line->texel + 16);
}

std::vector<int> sequence(int start, int step) {
  std::vector<int> out;
  for (int k = 0; k < 16; ++k) out.push_back(start + k * step);
  return out;
}

struct RasterFixture : ::testing::Test {
  void SetUp() override { ASSERT_EQ(vxInitRasterTables(64000), 0); }
  void TearDown() override { vxFreeRasterTables(); }
};

TEST_F(RasterFixture, TextureLinesFollowTheBorderSets) {
  // A texel is u + 16 * v, so a step of 1 runs along a row, 16 down a column and 17 down the
  // diagonal.
  EXPECT_EQ(lineAt(face1Tab, 0, 15), sequence(0, 1));
  EXPECT_EQ(lineAt(face1Tab, 15, 0), sequence(15, -1));
  EXPECT_EQ(lineAt(quadTab, 0, 47), sequence(0, 16));
  EXPECT_EQ(lineAt(face2Tab, 0, 15), sequence(0, 17));
  EXPECT_EQ(lineAt(quadTab, 5, 5), std::vector<int>(16, 5));
  // One texel apart in u: the line changes texel once, at sample 8.
  const std::vector<int> oneStep = lineAt(quadTab, 0, 1);
  EXPECT_EQ(oneStep, (std::vector<int>{0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 1, 1, 1, 1}));
}

TEST_F(RasterFixture, EveryLineIsTheRoundedStraightLine) {
  // The order must match the border set numbers, since set picks both the table and its border
  // points.
  const uint8_t* tables[] = {face1Tab, face2Tab, quadTab};
  for (int set = 0; set < 3; ++set) {
    const int points = vxBorderPointCount(set);
    for (int i = 0; i < points; ++i)
      for (int j = 0; j < points; ++j) {
        const BorderPoint a = vxBorderPoint(set, i), b = vxBorderPoint(set, j);
        const TextureLine* line = vxTextureLineAt(tables[set], i, j);
        // 15 is odd, so a fraction of fifteenths is never exactly one half and lround's choice on
        // ties plays no part.
        for (int k = 0; k < 16; ++k) {
          // Nearest integer of A + k (B - A) / 15, worked in integers (never a tie).
          const int u = int(std::lround((a.u * 15 + k * (b.u - a.u)) / 15.0));
          const int v = int(std::lround((a.v * 15 + k * (b.v - a.v)) / 15.0));
          ASSERT_EQ(line->texel[k], u + 16 * v) << set << " " << i << "->" << j << " k " << k;
        }
      }
  }
}

TEST_F(RasterFixture, BorderCornersStandTwice) {
  EXPECT_EQ(vxBorderPoint(kBorderSetQuad, 16).u, 15);
  EXPECT_EQ(vxBorderPoint(kBorderSetQuad, 32).v, 15);
  // This corner is also point 47: the quad line from 0 to 47 above ends at texel 240, which is (0,
  // 15).
  EXPECT_EQ(vxBorderPoint(kBorderSetQuad, 48).u, 0);
  EXPECT_EQ(vxBorderPoint(kBorderSetQuad, 48).v, 15);
  EXPECT_EQ(vxBorderPoint(kBorderSetFace1, 32).u, 15);
  EXPECT_EQ(vxBorderPoint(kBorderSetFace1, 32).v, 15);
  EXPECT_EQ(vxBorderPoint(kBorderSetFace2, 31).v, 15);
  EXPECT_EQ(vxBorderPoint(kBorderSetFace2, 31).u, 0);
}

TEST_F(RasterFixture, SortListAndReciprocals) {
  EXPECT_NE(sortList, nullptr);
  EXPECT_EQ(sortBucketCount, 32000);
  EXPECT_EQ(sortListWords, 192000);
  EXPECT_EQ(spanReciprocal[0], 0xFFFFFu);
  EXPECT_EQ(spanReciprocal[1], 0xFFFFFu);
  EXPECT_EQ(spanReciprocal[640], 0x666u);
  EXPECT_EQ(spanReciprocal[1023], 0x401u);
  // A larger product would give sample 16, past the 16 texels; for n = 640 the last is 639 * 0x666
  // = 1046682, sample 15.
  for (uint32_t n = 1; n < kSpanReciprocalEntries; ++n)
    EXPECT_LT((n - 1) * spanReciprocal[n], 0x100000u) << n;  // every sample stays in the line
}

TEST_F(RasterFixture, FreeingTwiceIsHarmless) {
  vxFreeRasterTables();
  EXPECT_EQ(face1Tab, nullptr);
  EXPECT_EQ(quadTab, nullptr);
  EXPECT_EQ(sortList, nullptr);
  vxFreeRasterTables();
}

TEST(RasterTablesAlloc, FailureLeavesNoHalfBuiltTables) {
  vxFailAllocAfter(2);
  EXPECT_EQ(vxInitRasterTables(100), 1);
  // Set back before the checks, so that the failure does not reach later tests.
  vxFailAllocAfter(-1);
  EXPECT_EQ(face1Tab, nullptr);
  EXPECT_EQ(face2Tab, nullptr);
  EXPECT_EQ(quadTab, nullptr);
  EXPECT_EQ(sortList, nullptr);
}

TEST(FrameBufferState, SetFromAViewportSurfaceAndNarrowed) {
  Surface* s = vxCreateSurface(640, 482, kSurfacePixels);
  vxSetFrameBuffer(s, 640, 480);
  EXPECT_EQ(vxFrameBuffer.base, s->pixels16());
  EXPECT_EQ(vxFrameBuffer.pitch, 1280);
  EXPECT_EQ(vxFrameBuffer.clipLeft, 0);
  EXPECT_EQ(vxFrameBuffer.clipTop, 0);
  EXPECT_EQ(vxFrameBuffer.clipRight, 640);
  // The bottom is stored as the last row, 480 - 1, while the right is stored as one past the last
  // column.
  EXPECT_EQ(vxFrameBuffer.clipBottom, 479);
  EXPECT_EQ(vxFrameBuffer.clipLeftFix, 0);
  EXPECT_EQ(vxFrameBuffer.clipRightFix, 640 * 65536);
  // The arguments are edges, not sizes: 300 stays the right edge with left at 10.
  vxSetClipRect(10, 20, 300, 200);
  EXPECT_EQ(vxFrameBuffer.base, s->pixels16());
  EXPECT_EQ(vxFrameBuffer.clipLeft, 10);
  EXPECT_EQ(vxFrameBuffer.clipTop, 20);
  EXPECT_EQ(vxFrameBuffer.clipRight, 300);
  EXPECT_EQ(vxFrameBuffer.clipBottom, 199);
  EXPECT_EQ(vxFrameBuffer.clipLeftFix, 10 << 16);
  EXPECT_EQ(vxFrameBuffer.clipRightFix, 300 << 16);
  vxFreeSurface(s);
}

}  // namespace
