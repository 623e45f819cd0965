// Projects and backups: generations of every save, the project file and its
// redirection into the theatre's project folder, and opening by extension.
#include <filesystem>
#include <fstream>

#include "LandscapeTestEnv.h"
#include "editor/landscape/Generator.h"
#include "editor/landscape/ObjBlkUnit.h"
#include "editor/landscape/ProjectFiles.h"
#include "editor/landscape/Theatre.h"

namespace land::test {
namespace {

namespace fs = std::filesystem;

std::string FolderOf(int n) {
  switch (n) {
    case 3: return "C:\\Game\\NORMANDY_OBJ\\";
    case 2: return "C:\\Game\\ITALY_OBJ\\";
    case 1: return "C:\\Game\\SARVATH_OBJ\\";
    case 5: return "C:\\Game\\TEXTURE\\";
    case 35: return "C:\\Game\\";
    default: return "";
  }
}

class ProjectFilesTest : public LandscapeTest {
 protected:
  // The project state, hooks and theatre are globals that outlive a test, so they are cleared
  // before a theatre is chosen. Result 18 makes Normandy the starting point, which the redirection
  // and wrong-campaign tests rely on. The editor folder must point at the test's own directory
  // first, because backups and project paths are built from it.
  void SetUp() override {
    LandscapeTest::SetUp();
    g_folders.editorDir = dir;
    g_projectState = {};
    g_projectHooks = {};
    g_theatre = {};
    ASSERT_TRUE(ChooseTheatre(18, FolderOf));
    fs::create_directories(Path("Projects/Normandy"));
  }
  // Clears the same globals again, so that no later test inherits a project name, a hook or a
  // theatre.
  void TearDown() override {
    g_projectState = {};
    g_projectHooks = {};
    g_theatre = {};
    LandscapeTest::TearDown();
  }
  std::string Text(const std::string& path) {
    auto b = ReadBytes(path);
    return std::string(b.begin(), b.end());
  }
  // getline drops the line ends, and a final newline adds no empty element, so comparisons against
  // this list say nothing about how the last line ends.
  std::vector<std::string> Lines(const std::string& path) {
    std::ifstream in(path);
    std::vector<std::string> out;
    for (std::string l; std::getline(in, l);) out.push_back(l);
    return out;
  }
};

// Each row runs on top of the one before, so a field left over from the previous theatre would
// show up as a mismatch. Folder and set name are checked in both g_theatre and g_folders, since
// the choice has to keep the two in step.
TEST_F(ProjectFilesTest, TheatreChoiceFixesFoldersNamesAndOption) {
  const struct {
    int result;
    std::string objects, set, textures, option, folder;
  } cases[] = {
      {18, "C:\\Game\\NORMANDY_OBJ\\", "NormandyS", "C:\\Game\\TEXTURE\\Normandy", " -Normandy", "Normandy"},
      {19, "C:\\Game\\ITALY_OBJ\\", "ItalyS", "C:\\Game\\TEXTURE\\Italy", " -Italy", "Italy"},
      {20, "C:\\Game\\SARVATH_OBJ\\", "Default", "C:\\Game\\TEXTURE\\Sarvath", " -Sarvath", "Sarvath"},
      {23, "C:\\Game\\CustomB\\", "CustomB", "C:\\Game\\TEXTURE\\CustomB", " -CustomB", "CustomB"},
  };
  for (const auto& c : cases) {
    ASSERT_TRUE(ChooseTheatre(c.result, FolderOf)) << c.result;
    EXPECT_EQ(g_theatre.objectDir, c.objects);
    EXPECT_EQ(g_folders.objectDir, c.objects);
    EXPECT_EQ(g_theatre.textureSetName, c.set);
    EXPECT_EQ(g_folders.textureSetName, c.set);
    EXPECT_EQ(g_theatre.textureBase, c.textures);
    EXPECT_EQ(g_theatre.option, c.option);
    EXPECT_EQ(g_theatre.projectFolder, c.folder);
  }
  // A closed window (or any other result) changes nothing.
  for (int result : {0, 2, 21, 25}) {
    // The loop above ended with result 23, so a rejected result must leave 23 in place.
    EXPECT_FALSE(ChooseTheatre(result, FolderOf));
    EXPECT_EQ(g_theatre.result, 23);
  }
}

// Saves the same scenario seven times under changing content and compares the backups with the
// texts of the earlier saves. Only five generations are kept, so the first version has dropped out
// by the end.
TEST_F(ProjectFilesTest, EverySaveKeepsFiveGenerations) {
  const std::string town = Path("town.scn");
  std::vector<std::string> versions;
  for (int v = 1; v <= 7; ++v) {
    // A new name in each round makes every file differ; with equal files the check of the
    // generations could not tell them apart.
    scn::ScenarioDocument.Settings.ScenarioName = "v" + std::to_string(v);
    ASSERT_TRUE(SaveByExtension(town));
    versions.push_back(Text(town));
    // The first save replaces nothing, so there is no older file to back up yet.
    if (v == 1) { EXPECT_FALSE(fs::exists(Path("EditDirs/ScnEdDat/Backup/town.1cn"))); }
  }
  ASSERT_NE(versions[0], versions[1]);
  // Generation 1 is the newest backup. After seven saves town.scn holds v7, town.1cn holds
  // versions[5], which is v6, and town.5cn holds versions[1], which is v2.
  for (int g = 1; g <= 5; ++g)
    EXPECT_EQ(Text(Path("EditDirs/ScnEdDat/Backup/town." + std::to_string(g) + "cn")), versions[size_t(6 - g)])
        << "generation " << g;
  EXPECT_EQ(g_projectState.scenarioName, town);
  EXPECT_FALSE(scn::ScenarioDocument.ScenarioChanged);
}

// The folder itself is named old.scn. A search for the extension through the whole path would take
// the landscape file for a scenario, so the test checks that scpPath is set and the scenario name
// stays empty.
TEST_F(ProjectFilesTest, TheExtensionIsTestedOnTheFilePart) {
  fs::create_directories(Path("old.scn"));
  LoadFlatMap(40, 40);
  ASSERT_TRUE(SaveByExtension(Path("old.scn/town.scp")));
  EXPECT_EQ(ReadBytes(Path("old.scn/town.scp")).size(), 12808u);
  EXPECT_EQ(g_project.scpPath, Path("old.scn/town.scp"));
  EXPECT_TRUE(g_projectState.scenarioName.empty());
  // Names of a backup: the extension's first letter becomes the generation.
  EXPECT_EQ(BackupName("C:\\x\\Town.SCN", 3), dir + "\\EditDirs\\ScnEdDat\\Backup\\town.3cn");
  // With no extension there are no letters to keep behind the digit, so the name ends in the
  // generation alone.
  EXPECT_EQ(BackupName("noext", 1), dir + "\\EditDirs\\ScnEdDat\\Backup\\noext.1");
}

TEST_F(ProjectFilesTest, SavingAProjectSavesAndBacksUpEveryPart) {
  LoadFlatMap(40, 40);
  // This path lies below the editor folder, so the project file stores it without that prefix.
  g_project.txsPath = dir + "\\EditDirs\\ScnEdDat\\TexSets\\NormandyS.txs";
  // A path outside the editor folder has no prefix to drop. It is written in full, but in lower
  // case like the others.
  g_project.bmpPath = "/Elsewhere/Height.bmp";
  const std::string qxp = dir + "\\Projects\\Normandy\\Town.qxp";
  ASSERT_TRUE(SaveProject(qxp));
  ASSERT_TRUE(SaveProject(qxp));  // the second save backs up the first
  EXPECT_EQ(g_projectState.projectName, qxp);
  // The order of the lines is part of the format: header, scp, mgs, obs, scn, texture set, height
  // bitmap. The entries carry no keys, so a part is known by its position.
  const std::vector<std::string> want = {"[OstrelProject]",
                                         "\\projects\\normandy\\town.scp",
                                         "\\projects\\normandy\\town.mgs",
                                         "\\projects\\normandy\\town.obs",
                                         "\\projects\\normandy\\town.scn",
                                         "\\editdirs\\scneddat\\texsets\\normandys.txs",
                                         "/elsewhere/height.bmp"};
  EXPECT_EQ(Lines(Path("Projects/Normandy/Town.qxp")), want);
  for (const char* ext : {"SCP", "MGS", "OBS", "SCN"}) {
    EXPECT_TRUE(fs::exists(Path(std::string("Projects/Normandy/town.") + ext))) << ext;
    // Builds the backup name from the extension's last two letters in lower case; SCP gives
    // town.1cp and MGS gives town.1gs.
    std::string backup = std::string("EditDirs/ScnEdDat/Backup/town.1") + char(std::tolower(ext[1])) +
                         char(std::tolower(ext[2]));
    EXPECT_TRUE(fs::exists(Path(backup))) << backup;
  }
  // The language file goes with the base name.
  EXPECT_TRUE(fs::exists(Path("Projects/Normandy/townEnglish.txt")));
  EXPECT_EQ(scn::ScenarioDocument.Language.CurrentLanguage, 0);
}

// The project file may only be replaced once its parts are saved. Otherwise a failure halfway
// would leave a project that no longer matches the files on disk.
TEST_F(ProjectFilesTest, AFailedPartKeepsTheOldProjectFile) {
  LoadFlatMap(40, 40);
  const std::string qxp = dir + "\\Projects\\Normandy\\town.qxp";
  ASSERT_TRUE(SaveProject(qxp));
  const std::string before = Text(Path("Projects/Normandy/town.qxp"));
  fs::remove(Path("Projects/Normandy/town.MGS"));
  // A directory under the part's name makes the write fail whatever rights the test runs with.
  fs::create_directories(Path("Projects/Normandy/town.MGS"));  // cannot be written as a file
  boxes.clear();
  // This change would appear in a newly written project file, so an unchanged text proves that the
  // old file was not touched.
  g_project.bmpPath = "changed.bmp";
  EXPECT_FALSE(SaveProject(qxp));
  EXPECT_FALSE(boxes.empty());
  EXPECT_EQ(Text(Path("Projects/Normandy/town.qxp")), before);
}

TEST_F(ProjectFilesTest, ALoadedProjectIsRedirectedIntoTheTheatresFolder) {
  // Parts saved in the Normandy project folder; the project names them in \italy\.
  LoadFlatMap(40, 40);
  // Height limit 123 and the name "Redirected" go into the saved parts and are then overwritten in
  // memory. Finding them again after the load proves that the files in the Normandy folder were
  // read, although the project names \italy\.
  g_mapGen.HeightLimit = 123;
  ASSERT_TRUE(SaveByExtension(dir + "\\Projects\\Normandy\\town.MGS"));
  scn::ScenarioDocument.Settings.ScenarioName = "Redirected";
  ASSERT_TRUE(SaveByExtension(dir + "\\Projects\\Normandy\\town.SCN"));
  g_mapGen.HeightLimit = 0;
  scn::ScenarioDocument.Settings.ScenarioName = "other";
  // The scenario line has a blank at each end; the path expected below has none, so the reader
  // must trim its lines.
  const std::string project = "[OstrelProject]\n\\projects\\italy\\town.scp\n\\projects\\italy\\town.mgs\n"
                              "\\projects\\italy\\town.obs\n \\projects\\italy\\town.scn \n"
                              "\\editdirs\\scneddat\\texsets\\normandys.txs\n\\editdirs\\scneddat\\heightmp\\h.bmp\n";
  WriteBytes(Path("it.qxp"), std::vector<uint8_t>(project.begin(), project.end()));
  ASSERT_TRUE(LoadProject(Path("it.qxp")));
  EXPECT_TRUE(boxes.empty()) << boxes[0].text;
  EXPECT_EQ(g_projectState.scenarioName, dir + "\\Projects\\Normandy\\town.scn");
  // Only the parts are redirected. The project keeps the name under which it was opened.
  EXPECT_EQ(g_projectState.projectName, Path("it.qxp"));
  EXPECT_TRUE(g_projectState.projectLoaded);
  EXPECT_EQ(g_mapGen.HeightLimit, 123);
  EXPECT_EQ(scn::ScenarioDocument.Settings.ScenarioName, "Redirected");
}

// The project names the texture set italys.txs while Normandy is chosen. Cancelling the question
// must leave no trace: no project name, no scenario name and no loaded flag.
TEST_F(ProjectFilesTest, AProjectOfAnotherTheatreAsksFirst) {
  const std::string project = "[OstrelProject]\n\\projects\\italy\\town.scp\n\\projects\\italy\\town.mgs\n"
                              "\\projects\\italy\\town.obs\n\\projects\\italy\\town.scn\n"
                              "\\editdirs\\scneddat\\texsets\\italys.txs\n\n";
  WriteBytes(Path("it.qxp"), std::vector<uint8_t>(project.begin(), project.end()));
  boxAnswer = 2;  // Cancel
  EXPECT_FALSE(LoadProject(Path("it.qxp")));
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, "Wrong Campaign (TextureSet)\n\\editdirs\\scneddat\\texsets\\italys.txs instead of NormandyS.txs");
  EXPECT_EQ(boxes[0].caption, "LoadProject");
  EXPECT_FALSE(g_projectState.projectLoaded);
  EXPECT_TRUE(g_projectState.projectName.empty());
  EXPECT_TRUE(g_projectState.scenarioName.empty());

  // A first line other than [OstrelProject] is refused with a message of its own. The boxes are
  // cleared first, so the count of one belongs to this load.
  WriteBytes(Path("bad.qxp"), {'x', '\n'});
  boxes.clear();
  EXPECT_FALSE(LoadProject(Path("bad.qxp")));
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].text, "Invalid QXP File");
}

TEST_F(ProjectFilesTest, OpeningByExtensionSetsTheFlags) {
  LoadFlatMap(40, 40);
  ASSERT_TRUE(SaveByExtension(Path("a.scp")));
  ASSERT_TRUE(SaveByExtension(Path("a.mgs")));
  // The flags are raised by hand, so the zeros below can only come from opening the file.
  // MapGenSettingsChanged is treated the same way further down.
  for (auto& layer : Layers) layer.changed = 1;
  // The file was saved as a.scp. Opening it as A.SCP covers both the test of the extension and the
  // search for the file without regard to case.
  ASSERT_TRUE(OpenByExtension(Path("A.SCP")));
  EXPECT_TRUE(g_projectState.partOpened);
  for (auto& layer : Layers) EXPECT_EQ(layer.changed, 0);
  MapGenSettingsChanged = true;
  ASSERT_TRUE(OpenByExtension(Path("a.mgs")));
  EXPECT_FALSE(MapGenSettingsChanged);
  EXPECT_FALSE(OpenByExtension(Path("a.unknown")));
}

}  // namespace
}  // namespace land::test
