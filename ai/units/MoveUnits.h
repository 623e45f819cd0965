// The motion step of all units after the per-unit steps of a tick: speed
// ramps, turning and advance by drive mode, the follower of the path-section
// ring, units of other machines between their network samples, the occupancy
// maps, the trail of recent positions, the odometer and the laying of the
// guns. Also the loss of a unit and the smoke marks outside the engine's view.
#pragma once

#include <cstdint>

#include "ai/SarvathAI.h"

constexpr int SMOKE_MARKS = 512;
constexpr int32_t TRAIL_STEP = 0x3FFF;

void InitMotion();
void ShutDownMotion();

void MoveUnits();
void MarkUnitOccupancy(int32_t x, int32_t y, int unit, int mark);
// A moving unit's marks: its old ones cleared, the new ones marked 1.
void MoveUnitOccupancy(int32_t fromX, int32_t fromY, int32_t toX, int32_t toY, int unit);
// A standing unit's marks, 3, over its own.
void MarkStandingUnit(int32_t x, int32_t y, int unit);
int UnitAtCell(int32_t x, int32_t y, int a, int b);
// The occupancy bytes of the 16 x 16 quarter-cells of the 4 x 4-cell block
// holding quarter-cell (qx, qy), row by row; null when none are marked.
// Valid until the next occupancy change: for readers that step along a line.
const uint8_t* OccupancyBlockBytes(int qx, int qy);
// The occupancy pages: page p (1..*pageCount, the top half of a block's word
// in MovingObjMatrix) at (p - 1) x 256 bytes, null before the motion step is
// set up. Valid until the next occupancy change, as above.
const uint8_t* OccupancyPageBytes(int* pageCount);
void SteerColumn(TUnit* unit);
void SteerToWaypoint(TUnit* unit);
void FollowSections(TUnit* unit);
uint16_t ThreatHeading(const TUnit* unit);
void UpdateGunAlignment(TUnit* unit);
void TraverseTurret(TUnit* unit);
int UnitDestroyed(TUnit* unit);
void AddSmokeMark(int x, int y);
void UpdateSmokeMarks();
// Number of smoke marks whose timer runs.
int ActiveSmokeMarks();

// Turn rate per tick of a unit type (a TurnTime of 0 counts as 1).
int32_t TurnRate(const TUnit* unit, int32_t dt);
// The occupancy page of the 4 x 4-cell block holding a cell, 0 when none.
int OccupancyPageOf(int cellX, int cellY);
