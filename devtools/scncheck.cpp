// scncheck: loads a scenario file into the editor's document, reports what it
// holds and, given a second name, saves it again.
//
//   scncheck IN.scn [OUT.scn]
//
// Without the editor's unit tables every unit type named in the file is taken
// as known. The macro behaviour sets are taken from the file itself, so that
// a saved copy keeps them. Exit code 0 when the file loaded (and saved), 1
// when it did not, 2 for a wrong command line.
#include <cstdio>
#include <fstream>
#include <set>
#include <string>

#include "platform/Platform.h"
#include "editor/document/ScenarioDocument.h"

namespace {

using namespace scn;

// Settings the editor takes from the landscape and the theatre, not from the
// file: here they come from the file so that a copy keeps them.
void TakeLandscapeSettings(const std::string& file) {
  std::ifstream in(plat::resolvePath(file), std::ios::binary);
  ChunkReader reader(in);
  for (int kind = reader.ReadChunk(); kind != ctEOF; kind = reader.ReadChunk()) {
    if (kind != ctGlobalSettings) continue;
    TGlobalSettings& s = ScenarioDocument.Settings;
    s.MapWidthCells = GetChunkInt("ScenarioWidth:", -80) / 10 + 8;
    s.MapHeightCells = GetChunkInt("ScenarioHeight:", -80) / 10 + 8;
    s.Campaign = GetChunkString("Campaign:");
    return;
  }
}

void TakeUnitTypes(const std::string& file) {
  std::ifstream in(plat::resolvePath(file), std::ios::binary);
  ChunkReader reader(in);
  std::set<std::string> names;
  for (int kind = reader.ReadChunk(); kind != ctEOF; kind = reader.ReadChunk()) {
    if (kind != ctUnit) continue;
    TUnits unit;
    SetText(unit.Name, GetChunkString("Name:"));
    unit.Nationality = static_cast<int8_t>(GetChunkInt("Nationality:", 0) == 1 ? 1 : 0);
    if (FindUnitType(unit.Name) >= 0) continue;
    SetText(unit.LongName, unit.Name);
    AddUnitType(unit);
  }
}

template <class Table, class Used>
int CountUsed(const Table& table, Used used) {
  int count = 0;
  for (const auto& record : table) count += used(record) ? 1 : 0;
  return count;
}

void Report(const std::string& file) {
  const auto& doc = ScenarioDocument;
  int groups = doc.Tree.GroupCount();
  int units = CountUsed(doc.Units, [](const TUnits& u) { return u.Name[0] != 0; });
  std::printf("%s\n", file.c_str());
  std::printf("  nodes %d, areas %d, path nodes %d, paths %d, strongpoints %d\n",
              CountUsed(doc.Nodes, [](const TScnNode& n) { return n.X != 0 || n.Y != 0; }),
              CountUsed(doc.Areas, [](const TScnArea& a) { return !a.Name.empty(); }),
              CountUsed(doc.PathNodes, [](const TScnPathNode& p) { return p.Node != -1; }),
              CountUsed(doc.Paths, [](const TScnPath& p) { return p.Name[0] != 0; }),
              CountUsed(doc.PreDefPos,
                        [](const TScnPreDefPos& p) { return p.Nodes[0] != 0 || p.Nodes[1] != 0; }));
  std::printf("  combat groups %d, units %d, %s\n", groups, units, doc.StatusText.c_str());
  std::printf("  combat scripts %d, script rows %d, behaviour sets %d\n",
              CountUsed(doc.CombatScripts, [](const TCombatScript& s) { return !s.NameShort.empty(); }) -
                  1,
              CountUsed(doc.ScriptRows, [](const TScriptRow& r) { return !r.Command.empty(); }),
              CountUsed(doc.BehaviourSets, [](const TScnBehaviourSet& s) { return s.Used != 0; }));
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2 || argc > 3) {
    std::fprintf(stderr, "usage: scncheck IN.scn [OUT.scn]\n");
    return 2;
  }
  std::string in = argv[1];
  if (!plat::fileExists(in)) {
    std::fprintf(stderr, "scncheck: %s not found\n", in.c_str());
    return 1;
  }
  try {
    TakeLandscapeSettings(in);
    TakeUnitTypes(in);
  } catch (const ChunkError&) {
    // The load below reports the same fault.
  }
  LoadMacroBehaviourSets(in);
  bool loaded = LoadCombatGroups(in);
  Report(in);
  if (!loaded) return 1;
  if (argc == 3 && !SaveScenario(argv[2])) return 1;
  return 0;
}
