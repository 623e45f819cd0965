/*
 * Checks the life of the shared record arrays and a few queries on units. The fixture starts the
 * traced allocator first, and the array tests then compare live block counts taken before and
 * after allocation and shutdown. The query tests need no allocator, as they build their units on
 * the stack.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "ai/core/coMyGlobals.h"
#include "ai/core/InstallPaths.h"
#include "ai/SarvathAI.h"
#include "ai/tests/AITestEnv.h"

namespace {

struct RecordSet : ::testing::Test {
  AITestEnv env;
  void SetUp() override { InitAllocTracer(GetDataDir(0)); }
  // The arrays are released while the tracer still runs. A test that has already released them is
  // no problem, since a second shutdown returns 1 again.
  void TearDown() override {
    ShutDownSCNFile();
    ShutDownAllocTracer();
  }
};

TEST_F(RecordSet, AllocatesElevenZeroFilledBlocksOnce) {
  const int before = LiveBlockCount();
  AllocSCNArrays();
  EXPECT_EQ(LiveBlockCount() - before, 11);
  ASSERT_NE(_Unit, nullptr);
  ASSERT_NE(_Platoon, nullptr);
  ASSERT_NE(_Crew, nullptr);
  ASSERT_NE(_MArea, nullptr);
  ASSERT_NE(StrongPoint, nullptr);
  EXPECT_TRUE(plat::inArena(_Unit));
  EXPECT_EQ(_Unit[63].State, 0);
  EXPECT_EQ(_CombatScriptRow[1023].NextRow, 0);

  // A second load reuses the blocks and keeps what the loader did not write.
  _Unit[5].PosX = 0x12345;
  // The block count alone would also match after a free and a new allocation, so the address is
  // compared too.
  TUnit* unit = _Unit;
  AllocSCNArrays();
  EXPECT_EQ(LiveBlockCount() - before, 11);
  EXPECT_EQ(_Unit, unit);
  EXPECT_EQ(_Unit[5].PosX, 0x12345);
}

TEST_F(RecordSet, ShutDownFreesEveryBlockAndNullsTheExports) {
  const int before = LiveBlockCount();
  AllocSCNArrays();
  EXPECT_EQ(_ShutDownSCNFile(), 1);
  EXPECT_EQ(LiveBlockCount(), before);
  for (const void* p : {static_cast<const void*>(_Unit), static_cast<const void*>(_Platoon),
                        static_cast<const void*>(_Crew), static_cast<const void*>(_Node),
                        static_cast<const void*>(_Area), static_cast<const void*>(_CombatScript),
                        static_cast<const void*>(_CombatScriptRow), static_cast<const void*>(_MArea),
                        static_cast<const void*>(Path), static_cast<const void*>(PathNode),
                        static_cast<const void*>(StrongPoint)})
    EXPECT_EQ(p, nullptr);
  // Nothing allocated: still 1, and nothing reported as a failed free.
  const int entries = LogEntryCount();
  EXPECT_EQ(ShutDownSCNFile(), 1);
  EXPECT_EQ(LogEntryCount(), entries);
}

TEST(UnitQueries, OptionStateFollowsTheFirstMatchingWord) {
  TUnit unit{};
  // The unused words have all bits set, yet option -1 must still give 0.
  std::memset(unit.Option, 0xFF, sizeof unit.Option);
  // With bit 0x8000 set, option 5 gives 3. Without it, option 7 gives 1, and the absent 9 gives 0.
  unit.Option[0] = 0x8000 | 5;
  unit.Option[1] = 7;
  unit.Option[2] = 0x8000 | 7;  // never reached: the first match decides
  struct Case {
    int option, expected;
  } cases[] = {{5, 3}, {7, 1}, {9, 0}, {-1, 0}};
  for (const auto& c : cases) EXPECT_EQ(GetUnitOptionState(&unit, c.option), c.expected) << c.option;
}

TEST(UnitQueries, CrewStationIsAIOnlyForThePlayersPlatoon) {
  TUnit outsider{};
  outsider.CrewIndex = -1;
  EXPECT_EQ(IsCrewStationAI(&outsider, -1), 0);

  TUnit member{};
  member.CrewIndex = 5;
  member.PlayerPlatoonMember = 1;
  EXPECT_EQ(IsCrewStationAI(&member, -1), 1);

  // The copy keeps the platoon membership, so only the player flag changes the answer: station 2,
  // held by the player, is not AI, while 0 and -1 still are.
  TUnit player = member;
  player.PlayerUnit = 1;
  _mg.PlayerCrewStation = 2;
  EXPECT_EQ(IsCrewStationAI(&player, 2), 0);
  EXPECT_EQ(IsCrewStationAI(&player, 0), 1);
  EXPECT_EQ(IsCrewStationAI(&player, -1), 1);
}

TEST(GlobalRecords, InitialValuesOfTheExportedTables) {
  EXPECT_EQ(_NatSide[0], 0);
  EXPECT_EQ(_NatSide[1], 1);
  EXPECT_EQ(_PlayerPlatoon, -1);
  EXPECT_STREQ(_PlatoonMemberDesc[2], "Wingman Platoon Sergeant");
  const uint8_t us[5] = {7, 3, 1, 7, 4};
  EXPECT_EQ(std::memcmp(_NatColor[1], us, 5), 0);
}

}  // namespace
