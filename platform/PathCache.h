// What the path resolver keeps between calls, shared with the INI reader: a
// parsed INI file stays valid while a watch on it reports no change.
#pragma once

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "Export.h"

namespace plat {

struct IniFileLines {
  std::string text;  // the bytes read, to check the copy against the file
  std::vector<std::string> lines;
  bool existed = false;
  // Lower-cased section, then lower-cased key: the line of the key. The first
  // section of a name and its first key of a name count, as a scan finds them.
  std::unordered_map<std::string, std::unordered_map<std::string, int>> keyLines;
};
using IniLines = std::shared_ptr<const IniFileLines>;

std::string absolutePath(const std::string& path);
// Null when the file was not parsed since its last change.
IniLines cachedIniLines(const std::string& absolute);
// Kept only where the file can be watched; otherwise nothing would drop it.
void keepIniLines(const std::string& absolute, IniLines lines);
// The program wrote this file: forget its folder listing and parsed lines.
void notePathWritten(const std::string& absolute);
// Forgets every listing and parsed file.
BR_EXPORT void forgetPathCache();

}  // namespace plat
