/*
 * Runs the platoon state machine one unit at a time and checks the states, flags and orders it
 * leaves in the unit and platoon records. A test places units, writes requests into their
 * StateRequest slots and calls step, which stands in for one pass of the AI over that unit. Units
 * of a platoon affect each other through the shared platoon record, so the order in which they are
 * stepped is part of several tests. Events such as arrival are set by hand, since nothing drives
 * here.
 */
#include "ai/command/PlatoonStates.h"

#include "ai/units/WayPoints.h"
#include "CommandTestEnv.h"

namespace {

struct StatesTest : CommandTest {
  void SetUp() override {
    CommandTest::SetUp();
    InitAIWayPoints(MAXAIWAYPOINT);
    for (int i = 0; i < MAXUNIT; ++i) {
      TUnit& u = _Unit[i];
      u.RequestedState = u.PrevState = -1;
      // 255 means no strong point is reserved; a taken one is stored by its index.
      u.ReservedStrongPoint = 255;
      // A recognisable value: a unit still showing 1111 later has not been given a limit.
      u.SpeedLimit = 1111.0f;
      std::memset(u.CurrentWP, 0xFF, 3 * sizeof u.CurrentWP);
    }
  }
  void TearDown() override {
    ShutDownAIWayPoints();
    CommandTest::TearDown();
  }
  // PlatoonState takes no arguments and works on these two globals, so both must be set before the
  // call.
  void step(int i) {
    CurrentUnit = &_Unit[i];
    CurrentPlatoon = &_Platoon[_Unit[i].Platoon];
    PlatoonState();
  }
  // Forced by default, so the state is entered even if the unit is already in it.
  static void request(TUnit& u, int slot, int state, bool force = true) {
    u.StateRequest[slot] = state;
    u.StateRequestForce[slot] = force;
  }
};

TEST_F(StatesTest, NamesTableHasTheFixedNumbers) {
  InitPlatoonStateNames();
  EXPECT_STREQ(_PlatoonStateToString[0], "Idle");
  EXPECT_STREQ(_PlatoonStateToString[2], "");
  EXPECT_STREQ(_PlatoonStateToString[34], "FollowLeader");
  EXPECT_STREQ(_PlatoonStateToString[46], "EvadeUnit");
}

TEST_F(StatesTest, HighestSlotWinsAndForcedRequestReentersTheState) {
  TUnit& u = unit(0, 10, 10);
  platoon(0, {0});
  request(u, 0, 5);
  step(0);
  EXPECT_EQ(u.CurPlatoonState, 5);
  EXPECT_EQ(u.StateEntered, 1);
  EXPECT_EQ(u.StateSwitched, 1);
  // Cleared by hand, so the next steps show whether the state was entered again.
  u.StateEntered = 0;
  step(0);
  EXPECT_EQ(u.StateEntered, 0);
  request(u, 0, 5);  // the same state, forced again
  step(0);
  EXPECT_EQ(u.StateEntered, 1);
  EXPECT_EQ(u.StateRequestForce[0], 0);
  // Slot 2 wins over the 5 still standing in slot 0, even without force.
  request(u, 2, 12, false);
  step(0);
  EXPECT_EQ(u.CurPlatoonState, 12);
  EXPECT_EQ(u.LogState, 12);
  EXPECT_EQ(u.LogPrevState, 12);
  EXPECT_EQ(u.LogRequest, 12);
}

TEST_F(StatesTest, HandlersStateOutlivesUnchangedSlots) {
  TUnit& u = unit(0, 10, 10);
  platoon(0, {0});
  // Kind 10 makes a request for state 0 end in state 14, a state that no slot asked for.
  UNITCSV* infantry = static_cast<UNITCSV*>(plat::arenaCalloc(sizeof(UNITCSV)));
  infantry->Kind = 10;
  u.Type = infantry;
  request(u, 0, 0);
  step(0);
  EXPECT_EQ(u.CurPlatoonState, 14);
  step(0);
  step(0);
  EXPECT_EQ(u.CurPlatoonState, 14);
  // The request is remembered apart from the state reached. Slot 0 still holds 0, and since that
  // has not changed it does not pull the unit back out of 14.
  EXPECT_EQ(u.RequestedState, 0);
  request(u, 0, 17, false);
  step(0);
  EXPECT_EQ(u.CurPlatoonState, 17);
  // The unit must stop pointing at the record before it is freed.
  u.Type = mover;
  plat::arenaFree(infantry);
}

TEST_F(StatesTest, WingmenWaitForTheLeadersGroupSyncThenFollow) {
  for (int i = 0; i < 3; ++i) {
    unit(i, 10 + i, 10);
    request(_Unit[i], 0, 10);
  }
  TPlatoon& p = platoon(0, {0, 1, 2});
  p.MoveMode = 3;
  p.Formation = 1;
  // Stepped before its leader, the wingman finds no sync and stays in state 10.
  step(1);
  EXPECT_EQ(_Unit[1].CurPlatoonState, 10);
  EXPECT_EQ(_Unit[1].GroupSync, 0);
  // The leader's step sets its GroupSync and starts the platoon moving, which lets the wingmen go
  // on to state 34 in their next step.
  step(0);
  EXPECT_EQ(_Unit[0].GroupSync, 2);
  EXPECT_EQ(_Unit[0].CurPlatoonState, 11);
  EXPECT_EQ(p.Moving, 1);
  EXPECT_EQ(p.MoveState, 3);
  step(1);
  step(2);
  for (int i : {1, 2}) {
    EXPECT_EQ(_Unit[i].CurPlatoonState, 34) << i;
    EXPECT_EQ(_Unit[i].InFormation, 1);
  }
  EXPECT_EQ(_Unit[0].DriveMode, 1);
  EXPECT_EQ(_Unit[1].DriveMode, 2);
}

TEST_F(StatesTest, BoundingHalvesAlternateOnceTheMovingHalfArrived) {
  for (int i = 0; i < 4; ++i) {
    unit(i, 10 + i, 10);
    request(_Unit[i], 0, 1);
  }
  TPlatoon& p = platoon(0, {0, 1, 2, 3});
  p.MoveMode = 2;
  // The wingmen have entered their state and have their halves by the time the leader's step hands
  // out the first bound.
  for (int i : {1, 2, 3, 0}) step(i);  // the leader bounds last
  // Halves go by odd and even place: members 1 and 3 form half 1, members 0 and 2 half 0.
  EXPECT_EQ(_Unit[1].BoundGroup, 1);
  EXPECT_EQ(_Unit[2].BoundGroup, 0);
  EXPECT_EQ(p.BoundLength[0], 80);
  // Half 0 rests arrived: half 1 was sent on and half 0 moves next.
  EXPECT_EQ(p.BoundMoving, 1);
  EXPECT_EQ(_Unit[1].SpeedLimit, 10.0f);
  EXPECT_EQ(_Unit[2].SpeedLimit, 1111.0f);
  step(0);
  EXPECT_EQ(p.BoundMoving, 1);  // half 1 still on its way
  _Unit[1].ArrivedFlag = 1;
  step(0);
  // One of two is not enough: half 1 is finished when both member 1 and member 3 have arrived.
  EXPECT_EQ(p.BoundMoving, 1);
  _Unit[3].ArrivedFlag = 1;
  step(0);
  EXPECT_EQ(p.BoundMoving, 0);
  EXPECT_EQ(_Unit[2].SpeedLimit, 10.0f);
  // A wingman never bounds for the platoon.
  _Unit[0].ArrivedFlag = _Unit[2].ArrivedFlag = 1;
  // Half 0 has fully arrived, so the leader's step would switch here; a wingman's step does not.
  step(1);
  EXPECT_EQ(p.BoundMoving, 0);
}

TEST_F(StatesTest, PlayersTankOnlyLoadsAndAims) {
  TUnit& u = unit(0, 10, 10);
  platoon(0, {0});
  u.PlayerUnit = 1;
  request(u, 0, 10);
  u.GunTask[1].Target = static_cast<int32_t>(0x80000000u | 5);
  u.GunTask[1].GunSlot = 0;
  u.GunTask[1].AmmoKind = 2;
  step(0);
  // The requested state 10 is not taken up. The gun task is still passed on: its target and
  // ammunition go to the gun slot it names, here 0.
  EXPECT_EQ(u.CurPlatoonState, 0);
  EXPECT_EQ(u.SlotOrder[0], static_cast<int32_t>(0x80000000u | 5));
  EXPECT_EQ(u.WantedAmmo[0], 2);
  EXPECT_EQ(u.AimTask[1], 1);
}

TEST_F(StatesTest, SmokeTaskRequestsTheShotWhenLaidAndLoaded) {
  struct Case {
    int mount, onTarget, loaded, wanted;
    int ready, request;
  } cases[] = {{0, 1, 1, 4, 1, 29}, {1, 1, 1, 4, 1, 28}, {0, 0, 1, 4, 0, -1}, {0, 1, 1, 0, 0, -1}};
  TUnit& u = unit(0, 10, 10);
  for (const auto& c : cases) {
    mover->MountKind = static_cast<uint8_t>(c.mount);
    u.StateRequest[2] = -1;
    u.GunTask[1].Target = 0x40000000;
    u.GunTask[1].AmmoKind = 4;
    u.GunTask[1].GunSlot = 0;
    u.OnTarget[0] = static_cast<uint8_t>(c.onTarget);
    u.Loaded[0] = static_cast<uint8_t>(c.loaded);
    u.WantedAmmo[0] = static_cast<int8_t>(c.wanted);
    EXPECT_EQ(CheckGunReadyToFire(&u), c.ready);
    EXPECT_EQ(u.StateRequest[2], c.request);
    // Holds in the fourth case too: the check that answers "not ready" also orders the right
    // round.
    EXPECT_EQ(u.WantedAmmo[0], 4);
  }
  mover->MountKind = 0;
}

TEST_F(StatesTest, MoveToAreaTakesAndReleasesStrongPoints) {
  TUnit& u = unit(0, 10, 10);
  platoon(0, {0});
  area(3, 20, 20, 30, 30);
  StrongPoint[7] = {cells(25), cells(25), 0, 1, 3, 0, 0};
  EXPECT_EQ(MoveToArea(&u, 3, 1), 1);
  EXPECT_EQ(u.ReservedStrongPoint, 7);
  EXPECT_EQ(StrongPoint[7].Occupied, 1);
  EXPECT_NE(u.CurrentWP[2], WP_NONE);
  EXPECT_EQ(u.DriveMode, 1);
  // Taken: mode 1 finds none, mode 3 drives to the centre; the old one is released.
  TUnit& v = unit(1, 10, 12);
  EXPECT_EQ(MoveToArea(&v, 3, 1), 0);
  // Returns 0 because no point was found, but the point held before is given up all the same.
  EXPECT_EQ(MoveToArea(&u, 3, 2), 0);
  EXPECT_EQ(StrongPoint[7].Occupied, 0);
  // Point 7 is free again, yet mode 3 leaves it unoccupied, as the last check shows.
  EXPECT_EQ(MoveToArea(&v, 3, 3), 1);
  EXPECT_EQ(MoveToArea(&v, -1, 3), 0);
  EXPECT_EQ(StrongPoint[7].Occupied, 0);
}

TEST_F(StatesTest, WingmenGotoSwitchesOrderModeOnArrival) {
  TUnit& u = unit(1, 10, 10);
  unit(0, 11, 10);
  platoon(0, {0, 1});
  u.GotoX = cells(20), u.GotoY = cells(20);
  u.GotoThenMode = 6;
  request(u, 0, 40);
  step(1);
  EXPECT_EQ(u.StateEntered, 0);
  EXPECT_NE(u.CurrentWP[2], WP_NONE);
  EXPECT_EQ(u.OrderMode, 0);
  // Stands in for the drive. On the next step GotoThenMode becomes the order mode.
  u.ArrivedFlag = 1;
  step(1);
  EXPECT_EQ(u.OrderMode, 6);
  EXPECT_EQ(u.DriveMode, 5);
}

}  // namespace
