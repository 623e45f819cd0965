// The network session library as the AI library sees it: one host and its
// clients over ENet (reliable, ordered UDP). The settings file names the role;
// without a session the game is played alone.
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
static_assert(__builtin_offsetof(NetPlayerInfo, PlayerId) == 56);
static_assert(__builtin_offsetof(NetPlayerInfo, State) == 168);
static_assert(__builtin_offsetof(NetPlayerInfo, IsHost) == 172);
static_assert(__builtin_offsetof(NetPlayerInfo, TimeOut) == 180);

// A message ring: the receive ring is filled by the library under
// gCriticalSection and drained by the AI library, which then resets both
// indices to 0; the library appends at most NET_RING_SIZE between drains.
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
// Nonzero once the session has failed (no host answered, the join time ran
// out); the waits of the AI library end the run on it.
extern "C" BR_EXPORT int bSessionFailed;

// ---------------------------------------------------------------- our own additions
// The settings file: BRANNOCH_NETLIB names it, else "netlib.ini" beside the program.
constexpr const char* kNetSettingsVariable = "BRANNOCH_NETLIB";

// Wire checks, shared by the library and its tests. A game message is
// refused unless its head and its type's own length agree.
constexpr int NET_MESSAGE_CAP = 8 + 20 * 63;  // the longest message: 63 impacts
enum NetRefusal {
  NET_OK = 0,
  NET_SHORT,        // fewer than 4 bytes
  NET_LENGTH,       // head length differs from the packet
  NET_TYPE,         // type 0, 6 or above 11
  NET_TYPE_LENGTH,  // not the type's own length
  NET_IMPACTS,      // impact count outside 0..63 or not matching the length
  NET_CHAT,         // chat text without its NUL
  NET_TOO_LONG,     // above the size cap
  NET_SESSION,      // a bad session packet
  NET_RING_FULL,    // no room in the receive ring
  NET_REFUSALS
};
BR_EXPORT NetRefusal NetCheckMessage(const uint8_t* data, size_t size);

struct NetStats {
  int64_t refused[NET_REFUSALS];  // index NET_OK counts accepted messages
  int64_t relayed;
  int64_t sentPackets;
};
BR_EXPORT NetStats NetSessionStats();
// The port the session's host listens on (Port=0 in the settings picks a free one).
BR_EXPORT int NetSessionPort();
