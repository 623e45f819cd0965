// The records the AI library shares with the engine and the editor. Sizes and
// field offsets are part of the interface between the libraries: every record
// is checked field by field after its struct. A 32-bit pointer slot is a Ptr32
// (an offset in the record arena). Reserved bytes keep the named fields in
// place; later modules name more of them without moving any.
//
// This header gathers the parts, each a header of its own.
#pragma once

#include "ai/core/GlobalRecords.h"
#include "ai/core/RecordLimits.h"
#include "ai/core/ScenarioRecords.h"
#include "ai/core/SharedRecords.h"
#include "ai/core/UnitRecords.h"
