// The frame's camera (light turned into the view, angle deltas, sky hook),
// the edit view and actor, the scape meshes and the backdrop.
#include <gtest/gtest.h>

#include <cstring>

#include "devtools/demodata/ModelWriter.h"
#include "engine/core/EngineState.h"
#include "engine/pipeline/CameraView.h"
#include "engine/pipeline/RenderFrame.h"
#include "engine/scape/Landscape.h"
#include "engine/scape/Sky.h"
#include "testsupport/EngineTestSetUp.h"
#include "testsupport/TestSupport.h"

namespace {

// One in 16.16 fixed point; positions, light components and the half-turn angle below are written
// in it.
constexpr Fixed kOne = 0x10000;

// Gives each test a new scene with one camera. The engine state that the tests read and write is
// global and outlives a test, so it is put back to defaults on both sides of the run.
class CameraViewTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { ASSERT_TRUE(testsupport::renderCoreReady()); }
  void SetUp() override {
    scene_ = vxCreateScene();
    camera_ = vxAddNamedCamera(scene_, "cam01");
    engineScenario = EngineScenarioState{};
    renderFrame = RenderFrame{};
    cameraDelta = CameraDelta{};
    // Runs before any model is loaded, so an edit actor made inside a test is created after the
    // view already has its default position.
    vxInitEditView(scene_);
  }
  // The edit view was initialised with this scene, so it is released while the scene still exists.
  void TearDown() override {
    vxReleaseEditView();
    vxFreeSky();
    // The delta test installs a hook that captures the fixture; dropping the hooks here keeps them
    // from outliving it.
    scapeNeighbours = ScapeNeighbours{};
    vxFreeScene(scene_);
    engineScenario = EngineScenarioState{};
    // The light is process-wide and the pose test changes it, so the downward default is restored
    // for whatever runs next.
    engineProcess.worldLight[0] = 0, engineProcess.worldLight[1] = -kOne, engineProcess.worldLight[2] = 0;
  }
  // Writes a model of small boxes into the scratch folder and returns its path. The first object
  // gets -1 and the others 0, the index of the first, so they hang on it. A failed write is
  // reported but the path is still returned.
  std::string writeBox(const std::string& name, int objects) {
    ModelWriter w;
    for (int k = 0; k < objects; ++k) {
      const int o = w.addObject("part" + std::to_string(k), FixVector{}, k == 0 ? -1 : 0);
      w.addBox(o, -1, -1, -1, 1, 1, 1, 7, demoface::kFlatQuad);
    }
    const std::string path = scratch_.file(name);
    EXPECT_TRUE(w.write(path));
    return path;
  }
  Scene* scene_ = nullptr;
  NamedCamera* camera_ = nullptr;
  testsupport::ScratchDir scratch_{"camera_test"};
};

// Writes to table entry 3 rather than 0, so a view number that was ignored would show. In a pose,
// cells 0 to 2 are the position and 3 to 5 the angles, which is why pose[5] arrives in angles[2].
TEST_F(CameraViewTest, PoseOfTheViewGoesToTheCameraAndTheLightTurnsWithIt) {
  struct Case {
    int32_t heading;
    FixVector light;  // world light (1, 0, 0) in the view
  } cases[] = {
      {0, {kOne, 0, 0}},
      {0x8000, {0, -kOne, 0}},   // a quarter turn about z
      {0x10000, {-kOne, 0, 0}},  // half a turn
  };
  engineProcess.worldLight[0] = kOne, engineProcess.worldLight[1] = 0, engineProcess.worldLight[2] = 0;
  for (const Case& c : cases) {
    int32_t* pose = engineScenario.viewCameraTable[3];
    pose[0] = 5 * kOne, pose[1] = -7 * kOne, pose[2] = 11 * kOne, pose[5] = c.heading;
    vxSetupCameraView(camera_, 3);
    EXPECT_EQ(camera_->position[0], 5 * kOne);
    EXPECT_EQ(camera_->position[2], 11 * kOne);
    EXPECT_EQ(camera_->angles[2], c.heading);
    // The tolerance of 4 is in units of 1/65536 and leaves room for rounding in the fixed-point
    // rotation.
    EXPECT_NEAR(renderFrame.viewLightVector.x, c.light.x, 4) << c.heading;
    EXPECT_NEAR(renderFrame.viewLightVector.y, c.light.y, 4) << c.heading;
    EXPECT_NEAR(renderFrame.viewLightVector.z, c.light.z, 4) << c.heading;
  }
}

// Each case sets the camera up twice, because a delta needs a previous pose: 100 - 40 gives 60,
// and 1000 - 5223 gives -4223, which is -127 - 4096. The sky part must appear when both the file
// and the landscape view are there.
TEST_F(CameraViewTest, DeltaIsPreviousMinusCurrentAndTheSkyIsBuiltOnlyOverTheLandscape) {
  struct Case {
    bool skyFile, landscape, drawn;
  } cases[] = {{true, false, false}, {true, true, true}, {false, true, false}};
  for (const Case& c : cases) {
    std::filesystem::create_directories(scratch_.path() / "MISC");
    // A BMP header and 256-colour palette take 14 + 40 + 1024 = 1078 bytes, and bytes 10 to 13
    // hold that offset, low byte first (0x0436). All other bytes are 1, including the remaining
    // header fields.
    std::vector<uint8_t> sky(1078 + 65536, 1);
    sky[10] = 0x36, sky[11] = 0x04, sky[12] = sky[13] = 0;  // pixels at 1078
    // The scratch folder is shared by the cases, so the file from an earlier one has to be deleted
    // to make it missing.
    if (c.skyFile) testsupport::writeBytes(scratch_.file("MISC/sky0.bmp"), sky);
    else std::filesystem::remove(scratch_.path() / "MISC" / "sky0.bmp");
    scapeNeighbours.dataFolder0 = [this] { return scratch_.path().string() + "/"; };
    scapeNeighbours.skyName = [](int32_t) { return std::string("sky0.bmp"); };
    vxLoadSky();
    // Clears the sky part of the previous case, which could otherwise pass for one built now.
    renderFrame = RenderFrame{};
    renderFrame.landscapeView = c.landscape;
    cameraDelta = CameraDelta{};
    int32_t* pose = engineScenario.viewCameraTable[0];
    pose[3] = 100, pose[5] = 1000;
    vxSetupCameraView(camera_, 0);
    pose[3] = 40, pose[5] = 1127 + 4096;
    vxSetupCameraView(camera_, 0);
    EXPECT_EQ(renderFrame.skyPart != nullptr, c.drawn) << c.skyFile << c.landscape;
    if (c.drawn) {
      EXPECT_EQ(renderFrame.skyPart, skyDome.part);
      EXPECT_EQ(renderFrame.skyVertices.count, kSkyVertices);
      EXPECT_EQ(skyDome.step, 5);
    }
    EXPECT_EQ(cameraDelta.delta[0], 60);
    EXPECT_EQ(cameraDelta.delta[2], -127 - 4096);
    EXPECT_EQ(cameraDelta.previous[2], 1127 + 4096);
    vxFreeSky();
  }
}

// The actor takes its place in vxUpdateEditView, not checked before that call. The expected
// numbers are the view's default (100, -92, -129) with each sign turned. The same actor must also
// be entered in the scape mesh table.
TEST_F(CameraViewTest, EditActorMadeAfterTheInitStandsAtTheNegatedDefault) {
  vxLoadEditMesh(writeBox("edit.vxf", 1).c_str());
  ASSERT_NE(editView.actor, nullptr);
  vxUpdateEditView();
  EXPECT_EQ(editView.actor->position[0], -100 * kOne);
  EXPECT_EQ(editView.actor->position[1], 92 * kOne);
  EXPECT_EQ(editView.actor->position[2], 129 * kOne);
  EXPECT_EQ(scapeMeshes.actors[kEditActorEntry], editView.actor);
}

TEST_F(CameraViewTest, OrientationCodeOfTheEditView) {
  struct Case {
    int32_t a, b, c, code;
  } cases[] = {
      {0, 0, 0, 0x2A},
      {0, 0, 0x10000, 0x02 | 0x04 | 0x20},  // half a turn about z flips the second row
  };
  for (const Case& c : cases) {
    vxSetEditView(0, 0, 0, c.a, c.b, c.c);
    FixMatrix m;
    // Built with negated angles only to print its second row when the code differs. Between the
    // two cases the code goes from 0x2A to 0x26: 0x08 gives way to 0x04 while 0x02 and 0x20 stay.
    vxMatrixFromAngles(&m, -c.a, -c.b, -c.c);
    EXPECT_EQ(vxEditViewOrientation(), c.code) << m[4] << " " << m[5] << " " << m[6];
  }
}

TEST_F(CameraViewTest, RotatingAPartWithoutEditActorStillTurnsMeshZeroAndABadPartIsRefused) {
  vxLoadScapeMeshActor(writeBox("mesh.vxf", 2).c_str());
  ASSERT_NE(scapeMeshes.actors[0], nullptr);
  ActorPart* parts = scapeMeshes.actors[0]->parts.get();
  // A copy, since the rotation changes the part's matrix in place. The model has parts 0 and 1, so
  // 7 and -1 both miss, one on each side.
  const FixMatrix before = parts[1].local;
  vxRotateEditPart(7, 0, 0, 0x8000);  // no such part
  vxRotateEditPart(-1, 0, 0, 0x8000);
  EXPECT_EQ(std::memcmp(&before, &parts[1].local, sizeof before), 0);
  vxRotateEditPart(1, 0, 0, 0x8000);
  EXPECT_NE(std::memcmp(&before, &parts[1].local, sizeof before), 0);
}

// Eleven loads leave the count at the table's limit. Positions are stored by one call and reach
// the actors through the second, where 2 becomes -2 and the angle 30 becomes -30.
TEST_F(CameraViewTest, TenMeshesAtMostPlacedNegated) {
  const std::string box = writeBox("mesh.vxf", 1);
  for (int n = 0; n < 11; ++n) vxLoadScapeMeshActor(box.c_str());
  EXPECT_EQ(scapeMeshes.count, kScapeMeshes);
  vxSetScapeMeshPos(4, kOne, 2 * kOne, 3 * kOne, 10, 20, 30);
  vxApplyScapeMeshPositions();
  EXPECT_EQ(scapeMeshes.actors[4]->position[1], -2 * kOne);
  EXPECT_EQ(scapeMeshes.actors[4]->angles[2], -30);
  vxFreeScapeMeshes();
  EXPECT_EQ(scapeMeshes.count, 0);
}

// The backdrop is mesh 1, so two meshes are loaded; its part 1 is the wall and part 0 the floor.
// The numbers fit 16 units a cell: 40 * 16 = 640, 20 * 16 = 320, and 304 is one cell below the
// top.
TEST_F(CameraViewTest, BackdropOf40By20SpansY64To640AndRisesTo320) {
  const std::string box = writeBox("back.vxf", 2);
  vxLoadScapeMeshActor(box.c_str());
  vxLoadScapeMeshActor(box.c_str());
  vxSetupBackgroundQuad(40, 20);
  const FixVector* wall = scapeMeshes.actors[1]->parts.get()[1].lods[0].vertices.get();
  const FixVector* floor = scapeMeshes.actors[1]->parts.get()[0].lods[0].vertices.get();
  EXPECT_EQ(wall[0].y, 64 * kOne);
  EXPECT_EQ(wall[2].y, 640 * kOne);
  EXPECT_EQ(wall[2].z, 320 * kOne);
  EXPECT_EQ(wall[6].z, 304 * kOne);
  EXPECT_EQ(floor[0].y, -352 * kOne);
  EXPECT_EQ(floor[4].z, -16 * kOne);
}

TEST_F(CameraViewTest, BackdropWithoutMeshOneChangesNothing) {
  vxLoadScapeMeshActor(writeBox("back.vxf", 2).c_str());
  // Taken by value before the call, so the comparison does not read the same vertex twice. With
  // one mesh loaded, entry 1 is empty.
  const FixVector v = scapeMeshes.actors[0]->parts.get()[0].lods[0].vertices.get()[0];
  vxSetupBackgroundQuad(40, 20);
  EXPECT_EQ(scapeMeshes.actors[0]->parts.get()[0].lods[0].vertices.get()[0].y, v.y);
}

}  // namespace
