// The software renderer's interface for the rest of the engine: fixed-point
// maths, 2-D surfaces, colour tables, raster tables and the span kernels.
#pragma once

#include "ColourTables.h"
#include "FixedMath.h"
#include "RenderMemory.h"
#include "Surface.h"
#include "RasterTables.h"
#include "SpanKernels.h"
