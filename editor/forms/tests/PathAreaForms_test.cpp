/*
 * Feeds synthetic key and mouse events to the map window and checks what the path, area and node
 * width dialogs write into the shared scenario document. The fixture pins window size, zoom and
 * scroll first, because the tests state positions in map units and convert them to widget points
 * through the view. A dialog blocks the call that opens it, so its answers are registered with
 * WhenModalShows beforehand. Once that call returns, the tests compare the captured widget states
 * and the document's paths, areas and nodes.
 */
#include <QMouseEvent>
#include <QTest>

#include "editor/document/Areas.h"
#include "editor/document/DocumentEdit.h"
#include "editor/document/MapEditing.h"
#include "editor/forms/MapForm.h"
#include "editor/forms/PathAreaForms.h"
#include "editor/forms/ToolForm.h"
#include "editor/forms/tests/FormsTestEnv.h"

namespace formstest {
namespace {

class PathAreaFormsTest : public FormsTest {
 protected:
  void SetUp() override {
    FormsTest::SetUp();
    map = Forms().MapForm;
    map->resize(658, 532);
    map->SetLandscapeSize(200, 200);
    map->ScrollBarZ->setValue(774);  // one map unit per pixel
    map->SetScrollPositions(0, 0);
    Forms().ToolForm->PageControl1->setCurrentIndex(0);  // the mode keys work on the scenario page
  }
  // The result depends on the zoom and scroll in force at the call, so it must run after SetUp has
  // fixed both.
  QPoint At(int mx, int my) {
    scn::ClientPoint c = map->View().MapToClient(mx, my);
    return {c.x, c.y};
  }
  // sendEvent delivers synchronously: on return the handler has finished, including a dialog it
  // opened, so the event can live on the stack. The held argument is the state after the event,
  // which is why a release passes NoButton there.
  void Mouse(QEvent::Type type, QPoint p, Qt::MouseButton button, Qt::MouseButtons held) {
    QMouseEvent e(type, QPointF(p), map->PaintBox1->mapToGlobal(QPointF(p)), button, held, Qt::NoModifier);
    QApplication::sendEvent(map->PaintBox1, &e);
  }
  void Move(QPoint p, Qt::MouseButtons held = Qt::NoButton) { Mouse(QEvent::MouseMove, p, Qt::NoButton, held); }
  void Click(QPoint p) {
    Move(p);
    Mouse(QEvent::MouseButtonPress, p, Qt::LeftButton, Qt::LeftButton);
    Mouse(QEvent::MouseButtonRelease, p, Qt::LeftButton, Qt::NoButton);
  }
  int SnapshotPosition() const { return scn::UndoRedoRing().Position(); }
  TMapForm* map = nullptr;
};

TEST_F(PathAreaFormsTest, DrawingARoadOpensItsDialogAndTakesOneSnapshot) {
  QTest::keyClick(map, Qt::Key_R);
  ASSERT_EQ(map->Editor().State().MapMode, 7);
  // Read after the mode key, so the difference below covers the drawing alone.
  int before = SnapshotPosition();
  Click(At(72, 72));
  Click(At(104, 88));
  QString shownName;
  bool previewBlack = false;
  // Registered just before the third click, which finishes the road: (72, 72) and (104, 104)
  // become its end nodes, and (104, 88) lies between them.
  WhenModalShows([&](QWidget* w) {
    auto* form = qobject_cast<QDialog*>(w);
    ASSERT_EQ(form, static_cast<QDialog*>(Forms().PathForm));
    shownName = Forms().PathForm->Edit1->text();
    previewBlack = Forms().PathForm->Button1->isEnabled();
    Forms().PathForm->cbRetreat->setChecked(true);
    Forms().PathForm->btOK->click();
  });
  Click(At(104, 104));
  const auto& doc = scn::ScenarioDocument;
  EXPECT_EQ(shownName, "Road 0");
  EXPECT_TRUE(previewBlack) << "the road type button is enabled for a road";
  EXPECT_STREQ(doc.Paths[0].Name, "Road 0");
  EXPECT_EQ(doc.Paths[0].PathType, 1);
  EXPECT_EQ(doc.Paths[0].Retreat, 1);
  // Two hops are needed: SENode indexes PathNodes, and the entry found there indexes Nodes.
  int a = doc.PathNodes[doc.Paths[0].SENode[0]].Node, b = doc.PathNodes[doc.Paths[0].SENode[1]].Node;
  EXPECT_EQ(doc.Nodes[a].X, 72);
  EXPECT_EQ(doc.Nodes[a].Y, 72);
  EXPECT_EQ(doc.Nodes[b].X, 104);
  EXPECT_EQ(doc.Nodes[b].Y, 104);
  // Adding Slots before the modulo keeps the difference positive when the ring wraps: going from
  // the last slot to 0 gives 1 - Slots, which becomes 1.
  EXPECT_EQ((SnapshotPosition() - before + scn::UndoRing::Slots) % scn::UndoRing::Slots, 1);
}

TEST_F(PathAreaFormsTest, AConfirmedAreaDragMakesTwoAreaNodes) {
  QTest::keyClick(map, Qt::Key_A);
  ASSERT_EQ(map->Editor().State().MapMode, 3);
  bool linkTicked = false;
  QString name;
  WhenModalShows([&](QWidget*) {
    TAreaForm* form = Forms().AreaForm;
    name = form->Edit1->text();
    linkTicked = form->cbLinkAreas->isChecked();
    form->CheckBoxes[3]->setChecked(true);
    QTest::keyClick(form, Qt::Key_Escape);  // Escape confirms too
  });
  // The drag runs from the high corner to the low one, so the node checks also prove that the
  // corners are sorted: node 0 gets the smaller X, 100, and node 1 the larger Y, 200.
  QPoint from = At(300, 200), to = At(100, 120);
  Move(from);
  Mouse(QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton);
  Move(to, Qt::LeftButton);
  Mouse(QEvent::MouseButtonRelease, to, Qt::LeftButton, Qt::NoButton);
  const auto& doc = scn::ScenarioDocument;
  EXPECT_EQ(name, "Area 0");
  EXPECT_TRUE(linkTicked);
  const scn::TScnArea& area = doc.Areas[0];
  EXPECT_EQ(area.Name, "Area 0");
  // Ticking box 3 sets bit 3 of the flags, 1 << 3 = 8.
  EXPECT_EQ(area.Flags, 8);
  int made = 0;
  for (const auto& n : doc.Nodes)
    if (n.BelongsTo == 2) ++made;
  EXPECT_EQ(made, 2);
  EXPECT_EQ(doc.Nodes[area.Nodes[0]].X, 100);
  EXPECT_EQ(doc.Nodes[area.Nodes[1]].Y, 200);
}

TEST_F(PathAreaFormsTest, NodeWidthDialogRefusesABadNumber) {
  auto& doc = scn::ScenarioDocument;
  // The fourth value is the width, the 5 that the dialog must show.
  doc.Nodes[3] = {100, 100, 1, 5, 0};
  scn::PathEditState s;
  s.Index = 3;
  TPathForm& form = *Forms().PathForm;
  int result = -1;
  WhenModalShows([&](QWidget*) {
    EXPECT_FALSE(form.Edit1->isEnabled());
    EXPECT_TRUE(form.btDelNode->isEnabled());
    EXPECT_EQ(form.edWidth->text(), "5");
    form.edWidth->setText("x1");
    form.btOK->click();  // refused: the dialog stays
    form.edWidth->setText("9");
    form.btOK->click();
  });
  result = form.EditNodeWidth(s);
  EXPECT_EQ(result, 1);
  EXPECT_EQ(doc.Nodes[3].Width, 9);
  ASSERT_FALSE(boxes.empty());
  EXPECT_NE(boxes[0].find("'x1' is not a valid integer value"), std::string::npos);
}

}  // namespace
}  // namespace formstest
