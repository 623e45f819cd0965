// The transform's array loops against the one-point operations they replace,
// over random input, in their plain and their wide (AVX2) forms.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <random>
#include <vector>

#include "PipelineTestEnv.h"
#include "engine/pipeline/TransformKernels.h"

namespace {

using Random = std::mt19937;

// Half of the values small (model-sized), half anywhere in 32 bits, and now
// and then an extreme, so that products and sums wrap.
Fixed randomFixed(Random& random) {
  // Out of eight draws, one gives INT_MIN, one INT_MAX, two any 32-bit pattern, and four a value
  // from -0x1000000 up to 0xFFFFFF, which in 16.16 is -256.0 to just under 256.0.
  switch (random() % 8) {
    case 0:
      return INT_MIN;
    case 1:
      return INT_MAX;
    case 2:
    case 3:
      return static_cast<Fixed>(random());
    default:
      // The remainder is at most 0x1FFFFFF, so it fits a signed integer before the subtraction and
      // the shift to negative values cannot overflow.
      return static_cast<Fixed>(static_cast<int32_t>(random() % 0x2000000u) - 0x1000000);
  }
}

FixMatrix randomMatrix(Random& random, bool keepLastRow) {
  FixMatrix m;
  for (Fixed& e : m.m) e = randomFixed(random);
  // With a last row of 0, 0, 0, 1 the matrix is affine. Without it the bottom row stays random, so
  // a product has to work out that row in full.
  if (keepLastRow) m[12] = m[13] = m[14] = 0, m[15] = kFixOne;
  return m;
}

// A turn and a translation, as cameras and parts have.
FixMatrix placedMatrix(Random& random) {
  FixMatrix m;
  // C++ leaves the order of evaluating arguments open, so another compiler may hand the same draws
  // to different angles. The tests still hold, because both sides of a comparison use the one
  // matrix made here.
  vxMatrixFromAngles(&m, Angle(random() % 0x20000), Angle(random() % 0x20000), Angle(random() % 0x20000));
  // Each offset runs from -0x2000000 to 0x1FFFFFF, which is -512.0 to just under 512.0 in 16.16.
  vxMatrixTranslatePre(&m, Fixed(random() % 0x4000000) - 0x2000000, Fixed(random() % 0x4000000) - 0x2000000,
                       Fixed(random() % 0x4000000) - 0x2000000);
  return m;
}

std::vector<FixVector> randomPoints(Random& random, int count) {
  // At least one point is made even for a count of 0, so data() points at real storage while the
  // kernel is still told to process nothing.
  std::vector<FixVector> points(size_t(std::max(count, 1)));
  // A braced list is evaluated from left to right, so x, y and z take their draws in a fixed
  // order.
  for (FixVector& p : points) p = {randomFixed(random), randomFixed(random), randomFixed(random)};
  return points;
}

bool sameVector(const FixVector& a, const FixVector& b) { return a.x == b.x && a.y == b.y && a.z == b.z; }

// Runs every case once with the plain and once with the wide form.
class TransformKernelsTest : public ::testing::TestWithParam<bool> {
 protected:
  void SetUp() override {
    // The result counts only when the wide form was asked for. A false answer then skips the test
    // body, so the wide cases do not run the plain code under the wrong name.
    if (!pipeline::setWideKernels(GetParam()) && GetParam()) GTEST_SKIP() << "no AVX2 on this processor";
  }
  // The choice of kernels outlives the fixture, so the wide form is requested again for whatever
  // test runs next.
  void TearDown() override { pipeline::setWideKernels(true); }
  // GoogleTest builds a new fixture for each test, so the fixed seed restarts the same sequence.
  // The plain and the wide run see the same input, and a failure can be repeated.
  Random random_{20261218};
};

TEST_P(TransformKernelsTest, MatrixProductsEqualTheFullProduct) {
  for (int n = 0; n < 400; ++n) {
    SCOPED_TRACE(n);
    // Even rounds pair an affine-style first matrix with an affine second one. In odd rounds the
    // first has a random last row, and the second is affine just when n divides by 3: round 3 is
    // full times affine, round 1 full times full.
    const bool affine = n % 2 == 0;
    const FixMatrix a = n % 4 == 0 ? placedMatrix(random_) : randomMatrix(random_, affine);
    const FixMatrix b = randomMatrix(random_, affine || n % 3 == 0);
    FixMatrix expected, got;
    vxMatrixMul(&expected, &a, &b);
    pipeline::multiplyMatrices(&got, a, b);
    // Comparing bytes allows no tolerance: sums that wrap must wrap to the same bits in both
    // products.
    EXPECT_EQ(std::memcmp(&got, &expected, sizeof got), 0);
  }
}

// Counts around the eight-point blocks: empty, tails alone, blocks and tails.
constexpr int kCounts[] = {0, 1, 3, 7, 8, 9, 15, 16, 17, 31};

TEST_P(TransformKernelsTest, CarriedAndTurnedPointsEqualTheOnePointOperations) {
  for (int count : kCounts) {
    for (int round = 0; round < 20; ++round) {
      SCOPED_TRACE(::testing::Message() << count << " points, round " << round);
      // Odd rounds use a placed matrix. Even rounds use random elements, with the affine last row
      // in rounds 0, 4, 8 and so on, and a random last row in rounds 2, 6, 10 and so on.
      const FixMatrix m = round % 2 ? placedMatrix(random_) : randomMatrix(random_, round % 4 == 0);
      const std::vector<FixVector> in = randomPoints(random_, count);
      // One past the end must stay untouched.
      const FixVector guard{0x5A5A5A5A, 0x5A5A5A5A, 0x5A5A5A5A};
      // The second and third vectors are copies of the first, so carried has to be declared before
      // them. All three begin full of the guard value, with one spare element behind the last
      // point.
      std::vector<FixVector> carried(size_t(count) + 1, guard), viewed(carried), turned(carried);
      pipeline::carryPoints(carried.data(), in.data(), count, m);
      pipeline::carryPointsToView(viewed.data(), in.data(), count, m);
      pipeline::rotatePoints(turned.data(), in.data(), count, m);
      for (int i = 0; i < count; ++i) {
        FixVector point, turn;
        vxTransformPoint(&point, &m, &in[size_t(i)]);
        vxRotatePoint(&turn, &m, &in[size_t(i)]);
        ASSERT_TRUE(sameVector(carried[size_t(i)], point)) << "carried point " << i;
        // The shift from 16.16 to 28.4 comes after the full sum. It rounds downwards: -1 >> 12
        // stays -1, where a division by 4096 would give 0.
        ASSERT_TRUE(sameVector(viewed[size_t(i)], FixVector{point.x >> 12, point.y >> 12, point.z >> 12}))
            << "view point " << i;
        ASSERT_TRUE(sameVector(turned[size_t(i)], turn)) << "turned point " << i;
      }
      // With a count of 9, for example, a second full block of eight would run over this element
      // and change it.
      EXPECT_TRUE(sameVector(carried[size_t(count)], guard));
      EXPECT_TRUE(sameVector(viewed[size_t(count)], guard));
      EXPECT_TRUE(sameVector(turned[size_t(count)], guard));
    }
  }
}

// The projection of one view point as the transform has always made it.
void projectOne(ScreenVertex& out, const FixVector& v, const pipeline::Projection& k, int32_t& low, int32_t& high) {
  // A depth equal to the limit already counts as too near. Such a vertex gets the mark -1 and
  // nothing else: its x and y and the depth range stay as they were.
  if (v.y <= kNearDepth) {
    out.depth = -1;
    return;
  }
  // The range takes the plain view depth, before the outside codes are put into the depth word
  // below.
  low = std::min(low, v.y);
  high = std::max(high, v.y);
  // The check above keeps the divisor positive. Scale and centre have 12 fraction bits: a scale of
  // 1000 << 12 at depth 1000 gives a factor of 4096. An x of 16 (1.0 in 28.4) then adds 65536,
  // which is 16 pixels, and with a centre of 320 the vertex lands on pixel 336.
  const int32_t q = k.scale / v.y;
  // The sum is formed in unsigned arithmetic, where wrapping is defined. The shift by 4 turns 12
  // fraction bits into the 16 of a screen position.
  out.x = static_cast<int32_t>((static_cast<uint32_t>(v.x) * uint32_t(q) + uint32_t(k.centreX)) << 4);
  // Height is subtracted because z points up while screen rows count downwards.
  out.y = static_cast<int32_t>((uint32_t(k.centreY) - static_cast<uint32_t>(v.z) * uint32_t(q)) << 4);
  int32_t codes = 0;
  // The codes are taken from the whole pixel after any wrapping, and the edges are inclusive: with
  // right at 639, pixel 639 gets no code and pixel 640 does.
  if ((out.x >> 16) < k.rect.left) codes |= kOutsideLeft;
  if ((out.x >> 16) > k.rect.right) codes |= kOutsideRight;
  if ((out.y >> 16) < k.rect.top) codes |= kOutsideTop;
  if ((out.y >> 16) > k.rect.bottom) codes |= kOutsideBottom;
  // The code bits are cleared from the depth first, so a large depth cannot look like an outside
  // code.
  out.depth = (v.y & static_cast<int32_t>(~kOutsideCodes)) | codes;
}

// Model points in front of an unturned camera: depths from behind the eye to
// far away, with some at the near limit itself, so that blocks mix projected
// and unprojected points and the nearest or farthest point may be either.
std::vector<FixVector> pointsInFront(Random& random, int count) {
  std::vector<FixVector> points(size_t(std::max(count, 1)));
  for (FixVector& p : points) {
    const int kind = int(random() % 10);
    // Once the kernel has shifted by 12, kind 0 is exactly at the limit and is rejected, kind 1 is
    // the first depth to be projected, and kind 2 is at or behind the eye. The other seven kinds
    // reach up to just under 16384.0.
    const int32_t depth = kind == 0   ? kNearDepth << 12
                          : kind == 1 ? (kNearDepth + 1) << 12
                          : kind == 2 ? -static_cast<int32_t>(random() % 0x1000000)
                                      : static_cast<int32_t>(random() % 0x40000000u);
    p = {static_cast<Fixed>(random()), depth, static_cast<Fixed>(random() % 0x8000000) - 0x4000000};
  }
  return points;
}

TEST_P(TransformKernelsTest, TransformedVerticesEqualThePointByPointProjection) {
  // The first two shapes are ordinary screens. The third has an extreme scale and centre, so that
  // products and sums wrap.
  const pipeline::Projection shapes[] = {
      {(1000 << 16) >> 4, (320 << 16) >> 4, (240 << 16) >> 4, {0, 0, 639, 479}},
      {(1800 << 16) >> 4, (512 << 16) >> 4, (384 << 16) >> 4, {0, 0, 1023, 767}},
      {INT_MAX, -7, INT_MIN, {-5, 3, 10, 9}},
  };
  for (int count : kCounts) {
    for (int round = 0; round < 30; ++round) {
      SCOPED_TRACE(::testing::Message() << count << " points, round " << round);
      // The shape and the branch below both follow round % 3. The third shape therefore goes with
      // placed matrices and unrestricted points, and the two screens with points in front of the
      // eye. Adding a shape would break this pairing.
      const pipeline::Projection& k = shapes[size_t(round) % std::size(shapes)];
      FixMatrix m;
      std::vector<FixVector> in;
      if (round % 3 == 2) {
        m = placedMatrix(random_);
        in = randomPoints(random_, count);
      } else {
        vxMatrixIdentity(&m);
        in = pointsInFront(random_, count);
      }
      // Unprojected vertices keep their old screen position: start from a pattern.
      std::vector<ScreenVertex> expectedScreen(size_t(count) + 1), screen;
      // Each element gets its own numbers, so a result written to the wrong element shows as well.
      for (size_t i = 0; i < expectedScreen.size(); ++i)
        expectedScreen[i] = {int32_t(0x11110000 + i), int32_t(0x22220000 + i), int32_t(0x3333 + i)};
      // The copy is taken before anything is projected, so both sides start equal and a vertex
      // left alone must still match.
      screen = expectedScreen;
      std::vector<FixVector> view(size_t(count) + 1, FixVector{7, 7, 7});
      // The kernel has to widen the range it is given, not start a new one. From 5000 and 4000, a
      // depth of 4500 moves both ends, while 6000 moves the far end alone.
      const int32_t startLow = round % 2 ? kDepthMinStart : 5000, startHigh = round % 2 ? 0 : 4000;
      int32_t low = startLow, high = startHigh, expectedLow = startLow, expectedHigh = startHigh;
      pipeline::transformVertices(view.data(), screen.data(), in.data(), count, m, k, low, high);
      for (int i = 0; i < count; ++i) {
        FixVector p;
        vxTransformPoint(&p, &m, &in[size_t(i)]);
        p = {p.x >> 12, p.y >> 12, p.z >> 12};
        ASSERT_TRUE(sameVector(view[size_t(i)], p)) << "view point " << i;
        projectOne(expectedScreen[size_t(i)], p, k, expectedLow, expectedHigh);
        const ScreenVertex &got = screen[size_t(i)], &want = expectedScreen[size_t(i)];
        // Depth is compared first because it holds both the -1 mark and the outside codes, which
        // tell most about a mismatch.
        ASSERT_EQ(got.depth, want.depth) << "vertex " << i;
        ASSERT_EQ(got.x, want.x) << "vertex " << i;
        ASSERT_EQ(got.y, want.y) << "vertex " << i;
      }
      EXPECT_TRUE(sameVector(view[size_t(count)], FixVector{7, 7, 7}));
      EXPECT_EQ(screen[size_t(count)].depth, expectedScreen[size_t(count)].depth);
      EXPECT_EQ(low, expectedLow);
      EXPECT_EQ(high, expectedHigh);
    }
  }
}

// Each TEST_P above is run twice under the suffixes Plain and Wide. The names have to differ,
// since GoogleTest needs unique names within a suite.
INSTANTIATE_TEST_SUITE_P(Forms, TransformKernelsTest, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) { return info.param ? "Wide" : "Plain"; });

// A whole part hierarchy gives the same bytes in either form.
class TransformFormsTest : public PipelineTest {};

TEST_F(TransformFormsTest, PartsTransformTheSameInBothForms) {
  Random random(7);
  // 37 vertices make four blocks of eight and a tail of five, and the child's five vertices are a
  // tail alone.
  TestPart parent(37, 21), child(5, 3);
  for (TestPart* mesh : {&parent, &child}) {
    const int vertices = mesh->part->lods[0].vertexCount, faces = mesh->part->lods[0].faceCount;
    for (int i = 0; i < vertices; ++i) {
      mesh->modelVertices[i] = {Fixed(random() % 0x1000000) - 0x800000, Fixed(random() % 0x1000000) - 0x800000,
                                Fixed(random() % 0x1000000) - 0x800000};
      mesh->modelVertexNormals[i] = {Fixed(random() % 0x20000) - 0x10000, Fixed(random() % 0x20000) - 0x10000, 0x4000};
    }
    for (int i = 0; i < faces; ++i) mesh->modelFaceNormals[i] = {Fixed(random() % 0x20000) - 0x10000, 0x8000, -0x3000};
    mesh->part->shading = 1;
  }
  vxMatrixFromAngles(&child.part->local, 0x1234, 0x2345, 0x3456);
  vxMatrixTranslatePre(&child.part->local, 0x30000, 0x5000000, -0x20000);
  parent.part->childCount = 1;
  parent.part->children[0] = child.part;
  FixMatrix view, world;
  vxMatrixFromAngles(&view, 0x800, 0x100, 0x1F000);
  vxMatrixTranslatePre(&view, 0x10000, 0x8000000, 0x20000);
  vxMatrixTranslation(&world, 0x70000, -0x50000, 0x30000);
  vxSetScreenSize(640, 480);
  projScale = (900 << 16) >> 4, projCentreX = (320 << 16) >> 4, projCentreY = (240 << 16) >> 4;

  auto snapshot = [&](bool wide) {
    pipeline::setWideKernels(wide);
    // The range is reset for each run. Otherwise the second run would start from the range of the
    // first and the two snapshots could not be compared fairly.
    depthMin = kDepthMinStart, depthMax = 0;
    vxTransformPart(parent.part, &view, &world, true);
    std::vector<uint8_t> bytes;
    // The results are copied out because both runs write into the same meshes, so the second
    // overwrites what the first left there.
    auto add = [&](const void* p, size_t n) {
      bytes.insert(bytes.end(), static_cast<const uint8_t*>(p), static_cast<const uint8_t*>(p) + n);
    };
    for (TestPart* mesh : {&parent, &child}) {
      const ModelLod& lod = mesh->part->lods[0];
      add(&mesh->part->combined, sizeof(FixMatrix));
      add(mesh->part->hitBox, sizeof mesh->part->hitBox);
      add(mesh->viewVertices, sizeof(FixVector) * size_t(lod.vertexCount));
      add(mesh->screen(), sizeof(ScreenVertex) * size_t(lod.vertexCount));
      add(mesh->vertexNormals, sizeof(FixVector) * size_t(lod.vertexCount));
      add(mesh->faceNormals, sizeof(FixVector) * size_t(lod.faceCount));
    }
    add(&depthMin, 4);
    add(&depthMax, 4);
    return bytes;
  };
  const std::vector<uint8_t> plain = snapshot(false);
  const std::vector<uint8_t> wide = snapshot(true);
  // The wide form is requested again here because the lambda leaves its last choice in force after
  // the test.
  pipeline::setWideKernels(true);
  EXPECT_EQ(plain, wide);
  // If no vertex had been projected, the two snapshots could agree without testing the projection.
  EXPECT_NE(depthMin, kDepthMinStart) << "the fixture projects some vertices";
}

}  // namespace
