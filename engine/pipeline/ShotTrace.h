// Weapon fire: the muzzle marker, flash and sound, the flight of a projectile
// through the landscape step by step, and what happens where it ends.
#pragma once

#include <cstdint>
#include <functional>

#include "engine/render/FixedMath.h"
#include "engine/scape/vxscape.h"

// What firing needs of the modules above: effects and sounds, the shooter's
// ammunition, direct hits and the network's impact records.
struct ShotServices {
  std::function<void(int32_t kind, const FixVector& at, int32_t c, int32_t s, int32_t h)> spawnEffect;
  std::function<void(int32_t sound, const FixVector& at, int32_t volume)> playSound;
  std::function<int32_t(int32_t unit)> firingEffectKind;  // 25 without ammunition
  std::function<int32_t()> shotEffectKind;
  std::function<Fixed()> ammoRadius;
  std::function<Fixed()> penetrationAtRangeZero;
  std::function<void()> resetWeaponClass;
  std::function<bool(int32_t unit)> unitIsInfantry;
  std::function<ScapeActor*()> playerActor;
  std::function<void(ScapeActor* shooter, void* shooterObject, ScapeActor* target, void* targetObject)> directHit;
  std::function<bool()> sharesImpacts;  // network game or replay recording
  std::function<void(int32_t tileX, int32_t tileY, int32_t subX, int32_t subY, int32_t unit)> queueLocalImpact;
  std::function<void(const char* text)> muzzleMissing;  // only while the debug switch is on
};
void vxInstallShotServices(ShotServices services);

struct MapShot {
  Fixed subX, subY, z;
};

extern int32_t vxAimPoint[3];  // view-relative 16.16; all -1: none
extern int32_t vxShotStepLimit;

extern "C" {
int32_t vxFireWeapon(ScapeActor* shooter, int32_t tileX, int32_t tileY, int32_t subX, int32_t subY, int32_t muzzleCode,
                     int32_t elevation, int32_t traverse, int32_t impactEffect, int32_t trailEffect, int32_t aimMode,
                     int32_t gravity, int32_t sideDrift, int32_t trailSwitch, int32_t blastSwitch, int32_t exact,
                     ScapeActor* target, int32_t muzzleOnly);
int32_t vxScapeTraceShot(ScapeActor* shooter, int32_t tileX, int32_t tileY, const MapShot* start,
                         const FixVector* mapStep, FixVector* world, const FixVector* worldStep, FixVector* effect,
                         const FixVector* effectStep, MapShot* running, int32_t gravity, int32_t trailEffect,
                         int32_t trailSwitch, int32_t blastSwitch, int32_t* outTileX, int32_t* outTileY,
                         int32_t* outSubX, int32_t* outSubY);
}
