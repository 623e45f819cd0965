// HitTable.CSV and AmmoInit.CSV with the row labels of StrToInd.CSV, and
// look-ups in every loaded table.
//   input: StrToInd.CSV | HitTable.CSV | AmmoInit.CSV
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "FuzzSupport.h"
#include "ai/SarvathAI.h"
#include "ai/core/InstallPaths.h"
#include "ai/data/NumberTables.h"

namespace {

// The initializer points the registry and data folders at a scratch install, and each input then
// replaces the three files there before the two loaders run. Each loader has its own guard, so one
// that ends early costs only the look-ups in its own tables. The look-ups sweep rows and keys
// inside and outside the table, and a NaN result is a failure.
void lookUpEverywhere(const CSVTABLE& table) {
  const int width = std::min(table.Width, CSVTABLE_COLUMNS);
  // Row -1 lies before the table; the step of 7 then samples rows 6, 13, 20 and so on.
  for (int row = -1; row <= CSVTABLE_ROWS; row += 7) {
    for (int c = 0; c < width + 1; ++c) {
      // Every column key, and one past the last.
      const int64_t past = int64_t{table.Header[width > 0 ? width - 1 : 0]} + 1;
      // The sum is made in 64 bits and capped, since a last key of 0x7FFFFFFF plus 1 would
      // overflow an int. A width of 0 still gives one key, Header[0] + 1.
      const int key = c < width ? table.Header[c] : static_cast<int>(std::min<int64_t>(past, INT32_MAX));
      for (int mode = 0; mode < 3; ++mode) {
        const double v = LookupCSVTableValue(&table, row, key, mode == 1, mode == 2);
        if (std::isnan(v)) fuzz::fail("table look-up gave no number");
      }
    }
  }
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
  const auto parts = fuzz::splitParts(data, size, 3);
  scratch.write("target/UnitData/StrToInd.CSV", parts[0]);
  scratch.write("target/UnitData/HitTable.CSV", parts[1]);
  scratch.write("target/UnitData/AmmoInit.CSV", parts[2]);
  const bool hitEnded = fuzz::runGuarded([] { LoadHitTableCSV(); });
  const bool ammoEnded = fuzz::runGuarded([] { LoadAmmoInitCSV(); });
  // A true result from the guard means the loader was cut short, so its tables may be half filled
  // and are not searched.
  if (!hitEnded) {
    for (const CSVTABLE* t : {&HitTab, &SpotTab, &SpotModifierTab, &HitModifierTab, &HitModifierAmmoTab,
                              &InfantryFireTab, &ShotDelayModifierTab, &_ObjectAttribute, &TargetValueTab,
                              &DamageTimeTab})
      lookUpEverywhere(*t);
  }
  if (!ammoEnded)
    for (const CSVTABLE& t : AmmoInitTab) lookUpEverywhere(t);
  scratch.remove("target/DATA/OstrelLog.txt");
  return 0;
}
