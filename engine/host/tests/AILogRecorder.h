// A stand-in for the AI library's _SendLogMessage: each call's category and
// formatted text, as "category:text", for the input tests to compare.
#pragma once

#include <cstdarg>
#include <cstdio>
#include <string>
#include <vector>

namespace testlog {

inline std::vector<std::string> lines;

inline int record(int category, const char* format, ...) {
  char text[128];
  va_list args;
  va_start(args, format);
  std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  lines.push_back(std::to_string(category) + ":" + text);
  return 0;
}

}  // namespace testlog
