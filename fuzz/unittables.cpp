// The unit, gun and ammunition tables of both nations with their index file,
// and the look-ups the scenario loader and the editor make in them.
//   input: StrToInd.CSV | Gguns.CSV | USguns.CSV | Gunits.CSV | USunits.CSV
#include <strings.h>

#include "FuzzSupport.h"
#include "ai/SarvathAI.h"
#include "ai/core/InstallPaths.h"
#include "ai/data/CSVTables.h"

namespace {

constexpr const char* kFiles[] = {"StrToInd.CSV", "Gguns.CSV", "USguns.CSV", "Gunits.CSV", "USunits.CSV"};

// Lines of a text as the table reader counts them.
int lineCount(const std::string& text) {
  int lines = 0;
  for (char c : text) lines += c == '\n';
  return lines + (!text.empty() && text.back() != '\n');
}

constexpr int kLastMountLine = 20;

// unitLines: the lines of each nation's unit file. A mount on a line the file
// never reached keeps the zeroed record's gun 0.
void checkTables(const int unitLines[2]) {
  for (int n = 0; n < 2; ++n) {
    for (int g = 0; g < _GunCSVCnt[n]; ++g)
      if (_GunCSV[n][g].FirstAmmo >= _AmmoCSVCnt[n]) fuzz::fail("gun whose first round is not in the table");
    for (int u = 0; u < _UnitCSVCnt[n]; ++u) {
      const UNITCSV& type = _UnitCSV[n][u];
      for (const TGunMount& mount : type.Mount)
        if (unitLines[n] >= kLastMountLine && mount.GunIndex != 0xFF && mount.GunIndex >= _GunCSVCnt[n])
          fuzz::fail("mount of a gun not in the table");
      for (uint8_t option : type.OptionId)
        if (option != 0xFF && option >= MAXUNITOPTION) fuzz::fail("option outside the option table");
      const int found = UnitNameToCSVIndex(type.KeyName, n);
      if (found < 0 || found >= _UnitCSVCnt[n] || strcasecmp(_UnitCSV[n][found].KeyName, type.KeyName) != 0)
        fuzz::fail("a unit type is not found by its own name", type.KeyName);
    }
  }
  TStringToIndexEntry options[MAXSTRINGTOINDEX + 1];
  options[MAXSTRINGTOINDEX].Value = 0x5A5A5A5A;
  const int count = GetUnitOptions(options);
  if (count < 0 || count > MAXSTRINGTOINDEX || options[MAXSTRINGTOINDEX].Value != 0x5A5A5A5A)
    fuzz::fail("option list larger than its buffer");
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::installExitHook();
  const fuzz::Scratch& scratch = fuzz::Scratch::get();
  const std::string target = scratch.path("target"), source = scratch.path("source");
  fuzz::useRegistry(target, source, "0");
  BuildDataDirs(target.c_str(), source.c_str());
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const fuzz::Scratch& scratch = fuzz::Scratch::get();
  const auto parts = fuzz::splitParts(data, size, std::size(kFiles));
  for (size_t i = 0; i < std::size(kFiles); ++i) scratch.write(std::string("target/UnitData/") + kFiles[i], parts[i]);
  const int unitLines[2] = {lineCount(parts[3]), lineCount(parts[4])};
  if (!fuzz::runGuarded([] { InitCSV(); })) checkTables(unitLines);
  ShutDownCSV();
  scratch.remove("target/DATA/OstrelLog.txt");
  return 0;
}
