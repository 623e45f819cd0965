// A patch deletes the display settings; the test runner then refuses to start
// until the display-settings writer has written them again.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/Platform.h"
#include "testsupport/TestSupport.h"

// Handed to each child, so the variables set with setenv in the fixture reach the launcher, the
// writer and the runner.
extern char** environ;
namespace fs = std::filesystem;

namespace {

struct ProcessRun {
  int exitCode = -1;
  std::string errors;
};

// Waits for the program to end. The code stays -1 when it could not be spawned or was ended by a
// signal, so neither can pass for a real exit code.
ProcessRun runIn(const fs::path& folder, const std::vector<std::string>& argv, const fs::path& errorFile) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
  posix_spawn_file_actions_addopen(&actions, 2, errorFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  // The pointers refer to the strings in argv, which must outlive the spawn. The closing null ends
  // the list.
  std::vector<char*> args;
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  pid_t pid = 0;
  ProcessRun run;
  const int rc = posix_spawn(&pid, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) return run;
  int status = 0;
  waitpid(pid, &status, 0);
  run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  run.errors = testsupport::readFile(errorFile);
  return run;
}

class PatchThenRunner : public ::testing::Test {
 protected:
  testsupport::ScratchDir scratch{"patch_runner"};
  fs::path root = scratch.path();
  fs::path patch = root / "patch folder";
  fs::path target = root / "My Game";
  fs::path engineLog = root / "engine.log";

  void SetUp() override {
    setenv("BRANNOCH_REGISTRY", (root / "registry.ini").c_str(), 1);
    setenv("FIELDTEST_LOG", engineLog.c_str(), 1);
    unsetenv("FIELDTEST_OPTIONS");
    plat::registryWrite(plat::kInstallKey, "Target", target.c_str());
    plat::registryWrite(plat::kInstallKey, "Source", target.c_str());
    // Language 1 is German, but no fixdataG is copied below, so the launcher skips the language
    // step and still succeeds.
    plat::registryWrite(plat::kInstallKey, "Language", "1");
    fs::create_directories(patch);
    fs::copy_file(plat::programDir() + "fixdata", patch / "fixdata");
    // The patch brings no Setting.HAL, so after the deletion only the writer can restore it.
    testsupport::writeFile(patch / "patchdata" / "DATA" / "AISettings.INI", "[Misc]\r\nWarningLevel=1\r\n");
  }
  void TearDown() override {
    unsetenv("BRANNOCH_REGISTRY");
    unsetenv("FIELDTEST_LOG");
    unsetenv(plat::kBoxAnswerVariable);
  }
  ProcessRun writeDisplaySettings() {
    return runIn(root, {plat::programDir() + "makeenginedata", target.string()}, root / "writer.txt");
  }
  ProcessRun runner() {
    // The engine appends to its log, so lines of an earlier run would otherwise count as a start
    // in this one.
    fs::remove(engineLog);
    return runIn(root, {std::string(RUNNER_PROBE_DIR) + "/fieldtest", "Demo", "-german"}, root / "runner.txt");
  }
  // The runner's exit code is 0 in every run of this test, even the refused one, so the log is
  // what tells whether the engine was entered.
  bool engineStarted() const { return !testsupport::readFile(engineLog).empty(); }
};

TEST_F(PatchThenRunner, TheRunnerWaitsForTheDisplaySettingsAfterAPatch) {
  // First a run that works: without it, the refusal after the patch could have some other cause.
  ASSERT_EQ(writeDisplaySettings().exitCode, 0);
  ProcessRun run = runner();
  ASSERT_EQ(run.exitCode, 0) << run.errors;
  ASSERT_TRUE(engineStarted()) << "the runner starts the engine before the patch";

  setenv(plat::kBoxAnswerVariable, "Yes", 1);
  run = runIn(patch, {plat::programDir() + "patchstart"}, root / "patch.txt");
  // The launcher returns 1 for a finished patch, and 0 means it stopped.
  ASSERT_EQ(run.exitCode, 1) << run.errors;
  EXPECT_FALSE(fs::exists(target / "DATA" / "Setting.HAL"));
  EXPECT_EQ(testsupport::readFile(target / "DATA" / "AISettings.INI"), "[Misc]\r\nWarningLevel=1\r\n");

  run = runner();
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_NE(run.errors.find("Error Not found"), std::string::npos) << run.errors;
  EXPECT_FALSE(engineStarted());

  // Writing the settings again is the only change before the last run, which ties the refusal to
  // the missing file.
  ASSERT_EQ(writeDisplaySettings().exitCode, 0);
  run = runner();
  EXPECT_EQ(run.exitCode, 0) << run.errors;
  EXPECT_EQ(run.errors.find("Error Not found"), std::string::npos) << run.errors;
  EXPECT_TRUE(engineStarted());
}

}  // namespace
