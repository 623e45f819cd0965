/*
 * Works out the numbers behind a shot: loading and aiming times, the hit number, the armour a
 * target presents and how far a round gets through it. Bearing, distance and smoke of each ordered
 * pair of units share one word of _SpottingMatrix2; UpdatePairGeometry writes the geometry, and
 * the hit number reads back whatever was stored last. Crew skill mostly enters as a straight line
 * between an Exp0 and an Exp100 setting, often with a random spread on top. The armour calculation
 * keeps its last results in two tables, and stamps tell when a kept result still fits.
 */
#include "Gunnery.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "ai/core/Geometry.h"
#include "ai/core/ProfileRandom.h"
#include "ai/data/NumberTables.h"
#include "ai/world/Language.h"
#include "ai/world/UnitStatus.h"
#include "ai/world/Weapons.h"

namespace {

constexpr int kRanges[5] = {100, 500, 1000, 1500, 2000};
constexpr int kSmokeSlot = 4;
constexpr int kTypeChangeTime = 3000;
constexpr uint32_t kOptionSDF = 1u << 7;
constexpr uint32_t kOptionROF = 1u << 12;
constexpr int kReducedGunnerySwitch = 42;
constexpr float kEpsilon = 1.1920929e-7f;

bool validIndex(int i) { return i >= 0 && i < MAXUNIT; }

uint32_t optionBits(const TUnit* u) {
  const UNITCSV* t = u->Type.get();
  return t ? static_cast<uint32_t>(t->OptionFlags) : 0;
}

// Integer spread of a base value by a random percent.
int spread(int base, int random) {
  // The percent applied is r - random, so base 200 with random 10 and r 15 gives 200 + 200 * 5 /
  // 100 = 210. With random 0 no random number is drawn and base comes back unchanged.
  const int r = random > 0 ? RandomIntMod(2 * random) : 0;
  return base + base * (r - random) / 100;
}

// A negative count is an offset back to the slot that holds the real stock: -1 in slot 2 points to
// slot 1. A result outside 0 to 4 falls back to the slot itself.
int linkedSlot(const TUnit* u, int s, int t) {
  const int32_t c = u->AmmoCount[s][t];
  const int linked = c < 0 ? s + c : s;
  return linked >= 0 && linked < 5 ? linked : s;
}

void loadMessage(const TUnit* u, int slot, int type, int fresh) {
  if (!u->PlayerUnit || !fresh || slot == kSmokeSlot) return;
  const int count = u->AmmoCount[linkedSlot(u, slot, type)][type];
  SendGameMessage(5, 0, 920 + type, 0, static_cast<int>(u->Ammo[slot][type].off), count);
}

// The table holds 2048 entries for a full turn of 65536, so the low five bits of the angle are
// dropped. Its values have the opposite sign, hence the minus.
float sine(int angle) { return -_mg.SinTab[(angle & 0xFFFF) >> 5] / 32767.5f; }
float cosine(int angle) { return sine(angle + 16384); }

}  // namespace

int GetUnitBearing(int a, int b) {
  // The cast to unsigned keeps a bearing of 32768 or more from coming out negative after the
  // shift. A bad index gives 0, which can't be told from a real bearing of 0.
  return validIndex(a) && validIndex(b) ? static_cast<int>(static_cast<uint32_t>(_SpottingMatrix2[a][b]) >> 16) : 0;
}
int GetUnitDistance(int a, int b) {
  return validIndex(a) && validIndex(b) ? (_SpottingMatrix2[a][b] >> 4) & 0xFFF : 0;
}
int UnitPairBearing(const TUnit* a, const TUnit* b) { return GetUnitBearing(UnitIndex(a), UnitIndex(b)); }
int UnitPairDistance(const TUnit* a, const TUnit* b) { return GetUnitDistance(UnitIndex(a), UnitIndex(b)); }

int UpdatePairGeometry(int a, int b) {
  if (!_Unit || !validIndex(a) || !validIndex(b)) return 0;
  const TUnit& ua = _Unit[a];
  const TUnit& ub = _Unit[b];
  uint16_t angle = 0;
  uint32_t length = 0;
  // 6554 is about a tenth of a 65536-unit cell. The division truncates, so three cells, 196608
  // units, come out as 29.
  GetAngleAndDistance((ub.PosX - ua.PosX) / 6554, (ub.PosY - ua.PosY) / 6554, &angle, &length);
  // The low four bits belong to the sight test, so they are carried over. The length is capped at
  // 4095 because a larger one would run into the bearing bits. The word for b to a is not touched.
  const uint32_t smoke = static_cast<uint32_t>(_SpottingMatrix2[a][b]) & 0xF;
  _SpottingMatrix2[a][b] =
      static_cast<int32_t>(static_cast<uint32_t>(angle) << 16 | std::min<uint32_t>(length, 4095) << 4 | smoke);
  return static_cast<int>(smoke);
}

// Each call for an existing gun counts one shot of its magazine, so it must be called once per
// load and not merely to ask for the time.
int CalcLoadTime(TUnit* u, int s, int* fresh) {
  const GUNCSV* gun = s >= 0 && s < 5 ? u->Gun[s].get() : nullptr;
  if (!gun) {
    if (fresh) *fresh = 0;
    return 0;
  }
  const int skill = GetCrewSkill(u, 1, 3);
  // The percentage runs straight from Exp0 to Exp100: with 150 and 100, skill 50 gives 125 before
  // the spread.
  const int base = spread(_ai.LoadDelayExp0 + skill * (_ai.LoadDelayExp100 - _ai.LoadDelayExp0) / 100, _ai.LoadDelayRandom);
  const int n = u->MagazineShots[s]++;
  int time;
  int isFresh;
  // With a magazine of 5, counts 0 to 3 take the short LoadTime; count 4 takes MagazineTime,
  // reports a fresh load and starts the count again. Size 0 means no magazine, so every load is
  // fresh.
  if (gun->MagazineSize == 0) {
    time = gun->LoadTime, isFresh = 1;
  } else if (n + 1 < gun->MagazineSize) {
    time = gun->LoadTime, isFresh = 0;
  } else {
    time = gun->MagazineTime, isFresh = 1;
    u->MagazineShots[s] = 0;
  }
  if (optionBits(u) & kOptionROF) time >>= 1;
  // The product is formed in 64 bits so that a long load time can't overflow, and the result is at
  // least 1.
  const int m = std::max(1, static_cast<int>(int64_t{base} * time / 100));
  // The limit of 3 keeps the divisor below at 0.5 or more, so this state can at most double the
  // time: 6000 becomes 12000 at 3.
  const int k = std::clamp<int>(u->StatusCache[6], 0, 3);
  if (fresh) *fresh = isFresh;
  return static_cast<int>(static_cast<float>(m) / (1.0f - static_cast<float>(k) / 6.0f));
}

void SelectAmmo(TUnit* u, int s, int t) {
  if (!u || t == AMMO_NONE || s < 0 || s >= 5 || t < 0 || t >= AMMOKINDS) return;
  // Without stock the slot keeps the type it had and the wish is set back to it, so the missing
  // type is not asked for again. For the player's unit a pending order is dropped too.
  if (IsOutOfAmmo(u, s, t)) {
    if (u->PlayerUnit && u->Ammo[s][t]) {
      SendGameMessage(5, 0, 970 + t, 0, static_cast<int>(u->Ammo[s][t].off));
      if (u->OrderPending) u->OrderTarget = 0, u->OrderPending = 0;
    }
    u->Loaded[s] = 0;
    u->WantedAmmo[s] = u->LoadedAmmo[s];
    return;
  }
  const int loaded = u->LoadedAmmo[s];
  int fresh = 0;
  if (loaded == AMMO_NONE) {
    ChangeAmmoCount(u, s, t, -1, 0);
    u->LoadTime[s] = CalcLoadTime(u, s, &fresh);
    loadMessage(u, s, t, fresh);
  } else if (loaded == t) {
    // The type is already in the gun: stock, timer and ready state stay as they are, so choosing
    // it again does not restart a running load.
    return;
  } else {
    // The round in the gun goes back to stock before the new one is taken, so a change of type
    // costs one round of the new type and none of the old.
    ChangeAmmoCount(u, s, loaded, 1, 0);
    ChangeAmmoCount(u, s, t, -1, 0);
    u->PrevLoadedAmmo[s] = static_cast<int8_t>(loaded);
    u->LoadTime[s] = CalcLoadTime(u, s, &fresh);
    loadMessage(u, s, t, fresh);
    // Taking out a round that was ready costs extra time. This test needs the old ready state, so
    // Loaded may be cleared only after it.
    if (u->Loaded[s]) u->LoadTime[s] += kTypeChangeTime;
  }
  u->Loaded[s] = 0;
  u->LoadedAmmo[s] = static_cast<int8_t>(t);
}

int CalcShotDelay(const TUnit* u, int skip, int reengage, int distance) {
  if (skip) return 0;
  // The skill is scaled by a status percentage first: skill 80 at status 50 counts as 40 in both
  // the base delay and the re-engage bonus.
  const int h = GetCrewSkill(u, 2, 1) * u->StatusCache[13] / 100;
  const int f = _ai.ShotDelayExp0 + (_ai.ShotDelayExp100 - _ai.ShotDelayExp0) * h / 100;
  const int x = static_cast<int>(LookupCSVTableValue(&ShotDelayModifierTab, 0, distance, 1, 0));
  int o = x * spread(f, _ai.ShotDelayRandom) / 100;
  if (reengage >= 1)
    o = o * (_ai.ReengageBonusExp0 + (_ai.ReengageBonusExp100 - _ai.ReengageBonusExp0) * h / 100) / 100;
  const UNITCSV* type = u->Type.get();
  // A missing type or a factor of 0 counts as 5, so no unit aims in zero time for lack of data.
  // With the factor 5, o = 20 gives 5 * 20 * 10 = 1000.
  float factor = type && type->AimTimeFactor != 0.0f ? type->AimTimeFactor : 5.0f;
  if (optionBits(u) & kOptionROF) factor *= 0.5f;
  return static_cast<int>(factor * static_cast<float>(o) * 10.0f);
}

int CalcHatchOpenDelay(const TUnit* u) {
  const int c = _ai.HatchOpenDelayExp0 + GetCrewSkill(u, 0, 0) * (_ai.HatchOpenDelayExp100 - _ai.HatchOpenDelayExp0) / 100;
  return spread(c, _ai.HatchOpenDelayRandom);
}

// Sums a table value and its modifiers, scales the sum by gunner skill and cuts it to 2 to 12.
// Both units must belong to the unit array, because their indices go straight into the smoke and
// threat tables.
int CalcHitNumber(const TUnit* shooter, const TUnit* target, int s) {
  if (_ai.AlwaysHit) return 12;
  const int a = UnitIndex(shooter), b = UnitIndex(target);
  // The scale is in 1/256, so 256 leaves the distance unchanged. All later range lookups, and the
  // 500 limit of the bonus, use this scaled distance.
  int d = (GetUnitDistance(a, b) * _mg.DistScaleHitNumber) >> 8;
  if (_mg.RealismSwitch[kReducedGunnerySwitch]) d = d * _ai.ReducedGunneryFactor / 100;
  const UNITCSV* tt = target->Type.get();
  float v = static_cast<float>(LookupCSVTableValue(&HitTab, tt ? tt->Kind : 0, d, 1, 0));
  if ((optionBits(shooter) & kOptionSDF) && d < 500) v += 2;
  if (tt) v += tt->SizeValue;
  if (target->IsMoving) v -= 2;
  // Half the smoke value, rounded up, is taken off: 1 and 2 cost 1 point, 15 costs 8.
  v -= static_cast<float>(((_SpottingMatrix2[a][b] & 0xF) + 1) >> 1);
  const GUNCSV* gun = s >= 0 && s < 5 ? shooter->Gun[s].get() : nullptr;
  if (gun) v += static_cast<float>(LookupCSVTableValue(&HitModifierTab, gun->GunType, d, 0, 1));
  if (shooter->Speed > 1.0f) v -= static_cast<float>(static_cast<int>(shooter->Speed));
  // Three bits of what the target remembers of this shooter choose the skill settings: one pair
  // for 0, one for 1 and one for anything higher.
  const int c = (target->ThreatMemory[a] >> 4) & 7;
  const int e0 = c == 0 ? _ai.HitModExp1_0 : c == 1 ? _ai.HitModExp2_0 : _ai.HitModExpX_0;
  const int e100 = c == 0 ? _ai.HitModExp1_100 : c == 1 ? _ai.HitModExp2_100 : _ai.HitModExpX_100;
  const float q = static_cast<float>(GetCrewSkill(shooter, 2, 1) * shooter->StatusCache[13]) * 0.01f;
  const float m = q * static_cast<float>(e100 - e0) * 0.01f + static_cast<float>(e0);
  // The skill percentage multiplies the whole sum: 10 at 80 percent gives 8. Fractions are dropped
  // after the limits, so 7.9 counts as 7.
  const float t = std::clamp(v * m * 0.01f, 2.0f, 12.0f);
  return static_cast<int>(t);
}

// Takes the bearing from the present positions and not from the pair word, so it needs no earlier
// UpdatePairGeometry.
float CalcEffectiveArmour(int si, int ti, int zone) {
  if (!_Unit || !validIndex(si) || !validIndex(ti) || zone < 0 || zone > 2) return 0.0f;
  const TUnit& s = _Unit[si];
  const TUnit& t = _Unit[ti];
  if (!t.Type) return 0.0f;
  uint16_t bearing = 0;
  uint32_t length = 0;
  GetAngleAndDistance((t.PosX - s.PosX) / 6554, (t.PosY - s.PosY) / 6554, &bearing, &length);
  return CalcEffectiveArmourAt(si, ti, zone, bearing);
}

namespace {

// The plate normal of one target's face turned by its matrix, kept with what
// it came from: the observers weighing a target in one tick see it from a
// few sectors only, and the turn does not depend on the observer. The
// plate's tilt is kept as the two sine-table entries it was read from, which
// give the same floats whenever they are the same. Each new turn gets a
// stamp of its own.
struct TurnedNormal {
  bool known = false;
  int16_t sinEntry = 0, cosEntry = 0;
  uint32_t stamp = 0;
  float matrix[3][3] = {};
  float w[3] = {};
};
TurnedNormal g_turnedNormal[MAXUNIT][8];
uint32_t g_lastStamp = 0;

// The armour one observer saw last, with what it came from: the offset
// between the two units, the turned normal's stamp and the plate's armour.
// Units that stand see each other the same way tick after tick.
struct SeenArmour {
  int32_t dx = 0, dy = 0, dz = 0;
  uint32_t stamp = 0;  // 0: nothing kept
  uint32_t armour = 0;
  float result = 0;
};
SeenArmour g_seenArmour[MAXUNIT][MAXUNIT];

uint32_t nextStamp() {
  if (++g_lastStamp == 0) {  // every stamp used: forget every kept armour and turn
    for (auto& row : g_seenArmour)
      for (SeenArmour& a : row) a.stamp = 0;
    for (auto& row : g_turnedNormal)
      for (TurnedNormal& n : row) n.known = false;
    // Counting restarts at 1 because 0 marks an empty SeenArmour entry.
    g_lastStamp = 1;
  }
  return g_lastStamp;
}

// Compares the bytes of three floats per row. Values that are equal but stored differently, such
// as 0 and -0, count as a change and merely cause a new turn.
bool sameMatrix(const float (&kept)[3][3], const TUnit& t) {
  for (int r = 0; r < 3; ++r)
    if (std::memcmp(kept[r], t.ActorMatrix[r], sizeof kept[r]) != 0) return false;
  return true;
}

void normalise(float* v) {
  const float len = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
  // A vector of almost no length stays as it is. This avoids a division by zero when two units
  // stand on the same point.
  if (len >= kEpsilon)
    for (int k = 0; k < 3; ++k) v[k] /= len;
}

int16_t sineEntry(int angle) { return _mg.SinTab[(angle & 0xFFFF) >> 5]; }

// The normal of the plate facing `sector`, tilted by the plate's angle and
// turned by the target's matrix, of length 1.
void turnedNormal(int sector, int angle, const TUnit& t, float* w) {
  const float ss = sine(angle), cs = cosine(angle);
  float n[3];
  // In the target's own frame the front faces negative y and the sides lie along x. A slope of 90
  // degrees gives a level normal, thus an upright plate; smaller slopes tilt it upwards.
  switch (sector) {
    case 0: case 7: n[0] = 0, n[1] = -ss, n[2] = cs; break;
    case 1: case 2: n[0] = ss, n[1] = 0, n[2] = cs; break;
    case 5: case 6: n[0] = -ss, n[1] = 0, n[2] = cs; break;
    default: n[0] = 0, n[1] = ss, n[2] = cs; break;
  }
  for (int k = 0; k < 3; ++k)
    w[k] = n[0] * t.ActorMatrix[0][k] + n[1] * t.ActorMatrix[1][k] + n[2] * t.ActorMatrix[2][k];
  normalise(w);
}

// The armour of a plate of normal w seen along the offset from the target
// to the observer.
float facingArmour(int32_t dx, int32_t dy, int32_t dz, const float* w, float armour) {
  constexpr float kScale = 1.5788808e-5f;
  float dir[3] = {static_cast<float>(dx) * kScale, static_cast<float>(dy) * kScale, static_cast<float>(dz) * kScale};
  normalise(dir);
  const float dot = dir[0] * w[0] + dir[1] * w[1] + dir[2] * w[2];
  // Dividing by the cosine lengthens the path through a slanted plate: 80 met at 60 degrees counts
  // as 160. Almost edge-on the plain armour is returned, since the quotient would grow without
  // bound.
  return std::fabs(dot) >= kEpsilon ? armour / dot : armour;
}

}  // namespace

float CalcEffectiveArmourAt(int si, int ti, int zone, int bearing) {
  if (!_Unit || !validIndex(si) || !validIndex(ti) || zone < 0 || zone > 2) return 0.0f;
  const TUnit& s = _Unit[si];
  const TUnit& t = _Unit[ti];
  const UNITCSV* type = t.Type.get();
  if (!type) return 0.0f;
  // Adding half a turn reverses the bearing, so it points from target to shooter, and the heading
  // makes it relative to the hull. Each sector spans 45 degrees: heading 0 and bearing 32768 give
  // sector 0, the front.
  const int sector = ((bearing - t.Heading + 32768) & 0xFFFF) >> 13;
  // 0 front, 1 side, 2 rear
  static constexpr int kFace[8] = {0, 1, 1, 2, 2, 1, 1, 0};
  const int face = kFace[sector];
  const float armour = type->ArmourBase[4 * zone + face];
  float slope = type->ArmourSlope[4 * zone + face];
  // Mirrors the tilt for zone 0: 60 becomes 120 degrees, which turns the normal from upwards to
  // downwards.
  if (zone == 0) slope = 180.0f - slope;
  if (armour == 0.0f) return 0.0f;
  const int angle = static_cast<int>(slope * 182.0f);
  const int16_t sinEntry = sineEntry(angle), cosEntry = sineEntry(angle + 16384);
  // Kept per sector: the normal's turn is the sector's, the sine entries give
  // its tilt, the matrix turns it. Compared bit for bit.
  TurnedNormal& kept = g_turnedNormal[ti][sector];
  const bool known =
      kept.known && kept.sinEntry == sinEntry && kept.cosEntry == cosEntry && sameMatrix(kept.matrix, t);
  if (!known) {
    turnedNormal(sector, angle, t, kept.w);
    kept.known = true, kept.sinEntry = sinEntry, kept.cosEntry = cosEntry, kept.stamp = nextStamp();
    for (int r = 0; r < 3; ++r) std::memcpy(kept.matrix[r], t.ActorMatrix[r], sizeof kept.matrix[r]);
  }
  const int32_t dx = s.PosX - t.PosX, dy = s.PosY - t.PosY, dz = s.PosZ - t.PosZ;
  const uint32_t armourBits = std::bit_cast<uint32_t>(armour);
  SeenArmour& seen = g_seenArmour[si][ti];
  // An equal stamp stands for the same normal, so the matrix needs no second comparison here. A
  // pair has one entry for all zones and sectors, and a change of either may replace it.
  if (seen.stamp != kept.stamp || seen.dx != dx || seen.dy != dy || seen.dz != dz || seen.armour != armourBits)
    seen = {dx, dy, dz, kept.stamp, armourBits, facingArmour(dx, dy, dz, kept.w, armour)};
#ifndef NDEBUG
  // What was kept must be what a fresh computation gives, bit for bit.
  float w[3];
  turnedNormal(sector, angle, t, w);
  const float fresh = facingArmour(dx, dy, dz, w, armour);
  if (std::bit_cast<uint32_t>(fresh) != std::bit_cast<uint32_t>(seen.result)) {
    std::fprintf(stderr, "CalcEffectiveArmour: kept armour %g of %d seen by %d differs from %g\n", seen.result, ti, si,
                 fresh);
    std::abort();
  }
#endif
  return seen.result;
}

int GetAmmoMaxRange(const AMMOCSV* a) { return a ? a->Range : 0; }

int GetPenetrationAtRange(const AMMOCSV* a, int m) {
  // Beyond its range a round penetrates nothing, even where the table still has values.
  if (!a || m > a->Range) return 0;
  if (m < kRanges[0]) return a->Penetration[0];
  if (m >= kRanges[4]) return a->Penetration[4];
  int i = 0;
  while (m >= kRanges[i + 1]) ++i;
  // Between two table ranges the value runs straight: 120 at 500 and 100 at 1000 give 110 at 750.
  const int p0 = a->Penetration[i], p1 = a->Penetration[i + 1];
  return p0 + (p1 - p0) * (m - kRanges[i]) / (kRanges[i + 1] - kRanges[i]);
}

int CalcMaxPenetrationRange(const AMMOCSV* a, float armour) {
  // The reverse of GetPenetrationAtRange. A round that does not beat the armour at the shortest
  // table range gets 0, and equality is not enough there.
  if (!a || !(a->Penetration[0] > armour)) return 0;
  if (a->Penetration[4] >= armour) return a->Range;
  for (int i = 0; i < 4; ++i) {
    const float p0 = a->Penetration[i], p1 = a->Penetration[i + 1];
    // The first step that ends below the armour holds the crossing: 120 at 500, 100 at 1000 and
    // armour 105 give 500 + 0.75 * 500 = 875.
    if (p1 < armour) return static_cast<int>(kRanges[i] + (armour - p0) / (p1 - p0) * (kRanges[i + 1] - kRanges[i]));
  }
  return a->Range;
}

void UpdateHatchTimer(TUnit* u) {
  if (u->PlayerUnit) return;
  if (u->UnderFire) {
    // Being under fire shuts the hatch and clears the wait, so a full new delay runs once the fire
    // stops.
    u->HatchTimer = 0;
    u->Hatch &= ~1;
    return;
  }
  // 0 means no wait is running. A timer that ran out below 0 stays there and blocks a new start
  // until fire resets it. Bits other than the lowest also prevent one.
  if ((u->Hatch & ~1) == 0 && u->HatchTimer == 0) u->HatchTimer = CalcHatchOpenDelay(u);
  if (u->HatchTimer > 0) {
    u->HatchTimer -= _Timing[TIM_STEP];
    if (u->HatchTimer <= 0) u->Hatch |= 1;
  }
}
