/*
 * Gives the landscape code its common services: 16-bit colour conversion, messages, checked
 * allocation, whole-file access and calls into the editor's windows. The windows are reached
 * through g_hooks, whose unset entries are skipped, so the code also runs without them. Failures
 * come back as null or false, and allocation failures are reported here as well.
 */
#include "LandscapeCommon.h"

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "ai/SarvathAI.h"
#include "platform/Platform.h"

namespace land {

// The desktop is taken as 5:6:5; the masks stay module state so that every
// conversion reads them as the system did.
DesktopPixelFormat g_desktop = {{0xF800, 11, 3}, {0x07E0, 5, 2}, {0x001F, 0, 3}, true};
EditorControls g_controls;
EditorHooks g_hooks;
EditorFolders g_folders;
ProjectPaths g_project;

// Drops each channel's low bits and shifts the rest into place: 255, 128, 8 gives 0xF800 | 0x0400
// | 0x0001 = 0xFC01.
uint16_t DesktopPixel(uint8_t r, uint8_t g, uint8_t b) {
  const auto& d = g_desktop;
  return static_cast<uint16_t>(((r >> d.red.loss) << d.red.shift) | ((g >> d.green.loss) << d.green.shift) |
                               ((b >> d.blue.loss) << d.blue.shift));
}

// The dropped low bits come back as zeros, so white becomes 248, 252, 248.
void DesktopToRgb(uint16_t pixel, uint8_t& r, uint8_t& g, uint8_t& b) {
  const auto& d = g_desktop;
  r = static_cast<uint8_t>(((pixel & d.red.mask) >> d.red.shift) << d.red.loss);
  g = static_cast<uint8_t>(((pixel & d.green.mask) >> d.green.shift) << d.green.loss);
  b = static_cast<uint8_t>(((pixel & d.blue.mask) >> d.blue.shift) << d.blue.loss);
}

std::string Format(const char* format, ...) {
  va_list args;
  va_start(args, format);
  // The measuring pass uses up its argument list, so it gets a copy and the writing pass keeps the
  // original. A format error gives an empty string.
  va_list copy;
  va_copy(copy, args);
  int n = std::vsnprintf(nullptr, 0, format, copy);
  va_end(copy);
  std::string text(n > 0 ? static_cast<size_t>(n) : 0, '\0');
  if (n > 0) std::vsnprintf(text.data(), text.size() + 1, format, args);
  va_end(args);
  return text;
}

std::vector<std::string>& Reports() {
  static std::vector<std::string> reports;
  return reports;
}

void Report(const char* tag, const char* format, ...) {
  va_list args;
  va_start(args, format);
  char buffer[1024];
  std::vsnprintf(buffer, sizeof buffer, format, args);
  va_end(args);
  std::string line = std::string(tag) + ": " + buffer;
  std::fprintf(stderr, "[landscape] %s\n", line.c_str());
  Reports().push_back(line);
  if (Reports().size() > 1000) Reports().erase(Reports().begin());
  // The text goes through "%s", so a percent sign in it isn't read as a format. Text past 1023
  // characters has been cut by now.
  _myMessageBox(tag, "%s", buffer);
}

int ShowBox(const std::string& text, const std::string& caption) {
  return plat::messageBox(text.c_str(), caption.c_str());
}

bool AskOkCancel(const std::string& text, const std::string& caption) {
  // Any answer but 2, the Cancel button, counts as OK.
  return plat::messageBox(text.c_str(), caption.c_str()) != 2;
}

void* TracedAlloc(uint64_t bytes, const char* file, const char* variable, const char* type) {
  // myMalloc takes an int, so larger sizes must be refused before the cast.
  if (bytes == 0 || bytes > 0x7FFFFFFFull) {
    Report("myMalloc", "%s: %llu bytes cannot be allocated", variable, static_cast<unsigned long long>(bytes));
    return nullptr;
  }
  void* block = myMalloc(static_cast<int>(bytes), file, 0, variable, type, kEditorMemoryId);
  if (!block) Report("myMalloc", "%s: out of memory (%llu bytes)", variable, static_cast<unsigned long long>(bytes));
  return block;
}

void TracedFree(void* block, const char* file, const char* variable) {
  if (block) myFree(block, file, 0, variable);
}

namespace {
int g_busy = 0;
}

// Calls nest: only the first "on" and the last "off" reach the hook, so each "on" needs its "off".
// A surplus "off" resets the count to 0.
void BusyCursor(int on) {
  if (on) {
    if (g_busy++ == 0 && g_hooks.setCursor) g_hooks.setCursor(true);
    return;
  }
  if (--g_busy <= 0) {
    g_busy = 0;
    if (g_hooks.setCursor) g_hooks.setCursor(false);
  }
}

int BusyCount() { return g_busy; }

std::string SysPath(const std::string& path) { return plat::resolvePath(path); }

std::string Lower(std::string s) {
  // Changes ASCII letters only, whatever the locale, so other bytes in a path stay intact.
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return s;
}

bool ReadWholeFile(const std::string& path, std::vector<uint8_t>& out, uint64_t limit) {
  std::ifstream in(SysPath(path), std::ios::binary);
  if (!in) return false;
  in.seekg(0, std::ios::end);
  std::streamoff size = in.tellg();
  // Tested before the resize, so an oversized file costs no memory and leaves out untouched.
  if (size < 0 || static_cast<uint64_t>(size) > limit) return false;
  in.seekg(0);
  out.resize(static_cast<size_t>(size));
  if (size > 0 && !in.read(reinterpret_cast<char*>(out.data()), size)) return false;
  return true;
}

bool WriteFileReplacing(const std::string& path, const void* data, size_t size) {
  std::string target = SysPath(path);
  std::string temp = target + ".tmp~";
  {
    std::ofstream out(temp, std::ios::binary | std::ios::trunc);
    if (!out) return false;
    if (size) out.write(static_cast<const char*>(data), static_cast<std::streamsize>(size));
    // Forces buffered data out, so that a write error shows here, while the old file is still in
    // place.
    out.flush();
    if (!out) {
      out.close();
      std::remove(temp.c_str());
      return false;
    }
  }
  // The stream was closed at the end of the block above, so the rename acts on a finished file.
  std::error_code ec;
  std::filesystem::rename(temp, target, ec);
  if (ec) {
    std::remove(temp.c_str());
    return false;
  }
  return true;
}

void RedrawMap(int withLandscape) {
  if (g_hooks.redrawMap) g_hooks.redrawMap(withLandscape);
}

void RefreshProject() {
  if (g_hooks.refreshProject) g_hooks.refreshProject();
}

}  // namespace land
