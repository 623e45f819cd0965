// What moving things ask the landscape: contact of a driving vehicle with the
// actors of its tile, shots and bursts against vehicles and landscape objects,
// high-explosive blast damage round a tile, the obstacle height beside the
// viewer and the map's border zones; and the viewer transform.
#pragma once

#include <cstdint>

#include "engine/render/FixedMath.h"
#include "engine/scape/vxscape.h"

constexpr FixMatrix kIdentityViewer = {{0x10000, 0, 0, 0, 0, 0x10000, 0, 0, 0, 0, 0x10000, 0, 0, 0, 0, 0x10000}};
extern FixMatrix viewerMatrix, viewerInverse;
extern int32_t viewerHeading;
// Viewer back at the terrain's base (a new scenario, before the camera places it).
void vxResetViewerTransform();
constexpr int kMaxBlastHits = 32;

void vxSetViewerTransform(Fixed x, Fixed y, Fixed z, Fixed x2, Fixed y2, Fixed z2, Angle a, Angle b, Angle c,
                          int32_t heading);
Angle vxRelativeHeading(Fixed dx, Fixed dy);
int32_t vxScapeBorderZone(int32_t tileX, int32_t tileY, int32_t subX, int32_t subY);
int32_t vxActorBoxesOverlap(ScapeActor* moving, ScapeActor* other, FixVector* out);
int32_t vxPointsInPartBox(const FixVector* point, const ActorPart* part);
int32_t vxScapeActorCollision(ScapeActor* actor, int32_t tileX, int32_t tileY, int32_t subX, int32_t subY,
                              ScapeActor** out, int32_t flag);
ScapeActor* vxScapeVertexCollisionArea(ScapeActor* firing, ScapeActor** hitList, int32_t hitCount, int32_t radius,
                                       const FixVector* p, const FixVector* a, const FixVector* b, int32_t tileX,
                                       int32_t tileY, int32_t subX, int32_t subY, int32_t mode, int32_t* coverage,
                                       int32_t noCache);
ScapeActor* vxShotHitsUnitActors(ScapeActor* firing, ScapeActor** hitList, int32_t hitCount, int32_t radius,
                                 const FixVector* p, const FixVector* a, const FixVector* b, int32_t tileX,
                                 int32_t tileY, int32_t subX, int32_t subY, int32_t mode);
ScapeActor* vxShotHitsLandscape(ScapeActor* firing, const FixVector* p, const FixVector* a, const FixVector* b,
                                int32_t tileX, int32_t tileY, int32_t subX, int32_t subY, int32_t mode,
                                int32_t* coverage);
// The hit list of the last burst (its count in the second argument).
ScapeActor* const* vxLastBlastHits(int32_t* count);
void vxShotBlast(ScapeActor* firing, Fixed radius, int32_t unused, const FixVector* centre, int32_t tileX,
                 int32_t tileY, int32_t subX, int32_t subY, int32_t mode);
void vxScapeHEFastCollision(int32_t tileX, int32_t tileY, Fixed radius);
Fixed vxScapeProbeObjectHeight(int32_t cornerX, int32_t cornerY, Fixed offsetX, Fixed offsetY);
Fixed vxProbeObjectHeight(int32_t cornerX, int32_t cornerY, Fixed offsetX, Fixed offsetY, int32_t radiusX,
                          int32_t radiusY);
int32_t vxFindProbeTile(int32_t tileX, int32_t tileY);
