/*
 * Drives the profiler with a scripted clock, so section sums, frame sums and the percentage report
 * can be checked against exact numbers. The stamps sit in file-level variables because the clock
 * is a plain function pointer, and the report's lines are collected the same way.
 */
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "engine/core/Profiler.h"

namespace {

// Stamps the test hands out one by one.
std::vector<uint32_t> g_stamps;
size_t g_next;
// Yields 0 once the stamps run out, so a test must supply one stamp for each clock read.
uint32_t scriptedClock() { return g_next < g_stamps.size() ? g_stamps[g_next++] : 0; }

struct ScriptedClock {
  explicit ScriptedClock(std::vector<uint32_t> stamps) {
    g_stamps = std::move(stamps);
    g_next = 0;
    vxSetProfilerClock(scriptedClock);
  }
  // Takes the scripted clock out again, so later tests do not read its used-up stamps.
  ~ScriptedClock() { vxSetProfilerClock(nullptr); }
};

std::vector<std::pair<int, std::string>> g_lines;
void collect(int, int y, const char* text) { g_lines.emplace_back(y, text); }

TEST(Profiler, SectionSumsWrapAroundThirtyTwoBits) {
  struct Case {
    uint32_t begin, end, expected;
  };
  // The second case crosses zero: 0x10 - 0xFFFFFFF0 is 0x20 in unsigned 32-bit arithmetic.
  for (const Case c : {Case{100, 350, 250}, Case{0xFFFFFFF0u, 0x10u, 0x20u}, Case{7, 7, 0}}) {
    vxProfiler p;
    vxProfilerInit(&p);
    ScriptedClock clock({c.begin, c.end});
    vxProfileBegin(&p, 19);
    vxProfileEnd(&p, 19);
    EXPECT_EQ(p.sectionSum[19], c.expected) << c.begin << " .. " << c.end;
  }
}

TEST(Profiler, FirstFrameAddsNoWallTimeLaterFramesDo) {
  vxProfiler p;
  vxProfilerInit(&p);
  EXPECT_EQ(p.lastFrameEnd, 0xFFFFFFFFu);
  EXPECT_EQ(p.reportCountdown, 1024);
  // Frames run 10 to 30 and 50 to 90, so frame time is 20 + 40 = 60; wall time is 90 - 30 = 60.
  ScriptedClock clock({10, 30, 50, 90});
  vxProfileFrameBegin(&p);
  vxProfileFrameEnd(&p);
  EXPECT_EQ(p.wallTimeSum, 0u);
  EXPECT_EQ(p.frameTimeSum, 20u);
  vxProfileFrameBegin(&p);
  vxProfileFrameEnd(&p);
  EXPECT_EQ(p.wallTimeSum, 60u) << "frame end to frame end";
  EXPECT_EQ(p.frameTimeSum, 60u) << "sums keep growing without a report";
}

TEST(Profiler, OutOfRangeSectionsChangeNothing) {
  vxProfiler p;
  vxProfilerInit(&p);
  const vxProfiler before = p;
  for (int n : {-1, 20, 1000}) {
    vxProfileBegin(&p, n);
    vxProfileEnd(&p, n);
  }
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(&p), sizeof p),
            std::string(reinterpret_cast<const char*>(&before), sizeof before));
}

TEST(Profiler, ReportWaitsForItsCountdownPrintsNamedSectionsAndClears) {
  vxProfiler p;
  vxProfilerInit(&p);
  vxProfilerName(&p, 0, "ALL");
  vxProfilerName(&p, 8, " Transform");
  p.frameTimeSum = 400;
  p.wallTimeSum = 800;
  p.sectionSum[0] = 400;
  p.sectionSum[8] = 100;
  p.sectionSum[3] = 50;  // unnamed: hidden
  g_lines.clear();
  EXPECT_EQ(vxProfileReport(&p, 5, 40, 1000, collect), 0);
  EXPECT_TRUE(g_lines.empty());
  // 1000 + 24 uses up the countdown of 1024. Frame time prints as a share of wall time, 400 / 800,
  // and sections as a share of frame time, 100 / 400; lines are 16 apart.
  EXPECT_EQ(vxProfileReport(&p, 5, 40, 24, collect), 3);
  ASSERT_EQ(g_lines.size(), 3u);
  EXPECT_EQ(g_lines[0], std::make_pair(40, std::string("ProfileTime: 50.00    ")));
  EXPECT_EQ(g_lines[1], std::make_pair(56, std::string("ALL: 100.00    ")));
  EXPECT_EQ(g_lines[2], std::make_pair(72, std::string(" Transform: 25.00    "))) << "leading blanks kept";
  EXPECT_EQ(p.frameTimeSum, 0u);
  EXPECT_EQ(p.sectionSum[3], 0u);
  EXPECT_EQ(p.reportCountdown, 1024);
  g_lines.clear();
  vxProfileReport(&p, 0, 0, 2000, collect);
  EXPECT_EQ(g_lines[0].second, "ProfileTime: 100.00    ") << "no wall time: 100";
}

}  // namespace
