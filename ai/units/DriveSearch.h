// The local drive search: a uniform-cost search with eight neighbours over a
// 32 x 32-cell window of move costs around the unit, preferring the cells on
// the straight line between two route points. Also the integer line stepper
// that the search, the sight lines and the map overlay walk cells with.
#pragma once

#include <cstdint>

#include "ai/SarvathAI.h"

constexpr int SEARCH_WINDOW = 32;
constexpr int SEARCH_CELLS = SEARCH_WINDOW * SEARCH_WINDOW;
constexpr int SEARCH_OUTPUT = 1024;
constexpr int SEARCH_GOALS = 256;
constexpr int32_t GOAL_CLIPPED = -921;  // clears target flags 0x08, 0x10, 0x80, 0x100, 0x200

struct TLineStep {
  int32_t StepX, StepY;
  int32_t MajorX;  // 1 when x is the major axis
  int32_t Slope;   // 16.16, minor / major
  int32_t Steps;
};
TLineStep InitLineStep(int32_t dx, int32_t dy);

struct TPathCell {
  int32_t X, Y;       // 16.16 cell centres (exact points at the ends)
  int32_t NearObstacle;
  int32_t Flags;      // 4 near an obstacle, else 1; the target flags on a segment's last cell
};

struct TSearchRequest {
  int32_t StartX, StartY, EndX, EndY;   // the segment, 16.16
  int32_t CentreX, CentreY;             // the unit's cell, 16.16
  int32_t Goal[SEARCH_GOALS];           // row << 16 | column, window relative
  int32_t GoalCount;
  int32_t Unit;
  int32_t Width, Height, Stride;
  int32_t OriginX, OriginY;             // 16.16: centre - 16 cells
  int32_t ReachedX, ReachedY;
  int32_t TargetFlags;
  int32_t Threshold;                    // 250, 252 or 253
  uint8_t Cost[SEARCH_CELLS];           // the window's move costs
  TPathCell* Out;
  int32_t OutCount;
};

// The request's shared output list (one search at a time).
TPathCell* SearchOutputList();
// Sets the window around the unit's cell; the caller fills Cost.
void InitSearchWindow(TSearchRequest* r, const TUnit* unit);
int FindGoalCells(TSearchRequest* r, int exact);
int SearchLocalPath(TSearchRequest* r);
