// The player's engine and gearbox, the terrain and crew limit, fuel and its
// messages, and the control exports that feed them.
#include <cmath>

#include "DriveTestEnv.h"
#include "engine/host/sim/Drivetrain.h"
#include "engine/host/sim/PlayerVehicle.h"

namespace {

constexpr int32_t kOne = 0x10000;
constexpr uint16_t kRoad = 0x1000, kGrass = 0x3000;
int32_t fix(double v) { return static_cast<int32_t>(std::lround(v * 65536.0)); }

class Drivetrain : public ::testing::Test, protected DriveTypes {
 protected:
  void SetUp() override { setUp(); }
  void TearDown() override { tearDown(); }
  const vxPhysicsRow& row() const { return vxPhysicsTable[0]; }
  float drive(float demand, int32_t speed) { return vxUpdateDrivetrain(nullptr, nullptr, 0, demand, speed, kRoad); }
};

TEST_F(Drivetrain, DemoPzIVHRow) {
  const vxPhysicsRow& r = row();
  EXPECT_NEAR(r.roadSpeed, 67.56, 0.01);
  EXPECT_NEAR(r.offRoadSpeed, 28.44, 0.01);
  EXPECT_NEAR(r.speedCeiling, 74.31, 0.01);
  EXPECT_NEAR(r.accelDivisor, 1800.0, 0.01);
  EXPECT_NEAR(r.brakeDivisor, 257.14, 0.01);
  EXPECT_NEAR(r.climbDrag, 1380.4, 0.5);
  EXPECT_EQ(r.toppleResistance, 0x60000);
  EXPECT_EQ(r.turnFactor, 78643);
  EXPECT_EQ(r.forwardGears, 6);
  EXPECT_EQ(r.reverseGears, 1);
  EXPECT_NEAR(r.gearTopSpeed[5] / 65536.0, 67.56, 0.01);
  EXPECT_NEAR(r.gearTopSpeed[6] / 65536.0, 8.89, 0.01);  // the reverse gear after the forward ones
}

TEST_F(Drivetrain, EngineOffCutsTheDemandAndDrainsTheOilPressure) {
  vxPlayerControls.oilPressure = 10;
  commands.engineOn = 0;
  for (int frame = 1; frame <= 3; ++frame) {
    EXPECT_EQ(drive(-30.0f, -20 * kOne), 0.0f);
    EXPECT_EQ(vxPlayerControls.oilPressure, 10 - frame);
    EXPECT_EQ(vxPlayerControls.engineRpm, 0);
  }
  commands.engineOn = 1;
  EXPECT_EQ(drive(-30.0f, -20 * kOne), -30.0f);
  EXPECT_EQ(vxPlayerControls.oilPressure, 8);
  vxPlayerControls.oilPressure = 50;
  drive(-30.0f, 0);
  EXPECT_EQ(vxPlayerControls.oilPressure, 50);  // full scale
}

TEST_F(Drivetrain, AutomaticGearFollowsTheSpeed) {
  struct Case {
    double speed;  // world units per second, negative forward
    int gear;
  } cases[] = {
      {0.0, 0}, {-1.0, 1}, {-7.0, 1}, {-7.2, 2}, {-20.0, 3}, {-50.0, 5}, {-67.0, 6}, {-90.0, 6},  // above the top gear
      {5.0, -1}, {20.0, -1},
  };
  for (const Case& c : cases) {
    const int32_t speed = fix(c.speed);
    EXPECT_EQ(vxGearForSpeed(0, speed), c.gear) << c.speed;
    drive(0.0f, speed);
    EXPECT_EQ(commands.gear, c.gear) << c.speed;
  }
  // Beyond the top gear's speed the engine runs above the rpm at that speed.
  drive(0.0f, fix(-80.0));
  EXPECT_GT(vxPlayerControls.engineRpm, row().gearTopRpm);
  drive(0.0f, fix(-33.7));  // fourth gear, 22 km/h at its top; the rpm in steps of 16
  EXPECT_EQ(commands.gear, 4);
  EXPECT_NEAR(vxPlayerControls.engineRpm, 2592 * 33.7 / 39.11, 16);
}

TEST_F(Drivetrain, ManualGearboxSetsTheRpmNeverBelow300) {
  commands.automatic = 0;
  struct Case {
    int gear;
    double demand, speed;
    int rpmLow, rpmHigh;
    float driveLow, driveHigh;
    int gearAfter;
  } cases[] = {
      {0, 0.0, 0.0, 300, 300, 0.0f, 0.0f, 0},                          // neutral, no demand
      {0, -67.56, 0.0, 3958, 3961, 0.0f, 0.0f, 0},                     // neutral, full demand: 1.1 x 1.2 x full scale
      {3, -67.56, -16.0, 1925, 1930, -27.39f, -27.37f, 3},             // third: ratio road / 14 km/h
      {1, -67.56, 0.0, 300, 300, -7.83f, -7.81f, 1},                   // standing in first
      {-1, 10.0, -5.0, 300, 3000, 0.0f, 0.0f, 0},                      // reverse while rolling forward
      {2, -10.0, 3.0, 300, 3000, 0.0f, 0.0f, 0},                       // forward while rolling back
      {9, -67.56, -60.0, 2600, 2700, -75.0f, -74.0f, 6},                // clamped to the top gear
  };
  for (const Case& c : cases) {
    commands.gear = c.gear;
    commands.speedDemand = fix(c.demand);
    const float d = vxDriveDemand(0, fix(c.speed));
    EXPECT_GE(vxPlayerControls.engineRpm, c.rpmLow) << c.gear << " " << c.speed;
    EXPECT_LE(vxPlayerControls.engineRpm, c.rpmHigh) << c.gear << " " << c.speed;
    EXPECT_GE(d, c.driveLow) << c.gear << " " << c.speed;
    EXPECT_LE(d, c.driveHigh) << c.gear << " " << c.speed;
    EXPECT_EQ(commands.gear, c.gearAfter) << c.gear << " " << c.speed;
  }
  // The manual-gearbox realism switch overrides automatic selection.
  commands.automatic = 1;
  engineScenario.realismSettings[13] = 1;
  commands.gear = 0;
  commands.speedDemand = fix(-30.0);
  EXPECT_EQ(vxDriveDemand(0, 0), 0.0f);
  engineScenario.realismSettings[13] = 0;
  EXPECT_EQ(vxDriveDemand(0, 0), -30.0f);
  commands.speedDemand = fix(40.0);  // reverse is cut to a fifth of the road speed
  EXPECT_NEAR(vxDriveDemand(0, 0), 0.2 * row().roadSpeed, 1e-4);
}

TEST_F(Drivetrain, GearsWithoutTopSpeedNeverDivide) {
  vxPhysicsTable[0].gearTopSpeed[2] = 0;
  vxPhysicsTable[0].gearTopSpeed[6] = 0;
  commands.automatic = 0;
  for (int gear : {3, -1}) {
    commands.gear = gear;
    commands.speedDemand = fix(-30.0);
    const float d = vxDriveDemand(0, 0);
    EXPECT_TRUE(std::isfinite(d)) << gear;
    EXPECT_GE(vxPlayerControls.engineRpm, 300);
  }
  commands.automatic = 1;
  drive(0.0f, fix(-20.0));  // the empty third gear is passed over for the fourth
  EXPECT_EQ(commands.gear, 4);
  drive(0.0f, fix(3.0));
  EXPECT_EQ(commands.gear, -1);
  EXPECT_EQ(vxPlayerControls.engineRpm, 0);
}

TEST_F(Drivetrain, LuggingSlowsAccelerationForOneFrame) {
  commands.automatic = 0;
  commands.gear = 6;
  const float saved = vxApplyLugging(0, fix(-20.0));  // the speed of third gear
  EXPECT_NEAR(vxPhysicsTable[0].accelDivisor, 1800.0f + 3 * 20000.0f, 0.01);
  EXPECT_NEAR(saved, 1800.0f, 0.01);
  vxPhysicsTable[0].accelDivisor = saved;
  commands.gear = 2;
  vxApplyLugging(0, fix(-20.0));
  EXPECT_NEAR(vxPhysicsTable[0].accelDivisor, 1800.0f, 0.01);
}

TEST_F(Drivetrain, OverheatingNeedsItsSwitchAndLastsUntilTheOilCools) {
  vxPlayerControls.oilTemp = 101.0f;
  EXPECT_EQ(drive(-30.0f, 0), -30.0f);
  EXPECT_EQ(vxPlayerControls.engineOverheated, 0);
  engineScenario.realismSettings[12] = 1;
  EXPECT_EQ(drive(-30.0f, 0), 0.0f);
  EXPECT_EQ(vxPlayerControls.engineOverheated, 1);
  vxPlayerControls.oilTemp = 80.0f;
  EXPECT_EQ(drive(-30.0f, 0), 0.0f);  // still hot
  vxPlayerControls.oilTemp = 69.0f;
  EXPECT_EQ(drive(-30.0f, 0), -30.0f);
  EXPECT_EQ(vxPlayerControls.engineOverheated, 0);
  // The oil follows the engine: idling from 30 it stays near 30.
  vxPlayerControls.oilTemp = 30.0f;
  for (int i = 0; i < 100; ++i) drive(0.0f, 0);
  EXPECT_NEAR(vxPlayerControls.oilTemp, 30.0f, 0.01f);
}

TEST_F(Drivetrain, TerrainCrewAndWeatherLimitAForwardDemand) {
  const float road = row().roadSpeed, off = row().offRoadSpeed;
  struct Case {
    uint16_t word;
    int weatherKind, weatherPercent;
    float demand, expected;
  } cases[] = {
      {kRoad, 0, 0, -100.0f, -road * 1.1f},                 // no crew: skills 80, c = 20
      {kGrass, 0, 0, -100.0f, -off * 1.1f},
      {kGrass | 0x0800, 0, 0, -100.0f, -off * 0.5f * 1.1f},  // grade 8: half
      {kGrass, 2, 50, -100.0f, -off * 0.5f * 1.1f},          // rain at 50 per cent
      {kRoad, 2, 50, -100.0f, -road * 1.1f},                 // the road ignores the weather
      {kGrass, 0, 0, -10.0f, -10.0f},                        // slower than the limit
      {kGrass, 0, 0, 15.0f, 15.0f},                          // reverse passes
  };
  for (const Case& c : cases) {
    _mg.WeatherKind = c.weatherKind;
    _mg.WeatherPercent = c.weatherPercent;
    EXPECT_NEAR(vxTerrainSpeedLimit(c.word, c.demand, 0), c.expected, 1e-3) << std::hex << c.word;
  }
}

TEST_F(Drivetrain, FuelMessagesAtEachTenthAndOnceWhenDry) {
  VehicleState state{};
  state.physicsIndex = 0;
  state.fuelPerDistance = row().fuelPerDistance;
  const int64_t step = int64_t{4000} * 4000 * 65536;  // 8000 units a frame
  int frames = 0;
  while (frames < 1000 && count(713) == 0) {
    vxConsumeFuel(&state, kRoad, step);
    ++frames;
  }
  EXPECT_EQ(_Unit[0].Fuel, 0.0f);
  std::vector<int> tenths;
  for (const SentMessage& m : messages)
    if (m.id == 716) tenths.push_back(m.value);
  // Each crossing reports the tenth that was left before it.
  EXPECT_EQ(tenths, (std::vector<int>{100, 90, 80, 70, 60, 50, 40, 30, 20, 10}));
  for (int i = 0; i < 5; ++i) vxConsumeFuel(&state, kRoad, step);
  EXPECT_EQ(count(713), 1);
  EXPECT_EQ(count(716), 10);

  // Off road burns twice as much; the no-fuel switch burns nothing; other units send nothing.
  _Unit[0].Fuel = 400.0f;
  vxConsumeFuel(&state, kRoad, step);
  const float roadBurn = 400.0f - _Unit[0].Fuel;
  _Unit[0].Fuel = 400.0f;
  vxConsumeFuel(&state, kGrass, step);
  EXPECT_NEAR(400.0f - _Unit[0].Fuel, 2 * roadBurn, 1e-3);
  engineScenario.realismSettings[14] = 1;
  _Unit[0].Fuel = 400.0f;
  vxConsumeFuel(&state, kGrass, step);
  EXPECT_EQ(_Unit[0].Fuel, 400.0f);
  engineScenario.realismSettings[14] = 0;
  messages.clear();
  vxPlayerUnit = 2;
  _Unit[0].Fuel = 1.0f;
  vxConsumeFuel(&state, kGrass, step);
  EXPECT_TRUE(messages.empty());
}

TEST_F(Drivetrain, GaugesScaleToFourteenAndShowBrokenAt15) {
  std::vector<std::pair<int, int>> set;
  hostNeighbours.vehicles.setInstrumentLevel = [&](int i, int level) { set.emplace_back(i, level); };
  engineScenario.viewType = 0;
  vxPlayerControls.oilPressure = 49;
  vxPlayerControls.oilTemp = 50.0f;
  vxPlayerControls.waterTemp = 200.0f;
  drive(0.0f, fix(-row().roadSpeed * 0.6));
  auto level = [&](int instrument) {
    int last = -1;
    for (auto [i, l] : set)
      if (i == instrument) last = l;
    return last;
  };
  EXPECT_EQ(level(32), 8);   // 40 of 67.56
  EXPECT_EQ(level(30), 10);  // risen to 50: 50 x 14 / 70
  EXPECT_EQ(level(28), 14);  // clamped
  EXPECT_EQ(level(33), static_cast<int>(int64_t{vxPlayerControls.engineRpm} * 14 / 3000));
  set.clear();
  engineScenario.viewType = 5;  // outside: no gauges
  drive(0.0f, 0);
  EXPECT_TRUE(set.empty());
  hostNeighbours.vehicles.setInstrumentLevel = nullptr;
}

TEST(PlayerVehicleExports, WriteTheSharedControls) {
  commands = CommandState{};
  vxPlayerControls = vxPlayerControlState{};
  _vxScapeTankSpeed(-67.56f);
  EXPECT_EQ(commands.speedDemand, fix(-67.56));
  _vxScapeTankTest(-1.0f, 0.0625f);
  EXPECT_EQ(commands.speedDemand, fix(-68.56));
  EXPECT_EQ(commands.steering, 0x1000);
  _vxScapeTankTest(0.0f, 0.0f);
  EXPECT_EQ(commands.speedDemand, 0);
  EXPECT_EQ(commands.steering, 0);
  _vxScapeTurmTest(0.5f);
  _vxScapeTurmTest(1e-9f);  // rounds to nothing
  EXPECT_EQ(vxPlayerControls.turretTarget, 0x8000);
  _vxScapeKannonTest(-0.25f);
  EXPECT_EQ(vxPlayerControls.gunTarget, -0x4000);
  commands.cameraHeading = 0x1F000;
  _vxScapeCameraTest(0.125f);
  EXPECT_EQ(commands.cameraHeading, 0x1000);  // kept within one turn
  _vxScapeCameraTest(-0.5f);
  EXPECT_EQ(commands.cameraHeading, 0x19000);
  const int before = commands.collision;
  _vxScapeCollisionTest();
  EXPECT_NE(commands.collision, before);
  _vxScapeCollisionTest();
  EXPECT_EQ(commands.collision, before);
}

}  // namespace
