// Landscape tables are read defensively: every block, tile, height-set and
// object number is checked against the counts the engine shared, and object
// chains are walked at most once around the chain table.
#include "BlockMaps.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "ai/core/coMyGlobals.h"
#include "ai/core/CSVFileLoader.h"
#include "ai/core/Geometry.h"
#include "ai/data/NumberTables.h"
#include "UnitStatus.h"

// Condenses the engine's shared landscape into tables per block and per cell, and answers
// move-cost and ground-speed questions from them. InitScanScenario has to run first: object
// attributes feed the block summaries, and slopes and summaries together feed the coarse 8 x 8
// flags. Queries then work from a cost context prepared for one unit, or read a block's summary
// directly. The results stay in globals until ShutDownScanScenario releases them, while
// InitBlockTab refreshes a single block in between. A generation counter, raised by all three,
// tells when values kept from earlier queries are out of date.
TGlobalMap10 GlobalMap10;
TGlobalMap80 GlobalMap80;
uint32_t* MovingObjMatrix;
TDirection DirectionTable[64 * 64];

namespace {

constexpr const char* kSource = "BlockMaps";
constexpr int MEMID_MAPS = 65537;
constexpr int MEMID_SHARED = 2;
// Bit 7 of a passage value marks road; the low seven bits hold how well the ground can be crossed.
constexpr int kTerrainRoadMask = 0x80;
// Also keeps width x height within an int: 8192 x 8192 is 67108864 cells.
constexpr int kMaxMapSide = 8192;
constexpr int kRoughSlope = 30;
constexpr int32_t kRoadScriptCommand = 0xA0005;

// Passage of the 16 terrain types, the same for every target class:
// 0 and 8 impassable, 1 and 2 road, the rest open.
constexpr uint8_t kTerrain[16] = {0, 0xC0, 0xC0, 0x40, 0x40, 0x40, 0x40, 0x40,
                                  0, 0x40, 0x40, 0x40, 0x40, 0x40, 0x40, 0x40};

// Lookups that find no block return a reference to this; its passage of 0 makes groundCost report
// COST_GROUND.
const BLOCKTABAIDATA kNoBlock{};

uint32_t g_landscapeGeneration = 1;

void landscapeChanged() { ++g_landscapeGeneration; }

// The top four bits of a sub-cell word are its terrain type: 0x1300 is type 1, a road.
bool roadType(uint16_t subCell) { return (kTerrain[subCell >> 12] & kTerrainRoadMask) != 0; }

// A size out of range becomes 0, which the callers treat as having no map.
int mapWidth() { return _mg.MapWidth > 0 && _mg.MapWidth <= kMaxMapSide ? _mg.MapWidth : 0; }
int mapHeight() { return _mg.MapHeight > 0 && _mg.MapHeight <= kMaxMapSide ? _mg.MapHeight : 0; }
int blockCount() { return std::clamp(_mg.BlockCount, 0, MAXBLOCK); }

const MapBlock* landBlock(int block) {
  const auto* blocks = reinterpret_cast<const MapBlock*>(_mg.lpBlocks.get());
  return blocks && block >= 0 && block < blockCount() ? &blocks[block] : nullptr;
}

// A name counts only if its last byte is 0, so printing it with %s cannot run past the entry.
const char* objectName(int type) {
  const auto* names = reinterpret_cast<const ObjectNameEntry*>(_mg.lpObjectNames.get());
  if (!names || type < 0 || type >= _mg.MapValue54) return "";
  return names[type].name[sizeof names[type].name - 1] == 0 ? names[type].name : "";
}

// Does no range check: x and y must already lie inside the map, as LandCellAt ensures by clamping.
int cellIndex(int x, int y) {
  const auto* mul = reinterpret_cast<const uint32_t*>(_mg.ScenMulTab.get());
  return mul ? static_cast<int>(mul[y]) + x : y * mapWidth() + x;
}

int cellBlock(int x, int y) {
  const MapTile* c = LandCellAt(x, y);
  return c ? c->block : -1;
}

// The size is worked out in 64 bits, so a large count is refused instead of wrapping when it is
// passed on as an int. An empty request also gives null, so callers must check the result.
template <class T>
T* allocZeroed(int64_t count, const char* variable, const char* type, int memoryId) {
  const int64_t bytes = count * static_cast<int64_t>(sizeof(T));
  if (bytes <= 0 || bytes > INT32_MAX) return nullptr;
  return static_cast<T*>(myCalloc(static_cast<int>(bytes), kSource, __LINE__, variable, type, memoryId));
}

// Clears the caller's pointer through the reference, which makes a second call harmless.
template <class T>
void freeBlock(T*& p, const char* variable) {
  if (p) myFree(p, kSource, __LINE__, variable);
  p = nullptr;
}

// The table depends on nothing but the angle table: computed once, copied at each scan.
void fillDirectionTable() {
  // The first call fixes the contents for the life of the process, so the angle table must be
  // filled before it.
  static const auto* computed = [] {
    auto* table = new TDirection[64 * 64];
    for (int dy = -32; dy < 32; ++dy)
      for (int dx = -32; dx < 32; ++dx) {
        uint16_t angle = 0;
        uint32_t length = 0;
        // Offsets go in with 8 fraction bits, so the shift below leaves the length in whole cells,
        // rounded down.
        GetAngleAndDistance(dx * 256, dy * 256, &angle, &length);
        table[(dy + 32) * 64 + dx + 32] = {angle, static_cast<uint16_t>(length >> 8)};
      }
    return table;
  }();
  std::memcpy(DirectionTable, computed, sizeof DirectionTable);
}

// Folded slope angles of a height-level difference d (-255..255) over an edge
// (0) or a diagonal (1) of the four cells.
struct SlopeAngles {
  // The second index is the difference plus 255, so -255 lands on 0, level ground on 255 and 255
  // on 510.
  int angle[2][511];
  SlopeAngles() {
    // The horizontal run: 2048 along an edge and 2048 times the square root of 2, about 2896,
    // along a diagonal. One height level is 256, so 8 levels over an edge make 45 degrees.
    constexpr int kDy[2] = {-2048, -2896};
    for (int k = 0; k < 2; ++k)
      for (int d = -255; d <= 255; ++d) {
        uint16_t a = 0;
        GetAngleAndDistance(d * 256, kDy[k], &a, nullptr);
        // Angles past half a circle are mirrored back, so a drop counts as steep just as a rise
        // does.
        angle[k][d + 255] = a > 0x7FFF ? 0xFFFF - a : a;
      }
  }
  int operator()(int diagonal, int d) const { return angle[diagonal][d + 255]; }
};

// Per landscape block: does its tile hold a road sub-cell? Built once per
// scan from the tiles, so the cell loop reads one byte per cell.
std::vector<uint8_t> roadBlocks() {
  const int tiles = std::clamp(_mg.MapValue48, 0, MAXTEXTURE);
  std::vector<uint8_t> tileRoad(static_cast<size_t>(tiles), 0);
  for (int t = 0; t < tiles; ++t)
    if (const BlockTexture* tile = LandTile(t))
      for (uint16_t s : tile->ground)
        if (roadType(s)) {
          tileRoad[t] = 1;
          break;
        }
  std::vector<uint8_t> road(static_cast<size_t>(blockCount()), 0);
  for (int b = 0; b < blockCount(); ++b) {
    const MapBlock* block = landBlock(b);
    // An unknown block gets the largest number, which fails the size check below and so counts as
    // no road. One road sub-cell is enough here, whereas tilePassage wants eight of sixteen.
    const uint32_t tile = block ? blockTexture(block->ref) : ~0u;
    road[b] = tile < tileRoad.size() ? tileRoad[tile] : 0;
  }
  return road;
}

// Every interior cell's steepness, spread over the 3 x 3 cells around it
// (the largest wins) with a separable maximum; road cells stay level.
void scanSlopes(int w, int h) {
  static const SlopeAngles angles;
  const size_t n = static_cast<size_t>(w) * h;
  const auto* cells = reinterpret_cast<const MapTile*>(_mg.lpCells.get());
  std::vector<uint8_t> steep(n, 0), rowMax(n, 0);
  // The outermost cells are left out because each cell reads its right, lower and diagonal
  // neighbours; they still receive steepness from the spreading below.
  for (int y = 1; y <= h - 2; ++y)
    for (int x = 1; x <= w - 2; ++x) {
      const size_t i = static_cast<size_t>(y) * w + x;
      const int a = cells[i].height, b = cells[i + 1].height, c = cells[i + w].height, d = cells[i + w + 1].height;
      // Takes the steepest of the four edges and both diagonals between the corner heights.
      const int largest = std::max({angles(0, a - b), angles(0, a - c), angles(0, b - d), angles(0, c - d),
                                    angles(1, a - d), angles(1, b - c)});
      // Converts to degrees: an angle of 8192 gives 45. The cap of 63 fits the six bits that
      // readers mask out with 0x3F.
      steep[i] = static_cast<uint8_t>(std::min(largest * 360 / 65536, 63));
    }
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const size_t i = static_cast<size_t>(y) * w + x;
      uint8_t m = steep[i];
      if (x > 0) m = std::max(m, steep[i - 1]);
      if (x + 1 < w) m = std::max(m, steep[i + 1]);
      rowMax[i] = m;
    }
  const std::vector<uint8_t> road = roadBlocks();
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const size_t i = static_cast<size_t>(y) * w + x;
      uint8_t m = rowMax[i];
      // Comparing the row maxima, not the raw values, is what brings in the diagonal neighbours.
      if (y > 0) m = std::max(m, rowMax[i - w]);
      if (y + 1 < h) m = std::max(m, rowMax[i + w]);
      // Roads are levelled after the spreading, so a steep bank beside a road cannot close it.
      const int block = cells[i].block;
      GlobalMap10.Slope[i] = block < static_cast<int>(road.size()) && road[block] ? 0 : m;
    }
}

// Cells are inside the map here, and their index is y x width (the row table is filled so).
void scanCoarseFlags(int w, int h) {
  if (w < 8 || h < 8) return;
  const auto* cells = reinterpret_cast<const MapTile*>(_mg.lpCells.get());
  const auto* blocks = reinterpret_cast<const MapBlock*>(_mg.lpBlocks.get());
  const int count = blockCount();
  int entry = 0;
  for (int y0 = 0; y0 < h - 7; y0 += 8)
    for (int x0 = 0; x0 < w - 7; x0 += 8) {
      int rough = 0, objects = 0;
      for (int y = y0; y < y0 + 8; ++y)
        for (int x = x0; x < x0 + 8; ++x) {
          const size_t i = static_cast<size_t>(y) * w + x;
          const int block = cells[i].block;
          const bool known = block < count;
          if ((GlobalMap10.Slope[i] & 0x3F) > kRoughSlope) ++rough;
          // A cell that is both steep and impassable counts twice, so four such cells already
          // reach the limit of 8. Passage is judged for target class 0.
          if (!known || !_BlockTabAIData || _BlockTabAIData[block].Passage[0] == 0) ++rough;
          if (known && blocks && blocks[block].objects) ++objects;
        }
      // Rough ground outranks objects: 8 rough counts give 3 whatever else stands there, otherwise
      // 9 objects give 2 and 5 give 1.
      const uint8_t flag = rough >= 8 ? 3 : objects > 8 ? 2 : objects > 4 ? 1 : 0;
      if (entry < GlobalMap80.Size) GlobalMap80.Flags[entry++] = flag;
    }
}

void scanCells() {
  const int w = mapWidth(), h = mapHeight();
  GlobalMap10 = {w, h, w * h, nullptr, nullptr};
  // Sides are rounded up, so a map 100 cells wide gets 13 columns.
  GlobalMap80 = {(w + 7) / 8, (h + 7) / 8, ((w + 7) / 8) * ((h + 7) / 8), nullptr};
  GlobalMap80.Flags = allocZeroed<uint8_t>(GlobalMap80.Size, "GlobalMap80.Flags", "uint8", MEMID_MAPS);
  GlobalMap10.MovingObj = allocZeroed<uint8_t>(GlobalMap10.Size, "GlobalMap10.MovingObj", "uint8", MEMID_MAPS);
  GlobalMap10.Slope = allocZeroed<uint8_t>(GlobalMap10.Size, "GlobalMap10.Slope", "uint8", MEMID_MAPS);
  if (!GlobalMap10.Slope || !GlobalMap10.MovingObj || !GlobalMap80.Flags) return;
  if (!_mg.lpCells) {
    _AddToLog(0, "InitScanScenario", "No landscape shared: every cell is impassable");
    return;
  }
  // The slopes come first because the coarse flags count steep cells from them.
  scanSlopes(w, h);
  scanCoarseFlags(w, h);
}

// Passage has three entries per block, so a class above 2 is read as class 0.
int targetClass(const TUnit* u) { return u->TargetClass <= 2 ? u->TargetClass : 0; }

// Reads by raw byte offset, so the callers' offsets have to follow any change in the record's
// layout.
uint8_t byteAt(const void* record, int offset) { return static_cast<const uint8_t*>(record)[offset]; }

// Decides whether a unit standing on a cell blocks the asking unit. One condition is that it has
// no current entry in waypoint list 2; if none of the conditions holds, the cell costs the same as
// if it were empty.
bool occupantCounts(const TUnit* asking, int occupant) {
  const TUnit& o = _Unit[occupant];
  return o.State == 3 || o.StatusCache[0] != 0 || byteAt(asking, 0x355 + occupant) != 0 ||
         o.CurrentWP[2] == 0xFFFF || byteAt(&o, 0x716) != 0;
}

// The platoon and row numbers are checked before they index their tables, so a platoon without a
// current row is not slowed.
bool scriptSlowsOnRoad(const TUnit* u) {
  if (!_Platoon || u->Platoon >= MAXPLATOON) return false;
  const TPlatoon& p = _Platoon[u->Platoon];
  if (!byteAt(&p, 143) || p.CurRow < 0 || p.CurRow >= MAXCOMBATSCRIPTROW || !_CombatScriptRow) return false;
  return _CombatScriptRow[p.CurRow].Command == kRoadScriptCommand;
}

}  // namespace

// Coordinates outside the map are clamped, so x = -3 gives the cell at the left edge. Null means
// there is no landscape at all.
const MapTile* LandCellAt(int x, int y) {
  const auto* cells = reinterpret_cast<const MapTile*>(_mg.lpCells.get());
  const int w = mapWidth(), h = mapHeight();
  if (!cells || w == 0 || h == 0) return nullptr;
  return &cells[cellIndex(std::clamp(x, 0, w - 1), std::clamp(y, 0, h - 1))];
}

const BlockTexture* LandTile(int tile) {
  const auto* tiles = reinterpret_cast<const BlockTexture*>(_mg.lpTiles.get());
  return tiles && tile >= 0 && tile < _mg.MapValue48 ? &tiles[tile] : nullptr;
}

const BLOCKTABAIDATA& CellBlockData(int x, int y) {
  const int block = cellBlock(x, y);
  if (!_BlockTabAIData || block < 0 || block >= blockCount()) return kNoBlock;
  return _BlockTabAIData[block];
}

// Picks the attribute row from class and attribute, then copies its values into the object, where
// summariseBlock reads them. The object must be an element of _vxfObject, since its name is looked
// up by its position there.
void CalcObjAtrbIndex(VXFOBJECT* o) {
  int index = -1;
  switch (o->Class) {
    case 0: index = o->Attribute == 0 ? 17 : o->Attribute == 1 ? 16 : -1; break;
    case 1: index = o->Attribute == 0 ? 19 : o->Attribute == 1 ? 18 : -1; break;
    case 2: index = o->Attribute == 0 ? 21 : o->Attribute == 1 ? 20 : -1; break;
    case 3: index = 22; break;
    default: index = o->Attribute; break;
  }
  // Attributes 3 and 4 name their row directly and override the choice by class.
  if (o->Attribute == 3 || o->Attribute == 4) index = o->Attribute;
  // Class 0 with attribute 2, for example, matches no row: it is logged and treated as row 16.
  if (index < 0 || index >= CSVTABLE_ROWS) {
    _AddToLog(0, "CalcObjAtrbIndex", "Unknown combination (Class: %d Attrib: %d Name: %s)", o->Class, o->Attribute,
              objectName(static_cast<int>(o - _vxfObject)));
    index = 16;
  }
  o->AttribIndex = index;
  for (int k = 0; k < 9; ++k) o->Value[k] = _ObjectAttribute.Rows[index][k + 1];
}

namespace {

// The passage values of one tile for the three target classes.
void tilePassage(const BlockTexture* tile, uint8_t out[3]) {
  for (int c = 0; c < 3; ++c) {
    int best = 0, roads = 0;
    for (int i = 0; tile && i < 16; ++i) {
      const uint16_t word = tile->ground[i];
      int t = kTerrain[word >> 12];
      // Bits 8 to 11 lower the value in steps of 4, from 64 down to 4. The word 0x1300 is road
      // with (16 - 3) * 4 = 52, so t becomes 0xB4.
      if (t) t = (t & 0x80) | ((16 - ((word >> 8) & 15)) * 4);
      // The best sub-cell decides for the whole tile, so one passable sub-cell makes it passable;
      // a null tile stays at 0.
      best = std::max(best, t & 0x7F);
      roads += (t & 0x80) ? 1 : 0;
    }
    out[c] = static_cast<uint8_t>(best | (roads >= 8 ? 0x80 : 0));
  }
}

// The engine's tables a block summary reads, with their checked counts.
struct BlockSources {
  // The const is cast away because summariseBlock writes each block's lowest height back into the
  // shared table.
  MapBlock* blocks = const_cast<MapBlock*>(reinterpret_cast<const MapBlock*>(_mg.lpBlocks.get()));
  int count = blockCount();
  const FineHeights* heights = reinterpret_cast<const FineHeights*>(_mg.lpHeightSets.get());
  int heightCount = _mg.MapValue3C;
  const ObjectTabEntry* chain = reinterpret_cast<const ObjectTabEntry*>(_mg.lpObjectChain.get());
  int chainCount = _mg.MapValue58;
  int tileCount = _mg.MapValue48;

  const FineHeights* heightSet(uint32_t set) const {
    return heights && set < static_cast<uint32_t>(std::max(heightCount, 0)) ? &heights[set] : nullptr;
  }
  // Index 0 ends a chain, and an index out of range ends it as well.
  const ObjectTabEntry* entry(int e) const { return chain && e > 0 && e < chainCount ? &chain[e] : nullptr; }
};

// One block's summary; tile passages may come from a table built once.
void summariseBlock(const BlockSources& src, int block, const uint8_t (*passages)[3]) {
  if (!src.blocks || block < 0 || block >= src.count || !_BlockTabAIData) return;
  MapBlock* b = &src.blocks[block];
  BLOCKTABAIDATA& d = _BlockTabAIData[block];
  if (const FineHeights* hs = src.heightSet(blockHeights(b->ref))) {
    // The smallest fine height is stored times 4: a lowest value of 5 gives 5120 >> 8 = 20.
    // Without a height set the old value stays.
    int low = hs->h[0] * 1024;
    for (int8_t s : hs->h) low = std::min(low, s * 1024);
    b->low = static_cast<uint16_t>(low >> 8);
  }
  // Starting from 0 lets a refreshed block lose the values of objects that are no longer in its
  // chain.
  std::memset(d.AttribMax, 0, sizeof d.AttribMax);
  int steps = 0;
  // The step count ends the walk if the chain runs in a circle.
  for (const ObjectTabEntry* o = src.entry(b->objects); o && steps < src.chainCount; o = src.entry(o->next), ++steps) {
    if (o->object >= MAXVXFOBJECT) continue;
    const VXFOBJECT& type = _vxfObject[o->object];
    for (int k = 0; k < 9; ++k) d.AttribMax[k] = static_cast<int16_t>(std::max<int32_t>(d.AttribMax[k], type.Value[k]));
  }
  const int tile = static_cast<int>(blockTexture(b->ref));
  if (passages && tile < src.tileCount)
    std::memcpy(d.Passage, passages[tile], 3);
  else
    tilePassage(LandTile(tile), d.Passage);
}

}  // namespace

// Call this when a block's objects or tile change. It redoes the summary and retires kept
// passages, but leaves the slope map and the coarse flags as they were.
void InitBlockTab(int block) {
  summariseBlock(BlockSources{}, block, nullptr);
  landscapeChanged();
}
void _InitBlockTab(int block) { InitBlockTab(block); }

void InitScanScenario() {
  // Has to precede the block summaries, which take the maximum of these object values.
  for (VXFOBJECT& o : _vxfObject) CalcObjAtrbIndex(&o);
  const int w = mapWidth(), h = mapHeight();
  if (_mg.BlockCount > MAXBLOCK) _AddToLog(0, "InitScanScenario", "Block count %d above %d", _mg.BlockCount, MAXBLOCK);
  // A row table that is already there is kept, but its rows are filled again below for the current
  // width.
  if (!_mg.ScenMulTab && h > 0) _mg.ScenMulTab = allocZeroed<int32_t>(h, "mg.ScenMulTab", "uint32", MEMID_SHARED);
  if (int32_t* mul = _mg.ScenMulTab)
    for (int y = 0; y < h; ++y) mul[y] = y * w;
  // One word for each started square of 4 x 4 cells: a width of 10 needs 3 columns.
  MovingObjMatrix = allocZeroed<uint32_t>(int64_t{(h + 3) / 4} * ((w + 3) / 4), "MovingObj.Matrix", "uint32", MEMID_MAPS);
  fillDirectionTable();
  _BlockTabAIData = allocZeroed<BLOCKTABAIDATA>(MAXBLOCK, "BlockTabAIData", "BLOCKTABAIDATA", MEMID_MAPS);
  // Each tile is evaluated once here, so blocks that share a tile just copy three bytes.
  std::vector<uint8_t> passages(static_cast<size_t>(std::clamp(_mg.MapValue48, 0, MAXTEXTURE)) * 3);
  for (int t = 0; t * 3 < static_cast<int>(passages.size()); ++t) tilePassage(LandTile(t), &passages[t * 3]);
  const BlockSources sources;
  for (int b = 0; b < sources.count; ++b)
    summariseBlock(sources, b, passages.empty() ? nullptr : reinterpret_cast<const uint8_t(*)[3]>(passages.data()));
  // Comes after the block summaries because the coarse flags read each block's passage.
  scanCells();
  uint32_t* smoke = allocZeroed<uint32_t>(int64_t{w} * h, "mg.lpSmokeMap", "uint32", MEMID_SHARED);
  _mg.lpSmokeMap = smoke;
  _mg.SmokeMapWidth = w;
  for (int64_t i = 0; smoke && i < int64_t{w} * h; ++i) smoke[i] = 0x80000000u;
  // A new scan may get the same addresses back, so comparing pointers alone would not expose
  // passages kept from the previous landscape.
  landscapeChanged();
}

void ShutDownScanScenario() {
  landscapeChanged();
  freeBlock(MovingObjMatrix, "MovingObj.Matrix");
  freeBlock(_BlockTabAIData, "BlockTabAIData");
  // freeBlock clears just this local copy, so the shared field is set to null separately; the
  // smoke map below works the same way.
  int32_t* mul = _mg.ScenMulTab;
  freeBlock(mul, "mg.ScenMulTab");
  _mg.ScenMulTab = nullptr;
  freeBlock(GlobalMap10.MovingObj, "GlobalMap10.MovingObj");
  freeBlock(GlobalMap10.Slope, "GlobalMap10.Slope");
  freeBlock(GlobalMap80.Flags, "GlobalMap80.Flags");
  uint32_t* smoke = _mg.lpSmokeMap;
  freeBlock(smoke, "mg.lpSmokeMap");
  _mg.lpSmokeMap = nullptr;
}

namespace {

// Like CellBlockData but read from the context, and without clamping: the cell index must be
// valid.
const BLOCKTABAIDATA& blockOfCell(const TCellCostContext& ctx, int cell) {
  const int block = ctx.Cells ? ctx.Cells[cell].block : -1;
  return ctx.Blocks && block >= 0 && block < ctx.BlockCount ? ctx.Blocks[block] : kNoBlock;
}

bool occupiedBlocks(const TCellCostContext& ctx, int cell) {
  const uint8_t occupant = ctx.MovingObj[cell];
  return (occupant & 3) && OccupantBlocksIn(ctx, occupant);
}

// The cost of a cell's ground, whoever stands on it.
int groundCost(const TCellCostContext& ctx, int cell) {
  const BLOCKTABAIDATA& b = blockOfCell(ctx, cell);
  // An object that counts for this target class settles the cost before slope or terrain is looked
  // at.
  if (b.AttribMax[ctx.ClassIndex] != 0) return COST_OBJECT;
  if ((ctx.Slope[cell] & 0x3F) > ctx.Climb) return COST_STEEP;
  const int p = b.Passage[ctx.ClassIndex];
  if (p == 0) return COST_GROUND;
  // A formation member other than the leader pays one flat cost on any ground it can cross, road
  // or not.
  if (ctx.Follower) return COST_FOLLOWER;
  const int f = (p & 0x80) ? ctx.RoadFactor : ctx.TerrainFactor;
  // Scales the passage by the unit's speed factor over 128. Passage 64 with factor 20 gives 10,
  // and the cost becomes 256 / 10 = 25.
  const int v = static_cast<int>((static_cast<int64_t>(p & 0x7F) * f) >> 7);
  // Keeps 0 out of the division below; with at least 2 left, the computed costs run from 128 down
  // to 0.
  if (v <= 1) return COST_GROUND;
  return v > 256 ? 0 : 256 / v;
}

// The cost of a cell inside the map: objects and slopes come before a unit
// standing there, the passage after.
int cellCost(const TCellCostContext& ctx, int x, int y) {
  const int cell = ctx.cellOf(x, y);
  const int ground = groundCost(ctx, cell);
  if (ground == COST_OBJECT || ground == COST_STEEP) return ground;
  return occupiedBlocks(ctx, cell) ? COST_OCCUPIED : ground;
}

}  // namespace

uint32_t LandscapeGeneration() { return g_landscapeGeneration; }

// Gathers what a cost query needs, so a loop over many cells looks it up once. On false the
// context is left unwritten. It holds plain pointers and must not be used after the maps are freed
// or scanned again.
bool MakeCellCostContext(const TUnit* u, TCellCostContext* ctx) {
  const UNITCSV* type = u ? u->Type.get() : nullptr;
  const int w = mapWidth(), h = mapHeight();
  if (!type || w == 0 || h == 0 || !GlobalMap10.Slope) return false;
  *ctx = {u,
          type,
          reinterpret_cast<const MapTile*>(_mg.lpCells.get()),
          reinterpret_cast<const uint32_t*>(_mg.ScenMulTab.get()),
          _BlockTabAIData,
          GlobalMap10.Slope,
          GlobalMap10.MovingObj,
          w,
          h,
          targetClass(u),
          blockCount(),
          type->MaxSpeedInt[0],
          type->MaxSpeedInt[1],
          type->Climb,
          u->PlaceInPlatoon != 0 && u->InFormation != 0};
  return true;
}

// A position off the map costs the same as the nearest edge cell, unlike in GetMoveCostRect, which
// reports COST_OUTSIDE.
int CellCostIn(const TCellCostContext& ctx, int x, int y) {
  return cellCost(ctx, std::clamp(x, 0, ctx.Width - 1), std::clamp(y, 0, ctx.Height - 1));
}

// Looks at the ground alone; a unit standing on the cell makes no difference.
bool CellGroundBlockedIn(const TCellCostContext& ctx, int x, int y) {
  return groundCost(ctx, ClampedCellIn(ctx, x, y)) >= COST_BLOCKED;
}

// The occupant byte holds the unit number above its two low bits: 0x16 is unit 5.
bool OccupantBlocksIn(const TCellCostContext& ctx, uint8_t occupant) {
  return _Unit && occupantCounts(ctx.Unit, occupant >> 2);
}

// Prepares a new context on each call. For many cells, make one context and use CellCostIn.
int GetCellMoveCost(const TUnit* u, int x, int y) {
  TCellCostContext ctx;
  if (!MakeCellCostContext(u, &ctx)) return COST_GROUND;
  return CellCostIn(ctx, x, y);
}

// Writes columns x rows bytes row by row from the cell containing the fixed-point position x, y;
// out must have room for all of them.
void GetMoveCostRect(int32_t x, int32_t y, int columns, int rows, const TUnit* u, uint8_t* out) {
  if (!out || columns <= 0 || rows <= 0) return;
  // The shift rounds down, so a position just left of the map becomes cell -1 and counts as
  // outside.
  const int x0 = x >> 16, y0 = y >> 16, w = mapWidth(), h = mapHeight();
  TCellCostContext ctx;
  const bool usable = MakeCellCostContext(u, &ctx);
  for (int r = 0; r < rows; ++r) {
    const int cy = y0 + r;
    for (int col = 0; col < columns; ++col) {
      const int cx = x0 + col;
      const bool outside = cx < 0 || cy < 0 || cx >= w || cy >= h;
      *out++ = static_cast<uint8_t>(outside ? COST_OUTSIDE : usable ? cellCost(ctx, cx, cy) : COST_GROUND);
    }
  }
}

namespace {
// Rounds down for negative numbers too: -3 gives -2, where plain division would give -1.
int halfDown(int n) { return n >= 0 ? n / 2 : (n - 1) / 2; }
}  // namespace

// Both ends are included, so the square is n + 1 cells wide: x = 10 with n = 3 covers 9 to 12.
int IsSquareBlocked(const TUnit* u, int x, int y, int n) {
  const int x0 = x - halfDown(n), y0 = y - halfDown(n);
  for (int yy = y0; yy <= y0 + n; ++yy)
    for (int xx = x0; xx <= x0 + n; ++xx)
      if (GetCellMoveCost(u, xx, yy) >= COST_BLOCKED) return 1;
  return 0;
}

int SumBlockValueInSquare(const TUnit* u, int x, int y, int n) {
  const int w = mapWidth(), h = mapHeight();
  if (!u || w == 0 || h == 0) return 0;
  // The square is cut off at the map's edges instead of clamping each cell, so edge cells are not
  // counted more than once.
  const int x0 = std::max(x - halfDown(n), 0), y0 = std::max(y - halfDown(n), 0);
  const int x1 = std::min(x - halfDown(n) + n, w - 1), y1 = std::min(y - halfDown(n) + n, h - 1);
  const int c = targetClass(u);
  int sum = 0;
  // Entries 3 to 5 are the values summed here, one per target class; groundCost uses entries 0 to
  // 2.
  for (int yy = y0; yy <= y1; ++yy)
    for (int xx = x0; xx <= x1; ++xx) sum += CellBlockData(xx, yy).AttribMax[3 + c];
  return sum;
}

int IsAreaFree(int unitIndex, int x0, int y0, int x1, int y1) {
  if (!_Unit || unitIndex < 0 || unitIndex >= MAXUNIT) return 0;
  x0 = std::max(x0, 0);
  y0 = std::max(y0, 0);
  x1 = std::min(x1, mapWidth() - 1);
  y1 = std::min(y1, mapHeight() - 1);
  const int cx = (x0 + x1) >> 1, cy = (y0 + y1) >> 1;
  for (int i = 0; i < MAXUNIT; ++i) {
    const TUnit& o = _Unit[i];
    if (i == unitIndex || o.State == 0) continue;
    // Another active unit within one cell of the centre on both axes rules the area out, whatever
    // the area's size.
    if (std::abs((o.PosX >> 16) - cx) < 2 && std::abs((o.PosY >> 16) - cy) < 2) return 0;
  }
  const TUnit* u = &_Unit[unitIndex];
  for (int y = y0; y <= y1; ++y)
    for (int x = x0; x <= x1; ++x) {
      const MapBlock* b = landBlock(cellBlock(x, y));
      // Any object rejects the area, even one that would not block this unit's target class.
      if (b && b->objects) return 0;
      if (GetCellMoveCost(u, x, y) >= COST_BLOCKED) return 0;
    }
  return 1;
}

namespace {

// The passage of the cell each unit stood on when its ground speed was last
// worked out: a unit stays many ticks on a cell. What a cell's passage reads
// (the block summaries, the cell table, the unit's class) is all in the key.
struct KeptPassage {
  uint32_t Generation;
  const void* Cells;
  const void* Blocks;
  int BlockCount, Width, Height, X, Y, ClassIndex;
  // The default comparison covers every field, so a field added to the key is compared without
  // further work.
  bool operator==(const KeptPassage&) const = default;
};
// The keys start with generation 0 while the counter starts at 1, so a unit's first lookup fills
// its slot.
KeptPassage g_keptPassageKey[MAXUNIT];
uint8_t g_keptPassage[MAXUNIT];

int cellPassage(int x, int y, const TUnit* u) {
  const int classIndex = targetClass(u);
  // A unit record outside the global array has no slot, so its passage is read directly.
  if (!_Unit || u < _Unit || u >= _Unit + MAXUNIT) return CellBlockData(x, y).Passage[classIndex];
  const KeptPassage key{g_landscapeGeneration,
                        _mg.lpCells.get(),
                        _BlockTabAIData,
                        blockCount(),
                        mapWidth(),
                        mapHeight(),
                        x,
                        y,
                        classIndex};
  const auto i = static_cast<size_t>(u - _Unit);
  if (!(g_keptPassageKey[i] == key)) {
    g_keptPassageKey[i] = key;
    g_keptPassage[i] = CellBlockData(x, y).Passage[classIndex];
  }
#ifndef NDEBUG
  // Debug builds stop here if a change to a block's passage did not raise the generation.
  if (g_keptPassage[i] != CellBlockData(x, y).Passage[classIndex]) {
    std::fprintf(stderr, "CalcUnitGroundSpeed: a kept passage differs from the cell's at %d,%d\n", x, y);
    std::abort();
  }
#endif
  return g_keptPassage[i];
}

}  // namespace

// Picks the road or off-road top speed, then scales it by passage, engine state, crew skill and
// the unit's orientation. Without a unit type the speed is 0.
int CalcUnitGroundSpeed(int x, int y, const TUnit* u) {
  const UNITCSV* type = u ? u->Type.get() : nullptr;
  if (!type) return 0;
  const int p = cellPassage(x, y, u);
  float s;
  if (p & 0x80) {
    s = type->MaxSpeed[0];
    if (scriptSlowsOnRoad(u)) s = s * 0.66f;
  } else {
    // Weather slows travel off the road but not on it: 50 percent turns a speed of 20 into 10.
    s = static_cast<float>(_mg.WeatherPercent) * type->MaxSpeed[1] * 0.01f;
  }
  const int skill = GetCrewSkill(u, 4, 2);
  // Interpolates by skill: with ends of 80 and 120, a skill of 50 gives 100.
  const int d = _ai.SpeedModExp0 + (_ai.SpeedModExp100 - _ai.SpeedModExp0) * skill / 100;
  const float engine = static_cast<float>(GetDamageStatus(u, 8));  // once for both factors: nothing between changes it
  // Passage 64 counts as full speed, since 0.015625 is 1/64. The engine value enters here and
  // again in the result, so it acts squared: at speed 40 with d at 100, an engine at 50 gives 20
  // here and 10 at the end.
  float m = engine * static_cast<float>(p & 0x7F) * s * 0.015625f * 0.01f;
  const float t = u->ActorMatrix[2][1];
  // Below -0.5 a fifth of the speed remains. From -0.1 down to there it falls evenly: at -0.3 the
  // blend is half way and leaves 0.6 of it.
  if (t < -0.5f)
    m = 0.2f * m;
  else if (t < -0.1f)
    m = m + (0.2f * m - m) * -2.5f * (t + 0.1f);
  return FloatToInt(engine * static_cast<float>(d) * m * 0.0001f);
}
