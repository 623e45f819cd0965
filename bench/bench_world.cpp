// The AI's world services on the fixture landscape: a 32 x 32 window of move
// costs, the ground map at 1024 x 768 and zoom 3, and InitAI of the demo
// scenario (with ShutDownAI, so that every iteration starts the same).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <vector>

#include "ai/core/coMyGlobals.h"
#include "ai/core/Geometry.h"
#include "ai/core/InstallPaths.h"
#include "ai/data/CSVTables.h"
#include "ai/data/NumberTables.h"
#include "ai/tests/FixtureLandscape.h"
#include "ai/world/BlockMaps.h"
#include "ai/world/GroundMap.h"
#include "testsupport/TestSupport.h"


namespace fs = std::filesystem;

namespace {

// A private copy of the demo install, named in a registry file of its own.
struct Install {
  fs::path root;
  Install() {
    char tmpl[] = "/tmp/ai_benchXXXXXX";
    root = ::mkdtemp(tmpl);
    fs::copy(testsupport::demoDataDir() / "target", root / "target", fs::copy_options::recursive);
    fs::copy(testsupport::demoDataDir() / "source", root / "source", fs::copy_options::recursive);
    setenv("BRANNOCH_REGISTRY", (root / "reg.ini").c_str(), 1);
    plat::registryWrite(plat::kInstallKey, "Target", (root / "target").c_str());
    plat::registryWrite(plat::kInstallKey, "Source", (root / "source").c_str());
    plat::registryWrite(plat::kInstallKey, "Language", "0");
    BuildDataDirs((root / "target").c_str(), (root / "source").c_str());
    InitAllocTracer((root / "target" / "DATA").c_str());
  }
  ~Install() { fs::remove_all(root); }
};

Install& install() {
  static Install i;
  return i;
}

struct World {
  FixtureLandscape land;
  TUnit* units;
  World() {
    install();
    InitAngleTable();
    InitCSV();
    LoadHitTableCSV();
    land.share(_mg, _vxfObject);
    units = static_cast<TUnit*>(plat::arenaCalloc(sizeof(TUnit) * MAXUNIT));
    _Unit = units;
    TUnit& u = units[0];
    u.Type = &_UnitCSV[0][UnitNameToCSVIndex("PzIVH", 0)];
    u.State = 1;
    u.CrewIndex = -1;
    InitScanScenario();
  }
  ~World() {
    ShutDownScanScenario();
    _Unit = nullptr;
    plat::arenaFree(units);
    ShutDownCSV();
  }
};

void BM_GetMoveCostRect32x32(benchmark::State& state) {
  World w;
  std::vector<uint8_t> out(32 * 32);
  int at = 0;
  for (auto _ : state) {
    const int x = 40 + (at++ & 31);  // the Village, the road and open ground
    GetMoveCostRect(x << 16, 40 << 16, 32, 32, &_Unit[0], out.data());
    benchmark::DoNotOptimize(out.data());
  }
}
BENCHMARK(BM_GetMoveCostRect32x32)->Unit(benchmark::kMicrosecond);

void BM_RenderGroundMap1024x768Zoom3(benchmark::State& state) {
  World w;
  constexpr int kW = 1024, kH = 768;
  auto* dib = static_cast<uint16_t*>(plat::arenaCalloc(sizeof(uint16_t) * kW * kH));
  MgInt(gmview::kDibPixels) = static_cast<int32_t>(plat::arenaOffset(dib));
  MgInt(gmview::kDibPitch) = kW;
  MgInt(gmview::kDibRows) = kH;
  const uint8_t shifts[6] = {3, 2, 3, 0, 5, 11};
  std::memcpy(&MgByte(gmview::kShiftRightB), shifts, 6);
  MgInt(gmview::kShadeMin) = 4, MgInt(gmview::kShadeMax) = 28, MgInt(gmview::kShadeGain) = 25;
  MgInt(gmview::kShadeLevel) = 16;
  MgInt(gmview::kCentreX) = MgInt(gmview::kCentreY) = 64 * 256;
  MgInt(gmview::kZoom) = 3;
  InitRenderGroundMap();
  CalcShading();
  for (auto _ : state) {
    RenderGroundMap(kW, kH);
    benchmark::DoNotOptimize(dib);
  }
  ShutDownRenderGroundMap();
  plat::arenaFree(dib);
}
BENCHMARK(BM_RenderGroundMap1024x768Zoom3)->Unit(benchmark::kMillisecond);

void BM_InitAIDemo(benchmark::State& state) {
  install();
  FixtureLandscape land;
  for (auto _ : state) {
    std::memset(static_cast<void*>(&_mg), 0, sizeof _mg);
    land.share(_mg, _vxfObject);
    std::snprintf(_mg.ScenarioName, sizeof _mg.ScenarioName, "Demo -german -variationa -single");
    std::snprintf(_mg.BriefMapFile, sizeof _mg.BriefMapFile, "Demo -german -variationa -single");
    InitAI("Demo", "Global", "VXOBJ.DLL", 0);
    state.PauseTiming();
    ShutDownAI();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_InitAIDemo)->Unit(benchmark::kMillisecond);

}  // namespace
