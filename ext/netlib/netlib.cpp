// Stand-in for the network session library: enough for single play. Every
// session call reports that there is no network; message blocks are real.
#include "netlib.h"

#include <cstdio>
#include <cstdlib>

#include "platform/Platform.h"

pthread_mutex_t gCriticalSection = PTHREAD_MUTEX_INITIALIZER;
NetPlayerInfo arrPlayerInfo[NET_MAX_PLAYERS];
int arrPlayerMyIndex = 0;
int bAllPlayerJoined = 0;
int bIsHost = 0;
int bDoStartGame = 0;

namespace {
void noNetwork(const char* call) { std::fprintf(stderr, "netlib: %s: no network\n", call); }
}  // namespace

int _InitDPBR(int, int) {
  noNetwork("InitDPBR");
  return 0;
}
int _DestroyDPBR() { return 1; }
int _ReInitConnection(NetRing*, NetRing*, int) {
  noNetwork("ReInitConnection");
  return 0;
}
int _EnumSession() { return 0; }
int _DPSend() { return 0; }
int _GetMessageQueue(int* a, int* b, int* c, int* d) {
  for (int* p : {a, b, c, d})
    if (p) *p = 0;
  return 0;
}
int _RemovePlayer(int) { return 0; }
void* _Netmalloc(int size) { return size > 0 ? std::calloc(1, static_cast<size_t>(size)) : nullptr; }
void _Netfree(void* block) { std::free(block); }
int _AIReady() { return 0; }
int _AIServerReady() { return 0; }
int _SessionNoMorePlayer(int) { return 0; }
