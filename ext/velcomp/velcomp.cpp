// Stand-in for the archive reader: a data-folder index names a folder, and a
// file is fetched whole from it.
#include "velcomp.h"

#include <cstdio>
#include <cstring>
#include <map>
#include <string>

#include "platform/Platform.h"

namespace {

std::map<int, std::string>& folders() {
  static std::map<int, std::string> table;
  return table;
}

// The folders the engine fetches from when the host set none.
const char* defaultSuffix(int folder) {
  switch (folder) {
    case 0: return "\\DATA\\";
    case 8: return "\\SCENARIO\\SCAPES\\";
    case 33: return "\\Scenario\\";
    default: return nullptr;
  }
}

// Accepts a bare file name only: no separator, no drive colon and no ".." anywhere, so "a..b.txt"
// is refused as well as "..". Null and empty are turned away before strchr reads the name.
bool safeName(const char* name) {
  if (!name || !*name) return false;
  if (std::strchr(name, '/') || std::strchr(name, '\\') || std::strchr(name, ':')) return false;
  return std::strstr(name, "..") == nullptr;
}

bool readWhole(const std::string& systemPath, void** address, int32_t* size) {
  FILE* f = std::fopen(plat::resolvePath(systemPath).c_str(), "rb");
  if (!f) return false;
  bool ok = std::fseek(f, 0, SEEK_END) == 0;
  long length = ok ? std::ftell(f) : -1;
  // The upper bound keeps the length within the int32_t handed back through size. Without the
  // second seek, fread would start at the end.
  ok = ok && length >= 0 && length < 0x7FFFFFFF && std::fseek(f, 0, SEEK_SET) == 0;
  // The spare byte makes an empty file ask for 1 byte rather than 0; fread then wants 0 bytes and
  // gets 0, so the file can still count as found, with size 0.
  void* block = ok ? plat::arenaAlloc(static_cast<size_t>(length) + 1) : nullptr;
  ok = block && std::fread(block, 1, static_cast<size_t>(length), f) == static_cast<size_t>(length);
  std::fclose(f);
  if (!ok) {
    plat::arenaFree(block);
    return false;
  }
  *address = block;
  *size = static_cast<int32_t>(length);
  return true;
}

}  // namespace

void zipSetDataFolder(int folder, const char* path) {
  if (path) folders()[folder] = path;
  else folders().erase(folder);
}

int _zipLoadFile(const char* name, int folder, void** address, int32_t* size) {
  if (!address || !size || !safeName(name)) return 0;
  auto it = folders().find(folder);
  // A folder the host has set is the only place searched: a miss there returns 0 without trying
  // the install key.
  if (it != folders().end()) return readWhole(it->second + name, address, size) ? 1 : 0;
  const char* suffix = defaultSuffix(folder);
  if (!suffix) return 0;
  for (const char* root : {"Target", "Source"}) {
    char dir[1024] = {};
    if (!plat::registryRead(plat::kInstallKey, root, dir, sizeof dir) || !*dir) continue;
    std::string base = dir;
    while (!base.empty() && (base.back() == '\\' || base.back() == '/')) base.pop_back();
    if (readWhole(base + suffix + name, address, size)) return 1;
  }
  return 0;
}

void _zipFree(void* address) { plat::arenaFree(address); }
