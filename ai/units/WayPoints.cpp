// Routes are chains of pool records; a record is either on the free stack or
// in exactly one list. Every walk is bounded by the pool's size, so a broken
// link can never loop for ever.
#include "WayPoints.h"

#include <cstring>

#include "ai/core/coMyGlobals.h"
#include "ai/core/Geometry.h"
#include "ai/units/Formation.h"
#include "ai/units/PathSections.h"

// Hands out waypoint records from one fixed pool and chains them by index into the eight routes of
// each unit. Each route has a first, a current and a last index; adding appends at the end,
// advancing moves just the current index, and freeing returns the whole chain to the pool.
// InitAIWayPoints must run before records can be taken, and a record taken must be linked or given
// back. On top of the chains the code measures routes, finds formation points ahead, lays a
// column's first trail and checks the pool for lost or doubled records. A separate small stack of
// free indices serves other tables.
TIndexStack OccupancyPageStack;

namespace {

constexpr const char* kSource = "WayPoints";
constexpr int32_t kTrailStep = 16383;
constexpr int32_t kTenthCell = 6554;

// freeStack[used] to freeStack[capacity - 1] hold the free indices; the entries below used belong
// to records handed out. Taking raises used, giving back lowers it.
struct Pool {
  AIWAYPOINT* records = nullptr;
  uint16_t* freeStack = nullptr;
  uint8_t* seen = nullptr;
  WayPointPoolState state{};
};
Pool g;

// Also the end test of lists: an index outside the pool ends a walk, and with no pool each list
// counts as empty.
bool validIndex(int i) { return i >= 0 && i < g.state.capacity && g.records; }

void pushFree(int index) {
  if (!validIndex(index)) return;
  // More records came back than were taken; without this stop, used would turn negative and the
  // write would land before the stack.
  if (g.state.used < 1) {
    _AddToLog(0, "FreeWayPoint", "FreeAIWayPointCnt=%d", g.state.used);
    return;
  }
  g.state.used -= 1;
  g.freeStack[g.state.used] = static_cast<uint16_t>(index);
  g.records[index].Next = WP_NONE;
}

int nextOf(int index) { return g.records[index].Next & 0xFFFF; }

// Gives WP_NONE for an empty list, and also when the links run in a circle and no end is found.
int lastRecordOf(const TUnit* unit, int list) {
  int i = unit->FirstWP[list];
  for (int n = 0; n < g.state.capacity && validIndex(i); ++n) {
    const int next = nextOf(i);
    if (!validIndex(next)) return i;
    i = next;
  }
  return WP_NONE;
}

void clearHeads(TUnit* unit, int list) {
  unit->FirstWP[list] = unit->CurrentWP[list] = unit->LastWP[list] = WP_NONE;
}

bool unitCannotMove(const TUnit* unit) {
  const UNITCSV* type = unit->Type.get();
  return !type || type->MaxSpeed[0] == 0.0f;
}

// Clears Next, so it has to run before the record is linked to a follower.
void setRecord(int i, int32_t x, int32_t y, int flags) {
  AIWAYPOINT& w = g.records[i];
  w.X = x;
  w.Y = y;
  w.Flags = flags;
  w.Next = WP_NONE;
}

// The product is formed in 64 bits, as two map distances multiplied overflow 32. A zero den gives
// a: lerp(0, 100, 1, 4) is 25, lerp(0, 100, 1, 0) is 0.
int32_t lerp(int32_t a, int32_t b, int64_t num, int64_t den) {
  return den ? static_cast<int32_t>(a + (static_cast<int64_t>(b) - a) * num / den) : a;
}

// Marks an index in the check bitmap; true when it was marked already.
bool markSeen(int i) {
  const bool was = (g.seen[i >> 3] >> (i & 7)) & 1;
  g.seen[i >> 3] = static_cast<uint8_t>(g.seen[i >> 3] | (1 << (i & 7)));
  return was;
}

}  // namespace

const WayPointPoolState& WayPointPool() { return g.state; }

// Indices are stored in 16 bits, so at most 65535 records are allowed and 0xFFFF is never a valid
// one. A capacity out of range leaves the present pool alone; otherwise the old pool is freed
// first, and a failed allocation leaves none.
void InitAIWayPoints(int capacity) {
  if (capacity <= 0 || capacity > 0xFFFF) return;
  ShutDownAIWayPoints();
  g.records = static_cast<AIWAYPOINT*>(
      myCalloc(capacity * static_cast<int>(sizeof(AIWAYPOINT)), kSource, 1, "_AIWayPoint", "AIWAYPOINT", MEMID_WAYPOINTS));
  g.freeStack = static_cast<uint16_t*>(myCalloc(capacity * 2, kSource, 2, "FreeAIWayPoint", "uint16", MEMID_WAYPOINTS));
  g.seen = static_cast<uint8_t*>(myCalloc((capacity + 7) / 8, kSource, 3, "TestWP", "bits", MEMID_WAYPOINTS));
  if (!g.records || !g.freeStack || !g.seen) {
    ShutDownAIWayPoints();
    return;
  }
  // Stack entry i holds i, so a fresh pool hands out records 0, 1, 2 in order.
  for (int i = 0; i < capacity; ++i) {
    g.freeStack[i] = static_cast<uint16_t>(i);
    g.records[i].Next = WP_NONE;
    g.records[i].List = g.records[i].Owner = 255;
  }
  g.state = {capacity, 0, 0};
  _AIWayPoint = g.records;
}

void ShutDownAIWayPoints() {
  if (g.records) myFree(g.records, kSource, 4, "_AIWayPoint");
  if (g.freeStack) myFree(g.freeStack, kSource, 5, "FreeAIWayPoint");
  if (g.seen) myFree(g.seen, kSource, 6, "TestWP");
  g = Pool{};
  _AIWayPoint = nullptr;
}

// The record comes back unlinked, and the caller must chain it or return it. The record freed last
// is taken first: after taking 0 and 1 and freeing 0, the next call gives 0 again.
int GetFreeAIWayPoint(int owner, int list) {
  if (!g.records || g.state.used >= g.state.capacity) {
    _AddToLog(0, "GetFreeAIWayPoint", "FreeAIWayPointCnt<MAXAIWP");
    return WP_NONE;
  }
  const int i = g.freeStack[g.state.used];
  g.freeStack[g.state.used] = WP_NONE;
  g.state.used += 1;
  AIWAYPOINT& w = g.records[i];
  w.Next = WP_NONE;
  w.List = static_cast<uint8_t>(list);
  w.Owner = static_cast<uint8_t>(owner);
  return i;
}

// Returns 0 when the pool has run out or the list has no end to append to. A null unit, a bad list
// number or a unit that cannot move is ignored with 1. The first point of a list takes two
// records, later ones take one each.
int AddWayPointToUnit(TUnit* unit, int32_t x, int32_t y, int list, int flags) {
  if (!unit || list < 0 || list >= 8 || unitCannotMove(unit)) return 1;
  const int owner = UnitIndex(unit);
  int b = GetFreeAIWayPoint(owner, list);
  if (b == WP_NONE) return 0;
  if (!validIndex(unit->FirstWP[list])) {
    // A new list starts where the unit stands; its current entry is the point asked for.
    const int second = GetFreeAIWayPoint(owner, list);
    if (second == WP_NONE) {
      pushFree(b);
      return 0;
    }
    setRecord(b, unit->PosX, unit->PosY, 0);
    // Must follow setRecord, which would wipe the link.
    g.records[b].Next = second;
    unit->FirstWP[list] = static_cast<uint16_t>(b);
    unit->CurrentWP[list] = static_cast<uint16_t>(second);
    b = second;
  } else {
    // The end is searched from the first record, because AdvanceWayPoint clears LastWP once the
    // list has been passed.
    const int last = lastRecordOf(unit, list);
    if (last == WP_NONE) {
      pushFree(b);
      return 0;
    }
    g.records[last].Next = b;
    // A list whose every entry was passed takes the new point as its current one.
    if (unit->CurrentWP[list] == WP_NONE) unit->CurrentWP[list] = static_cast<uint16_t>(b);
  }
  unit->LastWP[list] = static_cast<uint16_t>(b);
  setRecord(b, x, y, flags);
  return 1;
}

int _AddWayPointToUnit(TUnit* unit, int32_t x, int32_t y, int list, int flags) {
  return AddWayPointToUnit(unit, x, y, list, flags);
}

// Does not mend the list the record was in; the caller must have unlinked it.
void FreeWayPoint(int index) { pushFree(index); }

void FreeWayPointChain(int first) {
  int i = first;
  for (int n = 0; n < g.state.capacity && validIndex(i); ++n) {
    // Read before pushFree, which clears the link.
    const int next = nextOf(i);
    pushFree(i);
    i = next;
  }
}

void FreeUnitWayPointList(TUnit* unit, int list) {
  if (!unit || list < 0 || list >= 8) return;
  // This list number stands for the ring of drive sections, which has no pool records; it is
  // emptied by putting an end marker at the cursor.
  if (list == WPL_SECTIONS) {
    EndSectionAtCursor(unit);
    return;
  }
  if (list == WPL_FIVE) unit->Field1F4F = 0;
  if (g.records) FreeWayPointChain(unit->FirstWP[list]);
  clearHeads(unit, list);
}

// Passed records stay in the chain and in the pool until the list is freed. After the last one
// both the current and the last index are WP_NONE, while the first index remains.
int AdvanceWayPoint(TUnit* unit, int list) {
  const int cur = unit->CurrentWP[list];
  const int next = validIndex(cur) ? nextOf(cur) : WP_NONE;
  unit->CurrentWP[list] = static_cast<uint16_t>(validIndex(next) ? next : WP_NONE);
  if (unit->CurrentWP[list] == WP_NONE) unit->LastWP[list] = WP_NONE;
  return 1;
}

// Counts from the first record, so passed points and the starting position are included.
int WayPointListLength(const TUnit* unit, int list) {
  int n = 0;
  for (int i = unit->FirstWP[list]; validIndex(i) && n < g.state.capacity; i = nextOf(i)) ++n;
  return n;
}

// A second point of (-1, -1) means there is just one. If the list already has as many records as
// points, they are rewritten in place, which spares the pool. A list that AddWayPointToUnit built
// for one point has two records: it is reused for two points and rebuilt for one.
void SetUnitDestination(TUnit* unit, int32_t x, int32_t y, int flags, int32_t x2, int32_t y2, int flags2) {
  if (!unit) return;
  const int points = (x2 == -1 && y2 == -1) ? 1 : 2;
  int held = 0;
  // Counting stops at 3, which already differs from both possible numbers of points.
  for (int i = unit->FirstWP[WPL_DRIVE]; validIndex(i) && held < 3; i = nextOf(i)) ++held;
  if (held == points) {
    const int first = unit->FirstWP[WPL_DRIVE];
    unit->CurrentWP[WPL_DRIVE] = static_cast<uint16_t>(first);
    AIWAYPOINT& a = g.records[first];
    a.X = x, a.Y = y, a.Flags = flags;
    if (points == 2) {
      AIWAYPOINT& b = g.records[nextOf(first)];
      b.X = x2, b.Y = y2, b.Flags = flags2;
    }
  } else {
    FreeUnitWayPointList(unit, WPL_DRIVE);
    AddWayPointToUnit(unit, x, y, WPL_DRIVE, flags);
    if (points == 2) AddWayPointToUnit(unit, x2, y2, WPL_DRIVE, flags2);
  }
  if (flags != 16) unit->RouteRestart = 1;
  const UNITCSV* type = unit->Type.get();
  if (type && type->Kind == 10) unit->StanceCode = unit->Nation == 1 ? 12 : 0;
  unit->ArrivedFlag = 0;
}

// The drive and extra lists are emptied in each case, the leader and order lists just when all is
// set. The section plan ends too, so that the unit does not drive on along the old one.
void ClearUnitRoutes(TUnit* unit, int all) {
  if (!unit) return;
  FreeUnitWayPointList(unit, WPL_DRIVE);
  if (all) {
    FreeUnitWayPointList(unit, WPL_LEADER);
    FreeUnitWayPointList(unit, WPL_ORDER);
  }
  FreeUnitWayPointList(unit, WPL_EXTRA);
  EndSectionAtCursor(unit);
}

// Walks distance tenths of a cell along the leader list and places the eight formation points
// round the spot reached. Returns 1 when the spot lies within a leg, 2 when a waypoint with flag 2
// stopped the walk early, and 3 at the route's end or without a route. With distance 25 and legs
// of 1 and 4 cells, the spot is 1.5 cells into the second leg.
int GetFormationPointsAhead(TUnit* unit, int distance, int32_t firstX[8], int32_t firstY[8]) {
  const int64_t wanted = static_cast<int64_t>(distance) * kTenthCell;
  int32_t px = unit->PosX, py = unit->PosY;  // the point found
  int32_t sx = px, sy = py;                  // start of its leg
  int result = 3;
  int i = unit->CurrentWP[WPL_LEADER];
  if (!validIndex(i)) {
    // The heading from a point half a cell behind the unit (the table holds -sin and cos × 32767.5).
    sx = px + _mg.SinTab[unit->Heading >> 5];
    sy = py + _mg.CosTab[unit->Heading >> 5];
  } else {
    int64_t sum = 0;
    int32_t lx = unit->PosX, ly = unit->PosY;
    for (int n = 0; validIndex(i) && n < g.state.capacity; ++n) {
      const AIWAYPOINT& w = g.records[i];
      uint32_t len = 0;
      GetAngleAndDistance(w.X - lx, w.Y - ly, nullptr, &len);
      // The start of the leg is kept because FormationOffsets gets the leg from (sx, sy) to the
      // spot.
      sx = lx, sy = ly;
      // A leg of length 0 is not picked here, since it has no direction to line the formation up
      // with.
      if (sum + len >= wanted && len > 0) {
        px = lerp(lx, w.X, wanted - sum, len);
        py = lerp(ly, w.Y, wanted - sum, len);
        result = 1;
        break;
      }
      sum += len;
      px = w.X, py = w.Y;
      const int next = nextOf(i);
      if (!validIndex(next)) {
        result = 3;
        break;
      }
      if (w.Flags & 2) {
        result = 2;
        break;
      }
      lx = w.X, ly = w.Y;
      i = next;
    }
  }
  int32_t offX[8] = {}, offY[8] = {};
  if (_Platoon && unit->Platoon < MAXPLATOON)
    FormationOffsets(&_Platoon[unit->Platoon], sx, sy, px, py, offX, offY, 0.0f, 0.0f);
  // Without a valid platoon the offsets are still 0, and the eight points coincide.
  for (int k = 0; k < 8; ++k) {
    firstX[k] = px + offX[k];
    firstY[k] = py + offY[k];
  }
  return result;
}

// Fills the leader's trail as if the column had driven it, from the last member forward to the
// leader, so that the newest entry lies nearest to him. Takes platoons of 2 to 8 units.
void InitColumnTrail(TPlatoon* platoon) {
  if (!platoon || !_Unit || platoon->UnitCnt < 2 || platoon->UnitCnt > 8) return;
  TUnit& leader = _Unit[platoon->Member[0] % MAXUNIT];
  for (int k = platoon->UnitCnt - 1; k >= 1; --k) {
    const TUnit& from = _Unit[platoon->Member[k] % MAXUNIT];
    const TUnit& to = _Unit[platoon->Member[k - 1] % MAXUNIT];
    uint32_t len = 0;
    GetAngleAndDistance(to.PosX - from.PosX, to.PosY - from.PosY, nullptr, &len);
    // Gives steps of a quarter cell at most: a gap of 40000 makes 3 steps, at 0, 1/3 and 2/3 of
    // the way. The end of the gap is left to the next pair, which starts there.
    const int steps = static_cast<int>(len / kTrailStep) + 1;
    for (int s = 0; s < steps; ++s) {
      const int next = (leader.TrackHead + 1) & 63;
      // One entry stays unused, because equal head and tail must keep meaning an empty ring. When
      // it is full, the trail ends short of the leader.
      if (next == (leader.TrackTail & 63)) return;
      leader.Track[next][0] = lerp(from.PosX, to.PosX, s, steps);
      leader.Track[next][1] = lerp(from.PosY, to.PosY, s, steps);
      leader.TrackHead = static_cast<int8_t>(next);
    }
  }
}

// The peak is taken just here, so a rise and fall between two calls does not show.
void UpdateWayPointStats() {
  if (g.state.used > g.state.peak) g.state.peak = g.state.used;
  _AIStatus.WayPointCapacity = g.state.capacity;
  _AIStatus.WayPointCount = g.state.used;
  _AIStatus.WayPointPeak = g.state.peak;
}

// Marks the free stack first, then lists 0 to 3 of units whose State is not 0. A record marked
// twice is a fault, and so is one left unmarked at the end. Faults are logged and counted, not
// repaired.
int CheckWaypoints() {
  if (!g.records) return 0;
  int faults = 0;
  std::memset(g.seen, 0, static_cast<size_t>((g.state.capacity + 7) / 8));
  for (int pos = g.state.used; pos < g.state.capacity; ++pos) {
    const int i = g.freeStack[pos];
    if (!validIndex(i)) continue;
    if (markSeen(i)) {
      _AddToLog(0, "CheckWaypoints", "Free Waypoint %d found twice\nArrayIndex %d\nCnt: %d", i, pos, g.state.used);
      ++faults;
    }
  }
  for (int u = 0; _Unit && u < MAXUNIT; ++u) {
    if (_Unit[u].State == 0) continue;
    for (int list = 0; list <= 3; ++list) {
      int i = _Unit[u].FirstWP[list];
      for (int n = 0; validIndex(i) && n < g.state.capacity; ++n, i = nextOf(i)) {
        if (!markSeen(i)) continue;
        _AddToLog(0, "CheckWaypoints", "Unit:%d %d\nWaypoint %d found twice", u, list, i);
        ++faults;
        break;  // a record met twice would lead round the same links again
      }
    }
  }
  for (int i = 0; i < g.state.capacity; ++i) {
    if ((g.seen[i >> 3] >> (i & 7)) & 1) continue;
    _AddToLog(0, "CheckWaypoints", "%d not found\nUnit %d  Scale:%d", i, g.records[i].Owner, g.records[i].List);
    ++faults;
  }
  return faults;
}

// Measures from the unit to the first record and on along the chain, passed records included. The
// result is in tenths of a cell: 163850 units give 25.
int GetRouteLength(const TUnit* unit, int list) {
  int64_t sum = 0;
  int32_t x = unit->PosX, y = unit->PosY;
  for (int i = unit->FirstWP[list], n = 0; validIndex(i) && n < g.state.capacity; i = nextOf(i), ++n) {
    uint32_t len = 0;
    GetAngleAndDistance(g.records[i].X - x, g.records[i].Y - y, nullptr, &len);
    sum += len;
    x = g.records[i].X, y = g.records[i].Y;
  }
  return static_cast<int>(sum / kTenthCell);
}

// Gives the unit's own position when the list is empty.
void GetRouteEnd(const TUnit* unit, int list, int32_t* x, int32_t* y) {
  const int last = lastRecordOf(unit, list);
  *x = validIndex(last) ? g.records[last].X : unit->PosX;
  *y = validIndex(last) ? g.records[last].Y : unit->PosY;
}

// Builds chains that belong to no unit. Returns the head: the given chain if it has an end to
// append to, otherwise the new record. WP_NONE means the pool has run out and the old chain is
// unchanged, so a caller must not store that over its head or the chain is lost.
int AppendPoolWayPoint(int chain, int32_t x, int32_t y) {
  const int b = GetFreeAIWayPoint(255, 255);
  if (b == WP_NONE) return WP_NONE;
  setRecord(b, x, y, 0);
  int i = chain;
  for (int n = 0; validIndex(i) && n < g.state.capacity; ++n) {
    const int next = nextOf(i);
    if (!validIndex(next)) {
      g.records[i].Next = b;
      return chain;
    }
    i = next;
  }
  return b;
}

// ---------------------------------------------------------------- index stack

void InitIndexStack(TIndexStack* stack, int count, int base) {
  if (!stack || count <= 0) return;
  FreeIndexStack(stack);
  stack->IndexBuffer = static_cast<int32_t*>(
      myCalloc(count * 4, kSource, 7, "lpStack->IndexBuffer", "int32", MEMID_SCENARIO));
  if (!stack->IndexBuffer) return;
  // Filled downwards so that the lowest index comes off first: count 3 and base 1 store 3, 2, 1,
  // and PopIndex gives 1, 2, 3.
  for (int i = 0; i < count; ++i) stack->IndexBuffer[i] = count + base - 1 - i;
  stack->Top = stack->Capacity = count;
}

void FreeIndexStack(TIndexStack* stack) {
  if (!stack) return;
  if (stack->IndexBuffer) myFree(stack->IndexBuffer, kSource, 8, "lpStack->IndexBuffer");
  *stack = TIndexStack{};
}

// Returns -1 when the stack is empty or not set up, so base must not be negative if that is to
// stay distinct.
int PopIndex(TIndexStack* stack) {
  if (!stack || !stack->IndexBuffer || stack->Top <= 0) return -1;
  return stack->IndexBuffer[--stack->Top];
}

// Returns 0 when the stack is full or not set up. The value is not compared with those already
// there, so an index must be pushed back just once.
int PushIndex(TIndexStack* stack, int value) {
  if (!stack || !stack->IndexBuffer || stack->Top >= stack->Capacity) return 0;
  stack->IndexBuffer[stack->Top++] = value;
  return 1;
}
