// A library linked the way the engine is: against SarvathAI. Its calls must
// reach that instance, never the editor's SarvathAIScen.
#include "ai/core/coMyGlobals.h"
#include "ai/SarvathAI.h"

extern "C" BR_EXPORT void* engineLikeAlloc(int size) {
  return myMalloc(size, "enginelike", 1, "block", "char", MEMID_AIDATA);
}

extern "C" BR_EXPORT int engineLikeTracerReady() {
  return _Allocs != nullptr;
}

extern "C" BR_EXPORT void engineLikeInit(const char* dir) {
  InitAllocTracer(dir);
}

extern "C" BR_EXPORT int engineLikeRead(const Ptr32<int>* slot) {
  return *slot->get();
}
