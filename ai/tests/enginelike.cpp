// A library linked the way the engine is: against SarvathAI. Its calls must
// reach that instance, never the editor's SarvathAIScen.
#include "ai/core/coMyGlobals.h"
#include "ai/SarvathAI.h"

extern "C" __attribute__((visibility("default"))) void* engineLikeAlloc(int size) {
  return myMalloc(size, "enginelike", 1, "block", "char", MEMID_AIDATA);
}

extern "C" __attribute__((visibility("default"))) int engineLikeTracerReady() {
  return _Allocs != nullptr;
}

extern "C" __attribute__((visibility("default"))) void engineLikeInit(const char* dir) {
  InitAllocTracer(dir);
}

extern "C" __attribute__((visibility("default"))) int engineLikeRead(const Ptr32<int>* slot) {
  return *slot->get();
}
