// A frame of vehicle simulation on the demo landscape: 64 PzIVH unit actors,
// the player's driving in circles on the road, the other 63 following AI
// positions that creep forward, each with ground following, suspension,
// collision probes and fuel.
#include <benchmark/benchmark.h>

#include <cstring>
#include <filesystem>

#include <unistd.h>

#include "ai/SarvathAI.h"
#include "ai/core/GlobalRecords.h"
#include "ai/tests/DemoDataEnv.h"
#include "devtools/demodata/DemoLandscape.h"
#include "devtools/demodata/ModelWriter.h"
#include "engine/core/AIRecordAccess.h"
#include "engine/host/EngineHost.h"
#include "engine/host/sim/PhysicsTable.h"
#include "engine/host/sim/PlayerVehicle.h"
#include "engine/host/sim/Simulation.h"
#include "engine/scape/UnitActors.h"

namespace {

constexpr int kVehicles = 64;
constexpr int32_t kRoadRow = 62;

struct SimScene {
  DemoDataEnv data;
  DemoLandscape scape;
  std::filesystem::path work;
  bool ready = false;

  SimScene() {
    work = std::filesystem::temp_directory_path() / ("bench_sim." + std::to_string(getpid()));
    std::filesystem::create_directories(work);
    DemoLandscapeOptions options;
    options.tanks = false;
    options.tileX = 50;
    options.tileY = kRoadRow;
    std::string error;
    if (!scape.build(options, work.string(), &error)) {
      std::fprintf(stderr, "bench_sim: %s\n", error.c_str());
      return;
    }
    if (InitCSV() != 1) return;
    AllocSCNArrays();
    UNITCSV* pz = nullptr;
    for (int i = 0; i < _UnitCSVCnt[0]; ++i)
      if (std::strcmp(_UnitCSV[0][i].KeyName, "PzIVH") == 0) pz = &_UnitCSV[0][i];
    if (!pz) return;
    for (int i = 0; i < kVehicles; ++i) {
      _Unit[i].State = 1;
      _Unit[i].Type = pz;
      _Unit[i].CrewIndex = -1;
    }
    _Unit[0].PlayerPlatoonMember = 1;
    _Unit[0].Fuel = 470.0f;
    vxPlayerUnit = 0;
    engineHost.frameFactor = 0.05f;
    vxInstallUnitActorHooks();
    vxInstallSimulation();
    vxBuildPhysicsTable();
    vxInitPlayerControls();
    const std::string folder = work.string() + "/";
    makeDemoTank().write(folder + "tank.vxf");
    scapeNeighbours.modelFolder = [folder] { return folder; };
    if (vxLoadUnitModel("tank.vxf", nullptr, nullptr) != 0) return;
    for (int i = 0; i < kVehicles; ++i) {
      // Four rows of 16 either side of the road, 3 tiles apart.
      const int32_t tx = 26 + 3 * (i % 16), ty = kRoadRow - 6 + 4 * (i / 16);
      vxMovingObject* m = vxCreateUnitActor(tx, ty, 0, 0, 0, 0, 0, 0, 0, i == 0 ? 1 : 2, i);
      if (!m) return;
      const VehicleState* s = vxVehicleStateOf(m);
      vxStoreUnitMotion(i, s->lastAiX, s->lastAiY, m->height >> 6, 0, 0, 0);
      if (i == 0) bridge.playerVehicle = m;
    }
    _vxScapeTankSpeed(-67.56f);
    ready = true;
  }
};

SimScene& scene() {
  // Kept to the process's end: the engine's tables outlive the library's statics.
  static SimScene* s = new SimScene();
  return *s;
}

void BM_SimulationStep(benchmark::State& state) {
  SimScene& s = scene();
  if (!s.ready) {
    state.SkipWithError("demo scene not built");
    return;
  }
  int frame = 0;
  for (auto _ : state) {
    // The AI creeps its units forward a quarter unit a frame, back every 256 frames.
    const int32_t step = (frame++ & 255) < 128 ? -0x100 : 0x100;
    for (int i = 1; i < kVehicles; ++i) _Unit[i].PosY += step;
    _vxScapeTankTest(0.0f, 0.0625f);
    vxStepRenderFrame();
    vxUpdateUnitActors();
    benchmark::ClobberMemory();
  }
  state.counters["vehicles"] = kVehicles;
}
BENCHMARK(BM_SimulationStep)->Unit(benchmark::kMicrosecond);

}  // namespace
