// The library's side of the log and the traced allocator: the memory ids of
// its own blocks and what its modules and tests ask of the two.
#pragma once

#include <cstdio>

#include "ai/SarvathAI.h"

// Memory ids of the AI library's blocks.
constexpr int MEMID_AIDATA = 0x10001;
constexpr int MEMID_CSV = 0x10003;
constexpr int MEMID_WAYPOINTS = 0x10005;
constexpr int MEMID_VECTORDISPLAY = 0x10006;
constexpr int MEMID_DEBUGLIB = 0x10007;
constexpr int MEMID_GROUNDMAP = 2;

void FreeAllocsOfMemID(int memoryId);
void ScreenTextOut(int x, int y, const char* format, ...) __attribute__((format(printf, 3, 4)));
int LiveBlockCount();
int LogEntryCount();
const char* LogFilePath();
