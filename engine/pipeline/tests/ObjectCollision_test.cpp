// Object collision: the crossed face of a segment, see-through texels round
// the crossing, and the one-second cooldown of the responses.
#include <gtest/gtest.h>

#include <vector>

#include "devtools/demodata/ModelWriter.h"
#include "engine/core/MemoryBanks.h"
#include "engine/pipeline/ObjectCollision.h"
#include "engine/pipeline/vxpipeline.h"
#include "testsupport/EngineTestSetUp.h"

namespace {

// Fires short segments at a single textured quad and checks where they cross it, whether the
// texels round the crossing stop them, and how often a hit may sound. The fixture fills in by hand
// what the collision code reads: view-space vertices, a face normal and a blank texture whose
// texels the tests then set. Damage values, mission time and sound go through installed callbacks,
// so a test controls the clock and records what is played. One view-space unit is 0x10000 >> 12 =
// 16, which puts the quad's corners at -64 and 64.
constexpr Fixed kUnit = 16;  // view-space vertices: 16.16 shifted right by 12

class ObjectCollisionTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { ASSERT_TRUE(testsupport::renderCoreReady()); }
  void SetUp() override {
    scene_ = vxCreateScene();
    // 4096 bytes hold 64 x 64 texels of one byte. They start at zero, which counts as see-through,
    // and vxSetCellBit makes single texels opaque.
    texels_ = static_cast<uint8_t*>(vxAllocPages256(4096, ID_LOADIMAGE));
    std::fill_n(texels_, 4096, 0);
    // One quad in the plane y = 0, x and z from -4 to 4, a 64 x 64 texture.
    ModelWriter w;
    const int o = w.addObject("fence", {0, 0, 0});
    const int v0 = w.addVertex(o, -4 * 0x10000, 0, -4 * 0x10000), v1 = w.addVertex(o, 4 * 0x10000, 0, -4 * 0x10000);
    const int v2 = w.addVertex(o, 4 * 0x10000, 0, 4 * 0x10000), v3 = w.addVertex(o, -4 * 0x10000, 0, 4 * 0x10000);
    w.addFace(o, Face{v0, v1, v2, 7, v3, demoface::kFlatQuad});
    const std::vector<uint8_t> bytes = w.build();
    model_ = vxLoadModelBytes(bytes.data(), bytes.size(), "fence");
    ASSERT_NE(model_, nullptr);
    actor_ = AddActor(scene_, model_, "fence", 2, nullptr);
    ASSERT_NE(actor_, nullptr);
    ActorPart& part = actor_->parts.get()[0];
    ASSERT_NE(part.viewVertices.get(), nullptr);
    for (int k = 0; k < 4; ++k) {
      // The vertices are converted here directly, so the quad lies in view space exactly as
      // modelled, with no camera in between.
      const FixVector& m = part.lods[0].vertices.get()[k];
      part.viewVertices.get()[k] = FixVector{m.x >> 12, m.y >> 12, m.z >> 12};
    }
    part.faceNormals.get()[0] = FixVector{0, -0x10000, 0};
    // A textured face of 64 x 64 texels over the test's texel pages.
    for (Face* f : {part.lods[0].faces.get(), model_->object(0).lods[0].faces.get()}) {
      f->texture = plat::arenaOffset(texels_);
      f->flags = 16 | 4 | 0x3300;
    }
  }
  void TearDown() override {
    // The callbacks installed by a test may capture its local variables by reference, so they must
    // be removed before another test can trigger them. The cooldowns are cleared so that one
    // test's hits cannot silence the next one's.
    vxInstallCollisionServices({});
    vxResetCollisionCooldowns();
    vxFreeScene(scene_);
    vxFreeModel(model_);
    vxFreePages256(texels_);
  }
  Scene* scene_ = nullptr;
  ModelImage* model_ = nullptr;
  ScapeActor* actor_ = nullptr;
  uint8_t* texels_ = nullptr;
};

TEST_F(ObjectCollisionTest, CrossingsOfASegment) {
  struct Case {
    const char* what;
    FixVector p0, p1;
    int32_t oneSided, hit;
    FixVector point;
  } cases[] = {
      {"start on the plane is the crossing", {kUnit, 0, kUnit}, {kUnit, kUnit, kUnit}, 0, 1, {kUnit, 0, kUnit}},
      {"parallel never hits", {0, kUnit / 2, 0}, {3 * kUnit, kUnit / 2, 0}, 0, 0, {}},
      {"through the middle", {2 * kUnit, -kUnit, 0}, {2 * kUnit, kUnit, 0}, 0, 1, {2 * kUnit, 0, 0}},
      {"beside the face", {6 * kUnit, -kUnit, 0}, {6 * kUnit, kUnit, 0}, 0, 0, {}},
      {"start over 2.0 from the plane", {0, -3 * kUnit, 0}, {0, kUnit, 0}, 0, 0, {}},
  };
  for (const Case& c : cases) {
    BoxHit hit;
    EXPECT_EQ(vxCollideBoxObject(&c.p0, &c.p1, model_, actor_, &hit, c.oneSided), c.hit) << c.what;
    if (c.hit) {
      EXPECT_EQ(hit.face, 0) << c.what;
      // One raw step of slack is 1/16 of a unit and allows for rounding in the crossing.
      EXPECT_EQ(std::abs(hit.point.y - c.point.y) <= 1 && std::abs(hit.point.x - c.point.x) <= 1, true) << c.what;
    }
  }
}

TEST_F(ObjectCollisionTest, OneSidedIgnoresAStartInFrontOfThePlane) {
  const FixVector front{0, kUnit, 0}, back{0, -kUnit, 0};
  BoxHit hit;
  const int32_t a = vxCollideBoxObject(&front, &back, model_, actor_, &hit, 1);
  const int32_t b = vxCollideBoxObject(&back, &front, model_, actor_, &hit, 1);
  // The sum leaves open which side is the front; it only demands that reversing the segment
  // changes the one-sided answer.
  EXPECT_EQ(a + b, 1) << "exactly one side counts";
  EXPECT_EQ(vxCollideBoxObject(&front, &back, model_, actor_, &hit, 0), 1);
}

TEST_F(ObjectCollisionTest, TenOpaqueTexelsOfTheWindowMissElevenHit) {
  int32_t value = 0;
  CollisionServices s;
  s.objectDamageValue = [](int32_t, int32_t k) { return 100 + k; };
  vxInstallCollisionServices(s);
  const FixVector p0{0, -kUnit, 0}, p1{0, kUnit, 0};
  FixVector in = p0, out = p1;
  BoxHit probe;
  if (!vxCollideBoxObject(&p0, &p1, model_, actor_, &probe, 1)) std::swap(in, out);  // the counting side
  struct Case {
    int opaque;
    int32_t hit;
  } cases[] = {{0, 0}, {10, 0}, {11, 1}, {64, 1}};
  for (const Case& c : cases) {
    std::fill_n(texels_, 4096, 0);
    int set = 0;
    for (int y = 28; y < 36 && set < c.opaque; ++y)
      for (int x = 28; x < 36 && set < c.opaque; ++x, ++set) vxSetCellBit(x, y, 4, 4, texels_);
    // Opaque texels outside the window never count.
    for (int x = 0; x < 20; ++x) vxSetCellBit(x, 0, 4, 4, texels_);
    value = 0;
    EXPECT_EQ(vxSeeThroughHit(&in, &out, model_, actor_, 3, 2, &value), c.hit) << c.opaque;
    // The callback gets the 2 passed above as k and returns 100 + 2; on a miss the value keeps the
    // 0 it was given.
    EXPECT_EQ(value, c.hit ? 102 : 0) << c.opaque;
  }
}

TEST_F(ObjectCollisionTest, CellBitsClampToTheTexture) {
  vxSetCellBit(-5, 100, 4, 4, texels_);  // clamped to (0, 63)
  EXPECT_EQ(vxTestCellBit(0, 63, 4, 4, texels_), 1);
  // Texels are stored in 16 x 16 tiles of 256 bytes, four to a row. Row 63 is row 15 of tile row
  // 3, so the byte is at 256 * 12 + 15 * 16 = 3312, not at 63 * 64.
  EXPECT_EQ(texels_[256 * (0 + 4 * 3) + 15 * 16], 255);
  EXPECT_EQ(vxTestCellBit(1, 63, 4, 4, texels_), 0);
}

TEST_F(ObjectCollisionTest, TwoHitsWithinASecondPlayOneSoundPerCooldown) {
  int32_t now = 5000;
  std::vector<int32_t> sounds;
  CollisionServices s;
  // The clock is captured by reference, so assigning to now moves mission time for the calls that
  // follow.
  s.missionTime = [&] { return now; };
  s.playSound = [&](int32_t n, const FixVector&) { sounds.push_back(n); };
  vxInstallCollisionServices(s);
  const FixVector at{};
  EXPECT_TRUE(vxCollisionFeedback(1, 0, at, 0, 0, 0));
  now = 5500;
  EXPECT_FALSE(vxCollisionFeedback(1, 0, at, 0, 0, 0));
  EXPECT_TRUE(vxCollisionFeedback(14, 1, at, 0, 0, 0)) << "the other cooldown is free";
  // This is 1001 after the first hit but only 501 after the refused one, so a refused call must
  // not restart the cooldown.
  now = 6001;
  EXPECT_TRUE(vxCollisionFeedback(1, 0, at, 0, 0, 0));
  EXPECT_EQ(sounds, (std::vector<int32_t>{1, 14, 1}));
}

}  // namespace
