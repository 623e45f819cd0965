// Stand-in for the AI debug library. It remembers its window rectangle and
// counts the calls the AI library makes, so a test run can check them.
#include "trialai.h"

#include <cstdio>
#include <cstring>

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

int TrialAI(int x, int y, int width, int height, const char* folder) {
  ++g_counts.trial;
  std::fprintf(stderr, "TrialAI: %dx%d at %d,%d, errors to %s\n", width, height, x, y, folder ? folder : "");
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
