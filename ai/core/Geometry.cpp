// Angles and distances from a table, so that the per-unit steps need no
// square root and no floating point for them.
#include "Geometry.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {

// Steps of the ratio shorter side / longer side, from 0 to 1. It must stay 4096, because
// GetAngleAndDistance forms the index with a shift by 12.
constexpr int kAngleSteps = 4096;

// One ratio step. The largest factor, at i = 4096, is 46340 and still fits 16 unsigned bits; the
// angle there is an eighth of a turn.
struct AngleEntry {
  uint16_t LengthFactor;  // sqrt(i² + 4096²) × 8
  int16_t Angle;          // atan(i / 4096) in angle units
};

AngleEntry g_angleTable[kAngleSteps + 1];
bool g_angleTableReady = false;

// The angle of an octant's table value t: base + sign x t, without a branch.
constexpr int32_t kOctantBase[8] = {65535, 0, -32768, 32767, -16384, 16383, 49151, 16384};
// The sign alternates because the table angle is measured from the nearest axis, which lies
// clockwise of one octant and anticlockwise of the next.
constexpr int32_t kOctantSign[8] = {-1, 1, 1, -1, 1, -1, -1, 1};

// The mask wraps negative sums into one turn: octant 4 with t = 0 gives -16384, which becomes
// 49152.
uint16_t octantAngle(int octant, int32_t t) {
  return static_cast<uint16_t>((kOctantBase[octant] + kOctantSign[octant] * t) & 0xFFFF);
}

// The signed distance of a point from a line in slope form.
float slopeDistance(float slope, float normaliser, int steep, float x0, float y0, float x, float y) {
  // The gap is measured along x for steep lines and along y for the others; the normaliser turns
  // it into the perpendicular distance. With slope 1 a gap of 10 becomes about 7.07.
  const float d = steep ? x - ((y - y0) * slope + x0) : y - (y0 + slope * (x - x0));
  return d * normaliser;
}

}  // namespace

void InitAngleTable() {
  if (g_angleTableReady) return;  // the table depends on nothing: build it once
  for (int i = 0; i <= kAngleSteps; ++i) {
    const double hyp = std::sqrt(static_cast<double>(i) * i + static_cast<double>(kAngleSteps) * kAngleSteps);
    g_angleTable[i].LengthFactor = static_cast<uint16_t>(hyp * 8.0);
    // acos(4096 / hyp) equals atan(i / 4096); hyp is at least 4096, so the argument stays within 0
    // to 1.
    g_angleTable[i].Angle = static_cast<int16_t>(std::acos(kAngleSteps / hyp) * 10430.378);
  }
  // Set last, after the table is full. angleAndDistanceFirst calls GetAngleAndDistance again and
  // would recurse without end if this stayed false.
  g_angleTableReady = true;
}

namespace {

// The first call builds the table out of line and starts again: the usual
// call then makes no call of its own and saves no registers.
[[gnu::noinline, gnu::cold]] uint32_t angleAndDistanceFirst(int32_t dx, int32_t dy, uint16_t* angle, uint32_t* length) {
  InitAngleTable();
  return GetAngleAndDistance(dx, dy, angle, length);
}

}  // namespace

// Folds the vector into one octant, looks up the side ratio and unfolds the angle. For (3, 4) the
// index is 3072, the factor 40960, the length 40960 x 4 >> 15 = 5 and the angle 32767 - 6711 =
// 26056.
uint32_t GetAngleAndDistance(int32_t dx, int32_t dy, uint16_t* angle, uint32_t* length) {
  if (!g_angleTableReady) [[unlikely]]
    return angleAndDistanceFirst(dx, dy, angle, length);
  uint16_t a = 0;
  uint32_t len = 0;
  // The zero vector keeps angle 0 and length 0 and never reaches the division.
  if (dx != 0 || dy != 0) {
    // Widened first, because the absolute value of INT32_MIN does not fit 32 bits.
    const int64_t ax = std::llabs(static_cast<int64_t>(dx));
    const int64_t ay = std::llabs(static_cast<int64_t>(dy));
    // Bit 0 is dx >= 0, bit 1 dy >= 0 and bit 2 a vector at least as wide as high; the octant
    // tables are ordered by this code.
    int octant = (dx >= 0 ? 1 : 0) + (dy >= 0 ? 2 : 0);
    if (ax >= ay) octant += 4;
    // lo <= hi keeps the index at 4096 or below. Under 2^19, lo << 12 fits 32 bits.
    const int64_t hi = std::max(ax, ay), lo = std::min(ax, ay);
    // Most calls are short vectors: a 32-bit division gives the same quotient.
    const int64_t i =
        lo < (int64_t{1} << 19) ? static_cast<uint32_t>(lo << 12) / static_cast<uint32_t>(hi) : (lo << 12) / hi;
    // The shift of 15 removes both scales of the factor, 4096 and 8; the product needs 64 bits for
    // long vectors.
    len = static_cast<uint32_t>((static_cast<int64_t>(g_angleTable[i].LengthFactor) * hi) >> 15);
    a = octantAngle(octant, g_angleTable[i].Angle);
  }
  if (angle) *angle = a;
  if (length) *length = len;
  return len;
}

void InitLineF(TLineF* line, float x0, float y0, float x1, float y1) {
  line->X0 = x0, line->Y0 = y0, line->X1 = x1, line->Y1 = y1;
  const float dx = x1 - x0, dy = y1 - y0;
  // Coincident end points return before the division, with Slope, Normaliser and Steep left as
  // they were.
  if (dx == 0 && dy == 0) return;
  // Dividing by the longer side keeps the slope within -1 to 1, so near-vertical lines stay
  // finite.
  if (std::fabs(dx) > std::fabs(dy)) {
    line->Steep = 0;
    line->Slope = dy / dx;
  } else {
    line->Steep = 1;
    line->Slope = dx / dy;
  }
  line->Normaliser = std::sqrt(1.0f / (line->Slope * line->Slope + 1.0f));
}

float LineDistanceF(const TLineF* line, float x, float y, int absolute) {
  const float d = slopeDistance(line->Slope, line->Normaliser, line->Steep, line->X0, line->Y0, x, y);
  return absolute && d < 0 ? -d : d;
}

// Returns the height |dy|, not the length, and 0 for coincident points. From (0, 0) to (10, 5) the
// slope is 0.5 and the result 5.
int InitLine(TLine* line, int x0, int y0, int x1, int y1) {
  line->X0 = static_cast<float>(x0), line->Y0 = static_cast<float>(y0);
  line->X1 = static_cast<float>(x1), line->Y1 = static_cast<float>(y1);
  line->MinX = std::min(x0, x1), line->MaxX = std::max(x0, x1);
  line->MinY = std::min(y0, y1), line->MaxY = std::max(y0, y1);
  const int64_t dx = static_cast<int64_t>(x1) - x0, dy = static_cast<int64_t>(y1) - y0;
  if (dx == 0 && dy == 0) {
    // Valid = 0 makes LineDistance measure from the start point instead.
    line->Slope = 0, line->Normaliser = 0, line->Valid = 0, line->Steep = 0;
    return 0;
  }
  if (std::llabs(dy) < std::llabs(dx)) {
    line->Steep = 0;
    line->Slope = static_cast<float>(dy) / static_cast<float>(dx);
  } else {
    line->Steep = 1;
    line->Slope = static_cast<float>(dx) / static_cast<float>(dy);
  }
  line->Normaliser = std::sqrt(1.0f / (line->Slope * line->Slope + 1.0f));
  line->Valid = 1;
  return static_cast<int>(std::min<int64_t>(std::llabs(dy), INT32_MAX));
}

int LineDistance(const TLine* line, int x, int y, int absolute) {
  if (!line->Valid) {
    const int64_t dx = static_cast<int64_t>(x) - static_cast<int64_t>(line->X0);
    const int64_t dy = static_cast<int64_t>(y) - static_cast<int64_t>(line->Y0);
    return static_cast<int>(GetAngleAndDistance(static_cast<int32_t>(dx), static_cast<int32_t>(dy), nullptr, nullptr));
  }
  float d = slopeDistance(line->Slope, line->Normaliser, line->Steep, line->X0, line->Y0, static_cast<float>(x),
                          static_cast<float>(y));
  if (absolute && d < 0) d = -d;
  // Truncates toward zero, so distances below 1 on either side become 0.
  return static_cast<int>(d);
}

// Negative on the side where IsLeftOfLine gives 1. For (0, 0) to (0, 10) the point (5, 0) gives
// -5.
float LineSideDistance(const TLine* line, int x, int y) {
  const float fx = static_cast<float>(x), fy = static_cast<float>(y);
  const float d = std::fabs(slopeDistance(line->Slope, line->Normaliser, line->Steep, line->X0, line->Y0, fx, fy));
  const float left = (line->Y1 - line->Y0) * (fx - line->X0);
  const float right = (line->X1 - line->X0) * (fy - line->Y0);
  return left >= right ? -d : d;
}

// A quarter turn, (1, 0) to (0, 1). The copy lets src and dst be the same vector.
void PerpVector(const TVector* src, TVector* dst) {
  const TVector v = *src;
  dst->X = -v.Y;
  dst->Y = v.X;
}

void NormalizeVector(TVector* v) {
  const float len = std::sqrt(v->X * v->X + v->Y * v->Y);
  if (len == 0) return;
  v->X /= len;
  v->Y /= len;
}

// Solves both lines for their parameters t on s1 and u on s2. (0, 0)-(10, 0) against (5, -5)-(5,
// 5) gives t = u = 0.5, the point (5, 0) and the result 7.
int IntersectSegments(const TSegment* s1, const TSegment* s2, TVector* out) {
  const float d2x = s2->X1 - s2->X0, d2y = s2->Y1 - s2->Y0;
  const float d1x = s1->X1 - s1->X0, d1y = s1->Y1 - s1->Y0;
  const float p = d2y * d1x;
  const float q = d2x * d1y;
  const float denominator = p - q;
  // Parallel lines, or a segment of no length, still fill out: the midpoint between the end of s1
  // and the start of s2.
  if (denominator == 0) {
    out->X = (s1->X1 + s2->X0) * 0.5f;
    out->Y = (s1->Y1 + s2->Y0) * 0.5f;
    return 0;
  }
  const float a = d2y * s2->X0, b = d2x * s1->Y0, c = s2->Y0 * d2x, e = d2y * s1->X0;
  const float t = (a + b - c - e) / denominator;
  out->X = s1->X0 + t * d1x;
  out->Y = s1->Y0 + t * d1y;
  int result = (t >= 0 && t <= 1) ? 5 : 4;
  const float f = s1->X0 * d1y, g = s2->Y0 * d1x, h = d1x * s1->Y0, k = s2->X0 * d1y;
  const float u = (f + g - h - k) / -denominator;
  if (u >= 0 && u <= 1) result |= 2;
  return result;
}

int AngleBetween(const TVector* first, const TVector* second) {
  const float l1 = std::sqrt(first->X * first->X + first->Y * first->Y);
  const float l2 = std::sqrt(second->X * second->X + second->Y * second->Y);
  if (l1 == 0 || l2 == 0) return 0;
  // Rounding can push the cosine slightly past 1 or -1, where acos gives no number; both ends are
  // clamped. The angle is unsigned, up to half a turn.
  const float dot = std::min(1.0f, (first->X * second->X + first->Y * second->Y) / (l1 * l2));
  return static_cast<int>(std::acos(std::max(-1.0f, dot)) * ANGLE_UNITS_PER_RADIAN);
}

// Coordinates lose their fractions here, since InitLine takes whole numbers.
float SegmentSideDistance(const TSegment* segment, int x, int y) {
  TLine line{};
  InitLine(&line, static_cast<int>(segment->X0), static_cast<int>(segment->Y0), static_cast<int>(segment->X1),
           static_cast<int>(segment->Y1));
  return LineSideDistance(&line, x, y);
}

// Angles are in radians. For column vectors the turn by a about the first axis applies first, then
// b about the second, then c about the third. The fourth column is not written; three zero angles
// give the identity.
void RotationMatrix(float out[3][4], float a, float b, float c) {
  const float sa = std::sin(a), ca = std::cos(a), sb = std::sin(b), cb = std::cos(b);
  const float sc = std::sin(c), cc = std::cos(c);
  out[0][0] = cc * cb;
  out[0][1] = sa * sb * cc + sc * ca;
  out[0][2] = sa * sc - sb * cc * ca;
  out[1][0] = -cb * sc;
  out[1][1] = cc * ca - sa * sb * sc;
  out[1][2] = ca * sb * sc + sa * cc;
  out[2][0] = sb;
  out[2][1] = -sa * cb;
  out[2][2] = cb * ca;
}
