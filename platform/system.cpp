// Timer, the 15-bit rand and the observable process exit.
#include "Platform.h"

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <mutex>
#include <utility>

namespace plat {

namespace {
// While set, this replaces the monotonic clock for both perfCounter and tickCount, so the two stay
// in step.
int64_t (*g_counterSource)() = nullptr;
}  // namespace

void setCounterSource(int64_t (*source)()) { g_counterSource = source; }

// Counts in steps of 100 ns: at 10 MHz, 2 s and 500 ns give 20000005.
int64_t perfCounter() {
  if (g_counterSource) return g_counterSource();
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<int64_t>(ts.tv_sec) * kPerfFrequency + ts.tv_nsec / 100;
}

// Milliseconds cut to 32 bits, which wrap to 0 after about 49.7 days; take differences in unsigned
// arithmetic.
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
  // Unsigned overflow wraps, which the generator relies on. From state 1 the next state is
  // 2745024, and its upper half gives 41.
  g_randState = g_randState * 214013u + 2531011u;
  return static_cast<int>((g_randState >> 16) & kRandMax);
}

void srand15(uint32_t seed) { g_randState = seed; }

// Output is flushed before the hook runs, so it is written even if the hook does not return. If it
// does return, the process still ends here.
void exitProcess(int code) {
  std::fflush(nullptr);
  if (g_exitHook) g_exitHook(code);
  std::exit(code);
}

void setExitHook(ExitHook hook) { g_exitHook = std::move(hook); }

namespace {
uint8_t g_keyState[256];
EventPump g_eventPump;

int genericOf(int vk) {
  switch (vk) {
    case kVkLShift: case kVkRShift: return kVkShift;
    case kVkLControl: case kVkRControl: return kVkControl;
    case kVkLMenu: case kVkRMenu: return kVkMenu;
    default: return -1;
  }
}
}  // namespace

uint8_t* keyState() { return g_keyState; }

// The generic code follows both sides: releasing left Shift while right Shift is held leaves
// kVkShift down. This needs each right code to be the left one plus 1.
void setKeyDown(int vk, bool down) {
  if (vk < 0 || vk > 255) return;
  g_keyState[vk] = down ? 0x80 : 0;
  const int generic = genericOf(vk);
  if (generic < 0) return;
  const int left = generic == kVkShift ? kVkLShift : generic == kVkControl ? kVkLControl : kVkLMenu;
  const bool either = (g_keyState[left] | g_keyState[left + 1]) & 0x80;
  g_keyState[generic] = either ? 0x80 : 0;
}

void setEventPump(EventPump pump) { g_eventPump = std::move(pump); }
void pumpEvents() {
  if (g_eventPump) g_eventPump();
}

}  // namespace plat
