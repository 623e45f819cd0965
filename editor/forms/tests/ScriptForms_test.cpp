/*
 * Exercises the script form and the script list together on a combat group that starts without
 * scripts. A double click in the list creates a script and opens the form; the form's grid buttons
 * add rows and open the command picker, and after closing the list shows the result. Tags stored
 * in the list items link each line to its script and row. The editing state is global, so the
 * fixture resets it before each test.
 */
#include <QTest>

#include "editor/document/CommandTable.h"
#include "editor/document/ScriptList.h"
#include "editor/forms/PickerForm.h"
#include "editor/forms/ScriptForms.h"
#include "editor/forms/tests/FormsTestEnv.h"

namespace formstest {
namespace {

class ScriptFormsTest : public FormsTest {
 protected:
  void SetUp() override {
    FormsTest::SetUp();
    std::string path = scratch.file("c.txt");
    testsupport::writeFile(path,
                           "[command]\r\n[scriptcommand]\r\nmove\r\n[parameter1]\r\nx\r\n*path\r\n\r\n"
                           "[parameter2]\r\nnormal\r\nfast\r\n\r\n[end]\r\n");
    ASSERT_EQ(scn::ReadCombatScriptFile(path), scn::CommandFileResult::Read);
    scn::ScriptEdit() = {};
    scn::ScriptList() = {};
    Pickers() = {};
    scn::SetText(scn::ScenarioDocument.CombatGroups[1].Name, "Alpha");
    // -1 means that the group has no script. Zero could not say so, as it is the index of the
    // first script, which the double click test expects here afterwards.
    scn::ScenarioDocument.CombatGroups[1].FirstCombatScript = -1;
  }
  TCGScriptForm& form() { return *Forms().ScriptForm; }
  TCGScriptList& list() { return *Forms().ScriptList; }
  // Returns indices into the flat button array, in which each grid row takes five buttons.
  std::vector<int> VisibleButtons() {
    std::vector<int> v;
    for (int i = 0; i < scn::GridButtons; ++i)
      if (form().RowButtons[static_cast<size_t>(i)]->isVisibleTo(&form())) v.push_back(i);
    return v;
  }
};

TEST_F(ScriptFormsTest, DoubleClickOnTheGroupTitleMakesAScriptAndItsRowsGrow) {
  list().RebuildList(1, 1);
  ASSERT_GE(list().ListBox1->count(), 2);
  EXPECT_EQ(list().ListBox1->item(1)->text(), "**** Alpha ****");
  list().ListBox1->setCurrentRow(1);
  std::vector<int> shown;
  int height = 0;
  QString buttons15, buttons16, parm1, parm2;
  WhenModalShows([&](QWidget*) {
    shown = VisibleButtons();
    height = form().ClientHeight();
    // Clicks buttons 0, 5 and 10, the first of three successive rows. Each click on New turns that
    // line into a script row and moves New one line down, so it ends up on button 15 with Delete
    // beside it on 16.
    for (int i = 0; i < 3; ++i) form().RowButtons[static_cast<size_t>(5 * i)]->click();
    buttons15 = form().RowButtons[15]->text();
    buttons16 = form().RowButtons[16]->text();
    // The command picker answers "move"; its defaults show at once.
    WhenModalShows([&](QWidget*) {
      Forms().PickerForm->ListBox1->setCurrentRow(0);
      Forms().PickerForm->Button1->click();
    });
    // Button 0 now belongs to an existing row, so this click opens the picker on top of the form.
    // That is why its handler is registered from inside the outer one.
    form().RowButtons[0]->click();
    parm1 = form().RowButtons[1]->text();
    parm2 = form().RowButtons[2]->text();
    form().edScriptShort->setText("");
    form().reject();
  });
  // Returns after the form has closed, by which time the captured values are filled in.
  list().ListBox1DblClick(100);
  EXPECT_EQ(shown, std::vector<int>{0});
  EXPECT_EQ(height, 140);
  EXPECT_EQ(buttons15, "New");
  EXPECT_EQ(buttons16, "Delete");
  EXPECT_EQ(parm1, "x");
  EXPECT_EQ(parm2, "normal");
  const auto& doc = scn::ScenarioDocument;
  int s = doc.CombatGroups[1].FirstCombatScript;
  ASSERT_EQ(s, 0);
  EXPECT_EQ(doc.CombatScripts[0].NameShort, "ComScr0") << "an emptied name comes back";
  EXPECT_EQ(doc.ScriptRows[doc.CombatScripts[0].FirstScriptRow].Command, "move");
  // Closing the form also ends the editing of the script: no current script remains.
  EXPECT_EQ(scn::ScriptEdit().CurrentScript, -1);
  // The list shows the new script with its three rows.
  int rows = 0;
  // Counts lines whose tag names a script row. A script's header line carries TagNoRow, and lines
  // that stand for nothing carry NoLineTag.
  for (int i = 0; i < list().ListBox1->count(); ++i)
    if (scn::TagRow(list().ListBox1->item(i)->data(Qt::UserRole).toUInt()) != scn::TagNoRow &&
        list().ListBox1->item(i)->data(Qt::UserRole).toUInt() != scn::NoLineTag)
      ++rows;
  EXPECT_EQ(rows, 3);
}

TEST_F(ScriptFormsTest, TheMenuKeepsOnlyTheFirstKindSelected) {
  int s = scn::AddNewScript(1);
  scn::AppendScriptRow(s);
  list().RebuildList(1, 1);
  int header = -1, row = -1;
  for (int i = 0; i < list().ListBox1->count(); ++i) {
    uint32_t tag = list().ListBox1->item(i)->data(Qt::UserRole).toUInt();
    // NoLineTag is a marker as a whole, so it is skipped before the tag is split into script and
    // row.
    if (tag == scn::NoLineTag) continue;
    if (scn::TagScript(tag) != scn::TagNoScript && scn::TagRow(tag) == scn::TagNoRow && header < 0) header = i;
    if (scn::TagRow(tag) != scn::TagNoRow) row = i;
  }
  ASSERT_GE(header, 0);
  ASSERT_GE(row, 0);
  list().ListBox1->item(header)->setSelected(true);
  list().ListBox1->item(row)->setSelected(true);
  list().menu1Click();
  EXPECT_TRUE(list().DeleteScript1->isEnabled());
  EXPECT_FALSE(list().Delete1->isEnabled());
  EXPECT_FALSE(list().Copy1->isEnabled());
  EXPECT_TRUE(list().Paste1->isEnabled());
  // The header stands above the row, so scripts are the first kind selected. The row loses its
  // selection, and the menu offers deleting a script but not deleting or copying rows.
  EXPECT_FALSE(list().ListBox1->item(row)->isSelected());
}

}  // namespace
}  // namespace formstest
