// The multiplayer scenario on the fixture landscape: loading and its checks,
// start placement, zones, respawn and the host's victory flags.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "ai/net/MultiPlayer.h"
#include "ai/net/NetMessages.h"
#include "ai/units/tests/UnitsTestEnv.h"
#include "ai/world/PlayerPlatoon.h"

namespace {

// Zone 0 (id 1): cells 50..60 square, German resupply and respawn zone.
// Zone 1 (id 16): cells 20..30 square. Zone 2 (id 32): cells 90..100.
const char* kZones =
    "[Area0]\nx=100\ny=100\nbreite=20\nhoehe=20\nAreaID=1\nType=10\n"
    "[Area1]\nx=40\ny=40\nbreite=20\nhoehe=20\nAreaID=16\nType=0\n"
    "[Area2]\nx=180\ny=180\nbreite=20\nhoehe=20\nAreaID=32\nType=5\n";

// Runs this machine as host and player 0 of nation 0, with empty zones, messages and spotting
// matrix. The tests load a scenario text through load, move or destroy units, call the check
// functions and then look at the queued network messages with goalFlagsSent and at the posted game
// messages with posted.
struct MultiPlayerTest : UnitsTest {
  MULTIPLAYERAREA* areas = nullptr;
  void SetUp() override {
    UnitsTest::SetUp();
    areas = static_cast<MULTIPLAYERAREA*>(plat::arenaCalloc(sizeof(MULTIPLAYERAREA) * MAXMULTIPLAYERAREA));
    _MArea = areas;
    ResetNetMessages();
    ResetMultiPlayer();
    std::memset(arrPlayerInfo, 0, sizeof arrPlayerInfo);
    std::memset(&_GameMessages, 0, sizeof _GameMessages);
    std::memset(_SpottingMatrix, 0, sizeof _SpottingMatrix);
    _GameType = GAME_HOST;
    arrPlayerMyIndex = 0;
    arrPlayerInfo[0].PlayerId = 1;
    arrPlayerInfo[0].State = 1;
    _PlayerNat = 0;
    _mg.MissionResult = 0;
  }
  void TearDown() override {
    // The queued messages are freed while the ring still points to them, before ResetNetMessages
    // runs.
    drainSend();
    ResetMultiPlayer();
    ResetNetMessages();
    _MArea = nullptr;
    plat::arenaFree(areas);
    UnitsTest::TearDown();
  }
  // A failed ASSERT in a helper leaves only the helper, so the test itself goes on after a failed
  // load.
  void load(const std::string& text) {
    AITestEnv::write(env.target / "DATA" / "Multi.ini", text);
    ASSERT_EQ(LoadMultiPlayerSCN("Multi.ini"), 1);
  }
  // Empties the send ring and returns the flags of the goal messages in it. Messages of other
  // types are freed as well, so a second call sees just what was queued since the first.
  std::vector<int32_t> goalFlagsSent() {
    std::vector<int32_t> out;
    NetRing& ring = NetMessageRings.send;
    // The index wraps from 255 to 0.
    for (; ring.Read != ring.Write; ring.Read = (ring.Read + 1) & 255) {
      auto* m = static_cast<uint8_t*>(ring.Message[ring.Read]);
      // The low six bits of the head byte hold the type. The flags are copied out from byte 4,
      // which does not depend on the alignment of the buffer.
      if ((m[0] & 63) == 8) {
        int32_t f;
        std::memcpy(&f, m + 4, 4);
        out.push_back(f);
      }
      _Netfree(m);
    }
    return out;
  }
  void drainSend() { goalFlagsSent(); }
  // Counts without removing, so messages from earlier steps of a test are included.
  static int posted(int id) {
    int n = 0;
    for (const GAMEMESSAGE& e : _GameMessages.Entry) n += e.Valid && e.ID == id;
    return n;
  }
};

// The number in a section name picks the slot: Platoon3 fills _Platoon[3] and Tank10 to Tank14
// fill units 10 to 14, while PlatoonID links the tanks to their platoon.
TEST_F(MultiPlayerTest, APlatoonOfFiveLinesUpThroughItsZoneCentre) {
  load(std::string(kZones) +
       "[Platoon3]\nMultiPlayerID=7\nNation=0\nPlatoonID=30\nAreaID=1\nFace=0\nName=Wolf\n"
       "[Tank10]\nPlatoonID=30\nPosition=0\nDataName=PzIVH\n[Tank11]\nPlatoonID=30\nPosition=1\nDataName=PzIVH\n"
       "[Tank12]\nPlatoonID=30\nPosition=2\nDataName=PzIVH\n[Tank13]\nPlatoonID=30\nPosition=3\nDataName=StuGIIIG\n"
       "[Tank14]\nPlatoonID=30\nPosition=4\nDataName=PzIVH\n");
  const TPlatoon& p = _Platoon[3];
  EXPECT_STREQ(p.Name, "Wolf");
  EXPECT_EQ(p.PlayerKey, 7);
  EXPECT_EQ(p.UnitCnt, 5);
  EXPECT_EQ(p.UnitCntStart, 5);
  const int expectedX[5] = {59, 57, 55, 53, 51};  // centre cell 55 (+4, +2, 0, -2, -4)
  for (int k = 0; k < 5; ++k) {
    const TUnit& u = _Unit[p.Member[k]];
    EXPECT_EQ(p.Member[k], 10 + k);
    // 0x8000 is half a cell, so the tanks stand in the middle of their cells. With Face=0 the line
    // runs along x, two cells apart, and y stays at 55.
    EXPECT_EQ(u.PosX, expectedX[k] * 65536 + 0x8000) << k;
    EXPECT_EQ(u.PosY, 55 * 65536 + 0x8000) << k;
    EXPECT_EQ(u.Heading, 0);
    EXPECT_EQ(u.State, 1);
    EXPECT_EQ(u.MultiPlayerUnit, 1);
    EXPECT_EQ(u.ZoneFlags, -1);
    EXPECT_EQ(u.Platoon, 3);
    EXPECT_EQ(u.PosHistory[1].X, u.PosX);
  }
  EXPECT_EQ(_mg.NetSendPeriod, 5);
}

// Seven entries have to be skipped: Artillerie1 for its index, Artillerie6 as the sixth gun of
// nation 0, Platoon1 for its unknown zone, Tank1 for its unknown platoon, Tank2 for position 9,
// Tank3 for a position already taken and Tank4 for its unknown data name.
TEST_F(MultiPlayerTest, TheLoaderSkipsWhatItCannotPlace) {
  load(std::string(kZones) +
       "[Artillerie0]\nCount=3\nNation=0\nIndex=0\n[Artillerie1]\nCount=3\nNation=0\nIndex=99\n"
       "[Artillerie2]\nCount=3\nNation=0\nIndex=0\n[Artillerie3]\nCount=3\nNation=0\nIndex=0\n"
       "[Artillerie4]\nCount=3\nNation=0\nIndex=0\n[Artillerie5]\nCount=3\nNation=0\nIndex=0\n"
       "[Artillerie6]\nCount=3\nNation=0\nIndex=0\n[Artillerie7]\nCount=5\nNation=1\nIndex=0\n"
       "[Platoon0]\nMultiPlayerID=1\nNation=0\nPlatoonID=10\nAreaID=1\nFace=90\n"
       "[Platoon1]\nMultiPlayerID=2\nNation=1\nPlatoonID=20\nAreaID=77\nFace=90\n"
       "[Tank0]\nPlatoonID=10\nPosition=0\nDataName=PzIVH\n"
       "[Tank1]\nPlatoonID=99\nPosition=1\nDataName=PzIVH\n"
       "[Tank2]\nPlatoonID=10\nPosition=9\nDataName=PzIVH\n"
       "[Tank3]\nPlatoonID=10\nPosition=0\nDataName=PzIVH\n"
       "[Tank4]\nPlatoonID=10\nPosition=1\nDataName=NoSuchTank\n");
  EXPECT_EQ(_Platoon[0].UnitCnt, 1);
  EXPECT_EQ(_Platoon[1].Name[0], 0) << "a platoon without its zone is left out";
  for (int t = 1; t <= 4; ++t) EXPECT_EQ(_Unit[t].State, 0) << t;
  int german = 0, us = 0;
  // Nation 0 has the gun slots 0 to 4 and nation 1 the slots 5 to 9.
  for (int i = 0; i < 5; ++i) german += _Artillery[i].Gun ? 1 : 0;
  for (int i = 5; i < 10; ++i) us += _Artillery[i].Gun ? 1 : 0;
  EXPECT_EQ(german, 5);
  EXPECT_EQ(us, 1);
  EXPECT_EQ(_Artillery[5].Count, 5);
  EXPECT_TRUE(_Artillery[0].Ammo[AMMO_AP]);
  EXPECT_EQ(_Artillery[0].ParmB, 4);
  const std::string log = env.log();
  EXPECT_EQ(countOf(log, "skipped"), 7) << log;
  // The text has no [All] section, so this is the default respawn time.
  EXPECT_EQ(MultiPlayerState().respawnTime, 4 * 1024);
}

TEST_F(MultiPlayerTest, TheTimeLimitWarnsOnce) {
  _Timing[TIM_MISSION_TIME] = 1000;
  load(std::string(kZones) + "[All]\ntimer=10\n");
  // timer=10 adds 10 * 60 * 1024 = 614400 to the mission time at loading, here 1000.
  EXPECT_EQ(MultiPlayerState().timeLimit, 1000 + 614400);
  // Exactly 300000 before the limit there is no warning yet; one step later, with 299999 left, it
  // is sent.
  _Timing[TIM_MISSION_TIME] = 1000 + 614400 - 300000;
  CheckMultiPlayerGoals();
  EXPECT_TRUE(goalFlagsSent().empty());
  _Timing[TIM_MISSION_TIME] += 1;
  CheckMultiPlayerGoals();
  EXPECT_EQ(goalFlagsSent(), std::vector<int32_t>{MPGOAL_WARNING});
  // Further checks inside the warning period must not send or post it again.
  for (int i = 0; i < 3; ++i) {
    _Timing[TIM_MISSION_TIME] += 1000;
    CheckMultiPlayerGoals();
  }
  EXPECT_TRUE(goalFlagsSent().empty());
  EXPECT_EQ(posted(528), 1);
  EXPECT_EQ(_mg.TimeLimitWarning, 1);
}

// Both tanks stand in cell 25, inside zone 1. While both nations are there nobody wins.
TEST_F(MultiPlayerTest, HoldingTheZoneWinsForNationZeroOnce) {
  load(std::string(kZones) + "[All]\nVictory_condition=1\nVictory_value=1\n");
  EXPECT_EQ(MultiPlayerState().zoneB, 1);
  TUnit& g = tank(5, 25, 25);
  g.MultiPlayerUnit = 1;
  TUnit& us = unit(6, "M4A1", 25, 25, 1);
  us.MultiPlayerUnit = 1;
  CheckMultiPlayerGoals();
  EXPECT_TRUE(goalFlagsSent().empty()) << "both nations in the zone";
  // With the enemy in State 3 the zone counts as held by nation 0 alone. Four checks have to give
  // one message, so the decision is not repeated.
  us.State = 3;
  for (int i = 0; i < 4; ++i) CheckMultiPlayerGoals();
  EXPECT_EQ(goalFlagsSent(), std::vector<int32_t>{MPGOAL_NATION0_WINS});
  EXPECT_EQ(posted(545), 1);
  EXPECT_EQ(posted(569), 1);
  EXPECT_EQ(_mg.MissionResult, 1);
  EXPECT_TRUE(MultiPlayerState().decided);
}

// A client takes the result from the received flags. The nation in a case is that of the local
// player, so the same flags can mean result 1 or 2.
TEST_F(MultiPlayerTest, ReceivedFlagsSettleEveryMachine) {
  struct Case {
    int32_t flags;
    int nation;
    int message, result;
  } cases[] = {{MPGOAL_NATION0_WINS, 1, 570, 2}, {MPGOAL_NATION1_WINS, 1, 569, 1},
               {MPGOAL_SCORE_WINNER | 2 << 8, 0, 570, 2}, {MPGOAL_SCORE_WINNER, 0, 569, 1}};
  for (const Case& c : cases) {
    // Each case starts without a decision, without messages and without a result, as the previous
    // one would otherwise be counted too.
    ResetMultiPlayer();
    std::memset(&_GameMessages, 0, sizeof _GameMessages);
    _mg.MissionResult = 0;
    _GameType = GAME_CLIENT;
    _PlayerNat = c.nation;
    ReceiveMultiPlayerGoal(c.flags);
    CheckMultiPlayerGoals();
    EXPECT_EQ(posted(c.message), 1) << c.flags;
    EXPECT_EQ(_mg.MissionResult, c.result) << c.flags;
  }
}

// Zone 0 refills on the step from outside to inside, which is recognised from ZoneFlags of the
// previous check.
TEST_F(MultiPlayerTest, ResupplyZoneRestoresAmmunitionOncePerEntry) {
  load(kZones);
  TUnit& u = tank(7, 10, 10);
  platoon(4, {7});
  u.AmmoCount[0][0] = 40;
  u.ZoneFlags = -1;
  // Saved after the count was set to 40, which makes 40 the stock that a refill restores.
  SaveMultiPlayerState();
  // The tank is still outside at cell 10, so this first check just turns the starting value -1
  // into 0.
  CheckUnitInMultiPlayerAreas(&u, &u);
  EXPECT_EQ(u.ZoneFlags, 0);
  u.AmmoCount[0][0] = 3;
  u.PosX = u.PosY = 55 << 16;
  EXPECT_EQ(CheckUnitInMultiPlayerAreas(&u, &u), 0x40);
  EXPECT_EQ(u.AmmoCount[0][0], 40);
  u.AmmoCount[0][0] = 2;
  CheckUnitInMultiPlayerAreas(&u, &u);
  EXPECT_EQ(u.AmmoCount[0][0], 2) << "only on entering";
  // Moving x alone is enough to leave the square.
  u.PosX = 10 << 16;
  CheckUnitInMultiPlayerAreas(&u, &u);
  u.PosX = 55 << 16;
  CheckUnitInMultiPlayerAreas(&u, &u);
  EXPECT_EQ(u.AmmoCount[0][0], 40) << "again after leaving and coming back";
  // A tank of nation 1 in the zone of nation 0 gets no flag.
  TUnit& us = unit(8, "M4A1", 55, 55, 1);
  us.ZoneFlags = 0;
  EXPECT_EQ(CheckUnitInMultiPlayerAreas(&us, &us), 0) << "not the other nation's zone";
}

// PlayerPlatoonMember marks the tank as the player's, and ZoneFlags 0 makes the next check an
// entry.
TEST_F(MultiPlayerTest, ZoneMessagesGoToThePlayersLeader) {
  load(std::string(kZones) + "[All]\nPeace_Respawn=1\n");
  TUnit& u = tank(7, 10, 10);
  platoon(4, {7});
  u.PlayerPlatoonMember = 1;
  u.ZoneFlags = 0;
  u.PosX = u.PosY = 55 << 16;
  // Peace_Respawn=1 adds 0x80 to the 0x40 of the resupply zone. Entering posts 470 and 472,
  // leaving posts 471 and 473.
  EXPECT_EQ(CheckUnitInMultiPlayerAreas(&u, &u), 0xC0);
  EXPECT_EQ(posted(470), 1);
  EXPECT_EQ(posted(472), 1);
  u.PosX = 10 << 16;
  CheckUnitInMultiPlayerAreas(&u, &u);
  EXPECT_EQ(posted(471), 1);
  EXPECT_EQ(posted(473), 1);
}

// The timer runs for the lead tank alone, yet unit 1 has to return with it.
TEST_F(MultiPlayerTest, ADestroyedLeadRespawnsWithItsPlatoonAndKeepsItsStatistics) {
  load(std::string(kZones) + "[All]\nRespawnTime=2\n"
       "[Platoon0]\nMultiPlayerID=1\nNation=0\nPlatoonID=10\nAreaID=1\nFace=0\n"
       "[Tank0]\nPlatoonID=10\nPosition=0\nDataName=PzIVH\n[Tank1]\nPlatoonID=10\nPosition=1\nDataName=PzIVH\n");
  TUnit& enemy = unit(9, "M4A1", 80, 80, 1);
  (void)enemy;
  // Saved before the losses: position comes back from this state, while score and shots set later
  // have to survive the respawn.
  SaveMultiPlayerState();
  TUnit& lead = _Unit[0];
  const int32_t startX = lead.PosX;
  lead.State = 3;
  lead.PosX += 5 << 16;
  lead.Score = 250;
  lead.ShotsFired = 12;
  _Unit[1].State = 2;
  // RespawnTime=2 means 2 * 1024 = 2048. Two steps of 1024 just reach it, which is not enough; the
  // next step of 1 passes it.
  for (int t = 0; t < 2; ++t) UpdateRespawnTimer(&lead, 1024);
  EXPECT_EQ(lead.State, 3) << "not before the respawn time";
  UpdateRespawnTimer(&lead, 1);
  EXPECT_EQ(lead.State, 8);
  EXPECT_EQ(_Unit[1].State, 8) << "the whole platoon comes back";
  EXPECT_EQ(lead.PosX, startX);
  EXPECT_EQ(lead.Score, 250);
  EXPECT_EQ(lead.ShotsFired, 12);
  // After the respawn, bit 0x20 has to be set towards a tank of the same side and clear towards
  // the enemy.
  EXPECT_EQ(_SpottingMatrix[0][9] & 0x20, 0) << "enemies";
  EXPECT_EQ(_SpottingMatrix[0][1] & 0x20, 0x20) << "same side";
  // SetUp reset the rings, so the first message queued is at index 0; it has to be the respawn
  // message, type 9.
  auto* m = static_cast<uint8_t*>(NetMessageRings.send.Message[0]);
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(m[0] & 63, 9);
}

// The file claims 40 players but the array holds 32, so the count is cut to 32. Numbers without a
// key, from riID2 on, are filled with -1.
TEST_F(MultiPlayerTest, PlayerIdsComeFromDpbrIni) {
  AITestEnv::write(env.target / "DATA" / "dpbr.ini", "[DP-ReInit]\nriPlayerNum=40\nriID0=11\nriID1=22\n");
  int32_t ids[32];
  EXPECT_EQ(ReadNetReInitIds(ids), 32);
  EXPECT_EQ(ids[0], 11);
  EXPECT_EQ(ids[1], 22);
  EXPECT_EQ(ids[2], -1);
}

}  // namespace
