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

#include "devtools/demodata/EngineDataWriter.h"
#include "devtools/demodata/ScapeWriter.h"
#include "devtools/demodata/TextureLibWriter.h"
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
  fs::copy(testsupport::demoDataDir() / "target", game, fs::copy_options::recursive);
  fs::copy(testsupport::demoDataDir() / "source" / "UnitData", game / "UnitData", fs::copy_options::recursive);
  ASSERT_TRUE(writeEngineData(game.string()));
  fs::create_directories(game / "SCENARIO" / "SCAPES");
  ASSERT_TRUE(writeScapeFiles((game / "SCENARIO" / "SCAPES").string(), "Demo", makeDemoScape()));
  fs::create_directories(game / "TEXTURE");
  ASSERT_TRUE(makeDemoTextureLib().write((game / "TEXTURE" / "Normandy1.tlb").string()));
  fs::create_directories(game / "DATA" / "MISC");
  ASSERT_EQ(run({BR_MAKEFONTS, (game / "DATA" / "MISC").string()}, dir.path().string(), dir.file("fonts.txt")), 0);
  setenv("BRANNOCH_REGISTRY", dir.file("registry.ini").c_str(), 1);
  plat::registryWrite(plat::kInstallKey, "Target", game.c_str());
  plat::registryWrite(plat::kInstallKey, "Source", game.c_str());
  unsetenv("FIELDTEST_OPTIONS");
  unsetenv("FIELDTEST_LOG");
  setenv("SDL_VIDEODRIVER", "x11", 1);
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  const std::string log = dir.file("output.txt");
  const std::string work = dir.path().string();

  const pid_t runner = spawnIn({plat::programDir() + "fieldtest", "Demo", "-german", "-VariationA", "-Normandy",
                                "-single"}, work, log);
  ASSERT_GT(runner, 0);
  // The runner's first window gives way to the game's: wait until one stays.
  auto findWindow = [&] {
    fs::remove(dir.file("window.txt"));
    run({"/usr/bin/xdotool", "search", "--sync", "--name", "Brannoch"}, work, dir.file("window.txt"));
    std::string id = testsupport::readFile(dir.file("window.txt"));
    return id.substr(0, id.find('\n'));
  };
  std::string window = findWindow();
  for (int stable = 0, i = 0; stable < 4 && i < 60; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    ASSERT_EQ(waitFor(runner, 0), -2) << "the runner ended early\n" << testsupport::readFile(log);
    const std::string now = findWindow();
    stable = now == window ? stable + 1 : 0;
    window = now;
  }
  ASSERT_FALSE(window.empty());
  run({"/usr/bin/xdotool", "windowfocus", "--sync", window}, work, log);

  // The key is held over a few frames, as a player's press is.
  auto press = [&](const std::string& keys) {
    run({"/usr/bin/xdotool", "keydown", "--window", window, keys}, work, log);
    std::this_thread::sleep_for(std::chrono::milliseconds(400));
    run({"/usr/bin/xdotool", "keyup", "--window", window, keys}, work, log);
    std::this_thread::sleep_for(std::chrono::milliseconds(400));
  };
  press("Escape");  // the game menu opens over the view
  for (int i = 0; i < 10 && !fs::exists(dir.file("stst000.bmp")); ++i) press("F12");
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

  press("ctrl+Escape");
  int code = waitFor(runner, 30);
  if (code == -2) {
    kill(runner, SIGKILL);
    waitpid(runner, nullptr, 0);
  }
  EXPECT_EQ(code, 0) << testsupport::readFile(log);
  const std::string menu = (game / "DATA" / "BR_MENUSYSTEM.INI").string();
  char value[16] = {};
  plat::iniGetString("MenuSystem", "Leaves_Ok", "", value, sizeof value, menu.c_str());
  EXPECT_STREQ(value, "1");
  plat::iniGetString("MenuSystem", "Skip", "", value, sizeof value, menu.c_str());
  EXPECT_STREQ(value, "YES");
  unsetenv("BRANNOCH_REGISTRY");
}

}  // namespace
