#include "DemoModels.h"

#include "MouseTankModel.h"

const std::vector<DemoModelFile>& demoModelFiles() {
  // A unit type's model file is its key name (the first line of the unit
  // tables) with ".vxf"; the second name only picks cockpits, texture library
  // and damage picture. The engine matches names without regard to case.
  static const std::vector<DemoModelFile> files = {
      {"tank.vxf", makeDemoTank},
      {"truck.vxf", makeDemoTruck},
      {"house.vxf", makeDemoHouse},
      {"tree.vxf", makeDemoTree},
      {"wawall.vxf", [] { return makeDemoWall('A'); }},
      {"wbwall.vxf", [] { return makeDemoWall('B'); }},
      {"wcwall.vxf", [] { return makeDemoWall('C'); }},
      {"wdwall.vxf", [] { return makeDemoWall('D'); }},
      {"fafence.vxf", makeDemoFence},
      // German unit types.
      {"PzIVH.vxf", makeDemoTank},
      {"StuGIIIG.vxf", makeDemoTank},
      {"OpelBlitz.vxf", makeDemoTruck},
      {"GrenSquad.vxf", makeDemoInfantry},
      {"PaK40Gun.vxf", makeDemoTruck},
      // US unit types.
      {"M4A1.vxf", makeDemoTank},
      {"M10.vxf", makeDemoTank},
      {"GMCTruck.vxf", makeDemoTruck},
      {"RifleSquad.vxf", makeDemoInfantry},
      {"M1AT57.vxf", makeDemoInfantry},
      // The fallbacks of a type whose model is missing.
      {"tiger3.vxf", makeDemoTank},
      {"m4.vxf", makeDemoTank},
      {"infantryG.vxf", makeDemoInfantry},
      // The MouseTank panel.
      {"mtank.vxf", makeDemoMouseTank},
  };
  return files;
}

bool writeDemoModels(const std::string& folder, std::string* failed) {
  const std::string prefix = folder.empty() || folder.back() == '/' ? folder : folder + "/";
  for (const DemoModelFile& m : demoModelFiles()) {
    if (!m.make().write(prefix + m.file)) {
      if (failed) *failed = prefix + m.file;
      return false;
    }
  }
  return true;
}
