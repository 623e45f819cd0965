// The engine's base for every layer above it: memory banks and allocation, the
// log, the profiler and the engine state that several layers read.
#pragma once

#include "EngineLog.h"
#include "EngineState.h"
#include "MemoryBanks.h"
#include "Profiler.h"
