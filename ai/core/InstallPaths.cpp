// The install roots and their tables of indexed data directories. Files are
// looked up under the target root first, then under the source root.
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "ai/core/InstallPaths.h"
#include "ai/SarvathAI.h"
#include "platform/PathCache.h"

namespace {

// Turns two install roots into tables of directory strings, so that a file is named by a table
// index and a bare name. Lookups pass through entry, which fills both tables from the registry
// roots when the asked slot is empty, while BuildDataDirs fills them from roots given by the
// caller. Both tables are shared state that owns its strings, so a returned directory pointer
// holds only until the tables are next filled or freed.
struct DirSuffix {
  int index;
  const char* suffix;
};

// Indices 10 to 19 and 36 to 49 are not listed, so a fill leaves their slots null.
constexpr DirSuffix kSuffixes[] = {
    {0, "\\DATA\\"},
    {1, "\\SARVATH_OBJ\\"},
    {2, "\\ITALY_OBJ\\"},
    {3, "\\NORMANDY_OBJ\\"},
    {4, "\\UnitData\\"},
    {5, "\\TEXTURE\\"},
    {6, "\\WAVE\\"},
    {7, "\\DATA\\DAMAGEPIC\\"},
    {8, "\\SCENARIO\\SCAPES\\"},
    {9, "\\SCENARIO\\WAVS\\"},
    {20, "\\SARVATH\\Menus\\"},
    {21, "\\SARVATH\\Menus\\"},
    {22, "\\SARVATH\\Bitmaps\\"},
    {23, "\\SARVATH\\"},
    {24, "\\SARVATH\\Campaigns\\"},
    {25, "\\SARVATH\\Campaigns\\"},
    {26, "\\SARVATH\\Campaigns\\"},
    {27, "\\Campaign\\"},
    {28, "\\SARVATH\\Campaigns\\"},
    {29, "\\SARVATH\\Savegames\\"},
    {30, "\\DATA\\"},
    {31, "\\SARVATH\\Savegames\\Debriefings\\"},
    {32, "\\SARVATH\\Movies\\"},
    {33, "\\Scenario\\"},
    {34, "\\SARVATH\\Wavs\\"},
    {35, "\\"},
};

TDataDirTable g_target{};
TDataDirTable g_source{};

bool validIndex(int index) { return index >= 0 && index < MAXDATADIR; }

// Drops one separator because each suffix starts with its own: "C:\GAME\" becomes "C:\GAME", and
// index 0 then gives "C:\GAME\DATA\".
void removeTrailingSeparator(char* root) {
  size_t n = std::strlen(root);
  if (n > 0 && (root[n - 1] == '\\' || root[n - 1] == '/')) root[n - 1] = 0;
}

void fillTable(TDataDirTable& table, const char* root) {
  // The old strings must go before the memset, which would otherwise wipe the only pointers to
  // them.
  FreeDirTable(&table);
  std::memset(&table, 0, sizeof table);
  for (const auto& s : kSuffixes) table.Dir[s.index] = strdup((std::string(root) + s.suffix).c_str());
}

// Builds both tables when the asked entry is missing; null for an unlisted index.
const char* entry(TDataDirTable& table, int index) {
  if (!validIndex(index)) return nullptr;
  if (!table.Dir[index]) InitDataDirs();
  return table.Dir[index];
}

// A name the folder listings lack cannot be opened, and a file whose copy is
// kept was read since it last changed: only the rest is tried by opening it.
bool readable(const std::string& path) {
  std::string resolved;
  if (!plat::pathListed(path, &resolved)) return false;
  if (plat::fileCopyKept(resolved)) return true;
  return ::access(resolved.c_str(), R_OK) == 0;
}

}  // namespace

// Nulling each slot makes a second call harmless and lets entry see the slot as missing.
void FreeDirTable(TDataDirTable* table) {
  for (char*& dir : table->Dir) {
    std::free(dir);
    dir = nullptr;
  }
}

void FreeDataDirs() {
  FreeDirTable(&g_target);
  FreeDirTable(&g_source);
}

void GetInstallRoots(char* target, char* source) {
  // A missing key leaves both roots empty.
  target[0] = source[0] = 0;
  // The source is read inside this test only when the target key is missing, hence the separate
  // read after it. Both buffers must hold 256 bytes.
  if (!plat::registryRead(plat::kInstallKey, "Target", target, 256) &&
      !plat::registryRead(plat::kInstallKey, "Source", source, 256)) {
    plat::messageBox("RegistryKey not found", "Error");
    return;
  }
  plat::registryRead(plat::kInstallKey, "Source", source, 256);
}

// Works on local copies because the trimming writes into them. A null root counts as empty and
// gives directories such as "\DATA\".
void BuildDataDirs(const char* targetRoot, const char* sourceRoot) {
  char target[256], source[256];
  std::snprintf(target, sizeof target, "%s", targetRoot ? targetRoot : "");
  std::snprintf(source, sizeof source, "%s", sourceRoot ? sourceRoot : "");
  removeTrailingSeparator(target);
  removeTrailingSeparator(source);
  fillTable(g_target, target);
  fillTable(g_source, source);
}

void InitDataDirs() {
  char target[256], source[256];
  GetInstallRoots(target, source);
  BuildDataDirs(target, source);
}

const char* GetDataDir(int index) { return entry(g_target, index); }
const char* GetSourceDataDir(int index) { return entry(g_source, index); }

// Returns the directory, not the full path. The source directory is the fallback without a test
// that the file is there.
const char* FindDataFile(int index, const char* fileName) {
  const char* target = GetDataDir(index);
  if (!target) return nullptr;
  if (readable(std::string(target) + (fileName ? fileName : ""))) return target;
  return GetSourceDataDir(index);
}

FILE* OpenDataFile(const char* fileName, const char* mode, int index) {
  const char* target = GetDataDir(index);
  if (!target || !fileName || !mode) return nullptr;
  if (FILE* f = std::fopen(plat::resolvePath(std::string(target) + fileName).c_str(), mode)) return f;
  const char* source = GetSourceDataDir(index);
  return source ? std::fopen(plat::resolvePath(std::string(source) + fileName).c_str(), mode) : nullptr;
}

// Override values are stored as written, without a root, so each must end in its own separator.
// Slots without a section stay null.
void ReadPathOverrides() {
  FreeDirTable(&g_target);
  std::memset(&g_target, 0, sizeof g_target);
  std::snprintf(g_target.Text, sizeof g_target.Text, "BR_Velkarnfiles.INI");
  for (int i = 0; i < MAXDATADIR; ++i) {
    char section[16], value[256];
    std::snprintf(section, sizeof section, "%d", i);
    plat::iniGetString(section, "Path", "Not Found", value, sizeof value, g_target.Text);
    if (strcasecmp(value, "Not Found") != 0) g_target.Dir[i] = strdup(value);
  }
}

bool DataFilePath(int index, const char* fileName, char* out, size_t outSize) {
  if (!out || outSize == 0) return false;
  out[0] = 0;
  const char* dir = FindDataFile(index, fileName);
  if (!dir) return false;
  int n = std::snprintf(out, outSize, "%s%s", dir, fileName ? fileName : "");
  // snprintf's count leaves out the terminator, so a count equal to outSize is already cut: 8
  // bytes hold 7 characters.
  if (n < 0 || static_cast<size_t>(n) >= outSize) {
    out[0] = 0;
    return false;
  }
  return true;
}
