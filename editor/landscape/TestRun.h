// Test runs: the scenario being edited is saved under a temporary name, the
// final landscape data are rebuilt when the landscape changed, and the test
// runner (or the AI harness) plays it as a child program. The designer's own
// file names are back in place afterwards.
#pragma once

#include <array>
#include <functional>
#include <string>
#include <vector>

namespace land {

// Options of a test run (bits).
constexpr int kRunAIProbe = 1, kRunAtOnce = 2, kRunTemporary = 4, kRunGerman = 8, kRunUS = 16;

enum TestRunFlag { kScenarioModified, kTextsModified, kBlocksModified, kGeneratorModified, kLandscapeModified };

struct TestRunPlan {
  std::string runName;                 // "<editor>\Scenario\ScenObj"
  std::array<bool, 5> modified{};      // by TestRunFlag
  bool rebuild = false;
  std::string rebuildText;             // "rebuild", "rebuild (out of date)" or "ok"
  std::vector<std::string> words;      // the runner's argument vector
  std::string commandLine;             // the words as the dialog shows them
};

// What a test run asks of the windows; unset hooks take defaults.
struct TestRunHooks {
  // The modal run dialog: 1 "Save modified and start game", 2 "Save all and
  // start game", 0 closed. Unset: closed.
  std::function<int(TestRunPlan& plan)> showDialog;
  // The language windows report a modified text.
  std::function<bool()> textsModified;
  // Minimises (true) and restores (false) the editor while the runner runs.
  std::function<void(bool minimised)> minimise;
  // Starts the program and waits; 1 when it ran and ended with 0. Unset: the
  // AI library's ExecuteProgramArgs.
  std::function<int(const std::vector<std::string>& words, int* exitCode)> execute;
  std::string startVariation = "ABC";  // the main window's start-variation list
  bool generateMap = false;            // the main window's "GenMapDat" box
  // The install's Target folder; a run from another editor folder is refused
  // (the runner would read other files). Empty: not checked.
  std::string installTarget;
};
extern TestRunHooks g_testRunHooks;

// The temporary scenario's base below the editor folder.
constexpr const char* kTestScenario = "Scenario\\ScenObj";

// Works out the flags, rebuild decision and command of a run with these
// options (the temporary names must be in place).
TestRunPlan PlanTestRun(int options);

// Prepares and runs a test; the designer's names are restored afterwards.
// Returns 1 when the runner ran and ended with 0, else 0.
int PrepareTestRun(int options);
// The dialog's buttons: save what changed (1) or everything (2), then start.
bool SaveModifiedAndStart(TestRunPlan& plan);
bool SaveAllAndStart(TestRunPlan& plan);

// "Final Data": saves the scenario and its language text into the install's
// scenario folder and builds the final data for the name.
bool SaveAndGenerateFinalData(const std::string& name, const std::string& scenarioFolder);
// "Game": starts the test runner on a chosen final-data name.
bool RunTestRunner(const std::string& name);

}  // namespace land
