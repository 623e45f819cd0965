// Sixteen-lane span drawing from a face's texture page and shade row held in
// vector registers. The face drawers load the page and the row once per face;
// a span then costs a few byte permutes to find its sixteen sample colours in
// place of sixteen chains of three dependent loads, and one permute and store
// per 32 pixels. Every pixel equals the span kernels' (the kernels' equality
// tests hold both to the pixel-by-pixel definition).
//
// Only for processors with the 512-bit byte permutes: callers ask
// vxWideSpansInUse() first and keep the span kernels as the baseline path.
#pragma once

#include <array>
#include <cstdint>

// Whether the wide forms are in use: the processor has them and
// vxUseWideSpanKernels has not turned them off.
bool vxWideSpansInUse();

#if defined(__x86_64__) && defined(__GNUC__)
#define VX_WIDE_SPANS 1

// GCC 12 takes the intrinsics' deliberately undefined pass-through operands
// for uninitialised reads once they are inlined; the state set here covers
// the intrinsic headers' own lines.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wuninitialized"
#ifndef __clang__
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
#include <immintrin.h>
#pragma GCC diagnostic pop

#define VX_WIDE_TARGET __attribute__((target("avx512f,avx512bw,avx512vl,avx512vbmi")))

namespace widespan {

// A face's source data by texel: the low and the high bytes of each texel's
// colour (its shade-row entry at its colour index), and for the colour key
// the texels' colour indices; 64 texels a register.
struct FaceSource {
  __m512i low[4];
  __m512i high[4];
  __m512i page[4];
};

// The sixteen samples of one span: colour words 0..15 (twice over, so that a
// word permute reading five index bits sees sample s & 15) and, for masked
// spans, all ones in the words whose colour index is not the colour key.
struct SpanSamples {
  __m512i colours;
  __m512i opaque;
};

// Bytes 0, 4, 8, ... (the low colour bytes) of 32 shade-row entries in the
// low half of a register, bytes 1, 5, 9, ... (the high ones) in the upper half.
alignas(64) inline constexpr std::array<uint8_t, 64> kColourBytes = [] {
  std::array<uint8_t, 64> at{};
  for (int i = 0; i < 32; ++i) {
    at[size_t(i)] = uint8_t(4 * i);
    at[size_t(32 + i)] = uint8_t(4 * i + 1);
  }
  return at;
}();

// Words k and 16 + k from byte k of the low and the high colour bytes.
alignas(64) inline constexpr std::array<uint8_t, 64> kColourWords = [] {
  std::array<uint8_t, 64> at{};
  for (int i = 0; i < 32; ++i) {
    at[size_t(2 * i)] = uint8_t(i & 15);
    at[size_t(2 * i + 1)] = uint8_t(64 + (i & 15));
  }
  return at;
}();

// Pixel k of a short span of n pixels (n < 64) shows sample vxShortSample(n, k).
alignas(64) inline constexpr std::array<std::array<uint16_t, 64>, 64> kShortLanes = [] {
  std::array<std::array<uint16_t, 64>, 64> lanes{};
  for (int n = 1; n < 64; ++n)
    for (int k = 0; k < n; ++k) lanes[size_t(n)][size_t(k)] = uint16_t((uint32_t(k) * (0xFFFFFu / uint32_t(n))) >> 16);
  return lanes;
}();

// Words 1, 3, 5, ...: the high words of 32 positions held in two registers.
alignas(64) inline constexpr std::array<uint16_t, 32> kHighWords = [] {
  std::array<uint16_t, 32> words{};
  for (size_t i = 0; i < words.size(); ++i) words[i] = uint16_t(2 * i + 1);
  return words;
}();

// A 256-entry byte table in four registers, read at 64 byte indices.
VX_WIDE_TARGET inline __m512i lookUp(const __m512i (&table)[4], __m512i at) {
  const __m512i below = _mm512_permutex2var_epi8(table[0], at, table[1]);
  const __m512i above = _mm512_permutex2var_epi8(table[2], at, table[3]);
  return _mm512_mask_blend_epi8(_mm512_movepi8_mask(at), below, above);
}

VX_WIDE_TARGET inline void loadFaceSource(FaceSource& source, const uint8_t* page, const uint32_t* shades) {
  const __m512i pick = _mm512_load_si512(kColourBytes.data());
  __m512i low[4], high[4];  // by colour index
  for (int r = 0; r < 4; ++r) {
    source.page[r] = _mm512_loadu_si512(page + 64 * r);
    const uint32_t* entries = shades + 64 * r;
    const __m512i first = _mm512_permutex2var_epi8(_mm512_loadu_si512(entries), pick, _mm512_loadu_si512(entries + 16));
    const __m512i second =
        _mm512_permutex2var_epi8(_mm512_loadu_si512(entries + 32), pick, _mm512_loadu_si512(entries + 48));
    low[r] = _mm512_shuffle_i64x2(first, second, 0x44);   // low halves of both
    high[r] = _mm512_shuffle_i64x2(first, second, 0xEE);  // high halves of both
  }
  for (int r = 0; r < 4; ++r) {
    source.low[r] = lookUp(low, source.page[r]);
    source.high[r] = lookUp(high, source.page[r]);
  }
}

template <bool Masked>
VX_WIDE_TARGET inline SpanSamples samplesOf(const FaceSource& source, const uint8_t* line) {
  const __m512i at = _mm512_castsi128_si512(_mm_loadu_si128(reinterpret_cast<const __m128i*>(line)));
  const __m512i words = _mm512_load_si512(kColourWords.data());
  SpanSamples samples;
  samples.colours = _mm512_permutex2var_epi8(lookUp(source.low, at), words, lookUp(source.high, at));
  if constexpr (Masked) {
    const __m512i index = lookUp(source.page, at);
    const __mmask64 opaque = _mm512_test_epi8_mask(index, index) & 0xFFFF;
    samples.opaque = _mm512_movm_epi16(__mmask32(opaque | opaque << 16));
  } else {
    samples.opaque = _mm512_setzero_si512();
  }
  return samples;
}

// The first `count` of 32 pixels (none for a count below 1).
inline __mmask32 firstPixels(int count) {
  const int bits = count < 0 ? 0 : count > 32 ? 32 : count;
  return __mmask32((uint64_t(1) << bits) - 1);
}

// A span of n = 1..63 pixels with the short members' samples.
template <bool Masked>
VX_WIDE_TARGET inline void drawShort(uint16_t* dst, int n, const SpanSamples& samples) {
  // Both blocks unconditionally: a store whose mask is empty writes nothing
  // and cannot fault, and the span lengths' mix leaves a branch unpredictable.
  const uint16_t* lanes = kShortLanes[size_t(n)].data();
  for (int k = 0; k < 64; k += 32) {
    const __m512i at = _mm512_load_si512(lanes + k);
    __mmask32 write = firstPixels(n - k);
    if constexpr (Masked) write &= _mm512_movepi16_mask(_mm512_permutexvar_epi16(at, samples.opaque));
    _mm512_mask_storeu_epi16(dst + k, write, _mm512_permutexvar_epi16(at, samples.colours));
  }
}

// A span of n pixels from a 16.16 position stepping by `step`: pixel k shows
// sample ((position + k * step) >> 16) & 15. 32 pixels a block: one permute
// gathers the positions' high words, a second picks the colours.
template <bool Masked>
VX_WIDE_TARGET inline void drawStepped(uint16_t* dst, int n, const SpanSamples& samples, uint32_t position,
                                       uint32_t step) {
  const __m512i highWords = _mm512_load_si512(kHighWords.data());
  const __m512i lanes = _mm512_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
  __m512i low = _mm512_add_epi32(_mm512_set1_epi32(int(position)), _mm512_mullo_epi32(lanes, _mm512_set1_epi32(int(step))));
  __m512i high = _mm512_add_epi32(low, _mm512_set1_epi32(int(step * 16)));
  const __m512i advance = _mm512_set1_epi32(int(step * 32));
  for (int k = 0; k < n; k += 32) {
    const __m512i at = _mm512_permutex2var_epi16(low, highWords, high);
    __mmask32 write = firstPixels(n - k);
    if constexpr (Masked) write &= _mm512_movepi16_mask(_mm512_permutexvar_epi16(at, samples.opaque));
    _mm512_mask_storeu_epi16(dst + k, write, _mm512_permutexvar_epi16(at, samples.colours));
    low = _mm512_add_epi32(low, advance);
    high = _mm512_add_epi32(high, advance);
  }
}

}  // namespace widespan

#endif
