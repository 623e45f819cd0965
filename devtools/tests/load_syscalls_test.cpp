// Counts the stat-family calls of loading the unit tables and the demo
// scenario, by standing in for the C library's stat functions in this program
// (the libraries' calls reach these first) and passing each call on to the kernel.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>

#include "ai/SarvathAI.h"
#include "ai/core/InstallPaths.h"
#include "ai/core/coMyGlobals.h"
#include "ai/core/Geometry.h"
#include "ai/data/NumberTables.h"
#include "platform/PathCache.h"
#include "testsupport/TestSupport.h"

namespace {

std::atomic<int> statCalls{0};

int fileStatAt(int dir, const char* path, struct stat* out, int flags) {
  statCalls.fetch_add(1, std::memory_order_relaxed);
  return int(::syscall(SYS_newfstatat, dir, path, out, flags));
}

}  // namespace

// Visible to the libraries: the build hides every other symbol.
#pragma GCC visibility push(default)
extern "C" {
int stat(const char* path, struct stat* out) { return fileStatAt(AT_FDCWD, path, out, 0); }
int stat64(const char* path, struct stat64* out) {
  return fileStatAt(AT_FDCWD, path, reinterpret_cast<struct stat*>(out), 0);
}
int lstat(const char* path, struct stat* out) { return fileStatAt(AT_FDCWD, path, out, AT_SYMLINK_NOFOLLOW); }
int lstat64(const char* path, struct stat64* out) {
  return fileStatAt(AT_FDCWD, path, reinterpret_cast<struct stat*>(out), AT_SYMLINK_NOFOLLOW);
}
int fstatat(int dir, const char* path, struct stat* out, int flags) { return fileStatAt(dir, path, out, flags); }
int fstatat64(int dir, const char* path, struct stat64* out, int flags) {
  return fileStatAt(dir, path, reinterpret_cast<struct stat*>(out), flags);
}
int fstat(int fd, struct stat* out) { return fileStatAt(fd, "", out, AT_EMPTY_PATH); }
int fstat64(int fd, struct stat64* out) { return fileStatAt(fd, "", reinterpret_cast<struct stat*>(out), AT_EMPTY_PATH); }
int statx(int dir, const char* path, int flags, unsigned int mask, struct statx* out) {
  statCalls.fetch_add(1, std::memory_order_relaxed);
  return int(::syscall(SYS_statx, dir, path, flags, mask, out));
}
}
#pragma GCC visibility pop

namespace {

namespace fs = std::filesystem;

// A private install: the demo data in target and source roots the registry names.
struct Install {
  testsupport::ScratchDir scratch{"load_syscalls"};
  fs::path root = scratch.path();
  Install() {
    fs::copy(testsupport::demoDataDir() / "target", root / "target", fs::copy_options::recursive);
    fs::copy(testsupport::demoDataDir() / "source", root / "source", fs::copy_options::recursive);
    setenv("BRANNOCH_REGISTRY", (root / "reg.ini").c_str(), 1);
    plat::registryWrite(plat::kInstallKey, "Target", (root / "target").c_str());
    plat::registryWrite(plat::kInstallKey, "Source", (root / "source").c_str());
  }
  ~Install() { unsetenv("BRANNOCH_REGISTRY"); }
};

TEST(LoadSyscalls, TablesAndTheDemoScenarioLoadWithFewStatCalls) {
  Install install;
  plat::forgetPathCache();  // as in a program that starts now
  {
    struct stat probe;
    const int before = statCalls.load();
    ASSERT_EQ(::stat(install.root.c_str(), &probe), 0);
    ASSERT_EQ(statCalls.load(), before + 1) << "the counter must see the calls it counts";
  }
  statCalls = 0;
  InitDataDirs();
  InitAllocTracer(GetDataDir(0));
  InitAngleTable();
  _mg.MapWidth = _mg.MapHeight = 128;
  InitCSV();
  LoadHitTableCSV();
  const bool loaded = LoadSCNFile("Demo", GAME_SINGLE, 0, 0);
  const int calls = statCalls.load();
  ShutDownSCNFile();
  ShutDownCSV();
  ShutDownAllocTracer();
  FreeDataDirs();
  ASSERT_TRUE(loaded);
  RecordProperty("stat_calls", calls);
  std::printf("stat-family calls of the load: %d\n", calls);
  EXPECT_LE(calls, 60);
  EXPECT_GT(_UnitCSVCnt[0], 0) << "the tables were read";
}

}  // namespace
