/*
 * Saves the edited scenario under temporary names, rebuilds its landscape data where needed, and
 * starts an external runner on it. The run keeps the document's names, switches to temporary ones,
 * works out a plan of what is stale and which command to start, and then saves, builds and
 * executes in that order. The first failing step ends the run, and the kept names are put back
 * whatever the outcome. The plan's file checks look at the names in force at that moment, so the
 * switch has to come first. Two further entry points export final data under a given name and
 * start the runner without saving.
 */
#include "TestRun.h"

#include <filesystem>
#include <system_error>

#include "FinalData.h"
#include "Generator.h"
#include "LandscapeCommon.h"
#include "LoadLandscape.h"
#include "ObjBlkUnit.h"
#include "ProjectFiles.h"
#include "Theatre.h"
#include "ai/SarvathAI.h"
#include "editor/document/ScenarioDocument.h"

namespace land {

TestRunHooks g_testRunHooks;

namespace {

namespace fs = std::filesystem;

// The names a run replaces, kept while it runs.
struct KeptNames {
  // The project name is kept as well, since saving the temporary project changes it.
  std::string scenario, project, languageFile;
  ProjectPaths paths;
  int language = -1;
};

KeptNames KeepNames() {
  const auto& lang = scn::ScenarioDocument.Language;
  return {g_projectState.scenarioName, g_projectState.projectName, lang.LanguageFileName, g_project,
          lang.CurrentLanguage};
}

void RestoreNames(const KeptNames& k) {
  auto& lang = scn::ScenarioDocument.Language;
  g_projectState.scenarioName = k.scenario;
  g_projectState.projectName = k.project;
  lang.LanguageFileName = k.languageFile;
  lang.CurrentLanguage = k.language;
  g_project.bmpPath = k.paths.bmpPath;
  g_project.scpPath = k.paths.scpPath;
  g_project.txsPath = k.paths.txsPath;
  g_project.mgsPath = k.paths.mgsPath;
  g_project.obsPath = k.paths.obsPath;
}

// Has no extension; callers append one for each part.
std::string RunName() { return g_folders.editorDir + "\\" + kTestScenario; }

// Texture set and height map keep their real paths, because the run refers to them but does not
// write them. The language is set to the first one whatever the designer had chosen, and
// RestoreNames brings the choice back.
void UseTemporaryNames() {
  const std::string run = RunName();
  auto& lang = scn::ScenarioDocument.Language;
  g_projectState.scenarioName = run + ".scn";
  lang.LanguageFileName = run + scn::LanguageNames[0] + ".txt";
  lang.CurrentLanguage = 0;
  g_project.scpPath = run + ".scp";
  g_project.obsPath = run + ".obs";
  g_project.mgsPath = run + ".mgs";
}

// Where the export writes; the runner reads the landscape from there.
std::string FinalDataFolder() {
  return g_folders.scapeDir.empty() ? g_folders.editorDir + "\\Scenario\\Scapes\\" : g_folders.scapeDir;
}

bool Exists(const std::string& path) {
  std::error_code ec;
  return fs::is_regular_file(SysPath(path), ec);
}

// A missing file counts as the oldest possible, so a part that isn't there never makes the built
// bitmap look out of date.
fs::file_time_type WriteTime(const std::string& path) {
  std::error_code ec;
  auto t = fs::last_write_time(SysPath(path), ec);
  return ec ? fs::file_time_type::min() : t;
}

// Cuts leading spaces. An option of spaces alone becomes empty, and callers test for that so the
// runner gets no blank argument.
std::string Word(const std::string& option) {
  size_t a = option.find_first_not_of(' ');
  return a == std::string::npos ? std::string() : option.substr(a);
}

// For display in the dialog and in error boxes; the program itself is started from the separate
// words, so spaces in a path need no quoting.
std::string Joined(const std::vector<std::string>& words) {
  std::string line;
  for (const auto& w : words) line += (line.empty() ? "" : " ") + w;
  return line;
}

// The editor folder and the install's Target must be one folder: the runner
// reads its scenario and landscape below Target.
bool InInstallTarget() {
  const std::string& target = g_testRunHooks.installTarget;
  // Without a known install there is nothing to compare, and the run is allowed.
  if (target.empty()) return true;
  std::error_code ec;
  // Compares the folders themselves, not their spelling. If the query fails the result is false
  // and the run is refused.
  if (fs::equivalent(SysPath(target), SysPath(g_folders.editorDir), ec)) return true;
  ShowBox(Format("The editor folder %s is not the install's folder %s: the test runner would read other files.",
                 g_folders.editorDir.c_str(), target.c_str()),
          "Test run");
  return false;
}

bool Execute(const std::vector<std::string>& words) {
  std::error_code ec;
  // The runner starts in the editor folder, and the editor's own working folder is put back
  // afterwards. An empty path means it couldn't be read, and then it is not restored.
  const fs::path before = fs::current_path(ec);
  fs::current_path(SysPath(g_folders.editorDir), ec);
  if (g_testRunHooks.minimise) g_testRunHooks.minimise(true);
  // Stays at -1 unless the start reports a code, which lets the box below tell a program that
  // never started from one that ended with an error.
  int exitCode = -1;
  int ran = 0;
  if (g_testRunHooks.execute) {
    ran = g_testRunHooks.execute(words, &exitCode);
  } else {
    std::vector<const char*> argv;
    // The pointers refer to the strings in words, which outlive the call.
    for (const auto& w : words) argv.push_back(w.c_str());
    ran = ExecuteProgramArgs(static_cast<int>(argv.size()), argv.data(), &exitCode);
  }
  if (g_testRunHooks.minimise) g_testRunHooks.minimise(false);
  if (!before.empty()) fs::current_path(before, ec);
  if (ran != 1 || exitCode != 0) {
    ShowBox(exitCode < 0 ? Format("%s could not be started", Joined(words).c_str())
                         : Format("%s ended with exit code %d", Joined(words).c_str(), exitCode),
            "Test run");
    return false;
  }
  return true;
}

bool SaveLanguageText() {
  auto& lang = scn::ScenarioDocument.Language;
  // Closing the language choice is not an error: the text is simply not written. In a test run the
  // index is already 0, so nothing is asked.
  if (lang.CurrentLanguage < 0 && !ChooseLanguageFile(g_projectState.scenarioName, true)) return true;
  return scn::SaveLanguage(lang.LanguageFileName);
}

bool BuildFinalDataFor(const std::string& name) {
  // The fallback folder is stored, so from here on the export and the checks in the plan use the
  // same place.
  if (g_folders.scapeDir.empty()) g_folders.scapeDir = FinalDataFolder();
  std::error_code ec;
  fs::create_directories(SysPath(g_folders.scapeDir), ec);
  return BuildFinalData(name) == 1;
}

}  // namespace

TestRunPlan PlanTestRun(int options) {
  TestRunPlan plan;
  plan.runName = RunName();
  auto& doc = scn::ScenarioDocument;
  auto& m = plan.modified;
  m[kScenarioModified] = doc.ScenarioChanged || !Exists(g_projectState.scenarioName);
  m[kTextsModified] = (g_testRunHooks.textsModified && g_testRunHooks.textsModified()) ||
                      doc.Language.TextsModified || !Exists(doc.Language.LanguageFileName);
  m[kBlocksModified] = ObjectBlocksChanged;
  m[kGeneratorModified] = MapGenSettingsChanged;
  for (const auto& layer : Layers) m[kLandscapeModified] = m[kLandscapeModified] || layer.changed;
  const std::string finalBase = FinalDataFolder() + FinalDataBaseName(plan.runName);
  // Without both exported files there is nothing to run on, so the three sources of the landscape
  // data count as modified.
  if (!Exists(finalBase + ".bmp") || !Exists(finalBase + ".dat"))
    m[kBlocksModified] = m[kGeneratorModified] = m[kLandscapeModified] = true;
  // Works once: the flag is cleared here, and the next plan goes by the change flags again.
  if (g_projectState.projectLoaded) {
    m.fill(true);
    g_projectState.projectLoaded = false;
  }
  // Changed scenario data or texts don't call for a rebuild; only blocks, generator settings and
  // layers go into the landscape data.
  plan.rebuild = m[kBlocksModified] || m[kGeneratorModified] || m[kLandscapeModified];
  plan.rebuildText = plan.rebuild ? "rebuild" : "ok";
  if (!plan.rebuild) {
    // The bitmap the export wrote against the parts it was built from.
    const auto built = WriteTime(finalBase + ".bmp");
    // Catches parts whose files were written after the export although no change flag is set: a
    // .scp saved at 10:05 against a bitmap from 10:00 forces a rebuild.
    for (const std::string& part : {g_project.scpPath, g_project.mgsPath, g_project.obsPath})
      if (built < WriteTime(part)) plan.rebuild = true;
    if (plan.rebuild) plan.rebuildText = "rebuild (out of date)";
  }
  const std::string program = (options & kRunAIProbe) ? "aiprobe.exe" : "fieldtest.exe";
  // The runner gets the bare scenario name without its folder.
  plan.words = {g_folders.editorDir + "\\" + program, FilePart(plan.runName)};
  if (options & kRunGerman) plan.words.push_back("-german");
  if (options & kRunUS) plan.words.push_back("-us");
  const std::string& v = g_testRunHooks.startVariation;
  // "ABC" starts with variation A; any text not listed here adds no argument.
  if (v == "ABC" || v == "A") plan.words.push_back("-VariationA");
  else if (v == "B") plan.words.push_back("-VariationB");
  else if (v == "C") plan.words.push_back("-VariationC");
  if (!Word(g_theatre.option).empty()) plan.words.push_back(Word(g_theatre.option));
  plan.words.push_back("-single");
  plan.commandLine = Joined(plan.words);
  return plan;
}

bool SaveModifiedAndStart(TestRunPlan& plan) {
  // Every step must hold: a run on stale files would test something else.
  std::error_code ec;
  fs::create_directories(SysPath(g_folders.editorDir + "\\Scenario"), ec);
  // The scenario, its text and the temporary project are saved whatever plan.modified says; only
  // plan.rebuild decides whether a step is skipped.
  if (!SaveByExtension(g_projectState.scenarioName)) return false;
  if (!SaveLanguageText()) {
    ShowBox(Format("Can\xb4t write %s", scn::ScenarioDocument.Language.LanguageFileName.c_str()), "Test run");
    return false;
  }
  if (plan.rebuild && !BuildFinalDataFor(plan.runName)) return false;
  const std::string projectFolder = g_folders.editorDir + "\\Projects\\" + g_theatre.projectFolder;
  fs::create_directories(SysPath(projectFolder), ec);
  // Saves all parts again beside Temp.QXP and changes the current project and scenario names,
  // which PrepareTestRun puts back. The command was put together before this, so it still names
  // the run's scenario.
  if (!SaveByExtension(projectFolder + "\\Temp.QXP")) return false;
  return Execute(plan.words);
}

bool SaveAllAndStart(TestRunPlan& plan) {
  plan.modified.fill(true);
  plan.rebuild = true;
  return SaveModifiedAndStart(plan);
}

int PrepareTestRun(int options) {
  if (!InInstallTarget()) return 0;
  // There must be no return between here and RestoreNames, or the editor would go on working under
  // the temporary names.
  const KeptNames kept = KeepNames();
  UseTemporaryNames();
  TestRunPlan plan = PlanTestRun(options);
  bool ran = false;
  if (options & kRunAtOnce) {
    ran = g_testRunHooks.generateMap ? SaveAllAndStart(plan) : SaveModifiedAndStart(plan);
  } else {
    // Without a dialog hook, or with any button other than 1 or 2, nothing is saved or started and
    // the result is 0.
    const int button = g_testRunHooks.showDialog ? g_testRunHooks.showDialog(plan) : 0;
    if (button == 1) ran = SaveModifiedAndStart(plan);
    if (button == 2) ran = SaveAllAndStart(plan);
  }
  RestoreNames(kept);
  if (g_projectHooks.setCaption) g_projectHooks.setCaption(g_projectState.projectName);
  return ran ? 1 : 0;
}

// The folder must end with a separator, as the file name is appended directly. Each step runs only
// if the one before it succeeded, and here closing the language choice stops the export.
bool SaveAndGenerateFinalData(const std::string& name, const std::string& scenarioFolder) {
  const std::string f = FilePart(name);
  bool ok = SaveByExtension(scenarioFolder + f + ".scn");
  auto& lang = scn::ScenarioDocument.Language;
  if (ok && lang.CurrentLanguage < 0) ok = ChooseLanguageFile(scenarioFolder + f + ".scn", true);
  // The index can still be negative after a successful choice when there are no languages to
  // offer; then no text file is written.
  if (ok && lang.CurrentLanguage >= 0) {
    lang.LanguageFileName =
        scenarioFolder + f + scn::LanguageNames[static_cast<size_t>(lang.CurrentLanguage)] + ".txt";
    ok = scn::SaveLanguage(lang.LanguageFileName);
  }
  return ok && BuildFinalData(name) == 1;
}

// Saves and builds nothing, so the runner works with the files as they are on disk.
bool RunTestRunner(const std::string& name) {
  if (!InInstallTarget()) return false;
  // The theatre option and "-single" make the runner start the scenario.
  std::vector<std::string> words = {g_folders.editorDir + "\\fieldtest.exe", name};
  if (!Word(g_theatre.option).empty()) words.push_back(Word(g_theatre.option));
  words.push_back("-single");
  return Execute(words);
}

}  // namespace land
