// What the tests on a real X server share: programs started in a folder with
// their output kept, the demo game installed and run in a window, and the BMP
// and xwd pictures they leave.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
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

extern char** environ;

namespace xvfbtest {

inline pid_t spawnIn(const std::vector<std::string>& args, const std::string& folder, const std::string& output) {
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

inline int run(const std::vector<std::string>& args, const std::string& folder, const std::string& output) {
  const pid_t pid = spawnIn(args, folder, output);
  if (pid < 0) return -1;
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Waits for a child to end; -2 when it is still running after the time.
inline int waitFor(pid_t pid, int seconds) {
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

inline uint32_t be32(const std::string& s, size_t at) {
  return uint32_t(uint8_t(s[at])) << 24 | uint32_t(uint8_t(s[at + 1])) << 16 | uint32_t(uint8_t(s[at + 2])) << 8 |
         uint8_t(s[at + 3]);
}
inline uint32_t le32(const std::string& s, size_t at) {
  return uint8_t(s[at]) | uint32_t(uint8_t(s[at + 1])) << 8 | uint32_t(uint8_t(s[at + 2])) << 16 |
         uint32_t(uint8_t(s[at + 3])) << 24;
}

// A 24-bit BMP, bottom row first.
inline Picture readBmp(const std::string& file) {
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
inline Picture readXwd(const std::string& file) {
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

// The demo game in `game` below the scratch folder, the registry naming it,
// and the runner's environment for the X server. Empty when done, else why not.
inline std::string installDemoGame(const testsupport::ScratchDir& dir, const std::filesystem::path& game,
                                   const char* makeFonts) {
  namespace fs = std::filesystem;
  fs::copy(testsupport::demoDataDir() / "target", game, fs::copy_options::recursive);
  fs::copy(testsupport::demoDataDir() / "source" / "UnitData", game / "UnitData", fs::copy_options::recursive);
  if (!writeEngineData(game.string())) return "engine data not written";
  fs::create_directories(game / "SCENARIO" / "SCAPES");
  if (!writeScapeFiles((game / "SCENARIO" / "SCAPES").string(), "Demo", makeDemoScape())) return "no landscape";
  fs::create_directories(game / "TEXTURE");
  if (!makeDemoTextureLib().write((game / "TEXTURE" / "Normandy1.tlb").string())) return "no texture library";
  fs::create_directories(game / "DATA" / "MISC");
  if (run({makeFonts, (game / "DATA" / "MISC").string()}, dir.path().string(), dir.file("fonts.txt")) != 0)
    return "no fonts";
  setenv("BRANNOCH_REGISTRY", dir.file("registry.ini").c_str(), 1);
  plat::registryWrite(plat::kInstallKey, "Target", game.c_str());
  plat::registryWrite(plat::kInstallKey, "Source", game.c_str());
  unsetenv("FIELDTEST_OPTIONS");
  unsetenv("FIELDTEST_LOG");
  setenv("SDL_VIDEODRIVER", "x11", 1);
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  return {};
}

// The id of the runner's window, waiting for it to show.
inline std::string findGameWindow(const testsupport::ScratchDir& dir) {
  std::filesystem::remove(dir.file("window.txt"));
  run({"/usr/bin/xdotool", "search", "--sync", "--name", "Brannoch"}, dir.path().string(), dir.file("window.txt"));
  const std::string id = testsupport::readFile(dir.file("window.txt"));
  return id.substr(0, id.find('\n'));
}

// The runner's window once it has kept its id for two seconds; empty when
// there is none, when the runner ended (which *ended then says) or when the
// window was replaced, which would leave whoever holds its id without it.
inline std::string stableGameWindow(pid_t runner, const testsupport::ScratchDir& dir, const std::string& log,
                                    bool* ended) {
  const std::string work = dir.path().string();
  *ended = false;
  const std::string window = findGameWindow(dir);
  for (int i = 0; i < 4; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    if (waitFor(runner, 0) != -2) {
      *ended = true;
      return {};
    }
    if (findGameWindow(dir) != window) return {};
  }
  if (!window.empty()) run({"/usr/bin/xdotool", "windowfocus", "--sync", window}, work, log);
  return window;
}

// Waits until the window shows more than black, which it does from the first
// frame drawn after loading; false when it stays black for the time.
inline bool waitForDrawnFrame(const std::string& window, const testsupport::ScratchDir& dir, int seconds) {
  const std::string dump = dir.file("first_frame.xwd");
  for (int i = 0; i <= seconds * 4; ++i) {
    if (run({"/usr/bin/xwd", "-id", window, "-silent", "-out", dump}, dir.path().string(), dir.file("xwd.txt")) == 0) {
      const Picture p = readXwd(dump);
      for (uint32_t rgb : p.rgb)
        if (rgb != 0) return true;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(250));
  }
  return false;
}

// A key held over a few frames, as a player's press is.
inline void pressKey(const std::string& window, const std::string& keys, const std::string& work,
                     const std::string& log) {
  run({"/usr/bin/xdotool", "keydown", "--window", window, keys}, work, log);
  std::this_thread::sleep_for(std::chrono::milliseconds(400));
  run({"/usr/bin/xdotool", "keyup", "--window", window, keys}, work, log);
  std::this_thread::sleep_for(std::chrono::milliseconds(400));
}

// Control-Escape ends the game; its exit code, or -2 when it had to be killed.
inline int quitGame(pid_t runner, const std::string& window, const std::string& work, const std::string& log) {
  pressKey(window, "ctrl+Escape", work, log);
  const int code = waitFor(runner, 30);
  if (code == -2) {
    kill(runner, SIGKILL);
    waitpid(runner, nullptr, 0);
  }
  return code;
}

}  // namespace xvfbtest
