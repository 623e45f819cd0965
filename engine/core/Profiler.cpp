/*
 * Adds up stamp differences per section and per frame, and periodically turns the sums into
 * percentages. A frame is bracketed by vxProfileFrameBegin and vxProfileFrameEnd, and each section
 * by its own begin and end in between. vxProfileReport prints and resets the sums once enough game
 * time has passed. Stamps all come from g_clock, so swapping the clock between a begin and its end
 * would make that difference meaningless.
 */
#include "Profiler.h"

#include <cstdio>
#include <cstring>

#include "platform/Platform.h"

vxProfiler renderProfiler = [] {
  vxProfiler p;
  vxProfilerInit(&p);
  return p;
}();

namespace {

// The shift comes before the cut to 32 bits, so counter 0x12345678900 gives stamp 0x23456789.
uint32_t counterStamp() { return static_cast<uint32_t>(static_cast<uint64_t>(plat::perfCounter()) >> 8); }
ProfilerClock g_clock = counterStamp;

constexpr uint32_t kNoFrameEnd = 0xFFFFFFFFu;
constexpr int32_t kReportPeriod = 1024;

bool validSection(const vxProfiler* profiler, int section) {
  return profiler && section >= 0 && section < vxProfiler::kSections;
}

// An empty whole gives 100 instead of a division by zero.
double percent(uint32_t part, uint32_t whole) {
  return whole ? 100.0 * static_cast<double>(part) / static_cast<double>(whole) : 100.0;
}

}  // namespace

void vxSetProfilerClock(ProfilerClock clock) { g_clock = clock ? clock : counterStamp; }

void vxProfilerInit(vxProfiler* profiler) {
  if (!profiler) return;
  std::memset(profiler, 0, sizeof *profiler);
  profiler->reportCountdown = kReportPeriod;
  profiler->lastFrameEnd = kNoFrameEnd;
}

void vxProfilerName(vxProfiler* profiler, int section, const char* name) {
  if (!validSection(profiler, section)) return;
  std::snprintf(profiler->names[section], vxProfiler::kNameSize, "%s", name ? name : "");
}

void vxProfileBegin(vxProfiler* profiler, int section) {
  if (!validSection(profiler, section)) return;
  profiler->beginStamp[section] = g_clock();
}

void vxProfileEnd(vxProfiler* profiler, int section) {
  if (!validSection(profiler, section)) return;
  // Repeated begin and end pairs add up until the next report. Unsigned subtraction survives one
  // wrap: from 0xFFFFFFF0 to 0x10 gives 0x20.
  profiler->sectionSum[section] += g_clock() - profiler->beginStamp[section];
}

void vxProfileFrameBegin(vxProfiler* profiler) {
  if (profiler) profiler->frameBeginStamp = g_clock();
}

void vxProfileFrameEnd(vxProfiler* profiler) {
  if (!profiler) return;
  const uint32_t now = g_clock();
  profiler->previousFrameEnd = profiler->lastFrameEnd;
  profiler->lastFrameEnd = now;
  // The first frame after initialisation has no earlier end, so it adds frame time but no wall
  // time.
  if (profiler->previousFrameEnd != kNoFrameEnd) profiler->wallTimeSum += now - profiler->previousFrameEnd;
  profiler->frameTimeSum += now - profiler->frameBeginStamp;
}

int vxProfileReport(vxProfiler* profiler, int x, int y, int32_t timeStep, ProfilerPrint print) {
  if (!profiler) return 0;
  // With steps of 100 the countdown stands at 24 after ten calls, and the eleventh takes it to -76
  // and reports.
  profiler->reportCountdown -= timeStep;
  if (profiler->reportCountdown > 0) return 0;
  char line[96];
  int lines = 0;
  std::snprintf(line, sizeof line, "ProfileTime: %.2f    ", percent(profiler->frameTimeSum, profiler->wallTimeSum));
  if (print) print(x, y, line);
  ++lines;
  for (int n = 0; n < vxProfiler::kSections; ++n) {
    if (!profiler->names[n][0]) continue;
    // Sections are shares of the frame time, while the first line is the frame time's share of the
    // wall time. Unnamed sections leave no gap, because the row follows `lines`.
    std::snprintf(line, sizeof line, "%.32s: %.2f    ", profiler->names[n],
                  percent(profiler->sectionSum[n], profiler->frameTimeSum));
    if (print) print(x, y + 16 * lines, line);
    ++lines;
  }
  // The stamps and names stay, so the next frame end still measures from the last one.
  profiler->frameTimeSum = profiler->wallTimeSum = 0;
  std::memset(profiler->sectionSum, 0, sizeof profiler->sectionSum);
  profiler->reportCountdown = kReportPeriod;
  return lines;
}
