/*
 * Feeds mouse and key events to a MapEditor and checks the document, the view and the calls that
 * reach its host. Tests think in map units, and the fixture's helpers turn these into client
 * positions. The editor and the recording host share one MapTransform, so scrolling asked of the
 * host shows up in the view the editor uses. Tests that click a unit or group fill the document,
 * give it symbols and redraw the map before the first mouse event.
 */
#include "editor/document/MapEditing.h"

#include <gtest/gtest.h>

#include <cmath>

#include "editor/document/DocumentEdit.h"
#include "editor/document/tests/MapFixtures.h"

namespace scn::test {
namespace {

// Stands in for the editor window. It notes what the editor asks for, and carries out scrolling
// and zooming on the shared view, which has to outlive it.
class RecordingHost : public MapEditorHost {
 public:
  explicit RecordingHost(MapTransform& view) : view_(view) {}
  void Redraw() override { ++redraws; }
  void CursorChanged(int cursor, bool refresh) override { cursors.push_back(cursor); }
  void ModeChanged(int mode, int roadMode) override { buttons.push_back(ModeButton(mode, roadMode)); }
  void SetScroll(int x, int y) override {
    // Keeps the scroll position from 0 to the map size less 8 cells. With 200 cells the highest
    // value is 192, which the arrow key test expects.
    view_.ScrollX = std::clamp(x, 0, view_.W - 8);
    view_.ScrollY = std::clamp(y, 0, view_.H - 8);
    ++scrolls;
  }
  void SetZoomBar(int position) override { view_.MapZoom = ZoomForBar(position); }
  void GermanTestRun() override { ++germanRuns; }
  bool ScenarioPageShown() const override { return scenarioPage; }
  void LandscapeMouse(LandscapeMouseEvent event, int mode, int mapX, int mapY) override {
    landscape.push_back({event, mode, mapX, mapY});
  }

  struct LandscapeCall {
    LandscapeMouseEvent event;
    int mode, x, y;
    bool operator==(const LandscapeCall&) const = default;
  };
  std::vector<LandscapeCall> landscape;
  int redraws = 0, scrolls = 0, germanRuns = 0;
  bool scenarioPage = true;
  std::vector<int> cursors;
  std::vector<std::string> buttons;

 private:
  MapTransform& view_;
};

// One map unit per pixel in a paint box large enough to show every test's
// symbols: client = map + 1984 on both axes.
MapTransform BigView() {
  // A cell is 16 map units wide, so a zoom of 16 pixels per cell gives one pixel per unit.
  // Positions then pass through the conversion without rounding, and tests can compare exact
  // numbers.
  MapTransform v = View200(16.0f);
  v.ClientW = v.ClientH = 4096;
  return v;
}

class MapEditingTest : public DocumentTest {
 protected:
  void SetUp() override {
    DocumentTest::SetUp();
    ClearScenario();
    // The tree selection and the formation table live outside the fixture, so values set by one
    // test would otherwise reach the next.
    CombatGroupTreeSelection() = {};
    FormationOffsets() = {};
  }
  static ClientPoint At(int mx, int my) { return {mx + 1984, my + 1984}; }
  void Move(int mx, int my) { editor.MouseMove(mx + 1984, my + 1984); }
  // Hover, press, drag in steps, release, click: the events of a drag.
  void Drag(int fromX, int fromY, int toX, int toY) {
    // The press acts on what the pointer is over, so the move has to come first. The drag passes
    // the middle point: from (100, 200) to (300, 200) the editor sees (200, 200) and then the end.
    // The closing click comes even after a drag and centres the view.
    Move(fromX, fromY);
    editor.MouseDown(false, fromX + 1984, fromY + 1984);
    Move((fromX + toX) / 2, (fromY + toY) / 2);
    Move(toX, toY);
    editor.MouseUp();
    editor.Click();
  }
  void ClickAt(int mx, int my) {
    Move(mx, my);
    editor.MouseDown(false, mx + 1984, my + 1984);
    editor.MouseUp();
    editor.Click();
  }
  int Snapshots() const { return snapshotsTaken; }
  void Redraw() {
    // The canvas is thrown away; the call matters for what drawing prepares for the mouse events
    // that follow.
    RecordingCanvas canvas;
    RedrawMap(view, display, editor.Selection(), canvas);
  }

  // The order of these members matters: the host is built from the view, and the editor from the
  // view, the display options and the host.
  MapTransform view = BigView();
  DisplayOptions display;
  RecordingHost host{view};
  MapEditor editor{view, display, host};
  int snapshotsTaken = 0;
  ObserverId observer = 0;
};

// Counts the undo ring's snapshots through its position.
struct SnapshotCounter {
  int start = UndoRedoRing().Position();
  // Adding Slots keeps the difference from going negative once the position has wrapped. The count
  // is taken modulo Slots, so it suits only tests with fewer snapshots than the ring has places.
  int Taken() const { return (UndoRedoRing().Position() - start + UndoRing::Slots) % UndoRing::Slots; }
};

TEST_F(MapEditingTest, ModeTableSetsButtonCursorStatusAndReset) {
  struct Case {
    int mode;
    const char* button;
    int cursor;
    const char* status;
    bool reset;
  };
  const Case cases[] = {{1, "btLookAt", crLookAt1, "Look At", true},
                        {2, "btPlaceCG", crPlaceCG, "Place CombatGroup", false},
                        {3, "btDefineArea", crDefineArea, "Define Area", false},
                        {7, "btDefinePath", crDefinePath1, "Define Path", true},
                        {8, "btSettings", crSettings1, "Define Path", true},  // status unchanged
                        {9, "btPreDefPos", crDefinePos1, "Define Strongpoint", true},
                        {0, "btNothing", crDefault, "", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    // Values no mode sets by itself, so the check at the end of the loop can tell a reset from an
    // index left alone. The cases build on each other: mode 8 keeps the status text that mode 7
    // has just set.
    editor.State().SelectedObject = 4;
    editor.State().Index = 17;
    host.buttons.clear();
    editor.ChangeMapMode(c.mode);
    EXPECT_EQ(editor.State().MapMode, c.mode);
    ASSERT_EQ(host.buttons.size(), 1u);
    EXPECT_EQ(host.buttons[0], c.button);
    EXPECT_EQ(editor.State().Cursor, c.cursor);
    EXPECT_EQ(editor.State().Status[3], c.status);
    EXPECT_EQ(editor.State().Index, c.reset ? -1 : 17);
  }
  // The drag modes change only the mode.
  host.buttons.clear();
  editor.ChangeMapMode(5);
  EXPECT_TRUE(host.buttons.empty());
  EXPECT_EQ(editor.State().Cursor, crDefault);
}

TEST_F(MapEditingTest, DraggingAUnitMovesItAndTheGroupToTheNewMean) {
  AddGroup(0, 0, "Alpha", {0, 1}, "PzIVH", 1000, 1000);  // units at (1016,984), (1032,968)
  GiveSymbols(0);
  display.GroupUnitSwitch = true;  // units shown
  Redraw();
  SnapshotCounter counter;
  Drag(1016, 984, 1048, 984);
  auto& doc = ScenarioDocument;
  EXPECT_EQ(doc.Units[0].PositionX, 1048);
  EXPECT_EQ(doc.Units[0].PositionY, 984);
  // The group follows the mean of its units: (1048 + 1032) / 2 = 1040 and (984 + 968) / 2 = 976.
  EXPECT_EQ(doc.CombatGroups[0].PositionX, (1048 + 1032) / 2);
  EXPECT_EQ(doc.CombatGroups[0].PositionY, (984 + 968) / 2);
  EXPECT_EQ(doc.MapSprites[doc.CombatGroups[0].SpriteIndex].X, (1048 + 1032) / 2);
  EXPECT_EQ(doc.MapSprites[doc.Units[0].SpriteIndex].X, 1048);
  EXPECT_EQ(editor.State().MapMode, 0);
  EXPECT_TRUE(doc.ScenarioChanged);
  EXPECT_EQ(counter.Taken(), 1);
  // The drag's click centres the view on the drop point.
  EXPECT_EQ(view.ScrollX, 1048 / 16 - 4);
}

TEST_F(MapEditingTest, DraggingAGroupMovesEveryUnitAlike) {
  AddGroup(0, 0, "Alpha", {0, 1, 2}, "PzIVH", 1000, 1000);
  auto& units = ScenarioDocument.Units;
  units[0].PositionX = 990, units[0].PositionY = 1000;
  units[1].PositionX = 1010, units[1].PositionY = 1000;
  units[2].PositionX = 1000, units[2].PositionY = 1030;
  GiveSymbols(0);
  Redraw();
  Drag(1000, 1000, 1100, 950);
  // The units move so that their mean lands on the pointer. It starts at (1000, 1010), not at the
  // group's (1000, 1000), so the shift is (100, -60): y goes from 1000 to 940 and from 1030 to
  // 970.
  const int wantX[] = {1090, 1110, 1100}, wantY[] = {940, 940, 970};
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(units[i].PositionX, wantX[i]) << i;
    EXPECT_EQ(units[i].PositionY, wantY[i]) << i;
    EXPECT_EQ(ScenarioDocument.MapSprites[units[i].SpriteIndex].X, wantX[i]);
  }
  EXPECT_EQ(ScenarioDocument.CombatGroups[0].PositionX, 1100);
}

TEST_F(MapEditingTest, ShiftAtMouseUpKeepsTheDragModeAndStopsDragging) {
  AddGroup(0, 0, "Alpha", {0}, "PzIVH", 1000, 1000);
  GiveSymbols(0);
  Redraw();
  Move(1000, 1000);
  editor.MouseDown(false, At(1000, 1000).x, At(1000, 1000).y);
  // 0x10 is the Shift key. Held at the release, it leaves the editor in the group drag mode 6, yet
  // the next move must not carry the group along.
  editor.KeyDown(0x10, true);
  editor.MouseUp();
  EXPECT_EQ(editor.State().MapMode, 6);
  Move(1200, 1200);
  EXPECT_EQ(ScenarioDocument.CombatGroups[0].PositionX, 1000);
}

TEST_F(MapEditingTest, PlacingAUserFormationGroupPutsItsUnitsOnACircle) {
  AddGroup(0, 0, "Alpha", {0, 1, 2, 3}, "PzIVH");
  auto& g = ScenarioDocument.CombatGroups[0];
  g.NrUnits = 4;
  g.FirstUnitSlot = 0;
  g.DefaultFormation = UserFormation;
  g.SpriteIndex = -1;
  // -1 means no symbol yet, so placing the group has to create one for each unit.
  for (int u = 0; u < 4; ++u) ScenarioDocument.Units[u].SpriteIndex = -1;
  // Nationality 0, its first group, and -1 for no unit. Placing works on a selected group only;
  // with a unit selected nothing happens.
  CombatGroupTreeSelection() = {0, 0, -1};
  editor.ChangeMapMode(2);
  SnapshotCounter counter;
  ClickAt(1600, 1600);
  EXPECT_EQ(g.PositionX, 1600);
  EXPECT_EQ(g.PositionY, 1600);
  const double angles[] = {0, 90, 180, 270};
  for (int u = 0; u < 4; ++u) {
    const TUnits& unit = ScenarioDocument.Units[u];
    double dx = unit.PositionX - 1600, dy = unit.PositionY - 1600;
    // Four units stand 360 / 4 = 90 degrees apart on a radius of 20. The tolerance of 1 allows for
    // whole-number positions.
    EXPECT_NEAR(std::hypot(dx, dy), 20, 1) << u;
    EXPECT_EQ(Bearing(dx, dy), angles[u]) << u;
    ASSERT_GE(unit.SpriteIndex, 0);
    EXPECT_EQ(ScenarioDocument.MapSprites[unit.SpriteIndex].X, unit.PositionX);
  }
  EXPECT_EQ(ScenarioDocument.Tree.GetNationalityNode(0).Groups[0].Image, 7);
  EXPECT_EQ(editor.State().MapMode, 0);
  EXPECT_EQ(counter.Taken(), 1);
}

TEST_F(MapEditingTest, FormationTurnsWithTheLookAtPoint) {
  AddGroup(0, 0, "Alpha", {0, 1}, "PzIVH", 1600, 1600);
  auto& g = ScenarioDocument.CombatGroups[0];
  g.NrUnits = 2;
  g.FirstUnitSlot = 0;
  g.DefaultFormation = 2;
  // The first eight numbers are the x offsets by unit and the next eight the y offsets. Unit 0 has
  // (10, 20), so at 1600 it goes to (1610, 1620) as stored and to (1590, 1580) when turned by 180
  // degrees.
  FormationOffsets()[2] = {10, -10, 0, 0, 0, 0, 0, 0, 20, 20, 0, 0, 0, 0, 0, 0};
  struct Case {
    int lookX, lookY;  // -1: no look-at node
    int unit0X, unit0Y;
  };
  // No look-at point: turned by 180 degrees; look-at due north: as stored.
  const Case cases[] = {{-1, -1, 1600 - 10, 1600 - 20}, {1600, 1000, 1600 + 10, 1600 + 20}};
  for (const Case& c : cases) {
    g.LookAtNode = -1;
    if (c.lookX >= 0) g.LookAtNode = PutNode(40, c.lookX, c.lookY, 6);
    editor.PlaceCombatGroupFormation(0);
    EXPECT_NEAR(ScenarioDocument.Units[0].PositionX, c.unit0X, 1);
    EXPECT_NEAR(ScenarioDocument.Units[0].PositionY, c.unit0Y, 1);
  }
  // Out-of-range formations leave the units where they are.
  g.DefaultFormation = 12;
  ScenarioDocument.Units[0].PositionX = 5;
  editor.PlaceCombatGroupFormation(0);
  EXPECT_EQ(ScenarioDocument.Units[0].PositionX, 5);
}

TEST_F(MapEditingTest, GroupWithoutUnitsGetsOnlyItsSymbol) {
  AddGroup(0, 0, "Empty", {}, "PzIVH");
  ScenarioDocument.CombatGroups[0].SpriteIndex = -1;
  CombatGroupTreeSelection() = {0, 0, -1};
  editor.ChangeMapMode(2);
  ClickAt(900, 900);
  EXPECT_EQ(ScenarioDocument.CombatGroups[0].PositionX, 900);
  EXPECT_GE(ScenarioDocument.CombatGroups[0].SpriteIndex, 0);
  // A unit node selected instead of a group: nothing is placed.
  AddGroup(1, 0, "Bravo", {5}, "PzIVH");
  CombatGroupTreeSelection() = {0, 1, 0};
  editor.ChangeMapMode(2);
  ClickAt(700, 700);
  EXPECT_EQ(ScenarioDocument.CombatGroups[1].PositionX, 0);
}

TEST_F(MapEditingTest, RoadRubberBandBendsToEightDirections) {
  struct Case {
    int dx, dy;  // cells
    MapPoint end;
  };
  const MapPoint s{1016, 1016};  // the centre of cell 63
  // A road end bends to a straight line when one side is much shorter, as with 7 and 2 cells, and
  // to a diagonal when the sides are closer, as with 5 and 2. The longer side sets the length: 5 *
  // 16 = 80 on both axes.
  const Case cases[] = {{7, 2, {s.x + 112, s.y}},  {5, 2, {s.x + 80, s.y + 80}},
                        {2, 7, {s.x, s.y + 112}},  {-5, -2, {s.x - 80, s.y - 80}},
                        {-2, 5, {s.x - 80, s.y + 80}}, {0, 0, s}};
  for (const Case& c : cases)
    EXPECT_EQ(BendRoadEnd(s, {s.x + 16 * c.dx, s.y + 16 * c.dy}), c.end) << c.dx << "," << c.dy;

  // Through the machine: a road being drawn from a cell centre.
  editor.KeyDown('R', false);
  // Puts the editor in the state of a road whose first point is set, without the clicks that lead
  // there.
  editor.State().SelectedObject = 5;
  editor.State().Index = 0;
  editor.State().LineStart = s;
  // The pointer at (1131, 1043) lies in the cell centred on (1128, 1048), which is 7 and 2 cells
  // from the start. Bending then flattens the line to y 1016.
  Move(s.x + 16 * 7 + 3, s.y + 16 * 2 - 5);  // moved to its cell centre first
  EXPECT_EQ(editor.State().LineEnd, (MapPoint{s.x + 112, s.y}));
  Move(s.x + 16 * 5, s.y + 16 * 2);
  EXPECT_EQ(editor.State().LineEnd, (MapPoint{s.x + 80, s.y + 80}));
  // A path is not bent.
  editor.State().RoadMode = 0;
  Move(s.x + 37, s.y + 11);
  EXPECT_EQ(editor.State().LineEnd, (MapPoint{s.x + 37, s.y + 11}));
}

TEST_F(MapEditingTest, ModeKeysFollowThePalettePage) {
  struct Case {
    int key;
    int mode, roadMode;
  };
  // The keys run in this order on one editor. The second S switches mode 8 off again, and the road
  // mode set by R stays at 1 through the keys after it.
  const Case cases[] = {{'P', 7, 0}, {'R', 7, 1}, {'S', 8, 1}, {'S', 0, 1}, {'A', 3, 1}, {'N', 0, 1}};
  for (const Case& c : cases) {
    editor.KeyDown(c.key, false);
    EXPECT_EQ(editor.State().MapMode, c.mode) << char(c.key);
    EXPECT_EQ(editor.State().RoadMode, c.roadMode) << char(c.key);
  }
  host.scenarioPage = false;
  editor.KeyDown('P', false);
  EXPECT_EQ(editor.State().MapMode, 0);
  editor.KeyDown('G', false);
  EXPECT_EQ(host.germanRuns, 0);
  // G starts the test run only together with Shift, and does so while the other palette page is
  // shown.
  editor.KeyDown('G', true);
  EXPECT_EQ(host.germanRuns, 1);
}

// The landscape modes and the right button go to the landscape core with the
// pointer's map position; the scenario's own modes send nothing.
TEST_F(MapEditingTest, LandscapeModesAndTheRightButtonReachTheLandscapeCore) {
  using E = LandscapeMouseEvent;
  using Call = RecordingHost::LandscapeCall;
  editor.ChangeMapMode(10);
  Drag(100, 200, 300, 200);
  editor.ChangeMapMode(14);
  ClickAt(80, 96);
  editor.ChangeMapMode(0);
  Move(64, 80);
  editor.MouseDown(true, At(64, 80).x, At(64, 80).y);
  ClickAt(300, 300);
  // Mode 10 gets press, moves and release but not the closing click, and no move before the press.
  // Mode 14 gets the click alone. The last click at (300, 300) happens in mode 0 and leaves no
  // entry.
  const std::vector<Call> expected = {
      {E::Down, 10, 100, 200}, {E::Move, 10, 200, 200}, {E::Move, 10, 300, 200}, {E::Up, 10, 300, 200},
      {E::Click, 14, 80, 96},  {E::RightButton, 0, 64, 80}};
  EXPECT_EQ(host.landscape, expected);
}

TEST_F(MapEditingTest, ArrowAndDigitKeysScrollAndZoom) {
  // Assigns into the object that the editor and the host already refer to, so both work with the
  // new view at once.
  view = View200(1.0f, 100, 100);
  editor.KeyDown(VK_RIGHT, false);
  EXPECT_EQ(view.ScrollX, 192);  // 100 + 640 / 3, held in the bar's range
  editor.KeyDown(VK_UP, false);
  EXPECT_EQ(view.ScrollY, 0);
  editor.KeyDown('9', false);
  EXPECT_FLOAT_EQ(view.MapZoom, ZoomForBar(1600));
  editor.KeyDown('1', false);
  EXPECT_FLOAT_EQ(view.MapZoom, 0.52f);
}

TEST_F(MapEditingTest, TwoStrongpointClicksMakeOneStrongpointAndOneSnapshot) {
  editor.ChangeMapMode(9);
  SnapshotCounter counter;
  ClickAt(1000, 1000);
  EXPECT_EQ(editor.State().SelectedObject, 6);
  EXPECT_EQ(editor.State().Cursor, crDefinePos2);
  ClickAt(1000, 900);
  const auto& doc = ScenarioDocument;
  const TScnPreDefPos& s = doc.PreDefPos[0];
  EXPECT_EQ(s.Type, 7);
  // Nothing is stored at the first click. The second one takes both nodes: the direction node gets
  // free slot 0 and the position node slot 1, which holds the first click's place and the type as
  // its width.
  ASSERT_EQ(s.Nodes[1], 0);
  ASSERT_EQ(s.Nodes[0], 1);
  EXPECT_EQ(doc.Nodes[1].BelongsTo, 3);
  EXPECT_EQ(doc.Nodes[1].Width, 7);
  EXPECT_EQ(doc.Nodes[1].X, 1000);
  EXPECT_EQ(doc.Nodes[1].Y, 1000);
  EXPECT_EQ(doc.Nodes[0].BelongsTo, 4);
  EXPECT_EQ(doc.Nodes[0].Y, 900);
  EXPECT_EQ(counter.Taken(), 1);
  EXPECT_EQ(editor.State().SelectedObject, 0);

  // With Shift held a click only centres.
  editor.KeyDown(0x10, true);
  ClickAt(2000, 2000);
  EXPECT_EQ(view.ScrollX, 2000 / 16 - 4);
  EXPECT_EQ(editor.State().SelectedObject, 0);
  EXPECT_EQ(doc.PreDefPos[1].Nodes[0], 0);
  EXPECT_EQ(counter.Taken(), 1);
}

TEST_F(MapEditingTest, FullTablesStopTheToolsWithoutAChange) {
  // A strongpoint needs two nodes. With one left, the second click must give up without keeping
  // that last node.
  for (int n = 0; n < MaxNodes - 1; ++n) PutNode(n, 100, 100, 1);  // one node left
  editor.ChangeMapMode(9);
  ClickAt(1000, 1000);
  boxes.clear();
  ClickAt(1000, 900);
  EXPECT_EQ(ScenarioDocument.PreDefPos[0].Nodes[1], 0);
  EXPECT_EQ(ScenarioDocument.Nodes[MaxNodes - 1].X, 0);
  EXPECT_TRUE(SawBox("less than 16 Nodes available", "function: TMapForm.GetFreeNode"));
}

TEST_F(MapEditingTest, LookAtPointForAUnitAndTheNodeCounter) {
  AddGroup(0, 0, "Alpha", {0, 1}, "PzIVH", 1000, 1000);
  GiveSymbols(0);
  display.GroupUnitSwitch = true;
  Redraw();
  ScenarioDocument.Units[1].LookAtNode = 55;  // already has one
  editor.ChangeMapMode(1);
  // A unit that already has a look-at node cannot be chosen, so the index stays at -1 and the tool
  // waits for another click.
  ClickAt(1032, 968);  // unit 1: nothing happens
  EXPECT_EQ(editor.State().Index, -1);
  ClickAt(1016, 984);  // unit 0 chosen
  EXPECT_EQ(editor.State().SelectedObject, 1);
  EXPECT_EQ(editor.State().Cursor, crLookAt2);
  SnapshotCounter counter;
  ClickAt(1300, 700);
  EXPECT_EQ(ScenarioDocument.Units[0].LookAtNode, 0);
  EXPECT_EQ(ScenarioDocument.Nodes[0].BelongsTo, 5);
  EXPECT_EQ(ScenarioDocument.Nodes[0].X, 1300);
  EXPECT_EQ(ScenarioDocument.NodeCounterText, "Nodes:1");  // counted before the node is taken
  EXPECT_TRUE(ScenarioDocument.ScenarioChanged);
  EXPECT_EQ(counter.Taken(), 0);  // look-at points take no snapshot
  EXPECT_EQ(editor.State().Index, -1);
}

TEST_F(MapEditingTest, TheNodeAt2032WarnsAndIsGivenOut) {
  // Fills the slots 0 to 2031, so 2032 is the next free one. The message is only a warning here:
  // the node is still handed out.
  for (int n = 0; n < 2032; ++n) PutNode(n, 100, 100, 1);
  AddGroup(0, 0, "Alpha", {0}, "PzIVH", 1000, 1000);
  GiveSymbols(0);
  Redraw();
  editor.ChangeMapMode(1);
  ClickAt(1000, 1000);
  boxes.clear();
  ClickAt(1200, 1200);
  EXPECT_EQ(ScenarioDocument.CombatGroups[0].LookAtNode, 2032);
  EXPECT_TRUE(SawBox("less than 16 Nodes available"));
}

TEST_F(MapEditingTest, MovingARoadNodeSnapsToItsCellAndEndsInModeZero) {
  PutNode(3, 1000, 1000, 7);
  SnapshotCounter counter;
  Move(1000, 1000);
  EXPECT_EQ(editor.State().HoverNode, 3);
  EXPECT_EQ(editor.State().Cursor, crMoveNode);
  editor.MouseDown(false, At(1000, 1000).x, At(1000, 1000).y);
  EXPECT_EQ(editor.State().MapMode, 4);
  Move(1205, 1190);
  editor.MouseUp();
  // Road nodes sit on cell centres: 1205 lies in the cell from 1200 to 1215 with centre 1208, and
  // 1190 in the one from 1184 to 1199 with centre 1192.
  EXPECT_EQ(ScenarioDocument.Nodes[3].X, 1208);
  EXPECT_EQ(ScenarioDocument.Nodes[3].Y, 1192);
  EXPECT_EQ(editor.State().MapMode, 0);
  EXPECT_EQ(counter.Taken(), 1);
  // Sent apart from the release, because it is the click that centres the view: 1205 / 16 - 4 =
  // 71.
  editor.Click();
  EXPECT_EQ(view.ScrollX, 1205 / 16 - 4);
}

}  // namespace
}  // namespace scn::test
