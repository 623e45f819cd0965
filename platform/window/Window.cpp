/*
 * Runs a Win32-style message loop on top of SDL2. SDL events are pulled by the pump, translated
 * into messages in one shared queue, handed out by peekMessage and passed by dispatchMessage to
 * the procedure of their window. Key and button state change while an event is translated, so they
 * can be ahead of the messages a program has dispatched. Drawing goes through device contexts,
 * pixel buffers that are copied to the SDL window surface after each transfer when they belong to
 * a window. The video system must be started before events flow; creating a window does that
 * itself.
 */
#include "Window.h"

#include <SDL.h>

#include <algorithm>
#include <cstring>
#include <cstdio>
#include <deque>
#include <memory>

#include "platform/Platform.h"

namespace plat {

struct Window {
  SDL_Window* sdl = nullptr;
  uint32_t id = 0;
  WindowProc proc;
  int width = 0, height = 0;
  std::string title;
};

// Owned by the caller from creation until it is released or deleted. The size is taken once and
// does not follow later changes of the window.
struct DeviceContext {
  Window* window = nullptr;  // null: a memory context
  int width = 0, height = 0;
  std::vector<uint32_t> pixels;
};

namespace {

bool g_started = false;
// Owns the windows in creation order. Each sits behind its own pointer, so the addresses given to
// callers stay valid when the vector grows.
std::vector<std::unique_ptr<Window>> g_windows;
std::deque<Message> g_posted;
// A flag and not a queue entry, so that WM_QUIT can wait until the other messages are gone.
bool g_quitPosted = false;
int g_quitCode = 0;
bool g_cursorShown = true;
bool g_clipped = false;
CursorRect g_clip{};
// The MK_ bits of the buttons now held, sent as wParam of the mouse messages.
uintptr_t g_mouseButtons = 0;

// An unknown id, such as the 0 of a synthetic event, goes to the oldest window. The result is null
// only when there is no window at all.
Window* findWindow(uint32_t id) {
  for (auto& w : g_windows)
    if (w->id == id) return w.get();
  return g_windows.empty() ? nullptr : g_windows.front().get();
}

struct KeyRow {
  SDL_Keycode key;
  int vk;
};
// Keys outside the consecutive ranges that virtualKeyOf computes. Modifiers keep their left or
// right code here; translate reduces them to the generic one for the message.
constexpr KeyRow kKeys[] = {
    {SDLK_BACKSPACE, 0x08}, {SDLK_TAB, 0x09},      {SDLK_RETURN, 0x0D},   {SDLK_KP_ENTER, 0x0D},
    {SDLK_PAUSE, 0x13},     {SDLK_CAPSLOCK, 0x14}, {SDLK_ESCAPE, 0x1B},   {SDLK_SPACE, 0x20},
    {SDLK_PAGEUP, 0x21},    {SDLK_PAGEDOWN, 0x22}, {SDLK_END, 0x23},      {SDLK_HOME, 0x24},
    {SDLK_LEFT, 0x25},      {SDLK_UP, 0x26},       {SDLK_RIGHT, 0x27},    {SDLK_DOWN, 0x28},
    {SDLK_PRINTSCREEN, 0x2C}, {SDLK_INSERT, 0x2D}, {SDLK_DELETE, 0x2E},
    {SDLK_KP_MULTIPLY, 0x6A}, {SDLK_KP_PLUS, 0x6B}, {SDLK_KP_MINUS, 0x6D}, {SDLK_KP_PERIOD, 0x6E},
    {SDLK_KP_DIVIDE, 0x6F}, {SDLK_NUMLOCKCLEAR, 0x90}, {SDLK_SCROLLLOCK, 0x91},
    {SDLK_LSHIFT, kVkLShift}, {SDLK_RSHIFT, kVkRShift}, {SDLK_LCTRL, kVkLControl},
    {SDLK_RCTRL, kVkRControl}, {SDLK_LALT, kVkLMenu}, {SDLK_RALT, kVkRMenu},
    {SDLK_SEMICOLON, 0xBA}, {SDLK_EQUALS, 0xBB}, {SDLK_COMMA, 0xBC}, {SDLK_MINUS, 0xBD},
    {SDLK_PERIOD, 0xBE},    {SDLK_SLASH, 0xBF},    {SDLK_BACKQUOTE, 0xC0}, {SDLK_LEFTBRACKET, 0xDB},
    {SDLK_BACKSLASH, 0xDC}, {SDLK_RIGHTBRACKET, 0xDD}, {SDLK_QUOTE, 0xDE},
};

}  // namespace

// The Windows virtual-key code of an SDL key; 0 when it has none.
int virtualKeyOf(SDL_Keycode key) {
  if (key >= SDLK_a && key <= SDLK_z) return 'A' + (key - SDLK_a);
  if (key >= SDLK_0 && key <= SDLK_9) return '0' + (key - SDLK_0);
  if (key >= SDLK_F1 && key <= SDLK_F12) return 0x70 + (key - SDLK_F1);
  // SDL places keypad 0 after keypad 9, so it needs its own case below. Keypad 7 gives 0x61 + 6 =
  // 0x67.
  if (key >= SDLK_KP_1 && key <= SDLK_KP_9) return 0x61 + (key - SDLK_KP_1);
  if (key == SDLK_KP_0) return 0x60;
  for (const KeyRow& row : kKeys)
    if (row.key == key) return row.vk;
  return 0;
}

namespace {

// Turns SDL's events into window messages, queued in arrival order.
void translate(const SDL_Event& e) {
  switch (e.type) {
    case SDL_QUIT:
      break;
    case SDL_WINDOWEVENT: {
      Window* w = findWindow(e.window.windowID);
      if (!w) break;
      if (e.window.event == SDL_WINDOWEVENT_FOCUS_GAINED) g_posted.push_back({w, WM_ACTIVATEAPP, 1, 0});
      if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST) g_posted.push_back({w, WM_ACTIVATEAPP, 0, 0});
      break;
    }
    case SDL_KEYDOWN:
    case SDL_KEYUP: {
      const int vk = virtualKeyOf(e.key.keysym.sym);
      // A key without a virtual code changes no state and sends no message.
      if (!vk) break;
      const bool down = e.type == SDL_KEYDOWN;
      // The state gets the sided code, since the generic entry must stay down while either side is
      // held; only the message loses the side.
      setKeyDown(vk, down);
      // Messages carry the generic modifier codes, as Windows sends them.
      int sent = vk;
      if (vk == kVkLShift || vk == kVkRShift) sent = kVkShift;
      if (vk == kVkLControl || vk == kVkRControl) sent = kVkControl;
      if (vk == kVkLMenu || vk == kVkRMenu) sent = kVkMenu;
      g_posted.push_back({findWindow(e.key.windowID), down ? WM_KEYDOWN : WM_KEYUP, static_cast<uintptr_t>(sent), 0});
      break;
    }
    case SDL_MOUSEMOTION:
      g_posted.push_back({findWindow(e.motion.windowID), WM_MOUSEMOVE, g_mouseButtons, makeLParam(e.motion.x, e.motion.y)});
      break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
      const bool down = e.type == SDL_MOUSEBUTTONDOWN;
      const bool left = e.button.button == SDL_BUTTON_LEFT;
      // Other buttons, the middle one for instance, leave neither state nor message.
      if (!left && e.button.button != SDL_BUTTON_RIGHT) break;
      const uintptr_t bit = left ? MK_LBUTTON : MK_RBUTTON;
      // Updated before the message is built, so a press includes its own bit and a release does
      // not. With right held (2), pressing left sends 3, and releasing right then sends 1.
      g_mouseButtons = down ? (g_mouseButtons | bit) : (g_mouseButtons & ~bit);
      setKeyDown(left ? kVkLButton : kVkRButton, down);
      const uint32_t msg = left ? (down ? WM_LBUTTONDOWN : WM_LBUTTONUP) : (down ? WM_RBUTTONDOWN : WM_RBUTTONUP);
      g_posted.push_back({findWindow(e.button.windowID), msg, g_mouseButtons, makeLParam(e.button.x, e.button.y)});
      break;
    }
    default:
      break;
  }
}

void pumpSdl() {
  if (!g_started) return;
  SDL_Event e;
  while (SDL_PollEvent(&e)) translate(e);
}

// Copies the context to the window's surface, over the area both share, since the window may have
// changed size since the context was made. Memory contexts have no window and return at once.
void present(DeviceContext* dc) {
  if (!dc->window || !dc->window->sdl) return;
  SDL_Surface* surface = SDL_GetWindowSurface(dc->window->sdl);
  if (!surface) return;
  SDL_LockSurface(surface);
  const int w = std::min(surface->w, dc->width), h = std::min(surface->h, dc->height);
  for (int y = 0; y < h; ++y) {
    // Rows are stepped by pitch, in bytes, because a surface row may be padded beyond its pixels.
    auto* row = reinterpret_cast<uint8_t*>(surface->pixels) + static_cast<size_t>(y) * surface->pitch;
    for (int x = 0; x < w; ++x) {
      const uint32_t c = dc->pixels[static_cast<size_t>(y) * dc->width + x];
      const uint32_t mapped = SDL_MapRGB(surface->format, (c >> 16) & 0xFF, (c >> 8) & 0xFF, c & 0xFF);
      // The surface chooses its pixel size, so only that many bytes of the mapped colour are
      // copied.
      std::memcpy(row + x * surface->format->BytesPerPixel, &mapped, surface->format->BytesPerPixel);
    }
  }
  SDL_UnlockSurface(surface);
  SDL_UpdateWindowSurface(dc->window->sdl);
}

}  // namespace

bool windowSystemStart() {
  // Repeated calls cost nothing after a success; after a failure the flag is still false and the
  // next call tries again.
  if (g_started) return true;
  // Frames go straight to the window. A texture framebuffer would recreate the
  // window on the first frame, and its X id would change under whoever holds it.
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
    std::fprintf(stderr, "window system: %s\n", SDL_GetError());
    return false;
  }
  g_started = true;
  setEventPump(pumpSdl);
  return true;
}

std::string videoDriverName() {
  // SDL is asked only once started, so the name is empty before that.
  const char* name = g_started ? SDL_GetCurrentVideoDriver() : nullptr;
  return name ? name : "";
}

bool focusEventsReported() {
  const std::string name = videoDriverName();
  return !name.empty() && name != "dummy" && name != "offscreen";
}

void screenSize(int* width, int* height) {
  SDL_DisplayMode mode{};
  // Asking for the size starts the video system as a side effect. If that or the query fails, 640
  // x 480 is reported.
  const bool ok = windowSystemStart() && SDL_GetCurrentDisplayMode(0, &mode) == 0;
  if (width) *width = ok ? mode.w : 640;
  if (height) *height = ok ? mode.h : 480;
}

Window* createWindow(const char* title, int width, int height, bool popup, WindowProc proc) {
  if (!windowSystemStart() || width <= 0 || height <= 0) return nullptr;
  // Windows begin hidden and appear only through showWindow.
  const uint32_t flags = SDL_WINDOW_HIDDEN | (popup ? SDL_WINDOW_BORDERLESS : 0);
  SDL_Window* sdl = SDL_CreateWindow(title ? title : "", 0, 0, width, height, flags);
  if (!sdl) {
    std::fprintf(stderr, "createWindow: %s\n", SDL_GetError());
    return nullptr;
  }
  auto w = std::make_unique<Window>();
  w->sdl = sdl;
  w->id = SDL_GetWindowID(sdl);
  w->proc = std::move(proc);
  w->width = width;
  w->height = height;
  w->title = title ? title : "";
  g_windows.push_back(std::move(w));
  return g_windows.back().get();
}

void showWindow(Window* window) {
  if (!windowExists(window)) return;
  SDL_ShowWindow(window->sdl);
}

bool windowExists(Window* window) {
  // Compares addresses without following them, so null or an unknown pointer can be asked about.
  for (auto& w : g_windows)
    if (w.get() == window) return true;
  return false;
}

void destroyWindow(Window* window) {
  if (!windowExists(window)) return;
  // Works on a copy, because the procedure may remove the window and with it the stored function
  // that is running.
  WindowProc proc = window->proc;
  if (proc) proc(window, WM_DESTROY, 0, 0);
  // The procedure may have destroyed it already.
  for (auto it = g_windows.begin(); it != g_windows.end(); ++it) {
    if (it->get() != window) continue;
    SDL_DestroyWindow((*it)->sdl);
    // Queued messages point at the window, so they go before it is freed. The loop must stop after
    // the erase, which invalidates its iterator.
    std::erase_if(g_posted, [window](const Message& m) { return m.window == window; });
    g_windows.erase(it);
    break;
  }
}

void clientSize(Window* window, int* width, int* height) {
  int w = 0, h = 0;
  if (windowExists(window)) SDL_GetWindowSize(window->sdl, &w, &h);
  if (width) *width = w;
  if (height) *height = h;
}

std::string windowTitle(Window* window) {
  return windowExists(window) ? SDL_GetWindowTitle(window->sdl) : "";
}

bool peekMessage(Message* out) {
  pumpSdl();
  if (!g_posted.empty()) {
    *out = g_posted.front();
    g_posted.pop_front();
    return true;
  }
  // Reached only with an empty queue, so messages already posted come before WM_QUIT. Clearing the
  // flag delivers it once per request.
  if (g_quitPosted) {
    g_quitPosted = false;
    *out = Message{nullptr, WM_QUIT, static_cast<uintptr_t>(g_quitCode), 0};
    return true;
  }
  return false;
}

// True means an event came, not that a message is ready: an unmapped key, for example, wakes the
// wait and queues nothing.
bool waitMessage(int ms) {
  if (!g_posted.empty() || g_quitPosted) return true;
  if (!g_started) return false;
  SDL_Event e;
  if (!SDL_WaitEventTimeout(&e, ms)) return false;
  // The wait has already removed the event from SDL's queue, so it would be lost if not translated
  // here.
  translate(e);
  return true;
}

// WM_QUIT carries no window and is dropped here; the loop has to recognise it from peekMessage.
// The procedure is copied for the same reason as in destroyWindow.
void dispatchMessage(const Message& m) {
  if (!windowExists(m.window) || !m.window->proc) return;
  WindowProc proc = m.window->proc;
  proc(m.window, m.message, m.wParam, m.lParam);
}

void postQuitMessage(int code) {
  g_quitPosted = true;
  // A second request before delivery replaces the code, and one WM_QUIT is sent.
  g_quitCode = code;
}

void postMessage(Window* window, uint32_t message, uintptr_t wParam, intptr_t lParam) {
  g_posted.push_back({window, message, wParam, lParam});
}

// Every call makes a new, black context of the window's present size, which the caller gives back
// through releaseDC.
DeviceContext* getDC(Window* window) {
  if (!windowExists(window)) return nullptr;
  auto* dc = new DeviceContext;
  dc->window = window;
  clientSize(window, &dc->width, &dc->height);
  dc->pixels.assign(static_cast<size_t>(dc->width) * dc->height, 0);
  return dc;
}

void releaseDC(Window*, DeviceContext* dc) { delete dc; }

DeviceContext* createMemoryDC(int width, int height) {
  if (width <= 0 || height <= 0) return nullptr;
  auto* dc = new DeviceContext;
  dc->width = width;
  dc->height = height;
  dc->pixels.assign(static_cast<size_t>(width) * height, 0);
  return dc;
}

void deleteMemoryDC(DeviceContext* dc) {
  // A window's context is left alone here; it belongs to releaseDC.
  if (dc && !dc->window) delete dc;
}

uint32_t colour555To888(uint16_t p) {
  const uint32_t r = (p >> 10) & 31, g = (p >> 5) & 31, b = p & 31;
  // Repeating the top three bits below the five spreads 0..31 over the full 0..255: 31 gives 248 |
  // 7 = 255, where a plain shift would stop at 248.
  return ((r << 3 | r >> 2) << 16) | ((g << 3 | g >> 2) << 8) | (b << 3 | b >> 2);
}

void setBitsToDevice(DeviceContext* dc, int x, int y, int width, int height, const uint16_t* pixels) {
  if (!dc || !pixels || width <= 0 || height <= 0) return;
  // One table lookup a pixel: the 32,768 colours of the 5:5:5 format.
  static const std::vector<uint32_t> table = [] {
    std::vector<uint32_t> t(32768);
    for (uint32_t p = 0; p < t.size(); ++p) t[p] = colour555To888(static_cast<uint16_t>(p));
    return t;
  }();
  // Clips in source coordinates. At x = 3 in a context 4 wide, a picture 2 wide keeps columns 0 to
  // 0; at x = -1 it starts from column 1. A picture wholly outside gives an end not above the
  // start, and the loops do nothing.
  const int firstCol = std::max(0, -x), endCol = std::min(width, dc->width - x);
  const int firstRow = std::max(0, -y), endRow = std::min(height, dc->height - y);
  for (int row = firstRow; row < endRow; ++row) {
    // The source stride is the full picture width, whatever was clipped.
    const uint16_t* from = pixels + static_cast<size_t>(row) * width;
    uint32_t* to = dc->pixels.data() + static_cast<size_t>(y + row) * dc->width + x;
    // The mask drops the unused top bit, keeping the index within the table's 32,768 entries.
    for (int col = firstCol; col < endCol; ++col) to[col] = table[from[col] & 0x7FFF];
  }
  present(dc);
}

// The reference is to the live buffer: later transfers show through it, and it ends with the
// context. A null context gives a shared empty vector and size 0 x 0.
const std::vector<uint32_t>& contextPixels(DeviceContext* dc, int* width, int* height) {
  static const std::vector<uint32_t> none;
  if (width) *width = dc ? dc->width : 0;
  if (height) *height = dc ? dc->height : 0;
  return dc ? dc->pixels : none;
}

void showCursor(bool show) {
  // Recorded even before the video system starts, so cursorShown answers from here and not from
  // SDL.
  g_cursorShown = show;
  if (g_started) SDL_ShowCursor(show ? SDL_ENABLE : SDL_DISABLE);
}

bool cursorShown() { return g_cursorShown; }

void clipCursor(const CursorRect* rect) {
  g_clipped = rect != nullptr;
  if (rect) g_clip = *rect;
  if (!g_started) return;
  // SDL is asked only to hold the mouse inside the window; the rectangle itself is just remembered
  // for cursorClip.
  for (auto& w : g_windows) SDL_SetWindowGrab(w->sdl, rect ? SDL_TRUE : SDL_FALSE);
}

bool cursorClip(CursorRect* out) {
  // Without a clip the caller's rectangle is left untouched.
  if (g_clipped && out) *out = g_clip;
  return g_clipped;
}

void setCursorPos(int x, int y) {
  // The position is relative to the oldest window's client area, not to the screen.
  if (g_started && !g_windows.empty()) SDL_WarpMouseInWindow(g_windows.front()->sdl, x, y);
}

}  // namespace plat
