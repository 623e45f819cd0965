// Network messages through the real rings: what a builder puts on the wire
// and what the same bytes do on a receiving machine.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "ai/combat/DamageModel.h"
#include "ai/net/MultiPlayer.h"
#include "ai/net/NetMessages.h"
#include "ai/units/tests/UnitsTestEnv.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Checks the network message code by letting one process play both machines. A Send call queues a
// message on the send ring, drainSend copies its bytes out, and receive puts those bytes, or
// hand-made ones from message, on the receive ring and runs the real receiver over them. Sender
// and receiver share the same global unit, impact, chat and player tables, so several tests
// overwrite the sent values before delivery to tell an applied message from leftover state. SetUp
// clears the shared tables and makes slot 0 a connected host, because a host without a player id
// queues no time messages.
struct NetTest : UnitsTest {
  void SetUp() override {
    UnitsTest::SetUp();
    ResetNetMessages();
    ResetMultiPlayer();
    NetTrafficCount = NetTraffic{};
    std::memset(arrPlayerInfo, 0, sizeof arrPlayerInfo);
    std::memset(&_mChatMsg, 0, sizeof _mChatMsg);
    std::memset(&_NetImpact, 0, sizeof _NetImpact);
    std::memset(&_LocalImpact, 0, sizeof _LocalImpact);
    std::memset(&_GameMessages, 0, sizeof _GameMessages);
    std::memset(_SpottingMatrix, 0, sizeof _SpottingMatrix);
    _GameType = GAME_HOST;
    arrPlayerMyIndex = 0;
    arrPlayerInfo[0].PlayerId = 1;
    arrPlayerInfo[0].State = 1;
    arrPlayerInfo[0].IsHost = 1;
    _ai.NetTimeOut = 60000;
  }
  void TearDown() override {
    drainSend();
    ResetNetMessages();
    ResetMultiPlayer();
    UnitsTest::TearDown();
  }

  // Takes every queued message off the send ring.
  std::vector<Bytes> drainSend() {
    std::vector<Bytes> out;
    NetRing& ring = NetMessageRings.send;
    // The index wraps at 256, so the walk also works when Write has gone round past the end and is
    // smaller than Read.
    for (; ring.Read != ring.Write; ring.Read = (ring.Read + 1) & 255) {
      auto* m = static_cast<uint8_t*>(ring.Message[ring.Read]);
      // The length comes from header bytes 2 and 3, low byte first. The bytes are copied before
      // the block is freed, so the result outlives the ring's memory.
      out.emplace_back(m, m + (m[2] | m[3] << 8));
      _Netfree(m);
    }
    return out;
  }
  Bytes sendOne() {
    // EXPECT is used because ASSERT cannot return from a function with a result; after a wrong
    // count the caller gets the first message or an empty one.
    auto all = drainSend();
    EXPECT_EQ(all.size(), 1u);
    return all.empty() ? Bytes{} : all[0];
  }
  // Delivers messages as netlib would and drains them.
  void receive(const std::vector<Bytes>& messages) {
    NetRing& ring = NetMessageRings.receive;
    for (const Bytes& b : messages) {
      // Each message gets its own _Netmalloc block, since the receiving code takes over what lies
      // on the ring and the caller's vectors must stay usable for a second delivery.
      auto* m = static_cast<uint8_t*>(_Netmalloc(static_cast<int>(b.size())));
      std::memcpy(m, b.data(), b.size());
      ring.Message[ring.Write++] = m;
    }
    ReceiveNetMessages(&NetMessageRings);
  }
  // Builds a zeroed message with a header by hand, for input that no Send call would produce. The
  // low six bits of byte 0 are the type, the next six bits the sender's slot, and the top four
  // bits of byte 1 the class. 0x30 therefore means class 3 from slot 0.
  static Bytes message(int type, int length) {
    Bytes m(static_cast<size_t>(length), 0);
    m[0] = static_cast<uint8_t>(type);
    m[1] = 0x30;
    m[2] = static_cast<uint8_t>(length);
    m[3] = static_cast<uint8_t>(length >> 8);
    return m;
  }
  static int posted(int id) {
    int n = 0;
    for (const GAMEMESSAGE& e : _GameMessages.Entry) n += e.Valid && e.ID == id;
    return n;
  }
};

// Reads eight bytes with the lowest first, independent of the byte order and alignment of the
// machine running the test.
uint64_t word64(const Bytes& m, int at) {
  uint64_t v = 0;
  for (int i = 7; i >= 0; --i) v = v << 8 | m[at + i];
  return v;
}

// Packing loses precision on purpose, and the numbers show where. X 0x123456 travels as 0x1234 and
// returns as 0x123400, and time is sent in units of 6, so 600006 travels as 100001. Pitch is its
// signed high byte plus 32, kept to six bits: 0xFF00 is -1 and gives 31, while 0x3000 is 48, gives
// 80, wraps to 16 and comes back as -16, or 0xF000.
TEST_F(NetTest, UnitMessageCarriesPositionAnglesAndPitch) {
  struct Case {
    uint16_t pitch;
    int wire;
    uint16_t back;
  } cases[] = {{0xFF00, 31, 0xFF00}, {0x1000, 48, 0x1000}, {0x0000, 32, 0x0000}, {0xE000, 0, 0xE000},
               {0x1F00, 63, 0x1F00}, {0x3000, 16, 0xF000}};  // the last is outside the range and wraps
  for (const Case& c : cases) {
    TUnit& u = tank(5, 10, 10);
    u.PosHistoryIndex = 1;
    TPosHistory& h = u.PosHistory[1];
    h = TPosHistory{};
    h.Time = 600006;
    h.X = 0x123456;
    h.Y = 0x0ABCDE;
    // Both angles have their low six bits clear, so ten bits of each are enough to bring them back
    // exactly.
    h.Heading = 0xFFC0;
    h.TurretAngle = 0x4040;
    h.GunElevation = c.pitch;
    SendUnitMsg(&NetMessageRings, &u);
    const Bytes m = sendOne();
    ASSERT_EQ(m.size(), 16u);
    EXPECT_EQ(m[0] & 63, 1);
    EXPECT_EQ(m[1] >> 4, 2) << "class of Unit messages";
    // Bytes 4 to 11 form one word: 20 bits of X, 20 bits of Y and 24 bits of time, from the lowest
    // bit up.
    const uint64_t w = word64(m, 4);
    EXPECT_EQ(w & 0xFFFFF, 0x1234u);
    EXPECT_EQ((w >> 20) & 0xFFFFF, 0x0ABCu);
    EXPECT_EQ(w >> 40, 100001u);
    EXPECT_EQ((m[13] >> 2), c.wire) << std::hex << c.pitch;
    EXPECT_EQ(m[15] >> 2, 5);

    TUnit& remote = _Unit[5];
    // With value 2 the unit belongs to another machine, so the receiver accepts the position. The
    // 777 marks the newer record, to prove that it is moved to record 0 before being overwritten.
    remote.ControlFlags = 2;
    remote.PosHistory[1].X = 777;
    receive({m});
    EXPECT_EQ(remote.PosHistory[0].X, 777) << "the older record moves down";
    EXPECT_EQ(remote.PosHistory[1].X, 0x123400);
    EXPECT_EQ(remote.PosHistory[1].Y, 0x0ABC00);
    EXPECT_EQ(remote.PosHistory[1].Time, 600006);
    EXPECT_EQ(remote.PosHistory[1].Heading, 0xFFC0);
    EXPECT_EQ(remote.PosHistory[1].TurretAngle, 0x4040);
    EXPECT_EQ(remote.PosHistory[1].GunElevation, c.back) << std::hex << c.pitch;
  }
}

TEST_F(NetTest, UnitMessagesMoveOnlyUnitsOfOtherMachines) {
  for (int flags : {0, 1, 2, 3}) {
    TUnit& u = tank(6, 10, 10);
    u.PosHistory[0] = u.PosHistory[1] = TPosHistory{};
    u.PosHistory[0].X = 0x50000;
    SendUnitMsg(&NetMessageRings, &u);
    const Bytes m = sendOne();
    // The marker is set after sending, so a 1 found later means the message was ignored and
    // 0x50000 means it was applied.
    u.PosHistory[1].X = 1;
    u.ControlFlags = static_cast<uint8_t>(flags);
    receive({m});
    EXPECT_EQ(u.PosHistory[1].X, flags >= 2 ? 0x50000 : 1) << flags;
  }
}

// Follows three message types from the Send call to the receiving tables. A shot has its order at
// byte 8 and three aim values after it, which stay zero for a map point.
TEST_F(NetTest, ShotSpottingAndChatOnTheWire) {
  TUnit& shooter = tank(3, 10, 10);
  shooter.AimRecord[0][2] = 11, shooter.AimRecord[1][2] = 22, shooter.AimRecord[2][2] = 33;
  SendShotMsg(3, 1, 4, 7);  // at a map point
  Bytes shot = sendOne();
  ASSERT_EQ(shot.size(), 24u);
  EXPECT_EQ(Bytes(shot.begin() + 12, shot.end()), Bytes(12, 0));
  // The top bit marks a unit as target, the low byte is its number 7, and the 2 in the next byte
  // picks column 2 of AimRecord. Those three values, 11, 22 and 33, are sent along and the
  // receiver files them in column 0, which is why the order itself can go out with the column
  // number removed.
  SendShotMsg(3, 0, 2, static_cast<int32_t>(0x80FF0207u));  // at unit 7 with aim record 2
  shot = sendOne();
  int32_t v[4];
  std::memcpy(v, shot.data() + 8, 16);
  EXPECT_EQ(static_cast<uint32_t>(v[0]), 0x80000007u) << "bits 8-23 cleared";
  EXPECT_EQ(v[1], 11);
  EXPECT_EQ(v[3], 33);
  TUnit& remote = tank(3, 10, 10);
  // A non-zero state is planted so that the reset to 0 on arrival can be seen.
  remote.SlotState[0] = 4;
  receive({shot});
  EXPECT_EQ(remote.SlotState[0], 0);
  EXPECT_EQ(static_cast<uint32_t>(remote.SlotOrder[0]), 0x80000007u);
  EXPECT_EQ(remote.LoadedAmmo[0], 2);
  EXPECT_EQ(remote.WantedAmmo[0], 2);
  EXPECT_EQ(remote.AimRecord[1][0], 22);

  struct Spot {
    int32_t before;
    int event;
    int32_t after;
  } spots[] = {{0x20, 0, 0x21}, {0x21, 1, 0x23}, {0x23, 2, 0x20}, {0x3F, 2, 0x3C}};
  for (const Spot& s : spots) {
    _SpottingMatrix[2][9] = s.before;
    SendSpottingMsg(2, 9, s.event);
    receive({sendOne()});
    EXPECT_EQ(_SpottingMatrix[2][9], s.after) << s.event;
  }
  _mg.MultiPlayerNoSpotting = 1;
  SendSpottingMsg(2, 9, 0);
  EXPECT_TRUE(drainSend().empty()) << "no spotting messages under the setting";

  // There are two separate limits: the sender cuts 300 characters to 239, and the receiver then
  // keeps 127 and a terminator in its slot.
  const std::string longLine(300, 'c');
  SendChatMsg(1, longLine.c_str());
  const Bytes chat = sendOne();
  EXPECT_EQ(chat.size(), 12u + 239u) << "a sent line is cut at 239 characters";
  receive({chat});
  EXPECT_EQ(_mChatMsg.Slot[0].Target, 1);
  EXPECT_EQ(std::string(_mChatMsg.Slot[0].Text), std::string(127, 'c'));
  // At 200 characters the line is below the sender's limit, so the cut to 127 can only come from
  // the receiver. It lands in the next slot, with target 0x81 kept whole.
  const std::string line200(200, 'd');
  _SendChatMsg(0x81, line200.c_str());
  receive({sendOne()});
  EXPECT_EQ(_mChatMsg.Slot[1].Target, 0x81);
  EXPECT_EQ(std::strlen(_mChatMsg.Slot[1].Text), 127u);
}

// The 20 bytes are a 4-byte header, the 12-byte packed record, the queued effect, the unit and the
// shooter. A null record instead announces the destruction, marked by 0x02 in byte 17.
TEST_F(NetTest, DamageStatusCarriesPartStatesOrTheDestruction) {
  TUnit& source = tank(5, 10, 10);
  source.Part[0].PartState = 2;
  source.Part[17].PartState = 3;
  source.QueuedEffect = 0x1134;
  uint32_t record[3];
  PackPartStates(record, &source);
  SendDamageStatusMsg(5, 3, reinterpret_cast<const int32_t*>(record));
  const Bytes m = sendOne();
  ASSERT_EQ(m.size(), 20u);
  EXPECT_EQ(m[16] | m[17] << 8, 0x1134);
  EXPECT_EQ(m[18], 5);
  EXPECT_EQ(m[19], 3);
  TUnit& target = tank(5, 10, 10);
  // The same unit slot plays the receiver, so its states are wiped first; whatever is found
  // afterwards came from the message.
  for (TDamagePart& p : target.Part) p.PartState = 0;
  target.QueuedEffect = 0;
  receive({m});
  EXPECT_EQ(target.Part[0].PartState, 2);
  EXPECT_EQ(target.Part[17].PartState, 3);
  EXPECT_EQ(target.Part[1].PartState, 0);
  EXPECT_EQ(target.QueuedEffect, 0x1134);
  EXPECT_EQ(target.LastShooter, 3);
  SendDamageStatusMsg(5, 3, nullptr);
  const Bytes destroyed = sendOne();
  EXPECT_EQ(destroyed[17], 0x02);
  EXPECT_EQ(destroyed[19], 0);
  target.NetUnitFlags = 0;
  receive({destroyed});
  EXPECT_EQ(target.NetUnitFlags, 4);
  EXPECT_EQ(target.QueuedEffect, 0x1134) << "the destruction changes nothing else";
}

// A message holds an 8-byte start and 20 bytes for each impact, so 40 impacts make 808 bytes.
// Delivered twice, the second batch would bring the queue to 80; it is refused as a whole, and the
// count stays 40 with one refusal.
TEST_F(NetTest, ImpactsBeyondTheRoomAreDropped) {
  _LocalImpact.Count = 40;
  for (int i = 0; i < 40; ++i) _LocalImpact.Impact[i].Data[0] = i + 1;
  SendImpactMsg();
  const Bytes first = sendOne();
  EXPECT_EQ(first.size(), 8u + 20 * 40);
  EXPECT_EQ(_LocalImpact.Count, 0);
  EXPECT_EQ(_LocalImpact.Impact[0].Data[0], 0) << "the local block is emptied";
  receive({first, first});
  EXPECT_EQ(_NetImpact.Count, 40);
  EXPECT_EQ(_NetImpact.Impact[39].Data[0], 40);
  EXPECT_EQ(NetCounts().refused, 1);
}

TEST_F(NetTest, IndicesOutOfRangeAreCountedAndNotApplied) {
  auto shot = [](int unit, int slot) {
    Bytes m = message(3, 24);
    m[4] = static_cast<uint8_t>(unit), m[5] = static_cast<uint8_t>(slot);
    // A non-zero order makes a wrongly applied shot visible in the comparison of the unit table
    // below.
    m[8] = 0x55;
    return m;
  };
  auto spot = [](int unit, int other, int event) {
    Bytes m = message(4, 8);
    m[4] = static_cast<uint8_t>(unit), m[5] = static_cast<uint8_t>(other), m[6] = static_cast<uint8_t>(event);
    return m;
  };
  auto int32 = [](int type, int32_t value) {
    Bytes m = message(type, 8);
    std::memcpy(m.data() + 4, &value, 4);
    return m;
  };
  Bytes goal = message(5, 6);
  goal[4] = 99, goal[5] = 1;
  Bytes damage = message(7, 20);
  damage[18] = 70;
  Bytes impacts = message(10, 8);
  // A negative count would pass a check against the upper limit alone, so the lower bound needs
  // its own case; respawn -1 does the same for a unit number.
  const int32_t minusOne = -1;
  std::memcpy(impacts.data() + 4, &minusOne, 4);
  struct Case {
    const char* name;
    Bytes bytes;
  } cases[] = {
      {"shot unit 200", shot(200, 0)}, {"shot slot 9", shot(3, 9)},       {"spot unit 64", spot(64, 1, 0)},
      {"spot other 99", spot(1, 99, 0)}, {"spot event 3", spot(1, 2, 3)}, {"goal 99", goal},
      {"respawn 40", int32(9, 40)},    {"respawn -1", int32(9, -1)},      {"damage unit 70", damage},
      {"impact n -1", impacts},
  };
  // Comparing the raw bytes of the whole table catches a write to any field of any unit, not just
  // those a given message type should touch.
  const std::vector<uint8_t> unitsBefore(reinterpret_cast<uint8_t*>(_Unit),
                                         reinterpret_cast<uint8_t*>(_Unit) + sizeof(TUnit) * MAXUNIT);
  int expected = 0;
  for (const Case& c : cases) {
    receive({c.bytes});
    EXPECT_EQ(NetCounts().refused, ++expected) << c.name;
  }
  EXPECT_EQ(std::memcmp(unitsBefore.data(), _Unit, unitsBefore.size()), 0);
  for (const auto& row : _SpottingMatrix)
    for (int32_t cell : row) ASSERT_EQ(cell, 0);
  EXPECT_EQ(_NetImpact.Count, 0);
  EXPECT_EQ(countOf(env.log(), "out of range"), 1) << "logged once";
}

// Types 6, 0 and 13 count as unhandled, while a known type whose length field says 9 instead of 8
// counts as refused. The good message comes last to show that bad ones do not stop the drain,
// after which the ring's write index is back at 0.
TEST_F(NetTest, UnhandledAndMalformedMessagesAreReleasedAndCounted) {
  Bytes badLength = message(2, 8);
  badLength[2] = 9;
  receive({message(6, 8), message(0, 8), message(13, 8), badLength, message(2, 8)});
  EXPECT_EQ(NetCounts().unhandled, 3);
  EXPECT_EQ(NetCounts().refused, 1);
  EXPECT_EQ(NetCounts().handled, 1);
  EXPECT_EQ(NetMessageRings.receive.Write, 0);
}

TEST_F(NetTest, ReceivingResetsTheSendersTimeOutAndCountsBytes) {
  arrPlayerInfo[1] = NetPlayerInfo{};
  arrPlayerInfo[1].PlayerId = 2;
  arrPlayerInfo[1].State = 1;
  arrPlayerInfo[1].TimeOut = 5;
  Bytes ts = message(2, 8);
  // The slot number starts at bit 6 of the header, so type 2 from slot 1 is 0x42. Only with the
  // right slot does player 1's time-out go from 5 back to the full 60000.
  ts[0] = static_cast<uint8_t>(2 | 1 << 6);  // from slot 1
  const int32_t hostTime = 123456;
  std::memcpy(ts.data() + 4, &hostTime, 4);
  _Timing[TIM_SINCE_SYNC] = 99;
  receive({ts});
  EXPECT_EQ(arrPlayerInfo[1].TimeOut, 60000);
  EXPECT_EQ(_Timing[TIM_HOST_TIME_AT_SYNC], 123456);
  EXPECT_EQ(_Timing[TIM_SINCE_SYNC], 0);
  EXPECT_EQ(NetTrafficCount.received[2], 8);
  SendTimeSync(&NetMessageRings);
  SendRespawnMsg(3);
  const auto sent = drainSend();
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_EQ(NetTrafficCount.sent[2], 8);
  EXPECT_EQ(NetTrafficCount.sent[9], 8);
}

TEST_F(NetTest, NothingIsQueuedWhileNotConnected) {
  arrPlayerInfo[0].PlayerId = 0;
  SendTimeSync(&NetMessageRings);
  EXPECT_TRUE(drainSend().empty());
  _GameType = GAME_CLIENT;
  _mChatMsg.Stop = 1;
  SendChatMsg(1, "hi");
  EXPECT_TRUE(drainSend().empty());
  _mChatMsg.Stop = 0;
  // Slot 3 has no player id here, yet the chat line is queued: for a client's chat it is Stop that
  // decides. The slot appears in bits 6 to 11 of the header.
  arrPlayerMyIndex = 3;
  SendChatMsg(1, "hi");
  const Bytes m = sendOne();
  EXPECT_EQ((m[0] | m[1] << 8) >> 6 & 63, 3) << "the sender slot is written at queueing";
  _GameType = GAME_SINGLE;
  SendTimeSync(&NetMessageRings);
  SendUnitMsg(&NetMessageRings, &_Unit[0]);
  EXPECT_TRUE(drainSend().empty()) << "single play sends no unit or time messages";
}

// Each update takes the 60 of TIM_STEP off the host's 100, leaving 40 and then -20, which moves it
// to state 3. Later updates post message 480 once and settle in state 4, and with Stop set no
// further messages are queued.
TEST_F(NetTest, AClientThatLosesItsHostStopsOnce) {
  _GameType = GAME_CLIENT;
  arrPlayerMyIndex = 1;
  arrPlayerInfo[1].PlayerId = 2, arrPlayerInfo[1].State = 1;
  arrPlayerInfo[0].TimeOut = 100;
  _Timing[TIM_STEP] = 60;
  UpdateNetTimeouts();
  EXPECT_EQ(arrPlayerInfo[0].State, 1);
  UpdateNetTimeouts();
  EXPECT_EQ(arrPlayerInfo[0].State, 3) << "the host went silent";
  EXPECT_EQ(posted(480), 0);
  UpdateNetTimeouts();
  UpdateNetTimeouts();
  EXPECT_EQ(posted(480), 1);
  EXPECT_EQ(_mChatMsg.Stop, 1);
  EXPECT_EQ(arrPlayerInfo[0].State, 4);
  EXPECT_EQ(_mg.PlayerState[0], 4);
  SendTimeSync(&NetMessageRings);
  SendChatMsg(1, "anyone?");
  EXPECT_TRUE(drainSend().empty());
}

// State 2 is set by hand to start the leaving. The second update must find state 4 and post
// nothing more.
TEST_F(NetTest, ALeavingClientIsAnnouncedOnceWithItsName) {
  std::strcpy(arrPlayerInfo[2].Name, "Gunther");
  arrPlayerInfo[2].PlayerId = 3;
  arrPlayerInfo[2].State = 2;
  UpdateNetTimeouts();
  UpdateNetTimeouts();
  EXPECT_EQ(posted(482), 1);
  EXPECT_EQ(posted(480), 0);
  EXPECT_EQ(arrPlayerInfo[2].State, 4);
  for (const GAMEMESSAGE& e : _GameMessages.Entry) {
    // Param[0] is a 32-bit arena offset, not a pointer, so it has to be converted before the name
    // can be read.
    if (e.ID == 482) { EXPECT_STREQ(static_cast<const char*>(plat::arenaPointer(static_cast<uint32_t>(e.Param[0]))), "Gunther"); }
  }
}

// Values 2 and 3 are those for which position messages are applied. The last case shows that the
// player's own unit stays 0 on a client even when its platoon has NetFlag set.
TEST_F(NetTest, ControlBytesSayWhichMachineSimulatesAUnit) {
  struct Case {
    int gameType;
    bool playerUnit, member, netFlag;
    int expected;
  } cases[] = {
      {GAME_SINGLE, false, false, false, 8}, {GAME_HOST, true, true, false, 0},  {GAME_HOST, false, true, false, 1},
      {GAME_HOST, false, false, true, 1},    {GAME_HOST, false, false, false, 2}, {GAME_CLIENT, false, false, true, 3},
      {GAME_CLIENT, false, false, false, 2}, {GAME_CLIENT, true, true, true, 0},
  };
  for (const Case& c : cases) {
    _GameType = c.gameType;
    TUnit& u = tank(4, 10, 10);
    platoon(2, {4});
    u.PlayerUnit = c.playerUnit;
    u.PlayerPlatoonMember = c.member;
    _Platoon[2].NetFlag = c.netFlag;
    // 99 is no valid outcome, so a value left by the previous case cannot pass as a result.
    u.ControlFlags = 99;
    InitUnitControlBytes();
    EXPECT_EQ(u.ControlFlags, c.expected) << c.gameType << c.playerUnit << c.member << c.netFlag;
  }
}

}  // namespace
