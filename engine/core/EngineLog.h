// The engine's error lines: level 1 of the shared log the AI library keeps.
#pragma once

#include <functional>

// One log entry; the text is data, never used as a format.
void vxAddToLog(const char* tag, const char* text);

// Tests watch the log through this; null removes the observer.
using EngineLogObserver = std::function<void(const char* tag, const char* text)>;
void vxSetLogObserver(EngineLogObserver observer);
