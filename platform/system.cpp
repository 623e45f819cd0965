// Timer, the 15-bit rand and the observable process exit.
#include "Platform.h"

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <mutex>

namespace plat {

namespace {
int64_t (*g_counterSource)() = nullptr;
}  // namespace

void setCounterSource(int64_t (*source)()) { g_counterSource = source; }

int64_t perfCounter() {
  if (g_counterSource) return g_counterSource();
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<int64_t>(ts.tv_sec) * kPerfFrequency + ts.tv_nsec / 100;
}

uint32_t tickCount() {
  if (g_counterSource) return static_cast<uint32_t>(g_counterSource() / (kPerfFrequency / 1000));
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<uint32_t>(static_cast<uint64_t>(ts.tv_sec) * 1000u + ts.tv_nsec / 1'000'000);
}

namespace {
uint32_t g_randState = 1;
ExitHook g_exitHook;
}  // namespace

// A linear congruential generator with the 15-bit range the system assumes.
int rand15() {
  g_randState = g_randState * 214013u + 2531011u;
  return static_cast<int>((g_randState >> 16) & kRandMax);
}

void srand15(uint32_t seed) { g_randState = seed; }

void exitProcess(int code) {
  std::fflush(nullptr);
  if (g_exitHook) g_exitHook(code);
  std::exit(code);
}

void setExitHook(ExitHook hook) { g_exitHook = std::move(hook); }

}  // namespace plat
