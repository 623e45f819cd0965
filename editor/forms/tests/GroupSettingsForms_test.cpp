/*
 * Opens the group and strongpoint dialogs over prepared document slots and checks what each way of
 * closing them stores. Both run modally, so the answer is queued before the call that opens them.
 */
#include <QTest>

#include "editor/document/DocumentEdit.h"
#include "editor/forms/GroupSettingsForms.h"
#include "editor/forms/tests/FormsTestEnv.h"

namespace formstest {
namespace {

using GroupSettingsFormsTest = FormsTest;

TEST_F(GroupSettingsFormsTest, GroupDialogShowsUserFormationAndStoresOnEveryClose) {
  auto& g = scn::ScenarioDocument.CombatGroups[3];
  scn::SetText(g.Name, "Alpha");
  g.DefaultFormation = 7;
  TComSetForm& form = *Forms().ComSetForm;
  QString shown;
  WhenModalShows([&](QWidget*) {
    shown = form.ComboBox1->currentText();
    // 60 characters go in and 47 come out: the name is cut to fit its field, not refused.
    form.edCGName->setText(QString(60, 'x'));
    form.ComboBox1->setCurrentIndex(0);
    form.reject();  // the close box stores too
  });
  form.EditGroup(3);
  EXPECT_EQ(shown, "User");
  EXPECT_EQ(std::string(g.Name), std::string(47, 'x'));
  EXPECT_EQ(g.DefaultFormation, 0);
}

TEST_F(GroupSettingsFormsTest, StrongpointDialogTicksKindsKeepsOrDeletes) {
  auto& doc = scn::ScenarioDocument;
  struct Case {
    const char* how;
    int result;
    bool kept;
  } cases[] = {{"close box", 0, true}, {"OK", 1, true}, {"Delete", 8, false}};
  for (const auto& c : cases) {
    // Refilled for each case, because closing changes the slots and Delete clears them.
    doc.Nodes[4] = {100, 100, 3, 7, 0};
    doc.Nodes[5] = {100, 60, 4, 0, 0};
    // Type is a set of bits: 5 is 4 + 1, so two kinds are ticked and soft, bit 2, is not.
    doc.PreDefPos[2] = {0, {4, 5}, 5};
    // Each starts as the opposite of what is expected, so an answer that never ran fails.
    bool tank = false, soft = true, gun = false;
    TSPointSetForm& form = *Forms().SPointSetForm;
    WhenModalShows([&](QWidget*) {
      tank = form.cbTank->isChecked();
      soft = form.cbSoft->isChecked();
      gun = form.cbGun->isChecked();
      if (c.result == 0) form.reject();
      if (c.result == 1) form.btOK->click();
      if (c.result == 8) form.btDelete->click();
    });
    EditStrongpoint(2);
    EXPECT_TRUE(tank) << c.how;
    EXPECT_FALSE(soft) << c.how;
    EXPECT_TRUE(gun) << c.how;
    EXPECT_EQ(form.Index, -1);
    if (c.kept) {
      EXPECT_EQ(doc.PreDefPos[2].Type, 5) << c.how;
      // The first node's width went in as 7 and now repeats the type, 5.
      EXPECT_EQ(doc.Nodes[4].Width, 5) << c.how;
    } else {
      EXPECT_EQ(doc.PreDefPos[2], scn::TScnPreDefPos{});
      EXPECT_EQ(doc.Nodes[4], scn::TScnNode{});
      EXPECT_EQ(doc.Nodes[5], scn::TScnNode{});
    }
  }
}

}  // namespace
}  // namespace formstest
