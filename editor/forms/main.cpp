// The editor's program. Its start-up and main window arrive with the editor's
// forms; until then it only starts and closes the allocation tracer.
#include <cstdio>

#include "platform/Platform.h"
#include "ai/SarvathAI.h"

int main() {
  InitAllocTracer(plat::programDir().c_str());
  std::fprintf(stderr, "Missionsmith: no main window yet\n");
  ShutDownAllocTracer();
  return 0;
}
