// The unit types of the demo scenario, put into the editor's type list so
// that the units of a scenario file find their type, and the editor's load of
// a scenario file on top of them.
#pragma once

#include <string>

#include "editor/document/ScenarioDocument.h"
#include "platform/Platform.h"

namespace fuzz {

inline void addDemoUnitTypes() {
  struct Type {
    const char* name;
    int nation, symbol;
  };
  constexpr Type kTypes[] = {{"PzIVH", 0, 3},     {"StuGIIIG", 0, 4}, {"PaK40Gun", 0, 5},  {"GrenSquad", 0, 6},
                             {"OpelBlitz", 0, 7}, {"M4A1", 1, 14},    {"M10", 1, 15},      {"M1AT57", 1, 16},
                             {"RifleSquad", 1, 17}, {"GMCTruck", 1, 18}};
  for (const Type& t : kTypes) {
    scn::TUnits type;
    scn::SetText(type.Name, t.name);
    scn::SetText(type.LongName, std::string(t.name) + " (type)");
    type.Nationality = static_cast<int8_t>(t.nation);
    type.SymbolIndex = static_cast<int8_t>(t.symbol);
    type.FuelLevel = type.AmmoLevel = 80;
    for (auto& m : type.Modification) m = 255;
    scn::AddUnitType(type);
  }
}

// A fresh document with the demo types and one random seed, then the file.
inline bool loadScenarioWithDemoTypes(const std::string& path) {
  scn::ResetDocument();
  addDemoUnitTypes();
  plat::srand15(1);
  return scn::LoadCombatGroups(path);
}

}  // namespace fuzz
