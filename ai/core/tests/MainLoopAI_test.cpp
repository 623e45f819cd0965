/*
 * Checks the main loop's pure helpers and its two file loaders. The option, timing and table tests
 * pass values straight in, while the Settings and Formations fixtures first write a file into the
 * tree of their own AITestEnv and then call the loader, which finds it through the data
 * directories. Loaders that end the process run inside EXPECT_EXIT, so only a child process dies
 * and the parent can still read the log from disk.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "ai/core/MainLoopAI.h"
#include "ai/tests/AITestEnv.h"

namespace {

// The first word is the scenario name and never an option, even when it looks like one. The last
// nation or variation given wins: "-german -us" gives 1. With none given, nation is -1 and
// variation -2. A replay word outranks the network words, so "-record -multi" is a recording, and
// "-single" outranks "-server".
TEST(Options, WholeWordsAfterTheScenarioName) {
  struct Case {
    const char* line;
    int nation, variation, replay, gameType;
  } cases[] = {
      {"t -german -variationa -single -Normandy", 0, 0, 0, GAME_SINGLE},
      {"t -german -us -VariationA -VariationC", 1, 2, 0, GAME_SINGLE},
      {"t -us -record -multi", 1, -2, 1, GAME_RECORDING},
      {"t -record -play", -1, -2, 2, GAME_PLAYBACK},
      {"t -multi", -1, -2, 0, GAME_NETWORK},
      {"t -server -single", -1, -2, 0, GAME_SINGLE},
      {"t -client", -1, -2, 0, GAME_NETWORK},
      {"t", -1, -2, 0, GAME_SINGLE},
      {"", -1, -2, 0, GAME_SINGLE},
      // Option words inside the scenario name or inside other words do not count.
      {"my-us-record-play -german", 0, -2, 0, GAME_SINGLE},
      {"-multi -german", 0, -2, 0, GAME_SINGLE},
      {"t -usa -german-x -playback -variationab", -1, -2, 0, GAME_SINGLE},
      {"  t\t-US\t-PLAY  ", 1, -2, 2, GAME_PLAYBACK},
  };
  for (const auto& c : cases) {
    const AIOptions o = ParseAIOptions(c.line);
    EXPECT_EQ(o.nation, c.nation) << c.line;
    EXPECT_EQ(o.variation, c.variation) << c.line;
    EXPECT_EQ(o.replayMode, c.replay) << c.line;
    EXPECT_EQ(GameTypeFor(o), c.gameType) << c.line;
  }
}

struct Settings : ::testing::Test {
  AITestEnv env;
  std::filesystem::path ini() const { return env.target / "DATA" / "AISettings.INI"; }
  void load(const std::string& text) {
    AITestEnv::write(ini(), text);
    LoadAISettings();
  }
};

TEST_F(Settings, EmptyFileGivesDefaultsAndGainsMultiPlayerNoSpotting) {
  // Filling the struct with 0x55 first shows that the loader really writes each default checked
  // below, including those that are 0; a zeroed struct would hide a skipped field.
  std::memset(&_ai, 0x55, sizeof _ai);
  load("");
  // Times are given in seconds in the file and kept in units of 1024 per second, so the default of
  // 10 becomes 10240.
  EXPECT_EQ(_ai.RememberThreatTime, 10 * 1024);
  EXPECT_EQ(_ai.SmokeDelayTime, 30 * 1024);
  EXPECT_EQ(_ai.AddDamageDelay, 2000);
  EXPECT_EQ(_ai.ToggleTimeScale, 1);
  EXPECT_EQ(_ai.FireLineRectSize, 655200);
  EXPECT_EQ(_ai.NetTimeOut, 60000);
  EXPECT_FLOAT_EQ(_ai.SpottingModifier, 1.0f);
  EXPECT_FLOAT_EQ(_ai.SpotIdentifyModifier, 100.0f);
  EXPECT_EQ(_ai.ShotMissDist1, 100);
  EXPECT_EQ(_ai.ShotMissDist2, 200);
  EXPECT_EQ(_ai.ReducedSpottingFactor, 50);
  EXPECT_EQ(_ai.ReducedGunneryFactor, 75);
  EXPECT_EQ(_ai.MaxDelay, 2048);
  EXPECT_EQ(_ai.HitModExp1_0, 0);
  EXPECT_EQ(_mg.DistScaleSpotting, 1);
  EXPECT_EQ(NetMinDelay, 1024);
  EXPECT_EQ(_mg.MultiPlayerNoSpotting, 1);
  EXPECT_NE(AITestEnv::read(ini()).find("MultiPlayerNoSpotting=1"), std::string::npos);
}

TEST_F(Settings, ConversionsAndTheSecondMissDistance) {
  load("[Misc]\nShotMissDist1=300\nShotMissDist2=200\nFireLineRectSize=0\nRememberThreatTime=0\n"
       "PlatoonCollision=257\n[NetTest]\nMultiPlayerNoSpotting=0\n[Experience]\nExp3=70\n"
       "[DistScaleFactor]\nHitNumber=256\n");
  // The second distance must lie beyond the first. 200 is not above 300, so it becomes 300 + 1.
  EXPECT_EQ(_ai.ShotMissDist2, 301);
  // A zero written in the file is a real value and does not bring back the default of 655200.
  EXPECT_EQ(_ai.FireLineRectSize, 0);
  EXPECT_EQ(_ai.RememberThreatTime, 0);
  EXPECT_EQ(_ai.PlatoonCollision, 1);  // low 8 bits
  EXPECT_EQ(_ai.Experience[3], 70);
  EXPECT_EQ(_mg.DistScaleHitNumber, 256);
  EXPECT_EQ(_mg.MultiPlayerNoSpotting, 0);
  EXPECT_EQ(countOf(AITestEnv::read(ini()), "MultiPlayerNoSpotting"), 1);  // not written again
}

TEST_F(Settings, MissingFileEndsTheProgramAfterLogging) {
  EXPECT_EXIT(LoadAISettings(), ::testing::ExitedWithCode(1), "");
  EXPECT_NE(env.log().find("AISettings.INI"), std::string::npos);
}

struct Formations : ::testing::Test {
  AITestEnv env;
  float table[FORMATIONS * FORMATION_FLOATS];
  void SetUp() override {
    // -1 marks every float as untouched, so the tests can tell a stored 0 from a place the loader
    // skipped.
    for (float& f : table) f = -1.0f;
  }
  // Builds a file with all nine sections, because a missing one ends the program. Only the first
  // section varies; the others get the single place 1;2.
  static std::string allSections(const std::string& column) {
    std::string text = "[column]\n" + column + "\n\n";
    for (const char* s : {"[EcholonLeft]", "[EcholonRight]", "[Line]", "[Infantry]", "[Engage]", "[Diamond]",
                          "[Wedge]", "[InvWedge]"})
      text += std::string(s) + "\n1;2\n\n";
    return text;
  }
  void load(const std::string& text) {
    AITestEnv::write(env.target / "DATA" / "Formation.ini", text);
    LoadFormationPos("Formation.ini", table);
  }
};

TEST_F(Formations, PlacesInTenthsOfACellAndUntouchedRest) {
  load(allSections("10 ; -5\n0;3\n7"));
  // A formation takes 16 floats, eight x values and then eight y values. One tenth of a cell is
  // 6553.6, so 10 gives 65536 at index 0, and -5 gives -32768 at index 8.
  EXPECT_FLOAT_EQ(table[0], 65536.0f);
  EXPECT_FLOAT_EQ(table[8], -32768.0f);
  EXPECT_FLOAT_EQ(table[9], 3 * 6553.6f);
  EXPECT_FLOAT_EQ(table[2], 7 * 6553.6f);
  EXPECT_FLOAT_EQ(table[10], 0.0f);  // one number only: y = 0
  EXPECT_FLOAT_EQ(table[3], -1.0f);  // places 3 to 7 keep their value
  EXPECT_FLOAT_EQ(table[15], -1.0f);
  EXPECT_FLOAT_EQ(table[8 * 16], 6553.6f);
}

TEST_F(Formations, LastLineWithoutLineBreakIsRead) {
  std::string text = allSections("1;1");
  text += "[Extra]\n";
  // Put the last formation at the end of the file with no final line break.
  text = text.substr(0, text.find("[InvWedge]")) + "[Extra]\n\n[InvWedge]\n4;5";
  load(text);
  EXPECT_FLOAT_EQ(table[8 * 16], 4 * 6553.6f);
  EXPECT_FLOAT_EQ(table[8 * 16 + 8], 5 * 6553.6f);
}

// Twelve places are offered but only 0 to 7 fit. A ninth x would land in the y values, and a ninth
// y in index 16, where the next formation starts.
TEST_F(Formations, MoreThanEightPlacesStayInsideTheFormation) {
  std::string column;
  for (int i = 0; i < 12; ++i) column += std::to_string(i) + ";" + std::to_string(i) + "\n";
  load(allSections(column));
  EXPECT_FLOAT_EQ(table[7], 7 * 6553.6f);
  EXPECT_FLOAT_EQ(table[15], 7 * 6553.6f);
  EXPECT_FLOAT_EQ(table[16], 6553.6f);  // the next formation holds its own first place
  EXPECT_FLOAT_EQ(table[24], 2 * 6553.6f);
}

TEST_F(Formations, MissingSectionEndsTheProgram) {
  AITestEnv::write(env.target / "DATA" / "Formation.ini", "[Column]\n0;0\n");
  EXPECT_EXIT(LoadFormationPos("Formation.ini", table), ::testing::ExitedWithCode(1), "");
}

TEST_F(Formations, MissingFileLeavesTheTable) {
  LoadFormationPos("Formation.ini", table);
  EXPECT_FLOAT_EQ(table[0], -1.0f);
  EXPECT_NE(env.log().find("Formation.ini"), std::string::npos);
}

// A turn has 2048 steps, so a quarter is 512. The sine is negative at the first quarter, which
// fixes the direction in which the angles run.
TEST(LifeCycle, TrigTablesAtTheQuarterTurns) {
  static MYGLOBS g{};
  FillTrigTables(&g);
  struct Case {
    int index;
    int16_t sin, cos;
    int8_t sinB, cosB;
  } cases[] = {{0, 0, 32767, 0, 127}, {512, -32767, 0, -127, 0}, {1024, 0, -32767, 0, -127}, {1536, 32767, 0, 127, 0}};
  for (const auto& c : cases) {
    EXPECT_EQ(g.SinTab[c.index], c.sin) << c.index;
    EXPECT_EQ(g.CosTab[c.index], c.cos) << c.index;
    EXPECT_EQ(g.SinTabB[c.index], c.sinB) << c.index;
    EXPECT_EQ(g.CosTabB[c.index], c.cosB) << c.index;
  }
}

TEST(LifeCycle, TimeStepIsClampedToHalfASecond) {
  const uint32_t f = 10'000'000;
  // Steps are in 1024ths of a second: two seconds would be 2048 and are cut to 512, while a
  // quarter second gives 256. A frequency of zero gives 0 and does not divide.
  EXPECT_EQ(RawTimeStep(2 * f, f), 512);
  EXPECT_EQ(RawTimeStep(f / 4, f), 256);
  EXPECT_EQ(RawTimeStep(0xFFFFFFFFu, f), 512);
  EXPECT_EQ(RawTimeStep(100, 0), 0);
}

TEST(LifeCycle, StructSizesMatchOrEndTheProcess) {
  AITestEnv env;
  int sizes[8] = {8192, 512, 640, 64, 64, 64, 32, 0x5800};
  EXPECT_EQ(ValidateStructSize(sizes), 1);
  // 0x5804 is 22532, four more than the 22528 expected, and both numbers must appear in the log.
  sizes[7] = 0x5804;
  EXPECT_EXIT(ValidateStructSize(sizes), ::testing::ExitedWithCode(1), "");
  EXPECT_NE(env.log().find("sizeof(MYGLOBS)!=22528 (22532)"), std::string::npos);
}

TEST(LifeCycle, PeriodFlagsRiseWhenTheQuotientChanges) {
  TUnit u{};
  UpdatePeriodTimers(&u, 999);
  EXPECT_EQ(u.PeriodFlags[0], 0);
  UpdatePeriodTimers(&u, 1);
  EXPECT_EQ(u.PeriodFlags[0], 1);
  EXPECT_EQ(u.PeriodFlags[2], 0);  // period 2000
  EXPECT_EQ(u.PeriodQuotient[0], 1);
  // The unit keeps its running time between calls: 999 + 1 + 1234 = 2234, still short of the 2500
  // of index 4.
  UpdatePeriodTimers(&u, 1234);
  EXPECT_EQ(u.PeriodFlags[6], 1);
  EXPECT_EQ(u.PeriodFlags[4], 0);  // period 2500
}

TEST(LifeCycle, ShortNetworkGamesGiveRatesWithoutDividingByZero) {
  EXPECT_EQ(BytesPerSecond(1000, 0), 1000);
  EXPECT_EQ(BytesPerSecond(1000, 4), 250);
  EXPECT_EQ(BytesPerSecond(int64_t{1} << 40, 1), int64_t{1} << 40);
}

}  // namespace
