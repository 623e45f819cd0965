// The platform layer: what the system's Windows host gave it, rebuilt for
// Linux, and the record arena that holds everything a 32-bit slot points to.
// One shared library per process, so that every module sees one arena.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#define PLAT_API __attribute__((visibility("default")))

namespace plat {

// ---------------------------------------------------------------- record arena
// One 4 GiB reservation per process. Offset 0 is never handed out, so an
// offset of 0 can mean null in a 32-bit slot.
PLAT_API extern char* g_arenaBase;

constexpr uint64_t kArenaSize = 1ull << 32;
constexpr uint32_t kPageSize = 4096;

PLAT_API void arenaInit();  // idempotent; runs at load time too

// General allocation inside the arena (16-byte aligned). arenaFree(nullptr) is a no-op.
PLAT_API void* arenaAlloc(size_t size);
PLAT_API void* arenaCalloc(size_t size);
PLAT_API void arenaFree(void* p);

// Page-granular runs inside the arena, readable and writable; the caller may
// change protection of whole pages inside a run (guard pages).
PLAT_API void* arenaPagesAlloc(size_t bytes);
PLAT_API void arenaPagesFree(void* p, size_t bytes);
PLAT_API bool arenaProtect(void* p, size_t bytes, bool accessible);

PLAT_API bool inArena(const void* p);
inline uint32_t arenaOffset(const void* p) {
  return p ? static_cast<uint32_t>(static_cast<const char*>(p) - g_arenaBase) : 0u;
}
inline void* arenaPointer(uint32_t offset) { return offset ? g_arenaBase + offset : nullptr; }

}  // namespace plat

// A 32-bit pointer slot: the target's offset in the record arena, 0 = null.
template <class T>
struct Ptr32 {
  uint32_t off = 0;

  Ptr32() = default;
  Ptr32(std::nullptr_t) {}
  Ptr32(T* p) : off(plat::arenaOffset(p)) {}
  Ptr32& operator=(T* p) { off = plat::arenaOffset(p); return *this; }
  Ptr32& operator=(std::nullptr_t) { off = 0; return *this; }

  T* get() const { return static_cast<T*>(plat::arenaPointer(off)); }
  operator T*() const { return get(); }
  T* operator->() const { return get(); }
  explicit operator bool() const { return off != 0; }
};
static_assert(sizeof(Ptr32<int>) == 4);

namespace plat {

// ---------------------------------------------------------------- program folder
PLAT_API const std::string& programDir();  // folder of the running program, with trailing '/'

// ---------------------------------------------------------------- paths
// Turns a system path ("\" separators, any case) into a Linux path. Existing
// entries are matched without regard to case; the rest is kept as given.
PLAT_API std::string resolvePath(const std::string& systemPath);
// Like resolvePath, but a bare file name means the program's folder.
PLAT_API std::string resolveInProgramDir(const std::string& systemPath);
PLAT_API bool fileExists(const std::string& systemPath);

// ---------------------------------------------------------------- INI files
// Private-profile semantics: names case-insensitive, a write creates file and
// section, files written with CR LF, bytes above 0x7F kept.
PLAT_API size_t iniGetString(const char* section, const char* key, const char* def,
                             char* out, size_t outSize, const char* file);
PLAT_API uint32_t iniGetInt(const char* section, const char* key, int def, const char* file);
PLAT_API bool iniWriteString(const char* section, const char* key, const char* value,
                             const char* file);

// ---------------------------------------------------------------- registry
// The install key, kept in a small file. BRANNOCH_REGISTRY names the file;
// otherwise "registry.ini" beside the program. A missing store or value is a
// missing key.
constexpr const char* kInstallKey = "Software\\Quillmoor\\Brannoch";
PLAT_API std::string registryFile();
PLAT_API bool registryRead(const char* key, const char* value, char* out, size_t outSize);
PLAT_API bool registryWrite(const char* key, const char* value, const char* data);
// The same as registryRead, for a value of any length.
PLAT_API bool registryReadString(const char* key, const char* value, std::string& out);

// ---------------------------------------------------------------- modules
// Loads a module by the system's own name: "vxscen.dll" becomes vxscen.so in
// the program folder. Null when it cannot be loaded (the reason is logged to stderr).
PLAT_API void* moduleLoad(const char* systemName);
PLAT_API void* moduleSymbol(void* module, const char* name);
PLAT_API void moduleFree(void* module);
PLAT_API std::string moduleFileFor(const char* systemName);

// ---------------------------------------------------------------- processes
// Starts a program with an argument vector (no shell) and waits for it.
// argv[0] may be a system path ("C:\x\fieldtest.exe"): it is resolved to the
// program of that name in its folder, or beside this program.
struct ProcessResult {
  bool started = false;
  int exitCode = -1;  // -1 when it did not end normally
  std::string error;
};
PLAT_API ProcessResult runProgram(const std::vector<std::string>& argv);
// Splits a command line the way the system's programs split theirs: blanks
// separate words, double quotes group them.
PLAT_API std::vector<std::string> splitCommandLine(const std::string& line);
PLAT_API std::string programFileFor(const std::string& systemPath);

// ---------------------------------------------------------------- timer
constexpr int64_t kPerfFrequency = 10'000'000;  // the counter ticks at 10 MHz
PLAT_API int64_t perfCounter();
PLAT_API uint32_t tickCount();  // milliseconds

// ---------------------------------------------------------------- rand
constexpr int kRandMax = 0x7FFF;
PLAT_API int rand15();
PLAT_API void srand15(uint32_t seed);

// ---------------------------------------------------------------- message box
// One function for every box. The answer is a Windows answer code. A GUI
// program may install a handler; without one, the answer named by
// BRANNOCH_BOX_ANSWER ("Yes", "No", "OK" or a code) is taken when it fits the
// buttons, else an SDL box is shown when a display exists, else the box is
// written to stderr, never blocks and answers No (OK for an OK box).
// Observers see every box (tests). Texts are Windows-1252.
enum class BoxButtons { Ok, YesNo };
constexpr int kIdOk = 1;
constexpr int kIdYes = 6;
constexpr int kIdNo = 7;
constexpr const char* kBoxAnswerVariable = "BRANNOCH_BOX_ANSWER";
using MessageBoxHandler = std::function<int(const char* text, const char* caption)>;
using MessageBoxButtonsHandler =
    std::function<int(const char* text, const char* caption, BoxButtons buttons)>;
PLAT_API int messageBox(const char* text, const char* caption, BoxButtons buttons = BoxButtons::Ok);
PLAT_API void setMessageBoxHandler(MessageBoxHandler handler);
PLAT_API void setMessageBoxHandler(MessageBoxButtonsHandler handler);
PLAT_API void setMessageBoxHandler(std::nullptr_t);
PLAT_API void setMessageBoxObserver(MessageBoxHandler observer);
PLAT_API void setMessageBoxObserver(MessageBoxButtonsHandler observer);
PLAT_API void setMessageBoxObserver(std::nullptr_t);
// A Windows-1252 text in UTF-8 (for the box and the terminal).
PLAT_API std::string cp1252ToUtf8(const std::string& text);

// ---------------------------------------------------------------- process exit
// Where the system ends the process. Tests may install a hook that throws or
// records; without one the process exits with the code.
using ExitHook = std::function<void(int code)>;
[[noreturn]] PLAT_API void exitProcess(int code);
PLAT_API void setExitHook(ExitHook hook);

}  // namespace plat
