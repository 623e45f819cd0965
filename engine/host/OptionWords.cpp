#include "OptionWords.h"

#include <strings.h>

#include <cstring>

std::vector<std::string> vxOptionWords(const char* line) {
  std::vector<std::string> words;
  if (!line) return words;
  const char* p = line;
  // The scenario word runs to the first blank; an empty one when the line starts with a blank.
  while (*p && *p != ' ') ++p;
  while (*p) {
    while (*p == ' ' || *p == '\t') ++p;
    const char* start = p;
    while (*p && *p != ' ' && *p != '\t') ++p;
    if (p > start) words.emplace_back(start, p);
  }
  return words;
}

bool vxHasOption(const char* line, const char* option) {
  for (const std::string& w : vxOptionWords(line))
    if (w == option) return true;
  return false;
}

bool vxHasOptionNoCase(const char* line, const char* option) {
  for (const std::string& w : vxOptionWords(line))
    if (!strcasecmp(w.c_str(), option)) return true;
  return false;
}
