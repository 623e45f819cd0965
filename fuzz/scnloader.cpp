// The AI library's scenario loader: a scenario file and its language text in
// an install made by the target; the unit tables come from the demo data.
//   input: <name>.scn | <name>English.txt
#include <cstring>

#include "FuzzSupport.h"
#include "ai/SarvathAI.h"
#include "ai/core/Geometry.h"
#include "ai/core/GlobalRecords.h"
#include "ai/core/InstallPaths.h"
#include "ai/data/CSVTables.h"
#include "ai/data/SCNFileLoader.h"

#ifndef BR_DATA_DIR
#error "BR_DATA_DIR must name the repository's data folder"
#endif

namespace {

// The demo unit tables are loaded once at start-up from the data folder, while each input is
// written as a scenario into a scratch install. A load that succeeds and runs to its end has its
// unit and platoon records checked for indices outside their tables. The scenario is shut down
// after each input, whatever the outcome.
std::string g_target;

void checkRecords() {
  for (int u = 0; u < MAXUNIT; ++u) {
    const TUnit& unit = _Unit[u];
    // A State of zero marks an unused record, whose platoon number is not checked.
    if (!unit.State) continue;
    if (unit.Platoon >= MAXPLATOON) fuzz::fail("unit in a platoon outside the table", std::to_string(u));
  }
  for (int p = 0; p < MAXPLATOON; ++p) {
    const TPlatoon& platoon = _Platoon[p];
    // This comes before the member loop because UnitCnt is the loop's bound.
    if (platoon.UnitCnt > 8) fuzz::fail("platoon with more than eight members", std::to_string(p));
    for (int m = 0; m < platoon.UnitCnt; ++m)
      if (platoon.Member[m] >= MAXUNIT) fuzz::fail("platoon member outside the unit table", std::to_string(p));
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::installExitHook();
  const fuzz::Scratch& scratch = fuzz::Scratch::get();
  g_target = scratch.path("target");
  const std::string source = std::string(BR_DATA_DIR) + "/source";
  fuzz::useRegistry(g_target, source, "0");
  BuildDataDirs(g_target.c_str(), source.c_str());
  InitAngleTable();
  if (fuzz::runGuarded([] { InitCSV(); })) fuzz::fail("the demo unit tables do not load");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const fuzz::Scratch& scratch = fuzz::Scratch::get();
  const auto parts = fuzz::splitParts(data, size, 2);
  scratch.write("target/Scenario/Fuzz.scn", parts[0]);
  scratch.write("target/Scenario/FuzzEnglish.txt", parts[1]);
  // No landscape is loaded here, so the map size is set by hand before the load.
  _mg.MapWidth = _mg.MapHeight = 128;
  std::memset(_MissionGoal, 0, sizeof _MissionGoal);
  // Taking the variation from the input's size keeps a run repeatable: 100 bytes give variation 1
  // each time.
  const int variation = static_cast<int>(size % 3);
  bool loaded = false;
  const bool ended = fuzz::runGuarded([&] { loaded = LoadSCNFile("Fuzz", GAME_SINGLE, 0, variation) == 1; });
  // The flag is set only if the guarded call gets as far as its assignment; a load that ended
  // early leaves it false.
  if (loaded && !ended) checkRecords();
  ShutDownSCNFile();
  scratch.remove("target/DATA/OstrelLog.txt");
  return 0;
}
