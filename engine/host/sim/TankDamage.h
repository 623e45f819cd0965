// What a shell, a blast or a drowning does to a vehicle: the hull side and
// height a shell strikes, the penetration left after the armour, the path
// through the type's damage picture and the components it crosses, and the
// reports to the AI library. The damage states themselves live in the unit
// records; this module only decides which to write.
#pragma once

#include <cstdint>
#include <string>

#include "engine/render/FixedMath.h"

struct ScapeActor;
struct ActorPart;
struct vxMovingObject;

struct vxDamageComponentEntry {
  const char* name;  // a leading '!' is never reported
  int32_t strength;  // 16.16
};
inline constexpr int kDamageComponents = 33;
// 33 components and the end entry {0x7FFFFFFF, 0}.
extern const vxDamageComponentEntry vxDamageComponent[kDamageComponents + 1];

// Components damaged by the running entry point, bit n = component n.
extern uint32_t vxNewlyDamaged[2];

// The hull sides by their number and name.
enum HullSide : int32_t { kSideRear = 0, kSideFront = 1, kSideLeft = 2, kSideRight = 3 };
extern const char* const vxHullSideName[4];

// Hit results of the shell tests.
inline constexpr int32_t kHitEvaluated = 0x400;  // or'ed with the height percentage

extern "C" {
void vxApplyDirectHit(ScapeActor* shooter, vxMovingObject* shooterObject, ScapeActor* target,
                      vxMovingObject* targetObject);
// mode 1 deals damage; any other mode only tests for a hit. cosine -10000.0: none.
int32_t vxDamageTank(const FixVector* start, const FixVector* end, ScapeActor* target, int32_t mode,
                     ScapeActor* shooter, int32_t tileX, int32_t tileY, int32_t subX, int32_t subY, float cosine);
void vxApplyBlastDamage(ScapeActor* target, int32_t ring);
void vxApplyCollisionDamage(ScapeActor* actor);
}

int32_t vxComputePenetration(ScapeActor* target, int32_t structure, int32_t hitAngle, int32_t range,
                             ScapeActor* shooter, float cosine);
int32_t vxResolveShot(ScapeActor* target, const FixVector& start, const FixVector& end, const ActorPart* part,
                      int32_t turret, int32_t mode, ScapeActor* shooter, float cosine);
int32_t vxResolveShotAlt(ScapeActor* target, const FixVector& start, const FixVector& end, const ActorPart* part,
                         int32_t mode, ScapeActor* shooter, float cosine);

struct SideCrossing {
  int32_t side = -1;
  int32_t fraction = 0;  // 100 x the squared ratio along the side
  int32_t x = 0, y = 0;
  int32_t low = 0, high = 0;  // the side's lower and upper edge there
};
// The exit side of a shell that entered at `entry`: the side other than the
// entry whose crossing with the shell's line lies nearest the segment's end.
SideCrossing vxHullSideHit(int32_t entry, const FixVector& start, const FixVector& end, const ActorPart* part);

struct PicturePoint {
  int32_t x = 0, y = 0;
  const uint8_t* base = nullptr;  // the hit level's view
  int32_t stride = 0;
};
PicturePoint vxDamagePicturePoint(ScapeActor* target, int32_t level, int32_t side, int32_t percent);
void vxTraceDamagePicture(ScapeActor* target, int32_t x0, int32_t y0, int32_t x1, int32_t y1, const uint8_t* picture,
                          int32_t stride, int32_t penetration);
// Damages one component by what is left of the penetration; the grade 1..3.
int32_t vxHitComponent(ScapeActor* target, int32_t component, int32_t* remaining);
// Names the newly damaged components not reported before for this vehicle;
// the text (also posted under the debug switch).
std::string vxReportDamagedComponents(ScapeActor* target);
void vxDestroyComponent(ScapeActor* actor, int32_t component);

// Height percentage of z on a side at fraction f (-1 outside), with the
// lower and upper edge heights there.
int32_t vxHitHeight(int32_t fraction, int32_t z, int32_t lowStart, int32_t lowEnd, int32_t highStart,
                    int32_t highEnd, int32_t* low, int32_t* high);

// Geometry of the side tests, on 16.16 world positions.
int32_t vxAngleOf(int32_t x0, int32_t y0, int32_t x1, int32_t y1);
inline constexpr double kVerticalSlope = 32000.0;
void vxLineCoefficients(double x0, double y0, double x1, double y1, double* slope, double* intercept);
bool vxLineIntersection(const FixVector& a0, const FixVector& a1, const FixVector& b0, const FixVector& b1,
                        FixVector* out);
bool vxPointInRanges(const FixVector& p, const FixVector& a0, const FixVector& a1, const FixVector& b0,
                     const FixVector& b1);
bool vxSegmentCrossesSide(const FixVector& a0, const FixVector& a1, const FixVector& side0, const FixVector& side1,
                          FixVector* out);
bool vxLineCrossesSide(const FixVector& a0, const FixVector& a1, const FixVector& side0, const FixVector& side1,
                       FixVector* out);
int32_t vxSideFraction(const FixVector& start, const FixVector& end, const FixVector& point);
int32_t vxPathHeightAt(const FixVector& from, const FixVector& to, const FixVector& point);
int32_t vxDistanceSquared(int32_t x0, int32_t y0, int32_t x1, int32_t y1);
