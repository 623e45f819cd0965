/*
 * Turns the player's numbered commands into order fields on unit records and into messages.
 * AICommand finds the player's platoon and picks a handler, which first goes through its refusals,
 * then posts the confirmation and then writes the fields. Member 0 is the player's own unit, and
 * the members after it are wingmen, who take an order while their Selected flag is set. Target and
 * order point come from _mg and must be filled in before the command arrives. PlatoonOrderMode and
 * SelectedPlatoon carry over from one command to the next and turn a halt or move-on into an order
 * for a whole platoon.
 */
#include "Orders.h"

#include <cstring>

#include "ai/units/Formation.h"
#include "ai/units/WayPoints.h"
#include "ai/world/Language.h"
#include "ai/world/Weapons.h"

// Exports a second name for the same function body. The attribute takes the linker's name for the
// function, so the aliased function needs C linkage and must be defined in this source file.
#define AI_ALIAS(name) __attribute__((alias(#name))) BR_EXPORT

// While 1, the next halt or move-on goes to SelectedPlatoon instead of the selected wingmen. That
// order or selecting a wingman ends it.
int32_t PlatoonOrderMode = 0;
// Index of the platoon that platoon order mode acts on; at -1 the mode cannot be entered.
int32_t SelectedPlatoon = 0;

namespace {

constexpr int CAT_INFO = 3, CAT_AMMO = 5, CAT_REFUSED = 6, CAT_SELECTION = 7;
constexpr int STATE_FOLLOW_LEADER = 34, STATE_WINGMEN_GOTO = 40;
// An order target is a bit code: the top bit means a unit whose index is in the low byte, the next
// bit a position, and 0 no target. 0x80000005 is unit 5.
constexpr int32_t TARGET_UNIT = static_cast<int32_t>(0x80000000u), TARGET_POSITION = 0x40000000;
constexpr int HALT = 3;
constexpr int AMMO_NONE = 7;

struct FormationOrder {
  int code, formation, message;
};
// Command code, formation number and message: command 4 sets formation 0 and posts 404.
constexpr FormationOrder kFormationOrders[] = {{1, 3, 401}, {2, 1, 402}, {3, 2, 403}, {4, 0, 404},
                                               {50, 6, 405}, {51, 7, 406}, {52, 8, 407}};

void say(int category, int id, int p1 = 0) { SendGameMessage(category, 0, id, 0, p1); }

// Null unless the tables exist, the index is in range and the platoon has a member, so the
// handlers can use member 0 without a test.
TPlatoon* playerPlatoon() {
  if (!_Platoon || !_Unit || _PlayerPlatoon < 0 || _PlayerPlatoon >= MAXPLATOON) return nullptr;
  TPlatoon& p = _Platoon[_PlayerPlatoon];
  return p.UnitCnt ? &p : nullptr;
}
TUnit& member(const TPlatoon& p, int m) { return _Unit[p.Member[m] % MAXUNIT]; }
int memberCount(const TPlatoon& p) { return p.UnitCnt > 8 ? 8 : p.UnitCnt; }
int startCount(const TPlatoon& p) { return p.UnitCntStart > 8 ? 8 : p.UnitCntStart; }
bool bit(int8_t cache, int b) { return (cache >> b) & 1; }

// The attack point shares its words with the aim records.
int32_t& orderPosX(TUnit& u) { return u.AimRecord[0][4]; }
int32_t& orderPosY(TUnit& u) { return u.AimRecord[1][4]; }

// Returns true when the order must be dropped. Without CanCommand that happens silently; the two
// status bits post their reason first.
bool commandRefused(const TUnit& player) {
  if (!player.CanCommand) return true;
  if (bit(player.StatusCache[2], 0)) return say(CAT_REFUSED, 630), true;
  if (bit(player.StatusCache[2], 2)) return say(CAT_REFUSED, 696), true;
  return false;
}

bool protectionRefused(const TUnit& player) {
  if (!(player.ZoneFlags & 0x80)) return false;
  say(CAT_REFUSED, 458);
  return true;
}

// The bits stand for the places at the start, not the current ones, so a wingman keeps his number
// after losses. Starting places 1 and 3 give 2 + 8 = 10. The loop leaves out member 0.
uint32_t selectionSet(const TPlatoon& p) {
  uint32_t set = 0;
  for (int m = 1; m < memberCount(p); ++m)
    if (member(p, m).Selected) set |= 1u << member(p, m).PlaceInPlatoonStart;
  return set;
}

// The selected wingmen's bit set; 0 after the none-selected refusal.
uint32_t selectionOrRefuse(const TPlatoon& p) {
  const uint32_t set = selectionSet(p);
  if (!set) say(CAT_REFUSED, 536);
  return set;
}

// Selected is read just before each call, so f may clear the flag of the unit it is given. The
// member index is passed along for per-member arrays such as the offsets in gotoPoint.
template <class F>
void forSelected(TPlatoon& p, F f) {
  for (int m = 1; m < memberCount(p); ++m)
    if (member(p, m).Selected) f(member(p, m), m);
}

// Judges the wanted ammunition, not the loaded one. Kind 7 is refused with 467, an empty kind 3
// with 970 + 3 = 973. Other values outside 0 to 5, or a kind without a record, are let through.
bool gunRefused(TUnit& player, int slot) {
  const int kind = player.WantedAmmo[slot];
  if (kind == AMMO_NONE) return say(CAT_AMMO, 467), true;
  if (kind < 0 || kind > 5) return false;
  const uint32_t record = player.Ammo[slot][kind].off;
  if (record && IsOutOfAmmo(&player, slot, kind)) return say(CAT_AMMO, 970 + kind, static_cast<int>(record)), true;
  return false;
}

void requestForced(TUnit& u, int state) {
  u.StateRequest[0] = state;
  u.StateRequestForce[0] = 1;
}

// Applies to the whole platoon, the player's unit included, whatever is selected.
void formation(TPlatoon& p, const FormationOrder& order) {
  if (commandRefused(member(p, 0))) return;
  say(CAT_INFO, order.message);
  p.Formation = static_cast<uint8_t>(order.formation);
  for (int m = 0; m < memberCount(p); ++m) {
    TUnit& u = member(p, m);
    u.JoiningFormation = 1;
    u.OrderActive = 1;
    // Drops the point of an earlier goto order, which would otherwise stay in the unit.
    u.GotoX = u.GotoY = 0;
    requestForced(u, STATE_FOLLOW_LEADER);
    u.HaltRequest[0] = 0;
    // Reads the platoon's Formation, so it has to come after the assignment above.
    SetFormationDriveMode(&u);
  }
}

// Toggles one wingman by his starting number and leaves platoon order mode. The search runs over
// the starting strength, so a lost wingman can still be found and reported: state 0 is passed over
// silently, other states but 1 post 539.
void selectWingman(TPlatoon& p, int n) {
  PlatoonOrderMode = 0;
  for (int m = 1; m < startCount(p); ++m) {
    TUnit& u = member(p, m);
    if (u.PlaceInPlatoonStart != n) continue;
    if (u.State == 0) return;
    if (u.State != 1) return say(CAT_REFUSED, 539, n);
    u.Selected = !u.Selected;
    const uint32_t set = selectionSet(p);
    if (!set) say(CAT_REFUSED, 536);
    else say(CAT_SELECTION, 400, static_cast<int>(set));
    return;
  }
}

// Clears the selection, since the next order is meant for the platoon and not for single wingmen.
void platoonOrderMode(TPlatoon& p) {
  if (SelectedPlatoon == -1) return;
  PlatoonOrderMode = 1;
  say(CAT_SELECTION, 410);
  for (int m = 1; m < startCount(p); ++m) member(p, m).Selected = 0;
}

// Asks for a shot without a target; the slot tells which gun.
void fireAtOnce(TUnit& player, int slot) {
  if (gunRefused(player, slot)) return;
  player.PlayerFireOrder = 1;
  player.OrderPending = 1;
  player.FireOrderSlot = static_cast<int8_t>(slot);
}

void holdFire(TPlatoon& p) {
  if (commandRefused(member(p, 0))) return;
  // The set is taken before the loop, because the loop clears the flags it is built from.
  const uint32_t set = selectionOrRefuse(p);
  if (!set) return;
  say(CAT_INFO, 413, static_cast<int>(set));
  forSelected(p, [](TUnit& u, int) {
    u.LastOrder = 13;
    u.Selected = 0;
    u.OrderActive = 1;
    u.ShownOrder = 13;
    u.FireMode = 2;
    u.GotoThenMode = 2;
    u.OrderMode = 2;
  });
}

// The counterpart of holdFire: the three modes become 6 instead of 2. It is refused outright when
// MultiPlayerNoSpotting is set.
void fireAtWill(TPlatoon& p) {
  if (_mg.MultiPlayerNoSpotting) return say(CAT_REFUSED, 484);
  TUnit& player = member(p, 0);
  if (protectionRefused(player) || commandRefused(player)) return;
  const uint32_t set = selectionOrRefuse(p);
  if (!set) return;
  say(CAT_INFO, 414, static_cast<int>(set));
  forSelected(p, [](TUnit& u, int) {
    u.GotoThenMode = 6;
    u.OrderMode = 6;
    u.LastOrder = 14;
    u.Selected = 0;
    u.OrderActive = 0;
    u.FireMode = 6;
    u.ShownOrder = 14;
    u.RouteOption = 0;
  });
}

bool isUnitTarget(int32_t t) { return (t & TARGET_UNIT) != 0; }
bool isPositionTarget(int32_t t) { return (t & TARGET_POSITION) != 0; }

// Sends the selected wingmen against a unit or a position. A wingman who is himself the target is
// deselected first; if he was the only one selected, the order ends without a message, otherwise
// the rest carry on.
void attack(TPlatoon& p) {
  const int32_t target = _mg.OrderTarget;
  if (isUnitTarget(target)) {
    const int index = target & 0xFF;
    bool others = false, selfSelected = false;
    forSelected(p, [&](TUnit& u, int) {
      if (UnitIndex(&u) == index) selfSelected = true;
      else others = true;
    });
    if (selfSelected) {
      _Unit[index % MAXUNIT].Selected = 0;
      if (!others) return;
    }
  }
  TUnit& player = member(p, 0);
  if (protectionRefused(player) || commandRefused(player)) return;
  const uint32_t set = selectionOrRefuse(p);
  if (!set) return;
  if (!isUnitTarget(target) && !isPositionTarget(target)) return say(CAT_REFUSED, 533);
  say(CAT_INFO, isUnitTarget(target) ? 418 : 419, static_cast<int>(set));
  forSelected(p, [&](TUnit& u, int) {
    ClearUnitRoutes(&u, 1);
    if (isUnitTarget(target)) {
      // Keeps a unit from being given itself as target.
      if ((target & 0xFF) != UnitIndex(&u)) {
        u.OrderTarget = target;
        u.LastOrder = 18;
        u.GotoThenMode = u.OrderMode = 3;
      }
    } else {
      // A position gets order number 42 instead of 18, and its coordinates go into the unit
      // because the target code holds only the position bit.
      u.LastOrder = 42;
      u.OrderTarget = TARGET_POSITION;
      orderPosX(u) = _mg.OrderPointX;
      orderPosY(u) = _mg.OrderPointY;
      u.GotoThenMode = u.OrderMode = 3;
    }
    // Replaces the mode 2 that an earlier hold-fire order may have left.
    u.FireMode = 6;
    u.OrderActive = 0;
    u.RouteOption = 0;
    u.Selected = 0;
  });
}

// Saves the flags by member index and writes 0 beyond the current members. An empty selection is
// stored as well and reported with -1.
void storeSelection(TPlatoon& p, int k) {
  for (int m = 0; m < 8; ++m) p.SelectionMemory[k][m] = m < memberCount(p) ? member(p, m).Selected : 0;
  const uint32_t set = selectionSet(p);
  if (!set) {
    say(CAT_REFUSED, 536);
    return say(CAT_SELECTION, 428, -1);
  }
  say(CAT_SELECTION, 428, static_cast<int>(set));
}

// Replaces the current selection rather than adding to it; an empty memory therefore deselects
// everyone.
void recallSelection(TPlatoon& p, int k) {
  for (int m = 0; m < memberCount(p); ++m) member(p, m).Selected = p.SelectionMemory[k][m];
  const uint32_t set = selectionSet(p);
  if (!set) {
    say(CAT_REFUSED, 536);
    return say(CAT_SELECTION, 400, -1);
  }
  say(CAT_SELECTION, 400, static_cast<int>(set));
}

void gotoPoint(TPlatoon& p) {
  TUnit& player = member(p, 0);
  if (commandRefused(player)) return;
  if (!isPositionTarget(_mg.OrderTarget)) return say(CAT_REFUSED, 537);
  const uint32_t set = selectionOrRefuse(p);
  if (!set) return;
  say(CAT_INFO, 429, static_cast<int>(set));
  const int32_t x = _mg.OrderPointX, y = _mg.OrderPointY;
  int32_t xs[8] = {}, ys[8] = {};
  int selected = 0;
  forSelected(p, [&](TUnit&, int) { ++selected; });
  // A single wingman goes to the exact point, as his offsets stay 0. Two or more are spread around
  // it, with offsets indexed by member, so that they do not share one destination.
  if (selected >= 2) FormationOffsets(&p, player.PosX, player.PosY, x, y, xs, ys, 0.0f, -40.0f);
  forSelected(p, [&](TUnit& u, int m) {
    u.RouteOption = 0;
    u.GotoX = x + xs[m];
    u.GotoY = y + ys[m];
    // Forces the state change through request slot 0.
    requestForced(u, STATE_WINGMEN_GOTO);
    u.OrderMode = 2;
    u.HaltRequest[0] = 0;
    u.LastOrder = 29;
    u.Selected = 0;
  });
}

// Halt and move-on share this path. Wingmen stay selected afterwards, unlike with the other
// wingman orders, so a halt can be followed by a move-on without selecting again.
void haltOrMoveOn(TPlatoon& p, bool halt) {
  if (commandRefused(member(p, 0))) return;
  if (PlatoonOrderMode) {
    if (SelectedPlatoon >= 0 && SelectedPlatoon < MAXPLATOON) {
      TPlatoon& target = _Platoon[SelectedPlatoon];
      // Halt adds its two bits to those already set, move-on clears the whole byte: 4 becomes 7,
      // then 0.
      target.HaltAll = halt ? static_cast<uint8_t>(target.HaltAll | HALT) : 0;
    }
    say(CAT_INFO, halt ? 411 : 412);
    // The mode lasts for one order, even if the platoon index was out of range.
    PlatoonOrderMode = 0;
    return;
  }
  const uint32_t set = selectionOrRefuse(p);
  if (!set) return;
  say(CAT_INFO, halt ? 430 : 431, static_cast<int>(set));
  forSelected(p, [&](TUnit& u, int) {
    u.HaltRequest[0] = static_cast<int8_t>(halt ? HALT : 0);
    u.LastOrder = static_cast<uint8_t>(halt ? 30 : 31);
  });
}

// Switches between modes 2 and 6. With the status bit set the mode is forced to 2, so it cannot be
// switched to 6.
void playerFireMode(TUnit& player) {
  if (bit(player.StatusCache[2], 2)) {
    say(CAT_REFUSED, 692);
    player.FireMode = 2;
  } else if (player.FireMode == 2) {
    say(CAT_AMMO, 439);
    player.FireMode = 6;
  } else {
    say(CAT_AMMO, 440);
    player.FireMode = 2;
  }
}

// Code 34 uses gun slot 0, code 35 slot 2. Slot 0 is blocked by the first status bit with or
// without a target, while for slot 2 the status bits matter only with a target. What follows
// depends on the target: a unit, a position, or none.
void crewFires(TUnit& player, int code) {
  const int slot = code == 34 ? 0 : 2;
  const int32_t target = _mg.OrderTarget;
  if (protectionRefused(player)) return;
  if (code == 34) {
    if (bit(player.StatusCache[9], 0)) return say(CAT_REFUSED, 642);
    if (target && bit(player.StatusCache[9], 2)) return say(CAT_REFUSED, 690);
  } else if (target) {
    if (bit(player.StatusCache[10], 0)) return say(CAT_REFUSED, 649);
    if (bit(player.StatusCache[9], 2)) return say(CAT_REFUSED, 691);
  }
  if (gunRefused(player, slot)) return;
  // Pointing at the player's own tank is handled like having no target.
  const bool ownTank = isUnitTarget(target) && (target & 0xFF) == UnitIndex(&player);
  auto order = [&](int lastOrder, int32_t code32) {
    player.LastOrder = static_cast<uint8_t>(lastOrder);
    player.OrderTarget = code32;
    player.OrderPending = 1;
    player.FireOrderSlot = static_cast<int8_t>(slot);
    player.OrderActive = 0;
    player.OrderMode = 4;
  };
  if (isUnitTarget(target) && !ownTank) {
    // Repeating the slot 2 order on the same target posts no second confirmation; slot 0 confirms
    // each time.
    if (slot == 0 || target != player.LastMgTarget) say(CAT_INFO, 425);
    if (slot == 2) player.LastMgTarget = target;
    order(code, target);
  } else if (isPositionTarget(target)) {
    say(CAT_INFO, 425);
    order(42, TARGET_POSITION);
    orderPosX(player) = _mg.OrderPointX;
    orderPosY(player) = _mg.OrderPointY;
  } else if (target == 0 || ownTank) {
    // Without a target the shot is requested at once, so an unloaded slot 0 only reports what it
    // is waiting for: wanted kind 2 posts 962.
    if (slot == 0 && !player.Loaded[0]) {
      const int kind = player.WantedAmmo[0];
      const int record = kind >= 0 && kind <= 5 ? static_cast<int>(player.Ammo[0][kind].off) : 0;
      return say(CAT_AMMO, 960 + kind, record);
    }
    player.PlayerFireOrder = 1;
    player.OrderPending = 1;
    player.FireOrderSlot = static_cast<int8_t>(slot);
    player.OrderActive = 0;
  } else {
    say(CAT_REFUSED, 533);
  }
}

// Withdraws the pending order and wipes the gun tasks, so that fire already under way is dropped
// along with it.
void ceaseFire(TUnit& player) {
  if (_mg.MultiPlayerNoSpotting) return say(CAT_REFUSED, 484);
  if (protectionRefused(player)) return;
  if (bit(player.StatusCache[9], 0)) return say(CAT_REFUSED, 642);
  if (bit(player.StatusCache[9], 2)) return say(CAT_REFUSED, 690);
  say(CAT_INFO, 436);
  player.OrderPending = 0;
  player.LastOrder = 14;
  player.OrderActive = 0;
  player.OrderMode = 5;
  std::memset(static_cast<void*>(player.GunTask), 0, sizeof player.GunTask);
}

void toggleTimeScale() {
  if (!_ai.ToggleTimeScale) return;
  // Any scale other than 100 goes back to 100, so the first press always leaves a compressed or
  // odd value.
  _mg.TimeScale = _mg.TimeScale == 100 ? 500 : 100;
}

// Moves in steps of 0.5 between 1.0 and 3.0, and reports the value even when the limit stops the
// change. The message gets the spacing times 25, cut to a whole number: 1.0 gives 25, 1.5 gives
// 37, 3.0 gives 75.
void spacing(bool wider) {
  if (wider && FormationSpacing < 3.0f) FormationSpacing += 0.5f;
  if (!wider && FormationSpacing > 1.0f) FormationSpacing -= 0.5f;
  say(CAT_INFO, 547, static_cast<int>(FormationSpacing * 25.0f));
}

}  // namespace

// Must run after _PlayerPlatoon is set, since it copies that index.
void ResetOrders() {
  PlatoonOrderMode = 0;
  // Platoon order mode acts on the player's own platoon until another is chosen.
  SelectedPlatoon = _PlayerPlatoon;
}

// A kind that differs from the loaded one is only noted as wanted, without a message. Choosing the
// loaded kind again changes nothing and reports its state: for kind 2, 932 when the slot is loaded
// and 952 when not. Slot 4 is not reported. The value is returned in every case.
int CmdSelectAmmo(TUnit* unit, int slot, int value) {
  if (!unit || slot < 0 || slot > 4) return value;
  if (unit->LoadedAmmo[slot] != value) {
    unit->WantedAmmo[slot] = static_cast<int8_t>(value);
  } else if (unit->PlayerUnit && slot != 4) {
    const int record = value >= 0 && value <= 5 ? static_cast<int>(unit->Ammo[slot][value].off) : 0;
    say(CAT_AMMO, (unit->Loaded[slot] ? 930 : 950) + value, record);
  }
  return value;
}

void SetTimeCompression(int on) {
  if (_ai.ToggleTimeScale) _mg.TimeScale = on ? 500 : 100;
}

int HasPartFlag2(const TUnit* unit) { return bit(unit->StatusCache[2], 1); }

// Despite the name, 1 means refused and 0 means the crew can act. The tests and messages match
// those of commandRefused.
int CheckCrewCanAct(const TUnit* unit) {
  if (!unit->CanCommand) return 1;
  if (bit(unit->StatusCache[2], 0)) return say(CAT_REFUSED, 630), 1;
  if (bit(unit->StatusCache[2], 2)) return say(CAT_REFUSED, 696), 1;
  return 0;
}

// Returns 1 for refused as well. The second status bit is tested only when flag is set.
int CheckGunnerCanAct(const TUnit* unit, int flag) {
  if (bit(unit->StatusCache[9], 0)) return say(CAT_REFUSED, 642), 1;
  if (flag && bit(unit->StatusCache[9], 2)) return say(CAT_REFUSED, 690), 1;
  return 0;
}

// Mode 1 is for the leader and units out of formation. A wingman in formation gets 3 for formation
// 0 and 2 for the others; without a valid platoon, formation 0 is assumed.
void SetFormationDriveMode(TUnit* unit) {
  const bool wingman = unit->PlaceInPlatoon != 0 && unit->InFormation;
  const int formation = unit->Platoon < MAXPLATOON && _Platoon ? _Platoon[unit->Platoon].Formation : 0;
  unit->DriveMode = static_cast<uint8_t>(wingman ? (formation != 0 ? 2 : 3) : 1);
}

// Formation codes are looked up in their table first, the rest go through the switch, and unknown
// codes do nothing. Without a usable player platoon every command is dropped.
void AICommand(int32_t code) {
  TPlatoon* pp = playerPlatoon();
  if (!pp) return;
  TPlatoon& p = *pp;
  TUnit& player = member(p, 0);
  for (const auto& f : kFormationOrders)
    if (f.code == code) return formation(p, f);
  switch (code) {
    // Consecutive codes become an index by subtraction: 5 to 8 are wingmen 1 to 4, 22 to 24 and 25
    // to 27 are memories 0 to 2, and 37 to 41 are ammunition kinds 0 to 4.
    case 5: case 6: case 7: case 8: selectWingman(p, code - 4); break;
    case 9: platoonOrderMode(p); break;
    case 10: fireAtOnce(player, 4); break;
    case 43: fireAtOnce(player, 1); break;
    case 11: CmdSelectAmmo(&player, 4, 1); break;
    case 12: CmdSelectAmmo(&player, 4, 4); break;
    case 13: holdFire(p); break;
    case 14: fireAtWill(p); break;
    case 18: attack(p); break;
    case 22: case 23: case 24: storeSelection(p, code - 22); break;
    case 25: case 26: case 27: recallSelection(p, code - 25); break;
    case 29: gotoPoint(p); break;
    case 30: haltOrMoveOn(p, true); break;
    case 31: haltOrMoveOn(p, false); break;
    case 32: playerFireMode(player); break;
    case 34: case 35: crewFires(player, code); break;
    case 36: ceaseFire(player); break;
    case 37: case 38: case 39: case 40: case 41: CmdSelectAmmo(&player, 0, code - 37); break;
    case 45: toggleTimeScale(); break;
    case 48: spacing(true); break;
    case 49: spacing(false); break;
    default: break;
  }
}
void _AICommand(int32_t) AI_ALIAS(AICommand);
