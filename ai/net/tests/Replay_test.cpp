// Recording frames into BrannochVideo.brv and playing them back, and the
// reader's checks against cut and damaged files.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "ai/net/Replay.h"
#include "ai/units/GunSlots.h"
#include "ai/units/tests/UnitsTestEnv.h"

namespace {

// Records mission ticks to a real file in a scratch install and plays them back into the same
// global units and impact queue. Each tick sets the mission time and calls RecordReplayFrame,
// which appends a fixed 804-byte block followed by that tick's events, view block and impacts.
// LoadReplayFile then reads the frames, and PlayReplayFrame blends between the two around a given
// time. Damage tests rewrite the file's bytes before loading. SetUp starts in recording mode;
// tests switch _GameType where _VideoData must hand blocks out instead of taking them in.
struct ReplayTest : UnitsTest {
  std::filesystem::path file;
  void SetUp() override {
    UnitsTest::SetUp();
    ResetReplay();
    std::memset(&_LocalImpact, 0, sizeof _LocalImpact);
    std::memset(&_NetImpact, 0, sizeof _NetImpact);
    _GameType = GAME_RECORDING;
    file = env.target / "DATA" / kReplayFileName;
  }
  void TearDown() override {
    ResetReplay();
    UnitsTest::TearDown();
  }
  void recordTick(int32_t time) {
    // The mission time becomes the frame's time stamp, so it has to be set before recording;
    // playback times are measured against it.
    _Timing[TIM_MISSION_TIME] = time;
    ASSERT_GT(RecordReplayFrame(), 0);
  }
  std::vector<uint8_t> bytes() { return testsupport::readBytes(file); }
  void rewrite(const std::vector<uint8_t>& b) { testsupport::writeBytes(file, b); }
};

TEST_F(ReplayTest, FramesHoldPosesEventsViewBlocksAndImpacts) {
  uint8_t view[12];
  for (int tick = 0; tick < 3; ++tick) {
    // The first byte of a block is 16 times its tick, so a block read back tells which frame it
    // came from.
    for (int k = 0; k < 12; ++k) view[k] = static_cast<uint8_t>(tick * 16 + k);
    uint32_t length = sizeof view;
    EXPECT_EQ(_VideoData(&length, view), 1);
    if (tick == 0) {
      AddReplayEvent(3, 1, 2);
      AddReplayEvent(4, 0, 1);
    }
    if (tick == 1) {
      _LocalImpact.Count = 1;
      _LocalImpact.Impact[0].Data[0] = 4242;
    }
    recordTick(1000 * (tick + 1));
  }
  // Three fixed blocks, two events of 3 bytes, three view blocks of 12 and one impact of 20 make
  // 2474 bytes.
  EXPECT_EQ(bytes().size(), 3u * 804 + 2 * 3 + 3 * 12 + 20);
  EXPECT_EQ(_LocalImpact.Count, 0) << "the recorder takes the tick's impacts";

  _GameType = GAME_PLAYBACK;
  ASSERT_EQ(LoadReplayFile(kReplayFileName), 1);
  EXPECT_EQ(ReplayFrameCount(), 3);
  // 1500 lies between the stamps 1000 and 2000, so the extras of frame 0 apply and the impact of
  // frame 1 must not show yet.
  EXPECT_EQ(PlayReplayFrame(1500), 0);
  EXPECT_EQ(_Unit[3].LoadedAmmo[1], 2) << "events of frame 0";
  EXPECT_EQ(_Unit[3].SlotState[1], SLOT_AIMED);
  EXPECT_EQ(_NetImpact.Count, 0);
  uint8_t out[64] = {};
  // The length works both ways: the caller passes the room in the buffer and gets back the number
  // of bytes written.
  uint32_t length = sizeof out;
  _VideoData(&length, out);
  EXPECT_EQ(length, 12u);
  EXPECT_EQ(out[0], 0);
  EXPECT_EQ(PlayReplayFrame(2500), 0);
  EXPECT_EQ(_NetImpact.Count, 1);
  EXPECT_EQ(_NetImpact.Impact[0].Data[0], 4242);
  EXPECT_EQ(PlayReplayFrame(2600), 0);
  EXPECT_EQ(_NetImpact.Count, 1) << "extras apply once";
  length = 4;  // a smaller buffer gets only its own size
  std::memset(out, 0, sizeof out);
  _VideoData(&length, out);
  EXPECT_EQ(length, 4u);
  EXPECT_EQ(out[0], 16);
  EXPECT_EQ(out[4], 0);
  EXPECT_EQ(PlayReplayFrame(3000), 1) << "past the last interval";
}

// Heading goes from 0xFFC0 to 0x0040, a step of 0x80 through zero, so halfway is 0; a plain
// average would give 0x8000 and swing the tank round. The turret makes the same step the other
// way.
TEST_F(ReplayTest, AnglesTakeTheShortWayAndElevationSurvives) {
  TUnit& u = tank(0, 10, 10);
  u.Heading = 0xFFC0;
  u.TurretAngle = 0x0040;
  u.GunElevation = 0xFF00;
  recordTick(1000);
  u.Heading = 0x0040;
  u.TurretAngle = 0xFFC0;
  u.PosX += 0x20000;
  recordTick(2000);
  const std::vector<uint8_t> b = bytes();
  // Unit 0's pose starts at byte 4, and the pitch fills the top six bits of its byte 9, coded as
  // in a unit message.
  EXPECT_EQ(b[4 + 9] >> 2, 31) << "elevation -0x100 travels as 31";
  _GameType = GAME_PLAYBACK;
  ASSERT_EQ(LoadReplayFile(kReplayFileName), 1);
  ASSERT_EQ(PlayReplayFrame(1500), 0);
  EXPECT_EQ(u.Heading, 0);
  EXPECT_EQ(u.TurretAngle, 0);
  EXPECT_EQ(u.GunElevation, 0xFF00);
  EXPECT_EQ(u.PosX, 10 * 65536 + 0x10000);
}

TEST_F(ReplayTest, ADestructionShowsFromItsFrameOn) {
  TUnit& u = tank(2, 10, 10);
  recordTick(1000);
  recordTick(2000);
  u.State = 3;
  recordTick(3000);
  recordTick(4000);
  // Recording is over; the state is put back so that the later 3 can only come from the file.
  u.State = 1;
  _GameType = GAME_PLAYBACK;
  LoadReplayFile(kReplayFileName);
  PlayReplayFrame(2999);
  EXPECT_EQ(u.State, 1);
  PlayReplayFrame(3000);
  EXPECT_EQ(u.State, 3);
  EXPECT_EQ(u.WreckFlags[0] & 1, 1);
  EXPECT_EQ(u.WreckFlags[2] & 1, 1);
}

// Playback needs two frames to form an interval, so a single frame ends at once, just as a missing
// file does.
TEST_F(ReplayTest, OneFrameOrNoFileEndsAtTheFirstTick) {
  recordTick(1000);
  LoadReplayFile(kReplayFileName);
  EXPECT_EQ(PlayReplayFrame(1000), 1);
  std::filesystem::remove(file);
  EXPECT_EQ(LoadReplayFile(kReplayFileName), 0);
  EXPECT_EQ(PlayReplayFrame(1000), 1);
}

TEST_F(ReplayTest, PlaybackFillsOnlyTheRoomOfTheImpactQueue) {
  // These impacts go into frame 0 alone. With 58 already queued only five of the ten fit, and the
  // rest are dropped without refusing the whole batch.
  _LocalImpact.Count = 10;
  recordTick(1000);
  recordTick(2000);
  LoadReplayFile(kReplayFileName);
  _NetImpact.Count = 58;
  PlayReplayFrame(1500);
  EXPECT_EQ(_NetImpact.Count, 63);
}

TEST_F(ReplayTest, TheViewBlockHandOver) {
  std::vector<uint8_t> big(3000, 7);
  uint32_t length = 3000;
  _VideoData(&length, big.data());
  recordTick(1000);
  EXPECT_EQ(bytes().size(), 804u) << "a block beyond 2048 bytes is refused";
  _GameType = GAME_SINGLE;
  length = 12;
  _VideoData(&length, big.data());
  EXPECT_EQ(length, 0u);
  _GameType = GAME_PLAYBACK;
  length = 12;
  _VideoData(&length, big.data());
  EXPECT_EQ(length, 0u) << "nothing held yet";
}

// The reader keeps the whole frames before the first bad one and still returns 1, even when none
// are left.
TEST_F(ReplayTest, DamagedFilesEndAtTheLastWholeFrame) {
  AddReplayEvent(1, 1, 1);
  recordTick(1000);
  uint32_t length = 12;
  uint8_t view[12] = {};
  _VideoData(&length, view);
  AddReplayEvent(2, 2, 2);
  recordTick(2000);
  recordTick(3000);
  const std::vector<uint8_t> good = bytes();
  ASSERT_EQ(good.size(), 3u * 804 + 2 * 3 + 12);
  // The first frame is its block and one event, so the second starts at byte 807.
  const size_t second = 804 + 3;
  auto put32 = [](std::vector<uint8_t>& b, size_t at, uint32_t v) { std::memcpy(b.data() + at, &v, 4); };
  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
    int frames;
  } cases[] = {{"whole", good, 3},
               {"cut in the second block", std::vector<uint8_t>(good.begin(), good.begin() + second + 400), 1},
               {"cut in the second frame's view block", std::vector<uint8_t>(good.begin(), good.begin() + second + 804 + 3 + 5), 1},
               {"one byte short", std::vector<uint8_t>(good.begin(), good.end() - 1), 2},
               {"33 events", good, 1},
               {"64 impacts", good, 1},
               {"engine data 4000", good, 1},
               {"event unit 70", good, 0},
               {"event slot 5", good, 1},
               {"all ones", std::vector<uint8_t>(good.size(), 0xFF), 0}};
  // Each value is beyond its limit: 32 events, 63 impacts and 2048 bytes of view data. The damage
  // sits in the second frame, so one frame remains.
  put32(cases[4].bytes, second + 772, 33);
  put32(cases[5].bytes, second + 780, 64);
  put32(cases[6].bytes, second + 788, 4000);
  // This event belongs to the first frame, so no frame survives; the slot changed next is in the
  // second.
  cases[7].bytes[804] = 70;
  cases[8].bytes[second + 804 + 1] = 5;
  for (const Case& c : cases) {
    rewrite(c.bytes);
    ResetReplay();
    EXPECT_EQ(LoadReplayFile(kReplayFileName), 1) << c.name;
    EXPECT_EQ(ReplayFrameCount(), c.frames) << c.name;
    for (int32_t t : {0, 1000, 1500, 2500, 5000}) PlayReplayFrame(t);
  }
  // Bit flips anywhere give no fault under the sanitizers.
  for (size_t at = 0; at < good.size(); at += 37) {
    std::vector<uint8_t> b = good;
    b[at] ^= static_cast<uint8_t>(1u << (at % 8));
    rewrite(b);
    ResetReplay();
    LoadReplayFile(kReplayFileName);
    EXPECT_LE(ReplayFrameCount(), 3);
    for (int32_t t : {1000, 1500, 2500}) PlayReplayFrame(t);
  }
}

TEST_F(ReplayTest, EventsBeyondThirtyTwoInATickAreDropped) {
  for (int i = 0; i < 40; ++i) AddReplayEvent(1, 0, 0);
  recordTick(1000);
  EXPECT_EQ(bytes().size(), 804u + 32 * 3);
}

// The result is the number of frames held, which stays at 512 for the three extra ticks while the
// file stops growing.
TEST_F(ReplayTest, RecordingStopsAfter512Frames) {
  int last = 0;
  for (int i = 0; i < 515; ++i) {
    _Timing[TIM_MISSION_TIME] = i;
    last = RecordReplayFrame();
  }
  EXPECT_EQ(last, 512);
  EXPECT_EQ(bytes().size(), 512u * 804);
}

}  // namespace
