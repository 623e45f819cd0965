// Loads the unit tables and a scenario from the install into the AI library
// and prints what it holds: platoons, units, goals, mission times, strikes.
//   scnsummary [scenario] [variation 0..2] [map cells]
#include <cstdio>
#include <cstdlib>

#include "ai/core/coMyGlobals.h"
#include "ai/core/Geometry.h"
#include "ai/core/InstallPaths.h"
#include "ai/data/NumberTables.h"
#include "ai/data/ScriptVocabulary.h"
#include "ai/SarvathAI.h"
#include "DemoRegistry.h"

namespace {

// Prints a plain-text summary of one scenario from the AI library's global tables. The entry point
// prepares the folders and the angle table, sets the map size, loads the number tables and then
// the scenario; after that the print helpers only read those globals. They have to run before the
// shutdown calls at the end. Numbers outside a known range, and values without a word, are shown
// as "?" so that odd data still gives a full listing.
constexpr const char* kNations[2] = {"German", "US"};
constexpr const char* kPriorities[4] = {"primary", "secondary", "bonus", "hidden"};

const char* nationName(int nation) { return nation == 0 || nation == 1 ? kNations[nation] : "?"; }

// Prints no line end, and the label brings its own spacing or comma, so two times can share a
// line. What is left below a whole second is dropped.
void printTime(const char* label, int32_t ms) {
  int32_t h, m, s, rest;
  MyTimeToTime(ms, &h, &m, &s, &rest);
  std::printf("%s %02d:%02d:%02d", label, h, m, s);
}

const char* wordOf(int table, int32_t value) {
  // The zero count keeps the loop from running if the lookup leaves both outputs untouched. Where
  // two entries share a value, the first one wins.
  int count = 0;
  const TNameValue* entries = nullptr;
  GetNameTable(table, &count, &entries);
  for (int i = 0; i < count; ++i)
    if (entries[i].Value == value) return entries[i].Name;
  return "?";
}

void printTables() {
  for (int nat = 0; nat < 2; ++nat)
    std::printf("Tables %-6s: %d unit types, %d guns, %d rounds\n", kNations[nat], _UnitCSVCnt[nat],
                _GunCSVCnt[nat], _AmmoCSVCnt[nat]);
}

void printPlatoons() {
  std::printf("Platoons:\n");
  for (int p = 0; p < MAXPLATOON; ++p) {
    const TPlatoon& pl = _Platoon[p];
    // An empty name marks an unused slot. The printed number is the slot index, so the listing may
    // have gaps.
    if (!pl.Name[0]) continue;
    std::printf("  %2d %-16s %-6s %d unit(s)%s%s\n", p, pl.Name, nationName(pl.Nation), pl.UnitCnt,
                pl.PlayerPlatoon ? ", player platoon" : "", pl.Reinforcement ? ", reinforcement" : "");
    for (int m = 0; m < pl.UnitCnt; ++m) {
      const TUnit& u = _Unit[pl.Member[m]];
      const UNITCSV* type = u.Type;
      // Positions are 16.16 fixed point: 98304 prints as 1.50. A full turn is 65536, so heading
      // 16384 prints as 90.
      std::printf("       unit %2d %-11s %-20s at %6.2f,%6.2f  heading %3d  state %d  fuel %d%% ammo %d%%\n",
                  pl.Member[m], type ? type->KeyName : "?", type ? type->LongName : "?", u.PosX / 65536.0,
                  u.PosY / 65536.0, u.Heading * 360 / 65536, u.State, u.FuelLevel, u.AmmoLevel);
    }
  }
}

void printGoals() {
  std::printf("Mission goals:\n");
  for (int g = 0; g < MAXMISSIONGOAL; ++g) {
    const TMissionGoal& goal = _MissionGoal[g];
    if (!goal.Defined) continue;
    const char* priority = goal.Priority >= 0 && goal.Priority < 4 ? kPriorities[goal.Priority] : "?";
    std::printf("  %2d %-16s %-9s %-8s value %3d  %s\n", g, goal.Name, priority, wordOf(WORDS_GOALKIND, goal.Kind),
                goal.Value, nationName(goal.Nation));
  }
}

void printWeatherAndStrikes() {
  std::printf("Clouds: %s\n", wordOf(WORDS_CLOUDS, _mg.Clouds));
  for (int i = 0; i < 7; ++i) {
    const TWeatherRecord& w = _Weather.Record[i];
    // Only a record with both times zero counts as empty; one that starts at 0 and ends later is
    // still printed.
    if (w.Start == 0 && w.End == 0) continue;
    std::printf("  weather %d %-4s", i, wordOf(WORDS_WEATHER, w.Kind));
    printTime(" from", static_cast<int32_t>(w.Start));
    printTime(" to", static_cast<int32_t>(w.End));
    std::printf("  values %d %d\n", w.ValueA, w.ValueB);
  }
  // The slots come in blocks of five per nation: slot 7 gives 7 / 5 = 1, the US. A slot without a
  // gun is unused.
  for (int s = 0; s < MAXARTILLERY; ++s)
    if (_Artillery[s].Gun)
      std::printf("  strike %d %-6s %-8s x%d\n", s, nationName(s / 5), _Artillery[s].Gun->ShortName,
                  _Artillery[s].Count);
  std::printf("  strikes: German %d, US %d\n", _mg.ArtilleryStrikeCount[0], _mg.ArtilleryStrikeCount[1]);
}

}  // namespace

int main(int argc, char** argv) {
  const char* scenario = argc > 1 ? argv[1] : "Demo";
  const int variation = argc > 2 ? std::atoi(argv[2]) : 0;
  const int cells = argc > 3 ? std::atoi(argv[3]) : 128;
  if (useDemoRegistry("scnsummary").empty()) return 1;
  InitDataDirs();
  InitAllocTracer(GetDataDir(0));
  InitAngleTable();
  _mg.MapWidth = _mg.MapHeight = cells;  // the engine's map size in a real run

  InitCSV();
  LoadHitTableCSV();
  if (!LoadSCNFile(scenario, GAME_SINGLE, 0, variation)) {
    std::fprintf(stderr, "scnsummary: scenario %s could not be loaded (see %s)\n", scenario, LogFilePath());
    ShutDownCSV();
    ShutDownAllocTracer();
    return 1;
  }
  // Variation 0 prints as A and 2 as C.
  std::printf("Scenario %s: \"%s\", variation %c, date %d.%d.%02d\n", scenario, _mg.ScenarioName,
              'A' + variation, _mg.DateDay, _mg.DateMonth, _mg.DateYear);
  printTime("Mission start", _Timing[TIM_MISSION_START]);
  printTime(", end", _Timing[TIM_MISSION_END]);
  std::printf("\n");
  printTables();
  printPlatoons();
  printGoals();
  printWeatherAndStrikes();
  ShutDownSCNFile();
  ShutDownCSV();
  ShutDownAllocTracer();
  return 0;
}
