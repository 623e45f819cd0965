/*
 * Gives the player's mission goals their texts, follows their progress and turns it into messages
 * and one mission result. InitMissionGoals has to run before the checks, because it sets the
 * target flags, counts and hold timers that the later checks read and count down.
 * CheckMissionGoals then walks the goal table, hands each player goal to the check for its kind,
 * announces a changed state and lets the primary goals and the time limit decide
 * _mg.MissionResult. Goals still pending at the end are settled by ResolvePendingMissionGoals.
 * Goal state lives in the shared _MissionGoal records; only the cursor, the arena copies of the
 * texts and the log flags are kept here.
 */
#include "MissionGoals.h"

#include <cstring>

#include "ai/command/Areas.h"
#include "ai/data/ScriptVocabulary.h"
#include "ai/world/Language.h"

namespace {

constexpr int32_t KIND_DESTROY = 0x90000, KIND_IDENTIFY = 0x90001, KIND_SURVIVE = 0x90002, KIND_ARRIVE = 0x90003,
                  KIND_CLEAR = 0x90004, KIND_HOLD = 0x90005;
constexpr int32_t CMD_MOVE = 0xA0000;
constexpr int MSG_GOAL_TEXT = 520, MSG_ENEMY_IN = 526, MSG_CLEAR_AGAIN = 527, MSG_TIME_RUNNING_OUT = 528,
              MSG_TIME_UP = 529, MSG_GOAL_SUCCESS = 550, MSG_GOAL_FAILED = 555, MSG_GOAL_OPEN = 560,
              MSG_ACCOMPLISHED = 569, MSG_FAILED = 570;
constexpr int PRIORITY_PRIMARY = 0, PRIORITY_HIDDEN = 3;
// Value of a hold goal's Parm2 while no enemy is in the area; any other value is the time left.
constexpr int32_t kHoldTimerIdle = 0x7fffffff;
// Counted down by _Timing[TIM_STEP], so both must use the same unit: 300 * 1024 = 307200.
constexpr int32_t kHoldTime = 307200;  // 300 s
constexpr uint32_t kWarningTime = 300000;
constexpr int kTextSize = 126;

// Index of the goal visited last. It is advanced before use, so a pass that starts at 0 visits
// goal 1 first and goal 0 last, and ends at 0 again.
int g_cursor = 0;
// The goal texts again where message parameters can point to them.
char* g_arenaTexts = nullptr;
// Limits the log entry for a platoon that started empty to one per goal; InitMissionGoals clears
// it.
bool g_zeroStartLogged[MAXMISSIONGOAL] = {};

bool knownKind(int32_t kind) { return kind >= KIND_DESTROY && kind <= KIND_HOLD; }
bool playerGoal(const TMissionGoal& g) { return g.Defined && g.Nation == _PlayerNat; }
// Works by pointer difference, so the reference must be to an element of _MissionGoal and not to a
// copy.
int goalIndex(const TMissionGoal& g) { return static_cast<int>(&g - _MissionGoal); }
bool validPlatoon(int p) { return _Platoon && p >= 0 && p < MAXPLATOON; }

// Messages carry texts as 32-bit arena offsets. A text outside the arena becomes 0, which stands
// for no text.
uint32_t textParam(const char* text) { return plat::inArena(text) ? plat::arenaOffset(text) : 0; }

// Each goal owns a fixed slot of 126 + 2 = 128 bytes in a block allocated on first use, so goal 2
// starts at byte 256. The slot is refilled on each call, and the offset stays valid until
// ShutDownMissionGoals.
uint32_t goalTextParam(int goal) {
  if (!g_arenaTexts) g_arenaTexts = static_cast<char*>(plat::arenaCalloc(MAXMISSIONGOAL * (kTextSize + 2)));
  if (!g_arenaTexts) return 0;
  char* slot = g_arenaTexts + goal * (kTextSize + 2);
  std::memcpy(slot, _MissionGoal[goal].Text, kTextSize);
  // Ends the copy even when the text fills its 126 bytes without a terminator.
  slot[kTextSize] = 0;
  return plat::arenaOffset(slot);
}

const char* targetName(int32_t group, int32_t index) {
  if (group == PARM_CG && validPlatoon(index)) return _Platoon[index].Name;
  if (group == PARM_AREA && IsNamedArea(index)) return _Area[index].Name;
  return nullptr;
}

void post(int id, uint32_t p1 = 0, uint32_t p2 = 0) {
  SendGameMessage(0, 0, id, 0, static_cast<int>(p1), static_cast<int>(p2));
}

// The two nodes may be any pair of opposite corners, so the box is sorted into minimum x, minimum
// y, maximum x, maximum y. overlaps relies on that order.
void boxOf(const TArea& a, int32_t box[4]) {
  const TNode &na = _Node[a.NodeA % MAXNODE], &nb = _Node[a.NodeB % MAXNODE];
  box[0] = std::min(na.X, nb.X), box[1] = std::min(na.Y, nb.Y);
  box[2] = std::max(na.X, nb.X), box[3] = std::max(na.Y, nb.Y);
}

// The comparisons are strict, so boxes that only share an edge do not overlap: x from 0 to 10 and
// x from 10 to 20 gives false.
bool overlaps(const int32_t a[4], const int32_t b[4]) {
  return a[0] < b[2] && b[0] < a[2] && a[1] < b[3] && b[1] < a[3];
}

// Finds the units whose scripts could bring them into the area of a hold goal. The first pass
// marks the named areas whose box overlaps the target, the second looks through the script rows of
// each platoon for a move to a marked area. Whether that row will ever run is not considered. The
// bit set here is what enemyTankStillHeadsFor tests later.
void markHoldGoalUnits(int goal, int area) {
  bool marked[MAXAREA] = {};
  int32_t target[4], box[4];
  boxOf(_Area[area], target);
  for (int a = 0; a < MAXAREA; ++a) {
    if (!_Area[a].Name[0]) continue;
    boxOf(_Area[a], box);
    marked[a] = overlaps(box, target);
  }
  for (int p = 0; p < MAXPLATOON; ++p) {
    TPlatoon& pl = _Platoon[p];
    if (!pl.Name[0]) continue;
    bool leadsIn = false;
    // The counters gs and gr bound both walks, so a list linked into a circle still ends.
    for (int s = pl.FirstScript, gs = 0; IsValidScript(s) && gs < MAXCOMBATSCRIPT; s = _CombatScript[s].NextScript, ++gs)
      for (int r = _CombatScript[s].FirstScriptRow, gr = 0; IsValidRow(r) && gr < MAXCOMBATSCRIPTROW;
           r = _CombatScriptRow[r].NextRow, ++gr) {
        const TCombatScriptRow& row = _CombatScriptRow[r];
        if (row.Command == CMD_MOVE && row.Parm2Group == PARM_AREA && row.Parm2 >= 0 && row.Parm2 < MAXAREA &&
            marked[row.Parm2])
          leadsIn = true;
      }
    if (!leadsIn) continue;
    // Unlike the modulo used elsewhere, an index outside the unit table is skipped here, since
    // wrapping it would mark an unrelated unit.
    for (int m = 0; m < pl.UnitCntStart && m < 8; ++m)
      if (pl.Member[m] < MAXUNIT) _Unit[pl.Member[m]].HoldGoalMask |= 1u << goal;
  }
}

// Takes the units in the area at this moment as the goal's targets. An undefined area is logged
// and leaves the goal's state and counts as they were.
void prepareAreaGoal(TMissionGoal& g) {
  if (!IsNamedArea(g.Parm1)) {
    _AddToLog(0, "InitMissionGoals", "goal %d: area %d not defined", goalIndex(g), g.Parm1);
    return;
  }
  TArea& a = _Area[g.Parm1];
  const int cnt = a.OccupantCnt > 64 ? 64 : a.OccupantCnt;
  for (int i = 0; i < cnt; ++i) g.TargetFlags[a.Occupant[i] % MAXUNIT] = 1;
  g.StartCount = g.Count = g.AliveCount = static_cast<uint8_t>(cnt);
  g.AnnouncedState = 0;
  g.GoalState = GOAL_PENDING;
  // Overwrites the scenario's Parm2, which serves as the hold timer from here on.
  g.Parm2 = kHoldTimerIdle;
  // Each kind sets its own bit and clears the other one, so the goal prepared last for an area
  // decides both.
  a.Flags = static_cast<uint16_t>(g.Kind == KIND_CLEAR ? (a.Flags | 0x80) : (a.Flags & ~0x80));
  a.Flags = static_cast<uint16_t>(g.Kind == KIND_HOLD ? (a.Flags | 0x40) : (a.Flags & ~0x40));
}

void preparePlatoonGoal(TMissionGoal& g) {
  if (!validPlatoon(g.Parm1)) {
    _AddToLog(0, "InitMissionGoals", "goal %d: platoon %d not defined", goalIndex(g), g.Parm1);
    return;
  }
  const TPlatoon& p = _Platoon[g.Parm1];
  for (int m = 0; m < p.UnitCnt && m < 8; ++m) g.TargetFlags[p.Member[m] % MAXUNIT] = 1;
  g.StartCount = g.Count = g.AliveCount = p.UnitCnt;
  g.GoalState = GOAL_PENDING;
  g.AnnouncedState = 0;
}

// Current and start member counts of the target platoon. A platoon that
// started empty counts as intact, so that no percentage divides by zero.
bool platoonCounts(const TMissionGoal& g, int& current, int& start) {
  // On false, current and start are not set, so the caller must return without reading them.
  if (!validPlatoon(g.Parm1)) return false;
  const TPlatoon& p = _Platoon[g.Parm1];
  current = p.UnitCnt;
  start = p.UnitCntStart;
  if (start == 0) {
    if (!g_zeroStartLogged[goalIndex(g)])
      _AddToLog(0, "CheckMissionGoals", "goal %d: platoon %d started without members", goalIndex(g), g.Parm1);
    g_zeroStartLogged[goalIndex(g)] = true;
    current = start = 1;
  }
  return true;
}

// Percent is the share lost, from a survivor share rounded down: with 1 of 3 left it is 100 - 33 =
// 67, which meets a Value of 67. This check never fails a goal and never takes a success back.
void checkDestroy(TMissionGoal& g) {
  int current, start;
  if (g.GoalState == GOAL_FAILED || !platoonCounts(g, current, start)) return;
  const int percent = 100 - current * 100 / start;
  g.Percent = static_cast<uint8_t>(percent);
  g.Count = static_cast<uint8_t>(current);
  g.StartCount = static_cast<uint8_t>(start);
  if (percent >= g.Value) g.GoalState = GOAL_SUCCESS;
}

// A survive goal can only fail here. While enough members are left it stays pending, and
// ResolvePendingMissionGoals makes it a success. With a Value of 75, 3 of 4 left stays pending and
// 2 of 4 fails.
void checkSurvive(TMissionGoal& g) {
  int current, start;
  if (g.GoalState == GOAL_FAILED || !platoonCounts(g, current, start)) return;
  const int percent = current * 100 / start;
  g.Count = static_cast<uint8_t>(current);
  g.Percent = static_cast<uint8_t>(percent);
  g.StartCount = static_cast<uint8_t>(start);
  g.GoalState = percent < g.Value ? GOAL_FAILED : GOAL_PENDING;
}

void checkArrive(TMissionGoal& g) {
  int current, start;
  if (g.GoalState != GOAL_PENDING || !platoonCounts(g, current, start)) return;
  // Fails at once when too few members are left to reach the share: 2 of 4 left is 50, below a
  // Value of 75.
  if (current * 100 / start < g.Value) {
    g.GoalState = GOAL_FAILED;
    return;
  }
  const int count = CountPlatoonInAreaGroup(&_Platoon[g.Parm1], g.Parm2);
  // Measured against the starting strength, so lost members count as not arrived.
  const int percent = count * 100 / start;
  g.Count = static_cast<uint8_t>(count);
  g.Percent = static_cast<uint8_t>(percent);
  g.StartCount = static_cast<uint8_t>(start);
  g.GoalState = percent >= g.Value ? GOAL_SUCCESS : GOAL_PENDING;
}

// Value is a number of enemies here, not a percentage. Success also needs the player's own unit
// inside, so an empty area stays pending until it gets there. Units of every nation but the
// player's count as enemies.
void checkClear(TMissionGoal& g) {
  if (g.GoalState == GOAL_SUCCESS || !IsNamedArea(g.Parm1)) return;
  const TArea& a = _Area[g.Parm1];
  int enemies = 0;
  bool player = false;
  for (int i = 0; i < a.OccupantCnt && i < 64; ++i) {
    const TUnit& u = _Unit[a.Occupant[i] % MAXUNIT];
    if (u.Nation != _PlayerNat) ++enemies;
    else if (u.PlayerUnit) player = true;
  }
  g.GoalState = enemies <= g.Value && player ? GOAL_SUCCESS : GOAL_PENDING;
}

// Bit 0x02 counts only without bit 0x20: a cell of 0x02 gives true, 0x22 gives false.
bool identifiedBy(int k, int t) {
  const int32_t cell = _SpottingMatrix[k][t];
  return (cell & 2) && !(cell & 0x20);
}

// Keeps two tallies: AliveCount falls when a target leaves state 1 before it was identified, Count
// falls when one is identified. Clearing the target's flag in both cases makes it count once. With
// 4 targets and a Value of 75, one loss leaves 75 and the goal open, and three identified give 100
// - 25 = 75, a success. Two lost unidentified leave 50 and fail it.
void checkIdentify(TMissionGoal& g) {
  if (g.GoalState != GOAL_PENDING) return;
  for (int u = 0; u < MAXUNIT; ++u) {
    if (!g.TargetFlags[u] || _Unit[u].State == 1) continue;
    g.TargetFlags[u] = 0;
    if (g.AliveCount) --g.AliveCount;
  }
  // With no targets at the start, survival is taken as 100 and the identified share as 0, which
  // avoids a division by zero.
  const int survival = g.StartCount ? g.AliveCount * 100 / g.StartCount : 100;
  if (survival < g.Value) {
    g.GoalState = GOAL_FAILED;
    return;
  }
  if (validPlatoon(_PlayerPlatoon) && validPlatoon(g.Parm1)) {
    const TPlatoon& me = _Platoon[_PlayerPlatoon];
    const TPlatoon& target = _Platoon[g.Parm1];
    for (int m = (me.UnitCnt > 8 ? 8 : me.UnitCnt) - 1; m >= 0; --m) {
      const int k = me.Member[m] % MAXUNIT;
      for (int i = 0; i < target.UnitCnt && i < 8; ++i) {
        const int t = target.Member[i] % MAXUNIT;
        if (!g.TargetFlags[t] || !identifiedBy(k, t)) continue;
        g.TargetFlags[t] = 0;
        if (g.Count) --g.Count;
        // One platoon member clears at most one target per check, so further targets it has
        // identified wait for later checks.
        break;
      }
    }
  }
  const int percent = g.StartCount ? 100 - g.Count * 100 / g.StartCount : 0;
  g.Percent = static_cast<uint8_t>(percent);
  if (percent >= g.Value) g.GoalState = GOAL_SUCCESS;
}

void evaluate(TMissionGoal& g) {
  switch (g.Kind) {
    case KIND_DESTROY: checkDestroy(g); break;
    case KIND_IDENTIFY: checkIdentify(g); break;
    case KIND_SURVIVE: checkSurvive(g); break;
    case KIND_ARRIVE: checkArrive(g); break;
    case KIND_CLEAR: checkClear(g); break;
    case KIND_HOLD: CheckHoldGoal(goalIndex(g)); break;
    default: break;
  }
}

// Preparation sets both the state and AnnouncedState to pending, so nothing is posted until the
// state changes. The message number is the base plus the priority: a failed primary goal posts
// 555. A failed hidden goal posts nothing but is still recorded as announced.
void announce(TMissionGoal& g) {
  const int state = g.GoalState;
  if (state == g.AnnouncedState) return;
  const int priority = g.Priority;
  const uint32_t text = goalTextParam(goalIndex(g));
  if (state == GOAL_SUCCESS) post(MSG_GOAL_SUCCESS + priority, text);
  else if (state == GOAL_FAILED && priority != PRIORITY_HIDDEN) post(MSG_GOAL_FAILED + priority, text);
  else if (state == GOAL_PENDING) post(MSG_GOAL_OPEN + priority, text);
  // A host would send the new state to its clients here; goals are not evaluated in network games.
  g.AnnouncedState = static_cast<int8_t>(state);
}

// Counts only enemies of TargetClass 0 in state 1 or 5 with nothing set in their first status
// cache, and of those only the ones markHoldGoalUnits gave this goal's bit.
bool enemyTankStillHeadsFor(int goal) {
  for (int i = 0; i < MAXUNIT; ++i) {
    const TUnit& u = _Unit[i];
    if (u.Nation == _PlayerNat || u.TargetClass != 0 || (u.State != 1 && u.State != 5) || u.StatusCache[0]) continue;
    if (u.HoldGoalMask & (1u << goal)) return true;
  }
  return false;
}

}  // namespace

void BuildMissionGoalTexts(int nation) {
  for (TMissionGoal& g : _MissionGoal) {
    if (!g.Defined || g.Nation != nation) continue;
    if (!knownKind(g.Kind)) {
      // Blanks the text of an unknown kind so that an earlier one does not remain.
      std::memset(g.Text, 0, sizeof g.Text);
      continue;
    }
    GAMEMESSAGE m{};
    // The kinds are consecutive, so their offset picks the message: 0x90004 gives 520 + 4 = 524.
    m.ID = MSG_GOAL_TEXT + (g.Kind - KIND_DESTROY);
    m.Param[0] = g.Value;
    m.Param[1] = static_cast<int32_t>(textParam(targetName(g.Parm1Group, g.Parm1)));
    if (g.Kind == KIND_ARRIVE) m.Param[2] = static_cast<int32_t>(textParam(targetName(PARM_AREA, g.Parm2)));
    GameMsgToString(&m, g.Text, sizeof g.Text);
  }
}

void InitMissionGoals() {
  g_cursor = 0;
  _mg.MissionResult = _mg.TimeLimitWarning = 0;
  std::memset(g_zeroStartLogged, 0, sizeof g_zeroStartLogged);
  // The result and the warning are reset above even when the tables are missing; the goals then
  // stay unprepared.
  if (!_Area || !_Platoon || !_Unit) return;
  // Marks units for the hold goals of every nation, while the second loop prepares only the
  // player's goals.
  for (int goal = 0; goal < MAXMISSIONGOAL; ++goal) {
    const TMissionGoal& g = _MissionGoal[goal];
    if (g.Defined && g.Kind == KIND_HOLD && g.Parm1Group == PARM_AREA && IsNamedArea(g.Parm1))
      markHoldGoalUnits(goal, g.Parm1);
  }
  for (TMissionGoal& g : _MissionGoal) {
    if (!playerGoal(g) || !knownKind(g.Kind)) continue;
    // The prepare functions only set flags, so those of an earlier run must be cleared first.
    std::memset(g.TargetFlags, 0, sizeof g.TargetFlags);
    if (g.Kind == KIND_CLEAR || g.Kind == KIND_HOLD) prepareAreaGoal(g);
    else preparePlatoonGoal(g);
  }
}

// Returns the goal's state. An index outside the table counts as failed, and a goal already
// decided is returned without another look.
int CheckHoldGoal(int goal) {
  if (goal < 0 || goal >= MAXMISSIONGOAL) return GOAL_FAILED;
  TMissionGoal& g = _MissionGoal[goal];
  if (g.GoalState != GOAL_PENDING) return g.GoalState;
  if (!IsNamedArea(g.Parm1)) return g.GoalState;
  const TArea& a = _Area[g.Parm1];
  int enemies = 0;
  for (int i = 0; i < a.OccupantCnt && i < 64; ++i)
    if (_Unit[a.Occupant[i] % MAXUNIT].Nation != _PlayerNat) ++enemies;
  const uint32_t name = textParam(a.Name);
  if (enemies) {
    // The first check that finds an enemy only starts the timer; later ones subtract the step, and
    // the goal fails when it reaches 0.
    if (g.Parm2 == kHoldTimerIdle) {
      post(MSG_ENEMY_IN, 0, name);
      g.Parm2 = kHoldTime;
    } else {
      g.Parm2 -= _Timing[TIM_STEP];
      if (g.Parm2 <= 0) g.GoalState = GOAL_FAILED;
    }
  } else {
    // An area without enemies is held for good once no marked enemy is left, so the goal can
    // succeed long before its time is up.
    if (!enemyTankStillHeadsFor(goal)) g.GoalState = GOAL_SUCCESS;
    // Going back to idle gives the next enemy to enter the full 300 s again.
    if (g.Parm2 != kHoldTimerIdle) {
      post(MSG_CLEAR_AGAIN, 0, name);
      g.Parm2 = kHoldTimerIdle;
    }
  }
  const uint32_t start = static_cast<uint32_t>(_Timing[TIM_MISSION_START]);
  const uint32_t end = static_cast<uint32_t>(_Timing[TIM_MISSION_END]);
  // Value is the percentage of the mission the area must be held. Dividing before multiplying
  // keeps the product within 32 bits: start 0, end 1800000 and Value 50 give 18000 * 50 = 900000.
  const uint32_t held = start + (end - start) / 100 * static_cast<uint32_t>(g.Value);
  // A goal that has just failed stays failed.
  if (g.GoalState == GOAL_PENDING && static_cast<uint32_t>(_Timing[TIM_MISSION_TIME]) >= held)
    g.GoalState = GOAL_SUCCESS;
  return g.GoalState;
}

void CheckMissionGoals() {
  bool failed = false, undecided = false;
  int evaluated = 0;
  for (int visit = 0; visit < MAXMISSIONGOAL; ++visit) {
    g_cursor = (g_cursor + 1) % MAXMISSIONGOAL;
    TMissionGoal& g = _MissionGoal[g_cursor];
    if (!playerGoal(g)) continue;
    ++evaluated;
    evaluate(g);
    // Only primary goals decide the mission. A pending survive goal does not hold up the result,
    // because its check never reports success.
    if (g.Priority == PRIORITY_PRIMARY) {
      if (g.GoalState == GOAL_FAILED) failed = true;
      else if (g.GoalState == GOAL_PENDING && g.Kind != KIND_SURVIVE) undecided = true;
    }
    announce(g);
  }
  const uint32_t now = static_cast<uint32_t>(_Timing[TIM_MISSION_TIME]);
  const uint32_t end = static_cast<uint32_t>(_Timing[TIM_MISSION_END]);
  // A mission shorter than the warning time warns from its start.
  const uint32_t warnAt = end > kWarningTime ? end - kWarningTime : 0;
  // TimeLimitWarning goes from 0 to 1 to 2, so each message is posted once. Time up is tested
  // first, so a clock that jumps past the end skips the warning. With an end of 1800000 the
  // warning comes after 1500000.
  if (now > warnAt) {
    if (now > end && _mg.TimeLimitWarning != 2) {
      _mg.TimeLimitWarning = 2;
      post(MSG_TIME_UP);
      failed = true;
    }
    if (_mg.TimeLimitWarning == 0) {
      post(MSG_TIME_RUNNING_OUT);
      _mg.TimeLimitWarning = 1;
    }
  }
  // The result is written once and then kept, and failure wins over success. Without any player
  // goal the mission cannot be accomplished, though the time limit can still fail it.
  if (failed && _mg.MissionResult == 0) {
    _mg.MissionResult = 2;
    post(MSG_FAILED);
  } else if (evaluated && !failed && !undecided && _mg.MissionResult == 0) {
    _mg.MissionResult = 1;
    post(MSG_ACCOMPLISHED);
  }
}

// Settles what is still open: surviving until now is a success, the other kinds have failed. It
// posts no message and leaves MissionResult alone.
void ResolvePendingMissionGoals() {
  for (TMissionGoal& g : _MissionGoal)
    if (playerGoal(g) && knownKind(g.Kind) && g.GoalState == GOAL_PENDING)
      g.GoalState = g.Kind == KIND_SURVIVE ? GOAL_SUCCESS : GOAL_FAILED;
}

void ShutDownMissionGoals() {
  if (g_arenaTexts) plat::arenaFree(g_arenaTexts);
  // Makes goalTextParam allocate a new block if it is called again.
  g_arenaTexts = nullptr;
  g_cursor = 0;
}

int _CreateMissionGoalStrings(const char* scenario, int nation) {
  // The language is loaded just around the building of the texts and shut down afterwards.
  LoadLanguage(scenario, "global", GetLanguage());
  BuildMissionGoalTexts(nation);
  ShutDownLanguage();
  return 1;
}
