/*
 * Tests the main window's menus, tool bar, file dialogs and closing questions, mostly by
 * triggering menu items and reading the map window or document afterwards. Menu states are
 * refreshed when a menu is about to show, so tests send that signal before they look at Undo or
 * Redo. The closing questions are replaced by counting callbacks, which lets one test follow a
 * series of attempts to close.
 */
#include <QFileDialog>
#include <QFileInfo>
#include <QMenu>
#include <QMessageBox>
#include <QApplication>
#include <QTest>

#include "editor/document/DocumentEdit.h"
#include "editor/document/FileNames.h"
#include "editor/forms/HauptFormular.h"
#include "editor/forms/MapForm.h"
#include "editor/forms/tests/FormsTestEnv.h"
#include "editor/landscape/LoadLandscape.h"

namespace formstest {
namespace {

class MainWindowTest : public FormsTest {
 protected:
  THauptFormular& Main() { return *Forms().HauptFormular; }
};

// First in the program: the undo ring is fresh.
TEST_F(MainWindowTest, OpeningEditAfterOneSnapshotLeavesUndoDisabled) {
  // The ring is shared by the whole program, so this count holds just while no earlier test has
  // taken a snapshot.
  ASSERT_EQ(scn::UndoRedoRing().UndoCount(), 0);
  ASSERT_TRUE(scn::UndoRedoRing().TakeSnapshot("first"));
  QMenu* edit = Main().Menu("Edit");
  emit edit->aboutToShow();
  // A single snapshot is the present state, with nothing before it to go back to; the second one
  // below makes Undo possible.
  EXPECT_FALSE(Main().Item("Undo")->isEnabled());
  EXPECT_FALSE(Main().Item("Redo")->isEnabled());
  ASSERT_TRUE(scn::UndoRedoRing().TakeSnapshot("second"));
  emit edit->aboutToShow();
  EXPECT_TRUE(Main().Item("Undo")->isEnabled());
}

TEST_F(MainWindowTest, MapBlockItemsAreExclusiveAndRedrawOnce) {
  EXPECT_TRUE(Main().Item("Map 1x1")->isChecked());
  Forms().MapForm->resize(400, 300);
  // Draws once at the new size, so that the count taken next covers the menu item's redraw alone.
  Forms().MapForm->anzeige(0);
  int before = Forms().MapForm->RedrawCount();
  Main().Item("Map 2x2")->trigger();
  EXPECT_TRUE(Main().Item("Map 2x2")->isChecked());
  EXPECT_FALSE(Main().Item("Map 1x1")->isChecked());
  EXPECT_FALSE(Main().Item("Map 3x3")->isChecked());
  EXPECT_EQ(Forms().MapForm->RedrawCount(), before + 1);
  EXPECT_EQ(Forms().MapForm->Display().MapBlockSize, 2);
}

TEST_F(MainWindowTest, UndoFromTheMenuRestoresTheMapAndRedrawsIt) {
  auto& doc = scn::ScenarioDocument;
  Forms().MapForm->resize(400, 300);
  // Two edits, so that Undo has the state with X at 500 to return to.
  scn::ApplyEdit("node", [](scn::TScenarioDocument& d) { d.Nodes[0] = {500, 500, 1, 1, 0}; });
  scn::ApplyEdit("move", [](scn::TScenarioDocument& d) { d.Nodes[0].X = 900; });
  // Lets redraws still waiting from the edits happen before the count is taken.
  QApplication::processEvents();
  int before = Forms().MapForm->RedrawCount();
  // Brings the Undo item up to date first, since triggering a disabled action does nothing.
  emit Main().Menu("Edit")->aboutToShow();
  ASSERT_TRUE(Main().Item("Undo")->isEnabled());
  Main().Item("Undo")->trigger();
  EXPECT_EQ(doc.Nodes[0].X, 500);
  // The document is restored at once, but the redraw is counted after the waiting events have run.
  QApplication::processEvents();
  EXPECT_EQ(Forms().MapForm->RedrawCount(), before + 1);
}

TEST_F(MainWindowTest, MenusAndToolBarAsDesigned) {
  EXPECT_EQ(Main().windowTitle(), "Missionsmith");
  EXPECT_EQ(Main().height(), 80);
  EXPECT_FALSE(Main().Menu("Ulvo")->menuAction()->isVisible());
  EXPECT_TRUE(Main().Item("Meter")->isChecked());
  EXPECT_TRUE(Main().Item("Crop Objects")->isChecked());
  EXPECT_FALSE(Main().Item("Crop Ground")->isChecked());
  EXPECT_TRUE(Main().Item("Link Nodes")->isChecked());
  struct Shortcut {
    const char* item;
    const char* keys;
  };
  for (Shortcut s : {Shortcut{"Undo", "Ctrl+Z"}, {"Redo", "Ctrl+R"}, {"Map", "Ctrl+M"}, {"Combat Groups", "Ctrl+C"},
                     {"Combat Scripts", "Ctrl+S"}}) {
    EXPECT_EQ(Main().Item(s.item)->shortcut(), QKeySequence(s.keys)) << s.item;
    // With this context a shortcut works just while its own window is active, so Ctrl+C and Ctrl+S
    // keep their usual meaning elsewhere.
    EXPECT_EQ(Main().Item(s.item)->shortcutContext(), Qt::WindowShortcut) << s.item;
  }
  EXPECT_EQ(Main().cbStartVariation->currentText(), "ABC");
  Main().cbStartVariation->setCurrentIndex(2);
  // The box's index is not the stored value: index 2 is stored as 1.
  EXPECT_EQ(Forms().MapForm->Display().StartVariation, 1);
  Main().Item("Meter")->trigger();
  EXPECT_FALSE(Forms().MapForm->Display().Meter);
}

TEST_F(MainWindowTest, DialogsProposeTheProjectNameCutAtItsFirstPoint) {
  struct Case {
    const char* path;
    const char* proposed;
    const char* cut;
  };
  // The cut is made at the first point of the file name, not of the whole path:
  // "/home/d.o/maps/valley.old.qxp" keeps the point in its directory and loses ".old.qxp".
  // Backslashes count as separators too, and an empty path stays empty.
  const Case cases[] = {{"C:\\Projects\\valley.old.qxp", "valley", "C:\\Projects\\valley"},
                        {"/home/d.o/maps/valley.old.qxp", "valley", "/home/d.o/maps/valley"},
                        {"/home/d.o/maps/plain", "plain", "/home/d.o/maps/plain"},
                        {"", "", ""}};
  for (const Case& c : cases) {
    EXPECT_EQ(scn::ProposedFileName(c.path), c.proposed);
    EXPECT_EQ(scn::CutAtFirstDot(c.path), c.cut);
  }
  // Turns "text|pattern" pairs into Qt's filter form and adds the lower-case pattern, so files are
  // found where names are case-sensitive.
  EXPECT_EQ(scn::DialogFilters("Final Data (*.DAT)|*.DAT"), "Final Data (*.DAT *.dat)");
  EXPECT_EQ(scn::DialogFilters("Scenario (*.SCN)|*.SCN|Landscape (*.SCP)|*.SCP"),
            "Scenario (*.SCN *.scn);;Landscape (*.SCP *.scp)");

  // Through the window: the Game dialog shows "valley" and hands on the cut path.
  scn::ScenarioDocument.ProjectFileName = "valley.old.qxp";
  std::string chosen = scratch.file("game.v1.dat");
  QString shown;
  WhenModalShows([&](QWidget* w) {
    auto* dialog = qobject_cast<QFileDialog*>(w);
    ASSERT_NE(dialog, nullptr);
    shown = dialog->selectedFiles().value(0);
    dialog->selectFile(QString::fromStdString(chosen));
    // QFileDialog::accept is protected; as a slot it can still be called by name.
    QMetaObject::invokeMethod(dialog, "accept");
  });
  // Written before Game(), because the queued answer picks the file from inside that call.
  testsupport::writeFile(chosen, "");
  Main().Game();
  EXPECT_EQ(QFileInfo(shown).baseName(), "valley") << shown.toStdString();
  // The chosen name is cut at its first point as well: "game.v1.dat" is remembered as "game".
  EXPECT_EQ(Main().LastGamePath, scratch.file("game"));
}

TEST_F(MainWindowTest, QuitWithOnlyScenarioChangesAsksOnlyTheSaveQuestion) {
  int languageQuestions = 0, saveQuestions = 0;
  // True lets the closing go on, false stops it.
  Main().AskLanguageQuit = [&] {
    ++languageQuestions;
    return true;
  };
  int answer = 3;
  scn::ScenarioDocument.Services.ShowSaveQueryDialog = [&](const std::string&, bool) {
    ++saveQuestions;
    return answer;
  };
  Main().show();
  // Set after show(), because the first showing clears the scenario.
  scn::ScenarioDocument.ScenarioChanged = true;
  EXPECT_FALSE(Main().close());  // Cancel keeps the editor open
  EXPECT_TRUE(Main().isVisible());
  EXPECT_EQ(languageQuestions, 0);
  EXPECT_EQ(saveQuestions, 1);
  answer = 4;  // Don't Save
  EXPECT_TRUE(Main().close());
  // The counters run on through the whole test, so each check gives the total so far.
  EXPECT_EQ(saveQuestions, 2);

  // Changed texts ask first; their Cancel ends the check.
  Main().show();
  scn::ScenarioDocument.Language.TextsModified = true;
  Main().AskLanguageQuit = [&] {
    ++languageQuestions;
    return false;
  };
  EXPECT_FALSE(Main().close());
  EXPECT_EQ(languageQuestions, 1);
  // Still 2: the refused text question ended the attempt before the save question.
  EXPECT_EQ(saveQuestions, 2);

  // A changed landscape layer asks the save question too.
  scn::ScenarioDocument.Language.TextsModified = false;
  land::Layers[2].changed = 1;
  answer = 3;
  EXPECT_FALSE(Main().close());
  EXPECT_EQ(saveQuestions, 3);
  // The layers lie outside the document, so the mark is taken back by hand.
  land::Layers[2].changed = 0;

  // Nothing changed: no question at all.
  scn::ScenarioDocument.Language.TextsModified = false;
  scn::ScenarioDocument.ScenarioChanged = false;
  EXPECT_TRUE(Main().close());
  EXPECT_EQ(saveQuestions, 3);
}

TEST_F(MainWindowTest, FirstShowingClearsTheScenarioAndShowsMapAndPalette) {
  scn::ScenarioDocument.Nodes[3].X = 100;
  scn::ScenarioDocument.Nodes[3].Y = 100;
  EXPECT_FALSE(Forms().MapForm->isVisible());
  Main().show();
  // The first showing starts from an empty scenario and drops what was put in before.
  EXPECT_EQ(scn::ScenarioDocument.Nodes[3].X, 0);
  EXPECT_TRUE(Forms().MapForm->isVisible());
  EXPECT_TRUE(Main().Item("Map")->isChecked());
  Forms().MapForm->hide();
  // The menu's tick follows the map window even when it is hidden by other means.
  EXPECT_FALSE(Main().Item("Map")->isChecked());
}

}  // namespace
}  // namespace formstest
