/*
 * Tests the map window, the tool palette and the symbol sheet they draw from. Map tests send mouse
 * events to the paint box and read back document slots, editor state or pixels of the drawn
 * picture; palette tests click buttons and read the map's mode and display flags. A cell is 16 map
 * units, and zoom is given in pixels per cell. Document changes made directly show after
 * anzeige(0) has drawn them.
 */
#include <QMouseEvent>
#include <cmath>
#include <QTest>

#include "editor/document/DocumentEdit.h"
#include "editor/document/MapEditing.h"
#include "editor/document/MapView.h"
#include "editor/forms/HauptFormular.h"
#include "editor/forms/MapForm.h"
#include "editor/forms/ToolForm.h"
#include "editor/forms/tests/FormsTestEnv.h"
#include "editor/landscape/LandscapeCommon.h"
#include "editor/landscape/LoadLandscape.h"

namespace formstest {
namespace {

// Fixes window size, landscape, zoom and scroll position, so that tests can count in map units: a
// drag of 32 pixels is a move of 32 units.
class MapWindowTest : public FormsTest {
 protected:
  void SetUp() override {
    FormsTest::SetUp();
    map = Forms().MapForm;
    map->resize(658, 532);  // a 600 x 480 paint box
    map->SetLandscapeSize(200, 200);
    // One map unit per pixel around map position 1000.
    map->ScrollBarZ->setValue(774);
    // 1000 / 16 is cell 62; the scroll value is 4 less, 58, which brings that cell to the middle
    // of the view.
    map->SetScrollPositions(1000 / 16 - 4, 1000 / 16 - 4);
  }
  // Uses the view as it is at the moment of the call, so a point taken before scrolling or zooming
  // is out of date afterwards.
  QPoint At(int mx, int my) {
    scn::ClientPoint c = map->View().MapToClient(mx, my);
    return {c.x, c.y};
  }
  // Mouse events straight to the paint box (the windows are not shown).
  void Mouse(QEvent::Type type, QPoint p, Qt::MouseButton button, Qt::MouseButtons held) {
    // As in Qt's own events, held is the state after the event: a press includes its button, a
    // release no longer does.
    QMouseEvent e(type, QPointF(p), map->PaintBox1->mapToGlobal(QPointF(p)), button, held, Qt::NoModifier);
    QApplication::sendEvent(map->PaintBox1, &e);
  }
  void Move(QPoint p, Qt::MouseButtons held = Qt::NoButton) { Mouse(QEvent::MouseMove, p, Qt::NoButton, held); }
  // Begins with a move without a button, as a real pointer would arrive, and passes the halfway
  // point so that the drag has more than one step.
  void Drag(QPoint from, QPoint to) {
    Move(from);
    Mouse(QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton);
    Move((from + to) / 2, Qt::LeftButton);
    Move(to, Qt::LeftButton);
    Mouse(QEvent::MouseButtonRelease, to, Qt::LeftButton, Qt::NoButton);
  }
  // Drops the alpha byte, so results compare with plain 0xRRGGBB values.
  QRgb Pixel(int mx, int my) {
    QPoint p = At(mx, my);
    return map->Picture().pixel(p) & 0xFFFFFF;
  }
  TMapForm* map = nullptr;
};

TEST_F(MapWindowTest, ZoomBarAndLayout) {
  EXPECT_EQ(map->PaintBox1->size(), QSize(600, 480));
  // The values here fit 0.52 + value / 50: 774 gives 16 pixels per cell, or one per map unit, and
  // 0 gives 0.52.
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
  // Links two nodes into a path: a leads on to b, b leads back to a, and -1 marks each open end.
  // SENode holds the path's two end nodes.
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
  // (88, 80) is the middle of the segment from (72, 72) to (104, 88).
  EXPECT_EQ(Pixel(88, 80), 0xFF0000u);
  EXPECT_EQ(doc.Nodes[0].DrawFlags, 1 << scn::BearingSector(scn::Bearing(32, 16)));
  doc.Paths[0] = scn::TScnPath{};
  path(1, 2, 3);
  map->anzeige(0);
  EXPECT_EQ(Pixel(88, 88), 0xFF00FFu);
  // Each end marks the direction towards the other. The directions are opposite, so the bits lie
  // four apart, 3 and 7.
  EXPECT_EQ(doc.Nodes[2].DrawFlags, 1 << 3);
  EXPECT_EQ(doc.Nodes[3].DrawFlags, 1 << 7);
  // Hidden paths still get their marks.
  doc.Nodes[2].DrawFlags = doc.Nodes[3].DrawFlags = 0;
  // True hides the paths, as a pressed button does.
  map->Display().DisplayPaths = true;
  map->anzeige(0);
  EXPECT_NE(Pixel(88, 88), 0xFF00FFu);
  EXPECT_EQ(doc.Nodes[2].DrawFlags, 1 << 3);
  EXPECT_EQ(doc.Nodes[3].DrawFlags, 1 << 7);
}

TEST_F(MapWindowTest, ABrokenPathIsReportedOnceAfterAChange) {
  auto& doc = scn::ScenarioDocument;
  doc.Nodes[0] = {500, 500, 1, 1, 0};
  // The link leads to 4000 and not to the path's end node, which makes the path illegal.
  doc.PathNodes[0] = {0, {4000, -1}};
  scn::SetText(doc.Paths[2].Name, "Bad");
  doc.Paths[2].SENode[0] = 0;
  doc.Paths[2].SENode[1] = 0;
  // Reports the change that makes the next drawing check the paths; the second anzeige has no new
  // change and stays silent.
  scn::NotifyDocument(scn::DocumentEvent::MapChanged);
  boxes.clear();
  map->anzeige(0);
  map->anzeige(0);
  // The fixture joins caption and text with ": ", so "Illegal Path" is the box's caption.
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
  // A group sits at the mean of its units: with the first at 1032 and the other at 1040 that is
  // 1036. The unit's real position is used, as the drag may be off by one through rounding.
  EXPECT_EQ(doc.CombatGroups[0].PositionX, (doc.Units[0].PositionX + 1040) / 2);
  EXPECT_EQ(map->Editor().State().MapMode, 0);
  EXPECT_TRUE(doc.ScenarioChanged);
}

TEST_F(MapWindowTest, StrongpointsAndGroupPlacementThroughTheWidget) {
  auto& doc = scn::ScenarioDocument;
  auto click = [&](QPoint p) {
    Move(p);
    Mouse(QEvent::MouseButtonPress, p, Qt::LeftButton, Qt::LeftButton);
    Mouse(QEvent::MouseButtonRelease, p, Qt::LeftButton, Qt::NoButton);
  };
  Forms().ToolForm->btPreDefPos->click();
  int before = scn::UndoRedoRing().Position();
  click(At(1000, 1000));
  click(At(1000, 960));
  // Two clicks make one strongpoint and one undo step. The ring has ten places, so the difference
  // is taken modulo 10: from 9 to 0 is (0 - 9 + 10) % 10 = 1.
  EXPECT_EQ((scn::UndoRedoRing().Position() - before + 10) % 10, 1);
  const scn::TScnPreDefPos& s = doc.PreDefPos[0];
  // A new strongpoint starts with all three kind bits set, 4 + 2 + 1, and its first node's width
  // repeats that value.
  EXPECT_EQ(s.Type, 7);
  EXPECT_EQ(doc.Nodes[s.Nodes[0]].BelongsTo, 3);
  EXPECT_EQ(doc.Nodes[s.Nodes[0]].Width, 7);
  EXPECT_EQ(doc.Nodes[s.Nodes[1]].BelongsTo, 4);
  // The first nodes were counted before they were taken.
  EXPECT_EQ(Forms().HauptFormular->lbNodeCnt->text(), "Nodes:1");
  // With Shift held a click only centres the view on the point.
  QTest::keyPress(map, Qt::Key_Shift, Qt::ShiftModifier);
  EXPECT_TRUE(map->Editor().State().ShiftHeld);
  click(At(1100, 1000));
  QTest::keyRelease(map, Qt::Key_Shift, Qt::NoModifier);
  EXPECT_FALSE(map->Editor().State().ShiftHeld);
  // 1100 / 16 is cell 68, less 4 is 64.
  EXPECT_EQ(map->ScrollBarX->value(), 1100 / 16 - 4);
  // The click with Shift held did not begin a second strongpoint.
  EXPECT_EQ(doc.PreDefPos[1].Nodes[0], 0);

  // A four-unit group of the "User" formation lands on a circle of 20.
  scn::SetText(doc.CombatGroups[0].Name, "Alpha");
  doc.CombatGroups[0].NrUnits = 4;
  doc.CombatGroups[0].DefaultFormation = scn::UserFormation;
  doc.CombatGroups[0].SpriteIndex = -1;
  scn::TreeGroupNode group;
  group.Slot = 0;
  for (int u = 0; u < 4; ++u) {
    group.Units.push_back({u, "u", 8, 8});
    scn::SetText(doc.Units[u].Name, "PzIVH");
    doc.Units[u].SpriteIndex = -1;
  }
  doc.Tree.GetNationalityNode(0).Groups.push_back(group);
  // Chooses nationality 0, group 0 and no unit. The tree window is left out here, so the button it
  // would enable is enabled by hand.
  scn::CombatGroupTreeSelection() = {0, 0, -1};
  Forms().ToolForm->btPlaceCG->setEnabled(true);
  Forms().ToolForm->btPlaceCG->click();
  scn::ClientPoint centre = map->View().MapToClient(1104, 1008);
  click(QPoint(centre.x, centre.y));
  // Four units share the circle evenly, 360 / 4 = 90 degrees apart, in tree order.
  const int bearings[4] = {0, 90, 180, 270};
  for (int u = 0; u < 4; ++u) {
    double dx = doc.Units[u].PositionX - doc.CombatGroups[0].PositionX;
    double dy = doc.Units[u].PositionY - doc.CombatGroups[0].PositionY;
    EXPECT_NEAR(std::hypot(dx, dy), 20, 1) << u;
    EXPECT_EQ(scn::Bearing(dx, dy), bearings[u]) << u;
  }
  // Placing ends the tool: the button is disabled again and the map returns to mode 0.
  EXPECT_FALSE(Forms().ToolForm->btPlaceCG->isEnabled());
  EXPECT_EQ(map->Editor().State().MapMode, 0);
}

TEST_F(MapWindowTest, StatusBarFollowsThePointerInMetresOrCells) {
  Move(At(80 + 16 * 10, 1000));
  // 240 / 16 is cell 15; counting starts after 4 border cells, which leaves 11, and a cell is 10
  // metres wide: 110.
  EXPECT_EQ(map->StatusPanels[0]->text(), "X: 110.00m");
  map->Display().Meter = false;
  // 80 / 16 - 4 is cell 1. The extra pixel keeps the point clear of the cell's edge.
  Move(At(80, 1000) + QPoint(1, 0));
  EXPECT_EQ(map->StatusPanels[0]->text(), "X: 1");
}

TEST_F(MapWindowTest, TheLandscapeDrawingShowsInTheMap) {
  // A 64 x 64 height map of one height whose colour-table entry is known.
  land::GetDesktopPixelFormat();
  ASSERT_EQ(land::CreateDib(land::HeightMap, 64, 8, 64), 1);
  ASSERT_EQ(land::CreateDib(land::MapViewImage, 1024, 16, 768), 1);
  // The colour table follows 54 bytes of bitmap headers with four bytes an entry, so entry 200
  // starts at 54 + 800 = 854.
  uint8_t* entry = land::HeightMap.header.data() + 54 + 4 * 200;
  entry[0] = 0x20, entry[1] = 0x50, entry[2] = 0xC8;  // blue, green, red
  for (int y = 0; y < 64; ++y) std::fill_n(land::HeightMap.row(y), 64, uint8_t{200});
  Forms().ToolForm->cbHeightMap->setChecked(true);
  map->SetLandscapeSize(64, 64);
  // The middle of the 600 x 480 paint box.
  QRgb centre = map->Picture().pixel(300, 240);
  // The images are global, so they are released before the checks and do not reach later tests.
  land::FreeLandscape();
  land::ResetLandscapeState();
  // The view image has 16 bits a pixel, so colours come back rounded; red and blue are allowed a
  // wider error than green.
  EXPECT_NEAR(qRed(centre), 0xC8, 8);
  EXPECT_NEAR(qGreen(centre), 0x50, 4);
  EXPECT_NEAR(qBlue(centre), 0x20, 8);
  // Without a landscape the map shows plain ground.
  map->anzeige(0);
  EXPECT_NE(map->Picture().pixel(300, 240) & 0xFFFFFF, centre & 0xFFFFFF);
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
  // The mode stays 7, so the change from road to path shows in RoadMode alone.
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
  // cbHeightMap is still on from above, so this press adds the scan and the next clears both; the
  // key does not simply flip each box.
  EXPECT_TRUE(tools.cbDispScan->isChecked());
  QTest::keyClick(Forms().MapForm, Qt::Key_D);
  EXPECT_FALSE(tools.cbDispScan->isChecked());
  EXPECT_FALSE(tools.cbHeightMap->isChecked());
}

TEST_F(PaletteTest, DisplayButtonsHideLayersAndTheSwitchCancelsAChoice) {
  TToolForm& tools = *Forms().ToolForm;
  // Pressed means hidden, so path names are hidden at the start.
  EXPECT_TRUE(tools.DisplayPathName->isChecked());
  EXPECT_FALSE(tools.btPlaceCG->isEnabled());
  EXPECT_FALSE(tools.btIllegalComb->isEnabled());
  tools.DisplayNodes->setChecked(true);
  EXPECT_TRUE(Forms().MapForm->Display().DisplayNodes);
  Forms().MapForm->ChangeMapMode(1);
  // Pretends that object 4 is chosen. Switching between groups and units must drop it, as the
  // index would then be read against the other kind.
  Forms().MapForm->Editor().State().SelectedObject = 1;
  Forms().MapForm->Editor().State().Index = 4;
  tools.GroupUnitSwitch->setChecked(true);
  EXPECT_EQ(Forms().MapForm->Editor().State().MapMode, 0);
  EXPECT_EQ(Forms().MapForm->Editor().State().SelectedObject, 0);
  EXPECT_EQ(Forms().MapForm->Editor().State().Index, -1);
}

}  // namespace
}  // namespace formstest

namespace formstest {
namespace {

// Needs no windows or document, so it runs without the fixture.
TEST(SymbolSheet, LayoutOfTheSheet) {
  QImage sheet;
  PaintSymbolSheet(sheet);
  EXPECT_EQ(sheet.size(), QSize(scn::SymbolSheetWidth, scn::SymbolSheetHeight));
  // Black counts as empty sheet.
  auto lit = [&](int x, int y) { return (sheet.pixel(x, y) & 0xFFFFFF) != 0; };
  // Node symbols stand 9 pixels apart; adding 4 hits the middle of each.
  for (int column : {0, 9, 18, 27, 36}) EXPECT_TRUE(lit(column + 4, scn::NodeSymbolRow + 4)) << column;
  EXPECT_TRUE(lit(7 * 20 + 10, scn::StrongpointSymbolRow + 8));
  // The shaded copy of a symbol is darker than the symbol itself.
  int x = scn::SymbolLeft(3) + 2, y = scn::SymbolTop(3) + 10;
  // The shaded copy lies a fixed distance below its symbol, so the same point is compared in both.
  EXPECT_LT(qGray(sheet.pixel(x, y + scn::ShadedSymbolOffset)), qGray(sheet.pixel(x, y)));
}

}  // namespace
}  // namespace formstest
