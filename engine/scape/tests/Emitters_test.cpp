// Attached emitters: 32 slots, a free slot's number for a model without the
// marker, one effect per slot and frame at the marker carried through the
// part chain, and slots freed with their actor.
#include <cstring>

#include "ScapeTestEnv.h"
#include "devtools/demodata/ModelWriter.h"
#include "engine/scape/Emitters.h"
#include "engine/scape/Particles.h"

namespace {

constexpr Fixed kOne = 0x10000;

// Gives each test a new scene, cleared emitter slots, initialised pools and zeroed effect
// definitions. Models made by markedActor belong to models_ and are freed in TearDown.
class EmittersTest : public ScapeTest {
 protected:
  void SetUp() override {
    scene_ = vxCreateScene();
    vxClearEmitters();
    ASSERT_EQ(vxInitParticlePools(kEmitterCapacity, kParticleCapacity), 1);
    std::memset(effectDefs, 0, sizeof effectDefs);
  }
  // The hook would outlive the test, so it is unset here. The scene goes before the models its
  // actors were made from.
  void TearDown() override {
    vxClearEmitters();
    vxResetParticles();
    vxSetActorRemovedHook(nullptr);
    vxFreeScene(scene_);
    for (ModelImage* m : models_) vxFreeModel(m);
  }
  // A hull with emitter marker 90 at (1, 0, 0) and a turret raised 2 units
  // with marker 91 at (0, 3, 0).
  ScapeActor* markedActor() {
    ModelWriter w;
    const int hull = w.addObject("hull", {0, 0, 0});
    w.addBox(hull, -1, -1, 0, 1, 1, 1, 5, demoface::kFlatQuad);
    w.addVertex(hull, kOne, 0, 0, 90);
    const int turret = w.addObject("turret", {0, 0, 2 * kOne}, hull, 1);
    w.addBox(turret, -1, -1, 0, 1, 1, 1, 5, demoface::kFlatQuad);
    w.addVertex(turret, 0, 3 * kOne, 0, 91);
    const std::vector<uint8_t> bytes = w.build();
    ModelImage* m = vxLoadModelBytes(bytes.data(), bytes.size(), "m");
    // EXPECT and not ASSERT, since a failing ASSERT returns without a value and this function must
    // return an actor.
    EXPECT_NE(m, nullptr);
    models_.push_back(m);
    return AddActor(scene_, m, "a", 2, nullptr);
  }
  static std::vector<EffectEmitter*> liveEmitters() {
    std::vector<EffectEmitter*> out;
    // links[0] is the head of the live list and kListEnd marks its end, so index 0 stands for no
    // emitter.
    const uint16_t* links = particleSystem.emitterPool.links;
    for (uint16_t s = links[0]; s != kListEnd; s = links[s]) out.push_back(&particleSystem.emitters[s]);
    return out;
  }
  Scene* scene_ = nullptr;
  std::vector<ModelImage*> models_;
};

TEST_F(EmittersTest, ThirtyTwoAttachAndTheThirtyThirdGetsMinusOne) {
  ScapeActor* a = markedActor();
  // Slots are handed out in order from 0, so the loop counter is also the expected slot number.
  for (int32_t n = 0; n < kEmitterSlots; ++n) ASSERT_EQ(vxAttachEmitter(a, 90, 5), n);
  EXPECT_EQ(vxAttachEmitter(a, 90, 5), -1);
  vxDetachEmitter(7);
  EXPECT_EQ(vxAttachEmitter(a, 91, 5), 7) << "the first free slot";
}

TEST_F(EmittersTest, WithoutTheMarkerTheSlotStaysFreeAndSpawnsNothing) {
  ScapeActor* a = markedActor();
  // The return value alone does not tell a caller that nothing was attached: a successful first
  // attachment gives 0 too.
  EXPECT_EQ(vxAttachEmitter(a, 77, 5), 0);
  EXPECT_EQ(vxAttachEmitter(a, 77, 5), 0) << "the same slot is still free";
  vxUpdateEmitters();
  EXPECT_EQ(vxLiveEmitterCount(), 0);
}

TEST_F(EmittersTest, EachSlotSpawnsOneEffectAFrameAtItsCarriedMarker) {
  ScapeActor* a = markedActor();
  vxPlaceActor(a, 10 * kOne, 20 * kOne, 0, 0, 0, 0);
  ASSERT_EQ(vxAttachEmitter(a, 91, 58), 0);
  ASSERT_EQ(vxAttachEmitter(a, 91, 0x10003), 1);  // two on one marker; only the low 16 bits name the kind
  vxUpdateEmitters();
  std::vector<EffectEmitter*> spawned = liveEmitters();
  // ASSERT stops the test on a wrong count, before the entries are indexed.
  ASSERT_EQ(spawned.size(), 2u);
  EXPECT_EQ(spawned[0]->kind, 58);
  EXPECT_EQ(spawned[1]->kind, 3);
  // The turret marker: actor place + pivot (0, 0, 2) + (0, 3, 0).
  EXPECT_EQ(spawned[0]->x, 10 * kOne);
  EXPECT_EQ(spawned[0]->y, 23 * kOne);
  EXPECT_EQ(spawned[0]->z, 2 * kOne);
  vxPlaceActor(a, 0, 0, 0, 0, 0, 0);
  vxUpdateEmitters();
  spawned = liveEmitters();
  // The two effects of the first update are still alive, so indexes 2 and 3 belong to the second.
  // With the actor back at the origin, y is the marker's own 3 units.
  ASSERT_EQ(spawned.size(), 4u);
  EXPECT_EQ(spawned[2]->y, 3 * kOne) << "the effect follows the moving model";
}

TEST_F(EmittersTest, RemovingTheActorFreesItsSlotsOnly) {
  ScapeActor* a = markedActor();
  ScapeActor* b = markedActor();
  // The slots are freed through this hook, so it must be set before the actor is removed.
  vxSetActorRemovedHook([](ScapeActor* actor) { vxDetachEmittersOf(actor); });
  ASSERT_EQ(vxAttachEmitter(a, 90, 1), 0);
  ASSERT_EQ(vxAttachEmitter(b, 91, 1), 1);
  ASSERT_EQ(vxAttachEmitter(a, 91, 1), 2);
  vxSceneRemoveActor(scene_, a);
  EXPECT_FALSE(emitterSlots[0].marker);
  EXPECT_TRUE(emitterSlots[1].marker);
  EXPECT_FALSE(emitterSlots[2].marker);
  vxUpdateEmitters();
  EXPECT_EQ(vxLiveEmitterCount(), 1);
  // Slots 0 and 2 are both free by now, and the lower one is taken.
  EXPECT_EQ(vxAttachEmitter(b, 90, 1), 0);
}

}  // namespace
