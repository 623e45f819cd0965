// The software renderer's 2-D core for the rest of the engine: fixed-point
// maths, 2-D surfaces, colour tables, raster tables and the span kernels.
// The 3-D pipeline above scape has its own header, engine/pipeline/vxpipeline.h.
#pragma once

#include "engine/core/vxcore.h"
#include "ColourTables.h"
#include "FixedMath.h"
#include "Surface.h"
#include "RasterTables.h"
#include "SpanKernels.h"
