/*
 * Drives the joystick and mouse polling through SDL's virtual stick and pushed mouse events. A
 * test sets axes, buttons or events, calls frame() to poll once, then reads the result from
 * engineHost.input, from the axis functions or from the force library's call log. The input array,
 * the joystick state and that log are globals, so SetUp prepares them before vxInitJoystick and
 * TearDown releases the engine's side before the device is detached.
 */
#include "engine/host/Joystick.h"

#include <gtest/gtest.h>

#include <SDL.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "engine/host/EngineHost.h"
#include "ext/forcelib/forcelib.h"

namespace {

// SDL's virtual joystick: 4 axes, 32 buttons, one hat. It has no haptic
// device, so force feedback is assumed and read back from the library's log.
struct JoystickFixture : ::testing::Test {
  int device = -1;
  SDL_Joystick* stick = nullptr;
  void SetUp() override {
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_JOYSTICK | SDL_INIT_EVENTS), 0) << SDL_GetError();
    device = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, 4, 32, 1);
    ASSERT_GE(device, 0) << SDL_GetError();
    // The test keeps its own handle because the SetVirtual calls need one; TearDown closes it
    // apart from what vxReleaseJoystick does.
    stick = SDL_JoystickOpen(device);
    ASSERT_NE(stick, nullptr);
    engineHost.options.forceFeedback = 1;
    engineHost.options.maxForce = 80;
    engineHost.options.sensitivity = 50;
    std::memset(engineHost.input, 0, sizeof engineHost.input);
    // The log is emptied before the start, so the first test can compare the whole list of
    // start-up calls, order included.
    ff::clearCallLog();
    ff::assumeForceFeedback(true);
    vxInitJoystick();
  }
  void TearDown() override {
    vxReleaseJoystick();
    ff::assumeForceFeedback(false);
    if (stick) SDL_JoystickClose(stick);
    SDL_JoystickDetachVirtual(device);
    SDL_QuitSubSystem(SDL_INIT_JOYSTICK | SDL_INIT_EVENTS);
  }
  // Clearing the array first means that a code found set afterwards was set by this one poll.
  void frame() {
    std::memset(engineHost.input, 0, sizeof engineHost.input);
    vxPollJoystick();
  }
  std::vector<int> codesDown() const {
    std::vector<int> out;
    // Codes below 256 are left out because keyboard keys use them; bit 0x80 marks a code as down.
    for (int c = 256; c < kInputCodes; ++c)
      if (engineHost.input[c] & 0x80) out.push_back(c);
    return out;
  }
  static void mouseButton(Uint8 button, bool down) {
    SDL_Event e{};
    e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
    e.button.button = button;
    SDL_PushEvent(&e);
  }
};

TEST_F(JoystickFixture, StartOpensTheStickAndItsForces) {
  EXPECT_EQ(joystick.joystickOpen, 1);
  EXPECT_EQ(joystick.forceOn, 1);
  EXPECT_EQ(joystick.joystickAxes, 4);
  EXPECT_EQ(joystick.mouseAxes, 3);
  EXPECT_EQ(ff::callLog(), (std::vector<std::string>{"InitJoystick(1000, 10, 1)", "StartAutocenterForce()",
                                                      "LinearForce(0.0, -1.0, 0.0)", "LinearForce(90.0, -1.0, 0.0)",
                                                      "SetJoystickModifier(80)"}));
  // Each frame re-centres the stick from its axes (0..1000 each, the middle at rest).
  frame();
  EXPECT_EQ(ff::callLog().back(), "Autocenter(1, 500, 500, 1000, 40)");
  vxPeriodForce(0.5f);
  EXPECT_EQ(ff::callLog().back(), "PeriodForce(90.0, 1.0, 20.0, 0.01)");
  vxLinearForce(-1.0f);
  EXPECT_EQ(ff::callLog().back(), "LinearForce(-180.0, 1.5, 50.0)");
}

TEST_F(JoystickFixture, AxesReadThroughModesAndTheDeadZone) {
  struct Reading {
    Sint16 raw;
    int mode;
    int32_t value;
  } readings[] = {{0, 0, 0},       {0, 1, 0x4000},       {0, 2, 0x4000},  {-32768, 1, 0},
                  {32767, 1, 0x7FFF}, {-32768, 2, 0x8000}, {32767, 2, 0},  {0x1000, 0, 0x1000}};
  // Mode 0 gives the raw value, mode 1 fits (raw + 32768) / 2 and mode 2 fits (32768 - raw) / 2.
  // For raw 32767 these are 32767, 65535 / 2 = 0x7FFF and 1 / 2 = 0.
  for (const Reading& r : readings) {
    ASSERT_EQ(SDL_JoystickSetVirtualAxis(stick, 1, r.raw), 0);
    frame();
    EXPECT_EQ(vxAxisReading(kCodeJoystickAxis + 1, r.mode), r.value) << r.raw << " mode " << r.mode;
  }
  struct Case {
    Sint16 raw;
    int mode, deadZone;
    int32_t value;
  } cases[] = {
      {0x4000, 0, 50, 0},       {-0x4000, 0, 50, 0},      {32767, 0, 50, 24902},
      {-32768, 0, 50, -24903},  {0x4001, 0, 50, 1},       {32767, 0, 0, 0x8000},  // clamped
      {0, 1, 50, 0},            {0x1000, 0, 0, 0x1000 * 102 / 100},
  };
  // A dead zone of 50 swallows readings up to 16384 either way, and the rest is scaled by (102 +
  // dead zone) / 100 with the fraction dropped. Raw 32767 gives 16383 * 152 / 100 = 24902. In mode
  // 1 a stick at rest reads 0x4000, which is just inside the zone, hence 0.
  for (const Case& c : cases) {
    ASSERT_EQ(SDL_JoystickSetVirtualAxis(stick, 1, c.raw), 0);
    frame();
    EXPECT_EQ(vxInputAxis(kCodeJoystickAxis + 1, c.mode, c.deadZone), c.value) << c.raw << " mode " << c.mode;
  }
  // Axis 1 still stands at 0x1000 from the last case and the dead zone is 0, so this 0 comes from
  // the code 300 and not from a resting stick.
  EXPECT_EQ(vxInputAxis(300, 0, 0), 0);
}

TEST_F(JoystickFixture, ButtonsHatAndAxesSetTheirCodes) {
  SDL_JoystickSetVirtualButton(stick, 0, 1);
  SDL_JoystickSetVirtualButton(stick, 8, 1);   // VDI_JB9
  SDL_JoystickSetVirtualButton(stick, 31, 1);
  SDL_JoystickSetVirtualHat(stick, 0, SDL_HAT_LEFT);
  frame();
  // Button 0 has code 260 and hat left 268 + 6. Button 8 continues at 283, after the axis codes,
  // so button 31 is 283 + 23 = 306. Codes 276 to 282 match the four stick and three mouse axes in
  // number and stay set even at rest, as the second list shows.
  EXPECT_EQ(codesDown(), (std::vector<int>{260, 268 + 6, 276, 277, 278, 279, 280, 281, 282, 283, 306}));
  SDL_JoystickSetVirtualButton(stick, 0, 0);
  SDL_JoystickSetVirtualButton(stick, 8, 0);
  SDL_JoystickSetVirtualButton(stick, 31, 0);
  SDL_JoystickSetVirtualHat(stick, 0, SDL_HAT_CENTERED);
  frame();
  EXPECT_EQ(codesDown(), (std::vector<int>{276, 277, 278, 279, 280, 281, 282}));
}

TEST_F(JoystickFixture, AClickComesInTheReleaseFrame) {
  mouseButton(SDL_BUTTON_LEFT, true);
  frame();
  EXPECT_FALSE(engineHost.input[256] & 0x80);
  mouseButton(SDL_BUTTON_RIGHT, true);
  frame();
  EXPECT_FALSE(engineHost.input[256] & 0x80);
  EXPECT_EQ(vxMouseRightPressed(), 1);
  EXPECT_EQ(vxMouseRightDown(), 1);
  mouseButton(SDL_BUTTON_LEFT, false);
  mouseButton(SDL_BUTTON_RIGHT, false);
  frame();
  EXPECT_TRUE(engineHost.input[256] & 0x80);
  EXPECT_TRUE(engineHost.input[257] & 0x80);
  EXPECT_EQ(vxMouseRightReleased(), 1);
  frame();
  EXPECT_FALSE(engineHost.input[256] & 0x80);
}

TEST_F(JoystickFixture, MouseMotionScalesBySensitivity) {
  SDL_Event e{};
  e.type = SDL_MOUSEMOTION;
  // Ten counts at 256 each make 2560 and -3 counts make -768; mode 1 turns the latter into 768.
  e.motion.xrel = 10;
  e.motion.yrel = -3;
  SDL_PushEvent(&e);
  frame();
  EXPECT_EQ(vxInputAxis(kCodeMouseAxis, 0, 50), 2560);  // 256 per count at sensitivity 50, no dead zone
  EXPECT_EQ(vxInputAxis(kCodeMouseAxis + 1, 0, 50), -768);
  EXPECT_EQ(vxInputAxis(kCodeMouseAxis + 1, 1, 50), 768);
  frame();
  EXPECT_EQ(vxInputAxis(kCodeMouseAxis, 0, 50), 0);  // motion is per frame
}

TEST_F(JoystickFixture, JoltsRestartOnlyOnAFlipOrALargeChange) {
  ff::clearCallLog();
  struct Step {
    float pitch;
    bool restarted;
  } steps[] = {
      {0.01f, true},    // dp 0.05: magnitude 25 toward 180, a new direction
      {0.025f, false},  // dp 0.075: 37, a change of 12 from 25
      {0.045f, true},   // dp 0.1: 50, a change of 25
      {0.035f, true},   // dp -0.05: the direction flips to 0
      {0.03f, false},   // dp -0.025: 12, a change of 13
  };
  // Only the pitch moves; the roll's effects (direction 90 or 270) are not counted.
  int restarts = 0;
  // The new magnitude is compared with the last one that was started, not with the last one
  // computed. Step 2 has 50 against the started 25, a change of 25; against the skipped 37 it
  // would be just 13, which step 4 shows is too little to restart.
  for (size_t i = 0; i < std::size(steps); ++i) {
    const size_t before = ff::callLog().size();
    vxTerrainJolt(steps[i].pitch, 0);
    int pitchStarts = 0;
    for (size_t k = before; k < ff::callLog().size(); ++k)
      pitchStarts += ff::callLog()[k].rfind("LinearForce(180.0", 0) == 0 || ff::callLog()[k].rfind("LinearForce(0.0", 0) == 0;
    EXPECT_EQ(pitchStarts > 0, steps[i].restarted) << "step " << i;
    restarts += pitchStarts;
  }
  EXPECT_EQ(restarts, 3);
}

TEST_F(JoystickFixture, FailedStartLeavesTheInputLibraryAlone) {
  vxReleaseJoystick();
  joystick.inputReady = 0;
  // 77 is a marker: a poll that read the mouse would overwrite dx. The empty code list says the
  // same, since a working poll sets the axis codes even at rest.
  joystick.dx = 77;
  frame();
  EXPECT_EQ(joystick.dx, 77);
  EXPECT_TRUE(codesDown().empty());
}

}  // namespace
