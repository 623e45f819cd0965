#include "engine/render/WideSpans.h"

#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "engine/render/RasterTables.h"
#include "engine/render/SpanKernels.h"

namespace {

#ifdef VX_WIDE_SPANS

// One span drawn the way the face drawers draw it on a wide processor: the
// face's source loaded, the line's samples looked up, then the short or the
// stepped fill.
VX_WIDE_TARGET void drawWide(uint16_t* dst, int n, const uint8_t* line, const uint8_t* page, const uint32_t* shades,
                             bool masked, bool stepped, uint32_t position, uint32_t step) {
  widespan::FaceSource source;
  widespan::loadFaceSource(source, page, shades);
  if (masked) {
    const widespan::SpanSamples samples = widespan::samplesOf<true>(source, line);
    if (stepped)
      widespan::drawStepped<true>(dst, n, samples, position, step);
    else
      widespan::drawShort<true>(dst, n, samples);
  } else {
    const widespan::SpanSamples samples = widespan::samplesOf<false>(source, line);
    if (stepped)
      widespan::drawStepped<false>(dst, n, samples, position, step);
    else
      widespan::drawShort<false>(dst, n, samples);
  }
}

struct Random {
  uint32_t state;
  uint32_t next() { return state = state * 1664525u + 1013904223u; }
};

// Random source data: every colour distinct in both bytes, a quarter of the
// texels the colour key.
struct WideSpanTest : ::testing::Test {
  std::array<uint8_t, 16> line{};
  std::array<uint8_t, 256> page{};
  std::array<uint32_t, 256> shades{};
  Random random{12345};

  void SetUp() override {
    if (!vxUseWideSpanKernels(true)) GTEST_SKIP() << "this processor has no wide forms";
    ASSERT_TRUE(vxWideSpansInUse());
  }
  void newSource() {
    for (auto& t : line) t = uint8_t(random.next() >> 24);
    for (auto& c : page) c = random.next() % 4 == 0 ? 0 : uint8_t(random.next() >> 24);
    for (uint32_t c = 0; c < 256; ++c) shades[c] = (random.next() & 0xFFFF0000u) | (c * 0x0101u ^ 0x5A00u);
  }
};

// A row with guards on both sides, the span starting at any alignment.
struct Row {
  static constexpr uint16_t kGuard = 0xDEAD;
  std::vector<uint16_t> pixels;
  int at;
  Row(int n, int offset) : pixels(size_t(n) + 96, kGuard), at(32 + offset) {}
  uint16_t* span() { return pixels.data() + at; }
};

// Every length from 1 to 700 at odd and even alignments, flat and masked,
// against the kernels the drawers would call and the pixel-by-pixel
// definition: one pixel differently drawn fails.
TEST_F(WideSpanTest, SpansEqualTheKernelsAtEveryLengthAndAlignment) {
  for (int n = 1; n <= 700; ++n) {
    newSource();
    const int offset = int(random.next() % 32);
    for (bool masked : {false, true}) {
      SCOPED_TRACE(::testing::Message() << "n " << n << " offset " << offset << (masked ? " masked" : " flat"));
      Row expected(n, offset), drawn(n, offset);
      // The drawers' choice of kernel for a span inside the clip.
      if (n < (masked ? 48 : 64))
        (masked ? maskedTexturedSpanShort : flatTexturedSpanShort)[n](expected.span(), line.data(), page.data(),
                                                                      shades.data());
      else
        (masked ? maskedTexturedSpanLong : flatTexturedSpanLong)[n](expected.span() + n, line.data(), page.data(),
                                                                    shades.data(), 0, spanReciprocal[n]);
      if (n <= kSpanShortMax)
        drawWide(drawn.span(), n, line.data(), page.data(), shades.data(), masked, false, 0, 0);
      else
        drawWide(drawn.span(), n, line.data(), page.data(), shades.data(), masked, true, 0, spanReciprocal[n]);
      ASSERT_EQ(drawn.pixels, expected.pixels);

      // The stepped form from any position and step, as clipped spans use it.
      const uint32_t position = random.next();
      const uint32_t step = random.next() % 3 == 0 ? random.next() % 0x30000 : random.next() % 0x4000;
      Row reference(n, offset), stepped(n, offset);
      uint32_t p = position;
      for (int k = 0; k < n; ++k, p += step) {
        const uint8_t index = page[line[(p >> 16) & 15]];
        if (!masked || index != 0) reference.span()[k] = uint16_t(shades[index]);
      }
      drawWide(stepped.span(), n, line.data(), page.data(), shades.data(), masked, true, position, step);
      ASSERT_EQ(stepped.pixels, reference.pixels) << "position " << position << " step " << step;
    }
  }
}

// Turning the wide forms off is seen by the drawers.
TEST_F(WideSpanTest, TurningTheWideFormsOffIsSeen) {
  EXPECT_FALSE(vxUseWideSpanKernels(false));
  EXPECT_FALSE(vxWideSpansInUse());
  EXPECT_TRUE(vxUseWideSpanKernels(true));
  EXPECT_TRUE(vxWideSpansInUse());
}

#endif

}  // namespace
