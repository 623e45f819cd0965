// Frame-stage timing. One record (824 bytes) holds the begin stamps, the sums
// and the names of 20 sections; the host brackets the frame and its stages,
// the render code its inner stages 8 to 13. A stamp is the performance
// counter's low 32 bits shifted right by 8; every difference is taken with
// 32-bit wrap-around, so long games wrap silently instead of overflowing.
#pragma once

#include <cstddef>
#include <cstdint>

struct vxProfiler {
  static constexpr int kSections = 20;
  static constexpr int kNameSize = 32;
  uint32_t beginStamp[kSections];
  uint32_t frameTimeSum;
  uint32_t frameBeginStamp;
  uint32_t sectionSum[kSections];
  uint32_t lastFrameEnd;      // 0xFFFFFFFF after clearing
  uint32_t previousFrameEnd;
  uint32_t wallTimeSum;       // frame end to frame end
  int32_t reportCountdown;    // 1/1024 s of game time
  char names[kSections][kNameSize];
};
static_assert(sizeof(vxProfiler) == 824);
static_assert(offsetof(vxProfiler, frameTimeSum) == 80);
static_assert(offsetof(vxProfiler, frameBeginStamp) == 84);
static_assert(offsetof(vxProfiler, sectionSum) == 88);
static_assert(offsetof(vxProfiler, lastFrameEnd) == 168);
static_assert(offsetof(vxProfiler, previousFrameEnd) == 172);
static_assert(offsetof(vxProfiler, wallTimeSum) == 176);
static_assert(offsetof(vxProfiler, reportCountdown) == 180);
static_assert(offsetof(vxProfiler, names) == 184);

// The engine's one profiler record: the frame's and the render's sections.
extern vxProfiler renderProfiler;

// The stamp source; tests replace it (null restores the counter).
using ProfilerClock = uint32_t (*)();
void vxSetProfilerClock(ProfilerClock clock);

void vxProfilerInit(vxProfiler* profiler);
void vxProfilerName(vxProfiler* profiler, int section, const char* name);
void vxProfileBegin(vxProfiler* profiler, int section);  // out-of-range sections are ignored
void vxProfileEnd(vxProfiler* profiler, int section);
void vxProfileFrameBegin(vxProfiler* profiler);
void vxProfileFrameEnd(vxProfiler* profiler);

// The report: lowers the countdown by the time step (1/1024 s); once it runs
// out, hands "ProfileTime: ..." and one line per named section to `print`
// (x, y + 16 per line) and clears the sums. Returns the number of lines.
using ProfilerPrint = void (*)(int x, int y, const char* text);
int vxProfileReport(vxProfiler* profiler, int x, int y, int32_t timeStep, ProfilerPrint print);
