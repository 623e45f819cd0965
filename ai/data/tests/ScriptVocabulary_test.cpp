/*
 * Checks how scenario words, times, names and goals turn into integer codes, and how script rows
 * and events turn back into text. The fixture fills the global scenario arrays before each test,
 * and the name lookups then search those arrays. Results are compared directly, while failed
 * lookups are also checked through the log that the test environment captures.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "ai/data/ScriptVocabulary.h"
#include "ai/SarvathAI.h"
#include "ai/tests/AITestEnv.h"

namespace {

// Each name sits at a different index (path 3, area 5, platoon 2, script 7), so a lookup in the
// wrong array cannot return the expected number by chance.
struct VocabularyTest : testing::Test {
  AITestEnv env;
  void SetUp() override {
    AllocSCNArrays();
    std::strcpy(Path[3].Name, "Road North");
    std::strcpy(_Area[5].Name, "Village");
    std::strcpy(_Platoon[2].Name, "Panzer Zug 1");
    std::strcpy(_CombatScript[7].NameShort, "Attack");
    // After clearing, the two goals called Bridge differ only in index and Priority, so the prefix
    // must decide: "pr-" finds 4, "SE-" finds 6.
    std::memset(_MissionGoal, 0, sizeof _MissionGoal);
    std::strcpy(_MissionGoal[4].Name, "Bridge");
    _MissionGoal[4].Priority = 0;
    std::strcpy(_MissionGoal[6].Name, "Bridge");
    _MissionGoal[6].Priority = 1;
    // Ten hours in milliseconds, the base that a time text with a leading "+" is added to.
    _Timing[TIM_MISSION_START] = 36000000;
  }
  // The context text is global and gets appended to lookup messages, so it must not survive into
  // the next test.
  void TearDown() override {
    ShutDownSCNFile();
    ScnContextText[0] = 0;
  }
};

}  // namespace

TEST_F(VocabularyTest, WordsToCodes) {
  struct Case {
    int table;
    const char* text;
    int32_t want;
  } cases[] = {
      {WORDS_EVENT, "TIMER AT", 0x50001},     {WORDS_UNITLIST, "Enemy soft", 0x20001},
      {WORDS_WEATHER, "rainy", 2},            {WORDS_CLOUDS, "Overcast", 4},
      {WORDS_MISC, "scout", 0x70001},         {WORDS_MISC, "-", 0},
      {WORDS_COMMAND, "Reinforcement", 0xA000A}, {WORDS_GOALKIND, "hold", GOAL_HOLD},
      {WORDS_GOALPRIORITY, "Bonus", 2},       {WORDS_PARMGROUP, "00:00", PARM_TIME},
      {WORDS_COMMAND, "fly", -1},             {WORDS_WEATHER, "ra", -1},
      {0x40009, "move", -1},
  };
  for (const auto& c : cases) EXPECT_EQ(NameToValue(c.table, c.text), c.want) << c.text;
  std::strcpy(ScnContextText, "Script:here");
  NameToValue(WORDS_COMMAND, "jump");
  EXPECT_NE(env.log().find("jump not found\n\nScript:here"), std::string::npos);

  int count = 0;
  const TNameValue* entries = nullptr;
  GetNameTable(WORDS_MISC, &count, &entries);
  EXPECT_EQ(count, 28);
  // ASSERT ends the test on a null table, before entries[27], the last of 28, is read through it.
  ASSERT_NE(entries, nullptr);
  EXPECT_STREQ(entries[27].Name, "under attack");
  GetNameTable(0x12345, &count, &entries);  // unknown codes leave both as they were
  EXPECT_EQ(count, 28);
}

TEST_F(VocabularyTest, TimeTexts) {
  // A lone number counts minutes, two parts are hours and minutes, and a third adds seconds:
  // "1:30:15" is 5400000 + 15000. A leading "*" sets the top bit.
  struct Case {
    const char* text;
    int32_t want;
  } cases[] = {
      {"90", 5400000},
      {"1:30", 5400000},
      {"1:30:15", 5415000},
      {"+0:10", 36000000 + 600000},
      {"*0:10", static_cast<int32_t>(600000u | 0x80000000u)},
      {"10:30  ", 37800000},
      {"", 0},
      {" 1:30", 0},  // only the end is trimmed: a leading blank is invalid
      {"x", 0},
      {"*", 0},
  };
  for (const auto& c : cases) EXPECT_EQ(TimeStringToInt(c.text), c.want) << "'" << c.text << "'";
  // Four texts above give 0 but only three messages are expected, so 0 alone does not mark a text
  // as invalid.
  EXPECT_EQ(countOf(env.log(), "Invalid String"), 3);
  EXPECT_EQ(TimeToMyTime(1, 2, 3), 3723000);
  int32_t h, m, s, ms;
  MyTimeToTime(3723004, &h, &m, &s, &ms);
  EXPECT_EQ(h, 1);
  EXPECT_EQ(m, 2);
  EXPECT_EQ(s, 3);
  EXPECT_EQ(ms, 4);
}

TEST_F(VocabularyTest, ParameterTextsByGroup) {
  // For PARM_ENGT the kind of value is kept in high bits: bit 30 for a percentage, bit 29 for a
  // time, none for a plain number. Artillery numbers become zero-based, so "2" gives 1.
  struct Case {
    const char* text;
    int32_t group;
    int32_t want;
  } cases[] = {
      {"road", PARM_MISC, 0x70004},
      {"Road North", PARM_PATH, 3},
      {"road north", PARM_PATH, -1},  // path names match exactly
      {"Village", PARM_AREA, 5},
      {"panzer zug 1", PARM_CG, 2},
      {"", PARM_CG, -1},
      {"ATTACK", PARM_SCRIPTNAME, 7},
      {"1:00", PARM_TIME, 3600000},
      {"pr-bridge", PARM_MISSIONGOAL, 4},
      {"SE-Bridge", PARM_MISSIONGOAL, 6},
      {"bo-Bridge", PARM_MISSIONGOAL, -1},
      {"xx-Bridge", PARM_MISSIONGOAL, -1},  // an unknown prefix names no goal
      {"Player Me", PARM_UNITLIST, 0x20007},
      {"50%", PARM_ENGT, 50 | 0x40000000},
      {"3", PARM_ENGT, 3},
      {"00:05:00", PARM_ENGT, 300000 | 0x20000000},
      {"2", PARM_ARTILLERY, 1},
      {"-99999999999", PARM_ARTILLERY, INT32_MIN},  // no wrap to a large strike number
      {"anything", -1, -1},
      {"anything", 0x60010, 0},
  };
  for (const auto& c : cases) EXPECT_EQ(StringToIndex(c.text, c.group), c.want) << c.text;
  const std::string log = env.log();
  EXPECT_NE(log.find("PathNameToIndex not found: road north"), std::string::npos);
  EXPECT_NE(log.find("p==-1: xx-Bridge"), std::string::npos);
  EXPECT_NE(log.find("MissionGoalToIndex not found: bo-Bridge"), std::string::npos);
  // 393232 is 0x60010 in decimal; such an unknown group yields 0 and a message, whereas a name not
  // found yields -1.
  EXPECT_NE(log.find("StringToIndex: Unknown Type 393232, anything"), std::string::npos);
}

TEST_F(VocabularyTest, RowAndEventTexts) {
  TCombatScriptRow& row = _CombatScriptRow[9];
  row.Command = 0xA0000;
  row.Parm1Group = PARM_PATH;
  row.Parm1 = 3;
  row.Parm2Group = PARM_MISC;
  row.Parm2 = 0x70004;
  row.RowState = 2;
  char text[256];
  ScriptRowToString(9, text);
  EXPECT_STREQ(text, "move - path  3 - misc  road(2)");
  row.Command = 0x1234;
  row.Parm2Group = PARM_UNITLIST;
  row.Parm2 = 0x20000;
  ScriptRowToString(9, text);
  // An unknown command prints as one blank, and the parameters still follow.
  EXPECT_STREQ(text, "  - path  3 - unitlist  Enemy All(2)");
  // The buffer still holds the previous row here, so an empty result proves that a bad index
  // clears it.
  ScriptRowToString(-1, text);
  EXPECT_STREQ(text, "");
  ScriptRowToString(4096, text);
  EXPECT_STREQ(text, "");

  TCombatScript& s = _CombatScript[7];
  s.Event = 0x50005;
  s.EventParm1Group = PARM_AREA;
  s.EventParm1 = 5;
  s.EventParm2Group = PARM_MISC;
  s.EventParm2 = 0x7000D;
  EXPECT_EQ(ScriptEventToString(7, text), 0);
  EXPECT_STREQ(text, "area - area  5 - misc  leave area");
  EXPECT_EQ(ScriptEventToString(-1, text), -1);
  EXPECT_STREQ(text, "");
}
