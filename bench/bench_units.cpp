// AI movement: the local drive search in a cluttered window, the mesh search
// over 1000 road nodes, and a whole AI tick with 64 tanks on the fixture
// landscape, the 63 the AI drives all on the move (nobody spotted), one core.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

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

// The demo's landscape and settings with 64 tanks, as the scenario loader
// makes them: the player's tank alone in its platoon, standing, and 63 AI
// tanks in 31 platoons of two and one of one. Each platoon has a loop of
// four corners of its own, spread over the map; the leader is ordered to
// move as a combat script's move row orders it (InitMove, so it keeps its
// route in MoveNormal) and its wingman follows it in column. Whenever a
// leader has arrived, it is sent on to the next corner of its loop.
namespace sixtyfour {

constexpr int kHalfSide = 6;   // a loop is 12 x 12 cells
constexpr int kSpacing = 16;   // between loop centres: 4 cells between loops
constexpr int kCorners[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
constexpr int kInitMove = 10, kMoveNormal = 11;
constexpr int kWarmUpFrames = 90;  // the platoons have moved off and are under way

struct Loop {
  int cx, cy;
};

bool blockedLoop(const Loop& l) {
  auto overlaps = [&](int x0, int x1, int y0, int y1) {
    return l.cx + kHalfSide >= x0 && l.cx - kHalfSide <= x1 && l.cy + kHalfSide >= y0 && l.cy - kHalfSide <= y1;
  };
  using F = FixtureLandscape;
  return overlaps(F::kWoodX0, F::kWoodX1, F::kWoodY0, F::kWoodY1) ||
         overlaps(F::kPondX0, F::kPondX1, F::kPondY0, F::kPondY1) ||
         overlaps(F::kRidgeX - 2, F::kSize - 1, F::kRidgeY0 - 2, F::kRidgeY1 + 2);
}

// Loop centres row by row, leaving out those that would cross the wood, the
// pond or the ridge (the Village's houses stay: driving round them is part
// of the load).
std::vector<Loop> loops(size_t count) {
  std::vector<Loop> out;
  for (int cy = 12; cy + kHalfSide < FixtureLandscape::kSize - 2; cy += kSpacing)
    for (int cx = 10; cx + kHalfSide < FixtureLandscape::kSize - 2; cx += kSpacing)
      if (const Loop l{cx, cy}; !blockedLoop(l) && out.size() < count) out.push_back(l);
  return out;
}

int cornerX(const Loop& l, int k) { return l.cx + kCorners[k & 3][0] * kHalfSide; }
int cornerY(const Loop& l, int k) { return l.cy + kCorners[k & 3][1] * kHalfSide; }

// Scenario positions count 16 to a cell.
int scenarioCoord(int cell) { return cell * 16 + 8; }

std::string groupChunk(int index, const char* name, int units, bool player, int x, int y) {
  char text[512];
  std::snprintf(text, sizeof text,
                "[Chunk:CombatGroup(%d)]\n  Name:%s\n  Nationality:0\n  NrUnits:%d\n  PositionX:%d\n"
                "  PositionY:%d\n  LookAtNode:-1\n  FirstCombatScript:-1\n  Score:10\n  Reinforcement:0\n"
                "  LoadedInfantry:0\n  Variation0:0\n  Variation1:0\n  Variation2:0\n  PlayerPlatoon:%d\n"
                "  DefaultFormation:0\n  MultiPlayer:0\n[ChunkEnd]\n",
                index, name, units, x, y, player ? 1 : 0);
  return text;
}

std::string unitChunk(int index, int id, int x, int y) {
  char text[512];
  std::snprintf(text, sizeof text,
                "[Chunk:Unit(%d)]\n  Nationality:0\n  Name:PzIVH\n  Modification0:255\n  Modification1:255\n"
                "  Modification2:255\n  Modification3:255\n  Modification4:255\n  Modification5:255\n"
                "  Modification6:255\n  Modification7:255\n  PositionX:%d\n  PositionY:%d\n  Experience:2\n"
                "  ID:%d\n  Score:0\n  LookAtNode:-1\n  AmmoLevel:100\n  FuelLevel:100\n[ChunkEnd]\n",
                index, x, y, id);
  return text;
}

// The demo scenario's settings, map nodes, areas and paths, without its
// groups, scripts and goals, and with the 64 tanks.
std::string scenario(const std::string& demo, const std::vector<Loop>& loops) {
  std::string out;
  size_t at = 0;
  while (at < demo.size()) {
    size_t end = demo.find("[ChunkEnd]", at);
    end = end == std::string::npos ? demo.size() : demo.find('\n', end);
    end = end == std::string::npos ? demo.size() : end + 1;
    std::string chunk = demo.substr(at, end - at);
    at = end;
    static constexpr const char* kDropped[] = {"[Chunk:CombatGroup(", "[Chunk:Unit(", "[Chunk:CombatScript(",
                                               "[Chunk:ScriptRow(", "[Chunk:UserDefGroup("};
    bool drop = false;
    for (const char* d : kDropped) drop |= chunk.find(d) != std::string::npos;
    if (drop) continue;
    // No mission goals: nothing in this run is meant to end it.
    for (size_t g = chunk.find("MissionGoal"); g != std::string::npos; g = chunk.find("MissionGoal", g + 1)) {
      const size_t colon = chunk.find(':', g), eol = chunk.find('\n', g);
      if (colon < eol) chunk.replace(colon + 1, eol - colon - 1, ";;;;;;;");
    }
    out += chunk;
  }
  int id = 32769;
  const int px = scenarioCoord(FixtureLandscape::kSize - 8), py = scenarioCoord(FixtureLandscape::kSize - 8);
  out += groupChunk(0, "Player", 1, true, px, py);
  out += unitChunk(0, id++, px, py);
  constexpr int kAIUnits = MAXUNIT - 1;
  int unit = 1;
  for (size_t k = 0; k < loops.size(); ++k) {
    const Loop& l = loops[k];
    const int members = std::min(2, kAIUnits - (unit - 1));
    char name[32];
    std::snprintf(name, sizeof name, "Zug %zu", k + 1);
    // The leader stands at corner 0; its wingman three cells back along the
    // loop's last side, where a column wingman starts.
    const int x0 = cornerX(l, 0), y0 = cornerY(l, 0);
    out += groupChunk(static_cast<int>(k) + 1, name, members, false, scenarioCoord(x0), scenarioCoord(y0));
    out += unitChunk(0, id++, scenarioCoord(x0), scenarioCoord(y0));
    if (members == 2) out += unitChunk(1, id++, scenarioCoord(x0), scenarioCoord(y0 + 3));
    unit += members;
  }
  // A scenario has its global-script group; this one runs no script.
  out += "[Chunk:CombatGroup(33)]\n  Name:Global Script\n  Nationality:0\n  NrUnits:0\n  PositionX:-1\n"
         "  PositionY:-1\n  LookAtNode:-1\n  FirstCombatScript:-1\n  Score:0\n  Reinforcement:0\n"
         "  LoadedInfantry:0\n  Variation0:1\n  Variation1:1\n  Variation2:1\n  PlayerPlatoon:0\n"
         "  DefaultFormation:0\n  MultiPlayer:0\n[ChunkEnd]\n";
  return out;
}

}  // namespace sixtyfour

struct SixtyFourDriving {
  std::unique_ptr<hostrun::Install> install;
  std::unique_ptr<FixtureLandscape> land;
  std::vector<sixtyfour::Loop> loops;
  int nextCorner[MAXUNIT] = {};
  int32_t lastX[MAXUNIT] = {}, lastY[MAXUNIT] = {};
  int64_t movingTicks = 0, standingTicks = 0, frames = 0;

  SixtyFourDriving() {
    install = std::make_unique<hostrun::Install>(testsupport::demoDataDir().c_str());
    const auto scn = install->root / "target" / "Scenario" / "Demo.scn";
    loops = sixtyfour::loops(32);
    if (loops.size() < 32 || !testsupport::writeFile(scn, sixtyfour::scenario(testsupport::readFile(scn), loops))) {
      std::fprintf(stderr, "the 64-tank scenario could not be written to %s\n", scn.c_str());
      std::abort();
    }
    land = std::make_unique<FixtureLandscape>();
    plat::setCounterSource(hostrun::counterSource);
    InitRandomTables(&RandomTables, 1);  // one seed: every run plays the same
    hostrun::startDemoInProcess(*install, *land);
    // Driving only: nobody is spotted, so there is nothing to fight (the spotting
    // step still keeps its pair geometry and the player's sight lines).
    _mg.MultiPlayerNoSpotting = 1;
    // The move order of a script row: every member of an AI platoon to
    // InitMove, forced; the platoons keep the loader's normal move mode.
    for (int i = 0; i < MAXUNIT; ++i) {
      TUnit& u = _Unit[i];
      if (u.State != 1 || u.PlayerUnit) continue;
      u.StateRequest[0] = sixtyfour::kInitMove;
      u.StateRequestForce[0] = 1;
      nextCorner[i] = 1;
    }
    for (int i = 0; i < sixtyfour::kWarmUpFrames; ++i) frame();
    movingTicks = standingTicks = frames = 0;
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
      if (u.State != 1 || u.PlaceInPlatoon != 0 || u.CurPlatoonState != sixtyfour::kMoveNormal) continue;
      if (u.CurrentWP[WPL_DRIVE] != WP_NONE) continue;
      const sixtyfour::Loop& l = loops[(u.Platoon - 1) % loops.size()];
      const int k = nextCorner[i]++;
      SetUnitDestination(&u, (sixtyfour::cornerX(l, k) << 16) + 0x8000, (sixtyfour::cornerY(l, k) << 16) + 0x8000, 0,
                         -1, -1, 0);
    }
    MainLoopAI(0);
    ++frames;
    for (int i = 0; i < MAXUNIT; ++i) {
      const TUnit& u = _Unit[i];
      if (u.PlayerUnit) continue;
      const bool moved = u.PosX != lastX[i] || u.PosY != lastY[i];
      (moved ? movingTicks : standingTicks) += 1;
      lastX[i] = u.PosX, lastY[i] = u.PosY;
    }
  }
};

void BM_TickSixtyFourUnitsDriving(benchmark::State& state) {
  static SixtyFourDriving run;
  const int64_t moving0 = run.movingTicks, standing0 = run.standingTicks, frames0 = run.frames;
  for (auto _ : state) run.frame();
  // How many of the 63 AI tanks moved in a frame, on average, and the unit
  // ticks behind it: a benchmark of driving must show the units drive.
  const double frames = static_cast<double>(run.frames - frames0);
  state.counters["moving_units"] = frames > 0 ? static_cast<double>(run.movingTicks - moving0) / frames : 0;
  state.counters["moving_ticks"] = static_cast<double>(run.movingTicks - moving0);
  state.counters["standing_ticks"] = static_cast<double>(run.standingTicks - standing0);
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
    // On a shared machine the quickest repetition is the steadiest figure.
    ->ComputeStatistics("min", [](const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); })
    ->ReportAggregatesOnly(true);

}  // namespace
