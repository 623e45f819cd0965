/*
 * Checks the decisions made around a face rather than the filling itself: how bright a normal is
 * lit, which two texts name the current target, and how vxDoDraw clips and outlines. The label
 * tests replace the game's lookups with small lambdas whose answers come from fixture members,
 * then run one update and read the global labels. The drawing tests put a single face into the
 * sort list by hand, draw it into a small viewport and look at single pixels. All of them work on
 * global render state, so the fixtures reset it before and after.
 */
#include "PipelineTestEnv.h"

namespace {

TEST(FaceLight, LevelFollowsTheAngleToTheLight) {
  renderFrame.viewLightVector = {0, -kFixOne, 0};
  struct Case {
    const char* what;
    FixVector normal;
    uint32_t flags;
    int32_t level;
  };
  // The levels agree with 16 + 16 * (normal · light), held to 2..30: half way gives 16 + 8 = 24,
  // while facing the light would give 32 and is held to 30. A double-sided normal with y at or
  // above 0 is turned round first; at right angles that changes nothing, as the product is still
  // 0.
  const Case cases[] = {
      {"facing the light", {0, -kFixOne, 0}, 0, 30},
      {"facing away", {0, kFixOne, 0}, 0, 2},
      {"at right angles", {kFixOne, 0, 0}, 0, 16},
      {"half way", {0, -kFixOne / 2, 0}, 0, 24},
      {"double-sided, back towards the eye: lit as its front", {0, kFixOne, 0}, face::kDoubleSided, 30},
      {"double-sided, front towards the eye", {0, -kFixOne, 0}, face::kDoubleSided, 30},
      {"double-sided at right angles (y = 0 counts as away)", {kFixOne, 0, 0}, face::kDoubleSided, 16},
  };
  for (const Case& c : cases) EXPECT_EQ(vxFaceLightLevel(&c.normal, c.flags), c.level) << c.what;
}

// Installs label services that answer for unit 12. The tests steer them through known_ and
// messageFound_, and asked_ records which message id was looked up.
class TargetLabelTest : public ::testing::Test {
 protected:
  void SetUp() override {
    vxClearRenderServices();
    renderFrame = RenderFrame{};
    vxClearScenarioState();
    // Setting 43 switches the labels on; without it both stay empty.
    engineScenario.realismSettings[43] = 1;
    actor_ = static_cast<ScapeActor*>(plat::arenaCalloc(sizeof(ScapeActor)));
    // An actor without an owner record gets no label, so a small zeroed one is attached.
    owner_ = plat::arenaCalloc(16);
    actor_->owner = owner_;
    LabelServices labels;
    labels.unitOfActor = [](const ScapeActor*) { return 12; };
    labels.unitTypeKind = [](int32_t, int32_t* kind) {
      *kind = 3;
      return true;
    };
    // These lambdas hold the fixture's address, so TearDown has to clear the services before the
    // fixture goes.
    labels.playerKnowsUnit = [this](int32_t) { return known_; };
    labels.unitLabel = [](int32_t) { return "2. Zug"; };
    labels.unitTypeName = [](int32_t) { return "PzKpfw IV"; };
    labels.messageText = [this](int32_t id) -> const char* {
      asked_ = id;
      return messageFound_ ? "Panzer" : nullptr;
    };
    vxInstallLabelServices(std::move(labels));
  }
  void TearDown() override {
    vxClearRenderServices();
    // renderFrame still points at the actor; it is reset before the actor is freed.
    renderFrame = RenderFrame{};
    vxClearScenarioState();
    plat::arenaFree(owner_);
    plat::arenaFree(actor_);
  }
  std::pair<std::string, std::string> labels() const { return {targetNameLabel, targetTypeLabel}; }
  void update() {
    renderFrame.targetActor = target_;
    vxUpdateTargetLabels();
  }

  ScapeActor* actor_ = nullptr;
  void* owner_ = nullptr;
  ScapeActor* target_ = nullptr;
  bool known_ = false;
  bool messageFound_ = true;
  int32_t asked_ = 0;
};

// Goes from no target to a known unit, an unknown one, and an unknown one with setting 6 on. The
// unknown unit loses its name but keeps a general type text, fetched by id: 780 + 3 = 783.
TEST_F(TargetLabelTest, LabelsByWhatThePlayerKnows) {
  using Labels = std::pair<std::string, std::string>;
  update();
  EXPECT_EQ(labels(), (Labels{"Error", "Error"})) << "no target at all";

  target_ = actor_;
  known_ = true;
  update();
  EXPECT_EQ(labels(), (Labels{"2. Zug", "PzKpfw IV"}));

  known_ = false;
  update();
  EXPECT_EQ(labels(), (Labels{"", "Panzer"}));
  EXPECT_EQ(asked_, 783) << "message 780 + the kind byte";

  engineScenario.realismSettings[6] = 1;  // unknown units are shown by name too
  update();
  EXPECT_EQ(labels(), (Labels{"2. Zug", "PzKpfw IV"}));
}

TEST_F(TargetLabelTest, MissingTextsAndSwitchedOffLabelsGiveEmptyLabels) {
  using Labels = std::pair<std::string, std::string>;
  target_ = actor_;
  messageFound_ = false;
  update();
  EXPECT_EQ(labels(), (Labels{"", ""})) << "a message id without text";

  actor_->owner = nullptr;
  update();
  EXPECT_EQ(labels(), (Labels{"", ""})) << "an actor without owner record";

  target_ = nullptr;
  // A null target alone gives "Error"; an object index beside it marks a landscape object, which
  // has no labels.
  renderFrame.targetObjectIndex = 4;
  update();
  EXPECT_EQ(labels(), (Labels{"", ""})) << "a landscape object";

  target_ = actor_;
  known_ = true;
  engineScenario.realismSettings[43] = 0;
  update();
  EXPECT_EQ(labels(), (Labels{"", ""})) << "labels switched off";
}

// The screen is made larger than the viewport, so a clip rectangle valid for the screen can still
// overrun the surface. TearDown puts back the 640 x 480 size and the normal display mode.
class DoDrawTest : public PipelineTest {
 protected:
  void SetUp() override {
    PipelineTest::SetUp();
    vxClearRenderServices();
    renderFrame = RenderFrame{};
    viewport_ = vxCreateViewport(0, 320, 200);
    ASSERT_NE(viewport_, nullptr);
    vxSetScreenSize(1024, 768);
  }
  void TearDown() override {
    vxClearRenderServices();
    renderFrame = RenderFrame{};
    engineProcess.displayModeFlags = 0;
    vxFreeViewport(viewport_);
    vxSetScreenSize(640, 480);
    PipelineTest::TearDown();
  }
  Viewport* viewport_ = nullptr;
};

TEST_F(DoDrawTest, MapScreenClipAndTheViewportBoundTheDrawing) {
  // A face far larger than the viewport, with a clip rectangle of the (larger) screen.
  TestPart mesh(4, 1);
  mesh.at(0, -100, -100);
  mesh.at(1, 2000, -100);
  mesh.at(2, 2000, 2000);
  mesh.at(3, -100, 2000);
  mesh.face(0) = Face{0, 1, 2, 0x0456, 3, 16};
  vxMakeFace(nullptr, 0);
  vxInsertSortItem(10, 0, mesh.part);
  viewClipRect = {0, 0, 1024, 768};
  renderFrame.mapScreenOpen = true;
  vxDoDraw(viewport_, 2);
  // With the map screen open the bottom loses a row, 768 to 767, and the right edge stays. The
  // frame buffer's clip is then cut to the viewport: 320 wide, bottom 199.
  EXPECT_EQ(viewClipRect.right, 1024);
  EXPECT_EQ(viewClipRect.bottom, 767);
  EXPECT_EQ(vxFrameBuffer.clipRight, 320);
  EXPECT_EQ(vxFrameBuffer.clipBottom, 199);
  const uint16_t* pixels = viewport_->surface.get()->pixels16();
  EXPECT_EQ(pixels[0], 0x0456);
  EXPECT_EQ(pixels[197 * 320 + 319], 0x0456);
  EXPECT_EQ(pixels[198 * 320], 0) << "filled faces stop above the clip's last row";
  EXPECT_EQ(pixels[200 * 320], 0) << "the spare rows stay untouched";
}

TEST_F(DoDrawTest, WireframeModeOutlinesFacesInWhiteAndReportsTheWireCount) {
  TestPart mesh(3, 1);
  mesh.at(0, 10, 10);
  mesh.at(1, 10, 50);
  mesh.at(2, 50, 50);
  mesh.face(0) = Face{0, 1, 2, 0x0456, 0, 0};
  vxMakeFace(nullptr, 0);
  vxInsertSortItem(10, 0, mesh.part);
  viewClipRect = {0, 0, 320, 200};
  std::string debug;
  ViewServices view;
  // Captures a local by reference; TearDown clears the services, so the hook is not left behind.
  view.debugText = [&](int x, int y, const char* text) { debug = std::to_string(x) + "," + std::to_string(y) + text; };
  vxInstallViewServices(std::move(view));
  engineProcess.displayModeFlags = 1;
  vxDoDraw(viewport_, 2);
  const uint16_t* pixels = viewport_->surface.get()->pixels16();
  EXPECT_EQ(pixels[10 * 320 + 20], 0) << "the inside stays empty";
  // Row 20, column 10 lies on the left edge, from (10, 10) to (10, 50). White replaces the face's
  // own 0x0456.
  EXPECT_EQ(pixels[20 * 320 + 10], 0xFFFF);
  EXPECT_EQ(debug, "0,400 WireCount : 0 ");
}

}  // namespace
