// Formation keeping. Places come from the formation table (16.16 map units,
// side offsets and offsets along the axis); the axis of a moving platoon runs
// from its leader backwards along the leader's way, so that positive offsets
// along it fall behind the leader.
#include "Formation.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "ai/core/Geometry.h"
#include "ai/core/MainLoopAI.h"
#include "ai/units/Collision.h"
#include "ai/world/PlayerPlatoon.h"
#include "ai/units/PathFinder.h"
#include "ai/units/WayPoints.h"

// Steers a platoon's members to their places, matches their speeds and settles which of two
// meeting platoons yields. FollowLeaderStep handles one wingman: it finds a follow point, sends
// the unit there and stores its distance from that point and from a follow line.
// MatchFormationSpeed turns these stored SlotDistance and FollowLineDist values into speed limits,
// so it depends on what the wingmen's last follow steps left. The steps work on CurrentUnit and
// CurrentPlatoon, which must be set beforehand. BuildRouteFromScriptPath stands apart and converts
// a unit's order list into its drive route.
float FormationSpacing = 1.0f;

namespace {

constexpr int kInfantryFormation = 4;
constexpr int32_t kTrailStep = 0x3FFF;
constexpr int32_t kNearSlot = 0x18000;

// Callers subtract in 64 bits so that the subtraction cannot overflow, but the result is narrowed
// here: each difference must still fit 32 bits.
uint32_t distanceOf(int64_t dx, int64_t dy) {
  uint32_t len = 0;
  GetAngleAndDistance(static_cast<int32_t>(dx), static_cast<int32_t>(dy), nullptr, &len);
  return len;
}

TVector unitVector(float dx, float dy) {
  TVector v{dx, dy};
  NormalizeVector(&v);
  return v;
}

TUnit& memberUnit(const TPlatoon& p, int k) { return _Unit[p.Member[k] % MAXUNIT]; }

// The track is a ring of 64 entries, and the mask handles the wrap: head 2 and tail 60 give 6
// points.
int trailCount(const TUnit& l) { return (l.TrackHead - l.TrackTail) & 63; }

bool disabled(const TUnit& u) { return u.StatusCache[0] != 0; }
bool halted(const TUnit& u) { return (GetHaltFlags(&u, 0) & 1) != 0; }

// The formation drive mode: the wingman drives its short route to the slot.
void setFormationDriveMode(TUnit& u) { u.DriveMode = 2; }

void offsetFormationStep(TUnit& u, TPlatoon& p, TUnit& l, int& waiting) {
  // Axis: from the leader back to a point of its way.
  float ax, ay;
  if (trailCount(l) > 0) {
    // Looks seven points back for a steady axis; a shorter track uses the point after its tail.
    // Only the direction counts, because the vector is normalised wherever it is used.
    const int idx = trailCount(l) >= 7 ? (l.TrackHead - 7) & 63 : (l.TrackTail + 1) & 63;
    ax = static_cast<float>(l.Track[idx][0]);
    ay = static_cast<float>(l.Track[idx][1]);
  } else {
    ax = static_cast<float>(l.PosX) + _mg.SinTab[l.Heading >> 5];
    ay = static_cast<float>(l.PosY) + _mg.CosTab[l.Heading >> 5];
  }
  int32_t xs[8] = {}, ys[8] = {};
  // This call also refreshes FormationSlot of the members, which the next line reads, so it must
  // come first. The zeroed arrays put a place that gets no offset on the leader itself.
  FormationOffsets(&p, l.PosX, l.PosY, static_cast<int32_t>(ax), static_cast<int32_t>(ay), xs, ys, 0, 0);
  const int slot = std::clamp(u.FormationSlot, 0, 7);
  const int32_t sx = l.PosX + xs[slot], sy = l.PosY + ys[slot];
  const TVector axis = unitVector(ax - static_cast<float>(l.PosX), ay - static_cast<float>(l.PosY));
  TVector perp;
  PerpVector(&axis, &perp);
  // The follow line runs through the slot at right angles to the axis, its second point one cell
  // along. The distance from it therefore tells how far the unit is ahead of or behind its place.
  u.FollowPointX = static_cast<float>(sx);
  u.FollowPointY = static_cast<float>(sy);
  u.FollowPoint2X = static_cast<float>(sx) + perp.X * 65536.0f;
  u.FollowPoint2Y = static_cast<float>(sy) + perp.Y * 65536.0f;
  u.FollowLineValid = 1;
  u.SlotPointX[0] = sx, u.SlotPointY[0] = sy;
  // The axis points backwards, so subtracting moves forwards: this second point lies about two
  // cells ahead of the slot, and the SlotBack point eight cells ahead.
  u.SlotPointX[1] = static_cast<int32_t>(static_cast<float>(sx) - axis.X * 133000.0f);
  u.SlotPointY[1] = static_cast<int32_t>(static_cast<float>(sy) - axis.Y * 133000.0f);
  u.SlotBackX = static_cast<int32_t>(static_cast<float>(sx) - axis.X * 524288.0f);
  u.SlotBackY = static_cast<int32_t>(static_cast<float>(sy) - axis.Y * 524288.0f);
  u.SlotDistance = static_cast<int32_t>(distanceOf(int64_t{sx} - u.PosX, int64_t{sy} - u.PosY));
  // A unit already level with its slot aims at the point ahead, so that it keeps rolling with a
  // moving leader. OnFollowLine is still the previous step's value here; FollowLeaderStep renews
  // it afterwards.
  const int k = (u.OnFollowLine && !l.StandStill && !u.JoiningFormation) ? 1 : 0;
  SetUnitDestination(&u, u.SlotPointX[k], u.SlotPointY[k], 16, u.SlotBackX, u.SlotBackY, 16);
  waiting = 0;
}

// Returns the distance to the follow point (the track distance, unclipped).
uint32_t columnStep(TUnit& u, TUnit& l, int& waiting) {
  const int64_t want = int64_t{u.PlaceInPlatoon} * COLUMN_SPACING;
  const int head = l.TrackHead & 63;
  const int64_t d0 = distanceOf(int64_t{l.Track[head][0]} - l.PosX, int64_t{l.Track[head][1]} - l.PosY);
  // The gap between the leader and its newest track point is part of the wanted distance. If that
  // gap alone is larger, the follow point stays at the newest track point.
  const int64_t along = std::max<int64_t>(want - d0, 0);
  // For place 1 with the leader exactly on its newest point, 0x28000 / 0x3FFF gives 10, so the
  // track must hold at least 11 points.
  const int n = static_cast<int>(along / kTrailStep);
  float px, py, dx = 0, dy = 0;
  if (trailCount(l) > n) {
    const int i = (head - n) & 63, i2 = (head - n - 1) & 63;
    const float t = static_cast<float>(along % 0x4000) / 16383.0f;
    px = static_cast<float>(l.Track[i][0]) + (static_cast<float>(l.Track[i2][0]) - static_cast<float>(l.Track[i][0])) * t;
    py = static_cast<float>(l.Track[i][1]) + (static_cast<float>(l.Track[i2][1]) - static_cast<float>(l.Track[i][1])) * t;
    // Newer point minus older one: the direction in which the leader drove. In column the follow
    // line thus runs along the track, and the distance from it is sideways.
    dx = static_cast<float>(l.Track[i][0] - l.Track[i2][0]);
    dy = static_cast<float>(l.Track[i][1] - l.Track[i2][1]);
    u.TrackIndex = static_cast<uint8_t>(i);
    waiting = 0;
  } else {
    // The track is still too short for this place: the leader's own position stands in as follow
    // point, 255 marks that no track point is used, and the unit is asked to wait.
    px = static_cast<float>(l.PosX), py = static_cast<float>(l.PosY);
    u.TrackIndex = 255;
    waiting = 3;
  }
  const TVector dir = unitVector(dx, dy);
  u.FollowPointX = px, u.FollowPointY = py;
  u.FollowPoint2X = px + dir.X * 65536.0f;
  u.FollowPoint2Y = py + dir.Y * 65536.0f;
  u.FollowLineValid = 1;
  const uint32_t toFollowPoint = distanceOf(static_cast<int64_t>(px) - u.PosX, static_cast<int64_t>(py) - u.PosY);
  u.TrackDistance = static_cast<int32_t>(toFollowPoint);
  u.NearTrack = u.TrackDistance < 0x30000 ? 1 : 0;
  int32_t ahx[8], ahy[8];
  GetFormationPointsAhead(&l, 30, ahx, ahy);
  SetUnitDestination(&u, static_cast<int32_t>(px), static_cast<int32_t>(py), 16, ahx[0], ahy[0], 16);
  u.SlotDistance = u.TrackDistance;
  return toFollowPoint;
}

// Chooses between mode 1 (past the line, leader moving), mode 2 (drive to the slot) and mode 3
// (stand). Only mode 2 clears the halt request. PastLine and JoiningFormation must be up to date
// before the call.
void applyFollowMode(TUnit& u, const TUnit& l, int& waiting) {
  const bool nearSlot = static_cast<int64_t>(u.SlotDistance) < kNearSlot;
  int m;
  if (u.PastLine)
    m = u.JoiningFormation ? 2 : (u.PlayerPlatoonMember || l.StandStill) ? 3 : 1;
  else
    m = (l.StandStill && nearSlot) ? 3 : 2;
  // The drive mode is written only when the follow mode changes, so a drive mode set elsewhere in
  // the meantime is not overwritten at each step.
  if (m != u.FollowMode) {
    if (m == 1) u.DriveMode = 0;
    if (m == 2) setFormationDriveMode(u);
    if (m == 3) {
      FreeUnitWayPointList(&u, WPL_SECTIONS);
      u.DriveMode = 5;
    }
  }
  u.FollowMode = static_cast<int8_t>(m);
  waiting = (m == 2) ? 0 : 3;
}

}  // namespace

int PlatoonFormation(const TPlatoon* p) { return p && p->Formation < FORMATIONS ? p->Formation : 0; }

// Fills xs and ys only for the members that exist, and nothing at all without a platoon or unit
// table, so callers should clear the arrays first. Also numbers the FormationSlot of each member
// but the leader.
void FormationOffsets(TPlatoon* p, int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t xs[8], int32_t ys[8],
                      float e, float f) {
  if (!p || !_Unit) return;
  // A leader on foot puts the whole platoon into the infantry table, whatever formation is
  // ordered.
  const int g = memberUnit(*p, 0).IsFootUnit ? kInfantryFormation : PlatoonFormation(p);
  const TVector d = unitVector(static_cast<float>(int64_t{x1} - x0), static_cast<float>(int64_t{y1} - y0));
  TVector q;
  PerpVector(&d, &q);
  NormalizeVector(&q);
  const float* table = &FormationPos[g * FORMATION_FLOATS];
  const float s = FormationSpacing;
  const int count = std::min<int>(p->UnitCnt, FORMATION_PLACES);
  for (int k = 0; k < count; ++k) {
    // The table holds all side offsets of a formation first, then all offsets along the axis.
    // Spacing scales the table values but not e and f: a side entry of 65536 at spacing 2.0 gives
    // 131072, two cells, plus e.
    const float side = e + s * table[k], along = f + s * table[FORMATION_PLACES + k];
    xs[k] = static_cast<int32_t>(side * q.X + along * d.X);
    ys[k] = static_cast<int32_t>(side * q.Y + along * d.Y);
    if (k > 0) memberUnit(*p, k).FormationSlot = k;
  }
}

void BuildRouteFromScriptPath(TUnit* u) {
  if (!u || u->PlayerUnit || !_AIWayPoint) return;
  FreeUnitWayPointList(u, WPL_LEADER);
  FreeUnitWayPointList(u, WPL_EXTRA);
  FreeUnitWayPointList(u, WPL_DRIVE);
  const TPlatoon* p = (_Platoon && u->Platoon < MAXPLATOON) ? &_Platoon[u->Platoon] : nullptr;
  // The guard ends the loop after MAXAIWP rounds even if the links form a ring.
  for (int guard = 0; u->FirstWP[WPL_ORDER] != WP_NONE && guard < MAXAIWP; ++guard) {
    const int head = u->FirstWP[WPL_ORDER];
    // Taken by value, so the calls below may change the waypoint table without altering the fields
    // still needed from this entry.
    const AIWAYPOINT w = _AIWayPoint[head];
    if ((w.Flags & 1) && RoadMesh)
      FindRoadPath(u, RoadMesh, u->PosX, u->PosY, w.X, w.Y, p ? p->RouteKind : 3, WPL_LEADER);
    else
      AddWayPointToUnit(u, w.X, w.Y, WPL_LEADER, 2);
    // Remove the head of the script path.
    const int next = w.Next & 0xFFFF;
    FreeWayPoint(head);
    // The list head moves on at once, so that it does not point to the freed entry. A link outside
    // the table ends the list.
    u->FirstWP[WPL_ORDER] = static_cast<uint16_t>(next < MAXAIWP ? next : WP_NONE);
    if (u->CurrentWP[WPL_ORDER] == head) u->CurrentWP[WPL_ORDER] = u->FirstWP[WPL_ORDER];
  }
  u->FirstWP[WPL_ORDER] = u->CurrentWP[WPL_ORDER] = u->LastWP[WPL_ORDER] = WP_NONE;
  // Points in the same cell as their predecessor are dropped.
  int prev = u->FirstWP[WPL_LEADER];
  for (int guard = 0; prev != WP_NONE && prev < MAXAIWP && guard < MAXAIWP; ++guard) {
    const int cur = _AIWayPoint[prev].Next & 0xFFFF;
    if (cur >= MAXAIWP) break;
    const AIWAYPOINT& a = _AIWayPoint[prev];
    const AIWAYPOINT& b = _AIWayPoint[cur];
    // Compares whole cells. On a match the later point is unlinked and prev stays where it is, so
    // a run collapses fully: cells 5, 5, 5, 6 become 5, 6.
    if ((a.X >> 16) == (b.X >> 16) && (a.Y >> 16) == (b.Y >> 16)) {
      _AIWayPoint[prev].Next = b.Next;
      if (u->LastWP[WPL_LEADER] == cur) u->LastWP[WPL_LEADER] = static_cast<uint16_t>(prev);
      FreeWayPoint(cur);
      continue;
    }
    prev = cur;
  }
  const int first = u->FirstWP[WPL_LEADER];
  if (first != WP_NONE && first < MAXAIWP) {
    const int after = _AIWayPoint[first].Next & 0xFFFF;
    // The drive starts at the second point; a route of one point leaves no current waypoint.
    u->CurrentWP[WPL_LEADER] = static_cast<uint16_t>(after < MAXAIWP ? after : WP_NONE);
  }
}

// Has no effect beyond clearing RouteOption for the leader, for units out of formation and for
// those whose MoraleState is set; their halt request stays as it was.
void FollowLeaderStep() {
  TUnit* up = CurrentUnit;
  TPlatoon* p = CurrentPlatoon;
  if (!up || !p || !_Unit) return;
  TUnit& u = *up;
  u.RouteOption = 0;
  if (u.PlaceInPlatoon == 0 || u.MoraleState != 0 || !u.InFormation || p->UnitCnt == 0) return;
  TUnit& l = memberUnit(*p, 0);
  int waiting = 0;
  const bool offset = PlatoonFormation(p) != 0;
  // In column the step measured the way to the follow point already; neither
  // the point nor the unit moved since.
  uint32_t toFollowPoint = 0;
  if (offset)
    offsetFormationStep(u, *p, l, waiting);
  else
    toFollowPoint = columnStep(u, l, waiting);
  const float fx = u.FollowPointX, fy = u.FollowPointY;
  if (offset) {
    toFollowPoint = distanceOf(static_cast<int64_t>(fx) - u.PosX, static_cast<int64_t>(fy) - u.PosY);
  } else {
#ifndef NDEBUG
    const uint32_t measured = distanceOf(static_cast<int64_t>(fx) - u.PosX, static_cast<int64_t>(fy) - u.PosY);
    if (measured != toFollowPoint) {
      std::fprintf(stderr, "FollowLeaderStep: follow point distance %u, the column step's %u\n", measured, toFollowPoint);
      std::abort();
    }
#endif
  }
  // Within 1.5 cells of the follow point the unit has joined. This must precede applyFollowMode,
  // which keeps a joining unit past the line in mode 2.
  if (toFollowPoint < kNearSlot) u.JoiningFormation = 0;
  TLine line{};
  InitLine(&line, static_cast<int>(fx), static_cast<int>(fy), static_cast<int>(u.FollowPoint2X),
           static_cast<int>(u.FollowPoint2Y));
  const float side = LineSideDistance(&line, u.PosX, u.PosY);
  u.FollowLineDist = static_cast<int32_t>(side);
  // PastLine flips only beyond one cell on either side and keeps its value between: 70000 sets it,
  // a later 40000 leaves it set, -70000 clears it. This stops the follow mode from flickering near
  // the line.
  if (side > 65536.0f) u.PastLine = 1;
  if (side < -65536.0f) u.PastLine = 0;
  u.OnFollowLine = (side >= -65535.0f && side <= 65535.0f) ? 1 : 0;
  if (offset) applyFollowMode(u, l, waiting);
  u.HaltRequest[1] = static_cast<int8_t>(waiting);
}

// Expects the platoon's leader as the current unit. In the player's platoon the wingmen adapt to
// the leader's speed; in the others all members, leader included, are slowed to arrive together.
void MatchFormationSpeed() {
  TPlatoon* p = CurrentPlatoon;
  TUnit* leader = CurrentUnit;
  if (!p || !leader || !_Unit) return;
  const int count = std::min<int>(p->UnitCnt, 8);
  if (PlatoonIndex(p) == _PlayerPlatoon) {
    leader->SlotDistance = 0x28788;
    const float v = leader->Speed;
    for (int k = 1; k < count; ++k) {
      TUnit& w = memberUnit(*p, k);
      if (halted(w) || disabled(w))
        w.SpeedLimit = 0;
      else if (!w.InFormation || !w.OnFollowLine || w.JoiningFormation)
        w.SpeedLimit = w.GroundSpeed;
      else {
        const float b = static_cast<float>(w.FollowLineDist);
        // Blends by the distance from the line, which OnFollowLine keeps below one cell. With v 10
        // and ground speed 20, b = -32768 gives 15 to catch up and b = 32768 gives 5 to drop back;
        // both formulas meet at v for b = 0.
        w.SpeedLimit = b < 0 ? v + (w.GroundSpeed - v) * (-b / 65536.0f) : v * (1.0f - b / 65536.0f);
      }
      w.NoSpeed = w.SpeedLimit > 0 ? 0 : 1;
    }
    return;
  }
  leader->SlotDistance = 0x8000;
  float rate[8] = {};
  int32_t a[8] = {};
  // The first loop writes nothing the halt test reads: each member is asked once.
  bool stopped[8] = {};
  float q = 100000.0f;
  for (int k = 0; k < count; ++k) {
    TUnit& m = memberUnit(*p, k);
    stopped[k] = halted(m) || disabled(m);
    if (stopped[k] || !m.InFormation) continue;
    // The remaining way plus half a cell, in tenths of a cell. The lower bound of 1 keeps the
    // division below valid. The leader's 0x8000 gives 9.
    a[k] = std::max<int32_t>((m.SlotDistance + 0x8000) / 6554, 1);
    rate[k] = m.GroundSpeed * 1.388889f / static_cast<float>(a[k]);
    // Stopped members and those out of formation were skipped above, so they do not hold the
    // others back.
    q = std::min(q, rate[k]);
  }
  for (int k = 0; k < count; ++k) {
    TUnit& m = memberUnit(*p, k);
    if (stopped[k])
      m.SpeedLimit = 0;
    else if (!m.InFormation)
      m.SpeedLimit = m.GroundSpeed;
    else if (a[k] < 2)
      m.SpeedLimit = 0;
    else if (rate[k] != 0 && q != 0)
      m.SpeedLimit = m.GroundSpeed * q / rate[k];
  }
}

// Runs once for each time PeriodFlags[3] is raised, and only for a leader. Other platoons' boxes
// are those of their own last run.
void PlatoonCollision() {
  TPlatoon* p = CurrentPlatoon;
  TUnit* leader = CurrentUnit;
  if (!_ai.PlatoonCollision || !p || !leader || !_Platoon || leader->PlaceInPlatoon != 0 || !leader->PeriodFlags[3]) return;
  const int own = PlatoonIndex(p);
  int64_t x0 = INT32_MAX, y0 = INT32_MAX, x1 = INT32_MIN, y1 = INT32_MIN;
  for (int k = 0; k < std::min<int>(p->UnitCnt, 8); ++k) {
    const TUnit& m = memberUnit(*p, k);
    if (m.State != 1 || disabled(m)) continue;
    x0 = std::min<int64_t>(x0, m.PosX), y0 = std::min<int64_t>(y0, m.PosY);
    x1 = std::max<int64_t>(x1, m.PosX), y1 = std::max<int64_t>(y1, m.PosY);
  }
  if (x0 > x1) {
    // Nobody counts: an empty box, whose max x of 0 never overlaps.
    for (int i = 0; i < 2; ++i) p->BoxInner[i] = p->BoxOuter[i] = INT32_MAX;
    for (int i = 2; i < 4; ++i) p->BoxInner[i] = p->BoxOuter[i] = 0;
  } else {
    const int64_t box[4] = {x0, y0, x1, y1};
    for (int i = 0; i < 4; ++i) {
      const int64_t grow = i < 2 ? -1 : 1;
      // The inner box is one cell larger than the members' extent, the outer two. Growing in 64
      // bits and clamping keeps a box at the map limits from wrapping round.
      p->BoxInner[i] = static_cast<int32_t>(std::clamp<int64_t>(box[i] + grow * 0x10000, INT32_MIN, INT32_MAX));
      p->BoxOuter[i] = static_cast<int32_t>(std::clamp<int64_t>(box[i] + grow * 0x20000, INT32_MIN, INT32_MAX));
    }
  }
  auto overlap = [](const int32_t* a, const int32_t* b) {
    return a[0] <= b[2] && b[0] <= a[2] && a[1] <= b[3] && b[1] <= a[3];
  };
  for (int j = 0; j < MAXPLATOON; ++j) {
    if (j == own) continue;
    TPlatoon& o = _Platoon[j];
    const bool moving = p->Moving && o.Moving;
    const bool inner = moving && p->BoxInner[2] != 0 && o.BoxInner[2] != 0 && overlap(p->BoxInner, o.BoxInner);
    const bool outer = moving && p->BoxOuter[2] != 0 && o.BoxOuter[2] != 0 && overlap(p->BoxOuter, o.BoxOuter);
    // Yielding starts when the inner boxes meet but ends only when the outer ones part or a
    // platoon stops moving, so it does not toggle at the edge. Only the yielding side, marked 1,
    // releases the pair.
    if (p->YieldTo[j] == 1 && !outer) {
      if (p->YieldCount) p->YieldCount -= 1;
      p->YieldTo[j] = 0;
      o.YieldTo[own] = 0;
    } else if (p->YieldTo[j] == 0 && inner && j < own) {
      // The platoon with the higher index gives way, so two platoons never wait for each other: 5
      // yields to 2. The 2 written on the other side marks it as the one with priority.
      p->YieldTo[j] = 1;
      p->YieldCount += 1;
      o.YieldTo[own] = 2;
    }
  }
  leader->PeriodFlags[3] = 0;
}
