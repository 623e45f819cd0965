// The map window's full redraw of a full document (256 symbols, 2048 nodes,
// 128 areas, 513 paths, 129 strongpoints) on a 200 x 200 landscape into a
// 1024 x 768 paint box, at zoom-bar positions from the widest to the closest.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <cstdlib>

#include "editor/document/MapView.h"
#include "editor/document/ScenarioDocument.h"
#include "editor/forms/MapForm.h"

namespace {

// Rebuilds the global document from empty on each call. Paths, areas and strongpoints draw their
// nodes in turn from one table, and the nodes left over become kind 1, so the table ends full.
void FillDocument() {
  auto& doc = scn::ScenarioDocument;
  scn::ResetDocument();
  scn::ClearScenario();
  int node = 0;
  // Returns the index of the node it wrote and moves the shared counter on. It does not check the
  // range: the two nodes for each path, area and strongpoint must fit in MaxNodes together.
  auto put = [&](int x, int y, int kind, int width) {
    doc.Nodes[node] = {x, y, static_cast<uint8_t>(kind), width, 0};
    return node++;
  };
  // 513 paths of two path nodes each; every third a bent road.
  for (int p = 0; p < scn::MaxPaths; ++p) {
    int x = 100 + (p * 97) % 3000, y = 100 + (p * 61) % 3000;
    int a = put(x, y, 7, 1 + p % 3), b = put(x + 48 + p % 40, y + (p % 3 == 0 ? 17 : 0), 7, 1);
    // The two ends link to each other, with -1 where there is no neighbour: for path 4, path node
    // 8 points on to 9 and 9 points back to 8.
    doc.PathNodes[2 * p] = {a, {2 * p + 1, -1}};
    doc.PathNodes[2 * p + 1] = {b, {-1, 2 * p}};
    scn::SetText(doc.Paths[p].Name, "Path " + std::to_string(p));
    doc.Paths[p].PathType = p % 3 == 0;
    doc.Paths[p].SENode[0] = 2 * p;
    doc.Paths[p].SENode[1] = 2 * p + 1;
  }
  for (int a = 0; a < scn::MaxAreas; ++a) {
    int x = 200 + (a * 131) % 2800, y = 200 + (a * 71) % 2800;
    doc.Areas[a].Name = "Area " + std::to_string(a);
    doc.Areas[a].Type = static_cast<uint8_t>(a % 6);
    doc.Areas[a].Nodes[0] = put(x, y, 2, 1);
    doc.Areas[a].Nodes[1] = put(x + 120, y + 90, 2, 1);
    // Odd areas refer to the even one before them, so area 5 names area 4 and area 4 has -1.
    doc.Areas[a].NPArea[1] = a % 2 ? a - 1 : -1;
  }
  for (int s = 0; s < scn::MaxPreDefPos; ++s) {
    int x = 300 + (s * 113) % 2700, y = 300 + (s * 89) % 2700;
    doc.PreDefPos[s].Nodes[0] = put(x, y, 3, s % 8);
    doc.PreDefPos[s].Nodes[1] = put(x + 30, y - 30, 4, 1);
  }
  while (node < scn::MaxNodes) put(150 + (node * 37) % 2900, 150 + (node * 53) % 2900, 1, 1);
  for (int u = 0; u < scn::MaxSceneUnits; ++u) {
    scn::SetText(doc.Units[u].Name, "PzIVH");
    doc.Units[u].LookAtNode = u;
    doc.Units[u].CombatGroup = u % 33;
  }
  for (int g = 0; g < 33; ++g) {
    scn::SetText(doc.CombatGroups[g].Name, "Group");
    doc.CombatGroups[g].LookAtNode = g + 200;
    doc.CombatGroups[g].Variation[0] = 1;
  }
  for (int s = 0; s < scn::MaxMapSprites; ++s) {
    // Every eighth sprite stands for a group, and ref then indexes the 33 groups instead of the
    // units: sprite 39 refers to group 6.
    bool group = s % 8 == 7;
    int ref = group ? s % 33 : s % scn::MaxSceneUnits;
    scn::AddSprite(200 + (s * 211) % 2800, 200 + (s * 157) % 2800, scn::SymbolLeft(s % 44), scn::SymbolTop(s % 44),
                   22, 23, ref, group);
  }
}

void BM_MapRedraw(benchmark::State& state) {
  // QApplication keeps references to argc and argv, so they must live as long as the static app.
  static int argc = 1;
  static char name[] = "bench_mapredraw";
  static char* argv[] = {name, nullptr};
  // Must come before the QApplication, which picks its platform when constructed. The last
  // argument 0 leaves a platform already set in the environment alone.
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  static QApplication app(argc, argv);
  FillDocument();
  TMapForm map;
  map.resize(1024 + 58, 768 + 52);
  map.SetLandscapeSize(200, 200);
  map.Display().DisplayPathName = false;  // names shown: the dearest picture
  map.ScrollBarZ->setValue(static_cast<int>(state.range(0)));
  map.SetScrollPositions(96, 96);
  for (auto _ : state) map.anzeige(0);
}
BENCHMARK(BM_MapRedraw)->Arg(0)->Arg(25)->Arg(300)->Arg(1600)->Arg(3175)->Unit(benchmark::kMillisecond);

}  // namespace
