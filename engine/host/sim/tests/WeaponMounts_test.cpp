/*
 * Runs the weapon code of one tank, and once of an infantry squad, and checks which shots come
 * out. The fixture swaps vxWeaponFire for a recorder, so a shot becomes a Shot entry. The slot
 * tests write slot states, aim words and counters into the unit record, call
 * vxUpdateVehicleWeapons, then read back the shots and the slots. The later tests call the smoke,
 * clamping, aiming and recoil functions directly. Unit records, the aim point, the random seed and
 * the physics table are global, so a value left by one call is seen by the next.
 */
#include "engine/host/sim/WeaponMounts.h"

#include <gtest/gtest.h>

#include "FightFixture.h"
#include "engine/pipeline/ShotTrace.h"

namespace {

using fight::kOne;

// Filled by position in the recorder below, so the member order has to match that brace list. Two
// swapped int32_t members would still compile and quietly break the checks.
struct Shot {
  ScapeActor* shooter;
  int32_t muzzle, elevation, traverse, aimMode, gravity, drift, blast, exact;
  ScapeActor* target;
  int32_t muzzleOnly;
};

class Weapons : public fight::FightTest {
 protected:
  std::vector<Shot> shots;
  fight::HandVehicle tank, enemy;

  void SetUp() override {
    FightTest::SetUp();
    // The unnamed parameters are ones that no test looks at. The recorder captures this, so it
    // must not stay installed after the fixture is gone; TearDown takes it out first.
    vxWeaponFire = [this](ScapeActor* shooter, int32_t, int32_t, int32_t, int32_t, int32_t muzzle, int32_t elevation,
                          int32_t traverse, int32_t, int32_t, int32_t aimMode, int32_t gravity, int32_t drift,
                          int32_t, int32_t blast, int32_t exact, ScapeActor* target, int32_t muzzleOnly) {
      shots.push_back({shooter, muzzle, elevation, traverse, aimMode, gravity, drift, blast, exact, target, muzzleOnly});
      return 0;
    };
    activeUnit(1, 1);
    activeUnit(5, 1, 1);
    tank = vehicle(1, 0);
    enemy = vehicle(5, 1);
    // States are looked up by the vehicle's local index, while the update and aim calls take its
    // slot.
    vxSetupVehicleState(vxVehicleState(tank.local), tank.actor, 1);
    vxSetupVehicleState(vxVehicleState(enemy.local), enemy.actor, 5);
  }
  void TearDown() override {
    vxRestoreWeaponFire();
    FightTest::TearDown();
  }
  VehicleState* state() { return vxVehicleState(tank.local); }
  // Loads one weapon slot of unit 1. The one counter value goes into both AimTimer and LoadTime,
  // so the default 0 means nothing is left to wait for. In the word, the top bit marks a unit
  // target with its number in the low bits: 0x80000005 is unit 5. Without that bit, word and
  // second are a map target.
  void giveSlot(int slot, int32_t slotState, uint32_t word, int32_t second = 0, int32_t counter = 0) {
    TUnit& u = units[1];
    u.SlotState[slot] = static_cast<int8_t>(slotState);
    u.AimWord[slot] = static_cast<int32_t>(word);
    u.AimWordY[slot] = second;
    u.AimTimer[slot] = counter;
    u.LoadTime[slot] = counter;
    u.AimFlag[slot] = 1;
  }
};

TEST_F(Weapons, MainGunLaysWaitsForCountersAndElevationThenFiresOnce) {
  giveSlot(0, 4, 0x80000005u, 0, 300);
  // The first update only moves the slot from state 4 to 5; firing is decided in later updates.
  vxUpdateVehicleWeapons(tank.slot, 1);
  EXPECT_EQ(units[1].SlotState[0], 5);
  EXPECT_EQ(units[1].AimWord[0], static_cast<int32_t>(0x80000005u)) << "the word stays while laying";
  EXPECT_TRUE(shots.empty());
  // Laid, but the counters still run.
  state()->gunElevation = state()->gunElevationDemand;
  vxUpdateVehicleWeapons(tank.slot, 1);
  EXPECT_TRUE(shots.empty());
  units[1].AimTimer[0] = 0;
  vxUpdateVehicleWeapons(tank.slot, 1);
  EXPECT_TRUE(shots.empty()) << "one counter is still above 0";
  // A negative counter counts as run out, so the rule is "not above 0" and not "equal to 0".
  units[1].LoadTime[0] = -4;
  // Counters done, but the gun has not reached its demand.
  state()->gunElevation = state()->gunElevationDemand + 1;
  // One unit off the demand is enough to hold the shot back; the two elevations have to be equal.
  vxUpdateVehicleWeapons(tank.slot, 1);
  EXPECT_TRUE(shots.empty());
  state()->gunElevation = state()->gunElevationDemand;
  vxUpdateVehicleWeapons(tank.slot, 1);
  ASSERT_EQ(shots.size(), 1u);
  EXPECT_EQ(shots[0].muzzle, 6);
  EXPECT_EQ(shots[0].target, enemy.actor);
  EXPECT_EQ(shots[0].aimMode, 1);
  EXPECT_EQ(shots[0].exact, 1);
  EXPECT_EQ(shots[0].muzzleOnly, 0);
  // State 6 together with a zeroed word marks the slot as used up, which is why the next update
  // adds no second shot.
  EXPECT_EQ(units[1].SlotState[0], 6);
  EXPECT_EQ(units[1].AimWord[0], 0);
  vxUpdateVehicleWeapons(tank.slot, 1);
  EXPECT_EQ(shots.size(), 1u) << "a fired slot waits for the AI";
  EXPECT_EQ(vxAimPoint[0], -1) << "the aim point is cleared after the shot";
}

TEST_F(Weapons, MachineGunSlotsDoNotWaitForTheGun) {
  // Both slots fire in a single update although the gun is 999 away from its demand. Slots 1 to 3
  // use muzzles 9 to 11, while slot 0 uses muzzle 6.
  giveSlot(1, 5, 0x80000005u);
  giveSlot(3, 5, 0x00001234u, 0x567);
  state()->gunElevationDemand = state()->gunElevation + 999;
  vxUpdateVehicleWeapons(tank.slot, 1);
  ASSERT_EQ(shots.size(), 2u);
  EXPECT_EQ(shots[0].muzzle, 9);
  EXPECT_EQ(shots[0].target, enemy.actor);
  EXPECT_EQ(shots[1].muzzle, 11);
  EXPECT_EQ(shots[1].target, nullptr) << "a map target";
  EXPECT_EQ(units[1].SlotState[1], 6);
  EXPECT_EQ(units[1].SlotState[3], 6);
}

TEST_F(Weapons, InfantryFiresItsFirstSlotWithoutLayingAGun) {
  activeUnit(9, 10);
  const auto squad = vehicle(9, 2);
  vxSetupVehicleState(vxVehicleState(squad.local), squad.actor, 9);
  // Asks for a gun elevation that the test never lays, to show that the squad's first slot does
  // not wait for it.
  vxVehicleState(squad.local)->gunElevationDemand = 1234;
  // Written directly because giveSlot only touches unit 1. AimFlag is 0 here and 1 there, so the
  // exact value in the shot is seen to come from the slot.
  units[9].SlotState[0] = 5;
  units[9].AimWord[0] = static_cast<int32_t>(0x80000005u);
  units[9].AimFlag[0] = 0;
  vxUpdateVehicleWeapons(squad.slot, 9);
  ASSERT_EQ(shots.size(), 1u);
  EXPECT_EQ(shots[0].shooter, squad.actor);
  EXPECT_EQ(shots[0].exact, 0) << "the slot's exact flag";
  EXPECT_EQ(units[9].SlotState[0], 6);
  // Soldiers aim but lay no gun: the aim point only.
  int32_t h = -7, e = -7;
  // Returns 0 and leaves the caller's heading as it was, so a caller must look at the result
  // before using h.
  EXPECT_EQ(vxAimWeapon(squad.slot, 0, enemy.actor, -1, -1, &h, &e), 0);
  EXPECT_EQ(h, -7);
}

TEST_F(Weapons, FlashAndUnaimedShotsFireAtOnce) {
  // Both slots start in state 4 and still fire in the same update, with no pass through state 5.
  // The 0x10000000 word gives a muzzle-only shot, 0x20000000 a normal one from muzzle 10.
  giveSlot(0, 4, 0x10000000u);
  giveSlot(2, 4, 0x20000000u);
  vxUpdateVehicleWeapons(tank.slot, 1);
  ASSERT_EQ(shots.size(), 2u);
  EXPECT_EQ(shots[0].muzzleOnly, 1);
  EXPECT_EQ(shots[1].muzzleOnly, 0);
  EXPECT_EQ(shots[1].muzzle, 10);
  EXPECT_EQ(units[1].SlotState[0], 6);
  EXPECT_EQ(units[1].AimWord[2], 0);
}

TEST_F(Weapons, ATargetWordOutsideTheActiveUnitsFiresNothing) {
  testsupport::EngineLogRecord log;
  for (uint32_t word : {0x80000045u, 0x80000007u}) {  // unit 69; unit 7 is not in play
    // 0x45 is 69, past the unit table; 7 is inside it but not active. In both cases the slot is
    // closed and its word cleared as after a shot, so the bad word is not tried again, and each
    // one leaves a log entry.
    giveSlot(0, 4, word);
    vxUpdateVehicleWeapons(tank.slot, 1);
    EXPECT_EQ(units[1].SlotState[0], 6) << std::hex << word;
    EXPECT_EQ(units[1].AimWord[0], 0);
  }
  EXPECT_TRUE(shots.empty());
  EXPECT_EQ(log.count("vxUpdateVehicleWeapons"), 2);
}

TEST_F(Weapons, SmokeDischargerByLauncherKindAndSide) {
  auto* launcher = arena<GUNCSV>();
  units[1].Gun[4] = launcher;
  const int32_t rounds = 7;
  // The round count is reached by its byte offset in the unit record, and memcpy keeps the write
  // free of alignment and aliasing rules.
  std::memcpy(reinterpret_cast<uint8_t*>(&units[1]) + 2904, &rounds, 4);
  // This aim must not reach the mortar shot further down, which is expected to leave with traverse
  // 0.
  vxSetSmokeMortarAim(tank.slot, 777);
  vxFireSmokeDischarger(tank.slot);
  units[1].Nation = 1;
  vxFireSmokeDischarger(tank.slot);
  ASSERT_EQ(shots.size(), 2u);
  EXPECT_EQ(shots[0].muzzle, 14 + 5) << "seven rounds: discharger 5";
  EXPECT_EQ(shots[0].elevation, physicsRowTemplate.smokeElevation[5]);
  EXPECT_EQ(shots[0].traverse, physicsRowTemplate.smokeHeading[5]);
  EXPECT_EQ(shots[0].aimMode, 0);
  EXPECT_EQ(shots[0].gravity, 30000);
  EXPECT_EQ(shots[1].muzzle, 20) << "side 1 fires the mortar";
  EXPECT_EQ(shots[1].elevation, 0x4000);
  EXPECT_EQ(shots[1].traverse, 0) << "along its reset aim";
  // The last shell leaves from discharger 0; none left, nothing fires.
  units[1].Nation = 0;
  // Muzzles for the dischargers start at 14: one round left gives discharger 0 and muzzle 14, just
  // as seven rounds gave 14 + 5 = 19. With 0 rounds the call returns without a shot, so the total
  // stays at three.
  for (int32_t left : {1, 0}) {
    std::memcpy(reinterpret_cast<uint8_t*>(&units[1]) + 2904, &left, 4);
    vxFireSmokeDischarger(tank.slot);
  }
  ASSERT_EQ(shots.size(), 3u);
  EXPECT_EQ(shots[2].muzzle, 14);
}

TEST_F(Weapons, MountsAndGunAreClampedInPlace) {
  int32_t a = 0x1234, b = -0x30000;
  vxSetMgMount(tank.slot, 0, &a, &b);
  EXPECT_EQ(a, 0) << "no bow machine gun: straight ahead";
  EXPECT_EQ(b, 0);
  static vxPhysicsRow rows[kPhysicsRows];
  // The table pointer is global and is put back at the end. The checks in between are EXPECT and
  // not ASSERT, because an early return would leave later tests on these changed rows.
  vxPhysicsRow* saved = vxPhysicsTable;
  for (auto& r : rows) r = physicsRowTemplate;
  rows[1].mgTraverseLimit = 0x2000;
  rows[1].gunMaxElevation = 0x1000;
  rows[1].gunMinElevation = -0x800;
  vxPhysicsTable = rows;
  a = 0x21000, b = -0x5000;  // a wraps to 0x1000
  // Angles are wrapped to a turn of 0x20000 before they are limited: 0x21000 becomes 0x1000 and
  // fits, while -0x5000 is cut to the traverse limit of -0x2000. The caller's variables and the
  // stored mount get the same values.
  vxSetMgMount(tank.slot, 2, &a, &b);
  EXPECT_EQ(a, 0x1000);
  EXPECT_EQ(b, -0x2000);
  EXPECT_EQ(state()->mgElevation[2], 0x1000);
  EXPECT_EQ(state()->mgHeading[2], -0x2000);
  // Above the maximum, below the minimum, and a value inside the range that passes unchanged.
  for (const auto& [in, out] : {std::pair{0x3000, 0x1000}, std::pair{-0x3000, -0x800}, std::pair{0x400, 0x400}}) {
    int32_t e = in;
    vxSetGunElevation(tank.slot, &e);
    EXPECT_EQ(e, out);
    EXPECT_EQ(state()->gunElevation, out);
  }
  vxPhysicsTable = saved;
}

TEST_F(Weapons, AimAtAnActorDrawsThreeDiscardedNumbers) {
  vxSeedRandom(kRandomStartSeed);
  int32_t h = -1, e = -1;
  EXPECT_EQ(vxAimWeapon(tank.slot, 0, enemy.actor, -1, -1, &h, &e), 1);
  uint32_t seed = kRandomStartSeed;
  // Repeats the generator's step three times in 32-bit wrapping arithmetic. A different number of
  // draws while aiming would shift every later random number.
  for (int k = 0; k < 3; ++k) seed = seed * 1103515245u + 12345u;
  EXPECT_EQ(vxRandomSeed(), seed);
  EXPECT_NE(vxAimPoint[0], -1);
  // Slots other than 0 set the aim point only.
  EXPECT_EQ(vxAimWeapon(tank.slot, 2, enemy.actor, -1, -1, &h, &e), 0);
  // Nothing to aim at: no aim point.
  EXPECT_EQ(vxAimWeapon(tank.slot, 0, nullptr, -1, -1, &h, &e), 0);
  EXPECT_EQ(vxAimPoint[0], -1);
}

TEST_F(Weapons, AimTurnsTheTurretTowardTheTargetAndRecoilRocksTheHull) {
  // The enemy's hit box stands 20 units ahead along +y of the tank's turret pivot.
  enemy.parts[0].local[7] = 20 * kOne;
  int32_t h = 0, e = 0;
  ASSERT_EQ(vxAimWeapon(tank.slot, 0, enemy.actor, -1, -1, &h, &e), 1);
  const int32_t ahead = h;
  enemy.parts[0].local[7] = -20 * kOne;
  ASSERT_EQ(vxAimWeapon(tank.slot, 0, enemy.actor, -1, -1, &h, &e), 1);
  // Adding a full turn before the remainder keeps a negative difference in range: -0x10000 +
  // 0x20000 gives 0x10000.
  EXPECT_EQ((h - ahead + 0x20000) % 0x20000, 0x10000) << "the opposite point is half a turn round";
  const vxSpring before = state()->pitchSpring;
  // The target still stands behind the tank, so firing has to bring the turret to the heading of
  // the last aim call.
  vxFireVehicleWeapon(tank.slot, 0, enemy.actor, -1, -1, 1, 0);
  EXPECT_EQ(state()->turretHeading, h);
  EXPECT_NE(std::memcmp(&before, &state()->pitchSpring, sizeof before), 0) << "the gun's recoil steps the spring";
}

}  // namespace
