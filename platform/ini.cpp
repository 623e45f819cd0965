// Private-profile INI files as the system's programs expect them.
#include "Platform.h"
#include "PathCache.h"

#include <strings.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>

namespace plat {

namespace {

std::string trim(const std::string& s) {
  size_t b = 0, e = s.size();
  while (b < e && (s[b] == ' ' || s[b] == '\t' || s[b] == '\r')) ++b;
  while (e > b && (s[e - 1] == ' ' || s[e - 1] == '\t' || s[e - 1] == '\r')) --e;
  return s.substr(b, e - b);
}

bool sameName(const std::string& a, const char* b) { return ::strcasecmp(a.c_str(), b) == 0; }

// Lines as getline gives them, without a line's closing CR.
std::vector<std::string> splitLines(const std::string& text) {
  std::vector<std::string> lines;
  size_t pos = 0;
  while (pos < text.size()) {
    size_t end = text.find('\n', pos);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(pos, end - pos);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(std::move(line));
    pos = end + 1;
  }
  return lines;
}

// "[name]" -> name; other lines -> false.
bool sectionName(const std::string& line, std::string* name) {
  std::string t = trim(line);
  if (t.size() < 2 || t.front() != '[') return false;
  size_t close = t.find(']');
  if (close == std::string::npos) return false;
  *name = trim(t.substr(1, close - 1));
  return true;
}

// "key=value" -> key, value (trimmed); comments and other lines -> false.
bool keyValue(const std::string& line, std::string* key, std::string* value) {
  size_t eq = line.find('=');
  if (eq == std::string::npos) return false;
  *key = trim(line.substr(0, eq));
  *value = trim(line.substr(eq + 1));
  return !key->empty() && (*key)[0] != ';';
}

struct Location {
  int section = -1;     // line of the section header
  int key = -1;         // line of the key
  int sectionEnd = -1;  // one past the last non-empty line of the section
};

Location locate(const std::vector<std::string>& lines, const char* section, const char* key) {
  Location loc;
  std::string name, k, v;
  for (int i = 0; i < static_cast<int>(lines.size()); ++i) {
    if (sectionName(lines[i], &name)) {
      if (loc.section >= 0) break;  // left our section
      if (sameName(name, section)) loc.section = i, loc.sectionEnd = i + 1;
      continue;
    }
    if (loc.section < 0) continue;
    if (!trim(lines[i]).empty()) loc.sectionEnd = i + 1;
    if (key && loc.key < 0 && keyValue(lines[i], &k, &v) && sameName(k, key)) loc.key = i;
  }
  return loc;
}

std::string lowered(std::string s) {
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return s;
}

// A name as the C-string comparison of reads and writes sees it: up to its
// first NUL byte, without regard to case.
std::string indexName(const std::string& name) { return lowered(name.substr(0, name.find('\0'))); }

// The key index of a parsed file, so that each read is one look-up.
void indexKeys(IniFileLines& file) {
  std::string name, key, value;
  std::unordered_map<std::string, int>* section = nullptr;
  for (int i = 0; i < static_cast<int>(file.lines.size()); ++i) {
    const std::string& line = file.lines[static_cast<size_t>(i)];
    if (sectionName(line, &name)) {
      // A repeated section name: the first one answers; later ones are never read.
      auto [at, fresh] = file.keyLines.try_emplace(indexName(name));
      section = fresh ? &at->second : nullptr;
      continue;
    }
    if (section && keyValue(line, &key, &value)) section->try_emplace(indexName(key), i);
  }
}

// A file is parsed once and reused until it changes on disk or is written.
// It is parsed from the kept copy of its bytes; a file too big for a copy is
// read from the disk each time.
IniLines parsedFile(const std::string& path) {
  const std::string absolute = absolutePath(path);
  if (IniLines cached = cachedIniLines(absolute)) return cached;
  auto parsed = std::make_shared<IniFileLines>();
  const FileCopyPtr copy = fileCopy(absolute);
  if (copy) {
    parsed->lines = splitLines(copy->bytes());
  } else {
    std::ifstream in(path, std::ios::binary);
    parsed->lines = splitLines(std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()));
  }
  indexKeys(*parsed);
  if (copy) keepIniLines(absolute, parsed, copy);
  return parsed;
}

// The files a live IniReadBatch read, by the name its readers gave.
// A thread's batch is destroyed when the thread ends, and the main thread's
// before the program's static objects, whose destructors may still read and
// write settings; from then on settings are read without a batch.
struct ReadBatch {
  int depth = 0;
  std::unordered_map<std::string, IniLines> files;
  ~ReadBatch();
};
thread_local bool t_batchGone = false;  // trivially destructible: readable to the very end
thread_local ReadBatch t_batch;
ReadBatch::~ReadBatch() { t_batchGone = true; }

ReadBatch* liveBatch() { return t_batchGone ? nullptr : &t_batch; }

IniLines linesOf(const char* file) {
  ReadBatch* batch = liveBatch();
  const bool batched = batch && batch->depth > 0;
  if (batched)
    if (auto it = batch->files.find(file); it != batch->files.end()) return it->second;
  IniLines parsed = parsedFile(resolveInProgramDir(file));
  if (batched) batch->files.emplace(file, parsed);
  return parsed;
}

bool lookup(const char* section, const char* key, const char* file, std::string* value) {
  const IniLines parsed = linesOf(file);
  const auto inSection = parsed->keyLines.find(lowered(section));
  if (inSection == parsed->keyLines.end()) return false;
  const auto line = inSection->second.find(lowered(key));
  if (line == inSection->second.end()) return false;
  std::string k;
  keyValue(parsed->lines[static_cast<size_t>(line->second)], &k, value);
  return true;
}

}  // namespace

IniReadBatch::IniReadBatch() {
  if (ReadBatch* batch = liveBatch()) ++batch->depth;
}
IniReadBatch::~IniReadBatch() {
  ReadBatch* batch = liveBatch();
  if (batch && batch->depth > 0 && --batch->depth == 0) batch->files.clear();
}

size_t iniGetString(const char* section, const char* key, const char* def, char* out,
                    size_t outSize, const char* file) {
  if (!out || outSize == 0) return 0;
  std::string value;
  if (!section || !key || !file || !lookup(section, key, file, &value)) value = def ? def : "";
  size_t n = std::min(value.size(), outSize - 1);
  std::memcpy(out, value.data(), n);
  out[n] = 0;
  return n;
}

uint32_t iniGetInt(const char* section, const char* key, int def, const char* file) {
  std::string value;
  if (!section || !key || !file || !lookup(section, key, file, &value))
    return static_cast<uint32_t>(def);
  // Leading digits only ("12abc" reads 12), an optional sign before them.
  size_t i = 0;
  bool negative = false;
  if (i < value.size() && (value[i] == '-' || value[i] == '+')) negative = value[i++] == '-';
  uint32_t n = 0;
  for (; i < value.size() && value[i] >= '0' && value[i] <= '9'; ++i)
    n = n * 10u + static_cast<uint32_t>(value[i] - '0');
  return negative ? 0u - n : n;
}

// A name or value that would change the file's structure: a line break starts
// a new line, "=" ends a key and "]" a section name.
static bool breaksLayout(const char* text, const char* stops) {
  return text && std::strpbrk(text, stops) != nullptr;
}

bool iniWriteString(const char* section, const char* key, const char* value, const char* file) {
  if (!section || !key || !file) return false;
  if (breaksLayout(section, "\r\n]") || breaksLayout(key, "\r\n=") || breaksLayout(value, "\r\n"))
    return false;
  const std::string path = resolveInProgramDir(file);
  if (ReadBatch* batch = liveBatch()) batch->files.clear();
  std::vector<std::string> lines = parsedFile(path)->lines;
  Location loc = locate(lines, section, key);
  const std::string entry = std::string(key) + "=" + (value ? value : "");
  if (loc.key >= 0) {
    std::string existingKey, oldValue;  // the key keeps the spelling it has in the file
    keyValue(lines[static_cast<size_t>(loc.key)], &existingKey, &oldValue);
    if (value) lines[static_cast<size_t>(loc.key)] = existingKey + "=" + value;
    else lines.erase(lines.begin() + loc.key);
  } else if (!value) {
    return true;
  } else if (loc.section >= 0) {
    lines.insert(lines.begin() + loc.sectionEnd, entry);
  } else {
    if (!lines.empty() && !trim(lines.back()).empty()) lines.emplace_back();
    lines.push_back("[" + std::string(section) + "]");
    lines.push_back(entry);
  }
  // Write beside and rename, so that a failed write leaves the old file.
  const std::string tmp = path + ".tmp";
  {
    std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
    if (!out) return false;
    for (const auto& l : lines) out << l << "\r\n";
    if (!out.flush()) {
      out.close();
      std::remove(tmp.c_str());
      return false;
    }
  }
  const bool renamed = std::rename(tmp.c_str(), path.c_str()) == 0;
  if (!renamed) std::remove(tmp.c_str());
  notePathWritten(absolutePath(path));
  return renamed;
}

}  // namespace plat
