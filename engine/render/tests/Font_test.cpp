#include "engine/render/Font.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "FontTestFiles.h"
#include "engine/render/ColourTables.h"
#include "testsupport/EngineTestSetUp.h"
#include "testsupport/TestSupport.h"

namespace {

using fonttest::GlyphSpec;

constexpr uint16_t kBackground = 0x0000;

struct FontFixture : ::testing::Test {
  testsupport::ScratchDir dir{"font_test"};
  void SetUp() override {
    ASSERT_TRUE(testsupport::renderCoreReady());
    ASSERT_TRUE(vxBuildBlendTables());
  }
  void TearDown() override {
    for (int s = 0; s < kFontSlots; ++s) vxFreeFont(s);
  }
  int load(int slot, const std::string& bytes, const std::string& name = "f.chr") {
    testsupport::writeFile(dir.file(name), bytes);
    return vxLoadFont(slot, dir.file(name).c_str());
  }
  // A buffer of w x h pixels with a guard row above and below.
  struct Canvas {
    int w, h;
    std::vector<uint16_t> px;
    Canvas(int w_, int h_) : w(w_), h(h_), px(size_t(w_) * (h_ + 2), kBackground) {}
    uint16_t* buffer() { return px.data() + w; }
    uint16_t at(int x, int y) const { return px[size_t(w) * (y + 1) + x]; }
    int changed() const {
      return int(std::count_if(px.begin(), px.end(), [](uint16_t p) { return p != kBackground; }));
    }
    bool guardsClean() const {
      for (int x = 0; x < w; ++x)
        if (px[x] != kBackground || px[size_t(w) * (h + 1) + x] != kBackground) return false;
      return true;
    }
  };
};

TEST_F(FontFixture, PixelConversionPremultipliesAndKeepsFourAlphaBits) {
  struct Case {
    uint8_t b, g, r, a;
    uint16_t colour;
    uint8_t alpha;
  } cases[] = {
      {255, 255, 255, 255, 0x7FFF, 15},
      {0, 0, 0, 0, 0x0000, 0},
      {255, 0, 0, 128, 16, 8},            // blue 255 * 128 / 255 = 128 -> 16
      {0, 0, 255, 16, uint16_t(2 << 10), 1},  // red 16 -> 2
      {200, 100, 50, 0, 0x0000, 0},       // invisible pixels carry no colour
      {255, 255, 255, 15, 0x0421, 0},     // alpha below 16 gives level 0
  };
  for (const Case& c : cases) {
    const uint8_t file[4] = {c.b, c.g, c.r, c.a};
    uint16_t colour = 0xFFFF;
    uint8_t alpha = 0xFF;
    vxConvertGlyphPixels(file, &colour, &alpha, 1);
    EXPECT_EQ(colour, c.colour) << int(c.b) << "," << int(c.g) << "," << int(c.r) << "," << int(c.a);
    EXPECT_EQ(alpha, c.alpha);
  }
}

TEST_F(FontFixture, CharacterMapAndKeyToChar) {
  EXPECT_EQ(charMap[65], 33);
  EXPECT_EQ(charMap[31], 0);
  EXPECT_EQ(charMap[255], 223);
  struct Case {
    int key, ch;
  } cases[] = {
      {0x20, 0},           // the space types nothing printable
      {0x41, 'a'},         // the first character the key types
      {0x141, 'A'},        // with Shift
      {0x31, '1'},
      {0x131, '!'},
      {0xBD, '-'},
      {0x1BA, ':'},
      {0x0D, 0},           // Return
      {0x7B, 0},           // F12 types nothing
  };
  for (const Case& c : cases) EXPECT_EQ(vxKeyToChar(c.key), c.ch) << std::hex << c.key;
}

TEST_F(FontFixture, LoadCountsGlyphsAndRefusesBadFiles) {
  testsupport::EngineLogRecord log;
  ASSERT_EQ(load(0, fonttest::uniformFont(224, 8, 10)), 0);
  ASSERT_NE(fontSlots[0], nullptr);
  EXPECT_EQ(fontSlots[0]->count, 224);
  EXPECT_EQ(vxLoadFont(0, dir.file("missing.chr").c_str()), 1);
  EXPECT_EQ(fontSlots[0]->count, 224);  // a failed load keeps the old font

  const std::string good = fonttest::uniformFont(3, 4, 4);
  std::string hugeCount = good, badSize = good;
  hugeCount[3] = 0x40;  // 0x40000003 glyphs
  badSize[4] = char(0xFF), badSize[7] = char(0xFF);  // width -1
  const std::string bad[] = {"", "\x01\x00", good.substr(0, good.size() - 1), good.substr(0, 12), hugeCount,
                             badSize, fonttest::uniformFont(0, 1, 1)};
  for (const std::string& b : bad) {
    EXPECT_EQ(load(0, b), 1) << b.size();
    EXPECT_EQ(fontSlots[0]->count, 224);
  }
  EXPECT_EQ(log.count("Error vxLoadFont"), 7);
}

TEST_F(FontFixture, TextWidthSharesOneColumnBetweenGlyphs) {
  ASSERT_EQ(load(1, fonttest::uniformFont(224, 8, 10)), 0);
  EXPECT_EQ(vxTextWidth("AB", 1), 14);
  EXPECT_EQ(vxTextWidth("", 1), 0);
  EXPECT_EQ(vxTextWidth("A", 1), 7);
  // Characters beyond the font's glyphs take no room and draw nothing.
  ASSERT_EQ(load(2, fonttest::uniformFont(40, 8, 10)), 0);
  EXPECT_EQ(vxTextWidth("A~", 2), 7);  // '~' is glyph 94
  EXPECT_EQ(vxTextWidth("(G", 2), 14);  // glyphs 8 and 39, the last one
  Canvas c(64, 20);
  vxDrawText(64, 20, c.buffer(), 0, 0, "~H\xFF", 2);
  EXPECT_EQ(c.changed(), 0);
}

TEST_F(FontFixture, LineStopsAtTheHeightLimitAndTheRightEdge) {
  // Glyph 0 (the space) is 12 high, the letters 4 high.
  std::vector<GlyphSpec> glyphs(224, GlyphSpec{5, 4, 255, 255, 255, 255});
  glyphs[0] = {5, 12, 0, 0, 0, 0};
  ASSERT_EQ(load(0, fonttest::chrFile(glyphs)), 0);
  struct Case {
    int y, limit;
    int changed;
  } limits[] = {
      {8, 20, 3 * 20},  // 8 + 12 = 20 reaches the limit
      {0, 12, 0},
      {0, 13, 3 * 20},
      {7, 20, 3 * 20},
  };
  for (const Case& k : limits) {
    Canvas c(40, 30);
    vxDrawText(40, k.limit, c.buffer(), 0, k.y, "AAA", 0);
    EXPECT_EQ(c.changed(), k.y + 12 >= k.limit ? 0 : 52) << k.y << " " << k.limit;
  }
  // Three 5-wide glyphs advancing 4: x = 0, 4, 8; a pitch of 13 stops the third.
  Canvas narrow(13, 20);
  vxDrawText(13, 20, narrow.buffer(), 0, 0, "AAA", 0);
  EXPECT_EQ(narrow.changed(), 9 * 4);  // columns 0..8: the first two glyphs
  EXPECT_EQ(narrow.at(8, 0), 0x7FFF);
  EXPECT_TRUE(narrow.guardsClean());
}

TEST_F(FontFixture, TextIsClippedAtTheLeftTopAndTheLimit) {
  std::vector<GlyphSpec> glyphs(224, GlyphSpec{6, 6, 255, 255, 255, 255});
  glyphs[0] = {6, 2, 0, 0, 0, 0};  // a short space: tall letters test the limit themselves
  ASSERT_EQ(load(0, fonttest::chrFile(glyphs)), 0);
  Canvas c(20, 8);
  vxDrawText(20, 8, c.buffer(), -3, -2, "AB", 0);
  EXPECT_TRUE(c.guardsClean());
  EXPECT_EQ(c.at(0, 0), 0x7FFF);
  EXPECT_EQ(c.changed(), (3 + 5) * 4);  // columns 0..7, rows 0..3
  Canvas low(20, 8);
  vxDrawText(20, 8, low.buffer(), 0, 5, "A", 0);  // rows 5..10 cut at the limit 8
  EXPECT_TRUE(low.guardsClean());
  EXPECT_EQ(low.changed(), 6 * 3);
}

TEST_F(FontFixture, WordWrapPlacesWordsAndEndsOnCharactersThatFitNowhere) {
  ASSERT_EQ(load(0, fonttest::uniformFont(224, 5, 6)), 0);  // advance 4 for every character
  struct Case {
    const char* text;
    int left, box, pitch;
    int lastY;
  } cases[] = {
      {"AA AA", 0, 40, 100, 0},        // 8 + 4 + 8 fits in 40
      {"AA AA", 0, 15, 100, 10},       // the second word wraps
      {"AAAAAA", 2, 10, 100, 10},      // too wide even at the start: a new line at once
      {"AAAA AA", 0, 100, 13, 20},     // the right edge cuts the word: the rest goes on below
      {"AA", 20, 40, 22, 0},           // fits no line at all: the text ends
      {"", 0, 10, 100, 0},
  };
  for (const Case& k : cases) {
    Canvas c(k.pitch, 60);
    const int y = vxDrawTextWrapped(k.pitch, 60, c.buffer(), k.left, 0, k.box, 10, k.text, 0, 1);
    EXPECT_EQ(y, k.lastY) << k.text << " box " << k.box;
    EXPECT_TRUE(c.guardsClean());
    Canvas m(k.pitch, 60);
    EXPECT_EQ(vxDrawTextWrapped(k.pitch, 60, m.buffer(), k.left, 0, k.box, 10, k.text, 0, 0), k.lastY);
    EXPECT_EQ(m.changed(), 0);  // measuring draws nothing
  }
  // A wrapped word lands at the left x of its new line.
  Canvas c(100, 40);
  vxDrawTextWrapped(100, 40, c.buffer(), 3, 0, 15, 10, "AA AA", 0, 1);
  EXPECT_EQ(c.at(3, 10), 0x7FFF);
  EXPECT_EQ(c.at(2, 10), kBackground);
  // A line below the limit is measured but not drawn.
  Canvas cut(100, 14);
  EXPECT_EQ(vxDrawTextWrapped(100, 14, cut.buffer(), 0, 0, 15, 10, "AA AA", 0, 1), 10);
  EXPECT_EQ(cut.changed(), 2 * 5 * 6 - 6);  // the first line only
  EXPECT_TRUE(cut.guardsClean());
}

TEST_F(FontFixture, FrameRectanglesFollowTheTileSizes) {
  // Tiles: glyph 0 is 7 x 9, 2 (right top) 5 x 6, 7 (right bottom) 4 x 3, 9 is 2 x 5, the rest 3 x 3.
  std::vector<GlyphSpec> glyphs(16, GlyphSpec{3, 3, 255, 255, 255, 255});
  glyphs[0] = {7, 9, 255, 255, 255, 255};
  glyphs[2] = {5, 6, 255, 255, 255, 255};
  glyphs[7] = {4, 3, 255, 255, 255, 255};
  glyphs[9] = {2, 5, 255, 255, 255, 255};
  ASSERT_EQ(load(1, fonttest::chrFile(glyphs)), 0);
  Canvas c(200, 120);
  VxRect inner{}, tr{}, br{}, title{};
  EXPECT_EQ(vxDrawFrame(0, 200, c.buffer(), 10, 20, 100, 50, 1, 0, 0, &inner, &tr, &br, &title), 37);
  EXPECT_EQ((std::vector<int>{inner.left, inner.top, inner.right, inner.bottom}), (std::vector<int>{17, 29, 105, 65}));
  EXPECT_EQ((std::vector<int>{tr.left, tr.top, tr.right, tr.bottom}), (std::vector<int>{105, 20, 110, 26}));
  EXPECT_EQ((std::vector<int>{br.left, br.top, br.right, br.bottom}), (std::vector<int>{105, 67, 110, 70}));
  EXPECT_EQ((std::vector<int>{title.left, title.top, title.right, title.bottom}), (std::vector<int>{17, 20, 105, 37}));
  // Other modes take the left column's tiles: glyph 0 for the corner sizes, 9 for the bottom.
  EXPECT_EQ(vxDrawFrame(1, 200, c.buffer(), 10, 20, 100, 50, 1, 0, 0, &inner, &tr, &br, &title), 37);
  EXPECT_EQ(inner.right, 103);
  EXPECT_EQ((std::vector<int>{br.left, br.top, br.right, br.bottom}), (std::vector<int>{103, 65, 110, 70}));
  EXPECT_TRUE(c.guardsClean());
  // The fill covers the inner area.
  EXPECT_EQ(c.at(60, 40), 0x7FFF);
}

TEST_F(FontFixture, DiscBlendsEachPixelOnce) {
  Canvas c(16, 16);
  std::vector<uint8_t> coverage(16 * 16, 0);
  vxDrawDisc(16, c.buffer(), 8, 8, 2, 255, 255, 255, 0, 0, 16, 15, 8, coverage.data(), 16);
  const uint16_t once = static_cast<uint16_t>(blendScaleTable[blendSplitTable[kBackground] | 8] + 0x7FFF);
  int blended = 0;
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x) {
      const bool inside = y >= 7 && y <= 9 && x >= 6 && x <= 9;
      EXPECT_EQ(c.at(x, y), inside ? once : kBackground) << x << "," << y;
      blended += coverage[y * 16 + x];
    }
  EXPECT_EQ(blended, 12);
  // Clipping: the right clip column is never drawn, the bottom row is.
  Canvas k(16, 16);
  std::fill(coverage.begin(), coverage.end(), 0);
  vxDrawDisc(16, k.buffer(), 8, 8, 5, 255, 255, 255, 4, 4, 8, 8, 15, coverage.data(), 16);
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x)
      if (k.at(x, y) != kBackground) {
        EXPECT_TRUE(x >= 4 && x < 8 && y >= 4 && y <= 8) << x << "," << y;
      }
  EXPECT_EQ(k.at(7, 8), k.at(5, 5));
  EXPECT_NE(k.at(7, 8), kBackground);
  EXPECT_TRUE(k.guardsClean());
}

}  // namespace
