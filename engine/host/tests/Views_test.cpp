// Views and crew positions: the sights' cursor capture, the outside views'
// heading offsets, the sight zoom's resize and step limit.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/EngineState.h"
#include "engine/host/EngineHost.h"
#include "engine/host/HostNeighbours.h"
#include "engine/host/Views.h"
#include "engine/pipeline/ShotTrace.h"

namespace {

// The fakes write cursor and listener calls into one list of strings, so a test can compare their
// order as well as their arguments. Resizes go into a list of their own.
class ViewsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    engineHost = EngineHostState{};
    engineScenario = EngineScenarioState{};
    vxClearHostNeighbours();
    // Views are reset before the fakes go in, so nothing the reset does can end up in the recorded
    // calls.
    vxResetViews();
    viewNeighbours = ViewNeighbours{};
    viewNeighbours.showCursor = [this](bool v) { calls.push_back(v ? "show" : "hide"); };
    // A null rectangle stands for releasing the cursor.
    viewNeighbours.clipCursor = [this](const int32_t* r) {
      calls.push_back(r ? "clip " + std::to_string(r[0]) + " " + std::to_string(r[1]) + " " + std::to_string(r[2]) +
                              " " + std::to_string(r[3])
                        : std::string("unclip"));
    };
    viewNeighbours.moveCursor = [this](int32_t x, int32_t y) {
      calls.push_back("move " + std::to_string(x) + " " + std::to_string(y));
    };
    viewNeighbours.resize = [this](int32_t size, int32_t zoom, float, float, float) {
      resizes.push_back({size, zoom});
    };
    viewNeighbours.turretHeading = [this] { return turret; };
    SoundNeighbours sound;
    sound.changeView = [this](int inside) { calls.push_back("listener " + std::to_string(inside)); };
    vxInstallSoundNeighbours(sound);
    vxSetCaptureRect(640, 480);
  }
  void TearDown() override {
    // The fakes capture this fixture, so they must be gone before it is destroyed.
    viewNeighbours = ViewNeighbours{};
    vxClearHostNeighbours();
  }
  std::vector<std::string> calls;
  std::vector<std::pair<int32_t, int32_t>> resizes;
  int32_t turret = 0x3000;
};

TEST_F(ViewsTest, GunnerSightTwiceEntersEightCapturingThenReturnsToTwoReleasing) {
  vxChangeView(0, 2, 1);
  calls.clear();
  vxChangeView(0, 8, 1);
  EXPECT_EQ(engineScenario.viewType, 8);
  EXPECT_EQ(viewGlobals.captured, 1);
  // The capture rectangle is 640 x 480, and its middle is taken as 640 / 2 - 1 = 319 and 480 / 2 -
  // 1 = 239. The clip is one pixel wide and high, which pins the hidden cursor there.
  EXPECT_EQ(calls, (std::vector<std::string>{"hide", "clip 319 239 320 240", "move 319 239", "listener 1"}));
  calls.clear();
  // Asking for the same view again in mode 1 leaves it for view 2 and releases the cursor.
  vxChangeView(0, 8, 1);
  EXPECT_EQ(engineScenario.viewType, 2);
  EXPECT_EQ(viewGlobals.captureRequested, 0);
  EXPECT_EQ(calls, (std::vector<std::string>{"show", "unclip", "listener 1"}));
}

TEST_F(ViewsTest, OutsideHeadingsAndTheTurretBetweenOrbitAndHatch) {
  struct Case {
    int32_t position, heading;
  } cases[] = {{0, 0}, {1, 0x18000}, {3, 0x10000}, {7, 0x14000}};
  for (const Case& c : cases) {
    vxChangeView(0, 0, 1);  // an inside view resets the offset first
    vxChangeView(c.position, 5, 2);
    EXPECT_EQ(viewGlobals.headingOffset, c.heading) << c.position;
  }
  vxChangeView(0, 0, 1);
  EXPECT_EQ(viewGlobals.headingOffset, 0);
  vxChangeView(3, 5, 2);
  vxChangeView(3, 6, 1);
  // Entering view 6 takes the turret's heading off: 0x10000 - 0x3000 = 0xD000. Going back to view
  // 5 must restore the full 0x10000.
  EXPECT_EQ(viewGlobals.headingOffset, 0x10000 - turret);
  vxChangeView(3, 5, 2);
  EXPECT_EQ(viewGlobals.headingOffset, 0x10000);
  turret = 0x1F000;  // past the turn: wrapped
  vxChangeView(3, 6, 1);
  // 0x10000 - 0x1F000 is -0xF000, which the mask wraps to 0x11000.
  EXPECT_EQ(viewGlobals.headingOffset, (0x10000 - 0x1F000) & 0x1FFFF);
}

TEST_F(ViewsTest, SightZoomResizesOnceAndSetsTheStepLimit) {
  struct Case {
    // The step limit is 156 times the size, for example 80 x 156 = 12480 and 44 x 156 = 6864.
    int32_t detail, level, size, limit;
  } cases[] = {{2, 2, 80, 12480}, {1, 1, 48, 7488}, {0, 2, 44, 6864}};
  for (const Case& c : cases) {
    vxResetViews();
    resizes.clear();
    engineHost.detail = c.detail;
    vxSetSightZoom(c.level);
    // The level is already set, so this second call must not resize again.
    vxSetSightZoom(c.level);
    ASSERT_EQ(resizes.size(), 1u) << c.detail << " " << c.level;
    EXPECT_EQ(resizes[0].first, c.size);
    EXPECT_EQ(vxShotStepLimit, c.limit);
  }
  resizes.clear();
  vxSetSightZoom(7);  // only stored
  EXPECT_TRUE(resizes.empty());
  EXPECT_EQ(viewGlobals.sightZoom, 7);
}

TEST_F(ViewsTest, ToggleInTheBowSightGoesToTwoOnlyForSideZero) {
  struct Case {
    // Starting from level 1, side 0 moves to 2 while side 1 stays where it was.
    int32_t side, after;
  } cases[] = {{0, 2}, {1, 1}};
  for (const Case& c : cases) {
    vxResetViews();
    viewNeighbours.playerSide = [&] { return c.side; };
    vxChangeView(0, 14, 1);
    vxSetSightZoom(1);
    vxToggleSightZoom();
    EXPECT_EQ(viewGlobals.sightZoom, c.after) << c.side;
  }
}

TEST_F(ViewsTest, SameViewAgainInModeZeroOnlyAdvancesTheVariant) {
  vxChangeView(2, 0, 1);
  EXPECT_EQ(viewGlobals.variant, 0);
  // Mode 0 with an unchanged view counts the variant up, once for each of the two calls, and the
  // mode is stored in the current view as its third number.
  vxChangeView(2, 0, 0);
  vxChangeView(2, 0, 0);
  EXPECT_EQ(viewGlobals.variant, 2);
  EXPECT_EQ(viewGlobals.headPathIndex, 40);
  EXPECT_EQ(engineHost.currentView, (ViewTriple{2, 0, 0}));
}

}  // namespace
