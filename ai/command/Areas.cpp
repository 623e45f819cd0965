/*
 * Keeps lists of the units standing in named areas and works out where a script row sends its
 * platoon. UpdateAreaOccupants scans a few areas per call, so the lists that IsUnitInArea and
 * CountPlatoonInAreaGroup read are as old as the last scan of that area. Grouped areas add their
 * units to the list of the group's head. StartRowMovement turns the current row into a waypoint or
 * route for CurrentUnit and leaves LinkedEngageRow, TargetArea and RetargetTimer in the platoon
 * for the code that later watches the row.
 */
#include "Areas.h"

#include <algorithm>
#include <cstdlib>

#include "ai/core/Geometry.h"
#include "ai/core/MainLoopAI.h"
#include "ai/data/ScriptVocabulary.h"
#include "ai/units/PathFinder.h"
#include "ai/units/WayPoints.h"

namespace {

constexpr int32_t CMD_ENGAGE = 0xA0003;
constexpr int32_t CMD_DEFEND = 0xA0004;
constexpr int32_t CMD_WITHDRAW = 0xA0005;
constexpr int32_t EVENT_ONWITHDRAW = 0x50006;
constexpr int32_t MISC_NONE = 0x70000, MISC_SCOUT = 0x70001, MISC_NORMAL = 0x70002, MISC_STEP = 0x70003,
                  MISC_ROAD = 0x70004, MISC_PATH = 0x70016;
constexpr int32_t kRetargetTime = 20000;
// Upper limit of one occupant list. Once 64 units are listed, the scan stops and further units in
// the area are left out.
constexpr int kOccupantRoom = 64;

// Index of the area scanned last. It survives between calls, so each call goes on where the
// previous one stopped.
int g_scanCursor = 0;

// A GroupHead outside the table means the area stands alone and is its own head.
TArea* headOf(TArea& area) {
  const int h = area.GroupHead;
  return h >= 0 && h < MAXAREA ? &_Area[h] : &area;
}

bool nodeValid(int n) { return _Node && n >= 0 && n < MAXNODE; }

void areaRect(const TArea& a, int32_t& x0, int32_t& y0, int32_t& x1, int32_t& y1) {
  x0 = y0 = x1 = y1 = 0;
  // Without two valid nodes the rectangle stays the single point 0,0, which a unit could still
  // match, so scanArea tests the nodes again before it adds units.
  if (!nodeValid(a.NodeA) || !nodeValid(a.NodeB)) return;
  const TNode &na = _Node[a.NodeA], &nb = _Node[a.NodeB];
  // Corners count in either order.
  x0 = std::min(na.X, nb.X), x1 = std::max(na.X, nb.X);
  y0 = std::min(na.Y, nb.Y), y1 = std::max(na.Y, nb.Y);
}

bool listed(const TArea& head, int unit) {
  for (int i = 0; i < head.OccupantCnt; ++i)
    if (head.Occupant[i] == unit) return true;
  return false;
}

// Adds the units with State 1 inside the area's rectangle, borders included, to the head's list.
// With recordStart the resulting count is also kept as the starting count.
void scanArea(int index, bool recordStart) {
  TArea& a = _Area[index];
  TArea* head = headOf(a);
  // Only the head's own scan empties the list. Other areas of the group append to what is already
  // there.
  if (head == &a) head->OccupantCnt = 0;
  int32_t x0, y0, x1, y1;
  areaRect(a, x0, y0, x1, y1);
  int cnt = head->OccupantCnt;
  if (nodeValid(a.NodeA) && nodeValid(a.NodeB))
    for (int u = 0; u < MAXUNIT && cnt < kOccupantRoom; ++u) {
      const TUnit& unit = _Unit[u];
      if (unit.State != 1 || unit.PosX < x0 || unit.PosX > x1 || unit.PosY < y0 || unit.PosY > y1) continue;
      // A unit may already be listed through another area of the group. The head needs no such
      // test, as its list was just emptied and the loop meets each unit once.
      if (head != &a && listed(*head, u)) continue;
      head->Occupant[cnt++] = static_cast<uint8_t>(u);
      head->OccupantCnt = static_cast<uint8_t>(cnt);
    }
  head->OccupantCnt = static_cast<uint8_t>(cnt);
  if (recordStart) head->OccupantCntStart = static_cast<uint8_t>(cnt);
}

bool isTime(int32_t v) { return (v & (1 << 29)) != 0; }

// If the next row is an engage command, it becomes the limit that is watched together with this
// move. LinkedEngageRow is -1 otherwise.
void linkEngageRow(TPlatoon* p, const TCombatScriptRow& r) {
  p->LinkedEngageRow = -1;
  if (!IsValidRow(r.NextRow)) return;
  TCombatScriptRow& e = _CombatScriptRow[r.NextRow];
  if (e.Command != CMD_ENGAGE) return;
  p->LinkedEngageRow = r.NextRow;
  if (!isTime(e.Parm1)) return;
  int32_t t = e.Parm1;
  // A set sign bit makes the time relative to now. For 0xA0001388 at mission time 12000 the sum is
  // 0xA0004268, and masking off the three top bits leaves a deadline of 17000.
  if (t < 0) t += _Timing[TIM_MISSION_TIME];
  e.Deadline = t & 0x1fffffff;
}

// A value not listed here leaves the platoon's previous MoveMode and RouteKind in place.
void moveModeFor(TPlatoon* p, int32_t parm1) {
  auto set = [p](int mode, int route) {
    p->MoveMode = static_cast<uint8_t>(mode);
    p->RouteKind = static_cast<int8_t>(route);
  };
  switch (parm1) {
    case MISC_NONE:
    case MISC_NORMAL: set(3, 3); break;
    case MISC_SCOUT: set(1, 3); break;
    case MISC_STEP: set(2, 3); break;
    case MISC_ROAD: set(5, 5); break;
    case MISC_PATH: set(6, 6); break;
    default: break;
  }
}

void routeOverPath(TPlatoon* p, TUnit* unit, int path) {
  if (!Path || path < 0 || path >= MAXPATH || !Path[path].Name[0] || !SinglePathMesh) {
    _AddToLog(0, "StartRowMovement", "path %d not defined", path);
    return;
  }
  // Replaces the RouteKind that moveModeFor chose, because the kind of path decides it here.
  p->RouteKind = static_cast<int8_t>(Path[path].PathType ? 5 : 6);
  BuildPathMesh(SinglePathMesh, path);
  const int last = Path[path].LastPathNode;
  if (last < 0 || last >= MAXPATHNODE || !nodeValid(PathNode[last].Node)) return;
  const TNode& end = _Node[PathNode[last].Node];
  const TUnit& leader = _Unit[p->Member[0] % MAXUNIT];
  FindRoadPath(unit, SinglePathMesh, leader.PosX, leader.PosY, end.X, end.Y, p->RouteKind, 0);
  p->TargetArea = -1;
}

const TUnit& leaderOf(const TPlatoon* p) { return _Unit[p->Member[0] % MAXUNIT]; }

}  // namespace

bool IsNamedArea(int area) { return _Area && area >= 0 && area < MAXAREA && _Area[area].Name[0]; }
bool IsValidRow(int row) { return _CombatScriptRow && row >= 0 && row < MAXCOMBATSCRIPTROW; }
bool IsValidScript(int script) { return _CombatScript && script >= 0 && script < MAXCOMBATSCRIPT; }

// Gives the midpoint of the two corner nodes, or 0,0 if the area is unnamed or lacks a valid node.
// Callers that must tell the difference check IsNamedArea first.
void AreaCentre(int area, int32_t& x, int32_t& y) {
  x = y = 0;
  if (!IsNamedArea(area)) return;
  const TArea& a = _Area[area];
  if (!nodeValid(a.NodeA) || !nodeValid(a.NodeB)) return;
  x = (_Node[a.NodeA].X + _Node[a.NodeB].X) >> 1;
  y = (_Node[a.NodeA].Y + _Node[a.NodeB].Y) >> 1;
}

void ResetAreaScan() { g_scanCursor = 0; }

// Scans the next count named areas in turn. A count of MAXAREA means a full pass, and just such a
// pass records the starting counts.
void UpdateAreaOccupants(int count) {
  if (!_Area || !_Unit) return;
  int advances = 0;
  for (int n = 0; n < count; ++n) {
    do {
      g_scanCursor = (g_scanCursor + 1) % MAXAREA;
      // Bounds the whole call to one trip round the table. This ends the search when no area is
      // named and keeps an area from being scanned twice in one call.
      if (++advances > MAXAREA) return;
    } while (!_Area[g_scanCursor].Name[0]);
    scanArea(g_scanCursor, count == MAXAREA);
  }
}

int IsUnitInArea(int unit, int area) {
  if (!IsNamedArea(area)) return 0;
  const TArea& a = _Area[area];
  const int cnt = std::min<int>(a.OccupantCnt, kOccupantRoom);
  for (int i = 0; i < cnt; ++i)
    if (a.Occupant[i] == unit) return 1;
  return 0;
}

// Walks the group from its head and counts a member once for each list it stands in, so the result
// can exceed the number of units. The guard ends the walk if NextInGroup forms a loop.
int CountPlatoonInAreaGroup(const TPlatoon* platoon, int area) {
  if (!IsNamedArea(area) || !platoon) return 0;
  int a = _Area[area].GroupHead;
  if (a < 0 || a >= MAXAREA) a = area;
  int matches = 0;
  for (int guard = 0; a >= 0 && a < MAXAREA && guard < MAXAREA; ++guard) {
    const TArea& ar = _Area[a];
    const int cnt = std::min<int>(ar.OccupantCnt, kOccupantRoom);
    for (int m = 0; m < platoon->UnitCnt && m < 8; ++m)
      for (int i = 0; i < cnt; ++i)
        if (ar.Occupant[i] == platoon->Member[m]) ++matches;
    a = ar.NextInGroup;
  }
  return matches;
}

void StartRowMovement(TPlatoon* p) {
  if (!p || !IsValidRow(p->CurRow)) return;
  const TCombatScriptRow& r = _CombatScriptRow[p->CurRow];
  TUnit* unit = CurrentUnit;
  p->RowDoneFlag = 0;
  if (r.Command == CMD_DEFEND) {
    p->MoveMode = 5;
    p->RouteKind = 5;
  } else {
    linkEngageRow(p, r);
    p->Formation = leaderOf(p).IsFootUnit ? 4 : r.Formation;
    moveModeFor(p, r.Parm1);
  }
  // The platoon's fields are set even when no unit is stepping, but a waypoint or route needs one.
  if (!unit) return;
  switch (r.Parm2Group) {
    case PARM_PATH: routeOverPath(p, unit, r.Parm2); break;
    case PARM_AREA: {
      if (!IsNamedArea(r.Parm2)) {
        _AddToLog(0, "StartRowMovement", "area %d not defined", r.Parm2);
        break;
      }
      int32_t x, y;
      AreaCentre(r.Parm2, x, y);
      AddWayPointToUnit(unit, x, y, 0, 1);
      p->TargetArea = static_cast<int8_t>(r.Parm2);
      break;
    }
    case PARM_CG: {
      if (r.Parm2 < 0 || r.Parm2 >= MAXPLATOON || !_Platoon[r.Parm2].UnitCnt) {
        _AddToLog(0, "StartRowMovement", "platoon %d not defined", r.Parm2);
        break;
      }
      const TUnit& other = leaderOf(&_Platoon[r.Parm2]);
      AddWayPointToUnit(unit, other.PosX, other.PosY, 0, 0);
      // The waypoint is the other leader's position at this moment. When the timer runs out,
      // CombatScriptStatus_CheckRow has the row issued again, and so the platoon follows a moving
      // target.
      p->RetargetTimer = kRetargetTime;
      p->TargetArea = -1;
      break;
    }
    default: break;
  }
}

// Takes the highest-priority withdraw script, then the best withdraw row in it, and returns -1 if
// there is none. A threat position of 0,0 counts as unknown and WithdrawRefX and WithdrawRefY are
// used instead.
int ChooseWithdrawRow(const TPlatoon* p) {
  if (!p || !_CombatScript || !_CombatScriptRow) return -1;
  const TUnit& leader = leaderOf(p);
  // The leader's threat position, when one is known, is what to withdraw from.
  int32_t tx = p->WithdrawRefX, ty = p->WithdrawRefY;
  if (leader.ThreatX || leader.ThreatY) tx = leader.ThreatX, ty = leader.ThreatY;
  const float px = static_cast<float>(leader.PosX), py = static_cast<float>(leader.PosY);
  const float dx = static_cast<float>(tx) - px, dy = static_cast<float>(ty) - py;

  int best = -1, bestPriority = -1;
  for (int s = p->FirstScript, guard = 0; IsValidScript(s) && guard < MAXCOMBATSCRIPT; s = _CombatScript[s].NextScript, ++guard) {
    const TCombatScript& cs = _CombatScript[s];
    if (cs.Event != EVENT_ONWITHDRAW || cs.Removed || cs.Priority <= bestPriority) continue;
    best = s, bestPriority = cs.Priority;
  }
  if (best < 0) return -1;
  for (int pass = 0; pass < 2; ++pass) {
    int found = -1;
    uint32_t nearest = UINT32_MAX;
    for (int r = _CombatScript[best].FirstScriptRow, guard = 0; IsValidRow(r) && guard < MAXCOMBATSCRIPTROW;
         r = _CombatScriptRow[r].NextRow, ++guard) {
      const TCombatScriptRow& row = _CombatScriptRow[r];
      if (row.Command != CMD_WITHDRAW || !IsNamedArea(row.Parm2)) continue;
      int32_t cx, cy;
      AreaCentre(row.Parm2, cx, cy);
      const float dot = dx * (static_cast<float>(cx) - px) + dy * (static_cast<float>(cy) - py);
      // The first pass accepts only areas on the far side of the leader from the threat. With the
      // leader at 0,0 and the threat at 100,0, a centre at -50,0 gives -5000 and passes, while
      // 50,0 gives 5000 and waits for the second pass, which takes any named area.
      if (pass == 0 && dot >= 0.0f) continue;
      uint16_t angle;
      uint32_t length;
      // The length is measured from the threat position, not from the leader, so among the
      // accepted areas the one closest to the threat wins.
      GetAngleAndDistance(cx - tx, cy - ty, &angle, &length);
      if (found < 0 || length < nearest) found = r, nearest = length;
    }
    if (found >= 0) return found;
  }
  return -1;
}

// Returns the closest free strong point of the area that suits the unit, or -1. UsableBy holds bit
// 1 for TargetClass 0 and bit 2 for the others, and an entry with X 0 is passed over.
int FindNearestStrongPoint(int area, const TUnit* unit) {
  if (!StrongPoint || !unit) return -1;
  // Anything that is not armoured counts as soft.
  const int mask = unit->TargetClass == 0 ? 1 : 2;
  int best = -1;
  int64_t bestDistance = 0;
  for (int i = 0; i < MAXSTRONGPOINT; ++i) {
    const TStrongPoint& sp = StrongPoint[i];
    if (sp.Area != area || sp.Occupied || !(mask & sp.UsableBy) || !sp.X) continue;
    // The distance is the sum of both axis differences, in 64 bits so that large coordinates
    // cannot overflow.
    const int64_t d = std::llabs(int64_t{sp.X} - unit->PosX) + std::llabs(int64_t{sp.Y} - unit->PosY);
    if (best < 0 || d < bestDistance) best = i, bestDistance = d;
  }
  return best;
}

// Puts up to three carried units down at the carrier's own position, with the first track point
// there too, and makes them active.
void UnloadUnitInfantry(TUnit* carrier) {
  const int cnt = std::min<int>(carrier->CarriedCnt, 3);
  for (int i = 0; i < cnt; ++i) {
    const int c = carrier->Carried[i];
    if (c < 0 || c >= MAXUNIT) continue;
    TUnit& u = _Unit[c];
    u.PosX = u.Track[0][0] = carrier->PosX;
    u.PosY = u.Track[0][1] = carrier->PosY;
    u.State = 1;
    ActivateUnit(&u);
    u.TrackTail = u.TrackHead = 0;
  }
  // Clearing the count keeps a second call from moving the same units back to the carrier.
  carrier->CarriedCnt = 0;
}

void UnloadPlatoonInfantry(TPlatoon* p) {
  if (!p || !p->CarriesInfantry) return;
  for (int m = 0; m < p->UnitCnt && m < 8; ++m)
    if (p->Member[m] < MAXUNIT) UnloadUnitInfantry(&_Unit[p->Member[m]]);
  p->CarriesInfantry = 0;
}
