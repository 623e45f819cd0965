// The engine's frame on the demo scenario at 1024 x 768, and the unit
// synchronisation without the AI's work, on an install made in a scratch folder.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "ai/SarvathAI.h"
#include "ai/core/InstallPaths.h"
#include "devtools/demodata/EngineDataWriter.h"
#include "devtools/demodata/HalWriter.h"
#include "devtools/demodata/ScapeWriter.h"
#include "devtools/demodata/TextureLibWriter.h"
#include "engine/core/DataPaths.h"
#include "engine/host/EngineHost.h"
#include "engine/host/HalSettings.h"
#include "platform/Platform.h"
#include "platform/window/Window.h"
#include "testsupport/TestSupport.h"

namespace fs = std::filesystem;

namespace {

void writeHalAt1024(const fs::path& path) {
  HalRecord r = demoHalRecord();
  for (int k = 0; k < 3; ++k) {
    r.setI32(hal::kKindWidth + 4 * k, 1024);
    r.setI32(hal::kKindHeight + 4 * k, 768);
  }
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return;
  std::fwrite(r.bytes.data(), 1, r.bytes.size(), f);
  std::fclose(f);
}

struct DemoEngine {
  testsupport::ScratchDir dir{"br_bench_host"};
  plat::DeviceContext* dc = nullptr;
  bool up = false;
  DemoEngine() {
    const fs::path game = dir.path() / "game";
    fs::copy(testsupport::demoDataDir() / "target", game, fs::copy_options::recursive);
    fs::copy(testsupport::demoDataDir() / "source" / "UnitData", game / "UnitData", fs::copy_options::recursive);
    writeEngineData(game.string());
    // The stored display settings choose 1024 x 768: "-PLAY" on the command
    // line would choose it too, but the AI reads that word as replay playback
    // and, without a replay file, would end the run at its first tick.
    writeHalAt1024(game / "DATA" / "Setting.HAL");
    fs::create_directories(game / "SCENARIO" / "SCAPES");
    writeScapeFiles((game / "SCENARIO" / "SCAPES").string(), "Demo", makeDemoScape());
    fs::create_directories(game / "TEXTURE");
    makeDemoTextureLib().write((game / "TEXTURE" / "Normandy1.tlb").string());
    ::setenv("BRANNOCH_REGISTRY", dir.file("registry.ini").c_str(), 1);
    plat::registryWrite(plat::kInstallKey, "Target", game.c_str());
    plat::registryWrite(plat::kInstallKey, "Source", game.c_str());
    up = _vxScapeStart(nullptr, "Demo", "Demo -german -VariationA -Normandy -single") != nullptr;
    dc = plat::createMemoryDC(renderSize.width, renderSize.height);
  }
  ~DemoEngine() {
    plat::deleteMemoryDC(dc);
    _vxReleaseRender();
    ::unsetenv("BRANNOCH_REGISTRY");
  }
};

DemoEngine& engine() {
  static DemoEngine e;
  return e;
}

void BM_DisplayRender1024(benchmark::State& state) {
  DemoEngine& e = engine();
  if (!e.up || renderSize.width != 1024) {
    state.SkipWithError("the demo engine did not start at 1024 x 768");
    return;
  }
  for (auto _ : state) _vxDisplayRender(e.dc);
}
BENCHMARK(BM_DisplayRender1024)->Unit(benchmark::kMillisecond);

void BM_SyncUnitsWithoutTick(benchmark::State& state) {
  DemoEngine& e = engine();
  if (!e.up) {
    state.SkipWithError("the demo engine did not start");
    return;
  }
  _ai.DisableAI = 1;  // the tick returns after its timing: only the engine's side is measured
  for (auto _ : state) vxSyncUnits(0);
  _ai.DisableAI = 0;
}
BENCHMARK(BM_SyncUnitsWithoutTick)->Unit(benchmark::kMicrosecond);

}  // namespace
