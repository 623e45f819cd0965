// The repository's layering rules, checked on a source tree: which folder's
// headers each folder may include, that cross-folder includes are named from
// the root, and that no CMake file adds a module folder as an include folder.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace layering {

struct Violation {
  std::string file;  // relative to the root
  int line = 0;
  std::string what;  // the include or the CMake argument
  std::string rule;  // which rule it breaks
};

struct Scan {
  std::vector<Violation> violations;
  int files = 0;     // sources (or CMake files) read
  int includes = 0;  // quoted or angle includes seen (or include-folder arguments)
};

// Every C and C++ source under root (build folders and hidden folders left
// out) and each of its #include lines.
Scan checkIncludes(const std::filesystem::path& root);

// Every CMakeLists.txt and *.cmake under root: include_directories and
// target_include_directories may name the root and folders outside the
// source tree (build folder, packages), never a folder inside it.
Scan checkIncludeFolders(const std::filesystem::path& root);

std::string describe(const Violation& v);

}  // namespace layering
