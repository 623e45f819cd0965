// The shared text helpers: option ids by name, the line search of the
// behaviour-set reader, and the leading numbers of edits.
#include <cstring>
#include <sstream>

#include "LandscapeTestEnv.h"
#include "editor/document/UnitTypes.h"
#include "editor/landscape/TextHelpers.h"

namespace land::test {
namespace {

// Thrown by the exit hook in place of ending the process, so that a test can go on and look at the
// code and the reports.
struct ExitCalled {
  int code;
};

class TextHelpersTest : public LandscapeTest {
 protected:
  void SetUp() override {
    LandscapeTest::SetUp();
    Reports().clear();
    plat::setExitHook([](int code) { throw ExitCalled{code}; });
    auto& t = scn::UnitOptions();
    t = {};
    const std::pair<const char*, int> options[] = {{"Zimmerit", 1}, {"Schuerzen", 2}, {"Zusatzpanzer", 7}};
    // The table was zeroed just above, so these short names stay terminated after strncpy. Count
    // serves as the write position and is raised only once both fields are set.
    for (const auto& [name, id] : options) {
      std::strncpy(t.Entries[size_t(t.Count)].Name, name, sizeof t.Entries[0].Name);
      t.Entries[size_t(t.Count++)].Value = id;
    }
  }
  void TearDown() override {
    plat::setExitHook(nullptr);
    scn::UnitOptions() = {};
    LandscapeTest::TearDown();
  }
  // Returns the code the program would have ended with, or -1 if f came back normally.
  int ExitCodeOf(const std::function<void()>& f) {
    try {
      f();
    } catch (const ExitCalled& e) {
      return e.code;
    }
    return -1;
  }
};

// The given name may be a shortened form in any case. "Z" fits both Zimmerit and Zusatzpanzer, and
// the earlier entry wins. An empty name gives -1 without a report and does not end the program.
TEST_F(TextHelpersTest, StrToIndFindsTheFirstOptionTheNameBegins) {
  const struct {
    const char* name;
    int id;
  } cases[] = {{"Zimmerit", 1}, {"zimm", 1}, {"SCHUERZEN", 2}, {"Zus", 7}, {"Z", 1}, {"", -1}};
  for (const auto& c : cases) EXPECT_EQ(StrToInd(c.name), c.id) << c.name;
  EXPECT_TRUE(Reports().empty());
}

TEST_F(TextHelpersTest, StrToIndEndsTheProgramOnAnUnknownName) {
  // The name has to begin the option, not the other way round: "Zimmerite" is one letter longer
  // than the entry and fits nothing.
  EXPECT_EQ(ExitCodeOf([] { StrToInd("Zimmerite"); }), 1);
  ASSERT_EQ(Reports().size(), 1u);
  EXPECT_EQ(Reports()[0], "StrToInd: Zimmerite (Len:9) not found");
}

TEST_F(TextHelpersTest, LineSearchLeavesTheFileAfterTheFoundLine) {
  // The wanted text sits past character 300 of a long line: a fixed line
  // buffer would split it and read the rest as the next line.
  std::string longLine(300, 'x');
  longLine += "[SET 3] x";
  std::istringstream in("[Set 1]\nline a\n" + longLine + "\nafter\n[set 3]\nlast\n");
  // The first hit is the long line, found without regard to case, so the next line read is
  // "after". The second search goes on from there and reaches the real [set 3] line.
  ASSERT_TRUE(FindLineContaining(in, "[set 3]"));
  std::string next;
  std::getline(in, next);
  EXPECT_EQ(next, "after");
  ASSERT_TRUE(FindLineContaining(in, "[SET 3]"));
  std::getline(in, next);
  EXPECT_EQ(next, "last");
  // The search runs forward only; [Set 1] lies behind the read position and is not found again.
  EXPECT_FALSE(FindLineContaining(in, "[set 1]"));
}

TEST_F(TextHelpersTest, LineSearchEndsTheProgramWhenTheTextIsMissing) {
  std::istringstream in("[Set 1]\n[Set 2]\n");
  // Where FindLineContaining returns false, SearchStringInFile reports the text and exits with
  // code 1.
  EXPECT_EQ(ExitCodeOf([&] { SearchStringInFile(in, "[Set 9]"); }), 1);
  ASSERT_EQ(Reports().size(), 1u);
  EXPECT_EQ(Reports()[0], "SearchStringInFile: [Set 9] not found");
}

TEST_F(TextHelpersTest, CanOpenFileOnlyForReadableFiles) {
  WriteBytes(Path("there.txt"), {'a'});
  EXPECT_EQ(CanOpenFile(Path("there.txt")), 1);
  EXPECT_EQ(CanOpenFile(Path("missing.txt")), 0);
  EXPECT_EQ(CanOpenFile(""), 0);
}

TEST_F(TextHelpersTest, LeadingNumbersOfEditTexts) {
  // A number ends at the first character that does not fit: "-2,5" gives -2 for both, while "3e2"
  // is 3 as a whole number and 300 as a real one. Whole numbers beyond the int range stop at its
  // limits. The lower limit is written as -2147483647 - 1 because 2147483648 does not fit an int.
  const struct {
    const char* text;
    int whole;
    float real;
  } cases[] = {
      {"42", 42, 42.0f},       {"  17 planes", 17, 17.0f}, {"-5", -5, -5.0f},     {"+8", 8, 8.0f},
      {"abc", 0, 0.0f},        {"", 0, 0.0f},              {"1.75", 1, 1.75f},    {"-2,5", -2, -2.0f},
      {"3e2", 3, 300.0f},      {"99999999999", 2147483647, 99999999999.0f},    {"-99999999999", -2147483647 - 1, -99999999999.0f},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(TextToInt(c.text), c.whole) << c.text;
    EXPECT_FLOAT_EQ(TextToFloat(c.text), c.real) << c.text;
  }
}

}  // namespace
}  // namespace land::test
