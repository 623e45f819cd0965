/*
 * Checks a viewport from creation through clearing, rendering and blitting to saving as PCX,
 * mostly by reading back pixels of its surface, and the PCX run encoder on its own. The clear
 * callback, render stages and profiler clock installed here are plain functions that cannot
 * capture anything, so they report through globals. Clock, stages, screen frame and allocation
 * limit are engine-wide, so a test that sets one resets it before it ends.
 */
#include <cstring>
#include <limits>

#include "ScapeTestEnv.h"

namespace {

using ViewportTest = ScapeTest;

std::vector<uint8_t> encode(const std::vector<uint8_t>& row) {
  std::vector<uint8_t> out(2 * row.size());
  out.resize(vxEncodePcxRun(row.data(), static_cast<int>(row.size()), out.data()));
  return out;
}

TEST(PcxRun, EncodesRunsAndSingleBytes) {
  // A byte with both top bits set is a count, 0xC0 plus a length of at most 63, and the byte after
  // it is the value. So a lone 0xC5 needs the prefix 0xC1, while a lone 0x3F goes out as it is.
  // 126 equal bytes split into two runs of 63, each opened by 0xFF.
  const struct {
    std::vector<uint8_t> row, encoded;
  } cases[] = {
      {std::vector<uint8_t>(64, 0x21), {0xFF, 0x21, 0x21}},  // a run of 63 and a single byte
      {{0xC5}, {0xC1, 0xC5}},
      {{0x3F}, {0x3F}},
      {{1, 2, 2, 3}, {1, 0xC2, 2, 3}},
      {std::vector<uint8_t>(126, 0xC0), {0xFF, 0xC0, 0xFF, 0xC0}},
      {{0xFF, 0xFE}, {0xC1, 0xFF, 0xC1, 0xFE}},  // worst case: twice the row
  };
  for (const auto& c : cases) EXPECT_EQ(encode(c.row), c.encoded);
}

int g_callbackCalls = 0;
void countingClear(Surface* surface, Viewport* viewport) {
  ++g_callbackCalls;
  vxFillSurface(surface, kConvertedColour | 0x1234);
  (void)viewport;
}

uint16_t pixel(Viewport* v, int x, int y) { return vxViewportSurface(v)->pixels16()[y * v->width + x]; }

TEST_F(ViewportTest, CreationAndClearByPictureCallbackOrColour) {
  Viewport* v = vxCreateViewport(3, 40, 30);
  ASSERT_NE(v, nullptr);
  Surface* s = vxViewportSurface(v);
  EXPECT_EQ(s->width, 40);
  EXPECT_EQ(s->height, 32);
  EXPECT_EQ(v->clearFlag, 1);
  EXPECT_EQ(v->clipRight, 39);
  EXPECT_EQ(v->clipBottom, 29);
  EXPECT_EQ(pixel(v, 39, 29), 0);

  v->clearColour = kConvertedColour | 0x7C00;
  vxClearViewport(v);
  EXPECT_EQ(pixel(v, 5, 5), 0x7C00);

  vxViewportSetBackground(v, nullptr, countingClear);
  vxClearViewport(v);
  EXPECT_EQ(g_callbackCalls, 1);
  EXPECT_EQ(pixel(v, 5, 5), 0x1234);

  // 32 rows, not 30: the picture has the size of the surface, spare rows included.
  Surface* picture = vxCreateSurface(40, 32, kSurfacePixels);
  vxFillSurface(picture, kConvertedColour | 0x03E0);
  vxViewportSetBackground(v, picture, nullptr);
  vxViewportSetBackground(v, nullptr, countingClear);  // keeps the picture
  vxClearViewport(v);
  EXPECT_EQ(g_callbackCalls, 1) << "the picture wins over the callback";
  EXPECT_EQ(pixel(v, 5, 5), 0x03E0);
  vxFreeViewport(v);  // frees the picture too
}

TEST_F(ViewportTest, RefusedOrImpossibleSurfacesLeaveNoViewportBehind) {
  constexpr int32_t kMax = std::numeric_limits<int32_t>::max();
  const struct {
    const char* what;
    int32_t width, height;
    // With 1 the first allocation succeeds and the next one fails, so creation has to give back
    // what it already holds.
    int granted;  // allocations let through (-1: all)
    // The impossible sizes expect no such line. With the two spare rows added, kMax and kMax - 1
    // overflow int32_t; kMax - 2 just fits, and there the size of the surface itself is the
    // obstacle.
    int refusals;  // "Error vxAlloc" lines
  } cases[] = {
      {"the surface is refused", 64, 48, 1, 1},
      {"no room for the two spare rows", 64, kMax, -1, 0},
      {"one row short of the limit", 1, kMax - 1, -1, 0},
      {"the largest height, a surface too large", 1, kMax - 2, -1, 0},
      {"the widest viewport", kMax, 1, -1, 0},
  };
  for (const auto& c : cases) {
    LogRecorder log;
    const int64_t live = vxLiveBlockCount();
    vxFailAllocAfter(c.granted);
    EXPECT_EQ(vxCreateViewport(0, c.width, c.height), nullptr) << c.what;
    vxFailAllocAfter(-1);
    EXPECT_EQ(vxLiveBlockCount(), live) << c.what;
    EXPECT_EQ(log.count("Error vxAlloc"), c.refusals) << c.what;
  }
  Viewport* v = vxCreateViewport(0, 8, 8);
  EXPECT_NE(v, nullptr) << "allocation works again";
  vxFreeViewport(v);
}

TEST_F(ViewportTest, OversizedPictureIsNeverCopied) {
  Viewport* v = vxCreateViewport(0, 16, 16);
  v->clearColour = kConvertedColour | 0x0011;
  // 64 x 64 does not match the 16 x 18 surface, so the clear falls back to the colour. The
  // viewport still owns the picture and frees it.
  vxViewportSetBackground(v, vxCreateSurface(64, 64, kSurfacePixels), nullptr);
  vxClearViewport(v);
  EXPECT_EQ(pixel(v, 3, 3), 0x0011);
  vxFreeViewport(v);
}

TEST_F(ViewportTest, BottomBandClearStaysInsideTheSurface) {
  Viewport* v = vxCreateViewport(0, 64, 480);
  v->clearColour = kConvertedColour | 0x0001;
  // With 0 only a band at the bottom is cleared: it starts at row 470 - messageWindowHeight and
  // runs to the last view row, 479.
  vxClearViewportPart(v, 0);
  EXPECT_EQ(pixel(v, 0, 470 - engineProcess.messageWindowHeight - 1), 0);
  EXPECT_EQ(pixel(v, 63, 470 - engineProcess.messageWindowHeight), 1);
  EXPECT_EQ(pixel(v, 0, 479), 1);
  // Index 480 * 64 is the first pixel of row 480, just past the view.
  EXPECT_EQ(vxViewportSurface(v)->pixels16()[480 * 64], 0) << "the spare rows are left alone";
  vxFreeViewport(v);
  Viewport* small = vxCreateViewport(0, 8, 100);  // the band lies below this view
  small->clearColour = kConvertedColour | 0x0001;
  vxClearViewportPart(small, 0);
  EXPECT_EQ(pixel(small, 0, 99), 0);
  vxClearViewportPart(small, 1);
  EXPECT_EQ(pixel(small, 0, 99), 1);
  vxFreeViewport(small);
}

std::vector<std::string> g_stageLog;
// A clock that advances one unit per reading: a bracketed section adds exactly 1.
uint32_t g_ticks;
uint32_t countingClock() { return ++g_ticks; }
// Logs the sum of section 8 as it stands while the stage runs. The section is still open then, so
// the first render must show the old sum and the second one unit more.
void recordTransform(Viewport*, int mode) {
  g_stageLog.push_back("transform " + std::to_string(mode) + " " + std::to_string(renderProfiler.sectionSum[8]));
}
void recordMakeFace(Viewport*, int mode) { g_stageLog.push_back("makeface " + std::to_string(mode)); }
void recordDoDraw(Viewport*, int mode) { g_stageLog.push_back("dodraw " + std::to_string(mode)); }

TEST_F(ViewportTest, RenderDriverRunsThreeStagesInTheirSections) {
  Viewport* v = vxCreateViewport(0, 32, 32);
  RenderStages stages;
  stages.transform = recordTransform;
  stages.makeFace = recordMakeFace;
  stages.doDraw = recordDoDraw;
  vxSetRenderStages(stages);
  const uint32_t frame = engineProcess.renderFrameNumber;
  vxSetProfilerClock(countingClock);
  const vxProfiler before = renderProfiler;
  g_stageLog.clear();
  vxRenderViewport(v);
  vxRenderViewport(v);
  EXPECT_EQ(engineProcess.renderFrameNumber, frame + 2);
  const std::string first = "transform 3 " + std::to_string(before.sectionSum[8]);
  EXPECT_EQ(g_stageLog, (std::vector<std::string>{first, "makeface 1", "dodraw 2",
                                                   "transform 3 " + std::to_string(before.sectionSum[8] + 1),
                                                   "makeface 1", "dodraw 2"}));
  for (int section : {8, 12, 13}) EXPECT_EQ(renderProfiler.sectionSum[section], before.sectionSum[section] + 2);
  g_stageLog.clear();
  vxRenderViewportPlain(v);
  EXPECT_EQ(engineProcess.renderFrameNumber, frame + 3);
  EXPECT_EQ(g_stageLog[1], "makeface 3");
  EXPECT_EQ(g_stageLog[2], "dodraw 0");
  EXPECT_EQ(renderProfiler.sectionSum[8], before.sectionSum[8] + 2) << "the plain render has no sections";
  vxSetProfilerClock(nullptr);
  vxSetRenderStages({});
  vxFreeViewport(v);
}

TEST_F(ViewportTest, BlitCopiesTheViewRowsClippedToTheScreen) {
  std::vector<uint16_t> frame(100 * 50, 0xAAAA);
  screenFrame = {frame.data(), 100, 50, 1, 200};
  Viewport* v = vxCreateViewport(0, 40, 20);
  vxFillSurface(vxViewportSurface(v), kConvertedColour | 0x0005);
  vxBlitViewport(v, 70, 40);  // 30 columns and 10 rows fit
  int copied = 0;
  for (uint16_t p : frame) copied += p == 5;
  EXPECT_EQ(copied, 30 * 10);
  EXPECT_EQ(frame[40 * 100 + 70], 5);
  EXPECT_EQ(frame[39 * 100 + 70], 0xAAAA);
  std::fill(frame.begin(), frame.end(), 0xAAAA);
  vxBlitViewport(v, 0, 0);
  copied = 0;
  for (uint16_t p : frame) copied += p == 5;
  EXPECT_EQ(copied, 40 * 20) << "the two spare rows are not shown";
  // The frame vector dies with this test, so the engine must not keep a pointer to it.
  screenFrame.pixels = nullptr;
  vxFreeViewport(v);
}

TEST_F(ViewportTest, PcxFileHeaderRowsAndPalette) {
  Viewport* v = vxCreateViewport(0, 8, 4);
  Surface* s = vxViewportSurface(v);
  std::memset(s->pixels(), 0x11, size_t(s->pitch) * s->height);
  ColourList palette{256, {}};
  // Red sits in the lowest byte, then green, then blue: entry 200 is red 200, green 55, blue 7, as
  // read back from the file below.
  for (int i = 0; i < 256; ++i) palette.colours[i] = i | (255 - i) << 8 | 7 << 16;
  vxSetSystemPalette(&palette);
  ASSERT_EQ(vxSavePcx(v, path("shot.pcx").c_str()), 0);
  const std::vector<uint8_t> f = readBytes(path("shot.pcx"));
  // 128 header bytes, six surface rows of two bytes each, the marker byte 12 and 256 palette
  // entries of three bytes. Each row is eight equal bytes and so packs into the pair 0xC8, 0x11.
  ASSERT_EQ(f.size(), 128u + 6 * 2 + 1 + 768);
  EXPECT_EQ(std::vector<uint8_t>(f.begin(), f.begin() + 4), (std::vector<uint8_t>{10, 5, 1, 8}));
  EXPECT_EQ(f[8], 7);   // x max
  EXPECT_EQ(f[10], 5);  // y max: the surface has two spare rows
  EXPECT_EQ(f[12], 100);
  EXPECT_EQ(f[65], 1);
  EXPECT_EQ(f[66], 8);
  EXPECT_EQ(f[68], 1);
  EXPECT_EQ(f[128], 0xC8);
  EXPECT_EQ(f[129], 0x11);
  EXPECT_EQ(f[140], 12);
  EXPECT_EQ(f[141 + 3 * 200], 200);
  EXPECT_EQ(f[142 + 3 * 200], 55);
  EXPECT_EQ(f[143 + 3 * 200], 7);
  EXPECT_EQ(vxSavePcx(v, path("no/dir/x.pcx").c_str()), -1);
  vxFreeViewport(v);
}

}  // namespace
