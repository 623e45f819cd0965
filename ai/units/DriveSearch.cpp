// One search at a time over static buffers. The open nodes are ordered by
// cost and, among equal costs, newest first (a node whose cost improves counts
// as new): a ring of buckets by cost, each a stack, wider than any single
// step, so the open costs never wrap onto each other.
// Each cell's allowed moves, and the moves that end on the straight line, are
// worked out for the whole window before the search; a node's eight
// neighbours are then relaxed together in two sets of four lanes. A closed
// neighbour never improves (costs only grow along the search), so it needs no
// test of its own.
#include "DriveSearch.h"

#include <algorithm>
#include <cmath>
#include <iterator>

#include <emmintrin.h>

#include "ai/core/Geometry.h"

namespace {

constexpr int kBuckets = 8192;  // the widest ring: above the dearest step, 255 x 23, and a word
constexpr int kBucketWords = kBuckets / 64;
constexpr int kMaxEntries = 1 + 8 * SEARCH_CELLS;  // a node is pushed at most once per neighbour expanded

struct Step {
  int dx, dy, cost;
};
constexpr Step kNeighbours[8] = {{0, -1, 16}, {-1, 0, 16}, {0, 1, 16}, {1, 0, 16},
                                 {1, -1, 23}, {-1, -1, 23}, {-1, 1, 23}, {1, 1, 23}};
constexpr int kGoalClipCells = 12;
constexpr int kCrossHalfCells = 5;
constexpr int kBlocked = 250;
constexpr int kNodeOffset[8] = {-SEARCH_WINDOW, -1, SEARCH_WINDOW, 1, 1 - SEARCH_WINDOW, -1 - SEARCH_WINDOW,
                                SEARCH_WINDOW - 1, SEARCH_WINDOW + 1};

// Costs so far are kept above a base that falls by a span with every search
// (the generation): a cell last written by an older search holds more than
// this one can give it, so it reads as not seen yet and nothing is cleared
// between searches. Only when the generations come round is the array reset.
// The values are signed so that the four-lane compare orders them.
constexpr int64_t kCostSpan = int64_t{1} << 23;  // above any path: 1024 steps of 255 x 23
constexpr int kGenerations = 511;                // spans below kUnseen in 32 bits
constexpr int32_t kUnseen = INT32_MAX;

struct Entry {
  int16_t node, next;
};

// Room around the per-cell arrays for a border cell's neighbour loads; the
// move masks keep whatever lies there out of the search.
constexpr int kPad = 48;

// The search's buffers, in one block so that the inner loop reaches them all
// from one base register.
struct alignas(64) SearchBuffers {
  int32_t costStore[kPad + SEARCH_CELLS + kPad];       // cost so far, above the generation's base
  int16_t parent[SEARCH_CELLS];
  uint8_t moves[SEARCH_CELLS];                         // bit k: neighbour k of the table may be entered
  uint8_t lineMovesStore[kPad + SEARCH_CELLS + kPad];  // bit k: neighbour k lies on the straight line
  uint8_t goal[SEARCH_CELLS];                          // 1 on a goal cell
  uint64_t bucketBits[kBucketWords];
  Entry bucket[kBuckets];  // a stack's top node and the entry below it (-1 none), valid where its bit is set
  Entry entry[kMaxEntries];
  alignas(16) uint8_t passableStore[kPad + SEARCH_CELLS + kPad];  // 0xFF below the threshold, in the map
};
SearchBuffers g_s;
int g_generation = kGenerations - 1;     // the first search starts the first round
int16_t g_lineCells[2 * SEARCH_WINDOW];  // the last search's line and goals, to take out again
int g_lineCellCount;
int16_t g_goalCells[SEARCH_GOALS];
int g_goalCellCount;
constexpr int32_t* g_cost = g_s.costStore + kPad;
constexpr uint8_t* g_passable = g_s.passableStore + kPad;
constexpr auto& g_parent = g_s.parent;
constexpr auto& g_moves = g_s.moves;
constexpr uint8_t* g_lineMoves = g_s.lineMovesStore + kPad;
constexpr auto& g_goal = g_s.goal;
constexpr auto& g_bucketBits = g_s.bucketBits;
constexpr auto& g_bucket = g_s.bucket;
constexpr auto& g_entry = g_s.entry;

// Cells below the threshold, inside the window and the map, as 0xFF bytes;
// gives the dearest of them.
int markPassable(const TSearchRequest* r) {
  std::fill(std::begin(g_s.passableStore), std::end(g_s.passableStore), uint8_t{0});
  const int ox = r->OriginX >> 16, oy = r->OriginY >> 16;
  const int c0 = std::max(0, -ox), c1 = std::min(SEARCH_WINDOW, _mg.MapWidth - ox);
  const int r0 = std::max(0, -oy), r1 = std::min(SEARCH_WINDOW, _mg.MapHeight - oy);
  if (c1 <= c0 || r1 <= r0 || r->Threshold <= 0) return 0;
  alignas(16) uint8_t inMap[SEARCH_WINDOW] = {};
  std::fill(inMap + c0, inMap + c1, uint8_t{0xFF});
  const __m128i mapLo = _mm_load_si128(reinterpret_cast<const __m128i*>(inMap));
  const __m128i mapHi = _mm_load_si128(reinterpret_cast<const __m128i*>(inMap + 16));
  const __m128i limit = _mm_set1_epi8(static_cast<char>(std::min(r->Threshold, 256) - 1));
  __m128i dearest = _mm_setzero_si128();
  for (int row = r0; row < r1; ++row) {
    const uint8_t* src = &r->Cost[row * SEARCH_WINDOW];
    uint8_t* dst = &g_passable[row * SEARCH_WINDOW];
    const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src));
    const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + 16));
    const __m128i lo = _mm_and_si128(_mm_cmpeq_epi8(_mm_min_epu8(a, limit), a), mapLo);
    const __m128i hi = _mm_and_si128(_mm_cmpeq_epi8(_mm_min_epu8(b, limit), b), mapHi);
    _mm_store_si128(reinterpret_cast<__m128i*>(dst), lo);
    _mm_store_si128(reinterpret_cast<__m128i*>(dst + 16), hi);
    dearest = _mm_max_epu8(dearest, _mm_max_epu8(_mm_and_si128(a, lo), _mm_and_si128(b, hi)));
  }
  alignas(16) uint8_t bytes[16];
  _mm_store_si128(reinterpret_cast<__m128i*>(bytes), dearest);
  return *std::max_element(bytes, bytes + 16);
}

// Every cell's allowed moves, sixteen cells at a time: a neighbour must be
// passable, and a diagonal also needs both cells beside it (no corner
// cutting). Western moves are cut in column 0, eastern ones in column 31,
// where the loads reach round into the next row.
void markMoves() {
  const auto at = [](int i) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(g_passable + i)); };
  const auto bit = [](int k) { return _mm_set1_epi8(static_cast<char>(1 << k)); };
  const __m128i all = _mm_set1_epi8(-1);
  const __m128i westCut[2] = {_mm_insert_epi16(all, 0xFF00, 0), all};
  const __m128i eastCut[2] = {all, _mm_insert_epi16(all, 0x00FF, 7)};
  for (int i = 0; i < SEARCH_CELLS; i += 16) {
    const int half = (i >> 4) & 1;
    const __m128i n = at(i - SEARCH_WINDOW), s = at(i + SEARCH_WINDOW);
    const __m128i w = _mm_and_si128(at(i - 1), westCut[half]), e = _mm_and_si128(at(i + 1), eastCut[half]);
    const __m128i ne = _mm_and_si128(_mm_and_si128(at(i + 1 - SEARCH_WINDOW), eastCut[half]), _mm_and_si128(n, e));
    const __m128i nw = _mm_and_si128(_mm_and_si128(at(i - 1 - SEARCH_WINDOW), westCut[half]), _mm_and_si128(n, w));
    const __m128i sw = _mm_and_si128(_mm_and_si128(at(i - 1 + SEARCH_WINDOW), westCut[half]), _mm_and_si128(s, w));
    const __m128i se = _mm_and_si128(_mm_and_si128(at(i + 1 + SEARCH_WINDOW), eastCut[half]), _mm_and_si128(s, e));
    __m128i m = _mm_or_si128(_mm_and_si128(n, bit(0)), _mm_and_si128(w, bit(1)));
    m = _mm_or_si128(m, _mm_or_si128(_mm_and_si128(s, bit(2)), _mm_and_si128(e, bit(3))));
    m = _mm_or_si128(m, _mm_or_si128(_mm_and_si128(ne, bit(4)), _mm_and_si128(nw, bit(5))));
    m = _mm_or_si128(m, _mm_or_si128(_mm_and_si128(sw, bit(6)), _mm_and_si128(se, bit(7))));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(g_moves + i), m);
  }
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
  for (int i = 0; i < g_goalCellCount; ++i) g_goal[g_goalCells[i]] = 0;
  g_goalCellCount = 0;
  for (int i = 0; i < r->GoalCount && i < SEARCH_GOALS; ++i) {
    const int col = r->Goal[i] & 0xFFFF, row = r->Goal[i] >> 16;
    if (!inWindow(col, row)) continue;
    const int cell = row * SEARCH_WINDOW + col;
    g_goal[cell] = 1;
    g_goalCells[g_goalCellCount++] = static_cast<int16_t>(cell);
  }
}

bool isGoal(int node) { return g_goal[node]; }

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

// The straight line, as the moves that end on it. A move that would wrap
// round a row's end is marked too, in the cell at the other end, where the
// move masks never let it be taken; rows beyond the window fall in the pads.
void markLine(const TSearchRequest* r) {
  const auto mark = [](int cell, bool on) {
    for (int k = 0; k < 8; ++k) {
      uint8_t& moves = g_lineMoves[cell - kNodeOffset[k]];
      moves = static_cast<uint8_t>(on ? moves | 1 << k : 0);
    }
  };
  for (int i = 0; i < g_lineCellCount; ++i) mark(g_lineCells[i], false);
  g_lineCellCount = 0;
  double x0 = (r->StartX - r->OriginX) / 65536.0, y0 = (r->StartY - r->OriginY) / 65536.0;
  double x1 = (r->EndX - r->OriginX) / 65536.0, y1 = (r->EndY - r->OriginY) / 65536.0;
  if (!clipSegment(x0, y0, x1, y1, 0, 0, SEARCH_WINDOW - 1, SEARCH_WINDOW - 1)) return;
  walkLine(static_cast<int>(x0), static_cast<int>(y0), static_cast<int>(x1), static_cast<int>(y1),
           [&mark](int c, int row) {
             if (!inWindow(c, row) || g_lineCellCount == std::ssize(g_lineCells)) return;
             const int cell = row * SEARCH_WINDOW + c;
             mark(cell, true);
             g_lineCells[g_lineCellCount++] = static_cast<int16_t>(cell);
           });
}

// The open list: a ring of buckets by cost, each a stack, so that among equal
// costs the newest is taken first. A node whose cost improves is pushed again
// on its new bucket; its old entry stays where it was, and is passed over when
// taken, its cost no longer the node's. (Taking it out of its stack would
// leave the others' order as it is, so leaving it changes nothing.)
// The word of bucket bits being taken from is kept in a register, so taking a
// node does not wait on the stores of the last ones; no open cost lies below
// the first bit in it, nor wraps round the ring onto it.
struct OpenList {
  int word = 0;         // the bucket word being taken from
  uint64_t bits = 0;    // its bits (its copy in memory is zero meanwhile)
  int count = 0;        // entries used
  uint32_t cost = 0;    // the cost last taken

  int mask = kBuckets - 1;   // buckets in the ring, less one
  int words = kBucketWords;  // words of bucket bits in the ring

  // The ring as small as the window's dearest cell allows, so that a
  // cluttered but cheap window keeps its buckets in few cache lines.
  explicit OpenList(int dearestCell) {
    const int span = dearestCell * 23 + 64;
    int ring = 128;
    while (ring <= span) ring *= 2;
    mask = ring - 1;
    words = ring / 64;
    std::fill(g_bucketBits, g_bucketBits + words, uint64_t{0});
  }

  int bucketOf(uint32_t cost) const { return static_cast<int>(cost & static_cast<uint32_t>(mask)); }

  // On top of its bucket's stack: the newest of its cost.
  void push(int node, uint32_t cost) {
    const int b = bucketOf(cost), w = b >> 6;
    const uint64_t bit = uint64_t{1} << (b & 63);
    const bool here = w == word;
    const uint64_t set = (here ? bits : g_bucketBits[w]) & bit;
    Entry& top = g_bucket[b];
    g_entry[count] = top;
    top = {static_cast<int16_t>(node), static_cast<int16_t>(set ? count : -1)};
    count += set != 0;
    if (here)
      bits |= bit;
    else
      g_bucketBits[w] |= bit;
  }

  // The newest node of the cheapest bucket, or -1.
  int pop() {
    for (int scanned = 0; bits == 0; ++scanned) {
      if (scanned == words) return -1;  // round the ring and back: nothing left
      word = (word + 1) & (words - 1);
      bits = g_bucketBits[word];
      g_bucketBits[word] = 0;
    }
    const int b = word * 64 + __builtin_ctzll(bits);
    cost += static_cast<uint32_t>(b - bucketOf(cost)) & static_cast<uint32_t>(mask);
    Entry& top = g_bucket[b];
    const int node = top.node, below = top.next;
    top = g_entry[std::max(below, 0)];
    bits &= below < 0 ? bits - 1 : bits;
    return node;
  }
};

// A node's eight neighbours as two sets of four lanes, in table order: the
// straight moves, then the diagonal ones; their step costs off the straight
// line, and those xor the ones on it (5/8).
struct alignas(16) LaneTable {
  int32_t bit[2][4], off[2][4], change[2][4];
};
constexpr LaneTable makeLaneTable() {
  LaneTable t{};
  for (int k = 0; k < 8; ++k) {
    t.bit[k / 4][k % 4] = 1 << k;
    t.off[k / 4][k % 4] = kNeighbours[k].cost;
    t.change[k / 4][k % 4] = kNeighbours[k].cost ^ (5 * kNeighbours[k].cost / 8);
  }
  return t;
}
constexpr LaneTable kLanes = makeLaneTable();

__m128i load4(const int32_t* p) { return _mm_load_si128(reinterpret_cast<const __m128i*>(p)); }

// Four cells by offset, each loaded on its own. (Spelled out: left to itself
// the compiler pairs them in general registers and passes them through the
// stack, where the wide load waits for the narrow stores.)
__m128i gather4(const int32_t* at, const int* off) {
  const __m128i low = _mm_unpacklo_epi32(_mm_cvtsi32_si128(at[off[0]]), _mm_cvtsi32_si128(at[off[1]]));
  const __m128i high = _mm_unpacklo_epi32(_mm_cvtsi32_si128(at[off[2]]), _mm_cvtsi32_si128(at[off[3]]));
  return _mm_unpacklo_epi64(low, high);
}

// Four neighbours' new costs through the node; gives the lanes they improve.
template <int half>
__m128i relaxFour(int cur, __m128i soFar, __m128i here, __m128i line, int32_t* newCost) {
  constexpr const int* off = &kNodeOffset[4 * half];
  // one cell at a time: a wide load over costs just stored cell by cell
  // would wait for the stores to drain
  const __m128i was = gather4(g_cost + cur, off);
  const __m128i bit = load4(kLanes.bit[half]);
  const __m128i onLine = _mm_cmpeq_epi32(_mm_and_si128(line, bit), bit);
  const __m128i dirCost = _mm_xor_si128(load4(kLanes.off[half]), _mm_and_si128(load4(kLanes.change[half]), onLine));
  // cell cost x direction cost stays below 2^16: the low halves' product
  const __m128i cost = _mm_add_epi32(soFar, _mm_mullo_epi16(here, dirCost));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(newCost + 4 * half), cost);
  return _mm_cmplt_epi32(cost, was);
}

// Relaxes a node's neighbours: writes their new costs and returns the ones
// they improve, as bits in table order.
unsigned relaxNeighbours(int cur, int32_t costSoFar, int32_t cellCost, int32_t (&newCost)[8]) {
  const __m128i soFar = _mm_set1_epi32(costSoFar);
  const __m128i here = _mm_set1_epi32(cellCost);
  const __m128i line = _mm_set1_epi32(g_lineMoves[cur]);
  const unsigned straight = static_cast<unsigned>(
      _mm_movemask_ps(_mm_castsi128_ps(relaxFour<0>(cur, soFar, here, line, newCost))));
  const unsigned diagonal = static_cast<unsigned>(
      _mm_movemask_ps(_mm_castsi128_ps(relaxFour<1>(cur, soFar, here, line, newCost))));
  return (straight | diagonal << 4) & g_moves[cur];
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
  if (++g_generation == kGenerations) {
    std::fill(std::begin(g_s.costStore), std::end(g_s.costStore), kUnseen);
    g_generation = 0;
  }
  const int32_t base = static_cast<int32_t>(INT32_MIN + (kGenerations - 1 - g_generation) * kCostSpan);
  markLine(r);
  const int sc = (r->StartX - r->OriginX) >> 16, sr = (r->StartY - r->OriginY) >> 16;
  if (!inWindow(sc, sr) || r->GoalCount == 0) return 0;
  markGoals(r);
  const int dearest = std::max(markPassable(r), static_cast<int>(r->Cost[sr * SEARCH_WINDOW + sc]));
  markMoves();
  OpenList open(dearest);
  const int start = sr * SEARCH_WINDOW + sc;
  g_cost[start] = base;
  g_parent[start] = -1;
  open.push(start, 0);
  for (int cur = open.pop(); cur >= 0; cur = open.pop()) {
    const int32_t costSoFar = g_cost[cur];
    if (costSoFar != base + static_cast<int32_t>(open.cost)) continue;  // left behind when its cost improved
    if (isGoal(cur)) return buildOutput(r, cur);
    int32_t newCost[8];
    for (unsigned m = relaxNeighbours(cur, costSoFar, r->Cost[cur], newCost); m; m &= m - 1) {
      const int k = __builtin_ctz(m);
      const int n = cur + kNodeOffset[k];
      g_cost[n] = newCost[k];
      g_parent[n] = static_cast<int16_t>(cur);
      open.push(n, static_cast<uint32_t>(newCost[k] - base));
    }
  }
  return 0;
}
