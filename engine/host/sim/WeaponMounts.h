// Turret, gun and weapon mounts: the per-frame step that lays a vehicle's
// main gun on the target its unit record names, waits for the AI library's
// counters and fires; the poses of the turret, gun and machine-gun parts;
// the smoke dischargers; and the turret bearing toward a map point.
#pragma once

#include <cstdint>
#include <functional>

struct ScapeActor;
struct vxMovingObject;

// Weapon slot states in the unit record.
enum : int32_t { kSlotTargetGiven = 4, kSlotLaid = 5, kSlotFired = 6 };
// Target word bits.
inline constexpr uint32_t kTargetUnit = 0x80000000u;
inline constexpr uint32_t kTargetShotOnly = 0x20000000u;   // a shot without a target
inline constexpr uint32_t kTargetFlashOnly = 0x10000000u;  // a muzzle flash only

// Muzzle marker codes.
inline constexpr int32_t kSlotMuzzle[5] = {6, 9, 10, 11, 12};
inline constexpr int32_t kSmokeMuzzle = 14;  // + discharger 0..5; the mortar is 6
inline constexpr int32_t kSmokeMortar = 6;

// The player's turret step (16.16) and machine-gun angles of mount 0.
extern int32_t vxTurretStep;
// The triangle picked under the sight: three view-relative points, unset
// while the first point's z is -1.
extern int32_t targetMarker[3][3];

// The shot itself; the weapon-fire code unless a test records the calls.
using WeaponFireFn = std::function<int32_t(ScapeActor* shooter, int32_t tileX, int32_t tileY, int32_t subX,
                                           int32_t subY, int32_t muzzle, int32_t elevation, int32_t traverse,
                                           int32_t impactEffect, int32_t trailEffect, int32_t aimMode,
                                           int32_t gravity, int32_t sideDrift, int32_t trailSwitch,
                                           int32_t blastSwitch, int32_t exact, ScapeActor* target,
                                           int32_t muzzleOnly)>;
extern WeaponFireFn vxWeaponFire;
void vxRestoreWeaponFire();

extern "C" {
void vxUpdateVehicleWeapons(vxMovingObject* m, int32_t unit);
int32_t vxAimWeapon(vxMovingObject* m, int32_t slot, ScapeActor* target, int32_t a, int32_t b, int32_t* heading,
                    int32_t* elevation);
void vxFireVehicleWeapon(vxMovingObject* m, int32_t slot, ScapeActor* target, int32_t a, int32_t b, int32_t exact,
                         int32_t muzzleOnly);
void vxFireSmokeDischarger(vxMovingObject* m);
void vxFireMgMount(vxMovingObject* m, int32_t mount);
void vxSetTurretHeading(vxMovingObject* m, int32_t heading);
void vxSetGunElevation(vxMovingObject* m, int32_t* elevation);
void vxSetMgMount(vxMovingObject* m, int32_t mount, int32_t* a, int32_t* b);
void vxSetSmokeMortarAim(vxMovingObject* m, int32_t value);
int32_t vxTurretAngleToPoint(ScapeActor** actor, int32_t mapX, int32_t mapY, int32_t height, uint16_t* out);
void vxSetTurretStep(vxMovingObject* m);
void vxOpenUnitHatch(vxMovingObject* m);
void vxCloseUnitHatch(vxMovingObject* m);
int32_t vxVehicleTurretHeading(vxMovingObject* m);
int32_t vxVehicleGunElevation(vxMovingObject* m);
void vxVehicleMgAngles(vxMovingObject* m, int32_t mount, int32_t* a, int32_t* b);
int32_t vxVehicleSmokeMortarAim(vxMovingObject* m);
}
