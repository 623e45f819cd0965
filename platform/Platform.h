// The platform layer: what the system's Windows host gave it, rebuilt for
// Linux, and the record arena that holds everything a 32-bit slot points to.
// One shared library per process, so that every module sees one arena.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/Export.h"

namespace plat {

// ---------------------------------------------------------------- record arena
// One 4 GiB reservation per process. Offset 0 is never handed out, so an
// offset of 0 can mean null in a 32-bit slot.
BR_EXPORT extern char* g_arenaBase;

constexpr uint64_t kArenaSize = 1ull << 32;
constexpr uint32_t kPageSize = 4096;

BR_EXPORT void arenaInit();  // idempotent; runs at load time too

// General allocation inside the arena (16-byte aligned). arenaFree(nullptr) is a no-op.
BR_EXPORT void* arenaAlloc(size_t size);
BR_EXPORT void* arenaCalloc(size_t size);
BR_EXPORT void arenaFree(void* p);

// Page-granular runs inside the arena, readable, writable and zero-filled; the
// caller may protect pages inside its own run.
BR_EXPORT void* arenaPagesAlloc(size_t bytes);
BR_EXPORT void arenaPagesFree(void* p, size_t bytes);
// A run of `inner` bytes (page multiple) between two inaccessible guard pages;
// returns the run's start, the first guard page. Cheaper than protecting the
// guards of an ordinary run: free runs are inaccessible already.
BR_EXPORT void* arenaGuardedPagesAlloc(size_t inner);
BR_EXPORT void arenaGuardedPagesFree(void* start, size_t inner);
BR_EXPORT bool arenaProtect(void* p, size_t bytes, bool accessible);

BR_EXPORT bool inArena(const void* p);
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
BR_EXPORT const std::string& programDir();  // folder of the running program, with trailing '/'

// ---------------------------------------------------------------- paths
// Turns a system path ("\" separators, any case) into a Linux path. Existing
// entries are matched without regard to case; the rest is kept as given.
BR_EXPORT std::string resolvePath(const std::string& systemPath);
// Like resolvePath, but a bare file name means the program's folder.
BR_EXPORT std::string resolveInProgramDir(const std::string& systemPath);
BR_EXPORT bool fileExists(const std::string& systemPath);

// ---------------------------------------------------------------- INI files
// Private-profile semantics: names case-insensitive, a write creates file and
// section, files written with CR LF, bytes above 0x7F kept.
BR_EXPORT size_t iniGetString(const char* section, const char* key, const char* def,
                              char* out, size_t outSize, const char* file);
BR_EXPORT uint32_t iniGetInt(const char* section, const char* key, int def, const char* file);
// While one lives on a thread, reads of a file the batch read already use
// that copy without looking at the file again: a reader of many keys reads
// the file once. A write through iniWriteString ends the reuse.
class BR_EXPORT IniReadBatch {
 public:
  IniReadBatch();
  ~IniReadBatch();
  IniReadBatch(const IniReadBatch&) = delete;
  IniReadBatch& operator=(const IniReadBatch&) = delete;
};
BR_EXPORT bool iniWriteString(const char* section, const char* key, const char* value,
                              const char* file);

// ---------------------------------------------------------------- registry
// The install key, kept in a small file. BRANNOCH_REGISTRY names the file;
// otherwise "registry.ini" beside the program. A missing store or value is a
// missing key.
constexpr const char* kInstallKey = "Software\\Quillmoor\\Brannoch";
BR_EXPORT std::string registryFile();
BR_EXPORT bool registryRead(const char* key, const char* value, char* out, size_t outSize);
BR_EXPORT bool registryWrite(const char* key, const char* value, const char* data);
// The same as registryRead, for a value of any length.
BR_EXPORT bool registryReadString(const char* key, const char* value, std::string& out);

// ---------------------------------------------------------------- modules
// Loads a module by the system's own name: "vxscen.dll" becomes vxscen.so in
// the program folder. Null when it cannot be loaded (the reason is logged to stderr).
BR_EXPORT void* moduleLoad(const char* systemName);
BR_EXPORT void* moduleSymbol(void* module, const char* name);
BR_EXPORT void moduleFree(void* module);
BR_EXPORT std::string moduleFileFor(const char* systemName);

// ---------------------------------------------------------------- processes
// Starts a program with an argument vector (no shell) and waits for it.
// argv[0] may be a system path ("C:\x\fieldtest.exe"): it is resolved to the
// program of that name in its folder, or beside this program.
struct ProcessResult {
  bool started = false;
  int exitCode = -1;  // -1 when it did not end normally
  std::string error;
};
BR_EXPORT ProcessResult runProgram(const std::vector<std::string>& argv);
// Splits a command line the way the system's programs split theirs: blanks
// separate words, double quotes group them.
BR_EXPORT std::vector<std::string> splitCommandLine(const std::string& line);
BR_EXPORT std::string programFileFor(const std::string& systemPath);

// ---------------------------------------------------------------- timer
constexpr int64_t kPerfFrequency = 10'000'000;  // the counter ticks at 10 MHz
BR_EXPORT int64_t perfCounter();
BR_EXPORT uint32_t tickCount();  // milliseconds
// Replaces the clock for deterministic runs: perfCounter reads the source and
// tickCount follows it. Null restores the clock.
BR_EXPORT void setCounterSource(int64_t (*source)());

// ---------------------------------------------------------------- rand
constexpr int kRandMax = 0x7FFF;
BR_EXPORT int rand15();
BR_EXPORT void srand15(uint32_t seed);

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
BR_EXPORT int messageBox(const char* text, const char* caption, BoxButtons buttons = BoxButtons::Ok);
BR_EXPORT void setMessageBoxHandler(MessageBoxHandler handler);
BR_EXPORT void setMessageBoxHandler(MessageBoxButtonsHandler handler);
BR_EXPORT void setMessageBoxHandler(std::nullptr_t);
BR_EXPORT void setMessageBoxObserver(MessageBoxHandler observer);
BR_EXPORT void setMessageBoxObserver(MessageBoxButtonsHandler observer);
BR_EXPORT void setMessageBoxObserver(std::nullptr_t);
// A Windows-1252 text in UTF-8 (for the box and the terminal).
BR_EXPORT std::string cp1252ToUtf8(const std::string& text);

// ---------------------------------------------------------------- key state and event pump
// The 256-byte key state of Windows virtual-key codes, bit 7 = down. The
// window writes it (VK_LBUTTON, VK_RBUTTON, and the generic and left/right
// Shift, Ctrl and Alt codes together); readers see one table per process.
constexpr int kVkLButton = 0x01, kVkRButton = 0x02;
constexpr int kVkShift = 0x10, kVkControl = 0x11, kVkMenu = 0x12;
constexpr int kVkLShift = 0xA0, kVkRShift = 0xA1, kVkLControl = 0xA2, kVkRControl = 0xA3;
constexpr int kVkLMenu = 0xA4, kVkRMenu = 0xA5;
BR_EXPORT uint8_t* keyState();
// Sets a key down or up; a left or right modifier also sets its generic code
// (down while either side is down).
BR_EXPORT void setKeyDown(int vk, bool down);
// Runs the installed event pump once (the window library installs one); a
// wait in another library keeps the window answering through it.
using EventPump = std::function<void()>;
BR_EXPORT void setEventPump(EventPump pump);
BR_EXPORT void pumpEvents();

// The module that holds an address (a handle for moduleSymbol), null when unknown.
BR_EXPORT void* moduleOf(const void* address);

// ---------------------------------------------------------------- process exit
// Where the system ends the process. Tests may install a hook that throws or
// records; without one the process exits with the code.
using ExitHook = std::function<void(int code)>;
[[noreturn]] BR_EXPORT void exitProcess(int code);
BR_EXPORT void setExitHook(ExitHook hook);

}  // namespace plat
