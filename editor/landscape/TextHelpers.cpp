/*
 * Turns names and typed text into ids and numbers, and searches text files line by line. StrToInd
 * and SearchStringInFile treat a miss as fatal: they report it and exit the process, so code after
 * them can rely on a result. The number readers fall back to 0 instead and ignore whatever follows
 * the number.
 */
#include "TextHelpers.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <climits>
#include <cstdio>

#include "LandscapeCommon.h"
#include "editor/document/UnitTypes.h"
#include "platform/Platform.h"

namespace land {

namespace {

size_t SkipBlanks(const std::string& text) {
  size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
  return i;
}

bool StartsWithIgnoringCase(const std::string& text, const std::string& prefix) {
  if (prefix.size() > text.size()) return false;
  for (size_t i = 0; i < prefix.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(text[i])) != std::tolower(static_cast<unsigned char>(prefix[i])))
      return false;
  return true;
}

}  // namespace

int StrToInd(const std::string& name) {
  // An empty prefix would match the first entry, so it is answered before the search.
  if (name.empty()) return -1;
  const scn::UnitOptionTable& t = scn::UnitOptions();
  for (int i = 0; i < t.Count && i < static_cast<int>(t.Entries.size()); ++i) {
    const auto& e = t.Entries[static_cast<size_t>(i)];
    // The name may fill its array with no terminator, so its length is bounded by the array size.
    const std::string entry(e.Name, strnlen(e.Name, sizeof e.Name));
    // The first match in table order wins, so a short prefix shared by several options gives the
    // earliest one.
    if (StartsWithIgnoringCase(entry, name)) return e.Value;
  }
  Report("StrToInd", "%s (Len:%d) not found", name.c_str(), static_cast<int>(name.size()));
  plat::exitProcess(1);
}

bool FindLineContaining(std::istream& file, const std::string& text) {
  const std::string wanted = Lower(text);
  std::string line;
  while (std::getline(file, line))
    if (Lower(line).find(wanted) != std::string::npos) return true;
  return false;
}

void SearchStringInFile(std::istream& file, const std::string& text) {
  if (FindLineContaining(file, text)) return;
  Report("SearchStringInFile", "%s not found", text.c_str());
  plat::exitProcess(1);
}

int CanOpenFile(const std::string& name) {
  if (name.empty()) return 0;
  FILE* f = std::fopen(SysPath(name).c_str(), "rb");
  if (!f) return 0;
  std::fclose(f);
  return 1;
}

int TextToInt(const std::string& text) {
  size_t i = SkipBlanks(text);
  bool negative = false;
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
  long long v = 0;
  // Capping at 2^40 on each digit keeps v * 10 inside 64 bits however many digits follow; the
  // clamp below then gives INT_MAX or INT_MIN.
  for (; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); ++i)
    v = std::min<long long>(v * 10 + (text[i] - '0'), 1LL << 40);
  v = negative ? -v : v;
  return static_cast<int>(std::clamp<long long>(v, INT_MIN, INT_MAX));
}

float TextToFloat(const std::string& text) {
  size_t i = SkipBlanks(text);
  // from_chars accepts a minus but no plus, so the plus is skipped here.
  if (i < text.size() && text[i] == '+') ++i;
  float v = 0;
  auto r = std::from_chars(text.data() + i, text.data() + text.size(), v, std::chars_format::general);
  // Unlike TextToInt, a value out of range gives 0 and not the nearest limit.
  if (r.ec == std::errc::result_out_of_range) return 0;
  return r.ec == std::errc() ? v : 0.0f;
}

}  // namespace land
