// The software renderer's interface for the rest of the engine: fixed-point
// maths, 2-D surfaces, colour tables, raster tables, the span kernels and the
// 3-D pipeline (transform, render list, face drawers, draw driver).
#pragma once

#include "ColourTables.h"
#include "FixedMath.h"
#include "RenderMemory.h"
#include "Surface.h"
#include "RasterTables.h"
#include "SpanKernels.h"
#include "Transform.h"
#include "RenderList.h"
#include "FaceDrawers.h"
#include "DrawDriver.h"
