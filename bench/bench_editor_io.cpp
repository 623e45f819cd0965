// The editor core's load and save of the demo scenario: the whole document
// read from the file and written back out.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <set>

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

void BM_EditorLoadAndSave(benchmark::State& state) {
  static Files files;
  for (auto _ : state) {
    if (!LoadCombatGroups(files.in)) state.SkipWithError("the demo scenario did not load");
    if (!SaveScenario(files.out)) state.SkipWithError("the copy was not written");
  }
  state.counters["bytes"] = double(fs::file_size(files.out));
}

}  // namespace

BENCHMARK(BM_EditorLoadAndSave)->Unit(benchmark::kMicrosecond);
