/*
 * Runs one tick of the behaviour state machine for CurrentUnit inside CurrentPlatoon. PlatoonState
 * takes the highest pending state request, lets the matching handler act, and goes round again in
 * the same tick while the handler answers Redispatch. Handlers move a unit on by writing
 * CurPlatoonState directly, or by posting a new StateRequest for the next pass. The leader's
 * handlers also write platoon fields and his own GroupSync, which the wingmen's handlers read to
 * stay in step. Fire orders travel from GunTask through LoadGunTaskIntoSlot into the gun slots,
 * while PrepareAim works out the aim point separately.
 */
#include "PlatoonStates.h"

#include <cmath>
#include <cstdio>

#include "ai/combat/AIGunner.h"
#include "ai/combat/Cover.h"
#include "ai/combat/EngagementStates.h"
#include "ai/combat/Spotting.h"
#include "ai/combat/Gunnery.h"
#include "ai/units/GunSlots.h"
#include "ai/world/Weapons.h"
#include "ai/combat/Reactions.h"
#include "ai/combat/TargetChoice.h"
#include "ai/command/Areas.h"
#include "ai/command/Orders.h"
#include "ai/core/Geometry.h"
#include "ai/core/MainLoopAI.h"
#include "ai/units/Formation.h"
#include "ai/units/WayPoints.h"

namespace {

// The position in the table is the state number that runHandler switches on, so the empty entry at
// 2 must stay: without it "InfEngageOther" would no longer sit at 3.
constexpr const char* kStateNames[47] = {
    "Idle", "Move", "", "InfEngageOther", "Panic", "EngageNear", "EngageSecondary", "ShotAtUnit",
    "DefendMoveToArea", "InitDefend", "InitMove", "MoveNormal", "PlatoonEngage", "EngageStepByStep", "CoverPos",
    "SearchFireLine", "EngageIdle", "Pinned", "MoveSbS", "ShotAtUnitWithoutFL", "InitPanic", "PanicMove",
    "PanicWait", "InitEngageInfantry", "EngageInfantry", "EngageExec", "ShotAtUnitSBS", "InfEngageTank",
    "ShotAlignHull", "Shot", "Defend", "InfEvade", "InfCloseCombat", "DefendAreaOut", "FollowLeader", "EngageStay",
    "MoveScout", "Invalid", "StrongPoints", "FollowLeaderDefend", "WingmenGoto", "UnitEngageInRange",
    "UnitEngageOutOfRange", "PlatoonEngageInRange", "PlatoonEngageOutOfRange", "InitEngage", "EvadeUnit",
};
// Half of the starting strength rounded down, indexed by that strength: 5 units give 2, 8 give 4.
constexpr int kHalfOf[9] = {0, 0, 1, 1, 2, 2, 3, 3, 4};
constexpr int32_t HOLD_ORDER = 0x20000000;
// The sign bit marks a target as a unit, with the unit's index in the low byte. That is why the
// handlers test for a unit target with a plain "< 0".
constexpr int32_t TARGET_UNIT = static_cast<int32_t>(0x80000000u);
constexpr float kNoSpeedLimit = 1111.0f;
constexpr int KIND_INFANTRY = 10, KIND_FOOT = 11;

// Indexes into FirstWP and CurrentWP. The handlers treat an empty list 2 as "finished driving".
constexpr int kRouteList = 2, kScriptRoute = 1, kOrderList = 0, kLineUpList = 5;

// Redispatch makes PlatoonState evaluate requests and run a handler again in this tick; Done ends
// the tick for the unit, so a state set just before Done first runs on the next tick.
enum class Next { Redispatch, Done };

bool isLeader(const TUnit& u) { return u.PlaceInPlatoon == 0; }
bool isUS(const TUnit& u) { return u.Nation == 1; }
int stance(const TUnit& u, int us, int german) { return isUS(u) ? us : german; }
bool routeEmpty(const TUnit& u, int list) { return u.CurrentWP[list] == WP_NONE; }
TUnit& leaderOf(const TPlatoon& p) { return _Unit[p.Member[0] % MAXUNIT]; }
int kindOf(const TUnit& u) { return u.Type ? u.Type->Kind : 0; }

void copyScriptRouteToDriveRoute(TUnit& u) {
  FreeUnitWayPointList(&u, kRouteList);
  int guard = 0;
  // The step count bounds the walk, so a chain that loops back on itself cannot hang the game.
  for (int i = u.FirstWP[kScriptRoute]; i != WP_NONE && guard < MAXAIWAYPOINT; i = _AIWayPoint[i].Next & 0xFFFF, ++guard)
    AddWayPointToUnit(&u, _AIWayPoint[i].X, _AIWayPoint[i].Y, kRouteList, 8);
}

// Slot 3 outranks 2, 1 and 0. With no request the loop leaves slot at -1, which the caller must
// check before using it as an index.
int highestRequest(const TUnit& u, int& slot) {
  for (slot = 3; slot >= 0; --slot)
    if (u.StateRequest[slot] != -1) return u.StateRequest[slot];
  return -1;
}

// ---------------------------------------------------------------- handlers

Next idle(TUnit& u, TPlatoon& p) {
  // A smoke shot that is ready comes before idling: the call has posted its state in request slot
  // 2, and Redispatch picks it up in this tick.
  if (CheckGunReadyToFire(&u)) return Next::Redispatch;
  u.DefendMode = 0;
  p.Moving = 0;
  if (kindOf(u) == KIND_INFANTRY) {
    u.CurPlatoonState = PS_COVER_POS;
    u.StateInit = 1;
  } else if (u.StrongPointOrder) {
    // The order is used up here, so the unit does not set off again when strongPoints hands it
    // back to idle.
    u.CurPlatoonState = PS_STRONG_POINTS;
    u.StateInit = 1;
    u.StrongPointOrder = 0;
  } else {
    ClearUnitRoutes(&u, 1);
  }
  return Next::Done;
}

// Wingmen wait here, tick after tick, until the leader's own GroupSync is 2. The leader passes
// straight through and sets it.
Next initMove(TUnit& u, TPlatoon& p) {
  if (!isLeader(u) && leaderOf(p).GroupSync != 2) return Next::Done;
  u.GroupSync = 2;
  u.CurPlatoonState = PS_MOVE;
  return Next::Redispatch;
}

// The same gate as initMove, with GroupSync 3. The leader also settles AllInDefendArea before
// opening it, so the wingmen find a current value when they reach defend.
Next initDefend(TUnit& u, TPlatoon& p) {
  if (isLeader(u)) {
    p.AllInDefendArea = CountPlatoonInAreaGroup(&p, p.DefendArea) == p.UnitCnt ? 1 : 0;
  } else if (leaderOf(p).GroupSync != 3) {
    return Next::Done;
  }
  u.GroupSync = 3;
  u.CurPlatoonState = PS_DEFEND;
  // Cleared so that defend does not take an empty route for arrival before it has placed the unit.
  u.DefendPlaced = 0;
  u.InDefendArea = static_cast<uint8_t>(IsUnitInArea(UnitIndex(&u), p.DefendArea));
  return Next::Redispatch;
}

void startBounding(TUnit& u, TPlatoon& p, bool scout) {
  u.InFormation = 0;
  if (scout) {
    // With four units, scouting gives groups 0,0,0,1, so the last one goes alone; step by step
    // gives 0,1,0,1.
    u.BoundGroup = u.PlaceInPlatoon == p.UnitCnt - 1 ? 1 : 0;
  } else {
    u.BoundGroup = u.PlaceInPlatoon & 1;
  }
  // BoundMoving starts at 0, so group 0 must count as arrived or the first check in bounding would
  // wait for units that never set out. Group 1 therefore moves first.
  if (u.BoundGroup == 0) u.ArrivedFlag = 1;
  u.SpeedLimit = kNoSpeedLimit;
  u.CurPlatoonState = scout ? PS_MOVE_SCOUT : PS_MOVE_SBS;
  p.BoundMoving = 0;
  // Indexed by the group that has just arrived, so entry 0 is the bound of group 1: 160 when
  // scouting, 80 otherwise.
  p.BoundLength[0] = scout ? 160 : 80;
  p.BoundLength[1] = 160;
  BuildRouteFromScriptPath(&u);
}

Next move(TUnit& u, TPlatoon& p) {
  p.Moving = 1;
  p.RowDoneFlag2 = 0;
  FreeUnitWayPointList(&u, kOrderList);
  if (isLeader(u)) {
    StartRowMovement(&p);
    p.MoveState = 3;
  }
  u.EvadeFailed = 0;
  // Must come before the switch, because startBounding sets the flag again for group 0.
  u.ArrivedFlag = 0;
  u.RouteRestart = 1;
  u.StanceCode = static_cast<uint8_t>(stance(u, 12, 0));
  switch (p.MoveMode) {
    case 1: startBounding(u, p, true); break;
    case 2: startBounding(u, p, false); break;
    case 3:
    case 5:
    case 6:
      // The leader alone drives the scripted route here; the wingmen keep formation on him.
      if (isLeader(u)) {
        u.CurPlatoonState = PS_MOVE_NORMAL;
        BuildRouteFromScriptPath(&u);
        copyScriptRouteToDriveRoute(u);
      } else {
        u.CurPlatoonState = PS_FOLLOW_LEADER;
      }
      u.InFormation = 1;
      break;
    default: break;
  }
  SetFormationDriveMode(&u);
  return Next::Redispatch;
}

Next gunReadyOrDone(TUnit& u) { return CheckGunReadyToFire(&u) ? Next::Redispatch : Next::Done; }

Next followLeader(TUnit& u) {
  if (CheckGunReadyToFire(&u)) return Next::Redispatch;
  u.InFormation = 1;
  FollowLeaderStep();
  return Next::Done;
}

// The leader runs the bounds for the whole platoon. Step by step, group 1 is first sent to points
// 80 ahead and BoundMoving becomes 1; once group 1 has arrived, group 0 gets points 160 ahead and
// BoundMoving returns to 0.
Next bounding(TUnit& u, TPlatoon& p) {
  if (!isLeader(u)) return Next::Done;
  if (p.RowDoneFlag) return Next::Done;
  for (int m = 0; m < p.UnitCnt && m < 8; ++m) {
    const TUnit& w = _Unit[p.Member[m] % MAXUNIT];
    const bool bounding = w.CurPlatoonState == PS_MOVE_SBS || w.CurPlatoonState == PS_MOVE_SCOUT;
    // Units that have left the bounding states, for instance to engage, are not waited for, so
    // they cannot stall the others.
    if (bounding && w.BoundGroup == p.BoundMoving && !w.ArrivedFlag) return Next::Done;
  }
  int32_t xs[8] = {}, ys[8] = {};
  const int points = GetFormationPointsAhead(&u, p.BoundLength[p.BoundMoving & 1], xs, ys);
  const int flags = points >= 2 ? 8 : 0;
  for (int m = 0; m < p.UnitCnt && m < 8; ++m) {
    TUnit& w = _Unit[p.Member[m] % MAXUNIT];
    // The group that has just arrived stays put while the other one moves.
    if (w.BoundGroup == p.BoundMoving) continue;
    SetUnitDestination(&w, xs[m], ys[m], flags, -1, -1, 0);
    if (w.Type) w.SpeedLimit = w.Type->MaxSpeed[0];
  }
  p.BoundMoving = static_cast<uint8_t>((p.BoundMoving + 1) & 1);
  return Next::Done;
}

Next defendMoveToArea(TUnit& u, TPlatoon& p) {
  // Setup for the first tick in this state. Wingmen are switched to following here, and their own
  // handler takes over on the next tick.
  if (u.StateSwitched) {
    p.Moving = 1;
    p.RowDoneFlag2 = 0;
    if (isLeader(u)) {
      StartRowMovement(&p);
      BuildRouteFromScriptPath(&u);
      copyScriptRouteToDriveRoute(u);
    } else {
      u.CurPlatoonState = PS_FOLLOW_LEADER_DEFEND;
    }
    SetFormationDriveMode(&u);
    u.InFormation = 1;
    u.StateSwitched = 0;
  }
  if (IsUnitInArea(UnitIndex(&u), p.DefendArea)) u.InDefendArea = 1;
  // The leader decides for the whole platoon: AllInDefendArea also releases the wingmen from
  // followLeaderDefend.
  if (isLeader(u) && CountPlatoonInAreaGroup(&p, p.TargetArea) == p.UnitCnt) {
    p.AllInDefendArea = 1;
    u.CurPlatoonState = PS_DEFEND;
  }
  return Next::Done;
}

Next followLeaderDefend(TUnit& u, TPlatoon& p) {
  if (p.AllInDefendArea) {
    u.CurPlatoonState = PS_DEFEND;
  } else {
    u.InFormation = 1;
    FollowLeaderStep();
  }
  return Next::Done;
}

Next defend(TUnit& u, TPlatoon& p) {
  p.Moving = 0;
  if (!p.AllInDefendArea) {
    u.CurPlatoonState = PS_DEFEND_MOVE_TO_AREA;
    return Next::Done;
  }
  // Placement happens once per entry. Repeating it would clear the route each tick and the unit
  // would not get there.
  if (u.StateEntered) {
    u.StateEntered = 0;
    const bool stay = (u.DefendMode & 2) != 0;
    // Mode 3 tries a strong point first and falls back to a place in formation. The result is 1
    // just for the strong point, which bit 4 of DefendMode then records.
    if (MoveToArea(&u, p.DefendArea, 3)) {
      u.EngageStyle = stay ? 3 : 1;
      u.DefendMode |= 4;
    } else {
      u.EngageStyle = stay ? 2 : 1;
    }
    SetFormationDriveMode(&u);
    u.DefendPlaced = 1;
  }
  // DefendPlaced tells a route that has been driven to its end from one not yet given.
  if (routeEmpty(u, kRouteList) && u.DefendPlaced) u.DefendHold = 0;
  return Next::Done;
}

Next wingmenGoto(TUnit& u) {
  if (u.StateEntered) {
    u.InFormation = 0;
    SetUnitDestination(&u, u.GotoX, u.GotoY, 0, -1, -1, 0);
    SetFormationDriveMode(&u);
    u.StateEntered = 0;
  }
  if (u.ArrivedFlag) {
    u.OrderMode = u.GotoThenMode;
    u.DriveMode = 5;
  }
  return Next::Done;
}

Next strongPoints(TUnit& u, TPlatoon& p) {
  // Mode 1 accepts nothing but a strong point. If there is none the unit counts as arrived and
  // drops to idle in this same call.
  if (u.StateInit && !MoveToArea(&u, p.TargetArea, 1)) u.ArrivedFlag = 1;
  if (u.ArrivedFlag) u.CurPlatoonState = PS_IDLE;
  u.StateInit = 0;
  return Next::Done;
}

Next coverPos(TUnit& u) {
  // The search runs once per StateInit, and not for a unit that holds a strong point; 255 stands
  // for none.
  if (u.StateInit && u.ReservedCellX <= 0xFFFF && u.ReservedStrongPoint == 255) {
    TCoverRequest r{};
    r.Unit = &u;
    r.CentreX = r.RefX = u.PosX >> 16;
    r.CentreY = r.RefY = u.PosY >> 16;
    r.MaxDist = 50;
    r.Flags = 0x213;
    r.MaxDeviation = 32768;
    if (FindCoverPos(&r)) SetUnitDestination(&u, r.OutX, r.OutY, 0, -1, -1, 0);
  }
  u.StateInit = 0;
  // Checked each tick, so the stance follows events: 12 or 0 while on the move, 14 or 3 halted
  // under threat, 13 or 1 halted otherwise, with the US value first.
  if (!routeEmpty(u, kRouteList)) u.StanceCode = static_cast<uint8_t>(stance(u, 12, 0));
  else u.StanceCode = static_cast<uint8_t>(u.UnderThreat ? stance(u, 14, 3) : stance(u, 13, 1));
  return Next::Done;
}

Next initPanic(TUnit& u) {
  ClearUnitRoutes(&u, 1);
  uint16_t away = 0;
  uint32_t length = 0;
  // The vector runs from the threat to the unit, so the angle points away from danger. Dividing
  // 16.16 coordinates by 6554 gives about tenths of a cell: 3 cells are 196608, which becomes 29.
  GetAngleAndDistance((u.PosX - u.ThreatX) / 6554, (u.PosY - u.ThreatY) / 6554, &away, &length);
  TCoverRequest r{};
  r.Unit = &u;
  r.CentreX = u.PosX >> 16, r.CentreY = u.PosY >> 16;
  r.RefX = u.ThreatX >> 16, r.RefY = u.ThreatY >> 16;
  r.MaxDist = 200;
  r.Flags = 0x223;
  r.MaxDeviation = 24000;
  r.Direction = away;
  // With cover in reach the unit runs there and waits on arrival; without it, it waits where it
  // stands for PinnedDelay instead of PanicDelay.
  if (FindCoverPos(&r)) {
    u.StanceCode = static_cast<uint8_t>(stance(u, 12, 0));
    SetUnitDestination(&u, r.OutX, r.OutY, 0, -1, -1, 0);
    u.CurPlatoonState = PS_PANIC_MOVE;
    SetFormationDriveMode(&u);
    return Next::Done;
  }
  u.StanceCode = static_cast<uint8_t>(stance(u, 14, 3));
  u.CurPlatoonState = PS_PANIC_WAIT;
  u.WaitTimer = PinnedDelay(&u);
  return Next::Done;
}

Next panicMove(TUnit& u) {
  if (routeEmpty(u, kRouteList)) {
    u.WaitTimer = PanicDelay(&u);
    u.CurPlatoonState = PS_PANIC_WAIT;
    u.StanceCode = static_cast<uint8_t>(stance(u, 14, 3));
  }
  return Next::Done;
}

// Serves both the pinned and the panic wait. The timer is just tested here, not counted down.
Next pinned(TUnit& u) {
  ClearUnitRoutes(&u, 1);
  u.InFormation = 0;
  if (u.WaitTimer <= 0) {
    u.MoraleState = 0;
    // Slot 3 outranks the others, so until it is cleared no lower request could move the unit on.
    u.StateRequest[3] = -1;
  }
  return Next::Done;
}

// ---------------------------------------------------------------- engagement

void holdForShot(TUnit& u) {
  // Callers repeat this tick after tick. Without the test the second call would save 4 over the
  // mode to be restored.
  if (u.DriveMode != 4) u.SavedDriveMode = u.DriveMode;
  u.DriveMode = 4;
}

Next engageIdle(TUnit& u) {
  u.InFormation = 0;
  ArmUnitRandomTimer(&u, u.GunTask[0].Target);
  return ChooseEngageState(&u) ? Next::Redispatch : Next::Done;
}

Next shotAtUnit(TUnit& u) {
  // A state chosen here wins over firing; otherwise the gun task's own state is posted in slot 2
  // and the next pass enters it.
  if (ChooseEngageState(&u)) return Next::Redispatch;
  u.ActiveGunTask = u.NextGunTask;
  u.StateRequest[2] = u.GunTask[u.ActiveGunTask & 1].RequestState;
  return Next::Redispatch;
}

Next shotWithoutFireLine(TUnit& u) {
  // The third call resets the counters and allows a new search for a fire line, then goes on as a
  // normal shot.
  if (++u.NoFireLineCount > 2) {
    u.NoFireLineCount = 0;
    u.NoFireLineShots = 0;
    u.FireLineSearched = 0;
  }
  return shotAtUnit(u);
}

Next shotStepByStep(TUnit& u) {
  if (ChooseEngageState(&u)) return Next::Redispatch;
  u.ActiveGunTask = u.NextGunTask;
  // Unlike shotAtUnit, this rearms the random timer and takes the state to request from task 0.
  ArmUnitRandomTimer(&u, u.GunTask[0].Target);
  u.StateRequest[2] = u.GunTask[0].RequestState;
  return Next::Redispatch;
}

Next searchFireLine(TUnit& u) {
  if (ChooseEngageState(&u)) return Next::Redispatch;
  if (u.StateEntered) {
    u.StateEntered = 0;
    ClearUnitRoutes(&u, 1);
    int32_t x = 0, y = 0;
    FindFireLinePos(&u, &x, &y);
    SetUnitDestination(&u, x, y, 0, -1, -1, 0);
    // Cleared after the destination is set, so that a block left over from an earlier route does
    // not end the search at once.
    u.RouteBlocked = 0;
    SetFormationDriveMode(&u);
  }
  if (u.RouteBlocked || routeEmpty(u, kRouteList)) u.FireLineSearched = 1;
  return Next::Done;
}

Next lineUp(TUnit& u) {
  if (ChooseEngageState(&u)) return Next::Redispatch;
  // A unit whose contact table is its own heads the subgroup and lines it up; units that share
  // another's table leave it alone.
  const bool heads = u.ContactTable.get() == u.Contacts;
  // 0xA0000 is 10 cells in 16.16 fixed point, measured on each axis separately: a shift of 9 cells
  // in both x and y does not trigger a new line-up.
  const bool moved = std::abs(u.EngagePointX[0] - u.LinedUpX) > 0xA0000 || std::abs(u.EngagePointY[0] - u.LinedUpY) > 0xA0000;
  if (heads && (moved || u.FirstWP[kLineUpList] == WP_NONE)) LineUpSubGroup(&u);
  if (u.LineUpReset) {
    ClearUnitRoutes(&u, 1);
    u.LineUpReset = 0;
  }
  if (!u.LineUpDone) return Next::Done;
  u.EngageRouteFlags |= 2;
  // The approach corners are taken as they stand: the route runs along route list 5.
  if (routeEmpty(u, kRouteList) && u.CurrentWP[kLineUpList] != WP_NONE) {
    const AIWAYPOINT& w = _AIWayPoint[u.CurrentWP[kLineUpList]];
    SetUnitDestination(&u, w.X, w.Y, 32, -1, -1, 0);
    SetFormationDriveMode(&u);
  }
  return Next::Done;
}

Next shotAlignHull(TUnit& u) {
  // PlatoonState clears this request before running the handlers, so it has to be renewed each
  // tick to keep the unit halted.
  u.HaltRequest[2] = 3;
  holdForShot(u);
  if (u.StateSwitched) {
    ClearUnitRoutes(&u, 1);
    LoadGunTaskIntoSlot(&u, u.ActiveGunTask & 1);
    u.ShotTarget = u.GunTask[1].Target;
    u.StateSwitched = 0;
  }
  return Next::Done;
}

Next shot(TUnit& u) {
  u.HaltRequest[2] = 3;
  // The route and DriveMode are left as they are, unlike in shotAlignHull: CheckGunReadyToFire
  // sends units with MountKind 0 here and the others there.
  if (u.StateSwitched) {
    LoadGunTaskIntoSlot(&u, 1);
    u.ShotTarget = u.GunTask[1].Target;
    u.StateSwitched = 0;
  }
  return Next::Done;
}

bool liveUnitTarget(const TUnit& u) {
  const int32_t t = u.GunTask[0].Target;
  return t < 0 && (t & 0xFF) < MAXUNIT && _Unit[t & 0xFF].State == 1;
}

Next infEngageOther(TUnit& u) {
  if (u.StateEntered) {
    u.StateEntered = 0;
    u.HaltRequest[2] = 3;
    ClearUnitRoutes(&u, 1);
    u.InfGunSlot = u.GunTask[0].GunSlot;
    u.InfAmmo = u.GunTask[0].AmmoKind;
  }
  holdForShot(u);
  if (!liveUnitTarget(u)) {
    // The infantry handlers set TargetPrio to 20 when their task is over, be it a dead target,
    // spent ammunition or a finished evasion.
    u.TargetPrio = 20;
    return Next::Done;
  }
  const int slot = u.InfGunSlot;
  if (slot < 0 || slot >= 5) return Next::Done;
  // An order for another target is cleared first, and the slot is filled only when it reads 0, so
  // an order already running on this target is not restarted.
  if (u.SlotOrder[slot] != u.GunTask[0].Target) ClearUnitGunTask(&u, slot, 0);
  if (u.SlotOrder[slot] == 0) {
    u.SlotOrder[slot] = u.GunTask[0].Target;
    u.WantedAmmo[slot] = u.GunTask[0].AmmoKind;
  }
  return Next::Done;
}

Next infEngageTank(TUnit& u) {
  if (u.StateEntered) {
    u.StateEntered = 0;
    u.InfGunSlot = u.GunTask[0].GunSlot;
    u.InfAmmo = u.GunTask[0].AmmoKind;
    ClearUnitRoutes(&u, 1);
  }
  const int32_t t = u.GunTask[0].Target;
  const int slot = u.InfGunSlot;
  if (t < 0 && (t & 0xFF) < MAXUNIT) {
    const TUnit& target = _Unit[t & 0xFF];
    // Both conditions must hold for the unit to stop and fire. Otherwise it walks to where the
    // target stood when the route was set, and takes a new position only when that route runs out.
    if (CellObjectCover(&u) == 0x7FFFFFFF && IsTargetSpotted(&u, t)) {
      ClearUnitRoutes(&u, 1);
      holdForShot(u);
      if (u.FireStanceCode) u.StanceCode = u.FireStanceCode;
      if (slot >= 0 && slot < 5) {
        u.SlotOrder[slot] = t;
        u.WantedAmmo[slot] = u.InfAmmo;
      }
    } else if (routeEmpty(u, kRouteList)) {
      SetUnitDestination(&u, target.PosX, target.PosY, 0, -1, -1, 0);
    }
  }
  if (IsOutOfAmmo(&u, slot, u.InfAmmo) || !liveUnitTarget(u)) u.TargetPrio = 20;
  return Next::Done;
}

Next infEvade(TUnit& u) {
  if (u.StateEntered) {
    u.StateEntered = 0;
    const int32_t t = u.GunTask[0].Target;
    int32_t x = 0, y = 0;
    const TUnit* other = t < 0 && (t & 0xFF) < MAXUNIT ? &_Unit[t & 0xFF] : nullptr;
    ClearUnitRoutes(&u, 1);
    // The narrow setting 0x1800 is tried first, and 0x8000 only if it finds nothing.
    if (other && (FindEvadePos(&u, other, &x, &y, 0x1800) || FindEvadePos(&u, other, &x, &y, 0x8000)))
      SetUnitDestination(&u, x, y, 0, -1, -1, 0);
    else
      u.EvadeFailed = 1;
  }
  if (routeEmpty(u, kRouteList)) u.TargetPrio = 20;
  return Next::Done;
}

// The stage is kept on the target: 0 while closing in, 1 once attacked, 2 while the attacker pulls
// away. The attack and the withdrawal fall in separate ticks, and the task ends when the
// withdrawal route is empty.
Next infCloseCombat(TUnit& u) {
  const int32_t t = u.GunTask[0].Target;
  if (t >= 0 || (t & 0xFF) >= MAXUNIT) {
    u.TargetPrio = 20;
    return Next::Done;
  }
  TUnit& target = _Unit[t & 0xFF];
  if (u.StateEntered) {
    u.StateEntered = 0;
    ClearUnitRoutes(&u, 1);
    SetUnitDestination(&u, target.PosX, target.PosY, 0, -1, -1, 0);
    target.CloseCombatStage = 0;
  }
  if (target.CloseCombatStage == 0 && UnitPairDistance(&u, &target) < 20) {
    CloseCombatAttack(&u, &target);
    target.CloseCombatStage = 1;
  } else if (target.CloseCombatStage == 1) {
    ClearUnitRoutes(&u, 1);
    int32_t x = 0, y = 0;
    if (FindEvadePos(&u, &target, &x, &y, 0x8000)) SetUnitDestination(&u, x, y, 0, -1, -1, 0);
    target.CloseCombatStage = 2;
  }
  if (target.CloseCombatStage == 2 && routeEmpty(u, kRouteList)) u.TargetPrio = 20;
  return Next::Done;
}

Next evadeUnit(TUnit& u) {
  // Read before it is cleared, since the step needs to know whether this is the first tick of the
  // state.
  const bool entry = u.StateEntered != 0;
  u.StateEntered = 0;
  EvadeUnitStep(&u, entry);
  return Next::Done;
}

// The bare numbers are positions in kStateNames. States without a case, and -1 for no request, do
// nothing and end the tick.
Next runHandler(TUnit& u, TPlatoon& p) {
  switch (u.CurPlatoonState) {
    case PS_IDLE: return idle(u, p);
    case PS_MOVE: return move(u, p);
    case PS_DEFEND_MOVE_TO_AREA: return defendMoveToArea(u, p);
    case PS_INIT_DEFEND: return initDefend(u, p);
    case PS_INIT_MOVE: return initMove(u, p);
    case PS_MOVE_NORMAL: return gunReadyOrDone(u);
    case PS_COVER_POS: return coverPos(u);
    case PS_PINNED:
    case PS_PANIC_WAIT: return pinned(u);
    case PS_MOVE_SBS:
    case PS_MOVE_SCOUT: return bounding(u, p);
    case PS_INIT_PANIC: return initPanic(u);
    case PS_PANIC_MOVE: return panicMove(u);
    case PS_DEFEND: return defend(u, p);
    case PS_FOLLOW_LEADER: return followLeader(u);
    case PS_STRONG_POINTS: return strongPoints(u, p);
    case PS_FOLLOW_LEADER_DEFEND: return followLeaderDefend(u, p);
    case PS_WINGMEN_GOTO: return wingmenGoto(u);
    case 3: return infEngageOther(u);
    case 7: return shotAtUnit(u);
    case 15: return searchFireLine(u);
    case 16: return engageIdle(u);
    case 19: return shotWithoutFireLine(u);
    case 26: return shotStepByStep(u);
    case 27: return infEngageTank(u);
    case 28: return shotAlignHull(u);
    case 29: return shot(u);
    case 31: return infEvade(u);
    case 32: return infCloseCombat(u);
    case 44: return lineUp(u);
    case 46: return evadeUnit(u);
    default: return Next::Done;
  }
}

void preamble(TUnit& u, TPlatoon& p) {
  if (!u.InFormation || isLeader(u)) u.FollowLineValid = 0;
  // Written again each tick, so the slot the player has claimed stays on hold whatever the last
  // tick put there.
  if (u.PlayerFireOrder && u.FireOrderSlot >= 0 && u.FireOrderSlot < 5) u.SlotOrder[u.FireOrderSlot] = HOLD_ORDER;
  if (u.PendingMgTarget < 0) {
    u.SlotOrder[1] = u.PendingMgTarget;
    u.WantedAmmo[1] = AMMO_MG;
    u.OnTarget[1] = 1;
  } else {
    u.OnTarget[1] = 0;
  }
}

void considerWithdraw(TUnit& u, TPlatoon& p) {
  if (!isLeader(u) || p.Withdrawing || p.CurScript < 0) return;
  // A platoon that began with 5 units qualifies at 2 or fewer. Starting strengths above 8 are read
  // as 8 to stay inside the table.
  if (p.UnitCnt > kHalfOf[p.UnitCntStart > 8 ? 8 : p.UnitCntStart]) return;
  const int row = ChooseWithdrawRow(&p);
  // Withdrawing stays 0 when no row is found, so the leader tries again next tick.
  if (row == -1) return;
  p.WithdrawRow = static_cast<int8_t>(row);
  p.Withdrawing = 1;
}

}  // namespace

int InitPlatoonStateNames() {
  for (int i = 0; i < 47; ++i)
    std::snprintf(_PlatoonStateToString[i], sizeof _PlatoonStateToString[i], "%s", kStateNames[i]);
  return 0;
}

void PlatoonState() {
  TUnit* unit = CurrentUnit;
  TPlatoon* platoon = CurrentPlatoon;
  if (!unit || !platoon) return;
  TUnit& u = *unit;
  TPlatoon& p = *platoon;
  preamble(u, p);
  // The player's own unit gets its gun order and aim but skips the state machine.
  if (u.PlayerUnit) {
    if (u.GunTask[1].Target) LoadGunTaskIntoSlot(&u, 1);
    PrepareAim(&u);
    return;
  }
  considerWithdraw(u, p);
  CheckReservedPositions(&u);
  // Must run before the halt request is cleared: PrepareAim reads last tick's value to tell
  // whether a hull-aimed unit is standing.
  PrepareAim(&u);
  u.HaltRequest[2] = 0;
  u.FollowLock = 0;
  // The limit ends the tick even if handlers keep answering Redispatch.
  for (int guard = 0; guard < 64; ++guard) {
    int slot = -1;
    const int request = highestRequest(u, slot);
    const bool forced = slot >= 0 && u.StateRequestForce[slot];
    // A request takes over the state only when it changes or is forced. An unchanged init-move
    // request thus lets the handlers advance to move and then follow-leader without being pulled
    // back to the start.
    if (request != u.RequestedState || forced) {
      u.CurPlatoonState = request;
      u.RequestedState = request;
      u.RequestChanged = 1;
      if (slot >= 0) u.StateRequestForce[slot] = 0;
    }
    // Forcing an unchanged state sets StateEntered but not StateSwitched, so just the handlers
    // that test StateEntered redo their setup.
    if (u.CurPlatoonState != u.PrevState || forced) u.StateEntered = 1;
    if (u.CurPlatoonState != u.PrevState) {
      u.PrevState = u.CurPlatoonState;
      u.StateSwitched = 1;
    }
    if (runHandler(u, p) == Next::Done) break;
  }
  u.LogState = u.CurPlatoonState;
  u.LogPrevState = u.PrevState;
  u.LogRequest = u.RequestedState;
}

// Deals with smoke in task 1 alone. If the gun is laid and loaded with smoke it posts the shot
// state and returns 1; otherwise it asks for smoke and returns 0, so callers keep polling.
int CheckGunReadyToFire(TUnit* unit) {
  const TGunTask& t = unit->GunTask[1];
  if (!t.Target || t.AmmoKind != AMMO_SMOKE) return 0;
  const int g = t.GunSlot;
  if (g < 0 || g >= 5) return 0;
  if (unit->OnTarget[g] && unit->Loaded[g] && unit->WantedAmmo[g] == AMMO_SMOKE) {
    unit->StateRequest[2] = unit->Type && unit->Type->MountKind != 0 ? PS_SHOT_ALIGN_HULL : PS_SHOT;
    unit->ActiveGunTask = 1;
    return 1;
  }
  unit->WantedAmmo[g] = AMMO_SMOKE;
  return 0;
}

void LoadGunTaskIntoSlot(TUnit* unit, int task) {
  if (task < 0 || task > 1) return;
  const TGunTask& t = unit->GunTask[task];
  const int32_t target = t.Target;
  // The cast stops a negative value from spreading its sign: -1 is stored as 65535.
  const int32_t orderY = static_cast<uint16_t>(t.OrderY);
  // Against infantry in range, gun slot 2 is given the same target with machine-gun ammunition, in
  // addition to the task's own slot. If the task itself uses slot 2, the writes at the end win.
  if ((target & TARGET_UNIT) && !unit->PlayerUnit && (t.AmmoKind == 1 || t.AmmoKind == 3) && unit->Gun[2] &&
      unit->Ammo[2][5]) {
    const int index = target & 0xFF;
    const TUnit& other = _Unit[index % MAXUNIT];
    const int kind = kindOf(other);
    // The distance sits in bits 4 to 15 of the entry: 0x0C85 gives 0xC8, or 200.
    const int32_t distance = (_SpottingMatrix2[UnitIndex(unit)][index % MAXUNIT] >> 4) & 0xFFF;
    if ((kind == KIND_INFANTRY || kind == KIND_FOOT) && unit->Ammo[2][5]->Range > distance) {
      unit->SlotOrder[2] = target;
      unit->SlotOrderY[2] = orderY;
      unit->WantedAmmo[2] = AMMO_MG;
    }
  }
  const int g = t.GunSlot;
  if (g < 0 || g >= 5) return;
  unit->SlotOrder[g] = target;
  unit->SlotOrderY[g] = orderY;
  unit->WantedAmmo[g] = t.AmmoKind;
}

int PrepareAim(TUnit* unit) {
  unit->AimTask[0] = unit->AimTask[1] = -1;
  if (unit->MoraleState == 2 || (!unit->GunTask[0].Target && !unit->GunTask[1].Target)) {
    unit->TurretAim[0] = unit->TurretAim[1] = unit->TurretAim[2] = 0;
    return 0;
  }
  // Task 1 goes before task 0 whenever it has a target.
  const int task = unit->GunTask[1].Target ? 1 : 0;
  const int g = unit->GunTask[task].GunSlot;
  const int mount = unit->Type ? unit->Type->MountKind : 0;
  if (mount == 1 || mount == 2) {
    // With mount kinds 1 and 2 the aim task is handed out only while the unit has no route or is
    // halted, so aiming does not compete with driving.
    if (routeEmpty(*unit, kRouteList) || unit->HaltRequest[2]) unit->AimTask[0] = static_cast<int8_t>(task);
  } else if (mount == 0 && g != 1) {
    unit->AimTask[1] = static_cast<int8_t>(task);
  }
  const int32_t target = unit->GunTask[task].Target;
  if (target < 0 && (target & 0xFF) < MAXUNIT && g >= 0 && g < 5) {
    int32_t x = 0, y = 0, z = 0;
    ChooseAimPoint(unit, &_Unit[target & 0xFF], g, &x, &y, &z);
    // Zero here means there was no aim point before. The offset is the heading turned by half a
    // circle with 16-bit wrap: 0x9000 becomes 0x1000.
    if (unit->TurretAim[0] == 0) {
      unit->TurretFree = 0;
      unit->TurretOffset = static_cast<int16_t>(unit->Heading + 0x8000);
    }
    unit->TurretAim[0] = x, unit->TurretAim[1] = y, unit->TurretAim[2] = z;
  }
  return task;
}

// Returns 1 only when a strong point was taken. A formation place also returns 0, so 0 does not
// mean that the unit has no destination.
int MoveToArea(TUnit* unit, int area, int mode) {
  // The old reservation is given up before anything else, even if the area then proves invalid.
  if (StrongPoint && unit->ReservedStrongPoint < MAXSTRONGPOINT) {
    StrongPoint[unit->ReservedStrongPoint].Occupied = 0;
    StrongPoint[unit->ReservedStrongPoint].Reached = 0;
  }
  if (area < 0 || !IsNamedArea(area)) return 0;
  mode &= 3;
  if (mode == 0) return 0;
  if (mode == 1 || mode == 3) {
    const int s = FindNearestStrongPoint(area, unit);
    if (s >= 0) {
      TStrongPoint& sp = StrongPoint[s];
      unit->ReservedStrongPoint = static_cast<uint8_t>(s);
      sp.Occupied = 1;
      ClearUnitRoutes(unit, 1);
      // Already in the strong point's cell: the reservation stands and no route is needed.
      if ((unit->PosX >> 16) == (sp.X >> 16) && (unit->PosY >> 16) == (sp.Y >> 16)) return 1;
      if (kindOf(*unit) == KIND_INFANTRY) {
        SetUnitDestination(unit, sp.X, sp.Y, 0, -1, -1, 0);
      } else {
        const int i = sp.Heading >> 5;
        SetUnitDestination(unit, sp.X + 4 * _mg.SinTab[i], sp.Y + 4 * _mg.CosTab[i], 0, sp.X, sp.Y, 0);
      }
      unit->RouteRestart = 1;
      unit->InFormation = 0;
      unit->DriveMode = 1;
      return 1;
    }
    // Mode 1 ends here without a strong point; modes 2 and 3 go on to a place in formation.
    if (mode == 1) return 0;
  }
  ClearUnitRoutes(unit, 1);
  int32_t cx, cy;
  AreaCentre(area, cx, cy);
  const int nation = unit->Nation & 1;
  const int32_t bx = _mg.BorderX[nation], by = _mg.BorderY[nation];
  int32_t xs[8] = {}, ys[8] = {};
  // Without a valid platoon the offsets stay 0 and the unit heads for the area centre.
  if (_Platoon && unit->Platoon < MAXPLATOON) FormationOffsets(&_Platoon[unit->Platoon], bx, by, cx, cy, xs, ys, 0.0f, 0.0f);
  const int place = unit->PlaceInPlatoon & 7;
  const int32_t sx = cx + xs[place], sy = cy + ys[place];
  const float dx = static_cast<float>(cx - bx), dy = static_cast<float>(cy - by);
  const float len = std::sqrt(dx * dx + dy * dy);
  // Unit vector from the nation's border point to the area centre, or 0 if the two coincide. With
  // 3 cells in x and 4 in y it is 0.6 and 0.8, so the 2-cell step below adds 1.2 and 1.6 cells.
  const float nx = len > 0.0f ? dx / len : 0.0f, ny = len > 0.0f ? dy / len : 0.0f;
  SetUnitDestination(unit, sx + static_cast<int32_t>(nx * 0x20000), sy + static_cast<int32_t>(ny * 0x20000), 0, sx, sy, 0);
  unit->RouteRestart = 1;
  unit->InFormation = 0;
  unit->DriveMode = 1;
  return 0;
}
