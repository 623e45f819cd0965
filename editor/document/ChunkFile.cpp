// The scenario chunk syntax: reading chunks into the line buffer, finding and
// converting values, splitting lists, and writing chunks as CR LF text.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <charconv>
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

// Where each value line of the chunk just read starts after its indentation,
// and a small hash table of the lines' leading names: a line starts with
// "Name:" exactly when its text up to its first ':' is "Name:", so the usual
// key is found by one probe instead of a comparison per line. Fixed arrays:
// a chunk holds at most 98 value lines, and building the index allocates
// nothing.
struct ChunkLineIndex {
  static constexpr int kSlots = 256;  // a power of two, well above the line count
  bool valid = false;
  int count = 0;
  uint32_t start[ChunkLines] = {};
  uint32_t nameLength[ChunkLines] = {};  // up to and including the first ':'; 0 without one
  uint32_t nameHash[ChunkLines] = {};
  uint8_t slots[kSlots] = {};  // line number, 0 empty
  bool joinedValid = false;  // joined and tails are of this chunk
  bool tailsUsable = false;
  uint32_t tails[kSlots] = {};
  std::string joined;
  size_t joinedAt[ChunkLines] = {};  // offset of line i's '\n' in joined

  // From the first and last eight bytes (four, or each byte, for shorter
  // names) and the length: names differ at their ends, and a collision only
  // costs a comparison.
  static uint32_t Hash(std::string_view name) {
    const size_t n = name.size();
    uint64_t head = 0, tail = 0;
    if (n >= 8) {
      std::memcpy(&head, name.data(), 8);
      std::memcpy(&tail, name.data() + n - 8, 8);
    } else if (n >= 4) {
      uint32_t h4, t4;
      std::memcpy(&h4, name.data(), 4);
      std::memcpy(&t4, name.data() + n - 4, 4);
      head = h4;
      tail = t4;
    } else {
      for (unsigned char c : name) head = head << 8 | c;
    }
    const uint64_t mixed = (head * 0x9E3779B97F4A7C15ull) ^ (tail * 0xC2B2AE3D27D4EB4Full) ^ n;
    return static_cast<uint32_t>(mixed >> 32) ^ static_cast<uint32_t>(mixed);
  }

  std::string_view Name(const TChunkLineBuffer& buffer, int line) const {
    return std::string_view(buffer.Lines[line]).substr(start[line], nameLength[line]);
  }

  void Build(const TChunkLineBuffer& buffer) {
    count = buffer.Count;
    joinedValid = false;
    std::memset(slots, 0, sizeof slots);
    for (int i = 1; i <= count; ++i) {
      const std::string& line = buffer.Lines[i];
      const size_t from = line.size() - SkipBlanks(line).size();
      const size_t colon = line.find(':', from);
      const bool named = colon != std::string::npos && colon < 0xFFFFFFFFu;
      start[i] = static_cast<uint32_t>(std::min<size_t>(from, 0xFFFFFFFFu));
      nameLength[i] = named ? static_cast<uint32_t>(colon + 1 - from) : 0;
      if (!named) continue;
      const std::string_view name = Name(buffer, i);
      nameHash[i] = Hash(name);
      // The first line of a name keeps its slot.
      for (uint32_t s = nameHash[i];; ++s) {
        uint8_t& slot = slots[s & (kSlots - 1)];
        if (slot == 0) {
          slot = static_cast<uint8_t>(i);
          break;
        }
        if (nameHash[slot] == nameHash[i] && Name(buffer, slot) == name) break;
      }
    }
    valid = true;
  }

  int FindName(const TChunkLineBuffer& buffer, std::string_view name) const {
    const uint32_t h = Hash(name);
    for (uint32_t s = h;; ++s) {
      const int line = slots[s & (kSlots - 1)];
      if (line == 0) return -1;
      if (nameHash[line] == h && Name(buffer, line) == name) return line;
    }
  }

  int Find(const TChunkLineBuffer& buffer, std::string_view key) {
    const std::string_view bareKey = SkipBlanks(key);
    int found = -1;
    if (!bareKey.empty() && bareKey.find(':') == bareKey.size() - 1) {
      found = FindName(buffer, bareKey);
    } else {
      for (int i = 1; i <= count && found < 0; ++i)
        if (std::string_view(buffer.Lines[i]).substr(start[i]).starts_with(bareKey)) found = i;
    }
    return found >= 0 ? found : FindAnywhere(buffer, key);
  }

  // The four bytes before a ':' as one word.
  static uint32_t Tail(const char* colon) {
    uint32_t word;
    std::memcpy(&word, colon - 4, 4);
    return word;
  }

  // Every ':' of the chunk with at least four bytes before it on its line
  // leaves those bytes in `tails`: a key "name:" with a name of four bytes or
  // more can only be inside a line whose colons include its own tail.
  void BuildTails(const TChunkLineBuffer& buffer) {
    std::memset(tails, 0, sizeof tails);
    tailsUsable = true;
    int used = 0;
    for (int i = 1; i <= count && tailsUsable; ++i) {
      const std::string& line = buffer.Lines[i];
      for (size_t c = line.find(':', 4); c != std::string::npos && tailsUsable; c = line.find(':', c + 1)) {
        const uint32_t tail = Tail(line.data() + c);
        if (tail == 0 || ++used > kSlots / 2) tailsUsable = false;  // no room, or no empty mark
        for (uint32_t s = tail * 2654435761u >> 24;; ++s) {
          uint32_t& slot = tails[s & (kSlots - 1)];
          if (slot == 0) slot = tail;
          if (slot == tail) break;
        }
      }
    }
  }

  bool MayHoldTail(std::string_view key) const {
    if (!tailsUsable || key.size() < 5 || key.back() != ':') return true;
    const uint32_t tail = Tail(key.data() + key.size() - 1);
    for (uint32_t s = tail * 2654435761u >> 24;; ++s) {
      const uint32_t slot = tails[s & (kSlots - 1)];
      if (slot == tail) return true;
      if (slot == 0) return false;
    }
  }

  // The first line that holds `key` anywhere: one search of the chunk's lines
  // joined after '\n's (no line holds one), made when a chunk first needs it.
  int FindAnywhere(const TChunkLineBuffer& buffer, std::string_view key) {
    if (count == 0) return -1;
    if (!joinedValid) {
      joined.clear();
      for (int i = 1; i <= count; ++i) {
        joinedAt[i] = joined.size();
        joined += '\n';
        joined += buffer.Lines[i];
      }
      BuildTails(buffer);
      joinedValid = true;
    }
    if (!MayHoldTail(key)) return -1;
    const void* hit = ::memmem(joined.data(), joined.size(), key.data(), key.size());
    if (!hit) return -1;
    const size_t offset = size_t(static_cast<const char*>(hit) - joined.data());
    return int(std::upper_bound(joinedAt + 1, joinedAt + count + 1, offset) - (joinedAt + 1));
  }
};

ChunkLineIndex chunkLineIndex;

}  // namespace

bool ParseChunkInt(std::string_view text, int32_t& value) {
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

// Lines come from a buffer filled in large reads: a line ends at '\n' (a
// '\r' before it is dropped), and text after the last '\n' is a last line.
bool ChunkReader::readLine(std::string_view& line) {
  for (;;) {
    const size_t end = buf_.find('\n', pos_);
    if (end != std::string::npos) {
      line = std::string_view(buf_).substr(pos_, end - pos_);
      pos_ = end + 1;
      break;
    }
    if (end_) {
      if (pos_ >= buf_.size()) return false;
      line = std::string_view(buf_).substr(pos_);
      pos_ = buf_.size();
      break;
    }
    fill();
  }
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  return true;
}

void ChunkReader::fill() {
  constexpr size_t kBlock = 64 * 1024;
  buf_.erase(0, pos_);
  pos_ = 0;
  const size_t had = buf_.size();
  buf_.resize(had + kBlock);
  // Through the stream, which turns a read error into its state, as getline would.
  std::streamsize got = 0;
  if (in_ && *in_) {
    in_->read(buf_.data() + had, kBlock);
    got = in_->gcount();
  }
  buf_.resize(had + static_cast<size_t>(std::max<std::streamsize>(got, 0)));
  if (got <= 0) end_ = true;
}

namespace {

bool Contains(std::string_view line, std::string_view mark) {
  return line.size() >= mark.size() && line.find(mark) != std::string_view::npos;
}

// The kind of a header: every "[Chunk:" in it is matched against the kind
// texts, and the text latest in the test order wins. At one place at most
// one text can match, as no text of the table is a prefix of another.
int HeaderKind(std::string_view header) {
  constexpr std::string_view kMark = "[Chunk:";
  int best = -1;
  for (size_t at = header.find(kMark); at != std::string_view::npos; at = header.find(kMark, at + 1)) {
    const std::string_view rest = header.substr(at);
    for (int t = std::size(kKindTests) - 1; t > best; --t)
      if (rest.starts_with(kKindTests[t].header)) {
        best = t;
        break;
      }
  }
  return best < 0 ? ctERROR : kKindTests[best].kind;
}

}  // namespace

int ChunkReader::ReadChunk() {
  chunkLineIndex.valid = false;
  auto& buffer = ScenarioDocument.ChunkLineBuffer;
  for (auto& line : buffer.Lines)
    if (!line.empty()) line.clear();
  buffer.Index = 0;
  buffer.Count = 0;

  std::string_view line;
  do {
    if (!readLine(line)) return ctEOF;
  } while (!Contains(line, "[Chunk:"));
  buffer.Lines[0].assign(line);

  int count = 0;
  for (;;) {
    if (!readLine(line)) return ctERROR;
    if (Contains(line, "[ChunkEnd]")) break;
    if (count >= MaxChunkValueLines)
      throw ChunkError("More than 98 lines in " + buffer.Lines[0]);
    buffer.Lines[++count].assign(line);
  }
  buffer.Count = count;
  chunkLineIndex.Build(buffer);

  const int kind = HeaderKind(buffer.Lines[0]);
  if (kind != ctERROR) buffer.Index = HeaderIndex(buffer.Lines[0]);
  return kind;
}

namespace {

// A key is found on the first line that starts with it (after the blanks of
// the indentation), so that a value that happens to contain another key's
// text cannot hide it; failing that, on the first line that contains it. The
// value is everything after the line's first ':', left in the line buffer.
bool FindChunkValue(std::string_view key, std::string_view& value) {
  const auto& buffer = ScenarioDocument.ChunkLineBuffer;
  int found = -1;
  if (chunkLineIndex.valid && key.find('\n') == std::string_view::npos) {
    found = chunkLineIndex.Find(buffer, key);
  } else {
    std::string_view bareKey = SkipBlanks(key);
    for (int i = 1; i <= buffer.Count && found < 0; ++i)
      if (SkipBlanks(buffer.Lines[i]).starts_with(bareKey)) found = i;
    for (int i = 1; i <= buffer.Count && found < 0; ++i)
      if (std::string_view(buffer.Lines[i]).find(key) != std::string_view::npos) found = i;
  }
  if (found < 0) return false;
  const std::string_view line = buffer.Lines[found];
  const size_t colon = line.find(':');
  value = colon == std::string_view::npos ? std::string_view() : line.substr(colon + 1);
  return true;
}

}  // namespace

bool FindChunkLine(std::string_view key, std::string& value) {
  std::string_view found;
  if (!FindChunkValue(key, found)) return false;
  value.assign(found);
  return true;
}

std::string GetChunkString(std::string_view key) {
  std::string_view value;
  FindChunkValue(key, value);
  return std::string(value);
}

int32_t GetChunkInt(std::string_view key, int32_t def) {
  std::string_view text;
  if (!FindChunkValue(key, text)) return def;
  int32_t value = 0;
  if (!ParseChunkInt(text, value)) BadValue(std::string(key), std::string(text));
  return value;
}

int32_t GetChunkIntRange(std::string_view key, int32_t def, int32_t lo, int32_t hi) {
  int32_t value = GetChunkInt(key, def);
  if (value < lo || value > hi)
    BadValue(std::string(key), std::to_string(value),
             ("lies outside " + std::to_string(lo) + ".." + std::to_string(hi)).c_str());
  return value;
}

uint8_t GetChunkByte(std::string_view key, uint8_t def) {
  return static_cast<uint8_t>(GetChunkInt(key, def) & 0xFF);
}

// ---------------------------------------------------------------- writing

void ChunkWriter::line(std::string_view text) {
  if (text.size() > MaxLineLength) {
    NoteChange(chunk_ + " " + std::string(text.substr(0, 24)) + "...: line shortened to 127 characters");
    text = text.substr(0, MaxLineLength);
  }
  text_ += text;
  text_ += "\r\n";
}

void ChunkWriter::Header(const std::string& kind, int index) {
  char digits[16];
  const auto end = std::to_chars(digits, digits + sizeof digits, index).ptr;
  chunk_.assign("[Chunk:").append(kind).append("(").append(digits, end).append(")]");
  valueLines_ = 0;
  line(chunk_);
}

void ChunkWriter::Header(const std::string& kind) {
  chunk_.assign("[Chunk:").append(kind).append("]");
  valueLines_ = 0;
  line(chunk_);
}

void ChunkWriter::Key(const std::string& key, std::string_view value) {
  if (valueLines_ >= MaxValueLines) {
    NoteChange(chunk_ + " " + key + ": left out, the chunk is full");
    return;
  }
  ++valueLines_;
  // A value must stay on its line and must not look like a chunk mark.
  const bool breaks = std::any_of(value.begin(), value.end(), [](char c) { return c == '\r' || c == '\n'; });
  if (breaks || value.find("[Chunk") != std::string_view::npos) {
    std::string clean(value);
    for (char& c : clean)
      if (c == '\r' || c == '\n') c = ' ';
    for (size_t at = clean.find("[Chunk"); at != std::string::npos; at = clean.find("[Chunk", at))
      clean[at] = '(';
    NoteChange(chunk_ + " " + key + ": line breaks or chunk marks replaced");
    keyLine(key, clean);
    return;
  }
  keyLine(key, value);
}

// "  key:value", written straight into the text when it fits the line.
void ChunkWriter::keyLine(const std::string& key, std::string_view value) {
  if (2 + key.size() + 1 + value.size() > MaxLineLength) {
    line("  " + key + ":" + std::string(value));
    return;
  }
  text_.append("  ").append(key).append(":").append(value).append("\r\n");
}

void ChunkWriter::Key(const std::string& key, int64_t value) {
  char digits[24];
  const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
  Key(key, std::string_view(digits, size_t(end - digits)));
}

void ChunkWriter::RawLine(const std::string& text) {
  text_ += text;
  text_ += "\r\n";
}

void ChunkWriter::End() {
  line("[ChunkEnd]");
  line("");
}

bool ReadWholeFile(const std::string& path, std::string& text, std::string& error) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    error = std::strerror(errno);
    return false;
  }
  struct stat st {};
  // The size is only a first guess: the file is read to its end whatever it says.
  const size_t guess = ::fstat(fd, &st) == 0 && st.st_size > 0 ? size_t(st.st_size) : 0;
  text.clear();
  text.resize(guess + 1);
  size_t have = 0;
  for (;;) {
    if (have == text.size()) text.resize(text.size() * 2);
    const ssize_t n = ::read(fd, text.data() + have, text.size() - have);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      error = std::strerror(errno);
      ::close(fd);
      return false;
    }
    if (n == 0) break;
    have += size_t(n);
  }
  ::close(fd);
  text.resize(have);
  return true;
}

bool WriteFileAtomically(const std::string& path, const std::string& contents,
                         std::string& error) {
  size_t slash = path.find_last_of('/');
  std::string dir = slash == std::string::npos ? "." : path.substr(0, slash);
  std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
  // A name of this process's own, made with the file's final mode (less the
  // umask); a leftover of an earlier run under the same number is stepped over.
  static std::atomic<unsigned> serial{0};
  std::string temp;
  int fd = -1;
  for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
    temp = dir + "/." + base + "." + std::to_string(::getpid()) + "." + std::to_string(serial++);
    fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0 && errno != EEXIST) break;
  }
  if (fd < 0) {
    error = std::strerror(errno);
    return false;
  }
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
