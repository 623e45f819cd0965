/*
 * Runs the combat scripts of a platoon, one small step per call of CombatScriptHandling.
 * CheckEvent tests one script's event per call and, once the chain is through, lets chooseScript
 * pick the candidate with the highest priority. The current row is then either turned into orders
 * (ScriptStatus 1) or watched until it is done (ScriptStatus 2), after which the next row goes
 * back to 1. Each script keeps its own ResumeRow, so it can be interrupted by another and
 * continued later. Watching a move relies on TargetArea and LinkedEngageRow, which
 * StartRowMovement sets.
 */
#include "CombatScripts.h"

#include <bitset>
#include <cstring>
#include <strings.h>

#include "ai/command/Areas.h"
#include "ai/command/PlatoonStates.h"
#include "ai/core/Geometry.h"
#include "ai/core/MainLoopAI.h"
#include "ai/data/SCNFileLoader.h"
#include "ai/data/ScriptVocabulary.h"
#include "ai/units/WayPoints.h"
#include "ai/world/Language.h"

namespace {

// The values count up from the first one, so the order matters. Areas.cpp has its own constants
// for engage, defend, withdraw and the withdraw event, which must stay equal to these.
enum : int32_t {
  CMD_MOVE = 0xA0000, CMD_SET, CMD_WAIT, CMD_ENGAGE, CMD_DEFEND, CMD_WITHDRAW, CMD_UNLOAD, CMD_GERMAN,
  CMD_AMERICAN, CMD_GOTOSET, CMD_REINFORCEMENT,
};
enum : int32_t {
  EV_ALWAYS = 0x50000, EV_TIMER_AT, EV_CG_STATE, EV_MISSION_GOAL, EV_GLOBAL_EVENT, EV_AREA, EV_ONWITHDRAW,
};
constexpr int32_t MISC_NORMAL = 0x70002, MISC_DESTROYED = 0x70005, MISC_WITHDRAW = 0x70006, MISC_SPOTTED = 0x70007,
                  MISC_GOALSUCCESS = 0x70008, MISC_GOALFAILED = 0x70009, MISC_USERFLAG1 = 0x7000A,
                  MISC_USERFLAG2 = 0x7000B, MISC_USERFLAG3 = 0x7000C, MISC_STAY_IN_AREA = 0x7000E,
                  MISC_SET1 = 0x70011, MISC_SET3 = 0x70013, MISC_IDENTIFIED = 0x70014, MISC_UNDER_ATTACK = 0x70015,
                  MISC_MISSIONGOAL = 0x70017;
constexpr int32_t UL_ENEMY_ALL = 0x20000, UL_PLAYER_OTHER = 0x20008;
// Bits a unit must have for each list code from UL_ENEMY_ALL on: 4 other side, 8 own side, 2 for
// TargetClass 0, 1 for other classes, 16 player unit. Code 0x20001 gives mask 5, other side and
// not TargetClass 0.
constexpr int kListMasks[9] = {4, 5, 6, 8, 9, 10, 24, 24, 24};
constexpr int32_t TIME_RELATIVE = static_cast<int32_t>(0x80000000u);
constexpr int32_t ENGT_TIME = 1 << 29, ENGT_PERCENT = 1 << 30;
constexpr int32_t kStrikeHalfSize = 0xa0028;
constexpr int kMaxStrikes = 16;
// Compared with the distance field of the spotting matrix, whereas kPathArrival is compared with a
// length computed from map coordinates. The two limits are not in the same unit.
constexpr int kCgArrivalDistance = 100;
constexpr int32_t kPathArrival = 0x20000;

// ResolveUnitList returns a reference to this one list, so the next call with a list code
// overwrites the earlier result.
TUnitList g_scratch;
TUnitList g_empty;
// One bit per script and per row, so that a bad parameter tested again and again is logged once
// until ResetCombatScripts.
std::bitset<MAXCOMBATSCRIPT> g_badScriptLogged;
std::bitset<MAXCOMBATSCRIPTROW> g_badRowLogged;

int platoonIndex(const TPlatoon* p) { return PlatoonIndex(p); }
bool validPlatoon(int p) { return p >= 0 && p < MAXPLATOON; }
bool validPath(int p) { return Path && p >= 0 && p < MAXPATH && Path[p].Name[0]; }
bool validGoal(int g) { return g >= 0 && g < MAXMISSIONGOAL; }
TUnit& leaderOf(const TPlatoon& p) { return _Unit[p.Member[0] % MAXUNIT]; }
int members(const TPlatoon& p) { return p.UnitCnt > 8 ? 8 : p.UnitCnt; }
uint32_t missionTime() { return static_cast<uint32_t>(_Timing[TIM_MISSION_TIME]); }
bool isGlobalScriptPlatoon(const TPlatoon* p) { return platoonIndex(p) == GlobalScriptGroup; }

void badScriptParameter(int script, const char* what, int value) {
  if (g_badScriptLogged[script]) return;
  g_badScriptLogged[script] = true;
  _AddToLog(0, "CheckEvent", "Script %s: %s %d not defined", _CombatScript[script].NameShort, what, value);
}

// Returns true on every call. rowTargetValid compares the result with false, which makes its whole
// expression false once the entry is logged.
bool badRowParameter(int row, const char* what, int value) {
  if (!g_badRowLogged[row]) {
    g_badRowLogged[row] = true;
    _AddToLog(0, "CombatScriptStatus", "ScriptRow %d: %s %d not defined", row, what, value);
  }
  return true;
}

// ---------------------------------------------------------------- events

int sideOf(const TUnit& u) { return _NatSide[u.Nation & 1]; }

// A cell with 0x20 set does not count as spotted, whatever its other bits say.
bool spotted(int32_t cell, int bit) { return (cell & bit) && !(cell & 0x20); }

bool platoonSees(const TPlatoon& looker, const TPlatoon& target, int bit) {
  for (int r = 0; r < members(looker); ++r)
    for (int t = 0; t < members(target); ++t)
      if (spotted(_SpottingMatrix[looker.Member[r] % MAXUNIT][target.Member[t] % MAXUNIT], bit)) return true;
  return false;
}

// For another platoon this asks whether the running one sees it. For the running platoon itself
// the question turns round: has a unit of the other nation spotted one of its members.
bool testSpotted(const TPlatoon& running, const TPlatoon& target) {
  if (&running != &target) return platoonSees(running, target, 1);
  for (int m = 0; m < members(running); ++m) {
    const int mi = running.Member[m] % MAXUNIT;
    for (int u = 0; u < MAXUNIT; ++u)
      if (_Unit[u].Nation != _Unit[mi].Nation && spotted(_SpottingMatrix[u][mi], 1)) return true;
  }
  return false;
}

// Tests the state of the platoon named in EventParm1. Besides answering, it can retire the script,
// which is why the script is passed as changeable.
bool cgState(TPlatoon& running, TCombatScript& s, int script) {
  if (!validPlatoon(s.EventParm1)) return badScriptParameter(script, "platoon", s.EventParm1), false;
  TPlatoon& other = _Platoon[s.EventParm1];
  switch (s.EventParm2Group) {
    case PARM_MISC:
      switch (s.EventParm2) {
        case MISC_DESTROYED: return other.UnitCnt == 0;
        case MISC_WITHDRAW: return other.Withdrawing != 0;
        case MISC_SPOTTED: return testSpotted(running, other);
        case MISC_IDENTIFIED: return platoonSees(running, other, 2);
        case MISC_UNDER_ATTACK: return other.UnderAttack != 0;
        default:
          _AddToLog(0, "CGState", "Unknown EventParm2Data: %d (CG: %d %s)", s.EventParm2, platoonIndex(&running),
                    running.Name);
          _AddToLog(0, "CGState", "Unknown EventParm2Type: %d", s.EventParm2Group);
          return false;
      }
    case PARM_AREA: {
      if (!IsNamedArea(s.EventParm2)) return badScriptParameter(script, "area", s.EventParm2), false;
      // A platoon without units cannot reach the area any more, so the script is removed instead
      // of being tested for ever.
      if (other.UnitCnt == 0) {
        s.Removed = 1;
        return false;
      }
      // Starting from the group's head makes a presence in any area of the group count.
      int head = _Area[s.EventParm2].GroupHead;
      if (!IsNamedArea(head)) head = s.EventParm2;
      return CountPlatoonInAreaGroup(&other, head) >= 1;
    }
    case PARM_SCRIPTNAME: return other.CurScript == s.EventParm2;
    default: _AddToLog(0, "CGState", "Unknown EventParm2Type: %d", s.EventParm2Group); return false;
  }
}

// GoalState is 0 while the goal is open, 1 for success and 2 for failure. An EventParm2 of 0 asks
// for an open goal.
bool missionGoalEvent(const TCombatScript& s, int script) {
  if (!validGoal(s.EventParm1)) return badScriptParameter(script, "mission goal", s.EventParm1), false;
  const int state = _MissionGoal[s.EventParm1].GoalState;
  if (s.EventParm2 == 0) return state == 0;
  if (s.EventParm2 == MISC_GOALSUCCESS) return state == 1;
  if (s.EventParm2 == MISC_GOALFAILED) return state == 2;
  return false;
}

bool globalEvent(const TCombatScript& s) {
  switch (s.EventParm1) {
    case MISC_USERFLAG1: return UserFlag1 == s.EventParm2;
    case MISC_USERFLAG2: return UserFlag2 == s.EventParm2;
    case MISC_USERFLAG3: return UserFlag3 == s.EventParm2;
    default: return false;
  }
}

// True when at least one unit of the list stands in the area. The occupants come from the last
// area scan, and list codes are resolved relative to the side of CurrentUnit.
bool testEventArea(const TCombatScript& s, int script) {
  if (!IsNamedArea(s.EventParm1)) return badScriptParameter(script, "area", s.EventParm1), false;
  const TArea& a = _Area[s.EventParm1];
  if (!a.OccupantCnt) return false;
  const TUnitList& list = ResolveUnitList(s.EventParm2);
  for (uint8_t u : list.Member) {
    // 0xFF marks an empty place. The loop goes on past it, so a list with gaps still works.
    if (u == 0xFF) continue;
    for (int i = 0; i < a.OccupantCnt && i < 64; ++i)
      if (a.Occupant[i] == u) return true;
  }
  return false;
}

bool eventFires(TPlatoon& p, TCombatScript& s, int script) {
  switch (s.Event) {
    case EV_ALWAYS: return true;
    // The top bit is masked off, and the time must have passed: at exactly the given time the
    // event is still false.
    case EV_TIMER_AT: return missionTime() > (static_cast<uint32_t>(s.EventParm1) & 0x7fffffffu);
    case EV_CG_STATE: return cgState(p, s, script);
    case EV_MISSION_GOAL: return missionGoalEvent(s, script);
    case EV_GLOBAL_EVENT: return globalEvent(s);
    case EV_AREA: return testEventArea(s, script);
    case EV_ONWITHDRAW: return p.Withdrawing != 0;
    default: _AddToLog(0, "CheckEvent", "Unknown Event: %d", s.Event); return false;
  }
}

// Picks the candidate with the highest priority, the earliest in the chain on a tie. Priorities
// below 0 are never chosen.
void chooseScript(TPlatoon& p) {
  int best = -1, bestPriority = -1;
  for (int s = p.FirstScript, guard = 0; IsValidScript(s) && guard < MAXCOMBATSCRIPT; s = _CombatScript[s].NextScript, ++guard) {
    const TCombatScript& cs = _CombatScript[s];
    if (cs.Candidate && cs.Priority > bestPriority) best = s, bestPriority = cs.Priority;
  }
  p.BestScript = best;
  // If the best script is already running, nothing is touched and its current row goes on
  // undisturbed. This also means that a finished script, whose CurRow is -1, does not start over
  // merely by staying the best.
  if (best != p.CurScript) {
    if (IsValidScript(p.CurScript) && _CombatScript[p.CurScript].RemoveOnExit) _CombatScript[p.CurScript].Removed = 1;
    if (best == -1) {
      p.CurScript = p.CurRow = -1;
    } else {
      const TCombatScript& cs = _CombatScript[best];
      p.CurScript = best;
      // A script either starts from its first row each time or continues at the row saved when it
      // was last active. A withdraw script takes neither, since its row was chosen beforehand and
      // stored in WithdrawRow.
      p.CurRow = cs.ReturnToTop ? cs.FirstScriptRow : cs.ResumeRow;
      if (cs.Event == EV_ONWITHDRAW) p.CurRow = p.WithdrawRow;
      p.ScriptStatus = 1;
    }
  }
  p.BestScript = p.ScriptChoice = -1;
}

// ---------------------------------------------------------------- orders

void requestAll(TPlatoon& p, int state) {
  // The force flag goes with the request for every member, so both have to be written together.
  for (int m = 0; m < members(p); ++m) {
    TUnit& u = _Unit[p.Member[m] % MAXUNIT];
    u.StateRequest[0] = state;
    u.StateRequestForce[0] = 1;
  }
}

void orderPlatoonIdle(TPlatoon& p) {
  // The global-script platoon has no members to order about.
  if (isGlobalScriptPlatoon(&p)) return;
  for (int m = 0; m < members(p); ++m) {
    TUnit& u = _Unit[p.Member[m] % MAXUNIT];
    u.StateRequest[0] = PS_IDLE;
    u.StateRequestForce[0] = 1;
    u.StrongPointOrder = 1;
  }
}

// Sets a user flag or decides a mission goal. Neither needs time, so CombatScriptStatus_CheckRow
// marks the row as done on its next visit.
void executeSet(TPlatoon& p, const TCombatScriptRow& r) {
  switch (r.Parm1) {
    case MISC_USERFLAG1: UserFlag1 = r.Parm2; break;
    case MISC_USERFLAG2: UserFlag2 = r.Parm2; break;
    case MISC_USERFLAG3: UserFlag3 = r.Parm2; break;
    case MISC_MISSIONGOAL:
      // Only open goals of the player's nation that name this platoon are changed, so a decided
      // goal keeps its result. A Parm2 of 0 gives state 2, failed, and 1 gives state 1, success;
      // other values leave it open.
      for (TMissionGoal& g : _MissionGoal)
        if (g.Defined && g.Nation == _PlayerNat && g.Parm1Group == PARM_CG && g.Parm1 == platoonIndex(&p) &&
            g.GoalState == 0)
          g.GoalState = static_cast<int16_t>(r.Parm2 == 0 ? 2 : r.Parm2 == 1 ? 1 : g.GoalState);
      break;
    default: break;
  }
}

void postRowMessage(const TCombatScriptRow& r) { SendGameMessage(4, 0, r.MessageID, r.SendTo); }

// Checks what Parm2 refers to before orders are given. Parameter groups other than area, platoon
// and path pass unchecked.
bool rowTargetValid(int row, const TCombatScriptRow& r) {
  switch (r.Parm2Group) {
    case PARM_AREA: return IsNamedArea(r.Parm2) || badRowParameter(row, "area", r.Parm2) == false;
    case PARM_CG: return validPlatoon(r.Parm2) || badRowParameter(row, "platoon", r.Parm2) == false;
    case PARM_PATH: return validPath(r.Parm2) || badRowParameter(row, "path", r.Parm2) == false;
    default: return true;
  }
}

// ---------------------------------------------------------------- watching a row

int32_t pairDistance(int a, int b) { return (_SpottingMatrix2[a % MAXUNIT][b % MAXUNIT] >> 4) & 0xFFF; }

// Decides whether a move or withdraw has reached its target. CombatScriptStatus_GenerateOrders
// leaves MoveState at 2, so a row just issued cannot count as arrived until the state has become
// 3.
bool arrived(const TPlatoon& p, const TCombatScriptRow& r) {
  if (p.MoveState != 3 || (r.Command != CMD_MOVE && r.Command != CMD_WITHDRAW)) return false;
  const TUnit& leader = leaderOf(p);
  switch (r.Parm2Group) {
    case PARM_PATH: {
      if (!validPath(r.Parm2)) return false;
      const int last = Path[r.Parm2].LastPathNode;
      if (last < 0 || last >= MAXPATHNODE) return false;
      const int node = PathNode[last].Node;
      if (node < 0 || node >= MAXNODE) return false;
      uint16_t angle;
      uint32_t length;
      GetAngleAndDistance(_Node[node].X - leader.PosX, _Node[node].Y - leader.PosY, &angle, &length);
      // Being near the last node is not enough; the leader must also have its ArrivedFlag set.
      return length < static_cast<uint32_t>(kPathArrival) && leader.ArrivedFlag;
    }
    // One member in any area of the group is enough. A TargetArea of -1 gives a count of 0 and so
    // no arrival.
    case PARM_AREA: return CountPlatoonInAreaGroup(&p, p.TargetArea) >= 1;
    case PARM_CG:
      if (!validPlatoon(r.Parm2) || !_Platoon[r.Parm2].UnitCnt) return false;
      return pairDistance(p.Member[0], _Platoon[r.Parm2].Member[0]) < kCgArrivalDistance;
    default: return false;
  }
}

// RowState 1 lets the script go on to the next row. The same call also closes a linked engage row,
// in which case r is that row and not the current one.
void markDone(TPlatoon& p, TCombatScriptRow& r) {
  r.RowState = 1;
  p.RowDoneFlag = p.RowDoneFlag2 = 1;
}

// With a linked engage row the move ends only when the engage limit has been met and the platoon
// has arrived. The limit may be met first: its row keeps RowState 1 until arrival.
void completeMove(TPlatoon& p, TCombatScriptRow& r, bool arrivedNow) {
  if (IsValidRow(p.LinkedEngageRow)) {
    TCombatScriptRow& l = _CombatScriptRow[p.LinkedEngageRow];
    if (l.RowState == 0 && IsEngageLimitReached(&leaderOf(p), p.LinkedEngageRow)) markDone(p, l);
    if (arrivedNow && l.RowState != 0) markDone(p, r);
  } else if (arrivedNow) {
    markDone(p, r);
  }
  // Ends the withdrawal, after which the withdraw event no longer fires for this platoon.
  if (r.RowState && r.Command == CMD_WITHDRAW) p.Withdrawing = 0;
}

void endOfScript(TPlatoon& p) {
  if (IsValidScript(p.CurScript) && _CombatScript[p.CurScript].RemoveOnExit) _CombatScript[p.CurScript].Removed = 1;
  orderPlatoonIdle(p);
}

}  // namespace

void ResetCombatScripts() {
  g_badScriptLogged.reset();
  g_badRowLogged.reset();
}

// Codes 0 to 2 name the user-defined groups, and codes from UL_ENEMY_ALL to UL_PLAYER_OTHER are
// collected afresh from the units with State 1. Other codes give an empty list. Unused places are
// filled with 0xFF.
const TUnitList& ResolveUnitList(int32_t code) {
  if (code >= 0 && code <= 2) return UserDefGroup[code];
  if (code < UL_ENEMY_ALL || code > UL_PLAYER_OTHER) {
    g_empty.Count = 0;
    std::memset(g_empty.Member, 0xFF, sizeof g_empty.Member);
    return g_empty;
  }
  const int mask = kListMasks[code - UL_ENEMY_ALL];
  const TUnit* stepping = CurrentUnit;
  int n = 0;
  for (int i = 0; i < MAXUNIT; ++i) {
    const TUnit& u = _Unit[i];
    if (u.State != 1) continue;
    // Sides are relative to the stepping unit. Without one, all units count as the other side. A
    // TargetClass 0 unit of the other side gets 4 + 2 = 6 and matches masks 4 and 6, but not 5.
    int bits = stepping && sideOf(u) == sideOf(*stepping) ? 8 : 4;
    bits += u.TargetClass ? 1 : 2;
    if (u.PlayerUnit) bits += 16;
    if ((bits & mask) == mask) g_scratch.Member[n++] = static_cast<uint8_t>(i);
  }
  for (int i = n; i < 64; ++i) g_scratch.Member[i] = 0xFF;
  g_scratch.Count = n;
  return g_scratch;
}

// Tests one script per call, so a chain of ten scripts needs ten calls before the next choice is
// made. EventCursor holds the place in between, and -1 means the chain is through.
void CheckEvent(TPlatoon* platoon) {
  TPlatoon& p = *platoon;
  // The choice is made from the results of the finished round, and the first script of the new
  // round is tested in the same call.
  if (p.EventCursor == -1) {
    chooseScript(p);
    if (!IsValidScript(p.FirstScript)) return;
    p.EventCursor = p.FirstScript;
  }
  if (!IsValidScript(p.EventCursor)) {
    p.EventCursor = -1;
    return;
  }
  const int script = p.EventCursor;
  TCombatScript& s = _CombatScript[script];
  if (s.ScriptSet != p.CurScriptSet) {
    // another set: skipped
  } else if (s.Removed) {
    s.EventTrue = s.Candidate = 0;
  } else {
    // Since -1 stands for an event that did not fire, a script with priority -1 can never become a
    // candidate.
    const int result = eventFires(p, s, script) ? s.Priority : -1;
    s.EventTrue = result != -1;
    // Within one priority the script that fired last is the only candidate. A false event does not
    // clear Candidate here, so a script stays eligible after its event has passed, until another
    // of equal priority fires or it is removed.
    if (result != -1) {
      for (int o = p.FirstScript, guard = 0; IsValidScript(o) && guard < MAXCOMBATSCRIPT; o = _CombatScript[o].NextScript, ++guard)
        if (_CombatScript[o].Priority == s.Priority) _CombatScript[o].Candidate = 0;
      s.Candidate = 1;
    }
  }
  p.EventCursor = s.NextScript;
}

// Tells whether the limit of an engage row is met. The flags in Parm1 choose between a time, a
// loss percentage and, with neither set, a number of enemies left in the area. Incomplete rows
// give 0, not reached.
int IsEngageLimitReached(const TUnit* unit, int row) {
  if (!IsValidRow(row) || !unit) return 0;
  const TCombatScriptRow& r = _CombatScriptRow[row];
  const int32_t value = r.Parm1 & 0x1fffffff;
  // Deadline is worked out in linkEngageRow when the preceding move starts.
  if (r.Parm1 & ENGT_TIME) return missionTime() >= static_cast<uint32_t>(r.Deadline);
  if (r.Parm1 & ENGT_PERCENT) {
    if (r.Parm2Group != PARM_CG || !validPlatoon(r.Parm2)) return 0;
    const TPlatoon& t = _Platoon[r.Parm2];
    // A starting count of 0 is taken as 1 to avoid a division by zero.
    const int start = t.UnitCntStart ? t.UnitCntStart : 1;
    // Measures losses, not survivors. With 5 units at the start and 3 left this is 100 - 60 = 40,
    // so a limit of 40 is met and 41 is not. The division rounds down, so 2 of 3 left counts as 34
    // lost.
    return 100 - t.UnitCnt * 100 / start >= value;
  }
  if (r.Parm2Group != PARM_AREA || !IsNamedArea(r.Parm2)) return 0;
  const TArea& a = _Area[r.Parm2];
  int enemies = 0;
  for (int i = 0; i < a.OccupantCnt && i < 64; ++i) {
    const TUnit& o = _Unit[a.Occupant[i] % MAXUNIT];
    if (o.State == 1 && sideOf(o) != sideOf(*unit)) ++enemies;
  }
  // The limit is met when at most this many enemies remain, so 0 asks for an area without listed
  // enemies.
  return enemies <= value;
}

// Queues a strike on an area's rectangle or on a square round a platoon's mean position. Returns 1
// if it was queued and 0 if the target is invalid, the platoon has no units or the queue is full.
int RequestArtilleryStrike(const TCombatScriptRow* r) {
  int32_t x0, y0, x1, y1;
  if (r->Parm2Group == PARM_AREA) {
    if (!IsNamedArea(r->Parm2)) return 0;
    const TArea& a = _Area[r->Parm2];
    x0 = _Node[a.NodeA % MAXNODE].X, y0 = _Node[a.NodeA % MAXNODE].Y;
    x1 = _Node[a.NodeB % MAXNODE].X, y1 = _Node[a.NodeB % MAXNODE].Y;
  } else {
    if (!validPlatoon(r->Parm2)) return 0;
    const TPlatoon& t = _Platoon[r->Parm2];
    if (!t.UnitCnt) return 0;
    // The sums are 64-bit because several map coordinates added together could overflow 32 bits.
    int64_t sx = 0, sy = 0;
    for (int m = 0; m < members(t); ++m) sx += _Unit[t.Member[m] % MAXUNIT].PosX, sy += _Unit[t.Member[m] % MAXUNIT].PosY;
    const int32_t mx = static_cast<int32_t>(sx / t.UnitCnt), my = static_cast<int32_t>(sy / t.UnitCnt);
    x0 = mx - kStrikeHalfSize, y0 = my - kStrikeHalfSize, x1 = mx + kStrikeHalfSize, y1 = my + kStrikeHalfSize;
  }
  TArtilleryStrikes& q = _ArtilleryStrikes;
  // The queue's arrays are filled side by side at index Count, so a count outside 0 to 15 must not
  // be used for writing.
  if (q.Count < 0 || q.Count >= kMaxStrikes) {
    _AddToLog(0, "RequestArtilleryStrike", "%d requests pending: strike %d refused", q.Count, r->Parm1);
    return 0;
  }
  const int i = q.Count;
  q.Nation[i] = r->Command == CMD_GERMAN ? 0 : 1;
  q.Strike[i] = r->Parm1;
  q.X0[i] = x0, q.Y0[i] = y0, q.X1[i] = x1, q.Y1[i] = y1;
  q.Count = static_cast<int16_t>(i + 1);
  return 1;
}

// Starts a platoon on the first always script of its current set, in chain order and regardless of
// the other priorities. The global-script platoon, the player's platoon and unnamed ones are left
// alone. If no such script exists, the current script and row stay as they were.
void InitAlwaysScripts(TPlatoon* platoon) {
  TPlatoon& p = *platoon;
  const int index = platoonIndex(&p);
  if (!p.Name[0] || index == GlobalScriptGroup || index == _PlayerPlatoon) return;
  int found = -1;
  for (int s = p.FirstScript, guard = 0; IsValidScript(s) && guard < MAXCOMBATSCRIPT; s = _CombatScript[s].NextScript, ++guard) {
    const TCombatScript& cs = _CombatScript[s];
    if (cs.Event == EV_ALWAYS && cs.ScriptSet == p.CurScriptSet && cs.Priority >= 0) {
      found = s;
      break;
    }
  }
  p.AlwaysScript = static_cast<int8_t>(found);
  if (found < 0) {
    _AddToLog(0, "InitAlwaysScripts", "No Always Script found (%s (%d))", p.Name, index);
    return;
  }
  TCombatScript& cs = _CombatScript[found];
  p.CurScript = p.BestScript = found;
  // Drops an earlier resume position so that the script begins at its first row.
  cs.ResumeRow = cs.FirstScriptRow;
  p.CurRow = cs.ResumeRow;
  p.ScriptStatus = 1;
  p.EventCursor = p.FirstScript;
}

// Issues the current row once and then sets ScriptStatus to 2. A row with a bad parameter is
// logged and gives no orders, but is watched all the same.
void CombatScriptStatus_GenerateOrders(TPlatoon* platoon) {
  TPlatoon& p = *platoon;
  if (!IsValidRow(p.CurRow)) return;
  const int row = p.CurRow;
  TCombatScriptRow& r = _CombatScriptRow[row];
  // Stops a timer left from following another platoon. StartRowMovement starts it again if this
  // row needs it.
  p.RetargetTimer = -1;
  p.Formation = CurrentUnit && CurrentUnit->IsFootUnit ? 4 : r.Formation;
  r.RowState = 0;
  // Takes back the hold of an earlier defend row. This has to come before the switch, where a new
  // defend row sets DefendHold again.
  for (int m = 0; m < members(p); ++m) {
    TUnit& u = _Unit[p.Member[m] % MAXUNIT];
    u.DefendHold = 0;
    u.EngageStyle = 1;
  }
  p.DefendArea = -1;
  switch (r.Command) {
    case CMD_MOVE:
    case CMD_WITHDRAW:
      if (rowTargetValid(row, r)) requestAll(p, PS_INIT_MOVE);
      break;
    case CMD_SET: executeSet(p, r); break;
    case CMD_WAIT:
      orderPlatoonIdle(p);
      if (p.UnitCnt) FreeUnitWayPointList(&leaderOf(p), 0);
      // With the top bit set, the waiting time counts from now: 0x80000BB8 at mission time 12000
      // gives 15000. Otherwise Parm1 is the mission time itself.
      r.Deadline = (r.Parm1 & TIME_RELATIVE) ? ((r.Parm1 + _Timing[TIM_MISSION_TIME]) & 0x0fffffff) : r.Parm1;
      break;
    case CMD_ENGAGE:
      if ((r.Parm2Group == PARM_AREA || r.Parm2Group == PARM_CG) && rowTargetValid(row, r)) {
        // Rewrites the row itself into a normal move. CombatScriptStatus_CheckRow therefore waits
        // for arrival, and the row remains a move if the script runs it again.
        r.Command = CMD_MOVE;
        r.Parm1Group = PARM_MISC;
        r.Parm1 = MISC_NORMAL;
        requestAll(p, PS_INIT_MOVE);
      } else {
        orderPlatoonIdle(p);
      }
      break;
    case CMD_DEFEND:
      if (!IsNamedArea(r.Parm2)) {
        badRowParameter(row, "area", r.Parm2);
        break;
      }
      for (int m = 0; m < members(p); ++m) {
        TUnit& u = _Unit[p.Member[m] % MAXUNIT];
        u.StateRequest[0] = PS_INIT_DEFEND;
        u.StateRequestForce[0] = 1;
        u.DefendHold = 1;
        u.DefendMode = r.Parm1 == MISC_STAY_IN_AREA ? 3 : 1;
      }
      p.DefendArea = static_cast<int8_t>(r.Parm2);
      break;
    case CMD_UNLOAD: UnloadPlatoonInfantry(&p); break;
    case CMD_GERMAN:
    case CMD_AMERICAN:
      if (rowTargetValid(row, r)) RequestArtilleryStrike(&r);
      break;
    case CMD_GOTOSET:
      // Changes just the set number here. The first script of the new set is started when the row
      // is watched.
      if (r.Parm1 >= MISC_SET1 && r.Parm1 <= MISC_SET3) p.CurScriptSet = r.Parm1 - MISC_SET1;
      else badRowParameter(row, "script set", r.Parm1);
      break;
    case CMD_REINFORCEMENT: {
      if (!validPlatoon(r.Parm1)) {
        badRowParameter(row, "platoon", r.Parm1);
        break;
      }
      const TPlatoon& t = _Platoon[r.Parm1];
      for (int m = 0; m < members(t); ++m) {
        TUnit& u = _Unit[t.Member[m] % MAXUNIT];
        // Only units with State 5 are brought in, so those already active are not activated a
        // second time.
        if (u.State != 5) continue;
        u.State = 1;
        ActivateUnit(&u);
      }
      break;
    }
    default: {
      const TCombatScript* s = IsValidScript(p.CurScript) ? &_CombatScript[p.CurScript] : nullptr;
      _AddToLog(1, "CombatScriptStatus_GenerateOrders:", "Unknown Command\nPlatoon: %s\nScript:%s (%s)\nScriptRow: %d",
                p.Name, s ? s->NameLong : "", s ? s->NameShort : "", row);
    }
  }
  // SendTime 0 sends the message at the start of the row. The ID is cleared afterwards because the
  // same row can be issued again, for instance by the retarget timer, and would repeat it.
  if (r.MessageID && r.SendTime == 0) {
    postRowMessage(r);
    r.MessageID = 0;
  }
  p.MoveState = 2;
  p.ScriptStatus = 2;
}

// Watches the row that was issued and moves the script on when it is done. RowState 0 means still
// running, 1 go to the next row, 2 start over with an always script.
void CombatScriptStatus_CheckRow(TPlatoon* platoon) {
  TPlatoon& p = *platoon;
  if (!IsValidRow(p.CurRow)) return;
  // A negative timer is off. When a running one drops below 0, the same row is issued again with
  // the target's new position, and nothing else is checked in this call.
  if (p.RetargetTimer >= 0) {
    p.RetargetTimer -= _Timing[TIM_STEP];
    if (p.RetargetTimer < 0) {
      p.ScriptStatus = 1;
      return;
    }
  }
  const int row = p.CurRow;
  TCombatScriptRow& r = _CombatScriptRow[row];
  switch (r.Command) {
    case CMD_MOVE:
    case CMD_WITHDRAW: completeMove(p, r, arrived(p, r)); break;
    case CMD_SET:
    case CMD_UNLOAD:
    case CMD_GERMAN:
    case CMD_AMERICAN:
    case CMD_REINFORCEMENT: r.RowState = 1; break;
    case CMD_WAIT:
      if (missionTime() >= static_cast<uint32_t>(r.Deadline)) r.RowState = 1;
      break;
    case CMD_ENGAGE:
      if (IsEngageLimitReached(&leaderOf(p), row)) r.RowState = 1;
      break;
    // A defend row never finishes by itself; the platoon leaves it when another script is chosen.
    case CMD_DEFEND: r.RowState = 0; break;
    case CMD_GOTOSET: r.RowState = 2; break;
    default: break;
  }
  if (r.RowState == 0) return;
  if (r.RowState == 1) {
    p.CurRow = r.NextRow;
    p.ScriptStatus = 1;
    // Saved at once, so that a script interrupted after this point continues with the next row and
    // does not repeat the finished one.
    if (IsValidScript(p.CurScript)) _CombatScript[p.CurScript].ResumeRow = r.NextRow;
  } else if (r.RowState == 2) {
    InitAlwaysScripts(&p);
  }
  // After a move in row 10 with its engage limit in row 11, the limit has already been met along
  // with the move, so the script continues at row 12. ResumeRow has to follow as well.
  if (p.CurRow != -1 && p.LinkedEngageRow != -1 && IsValidRow(r.NextRow)) {
    p.CurRow = _CombatScriptRow[r.NextRow].NextRow;
    if (IsValidScript(p.CurScript)) _CombatScript[p.CurScript].ResumeRow = p.CurRow;
  }
  // The last row has NextRow -1. The members are then sent to idle, and a script with RemoveOnExit
  // is retired.
  if (p.CurRow == -1) endOfScript(p);
  if (r.MessageID && r.SendTime == 1) postRowMessage(r);
}

// Events come first, so a script chosen in this call has its row issued in the same call. Issuing
// and watching a row take place in separate calls.
void CombatScriptHandling(TPlatoon* platoon) {
  if (!platoon || !_CombatScript || !_CombatScriptRow) return;
  CheckEvent(platoon);
  if (platoon->CurRow == -1) return;
  switch (platoon->ScriptStatus) {
    case 1: CombatScriptStatus_GenerateOrders(platoon); break;
    case 2: CombatScriptStatus_CheckRow(platoon); break;
    default:
      _AddToLog(1, "CombatScriptHandling", "Unknown CombatScript.Status: %d\nPlatoon: %s", platoon->ScriptStatus,
                platoon->Name);
  }
}
