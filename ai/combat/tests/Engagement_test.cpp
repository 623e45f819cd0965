#include <cmath>

#include "ai/combat/EngagementStates.h"
#include "ai/combat/Spotting.h"
#include "ai/combat/tests/CombatTestEnv.h"
#include "ai/command/PlatoonStates.h"

namespace {

struct EngagementTest : CombatTest {
  void SetUp() override {
    CombatTest::SetUp();
    std::memset(_SpottingMatrix, 0, sizeof _SpottingMatrix);
  }
};

TEST_F(EngagementTest, GunTasksAndTacticBitsChooseTheState) {
  constexpr int32_t kUnit5 = static_cast<int32_t>(0x80000005u);
  struct Case {
    int32_t task0, task1, flags, spotted, contact, searched, state;
  } cases[] = {
      {kUnit5, 0, 0x100 | 0x800, 1, 1, 0, 27},   // against a tank before other targets
      {kUnit5, 0, 0x800, 1, 1, 0, 3},
      {kUnit5, 0, 0x200 | 0x400, 1, 1, 0, 32},
      {kUnit5, 0, 0x400, 0, 0, 0, 31},
      {kUnit5, 0, 0x010, 1, 0, 0, 44},           // out of contact: line up
      {kUnit5, 0, 0x010 | 0x080, 1, 1, 0, 7},
      {kUnit5, 0, 0x002, 0, 1, 0, 15},
      {kUnit5, 0, 0x002, 0, 1, 1, 16},
      {kUnit5, 0, 0x004, 0, 0, 1, 19},
      {kUnit5, 0, 0x080, 0, 0, 0, 16},
      {0x40001234, 0, 0, 0, 0, 0, 7},            // a map point is shot at
      {0, 0, 0x37, 0, 0, 0, 16},
      {0, kUnit5, 0x001, 1, 0, 0, 7},            // the second task first
  };
  for (const auto& c : cases) {
    TUnit& u = tank(0, 10, 10);
    unit(5, "M4A1", 30, 10, 1);
    u.GunTask[0].Target = c.task0;
    u.GunTask[1].Target = c.task1;
    u.EngageFlags = c.flags;
    u.FireLineSearched = static_cast<uint8_t>(c.searched);
    _SpottingMatrix[0][5] = c.spotted ? 1 << 20 : 0;
    u.ContactWord[5] = c.contact ? 0x40 : 0;
    u.CurPlatoonState = 0;
    EXPECT_EQ(ChooseEngageState(&u), 1) << std::hex << c.flags;
    EXPECT_EQ(u.CurPlatoonState, c.state) << std::hex << c.flags;
    EXPECT_EQ(u.NextGunTask, c.task1 ? 1 : 0);
    EXPECT_EQ(ChooseEngageState(&u), 0);
  }
}

TEST_F(EngagementTest, LineUpOfThreePutsSlotsFourUnitsApart) {
  // Three members side by side, engaging a point 30 cells north (decreasing y).
  TUnit& a = tank(0, 50.5f, 60.5f);
  TUnit& b = tank(1, 48.5f, 60.5f);
  TUnit& c = tank(2, 53.5f, 60.5f);
  platoon(1, {0, 1, 2});
  for (TUnit* m : {&a, &b, &c}) {
    m->SubGroup = 0;
    m->EngagePointX[0] = a.PosX;
    m->EngagePointY[0] = a.PosY - (30 << 16);
  }
  LineUpSubGroup(&a);
  std::vector<int32_t> slots;
  for (TUnit* m : {&a, &b, &c}) {
    ASSERT_NE(m->LastWP[5], WP_NONE);
    const AIWAYPOINT& slot = _AIWayPoint[m->LastWP[5]];
    EXPECT_NEAR(slot.Y, a.PosY - (30 << 16), 2);
    slots.push_back(slot.X - a.PosX);
    EXPECT_EQ(m->LineUpDone, 1);
    EXPECT_EQ(m->LinedUpX, a.PosX);
    EXPECT_EQ(listOf(*m, 5).size(), 3u);  // own position, approach, slot
  }
  std::sort(slots.begin(), slots.end());
  EXPECT_NEAR(slots[0], -(4 << 16), 2);
  EXPECT_NEAR(slots[1], 0, 2);
  EXPECT_NEAR(slots[2], 4 << 16, 2);
  // The westernmost member takes the western slot: ranks follow the side of the line.
  EXPECT_LT(_AIWayPoint[b.LastWP[5]].X, _AIWayPoint[c.LastWP[5]].X);
}

TEST_F(EngagementTest, EvasionEndsAtOneThousandAfterThirtyTwoTries) {
  TUnit& u = tank(0, 60.5f, 60.5f);
  unit(1, "M4A1", 60.5f, 40.5f, 1);
  InitSpottingMatrix();
  EvadeUnitStep(&u, true);
  EXPECT_EQ(u.EvadeTries, 1);
  for (int pass = 1; pass < 32; ++pass) EvadeUnitStep(&u, false);
  EXPECT_EQ(u.EvadeTries, 32);
  EXPECT_GE(u.EvadeBestScore, 0);
  EXPECT_EQ(u.CurrentWP[WPL_DRIVE], WP_NONE);
  EvadeUnitStep(&u, false);
  EXPECT_EQ(u.EvadeTries, 1000);
  ASSERT_NE(u.LastWP[WPL_DRIVE], WP_NONE);
  EXPECT_EQ(_AIWayPoint[u.LastWP[WPL_DRIVE]].X, u.EvadeBestX);
  EXPECT_EQ(std::abs((u.EvadeBestX >> 16) - 60) <= 16, true);
  EvadeUnitStep(&u, false);  // nothing more
  EXPECT_EQ(u.EvadeTries, 1000);
}

// The gunner's hand-over through request slot 1 runs the engagement states of
// the platoon step: idle, shoot from the spot, then align the hull and load the slot.
TEST_F(EngagementTest, SpottedTargetIsShotFromTheSpot) {
  TUnit& u = tank(0, 10.5f, 10.5f);
  unit(5, "M4A1", 10.5f, 30.5f, 1);
  platoon(1, {0});
  u.RequestedState = u.PrevState = -1;
  u.ReservedStrongPoint = 255;
  for (int k = 0; k < 4; ++k) u.StateRequest[k] = -1;
  u.StateRequest[1] = 16;
  u.StateRequestForce[1] = 1;
  u.GunTask[0].Target = static_cast<int32_t>(0x80000005u);
  u.GunTask[0].RequestState = 28;
  u.GunTask[0].GunSlot = 0;
  u.GunTask[0].AmmoKind = 0;
  u.EngageFlags = 0x080;
  _SpottingMatrix[0][5] = 1 << 20;
  CurrentUnit = &u;
  CurrentPlatoon = &_Platoon[1];
  PlatoonState();
  EXPECT_EQ(u.CurPlatoonState, 28);
  EXPECT_EQ(u.StateRequest[2], 28);
  EXPECT_EQ(u.HaltRequest[2], 3);
  EXPECT_EQ(u.DriveMode, 4);
  EXPECT_EQ(u.SlotOrder[0], static_cast<int32_t>(0x80000005u));
  // Out of sight and without a fire-line search: the unit waits in EngageIdle.
  TUnit& v = tank(1, 12.5f, 10.5f);
  platoon(2, {1});
  v.RequestedState = v.PrevState = -1;
  for (int k = 0; k < 4; ++k) v.StateRequest[k] = -1;
  v.StateRequest[1] = 16;
  v.StateRequestForce[1] = 1;
  v.GunTask[0] = u.GunTask[0];
  v.EngageFlags = 0x080;
  CurrentUnit = &v;
  CurrentPlatoon = &_Platoon[2];
  PlatoonState();
  EXPECT_EQ(v.CurPlatoonState, 16);
  EXPECT_EQ(v.StateRequest[2], -1);
}

}  // namespace
