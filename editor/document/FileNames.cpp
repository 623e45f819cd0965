// The file dialogs' names and filters.
#include "FileNames.h"

#include <cctype>
#include <vector>

namespace scn {

namespace {
// Cuts file names out of paths and rewrites filter strings for the file dialogs, by string work
// alone and without looking at the disk. Both name functions search for the point only behind the
// last separator, so a path with no point in its file part comes through without a cut.
size_t FilePartStart(const std::string& path) {
  size_t slash = path.find_last_of("\\/");
  return slash == std::string::npos ? 0 : slash + 1;
}

std::string Lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}
std::string Upper(std::string s) {
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}
}  // namespace

std::string ProposedFileName(const std::string& path) {
  std::string file = path.substr(FilePartStart(path));
  return file.substr(0, file.find('.'));
}

std::string CutAtFirstDot(const std::string& path) {
  size_t start = FilePartStart(path);
  size_t dot = path.find('.', start);
  return dot == std::string::npos ? path : path.substr(0, dot);
}

std::string DialogFilters(const std::string& filter) {
  std::vector<std::string> parts;
  size_t at = 0;
  // With "<=" a closing "|" still yields a last, empty part. After the final part "at" is size() +
  // 1, which ends the loop.
  while (at <= filter.size()) {
    size_t bar = filter.find('|', at);
    if (bar == std::string::npos) bar = filter.size();
    parts.push_back(filter.substr(at, bar - at));
    at = bar + 1;
  }
  std::string out;
  // A text left over without its pattern is dropped.
  for (size_t i = 0; i + 1 < parts.size(); i += 2) {
    const std::string& text = parts[i];
    const std::string& pattern = parts[i + 1];
    if (text.empty() && pattern.empty()) continue;
    std::string label = text.substr(0, text.find(" ("));
    std::string both;
    for (const std::string& p : {Upper(pattern), Lower(pattern)}) {
      // A pattern without letters is the same in both cases and is listed once: "*.*" gives
      // "(*.*)".
      if (both.find(p) != std::string::npos) continue;
      both += (both.empty() ? "" : " ") + p;
    }
    out += (out.empty() ? "" : ";;") + label + " (" + both + ")";
  }
  return out;
}

}  // namespace scn
