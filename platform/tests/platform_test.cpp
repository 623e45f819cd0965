#include "platform/PathCache.h"
#include "platform/Platform.h"
#include "testsupport/TestSupport.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <vector>

namespace fs = std::filesystem;

namespace {

using testsupport::readFile;
using testsupport::writeFile;
using testsupport::ScratchDir;

}  // namespace

TEST(Ini, ReadsAsThePrivateProfileFunctionsDo) {
  ScratchDir dir("plat_test");
  const std::string file = dir.file("t.ini");
  writeFile(file,
            "Top=1\r\n[OPTION]\r\nCount=12abc\r\nName = tiger \r\n[Other]\nCount=7\nCOUNT=8\n;Skip=1\n"
            "[option]\nLate=4\n");
  struct Case {
    const char* section;
    const char* key;
    int def;
    uint32_t want;
  } cases[] = {
      {"option", "count", 0, 12},                 // section and key ignore case, leading digits
      {"Other", "Count", 0, 7},                   // LF-only lines read too
      {"OPTION", "Missing", 5, 5},                // missing key gives the default
      {"OPTION", "Missing", -1, 4294967295u},     // returned unsigned
      {"Nowhere", "Count", 3, 3},                 // missing section
      {"OPTION", "Name", 9, 0},                   // no digits reads 0
      {"Other", "count", 0, 7},                   // a repeated key: the first answers
      {"OPTION", "Late", 2, 2},                   // a repeated section is never read
      {"Other", ";Skip", 6, 6},                   // comments are no keys
  };
  for (const auto& c : cases)
    EXPECT_EQ(plat::iniGetInt(c.section, c.key, c.def, file.c_str()), c.want) << c.section << "/" << c.key;

  char buf[16];
  EXPECT_EQ(plat::iniGetString("option", "name", "x", buf, sizeof buf, file.c_str()), 5u);
  EXPECT_STREQ(buf, "tiger");
  plat::iniGetString("option", "nothere", "dflt", buf, sizeof buf, file.c_str());
  EXPECT_STREQ(buf, "dflt");
  char small[4];
  plat::iniGetString("option", "name", "", small, sizeof small, file.c_str());
  EXPECT_STREQ(small, "tig");  // cut to the buffer
  EXPECT_EQ(plat::iniGetInt("s", "k", 4, dir.file("absent.ini").c_str()), 4u);
}

TEST(Ini, WritesCreateAndReplaceInPlace) {
  ScratchDir dir("plat_test");
  const std::string file = dir.file("new.ini");
  ASSERT_TRUE(plat::iniWriteString("Misc", "Level", "2", file.c_str()));
  EXPECT_EQ(readFile(file), "[Misc]\r\nLevel=2\r\n");

  ASSERT_TRUE(plat::iniWriteString("Misc", "Other", "x", file.c_str()));
  ASSERT_TRUE(plat::iniWriteString("NetTest", "A", "1", file.c_str()));
  ASSERT_TRUE(plat::iniWriteString("misc", "LEVEL", "5", file.c_str()));
  EXPECT_EQ(readFile(file), "[Misc]\r\nLevel=5\r\nOther=x\r\n\r\n[NetTest]\r\nA=1\r\n");

  // Bytes above 0x7F pass through unchanged.
  ASSERT_TRUE(plat::iniWriteString("Misc", "Text", "Stra\xDF" "e", file.c_str()));
  char buf[32];
  plat::iniGetString("Misc", "Text", "", buf, sizeof buf, file.c_str());
  EXPECT_STREQ(buf, "Stra\xDF" "e");

  // Names and values that would add lines, end a key or a section name early
  // are refused and leave the file as it was.
  const std::string before = readFile(file);
  EXPECT_FALSE(plat::iniWriteString("Misc", "Level", "1\r\n[Evil]\r\nX=1", file.c_str()));
  EXPECT_FALSE(plat::iniWriteString("Misc", "Level", "1\nX=1", file.c_str()));
  EXPECT_FALSE(plat::iniWriteString("Misc", "A=B", "1", file.c_str()));
  EXPECT_FALSE(plat::iniWriteString("Mi]sc", "K", "1", file.c_str()));
  EXPECT_EQ(readFile(file), before);
  EXPECT_EQ(plat::iniGetInt("Evil", "X", 0, file.c_str()), 0u);
}

// A name is compared up to its first NUL byte, by a read as by a write: a
// value written over such a line reads back.
TEST(Ini, ANameWithNulBytesReadsAsItIsWritten) {
  ScratchDir dir("plat_test");
  const std::string file = dir.file("nul.ini");
  writeFile(file, std::string("[Delay]\r\nExp0\0\0\0=80\r\n", 21));
  EXPECT_EQ(plat::iniGetInt("Delay", "Exp0", 0, file.c_str()), 80u);
  ASSERT_TRUE(plat::iniWriteString("Delay", "Exp0", "12", file.c_str()));
  EXPECT_EQ(plat::iniGetInt("Delay", "exp0", 0, file.c_str()), 12u);
}

// A static object's destructor may write a setting after the thread's batch
// of parsed files is gone (at exit the thread's own objects go first).
const std::string* g_settingAtExit = nullptr;

TEST(Ini, ASettingWrittenWhileTheProgramEndsIsKept) {
  ScratchDir dir("plat_test");
  const std::string file = dir.file("exit.ini");
  ASSERT_TRUE(plat::iniWriteString("Misc", "Level", "2", file.c_str()));
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    {
      plat::IniReadBatch batch;
      for (const char* key : {"Level", "A", "B", "C"}) plat::iniGetInt("Misc", key, 0, file.c_str());
    }
    g_settingAtExit = new std::string(file);
    std::atexit([] { plat::iniWriteString("Misc", "Level", "7", g_settingAtExit->c_str()); });
    std::exit(0);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(plat::iniGetInt("Misc", "Level", 0, file.c_str()), 7u);
}

TEST(Ini, ABareFileNameMeansTheProgramFolder) {
  const std::string name = "plat_test_bare_" + std::to_string(::getpid()) + ".ini";
  const std::string path = plat::programDir() + name;
  ASSERT_TRUE(plat::iniWriteString("Misc", "WarningLevel", "2", name.c_str()));
  EXPECT_EQ(readFile(path), "[Misc]\r\nWarningLevel=2\r\n");
  EXPECT_EQ(plat::iniGetInt("misc", "warninglevel", 0, name.c_str()), 2u);
  std::remove(path.c_str());
}

TEST(Paths, ResolveIgnoresCaseAndTakesBackslashes) {
  ScratchDir dir("plat_test");
  fs::create_directories(dir.path() / "Data" / "UnitData");
  writeFile(dir.file("Data/UnitData/GerUnits.CSV"), "x");
  const std::string asked = dir.path().string() + "\\DATA\\unitdata\\gerunits.csv";
  EXPECT_EQ(plat::resolvePath(asked), dir.file("Data/UnitData/GerUnits.CSV"));
  EXPECT_TRUE(plat::fileExists(asked));
  // A new file keeps the name as given; the existing folders are still matched.
  EXPECT_EQ(plat::resolvePath(dir.path().string() + "\\data\\NewFile.txt"), dir.file("Data/NewFile.txt"));
  EXPECT_EQ(plat::resolvePath(dir.path().string() + "\\data\\"), dir.file("Data/"));
}

TEST(Registry, MissingStoreIsAMissingKey) {
  ScratchDir dir("plat_test");
  setenv("BRANNOCH_REGISTRY", dir.file("reg.ini").c_str(), 1);
  char buf[256] = "junk";
  EXPECT_FALSE(plat::registryRead(plat::kInstallKey, "Target", buf, sizeof buf));
  EXPECT_STREQ(buf, "");
  ASSERT_TRUE(plat::registryWrite(plat::kInstallKey, "Target", "/opt/game"));
  EXPECT_TRUE(plat::registryRead(plat::kInstallKey, "target", buf, sizeof buf));
  EXPECT_STREQ(buf, "/opt/game");
  EXPECT_FALSE(plat::registryRead(plat::kInstallKey, "Source", buf, sizeof buf));
  unsetenv("BRANNOCH_REGISTRY");
}

TEST(Process, RunsAnArgumentVectorWithoutAShell) {
  ScratchDir dir("plat_test");
  const std::string out = dir.file("args.txt");
  const std::string child = plat::programDir() + "platform_child";
  auto r = plat::runProgram({child, out, "3", "a b \"c\"", "$(touch x);"});
  EXPECT_TRUE(r.started);
  EXPECT_EQ(r.exitCode, 3);
  EXPECT_EQ(readFile(out), "a b \"c\"\n$(touch x);\n");

  auto missing = plat::runProgram({dir.file("no_such_program")});
  EXPECT_FALSE(missing.started);
  EXPECT_FALSE(missing.error.empty());
}

TEST(Process, SplitsCommandLinesAndMapsProgramNames) {
  using V = std::vector<std::string>;
  EXPECT_EQ(plat::splitCommandLine("a  b\tc"), (V{"a", "b", "c"}));
  EXPECT_EQ(plat::splitCommandLine("\"C:\\My Games\\fieldtest.exe\" ScenObj -us"),
            (V{"C:\\My Games\\fieldtest.exe", "ScenObj", "-us"}));
  EXPECT_EQ(plat::splitCommandLine(""), V{});
  EXPECT_EQ(plat::programFileFor("C:\\nowhere\\platform_child.exe"), plat::programDir() + "platform_child");
}

TEST(Modules, SystemNamesMapToLibrariesBesideTheProgram) {
  EXPECT_EQ(plat::moduleFileFor("VXOBJ.DLL"), plat::resolvePath(plat::programDir() + "vxobj.so"));
  EXPECT_EQ(plat::moduleFileFor("vxscen.dll"), plat::resolvePath(plat::programDir() + "vxscen.so"));
  EXPECT_EQ(plat::moduleLoad("no_such_module.dll"), nullptr);
  void* self = plat::moduleLoad("platform.dll");
  ASSERT_NE(self, nullptr);
  EXPECT_NE(plat::moduleSymbol(self, "_ZN4plat11perfCounterEv"), nullptr);
  plat::moduleFree(self);
}

TEST(Arena, HandsOutMemoryInsideTheReservation) {
  void* a = plat::arenaAlloc(24);
  void* b = plat::arenaAlloc(100000);
  ASSERT_TRUE(plat::inArena(a));
  ASSERT_TRUE(plat::inArena(b));
  EXPECT_NE(plat::arenaOffset(a), 0u);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(a) % 16, 0u);
  std::memset(b, 0xAB, 100000);

  struct Rec { Ptr32<int> slot; };
  Rec r;
  r.slot = static_cast<int*>(a);
  *r.slot = 42;
  EXPECT_EQ(*static_cast<int*>(plat::arenaPointer(r.slot.off)), 42);
  r.slot = nullptr;
  EXPECT_EQ(r.slot.off, 0u);
  EXPECT_EQ(r.slot.get(), nullptr);

  plat::arenaFree(b);
  void* c = plat::arenaAlloc(100000);  // freed pages come back
  EXPECT_EQ(c, b);
  plat::arenaFree(a);
  plat::arenaFree(c);
  EXPECT_TRUE(plat::arenaCalloc(0) != nullptr);
}

TEST(System, RandIsSeedableAndFifteenBits) {
  plat::srand15(7);
  int first[8];
  for (int& v : first) v = plat::rand15();
  plat::srand15(7);
  for (int v : first) {
    EXPECT_EQ(plat::rand15(), v);
    EXPECT_GE(v, 0);
    EXPECT_LE(v, 32767);
  }
  int64_t t0 = plat::perfCounter();
  usleep(2000);
  EXPECT_GE(plat::perfCounter() - t0, 20000);  // at least 2 ms at 10 MHz
}

TEST(System, ExitHookAndMessageBoxAreObservable) {
  std::string seen;
  plat::setMessageBoxObserver([&](const char* text, const char* caption) {
    seen = std::string(caption) + ":" + text;
    return 1;
  });
  plat::messageBox("RegistryKey not found", "Error");
  EXPECT_EQ(seen, "Error:RegistryKey not found");
  plat::setMessageBoxObserver(nullptr);
  EXPECT_EXIT(plat::exitProcess(3), testing::ExitedWithCode(3), "");
}

// Folder listings are kept between lookups; every change made after a lookup,
// by this program's writers or by anyone else, is seen at the next one.
TEST(Paths, ChangesAfterAFirstLookupAreSeen) {
  ScratchDir dir("plat_test");
  fs::create_directories(dir.path() / "Data");
  const std::string root = dir.path().string();
  struct Step {
    const char* what;
    std::function<void()> change;
    const char* asked;
    const char* resolvesTo;  // relative to the scratch folder
    bool exists;
  };
  const Step steps[] = {
      {"nothing yet", [] {}, "\\DATA\\late.TXT", "Data/late.TXT", false},
      {"made by another writer", [&] { writeFile(dir.file("Data/Late.txt"), "x"); }, "\\data\\LATE.txt", "Data/Late.txt", true},
      {"removed", [&] { fs::remove(dir.file("Data/Late.txt")); }, "\\data\\late.txt", "Data/late.txt", false},
      {"made again in another case", [&] { writeFile(dir.file("Data/LATE.TXT"), "y"); }, "\\Data\\late.txt", "Data/LATE.TXT", true},
      {"folder renamed", [&] { fs::rename(dir.path() / "Data", dir.path() / "Moved"); }, "\\data\\late.txt", "data/late.txt", false},
      {"folder made under the old name", [&] {
         fs::create_directories(dir.path() / "DATA");
         writeFile(dir.file("DATA/other.txt"), "z");
       }, "\\data\\late.txt", "DATA/late.txt", false},
      {"INI written by this program", [&] { plat::iniWriteString("S", "K", "1", (root + "/DATA/New.ini").c_str()); },
       "\\data\\NEW.INI", "DATA/New.ini", true},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.what);
    s.change();
    EXPECT_EQ(plat::resolvePath(root + s.asked), dir.file(s.resolvesTo));
    EXPECT_EQ(plat::fileExists(root + s.asked), s.exists);
  }
}

// A parsed INI file is reused, but a change on disk (in place, by rename or by
// this program's own write) is read at the next lookup.
TEST(Ini, ChangedFilesAreReadAgain) {
  ScratchDir dir("plat_test");
  const std::string file = dir.file("c.ini");
  struct Step {
    const char* what;
    std::function<void()> change;
    uint32_t count;
  };
  const Step steps[] = {
      {"first read", [&] { writeFile(file, "[A]\r\nCount=1\r\n"); }, 1},
      {"rewritten in place, same size", [&] { writeFile(file, "[A]\r\nCount=2\r\n"); }, 2},
      {"replaced by rename", [&] {
         writeFile(file + ".new", "[A]\r\nCount=3\r\n");
         fs::rename(file + ".new", file);
       }, 3},
      {"written through the INI writer", [&] { plat::iniWriteString("A", "Count", "4", file.c_str()); }, 4},
      {"removed", [&] { fs::remove(file); }, 99},
      {"made again", [&] { writeFile(file, "[A]\r\nCount=5\r\n"); }, 5},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.what);
    s.change();
    EXPECT_EQ(plat::iniGetInt("A", "Count", 99, file.c_str()), s.count);
    EXPECT_EQ(plat::iniGetInt("a", "count", 99, file.c_str()), s.count) << "from the kept copy";
  }
}

// A child process shares the parent's change reports until it lets go of them:
// its own lookups must not take the reports the parent has yet to read.
TEST(Paths, AChildsLookupsLeaveTheParentsReports) {
  ScratchDir dir("plat_test");
  const std::string asked = dir.path().string() + "\\made.TXT";
  ASSERT_FALSE(plat::fileExists(asked));
  writeFile(dir.file("Made.txt"), "x");
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) _exit(plat::fileExists(asked) ? 0 : 1);
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(plat::resolvePath(asked), dir.file("Made.txt"));
}

// A folder too big to watch is checked by its time stamp when a name is not in
// its kept listing: files made right after the first lookup are still found.
TEST(Paths, FilesAddedToABigFolderAreFound) {
  ScratchDir dir("plat_test");
  for (int i = 0; i < 150; ++i) writeFile(dir.file("f" + std::to_string(i)), "x");
  const std::string root = dir.path().string();
  for (int i = 0; i < 5; ++i) {
    SCOPED_TRACE(i);
    const std::string name = "Late" + std::to_string(i) + ".TXT";
    EXPECT_FALSE(plat::fileExists(root + "\\" + name));
    writeFile(dir.file(name), "y");
    EXPECT_EQ(plat::resolvePath(root + "\\late" + std::to_string(i) + ".txt"), dir.file(name));
    EXPECT_EQ(plat::resolvePath(root + "\\F7"), dir.file("f7"));
  }
}

// A kept file copy is the file as it is now: every change on disk after a
// read (in place with the same size, by rename, removal) is read anew.
TEST(FileCopies, FollowTheFileOnDisk) {
  ScratchDir dir("plat_test");
  const std::string file = dir.file("Table.CSV");
  auto copyText = [&] {
    const plat::FileCopyPtr copy = plat::fileCopy(plat::resolvePath(file));
    return copy ? copy->bytes() : std::string("(none)");
  };
  struct Step {
    const char* what;
    std::function<void()> change;
    const char* bytes;
  };
  const Step steps[] = {
      {"first read", [&] { writeFile(file, "[A]\nx;1\n"); }, "[A]\nx;1\n"},
      {"rewritten in place, same size", [&] { writeFile(file, "[A]\nx;2\n"); }, "[A]\nx;2\n"},
      {"appended to", [&] {
         FILE* f = std::fopen(file.c_str(), "ab");
         std::fputs("y;3\n", f);
         std::fclose(f);
       }, "[A]\nx;2\ny;3\n"},
      {"replaced by rename", [&] {
         writeFile(file + ".new", "[B]\n");
         fs::rename(file + ".new", file);
       }, "[B]\n"},
      {"removed", [&] { fs::remove(file); }, "(none)"},
      {"made again", [&] { writeFile(file, "[C]\n"); }, "[C]\n"},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.what);
    s.change();
    EXPECT_EQ(copyText(), s.bytes);
    EXPECT_EQ(plat::fileCopyKept(plat::resolvePath(file)), std::string(s.bytes) != "(none)");
    EXPECT_EQ(copyText(), s.bytes) << "from the kept copy";
  }
  EXPECT_EQ(plat::fileCopy(dir.path().string()), nullptr) << "a folder has no copy";
}

// A stream over a copy reads, seeks and tells as a stream of the file does.
TEST(FileCopies, StreamsReadAsTheFileDoes) {
  ScratchDir dir("plat_test");
  std::string text;
  for (int i = 0; i < 2000; ++i) text += "line " + std::to_string(i) + ";value\n";
  const std::string file = dir.file("big.txt");
  writeFile(file, text);
  FILE* real = std::fopen(file.c_str(), "rb");
  FILE* copy = plat::openFileCopy(plat::fileCopy(file));
  ASSERT_TRUE(real && copy);
  EXPECT_NE(plat::streamFileCopy(copy), nullptr);
  EXPECT_EQ(plat::streamFileCopy(real), nullptr);
  auto same = [&](const char* step) {
    SCOPED_TRACE(step);
    char a[300] = {}, b[300] = {};
    const bool gotA = std::fgets(a, sizeof a, real) != nullptr, gotB = std::fgets(b, sizeof b, copy) != nullptr;
    EXPECT_EQ(gotA, gotB);
    EXPECT_STREQ(a, b);
    EXPECT_EQ(std::ftell(real), std::ftell(copy));
    EXPECT_EQ(std::feof(real) != 0, std::feof(copy) != 0);
  };
  same("first line");
  std::fseek(real, 20000, SEEK_SET), std::fseek(copy, 20000, SEEK_SET);
  same("inside, past the first buffer");
  std::fseek(real, -5, SEEK_CUR), std::fseek(copy, -5, SEEK_CUR);
  same("back a little");
  std::fseek(real, -3, SEEK_END), std::fseek(copy, -3, SEEK_END);
  same("at the end");
  same("past the end");
  EXPECT_NE(std::fseek(copy, -1, SEEK_SET), 0) << "before the start";
  std::rewind(real), std::rewind(copy);
  same("rewound");
  EXPECT_EQ(std::fputs("x", copy), EOF) << "read only";
  std::fclose(real);
  std::fclose(copy);
}

// Page runs given back are kept for the next run of the same shape: taken
// again they read as zero whatever was written before (pages written and
// pages never touched alike), and while kept they cannot be reached.
TEST(Arena, RunsGivenBackReadAsZeroAndStayOutOfReach) {
  // A long run (some pages written, the rest never touched) and short ones.
  struct Shape {
    size_t pages;
    std::vector<size_t> written;
  };
  const Shape shapes[] = {{8, {0, 1, 5}}, {1, {0}}, {3, {2}}};
  for (const Shape& shape : shapes) {
    const size_t inner = shape.pages * plat::kPageSize;
    for (int round = 0; round < 3; ++round) {
      SCOPED_TRACE(testing::Message() << shape.pages << " pages, round " << round);
      auto* run = static_cast<unsigned char*>(plat::arenaGuardedPagesAlloc(inner));
      ASSERT_NE(run, nullptr);
      unsigned char* first = run + plat::kPageSize;
      for (size_t i = 0; i < inner; ++i) ASSERT_EQ(first[i], 0) << "byte " << i;
      // Taken again, the run keeps its guard pages on both sides.
      EXPECT_DEATH(first[-1] = 1, "") << "the guard before";
      EXPECT_DEATH(first[inner] = 1, "") << "the guard after";
      for (size_t page : shape.written) std::memset(first + page * plat::kPageSize, 0xCD, plat::kPageSize);
      plat::arenaGuardedPagesFree(run, inner);
      EXPECT_DEATH(first[shape.written.back() * plat::kPageSize] = 1, "") << "a run given back is out of reach";
    }
  }
  auto* block = static_cast<unsigned char*>(plat::arenaAlloc(300000));
  std::memset(block, 0x5A, 300000);
  plat::arenaFree(block);
  auto* again = static_cast<unsigned char*>(plat::arenaCalloc(300000));
  for (size_t i = 0; i < 300000; ++i) ASSERT_EQ(again[i], 0) << "byte " << i;
  plat::arenaFree(again);
}

// A batch of reads takes each file once; its own writes are read back, and
// once it ends every change on disk is read again.
TEST(Ini, ABatchOfReadsTakesEachFileOnce) {
  ScratchDir dir("plat_test");
  const std::string a = dir.file("a.ini"), b = dir.file("b.ini");
  writeFile(a, "[S]\r\nK=1\r\n");
  writeFile(b, "[S]\r\nK=10\r\n");
  {
    const plat::IniReadBatch batch;
    EXPECT_EQ(plat::iniGetInt("S", "K", 0, a.c_str()), 1u);
    EXPECT_EQ(plat::iniGetInt("S", "K", 0, b.c_str()), 10u) << "each file its own copy";
    {
      const plat::IniReadBatch inner;
      EXPECT_EQ(plat::iniGetInt("s", "k", 0, a.c_str()), 1u);
    }
    ASSERT_TRUE(plat::iniWriteString("S", "K", "2", a.c_str()));
    EXPECT_EQ(plat::iniGetInt("S", "K", 0, a.c_str()), 2u) << "a write of the batch's own is read back";
  }
  writeFile(a, "[S]\r\nK=3\r\n");
  EXPECT_EQ(plat::iniGetInt("S", "K", 0, a.c_str()), 3u) << "after the batch the file is looked at again";
}

// Forgetting what is known (as a program that starts again) leaves later
// lookups and copies following the disk: every watch made afterwards reports.
TEST(FileCopies, FollowTheDiskAfterTheCacheIsForgotten) {
  ScratchDir dir("plat_test");
  const std::string file = dir.file("Units.CSV");
  const std::string root = dir.path().string();
  auto copyText = [&] {
    const plat::FileCopyPtr copy = plat::fileCopy(plat::resolvePath(root + "\\units.csv"));
    return copy ? copy->bytes() : std::string("(none)");
  };
  writeFile(file, "a");
  EXPECT_EQ(copyText(), "a");
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE(round);
    plat::forgetPathCache();
    writeFile(file, "b" + std::to_string(round));
    EXPECT_EQ(copyText(), "b" + std::to_string(round));
    EXPECT_TRUE(plat::fileCopyKept(file));
    writeFile(file, "c" + std::to_string(round));
    EXPECT_EQ(copyText(), "c" + std::to_string(round)) << "the watch made after forgetting reports";
    writeFile(dir.file("Late" + std::to_string(round) + ".txt"), "x");
    EXPECT_TRUE(plat::fileExists(root + "\\late" + std::to_string(round) + ".TXT")) << "so does the folder's";
  }
}

// Asking for a copy of a folder gives none, and files made in the folder
// afterwards are still found.
TEST(FileCopies, AFolderAskedForAsAFileHasNoCopyAndStillFollowsChanges) {
  ScratchDir dir("plat_test");
  fs::create_directories(dir.path() / "Data");
  const std::string root = dir.path().string();
  writeFile(dir.file("Data/first.txt"), "x");
  ASSERT_TRUE(plat::fileExists(root + "\\DATA\\first.txt"));  // the folder is listed and watched
  EXPECT_EQ(plat::fileCopy(dir.file("Data")), nullptr);
  EXPECT_FALSE(plat::fileExists(root + "\\DATA\\second.txt"));
  writeFile(dir.file("Data/Second.txt"), "y");
  EXPECT_EQ(plat::resolvePath(root + "\\DATA\\second.txt"), dir.file("Data/Second.txt"));
}

// Within a lookup batch the reports of changes are taken in once, yet a file
// made after the batch's first lookup is found, and a removed one is not.
TEST(Paths, ALookupBatchStillSeesFilesMadeAndRemovedDuringIt) {
  ScratchDir dir("plat_test");
  fs::create_directories(dir.path() / "Data");
  const std::string root = dir.path().string();
  writeFile(dir.file("Data/first.txt"), "x");
  const plat::LookupBatch batch;
  EXPECT_TRUE(plat::fileExists(root + "\\DATA\\FIRST.TXT"));
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    const std::string name = "Made" + std::to_string(i) + ".txt";
    writeFile(dir.file("Data/" + name), "y");
    EXPECT_EQ(plat::resolvePath(root + "\\data\\made" + std::to_string(i) + ".TXT"), dir.file("Data/" + name));
    fs::remove(dir.file("Data/" + name));
    EXPECT_FALSE(plat::fileExists(root + "\\data\\made" + std::to_string(i) + ".TXT"));
  }
  const plat::LookupBatch inner;
  writeFile(dir.file("Data/Nested.txt"), "z");
  EXPECT_TRUE(plat::fileExists(root + "\\data\\nested.txt")) << "in a nested batch too";
}

// A copy follows its file however the change comes: through a second link
// in another folder, in a folder too big to watch, and after its folder was
// moved away and another made under the same name.
TEST(FileCopies, FollowChangesFromEveryDirection) {
  ScratchDir dir("plat_test");
  const std::string root = dir.path().string();
  auto copyText = [&](const std::string& asked) {
    const plat::FileCopyPtr copy = plat::fileCopy(plat::resolvePath(root + asked));
    return copy ? copy->bytes() : std::string("(none)");
  };
  {
    SCOPED_TRACE("a second link");
    fs::create_directories(dir.path() / "Linked");
    fs::create_directories(dir.path() / "Elsewhere");
    writeFile(dir.file("Linked/t.csv"), "a1");
    fs::create_hard_link(dir.file("Linked/t.csv"), dir.file("Elsewhere/t2.csv"));
    EXPECT_EQ(copyText("\\linked\\T.CSV"), "a1");
    FILE* f = std::fopen(dir.file("Elsewhere/t2.csv").c_str(), "r+b");
    ASSERT_NE(f, nullptr);
    std::fputs("a2", f);
    std::fclose(f);
    EXPECT_EQ(copyText("\\linked\\T.CSV"), "a2");
  }
  {
    SCOPED_TRACE("a folder too big to watch");
    fs::create_directories(dir.path() / "Big");
    for (int i = 0; i < 150; ++i) writeFile(dir.file("Big/f" + std::to_string(i)), "x");
    writeFile(dir.file("Big/t.csv"), "b1");
    EXPECT_EQ(copyText("\\big\\t.CSV"), "b1");
    writeFile(dir.file("Big/t.csv"), "b2");
    EXPECT_EQ(copyText("\\big\\t.CSV"), "b2");
  }
  {
    SCOPED_TRACE("the folder moved away and made again");
    fs::create_directories(dir.path() / "Moving");
    writeFile(dir.file("Moving/t.csv"), "c1");
    EXPECT_EQ(copyText("\\moving\\t.csv"), "c1");
    fs::rename(dir.path() / "Moving", dir.path() / "Moved");
    fs::create_directories(dir.path() / "Moving");
    writeFile(dir.file("Moving/t.csv"), "c2");
    EXPECT_EQ(copyText("\\moving\\t.csv"), "c2");
    writeFile(dir.file("Moved/t.csv"), "c9");
    writeFile(dir.file("Moving/t.csv"), "c3");
    EXPECT_EQ(copyText("\\moving\\t.csv"), "c3") << "the new folder is followed, not the moved one";
  }
}
