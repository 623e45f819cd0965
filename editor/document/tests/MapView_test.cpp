/*
 * Checks what a map redraw paints and writes back, together with the coordinate transform,
 * bearings, hit tests and status texts around it. The drawing tests put nodes, paths, groups or
 * areas into the global ScenarioDocument, redraw into a RecordingCanvas and compare the recorded
 * calls, so no pixels are involved. Most expected numbers follow from View200: at zoom 1 a pixel
 * covers 16 map units, at zoom 16 it covers one, and map position 64 lies in the middle of the
 * window at scroll 0. Order matters for symbols, because their hit test depends on what the
 * previous redraw left visible.
 */
#include "editor/document/MapView.h"

#include <gtest/gtest.h>

#include "editor/document/tests/MapFixtures.h"

namespace scn::test {
namespace {

class MapViewTest : public DocumentTest {
 protected:
  // The base set-up runs first and the scenario is emptied after it, so the slot numbers written
  // in the tests start out free.
  void SetUp() override {
    DocumentTest::SetUp();
    ClearScenario();
  }
  // Draws with an empty selection. The canvas is replaced before drawing because it only appends;
  // without that, a second Draw in one test would still hold the first one's records.
  RedrawReport Draw(const MapTransform& view, const DisplayOptions& display = {}) {
    canvas = RecordingCanvas{};
    return RedrawMap(view, display, {}, canvas);
  }
  RecordingCanvas canvas;
};

TEST_F(MapViewTest, CentreOfTheLandscapeAtScrollZeroWithGreyToItsLeft) {
  MapTransform view = View200();
  // Scroll 0 puts map position 64 at the window centre, which is 640 / 2 and 480 / 2.
  EXPECT_EQ(view.MapToClient(64, 64), (ClientPoint{320, 240}));
  Draw(view);
  ASSERT_FALSE(canvas.fills.empty());
  EXPECT_EQ(canvas.fills.front().second, BorderGrey);
  // The grey fill comes first and covers the whole window; the landscape is then painted over part
  // of it.
  EXPECT_EQ(canvas.fills.front().first, (ClientRect{0, 0, 640, 480}));
  // The landscape starts at the centre: everything left of it stays grey.
  EXPECT_EQ(canvas.landscapeDest.x, 320);
  EXPECT_EQ(canvas.landscapeSource.x, 0);
}

TEST_F(MapViewTest, LandscapeFillingTheWindowLeavesNoBorder) {
  // At 4 pixels per cell the window shows 640 / 4 = 160 by 480 / 4 = 120 cells. Around cell 96
  // that is 16 to 176 across and 36 to 156 down, all inside the 200 cells, so no border is needed.
  MapTransform view = View200(4.0f, 96, 96);
  Draw(view);
  EXPECT_TRUE(canvas.fills.empty());
  EXPECT_EQ(canvas.landscapeDest, (ClientRect{0, 0, 640, 480}));
  // 80 cells either side of cell 96, in map units.
  EXPECT_EQ(canvas.landscapeSource, (ClientRect{16 * 16, 36 * 16, 160 * 16, 120 * 16}));
}

TEST_F(MapViewTest, ClientToMapStaysInsideTheShownLandscape) {
  struct Case {
    float zoom;
    int sx, sy, cx, cy;
  };
  // Points far outside the window, and window corners that look past the landscape at very small
  // and very large zooms, must be clamped. Only the last case lies well inside: the window centre
  // at scroll 100 is 64 + 100 * 16 = 1664.
  const Case cases[] = {{1, 0, 0, -100000, -100000}, {1, 0, 0, 100000, 100000},
                        {0.52f, 192, 192, 639, 479}, {64.02f, 0, 0, 0, 0},
                        {64.02f, 192, 0, 639, 479},  {1, 100, 100, 320, 240}};
  for (const Case& c : cases) {
    MapPoint m = View200(c.zoom, c.sx, c.sy).ClientToMap(c.cx, c.cy);
    SCOPED_TRACE(c.cx);
    EXPECT_GE(m.x, 64);
    // The range is 64 to 16 * 200 - 80 = 3120 on both axes, whatever the zoom or scroll.
    EXPECT_LE(m.x, 16 * 200 - 80);
    EXPECT_GE(m.y, 64);
    EXPECT_LE(m.y, 16 * 200 - 80);
  }
  // Inside the landscape the two transforms undo each other at one unit per pixel.
  MapTransform fine = View200(16.0f, 10, 10);
  // 64 + 160 is the position at the window centre for scroll 10. A round trip is exact here
  // because at zoom 16 no fraction of a pixel is lost; at zoom 1 up to 16 units share one pixel.
  for (int m : {64 + 160, 500, 777})
    EXPECT_EQ(fine.ClientToMap(fine.MapToClient(m, m).x, fine.MapToClient(m, m).y), (MapPoint{m, m}));
}

TEST_F(MapViewTest, MapToClientRoundsHalfToEven) {
  // 8 map units at zoom 1 are half a pixel: 0.5 rounds to 0, 1.5 to 2.
  MapTransform view = View200();
  EXPECT_EQ(view.MapToClient(72, 64).x, 320);
  EXPECT_EQ(view.MapToClient(88, 64).x, 322);
  // (56 - 64) / 16 is -0.5, which also goes to the even side, so 56 and 72 land on the same pixel.
  EXPECT_EQ(view.MapToClient(56, 64).x, 320);
}

TEST_F(MapViewTest, BearingsOfTheCompass) {
  struct Case {
    int dx, dy, bearing;
  };
  // Bearings run clockwise from north with y growing downwards, so 0, -1 is north. Two cases need
  // care: a zero vector gives 180, and -1, -1000 is about 359.9 degrees, which rounds to 360 and
  // must wrap to 0 to stay within 0 to 359.
  const Case cases[] = {{0, -1, 0},   {1, 0, 90},   {0, 1, 180},  {-1, 0, 270},
                        {0, 0, 180},  {1, -1, 45},  {1, 1, 135},  {-1, 1, 225},
                        {-1, -1, 315}, {-1, -1000, 0}};
  for (const Case& c : cases) EXPECT_EQ(Bearing(c.dx, c.dy), c.bearing) << c.dx << "," << c.dy;
  EXPECT_NEAR(MapSin()[90], 1.0f, 1e-6);
  // The cosine table is negated so that it can serve as a client y offset: bearing 0 gives -1,
  // which is up.
  EXPECT_NEAR(MapNegCos()[0], -1.0f, 1e-6);
  EXPECT_NEAR(MapNegCos()[180], 1.0f, 1e-6);
}

TEST_F(MapViewTest, RoadPieceTableHoldsTheTwentyOnePieces) {
  const auto& table = RoadPieceTable();
  int pieces = 0;
  // Entries of 0xFF mean no piece; the comparison adds 1 for the others.
  for (uint8_t v : table) pieces += v != 0xFF;
  EXPECT_EQ(pieces, 21);
  EXPECT_EQ(table[20], 0);
  EXPECT_EQ(table[85], 10);
  EXPECT_EQ(table[34], 23);
  EXPECT_EQ(table[0], 0xFF);
  EXPECT_EQ(table[255], 0xFF);
}

TEST_F(MapViewTest, NodeHitTestToleranceAndTies) {
  MapTransform view = View200();  // 16 map units per pixel
  PutNode(5, 64 + 16 * 8, 64, 1);   // 8 px right of the centre
  PutNode(9, 64, 64 + 16 * 7, 1);   // 7 px below
  PutNode(12, 64, 64 - 16 * 7, 1);  // 7 px above: a tie, the lower index wins
  // At 64 / 16 = 4 pixels from the centre this node is nearer than the others and has the lowest
  // index, so nothing but its Y of 0 keeps it from being found.
  PutNode(2, 64, 0, 1);             // Y 0: a free node, never found
  EXPECT_EQ(GetNodeAtXY(view, 320, 240), 9);
  EXPECT_EQ(GetNodeAtXY(view, 320 + 8, 240), 5);
  // With both 7-pixel nodes gone, the search from the centre has only node 5 left within reach,
  // and 8 pixels is already too far.
  ScenarioDocument.Nodes[9] = TScnNode{};
  ScenarioDocument.Nodes[12] = TScnNode{};
  EXPECT_EQ(GetNodeAtXY(view, 320, 240), -1);  // node 5 is 8 px away
}

TEST_F(MapViewTest, StatusTextsInMetresAndCells) {
  struct Case {
    int m;
    bool meter;
    const char* x;
    const char* y;
  };
  // Both forms count from 64. A cell of 16 units is 10 m, so a unit is 0.625 m: 71 gives 7 * 0.625
  // = 4.375, shown as 4.38. Cells are cut, not rounded: (3119 - 64) / 16 = 190.9 gives 190.
  const Case cases[] = {{80, true, "X: 10.00m", "Y: 10.00m"},
                        {80, false, "X: 1", "Y: 1"},
                        {64, true, "X: 0.00m", "Y: 0.00m"},
                        {71, true, "X: 4.38m", "Y: 4.38m"},
                        {3119, false, "X: 190", "Y: 190"}};
  for (const Case& c : cases) {
    EXPECT_EQ(StatusX(c.m, c.meter), c.x);
    EXPECT_EQ(StatusY(c.m, c.meter), c.y);
  }
}

TEST_F(MapViewTest, RoadSegmentColoursAndDrawFlags) {
  PutNode(0, 72, 72, 7);
  PutNode(1, 104, 88, 7);
  PutNode(2, 200, 300, 7);
  PutNode(3, 232, 332, 7);
  PutPath(0, "Road 0", 1, {0, 1}, {0, 1});  // 32 right, 16 down: bent
  PutPath(1, "Road 1", 1, {2, 3}, {2, 3});  // 45 degrees
  MapTransform view = View200(16.0f);       // one map unit per pixel
  for (bool hidden : {false, true}) {
    SCOPED_TRACE(hidden);
    DisplayOptions display;
    // The switch works in reverse: true hides the paths.
    display.DisplayPaths = hidden;
    Draw(view, display);
    const auto& nodes = ScenarioDocument.Nodes;
    // DrawFlags is a bit set of the 45-degree sectors in which a road leaves the node. It is
    // checked in both passes because the redraw must set it even when the lines are hidden.
    EXPECT_EQ(nodes[0].DrawFlags, 1 << BearingSector(Bearing(32, 16)));
    // From node 2 the road runs 32 right and 32 down, bearing 135, sector 3. Seen from node 3 it
    // is the opposite bearing, 315, sector 7.
    EXPECT_EQ(nodes[2].DrawFlags, 1 << 3);
    EXPECT_EQ(nodes[3].DrawFlags, 1 << 7);
    ClientPoint a = view.MapToClient(72, 72), b = view.MapToClient(104, 88);
    ClientPoint c = view.MapToClient(200, 300), d = view.MapToClient(232, 332);
    // A road section is red unless it runs along one of the eight compass directions; 32 by 16
    // does not.
    EXPECT_EQ(canvas.HasLine(a.x, a.y, b.x, b.y, RoadBentRed), !hidden);
    EXPECT_EQ(canvas.HasLine(c.x, c.y, d.x, d.y, PathCentre), !hidden);
    if (hidden) {
      EXPECT_TRUE(canvas.lines.empty());
    }
  }
  EXPECT_EQ(SegmentColour(1, 0, 128), PathCentre);
  EXPECT_EQ(SegmentColour(0, 32, 16), PathCentre);  // paths are never red
}

TEST_F(MapViewTest, PathWidthBandAndNameAlongTheSegment) {
  PutNode(0, 1000, 1000, 1, 2);
  PutNode(1, 1000, 1200, 1, 2);  // due south
  PutPath(4, "South", 0, {10, 11}, {0, 1});
  MapTransform view = View200(16.0f);
  DisplayOptions display;
  // False shows the name, as this switch is also reversed.
  display.DisplayPathName = false;
  Draw(view, display);
  // Width 2: 16 map units either side, to the west and east of a north-south line.
  ClientPoint a = view.MapToClient(1000 - 16, 1000), b = view.MapToClient(1000 - 16, 1200);
  ClientPoint a2 = view.MapToClient(1000 + 16, 1000), b2 = view.MapToClient(1000 + 16, 1200);
  bool west = canvas.HasLine(a.x, a.y, b.x, b.y, PathEdgeGrey);
  bool east = canvas.HasLine(a2.x, a2.y, b2.x, b2.y, PathEdgeGrey);
  EXPECT_TRUE(west && east);
  ASSERT_EQ(canvas.texts, std::vector<std::string>{"South"});
  // The text angle is not the bearing: the section runs at 180, while its name is drawn at 270.
  EXPECT_EQ(canvas.angles[0], 270);
}

TEST_F(MapViewTest, BrokenAndCyclicPathsAreReportedAndDrawnToTheBreak) {
  PutNode(0, 100, 100, 1);
  PutNode(1, 200, 100, 1);
  PutNode(2, 300, 100, 1);
  PutPath(3, "Broken", 0, {0, 1, 2}, {0, 1, 2});
  // The redraw must test a link against the table size before following it. The report lists paths
  // by slot, hence Broken before Loop.
  ScenarioDocument.PathNodes[1].NPNode[0] = 4000;  // outside the table
  PutPath(5, "Loop", 0, {6, 7}, {0, 1});
  ScenarioDocument.PathNodes[7].NPNode[0] = 6;     // a cycle that never ends
  PutPath(8, "Fine", 0, {9, 10}, {1, 2});
  RedrawReport report = Draw(View200(16.0f));
  EXPECT_EQ(report.IllegalPaths, (std::vector<std::string>{"Path(3):Broken", "Path(5):Loop"}));
  MapTransform view = View200(16.0f);
  ClientPoint a = view.MapToClient(100, 100), b = view.MapToClient(200, 100);
  EXPECT_TRUE(canvas.HasLine(a.x, a.y, b.x, b.y, PathCentre));  // up to the break
}

TEST_F(MapViewTest, ClosedPathDrawsItsClosingSegment) {
  PutNode(0, 100, 100, 1);
  PutNode(1, 200, 100, 1);
  PutNode(2, 200, 200, 1);
  PutPath(0, "Ring", 0, {0, 1, 2}, {0, 1, 2});
  // In the last node's forward link, -2 means that the path returns to its first node, where -1
  // would end it. The first node's back link is still -1 here, and the path is not reported for
  // that.
  ScenarioDocument.PathNodes[2].NPNode[0] = -2;
  MapTransform view = View200(16.0f);
  RedrawReport report = Draw(view);
  EXPECT_TRUE(report.IllegalPaths.empty());
  ClientPoint c = view.MapToClient(200, 200), a = view.MapToClient(100, 100);
  EXPECT_TRUE(canvas.HasLine(c.x, c.y, a.x, a.y, PathCentre));
}

TEST_F(MapViewTest, SymbolsFollowSwitchVariationAndSelection) {
  AddGroup(0, 0, "Alpha", {0, 1}, "PzIVH", 1000, 1000);
  AddGroup(1, 0, "Bravo", {2}, "PzIVH", 1200, 1000);
  // Bravo is absent from variation 1, so it is drawn with the shaded symbol; Alpha keeps its
  // flags.
  ScenarioDocument.CombatGroups[1].Variation[1] = 0;
  GiveSymbols(0);
  GiveSymbols(1);
  MapTransform view = View200(4.0f, 60, 60);
  DisplayOptions display;
  display.StartVariation = 1;  // "B"
  MapSelection selection{2, ScenarioDocument.CombatGroups[0].SpriteIndex};
  // Calls RedrawMap directly because Draw passes no selection, so the canvas has to be cleared by
  // hand.
  canvas = RecordingCanvas{};
  RedrawMap(view, display, selection, canvas);
  // Groups only (switch up): Alpha inverted as selected, Bravo shaded.
  ASSERT_EQ(canvas.symbols.size(), 2u);
  EXPECT_TRUE(canvas.symbols[0].invert);
  EXPECT_EQ(canvas.symbols[0].source.y, 23);
  EXPECT_FALSE(canvas.symbols[1].invert);
  EXPECT_EQ(canvas.symbols[1].source.y, 23 + ShadedSymbolOffset);
  // The hit test sees only what was drawn.
  ClientPoint alpha = view.MapToClient(1000, 1000);
  // The symbol is 22 wide and centred on its position, so it reaches 11 pixels to the side and the
  // twelfth misses.
  EXPECT_EQ(SpriteAtXY(view, display, alpha.x + 11, alpha.y), ScenarioDocument.CombatGroups[0].SpriteIndex);
  EXPECT_EQ(SpriteAtXY(view, display, alpha.x + 12, alpha.y), -1);
  EXPECT_EQ(ScenarioDocument.MapSprites[ScenarioDocument.Units[0].SpriteIndex].Visible, 0);
  // The switch is flipped without a redraw. Groups no longer count under it, and the units were
  // not visible in the last redraw, so nothing is hit.
  display.DisplayGroupsUnits = true;
  EXPECT_EQ(SpriteAtXY(view, display, alpha.x, alpha.y), -1);
}

TEST_F(MapViewTest, LookDirectionsOnlyForValidLookAtNodes) {
  AddGroup(0, 0, "Alpha", {0, 1}, "PzIVH", 1000, 1000);
  auto& units = ScenarioDocument.Units;
  // 50 units due east of the unit, hence the bearing of 90 below.
  PutNode(20, units[0].PositionX + 50, units[0].PositionY, 5);
  units[0].LookAtNode = 20;
  units[1].LookAngle = 33;  // -1: keeps its angle
  units[1].LookAtNode = -1;
  ScenarioDocument.CombatGroups[0].LookAtNode = 9999;  // outside the table
  ScenarioDocument.CombatGroups[0].LookAngle = 12;
  UpdateLookDirections();
  EXPECT_EQ(units[0].LookAngle, 90);
  EXPECT_EQ(units[1].LookAngle, 33);
  EXPECT_EQ(ScenarioDocument.CombatGroups[0].LookAngle, 12);
}

TEST_F(MapViewTest, GroupCentreIsTheTruncatedMeanOfItsUnits) {
  AddGroup(3, 0, "Alpha", {4, 5, 6}, "PzIVH");
  auto& units = ScenarioDocument.Units;
  units[4].PositionX = 100, units[4].PositionY = 10;
  units[5].PositionX = 101, units[5].PositionY = 11;
  units[6].PositionX = 103, units[6].PositionY = 11;
  GiveSymbols(3);
  // Any unit of the group will do as the argument. The mean is 304 / 3 = 101.3 and 32 / 3 = 10.7;
  // cutting gives 101 and 10, where rounding would give 11 for Y. The group's symbol has to move
  // along.
  UpdateGroupCentre(5);
  const TScnCombatGroup& g = ScenarioDocument.CombatGroups[3];
  EXPECT_EQ(g.PositionX, 101);
  EXPECT_EQ(g.PositionY, 10);
  EXPECT_EQ(ScenarioDocument.MapSprites[g.SpriteIndex].X, 101);
  // A unit in no group and a group without units change nothing.
  ScenarioDocument.CombatGroups[3].NrUnits = 0;
  units[4].PositionX = 5000;
  UpdateGroupCentre(4);
  UpdateGroupCentre(100);
  EXPECT_EQ(g.PositionX, 101);
}

TEST_F(MapViewTest, NodesStrongpointsAndAreasDrawnByKind) {
  // For a node of kind 3 the width field holds the strongpoint type, which selects the symbol.
  PutNode(0, 1000, 1000, 3, 2);  // strongpoint position of type 2
  PutNode(1, 1000, 900, 4);
  ScenarioDocument.PreDefPos[0].Nodes[0] = 0;
  ScenarioDocument.PreDefPos[0].Nodes[1] = 1;
  PutNode(2, 1100, 1100, 2);
  PutNode(3, 1200, 1200, 2);
  ScenarioDocument.Areas[0].Name = "Wood";
  ScenarioDocument.Areas[0].Type = 3;
  ScenarioDocument.Areas[0].Nodes[0] = 2;
  ScenarioDocument.Areas[0].Nodes[1] = 3;
  ScenarioDocument.Areas[0].NPArea[1] = -1;
  MapTransform view = View200(16.0f);
  Draw(view);
  ASSERT_EQ(canvas.symbols.size(), 4u);
  EXPECT_EQ(canvas.symbols[0].source, (ClientRect{40, 200, 20, 17}));
  EXPECT_EQ(canvas.symbols[1].source, (ClientRect{18, 184, 9, 9}));
  ASSERT_EQ(canvas.frames.size(), 1u);
  EXPECT_EQ(canvas.frames[0].colour, 0xFFFF00u);  // $00FFFF as RGB
  EXPECT_EQ(canvas.texts, std::vector<std::string>{"Wood"});
  // The strongpoint's arrow points north from its position: 24 px shaft, red.
  ClientPoint p = view.MapToClient(1000, 1000);
  // Node 1 gives the arrow its direction only: it is 100 pixels away at this zoom, yet the shaft
  // is 24.
  EXPECT_TRUE(canvas.HasLine(p.x, p.y, p.x, p.y - 24, StrongpointRed));
  // Hiding the strongpoint nodes hides their arrows too.
  DisplayOptions display;
  display.sbDisplayPreDefPosNodes = true;
  Draw(view, display);
  // The two area corners remain.
  EXPECT_EQ(canvas.symbols.size(), 2u);
  EXPECT_TRUE(canvas.lines.empty());
}

}  // namespace
}  // namespace scn::test
