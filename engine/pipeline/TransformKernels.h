// The transform stage's inner loops over whole arrays: matrix products, points
// carried into view space, normals turned, view points projected. Each gives
// exactly what the one-point operations of FixedMath give, point by point;
// they only keep the matrix and the frame's projection in registers.
#pragma once

#include <cstdint>

#include "Transform.h"
#include "engine/render/FixedMath.h"

namespace pipeline {

// out = a * b, as vxMatrixMul; out must alias neither.
void multiplyMatrices(FixMatrix* out, const FixMatrix& a, const FixMatrix& b);

// out[i] = vxTransformPoint(m, in[i]) with each coordinate shifted right by 12
// (16.16 model units to 28.4 view units).
void carryPointsToView(FixVector* out, const FixVector* in, int32_t count, const FixMatrix& m);

// out[i] = vxTransformPoint(m, in[i]).
void carryPoints(FixVector* out, const FixVector* in, int32_t count, const FixMatrix& m);

// out[i] = vxRotatePoint(m, in[i]).
void rotatePoints(FixVector* out, const FixVector* in, int32_t count, const FixMatrix& m);

// The frame's projection: camera fields >> 4 and the screen rectangle.
struct Projection {
  int32_t scale, centreX, centreY;
  ScreenRect rect;
};
Projection currentProjection();

// Projects 28.4 view points with outside codes. A point at or nearer than the
// near depth gets depth word -1 and keeps its old screen position; the others
// widen [depthLow, depthHigh].
void projectViewPoints(ScreenVertex* out, const FixVector* view, int32_t count, const Projection& p,
                       int32_t& depthLow, int32_t& depthHigh);

// carryPointsToView into `view`, then projectViewPoints of those into `screen`.
void transformVertices(FixVector* view, ScreenVertex* screen, const FixVector* in, int32_t count, const FixMatrix& m,
                       const Projection& p, int32_t& depthLow, int32_t& depthHigh);

// Allows or forbids the wide (AVX2) forms, which are used where the processor
// has them; returns whether they are now in use. For tests of both forms.
bool setWideKernels(bool enabled);

}  // namespace pipeline
