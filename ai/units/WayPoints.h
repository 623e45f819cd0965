// The shared pool of route waypoints: every unit's eight lists are singly
// linked chains of pool records, handed out from a stack of free indices.
// Also the route helpers of the platoon code and the small index stack that
// hands out occupancy page numbers.
#pragma once

#include <cstdint>

#include "ai/SarvathAI.h"

constexpr int MAXAIWP = MAXAIWAYPOINT;
constexpr uint16_t WP_NONE = 0xFFFF;

// Route lists of a unit.
enum WayPointList : int {
  WPL_ORDER = 0,
  WPL_LEADER = 1,
  WPL_DRIVE = 2,
  WPL_EXTRA = 3,
  WPL_SECTIONS = 4,  // names the path-section ring, not a list
  WPL_FIVE = 5,
};

struct TIndexStack {
  int32_t* IndexBuffer;
  int32_t Capacity;
  int32_t Top;
};

// Pool statistics beside _AIStatus.
struct WayPointPoolState {
  int capacity;
  int used;  // the free stack's pointer
  int peak;
};
const WayPointPoolState& WayPointPool();

void InitAIWayPoints(int capacity);
void ShutDownAIWayPoints();
// A record owned by (owner, list); WP_NONE when the pool is exhausted.
int GetFreeAIWayPoint(int owner, int list);
extern "C" BR_EXPORT int AddWayPointToUnit(TUnit* unit, int32_t x, int32_t y, int list, int flags);
extern "C" BR_EXPORT int _AddWayPointToUnit(TUnit* unit, int32_t x, int32_t y, int list, int flags);
void FreeUnitWayPointList(TUnit* unit, int list);
void FreeWayPoint(int index);
void FreeWayPointChain(int first);
int AdvanceWayPoint(TUnit* unit, int list);
void SetUnitDestination(TUnit* unit, int32_t x, int32_t y, int flags, int32_t x2, int32_t y2, int flags2);
void ClearUnitRoutes(TUnit* unit, int all);
int GetFormationPointsAhead(TUnit* unit, int distance, int32_t firstX[8], int32_t firstY[8]);
void InitColumnTrail(TPlatoon* platoon);
void UpdateWayPointStats();
// Returns the number of inconsistencies logged.
int CheckWaypoints();
int GetRouteLength(const TUnit* unit, int list);
void GetRouteEnd(const TUnit* unit, int list, int32_t* x, int32_t* y);
int AppendPoolWayPoint(int chain, int32_t x, int32_t y);
// Number of records in a list, walked from its first entry (bounded by the pool).
int WayPointListLength(const TUnit* unit, int list);

void InitIndexStack(TIndexStack* stack, int count, int base);
void FreeIndexStack(TIndexStack* stack);
// -1 when empty.
int PopIndex(TIndexStack* stack);
// 0 when full.
int PushIndex(TIndexStack* stack, int value);
// The stack InitAI makes: identifiers 1..255 for the occupancy pages.
extern TIndexStack OccupancyPageStack;
