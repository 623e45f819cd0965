// The profiler record and the shuffled random tables of the AI.
#pragma once

#include <cstdint>

#include "AIRecords.h"
#include "platform/Platform.h"

struct TProfile {
  uint32_t SlotStart[20];
  int32_t FrameSum;
  uint32_t FrameStart;
  int32_t SlotTotal[20];
  int32_t LastFrameEnd;                          // -1 = none yet
  int32_t PrevFrameEnd;
  int32_t CycleSum;
  int32_t ReportCountdown;                       // 1/1024 s of game time
  char SlotName[20][32];                         // empty = slot not used
};
static_assert(sizeof(TProfile) == 0x338);
static_assert(offsetof(TProfile, SlotStart) == 0x0);
static_assert(offsetof(TProfile, FrameSum) == 0x50);
static_assert(offsetof(TProfile, FrameStart) == 0x54);
static_assert(offsetof(TProfile, SlotTotal) == 0x58);
static_assert(offsetof(TProfile, LastFrameEnd) == 0xA8);
static_assert(offsetof(TProfile, PrevFrameEnd) == 0xAC);
static_assert(offsetof(TProfile, CycleSum) == 0xB0);
static_assert(offsetof(TProfile, ReportCountdown) == 0xB4);
static_assert(offsetof(TProfile, SlotName) == 0xB8);

struct TRandomTables {
  int32_t Cursor;                                // masked with 0x3FF before use
  uint16_t Integer[1024];                        // 0 .. 32768
  uint8_t Dice[1024];                            // two-dice sums 2 .. 12
  uint8_t Percent[1024];                         // 0 .. 99
  uint16_t TenThousandths[1024];                 // 0 .. 9999
};
static_assert(sizeof(TRandomTables) == 0x1804);
static_assert(offsetof(TRandomTables, Cursor) == 0x0);
static_assert(offsetof(TRandomTables, Integer) == 0x4);
static_assert(offsetof(TRandomTables, Dice) == 0x804);
static_assert(offsetof(TRandomTables, Percent) == 0xC04);
static_assert(offsetof(TRandomTables, TenThousandths) == 0x1004);

constexpr int PROFILE_SLOTS = 20;
constexpr int RANDOM_ENTRIES = 1024;

// The library's own instances.
extern TProfile Profile;
extern TRandomTables RandomTables;

void InitProfile(TProfile* p);

// The counter as the profile keeps it. The slot calls come several times per
// unit and tick: they are inline.
inline uint32_t ProfileCounter() { return static_cast<uint32_t>(plat::perfCounter()) >> 8; }

// The sums run as long as the game and nothing clears them but the report:
// they wrap as 32-bit counter values do.
inline void ProfileAdd(int32_t& sum, uint32_t amount) { sum = static_cast<int32_t>(static_cast<uint32_t>(sum) + amount); }

inline void ProfileStart(TProfile* p, int slot) {
  if (slot < 0 || slot >= PROFILE_SLOTS) return;
  p->SlotStart[slot] = ProfileCounter();
}

inline void ProfileStop(TProfile* p, int slot) {
  if (slot < 0 || slot >= PROFILE_SLOTS) return;
  ProfileAdd(p->SlotTotal[slot], ProfileCounter() - p->SlotStart[slot]);
}

// ProfileStop of one slot and ProfileStart of the next on one counter reading:
// steps timed back to back share their boundary.
inline void ProfileSwitch(TProfile* p, int stopSlot, int startSlot) {
  const bool stop = stopSlot >= 0 && stopSlot < PROFILE_SLOTS, start = startSlot >= 0 && startSlot < PROFILE_SLOTS;
  if (!stop && !start) return;
  const uint32_t c = ProfileCounter();
  if (stop) ProfileAdd(p->SlotTotal[stopSlot], c - p->SlotStart[stopSlot]);
  if (start) p->SlotStart[startSlot] = c;
}
void ProfileFrameStart(TProfile* p);
int ProfileFrameEnd(TProfile* p);
void ProfileReport(TProfile* p, int x, int y);

// Builds and shuffles the tables from the standard generator seeded with seed.
void InitRandomTables(TRandomTables* r, uint32_t seed);
int RandomInt(TRandomTables* r);
int RandomIntMod(TRandomTables* r, int n);
int RandomIntRange(TRandomTables* r, int a, int b);
int RandomByte(TRandomTables* r);
int RandomByte2(TRandomTables* r);
int RandomShort(TRandomTables* r);

// The same draws from the library's own tables.
inline int RandomInt() { return RandomInt(&RandomTables); }
inline int RandomIntMod(int n) { return RandomIntMod(&RandomTables, n); }
inline int RandomIntRange(int a, int b) { return RandomIntRange(&RandomTables, a, b); }
inline int RandomByte() { return RandomByte(&RandomTables); }
inline int RandomByte2() { return RandomByte2(&RandomTables); }
inline int RandomShort() { return RandomShort(&RandomTables); }
