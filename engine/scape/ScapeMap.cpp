// The landscape map: the final landscape data loader, the object models the
// map places, the map queries (normalised positions, heights, ground words)
// and the set-up of the view buffers for a view-array size.
//
// Final landscape data (.dat), little-endian int32 unless stated; the reader
// checks every count, index and section against the fetched size:
//   0            tag, head size (ignored)
//   8, 12        W, H: map size in tiles
//   16           W x H MapTile words, row-major by tile y
//   A = 16+4WH   tag, head size; A+8 NB; A+12 NB x MapBlock (8)
//   B            tag, head size; B+8 NM; B+12 NM x FineHeights (16)
//   C            tag, head size; C+8 NT; C+12 NT x BlockTexture (128)
//   D            tag, head size; D+8 NO; D+12 NOT; D+16 NO x ObjectNameEntry (18),
//                then NOT x ObjectTabEntry (16)
// Texture bitmap (.BMP, 8-bit): 34 image size; 46 colour count (0 = 256);
// 54 colour table (blue, green, red, 0); pixel data at 54 + 4 x colours,
// taken as 16-byte rows in file order (texel tile n = bytes 256n..256n+255).
#include <algorithm>
#include <cstring>
#include <string>

#include "ai/core/AIRecords.h"
#include "engine/render/ColourTables.h"
#include "ext/velcomp/velcomp.h"
#include "Landscape.h"

// Checks a landscape file and its texture bitmap, copies both into arena tables and answers
// queries about heights and ground words. A load parses and verifies the two files first, so a bad
// file leaves the current map in place; only then are the old tables freed, the new ones filled,
// the models loaded and the AI library given pointers to the result. Queries go from a tile to its
// block, and from the block to its fine heights and texture. The global table pointers are the
// shared state, and the accessors that return references need a loaded map.
ScapeMap* scapeMap = nullptr;
MapTable<MapBlock>* mapBlock = nullptr;
MapTable<FineHeights>* mapFineHeights = nullptr;
MapTable<BlockTexture>* mapBlockTexture = nullptr;
MapTable<ObjectNameEntry>* mapObjectName = nullptr;
MapTable<ObjectTabEntry>* mapObjectTab = nullptr;
MapTable<Ptr32<ModelImage>>* mapObjectMesh = nullptr;
ModelObject* mapObjectRecord = nullptr;
uint8_t* scapeTexels = nullptr;
uint8_t* texelSpareStart = nullptr;
uint8_t* texelSpareNext = nullptr;
uint8_t* texelSpareEnd = nullptr;
int32_t* scapePalette = nullptr;
int32_t scapeTexelBytes = 0;
ScapeNeighbours scapeNeighbours;

namespace {

// scapeTexels is rounded up to a 256-byte boundary, so it may differ from the address the arena
// returned; the free has to use this pointer.
uint8_t* g_texelAlloc = nullptr;  // the allocation scapeTexels lies in
int32_t* g_keyList = nullptr;     // the unused key lookup's two lists
int32_t* g_valueList = nullptr;

constexpr int32_t kMaxMapSide = 4096;
// 16 full, 4 half, one quarter and one far-plane field make 22; texelField numbers them in that
// order.
constexpr int kTexelFields = 22;

// Little-endian reads that never pass the end of the block.
class BoundedReader {
 public:
  BoundedReader(const uint8_t* data, size_t size) : data_(data), size_(size) {}
  // Comparing n with size_ - at avoids the sum at + n, which could wrap for a huge n. The first
  // test has to come first, or the subtraction itself would wrap.
  bool has(size_t at, size_t n) const { return at <= size_ && n <= size_ - at; }
  // A read past the end gives 0 instead of failing, so callers that must tell a real 0 from a
  // missing value ask has() beforehand.
  int32_t i32(size_t at) const {
    if (!has(at, 4)) return 0;
    return static_cast<int32_t>(uint32_t(data_[at]) | uint32_t(data_[at + 1]) << 8 | uint32_t(data_[at + 2]) << 16 |
                                uint32_t(data_[at + 3]) << 24);
  }
  uint16_t u16(size_t at) const { return has(at, 2) ? uint16_t(data_[at] | data_[at + 1] << 8) : 0; }
  // Unlike the readers above, this does no range test; the caller must have checked the bytes it
  // is about to copy.
  const uint8_t* at(size_t at) const { return data_ + at; }

 private:
  const uint8_t* data_;
  size_t size_;
};

struct Section {
  size_t entries = 0;  // offset of the first entry
  int32_t count = 0;
};

struct DatLayout {
  int32_t width = 0, height = 0;
  Section blocks, heights, textures, names, objects;
};

struct BmpLayout {
  int32_t colours = 0;
  int32_t imageSize = 0;
  size_t pixels = 0;
};

// Gives the texture's separate fields one running index, so that checking and relocating can loop
// over them: k = 5 is full[5], 17 is half[1], 20 is quarter and 21 is farPlane.
uint32_t& texelField(BlockTexture& t, int k) {
  if (k < 16) return t.full[k];
  if (k < 20) return t.half[k - 16];
  return k == 20 ? t.quarter : t.farPlane;
}

void logCap(const char* format, int32_t count) {
  char tag[48];
  std::snprintf(tag, sizeof tag, format, count);
  vxAddToLog(tag, "TEST");
}

// A count section: 8 bytes of head, the count, then count entries of `size`.
std::string readSection(const BoundedReader& r, size_t& at, Section& s, size_t size, int32_t cap,
                        const char* capText, const char* what) {
  if (!r.has(at, 12)) return std::string("file ends in the head of the ") + what;
  s.count = r.i32(at + 8);
  // A count equal to the cap is logged but still accepted; one above it is logged and then refused
  // by the next test.
  if (s.count >= cap) logCap(capText, s.count);
  if (s.count < 0 || s.count > cap) return std::string("count of ") + what + " out of range";
  s.entries = at + 12;
  // The product cannot overflow, because the count has just been limited to the cap.
  if (!r.has(s.entries, size * size_t(s.count))) return std::string("file ends inside the ") + what;
  // The offset moves on only after success and then stands at the next section's head, which is
  // how parseDat chains its calls.
  at = s.entries + size * size_t(s.count);
  return {};
}

// Fills the layout with offsets and counts only and copies no entries. For a map of 2 x 3 tiles
// the tile words take bytes 16 to 39, so the block section's head starts at 40, its count is at 48
// and its entries begin at 52. The returned string is empty on success and otherwise names the
// first problem found.
std::string parseDat(const BoundedReader& r, DatLayout& d) {
  if (!r.has(0, 16)) return "file shorter than its head";
  d.width = r.i32(8);
  d.height = r.i32(12);
  // The side limit also bounds the tile product below: 4096 x 4096 x 4 bytes is 64 MB, which fits
  // the offset arithmetic.
  if (d.width < 1 || d.height < 1 || d.width > kMaxMapSide || d.height > kMaxMapSide) return "map size out of range";
  size_t at = 16 + 4 * size_t(d.width) * size_t(d.height);
  if (!r.has(16, at - 16)) return "file ends inside the tiles";
  std::string e = readSection(r, at, d.blocks, 8, MAXBLOCK, " MAXBLOCK : %d ", "blocks");
  if (e.empty()) e = readSection(r, at, d.heights, 16, MAXMESH, " MAXMESH : %d ", "fine heights");
  if (e.empty()) e = readSection(r, at, d.textures, 128, MAXTEXTURE, " MAXTEXTURE : %d ", "block textures");
  if (!e.empty()) return e;
  // This section has one head with two counts, so readSection cannot take it; the placed objects
  // follow directly after the names.
  if (!r.has(at, 16)) return "file ends in the head of the objects";
  d.names.count = r.i32(at + 8);
  d.objects.count = r.i32(at + 12);
  if (d.names.count >= MAXOBJECT) logCap(" MAXOBJECT : %d ", d.names.count);
  if (d.objects.count >= MAXOBJECTTAB) logCap(" MAXOBJECTTAB : %d ", d.objects.count);
  if (d.names.count < 0 || d.names.count > MAXOBJECT) return "count of object names out of range";
  if (d.objects.count < 0 || d.objects.count > MAXOBJECTTAB) return "count of placed objects out of range";
  d.names.entries = at + 16;
  d.objects.entries = d.names.entries + 18 * size_t(d.names.count);
  if (!r.has(d.names.entries, 18 * size_t(d.names.count) + 16 * size_t(d.objects.count)))
    return "file ends inside the objects";
  return {};
}

std::string parseBmp(const BoundedReader& r, size_t size, BmpLayout& b) {
  if (!r.has(0, 54)) return "bitmap shorter than its headers";
  b.colours = r.i32(46);
  if (b.colours == 0) b.colours = 256;
  if (b.colours < 0 || b.colours > 256) return "bitmap colour count out of range";
  b.imageSize = r.i32(34);
  // With the full 256 colours the pixels start at 54 + 1024 = 1078.
  b.pixels = 54 + 4 * size_t(b.colours);
  if (b.imageSize < 0 || !r.has(b.pixels, size_t(b.imageSize)) || size < b.pixels)
    return "bitmap image size past the end of the file";
  return {};
}

// Every index the map's tables hold, against the counts and the texel tiles.
std::string checkIndices(const BoundedReader& r, const DatLayout& d, int64_t texelTiles) {
  // A tile's block index is the low 16 bits of its word. A map without blocks fails here, as each
  // tile names at least block 0.
  for (int64_t i = 0; i < int64_t(d.width) * d.height; ++i)
    if (r.u16(16 + 4 * size_t(i)) >= d.blocks.count) return "tile names a block out of range";
  for (int32_t i = 0; i < d.blocks.count; ++i) {
    const size_t at = d.blocks.entries + 8 * size_t(i);
    const uint32_t ref = uint32_t(r.i32(at));
    if (int32_t(blockHeights(ref)) >= d.heights.count) return "block names fine heights out of range";
    if (int32_t(blockTexture(ref)) >= d.textures.count) return "block names a texture out of range";
    const uint16_t first = r.u16(at + 4);
    // Index 0 means that the block has no placed objects, so it is accepted even when the table is
    // empty.
    if (first >= d.objects.count && first != 0) return "block names a placed object out of range";
    // A chain visits each entry at most once; a longer walk is a loop.
    int32_t steps = 0;
    // The links are not range-checked until the next loop, so this walk may meet a wild one. The
    // bounded reader then returns 0 past the file's end, which stops the walk, and the step limit
    // stops it otherwise.
    for (uint16_t e = first; e != 0; e = r.u16(d.objects.entries + 16 * size_t(e) + 12))
      if (++steps > d.objects.count) return "object chain loops";
  }
  // Entry 0 is left out because 0 ends a chain, so no block or link can reach it.
  for (int32_t i = 1; i < d.objects.count; ++i) {
    const size_t at = d.objects.entries + 16 * size_t(i);
    if (r.u16(at + 8) >= d.names.count) return "placed object names a model out of range";
    if (r.u16(at + 12) >= d.objects.count) return "object chain link out of range";
  }
  for (int32_t i = 0; i < d.textures.count; ++i) {
    BlockTexture t;
    // The entry is copied out because its file offset need not have the alignment that
    // BlockTexture requires.
    std::memcpy(&t, r.at(d.textures.entries + 128 * size_t(i)), sizeof t);
    for (int k = 0; k < kTexelFields; ++k)
      if (int64_t(texelField(t, k)) >= texelTiles) return "block texture names a texel tile out of range";
  }
  return {};
}

template <class T>
MapTable<T>* allocTable(int32_t capacity, int32_t count, const uint8_t* entries) {
  // Space is taken for the full capacity, not just the file's entries, so that entries can be
  // appended without moving the table. Pointers handed to other modules stay usable that way. The
  // count must not exceed the capacity, which parseDat has made sure of.
  auto* table = static_cast<MapTable<T>*>(plat::arenaCalloc(sizeof(MapTableHeader) + sizeof(T) * size_t(capacity)));
  if (!table) return nullptr;
  // The second and third values both start at the file's count, and the last is the number of
  // entries still unused.
  table->head = {capacity, count, count, capacity - count};
  if (count) std::memcpy(table->entries(), entries, sizeof(T) * size_t(count));
  return table;
}

template <class T>
void freeTable(T*& table) {
  plat::arenaFree(table);
  table = nullptr;
}

// The name comes from the map file and is appended to the model folder. Separators, a drive colon
// or ".." could lead out of that folder, so names holding them are refused.
bool safeModelName(const char* name) {
  return !std::strchr(name, '/') && !std::strchr(name, '\\') && !std::strstr(name, "..") && !std::strchr(name, ':');
}

// The models and their records; the name and placement tables stay.
void freeObjectModels() {
  if (mapObjectMesh) {
    for (int32_t i = 0; i < mapObjectMesh->head.next && i < mapObjectMesh->head.capacity; ++i) {
      if (ModelImage* m = (*mapObjectMesh)[i]) {
        // Untracking comes before the free, while the pointer still names a live model.
        vxUntrackModel(m);
        vxFreeModel(m);
      }
    }
  }
  freeTable(mapObjectMesh);
  plat::arenaFree(mapObjectRecord);
  mapObjectRecord = nullptr;
}

void freeObjectTables() {
  freeObjectModels();
  freeTable(mapObjectName);
  freeTable(mapObjectTab);
}

int32_t clampTo(int32_t v, int32_t lo, int32_t hi) { return v < lo ? lo : (v > hi ? hi : v); }

// One vertex sample: (tile, column index cx counted toward +x, row cy).
struct Sample {
  int32_t tileX, tileY, cx, cy;
};

// Tile x falls while the position's x grows, so the step past column 3 goes to the lower tile:
// tile 5, column 3 leads to tile 4, column 0. At tile 0 the tile number stays and only the column
// wraps.
Sample stepX(Sample s) {
  if (s.cx < 3) return {s.tileX, s.tileY, s.cx + 1, s.cy};
  return {std::max(s.tileX - 1, 0), s.tileY, 0, s.cy};
}
// Rows run the same way as tile y, so row 3 of tile 5 leads to row 0 of tile 6; the last tile row
// is held at the map's edge.
Sample stepY(Sample s) {
  if (s.cy < 3) return {s.tileX, s.tileY, s.cx, s.cy + 1};
  return {s.tileX, std::min(s.tileY + 1, scapeMap->height - 1), s.cx, 0};
}

// Adds the tile's coarse height in steps of 8.0 (16.16) to the block's fine height in steps of
// 1.0. Dents take off 1.0 for each unit in bits 4 to 7 of the ground word. Tile height 10, fine
// height 3 and ground word 0x25 give 80 + 3 - 2 = 81.0. The result is 64-bit so that the weighting
// in vxScapeGetHeight cannot overflow.
int64_t sampleHeight(const Sample& s, int32_t withDents) {
  const MapTile& tile = vxMapTile(s.tileX, s.tileY);
  const MapBlock& block = (*mapBlock)[tile.block];
  // Columns are stored against the direction of cx: row 1, column 0 is entry 7 and row 1, column 3
  // is entry 4.
  const int k = 4 * s.cy + (3 - s.cx);
  int64_t h = int64_t(tile.height) * 0x80000 + int64_t(vxFineHeightsOf(block).h[k]) * 0x10000;
  if (withDents) h -= int64_t(vxBlockTextureOf(block).ground[k] & 0xF0) * 0x1000;
  return h;
}

bool mapReady() { return scapeMap && mapBlock && mapFineHeights && mapBlockTexture; }

}  // namespace

void vxFreeMapObjects() { freeObjectTables(); }

// Indexes the map without a test, so a map must be loaded and x and y must lie inside it;
// vxNormalizeTilePos clamps them that way.
MapBlock& vxTileBlock(int32_t x, int32_t y) { return (*mapBlock)[vxMapTile(x, y).block]; }
BlockTexture& vxBlockTextureOf(const MapBlock& block) { return (*mapBlockTexture)[blockTexture(block.ref)]; }
FineHeights& vxFineHeightsOf(const MapBlock& block) { return (*mapFineHeights)[blockHeights(block.ref)]; }

// Returns an empty string when both files can be used, otherwise the first problem. Nothing global
// is touched, so it can run while another map is loaded.
std::string vxCheckScapeFiles(const uint8_t* dat, size_t datSize, const uint8_t* bmp, size_t bmpSize) {
  BoundedReader rd(dat, datSize), rb(bmp, bmpSize);
  DatLayout d;
  BmpLayout b;
  std::string e = parseDat(rd, d);
  if (e.empty()) e = parseBmp(rb, bmpSize, b);
  // The division drops an incomplete last tile: 1000 image bytes give 3 usable tiles, numbers 0 to
  // 2.
  if (e.empty()) e = checkIndices(rd, d, b.imageSize / 256);
  return e;
}

// Releases the terrain tables and texels but not the object tables, which vxFreeMapObjects
// handles. The palette block also stays and is filled again by the next load.
void vxFreeScapeData() {
  plat::arenaFree(scapeMap);
  scapeMap = nullptr;
  freeTable(mapBlock);
  freeTable(mapFineHeights);
  freeTable(mapBlockTexture);
  plat::arenaFree(g_texelAlloc);
  g_texelAlloc = nullptr;
  // These four point into the allocation just freed, so they must be cleared together with it.
  scapeTexels = texelSpareStart = texelSpareNext = texelSpareEnd = nullptr;
  scapeTexelBytes = 0;
  std::free(g_keyList);
  std::free(g_valueList);
  g_keyList = g_valueList = nullptr;
}

// Returns 0 on success and -1 on failure. Failures up to the file check keep the old map; running
// out of memory after that leaves no map at all, because the old one has already been released.
int32_t vxLoadScapeFile(const char* name) {
  void* datImage = nullptr;
  int32_t datSize = 0;
  if (!name || !_zipLoadFile(name, 8, &datImage, &datSize)) return -1;
  // The bitmap's name: the last three characters replaced by "BMP".
  std::string bmpName = name;
  if (bmpName.size() >= 3) bmpName.replace(bmpName.size() - 3, 3, "BMP");
  void* bmpImage = nullptr;
  int32_t bmpSize = 0;
  if (!_zipLoadFile(bmpName.c_str(), 8, &bmpImage, &bmpSize)) {
    // The current map stays: nothing is replaced until both files are in.
    _zipFree(datImage);
    vxAddToLog(bmpName.c_str(), "Error vxLoadScapeFile: bitmap not found");
    return -1;
  }
  const auto* dat = static_cast<const uint8_t*>(datImage);
  const auto* bmp = static_cast<const uint8_t*>(bmpImage);
  const std::string problem = vxCheckScapeFiles(dat, size_t(datSize), bmp, size_t(bmpSize));
  if (!problem.empty()) {
    _zipFree(datImage);
    _zipFree(bmpImage);
    vxAddToLog("Error vxLoadScapeFile", (std::string(name) + ": " + problem).c_str());
    return -1;
  }
  BoundedReader rd(dat, size_t(datSize)), rb(bmp, size_t(bmpSize));
  DatLayout d;
  BmpLayout b;
  // Both layouts were accepted by the check above, so the results need no second test; the parse
  // is repeated only to get the offsets.
  parseDat(rd, d);
  parseBmp(rb, size_t(bmpSize), b);

  // The cells' actors and tile pointers belong to the old map.
  vxEmptyViewArray();
  vxFreeScapeData();
  freeObjectTables();
  // The 8 extra bytes hold width and height in front of the tile words.
  scapeMap = static_cast<ScapeMap*>(plat::arenaAlloc(8 + 4 * size_t(d.width) * size_t(d.height)));
  mapBlock = allocTable<MapBlock>(MAXBLOCK, d.blocks.count, rd.at(d.blocks.entries));
  mapFineHeights = allocTable<FineHeights>(MAXMESH, d.heights.count, rd.at(d.heights.entries));
  mapBlockTexture = allocTable<BlockTexture>(MAXTEXTURE, d.textures.count, rd.at(d.textures.entries));
  mapObjectName = allocTable<ObjectNameEntry>(MAXOBJECT, d.names.count, rd.at(d.names.entries));
  mapObjectTab = allocTable<ObjectTabEntry>(MAXOBJECTTAB, d.objects.count, rd.at(d.objects.entries));
  if (!scapePalette) scapePalette = static_cast<int32_t*>(plat::arenaCalloc(256 * sizeof(int32_t)));
  // Rounding the start and the end of the image up to 256 costs at most 255 bytes each, 510 in
  // all, which the 0x200 part covers. That leaves 0x8000 bytes for the spare area, so kTexelSpare
  // must not grow beyond this without enlarging the allocation.
  g_texelAlloc = static_cast<uint8_t*>(plat::arenaAlloc(size_t(b.imageSize) + 0x8200));
  if (!scapeMap || !mapBlock || !mapFineHeights || !mapBlockTexture || !mapObjectName || !mapObjectTab ||
      !scapePalette || !g_texelAlloc) {
    _zipFree(datImage);
    _zipFree(bmpImage);
    // Some of the allocations may have succeeded, so both groups are released to leave no partly
    // built map behind.
    vxFreeScapeData();
    freeObjectTables();
    vxAddToLog("Error vxLoadScapeFile", "out of memory");
    return -1;
  }
  scapeMap->width = d.width;
  scapeMap->height = d.height;
  std::memcpy(scapeMap->tiles(), rd.at(16), 4 * size_t(d.width) * size_t(d.height));
  _zipFree(datImage);

  for (int k = 0; k < 256; ++k) {
    const uint8_t* c = rb.at(54 + 4 * size_t(k));
    // The file's blue, green, red order is turned round so that red lands in the low byte: bytes
    // 10, 20, 30 become 0x0A141E. Entries past the bitmap's colour count are set to 0, which also
    // clears what an earlier map left there.
    scapePalette[k] = k < b.colours ? int32_t(c[2] | c[1] << 8 | c[0] << 16) : 0;
  }
  vxLoadMapMesh();
  if (shadePaletteCount > 0 && colourClassBytes) {
    vxSendTexturePal(0, scapePalette, colourClassBytes);
    vxBuildFogPalette();
  }

  const uintptr_t aligned = (reinterpret_cast<uintptr_t>(g_texelAlloc) + 255) & ~uintptr_t{255};
  scapeTexels = reinterpret_cast<uint8_t*>(aligned);
  scapeTexelBytes = b.imageSize;
  std::memcpy(scapeTexels, rb.at(b.pixels), size_t(b.imageSize));
  // Private tiles taken from the spare area must be 256-aligned too.
  texelSpareStart = texelSpareNext = scapeTexels + ((size_t(b.imageSize) + 255) & ~size_t{255});
  texelSpareEnd = texelSpareStart + kTexelSpare;
  // Mirrors each 16-byte row in place, so byte 0 changes places with byte 15; the order of the
  // rows stays as it is.
  for (int32_t row = 0; row < b.imageSize / 16; ++row) std::reverse(scapeTexels + 16 * row, scapeTexels + 16 * row + 16);
  _zipFree(bmpImage);

  const uint32_t texelBase = plat::arenaOffset(scapeTexels);
  // Replaces each tile number by the arena offset of its texels, so tile 3 becomes texelBase +
  // 768. This may run only once per load, because a second pass would scale offsets as if they
  // were tile numbers.
  for (int32_t i = 0; i < mapBlockTexture->head.count; ++i)
    for (int k = 0; k < kTexelFields; ++k) texelField((*mapBlockTexture)[i], k) = texelBase + 256 * texelField((*mapBlockTexture)[i], k);

  vxShareMapSizeWithAI(d.width, d.height, d.blocks.count, d.heights.count, d.textures.count, d.names.count,
                       d.objects.count);
  // Comes after the relocation, so the AI library is given tables in their finished state.
  vxShareMapWithAI(scapeMap->tiles(), mapBlock->entries(), mapBlockTexture->entries(), mapObjectTab->entries(),
                   mapObjectName->entries(), mapFineHeights->entries(), scapeTexels, scapePalette);
  return 0;
}

// Loads one model for each object name, keeping the name's index in the mesh and record tables. A
// name that is empty, refused or fails to load leaves a null mesh slot and does not shift the
// others. Models from an earlier call are released first, so it can be called again for the same
// map.
void vxLoadMapMesh() {
  if (!mapObjectName) return;
  const int32_t capacity = mapObjectName->head.capacity;
  freeObjectModels();
  mapObjectMesh = static_cast<MapTable<Ptr32<ModelImage>>*>(
      plat::arenaCalloc(sizeof(MapTableHeader) + sizeof(Ptr32<ModelImage>) * size_t(capacity)));
  mapObjectRecord = static_cast<ModelObject*>(plat::arenaCalloc(sizeof(ModelObject) * size_t(capacity)));
  if (!mapObjectMesh || !mapObjectRecord) {
    vxAddToLog("Error vxLoadMapMesh", "out of memory");
    return;
  }
  mapObjectMesh->head = mapObjectName->head;
  const std::string folder = scapeNeighbours.modelFolder ? scapeNeighbours.modelFolder() : std::string();
  for (int32_t i = 0; i < mapObjectName->head.count; ++i) (*mapObjectName)[i].unused = 0;
  for (int32_t i = 0; i < mapObjectName->head.count; ++i) {
    ObjectNameEntry& entry = (*mapObjectName)[i];
    char name[16] = {};
    // At most 15 of the 16 zeroed bytes are filled, so the name always ends in a zero.
    std::memcpy(name, entry.name, 15);
    if (!name[0]) continue;
    ModelImage* model = nullptr;
    if (std::strlen(name) <= 14 && safeModelName(name)) model = vxLoadModelFile((folder + name).c_str());
    if (!model || model->objectCount == 0) {
      if (model) vxFreeModel(model);
      vxAddToLog(name, "ERROR vxLoadMapMesh");
      continue;
    }
    (*mapObjectMesh)[i] = model;
    vxTrackModel(model, BoundModelKind::MapObject);
    ModelObject& first = model->object(0);
    for (char& c : first.name)
      if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
    vxShareObjectWithAI(i, std::abs(first.box[5] - first.box[4]), first.kind | first.kind2 << 8);
    // The record is a copy, taken after the name was put in upper case. The bounds call below is
    // given this copy and not the model's own object.
    mapObjectRecord[i] = first;
    if (first.kind == 1) vxMapObjectBounds(&mapObjectRecord[i]);
  }
  vxFinalTextureLib();
}

// Slots in the returned list can be null. Without a mesh table the result is null and *count is
// left as it was.
Ptr32<ModelImage>* vxMapMeshList(int32_t* count) {
  if (!mapObjectMesh) return nullptr;
  if (count) *count = mapObjectMesh->head.next;
  return mapObjectMesh->entries();
}

// Returns null for an index out of range and also for an object whose model did not load, as its
// record was never filled.
ModelObject* vxGetHitBoxRecord(int32_t object) {
  if (!mapObjectMesh || !mapObjectRecord || object < 0 || object >= mapObjectMesh->head.capacity) return nullptr;
  return (*mapObjectMesh)[object] ? &mapObjectRecord[object] : nullptr;
}

// Takes offsets measured from the tile's centre and gives them back measured from its low edge, so
// passing the results in again would shift the position by half a tile. An offset that leaves the
// tile is carried into the tile number, with x running backwards: a subX of exactly kHalfTile
// moves to tile x - 1. Clamping to the map changes the tile but keeps the offset.
int32_t vxNormalizeTilePos(int32_t* tileX, int32_t* tileY, int32_t* subX, int32_t* subY) {
  int32_t x = *tileX, y = *tileY, sx = *subX, sy = *subY;
  while (sx >= kHalfTile) sx -= kTileUnits, --x;
  while (sx < -kHalfTile) sx += kTileUnits, ++x;
  while (sy >= kHalfTile) sy -= kTileUnits, ++y;
  while (sy < -kHalfTile) sy += kTileUnits, --y;
  if (scapeMap) {
    x = clampTo(x, 0, scapeMap->width - 1);
    y = clampTo(y, 0, scapeMap->height - 1);
  }
  *tileX = x;
  *tileY = y;
  *subX = sx + kHalfTile;
  *subY = sy + kHalfTile;
  return *subY;
}

// Interpolates between the four samples around the position, after moving x back by one sample
// spacing (16.0). The result is 16.16, or 0 when no map is loaded.
int32_t vxScapeGetHeight(int32_t tileX, int32_t tileY, int32_t subX, int32_t subY, int32_t withDents) {
  if (!mapReady()) return 0;
  subX -= 0x100000;
  vxNormalizeTilePos(&tileX, &tileY, &subX, &subY);
  const Sample s0{tileX, tileY, subX >> 20, subY >> 20};
  // Whole units within the sample cell, 0 to 15; the fraction below 1.0 is dropped.
  const int32_t fx = (subX >> 16) & 15, fy = (subY >> 16) & 15;
  const Sample s1 = stepX(s0), s2 = stepY(s0), s3 = stepY(s1);
  const int64_t h0 = sampleHeight(s0, withDents), h1 = sampleHeight(s1, withDents);
  const int64_t h2 = sampleHeight(s2, withDents), h3 = sampleHeight(s3, withDents);
  // The weights run over 15 steps, so fx = 0 gives the near sample exactly and fx = 15 the far
  // one. With 80 and 110 in a row and fx = 5, the result is (80 x 10 + 110 x 5) / 15 = 90.
  const int64_t gx = 15 - fx, gy = 15 - fy;
  const int64_t a = (h0 * gy + h2 * (15 - gy)) / 15;
  const int64_t b = (h1 * gy + h3 * (15 - gy)) / 15;
  return static_cast<int32_t>((a * gx + b * (15 - gx)) / 15);
}

uint16_t vxScapeGetGroundWord(int32_t tileX, int32_t tileY, int32_t subX, int32_t subY) {
  if (!mapReady()) return 0;
  subX -= 0x100000;
  vxNormalizeTilePos(&tileX, &tileY, &subX, &subY);
  Sample s{tileX, tileY, subX >> 20, subY >> 20};
  // Picks the nearest sample instead of blending: units 0 to 7 keep this one, 8 to 15 take the
  // next, possibly in the neighbouring tile.
  if (((subX >> 16) & 15) >= 8) s = stepX(s);
  if (((subY >> 16) & 15) >= 8) s = stepY(s);
  return vxBlockTextureOf(vxTileBlock(s.tileX, s.tileY)).ground[4 * s.cy + (3 - s.cx)];
}

// Advances *offset by n, so successive calls read consecutive fields. No size is known here, so
// the caller must make sure that n bytes remain.
void vxReadChunk(const uint8_t* image, int32_t* offset, void* destination, int32_t n) {
  std::memcpy(destination, image + *offset, size_t(n));
  *offset += n;
}

// ---------------------------------------------------------------- hand-over to the AI library

void vxShareMapSizeWithAI(int32_t width, int32_t height, int32_t blocks, int32_t fineHeights, int32_t textures,
                          int32_t names, int32_t objectTab) {
  _mg.MapWidth = _mg.MapWidthCopy = width;
  _mg.MapHeight = _mg.MapHeightCopy = height;
  _mg.BlockCount = blocks;
  _mg.MapValue3C = fineHeights;
  _mg.MapValue48 = textures;
  _mg.MapValue54 = names;
  _mg.MapValue58 = objectTab;
  _mg.OrderTarget = 0;
}

// A block appended or changed in place. The AI reads blocks up to the count
// it was given at load, so that count grows to cover appended ones; then the
// AI's summary of the block follows.
void vxTellAIOfBlock(int32_t block) {
  // The limit is head.next and not the count given at load, so appended blocks pass.
  if (!mapBlock || block < 0 || block >= mapBlock->head.next) return;
  if (block >= _mg.BlockCount) _mg.BlockCount = block + 1;
  if (scapeNeighbours.initBlockTab) scapeNeighbours.initBlockTab(block);
}

// Hands over pointers into the map's own tables, not copies. They hold until those tables are
// freed, so each load has to pass them again. The texels go over as an arena offset instead of a
// pointer.
void vxShareMapWithAI(void* tiles, void* blocks, void* textures, void* objectTab, void* names, void* fineHeights,
                      void* texels, void* palette) {
  _mg.lpCells = static_cast<uint8_t*>(tiles);
  _mg.lpBlocks = static_cast<uint8_t*>(blocks);
  _mg.lpTiles = static_cast<uint8_t*>(textures);
  _mg.lpObjectChain = static_cast<uint8_t*>(objectTab);
  _mg.lpObjectNames = static_cast<char*>(names);
  _mg.lpHeightSets = static_cast<int8_t*>(fineHeights);
  _mg.MapValueE8 = static_cast<int32_t>(plat::arenaOffset(texels));
  _mg.lpPalette = static_cast<uint32_t*>(palette);
}

// Unpacks the kind word built in vxLoadMapMesh: 0x1203 gives class 3 and attribute 2, since only
// the low four bits of the second byte are kept. Objects past the AI's table are ignored.
void vxShareObjectWithAI(int32_t index, int32_t heightExtent, int32_t kindWord) {
  if (index < 0 || index >= MAXVXFOBJECT) return;
  _vxfObject[index].Height = heightExtent >> 6;
  _vxfObject[index].Class = kindWord & 0xFF;
  _vxfObject[index].Attribute = (kindWord >> 8) & 0xF;
}
