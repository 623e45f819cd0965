// The span kernels: the innermost pixel loops. Each family is reached only
// through its dispatch tables, indexed by the span's pixel count.
//
//   short member N (1..63): N pixels from the first destination pixel, with the
//     sample positions built in (pixel k takes sample k * floor(0xFFFFF / N) >> 16);
//     entry 0 is member 1, entry 64 draws nothing.
//   long entry n: the last n steps of one straight run, ending at the destination
//     end, stepping a 16.16 position; entry 0 draws nothing. The long tables reach
//     2048 pixels, the widest frame buffer, so no selectable width is left out.
//
// Kernels check nothing: the caller keeps the run inside the clip rectangle and
// the sample positions below 16.0. A Gouraud shade level outside 0..31 is
// limited to the palette's rows.
#pragma once

#include <array>
#include <cstdint>

#include "ColourTables.h"

constexpr int kSpanShortEntries = 65;
constexpr int kSpanShortMax = 63;
constexpr int kSpanLongMax = 2048;
constexpr int kSpanLongClassic = 640;  // the run the drawers were laid out for
constexpr int kSpanLongEntries = kSpanLongMax + 1;
constexpr int kAlphaRowEntries = 64;

// Flat and masked: `shades` is one shade row (256 entries, colour in the low half).
using FlatSpanShortFn = void (*)(uint16_t* dst, const uint8_t* line, const uint8_t* page, const uint32_t* shades);
using FlatSpanLongFn = void (*)(uint16_t* dstEnd, const uint8_t* line, const uint8_t* page, const uint32_t* shades,
                                uint32_t position, uint32_t step);
// Gouraud: `palette` is a whole ShadePalette (32 rows); shade and shade step are 8.8.
using GouraudSpanShortFn = void (*)(uint16_t* dst, const uint8_t* line, const uint8_t* page, const uint32_t* palette,
                                    int32_t shade, int32_t shadeStep);
using GouraudSpanLongFn = void (*)(uint16_t* dstEnd, const uint8_t* line, const uint8_t* page,
                                   const uint32_t* palette, uint32_t position, int32_t shade);
// Alpha sprite row: 32 alpha bytes (0..15) and 32 premultiplied colours.
using AlphaSpriteRowFn = void (*)(uint16_t* dst, const uint8_t* alphaRow, const uint16_t* colourRow);

// The Gouraud long form reads its two steps from here; the caller writes them first.
struct GouraudSpanState {
  int32_t uStep;      // 16.16
  int32_t shadeStep;  // 8.8
};
static_assert(sizeof(GouraudSpanState) == 8);
extern GouraudSpanState gouraudSpanState;

// The colour selector of the face being drawn (palette base / 4 + 256 * row).
extern ShadeSelector spanShade;

extern const std::array<FlatSpanShortFn, kSpanShortEntries> flatTexturedSpanShort;
extern const std::array<FlatSpanLongFn, kSpanLongEntries> flatTexturedSpanLong;
extern const std::array<FlatSpanShortFn, kSpanShortEntries> maskedTexturedSpanShort;
extern const std::array<FlatSpanLongFn, kSpanLongEntries> maskedTexturedSpanLong;
extern const std::array<GouraudSpanShortFn, kSpanShortEntries> gouraudTexturedSpanShort;
extern const std::array<GouraudSpanLongFn, kSpanLongEntries> gouraudTexturedSpanLong;
extern const std::array<AlphaSpriteRowFn, kAlphaRowEntries> alphaSpriteRowTable;

// The long forms draw sixteen pixels a step where the processor can (chosen
// when the library loads); false keeps them to the x86-64 baseline. Returns
// whether the wide forms are in use. The pixels are the same either way.
bool vxUseWideSpanKernels(bool wanted);

// The sample a short member gives pixel k: 16-sample lines (span 0xFFFFF) or
// 32-sample sprite rows (span 0x1FFFFF).
constexpr uint32_t kLineSpan = 0xFFFFF;
constexpr uint32_t kSpriteRowSpan = 0x1FFFFF;
constexpr int vxShortSample(int n, int k, uint32_t span = kLineSpan) {
  return static_cast<int>((uint32_t(k) * (span / uint32_t(n))) >> 16);
}
