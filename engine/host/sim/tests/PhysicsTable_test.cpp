/*
 * Checks how type records become rows of the physics table and how those rows drive the vehicle
 * speed step. The Physics fixture sets up three typed units, builds the table and leaves the other
 * units without a type; its tests compare rows with worked values, step speeds beside a float
 * reference and collect markers from a hand-built actor. The remaining tests cover the spring and
 * follower filters and the player controls made of followers. Both filters keep state between
 * calls, so their expected values hold only for the given order of steps.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>

#include "ai/core/GlobalRecords.h"
#include "ai/data/CSVRecords.h"
#include "engine/host/EngineHost.h"
#include "engine/host/HostNeighbours.h"
#include "engine/host/sim/PhysicsTable.h"
#include "engine/host/sim/Simulation.h"
#include "engine/scape/ScapeNeighbours.h"
#include "engine/core/EngineLog.h"
#include "engine/scape/vxscape.h"
#include "platform/Platform.h"

#include <string>
#include <vector>

namespace {

// Unit 0 a PzIVH, unit 1 a type whose drive values are all 0, unit 2 a slow
// turner with no bow machine gun; the other units have no type.
class Physics : public ::testing::Test {
 protected:
  // Allocated zeroed, so a field that SetUp leaves alone reads as 0, which is the input the
  // zero-as-one checks rely on.
  UNITCSV* types = nullptr;
  void SetUp() override {
    // The unit records must exist before types are attached to them, and the types must be filled
    // in before the table is built.
    AllocSCNArrays();
    types = static_cast<UNITCSV*>(plat::arenaCalloc(3 * sizeof(UNITCSV)));
    UNITCSV& pz = types[0];
    pz.MaxSpeed[0] = 38.0f;
    pz.MaxSpeed[1] = 16.0f;
    pz.DriveDivisor = 6;
    pz.DriveValue[0] = 1.0f;
    pz.DriveValue[1] = 0.9f;
    pz.Climb = 30;
    pz.TurnValue = 1.2f;
    pz.GearsForward = 6;
    pz.GearsReverse = 1;
    pz.GearSpeed[0] = 4.0f;
    pz.EngineSpeed[0] = 2600;
    pz.EngineSpeed[1] = 3000;
    pz.Mount[0].MaxElevation = 3640;
    pz.Mount[0].MinElevation = -1456;
    pz.Mount[1].GunIndex = 3;
    pz.Mount[1].GunArc = 2000;
    pz.TraverseTime = 0;
    pz.FuelCapacity = 470;
    pz.Value144 = 200;
    types[1].MaxSpeed[0] = 36.0f;
    types[2].TurnValue = 0.5f;
    types[2].Mount[1].GunIndex = 0xFF;
    types[2].Mount[1].GunArc = 500;
    types[2].GearsForward = 15;
    types[2].GearsReverse = 4;
    for (int i = 0; i < 3; ++i) {
      _Unit[i].State = 1;
      _Unit[i].Type = types + i;
    }
    // The same 0.05 is written into referenceStep, so the two must change together. TearDown puts
    // 0.16 back, as the host state is global.
    engineHost.frameFactor = 0.05f;
    vxBuildPhysicsTable();
    ASSERT_NE(vxPhysicsTable, nullptr);
  }
  void TearDown() override {
    // The unit records go first, because their Type pointers refer to the block freed next.
    ShutDownSCNFile();
    plat::arenaFree(types);
    engineHost.frameFactor = 0.16f;
  }
};

TEST_F(Physics, RowsFollowTheTypeRecordWithZerosAsOne) {
  const vxPhysicsRow& pz = vxPhysicsTable[0];
  // Speeds are scaled by 6.4 / 3.6, so 38 becomes 67.56 and 16 becomes 28.44. The ceiling is the
  // road speed plus a tenth, 74.31.
  EXPECT_NEAR(pz.roadSpeed, 67.56, 0.01);
  EXPECT_NEAR(pz.offRoadSpeed, 28.44, 0.01);
  EXPECT_NEAR(pz.speedCeiling, 74.31, 0.01);
  // 12000 x 0.9 / 6 = 1800, and the brake divisor is a seventh of that, 257.14. The rate is
  // divided by these values, so the smaller one makes braking quicker than accelerating.
  EXPECT_NEAR(pz.accelDivisor, 1800.0, 0.01);
  EXPECT_NEAR(pz.brakeDivisor, 257.14, 0.01);
  EXPECT_NEAR(pz.climbDrag, 1380.4, 0.5);
  EXPECT_EQ(pz.toppleResistance, 0x60000);
  // 1.2 in 16.16.
  EXPECT_EQ(pz.turnFactor, 78643);
  EXPECT_EQ(pz.turretTraverse, 1);  // raised to at least 1
  // Gun angles and the machine gun arc come out at twice the type's values, 3640 giving 7280 and
  // 2000 giving 4000.
  EXPECT_EQ(pz.gunMaxElevation, 7280);
  EXPECT_EQ(pz.gunMinElevation, -2912);
  EXPECT_EQ(pz.mgTraverseLimit, 4000);
  EXPECT_EQ(pz.gearTopSpeed[0], static_cast<int32_t>(4.0f * (6.4f / 3.6f) * 65536.0f));
  EXPECT_EQ(pz.gearTopRpm, 2600);
  // 470 / 200 = 2.35, the fuel capacity over Value144.
  EXPECT_NEAR(pz.fuelPerDistance, 2.35, 1e-5);
  EXPECT_EQ(pz.fuelCapacity, 470.0f);
  EXPECT_EQ(pz.pitchSpring[1], 3276);  // template-only fields survive

  const vxPhysicsRow& zero = vxPhysicsTable[1];
  // With the zero drive values read as 1 this is 12000 x 1 / 1, and a seventh of it for the brake.
  // A plain 0 would end up as a divisor.
  EXPECT_NEAR(zero.accelDivisor, 12000.0, 0.01);
  EXPECT_NEAR(zero.brakeDivisor, 1714.29, 0.01);
  EXPECT_EQ(zero.toppleResistance, 0x10000);
  EXPECT_TRUE(std::isfinite(zero.climbDrag));
  EXPECT_EQ(zero.fuelCapacity, 1.0f);

  const vxPhysicsRow& slow = vxPhysicsTable[2];
  // The type's 0.5 is raised to 1.0, the lowest turn factor a typed unit gets here.
  EXPECT_EQ(slow.turnFactor, 0x10000);
  // Gun index 0xFF stands for no gun, so the arc of 500 given in the type is ignored.
  EXPECT_EQ(slow.mgTraverseLimit, 0);
  EXPECT_EQ(slow.forwardGears + slow.reverseGears, 16);  // cut to the list's 16 places
  // The zero-as-one rule does not reach the top speed: a type without one keeps 0.
  EXPECT_EQ(slow.roadSpeed, 0.0f);

  // No type: the template's handling.
  const vxPhysicsRow& none = vxPhysicsTable[10];
  EXPECT_EQ(std::memcmp(&none.gearTopSpeed, &physicsRowTemplate.gearTopSpeed, sizeof none.gearTopSpeed), 0);
  EXPECT_EQ(none.turnFactor, 0xA0000);
  EXPECT_EQ(none.fuelCapacity, 1.0f);
}

// The speed rule written out again in floats, to drive beside the module.
float referenceStep(const vxPhysicsRow& r, float v, float demand) {
  // Forward speeds are negative and reverse speeds positive, so a demand below the current speed
  // asks for more forward drive.
  const float w = v;
  auto rate = [&](float d) {
    // The rate shrinks towards the ceiling but is held at 1.0 or more before the frame factor. For
    // row 0 at rest, 74.31 cubed / 1800 is about 228, or 11.4 in one frame; at the ceiling it is
    // 0.05.
    return std::max((r.speedCeiling * r.speedCeiling - w * w) / d * (r.speedCeiling - std::fabs(w)), 1.0f) * 0.05f;
  };
  if (v <= 0) {
    if (demand < w) return std::max(w - rate(r.accelDivisor), demand);
    const float n = std::min(w + rate(r.brakeDivisor), demand);
    // Braking that would carry a moving vehicle through 0 ends at 0, so a change of direction
    // passes through a frame at rest. From exactly 0 the step may go straight into reverse.
    return v < 0 && n > 0 ? 0.0f : n;
  }
  if (demand >= w) return std::min(w + rate(r.accelDivisor), demand);
  return std::max(std::max(w - rate(r.brakeDivisor), demand), 0.0f);
}

TEST_F(Physics, FlatDriveTracksTheRateAndNeverPassesTheDemand) {
  const vxPhysicsRow& r = vxPhysicsTable[0];
  const float demand = -r.roadSpeed;
  float reference = 0.0f;
  int32_t speed = 0;
  int32_t first = 0;
  for (int frame = 0; frame < 300; ++frame) {
    // The 16.16 result is fed back in, so rounding adds up over the run. The reference continues
    // from its own last value, and the tolerance of 1.0 leaves room for the two to drift.
    speed = vxStepVehicleSpeed(0, speed / 65536.0f, demand, 0.0f);
    reference = referenceStep(r, reference, demand);
    if (frame == 0) first = speed;
    ASSERT_NEAR(speed / 65536.0f, reference, 1.0f) << frame;
    // Forward is negative, so not passing the demand means staying at or above it.
    ASSERT_GE(speed / 65536.0f, demand) << frame;
  }
  EXPECT_LT(first, 0);
  EXPECT_NEAR(speed / 65536.0f, demand, 0.01);
}

TEST_F(Physics, SpeedStepCases) {
  struct Case {
    float v, demand, slope;
    float low, high;  // the new speed lies in [low, high]
  } cases[] = {
      {-20.0f, 10.0f, 0.0f, 0.0f, 0.0f},   // forward, asked to reverse: stops at 0 first
      {20.0f, -10.0f, 0.0f, 0.0f, 0.0f},   // reversing, asked forward: stops at 0 first
      {0.0f, 10.0f, 0.0f, 0.0f, 10.0f},    // from rest into reverse
      {-74.3f, -120.0f, 0.0f, -74.36f, -74.34f},     // at the ceiling: the rate is at least 1.0
      {-30.0f, -30.0f, 0.0f, -30.0f, -30.0f},        // at the demand: stays
      {-30.0f, -30.0f, -0.05f, -16.0f, -13.0f},      // uphill drag grows with the speed
  };
  // In the first case the brake step would be about 54 in one frame, enough to go from -20 past 0
  // to the demand of 10, yet the result must be exactly 0.
  for (const Case& c : cases) {
    const float got = vxStepVehicleSpeed(0, c.v, c.demand, c.slope) / 65536.0f;
    EXPECT_GE(got, c.low - 1e-4f) << c.v << " " << c.demand << " " << c.slope;
    EXPECT_LE(got, c.high + 1e-4f) << c.v << " " << c.demand << " " << c.slope;
  }
  // A later step from 0 starts in the asked direction.
  EXPECT_GT(vxStepVehicleSpeed(0, 0.0f, 10.0f, 0.0f), 0);
  EXPECT_LT(vxStepVehicleSpeed(0, 0.0f, -10.0f, 0.0f), 0);
}

// An actor of two parts whose first LOD carries marker codes.
struct MarkedActor {
  ScapeActor* actor;
  // Holds the blocks handed out by make, so that the destructor can free them.
  std::vector<void*> blocks;
  template <class T>
  T* make(size_t n) {
    blocks.push_back(plat::arenaCalloc(n * sizeof(T)));
    return static_cast<T*>(blocks.back());
  }
  MarkedActor(const std::vector<std::vector<uint16_t>>& partCodes) {
    actor = make<ScapeActor>(1);
    ModelImage* model = make<ModelImage>(1);
    model->objectCount = static_cast<uint32_t>(partCodes.size());
    actor->model = model;
    ActorPart* parts = make<ActorPart>(partCodes.size());
    actor->parts = parts;
    for (size_t i = 0; i < partCodes.size(); ++i) {
      const size_t n = partCodes[i].size();
      uint16_t* codes = make<uint16_t>(n);
      FixVector* vertices = make<FixVector>(n);
      for (size_t k = 0; k < n; ++k) {
        codes[k] = partCodes[i][k];
        // z is 100 x part + index, so a copied position tells where it came from: 101 is vertex 1
        // of part 1.
        vertices[k] = {static_cast<int32_t>(k), static_cast<int32_t>(i), static_cast<int32_t>(100 * i + k)};
      }
      parts[i].lods[0].vertexCount = static_cast<int32_t>(n);
      parts[i].lods[0].vertexCodes = codes;
      parts[i].lods[0].vertices = vertices;
    }
  }
  ~MarkedActor() {
    for (void* b : blocks) plat::arenaFree(b);
  }
};

TEST_F(Physics, SetUpCollectsMarkersAndCopiesTheRowsSprings) {
  // Model object 0: a contact, a follower, a plain vertex, rear dust; object 1: a
  // contact with a marker index in its high byte, front dust.
  MarkedActor a({{7, 8, 0, 21}, {0x0307, 22, 5}});
  VehicleState v;
  // A non-zero fill makes a field that set-up forgets show up, where zeroed memory would pass the
  // checks for 0.
  std::memset(&v, 0x5A, sizeof v);
  vxSetupVehicleState(&v, a.actor, 0);
  EXPECT_EQ(v.physicsIndex, 0);
  EXPECT_EQ(v.speed, 0);
  EXPECT_EQ(v.turretHeading, 0);
  EXPECT_EQ(v.overturned, 0);
  EXPECT_EQ(v.pitchSpring.stepLimit, 3276);
  EXPECT_EQ(v.rollSpring.offsetLimit, 6553);
  EXPECT_EQ(v.pitchSpring.velocity, 0);
  EXPECT_NEAR(v.fuelPerDistance, 2.35, 1e-5);
  ASSERT_EQ(v.contactCount, 2);
  EXPECT_EQ(v.contacts[0].part, 0);
  EXPECT_EQ(v.contacts[0].vertex, 0);
  EXPECT_EQ(v.contacts[1].part, 1);
  EXPECT_EQ(v.contacts[1].vertex, 0);
  EXPECT_EQ(v.contactRestHeight[1], 100);
  ASSERT_EQ(v.followerCount, 1);
  EXPECT_EQ(v.followers[0].vertex, 1);
  ASSERT_EQ(v.rearDustCount, 1);
  EXPECT_EQ(v.rearDust[0].vertex, 3);
  ASSERT_EQ(v.frontDustCount, 1);
  EXPECT_EQ(v.frontDust[0].part, 1);
  EXPECT_EQ(v.frontDust[0].position[2], 101);
  // The state's row drives its speed step.
  EXPECT_EQ(vxStepVehicleSpeed(&v, -20.0f, 10.0f, 0.0f), 0);
  // Changing the index must switch the row in use. The demand of -100 is out of reach in one
  // frame, so the rate decides: by the float rule about -1.45 for row 1 and -11.4 for row 0. The
  // last check keeps the comparison from passing with equal rows.
  v.physicsIndex = 1;
  EXPECT_EQ(vxStepVehicleSpeed(&v, 0.0f, -100.0f, 0.0f), vxStepVehicleSpeed(1, 0.0f, -100.0f, 0.0f));
  EXPECT_NE(vxStepVehicleSpeed(1, 0.0f, -100.0f, 0.0f), vxStepVehicleSpeed(0, 0.0f, -100.0f, 0.0f));
}

TEST_F(Physics, FullMarkerListKeepsItsFirstEntriesAndLogsOnce) {
  std::vector<std::string> log;
  vxSetLogObserver([&](const char* tag, const char*) { log.emplace_back(tag); });
  // Five contacts more than the list holds. They must cause one log entry in total, not one for
  // each dropped marker.
  MarkedActor a({std::vector<uint16_t>(kContactMarkers + 5, 7)});
  VehicleState v{};
  vxSetupVehicleState(&v, a.actor, 0);
  // The observer writes to the local log, so it is taken off while that vector still exists.
  vxSetLogObserver(nullptr);
  EXPECT_EQ(v.contactCount, kContactMarkers);
  EXPECT_EQ(v.contacts[kContactMarkers - 1].vertex, kContactMarkers - 1);
  EXPECT_EQ(log.size(), 1u);
}

TEST_F(Physics, InstalledLoadStepRebuildsTheTableFromTheTypes) {
  vxClearHostNeighbours();
  scapeNeighbours.setupVehicle = nullptr;
  vxInstallSimulation();
  // Halving the divisor from 6 to 3 doubles the accelDivisor from 1800 to 3600, which shows that
  // the table was built anew from the changed type.
  types[0].DriveDivisor = 3;
  // Zeroed so that the 0x1999 found afterwards can only come from the load step, which also sets
  // up the player controls.
  vxPlayerControls.viewTurnFollower.gain = 0;
  vxNeighbour(hostNeighbours.vehicles.buildPhysicsTable);
  EXPECT_NEAR(vxPhysicsTable[0].accelDivisor, 3600.0, 0.01);
  EXPECT_EQ(vxPlayerControls.viewTurnFollower.gain, 0x1999);
  EXPECT_TRUE(static_cast<bool>(scapeNeighbours.setupVehicle));
  vxClearHostNeighbours();
  scapeNeighbours.setupVehicle = nullptr;
}

TEST(Spring, SettlesOnAStepInputWithinItsLimits) {
  vxSpring s;
  vxInitSpring(&s, 0, 3276, 6553, 30, 30, 30);
  int32_t last = 0;
  // The limits hold from the first call on: 3276 + 6553 = 9829, so after a jump of 65536 the
  // result is at once 55707 or more.
  for (int i = 0; i < 200; ++i) {
    const int32_t p = vxStepSpring(&s, 0x10000);
    // The hull lags the ground by at most the two limits, never more.
    ASSERT_LE(std::abs(p - 0x10000), 3276 + 6553) << i;
    last = p;
  }
  EXPECT_NEAR(last, 0x10000, 200);
  // Small steps: the hull follows with lag, its velocity damped each frame.
  vxInitSpring(&s, 0, 3276, 6553, 30, 30, 30);
  // An input of 1000 is inside the limits, so nothing drags the hull along: the first call still
  // returns the start value, and the next two add 300 and then 390.
  const int32_t expected[] = {0, 300, 690};
  for (int32_t e : expected) EXPECT_EQ(vxStepSpring(&s, 1000), e);
  // A zero offset limit never divides by zero.
  vxInitSpring(&s, 0, 100, 0, 50, 50, 50);
  EXPECT_NO_FATAL_FAILURE(vxStepSpring(&s, 0x10000));
}

TEST(Follower, StartsAtTargetThenStepsWithMinimumAndLimit) {
  vxFollower f;
  vxInitFollower(&f, 0x8000, 0x8000);
  EXPECT_EQ(vxStepFollower(&f, 100 << 16, 0x10000), 100 << 16);  // first call jumps
  // Half the distance, but the step may grow only by |lastStep x gain| + minStep.
  EXPECT_EQ(vxStepFollower(&f, 0, 0x10000), (100 << 16) - 0x8000);
  // The last step was 0.5, and it may grow by 0.5 x 0.5 + 0.5 = 0.75, so this one is 1.25 and the
  // value goes from 99.5 to 98.25.
  const int32_t v2 = vxStepFollower(&f, 0, 0x10000);
  EXPECT_EQ(v2, (100 << 16) - 0x8000 - (0x4000 + 0x8000 + 0x8000));
  // Near the target the minimum step does not overshoot.
  vxInitFollower(&f, 0x8000, 0x40000);
  // This call takes the jump to the first target, so the next one is a real step with a minimum of
  // 4.0 over a distance of only 0x100.
  vxStepFollower(&f, 0, 0x10000);
  EXPECT_EQ(vxStepFollower(&f, 0x100, 0x10000), 0x100);
}

TEST(PlayerControls, ResetBindsTheSwayFollowerToTheVehicleSpeed) {
  vxInitPlayerControls();
  EXPECT_EQ(vxPlayerControls.viewTurnFollower.gain, 0x1999);
  EXPECT_EQ(vxPlayerControls.viewTurnFollower.minStep, 0x400);
  EXPECT_EQ(vxPlayerControls.viewHeightFollower.minStep, 0x20000);
  // Steps the height follower first, so that the cleared started flag below is the work of the
  // reset.
  vxStepFollower(&vxPlayerControls.viewHeightFollower, 5, 0x10000);
  const int32_t speed = -0x30000;
  EXPECT_EQ(vxResetFollowersForSpeed(&speed), 1);
  EXPECT_EQ(vxPlayerControls.viewHeightFollower.started, 0);
  EXPECT_EQ(vxPlayerControls.viewSwayFollower.started, 1);
  EXPECT_EQ(vxPlayerControls.viewSwayFollower.value, 0);
  // The sway follower begins at 0 but takes the speed as its last step, so its next step carries
  // on from the vehicle's motion.
  EXPECT_EQ(vxPlayerControls.viewSwayFollower.lastStep, speed);
  // The cast selects the moving-object overload. Without a vehicle the call returns 0 and leaves
  // the sway follower unstarted.
  EXPECT_EQ(vxResetVehicleControls(static_cast<vxMovingObject*>(nullptr)), 0);
  EXPECT_EQ(vxPlayerControls.viewSwayFollower.started, 0);
}

}  // namespace
