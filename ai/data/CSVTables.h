// The library's side of the unit, gun and ammunition tables.
#pragma once

#include <cstdio>

#include "ai/SarvathAI.h"

int UnitNameToCSVIndex(const char* name, int nation);
// Opens a file of the UnitData folder (logged when missing).
FILE* OpenUnitDataFile(const char* fileName);
