#include "SpanKernels.h"
#include "WideSpans.h"

#include <algorithm>
#include <cstdlib>
#include <utility>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

GouraudSpanState gouraudSpanState = {0, 0};
ShadeSelector spanShade = 0;

namespace {

// ---------------------------------------------------------------- sample plans

// A run of neighbouring pixels of a short member that share one sample.
struct Run {
  int start;
  int length;
  int sample;
};

constexpr int runCount(int n) {
  int count = 0;
  for (int k = 0; k < n; ++k)
    if (k == 0 || vxShortSample(n, k) != vxShortSample(n, k - 1)) ++count;
  return count;
}

template <int N>
struct ShortPlan {
  static constexpr int kRuns = runCount(N);
  static constexpr std::array<Run, kRuns> runs = [] {
    std::array<Run, kRuns> r{};
    int index = -1;
    for (int k = 0; k < N; ++k) {
      const int s = vxShortSample(N, k);
      if (k == 0 || s != r[index].sample) r[++index] = Run{k, 0, s};
      ++r[index].length;
    }
    return r;
  }();
};

template <int Start, int Length>
inline void fillRun(uint16_t* dst, uint16_t colour) {
  for (int i = 0; i < Length; ++i) dst[Start + i] = colour;
}

constexpr int32_t kTopLevel = kShadeLevels - 1;

// Row offset of a Gouraud accumulator's level, limited to the palette's rows.
inline uint32_t levelOffset(uint32_t accumulator) {
  const int32_t level = std::clamp(static_cast<int32_t>(accumulator) >> 8, 0, kTopLevel);
  return uint32_t(level) << 8;
}

inline uint16_t colourOf(const uint32_t* row, uint8_t index) { return static_cast<uint16_t>(row[index]); }

// ---------------------------------------------------------------- flat textured

template <int N, size_t... R>
inline void flatShortRuns(uint16_t* dst, const uint8_t* line, const uint8_t* page, const uint32_t* shades,
                          std::index_sequence<R...>) {
  using P = ShortPlan<N>;
  (fillRun<P::runs[R].start, P::runs[R].length>(dst, colourOf(shades, page[line[P::runs[R].sample]])), ...);
}

// Members from these lengths on take the wide form where the processor has
// it. From sixteen pixels on every member looks up all sixteen samples
// anyway; in a frame the one shared wide body then beats the per-length
// store sequences, though alone in a loop they win up to about 28 pixels.
// The masked form also builds the colour key's lanes, so it pays later.
constexpr int kWideFlatShortMinimum = 16;
constexpr int kWideMaskedShortMinimum = 48;

template <int N, bool Masked>
inline bool drawWideShort([[maybe_unused]] uint16_t* dst, [[maybe_unused]] const uint8_t* line,
                          [[maybe_unused]] const uint8_t* page, [[maybe_unused]] const uint32_t* shades);

template <int N>
void flatShort(uint16_t* dst, const uint8_t* line, const uint8_t* page, const uint32_t* shades) {
  if (drawWideShort<N, false>(dst, line, page, shades)) return;
  flatShortRuns<N>(dst, line, page, shades, std::make_index_sequence<ShortPlan<N>::kRuns>{});
}

void drawNothingShort(uint16_t*, const uint8_t*, const uint8_t*, const uint32_t*) {}

// ---------------------------------------------------------------- long-form runs

// Eight pixels in one 16-byte store, at any alignment.
using Pixels8 = uint16_t __attribute__((vector_size(16), aligned(2), may_alias));

inline Pixels8 eightOf(uint16_t colour) { return Pixels8{} + colour; }

// Writes [k, end) and may run on into [end, n): the runs that follow overwrite
// that part, so only the span's last run has to stop exactly.
inline void fillRunAhead(uint16_t* dst, int k, int end, int n, uint16_t colour) {
  const Pixels8 eight = eightOf(colour);
  for (; k < end; k += 8) {
    if (k + 8 > n) {
      for (; k < end; ++k) dst[k] = colour;
      return;
    }
    *reinterpret_cast<Pixels8*>(dst + k) = eight;
  }
}

// Writes exactly [k, end): for masked spans, where the next run may be see-through.
inline void fillRunExact(uint16_t* dst, int k, int end, uint16_t colour) {
  const Pixels8 eight = eightOf(colour);
  for (; k + 8 <= end; k += 8) *reinterpret_cast<Pixels8*>(dst + k) = eight;
  for (; k < end; ++k) dst[k] = colour;
}

// Runs of a long span: pixel k shows sample ((position + k * step) >> 16) & 15,
// so the pixels between two crossings of a 1.0 boundary share one sample. The
// first pixel past a boundary is found by a multiplication with a rounded-up
// reciprocal of the step, exact for the distances a 2048-pixel span can have
// (distance * step < 2^44). Calls run(first, end, sample) in order; a step
// above 1.0 leaves runs of single pixels, which the caller draws itself.
constexpr uint32_t kOneSample = 0x10000;
constexpr int kReciprocalBits = 44;

template <class Run>
inline void forEachRun(int n, uint32_t position, uint32_t step, Run&& run) {
  uint32_t sample = (position >> 16) & 15;
  if (step == 0) {
    run(0, n, sample);
    return;
  }
  const uint64_t reciprocal = ((uint64_t(1) << kReciprocalBits) / step) + 1;
  uint64_t boundary = (uint64_t(position) | 0xFFFF) + 1;
  for (int k = 0; k < n; boundary += kOneSample, sample = (sample + 1) & 15) {
    const uint64_t pixels = (((boundary - position - 1) * reciprocal) >> kReciprocalBits) + 1;
    const int end = pixels < uint64_t(n) ? int(pixels) : n;
    run(k, end, sample);
    k = end;
  }
}

struct SampleColours {
  uint16_t colour[16];
  uint8_t index[16];
};

inline void lookUpSamples(SampleColours& c, const uint8_t* line, const uint8_t* page, const uint32_t* shades) {
  for (int s = 0; s < 16; ++s) {
    c.index[s] = page[line[s]];
    c.colour[s] = colourOf(shades, c.index[s]);
  }
}

// ---------------------------------------------------------------- wide kernels

#if defined(__x86_64__) && defined(__GNUC__)
#define SPAN_WIDE_KERNELS 1

#define SPAN_WIDE_TARGET __attribute__((target("avx512f,avx512bw,avx512vl,avx512vbmi")))

// The sixteen samples' colour indices (low 16 bytes) and colours (16 words),
// looked up without leaving the vector registers: the page is read whole as
// four 64-byte blocks (a byte permute across two of them picks an index), and
// the shade row by a gather that reads only its own 256 entries.
struct WideSamples {
  __m128i index;
  __m256i colour;
};

SPAN_WIDE_TARGET inline __m128i sampleIndices(const uint8_t* line, const uint8_t* page) {
  const __m512i at = _mm512_castsi128_si512(_mm_loadu_si128(reinterpret_cast<const __m128i*>(line)));
  const __m512i low = _mm512_permutex2var_epi8(_mm512_loadu_si512(page), at, _mm512_loadu_si512(page + 64));
  const __m512i high = _mm512_permutex2var_epi8(_mm512_loadu_si512(page + 128), at, _mm512_loadu_si512(page + 192));
  return _mm512_castsi512_si128(_mm512_mask_blend_epi8(_mm512_movepi8_mask(at), low, high));
}

// The colours by sixteen scalar loads, packed four to a quadword: cheaper
// than a gather on the processors measured, and nothing waits on memory.
SPAN_WIDE_TARGET inline __m256i sampleColours(const uint8_t* line, const uint8_t* page, const uint32_t* shades) {
  uint64_t quad[4];
  for (int q = 0; q < 4; ++q) {
    uint64_t packed = 0;
    for (int j = 0; j < 4; ++j) packed |= uint64_t(uint16_t(shades[page[line[4 * q + j]]])) << (16 * j);
    quad[q] = packed;
  }
  const __m128i low = _mm_insert_epi64(_mm_cvtsi64_si128(int64_t(quad[0])), int64_t(quad[1]), 1);
  const __m128i high = _mm_insert_epi64(_mm_cvtsi64_si128(int64_t(quad[2])), int64_t(quad[3]), 1);
  return _mm256_inserti128_si256(_mm256_castsi128_si256(low), high, 1);
}

SPAN_WIDE_TARGET inline WideSamples wideSamples(const uint8_t* line, const uint8_t* page, const uint32_t* shades) {
  return {sampleIndices(line, page), sampleColours(line, page, shades)};
}

// The sixteen colours held twice over, so that the fifth index bit, which the
// 32-word permute reads, changes nothing.
SPAN_WIDE_TARGET inline __m512i twice(__m256i half) {
  return _mm512_inserti64x4(_mm512_castsi256_si512(half), half, 1);
}

// The position is the low half of `track`, the step the high half: six
// arguments travel in registers.
template <bool Masked>
SPAN_WIDE_TARGET void wideRun(uint16_t* dst, int n, const uint8_t* line, const uint8_t* page, const uint32_t* shades,
                              uint64_t track) {
  const WideSamples samplesOf = wideSamples(line, page, shades);
  // Lane s of `opaque`: all ones where sample s is not the colour key.
  const widespan::SpanSamples samples{
      twice(samplesOf.colour), twice(_mm256_movm_epi16(_mm_test_epi8_mask(samplesOf.index, samplesOf.index)))};
  // The positions and their steps as the face drawers draw them.
  widespan::drawStepped<Masked>(dst, n, samples, uint32_t(track), uint32_t(track >> 32));
}

using widespan::kShortLanes;  // every short member's pixels as sample numbers

// A span whose pixels' sample numbers stand in a table, drawn from the
// sixteen sample colours: a permute and a store per 32 pixels in place of a
// store per pixel. One body serves every short member and the long form's
// whole spans, so they share their code in the instruction cache.
template <bool Masked>
SPAN_WIDE_TARGET inline void wideLanes(uint16_t* dst, int n, const uint8_t* line, const uint8_t* page,
                                                   const uint32_t* shades, const uint16_t* samples) {
  const WideSamples samplesOf = wideSamples(line, page, shades);
  const __m512i colours = _mm512_castsi256_si512(samplesOf.colour);
  [[maybe_unused]] const __m512i opaque =
      _mm512_castsi256_si512(_mm256_movm_epi16(_mm_test_epi8_mask(samplesOf.index, samplesOf.index)));
  for (int k = 0; k < n; k += 32) {
    const __m512i lanes = _mm512_load_si512(samples + k);
    __mmask32 write = n - k >= 32 ? __mmask32(0xFFFFFFFFu) : __mmask32((1u << (n - k)) - 1);
    if constexpr (Masked) write &= _mm512_movepi16_mask(_mm512_permutexvar_epi16(lanes, opaque));
    _mm512_mask_storeu_epi16(dst + k, write, _mm512_permutexvar_epi16(lanes, colours));
  }
}

// The long form's whole spans (position 0, step 0xFFFFF / n, as the face
// drawers give every span they do not clip) of up to kWholeSpanLanesEnd - 1
// pixels: their sample numbers as a table, like the short members', so that
// no lane positions are worked out. Longer spans spread the set-up over
// enough pixels; the table stays small (about 12 KB).
constexpr int kWholeSpanLanesBegin = kSpanShortMax + 1;
constexpr int kWholeSpanLanesEnd = 128;

constexpr uint32_t wholeSpanStep(int n) { return 0xFFFFFu / uint32_t(n); }

template <int N>
struct WholeSpanLanes {
  alignas(64) static constexpr std::array<uint16_t, (N + 31) / 32 * 32> lanes = [] {
    std::array<uint16_t, (N + 31) / 32 * 32> at{};
    for (int k = 0; k < N; ++k) at[size_t(k)] = uint16_t(((uint32_t(k) * wholeSpanStep(N)) >> 16) & 15);
    return at;
  }();
};

// The short members keep an entry of their own: with the lanes found from
// the length they run faster than through the shared body.
template <bool Masked>
[[gnu::noinline]] SPAN_WIDE_TARGET void wideShort(uint16_t* dst, int n, const uint8_t* line, const uint8_t* page,
                                                   const uint32_t* shades) {
  wideLanes<Masked>(dst, n, line, page, shades, kShortLanes[size_t(n)].data());
}

template <bool Masked>
[[gnu::noinline]] SPAN_WIDE_TARGET void wideWholeSpan(uint16_t* dst, int n, const uint8_t* line, const uint8_t* page,
                                                       const uint32_t* shades, const uint16_t* samples) {
  wideLanes<Masked>(dst, n, line, page, shades, samples);
}

// Gouraud spans sixteen pixels a step: each lane's sample picks its colour
// index, its accumulator (wrapping like the pixel loop's) its level, limited
// to the palette's rows, and a gather reads the colours from the palette.
SPAN_WIDE_TARGET void wideGouraudRun(uint16_t* dst, int n, const uint8_t* line, const uint8_t* page,
                                     const uint32_t* palette, uint32_t position, int32_t shade) {
  const uint32_t uStep = uint32_t(gouraudSpanState.uStep);
  const uint32_t shadeStep = uint32_t(gouraudSpanState.shadeStep);
  const __m512i at = _mm512_castsi128_si512(_mm_loadu_si128(reinterpret_cast<const __m128i*>(line)));
  const __m512i low = _mm512_permutex2var_epi8(_mm512_loadu_si512(page), at, _mm512_loadu_si512(page + 64));
  const __m512i high = _mm512_permutex2var_epi8(_mm512_loadu_si512(page + 128), at, _mm512_loadu_si512(page + 192));
  const __m512i indices = _mm512_cvtepu8_epi32(_mm512_castsi512_si128(_mm512_mask_blend_epi8(_mm512_movepi8_mask(at), low, high)));
  const __m512i lanes = _mm512_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
  __m512i positions = _mm512_add_epi32(_mm512_set1_epi32(int(position)), _mm512_mullo_epi32(lanes, _mm512_set1_epi32(int(uStep))));
  __m512i shades = _mm512_add_epi32(_mm512_set1_epi32(shade), _mm512_mullo_epi32(lanes, _mm512_set1_epi32(int(shadeStep))));
  const __m512i positionAdvance = _mm512_set1_epi32(int(uStep * 16));
  const __m512i shadeAdvance = _mm512_set1_epi32(int(shadeStep * 16));
  const __m512i topLevel = _mm512_set1_epi32(kTopLevel);
  // The sixteen samples' colours at one level, kept while the blocks stay on
  // it: most blocks of a slowly shaded span then need no gather.
  int32_t keptLevel = -1;
  __m256i keptColours = _mm256_setzero_si256();
  for (int k = 0; k < n; k += 16) {
    const __mmask16 write = n - k >= 16 ? __mmask16(0xFFFF) : __mmask16((1u << (n - k)) - 1);
    const __m512i samples = _mm512_srli_epi32(positions, 16);
    const __m512i level = _mm512_min_epi32(_mm512_max_epi32(_mm512_srai_epi32(shades, 8), _mm512_setzero_si512()), topLevel);
    const __m512i firstLevel = _mm512_broadcastd_epi32(_mm512_castsi512_si128(level));
    __m256i pixels;
    if ((_mm512_cmpeq_epi32_mask(level, firstLevel) & write) == write) {
      const int32_t blockLevel = _mm_cvtsi128_si32(_mm512_castsi512_si128(level));
      if (blockLevel != keptLevel) {
        keptLevel = blockLevel;
        keptColours = _mm512_cvtepi32_epi16(_mm512_i32gather_epi32(indices, palette + (blockLevel << 8), 4));
      }
      pixels = _mm256_permutexvar_epi16(_mm512_cvtepi32_epi16(samples), keptColours);
    } else {
      const __m512i index = _mm512_permutexvar_epi32(samples, indices);
      const __m512i offset = _mm512_add_epi32(_mm512_slli_epi32(level, 8), index);
      pixels = _mm512_cvtepi32_epi16(_mm512_mask_i32gather_epi32(_mm512_setzero_si512(), write, offset, palette, 4));
    }
    _mm256_mask_storeu_epi16(dst + k, write, pixels);
    positions = _mm512_add_epi32(positions, positionAdvance);
    shades = _mm512_add_epi32(shades, shadeAdvance);
  }
}

bool cpuHasWideKernels() {
  __builtin_cpu_init();
  return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
         __builtin_cpu_supports("avx512vl") && __builtin_cpu_supports("avx512vbmi");
}
bool useWide = cpuHasWideKernels();
#else
bool cpuHasWideKernels() { return false; }
bool useWide = false;
#endif

// Runs shorter than eight pixels on average are drawn pixel by pixel: finding
// a run's end costs more than the stores it saves.
constexpr uint32_t kShortestRunStep = kOneSample / 8;

// Below this the sixteen-lane set-up costs more than it saves.
constexpr int kWideMinimum = 16;

template <int N, bool Masked>
inline bool drawWideShort([[maybe_unused]] uint16_t* dst, [[maybe_unused]] const uint8_t* line,
                          [[maybe_unused]] const uint8_t* page, [[maybe_unused]] const uint32_t* shades) {
#ifdef SPAN_WIDE_KERNELS
  if constexpr (N >= (Masked ? kWideMaskedShortMinimum : kWideFlatShortMinimum)) {
    if (useWide) {
      wideShort<Masked>(dst, N, line, page, shades);
      return true;
    }
  }
#endif
  return false;
}

// ---------------------------------------------------------------- flat and masked long forms

// Sample positions wrap inside the 16-entry line.
[[gnu::noinline]] void flatRun(uint16_t* dst, int n, const uint8_t* line, const uint8_t* page,
                               const uint32_t* shades, uint32_t position, uint32_t step) {
  if (n < 16) {
    for (int k = 0; k < n; ++k, position += step) dst[k] = colourOf(shades, page[line[(position >> 16) & 15]]);
    return;
  }
  SampleColours c;
  lookUpSamples(c, line, page, shades);
  if (step > kShortestRunStep) {
    for (int k = 0; k < n; ++k, position += step) dst[k] = c.colour[(position >> 16) & 15];
    return;
  }
  forEachRun(n, position, step, [&](int k, int end, uint32_t s) { fillRunAhead(dst, k, end, n, c.colour[s]); });
}

// The wide kernels are entered straight from the table's members, without the
// narrow form's frame.
template <int N, bool Masked>
inline bool drawWide([[maybe_unused]] uint16_t* dstEnd, [[maybe_unused]] const uint8_t* line,
                     [[maybe_unused]] const uint8_t* page, [[maybe_unused]] const uint32_t* shades,
                     [[maybe_unused]] uint32_t position, [[maybe_unused]] uint32_t step) {
#ifdef SPAN_WIDE_KERNELS
  if constexpr (N >= kWholeSpanLanesBegin && N < kWholeSpanLanesEnd) {
    if (useWide && position == 0 && step == wholeSpanStep(N)) {
      wideWholeSpan<Masked>(dstEnd - N, N, line, page, shades, WholeSpanLanes<N>::lanes.data());
      return true;
    }
  }
  if constexpr (N >= kWideMinimum) {
    if (useWide) {
      wideRun<Masked>(dstEnd - N, N, line, page, shades, uint64_t(step) << 32 | position);
      return true;
    }
  }
#endif
  return false;
}

template <int N>
void flatLong(uint16_t* dstEnd, const uint8_t* line, const uint8_t* page, const uint32_t* shades, uint32_t position,
              uint32_t step) {
  if constexpr (N > 0) {
    if (drawWide<N, false>(dstEnd, line, page, shades, position, step)) return;
    flatRun(dstEnd - N, N, line, page, shades, position, step);
  }
}

template <int Start, int Length>
inline void fillOpaqueRun(uint16_t* dst, const uint32_t* shades, uint8_t index) {
  if (index == 0) return;  // colour key: the frame buffer shows through
  fillRun<Start, Length>(dst, colourOf(shades, index));
}

template <int N, size_t... R>
inline void maskedShortRuns(uint16_t* dst, const uint8_t* line, const uint8_t* page, const uint32_t* shades,
                            std::index_sequence<R...>) {
  using P = ShortPlan<N>;
  (fillOpaqueRun<P::runs[R].start, P::runs[R].length>(dst, shades, page[line[P::runs[R].sample]]), ...);
}

template <int N>
void maskedShort(uint16_t* dst, const uint8_t* line, const uint8_t* page, const uint32_t* shades) {
  if (drawWideShort<N, true>(dst, line, page, shades)) return;
  maskedShortRuns<N>(dst, line, page, shades, std::make_index_sequence<ShortPlan<N>::kRuns>{});
}

[[gnu::noinline]] void maskedRun(uint16_t* dst, int n, const uint8_t* line, const uint8_t* page,
                                 const uint32_t* shades, uint32_t position, uint32_t step) {
  SampleColours c;
  lookUpSamples(c, line, page, shades);
  if (step > kShortestRunStep) {
    for (int k = 0; k < n; ++k, position += step) {
      const int s = (position >> 16) & 15;
      if (c.index[s] != 0) dst[k] = c.colour[s];
    }
    return;
  }
  forEachRun(n, position, step, [&](int k, int end, uint32_t s) {
    if (c.index[s] != 0) fillRunExact(dst, k, end, c.colour[s]);
  });
}

template <int N>
void maskedLong(uint16_t* dstEnd, const uint8_t* line, const uint8_t* page, const uint32_t* shades,
                uint32_t position, uint32_t step) {
  if constexpr (N > 0) {
    if (drawWide<N, true>(dstEnd, line, page, shades, position, step)) return;
    maskedRun(dstEnd - N, N, line, page, shades, position, step);
  }
}

// ---------------------------------------------------------------- Gouraud textured

// A run's level is the accumulator's at the run's first pixel; the accumulator
// still advances at every pixel.
template <int Start, int Length>
inline void fillShadedRun(uint16_t* dst, const uint32_t* palette, uint8_t index, uint32_t shade, uint32_t shadeStep) {
  const uint32_t accumulator = shade + uint32_t(Start) * shadeStep;
  fillRun<Start, Length>(dst, colourOf(palette + levelOffset(accumulator), index));
}

template <int N, size_t... R>
inline void gouraudShortRuns(uint16_t* dst, const uint8_t* line, const uint8_t* page, const uint32_t* palette,
                             uint32_t shade, uint32_t shadeStep, std::index_sequence<R...>) {
  using P = ShortPlan<N>;
  (fillShadedRun<P::runs[R].start, P::runs[R].length>(dst, palette, page[line[P::runs[R].sample]], shade, shadeStep),
   ...);
}

template <int N>
void gouraudShort(uint16_t* dst, const uint8_t* line, const uint8_t* page, const uint32_t* palette, int32_t shade,
                  int32_t shadeStep) {
  gouraudShortRuns<N>(dst, line, page, palette, uint32_t(shade), uint32_t(shadeStep),
                      std::make_index_sequence<ShortPlan<N>::kRuns>{});
}

void drawNothingGouraudShort(uint16_t*, const uint8_t*, const uint8_t*, const uint32_t*, int32_t, int32_t) {}

[[gnu::noinline]] void gouraudRun(uint16_t* dst, int n, const uint8_t* line, const uint8_t* page,
                                  const uint32_t* palette, uint32_t position, int32_t shade) {
  const uint32_t uStep = uint32_t(gouraudSpanState.uStep);
  const int32_t shadeStep = gouraudSpanState.shadeStep;
  uint8_t indices[16];
  for (int s = 0; s < 16; ++s) indices[s] = page[line[s]];

  const int64_t firstShade = shade;
  const int64_t lastShade = firstShade + int64_t(n - 1) * shadeStep;
  constexpr int64_t kLevelsEnd = int64_t(kShadeLevels) << 8;
  if (firstShade >= 0 && lastShade >= 0 && firstShade < kLevelsEnd && lastShade < kLevelsEnd) {
    // The shade stays inside the palette over the whole span: no limiting
    // needed, and the level only moves one way, so a run whose two ends share
    // a level has it throughout.
    auto levelAt = [&](int k) { return uint32_t(shade + k * shadeStep) & 0x1F00; };
    auto perPixel = [&](int k, int end) {
      uint32_t p = position + uint32_t(k) * uStep;
      for (; k < end; ++k, p += uStep) dst[k] = colourOf(palette + levelAt(k), indices[(p >> 16) & 15]);
    };
    // Runs pay only where most of them keep one level: a sample run covers
    // 0x10000 / uStep pixels, a level 0x100 / |shadeStep|.
    if (uStep > kOneSample || (uint64_t(std::abs(shadeStep)) << 16) >= (uint64_t(uStep) << 7)) return perPixel(0, n);
    forEachRun(n, position, uStep, [&](int k, int end, uint32_t s) {
      const uint32_t level = levelAt(k);
      if (level == levelAt(end - 1))
        fillRunAhead(dst, k, end, n, colourOf(palette + level, indices[s]));
      else
        perPixel(k, end);
    });
  } else {
    uint32_t accumulator = uint32_t(shade);
    for (int k = 0; k < n; ++k, position += uStep, accumulator += uint32_t(shadeStep))
      dst[k] = colourOf(palette + levelOffset(accumulator), indices[(position >> 16) & 15]);
  }
}

template <int N>
void gouraudLong(uint16_t* dstEnd, const uint8_t* line, const uint8_t* page, const uint32_t* palette,
                 uint32_t position, int32_t shade) {
  if constexpr (N > 0) {
#ifdef SPAN_WIDE_KERNELS
    if constexpr (N >= kWideMinimum) {
      if (useWide) return wideGouraudRun(dstEnd - N, N, line, page, palette, position, shade);
    }
#endif
    gouraudRun(dstEnd - N, N, line, page, palette, position, shade);
  }
}

// ---------------------------------------------------------------- alpha sprite row

template <int S>
inline void blendPixel(uint16_t* pixel, const uint8_t* alphas, const uint16_t* colours, const uint16_t* split,
                       const uint16_t* scale) {
  const uint8_t alpha = alphas[S];
  if (alpha == 0) return;  // transparent: the pixel is not even read
  *pixel = static_cast<uint16_t>(scale[split[*pixel] | alpha] + colours[S]);
}

template <int N, size_t... K>
inline void alphaRowPixels(uint16_t* dst, const uint8_t* alphas, const uint16_t* colours,
                           std::index_sequence<K...>) {
  const uint16_t* split = blendSplitTable;
  const uint16_t* scale = blendScaleTable;
  (blendPixel<vxShortSample(N, int(K), kSpriteRowSpan)>(dst + K, alphas, colours, split, scale), ...);
}

template <int N>
void alphaRow(uint16_t* dst, const uint8_t* alphas, const uint16_t* colours) {
  alphaRowPixels<N>(dst, alphas, colours, std::make_index_sequence<N>{});
}

// ---------------------------------------------------------------- dispatch tables

// Entry 0 is member 1; entry 64 is the long form's empty entry.
constexpr int memberFor(size_t entry) { return entry == 0 || entry >= 64 ? 1 : int(entry); }

template <bool Masked, size_t... I>
constexpr std::array<FlatSpanShortFn, kSpanShortEntries> makeShortTable(std::index_sequence<I...>) {
  if constexpr (Masked)
    return {(I >= 64 ? &drawNothingShort : &maskedShort<memberFor(I)>)...};
  else
    return {(I >= 64 ? &drawNothingShort : &flatShort<memberFor(I)>)...};
}

template <size_t... I>
constexpr std::array<GouraudSpanShortFn, kSpanShortEntries> makeGouraudShortTable(std::index_sequence<I...>) {
  return {(I >= 64 ? &drawNothingGouraudShort : &gouraudShort<memberFor(I)>)...};
}

template <size_t... I>
constexpr std::array<AlphaSpriteRowFn, kAlphaRowEntries> makeAlphaTable(std::index_sequence<I...>) {
  return {&alphaRow<memberFor(I)>...};
}

template <size_t... I>
constexpr std::array<FlatSpanLongFn, kSpanLongEntries> makeFlatLongTable(std::index_sequence<I...>) {
  return {&flatLong<int(I)>...};
}

template <size_t... I>
constexpr std::array<FlatSpanLongFn, kSpanLongEntries> makeMaskedLongTable(std::index_sequence<I...>) {
  return {&maskedLong<int(I)>...};
}

template <size_t... I>
constexpr std::array<GouraudSpanLongFn, kSpanLongEntries> makeGouraudLongTable(std::index_sequence<I...>) {
  return {&gouraudLong<int(I)>...};
}

}  // namespace

bool vxWideSpansInUse() { return useWide; }

bool vxUseWideSpanKernels(bool wanted) {
  useWide = wanted && cpuHasWideKernels();
  return useWide;
}

constinit const std::array<FlatSpanShortFn, kSpanShortEntries> flatTexturedSpanShort =
    makeShortTable<false>(std::make_index_sequence<kSpanShortEntries>{});
constinit const std::array<FlatSpanShortFn, kSpanShortEntries> maskedTexturedSpanShort =
    makeShortTable<true>(std::make_index_sequence<kSpanShortEntries>{});
constinit const std::array<GouraudSpanShortFn, kSpanShortEntries> gouraudTexturedSpanShort =
    makeGouraudShortTable(std::make_index_sequence<kSpanShortEntries>{});
constinit const std::array<AlphaSpriteRowFn, kAlphaRowEntries> alphaSpriteRowTable =
    makeAlphaTable(std::make_index_sequence<kAlphaRowEntries>{});
constinit const std::array<FlatSpanLongFn, kSpanLongEntries> flatTexturedSpanLong =
    makeFlatLongTable(std::make_index_sequence<kSpanLongEntries>{});
constinit const std::array<FlatSpanLongFn, kSpanLongEntries> maskedTexturedSpanLong =
    makeMaskedLongTable(std::make_index_sequence<kSpanLongEntries>{});
constinit const std::array<GouraudSpanLongFn, kSpanLongEntries> gouraudTexturedSpanLong =
    makeGouraudLongTable(std::make_index_sequence<kSpanLongEntries>{});
