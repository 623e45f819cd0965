// Loading the unit tables and the demo scenario into the AI library from a
// private copy of the demo install: as a program that starts now (nothing
// known of the folders) and again with the folders already looked at.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>

#include "ai/SarvathAI.h"
#include "ai/core/Geometry.h"
#include "ai/core/InstallPaths.h"
#include "ai/core/coMyGlobals.h"
#include "ai/data/NumberTables.h"
#include "platform/PathCache.h"
#include "testsupport/TestSupport.h"

namespace {

namespace fs = std::filesystem;

struct Install {
  testsupport::ScratchDir scratch{"bench_load"};
  Install() {
    const fs::path root = scratch.path();
    fs::copy(testsupport::demoDataDir() / "target", root / "target", fs::copy_options::recursive);
    fs::copy(testsupport::demoDataDir() / "source", root / "source", fs::copy_options::recursive);
    setenv("BRANNOCH_REGISTRY", (root / "reg.ini").c_str(), 1);
    plat::registryWrite(plat::kInstallKey, "Target", (root / "target").c_str());
    plat::registryWrite(plat::kInstallKey, "Source", (root / "source").c_str());
  }
};

Install& install() {
  static Install i;
  return i;
}

bool loadTablesAndScenario() {
  InitDataDirs();
  InitAllocTracer(GetDataDir(0));
  InitAngleTable();
  _mg.MapWidth = _mg.MapHeight = 128;
  InitCSV();
  LoadHitTableCSV();
  return LoadSCNFile("Demo", GAME_SINGLE, 0, 0);
}

void unload() {
  ShutDownSCNFile();
  ShutDownCSV();
  ShutDownAllocTracer();
  FreeDataDirs();
}

void BM_TablesAndDemoScenario(benchmark::State& state) {
  install();
  const bool cold = state.range(0) != 0;
  for (auto _ : state) {
    if (!loadTablesAndScenario()) state.SkipWithError("the demo scenario did not load");
    state.PauseTiming();
    unload();
    if (cold) plat::forgetPathCache();
    state.ResumeTiming();
  }
}

}  // namespace

BENCHMARK(BM_TablesAndDemoScenario)->ArgName("cold")->Arg(1)->Arg(0)->Unit(benchmark::kMicrosecond);
