/*
 * Keeps shells that have yet to strike in one fixed table and explodes them as the mission clock
 * passes their due times. A barrage fills many entries at once, while impacts popped from the
 * network become single entries due almost immediately. Each call of vxFireDueImpact takes the
 * first due entry in table order, sets off its blast, sound and visual effect, and frees it. A
 * null ammo pointer marks a free entry for all of these functions.
 */
#include "TimedImpacts.h"

#include <algorithm>
#include <utility>

#include "ai/core/GlobalRecords.h"
#include "engine/core/AIRecordAccess.h"
#include "engine/host/HostNeighbours.h"
#include "engine/host/Impacts.h"
#include "engine/pipeline/ScapeCollision.h"
#include "engine/scape/Landscape.h"
#include "engine/scape/UnitActors.h"

vxTimedImpact timedImpacts[kTimedImpacts];

std::function<void(int32_t, int32_t, int32_t)> vxImpactBlast = [](int32_t x, int32_t y, int32_t r) {
  vxScapeHEFastCollision(x, y, r);
};

namespace {

constexpr uint32_t kSalvoGapMs = 3000;
constexpr int32_t kJitterRange = 0x3FFF, kJitterCentre = 0x2000;

uint32_t missionTime() { return static_cast<uint32_t>(_Timing[TIM_MISSION_TIME]); }

// Tile x runs against world x: growing past the edge moves to tile x - 1.
void normalise(int32_t& tileX, int32_t& tileY, int32_t& subX, int32_t& subY) {
  while (subX >= kHalfTile) subX -= kTileUnits, --tileX;
  while (subX < -kHalfTile) subX += kTileUnits, ++tileX;
  while (subY >= kHalfTile) subY -= kTileUnits, ++tileY;
  while (subY < -kHalfTile) subY += kTileUnits, --tileY;
}

// The sub-offsets stay as they are; only the tile is brought onto the map.
void clampToMap(int32_t& tileX, int32_t& tileY) {
  if (!scapeMap || scapeMap->width <= 0 || scapeMap->height <= 0) return;
  tileY = std::clamp(tileY, 0, scapeMap->height - 1);
  tileX = std::clamp(tileX, 0, scapeMap->width - 1);
}

// Entry 0 when free, else the first free of 1..98; entry 99 is never chosen.
int firstFreeEntry() {
  for (int i = 0; i < kTimedImpacts - 1; ++i)
    if (!timedImpacts[i].ammo) return i;
  return -1;
}

// A barrage's next shell: the next free entry after `from`, at most 97.
int nextBarrageEntry(int from) {
  for (int i = from + 1; i < kTimedImpacts - 2; ++i)
    if (!timedImpacts[i].ammo) return i;
  return -1;
}

int32_t jitter() { return static_cast<int32_t>(vxRandom(kJitterRange)) - kJitterCentre; }

}  // namespace

// Carries the sub-offsets into the tile before clamping, because the carry itself can push the
// tile off the map.
int vxQueueLocalImpact(int32_t tileX, int32_t tileY, int32_t subX, int32_t subY, int gun, int ammo, int shooter,
                       int nation) {
  normalise(tileX, tileY, subX, subY);
  clampToMap(tileX, tileY);
  return vxPushLocalImpact(tileX, tileY, subX, subY, gun, ammo, shooter, nation);
}

void vxAddTimedImpact(int32_t tileX, int32_t tileY, int32_t subX, int32_t subY, int gun, int ammo, int shooter,
                      int nation) {
  const int e = firstFreeEntry();
  if (e < 0) return;
  GUNCSV* g = nullptr;
  AMMOCSV* a = nullptr;
  vxGunAmmoRecords(gun, ammo, nation, &g, &a);
  if (!a) return;  // an index outside the nation's table names no shell
  clampToMap(tileX, tileY);
  // One millisecond in the past, so the strict test in vxFireDueImpact passes at once; at time 0
  // the subtraction would wrap to the largest uint32_t and the shell would not fall.
  const uint32_t now = missionTime();
  timedImpacts[e] = {now ? now - 1 : 0, tileX, tileY, subX, subY, a, g, nation, 0, shooter};
}

void vxScheduleBarrage(int nation, GUNCSV* gun, AMMOCSV* ammo, int salvos, int shellsPerSalvo, int32_t x0,
                       int32_t y0, int32_t x1, int32_t y1) {
  const bool scatter = vxRandomSeed() & 1;
  if (shellsPerSalvo <= 0 || salvos <= 0 || !ammo) return;
  int e = firstFreeEntry();
  if (e < 0) return;
  if (x0 > x1) std::swap(x0, x1);
  if (y0 > y1) std::swap(y0, y1);
  clampToMap(x0, y0);
  clampToMap(x1, y1);
  const int n = shellsPerSalvo, s = salvos;
  // A salvo's shells are spread over half a second: with 4 shells the gap is 125 ms, so shell 2 of
  // the first salvo falls at now + 3000 + 250.
  const uint32_t gap = 500 / n;
  const int32_t w = x1 - x0 + 1, h = y1 - y0 + 1;
  // Shells fill the rectangle row by row. With 4 shells, 3 salvos, w = 5 and h = 10 there are 12 /
  // 5 = 2 rows, 5 tiles apart, and slot 7 lands in column 2 of row 1 before jitter. The floor of 1
  // keeps the next division from dividing by zero.
  const int32_t rows = std::max<int64_t>(int64_t{n} * s / w, 1);
  const int64_t rowStep = int64_t{h} * 65536 / rows;
  const uint32_t now = missionTime();
  for (int salvo = 0; salvo < s; ++salvo)
    for (int i = 0; i < n; ++i) {
      int64_t slot = int64_t{salvo} * n + i;
      // Takes the place of a randomly drawn salvo, so some places can be hit twice and others not
      // at all.
      if (scatter) slot = int64_t{vxRandom(static_cast<uint32_t>(s))} * n + i;
      const int64_t x = (slot % w) * 65536 + jitter();
      const int64_t y = (slot / w) * rowStep + jitter();
      int32_t tileX = x0 + static_cast<int32_t>(x >> 16), tileY = y0 + static_cast<int32_t>(y >> 16);
      clampToMap(tileX, tileY);
      timedImpacts[e] = {now + kSalvoGapMs * (salvo + 1) + i * gap,
                         tileX,
                         tileY,
                         static_cast<int32_t>((x & 0xFFFF) << 6),
                         static_cast<int32_t>((y & 0xFFFF) << 6),
                         ammo,
                         gun,
                         nation,
                         1,
                         -1};
      if (e == kTimedImpacts - 2) return;
      e = nextBarrageEntry(e);
      if (e < 0) return;
    }
}

void vxFireDueImpact() {
  const uint32_t now = missionTime();
  vxTimedImpact* t = nullptr;
  for (vxTimedImpact& entry : timedImpacts)
    if (entry.ammo && entry.dueTime < now) {
      t = &entry;
      break;
    }
  if (!t) return;
  // Entries from vxAddTimedImpact have barrage 0, so a network game does not push received impacts
  // out again unless a video is being recorded.
  if ((t->barrage && vxIsNetworkGame()) || vxIsVideoRecording()) {
    int gun = -1, ammo = -1;
    vxWeaponIndices(t->gun, t->ammo, t->nation, &gun, &ammo);
    vxPushLocalImpact(t->tileX, t->tileY, t->subX, t->subY, gun, ammo, vxPlayerUnit, t->nation);
  }
  int32_t x, y, z;
  vxScapeToViewCoords(t->tileX, t->tileY, t->subX, t->subY, &x, &y, &z);
  vxSetCurrentWeapon(t->ammo, t->gun, t->shooter);
  // Smoke makes no blast but still plays its sound and effect.
  if (!vxAmmoIsSmoke(t->ammo) && vxImpactBlast) vxImpactBlast(t->tileX, t->tileY, vxAmmoRadius(t->ammo));
  const int effect = t->ammo->ImpactEffect;
  vxNeighbour(hostNeighbours.sound.playEffectAt, effect, x, y, z, 0);
  vxNeighbour(hostNeighbours.scene.spawnEffect, effect, x, y, z);
  *t = {};
}

void vxDrainNetImpacts() {
  int32_t tileX, tileY, subX, subY;
  int gun, ammo, shooter, nation;
  while (vxPopNetImpact(&tileX, &tileY, &subX, &subY, &gun, &ammo, &shooter, &nation) == 0) {
    // vxAddTimedImpact clamps the tile but does not carry the sub-offsets, so the carry has to
    // come first. An impact that finds the table full is dropped, since it has already left the
    // queue.
    normalise(tileX, tileY, subX, subY);
    vxAddTimedImpact(tileX, tileY, subX, subY, gun, ammo, shooter, nation);
  }
}

void vxClearImpacts() {
  for (vxTimedImpact& t : timedImpacts) t = {};
}
