// Text-table helpers shared by every reader of the library: trimming,
// splitting, section search, number lists and the index sections.
#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "ai/core/coMyGlobals.h"
#include "ai/core/CSVFileLoader.h"
#include "ai/core/InstallPaths.h"
#include "ai/SarvathAI.h"
#include "platform/PathCache.h"

#define AI_ALIAS(name) __attribute__((alias(#name))) BR_EXPORT

namespace {

// Control characters, blanks and every byte from 0x80 count as blanks.
bool isBlank(char c) { return static_cast<signed char>(c) <= 32; }

void lowerInPlace(char* s) {
  for (; *s; ++s) *s = static_cast<char>(std::tolower(static_cast<unsigned char>(*s)));
}

// Reads one line into buf; an overlong line is cut and the rest of it skipped.
bool readLine(FILE* file, char* buf, int size) {
  if (!std::fgets(buf, size, file)) return false;
  size_t n = std::strlen(buf);
  if (n == static_cast<size_t>(size) - 1 && buf[n - 1] != '\n') {
    int c;
    while ((c = std::fgetc(file)) != EOF && c != '\n') {
    }
  }
  return true;
}

}  // namespace

char* TrimString(char* text) {
  if (!text || !*text) return text;
  size_t n = std::strlen(text);
  while (n > 0 && isBlank(text[n - 1])) text[--n] = 0;
  if (n == 0) return text;
  char* p = text;
  while (isBlank(*p)) ++p;
  return p;
}
char* _TrimString(char*) AI_ALIAS(TrimString);

namespace {

// TrimString of a field whose end is known: [text, end) with *end == 0.
char* trimField(char* text, char* end) {
  while (end > text && isBlank(end[-1])) *--end = 0;
  if (end == text) return text;
  while (isBlank(*text)) ++text;
  return text;
}

}  // namespace

int SplitString(char* text, char** fields, int n, char separator) {
  static char empty[1] = "";
  if (n <= 0) return 0;
  for (int i = 0; i < n; ++i) fields[i] = empty;
  if (!text) return 1;
  fields[0] = text;
  int count = 1;
  char* p = text;
  for (; *p; ++p) {
    if (*p != separator) continue;
    *p = 0;
    fields[count - 1] = trimField(fields[count - 1], p);
    if (count == n) return count;  // the last field ends here; the rest is dropped
    fields[count++] = p + 1;
  }
  fields[count - 1] = trimField(fields[count - 1], p);
  return count;
}

int ReadCSVLine(FILE* file, char* buffer, char** fields, int n) {
  if (!file || !readLine(file, buffer, CSV_LINE_SIZE)) return 0;
  return SplitString(buffer, fields, n, ';');
}

namespace {

// The line-by-line search below, on a kept copy of the file: the end of the
// first line at or after `from` whose first 255 bytes hold `wanted` (lines
// are read 255 bytes at a time and the rest of a longer line is skipped).
// Only for copies without zero bytes, where a line ends at its newline.
// Without a newline in `wanted` a match never spans lines: the whole text is
// searched at once and a match too far into its line passed over.
size_t lineEndContaining(const std::string& folded, size_t from, const char* wanted) {
  const size_t wantedLength = std::strlen(wanted);
  const char* text = folded.data();
  const size_t size = folded.size();
  auto lineEnd = [&](size_t at) {
    const void* newline = std::memchr(text + at, '\n', size - at);
    return newline ? static_cast<size_t>(static_cast<const char*>(newline) - text) + 1 : size;
  };
  if (std::memchr(wanted, '\n', wantedLength)) {
    while (from < size) {
      const size_t end = lineEnd(from);
      const size_t searched = std::min(end - from, size_t{255});
      if (::memmem(text + from, searched, wanted, wantedLength)) return end;
      from = end;
    }
    return std::string::npos;
  }
  while (from < size) {
    const void* hit = ::memmem(text + from, size - from, wanted, wantedLength);
    if (!hit) return std::string::npos;
    const size_t at = static_cast<size_t>(static_cast<const char*>(hit) - text);
    const void* newline = ::memrchr(text + from, '\n', at - from);
    const size_t lineStart = newline ? static_cast<size_t>(static_cast<const char*>(newline) - text) + 1 : from;
    const size_t end = lineEnd(at);
    if (at + wantedLength <= lineStart + 255) return end;
    from = end;
  }
  return std::string::npos;
}

// True when the section was found in the stream's kept copy; false when
// the stream has none (the caller searches the stream itself).
bool searchCopy(FILE* file, const char* wanted, int fromStart, bool* found) {
  const plat::FileCopyPtr copy = plat::streamFileCopy(file);
  if (!copy || copy->hasZeroByte()) return false;
  const long from = fromStart ? 0 : std::ftell(file);
  if (from < 0) return false;
  const size_t end = lineEndContaining(copy->folded(), static_cast<size_t>(from), wanted);
  *found = end != std::string::npos;
  if (*found) std::fseek(file, static_cast<long>(end), SEEK_SET);
  return true;
}

}  // namespace

void SearchStringInFile(FILE* file, const char* text, int fromStart) {
  char wanted[256];
  std::snprintf(wanted, sizeof wanted, "%s", text ? text : "");
  lowerInPlace(wanted);
  if (bool found = false; file && searchCopy(file, wanted, fromStart, &found)) {
    if (found) return;
    std::fclose(file);
    file = nullptr;
  }
  if (file) {
    if (fromStart) std::rewind(file);
    char line[256];
    while (readLine(file, line, sizeof line)) {
      lowerInPlace(line);
      if (std::strstr(line, wanted)) return;
    }
    std::fclose(file);
  }
  _AddToLog(0, "SearchStringInFile", "%s not found", wanted);
  plat::exitProcess(1);
}

void CountLinesUntil(FILE* file, const char* text, int* lines, int* characters) {
  *lines = *characters = 0;
  if (!file) return;
  const long start = std::ftell(file);
  const size_t len = std::strlen(text ? text : "");
  char line[255];
  while (readLine(file, line, sizeof line)) {
    if (strncasecmp(line, text, len) == 0) break;
    ++*lines;
    *characters += static_cast<int>(std::strlen(TrimString(line)));
  }
  std::fseek(file, start, SEEK_SET);
}

namespace {

// Walks a text and hands each number's characters to `store`. `accepts`
// tells which characters (besides a leading '-') belong to a number.
template <class Accepts, class Store>
int parseList(const char* text, int count, Accepts accepts, Store store) {
  if (!text || count <= 0) return 0;
  char number[32];
  int len = 0, found = 0;
  auto flush = [&] {
    if (len == 0) return;
    number[len] = 0;
    store(found++, number);
    len = 0;
  };
  for (const char* p = text; *p && found < count; ++p) {
    const char c = *p;
    if (c == '-' && len == 0) {
      number[len++] = c;
    } else if (accepts(c)) {
      if (len < 31) number[len++] = c == ',' ? '.' : c;
    } else {
      flush();  // a '-' inside a number ends it too: "3-4" reads 3 and 4
    }
  }
  if (found < count) flush();
  return found;
}

}  // namespace

int ParseIntList(const char* text, int32_t* out, int count) {
  return parseList(
      text, count, [](char c) { return c >= '0' && c <= '9'; },
      [&](int i, const char* s) {
        const long v = std::strtol(s, nullptr, 10);  // an overlong number reads as the nearest limit
        out[i] = static_cast<int32_t>(v > INT32_MAX ? INT32_MAX : v < INT32_MIN ? INT32_MIN : v);
      });
}

int ParseFloatList(const char* text, float* out, int count) {
  return parseList(
      text, count, [](char c) { return (c >= '0' && c <= '9') || c == '.' || c == ','; },
      [&](int i, const char* s) { out[i] = std::strtof(s, nullptr); });
}

void LoadStringToIndexCSV(TStringToIndexTable* table, const char* fileName, const char* section) {
  table->Count = 0;
  char path[512];
  FILE* file = nullptr;
  {
    const plat::LookupBatch lookups;  // found, then opened: one look at the changes
    if (!DataFilePath(4, fileName, path, sizeof path)) return;
    file = myOpen(path, "rt");
  }
  if (!file) return;
  SearchStringInFile(file, section, 1);
  static char buffer[CSV_LINE_SIZE];
  char* fields[2];
  // A table ends at an empty first field, at "[end]" or at the end of the file.
  while (ReadCSVLine(file, buffer, fields, 2) && *fields[0] && strcasecmp(fields[0], "[end]") != 0) {
    if (table->Count == MAXSTRINGTOINDEX) {
      std::fclose(file);
      plat::exitProcess(1);
    }
    TStringToIndexEntry& e = table->Entry[table->Count++];
    std::memset(&e, 0, sizeof e);
    std::strncpy(e.Name, fields[0], sizeof e.Name);
    e.Value = static_cast<int32_t>(std::strtol(fields[1], nullptr, 10));
  }
  std::fclose(file);
}

bool LookupStringToIndex(TStringToIndexTable* table, const char* cell, int32_t* value) {
  const size_t len = std::strlen(cell);
  const int count = table->Count < 0 ? 0 : std::min(table->Count, MAXSTRINGTOINDEX);
  for (int i = 0; i < count; ++i) {
    TStringToIndexEntry& e = table->Entry[i];
    if (strnlen(e.Name, sizeof e.Name) == len && strncasecmp(e.Name, cell, len) == 0) {
      e.Used = 1;
      *value = e.Value;
      return true;
    }
  }
  return false;
}

void CheckStringToIndexCSV(const TStringToIndexTable* table) {
  const int count = table->Count < 0 ? 0 : std::min(table->Count, MAXSTRINGTOINDEX);
  for (int i = 0; i < count; ++i) {
    const TStringToIndexEntry& e = table->Entry[i];
    if (!e.Used)
      _AddToLog(0, "CheckStringToIndexCSV", "%.32s=%d not used", e.Name, e.Value);
  }
}

// ---------------------------------------------------------------- bounded conversions

void CopyText(char* dest, size_t size, const char* src) {
  if (size == 0) return;
  size_t n = src ? strnlen(src, size - 1) : 0;
  if (n) std::memcpy(dest, src, n);
  dest[n] = 0;
}

int32_t TextToInt(const char* text) {
  long v = std::strtol(text ? text : "", nullptr, 10);
  if (v > INT32_MAX) return INT32_MAX;
  if (v < INT32_MIN) return INT32_MIN;
  return static_cast<int32_t>(v);
}

float TextToFloat(const char* text) { return std::strtof(text ? text : "", nullptr); }

int32_t ClampToInt32(int64_t value) {
  return static_cast<int32_t>(value > INT32_MAX ? INT32_MAX : value < INT32_MIN ? INT32_MIN : value);
}

int32_t FloatToInt(double value) {
  if (std::isnan(value)) return 0;
  if (value >= 2147483647.0) return INT32_MAX;
  if (value <= -2147483648.0) return INT32_MIN;
  return static_cast<int32_t>(value);
}
