// An engine in the real one's place for the runner's tests: it logs every
// entry the runner calls into the file FIELDTEST_LOG names, answers with
// scripted input, and closes the window after a few frames.
#include <cstdio>
#include <cstdlib>

#include "platform/window/Window.h"

#define ENTRY extern "C" __attribute__((visibility("default")))

namespace {
plat::Window* g_window = nullptr;
int g_frames = 0;

void logLine(const char* format, int a = 0, int b = 0, int c = 0, const char* s1 = "", const char* s2 = "") {
  const char* path = std::getenv("FIELDTEST_LOG");
  if (!path) return;
  if (FILE* f = std::fopen(path, "a")) {
    std::fprintf(f, format, a, b, c, s1, s2);
    std::fputc('\n', f);
    std::fclose(f);
  }
}
}  // namespace

ENTRY void _vxScapeWindowInfo(void*, plat::Window* window) {
  g_window = window;
  int w = 0, h = 0;
  plat::clientSize(window, &w, &h);
  logLine("window %d %d %d%s%s", w, h, 0, plat::windowTitle(window).c_str());
  // The input of a short session: right button held, then both, then a key.
  plat::postMessage(window, plat::WM_RBUTTONDOWN, plat::MK_RBUTTON, plat::makeLParam(10, 20));
  plat::postMessage(window, plat::WM_MOUSEMOVE, plat::MK_RBUTTON, plat::makeLParam(11, 21));
  plat::postMessage(window, plat::WM_MOUSEMOVE, plat::MK_RBUTTON | plat::MK_LBUTTON, plat::makeLParam(12, 22));
  plat::postMessage(window, plat::WM_LBUTTONUP, plat::MK_RBUTTON, plat::makeLParam(12, 22));
  plat::postMessage(window, plat::WM_KEYDOWN, 0x41, 0);
}
ENTRY void* _vxScapeStart(void*, const char* scenario, const char* line) {
  logLine("start %d %d %d[%s] [%s]", 0, 0, 0, scenario, line);
  return nullptr;
}
ENTRY void _vxGetKeyboardInput(int key) { logLine("key %d", key); }
ENTRY void _vxReleaseRender() { logLine("release"); }
ENTRY void _vxDisplayRender(plat::DeviceContext*) {
  if (++g_frames == 3) {
    logLine("frames %d", g_frames);
    plat::destroyWindow(g_window);
  }
}
ENTRY void _vxGetMouseUpInput(int x, int y, int code) { logLine("up %d %d %d", x, y, code); }
ENTRY void _vxGetMouseMoveInput(int x, int y, int code) { logLine("move %d %d %d", x, y, code); }
ENTRY void _vxGetMouseDownInput(int x, int y, int code) { logLine("down %d %d %d", x, y, code); }
// _vxActivateSwitch is left out: the runner reports it and goes on.
