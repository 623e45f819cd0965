// Tick profiling with the performance counter, and the random tables every
// behaviour step draws from: four shuffled tables on one shared cursor, so a
// draw costs an increment, a mask and a read.
#include "ProfileRandom.h"

#include <cstdio>
#include <cstring>
#include <utility>

#include "ai/core/coMyGlobals.h"
#include "ai/SarvathAI.h"


// Measures how much of each frame cycle the AI uses and supplies random numbers from prebuilt
// tables. ProfileFrameStart and ProfileFrameEnd bracket a frame and feed two sums, which
// ProfileReport turns into percentages and then clears. InitProfile must run first, because it
// sets the marker for no earlier frame. The draws all move one cursor, so a draw from one table
// also shifts what the others give next.
TProfile Profile;
TRandomTables RandomTables;

namespace {

constexpr int kReportPeriod = 1024;
constexpr int kShufflePasses = 4093;
constexpr int kIndexMask = RANDOM_ENTRIES - 1;

int nextIndex(TRandomTables* r) {
  // Masking after the increment wraps 1023 to 0 and also brings the unmasked starting cursor into
  // range.
  r->Cursor = (r->Cursor + 1) & kIndexMask;
  return r->Cursor;
}

template <class T>
void swapRandomPair(T (&table)[RANDOM_ENTRIES]) {
  const int a = plat::rand15() & kIndexMask;
  const int b = plat::rand15() & kIndexMask;
  std::swap(table[a], table[b]);
}

// The tables are ready before any caller can draw.
[[maybe_unused]] const bool g_tablesBuilt = (InitRandomTables(&RandomTables, plat::tickCount()), true);

}  // namespace

// ---------------------------------------------------------------- profiler

void InitProfile(TProfile* p) {
  std::memset(p, 0, sizeof *p);
  p->ReportCountdown = kReportPeriod;
  p->LastFrameEnd = -1;
}

void ProfileFrameStart(TProfile* p) { p->FrameStart = ProfileCounter(); }

int ProfileFrameEnd(TProfile* p) {
  const uint32_t c = ProfileCounter();
  const int32_t last = p->LastFrameEnd;
  p->PrevFrameEnd = last;
  p->LastFrameEnd = static_cast<int32_t>(c);
  // A cycle runs from one frame end to the next, so the first frame adds none. Unsigned
  // subtraction stays right when the counter wraps.
  if (last != -1) ProfileAdd(p->CycleSum, c - static_cast<uint32_t>(last));
  const uint32_t frame = c - p->FrameStart;
  ProfileAdd(p->FrameSum, frame);
  return static_cast<int32_t>(frame);
}

void ProfileReport(TProfile* p, int x, int y) {
  p->ReportCountdown -= _Timing[TIM_STEP];
  if (p->ReportCountdown > 0) return;
  // A FrameSum of 250 in a CycleSum of 1000 shows 25.00; an empty sum shows 100 instead of
  // dividing by zero.
  const double cycle = p->CycleSum ? p->FrameSum * 100.0 / p->CycleSum : 100.0;
  ScreenTextOut(x, y, "ProfileTime: %.2f    ", cycle);
  for (int i = 0; i < PROFILE_SLOTS; ++i) {
    if (!p->SlotName[i][0]) continue;
    y += 16;
    const double share = p->FrameSum ? p->SlotTotal[i] * 100.0 / p->FrameSum : 100.0;
    ScreenTextOut(x, y, "%.31s: %.2f    ", p->SlotName[i], share);
  }
  p->FrameSum = 0;
  p->CycleSum = 0;
  std::memset(p->SlotTotal, 0, sizeof p->SlotTotal);
  p->ReportCountdown = kReportPeriod;
}

// ---------------------------------------------------------------- random tables

void InitRandomTables(TRandomTables* r, uint32_t seed) {
  plat::srand15(seed);
  for (int i = 0; i < RANDOM_ENTRIES; ++i) {
    // Both ends are reached: entry 0 gives 0 and entry 1023 gives 32768.
    r->Integer[i] = static_cast<uint16_t>(i * 32768 / 1023);
    const int pair = i % 36;
    // The 36 pairs keep two-dice odds: pair 35 gives 5 + 5 + 2 = 12.
    r->Dice[i] = static_cast<uint8_t>(pair / 6 + pair % 6 + 2);
    r->Percent[i] = static_cast<uint8_t>(i % 100);
  }
  for (int i = 0; i < RANDOM_ENTRIES; ++i)
    r->TenThousandths[i] = static_cast<uint16_t>(static_cast<int>(plat::rand15() % 10 + i * 9.765625) % 10000);
  for (int pass = 0; pass < kShufflePasses; ++pass) {
    swapRandomPair(r->Dice);
    swapRandomPair(r->Percent);
    swapRandomPair(r->TenThousandths);
    swapRandomPair(r->Integer);
  }
  r->Cursor = plat::rand15();
}

int RandomInt(TRandomTables* r) { return r->Integer[nextIndex(r)]; }

int RandomIntMod(TRandomTables* r, int n) {
  const int v = RandomInt(r);
  // Zero yields 0, yet the cursor has still moved.
  return n ? v % n : 0;
}

int RandomIntRange(TRandomTables* r, int a, int b) {
  if (a == b) return a;
  const int64_t lo = a < b ? a : b;
  // The difference of two ints can overflow 32 bits. The larger bound is excluded: 10 and 4 give 4
  // to 9.
  const int64_t span = static_cast<int64_t>(b) - a;
  return static_cast<int>(lo + RandomInt(r) % (span < 0 ? -span : span));
}

int RandomByte(TRandomTables* r) { return r->Dice[nextIndex(r)]; }
int RandomByte2(TRandomTables* r) { return r->Percent[nextIndex(r)]; }
int RandomShort(TRandomTables* r) { return r->TenThousandths[nextIndex(r)]; }
