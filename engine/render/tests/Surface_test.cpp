/*
 * Fills, converts and blits small surfaces and compares the pixels left in memory, both those that
 * must change and those that must not. The tests share the globals pixelMode and bytesPerPixel,
 * which the fixture puts back to 16-bit values after each test, so a test may switch modes itself.
 * Most colours go in tagged with kConvertedColour, so the expected pixel value is the one written
 * in the call and does not depend on colour conversion.
 */
#include "engine/render/Surface.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "engine/render/ColourTables.h"

namespace {

struct SurfaceFixture : ::testing::Test {
  void SetUp() override {
    vxResetColourFormat();
    vxInitSurfaceMode();
  }
  // Runs even when an ASSERT ends a test early, so a mode set inside a loop does not leak into the
  // next test.
  void TearDown() override {
    pixelMode = kPixelMode16;
    bytesPerPixel = 2;
  }
  // Steps by width rather than pitch, so it holds only for 16-bit pixels in rows without padding.
  static uint16_t at(Surface* s, int x, int y) { return s->pixels16()[y * s->width + x]; }
};

TEST_F(SurfaceFixture, CreationKindsAndSizes) {
  Surface* s = vxCreateSurface(640, 482, kSurfacePixels);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->width, 640);
  EXPECT_EQ(s->pitch, 1280);
  EXPECT_EQ(s->height, 482);
  EXPECT_EQ(s->kind, 0);
  s->pixels()[640 * 482 * 2 - 1] = 1;  // the last pixel byte (617,056-byte block) is ours
  vxFreeSurface(s);
  Surface* mask = vxCreateSurface(33, 7, kSurfaceMask);
  ASSERT_NE(mask, nullptr);
  // One byte per mask pixel, and the odd width is not rounded up.
  EXPECT_EQ(mask->pitch, 33);
  EXPECT_EQ(mask->kind, 1);
  vxFreeSurface(mask);
  EXPECT_EQ(vxCreateSurface(10, 10, 2), nullptr);
  EXPECT_EQ(vxCreateSurface(-1, 10, 0), nullptr);
  // 2^20 * 2^20 is 2^40 pixels, which would wrap to 0 in 32 bits and pass for a tiny request.
  EXPECT_EQ(vxCreateSurface(1 << 20, 1 << 20, 0), nullptr);
}

TEST_F(SurfaceFixture, FillWritesEveryPixelIncludingAnOddLastOne) {
  Surface* s = vxCreateSurface(5, 3, kSurfacePixels);
  // The low byte lands in the top five colour bits: 0xFF >> 3 is 31, and 31 << 10 is 0x7C00.
  vxFillSurface(s, 0x000000FF);
  for (int i = 0; i < 15; ++i) EXPECT_EQ(s->pixels16()[i], 0x7C00) << i;
  vxFillSurface(s, kConvertedColour | 0x1234);  // already a pixel value
  for (int i = 0; i < 15; ++i) EXPECT_EQ(s->pixels16()[i], 0x1234) << i;
  vxFreeSurface(s);
}

TEST_F(SurfaceFixture, FillRectIsInclusiveWithCornersInAnyOrder) {
  Surface* a = vxCreateSurface(16, 8, kSurfacePixels);
  Surface* b = vxCreateSurface(16, 8, kSurfacePixels);
  vxFillSurface(a, kConvertedColour | 0x1111);
  vxFillSurface(b, kConvertedColour | 0x1111);
  vxFillRect(a, 3, 2, 5, 4, kConvertedColour | 0x2222);  // 3 wide: a pair and a single
  vxFillRect(b, 5, 4, 3, 2, kConvertedColour | 0x2222);
  EXPECT_EQ(std::vector<uint16_t>(a->pixels16(), a->pixels16() + 128),
            std::vector<uint16_t>(b->pixels16(), b->pixels16() + 128));
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 16; ++x) {
      const bool inside = x >= 3 && x <= 5 && y >= 2 && y <= 4;
      EXPECT_EQ(at(a, x, y), inside ? 0x2222 : 0x1111) << x << "," << y;
    }
  vxFreeSurface(a);
  vxFreeSurface(b);
}

TEST_F(SurfaceFixture, FillRectNeverWritesOutsideTheSurface) {
  // The surface is laid by hand over a larger block: 16 bytes of header, 4 * 4 * 2 = 32 of pixels,
  // then 64 guard bytes that any overrun would change.
  std::vector<uint8_t> block(16 + 4 * 4 * 2 + 64, 0xAB);
  auto* s = reinterpret_cast<Surface*>(block.data());
  *s = Surface{4, 8, 4, 0};
  vxFillRect(s, 2, 2, 100, 100, kConvertedColour | 0);
  // Starts at column 50 of a surface 4 wide, so no part of the rectangle is inside.
  vxFillRect(s, 50, 0, 60, 3, kConvertedColour | 0);
  for (size_t i = 16 + 32; i < block.size(); ++i) EXPECT_EQ(block[i], 0xAB) << i;
  EXPECT_EQ(at(s, 3, 3), 0);
  EXPECT_EQ(at(s, 1, 1), 0xABAB);
}

// Rows of every start and length up to a few words, in each pixel size, with
// colours whose bytes are equal and unequal: exactly the row's pixels change.
TEST_F(SurfaceFixture, FillRectRowsOfEveryStartAndLengthInEachPixelSize) {
  struct Mode {
    int32_t mode, bytes;
    uint32_t colours[2];
  };
  const Mode modes[] = {{kPixelMode16, 2, {0x1234, 0x0505}}, {kPixelMode32, 4, {0x123456, 0x070707}}, {kPixelMode8, 1, {0x12, 0x34}}};
  for (const Mode& m : modes) {
    pixelMode = m.mode;
    bytesPerPixel = m.bytes;
    constexpr int kWidth = 41;
    Surface* s = vxCreateSurface(kWidth, 2, kSurfacePixels);
    ASSERT_NE(s, nullptr);
    for (uint32_t colour : m.colours)
      for (int left = 0; left < 12; ++left)
        for (int length = 1; left + length <= kWidth; ++length) {
          SCOPED_TRACE(::testing::Message() << m.bytes << "-byte pixels, colour " << colour << ", " << left << "+" << length);
          std::vector<uint8_t> expected(size_t(kWidth) * 2 * m.bytes);
          // 13 is odd, so the byte pattern repeats only after 256 bytes and a write to a wrong
          // place or of a wrong length shows up.
          for (size_t i = 0; i < expected.size(); ++i) expected[i] = uint8_t(i * 13 + 1);
          std::copy(expected.begin(), expected.end(), s->pixels());
          // The span lies in row 1, hence kWidth + x, and its bytes are stored low first: 0x1234
          // becomes 0x34, 0x12.
          for (int x = left; x < left + length; ++x)
            for (int b = 0; b < m.bytes; ++b) expected[size_t(kWidth + x) * m.bytes + b] = uint8_t(colour >> (8 * b));
          vxFillRect(s, left, 1, left + length - 1, 1, kConvertedColour | colour);
          ASSERT_EQ(std::vector<uint8_t>(s->pixels(), s->pixels() + expected.size()), expected);
        }
    // The whole surface as one run.
    vxFillSurface(s, kConvertedColour | m.colours[0]);
    for (int i = 0; i < kWidth * 2; ++i) EXPECT_EQ(vxReadPixel(s, i % kWidth, i / kWidth), kConvertedColour | m.colours[0]);
    vxFreeSurface(s);
  }
}

TEST_F(SurfaceFixture, ConvertsColoursForEachPixelMode) {
  // Each channel drops from 8 bits to 5, so white becomes three fields of 31, 0x7FFF.
  EXPECT_EQ(vxConvertColour(0x00FFFFFF), kConvertedColour | 0x7FFF);
  EXPECT_EQ(vxConvertColour(kConvertedColour | 0x55), kConvertedColour | 0x55);
  pixelMode = kPixelMode32;
  EXPECT_EQ(vxConvertColour(0x00123456), kConvertedColour | 0x123456);
  pixelMode = kPixelMode8;
  ColourList list{};
  list.count = 256;
  list.colours[7] = 0x00FF0000;
  vxSetSystemPalette(&list);
  // No entry matches exactly: entry 7 is 0xFF - 0xF0 = 15 away in one channel, the zeroed entries
  // 240.
  EXPECT_EQ(vxConvertColour(0x00F00000), kConvertedColour | 7);
}

TEST_F(SurfaceFixture, NearestPaletteIndexPrefersTheLowerOfEqualEntries) {
  int32_t entries[256];
  for (int i = 0; i < 256; ++i) entries[i] = 0x00FFFFFF;
  entries[40] = 0x00000010;
  entries[20] = 0x00000030;  // both 16 away from 0x20
  EXPECT_EQ(vxNearestPaletteIndex(0x20, entries), 20);
  // 254 entries match exactly, and the first of them wins.
  EXPECT_EQ(vxNearestPaletteIndex(0x00FFFFFF, entries), 0);
}

TEST_F(SurfaceFixture, BlitToScreenIsClippedToTheFrame) {
  Surface* s = vxCreateSurface(640, 482, kSurfacePixels);
  vxFillSurface(s, kConvertedColour | 0x0F0F);
  // The 64 extra pixels stand where row 480 would begin, so copying the surface's 482 rows
  // unclipped would overwrite them.
  std::vector<uint16_t> frame(640 * 480 + 64, 0xAAAA);
  screenFrame = ScreenFrame{frame.data(), 640, 480, 1, 1280};
  vxBlitSurfaceToScreen(s, 0, 0, 640, 482);
  EXPECT_EQ(frame[640 * 480 - 1], 0x0F0F);
  EXPECT_EQ(frame[640 * 480], 0xAAAA);  // row 480 does not exist

  std::fill(frame.begin(), frame.end(), 0xAAAA);
  // A width of 7 is cut to 6, so columns 10 to 15 change in rows 5 and 6.
  vxBlitSurfaceToScreen(s, 10, 5, 7, 2);  // odd width: the last column stays
  EXPECT_EQ(frame[5 * 640 + 10], 0x0F0F);
  EXPECT_EQ(frame[5 * 640 + 15], 0x0F0F);
  EXPECT_EQ(frame[5 * 640 + 16], 0xAAAA);
  EXPECT_EQ(frame[7 * 640 + 10], 0xAAAA);

  std::fill(frame.begin(), frame.end(), 0xAAAA);
  // Four of these eight columns would overlap the frame, yet a negative start drops the whole
  // blit, unlike vxBlitSurface, which clips it.
  vxBlitSurfaceToScreen(s, -4, 0, 8, 8);  // outside the frame: nothing
  vxBlitSurfaceToScreen(s, 640, 0, 8, 8);
  EXPECT_EQ(std::count(frame.begin(), frame.end(), 0xAAAA), long(frame.size()));
  // Also keeps the global from pointing into the local vector once the test has ended.
  screenFrame.pixels = nullptr;
  vxBlitSurfaceToScreen(s, 0, 0, 8, 8);  // no frame: nothing
  vxFreeSurface(s);
}

TEST_F(SurfaceFixture, BlitSurfaceCopiesAndClips) {
  Surface* dst = vxCreateSurface(8, 6, kSurfacePixels);
  Surface* src = vxCreateSurface(3, 2, kSurfacePixels);
  vxFillSurface(dst, kConvertedColour | 1);
  vxFillSurface(src, kConvertedColour | 2);
  BlitDescriptor d{dst, 2, 1, src};
  vxBlitSurface(&d);
  EXPECT_EQ(at(dst, 2, 1), 2);
  EXPECT_EQ(at(dst, 4, 2), 2);
  EXPECT_EQ(at(dst, 5, 1), 1);
  EXPECT_EQ(at(dst, 2, 3), 1);
  // Only columns 6 and 7 of row 5 exist, so two of the six source pixels land.
  d = {dst, 6, 5, src};  // hangs over the right and bottom edges
  vxBlitSurface(&d);
  EXPECT_EQ(at(dst, 7, 5), 2);
  // Only the source pixel (2, 1) stays visible, at (0, 0), so (1, 0) keeps its old value.
  d = {dst, -2, -1, src};
  vxBlitSurface(&d);
  EXPECT_EQ(at(dst, 0, 0), 2);
  EXPECT_EQ(at(dst, 1, 0), 1);
  Surface* mask = vxCreateSurface(3, 2, kSurfaceMask);
  // The 3 by 2 mask would fit at (0, 4), so clipping cannot be why nothing is drawn.
  d = {dst, 0, 4, mask};  // kinds differ: refused
  vxFillSurface(dst, kConvertedColour | 1);
  vxBlitSurface(&d);
  EXPECT_EQ(at(dst, 0, 4), 1);
  vxFreeSurface(mask);
  vxFreeSurface(src);
  vxFreeSurface(dst);
}

}  // namespace
