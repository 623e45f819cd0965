// The first stage of a render: the camera matrix, view space (x right, y depth,
// z up, kept in 28.4), the projection of every visible mesh part with outside
// codes, the frame's depth range and the parts' hit boxes.
#pragma once

#include <cstdint>

#include "engine/render/FixedMath.h"
#include "RenderFrame.h"

struct ActorPart;
struct Viewport;
struct ModelLod;

// One projected vertex. The depth word is the 28.4 depth with bits 24..27
// replaced by the outside codes, or -1 when the vertex was too near to project.
struct ScreenVertex {
  int32_t x;      // 16.16 pixels
  int32_t y;      // 16.16 pixels, rows grow downward
  int32_t depth;  // depth word
};
static_assert(sizeof(ScreenVertex) == 12);

constexpr int32_t kOutsideLeft = 1 << 24;
constexpr int32_t kOutsideRight = 1 << 25;
constexpr int32_t kOutsideTop = 1 << 26;
constexpr int32_t kOutsideBottom = 1 << 27;
constexpr uint32_t kOutsideCodes = 0x0F000000u;
constexpr int32_t kNearDepth = 32;             // 2.0 units in 28.4: not projected at or below
constexpr int32_t kDepthMinStart = 0x75300000;

// The screen rectangle (left, top, right = width - 1, bottom = height - 1).
struct ScreenRect {
  int32_t left, top, right, bottom;
};
extern ScreenRect screenRect;
void vxSetScreenSize(int32_t width, int32_t height);
inline int32_t vxScreenWidth() { return screenRect.right + 1; }
inline int32_t vxScreenHeight() { return screenRect.bottom + 1; }

// Projection state of the frame.
extern int32_t projCentreX, projScale, projCentreY;  // camera fields >> 4
extern int32_t depthMax, depthMin;                    // 28.4 depth range of the frame

extern FixMatrix cameraMatrix;      // R(camera angles) * T(camera position)
extern FixMatrix eyeMatrix;         // camera * viewer, while the landscape view is active
extern FixMatrix frameViewMatrix;   // E of the frame (landscape mode)
extern FixMatrix frameWorldMatrix;  // W of the frame (landscape mode)

// The transform stage: mode bit 0 landscape, bit 1 sky, particles and cockpit.
void vxTransform(Viewport* viewport, int mode);
// Transforms and projects a part and its descendants; lists each part unless noList.
void vxTransformPart(ActorPart* part, const FixMatrix* view, const FixMatrix* world, bool noList);
// The near-range variant for the cockpit actor: always lists.
void vxTransformNearPart(ActorPart* part, const FixMatrix* view, const FixMatrix* world);
// Projects one 28.4 view-space point in place (results stay in 28.4 screen units).
void vxProjectPoint(int32_t* point);
void vxProjectSkyVertices(const FixMatrix* view);
void vxProjectParticles(const FixMatrix* view);
void vxProjectEditMarker(const FixMatrix* matrix);
// Refreshes the footprint box (hit-box points 0..7) with matrix * local matrix.
void vxBoxCornersWorld(ActorPart* part, const FixMatrix* matrix);
int32_t vxGetDepthRange(int32_t* difference, int32_t* minimum);

// How a point set accepts a point (the near limits differ per kind).
enum class ProjectionRule { Part, Sky, EditMarker };
// Projects 16.16 points carried by `matrix` into screen vertices by the rule.
void vxProjectPointSet(const FixMatrix* matrix, const PointSet& set, ProjectionRule rule);

// The level of a part the pipeline draws: the part's own level when its arrays
// fit the part's slices (sized for level 0), else level 0.
const ModelLod* vxDrawnLod(const ActorPart* part);
