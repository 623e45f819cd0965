/*
 * Feeds hand-made SDL events into SDL's own queue and checks which window messages come out, so
 * SDL's queue, the translation and the dispatch are tested together. The fixture opens one window
 * whose procedure records what it gets; a test pushes events, runs the message loop until it is
 * empty, then reads the record and the global key state. Device contexts and the cursor are tested
 * without the fixture, through their own functions.
 */
#include <SDL.h>
#include <gtest/gtest.h>

#include <vector>

#include "platform/Platform.h"
#include "platform/window/Window.h"

namespace {

struct Seen {
  uint32_t message;
  uintptr_t wParam;
  intptr_t lParam;
};

class WindowTest : public ::testing::Test {
 protected:
  std::vector<Seen> seen;
  plat::Window* window = nullptr;
  void SetUp() override {
    ASSERT_TRUE(plat::windowSystemStart());
    window = plat::createWindow("Brannoch", 64, 48, false,
                                [this](plat::Window*, uint32_t m, uintptr_t w, intptr_t l) { seen.push_back({m, w, l}); });
    ASSERT_NE(window, nullptr);
    plat::Message drop;
    // Peeking also pumps SDL, so events caused by creating the window are taken out here
    // undispatched. Otherwise they could be counted among a test's own messages.
    while (plat::peekMessage(&drop)) {
    }
    seen.clear();
  }
  // Destruction calls the procedure once more, which appends to `seen`; that works because the
  // fixture's members outlive TearDown. A null window, left by a failed SetUp, is ignored.
  void TearDown() override { plat::destroyWindow(window); }
  // The event's window id stays 0, which matches no window, so the translation falls back to the
  // oldest one: the fixture's.
  void pushKey(SDL_Keycode key, bool down) {
    SDL_Event e{};
    e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    e.key.keysym.sym = key;
    SDL_PushEvent(&e);
  }
  void pushButton(uint8_t button, bool down, int x, int y) {
    SDL_Event e{};
    e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
    e.button.button = button;
    e.button.x = x;
    e.button.y = y;
    SDL_PushEvent(&e);
  }
  void pushMotion(int x, int y) {
    SDL_Event e{};
    e.type = SDL_MOUSEMOTION;
    e.motion.x = x;
    e.motion.y = y;
    SDL_PushEvent(&e);
  }
  // The first peek translates the whole SDL queue, so messages arrive in the order the events were
  // pushed.
  void dispatchAll() {
    plat::Message m;
    while (plat::peekMessage(&m)) plat::dispatchMessage(m);
  }
};

TEST_F(WindowTest, KeysArriveAsVirtualKeyCodesAndSetTheKeyState) {
  struct Case {
    SDL_Keycode key;
    int message;            // wParam of WM_KEYDOWN
    std::vector<int> down;  // key-state entries with bit 7
  };
  // A modifier shows up twice in the key state but once as a message: left control sets entries
  // 0x11 and 0xA2, while wParam carries only 0x11.
  for (const Case& c : {Case{SDLK_LCTRL, 0x11, {0x11, 0xA2}}, Case{SDLK_RSHIFT, 0x10, {0x10, 0xA1}},
                        Case{SDLK_a, 'A', {'A'}}, Case{SDLK_F5, 0x74, {0x74}}, Case{SDLK_ESCAPE, 0x1B, {0x1B}},
                        Case{SDLK_KP_7, 0x67, {0x67}}, Case{SDLK_LEFT, 0x25, {0x25}}}) {
    SCOPED_TRACE(c.message);
    seen.clear();
    pushKey(c.key, true);
    dispatchAll();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].message, plat::WM_KEYDOWN);
    EXPECT_EQ(seen[0].wParam, static_cast<uintptr_t>(c.message));
    for (int vk : c.down) EXPECT_EQ(plat::keyState()[vk] & 0x80, 0x80) << vk;
    pushKey(c.key, false);
    dispatchAll();
    for (int vk : c.down) EXPECT_EQ(plat::keyState()[vk], 0) << vk;
  }
}

TEST_F(WindowTest, GenericModifierStaysDownWhileEitherSideIs) {
  plat::setKeyDown(plat::kVkLControl, true);
  plat::setKeyDown(plat::kVkRControl, true);
  // One side is released while the other is held, so the generic entry must stay at 0x80 until the
  // right key goes up too.
  plat::setKeyDown(plat::kVkLControl, false);
  EXPECT_EQ(plat::keyState()[plat::kVkControl], 0x80);
  plat::setKeyDown(plat::kVkRControl, false);
  EXPECT_EQ(plat::keyState()[plat::kVkControl], 0);
}

TEST_F(WindowTest, MouseMessagesCarryClientCoordinatesAndHeldButtons) {
  pushButton(SDL_BUTTON_RIGHT, true, 10, 20);
  pushMotion(11, 21);
  pushButton(SDL_BUTTON_LEFT, true, 11, 21);
  pushMotion(12, 22);
  pushButton(SDL_BUTTON_RIGHT, false, 12, 22);
  pushButton(SDL_BUTTON_LEFT, false, 12, 22);
  dispatchAll();
  ASSERT_EQ(seen.size(), 6u);
  EXPECT_EQ(seen[0].message, plat::WM_RBUTTONDOWN);
  EXPECT_EQ(plat::lowWord(seen[0].lParam), 10);
  EXPECT_EQ(plat::highWord(seen[0].lParam), 20);
  EXPECT_EQ(seen[1].message, plat::WM_MOUSEMOVE);
  EXPECT_EQ(seen[1].wParam, plat::MK_RBUTTON);
  EXPECT_EQ(seen[2].message, plat::WM_LBUTTONDOWN);
  // Right went down first and left second, so the second move reports 2 | 1 = 3, where the first
  // reported 2.
  EXPECT_EQ(seen[3].wParam, plat::MK_RBUTTON | plat::MK_LBUTTON);
  EXPECT_EQ(seen[4].message, plat::WM_RBUTTONUP);
  EXPECT_EQ(seen[5].message, plat::WM_LBUTTONUP);
  EXPECT_EQ(plat::keyState()[plat::kVkLButton], 0);
}

TEST_F(WindowTest, DestroyReachesTheProcedureBeforeItReturnsAndQuitEndsTheLoop) {
  plat::Window* other = plat::createWindow("x", 8, 8, true, [this](plat::Window*, uint32_t m, uintptr_t, intptr_t) {
    seen.push_back({m, 0, 0});
    // The quit request is kept apart from the queued messages, so it survives the removal of this
    // window's messages.
    if (m == plat::WM_DESTROY) plat::postQuitMessage(7);
  });
  ASSERT_NE(other, nullptr);
  plat::destroyWindow(other);
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].message, plat::WM_DESTROY);
  EXPECT_FALSE(plat::windowExists(other));
  plat::Message m;
  ASSERT_TRUE(plat::peekMessage(&m));
  EXPECT_EQ(m.message, plat::WM_QUIT);
  EXPECT_EQ(m.wParam, 7u);
}

TEST(DeviceContext, MemoryContextTakesFramesClippedAndConvertedFrom555) {
  plat::DeviceContext* dc = plat::createMemoryDC(4, 3);
  ASSERT_NE(dc, nullptr);
  // Full red, green, blue and white in 5:5:5, so each channel's place can be told from the result.
  const uint16_t frame[2 * 2] = {0x7C00, 0x03E0, 0x001F, 0x7FFF};
  plat::setBitsToDevice(dc, 3, 2, 2, 2, frame);  // only its first pixel lies inside
  int w = 0, h = 0;
  const auto& px = plat::contextPixels(dc, &w, &h);
  EXPECT_EQ(w, 4);
  EXPECT_EQ(h, 3);
  // Row 2, column 3 of a context 4 wide is index 11, the last pixel.
  EXPECT_EQ(px[2 * 4 + 3], 0xFF0000u);
  EXPECT_EQ(px[0], 0u);
  // `px` refers to the context's own storage, so this second copy is visible through it without
  // asking again.
  plat::setBitsToDevice(dc, 0, 0, 2, 2, frame);
  EXPECT_EQ(px[1], 0x00FF00u);
  EXPECT_EQ(px[4], 0x0000FFu);
  EXPECT_EQ(px[5], 0xFFFFFFu);
  // Each channel of 0x4210 is 16, and 16 << 3 | 16 >> 2 = 132 = 0x84.
  EXPECT_EQ(plat::colour555To888(0x4210), 0x848484u);
  plat::deleteMemoryDC(dc);
  EXPECT_EQ(plat::createMemoryDC(0, 5), nullptr);
}

TEST(Cursor, ShowClipAndRemove) {
  plat::showCursor(false);
  EXPECT_FALSE(plat::cursorShown());
  const plat::CursorRect r{319, 239, 320, 240};
  plat::clipCursor(&r);
  plat::CursorRect got{};
  ASSERT_TRUE(plat::cursorClip(&got));
  EXPECT_EQ(got.left, 319);
  EXPECT_EQ(got.bottom, 240);
  plat::clipCursor(nullptr);
  EXPECT_FALSE(plat::cursorClip(&got));
  // Cursor state is global to the process, so the test puts back what it changed.
  plat::showCursor(true);
}

}  // namespace
