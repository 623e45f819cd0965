// Stand-in for the AI debug library: the entries the AI library binds by
// name and the harness's entry. Headless: it keeps no window.
#pragma once

#define TRIALAI_API extern "C" __attribute__((visibility("default")))

TRIALAI_API int InitSarvathAIInterface(int x, int y, int width, int height);
TRIALAI_API int AIInterfaceLoop();
TRIALAI_API int ShutDownAIInterface();
// The harness's entry: a debug session over the window rectangle; it creates
// the error folder and appends a line to TrialAI.txt there. Returns 1.
TRIALAI_API int TrialAI(int x, int y, int width, int height, const char* folder);
// Calls of each entry since load (tests).
TRIALAI_API int TrialAICallCount(const char* entry);
