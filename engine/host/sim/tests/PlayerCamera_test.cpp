/*
 * Checks where the player camera stands and looks for the different view types, and how the view
 * array follows it. A test makes vehicles in a scene, places them, picks a view type and calls
 * vxPlacePlayerCamera; it then reads playerCamera, the camera table and, in the CameraScroll
 * tests, the view tiles. Sway, turn, the last logged view and the view origin persist between
 * calls, so the number and order of frames matter. The fixture resets these globals before each
 * test, because the camera, cockpit and view state is shared by all of them.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "ai/core/GlobalRecords.h"
#include "devtools/demodata/DemoLandscape.h"
#include "devtools/demodata/ModelWriter.h"
#include "engine/core/AIRecordAccess.h"
#include "engine/core/EngineState.h"
#include "engine/host/EngineHost.h"
#include "engine/host/Views.h"
#include "engine/host/sim/Cockpit.h"
#include "engine/host/sim/PhysicsTable.h"
#include "engine/host/sim/PlayerCamera.h"
#include "engine/scape/Landscape.h"
#include "engine/scape/UnitActors.h"
#include "engine/scape/vxscape.h"
#include "platform/Platform.h"
#include "testsupport/EngineTestSetUp.h"
#include "testsupport/TestSupport.h"

namespace {

// Converts to 16.16 and cuts off what is left below 1/65536.
constexpr Fixed units(double v) { return static_cast<Fixed>(v * 65536.0); }
// Byte offset inside a unit record. The wingman test sets it to 1 for unit 3, beside
// PlaceInPlatoon, before it looks the wingman up.
constexpr int kPlayerPlatoonByte = 140;

// A tank whose turret carries the hatch marker (24) and whose gun carries
// the gun-sight marker (6).
ModelImage* markedTank() {
  ModelWriter w = makeDemoTank();
  w.addVertex(1, 0, 0, units(0.8), 24);
  w.addVertex(2, 0, units(1.0), 0, 6);
  const std::vector<uint8_t> bytes = w.build();
  return vxLoadModelBytes(bytes.data(), bytes.size(), "marked tank");
}

ModelImage* plainTank() {
  const std::vector<uint8_t> bytes = makeDemoTank().build();
  return vxLoadModelBytes(bytes.data(), bytes.size(), "tank");
}

// A vehicle of the test: its actor, owner record and moving object.
struct Vehicle {
  ScapeActor* actor = nullptr;
  ActorLocalData* local = nullptr;
  vxMovingObject m{};
  VehicleState* state() { return vxVehicleState(local); }
  void place(Fixed x, Fixed y, Fixed z, Angle heading) {
    vxPlaceActor(actor, x, y, z, 0, 0, heading);
    // The heading is kept in two places, the actor's placement and the moving object, and both
    // have to agree for the expected camera headings to hold.
    m.c = heading;
    actor->parts.get()[0].frameNumber = static_cast<int32_t>(engineProcess.renderFrameNumber);
  }
  // Entries 3, 7 and 11 of the root part's matrix are its translation. Expected values are taken
  // from there, so they include whatever placing the actor did to the position.
  Fixed tx() const { return actor->parts.get()[0].local[3]; }
  Fixed ty() const { return actor->parts.get()[0].local[7]; }
  Fixed tz() const { return actor->parts.get()[0].local[11]; }
};

class CameraTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(testsupport::renderCoreReady());
    scene_ = vxCreateScene();
    ASSERT_NE(scene_, nullptr);
    vxResetViews();
    viewNeighbours = ViewNeighbours{};
    // Starting from empty hooks also drops a hook that captured the locals of an earlier test.
    cockpitNeighbours = CockpitNeighbours{};
    vxResetCockpits();
    vxInitPlayerControls();
    vxResetPlayerCamera(0, 0);
    engineHost.holdCount = 0;
    engineHost.selfTest = false;
    bridge.viewpointOther = 0;
    bridge.viewpointObject = nullptr;
  }
  void TearDown() override {
    for (Vehicle& v : vehicles_) plat::arenaFree(v.local);
    // The scene is freed before the models, because its actors point at them.
    if (scene_) vxFreeScene(scene_);
    for (ModelImage* m : models_) vxFreeModel(m);
    // The bridge outlives the test, so it must not keep pointers to vehicles or tables that are
    // gone.
    bridge.playerVehicle = nullptr;
    bridge.actorTable = nullptr;
    ShutDownSCNFile();
    vxPlayerUnit = -1;
    vxResetCockpits();
  }
  Vehicle& vehicle(ModelImage* model) {
    // The fixture takes over the model and frees it in TearDown, so a model is passed in only
    // once.
    models_.push_back(model);
    Vehicle& v = vehicles_.emplace_back();
    v.local = static_cast<ActorLocalData*>(plat::arenaCalloc(sizeof(ActorLocalData)));
    v.actor = AddActor(scene_, model, "tank", 2, v.local);
    v.m.actor = v.actor;
    // Puts the vehicle on the centre tile of the view array, where the camera has no reason to
    // move the array.
    v.m.tileX = viewTileX + viewRadiusX;
    v.m.tileY = viewTileY + viewRadiusY;
    return v;
  }
  // The heading ring as after frames of a vehicle that does not turn.
  static void steadyHeading(Angle heading) {
    // With equal entries the ring shows no turn, so the chase camera gets no sideways swing from
    // it.
    for (int32_t& h : playerCamera.headingRing) h = heading;
  }

  Scene* scene_ = nullptr;
  std::vector<ModelImage*> models_;
  std::vector<Vehicle> vehicles_ = [] {
    std::vector<Vehicle> v;
    // Tests hold references to vehicles and pointers to their moving objects. The reserved space
    // keeps these valid for up to four vehicles; a fifth would move the elements.
    v.reserve(4);
    return v;
  }();
};

TEST_F(CameraTest, ChaseCameraAtRestSettlesEightyUnitsBehind) {
  Vehicle& v = vehicle(plainTank());
  v.place(units(10.0), units(20.0), units(-3.0), 0x3000);
  engineScenario.viewType = 5;
  viewGlobals.headingOffset = 0x1000;
  // The sway and the turn start away from rest: an earlier run, a turn.
  vxPlayerControls.viewSwayFollower.started = 1;
  vxPlayerControls.viewSwayFollower.value = units(6.0);
  // Forty frames at speed 0 let the sway of 6.0 and the turn run down to exactly 0, so the
  // position can be compared without a tolerance.
  for (int frame = 0; frame < 40; ++frame) vxPlacePlayerCamera(&v.m, 0, 0);
  EXPECT_EQ(playerCamera.chaseSway, 0);
  EXPECT_EQ(playerCamera.chaseTurn, 0);
  // Vehicle heading plus view offset, less half a turn: 0x3000 + 0x1000 - 0x10000 = -0xC000.
  const Angle c1 = 0x3000 + 0x1000 - 0x10000;
  // 0x500000 is 80.0 in 16.16, the chase distance, laid out along the camera heading.
  EXPECT_EQ(playerCamera.cameraX, v.tx() - vxFixMul(0x500000, vxFixSin(c1)));
  EXPECT_EQ(playerCamera.cameraY, v.ty() - vxFixMul(0x500000, vxFixCos(c1)));
  EXPECT_EQ(playerCamera.cameraZ, v.tz());
  EXPECT_EQ(playerCamera.cameraHeading, c1);
  // The camera table holds the heading with its sign reversed; the height is stored negated in the
  // same way.
  EXPECT_EQ(engineScenario.viewCameraTable[0][5], -c1);
  EXPECT_EQ(playerCamera.placed, 1);

  // Moving, the sway follower is pushed back by the speed every frame.
  v.state()->speed = units(-5.0);
  vxPlacePlayerCamera(&v.m, units(0.2), 0);
  EXPECT_NE(playerCamera.chaseSway, 0);
}

TEST_F(CameraTest, CrewStationsStandAtTheirOffsetsAndTurnWithTheTurretWhereTheyShould) {
  Vehicle& v = vehicle(plainTank());
  v.place(units(10.0), units(20.0), units(-3.0), 0);
  // The turret is turned by 0x2000 so that views which follow it differ from those which do not.
  // It affects the heading alone: view 1 still stands 8.0 off along x.
  v.state()->turretHeading = 0x2000;
  const struct {
    int32_t view;
    double x, y, z;
    bool turret;
  } cases[] = {{0, 0, -16.0, -16.0, true}, {1, 8.0, 0, -16.0, true}, {2, -8.0, 0, -16.0, true},
               {3, -8.0, 8.0, -8.0, false}, {4, 8.0, 8.0, -8.0, false}};
  for (const auto& c : cases) {
    engineScenario.viewType = c.view;
    vxPlacePlayerCamera(&v.m, units(0.5), 0);
    // The 0.5 passed to the call shifts the camera along x, on top of the station's own offset,
    // which is subtracted.
    EXPECT_EQ(playerCamera.cameraX, v.tx() + units(0.5) - units(c.x)) << "view " << c.view;
    EXPECT_EQ(playerCamera.cameraY, v.ty() - units(c.y)) << "view " << c.view;
    EXPECT_EQ(playerCamera.cameraZ, v.tz() - units(c.z)) << "view " << c.view;
    EXPECT_EQ(playerCamera.cameraHeading, (c.turret ? 0x2000 : 0) - 0x10000) << "view " << c.view;
    EXPECT_EQ(engineScenario.viewCameraTable[0][2], -playerCamera.cameraZ) << "view " << c.view;
  }
}

TEST_F(CameraTest, HatchAndViewPositionsStandAboveTheTurretMarker) {
  Vehicle& v = vehicle(markedTank());
  v.place(units(10.0), units(20.0), units(-3.0), 0x4000);
  v.state()->turretHeading = 0x2000;
  const struct {
    int32_t view;
    bool turret;
  } cases[] = {{16, true}, {17, false}, {19, true}, {18, false}, {7, true}};
  for (const auto& c : cases) {
    engineScenario.viewType = c.view;
    vxPlacePlayerCamera(&v.m, 0, 0);
    // View 16 follows the turret and gives 0x4000 + 0x2000 - 0x10000 = -0xA000, while view 17
    // keeps to the hull and gives -0xC000.
    EXPECT_EQ(playerCamera.cameraHeading, 0x4000 + (c.turret ? 0x2000 : 0) - 0x10000) << "view " << c.view;
    // Turret pivot 1.6, marker 0.8, and the eye 4.0 above it.
    EXPECT_NEAR(playerCamera.cameraZ - v.tz(), units(6.4), 4) << "view " << c.view;
  }
}

TEST_F(CameraTest, MissingMarkerIsLoggedOncePerViewAndKeepsTheCamera) {
  Vehicle& v = vehicle(plainTank());
  v.place(units(10.0), units(20.0), units(-3.0), 0);
  testsupport::EngineLogRecord log;
  const auto frames = [&](int32_t view, int n) {
    engineScenario.viewType = view;
    for (int i = 0; i < n; ++i) vxPlacePlayerCamera(&v.m, 0, 0);
  };
  // A value the vehicle at x = 10.0 would not produce, so a camera that moved in spite of the
  // missing marker would be noticed.
  playerCamera.cameraX = units(3.0);
  frames(16, 3);
  EXPECT_EQ(log.count("No Commader Pos Vertex!", "Error"), 1);
  EXPECT_EQ(playerCamera.cameraX, units(3.0)) << "the camera stays where it was";
  frames(14, 3);
  EXPECT_EQ(log.count("No MG Pos Vertex!", "Error"), 1);
  // Three frames of view 16 logged once, and going back to it after view 14 logs once more. The
  // counts run over the whole test, hence 2.
  frames(16, 2);
  EXPECT_EQ(log.count("No Commader Pos Vertex!", "Error"), 2) << "a new view logs again";
}

TEST_F(CameraTest, GunSightLooksAlongTheGunAndDropsThePitchByTheRange) {
  Vehicle& v = vehicle(markedTank());
  v.place(units(10.0), units(20.0), units(-3.0), 0);
  // Reuses the vehicle's model, which the fixture already owns, so it is not added to models_ a
  // second time.
  ScapeActor* sight = AddActor(scene_, models_[0], "sight", 2, nullptr);
  cockpit.currentActor = sight;
  vxSetActorPosition(sight, units(1.0), units(2.0), units(3.0));
  engineScenario.viewType = 8;
  cockpit.gunSightRange = -7;
  vxPlacePlayerCamera(&v.m, 0, 0);
  // Taken with zoom 0 and no factor hook, this is the tilt without any drop for range, the base
  // for the difference below.
  const int32_t flatA = playerCamera.sightTiltA;
  const Angle h = playerCamera.cameraHeading - 0x10000;
  EXPECT_EQ(sight->position[1], units(2.0)) << "zoom 0 leaves the sight's cockpit";
  int32_t factor = 3;
  cockpitNeighbours.gunSightFactor = [&](int32_t slot) { return slot == 0 ? factor : 0; };
  viewGlobals.sightZoom = 1;
  vxPlacePlayerCamera(&v.m, 0, 0);
  // The drop is 4 x factor 3 x range 7 = 84, scaled by the cosine of the heading. The range of -7
  // enters as 7.
  EXPECT_EQ(playerCamera.sightTiltA - flatA, vxFixMul(vxFixCos(-h), 4 * 3 * 7));
  EXPECT_EQ(engineScenario.viewCameraTable[0][3], playerCamera.sightTiltA);
  EXPECT_EQ(sight->position[1], units(24.0)) << "zoom 1 puts the sight 24 units ahead";
}

// ---------------------------------------------------------------- with the demo landscape's view array

class CameraScroll : public CameraTest {
 protected:
  void SetUp() override {
    DemoLandscapeOptions o;
    // Leaves the demo tanks out, so the vehicles are the ones that the test adds.
    o.tanks = false;
    std::string error;
    ASSERT_TRUE(scape_.build(o, scratch_.path().string(), &error)) << error;
    CameraTest::SetUp();
  }
  // Declared before the landscape, so the directory is removed only after the landscape built in
  // it has been destroyed.
  testsupport::ScratchDir scratch_{"camera_scroll"};
  DemoLandscape scape_;
};

TEST_F(CameraScroll, CameraAtMinus64ScrollsOneTileAndLeavesNoFineX) {
  Vehicle& v = vehicle(plainTank());
  // Heading half a turn: the chase offset lies along y alone.
  v.place(units(-64.0), units(70.0), 0, 0x10000);
  steadyHeading(0x10000);
  engineScenario.viewType = 5;
  const int32_t tileX = viewTileX, tileY = viewTileY;
  vxPlacePlayerCamera(&v.m, 0, 0);
  ASSERT_EQ(playerCamera.cameraX, units(-64.0));
  // A tile is 64.0 wide, and exactly 64.0 already counts as the next tile with 0 left over. Along
  // y the camera is at 70 - 80 = -10, inside the first tile with 10.0 left.
  EXPECT_EQ(playerCamera.viewerFineX, 0);
  EXPECT_EQ(viewTileX, tileX + 1);
  EXPECT_EQ(playerCamera.viewOriginTileX, viewTileX);
  EXPECT_EQ(viewTileY, tileY) << "y stays inside its tile";
  EXPECT_EQ(playerCamera.viewerFineY, units(10.0));
}

TEST_F(CameraScroll, FarWingmanMakesTheArrayJumpOntoItAndHoldsFourFrames) {
  AllocSCNArrays();
  vxPlayerUnit = 0;
  _Unit[0].State = 1;
  _Unit[3].State = 1;
  _Unit[3].PlaceInPlatoon = 2;
  reinterpret_cast<uint8_t*>(&_Unit[3])[kPlayerPlatoonByte] = 1;
  void* table[kUnitCount] = {};
  // The table is local to this test; TearDown clears the pointer to it.
  bridge.actorTable = table;
  Vehicle& player = vehicle(plainTank());
  // The chase offset of heading 0 lies along y: the camera stays inside the origin tile.
  player.place(units(-10.0), units(-90.0), 0, 0);
  Vehicle& wingman = vehicle(plainTank());
  wingman.place(units(30.0), units(20.0), 0, 0x2000);
  wingman.m.tileX += 11;
  table[3] = &wingman.m;
  ASSERT_EQ(vxWingmanUnit(2), &wingman.m);

  // Wingman 3 does not exist: the camera stays on the player's vehicle.
  engineScenario.viewType = 12;
  const int32_t tileX = viewTileX;
  vxPlacePlayerCamera(&player.m, 0, 0);
  EXPECT_EQ(playerCamera.cameraX, player.tx() - vxFixMul(0x500000, vxFixSin(-0x10000)));
  EXPECT_EQ(viewTileX, tileX);
  EXPECT_EQ(engineHost.holdCount, 0);

  engineScenario.viewType = 11;
  vxPlacePlayerCamera(&player.m, 0, 0);
  // The wingman was placed 11 tiles off the centre, so the array moves by the whole 11 in one
  // call.
  EXPECT_EQ(viewTileX, tileX + 11);
  EXPECT_EQ(wingman.m.tileX - (viewTileX + viewRadiusX), 0) << "centred on the wingman";
  EXPECT_EQ(engineHost.holdCount, 4);
  EXPECT_EQ(playerCamera.cameraHeading, 0x2000 - 0x10000);
}

}  // namespace
