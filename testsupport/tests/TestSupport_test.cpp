/*
 * Checks the shared test helpers against the real file system. The scratch folder tests note a
 * path, let its owner go out of scope or move it, and then look at the disk to see what is left.
 * The file and symbol tests work in scratch folders of their own, so they build on that first
 * group. ScopedEnv points TMPDIR elsewhere for the test of where scratch folders are made.
 */
#include "testsupport/TestSupport.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <stdexcept>
#include <string>

namespace fs = std::filesystem;
using testsupport::ScratchDir;

namespace {

// Sets an environment variable for one scope.
struct ScopedEnv {
  std::string name;
  std::string old;
  // Tells an unset variable from one set to an empty text: the destructor unsets the first and
  // restores the second.
  bool had;
  ScopedEnv(const char* n, const std::string& value) : name(n) {
    const char* v = std::getenv(n);
    had = v != nullptr;
    // Copied before setenv, which may invalidate the text that getenv returned.
    if (had) old = v;
    setenv(n, value.c_str(), 1);
  }
  ~ScopedEnv() {
    if (had)
      setenv(name.c_str(), old.c_str(), 1);
    else
      unsetenv(name.c_str());
  }
};

}  // namespace

TEST(ScratchDir, IsFreshPrivateAndGoneWithEverythingInIt) {
  fs::path kept;
  {
    ScratchDir a("ts_"), b("ts_");
    ASSERT_TRUE(fs::is_directory(a.path()));
    EXPECT_NE(a.path(), b.path());
    EXPECT_TRUE(fs::is_empty(a.path()));
    // rfind from position 0 can match only at the start, so 0 means that the name begins with the
    // prefix.
    EXPECT_EQ(a.path().filename().string().rfind("ts_", 0), 0u) << a.path();
    EXPECT_EQ(fs::status(a.path()).permissions() & fs::perms::all, fs::perms::owner_all);
    EXPECT_EQ(a.file("x.ini"), (a.path() / "x.ini").string());
    // Nested files and a folder the test made read-only must not survive.
    ASSERT_TRUE(testsupport::writeFile(a.path() / "sub" / "deep" / "f.txt", "x"));
    // Without write permission on sub an ordinary user cannot delete deep from it, so a plain
    // recursive removal would fail here.
    fs::permissions(a.path() / "sub", fs::perms::owner_read | fs::perms::owner_exec);
    kept = a.path();
  }
  EXPECT_FALSE(fs::exists(kept));
}

TEST(ScratchDir, MovingHandsOverTheFolderOnce) {
  // Lives through all the moves below, to show that they leave an unrelated folder alone.
  ScratchDir outer("ts_");
  fs::path first;
  {
    ScratchDir a("ts_");
    first = a.path();
    ScratchDir b(std::move(a));
    EXPECT_EQ(b.path(), first);
    // An empty path marks the object as owning nothing, so the end of a must not take the folder
    // from b.
    EXPECT_TRUE(a.path().empty());
    // Assigning over a live folder removes the old one.
    ScratchDir c("ts_");
    const fs::path replaced = c.path();
    c = std::move(b);
    EXPECT_FALSE(fs::exists(replaced));
    EXPECT_TRUE(fs::is_directory(first));
    EXPECT_EQ(c.path(), first);
  }
  EXPECT_FALSE(fs::exists(first));
  EXPECT_TRUE(fs::is_directory(outer.path()));
}

TEST(ScratchDir, FollowsTmpdirAndReportsAFolderItCannotMake) {
  ScratchDir parent("ts_");
  {
    ScopedEnv tmp("TMPDIR", parent.path().string());
    ScratchDir inner("ts_");
    EXPECT_EQ(inner.path().parent_path(), parent.path());
  }
  EXPECT_TRUE(fs::is_empty(parent.path()));
  ScopedEnv tmp("TMPDIR", parent.path().string());
  // TMPDIR names an existing folder, but no-such-folder is not in it, and mkdtemp makes no parent
  // folders.
  EXPECT_THROW(ScratchDir("no-such-folder/ts_"), std::runtime_error);
}

TEST(DemoData, NamesTheRepositorysDataFolder) {
  const fs::path data = testsupport::demoDataDir();
  ASSERT_TRUE(data.is_absolute()) << data;
  for (const char* file : {"target/Scenario/Demo.scn", "target/DATA/AISettings.INI", "source/UnitData/Gunits.CSV"})
    EXPECT_TRUE(fs::is_regular_file(data / file)) << file;
}

TEST(Files, RoundTripBytesAsTheyAre) {
  ScratchDir dir("ts_");
  const struct {
    const char* name;
    std::string bytes;
  } cases[] = {
      {"empty", ""},
      {"crlf.txt", "a\r\nb\n\r\n"},             // no line-end conversion either way
      {"nul.bin", std::string("x\0y\xff", 4)},  // embedded NUL and high bytes
      {"made/parents/too.txt", "deep"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(testsupport::writeFile(dir.path() / c.name, c.bytes));
    EXPECT_EQ(testsupport::readFile(dir.path() / c.name), c.bytes);
    const auto bytes = testsupport::readBytes(dir.path() / c.name);
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), c.bytes);
  }
  // Shorter content replaces longer content entirely.
  ASSERT_TRUE(testsupport::writeBytes(dir.path() / "crlf.txt", {0x41}));
  // The file held 7 bytes before; without truncation, six of them would still follow the A.
  EXPECT_EQ(testsupport::readFile(dir.path() / "crlf.txt"), "A");
}

TEST(Files, MissingFilesReadEmptyAndFailedWritesSaySo) {
  ScratchDir dir("ts_");
  EXPECT_EQ(testsupport::readFile(dir.path() / "missing"), "");
  EXPECT_TRUE(testsupport::readBytes(dir.path() / "missing").empty());
  ASSERT_TRUE(testsupport::writeFile(dir.path() / "plain", "x"));
  // The parent is a regular file, so no folder can be made in its place.
  EXPECT_FALSE(testsupport::writeFile(dir.path() / "plain" / "under-a-file", "y"));
  EXPECT_FALSE(testsupport::writeBytes(dir.path(), {1, 2}));  // a folder, not a file
}

TEST(Files, DynamicSymbolsComeOnlyFromASharedLibrary) {
  testsupport::ScratchDir dir("symbols");
  // The literal is in two parts because the E would otherwise be read as another digit of the hex
  // escape.
  ASSERT_TRUE(testsupport::writeFile(dir.path() / "text.so", "\x7f" "ELF but not really"));
  EXPECT_TRUE(testsupport::dynamicSymbols(dir.path() / "text.so").empty());
  EXPECT_TRUE(testsupport::dynamicSymbols(dir.path() / "missing.so").empty());
  const auto libc = testsupport::dynamicSymbols(
      std::filesystem::exists("/lib/x86_64-linux-gnu/libc.so.6") ? "/lib/x86_64-linux-gnu/libc.so.6" : "/lib64/libc.so.6");
  EXPECT_TRUE(libc.count("malloc"));
  EXPECT_FALSE(libc.count("no_such_symbol_anywhere"));
}
