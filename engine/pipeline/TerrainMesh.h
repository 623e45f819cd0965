// The terrain mesh: the view array's cells as textured, lit triangles at three
// detail levels, and the flat plan, a coarse far terrain four times as wide,
// joined to the detailed mesh along its inner rectangle.
#pragma once

#include <cstdint>

#include "engine/render/FixedMath.h"
#include "engine/scape/vxscape.h"
#include "Transform.h"

extern FixVector* terrainVertices;  // (4W + 1) x (4H + 1) scene positions
extern ScreenVertex* terrainScreen; // the grid, then the flat plan's (2W + 2) x (2H + 2) places
extern uint8_t* terrainLight;       // light level per grid vertex, 2..30 (15 level ground)
extern Face* terrainFaces;
extern int32_t terrainFaceCount;
extern ActorPart* terrainPart;  // in the arena: the render list names it in 32-bit slots
// The inner rectangle of the detailed mesh, in logical cells (right and bottom exclusive).
extern int32_t meshLeft, meshTop, meshRight, meshBottom;

constexpr uint32_t kTerrainMode = 10;  // per-vertex shaded texture
constexpr uint32_t kFlatPlanMode = 11; // fogged flat texture

// Buffers for a view array of W x H cells (replacing earlier ones); frees them for 0.
void vxAllocTerrainBuffers(int32_t width, int32_t height);
int32_t vxTerrainGridColumns();
// The grid index of vertex (row, column) of logical cell (column j, row i).
int32_t vxTerrainGridIndex(int32_t j, int32_t i, int32_t row, int32_t column);
// The flat plan's place of flat vertex (column c, row r).
int32_t vxFlatPlanIndex(int32_t column, int32_t row);

void vxMakeMapVertexe(const FixMatrix* camera, const FixMatrix* view);
void vxMakeFlatplanVertices(const FixMatrix* camera);
void vxMakeMapFaces(int32_t* counter);
int32_t vxMakeFlatplanFaces(int32_t* counter, int32_t firstFace);

// Installs the landscape's stages into the pipeline and the terrain buffers'
// set-up into the landscape.
void vxInstallScapeServices();
// Registers the landscape's texel memory (tiles, crater and shadow copies) as
// texture regions of this frame.
void vxAddScapeTextureRegions();
