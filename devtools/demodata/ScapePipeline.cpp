// The editor's landscape pipeline without windows (see ScapePipeline.h).
#include "ScapePipeline.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "LandscapeDemo.h"
#include "editor/document/ScenarioDocument.h"
#include "editor/landscape/FinalData.h"
#include "editor/landscape/Generator.h"
#include "editor/landscape/LoadLandscape.h"
#include "editor/landscape/ObjBlkUnit.h"
#include "editor/landscape/ProjectFiles.h"
#include "editor/landscape/Roads.h"
#include "editor/landscape/TexturSelektor.h"
#include "platform/Platform.h"

namespace demoland {

namespace {

// The demo's hand work: a pond in a hollow, houses in the village area,
// trees in the forest.
void PlaceDemoFeatures() {
  using namespace land;
  const int w = MapWidth(), h = MapHeight();
  int px = 0, py = 0, lowest = 256;
  for (int y = 12; y < h - 12; ++y)
    for (int x = 12; x < w - 12; ++x)
      if (HeightAt(x, y) < lowest && Layer2.at(x, y) == kEmptyOverlay) {
        // The strict comparison keeps the first of several equally low tiles in row order.
        lowest = HeightAt(x, y);
        px = x;
        py = y;
      }
  // A squared distance of at most 5 drops only the corners of the 5 x 5 square, leaving up to 21
  // pond tiles. Tiles that already carry an overlay are kept.
  for (int y = py - 2; y <= py + 2; ++y)
    for (int x = px - 2; x <= px + 2; ++x)
      if ((x - px) * (x - px) + (y - py) * (y - py) <= 5 && Layer2.at(x, y) == kEmptyOverlay) Layer2.at(x, y) = demoland::kPond;
  const auto& doc = scn::ScenarioDocument;
  for (int slot = 0; slot < 127; ++slot) {
    const auto& area = doc.Areas[slot];
    if (area.Name != "Village") continue;
    // Dividing by 16 turns node positions into tiles, so 1000 becomes tile 62. The two nodes are
    // opposite corners in either order, which the min and max below sort out.
    int x1 = doc.Nodes[area.Nodes[0]].X / 16, y1 = doc.Nodes[area.Nodes[0]].Y / 16;
    int x2 = doc.Nodes[area.Nodes[1]].X / 16, y2 = doc.Nodes[area.Nodes[1]].Y / 16;
    // The step of 3 is odd, so x + y changes parity from one house to the next and the object
    // numbers 1 and 3 alternate along rows and columns.
    for (int y = std::max(4, std::min(y1, y2)); y <= std::min(h - 5, std::max(y1, y2)); y += 3)
      for (int x = std::max(4, std::min(x1, x2)); x <= std::min(w - 5, std::max(x1, x2)); x += 3)
        if (Layer2.at(x, y) == kEmptyOverlay) Layer3.at(x, y) = static_cast<int16_t>((x + y) % 2 ? 1 : 3);
  }
  // Runs after the houses so that the test for an empty Layer3 spares them. The random number is
  // drawn only for tiles that pass the other tests, so reordering the conditions changes which
  // tiles get trees.
  for (int y = 4; y < h - 4; ++y)
    for (int x = 4; x < w - 4; ++x)
      if (Layer0.at(x, y) == demoland::kForest && Layer2.at(x, y) == kEmptyOverlay && Layer3.at(x, y) == 0 &&
          plat::rand15() % 4 == 0)
        Layer3.at(x, y) = 2;
  Layer3.changed = 1;
}

}  // namespace

int RunScapePipeline(const ScapePipelineInput& in) {
  using namespace land;
  // A fixed seed makes the tree placement repeat from run to run.
  plat::srand15(1);
  g_folders.editorDir = in.editorDir;
  g_folders.objectDir = in.objectDir;
  g_folders.scapeDir = in.scapeDir + "/";
  g_folders.dataDir = in.dataDir;
  g_folders.textureSetName = "NormandyS";
  GetDesktopPixelFormat();
  ScanObjectDirectory(g_folders.objectDir.c_str());
  BuildShadingRamps();
  const std::string sets = g_folders.editorDir + "\\EditDirs\\ScnEdDat\\TexSets\\";
  if (!LoadTextureSet(sets + g_folders.textureSetName + ".txs") || !LoadMapGenSettings(sets + "default.mgs")) {
    std::fprintf(stderr, "scapetool: the texture set or the generator settings cannot be read\n");
    return 1;
  }
  LoadHeightmap(g_folders.editorDir + "\\EditDirs\\ScnEdDat\\Heightmp\\DefaultHeight.bmp");
  // Success is judged by the height map itself, as the load call's result is not used.
  if (!HeightMap.valid()) {
    std::fprintf(stderr, "scapetool: no height map\n");
    return 1;
  }
  if (!GenerateBaseTextures()) return 1;
  CalcCombinations();
  // The scenario comes before the placement step, which looks up its village areas and leaves
  // tiles with an overlay alone.
  if (!in.scenario.empty()) {
    if (!scn::LoadCombatGroups(in.scenario)) {
      std::fprintf(stderr, "scapetool: cannot load %s\n", in.scenario.c_str());
      return 1;
    }
    ShowRoadTextures(1);
  }
  if (!in.blocks.empty() && !g_objBlkForm.LoadObjectBlocks(in.blocks)) {
    std::fprintf(stderr, "scapetool: cannot load %s\n", in.blocks.c_str());
    return 1;
  }
  // Has to precede BuildFinalData() so that the pond, houses and trees can reach the export.
  if (in.place) PlaceDemoFeatures();
  if (!BuildFinalData(in.name)) return 1;
  // The project is saved last, so a failure here returns 1 even though the export step has already
  // succeeded.
  if (!in.project.empty()) {
    g_projectState.scenarioName = in.scenario;
    if (!SaveProject(in.project)) {
      std::fprintf(stderr, "scapetool: cannot save the project %s\n", in.project.c_str());
      return 1;
    }
  }
  return 0;
}

}  // namespace demoland
