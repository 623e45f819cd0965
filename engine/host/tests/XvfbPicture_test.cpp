// The runner's window on a real X server (Xvfb): what the window shows is the
// engine's frame, the demo landscape lit in its texture colours. The frame the
// screenshot key saves goes through a memory context and is compared with the
// window's dump at the screen's 5:5:5 precision.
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
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "platform/Platform.h"
#include "platform/window/Window.h"
#include "testsupport/TestSupport.h"
#include "XvfbRun.h"

extern char** environ;
namespace fs = std::filesystem;

namespace {

using namespace xvfbtest;

uint16_t to555(uint32_t rgb) {
  return uint16_t(((rgb >> 19) & 0x1F) << 10 | ((rgb >> 11) & 0x1F) << 5 | ((rgb >> 3) & 0x1F));
}

// The saved frame, drawn into a memory context as the host presents it.
Picture throughMemoryContext(const Picture& frame) {
  std::vector<uint16_t> pixels(frame.rgb.size());
  std::transform(frame.rgb.begin(), frame.rgb.end(), pixels.begin(), to555);
  plat::DeviceContext* dc = plat::createMemoryDC(frame.width, frame.height);
  plat::setBitsToDevice(dc, 0, 0, frame.width, frame.height, pixels.data());
  Picture out;
  out.rgb = plat::contextPixels(dc, &out.width, &out.height);
  plat::deleteMemoryDC(dc);
  return out;
}

TEST(XvfbPicture, WindowShowsTheLitLandscapeAsTheFrameHasIt) {
  ASSERT_NE(std::getenv("DISPLAY"), nullptr) << "runs under xvfb-run";
  testsupport::ScratchDir dir("xvfb_picture");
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
  ASSERT_FALSE(window.empty());
  // The window is black while the game loads; the screenshot is of a drawn frame.
  ASSERT_TRUE(waitForDrawnFrame(window, dir, 60)) << testsupport::readFile(log);
  auto press = [&](const std::string& keys) { pressKey(window, keys, work, log); };
  for (int i = 0; i < 10 && !fs::exists(dir.file("stst000.bmp")); ++i) press("F12");
  ASSERT_EQ(run({"/usr/bin/xwd", "-id", window, "-silent", "-out", dir.file("window.xwd")}, work, log), 0)
      << testsupport::readFile(log);
  EXPECT_EQ(quitGame(runner, window, work, log), 0) << testsupport::readFile(log);
  unsetenv("BRANNOCH_REGISTRY");

  const Picture shown = readXwd(dir.file("window.xwd"));
  ASSERT_EQ(shown.width, 640) << "client area";
  ASSERT_EQ(shown.height, 480);
  const Picture frame = readBmp(dir.file("stst000.bmp"));
  ASSERT_EQ(frame.width, 640) << "no screenshot\n" << testsupport::readFile(log);
  ASSERT_EQ(frame.height, 480);
  const Picture drawn = throughMemoryContext(frame);
  ASSERT_EQ(drawn.rgb.size(), shown.rgb.size());

  size_t same = 0, white = 0;
  std::set<uint16_t> colours;
  for (size_t i = 0; i < shown.rgb.size(); ++i) {
    same += to555(drawn.rgb[i]) == to555(shown.rgb[i]);
    white += to555(shown.rgb[i]) == 0x7FFF;
    colours.insert(to555(shown.rgb[i]));
  }
  EXPECT_GE(double(same), 0.95 * double(shown.rgb.size())) << same << " of " << shown.rgb.size();
  // The landscape shows in its texture colours: many shades, the ground not
  // burnt out to white.
  EXPECT_GT(colours.size(), 32u);
  EXPECT_LT(double(white), 0.10 * double(shown.rgb.size())) << white << " white pixels";
}

}  // namespace
