// Plays the engine's side for the AI library in tests: the callbacks the AI
// binds by name from "vxscen.dll", each counting its calls.
#include <cstring>

#include "platform/Export.h"

namespace {
int g_sync[3];
int g_hitBox;
int g_quit;
int g_lastQuitCode;
// One 512-byte hit-box record per object type of the fixture landscape:
// house, forest, and an odd type; other types have no model and no box.
constexpr int kBoxTypes = 4;
int g_hitBoxRecord[kBoxTypes][128];
struct BoxInit {
  BoxInit() {
    const int half[kBoxTypes] = {0, 4 << 6, 1 << 6, 2 << 6};    // model units
    const int height[kBoxTypes] = {0, 6 << 6, 12 << 6, 2 << 6};
    for (int t = 1; t < kBoxTypes; ++t) {
      int* r = g_hitBoxRecord[t];
      r[10] = 0;           // lowest height, byte 40
      r[11] = height[t];   // highest height, byte 44
      for (int k = 0; k < 4; ++k) {
        r[12 + k] = (k == 0 || k == 3 ? -1 : 1) * half[t];  // corner x, bytes 48 to 60
        r[16 + k] = (k < 2 ? -1 : 1) * half[t];             // corner y, bytes 64 to 76
      }
    }
  }
} g_boxInit;
}  // namespace

extern "C" BR_EXPORT int _vxSyncPlayer(int phase) {
  if (phase >= 0 && phase < 3) ++g_sync[phase];
  return 1;
}

extern "C" BR_EXPORT void* _vxGetHitBox(int type) {
  ++g_hitBox;
  return type >= 1 && type < kBoxTypes ? g_hitBoxRecord[type] : nullptr;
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
