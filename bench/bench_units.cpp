// AI movement: the local drive search in a cluttered window, the mesh search
// over 1000 road nodes, and a whole AI tick with 64 units driving on the
// fixture landscape (no spotting yet), one core.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <memory>

#include "ai/core/MainLoopAI.h"
#include "ai/core/ProfileRandom.h"
#include "ai/data/SCNFileLoader.h"
#include "ai/tests/FixtureLandscape.h"
#include "ai/tests/HostRun.h"
#include "ai/units/DriveSearch.h"
#include "ai/units/PathFinder.h"
#include "ai/units/WayPoints.h"
#include "testsupport/TestSupport.h"

namespace {

// A 32 x 32 window of mixed costs with scattered blocked cells, a goal
// across it.
void BM_SearchLocalPathCluttered(benchmark::State& state) {
  _mg.MapWidth = _mg.MapHeight = 128;
  static TSearchRequest r{};
  TUnit unit{};
  unit.PosX = unit.PosY = 64 << 16;
  InitSearchWindow(&r, &unit);
  uint32_t seed = 12345;
  for (int i = 0; i < SEARCH_CELLS; ++i) {
    seed = seed * 1103515245u + 12345u;
    const int v = static_cast<int>((seed >> 16) % 100);
    r.Cost[i] = static_cast<uint8_t>(v < 18 ? 254 : 8 + v % 24);
  }
  const int sc = 3, sr = 4, gc = 28, gr = 27;
  r.Cost[sr * SEARCH_WINDOW + sc] = r.Cost[gr * SEARCH_WINDOW + gc] = 10;
  r.StartX = r.OriginX + (sc << 16) + 0x8000, r.StartY = r.OriginY + (sr << 16) + 0x8000;
  r.EndX = r.OriginX + (gc << 16) + 0x8000, r.EndY = r.OriginY + (gr << 16) + 0x8000;
  FindGoalCells(&r, 1);
  int found = 0;
  for (auto _ : state) {
    r.OutCount = 0;
    found += SearchLocalPath(&r);
    benchmark::DoNotOptimize(r.OutCount);
  }
  if (found == 0) state.SkipWithError("no path in the window");
}
BENCHMARK(BM_SearchLocalPathCluttered);

// A road grid of 40 x 25 nodes (1000), two links a node, searched corner to corner.
void BM_SearchMesh1000(benchmark::State& state) {
  auto mesh = std::make_unique<TMeshMatrix>();
  std::memset(mesh.get(), 0, sizeof(TMeshMatrix));
  std::memset(mesh->Slot, 0xFF, sizeof mesh->Slot);
  constexpr int kW = 40, kH = 25;
  mesh->Count = kW * kH + MESH_RESERVED;
  auto link = [&](int a, int b, int cost) {
    SetMatrixLink(mesh.get(), a, b, cost);
    SetMatrixLink(mesh.get(), b, a, cost);
  };
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x) {
      const int i = y * kW + x;
      if (x + 1 < kW) link(i, i + 1, (1 << 16) | (300 + (i * 37) % 200));
      if (y + 1 < kH) link(i, i + kW, (0 << 16) | (300 + (i * 53) % 200));
    }
  static int32_t out[MESH_NODES];
  int steps = 0;
  for (auto _ : state) {
    steps = SearchMesh(nullptr, mesh.get(), 0, kW * kH - 1, out, 3);
    benchmark::DoNotOptimize(out[0]);
  }
  if (steps == 0) state.SkipWithError("no route");
}
BENCHMARK(BM_SearchMesh1000)->Unit(benchmark::kMicrosecond);

// The demo with all 64 unit records active as tanks, each driving to a point
// 20 cells away and sent back once it arrives.
struct SixtyFourDriving {
  std::unique_ptr<hostrun::Install> install;
  std::unique_ptr<FixtureLandscape> land;
  SixtyFourDriving() {
    install = std::make_unique<hostrun::Install>(testsupport::demoDataDir().c_str());
    land = std::make_unique<FixtureLandscape>();
    plat::setCounterSource(hostrun::counterSource);
    InitRandomTables(&RandomTables, 1);  // one seed: every run plays the same
    hostrun::startDemoInProcess(*install, *land);
    _mg.MultiPlayerNoSpotting = 1;  // driving only: no spotting passes, so no contacts to fight
    const Ptr32<UNITCSV> tank = _Unit[_Platoon[0].Member[0]].Type;
    for (int i = 0; i < MAXUNIT; ++i) {
      TUnit& u = _Unit[i];
      if (u.PlayerUnit) continue;
      u.State = 1;
      u.Type = tank;
      u.Sections = static_cast<TDriveSection*>(DriveSectionBlock(i));
      u.InFormation = 0;
      u.DriveMode = 1;
      u.PosX = u.PosX0 = ((50 + (i % 8) * 5) << 16) + 0x8000;
      u.PosY = u.PosY0 = ((70 + (i / 8) * 5) << 16) + 0x8000;
    }
    for (int i = 0; i < 3; ++i) frame();
  }
  ~SixtyFourDriving() {
    ShutDownAI();
    ShutDownAllocTracer();
    plat::setCounterSource(nullptr);
  }
  void frame() {
    hostrun::g_counter += hostrun::kFrame;
    for (int i = 0; i < MAXUNIT; ++i) {
      TUnit& u = _Unit[i];
      if (u.PlayerUnit || u.CurrentWP[WPL_DRIVE] != WP_NONE) continue;
      const int dx = (u.PosX >> 16) < 60 ? 20 : -20;
      SetUnitDestination(&u, u.PosX + (dx << 16), u.PosY, 0, -1, -1, 0);
    }
    MainLoopAI(0);
  }
};

void BM_TickSixtyFourUnitsDriving(benchmark::State& state) {
  static SixtyFourDriving run;
  for (auto _ : state) run.frame();
  // A digest of every unit record: equal digests before and after a change
  // show the units drove the same way.
  uint64_t h = 1469598103934665603ull;
  const auto* bytes = reinterpret_cast<const uint8_t*>(_Unit);
  for (size_t i = 0; i < sizeof(TUnit) * MAXUNIT; ++i) h = (h ^ bytes[i]) * 1099511628211ull;
  state.counters["state_digest"] = static_cast<double>(h & 0xFFFFFFFF);
  // The counter above is rounded on output; the full value goes to stderr.
  std::fprintf(stderr, "state_digest %016llx\n", static_cast<unsigned long long>(h));
}
BENCHMARK(BM_TickSixtyFourUnitsDriving)
    ->Unit(benchmark::kMicrosecond)
    ->Iterations(300)
    ->Repetitions(9)
    ->ReportAggregatesOnly(true);

}  // namespace
