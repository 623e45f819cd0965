// The traced allocator, the shared log and program start.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "ai/core/coMyGlobals.h"
#include "ai/core/InstallPaths.h"
#include "ai/SarvathAI.h"
#include "platform/PathCache.h"

#define AI_ALIAS(name) __attribute__((alias(#name))) BR_EXPORT

// Formats the variable arguments of the enclosing function into a bounded buffer.
#define FORMAT_INTO(buffer, format)                           \
  do {                                                        \
    if (format) {                                             \
      va_list args;                                           \
      va_start(args, format);                                 \
      std::vsnprintf(buffer, sizeof buffer, format, args);    \
      va_end(args);                                           \
    }                                                         \
  } while (0)

TAllocRecord* _Allocs = nullptr;
int32_t _MaxAlloc = 0;
char _MemIDToString[32][32] = {
    "Misc", "SarvathAI", "TrialAI", "Missionsmith", "vxobj", "fieldtest", "aiprobe", "patchstart",
    "netlib",
    "Misc", "AIData", "Messages", "CSV", "Threads", "PathFinder", "VectorDisplay", "DebugLib",
    "Editor", "Engine", "Runner", "Harness", "Launcher", "Network", "Sound",
};

namespace {

constexpr int kLogTextSize = 1024;
constexpr int kFieldKeep = 47;
constexpr int kUnread = 0x7FFFFFFF;

int g_liveBlocks = 0;
// Records past this one were not written since the table was last cleared.
int g_recordsWritten = 0;
int g_logEntries = 0;
int g_warningLevel = kUnread;
int g_messageBoxLevel = kUnread;

constexpr const char* kLevelLines[] = {"-- FATAL ERROR --\n", "-- Minor Error --\n", "-- Info --\n",
                                       "-- Info2 --\n"};

struct LocalTime {
  int hour, minute, second, millisecond, day, month, year;
};

LocalTime localNow() {
  timeval tv;
  gettimeofday(&tv, nullptr);
  tm t;
  localtime_r(&tv.tv_sec, &t);
  return {t.tm_hour, t.tm_min, t.tm_sec, static_cast<int>(tv.tv_usec / 1000), t.tm_mday,
          t.tm_mon + 1, t.tm_year + 1900};
}

// Keeps the last 47 characters, so that a long source path keeps its file name.
void copyTail(char (&dest)[48], const char* src) {
  src = src ? src : "";
  size_t n = std::strlen(src);
  if (n > kFieldKeep) src += n - kFieldKeep, n = kFieldKeep;
  std::memcpy(dest, src, n);
  dest[n] = 0;
}

void fileText(char* out, size_t outSize, const char* file, int line, const char* variable,
              const char* type, int size) {
  std::snprintf(out, outSize, "File: %s\nLine: %d\nVar: %s\nTyp: %s\nSize: %d\n", file ? file : "",
                line, variable ? variable : "", type ? type : "", size);
}

bool ensureTable() {
  if (_Allocs) return true;
  _Allocs = static_cast<TAllocRecord*>(std::calloc(MAXALLOC, sizeof(TAllocRecord)));
  _MaxAlloc = MAXALLOC;
  return _Allocs != nullptr;
}

// ---- guard-page blocks: the block ends right before an inaccessible page.
size_t roundedSize(int size) {
  return (static_cast<size_t>(size) + plat::kPageSize - 1) / plat::kPageSize * plat::kPageSize;
}

void* guardedAlloc(int size) {
  if (size < 0) return nullptr;
  const size_t rounded = roundedSize(size);
  char* region = static_cast<char*>(plat::arenaGuardedPagesAlloc(rounded));
  if (!region) return nullptr;
  return region + plat::kPageSize + rounded - static_cast<size_t>(size);
}

void guardedFree(void* block, int size) {
  uintptr_t start = reinterpret_cast<uintptr_t>(block) - plat::kPageSize;
  start -= start % plat::kPageSize;
  plat::arenaGuardedPagesFree(reinterpret_cast<void*>(start), roundedSize(size));
}

void releaseRecord(TAllocRecord& rec) {
  guardedFree(rec.Address.get(), rec.Size);
  --g_liveBlocks;
  rec = TAllocRecord{};
}

void* tracedAlloc(bool clear, int size, const char* file, int line, const char* variable,
                  const char* type, int memoryId) {
  char text[kLogTextSize];
  void* block = guardedAlloc(size);
  if (!block) {
    fileText(text, sizeof text, file, line, variable, type, size);
    _AddToLog(0, clear ? "!! myCalloc failed !!" : "!! myMalloc failed !!", "%s", text);
    return nullptr;
  }
  // Guarded blocks are fresh pages, zero already: clearing them again would
  // only fault in pages the caller may never touch.
  if (!ensureTable()) {
    guardedFree(block, size);
    return nullptr;
  }
  for (int i = 0; i < MAXALLOC; ++i) {
    TAllocRecord& rec = _Allocs[i];
    if (rec.Address) continue;
    ++g_liveBlocks;
    g_recordsWritten = std::max(g_recordsWritten, i + 1);
    rec.Size = size;
    rec.Address = block;
    rec.Line = line;
    rec.MemoryId = memoryId;
    copyTail(rec.File, file);
    copyTail(rec.Variable, variable);
    copyTail(rec.Type, type);
    return block;
  }
  // A block no record holds could never be freed: refuse it.
  guardedFree(block, size);
  fileText(text, sizeof text, file, line, variable, type, size);
  _AddToLog(0, "myMalloc(MYDEBUGALLOC)", "i(%d)==MAXALLOC\n%s", MAXALLOC, text);
  return nullptr;
}

void readLogLevels() {
  char path[512];
  if (!DataFilePath(0, "AISettings.INI", path, sizeof path)) path[0] = 0;
  g_warningLevel = static_cast<int>(plat::iniGetInt("Misc", "WarningLevel", 2, path));
  g_messageBoxLevel = static_cast<int>(plat::iniGetInt("Misc", "MessageBoxLevel", -1, path));
}

// The log stays open between entries and every entry is flushed at once, so
// it reaches the kernel before the call returns and survives the process
// dying. The handle is opened again when the log's path changes or the file
// was removed under it. Opened for appending, so that another instance
// writing the same log never loses lines.
struct OpenLog {
  FILE* file = nullptr;
  std::string path;  // as LogFilePath gave it, before resolution
};
OpenLog g_log;

void closeLog() {
  if (g_log.file) std::fclose(g_log.file);
  g_log.file = nullptr;
  g_log.path.clear();
}

FILE* openLogFile(const char* path, bool fresh) {
  const int flags = O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC | (fresh ? O_TRUNC : 0);
  const int fd = ::open(plat::resolvePath(path).c_str(), flags, 0666);
  if (fd < 0) return nullptr;
  FILE* f = ::fdopen(fd, "a");
  if (!f) ::close(fd);
  return f;
}

bool stillLinked(FILE* f) {
  struct stat st;
  return ::fstat(::fileno(f), &st) == 0 && st.st_nlink > 0;
}

// The log, open for appending; null when it cannot be opened.
FILE* logFile() {
  const char* path = LogFilePath();
  if (g_log.file && (g_log.path != path || !stillLinked(g_log.file))) closeLog();
  if (!g_log.file) {
    g_log.file = openLogFile(path, false);
    if (g_log.file) g_log.path = path;
  }
  return g_log.file;
}

// Creates the log anew. A log already open on the same file is emptied in
// place: closing a file just emptied starts its write-back on some file
// systems, and emptying it again would then wait for the disk.
FILE* freshLogFile() {
  const char* path = LogFilePath();
  if (g_log.file && g_log.path == path && stillLinked(g_log.file) && ::ftruncate(::fileno(g_log.file), 0) == 0)
    return g_log.file;
  closeLog();
  g_log.file = openLogFile(path, true);
  if (g_log.file) g_log.path = path;
  return g_log.file;
}

}  // namespace

const char* LogFilePath() {
  static char path[512];
  const char* dir = GetDataDir(0);
  int n = std::snprintf(path, sizeof path, "%s%s", dir ? dir : "", "OstrelLog.txt");
  if (n < 0 || static_cast<size_t>(n) >= sizeof path) std::snprintf(path, sizeof path, "OstrelLog.txt");
  return path;
}

int LiveBlockCount() { return g_liveBlocks; }
int LogEntryCount() { return g_logEntries; }

void InitAllocTracer(const char* directory) {
  std::snprintf(_mg.TracerDirectory, sizeof _mg.TracerDirectory, "%s", directory ? directory : "");
  g_liveBlocks = 0;
  _MaxAlloc = MAXALLOC;
  if (!ensureTable()) return;
  for (int i = 0; i < g_recordsWritten; ++i) _Allocs[i] = TAllocRecord{};
  g_recordsWritten = 0;
  if (FILE* f = freshLogFile()) {
    LocalTime t = localNow();
    std::fprintf(f, "***** InitLog: %02d:%02d:%02d.%03d  (%d.%d.%d) *****\n\n", t.hour, t.minute,
                 t.second, t.millisecond, t.day, t.month, t.year);
    std::fflush(f);
  }
  g_logEntries = 0;
}
void _InitAllocTracer(const char* directory) AI_ALIAS(InitAllocTracer);

int ShutDownAllocTracer() {
  int unreleased = 0;
  if (_Allocs) {
    for (int i = 0; i < MAXALLOC; ++i) {
      const TAllocRecord& rec = _Allocs[i];
      if (!rec.Address) continue;
      ++unreleased;
      _AddToLog(1, "Memory not released", "File: %s\nLine: %d\nVar: %s\nTyp: %s\nSize: %d\n",
                rec.File, rec.Line, rec.Variable, rec.Type, rec.Size);
    }
  }
  if (FILE* f = logFile()) {
    LocalTime t = localNow();
    std::fprintf(f, "**** CloseLog: %02d:%02d:%02d.%03d  (%d.%d.%d) *****\n", t.hour, t.minute,
                 t.second, t.millisecond, t.day, t.month, t.year);
    std::fflush(f);
  }
  return unreleased;
}
int _ShutDownAllocTracer() AI_ALIAS(ShutDownAllocTracer);

void* myMalloc(int size, const char* file, int line, const char* variable, const char* type,
               int memoryId) {
  return tracedAlloc(false, size, file, line, variable, type, memoryId);
}
void* _myMalloc(int, const char*, int, const char*, const char*, int) AI_ALIAS(myMalloc);

void* myCalloc(int size, const char* file, int line, const char* variable, const char* type,
               int memoryId) {
  return tracedAlloc(true, size, file, line, variable, type, memoryId);
}
void* _myCalloc(int, const char*, int, const char*, const char*, int) AI_ALIAS(myCalloc);

int myFree(const void* block, const char* file, int line, const char* variable) {
  if (!_Allocs) return 0;
  file = file ? file : "";
  variable = variable ? variable : "";
  if (!block) {
    _AddToLog(0, "!! myFree failed !!", "File: %s\nLine: %d\nVar: %s = %p", file, line, variable, block);
    return 0;
  }
  for (int i = 0; i < MAXALLOC; ++i) {
    if (_Allocs[i].Address.get() != block) continue;
    releaseRecord(_Allocs[i]);
    return 1;
  }
  _AddToLog(1, "myFree", "!! Not found in myAllocs !!\n\nFile: %s\nLine: %d\nDesc: %s = %p", file, line,
            variable, block);
  return 0;
}
int _myFree(const void*, const char*, int, const char*) AI_ALIAS(myFree);

void FreeAllocsOfMemID(int memoryId) {
  if (!_Allocs) return;
  for (int i = 0; i < MAXALLOC; ++i) {
    if (_Allocs[i].Address && _Allocs[i].MemoryId == memoryId)
      myFree(_Allocs[i].Address.get(), "coMyGlobals", 406, "Allocs[i].Addr");
  }
}

// Tables are opened for reading again and again during a load: a read-only
// open is served from the kept copy of the file, which follows the file.
FILE* myOpen(const char* name, const char* mode) {
  FILE* f = nullptr;
  if (name && mode) {
    const std::string path = plat::resolvePath(name);
    if (mode[0] == 'r' && !std::strchr(mode, '+')) f = plat::openFileCopy(plat::fileCopy(path));
    if (!f) f = std::fopen(path.c_str(), mode);
  }
  if (!f) _AddToLog(0, "myOpen", "%s not found (Att:%s)", name ? name : "", mode ? mode : "");
  return f;
}
FILE* _myOpen(const char*, const char*) AI_ALIAS(myOpen);

int _AddToLog(int level, const char* tag, const char* format, ...) {
  if (g_warningLevel == kUnread) readLogLevels();
  if (level >= g_warningLevel) return 0;
  char text[kLogTextSize] = "";
  FORMAT_INTO(text, format);
  tag = tag ? tag : "";
  if (FILE* f = logFile()) {
    LocalTime t = localNow();
    std::fprintf(f, "---------------- %02d:%02d:%02d:%03d ----------------\n", t.hour, t.minute,
                 t.second, t.millisecond);
    if (level >= 0 && level <= 3) std::fputs(kLevelLines[level], f);
    if (*tag) std::fprintf(f, "%s\n", tag);
    if (*text) std::fprintf(f, "%s\n", text);
    std::fputs("\n", f);
    std::fflush(f);
    ++g_logEntries;
  }
  if (level <= g_messageBoxLevel) plat::messageBox(text, tag);
  return 1;
}

int AddStringToLog(const char* format, ...) {
  char text[kLogTextSize] = "";
  FORMAT_INTO(text, format);
  if (FILE* f = logFile()) {
    std::fprintf(f, "%s\n", text);
    std::fflush(f);
    ++g_logEntries;
  }
  return 1;
}

int ExecuteProgramArgs(int argc, const char* const* argv, int* exitCode) {
  std::vector<std::string> words;
  std::string shown;
  for (int i = 0; i < argc && argv && argv[i]; ++i) {
    words.emplace_back(argv[i]);
    shown += (i ? " " : "") + words.back();
  }
  plat::ProcessResult r = plat::runProgram(words);
  if (exitCode) *exitCode = r.started ? r.exitCode : -1;
  if (!r.started) {
    _AddToLog(0, "Execute Programm failed", "%s", shown.c_str());
    return 0;
  }
  if (r.exitCode != 0) {
    _AddToLog(0, "Execute Programm failed", "%s\nexit code %d %s", shown.c_str(), r.exitCode,
              r.error.c_str());
    return 0;
  }
  return 1;
}

int ExecuteProgram(char* commandLine) {
  std::vector<std::string> words = plat::splitCommandLine(commandLine ? commandLine : "");
  std::vector<const char*> argv;
  for (const auto& w : words) argv.push_back(w.c_str());
  if (argv.empty()) {
    _AddToLog(0, "Execute Programm failed", "%s", commandLine ? commandLine : "");
    return 0;
  }
  return ExecuteProgramArgs(static_cast<int>(argv.size()), argv.data(), nullptr);
}
int _ExecuteProgram(char*) AI_ALIAS(ExecuteProgram);

// The system's own message boxes and status texts of these two are silent.
int myMessageBox(const char*, const char*, ...) { return 0; }
int _myMessageBox(const char*, const char*, ...) AI_ALIAS(myMessageBox);
int FastTextOut(int, int, const char*, ...) { return 0; }

void ScreenTextOut(int x, int y, const char* format, ...) {
  char text[kLogTextSize] = "";
  FORMAT_INTO(text, format);
  std::fprintf(stderr, "(%d,%d) %s\n", x, y, text);
}
