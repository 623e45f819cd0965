// Formation.ini: the places of a platoon's members around the leader, for
// nine formations of up to eight places, in tenths of a map cell.
#include "MainLoopAI.h"

#include <cstdlib>

#include "ai/core/coMyGlobals.h"
#include "ai/core/CSVFileLoader.h"
#include "ai/core/InstallPaths.h"
#include "platform/PathCache.h"

float FormationPos[FORMATIONS * FORMATION_FLOATS];

namespace {

constexpr const char* kSections[FORMATIONS] = {"[Column]", "[EcholonLeft]", "[EcholonRight]",
                                               "[Line]",   "[Infantry]",    "[Engage]",
                                               "[Diamond]", "[Wedge]",      "[InvWedge]"};
constexpr float kTenthCell = 6553.6f;

// Reads the place lines after a section header into one formation's floats.
// Lines beyond the eighth place are read and ignored.
void readPlaces(FILE* file, float* formation) {
  static char line[CSV_LINE_SIZE];
  char* fields[2];
  for (int place = 0;; ++place) {
    if (ReadCSVLine(file, line, fields, 2) == 0 || !*fields[0]) return;
    if (place >= FORMATION_PLACES) continue;
    formation[place] = static_cast<float>(std::atof(fields[0])) * kTenthCell;
    formation[FORMATION_PLACES + place] = static_cast<float>(std::atof(fields[1])) * kTenthCell;
  }
}

}  // namespace

void LoadFormationPos(const char* fileName, float* table) {
  char path[512];
  FILE* file = nullptr;
  {
    const plat::LookupBatch lookups;  // found, then opened: one look at the changes
    if (!table || !DataFilePath(0, fileName ? fileName : "", path, sizeof path)) {
      _AddToLog(0, "LoadFormationPos", "%s: no path", fileName ? fileName : "");
      return;
    }
    file = myOpen(path, "rt");
  }
  if (!file) return;  // logged; the table keeps its places
  for (int f = 0; f < FORMATIONS; ++f) {
    SearchStringInFile(file, kSections[f], 1);  // ends the process when missing
    readPlaces(file, table + f * FORMATION_FLOATS);
  }
  std::fclose(file);
}
