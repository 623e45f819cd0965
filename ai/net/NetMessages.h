// The messages that keep the machines of a network game in step: builders,
// the send and receive rings shared with netlib, what each message does on
// arrival, the time-outs of silent players and the units' control bytes.
#pragma once

#include <cstdint>

#include "ai/SarvathAI.h"
#include "ext/netlib/netlib.h"

// Message types (bits 0-5 of the head word).
enum NetMessageType : int {
  NETMSG_UNIT = 1,
  NETMSG_TIMESYNC = 2,
  NETMSG_SHOT = 3,
  NETMSG_SPOTTING = 4,
  NETMSG_MISSIONGOAL = 5,
  NETMSG_DAMAGEBITS = 6,
  NETMSG_DAMAGESTATUS = 7,
  NETMSG_MPGOAL = 8,
  NETMSG_RESPAWN = 9,
  NETMSG_IMPACT = 10,
  NETMSG_CHAT = 11,
};

// The two rings handed to netlib with _ReInitConnection.
struct NetRings {
  NetRing receive;
  NetRing send;
};
extern NetRings NetMessageRings;

// Counters of the receiving side, for the log and the tests.
struct NetReceiveCounts {
  int64_t handled = 0;
  int64_t unhandled = 0;  // types outside 1..11 and type 6
  int64_t refused = 0;    // indices out of range, bad lengths, overflowing impacts
  int64_t queueDropped = 0;  // the send ring was full
};
const NetReceiveCounts& NetCounts();
void ResetNetMessages();

// Builders: each builds one message and queues it.
void SendUnitMsg(NetRings* rings, const TUnit* unit);
void SendTimeSync(NetRings* rings);
void SendShotMsg(int shooter, int slot, int ammunition, int32_t target);
void SendSpottingMsg(int unit, int other, int event);
void SendMissionGoalMsg(int goal, int state);
// damage: the unit's damage record (three ints) or null while it is destroyed.
void SendDamageStatusMsg(int unit, int causingUnit, const int32_t* damage);
void SendMultiPlayerGoal(int32_t flags);
void SendRespawnMsg(int platoon);
void SendImpactMsg();
// Exported only under the underscore name, for the engine's chat line.
extern "C" BR_EXPORT int _SendChatMsg(int target, const char* text);
inline int SendChatMsg(int target, const char* text) { return _SendChatMsg(target, text); }

void ReceiveNetMessages(NetRings* rings);
void FlushNetMessages();
void UpdateNetTimeouts();
void InitUnitControlBytes();

// Packs and unpacks the 16-byte Unit message (tests use these directly).
void PackUnitMessage(uint8_t* out, const TPosHistory& state, int unit);
void UnpackUnitMessage(const uint8_t* in, TPosHistory& state, int& unit);

// The chat text travels at most this long; longer lines are cut.
constexpr int kChatTextMax = 239;
