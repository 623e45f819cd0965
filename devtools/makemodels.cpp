// Writes the demo's .vxf models into a folder: makemodels <folder>
#include <cstdio>
#include <string>

#include "devtools/demodata/ModelWriter.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: makemodels <folder>\n");
    return 2;
  }
  const std::string folder = std::string(argv[1]) + "/";
  const struct {
    const char* file;
    ModelWriter (*make)();
  } models[] = {{"tank.vxf", makeDemoTank}, {"truck.vxf", makeDemoTruck}, {"house.vxf", makeDemoHouse},
                {"tree.vxf", makeDemoTree},
                {"wawall.vxf", [] { return makeDemoWall('A'); }},
                {"wbwall.vxf", [] { return makeDemoWall('B'); }},
                {"wcwall.vxf", [] { return makeDemoWall('C'); }},
                {"wdwall.vxf", [] { return makeDemoWall('D'); }},
                {"fafence.vxf", makeDemoFence}};
  for (const auto& m : models) {
    if (!m.make().write(folder + m.file)) {
      std::fprintf(stderr, "makemodels: cannot write %s%s\n", folder.c_str(), m.file);
      return 1;
    }
  }
  return 0;
}
