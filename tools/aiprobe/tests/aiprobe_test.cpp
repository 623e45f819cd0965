/*
 * Tests the command line splitter by direct calls and the harness as a separate program. The
 * splitter tests compare copies of the fields with expected lists. The Harness fixture prepares a
 * scratch registry and makes "elsewhere" the current directory before the program starts, so the
 * place where the output files appear shows which working directory the harness chose.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "ai/SarvathAI.h"
#include "platform/Platform.h"
#include "testsupport/TestSupport.h"
#include "tools/aiprobe/SplitFields.h"

namespace fs = std::filesystem;

namespace {

std::string readAll(const fs::path& p) { return testsupport::readFile(p); }

// Takes the text by value because the splitter writes zeros into it. The fields are copied into
// strings before that text goes away.
std::vector<std::string> split(std::string text, int maximum, char separator, int* count) {
  // The splitter fills all slots when maximum is positive, so no null pointer reaches the string
  // conversion below.
  std::vector<char*> fields(static_cast<size_t>(maximum), nullptr);
  *count = SplitFields(text.data(), fields.data(), maximum, separator);
  return {fields.begin(), fields.end()};
}

// For example, words(3) gives "w1 w2 w3".
std::string words(int n, const std::string& stem = "w") {
  std::string line;
  for (int i = 1; i <= n; ++i) line += (i > 1 ? " " : "") + stem + std::to_string(i);
  return line;
}

}  // namespace

TEST(SplitFields, SplitsAtEachSeparatorAndTrims) {
  struct Case {
    std::string text;
    int maximum;
    char separator;
    std::vector<std::string> fields;  // all maximum fields, the unused ones empty
    int count;
  } cases[] = {
      {"a b  c", 5, ' ', {"a", "b", "", "c", ""}, 4},
      {"", 2, ' ', {"", ""}, 1},
      {" a\t, b ,\r\n", 4, ',', {"a", "b", "", ""}, 3},
      {"a b c d e", 3, ' ', {"a", "b", "c"}, 3},  // the last field ends at the next blank
      {"ScenObj -german -VariationA -Normandy -single", 32, ' ', {}, 5},
  };
  for (const auto& c : cases) {
    int count = 0;
    auto fields = split(c.text, c.maximum, c.separator, &count);
    EXPECT_EQ(count, c.count) << c.text;
    // The case without a list checks the count alone.
    if (!c.fields.empty()) {
      EXPECT_EQ(fields, c.fields) << c.text;
    }
  }
}

TEST(SplitFields, KeepsThirtyTwoFieldsOfALongerLine) {
  int count = 0;
  auto fields = split(words(33), 32, ' ', &count);
  EXPECT_EQ(count, 32);
  EXPECT_EQ(fields[0], "w1");
  EXPECT_EQ(fields[30], "w31");
  EXPECT_EQ(fields[31], "w32");  // cut at the blank before w33
}

// The harness as the editor starts it, with its working directory taken from
// the install key.
class Harness : public ::testing::Test {
 protected:
  // Must stay declared before root, which is initialised from its path.
  testsupport::ScratchDir scratch{"aiprobe_test"};
  fs::path root = scratch.path(), previousDir;
  void SetUp() override {
    fs::create_directories(root / "install" / "DATA");
    fs::create_directories(root / "elsewhere");
    setenv("BRANNOCH_REGISTRY", (root / "registry.ini").c_str(), 1);
    plat::registryWrite(plat::kInstallKey, "Target", (root / "install").c_str());
    previousDir = fs::current_path();
    fs::current_path(root / "elsewhere");
  }
  void TearDown() override {
    // Leaves the scratch folder before the fixture's end removes it.
    fs::current_path(previousDir);
    unsetenv("BRANNOCH_REGISTRY");
  }
  // Returns -1 if no exit code is delivered, so the tests' comparison with 0 fails. The argument
  // pointers borrow from program and args, which both outlive the call.
  int run(const std::vector<std::string>& args) {
    const std::string program = plat::programDir() + "aiprobe";
    std::vector<const char*> argv{program.c_str()};
    for (const auto& a : args) argv.push_back(a.c_str());
    int code = -1;
    ExecuteProgramArgs(static_cast<int>(argv.size()), argv.data(), &code);
    return code;
  }
};

TEST_F(Harness, RunsTheDebugEntryInTheConfiguredFolderAtIdlePriority) {
  const fs::path work = root / "install";
  plat::registryWrite(plat::kInstallKey, "AIProbeDir", work.c_str());
  struct Case {
    const char* name;
    std::string commandLine;
  } cases[] = {
      {"the editor's words", "ScenObj -german -VariationA -Normandy -single"},
      {"more than 511 characters in 40 words", words(40, "a-rather-long-option-")},
  };
  int runs = 0;
  for (const auto& c : cases) {
    // The second line has 950 characters (9 words of 22, 31 of 23 and 39 blanks), so it exceeds
    // both the harness's 512-byte buffer and its 32 fields.
    EXPECT_EQ(run(plat::splitCommandLine(c.commandLine)), 0) << c.name;
    ++runs;
    const std::string log = readAll(work / "DATA" / "OstrelLog.txt");
    EXPECT_EQ(log.rfind("***** InitLog: ", 0), 0u) << c.name;
    EXPECT_NE(log.find("**** CloseLog: "), std::string::npos) << c.name;
    EXPECT_EQ(log.find("Memory not released"), std::string::npos) << c.name;

    const std::string trial = readAll(work / "Error" / "TrialAI.txt");
    const std::regex line("TrialAI 800 x 600 at 0, 0; nice 19; \\d\\d\\.\\d\\d\\.\\d{4} \\d\\d:\\d\\d:\\d\\d\r\n");
    int lines = 0;
    for (auto it = std::sregex_iterator(trial.begin(), trial.end(), line); it != std::sregex_iterator(); ++it)
      ++lines;
    // The trial file gains one line a run and is not cleared between cases, so the expected number
    // grows with runs.
    EXPECT_EQ(lines, runs) << c.name << "\n" << trial;
    // As many line ends as matches means that the file holds no other lines.
    EXPECT_EQ(static_cast<size_t>(std::count(trial.begin(), trial.end(), '\n')), static_cast<size_t>(runs));
  }
  EXPECT_FALSE(fs::exists(root / "elsewhere" / "Error"));
}

TEST_F(Harness, AMissingWorkingDirectoryLeavesTheCurrentOne) {
  struct Case {
    const char* name;
    const char* configured;  // null: no AIProbeDir value
  } cases[] = {{"a folder that does not exist", "/nonexistent/aiprobe/work"}, {"an empty value", nullptr}};
  for (const auto& c : cases) {
    // Removes the previous case's output, so that the text read below comes from this run.
    fs::remove_all(root / "elsewhere" / "Error");
    // Null is written as an empty text, which the harness treats like an absent value.
    plat::registryWrite(plat::kInstallKey, "AIProbeDir", c.configured ? c.configured : "");
    EXPECT_EQ(run({"ScenObj", "-us", "-Normandy", "-single"}), 0) << c.name;
    const std::string trial = readAll(root / "elsewhere" / "Error" / "TrialAI.txt");
    EXPECT_EQ(trial.rfind("TrialAI 800 x 600 at 0, 0; nice 19; ", 0), 0u) << c.name << ": " << trial;
  }
}
