/*
 * Sends each line to the shared log through a fixed "%s" format and then to the observer, if one
 * is set, with null strings turned into empty ones.
 */
#include "EngineLog.h"

#include <utility>

#include "ai/SarvathAI.h"

namespace {
EngineLogObserver g_logObserver;
}

void vxAddToLog(const char* tag, const char* text) {
  _AddToLog(1, tag ? tag : "", "%s", text ? text : "");
  if (g_logObserver) g_logObserver(tag ? tag : "", text ? text : "");
}

void vxSetLogObserver(EngineLogObserver observer) { g_logObserver = std::move(observer); }
