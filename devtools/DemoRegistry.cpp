/*
 * Tries up to three places for the registry file and returns the first that is a regular file. A
 * variable that is set but names no file ends the search with a message, so a mistyped path is not
 * hidden by a fallback.
 */
#include "DemoRegistry.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "platform/Platform.h"

namespace fs = std::filesystem;

namespace {

// The error_code form makes a missing or unreadable path count as no file instead of throwing.
bool isFile(const fs::path& path) {
  std::error_code ec;
  return fs::is_regular_file(path, ec);
}

}  // namespace

std::string useDemoRegistry(const char* program) {
  if (const char* named = std::getenv("BRANNOCH_REGISTRY"); named && *named) {
    if (isFile(named)) return named;
    std::fprintf(stderr, "%s: no demo registry file at %s; run `make demo` first, or set BRANNOCH_REGISTRY to a demo's registry.ini\n",
                 program, named);
    return {};
  }
  const fs::path beside = fs::path(plat::programDir()) / "registry.ini";
  if (isFile(beside)) return beside.string();
  // <root>/build/<kind>/bin/ -> <root>/build/demo/bin/registry.ini
  const fs::path demo = fs::path(plat::programDir()).parent_path().parent_path().parent_path() / "demo" / "bin" / "registry.ini";
  // With programDir() ending in a slash, the first parent_path only strips that slash, so three
  // are needed to get up to build.
  if (isFile(demo)) {
    const std::string found = fs::weakly_canonical(demo).string();
    ::setenv("BRANNOCH_REGISTRY", found.c_str(), 1);
    return found;
  }
  std::fprintf(stderr, "%s: no demo registry file; run `make demo` first, or set BRANNOCH_REGISTRY to a demo's registry.ini\n",
               program);
  return {};
}
