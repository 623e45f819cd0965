/*
 * Exercises the combat group window through its pop-up menu, its commands and clicks in its tree.
 * The tests fill the document directly, let the window act on it, and then compare tree, document
 * and map state. A tree selection is a triple of nationality, group and unit, with -1 for the
 * levels below the chosen one.
 */
#include <QTest>

#include "editor/document/CombatGroups.h"
#include "editor/document/DocumentEdit.h"
#include "editor/forms/ComGroForm.h"
#include "editor/forms/GroupSettingsForms.h"
#include "editor/forms/tests/FormsTestEnv.h"

namespace formstest {
namespace {

class ComGroFormTest : public FormsTest {
 protected:
  TComGroForm& form() { return *Forms().ComGroForm; }
  // Returns the menu's texts in order, so a test checks the order of the commands as well as their
  // presence.
  QStringList Captions(const scn::TreeSelection& node) {
    QStringList c;
    for (QAction* a : form().PopupFor(node)->actions()) c << a->text();
    return c;
  }
};

TEST_F(ComGroFormTest, PopUpCommandsFollowTheLevel) {
  EXPECT_EQ(Captions({0, -1, -1}), QStringList{"New combat group"});
  scn::NewCombatGroup(0);
  scn::ScenarioDocument.Units[0] = scn::TUnits{};
  scn::SetText(scn::ScenarioDocument.Units[0].Name, "T");
  // The unit has to stand in the tree as well as in Units, since {0, 0, 0} addresses it by its
  // place in the tree.
  scn::ScenarioDocument.Tree.GetNationalityNode(0).Groups[0].Units.push_back({0, "T", 8, 8});
  EXPECT_EQ(Captions({0, 0, -1}), (QStringList{"Remove combat Group", "Center Map", "Add unit to combat group",
                                               "Copy Group", "RemoveNode", "Combat group Settings"}));
  // Action 1 is "Center Map", as the list above shows.
  EXPECT_FALSE(form().PopupFor({0, 0, -1})->actions()[1]->isEnabled()) << "an unplaced group cannot be centred";
  EXPECT_EQ(Captions({0, 0, 0}), (QStringList{"Leader", "Center map", "RemoveNode", "Remove unit", "Copy Unit"}));
}

TEST_F(ComGroFormTest, NewCombatGroupOpensItsSettingsAndShowsTheVariations) {
  // Command opens the settings dialog modally, so its answer is queued first.
  WhenModalShows([&](QWidget* w) { static_cast<QDialog*>(w)->accept(); });
  form().Command("New combat group", {0, -1, -1});
  QTreeWidgetItem* german = form().TreeView1->topLevelItem(0);
  ASSERT_EQ(german->childCount(), 1);
  EXPECT_EQ(german->child(0)->text(0), "[A,B,C] -- combat group --");
  // The item's user data holds the group's slot in CombatGroups.
  EXPECT_EQ(german->child(0)->data(0, Qt::UserRole).toInt(), 0);
  EXPECT_EQ(form().NodeOf(german->child(0)).Level(), 1);
}

TEST_F(ComGroFormTest, RemovingAGroupAsksFirst) {
  WhenModalShows([&](QWidget* w) { static_cast<QDialog*>(w)->accept(); });
  form().Command("New combat group", {1, -1, -1});
  ASSERT_EQ(form().TreeView1->topLevelItem(1)->childCount(), 1);
  // The question goes through the platform message box, so a handler answers it and no Qt dialog
  // has to be awaited. TearDown removes the handler.
  plat::setMessageBoxHandler([](const char*, const char*, plat::BoxButtons) { return plat::kIdNo; });
  form().Command("Remove combat Group", {1, 0, -1});
  EXPECT_EQ(form().TreeView1->topLevelItem(1)->childCount(), 1);
  plat::setMessageBoxHandler([](const char*, const char*, plat::BoxButtons) { return plat::kIdYes; });
  form().Command("Remove combat Group", {1, 0, -1});
  EXPECT_EQ(form().TreeView1->topLevelItem(1)->childCount(), 0);
  // Removal also empties the slot's name.
  EXPECT_EQ(scn::ScenarioDocument.CombatGroups[0].Name[0], 0);
}

}  // namespace
}  // namespace formstest

#include "editor/forms/MapForm.h"
#include "editor/forms/ToolForm.h"

namespace formstest {
namespace {

TEST_F(ComGroFormTest, ClickingAPlacedGroupFlashesItAndAnUnplacedOneStartsPlacing) {
  auto& doc = scn::ScenarioDocument;
  scn::NewCombatGroup(0);
  scn::SetText(doc.Units[0].Name, "T");
  doc.Tree.GetNationalityNode(0).Groups[0].Units.push_back({0, "T", 8, 8});
  Forms().ToolForm->PageControl1->setCurrentIndex(0);
  form().ShowTree();
  QTreeWidgetItem* group = form().TreeView1->topLevelItem(0)->child(0);
  form().TreeView1->setCurrentItem(group);
  ASSERT_TRUE(Forms().ToolForm->btPlaceCG->isEnabled());
  form().TreeView1Click(group);
  // Without a position or a sprite the click starts mode 2, which waits for a place on the map.
  EXPECT_EQ(Forms().MapForm->Editor().State().MapMode, 2);

  // Position and sprite are set by hand to make the group a placed one, so the same click now
  // takes the other branch.
  doc.CombatGroups[0].PositionX = doc.CombatGroups[0].PositionY = 500;
  doc.CombatGroups[0].SpriteIndex = scn::AddSprite(500, 500, 0, 23, 22, 23, 0, true);
  int redraws = Forms().MapForm->RedrawCount();
  form().TreeView1Click(group);
  EXPECT_EQ(Forms().MapForm->RedrawCount() - redraws, 4);
  // The flash must not leave a sprite marked as selected.
  for (const auto& s : doc.MapSprites) EXPECT_EQ(s.Selected, 0);
}

}  // namespace
}  // namespace formstest
