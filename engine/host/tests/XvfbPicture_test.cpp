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

#include "devtools/demodata/EngineDataWriter.h"
#include "devtools/demodata/ScapeWriter.h"
#include "devtools/demodata/TextureLibWriter.h"
#include "platform/Platform.h"
#include "platform/window/Window.h"
#include "testsupport/TestSupport.h"

extern char** environ;
namespace fs = std::filesystem;

namespace {

pid_t spawnIn(const std::vector<std::string>& args, const std::string& folder, const std::string& output) {
  std::vector<char*> argv;
  for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, output.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
  posix_spawn_file_actions_addopen(&actions, 2, output.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
  posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
  pid_t pid = 0;
  if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) pid = -1;
  posix_spawn_file_actions_destroy(&actions);
  return pid;
}

int run(const std::vector<std::string>& args, const std::string& folder, const std::string& output) {
  const pid_t pid = spawnIn(args, folder, output);
  if (pid < 0) return -1;
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Waits for a child to end; -2 when it is still running after the time.
int waitFor(pid_t pid, int seconds) {
  for (int i = 0; i <= seconds * 10; ++i) {
    int status = 0;
    if (waitpid(pid, &status, WNOHANG) == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  return -2;
}

struct Picture {
  int width = 0, height = 0;
  std::vector<uint32_t> rgb;  // 0xRRGGBB, top row first
};

uint32_t be32(const std::string& s, size_t at) {
  return uint32_t(uint8_t(s[at])) << 24 | uint32_t(uint8_t(s[at + 1])) << 16 | uint32_t(uint8_t(s[at + 2])) << 8 |
         uint8_t(s[at + 3]);
}
uint32_t le32(const std::string& s, size_t at) {
  return uint8_t(s[at]) | uint32_t(uint8_t(s[at + 1])) << 8 | uint32_t(uint8_t(s[at + 2])) << 16 |
         uint32_t(uint8_t(s[at + 3])) << 24;
}

// A 24-bit BMP, bottom row first.
Picture readBmp(const std::string& file) {
  Picture p;
  const std::string s = testsupport::readFile(file);
  if (s.size() < 54 || s[0] != 'B') return p;
  const auto w = int32_t(le32(s, 18)), h = int32_t(le32(s, 22));
  const size_t offset = le32(s, 10), row = (3 * size_t(std::abs(w)) + 3) & ~size_t{3};
  if (w <= 0 || h == 0 || offset + row * size_t(std::abs(h)) > s.size()) return p;
  p.width = w, p.height = std::abs(h);
  p.rgb.resize(size_t(p.width) * p.height);
  for (int y = 0; y < p.height; ++y) {
    const size_t at = offset + row * size_t(h > 0 ? p.height - 1 - y : y);
    for (int x = 0; x < p.width; ++x) {
      const uint8_t* px = reinterpret_cast<const uint8_t*>(s.data() + at + 3 * size_t(x));
      p.rgb[size_t(y) * p.width + x] = uint32_t(px[2]) << 16 | uint32_t(px[1]) << 8 | px[0];
    }
  }
  return p;
}

// An xwd window dump of 32 bits a pixel (the header's fields are big-endian).
Picture readXwd(const std::string& file) {
  Picture p;
  const std::string s = testsupport::readFile(file);
  if (s.size() < 100) return p;
  const uint32_t headerSize = be32(s, 0), width = be32(s, 16), height = be32(s, 20), byteOrder = be32(s, 28);
  const uint32_t bitsPerPixel = be32(s, 44), bytesPerLine = be32(s, 48), colours = be32(s, 76);
  const size_t offset = headerSize + size_t(colours) * 12;
  if (bitsPerPixel != 32 || offset + size_t(bytesPerLine) * height > s.size()) return p;
  p.width = int(width), p.height = int(height);
  p.rgb.resize(size_t(width) * height);
  for (uint32_t y = 0; y < height; ++y)
    for (uint32_t x = 0; x < width; ++x) {
      const size_t at = offset + size_t(y) * bytesPerLine + 4 * size_t(x);
      p.rgb[size_t(y) * width + x] = (byteOrder ? be32(s, at) : le32(s, at)) & 0xFFFFFF;
    }
  return p;
}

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
  auto press = [&](const std::string& keys) {
    run({"/usr/bin/xdotool", "keydown", "--window", window, keys}, work, log);
    std::this_thread::sleep_for(std::chrono::milliseconds(400));
    run({"/usr/bin/xdotool", "keyup", "--window", window, keys}, work, log);
    std::this_thread::sleep_for(std::chrono::milliseconds(400));
  };
  for (int i = 0; i < 10 && !fs::exists(dir.file("stst000.bmp")); ++i) press("F12");
  ASSERT_EQ(run({"/usr/bin/xwd", "-id", window, "-silent", "-out", dir.file("window.xwd")}, work, log), 0)
      << testsupport::readFile(log);
  press("ctrl+Escape");
  int code = waitFor(runner, 30);
  if (code == -2) {
    kill(runner, SIGKILL);
    waitpid(runner, nullptr, 0);
  }
  EXPECT_EQ(code, 0) << testsupport::readFile(log);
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
