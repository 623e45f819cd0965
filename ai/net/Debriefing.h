// The mission's results for the menus (Debriefing.ini, written afresh) and
// the campaign state carried into the next mission (BR_Campaign.ini).
#pragma once

#include "platform/Export.h"

// Called once by the engine when a started scenario ends, before ShutDownAI.
// Returns 1 when every file write succeeded, else 0 (logged).
extern "C" BR_EXPORT int _CreateDebriefingINI();
