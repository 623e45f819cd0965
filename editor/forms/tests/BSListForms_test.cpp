/*
 * Drives the behaviour-set list and its editor dialog together: a double click on the "new" row
 * opens the editor, and leaving it must still store a set with a usable name.
 */
#include <QTest>

#include "editor/forms/BSListForms.h"
#include "editor/forms/tests/FormsTestEnv.h"

namespace formstest {
namespace {

using BSListFormsTest = FormsTest;

TEST_F(BSListFormsTest, ANewSetGetsRowsAndIsCalledEmptyWhenLeftUnnamed) {
  TBSListForm& list = *Forms().BSListForm;
  TBehSetForm& editor = *Forms().BehSetForm;
  list.RebuildList();
  ASSERT_EQ(list.ListBox1->count(), 1);
  EXPECT_EQ(list.ListBox1->item(0)->text(), "-- New Behaviour Set --");
  list.ListBox1->setCurrentRow(0);
  QStringList row;
  // Queued before the double click, because ListBox1DblClick returns after the dialog has closed.
  WhenModalShows([&](QWidget*) {
    editor.Buttons[0]->click();  // New
    for (int c = 0; c < 4; ++c) row << editor.Buttons[static_cast<size_t>(c)]->text();
    EXPECT_EQ(editor.Buttons[4]->text(), "New");
    EXPECT_EQ(editor.Buttons[5]->text(), "Delete");
    editor.reject();
  });
  list.ListBox1DblClick(100);
  EXPECT_EQ(row, (QStringList{"- State1 0 -", "- bool -", "- State 2 -", "- beh -"}));
  EXPECT_EQ(scn::ScenarioDocument.BSListSets[0].Name, "empty 0");
  ASSERT_GE(list.ListBox1->count(), 3);
  EXPECT_EQ(list.ListBox1->item(0)->text(), "[-] empty 0");
}

}  // namespace
}  // namespace formstest
