// The landscape map: the tables loaded from the final landscape data, the view
// array of cells round the viewer, the visibility tables, vehicle shadows,
// craters and object damage. The tables live in the record arena, where the
// AI library reads them in place.
#pragma once

#include <cstdint>
#include <string>

#include "ai/core/LandscapeRecords.h"
#include "engine/scape/ScapeNeighbours.h"
#include "engine/scape/vxscape.h"

// ================================================================ the map
constexpr int32_t kTileUnits = 0x400000;  // 64.0: one tile
constexpr int32_t kHalfTile = 0x200000;
constexpr int32_t kTexelSpare = 32768;    // private texel tiles of craters

struct ScapeMap {
  int32_t width;
  int32_t height;
  MapTile* tiles() { return reinterpret_cast<MapTile*>(this + 1); }
  MapTile& tile(int32_t x, int32_t y) { return tiles()[y * width + x]; }
};
static_assert(sizeof(ScapeMap) == 8);

// A table: its header, then capacity entries.
template <class T>
struct MapTable {
  MapTableHeader head;
  T* entries() { return reinterpret_cast<T*>(this + 1); }
  T& operator[](int32_t i) { return entries()[i]; }
};

extern ScapeMap* scapeMap;
extern MapTable<MapBlock>* mapBlock;
extern MapTable<FineHeights>* mapFineHeights;
extern MapTable<BlockTexture>* mapBlockTexture;
extern MapTable<ObjectNameEntry>* mapObjectName;
extern MapTable<ObjectTabEntry>* mapObjectTab;
extern MapTable<Ptr32<ModelImage>>* mapObjectMesh;
extern ModelObject* mapObjectRecord;  // MAXOBJECT records
extern uint8_t* scapeTexels;          // texel tile n at 256 n; 256-aligned
extern uint8_t* texelSpareStart;
extern uint8_t* texelSpareNext;
extern uint8_t* texelSpareEnd;
extern int32_t* scapePalette;         // 256 colours 0x00BBGGRR (arena)
extern int32_t scapeTexelBytes;       // pixel data loaded

// The map's tile, clamped; block, fine heights and texture of a tile.
inline MapTile& vxMapTile(int32_t x, int32_t y) { return scapeMap->tile(x, y); }
MapBlock& vxTileBlock(int32_t x, int32_t y);
BlockTexture& vxBlockTextureOf(const MapBlock& block);
FineHeights& vxFineHeightsOf(const MapBlock& block);

extern "C" {
int32_t vxLoadScapeFile(const char* name);
void vxFreeScapeData();
void vxLoadMapMesh();
Ptr32<ModelImage>* vxMapMeshList(int32_t* count);
int32_t vxNormalizeTilePos(int32_t* tileX, int32_t* tileY, int32_t* subX, int32_t* subY);
int32_t vxScapeGetHeight(int32_t tileX, int32_t tileY, int32_t subX, int32_t subY, int32_t withDents);
uint16_t vxScapeGetGroundWord(int32_t tileX, int32_t tileY, int32_t subX, int32_t subY);
int32_t vxSetupScape(int32_t radiusX, int32_t radiusY, float wide, float middle, float far);
void vxReadChunk(const uint8_t* image, int32_t* offset, void* destination, int32_t n);
ModelObject* vxGetHitBoxRecord(int32_t object);
}

// Frees the object names, placements, models and their records (a new map
// or the release frees them; vxFreeScapeData keeps them).
void vxFreeMapObjects();

// The map hand-over to the AI library (writes _mg and _vxfObject).
void vxShareMapSizeWithAI(int32_t width, int32_t height, int32_t blocks, int32_t fineHeights, int32_t textures,
                          int32_t names, int32_t objectTab);
void vxShareMapWithAI(void* tiles, void* blocks, void* textures, void* objectTab, void* names, void* fineHeights,
                      void* texels, void* palette);
void vxShareObjectWithAI(int32_t index, int32_t heightExtent, int32_t kindWord);
// A block appended to the table or changed in place: the AI's block table
// follows (its shared block count grows to cover appended blocks).
void vxTellAIOfBlock(int32_t block);

// Checks a final landscape data image (.dat) and its bitmap; empty when sound.
std::string vxCheckScapeFiles(const uint8_t* dat, size_t datSize, const uint8_t* bmp, size_t bmpSize);

// ================================================================ the view array
constexpr int kCellActors = 8;

struct ViewCell {
  int32_t heights[16];  // absolute 16.16, index 4 x row + column
  Ptr32<ScapeActor> actors[kCellActors];
  Ptr32<MapBlock> block;
  Ptr32<BlockTexture> texture;
};
static_assert(sizeof(ViewCell) == 104);
static_assert(offsetof(ViewCell, actors) == 64 && offsetof(ViewCell, block) == 96 &&
              offsetof(ViewCell, texture) == 100);

struct ViewArray {
  int32_t width;
  int32_t height;
  int32_t originX;
  int32_t originY;
  ViewCell* cells() { return reinterpret_cast<ViewCell*>(this + 1); }
  ViewCell& physical(int32_t column, int32_t row) { return cells()[row * width + column]; }
  // The cell at logical (column, row).
  ViewCell& logical(int32_t column, int32_t row) {
    return physical((originX + column) % width, (originY + row) % height);
  }
};
static_assert(sizeof(ViewArray) == 16);

extern ViewArray* viewArray;
extern Scene* scapeScene;  // the scene that receives the landscape's actors
extern int32_t viewTileX, viewTileY, scapeReady;
extern int32_t viewRadiusX, viewRadiusY, sceneOffsetX, sceneOffsetY, farExtentX, farExtentY;

// The cell of a map tile when it lies in the view array, else null.
ViewCell* vxViewCellOfTile(int32_t tileX, int32_t tileY);

constexpr int kQuadRecords = 100;
struct QuadActorRecord {
  int32_t tileX;
  int32_t tileY;
  int32_t count;
  Ptr32<ScapeActor> actors[9];
  int32_t ordinals[9];
};
struct QuadActorCache {
  QuadActorRecord records[kQuadRecords];
  int32_t used;
};
extern QuadActorCache quadActorCache;

extern "C" {
void vxResetViewArray(int32_t tileX, int32_t tileY);
void vxScrollViewArray(int32_t axis, int32_t n);
int32_t vxSetViewRect(int32_t firstColumn, int32_t firstRow, int32_t endColumn, int32_t endRow, int32_t tileX,
                      int32_t tileY, int32_t columnOffset, int32_t rowOffset);
void vxScollViewArrayActor(int32_t dx, int32_t dy);
int32_t vxScapeFindMapPos(ScapeActor* actor, int32_t* tileX, int32_t* tileY);
// The actor list must hold `room` entries plus the closing null (at least 10).
int32_t vxSetMapQuad(int32_t tileX, int32_t tileY, ScapeActor** actors, int32_t* ordinals, int32_t* count,
                     int32_t noCache);
void vxFreeQuadActors(ScapeActor** actors, int32_t count);
}
constexpr int kQuadListRoom = 9;
// Removes every actor the cells hold and forgets their tiles (a new map is
// coming); the array shows nothing until it is placed again.
void vxEmptyViewArray();
// Releases every cached list and empties the cache.
void vxReleaseQuadCache();
// The margin rule of the cell walks: whether logical cell (column, row) takes part.
bool vxCellTakesPart(const uint8_t* table, int32_t width, int32_t column, int32_t row);

// ================================================================ visibility tables
constexpr int kSectors = 128;
extern uint8_t* visibilityBlock;           // 128 x W x H
extern uint8_t* visibilityTables[kSectors];
extern uint8_t* detailClass;
extern uint8_t* fogRing;
struct CellListEntry {
  int32_t cell;
  int32_t side;
};
extern CellListEntry* cellList;
extern int32_t cellListCount;
extern int32_t* cellListPosition;
extern int32_t headingSector;

extern "C" {
void vxLoadVisibilityTables(float wide, float middle, float far);
int32_t vxReadVisibilityTables(uint8_t* block);
int32_t vxWriteVisibilityTables(uint8_t* block);
void vxBuildVisibilityTables(uint8_t* table, int32_t sector, int32_t sectors, int32_t cx, int32_t cy, float wide,
                             float middle, float far);
void vxCastVisibilityRay(uint8_t* table, float angle, float ox, float oy, int32_t cx, int32_t cy, int32_t lx,
                         int32_t ly);
void vxBuildCellRings(uint8_t* detail, uint8_t* ring, int32_t width, int32_t height);
void vxAllocCellLists();
}
// "<data folder 0>MISC\CVL%02d%02d.DAT" for the current array.
std::string vxVisibilityFileName();
void vxFreeVisibilityTables();
constexpr int32_t vxHeadingSector(int32_t heading) { return ((heading + 512) >> 10) & 127; }

// ================================================================ vehicle ground shadows
// A vehicle's shadow record (kept in its unit actor's local data).
struct VehicleShadow {
  int32_t slot;  // -1 none
  int32_t tileX;
  int32_t tileY;
  int32_t savedBlocks[9];  // tile (row j, column l) at 3 l + j
  int32_t corners[4][3];   // x, y offsets of the footprint (16.16), third unused
};
// What the shadow code reads of a vehicle: its record, its map position
// (normalised by the caller's slot), its heading and whether it is the player's.
struct ShadowVehicle {
  VehicleShadow* shadow;
  int32_t tileX, tileY, subX, subY;
  int32_t heading;
  bool player;
};

struct ShadowCache {
  int32_t slotCount;
  uint8_t* used;
  uint8_t* tileMemoryRaw;
  uint8_t* tileMemory;  // 256-aligned
  int32_t firstBlock;
  int32_t firstTexture;
  uint8_t remap[256];
};
extern ShadowCache shadowCache;
extern uint8_t craterDecal[1024];
constexpr int32_t shadowLightAngle = 0x10000;

// Decal texels (1024 x R, G, B) the shadow set-up converts; null leaves the decal as it is.
void vxSetCraterDecalSource(const uint8_t* rgb);
extern "C" {
int32_t vxAllocShadowCache(int32_t n);
void vxFreeShadowCache();
void vxInitShadowSlot(VehicleShadow* shadow);
int32_t vxUpdateShadow(const ShadowVehicle* vehicle);
void vxReleaseShadow(VehicleShadow* shadow);
int32_t vxFindShadowSlot(const ShadowVehicle* vehicle);
void vxShadowCorners(const ShadowVehicle* vehicle, int32_t* tileX, int32_t* tileY, int32_t corners[6][2]);
int32_t vxInShadowRange(int32_t tileX, int32_t tileY);
void vxSaveShadowTiles(VehicleShadow* shadow, int32_t tileX, int32_t tileY);
void vxStampShadow(VehicleShadow* shadow, int32_t tileX, int32_t tileY, const int32_t corners[6][2]);
void vxShadowEdge(uint8_t* memory, int32_t x0, int32_t y0, int32_t x1, int32_t y1);
void vxShadowFill(uint8_t* memory, int32_t xMin, int32_t yMin, int32_t xMax, int32_t yMax);
void vxRestoreShadowTile(int32_t block, int32_t tileX, int32_t tileY);
void vxRestoreShadowTiles(VehicleShadow* shadow);
BlockTexture* vxOriginalTileTextures(int32_t tileX, int32_t tileY);
}
// The byte of mask point (x, y) in a slot's tile memory.
constexpr int32_t vxShadowMaskOffset(int32_t x, int32_t y) {
  return (y >> 6) * 0x3000 + ((y >> 4) & 3) * 1024 + (y & 15) * 16 + (x >> 6) * 4096 + ((x >> 4) & 3) * 256 +
         (15 - (x & 15));
}

// ================================================================ craters
extern "C" {
int32_t vxScapeMakeCrater(int32_t tileX, int32_t tileY, int32_t subX, int32_t subY);
int32_t vxMakeBlockPrivate(int32_t tileX, int32_t tileY);
int32_t vxCopyBlockEntry(int32_t block);
int32_t vxCopyHeightPattern(int32_t pattern);
int32_t vxCopyBlockTexture(int32_t texture);
void vxDentBlockTexture(int32_t block, int32_t subCell, int32_t depth);
void vxStampCraterTexels(uint8_t* texels, int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t step);
}

// ================================================================ object damage
// The collision code's temporary object list (addresses p < 0 name entry -p).
struct DamageTempEntry {
  ScapeActor* actor;
  int32_t position;
};
constexpr int kDamageTempEntries = 16;
extern DamageTempEntry damageTempList[kDamageTempEntries];

struct DamagePieces {
  int32_t tileX[5], tileY[5], position[5], model[5];
  ScapeActor* actor[5];
  const char* name[5];
  int32_t count;
};

extern "C" {
int32_t vxDamageChainNth(int32_t first, int32_t n);
int32_t vxDamageChainLength(int32_t first);
void vxDamageHitObjectInfo(int32_t tileX, int32_t tileY, int32_t p, int32_t* model, ScapeActor** actor,
                           const char** name);
int32_t vxDamageNameObjectInfo(int32_t tileX, int32_t tileY, const char* name, int32_t length, int32_t* position,
                               int32_t* model, ScapeActor** actor, const char** outName);
uint32_t vxDamageTileObjects(int32_t tileX, int32_t tileY, int32_t p, DamagePieces* pieces);
int32_t vxDamageFindStageMesh(int32_t model, int32_t steps);
int32_t vxDamageLastStage(int32_t model);
int32_t vxDamageObjectCopy(int32_t model);
void vxDamageMarkCopy(int32_t model);
void vxDamageGlobalMap(int32_t tileX, int32_t tileY, int32_t p, int32_t model);
int32_t vxDamageChangeObject(int32_t tileX, int32_t tileY, int32_t p, int32_t mode, ScapeActor** actor);
int32_t vxDamageCollectGroupFaces(const int32_t* models, int32_t count, int32_t group, int32_t* objects,
                                  int32_t* faces, int32_t* modelsOut);
void vxDamageFaceLevel(int32_t model, int32_t object, int32_t face, int32_t level, int32_t last);
int32_t vxDamageRingSize(const int32_t* models, int32_t count, int32_t group);
int32_t vxDamageApplyGroup(const int32_t* models, int32_t count, int32_t group, int32_t level);
void vxBlastObjects(int32_t tileX, int32_t tileY, int32_t p, int32_t distanceClass);
}
