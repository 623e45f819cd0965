// The third stage of a render: points the rasterizer at the viewport, draws the
// render list solid or as wireframe, and adds the 3-D view's markers. Also the
// flat face lighting the lit drawers use, the target labels, and the
// installation of the three stages into the viewport's render driver.
#pragma once

#include <cstdint>

#include "engine/render/FixedMath.h"

struct Viewport;
struct ClipRect;


constexpr int kLabelSize = 64;
extern char targetNameLabel[kLabelSize];
extern char targetTypeLabel[kLabelSize];
constexpr int32_t kTargetKindMessage = 780;  // + the unit type's kind byte

void vxDoDraw(Viewport* viewport, int mode);
void vxUpdateTargetLabels();
// Shade level 2..30 of a face (or vertex) normal in view space.
int32_t vxFaceLightLevel(const FixVector* normal, uint32_t flags);

// Hands a clip rectangle to the rasterizer, limited to the target being drawn.
void vxSetDrawClip(const ClipRect& clip);

// Installs the transform, render-list and draw stages in the viewport driver.
void vxInstallRenderPipeline();
