/*
 * Gathers mouse input from SDL events and polls the first joystick, so that one call returns both.
 * _vxDInputInit registers watchMouse, which adds up motion and tracks held buttons as events
 * arrive; _vxDInputInfo hands out the sums and clears them, then reads the joystick directly. The
 * mouse fields are shared between the callback and the callers and are touched under their own
 * mutex. _vxDInputFree undoes the init and also runs at the start of each one, so repeated inits
 * don't stack up watches.
 */
#include "inputlib.h"

#include <SDL.h>

#include <algorithm>
#include <cstring>
#include <mutex>

namespace {

struct MouseState {
  // SDL may run an event watch on the thread that pushes the event, so the sums need a lock.
  std::mutex lock;
  int32_t dx = 0, dy = 0, dz = 0;
  int32_t buttons = 0;
};

struct InputState {
  bool started = false;
  SDL_Joystick* joystick = nullptr;
  MouseState mouse;
};

InputState& input() {
  static InputState s;
  return s;
}

// Other buttons map to 0, which leaves the mask unchanged on both press and release.
int32_t buttonBit(uint8_t sdlButton) {
  switch (sdlButton) {
    case SDL_BUTTON_LEFT: return 1;
    case SDL_BUTTON_RIGHT: return 2;
    case SDL_BUTTON_MIDDLE: return 4;
    case SDL_BUTTON_X1: return 8;
    default: return 0;
  }
}

// Mouse events as the window layer's event pump (or a test) delivers them.
int SDLCALL watchMouse(void*, SDL_Event* e) {
  MouseState& m = input().mouse;
  std::lock_guard guard(m.lock);
  switch (e->type) {
    case SDL_MOUSEMOTION:
      m.dx += e->motion.xrel;
      m.dy += e->motion.yrel;
      break;
    case SDL_MOUSEWHEEL:
      m.dz += e->wheel.y;
      break;
    case SDL_MOUSEBUTTONDOWN:
      m.buttons |= buttonBit(e->button.button);
      break;
    case SDL_MOUSEBUTTONUP:
      m.buttons &= ~buttonBit(e->button.button);
      break;
    default:
      break;
  }
  // SDL ignores the result of an event watch; the event stays in the queue for other readers.
  return 1;
}

int32_t hatHundredths(uint8_t hat) {
  switch (hat) {
    case SDL_HAT_UP: return 0;
    case SDL_HAT_RIGHTUP: return 4500;
    case SDL_HAT_RIGHT: return 9000;
    case SDL_HAT_RIGHTDOWN: return 13500;
    case SDL_HAT_DOWN: return 18000;
    case SDL_HAT_LEFTDOWN: return 22500;
    case SDL_HAT_LEFT: return 27000;
    case SDL_HAT_LEFTUP: return 31500;
    // The centred hat ends up here, as does any combination that isn't one of the eight
    // directions.
    default: return -1;
  }
}

}  // namespace

extern "C" {

int _vxDInputInit(void*, void*, int32_t* mouseAxes, int32_t* mouseButtons, int32_t* joystickAxes,
                  int32_t* joystickButtons, int32_t* hat) {
  _vxDInputFree();
  InputState& s = input();
  if (SDL_InitSubSystem(SDL_INIT_EVENTS | SDL_INIT_JOYSTICK) != 0) return 0;
  // Set before the joystick is tried, because _vxDInputFree returns early without it and the mouse
  // works with no joystick attached.
  s.started = true;
  SDL_AddEventWatch(watchMouse, nullptr);
  SDL_JoystickUpdate();
  if (SDL_NumJoysticks() > 0) s.joystick = SDL_JoystickOpen(0);
  if (mouseAxes) *mouseAxes = 3;
  if (mouseButtons) *mouseButtons = 4;
  // SDL reports a failed count as a negative number, which the clamp turns into 0; the upper bound
  // matches the four axis outputs of _vxDInputInfo.
  if (joystickAxes) *joystickAxes = s.joystick ? std::clamp(SDL_JoystickNumAxes(s.joystick), 0, 4) : 0;
  if (joystickButtons) *joystickButtons = s.joystick ? std::clamp(SDL_JoystickNumButtons(s.joystick), 0, 32) : 0;
  if (hat) *hat = s.joystick && SDL_JoystickNumHats(s.joystick) > 0 ? 1 : 0;
  return 1;
}

void _vxDInputInfo(int32_t* dx, int32_t* dy, int32_t* dz, int32_t* buttons, int32_t* axis0, int32_t* axis1,
                   int32_t* axis2, int32_t* axis3, int32_t* hat, uint8_t* joystickButtons, void*) {
  InputState& s = input();
  {
    std::lock_guard guard(s.mouse.lock);
    if (dx) *dx = s.mouse.dx;
    if (dy) *dy = s.mouse.dy;
    if (dz) *dz = s.mouse.dz;
    if (buttons) *buttons = s.mouse.buttons;
    // Motion is cleared even for outputs passed as null, so a second call in the same frame sees
    // only what arrived since. Held buttons stay until their release event.
    s.mouse.dx = s.mouse.dy = s.mouse.dz = 0;
  }
  // Neutral values are written first, so the early return below and any axis the stick lacks still
  // leave defined outputs.
  int32_t* axes[4] = {axis0, axis1, axis2, axis3};
  for (int32_t* a : axes)
    if (a) *a = 0x8000;
  if (hat) *hat = -1;
  if (joystickButtons) std::memset(joystickButtons, 0, 4);
  if (!s.started || !s.joystick) return;
  SDL_JoystickUpdate();
  const int axisCount = std::min(SDL_JoystickNumAxes(s.joystick), 4);
  for (int i = 0; i < axisCount; ++i)
    if (axes[i]) *axes[i] = int32_t(SDL_JoystickGetAxis(s.joystick, i)) + 0x8000;
  if (hat && SDL_JoystickNumHats(s.joystick) > 0) *hat = hatHundredths(SDL_JoystickGetHat(s.joystick, 0));
  const int buttonCount = std::min(SDL_JoystickNumButtons(s.joystick), 32);
  // Button b goes to bit b % 8 of byte b / 8: button 10 sets bit 2 of byte 1. The caller's buffer
  // must hold four bytes.
  if (joystickButtons)
    for (int b = 0; b < buttonCount; ++b)
      if (SDL_JoystickGetButton(s.joystick, b)) joystickButtons[b / 8] |= uint8_t(1 << (b % 8));
}

void _vxDInputFree() {
  InputState& s = input();
  if (!s.started) return;
  // The watch goes first, so that later events no longer add to the state being cleared.
  SDL_DelEventWatch(watchMouse, nullptr);
  if (s.joystick) SDL_JoystickClose(s.joystick);
  s.joystick = nullptr;
  SDL_QuitSubSystem(SDL_INIT_EVENTS | SDL_INIT_JOYSTICK);
  s.started = false;
  std::lock_guard guard(s.mouse.lock);
  s.mouse.dx = s.mouse.dy = s.mouse.dz = 0;
  s.mouse.buttons = 0;
}

}  // extern "C"
