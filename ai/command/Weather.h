// The scenario's weather periods and the wandering wind the engine reads
// from _Weather and _Wind every frame.
#pragma once

#include "ai/core/AIRecords.h"

void InitWindLayer(TWindLayer* layer, const int vector[3], int spread);
// Builds the wind layers of all seven records from the loaded lines.
void InitWeather();
// Picks the current record by the mission time and moves its wind layers.
void UpdateWeather();
