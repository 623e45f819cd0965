// Shots, impacts and hits between the engine and the AI library: the 20-byte
// impact records of the two shared queues, the current shot and its queries,
// and the hit reports to the AI's judgement.
#pragma once

#include <cstdint>

#include "ai/core/AIRecords.h"
#include "ai/data/CSVRecords.h"

// 0, or 1 when the queue already holds 63 records (or a field does not fit a record).
int vxPushLocalImpact(int32_t tileX, int32_t tileY, int32_t subX, int32_t subY, int gun, int ammo, int shooter,
                      int nation);
// 0 with the last received record, 1 when the queue is empty. Records whose
// nation, table indices or shooter are out of range are dropped with a log line.
int vxPopNetImpact(int32_t* tileX, int32_t* tileY, int32_t* subX, int32_t* subY, int* gun, int* ammo,
                   int* shooter, int* nation);
// Record <-> index in the nation's tables; -1 for a record outside the table.
void vxWeaponIndices(const GUNCSV* gun, const AMMOCSV* ammo, int nation, int* gunIndex, int* ammoIndex);
void vxGunAmmoRecords(int gunIndex, int ammoIndex, int nation, GUNCSV** gun, AMMOCSV** ammo);

void vxSelectWeapon(int unit, int slot);
void vxSetCurrentWeapon(AMMOCSV* ammo, GUNCSV* gun, int shooter);
void vxSetWeaponClass(int weaponClass);
int vxShotEffectKind();
int vxImpactEffectKind();
int32_t vxAmmoRadius(const AMMOCSV* ammo);
int32_t vxCurrentAmmoRadius();
int32_t vxPenetrationAtRange(int32_t distance);
int32_t vxAmmoBlastArea();
int vxAmmoIsSmoke(const AMMOCSV* ammo);
int vxAmmoIsHeOrMg();
int vxAmmoIsShell();
// The current ammunition's speed value, blast value and penetration at range
// 100; 0 without a current record.
int32_t vxAmmoValueA();
int32_t vxAmmoValueB();
int32_t vxAmmoValueC();

// The hit reports; every other module reports hits through these.
void vxSendObjectHit(int unit, int hitCode);
void vxSendCollisionHit(int unit, int code);
void vxSendActorHit(int unit);
void vxReportCrewStatus(int unit);
void vxRelativeBearing(int shooter, int target);
extern int32_t vxHitBearing;  // -0x10000 = no hit
