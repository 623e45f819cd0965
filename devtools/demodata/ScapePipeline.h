// The editor's landscape pipeline without windows: the map generator on the
// default height map, the roads of a scenario, optional demo placement of a
// pond, houses and trees, and the final-data export.
#pragma once

#include <string>

namespace demoland {

struct ScapePipelineInput {
  std::string editorDir;  // holds EditDirs\ScnEdDat
  std::string objectDir;  // the theatre's model folder
  std::string scapeDir;   // where the export goes
  std::string name;       // scenario name of the export
  std::string scenario;   // roads from this scenario, when given
  std::string blocks;     // object blocks (.obs), when given
  std::string dataDir;    // AISettings.INI's folder, when given
  bool place = false;     // the demo's pond, houses and trees
  std::string project;    // a project file saved by the editor's project code, when given
};

// 0 when the export was written; 1 with a message on stderr.
int RunScapePipeline(const ScapePipelineInput& in);

}  // namespace demoland
