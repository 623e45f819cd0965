// Runs the editor's landscape pipeline without windows: the map generator on
// the default height map, the roads of a scenario, optional demo placement of
// a pond, houses and trees, and the final-data export.
//   scapetool <editor folder> <object folder> <scape folder> <name>
//             [--scenario file.scn] [--blocks file.obs] [--place] [--data folder]
//             [--project file.qxp]
#include <cstdio>
#include <string>

#include "devtools/demodata/ScapePipeline.h"
#include "editor/landscape/FinalData.h"

namespace {

int Usage() {
  std::fprintf(stderr,
               "usage: scapetool <editor folder> <object folder> <scape folder> <name> [--scenario file.scn] "
               "[--blocks file.obs] [--place] [--data folder] [--project file.qxp]\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 5) return Usage();
  demoland::ScapePipelineInput in;
  in.editorDir = argv[1];
  in.objectDir = argv[2];
  in.scapeDir = argv[3];
  in.name = argv[4];
  for (int i = 5; i < argc; ++i) {
    std::string a = argv[i];
    if (a == "--scenario" && i + 1 < argc) in.scenario = argv[++i];
    else if (a == "--blocks" && i + 1 < argc) in.blocks = argv[++i];
    else if (a == "--data" && i + 1 < argc) in.dataDir = argv[++i];
    else if (a == "--place") in.place = true;
    else if (a == "--project" && i + 1 < argc) in.project = argv[++i];
    else return Usage();
  }
  if (demoland::RunScapePipeline(in) != 0) return 1;
  const land::FinalDataStats& s = land::g_finalStats;
  std::printf("%s: %d x %d cells, %d textures, %d patterns, %d blocks, %d tiles, %d object names, %d object-tab entries\n",
              s.datPath.c_str(), s.width, s.height, s.textures, s.patterns, s.blocks, s.tiles, s.objectNames,
              s.objectTab - 1);
  return 0;
}
