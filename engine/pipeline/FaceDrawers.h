// The polygon face drawers: one entry per render mode (the face flags' low five
// bits), scan-converting triangles and quads in 1/16-pixel heights and handing
// each scanline to a span kernel. No drawer interpolates texture coordinates:
// each edge walks a position along the texture's border and each span takes
// the precomputed TextureLine between its two ends.
#pragma once

#include <array>
#include <cstdint>

#include "engine/render/RasterTables.h"

struct Face;
struct ModelImage;

using FaceDrawer = void (*)(int32_t sortIndex);
constexpr int kRenderModes = 32;
// Writable so that a tool or test can put its own drawer in a slot.
extern std::array<FaceDrawer, kRenderModes> renderModeTable;

// Mode entries (argument: the SortList index of the face).
void vxTriFlatFace(int32_t index);
void vxTriWire(int32_t index);
void vxTriMasked(int32_t index);
void vxTriTexturedFace(int32_t index);
void vxTriTexturedLit(int32_t index);
void vxTriGouraud(int32_t index);
void vxTriTexturedFog(int32_t index);
void vxQuadFlatFace(int32_t index);
void vxQuadWire(int32_t index);
void vxQuadGridMasked(int32_t index);
void vxQuadGridTextured(int32_t index);
void vxQuadGridLit(int32_t index);
void vxQuadGridGouraud(int32_t index);
void vxQuadGridBase(int32_t index);
void vxQuadGridMaskedLit(int32_t index);
void vxTriWireWhite(int32_t index);
void vxQuadWireWhite(int32_t index);
// A whole quad as one cell with row 0 of its palette; no render mode uses them.
void vxQuadTexturedFace(int32_t index);
void vxQuadMaskedFace(int32_t index);

// Shape drawers.
void vxTriFlat(int32_t index, const Face* face, uint32_t colour);
void vxQuadFlat(int32_t index, const Face* face, uint32_t colour);
void vxTriTextured(int32_t index, const Face* face);

// A corner of a quad cell: 16.16 screen pixels and a 16.16 shade level.
struct QuadCorner {
  int32_t x, y, shade;
};
static_assert(sizeof(QuadCorner) == 12);
void vxQuadTextured(const QuadCorner* p0, const QuadCorner* p1, const QuadCorner* p2, const QuadCorner* p3,
                    uint32_t textureWord);
void vxQuadMasked(const QuadCorner* p0, const QuadCorner* p1, const QuadCorner* p2, const QuadCorner* p3,
                  uint32_t textureWord);
void vxQuadGouraud(const QuadCorner* p0, const QuadCorner* p1, const QuadCorner* p2, const QuadCorner* p3,
                   uint32_t textureWord);

// One span of a face that crosses the clip; xLeft and xRight are the unclipped
// ends and the caller has checked that the span touches the clip columns. The
// Gouraud form takes the 8.8 shade at xLeft and its step from gouraudSpanState.
void vxFlatSpanClipped(uint16_t* rowAddress, int32_t row, int32_t xLeft, int32_t xRight, uint32_t textureWord,
                       const TextureLine* line);
void vxMaskedSpanClipped(uint16_t* rowAddress, int32_t row, int32_t xLeft, int32_t xRight, uint32_t textureWord,
                         const TextureLine* line);
void vxGouraudSpanClipped(uint16_t* rowAddress, int32_t row, int32_t xLeft, int32_t xRight, uint32_t textureWord,
                          const TextureLine* line, int32_t shade);

// Whole-pixel line inside the clip (row 0 and column 0 are never written).
void vxDrawClippedLine(int32_t x0, int32_t y0, int32_t x1, int32_t y1, uint32_t colour);
FaceDrawer vxWireDrawerForFace(uint32_t flags);

// A list of line records that nothing draws; its count is the debug "wire count".
constexpr int kWireLineRecords = 250;
extern int32_t wireLineCount;
void vxQueueTriWire(int32_t ax, int32_t ay, int32_t bx, int32_t by, int32_t cx, int32_t cy, uint32_t colour);

// Texture regions: where a texture word's consecutive tiles may be read. A
// quad grid's cells take consecutive tiles; cells past the end of the region
// of the face's first tile show that first tile instead. Texture memory is
// known from the texture part table; model texture blocks are noted per frame
// by the transform and the render list; other owners add their own.
void vxResetTextureRegions();
void vxAddTextureRegion(uint32_t start, uint32_t end);  // arena addresses, end exclusive
void vxAddModelTextureRegion(const ModelImage* model);
// Whether a 256-aligned tile lies wholly in texture memory, a noted region, an
// animation frame or the default page; the drawers read no other page.
bool vxTexturePageKnown(uint32_t tile);
// Tiles readable from the word's tile to the end of its region (1 when the
// region is unknown: only the tile itself).
uint32_t vxTextureTilesAvailable(uint32_t textureWord);
