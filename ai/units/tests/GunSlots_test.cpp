/*
 * Drives the gun slots of a unit through laying, aimed, fired and back to idle, and checks what a
 * shot leaves behind on the shooter and its target. The slot updates take no argument and work on
 * the global CurrentUnit, so it must be set before they are called. Only the first test runs the
 * whole chain with motion and a simulated shot; the others set slot states by hand and call the
 * slot update alone.
 */
#include <vector>

#include "ai/units/GunSlots.h"
#include "ai/units/MoveUnits.h"
#include "ai/units/tests/UnitsTestEnv.h"

namespace {

struct GunSlotsTest : UnitsTest {
  void SetUp() override {
    UnitsTest::SetUp();
    InitMotion();
    _Timing[TIM_STEP] = 128;
  }
  void TearDown() override {
    ShutDownMotion();
    CurrentUnit = nullptr;
    UnitsTest::TearDown();
  }
  // A tank with a loaded main gun and a gun task on a point, prepared for laying.
  TUnit& gunner(int i) {
    TUnit& u = tank(i, 40.5f, 40.5f);
    u.DriveMode = 0;
    u.StatusCache[14] = 100;
    // Ammo kind 0 is a real kind, so an empty slot has to be AMMO_NONE, not zero.
    for (int s = 0; s < UNIT_GUN_SLOTS; ++s) u.LoadedAmmo[s] = AMMO_NONE;
    u.LoadedAmmo[0] = 0;
    u.WantedAmmo[0] = 0;
    u.AimTask[1] = 0;
    u.GunTask[0].GunSlot = 0;
    u.GunTask[0].Target = ORDER_POINT;
    u.EngagePointX[0] = 60 << 16;  // east; the hull looks north
    u.EngagePointY[0] = u.PosY;
    u.TurretFree = 1;
    return u;
  }
  static void pointOrder(TUnit& u, int slot, int cellX, int cellY) {
    // Order coordinates are in 1/32 cell: cell 60 becomes 60 * 32 = 1920.
    u.SlotOrder[slot] = ORDER_POINT | ((cellX << 16) >> 11);
    u.SlotOrderY[slot] = (cellY << 16) >> 11;
  }
  // One tick as the main loop and the engine run it: gun slots, motion, the engine's shot.
  void tick(TUnit& u) {
    CurrentUnit = &u;
    UpdateUnitGunSlots();
    MoveUnits();
    // The shot comes last, so SLOT_FIRED outlives the tick and the next tick's slot update books
    // it.
    for (int s = 0; s < UNIT_GUN_SLOTS; ++s)
      if (u.SlotState[s] == SLOT_AIMED && u.AimTimer[s] <= 0 && u.Loaded[s]) {
        u.SlotState[s] = SLOT_FIRED;
        u.AimWord[s] = 0;
      }
  }
};

TEST_F(GunSlotsTest, AMapPointOrderIsLaidFiredAndEnded) {
  TUnit& u = gunner(0);
  pointOrder(u, 0, 60, 40);
  std::vector<int> states;
  // The size check keeps an idle slot at the start from ending the loop; 400 ticks bound it if the
  // gun never fires.
  for (int t = 0; t < 400 && (states.empty() || states.back() != SLOT_IDLE || states.size() < 2); ++t) {
    tick(u);
    const int s = u.SlotState[0];
    if (states.empty() || states.back() != s) states.push_back(s);
    if (s == SLOT_AIMED) {
      EXPECT_EQ(u.AimWord[0], u.SlotOrder[0]);
      EXPECT_EQ(u.AimFlag[0], 1);
    }
  }
  EXPECT_EQ(states, (std::vector<int>{SLOT_LAYING, SLOT_AIMED, SLOT_FIRED, SLOT_IDLE}));
  // A quarter of 65536, due east. The lay follows EngagePoint, level with the unit, not the
  // order's row 40, which lies half a cell off.
  EXPECT_EQ(u.TurretAngle, 16384);  // laid on the point
  EXPECT_EQ(u.RecentFireTimer[0], 5120);
  EXPECT_EQ(u.LoadedAmmo[0], AMMO_NONE);
  EXPECT_EQ(u.SlotOrder[0], 0);
  EXPECT_EQ(u.ShotsFired, 1);
  EXPECT_EQ(u.ShotsByAmmo[0], 1);
  EXPECT_EQ(u.Fired, 1);
  // The next passes count the fire timer down; the signature drops to 0 once it ran out.
  tick(u);
  // FiringTimer still shows the value from before this pass's countdown.
  EXPECT_EQ(u.FiringTimer, 5120);
  EXPECT_EQ(u.RecentFireTimer[0], 5120 - 128);
  // The remaining 4992 needs 39 passes of 128, so 60 leave a margin.
  for (int t = 0; t < 60; ++t) tick(u);
  EXPECT_EQ(u.FiringTimer, 0);
  EXPECT_EQ(u.FiringSignature, 0);
}

TEST_F(GunSlotsTest, OrdersWaitForALoadedGun) {
  // A load time of 512 at 128 a pass is used up in the fourth pass, so the slot idles for 3; 256
  // gives 1.
  struct Case {
    const char* name;
    int8_t ammo;
    int32_t loadTime;
    int32_t order;
    int ticksIdle;  // ticks the slot stays at 0
  } cases[] = {
      {"still loading", 0, 512, ORDER_POINT | 100, 3},
      {"empty gun", AMMO_NONE, 0, ORDER_POINT | 100, 1000},
      {"hold, still loading", 0, 256, ORDER_HOLD, 1},
  };
  for (const Case& c : cases) {
    TUnit& u = gunner(0);
    u.SlotState[0] = SLOT_IDLE;
    u.LoadedAmmo[0] = c.ammo;
    u.LoadTime[0] = c.loadTime;
    u.SlotOrder[0] = c.order;
    int idle = 0;
    for (int t = 0; t < 20 && u.SlotState[0] == SLOT_IDLE; ++t) {
      CurrentUnit = &u;
      UpdateUnitGunSlots();
      if (u.SlotState[0] == SLOT_IDLE) ++idle;
    }
    EXPECT_EQ(idle, std::min(c.ticksIdle, 20)) << c.name;
    // A hold order needs no laying: the slot is aimed although MoveUnits is never called here.
    if (c.order == ORDER_HOLD && idle < 20) {
      EXPECT_EQ(u.SlotState[0], SLOT_AIMED) << c.name;
      EXPECT_EQ(u.AimWord[0], ORDER_HOLD);
    }
    u.SlotOrder[0] = 0;
    CurrentUnit = &u;
    UpdateUnitGunSlots();
    EXPECT_EQ(u.SlotState[0], SLOT_IDLE) << c.name;
  }
}

TEST_F(GunSlotsTest, AShotAtAUnitIsBooked) {
  TUnit& target = tank(9, 50.5f, 40.5f);
  TUnit& other = tank(10, 30.5f, 40.5f);
  // The cases share one target and their threat counts add up, so their order matters. Smoke comes
  // last because its pause would still be running in a later case that expects 0.
  struct Case {
    int slot;
    int8_t ammo;
    int32_t fireTimer;
    int threatCount;
  } cases[] = {
      {0, 0, 5120, 1}, {0, 1, 5120, 2}, {2, 5, 1024, 3}, {0, 4, 5120, 4},
  };
  TUnit& u = gunner(0);
  _ai.SmokeDelayTime = 30 * 1024;
  // ThreatMemory is indexed by the shooter, here unit 0; bits 4 to 6 hold the count, so this
  // starts at 3.
  other.ThreatMemory[0] = 0x30 | 4;
  for (const Case& c : cases) {
    u.LoadedAmmo[c.slot] = c.ammo;
    u.SlotOrder[c.slot] = ORDER_UNIT | 9;
    u.SlotState[c.slot] = SLOT_FIRED;
    u.DriveMode = 4;
    u.SavedDriveMode = 2;
    CurrentUnit = &u;
    UpdateUnitGunSlots();
    EXPECT_EQ(u.SlotState[c.slot], SLOT_IDLE);
    EXPECT_EQ(u.RecentFireTimer[c.slot], c.fireTimer) << int(c.ammo);
    EXPECT_EQ((target.ThreatMemory[0] >> 4) & 7, c.threatCount);
    EXPECT_EQ(target.ThreatMemory[0] & 4, 4);
    EXPECT_EQ(other.ThreatMemory[0] & 0x70, 0);  // the shooter's marks elsewhere are cleared
    EXPECT_EQ(u.DriveMode, 2);                   // the fire halt ends
    EXPECT_EQ(u.SkipMove, 1);
    u.SkipMove = 0;
    // Only a smoke round (kind 4) pauses further smoke at that target.
    EXPECT_EQ(u.SmokePause[9], c.ammo == 4 ? 30 * 1024 : 0) << int(c.ammo);
    EXPECT_EQ(u.SmokePause[10], 0);
  }
  // The count stops at 7.
  for (int i = 0; i < 6; ++i) {
    u.LoadedAmmo[0] = 0;
    u.SlotOrder[0] = ORDER_UNIT | 9;
    u.SlotState[0] = SLOT_FIRED;
    UpdateUnitGunSlots();
  }
  EXPECT_EQ((target.ThreatMemory[0] >> 4) & 7, 7);
}

TEST_F(GunSlotsTest, RemoteSlotsAimAtOnceAndResetEndsTasks) {
  TUnit& u = gunner(0);
  u.ControlFlags = 2;
  pointOrder(u, 2, 50, 50);
  u.LoadedAmmo[2] = AMMO_NONE;  // remote units neither load nor lay
  CurrentUnit = &u;
  UpdateRemoteGunSlots();
  EXPECT_EQ(u.SlotState[2], SLOT_AIMED);
  EXPECT_EQ(u.AimWord[2] & 0x10000000, 0x10000000);
  u.SlotState[2] = SLOT_FIRED;
  UpdateRemoteGunSlots();
  EXPECT_EQ(u.SlotState[2], SLOT_IDLE);
  EXPECT_EQ(u.SlotOrder[2], 0);
  pointOrder(u, 0, 50, 50);
  // Unlike a finished shot, a reset leaves the slot aimed, with its order gone and no target in
  // the aim word.
  ResetUnitGunSlots();
  EXPECT_EQ(u.SlotState[0], SLOT_AIMED);
  EXPECT_EQ(u.SlotOrder[0], 0);
  EXPECT_EQ(u.AimWord[0], 0x10000000);
}

}  // namespace
