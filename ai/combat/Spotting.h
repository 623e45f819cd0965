// Spotting: lines of sight over terrain, units, objects and smoke; the chance
// to notice a target; spotted, identified and lost contacts and their reports.
#pragma once

#include <cstdint>

#include "ai/SarvathAI.h"

// Cover terms: [0] smoke, [1] terrain, [2] units, [3] objects.
struct TSightLine {
  int32_t Observer;  // -1 none
  int32_t Observed;  // -1 none
  int32_t StartX, StartY, StartZ;
  int32_t EndX, EndY, EndZ;
  int32_t SightCover[4];
  int32_t FireCover[4];
  int32_t SightSum;
  int32_t Smoke;
  int32_t Result;  // -1 clear of terrain, else the fine step that hit it
  int32_t CellDistance;
};

// Spotting matrix bits.
constexpr int32_t SPOT_SPOTTED = 1 << 0;
constexpr int32_t SPOT_IDENTIFIED = 1 << 1;
constexpr int32_t SPOT_WAS_SPOTTED = 1 << 2;
constexpr int32_t SPOT_EVER = 1 << 3;
constexpr int32_t SPOT_REPORTED = 1 << 4;
constexpr int32_t SPOT_SAME_SIDE = 1 << 5;
constexpr int32_t SPOT_LOST_MASK = 31 << 6;
constexpr int32_t SPOT_VISIBLE_MASK = 0xF << 16;   // sight sum below 200
constexpr int32_t SPOT_FIRELINE_MASK = 0xF << 20;  // fire sum below 100
constexpr int32_t SPOT_INSIGHT_MASK = 0xF << 26;   // sight sum below 100

// Ground height (16.16) at a map point; 0 outside the map.
int32_t TerrainHeight(int32_t x, int32_t y);
// Sight lines cross clear cells a whole cell at a time where their height
// cannot wrap; off, every line takes the general walk (the two must agree).
// Returns the previous setting.
bool UseWholeCellWalk(bool on);
void Spotting();
void SpotUnits();
void InitSpottingMatrix();
int CheckAimPointSight(TSightLine* line);
void TraceSightLine(TSightLine* line);
void GetAimPointOffset(int observer, int target, int32_t* dx, int32_t* dy, int32_t* dz, int kind, int angle,
                       int offset);
float SpotChance(int flags, int observer, int target, int coverSum, int* station, int* immediateRange, float elapsed);
void EstimateTargetPosition(int reporter, int target, int* clock, int* metres, int station);
// Rounds an estimated distance the way a crew calls it out.
int RoundReportedDistance(int g);
void SendSpotReport(int reporter, int id, int target, int station);
int IsTargetSpotted(const TUnit* unit, int32_t code);
int IsTargetInSight(const TUnit* unit, int32_t code);
void DebugSightMap();
void DebugFirePosition();
