#include <QMouseEvent>
#include <QTest>

#include "editor/document/MapEditing.h"
#include "editor/document/MapView.h"
#include "editor/forms/MapForm.h"
#include "editor/forms/ToolForm.h"
#include "editor/forms/tests/FormsTestEnv.h"

namespace formstest {
namespace {

class MapWindowTest : public FormsTest {
 protected:
  void SetUp() override {
    FormsTest::SetUp();
    map = Forms().MapForm;
    map->resize(658, 532);  // a 600 x 480 paint box
    map->SetLandscapeSize(200, 200);
    // One map unit per pixel around map position 1000.
    map->ScrollBarZ->setValue(774);
    map->SetScrollPositions(1000 / 16 - 4, 1000 / 16 - 4);
  }
  QPoint At(int mx, int my) {
    scn::ClientPoint c = map->View().MapToClient(mx, my);
    return {c.x, c.y};
  }
  // Mouse events straight to the paint box (the windows are not shown).
  void Mouse(QEvent::Type type, QPoint p, Qt::MouseButton button, Qt::MouseButtons held) {
    QMouseEvent e(type, QPointF(p), map->PaintBox1->mapToGlobal(QPointF(p)), button, held, Qt::NoModifier);
    QApplication::sendEvent(map->PaintBox1, &e);
  }
  void Move(QPoint p, Qt::MouseButtons held = Qt::NoButton) { Mouse(QEvent::MouseMove, p, Qt::NoButton, held); }
  void Drag(QPoint from, QPoint to) {
    Move(from);
    Mouse(QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton);
    Move((from + to) / 2, Qt::LeftButton);
    Move(to, Qt::LeftButton);
    Mouse(QEvent::MouseButtonRelease, to, Qt::LeftButton, Qt::NoButton);
  }
  QRgb Pixel(int mx, int my) {
    QPoint p = At(mx, my);
    return map->Picture().pixel(p) & 0xFFFFFF;
  }
  TMapForm* map = nullptr;
};

TEST_F(MapWindowTest, ZoomBarAndLayout) {
  EXPECT_EQ(map->PaintBox1->size(), QSize(600, 480));
  EXPECT_FLOAT_EQ(map->View().MapZoom, 16.0f);
  EXPECT_EQ(map->ScrollBarX->maximum(), 192);
  EXPECT_EQ(map->ScrollBarZ->maximum(), 3175);
  QTest::keyClick(map, Qt::Key_1);
  EXPECT_EQ(map->ScrollBarZ->value(), 0);
  EXPECT_FLOAT_EQ(map->View().MapZoom, 0.52f);
}

TEST_F(MapWindowTest, RoadSegmentsRenderRedAndMagenta) {
  auto& doc = scn::ScenarioDocument;
  map->ScrollBarZ->setValue(0);
  map->SetScrollPositions(0, 0);
  map->ScrollBarZ->setValue(3175);  // 4 pixels per map unit near the top left
  auto node = [&](int slot, int x, int y) {
    doc.Nodes[slot].X = x;
    doc.Nodes[slot].Y = y;
    doc.Nodes[slot].BelongsTo = 7;
    doc.Nodes[slot].Width = 1;
  };
  node(0, 72, 72);
  node(1, 104, 88);
  node(2, 72, 72);
  node(3, 104, 104);
  auto path = [&](int slot, int a, int b) {
    doc.PathNodes[a] = {a, {b, -1}};
    doc.PathNodes[b] = {b, {-1, a}};
    scn::SetText(doc.Paths[slot].Name, "Road");
    doc.Paths[slot].PathType = 1;
    doc.Paths[slot].SENode[0] = a;
    doc.Paths[slot].SENode[1] = b;
  };
  path(0, 0, 1);
  map->Display().DisplayPathWidth = true;
  map->anzeige(0);
  EXPECT_EQ(Pixel(88, 80), 0xFF0000u);
  EXPECT_EQ(doc.Nodes[0].DrawFlags, 1 << scn::BearingSector(scn::Bearing(32, 16)));
  doc.Paths[0] = scn::TScnPath{};
  path(1, 2, 3);
  map->anzeige(0);
  EXPECT_EQ(Pixel(88, 88), 0xFF00FFu);
  EXPECT_EQ(doc.Nodes[2].DrawFlags, 1 << 3);
  EXPECT_EQ(doc.Nodes[3].DrawFlags, 1 << 7);
  // Hidden paths still get their marks.
  doc.Nodes[2].DrawFlags = doc.Nodes[3].DrawFlags = 0;
  map->Display().DisplayPaths = true;
  map->anzeige(0);
  EXPECT_NE(Pixel(88, 88), 0xFF00FFu);
  EXPECT_EQ(doc.Nodes[2].DrawFlags, 1 << 3);
  EXPECT_EQ(doc.Nodes[3].DrawFlags, 1 << 7);
}

TEST_F(MapWindowTest, ABrokenPathIsReportedOnceAfterAChange) {
  auto& doc = scn::ScenarioDocument;
  doc.Nodes[0] = {500, 500, 1, 1, 0};
  doc.PathNodes[0] = {0, {4000, -1}};
  scn::SetText(doc.Paths[2].Name, "Bad");
  doc.Paths[2].SENode[0] = 0;
  doc.Paths[2].SENode[1] = 0;
  scn::NotifyDocument(scn::DocumentEvent::MapChanged);
  boxes.clear();
  map->anzeige(0);
  map->anzeige(0);
  EXPECT_EQ(boxes, std::vector<std::string>{"Illegal Path: Path(2):Bad"});
}

TEST_F(MapWindowTest, DraggingAUnitThroughTheWidgetMovesTheGroupToTheMean) {
  auto& doc = scn::ScenarioDocument;
  scn::SetText(doc.CombatGroups[0].Name, "Alpha");
  doc.CombatGroups[0].NrUnits = 2;
  doc.CombatGroups[0].FirstUnitSlot = 0;
  scn::TreeGroupNode group;
  group.Slot = 0;
  group.Units = {{0, "a", 8, 8}, {1, "b", 8, 8}};
  doc.Tree.GetNationalityNode(0).Groups.push_back(group);
  const int xs[2] = {1000, 1040}, ys[2] = {1000, 1010};
  for (int u = 0; u < 2; ++u) {
    scn::SetText(doc.Units[u].Name, "PzIVH");
    doc.Units[u].PositionX = xs[u];
    doc.Units[u].PositionY = ys[u];
    doc.Units[u].LookAtNode = -1;
    doc.Units[u].CombatGroup = 0;
    doc.Units[u].SpriteIndex = scn::AddSprite(xs[u], ys[u], 0, 0, 22, 23, u, false);
  }
  doc.CombatGroups[0].SpriteIndex = scn::AddSprite(1020, 1005, 0, 23, 22, 23, 0, true);
  Forms().ToolForm->GroupUnitSwitch->setChecked(true);  // units shown
  map->anzeige(0);
  QPoint from = At(1000, 1000);
  Drag(from, from + QPoint(32, 0));
  EXPECT_NEAR(doc.Units[0].PositionX, 1032, 1);
  EXPECT_EQ(doc.CombatGroups[0].PositionX, (doc.Units[0].PositionX + 1040) / 2);
  EXPECT_EQ(map->Editor().State().MapMode, 0);
  EXPECT_TRUE(doc.ScenarioChanged);
}

TEST_F(MapWindowTest, StatusBarFollowsThePointerInMetresOrCells) {
  Move(At(80 + 16 * 10, 1000));
  EXPECT_EQ(map->StatusPanels[0]->text(), "X: 110.00m");
  map->Display().Meter = false;
  Move(At(80, 1000) + QPoint(1, 0));
  EXPECT_EQ(map->StatusPanels[0]->text(), "X: 1");
}

class PaletteTest : public FormsTest {};

TEST_F(PaletteTest, RoadButtonThenPKeyGivesThePathTool) {
  TToolForm& tools = *Forms().ToolForm;
  tools.PageControl1->setCurrentIndex(0);
  tools.btDefineRoad->click();
  EXPECT_EQ(Forms().MapForm->Editor().State().MapMode, 7);
  EXPECT_EQ(Forms().MapForm->Editor().State().RoadMode, 1);
  EXPECT_TRUE(tools.btDefineRoad->isChecked());
  QTest::keyClick(&tools, Qt::Key_P);
  EXPECT_EQ(Forms().MapForm->Editor().State().MapMode, 7);
  EXPECT_EQ(Forms().MapForm->Editor().State().RoadMode, 0);
  EXPECT_TRUE(tools.btDefinePath->isChecked());
  EXPECT_FALSE(tools.btDefineRoad->isChecked());
  // On the landscape page the mode keys do nothing, and the page change chose mode 0.
  tools.PageControl1->setCurrentIndex(1);
  EXPECT_EQ(Forms().MapForm->Editor().State().MapMode, 0);
  QTest::keyClick(&tools, Qt::Key_R);
  EXPECT_EQ(Forms().MapForm->Editor().State().MapMode, 0);
}

TEST_F(PaletteTest, CheckBoxRules) {
  TToolForm& tools = *Forms().ToolForm;
  tools.cbDispScan->setChecked(true);
  EXPECT_TRUE(tools.cbHeightMap->isChecked());
  tools.cbDispScan->setChecked(false);
  EXPECT_TRUE(tools.cbHeightMap->isChecked());
  tools.cbCopyLayer0->setChecked(true);
  EXPECT_FALSE(tools.CheckBox1->isChecked());
  tools.CheckBox1->setChecked(true);
  EXPECT_FALSE(tools.cbCopyLayer0->isChecked());
  // "D" on the map toggles both.
  QTest::keyClick(Forms().MapForm, Qt::Key_D);
  EXPECT_TRUE(tools.cbDispScan->isChecked());
  QTest::keyClick(Forms().MapForm, Qt::Key_D);
  EXPECT_FALSE(tools.cbDispScan->isChecked());
  EXPECT_FALSE(tools.cbHeightMap->isChecked());
}

TEST_F(PaletteTest, DisplayButtonsHideLayersAndTheSwitchCancelsAChoice) {
  TToolForm& tools = *Forms().ToolForm;
  EXPECT_TRUE(tools.DisplayPathName->isChecked());
  EXPECT_FALSE(tools.btPlaceCG->isEnabled());
  EXPECT_FALSE(tools.btIllegalComb->isEnabled());
  tools.DisplayNodes->setChecked(true);
  EXPECT_TRUE(Forms().MapForm->Display().DisplayNodes);
  Forms().MapForm->ChangeMapMode(1);
  Forms().MapForm->Editor().State().SelectedObject = 1;
  Forms().MapForm->Editor().State().Index = 4;
  tools.GroupUnitSwitch->setChecked(true);
  EXPECT_EQ(Forms().MapForm->Editor().State().MapMode, 0);
  EXPECT_EQ(Forms().MapForm->Editor().State().SelectedObject, 0);
  EXPECT_EQ(Forms().MapForm->Editor().State().Index, -1);
}

}  // namespace
}  // namespace formstest
