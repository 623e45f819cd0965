/*
 * Turns hits on a unit's 32 parts into damage states and draws the consequences. Hits gather in
 * two-bit counters, which ApplyPendingDamage moves into PartState together with the side effects
 * of certain parts. DamageStep then weighs the states into a sum, lets the unit burn, applies
 * queued morale and casualty effects, destroys the unit at its type's threshold, repairs, reports
 * changes to the player and refreshes the status cache. Units that are neither the player's nor in
 * his platoon take a shorter route through the same sum, without repair or part messages. The
 * packed three-word form of the states has its own bit layout.
 */
#include "DamageModel.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "ai/combat/Reactions.h"
#include "ai/data/NumberTables.h"
#include "ai/world/Language.h"
#include "ai/world/UnitStatus.h"
#include "ai/world/Weapons.h"
#include "ai/units/MoveUnits.h"
#include "ai/core/ProfileRandom.h"

namespace {

// Columns of a damage-time table row (row p - 1 holds part p).
enum { kColSeconds = 1, kColPriority = 2, kColMessage0 = 3, kColWeight = 7 };

constexpr int kPanicWaitState = 22;
constexpr int kInitPanicState = 20;
constexpr int kRepairStations = 5;
constexpr int kEngineeringSkill = 5;
constexpr uint32_t kWetCode = 0x10;

bool networkGame() { return (_GameType & GAME_NETWORK) != 0; }

int tableValue(int part, int column) {
  if (part < 1 || part > DAMAGE_PARTS) return 0;
  return DamageTimeTab.Rows[part - 1][column];
}

TDamagePart& partOf(TUnit* u, int p) { return u->Part[p - 1]; }

// The counters lie sixteen to a word: part 17 is in word 1 at shift 2, part 32 in word 2 at shift
// 0.
uint32_t counterShift(int p) { return 2u * static_cast<uint32_t>(p % 16); }

void setRequest(TUnit* u, int slot, int state) {
  u->StateRequest[slot] = state;
  u->StateRequestForce[slot] = 1;
}

int threshold(const TUnit* u) {
  const UNITCSV* type = u->Type.get();
  return type ? type->DestroyThreshold : 0;
}

// Fire in the ammunition: stocks drop to 70 % and a roll may set it alight.
void ammunitionHit(TUnit* u, const int* kinds, int kindCount, int germanOdds, int wetOdds, int dryOdds) {
  for (int slot = 0; slot < 5; ++slot)
    for (int k = 0; k < kindCount; ++k) ChangeAmmoCount(u, slot, kinds[k], 70, 1);
  const UNITCSV* type = u->Type.get();
  const bool wet = type && (static_cast<uint32_t>(type->OptionFlags) & kWetCode) != 0;
  // Nation 0 has its own odds, whatever the wet flag says.
  const int odds = u->Nation == 0 ? germanOdds : wet ? wetOdds : dryOdds;
  if (RandomByte2() <= odds) u->AmmoFire = 1;
  // AmmoFire is not cleared here, so a later ammunition hit on a burning player unit sends the
  // message again.
  if (u->AmmoFire && u->PlayerUnit) SendGameMessage(12, 0, 694, 0);
}

void partRule(TUnit* u, int p) {
  static constexpr int kShellStore[] = {AMMO_MG};
  static constexpr int kMainStore[] = {AMMO_AP, AMMO_APDS, AMMO_HE, AMMO_HES, AMMO_SMOKE};
  switch (p) {
    case 13: ammunitionHit(u, kShellStore, 1, 10, 10, 15); break;
    case 14: ammunitionHit(u, kMainStore, 5, 30, 35, 60); break;
    case 23: u->Fuel *= 0.2f; break;
    // Rolled anew with each hit, so a later hit can also take PartSevere back to 0.
    case 29: case 30: partOf(u, p).PartSevere = RandomByte2() <= 35 ? 1 : 0; break;
    default: break;
  }
}

// The highest bit decides and the bits do not add up: 0x30 costs 2 men. The caller has tested
// 0x1F0, so the last return stands for 0x10 alone.
int infantryLosses(int e) {
  if (e & 0x100) return 5;
  if (e & 0x80) return 4;
  if (e & 0x40) return 3;
  if (e & 0x20) return 2;
  return 1;
}

void creditKill(TUnit* victim) {
  const int s = victim->LastShooter;
  if (s < 0 || s >= MAXUNIT) return;
  TUnit& shooter = _Unit[s];
  const bool own = shooter.Nation == victim->Nation;
  const int c = std::clamp<int>(victim->TargetClass, 0, 2);
  shooter.KillCount += 1;
  (own ? shooter.DestroyedOwn : shooter.DestroyedEnemy)[c] += 1;
  // Network game: the multiplayer statistics' per-shooter kill tables.
  const int sign = own ? -2 : 1;
  // A victim of the shooter's own nation costs double: a type score of 50 counts as -100.
  if (const UNITCSV* type = victim->Type.get()) shooter.Score += type->Score * sign;
  if (victim->Platoon < MAXPLATOON && _Platoon) {
    const TPlatoon& p = _Platoon[victim->Platoon];
    // The platoon's score comes on top when its UnitCnt is 0; the count is read after
    // UnitDestroyed has run for the victim.
    if (p.UnitCnt == 0) shooter.Score += p.Score * sign;
  }
  const double dx = (victim->PosX - shooter.PosX) / 65536.0, dy = (victim->PosY - shooter.PosY) / 65536.0;
  // One cell is 10 m: 3 cells by 4 cells gives 50.
  const int d = static_cast<int>(std::sqrt(dx * dx + dy * dy) * 10.0);
  // KillCount was raised above, so 1 means the first kill, which sets the minimum whatever the
  // field held.
  if (shooter.KillCount == 1 || d < shooter.ShotDistMin) shooter.ShotDistMin = d;
  if (d > shooter.ShotDistMax) shooter.ShotDistMax = d;
  shooter.ShotDistSum += d;
}

int bestRepairer(const TUnit* u, int* skill) {
  int best = 0;
  *skill = GetCrewSkill(u, 0, kEngineeringSkill);
  for (int s = 1; s < kRepairStations; ++s) {
    const int v = GetCrewSkill(u, s, kEngineeringSkill);
    if (v > *skill) *skill = v, best = s;
  }
  return best;
}

void repairStep(TUnit* u, int32_t step) {
  int skill = 0;
  const int station = bestRepairer(u, &skill);
  // Linear between the values for skill 0 and skill 100: with 200 and 50, skill 50 gives 125. The
  // rate is a percentage of the table time, so a step of 100 then takes 80 off PartRepairLeft.
  u->RepairRate = _ai.RepairTimeExp0 + static_cast<int>((_ai.RepairTimeExp100 - _ai.RepairTimeExp0) * skill * 0.01);
  int chosen = 0;
  for (int p = 1; p <= DAMAGE_PARTS; ++p) {
    TDamagePart& d = partOf(u, p);
    d.PartRepairing = 0;
    if (d.PartRepairPrio == 0 || d.PartRepairTime == 0 || d.PartState == 0) continue;
    // The highest priority wins; on a tie the lower part number stays.
    if (!chosen || d.PartRepairPrio > partOf(u, chosen).PartRepairPrio) chosen = p;
  }
  // A rate of 0 or less makes no progress rather than dividing by it.
  if (!chosen || u->RepairRate <= 0) return;
  TDamagePart& d = partOf(u, chosen);
  // The product is formed in 64 bits so that a long step cannot overflow.
  d.PartRepairLeft -= static_cast<int32_t>(int64_t{step} * 100 / u->RepairRate);
  d.PartRepairing = 1;
  if (d.PartRepairLeft > 0) return;
  if (IsCrewStationAI(u, -1) && _Crew && u->CrewIndex >= 0 && u->CrewIndex + station < MAXCREW)
    _Crew[u->CrewIndex + station].FloatSkill[kEngineeringSkill] += 1.0f;
  // One repair round lowers the state by one point and loads the full time again, so state 3 needs
  // three rounds.
  d.PartState -= 1;
  d.PartRepairLeft = d.PartRepairTime;
}

// Tells whether any part is damaged at all.
bool partMessages(TUnit* u) {
  uint8_t any = 0;
  for (int p = 1; p <= DAMAGE_PARTS; ++p) {
    TDamagePart& d = partOf(u, p);
    any |= d.PartState;
    if (d.PartState == d.PartShownState) continue;
    const int now = tableValue(p, kColMessage0 + std::clamp<int>(d.PartState, 0, 3));
    const int was = tableValue(p, kColMessage0 + std::clamp<int>(d.PartShownState, 0, 3));
    // States that share a message stay silent when one changes into the other.
    if (now != was && u->PlayerUnit) SendGameMessage(12, 0, now, 0);
    d.PartShownState = static_cast<int8_t>(d.PartState);
  }
  return any != 0;
}

// The cache slots and the status kind each holds.
constexpr int kStatusSlots[] = {0, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};
// Slot 1 remembers what the player was last told, so kind 1 is kept in slot 0.
int statusKind(int slot) { return slot == 0 ? 1 : slot; }

// The status of a unit without a damaged part depends only on whether it is
// in the player's platoon and on the player's crew station: it is asked of an
// undamaged stand-in once, not of every unit every tick.
struct UndamagedStatus {
  bool valid = false;
  int station = 0;
  int8_t cache[16] = {};
};
UndamagedStatus g_undamaged[2];

const UndamagedStatus& undamagedStatus(bool playerPlatoon) {
  UndamagedStatus& s = g_undamaged[playerPlatoon ? 1 : 0];
  // The status depends on the player's crew station, so a change of station makes the stored
  // answers stale.
  if (s.valid && s.station == _mg.PlayerCrewStation) return s;
  static TUnit standIn;
  std::memset(static_cast<void*>(&standIn), 0, sizeof standIn);
  standIn.PlayerPlatoonMember = playerPlatoon ? 1 : 0;
  for (int slot : kStatusSlots) s.cache[slot] = static_cast<int8_t>(GetDamageStatus(&standIn, statusKind(slot)));
  s.station = _mg.PlayerCrewStation;
  s.valid = true;
  return s;
}

void refreshStatusCache(TUnit* u, bool damaged) {
  if (damaged) {
    for (int slot : kStatusSlots) u->StatusCache[slot] = static_cast<int8_t>(GetDamageStatus(u, statusKind(slot)));
  } else {
    const UndamagedStatus& s = undamagedStatus(u->PlayerPlatoonMember != 0);
    // Every slot but 1 (what the player was last told) in one copy.
    static_assert(sizeof u->StatusCache == sizeof s.cache);
    const int8_t told = u->StatusCache[1];
    std::memcpy(u->StatusCache, s.cache, sizeof s.cache);
    u->StatusCache[1] = told;
#ifndef NDEBUG
    for (int slot : kStatusSlots)
      if (u->StatusCache[slot] != static_cast<int8_t>(GetDamageStatus(u, statusKind(slot)))) {
        std::fprintf(stderr, "DamageStep: undamaged status %d differs from the unit's own\n", slot);
        std::abort();
      }
#endif
  }
  // Slot 1 catches up with slot 0 as the message goes out, so the player hears of a change once.
  if (u->StatusCache[0] != u->StatusCache[1] && u->PlayerUnit) {
    u->StatusCache[1] = u->StatusCache[0];
    SendGameMessage(12, 0, u->StatusCache[0] ? 693 : 695, 0);
  }
}

}  // namespace

int GetPendingPartDamage(const TUnit* u, int p) {
  if (p < 1 || p > DAMAGE_PARTS) return 0;
  return static_cast<int>((u->PendingDamage[p / 16] >> counterShift(p)) & 3u);
}

void AddPartDamage(TUnit* u, int p, int amount) {
  if (p < 1 || p > DAMAGE_PARTS) return;
  // The clamp keeps a counter inside its two bits, so it cannot spill into the neighbouring part:
  // 2 plus 2 gives 3.
  const int v = std::clamp(GetPendingPartDamage(u, p) + amount, 0, 3);
  uint32_t& w = u->PendingDamage[p / 16];
  w = (w & ~(3u << counterShift(p))) | (static_cast<uint32_t>(v) << counterShift(p));
}

void PackPartStates(uint32_t words[3], const TUnit* u) {
  words[0] = words[1] = words[2] = 0;
  for (int p = 1; p <= DAMAGE_PARTS; ++p) {
    // Shifted by one part against PendingDamage: part 15 has index 16 and opens word 1, while its
    // counter lies in word 0. The two sets of words cannot be exchanged.
    const int bit = p + 1;
    words[bit / 16] |= (static_cast<uint32_t>(u->Part[p - 1].PartState) & 3u) << (2 * (bit % 16));
  }
}

void AddPackedPartStates(const uint32_t words[3], TUnit* u) {
  for (int p = 1; p <= DAMAGE_PARTS; ++p) {
    const int bit = p + 1;
    const int add = static_cast<int>((words[bit / 16] >> (2 * (bit % 16))) & 3u);
    // This adds rather than replaces, so the same words applied twice count twice.
    u->Part[p - 1].PartState = static_cast<uint8_t>(std::min(3, u->Part[p - 1].PartState + add));
  }
}

int SyncPartBits(uint32_t mirror[3], const TUnit* u) {
  uint32_t now[3];
  PackPartStates(now, u);
  const bool changed = now[0] != mirror[0] || now[1] != mirror[1] || now[2] != mirror[2];
  for (int i = 0; i < 3; ++i) mirror[i] = now[i];
  return changed ? 1 : 0;
}

int ApplyPendingDamage(int unitIndex) {
  if (!_Unit || unitIndex < 0 || unitIndex >= MAXUNIT) return 0;
  TUnit* u = &_Unit[unitIndex];
  int result = 0;
  for (int p = 1; p <= DAMAGE_PARTS; ++p) {
    TDamagePart& d = partOf(u, p);
    // Set for undamaged parts as well; repairStep passes over a part whose time or priority is 0.
    d.PartRepairTime = tableValue(p, kColSeconds) * 1024;
    d.PartRepairPrio = static_cast<int8_t>(tableValue(p, kColPriority));
    const int counter = GetPendingPartDamage(u, p);
    if (!counter) continue;
    d.PartHits += 1;
    // Minus 3 brings any counter to 0 through the clamp, so the hits are not applied again by the
    // next call.
    AddPartDamage(u, p, -3);
    d.PartState = static_cast<uint8_t>(std::min(3, d.PartState + counter));
    // A new hit discards the repair progress already made.
    d.PartRepairLeft = d.PartRepairTime;
    result = 1;
    partRule(u, p);
  }
  return result;
}

namespace {

// The damage sum of the parts, their weights set from the table. A unit the
// player is not told about and that is not repaired has its shown states
// brought up to date in the same pass; the result then tells whether any
// part is damaged.
bool sumParts(TUnit* u, bool showToo, int* sumOut) {
  int sum = 0;
  uint8_t any = 0;
  for (int p = 1; p <= DAMAGE_PARTS; ++p) {
    TDamagePart& d = partOf(u, p);
    d.PartWeight = static_cast<uint8_t>(tableValue(p, kColWeight));
    sum += d.PartState * d.PartWeight;  // an undamaged part adds 0
    if (!showToo) continue;
    any |= d.PartState;
    d.PartShownState = static_cast<int8_t>(d.PartState);
  }
  *sumOut = sum;
  return any != 0;
}

// Burning, queued effects and destruction from the damage sum.
void applyDamageSum(TUnit* u, int sum) {
  const int32_t step = _Timing[TIM_STEP];
  const int limit = threshold(u);
  // A type without a threshold is not destroyed by an empty sum.
  const bool overLimit = sum > 0 && sum >= limit;
  if (overLimit && _ai.AddDamageDelay > 0) {
    // With a delay of 1000, a clock at 900 and a step of 1200 give 2100, hence two counts and 100
    // left over. The clock runs only while the parts alone reach the limit; the counts then carry
    // the sum on towards the one and a half times the limit tested below.
    u->BurnClock += step;
    while (u->BurnClock > _ai.AddDamageDelay) {
      u->BurnClock -= _ai.AddDamageDelay;
      u->BurnCount += 1;
    }
  }
  sum += u->BurnCount;
  u->DamageSum = sum;
  const int e = u->QueuedEffect;
  // Cleared at once so that a queued effect acts in a single step.
  u->QueuedEffect = 0;
  if (e & 0x1) {
    u->WreckFlags[1] |= 1;
    u->MoraleState = 3;
    u->State = 2;
  }
  if (e & 0xA) {
    setRequest(u, 3, kPanicWaitState);
    u->MoraleState = 2;
    u->WaitTimer = PinnedDelay(u);
  }
  // Comes after the 0xA case and overrides its request and morale state when both are queued; the
  // wait timer stays set.
  if (e & 0x4) {
    setRequest(u, 3, kInitPanicState);
    u->MoraleState = 1;
  }
  if (e & 0x1F0) {
    const int left = u->InfStrength - infantryLosses(e);
    u->InfStrength = static_cast<int8_t>(std::max(0, left));
    // Losses beyond the remaining strength store 0 and lead into the destruction below: 3 men less
    // 5 ends the unit.
    if (left <= 0) u->State = 2;
  }
  if ((sum > 0 && sum >= limit) || u->State == 2) {
    // This branch can run again in later steps while its condition holds, so the kill is credited
    // only on a nonzero answer from UnitDestroyed.
    if (UnitDestroyed(u)) creditKill(u);
    u->WreckFlags[0] |= 1;
    if (sum >= limit + limit / 2) u->WreckFlags[2] |= 1;
  }
}


bool quietUnit(const TUnit* u) { return !u->PlayerUnit && !u->PlayerPlatoonMember; }

}  // namespace

void UpdateUnitDamage(TUnit* u) {
  int sum = 0;
  // The shown states are left alone here, as partMessages needs the old ones to find what changed.
  sumParts(u, false, &sum);
  applyDamageSum(u, sum);
}

void PrefetchDamageParts(const TUnit* u) {
  const auto* bytes = reinterpret_cast<const char*>(u->Part);
  // One request per 64 bytes; a prefetch is only a hint and changes no result.
  for (size_t at = 0; at < sizeof u->Part; at += 64) __builtin_prefetch(bytes + at);
}

void DamageStep(TUnit* u) {
  // Low bits of 1 become 3 below, so this branch does not run again until the flags are set anew.
  if (networkGame() && (u->NetUnitFlags & 7) == 1) {
    // The damage-status message to the peers goes with the network messages.
    u->State = 2;
    u->NetUnitFlags |= 2;
  }
  if (quietUnit(u)) {
    // No messages and no repair: one pass over the parts does for both.
    int sum = 0;
    const bool damaged = sumParts(u, true, &sum);
    applyDamageSum(u, sum);
    refreshStatusCache(u, damaged);
    return;
  }
  UpdateUnitDamage(u);
  // Repair follows the damage update, which may have set State to 2 and so ruled it out. It
  // precedes partMessages, so a repaired part is reported in the same step, while DamageSum takes
  // it in with the next.
  if (u->PlayerPlatoonMember && u->State == 1) repairStep(u, _Timing[TIM_STEP]);
  const bool damaged = partMessages(u);
  refreshStatusCache(u, damaged);
}
