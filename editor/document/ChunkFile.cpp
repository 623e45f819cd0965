// The scenario chunk syntax: reading chunks into the line buffer, finding and
// converting values, splitting lists, and writing chunks as CR LF text.
#include <fcntl.h>
#include <pthread.h>
#ifdef __SSE2__
#include <emmintrin.h>
#endif
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <bit>
#include <charconv>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/Platform.h"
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

// What a lookup needs to know of a key: whether it ends with its only ':'
// (a line's leading name), and whether it holds a line break (no line does).
// Eight bytes at a time: keys are short, and a byte loop costs more.
struct KeyShape {
  bool simpleName = false;
  bool lineBreak = false;
};

// Bit 7 of each byte that equals c, exactly (no borrow between bytes).
uint64_t BytesEqual(uint64_t word, unsigned char c) {
  constexpr uint64_t kLow7 = 0x7F7F7F7F7F7F7F7Full;
  const uint64_t x = word ^ (0x0101010101010101ull * c);
  return ~(((x & kLow7) + kLow7) | x | kLow7);
}

KeyShape ShapeOf(std::string_view key) {
  KeyShape shape;
  if (key.empty()) return shape;
  int colons = 0;
  uint64_t breaks = 0;
  for (size_t at = 0; at < key.size(); at += 8) {
    uint64_t word = 0;  // zero bytes past the end are neither ':' nor '\n'
    std::memcpy(&word, key.data() + at, std::min<size_t>(8, key.size() - at));
    const uint64_t marks = BytesEqual(word, ':');
    colons += (marks != 0) + ((marks & (marks - 1)) != 0);  // enough to tell one from more
    breaks |= BytesEqual(word, '\n');
  }
  shape.simpleName = colons == 1 && key.back() == ':';
  shape.lineBreak = breaks != 0;
  return shape;
}

// Where each value line of the chunk just read starts after its indentation,
// where its first ':' is, and a small hash table of the lines' leading names:
// a line starts with "Name:" exactly when its text up to its first ':' is
// "Name:", so the usual key is found by one probe instead of a comparison per
// line. Fixed arrays: a chunk holds at most 98 value lines, and building the
// index allocates nothing.
struct ChunkLineIndex {
  static constexpr int kSlots = 256;  // a power of two, well above the line count
  static constexpr uint32_t kNoColon = 0xFFFFFFFFu;
  bool valid = false;
  int count = 0;
  uint32_t start[ChunkLines] = {};
  uint32_t colon[ChunkLines] = {};       // the line's first ':', kNoColon without one
  uint32_t nameLength[ChunkLines] = {};  // up to and including the first ':'; 0 without one
  uint64_t nameHead[ChunkLines] = {};    // the name's words (see NameWords)
  uint64_t nameTail[ChunkLines] = {};
  bool firstOfName[ChunkLines] = {};  // no line before holds the same name
  bool extraColons[ChunkLines] = {};  // the line holds a ':' after its first
  uint8_t slotOf[ChunkLines] = {};    // the slot such a line took
  uint32_t slots[kSlots] = {};  // the upper 24 bits of the name's hash and the line number; 0 empty
  int cursor = 0;  // the line of the last name found: readers ask in about file order
  bool tailsValid = false;   // tailBits are of this chunk
  bool joinedValid = false;  // joined is of this chunk
  uint64_t tailBits[16] = {};
  std::string joined;
  size_t joinedAt[ChunkLines] = {};  // offset of line i's '\n' in joined

  // A name as two words: its first and last eight bytes (four, or every byte
  // in the first word, for shorter names). With the length they are the whole
  // name up to sixteen bytes; longer names are compared byte by byte as well.
  struct NameWords {
    uint64_t head = 0, tail = 0;
    size_t size = 0;
    uint32_t hash = 0;
  };

  static NameWords WordsOf(const char* name, size_t n) {
    NameWords words;
    words.size = n;
    if (n >= 8) {
      std::memcpy(&words.head, name, 8);
      std::memcpy(&words.tail, name + n - 8, 8);
    } else if (n >= 4) {
      uint32_t h4, t4;
      std::memcpy(&h4, name, 4);
      std::memcpy(&t4, name + n - 4, 4);
      words.head = h4;
      words.tail = t4;
    } else {
      for (size_t i = 0; i < n; ++i) words.head = words.head << 8 | static_cast<unsigned char>(name[i]);
    }
    // Names differ at their ends, and a collision only costs a comparison.
    const uint64_t mixed = (words.head * 0x9E3779B97F4A7C15ull) ^ (words.tail * 0xC2B2AE3D27D4EB4Full) ^ n;
    words.hash = static_cast<uint32_t>(mixed >> 32) ^ static_cast<uint32_t>(mixed);
    return words;
  }

  bool LineNameIs(const TChunkLineBuffer& buffer, int line, const NameWords& words, const char* name) const {
    if (nameLength[line] != words.size || nameHead[line] != words.head || nameTail[line] != words.tail) return false;
    if (words.size <= 16) return true;
    const std::string& text = buffer.Lines[static_cast<size_t>(line)];
    return start[line] + words.size <= text.size() && std::memcmp(text.data() + start[line], name, words.size) == 0;
  }

  void Clear() {
    valid = false;
    tailsValid = false;
    joinedValid = false;
    for (int i = 1; i <= count; ++i)
      if (firstOfName[i]) slots[slotOf[i]] = 0;
    count = 0;
    cursor = 0;
  }

  // Line i of the chunk as it is read (`text`, the same bytes as its copy in
  // the buffer, which was only just written): `from` past its blanks,
  // `colonAt` its first ':' (npos without one).
  void Add(const TChunkLineBuffer& buffer, int i, std::string_view text, size_t from, size_t colonAt,
           bool moreColons) {
    count = i;
    extraColons[i] = moreColons;
    const bool named = colonAt != std::string_view::npos && colonAt < kNoColon;
    start[i] = static_cast<uint32_t>(std::min<size_t>(from, kNoColon));
    colon[i] = named ? static_cast<uint32_t>(colonAt) : kNoColon;
    nameLength[i] = named ? static_cast<uint32_t>(colonAt + 1 - from) : 0;
    firstOfName[i] = false;
    if (!named) {
      nameHead[i] = nameTail[i] = 0;
      return;
    }
    const char* name = text.data() + from;
    const NameWords words = WordsOf(name, nameLength[i]);
    nameHead[i] = words.head;
    nameTail[i] = words.tail;
    // The first line of a name keeps its slot.
    const uint32_t mark = words.hash & ~0xFFu;
    for (uint32_t s = words.hash;; ++s) {
      uint32_t& slot = slots[s & (kSlots - 1)];
      if (slot == 0) {
        slot = mark | static_cast<uint32_t>(i);
        slotOf[i] = static_cast<uint8_t>(s & (kSlots - 1));
        firstOfName[i] = true;
        break;
      }
      if ((slot & ~0xFFu) == mark && LineNameIs(buffer, static_cast<int>(slot & 0xFF), words, name)) break;
    }
  }

  int FindName(const TChunkLineBuffer& buffer, std::string_view name) {
    const NameWords words = WordsOf(name.data(), name.size());
    // The line after the last one found first: one comparison when it holds the name.
    const int next = cursor + 1;
    if (next <= count && firstOfName[next] && LineNameIs(buffer, next, words, name.data())) return cursor = next;
    const uint32_t mark = words.hash & ~0xFFu;
    for (uint32_t s = words.hash;; ++s) {
      const uint32_t slot = slots[s & (kSlots - 1)];
      if (slot == 0) return -1;
      const int line = static_cast<int>(slot & 0xFF);
      if ((slot & ~0xFFu) == mark && LineNameIs(buffer, line, words, name.data())) return cursor = line;
    }
  }

  // The first line whose leading name is `bareKey` (the key without its
  // blanks), else the first that starts with it, else the first that holds
  // `key` anywhere. A name ends with its only ':', so a key that matches one
  // needs no other look at its text.
  int Find(const TChunkLineBuffer& buffer, std::string_view key, std::string_view bareKey) {
    const bool mayBeName = !bareKey.empty() && bareKey.back() == ':';
    if (mayBeName) {
      const int found = FindName(buffer, bareKey);
      if (found >= 0) return found;
    }
    const KeyShape shape = ShapeOf(bareKey);
    if (shape.lineBreak) return -1;  // no line holds one
    if (!shape.simpleName)
      for (int i = 1; i <= count; ++i) {
        const std::string_view line = buffer.Lines[i];
        if (start[i] + bareKey.size() <= line.size() && (bareKey.empty() || line[start[i]] == bareKey.front()) &&
            line.substr(start[i]).starts_with(bareKey))
          return i;
      }
    return FindAnywhere(buffer, key);
  }

  // The four bytes before a ':' as one word.
  static uint32_t Tail(const char* colon) {
    uint32_t word;
    std::memcpy(&word, colon - 4, 4);
    return word;
  }

  static uint32_t TailBit(uint32_t tail) { return (tail * 2654435761u) >> 22; }  // 0-1023

  // Every ':' of the chunk with at least four bytes before it on its line
  // marks those bytes in `tailBits`: a key "name:" with a name of four bytes
  // or more can only be inside a line whose colons include its own tail.
  void BuildTails(const TChunkLineBuffer& buffer) {
    std::memset(tailBits, 0, sizeof tailBits);
    auto mark = [this](const char* colonAt) {
      const uint32_t bit = TailBit(Tail(colonAt));
      tailBits[bit >> 6] |= uint64_t{1} << (bit & 63);
    };
    for (int i = 1; i <= count; ++i) {
      const std::string& line = buffer.Lines[i];
      if (!extraColons[i] && colon[i] != kNoColon && colon[i] < line.size()) {
        // Most lines hold one ':', found as they were read.
        if (colon[i] >= 4) mark(line.data() + colon[i]);
        continue;
      }
      if (colon[i] == kNoColon && line.size() < kNoColon) continue;
      for (size_t c = line.find(':', std::max<size_t>(colon[i], 4)); c != std::string::npos; c = line.find(':', c + 1))
        mark(line.data() + c);
    }
    tailsValid = true;
  }

  bool MayHoldTail(const TChunkLineBuffer& buffer, std::string_view key) {
    if (key.size() < 5 || key.back() != ':') return true;
    if (!tailsValid) BuildTails(buffer);
    const uint32_t bit = TailBit(Tail(key.data() + key.size() - 1));
    return (tailBits[bit >> 6] >> (bit & 63)) & 1;
  }

  // The first line that holds `key` anywhere: one search of the chunk's lines
  // joined after '\n's (no line holds one), made when a chunk first needs it.
  int FindAnywhere(const TChunkLineBuffer& buffer, std::string_view key) {
    if (count == 0 || !MayHoldTail(buffer, key)) return -1;
    if (!joinedValid) {
      joined.clear();
      for (int i = 1; i <= count; ++i) {
        joinedAt[i] = joined.size();
        joined += '\n';
        joined += buffer.Lines[i];
      }
      joinedValid = true;
    }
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

void SplitChunkValue(std::string_view value, SplitFieldArray& fields, char separator) {
  if (value.empty()) return;
  size_t pos = 0;
  for (auto& field : fields) {
    field.clear();
    if (pos >= value.size()) continue;
    size_t end = value.find(separator, pos);
    if (end == std::string::npos) end = value.size();
    if (end - pos > static_cast<size_t>(MaxSplitField))
      throw ChunkError("A field of \"" + std::string(value.substr(0, 40)) + "...\" is longer than 255 characters");
    field.assign(value.substr(pos, end - pos));
    pos = end + 1;
  }
}

// ---------------------------------------------------------------- reading

// A stream is read whole before its first chunk is taken, in large reads
// through the stream, which turns a read error into its state as getline
// would: the text read up to the error is the file.
void ChunkReader::fill() {
  constexpr size_t kBlock = 64 * 1024;
  buf_.erase(0, pos_);
  pos_ = 0;
  const size_t had = buf_.size();
  buf_.resize(had + kBlock);
  std::streamsize got = 0;
  if (in_ && *in_) {
    in_->read(buf_.data() + had, kBlock);
    got = in_->gcount();
  }
  buf_.resize(had + static_cast<size_t>(std::max<std::streamsize>(got, 0)));
  if (got <= 0) end_ = true;
}

namespace {

constexpr size_t npos = std::string_view::npos;

// The start of the first line at or after `from` (a line start) that holds
// `mark` (which starts with '['), or npos. No line holds a '\n', so the first
// place of the mark is in that line.
size_t LineHolding(std::string_view text, size_t from, std::string_view mark) {
  for (size_t at = from; at < text.size();) {
    const void* hit = std::memchr(text.data() + at, mark.front(), text.size() - at);
    if (!hit) return npos;
    const size_t found = size_t(static_cast<const char*>(hit) - text.data());
    if (text.substr(found, mark.size()) == mark) {
      const size_t lineBreak = found == from ? npos : text.rfind('\n', found - 1);
      return lineBreak == npos || lineBreak < from ? from : lineBreak + 1;
    }
    at = found + 1;
  }
  return npos;
}

// The line starting at `at`, without its '\n' and a '\r' before it; `next`
// is where the line after it starts.
std::string_view LineAt(std::string_view text, size_t at, size_t& next) {
  const void* hit = std::memchr(text.data() + at, '\n', text.size() - at);
  const size_t end = hit ? size_t(static_cast<const char*>(hit) - text.data()) : text.size();
  next = hit ? end + 1 : end;
  std::string_view line = text.substr(at, end - at);
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  return line;
}

// A value line from `at`: where it ends (its '\n', or the end of the text)
// and its first ':' (npos without one), in one pass of sixteen bytes at a
// time where the text has them.
struct LineScan {
  size_t end;
  size_t colon;
  bool moreColons;  // another ':' after the first
};

LineScan ScanLine(std::string_view text, size_t at) {
  size_t colon = npos;
  bool more = false;
  // The colons of one stretch of the line, in order.
  auto take = [&](size_t from, unsigned bits) {
    if (bits == 0) return;
    if (colon == npos) {
      colon = from + static_cast<size_t>(std::countr_zero(bits));
      bits &= bits - 1;
    }
    more |= bits != 0;
  };
#ifdef __SSE2__
  const __m128i lineBreaks = _mm_set1_epi8('\n');
  const __m128i colons = _mm_set1_epi8(':');
  for (; at + 16 <= text.size(); at += 16) {
    const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text.data() + at));
    const unsigned breakBits = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(block, lineBreaks)));
    const unsigned colonBits = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(block, colons)));
    if (breakBits != 0) {
      take(at, colonBits & ((breakBits & (0u - breakBits)) - 1));  // those before the line break
      return {at + static_cast<size_t>(std::countr_zero(breakBits)), colon, more};
    }
    take(at, colonBits);
  }
#endif
  for (; at < text.size(); ++at) {
    if (text[at] == '\n') return {at, colon, more};
    if (text[at] == ':') take(at, 1);
  }
  return {text.size(), colon, more};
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

// Only ReadChunk writes the line buffer: lines from this one on are empty.
int linesInUse = ChunkLines;

void ClearLines(TChunkLineBuffer& buffer) {
  for (int i = 0; i < linesInUse && i < ChunkLines; ++i) buffer.Lines[static_cast<size_t>(i)].clear();
  linesInUse = 0;
}

}  // namespace

int ChunkReader::ReadChunk() {
  while (!end_) fill();
  auto& buffer = ScenarioDocument.ChunkLineBuffer;
  chunkLineIndex.Clear();
  ClearLines(buffer);
  buffer.Index = 0;
  buffer.Count = 0;

  const std::string_view text = buf_;
  const size_t header = LineHolding(text, pos_, "[Chunk:");
  if (header == npos) {
    pos_ = text.size();
    return ctEOF;
  }
  size_t at = 0;
  buffer.Lines[0].assign(LineAt(text, header, at));
  linesInUse = 1;

  const size_t endLine = LineHolding(text, at, "[ChunkEnd]");
  const size_t bodyEnd = endLine == npos ? text.size() : endLine;
  int count = 0;
  while (at < bodyEnd) {
    const LineScan scan = ScanLine(text, at);
    std::string_view line = text.substr(at, scan.end - at);
    const size_t colon = scan.colon == npos ? npos : scan.colon - at;
    at = scan.end < text.size() ? scan.end + 1 : scan.end;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (count >= MaxChunkValueLines)
      throw ChunkError("More than 98 lines in " + buffer.Lines[0]);
    ++count;
    buffer.Lines[static_cast<size_t>(count)].assign(line);
    linesInUse = count + 1;
    size_t blanks = 0;
    while (blanks < line.size() && line[blanks] == ' ') ++blanks;
    chunkLineIndex.Add(buffer, count, line, blanks, colon, scan.moreColons);
  }
  if (endLine == npos) {
    pos_ = text.size();
    return ctERROR;
  }
  LineAt(text, endLine, pos_);
  buffer.Count = count;
  chunkLineIndex.valid = true;

  const int kind = HeaderKind(buffer.Lines[0]);
  if (kind != ctERROR) buffer.Index = HeaderIndex(buffer.Lines[0]);
  return kind;
}

// A key is found on the first line that starts with it (after the blanks of
// the indentation), so that a value that happens to contain another key's
// text cannot hide it; failing that, on the first line that contains it. The
// value is everything after the line's first ':', left in the line buffer.
bool FindChunkValue(std::string_view key, std::string_view& value) {
  const auto& buffer = ScenarioDocument.ChunkLineBuffer;
  size_t blanks = 0;
  while (blanks < key.size() && key[blanks] == ' ') ++blanks;
  const std::string_view bareKey = key.substr(blanks);
  int found = -1;
  // The index is of the lines in the buffer unless the document was put back
  // since the chunk was read.
  if (chunkLineIndex.valid && chunkLineIndex.count == buffer.Count) {
    found = chunkLineIndex.Find(buffer, key, bareKey);
    if (found < 0) return false;
    const std::string_view line = buffer.Lines[static_cast<size_t>(found)];
    const uint32_t colon = chunkLineIndex.colon[found];
    const size_t at = colon != ChunkLineIndex::kNoColon && colon < line.size() ? colon : line.find(':');
    value = at == std::string_view::npos ? std::string_view() : line.substr(at + 1);
    return true;
  }
  for (int i = 1; i <= buffer.Count && found < 0; ++i)
    if (SkipBlanks(buffer.Lines[i]).starts_with(bareKey)) found = i;
  for (int i = 1; i <= buffer.Count && found < 0; ++i)
    if (std::string_view(buffer.Lines[i]).find(key) != std::string_view::npos) found = i;
  if (found < 0) return false;
  const std::string_view line = buffer.Lines[found];
  const size_t colon = line.find(':');
  value = colon == std::string_view::npos ? std::string_view() : line.substr(colon + 1);
  return true;
}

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

void AssignChunkString(std::string& text, std::string_view key) {
  std::string_view value;
  FindChunkValue(key, value);
  text.assign(value);
}

bool GetChunkIntIf(std::string_view key, int32_t& value) {
  std::string_view text;
  if (!FindChunkValue(key, text)) return false;
  if (!ParseChunkInt(text, value)) BadValue(std::string(key), std::string(text));
  return true;
}

int32_t GetChunkInt(std::string_view key, int32_t def) {
  int32_t value = def;
  GetChunkIntIf(key, value);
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

namespace {

// Keys and values are mostly short: their bytes move in two overlapping
// words rather than through a call.
char* Put(char* to, std::string_view text) {
  const char* from = text.data();
  const size_t n = text.size();
  if (n >= 8 && n <= 16) {
    uint64_t head, tail;
    std::memcpy(&head, from, 8);
    std::memcpy(&tail, from + n - 8, 8);
    std::memcpy(to, &head, 8);
    std::memcpy(to + n - 8, &tail, 8);
  } else if (n >= 4 && n < 8) {
    uint32_t head, tail;
    std::memcpy(&head, from, 4);
    std::memcpy(&tail, from + n - 4, 4);
    std::memcpy(to, &head, 4);
    std::memcpy(to + n - 4, &tail, 4);
  } else if (n < 4) {
    for (size_t i = 0; i < n; ++i) to[i] = from[i];
  } else {
    std::memcpy(to, from, n);
  }
  return to + n;
}

}  // namespace

// Room for n more bytes at the end of the text, returned for writing.
char* ChunkWriter::grow(size_t n) {
  if (capacity_ - size_ < n) {
    const size_t capacity = std::max(capacity_ * 2, size_ + n);
    std::unique_ptr<char[]> larger(new char[capacity]);
    if (size_ > 0) std::memcpy(larger.get(), text_.get(), size_);
    text_ = std::move(larger);
    capacity_ = capacity;
  }
  char* at = text_.get() + size_;
  size_ += n;
  return at;
}

void ChunkWriter::line(std::string_view text) {
  if (text.size() > MaxLineLength) {
    NoteChange(chunk() + " " + std::string(text.substr(0, 24)) + "...: line shortened to 127 characters");
    text = text.substr(0, MaxLineLength);
  }
  Put(Put(grow(text.size() + 2), text), "\r\n");
}

// A header that fits its line is written straight into the text, where the
// notes of its chunk find it again.
void ChunkWriter::header(std::string_view kind, std::string_view index) {
  valueLines_ = 0;
  const size_t length = 7 + kind.size() + (index.empty() ? 1 : index.size() + 3);
  if (length > MaxLineLength) {
    chunk_.assign("[Chunk:").append(kind);
    if (index.empty())
      chunk_.append("]");
    else
      chunk_.append("(").append(index).append(")]");
    headerInText_ = false;
    line(chunk_);
    return;
  }
  headerAt_ = size_;
  headerSize_ = length;
  headerInText_ = true;
  char* to = Put(Put(grow(length + 2), "[Chunk:"), kind);
  to = index.empty() ? Put(to, "]") : Put(Put(Put(to, "("), index), ")]");
  Put(to, "\r\n");
}

void ChunkWriter::Header(std::string_view kind, int index) {
  char digits[16];
  const auto end = std::to_chars(digits, digits + sizeof digits, index).ptr;
  header(kind, std::string_view(digits, size_t(end - digits)));
}

void ChunkWriter::Header(std::string_view kind) { header(kind, {}); }

std::string ChunkWriter::chunk() const {
  return headerInText_ ? std::string(text_.get() + headerAt_, headerSize_) : chunk_;
}

void ChunkWriter::Key(std::string_view key, std::string_view value) {
  if (valueLines_ >= MaxValueLines) {
    NoteChange(chunk() + " " + std::string(key) + ": left out, the chunk is full");
    return;
  }
  ++valueLines_;
  // A value must stay on its line and must not look like a chunk mark: one
  // look at each byte, and a closer one only where a '\r', '\n' or '[' is.
  bool suspect = false;
  for (char c : value) suspect |= (c == '\r') | (c == '\n') | (c == '[');
  if (suspect)
    suspectKeyLine(key, value);
  else
    keyLine(key, value);
}

void ChunkWriter::suspectKeyLine(std::string_view key, std::string_view value) {
  if (value.find_first_of("\r\n") == std::string_view::npos && value.find("[Chunk") == std::string_view::npos) {
    keyLine(key, value);
    return;
  }
  std::string clean(value);
  for (char& c : clean)
    if (c == '\r' || c == '\n') c = ' ';
  for (size_t at = clean.find("[Chunk"); at != std::string::npos; at = clean.find("[Chunk", at))
    clean[at] = '(';
  NoteChange(chunk() + " " + std::string(key) + ": line breaks or chunk marks replaced");
  keyLine(key, clean);
}

// A line too long for the reader: shortened, and the change noted.
void ChunkWriter::longKeyLine(std::string_view key, std::string_view value) {
  line("  " + std::string(key) + ":" + std::string(value));
}

// "  key:value", written straight into the text when it fits the line.
void ChunkWriter::keyLine(std::string_view key, std::string_view value) {
  const size_t length = 2 + key.size() + 1 + value.size();
  if (length > MaxLineLength) {
    longKeyLine(key, value);
    return;
  }
  char* to = grow(length + 2);
  to = Put(to, "  ");
  to = Put(to, key);
  *to++ = ':';
  to = Put(to, value);
  Put(to, "\r\n");
}

// A number never holds a line break or a chunk mark.
void ChunkWriter::Key(std::string_view key, int64_t value) {
  if (valueLines_ >= MaxValueLines) {
    NoteChange(chunk() + " " + std::string(key) + ": left out, the chunk is full");
    return;
  }
  ++valueLines_;
  char digits[24];
  const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
  keyLine(key, std::string_view(digits, size_t(end - digits)));
}

void ChunkWriter::RawLine(std::string_view text) { Put(Put(grow(text.size() + 2), text), "\r\n"); }

void ChunkWriter::End() { Put(grow(14), "[ChunkEnd]\r\n\r\n"); }

bool IsPlainPath(std::string_view path) {
  if (path.empty() || path.back() == '/' || path.find('\\') != std::string_view::npos) return false;
  size_t from = path.front() == '/' ? 1 : 0;
  for (;;) {
    const size_t slash = path.find('/', from);
    const std::string_view part = path.substr(from, slash == std::string_view::npos ? std::string_view::npos : slash - from);
    if (part.empty() || part == "." || part == "..") return false;
    if (slash == std::string_view::npos) return true;
    from = slash + 1;
  }
}

std::string ExactOrResolvedPath(const std::string& fileName) {
  struct stat st {};
  if (IsPlainPath(fileName) && ::lstat(fileName.c_str(), &st) == 0) return fileName;
  return plat::resolvePath(fileName);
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

namespace {

// This process's id for temporary names: asked once, and again in a child
// after a fork.
pid_t ProcessId() {
  static pid_t pid = [] {
    ::pthread_atfork(nullptr, nullptr, [] { pid = ::getpid(); });
    return ::getpid();
  }();
  return pid;
}

}  // namespace

bool WriteFileAtomically(const std::string& path, std::string_view contents,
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
    temp = dir + "/." + base + "." + std::to_string(ProcessId()) + "." + std::to_string(serial++);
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
