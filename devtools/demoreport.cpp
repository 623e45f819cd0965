// The demo's main job until the runner plays: for every data file of the
// install, the folder FindDataFile takes it from.
#include <cstdio>
#include <filesystem>
#include <set>
#include <string>

#include "ai/core/InstallPaths.h"
#include "ai/SarvathAI.h"
#include "DemoRegistry.h"

namespace fs = std::filesystem;

namespace {

std::set<std::string> filesIn(const char* systemDir) {
  std::set<std::string> names;
  if (!systemDir) return names;
  const fs::path dir = plat::resolvePath(systemDir);
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(dir, ec))
    if (e.is_regular_file()) names.insert(e.path().filename().string());
  return names;
}

}  // namespace

int main() {
  if (useDemoRegistry("demoreport").empty()) return 1;
  std::printf("%-5s %-28s %s\n", "index", "file", "found in");
  std::set<std::string> seenDirs;
  int count = 0;
  for (int index = 0; index < MAXDATADIR; ++index) {
    const char* target = GetDataDir(index);
    if (!target) continue;
    const std::string key = plat::resolvePath(target);
    if (!seenDirs.insert(key).second) continue;  // several indices share a folder
    std::set<std::string> names = filesIn(target);
    names.merge(filesIn(GetSourceDataDir(index)));
    for (const auto& name : names) {
      std::printf("%5d %-28s %s\n", index, name.c_str(), FindDataFile(index, name.c_str()));
      ++count;
    }
  }
  std::printf("%d data files\n", count);
  return count > 0 ? 0 : 1;
}
