// The editor's scenario file: load, save, load the saved file and save again.
// A file the editor saved must load completely and save to the same text.
//   input: a .scn file
#include <filesystem>

#include "FuzzSupport.h"
#include "editor/document/ScenarioDocument.h"
#include "platform/Platform.h"

namespace {

// The unit types of the demo scenario, so that its units find their type.
void addUnitTypes() {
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
    scn::TSelUnitForm::AddUnitType(type);
  }
}

bool load(const std::string& path) {
  scn::ResetDocument();
  addUnitTypes();
  plat::srand15(1);
  return scn::TFileIO::LoadCombatGroups(path);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::installExitHook();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const fuzz::Scratch& scratch = fuzz::Scratch::get();
  scratch.write("in.scn", std::string_view(reinterpret_cast<const char*>(data), size));
  load(scratch.path("in.scn"));
  const std::string first = scn::TFileIO::ScenarioText();
  scratch.write("a.scn", first);
  if (!load(scratch.path("a.scn"))) fuzz::fail("a file the editor saved does not load completely");
  if (scn::TFileIO::ScenarioText() != first) fuzz::fail("a file the editor saved does not load and save unchanged");
  return 0;
}
