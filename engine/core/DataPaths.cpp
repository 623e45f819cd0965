/*
 * Turns a folder number into a folder path from two in-memory tables, one per root, and opens data
 * files through them. Lookups fill the tables on demand: an entry without a value sends control to
 * vxInitPathRecord, which reads the roots, trims them and rebuilds both tables at once. The
 * override reader writes into the Target table alone, so its entries last only until the next
 * rebuild. Both tables are file-wide state without a lock.
 */
#include "DataPaths.h"

#include <unistd.h>

#include <array>
#include <optional>
#include <vector>

#include "platform/Platform.h"

namespace {

struct PathRecord {
  std::string name;
  // An entry without a value means "not set" and triggers a rebuild on lookup; an entry holding an
  // empty string counts as set and is returned as it is.
  std::array<std::optional<std::string>, kDataPathCount> entry;
  void clear() {
    name.clear();
    for (auto& e : entry) e.reset();
  }
};

PathRecord g_target;
PathRecord g_source;

struct FolderRow {
  int index;
  const char* suffix;
};
// Built in this order: 20..35, then 0..9. 10..19 and 36..49 stay empty.
constexpr FolderRow kFolders[] = {
    {20, "\\SARVATH\\Menus\\"},     {21, "\\SARVATH\\Menus\\"},
    {22, "\\SARVATH\\Bitmaps\\"},   {23, "\\SARVATH\\"},
    {24, "\\SARVATH\\Campaigns\\"}, {25, "\\SARVATH\\Campaigns\\"},
    {26, "\\SARVATH\\Campaigns\\"}, {27, "\\Campaign\\"},
    {28, "\\SARVATH\\Campaigns\\"}, {29, "\\SARVATH\\Savegames\\"},
    {30, "\\DATA\\"},               {31, "\\SARVATH\\Savegames\\Debriefings\\"},
    {32, "\\SARVATH\\Movies\\"},    {33, "\\Scenario\\"},
    {34, "\\SARVATH\\Wavs\\"},      {35, "\\"},
    {0, "\\DATA\\"},                {1, "\\SARVATH_OBJ\\"},
    {2, "\\ITALY_OBJ\\"},           {3, "\\NORMANDY_OBJ\\"},
    {4, "\\UnitData\\"},            {5, "\\TEXTURE\\"},
    {6, "\\WAVE\\"},                {7, "\\DATA\\DAMAGEPIC\\"},
    {8, "\\SCENARIO\\SCAPES\\"},    {9, "\\SCENARIO\\WAVS\\"},
};

constexpr const char* kOverrideFile = "BR_Velkarnfiles.INI";
constexpr const char* kNotFound = "Not Found";

bool validIndex(int n) { return n >= 0 && n < kDataPathCount; }

std::string currentFolder() {
  std::vector<char> buffer(4096);
  if (!::getcwd(buffer.data(), buffer.size())) return ".";
  return buffer.data();
}

// row.index goes unchecked into the array, so each row of kFolders must stay within 0..49. The
// suffixes begin with a backslash, so the root must come without one.
void buildDataPaths(const std::string& root, PathRecord& record) {
  for (const FolderRow& row : kFolders) record.entry[row.index] = root + row.suffix;
}

// Setting bit 0x20 folds the case of ASCII letters, so "not found" matches "Not Found". The loop
// stops at the shorter string's end, and the last comparison then holds only if both ended
// together.
bool iequals(const char* a, const char* b) {
  for (; *a && *b; ++a, ++b)
    if ((*a | 0x20) != (*b | 0x20)) return false;
  return *a == *b;
}

std::string entryOf(PathRecord& record, int n) {
  if (!validIndex(n)) return {};
  // The rebuild changes the same global table that `record` refers to, so the next line reads the
  // fresh entry. Numbers without a row, such as 10, stay unset and rebuild on every lookup.
  if (!record.entry[n]) vxInitPathRecord();
  return record.entry[n].value_or(std::string());
}

bool opensForReading(const std::string& systemPath) {
  FILE* f = std::fopen(plat::resolvePath(systemPath).c_str(), "rb");
  if (!f) return false;
  std::fclose(f);
  return true;
}

}  // namespace

void vxInitPaths(std::string* target, std::string* source) {
  char value[1024];
  const bool haveTarget = plat::registryRead(plat::kInstallKey, "Target", value, sizeof value);
  // Copied out now because the second read uses the same buffer.
  std::string t = haveTarget ? value : "";
  const bool haveSource = plat::registryRead(plat::kInstallKey, "Source", value, sizeof value);
  std::string s = haveSource ? value : "";
  // A key without one of its values counts as a missing key.
  if (!haveTarget || !haveSource) t = s = currentFolder();
  if (target) *target = t;
  if (source) *source = s;
}

void vxInitPathRecord() {
  std::string target, source;
  vxInitPaths(&target, &source);
  // Only one separator goes: "C:\Game\" becomes "C:\Game", and folder 0 then reads
  // "C:\Game\DATA\".
  for (std::string* root : {&target, &source})
    if (!root->empty() && (root->back() == '\\' || root->back() == '/')) root->pop_back();
  vxBuildPathRecords(target, source);
}

void vxBuildPathRecords(const std::string& targetRoot, const std::string& sourceRoot) {
  // Clearing first also empties the record's name, which is how vxPathRecordName tells a registry
  // build from an override file.
  g_target.clear();
  g_source.clear();
  buildDataPaths(targetRoot, g_target);
  buildDataPaths(sourceRoot, g_source);
}

void vxFreePaths() {
  g_target.clear();
  g_source.clear();
}

void vxReadPathOverrides(const char* iniFile) {
  const char* file = iniFile ? iniFile : kOverrideFile;
  g_target.clear();
  g_target.name = file;
  for (int n = 0; n < kDataPathCount; ++n) {
    char section[8], value[1024];
    std::snprintf(section, sizeof section, "%d", n);
    plat::iniGetString(section, "Path", kNotFound, value, sizeof value, file);
    // Unlisted folders stay unset instead of storing the default text, so that their first lookup
    // falls back to the registry.
    if (!iequals(value, kNotFound)) g_target.entry[n] = value;
  }
}

std::string vxDataPath(int n) { return entryOf(g_target, n); }

std::string vxSourcePath(int n) {
  if (!validIndex(n)) return {};
  if (!g_source.entry[n]) vxInitPathRecord();
  return g_source.entry[n].value_or(std::string());
}

std::string vxPickDataPath(int n, const char* fileName) {
  if (!validIndex(n)) return {};
  // This lookup comes first because it may rebuild both tables; the Source entry is then read
  // directly.
  const std::string target = vxDataPath(n);
  if (opensForReading(target + (fileName ? fileName : ""))) return target;
  return g_source.entry[n].value_or(std::string());
}

FILE* vxOpenDataFile(const char* fileName, const char* mode, int n) {
  if (!validIndex(n) || !fileName || !mode) return nullptr;
  const std::string target = vxDataPath(n);
  // The mode applies to both attempts, so a mode that creates files creates them under Target
  // whenever that folder accepts it.
  if (FILE* f = std::fopen(plat::resolvePath(target + fileName).c_str(), mode)) return f;
  const std::string source = g_source.entry[n].value_or(std::string());
  return std::fopen(plat::resolvePath(source + fileName).c_str(), mode);
}

const std::string& vxPathRecordName() { return g_target.name; }
