// The theatre choice at start-up and the engine start it leads to.
#include <QPushButton>
#include <QTest>

#include "editor/forms/HauptFormular.h"
#include "editor/forms/ProjectForms.h"
#include "editor/forms/tests/FormsTestEnv.h"
#include "editor/landscape/Theatre.h"

namespace formstest {
namespace {

class ProjectFormsTest : public FormsTest {
 protected:
  void TearDown() override {
    land::g_theatre = {};
    FormsTest::TearDown();
  }
};

TEST_F(ProjectFormsTest, EachButtonOfTheChoiceEndsItWithItsNumber) {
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
  g_campaignChoice = [] { return 23; };
  ASSERT_TRUE(SelectCampaign(nullptr));
  EXPECT_EQ(land::g_theatre.option, " -CustomB");
  EXPECT_EQ(land::g_theatre.objectDir, EditorDataPath(land::kInstallRoot) + "CustomB\\");
  ASSERT_EQ(renderStarts.size(), 1u);
  EXPECT_EQ(renderStarts[0], EditorDataPath(land::kTextureFolder) + "CustomB");
}

TEST_F(ProjectFormsTest, ClosingTheChoiceUnchosenStartsNothing) {
  g_campaignChoice = [] { return 0; };
  EXPECT_FALSE(SelectCampaign(nullptr));
  EXPECT_TRUE(renderStarts.empty());
  EXPECT_TRUE(land::g_theatre.option.empty());
}

}  // namespace
}  // namespace formstest
