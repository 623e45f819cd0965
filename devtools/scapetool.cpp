// Runs the editor's landscape pipeline without windows: the map generator on
// the default height map, the roads of a scenario, optional demo placement of
// a pond, houses and trees, and the final-data export.
//   scapetool <editor folder> <object folder> <scape folder> <name>
//             [--scenario file.scn] [--blocks file.obs] [--place] [--data folder]
#include <cstdio>
#include <cstring>
#include <string>

#include "devtools/demodata/LandscapeDemo.h"
#include "editor/document/ScenarioDocument.h"
#include "editor/landscape/FinalData.h"
#include "editor/landscape/Generator.h"
#include "editor/landscape/LoadLandscape.h"
#include "editor/landscape/ObjBlkUnit.h"
#include "editor/landscape/Roads.h"
#include "editor/landscape/TexturSelektor.h"
#include "platform/Platform.h"

namespace {

int Usage() {
  std::fprintf(stderr,
               "usage: scapetool <editor folder> <object folder> <scape folder> <name> [--scenario file.scn] "
               "[--blocks file.obs] [--place] [--data folder]\n");
  return 2;
}

// The demo's hand work: a pond in a hollow, houses in the village area,
// trees in the forest.
void PlaceDemoFeatures() {
  using namespace land;
  const int w = MapWidth(), h = MapHeight();
  int px = 0, py = 0, lowest = 256;
  for (int y = 12; y < h - 12; ++y)
    for (int x = 12; x < w - 12; ++x)
      if (HeightAt(x, y) < lowest && Layer2.at(x, y) == kEmptyOverlay) {
        lowest = HeightAt(x, y);
        px = x;
        py = y;
      }
  for (int y = py - 2; y <= py + 2; ++y)
    for (int x = px - 2; x <= px + 2; ++x)
      if ((x - px) * (x - px) + (y - py) * (y - py) <= 5 && Layer2.at(x, y) == kEmptyOverlay) Layer2.at(x, y) = demoland::kPond;
  const auto& doc = scn::ScenarioDocument;
  for (int slot = 0; slot < 127; ++slot) {
    const auto& area = doc.Areas[slot];
    if (area.Name != "Village") continue;
    int x1 = doc.Nodes[area.Nodes[0]].X / 16, y1 = doc.Nodes[area.Nodes[0]].Y / 16;
    int x2 = doc.Nodes[area.Nodes[1]].X / 16, y2 = doc.Nodes[area.Nodes[1]].Y / 16;
    for (int y = std::max(4, std::min(y1, y2)); y <= std::min(h - 5, std::max(y1, y2)); y += 3)
      for (int x = std::max(4, std::min(x1, x2)); x <= std::min(w - 5, std::max(x1, x2)); x += 3)
        if (Layer2.at(x, y) == kEmptyOverlay) Layer3.at(x, y) = static_cast<int16_t>((x + y) % 2 ? 1 : 3);
  }
  for (int y = 4; y < h - 4; ++y)
    for (int x = 4; x < w - 4; ++x)
      if (Layer0.at(x, y) == demoland::kForest && Layer2.at(x, y) == kEmptyOverlay && Layer3.at(x, y) == 0 &&
          plat::rand15() % 4 == 0)
        Layer3.at(x, y) = 2;
  Layer3.changed = 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 5) return Usage();
  std::string scenario, blocks, data;
  bool place = false;
  for (int i = 5; i < argc; ++i) {
    std::string a = argv[i];
    if (a == "--scenario" && i + 1 < argc) scenario = argv[++i];
    else if (a == "--blocks" && i + 1 < argc) blocks = argv[++i];
    else if (a == "--data" && i + 1 < argc) data = argv[++i];
    else if (a == "--place") place = true;
    else return Usage();
  }
  using namespace land;
  plat::srand15(1);
  g_folders.editorDir = argv[1];
  g_folders.objectDir = argv[2];
  g_folders.scapeDir = std::string(argv[3]) + "/";
  g_folders.dataDir = data;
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
  if (!HeightMap.valid()) {
    std::fprintf(stderr, "scapetool: no height map\n");
    return 1;
  }
  if (!GenerateBaseTextures()) return 1;
  CalcCombinations();
  if (!scenario.empty()) {
    if (!scn::LoadCombatGroups(scenario)) {
      std::fprintf(stderr, "scapetool: cannot load %s\n", scenario.c_str());
      return 1;
    }
    ShowRoadTextures(1);
  }
  if (!blocks.empty() && !g_objBlkForm.LoadObjectBlocks(blocks)) {
    std::fprintf(stderr, "scapetool: cannot load %s\n", blocks.c_str());
    return 1;
  }
  if (place) PlaceDemoFeatures();
  if (!BuildFinalData(argv[4])) return 1;
  const FinalDataStats& s = g_finalStats;
  std::printf("%s: %d x %d cells, %d textures, %d patterns, %d blocks, %d tiles, %d object names, %d object-tab entries\n",
              s.datPath.c_str(), s.width, s.height, s.textures, s.patterns, s.blocks, s.tiles, s.objectNames,
              s.objectTab - 1);
  return 0;
}
