/*
 * Checks the span kernels, which draw one horizontal run of pixels, using source data that lets a
 * drawn pixel tell which sample and shade level it came from. Short forms take the first pixel and
 * need no step; long forms take the pointer one past the last pixel and a start position. The long
 * Gouraud form reads its steps from the global gouraudSpanState, which has to be set before the
 * call. Expected pixels come from literal lists, from the other form of the same span or from the
 * reference functions. The alpha sprite rows are tested likewise, once the blend tables are built.
 */
#include "engine/render/SpanKernels.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <vector>

#include "engine/render/ColourTables.h"
#include "platform/Platform.h"
#include "engine/render/RasterTables.h"

namespace {

// Palette colours here stop at 0x1FFF, so no kernel can draw this value and a pixel holding it was
// left alone.
constexpr uint16_t kGuard = 0xDEAD;
constexpr int kGuardPixels = 8;

// Source data whose every pixel tells which sample (and, for Gouraud, which
// level) drew it: the page maps the texel of sample s to colour index 100 + s,
// and entry c of row L is L << 8 | c.
struct SpanFixture : ::testing::Test {
  std::array<uint8_t, 16> line{};
  std::array<uint8_t, 256> page{};
  std::vector<uint32_t> palette = std::vector<uint32_t>(32 * 256);
  std::vector<uint16_t> buffer;

  void SetUp() override {
    for (int s = 0; s < 16; ++s) {
      // 37 is odd, so the 16 texels all differ and each has its own page entry. Sample 7 gives 264
      // & 0xFF = 8, and page[8] holds 107.
      line[s] = static_cast<uint8_t>((s * 37 + 5) & 0xFF);
      page[line[s]] = static_cast<uint8_t>(100 + s);
    }
    for (uint32_t level = 0; level < 32; ++level)
      for (uint32_t c = 0; c < 256; ++c) {
        const uint32_t colour = (level << 8) | c;
        // Both halves hold the same colour, so a kernel may take either half or store the pair as
        // two pixels.
        palette[level * 256 + c] = colour | (colour << 16);
      }
    // The state is global and would otherwise carry the steps of an earlier test.
    gouraudSpanState = {0, 0};
  }

  const uint32_t* row(int level) const { return palette.data() + level * 256; }

  // A destination of n pixels with guards on both sides.
  uint16_t* span(int n) {
    // Refills everything with guards and may move the storage, so a pointer from an earlier call
    // is not to be used again.
    buffer.assign(size_t(n) + 2 * kGuardPixels, kGuard);
    return buffer.data() + kGuardPixels;
  }
  void expectGuards(int n) const {
    for (int i = 0; i < kGuardPixels; ++i) {
      EXPECT_EQ(buffer[i], kGuard) << "left guard " << i;
      EXPECT_EQ(buffer[kGuardPixels + n + i], kGuard) << "right guard " << i;
    }
  }
  // Undoes the page mapping: a drawn 0x036B gives 0x6B - 100 = 7. A pixel left as a guard gives
  // 173 - 100 = 73, which no sample can be.
  std::vector<int> samples(int n) const {
    std::vector<int> out;
    for (int k = 0; k < n; ++k) out.push_back((buffer[kGuardPixels + k] & 0xFF) - 100);
    return out;
  }
  std::vector<int> levels(int n) const {
    std::vector<int> out;
    for (int k = 0; k < n; ++k) out.push_back(buffer[kGuardPixels + k] >> 8);
    return out;
  }
};

std::vector<int> expectedShortSamples(int n) {
  std::vector<int> out;
  // Positions are 16.16 fixed point, with a step that spreads just under 16 samples over n pixels.
  // For n = 3 the step is 0x55555, so the samples are 0, 5 and 10.
  for (int k = 0; k < n; ++k) out.push_back(int((uint32_t(k) * (0xFFFFFu / uint32_t(n))) >> 16));
  return out;
}

TEST_F(SpanFixture, ShortMembersTakeTheDocumentedSamples) {
  struct Case { int n; std::vector<int> samples; };
  // At 16 pixels the step is 0xFFFF, a little short of one sample: the second pixel repeats sample
  // 0 and sample 15 is not reached. At 15 pixels it is 0x11111 and each pixel moves on by one.
  const Case cases[] = {
      {1, {0}},
      {2, {0, 7}},
      {3, {0, 5, 10}},
      {4, {0, 3, 7, 11}},
      {5, {0, 3, 6, 9, 12}},
      {8, {0, 1, 3, 5, 7, 9, 11, 13}},
      {15, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14}},
      {16, {0, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14}},
      {17, {0, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15}},
  };
  for (const Case& c : cases) {
    flatTexturedSpanShort[c.n](span(c.n), line.data(), page.data(), row(0));
    EXPECT_EQ(samples(c.n), c.samples) << "N = " << c.n;
    expectGuards(c.n);
  }
  flatTexturedSpanShort[32](span(32), line.data(), page.data(), row(0));
  const std::vector<int> s32 = samples(32);
  EXPECT_EQ(std::vector<int>(s32.begin(), s32.begin() + 7), (std::vector<int>{0, 0, 0, 1, 1, 2, 2}));
  EXPECT_EQ(s32.back(), 15);
}

TEST_F(SpanFixture, EveryShortMemberMatchesTheLongFormInEveryFamily) {
  for (int n = 1; n <= kSpanShortMax; ++n) {
    const uint32_t step = spanReciprocal[n];
    flatTexturedSpanShort[n](span(n), line.data(), page.data(), row(3));
    // The copy includes the guards, so the comparisons below also catch a write just outside the
    // span.
    const std::vector<uint16_t> shortPixels = buffer;
    EXPECT_EQ(samples(n), expectedShortSamples(n)) << n;
    flatTexturedSpanLong[n](span(n) + n, line.data(), page.data(), row(3), 0, step);
    EXPECT_EQ(buffer, shortPixels) << "flat N = " << n;

    // Masked and flat agree here because the page gives indexes 100 to 115, and 0 is the key.
    maskedTexturedSpanShort[n](span(n), line.data(), page.data(), row(3));
    EXPECT_EQ(buffer, shortPixels) << "masked short N = " << n;
    maskedTexturedSpanLong[n](span(n) + n, line.data(), page.data(), row(3), 0, step);
    EXPECT_EQ(buffer, shortPixels) << "masked long N = " << n;

    // Shade 3 << 8 with step 0 picks palette row 3 for each pixel, the row given to the flat
    // forms.
    gouraudTexturedSpanShort[n](span(n), line.data(), page.data(), palette.data(), 3 << 8, 0);
    EXPECT_EQ(buffer, shortPixels) << "gouraud short N = " << n;
    gouraudSpanState = {int32_t(step), 0};
    gouraudTexturedSpanLong[n](span(n) + n, line.data(), page.data(), palette.data(), 0, 3 << 8);
    EXPECT_EQ(buffer, shortPixels) << "gouraud long N = " << n;
  }
}

TEST_F(SpanFixture, EmptyEntriesTouchNoMemoryAndEntryZeroDrawsOnePixel) {
  // A page that cannot be read or written: any access ends the test program.
  auto* sealed = static_cast<uint16_t*>(plat::arenaPagesAlloc(plat::kPageSize));
  // If sealing failed, the calls below could write unnoticed and the test would prove nothing.
  ASSERT_TRUE(plat::arenaProtect(sealed, plat::kPageSize, false));
  flatTexturedSpanShort[64](sealed, line.data(), page.data(), row(0));
  maskedTexturedSpanShort[64](sealed, line.data(), page.data(), row(0));
  gouraudTexturedSpanShort[64](sealed, line.data(), page.data(), palette.data(), 0, 0);
  flatTexturedSpanLong[0](sealed, line.data(), page.data(), row(0), 0, 0x1000);
  maskedTexturedSpanLong[0](sealed, line.data(), page.data(), row(0), 0, 0x1000);
  gouraudTexturedSpanLong[0](sealed, line.data(), page.data(), palette.data(), 0, 0);
  plat::arenaProtect(sealed, plat::kPageSize, true);
  plat::arenaPagesFree(sealed, plat::kPageSize);

  // Entry 0 of the short tables is not empty, unlike entry 0 of the long ones: it draws sample 0,
  // so a caller has to drop empty spans itself.
  flatTexturedSpanShort[0](span(1), line.data(), page.data(), row(0));
  EXPECT_EQ(samples(1), std::vector<int>{0});
  expectGuards(1);
  gouraudTexturedSpanShort[0](span(1), line.data(), page.data(), palette.data(), 0, 0);
  expectGuards(1);
}

TEST_F(SpanFixture, ClippedSpansShowTheSamplesOfTheUncutSpan) {
  for (int n : {20, 64, 100, 300, 640}) {
    const uint32_t step = 0xFFFFFu / uint32_t(n);
    flatTexturedSpanLong[n](span(n) + n, line.data(), page.data(), row(0), 0, step);
    const std::vector<int> whole = samples(n);
    for (int cutLeft : {1, 10, n / 2}) {
      const int cutRight = n / 7;
      const int visible = n - cutLeft - cutRight;
      // A clipped span keeps the step of the uncut length and starts cutLeft steps in; a step made
      // from the visible length would squeeze the whole line into it.
      flatTexturedSpanLong[visible](span(visible) + visible, line.data(), page.data(), row(0), cutLeft * step, step);
      EXPECT_EQ(samples(visible), std::vector<int>(whole.begin() + cutLeft, whole.end() - cutRight))
          << n << " cut " << cutLeft;
      expectGuards(visible);
    }
  }
  // Pixel 0 of a span from x = -10 to 89 shows sample 1.
  flatTexturedSpanLong[90](span(90) + 90, line.data(), page.data(), row(0), 10 * (0xFFFFF / 100), 0xFFFFF / 100);
  // 10 * 10485 = 104850, which is past 65536 and so in sample 1.
  EXPECT_EQ(samples(90)[0], 1);
}

TEST_F(SpanFixture, LongFormCoversEveryFrameWidth) {
  flatTexturedSpanLong[640](span(640) + 640, line.data(), page.data(), row(0), 0, 0x666);
  EXPECT_EQ(samples(640).back(), 15);
  for (int n : {641, 1024, 1600, 2048}) {
    flatTexturedSpanLong[n](span(n) + n, line.data(), page.data(), row(0), 0, spanReciprocal[n]);
    const std::vector<int> s = samples(n);
    EXPECT_EQ(s.front(), 0);
    EXPECT_EQ(s.back(), 15) << n;
    EXPECT_TRUE(std::is_sorted(s.begin(), s.end()));
    expectGuards(n);
    gouraudSpanState = {int32_t(spanReciprocal[n]), 0};
    gouraudTexturedSpanLong[n](span(n) + n, line.data(), page.data(), palette.data(), 0, 7 << 8);
    EXPECT_EQ(samples(n), s);
    expectGuards(n);
  }
  EXPECT_EQ(spanReciprocal[2048], 0xFFFFFu / 2048);
}

TEST_F(SpanFixture, LongFormWithStepZeroRepeatsTheStartSample) {
  // The start position alone picks the sample: 9 << 16 is sample 9.
  flatTexturedSpanLong[40](span(40) + 40, line.data(), page.data(), row(0), 9 << 16, 0);
  EXPECT_EQ(samples(40), std::vector<int>(40, 9));
}

TEST_F(SpanFixture, GouraudShortMemberKeepsOneLevelPerRunOfEqualSamples) {
  gouraudTexturedSpanShort[20](span(20), line.data(), page.data(), palette.data(), 0, 0x100);
  EXPECT_EQ(samples(20), (std::vector<int>{0, 0, 1, 2, 3, 3, 4, 5, 6, 7, 7, 8, 9, 10, 11, 11, 12, 13, 14, 15}));
  // A pixel that repeats the sample before it also repeats its level: pixel 5 shows sample 3 like
  // pixel 4 and stays at level 4, then pixel 6 jumps to 6.
  EXPECT_EQ(levels(20), (std::vector<int>{0, 0, 2, 3, 4, 4, 6, 7, 8, 9, 9, 11, 12, 13, 14, 14, 16, 17, 18, 19}));
  expectGuards(20);

  gouraudSpanState = {int32_t(spanReciprocal[20]), 0x100};
  gouraudTexturedSpanLong[20](span(20) + 20, line.data(), page.data(), palette.data(), 0, 0);
  EXPECT_EQ(samples(20), (std::vector<int>{0, 0, 1, 2, 3, 3, 4, 5, 6, 7, 7, 8, 9, 10, 11, 11, 12, 13, 14, 15}));
  std::vector<int> oneLevelPerPixel;
  for (int k = 0; k < 20; ++k) oneLevelPerPixel.push_back(k);
  // The long form moves the level at each pixel, so the two forms can differ where samples repeat
  // and the shade step is not zero.
  EXPECT_EQ(levels(20), oneLevelPerPixel);
  expectGuards(20);
}

TEST_F(SpanFixture, GouraudNegativeStepBorrowsFromTheLevel) {
  // The shade falls by half a level a pixel and is rounded down: 0x1E00 is level 30, 0x1D80 and
  // 0x1D00 are 29. Eight pixels repeat no sample, so both forms give this list.
  const std::vector<int> expected{30, 29, 29, 28, 28, 27, 27, 26};
  gouraudTexturedSpanShort[8](span(8), line.data(), page.data(), palette.data(), 0x1E00, -0x80);
  EXPECT_EQ(levels(8), expected);
  gouraudSpanState = {int32_t(spanReciprocal[8]), -0x80};
  gouraudTexturedSpanLong[8](span(8) + 8, line.data(), page.data(), palette.data(), 0, 0x1E00);
  EXPECT_EQ(levels(8), expected);
}

TEST_F(SpanFixture, GouraudLevelsOutsideThePaletteAreLimited) {
  // Levels above 31 or below 0 would index rows that do not exist.
  gouraudTexturedSpanShort[5](span(5), line.data(), page.data(), palette.data(), 0x3000, 0x1000);
  EXPECT_EQ(levels(5), std::vector<int>(5, 31));
  gouraudTexturedSpanShort[5](span(5), line.data(), page.data(), palette.data(), -0x100, -0x4000);
  EXPECT_EQ(levels(5), std::vector<int>(5, 0));
  gouraudSpanState = {int32_t(spanReciprocal[100]), 0x100};
  gouraudTexturedSpanLong[100](span(100) + 100, line.data(), page.data(), palette.data(), 0, 0x1000);
  const std::vector<int> l = levels(100);
  EXPECT_EQ(l[0], 16);
  // 16 + 15 reaches 31 at pixel 15; without the limit pixel 99 would ask for row 115.
  EXPECT_EQ(l[15], 31);
  EXPECT_EQ(l[99], 31);
  expectGuards(100);
}

TEST_F(SpanFixture, MaskedSpansLeaveColourKeyPixelsUntouched) {
  // Samples 3..9 map to colour index 0 (the key).
  for (int s = 3; s <= 9; ++s) page[line[s]] = 0;
  for (int n : {5, 16, 40, 47, 63}) {
    // Index 0 in row 0 is colour 0, not the guard value, so a key pixel that was drawn would show.
    // For n = 5 the samples are 0, 3, 6, 9 and 12, and the middle three pixels stay untouched.
    maskedTexturedSpanShort[n](span(n), line.data(), page.data(), row(0));
    const std::vector<int> expected = expectedShortSamples(n);
    for (int k = 0; k < n; ++k) {
      const bool key = expected[k] >= 3 && expected[k] <= 9;
      if (key)
        EXPECT_EQ(buffer[kGuardPixels + k], kGuard) << n << " pixel " << k;
      else
        EXPECT_EQ(samples(n)[k], expected[k]) << n << " pixel " << k;
    }
    expectGuards(n);
    const std::vector<uint16_t> shortPixels = buffer;
    maskedTexturedSpanLong[n](span(n) + n, line.data(), page.data(), row(0), 0, spanReciprocal[n]);
    EXPECT_EQ(buffer, shortPixels) << n;
  }
  page.fill(0);
  maskedTexturedSpanShort[30](span(30), line.data(), page.data(), row(0));
  EXPECT_EQ(buffer, std::vector<uint16_t>(30 + 2 * kGuardPixels, kGuard));
  maskedTexturedSpanLong[600](span(600) + 600, line.data(), page.data(), row(0), 0, spanReciprocal[600]);
  EXPECT_EQ(buffer, std::vector<uint16_t>(600 + 2 * kGuardPixels, kGuard));
}

// The long forms drawn one pixel at a time, as they are defined.
void referenceFlat(uint16_t* dst, int n, const uint8_t* line, const uint8_t* page, const uint32_t* shades,
                   uint32_t position, uint32_t step, bool masked) {
  // position is unsigned and wraps at 32 bits, and & 15 folds the sample back into the line, so
  // sample 15 is followed by sample 0.
  for (int k = 0; k < n; ++k, position += step) {
    const uint8_t index = page[line[(position >> 16) & 15]];
    // The key is tested on the page index, not on the colour, so a palette entry that happens to
    // be 0 is still drawn.
    if (!masked || index != 0) dst[k] = uint16_t(shades[index]);
  }
}

// Defines the long Gouraud form, with a new level at each pixel; the short members hold a level
// over repeated samples, so they are not measured against it.
void referenceGouraud(uint16_t* dst, int n, const uint8_t* line, const uint8_t* page, const uint32_t* palette,
                      uint32_t position, uint32_t step, int32_t shade, int32_t shadeStep) {
  // The shade is added as unsigned because signed overflow is undefined, and some cases wrap on
  // purpose.
  for (int k = 0; k < n; ++k, position += step, shade = int32_t(uint32_t(shade) + uint32_t(shadeStep))) {
    // Only the level is limited, not the running shade, so a shade that leaves the palette comes
    // back at the pixel where the plain sum does.
    const int level = std::clamp(shade >> 8, 0, 31);
    dst[k] = uint16_t(palette[level * 256 + page[line[(position >> 16) & 15]]]);
  }
}

// The flat and masked short members (and their sixteen-lane forms, where the
// processor has them) against the pixel-by-pixel definition, with a line whose
// samples are partly the colour key.
TEST_F(SpanFixture, ShortMembersDrawWhatThePixelByPixelDefinitionDraws) {
  for (int s : {0, 5, 9, 15}) page[line[s]] = 0;
  for (bool wide : {false, true}) {
    const bool used = vxUseWideSpanKernels(wide);
    // The call returns whether the wide forms are in use; without them this pass would only repeat
    // the baseline one.
    if (wide && !used) continue;
    SCOPED_TRACE(wide ? "wide" : "baseline");
    for (int n = 1; n <= kSpanShortMax; ++n) {
      for (bool masked : {false, true}) {
        SCOPED_TRACE(::testing::Message() << "n " << n << (masked ? " masked" : " flat"));
        uint16_t* dst = span(n);
        std::vector<uint16_t> expected = buffer;
        referenceFlat(expected.data() + kGuardPixels, n, line.data(), page.data(), row(5), 0, spanReciprocal[n], masked);
        (masked ? maskedTexturedSpanShort : flatTexturedSpanShort)[n](dst, line.data(), page.data(), row(5));
        ASSERT_EQ(buffer, expected);
      }
    }
  }
  // The choice outlasts this test, so the wide forms are put back for the tests that follow.
  vxUseWideSpanKernels(true);
}

// The run fills of the long forms (and their sixteen-lane forms, where the
// processor has them) against the pixel-by-pixel definition: steps below,
// at and above one sample a pixel, positions that wrap, runs that end on the
// span's last pixels, shades inside and outside the palette, and a line whose
// samples are partly the colour key.
TEST_F(SpanFixture, LongFormsDrawWhatThePixelByPixelDefinitionDraws) {
  struct Case {
    int n;
    uint32_t position, step;
    int32_t shade, shadeStep;
  };
  // Position 0xFFFFFFF0 with step 0x2345 shows sample 15 and then wraps to sample 0. Shade
  // 0x7FFFF000 plus 0x10000 turns negative, so the level drops from 31 to 0 after one pixel.
  std::vector<Case> cases = {
      {16, 0, spanReciprocal[16], 0, 0},           {17, 0, spanReciprocal[17], 0x100, 0x10},
      {64, 0, spanReciprocal[64], 0x1F00, -0x7C},  {64, 0x8000, 0x3FFF, 0x800, 0x80},
      {100, 0xFFFF, 1, 0, 0x50},                   {640, 0, spanReciprocal[640], 0, 0x0C},
      {2048, 0, spanReciprocal[2048], 0x1FFF, -4}, {2048, 0x0FFF0000, 0x10000, 0, 0},
      {37, 0xFFFFFFF0u, 0x2345, 0, 0x100},         {40, 9 << 16, 0, 0x1000, 0},
      {50, 0x12345, 0x10001, -0x200, 0x40},        {33, 0, 0x40000, 0x3000, 0x100},
      {23, 0x7FFF, 0xFFFF, 0x1E00, -0x300},        {1000, 0x5555, 0x41, 0, 0x8},
      // accumulators that wrap past the top of the word, both ways
      {300, 0, 0x3000, 0x7FFFF000, 0x10000},       {77, 0x1234, 0x800, int32_t(0x80000800u), -0x100},
  };
  // A fixed seed gives the same 400 cases on each run, so a failure can be repeated.
  uint32_t seed = 7;
  auto next = [&seed] { return seed = seed * 1664525u + 1013904223u; };
  for (int i = 0; i < 400; ++i) {
    const int n = 16 + int(next() % 2033);
    // When the first draw is a multiple of 4 the step can be nearly 3 samples a pixel; otherwise
    // it is at most 0x100000 / n, about one pass over the line.
    const uint32_t step = next() % 4 == 0 ? next() % 0x30000 : next() % (0x100000u / uint32_t(n) + 1);
    // The braces evaluate the next() calls from left to right, which keeps the cases repeatable.
    // Start levels run from -2 to 33, on both sides of the palette.
    cases.push_back({n, next(), step, int32_t(next() % 0x2400) - 0x200, int32_t(next() % 0x101) - 0x80});
  }
  for (int s : {2, 5, 6, 11}) page[line[s]] = 0;  // the colour key for the masked form

  for (bool wide : {false, true}) {
    const bool used = vxUseWideSpanKernels(wide);
    if (wide && !used) continue;  // this processor has no wide forms
    SCOPED_TRACE(wide ? "wide" : "baseline");
    for (const Case& c : cases) {
      SCOPED_TRACE(::testing::Message() << "n " << c.n << " position " << c.position << " step " << c.step
                                        << " shade " << c.shade << " step " << c.shadeStep);
      uint16_t* dst = span(c.n);
      std::vector<uint16_t> expected = buffer;
      referenceFlat(expected.data() + kGuardPixels, c.n, line.data(), page.data(), row(3), c.position, c.step, false);
      flatTexturedSpanLong[c.n](dst + c.n, line.data(), page.data(), row(3), c.position, c.step);
      ASSERT_EQ(buffer, expected) << "flat";

      dst = span(c.n);
      expected = buffer;
      referenceFlat(expected.data() + kGuardPixels, c.n, line.data(), page.data(), row(4), c.position, c.step, true);
      maskedTexturedSpanLong[c.n](dst + c.n, line.data(), page.data(), row(4), c.position, c.step);
      ASSERT_EQ(buffer, expected) << "masked";

      dst = span(c.n);
      expected = buffer;
      referenceGouraud(expected.data() + kGuardPixels, c.n, line.data(), page.data(), palette.data(), c.position,
                       c.step, c.shade, c.shadeStep);
      gouraudSpanState = {int32_t(c.step), c.shadeStep};
      gouraudTexturedSpanLong[c.n](dst + c.n, line.data(), page.data(), palette.data(), c.position, c.shade);
      ASSERT_EQ(buffer, expected) << "Gouraud";
    }
  }
  vxUseWideSpanKernels(true);
}

// Every length of the flat and masked long forms at every pixel alignment
// within a 64-byte block: whole spans (position 0, step 0xFFFFF / n, as the
// face drawers give them), and random positions and steps. Pixels outside
// the span keep their guard.
TEST_F(SpanFixture, LongFormsMatchTheDefinitionAtEveryLengthAndAlignment) {
  for (int s : {1, 7, 12}) page[line[s]] = 0;  // the colour key for the masked form
  constexpr int kMaxLength = 700;
  constexpr int kBlockPixels = 32;
  // One 64-byte block of slack on each side of the longest span.
  std::vector<uint16_t> store(kMaxLength + 4 * kBlockPixels + 64);
  // Rounds up to the next multiple of 64 bytes, skipping at most 31 pixels of the 64 spare ones.
  uint16_t* const block = reinterpret_cast<uint16_t*>((reinterpret_cast<uintptr_t>(store.data()) + 63) & ~uintptr_t(63));
  uint32_t seed = 11;
  auto next = [&seed] { return seed = seed * 1664525u + 1013904223u; };

  for (bool wide : {false, true}) {
    const bool used = vxUseWideSpanKernels(wide);
    if (wide && !used) continue;  // this processor has no wide forms
    SCOPED_TRACE(wide ? "wide" : "baseline");
    for (int n = 1; n <= kMaxLength; ++n) {
      const int offset = int(next() % kBlockPixels);  // a different alignment for each length
      const uint32_t randomStep = next() % 4 == 0 ? next() % 0x30000 : next() % (0x100000u / uint32_t(n) + 1);
      const std::pair<uint32_t, uint32_t> tracks[] = {{0, spanReciprocal[n]}, {next(), randomStep}};
      for (const auto& [position, step] : tracks) {
        for (bool masked : {false, true}) {
          SCOPED_TRACE(::testing::Message() << "n " << n << " offset " << offset << " position " << position
                                            << " step " << step << (masked ? " masked" : " flat"));
          // The extent leaves 32 + offset guard pixels before the span and 64 - offset, at least
          // 33, after it.
          const size_t extent = size_t(n) + 3 * kBlockPixels;
          std::fill(block, block + extent, kGuard);
          std::vector<uint16_t> expected(block, block + extent);
          uint16_t* dst = block + kBlockPixels + offset;
          referenceFlat(expected.data() + kBlockPixels + offset, n, line.data(), page.data(), row(6), position, step,
                        masked);
          (masked ? maskedTexturedSpanLong : flatTexturedSpanLong)[n](dst + n, line.data(), page.data(), row(6),
                                                                      position, step);
          ASSERT_EQ(std::vector<uint16_t>(block, block + extent), expected);
        }
      }
    }
  }
  vxUseWideSpanKernels(true);
}

// ---------------------------------------------------------------- alpha sprite rows

struct AlphaRowFixture : ::testing::Test {
  std::array<uint8_t, 32> alphas{};
  std::array<uint16_t, 32> colours{};
  static void SetUpTestSuite() {
    vxResetColourFormat();
    ASSERT_TRUE(vxBuildBlendTables());
  }
};

constexpr uint16_t rgb(int r, int g, int b) { return uint16_t(r << 10 | g << 5 | b); }

TEST_F(AlphaRowFixture, BlendsThroughTheTablesAsDocumented) {
  alphas.fill(8);
  colours.fill(0);
  uint16_t white = rgb(31, 31, 31);
  alphaSpriteRowTable[1](&white, alphas.data(), colours.data());
  // Level 8 scales the white below from 31 to 14 and the black source adds nothing.
  EXPECT_EQ(white, rgb(14, 14, 14));

  colours.fill(rgb(16, 0, 0));
  uint16_t blue = rgb(0, 0, 31);
  alphaSpriteRowTable[1](&blue, alphas.data(), colours.data());
  // The source red arrives unscaled as 16, so sprite colours have to be multiplied by their alpha
  // beforehand; only the blue below is scaled.
  EXPECT_EQ(blue, rgb(16, 0, 14));

  alphas.fill(15);
  colours.fill(rgb(3, 4, 5));
  uint16_t any = rgb(31, 2, 17);
  alphaSpriteRowTable[1](&any, alphas.data(), colours.data());
  EXPECT_EQ(any, rgb(3, 4, 5));  // opaque replaces whatever was below
}

TEST_F(AlphaRowFixture, MembersTakeTheirSourceColumns) {
  alphas.fill(15);
  // Opaque pixels replace the destination, so each drawn value is its source column.
  for (int s = 0; s < 32; ++s) colours[s] = uint16_t(s);
  struct Case { int n; std::vector<int> columns; };
  const Case cases[] = {{1, {0}}, {2, {0, 15}}, {3, {0, 10, 21}}, {4, {0, 7, 15, 23}}};
  for (const Case& c : cases) {
    std::vector<uint16_t> row(size_t(c.n), 0x7FFF);
    alphaSpriteRowTable[c.n](row.data(), alphas.data(), colours.data());
    EXPECT_EQ(std::vector<int>(row.begin(), row.end()), c.columns) << c.n;
  }
  for (int n = 1; n < kAlphaRowEntries; ++n) {
    std::vector<uint16_t> row(size_t(n) + 2, 0x7FFF);
    alphaSpriteRowTable[n](row.data() + 1, alphas.data(), colours.data());
    EXPECT_EQ(row.front(), 0x7FFF);
    EXPECT_EQ(row.back(), 0x7FFF);
    for (int k = 0; k < n; ++k) EXPECT_EQ(row[1 + k], vxShortSample(n, k, kSpriteRowSpan)) << n << "," << k;
    const int last = row[n];
    // The step is just under 32 / n columns, as 0, 7, 15, 23 for four pixels show, so 32 pixels
    // stop short of column 31.
    if (n >= 33) EXPECT_EQ(last, 31) << n;
    else EXPECT_LT(last, 31) << n;  // rows up to 32 pixels never show column 31
  }
  std::vector<uint16_t> one(1, 0x7FFF);
  alphaSpriteRowTable[0](one.data(), alphas.data(), colours.data());
  EXPECT_EQ(one[0], 0);
}

TEST_F(AlphaRowFixture, PixelsSharingASampleBlendTheirOwnValue) {
  alphas.fill(8);
  colours.fill(0);
  std::vector<uint16_t> row(40);
  for (int k = 0; k < 40; ++k) row[k] = k % 2 ? rgb(31, 31, 31) : rgb(0, 0, 31);
  alphaSpriteRowTable[40](row.data(), alphas.data(), colours.data());
  EXPECT_EQ(vxShortSample(40, 0, kSpriteRowSpan), vxShortSample(40, 1, kSpriteRowSpan));
  // Pixels 0 and 1 share a sample but not a background, so one blended result must not be reused
  // for the whole run.
  EXPECT_EQ(row[0], rgb(0, 0, 14));
  EXPECT_EQ(row[1], rgb(14, 14, 14));
}

TEST_F(AlphaRowFixture, TransparentSamplesNeverReadTheDestination) {
  alphas.fill(0);
  colours.fill(rgb(31, 0, 0));
  auto* sealed = static_cast<uint16_t*>(plat::arenaPagesAlloc(plat::kPageSize));
  ASSERT_TRUE(plat::arenaProtect(sealed, plat::kPageSize, false));
  // Entry 0 is included. The colours are not black, so only the alpha level can make a member skip
  // the pixel.
  for (int n = 0; n < kAlphaRowEntries; ++n) alphaSpriteRowTable[n](sealed, alphas.data(), colours.data());
  plat::arenaProtect(sealed, plat::kPageSize, true);
  plat::arenaPagesFree(sealed, plat::kPageSize);

  alphas[10] = 15;  // one opaque column among transparent ones
  std::vector<uint16_t> row(3, 0x1234);
  alphaSpriteRowTable[3](row.data(), alphas.data(), colours.data());
  // Three pixels take columns 0, 10 and 21, so just the middle one is drawn.
  EXPECT_EQ(row, (std::vector<uint16_t>{0x1234, rgb(31, 0, 0), 0x1234}));
}

}  // namespace
