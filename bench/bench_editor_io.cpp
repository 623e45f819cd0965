// The editor core's load and save of the demo scenario: the whole document
// read from the file and written back out.
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <system_error>
#include <utility>

#include "editor/document/ScenarioDocument.h"
#include "testsupport/TestSupport.h"

namespace {

namespace fs = std::filesystem;
using namespace scn;

struct Files {
  testsupport::ScratchDir scratch{"bench_editor_io"};
  std::string in = (testsupport::demoDataDir() / "target" / "Scenario" / "Demo.scn").string();
  std::string out = (scratch.path() / "Copy.scn").string();
  Files() {
    // Every unit type the file names is known, as the editor's tables would make it.
    std::ifstream file(in, std::ios::binary);
    ChunkReader reader(file);
    for (int kind = reader.ReadChunk(); kind != ctEOF; kind = reader.ReadChunk()) {
      if (kind != ctUnit) continue;
      TUnits unit;
      SetText(unit.Name, GetChunkString("Name:"));
      unit.Nationality = static_cast<int8_t>(GetChunkInt("Nationality:", 0) == 1 ? 1 : 0);
      if (FindUnitType(unit.Name) >= 0) continue;
      SetText(unit.LongName, unit.Name);
      AddUnitType(unit);
    }
    LoadMacroBehaviourSets(in);
  }
};

// The process's user and system CPU time in microseconds.
std::pair<double, double> CpuTimes() {
  rusage usage{};
  getrusage(RUSAGE_THREAD, &usage);
  auto us = [](const timeval& t) { return double(t.tv_sec) * 1e6 + double(t.tv_usec); };
  return {us(usage.ru_utime), us(usage.ru_stime)};
}

// A folder in memory (tmpfs), where replacing a file writes nothing to a disk.
struct MemoryFolder {
  std::string path;
  MemoryFolder() {
    char pattern[] = "/dev/shm/bench_editor_ioXXXXXX";
    if (::mkdtemp(pattern)) path = pattern;
  }
  ~MemoryFolder() {
    std::error_code ec;
    if (!path.empty()) fs::remove_all(path, ec);
  }
};

// The CPU time splits into the editor core's own (user) and the kernel's
// (system): opening, reading, the temporary file and the rename over the copy.
// On a disk's file system the rename over the last copy also starts writing
// the new one out, which the kernel charges to the saving process.
void LoadAndSave(benchmark::State& state, const std::string& in, const std::string& out) {
  const auto [user0, system0] = CpuTimes();
  for (auto _ : state) {
    if (!LoadCombatGroups(in)) state.SkipWithError("the demo scenario did not load");
    if (!SaveScenario(out)) state.SkipWithError("the copy was not written");
  }
  const auto [user1, system1] = CpuTimes();
  state.counters["bytes"] = double(fs::file_size(out));
  state.counters["user_us"] = benchmark::Counter(user1 - user0, benchmark::Counter::kAvgIterations);
  state.counters["sys_us"] = benchmark::Counter(system1 - system0, benchmark::Counter::kAvgIterations);
}

Files& TheFiles() {
  static Files files;
  return files;
}

// The copy in the temporary folder, on disk.
void BM_EditorLoadAndSave(benchmark::State& state) { LoadAndSave(state, TheFiles().in, TheFiles().out); }

// The copy in memory: the editor core with the file system's least cost.
void BM_EditorLoadAndSaveInMemory(benchmark::State& state) {
  static MemoryFolder folder;
  if (folder.path.empty()) {
    state.SkipWithError("no folder in /dev/shm");
    return;
  }
  LoadAndSave(state, TheFiles().in, folder.path + "/Copy.scn");
}

// The parts apart: the load alone (the file read included), the text of a
// save without the file, and the clearing a load starts with.
void BM_EditorLoad(benchmark::State& state) {
  for (auto _ : state)
    if (!LoadCombatGroups(TheFiles().in)) state.SkipWithError("the demo scenario did not load");
}

void BM_EditorSaveText(benchmark::State& state) {
  if (!LoadCombatGroups(TheFiles().in)) state.SkipWithError("the demo scenario did not load");
  for (auto _ : state) benchmark::DoNotOptimize(ScenarioText());
}

void BM_EditorClearScenario(benchmark::State& state) {
  if (!LoadCombatGroups(TheFiles().in)) state.SkipWithError("the demo scenario did not load");
  for (auto _ : state) ClearScenario();
}

}  // namespace

BENCHMARK(BM_EditorLoad)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_EditorSaveText)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_EditorClearScenario)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_EditorLoadAndSave)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_EditorLoadAndSaveInMemory)->Unit(benchmark::kMicrosecond);
