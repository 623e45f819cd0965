// The AI's maps of the shared landscape: block summaries, slopes, coarse
// terrain flags, occupancy and smoke maps, and the move costs and ground
// speeds the driving, path-finding and spotting code ask for.
#pragma once

#include <algorithm>
#include <cstdint>

#include "ai/core/LandscapeRecords.h"
#include "ai/SarvathAI.h"

// The AI's summary of one landscape block. 28 bytes.
struct BLOCKTABAIDATA {
  int32_t Reserved00;
  uint8_t Reserved04;
  uint8_t Passage[3];     // per target class: bit 7 road, bits 0-6 best sub-cell passage
  uint8_t Reserved08[2];
  int16_t AttribMax[9];   // largest value of each attribute column among the block's objects
};
static_assert(sizeof(BLOCKTABAIDATA) == 28);
static_assert(offsetof(BLOCKTABAIDATA, Passage) == 5);
static_assert(offsetof(BLOCKTABAIDATA, AttribMax) == 10);

// Move-cost codes; 250 and above is impassable.
constexpr int COST_OCCUPIED = 251;
constexpr int COST_OBJECT = 252;
constexpr int COST_STEEP = 253;
constexpr int COST_GROUND = 254;
constexpr int COST_OUTSIDE = 255;
constexpr int COST_BLOCKED = 250;
constexpr int COST_FOLLOWER = 8;

struct TGlobalMap10 {
  int32_t Width, Height, Size;
  uint8_t* Slope;      // bits 0-5 steepness in degrees, 0 on road cells
  uint8_t* MovingObj;  // bits 0-1 occupied, bits 2-7 the occupant's index
};
struct TGlobalMap80 {
  int32_t Width, Height, Size;
  uint8_t* Flags;      // per complete 8 x 8 group: 3 rough, 2 dense, 1 some objects, 0 open
};
struct TDirection {
  uint16_t Angle;
  uint16_t Length;  // cells
};

extern TGlobalMap10 GlobalMap10;
extern TGlobalMap80 GlobalMap80;
extern uint32_t* MovingObjMatrix;
extern TDirection DirectionTable[64 * 64];  // ((dy + 32) x 64 + dx + 32)

void CalcObjAtrbIndex(VXFOBJECT* object);
void InitScanScenario();
void ShutDownScanScenario();
void InitBlockTab(int block);
extern "C" BR_EXPORT void _InitBlockTab(int block);
int GetCellMoveCost(const TUnit* unit, int x, int y);
void GetMoveCostRect(int32_t x, int32_t y, int columns, int rows, const TUnit* unit, uint8_t* out);
int IsSquareBlocked(const TUnit* unit, int x, int y, int n);
int SumBlockValueInSquare(const TUnit* unit, int x, int y, int n);
int IsAreaFree(int unitIndex, int x0, int y0, int x1, int y1);
int CalcUnitGroundSpeed(int x, int y, const TUnit* unit);

// What one unit's cost questions share (its type and class, the maps),
// looked up once for a run of questions; GetCellMoveCost makes one a call.
struct TCellCostContext {
  const TUnit* Unit;
  const UNITCSV* Type;
  const MapTile* Cells;
  const uint32_t* Rows;  // the map's row offsets, or null for y x width
  const BLOCKTABAIDATA* Blocks;
  const uint8_t* Slope;
  const uint8_t* MovingObj;
  int Width, Height;
  int ClassIndex, BlockCount, RoadFactor, TerrainFactor, Climb;
  bool Follower;

  int cellOf(int x, int y) const { return Rows ? static_cast<int>(Rows[y]) + x : y * Width + x; }
};
// False without a unit type or a map: every cell then costs COST_GROUND.
bool MakeCellCostContext(const TUnit* unit, TCellCostContext* ctx);
// GetCellMoveCost with a context made before; the cell is clamped into the map.
int CellCostIn(const TCellCostContext& ctx, int x, int y);
// The two halves of "costs COST_BLOCKED or more": the ground stops the unit
// (objects, slope, no passage), or another unit stands there that counts.
// The first changes only with the landscape generation and the context's
// unit type, class, speed factors and follower flag.
bool CellGroundBlockedIn(const TCellCostContext& ctx, int x, int y);
bool OccupantBlocksIn(const TCellCostContext& ctx, uint8_t occupant);
inline int ClampedCellIn(const TCellCostContext& ctx, int x, int y) {
  return ctx.cellOf(std::clamp(x, 0, ctx.Width - 1), std::clamp(y, 0, ctx.Height - 1));
}
inline bool CellOccupiedBlockedIn(const TCellCostContext& ctx, int x, int y) {
  const uint8_t occupant = ctx.MovingObj[ClampedCellIn(ctx, x, y)];
  return (occupant & 3) && OccupantBlocksIn(ctx, occupant);
}
// Counts every change to the block summaries and slope maps (a new
// scenario, a block summarised again); what the ground of a cell says may be
// kept while it stays the same.
uint32_t LandscapeGeneration();

// The block summary of a map cell (a zero summary for a cell whose block is
// outside the table); the cell is clamped into the map.
const BLOCKTABAIDATA& CellBlockData(int x, int y);
// The engine's cell record, or null without a landscape.
const MapTile* LandCellAt(int x, int y);
const BlockTexture* LandTile(int tile);
