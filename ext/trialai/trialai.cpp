// Stand-in for the AI debug library. It remembers its window rectangle and
// counts the calls the AI library makes, so a test run can check them. It
// opens no window.
#include "trialai.h"

#include <sys/resource.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <string>

#include "platform/Platform.h"

namespace {

struct Counts {
  int init = 0, loop = 0, shutdown = 0, trial = 0;
} g_counts;

struct Rect {
  int x = 0, y = 0, width = 0, height = 0;
} g_window;

}  // namespace

int InitSarvathAIInterface(int x, int y, int width, int height) {
  g_window = {x, y, width, height};
  ++g_counts.init;
  return 1;
}

int AIInterfaceLoop() { return ++g_counts.loop, 1; }

int ShutDownAIInterface() {
  ++g_counts.shutdown;
  g_window = {};
  return 1;
}

// One line per session in <folder>/TrialAI.txt: the window rectangle, the
// process's nice value (the harness runs at idle priority) and the time.
int TrialAI(int x, int y, int width, int height, const char* folder) {
  ++g_counts.trial;
  if (!folder || !*folder) return 1;
  const std::string dir = plat::resolvePath(folder);
  std::error_code ec;
  std::filesystem::create_directories(dir, ec);
  errno = 0;
  const int nice = getpriority(PRIO_PROCESS, 0);
  const std::time_t now = std::time(nullptr);
  std::tm t{};
  localtime_r(&now, &t);
  std::FILE* f = std::fopen((dir + "/TrialAI.txt").c_str(), "ab");
  if (!f) {
    std::fprintf(stderr, "TrialAI: cannot write to %s: %s\n", dir.c_str(), std::strerror(errno));
    return 1;
  }
  std::fprintf(f, "TrialAI %d x %d at %d, %d; nice %d; %02d.%02d.%04d %02d:%02d:%02d\r\n", width, height,
               x, y, nice, t.tm_mday, t.tm_mon + 1, t.tm_year + 1900, t.tm_hour, t.tm_min, t.tm_sec);
  std::fclose(f);
  return 1;
}

int TrialAICallCount(const char* entry) {
  if (!entry) return -1;
  if (!std::strcmp(entry, "InitSarvathAIInterface")) return g_counts.init;
  if (!std::strcmp(entry, "AIInterfaceLoop")) return g_counts.loop;
  if (!std::strcmp(entry, "ShutDownAIInterface")) return g_counts.shutdown;
  if (!std::strcmp(entry, "TrialAI")) return g_counts.trial;
  return -1;
}
