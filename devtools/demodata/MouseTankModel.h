// The MouseTank panel's wire model (mtank.vxf): one object per hot spot, drawn
// as the edges its faces select (flag bit 2 v0-v1, bit 1 v1-v2, bit 0 v2-v0).
#pragma once

#include "devtools/demodata/ModelWriter.h"

// Model units: 1.0 is 64 pixels at scale 1; y points up on the screen.
ModelWriter makeDemoMouseTank();
