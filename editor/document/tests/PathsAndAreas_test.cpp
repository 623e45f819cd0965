/*
 * Exercises the editing of paths, roads and areas, both through MapEditor's mouse and key events
 * and through the functions behind the dialog buttons. Events go to the editor, which changes the
 * global ScenarioDocument and asks DialogHost for dialog results; the tests then compare nodes,
 * links and the dialogs opened. A path is a chain of path nodes, each naming a map node, so two
 * paths can share a map node while keeping their own links. An area names two corner nodes and is
 * linked to overlapping areas by MergeAreas. Results from the host are 1 to accept, 2 to cancel
 * and 8 to remove.
 */
#include <gtest/gtest.h>

#include <functional>

#include "editor/document/Areas.h"
#include "editor/document/DocumentEdit.h"
#include "editor/document/MapEditing.h"
#include "editor/document/Paths.h"
#include "editor/document/tests/MapFixtures.h"

namespace scn::test {
namespace {

// A host whose dialogs answer as the test says and remember being opened.
class DialogHost : public MapEditorHost {
 public:
  // Stores the proposed values only when accepted, so a test that sets areaResult to 2 or 8 leaves
  // the area's settings as they were.
  int EditArea(int area) override {
    areaDialogs.push_back(area);
    AreaDialogValues v = AreaDialogFor(area);
    if (areaResult == 1) StoreAreaSettings(area, v);
    return areaResult;
  }
  int EditPathSettings(const PathEditState& state) override {
    pathDialogs.push_back(state.Index);
    return pathResult;
  }
  // Always cancels, so a click on a node is recorded but its width stays the same.
  int EditNodeWidth(const PathEditState& state) override {
    widthDialogs.push_back(state.Index);
    return 2;
  }
  void EditStrongpoint(int s) override { strongpointDialogs.push_back(s); }
  bool Confirm(const std::string& text, const std::string&) override {
    questions.push_back(text);
    return confirm;
  }
  bool LinkNodesTicked() const override { return linkNodes; }

  // The defaults accept dialogs and confirm questions; tests change them in mid-run and the editor
  // sees the new answer at its next call.
  int areaResult = 1, pathResult = 1;
  bool confirm = true, linkNodes = false;
  std::vector<int> areaDialogs, pathDialogs, widthDialogs, strongpointDialogs;
  std::vector<std::string> questions;
};

// One map unit per pixel in a 4096-pixel square. Map position 64 falls on the centre, 2048, so a
// client coordinate is the map coordinate plus 1984, the offset used by the mouse helpers below.
MapTransform BigView() {
  MapTransform v = View200(16.0f);
  v.ClientW = v.ClientH = 4096;
  return v;
}

// Counts the undo snapshots taken since it was made, from the ring's position. Adding Slots before
// the remainder keeps the result positive once the position has wrapped; a full round would read
// as 0, so it suits small counts.
struct SnapshotCounter {
  int start = UndoRedoRing().Position();
  int Taken() const { return (UndoRedoRing().Position() - start + UndoRing::Slots) % UndoRing::Slots; }
};

class PathsAndAreasTest : public DocumentTest {
 protected:
  void SetUp() override {
    DocumentTest::SetUp();
    ClearScenario();
  }
  void Move(int mx, int my) { editor.MouseMove(mx + 1984, my + 1984); }
  // The move has to come first, because the editor acts on what it last found under the mouse.
  void ClickAt(int mx, int my) {
    Move(mx, my);
    editor.MouseDown(false, mx + 1984, my + 1984);
    editor.MouseUp();
    editor.Click();
  }
  // Selects the path tool and clicks the points in turn. The path stays unfinished until a click
  // falls on an existing end: repeating the last point ends it there, and returning to the first
  // point closes it.
  void DrawPath(const std::vector<MapPoint>& points) {
    editor.KeyDown('P', false);
    for (const auto& p : points) ClickAt(p.x, p.y);
  }
  // Sends no Click at the end, unlike ClickAt, since dragging is done by the button and move
  // events alone.
  void Drag(int fromX, int fromY, int toX, int toY) {
    Move(fromX, fromY);
    editor.MouseDown(false, fromX + 1984, fromY + 1984);
    Move(toX, toY);
    editor.MouseUp();
  }
  // The map positions of a path's nodes, first to last.
  static std::vector<MapPoint> Walk(int path) {
    std::vector<MapPoint> points;
    const auto& doc = ScenarioDocument;
    int k = doc.Paths[path].SENode[0];
    // Stops at any negative link, so an open end and the closed mark both end the walk. The limit
    // of 50 keeps a wrongly linked cycle from hanging the test.
    for (int steps = 0; k >= 0 && steps < 50; ++steps) {
      const TScnNode& n = doc.Nodes[doc.PathNodes[k].Node];
      points.push_back({n.X, n.Y});
      k = doc.PathNodes[k].NPNode[0];
    }
    return points;
  }

  MapTransform view = BigView();
  DisplayOptions display;
  DialogHost host;
  // Must stay below the three members it is built from, since members are initialised in the order
  // of their declaration.
  MapEditor editor{view, display, host};
};

using Points = std::vector<MapPoint>;

// ---------------------------------------------------------------- drawing paths

TEST_F(PathsAndAreasTest, ClickingTheFirstNodeClosesThePathWithBothMarks) {
  DrawPath({{100, 100}, {200, 100}, {200, 200}, {100, 100}});
  const auto& doc = ScenarioDocument;
  const TScnPath& p = doc.Paths[0];
  EXPECT_STREQ(p.Name, "Path 0");
  EXPECT_EQ(Walk(0), (Points{{100, 100}, {200, 100}, {200, 200}}));
  // A closed path carries the mark twice, in the last node's forward link and in the first node's
  // back link. Code that opens or extends a path has to replace both.
  EXPECT_EQ(doc.PathNodes[p.SENode[1]].NPNode[0], ClosedPathMark);
  EXPECT_EQ(doc.PathNodes[p.SENode[0]].NPNode[1], ClosedPathMark);
  EXPECT_EQ(CountPathNodes(0), 3);
  EXPECT_EQ(host.pathDialogs, std::vector<int>{0});
  EXPECT_EQ(editor.State().SelectedObject, 0);
  // The closing section is hit-tested as well: the last node to the first.
  int from, to;
  // 150, 150 is the middle of the line from 200, 200 back to 100, 100. The section is reported in
  // path direction, so from is the last path node and to is the first.
  EXPECT_EQ(GetPathSectionAt(150, 150, from, to), 0);
  EXPECT_EQ(from, p.SENode[1]);
  EXPECT_EQ(to, p.SENode[0]);
}

TEST_F(PathsAndAreasTest, StartingOnAPathsFirstNodeReversesAndContinuesIt) {
  PutNode(0, 100, 100, 1);
  PutNode(1, 200, 100, 1);
  PutPath(0, "Old", 0, {0, 1}, {0, 1});
  // New nodes are added at a path's end, so the old path is turned round first: 100 to 200 becomes
  // 200 to 100, and 300, 300 follows. The repeated last point finishes it.
  DrawPath({{100, 100}, {300, 300}, {300, 300}});
  const auto& doc = ScenarioDocument;
  EXPECT_EQ(Walk(0), (Points{{200, 100}, {100, 100}, {300, 300}}));
  EXPECT_STREQ(doc.Paths[0].Name, "Old");
  EXPECT_EQ(doc.Paths[1].Name[0], 0) << "the record of the new path stays free";
  EXPECT_EQ(host.pathDialogs, std::vector<int>{0});
}

TEST_F(PathsAndAreasTest, EndingOnAnotherPathsEndMergesIntoIt) {
  PutNode(0, 100, 100, 1);
  PutNode(1, 200, 100, 1);
  PutPath(0, "Old", 0, {0, 1}, {0, 1});
  // The new path is drawn towards the old one's end, so its nodes have to be taken in reverse:
  // after 200, 100 come 400, 400 and then 500, 500. The old path keeps its slot and the new record
  // is cleared.
  DrawPath({{500, 500}, {400, 400}, {200, 100}});
  const auto& doc = ScenarioDocument;
  EXPECT_EQ(Walk(0), (Points{{100, 100}, {200, 100}, {400, 400}, {500, 500}}));
  EXPECT_EQ(doc.Paths[1].Name[0], 0);
  EXPECT_EQ(doc.Paths[1], TScnPath{});
  EXPECT_EQ(host.pathDialogs, std::vector<int>{0}) << "the dialog edits the merged path";
  // The merged chain is consistent backwards too.
  int last = doc.Paths[0].SENode[1];
  EXPECT_EQ(doc.PathNodes[last].NPNode[0], -1);
  // Follows the back links from the last node; four steps show that the reversed part was relinked
  // in both directions.
  int k = last, count = 0;
  while (k >= 0 && count < 10) k = doc.PathNodes[k].NPNode[1], ++count;
  EXPECT_EQ(count, 4);
}

TEST_F(PathsAndAreasTest, AnInnerNodeMakesACrossingThatDeletingKeeps) {
  PutNode(0, 100, 100, 1);
  PutNode(1, 200, 100, 1);
  PutNode(2, 300, 100, 1);
  PutPath(0, "Old", 0, {0, 1, 2}, {0, 1, 2});
  DrawPath({{200, 70}, {200, 100}, {200, 200}, {200, 200}});
  const auto& doc = ScenarioDocument;
  ASSERT_EQ(Walk(1), (Points{{200, 70}, {200, 100}, {200, 200}}));
  // The second path node of path 1, reached from its start. It has its own slot but names map node
  // 1, which path 0 uses too.
  int shared = doc.PathNodes[doc.PathNodes[doc.Paths[1].SENode[0]].NPNode[0]].Node;
  EXPECT_EQ(shared, 1);
  // Read before the deletion, which clears the records they are taken from.
  int ends[2] = {doc.PathNodes[doc.Paths[1].SENode[0]].Node,
                 doc.PathNodes[doc.Paths[1].SENode[1]].Node};
  DeletePath(1);
  EXPECT_EQ(doc.Nodes[1].X, 200) << "the shared node stays for the other path";
  EXPECT_EQ(doc.Nodes[ends[0]], TScnNode{});
  EXPECT_EQ(doc.Nodes[ends[1]], TScnNode{});
  EXPECT_EQ(Walk(0), (Points{{100, 100}, {200, 100}, {300, 100}}));
  EXPECT_EQ(doc.Paths[1], TScnPath{});
}

TEST_F(PathsAndAreasTest, APathOfOneNodeIsRemovedWhenFinished) {
  // The second click hits the node just made and ends the path there. One node makes no section,
  // so the path, its node and its path node are all released and no dialog opens.
  DrawPath({{100, 100}, {100, 100}});
  EXPECT_EQ(ScenarioDocument.Paths[0], TScnPath{});
  EXPECT_EQ(ScenarioDocument.Nodes[0], TScnNode{});
  EXPECT_EQ(ScenarioDocument.PathNodes[0], TScnPathNode{});
  EXPECT_TRUE(host.pathDialogs.empty());
}

TEST_F(PathsAndAreasTest, ARoadSnapsBendsAndEndsInItsDialogWithOneSnapshot) {
  SnapshotCounter counter;
  editor.KeyDown('R', false);
  ClickAt(72, 72);
  // 32 right and 16 down is not a direction a road may take, so the new node goes to 104, 104, at
  // 45 degrees. The next click falls on that node and ends the road.
  ClickAt(104, 88);
  ClickAt(104, 104);
  const auto& doc = ScenarioDocument;
  EXPECT_STREQ(doc.Paths[0].Name, "Road 0");
  EXPECT_EQ(doc.Paths[0].PathType, 1);
  EXPECT_EQ(Walk(0), (Points{{72, 72}, {104, 104}}));
  EXPECT_EQ(doc.Nodes[0].BelongsTo, 7);
  EXPECT_EQ(host.pathDialogs, std::vector<int>{0});
  // The whole drawing counts as one undo step, not one for each node.
  EXPECT_EQ(counter.Taken(), 1);
}

TEST_F(PathsAndAreasTest, DelPathInTheDialogAsksAndRemoves) {
  // 8 is the dialog's remove result. The editor still asks before deleting, and the host confirms
  // by default.
  host.pathResult = 8;
  DrawPath({{100, 100}, {200, 100}, {200, 100}});
  EXPECT_EQ(host.questions, std::vector<std::string>{"Remove Path"});
  EXPECT_EQ(ScenarioDocument.Paths[0], TScnPath{});
}

TEST_F(PathsAndAreasTest, PathNodeSlotsWarnFrom2032) {
  struct Case {
    // The table has 2048 slots. With 2031 used, taking one leaves 16 and there is no warning; with
    // 2032 used, 15 are left and the box appears. A full table warns as well and returns -1.
    int used;
    bool warns;
  } cases[] = {{2031, false}, {2032, true}, {2048, true}};
  for (const auto& c : cases) {
    ClearScenario();
    // The boxes outlast a case, so an earlier warning would otherwise be found again.
    boxes.clear();
    for (int k = 0; k < c.used; ++k) ScenarioDocument.PathNodes[k].Node = 5;
    int got = GetFreePathNode();
    EXPECT_EQ(got, c.used < MaxPathNodes ? c.used : -1) << c.used;
    EXPECT_EQ(SawBox("less than 16 PathNodes available", "function: TPathForm.GetFreePathNode"),
              c.warns)
        << c.used;
  }
}

// ---------------------------------------------------------------- dialog buttons

TEST_F(PathsAndAreasTest, InsertNodeTakesTheMiddleSnappedForRoads) {
  struct Case {
    int type;
    // The middle of 40, 72 and 90, 30 is 65, 51. A road node must lie at a cell's centre: 65 is in
    // cell 4 and 51 in cell 3, which gives 4 * 16 + 8 = 72 and 3 * 16 + 8 = 56.
    MapPoint expected;
  } cases[] = {{1, {72, 56}}, {0, {65, 51}}};
  for (const auto& c : cases) {
    ClearScenario();
    PutNode(0, 40, 72, c.type ? 7 : 1, 4);
    PutNode(1, 90, 30, c.type ? 7 : 1);
    PutNode(2, 150, 30, c.type ? 7 : 1);
    PutPath(0, "P", c.type, {0, 1, 2}, {0, 1, 2});
    PathEditState s;
    s.Index = 0;
    s.HoverSectionFrom = 0;
    s.HoverSectionTo = 1;
    EXPECT_EQ(InsertNode(s), 1);
    EXPECT_EQ(Walk(0), (Points{{40, 72}, c.expected, {90, 30}, {150, 30}})) << c.type;
    // The new node takes the next free slot, 3, and the width of the section's first node, which
    // is the only one of width 4 here.
    EXPECT_EQ(ScenarioDocument.Nodes[3].Width, 4);
    EXPECT_EQ(ScenarioDocument.Nodes[3].BelongsTo, c.type ? 7 : 1);
  }
}

TEST_F(PathsAndAreasTest, InsertNodeOnATwoNodePathOnlyShowsTheBox) {
  PutNode(0, 40, 72, 1);
  PutNode(1, 90, 30, 1);
  PutPath(0, "P", 0, {0, 1}, {0, 1});
  // A copy of the whole table, to show that the refused insert touches no link anywhere.
  auto before = ScenarioDocument.PathNodes;
  PathEditState s;
  s.Index = 0;
  s.HoverSectionFrom = 1;
  s.HoverSectionTo = 0;
  EXPECT_EQ(InsertNode(s), 0);
  EXPECT_TRUE(SawBox("Pathsection between Start & EndNode. Will be fixed in a few days", "InsertNode"));
  EXPECT_EQ(ScenarioDocument.PathNodes, before);
  // With no section under the mouse the call returns 0 without a box.
  s.HoverSectionTo = -1;
  boxes.clear();
  EXPECT_EQ(InsertNode(s), 0);
  EXPECT_TRUE(boxes.empty());
}

TEST_F(PathsAndAreasTest, DelSectionOnAClosedPathOpensItAtBothEnds) {
  DrawPath({{100, 100}, {200, 100}, {200, 200}, {300, 300}, {100, 100}});
  ASSERT_EQ(CountPathNodes(0), 4);
  // Removes the last node, 300, 300. The path is not closed again over the new end: both marks
  // become -1, so the hit test finds no closing section either.
  EXPECT_EQ(DelSection(0), 1);
  const auto& doc = ScenarioDocument;
  EXPECT_EQ(Walk(0), (Points{{100, 100}, {200, 100}, {200, 200}}));
  EXPECT_EQ(doc.PathNodes[doc.Paths[0].SENode[1]].NPNode[0], -1);
  EXPECT_EQ(doc.PathNodes[doc.Paths[0].SENode[0]].NPNode[1], -1);
  int from, to;
  EXPECT_EQ(GetPathSectionAt(150, 150, from, to), -1) << "no closing section any more";
  // Too short: nothing changes.
  EXPECT_EQ(DelSection(0), 1);
  // Taken after one more removal. From here on a call still returns 1 but leaves the links alone,
  // so the return value does not tell whether anything was removed.
  auto before = doc.PathNodes;
  EXPECT_EQ(DelSection(0), 1);
  EXPECT_EQ(doc.PathNodes, before);
}

TEST_F(PathsAndAreasTest, DelNodeUnlinksFirstLastOrInnerNodes) {
  struct Case {
    int node;
    Points expected;
  } cases[] = {
      {0, {{200, 100}, {300, 100}}},
      {2, {{100, 100}, {200, 100}}},
      {1, {{100, 100}, {300, 100}}},
  };
  for (const auto& c : cases) {
    ClearScenario();
    PutNode(0, 100, 100, 1);
    PutNode(1, 200, 100, 1);
    PutNode(2, 300, 100, 1);
    PutPath(0, "P", 0, {0, 1, 2}, {0, 1, 2});
    EXPECT_EQ(DelNode(c.node), 1);
    EXPECT_EQ(Walk(0), c.expected) << c.node;
    EXPECT_EQ(ScenarioDocument.Nodes[c.node], TScnNode{});
    // The path is down to two nodes, and the call refuses with 0 instead of leaving a path without
    // a section.
    EXPECT_EQ(DelNode(ScenarioDocument.PathNodes[ScenarioDocument.Paths[0].SENode[0]].Node), 0)
        << "two nodes are the least";
  }
}

TEST_F(PathsAndAreasTest, SettingsStoreNameFlagsAndOnlyUnsetWidths) {
  PutNode(0, 100, 100, 1, 0);
  // Width 0 counts as not set. The dialog's width fills such nodes, while this node keeps its 6.
  PutNode(1, 200, 100, 1, 6);
  PutPath(0, "P", 0, {0, 1}, {0, 1});
  PathDialogValues v = PathDialogFor(0);
  EXPECT_EQ(v.Width, "0");
  v.Name = std::string(40, 'n');
  v.Offensive = true;
  v.Width = "12";
  ASSERT_TRUE(StorePathSettings(0, v));
  const auto& doc = ScenarioDocument;
  // The name field keeps 31 of the 40 characters.
  EXPECT_EQ(std::string(doc.Paths[0].Name), std::string(31, 'n'));
  EXPECT_EQ(doc.Paths[0].Offensive, 1);
  EXPECT_EQ(doc.Nodes[0].Width, 12);
  EXPECT_EQ(doc.Nodes[1].Width, 6);

  // A width that is no number stores nothing at all.
  auto before = doc.Paths[0];
  v.Name = "Other";
  // Empty text, trailing letters, a number too big for an int and a lone blank all fail. The width
  // has to be parsed before anything is stored, or the new name would remain after a refused
  // entry.
  for (const char* bad : {"", "12a", "9999999999", " "}) {
    v.Width = bad;
    EXPECT_FALSE(StorePathSettings(0, v)) << bad;
    EXPECT_EQ(doc.Paths[0], before) << bad;
    EXPECT_FALSE(StoreNodeWidth(0, bad));
  }
  EXPECT_TRUE(SawBox("is not a valid integer value"));
  // A leading blank and a minus sign are accepted.
  EXPECT_TRUE(StoreNodeWidth(0, " -3"));
  EXPECT_EQ(doc.Nodes[0].Width, -3);
}

TEST_F(PathsAndAreasTest, RoadTypeCyclesThroughTheTextures) {
  PutNode(0, 100, 100, 7);
  PutNode(1, 200, 100, 7);
  PutPath(0, "R", 1, {0, 1}, {0, 1});
  // The type goes up by one and wraps at the number of textures, 3, so starting from 0 it reads 1,
  // 2, 0, 1.
  for (int expected : {1, 2, 0, 1}) {
    NextRoadType(0, 3);
    EXPECT_EQ(ScenarioDocument.Paths[0].RoadTextur, expected);
  }
}

// ---------------------------------------------------------------- hit test and linking

TEST_F(PathsAndAreasTest, PointOnSectionUsesABoxOf16AndALineOf32) {
  // A point must pass two tests: lie within 16 of the box around the ends, and within 32 of the
  // line. On the steep section at y 131 the line is at x 115.5, so 140 is 24.5 across and hits,
  // while 150 is 34.5 across and misses although it is in the box.
  struct Case {
    int px, py, x0, y0, x1, y1;
    bool on;
  } cases[] = {
      {84, 100, 100, 100, 200, 100, true},    // 16 left of the left end: in the box
      {83, 100, 100, 100, 200, 100, false},   // 17 left: out
      {216, 100, 200, 100, 100, 100, true},   // ends given right to left
      {150, 116, 100, 100, 200, 100, true},   // 16 above a flat section
      {150, 132, 100, 100, 200, 100, false},  // 32 above: out of the box
      {140, 131, 100, 100, 200, 300, true},   // steep section, 24.5 across
      {150, 131, 100, 100, 200, 300, false},  // steep section, 34.5 across
      {100, 200, 100, 100, 100, 300, true},   // vertical section
      {131, 200, 100, 100, 110, 300, false},  // 26 across but out of the box
      {100, 100, 100, 100, 100, 100, false},  // a section without length
  };
  for (const auto& c : cases)
    EXPECT_EQ(IsPointOnSection(c.px, c.py, c.x0, c.y0, c.x1, c.y1), c.on)
        << c.px << "," << c.py << " on " << c.x0 << "," << c.y0 << "-" << c.x1 << "," << c.y1;
  // The line test alone: 32 from a wide, flat section passes its box at 16 only.
  EXPECT_FALSE(IsPointOnSection(150, 132, 100, 100, 200, 110));
}

TEST_F(PathsAndAreasTest, LinkNodesOffersTheNearestCloseNode) {
  struct Case {
    int dx;
    bool ok;
    // Nodes less than 16 apart are offered. 15 units are 15 * 0.625 = 9.4 m, which the question
    // shows as 9m; at 16 nothing is asked.
    bool asked, merged;
  } cases[] = {{15, true, true, true}, {15, false, true, false}, {16, true, false, false}};
  for (const auto& c : cases) {
    ClearScenario();
    PutNode(0, 100, 100, 1);
    PutNode(1, 200, 100, 1);
    PutNode(2, 100 + c.dx, 100, 7);  // the dragged node
    PutNode(3, 100, 100 + c.dx, 2);  // not a path node
    PutPath(0, "A", 0, {0, 1}, {0, 1});
    // Path node 2 names the dragged node 2, and path node 3 names node 1, which path A uses as
    // well. Node 3 is an area corner and must not be offered.
    PutPath(1, "B", 0, {2, 3}, {2, 1});
    std::vector<std::string> asked;
    bool merged = LinkNodes(2, [&](const std::string& text, const std::string& caption) {
      asked.push_back(text + "|" + caption);
      return c.ok;
    });
    EXPECT_EQ(merged, c.merged);
    EXPECT_EQ(!asked.empty(), c.asked);
    if (c.asked) { EXPECT_EQ(asked[0], "Link Nodes\n\rDistance: 9m|Link Nodes"); }
    const auto& doc = ScenarioDocument;
    // Merging points the path node at the node that stays and clears the dragged one; path B's own
    // links do not change.
    EXPECT_EQ(doc.PathNodes[2].Node, c.merged ? 0 : 2);
    EXPECT_EQ(doc.Nodes[2].X == 0, c.merged);
  }
}

TEST_F(PathsAndAreasTest, SettingsToolFindsSectionsAndOpensTheirDialogs) {
  PutNode(0, 100, 100, 1);
  PutNode(1, 300, 100, 1);
  PutPath(0, "A", 0, {0, 1}, {0, 1});
  editor.KeyDown('S', false);
  // 10 units beside the section is close enough to select it. The status names the path and the
  // section's two path nodes.
  Move(200, 110);
  EXPECT_EQ(editor.State().SelectedObject, 5);
  EXPECT_EQ(editor.State().Status[4], "Path:0 1:0 2:1");
  EXPECT_EQ(editor.State().Cursor, crSettings2);
  host.pathResult = 8;
  host.confirm = false;
  editor.Click();
  EXPECT_EQ(host.pathDialogs, std::vector<int>{0});
  EXPECT_STREQ(ScenarioDocument.Paths[0].Name, "A") << "cancelled removal";
  // At 300, 100 both the end node and the section are in reach. The node is tested first,
  // otherwise its width could not be edited.
  Move(300, 100);  // the node wins over the section
  EXPECT_EQ(editor.State().SelectedObject, 4);
  editor.Click();
  EXPECT_EQ(host.widthDialogs, std::vector<int>{1});
  host.confirm = true;
  // Moves back first, as the click would otherwise still apply to the node. pathResult is still 8,
  // and now the question is confirmed.
  Move(200, 110);
  editor.Click();
  EXPECT_EQ(ScenarioDocument.Paths[0], TScnPath{});
}

// ---------------------------------------------------------------- areas

// An area over two corner nodes 2a and 2a + 1.
void PutArea(int a, int x0, int y0, int x1, int y1, int link = 1) {
  PutNode(2 * a, x0, y0, 2);
  PutNode(2 * a + 1, x1, y1, 2);
  TScnArea& r = ScenarioDocument.Areas[a];
  r.Name = "A" + std::to_string(a);
  r.Nodes[0] = 2 * a;
  r.Nodes[1] = 2 * a + 1;
  // With 0 the area is left out of merging even where it overlaps another.
  r.Link = static_cast<uint8_t>(link);
}

struct Links {
  int next, prev, root;
  bool operator==(const Links&) const = default;
};
// NPArea holds the next area, the previous one and the root, in that order; -1 means none. An area
// that stands alone is its own root.
Links LinksOf(int a) {
  const auto& r = ScenarioDocument.Areas[a];
  return {r.NPArea[0], r.NPArea[1], r.NPArea[2]};
}
// Found by the test library through the type's namespace, so a failed comparison shows the three
// links as numbers.
void PrintTo(const Links& l, std::ostream* os) { *os << l.next << "/" << l.prev << "/" << l.root; }

TEST_F(PathsAndAreasTest, MergeAreasBuildsChainsBehindTheRoot) {
  struct Area {
    int x0, y0, x1, y1, link;
  };
  struct Case {
    const char* name;
    std::vector<Area> areas;
    std::vector<Links> expected;
  } cases[] = {
      {"three in a row",
       {{0, 0, 100, 100, 1}, {50, 0, 150, 100, 1}, {120, 0, 220, 100, 1}},
       {{-1, 1, 2}, {0, 2, 2}, {1, -1, 2}}},
      {"four",
       {{0, 0, 100, 100, 1}, {500, 0, 600, 100, 1}, {50, 0, 450, 100, 1}, {420, 0, 550, 100, 1}},
       {{-1, 2, 3}, {-1, 2, 3}, {1, 3, 3}, {2, -1, 3}}},
      {"edges touch", {{0, 0, 100, 100, 1}, {100, 0, 200, 100, 1}}, {{-1, -1, 0}, {-1, -1, 1}}},
      {"one unit more", {{0, 0, 100, 100, 1}, {99, 0, 200, 100, 1}}, {{-1, 1, 1}, {0, -1, 1}}},
      {"corners given backwards", {{100, 100, 0, 0, 1}, {200, 50, 99, 0, 1}}, {{-1, 1, 1}, {0, -1, 1}}},
      {"not linked", {{0, 0, 100, 100, 0}, {50, 0, 150, 100, 1}}, {{-1, -1, 0}, {-1, -1, 1}}},
  };
  // In the linked cases the root is the highest slot of the overlapping areas. Sharing an edge at
  // 100 is not an overlap, but reaching 99 is, and corners given in reverse are put in order
  // before comparing.
  for (const auto& c : cases) {
    ClearScenario();
    for (size_t a = 0; a < c.areas.size(); ++a) {
      const Area& r = c.areas[a];
      PutArea(static_cast<int>(a), r.x0, r.y0, r.x1, r.y1, r.link);
    }
    MergeAreas();
    for (size_t a = 0; a < c.expected.size(); ++a)
      EXPECT_EQ(LinksOf(static_cast<int>(a)), c.expected[a]) << c.name << " area " << a;
  }
}

TEST_F(PathsAndAreasTest, TheLastTwoAreasNeverLink) {
  PutArea(0, 0, 0, 100, 100);
  for (int a : {126, 127}) {
    TScnArea& r = ScenarioDocument.Areas[a];
    PutNode(1000 + 2 * a, 50, 50, 2);
    PutNode(1001 + 2 * a, 150, 150, 2);
    r.Name = "late";
    r.Nodes[0] = 1000 + 2 * a;
    r.Nodes[1] = 1001 + 2 * a;
    r.Link = 1;
    // Both areas overlap area 0 and allow linking. The odd root value shows that the merge does
    // not even reset these two slots, as 77 is still there afterwards.
    r.NPArea[2] = 77;
  }
  MergeAreas();
  EXPECT_EQ(LinksOf(0), (Links{-1, -1, 0}));
  EXPECT_EQ(LinksOf(126), (Links{-1, -1, 77}));
  EXPECT_EQ(LinksOf(127), (Links{-1, -1, 77}));
}

TEST_F(PathsAndAreasTest, AreaDialogShowsNewNamesParentsAndStoresFlags) {
  // Area 7 has no name yet, so the dialog proposes one. Asking for the values also writes: the
  // stored link flag is already set on the next check.
  AreaDialogValues fresh = AreaDialogFor(7);
  EXPECT_EQ(fresh.Name, "Area 7");
  EXPECT_TRUE(fresh.Link);
  EXPECT_EQ(ScenarioDocument.Areas[7].Link, 1);
  PutArea(0, 0, 0, 100, 100);
  PutArea(1, 50, 0, 150, 100);
  ScenarioDocument.Areas[1].Name = "Root";
  MergeAreas();
  // The parent is the chain's root, shown by name; the root itself shows none.
  EXPECT_EQ(AreaDialogFor(0).ParentName, "Root");
  EXPECT_EQ(AreaDialogFor(1).ParentName, "");
  AreaDialogValues v = AreaDialogFor(0);
  v.Flags[0] = v.Flags[3] = v.Flags[9] = true;
  v.Link = false;
  v.Name = std::string(40, 'x');
  StoreAreaSettings(0, v);
  // Flag n is stored as bit n: 1 + 8 + 512 = 521, or 0x209.
  EXPECT_EQ(ScenarioDocument.Areas[0].Flags, 0x209);
  EXPECT_EQ(ScenarioDocument.Areas[0].Name.size(), 31u);
  EXPECT_EQ(AreaDialogFor(0).Flags, v.Flags);
  EXPECT_EQ(GetAreaOfNode(1), 0);
  EXPECT_EQ(GetAreaOfNode(-1), -1);
  // The area's corner entry still names node 1, but a node of another kind is not looked up, so
  // the answer becomes -1.
  ScenarioDocument.Nodes[1].BelongsTo = 1;
  EXPECT_EQ(GetAreaOfNode(1), -1);
}

TEST_F(PathsAndAreasTest, AConfirmedAreaDragMakesTwoSortedCornerNodes) {
  SnapshotCounter counter;
  editor.KeyDown('A', false);
  // Dragged from the lower right to the upper left; the corners are stored with the smaller
  // coordinates first.
  Drag(300, 400, 100, 200);
  const auto& doc = ScenarioDocument;
  ASSERT_EQ(host.areaDialogs, std::vector<int>{0});
  const TScnArea& a = doc.Areas[0];
  EXPECT_EQ(a.Name, "Area 0");
  EXPECT_EQ(doc.Nodes[a.Nodes[0]], (TScnNode{100, 200, 2, 0, 0}));
  EXPECT_EQ(doc.Nodes[a.Nodes[1]], (TScnNode{300, 400, 2, 0, 0}));
  EXPECT_EQ(a.NPArea[2], 0);
  EXPECT_EQ(counter.Taken(), 1);
  // The area tool stays active after a drag, which is why the next one needs no key.
  EXPECT_EQ(editor.State().MapMode, 3);

  // A cancelled drag makes nothing, yet takes its snapshot.
  host.areaResult = 2;
  Drag(500, 500, 600, 600);
  EXPECT_TRUE(doc.Areas[1].Name.empty());
  EXPECT_EQ(doc.Nodes[2], TScnNode{});
  EXPECT_EQ(counter.Taken(), 2);
}

TEST_F(PathsAndAreasTest, TheArea112WarnsAndIsMade) {
  // A name marks an area slot as used. Of the 128 slots 112 are taken, so the new area leaves 15
  // and the warning appears, but the area is still made.
  for (int a = 0; a < 112; ++a) ScenarioDocument.Areas[a].Name = "x";
  editor.KeyDown('A', false);
  Drag(100, 100, 200, 200);
  EXPECT_TRUE(SawBox("less than 16 Areas available", "function: TAreaForm.GetFreeArea"));
  EXPECT_EQ(ScenarioDocument.Areas[112].Name, "Area 112");
}

TEST_F(PathsAndAreasTest, SettingsToolRemovesAnAreaAndMovingACornerRelinks) {
  PutArea(0, 100, 100, 200, 200);
  PutArea(1, 300, 100, 400, 200);
  MergeAreas();
  EXPECT_EQ(LinksOf(0).root, 0);
  // Drag area 1's first corner into area 0.
  Drag(300, 100, 190, 100);
  EXPECT_EQ(LinksOf(0), (Links{-1, 1, 1}));
  editor.KeyDown('S', false);
  Move(190, 100);
  EXPECT_EQ(editor.State().SelectedObject, 3);
  EXPECT_EQ(editor.State().Status[4], "Area:1");
  host.areaResult = 8;
  editor.Click();
  EXPECT_EQ(host.questions, std::vector<std::string>{"Remove Area"});
  EXPECT_TRUE(ScenarioDocument.Areas[1].Name.empty());
  // Removal frees the corner nodes too, and area 0 has to be relinked so that it no longer names
  // the removed area as its root.
  EXPECT_EQ(ScenarioDocument.Nodes[2], TScnNode{});
  EXPECT_EQ(LinksOf(0), (Links{-1, -1, 0}));
}

}  // namespace
}  // namespace scn::test
