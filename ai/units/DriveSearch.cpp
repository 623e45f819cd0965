// Search nodes live in static buffers stamped with a generation counter, so a
// new search clears nothing. The open nodes are ordered by cost and, among
// equal costs, newest first (a node whose cost improves counts as new): a
// ring of buckets by cost, each a stack, wider than any single step, so the
// open costs never wrap onto each other.
#include "DriveSearch.h"

#include <algorithm>
#include <iterator>
#include <cmath>

#include "ai/core/Geometry.h"

namespace {

struct SearchNode {
  uint32_t Cost;
  int32_t Cell;  // row << 16 | column
  SearchNode* Parent;
  int16_t Prev, Next;  // neighbours in its cost bucket, -1 none
  uint8_t State;       // 1 open, 2 closed
  uint8_t CellCost;
  int32_t Generation;
};

constexpr int kBuckets = 8192;  // above the dearest step, 255 x 23

struct Step {
  int dx, dy, cost;
};
constexpr Step kNeighbours[8] = {{0, -1, 16}, {-1, 0, 16}, {0, 1, 16}, {1, 0, 16},
                                 {1, -1, 23}, {-1, -1, 23}, {-1, 1, 23}, {1, 1, 23}};
constexpr int kGoalClipCells = 12;
constexpr int kCrossHalfCells = 5;
constexpr int kBlocked = 250;

SearchNode g_nodes[SEARCH_CELLS];
int16_t g_bucketHead[kBuckets];
uint64_t g_bucketBits[kBuckets / 64];
uint32_t g_openMin = 0;
uint32_t g_lineBits[SEARCH_WINDOW];
uint32_t g_goalBits[SEARCH_WINDOW];
// The window's costs with a border of 255, cells outside the map 255 too, so
// that the inner loop needs no bounds tests.
constexpr int kPad = SEARCH_WINDOW + 2;
uint8_t g_padded[kPad * kPad];

void fillPadded(const TSearchRequest* r) {
  std::fill(std::begin(g_padded), std::end(g_padded), uint8_t{255});
  // Only the part of the window inside the map.
  const int ox = r->OriginX >> 16, oy = r->OriginY >> 16;
  const int c0 = std::max(0, -ox), c1 = std::min(SEARCH_WINDOW, _mg.MapWidth - ox);
  const int r0 = std::max(0, -oy), r1 = std::min(SEARCH_WINDOW, _mg.MapHeight - oy);
  for (int row = r0; row < r1; ++row)
    for (int col = c0; col < c1; ++col) g_padded[(row + 1) * kPad + col + 1] = r->Cost[row * SEARCH_WINDOW + col];
}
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

void addGoal(TSearchRequest* r, int col, int row) {
  if (!inWindow(col, row) || r->GoalCount >= SEARCH_GOALS) return;
  r->Goal[r->GoalCount++] = row << 16 | col;
}

void markGoals(const TSearchRequest* r) {
  std::fill(std::begin(g_goalBits), std::end(g_goalBits), 0u);
  for (int i = 0; i < r->GoalCount; ++i) {
    const int col = r->Goal[i] & 0xFFFF, row = r->Goal[i] >> 16;
    if (inWindow(col, row)) g_goalBits[row] |= 1u << col;
  }
}

bool isGoal(int32_t cell) { return (g_goalBits[cell >> 16] >> (cell & 0xFFFF)) & 1; }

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

int16_t indexOf(const SearchNode* n) { return static_cast<int16_t>(n - g_nodes); }

// On top of its bucket's stack: the newest of its cost.
void openInsert(SearchNode* n) {
  const int b = static_cast<int>(n->Cost % kBuckets);
  const bool empty = !((g_bucketBits[b >> 6] >> (b & 63)) & 1);
  n->Prev = -1;
  n->Next = empty ? int16_t{-1} : g_bucketHead[b];
  if (!empty) g_nodes[g_bucketHead[b]].Prev = indexOf(n);
  g_bucketHead[b] = indexOf(n);
  g_bucketBits[b >> 6] |= uint64_t{1} << (b & 63);
}

void openRemove(SearchNode* n) {
  const int b = static_cast<int>(n->Cost % kBuckets);
  if (n->Prev >= 0)
    g_nodes[n->Prev].Next = n->Next;
  else
    g_bucketHead[b] = n->Next;
  if (n->Next >= 0) g_nodes[n->Next].Prev = n->Prev;
  if (g_bucketHead[b] < 0) g_bucketBits[b >> 6] &= ~(uint64_t{1} << (b & 63));
}

// The cheapest open node (of equal costs the newest), or null.
SearchNode* openPop() {
  const int first = static_cast<int>(g_openMin % kBuckets);
  for (int k = 0; k <= kBuckets / 64; ++k) {
    const int w = ((first >> 6) + k) % (kBuckets / 64);
    uint64_t bits = g_bucketBits[w];
    if (k == 0) bits &= ~uint64_t{0} << (first & 63);
    if (k == kBuckets / 64) bits &= (first & 63) ? ~(~uint64_t{0} << (first & 63)) : 0;
    if (!bits) continue;
    SearchNode* n = &g_nodes[g_bucketHead[w * 64 + __builtin_ctzll(bits)]];
    openRemove(n);
    g_openMin = n->Cost;
    return n;
  }
  return nullptr;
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
  markGoals(r);
  fillPadded(r);
  std::fill(std::begin(g_bucketBits), std::end(g_bucketBits), uint64_t{0});
  g_openMin = 0;
  const int threshold = r->Threshold;
  SearchNode* start = &g_nodes[sr * SEARCH_WINDOW + sc];
  *start = {0, sr << 16 | sc, nullptr, -1, -1, 1, static_cast<uint8_t>(windowCost(r, sc, sr)), g_generation};
  openInsert(start);
  while (SearchNode* cur = openPop()) {
    cur->State = 2;
    if (isGoal(cur->Cell)) return buildOutput(r, cur);
    const int cc = cur->Cell & 0xFFFF, cr = cur->Cell >> 16;
    const uint8_t* here = &g_padded[(cr + 1) * kPad + cc + 1];
    for (const Step& s : kNeighbours) {
      const int nc = cc + s.dx, nr = cr + s.dy;
      const int cost = here[s.dy * kPad + s.dx];
      if (cost >= threshold) continue;
      if (s.dx && s.dy && (here[s.dy * kPad] >= threshold || here[s.dx] >= threshold)) continue;
      const int dirCost = (g_lineBits[nr] >> nc) & 1 ? 5 * s.cost / 8 : s.cost;
      const uint32_t newCost = cur->Cost + static_cast<uint32_t>(cur->CellCost * dirCost);
      SearchNode* n = &g_nodes[nr * SEARCH_WINDOW + nc];
      if (n->Generation != g_generation) {
        *n = {newCost, nr << 16 | nc, cur, -1, -1, 1, static_cast<uint8_t>(cost), g_generation};
        openInsert(n);
      } else if (n->State == 1 && newCost < n->Cost) {
        openRemove(n);
        n->Cost = newCost;
        n->Parent = cur;
        openInsert(n);
      }
    }
  }
  return 0;
}
