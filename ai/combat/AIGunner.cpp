#include "AIGunner.h"

#include <algorithm>
#include <bit>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "ai/combat/Gunnery.h"
#include "ai/combat/Spotting.h"
#include "ai/combat/TargetChoice.h"
#include "ai/core/Geometry.h"
#include "ai/core/MainLoopAI.h"
#include "ai/units/GunSlots.h"
#include "ai/units/WayPoints.h"
#include "ai/world/BlockMaps.h"
#include "ai/world/Weapons.h"

namespace {

constexpr int kEngageIdle = 16;
constexpr int kEngageTask = 28;
constexpr int kScoreHold = 10240;
constexpr int kLineUpList = 5;

struct Rule {
  uint16_t flags, word;
  int priority, kind;
};
constexpr Rule kTableA[] = {{1, 0x3640, 0, 1}, {1, 0x3440, 1, 1}, {1, 0x1640, 2, 1},
                            {1, 0x1440, 3, 1}, {2, 0x1680, 4, 2}, {1, 0x1400, 5, 1}};
constexpr Rule kTableB[] = {{1, 0x1440, 0, 1}, {2, 0x1680, 1, 2}, {2, 0x1700, 2, 2}};
constexpr Rule kTableC[] = {{1, 0x210, 0, 1}, {1, 0x10, 1, 1}, {1, 0x220, 2, 1}, {1, 0x20, 3, 1}};

// The map point of the player's attack order shares aim record 4.
int32_t orderPosX(const TUnit* u) { return u->AimRecord[0][4]; }
int32_t orderPosY(const TUnit* u) { return u->AimRecord[1][4]; }

bool validIndex(int i) { return i >= 0 && i < MAXUNIT; }
bool networkGame() { return (_GameType & GAME_NETWORK) != 0; }
int kindOf(const TUnit& u) { return u.Type ? u.Type->Kind : 0; }

TContactEntry* ownTable(TUnit* u) { return reinterpret_cast<TContactEntry*>(u->Contacts); }
TContactEntry* tableOf(TUnit* u) {
  auto* t = reinterpret_cast<TContactEntry*>(u->ContactTable.get());
  return t ? t : ownTable(u);
}

bool matches(const Rule& r, const TContactEntry& e, uint32_t word) {
  return (e.Flags & r.flags) == r.flags && ((word & 0xFFFF) & r.word) == r.word;
}

void clearTask(TGunTask& t) { std::memset(&t, 0, sizeof t); }

void clearAllSlots(TUnit* u) {
  for (int s = 0; s < 5; ++s) ClearUnitGunTask(u, s, 0);
}

void setRequest1(TUnit* u, int state) {
  u->StateRequest[1] = state;
  u->StateRequestForce[1] = 1;
}

// Gun and ammunition from one byte of a contact word; false when either is none.
bool taskFromByte(TGunTask& t, uint32_t word, int byte) {
  const int v = (word >> (8 * byte)) & 0xFF;
  const int slot = v >> 4, kind = v & 15;
  if (slot == AMMO_NONE || kind == AMMO_NONE) return false;
  t.GunSlot = static_cast<int8_t>(slot);
  t.AmmoKind = static_cast<int8_t>(kind);
  return true;
}

int rowOfKind(int kind) {
  if (kind >= 7 && kind <= 10) return 0;
  if (kind >= 1 && kind <= 6) return 1;
  return 2;
}

// The behaviour set of the platoon's script; a bad index means set 0, logged once.
const TBehaviourSet& behaviourSet(const TPlatoon* p) {
  static bool logged = false;
  int g = p ? (p->CurScript != -1 ? p->CurScript : p->AlwaysScript) : -1;
  if (g < 0 || g >= MAXBEHAVIOURSET) {
    if (!logged) _AddToLog(1, "UpdateContactTable", "Behaviour set %d unknown, set 0 used", g);
    logged = true;
    g = 0;
  }
  return BehaviourSet[g];
}

// The last bearing and length worked out for each ordered pair, with the
// offset they came from: standing units keep their offsets tick after tick.
struct KeptGeometry {
  int32_t dx = INT32_MIN, dy = 0;  // INT32_MIN: nothing kept (offsets are far smaller)
  uint16_t bearing = 0;
  uint32_t length = 0;
};
KeptGeometry g_keptGeometry[MAXUNIT][MAXUNIT];

// The bearing and length from the updating unit to one other, worked out
// once for both parts of its table entry.
struct PairGeometry {
  const TUnit* from;
  const TUnit* to;
  int fromIndex, toIndex;
  bool known = false;
  uint16_t bearing = 0;
  uint32_t length = 0;
  void need() {
    if (known) return;
    const int32_t dx = (to->PosX - from->PosX) / 6554, dy = (to->PosY - from->PosY) / 6554;
    KeptGeometry& kept = g_keptGeometry[fromIndex][toIndex];
    if (kept.dx != dx || kept.dy != dy) {
      GetAngleAndDistance(dx, dy, &kept.bearing, &kept.length);
      kept.dx = dx, kept.dy = dy;
    }
#ifndef NDEBUG
    uint16_t b = 0;
    uint32_t l = 0;
    GetAngleAndDistance(dx, dy, &b, &l);
    if (b != kept.bearing || l != kept.length) {
      std::fprintf(stderr, "UpdateContactTable: kept bearing and length of %d to %d differ\n", fromIndex, toIndex);
      std::abort();
    }
#endif
    bearing = kept.bearing, length = kept.length;
    known = true;
  }
};

const TPlatoon* platoonOf(const TUnit& u) {
  return _Platoon && u.Platoon < MAXPLATOON ? &_Platoon[u.Platoon] : nullptr;
}

// Whether the length from m to other, as GetAngleAndDistance gives it, is
// below limit. That length lies between the larger coordinate and 1.4142
// times it, so only lengths near the limit need the table.
bool closerThan(const TUnit& m, const TUnit& other, int64_t limit) {
  const int32_t dx = (other.PosX - m.PosX) / 6554, dy = (other.PosY - m.PosY) / 6554;
  const int64_t larger = std::max(std::llabs(dx), std::llabs(dy));
  const bool closer = larger < limit &&
                      ((larger * 46341) >> 15 < limit ||
                       static_cast<int64_t>(GetAngleAndDistance(dx, dy, nullptr, nullptr)) < limit);
#ifndef NDEBUG
  if (closer != (static_cast<int64_t>(GetAngleAndDistance(dx, dy, nullptr, nullptr)) < limit)) {
    std::fprintf(stderr, "UpdateContactTable: the length bound disagrees with the length\n");
    std::abort();
  }
#endif
  return closer;
}

void ownerEntry(TUnit* u, int i, const TUnit* const* group, const int* groupIndex, int count, const TBehaviourSet& set,
                PairGeometry& own) {
  TContactEntry& e = ownTable(u)[i];
  const TUnit& other = _Unit[i];
  // Of the group's lengths only whether the shortest is below the behaviour
  // set's distance counts; leaving takes 100 more than entering.
  const bool player = other.PlayerPlatoonMember != 0;
  const int r = player ? 0 : rowOfKind(kindOf(other));
  const int64_t limit = int64_t{set.Value[0][r]} + (e.Inside ? 100 : 0);
  bool fires = false, seen = false, inside = false;
  for (int k = 0; k < count; ++k) {
    fires |= group[k]->ThreatMemory[i] != 0;
    const int32_t spot = _SpottingMatrix[groupIndex[k]][i];
    seen |= spot >= 0x4000000 && (spot & 1);
  }
  for (int k = 0; k < count && !player && !inside; ++k) {
    const TUnit& m = *group[k];
    // The unit's own length is wanted again for a counted contact's word.
    if (&m == u) {
      own.need();
      inside = static_cast<int64_t>(own.length) < limit;
    } else {
      inside = closerThan(m, other, limit);
    }
  }
  // Where the contact was last seen counts only while nobody sees it.
  int nearest = 0x7FFFFFFF;
  if (!seen)
    for (int k = 0; k < count; ++k) {
      const TUnit& m = *group[k];
      const uint32_t gap = static_cast<uint32_t>(std::abs((e.X + e.Y) - (m.PosX + m.PosY)));
      nearest = std::min(nearest, static_cast<int>(gap / 6554));
    }
  if (seen) e.X = other.PosX, e.Y = other.PosY, e.Time = _Timing[TIM_MISSION_TIME];
  int f;
  if (player) {
    f = 1;
  } else {
    f = inside ? set.Value[1][r] : set.Value[2][r];
    e.Inside = inside ? 1 : 0;
  }
  if (f == 3) {
    if (fires) {
      f = set.Value[0][6];
      if (f == 3) e.Flags = 0;
    } else {
      e.Flags = 0;
    }
  }
  if (!seen && nearest < 100) e.Flags = 0;
  if (seen && f != 3) e.Flags |= CONTACT_COUNTS;
  if (e.Flags & CONTACT_COUNTS) {
    e.Flags = CONTACT_COUNTS | (f == 1 ? CONTACT_ANSWER1 : 0) | (f == 2 ? CONTACT_ANSWER2 : 0) | (fires ? CONTACT_FIRES : 0);
    const int value = other.Type ? other.Type->Score >> 1 : 0;
    e.Score = static_cast<int8_t>(std::clamp(AgedContactScore(value, _Timing[TIM_MISSION_TIME] - e.Time), -128, 127));
  } else {
    e.Flags = 0;
  }
}

// What one contact-table update knows of the unit itself, taken on the
// first counted contact: a unit without one needs none of it.
struct WordContext {
  const TUnit* unit;
  bool ready = false;
  TGunChoices guns;
  int smokeSlot = AMMO_NONE, smokeKind = AMMO_NONE;
  bool smokeGun = false;
  explicit WordContext(const TUnit* u) : unit(u) {}
  void need() {
    if (ready) return;
    PrepareGunChoices(unit, &guns);
    smokeGun = FindSmokeGun(unit, &smokeSlot, &smokeKind) != 0;
    ready = true;
  }
};

// Bit i set when contact i has flags.
uint64_t flaggedContacts(const TContactEntry* table) {
  uint64_t m = 0;
#if defined(__SSE2__)
  // The last four bytes of four entries side by side; flags are their low half.
  const __m128i zero = _mm_setzero_si128(), flags = _mm_set1_epi32(0xFFFF);
  const auto* entries = reinterpret_cast<const float*>(table);
  for (int i = 0; i < MAXUNIT; i += 4) {
    const __m128 a = _mm_loadu_ps(entries + 4 * i), b = _mm_loadu_ps(entries + 4 * i + 4);
    const __m128 c = _mm_loadu_ps(entries + 4 * i + 8), d = _mm_loadu_ps(entries + 4 * i + 12);
    const __m128 lasts = _mm_shuffle_ps(_mm_shuffle_ps(a, b, _MM_SHUFFLE(3, 3, 3, 3)),
                                        _mm_shuffle_ps(c, d, _MM_SHUFFLE(3, 3, 3, 3)), _MM_SHUFFLE(2, 0, 2, 0));
    const __m128i none = _mm_cmpeq_epi32(_mm_and_si128(_mm_castps_si128(lasts), flags), zero);
    m |= static_cast<uint64_t>(~_mm_movemask_ps(_mm_castsi128_ps(none)) & 15) << i;
  }
#else
  for (int i = 0; i < MAXUNIT; ++i) m |= static_cast<uint64_t>(table[i].Flags != 0) << i;
#endif
  return m;
}

// The contact table's first pass: each entry of the same side (bit 0x20 of
// the unit's spotting row) loses its contact flags and the low half of its
// contact word; the unit's own entry is left alone. The words are written
// four at a time, the others unchanged. Returns the same side's entries.
uint64_t clearSameSide(TUnit* u, int self) {
  const int32_t* row = _SpottingMatrix[self];
  TContactEntry* table = ownTable(u);
  uint32_t* word = u->ContactWord;
  const uint32_t selfWord = word[self];
  const uint16_t selfFlags = table[self].Flags;
  uint64_t same = 0;
#if defined(__SSE2__)
  const __m128i sideBit = _mm_set1_epi32(SPOT_SAME_SIDE), lowHalf = _mm_set1_epi32(0xFFFF);
  for (int i = 0; i < MAXUNIT; i += 4) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + i));
    const __m128i lanes = _mm_cmpeq_epi32(_mm_and_si128(v, sideBit), sideBit);
    auto* w = reinterpret_cast<__m128i*>(word + i);
    _mm_storeu_si128(w, _mm_andnot_si128(_mm_and_si128(lanes, lowHalf), _mm_loadu_si128(w)));
    const unsigned bits = static_cast<unsigned>(_mm_movemask_ps(_mm_castsi128_ps(lanes)));
    if (bits == 15) {
      table[i].Flags = table[i + 1].Flags = table[i + 2].Flags = table[i + 3].Flags = 0;
    } else {
      for (unsigned b = bits; b; b &= b - 1) table[i + std::countr_zero(b)].Flags = 0;
    }
    same |= static_cast<uint64_t>(bits) << i;
  }
#else
  for (int i = 0; i < MAXUNIT; ++i) {
    if (!(row[i] & SPOT_SAME_SIDE)) continue;
    word[i] &= 0xFFFF0000u;
    table[i].Flags = 0;
    same |= uint64_t{1} << i;
  }
#endif
  word[self] = selfWord;
  table[self].Flags = selfFlags;
  return same & ~(uint64_t{1} << self);
}

// The bow gun's candidates: spotted opponents in a line of fire (one of the
// spotting row's bits 20 to 25), four entries at a time.
uint64_t bowGunCandidates(const int32_t* row) {
  constexpr int32_t kFireLine = 0x3F << 20;
  uint64_t m = 0;
#if defined(__SSE2__)
  const __m128i zero = _mm_setzero_si128(), spottedOrSide = _mm_set1_epi32(SPOT_SPOTTED | SPOT_SAME_SIDE),
                spotted = _mm_set1_epi32(SPOT_SPOTTED), fireLine = _mm_set1_epi32(kFireLine);
  for (int i = 0; i < MAXUNIT; i += 4) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + i));
    const __m128i opponentSpotted = _mm_cmpeq_epi32(_mm_and_si128(v, spottedOrSide), spotted);
    const __m128i noFireLine = _mm_cmpeq_epi32(_mm_and_si128(v, fireLine), zero);
    m |= static_cast<uint64_t>(_mm_movemask_ps(_mm_castsi128_ps(_mm_andnot_si128(noFireLine, opponentSpotted)))) << i;
  }
#else
  for (int i = 0; i < MAXUNIT; ++i)
    m |= static_cast<uint64_t>((row[i] & (SPOT_SPOTTED | SPOT_SAME_SIDE)) == SPOT_SPOTTED && (row[i] & kFireLine)) << i;
#endif
  return m;
}

// Some gun of an armoured target's choice penetrates armour a within d.
bool anyGunPenetrates(const TGunChoices& c, int d, float a) {
  for (int i = 0; i < c.armouredCount; ++i)
    if (c.armoured[i].maxPenetrationRange(a) > d) return true;
  return false;
}

void rebuildWord(TUnit* u, int i, WordContext& ctx, PairGeometry& own) {
  TContactEntry& e = tableOf(u)[i];
  const TUnit& other = _Unit[i];
  const int self = UnitIndex(u);
  uint32_t w = u->ContactWord[i] & 0xFFFF0000u;
  if (!(e.Flags & CONTACT_COUNTS)) {
    u->ContactWord[i] = w;
    return;
  }
  ctx.need();
  const int32_t spot = _SpottingMatrix[self][i];
  own.need();
  const uint16_t bearing = own.bearing;
  const uint32_t length = own.length;
  const uint32_t d = length * static_cast<uint32_t>(_mg.DistScalePenetration) >> 8;
  uint32_t b0 = 0, b1 = 0, b2 = 0x77, b3 = 0x77;
  if (spot >= 0x4000000) b1 |= 0x08;
  if (spot & (0x3F << 20)) b1 |= 0x04;
  if (u->ThreatMemory[i]) b1 |= 0x20;
  int slot = AMMO_NONE, kind = AMMO_NONE;
  const int answer = ChooseGunAndAmmoFrom(ctx.guns, &other, static_cast<int>(d), other.MeanArmour, &slot, &kind);
  if (answer == 1) b0 |= 0x10;
  if (answer == 2) b0 |= 0x20;
  b2 = static_cast<uint32_t>((slot & 15) << 4 | (kind & 15));
  // The answer against the armour turned this way; a soft target's answer
  // does not depend on armour.
  bool facingAnswer1 = answer == 1;
  if (other.TargetClass == 0) {
    const float facing =
        other.PlayerPlatoonMember && d < 100 ? 0.0f : CalcEffectiveArmourAt(self, i, 0, bearing);
    facingAnswer1 = anyGunPenetrates(ctx.guns, static_cast<int>(d), facing);
  }
  if (facingAnswer1) b0 |= 0x40;
  if (ctx.smokeGun) b0 |= 0x80;
  b3 = static_cast<uint32_t>((ctx.smokeSlot & 15) << 4 | (ctx.smokeKind & 15));
  if (other.TargetClass == 0) {
    for (int k = 0; k < AMMOKINDS; ++k) {
      const AMMOCSV* a = other.Ammo[0][k].get();
      if (!a) continue;
      if (CalcMaxPenetrationRange(a, u->MeanArmour) > static_cast<int>(d)) b1 |= 0x02;
      break;
    }
  } else if (other.TargetClass == 2 && d < 60) {
    e.Score = 127;
    b1 |= 0x02;
  }
  if (u->SelectedMask[i / 32] & (1u << (i % 32))) b1 |= 0x10;
  // Bytes 0 and 1 are the low 16 bits; bytes 2 and 3 the gun choices.
  w = b0 | b1 << 8 | b2 << 16 | b3 << 24;
  u->ContactWord[i] = w;
}

uint64_t updateContactTable(TUnit* u);
int commanderTarget(const TUnit* u, const TContactEntry* table, uint64_t flagged);
int secondaryTarget(const TUnit* u, const TContactEntry* table, uint64_t flagged, int* kind);

void engagingStart(TUnit* u) {
  u->AutoEngaging = 1;
  clearAllSlots(u);
  setRequest1(u, kEngageIdle);
  // The unit's own style: the tick's current unit at this step is whichever
  // unit was stepped last (unit 63 on the first full tick), whose style would
  // leave an engaging unit without flags, idle for good.
  switch (u->EngageStyle) {
    case 1: u->EngageFlags = 0x37; break;
    case 2: u->EngageFlags = 0xC5; break;
    case 3: u->EngageFlags = 0x81; break;
    default: break;
  }
  if (u->Type && u->Type->MaxSpeed[0] == 0.0f) u->EngageFlags &= ~0x36;
}

// The contact table of a player's platoon member is brought up to date
// before the order mode's step; a second update from the same state writes
// what the first wrote (the inside flag's hysteresis and the flags settle in
// one pass), so the automatic mode takes the first one's flagged contacts.
// Debug builds make the second update and compare.
uint64_t contactsAgain(TUnit* u, uint64_t flagged) {
#ifndef NDEBUG
  TContactEntry* used = tableOf(u);
  TContact ownBefore[MAXUNIT], usedBefore[MAXUNIT];
  uint32_t wordsBefore[MAXUNIT];
  std::memcpy(ownBefore, u->Contacts, sizeof ownBefore);
  std::memcpy(usedBefore, used, sizeof usedBefore);
  std::memcpy(wordsBefore, u->ContactWord, sizeof wordsBefore);
  const uint8_t threatBefore = u->UnderThreat;
  const uint64_t again = updateContactTable(u);
  if (again != flagged || tableOf(u) != used || u->UnderThreat != threatBefore ||
      std::memcmp(ownBefore, u->Contacts, sizeof ownBefore) != 0 || std::memcmp(usedBefore, used, sizeof usedBefore) != 0 ||
      std::memcmp(wordsBefore, u->ContactWord, sizeof wordsBefore) != 0) {
    std::fprintf(stderr, "UpdateAIGunner: a second contact table update changed the table\n");
    std::abort();
  }
#else
  (void)u;
#endif
  return flagged;
}

// `known`: the flagged contacts of an update made this step, or null.
void automaticMode(TUnit* u, const uint64_t* known) {
  if (u->AimLocked) return;
  if (u->DefendHold) {
    for (TGunTask& t : u->GunTask)
      if (t.Target) clearTask(t);
    return;
  }
  if (kindOf(*u) == 10) {
    AssignGunnerTarget(u);
    return;
  }
  // The rules look only at flagged contacts, so the searches walk those.
  const uint64_t flagged = known ? contactsAgain(u, *known) : updateContactTable(u);
  const TContactEntry* table = tableOf(u);
  const int t = commanderTarget(u, table, flagged);
  int kind = 0;
  const int s = secondaryTarget(u, table, flagged, &kind);
#ifndef NDEBUG
  if (int k = 0; t != ChooseCommanderTarget(u) || s != ChooseSecondaryTarget(u, &k) || kind != k) {
    std::fprintf(stderr, "UpdateAIGunner: the choice over flagged contacts differs from the full search\n");
    std::abort();
  }
#endif
  if (t >= 0) {
    if (u->AutoEngaging == 0) engagingStart(u);
    TGunTask& task = u->GunTask[0];
    task.Target = static_cast<int32_t>(0x80000000u | static_cast<uint32_t>(t));
    task.RequestState = kEngageTask;
    const uint32_t v = (u->ContactWord[t] >> 16) & 0xFF;
    task.GunSlot = static_cast<int8_t>(v >> 4);
    task.AmmoKind = static_cast<int8_t>(v & 15);
  } else if (u->AutoEngaging == 1) {
    clearAllSlots(u);
    u->AutoEngaging = 0;
    setRequest1(u, -1);
    clearTask(u->GunTask[0]);
    u->LinedUpX = u->LinedUpY = -1;
  }
  TGunTask& second = u->GunTask[1];
  if (s >= 0) {
    second.Target = static_cast<int32_t>(0x80000000u | static_cast<uint32_t>(s));
    second.RequestState = kEngageTask;
    if (!taskFromByte(second, u->ContactWord[s], kind == 2 ? 3 : 2)) clearTask(second);
  } else {
    clearTask(second);
  }
}

void attackMode(TUnit* u) {
  int32_t& order = u->OrderTarget;
  if ((order & 0x80000000) && (!validIndex(order & 0xFF) || _Unit[order & 0xFF].State != 1)) order = 0;
  if (!(order & 0xC0000000)) order = 0;
  if (order & 0x80000000) {
    const int t = order & 0xFF;
    const TUnit& target = _Unit[t];
    const int self = UnitIndex(u);
    const int d = (GetUnitDistance(self, t) * _mg.DistScalePenetration) >> 8;
    int slot = AMMO_NONE, kind = AMMO_NONE, slot2 = AMMO_NONE, kind2 = AMMO_NONE;
    if (!ChooseGunAndAmmo(u, &target, d, target.MeanArmour, &slot, &kind, &slot2, &kind2)) slot = kind = AMMO_NONE;
    if (slot == AMMO_NONE || kind == AMMO_NONE) {
      clearTask(u->GunTask[0]);
      clearTask(u->GunTask[1]);
    } else {
      TGunTask& t0 = u->GunTask[0];
      t0.Target = order;
      t0.RequestState = kEngageTask;
      t0.GunSlot = static_cast<int8_t>(slot);
      t0.AmmoKind = static_cast<int8_t>(kind);
      t0.TargetKind = 15;
      if (_SpottingMatrix[self][t] & (0x3F << 20))
        u->GunTask[1] = t0;
      else
        clearTask(u->GunTask[1]);
    }
  } else if (order & 0x40000000) {
    const int cx = std::clamp(orderPosX(u) >> 16, 0, std::max(0, _mg.MapWidth - 1));
    const int cy = std::clamp(orderPosY(u) >> 16, 0, std::max(0, _mg.MapHeight - 1));
    const MapTile* cell = LandCellAt(cx, cy);
    const auto* blocks = reinterpret_cast<const MapBlock*>(_mg.lpBlocks.get());
    const bool object = cell && blocks && cell->block < std::min(_mg.BlockCount, MAXBLOCK) && blocks[cell->block].objects;
    TGunTask& t1 = u->GunTask[1];
    clearTask(t1);
    t1.Target = (orderPosX(u) >> 11) | 0x40000000;
    t1.OrderY = static_cast<uint16_t>(orderPosY(u) >> 11);
    t1.RequestState = kEngageTask;
    t1.GunSlot = 0;
    t1.AmmoKind = static_cast<int8_t>(object ? AMMO_HE : AMMO_SMOKE);
    t1.TargetKind = 1;
    u->GunTask[0] = t1;
  } else if (u->GunTask[0].Target || u->GunTask[1].Target) {
    clearTask(u->GunTask[0]);
    clearTask(u->GunTask[1]);
  }
  u->EngageFlags = 0x45;
}

void aimPoints(TUnit* u) {
  for (int k = 0; k < 2; ++k) {
    const TGunTask& t = u->GunTask[k];
    if (t.Target < 0) {
      if (t.GunSlot == AMMO_NONE || t.AmmoKind == AMMO_NONE || t.GunSlot < 0 || t.GunSlot >= 5 || t.AmmoKind < 0 ||
          t.AmmoKind >= AMMOKINDS || !u->Ammo[t.GunSlot][t.AmmoKind] || !validIndex(t.Target & 0xFF))
        return;
      CalcTargetLeadPoint(u->Ammo[t.GunSlot][t.AmmoKind].get(), u, &_Unit[t.Target & 0xFF], &u->EngagePointX[k],
                          &u->EngagePointY[k]);
    } else if (t.Target & 0x40000000) {
      u->EngagePointX[k] = (t.Target & 0x1FFFFF) << 11;
      u->EngagePointY[k] = t.OrderY << 11;
    } else {
      u->EngagePointX[k] = u->EngagePointY[k] = 0;
    }
  }
}

}  // namespace

int AgedContactScore(int score, int32_t age) {
  if (age <= kScoreHold) return score;
  return std::max(0, score - (age - kScoreHold) / 2048);
}

int32_t ChooseBowGunTarget(const TUnit* u) {
  const int self = UnitIndex(u);
  const uint64_t candidates = bowGunCandidates(_SpottingMatrix[self]);
  if (!candidates || !u->HasBowMGAmmo || IsOutOfAmmo(u, 1, AMMO_MG) || u->FireMode == 2) return 0;
  const AMMOCSV* mg = u->Ammo[1][AMMO_MG].get();
  const int arc = u->Type ? static_cast<uint16_t>(u->Type->Mount[1].GunArc) : 0;
  const auto* table = reinterpret_cast<const TContactEntry*>(u->ContactTable.get());
  int best = -1, bestDistance = 0;
  for (uint64_t m = candidates; m; m &= m - 1) {
    const int i = std::countr_zero(m);
    if (_Unit[i].TargetClass == 0) continue;
    if (table && !(table[i].Flags & CONTACT_COUNTS)) continue;
    const int d = GetUnitDistance(self, i);
    if (!mg || d > mg->Range) continue;
    int off = (GetUnitBearing(self, i) - u->Heading) & 0xFFFF;
    if (off > 0x7FFF) off = 0xFFFF - off;
    if (off > arc) continue;
    if (best < 0 || d < bestDistance) best = i, bestDistance = d;
  }
  return best < 0 ? 0 : static_cast<int32_t>(0x80000000u | static_cast<uint32_t>(best));
}

namespace {

// The contact table update; returns the contacts of the table the unit uses
// that have flags afterwards.
uint64_t updateContactTable(TUnit* u) {
  const TPlatoon* p = platoonOf(*u);
  const TUnit* group[8];
  int count = 0;
  if (p) {
    const int n = std::min<int>(p->UnitCnt, 8);
    for (int k = 0; k < n; ++k) {
      TUnit& m = _Unit[p->Member[k] % MAXUNIT];
      const int kind = kindOf(m);
      if (kind == 10 || kind == 11) m.SubGroup = m.PlaceInPlatoonStart;
    }
    TUnit* first = nullptr;
    for (int k = 0; k < n; ++k) {
      TUnit& m = _Unit[p->Member[k] % MAXUNIT];
      if (m.SubGroup != u->SubGroup) continue;
      if (!first) first = &m;
      m.ContactTable = reinterpret_cast<TContact*>(ownTable(first));
      group[count++] = &m;
    }
  }
  if (count == 0) {
    u->ContactTable = reinterpret_cast<TContact*>(ownTable(u));
    group[count++] = u;
  }
  const TBehaviourSet& set = behaviourSet(p);
  const bool owner = tableOf(u) == ownTable(u);
  int groupIndex[8];
  for (int k = 0; k < count; ++k) groupIndex[k] = UnitIndex(group[k]);
  const int self = UnitIndex(u);
  u->UnderThreat = 0;
  WordContext ctx(u);
  // Each entry is worked on its own, so the same side's entries (most of
  // them, in a unit's own half of the battle) are cleared in one pass first.
  // The entries of the table in use that have flags afterwards are noted on
  // the way: an owner writes them here, others only read them.
  const uint64_t selfBit = uint64_t{1} << self;
  const uint64_t sameSide = clearSameSide(u, self);
  const TContactEntry* used = tableOf(u);
  uint64_t flagged = 0;
  for (uint64_t m = ~(sameSide | selfBit); m; m &= m - 1) {
    const int i = std::countr_zero(m);
    PairGeometry own{u, &_Unit[i], self, i};
    if (owner) ownerEntry(u, i, group, groupIndex, count, set, own);
    if (u->ThreatMemory[i]) u->UnderThreat = 1;
    rebuildWord(u, i, ctx, own);
    if (used[i].Flags) flagged |= uint64_t{1} << i;
  }
  // The owner has just cleared the same side's entries; another member
  // reads what its table holds.
  return owner ? flagged | (used[self].Flags ? selfBit : 0) : flaggedContacts(used);
}

// Table C over the flagged contacts only, as ChooseCommanderTarget.
int commanderTarget(const TUnit* u, const TContactEntry* table, uint64_t flagged) {
  int bestPriority = 0x7FFFFFFF, result = -1;
  int bestScore[4] = {-1, -1, -1, -1};
  for (uint64_t m = flagged; m; m &= m - 1) {
    const int i = std::countr_zero(m);
    const TContactEntry& e = table[i];
    for (int k = 0; k < 4; ++k) {
      const Rule& r = kTableC[k];
      if (!matches(r, e, u->ContactWord[i])) continue;
      if (r.priority <= bestPriority && e.Score > bestScore[k]) {
        result = i;
        bestScore[k] = e.Score;
        bestPriority = r.priority;
      }
    }
  }
  return result;
}

// Table B over the flagged contacts only, from the highest index down, as
// ChooseSecondaryTarget.
int secondaryTarget(const TUnit* u, const TContactEntry* table, uint64_t flagged, int* kind) {
  int best = 0x7FFFFFFF, result = -1;
  *kind = 0;
  for (uint64_t m = flagged; m; m &= ~(uint64_t{1} << (63 - std::countl_zero(m)))) {
    const int i = 63 - std::countl_zero(m);
    const TContactEntry& e = table[i];
    for (const Rule& r : kTableB) {
      if (!matches(r, e, u->ContactWord[i]) || (r.kind == 2 && u->SmokePause[i] > 0)) continue;
      if (r.priority < best) best = r.priority, result = i, *kind = r.kind;
    }
  }
  return result;
}

}  // namespace

void UpdateContactTable(TUnit* u) { updateContactTable(u); }

int ChooseCommanderTarget(TUnit* u) {
  const TContactEntry* table = tableOf(u);
  return commanderTarget(u, table, flaggedContacts(table));
}

int ChooseSecondaryTarget(TUnit* u, int* kind) {
  const TContactEntry* table = tableOf(u);
  return secondaryTarget(u, table, flaggedContacts(table), kind);
}

void ChooseAutomaticTarget(TUnit* u) {
  const TContactEntry* table = tableOf(u);
  int best = 0x7FFFFFFF, winner = -1, winnerKind = 0;
  for (int i = 0; i < MAXUNIT; ++i) {
    const TContactEntry& e = table[i];
    if (!e.Flags) continue;
    for (const Rule& r : kTableA) {
      if (!matches(r, e, u->ContactWord[i]) || (r.kind == 2 && u->SmokePause[i] > 0)) continue;
      if (r.priority < best) best = r.priority, winner = i, winnerKind = r.kind;
    }
  }
  TGunTask& t1 = u->GunTask[1];
  if (winner < 0) {
    clearTask(t1);
    return;
  }
  t1.Target = static_cast<int32_t>(0x80000000u | static_cast<uint32_t>(winner));
  t1.RequestState = kEngageTask;
  if (!taskFromByte(t1, u->ContactWord[winner], winnerKind == 2 ? 3 : 2)) clearTask(t1);
  u->GunTask[0] = t1;
  u->EngageFlags = 0x45;
}

void TakeOrderedTarget(TUnit* u) {
  const int s = u->FireOrderSlot;
  const int kind = s >= 0 && s < 5 ? u->WantedAmmo[s] : AMMO_NONE;
  const int32_t order = u->OrderTarget;
  TGunTask& t0 = u->GunTask[0];
  TGunTask& t1 = u->GunTask[1];
  if (order & 0x80000000) {
    t0.Target = order;
    t0.RequestState = kEngageTask;
    t0.GunSlot = static_cast<int8_t>(s);
    t0.AmmoKind = static_cast<int8_t>(kind);
    t1.Target = order;
  } else if (order & 0x40000000) {
    t1.Target = (orderPosX(u) >> 11) | 0x40000000;
    t1.OrderY = static_cast<uint16_t>(orderPosY(u) >> 11);
  } else {
    if (t0.Target || t1.Target) clearTask(t0), clearTask(t1);
    return;
  }
  t1.RequestState = kEngageTask;
  t1.GunSlot = static_cast<int8_t>(s);
  t1.AmmoKind = static_cast<int8_t>(kind);
}

int TestUnitContactBit(const TUnit* u, int other) {
  return validIndex(other) && (u->ContactWord[other] & 0x40) ? 1 : 0;
}

void ArmUnitRandomTimer(TUnit*, int32_t code) {
  TUnit* u = CurrentUnit;
  if (!u) return;
  u->StepMark = (code & 0x80000000) ? u->Odometer + (plat::rand15() + 18750) * 16 : 0x7FFFFFFF;
}

void UpdateAIGunner(TUnit* u) {
  if (!networkGame()) u->PendingMgTarget = ChooseBowGunTarget(u);
  // The whole table is folded, without stopping early: that is cheaper than
  // a search for the first threat.
  int32_t threats = 0;
  for (int32_t w : u->ThreatMemory) threats |= w;
  u->UnderFire = threats != 0 ? 1 : 0;
  if (u->PlaceInPlatoon == 0 && _Platoon && u->Platoon < MAXPLATOON) {
    TPlatoon& p = _Platoon[u->Platoon];
    uint8_t attacked = 0;
    for (int k = 0; k < std::min<int>(p.UnitCnt, 8); ++k) attacked |= _Unit[p.Member[k] % MAXUNIT].UnderFire;
    p.UnderAttack = attacked ? 1 : 0;
  }
  uint64_t contacts = 0;
  bool updated = false;
  if (u->PlayerPlatoonMember) {
    u->SubGroup = u->PlaceInPlatoonStart;
    contacts = updateContactTable(u);
    updated = true;
  }
  int changed = 0;
  switch (u->OrderMode) {
    case 1: automaticMode(u, updated ? &contacts : nullptr); break;
    case 2:
      if (u->GunTask[0].Target || u->GunTask[1].Target) {
        clearTask(u->GunTask[0]);
        clearTask(u->GunTask[1]);
        clearAllSlots(u);
      }
      break;
    case 3: attackMode(u); break;
    case 4: TakeOrderedTarget(u); break;
    case 5: case 6: ChooseAutomaticTarget(u); break;
    case 7: changed = AssignGunnerTarget(u); break;
    default: break;
  }
  if (u->GunTask[0].Target != u->LastTaskTarget[0] || u->GunTask[1].Target != u->LastTaskTarget[1] || changed) {
    u->LastTaskTarget[0] = u->GunTask[0].Target;
    u->LastTaskTarget[1] = u->GunTask[1].Target;
    clearAllSlots(u);
    u->FireLineSearched = 0;
    u->NoFireLineCount = 0;
    FreeUnitWayPointList(u, kLineUpList);
  }
  if (u->GunTask[0].Target && (u->AutoEngaging == 0 || changed)) {
    u->AutoEngaging = 1;
    setRequest1(u, kEngageIdle);
  } else if (!u->GunTask[0].Target && (u->AutoEngaging == 1 || changed)) {
    u->AutoEngaging = 0;
    setRequest1(u, -1);
    clearTask(u->GunTask[0]);
  }
  aimPoints(u);
}
