// Vehicle motion on the ground: the player's full per-frame step, the step of
// every vehicle the AI drives, fitting the hull to the ground under its
// contact points, collisions, sinking, overturning, track suspension and dust.
#pragma once

#include <cstdint>
#include <functional>

#include "engine/render/FixedMath.h"

struct ScapeActor;
struct vxMovingObject;
struct VehicleMarker;

inline constexpr int32_t kCollisionSeverity[15] = {0, 1, 10, 4, 9, 8, 4, 14, 14, 4, 0, 1, 1, 1, 1};
inline constexpr int32_t kRideOverClass[12] = {0, 0, 0, 0, 1, 0, 0, 1, 2, 2, 3, 3};
inline constexpr int32_t kDustEffect[16] = {20, 21, 21, 20, 23, 20, 20, 20, 22, 22, 20, 20, 20, 20, 20, 20};
inline constexpr uint8_t kFirmGround[16] = {1, 1, 1, 1, 1, 1, 1, 1, 0, 0, 1, 1, 1, 1, 1, 1};
inline constexpr int kWaterClass = 8;
inline constexpr int kRecentHits = 5;
inline constexpr int32_t kRecentHitMs = 5000;
inline constexpr int32_t kOverturnRoll = 0x3333;

void vxUpdatePlayerVehicle(vxMovingObject* m);
void vxUpdateAiVehicle(vxMovingObject* m);
void vxFollowGround(vxMovingObject* m, ScapeActor* actor, int count, const VehicleMarker* contacts, float demand,
                    int32_t grade, int64_t distanceSquare, int32_t speed, int32_t turn);
// Height of the ground under a point given in the actor's own coordinates,
// turned by the pose; the turned offset from the pose's position goes to out.
int32_t vxContactGroundHeight(const vxMovingObject* m, const FixVector* point, const FixMatrix* pose,
                              FixVector* out);
int32_t vxVehicleCollision(vxMovingObject* m, ScapeActor* actor, int32_t dx, int32_t dy, const int32_t cx[4],
                           const int32_t cy[4], int32_t moving);
void vxScrapeObjects(vxMovingObject* m, ScapeActor* actor, int32_t dx, int32_t dy, const int32_t cx[4],
                     const int32_t cy[4]);
int vxRememberHit(ScapeActor* other);
void vxExpireHits();
void vxClearRecentHits();
void vxStartOverturn(ScapeActor* actor, int32_t roll);
void vxEmitTrackDust(vxMovingObject* m, int groundClass, int32_t speed);
void vxHitReaction(ScapeActor* actor, ScapeActor* shooter, int32_t tileX, int32_t tileY, int32_t subX, int32_t subY);
// Once per game: the outside view for a vehicle that is out of the fight.
void vxForceOutsideView();
// The 9 tiles round the vehicle that are water; 4 or more sink it.
int vxWaterTilesAround(const vxMovingObject* m);
