// Two passes a tick: the first counts the timers down, loads the guns and
// starts or ends tasks; the second runs each slot's state. The engine fires a
// slot in state 4 and marks it 6; the next pass books the shot and ends it.
#include "GunSlots.h"

#include <algorithm>
#include <cstring>
#include <iterator>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "ai/combat/Gunnery.h"
#include "ai/combat/Spotting.h"
#include "ai/combat/TargetChoice.h"
#include "ai/core/MainLoopAI.h"
#include "ai/units/MoveUnits.h"
#include "ai/world/Language.h"

namespace {

// Takes each gun slot of the current unit from an order to a finished shot. An order waits until
// the gun is loaded, then the slot is accepted, laid until OnTarget is reported, and aimed once
// StartGunTask has written its aim words. After firing, bookShot unloads the gun and updates
// counters, skills and threat memory, and endTask frees the slot. UpdateRemoteGunSlots takes a
// shorter way without loading, laying or booking. Halt request, state request and drive mode are
// shared by all slots of a unit.
constexpr int kSlots = UNIT_GUN_SLOTS;
constexpr int32_t kRecentFire = 5120;
constexpr int32_t kRecentFireMg = 1024;
constexpr int32_t kPointAimTime = 1024;
constexpr int kLoaderStation = 1, kGunnerStation = 2, kRadioStation = 3;
constexpr int kLoaderSkill = 3, kGunnerSkill = 1;

bool isPlayer(const TUnit& u) { return u.PlayerUnit != 0; }

// A unit's crew lies in consecutive entries from CrewIndex on. Returns null without a crew table
// or when the entry would fall outside it, so callers must check.
MYCREWMEMBER* crewAt(const TUnit& u, int station) {
  if (!_Crew || u.CrewIndex < 0 || u.CrewIndex + station >= MAXCREW) return nullptr;
  return &_Crew[u.CrewIndex + station];
}

const AMMOCSV* ammoFor(const TUnit& u, int slot, int kind) {
  return kind >= 0 && kind < AMMO_KINDS ? u.Ammo[slot][kind].get() : nullptr;
}

// Frees the slot but leaves the loaded round in the gun. The announcing part, which also resets
// the unit's order, applies to the player's unit only.
void endTask(TUnit& u, int slot, bool announce) {
  u.SlotOrder[slot] = 0;
  u.SlotState[slot] = SLOT_IDLE;
  u.HaltRequest[2] = 0;
  u.StateRequest[2] = -1;
  // Drive mode 4 is given up with the task, and the mode saved before it returns.
  if (u.DriveMode == 4) {
    u.SkipMove = 1;
    u.DriveMode = u.SavedDriveMode;
  }
  if (!announce || !isPlayer(u)) return;
  SendGameMessage(5, 0, 540, 0);
  if (slot == 2) u.LastMgTarget = -1;
  u.OrderTarget = 0;
  u.LastOrder = 13;
  u.OrderMode = 2;
  u.PlayerFireOrder = 0;
}

// A timer may end below zero and then stays there: 5 with a step of 20 becomes -15. Run out
// therefore means zero or less.
void countDown(int32_t& timer, int32_t step) {
  if (timer > 0) timer -= step;
}

void loaderLearns(TUnit& u, int slot) {
  MYCREWMEMBER* loader = crewAt(u, kLoaderStation);
  if (!loader || !IsCrewStationAI(&u, -1)) return;
  if (slot == 0) {
    loader->FloatSkill[kLoaderSkill] += 0.2f;
    return;
  }
  const GUNCSV* gun = u.Gun[slot].get();
  // A magazine's gain is spread over its rounds: 50 rounds give 0.01 for each loading.
  loader->FloatSkill[kLoaderSkill] += (gun && gun->MagazineSize) ? 0.5f / static_cast<float>(gun->MagazineSize) : 0.5f;
}

void loadGun(TUnit& u, int slot, int32_t step) {
  if (u.LoadedAmmo[slot] == AMMO_NONE) {
    u.Loaded[slot] = 0;
    return;
  }
  if (u.LoadTime[slot] <= 0) {
    u.Loaded[slot] = 1;
    return;
  }
  // Only the step in which the time runs out gets past the next test, so the loader learns and the
  // message goes out once per round. A time of 30 with steps of 20 leaves 10, then finishes.
  u.LoadTime[slot] -= step;
  if (u.LoadTime[slot] > 0) {
    u.Loaded[slot] = 0;
    return;
  }
  u.LoadTime[slot] = 0;
  u.Loaded[slot] = 1;
  loaderLearns(u, slot);
  const AMMOCSV* ammo = ammoFor(u, slot, u.LoadedAmmo[slot]);
  if (isPlayer(u) && u.AnnounceLoaded[slot] && slot != 4 && ammo)
    SendGameMessage(5, 0, 940 + u.LoadedAmmo[slot], 0, static_cast<int>(plat::arenaOffset(ammo)));
}

// Most units never smoked anybody: a look at the 64 pauses, without writing
// them back, is all they need.
bool anySmokePause(const int32_t (&pauses)[MAXUNIT]) {
#if defined(__SSE2__)
  const __m128i zero = _mm_setzero_si128();
  __m128i positive = zero;
  // Reads four pauses at a time, so MAXUNIT must be a multiple of four. Positive lanes are
  // gathered by OR and tested once at the end.
  for (int i = 0; i < MAXUNIT; i += 4)
    positive =
        _mm_or_si128(positive, _mm_cmpgt_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(pauses + i)), zero));
  return _mm_movemask_epi8(positive) != 0;
#else
  return std::any_of(std::begin(pauses), std::end(pauses), [](int32_t p) { return p > 0; });
#endif
}

void firstPass(TUnit& u, int32_t step) {
  if (anySmokePause(u.SmokePause))
    // Written back whether running or not, so that the loop is vectorised.
    for (int32_t& pause : u.SmokePause) pause = pause > 0 ? pause - step : pause;
  u.FiringTimer = 0;
  u.FiringSignature = 0;
  for (int i = 0; i < kSlots; ++i) {
    if (u.RecentFireTimer[i] <= 0) continue;
    // Taken before the timer is reduced, so a shot still counts in the step in which its timer
    // runs out.
    u.FiringTimer = std::max(u.FiringTimer, u.RecentFireTimer[i]);
    u.FiringSignature = std::max<int32_t>(u.FiringSignature, u.ShotSignature[i]);
    u.RecentFireTimer[i] -= step;
  }
  for (int i = 0; i < kSlots; ++i) {
    // A fired gun holds AMMO_NONE, so it differs from the wanted kind and is selected anew here,
    // ahead of loadGun.
    if (u.WantedAmmo[i] != u.LoadedAmmo[i]) SelectAmmo(&u, i, u.WantedAmmo[i]);
    if (i == 0) countDown(u.MainGunTimer, step);
    loadGun(u, i, step);
    countDown(u.AimTimer[i], step);
    const int32_t order = u.SlotOrder[i];
    // An order given to an unloaded gun simply stays in place until a later pass finds it loaded.
    // Hold orders skip the laying states.
    if (u.SlotState[i] == SLOT_IDLE && order != 0 && u.Loaded[i]) {
      if (order & (ORDER_UNIT | ORDER_POINT))
        u.SlotState[i] = SLOT_ACCEPTED;
      else if ((order & ORDER_HOLD) && StartGunTask(&u, i))
        u.SlotState[i] = SLOT_AIMED;
    }
    if (u.SlotOrder[i] == 0 && u.SlotState[i] != SLOT_IDLE) endTask(u, i, false);
    // Moving the aim by hand cancels the orders, except the player's own fire order and the bow
    // machine gun's slot. The flag is cleared after the loop so that each slot sees it.
    if (u.AimMovedByHand && u.SlotOrder[i] != 0 && !u.PlayerFireOrder && !(i == 1 && u.HasBowMGAmmo))
      endTask(u, i, true);
  }
  u.AimMovedByHand = 0;
}

ShotObserver g_shotObserver = nullptr;

void bookShot(TUnit& u, int slot) {
  const int kind = u.LoadedAmmo[slot];
  // Called before the booking changes anything, so the observer still finds the round and the
  // order in the slot.
  if (g_shotObserver) g_shotObserver(&u, slot);
  if (_GameType & GAME_NETWORK) u.ShotWord[slot] = 0;
  u.ShotsFired += 1;
  if (kind >= 0 && kind < AMMO_KINDS) u.ShotsByAmmo[kind] += 1;
  if (IsCrewStationAI(&u, -1)) {
    if (MYCREWMEMBER* c = crewAt(u, slot == 1 ? kRadioStation : kGunnerStation))
      c->FloatSkill[kGunnerSkill] += slot == 1 ? 0.05f : 0.025f;
  }
  const int32_t order = u.SlotOrder[slot];
  const int self = UnitIndex(&u);
  if ((order & ORDER_UNIT) && _Unit) {
    const int t = order & 0xFF;
    if (t < MAXUNIT) {
      if (_Unit[t].PlayerPlatoonMember) {
        // Time compression is switched off here (player orders).
      }
      for (int j = 0; j < MAXUNIT; ++j)
        if (j != t) _Unit[j].ThreatMemory[self] &= ~0x70;
      int32_t& w = _Unit[t].ThreatMemory[self];
      // The count stops at 7, the most three bits hold. A memory of 0x20, two shots, becomes 0x34:
      // three shots plus bit 2.
      const int shots = std::min(((w >> 4) & 7) + 1, 7);
      w = (w & ~0x70) | (shots << 4) | 4;
      if (kind == 4) u.SmokePause[t] = _ai.SmokeDelayTime;
    }
  }
  u.RecentFireTimer[slot] = kind == 5 ? kRecentFireMg : kRecentFire;
  const AMMOCSV* ammo = ammoFor(u, slot, kind);
  u.ShotSignature[slot] = static_cast<int8_t>(ammo ? ammo->Power : 0);
  u.LoadedAmmo[slot] = AMMO_NONE;
  u.PlayerFireOrder = 0;
  u.Fired = 1;
  if (isPlayer(u) && u.OrderPending && u.FireOrderSlot == slot) {
    u.OrderTarget = 0;
    u.LastOrder = 13;
    u.OrderMode = 2;
    std::memset(static_cast<void*>(u.GunTask), 0, sizeof u.GunTask);
  }
}

void secondPass(TUnit& u) {
  for (int i = 0; i < kSlots; ++i) {
    switch (u.SlotState[i]) {
      case SLOT_ACCEPTED:
        if (i == 0) u.MainGunTimer = 0;
        u.SlotState[i] = SLOT_LAYING;
        // Clears the report left from an earlier target; otherwise the slot could count as laid at
        // once.
        u.OnTarget[i] = 0;
        break;
      case SLOT_LAYING:
        if (u.OnTarget[i] != 1) break;
        if (StartGunTask(&u, i)) {
          u.SlotState[i] = SLOT_AIMED;
          if (isPlayer(u) && i == 0) SendGameMessage(6, 0, 438, 0);
        } else {
          endTask(u, i, false);
          if (isPlayer(u)) SendGameMessage(6, 0, 541, 0);
        }
        break;
      case SLOT_AIMED: {
        const int r = u.AimRecordIndex < 6 ? u.AimRecordIndex : 0;
        // Refreshes the aim record in each pass while the slot waits to be fired.
        for (int k = 0; k < 3; ++k) u.AimRecord[k][r] = u.TurretAim[k];
        break;
      }
      case SLOT_FIRED:
        bookShot(u, i);
        u.SlotState[i] = SLOT_FINISHED;
        // Falls through so that the slot is freed in the same pass that books the shot.
        [[fallthrough]];
      case SLOT_FINISHED: endTask(u, i, false); break;
      default: break;
    }
  }
  u.AimLocked = u.StateRequest[2] != -1 ? 1 : 0;
}

}  // namespace

// Turns the slot's order into aim words and copies them to the shot words. Returns 0 if the slot
// or target is out of range or no aim point is found; secondPass then ends the task.
int StartGunTask(TUnit* up, int slot) {
  if (!up || slot < 0 || slot >= kSlots) return 0;
  TUnit& u = *up;
  const int32_t order = u.SlotOrder[slot];
  const bool smoke = u.LoadedAmmo[slot] == 4;
  if (order & ORDER_UNIT) {
    const int t = order & 0xFF;
    if (!_Unit || t >= MAXUNIT) return 0;
    const TUnit& target = _Unit[t];
    if (slot == 1 && u.HasBowMGAmmo) {
      int32_t x = 0, y = 0, z = 0;
      ChooseAimPoint(&u, &target, 1, &x, &y, &z);
      u.AimRecord[0][5] = x, u.AimRecord[1][5] = y, u.AimRecord[2][5] = z;
      // The 0x500 names aim record 5, filled just above, in the bits where the general case stores
      // r.
      u.AimWord[slot] = t | static_cast<int32_t>(0x80000500u);
      u.AimWordY[slot] = 0;
      u.AimFlag[slot] = 1;
    } else if (smoke) {
      // Smoke lands three quarters of the way to the target: at a distance of 8 cells, 6 cells
      // out.
      const int32_t x = u.PosX + 3 * ((target.PosX - u.PosX) >> 2), y = u.PosY + 3 * ((target.PosY - u.PosY) >> 2);
      // Points are packed in 1/32 of a cell: 10.5 cells, 688128, become 336.
      u.AimWord[slot] = (x >> 11) | ORDER_POINT;
      u.AimWordY[slot] = y >> 11;
      u.AimFlag[slot] = 1;
      AddSmokeMark(x >> 16, y >> 16);
    } else {
      for (int k = 0; k < 4; ++k) {
        TSightLine line{};
        line.Observer = UnitIndex(&u), line.Observed = t;
        CheckAimPointSight(&line);
      }
      const int r = u.AimSequence[0];
      // Refuses the task before any aim word is written.
      if (r == 0xFF || r >= 6) return 0;
      u.AimRecordIndex = static_cast<uint8_t>(r);
      for (int k = 0; k < 3; ++k) u.AimRecord[k][r] = u.TurretAim[k];
      const int self = UnitIndex(&u);
      // The delay takes into account the shots already fired at this target, as counted by
      // bookShot.
      u.AimTimer[slot] = CalcShotDelay(&u, slot, (target.ThreatMemory[self] >> 4) & 7, GetUnitDistance(self, t));
      u.AimWord[slot] = ORDER_UNIT | (r << 8) | t;
      u.AimWordY[slot] = 0;
      u.AimFlag[slot] = u.AimWillHit[slot];
    }
  } else if (order & ORDER_POINT) {
    u.AimWord[slot] = order;
    u.AimWordY[slot] = u.SlotOrderY[slot];
    u.AimTimer[slot] = kPointAimTime;
    u.AimFlag[slot] = 1;
    // Undoes the packing and keeps the whole cell: 336 gives 10. The left shift also drops the top
    // 11 bits.
    if (smoke) AddSmokeMark((order << 11) >> 16, (u.SlotOrderY[slot] << 11) >> 16);
  } else if (order & ORDER_HOLD) {
    u.AimWord[slot] = ORDER_HOLD;
    u.AimWordY[slot] = 0;
  }
  u.ShotWord[slot] = u.AimWord[slot];
  u.ShotWordY[slot] = u.AimWordY[slot];
  return 1;
}

void ClearUnitGunTask(TUnit* u, int slot, int announce) {
  if (u && slot >= 0 && slot < kSlots) endTask(*u, slot, announce != 0);
}

void UpdateUnitGunSlots() {
  TUnit* u = CurrentUnit;
  if (!u) return;
  const int32_t step = _Timing[TIM_STEP];
  // The order matters: an order accepted in the first pass moves on to laying in the second,
  // within the same tick.
  firstPass(*u, step);
  secondPass(*u);
}

// Idle slots with an order become aimed at once, and fired slots are just cleared: shot counts,
// skills and threat memory stay untouched here.
void UpdateRemoteGunSlots() {
  TUnit* up = CurrentUnit;
  if (!up) return;
  TUnit& u = *up;
  for (int i = 0; i < kSlots; ++i) {
    if (u.SlotState[i] != SLOT_IDLE || u.SlotOrder[i] == 0) continue;
    StartGunTask(&u, i);
    u.SlotState[i] = SLOT_AIMED;
    u.AimWord[i] |= 0x10000000;
    u.AimWordY[i] = 0;
  }
  for (int i = 0; i < kSlots; ++i)
    if (u.SlotState[i] == SLOT_FIRED) {
      u.SlotState[i] = SLOT_IDLE;
      u.SlotOrder[i] = 0;
    }
}

// Holds one observer at a time; null switches the reports off.
void SetShotObserver(ShotObserver observer) { g_shotObserver = observer; }

void ResetUnitGunSlots() {
  TUnit* up = CurrentUnit;
  if (!up) return;
  TUnit& u = *up;
  for (int i = 0; i < kSlots; ++i) {
    if (u.SlotState[i] == SLOT_FIRED) {
      u.SlotState[i] = SLOT_IDLE;
      u.SlotOrder[i] = 0;
    } else if (u.SlotOrder[i]) {
      // Leaves the slot aimed without an order, a pair that firstPass ends when it next runs for
      // this unit.
      u.SlotOrder[i] = 0;
      u.SlotState[i] = SLOT_AIMED;
      u.AimWord[i] = 0x10000000;
      u.AimWordY[i] = 0;
    }
  }
}
