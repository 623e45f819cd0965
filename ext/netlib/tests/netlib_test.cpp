// The session library against a raw ENet peer on 127.0.0.1: joining, the
// ready exchange, relaying, lost peers, and a rogue peer whose bad packets
// must all be refused and counted without touching the receive ring.
#include <enet/enet.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include <chrono>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "ext/netlib/netlib.h"
#include "platform/Platform.h"
#include "testsupport/TestSupport.h"

namespace {

using Bytes = std::vector<uint8_t>;

// The head is two little-endian 16-bit words: first the type in bits 0 to 5, the sender's slot in
// bits 6 to 11 and a value from bit 12 up, then the whole length in bytes. message(4, 8, 9) gives
// 4 | 576 | 12288 = 0x3244, so the packet starts 44 32 08 00.
Bytes message(int type, int length, int sender = 0) {
  Bytes m(static_cast<size_t>(length), 0);
  const int head = type | sender << 6 | (type == 1 ? 2 : 3) << 12;
  m[0] = static_cast<uint8_t>(head);
  m[1] = static_cast<uint8_t>(head >> 8);
  m[2] = static_cast<uint8_t>(length);
  m[3] = static_cast<uint8_t>(length >> 8);
  return m;
}

// The count at byte 4 and the number of 20-byte records are set separately, so that a test can
// make them disagree: impacts(3, 2) is 48 bytes long where three records would need 68.
// impacts(63, 63) is exactly NET_MESSAGE_CAP, 1268 bytes.
Bytes impacts(int32_t n, int records) {
  Bytes m = message(10, 8 + 20 * records);
  std::memcpy(m.data() + 4, &n, 4);
  return m;
}

// Text starts at byte 8 and the length leaves four zero bytes after it, so the NUL comes from the
// zero fill: "hello" makes 17 bytes. Without the NUL, everything from byte 8 on becomes 'x', the
// text included.
Bytes chat(const std::string& text, bool withNul) {
  Bytes m = message(11, static_cast<int>(text.size()) + 12);
  std::memcpy(m.data() + 8, text.data(), text.size());
  if (!withNul) std::memset(m.data() + 8, 'x', m.size() - 8);
  return m;
}

// Tries every 5 ms, 600 times by default, and looks once more after the last sleep. The time spent
// in done comes on top, so the real wait can be longer than ms.
bool waitFor(const std::function<bool()>& done, int ms = 3000) {
  for (int i = 0; i < ms / 5; ++i) {
    if (done()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return done();
}

// A settings file in a scratch folder, named through the environment.
struct SessionSettings {
  testsupport::ScratchDir dir{"netlib"};
  SessionSettings(const std::string& role, int port, int players, int joinTimeout = 30) {
    const std::string file = dir.file("netlib.ini");
    plat::iniWriteString("Session", "Role", role.c_str(), file.c_str());
    plat::iniWriteString("Session", "Address", "127.0.0.1", file.c_str());
    plat::iniWriteString("Session", "Port", std::to_string(port).c_str(), file.c_str());
    plat::iniWriteString("Session", "Players", std::to_string(players).c_str(), file.c_str());
    plat::iniWriteString("Session", "Name", role.c_str(), file.c_str());
    plat::iniWriteString("Session", "JoinTimeout", std::to_string(joinTimeout).c_str(), file.c_str());
    setenv(kNetSettingsVariable, file.c_str(), 1);
  }
  ~SessionSettings() { unsetenv(kNetSettingsVariable); }
};

// A peer that speaks raw ENet: the other side of the library under test.
struct RawPeer {
  ENetHost* host = nullptr;
  ENetPeer* peer = nullptr;
  std::vector<std::pair<int, Bytes>> received;  // (channel, bytes)
  bool disconnected = false;

  RawPeer() { enet_initialize(); }
  // The peer lives inside the host's memory, so the goodbye has to go out before the host is
  // destroyed.
  ~RawPeer() {
    if (peer) enet_peer_disconnect_now(peer, 0);
    if (host) enet_host_destroy(host);
  }
  bool connect(int port) {
    host = enet_host_create(nullptr, 1, 2, 0, 0);
    ENetAddress a{};
    enet_address_set_host_ip(&a, "127.0.0.1");
    a.port = static_cast<enet_uint16>(port);
    peer = enet_host_connect(host, &a, 2, 0);
    return pumpUntil([&] { return peer && peer->state == ENET_PEER_STATE_CONNECTED; });
  }
  bool listen(int& port) {
    ENetAddress a{};
    enet_address_set_host_ip(&a, "127.0.0.1");
    a.port = 0;
    host = enet_host_create(&a, 4, 2, 0, 0);
    ENetAddress bound{};
    enet_socket_get_address(host->socket, &bound);
    port = bound.port;
    return host != nullptr;
  }
  // Handles events until 1 ms passes without one. A listening peer learns its partner only here,
  // from the connect event, so send must wait for that. A received packet belongs to the receiver,
  // hence the copy and then the destroy.
  void pump() {
    ENetEvent ev;
    while (enet_host_service(host, &ev, 1) > 0) {
      if (ev.type == ENET_EVENT_TYPE_CONNECT) peer = ev.peer;
      if (ev.type == ENET_EVENT_TYPE_DISCONNECT) disconnected = true;
      if (ev.type == ENET_EVENT_TYPE_RECEIVE) {
        received.emplace_back(ev.channelID, Bytes(ev.packet->data, ev.packet->data + ev.packet->dataLength));
        enet_packet_destroy(ev.packet);
      }
    }
  }
  bool pumpUntil(const std::function<bool()>& done, int ms = 3000) {
    return waitFor([&] {
      pump();
      return done();
    }, ms);
  }
  void send(int channel, const Bytes& b) {
    enet_peer_send(peer, static_cast<uint8_t>(channel), enet_packet_create(b.data(), b.size(), ENET_PACKET_FLAG_RELIABLE));
    // Puts the packet on the wire at once; otherwise it would wait for the next pump, and some
    // tests wait without pumping.
    enet_host_flush(host);
  }
  // Compares only the first byte: the kind on channel 1, the type with the sender's two low bits
  // on channel 0. Nothing is taken out of received, so a match may be from earlier in the test.
  bool got(int channel, uint8_t first) const {
    for (const auto& [c, b] : received)
      if (c == channel && !b.empty() && b[0] == first) return true;
    return false;
  }
};

NetRing g_receive, g_send;

int ringCount() {
  pthread_mutex_lock(&gCriticalSection);
  const int n = g_receive.Write - g_receive.Read;
  pthread_mutex_unlock(&gCriticalSection);
  return n;
}

void drainRing() {
  pthread_mutex_lock(&gCriticalSection);
  for (int i = g_receive.Read; i < g_receive.Write; ++i) _Netfree(g_receive.Message[i]);
  g_receive.Read = g_receive.Write = 0;
  pthread_mutex_unlock(&gCriticalSection);
}

// A host of the library with one raw client joined and greeted.
struct HostWithClient : ::testing::Test {
  SessionSettings settings{"Host", 0, 2};
  RawPeer client;
  void SetUp() override {
    g_receive = g_send = NetRing{};
    ASSERT_EQ(_InitDPBR(0, 0), 1);
    _ReInitConnection(&g_receive, &g_send, 1);
    ASSERT_TRUE(client.connect(NetSessionPort()));
    ASSERT_TRUE(client.pumpUntil([&] { return client.got(1, 1) && bAllPlayerJoined; }));
  }
  void TearDown() override {
    // The session ends first, so nothing is appended to the ring while it is drained or
    // afterwards.
    _DestroyDPBR();
    drainRing();
  }
};

TEST(NetCheckMessage, RefusesEveryMalformedMessage) {
  Bytes wrongLength = message(1, 16);
  wrongLength[2] = 15;
  // The head's length, 1269, agrees with the packet, so the length check cannot be what refuses
  // it. The size is also wrong for type 1, so expecting NET_TOO_LONG fixes the cap as the earlier
  // check.
  Bytes tooLong = message(1, NET_MESSAGE_CAP + 1);
  struct Case {
    const char* name;
    Bytes bytes;
    NetRefusal expected;
  } cases[] = {
      {"unit", message(1, 16), NET_OK},
      {"time sync", message(2, 8), NET_OK},
      {"shot", message(3, 24), NET_OK},
      {"spotting", message(4, 8), NET_OK},
      {"goal", message(5, 6), NET_OK},
      {"damage", message(7, 20), NET_OK},
      {"mp goal", message(8, 8), NET_OK},
      {"respawn", message(9, 8), NET_OK},
      {"no impacts", impacts(0, 0), NET_OK},
      {"63 impacts", impacts(63, 63), NET_OK},
      {"chat", chat("hello", true), NET_OK},
      {"short", Bytes{1, 0, 3}, NET_SHORT},
      {"head length differs", wrongLength, NET_LENGTH},
      {"over the cap", tooLong, NET_TOO_LONG},
      {"type 0", message(0, 8), NET_TYPE},
      {"type 6", message(6, 8), NET_TYPE},
      {"type 12", message(12, 8), NET_TYPE},
      {"unit of 20 bytes", message(1, 20), NET_TYPE_LENGTH},
      {"shot of 16 bytes", message(3, 16), NET_TYPE_LENGTH},
      {"impact count -1", impacts(-1, 0), NET_IMPACTS},
      {"impact count 100", impacts(100, 2), NET_IMPACTS},
      {"impact count mismatched", impacts(3, 2), NET_IMPACTS},
      {"chat without NUL", chat("hello", false), NET_CHAT},
      {"chat too short", message(11, 10), NET_TYPE_LENGTH},
  };
  for (const Case& c : cases) EXPECT_EQ(NetCheckMessage(c.bytes.data(), c.bytes.size()), c.expected) << c.name;
}

TEST_F(HostWithClient, JoinsAndStartsOnceEveryoneIsReady) {
  EXPECT_EQ(bIsHost, 1);
  // Ids are the slot plus one, which keeps 0 free for an unconnected record: slot 1 holds player
  // 2.
  EXPECT_EQ(arrPlayerInfo[1].PlayerId, 2);
  EXPECT_EQ(arrPlayerInfo[1].State, 1);
  EXPECT_EQ(arrPlayerInfo[0].IsHost, 1);
  ASSERT_TRUE(client.pumpUntil([&] { return client.got(1, 4); })) << "all-joined";
  // The start needs both sides: the host's own ready here and kind 5 from the client below. Only
  // then is the flag set and kind 6 sent.
  _AIServerReady();
  client.pump();
  EXPECT_EQ(bDoStartGame, 0) << "the client is not ready yet";
  client.send(1, Bytes{5});
  ASSERT_TRUE(client.pumpUntil([&] { return bDoStartGame == 1 && client.got(1, 6); }));
}

TEST_F(HostWithClient, DeliversAndSendsMessagesWithTheSendersOwnSlot) {
  Bytes spoofed = message(4, 8, 9);  // claims slot 9
  spoofed[4] = 3;
  client.send(0, spoofed);
  ASSERT_TRUE(waitFor([] { return ringCount() == 1; }));
  const auto* m = static_cast<const uint8_t*>(g_receive.Message[0]);
  // Takes bits 6 to 11 of the head. The head as sent, 0x3244, would give 201 & 63 = 9; the
  // expected 1 is the slot of the connection it came in on, while the payload byte stays as sent.
  EXPECT_EQ((m[0] | m[1] << 8) >> 6 & 63, 1);
  EXPECT_EQ(m[4], 3);
  // The host's own messages go out through the send ring.
  auto* out = static_cast<uint8_t*>(_Netmalloc(8));
  const Bytes ts = message(2, 8);
  std::memcpy(out, ts.data(), 8);
  g_send.Message[0] = out;
  // The caller fills the slot and then moves Write; after _DPSend, Read has caught up with it.
  g_send.Write = 1;
  EXPECT_EQ(_DPSend(), 1);
  EXPECT_EQ(g_send.Read, 1);
  ASSERT_TRUE(client.pumpUntil([&] { return client.got(0, ts[0]); }));
}

TEST_F(HostWithClient, RoguePacketsAreRefusedAndCounted) {
  Bytes wrongLength = message(1, 16);
  wrongLength[2] = 12;
  struct Case {
    const char* name;
    int channel;
    Bytes bytes;
    NetRefusal reason;
  } cases[] = {
      {"short", 0, Bytes{1, 0}, NET_SHORT},
      {"long", 0, message(10, NET_MESSAGE_CAP + 20), NET_TOO_LONG},
      {"wrong length", 0, wrongLength, NET_LENGTH},
      {"type 0", 0, message(0, 8), NET_TYPE},
      {"type 6", 0, message(6, 8), NET_TYPE},
      {"type 12", 0, message(12, 8), NET_TYPE},
      {"impact n -1", 0, impacts(-1, 0), NET_IMPACTS},
      {"impact n 100", 0, impacts(100, 1), NET_IMPACTS},
      {"impact mismatched", 0, impacts(2, 5), NET_IMPACTS},
      {"chat without NUL", 0, chat("no end", false), NET_CHAT},
      {"session too short", 1, Bytes{3, 'a'}, NET_SESSION},
      {"session unknown kind", 1, Bytes{9}, NET_SESSION},
      {"hello name not ended", 1, Bytes(57, 'n'), NET_SESSION},
      {"start from a client", 1, Bytes{6}, NET_SESSION},
  };
  // Row 12 is the unended hello: kind 3 followed by 56 letters, which fill the name with no room
  // for a NUL. The index has to follow if rows are added or moved above it.
  cases[12].bytes[0] = 3;
  for (const Case& c : cases) {
    // Taken before sending, as the library may count the packet before send returns. Comparing
    // with it also lets several rows share one reason, such as the three for NET_TYPE.
    const NetStats before = NetSessionStats();
    client.send(c.channel, c.bytes);
    ASSERT_TRUE(waitFor([&] { return NetSessionStats().refused[c.reason] == before.refused[c.reason] + 1; }))
        << c.name;
    EXPECT_EQ(ringCount(), 0) << c.name;
  }
  EXPECT_EQ(bDoStartGame, 0);
  EXPECT_STREQ(arrPlayerInfo[1].Name, "");
  EXPECT_EQ(arrPlayerInfo[1].State, 1);
  // Still serving: a good message after them arrives.
  client.send(0, message(9, 8));
  ASSERT_TRUE(waitFor([] { return ringCount() == 1; }));
}

TEST_F(HostWithClient, AFloodFillsTheRingOnceAndCountsTheRest) {
  const Bytes m = message(2, 8);
  for (int i = 0; i < 1000; ++i)
    enet_peer_send(client.peer, 0, enet_packet_create(m.data(), m.size(), ENET_PACKET_FLAG_RELIABLE));
  enet_host_flush(client.host);
  // Nothing drains the ring, so of 1000 messages 256 fit and 744 are refused. The exact figures
  // rely on the counters starting at zero for this session. Pumping takes in the acknowledgements
  // that let ENet send the rest.
  ASSERT_TRUE(client.pumpUntil([] { return NetSessionStats().refused[NET_RING_FULL] == 744; }, 8000))
      << NetSessionStats().refused[NET_RING_FULL];
  EXPECT_EQ(ringCount(), NET_RING_SIZE);
  EXPECT_EQ(NetSessionStats().refused[NET_OK], NET_RING_SIZE);
}

TEST_F(HostWithClient, ALostClientIsMarkedLeaving) {
  // The disconnect is only queued here; the pumping below sends it. _RemovePlayer then takes the
  // player id, 2, not the slot, 1.
  enet_peer_disconnect(client.peer, 0);
  ASSERT_TRUE(client.pumpUntil([] { return arrPlayerInfo[1].State == 2; }));
  EXPECT_EQ(_RemovePlayer(2), 1);
}

TEST(NetlibClient, JoinsAHostSendsAndSeesItLeave) {
  RawPeer host;
  int port = 0;
  ASSERT_TRUE(host.listen(port));
  SessionSettings settings("Client", port, 2);
  g_receive = g_send = NetRing{};
  ASSERT_EQ(_InitDPBR(0, 0), 1);
  _ReInitConnection(&g_receive, &g_send, 1);
  EXPECT_EQ(bIsHost, 0);
  ASSERT_TRUE(host.pumpUntil([&] { return host.peer != nullptr; }));
  host.send(1, Bytes{1, 1, 2});  // welcome to slot 1
  // Kind 2 describes one player: the slot in byte 1, the id (slot plus one) at byte 4 and the name
  // at byte 8, whose 56 bytes match NetPlayerInfo::Name and complete the 64.
  Bytes info(64, 0);
  info[0] = 2, info[1] = 0, info[2] = 1, info[3] = 1;
  const int32_t id = 1;
  std::memcpy(info.data() + 4, &id, 4);
  std::memcpy(info.data() + 8, "Host", 4);
  host.send(1, info);
  host.send(1, Bytes{4});
  ASSERT_TRUE(host.pumpUntil([] { return bAllPlayerJoined == 1; }));
  EXPECT_EQ(arrPlayerMyIndex, 1);
  EXPECT_EQ(arrPlayerInfo[1].PlayerId, 2);
  EXPECT_STREQ(arrPlayerInfo[0].Name, "Host");
  EXPECT_EQ(arrPlayerInfo[0].IsHost, 1);
  _EnumSession();
  ASSERT_TRUE(host.pumpUntil([&] { return host.got(1, 3); })) << "hello";
  _AIReady();
  ASSERT_TRUE(host.pumpUntil([&] { return host.got(1, 5); })) << "ready";
  host.send(1, Bytes{6});
  ASSERT_TRUE(host.pumpUntil([] { return bDoStartGame == 1; }));

  auto* out = static_cast<uint8_t*>(_Netmalloc(8));
  const Bytes respawn = message(9, 8, 1);
  std::memcpy(out, respawn.data(), 8);
  g_send.Message[0] = out;
  g_send.Write = 1;
  _DPSend();
  ASSERT_TRUE(host.pumpUntil([&] { return host.got(0, respawn[0]); }));

  enet_peer_disconnect(host.peer, 0);
  ASSERT_TRUE(host.pumpUntil([] { return arrPlayerInfo[0].State == 2; }));
  _DestroyDPBR();
  drainRing();
}

TEST(NetlibHost, AnIncompleteSessionFailsAfterItsJoinTime) {
  // Three places and nobody joining, with a join time of 1, which the wait below has to outlast.
  // _InitDPBR returns 1 before the outcome is known. No rings are handed over, so there is nothing
  // to drain.
  SessionSettings settings("Host", 0, 3, 1);
  ASSERT_EQ(_InitDPBR(0, 0), 1);
  EXPECT_EQ(bSessionFailed, 0);
  EXPECT_TRUE(waitFor([] { return bSessionFailed == 1; }, 4000));
  EXPECT_EQ(bAllPlayerJoined, 0);
  _DestroyDPBR();
}

}  // namespace
