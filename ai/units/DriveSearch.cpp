// Search nodes live in static buffers stamped with a generation counter, so a
// new search clears nothing. The open list is kept sorted by cost; a new node
// goes before the first node that costs as much, so among equal costs the
// newest is expanded first.
#include "DriveSearch.h"

#include <algorithm>
#include <cmath>

#include "ai/core/Geometry.h"

namespace {

struct SearchNode {
  uint32_t Cost;
  int32_t Cell;  // row << 16 | column
  SearchNode* Parent;
  SearchNode* Prev;
  SearchNode* Next;
  uint8_t State;  // 1 open, 2 closed
  uint8_t CellCost;
  int32_t Generation;
};

struct Step {
  int dx, dy, cost;
};
constexpr Step kNeighbours[8] = {{0, -1, 16}, {-1, 0, 16}, {0, 1, 16}, {1, 0, 16},
                                 {1, -1, 23}, {-1, -1, 23}, {-1, 1, 23}, {1, 1, 23}};
constexpr int kGoalClipCells = 12;
constexpr int kCrossHalfCells = 5;
constexpr int kBlocked = 250;

SearchNode g_nodes[SEARCH_CELLS];
uint32_t g_lineBits[SEARCH_WINDOW];
int32_t g_generation = 0;
TPathCell g_output[SEARCH_OUTPUT];

// Clips a segment to a rectangle: 0 outside, 1 unchanged, 2 clipped.
int clipSegment(double& x0, double& y0, double& x1, double& y1, double rx0, double ry0, double rx1, double ry1) {
  double t0 = 0, t1 = 1;
  const double dx = x1 - x0, dy = y1 - y0;
  const double p[4] = {-dx, dx, -dy, dy}, q[4] = {x0 - rx0, rx1 - x0, y0 - ry0, ry1 - y0};
  for (int i = 0; i < 4; ++i) {
    if (p[i] == 0) {
      if (q[i] < 0) return 0;
      continue;
    }
    const double t = q[i] / p[i];
    if (p[i] < 0)
      t0 = std::max(t0, t);
    else
      t1 = std::min(t1, t);
    if (t0 > t1) return 0;
  }
  if (t0 == 0 && t1 == 1) return 1;
  const double ox = x0, oy = y0;
  x0 = ox + t0 * dx, y0 = oy + t0 * dy;
  x1 = ox + t1 * dx, y1 = oy + t1 * dy;
  return 2;
}

bool inWindow(int col, int row) { return col >= 0 && row >= 0 && col < SEARCH_WINDOW && row < SEARCH_WINDOW; }

int windowCost(const TSearchRequest* r, int col, int row) {
  return inWindow(col, row) ? r->Cost[row * SEARCH_WINDOW + col] : 255;
}

bool insideMap(const TSearchRequest* r, int col, int row) {
  const int x = (r->OriginX >> 16) + col, y = (r->OriginY >> 16) + row;
  return x >= 0 && y >= 0 && x < _mg.MapWidth && y < _mg.MapHeight;
}

void addGoal(TSearchRequest* r, int col, int row) {
  if (!inWindow(col, row) || r->GoalCount >= SEARCH_GOALS) return;
  r->Goal[r->GoalCount++] = row << 16 | col;
}

bool isGoal(const TSearchRequest* r, int32_t cell) {
  for (int i = 0; i < r->GoalCount; ++i)
    if (r->Goal[i] == cell) return true;
  return false;
}

template <class F>
void walkLine(int c0, int r0, int c1, int r1, F use) {
  const TLineStep s = InitLineStep(c1 - c0, r1 - r0);
  int c = c0, r = r0;
  uint32_t acc = 0x8000;
  use(c, r);
  for (int i = 0; i < s.Steps; ++i) {
    if (s.MajorX)
      c += s.StepX;
    else
      r += s.StepY;
    acc += static_cast<uint32_t>(s.Slope);
    if (acc > 0xFFFF) {
      if (s.MajorX)
        r += s.StepY;
      else
        c += s.StepX;
      acc &= 0xFFFF;
    }
    use(c, r);
  }
}

void markLine(const TSearchRequest* r) {
  std::fill(std::begin(g_lineBits), std::end(g_lineBits), 0u);
  double x0 = (r->StartX - r->OriginX) / 65536.0, y0 = (r->StartY - r->OriginY) / 65536.0;
  double x1 = (r->EndX - r->OriginX) / 65536.0, y1 = (r->EndY - r->OriginY) / 65536.0;
  if (!clipSegment(x0, y0, x1, y1, 0, 0, SEARCH_WINDOW - 1, SEARCH_WINDOW - 1)) return;
  walkLine(static_cast<int>(x0), static_cast<int>(y0), static_cast<int>(x1), static_cast<int>(y1), [](int c, int row) {
    if (inWindow(c, row)) g_lineBits[row] |= 1u << c;
  });
}

void openInsert(SearchNode*& head, SearchNode* n) {
  SearchNode* prev = nullptr;
  SearchNode* at = head;
  while (at && at->Cost < n->Cost) prev = at, at = at->Next;
  n->Prev = prev;
  n->Next = at;
  if (at) at->Prev = n;
  if (prev)
    prev->Next = n;
  else
    head = n;
}

void openRemove(SearchNode*& head, SearchNode* n) {
  if (n->Prev)
    n->Prev->Next = n->Next;
  else
    head = n->Next;
  if (n->Next) n->Next->Prev = n->Prev;
  n->Prev = n->Next = nullptr;
}

bool nearObstacle(const TSearchRequest* r, int col, int row) {
  const int index = row * SEARCH_WINDOW + col;
  if (index <= 32 || index > 990) return true;
  for (const Step& s : kNeighbours)
    if (inWindow(col + s.dx, row + s.dy) && windowCost(r, col + s.dx, row + s.dy) >= kBlocked) return true;
  return false;
}

bool appendCell(TSearchRequest* r, int32_t x, int32_t y, bool nearBy, int32_t extraFlags) {
  if (r->OutCount >= SEARCH_OUTPUT) return false;
  r->Out[r->OutCount++] = {x, y, nearBy ? 1 : 0, (nearBy ? 4 : 1) | extraFlags};
  return true;
}

int buildOutput(TSearchRequest* r, SearchNode* goal) {
  const int gc = goal->Cell & 0xFFFF, gr = goal->Cell >> 16;
  const int32_t cellX = r->OriginX + (gc << 16), cellY = r->OriginY + (gr << 16);
  const bool endInCell = (r->EndX >> 16) == (cellX >> 16) && (r->EndY >> 16) == (cellY >> 16);
  r->ReachedX = endInCell ? r->EndX : cellX + 0x8000;
  r->ReachedY = endInCell ? r->EndY : cellY + 0x8000;
  static SearchNode* path[SEARCH_CELLS];
  int length = 0;
  for (SearchNode* n = goal; n && length < SEARCH_CELLS; n = n->Parent) path[length++] = n;
  const bool firstSegment = r->OutCount == 0;
  const int saved = r->OutCount;
  auto fail = [&] {
    r->OutCount = saved;  // a path longer than the list fails the segment
    return 0;
  };
  if (length == 1) {
    if (firstSegment && !appendCell(r, r->StartX, r->StartY, nearObstacle(r, gc, gr), 0)) return fail();
    if (!appendCell(r, r->ReachedX, r->ReachedY, nearObstacle(r, gc, gr), r->TargetFlags)) return fail();
    return 1;
  }
  for (int k = length - 1; k >= 0; --k) {
    if (k == length - 1 && !firstSegment) continue;
    const int c = path[k]->Cell & 0xFFFF, row = path[k]->Cell >> 16;
    int32_t x = r->OriginX + (c << 16) + 0x8000, y = r->OriginY + (row << 16) + 0x8000;
    if (k == length - 1) x = r->StartX, y = r->StartY;
    if (k == 0) x = r->ReachedX, y = r->ReachedY;
    if (!appendCell(r, x, y, nearObstacle(r, c, row), k == 0 ? r->TargetFlags : 0)) return fail();
  }
  return 1;
}

}  // namespace

TLineStep InitLineStep(int32_t dx, int32_t dy) {
  TLineStep s{};
  s.StepX = dx <= 0 ? -1 : 1;
  s.StepY = dy <= 0 ? -1 : 1;
  const int64_t ax = std::llabs(int64_t{dx}), ay = std::llabs(int64_t{dy});
  s.MajorX = ax > ay ? 1 : 0;
  const int64_t major = std::max(ax, ay), minor = std::min(ax, ay);
  s.Slope = major ? static_cast<int32_t>(minor * 65536 / major) : 0;
  s.Steps = static_cast<int32_t>(major);
  return s;
}

TPathCell* SearchOutputList() { return g_output; }

void InitSearchWindow(TSearchRequest* r, const TUnit* unit) {
  r->CentreX = unit->PosX & ~0xFFFF;
  r->CentreY = unit->PosY & ~0xFFFF;
  r->OriginX = r->CentreX - (16 << 16);
  r->OriginY = r->CentreY - (16 << 16);
  r->Width = r->Height = r->Stride = SEARCH_WINDOW;
  r->Unit = UnitIndex(unit);
  r->Out = g_output;
  r->OutCount = 0;
  r->Threshold = kBlocked;
}

int FindGoalCells(TSearchRequest* r, int exact) {
  r->GoalCount = 0;
  double x0 = r->StartX / 65536.0, y0 = r->StartY / 65536.0, x1 = r->EndX / 65536.0, y1 = r->EndY / 65536.0;
  const double cx = r->CentreX / 65536.0, cy = r->CentreY / 65536.0;
  const int clip = clipSegment(x0, y0, x1, y1, cx - kGoalClipCells, cy - kGoalClipCells, cx + kGoalClipCells,
                               cy + kGoalClipCells);
  const bool clipped = clip != 1;
  if (clip == 0) x1 = r->EndX / 65536.0, y1 = r->EndY / 65536.0;
  const double ox = r->OriginX / 65536.0, oy = r->OriginY / 65536.0;
  if (exact) {
    addGoal(r, static_cast<int>(std::floor(x1 - ox)), static_cast<int>(std::floor(y1 - oy)));
  } else {
    TVector d{static_cast<float>(x1 - x0), static_cast<float>(y1 - y0)}, p;
    PerpVector(&d, &p);
    NormalizeVector(&p);
    const double ax = x1 + kCrossHalfCells * p.X - ox, ay = y1 + kCrossHalfCells * p.Y - oy;
    const double bx = x1 - kCrossHalfCells * p.X - ox, by = y1 - kCrossHalfCells * p.Y - oy;
    const int c0 = static_cast<int>(std::floor(ax)), r0 = static_cast<int>(std::floor(ay));
    walkLine(c0, r0, static_cast<int>(std::floor(bx)), static_cast<int>(std::floor(by)),
             [r](int c, int row) { addGoal(r, c, row); });
  }
  return (clipped && (r->TargetFlags & 0x08)) ? GOAL_CLIPPED : -1;
}

int SearchLocalPath(TSearchRequest* r) {
  ++g_generation;
  markLine(r);
  const int sc = (r->StartX - r->OriginX) >> 16, sr = (r->StartY - r->OriginY) >> 16;
  if (!inWindow(sc, sr) || r->GoalCount == 0) return 0;
  SearchNode* head = nullptr;
  SearchNode* start = &g_nodes[sr * SEARCH_WINDOW + sc];
  *start = {0, sr << 16 | sc, nullptr, nullptr, nullptr, 1, static_cast<uint8_t>(windowCost(r, sc, sr)), g_generation};
  openInsert(head, start);
  while (head) {
    SearchNode* cur = head;
    openRemove(head, cur);
    cur->State = 2;
    if (isGoal(r, cur->Cell)) return buildOutput(r, cur);
    const int cc = cur->Cell & 0xFFFF, cr = cur->Cell >> 16;
    for (const Step& s : kNeighbours) {
      const int nc = cc + s.dx, nr = cr + s.dy;
      if (s.dx && s.dy && (windowCost(r, cc, nr) >= r->Threshold || windowCost(r, nc, cr) >= r->Threshold)) continue;
      if (!inWindow(nc, nr) || !insideMap(r, nc, nr)) continue;
      const int cost = windowCost(r, nc, nr);
      if (cost >= r->Threshold) continue;
      const int dirCost = (g_lineBits[nr] >> nc) & 1 ? 5 * s.cost / 8 : s.cost;
      const uint32_t newCost = cur->Cost + static_cast<uint32_t>(cur->CellCost * dirCost);
      SearchNode* n = &g_nodes[nr * SEARCH_WINDOW + nc];
      if (n->Generation != g_generation) {
        *n = {newCost, nr << 16 | nc, cur, nullptr, nullptr, 1, static_cast<uint8_t>(cost), g_generation};
        openInsert(head, n);
      } else if (n->State == 1 && newCost < n->Cost) {
        openRemove(head, n);
        n->Cost = newCost;
        n->Parent = cur;
        openInsert(head, n);
      }
    }
  }
  return 0;
}
