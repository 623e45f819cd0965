// The engine's one guarded way to end the host process: the first exit path
// to run disarms the word and ends the process; later ones return.
#pragma once

#include <cstdint>

extern int32_t vxExitArmed;  // 1 at load

// Ends the process with the code when the exit is armed (logs and INI files
// are written through at once, so nothing is lost); returns when disarmed.
void vxGuardedExit(int code);
// The bare one-shot exit with code 0.
void vxExitOnce();
