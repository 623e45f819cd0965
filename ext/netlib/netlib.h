// The network session library as the AI library sees it. This stand-in plays
// single games only: it opens no session and says so.
#pragma once

#include <pthread.h>

#include <cstdint>

#include "platform/Export.h"

constexpr int NET_MAX_PLAYERS = 32;

// One player's record, 184 bytes.
struct NetPlayerInfo {
  char Name[56];
  int32_t PlayerId;  // 0: not connected
  uint8_t Reserved60[108];
  uint8_t State;  // 1 playing, 2 or 3 leaving, 4 gone
  uint8_t Reserved169[3];
  int32_t IsHost;
  uint8_t Reserved176[4];
  int32_t TimeOut;
};
static_assert(sizeof(NetPlayerInfo) == 184);
static_assert(__builtin_offsetof(NetPlayerInfo, State) == 168);
static_assert(__builtin_offsetof(NetPlayerInfo, IsHost) == 172);
static_assert(__builtin_offsetof(NetPlayerInfo, TimeOut) == 180);

// A message ring: the receive ring is filled by the library under
// gCriticalSection and drained by the AI library.
constexpr int NET_RING_SIZE = 256;
struct NetRing {
  void* Message[NET_RING_SIZE];
  int32_t Read;
  int32_t Write;
};

// 1 when a session was opened; 0 when there is no network.
extern "C" BR_EXPORT int _InitDPBR(int a, int b);
extern "C" BR_EXPORT int _DestroyDPBR();
extern "C" BR_EXPORT int _ReInitConnection(NetRing* receive, NetRing* send, int flag);
extern "C" BR_EXPORT int _EnumSession();
extern "C" BR_EXPORT int _DPSend();
extern "C" BR_EXPORT int _GetMessageQueue(int* a, int* b, int* c, int* d);
extern "C" BR_EXPORT int _RemovePlayer(int playerId);
extern "C" BR_EXPORT void* _Netmalloc(int size);
extern "C" BR_EXPORT void _Netfree(void* block);
extern "C" BR_EXPORT int _AIReady();
extern "C" BR_EXPORT int _AIServerReady();
extern "C" BR_EXPORT int _SessionNoMorePlayer(int flag);

extern "C" BR_EXPORT pthread_mutex_t gCriticalSection;
extern "C" BR_EXPORT NetPlayerInfo arrPlayerInfo[NET_MAX_PLAYERS];
extern "C" BR_EXPORT int arrPlayerMyIndex;
extern "C" BR_EXPORT int bAllPlayerJoined;
extern "C" BR_EXPORT int bIsHost;
extern "C" BR_EXPORT int bDoStartGame;
