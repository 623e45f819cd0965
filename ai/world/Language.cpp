// Language texts and game messages. Texts are kept back to back in one block;
// lookups run from the first entry, so a scenario text hides a global text
// with the same id.
#include "Language.h"
#include "ai/core/coMyGlobals.h"
#include "ai/core/CSVFileLoader.h"
#include "ai/core/InstallPaths.h"

#include <sys/uio.h>
#include <unistd.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>

// Gives a second exported name to a function defined in this file. The target is named by its
// unmangled symbol, so it must have C linkage and be defined in this translation unit.
#define AI_ALIAS(name) __attribute__((alias(#name), visibility("default")))

const char LanguageNames[LANGUAGE_COUNT][8] = {"English", "German", "French"};
int LanguageIndex = -1;
int GameMessageCount;

namespace {

constexpr const char* kSource = "Language";
constexpr int kLineSize = 255;  // 254 characters and the terminator
// Folds the sixteen accepted categories onto eight: category 11 becomes 3, and kColour[3] then
// gives colour 0xF3. The folded value is the one stored in the message and the only valid index
// into kColour.
constexpr uint8_t kCategory[16] = {0, 1, 2, 3, 4, 5, 6, 7, 0, 1, 2, 3, 4, 5, 6, 7};
constexpr uint8_t kColour[8] = {0xF0, 0xF1, 0xF2, 0xF3, 0xF4, 0xF5, 0xF6, 0xF7};

char** GameMessageStrings;
int32_t* GameMessageID;
char* GameMessagesBuffer;
// Upper limits taken from the counting pass, in entries and in bytes. storeMessage tests both
// before it touches the tables.
int stringCapacity;
int bufferCapacity;
int bufferUsed;

// One line of at most 254 characters, without its line end; the rest of a
// longer line is dropped so that counting and reading see the same lines.
bool readTextLine(FILE* file, char* line) {
  if (!std::fgets(line, kLineSize, file)) return false;
  size_t n = std::strlen(line);
  if (n > 0 && line[n - 1] != '\n' && !std::feof(file)) {
    int c;
    // Also eats the line end of a line of exactly 254 characters. Left in the file, it would be
    // read next as an extra empty line.
    while ((c = std::fgetc(file)) != EOF && c != '\n') {
    }
  }
  while (n > 0 && (line[n - 1] == '\n' || line[n - 1] == '\r')) line[--n] = 0;
  return true;
}

// Matches the start of the line in any letter case. Text after the marker is ignored, but leading
// blanks prevent a match.
bool isSectionEnd(const char* line) { return strncasecmp(line, "[ChunkEnd]", 10) == 0; }

struct SectionSize {
  int lines = 0;
  int characters = 0;
};

// First of two passes, used to size the tables. It counts comment lines and malformed lines too,
// so the result is an upper bound. A section without an end marker runs to the end of the file,
// and a null file counts as empty.
SectionSize countSection(FILE* file) {
  SectionSize s;
  if (!file) return s;
  const long start = std::ftell(file);
  char line[kLineSize];
  while (readTextLine(file, line) && !isSectionEnd(line)) {
    ++s.lines;
    // The count includes the id prefix, which pays for the terminator of the stored text:
    // "123:Fire" counts 8 characters, while "Fire" with its terminator takes 5 bytes.
    s.characters += static_cast<int>(std::strlen(TrimString(line)));
  }
  // The reading pass must start at the same line as this one, so the position is put back.
  std::fseek(file, start, SEEK_SET);
  return s;
}

// Builds the name from base, language and ".txt"; a null base counts as empty. If no data path can
// be formed, the bare name is opened instead. The counting and reading passes start from the
// position that the search for the section leaves.
FILE* openLanguageFile(int dataDir, const char* base, const char* language) {
  char name[512];
  std::snprintf(name, sizeof name, "%s%s.txt", base ? base : "", language);
  char path[1024];
  if (!DataFilePath(dataDir, name, path, sizeof path)) std::snprintf(path, sizeof path, "%s", name);
  FILE* file = myOpen(path, "rt");
  if (file) SearchStringInFile(file, "[Messages]", 0);
  return file;
}

void storeMessage(int id, const char* text) {
  const int len = static_cast<int>(std::strlen(text));
  // A text that does not fit is dropped whole, never cut. After a failed allocation both
  // capacities are zero, so this test also keeps the null tables from being written.
  if (GameMessageCount >= stringCapacity || bufferUsed + len + 1 > bufferCapacity) return;
  char* at = GameMessagesBuffer + bufferUsed;
  std::memcpy(at, text, static_cast<size_t>(len) + 1);
  bufferUsed += len + 1;
  GameMessageID[GameMessageCount] = id;
  GameMessageStrings[GameMessageCount] = at;
  ++GameMessageCount;
}

void readScenarioSection(FILE* file) {
  if (!file) return;
  char line[kLineSize];
  while (readTextLine(file, line) && !isSectionEnd(line)) {
    // Only scenario files have comment lines, marked by a slash in the first column.
    if (line[0] == '/') continue;
    if (std::strlen(line) < 4 || line[3] != ':') {
      _AddToLog(0, "LoadLanguage", "Something\xB4s wrong (atoi(temp)!=i): %s", line);
      continue;
    }
    // The id takes exactly three columns and the colon the fourth. atoi stops at the colon, so
    // "123: Fire" yields id 123 and the text from column five on.
    storeMessage(std::atoi(line), TrimString(line + 4));
  }
}

void readGlobalSection(FILE* file) {
  if (!file) return;
  char line[kLineSize];
  while (readTextLine(file, line) && !isSectionEnd(line)) {
    // Unlike in the scenario section, malformed lines are skipped without a log entry. The signed
    // comparison also rejects lines that start with a byte of 0x80 or above.
    if (std::strlen(line) < 4 || line[3] != ':' || static_cast<signed char>(line[0]) < ' ') continue;
    const int id = std::atoi(line);
    // A duplicate is only reported. It is still stored, but lookups stop at the earlier entry,
    // which may come from the scenario file.
    for (int i = 0; i < GameMessageCount; ++i)
      if (GameMessageID[i] == id) _AddToLog(0, "InitLanguage", "ID %d twice %s", id, line);
    if (id < 100 || id > 999) _AddToLog(0, "LoadLanguage", "ID out of Range %d: %s", id, line);
    storeMessage(id, TrimString(line + 4));
  }
}

int findMessage(int id) {
  // ShutDownLanguage leaves GameMessageCount unchanged, so the count alone does not show that the
  // tables exist.
  if (!GameMessageID || !GameMessageStrings) return -1;
  for (int i = 0; i < GameMessageCount; ++i)
    if (GameMessageID[i] == id) return i;
  return -1;
}

// Copies a text that a parameter names by its arena offset. Memory is read
// through the kernel so that an offset into unmapped or protected arena pages
// yields nothing instead of a fault; only a terminated text counts.
int copyArenaText(uint32_t offset, char* out, int room) {
  if (offset == 0 || room <= 0) return 0;
  char* src = static_cast<char*>(plat::arenaPointer(offset));
  char chunk[256];
  int copied = 0;
  while (copied < 4096) {
    const uintptr_t addr = reinterpret_cast<uintptr_t>(src + copied);
    // No read crosses a page border, so a text that ends just before an unreadable page is still
    // found. Sixteen bytes before a border, for instance, only 16 bytes are requested.
    size_t want = plat::kPageSize - (addr % plat::kPageSize);
    if (want > sizeof chunk) want = sizeof chunk;
    // The sum is formed in 64 bits because an offset near the top of the 32-bit range would
    // otherwise wrap and pass the test.
    if (static_cast<uint64_t>(offset) + copied + want > plat::kArenaSize) return 0;
    iovec local{chunk, want}, remote{src + copied, want};
    if (process_vm_readv(::getpid(), &local, 1, &remote, 1, 0) != static_cast<ssize_t>(want)) return 0;
    const void* end = std::memchr(chunk, 0, want);
    const int part = end ? static_cast<int>(static_cast<const char*>(end) - chunk) : static_cast<int>(want);
    // Copying stops when the room is used up, but the scan goes on, since the text counts only if
    // its terminator is found. A terminated text of 14 characters with room for 10 returns 10. The
    // output gets no terminator.
    for (int i = 0; i < part && copied + i < room; ++i) out[copied + i] = chunk[i];
    if (end) {
      const int n = copied + part < room ? copied + part : room;
      return n;
    }
    copied += part;
  }
  return 0;
}

// Appends to out (length *len) at most up to limit characters.
void append(char* out, int* len, int limit, const char* text, int n) {
  for (int i = 0; i < n && *len < limit; ++i) out[(*len)++] = text[i];
}

// Writes the numbers of the set bits as a list: 0x16 has bits 1, 2 and 4 set and gives "1,2 & 4".
// With no bit set, or more than four, nothing is written.
void appendBitList(char* out, int* len, int limit, uint32_t bits) {
  int set[32], n = 0;
  for (int b = 0; b < 32; ++b)
    if (bits & (1u << b)) set[n++] = b;
  if (n == 0 || n > 4) return;
  char text[64];
  int t = 0;
  for (int i = 0; i < n; ++i) {
    const char* sep = i == 0 ? "" : i == n - 1 ? " & " : ",";
    t += std::snprintf(text + t, sizeof text - t, "%s%d", sep, set[i]);
  }
  append(out, len, limit, text, t);
}

// Copies the text and replaces codes of four characters such as "[2d]". The digit selects the
// field one place further on: 0 is the time, 1 to 4 are the parameters, so "[2d]" prints Param[1].
// Letter d prints a number, w a bit list and s an arena text. Anything else, such as "[5d]", is
// copied as it stands. The output is not terminated; the caller must have cleared it.
int expandTemplate(const GAMEMESSAGE* entry, const char* text, char* out, int limit) {
  int len = 0;
  const int32_t* fields = &entry->ID;  // field 0 is the id, 1 the time, 2..5 the parameters
  const int textLen = static_cast<int>(std::strlen(text));
  for (int i = 0; i < textLen && len < limit; ++i) {
    const char c = text[i];
    const bool code = c == '[' && textLen - i >= 4 && text[i + 1] >= '0' && text[i + 1] <= '4' &&
                      (text[i + 2] == 's' || text[i + 2] == 'd' || text[i + 2] == 'w');
    if (!code) {
      out[len++] = c;
      continue;
    }
    const int32_t value = fields[text[i + 1] - '0' + 1];
    if (text[i + 2] == 'd') {
      char number[16];
      append(out, &len, limit, number, std::snprintf(number, sizeof number, "%d", value));
    } else if (text[i + 2] == 'w') {
      appendBitList(out, &len, limit, static_cast<uint32_t>(value));
    } else {
      char room[GAMEMSG_TEXT_MAX + 1];
      // The local buffer is large enough only because the caller keeps limit at or below
      // GAMEMSG_TEXT_MAX.
      const int n = copyArenaText(static_cast<uint32_t>(value), room, limit - len);
      append(out, &len, limit, room, n);
    }
    i += 3;  // the closing character is skipped whatever it is
  }
  return len;
}

GAMEMESSAGE& nextEntry() { return _GameMessages.Entry[_GameMessages.WriteIndex & 0xFF]; }
// Slot 255 is followed by slot 0, so the ring reuses its oldest slot after 256 messages, whatever
// its Valid flag says.
void advanceWriteIndex() { _GameMessages.WriteIndex = ((_GameMessages.WriteIndex & 0xFF) + 1) % 256; }

bool categoryValid(int category) {
  if (category >= 0 && category < 16) return true;
  _AddToLog(0, "SendGameMessage", "Category %d out of range", category);
  return false;
}

// Audience 1 is withheld when the player's nation is on side 1, audience 2 when it is on side 0.
// Other values reach everyone.
bool audienceDropped(int audience) {
  const int nation = _PlayerNat == 1 ? 1 : 0;
  const int side = _NatSide[nation];
  return (audience == 1 && side == 1) || (audience == 2 && side == 0);
}

}  // namespace

int LoadLanguage(const char* scenario, const char* global, int language) {
  std::memset(&_GameMessages, 0, sizeof _GameMessages);
  if (language < 0 || language >= LANGUAGE_COUNT) {
    _AddToLog(0, "LoadLanguage", "Language %d unknown: using English", language);
    language = 0;
  }
  LanguageIndex = language;
  // Must run before the new tables are allocated, because their pointers overwrite the old ones.
  ShutDownLanguage();
  FILE* scenarioFile = openLanguageFile(33, scenario, LanguageNames[language]);
  FILE* globalFile = openLanguageFile(0, global, LanguageNames[language]);
  const SectionSize a = countSection(scenarioFile), b = countSection(globalFile);
  stringCapacity = a.lines + b.lines;
  bufferCapacity = a.characters + b.characters + 1;
  // Keeps the request above zero bytes when both files are missing or empty.
  const int slots = stringCapacity > 0 ? stringCapacity : 1;
  GameMessageStrings = static_cast<char**>(
      myCalloc(slots * static_cast<int>(sizeof(char*)), kSource, __LINE__, "GameMessageStrings", "char *", MEMID_LANGUAGE));
  GameMessageID = static_cast<int32_t*>(
      myCalloc(slots * static_cast<int>(sizeof(int32_t)), kSource, __LINE__, "GameMessageID", "int", MEMID_LANGUAGE));
  GameMessagesBuffer =
      static_cast<char*>(myCalloc(bufferCapacity, kSource, __LINE__, "GameMessagesBuffer", "char", MEMID_LANGUAGE));
  GameMessageCount = 0;
  bufferUsed = 0;
  if (!GameMessageStrings || !GameMessageID || !GameMessagesBuffer) stringCapacity = bufferCapacity = 0;
  _GameMessageStrings = GameMessageStrings;
  readScenarioSection(scenarioFile);
  readGlobalSection(globalFile);
  if (scenarioFile) std::fclose(scenarioFile);
  if (globalFile) std::fclose(globalFile);
  return GameMessageCount;
}

// Texts handed out by GetMsgString point into the freed block and end here. The pointers are
// cleared, so a repeated call frees nothing.
void ShutDownLanguage() {
  if (GameMessagesBuffer) myFree(GameMessagesBuffer, kSource, __LINE__, "GameMessagesBuffer");
  if (GameMessageID) myFree(GameMessageID, kSource, __LINE__, "GameMessageID");
  if (GameMessageStrings) myFree(GameMessageStrings, kSource, __LINE__, "GameMessageStrings");
  GameMessagesBuffer = nullptr;
  GameMessageID = nullptr;
  GameMessageStrings = nullptr;
  _GameMessageStrings = nullptr;
  stringCapacity = bufferCapacity = bufferUsed = 0;
}

const char* GetMsgString(int id) {
  const int i = findMessage(id);
  if (i >= 0) return GameMessageStrings[i];
  _AddToLog(1, "GetMsgString", "MsgID %d not found", id);
  return nullptr;
}
const char* _GetMsgString(int) AI_ALIAS(GetMsgString);

// Returns the length of the expanded text. For an unknown id the output holds a diagnostic text,
// yet the result is 0.
int GameMsgToString(const GAMEMESSAGE* entry, char* out, unsigned size) {
  if (!out || size == 0) return 0;
  // Clearing the whole buffer supplies the terminator that expandTemplate leaves out.
  std::memset(out, 0, size);
  if (!entry) return 0;
  const int i = findMessage(entry->ID);
  if (i < 0) {
    _AddToLog(1, "GameMsgToString", "MsgID %d not found (%d,%d,%d,%d)", entry->ID, entry->Param[0], entry->Param[1],
              entry->Param[2], entry->Param[3]);
    std::snprintf(out, size, "GameMsgToString : MsgID %d not found (%d,%d,%d,%d)", entry->ID, entry->Param[0],
                  entry->Param[1], entry->Param[2], entry->Param[3]);
    return 0;
  }
  // One byte is kept for the terminator: a size of 100 allows 99 characters, a size of 500 allows
  // 224.
  const int limit = size - 1 < static_cast<unsigned>(GAMEMSG_TEXT_MAX) ? static_cast<int>(size - 1) : GAMEMSG_TEXT_MAX;
  return expandTemplate(entry, GameMessageStrings[i], out, limit);
}
int _GameMsgToString(const GAMEMESSAGE*, char*, unsigned) AI_ALIAS(GameMsgToString);

// Returns 0 and leaves the ring untouched if the category is invalid or the audience excludes the
// player. A message with an unknown id is still posted, carrying the diagnostic text.
int _SendGameMessage(int category, int, int id, int audience, int p1, int p2, int p3, int p4) {
  if (!categoryValid(category) || audienceDropped(audience)) return 0;
  GAMEMESSAGE& e = nextEntry();
  e.Time = _Timing[TIM_MISSION_TIME];
  e.Valid = 1;
  e.ID = id;
  e.Param[0] = p1;
  e.Param[1] = p2;
  e.Param[2] = p3;
  e.Param[3] = p4;
  e.Category = kCategory[category];
  // Reads the id, time and parameters back from the entry, so these must be filled in first.
  GameMsgToString(&e, e.Text, sizeof e.Text);
  e.Colour = kColour[e.Category];
  e.Space = 0x20;
  advanceWriteIndex();
  return 1;
}

int _SendLogMessage(int category, const char* format, ...) {
  if (!categoryValid(category)) return 0;
  char text[GAMEMSG_TEXT_MAX + 1] = "";
  va_list args;
  va_start(args, format);
  if (format) std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  GAMEMESSAGE& e = nextEntry();
  e.Time = _Timing[TIM_MISSION_TIME];
  e.Valid = 1;
  // Marks a text that belongs to no table entry. The parameters keep whatever the slot held
  // before.
  e.ID = -1;
  e.Category = kCategory[category];
  e.Colour = kColour[e.Category];
  e.Space = 0x20;
  std::memset(e.Text, 0, sizeof e.Text);
  std::memcpy(e.Text, text, std::strlen(text));
  advanceWriteIndex();
  return 1;
}
