// Network messages. Every message starts with a 4-byte head, little-endian:
//   +0 uint16 head: bits 0-5 type, 6-11 sender slot, 12-15 class (2 Unit, 3 others)
//   +2 uint16 total length, head included
// Bodies by type:
//   1 Unit (16)          +4 uint64: x>>8 (20 bits), y>>8 (20 bits), time/6 (24 bits);
//                        +12 uint16: hull>>6 (10 bits), ((pitch-0x2000)>>8)&63;
//                        +14 uint16: turret>>6 (10 bits), unit index (6 bits)
//   2 TimeSync (8)       +4 int32 mission time, ms
//   3 Shot (24)          +4 shooter, +5 slot, +6 ammunition, +8 int32 order word
//                        (bits 8-23 cleared), +12/+16/+20 int32 aim x, y, z
//   4 Spotting (8)       +4 unit, +5 unit looked at, +6 event 0 spotted 1 identified 2 lost
//   5 MissionGoal (6)    +4 goal, +5 state
//   7 DamageStatus (20)  +4/+8/+12 int32 damage record, +16 uint16 status,
//                        +18 unit, +19 causing unit (0xFF none)
//   8 MultiPlayerGoal (8) +4 int32 flags
//   9 Respawn (8)        +4 int32 platoon
//  10 Impact (8+20n)     +4 int32 n, +8 n impact records
//  11 Chat (12+text)     +4 int32 target word, +8 text with its NUL
#include "NetMessages.h"

#include <cstring>

#include "ai/core/coMyGlobals.h"
#include "ai/core/MainLoopAI.h"
#include "ai/combat/DamageModel.h"
#include "ai/net/MultiPlayer.h"
#include "ai/world/Language.h"

// Builds outgoing messages, queues them for netlib, and applies incoming ones to the game state. A
// send function gets a zeroed block, fills its body and hands it to queueMessage, which either
// rings it for the next FlushNetMessages or frees it, so the sender must not touch it again.
// Incoming blocks are drained by ReceiveNetMessages under the lock, checked, passed to the handler
// for their type and freed. Handlers check indices and refuse a message before changing anything.
NetRings NetMessageRings;

namespace {

constexpr const char* kSource = "NetMessages";
constexpr int kUnitClass = 2, kOtherClass = 3;
constexpr int kChatSlotText = 127;

NetReceiveCounts g_counts;
// One refusal is logged per session and the others are just counted, so a stream of bad messages
// cannot flood the log.
bool g_refusalLogged = false;
bool g_flushedOnce = false;
int64_t g_lastFlush = 0;
int64_t g_sendTime = 0, g_betweenFlushes = 0;
char* g_playerNames = nullptr;  // names for message 482, in the arena (56 bytes a player)

bool networkGame() { return (_GameType & GAME_NETWORK) != 0; }

// Read byte by byte, so the result depends neither on the machine's byte order nor on the
// alignment of the field.
uint16_t get16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }
int32_t get32(const uint8_t* p) {
  // Each byte is widened to unsigned first, because shifting a high byte into the sign bit of an
  // int would overflow.
  return static_cast<int32_t>(static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
                              static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24);
}
void put16(uint8_t* p, uint32_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
}
void put32(uint8_t* p, uint32_t v) {
  put16(p, v & 0xFFFF);
  put16(p + 2, v >> 16);
}

// A fresh block from netlib: the builder keeps the sender bits of its head
// and writes class, type and length. Unwritten bytes stay zero.
uint8_t* newMessage(int type, int length) {
  auto* m = static_cast<uint8_t*>(_Netmalloc(length));
  if (!m) return nullptr;
  const uint16_t head = static_cast<uint16_t>((get16(m) & 0x0FC0) | type |
                                              (type == NETMSG_UNIT ? kUnitClass : kOtherClass) << 12);
  put16(m, head);
  put16(m + 2, static_cast<uint32_t>(length));
  return m;
}

// A client counts as connected until UpdateNetTimeouts sets Stop on losing the host. Other
// machines need a player entry with an id at their own index.
bool localPlayerConnected() {
  if (_GameType == GAME_CLIENT) return _mChatMsg.Stop == 0;
  const int me = arrPlayerMyIndex;
  return me >= 0 && me < NET_MAX_PLAYERS && arrPlayerInfo[me].PlayerId != 0;
}

// Takes over the block in every case. It is freed when the player is not connected or the ring is
// full, and full means one slot is still empty, because equal indices stand for an empty ring.
void queueMessage(uint8_t* m) {
  if (!m) return;
  NetRing& ring = NetMessageRings.send;
  const int next = (ring.Write + 1) & (NET_RING_SIZE - 1);
  if (!localPlayerConnected() || next == (ring.Read & (NET_RING_SIZE - 1))) {
    // Only a full ring counts as a drop; messages without a connection vanish uncounted.
    if (localPlayerConnected()) ++g_counts.queueDropped;
    _Netfree(m);
    return;
  }
  const int type = get16(m) & 63;
  const int length = get16(m + 2);
  NetTrafficCount.sent[type < NET_MESSAGE_TYPES ? type : 0] += length;
  // The sender slot is stamped here, over whatever the block held: slot 5 puts 5 << 6 = 0x140 into
  // the head.
  put16(m, static_cast<uint16_t>((get16(m) & ~0x0FC0) | (arrPlayerMyIndex & 63) << 6));
  ring.Message[ring.Write & (NET_RING_SIZE - 1)] = m;
  ring.Write = next;
}

void refuse(const char* what, int value) {
  ++g_counts.refused;
  if (g_refusalLogged) return;
  g_refusalLogged = true;
  _AddToLog(0, "ReceiveNetMessages", "%s %d out of range: message not applied", what, value);
}

bool unitInRange(int unit) { return unit >= 0 && unit < MAXUNIT && _Unit; }

// The index has six bits, so it cannot exceed 63. Units with control flags 0 or 1 are run on this
// machine, and a received position must not overwrite them.
void applyUnit(const uint8_t* m) {
  TPosHistory state{};
  int unit = 0;
  UnpackUnitMessage(m, state, unit);
  if (!_Unit) return;
  TUnit& u = _Unit[unit];
  if (u.ControlFlags == 0 || u.ControlFlags == 1) return;
  // The newer state moves to entry 0 and the arrival takes entry 1, so the two stay in order of
  // receipt.
  u.PosHistory[0] = u.PosHistory[1];
  u.PosHistory[1] = state;
}

void applyShot(const uint8_t* m) {
  const int shooter = m[4], slot = m[5];
  if (!unitInRange(shooter)) return refuse("Shot unit", shooter);
  if (slot > 4) return refuse("Shot gun slot", slot);
  TUnit& u = _Unit[shooter];
  u.SlotState[slot] = 0;
  u.SlotOrder[slot] = get32(m + 8);
  u.LoadedAmmo[slot] = static_cast<int8_t>(m[6]);
  u.WantedAmmo[slot] = static_cast<int8_t>(m[6]);
  // The aim goes into record 0 because the sender cleared the record number in the order word.
  // Order and aim therefore match here whichever record the sender used.
  for (int k = 0; k < 3; ++k) u.AimRecord[k][0] = get32(m + 12 + 4 * k);
}

void applySpotting(const uint8_t* m) {
  const int unit = m[4], other = m[5], event = m[6];
  if (!unitInRange(unit)) return refuse("Spotting unit", unit);
  if (!unitInRange(other)) return refuse("Spotting unit", other);
  if (event > 2) return refuse("Spotting event", event);
  // Events touch bits 1 and 2 and leave the others alone: losing sight turns 0x23 into 0x20. That
  // keeps bit 0x20, which RestorePlatoonFromSave manages.
  int32_t& cell = _SpottingMatrix[unit][other];
  if (event == 0) cell |= 1;
  else if (event == 1) cell |= 2;
  else cell &= ~3;
}

void applyMissionGoal(const uint8_t* m) {
  const int goal = m[4];
  if (goal >= MAXMISSIONGOAL) return refuse("MissionGoal goal", goal);
  _MissionGoal[goal].GoalState = static_cast<int16_t>(m[5]);
}

// Status bit 0x200 marks a message without a damage record, as sent when no damage is given. It
// raises a unit flag and leaves part states and last shooter as they were.
void applyDamageStatus(const uint8_t* m) {
  const int unit = m[18], causing = m[19];
  if (!unitInRange(unit)) return refuse("DamageStatus unit", unit);
  if (causing != 0xFF && causing >= MAXUNIT) return refuse("DamageStatus causing unit", causing);
  TUnit& u = _Unit[unit];
  const uint16_t status = get16(m + 16);
  if (status & 0x200) {
    u.NetUnitFlags |= 4;
    return;
  }
  const uint32_t record[3] = {static_cast<uint32_t>(get32(m + 4)), static_cast<uint32_t>(get32(m + 8)),
                              static_cast<uint32_t>(get32(m + 12))};
  AddPackedPartStates(record, &u);
  u.QueuedEffect = status;
  // The sign cast turns 0xFF, no causing unit, into -1.
  u.LastShooter = static_cast<int8_t>(causing);
}

void applyImpacts(const uint8_t* m) {
  const int32_t n = get32(m + 4);
  // The list takes 63 records, and a batch that does not fit is refused whole: 60 held plus 4 new
  // is 64. Testing n by itself first keeps the sum from overflowing.
  if (n < 0 || n > 63 || _NetImpact.Count < 0 || n + _NetImpact.Count > 63) return refuse("Impact count", n);
  std::memcpy(&_NetImpact.Impact[_NetImpact.Count], m + 8, static_cast<size_t>(n) * sizeof(vxImpactMessage));
  _NetImpact.Count += n;
}

// A target of 0 marks a free chat slot. When none is free, the text is dropped without a count or
// a log line.
void applyChat(const uint8_t* m, int length) {
  for (TChatSlot& slot : _mChatMsg.Slot) {
    if (slot.Target != 0) continue;
    slot.Target = get32(m + 4);
    std::memset(slot.Text, 0, sizeof slot.Text);
    const char* text = reinterpret_cast<const char*>(m + 8);
    // The bound length - 8 keeps the search for the end inside the message even if its text has no
    // NUL.
    std::memcpy(slot.Text, text, strnlen(text, std::min(kChatSlotText, length - 8)));
    return;
  }
}

// Applies one checked message; false when its type has no handler.
bool applyMessage(const uint8_t* m, int length) {
  switch (get16(m) & 63) {
    case NETMSG_UNIT: applyUnit(m); return true;
    case NETMSG_TIMESYNC:
      // The time since the sync and the host's time are reset together, as a pair: one counts on
      // from the other.
      _Timing[TIM_SINCE_SYNC] = 0;
      _Timing[TIM_HOST_TIME_AT_SYNC] = get32(m + 4);
      return true;
    case NETMSG_SHOT: applyShot(m); return true;
    case NETMSG_SPOTTING: applySpotting(m); return true;
    case NETMSG_MISSIONGOAL: applyMissionGoal(m); return true;
    case NETMSG_DAMAGESTATUS: applyDamageStatus(m); return true;
    case NETMSG_MPGOAL: ReceiveMultiPlayerGoal(get32(m + 4)); return true;
    // Restores directly instead of through SendRespawnMsg, which would send the respawn out again
    // from every receiver.
    case NETMSG_RESPAWN: {
      const int32_t platoon = get32(m + 4);
      if (platoon < 0 || platoon >= MAXPLATOON) refuse("Respawn platoon", platoon);
      else RestorePlatoonFromSave(platoon);
      return true;
    }
    case NETMSG_IMPACT: applyImpacts(m); return true;
    case NETMSG_CHAT: applyChat(m, length); return true;
    default: return false;
  }
}

// The names live in the arena because message 482 carries an arena offset, not a pointer. Slot 2
// starts at byte 112, and 55 bytes are copied so that the last one can hold the NUL.
const char* playerName(int slot) {
  if (!g_playerNames) g_playerNames = static_cast<char*>(plat::arenaCalloc(NET_MAX_PLAYERS * 56));
  if (!g_playerNames) return nullptr;
  char* name = g_playerNames + slot * 56;
  std::memcpy(name, arrPlayerInfo[slot].Name, 55);
  name[55] = 0;
  return name;
}

}  // namespace

const NetReceiveCounts& NetCounts() { return g_counts; }

void ResetNetMessages() {
  g_counts = NetReceiveCounts{};
  g_refusalLogged = false;
  g_flushedOnce = false;
  g_lastFlush = g_sendTime = g_betweenFlushes = 0;
  NetMessageRings = NetRings{};
}

// Drops the low bits to fit the state into 12 bytes. An x of 0x123456 is sent as 0x1234 and comes
// back as 0x123400; a time of 1000 is sent as 166 and comes back as 996.
void PackUnitMessage(uint8_t* out, const TPosHistory& s, int unit) {
  const uint64_t x = (static_cast<uint32_t>(s.X) >> 8) & 0xFFFFF;
  const uint64_t y = (static_cast<uint32_t>(s.Y) >> 8) & 0xFFFFF;
  const uint64_t t = (static_cast<uint32_t>(s.Time) / 6) & 0xFFFFFF;
  const uint64_t word = x | y << 20 | t << 40;
  put32(out + 4, static_cast<uint32_t>(word));
  put32(out + 8, static_cast<uint32_t>(word >> 32));
  // Elevation is stored in steps of 256, shifted by 0x2000, and the mask wraps negative results.
  // Level gives -32, masked to 32, and the receiver computes 32 * 256 - 0x2000 = 0. Values from
  // -0x2000 up to just below 0x2000 survive.
  const int pitch = ((static_cast<int16_t>(s.GunElevation) - 0x2000) >> 8) & 63;
  // Angles keep their top ten bits, so they travel in steps of 64.
  put16(out + 12, static_cast<uint32_t>((s.Heading >> 6) | pitch << 10));
  put16(out + 14, static_cast<uint32_t>((s.TurretAngle >> 6) | (unit & 63) << 10));
}

// The exact counterpart of PackUnitMessage: field widths and shifts must change in both together.
// The bits dropped on sending come back as zero.
void UnpackUnitMessage(const uint8_t* in, TPosHistory& s, int& unit) {
  const uint64_t word = static_cast<uint32_t>(get32(in + 4)) | static_cast<uint64_t>(static_cast<uint32_t>(get32(in + 8))) << 32;
  s.Time = static_cast<int32_t>((word >> 40) * 6);
  s.X = static_cast<int32_t>((word & 0xFFFFF) << 8);
  s.Y = static_cast<int32_t>(((word >> 20) & 0xFFFFF) << 8);
  const uint16_t a = get16(in + 12), b = get16(in + 14);
  s.Heading = static_cast<uint16_t>((a & 0x3FF) << 6);
  s.GunElevation = static_cast<uint16_t>((a >> 10) * 256 - 0x2000);
  s.TurretAngle = static_cast<uint16_t>((b & 0x3FF) << 6);
  unit = b >> 10;
}

void SendUnitMsg(NetRings*, const TUnit* unit) {
  if (!networkGame() || !unit || !_Unit) return;
  uint8_t* m = newMessage(NETMSG_UNIT, 16);
  if (!m) return;
  // The mask picks one of the first two history entries, the one PosHistoryIndex points at.
  PackUnitMessage(m, unit->PosHistory[unit->PosHistoryIndex & 1], UnitIndex(unit));
  queueMessage(m);
}

void SendTimeSync(NetRings*) {
  if (!networkGame()) return;
  uint8_t* m = newMessage(NETMSG_TIMESYNC, 8);
  if (!m) return;
  put32(m + 4, static_cast<uint32_t>(_Timing[TIM_MISSION_TIME]));
  queueMessage(m);
}

void SendShotMsg(int shooter, int slot, int ammunition, int32_t target) {
  if (!networkGame() || !unitInRange(shooter) || slot < 0 || slot > 4) return;
  uint8_t* m = newMessage(NETMSG_SHOT, 24);
  if (!m) return;
  m[4] = static_cast<uint8_t>(shooter);
  m[5] = static_cast<uint8_t>(slot);
  m[6] = static_cast<uint8_t>(ammunition);
  // The record number in bits 8-15 means nothing to the receiver, so it is cleared and the aim
  // itself is sent. For 0x80000200 the word becomes 0x80000000 and the aim comes from record 2.
  put32(m + 8, static_cast<uint32_t>(target) & ~0x00FFFF00u);
  // The top bit says that the order refers to an aim record. Without it, or with a record number
  // of 6 or more, the three aim values stay zero.
  if (target & static_cast<int32_t>(0x80000000u)) {
    const int r = (target >> 8) & 0xFF;
    if (r < 6)
      for (int k = 0; k < 3; ++k) put32(m + 12 + 4 * k, static_cast<uint32_t>(_Unit[shooter].AimRecord[k][r]));
  }
  queueMessage(m);
}

void SendSpottingMsg(int unit, int other, int event) {
  if (!networkGame() || _mg.MultiPlayerNoSpotting) return;
  uint8_t* m = newMessage(NETMSG_SPOTTING, 8);
  if (!m) return;
  m[4] = static_cast<uint8_t>(unit);
  m[5] = static_cast<uint8_t>(other);
  m[6] = static_cast<uint8_t>(event);
  queueMessage(m);
}

// There is no test for a network game here; queueMessage frees the block when the player is not
// connected.
void SendMissionGoalMsg(int goal, int state) {
  uint8_t* m = newMessage(NETMSG_MISSIONGOAL, 6);
  if (!m) return;
  m[4] = static_cast<uint8_t>(goal);
  m[5] = static_cast<uint8_t>(state);
  queueMessage(m);
}

void SendDamageStatusMsg(int unit, int causingUnit, const int32_t* damage) {
  if (!unitInRange(unit)) return;
  uint8_t* m = newMessage(NETMSG_DAMAGESTATUS, 20);
  if (!m) return;
  if (damage) {
    for (int k = 0; k < 3; ++k) put32(m + 4 + 4 * k, static_cast<uint32_t>(damage[k]));
    // The status is read from the unit, so QueuedEffect has to be set before this call. A causing
    // unit of -1 is stored as 0xFF.
    put16(m + 16, static_cast<uint32_t>(_Unit[unit].QueuedEffect) & 0xFFFF);
    m[19] = static_cast<uint8_t>(causingUnit);
  } else {
    put16(m + 16, 0x200);
  }
  m[18] = static_cast<uint8_t>(unit);
  queueMessage(m);
}

void SendMultiPlayerGoal(int32_t flags) {
  // Kept before the block is requested, so the host acts on its own flags at the next check even
  // when no message could be built.
  KeepSentMultiPlayerGoal(flags);
  uint8_t* m = newMessage(NETMSG_MPGOAL, 8);
  if (!m) return;
  put32(m + 4, static_cast<uint32_t>(flags));
  queueMessage(m);
}

void SendRespawnMsg(int platoon) {
  if (platoon < 0 || platoon >= MAXPLATOON) return;
  // The local platoon is restored first, and this happens even if the message then fails.
  RestorePlatoonFromSave(platoon);
  uint8_t* m = newMessage(NETMSG_RESPAWN, 8);
  if (!m) return;
  put32(m + 4, static_cast<uint32_t>(platoon));
  queueMessage(m);
}

// Sends the impacts gathered so far as one message of at most 8 + 20 * 63 = 1268 bytes. The list
// is cleared whether or not the message went out, so no impact is sent twice.
void SendImpactMsg() {
  int n = _LocalImpact.Count;
  if (n < 0) n = 0;
  if (n > 63) n = 63;
  uint8_t* m = newMessage(NETMSG_IMPACT, 8 + 20 * n);
  if (m) {
    put32(m + 4, static_cast<uint32_t>(n));
    std::memcpy(m + 8, _LocalImpact.Impact, static_cast<size_t>(n) * sizeof(vxImpactMessage));
    queueMessage(m);
  }
  std::memset(&_LocalImpact, 0, sizeof _LocalImpact);
}

int _SendChatMsg(int target, const char* text) {
  const size_t length = text ? strnlen(text, kChatTextMax) : 0;
  // Eight bytes of head and target plus four spare ones: a text of 5 makes 17 bytes, and bytes 13
  // to 16 stay zero and end the text. A null text is sent as an empty one.
  uint8_t* m = newMessage(NETMSG_CHAT, static_cast<int>(length) + 12);
  if (!m) return 1;
  put32(m + 4, static_cast<uint32_t>(target));
  if (length) std::memcpy(m + 8, text, length);
  queueMessage(m);
  return 1;
}

// Reads the receive ring straight from Read to Write and then sets both to 0, unlike the send
// ring, which wraps. The lock is held until the indices are reset, so that a message added in
// between is not lost.
void ReceiveNetMessages(NetRings* rings) {
  NetRing& ring = rings->receive;
  pthread_mutex_lock(&gCriticalSection);
  const int end = ring.Write < 0 ? 0 : ring.Write > NET_RING_SIZE ? NET_RING_SIZE : ring.Write;
  for (int i = ring.Read < 0 ? 0 : ring.Read; i < end; ++i) {
    auto* m = static_cast<uint8_t*>(ring.Message[i]);
    ring.Message[i] = nullptr;
    if (!m) continue;
    const int length = get16(m + 2);
    // netlib checked the message; its length is read again before any body.
    if (NetCheckMessage(m, static_cast<size_t>(length)) != NET_OK) {
      // Sorts the failure: an unknown or unsupported type counts as unhandled, while a known type
      // must have failed on its length and is refused.
      const int type = get16(m) & 63;
      if (type == 0 || type == NETMSG_DAMAGEBITS || type > NETMSG_CHAT) ++g_counts.unhandled;
      else refuse("Message length", length);
      _Netfree(m);
      continue;
    }
    const int type = get16(m) & 63;
    const int sender = (get16(m) >> 6) & 63;
    // A message that passes the check renews its sender's time limit whatever its type.
    // UpdateNetTimeouts counts this value down.
    if (sender < NET_MAX_PLAYERS) arrPlayerInfo[sender].TimeOut = _ai.NetTimeOut;
    NetTrafficCount.received[type] += length;
    if (applyMessage(m, length)) ++g_counts.handled;
    else ++g_counts.unhandled;
    _Netfree(m);
  }
  ring.Read = ring.Write = 0;
  pthread_mutex_unlock(&gCriticalSection);
}

// The first call only sets the starting point for the timing. Later ones add the time spent
// sending and the gap from the end of the previous flush to the start of this one.
void FlushNetMessages() {
  const int64_t before = plat::perfCounter();
  const int me = arrPlayerMyIndex;
  if (me >= 0 && me < NET_MAX_PLAYERS && arrPlayerInfo[me].PlayerId) _DPSend();
  const int64_t after = plat::perfCounter();
  if (!g_flushedOnce) {
    g_flushedOnce = true;
    g_sendTime = g_betweenFlushes = 0;
  } else {
    g_sendTime += after - before;
    g_betweenFlushes += before - g_lastFlush;
  }
  int a, b, c, d;
  _GetMessageQueue(&a, &b, &c, &d);
  g_lastFlush = after;
}

void UpdateNetTimeouts() {
  const int32_t step = _Timing[TIM_STEP];
  for (int i = 0; i < NET_MAX_PLAYERS; ++i) {
    NetPlayerInfo& p = arrPlayerInfo[i];
    if (p.State == 1) {
      // The host watches the other players and a client watches only the host.
      const bool watched = _GameType == GAME_HOST ? i != arrPlayerMyIndex && !p.IsHost : p.IsHost != 0;
      if (watched) {
        p.TimeOut -= step;
        if (p.TimeOut < 0) {
          // The host removes a silent player. A client marks the host with state 3, which the next
          // pass announces, since the branches exclude each other.
          if (_GameType == GAME_HOST) _RemovePlayer(p.PlayerId);
          else p.State = 3;
        }
      }
    } else if (p.State == 2 || p.State == 3) {
      if (p.IsHost) {
        SendGameMessage(6, 0, 480, 0);
        // Stop makes localPlayerConnected false on a client, so after losing the host it queues
        // nothing more.
        _mChatMsg.Stop = 1;
      } else {
        const char* name = playerName(i);
        SendGameMessage(6, 0, 482, 0, static_cast<int>(plat::arenaOffset(name)));
      }
      // State 4 keeps the loss from being announced again on the next pass.
      p.State = 4;
    }
    _mg.PlayerState[i] = p.State;
  }
}

// Decides which machine runs each unit. In a network game 0 is the player's own unit and 1 another
// unit run here, while bit 2 marks units run elsewhere: applyUnit takes positions for those, and
// UpdateRespawnTimer leaves them alone. Unit states must be set first, as empty slots are skipped.
void InitUnitControlBytes() {
  if (!_Unit) return;
  const bool network = networkGame();
  for (int i = 0; i < MAXUNIT; ++i) {
    TUnit& u = _Unit[i];
    if (!network) {
      u.ControlFlags = 8;
      continue;
    }
    if (u.State == 0) continue;
    if (u.PlayerUnit && u.PlayerPlatoonMember) u.ControlFlags = 0;
    else if (u.PlayerPlatoonMember) u.ControlFlags = 1;
    else {
      // A platoon with NetFlag is run by the host, so its units get 1 there and 3 on a client.
      // Units of the remaining platoons get 2 on both.
      const bool flag = _Platoon && u.Platoon < MAXPLATOON && _Platoon[u.Platoon].NetFlag;
      if (_GameType == GAME_HOST) u.ControlFlags = flag ? 1 : 2;
      else u.ControlFlags = flag ? 3 : 2;
    }
  }
}
