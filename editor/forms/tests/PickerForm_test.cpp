/*
 * Runs the one picker dialog in its four roles, command, parameter, event and formation, against a
 * small command table written to a scratch file. ScriptEdit names the script row that a choice is
 * stored in, and Pickers names the button that receives the caption, so both must be set before a
 * Show call. The tests answer the dialog from a WhenModalShows handler and then compare the return
 * value, the row and the button text.
 */
#include <QRadioButton>
#include <QTest>

#include "editor/document/CommandTable.h"
#include "editor/forms/PickerForm.h"
#include "editor/forms/tests/FormsTestEnv.h"

namespace formstest {
namespace {

class PickerFormTest : public FormsTest {
 protected:
  void SetUp() override {
    FormsTest::SetUp();
    // The table defines the commands move and wait and the event timer at. In a parameter section,
    // a line with a star names a list to choose from, while a plain line is a value.
    std::string path = scratch.file("c.txt");
    testsupport::writeFile(path,
                           "[command]\r\n[scriptcommand]\r\nmove\r\n[parameter1]\r\nx\r\n*artandairstrike\r\n*path\r\n\r\n"
                           "[parameter2]\r\nnormal\r\nfast\r\n\r\n"
                           "[command]\r\n[scriptcommand]\r\nwait\r\n[parameter1]\r\n00:00\r\n\r\n[parameter2]\r\n-\r\n\r\n"
                           "[command]\r\n[event]\r\ntimer at\r\n[parameter1]\r\n00:00\r\n\r\n[parameter2]\r\n-\r\n\r\n"
                           "[end]\r\n");
    ASSERT_EQ(scn::ReadCombatScriptFile(path), scn::CommandFileResult::Read);
    scn::ScriptEdit() = {};
    // The reset has to come first, since it would wipe the ClickedButton set on the next line.
    Pickers() = {};
    Pickers().ClickedButton = &button;
  }
  // Pickers outlives the fixture but points at its button member, so the pointer is dropped before
  // the button is destroyed.
  void TearDown() override {
    Pickers() = {};
    FormsTest::TearDown();
  }
  TForm1& form() { return *Forms().PickerForm; }
  QStringList Radio() {
    QStringList names;
    for (QAbstractButton* b : form().RadioButtons->buttons()) names << b->text();
    return names;
  }
  QPushButton button{"old"};
};

TEST_F(PickerFormTest, ACommandStoresItsNameAndDefaultsAtOnce) {
  scn::ScriptEdit().CurrentRow = 4;
  WhenModalShows([&](QWidget*) {
    EXPECT_FALSE(form().RadioGroup1->isEnabled());
    EXPECT_EQ(form().ListBox1->count(), 2);
    form().Button1->click();  // nothing selected: stays open
    EXPECT_TRUE(form().isVisible());
    form().ListBox1->setCurrentRow(0);
    form().Button1->click();
  });
  std::string p1, p2;
  ASSERT_TRUE(ShowCommandDialog(p1, p2));
  EXPECT_EQ(button.text(), "move");
  const auto& row = scn::ScenarioDocument.ScriptRows[4];
  EXPECT_EQ(row.Command, "move");
  // With no parameter chosen yet, the first entry of each parameter section serves as the default:
  // x and normal.
  EXPECT_EQ(p1, "x");
  EXPECT_EQ(p2, "normal");
}

TEST_F(PickerFormTest, ParameterListsBecomeRadioButtonsAndTheCaptionIsFormatted) {
  scn::ScriptEdit().CurrentRow = 2;
  scn::SetText(scn::ScenarioDocument.Paths[0].Name, "Road A");
  QStringList radio;
  WhenModalShows([&](QWidget*) {
    radio = Radio();
    // Button 3 is path, which fills the list with the names of the document's paths, so row 0 is
    // Road A.
    form().RadioButtons->button(3)->click();
    form().ListBox1->setCurrentRow(0);
    form().Button1->click();
  });
  ASSERT_TRUE(ShowParmDialog("move", 0));
  // The three entries of move's first parameter give four buttons: the plain x goes under Misc,
  // artandairstrike splits into Artillery and Airstrike, and path keeps its name.
  EXPECT_EQ(radio, (QStringList{"Misc", "Artillery", "Airstrike", "path"}));
  EXPECT_EQ(scn::ScenarioDocument.ScriptRows[2].Parm1Group, "path");
  EXPECT_EQ(scn::ScenarioDocument.ScriptRows[2].Parm1, "Road A");
  EXPECT_EQ(button.text(), "path : Road A");
}

TEST_F(PickerFormTest, AFreeTextParameterStartsWithTheTimeOfTheCaption) {
  scn::ScriptEdit().CurrentRow = 1;
  // The caption has the form group : value. The part after the separator, 12:30, becomes the
  // starting text, and the group 00:00 is kept when the new time is stored.
  button.setText("00:00 : 12:30");
  QString start;
  WhenModalShows([&](QWidget*) {
    start = form().Edit1->text();
    EXPECT_FALSE(form().ListBox1->isVisibleTo(&form()));
    form().Edit1->setText("13:00");
    form().Button1->click();
  });
  ASSERT_TRUE(ShowParmDialog("wait", 0));
  EXPECT_EQ(start, "12:30");
  EXPECT_EQ(scn::ScenarioDocument.ScriptRows[1].Parm1Group, "00:00");
  EXPECT_EQ(scn::ScenarioDocument.ScriptRows[1].Parm1, "13:00");
  EXPECT_EQ(button.text(), "00:00 : 13:00");
}

TEST_F(PickerFormTest, CancelChangesNothing) {
  auto& doc = scn::ScenarioDocument;
  scn::ScriptEdit().CurrentRow = 3;
  scn::ScriptEdit().CurrentScript = 5;
  // These values differ from what row 0 of the command and formation lists would store, so a write
  // despite Cancel would show up in the comparison.
  doc.ScriptRows[3].Command = "wait";
  doc.ScriptRows[3].Formation = 2;
  doc.CombatScripts[5].Event = "timer at";
  auto rows = doc.ScriptRows;
  auto scripts = doc.CombatScripts;
  std::string s1, s2, s3, s4, s5;
  struct Case {
    const char* name;
    std::function<bool()> pick;
  } cases[] = {
      {"command", [&] { return ShowCommandDialog(s1, s2); }},
      {"parameter", [&] { return ShowParmDialog("move", 1); }},
      {"event", [&] { return ShowEventDialog(s1, s2, s3, s4, s5); }},
      {"formation", [&] { return ShowFormationDialog() >= 0; }},
  };
  for (const auto& c : cases) {
    WhenModalShows([&](QWidget*) {
      form().ListBox1->setCurrentRow(0);
      form().Button2->click();
    });
    EXPECT_FALSE(c.pick()) << c.name;
    EXPECT_EQ(button.text(), "old") << c.name;
    EXPECT_EQ(doc.ScriptRows, rows) << c.name;
    EXPECT_EQ(doc.CombatScripts, scripts) << c.name;
  }
}

TEST_F(PickerFormTest, TheFormationPickerReturnsTheChosenIndex) {
  WhenModalShows([&](QWidget*) {
    form().ListBox1->setCurrentRow(3);
    form().Button1->click();
  });
  EXPECT_EQ(ShowFormationDialog(), 3);
  EXPECT_EQ(button.text(), "L");
}

}  // namespace
}  // namespace formstest
