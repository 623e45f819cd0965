#include <cmath>
#include <vector>

#include "ai/units/PathFinder.h"
#include "ai/units/tests/UnitsTestEnv.h"

namespace {

struct PathFinderTest : UnitsTest {
  void SetUp() override {
    UnitsTest::SetUp();
    AllocPathMeshes();
    ASSERT_NE(RoadMesh, nullptr);
  }
  void TearDown() override {
    FreePathMeshes();
    UnitsTest::TearDown();
  }
  // A scenario path through the given node indices.
  void road(int path, std::initializer_list<int> nodeList, int pathType = 1) {
    static int nextPathNode = 0;
    if (path == 0) nextPathNode = 0;
    const int first = nextPathNode;
    int k = 0;
    const int n = static_cast<int>(nodeList.size());
    for (int node : nodeList) {
      TPathNode& pn = pathNodes[first + k];
      pn.Node = static_cast<int16_t>(node);
      pn.Path = static_cast<int16_t>(path);
      pn.Next = static_cast<int16_t>(k + 1 < n ? first + k + 1 : -1);
      pn.Prev = static_cast<int16_t>(k > 0 ? first + k - 1 : -1);
      ++k;
    }
    paths[path].FirstPathNode = static_cast<int16_t>(first);
    paths[path].PathType = pathType;
    nextPathNode += n;
  }
  void node(int i, float x, float y, int belongsTo = 7) {
    nodes[i] = {static_cast<int32_t>(x * 65536), static_cast<int32_t>(y * 65536), 16, belongsTo};
  }
  std::vector<std::pair<float, float>> route(const TUnit& u, int list) {
    std::vector<std::pair<float, float>> out;
    for (int i : listOf(u, list)) out.push_back({_AIWayPoint[i].X / 65536.0f, _AIWayPoint[i].Y / 65536.0f});
    return out;
  }
};

TEST_F(PathFinderTest, LinksSpillIntoTheNeighbourRowAndLoseTheirCostWhenBothAreFull) {
  TMeshMatrix* m = RoadMesh;
  std::memset(m->Slot, 0xFF, sizeof m->Slot);
  for (int j = 1; j <= 40; ++j) SetMatrixLink(m, 0, j, j);
  // 32 in node 0's own row, the rest in the neighbours' rows.
  for (int j = 1; j <= 40; ++j) EXPECT_EQ(MeshLinkCost(m, 0, j), j) << j;
  EXPECT_EQ(m->Slot[0][31].Neighbour, 1);  // the highest free slot first
  EXPECT_EQ(m->Slot[40][31].Neighbour, 0);
  // Node 41's row full too: the link keeps only its bit.
  for (int k = 0; k < MESH_SLOTS; ++k) m->Slot[41][k] = {100 + k, 1};
  const int logged = LogEntryCount();
  SetMatrixLink(m, 0, 41, 7);
  EXPECT_EQ(LogEntryCount(), logged + 1);
  EXPECT_EQ(MeshLinkCost(m, 0, 41), 0);
  // Updating a stored link changes its cost in place.
  SetMatrixLink(m, 0, 5, 99);
  EXPECT_EQ(MeshLinkCost(m, 0, 5), 99);
}

TEST_F(PathFinderTest, RoadMeshHoldsRoadNodesOnlyAndLinksTheirPaths) {
  node(0, 10, 10);
  node(1, 20, 10);
  node(2, 30, 10);
  node(3, 40, 10, 2);  // an area corner: not a road node
  node(5, 30, 30, 1);
  road(0, {0, 1, 2, 3});
  road(1, {2, 5}, 9);  // an unknown path type costs as a path
  BuildRoadMesh(RoadMesh);
  TMeshMatrix* m = RoadMesh;
  ASSERT_EQ(m->Count, 4 + MESH_RESERVED);
  EXPECT_EQ(m->Node[0], 0);
  EXPECT_EQ(m->Node[3], 5);
  EXPECT_EQ(MeshLinkCost(m, 0, 1), (1 << 16) | 640);  // 10 cells in 1/64 cells
  EXPECT_EQ(MeshLinkCost(m, 1, 0), (1 << 16) | 640);
  EXPECT_EQ(MeshLinkCost(m, 2, 3) >> 16, 2);
  // Node 3 is not in the mesh: no link from node 2 to mesh node 0.
  EXPECT_EQ(MeshLinkCost(m, 2, 0), 0);
  EXPECT_EQ(MeshLinkCost(m, 0, 2), 0);
}

TEST_F(PathFinderTest, RoadMeshKeepsRoomForTheReservedNodes) {
  for (int i = 0; i < 1100; ++i) node(i, 1 + i % 100, 1 + i / 100);
  const int logged = LogEntryCount();
  BuildRoadMesh(RoadMesh);
  EXPECT_EQ(RoadMesh->Count, MESH_MAX_ROAD_NODES + MESH_RESERVED);
  EXPECT_EQ(LogEntryCount(), logged + 1);
}

TEST_F(PathFinderTest, SearchMeshFindsTheCheapestRouteAndNothingAcrossAGap) {
  TMeshMatrix* m = RoadMesh;
  std::memset(m->Slot, 0xFF, sizeof m->Slot);
  m->Count = 6 + MESH_RESERVED;
  auto link = [&](int a, int b, int kind, int len) {
    SetMatrixLink(m, a, b, kind << 16 | len);
    SetMatrixLink(m, b, a, kind << 16 | len);
  };
  link(0, 1, 0, 100);
  link(1, 3, 0, 100);
  link(0, 2, 1, 150);  // a road: divided by the road speed
  link(2, 3, 1, 150);
  link(4, 5, 0, 10);   // a part of its own
  TUnit& u = tank(0, 1, 1);
  ASSERT_LT(150 / static_cast<int>(u.Type->MaxSpeed[0]), 100 / static_cast<int>(u.Type->MaxSpeed[1]));
  int32_t out[MESH_NODES];
  struct Case {
    int routeKind, start, goal;
    std::vector<int> expected;  // goal first
  } cases[] = {
      {3, 0, 3, {3, 2, 0}},  // 150 / road speed beats 100 / off-road speed twice
      {6, 0, 3, {3, 1, 0}},  // on paths only: roads cost their length
      {3, 0, 5, {}},         // unreachable
      {3, 0, 0, {}},         // start = goal
  };
  for (const Case& c : cases) {
    const int last = SearchMesh(&u, m, c.start, c.goal, out, c.routeKind);
    EXPECT_EQ(last, c.expected.empty() ? 0 : static_cast<int>(c.expected.size()) - 1) << c.routeKind << c.goal;
    for (int k = 0; k < last + 1 && !c.expected.empty(); ++k) EXPECT_EQ(out[k], c.expected[k]) << k;
  }
}

TEST_F(PathFinderTest, FindRoadPathJoinsAtTheFootOfThePerpendicular) {
  // A long straight road, nodes 40 cells apart.
  node(0, 10, 62.5f);
  node(1, 50, 62.5f);
  node(2, 90, 62.5f);
  road(0, {0, 1, 2});
  BuildRoadMesh(RoadMesh);
  TUnit& u = tank(0, 30, 70);
  u.Platoon = 0;
  FindRoadPath(&u, RoadMesh, u.PosX, u.PosY, 88 << 16, 70 << 16, 5, WPL_LEADER);
  const auto r = route(u, WPL_LEADER);
  ASSERT_GE(r.size(), 4u);
  // Unit's own position, then the foot at x 30 on the road, the road's nodes, the goal.
  EXPECT_NEAR(r[1].first, 30.0f, 0.05f);
  EXPECT_NEAR(r[1].second, 62.5f, 0.05f);
  EXPECT_NEAR(r[2].first, 50.0f, 0.05f);
  EXPECT_NEAR(r.back().first, 88.0f, 0.05f);
  EXPECT_NEAR(r.back().second, 70.0f, 0.05f);
  for (const auto& [x, y] : r) EXPECT_FALSE(x == 10.0f) << "joined at the nearest node";
  // A second call clears the temporary links first: the same route again.
  FindRoadPath(&u, RoadMesh, u.PosX, u.PosY, 88 << 16, 70 << 16, 5, WPL_LEADER);
  EXPECT_EQ(route(u, WPL_LEADER), r);
}

TEST_F(PathFinderTest, StartAndGoalNearerEachOtherThanToTheRoadGiveTheGoalAlone) {
  node(0, 10, 62.5f);
  node(1, 90, 62.5f);
  road(0, {0, 1});
  BuildRoadMesh(RoadMesh);
  TUnit& u = tank(0, 30, 20);
  FindRoadPath(&u, RoadMesh, u.PosX, u.PosY, 34 << 16, 20 << 16, 5, WPL_ORDER);
  const auto r = route(u, WPL_ORDER);
  ASSERT_EQ(r.size(), 2u);  // the unit's position and the goal
  EXPECT_EQ(r[1], std::make_pair(34.0f, 20.0f));
}

TEST_F(PathFinderTest, SectionsFromCorners) {
  TUnit& u = tank(0, 1, 1);
  struct Case {
    std::vector<TCorner> corners;
    std::vector<int> types;
    float radius;  // of the arc, when there is one
  } cases[] = {
      {{{10, 10, 0, -1}, {20, 10, 8, -1}}, {1, 0}, 0},
      {{{10, 10, 0, -1}, {20, 10, 0, -1}, {20, 20, 8, -1}}, {1, 2, 1, 0}, 2.0f},
      {{{10, 10, 0, -1}, {20, 10, 4, -1}, {20, 20, 8, -1}}, {1, 2, 1, 0}, 1.0f},  // near an obstacle
      {{{10, 10, 0, -1}, {20, 10, 0, -1}, {30, 10, 8, -1}}, {1, 1, 0}, 0},       // straight on: no arc
      {{{10, 10, 0, -1}, {11, 10, 0, -1}, {11, 11, 8, -1}}, {1, 2, 1, 0}, 0.45f},  // short legs
  };
  for (const Case& c : cases) {
    u.SectionCursor = 60;  // the ring wraps
    u.SectionsValid = u.AlignFirst = 0;
    GeneratePathSection(&u, c.corners.data(), static_cast<int>(c.corners.size()), u.SectionCursor);
    EXPECT_EQ(u.SectionsValid, 1);
    EXPECT_EQ(u.AlignFirst, 1);
    for (size_t k = 0; k < c.types.size(); ++k) {
      const TDriveSection& s = *UnitSection(&u, 60 + static_cast<int>(k));
      EXPECT_EQ(s.Type, c.types[k]) << k;
      if (s.Type == SECTION_ARC) {
        EXPECT_NEAR(s.Radius, c.radius, 1e-3f);
        // The centre lies inside the right turn, radius away from both legs.
        EXPECT_NEAR(s.Y0, 10.0f + s.Radius, 1e-3f);
        EXPECT_NEAR(s.X0, c.corners[1].X - s.Radius, 1e-3f);
        const TDriveSection& before = *UnitSection(&u, 60 + static_cast<int>(k) - 1);
        EXPECT_NEAR(before.X1, s.X1, 1e-4f);
        EXPECT_NEAR(s.X1, c.corners[1].X - s.Radius, 1e-3f);  // arc starts on the first leg
        EXPECT_NEAR(s.Y2, 10.0f + s.Radius, 1e-3f);           // and ends on the second
      }
      if (s.Type == SECTION_END) {
        EXPECT_EQ(s.X0, c.corners.back().X);
        EXPECT_EQ(s.X1, -1.0f);
      }
    }
    // The first line carries the flags of its end corner.
    EXPECT_EQ(UnitSection(&u, 60)->Flags, c.corners[1].Flags);
  }
}

}  // namespace
