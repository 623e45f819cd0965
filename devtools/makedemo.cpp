// Writes the demo install: the text data under data/target and data/source are
// copied into the two install roots, and the registry file names them. Files
// that are already up to date are left alone.
//   makedemo <data folder> <demo folder>
#include <cstdio>
#include <filesystem>
#include <string>

#include "devtools/demodata/DemoText.h"
#include "platform/Platform.h"

namespace fs = std::filesystem;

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
    const DemoTextResult text = installDemoText(data, demo);
    bool ok = plat::registryWrite(plat::kInstallKey, "Target", target.c_str()) &&
              plat::registryWrite(plat::kInstallKey, "Source", source.c_str()) &&
              plat::registryWrite(plat::kInstallKey, "Language", "0");
    if (!ok) {
      std::fprintf(stderr, "makedemo: cannot write %s\n", plat::registryFile().c_str());
      return 1;
    }
    std::printf("demo install: %d files, %d written, %d removed\n  Target %s\n  Source %s\n  registry %s\n", text.files,
                text.written, text.removed, target.c_str(), source.c_str(), plat::registryFile().c_str());
  } catch (const fs::filesystem_error& e) {
    std::fprintf(stderr, "makedemo: %s\n", e.what());
    return 1;
  }
  return 0;
}
