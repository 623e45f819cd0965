/*
 * Covers the text helpers and the table loading built on section names. The helper tests run on
 * strings in memory, while the section tests write small files, load or search them and look at
 * the resulting entries or stream position. Failures that end the program are checked with exit
 * tests, which run the call in a child process so that the test itself goes on. The last two tests
 * compare kept file copies with the files themselves and check that changed files are noticed.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "ai/core/CSVFileLoader.h"
#include "ai/core/coMyGlobals.h"
#include "ai/SarvathAI.h"
#include "ai/tests/AITestEnv.h"
#include "platform/PathCache.h"

// Blanks, tabs and line ends go from both ends. The byte 0xE4 is cut at the end of a text but kept
// inside it. The literal is split before "b" because b is a hex digit and would otherwise join the
// escape.
TEST(TextHelpers, TrimString) {
  struct Case {
    const char* in;
    const char* out;
  } cases[] = {
      {"  abc \t", "abc"}, {"abc\xE4", "abc"}, {"a\xE4" "b", "a\xE4" "b"}, {"   ", ""}, {"", ""},
      {"\r\nx\r\n", "x"},
  };
  for (const auto& c : cases) {
    // The helper edits its argument in place, so it needs a writable copy and not the literal.
    std::string buf = c.in;
    EXPECT_STREQ(TrimString(buf.data()), c.out) << c.in;
  }
  char blanks[] = "  ";
  EXPECT_EQ(TrimString(blanks), blanks);  // emptied and returned itself
}

// The limit drops what follows: "a;b;c;d" with two fields gives "a" and "b". An empty text still
// counts as one empty field, and blanks around a field are trimmed.
TEST(TextHelpers, SplitString) {
  struct Case {
    const char* in;
    int n;
    std::vector<std::string> fields;
  } cases[] = {
      {"a;b;c;d", 2, {"a", "b"}},
      {"", 3, {""}},
      {"a;;c", 5, {"a", "", "c"}},
      {" x ; y ", 4, {"x", "y"}},
      {"one", 1, {"one"}},
  };
  for (const auto& c : cases) {
    std::string buf = c.in;
    char* fields[8];
    int count = SplitString(buf.data(), fields, c.n, ';');
    ASSERT_EQ(count, static_cast<int>(c.fields.size())) << c.in;
    for (int i = 0; i < count; ++i) EXPECT_EQ(fields[i], c.fields[static_cast<size_t>(i)]) << c.in;
    // Callers can read all the fields they asked for without looking at the count.
    for (int i = count; i < c.n; ++i) EXPECT_STREQ(fields[i], "") << c.in;  // unused fields are empty
  }
}

TEST(TextHelpers, NumberLists) {
  int32_t ints[4] = {};
  EXPECT_EQ(ParseIntList("-5,10", ints, 4), 2);
  EXPECT_EQ(ints[0], -5);
  EXPECT_EQ(ints[1], 10);
  // A minus sign directly after a number separates, while one at the start belongs to the number,
  // as in "-5" above.
  EXPECT_EQ(ParseIntList("3-4", ints, 4), 2);
  EXPECT_EQ(ints[0], 3);
  EXPECT_EQ(ints[1], 4);
  for (const char* t : {"12:30", "12 30", "12/30"}) {
    EXPECT_EQ(ParseIntList(t, ints, 4), 2) << t;
    EXPECT_EQ(ints[0], 12);
    EXPECT_EQ(ints[1], 30);
  }
  EXPECT_EQ(ParseIntList("1 2 3 4 5", ints, 2), 2);
  // A marker value: empty and null input must return 0 and leave the array untouched.
  ints[0] = 77;
  EXPECT_EQ(ParseIntList("", ints, 4), 0);
  EXPECT_EQ(ParseIntList(nullptr, ints, 4), 0);
  EXPECT_EQ(ints[0], 77);
  EXPECT_EQ(ParseIntList(std::string(100, '9').c_str(), ints, 1), 1);  // overlong number is cut

  float floats[3] = {};
  // Here the comma is a decimal sign, unlike in the integer list, so "1,5/2.25" holds two numbers
  // and not three.
  EXPECT_EQ(ParseFloatList("1,5/2.25", floats, 3), 2);
  EXPECT_FLOAT_EQ(floats[0], 1.5f);
  EXPECT_FLOAT_EQ(floats[1], 2.25f);
}

class IndexSections : public ::testing::Test {
 protected:
  AITestEnv env;
};

// A heading is found inside other characters and in any case, and its rows start on the next line.
// The row ";" ends the first section, so Truck is not loaded.
TEST_F(IndexSections, SectionsAreFoundIgnoringCaseAndSurroundings) {
  AITestEnv::write(env.source / "UnitData" / "StrToInd.CSV",
                   "junk\n;;[unittypetoindex];;\nTank;1\nSPG;2\n;\nTruck;3\n[Other]\nA;1\n[END]\nB;2\n");
  TStringToIndexTable table;
  LoadStringToIndexCSV(&table, "StrToInd.CSV", "[UnitTypeToIndex]");
  ASSERT_EQ(table.Count, 2);  // ends at the empty first field
  int32_t v = 0;
  EXPECT_TRUE(LookupStringToIndex(&table, "tank", &v));
  EXPECT_EQ(v, 1);
  EXPECT_FALSE(LookupStringToIndex(&table, "Tan", &v));
  EXPECT_FALSE(LookupStringToIndex(&table, "Truck", &v));
  // A successful lookup marks its entry as used. The failed search for "Tan", a mere prefix, marks
  // nothing.
  EXPECT_TRUE(table.Entry[0].Used);
  EXPECT_FALSE(table.Entry[1].Used);
  LoadStringToIndexCSV(&table, "StrToInd.CSV", "[Other]");
  EXPECT_EQ(table.Count, 1);  // ends at "[end]"
}

TEST_F(IndexSections, ThirtyTwoCharacterNamesMatchWithoutReadingPast) {
  const std::string name32(32, 'N');
  // The name in the file is 37 characters long and is cut to 32, but the value after the semicolon
  // must still be read as 5.
  AITestEnv::write(env.source / "UnitData" / "S.CSV", "[X]\n" + name32 + "EXTRA;5\n");
  TStringToIndexTable table;
  LoadStringToIndexCSV(&table, "S.CSV", "[x]");
  ASSERT_EQ(table.Count, 1);
  int32_t v = 0;
  EXPECT_TRUE(LookupStringToIndex(&table, name32.c_str(), &v));
  EXPECT_EQ(v, 5);
}

TEST_F(IndexSections, MissingSectionAndOverfullSectionEndTheProgram) {
  AITestEnv::write(env.source / "UnitData" / "S.CSV", "[A]\nx;1\n");
  TStringToIndexTable table;
  EXPECT_EXIT(LoadStringToIndexCSV(&table, "S.CSV", "[Missing]"), testing::ExitedWithCode(1), "");
  std::string many = "[Big]\n";
  // 49 rows are more than the table takes, and the load must end the program and not drop the
  // surplus.
  for (int i = 0; i < 49; ++i) many += "n" + std::to_string(i) + ";" + std::to_string(i) + "\n";
  AITestEnv::write(env.source / "UnitData" / "Big.CSV", many);
  EXPECT_EXIT(LoadStringToIndexCSV(&table, "Big.CSV", "[Big]"), testing::ExitedWithCode(1), "");
}

TEST_F(IndexSections, CountLinesUntilAMarker) {
  const auto path = env.root / "c.txt";
  AITestEnv::write(path, "ab \ncd\n[ChunkEnd]\nef\n");
  FILE* f = std::fopen(path.c_str(), "rt");
  int lines = 0, chars = 0;
  CountLinesUntil(f, "[chunkend]", &lines, &chars);
  // The marker line itself is not counted. "ab " counts as two characters because the trailing
  // blank is left out, and "cd" adds two more.
  EXPECT_EQ(lines, 2);
  EXPECT_EQ(chars, 4);
  // The stream is back where counting began, so the caller can now read the lines it has counted.
  EXPECT_EQ(std::ftell(f), 0);
  std::fclose(f);
}

// Tables opened through myOpen are read from a kept copy of the file, and the
// section search runs on the copy: both must find what a search of the file
// itself finds, stopping at the same place, and fail where it fails.
TEST_F(IndexSections, SearchesOfAKeptCopyStopWhereTheFileSearchStops) {
  // The name starts after 250 letters, so the first 255 bytes end with "[late" and lack the
  // closing bracket. Neither that piece nor the rest of the line holds the whole name.
  const std::string longLine = std::string(250, 'a') + "[late]" + std::string(20, 'b') + "\n";
  const std::string edgeLine = std::string(249, 'c') + "[edge]\n";  // the name ends at byte 255
  struct Case {
    const char* what;
    std::string text;
    const char* section;
    int skipLines;  // lines read before the search, which then starts there
    bool found;
  };
  // The text with the zero byte is given its length of 10, because a string made from the bare
  // literal would end at that byte.
  const Case cases[] = {
      {"first line", "[A]\nx;1\n", "[a]", 0, true},
      {"mid line, other case", "junk\n;;[UnitTypeToIndex];;\nTank;1\n", "[UNITTYPETOINDEX]", 0, true},
      {"last line without newline", "x\ny\n[End]", "[end]", 0, true},
      {"only after the current line", "[A]\n[B]\n[A]\nz\n", "[a]", 1, true},
      {"past the 255th byte of a line", longLine + "[x]\n", "[late]", 0, false},
      {"past the 255th byte, then again on a later line", longLine + "q\n;[LATE];\n", "[late]", 0, true},
      {"ending at the 255th byte", edgeLine + "x\n", "[edge]", 0, true},
      {"crossing the 255th byte", std::string(250, 'f') + "[cross]\n", "[cross]", 0, false},
      {"a line of exactly 256 bytes", std::string(255, 'd') + "\n[next]\n", "[next]", 0, true},
      {"zero bytes in the file", std::string("a\0b\n[Z]\nq\n", 10), "[z]", 0, true},
      {"missing", "[A]\n", "[B]", 0, false},
      {"empty file", "", "[A]", 0, false},
  };
  const auto path = env.root / "search.txt";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    AITestEnv::write(path, c.text);
    auto open = [&](bool copy) {
      FILE* f = copy ? myOpen(path.c_str(), "rt") : std::fopen(path.c_str(), "rt");
      char line[300];
      for (int i = 0; i < c.skipLines; ++i) std::fgets(line, sizeof line, f);
      return f;
    };
    FILE* copied = open(true);
    // Without a kept copy both streams would take the same path and the comparison would prove
    // nothing.
    ASSERT_NE(plat::streamFileCopy(copied), nullptr);
    if (!c.found) {
      // The search ends only the child process, so the streams stay open here and are closed
      // below.
      EXPECT_EXIT(SearchStringInFile(copied, c.section, c.skipLines == 0), testing::ExitedWithCode(1), "");
      FILE* plain = open(false);
      EXPECT_EXIT(SearchStringInFile(plain, c.section, c.skipLines == 0), testing::ExitedWithCode(1), "");
      std::fclose(plain);
      std::fclose(copied);
      continue;
    }
    FILE* plain = open(false);
    SearchStringInFile(plain, c.section, c.skipLines == 0);
    SearchStringInFile(copied, c.section, c.skipLines == 0);
    // Equal positions and an equal next line show that a caller can go on reading after either
    // search. At the end of the file both buffers stay empty and still compare equal.
    EXPECT_EQ(std::ftell(copied), std::ftell(plain));
    char a[300] = "", b[300] = "";
    EXPECT_EQ(std::fgets(a, sizeof a, plain) != nullptr, std::fgets(b, sizeof b, copied) != nullptr);
    EXPECT_STREQ(a, b);
    std::fclose(plain);
    std::fclose(copied);
  }
}

// A table rewritten between two loads is read anew, and a file that appears
// under the target root after a lookup found it under the source root is
// taken from the target root from then on.
TEST_F(IndexSections, TablesChangedBetweenLoadsAreReadAnew) {
  const auto source = env.source / "UnitData" / "S.CSV";
  AITestEnv::write(source, "[X]\nTank;1\n");
  TStringToIndexTable table;
  int32_t v = 0;
  LoadStringToIndexCSV(&table, "S.CSV", "[X]");
  ASSERT_TRUE(LookupStringToIndex(&table, "Tank", &v));
  EXPECT_EQ(v, 1);
  // Neither the size nor a time in whole seconds gives this change away, so a copy judged by those
  // alone would still yield 1.
  AITestEnv::write(source, "[X]\nTank;2\n");  // same size, same second
  LoadStringToIndexCSV(&table, "S.CSV", "[X]");
  ASSERT_TRUE(LookupStringToIndex(&table, "Tank", &v));
  EXPECT_EQ(v, 2);
  EXPECT_EQ(std::string(FindDataFile(4, "S.CSV")), std::string(GetSourceDataDir(4)));
  // The name is written in lower case here and must still be found as "S.CSV".
  AITestEnv::write(env.target / "UnitData" / "s.csv", "[X]\nTank;3\n");
  EXPECT_EQ(std::string(FindDataFile(4, "S.CSV")), std::string(GetDataDir(4)));
  LoadStringToIndexCSV(&table, "S.CSV", "[X]");
  ASSERT_TRUE(LookupStringToIndex(&table, "Tank", &v));
  EXPECT_EQ(v, 3);
}
