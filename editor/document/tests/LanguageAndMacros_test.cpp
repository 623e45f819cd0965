// The language text file and the macro behaviour sets.
#include "DocumentTestEnv.h"

namespace scn::test {
namespace {

// Saves and loads the language text file and the macro behaviour sets through the global document,
// then compares fields, file contents and message boxes. The round trips save, reset the document
// and load again, so what returns can come only from the file. Lines shaped like a section mark
// are tested both on entry and on saving, because the file separates its texts by such lines and
// could not tell one inside a text from a real one. The macro tests check which set slots a data
// file may fill and what stays when there is none.
class LanguageTest : public DocumentTest {
 protected:
  TLanguageState& L() { return ScenarioDocument.Language; }
};

TEST_F(LanguageTest, EmptyMemosWriteEachHeaderStraightBeforeItsEnd) {
  for (auto& text : L().Texts) text.Allied.clear();
  ScenarioDocument.Settings.ScenarioName = "Caen";
  L().TextsModified = true;
  L().CurrentLanguage = 1;
  std::string file = Path("ScenGerman.txt");
  ASSERT_TRUE(SaveLanguage(file));
  std::string expected = "[Chunk:ScenarioName]\r\n  Name:Caen\r\n[ChunkEnd]\r\n\r\n";
  // Six texts with a German and a US chunk each make twelve chunks after the name, and even an
  // empty text keeps its header and end mark.
  for (const char* prefix : {"[Chunk:GoalsText", "[Chunk:BriefingText", "[Chunk:AidText",
                             "[Chunk:SuccessText", "[Chunk:FailuresText", "[Chunk:SCNDescription"})
    for (const char* side : {"German]", "US]"})
      expected += std::string(prefix) + side + "\r\n[ChunkEnd]\r\n\r\n";
  EXPECT_EQ(ReadText(file), expected);
  EXPECT_FALSE(L().TextsModified);
  EXPECT_EQ(L().LanguageField, "German");
}

TEST_F(LanguageTest, TextsRoundTripThroughTheFile) {
  // The byte 0xE9 lies outside ASCII and must come back unchanged.
  ScenarioDocument.Settings.ScenarioName = "Villers-Bocage \xE9t\xE9";
  // The empty line and the leading blanks belong to the text and must survive the file.
  L().Texts[GoalsText] = {{"Take the town.", "", "  Hold it."}, {"Stop them."}};
  L().Texts[SCNDescription] = {{"Last text"}, {"a", "b"}};
  std::string file = Path("ScenEnglish.txt");
  ASSERT_TRUE(SaveLanguage(file));

  ResetDocument();
  L().LanguageFileName = file;
  L().CurrentLanguage = 0;
  // Set by hand to show that a load clears it.
  L().TextsModified = true;
  ASSERT_TRUE(LoadLanguage(file));
  EXPECT_TRUE(boxes.empty()) << boxes.front().text;
  EXPECT_EQ(ScenarioDocument.Settings.ScenarioName, "Villers-Bocage \xE9t\xE9");
  EXPECT_EQ(L().Texts[GoalsText].German, (std::vector<std::string>{"Take the town.", "", "  Hold it."}));
  EXPECT_EQ(L().Texts[GoalsText].Allied, (std::vector<std::string>{"Stop them."}));
  EXPECT_EQ(L().Texts[SCNDescription].Allied, (std::vector<std::string>{"a", "b"}));
  EXPECT_TRUE(L().Texts[AidText].German.empty());
  EXPECT_FALSE(L().TextsModified);
  EXPECT_EQ(L().LanguageField, "English");
}

TEST_F(LanguageTest, LoadingOddFiles) {
  // A single dash stands for no language file: the call succeeds without a box.
  EXPECT_TRUE(LoadLanguage("-"));
  EXPECT_TRUE(boxes.empty());

  EXPECT_FALSE(LoadLanguage(Path("missing.txt")));
  EXPECT_TRUE(SawBox("Can\xB4t open " + Path("missing.txt") + " for reading", "TFileIO.LoadLanguage"));

  // The first chunk is not ScenarioName: the name comes from its Name line, or is empty.
  boxes.clear();
  // The boxes name the file by this field and not by the full path handed to LoadLanguage.
  L().LanguageFileName = "odd.txt";
  std::string odd = WriteLines("odd.txt", {
      "[Chunk:Other]", "  Name:From the first chunk", "[ChunkEnd]",
      "[Chunk:GoalsTextGerman]", "Ziel", "[CHUNKEND]",
      "[Chunk:GoalsTextUS]", "Goal", "[ChunkEnd]",
      "[Chunk:BriefingTextGerman] ", "[ChunkEnd]",
      "[Chunk:SCNDescriptionGerman]", "one", "two"});
  LoadLanguage(odd);
  EXPECT_EQ(ScenarioDocument.Settings.ScenarioName, "From the first chunk");
  // The end mark of this text is written in capitals, so it is matched without regard to case.
  EXPECT_EQ(L().Texts[GoalsText].German, (std::vector<std::string>{"Ziel"}));
  EXPECT_EQ(L().Texts[GoalsText].Allied, (std::vector<std::string>{"Goal"}));
  EXPECT_TRUE(SawBox("[Chunk:BriefingTextGerman] not found in File: odd.txt", "TGlobalSetForm.LoadText"))
      << "a header with a trailing blank is not found";
  EXPECT_TRUE(SawBox("Unexpected end of File: odd.txt", "TGlobalSetForm.LoadText"));
  EXPECT_EQ(L().Texts[SCNDescription].German, (std::vector<std::string>{"one"}))
      << "the last line of a text without end mark is lost";

  std::string nameless = WriteLines("nameless.txt", {"[Chunk:Other]", "  Title:x", "[ChunkEnd]"});
  LoadLanguage(nameless);
  // The name read from odd.txt must not linger when the new file has no Name line.
  EXPECT_EQ(ScenarioDocument.Settings.ScenarioName, "");
}

TEST_F(LanguageTest, EndMarkOnTheLastLineEndsTheText) {
  // There is no line end behind the last mark, so the end of the file is reached while reading it.
  std::string text = "[Chunk:AidTextGerman]\r\nHilfe\r\n[ChunkEnd]\r\n[Chunk:AidTextUS]\r\nHelp\r\n[ChunkEnd]";
  std::istringstream in(text);
  // Takes the header without its side; German] and US] are added while reading, one for each half
  // of the text.
  LoadText(in, AidText, "[Chunk:AidText");
  EXPECT_TRUE(boxes.empty());
  EXPECT_EQ(L().Texts[AidText].Allied, (std::vector<std::string>{"Help"}));
}

TEST_F(LanguageTest, SaveReportsAFileItCannotWrite) {
  // The folder does not exist, so the file cannot be created.
  EXPECT_FALSE(SaveLanguage(Path("no/folder/x.txt")));
  EXPECT_TRUE(SawBox("Can\xB4t open " + Path("no/folder/x.txt") + " for writing", "TFileIO.SaveLanguage"));
}

// Lines that would read as a section of the language file, and lines that only look close.
struct EnteredLine {
  const char* line;
  bool refused;
};
// "[Chunk" counts only at the very start of a line, but with anything behind it, so "[Chunky
// bacon]" is refused and " [ChunkEnd]" is taken. "[Messages]" counts anywhere in a line. Case does
// not matter for either.
constexpr EnteredLine kEnteredLines[] = {
    {"[ChunkEnd]", true},
    {"[chunkend]", true},
    {"[Chunk:Briefing]", true},
    {"[Chunk:BriefingTextGerman]", true},
    {"[CHUNK:GoalsTextUS] and more", true},
    {"see [Messages] below", true},
    {"[messages]", true},
    {" [ChunkEnd]", false},
    {"The [Chunk] is here", false},
    {"[Chunky bacon]", true},
    {"Chunk:Briefing", false},
    {"[Message]", false},
    {"", false},
};

TEST_F(LanguageTest, HeaderShapedLinesAreRefusedOnEntry) {
  for (const EnteredLine& c : kEnteredLines) {
    // A text that was taken stays in the document, so each line starts from a fresh one.
    ResetDocument();
    boxes.clear();
    const std::vector<std::string> before = L().Texts[BriefingText].Allied;
    // The flag picks the side: true enters the Allied text, false the German one.
    const bool taken = EnterMissionText(BriefingText, true, {"First line.", c.line, "Last line."});
    EXPECT_EQ(taken, !c.refused) << c.line;
    if (c.refused) {
      EXPECT_TRUE(SawBox(std::string("\"") + c.line + "\"", "TEditTextForm")) << c.line;
      // One bad line refuses the whole text, the good lines around it included.
      EXPECT_EQ(L().Texts[BriefingText].Allied, before) << c.line;
      EXPECT_FALSE(L().TextsModified) << c.line;
    } else {
      EXPECT_TRUE(boxes.empty()) << c.line;
      EXPECT_EQ(L().Texts[BriefingText].Allied, (std::vector<std::string>{"First line.", c.line, "Last line."}));
      EXPECT_TRUE(L().TextsModified);
      EXPECT_TRUE(L().MemoModified[BriefingText]);
    }
  }
}

TEST_F(LanguageTest, EnteredTextsRoundTripThroughTheFile) {
  ASSERT_TRUE(EnterMissionText(GoalsText, false, {"Hold [Chunk] line 2", " [ChunkEnd]"}));
  ASSERT_TRUE(EnterMissionText(BriefingText, true, {"Briefing", "", "[Message] 3"}));
  // TextCount is one past the last text and must be turned down as an index.
  EXPECT_FALSE(EnterMissionText(TextCount, false, {"x"}));
  // A copy is needed, because the reset below clears the document it is compared with.
  const auto texts = L().Texts;
  const std::string file = Path("ScenEnglish.txt");
  ASSERT_TRUE(SaveLanguage(file));
  ResetDocument();
  ASSERT_TRUE(LoadLanguage(file));
  for (int t = 0; t < TextCount; ++t) {
    EXPECT_EQ(L().Texts[t].German, texts[t].German) << t;
    EXPECT_EQ(L().Texts[t].Allied, texts[t].Allied) << t;
  }
}

// A text read from an older file may still hold such a line: the save refuses
// to write anything and names the line.
TEST_F(LanguageTest, SavingATextThatHoldsAHeaderLineWritesNothing) {
  for (const char* line : {"[ChunkEnd]", "[Chunk:Briefing]", "[Chunk:GoalsTextUS]", "[Messages]"}) {
    ResetDocument();
    boxes.clear();
    // Assigned directly, since EnterMissionText would refuse the line before the save could see
    // it.
    L().Texts[AidText].German = {"Help is near.", line};
    const std::string file = Path("Refused.txt");
    EXPECT_FALSE(SaveLanguage(file)) << line;
    // The texts have to be checked before the file is opened, or an empty file would be left
    // behind.
    EXPECT_FALSE(std::filesystem::exists(file)) << line;
    EXPECT_TRUE(SawBox(std::string("\"") + line + "\" of the text AidText German", "TFileIO.SaveLanguage")) << line;
    EXPECT_TRUE(SawBox("was not saved", "TFileIO.SaveLanguage")) << line;
  }
  // An existing file is left as it was.
  const std::string kept = WriteText("Kept.txt", "old contents");
  L().Texts[SuccessText].Allied = {"[chunkend]"};
  EXPECT_FALSE(SaveLanguage(kept));
  EXPECT_EQ(ReadText(kept), "old contents");
}

TEST_F(LanguageTest, SaveReportsANameItHadToShorten) {
  ScenarioDocument.Settings.ScenarioName = std::string(130, 'n');
  // Shortening the name does not fail the save: the file is written and a box reports the change.
  ASSERT_TRUE(SaveLanguage(Path("Long.txt")));
  EXPECT_TRUE(SawBox("were written changed", "TFileIO.SaveLanguage"));
  boxes.clear();
  ScenarioDocument.Settings.ScenarioName = "Short";
  ASSERT_TRUE(SaveLanguage(Path("Short.txt")));
  EXPECT_TRUE(boxes.empty());
}

class MacroSetTest : public DocumentTest {};

TEST_F(MacroSetTest, DataFileFillsOnlyTheMacroSlots) {
  InitBehaviourSetNames();
  const auto& sets = ScenarioDocument.BehaviourSets;
  EXPECT_STREQ(sets[0].Name, "---");
  EXPECT_EQ(sets[0].Used, 0);
  // Slots 128 to 139 are numbered from 1, so the name carries the slot minus 127: slot 133 is "Set
  // 6".
  EXPECT_STREQ(sets[128].Name, "Set 1");
  EXPECT_STREQ(sets[139].Name, "Set 12");
  EXPECT_EQ(sets[139].Used, 1);
  EXPECT_EQ(sets[140].Used, 0);

  std::string file = WriteLines("macros.scn", {
      "[Chunk:BehaviourSetNew(5)]", "  Name:not a macro", "  Row0:1;1;1;", "[ChunkEnd]",
      "[Chunk:Node(1)]", "  Position:1,1", "[ChunkEnd]",
      "[Chunk:BehaviourSetNew(130)]", "  Name:Flank", "  Row2:1;2;3;", "  Row5:9;7;2;", "[ChunkEnd]",
      "[Chunk:BehaviourSetNew(140)]", "  Name:Extra", "[ChunkEnd]",
      "[Chunk:BehaviourSetNew(300)]", "  Name:Outside", "[ChunkEnd]"});
  LoadMacroBehaviourSets(file);
  // Slot 5 lies below the macro slots, so its chunk is passed over, as are the node chunk and slot
  // 300, all without a box.
  EXPECT_STREQ(sets[5].Name, "---");
  EXPECT_EQ(sets[5].RowValues[0][0], 0);
  EXPECT_EQ(ScenarioDocument.Nodes[1].X, 0);
  EXPECT_STREQ(sets[130].Name, "Flank");
  // The first index is the place within the line and the second the row: Row2 is 1;2;3, so its
  // third value, 3, is found at [2][2].
  EXPECT_EQ(sets[130].RowValues[2][2], 3);
  // Row5 is 9;7;2. The 9 and the 7 are stored as 0, while the 2 is kept.
  EXPECT_EQ(sets[130].RowValues[0][5], 0);
  EXPECT_EQ(sets[130].RowValues[1][5], 0);
  EXPECT_EQ(sets[130].RowValues[2][5], 2);
  EXPECT_STREQ(sets[140].Name, "Extra");
  // Slot 140 was unused after InitBehaviourSetNames, and its chunk in the file puts it into use.
  EXPECT_EQ(sets[140].Used, 1);
  EXPECT_TRUE(boxes.empty());
}

TEST_F(MacroSetTest, WithoutTheDataFileTheNamesStay) {
  // The scratch folder is empty, so only the default names and zero values are left.
  SetUpMacroBehaviourSets(dir);
  const auto& sets = ScenarioDocument.BehaviourSets;
  EXPECT_STREQ(sets[133].Name, "Set 6");
  for (int r = 0; r < 7; ++r) EXPECT_EQ(sets[133].RowValues[1][r], 0);
}

TEST_F(MacroSetTest, TheDemoDataFileHoldsTwelveSets) {
  SetUpMacroBehaviourSets((testsupport::demoDataDir() / "target").string());
  EXPECT_TRUE(boxes.empty());
  int named = 0;
  for (int i = 128; i < 140; ++i) {
    const auto& set = ScenarioDocument.BehaviourSets[i];
    EXPECT_EQ(set.Used, 1);
    // Adds 1 for each name that does not start with "Set ", that is, for each default name the
    // file has replaced.
    named += std::string(set.Name).rfind("Set ", 0) != 0;
  }
  EXPECT_EQ(named, 12);
  EXPECT_EQ(ScenarioDocument.BehaviourSets[140].Used, 0);
}

}  // namespace
}  // namespace scn::test
