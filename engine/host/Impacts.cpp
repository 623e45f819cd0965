/*
 * Handles shots and hits between the host and the AI's tables. Impacts are packed into one queue
 * and taken out of another, and gun and ammo records are converted to table indices and back. The
 * shot being worked on is kept in g_shot, so a weapon must be selected before the functions that
 * take no ammo argument give its values; without ammo they return fallbacks. Hits on units are
 * handed to the AI between a snapshot of the player's crew and a comparison that voices what
 * changed.
 */
#include "Impacts.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "HostNeighbours.h"
#include "ai/SarvathAI.h"
#include "engine/core/AIEntries.h"
#include "engine/core/AIRecordAccess.h"
#include "engine/core/vxcore.h"
#include "engine/render/FixedMath.h"

// The value -0x10000 means that there is no bearing to show.
int32_t vxHitBearing = -0x10000;

namespace {

// The weapon class is set on its own by vxSetWeaponClass and stays as it was when another gun or
// ammo is selected.
struct CurrentShot {
  GUNCSV* gun = nullptr;
  AMMOCSV* ammo = nullptr;
  int shooter = -1;
  int weaponClass = 0;
};
CurrentShot g_shot;
uint8_t g_crewSnapshot[5];

// Record layout of an impact:
//   0 tile x, 4 tile y, 8 sub x, 12 sub y (int32), 16 gun, 17 ammo, 18 shooter, 19 nation (bytes)
constexpr int kQueueRoom = 63;

// The nation is tested first because it indexes the count tables. Gun and ammo must also stay
// below 256, since the queue record stores each in a single byte.
bool fitsRecord(int gun, int ammo, int shooter, int nation) {
  return nation >= 0 && nation <= 1 && gun >= 0 && ammo >= 0 && gun < _GunCSVCnt[nation] && ammo < _AmmoCSVCnt[nation] &&
         gun < 256 && ammo < 256 && shooter >= 0 && shooter < kUnitCount;
}

void logDropped(const char* what, int count, int gun, int ammo, int shooter, int nation) {
  char text[128];
  std::snprintf(text, sizeof text, "%s: count %d gun %d ammo %d shooter %d nation %d", what, count, gun, ammo, shooter,
                nation);
  vxAddToLog("Impact dropped", text);
}

// Only the player's unit is recorded; vxReportCrewStatus ignores other units as well, so the stale
// bytes are not compared for them.
void snapshotCrew(int unit) {
  if (unit != vxPlayerUnit) return;
  for (int p = 0; p < 5; ++p) g_crewSnapshot[p] = static_cast<uint8_t>(vxUnitPartStatus(unit, p));
}

void objectHit(int unit, OBJECTHIT* record) {
  using ObjectHit = int (*)(int, OBJECTHIT*);
  if (auto hit = vxAIFunction<ObjectHit>("_ObjectHit")) hit(unit, record);
}

void report(int n) { vxNeighbour(hostNeighbours.sound.playReport, n); }

}  // namespace

int vxPushLocalImpact(int32_t tileX, int32_t tileY, int32_t subX, int32_t subY, int gun, int ammo, int shooter,
                      int nation) {
  TImpactQueue& q = _LocalImpact;
  // Returns 1 for a full queue without a log entry, while a record that does not fit is logged
  // below.
  if (q.Count < 0 || q.Count >= kQueueRoom) return 1;
  if (!fitsRecord(gun, ammo, shooter, nation)) {
    logDropped("local", q.Count, gun, ammo, shooter, nation);
    return 1;
  }
  int32_t* r = q.Impact[q.Count].Data;
  r[0] = tileX;
  r[1] = tileY;
  r[2] = subX;
  r[3] = subY;
  const uint8_t bytes[4] = {static_cast<uint8_t>(gun), static_cast<uint8_t>(ammo), static_cast<uint8_t>(shooter),
                            static_cast<uint8_t>(nation)};
  std::memcpy(&r[4], bytes, 4);
  ++q.Count;
  return 0;
}

// Takes the newest impact first and returns 0 with the outputs filled, or 1 with them untouched
// once the queue is empty.
int vxPopNetImpact(int32_t* tileX, int32_t* tileY, int32_t* subX, int32_t* subY, int* gun, int* ammo, int* shooter,
                   int* nation) {
  TImpactQueue& q = _NetImpact;
  while (true) {
    if (q.Count <= 0) return 1;
    // A count beyond the queue's room cannot be used as an index, so the whole queue is discarded.
    if (q.Count > kQueueRoom) {
      logDropped("received queue count", q.Count, 0, 0, 0, 0);
      q.Count = 0;
      return 1;
    }
    // The count drops before the record is checked, so a rejected record is already gone and the
    // loop moves on to the next one.
    const int32_t* r = q.Impact[--q.Count].Data;
    uint8_t bytes[4];
    std::memcpy(bytes, &r[4], 4);
    if (!fitsRecord(bytes[0], bytes[1], bytes[2], bytes[3])) {
      logDropped("received", q.Count, bytes[0], bytes[1], bytes[2], bytes[3]);
      continue;
    }
    *tileX = r[0];
    *tileY = r[1];
    *subX = r[2];
    *subY = r[3];
    *gun = bytes[0];
    *ammo = bytes[1];
    *shooter = bytes[2];
    *nation = bytes[3];
    return 0;
  }
}

// A nation other than 0 or 1 is read as 0 here, whereas vxGunAmmoRecords answers it with null
// pointers. A pointer outside that nation's table, or null, gives index -1.
void vxWeaponIndices(const GUNCSV* gun, const AMMOCSV* ammo, int nation, int* gunIndex, int* ammoIndex) {
  if (nation < 0 || nation > 1) nation = 0;
  const ptrdiff_t g = gun && _GunCSV[nation] ? gun - _GunCSV[nation] : -1;
  const ptrdiff_t a = ammo && _AmmoCSV[nation] ? ammo - _AmmoCSV[nation] : -1;
  if (gunIndex) *gunIndex = g >= 0 && g < _GunCSVCnt[nation] ? static_cast<int>(g) : -1;
  if (ammoIndex) *ammoIndex = a >= 0 && a < _AmmoCSVCnt[nation] ? static_cast<int>(a) : -1;
}

void vxGunAmmoRecords(int gunIndex, int ammoIndex, int nation, GUNCSV** gun, AMMOCSV** ammo) {
  const bool sideOk = nation == 0 || nation == 1;
  if (gun) *gun = sideOk && _GunCSV[nation] && gunIndex >= 0 && gunIndex < _GunCSVCnt[nation] ? _GunCSV[nation] + gunIndex : nullptr;
  if (ammo)
    *ammo = sideOk && _AmmoCSV[nation] && ammoIndex >= 0 && ammoIndex < _AmmoCSVCnt[nation] ? _AmmoCSV[nation] + ammoIndex
                                                                                           : nullptr;
}

// An unknown unit or a slot outside 0..4 leaves the former shot selected.
void vxSelectWeapon(int unit, int slot) {
  TUnit* u = vxUnitRecord(unit);
  if (!u || slot < 0 || slot > 4) return;
  g_shot.gun = u->Gun[slot].get();
  // The byte at 296 + slot tells which ammo kind is loaded; values from 6 up select no ammo.
  const int kind = reinterpret_cast<const uint8_t*>(u)[296 + slot];
  g_shot.ammo = kind < 6 ? u->Ammo[slot][kind].get() : nullptr;
  g_shot.shooter = unit;
}

void vxSetCurrentWeapon(AMMOCSV* ammo, GUNCSV* gun, int shooter) {
  g_shot.ammo = ammo;
  g_shot.gun = gun;
  g_shot.shooter = shooter;
}

void vxSetWeaponClass(int weaponClass) { g_shot.weaponClass = weaponClass; }

// Only class 0 asks the ammo record for its effect; the other classes have fixed numbers.
int vxShotEffectKind() {
  switch (g_shot.weaponClass) {
    case 0: return g_shot.ammo ? g_shot.ammo->ShotEffect : 24;
    case 1: return 29;
    case 2: return 57;
    default: return 8;
  }
}

int vxImpactEffectKind() { return g_shot.ammo ? g_shot.ammo->ImpactEffect : 25; }

// The mean of the four values is cut to a whole number before scaling: a sum of 10 gives 2.5, then
// 2, then 838860. Null counts as 1 here, while vxCurrentAmmoRadius returns 0 without ammo.
int32_t vxAmmoRadius(const AMMOCSV* ammo) {
  int32_t n = 1;
  if (ammo) n = static_cast<int32_t>((ammo->SizeA + ammo->Effect + ammo->SizeB + ammo->EffectCopy) * 0.25f);
  return n * 419430;
}

int32_t vxCurrentAmmoRadius() { return g_shot.ammo ? vxAmmoRadius(g_shot.ammo) : 0; }

// Distance and result are 16.16 fixed point, with linear steps between the five table ranges. At
// distance 750 the fraction between 500 and 1000 is 32768, so penetrations 100 and 80 give 90 *
// 65536. Below 100 the first value holds, and from 2000 on the result is 0.
int32_t vxPenetrationAtRange(int32_t distance) {
  const AMMOCSV* a = g_shot.ammo;
  if (!a) return 0;
  constexpr int32_t kRanges[5] = {100, 500, 1000, 1500, 2000};
  if (distance < kRanges[0] * 65536) return static_cast<int32_t>(a->Penetration[0]) * 65536;
  for (int k = 0; k < 4; ++k) {
    // The 64-bit type is needed because the difference is multiplied by 65536 once more, which
    // would overflow 32 bits.
    const int64_t start = int64_t(kRanges[k]) * 65536, end = int64_t(kRanges[k + 1]) * 65536;
    if (distance >= end) continue;
    const int64_t fraction = (int64_t(distance) - start) * 65536 / (end - start);  // 16.16
    const int64_t pa = a->Penetration[k], pb = a->Penetration[k + 1];
    return static_cast<int32_t>(pa * 65536 - fraction * (pa - pb));
  }
  return 0;
}

int32_t vxAmmoBlastArea() {
  const AMMOCSV* a = g_shot.ammo;
  if (!a) return 0;
  switch (a->AmmoKind) {
    // Range 0 lies below the first table range, so this is the first penetration value in 16.16.
    case 0: case 2: return vxPenetrationAtRange(0);
    case 1: case 3: return static_cast<int32_t>((a->SizeA + a->SizeB) * (a->Effect + a->EffectCopy) * 65536.0f);
    default: return 0;
  }
}

int vxAmmoIsSmoke(const AMMOCSV* ammo) { return ammo && ammo->AmmoKind == 4 ? 1 : 0; }
int vxAmmoIsHeOrMg() {
  // With no ammo selected, -1 matches none of the kinds and the answer is 0.
  const int k = g_shot.ammo ? g_shot.ammo->AmmoKind : -1;
  return k == 1 || k == 3 || k == 5 ? 1 : 0;
}
int vxAmmoIsShell() {
  const int k = g_shot.ammo ? g_shot.ammo->AmmoKind : -1;
  return k >= 0 && k <= 3 ? 1 : 0;
}

int32_t vxAmmoValueA() { return g_shot.ammo ? g_shot.ammo->MuzzleVelocity : 0; }
int32_t vxAmmoValueB() { return g_shot.ammo ? g_shot.ammo->Power : 0; }
int32_t vxAmmoValueC() { return g_shot.ammo ? g_shot.ammo->Penetration[0] : 0; }

void vxSendObjectHit(int unit, int hitCode) {
  OBJECTHIT record{};
  record.Gun = g_shot.gun;
  record.Ammo = g_shot.ammo;
  record.Kind = static_cast<uint8_t>(hitCode);
  record.Shooter = static_cast<int8_t>(g_shot.shooter & 0xFF);
  record.NotGunHit = 0;
  // The snapshot must be taken before the hit is sent and the report made after it; in another
  // order the comparison would miss the parts this hit changed.
  snapshotCrew(unit);
  objectHit(unit, &record);
  vxReportCrewStatus(unit);
  vxRelativeBearing(record.Shooter, unit);
}

// Carries the code in NotGunHit with no gun or ammo, names the player's unit as the shooter, and
// leaves vxHitBearing alone.
void vxSendCollisionHit(int unit, int code) {
  if (!vxUnitRecord(unit)) return;
  OBJECTHIT record{};
  record.Shooter = static_cast<int8_t>(vxPlayerUnit);
  record.NotGunHit = static_cast<uint8_t>(code);
  snapshotCrew(unit);
  objectHit(unit, &record);
  vxReportCrewStatus(unit);
}

void vxSendActorHit(int unit) {
  if (!vxUnitRecord(unit)) return;
  OBJECTHIT record{};
  record.Shooter = -1;
  snapshotCrew(unit);
  objectHit(unit, &record);
  vxReportCrewStatus(unit);
}

void vxReportCrewStatus(int unit) {
  if (unit != vxPlayerUnit || unit < 0) return;
  report(1);
  // Per crew part: the report when destroyed, else the one for any other new state.
  static constexpr int kDestroyed[5] = {5, 4, 3, 7, 6};
  static constexpr int kChanged[5] = {19, 17, 16, 18, 20};
  for (int p = 0; p < 5; ++p) {
    const int now = vxUnitPartStatus(unit, p);
    // Unchanged parts stay silent. Part 2 going from 0 to 3 plays report 3, and going from 0 to 1
    // plays report 16.
    if (now == g_crewSnapshot[p]) continue;
    report(now == 3 ? kDestroyed[p] : kChanged[p]);
  }
}

void vxRelativeBearing(int shooter, int target) {
  if (shooter < 0 || target != vxPlayerUnit || !vxUnitRecord(shooter) || !vxUnitRecord(target)) {
    vxHitBearing = -0x10000;
    return;
  }
  const TUnit* s = vxUnitRecord(shooter);
  const TUnit* t = vxUnitRecord(target);
  // A full turn is 0x20000 here, hence the doubled heading. An arctangent of 0 with heading 0x8000
  // gives 0x8000 - 0x10000 = -0x8000, which the wrap below turns into 0x18000.
  int32_t angle = vxFixAtan2(s->PosX - t->PosX, s->PosY - t->PosY) + 0x8000 - static_cast<int32_t>(t->Heading) * 2;
  if (angle < 0) angle += 0x20000;
  if (angle > 0x20000) angle -= 0x20000;
  vxHitBearing = angle;
}
