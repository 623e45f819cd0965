// Plays the engine's side for the AI library in tests: the callbacks the AI
// binds by name from "vxscen.dll", each counting its calls.
#include <cstring>

#include "platform/Export.h"

namespace {
int g_sync[3];
int g_hitBox;
int g_quit;
int g_lastQuitCode;
int g_hitBoxRecord[128];  // 512 bytes
}  // namespace

extern "C" BR_EXPORT int _vxSyncPlayer(int phase) {
  if (phase >= 0 && phase < 3) ++g_sync[phase];
  return 1;
}

extern "C" BR_EXPORT void* _vxGetHitBox(int type) {
  ++g_hitBox;
  return type >= 0 ? g_hitBoxRecord : nullptr;
}

// The real engine ends the process here; the fixture only counts.
extern "C" BR_EXPORT void _vxQuitGame(int code) {
  ++g_quit;
  g_lastQuitCode = code;
}

extern "C" BR_EXPORT int hostCallCount(const char* entry) {
  if (!std::strcmp(entry, "_vxSyncPlayer")) return g_sync[0] + g_sync[1] + g_sync[2];
  if (!std::strcmp(entry, "_vxGetHitBox")) return g_hitBox;
  if (!std::strcmp(entry, "_vxQuitGame")) return g_quit;
  return -1;
}
