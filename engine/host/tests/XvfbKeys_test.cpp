// The runner on a real X server (Xvfb): keys pressed with xdotool reach the
// demo layout's bindings. The screenshot key writes the frame as it shows in
// the window, and Ctrl+Esc leaves the game with the menu system's keys set.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "platform/Platform.h"
#include "testsupport/TestSupport.h"
#include "XvfbRun.h"

extern char** environ;
namespace fs = std::filesystem;

namespace {

using namespace xvfbtest;

bool near(uint32_t a, uint32_t b) {
  for (int shift : {0, 8, 16})
    if (std::abs(int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF)) > 8) return false;
  return true;
}

TEST(XvfbKeys, ScreenshotKeyAndExitKeyReachTheRunningGame) {
  ASSERT_NE(std::getenv("DISPLAY"), nullptr) << "runs under xvfb-run";
  testsupport::ScratchDir dir("xvfb_keys");
  const fs::path game = dir.path() / "game";
  ASSERT_EQ(installDemoGame(dir, game, BR_MAKEFONTS), "");
  const std::string log = dir.file("output.txt");
  const std::string work = dir.path().string();

  const pid_t runner = spawnIn({plat::programDir() + "fieldtest", "Demo", "-german", "-VariationA", "-Normandy",
                                "-single"}, work, log);
  ASSERT_GT(runner, 0);
  bool ended = false;
  const std::string window = stableGameWindow(runner, dir, log, &ended);
  ASSERT_FALSE(ended) << "the runner ended early\n" << testsupport::readFile(log);
  ASSERT_FALSE(window.empty()) << "no window, or it was replaced";
  // Keys pressed while the game still loads would be lost with the black frame.
  ASSERT_TRUE(waitForDrawnFrame(window, dir, 60)) << testsupport::readFile(log);

  auto press = [&](const std::string& keys) { pressKey(window, keys, work, log); };
  press("Escape");  // the game menu opens over the view
  for (int i = 0; i < 10 && !fs::exists(dir.file("stst000.bmp")); ++i) press("F12");
  // Frames have been drawn by now, and the window is still the one first shown.
  ASSERT_EQ(findGameWindow(dir), window);
  ASSERT_EQ(run({"/usr/bin/xwd", "-id", window, "-silent", "-out", dir.file("window.xwd")}, work, log), 0)
      << testsupport::readFile(log);
  const Picture shot = readBmp(dir.file("stst000.bmp")), shown = readXwd(dir.file("window.xwd"));
  ASSERT_GT(shot.width, 0) << "no screenshot\n" << testsupport::readFile(log);
  ASSERT_GT(shown.width, 0);
  ASSERT_EQ(shot.width, shown.width);
  ASSERT_EQ(shot.height, shown.height);
  size_t same = 0;
  for (size_t i = 0; i < shot.rgb.size(); ++i) same += near(shot.rgb[i], shown.rgb[i]);
  EXPECT_GE(double(same), 0.95 * double(shot.rgb.size()));
  // The menu's frame and texts show: the picture is not one flat colour.
  const auto flat = std::count(shot.rgb.begin(), shot.rgb.end(), shot.rgb[shot.rgb.size() / 2]);
  EXPECT_LT(double(flat), 0.99 * double(shot.rgb.size()));

  EXPECT_EQ(quitGame(runner, window, work, log), 0) << testsupport::readFile(log);
  const std::string menu = (game / "DATA" / "BR_MENUSYSTEM.INI").string();
  char value[16] = {};
  plat::iniGetString("MenuSystem", "Leaves_Ok", "", value, sizeof value, menu.c_str());
  EXPECT_STREQ(value, "1");
  plat::iniGetString("MenuSystem", "Skip", "", value, sizeof value, menu.c_str());
  EXPECT_STREQ(value, "YES");
  unsetenv("BRANNOCH_REGISTRY");
}

}  // namespace
