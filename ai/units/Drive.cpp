// Route points are 16.16 positions; the search works on the 32 x 32-cell
// window around the unit, at most five segments a planning.
#include "Drive.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <iterator>
#include <utility>

#include "ai/core/Geometry.h"
#include "ai/core/MainLoopAI.h"
#include "ai/data/SCNFileLoader.h"
#include "ai/units/DriveSearch.h"
#include "ai/units/Formation.h"
#include "ai/units/PathFinder.h"
#include "ai/units/PathSections.h"
#include "ai/units/WayPoints.h"
#include "ai/world/BlockMaps.h"

namespace {

constexpr int kMaxPoints = 6;
constexpr int kProbeBudget = 6;
constexpr int32_t kNearRoute = 0x1FFFF;
constexpr int kFarWaypointCells = 15;
constexpr int kNearDistance = 30, kNearWidth = 5;  // look-aheads, in tenths of a cell
constexpr int kFarDistance = 50, kFarWidth = 10;
constexpr float kEventDistances[4] = {3.0f, 2.0f, 1.0f, 0.0f};

struct RoutePoint {
  int32_t X, Y;
  int32_t Flags;
  int32_t Index;
};

TSearchRequest g_request;
TCorner g_corners[SEARCH_OUTPUT];

int32_t stepX(uint16_t a) { return -2 * _mg.SinTab[a >> 5]; }  // one cell along angle a
int32_t stepY(uint16_t a) { return -2 * _mg.CosTab[a >> 5]; }

// What the ground of the cells round a unit says (a bit a cell), kept from
// step to step: a unit moves less than a cell a step and asks about much the
// same cells again. The ground of a cell changes only with the landscape
// generation and reads only what the key holds (the unit's type, class,
// climb, speed factors and follower flag, the maps); who stands on a cell is
// read afresh every time.
struct GroundMemo {
  static constexpr int kSide = 32;
  static constexpr int kDrift = 8;  // cells the unit may move off the window's centre
  struct Key {
    uint32_t Generation;
    const UNITCSV* Type;
    const MapTile* Cells;
    const uint32_t* Rows;
    const BLOCKTABAIDATA* Blocks;
    const uint8_t* Slope;
    int Width, Height, ClassIndex, BlockCount, Climb, RoadFactor, TerrainFactor;
    bool Follower;
    bool operator==(const Key&) const = default;
  };
  Key Of{};
  bool Valid = false;
  int OriginX = 0, OriginY = 0;
  // The last square found with no ground that stops the unit; the window's
  // answers never change, so it holds until the window is made afresh.
  int ClearX = 0, ClearY = 0, ClearReach = -1;
  uint32_t Known[kSide] = {}, Blocked[kSide] = {};

  static Key keyOf(const TCellCostContext& c) {
    return {LandscapeGeneration(), c.Type,  c.Cells,      c.Rows,          c.Blocks,  c.Slope,
            c.Width,               c.Height, c.ClassIndex, c.BlockCount,    c.Climb,   c.RoadFactor,
            c.TerrainFactor,       c.Follower};
  }

  // Ready for the unit at cell (x, y); forgets everything when the key changed
  // or the unit left the middle of the window.
  void prepare(const TCellCostContext& c, int x, int y) {
    const Key k = keyOf(c);
    if (Valid && k == Of && std::abs(x - (OriginX + kSide / 2)) <= kDrift &&
        std::abs(y - (OriginY + kSide / 2)) <= kDrift)
      return;
    Of = k;
    Valid = true;
    OriginX = x - kSide / 2, OriginY = y - kSide / 2;
    ClearReach = -1;
    std::fill(std::begin(Known), std::end(Known), 0u);
    std::fill(std::begin(Blocked), std::end(Blocked), 0u);
  }

  bool inWindow(int x, int y) const {
    return (static_cast<uint32_t>(x - OriginX) | static_cast<uint32_t>(y - OriginY)) < static_cast<uint32_t>(kSide);
  }

  // Whether the ground stops the unit on one of the n cells from (x, y) on
  // along the row; all of them in the window.
  bool rowBlocked(const TCellCostContext& c, int x, int y, int n) {
    const int dy = y - OriginY;
    const uint32_t mask = static_cast<uint32_t>((uint64_t{1} << n) - 1) << (x - OriginX);
    for (uint32_t unknown = mask & ~Known[dy]; unknown; unknown &= unknown - 1)
      learn(c, std::countr_zero(unknown), dy);
    return (Blocked[dy] & mask) != 0;
  }

  // Asks about the cell (dx, dy) of the window and keeps the answer.
  bool learn(const TCellCostContext& c, int dx, int dy) {
    const uint32_t bit = 1u << dx;
    const bool b = CellGroundBlockedIn(c, OriginX + dx, OriginY + dy);
    Known[dy] |= bit;
    if (b) Blocked[dy] |= bit;
    return b;
  }

  // Whether the ground stops the unit on a cell of the square (x ± r, y ± r),
  // all of it in the window.
  bool squareBlocked(const TCellCostContext& c, int x, int y, int r) {
    if (ClearReach >= r && std::abs(x - ClearX) <= ClearReach - r && std::abs(y - ClearY) <= ClearReach - r)
      return false;
    for (int row = y - r; row <= y + r; ++row)
      if (rowBlocked(c, x - r, row, 2 * r + 1)) return true;
    ClearX = x, ClearY = y, ClearReach = r;
    return false;
  }

  bool blocked(const TCellCostContext& c, int x, int y) {
    const auto dx = static_cast<uint32_t>(x - OriginX), dy = static_cast<uint32_t>(y - OriginY);
    if ((dx | dy) >= static_cast<uint32_t>(kSide)) return CellGroundBlockedIn(c, x, y);
    const uint32_t bit = 1u << dx;
    if (Known[dy] & bit) return (Blocked[dy] & bit) != 0;
    return learn(c, static_cast<int>(dx), static_cast<int>(dy));
  }
};

GroundMemo g_ground[MAXUNIT];

// The cells one drive step has asked about, in a window round the unit's
// cell (a bit a cell). Nothing the cost of a cell depends on changes between
// the step's probes, and they overlap much (the far look-ahead retraces the
// near one, each route point's probe starts again at the unit, the sections
// run along both). The probes stay within a few cells of the unit, so the
// window is small enough to clear in a few stores; a cell outside it is simply
// asked again. The answer is GetCellMoveCost's "COST_BLOCKED or more", the
// ground half from the unit's kept memo.
struct CellMemo {
  static constexpr int kSide = 16;
  int OriginX, OriginY;
  uint32_t Rows[kSide] = {};  // bits 0-15 asked, 16-31 blocked
  TCellCostContext Ctx;
  bool Usable;
  GroundMemo* Ground = nullptr;

  explicit CellMemo(const TUnit& u) : OriginX((u.PosX >> 16) - kSide / 2), OriginY((u.PosY >> 16) - kSide / 2) {
    Usable = MakeCellCostContext(&u, &Ctx);
    if (Usable && _Unit && &u >= _Unit && &u < _Unit + MAXUNIT) {
      Ground = &g_ground[&u - _Unit];
      Ground->prepare(Ctx, u.PosX >> 16, u.PosY >> 16);
    }
  }

  bool ask(const TUnit* u, int x, int y) {
    if (!Usable) return true;  // every cell costs COST_GROUND
    const bool ground = Ground ? Ground->blocked(Ctx, x, y) : CellGroundBlockedIn(Ctx, x, y);
    const bool b = ground || CellOccupiedBlockedIn(Ctx, x, y);
#ifndef NDEBUG
    if (b != (GetCellMoveCost(u, x, y) >= COST_BLOCKED)) {
      std::fprintf(stderr, "Drive: a kept cell answer differs from the cell's move cost at %d,%d\n", x, y);
      std::abort();
    }
#else
    (void)u;
#endif
    return b;
  }

  // Whether no cell of the square of cells (cx ± r, cy ± r) costs
  // COST_BLOCKED or more. False also where that is not quick to tell: the
  // square reaches past the map or the kept window.
  bool squareClear(int cx, int cy, int r) {
    const int x0 = cx - r, y0 = cy - r, side = 2 * r + 1;
    if (!Usable || !Ground || r < 0 || side > GroundMemo::kSide) return false;
    if (x0 < 0 || y0 < 0 || x0 + side > Ctx.Width || y0 + side > Ctx.Height) return false;
    if (!Ground->inWindow(x0, y0) || !Ground->inWindow(x0 + side - 1, y0 + side - 1)) return false;
    if (Ground->squareBlocked(Ctx, cx, cy, r)) return false;
    constexpr uint64_t kMarks = 0x0303030303030303ull;  // the occupied bits of eight cells
    for (int y = y0; y < y0 + side; ++y) {
      const uint8_t* row = &Ctx.MovingObj[Ctx.cellOf(x0, y)];
      if (side >= 8) {
        uint64_t any = 0, word;
        for (int k = 0; k + 8 < side; k += 8) {
          std::memcpy(&word, row + k, 8);
          any |= word;
        }
        std::memcpy(&word, row + side - 8, 8);
        if (((any | word) & kMarks) == 0) continue;
      }
      for (int i = 0; i < side; ++i)
        if ((row[i] & 3) && OccupantBlocksIn(Ctx, row[i])) return false;
    }
    return true;
  }

  bool blocked(const TUnit* u, int x, int y) {
    const auto dx = static_cast<uint32_t>(x - OriginX), dy = static_cast<uint32_t>(y - OriginY);
    if ((dx | dy) >= static_cast<uint32_t>(kSide)) return ask(u, x, y);
    const uint32_t bit = 1u << dx;
    if (Rows[dy] & bit) return (Rows[dy] & bit << kSide) != 0;
    const bool b = ask(u, x, y);
    Rows[dy] |= b ? bit | bit << kSide : bit;
    return b;
  }
};

bool blockedCell(const TUnit* u, int64_t x, int64_t y, CellMemo& memo) {
  return memo.blocked(u, static_cast<int>(x >> 16), static_cast<int>(y >> 16));
}

bool isLeader(const TUnit& u) { return u.PlaceInPlatoon == 0; }
bool inConvoy(const TUnit& u) { return ConvoyGroup >= 0 && u.Platoon == ConvoyGroup; }
int formationOf(const TUnit& u) {
  return PlatoonFormation(CurrentPlatoon ? CurrentPlatoon : (_Platoon && u.Platoon < MAXPLATOON ? &_Platoon[u.Platoon] : nullptr));
}

int32_t pointFlags(int wpFlags, bool last) {
  int32_t f = 0x08 | 0x20;
  if (wpFlags & 0x20) f |= 0x200;
  if (wpFlags & 0x08) f |= 0x80;
  if (wpFlags & 0x10) f |= 0x40;
  if (last) f |= 0x10;
  return f;
}

// Samples the sections ahead; true when one of them runs over a blocked cell.
bool sectionsAheadBlocked(const TUnit& u, CellMemo& memo) {
  int budget = kProbeBudget;
  for (int k = 0; k < SECTION_RING; ++k) {
    const TDriveSection* s = UnitSection(&u, u.SectionCursor + k);
    if (!s || s->Type == SECTION_END) return false;
    if (s->Type == SECTION_LINE) {
      const float step = s->Total >= 1.0f ? 1.0f / s->Total : 1.0f;
      int lastX = -1, lastY = -1;
      for (float t = 0; t <= 1.0f; t += step) {
        if (budget-- <= 0) return false;
        const float x = s->X0 + (s->X1 - s->X0) * t, y = s->Y0 + (s->Y1 - s->Y0) * t;
        const int cx = static_cast<int>(x), cy = static_cast<int>(y);
        if (cx == lastX && cy == lastY) continue;
        lastX = cx, lastY = cy;
        if (memo.blocked(&u, cx, cy)) return true;
      }
    } else {
      for (int q = 0; q <= 4; ++q) {
        const double a = (s->Angle0 + (s->Angle1 - s->Angle0) * q * 0.25f) * 2.0 * M_PI / 65536.0;
        const double x = s->X0 + s->Radius * std::sin(a), y = s->Y0 - s->Radius * std::cos(a);
        if (memo.blocked(&u, static_cast<int>(x), static_cast<int>(y))) return true;
      }
    }
  }
  return false;
}

int collectRoutePoints(const TUnit& u, int skip, RoutePoint pts[kMaxPoints]) {
  const UNITCSV* type = u.Type.get();
  const int cur = u.CurrentWP[WPL_DRIVE];
  const bool hasNext = cur != WP_NONE && _AIWayPoint;
  uint32_t toNext = 0;
  if (hasNext) GetAngleAndDistance(_AIWayPoint[cur].X - u.PosX, _AIWayPoint[cur].Y - u.PosY, nullptr, &toNext);
  const bool far = !hasNext || toNext > static_cast<uint32_t>(kNearRoute);
  int n = 0;
  pts[n++] = {u.PosX, u.PosY, 0, -1};
  if (type && type->Kind != 10 && far) {
    int64_t lx = int64_t{u.PosX} + stepX(u.Heading), ly = int64_t{u.PosY} + stepY(u.Heading);
    bool fromLine = false;
    const TDriveSection* s = CursorSection(&u);
    if (s && s->Type == SECTION_LINE && s->Remaining >= 1.0f && s->Total > 0) {
      const float f = 1.0f - (s->Remaining - 1.0f) / s->Total;
      lx = static_cast<int64_t>((s->X0 + f * (s->X1 - s->X0)) * 65536.0f);
      ly = static_cast<int64_t>((s->Y0 + f * (s->Y1 - s->Y0)) * 65536.0f);
      fromLine = true;
    }
    if (fromLine || !IsSquareBlocked(&u, static_cast<int>(lx >> 16), static_cast<int>(ly >> 16), 2)) {
      pts[n++] = {static_cast<int32_t>(lx), static_cast<int32_t>(ly), 0x20, -1};
      if (hasNext) {
        uint16_t a = 0;
        GetAngleAndDistance(static_cast<int32_t>(_AIWayPoint[cur].X - lx), static_cast<int32_t>(_AIWayPoint[cur].Y - ly),
                            &a, nullptr);
        const int16_t diff = static_cast<int16_t>(a - u.Heading);
        if (std::abs(static_cast<int>(diff)) > 16384) {
          const bool clockwise = static_cast<uint16_t>(u.Heading - a) >= 32768;
          const uint16_t dir = static_cast<uint16_t>(u.Heading + (clockwise ? 16384 : -16384));
          const int64_t tx = lx + stepX(dir), ty = ly + stepY(dir);
          if (!IsSquareBlocked(&u, static_cast<int>(tx >> 16), static_cast<int>(ty >> 16), 2))
            pts[n++] = {static_cast<int32_t>(tx), static_cast<int32_t>(ty), 0x20, -1};
        }
      }
    }
  }
  int i = cur;
  for (int s = 0; s < skip && i != WP_NONE && hasNext; ++s) i = _AIWayPoint[i].Next & 0xFFFF;
  const int ux = u.PosX >> 16, uy = u.PosY >> 16;
  for (int guard = 0; hasNext && i != WP_NONE && i < MAXAIWP && n < kMaxPoints && guard < MAXAIWP; ++guard) {
    const AIWAYPOINT& w = _AIWayPoint[i];
    const int next = w.Next & 0xFFFF;
    const int wx = w.X >> 16, wy = w.Y >> 16;
    if (wx != ux || wy != uy) {
      pts[n++] = {(wx << 16) + 0x8000, (wy << 16) + 0x8000, pointFlags(w.Flags, next == WP_NONE), i};
      if (std::abs(wx - ux) > kFarWaypointCells || std::abs(wy - uy) > kFarWaypointCells) break;
    }
    i = next;
  }
  return n;
}

bool searchSegment(TSearchRequest& r, const TUnit& u, RoutePoint& from, RoutePoint& to, int& clip) {
  r.StartX = from.X, r.StartY = from.Y, r.EndX = to.X, r.EndY = to.Y;
  r.Threshold = COST_BLOCKED;
  r.TargetFlags = to.Flags;
  clip = FindGoalCells(&r, 1);
  r.TargetFlags = to.Flags & clip;
  bool ok = SearchLocalPath(&r) != 0;
  if (!ok) {
    FindGoalCells(&r, 0);
    ok = SearchLocalPath(&r) != 0;
  }
  if (!ok && u.BlockedRetries >= 2) {
    r.Threshold = COST_OBJECT;
    ok = SearchLocalPath(&r) != 0;
    if (!ok && u.BlockedRetries >= 4) {
      r.Threshold = COST_STEEP;
      ok = SearchLocalPath(&r) != 0;
    }
  }
  if (ok) to.X = r.ReachedX, to.Y = r.ReachedY;
  return ok;
}

int straighten(const TPathCell* e, int count, TCorner* out) {
  if (count <= 0) return 0;
  auto corner = [&](int k) {
    return TCorner{e[k].X / 65536.0f, e[k].Y / 65536.0f, e[k].Flags, -1};
  };
  int n = 0;
  out[n++] = corner(0);
  if (count < 2) return n;
  int j = 0;
  while (j < count - 1) {
    const float tol = ((e[j].Flags & 4) && (e[j + 1].Flags & 4)) ? 0.1f : 1.0f;
    int next = count - 1;
    for (int k = j + 1; k < count; ++k) {
      TLineF line{};
      InitLineF(&line, e[j].X / 65536.0f, e[j].Y / 65536.0f, e[k].X / 65536.0f, e[k].Y / 65536.0f);
      bool within = true;
      for (int m = j + 1; m < k && within; ++m)
        within = LineDistanceF(&line, e[m].X / 65536.0f, e[m].Y / 65536.0f, 1) <= tol;
      if (!within) {
        next = k - 1;
        break;
      }
      const bool last = k == count - 1;
      if ((e[k].Flags & 0x20) || ((e[k].Flags & 4) && (e[k - 1].Flags & 1)) ||
          ((e[k].Flags & 4) && !last && (e[k + 1].Flags & 1))) {
        next = k;
        break;
      }
    }
    if (next <= j) next = j + 1;
    out[n++] = corner(next);
    j = next;
  }
  return n;
}

void setEventPosition(TUnit& u) {
  TDriveSection* walked[SECTION_RING];
  int n = 0;
  for (int k = 0; k < SECTION_RING; ++k) {
    TDriveSection* s = UnitSection(&u, u.SectionCursor + k);
    if (!s || s->Type == SECTION_END) break;
    s->EventPos = -1.0f;
    if ((s->Flags & 0x10) && !(s->Flags & 0x40)) return;  // the route ends here: nothing to plan ahead for
    walked[n++] = s;
  }
  if (n == 0) return;
  for (float d : kEventDistances)
    for (int k = n - 1; k >= 0; --k)
      if (walked[k]->Type == SECTION_LINE && walked[k]->Total >= d) {
        walked[k]->EventPos = walked[k]->Total - d;
        return;
      }
  TDriveSection* last = walked[n - 1];
  last->EventPos = last->Total > 2.0f ? last->Total - 2.0f : 0.0f;
}

// The direction and distance from the unit to a route point, kept for the
// probes of one drive step (the unit does not move between them).
struct Bearing {
  uint16_t Angle;
  uint32_t Length;
};

struct BearingMemo {
  static constexpr int kSlots = 4;
  int Point[kSlots] = {-1, -1, -1, -1};
  Bearing Value[kSlots] = {};
  int Used = 0;

  Bearing of(const TUnit* u, int point) {
    for (int i = 0; i < Used; ++i)
      if (Point[i] == point) return Value[i];
    const AIWAYPOINT& w = _AIWayPoint[point];
    Bearing b{};
    GetAngleAndDistance(w.X - u->PosX, w.Y - u->PosY, &b.Angle, &b.Length);
    if (Used < kSlots) Point[Used] = point, Value[Used++] = b;
    return b;
  }
};

// Walks the probe points of a look-ahead along the route, a cell a step,
// with a point to each side; a side point in the middle point's cell is
// passed over. visit(x, y) says whether the point's cell is blocked; the
// walk ends at the first one that is.
template <class Visit>
int walkLookAhead(const TUnit* u, int distance, int width, BearingMemo& bearings, Visit&& visit) {
  int cur = u->CurrentWP[WPL_DRIVE];
  for (int guard = 0; cur != WP_NONE && cur < MAXAIWP && _AIWayPoint && guard < MAXAIWP; ++guard) {
    const AIWAYPOINT& w = _AIWayPoint[cur];
    const Bearing b = bearings.of(u, cur);
    const uint16_t a = b.Angle;
    int r = static_cast<int>(b.Length / 6554);
    int64_t px = u->PosX, py = u->PosY;
    const uint16_t across = static_cast<uint16_t>(a + 16384);
    const int64_t ox = int64_t{_mg.SinTab[across >> 5]} * width / 5, oy = int64_t{_mg.CosTab[across >> 5]} * width / 5;
    const int64_t sx = stepX(a), sy = stepY(a);  // taken once: the probes cannot change the tables
    while (distance > 0 && r != 0) {
      r -= 10;
      distance -= 10;
      px += sx, py += sy;
      const int64_t cx = px >> 16, cy = py >> 16;
      if (visit(px, py)) return 1;
      if (((px + ox) >> 16 != cx || (py + oy) >> 16 != cy) && visit(px + ox, py + oy)) return 1;
      if (((px - ox) >> 16 != cx || (py - oy) >> 16 != cy) && visit(px - ox, py - oy)) return 1;
    }
    distance -= r;
    const int next = w.Next & 0xFFFF;
    if (next == WP_NONE || distance <= 0) return 0;
    cur = next;
  }
  return 0;
}

int lookAhead(const TUnit* u, int distance, int width, CellMemo& memo, BearingMemo& bearings) {
  return walkLookAhead(u, distance, width, bearings,
                       [&](int64_t x, int64_t y) { return blockedCell(u, x, y, memo); });
}

// How many cells from the unit's cell a look-ahead's probes can reach: a step
// of the walk moves at most a cell (the sine table holds 16 bits), a route
// point's walk starts again at the unit with at most the distance left, and
// a side point lies at most width / 10 cells off the way.
int lookAheadReach(int distance, int width) { return (std::max(distance, 0) + 9) / 10 + (std::abs(width) + 9) / 10; }

// True when no probe of a look-ahead of the given reach can find a blocked
// cell, told without walking: every cell within the reach is clear (the
// walks then give 0). Test builds walk all the same and compare.
bool lookAheadsClear(const TUnit* u, CellMemo& memo, BearingMemo& bearings, int reach,
                     std::initializer_list<std::pair<int, int>> walks) {
  if (!memo.squareClear(u->PosX >> 16, u->PosY >> 16, reach)) return false;
#ifndef NDEBUG
  for (const auto& [distance, width] : walks)
    if (lookAhead(u, distance, width, memo, bearings) != 0) {
      std::fprintf(stderr, "Drive: a look-ahead found a blocked cell in a clear square\n");
      std::abort();
    }
#else
  (void)bearings, (void)walks;
#endif
  return true;
}

}  // namespace

int LookAheadBlocked(const TUnit* u, int distance, int width) {
  CellMemo memo(*u);
  BearingMemo bearings;
  if (lookAheadsClear(u, memo, bearings, lookAheadReach(distance, width), {{distance, width}})) return 0;
  return lookAhead(u, distance, width, memo, bearings);
}

int PlanDrivePath(TUnit* up, int mode, int skip) {
  TUnit& u = *up;
  RoutePoint pts[kMaxPoints];
  const int n = collectRoutePoints(u, skip, pts);
  if (u.RouteBlocked) {
    bool found = false;
    for (int i = 1; i < n; ++i) found |= (pts[i].X >> 16) == u.BlockedCellX && (pts[i].Y >> 16) == u.BlockedCellY;
    if (found) {
      const uint32_t since = static_cast<uint32_t>(_Timing[TIM_MISSION_TIME]) - u.BlockedSince;
      if (since <= DRIVE_BACKOFF_MS || u.BlockedRetries >= 4) return 0;
      u.BlockedRetries += 1;
      u.BlockedSince = 0;
    }
    u.RouteBlocked = 0;
    u.BlockedCellX = u.BlockedCellY = 0;
  }
  TSearchRequest& r = g_request;
  InitSearchWindow(&r, &u);
  GetMoveCostRect(r.OriginX, r.OriginY, SEARCH_WINDOW, SEARCH_WINDOW, &u, r.Cost);
  for (int i = 0; i + 1 < n; ++i) {
    int clip = -1;
    if (!searchSegment(r, u, pts[i], pts[i + 1], clip)) {
      u.RouteBlocked = 1;
      if (u.BlockedSince == 0) u.BlockedSince = static_cast<uint32_t>(_Timing[TIM_MISSION_TIME]);
      u.BlockedCellX = pts[i + 1].X >> 16;
      u.BlockedCellY = pts[i + 1].Y >> 16;
      return 0;
    }
    if (clip == GOAL_CLIPPED) break;
  }
  u.BlockedRetries = 0;
  u.BlockedSince = 0;
  const int corners = straighten(r.Out, r.OutCount, g_corners);
  GeneratePathSection(&u, g_corners, corners, u.SectionCursor);
  setEventPosition(u);
  u.RouteRestart = 0;
  u.ReplanSnapshot = u.RunningTime;
  (void)mode;
  return 1;
}

void Drive() {
  TUnit* up = CurrentUnit;
  if (!up || up->PlayerUnit) return;
  TUnit& u = *up;
  const bool hasNext = u.CurrentWP[WPL_DRIVE] != WP_NONE;
  if (!u.DriveActive && hasNext) u.DriveState = DRIVE_START;
  if (u.DriveActive && !hasNext) u.DriveState = DRIVE_STOP;
  if (u.StatusCache[0]) u.DriveState = DRIVE_STOP;
  switch (u.DriveState) {
    case DRIVE_IDLE:
      u.DriveActive = 0;
      return;
    case DRIVE_START:
      u.DriveState = DRIVE_DRIVING;
      u.DriveActive = DRIVE_DRIVING;
      u.RouteRestart = 1;
      break;
    case DRIVE_STOP:
      u.SpeedLimit = 0;
      u.DriveActive = 0;
      u.SectionsValid = 0;
      ClearUnitRoutes(&u, 0);
      u.DriveState = DRIVE_IDLE;
      return;
    case DRIVE_DRIVING: break;
    default: return;
  }
  if (!hasNext || u.YieldCount != 0) return;
  CellMemo memo(u);
  BearingMemo bearings;
  if (lookAheadsClear(&u, memo, bearings,
                      std::max(lookAheadReach(kNearDistance, kNearWidth), lookAheadReach(kFarDistance, kFarWidth)),
                      {{kNearDistance, kNearWidth}, {kFarDistance, kFarWidth}})) {
    u.BlockedNear = u.BlockedFar = 0;
  } else {
    u.BlockedNear = static_cast<uint8_t>(lookAhead(&u, kNearDistance, kNearWidth, memo, bearings));
    u.BlockedFar = u.BlockedNear ? 1 : static_cast<uint8_t>(lookAhead(&u, kFarDistance, kFarWidth, memo, bearings));
  }
  const bool follower = u.InFormation && !isLeader(u);
  switch (u.DriveMode) {
    case 3:
      if (!u.NearTrack && u.BlockedNear && !inConvoy(u)) {
        u.DriveMode = 1;
        u.LeftFormation = 1;
        u.RouteRestart = 1;
        u.DriveActive = DRIVE_DRIVING;
        return;
      }
      break;
    case 2:
      if (u.BlockedNear && !inConvoy(u)) {
        u.DriveMode = 1;
        u.LeftFormation = 1;
        u.RouteRestart = 1;
      }
      if (formationOf(u) == 0 && follower) {
        u.DriveMode = 2;
        return;
      }
      break;
    case 1:
      if (u.FollowLock) break;
      if (!u.BlockedFar && follower) {
        u.DriveMode = formationOf(u) == 0 ? 3 : 2;
        EndSectionAtCursor(&u);
        u.DriveActive = DRIVE_DRIVING;
        return;
      }
      if (u.BlockedFar && follower && u.LeftFormation) {
        u.RouteRestart = 1;
        u.LeftFormation = 0;
      }
      if (!u.RouteRestart && sectionsAheadBlocked(u, memo)) u.RouteRestart = 1;
      if (const TDriveSection* s = CursorSection(&u); s && s->Type == SECTION_END) u.RouteRestart = 1;
      if (u.RouteRestart) PlanDrivePath(&u, 1, u.RouteOption);
      break;
    default: break;
  }
  u.DriveActive = DRIVE_DRIVING;
}
