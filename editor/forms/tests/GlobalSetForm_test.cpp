/*
 * Checks how the global settings window moves texts and settings between its controls, the
 * document and the language files beside the project. The file name is built from the project's:
 * Scen.scn with German gives ScenGerman.txt.
 */
#include <QTest>

#include "editor/forms/GlobalSetForm.h"
#include "editor/forms/tests/FormsTestEnv.h"

namespace formstest {
namespace {

using GlobalSetFormTest = FormsTest;

TEST_F(GlobalSetFormTest, LoadingWithOnlyTheGermanFileTakesItWithoutAChooser) {
  auto& doc = scn::ScenarioDocument;
  doc.ProjectFileName = scratch.file("Scen.scn");
  // Both languages' chunks are present, so showing "Ziel" proves that the German one was picked.
  testsupport::writeFile(scratch.file("ScenGerman.txt"),
                         "[Chunk:GoalsTextGerman]\r\nZiel\r\n[ChunkEnd]\r\n[Chunk:GoalsTextUS]\r\nGoal\r\n[ChunkEnd]\r\n");
  TGlobalSetForm& form = *Forms().GlobalSetForm;
  bool chooserShown = false;
  // Rejects a chooser if one does appear, so a failure ends in a check and not in a hanging
  // dialog.
  WhenModalShows([&](QWidget* w) {
    chooserShown = w == form.ChooseLanguageForm;
    static_cast<QDialog*>(w)->reject();
  });
  form.btLoadLanguageClick();
  // Lets the queued answer run out while the local variables it refers to still exist.
  QApplication::processEvents();
  EXPECT_FALSE(chooserShown);
  EXPECT_EQ(doc.Language.LanguageFileName, scratch.file("ScenGerman.txt"));
  EXPECT_EQ(form.edLanguage->text(), "German");
  EXPECT_TRUE(form.btLoadLanguage->isEnabled());
  EXPECT_EQ(form.TextForms[scn::GoalsText]->Memo1->toPlainText(), "Ziel");
}

TEST_F(GlobalSetFormTest, SavingWithGermanShownPreselectsIt) {
  auto& doc = scn::ScenarioDocument;
  doc.ProjectFileName = scratch.file("Scen.scn");
  doc.Language.LanguageField = "German";
  TGlobalSetForm& form = *Forms().GlobalSetForm;
  QStringList offered;
  bool germanChecked = false;
  WhenModalShows([&](QWidget*) {
    for (auto* b : form.ChooseLanguageForm->Entries) offered << b->text();
    // Entry 1 is German, following the order checked below.
    germanChecked = form.ChooseLanguageForm->Entries[1]->isChecked();
    form.ChooseLanguageForm->Button1->click();
  });
  form.btSaveLanguageClick();
  EXPECT_EQ(offered, (QStringList{"English", "German"}));
  EXPECT_TRUE(germanChecked);
  // The chosen language becomes part of the file name.
  EXPECT_EQ(doc.Language.LanguageFileName, scratch.file("ScenGerman.txt"));
  EXPECT_FALSE(testsupport::readFile(scratch.file("ScenGerman.txt")).empty());
}

TEST_F(GlobalSetFormTest, SettingsEditsReachTheDocument) {
  TGlobalSetForm& form = *Forms().GlobalSetForm;
  EXPECT_EQ(form.edDate->text(), "28.07.1942");
  form.edDate->setText("06.06.1944");
  // QLineEdit::setText does not send editingFinished, so the test sends it as leaving the field
  // would. The memo below needs no such help, as setPlainText sends textChanged.
  emit form.edDate->editingFinished();
  EXPECT_EQ(scn::ScenarioDocument.Settings.Date, "06.06.1944");
  form.TextForms[scn::AidText]->Memo1->setPlainText("Hilfe\nzwei");
  EXPECT_EQ(scn::ScenarioDocument.Language.Texts[scn::AidText].German, (std::vector<std::string>{"Hilfe", "zwei"}));
}

}  // namespace
}  // namespace formstest
