#include "TransformKernels.h"

#include <algorithm>

#if defined(__x86_64__)
#include <immintrin.h>
#define PIPELINE_WIDE_KERNELS 1
#endif

namespace pipeline {

namespace {

// Sums of fixed products wrap in 32 bits, so they are taken unsigned.
inline uint32_t term(Fixed a, Fixed b) { return static_cast<uint32_t>(vxFixMul(a, b)); }

bool keepsLastRow(const FixMatrix& m) { return m[12] == 0 && m[13] == 0 && m[14] == 0 && m[15] == kFixOne; }

int32_t outsideCodes(const ScreenRect& rect, int32_t screenX, int32_t screenY) {
  const int32_t px = screenX >> 16, py = screenY >> 16;
  return (px < rect.left ? kOutsideLeft : 0) | (px > rect.right ? kOutsideRight : 0) |
         (py < rect.top ? kOutsideTop : 0) | (py > rect.bottom ? kOutsideBottom : 0);
}

void multiplyMatricesPlain(FixMatrix* out, const FixMatrix& a, const FixMatrix& b) {
  if (!keepsLastRow(a) || !keepsLastRow(b)) {
    vxMatrixMul(out, &a, &b);
    return;
  }
  // With (0, 0, 0, 1) as both last rows the other terms are exact zeros and
  // the products by 1.0 are exact: three products an element suffice.
  for (int r = 0; r < 3; ++r) {
    const Fixed* row = &a.m[4 * r];
    for (int c = 0; c < 4; ++c)
      out->m[4 * r + c] =
          static_cast<Fixed>(term(row[0], b[c]) + term(row[1], b[4 + c]) + term(row[2], b[8 + c]));
    out->m[4 * r + 3] = static_cast<Fixed>(static_cast<uint32_t>(out->m[4 * r + 3]) + static_cast<uint32_t>(row[3]));
  }
  out->m[12] = out->m[13] = out->m[14] = 0;
  out->m[15] = kFixOne;
}

template <int Shift>
void carryPointsPlain(FixVector* out, const FixVector* in, int32_t count, const FixMatrix& m) {
  const Fixed e0 = m[0], e1 = m[1], e2 = m[2], e4 = m[4], e5 = m[5], e6 = m[6], e8 = m[8], e9 = m[9], e10 = m[10];
  const uint32_t t0 = static_cast<uint32_t>(m[3]), t1 = static_cast<uint32_t>(m[7]), t2 = static_cast<uint32_t>(m[11]);
  for (int32_t i = 0; i < count; ++i) {
    const FixVector v = in[i];
    const uint32_t x = term(e0, v.x) + term(e1, v.y) + term(e2, v.z) + t0;
    const uint32_t y = term(e4, v.x) + term(e5, v.y) + term(e6, v.z) + t1;
    const uint32_t z = term(e8, v.x) + term(e9, v.y) + term(e10, v.z) + t2;
    out[i] = {static_cast<Fixed>(x) >> Shift, static_cast<Fixed>(y) >> Shift, static_cast<Fixed>(z) >> Shift};
  }
}

void rotatePointsPlain(FixVector* out, const FixVector* in, int32_t count, const FixMatrix& m) {
  const Fixed e0 = m[0], e1 = m[1], e2 = m[2], e4 = m[4], e5 = m[5], e6 = m[6], e8 = m[8], e9 = m[9], e10 = m[10];
  for (int32_t i = 0; i < count; ++i) {
    const FixVector v = in[i];
    out[i] = {static_cast<Fixed>(term(e0, v.x) + term(e1, v.y) + term(e2, v.z)),
              static_cast<Fixed>(term(e4, v.x) + term(e5, v.y) + term(e6, v.z)),
              static_cast<Fixed>(term(e8, v.x) + term(e9, v.y) + term(e10, v.z))};
  }
}

#if PIPELINE_WIDE_KERNELS
// The same operations in AVX2 lanes (chosen at run time). A fixed product is
// the signed 32 x 32 -> 64 product shifted right by 16, low 32 bits kept: a
// logical shift keeps the same low bits, and 64-bit sums keep the same low 32
// bits as the wrapping 32-bit sums.
#define WIDE __attribute__((target("avx2")))

WIDE inline __m256i fixedProducts(__m256i lanes, int32_t v) {
  return _mm256_srli_epi64(_mm256_mul_epi32(lanes, _mm256_set1_epi32(v)), 16);
}

// The low 32 bits of the four lanes, in order.
WIDE inline __m128i lowWords(__m256i lanes) {
  return _mm256_castsi256_si128(_mm256_permutevar8x32_epi32(lanes, _mm256_setr_epi32(0, 2, 4, 6, 0, 2, 4, 6)));
}

// Row r of the product: the four rows of b, as 64-bit lanes, weighted by a's row r.
WIDE void multiplyMatricesWide(FixMatrix* out, const FixMatrix& a, const FixMatrix& b) {
  __m256i rows[4];
  for (int k = 0; k < 4; ++k) rows[k] = _mm256_cvtepi32_epi64(_mm_loadu_si128(reinterpret_cast<const __m128i*>(&b.m[4 * k])));
  for (int r = 0; r < 4; ++r) {
    const Fixed* row = &a.m[4 * r];
    const __m256i sum = _mm256_add_epi64(_mm256_add_epi64(fixedProducts(rows[0], row[0]), fixedProducts(rows[1], row[1])),
                                         _mm256_add_epi64(fixedProducts(rows[2], row[2]), fixedProducts(rows[3], row[3])));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(&out->m[4 * r]), lowWords(sum));
  }
}

// Eight points as three rows of lanes (x, y, z of points 0..7), from and to
// their stored order x0 y0 z0 x1 ... z7: blends gather each coordinate, a
// permutation puts it in point order; storing undoes both.
struct EightPoints {
  __m256i x, y, z;
};

WIDE inline __m256i gatherCoordinate(__m256i a, __m256i b, __m256i c, int which) {
  switch (which) {
    case 0:
      return _mm256_permutevar8x32_epi32(_mm256_blend_epi32(_mm256_blend_epi32(a, b, 0x92), c, 0x24),
                                         _mm256_setr_epi32(0, 3, 6, 1, 4, 7, 2, 5));
    case 1:
      return _mm256_permutevar8x32_epi32(_mm256_blend_epi32(_mm256_blend_epi32(a, b, 0x24), c, 0x49),
                                         _mm256_setr_epi32(1, 4, 7, 2, 5, 0, 3, 6));
    default:
      return _mm256_permutevar8x32_epi32(_mm256_blend_epi32(_mm256_blend_epi32(a, b, 0x49), c, 0x92),
                                         _mm256_setr_epi32(2, 5, 0, 3, 6, 1, 4, 7));
  }
}

WIDE inline EightPoints loadEight(const void* points) {
  const auto* p = static_cast<const __m256i*>(points);
  const __m256i a = _mm256_loadu_si256(p), b = _mm256_loadu_si256(p + 1), c = _mm256_loadu_si256(p + 2);
  return {gatherCoordinate(a, b, c, 0), gatherCoordinate(a, b, c, 1), gatherCoordinate(a, b, c, 2)};
}

WIDE inline void storeEight(void* points, const EightPoints& v) {
  const __m256i x = _mm256_permutevar8x32_epi32(v.x, _mm256_setr_epi32(0, 3, 6, 1, 4, 7, 2, 5));
  const __m256i y = _mm256_permutevar8x32_epi32(v.y, _mm256_setr_epi32(5, 0, 3, 6, 1, 4, 7, 2));
  const __m256i z = _mm256_permutevar8x32_epi32(v.z, _mm256_setr_epi32(2, 5, 0, 3, 6, 1, 4, 7));
  auto* p = static_cast<__m256i*>(points);
  _mm256_storeu_si256(p, _mm256_blend_epi32(_mm256_blend_epi32(x, y, 0x92), z, 0x24));
  _mm256_storeu_si256(p + 1, _mm256_blend_epi32(_mm256_blend_epi32(x, y, 0x24), z, 0x49));
  _mm256_storeu_si256(p + 2, _mm256_blend_epi32(_mm256_blend_epi32(x, y, 0x49), z, 0x92));
}

// The first n (< 8) points of an array, through masked loads and stores that
// touch nothing past them; the other lanes read as zero.
struct FewPoints {
  __m256i mask[3];
  WIDE explicit FewPoints(int32_t n) {
    const __m256i words = _mm256_set1_epi32(3 * n);
    for (int k = 0; k < 3; ++k)
      mask[k] = _mm256_cmpgt_epi32(words, _mm256_add_epi32(_mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7),
                                                            _mm256_set1_epi32(8 * k)));
  }
  // All ones in the lanes of the n points, in point order.
  WIDE __m256i lanes(int32_t n) const {
    return _mm256_cmpgt_epi32(_mm256_set1_epi32(n), _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7));
  }
  WIDE EightPoints load(const void* points) const {
    const auto* p = static_cast<const int*>(points);
    const __m256i a = _mm256_maskload_epi32(p, mask[0]), b = _mm256_maskload_epi32(p + 8, mask[1]),
                  c = _mm256_maskload_epi32(p + 16, mask[2]);
    return {gatherCoordinate(a, b, c, 0), gatherCoordinate(a, b, c, 1), gatherCoordinate(a, b, c, 2)};
  }
  WIDE void store(void* points, const EightPoints& v) const {
    alignas(32) int32_t words[24];
    storeEight(words, v);
    auto* p = static_cast<int*>(points);
    for (int k = 0; k < 3; ++k)
      _mm256_maskstore_epi32(p + 8 * k, mask[k], _mm256_load_si256(reinterpret_cast<const __m256i*>(words + 8 * k)));
  }
};

// vxFixMul(e, v) in each of eight 32-bit lanes; `odd` is v shifted down a lane
// within each 64-bit pair.
WIDE inline __m256i fixedProducts8(__m256i v, __m256i odd, __m256i e) {
  const __m256i even = _mm256_srli_epi64(_mm256_mul_epi32(v, e), 16);
  const __m256i high = _mm256_slli_epi64(_mm256_mul_epi32(odd, e), 16);
  return _mm256_blend_epi32(even, high, 0xAA);
}

// The three rows of m (translation optional) applied to eight points.
template <bool Translate>
struct WideRows {
  __m256i e[3][4];
  WIDE explicit WideRows(const FixMatrix& m) {
    for (int r = 0; r < 3; ++r)
      for (int c = 0; c < 4; ++c) e[r][c] = _mm256_set1_epi32(Translate || c < 3 ? m[4 * r + c] : 0);
  }
  WIDE EightPoints apply(const EightPoints& p) const {
    const __m256i xo = _mm256_srli_epi64(p.x, 32), yo = _mm256_srli_epi64(p.y, 32), zo = _mm256_srli_epi64(p.z, 32);
    __m256i out[3];
    for (int r = 0; r < 3; ++r) {
      __m256i sum = _mm256_add_epi32(fixedProducts8(p.x, xo, e[r][0]), fixedProducts8(p.y, yo, e[r][1]));
      sum = _mm256_add_epi32(sum, fixedProducts8(p.z, zo, e[r][2]));
      out[r] = Translate ? _mm256_add_epi32(sum, e[r][3]) : sum;
    }
    return {out[0], out[1], out[2]};
  }
};

template <int Shift, bool Translate>
WIDE inline EightPoints carryEight(const WideRows<Translate>& rows, const EightPoints& in) {
  EightPoints p = rows.apply(in);
  if (Shift) p = {_mm256_srai_epi32(p.x, Shift), _mm256_srai_epi32(p.y, Shift), _mm256_srai_epi32(p.z, Shift)};
  return p;
}

template <int Shift, bool Translate>
WIDE void carryPointsWide(FixVector* out, const FixVector* in, int32_t count, const FixMatrix& m) {
  const WideRows<Translate> rows(m);
  int32_t i = 0;
  for (; i + 8 <= count; i += 8) storeEight(out + i, carryEight<Shift>(rows, loadEight(in + i)));
  if (i >= count) return;
  const FewPoints tail(count - i);
  tail.store(out + i, carryEight<Shift>(rows, tail.load(in + i)));
}

// The frame's projection in eight lanes.
struct WideProjection {
  __m256d scale;
  __m256i centreX, centreY, nearDepth, left, right, top, bottom, plainDepth;
  WIDE explicit WideProjection(const Projection& k)
      : scale(_mm256_set1_pd(double(k.scale))),
        centreX(_mm256_set1_epi32(k.centreX)),
        centreY(_mm256_set1_epi32(k.centreY)),
        nearDepth(_mm256_set1_epi32(kNearDepth)),
        left(_mm256_set1_epi32(k.rect.left)),
        right(_mm256_set1_epi32(k.rect.right)),
        top(_mm256_set1_epi32(k.rect.top)),
        bottom(_mm256_set1_epi32(k.rect.bottom)),
        plainDepth(_mm256_set1_epi32(static_cast<int32_t>(~kOutsideCodes))) {}

  // Whether every point of the `valid` lanes lies beyond the near depth.
  WIDE bool allBeyondNear(const EightPoints& p, __m256i valid) const {
    return _mm256_testc_si256(_mm256_cmpgt_epi32(p.y, nearDepth), valid) != 0;
  }

  // Screen x, y and depth word of eight view points beyond the near depth.
  WIDE EightPoints project(const EightPoints& p) const {
    const __m128i q0 = _mm256_cvttpd_epi32(_mm256_div_pd(scale, _mm256_cvtepi32_pd(_mm256_castsi256_si128(p.y))));
    const __m128i q1 = _mm256_cvttpd_epi32(_mm256_div_pd(scale, _mm256_cvtepi32_pd(_mm256_extracti128_si256(p.y, 1))));
    const __m256i q = _mm256_set_m128i(q1, q0);
    const __m256i x = _mm256_slli_epi32(_mm256_add_epi32(_mm256_mullo_epi32(p.x, q), centreX), 4);
    const __m256i y = _mm256_slli_epi32(_mm256_sub_epi32(centreY, _mm256_mullo_epi32(p.z, q)), 4);
    const __m256i px = _mm256_srai_epi32(x, 16), py = _mm256_srai_epi32(y, 16);
    __m256i codes = _mm256_and_si256(_mm256_cmpgt_epi32(left, px), _mm256_set1_epi32(kOutsideLeft));
    codes = _mm256_or_si256(codes, _mm256_and_si256(_mm256_cmpgt_epi32(px, right), _mm256_set1_epi32(kOutsideRight)));
    codes = _mm256_or_si256(codes, _mm256_and_si256(_mm256_cmpgt_epi32(top, py), _mm256_set1_epi32(kOutsideTop)));
    codes = _mm256_or_si256(codes, _mm256_and_si256(_mm256_cmpgt_epi32(py, bottom), _mm256_set1_epi32(kOutsideBottom)));
    return {x, y, _mm256_or_si256(_mm256_and_si256(p.y, plainDepth), codes)};
  }
};

// carryPointsToView then projectViewPoints, eight points at a time. The
// quotient is taken in double precision: for 32-bit integers it never rounds
// across an integer, so truncating it gives the integer quotient. A block
// with a point too near to project is projected by the one-point form.
WIDE void transformVerticesWide(FixVector* view, ScreenVertex* screen, const FixVector* in, int32_t count,
                                const FixMatrix& m, const Projection& k, int32_t& depthLow, int32_t& depthHigh) {
  const WideRows<true> rows(m);
  const WideProjection projection(k);
  __m256i low = _mm256_set1_epi32(depthLow), high = _mm256_set1_epi32(depthHigh);
  // The n (<= 8) points from `first` on.
  auto block = [&](int32_t first, int32_t n) WIDE {
    const FewPoints few(n);
    const EightPoints p = carryEight<12>(rows, n == 8 ? loadEight(in + first) : few.load(in + first));
    if (n == 8)
      storeEight(view + first, p);
    else
      few.store(view + first, p);
    const __m256i valid = few.lanes(n);
    if (!projection.allBeyondNear(p, valid)) {
      projectViewPoints(screen + first, view + first, n, k, depthLow, depthHigh);
      return;
    }
    low = _mm256_min_epi32(low, _mm256_blendv_epi8(low, p.y, valid));
    high = _mm256_max_epi32(high, _mm256_blendv_epi8(high, p.y, valid));
    if (n == 8)
      storeEight(screen + first, projection.project(p));
    else
      few.store(screen + first, projection.project(p));
  };
  int32_t i = 0;
  for (; i + 8 <= count; i += 8) block(i, 8);
  if (i < count) block(i, count - i);
  alignas(32) int32_t lows[8], highs[8];
  _mm256_store_si256(reinterpret_cast<__m256i*>(lows), low);
  _mm256_store_si256(reinterpret_cast<__m256i*>(highs), high);
  depthLow = std::min(depthLow, *std::min_element(lows, lows + 8));
  depthHigh = std::max(depthHigh, *std::max_element(highs, highs + 8));
}

bool wideChosen() {
  static const bool available = [] {
    __builtin_cpu_init();  // may run before the library's own start-up code
    return __builtin_cpu_supports("avx2") != 0;
  }();
  return available;
}
bool wideAllowed = true;
bool useWide() { return wideAllowed && wideChosen(); }
#else
bool useWide() { return false; }
#endif

}  // namespace

bool setWideKernels(bool enabled) {
#if PIPELINE_WIDE_KERNELS
  wideAllowed = enabled;
  return enabled && wideChosen();
#else
  (void)enabled;
  return false;
#endif
}

void multiplyMatrices(FixMatrix* out, const FixMatrix& a, const FixMatrix& b) {
#if PIPELINE_WIDE_KERNELS
  if (useWide()) return multiplyMatricesWide(out, a, b);
#endif
  multiplyMatricesPlain(out, a, b);
}

void carryPointsToView(FixVector* out, const FixVector* in, int32_t count, const FixMatrix& m) {
#if PIPELINE_WIDE_KERNELS
  if (useWide()) return carryPointsWide<12, true>(out, in, count, m);
#endif
  carryPointsPlain<12>(out, in, count, m);
}

void carryPoints(FixVector* out, const FixVector* in, int32_t count, const FixMatrix& m) {
#if PIPELINE_WIDE_KERNELS
  if (useWide()) return carryPointsWide<0, true>(out, in, count, m);
#endif
  carryPointsPlain<0>(out, in, count, m);
}

void transformVertices(FixVector* view, ScreenVertex* screen, const FixVector* in, int32_t count, const FixMatrix& m,
                       const Projection& p, int32_t& depthLow, int32_t& depthHigh) {
#if PIPELINE_WIDE_KERNELS
  if (useWide()) return transformVerticesWide(view, screen, in, count, m, p, depthLow, depthHigh);
#endif
  carryPointsToView(view, in, count, m);
  projectViewPoints(screen, view, count, p, depthLow, depthHigh);
}

void rotatePoints(FixVector* out, const FixVector* in, int32_t count, const FixMatrix& m) {
#if PIPELINE_WIDE_KERNELS
  if (useWide()) return carryPointsWide<0, false>(out, in, count, m);
#endif
  rotatePointsPlain(out, in, count, m);
}

Projection currentProjection() { return {projScale, projCentreX, projCentreY, screenRect}; }

void projectViewPoints(ScreenVertex* out, const FixVector* view, int32_t count, const Projection& p,
                       int32_t& depthLow, int32_t& depthHigh) {
  const Projection k = p;
  int32_t low = depthLow, high = depthHigh;
  for (int32_t i = 0; i < count; ++i) {
    const FixVector v = view[i];
    if (v.y <= kNearDepth) {
      out[i].depth = -1;
      continue;
    }
    high = std::max(high, v.y);
    low = std::min(low, v.y);
    const uint32_t q = static_cast<uint32_t>(k.scale / v.y);
    const int32_t x = static_cast<int32_t>((static_cast<uint32_t>(v.x) * q + static_cast<uint32_t>(k.centreX)) << 4);
    const int32_t y = static_cast<int32_t>((static_cast<uint32_t>(k.centreY) - static_cast<uint32_t>(v.z) * q) << 4);
    out[i] = {x, y, (v.y & static_cast<int32_t>(~kOutsideCodes)) | outsideCodes(k.rect, x, y)};
  }
  depthLow = low;
  depthHigh = high;
}

}  // namespace pipeline
