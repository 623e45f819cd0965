#include "EngineExit.h"

#include <cstdio>

#include "platform/Platform.h"

int32_t vxExitArmed = 1;

void vxGuardedExit(int code) {
  if (vxExitArmed != 1) return;
  vxExitArmed = 0;
  std::fflush(nullptr);
  // Libraries' destructors on the stack are skipped, as with the system's process end.
  plat::exitProcess(code);
}

void vxExitOnce() { vxGuardedExit(0); }
