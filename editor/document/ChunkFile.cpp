// The scenario chunk syntax: reading chunks into the line buffer, finding and
// converting values, splitting lists, and writing chunks as CR LF text.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "ScenarioDocument.h"

namespace scn {

namespace {

struct KindTest {
  const char* header;
  int kind;
};

// Tested in this order; the last test that matches wins.
constexpr KindTest kKindTests[] = {
    {"[Chunk:CombatGroup(", ctCombatGroup},   {"[Chunk:Unit(", ctUnit},
    {"[Chunk:Node(", ctNode},                 {"[Chunk:Area(", ctArea},
    {"[Chunk:PathNode(", ctPathNode},         {"[Chunk:Path(", ctPath},
    {"[Chunk:PreDefPos(", ctPreDefPos},       {"[Chunk:CombatScript(", ctCombatScript},
    {"[Chunk:ScriptRow(", ctScriptRow},       {"[Chunk:Globalsettings", ctGlobalSettings},
    {"[Chunk:ArtAirStrikes]", ctArtAirStrikes}, {"[Chunk:BehaviourSetNew", ctBehaviourSetNew},
    {"[Chunk:BehaviourSetRow", ctBehaviourSetRow}, {"[Chunk:UserDefGroup", ctUserDefGroup},
};

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::string_view SkipBlanks(std::string_view text) {
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  return text;
}

std::string CurrentHeader() { return ScenarioDocument.ChunkLineBuffer.Lines[0]; }

[[noreturn]] void BadValue(const std::string& key, const std::string& value,
                           const char* what = "is not a whole number") {
  throw ChunkError("Value \"" + value + "\" of " + key + " " + what + " in " + CurrentHeader());
}

// The chunk index of a header: the text between the first "(" and the first
// ")" after it; without a ")" there, 0.
int32_t HeaderIndex(const std::string& header) {
  size_t open = header.find('(');
  size_t close = header.find(')', open == std::string::npos ? 0 : open);
  if (close == std::string::npos) return 0;
  size_t from = open == std::string::npos ? 0 : open + 1;
  std::string text = header.substr(from, close - from);
  if (text.empty()) return 0;
  int32_t index = 0;
  if (!ParseChunkInt(text, index)) throw ChunkError("Bad chunk index in " + header);
  return index;
}

// The value lines of the chunk just read, each joined after a '\n': once as
// they stand and once without their indentation, so that finding a key is one
// search of each text instead of a comparison per line. Lines never hold a
// '\n' (it ends them), so a key without one matches inside a single line. The
// usual key, a name and a ':', is looked up in a table of the lines' leading
// names: a line starts with "Name:" exactly when its text up to its first ':'
// is "Name:".
struct ChunkLineIndex {
  bool valid = false;
  std::string lines, starts;
  std::vector<size_t> lineAt, startAt;  // offset of each line's '\n', line 1 first
  std::unordered_map<std::string_view, int> leading;  // "Name:" -> first line starting with it

  void Build(const TChunkLineBuffer& buffer) {
    lines.clear();
    starts.clear();
    lineAt.clear();
    startAt.clear();
    leading.clear();
    for (int i = 1; i <= buffer.Count; ++i) {
      lineAt.push_back(lines.size());
      lines += '\n';
      lines += buffer.Lines[i];
      startAt.push_back(starts.size());
      starts += '\n';
      starts += SkipBlanks(buffer.Lines[i]);
    }
    // Views into `starts`, built whole above, so they stay put.
    for (int i = 1; i <= buffer.Count; ++i) {
      const size_t from = startAt[size_t(i - 1)] + 1;
      const size_t end = size_t(i) < startAt.size() ? startAt[size_t(i)] : starts.size();
      const size_t colon = starts.find(':', from);
      if (colon < end) leading.emplace(std::string_view(starts).substr(from, colon + 1 - from), i);
    }
    valid = true;
  }

  // The line (1-based) of the first match of `needle` in `text`, or -1.
  static int LineOf(const std::string& text, const std::vector<size_t>& at, std::string_view needle) {
    if (at.empty()) return -1;
    const void* found = ::memmem(text.data(), text.size(), needle.data(), needle.size());
    if (!found) return -1;
    const size_t offset = size_t(static_cast<const char*>(found) - text.data());
    return int(std::upper_bound(at.begin(), at.end(), offset) - at.begin());
  }

  int Find(std::string_view key) const {
    const std::string_view bareKey = SkipBlanks(key);
    int found;
    if (!bareKey.empty() && bareKey.find(':') == bareKey.size() - 1) {
      auto it = leading.find(bareKey);
      found = it == leading.end() ? -1 : it->second;
    } else {
      std::string startKey = "\n";
      startKey += bareKey;
      found = LineOf(starts, startAt, startKey);
    }
    if (found < 0) found = LineOf(lines, lineAt, key);
    return found;
  }
};

ChunkLineIndex chunkLineIndex;

}  // namespace

bool ParseChunkInt(const std::string& text, int32_t& value) {
  std::string_view s = SkipBlanks(text);
  bool negative = false;
  if (!s.empty() && (s.front() == '-' || s.front() == '+')) {
    negative = s.front() == '-';
    s.remove_prefix(1);
  }
  int base = 10;
  if (!s.empty() && s.front() == '$') {
    base = 16;
    s.remove_prefix(1);
  } else if (s.size() >= 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) {
    base = 16;
    s.remove_prefix(2);
  }
  if (s.empty()) return false;
  uint64_t magnitude = 0;
  for (char c : s) {
    int digit = base == 16 ? HexDigit(c) : (c >= '0' && c <= '9' ? c - '0' : -1);
    if (digit < 0) return false;
    magnitude = magnitude * static_cast<uint64_t>(base) + static_cast<uint64_t>(digit);
    if (magnitude > 0xFFFFFFFFull) return false;
  }
  if (base == 16) {
    // Hexadecimal covers the whole 32-bit pattern.
    uint32_t bits = static_cast<uint32_t>(magnitude);
    if (negative) bits = 0u - bits;
    value = static_cast<int32_t>(bits);
    return true;
  }
  if (negative ? magnitude > 0x80000000ull : magnitude > 0x7FFFFFFFull) return false;
  value = negative ? static_cast<int32_t>(-static_cast<int64_t>(magnitude))
                   : static_cast<int32_t>(magnitude);
  return true;
}

void SplitChunkValue(const std::string& value, SplitFieldArray& fields, char separator) {
  if (value.empty()) return;
  size_t pos = 0;
  for (auto& field : fields) {
    field.clear();
    if (pos >= value.size()) continue;
    size_t end = value.find(separator, pos);
    if (end == std::string::npos) end = value.size();
    if (end - pos > static_cast<size_t>(MaxSplitField))
      throw ChunkError("A field of \"" + value.substr(0, 40) + "...\" is longer than 255 characters");
    field = value.substr(pos, end - pos);
    pos = end + 1;
  }
}

// ---------------------------------------------------------------- reading

bool ChunkReader::readLine(std::string& line) {
  if (!std::getline(in_, line)) return false;
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return true;
}

int ChunkReader::ReadChunk() {
  chunkLineIndex.valid = false;
  auto& buffer = ScenarioDocument.ChunkLineBuffer;
  for (auto& line : buffer.Lines) line.clear();
  buffer.Index = 0;
  buffer.Count = 0;

  std::string line;
  do {
    if (!readLine(line)) return ctEOF;
  } while (line.find("[Chunk:") == std::string::npos);
  buffer.Lines[0] = line;

  int count = 0;
  for (;;) {
    if (!readLine(line)) return ctERROR;
    if (line.find("[ChunkEnd]") != std::string::npos) break;
    if (count >= MaxChunkValueLines)
      throw ChunkError("More than 98 lines in " + buffer.Lines[0]);
    buffer.Lines[++count] = line;
  }
  buffer.Count = count;
  chunkLineIndex.Build(buffer);

  int kind = ctERROR;
  for (const auto& test : kKindTests)
    if (buffer.Lines[0].find(test.header) != std::string::npos) kind = test.kind;
  if (kind != ctERROR) buffer.Index = HeaderIndex(buffer.Lines[0]);
  return kind;
}

// A key is found on the first line that starts with it (after the blanks of
// the indentation), so that a value that happens to contain another key's
// text cannot hide it; failing that, on the first line that contains it.
bool FindChunkLine(const std::string& key, std::string& value) {
  const auto& buffer = ScenarioDocument.ChunkLineBuffer;
  int found = -1;
  if (chunkLineIndex.valid && key.find('\n') == std::string::npos) {
    found = chunkLineIndex.Find(key);
  } else {
    std::string_view bareKey = SkipBlanks(key);
    for (int i = 1; i <= buffer.Count && found < 0; ++i)
      if (SkipBlanks(buffer.Lines[i]).starts_with(bareKey)) found = i;
    for (int i = 1; i <= buffer.Count && found < 0; ++i)
      if (buffer.Lines[i].find(key) != std::string::npos) found = i;
  }
  if (found < 0) return false;
  const std::string& line = buffer.Lines[found];
  size_t colon = line.find(':');
  value = colon == std::string::npos ? std::string() : line.substr(colon + 1);
  return true;
}

std::string GetChunkString(const std::string& key) {
  std::string value;
  FindChunkLine(key, value);
  return value;
}

int32_t GetChunkInt(const std::string& key, int32_t def) {
  std::string text;
  if (!FindChunkLine(key, text)) return def;
  int32_t value = 0;
  if (!ParseChunkInt(text, value)) BadValue(key, text);
  return value;
}

int32_t GetChunkIntRange(const std::string& key, int32_t def, int32_t lo, int32_t hi) {
  int32_t value = GetChunkInt(key, def);
  if (value < lo || value > hi)
    BadValue(key, std::to_string(value),
             ("lies outside " + std::to_string(lo) + ".." + std::to_string(hi)).c_str());
  return value;
}

uint8_t GetChunkByte(const std::string& key, uint8_t def) {
  return static_cast<uint8_t>(GetChunkInt(key, def) & 0xFF);
}

// ---------------------------------------------------------------- writing

void ChunkWriter::line(std::string text) {
  if (text.size() > MaxLineLength) {
    NoteChange(chunk_ + " " + text.substr(0, 24) + "...: line shortened to 127 characters");
    text.resize(MaxLineLength);
  }
  text_ += text;
  text_ += "\r\n";
}

void ChunkWriter::Header(const std::string& kind, int index) {
  chunk_ = "[Chunk:" + kind + "(" + std::to_string(index) + ")]";
  valueLines_ = 0;
  line(chunk_);
}

void ChunkWriter::Header(const std::string& kind) {
  chunk_ = "[Chunk:" + kind + "]";
  valueLines_ = 0;
  line(chunk_);
}

void ChunkWriter::Key(const std::string& key, const std::string& value) {
  if (valueLines_ >= MaxValueLines) {
    NoteChange(chunk_ + " " + key + ": left out, the chunk is full");
    return;
  }
  // A value must stay on its line and must not look like a chunk mark.
  std::string clean = value;
  bool changed = false;
  for (char& c : clean)
    if (c == '\r' || c == '\n') c = ' ', changed = true;
  for (size_t at = clean.find("[Chunk"); at != std::string::npos; at = clean.find("[Chunk", at))
    clean[at] = '(', changed = true;
  if (changed) NoteChange(chunk_ + " " + key + ": line breaks or chunk marks replaced");
  ++valueLines_;
  line("  " + key + ":" + clean);
}

void ChunkWriter::Key(const std::string& key, int64_t value) { Key(key, std::to_string(value)); }

void ChunkWriter::RawLine(const std::string& text) {
  text_ += text;
  text_ += "\r\n";
}

void ChunkWriter::End() {
  line("[ChunkEnd]");
  line("");
}

bool WriteFileAtomically(const std::string& path, const std::string& contents,
                         std::string& error) {
  size_t slash = path.find_last_of('/');
  std::string dir = slash == std::string::npos ? "." : path.substr(0, slash);
  std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
  std::string temp = dir + "/." + base + ".XXXXXX";
  int fd = mkstemp(temp.data());
  if (fd < 0) {
    error = std::strerror(errno);
    return false;
  }
  fchmod(fd, 0644);
  const char* data = contents.data();
  size_t left = contents.size();
  while (left > 0) {
    ssize_t n = write(fd, data, left);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      error = std::strerror(errno ? errno : EIO);
      close(fd);
      unlink(temp.c_str());
      return false;
    }
    data += n;
    left -= static_cast<size_t>(n);
  }
  if (close(fd) != 0 || std::rename(temp.c_str(), path.c_str()) != 0) {
    error = std::strerror(errno);
    unlink(temp.c_str());
    return false;
  }
  return true;
}

}  // namespace scn
