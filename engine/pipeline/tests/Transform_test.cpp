/*
 * Checks the transform against worked positions and depths, and against the same corners carried
 * one at a time. The first fixture fixes the screen size, the projection and an empty depth range,
 * so that expected pixels can be worked out by hand. Its tests feed small hand-made meshes and
 * point sets through the transform and read back screen vertices, hit boxes and the depth range.
 * The second fixture adds a scene, a camera, a viewport and a loaded model, and runs whole frames
 * through vxTransform. Projection, depth range, clip and frame settings are globals, so a test
 * that changes more than the fixture resets has to put it back itself.
 */
#include "PipelineTestEnv.h"
#include "devtools/demodata/ModelWriter.h"

namespace {

// Converts to 16.16 and cuts off what is left towards zero: 0.5 becomes 32768 and -1.5 becomes
// -98304. The value has to stay below 32768 in size to fit.
constexpr Fixed units(double v) { return static_cast<Fixed>(v * 65536.0); }

class TransformTest : public PipelineTest {
 protected:
  void SetUp() override {
    PipelineTest::SetUp();
    vxSetScreenSize(640, 480);
    // Centre and scale hold 12 fraction bits, so 320 is stored as 320 << 12. They are set after
    // the screen size, so they stand whatever that call leaves in them.
    projCentreX = units(320) >> 4;
    projScale = units(1000) >> 4;
    projCentreY = units(240) >> 4;
    depthMax = 0;
    // The reset range is crossed, a high minimum with a maximum of 0, so the first projected depth
    // sets both ends.
    depthMin = kDepthMinStart;
    vxMatrixIdentity(&identity_);
  }
  FixMatrix identity_{};
};

// View space is x right, y depth, z up; model space equals view space here.
TEST_F(TransformTest, ProjectionNearLimitAndOutsideCodes) {
  // The positions are 16.16 model units and depthWord is the 28.4 depth with its outside codes.
  // For a depthWord of -1 the two screen values are not compared.
  struct Case {
    const char* what;
    Fixed x, y, z;
    int32_t screenX, screenY, depthWord;  // 16.16 pixels; -1: not projected
  };
  // With depth 1000 (28.4) the projection factor is 4096: one 28.4 unit sideways is one pixel.
  const Case cases[] = {
      {"centre", 0, units(100), 0, units(320), units(240), 1600},
      {"depth 2.0 (28.4 32) is too near", 0, units(2.0), 0, 0, 0, -1},
      {"depth 28.4 33 is projected", 0, 33 << 12, 0, units(320), units(240), 33},
      {"last column: no code", 319 << 12, 1000 << 12, 0, units(639), units(240), 1000},
      {"screen width: right code", 320 << 12, 1000 << 12, 0, units(640), units(240), 1000 | kOutsideRight},
      {"one left of column 0", -321 << 12, 1000 << 12, 0, units(-1), units(240), 1000 | kOutsideLeft},
      {"first row: no code", 0, 1000 << 12, 240 << 12, units(320), 0, 1000},
      {"above row 0", 0, 1000 << 12, 241 << 12, units(320), units(-1), 1000 | kOutsideTop},
      {"last row: no code", 0, 1000 << 12, -239 << 12, units(320), units(479), 1000},
      {"below the last row", 0, 1000 << 12, -240 << 12, units(320), units(480), 1000 | kOutsideBottom},
  };
  TestPart mesh(static_cast<int>(std::size(cases)), 0);
  for (size_t i = 0; i < std::size(cases); ++i) mesh.modelVertices[i] = {cases[i].x, cases[i].y, cases[i].z};
  // With two identity matrices the view position is just the model position shifted by 12. For the
  // last column, 319 times the factor 4096 plus the centre 320 << 12 is 639 << 12, and the final
  // shift by 4 makes it 639 in 16.16.
  vxTransformPart(mesh.part, &identity_, &identity_, true);
  for (size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(cases[i].what);
    const ScreenVertex& s = mesh.screen()[i];
    EXPECT_EQ(s.depth, cases[i].depthWord);
    // A vertex that was too near has no new screen position, so there is nothing further to
    // compare.
    if (cases[i].depthWord < 0) continue;
    EXPECT_EQ(s.x, cases[i].screenX);
    EXPECT_EQ(s.y, cases[i].screenY);
    EXPECT_EQ(mesh.vertexBytes[i], 0xFF);
  }
  // The meshes hold one vertex at 32 and one at 33, so a minimum of 33 shows that the rejected one
  // was left out.
  EXPECT_EQ(depthMin, 33) << "the unprojected vertex does not count";
  // The farthest vertex is 100.0 units deep, and 100 * 16 is 1600.
  EXPECT_EQ(depthMax, 1600);
  // Transforming a part stamps it with the current frame number. The hidden-actor test below
  // relies on the same stamp.
  EXPECT_EQ(mesh.part->frameNumber, static_cast<int32_t>(engineProcess.renderFrameNumber));
}

TEST_F(TransformTest, NearLimitsOfCockpitSkyAndEditMarker) {
  // Cockpit: 2.0 units deep and 9 units aside is dropped; 5 units deep is kept.
  TestPart cockpit(2, 0);
  cockpit.modelVertices[0] = {units(9), units(2), 0};
  cockpit.modelVertices[1] = {units(9), units(5), 0};
  vxTransformNearPart(cockpit.part, &identity_, &identity_);
  EXPECT_EQ(cockpit.screen()[0].depth, -1);
  // 5.0 in 16.16 shifted by 10 is 320, with six fraction bits, and the further shift by 2 gives
  // 80, which is 5.0 in 28.4. The outside codes are masked out because this check is about depth
  // alone.
  EXPECT_EQ(cockpit.screen()[1].depth & ~int32_t(kOutsideCodes), (units(5) >> 10) >> 2);

  // Sky: 10 units deep and 40 aside is dropped; 40 units deep is kept.
  const FixVector sky[2] = {{units(40), units(10), 0}, {units(40), units(40), 0}};
  ScreenVertex out[2] = {};
  vxProjectPointSet(&identity_, PointSet{sky, out, 2}, ProjectionRule::Sky);
  EXPECT_EQ(out[0].depth, -1);
  // 40 units are 40 * 16 = 640 in 28.4, and the codes are again masked out.
  EXPECT_EQ(out[1].depth & ~int32_t(kOutsideCodes), 640);

  // Edit marker: no outside codes and the depth range stays as it was.
  const int32_t before = depthMax;
  // At 500 aside and 100 deep the marker lands 5000 pixels right of the centre. An ordinary vertex
  // there would carry an outside code, so a depth of exactly 1600 shows that none was added.
  const FixVector marker[1] = {{units(500), units(100), 0}};
  vxProjectPointSet(&identity_, PointSet{marker, out, 1}, ProjectionRule::EditMarker);
  EXPECT_EQ(out[0].depth, 1600);
  EXPECT_EQ(depthMax, before);

  // The array is changed in place: x, depth and height go in, and screen x, screen y and depth
  // come out. The screen values keep the 12 fraction bits of the projection centre.
  int32_t point[3] = {0, 1600, 0};
  vxProjectPoint(point);
  EXPECT_EQ(point[0], projCentreX);
  EXPECT_EQ(point[1], projCentreY);
  EXPECT_EQ(point[2], 1600);
  int32_t near[3] = {0, 32, 0};
  vxProjectPoint(near);
  // The limit is the same as for ordinary vertices: a 28.4 depth of 32 is rejected, and the mark
  // goes into the third element.
  EXPECT_EQ(near[2], -1);
}

TEST_F(TransformTest, HitBoxesFollowTheWorldAndViewMatrices) {
  ModelObject object{};
  // The box holds min and max in pairs, for x, then y, then z.
  object.box[0] = units(-1), object.box[1] = units(1), object.box[2] = units(-2), object.box[3] = units(2);
  object.box[4] = 0, object.box[5] = units(3);
  for (int k = 0; k < 4; ++k) {
    // Bit 0 of the corner number picks the low x and bit 1 the low y, so corner 0 is (1, 2) and
    // corner 3 is (-1, -2).
    object.cornerX[k] = (k & 1) ? units(-1) : units(1);
    object.cornerY[k] = (k & 2) ? units(-2) : units(2);
  }
  // The part refers to a copy in arena memory, which the test owns. It has to live until the last
  // use of the mesh's results and is freed at the end.
  auto* stored = static_cast<ModelObject*>(plat::arenaCalloc(sizeof(ModelObject)));
  *stored = object;
  TestPart mesh(0, 0);
  mesh.part->object = stored;
  FixMatrix view, world;
  vxMatrixTranslation(&view, 0, units(50), 0);
  vxMatrixTranslation(&world, units(10), 0, 0);
  // The call fills 24 corners: 0 to 7 are the footprint box under the world matrix, 8 to 15 the
  // same box in view space, and 16 to 23 the box along the model axes. The world matrix adds 10 to
  // x and the view adds 50 to the depth, which gives the 11 and 52 below.
  vxTransformPart(mesh.part, &view, &world, true);
  const FixVector* box = mesh.part->hitBox;
  EXPECT_EQ(box[0].x, units(11));         // footprint corner 0 carried by the world matrix
  EXPECT_EQ(box[4].z, units(3));          // the same corner at max z
  EXPECT_EQ(box[8].y, units(52) >> 12);   // view box in 28.4
  EXPECT_EQ(box[16].x, units(11));        // aligned box starts at (max x, max y)
  EXPECT_EQ(box[19].y, units(-2));        // ... and ends at (min x, min y)
  plat::arenaFree(stored);
}

// Every corner of the three boxes against the corner carried on its own by
// vxTransformPoint, with turned matrices and values whose sums wrap.
TEST_F(TransformTest, HitBoxCornersMatchTheCornersCarriedOneByOne) {
  ModelObject object{};
  const Fixed box[6] = {units(-1.5), units(7.25), units(-30000), units(2.5), units(-0.75), units(32000)};
  std::copy(std::begin(box), std::end(box), object.box);
  // The four corners share no values, so a corner taken in the wrong order or with the wrong
  // partner gives a different result.
  const Fixed xs[4] = {units(3), units(-29000), units(0.5), units(12.125)};
  const Fixed ys[4] = {units(-4), units(6), units(31000), units(-0.25)};
  std::copy(std::begin(xs), std::end(xs), object.cornerX);
  std::copy(std::begin(ys), std::end(ys), object.cornerY);
  auto* stored = static_cast<ModelObject*>(plat::arenaCalloc(sizeof(ModelObject)));
  *stored = object;
  TestPart mesh(0, 0);
  mesh.part->object = stored;
  FixMatrix view, world, local;
  vxMatrixFromAngles(&view, 1234, -5678, 9012);
  // Offsets this large bring sums near or past the 16.16 limit of 32768. For instance, -29000 and
  // -31000 together no longer fit.
  vxMatrixTranslatePre(&view, units(20000), units(-15000), units(25000));
  vxMatrixFromAngles(&world, -3000, 700, 15000);
  vxMatrixTranslatePre(&world, units(-31000), units(123.5), units(29000));
  vxTransformPart(mesh.part, &view, &world, true);
  // The expected matrix is built apart from the transform, as world times the part's own matrix.
  // The order matters, because both the world and the view matrix are turned.
  vxMatrixMul(&local, &world, &mesh.part->local);

  // Describes one run of eight corners: where it starts in hitBox, which matrix carries it,
  // whether its corners come from the box limits or the corner lists, and whether the result is
  // shifted to 28.4.
  struct Box {
    int first;
    const FixMatrix* matrix;
    bool aligned, toView;
  };
  for (const Box& b : {Box{0, &local, false, false}, Box{8, &mesh.part->combined, false, true},
                       Box{16, &local, true, false}}) {
    for (int k = 0; k < 8; ++k) {
      SCOPED_TRACE(::testing::Message() << "box " << b.first << " corner " << k);
      // The low two bits choose the footprint corner. The first four corners lie at the lowest z
      // and the next four repeat them at the highest.
      const int c = k & 3;
      // The aligned box begins at the high x and high y, and the bits pick the low sides, so
      // corner 3 is at the low x and low y.
      const Fixed x = b.aligned ? ((c & 1) ? box[0] : box[1]) : xs[c];
      const Fixed y = b.aligned ? ((c & 2) ? box[2] : box[3]) : ys[c];
      const FixVector point{x, y, k < 4 ? box[4] : box[5]};
      FixVector expected;
      vxTransformPoint(&expected, b.matrix, &point);
      // The shift follows the complete sum, as in the view vertices. Shifting the terms first
      // would lose fractions that can carry into the result.
      if (b.toView) expected = {expected.x >> 12, expected.y >> 12, expected.z >> 12};
      const FixVector& got = mesh.part->hitBox[b.first + k];
      EXPECT_EQ(got.x, expected.x);
      EXPECT_EQ(got.y, expected.y);
      EXPECT_EQ(got.z, expected.z);
    }
  }
  plat::arenaFree(stored);
}

class TransformSceneTest : public TransformTest {
 protected:
  void SetUp() override {
    TransformTest::SetUp();
    scene_ = vxCreateScene();
    camera_ = vxAddNamedCamera(scene_, "cam01");
    viewport_ = vxCreateViewport(0, 320, 200);
    vxViewportSetScene(viewport_, scene_);
    vxViewportSetCamera(viewport_, camera_);
    const std::vector<uint8_t> bytes = makeDemoTank().build();
    model_ = vxLoadModelBytes(bytes.data(), bytes.size(), "tank");
    // A fatal failure in SetUp keeps the test body from running, so the tests may use the model
    // without checking it again.
    ASSERT_NE(model_, nullptr);
  }
  void TearDown() override {
    // The viewport refers to the scene, and actors in the scene are made from the model, so each
    // is released before what it depends on.
    vxFreeViewport(viewport_);
    vxFreeScene(scene_);
    vxFreeModel(model_);
    TransformTest::TearDown();
  }
  Scene* scene_ = nullptr;
  NamedCamera* camera_ = nullptr;
  Viewport* viewport_ = nullptr;
  ModelImage* model_ = nullptr;
};

TEST_F(TransformSceneTest, EmptySceneKeepsTheResetDepthRangeAndSetsTheClip) {
  // An odd little rectangle is put in first, so the checks below pass only if vxTransform writes
  // the clip itself.
  viewClipRect = {5, 5, 6, 6};
  vxTransform(viewport_, 3);
  EXPECT_EQ(depthMax, 0);
  EXPECT_EQ(depthMin, kDepthMinStart);
  EXPECT_EQ(actorPartList.count, 0);
  // The viewport's clip edges are inclusive, 319 for a width of 320, while the right and bottom of
  // viewClipRect are the full width and height.
  EXPECT_EQ(viewport_->clipRight, 319);
  EXPECT_EQ(viewport_->clipBottom, 199);
  EXPECT_EQ(viewClipRect.right, 640) << "no cockpit: the whole screen";
  EXPECT_EQ(viewClipRect.bottom, 480);
}

TEST_F(TransformSceneTest, HiddenActorsAreNeitherTransformedNorListed) {
  ScapeActor* shown = AddActor(scene_, model_, "shown", 0, nullptr);
  ScapeActor* hidden = AddActor(scene_, model_, "hidden", 0, nullptr);
  vxPlaceActor(shown, 0, units(20), 0, 0, 0, 0);
  // Both actors stand at the same spot, so the outcome can differ only through the hiding.
  vxPlaceActor(hidden, 0, units(20), 0, 0, 0, 0);
  vxHideActor(hidden);
  // A stamp of 7 is planted as a marker, and the frame number is moved on so that a transformed
  // part gets a new stamp.
  hidden->parts.get()[0].frameNumber = 7;
  ++engineProcess.renderFrameNumber;
  vxTransform(viewport_, 3);
  // One entry is listed for each object of the model, which leaves no room for the hidden actor's
  // parts.
  EXPECT_EQ(actorPartList.count, static_cast<int32_t>(model_->objectCount));
  EXPECT_EQ(shown->parts.get()[0].frameNumber, static_cast<int32_t>(engineProcess.renderFrameNumber));
  EXPECT_EQ(hidden->parts.get()[0].frameNumber, 7);
  // The reset range has its minimum above its maximum, so this order shows that something was
  // projected.
  EXPECT_GT(depthMax, depthMin);
  for (int32_t i = 0; i < actorPartList.count; ++i) EXPECT_NE(actorPartList.parts[i], &hidden->parts.get()[0]);
}

TEST_F(TransformSceneTest, CameraPositionIsTheTranslationOfTheViewMatrix) {
  ScapeActor* actor = AddActor(scene_, model_, "tank", 0, nullptr);
  vxPlaceActor(actor, units(5), units(30), 0, 0, 0, 0);
  // The pose holds the translation of the view, so it is the eye's position with the sign turned:
  // (-5, -10) puts the eye at (5, 10). The actor at (5, 30) is then centred, with 30 - 10 = 20
  // units of depth.
  vxSetCameraPose(camera_, units(-5), units(-10), 0, 0, 0, 0);
  vxTransform(viewport_, 3);
  // The hull's pivot lies at the actor's position: 20 units in front of the eye, centred.
  const ActorPart& hull = actor->parts.get()[0];
  EXPECT_EQ(hull.combined[3], 0);
  EXPECT_EQ(hull.combined[7], units(20));
}

TEST_F(TransformSceneTest, TheLandscapeViewRunsTheInstalledStagesInPlaceOfTheSceneActors) {
  ScapeActor* actor = AddActor(scene_, model_, "tank", 0, nullptr);
  vxPlaceActor(actor, 0, units(30), 0, 0, 0, 0);
  vxSetCameraPose(camera_, units(-5), units(-10), 0, 0, 0, 0x2000);  // turned: the order of the product shows
  FixMatrix viewer;
  vxMatrixTranslation(&viewer, units(2), units(3), units(-1));
  renderFrame = RenderFrame{};
  renderFrame.landscapeView = true;
  // The global keeps a pointer to this local matrix, so renderFrame has to be reset before the
  // test returns.
  renderFrame.viewerMatrix = &viewer;

  std::vector<std::string> calls;
  FixMatrix seenView{}, seenWorld{}, seenGrid{};
  int32_t chainAtFaces = -1;
  LandscapeServices landscape;
  // The stages capture the test's locals by reference, so they must be removed before those locals
  // go out of scope. The matrices are copied inside the call and compared later.
  landscape.makeMapVertices = [&](const FixMatrix* view, const FixMatrix* world) {
    calls.push_back("vertices");
    seenView = *view;
    seenWorld = *world;
  };
  landscape.updateViewGrid = [&](const FixMatrix* view) {
    calls.push_back("grid");
    seenGrid = *view;
  };
  landscape.stampShadows = [&] { calls.push_back("shadows"); };
  landscape.makeMapFaces = [&](int32_t* chainIndex) {
    calls.push_back("faces");
    chainAtFaces = *chainIndex;
  };
  vxInstallLandscapeServices(landscape);
  vxInstallSpriteServices(SpriteServices{});  // another group leaves this one installed

  vxTransform(viewport_, 3);
  EXPECT_EQ(actorPartList.count, 0) << "the landscape inserts its own actors";
  auto elements = [](const FixMatrix& m) { return std::vector<Fixed>(std::begin(m.m), std::end(m.m)); };
  FixMatrix eye;
  // The expected eye matrix is the camera times the viewer, in that order. The view stages get
  // this product, while the viewer itself goes in as the world matrix.
  vxMatrixMul(&eye, &cameraMatrix, &viewer);
  EXPECT_EQ(elements(eyeMatrix), elements(eye));
  // This is checked before vxMakeFace is called, so the vertex stage must have run inside
  // vxTransform.
  EXPECT_EQ(elements(seenView), elements(eye));
  EXPECT_EQ(elements(seenWorld), elements(viewer));
  EXPECT_EQ(elements(seenGrid), elements(eye));
  vxMakeFace(viewport_, 1);
  EXPECT_EQ(calls, (std::vector<std::string>{"vertices", "grid", "shadows", "faces"}));
  EXPECT_EQ(chainAtFaces, sortBucketCount) << "no sky part: the chain starts after the heads";

  calls.clear();
  // Mode 2 has bit 0 clear. Clearing the list first means that a single call from either function
  // would show.
  vxTransform(viewport_, 2);
  vxMakeFace(viewport_, 2);
  EXPECT_TRUE(calls.empty()) << "mode bit 0 off: no landscape stage";

  // Removing the services also drops the lambdas that refer to this test's locals. With nothing
  // installed, the chain index has to come back unmoved.
  vxClearRenderServices();
  vxTransform(viewport_, 3);
  EXPECT_EQ(vxMakeFace(viewport_, 1), sortBucketCount) << "empty stages are left out";
  EXPECT_TRUE(calls.empty());
  renderFrame = RenderFrame{};
}

}  // namespace
