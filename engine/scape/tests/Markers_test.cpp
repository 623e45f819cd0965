// Marker searches over an actor's parts: codes and indices, the first match,
// the muzzle mean, face attributes, part chains and the caller's room.
#include <algorithm>
#include <cstring>

#include "ScapeTestEnv.h"
#include "devtools/demodata/ModelWriter.h"
#include "engine/scape/Markers.h"

namespace {

// Builds a three-part actor whose extra vertices carry marker words, then runs the marker, face
// and part searches over it and checks both what they return and what they leave alone. A marker
// word holds the code in its low byte and the index in its high byte, so 0x0109 is code 9, index
// 1. Outputs are preset to odd values such as -7 or 0xEEEE, which is how a test sees that a search
// did not touch them. Part chains run from the found part up to the root, and the transform test
// consumes such a chain in reverse.
constexpr Fixed kOne = 0x10000;

class MarkersTest : public ScapeTest {
 protected:
  void SetUp() override { scene_ = vxCreateScene(); }
  // The scene goes first because its actors were built on the model images freed after it.
  void TearDown() override {
    vxFreeScene(scene_);
    for (ModelImage* m : models_) vxFreeModel(m);
  }
  // Uses a non-fatal check because an ASSERT cannot return from a function that has a result.
  ScapeActor* actorOf(const ModelWriter& w) {
    const std::vector<uint8_t> bytes = w.build();
    ModelImage* m = vxLoadModelBytes(bytes.data(), bytes.size(), "m");
    EXPECT_NE(m, nullptr);
    models_.push_back(m);
    return AddActor(scene_, m, "a", 2, nullptr);
  }
  // Hull (kind 0) with markers 9/1 and 6/2; turret (kind 1) with markers 9/3 and 9/4 and an
  // attribute-7 face; gun (kind 2) with three muzzle words 0x0308.
  ModelWriter markedModel() {
    // Objects are added in the order hull, turret, gun, and the tests rely on that for part
    // numbers 0, 1 and 2. Each box takes vertices 0 to 7, so a part's first marker is vertex 8.
    ModelWriter w;
    const int hull = w.addObject("hull", {0, 0, 0});
    w.addBox(hull, -1, -1, 0, 1, 1, 1, 5, demoface::kFlatQuad);
    w.addVertex(hull, kOne, 0, 0, 0x0109);
    w.addVertex(hull, 2 * kOne, 0, 0, 0x0206);
    const int turret = w.addObject("turret", {0, 0, kOne}, hull, 1);
    w.addBox(turret, -1, -1, 0, 1, 1, 1, 5, demoface::kFlatQuad | demoface::attribute(7));
    w.addVertex(turret, 3 * kOne, 0, 0, 0x0309);
    w.addVertex(turret, 4 * kOne, 0, 0, 0x0409);
    const int gun = w.addObject("gun", {0, kOne, 0}, turret, 2);
    w.addBox(gun, 0, 0, 0, 1, 1, 1, 5, demoface::kFlatQuad);
    // The x values are raw units, not multiples of kOne, so that the division in the mean leaves a
    // remainder to truncate.
    for (Fixed x : {1, 2, 2}) w.addVertex(gun, x, -x, 3 * kOne, kInfantryMuzzleWord);
    return w;
  }
  Scene* scene_ = nullptr;
  std::vector<ModelImage*> models_;
};

TEST_F(MarkersTest, CollectGivesEveryMatchPartByPartAndNeverWritesPastTheRoom) {
  ScapeActor* a = actorOf(markedModel());
  ActorPart* parts[4] = {};
  void* points[4] = {};
  uint16_t indices[4] = {};
  struct Case {
    int32_t room, count;
    std::vector<uint16_t> written;
  } cases[] = {{4, 3, {1, 3, 4}}, {2, 3, {1, 3}}, {0, 3, {}}};
  // With room 2 the result is still 3, so a caller can learn from it how much room a full answer
  // needs.
  for (const Case& c : cases) {
    std::fill(std::begin(indices), std::end(indices), uint16_t(0xEEEE));
    EXPECT_EQ(vxCollectMarkerVertices(a, 9, parts, points, indices, 0, c.room), c.count);
    for (size_t k = 0; k < 4; ++k)
      EXPECT_EQ(indices[k], k < c.written.size() ? c.written[k] : 0xEEEE) << c.room << " " << k;
  }
  vxCollectMarkerVertices(a, 9, parts, points, indices, 0, 4);
  EXPECT_EQ(parts[0], &a->parts.get()[0]);
  EXPECT_EQ(parts[2], &a->parts.get()[1]);
  EXPECT_EQ(static_cast<FixVector*>(points[1])->x, 3 * kOne);
  vxCollectMarkerVertices(a, 9, parts, points, indices, 1, 4);
  // The buffer has 12 elements per vertex, so vertex 8 starts at element 96.
  EXPECT_EQ(points[0], a->parts.get()[0].screenVertices.get() + 12 * 8) << "the marker after the box's 8 corners";
}

TEST_F(MarkersTest, FirstMarkerAndItsChainOrNothingWithOutputsKept) {
  ScapeActor* a = actorOf(markedModel());
  ActorPart* chain[kMaxPartChain] = {};
  int32_t length = -7;
  uint16_t index = 0;
  FixVector* v = vxFindMarkerVertex(a, 9, chain, &length, &index);
  ASSERT_NE(v, nullptr);
  EXPECT_EQ(v->x, kOne);
  EXPECT_EQ(index, 1);
  EXPECT_EQ(length, 1);
  length = -7;
  EXPECT_EQ(vxFindMarkerVertex(a, 12, chain, &length, &index), nullptr);
  EXPECT_EQ(length, -7);
  EXPECT_EQ(vxFindPartChain(a, 2, chain), 3);
  EXPECT_EQ(chain[0], &a->parts.get()[2]);
  EXPECT_EQ(chain[2], &a->parts.get()[0]);
  EXPECT_EQ(vxFindPartChain(a, 77, chain), 0);
}

TEST_F(MarkersTest, MuzzleIsTheTruncatedMeanOfItsVertices) {
  ScapeActor* a = actorOf(markedModel());
  ActorPart* chain[kMaxPartChain] = {};
  int32_t length = 0;
  FixVector centre{9, 9, 9};
  ASSERT_EQ(vxFindMuzzleMarkers(a, kInfantryMuzzleWord, chain, &length, &centre), &centre);
  EXPECT_EQ(centre.x, 1) << "5 / 3 truncated";
  EXPECT_EQ(centre.y, -1) << "-5 / 3 truncated toward zero";
  EXPECT_EQ(centre.z, 3 * kOne);
  EXPECT_EQ(length, 3);
  // The word 0x0408 shares code 8 with the gun's markers but not their index, so the whole word
  // must match. A miss clears the centre yet keeps the length.
  length = -3;
  EXPECT_EQ(vxFindMuzzleMarkers(a, 0x0408, chain, &length, &centre), nullptr);
  EXPECT_EQ(centre.x, 0);
  EXPECT_EQ(length, -3);
}

TEST_F(MarkersTest, FacesByAttributeAndAModelWithoutObjects) {
  ScapeActor* a = actorOf(markedModel());
  Face* f = vxFindFaceByAttribute(a, 7);
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(f, a->parts.get()[1].lods[0].faces.get());
  EXPECT_EQ(vxFindFaceByAttribute(a, 8), nullptr);

  ScapeActor empty{};
  ActorPart* chain[kMaxPartChain];
  int32_t length = -1;
  FixVector centre;
  uint16_t index;
  EXPECT_EQ(vxCollectMarkerVertices(&empty, 9, nullptr, nullptr, nullptr, 0, 0), 0);
  EXPECT_EQ(vxFindMarkerVertex(&empty, 9, chain, &length, &index), nullptr);
  EXPECT_EQ(vxFindMuzzleMarkers(&empty, kInfantryMuzzleWord, chain, &length, &centre), nullptr);
  EXPECT_EQ(vxFindPartChain(&empty, 0, chain), 0);
  EXPECT_EQ(length, -1);
}

TEST_F(MarkersTest, ChainTransformRunsFromTheRootDown) {
  ScapeActor* a = actorOf(markedModel());
  ActorPart* chain[kMaxPartChain];
  const int32_t n = vxFindPartChain(a, 2, chain);
  // Pure translations give the same product in either order; the turn makes a wrong order show.
  vxSetActorPartTransform(a, 1, 0, 0, 0, 0, 0, 0x8000);  // turret a quarter turn
  FixMatrix m;
  vxChainTransform(chain, n, &m);
  FixMatrix expected, t;
  vxMatrixMul(&t, &a->parts.get()[0].local, &a->parts.get()[1].local);
  vxMatrixMul(&expected, &t, &a->parts.get()[2].local);
  // Fixed-point products round, so equal bytes also need the same grouping: hull by turret, then
  // by gun.
  EXPECT_EQ(std::memcmp(&m, &expected, sizeof m), 0);
}

}  // namespace
