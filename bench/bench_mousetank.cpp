// The overlays of the tactical map and the MouseTank: one frame of the panel
// (its lines collected from mtank.vxf and drawn; budget 50 us) and the recon
// layer with four full reports of 64 discs (budget 2 ms).
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <string>

#include "devtools/demodata/MouseTankModel.h"
#include "engine/core/AIRecordAccess.h"
#include "engine/host/map/MouseTank.h"
#include "engine/host/map/ReconReports.h"
#include "engine/render/vxrender.h"
#include "engine/scape/vxscape.h"

namespace {

// Brings the engine up for drawing and loads the panel's model from a file named by process id, so
// that parallel runs don't collide. The file is needed just for the load and is deleted right
// after it.
struct Panel {
  Viewport* viewport = nullptr;
  Panel() {
    vxResetColourFormat();
    vxInitSurfaceMode();
    vxInitTrigTables();
    vxBuildBlendTables();
    viewport = vxCreateViewport(1, 640, 480);
    const std::string file = "/tmp/bench_mtank_" + std::to_string(getpid()) + ".vxf";
    makeDemoMouseTank().write(file);
    vxInitMouseTank(viewport, file.c_str());
    unlink(file.c_str());
    mouseTankPosX = 400 * 1024;
    mouseTankPosY = 300 * 1024;
  }
};

// Both benchmarks share this one set-up and its viewport; whichever runs first builds it.
Panel& panel() {
  static Panel p;
  return p;
}

void BM_MouseTankFrame(benchmark::State& state) {
  Panel& p = panel();
  for (auto _ : state) {
    vxDrawMouseTank(p.viewport);
    benchmark::DoNotOptimize(mouseTankLineCount);
  }
}
BENCHMARK(BM_MouseTankFrame);

void BM_ReconLayerFourReports(benchmark::State& state) {
  Panel& p = panel();
  vxInitReconLayer();
  // Stands in for the game's units: every index yields a marker, with kinds 0 to 11, two nations
  // and positions scattered by the remainders.
  reconServices.marker = [](int unit, ReconMarker* m) {
    m->kind = unit % 12;
    m->nation = unit & 1;
    m->worldX = (20 + (unit * 37) % 500) * 10 * 6554;
    m->worldY = (20 + (unit * 53) % 280) * 10 * 6554;
    return true;
  };
  reconServices.crewSkill = [] { return 80; };
  reconServices.showUnknown = [] { return true; };
  reconServices.scenarioSize = [](int32_t* w, int32_t* h) { *w = 5450, *h = 3030; };
  uint32_t now = 1000;
  // Captures now by reference, so the loop below gives the four snapshots the times 1000, 2000,
  // 3000 and 4000.
  reconServices.missionTime = [&now] { return now; };
  for (int r = 0; r < 4; ++r, now += 1000) vxTakeReconSnapshot();
  Surface* s = vxViewportSurface(p.viewport);
  const ReconTarget target{s->pixels16(), 640, 479};
  for (auto _ : state) {
    vxDrawReconLayer(&target, 40, 87, 585, 390, 0, 0, 545, 303, 0x10000);
    // Reads the pixel at column 200, row 200, which lies inside the map rectangle from 40, 87 to
    // 585, 390.
    benchmark::DoNotOptimize(s->pixels16()[200 * 640 + 200]);
  }
}
BENCHMARK(BM_ReconLayerFourReports);

}  // namespace

