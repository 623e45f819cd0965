// Driving: keeps the unit's ring of path sections ahead of it. Look-ahead
// probes on the move-cost map decide whether the sections in hand still
// hold; a new route or a blocked way plans again through the local drive
// search, straightens the cells found into corners and makes sections of them.
#pragma once

#include <cstdint>

#include "ai/SarvathAI.h"

// Drive states.
enum : uint8_t { DRIVE_IDLE = 0, DRIVE_START = 1, DRIVE_STOP = 2, DRIVE_DRIVING = 10 };

// Mission time (ms) a failed cell is left alone before it is tried again.
constexpr uint32_t DRIVE_BACKOFF_MS = 15000;

void Drive();
int LookAheadBlocked(const TUnit* unit, int distance, int width);
int PlanDrivePath(TUnit* unit, int mode, int skip);
