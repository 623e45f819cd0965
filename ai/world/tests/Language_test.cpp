/*
 * Tests the message system from text files to the ring of posted messages. Small scenario and
 * global files are written, LoadLanguage reads them into one lookup by ID, and GameMsgToString
 * expands the tags of a text with an entry's parameters. _SendGameMessage and _SendLogMessage
 * store finished messages in a ring that LoadLanguage also clears. Texts, ring, player nation and
 * side table are globals, so each test loads its own files before posting or looking anything up.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "ai/core/coMyGlobals.h"
#include "ai/tests/AITestEnv.h"
#include "ai/world/Language.h"

namespace {

// Two small language files in a private install: the scenario "T" and the
// global file "G".
struct LanguageTest : testing::Test {
  AITestEnv env;
  void SetUp() override {
    // Points the registry at a file in the private install. Nothing writes it here, and the
    // registry test relies on starting without entries.
    setenv("BRANNOCH_REGISTRY", (env.root / "registry.ini").c_str(), 1);
    InitAllocTracer(env.target.c_str());
    // Globals outlive a test, so each one starts as nation 0 on side 0, with nation 1 on side 1.
    _PlayerNat = 0;
    _NatSide[0] = 0;
    _NatSide[1] = 1;
  }
  void TearDown() override {
    // Also runs after tests that have already shut down or have loaded nothing, so the call must
    // bear being repeated.
    ShutDownLanguage();
    unsetenv("BRANNOCH_REGISTRY");
  }
  // Puts a chunk in front of the scenario's [Messages] section, which the loader has to skip. The
  // section is not closed here: a caller that needs [ChunkEnd] passes it in the text.
  void files(const std::string& scenario, const std::string& global, const char* language = "English") {
    AITestEnv::write(env.target / "Scenario" / (std::string("T") + language + ".txt"),
                     "[Chunk:ScenarioName]\n  Name:T\n[ChunkEnd]\n[Messages]\n" + scenario);
    AITestEnv::write(env.target / "DATA" / (std::string("G") + language + ".txt"), "[Messages]\n" + global);
  }
};

TEST_F(LanguageTest, ScenarioTextsComeFirstAndHideGlobalOnes) {
  // The literal is split after \x90 because a hex escape would otherwise take the digits 02 as
  // well. IDs are decimal despite a leading zero, so 050 is 50. Text after [ChunkEnd] is not read,
  // which is why 103 stays unknown.
  files("100:scenario hundred\n/ a comment\n050:low id\n05:abc\n[ChunkEnd]\n",
        "100:global hundred\n101:global one-oh-one\n05:abc\n050:low again\n\x90" "02:high byte\n[ChunkEnd]\n"
        "103:after the end\n");
  EXPECT_EQ(LoadLanguage("T", "G", 0), 5);
  EXPECT_STREQ(GetMsgString(100), "scenario hundred");
  EXPECT_STREQ(GetMsgString(101), "global one-oh-one");
  EXPECT_STREQ(GetMsgString(50), "low id");
  EXPECT_EQ(GetMsgString(103), nullptr);
  EXPECT_EQ(GetMsgString(2), nullptr);
  const std::string log = env.log();
  EXPECT_NE(log.find("ID 100 twice 100:global hundred"), std::string::npos);
  EXPECT_NE(log.find("ID 50 twice 050:low again"), std::string::npos);
  EXPECT_EQ(countOf(log, "ID out of Range 50: 050:low again"), 1);  // only in the global section
  EXPECT_EQ(countOf(log, "wrong (atoi(temp)!=i): 05:abc"), 1);       // only in the scenario section
  EXPECT_EQ(countOf(log, "MsgID 103 not found"), 1);
}

TEST_F(LanguageTest, LanguageIndexChoosesTheFilesAndFallsBackToEnglish) {
  files("200:Hallo\n", "201:Welt\n", "German");
  files("200:Hello\n", "201:World\n", "English");
  struct Case {
    int language;
    const char* text200;
    bool logged;
  } cases[] = {{1, "Hallo", false}, {0, "Hello", false}, {7, "Hello", true}, {-1, "Hello", true}};
  for (const auto& c : cases) {
    LoadLanguage("T", "G", c.language);
    EXPECT_STREQ(GetMsgString(200), c.text200) << c.language;
    EXPECT_EQ(LanguageIndex, c.logged ? 0 : c.language);
  }
  EXPECT_EQ(countOf(env.log(), "unknown: using English"), 2);
}

TEST_F(LanguageTest, LookupsAfterShutDownReturnNull) {
  files("300:x\n", "301:y\n");
  LoadLanguage("T", "G", 0);
  ASSERT_NE(GetMsgString(300), nullptr);
  ShutDownLanguage();
  EXPECT_EQ(GetMsgString(300), nullptr);
  EXPECT_EQ(_GameMessageStrings, nullptr);
  // No block may remain allocated after shutdown, so this catches any text or table that was not
  // freed.
  EXPECT_EQ(LiveBlockCount(), 0);
}

TEST_F(LanguageTest, TemplatesExpandFromTheEntry) {
  char* arenaText = static_cast<char*>(plat::arenaAlloc(16));
  std::strcpy(arenaText, "Tiger");
  // Message parameters are ints and cannot carry a pointer, so the [1s] tag takes an offset into
  // the arena instead.
  const int textOffset = static_cast<int>(plat::arenaOffset(arenaText));
  std::string longText(300, 'x');
  files("400:[1w]\n401:a[2d]b\n402:[1s] here\n403:ab[\n404:[9d][1q]!\n405:t=[0d]\n406:[1w] and [2w]\n407:" +
            longText.substr(0, 240) + "\n408:[1s][1s]\n",
        "");
  LoadLanguage("T", "G", 0);
  // The w tag lists the set bits of a parameter: 0x16 has bits 1, 2 and 4 and reads "1,2 & 4",
  // while 0 and 0x1F give nothing. Tag number 0 is the entry's time. Unknown or unfinished tags
  // are copied as they stand, and an s offset that leads to no text adds nothing.
  struct Case {
    int id, p1, p2;
    const char* want;
  } cases[] = {
      {400, 0x16, 0, "1,2 & 4"},   {400, 0, 0, ""},          {400, 0x1F, 0, ""},          {400, 0x8, 0, "3"},
      {400, 0x9, 0, "0 & 3"},      {400, INT32_MIN, 0, "31"}, {401, 0, -7, "a-7b"},     {402, textOffset, 0, "Tiger here"},
      {402, 5, 0, " here"},        {402, 0, 0, " here"},     {402, -16, 0, " here"},      {403, 0, 0, "ab["},
      {404, 0, 0, "[9d][1q]!"},    {405, 0, 0, "t=1234"},    {406, 3, 0xF, "0 & 1 and 0,1,2 & 3"}, {999, 1, 2, "GameMsgToString : MsgID 999 not found (1,2,0,0)"},
  };
  for (const auto& c : cases) {
    GAMEMESSAGE e{};
    e.ID = c.id;
    e.Time = 1234;
    e.Param[0] = c.p1;
    e.Param[1] = c.p2;
    char out[225];
    // Filled with a visible letter, so that a missing terminator would show up in the comparison.
    std::memset(out, 'z', sizeof out);
    GameMsgToString(&e, out, sizeof out);
    EXPECT_STREQ(out, c.want) << c.id << " " << c.p1;
  }
  // An expansion stops at 224 characters, whatever the buffer.
  GAMEMESSAGE e{};
  e.ID = 407;
  char big[400];
  GameMsgToString(&e, big, sizeof big);
  EXPECT_EQ(std::strlen(big), 224u);
  char small[10];
  GameMsgToString(&e, small, sizeof small);
  // A buffer of 10 takes 9 characters and the terminator.
  EXPECT_EQ(std::string(small), std::string(9, 'x'));
  // A text whose parameter text fills the rest stops at the end as well.
  std::memset(arenaText, 0, 16);
  char* longArena = static_cast<char*>(plat::arenaAlloc(400));
  // One parameter text of 399 characters is enough to reach the limit, so the second [1s] of the
  // template must add nothing.
  std::memset(longArena, 'L', 399);
  longArena[399] = 0;
  e.ID = 408;
  e.Param[0] = static_cast<int>(plat::arenaOffset(longArena));
  GameMsgToString(&e, big, sizeof big);
  EXPECT_EQ(std::strlen(big), 224u);
  plat::arenaFree(longArena);
  plat::arenaFree(arenaText);
}

TEST_F(LanguageTest, PostedMessagesFillTheRing) {
  files("600:unit [1d] hit\n", "");
  LoadLanguage("T", "G", 0);
  _Timing[TIM_MISSION_TIME] = 777;
  // Just the low three bits of the category are kept, so 12 is stored as 4 and 15 as 7. The colour
  // is that value with 0xF0 added.
  struct Case {
    int category;
    uint8_t stored, colour;
  } cases[] = {{0, 0, 0xF0}, {5, 5, 0xF5}, {7, 7, 0xF7}, {12, 4, 0xF4}, {15, 7, 0xF7}};
  for (const auto& c : cases) {
    // Read before posting, because the call writes to this entry and then moves the index on.
    const int at = _GameMessages.WriteIndex;
    _SendGameMessage(c.category, 99, 600, 0, 3, 4, 5, 6);
    const GAMEMESSAGE& e = _GameMessages.Entry[at];
    EXPECT_EQ(e.Category, c.stored) << c.category;
    EXPECT_EQ(e.Colour, c.colour) << c.category;
    EXPECT_EQ(e.Space, 0x20);
    EXPECT_EQ(e.Valid, 1);
    EXPECT_EQ(e.Time, 777);
    EXPECT_EQ(e.Param[3], 6);
    // The stored text starts two bytes after Colour and is already expanded: [1d] has become the
    // first parameter, 3.
    EXPECT_STREQ(reinterpret_cast<const char*>(&e.Colour) + 2, "unit 3 hit");
    EXPECT_EQ(_GameMessages.WriteIndex, at + 1);
  }
  // A category outside 0..15 posts nothing.
  const int before = _GameMessages.WriteIndex;
  _SendGameMessage(16, 0, 600, 0, 0, 0, 0, 0);
  _SendGameMessage(-1, 0, 600, 0, 0, 0, 0, 0);
  EXPECT_EQ(_GameMessages.WriteIndex, before);
}

TEST_F(LanguageTest, AudienceFilterFollowsThePlayersSide) {
  files("", "700:x\n");
  LoadLanguage("T", "G", 0);
  // The side comes from the nation-to-side table, not the nation itself:
  // the swapped table puts nation 0 on side 1.
  struct Case {
    int side0, side1, playerNat, audience;
    bool posted;
  } cases[] = {{0, 1, 1, 1, false}, {0, 1, 1, 2, true},  {0, 1, 1, 0, true}, {0, 1, 0, 2, false},
               {0, 1, 0, 1, true},  {0, 1, 0, 3, true},  {1, 0, 0, 1, false}, {1, 0, 0, 2, true},
               {1, 0, 1, 2, false}, {1, 0, 1, 1, true}};
  for (const auto& c : cases) {
    _NatSide[0] = c.side0;
    _NatSide[1] = c.side1;
    _PlayerNat = c.playerNat;
    const int before = _GameMessages.WriteIndex;
    _SendGameMessage(0, 0, 700, c.audience, 0, 0, 0, 0);
    EXPECT_EQ(_GameMessages.WriteIndex != before, c.posted)
        << "sides " << c.side0 << "," << c.side1 << " nation " << c.playerNat << " audience " << c.audience;
  }
  _NatSide[0] = 0;
  _NatSide[1] = 1;
}

TEST_F(LanguageTest, TheRingWrapsAfter256Posts) {
  files("", "700:x\n");
  LoadLanguage("T", "G", 0);
  EXPECT_EQ(_GameMessages.ReadIndex, 0);
  EXPECT_EQ(_GameMessages.WriteIndex, 0);
  for (int i = 0; i < 256; ++i) _SendGameMessage(1, 0, 700, 0, i, 0, 0, 0);
  // After 256 posts the write index is back at the read index, so a full ring and an empty one
  // look alike by their indexes.
  EXPECT_EQ(_GameMessages.WriteIndex, _GameMessages.ReadIndex);
  EXPECT_EQ(_GameMessages.Entry[255].Param[0], 255);
  // Loading again clears the ring.
  LoadLanguage("T", "G", 0);
  EXPECT_EQ(_GameMessages.Entry[255].Valid, 0);
}

TEST_F(LanguageTest, FreeTextIsCutAt224AndKeepsTheCategoryByte) {
  files("", "");
  LoadLanguage("T", "G", 0);
  GAMEMESSAGE& e = _GameMessages.Entry[0];
  // Old content fills the slot, so the zero at position 224 must have been written by the call.
  std::memset(e.Text, 'q', sizeof e.Text);
  e.Param[0] = 42;
  const std::string text(300, 'a');
  _SendLogMessage(15, "%s", text.c_str());
  EXPECT_EQ(e.ID, -1);
  EXPECT_EQ(e.Category, 7);
  EXPECT_EQ(e.Colour, 0xF7);
  EXPECT_EQ(std::strlen(e.Text), 224u);
  EXPECT_EQ(e.Text[224], 0);
  EXPECT_EQ(e.Param[0], 42);  // parameters are not written
  // "short 5" is seven characters with its terminator at index 7. The loop below checks that the
  // rest of the text field is zero.
  _SendLogMessage(3, "short %d", 5);
  EXPECT_STREQ(_GameMessages.Entry[1].Text, "short 5");
  for (size_t i = 8; i < sizeof e.Text; ++i) ASSERT_EQ(_GameMessages.Entry[1].Text[i], 0) << i;
}

// The lookup fails in two stages, first without the install entry and then without its Language
// value. Both return 0, the same as English, so only the log tells them apart.
TEST_F(LanguageTest, RegistryLanguageLookup) {
  EXPECT_EQ(GetLanguage(), 0);
  EXPECT_NE(env.log().find("Registry entry 'Brannoch' not found"), std::string::npos);
  plat::registryWrite(plat::kInstallKey, "Target", env.target.c_str());
  EXPECT_EQ(GetLanguage(), 0);
  EXPECT_NE(env.log().find("Registry entry 'Language' not found"), std::string::npos);
  plat::registryWrite(plat::kInstallKey, "Language", "2");
  EXPECT_EQ(GetLanguage(), 2);
}

}  // namespace
