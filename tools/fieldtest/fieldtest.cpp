// The scenario test runner: loads the engine library by name, binds its nine
// host entries, opens one window, starts the engine on the scenario named by
// the first argument and renders one engine frame whenever the message loop
// is idle. Keyboard and mouse go to the engine.
//
//   fieldtest <scenario> [options...]
//
// The option line is every argument joined by blanks; FIELDTEST_OPTIONS adds
// option words (a headless run of the editor passes "-Self" there).
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/core/DataPaths.h"
#include "platform/Platform.h"
#include "platform/window/Window.h"

namespace {

using ScapeWindowInfo = void (*)(void* instance, plat::Window* window);
using ScapeStart = void* (*)(void* instance, const char* scenario, const char* line);
using KeyboardInput = void (*)(int key);
using ReleaseRender = void (*)();
using DisplayRender = void (*)(plat::DeviceContext* dc);
using MouseInput = void (*)(int x, int y, int code);
using ActivateSwitch = void (*)(int active);

struct Engine {
  void* module = nullptr;
  ScapeWindowInfo scapeWindowInfo = nullptr;
  ScapeStart scapeStart = nullptr;
  KeyboardInput keyboardInput = nullptr;
  ReleaseRender releaseRender = nullptr;
  DisplayRender displayRender = nullptr;
  MouseInput mouseUp = nullptr;
  MouseInput mouseMove = nullptr;
  MouseInput mouseDown = nullptr;
  ActivateSwitch activateSwitch = nullptr;
};

Engine g_engine;
plat::Window* g_window = nullptr;
bool g_screenMode = false;
uintptr_t g_active = 0;
intptr_t g_firstMouse = -1;
constexpr size_t kSettingsSize = 36524;
constexpr int kClientWidth = 640, kClientHeight = 480;

template <class F>
void bind(F* slot, const char* name) {
  *slot = reinterpret_cast<F>(plat::moduleSymbol(g_engine.module, name));
  if (!*slot) plat::messageBox(name, name);
}

// Loads the library and binds the nine entries in their order; a missing entry is reported and skipped.
bool bindEngine(const char* library) {
  g_engine.module = plat::moduleLoad(library);
  if (!g_engine.module) return false;
  bind(&g_engine.scapeWindowInfo, "_vxScapeWindowInfo");
  bind(&g_engine.scapeStart, "_vxScapeStart");
  bind(&g_engine.keyboardInput, "_vxGetKeyboardInput");
  bind(&g_engine.releaseRender, "_vxReleaseRender");
  bind(&g_engine.displayRender, "_vxDisplayRender");
  bind(&g_engine.mouseUp, "_vxGetMouseUpInput");
  bind(&g_engine.mouseMove, "_vxGetMouseMoveInput");
  bind(&g_engine.mouseDown, "_vxGetMouseDownInput");
  bind(&g_engine.activateSwitch, "_vxActivateSwitch");
  return true;
}

template <class F, class... A>
void call(F entry, A... args) {
  if (entry) entry(args...);
}

int moveCode(uintptr_t wParam) {
  if (wParam & plat::MK_LBUTTON) return 8;
  if (wParam & plat::MK_RBUTTON) return 16;
  return 0;
}

void runnerWndProc(plat::Window* window, uint32_t message, uintptr_t wParam, intptr_t lParam) {
  const int x = plat::lowWord(lParam), y = plat::highWord(lParam);
  switch (message) {
    case plat::WM_DESTROY:
      call(g_engine.releaseRender);
      plat::postQuitMessage(0);
      break;
    case plat::WM_ACTIVATEAPP:
      g_active = wParam;
      call(g_engine.activateSwitch, static_cast<int>(wParam));
      break;
    case plat::WM_KEYDOWN:
      call(g_engine.keyboardInput, static_cast<int>(wParam));
      if (g_screenMode) plat::destroyWindow(window);
      break;
    case plat::WM_LBUTTONDOWN:
    case plat::WM_RBUTTONDOWN: {
      const int code = message == plat::WM_LBUTTONDOWN ? 8 : 16;
      call(g_engine.mouseDown, x, y, code);
      call(g_engine.mouseMove, x, y, code);
      break;
    }
    case plat::WM_LBUTTONUP:
    case plat::WM_RBUTTONUP: {
      const int code = message == plat::WM_LBUTTONUP ? 8 : 16;
      call(g_engine.mouseUp, x, y, code);
      call(g_engine.mouseMove, x, y, code);
      break;
    }
    case plat::WM_MOUSEMOVE:
      call(g_engine.mouseMove, x, y, moveCode(wParam));
      if (g_screenMode) {
        if (g_firstMouse == -1) g_firstMouse = lParam;
        else if (lParam != g_firstMouse) plat::destroyWindow(window);
      }
      break;
    default:
      break;
  }
}

bool createMainWindow() {
  int width = kClientWidth, height = kClientHeight;
  if (g_screenMode) plat::screenSize(&width, &height);
  g_window = plat::createWindow("Brannoch", width, height, g_screenMode, runnerWndProc);
  if (!g_window) return false;
  plat::showWindow(g_window);
  return true;
}

bool hasWord(const std::string& line, const char* word) {
  for (const std::string& w : plat::splitCommandLine(line))
    if (w == word) return true;
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string settings = vxDataPath(0) + "Setting.HAL";
  FILE* f = std::fopen(plat::resolvePath(settings).c_str(), "rb");
  if (!f) {
    plat::messageBox("Error Not found", settings.c_str());
    return 0;
  }
  std::vector<uint8_t> record(kSettingsSize);
  const size_t got = std::fread(record.data(), 1, record.size(), f);  // the engine reads the file itself
  std::fclose(f);
  (void)got;

  std::string line;
  for (int i = 1; i < argc; ++i) line += (i > 1 ? " " : "") + std::string(argv[i]);
  if (const char* extra = std::getenv("FIELDTEST_OPTIONS"); extra && *extra) line += (line.empty() ? "" : " ") + std::string(extra);
  g_screenMode = hasWord(line, "-Screen");

  if (!bindEngine("VXSCEN.DLL")) {
    plat::messageBox("The engine library vxscen could not be loaded.", "fieldtest");
    return 255;
  }
  if (!plat::windowSystemStart() || !createMainWindow()) return 0;
  // Without focus reports (a headless driver) the window counts as active.
  if (!plat::focusEventsReported()) g_active = 1;
  call(g_engine.scapeWindowInfo, nullptr, g_window);

  const std::string scenario = argc > 1 ? argv[1] : "";
  if (!line.empty()) call(g_engine.scapeStart, nullptr, scenario.c_str(), line.c_str());
  else call(g_engine.scapeStart, nullptr, "scenobj", "");

  while (true) {
    plat::Message message;
    if (plat::peekMessage(&message)) {
      if (message.message == plat::WM_QUIT) return static_cast<int>(message.wParam);
      plat::dispatchMessage(message);
      continue;
    }
    if (!g_active) {
      plat::waitMessage(100);  // inactive: wait for the next event instead of spinning
      continue;
    }
    if (plat::windowExists(g_window)) {
      plat::DeviceContext* dc = plat::getDC(g_window);
      call(g_engine.displayRender, dc);
      plat::releaseDC(g_window, dc);
    }
  }
}
