// The AI's world services on the fixture landscape: a 32 x 32 window of move
// costs, the ground map at 1024 x 768 and zoom 3, and InitAI of the demo
// scenario (with ShutDownAI, so that every iteration starts the same).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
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
  // The Install constructor copies both trees first, then points BRANNOCH_REGISTRY at its own
  // reg.ini before the registry writes, so that they land in the copy and not in a registry the
  // caller had set.
  fs::path root;
  Install() {
    // mkdtemp overwrites the six X characters in place, so this has to be a writable array and not
    // a pointer to a literal.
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

// The copy is made on the first call, shared by the benchmarks of the process and removed when its
// statics are destroyed.
Install& install() {
  static Install i;
  return i;
}

// One live world with a single unit, set up through globals, so two of these must not exist at
// once. The land member is built before the constructor body runs and so before install().
struct World {
  FixtureLandscape land;
  TUnit* units;
  World() {
    install();
    InitAngleTable();
    InitCSV();
    LoadHitTableCSV();
    land.share(_mg, _vxfObject);
    // The block comes zeroed, so the units after the first stay all zero.
    units = static_cast<TUnit*>(plat::arenaCalloc(sizeof(TUnit) * MAXUNIT));
    _Unit = units;
    TUnit& u = units[0];
    // The unit keeps a pointer into _UnitCSV, which is why InitCSV has to come before this lookup.
    u.Type = &_UnitCSV[0][UnitNameToCSVIndex("PzIVH", 0)];
    u.State = 1;
    u.CrewIndex = -1;
    InitScanScenario();
  }
  // Taken down in reverse: the scan scenario goes while _Unit still points at live units, and
  // _Unit is cleared before its block is freed, so that the global never dangles.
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
    // The window's left edge cycles through 32 positions, 40 to 71, and then starts again:
    // iteration 31 gives 71 and iteration 32 gives 40. This spreads the timing over different
    // ground.
    const int x = 40 + (at++ & 31);  // the Village, the road and open ground
    // Positions are passed in 16.16 fixed point, while the sizes are plain counts that must match
    // the 32 * 32 bytes of the output buffer.
    GetMoveCostRect(x << 16, 40 << 16, 32, 32, &_Unit[0], out.data());
    benchmark::DoNotOptimize(out.data());
  }
}
BENCHMARK(BM_GetMoveCostRect32x32)->Unit(benchmark::kMicrosecond);

void BM_RenderGroundMap1024x768Zoom3(benchmark::State& state) {
  World w;
  constexpr int kW = 1024, kH = 768;
  auto* dib = static_cast<uint16_t*>(plat::arenaCalloc(sizeof(uint16_t) * kW * kH));
  // The global holds a 32-bit arena offset instead of a pointer, so the picture has to be
  // allocated from the arena.
  MgInt(gmview::kDibPixels) = static_cast<int32_t>(plat::arenaOffset(dib));
  // The pitch is given in pixels: a row is 1024 of them, or 2048 bytes.
  MgInt(gmview::kDibPitch) = kW;
  MgInt(gmview::kDibRows) = kH;
  const uint8_t shifts[6] = {3, 2, 3, 0, 5, 11};
  // One copy fills six neighbouring bytes from kShiftRightB on, so their order matters. Right
  // shifts of 3, 2, 3 with left shifts of 0, 5, 11 pack 8-bit channels into a 5:6:5 pixel.
  std::memcpy(&MgByte(gmview::kShiftRightB), shifts, 6);
  MgInt(gmview::kShadeMin) = 4, MgInt(gmview::kShadeMax) = 28, MgInt(gmview::kShadeGain) = 25;
  MgInt(gmview::kShadeLevel) = 16;
  MgInt(gmview::kCentreX) = MgInt(gmview::kCentreY) = 64 * 256;
  MgInt(gmview::kZoom) = 3;
  // Setup and shading run once, after the view globals are filled and outside the loop, so only
  // the drawing is timed.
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

// What InitAI built that does not depend on where blocks were placed: the
// scan tables, the map shading and the log lines it wrote, without their
// time lines.
uint64_t initDigest(const std::string& logLines) {
  uint64_t h = 1469598103934665603ull;
  // Each byte is xored in and then multiplied, modulo 2^64, so the digest depends on the order of
  // the blocks as well as on their content.
  auto mix = [&h](const void* p, size_t n) {
    for (size_t i = 0; i < n; ++i) h = (h ^ static_cast<const uint8_t*>(p)[i]) * 1099511628211ull;
  };
  if (GlobalMap10.Slope) mix(GlobalMap10.Slope, static_cast<size_t>(GlobalMap10.Size));
  if (GlobalMap10.MovingObj) mix(GlobalMap10.MovingObj, static_cast<size_t>(GlobalMap10.Size));
  if (GlobalMap80.Flags) mix(GlobalMap80.Flags, static_cast<size_t>(GlobalMap80.Size));
  // The max keeps a negative block count from turning into a huge size_t; it then mixes zero
  // bytes.
  if (_BlockTabAIData) mix(_BlockTabAIData, sizeof(BLOCKTABAIDATA) * static_cast<size_t>(std::max(_mg.BlockCount, 0)));
  if (_mg.lpBlocks) mix(_mg.lpBlocks.get(), sizeof(MapBlock) * static_cast<size_t>(std::max(_mg.BlockCount, 0)));
  mix(DirectionTable, sizeof DirectionTable);
  if (ShadingData() && _mg.MapWidth > 0 && _mg.MapHeight > 0)
    mix(ShadingData(), static_cast<size_t>(_mg.MapWidth) * static_cast<size_t>(_mg.MapHeight));
  size_t at = 0;
  while (at < logLines.size()) {
    // The line's newline is hashed with it; a last line without one runs to the end of the text.
    size_t end = logLines.find('\n', at);
    end = end == std::string::npos ? logLines.size() : end + 1;
    if (logLines.compare(at, 16, "----------------") != 0) mix(logLines.data() + at, end - at);
    at = end;
  }
  return h;
}

// Gives what was appended to the log after offset bytes, or an empty string if the log has not
// grown past that point.
std::string logFrom(size_t offset) {
  std::string text = testsupport::readFile(LogFilePath());
  return offset < text.size() ? text.substr(offset) : std::string();
}

void startDemo(FixtureLandscape& land) {
  // Clearing must come before share(), which would otherwise have its entries in _mg wiped. The
  // cast to void* tells the compiler that the raw clear of a class object is intended.
  std::memset(static_cast<void*>(&_mg), 0, sizeof _mg);
  land.share(_mg, _vxfObject);
  std::snprintf(_mg.ScenarioName, sizeof _mg.ScenarioName, "Demo -german -variationa -single");
  std::snprintf(_mg.BriefMapFile, sizeof _mg.BriefMapFile, "Demo -german -variationa -single");
  InitAI("Demo", "Global", "VXOBJ.DLL", 0);
}

void BM_InitAIDemo(benchmark::State& state) {
  install();
  FixtureLandscape land;
  for (auto _ : state) {
    startDemo(land);
    state.PauseTiming();
    // Shutdown is left out of the timing but must happen on each pass, before the next startDemo
    // zeroes _mg.
    ShutDownAI();
    state.ResumeTiming();
  }
  // One more start, untimed, for the digest.
  const size_t logStart = testsupport::readFile(LogFilePath()).size();
  startDemo(land);
  // Taken before ShutDownAI, while the tables still exist, and from the last start's log lines
  // only, so the iteration count has no effect. A counter is a double, which holds 32 bits exactly
  // but not all 64.
  state.counters["state_digest"] = static_cast<double>(initDigest(logFrom(logStart)) & 0xFFFFFFFF);
  ShutDownAI();
}
BENCHMARK(BM_InitAIDemo)->Unit(benchmark::kMillisecond);

}  // namespace
