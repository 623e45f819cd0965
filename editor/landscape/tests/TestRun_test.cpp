// Test runs on the demo landscape with a recording program in place of the
// test runner: the runner's argument vector, the names put back afterwards,
// the rebuild decision, and the runs that must not start.
#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include "LandscapeTestEnv.h"
#include "devtools/demodata/LandscapeDemo.h"
#include "editor/landscape/FinalData.h"
#include "editor/landscape/Generator.h"
#include "editor/landscape/ProjectFiles.h"
#include "editor/landscape/TestRun.h"
#include "editor/landscape/Theatre.h"

namespace land::test {
namespace {

namespace fs = std::filesystem;

// Answers only the two numbers that the Normandy theatre needs, 3 for its objects and 5 for the
// textures; any other number gives an empty folder.
std::string FolderOf(int n) { return n == 5 ? "C:\\Game\\TEXTURE\\" : n == 3 ? "C:\\Game\\NORMANDY_OBJ\\" : ""; }

class TestRunTest : public LandscapeTest {
 protected:
  // Hooks and project state are global, so each test starts without a dialog, an install target or
  // a start variation, and with Normandy chosen.
  void SetUp() override {
    LandscapeTest::SetUp();
    g_projectState = {};
    g_projectHooks = {};
    g_testRunHooks = {};
    ASSERT_TRUE(ChooseTheatre(18, FolderOf));
  }
  void TearDown() override {
    g_projectState = {};
    g_projectHooks = {};
    g_testRunHooks = {};
    g_theatre = {};
    LandscapeTest::TearDown();
  }

  // The demo landscape in an editor folder (its name may hold blanks), with a
  // program named fieldtest that writes its arguments beside itself.
  void MakeEditorFolder(const std::string& name, int exitCode = 0) {
    // The folder may exist already, since tests call this again with the same name; the demo files
    // and programs are then written anew.
    editor = Path(name);
    fs::create_directories(editor);
    ASSERT_TRUE(demoland::WriteDemoEditorFiles(editor, editor + "/obj"));
    g_folders.editorDir = editor;
    g_folders.objectDir = editor + "/obj";
    g_folders.scapeDir.clear();
    g_folders.textureSetName = "NormandyS";
    LoadDefaultLandscape(640, 480);
    ASSERT_TRUE(HeightMap.valid());
    // The order matters: combinations are looked up from the base textures at the corners of a
    // cell, so these must be generated first.
    ASSERT_EQ(GenerateBaseTextures(), 1);
    CalcCombinations();
    // Both names are needed because the options decide which program is started; kRunAIProbe takes
    // aiprobe instead of fieldtest.
    for (const char* program : {"fieldtest", "aiprobe"}) {
      const std::string path = editor + "/" + program;
      // The script writes its own name and then one argument per line. The quoted "$@" keeps an
      // argument with blanks whole, so the number of lines is the number of arguments. The record
      // is found through $0 and does not depend on the working directory, and each run overwrites
      // the record of the one before.
      std::ofstream(path) << "#!/bin/sh\nprintf '%s\\n' \"$(basename \"$0\")\" \"$@\" > \"$(dirname \"$0\")/record.txt\"\n"
                          << "exit " << exitCode << "\n";
      // The temporary stream is closed at the end of the statement above, so the script is
      // complete before it is made executable.
      chmod(path.c_str(), 0755);
    }
  }
  // Reads the record and deletes it. An empty result therefore means that no program has run since
  // the last call; a missing file is no error here.
  std::vector<std::string> Recorded() {
    std::ifstream in(editor + "/record.txt");
    std::vector<std::string> words;
    for (std::string w; std::getline(in, w);) words.push_back(w);
    fs::remove(editor + "/record.txt");
    return words;
  }
  // Looks only at the statistics of the last build of the final data, so the caller must clear
  // g_finalStats before the run it wants to judge.
  bool Rebuilt() const { return !g_finalStats.datPath.empty(); }

  std::string editor;
};

// Compares the complete argument vector for different options. The folder with blanks must not
// split the program path, a variation text of "ABC" runs as its first letter, and the options of
// the last row name no language, so no language word is passed.
TEST_F(TestRunTest, TheRunnerGetsOneWordPerArgument) {
  const struct {
    const char* folder;
    int options;
    const char* variation;
    std::vector<std::string> words;
  } cases[] = {
      {"ed", 22, "B", {"fieldtest", "ScenObj", "-us", "-VariationB", "-Normandy", "-single"}},
      {"editor with blanks", 22, "B", {"fieldtest", "ScenObj", "-us", "-VariationB", "-Normandy", "-single"}},
      {"ed", 14, "ABC", {"fieldtest", "ScenObj", "-german", "-VariationA", "-Normandy", "-single"}},
      {"ed", 14, "C", {"fieldtest", "ScenObj", "-german", "-VariationC", "-Normandy", "-single"}},
      {"ed", kRunAIProbe | kRunAtOnce, "A", {"aiprobe", "ScenObj", "-VariationA", "-Normandy", "-single"}},
  };
  // The folder "ed" is used by several rows; because Recorded() deletes the file, each row sees
  // only its own run.
  for (const auto& c : cases) {
    MakeEditorFolder(c.folder);
    g_testRunHooks.startVariation = c.variation;
    EXPECT_EQ(PrepareTestRun(c.options), 1) << c.folder << " " << c.options;
    EXPECT_EQ(Recorded(), c.words) << c.folder << " " << c.options;
  }
}

// A run saves a temporary scenario and project through the global names the designer's own files
// use. If they were not put back, the designer's next save would go to the temporary files.
TEST_F(TestRunTest, TheDesignersNamesAreBackAfterARun) {
  MakeEditorFolder("ed");
  g_projectState.scenarioName = editor + "/mine.scn";
  g_projectState.projectName = editor + "/mine.qxp";
  auto& lang = scn::ScenarioDocument.Language;
  lang.LanguageFileName = editor + "/mineGerman.txt";
  // The run writes an English text file, so the language has to be switched for it and then set
  // back to 1 along with the file name.
  lang.CurrentLanguage = 1;
  g_project.scpPath = editor + "/mine.scp";
  // A copy taken before the run, since g_project itself is what the run may change.
  const ProjectPaths paths = g_project;
  std::string caption;
  g_projectHooks.setCaption = [&](const std::string& c) { caption = c; };
  ASSERT_EQ(PrepareTestRun(22), 1);
  EXPECT_EQ(g_projectState.scenarioName, editor + "/mine.scn");
  EXPECT_EQ(g_projectState.projectName, editor + "/mine.qxp");
  // The hook keeps only the last caption, so whatever the window showed during the run, it must
  // end with the designer's project.
  EXPECT_EQ(caption, editor + "/mine.qxp");
  EXPECT_EQ(lang.LanguageFileName, editor + "/mineGerman.txt");
  EXPECT_EQ(lang.CurrentLanguage, 1);
  EXPECT_EQ(g_project.scpPath, paths.scpPath);
  EXPECT_EQ(g_project.bmpPath, paths.bmpPath);
  EXPECT_EQ(g_project.txsPath, paths.txsPath);
  // What the run wrote: the temporary scenario, its text, the final data and the project.
  EXPECT_TRUE(fs::exists(editor + "/Scenario/ScenObj.scn"));
  EXPECT_TRUE(fs::exists(editor + "/Scenario/ScenObjEnglish.txt"));
  EXPECT_TRUE(fs::exists(editor + "/Scenario/Scapes/scenobj.dat"));
  EXPECT_TRUE(fs::exists(editor + "/Scenario/Scapes/scenobj.bmp"));
  EXPECT_TRUE(fs::exists(editor + "/Projects/Normandy/Temp.QXP"));
  EXPECT_TRUE(fs::exists(editor + "/Projects/Normandy/temp.SCP"));
}

// The steps build on each other, each starting from the state the run before it left. The two rows
// in which nothing changed prove that a run uses up its reason to rebuild: after the loaded
// project has caused one rebuild, the next run does without.
TEST_F(TestRunTest, FinalDataAreRebuiltOnlyWhenNeeded) {
  MakeEditorFolder("ed");
  const struct {
    const char* what;
    std::function<void()> before;
    bool rebuilt;
  } steps[] = {
      {"first run, no final data", [] {}, true},
      {"nothing changed", [] {}, false},
      {"a project was loaded", [] { g_projectState.projectLoaded = true; }, true},
      {"nothing changed again", [] {}, false},
      {"final data missing", [this] { fs::remove(editor + "/Scenario/Scapes/scenobj.dat"); }, true},
      {"a layer changed", [] { Layer2.changed = 1; }, true},
  };
  for (const auto& s : steps) {
    s.before();
    // Clears the path that Rebuilt() looks at, so it can only be filled by the run that follows.
    g_finalStats = {};
    ASSERT_EQ(PrepareTestRun(22), 1) << s.what;
    EXPECT_EQ(Rebuilt(), s.rebuilt) << s.what;
    EXPECT_FALSE(Recorded().empty()) << s.what;
  }
  EXPECT_FALSE(g_projectState.projectLoaded);
}

TEST_F(TestRunTest, TheDialogShowsThePlanAndItsButtonsDecide) {
  MakeEditorFolder("ed");
  TestRunPlan shown;
  int button = 0;
  // The hook returns the number of the button. It captures by reference, so the test can change
  // the answer between two runs and see the plan of the last one.
  g_testRunHooks.showDialog = [&](TestRunPlan& plan) {
    shown = plan;
    return button;
  };
  // Answer 0 stands for a closed window: the plan is worked out and shown, but no program starts.
  EXPECT_EQ(PrepareTestRun(kRunTemporary | kRunUS), 0);  // closed
  EXPECT_TRUE(Recorded().empty());
  EXPECT_EQ(shown.runName, editor + "\\Scenario\\ScenObj");
  EXPECT_EQ(shown.rebuildText, "rebuild");
  // The shown command line has backslashes and an .exe name, while the program started here is the
  // plain fieldtest. With no start variation set, the plan falls back to A.
  EXPECT_EQ(shown.commandLine, editor + "\\fieldtest.exe ScenObj -us -VariationA -Normandy -single");
  for (bool m : shown.modified) EXPECT_TRUE(m);
  // Button 2 starts the run; the six recorded words are the program, the scenario, -us, the
  // variation, the theatre and -single.
  button = 2;
  EXPECT_EQ(PrepareTestRun(kRunTemporary | kRunUS), 1);
  EXPECT_EQ(Recorded().size(), 6u);
}

TEST_F(TestRunTest, RunsThatFailOrMustNotStartSaySo) {
  MakeEditorFolder("ed", 3);
  // The program does start, as its record shows, but its exit code 3 makes the run count as failed
  // and has to appear in the message.
  EXPECT_EQ(PrepareTestRun(22), 0);
  ASSERT_FALSE(boxes.empty());
  EXPECT_EQ(boxes.back().caption, "Test run");
  EXPECT_NE(boxes.back().text.find("exit code 3"), std::string::npos) << boxes.back().text;
  EXPECT_FALSE(Recorded().empty());

  // Another install: the runner would read other files.
  MakeEditorFolder("ed2");
  // The folder exists, so the refusal below comes from its being a different one from the editor
  // folder.
  fs::create_directories(Path("install"));
  g_testRunHooks.installTarget = Path("install");
  boxes.clear();
  EXPECT_EQ(PrepareTestRun(22), 0);
  EXPECT_TRUE(Recorded().empty());
  ASSERT_EQ(boxes.size(), 1u);
  // The refusal comes before anything is saved, so not even the temporary scenario exists.
  EXPECT_FALSE(fs::exists(editor + "/Scenario/ScenObj.scn"));
  // With the target set to the editor folder the same call succeeds, which shows that the mismatch
  // was the only obstacle.
  g_testRunHooks.installTarget = editor;
  EXPECT_EQ(PrepareTestRun(22), 1);

  // "Game" on chosen final data starts the scenario too.
  ASSERT_TRUE(RunTestRunner("ScenObj"));
  // This direct start passes neither language nor variation, only the scenario, the theatre and
  // -single.
  EXPECT_EQ(Recorded(), (std::vector<std::string>{"fieldtest", "ScenObj", "-Normandy", "-single"}));
}

}  // namespace
}  // namespace land::test
