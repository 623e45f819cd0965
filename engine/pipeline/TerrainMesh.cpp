// The terrain mesh, made anew each frame from the view array. Near cells are
// meshed at full detail (4 x 4 vertices per tile), farther ones at half and
// quarter detail; the finer cell's edge is pulled onto the coarser one so no
// cracks open. The flat plan covers four times the distance with one or four
// quads per 4 x 4 tiles, fogged ring by ring.
#include "TerrainMesh.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <climits>

#include "engine/core/vxcore.h"
#include "engine/render/RasterTables.h"
#include "engine/scape/Landscape.h"
#include "engine/scape/Sky.h"
#include "engine/scape/UnitActors.h"
#include "FaceDrawers.h"
#include "RenderList.h"
#include "RenderServices.h"

FixVector* terrainVertices = nullptr;
ScreenVertex* terrainScreen = nullptr;
uint8_t* terrainLight = nullptr;
Face* terrainFaces = nullptr;
int32_t terrainFaceCount = 0;
// Wraps the buffers as one ActorPart, so terrain faces can enter the same sorted list as the faces
// of objects.
ActorPart* terrainPart = nullptr;
// In tiles, left and top included, right and bottom not. vxMakeFlatplanVertices sets them, and
// vxMakeMapFaces draws the detailed mesh only inside them.
int32_t meshLeft = 0, meshTop = 0, meshRight = 0, meshBottom = 0;

namespace {

int32_t g_width = 0, g_height = 0;  // the view array the buffers were made for
int32_t g_gridCount = 0, g_flatCount = 0, g_faceCapacity = 0;

// Stored as a depth it has every bit set, the outside codes included, so it must be tested before
// the codes are read or stripped.
constexpr int32_t kUnusable = -1;
constexpr uint32_t kCodeMask = 0xF0FFFFFFu;

// Each cell has 4 vertices per row and shares its fifth with the next cell; the last cell needs
// the extra 1.
int32_t G() { return 4 * g_width + 1; }

int32_t plain(int32_t depth) { return int32_t(uint32_t(depth) & kCodeMask); }

int32_t outsideCodes(int32_t sx, int32_t sy) {
  const int32_t px = sx >> 16, py = sy >> 16;
  int32_t codes = 0;
  if (px < screenRect.left) codes |= kOutsideLeft;
  if (px > screenRect.right) codes |= kOutsideRight;
  if (py < screenRect.top) codes |= kOutsideTop;
  if (py > screenRect.bottom) codes |= kOutsideBottom;
  return codes;
}

constexpr int32_t wrapMul(int32_t a, int32_t b) { return int32_t(uint32_t(a) * uint32_t(b)); }
constexpr int32_t wrapAdd(int32_t a, int32_t b) { return int32_t(uint32_t(a) + uint32_t(b)); }

// View space in 1/16 units, the near rules and the projection of one point.
void projectPoint(const FixMatrix* camera, const FixVector& p, ScreenVertex& out) {
  FixVector v;
  vxTransformPoint(&v, camera, &p);
  const int32_t x = v.x >> 12, depth = v.y >> 12, z = v.z >> 12;
  // Units are 1/16 here. A point nearer than 4 units is unusable, and up to 32 units away so is
  // one more than 64 units to the side: x 1120 (70 units) at depth 256 (16 units) is turned away.
  // The test also keeps the division below from meeting zero.
  if (depth <= 512 && (depth < 64 || x > 1024 || x < -1023)) {
    out.depth = kUnusable;
    return;
  }
  const int32_t k = projScale / depth;
  out.x = int32_t(uint32_t(wrapAdd(wrapMul(x, k), projCentreX)) << 4);
  out.y = int32_t(uint32_t(projCentreY - wrapMul(z, k)) << 4);
  out.depth = (depth & int32_t(~kOutsideCodes)) | outsideCodes(out.x, out.y);
  depthMax = std::max(depthMax, depth);
  depthMin = std::min(depthMin, depth);
}

// Point `at` set between a and b at the fraction num / den (screen x, y and depth).
void between(ScreenVertex& at, const ScreenVertex& a, const ScreenVertex& b, int32_t num, int32_t den) {
  if (a.depth == kUnusable || b.depth == kUnusable) {
    at.depth = kUnusable;
    return;
  }
  at.x = int32_t(a.x + (int64_t(b.x) - a.x) * num / den);
  at.y = int32_t(a.y + (int64_t(b.y) - a.y) * num / den);
  // The codes are stripped before the mix and made again for the new place, as the ends' codes
  // need not hold between them.
  const int32_t depth = int32_t(plain(a.depth) + (int64_t(plain(b.depth)) - plain(a.depth)) * num / den);
  at.depth = depth | outsideCodes(at.x, at.y);
}

const uint8_t* visibleTable() { return visibilityTables[headingSector & 127]; }

int32_t stepOf(int32_t detail) { return detail == 1 ? 1 : detail == 2 ? 2 : 4; }

int32_t clampTile(int32_t v, int32_t n) { return std::clamp(v, 0, n - 1); }

// Logical tile column of flat vertex column c (row likewise).
int32_t flatTileColumn(int32_t c) { return 2 * c - 3 * viewRadiusX - (viewTileX & 3); }
// Subtracting viewTile & 3 keeps flat vertices on the same map tiles while the view moves within a
// group of 4: with viewTileX 10 the shift is 2 and with 11 it is 3, so the base tile is 8 both
// times.
int32_t flatTileRow(int32_t r) { return 2 * r - 3 * viewRadiusY - (viewTileY & 3); }

void addRegion(const void* start, size_t bytes) {
  if (!start || !bytes) return;
  const uint32_t from = plat::arenaOffset(start);
  vxAddTextureRegion(from, from + uint32_t(bytes));
}

// Faces of one sub-quad: A = (J + s, J, J + R), B = (J + s, J + R, J + R + s).
void emitQuadFaces(int32_t* counter, int32_t J, int32_t s, int32_t R, uint32_t texture, uint32_t mode,
                   bool outsideTest, int32_t& faceIndex) {
  // Both triangles share the diagonal from J + s to J + R and wind the same way, so one sign test
  // serves both.
  const int32_t corners[2][3] = {{J + s, J, J + R}, {J + s, J + R, J + R + s}};
  for (int half = 0; half < 2; ++half) {
    const ScreenVertex& p0 = terrainScreen[corners[half][0]];
    const ScreenVertex& p1 = terrainScreen[corners[half][1]];
    const ScreenVertex& p2 = terrainScreen[corners[half][2]];
    if (p0.depth == kUnusable || p1.depth == kUnusable || p2.depth == kUnusable) continue;
    // Only a face wholly beyond one edge is left out: a near face reaching
    // past both sides still covers the screen between them.
    if (outsideTest && (p0.depth & p1.depth & p2.depth & int32_t(kOutsideCodes))) continue;
    // Products kept whole: a near face spans so many pixels that a 32-bit
    // product would wrap and turn it away.
    auto d = [](int32_t a, int32_t b) { return (int64_t(a) - b) >> 4; };
    const int64_t cross = ((d(p1.x, p0.x) * d(p2.y, p0.y)) >> 16) - ((d(p2.x, p0.x) * d(p1.y, p0.y)) >> 16);
    // Only a positive product turns the face away; a product of zero, as for a face seen edge-on,
    // stays in.
    if (cross > 0) continue;
    if (faceIndex >= g_faceCapacity) return;
    const uint32_t depth = uint32_t((int64_t(plain(p0.depth)) + plain(p1.depth) + plain(p2.depth)) / 3);
    // The unsigned subtraction lets one test reject both ends: with sortDepthMin 1000 and
    // sortShift 4, depth 1500 goes to bucket 31, while depth 990 wraps to a huge number and fails
    // the check against sortBucketCount.
    const uint32_t bucket = (depth - uint32_t(sortDepthMin)) >> sortShift;
    if (bucket >= uint32_t(sortBucketCount)) continue;
    terrainFaces[faceIndex] = Face{corners[half][0], corners[half][1], corners[half][2], texture, half, mode};
    // The index moves on only when the insert succeeds; otherwise the next face overwrites this
    // slot.
    if (vxInsertWithChain(counter, int32_t(bucket), faceIndex, terrainPart)) ++faceIndex;
  }
}

void addActors(int32_t* counter, ViewCell& cell, bool transform, const char* tag) {
  int n = 0;
  for (; n < kCellActors && cell.actors[n]; ++n) {
    ScapeActor* actor = cell.actors[n];
    if (actor->hidden == 1 || !actor->parts) continue;
    ActorPart* first = actor->parts.get();
    // Cells outside the detailed rectangle may have been skipped by vxMakeMapVertexe, so their
    // actors are transformed here, unless the first part already carries this frame's number.
    if (transform && first->frameNumber != int32_t(engineProcess.renderFrameNumber)) {
      if (actor->model) vxAddModelTextureRegion(actor->model.get());
      vxTransformPart(first, &frameViewMatrix, &frameWorldMatrix, false);
    }
    vxAddObjectFaces(counter, actor, 0, sortDepthMin);
  }
  if (n == kCellActors) vxAddToLog(tag, "'actListNo' to large!!!");
}

}  // namespace

int32_t vxTerrainGridColumns() { return G(); }

// A row or column of 4 reaches the first vertex of the next cell, which is the shared border. With
// g_width 10 the stride is 41, so cell (2, 1), row 3, column 1 is 7 * 41 + 9 = 296.
int32_t vxTerrainGridIndex(int32_t j, int32_t i, int32_t row, int32_t column) {
  return (4 * i + row) * G() + 4 * j + column;
}

// Flat vertices follow the grid's in terrainScreen, so one range of vertex indices covers both
// meshes.
int32_t vxFlatPlanIndex(int32_t column, int32_t row) { return g_gridCount + row * (2 * g_width + 2) + column; }

// Pointers into the old buffers are dead after this call, and a width or height of 0 only frees.
void vxAllocTerrainBuffers(int32_t width, int32_t height) {
  plat::arenaFree(terrainVertices);
  plat::arenaFree(terrainScreen);
  plat::arenaFree(terrainLight);
  plat::arenaFree(terrainFaces);
  terrainVertices = nullptr;
  terrainScreen = nullptr;
  terrainLight = nullptr;
  terrainFaces = nullptr;
  plat::arenaFree(terrainPart);
  terrainPart = nullptr;
  g_width = g_height = g_gridCount = g_flatCount = g_faceCapacity = 0;
  if (width <= 0 || height <= 0) return;
  g_width = width;
  g_height = height;
  g_gridCount = (4 * width + 1) * (4 * height + 1);
  g_flatCount = (2 * width + 2) * (2 * height + 2);
  // A fully detailed cell makes 32 faces and a flat cell at most 8, so 64 per cell leaves room.
  // For a 10 x 10 view that is 6400 faces, with 1681 grid and 484 flat vertices.
  g_faceCapacity = 64 * width * height;
  terrainVertices = static_cast<FixVector*>(plat::arenaCalloc(sizeof(FixVector) * size_t(g_gridCount)));
  terrainScreen = static_cast<ScreenVertex*>(plat::arenaCalloc(sizeof(ScreenVertex) * size_t(g_gridCount + g_flatCount)));
  terrainLight = static_cast<uint8_t*>(plat::arenaAlloc(size_t(g_gridCount)));
  terrainFaces = static_cast<Face*>(plat::arenaCalloc(sizeof(Face) * size_t(g_faceCapacity)));
  terrainPart = static_cast<ActorPart*>(plat::arenaCalloc(sizeof(ActorPart)));
  if (!terrainVertices || !terrainScreen || !terrainLight || !terrainFaces || !terrainPart) {
    vxAddToLog("Error vxSetupScape", "no memory for the terrain mesh");
    // One failed allocation gives up all of them, so the buffers exist together or not at all; the
    // recursion ends in the early return.
    vxAllocTerrainBuffers(0, 0);
    return;
  }
  // 15 is the level vxMakeMapVertexe gives to flat ground; vertices that are never lit keep it.
  std::memset(terrainLight, 15, size_t(g_gridCount));
  for (int32_t k = 0; k < g_gridCount + g_flatCount; ++k) terrainScreen[k].depth = kUnusable;
  vxMatrixIdentity(&terrainPart->base);
  vxMatrixIdentity(&terrainPart->local);
  vxMatrixIdentity(&terrainPart->combined);
  terrainPart->screenVertices = reinterpret_cast<uint8_t*>(terrainScreen);
  terrainPart->vertexBytes = terrainLight;
  terrainPart->viewVertices = terrainVertices;
  terrainPart->lods[0].faces = terrainFaces;
  terrainPart->lods[0].faceCount = g_faceCapacity;
  terrainPart->lods[0].vertexCount = g_gridCount + g_flatCount;
}

void vxAddScapeTextureRegions() {
  if (scapeTexels && texelSpareEnd) addRegion(scapeTexels, size_t(texelSpareEnd - scapeTexels));
  if (shadowCache.tileMemory) addRegion(shadowCache.tileMemory, size_t(shadowCache.slotCount) * 9 * 4096);
  if (skyDome.texture) addRegion(skyDome.texture, 256 * 256);
}

// ---------------------------------------------------------------- vertices

void vxMakeMapVertexe(const FixMatrix* camera, const FixMatrix* view) {
  if (!scapeReady || !scapeMap || !mapBlock || !viewArray || !terrainPart || viewArray->width != g_width || !visibleTable()) return;
  vxAddScapeTextureRegions();
  const int32_t W = g_width, H = g_height, g = G();
  const uint8_t* visible = visibleTable();
  // Pass 1: actors and vertices.
  for (int32_t i = 0; i < H; ++i)
    for (int32_t j = 0; j < W; ++j) {
      ViewCell& cell = viewArray->logical(j, i);
      if (!vxCellTakesPart(visible, W, j, i)) {
        // Heights only: the light of the cells beside it reads them this frame.
        const int32_t s = stepOf(detailClass[i * W + j]);
        for (int32_t r = 0; r < 4; ++r)
          for (int32_t c = 0; c < 4; ++c)
            terrainVertices[vxTerrainGridIndex(j, i, r, c)].z = cell.heights[4 * (r - r % s) + (c - c % s)];
        continue;
      }
      vxProfileBegin(&renderProfiler, 10);
      int n = 0;
      for (; n < kCellActors && cell.actors[n]; ++n) {
        ScapeActor* actor = cell.actors[n];
        if (actor->hidden == 1 || !actor->parts) continue;
        if (actor->model) vxAddModelTextureRegion(actor->model.get());
        vxTransformPart(actor->parts.get(), camera, view, false);
      }
      if (n == kCellActors) vxAddToLog("Error vxMakeMapVertexe", "'actListNo' to large!!!");
      vxProfileEnd(&renderProfiler, 10);
      const int32_t s = stepOf(detailClass[i * W + j]);
      for (int32_t r = 0; r < 4; r += s)
        for (int32_t c = 0; c < 4; c += s) {
          const int32_t n0 = vxTerrainGridIndex(j, i, r, c);
          // Vertices lie 16 units apart. x falls as the column rises: with g_width 10, column 0 is
          // at 624 and column 39 at 0, before sceneOffsetX is taken off; y rises with the row.
          const FixVector p{((4 * W - 1 - 4 * j - c) * 16 - sceneOffsetX) * 0x10000,
                            (16 * (4 * i + r) - sceneOffsetY) * 0x10000, cell.heights[4 * r + c]};
          terrainVertices[n0] = p;
          projectPoint(camera, p, terrainScreen[n0]);
          // The height fills the whole s x s block, since the light of a finer neighbour reads
          // vertices this cell does not project.
          for (int32_t rr = 0; rr < s; ++rr)
            for (int32_t cc = 0; cc < s; ++cc) terrainVertices[n0 + rr * g + cc].z = p.z;
        }
    }
  // Pass 2: cracks between detail classes, then the light levels.
  for (int32_t i = 0; i < H; ++i)
    for (int32_t j = 0; j < W; ++j) {
      if (!vxCellTakesPart(visible, W, j, i)) continue;
      const int32_t mine = detailClass[i * W + j];
      // Each cell mends only its top and left edge, so a shared edge is handled once, by the cell
      // below or right of it. Against class 3 the middle vertex goes halfway between the corners;
      // between classes 1 and 2, vertices 1 and 3 are set halfway between their neighbours.
      auto fixEdge = [&](int32_t other, int32_t e0, int32_t stride) {
        if (other == mine) return;
        ScreenVertex* e = terrainScreen;
        if (mine == 3 || other == 3) {
          between(e[e0 + 2 * stride], e[e0], e[e0 + 4 * stride], 1, 2);
        } else if (mine == 1 || other == 1) {
          between(e[e0 + stride], e[e0], e[e0 + 2 * stride], 1, 2);
          between(e[e0 + 3 * stride], e[e0 + 2 * stride], e[e0 + 4 * stride], 1, 2);
        }
      };
      if (i > 0) fixEdge(detailClass[(i - 1) * W + j], vxTerrainGridIndex(j, i, 0, 0), 1);
      if (j > 0) fixEdge(detailClass[i * W + j - 1], vxTerrainGridIndex(j, i, 0, 0), g);

      int32_t s = stepOf(mine), firstRow = 0, endRow = 4;
      // Row 0 has nothing above it and takes the flat level. In the last cell row, row 3 is left
      // out because the vertex row below belongs to no cell and never gets a height. Both use
      // single steps, since their rows no longer start or end on the coarse raster.
      if (i == 0) {
        for (int32_t c = 0; c < 4; ++c) terrainLight[vxTerrainGridIndex(j, i, 0, c)] = 15;
        s = 1, firstRow = 1;
      } else if (i == H - 1) {
        s = 1, endRow = 3;
      }
      // Shifting by t divides the height difference by s, so slopes measured over 1, 2 or 4
      // vertices compare.
      const int32_t t = s == 1 ? 0 : s == 2 ? 1 : 2, R = g * s;
      for (int32_t r = firstRow; r < endRow; r += s)
        for (int32_t c = 0; c < 4; c += s) {
          const int32_t n0 = vxTerrainGridIndex(j, i, r, c);
          const FixVector* z = terrainVertices;
          int32_t d[4] = {(z[n0].z - z[n0 - R].z) >> t, (z[n0 + R].z - z[n0].z) >> t, (z[n0].z - z[n0 - s].z) >> t,
                          (z[n0 + s].z - z[n0].z) >> t};
          int32_t sum = 0;
          // Falling differences count a sixteenth. At full detail, a steady climb of 1 unit per
          // column gives two differences of 0x10000, then 0x20000 >> 14 = 8 and level 23; the same
          // fall gives -0x2000 >> 15 = -1 and level 14. The clamp keeps levels within 2 to 30.
          for (int32_t& v : d) sum += v < 0 ? v >> 4 : v;
          terrainLight[n0] = uint8_t(std::clamp((sum >= 0 ? sum >> 14 : sum >> 15) + 15, 2, 30));
        }
    }
}

// Runs after vxMakeMapVertexe, because the join at the end overwrites grid vertices that pass has
// projected, and before vxMakeMapFaces, which reads the mesh rectangle and the vertices set here.
void vxMakeFlatplanVertices(const FixMatrix* camera) {
  if (!scapeReady || !scapeMap || !mapBlock || !viewArray || !terrainPart || viewArray->width != g_width || !visibleTable()) return;
  const int32_t W = g_width, H = g_height;
  // The inner rectangle is the flat plan's hole (its fog ring 0), in tiles.
  const int32_t ring = W / 8;
  // With g_width 32, viewRadiusX 16 and viewTileX a multiple of 4, ring is 4: flat columns 28 and
  // 40 fall on tiles 8 and 32, so the detailed mesh spans columns 8 to 31.
  meshLeft = std::clamp(flatTileColumn(2 * (W / 2 + 2 - ring)), 0, W);
  meshRight = std::clamp(flatTileColumn(2 * (W / 2 + ring)), 0, W);
  meshTop = std::clamp(flatTileRow(2 * (H / 2 + 1 - ring)), 0, H);
  meshBottom = std::clamp(flatTileRow(2 * (H / 2 + ring)), 0, H);
  // Skipped cells must not keep last frame's points. The last two flat columns and rows are never
  // projected and stay unusable, so triangles reaching them make no face.
  for (int32_t k = 0; k < g_flatCount; ++k) terrainScreen[g_gridCount + k].depth = kUnusable;
  const uint8_t* visible = visibleTable();
  for (int32_t i = 0; i < H; ++i)
    for (int32_t j = 0; j < W; ++j) {
      if (!vxCellTakesPart(visible, W, j, i)) continue;
      for (int32_t bb = 0; bb < 2; ++bb)
        for (int32_t aa = 0; aa < 2; ++aa) {
          const int32_t c = 2 * j + aa, r = 2 * i + bb;
          // Past the map's edge the height of the border tile is repeated, while x and y below
          // still use the unclamped column and row.
          const int32_t tx = clampTile((viewTileX & ~3) + 2 * c - 3 * viewRadiusX, scapeMap->width);
          const int32_t ty = clampTile((viewTileY & ~3) + 2 * r - 3 * viewRadiusY, scapeMap->height);
          const MapTile& tile = vxMapTile(tx, ty);
          // Tile heights count in steps of 8 units and fine heights in single units: height 3 with
          // fine height 5 gives z 29.
          const int32_t z = tile.height * 0x80000 + vxFineHeightsOf(vxTileBlock(tx, ty)).h[0] * 0x10000;
          // Where the detailed mesh puts the same tile corner.
          const int32_t x = 64 * (viewRadiusX - flatTileColumn(c)) + 16;
          const int32_t y = 64 * flatTileRow(r) - sceneOffsetY;
          projectPoint(camera, FixVector{x * 0x10000, y * 0x10000, z}, terrainScreen[vxFlatPlanIndex(c, r)]);
        }
    }
  // Within the flat plan: a class-3 side next to a finer cell keeps its middle vertex on the line.
  for (int32_t i = 0; i < H; ++i)
    for (int32_t j = 0; j < W; ++j) {
      const int32_t mine = detailClass[i * W + j];
      if (i > 0 && mine != detailClass[(i - 1) * W + j] && (mine == 3 || detailClass[(i - 1) * W + j] == 3))
        between(terrainScreen[vxFlatPlanIndex(2 * j + 1, 2 * i)], terrainScreen[vxFlatPlanIndex(2 * j, 2 * i)],
                terrainScreen[vxFlatPlanIndex(2 * j + 2, 2 * i)], 1, 2);
      if (j > 0 && mine != detailClass[i * W + j - 1] && (mine == 3 || detailClass[i * W + j - 1] == 3))
        between(terrainScreen[vxFlatPlanIndex(2 * j, 2 * i + 1)], terrainScreen[vxFlatPlanIndex(2 * j, 2 * i)],
                terrainScreen[vxFlatPlanIndex(2 * j, 2 * i + 2)], 1, 2);
    }
  // The join: along each side of the hole, the detailed grid's border vertices
  // take the flat plan's edge (its corners copied, the vertices between set
  // on the line), so the two meshes meet without a gap.
  const int32_t g = G(), a = W / 8;
  const int32_t jh0 = W / 2 + 2 - a, jh1 = W / 2 + a - 1, ih0 = H / 2 + 1 - a, ih1 = H / 2 + a - 1;
  // Small views have no hole to join: with g_width 8, a is 1, jh0 is 5 and jh1 is 4.
  if (jh0 > jh1 || ih0 > ih1) return;
  struct Side {
    bool horizontal;
    int32_t line;     // the shared edge: a flat row (horizontal) or column
    int32_t outside;  // the outside cells' row (horizontal) or column
  } sides[4] = {{true, 2 * ih0, ih0 - 1}, {true, 2 * (ih1 + 1), ih1 + 1}, {false, 2 * jh0, jh0 - 1},
                {false, 2 * (jh1 + 1), jh1 + 1}};
  for (const Side& side : sides) {
    const int32_t from = side.horizontal ? jh0 : ih0, to = side.horizontal ? jh1 : ih1;
    const int32_t lineTile = side.horizontal ? flatTileRow(side.line) : flatTileColumn(side.line);
    if (lineTile < 0 || lineTile > (side.horizontal ? H : W)) continue;
    for (int32_t m = from; m <= to; ++m) {
      const int32_t oj = side.horizontal ? m : side.outside, oi = side.horizontal ? side.outside : m;
      if (oj < 0 || oi < 0 || oj >= W || oi >= H) continue;
      // These are the conditions under which vxMakeFlatplanFaces draws the outside cell; without
      // its quads there is no edge to meet.
      if (!visible[oi * W + oj] || fogRing[oi * W + oj] == 0) continue;
      const int32_t q = detailClass[oi * W + oj] == 3 ? 2 : 1;  // flat vertices per quad side
      for (int32_t c0 = 2 * m; c0 < 2 * m + 2; c0 += q) {
        const int32_t c1 = c0 + q;
        const int32_t f0 = side.horizontal ? vxFlatPlanIndex(c0, side.line) : vxFlatPlanIndex(side.line, c0);
        const int32_t f1 = side.horizontal ? vxFlatPlanIndex(c1, side.line) : vxFlatPlanIndex(side.line, c1);
        const int32_t t0 = side.horizontal ? flatTileColumn(c0) : flatTileRow(c0);
        const int32_t t1 = side.horizontal ? flatTileColumn(c1) : flatTileRow(c1);
        const int32_t limit = 4 * (side.horizontal ? W : H);
        // v counts grid vertices, four per tile. A quad side from tile 8 to tile 10 covers v 32 to
        // 40, and v 34 lies at 2/8 of it; the ends at 0/8 and 8/8 copy the flat corners.
        for (int32_t v = std::max(4 * t0, 0); v <= std::min(4 * t1, limit); ++v) {
          const int32_t n = side.horizontal ? 4 * lineTile * g + v : v * g + 4 * lineTile;
          between(terrainScreen[n], terrainScreen[f0], terrainScreen[f1], v - 4 * t0, 4 * (t1 - t0));
        }
      }
    }
  }
}

// ---------------------------------------------------------------- faces

void vxMakeMapFaces(int32_t* counter) {
  if (!scapeReady || !scapeMap || !mapBlock || !viewArray || !terrainPart || viewArray->width != g_width || !visibleTable()) return;
  const int32_t W = g_width, g = G();
  const uint8_t* visible = visibleTable();
  int32_t faceIndex = 0;
  for (int32_t k = cellListCount - 1; k >= 0; --k) {
    const int32_t at = cellList[k].cell, i = at / W, j = at % W;
    if (!visible[at]) continue;
    ViewCell& cell = viewArray->logical(j, i);
    const bool inner = j >= meshLeft && j < meshRight && i >= meshTop && i < meshBottom;
    addActors(counter, cell, !inner, "Error vxMakeMapFaces");
    if (!inner) continue;
    const int32_t detail = detailClass[at], s = stepOf(detail), R = g * s;
    const BlockTexture* texture = cell.texture.get();
    if (!texture) continue;
    auto quad = [&](int32_t r, int32_t c) {
      // Row and column are vertex steps from 0 to 3: at half detail, quad (2, 2) takes half[3]; at
      // quarter detail one texture serves the whole cell.
      const uint32_t tile = detail == 1 ? texture->full[4 * r + c]
                            : detail == 2 ? texture->half[2 * (r / 2) + c / 2]
                                          : texture->quarter;
      emitQuadFaces(counter, vxTerrainGridIndex(j, i, r, c), s, R, tile & ~0xFFu, kTerrainMode, true, faceIndex);
    };
    // All four orders emit the same quads; they differ in the starting corner and in whether rows
    // or columns run outermost, which sets the order in which faces enter their buckets.
    switch (cellList[k].side) {
      case 0:
        for (int32_t r = 4 - s; r >= 0; r -= s)
          for (int32_t c = 4 - s; c >= 0; c -= s) quad(r, c);
        break;
      case 1:
        for (int32_t c = 0; c < 4; c += s)
          for (int32_t r = 0; r < 4; r += s) quad(r, c);
        break;
      case 2:
        for (int32_t r = 0; r < 4; r += s)
          for (int32_t c = 0; c < 4; c += s) quad(r, c);
        break;
      default:
        for (int32_t c = 4 - s; c >= 0; c -= s)
          for (int32_t r = 4 - s; r >= 0; r -= s) quad(r, c);
        break;
    }
  }
  terrainFaceCount = faceIndex;
  // The cockpit's faces carry the clip mark: the first one drawn widens the
  // clip from the cockpit's windows to the whole screen.
  if (ScapeActor* cockpit = renderFrame.cockpitActor; cockpit && cockpit->hidden != 1) {
    vxAddObjectFaces(counter, cockpit, kClipMark, sortDepthMin);
    cockpitClipPending = kClipMark;
  }
  faceIndex = vxMakeFlatplanFaces(counter, faceIndex);
  terrainFaceCount = faceIndex;
  const int32_t vehicles = scapeNeighbours.collectVehicleActors ? scapeNeighbours.collectVehicleActors(counter) : 0;
  vxAddParticleSprites(counter);
  vxAddEffectSprites(counter);
  if (scapeNeighbours.debugText) {
    char text[48];
    std::snprintf(text, sizeof text, "FC: %d %d ", vehicles, *counter);
    scapeNeighbours.debugText(800, 0, text);
  }
}

// Returns the next free face index, or firstFace unchanged when there is nothing to work on.
int32_t vxMakeFlatplanFaces(int32_t* counter, int32_t firstFace) {
  if (!viewArray || !terrainScreen || !scapeMap || !mapBlock) return firstFace;
  const int32_t W = g_width, rowStride = 2 * W + 2;
  const uint8_t* visible = visibleTable();
  int32_t faceIndex = firstFace;
  for (int32_t k = cellListCount - 1; k >= 0; --k) {
    const int32_t at = cellList[k].cell, i = at / W, j = at % W;
    if (!visible[at] || fogRing[at] == 0) continue;
    // At class 3 one quad spans the whole cell and skips the middle vertices; otherwise four quads
    // use them.
    const int32_t q = detailClass[at] == 3 ? 2 : 1;
    for (int32_t r = 2 * i; r < 2 * i + 2; r += q)
      for (int32_t c = 2 * j; c < 2 * j + 2; c += q) {
        const int32_t tx = clampTile((viewTileX & ~3) + 2 * c - 3 * viewRadiusX, scapeMap->width);
        const int32_t ty = clampTile((viewTileY & ~3) + 2 * r - 3 * viewRadiusY, scapeMap->height);
        const uint32_t far = vxBlockTextureOf(vxTileBlock(tx, ty)).farPlane;
        emitQuadFaces(counter, vxFlatPlanIndex(c, r), q, q * rowStride, (far & ~0xFFu) | fogRing[at], kFlatPlanMode,
                      false, faceIndex);
      }
  }
  return faceIndex;
}

// The service names differ from the work done: updateViewGrid runs vxMakeFlatplanVertices. The
// buffer setup goes in through scapeNeighbours instead, whose other entries are left as they are.
void vxInstallScapeServices() {
  LandscapeServices services;
  services.makeMapVertices = [](const FixMatrix* view, const FixMatrix* world) { vxMakeMapVertexe(view, world); };
  services.updateViewGrid = [](const FixMatrix* view) { vxMakeFlatplanVertices(view); };
  services.makeMapFaces = [](int32_t* counter) { vxMakeMapFaces(counter); };
  services.stampShadows = [] { vxStampShadows(); };
  vxInstallLandscapeServices(std::move(services));
  scapeNeighbours.setupTerrainBuffers = [](int32_t w, int32_t h) { vxAllocTerrainBuffers(w, h); };
}
