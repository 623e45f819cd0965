/*
 * Turns spotting contacts into a gunner's task, a gun with its round, an aim point and a firing
 * position. AssignGunnerTarget gives every eligible contact a class, lower being more urgent, and
 * writes the best into the unit's first gun task, which FindFireLinePos later reads. Gun choice
 * runs in two steps: PrepareGunChoices snapshots what the unit can fire, then ChooseGunAndAmmoFrom
 * weighs that snapshot against one target, so the snapshot must be rebuilt once the unit's
 * ammunition or gun status changes. ChooseAimPoint keeps its last roll for each gun in the unit
 * itself, so repeated calls give a steady aim.
 */
#include "TargetChoice.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <strings.h>

#include "ai/combat/Gunnery.h"
#include "ai/combat/Spotting.h"
#include "ai/core/MainLoopAI.h"
#include "ai/core/ProfileRandom.h"
#include "ai/world/BlockMaps.h"
#include "ai/world/Weapons.h"

namespace {

// As a TargetPrio this means no standing choice: real classes are all lower, so any of them may
// replace it. kNoClass lies above it and can never win.
constexpr int kChooseAgain = 20;
constexpr int kNoClass = 21;

struct WeaponStance {
  char name[16];
  int32_t stance;
};
constexpr WeaponStance kWeaponStances[11] = {{"pfaust", 4}, {"pschreck", 7}, {"m81s", 5},   {"m81", 5},
                                             {"mg34", 6},   {"mg42", 6},     {"bazooka", 11}, {"81m", 9},
                                             {"bar", 10},   {"cal30", 8},    {"cal50", 8}};
// Half of the entries are 0, so after the shuffle in ChooseAimPoint the first entry is most often
// aim kind 0.
constexpr uint8_t kAimSequence[8] = {0, 0, 0, 0, 1, 1, 2, 3};

bool validIndex(int i) { return i >= 0 && i < MAXUNIT; }
int kindOf(const TUnit& u) { return u.Type ? u.Type->Kind : 0; }

const AMMOCSV* ammoOf(const TUnit* u, int slot, int kind) {
  return slot >= 0 && slot < 5 && kind >= 0 && kind < AMMOKINDS ? u->Ammo[slot][kind].get() : nullptr;
}

bool hasAmmo(const TUnit* u, int slot, int kind) { return ammoOf(u, slot, kind) && !IsOutOfAmmo(u, slot, kind); }

int stanceOfGun(const GUNCSV* gun) {
  if (!gun) return 0;
  char name[17] = {};
  // The name is read as 16 raw bytes at offset 32 of the gun record, so the record's layout must
  // not shift. The 17th byte of the buffer stays zero and ends a name that fills all 16.
  std::memcpy(name, reinterpret_cast<const char*>(gun) + 32, 16);
  for (int i = 10; i >= 0; --i)
    if (strcasecmp(name, kWeaponStances[i].name) == 0) return kWeaponStances[i].stance;
  return 0;
}

struct Choice {
  int cls = kNoClass, flags = 0, slot = AMMO_NONE, kind = AMMO_NONE;
};

// The order of the tests is the ranking: a loaded round of slot 0, kind 0 that reaches the target
// gives class 1 before threat or hatch is looked at.
Choice vehicleClass(TUnit* u, const TUnit& t, int d) {
  const AMMOCSV* ap = hasAmmo(u, 0, 0) ? ammoOf(u, 0, 0) : nullptr;
  if (ap && d < ap->Range) return {1, 0x100, 0, 0};
  const bool threat = u->ThreatMemory[UnitIndex(&t)] != 0;
  if (t.PlayerUnit && d < 100 && (t.Hatch & 2)) {
    if (d < 40) {
      // A standing choice of class 2 or 3 is given up at this closeness. This changes the unit
      // during the scan, so AssignGunnerTarget compares TargetPrio only after its loop.
      if (u->TargetPrio == 2 || u->TargetPrio == 3) u->TargetPrio = kChooseAgain;
    } else {
      int slot = AMMO_NONE;
      if (FindGunForAmmo(u, d, &slot, 1)) return {2, 0x100, slot, 1};
      if (FindGunForAmmo(u, d, &slot, 5)) return {3, 0x100, slot, 5};
    }
  }
  if (threat) {
    // The threatened unit stands and fights up to about twice the round's range: with range 1000,
    // distance 1900 gives 950 and class 4, while 2100 gives 1050 and class 6, unless evading has
    // already failed.
    if (ap) return d / 2 < ap->Range || u->EvadeFailed ? Choice{4, 0x100, 0, 0} : Choice{6, 0x400};
    return u->EvadeFailed ? Choice{5, 0x200} : Choice{6, 0x400};
  }
  if (d < 40) return {7, 0x200};
  return {};
}

Choice softClass(TUnit* u, const TUnit& t, int d, int32_t entry) {
  if (!(entry & SPOT_FIRELINE_MASK)) return {};
  const bool threat = u->ThreatMemory[UnitIndex(&t)] != 0;
  int slot = AMMO_NONE, kind = AMMO_NONE;
  // Mask 0x2A has bits 1, 3 and 5 set, so only those ammunition kinds are considered. A
  // threatening target gets the more urgent class 9.
  if (FindGunForAmmoMask(u, 0x2A, d, &slot, &kind)) return {threat ? 9 : 10, 0x800, slot, kind};
  if (threat && !u->EvadeFailed) return {11, 0x400};
  return {};
}

}  // namespace

int FindGunForAmmo(const TUnit* u, int d, int* slot, int k) {
  *slot = -1;
  if (k < 0 || k > 5 || k == AMMO_SMOKE) return 0;
  // Starting at the lowest 32-bit value lets a gun with value 0 still be chosen. Equal values keep
  // the earlier slot in the order 0, 2, 3.
  int64_t best = std::numeric_limits<int32_t>::min();
  for (int s : {0, 2, 3}) {
    if (s == 0 && u->StatusCache[9]) continue;
    if (s == 2 && u->StatusCache[10]) continue;
    const AMMOCSV* a = ammoOf(u, s, k);
    if (!a || IsOutOfAmmo(u, s, k) || d >= a->Range) continue;
    // Kinds 0, 2 and 5 are ranked by penetration at this distance, the others by their Effect.
    // bestSoftGun repeats this rule, so both must change together.
    const int64_t value = k == 0 || k == 2 || k == 5 ? GetPenetrationAtRange(a, d) : static_cast<int64_t>(a->Effect);
    if (value > best) best = value, *slot = s;
  }
  return *slot >= 0 ? 1 : 0;
}

int FindGunForAmmoMask(const TUnit* u, int mask, int d, int* slot, int* kind) {
  *slot = *kind = AMMO_NONE;
  // Power 0 still beats -1. On equal Power the lower kind wins, then the lower slot, because a
  // later round must be strictly stronger.
  int best = -1;
  for (int k = 0; k < AMMOKINDS; ++k) {
    if (!(mask & (1 << k))) continue;
    for (int s = 0; s < 5; ++s) {
      const AMMOCSV* a = ammoOf(u, s, k);
      if (!a || d >= a->Range || a->Power <= best || IsOutOfAmmo(u, s, k)) continue;
      best = a->Power, *slot = s, *kind = k;
    }
  }
  return *slot != AMMO_NONE ? 1 : 0;
}

int FindSmokeGun(const TUnit* u, int* slot, int* kind) {
  for (int s = 0; s < 5; ++s)
    if (hasAmmo(u, s, AMMO_SMOKE)) {
      *slot = s, *kind = AMMO_SMOKE;
      return 1;
    }
  *slot = *kind = AMMO_NONE;
  return 0;
}

void PrepareGunChoices(const TUnit* u, TGunChoices* c) {
  c->armouredCount = 0;
  // The memo is keyed by armour alone, so a reused struct would otherwise return ranges worked out
  // for the previous unit's rounds.
  c->choiceRanges.forget();
  for (int s = 0; s < 5; ++s) {
    if (s == 1 && u->HasBowMGAmmo) continue;
    // For a player unit any nonzero status rules the gun out; for other members of the player's
    // platoon only bit 0 does, and for the remaining units the status is not looked at here.
    if (u->PlayerUnit && ((s == 0 && u->StatusCache[9]) || (s == 2 && u->StatusCache[10]))) continue;
    if (!u->PlayerUnit && u->PlayerPlatoonMember &&
        ((s == 0 && (u->StatusCache[9] & 1)) || (s == 2 && (u->StatusCache[10] & 1))))
      continue;
    for (int k = 0; k < AMMOKINDS; ++k) {
      if (!hasAmmo(u, s, k)) continue;
      // The bonus only breaks near ties: 30 wanted rounds score 31 and beat 30 of another kind,
      // but lose to 32.
      const int score = u->AmmoCount[s][k] + (u->WantedAmmo[s] == k ? 1 : 0);
      c->armoured[c->armouredCount++] = {
          static_cast<int8_t>(s), static_cast<int8_t>(k), ammoOf(u, s, k), score, {}};
    }
  }
  // The candidates of FindGunForAmmo, in its order.
  for (int k = 0; k < AMMOKINDS; ++k) {
    c->softCount[k] = 0;
    if (k == AMMO_SMOKE) continue;
    for (int s : {0, 2, 3}) {
      if (s == 0 && u->StatusCache[9]) continue;
      if (s == 2 && u->StatusCache[10]) continue;
      if (!hasAmmo(u, s, k)) continue;
      c->soft[k][c->softCount[k]++] = {
          static_cast<int8_t>(s), static_cast<int8_t>(k), ammoOf(u, s, k), 0, {}};
    }
  }
}

int TGunChoices::Gun::maxPenetrationRange(float armour) const {
  return ranges.get(armour, [&](int& range) { range = CalcMaxPenetrationRange(ammo, armour); });
}

// Entry i belongs to armoured[i]; entries from armouredCount on carry no meaning. The pointer
// leads into the memo, so use it before asking for another armour, which may overwrite it.
const int* TGunChoices::rangesAgainst(float armour) const {
  return choiceRanges
      .get(armour,
           [&](std::array<int, 5 * AMMOKINDS>& range) {
             for (int i = 0; i < armouredCount; ++i) range[i] = CalcMaxPenetrationRange(armoured[i].ammo, armour);
           })
      .data();
}

namespace {

// FindGunForAmmo over prepared candidates.
int bestSoftGun(const TGunChoices& c, int d, int k) {
  int64_t best = std::numeric_limits<int32_t>::min();
  int slot = -1;
  for (int i = 0; i < c.softCount[k]; ++i) {
    const AMMOCSV* a = c.soft[k][i].ammo;
    if (d >= a->Range) continue;
    const int64_t value = k == 0 || k == 2 || k == 5 ? GetPenetrationAtRange(a, d) : static_cast<int64_t>(a->Effect);
    if (value > best) best = value, slot = c.soft[k][i].slot;
  }
  return slot;
}

}  // namespace

int ChooseGunAndAmmoFrom(const TGunChoices& c, const TUnit* t, int d, float a, int* slot, int* kind, int* slot2,
                         int* kind2) {
  int ps = -1, pk = -1, fs = -1, fk = -1, rs = -1, rk = -1;
  if (t->TargetClass != 0) {
    // The first kind with a gun in range wins, even if a later kind would do more. Kinds 0 and 2
    // are tried only when none of these can fire.
    for (int k : {1, 3, 5}) {
      const int s = bestSoftGun(c, d, k);
      if (s >= 0) {
        ps = s, pk = k;
        break;
      }
    }
    if (ps < 0)
      for (int k : {0, 2}) {
        const int s = bestSoftGun(c, d, k);
        if (s >= 0) {
          fs = s, fk = k;
          break;
        }
      }
  } else {
    // Among rounds that penetrate beyond the distance the score decides, not the range. Otherwise
    // the longest range wins: at distance 800, ranges 500 and 700 give 700 as fallback. A range of
    // 0 never becomes a fallback, since that starts at 0, but it does count as reach, which starts
    // at -1.
    int bestScore = std::numeric_limits<int>::min(), bestFallback = 0, bestReach = -1;
    const int* ranges = c.rangesAgainst(a);
    for (int i = 0; i < c.armouredCount; ++i) {
      const TGunChoices::Gun& g = c.armoured[i];
      const int r = ranges[i];
      if (r > d) {
        if (g.score > bestScore) bestScore = g.score, ps = g.slot, pk = g.kind;
      } else {
        if (r > bestFallback) bestFallback = r, fs = g.slot, fk = g.kind;
        if (r > bestReach) bestReach = r, rs = g.slot, rk = g.kind;
      }
    }
  }
  auto put = [&](int s, int k, int result) {
    *slot = s, *kind = k;
    if (slot2) *slot2 = s;
    if (kind2) *kind2 = k;
    return result;
  };
  if (ps >= 0) return put(ps, pk, 1);
  if (fs >= 0) return put(fs, fk, 2);
  // Result 3 is given only to callers that pass slot2 or kind2. Without them, a round that cannot
  // penetrate at all is still chosen against a member of the player's platoon, as result 2.
  if (slot2 || kind2) {
    if (rs >= 0) return put(rs, rk, 3);
  } else if (rs >= 0 && t->PlayerPlatoonMember) {
    return put(rs, rk, 2);
  }
  *slot = *kind = AMMO_NONE;
  // On failure slot2 and kind2 keep whatever the caller had in them.
  return 0;
}

int ChooseGunAndAmmo(const TUnit* u, const TUnit* t, int d, float a, int* slot, int* kind, int* slot2, int* kind2) {
  TGunChoices c;
  PrepareGunChoices(u, &c);
  return ChooseGunAndAmmoFrom(c, t, d, a, slot, kind, slot2, kind2);
}

void CalcTargetLeadPoint(const AMMOCSV* a, const TUnit* s, const TUnit* t, int32_t* x, int32_t* y) {
  // Without a muzzle velocity the shot aims at the target itself.
  if (!a || a->MuzzleVelocity == 0) {
    *x = t->PosX, *y = t->PosY;
    return;
  }
  // Time of flight, from the present distance. The factor on the next line turns km/h into m/s: at
  // speed 36, distance 500 and muzzle velocity 1000, v is 10 and time 0.5, so the table values are
  // scaled by 10 * 0.2 * 0.5 = 1.
  const float time = static_cast<float>(UnitPairDistance(s, t)) / static_cast<float>(a->MuzzleVelocity);
  const float v = t->Speed * 0.2777778f;
  // A full turn of 65536 becomes 2048 table steps, so a quarter turn of 16384 gives index 512.
  const int i = (t->Heading >> 5) & 2047;
  *x = static_cast<int32_t>(static_cast<float>(t->PosX) - _mg.SinTab[i] * v * 0.2f * time);
  *y = static_cast<int32_t>(static_cast<float>(t->PosY) - _mg.CosTab[i] * v * 0.2f * time);
}

void ChooseAimPoint(TUnit* u, const TUnit* t, int g, int32_t* x, int32_t* y, int32_t* z) {
  const int h = CalcHitNumber(u, t, g);
  const TUnit* current = CurrentUnit ? CurrentUnit : u;
  // The old roll stands while the hit number has moved by at most 1 and no shot has been flagged
  // since, or while the aim is locked. Rolling on every call would make the aim point jump about.
  const bool keep = (std::abs(h - u->LastHitNumber[g]) <= 1 && current->Fired == 0) || u->AimLocked;
  if (!keep) {
    bool hit;
    const int tk = kindOf(*t);
    // Against kinds 10 and 11 the hit number is not used: shooters of those kinds always hit,
    // others hit more often the slower they move.
    if (tk == 10 || tk == 11)
      hit = kindOf(*u) == 10 || kindOf(*u) == 11 || RandomByte() > static_cast<int>(u->Speed);
    else
      hit = RandomByte() <= h;
    int spread;
    if (hit) {
      const float size = t->Type ? t->Type->SizeValue : 0.0f;
      // The modulus is at least 1: a tiny target still draws.
      const int mod = std::max(1, static_cast<int>(((size + 2.0f) * 25.0f * 0.25f + 25.0f) * 65.0f));
      spread = RandomInt() % mod;
    } else {
      const int d = UnitPairDistance(u, t);
      // The miss lies between two percentages of the distance: at 400 with 10 and 30, lo is 40 and
      // hi 120. The test for hi > lo avoids a modulo by zero.
      const int lo = d * _ai.ShotMissDist1 / 100, hi = d * _ai.ShotMissDist2 / 100;
      spread = 65 * (lo + (hi > lo ? RandomInt() % (hi - lo) : 0));
    }
    if (CurrentUnit) CurrentUnit->Fired = 0;
    if (hit) {
      std::memcpy(u->AimSequence, kAimSequence, sizeof kAimSequence);
      for (int n = 0; n < 10; ++n) std::swap(u->AimSequence[(RandomInt() >> 12) & 7], u->AimSequence[(RandomInt() >> 12) & 7]);
    } else {
      u->AimSequence[0] = 1;
    }
    u->LastHitNumber[g] = static_cast<int8_t>(h);
    u->AimSpread[g] = spread;
    u->AimSpreadAngle[g] = static_cast<uint16_t>(2 * RandomInt());
    u->AimWillHit[g] = hit ? 1 : 0;
  }
  int32_t dx = 0, dy = 0, dz = 0;
  // The offset is applied to the target's present position on every call, so a kept roll still
  // follows a moving target.
  GetAimPointOffset(UnitIndex(u), UnitIndex(t), &dx, &dy, &dz, u->AimSequence[0], u->AimSpreadAngle[g], u->AimSpread[g]);
  *x = t->PosX + dx, *y = t->PosY + dy, *z = t->PosZ + dz;
}

int FindFireLinePos(TUnit* u, int32_t* x, int32_t* y) {
  *x = u->PosX, *y = u->PosY;
  // The low byte of Target is the unit index, the top bit only marks the task as set. With no
  // valid index the result stays at the unit's own position.
  const int ti = u->GunTask[0].Target & 0xFF;
  if (!validIndex(ti)) return 1;
  const TUnit& t = _Unit[ti];
  // The limit keeps points out of the last row and column: with a width of 100 the highest cell is
  // 98.
  const int32_t maxX = std::max(0, (_mg.MapWidth - 1) * 65536 - 1), maxY = std::max(0, (_mg.MapHeight - 1) * 65536 - 1);
  auto level = [](int32_t px, int32_t py) {
    const MapTile* c = LandCellAt(px >> 16, py >> 16);
    return (c ? c->height : 0) * 8192 + 0x199A;
  };
  // Squares need 64 bits: positions are 16.16, so a difference of a single cell already squares to
  // 2^32.
  auto dist = [](int64_t dx, int64_t dy) { return dx * dx + dy * dy; };
  const int64_t own = dist(u->PosX - t.PosX, u->PosY - t.PosY);
  int bestFire = std::numeric_limits<int>::max();
  double bestSum = 0;
  const int32_t* a = u->FireArea;
  for (int c = 0; c < 32; ++c) {
    int32_t cx = 0, cy = 0;
    // Up to ten draws look for a point nearer to the target than the unit is now; if all fail, the
    // tenth is weighed anyway.
    for (int draw = 0; draw < 10; ++draw) {
      cx = std::clamp(a[0] + (plat::rand15() & 255) * ((a[2] - a[0]) >> 8), 0, maxX);
      cy = std::clamp(a[1] + (plat::rand15() & 255) * ((a[3] - a[1]) >> 8), 0, maxY);
      if (dist(cx - t.PosX, cy - t.PosY) < own) break;
    }
    TSightLine l{};
    l.Observer = UnitIndex(u);
    l.Observed = ti;
    l.StartX = cx, l.StartY = cy, l.StartZ = level(cx, cy);
    l.EndX = t.PosX, l.EndY = t.PosY, l.EndZ = level(t.PosX, t.PosY);
    TraceSightLine(&l);
    const int fire = l.FireCover[0] + l.FireCover[1] + l.FireCover[2] + l.FireCover[3];
    const double sum = std::sqrt(static_cast<double>(dist(cx - t.PosX, cy - t.PosY))) +
                       std::sqrt(static_cast<double>(dist(cx - u->PosX, cy - u->PosY)));
    // Least fire cover on the line wins; equal cover is settled by the shorter way from the unit
    // over the point to the target.
    if (fire < bestFire || (fire == bestFire && sum < bestSum)) {
      bestFire = fire, bestSum = sum;
      *x = cx, *y = cy;
    }
  }
  return 1;
}

int AssignGunnerTarget(TUnit* u) {
  u->GunnerStyle = 1;
  u->UnderThreat = 0;
  if (u->TargetPrio != kChooseAgain && (u->CurPlatoonState == 27 || u->CurPlatoonState == 3)) {
    const int32_t target = u->GunTask[0].Target;
    // A negative Target is one with its top bit set, as written at the end of this function.
    const bool deadTarget = target < 0 && validIndex(target & 0xFF) && _Unit[target & 0xFF].State != 1;
    if (IsOutOfAmmo(u, u->InfGunSlot, u->InfAmmo) || deadTarget) u->TargetPrio = kChooseAgain;
  }
  const int self = UnitIndex(u);
  Choice best;
  int bestUnit = -1;
  for (int t = 0; t < MAXUNIT; ++t) {
    const int32_t entry = _SpottingMatrix[self][t];
    if ((entry & SPOT_SAME_SIDE) || !(entry & SPOT_EVER)) continue;
    if (u->ThreatMemory[t] != 0) u->UnderThreat = 1;
    const TUnit& tu = _Unit[t];
    const int d = GetUnitDistance(self, t);
    const int k = kindOf(tu);
    const Choice c = k == 0 || k == 1 || k == 2 || k == 5 ? vehicleClass(u, tu, d) : softClass(u, tu, d, entry);
    // The strict comparison leaves equal classes with the lowest unit index, whatever their
    // distance.
    if (c.cls < kChooseAgain && c.cls < best.cls) best = c, bestUnit = t;
  }
  if (bestUnit < 0) {
    if (u->TargetPrio == kChooseAgain && u->GunTask[0].Target != 0) {
      std::memset(&u->GunTask[0], 0, sizeof u->GunTask[0]);
      return 1;
    }
    return 0;
  }
  // Only a strictly more urgent class displaces the standing one, so the gunner does not hop
  // between targets of equal class.
  if (best.cls >= u->TargetPrio) return 0;
  // Unit 5 is stored as 0x80000005; the top bit keeps unit 0 distinct from an empty task.
  u->GunTask[0].Target = static_cast<int32_t>(static_cast<uint32_t>(bestUnit) | 0x80000000u);
  u->GunTask[0].GunSlot = static_cast<int8_t>(best.slot);
  u->GunTask[0].AmmoKind = static_cast<int8_t>(best.kind);
  u->EngageFlags = best.flags;
  u->TargetPrio = static_cast<int8_t>(best.cls);
  u->FireStanceCode = static_cast<uint8_t>(best.slot >= 0 && best.slot < 5 ? stanceOfGun(u->Gun[best.slot].get()) : 0);
  return 1;
}
