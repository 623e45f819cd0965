#include "SpanKernels.h"

#include <algorithm>
#include <utility>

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

template <int N>
void flatShort(uint16_t* dst, const uint8_t* line, const uint8_t* page, const uint32_t* shades) {
  flatShortRuns<N>(dst, line, page, shades, std::make_index_sequence<ShortPlan<N>::kRuns>{});
}

void drawNothingShort(uint16_t*, const uint8_t*, const uint8_t*, const uint32_t*) {}

// Sample positions wrap inside the 16-entry line. Long spans look each of the
// 16 colours up once; short ones fetch per pixel.
[[gnu::noinline]] void flatRun(uint16_t* dst, int n, const uint8_t* line, const uint8_t* page,
                               const uint32_t* shades, uint32_t position, uint32_t step) {
  if (n >= 16) {
    uint16_t colours[16];
    for (int s = 0; s < 16; ++s) colours[s] = colourOf(shades, page[line[s]]);
    for (int k = 0; k < n; ++k, position += step) dst[k] = colours[(position >> 16) & 15];
  } else {
    for (int k = 0; k < n; ++k, position += step) dst[k] = colourOf(shades, page[line[(position >> 16) & 15]]);
  }
}

template <int N>
void flatLong(uint16_t* dstEnd, const uint8_t* line, const uint8_t* page, const uint32_t* shades, uint32_t position,
              uint32_t step) {
  if constexpr (N > 0) flatRun(dstEnd - N, N, line, page, shades, position, step);
}

// ---------------------------------------------------------------- masked textured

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
  maskedShortRuns<N>(dst, line, page, shades, std::make_index_sequence<ShortPlan<N>::kRuns>{});
}

[[gnu::noinline]] void maskedRun(uint16_t* dst, int n, const uint8_t* line, const uint8_t* page,
                                 const uint32_t* shades, uint32_t position, uint32_t step) {
  uint8_t indices[16];
  uint16_t colours[16];
  for (int s = 0; s < 16; ++s) {
    indices[s] = page[line[s]];
    colours[s] = colourOf(shades, indices[s]);
  }
  for (int k = 0; k < n; ++k, position += step) {
    const int s = (position >> 16) & 15;
    if (indices[s] != 0) dst[k] = colours[s];
  }
}

template <int N>
void maskedLong(uint16_t* dstEnd, const uint8_t* line, const uint8_t* page, const uint32_t* shades,
                uint32_t position, uint32_t step) {
  if constexpr (N > 0) maskedRun(dstEnd - N, N, line, page, shades, position, step);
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
    // The shade stays inside the palette over the whole span: no limiting needed.
    int32_t accumulator = shade;
    for (int k = 0; k < n; ++k, position += uStep, accumulator += shadeStep)
      dst[k] = colourOf(palette + (uint32_t(accumulator) & 0x1F00), indices[(position >> 16) & 15]);
  } else {
    uint32_t accumulator = uint32_t(shade);
    for (int k = 0; k < n; ++k, position += uStep, accumulator += uint32_t(shadeStep))
      dst[k] = colourOf(palette + levelOffset(accumulator), indices[(position >> 16) & 15]);
  }
}

template <int N>
void gouraudLong(uint16_t* dstEnd, const uint8_t* line, const uint8_t* page, const uint32_t* palette,
                 uint32_t position, int32_t shade) {
  if constexpr (N > 0) gouraudRun(dstEnd - N, N, line, page, palette, position, shade);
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
