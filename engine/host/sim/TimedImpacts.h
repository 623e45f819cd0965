// Shells that strike later: artillery barrages and impacts reported by other
// players wait here until their due time on the mission clock, then explode
// one a frame.
#pragma once

#include <cstdint>
#include <functional>

#include "ai/data/CSVRecords.h"

inline constexpr int kTimedImpacts = 100;

struct vxTimedImpact {
  uint32_t dueTime;  // mission ms; fires once the clock is past it
  int32_t tileX, tileY;
  int32_t subX, subY;
  AMMOCSV* ammo;  // null: free entry
  GUNCSV* gun;
  int32_t nation;  // 0 German, 1 US
  int32_t barrage;
  int32_t shooter;  // -1 for a barrage
};

extern vxTimedImpact timedImpacts[kTimedImpacts];

int vxQueueLocalImpact(int32_t tileX, int32_t tileY, int32_t subX, int32_t subY, int gun, int ammo, int shooter,
                       int nation);
void vxAddTimedImpact(int32_t tileX, int32_t tileY, int32_t subX, int32_t subY, int gun, int ammo, int shooter,
                      int nation);
void vxScheduleBarrage(int nation, GUNCSV* gun, AMMOCSV* ammo, int salvos, int shellsPerSalvo, int32_t x0,
                       int32_t y0, int32_t x1, int32_t y1);
void vxFireDueImpact();
void vxDrainNetImpacts();
void vxClearImpacts();

// The blast of a fired impact; the landscape's HE collision unless replaced
// (tests watch it).
extern std::function<void(int32_t tileX, int32_t tileY, int32_t radius)> vxImpactBlast;
