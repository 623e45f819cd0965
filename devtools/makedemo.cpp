// Writes the demo install: the text data under data/target and data/source are
// copied into the two install roots, and the registry file names them.
//   makedemo <data folder> <demo folder>
#include <cstdio>
#include <filesystem>
#include <string>

#include "platform/Platform.h"

namespace fs = std::filesystem;

namespace {

int copyTree(const fs::path& from, const fs::path& to) {
  int files = 0;
  if (!fs::exists(from)) return 0;
  for (const auto& e : fs::recursive_directory_iterator(from)) {
    const fs::path dest = to / fs::relative(e.path(), from);
    if (e.is_directory()) {
      fs::create_directories(dest);
    } else if (e.is_regular_file()) {
      fs::create_directories(dest.parent_path());
      fs::copy_file(e.path(), dest, fs::copy_options::overwrite_existing);
      ++files;
    }
  }
  return files;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: makedemo <data folder> <demo folder>\n");
    return 2;
  }
  const fs::path data = fs::absolute(argv[1]);
  const fs::path demo = fs::absolute(argv[2]);
  const fs::path target = demo / "target";
  const fs::path source = demo / "source";
  try {
    fs::remove_all(target);
    fs::remove_all(source);
    fs::create_directories(target);
    fs::create_directories(source);
    const int copied = copyTree(data / "target", target) + copyTree(data / "source", source);
    bool ok = plat::registryWrite(plat::kInstallKey, "Target", target.c_str()) &&
              plat::registryWrite(plat::kInstallKey, "Source", source.c_str()) &&
              plat::registryWrite(plat::kInstallKey, "Language", "0");
    if (!ok) {
      std::fprintf(stderr, "makedemo: cannot write %s\n", plat::registryFile().c_str());
      return 1;
    }
    std::printf("demo install: %d files\n  Target %s\n  Source %s\n  registry %s\n", copied,
                target.c_str(), source.c_str(), plat::registryFile().c_str());
  } catch (const fs::filesystem_error& e) {
    std::fprintf(stderr, "makedemo: %s\n", e.what());
    return 1;
  }
  return 0;
}
