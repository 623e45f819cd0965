// The number tables of HitTable.CSV and AmmoInit.CSV: small grids of
// integers with a header row of column keys, looked up by row and key.
#include <cstring>

#include "ai/core/CSVFileLoader.h"
#include "ai/data/CSVTables.h"
#include "ai/data/NumberTables.h"
#include "ai/SarvathAI.h"

CSVTABLE _ObjectAttribute;
CSVTABLE HitTab, SpotTab, SpotModifierTab, HitModifierTab, HitModifierAmmoTab, InfantryFireTab,
    ShotDelayModifierTab, TargetValueTab, DamageTimeTab;
CSVTABLE AmmoInitTab[3];

namespace {

// Stands for a label that isn't in the index. It lies beyond the last row, so the range check in
// rowOf catches and logs it like a row too many.
constexpr int kNoLabel = 100000;

char g_line[CSV_LINE_SIZE];
// Shared by all loads and refilled for each one, so two loads must not overlap.
TStringToIndexTable g_rowIndex;

// The row a data line goes to, or -1 after logging when it has none.
int rowOf(const char* label, bool indexed, int& counter) {
  int32_t row = 0;
  if (indexed) {
    if (!*label || !LookupStringToIndex(&g_rowIndex, label, &row)) row = kNoLabel;
  } else {
    row = counter++;
  }
  if (row < 0 || row >= CSVTABLE_ROWS) {
    _AddToLog(0, "LoadTable16x16CSV", "Row>=48 %d", row);
    return 0;
  }
  return row;
}

// The first column from 2 on whose key reaches `key`; the last column when
// none does, so that keys above the table read its last column.
int columnAtOrAbove(const CSVTABLE& t, int key) {
  // The first hit is taken, so the header keys must rise from left to right.
  for (int i = 2; i < t.Width; ++i)
    if (t.Header[i] >= key) return i;
  return t.Width - 1;
}

}  // namespace

void LoadTable16x16CSV(const char* fileName, CSVTABLE* table, const char* section,
                       const char* indexSection) {
  // Cleared before the file is opened, so a missing file leaves Width 0, for which
  // LookupCSVTableValue returns 0.0.
  std::memset(table, 0, sizeof *table);
  // Drops the labels of the table loaded before, as the index is one shared object.
  g_rowIndex.Count = 0;
  if (indexSection) LoadStringToIndexCSV(&g_rowIndex, "StrToInd.CSV", indexSection);
  FILE* file = OpenUnitDataFile(fileName);
  if (!file) return;
  SearchStringInFile(file, section, 1);

  char* f[CSVTABLE_COLUMNS];
  // The section's first line sets the width for all its rows. Column 0 holds the row labels, so
  // keys and values start at column 1.
  table->Width = ReadCSVLine(file, g_line, f, CSVTABLE_COLUMNS);
  for (int i = 1; i < table->Width; ++i) table->Header[i] = TextToInt(f[i]);

  int counter = 0;
  int fields;
  // Rows are read until the "[end]" line or until a read returns no fields.
  while ((fields = ReadCSVLine(file, g_line, f, CSVTABLE_COLUMNS)) > 0) {
    if (strncasecmp(f[0], "[end]", 5) == 0) break;
    if (fields > table->Width)
      _AddToLog(0, "LoadTable16x16CSV", "Something\xB4s wrong (i!=Width  %d!=%d)", fields, table->Width);
    const int row = rowOf(f[0], indexSection != nullptr, counter);
    for (int i = 1; i < table->Width; ++i) table->Rows[row][i] = TextToInt(f[i]);
    if (row > table->MaxRow) table->MaxRow = row;
  }
  std::fclose(file);
}

// Take keys 100, 200, 300 with values 80, 60, 20 and look up 250. Interpolation gives 60 + (20 -
// 60) * 50 / 100 = 40, roundUp gives 20 from the column of 300, and neither gives 60 from the
// column of 200. A null table, a row out of range or a table without value columns gives 0.0.
double LookupCSVTableValue(const CSVTABLE* table, int row, int key, int interpolate, int roundUp) {
  if (!table || row < 0 || row >= CSVTABLE_ROWS || table->Width < 2) return 0.0;
  const CSVTABLE& t = *table;
  const int32_t* r = t.Rows[row];
  const int width = std::min(t.Width, CSVTABLE_COLUMNS);
  // With a single value column there is nothing to choose between, so the key is ignored.
  if (width == 2) return r[1];
  if (interpolate) {
    const int i = columnAtOrAbove(t, key);
    if (key > t.Header[i]) return r[i];  // beyond the last key
    const double span = static_cast<double>(t.Header[i]) - t.Header[i - 1];
    // Two neighbouring columns with the same key would make the division below divide by zero.
    if (span == 0) return r[i];
    return r[i - 1] + (static_cast<double>(r[i]) - r[i - 1]) * (static_cast<double>(key) - t.Header[i - 1]) / span;
  }
  if (roundUp) return r[columnAtOrAbove(t, key)];
  // Searched from the right, so the highest key not above the wanted one wins. Keys below the one
  // in column 2 fall through to column 1.
  for (int i = width - 1; i >= 2; --i)
    if (t.Header[i] <= key) return r[i];
  return r[1];
}

void LoadDamageTimeTab() { LoadTable16x16CSV("HitTable.CSV", &DamageTimeTab, "[DamageTimeTab]", nullptr); }

void LoadHitTableCSV() {
  struct Entry {
    CSVTABLE* table;
    const char* section;
    const char* index;
  };
  const Entry entries[] = {
      {&HitTab, "[Hittable]", "[UnitTypeToIndex]"},
      {&SpotTab, "[SpotTable]", "[TargetSizeIndex]"},
      {&SpotModifierTab, "[SpotModifier]", "[UnitTypeToIndex]"},
      {&HitModifierTab, "[HitModifier]", "[GunType]"},
      {&HitModifierAmmoTab, "[HitModifierAmmo]", "[AmmoType]"},
      {&InfantryFireTab, "[InfantryFireTable]", nullptr},
      {&ShotDelayModifierTab, "[ShotDelayModifier]", nullptr},
      {&_ObjectAttribute, "[ObjectAttribute]", nullptr},
      {&TargetValueTab, "[TargetValue]", nullptr},
  };
  // Each entry opens the file anew and looks for its own section, so the order of the entries
  // doesn't have to follow the file.
  for (const auto& e : entries) LoadTable16x16CSV("HitTable.CSV", e.table, e.section, e.index);
  LoadDamageTimeTab();
}

void LoadAmmoInitCSV() {
  const char* sections[3] = {"[AmmoInit0]", "[AmmoInit1]", "[AmmoInit2]"};
  for (int i = 0; i < 3; ++i) LoadTable16x16CSV("AmmoInit.CSV", &AmmoInitTab[i], sections[i], nullptr);
}
