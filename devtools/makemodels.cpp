// Writes the demo's .vxf models into a folder: makemodels <folder>
#include <cstdio>
#include <string>

#include "devtools/demodata/ModelWriter.h"
#include "devtools/demodata/MouseTankModel.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: makemodels <folder>\n");
    return 2;
  }
  const std::string folder = std::string(argv[1]) + "/";
  // Pairs each output name with the function that builds its model. A plain function pointer is
  // enough because the lambdas capture nothing; they only pass on the wall letter. Several names
  // share one maker, so a change to makeDemoTank alters tank.vxf and the unit models listed with
  // it.
  const struct {
    const char* file;
    ModelWriter (*make)();
  } models[] = {{"tank.vxf", makeDemoTank}, {"truck.vxf", makeDemoTruck}, {"house.vxf", makeDemoHouse},
                {"tree.vxf", makeDemoTree},
                {"wawall.vxf", [] { return makeDemoWall('A'); }},
                {"wbwall.vxf", [] { return makeDemoWall('B'); }},
                {"wcwall.vxf", [] { return makeDemoWall('C'); }},
                {"wdwall.vxf", [] { return makeDemoWall('D'); }},
                {"fafence.vxf", makeDemoFence},
                // The unit models the unit tables name, and the engine's fallbacks.
                {"pz4h.vxf", makeDemoTank}, {"stug3g.vxf", makeDemoTank}, {"m4a1.vxf", makeDemoTank},
                {"m10.vxf", makeDemoTank}, {"tiger3.vxf", makeDemoTank}, {"m4.vxf", makeDemoTank},
                {"blitz.vxf", makeDemoTruck}, {"cckw.vxf", makeDemoTruck}, {"pak40.vxf", makeDemoTruck},
                {"gren.vxf", makeDemoInfantry}, {"rifle.vxf", makeDemoInfantry}, {"m1at.vxf", makeDemoInfantry},
                {"infantryG.vxf", makeDemoInfantry},
                // The MouseTank panel.
                {"mtank.vxf", makeDemoMouseTank}};
  // Builds each model just before writing it and stops at the first failure, so files written
  // earlier stay in the folder and later ones are not attempted.
  for (const auto& m : models) {
    if (!m.make().write(folder + m.file)) {
      std::fprintf(stderr, "makemodels: cannot write %s%s\n", folder.c_str(), m.file);
      return 1;
    }
  }
  return 0;
}
