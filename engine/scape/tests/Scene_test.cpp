/*
 * Checks the scene's actor pool, its used and free lists, the parts built for each actor and the
 * named cameras. The fixture builds a tank model in memory and an empty scene, and the tests add
 * actors of that model and then read the scene's fields directly. Pool entries are linked by
 * index, not by pointer, with -1 as the end of the used list. Actor parts point into the model, so
 * the model has to outlive the scene that uses it.
 */
#include <cstring>

#include "devtools/demodata/ModelWriter.h"
#include "ScapeTestEnv.h"

namespace {

class SceneTest : public ScapeTest {
 protected:
  void SetUp() override {
    ScapeTest::SetUp();
    const std::vector<uint8_t> bytes = makeDemoTank().build();
    model_ = vxLoadModelBytes(bytes.data(), bytes.size(), "tank");
    scene_ = vxCreateScene();
    ASSERT_TRUE(model_ && scene_);
  }
  void TearDown() override {
    // The scene goes first because its actors' parts still refer to objects of the model.
    vxFreeScene(scene_);
    vxFreeModel(model_);
    ScapeTest::TearDown();
  }
  ModelImage* model_ = nullptr;
  Scene* scene_ = nullptr;
};

// The first actor makes the scene allocate its whole pool, and a full pool refuses further actors
// instead of growing again. Removing entry 1234 leaves it as the only free one, so the next actor
// must get that index and become the head of the used list.
TEST_F(SceneTest, PoolHolds8192ActorsThenRefusesAndReusesFreedEntries) {
  std::vector<ScapeActor*> actors;
  for (int i = 0; i < kActorPoolGrowth; ++i) {
    ScapeActor* a = AddActor(scene_, model_, "unit", 2, nullptr);
    ASSERT_NE(a, nullptr) << i;
    actors.push_back(a);
  }
  EXPECT_EQ(scene_->poolSize, kActorPoolGrowth);
  EXPECT_EQ(AddActor(scene_, model_, "one more", 2, nullptr), nullptr);
  EXPECT_EQ(log_.count("New Actor Stuff!", "New Actor Stuff!"), 1);
  EXPECT_EQ(log_.count("Error AddActor", "No Actor get"), 1);

  const int k = 1234;
  vxSceneRemoveActor(scene_, actors[k]);
  ScapeActor* again = AddActor(scene_, model_, "again", 2, nullptr);
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(again->index, k);
  EXPECT_EQ(scene_->usedHead, k);

  int32_t used = 0, free = 0, size = 0;
  vxSceneGetInfo(scene_, &used, &free, &size);
  EXPECT_EQ(used, kActorPoolGrowth);
  EXPECT_EQ(free, 0);
  EXPECT_EQ(size, kActorPoolGrowth);
}

// One scene having its pool must not keep another from allocating one.
TEST_F(SceneTest, EachSceneGrowsItsOwnPool) {
  Scene* other = vxCreateScene();
  ASSERT_NE(AddActor(scene_, model_, "a", 2, nullptr), nullptr);
  EXPECT_NE(AddActor(other, model_, "b", 2, nullptr), nullptr);
  vxFreeScene(other);
}

TEST_F(SceneTest, UsedListIsReverseCreationOrderAndFindWalksIt) {
  ScapeActor* a = AddActor(scene_, model_, "first", 2, nullptr);
  ScapeActor* b = AddActor(scene_, model_, "second", 2, nullptr);
  ScapeActor* c = AddActor(scene_, model_, "third", 2, nullptr);
  EXPECT_EQ(scene_->usedHead, c->index);
  EXPECT_EQ(c->next, b->index);
  EXPECT_EQ(b->next, a->index);
  EXPECT_EQ(a->next, -1);
  EXPECT_EQ(vxSceneFindActor(scene_, "second"), b);
  // Taking out the middle actor has to repair both directions, third to first and back. The pool
  // entry itself stays allocated, so b can still be read and even passed in again: the second
  // removal is only logged, and the free list keeps b as its head.
  vxSceneRemoveActor(scene_, b);
  EXPECT_EQ(c->next, a->index);
  EXPECT_EQ(a->previous, c->index);
  EXPECT_EQ(vxSceneFindActor(scene_, "second"), nullptr);
  vxSceneRemoveActor(scene_, b);
  EXPECT_EQ(log_.count("Error vxSceneRemoveActor Free Actor", "tank"), 1);
  EXPECT_EQ(scene_->freeHead, b->index);
}

TEST_F(SceneTest, PartsFollowTheModelHierarchyAndBufferSlices) {
  ScapeActor* a = AddActor(scene_, model_, "a name longer than twenty characters", 2, nullptr);
  ASSERT_NE(a, nullptr);
  // The name field holds 19 characters and a terminator; longer names are cut without an error.
  EXPECT_STREQ(a->name, "a name longer than ");
  ActorPart* parts = a->parts.get();
  EXPECT_EQ(parts[0].parent.get(), nullptr);
  EXPECT_EQ(parts[1].parent.get(), &parts[0]);
  EXPECT_EQ(parts[2].parent.get(), &parts[1]);
  ASSERT_EQ(parts[0].childCount, 1);
  EXPECT_EQ(parts[0].children[0].get(), &parts[1]);
  EXPECT_EQ(parts[1].childCount, 2);
  EXPECT_EQ(parts[1].object.get(), &model_->object(1));
  // Slices follow one another in object order.
  const int32_t v0 = model_->object(0).vertexCount, f0 = model_->object(0).lods[0].faceCount;
  EXPECT_EQ(parts[1].viewVertices.get(), parts[0].viewVertices.get() + v0);
  EXPECT_EQ(parts[1].faceNormals.get(), parts[0].faceNormals.get() + f0);
  // In the shared vertex buffer, 12 elements for each vertex of the whole model come before the
  // screen vertices, so this start depends on the model's total and not on part 0.
  EXPECT_EQ(parts[0].screenVertices.get(), a->vertexBuffer.get() + 12 * model_->totalVertices);
  EXPECT_EQ(parts[1].vertexBytes.get(), a->vertexBytes.get() + v0);
  EXPECT_EQ(std::memcmp(parts[2].lods, model_->object(2).lods, sizeof parts[2].lods), 0);
  // Base matrix: the pivot; combined: identity.
  EXPECT_EQ(parts[1].base[3], model_->object(1).pivot[0]);
  EXPECT_EQ(parts[1].base[7], model_->object(1).pivot[1]);
  EXPECT_EQ(parts[1].base[11], model_->object(1).pivot[2]);
  EXPECT_EQ(parts[1].combined[0], kFixOne);
  EXPECT_EQ(parts[1].combined[3], 0);
}

TEST_F(SceneTest, PlacementAndPartTransforms) {
  ScapeActor* a = AddActor(scene_, model_, "a", 2, nullptr);
  // An angle of 0x8000 is a quarter turn, a full turn being 0x20000. It takes the x axis to -y,
  // and vxRotatePoint leaves out the translation, so the result is (0, -1) without the position.
  vxPlaceActor(a, 0x50000, 0x60000, 0x70000, 0, 0, 0x8000);
  const FixMatrix& root = a->parts.get()[0].local;
  // Translate then rotate: the translation column holds the position.
  EXPECT_EQ(root[3], 0x50000);
  EXPECT_EQ(root[7], 0x60000);
  EXPECT_EQ(root[11], 0x70000);
  FixVector p;
  const FixVector x{kFixOne, 0, 0};
  vxRotatePoint(&p, &root, &x);
  EXPECT_EQ(p.x, 0);
  EXPECT_EQ(p.y, -kFixOne);
  vxMoveActor(a, 0x10000, 0, 0);
  EXPECT_EQ(a->parts.get()[0].local[3], 0x60000);
  // Rotation first, then translation: the position is turned too.
  vxActorMatrixFromAngles(a);
  EXPECT_EQ(a->parts.get()[0].local[3], 0x60000);
  EXPECT_EQ(a->parts.get()[0].local[7], -0x60000);
  EXPECT_EQ(a->parts.get()[0].local[11], 0x70000);

  ActorPart* turret = &a->parts.get()[1];
  vxSetPartTransform(turret, 0, 0, 0, 0, 0, 0x4000);
  EXPECT_NE(turret->local[1], 0);
  // Scaling rebuilds the local matrix from the base: the factors go on the diagonal, the pivot
  // stays in the translation column, and the rotation set just before is lost. Code that needs
  // both cannot simply call one after the other.
  vxScalePart(turret, 2 * kFixOne, 3 * kFixOne, 4 * kFixOne);
  EXPECT_EQ(turret->local[0], 2 * kFixOne);
  EXPECT_EQ(turret->local[1], 0) << "scaling replaces the rotation";
  EXPECT_EQ(turret->local[5], 3 * kFixOne);
  EXPECT_EQ(turret->local[10], 4 * kFixOne);
  EXPECT_EQ(turret->local[3], turret->base[3]);
  vxSetActorPartTransform(a, 99, 0, 0, 0, 0, 0, 0);  // no such part: nothing happens
}

TEST_F(SceneTest, NamedCamerasFillSixteenAndReuseFreedEntries) {
  std::vector<NamedCamera*> cams;
  for (int i = 0; i < kNamedCameras; ++i) cams.push_back(vxAddNamedCamera(scene_, ("cam" + std::to_string(i)).c_str()));
  EXPECT_EQ(vxAddNamedCamera(scene_, "full"), nullptr);
  EXPECT_EQ(cams[0]->farValue, 1000 * kFixOne);
  EXPECT_EQ(cams[0]->nearValue, kFixOne);
  EXPECT_EQ(cams[0]->centreX, 320 * kFixOne);
  EXPECT_EQ(cams[0]->scale, 1000 * kFixOne);
  EXPECT_EQ(cams[0]->centreY, 240 * kFixOne);
  // An empty name is what marks a camera entry as free, so clearing the first character releases
  // it, and the next added camera takes this entry.
  cams[5]->name[0] = 0;
  EXPECT_EQ(vxAddNamedCamera(scene_, "again"), cams[5]);
  EXPECT_EQ(vxFindNamedCamera(scene_, "again"), cams[5]);
  vxSetCameraRange(cams[1], 7, 9);
  EXPECT_EQ(cams[1]->nearValue, 7);
  EXPECT_EQ(cams[1]->farValue, 9);
}

// A missing model is refused with a log line and a null result, so callers have to check what
// AddActor returns.
TEST_F(SceneTest, NullModelIsRefused) {
  EXPECT_EQ(AddActor(scene_, nullptr, "x", 2, nullptr), nullptr);
  EXPECT_EQ(log_.count("Error Null Obj", "Null Obj!"), 1);
}

}  // namespace
