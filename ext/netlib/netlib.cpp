// The network session library over ENet. One machine hosts, the others join
// it; every game message goes to the host, which relays it unchanged to the
// other clients. A thread of its own services ENet and fills the AI library's
// receive ring under gCriticalSection; every packet is checked first.
//
// Settings ([Session] of the settings file; without the file there is no
// session): Role ("Host" or "Client"),
// Address (host's address, default 127.0.0.1), Port (default 24610; 0 lets
// the host take a free one), Players (expected players, host included,
// default 2), Name, JoinTimeout (seconds, default 60).
//
// Channel 0 carries game messages (see NetCheckMessage), channel 1 the
// session packets below, all little-endian:
//   kind 1 Welcome   (host -> client, 3 bytes): +1 your slot, +2 players expected
//   kind 2 Info      (host -> clients, 64 bytes): +1 slot, +2 state, +3 host flag,
//                    +4 int32 player id, +8 name[56] with its NUL
//   kind 3 Hello     (client -> host, 57 bytes): +1 name[56] with its NUL
//   kind 4 AllJoined (host -> clients, 1 byte)
//   kind 5 Ready     (client -> host, 1 byte)
//   kind 6 Start     (host -> clients, 1 byte)
#include "netlib.h"

#include <enet/enet.h>
#include <unistd.h>

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>

#include "platform/Platform.h"

// Taken inside the session mutex by appendToRing; code holding this lock must not go on to call a
// function here that takes the session mutex, or the two threads can deadlock.
pthread_mutex_t gCriticalSection = PTHREAD_MUTEX_INITIALIZER;
NetPlayerInfo arrPlayerInfo[NET_MAX_PLAYERS];
int arrPlayerMyIndex = 0;
int bAllPlayerJoined = 0;
int bIsHost = 0;
int bDoStartGame = 0;
int bSessionFailed = 0;

namespace {

constexpr int kDefaultPort = 24610;
constexpr int kChannels = 2;
constexpr uint8_t kGameChannel = 0, kSessionChannel = 1;
constexpr int kNameSize = 56;
constexpr int kChatTextCap = 239;

enum SessionKind : uint8_t { kWelcome = 1, kInfo = 2, kHello = 3, kAllJoined = 4, kReady = 5, kStart = 6 };
// Indexed by kind, with entry 0 as filler; onReceive demands an exact match, so the handlers can
// read their fields without checking sizes again.
constexpr size_t kSessionLength[7] = {0, 3, 64, 57, 1, 1, 1};

// Fixed lengths by message type; 0: checked by its own rule (Impact, Chat), -1: refused.
constexpr int kTypeLength[12] = {-1, 16, 8, 24, 8, 6, -1, 20, 8, 8, 0, 0};

struct Settings {
  bool host = true;
  std::string address = "127.0.0.1";
  int port = kDefaultPort;
  int players = 2;
  std::string name = "Player";
  int joinTimeout = 60;
};

// Everything one session owns. It is created by _InitDPBR and deleted by _DestroyDPBR, and the
// thread must be joined before deletion, since destroying a joinable std::thread ends the program.
struct Session {
  ENetHost* host = nullptr;
  ENetPeer* server = nullptr;        // client: the host
  // Slot 0 is the host itself and has no peer, so its entry stays null.
  ENetPeer* peerOfSlot[NET_MAX_PLAYERS] = {};  // host: the client of each slot
  bool ready[NET_MAX_PLAYERS] = {};
  Settings settings;
  // Both rings belong to the caller of _ReInitConnection; until it is called, received messages
  // are dropped and _DPSend sends nothing.
  NetRing* receive = nullptr;
  NetRing* send = nullptr;
  std::thread thread;
  std::atomic<bool> running{false};
  std::mutex mutex;  // guards ENet and everything below; taken before gCriticalSection
  bool noMorePlayers = false;
  bool allJoinedSent = false;
  bool startSent = false;
  bool welcomed = false;
  bool helloSent = false;
  uint32_t startTick = 0;
  NetStats stats{};
  int boundPort = 0;
};

Session* g_session = nullptr;
bool g_enetReady = false;

__attribute__((format(printf, 1, 2))) void logLine(const char* fmt, ...) {
  va_list args;
  va_start(args, fmt);
  std::fprintf(stderr, "netlib: ");
  std::vfprintf(stderr, fmt, args);
  std::fputc('\n', stderr);
  va_end(args);
}

std::string settingsFile() {
  // A variable that is set but empty counts as unset.
  const char* named = std::getenv(kNetSettingsVariable);
  return named && *named ? std::string(named) : plat::programDir() + "netlib.ini";
}

// Numbers out of range fall back to the default instead of the nearest limit: port 70000 becomes
// 24610 and 0 players becomes 2. Any role other than "Client", in either case, makes a host.
Settings readSettings(const std::string& file) {
  Settings s;
  char text[256];
  plat::iniGetString("Session", "Role", "Host", text, sizeof text, file.c_str());
  s.host = strcasecmp(text, "Client") != 0;
  plat::iniGetString("Session", "Address", "127.0.0.1", text, sizeof text, file.c_str());
  s.address = text;
  s.port = static_cast<int>(plat::iniGetInt("Session", "Port", kDefaultPort, file.c_str()));
  if (s.port < 0 || s.port > 65535) s.port = kDefaultPort;
  s.players = static_cast<int>(plat::iniGetInt("Session", "Players", 2, file.c_str()));
  if (s.players < 1 || s.players > NET_MAX_PLAYERS) s.players = 2;
  plat::iniGetString("Session", "Name", "Player", text, sizeof text, file.c_str());
  s.name = text;
  s.joinTimeout = static_cast<int>(plat::iniGetInt("Session", "JoinTimeout", 60, file.c_str()));
  if (s.joinTimeout <= 0 || s.joinTimeout > 3600) s.joinTimeout = 60;
  return s;
}

// Reads at most size bytes, so the source may lack a NUL. Clearing the field and copying at most
// its size less one keeps the stored name terminated.
void setName(NetPlayerInfo& p, const char* name, size_t size) {
  std::memset(p.Name, 0, sizeof p.Name);
  std::memcpy(p.Name, name, strnlen(name, std::min(size, sizeof p.Name - 1)));
}

// Callers hold the session mutex. A null peer is skipped, which lets the broadcast loops run over
// empty slots.
void sendPacket(ENetPeer* peer, uint8_t channel, const void* data, size_t size) {
  if (!peer) return;
  ENetPacket* packet = enet_packet_create(data, size, ENET_PACKET_FLAG_RELIABLE);
  // ENet takes over the packet only when the send succeeds; otherwise it has to be destroyed here.
  if (enet_peer_send(peer, channel, packet) != 0) enet_packet_destroy(packet);
  else ++g_session->stats.sentPackets;
}

void sendInfo(ENetPeer* peer, int slot) {
  const NetPlayerInfo& p = arrPlayerInfo[slot];
  // The rest of the array is zero and at most 55 name bytes are copied, so byte 63 is the NUL that
  // clientOnSession insists on.
  uint8_t b[64] = {kInfo, static_cast<uint8_t>(slot), p.State, static_cast<uint8_t>(p.IsHost ? 1 : 0)};
  std::memcpy(b + 4, &p.PlayerId, 4);
  std::memcpy(b + 8, p.Name, strnlen(p.Name, kNameSize - 1));
  sendPacket(peer, kSessionChannel, b, sizeof b);
}

void broadcastSession(const void* data, size_t size) {
  for (ENetPeer* peer : g_session->peerOfSlot) sendPacket(peer, kSessionChannel, data, size);
}

void broadcastAllInfo() {
  for (int slot = 0; slot < NET_MAX_PLAYERS; ++slot)
    if (arrPlayerInfo[slot].PlayerId)
      for (ENetPeer* peer : g_session->peerOfSlot) sendInfo(peer, slot);
}

// The peer must not be null, because an empty slot would match it.
int slotOfPeer(const ENetPeer* peer) {
  for (int s = 0; s < NET_MAX_PLAYERS; ++s)
    if (g_session->peerOfSlot[s] == peer) return s;
  return -1;
}

// The host's own record counts too, as the Players setting includes it. Players in a leaving state
// don't.
int connectedPlayers() {
  int n = 0;
  for (const NetPlayerInfo& p : arrPlayerInfo)
    if (p.PlayerId && p.State == 1) ++n;
  return n;
}

// Appends a copy of a checked message to the receive ring; a full ring drops it.
void appendToRing(const uint8_t* data, size_t size) {
  Session& s = *g_session;
  pthread_mutex_lock(&gCriticalSection);
  // Write only grows here and isn't wrapped, so the ring counts as full once it reaches the end. A
  // missing ring is counted under the same reason.
  if (!s.receive || s.receive->Write < 0 || s.receive->Write >= NET_RING_SIZE) {
    pthread_mutex_unlock(&gCriticalSection);
    ++s.stats.refused[NET_RING_FULL];
    return;
  }
  // The message needs its own block because serviceLoop destroys the packet as soon as onReceive
  // returns.
  void* block = _Netmalloc(static_cast<int>(size));
  std::memcpy(block, data, size);
  s.receive->Message[s.receive->Write++] = block;
  pthread_mutex_unlock(&gCriticalSection);
  // Index NET_OK of the refusal counters holds the accepted messages.
  ++s.stats.refused[NET_OK];
}

// Checks a packet, and on the host also stamps and relays it, before it goes into the local
// receive ring. It runs on the service thread with the session mutex held.
void onGameMessage(ENetPeer* from, const uint8_t* data, size_t size) {
  Session& s = *g_session;
  const NetRefusal why = NetCheckMessage(data, size);
  if (why != NET_OK) {
    // Every refusal is counted, but only the first for each reason is logged, so a stream of bad
    // packets can't flood the output.
    if (s.stats.refused[why]++ == 0) logLine("refused a message (reason %d)", static_cast<int>(why));
    return;
  }
  // The packet's bytes are const, and the sender bits may have to change. NetCheckMessage has
  // already limited size to NET_MESSAGE_CAP.
  uint8_t copy[NET_MESSAGE_CAP];
  std::memcpy(copy, data, size);
  if (bIsHost) {
    const int slot = slotOfPeer(from);
    if (slot < 0 || arrPlayerInfo[slot].State != 1) {
      ++s.stats.refused[NET_SESSION];
      return;
    }
    // The sender is the peer itself, whatever the packet says.
    const uint16_t head = static_cast<uint16_t>((copy[0] | copy[1] << 8) & ~0x0FC0) | static_cast<uint16_t>(slot << 6);
    // Bits 6 to 11 of the head hold the sender's slot. A head of 0x1045 from slot 3 is cleared to
    // 0x1005 and becomes 0x10C5, sent as bytes C5 10; the type in the low six bits is untouched.
    copy[0] = static_cast<uint8_t>(head);
    copy[1] = static_cast<uint8_t>(head >> 8);
    for (ENetPeer* peer : s.peerOfSlot)
      if (peer && peer != from) {
        sendPacket(peer, kGameChannel, copy, size);
        // Counts once per receiving client, so a message passed on to two others adds 2.
        ++s.stats.relayed;
      }
  }
  appendToRing(copy, size);
}

void hostOnSession(ENetPeer* from, const uint8_t* data, size_t size) {
  Session& s = *g_session;
  const int slot = slotOfPeer(from);
  if (slot < 0) return;
  if (data[0] == kHello) {
    if (data[kNameSize] != 0) {  // the name must end inside its field
      ++s.stats.refused[NET_SESSION];
      return;
    }
    setName(arrPlayerInfo[slot], reinterpret_cast<const char*>(data + 1), kNameSize);
    // Everyone gets the full table again, including the sender, which is how the new name reaches
    // the clients.
    broadcastAllInfo();
  } else if (data[0] == kReady) {
    s.ready[slot] = true;
  } else {
    ++s.stats.refused[NET_SESSION];
  }
}

void clientOnSession(const uint8_t* data, size_t size) {
  Session& s = *g_session;
  // Accepted packets return from their case; a break leads to the refusal count at the end.
  switch (data[0]) {
    case kWelcome: {
      const int slot = data[1];
      // Slot 0 belongs to the host, so a Welcome can't assign it.
      if (slot <= 0 || slot >= NET_MAX_PLAYERS) break;
      arrPlayerMyIndex = slot;
      NetPlayerInfo& me = arrPlayerInfo[slot];
      setName(me, s.settings.name.c_str(), s.settings.name.size() + 1);
      me.PlayerId = slot + 1;
      me.State = 1;
      s.welcomed = true;
      return;
    }
    case kInfo: {
      const int slot = data[1];
      if (slot >= NET_MAX_PLAYERS || data[63] != 0 || data[2] > 4) break;
      NetPlayerInfo& p = arrPlayerInfo[slot];
      setName(p, reinterpret_cast<const char*>(data + 8), kNameSize);
      std::memcpy(&p.PlayerId, data + 4, 4);
      // A record's id is either 0 for empty or its slot plus 1; other values are forced to fit.
      if (p.PlayerId != 0 && p.PlayerId != slot + 1) p.PlayerId = slot + 1;
      // A leaving state is the AI library's to advance; never take it back.
      if (p.State < 2 || data[2] >= 2) p.State = data[2];
      p.IsHost = data[3] ? 1 : 0;
      return;
    }
    case kAllJoined: bAllPlayerJoined = 1; return;
    case kStart: bDoStartGame = 1; return;
    default: break;
  }
  ++s.stats.refused[NET_SESSION];
}

void onConnect(ENetPeer* peer) {
  Session& s = *g_session;
  if (!bIsHost) return;  // the client learns its slot from the Welcome
  int slot = -1;
  // A player who left keeps the PlayerId in the record, so the slot isn't given to a newcomer.
  // With Players set to 4, slots 1 to 3 can be filled.
  for (int i = 1; i < s.settings.players && i < NET_MAX_PLAYERS; ++i)
    if (!s.peerOfSlot[i] && !arrPlayerInfo[i].PlayerId) {
      slot = i;
      break;
    }
  if (slot < 0 || s.noMorePlayers) {
    enet_peer_disconnect_now(peer, 0);
    return;
  }
  s.peerOfSlot[slot] = peer;
  NetPlayerInfo& p = arrPlayerInfo[slot];
  std::memset(&p, 0, sizeof p);
  p.PlayerId = slot + 1;
  p.State = 1;
  // Welcome and the records after it are reliable packets on one channel, so the client receives
  // them in this order.
  const uint8_t welcome[3] = {kWelcome, static_cast<uint8_t>(slot), static_cast<uint8_t>(s.settings.players)};
  sendPacket(peer, kSessionChannel, welcome, sizeof welcome);
  broadcastAllInfo();
}

// The host marks the player as leaving and tells the others. A client loses its only link, so it
// marks the host's record, and the session fails if not everyone had joined yet.
void onDisconnect(ENetPeer* peer) {
  Session& s = *g_session;
  if (bIsHost) {
    const int slot = slotOfPeer(peer);
    if (slot < 0) return;
    s.peerOfSlot[slot] = nullptr;
    s.ready[slot] = false;
    if (arrPlayerInfo[slot].State == 1) arrPlayerInfo[slot].State = 2;
    broadcastAllInfo();
  } else if (peer == s.server) {
    s.server = nullptr;
    for (NetPlayerInfo& p : arrPlayerInfo)
      if (p.IsHost && p.State == 1) p.State = 2;
    if (!bAllPlayerJoined) bSessionFailed = 1;
  }
}

void onReceive(ENetPeer* peer, uint8_t channel, const uint8_t* data, size_t size) {
  Session& s = *g_session;
  if (channel == kGameChannel) {
    onGameMessage(peer, data, size);
    return;
  }
  // The order matters: size is checked before the first byte is read, and the kind's range before
  // it indexes the length table.
  if (size == 0 || data[0] > kStart || data[0] == 0 || kSessionLength[data[0]] != size) {
    ++s.stats.refused[NET_SESSION];
    return;
  }
  if (bIsHost) hostOnSession(peer, data, size);
  else clientOnSession(data, size);
}

// Host: join and start bookkeeping after every service pass.
void hostProgress() {
  Session& s = *g_session;
  // With Players set to 1 the host alone is enough, and this passes on the first run.
  if (!s.allJoinedSent && connectedPlayers() >= s.settings.players) {
    s.allJoinedSent = true;
    const uint8_t b = kAllJoined;
    broadcastSession(&b, 1);
    bAllPlayerJoined = 1;
  }
  // Start goes out once, after _AIServerReady has set entry 0 and every client still connected in
  // state 1 has sent Ready. A client that left no longer holds it up.
  if (!s.startSent && s.ready[0]) {
    bool all = true;
    for (int i = 1; i < NET_MAX_PLAYERS; ++i)
      if (s.peerOfSlot[i] && arrPlayerInfo[i].State == 1 && !s.ready[i]) all = false;
    if (all) {
      s.startSent = true;
      const uint8_t b = kStart;
      broadcastSession(&b, 1);
      bDoStartGame = 1;
    }
  }
}

void checkJoinTime() {
  Session& s = *g_session;
  if (bAllPlayerJoined || bSessionFailed) return;
  if (plat::tickCount() - s.startTick > static_cast<uint32_t>(s.settings.joinTimeout) * 1000u) {
    bSessionFailed = 1;
    logLine("no full session after %d seconds", s.settings.joinTimeout);
  }
}

void serviceLoop() {
  Session& s = *g_session;
  while (s.running.load()) {
    bool busy = false;
    {
      // The lock covers one whole pass, so calls from the game wait until the pending events are
      // handled. The sleep comes after its release, giving those calls a chance to get in.
      std::lock_guard lock(s.mutex);
      ENetEvent ev;
      // A timeout of 0 only polls, so the lock isn't held while waiting for traffic.
      while (enet_host_service(s.host, &ev, 0) > 0) {
        busy = true;
        switch (ev.type) {
          case ENET_EVENT_TYPE_CONNECT: onConnect(ev.peer); break;
          case ENET_EVENT_TYPE_DISCONNECT: onDisconnect(ev.peer); break;
          case ENET_EVENT_TYPE_RECEIVE:
            onReceive(ev.peer, ev.channelID, ev.packet->data, ev.packet->dataLength);
            enet_packet_destroy(ev.packet);
            break;
          default: break;
        }
      }
      if (bIsHost) hostProgress();
      checkJoinTime();
      enet_host_flush(s.host);
    }
    if (!busy) ::usleep(1000);
  }
}

void resetPublicState() {
  std::memset(arrPlayerInfo, 0, sizeof arrPlayerInfo);
  arrPlayerMyIndex = 0;
  bAllPlayerJoined = bIsHost = bDoStartGame = bSessionFailed = 0;
}

}  // namespace

// Each check makes the next one possible: four bytes before the header is read, the header's
// length against the real size, then the type's own rule. A type 3 message, for example, must be
// 24 bytes long and say so in bytes 2 and 3.
NetRefusal NetCheckMessage(const uint8_t* data, size_t size) {
  if (!data || size < 4) return NET_SHORT;
  if (size > NET_MESSAGE_CAP) return NET_TOO_LONG;
  const unsigned head = data[0] | data[1] << 8;
  const size_t length = data[2] | data[3] << 8;
  if (length != size) return NET_LENGTH;
  const unsigned type = head & 63;
  if (type == 0 || type > 11 || kTypeLength[type] < 0) return NET_TYPE;
  if (kTypeLength[type] > 0) return static_cast<int>(size) == kTypeLength[type] ? NET_OK : NET_TYPE_LENGTH;
  // Type 10 carries a count and 20 bytes per entry: three entries need 8 + 60 = 68 bytes, and a
  // count of 0 needs exactly 8.
  if (type == 10) {
    if (size < 8) return NET_TYPE_LENGTH;
    int32_t n;
    std::memcpy(&n, data + 4, 4);
    if (n < 0 || n > 63 || size != 8 + 20 * static_cast<size_t>(n)) return NET_IMPACTS;
    return NET_OK;
  }
  // Chat: target word, text with its NUL, three bytes behind it.
  if (size < 12 || size > 12 + kChatTextCap) return size < 12 ? NET_TYPE_LENGTH : NET_TOO_LONG;
  return std::memchr(data + 8, 0, size - 8) ? NET_OK : NET_CHAT;
}

// Returns a copy made under the lock, or all zeros when there is no session.
NetStats NetSessionStats() {
  if (!g_session) return NetStats{};
  std::lock_guard lock(g_session->mutex);
  return g_session->stats;
}

int NetSessionPort() { return g_session ? g_session->boundPort : 0; }

int _InitDPBR(int, int) {
  if (g_session) _DestroyDPBR();
  // Done before anything can fail, so a failed start leaves an empty player table and no flags
  // set.
  resetPublicState();
  if (!g_enetReady) {
    if (enet_initialize() != 0) {
      logLine("ENet did not start");
      return 0;
    }
    g_enetReady = true;
  }
  const std::string file = settingsFile();
  if (!plat::fileExists(file)) {
    logLine("no session settings (%s)", file.c_str());
    return 0;
  }
  auto* s = new Session;
  s->settings = readSettings(file);
  ENetAddress address{};
  // A numeric address is tried first, then a name lookup. The host listens on this address; a
  // client connects to it.
  if (enet_address_set_host_ip(&address, s->settings.address.c_str()) != 0 &&
      enet_address_set_host(&address, s->settings.address.c_str()) != 0) {
    logLine("bad address %s", s->settings.address.c_str());
    delete s;
    return 0;
  }
  address.port = static_cast<enet_uint16>(s->settings.port);
  if (s->settings.host) {
    s->host = enet_host_create(&address, NET_MAX_PLAYERS, kChannels, 0, 0);
  } else {
    s->host = enet_host_create(nullptr, 1, kChannels, 0, 0);
  }
  if (!s->host) {
    logLine("cannot open a session on %s port %d", s->settings.address.c_str(), s->settings.port);
    delete s;
    return 0;
  }
  ENetAddress bound{};
  // With port 0 the system picks the port, so the real one has to be read back from the socket.
  if (enet_socket_get_address(s->host->socket, &bound) == 0) s->boundPort = bound.port;
  g_session = s;
  bIsHost = s->settings.host ? 1 : 0;
  if (s->settings.host) {
    NetPlayerInfo& me = arrPlayerInfo[0];
    setName(me, s->settings.name.c_str(), s->settings.name.size() + 1);
    me.PlayerId = 1;
    me.State = 1;
    me.IsHost = 1;
    arrPlayerMyIndex = 0;
  } else {
    // This only begins the connection. Its outcome arrives through the service thread, as a
    // Welcome, a disconnect event or the join timeout.
    s->server = enet_host_connect(s->host, &address, kChannels, 0);
    if (!s->server) {
      logLine("cannot reach %s port %d", s->settings.address.c_str(), s->settings.port);
      enet_host_destroy(s->host);
      delete s;
      g_session = nullptr;
      return 0;
    }
  }
  s->startTick = plat::tickCount();
  s->running = true;
  // Started last, because the loop uses g_session, the host and the start time from its first
  // pass.
  s->thread = std::thread(serviceLoop);
  return 1;
}

int _DestroyDPBR() {
  Session* s = g_session;
  if (!s) return 1;
  s->running = false;
  // The thread has to be finished before the host is torn down, since its loop uses both the host
  // and the session.
  if (s->thread.joinable()) s->thread.join();
  for (ENetPeer* peer : s->peerOfSlot)
    if (peer) enet_peer_disconnect_now(peer, 0);
  if (s->server) enet_peer_disconnect_now(s->server, 0);
  enet_host_flush(s->host);
  enet_host_destroy(s->host);
  g_session = nullptr;
  delete s;
  return 1;
}

int _ReInitConnection(NetRing* receive, NetRing* send, int) {
  if (!g_session) return 0;
  std::lock_guard lock(g_session->mutex);
  g_session->receive = receive;
  g_session->send = send;
  return 1;
}

// Meant to be called repeatedly: the result is the all-joined flag, and the Hello is sent on the
// first call after the Welcome and not again.
int _EnumSession() {
  if (!g_session) return 0;
  // A client says who it is once it has its slot; the host answers with the records.
  std::lock_guard lock(g_session->mutex);
  Session& s = *g_session;
  if (bIsHost || !s.server || !s.welcomed || s.helloSent) return bAllPlayerJoined;
  s.helloSent = true;
  uint8_t hello[57] = {kHello};
  std::memcpy(hello + 1, s.settings.name.c_str(), std::min<size_t>(s.settings.name.size(), kNameSize - 1));
  sendPacket(s.server, kSessionChannel, hello, sizeof hello);
  return bAllPlayerJoined;
}

int _DPSend() {
  if (!g_session) return 0;
  Session& s = *g_session;
  std::lock_guard lock(s.mutex);
  NetRing* ring = s.send;
  if (!ring) return 0;
  int sent = 0;
  while (ring->Read != ring->Write) {
    // Masking wraps the index only if NET_RING_SIZE is a power of two. Taken entries are cleared,
    // and null ones are skipped.
    const int i = ring->Read & (NET_RING_SIZE - 1);
    auto* m = static_cast<uint8_t*>(ring->Message[i]);
    ring->Message[i] = nullptr;
    ring->Read = (ring->Read + 1) & (NET_RING_SIZE - 1);
    if (!m) continue;
    // The size comes from the message's own header, so whoever fills the ring must have allocated
    // at least that many bytes.
    const size_t size = m[2] | m[3] << 8;
    if (NetCheckMessage(m, size) == NET_OK) {
      if (bIsHost) {
        for (ENetPeer* peer : s.peerOfSlot) sendPacket(peer, kGameChannel, m, size);
      } else {
        sendPacket(s.server, kGameChannel, m, size);
      }
      // Counts messages, not packets: one message from a host with three clients adds 1.
      ++sent;
    }
    // Refused messages are freed too. ENet copied the data when the packet was created, so the
    // block is no longer needed; it must come from _Netmalloc.
    _Netfree(m);
  }
  enet_host_flush(s.host);
  return sent;
}

int _GetMessageQueue(int* a, int* b, int* c, int* d) {
  const NetStats st = NetSessionStats();
  int64_t refused = 0;
  // Accepted messages are reported separately through NET_OK, so the sum of refusals starts at
  // index 1.
  for (int i = 1; i < NET_REFUSALS; ++i) refused += st.refused[i];
  const int values[4] = {static_cast<int>(st.sentPackets), static_cast<int>(st.refused[NET_OK]),
                         static_cast<int>(refused), static_cast<int>(st.relayed)};
  int* out[4] = {a, b, c, d};
  for (int i = 0; i < 4; ++i)
    if (out[i]) *out[i] = values[i];
  return 0;
}

int _RemovePlayer(int playerId) {
  if (!g_session || !bIsHost) return 0;
  Session& s = *g_session;
  std::lock_guard lock(s.mutex);
  const int slot = playerId - 1;
  if (slot <= 0 || slot >= NET_MAX_PLAYERS) return 0;
  // ENet raises no disconnect event for this call, so onDisconnect won't run and the slot and
  // record are updated here. Slot 0, the host, can't be removed.
  if (s.peerOfSlot[slot]) enet_peer_disconnect_now(s.peerOfSlot[slot], 0);
  s.peerOfSlot[slot] = nullptr;
  if (arrPlayerInfo[slot].State == 1) arrPlayerInfo[slot].State = 2;
  broadcastAllInfo();
  return 1;
}

// Blocks come back zeroed, and a size of 0 or less gives null.
void* _Netmalloc(int size) { return size > 0 ? std::calloc(1, static_cast<size_t>(size)) : nullptr; }
void _Netfree(void* block) { std::free(block); }

// The client's half of the start handshake; hostOnSession records it and hostProgress acts on it.
// On the host it returns 0, where _AIServerReady is the counterpart.
int _AIReady() {
  if (!g_session || bIsHost) return 0;
  std::lock_guard lock(g_session->mutex);
  const uint8_t b = kReady;
  sendPacket(g_session->server, kSessionChannel, &b, 1);
  enet_host_flush(g_session->host);
  return 1;
}

int _AIServerReady() {
  if (!g_session || !bIsHost) return 0;
  std::lock_guard lock(g_session->mutex);
  // Nothing is sent from here; the service thread's next hostProgress sees the flag.
  g_session->ready[0] = true;
  return 1;
}

int _SessionNoMorePlayer(int flag) {
  if (!g_session) return 0;
  std::lock_guard lock(g_session->mutex);
  // onConnect reads this and turns newcomers away while it is set; players already in stay, and
  // passing 0 admits new ones again.
  g_session->noMorePlayers = flag != 0;
  return 1;
}
