// AI combat: one sight line over 50 cells of the fixture landscape, and a
// whole AI tick of a 64-unit battle (32 a side facing each other), with
// spotting, the automatic gunners and the damage steps, one core.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>
#include <memory>

#include "ai/combat/Spotting.h"
#include "ai/core/MainLoopAI.h"
#include "ai/core/ProfileRandom.h"
#include "ai/data/SCNFileLoader.h"
#include "ai/tests/FixtureLandscape.h"
#include "ai/tests/HostRun.h"
#include "ai/units/WayPoints.h"
#include "ai/world/BlockMaps.h"
#include "testsupport/TestSupport.h"

namespace {

// From the open ground west of the wood, 50 cells east through it.
void BM_TraceSightLine50Cells(benchmark::State& state) {
  static FixtureLandscape land;
  std::memset(static_cast<void*>(&_mg), 0, sizeof _mg);
  land.share(_mg, _vxfObject);
  _mg.SightRange = 160;
  TSightLine line{};
  line.Observer = line.Observed = -1;
  line.StartX = 40 << 16, line.StartY = 28 << 16, line.StartZ = 2 << 16;
  line.EndX = 90 << 16, line.EndY = 30 << 16, line.EndZ = 1 << 16;
  int clear = 0;
  for (auto _ : state) {
    TraceSightLine(&line);
    clear += line.Result == -1;
    benchmark::DoNotOptimize(line.SightCover[3]);
  }
  if (clear == 0) state.SkipWithError("the line never got through");
}
BENCHMARK(BM_TraceSightLine50Cells);

uint64_t stateDigest() {
  uint64_t h = 1469598103934665603ull;
  auto mix = [&h](const void* p, size_t n) {
    for (size_t i = 0; i < n; ++i) h = (h ^ static_cast<const uint8_t*>(p)[i]) * 1099511628211ull;
  };
  mix(_Unit, sizeof(TUnit) * MAXUNIT);
  mix(_SpottingMatrix, sizeof _SpottingMatrix);
  return h;
}

// All 64 records active as tanks, 32 a side on two lines 30 cells apart.
struct SixtyFourFighting {
  std::unique_ptr<hostrun::Install> install;
  std::unique_ptr<FixtureLandscape> land;
  SixtyFourFighting() {
    install = std::make_unique<hostrun::Install>(testsupport::demoDataDir().c_str());
    land = std::make_unique<FixtureLandscape>();
    plat::setCounterSource(hostrun::counterSource);
    InitRandomTables(&RandomTables, 1);  // one seed: every run plays the same
    hostrun::startDemoInProcess(*install, *land);
    const Ptr32<UNITCSV> tank = _Unit[_Platoon[0].Member[0]].Type;
    for (int i = 0; i < MAXUNIT; ++i) {
      TUnit& u = _Unit[i];
      if (u.PlayerUnit) continue;
      u.State = 1;
      u.Type = tank;
      u.Nation = static_cast<int8_t>(i & 1);
      u.OrderMode = 1;
      u.Sections = static_cast<TDriveSection*>(DriveSectionBlock(i));
      u.PosX = u.PosX0 = ((20 + (i / 2) * 2) << 16) + 0x8000;
      u.PosY = u.PosY0 = ((i & 1 ? 80 : 110) << 16) + 0x8000;
    }
    InitSpottingMatrix();
    for (int i = 0; i < 3; ++i) frame();
  }
  ~SixtyFourFighting() {
    ShutDownAI();
    ShutDownAllocTracer();
    plat::setCounterSource(nullptr);
  }
  void frame() {
    hostrun::g_counter += hostrun::kFrame;
    MainLoopAI(0);
  }
};

// Spotting passes come once a second per unit, so ticks differ: the median
// tick and the time of 90 minutes at 30 ticks a second are reported too.
SixtyFourFighting& fightingBattle() {
  static SixtyFourFighting run;
  return run;
}

void BM_TickSixtyFourUnitsFighting(benchmark::State& state) {
  SixtyFourFighting& run = fightingBattle();
  std::vector<double> ticks;
  for (auto _ : state) {
    const auto t0 = std::chrono::steady_clock::now();
    run.frame();
    ticks.push_back(std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t0).count());
  }
  double sum = 0;
  for (double t : ticks) sum += t;
  std::sort(ticks.begin(), ticks.end());
  state.counters["tick_median_us"] = ticks[ticks.size() / 2];
  state.counters["ninety_minutes_s"] = sum / static_cast<double>(ticks.size()) * 30 * 60 * 90 / 1e6;
  int spotted = 0;
  for (int a = 0; a < MAXUNIT; ++a)
    for (int b = 0; b < MAXUNIT; ++b) spotted += (_SpottingMatrix[a][b] & SPOT_EVER) != 0;
  state.counters["spotted_pairs"] = spotted;
  // A digest of every unit record and the spotting table: equal digests
  // before and after a change show the battle went the same way.
  const uint64_t digest = stateDigest();
  state.counters["state_digest"] = static_cast<double>(digest & 0xFFFFFFFF);
  // The counter above is rounded on output; the full value goes to stderr.
  std::fprintf(stderr, "state_digest %016llx\n", static_cast<unsigned long long>(digest));
}
BENCHMARK(BM_TickSixtyFourUnitsFighting)
    ->Unit(benchmark::kMicrosecond)
    ->Iterations(1800);

// The tick that holds every unit's spotting pass at once, alone: each of the
// 64 units traces a line to every unit of the other side (2048 lines).
void BM_SpottingPassSixtyFourUnits(benchmark::State& state) {
  fightingBattle();
  for (auto _ : state)
    for (int i = 0; i < MAXUNIT; ++i) {
      if (_Unit[i].State != 1) continue;
      CurrentUnit = &_Unit[i];
      SpotUnits();
    }
  int pairs = 0;
  for (int a = 0; a < MAXUNIT; ++a)
    for (int b = 0; b < MAXUNIT; ++b) pairs += a != b && !(_SpottingMatrix[a][b] & SPOT_SAME_SIDE);
  state.counters["opponent_pairs"] = pairs;
}
BENCHMARK(BM_SpottingPassSixtyFourUnits)->Unit(benchmark::kMicrosecond);

// The sight lines of that pass alone, each of the four aim points of every
// pair of opponents as the battle stands after its first ticks.
void BM_TraceBattleLines(benchmark::State& state) {
  fightingBattle();
  std::vector<TSightLine> lines;
  for (int s = 0; s < MAXUNIT; ++s)
    for (int t = 0; t < MAXUNIT; ++t) {
      if (s == t || (_SpottingMatrix[s][t] & SPOT_SAME_SIDE) || _Unit[t].State != 1 || !_Unit[s].Type) continue;
      for (int k = 0; k < 4; ++k) {
        TSightLine l{};
        l.Observer = s, l.Observed = t;
        int32_t dx = 0, dy = 0, dz = 0;
        GetAimPointOffset(s, t, &dx, &dy, &dz, k, 0, 0);
        const TUnit &su = _Unit[s], &tu = _Unit[t];
        l.StartX = su.PosX, l.StartY = su.PosY;
        l.StartZ = su.PosZ + 3 * (static_cast<int32_t>(su.Type->Height * 6553.6f) / 4);
        l.EndX = tu.PosX + dx, l.EndY = tu.PosY + dy, l.EndZ = tu.PosZ + dz;
        lines.push_back(l);
      }
    }
  if (lines.empty()) {
    state.SkipWithError("no lines");
    return;
  }
  for (auto _ : state)
    for (TSightLine& l : lines) {
      TraceSightLine(&l);
      benchmark::DoNotOptimize(l.Result);
    }
  double steps = 0;
  for (const TSightLine& l : lines) steps += std::max(std::abs(l.EndX - l.StartX), std::abs(l.EndY - l.StartY)) >> 14;
  state.counters["lines"] = static_cast<double>(lines.size());
  state.counters["quarter_steps_a_line"] = steps / static_cast<double>(lines.size());
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(lines.size()));
}
BENCHMARK(BM_TraceBattleLines)->Unit(benchmark::kMicrosecond);

}  // namespace
