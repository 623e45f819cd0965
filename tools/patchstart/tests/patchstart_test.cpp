/*
 * Tests the installers as child processes, and the launcher both inside the test process and as a
 * program. PatchFixture builds a patch folder and a game folder in a scratch directory and points
 * the registry at a file there, so each test fills in only the installers, patch data and install
 * key it needs. Called in process, the launcher has its boxes caught by a handler that records and
 * answers them; as a program it takes its answer from the environment and its boxes are read from
 * stderr. Results are judged by exit codes, box texts and the files left in the target.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/Platform.h"
#include "testsupport/TestSupport.h"
#include "tools/patchstart/PatchLauncher.h"

// Passed to posix_spawn, so the registry file and box answer set with setenv also hold for the
// child.
extern char** environ;

namespace fs = std::filesystem;

namespace {

std::string readAll(const fs::path& p) { return testsupport::readFile(p); }
using testsupport::writeFile;

// The search goes on behind the inserted text, so a replacement that contains the pattern cannot
// loop forever. The pattern must not be empty.
std::string replaceAll(std::string text, const std::string& what, const std::string& with) {
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + with.size()))
    text.replace(at, what.size(), with);
  return text;
}

struct ProcessRun {
  int exitCode = -1;
  std::string errors;  // what the program wrote to stderr
};

// Runs a program of the build from an argument vector in a folder, with its
// stderr kept.
ProcessRun runIn(const fs::path& folder, const std::vector<std::string>& argv, const fs::path& errorFile) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // File actions run in the order added, so the folder is changed before stderr is opened. A
  // relative error file would land in that folder, which is why callers pass full paths.
  posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
  posix_spawn_file_actions_addopen(&actions, 2, errorFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  // posix_spawn wants non-const pointers. They point into argv, which outlives the call, and a
  // null ends the list.
  std::vector<char*> args;
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  pid_t pid = 0;
  ProcessRun run;
  // posix_spawn does not search PATH, so the first argument must be a path to the program.
  const int rc = posix_spawn(&pid, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) return run;
  int status = 0;
  waitpid(pid, &status, 0);
  // A child ended by a signal reports -1, the same as one that never started.
  run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  run.errors = readAll(errorFile);
  return run;
}

// A patch beside a game installation, both in folders whose names hold blanks.
class PatchFixture : public ::testing::Test {
 protected:
  testsupport::ScratchDir scratch{"patch_test"};
  // Members are initialised in order of declaration, so scratch must stay above root.
  fs::path root = scratch.path(), patch, target;
  void SetUp() override {
    patch = root / "patch folder";
    target = root / "My Game";
    fs::create_directories(patch);
    // The mixed spelling is deliberate: the launcher asks for data\setting.hal and must still find
    // this file.
    writeFile(target / "DATA" / "Setting.HAL", "display settings");
    writeFile(target / "DATA" / "aisettings.ini", "old");
    // Must be set before installKey, which would otherwise not write to the scratch registry.
    setenv("BRANNOCH_REGISTRY", (root / "registry.ini").c_str(), 1);
  }
  void TearDown() override {
    unsetenv("BRANNOCH_REGISTRY");
    unsetenv(plat::kBoxAnswerVariable);
  }
  // A null language writes Target alone, the half-filled key that the launcher treats as no
  // installation. It does not remove a Language written earlier.
  void installKey(const char* language) {
    plat::registryWrite(plat::kInstallKey, "Target", target.c_str());
    if (language) plat::registryWrite(plat::kInstallKey, "Language", language);
  }
  void addInstaller(const std::string& name) {
    fs::copy_file(plat::programDir() + name, patch / name, fs::copy_options::overwrite_existing);
    // Makes sure the copy may be run and overwritten, whatever mode the built file had.
    fs::permissions(patch / name, fs::perms::owner_all);
  }
  void addPatchFile(const std::string& folder, const std::string& relative, const std::string& text) {
    writeFile(patch / folder / relative, text);
  }
  // Looks the path up without regard to case, so a patched file is found under the spelling the
  // target already had.
  std::string targetFile(const std::string& relative) const {
    return readAll(plat::resolvePath((target / relative).string()));
  }
};

}  // namespace

// ---------------------------------------------------------------- fixdata

using Installer = PatchFixture;

TEST_F(Installer, CopiesItsPatchFolderIntoTheTarget) {
  addInstaller("fixdata");
  addInstaller("fixdataG");
  addPatchFile("patchdata", "data/AISettings.INI", "new");  // the target spells it otherwise
  addPatchFile("patchdata", "Scenario/Maps/New.txt", "fresh");
  addPatchFile("patchdata-G", "Scenario/DemoGerman.txt", "Deutsch");
  struct Case {
    const char* program;
    std::vector<std::pair<std::string, std::string>> files;  // target file, content
  } cases[] = {
      {"fixdata", {{"DATA/aisettings.ini", "new"}, {"Scenario/Maps/New.txt", "fresh"}}},
      {"fixdataG", {{"Scenario/DemoGerman.txt", "Deutsch"}}},
  };
  // Both programs run on the same target one after the other, each with its own data folder:
  // fixdata takes patchdata, fixdataG takes patchdata-G.
  for (const auto& c : cases) {
    const auto run = runIn(patch, {(patch / c.program).string(), "/auto", target.string()}, root / "err.txt");
    EXPECT_EQ(run.exitCode, 0) << c.program << ": " << run.errors;
    for (const auto& [file, text] : c.files) EXPECT_EQ(readAll(target / file), text) << c.program << " " << file;
  }
  // The existing folder and file took the patch.
  EXPECT_FALSE(fs::exists(target / "data"));
  // The text must have gone into aisettings.ini. A second file that differs only in case would
  // leave the old settings beside the new ones.
  EXPECT_FALSE(fs::exists(target / "DATA" / "AISettings.INI"));
  // No name with the .fixdata-new suffix may be left behind in the target.
  for (const auto& e : fs::recursive_directory_iterator(target))
    EXPECT_EQ(e.path().string().find(".fixdata-new"), std::string::npos) << e.path();
}

TEST_F(Installer, RefusesEntriesThatLeaveTheTargetAndWritesNothing) {
  addInstaller("fixdata");
  struct Case {
    // On this file system a backslash is an ordinary character, so "..\x" can be created as a
    // single file name inside patchdata. It becomes a way out only when the installer reads it as
    // a path.
    const char* entry;  // a file name under patchdata/; "\" separates as on Windows
    const char* outside;  // the file it would have written, relative to the test root
  } cases[] = {
      {"..\\x", "x"},
      {"DATA\\..\\..\\y", "y"},
      {"C:\\z", "z"},
      {"Scenario/..\\..\\w", "w"},
  };
  for (const auto& c : cases) {
    // Starts each round with a clean folder, since the bad entry of the round before would cause a
    // refusal by itself.
    fs::remove_all(patch / "patchdata");
    // A valid entry goes along with the bad one. The target file must still read "old" afterwards,
    // which shows that one refused entry stops the whole patch.
    addPatchFile("patchdata", "DATA/AISettings.INI", "new");
    addPatchFile("patchdata", c.entry, "escaped");
    const auto run = runIn(patch, {(patch / "fixdata").string(), "/auto", target.string()}, root / "err.txt");
    EXPECT_EQ(run.exitCode, 3) << c.entry;
    EXPECT_NE(run.errors.find("refused patch entry"), std::string::npos) << run.errors;
    // Target is one level below root, so DATA\..\..\y would land in root as y.
    EXPECT_FALSE(fs::exists(root / c.outside)) << c.entry;
    EXPECT_EQ(readAll(target / "DATA" / "aisettings.ini"), "old") << c.entry;
  }
  // A link is no plain file: what it points to is never copied.
  fs::remove_all(patch / "patchdata");
  // The link's goal exists and can be read, so the refusal is due to the link and not to a broken
  // path.
  writeFile(root / "secret", "secret");
  fs::create_directories(patch / "patchdata");
  fs::create_symlink(root / "secret", patch / "patchdata" / "linked");
  const auto run = runIn(patch, {(patch / "fixdata").string(), "/auto", target.string()}, root / "err.txt");
  EXPECT_EQ(run.exitCode, 3);
  EXPECT_FALSE(fs::exists(target / "linked"));
}

TEST_F(Installer, ReportsWhatItCannotDo) {
  addInstaller("fixdata");
  addInstaller("fixdataF");
  addPatchFile("patchdata", "a.txt", "a");
  // The patch needs a folder named blocked where the target has a file. This holds in all the
  // fixdata cases, so codes 1 and 2 also show that arguments and target folder are checked before
  // this obstacle is met.
  writeFile(target / "blocked", "a file where the patch needs a folder");
  addPatchFile("patchdata", "blocked/b.txt", "b");
  struct Case {
    const char* name;
    std::vector<std::string> args;
    int exitCode;
  } cases[] = {
      {"no arguments", {}, 1},
      {"no /auto", {"/manual", target.string()}, 1},
      {"no target folder", {"/auto", (root / "missing").string()}, 2},
      {"no patch data of the variant", {"/auto", target.string()}, 2},
      {"a folder blocked by a file", {"/auto", target.string()}, 4},
  };
  for (const auto& c : cases) {
    // The variant case runs fixdataF, for which no patchdata-F was made. The case name picks the
    // program, so renaming that case changes what is run.
    std::vector<std::string> argv{(patch / (std::string(c.name) == "no patch data of the variant" ? "fixdataF" : "fixdata")).string()};
    argv.insert(argv.end(), c.args.begin(), c.args.end());
    const auto run = runIn(patch, argv, root / "err.txt");
    EXPECT_EQ(run.exitCode, c.exitCode) << c.name;
    EXPECT_FALSE(run.errors.empty()) << c.name;
  }
}

// ---------------------------------------------------------------- patchstart

namespace {

// One box as the launcher showed it. The comparison lets whole lists be checked, so a missing,
// extra or misplaced box fails the test too.
struct Box {
  std::string text;
  bool yesNo;
  bool operator==(const Box&) const = default;
};

// Lets the test library print a box readably when two lists differ.
std::ostream& operator<<(std::ostream& os, const Box& b) {
  return os << (b.yesNo ? "[Yes/No] " : "[OK] ") << b.text;
}

}  // namespace

class Launcher : public PatchFixture {
 protected:
  std::vector<Box> boxes;
  fs::path previousDir;
  void SetUp() override {
    PatchFixture::SetUp();
    // The working directory belongs to the whole test process, so it is noted here and restored
    // after each test.
    previousDir = fs::current_path();
  }
  void TearDown() override {
    // The handler refers to this fixture and must be gone before the fixture is destroyed.
    plat::setMessageBoxHandler(nullptr);
    fs::current_path(previousDir);
    PatchFixture::TearDown();
  }
  void writeLauncherIni(int removeSettingHal) {
    // \xE9 is a single byte, not UTF-8. The launcher has to pass it to the box unchanged, as the
    // French case expects.
    std::string ini =
        "[English]\r\nDone=Patch installed.\r\nInstall=Install the patch into\r\n"
        "[German]\r\nDone=Patch installiert.\r\nInstall=Patch installieren nach\r\n"
        "[French]\r\nDone=Patch install\xE9.\r\nInstall=Installer le patch dans\r\n";
    // A negative value leaves the key out, which tests the launcher's default of deleting the
    // settings.
    if (removeSettingHal >= 0) ini += "[Misc]\r\nRemoveSettingHal=" + std::to_string(removeSettingHal) + "\r\n";
    writeFile(patch / "launcher.ini", ini);
  }
  // The launcher started in its own folder; the boxes are answered with `answer`.
  int launch(int answer) {
    boxes.clear();
    // The answer is captured by reference, so the handler is valid only while launch runs. The
    // next launch replaces it.
    plat::setMessageBoxHandler([&](const char* text, const char* caption, plat::BoxButtons buttons) {
      EXPECT_STREQ(caption, "Patch");
      boxes.push_back({text, buttons == plat::BoxButtons::YesNo});
      // Only the question gets the scripted answer; notices are closed with OK.
      return buttons == plat::BoxButtons::YesNo ? answer : plat::kIdOk;
    });
    // The launcher takes the current directory as its own folder, so launcher.ini and the
    // installers are looked for here.
    fs::current_path(patch);
    const int result = patch::RunPatchLauncher();
    fs::current_path(previousDir);
    return result;
  }
};

TEST_F(Launcher, PatchesTheInstalledGameInItsLanguage) {
  struct Case {
    const char* name;
    // Used only when registry is true.
    const char* language;          // null: no Language value
    bool registry;                 // false: no install key at all
    int launcherIni;               // -1: no launcher.ini; else its RemoveSettingHal (2: key absent)
    std::vector<std::string> installers;
    bool escapingEntry;            // a patchdata entry that leaves the target
    int answer;
    int result;
    std::vector<Box> boxes;        // "<T>" stands for the target folder
    // True for failed installers as well, because the launcher deletes the settings before it runs
    // the first one.
    bool settingsGone;
    std::vector<std::string> installed;  // the patch parts found in the target: "main", "G", "E"
  } cases[] = {
      {"German, answered Yes", "1", true, 2, {"fixdata", "fixdataG", "fixdataE"}, false, plat::kIdYes, 1,
       {{"Patch installieren nach \xB4<T>\xB4", true}, {"Patch installiert.", false}}, true, {"main", "G"}},
      {"answered No", "1", true, 2, {"fixdata", "fixdataG"}, false, plat::kIdNo, 0,
       {{"Patch installieren nach \xB4<T>\xB4", true}}, false, {}},
      {"no launcher.ini", "0", true, -1, {"fixdata", "fixdataE"}, false, plat::kIdYes, 1,
       {{"xxx \xB4<T>\xB4", true}, {"xxx", false}}, true, {"main", "E"}},
      {"German without fixdataG", "1", true, 1, {"fixdata", "fixdataE"}, false, plat::kIdYes, 1,
       {{"Patch installieren nach \xB4<T>\xB4", true}, {"Patch installiert.", false}}, true, {"main"}},
      {"settings kept", "2", true, 0, {"fixdata"}, false, plat::kIdYes, 1,
       {{"Installer le patch dans \xB4<T>\xB4", true}, {"Patch install\xE9.", false}}, false, {"main"}},
      {"fixdata fails", "1", true, 2, {"fixdata", "fixdataG"}, true, plat::kIdYes, 0,
       {{"Patch installieren nach \xB4<T>\xB4", true},
        {"The patch was not completed: fixdata failed with exit code 3.", false}}, true, {}},
      {"fixdata missing", "1", true, 2, {"fixdataG"}, false, plat::kIdYes, 0,
       {{"Patch installieren nach \xB4<T>\xB4", true},
        {"The patch was not completed: fixdata was not found beside the patch launcher.", false}}, true, {}},
      {"an unknown language", "7", true, 2, {"fixdata", "fixdataE", "fixdataG"}, false, plat::kIdYes, 1,
       {{"xxx \xB4<T>\xB4", true}, {"xxx", false}}, true, {"main"}},
      {"no Language value", nullptr, true, 2, {"fixdata"}, false, plat::kIdYes, 0,
       {{"Brannoch not found", false}}, false, {}},
      {"no install key", "1", false, 2, {"fixdata"}, false, plat::kIdYes, 0,
       {{"Brannoch not found", false}}, false, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // All cases share one fixture, so patch, target and registry are rebuilt each time. A leftover
    // Language would let the "no Language value" case go through, and a leftover fixdataG would
    // patch the case that lacks it.
    fs::remove_all(patch);
    fs::remove_all(target);
    fs::remove(root / "registry.ini");
    fs::create_directories(patch);
    writeFile(target / "DATA" / "Setting.HAL", "display settings");
    if (c.registry) installKey(c.language);
    // Turns the table's 2 into -1, so the file is written without the key. With -1 in the table
    // there is no file at all and the texts fall back to "xxx".
    if (c.launcherIni >= 0) writeLauncherIni(c.launcherIni == 2 ? -1 : c.launcherIni);
    for (const auto& i : c.installers) addInstaller(i);
    addPatchFile("patchdata", "DATA/Main.txt", "main");
    // Data for all three languages is there in every case, so the Text files in the target tell
    // which installers really ran. With Language 7, fixdataE and fixdataG are present but neither
    // may run.
    for (const char* v : {"E", "G", "F"}) addPatchFile(std::string("patchdata-") + v, std::string("Text") + v + ".txt", v);
    if (c.escapingEntry) addPatchFile("patchdata", "..\\escaped", "x");

    EXPECT_EQ(launch(c.answer), c.result);
    std::vector<Box> expected;
    for (const auto& b : c.boxes) expected.push_back({replaceAll(b.text, "<T>", target.string()), b.yesNo});
    EXPECT_EQ(boxes, expected);
    EXPECT_EQ(!fs::exists(target / "DATA" / "Setting.HAL"), c.settingsGone);
    // Collected in the fixed order main, E, G, F, which the lists in the table must follow.
    std::vector<std::string> installed;
    if (fs::exists(target / "DATA" / "Main.txt")) installed.push_back("main");
    for (const char* v : {"E", "G", "F"})
      if (fs::exists(target / (std::string("Text") + v + ".txt"))) installed.push_back(v);
    EXPECT_EQ(installed, c.installed);
    // The bad entry ..\escaped would come out beside the target folder, in root.
    EXPECT_FALSE(fs::exists(root / "escaped"));
  }
}

// The program itself, unattended: the answer comes from the environment and
// the boxes are written to stderr.
TEST_F(Launcher, RunsAsAProgram) {
  const std::string program = plat::programDir() + "patchstart";
  addInstaller("fixdata");
  addInstaller("fixdataG");
  addPatchFile("patchdata", "DATA/AISettings.INI", "new");
  addPatchFile("patchdata-G", "Scenario/DemoGerman.txt", "Deutsch");
  writeLauncherIni(-1);
  // Unlike the test above, the target is not rebuilt between cases. The one that patches must come
  // last, or the others would find its files.
  struct Case {
    const char* answer;
    bool key;
    int exitCode;
    std::vector<std::string> stderrHas;
    bool patched;
  } cases[] = {
      {"No", true, 0, {"[Patch] Patch installieren nach \xC2\xB4<T>\xC2\xB4 (Yes/No: No)"}, false},
      {"Yes", false, 0, {"[Patch] Brannoch not found"}, false},
      {"Yes", true, 1,
       {"[Patch] Patch installieren nach \xC2\xB4<T>\xC2\xB4 (Yes/No: Yes)", "[Patch] Patch installiert."}, true},
  };
  for (const auto& c : cases) {
    // Removes the key of the round before, so the second case really has no installation despite
    // its Yes.
    fs::remove(root / "registry.ini");
    if (c.key) installKey("1");
    setenv(plat::kBoxAnswerVariable, c.answer, 1);
    const auto run = runIn(patch, {program}, root / "err.txt");
    EXPECT_EQ(run.exitCode, c.exitCode) << c.answer << run.errors;
    for (const auto& line : c.stderrHas)
      EXPECT_NE(run.errors.find(replaceAll(line, "<T>", target.string())), std::string::npos) << run.errors;
    // SetUp left this file with the text "old", so "new" can come only from the patch.
    EXPECT_EQ(targetFile("DATA/AISettings.INI") == "new", c.patched) << c.answer;
    EXPECT_EQ(targetFile("Scenario/DemoGerman.txt") == "Deutsch", c.patched) << c.answer;
    EXPECT_EQ(fs::exists(target / "DATA" / "Setting.HAL"), !c.patched) << c.answer;
  }
}
