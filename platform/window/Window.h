// Windows, device contexts, the message loop and the cursor, as the system's
// programs used them from Win32, over SDL2. A window has one procedure that
// gets its messages: destroy (synchronous, as DestroyWindow), application
// activation, keys as Windows virtual-key codes and the mouse in client
// coordinates. Device contexts take the engine's 16-bit 5:5:5 frames: a
// window's shows them, a memory one keeps them (previews and tests).
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/Export.h"

namespace plat {

enum WindowMessage : uint32_t {
  WM_DESTROY = 0x0002,
  WM_ACTIVATEAPP = 0x001C,
  WM_KEYDOWN = 0x0100,
  WM_KEYUP = 0x0101,
  WM_MOUSEMOVE = 0x0200,
  WM_LBUTTONDOWN = 0x0201,
  WM_LBUTTONUP = 0x0202,
  WM_RBUTTONDOWN = 0x0204,
  WM_RBUTTONUP = 0x0205,
  WM_QUIT = 0x0012,
};
constexpr uintptr_t MK_LBUTTON = 0x0001, MK_RBUTTON = 0x0002;

struct Window;
struct Message {
  Window* window = nullptr;
  uint32_t message = 0;
  uintptr_t wParam = 0;
  intptr_t lParam = 0;
};
inline int lowWord(intptr_t l) { return static_cast<int16_t>(l & 0xFFFF); }
inline int highWord(intptr_t l) { return static_cast<int16_t>((l >> 16) & 0xFFFF); }
inline intptr_t makeLParam(int x, int y) { return static_cast<intptr_t>((x & 0xFFFF) | ((y & 0xFFFF) << 16)); }

using WindowProc = std::function<void(Window* window, uint32_t message, uintptr_t wParam, intptr_t lParam)>;

// Starts the video system once (SDL_VIDEODRIVER chooses; "dummy" runs headless).
BR_EXPORT bool windowSystemStart();
BR_EXPORT std::string videoDriverName();
// Whether the driver reports focus changes (the dummy driver does not).
BR_EXPORT bool focusEventsReported();
BR_EXPORT void screenSize(int* width, int* height);

// A window whose client area is width x height; `popup` has no frame. Null when it cannot be made.
BR_EXPORT Window* createWindow(const char* title, int width, int height, bool popup, WindowProc proc);
BR_EXPORT void showWindow(Window* window);
// Sends WM_DESTROY to the procedure at once, then removes the window.
BR_EXPORT void destroyWindow(Window* window);
BR_EXPORT bool windowExists(Window* window);
BR_EXPORT void clientSize(Window* window, int* width, int* height);
BR_EXPORT std::string windowTitle(Window* window);

// The message loop: a message when one is waiting (WM_QUIT after postQuitMessage).
BR_EXPORT bool peekMessage(Message* out);
// Waits up to `ms` for an event; true when one arrived.
BR_EXPORT bool waitMessage(int ms);
BR_EXPORT void dispatchMessage(const Message& message);
BR_EXPORT void postQuitMessage(int code);
// Queues a message for a window, as the system's input would (tests, scripted runs).
BR_EXPORT void postMessage(Window* window, uint32_t message, uintptr_t wParam, intptr_t lParam);

// ---------------------------------------------------------------- device contexts
struct DeviceContext;
BR_EXPORT DeviceContext* getDC(Window* window);
BR_EXPORT void releaseDC(Window* window, DeviceContext* dc);
BR_EXPORT DeviceContext* createMemoryDC(int width, int height);
BR_EXPORT void deleteMemoryDC(DeviceContext* dc);
// Copies a top-down 16-bit 5:5:5 picture to (x, y) of the context, clipped to
// it; a window's context shows it at once.
BR_EXPORT void setBitsToDevice(DeviceContext* dc, int x, int y, int width, int height, const uint16_t* pixels);
// The context's pixels as 0x00RRGGBB, row by row; width and height through the pointers.
BR_EXPORT const std::vector<uint32_t>& contextPixels(DeviceContext* dc, int* width, int* height);
BR_EXPORT uint32_t colour555To888(uint16_t pixel);

// ---------------------------------------------------------------- cursor
struct CursorRect {
  int left, top, right, bottom;
};
BR_EXPORT void showCursor(bool show);
BR_EXPORT bool cursorShown();
// Null removes the clip.
BR_EXPORT void clipCursor(const CursorRect* rect);
BR_EXPORT bool cursorClip(CursorRect* out);
BR_EXPORT void setCursorPos(int x, int y);

}  // namespace plat
