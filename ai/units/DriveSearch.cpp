// One search at a time over static buffers. The open nodes are ordered by
// cost and, among equal costs, newest first (a node whose cost improves counts
// as new): a ring of buckets by cost, each a stack, wider than any single
// step, so the open costs never wrap onto each other. An improved node leaves
// its bucket for the new one (the lists are linked both ways).
// A node not yet seen has an endless cost, so one test serves new and open
// neighbours; closed ones (which could not improve: costs only grow along the
// search) are left out beforehand. Passable, closed and on-the-line cells are
// row bit sets, so a node's eight moves are a few table lookups.
#include "DriveSearch.h"

#include <algorithm>
#include <array>
#include <iterator>
#include <cmath>

#include <emmintrin.h>

#include "ai/core/Geometry.h"

namespace {

constexpr int kBuckets = 8192;  // above the dearest step, 255 x 23
constexpr int kBucketWords = kBuckets / 64;

struct Step {
  int dx, dy, cost;
};
constexpr Step kNeighbours[8] = {{0, -1, 16}, {-1, 0, 16}, {0, 1, 16}, {1, 0, 16},
                                 {1, -1, 23}, {-1, -1, 23}, {-1, 1, 23}, {1, 1, 23}};
constexpr int kGoalClipCells = 12;
constexpr int kCrossHalfCells = 5;
constexpr int kBlocked = 250;

// A cell's 3 x 3 neighbourhood as nine bits, row above first, west to east
// (bit 4 the cell itself); a move mask has bit k for neighbour k of the table.
constexpr int neighbourBit(int k) { return (kNeighbours[k].dy + 1) * 3 + kNeighbours[k].dx + 1; }

// Which neighbours the nine bits name.
constexpr std::array<uint8_t, 512> makeNeighbourMasks() {
  std::array<uint8_t, 512> t{};
  for (int n = 0; n < 512; ++n)
    for (int k = 0; k < 8; ++k)
      if ((n >> neighbourBit(k)) & 1) t[n] |= static_cast<uint8_t>(1 << k);
  return t;
}
// Which neighbours can be entered when the nine bits mark passable cells: a
// diagonal also needs both cells beside it.
constexpr std::array<uint8_t, 512> makeMoveMasks() {
  std::array<uint8_t, 512> t{};
  for (int n = 0; n < 512; ++n)
    for (int k = 0; k < 8; ++k) {
      const Step& s = kNeighbours[k];
      bool ok = (n >> neighbourBit(k)) & 1;
      if (s.dx && s.dy) ok = ok && ((n >> ((s.dy + 1) * 3 + 1)) & 1) && ((n >> (4 + s.dx)) & 1);
      if (ok) t[n] |= static_cast<uint8_t>(1 << k);
    }
  return t;
}
constexpr std::array<uint8_t, 512> kNeighbourMask = makeNeighbourMasks();
constexpr std::array<uint8_t, 512> kMoveMask = makeMoveMasks();
constexpr int kNodeOffset[8] = {-SEARCH_WINDOW, -1, SEARCH_WINDOW, 1, 1 - SEARCH_WINDOW, -1 - SEARCH_WINDOW,
                                SEARCH_WINDOW - 1, SEARCH_WINDOW + 1};

// Row sets with a border: row r of the window is entry r + 1, column c bit c + 1.
using RowSet = uint64_t[SEARCH_WINDOW + 2];
RowSet g_passable, g_line, g_closed;

int around(const RowSet& rows, int col, int row) {
  return static_cast<int>(((rows[row] >> col) & 7) | ((rows[row + 1] >> col) & 7) << 3 |
                          ((rows[row + 2] >> col) & 7) << 6);
}
void setBit(RowSet& rows, int col, int row) { rows[row + 1] |= uint64_t{2} << col; }

uint32_t g_cost[SEARCH_CELLS];
int16_t g_parent[SEARCH_CELLS];
int16_t g_bucketHead[kBuckets];
int16_t g_prev[SEARCH_CELLS], g_next[SEARCH_CELLS];  // open nodes' neighbours in their bucket, -1 none
uint64_t g_bucketBits[kBucketWords];
uint32_t g_goalBits[SEARCH_WINDOW];

// Bit c set where row[c] < threshold, 32 cells at a time.
uint64_t rowBelow(const uint8_t* row, int threshold) {
  if (threshold <= 0) return 0;
  if (threshold > 255) return 0xFFFFFFFFu;
  const __m128i limit = _mm_set1_epi8(static_cast<char>(threshold - 1));
  const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row));
  const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + 16));
  const unsigned lo = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(_mm_min_epu8(a, limit), a)));
  const unsigned hi = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(_mm_min_epu8(b, limit), b)));
  return uint64_t{lo | hi << 16};
}

// Cells below the threshold, inside the window and the map.
void markPassable(const TSearchRequest* r) {
  std::fill(std::begin(g_passable), std::end(g_passable), uint64_t{0});
  const int ox = r->OriginX >> 16, oy = r->OriginY >> 16;
  const int c0 = std::max(0, -ox), c1 = std::min(SEARCH_WINDOW, _mg.MapWidth - ox);
  const int r0 = std::max(0, -oy), r1 = std::min(SEARCH_WINDOW, _mg.MapHeight - oy);
  if (c1 <= c0) return;
  const uint64_t inMap = (~uint64_t{0} >> (64 - (c1 - c0))) << c0;
  for (int row = r0; row < r1; ++row)
    g_passable[row + 1] = (rowBelow(&r->Cost[row * SEARCH_WINDOW], r->Threshold) & inMap) << 1;
}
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
  std::fill(std::begin(g_line), std::end(g_line), uint64_t{0});
  double x0 = (r->StartX - r->OriginX) / 65536.0, y0 = (r->StartY - r->OriginY) / 65536.0;
  double x1 = (r->EndX - r->OriginX) / 65536.0, y1 = (r->EndY - r->OriginY) / 65536.0;
  if (!clipSegment(x0, y0, x1, y1, 0, 0, SEARCH_WINDOW - 1, SEARCH_WINDOW - 1)) return;
  walkLine(static_cast<int>(x0), static_cast<int>(y0), static_cast<int>(x1), static_cast<int>(y1), [](int c, int row) {
    if (inWindow(c, row)) setBit(g_line, c, row);
  });
}

// The open list's cursor: a local of the search, so that it stays in a
// register while the buckets change in memory.
struct OpenList {
  uint32_t min = 0;  // the cost last taken: no open node is cheaper

  static int bucketOf(uint32_t cost) { return static_cast<int>(cost % kBuckets); }

  // On top of its bucket's stack: the newest of its cost.
  void push(int node, uint32_t cost) {
    const int b = bucketOf(cost);
    uint64_t& bits = g_bucketBits[b >> 6];
    const bool empty = !((bits >> (b & 63)) & 1);
    g_prev[node] = -1;
    g_next[node] = empty ? int16_t{-1} : g_bucketHead[b];
    if (!empty) g_prev[g_bucketHead[b]] = static_cast<int16_t>(node);
    g_bucketHead[b] = static_cast<int16_t>(node);
    bits |= uint64_t{1} << (b & 63);
  }

  // Takes an open node out of its bucket (its cost is about to improve).
  void remove(int node, uint32_t cost) {
    const int b = bucketOf(cost);
    const int p = g_prev[node], x = g_next[node];
    if (p >= 0)
      g_next[p] = static_cast<int16_t>(x);
    else
      g_bucketHead[b] = static_cast<int16_t>(x);
    if (x >= 0) g_prev[x] = static_cast<int16_t>(p);
    if (g_bucketHead[b] < 0) g_bucketBits[b >> 6] &= ~(uint64_t{1} << (b & 63));
  }

  // The lowest non-empty bucket at or after the minimum, round the ring.
  int firstBucket() const {
    const int first = bucketOf(min);
    int w = first >> 6;
    uint64_t bits = g_bucketBits[w] & (~uint64_t{0} << (first & 63));
    for (int k = 0; k < kBucketWords; ++k) {
      if (bits) return w * 64 + __builtin_ctzll(bits);
      w = (w + 1) % kBucketWords;
      bits = g_bucketBits[w];
    }
    bits &= ~(~uint64_t{0} << (first & 63));
    return bits ? w * 64 + __builtin_ctzll(bits) : -1;
  }

  // The cheapest open node (of equal costs the newest), or -1.
  int pop() {
    const int b = firstBucket();
    if (b < 0) return -1;
    const int node = g_bucketHead[b];
    const int x = g_next[node];
    g_bucketHead[b] = static_cast<int16_t>(x);
    if (x >= 0) g_prev[x] = -1;
    g_bucketBits[b >> 6] &= ~(static_cast<uint64_t>(x < 0) << (b & 63));
    min = g_cost[node];
    return node;
  }
};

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

int buildOutput(TSearchRequest* r, int goal) {
  const int gc = goal % SEARCH_WINDOW, gr = goal / SEARCH_WINDOW;
  const int32_t cellX = r->OriginX + (gc << 16), cellY = r->OriginY + (gr << 16);
  const bool endInCell = (r->EndX >> 16) == (cellX >> 16) && (r->EndY >> 16) == (cellY >> 16);
  r->ReachedX = endInCell ? r->EndX : cellX + 0x8000;
  r->ReachedY = endInCell ? r->EndY : cellY + 0x8000;
  static int16_t path[SEARCH_CELLS];
  int length = 0;
  for (int n = goal; n >= 0 && length < SEARCH_CELLS; n = g_parent[n]) path[length++] = static_cast<int16_t>(n);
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
    const int c = path[k] % SEARCH_WINDOW, row = path[k] / SEARCH_WINDOW;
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
  markLine(r);
  const int sc = (r->StartX - r->OriginX) >> 16, sr = (r->StartY - r->OriginY) >> 16;
  if (!inWindow(sc, sr) || r->GoalCount == 0) return 0;
  markGoals(r);
  markPassable(r);
  std::fill(std::begin(g_cost), std::end(g_cost), ~uint32_t{0});
  std::fill(std::begin(g_closed), std::end(g_closed), uint64_t{0});
  std::fill(std::begin(g_bucketBits), std::end(g_bucketBits), uint64_t{0});
  OpenList open;
  const int start = sr * SEARCH_WINDOW + sc;
  g_cost[start] = 0;
  g_parent[start] = -1;
  open.push(start, 0);
  for (int cur = open.pop(); cur >= 0; cur = open.pop()) {
    const int cc = cur % SEARCH_WINDOW, cr = cur / SEARCH_WINDOW;
    if (isGoal(cr << 16 | cc)) return buildOutput(r, cur);
    setBit(g_closed, cc, cr);
    const unsigned moves = kMoveMask[around(g_passable, cc, cr)] & ~kNeighbourMask[around(g_closed, cc, cr)];
    const unsigned onLine = kNeighbourMask[around(g_line, cc, cr)];
    // Step costs by [diagonal][on the line]: the line takes 5/8 of a step.
    const uint32_t here = r->Cost[cur], costSoFar = g_cost[cur];
    const uint32_t stepCost[2][2] = {{here * 16, here * (5 * 16 / 8)}, {here * 23, here * (5 * 23 / 8)}};
    for (unsigned m = moves; m; m &= m - 1) {
      const int k = __builtin_ctz(m);
      const int n = cur + kNodeOffset[k];
      const uint32_t newCost = costSoFar + stepCost[k >> 2][(onLine >> k) & 1];
      if (newCost >= g_cost[n]) continue;
      if (g_cost[n] != ~uint32_t{0}) open.remove(n, g_cost[n]);
      g_cost[n] = newCost;
      g_parent[n] = static_cast<int16_t>(cur);
      open.push(n, newCost);
    }
  }
  return 0;
}
