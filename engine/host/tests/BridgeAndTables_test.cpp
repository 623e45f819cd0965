/*
 * Checks the layer between the engine and the AI's records: destruction and respawn, record
 * accessors, visibility and sighting, messages, speech and chat, and the impact queues. The
 * Records fixture allocates the AI's arrays, gives units a type record made in the test, and
 * installs sound and scene callbacks that append text to one call list. Tests change the global
 * records, call an engine function, then compare that list, the records or the result. Where the
 * engine calls into the AI, a plain function is registered by entry name and removed again
 * afterwards. The last test loads a small model to compare real part matrices.
 */
#include <array>
#include <cstdarg>
#include <cstring>
#include <string>
#include <vector>

#include "HostTestEnv.h"
#include "ai/SarvathAI.h"
#include "engine/core/AIEntries.h"
#include "engine/core/AIRecordAccess.h"
#include "engine/core/vxcore.h"
#include "engine/host/EngineHost.h"
#include "engine/host/GameMessages.h"
#include "engine/host/HostNeighbours.h"
#include "engine/host/Impacts.h"

namespace {

// Converts to 16.16 fixed point and cuts off what does not fit: F(1.5) is 0x18000 and F(-0.5) is
// -0x8000.
constexpr int32_t F(double v) { return static_cast<int32_t>(v * 65536.0); }

// A scenario of the AI's records made in the test: unit records with types.
class Records : public ::testing::Test {
 protected:
  // Holds the sound and scene calls in the order they came, so tests can check the order as well
  // as the number.
  std::vector<std::string> calls;
  UNITCSV* types = nullptr;
  void SetUp() override {
    AllocSCNArrays();
    // Two type records side by side; unit() selects one by index. The fields are written by byte
    // offset, so these numbers have to follow the layout of UNITCSV.
    types = static_cast<UNITCSV*>(plat::arenaCalloc(2 * sizeof(UNITCSV)));
    std::strcpy(reinterpret_cast<char*>(types) + 24, "panther");
    std::strcpy(reinterpret_cast<char*>(types) + 68, "panther.tlb");
    reinterpret_cast<uint8_t*>(types + 1)[48] = 10;  // infantry
    vxPlayerUnit = -1;
    SoundNeighbours sound;
    sound.playReport = [this](int n) { calls.push_back("report " + std::to_string(n)); };
    sound.playSpeech = [this](int n) { calls.push_back("speech " + std::to_string(n)); };
    sound.playEffectAt = [this](int s, int32_t, int32_t, int32_t, int v) {
      calls.push_back("sound " + std::to_string(s) + " " + std::to_string(v));
    };
    vxInstallSoundNeighbours(sound);
    SceneNeighbours scene;
    scene.spawnEffect = [this](int k, int32_t, int32_t, int32_t) { calls.push_back("effect " + std::to_string(k)); };
    scene.changeView = [this](int d, int v, int m) {
      calls.push_back("view " + std::to_string(d) + " " + std::to_string(v) + " " + std::to_string(m));
    };
    // Records the requested file and hands back no model, so a reload can be observed without any
    // model data.
    scene.loadModelWithFallback = [this](const char* file, const char*) -> ModelImage* {
      calls.push_back(std::string("reload ") + file);
      return nullptr;
    };
    vxInstallSceneNeighbours(scene);
  }
  void TearDown() override {
    // The callbacks capture this and go first. The type records go last because the units point
    // into them.
    vxClearHostNeighbours();
    ShutDownSCNFile();
    plat::arenaFree(types);
    vxPlayerUnit = -1;
  }
  // Makes unit i usable by setting its state and its type pointer, and returns the record for
  // further changes. State 1 is an active unit.
  TUnit& unit(int i, int state = 1, int type = 0) {
    _Unit[i].State = static_cast<uint8_t>(state);
    _Unit[i].Type = types + type;
    return _Unit[i];
  }
  // Counts entries that match the whole text, so "sound 46 0" does not count "sound 46 1".
  int count(const std::string& c) const {
    int n = 0;
    for (const auto& s : calls) n += s == c;
    return n;
  }
};

TEST(TurretFlight, TellingRowsAndTheStepsBetweenThem) {
  struct Row {
    int row;
    int32_t x, z, a, b, c;
  };
  // Samples rows where the movement changes. In the listed rows 1 to 15 the height is 2 per row
  // and the last angle 0x2000 per row, so row 15 has 30 and 0x1E000; row 16 is back at angle 0, a
  // full turn of 0x20000. From row 32 the last angle grows by fifths of 0x4000, cut to whole
  // numbers: row 33 is 0x1C000 + 0xCCC.
  for (const Row r : {Row{0, 0, 0, 0, 0, 0}, Row{1, F(-0.5), F(2), 0, 0, 0x2000},
                      Row{3, F(-1), F(6), 0, 0x2000, 0x6000}, Row{4, F(-1), F(8), 0, 0x2000, 0x8000},
                      Row{5, F(-1.5), F(10), 0, 0x2000, 0xA000}, Row{7, F(-2), F(14), 0, 0x2000, 0xE000},
                      Row{8, F(-2), F(16), 0, 0x4000, 0x10000}, Row{15, F(-2), F(30), 0, 0x4000, 0x1E000},
                      Row{16, F(-2.5), F(28), 0, 0x2000, 0}, Row{19, F(-3), F(22), 0x2000, 0x2000, 0},
                      Row{24, F(-4), F(10), 0x4000, 0, 0}, Row{29, F(-5), 0, 0x2000, 0, 0},
                      Row{31, F(-7), F(-4), 0x2000, 0x2000, 0}, Row{32, F(-8), F(-4), 0x2000, 0x4000, 0x1C000},
                      Row{33, F(-9), F(-5), 0x1800, 0x4800, 0x1CCCC}, Row{35, F(-11), F(-7), 0x800, 0x5800, 0x1E666},
                      Row{36, F(-12), F(-8), 0, 0x6000, 0x1F333}, Row{62, F(-12), F(-8), 0, 0x6000, 0}}) {
    SCOPED_TRACE(r.row);
    const int32_t* t = turretFlightTable[r.row];
    EXPECT_EQ(t[0], r.x);
    // The flight never leaves the vehicle's x-z plane in these rows, so the second value stays 0.
    EXPECT_EQ(t[1], 0);
    EXPECT_EQ(t[2], r.z);
    EXPECT_EQ(t[3], r.a);
    EXPECT_EQ(t[4], r.b);
    EXPECT_EQ(t[5], r.c);
  }
}

TEST_F(Records, DestructionByteCExplodesOnceThenFliesTheTurretSixtyThreeFrames) {
  unit(5);
  vxPlayerUnit = 5;
  uint8_t* d = vxUnitDestruction(5);
  // Byte 2 is the trigger and the progress counter in one: 1 asks for the explosion, 3 means it
  // has happened and the flight begins, 255 means finished.
  d[2] = 1;
  vxUnitDestructionStep(5, nullptr);
  EXPECT_EQ(d[2], 3);
  EXPECT_EQ(count("sound 46 0"), 1);
  EXPECT_EQ(count("effect 46"), 1);
  EXPECT_EQ(count("view 0 5 2"), 1) << "the player's own vehicle switches to the outside view";
  int frames = 0;
  // The counter climbs from 3 to 255 in 63 steps, which is 4 a step: 3 + 63 * 4 = 255. The limit
  // of 100 ends the loop if the counter never lands on 255.
  while (d[2] != 255 && frames < 100) {
    vxUnitDestructionStep(5, nullptr);
    ++frames;
  }
  EXPECT_EQ(frames, 63);
  vxUnitDestructionStep(5, nullptr);
  EXPECT_EQ(d[2], 255);
  // Starts the destruction again without a respawn; the view must not switch a second time.
  d[2] = 1;
  vxUnitDestructionStep(5, nullptr);
  EXPECT_EQ(count("view 0 5 2"), 1) << "once until the respawn";
}

TEST_F(Records, SyncTurnsRespawningUnitsActiveAndReloadsTheirModelFirst) {
  unit(3, 8);
  // The bridge tables need an entry for each of the 64 unit numbers, zeroed so that no actor
  // counts as created yet.
  bridge.actorTable = static_cast<void**>(vxAlloc(64 * sizeof(void*), ID_ACTORLOCALDATA));
  bridge.actorCreated = static_cast<uint8_t*>(vxAlloc(64, ID_ACTORLOCALDATA));
  std::memset(bridge.actorTable, 0, 64 * sizeof(void*));
  std::memset(bridge.actorCreated, 0, 64);
  _Unit[3].Nation = 1;
  vxSyncUnits(0);
  EXPECT_EQ(_Unit[3].State, 1);
  ASSERT_FALSE(calls.empty());
  // The reload has to be the first call, ahead of any other sound or scene call that the sync
  // makes.
  EXPECT_EQ(calls[0], "reload panther.vxf");
  EXPECT_EQ(vxActorCreated(3), 1);
  vxFree(bridge.actorTable);
  vxFree(bridge.actorCreated);
  // Drops the freed table pointers so that later code cannot reach them through the global bridge.
  bridge = BridgeState{};
}

TEST_F(Records, UnitPartCheckFollowsTheModificationMap) {
  unit(2);
  // The 0x8000 bit says that an option is fitted, and the low bits hold its number. Option 0 has a
  // number but not the bit, so it must not count.
  _Unit[2].Option[3] = 21 | 0x8000;
  _Unit[2].Option[0] = 1;  // not fitted
  struct Case {
    int code, expected;
  };
  // Three different codes answer 1 although the test fits a single option, so more than one part
  // code can depend on the same option.
  for (const Case c : {Case{0x5F, 1}, Case{0x5B, 0}, Case{0x66, 1}, Case{0x67, 1}, Case{0x65, 0}, Case{0x11, 0}})
    EXPECT_EQ(vxUnitPartCheck(2, c.code), c.expected) << c.code;
}

TEST_F(Records, AccessorsReadTheRecordsAndAnswerDefaultsWithoutAType) {
  TUnit& u = unit(1);
  const float armour[4] = {50.0f, 80.5f, 30.0f, 20.0f};
  // The armour values are four floats at a fixed byte offset. The sides are not stored in argument
  // order: sides 1 and 2 both read the second float, side 3 the first and side 0 the third.
  std::memcpy(reinterpret_cast<uint8_t*>(&u) + 3136, armour, sizeof armour);
  EXPECT_EQ(vxUnitArmour(1, 0, 1), vxUnitArmour(1, 0, 2));
  // The fraction is dropped before the change to fixed point, so 80.5 gives 80 * 65536.
  EXPECT_EQ(vxUnitArmour(1, 0, 1), 80 * 65536);
  EXPECT_EQ(vxUnitArmour(1, 0, 3), 50 * 65536);
  EXPECT_EQ(vxUnitArmour(1, 0, 0), 30 * 65536);
  EXPECT_EQ(vxUnitArmour(1, 3, 0), 0);
  // The stored position is 0x58000 and the accessor returns 0x50000, without the extra 0x8000.
  // Outputs passed as null are skipped.
  u.PosX = 0x8000 + 0x50000;
  u.Heading = 0x4000;
  int32_t x = -1;
  uint16_t heading = 0;
  vxUnitPosition(1, &x, nullptr, &heading, nullptr);
  EXPECT_EQ(x, 0x50000);
  EXPECT_EQ(heading, 0x4000);
  _Unit[7].State = 0;  // no type: defaults
  x = -1;
  // For a unit without a type the output is left alone, so callers have to set their own default
  // first.
  vxUnitPosition(7, &x, nullptr, nullptr, nullptr);
  EXPECT_EQ(x, -1);
  EXPECT_EQ(vxUnitTypeKind(7), -1);
  EXPECT_EQ(vxUnitTypeRecord(7), nullptr);
  // 64 is the first number past the unit table and -1 lies before it; both get the default answer
  // instead of a read outside the array.
  EXPECT_EQ(vxUnitTypeKind(64), -1);
  EXPECT_EQ(vxUnitState(-1), 0);
  vxPlayerUnit = 1;
  EXPECT_STREQ(vxPlayerTextureLibName(), "panther");
  // A longer name loses its last four characters, so "panther.tlb" becomes "panther". Doing that
  // to "abc" would cut before its start.
  std::strcpy(reinterpret_cast<char*>(types) + 68, "abc");
  EXPECT_STREQ(vxPlayerTextureLibName(), "abc") << "three characters or fewer stay whole";
}

TEST(Visibility, WeatherTypeRangeAndStrengthGiveThePercentage) {
  struct Case {
    int type;
    int32_t range, strength, expected;
  };
  // Type 1 and a range of 0 both leave 100 percent. Strength is limited at both ends: 9 gives the
  // same 60 at range 20000 as strength 3, and -4 gives 85 and not a value above 100.
  for (const Case c : {Case{2, 20000, 3, 60}, Case{2, 10000, 1, 93}, Case{1, 20000, 3, 100}, Case{3, 0, 2, 100},
                       Case{3, 20000, 9, 60}, Case{2, 20000, -4, 85}}) {
    EXPECT_EQ(vxSetVisibilityRange(c.type, c.range, c.strength), c.expected)
        << c.type << " " << c.range << " " << c.strength;
    // The percentage is also stored in the AI's globals and has to agree with the returned one.
    EXPECT_EQ(_mg.WeatherPercent, c.expected);
  }
}

TEST(Spotting, SightBitsOfTheMatrix) {
  std::memset(_SpottingMatrix, 0, sizeof _SpottingMatrix);
  // The two queries look at different bits of the same entry. Bit 27 satisfies vxUnitSees but not
  // vxPlayerSeesUnit, and bits 0 to 25 do the reverse, so one cannot stand in for the other.
  _SpottingMatrix[4][9] = 1 << 27;
  _SpottingMatrix[4][10] = 0x3FFFFFF;  // bits 0..25 only
  EXPECT_EQ(vxUnitSees(4, 9), 1);
  EXPECT_EQ(vxUnitSees(4, 10), 0);
  EXPECT_EQ(vxUnitSees(4, 64), 0);
  vxPlayerUnit = 4;
  EXPECT_EQ(vxPlayerSeesUnit(10), 1);
  EXPECT_EQ(vxPlayerSeesUnit(9), 0);
  // Without a player unit there is no matrix row to read, and the answer is 0.
  vxPlayerUnit = -1;
  EXPECT_EQ(vxPlayerSeesUnit(10), 0);
  std::memset(_SpottingMatrix, 0, sizeof _SpottingMatrix);
}

// ---------------------------------------------------------------- messages and chat

TEST(Speech, DistancesAndMessageParametersChooseTheSpeech) {
  struct Case {
    int id;
    int32_t p[4];
    int speech[3];
  };
  // The second speech is 350 plus a message parameter, and the distance is the parameter after it:
  // 530 and 542 start at the first parameter, 531 and 543 at the second. So 531 with 1 and 5000
  // gives 351 and 391. Distances 20 and 149 share speech 371. An id without a rule, like 777, is
  // spoken as itself and the other two places are -1.
  for (const Case& c : {Case{530, {2, 1250, 0, 0}, {340, 352, 383}}, Case{530, {2, 20, 0, 0}, {340, 352, 371}},
                        Case{531, {0, 1, 5000, 0}, {341, 351, 391}}, Case{542, {4, 149, 0, 0}, {342, 354, 371}},
                        Case{543, {0, 3, 250, 0}, {343, 353, 373}}, Case{777, {1, 2, 3, 4}, {777, -1, -1}}}) {
    int s[3];
    vxSpeechOf(c.id, c.p, s);
    EXPECT_EQ(std::vector<int>(s, s + 3), std::vector<int>(c.speech, c.speech + 3)) << c.id;
  }
}

class MessagesTest : public Records {
 protected:
  // Writes an entry as a sender would and moves the write index round the ring of 256. All
  // parameters are 0, and the colour is a marker that the poll is expected to replace.
  void post(int id) {
    GAMEMESSAGE& e = _GameMessages.Entry[_GameMessages.WriteIndex & 0xFF];
    std::memset(&e, 0, sizeof e);
    e.ID = id;
    e.Colour = 0xF5;
    _GameMessages.WriteIndex = (_GameMessages.WriteIndex + 1) & 0xFF;
  }
};

TEST_F(MessagesTest, OnlyTheLastOfManyNewMessagesIsSpokenWhateverItsId) {
  // Ten messages from 250 fill entries 250 to 255 and then 0 to 3, so both indexes have to wrap
  // and end at 4.
  _GameMessages.ReadIndex = _GameMessages.WriteIndex = 250;  // the ring wraps in between
  for (int id : {401, 505, 777, 543, 960, 600, 512, 950, 428, 543}) post(id);
  vxPollGameMessages();
  std::vector<std::string> speech;
  for (const auto& c : calls)
    if (c.rfind("speech", 0) == 0) speech.push_back(c);
  // The first 543 stays silent, while the last message, also a 543, gives 343, 350 + 0 and 371.
  // 777 and 600 are spoken although they are not last.
  EXPECT_EQ(speech, (std::vector<std::string>{"speech 777", "speech 600", "speech 343", "speech 350", "speech 371"}));
  EXPECT_EQ(_GameMessages.ReadIndex, _GameMessages.WriteIndex);
  EXPECT_EQ(_GameMessages.Entry[250].Colour, ' ');
}

// The AI entries are plain function pointers that cannot capture a fixture, so the recorders write
// to globals and each test clears them first.
std::vector<std::pair<int, std::string>> g_chatSent;
int recordChat(int recipient, const char* text) {
  g_chatSent.emplace_back(recipient, text);
  return 1;
}
std::vector<std::string> g_logLines;
int recordLog(int kind, const char* format, ...) {
  va_list args;
  va_start(args, format);
  char line[300];
  std::vsnprintf(line, sizeof line, format, args);
  va_end(args);
  g_logLines.push_back(std::to_string(kind) + " " + line);
  return 1;
}

TEST_F(MessagesTest, ChatLinesAreFormattedSentAndShownOnlyForUs) {
  // Entries are stored as untyped pointers, so the compiler cannot check that a recorder's
  // parameters match the way the engine calls it.
  vxSetAIEntry("_SendChatMsg", reinterpret_cast<void*>(&recordChat));
  vxSetAIEntry("_SendLogMessage", reinterpret_cast<void*>(&recordLog));
  std::strcpy(_mg.PlayerName[0], "Bob");
  g_chatSent.clear();
  EXPECT_STREQ(vxSendChat(1, "hi"), "[Bob]:A:hi");
  EXPECT_STREQ(vxSendChat(129, nullptr), "[Bob]:T:") << "a null text is empty";
  ASSERT_EQ(g_chatSent.size(), 2u);
  EXPECT_EQ(g_chatSent[0], std::make_pair(1, std::string("[Bob]:A:hi")));
  const std::string longText(400, 'x');
  // The whole line is limited to 239 characters: 8 for "[Bob]:A:" and 231 of the text.
  EXPECT_EQ(std::string(vxSendChat(1, longText.c_str())).size(), 239u);

  unit(0);
  vxPlayerUnit = 0;  // German: team 128
  g_logLines.clear();
  // Target 129 is the other team and is dropped; 128, the player's own team, and 1 are shown.
  _mChatMsg.Slot[0].Target = 129;
  std::strcpy(_mChatMsg.Slot[0].Text, "enemy team");
  _mChatMsg.Slot[1].Target = 128;
  std::strcpy(_mChatMsg.Slot[1].Text, "own team");
  _mChatMsg.Slot[2].Target = 1;
  // Fills all 128 bytes, so the reader must stop by itself; the shown line ends after 127
  // characters.
  std::memset(_mChatMsg.Slot[2].Text, 'y', 128);  // no terminator
  vxPollChat();
  ASSERT_EQ(g_logLines.size(), 2u);
  EXPECT_EQ(g_logLines[0], "15 own team");
  EXPECT_EQ(g_logLines[1], "15 " + std::string(127, 'y'));
  // Two lines arrive in one poll but the sound is played once.
  EXPECT_EQ(count("report 34"), 1);
  // The skipped slot is emptied too, otherwise it would be looked at again on every poll.
  for (const TChatSlot& s : _mChatMsg.Slot) EXPECT_EQ(s.Target, 0);
  vxSetAIEntry("_SendChatMsg", nullptr);
  vxSetAIEntry("_SendLogMessage", nullptr);
}

// ---------------------------------------------------------------- impacts and shots

class ImpactTest : public Records {
 protected:
  void SetUp() override {
    Records::SetUp();
    _LocalImpact.Count = _NetImpact.Count = 0;
    savedGun = _GunCSVCnt[1];
    savedAmmo = _AmmoCSVCnt[1];
    // Small, known table sizes give the range checks exact limits: guns 0 to 9 and ammunition 0 to
    // 19 on both sides.
    _GunCSVCnt[0] = _GunCSVCnt[1] = 10;
    _AmmoCSVCnt[0] = _AmmoCSVCnt[1] = 20;
  }
  void TearDown() override {
    _GunCSVCnt[0] = _GunCSVCnt[1] = savedGun;
    _AmmoCSVCnt[0] = _AmmoCSVCnt[1] = savedAmmo;
    Records::TearDown();
  }
  int32_t savedGun = 0, savedAmmo = 0;
  // Appends a record in the layout that the pop function reads: the tile in the first word, and
  // gun, ammunition, shooter and nation as single bytes in the fifth.
  void receive(int gun, int ammo, int shooter, int nation, int32_t tileX) {
    int32_t* r = _NetImpact.Impact[_NetImpact.Count++].Data;
    r[0] = tileX;
    const uint8_t b[4] = {uint8_t(gun), uint8_t(ammo), uint8_t(shooter), uint8_t(nation)};
    std::memcpy(&r[4], b, 4);
  }
};

TEST_F(ImpactTest, LocalQueueHoldsSixtyThreeAndRefusesBadFields) {
  for (int i = 0; i < 63; ++i) EXPECT_EQ(vxPushLocalImpact(i, 0, 0, 0, 1, 2, 3, 0), 0);
  // The queue is full at 63 entries; the next push returns 1 and leaves the count alone.
  EXPECT_EQ(vxPushLocalImpact(0, 0, 0, 0, 1, 2, 3, 0), 1);
  EXPECT_EQ(_LocalImpact.Count, 63);
  _LocalImpact.Count = 0;
  LogRecorder log;
  // Each entry has one field just outside its range: gun 10 of 10, ammunition 20 of 20, shooter
  // 64, nation 2, and a negative gun.
  for (const auto& [gun, ammo, shooter, nation] :
       std::vector<std::array<int, 4>>{{10, 0, 0, 0}, {0, 20, 0, 1}, {0, 0, 64, 0}, {0, 0, 0, 2}, {-1, 0, 0, 0}})
    EXPECT_EQ(vxPushLocalImpact(0, 0, 0, 0, gun, ammo, shooter, nation), 1);
  EXPECT_EQ(_LocalImpact.Count, 0);
  EXPECT_TRUE(log.hasTag("Impact dropped"));
}

TEST_F(ImpactTest, ReceivedImpactsPopLastFirstAndBadOnesAreDropped) {
  receive(1, 2, 3, 0, 100);
  receive(9, 19, 63, 1, 200);
  receive(3, 3, 3, 2, 300);   // nation out of range
  receive(10, 3, 3, 1, 400);  // gun beyond the table
  LogRecorder log;
  int32_t tx, ty, sx, sy;
  int gun, ammo, shooter, nation;
  // The queue is read from its end, so the entries for 400 and 300 are met first, logged and
  // thrown away, and the same call goes on to the valid one at 200.
  ASSERT_EQ(vxPopNetImpact(&tx, &ty, &sx, &sy, &gun, &ammo, &shooter, &nation), 0);
  EXPECT_EQ(tx, 200);
  EXPECT_EQ(shooter, 63);
  EXPECT_EQ(nation, 1);
  EXPECT_EQ(log.lines.size(), 2u) << "two dropped with their reason";
  ASSERT_EQ(vxPopNetImpact(&tx, &ty, &sx, &sy, &gun, &ammo, &shooter, &nation), 0);
  EXPECT_EQ(tx, 100);
  EXPECT_EQ(vxPopNetImpact(&tx, &ty, &sx, &sy, &gun, &ammo, &shooter, &nation), 1);
  // A count larger than the queue must not be used as an index. The call reports an empty queue
  // and sets the count to 0.
  _NetImpact.Count = 500;  // a damaged count
  EXPECT_EQ(vxPopNetImpact(&tx, &ty, &sx, &sy, &gun, &ammo, &shooter, &nation), 1);
  EXPECT_EQ(_NetImpact.Count, 0);
}

TEST_F(ImpactTest, PenetrationIsLinearBetweenTheFiveRanges) {
  AMMOCSV ammo{};
  const uint16_t pen[5] = {120, 100, 80, 60, 40};
  std::memcpy(ammo.Penetration, pen, sizeof pen);
  vxSetCurrentWeapon(&ammo, nullptr, 0);
  struct Case {
    double distance;
    int32_t expected;
  };
  // The expected values fit table points at 100, 500, 1000, 1500 and 2000. 300 is halfway from 100
  // to 500, so it gives 110 between 120 and 100; 1750 gives 50 between 60 and 40. Below the first
  // point the value stays at 120, and from 2000 on it is 0, not 40.
  for (const Case c : {Case{0, 120 * 65536}, Case{100, 120 * 65536}, Case{300, 110 * 65536},
                       Case{1750, 50 * 65536}, Case{2000, 0}, Case{5000, 0}})
    EXPECT_EQ(vxPenetrationAtRange(F(c.distance)), c.expected) << c.distance;
  // With no ammunition set, penetration is 0 and the impact effect falls back to 25.
  vxSetCurrentWeapon(nullptr, nullptr, 0);
  EXPECT_EQ(vxPenetrationAtRange(F(50)), 0);
  EXPECT_EQ(vxImpactEffectKind(), 25);
  ammo.ImpactEffect = 46;
  ammo.ShotEffect = 12;
  vxSetCurrentWeapon(&ammo, nullptr, 0);
  EXPECT_EQ(vxImpactEffectKind(), 46) << "byte 55 is the impact effect";
  vxSetWeaponClass(0);
  EXPECT_EQ(vxShotEffectKind(), 12);
  // Class 7 answers 8 whatever the ammunition says; class 0 uses the ammunition's own shot effect.
  // The class is global and is set back at the end.
  vxSetWeaponClass(7);
  EXPECT_EQ(vxShotEffectKind(), 8);
  vxSetWeaponClass(0);
}

std::vector<std::pair<int, int>> g_hits;
// Plays the AI's part: notes who was hit by whom, and changes a crew part during the call so that
// the engine can notice the difference when it returns.
int recordHit(int unit, OBJECTHIT* record) {
  g_hits.emplace_back(unit, record->Shooter);
  _Unit[unit].Part[2].PartState = 3;  // the gunner is killed on the player's second hit
  return 1;
}

TEST_F(ImpactTest, HitReportsGoToTheAIWithCrewReportsOnlyForThePlayer) {
  vxSetAIEntry("_ObjectHit", reinterpret_cast<void*>(&recordHit));
  unit(4).PosX = 0x100000;
  unit(6).PosX = 0x300000;
  vxPlayerUnit = 4;
  AMMOCSV ammo{};
  vxSetCurrentWeapon(&ammo, nullptr, 6);
  g_hits.clear();
  // Unit 9 is not the player, so the hit goes to the AI but no report is played, and the bearing
  // takes the value -0x10000.
  vxSendObjectHit(9, 1);
  EXPECT_EQ(g_hits.size(), 1u);
  EXPECT_TRUE(calls.empty()) << "no report for another unit";
  EXPECT_EQ(vxHitBearing, -0x10000);
  // The part is already in state 3, so the recorder's write changes nothing and only the general
  // hit report follows.
  _Unit[4].Part[2].PartState = 3;
  vxSendObjectHit(4, 1);
  EXPECT_EQ(calls, (std::vector<std::string>{"report 1"})) << "no crew part changed";
  EXPECT_NE(vxHitBearing, -0x10000);
  // The shooter is 0x200000 further along +x. A quarter turn is 0x8000 where a full turn is
  // 0x20000.
  EXPECT_EQ(vxHitBearing, 0x8000) << "hit from the east of a north-facing unit";
  calls.clear();
  // Now the state goes from 0 to 3 during the AI call, which adds the gunner's report.
  _Unit[4].Part[2].PartState = 0;
  vxSendObjectHit(4, 1);
  EXPECT_EQ(calls, (std::vector<std::string>{"report 1", "report 3"})) << "gunner destroyed";
  vxSetAIEntry("_ObjectHit", nullptr);
}

}  // namespace

#include "devtools/demodata/ModelWriter.h"
#include "engine/scape/vxscape.h"

namespace {

// A vehicle whose turret (object kind 4) flies off: the part follows the table with the unit's turret angle.
TEST_F(Records, TheTurretPartFollowsTheFlightTableWithTheTurretAngle) {
  // The matrix rotations use these tables, so they have to exist before the first pose is worked
  // out.
  ASSERT_EQ(vxInitTrigTables(), 0);
  ModelWriter w;
  const int hull = w.addObject("hull", {0, 0, 0});
  w.addBox(hull, -1, -1, 0, 1, 1, 1, 0x1F, 3);
  const int turret = w.addObject("turret", {0, 0, F(1.5)}, hull, 4);
  w.addBox(turret, -0.5, -0.5, 0, 0.5, 0.5, 0.5, 0x1F, 3);
  const std::vector<uint8_t> bytes = w.build();
  ModelImage* model = vxLoadModelBytes(bytes.data(), bytes.size(), "turret test");
  ASSERT_NE(model, nullptr);
  Scene* scene = vxCreateScene();
  ScapeActor* actor = AddActor(scene, model, "unit5", 0, nullptr);
  ASSERT_NE(actor, nullptr);
  // Starts from the installed callbacks and replaces only actorOf, so the recording ones keep
  // working.
  SceneNeighbours s = hostNeighbours.scene;
  int token = 0;
  // The address of token serves as the object handle; the engine passes it through and gets the
  // actor back for that address only.
  s.actorOf = [actor, &token](void* object) { return object == &token ? actor : nullptr; };
  vxInstallSceneNeighbours(s);
  unit(5).TurretAngle = 0x1000;
  uint8_t* d = vxUnitDestruction(5);
  // With 4 counts per row starting from 3, (251 - 3) / 4 is row 62.
  d[2] = 251;  // the last shown step: row 62
  vxUnitDestructionStep(5, &token);
  EXPECT_EQ(d[2], 255);
  ActorPart* part = actor->parts.get() + turret;
  // Built from the part's base matrix and not its current one: each step poses the turret afresh,
  // so earlier steps do not add up. Translation comes before rotation, and swapping them would
  // give another matrix.
  FixMatrix expected = part->base;
  const int32_t* row = turretFlightTable[62];
  vxMatrixTranslatePost(&expected, row[0], row[1], row[2]);
  // The turret's own angle is added to the last angle of the row, so it flies off from where it
  // was pointing.
  vxMatrixRotatePost(&expected, row[3], row[4], row[5] + 0x1000);
  for (int i = 0; i < 16; ++i) EXPECT_EQ(part->local[i], expected[i]) << i;
  const FixMatrix hullBefore = actor->parts.get()[hull].local;
  d[2] = 7;
  vxUnitDestructionStep(5, &token);
  for (int i = 0; i < 16; ++i) EXPECT_EQ(actor->parts.get()[hull].local[i], hullBefore[i]) << "the hull stays";
  // The actor in the scene was made from the model, so the scene goes before the model.
  vxFreeScene(scene);
  vxFreeModel(model);
  vxFreeTrigTables();
}

}  // namespace
