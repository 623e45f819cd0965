// The theatre choice at start-up and the engine start it leads to.
#include <dlfcn.h>

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "editor/forms/HauptFormular.h"
#include "editor/forms/ListForms.h"
#include "editor/forms/ProjectForms.h"
#include "editor/forms/tests/FormsTestEnv.h"
#include "editor/landscape/LandscapeCommon.h"
#include "editor/landscape/ObjBlkUnit.h"
#include "editor/landscape/Theatre.h"

extern "C" void _vxReleaseRender();
extern "C" int _vxFindScapeObj(int x, int y);

namespace formstest {
namespace {

// Choosing a theatre fills the global land::g_theatre. It is cleared after each test because a
// later one expects its option to be empty.
class ProjectFormsTest : public FormsTest {
 protected:
  void TearDown() override {
    land::g_theatre = {};
    FormsTest::TearDown();
  }
};

TEST_F(ProjectFormsTest, EachButtonOfTheChoiceEndsItWithItsNumber) {
  // The numbers skip 21, which has no button; the check after the loop expects a null pointer for
  // it.
  for (int result : {18, 19, 20, 22, 23, 24}) {
    TCampaignSelect dialog;
    QPushButton* button = dialog.Button(result);
    ASSERT_NE(button, nullptr) << result;
    WhenModalShows([button](QWidget*) { button->click(); });
    EXPECT_EQ(dialog.exec(), result);
  }
  EXPECT_EQ(TCampaignSelect().Button(21), nullptr);
}

TEST_F(ProjectFormsTest, TheChosenTheatreStartsTheEngineWithItsLibraries) {
  // Stands in for the user's answer, so SelectCampaign runs without showing the dialog. Choice 23
  // selects CustomB.
  g_campaignChoice = [] { return 23; };
  ASSERT_TRUE(SelectCampaign(nullptr));
  EXPECT_EQ(land::g_theatre.option, " -CustomB");
  // The object folder ends in a backslash, while the texture path passed to the engine start ends
  // in the bare library name.
  EXPECT_EQ(land::g_theatre.objectDir, EditorDataPath(land::kInstallRoot) + "CustomB\\");
  ASSERT_EQ(renderStarts.size(), 1u);
  EXPECT_EQ(renderStarts[0], EditorDataPath(land::kTextureFolder) + "CustomB");
}

TEST_F(ProjectFormsTest, TheEditorsCatalogueAndTheEnginesAIAreTwoLibraries) {
  // The editor reads the unit tables through its own copy of the AI library;
  // the engine it starts for the preview hosts another, with state of its own.
  void* editors = dlvsym(RTLD_DEFAULT, "_AIStatus", "SARVATHAISCEN");
  // dlvsym looks a symbol up by name and version, so two libraries exporting the same _AIStatus
  // can be told apart. A plain dlsym would return just one of them.
  void* engines = dlvsym(RTLD_DEFAULT, "_AIStatus", "SARVATHAI");
  ASSERT_NE(editors, nullptr);
  ASSERT_NE(engines, nullptr);
  EXPECT_NE(editors, engines);
  EXPECT_NE(dlsym(RTLD_DEFAULT, "_vxLoadTextureLibs"), nullptr);
}

TEST_F(ProjectFormsTest, TheBlockPreviewDrawsAHouseThroughTheEngine) {
  // The demo build's own writers: engine data, texture library and the block models.
  const std::string target = plat::resolvePath(EditorDataPath(land::kInstallRoot)), objects = scratch.file("obj");
  const std::string textures = plat::resolvePath(EditorDataPath(land::kTextureFolder));
  std::filesystem::create_directories(textures);
  // The first element of each list is the program and the rest are its output paths. The programs
  // run before InitRender because it is given the Normandy library that the second one writes.
  for (const std::vector<std::string>& argv :
       {std::vector<std::string>{plat::programDir() + "makeenginedata", target},
        {plat::programDir() + "maketexlibs", textures + "/Normandy"},
        {plat::programDir() + "makeeditdirs", scratch.file("edit"), objects}}) {
    const plat::ProcessResult run = plat::runProgram(argv);
    ASSERT_EQ(run.exitCode, 0) << argv[0] << " " << run.error;
  }
  ASSERT_TRUE(std::filesystem::exists(objects + "/a_house.vxf"));
  InitRender(EditorDataPath(land::kTextureFolder) + "Normandy");
  land::g_folders.objectDir = objects;
  land::ResetObjectBlocks();
  std::memcpy(land::ObjectNames[3].Name, "a_house.vxf", 11);
  land::ObjectNames[3].Index = 3;
  // Block 1 gets a single slot that refers to ObjectNames[3]. Its offset of 128 in both directions
  // puts the house under pixel (128, 128), where the hit test below looks for it.
  land::ObjectBlocks[1].Count = 1;
  land::ObjectBlocks[1].Slots[0].Object = 3;
  land::ObjectBlocks[1].Slots[0].X = land::ObjectBlocks[1].Slots[0].Y = 128;
  land::g_objBlkForm.BlockThumbnail(1);
  // The 256 x 256 preview looks down on the cell from 1024 units: the house is a few pixels.
  int drawn = 0;
  for (int y = 0; y < 256; ++y)
    for (int x = 0; x < 256; ++x) drawn += land::g_objBlkForm.image.pixel16(x, y) != 0;
  EXPECT_GE(drawn, 4);
  // The house, the first scene-view model, lies under the picture's centre.
  EXPECT_EQ(_vxFindScapeObj(128, 128), 1);
  // A point near the corner hits nothing, which shows that the previous result came from the house
  // and not from a fixed answer.
  EXPECT_EQ(_vxFindScapeObj(20, 20), 0);
  const land::DibImage& overview = land::ObjectBlockOverview;
  ASSERT_TRUE(overview.valid());
  // The overview image lays the blocks out as 64 x 64 tiles, 16 to a row: block 1 starts at (64,
  // 0) and block 17 would start at (64, 64).
  auto litPixels = [&](int block) {
    int lit = 0;
    for (int y = 0; y < 64; ++y)
      for (int x = 0; x < 64; ++x) {
        const uint16_t p = overview.pixel16((block % 16) * 64 + x, (block / 16) * 64 + y);
        // The mask drops the lowest bit of each 5-bit colour, so a grey with 1 in all three,
        // 0x0421, counts as dark.
        lit += (p & 0x7BDE) != 0;  // brighter than the outline's darkest grey
      }
    return lit;
  };
  EXPECT_GT(litPixels(1), 0);
  land::g_objBlkForm.BlockThumbnail(2);  // an empty block stays black
  EXPECT_EQ(litPixels(2), 0);
  // The preview, the block tables and the renderer are global state that would otherwise carry
  // over into later tests.
  land::g_preview = land::PreviewEngine{};
  land::ResetObjectBlocks();
  _vxReleaseRender();
}

TEST_F(ProjectFormsTest, ClosingTheChoiceUnchosenStartsNothing) {
  // 0 is the answer of a dialog closed without a choice. SelectCampaign then returns false before
  // it sets a theatre or starts the engine.
  g_campaignChoice = [] { return 0; };
  EXPECT_FALSE(SelectCampaign(nullptr));
  EXPECT_TRUE(renderStarts.empty());
  EXPECT_TRUE(land::g_theatre.option.empty());
}

}  // namespace
}  // namespace formstest

namespace formstest {
namespace {

class ListFormsTest : public FormsTest {};

TEST_F(ListFormsTest, TheStrikeGridShowsTheDocumentsTextsAndStoresEdits) {
  scn::ArtAirLists lists;
  lists.calibres[0] = {"---", "7.5cm", "", "", "", ""};
  lists.aircraftCount[0] = 2;
  lists.aircraft[0][1] = {"Ju 87", 0, 0, 1, 0};
  lists.cannonPool = {"BK 3.7"};
  StrikeForm().Fill(lists);
  // The texts lie in one flat array, five rows to a column: control (1, 0) uses index 1 * 5 + 0 =
  // 5, and control (3, 2) uses 3 * 5 + 2 = 17. Index 30 is therefore row 0 of column 6.
  scn::ScenarioDocument.Settings.ArtAirGerman[5] = "7.5cm";
  scn::ScenarioDocument.Settings.ArtAirGerman[30] = "Ju 87";
  TForm3 form;
  form.Refresh();
  auto* calibre = qobject_cast<QComboBox*>(form.FindStrikeControl(1, 0, 'g'));
  ASSERT_NE(calibre, nullptr);
  // Blank calibre names are listed too, so all six entries count.
  EXPECT_EQ(calibre->count(), 6);
  EXPECT_EQ(calibre->currentText(), "7.5cm");
  auto* cannon = qobject_cast<QComboBox*>(form.FindStrikeControl(7, 0, 'g'));
  ASSERT_NE(cannon, nullptr);
  // No cannon text is stored here; the box shows the one entry of the pool for the Ju 87 chosen in
  // the same row.
  EXPECT_EQ(cannon->currentText(), "BK 3.7");
  EXPECT_EQ(form.FindStrikeControl(4, 0, 'g'), nullptr);  // column 5 has no control
  auto* volleys = qobject_cast<QLineEdit*>(form.FindStrikeControl(3, 2, 'g'));
  ASSERT_NE(volleys, nullptr);
  // The keys arrive without Enter or a change of focus, so the text must reach the document while
  // it is being typed.
  QTest::keyClicks(volleys, "4");
  EXPECT_EQ(scn::ScenarioDocument.Settings.ArtAirGerman[17], "4");
  // StrikeForm is shared, so the lists filled above are removed again.
  StrikeForm() = scn::ArtAirForm{};
}

TEST_F(ListFormsTest, TheRunDialogShowsThePlanAndItsButtonsAnswer) {
  land::TestRunPlan plan;
  plan.runName = "C:\\ed\\Scenario\\ScenObj";
  plan.rebuildText = "rebuild";
  plan.commandLine = "C:\\ed\\fieldtest.exe ScenObj -us -VariationB -Normandy -single";
  plan.modified[land::kLandscapeModified] = true;
  TStartQX dialog(plan);
  EXPECT_EQ(dialog.findChild<QLabel*>("lbCommandLine")->text().toStdString(), plan.commandLine);
  EXPECT_EQ(dialog.findChild<QLabel*>("lbSCPMod")->text(), "modified");
  EXPECT_EQ(dialog.findChild<QLabel*>("lbSCNMod")->text(), "ok");
  dialog.findChild<QPushButton*>("Button3")->click();
  // The button changes the caller's plan, not a copy held by the dialog, so the plan must live as
  // long as the dialog does.
  EXPECT_TRUE(plan.modified[land::kScenarioModified]);
  QPushButton* all = dialog.findChild<QPushButton*>("Button2");
  WhenModalShows([all](QWidget*) { all->click(); });
  EXPECT_EQ(dialog.exec(), 2);
}

}  // namespace
}  // namespace formstest
