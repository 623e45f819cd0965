/*
 * Pins the exact integer results of the 16.16 fixed-point maths: sine table, roots, directions,
 * matrices and vector angles. The sine table holds 8192 entries per turn and an angle drops its
 * low four bits to index it, so a turn is 0x20000 and a quarter 0x8000. The tables are global and
 * must be initialised before the functions that read them. Expected values include the rounding of
 * the tables, so a more accurate method would fail here too.
 */
#include "engine/render/FixedMath.h"
#include "engine/core/MemoryBanks.h"

#include <gtest/gtest.h>

namespace {

class FixedMathTest : public ::testing::Test {
 protected:
  // Runs once for the suite, so its tests share one set of tables.
  static void SetUpTestSuite() { ASSERT_EQ(vxInitTrigTables(), 0); }
};

TEST_F(FixedMathTest, SineTableHoldsExtendedPrecisionValues) {
  EXPECT_EQ(vxSineTable[0], 0);
  EXPECT_EQ(vxSineTable[2048], 0x10000);  // quarter turn reaches exactly 1.0
  EXPECT_EQ(vxSineTable[4096], 0);
  // 2*pi taken as 6.283185308 lands the three-quarter entry just above -1.0.
  EXPECT_EQ(vxSineTable[6144], -65535);
  EXPECT_EQ(vxSineTable[1024], 46340);  // 65536 * sin(pi/4) = 46340.95
}

TEST_F(FixedMathTest, SineAndCosineFollowTheAngleUnit) {
  EXPECT_EQ(vxFixSin(0x8000), 0x10000);
  EXPECT_EQ(vxFixCos(0), 0x10000);
  EXPECT_EQ(vxFixSin(0x10000), 0);
  EXPECT_EQ(vxFixSin(-0x8000), -0x10000);
  EXPECT_EQ(vxFixSin(0x10), vxFixSin(0x1F));
  EXPECT_EQ(vxFixSin(0x1234 + 0x20000), vxFixSin(0x1234));
  EXPECT_EQ(vxFixSin(0x18000), -65535);
  EXPECT_EQ(vxFixCos(0x10000), -0x10000);
  // The magnitude of INT32_MIN is taken without overflow.
  EXPECT_EQ(vxFixSin(INT32_MIN), 0);
  EXPECT_EQ(vxFixCos(INT32_MIN), 65535);  // wraps to +0x7FFF8000, the three-quarter entry
}

// Zero and negative input give 0. Precision is that of the table: the largest input, almost
// 32768.0, gives 180.31, the root of 127 * 256 = 32512, where the true root is 181.02.
TEST_F(FixedMathTest, SquareRootByMagnitudeRows) {
  struct Case { Fixed v, root; };
  const Case cases[] = {
      {0x10000, 0x10000}, {0x40000, 0x20000}, {0, 0}, {-5, 0},
      {0x90000, 0x30000},                       // 9.0 -> 3.0
      {0x4000, 0x8000},                         // 0.25 -> 0.5
      {0x100, 0x1000},                          // 1/256 -> 1/16
      {0x40000000, 0x800000},                   // 16384.0 -> 128.0
      {0x7FFFFFFF, 2 * 5908425},                // entry 127, doubled
  };
  for (const Case& c : cases) EXPECT_EQ(vxFixSqrt(c.v), c.root) << std::hex << c.v;
}

// Arguments are x then y, the reverse of std::atan2. The diagonal is 0x4001, one above an exact
// eighth turn, and its mirror is 0x20000 - 0x4001 = 0x1BFFF. A ratio above 0x4000 snaps to the
// axis.
TEST_F(FixedMathTest, Atan2MatchesTheTableOfDirections) {
  struct Case { Fixed x, y; Angle angle; };
  const Case cases[] = {
      {1, 0, 0},      {0, 1, 0x8000},  {-1, 0, 0x10000}, {0, -1, 0x18000}, {0, 0, 0},
      {-3, 0, 0x10000}, {0x4001, 1, 0}, {1, 1, 0x4001}, {1, -1, 0x1BFFF},
      {-0x4001, 1, 0x10000},
      {INT32_MIN, -1, 0x10000},  // ratio above 0x4000, no trap on the quotient
  };
  for (const Case& c : cases) EXPECT_EQ(vxFixAtan2(c.x, c.y), c.angle) << c.x << "," << c.y;
}

TEST_F(FixedMathTest, MatrixFromAnglesAndPointOperations) {
  FixMatrix m;
  vxMatrixFromAngles(&m, 0, 0, 0);
  FixMatrix id;
  vxMatrixIdentity(&id);
  for (int i = 0; i < 16; ++i) EXPECT_EQ(m[i], id[i]) << i;

  // A quarter turn in the third angle takes +x to -y. Post-translation acts before the rotation,
  // so x becomes 1 + 2 = 3 and lands at y = -3.
  vxMatrixFromAngles(&m, 0, 0, 0x8000);
  FixVector v{0x10000, 0, 0}, out;
  vxRotatePoint(&out, &m, &v);
  EXPECT_EQ(out.x, 0);
  EXPECT_EQ(out.y, -0x10000);
  EXPECT_EQ(out.z, 0);

  vxMatrixTranslatePost(&m, 0x20000, 0, 0);  // translate first, then rotate
  vxTransformPoint(&out, &m, &v);
  EXPECT_EQ(out.y, -0x30000);
  vxMatrixTranslatePre(&m, 0, 0, 0x50000);
  vxTransformPoint(&out, &m, &v);
  EXPECT_EQ(out.z, 0x50000);
  // vxRotatePoint leaves out the translation column, so the z offset of 5.0 disappears.
  vxRotatePoint(&out, &m, &v);
  EXPECT_EQ(out.z, 0);
}

TEST_F(FixedMathTest, MatrixMulUsesAllFourRowsAndFixedProducts) {
  FixMatrix a{}, b;
  for (int i = 0; i < 16; ++i) a[i] = (i + 1) * 0x8000;  // row 3 is not (0, 0, 0, 1)
  vxMatrixIdentity(&b);
  // This makes b a translation by 1.0 in x, so column 3 of the product gains column 0 of a. Row 3
  // gives 6.5 + 8.0 = 14.5, which a shortcut assuming a fixed last row would miss.
  b[3] = 0x10000;
  FixMatrix out;
  vxMatrixMul(&out, &a, &b);
  for (int r = 0; r < 4; ++r) {
    for (int c = 0; c < 3; ++c) EXPECT_EQ(out[r * 4 + c], a[r * 4 + c]);
    EXPECT_EQ(out[r * 4 + 3], vxFixAdd(a[r * 4], a[r * 4 + 3])) << r;
  }
  // Each product is shifted on its own (rounding toward minus infinity).
  EXPECT_EQ(vxFixMul(-1, 1), -1);
  EXPECT_EQ(vxFixMul(0x18000, 0x18000), 0x24000);

  // Pre and Post forms work in place.
  FixMatrix m;
  vxMatrixIdentity(&m);
  vxMatrixRotatePost(&m, 0, 0, 0x8000);
  vxMatrixRotatePre(&m, 0, 0, 0x8000);
  FixVector v{0x10000, 0, 0}, o;
  vxRotatePoint(&o, &m, &v);
  EXPECT_EQ(o.x, -0x10000);
  EXPECT_EQ(o.y, 0);
}

TEST_F(FixedMathTest, VectorAngles) {
  struct Case { FixVector v; Angle pitch, heading; };
  const Case cases[] = {
      {{0x10000, 0, 0}, 0, 0x8000},
      {{0, 0x10000, 0}, 0, 0},
      {{0, 0x10000, 0x10000}, 0x4001, 0},
  };
  for (const Case& c : cases) {
    // Starting at -1, a value none of the cases expects, reveals an output that was not written.
    Angle pitch = -1, second = -1, heading = -1;
    vxVectorAngles(&c.v, &pitch, &second, &heading);
    EXPECT_EQ(pitch, c.pitch);
    EXPECT_EQ(second, 0x10000);
    EXPECT_EQ(heading, c.heading);
  }
}

// Kept outside the fixture because it frees the shared tables. The argument is how many
// allocations succeed before one fails, and -1 turns failures off. After a partial failure the
// sine table stays allocated until freed, and the final init leaves the tables usable again.
TEST(FixedMathTables, AllocationFailuresAreReported) {
  vxFreeTrigTables();
  vxFailAllocAfter(0);
  EXPECT_EQ(vxInitTrigTables(), 1);
  vxFailAllocAfter(1);  // sine table only
  EXPECT_EQ(vxInitTrigTables(), 1);
  EXPECT_NE(vxSineTable, nullptr);
  vxFailAllocAfter(-1);
  EXPECT_EQ(vxFreeTrigTables(), 0);
  EXPECT_EQ(vxFreeTrigTables(), 0);  // nothing left to free
  EXPECT_EQ(vxInitTrigTables(), 0);
}

}  // namespace
