// Stand-in for the AI debug library: the entries the AI library binds by
// name and the harness's entry. Headless: it keeps no window.
#pragma once

#include "platform/Export.h"

extern "C" BR_EXPORT int InitSarvathAIInterface(int x, int y, int width, int height);
extern "C" BR_EXPORT int AIInterfaceLoop();
extern "C" BR_EXPORT int ShutDownAIInterface();
// The harness's entry: a debug session over the window rectangle; it creates
// the error folder and appends a line to TrialAI.txt there. Returns 1.
extern "C" BR_EXPORT int TrialAI(int x, int y, int width, int height, const char* folder);
// Calls of each entry since load (tests).
extern "C" BR_EXPORT int TrialAICallCount(const char* entry);
