// A rogue peer against a host whose AI library drains what the session
// library let through: packets well formed on the wire but naming units,
// slots, platoons and goals that do not exist, a spoofed sender and a flood.
// The host stays up, its tables stay as they were and each refusal counts.
#include <enet/enet.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include <chrono>
#include <cstring>
#include <thread>
#include <vector>

#include "ai/net/NetMessages.h"
#include "ext/netlib/netlib.h"
#include "platform/Platform.h"
#include "testsupport/TestSupport.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Every message claims to come from slot 9.
Bytes message(int type, int length) {
  Bytes m(static_cast<size_t>(length), 0);
  // The type sits in bits 0 to 5 and the slot in bits 6 to 11: message(3, 24) has the head 3 | 576
  // | 12288 = 0x3243 and starts 43 32 18 00.
  const int head = type | 9 << 6 | 3 << 12;
  m[0] = static_cast<uint8_t>(head);
  m[1] = static_cast<uint8_t>(head >> 8);
  m[2] = static_cast<uint8_t>(length);
  m[3] = static_cast<uint8_t>(length >> 8);
  return m;
}

// Services the rogue's host between checks, since ENet sends, resends and acknowledges only then.
// An idle round lasts about 1 ms, so it gives up after a second or so.
bool waitUntil(const std::function<bool()>& done, ENetHost* pump) {
  for (int i = 0; i < 1000; ++i) {
    ENetEvent ev;
    while (enet_host_service(pump, &ev, 1) > 0)
      if (ev.type == ENET_EVENT_TYPE_RECEIVE) enet_packet_destroy(ev.packet);
    if (done()) return true;
  }
  return done();
}

int ringFill() {
  pthread_mutex_lock(&gCriticalSection);
  const int n = NetMessageRings.receive.Write;
  pthread_mutex_unlock(&gCriticalSection);
  return n;
}

TEST(RoguePeer, WellFormedLiesAreRefusedByTheReceivingAI) {
  testsupport::ScratchDir dir{"rogue"};
  const std::string file = dir.file("netlib.ini");
  plat::iniWriteString("Session", "Role", "Host", file.c_str());
  plat::iniWriteString("Session", "Port", "0", file.c_str());
  plat::iniWriteString("Session", "Players", "2", file.c_str());
  setenv(kNetSettingsVariable, file.c_str(), 1);
  _Unit = static_cast<TUnit*>(plat::arenaCalloc(sizeof(TUnit) * MAXUNIT));
  _Platoon = static_cast<TPlatoon*>(plat::arenaCalloc(sizeof(TPlatoon) * MAXPLATOON));
  _GameType = GAME_HOST;
  // This value must later appear in the TimeOut of the slot that really sent the messages.
  _ai.NetTimeOut = 5000;
  ResetNetMessages();
  // The settings variable, the tables and the message state are ready before the session opens,
  // and the rings are handed over before the rogue connects.
  ASSERT_EQ(_InitDPBR(0, 0), 1);
  _ReInitConnection(&NetMessageRings.receive, &NetMessageRings.send, 1);

  enet_initialize();
  ENetHost* rogue = enet_host_create(nullptr, 1, 2, 0, 0);
  ENetAddress a{};
  enet_address_set_host_ip(&a, "127.0.0.1");
  a.port = static_cast<enet_uint16>(NetSessionPort());
  ENetPeer* peer = enet_host_connect(rogue, &a, 2, 0);
  ASSERT_TRUE(waitUntil([] { return bAllPlayerJoined == 1; }, rogue));
  auto send = [&](const Bytes& b) {
    enet_peer_send(peer, 0, enet_packet_create(b.data(), b.size(), ENET_PACKET_FLAG_RELIABLE));
    enet_host_flush(rogue);
  };

  Bytes shotUnit = message(3, 24), shotSlot = message(3, 24), goal = message(5, 6), spot = message(4, 8),
        respawn = message(9, 8), impacts = message(10, 8 + 20 * 40);
  // The payload starts at byte 4 and carries the lies: unit 200, slot 9, goal 99, platoon 40. The
  // spotting message names entry [1][2] with the value 5. The impacts are well formed, count and
  // length agreeing at 8 + 800 bytes.
  shotUnit[4] = 200;
  shotSlot[4] = 1, shotSlot[5] = 9;
  goal[4] = 99;
  spot[4] = 1, spot[5] = 2, spot[6] = 5;
  respawn[4] = 40;
  impacts[4] = 40;
  // A byte copy of the whole table, so a change to any field of any unit shows.
  const std::vector<uint8_t> before(reinterpret_cast<uint8_t*>(_Unit), reinterpret_cast<uint8_t*>(_Unit) + sizeof(TUnit) * MAXUNIT);
  const Bytes table[] = {shotUnit, shotSlot, goal, spot, respawn};
  for (const Bytes& b : table) send(b);
  send(impacts);
  send(impacts);  // the second 40 do not fit beside the first
  ASSERT_TRUE(waitUntil([] { return ringFill() == 7; }, rogue));
  ReceiveNetMessages(&NetMessageRings);
  // Handled counts refused messages too: the five single lies and the second batch of impacts make
  // 6, and the first batch, which is taken, makes 7.
  EXPECT_EQ(NetCounts().refused, 6);
  EXPECT_EQ(NetCounts().handled, 7);
  EXPECT_EQ(_NetImpact.Count, 40);
  EXPECT_EQ(std::memcmp(before.data(), _Unit, before.size()), 0) << "no unit changed";
  EXPECT_EQ(_SpottingMatrix[1][2], 0);
  EXPECT_EQ(_MissionGoal[0].GoalState, 0);
  EXPECT_EQ(arrPlayerInfo[1].TimeOut, 5000) << "the message counts for the peer's own slot";
  EXPECT_EQ(arrPlayerInfo[9].TimeOut, 0);

  // A thousand in one tick: the ring takes 256, the rest are counted, the host goes on.
  const Bytes sync = message(2, 8);
  // Nothing calls ReceiveNetMessages until the wait is over, so the ring, emptied by the first
  // round, fills up once and 744 are left over. Handled then reaches 263.
  for (int i = 0; i < 1000; ++i) enet_peer_send(peer, 0, enet_packet_create(sync.data(), sync.size(), ENET_PACKET_FLAG_RELIABLE));
  enet_host_flush(rogue);
  ASSERT_TRUE(waitUntil([] { return NetSessionStats().refused[NET_RING_FULL] == 744; }, rogue));
  ReceiveNetMessages(&NetMessageRings);
  EXPECT_EQ(NetCounts().handled, 7 + 256);
  send(message(9, 8));
  ASSERT_TRUE(waitUntil([] { return ringFill() == 1; }, rogue)) << "still serving";

  enet_peer_disconnect_now(peer, 0);
  enet_host_destroy(rogue);
  // The session ends before the ring is emptied, so nothing is added meanwhile. The last respawn
  // message is still in it, as no receive followed, and has to be freed here.
  _DestroyDPBR();
  pthread_mutex_lock(&gCriticalSection);
  for (int i = 0; i < NetMessageRings.receive.Write; ++i) _Netfree(NetMessageRings.receive.Message[i]);
  NetMessageRings.receive.Write = 0;
  pthread_mutex_unlock(&gCriticalSection);
  ResetNetMessages();
  plat::arenaFree(_Unit);
  plat::arenaFree(_Platoon);
  _Unit = nullptr, _Platoon = nullptr;
  unsetenv(kNetSettingsVariable);
}

}  // namespace
