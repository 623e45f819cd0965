/*
 * Checks the tracked allocator, the log and the program launcher. The Tracer fixture writes the
 * settings and starts the tracer in a fresh tree; the tests then allocate, log or launch, and read
 * the log file back to see what was recorded. The block table and the open log are process-wide,
 * so a test that allocates also has to release its blocks. Faults and aborts are provoked in
 * death-test children, which leaves the parent's table intact.
 */
#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <regex>

#include "ai/core/coMyGlobals.h"
#include "ai/SarvathAI.h"
#include "ai/tests/AITestEnv.h"

// The log levels are read once per process, from the first AISettings.INI seen,
// so every test here writes the same settings: WarningLevel 2, no boxes.
class Tracer : public ::testing::Test {
 protected:
  AITestEnv env;
  void SetUp() override {
    // The settings have to be on disk before InitAllocTracer runs, since whichever test comes
    // first fixes the levels for the whole process.
    AITestEnv::write(env.target / "DATA" / "AISettings.INI", "[Misc]\r\nWarningLevel=2\r\n");
    InitAllocTracer(env.target.c_str());
  }
};

TEST_F(Tracer, ReportsExactlyTheBlocksNotReleased) {
  void* a = myMalloc(17, "src/very/long/path/to/the/module/that/asked/for/it/unit.cpp", 12, "a", "char", MEMID_AIDATA);
  void* b = myCalloc(40, "unit.cpp", 13, "b", "char", MEMID_AIDATA);
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  EXPECT_TRUE(plat::inArena(a));
  EXPECT_EQ(LiveBlockCount(), 2);
  myFree(b, "unit.cpp", 20, "b");
  EXPECT_EQ(ShutDownAllocTracer(), 1);  // the count of blocks still held

  const std::string log = env.log();
  EXPECT_EQ(countOf(log, "Memory not released"), 1);
  EXPECT_NE(log.find("Var: a\nTyp: char\nSize: 17\n"), std::string::npos);
  // The kept file text is the last 47 characters of the long name.
  EXPECT_NE(log.find("File: g/path/to/the/module/that/asked/for/it/unit.cpp\n"), std::string::npos);
  EXPECT_NE(log.find("**** CloseLog: "), std::string::npos);
  // rfind with position 0 can match only at the very start, so this checks that the log begins
  // with the InitLog line.
  EXPECT_EQ(log.rfind("***** InitLog: ", 0), 0u);
  // The shut-down reported this block but left it allocated, so the test gives it back itself.
  myFree(a, "unit.cpp", 30, "a");
}

TEST_F(Tracer, ACleanRunShutsDownWithNothingHeld) {
  void* a = myMalloc(17, "unit.cpp", 12, "a", "char", MEMID_AIDATA);
  void* b = myCalloc(3, "unit.cpp", 13, "b", "char", MEMID_AIDATA);
  myFree(a, "unit.cpp", 20, "a");
  myFree(b, "unit.cpp", 21, "b");
  EXPECT_EQ(ShutDownAllocTracer(), 0);
  EXPECT_EQ(env.log().find("Memory not released"), std::string::npos);
  EXPECT_NE(env.log().find("**** CloseLog: "), std::string::npos);
}

// Blocks are placed so that their last byte is the last byte of a page. A 100-byte block therefore
// starts 100 bytes before a page boundary, and an empty block starts right on the boundary.
TEST_F(Tracer, BlocksEndAtTheirGuardPage) {
  auto* zero = static_cast<char*>(myCalloc(0, "t", 1, "z", "char", 1));
  ASSERT_NE(zero, nullptr);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(zero) % plat::kPageSize, 0u);  // starts at the trailing guard page
  auto* c = static_cast<unsigned char*>(myCalloc(100, "t", 2, "c", "char", 1));
  for (int i = 0; i < 100; ++i) ASSERT_EQ(c[i], 0);
  EXPECT_EQ((reinterpret_cast<uintptr_t>(c) + 100) % plat::kPageSize, 0u);
  myFree(zero, "t", 3, "z");
  myFree(c, "t", 4, "c");
  EXPECT_EQ(LiveBlockCount(), 0);
}

// Freed memory can be handed out again, so a calloc must not rely on its pages being new. The
// block is filled with 0xAB, freed and requested again at the same size; the odd 100 bytes make it
// use a page only in part.
TEST_F(Tracer, ACallocInTheRunsOfFreedBlocksReadsZero) {
  constexpr int kSize = 3 * 4096 + 100;
  for (int round = 0; round < 3; ++round) {
    auto* dirty = static_cast<unsigned char*>(myMalloc(kSize, "t", 1, "d", "char", 1));
    ASSERT_NE(dirty, nullptr);
    std::memset(dirty, 0xAB, kSize);
    myFree(dirty, "t", 2, "d");
    auto* clean = static_cast<unsigned char*>(myCalloc(kSize, "t", 3, "c", "char", 1));
    ASSERT_NE(clean, nullptr);
    for (int i = 0; i < kSize; ++i) ASSERT_EQ(clean[i], 0) << "byte " << i << " of round " << round;
    myFree(clean, "t", 4, "c");
  }
  EXPECT_EQ(LiveBlockCount(), 0);
}

// The first write hits the byte right after a 17-byte block. The second goes below a block of 4096
// bytes: with pages of that size the block fills its page, so the byte before it lies on another
// page, whereas a smaller block would have slack there. The volatile pointer keeps the compiler
// from dropping the stores.
TEST_F(Tracer, OverrunsFaultAtOnce) {
  EXPECT_DEATH(
      {
        auto* p = static_cast<volatile char*>(myMalloc(17, "t", 1, "p", "char", 1));
        p[17] = 1;
      },
      "");
  EXPECT_DEATH(
      {
        auto* p = static_cast<volatile char*>(myMalloc(4096, "t", 1, "p", "char", 1));
        p[-1] = 1;
      },
      "");
}

// One block is freed twice and then a null pointer is freed. Each of the two messages must appear
// once, and the live count must stay at 0, not drop below it.
TEST_F(Tracer, BadFreesAreLoggedAndReleaseNothing) {
  void* a = myMalloc(8, "t", 1, "a", "int", 1);
  myFree(a, "t", 2, "a");
  myFree(a, "t", 3, "a");
  myFree(nullptr, "t", 4, "n");
  const std::string log = env.log();
  EXPECT_EQ(countOf(log, "!! Not found in myAllocs !!"), 1);
  EXPECT_EQ(countOf(log, "!! myFree failed !!"), 1);
  EXPECT_EQ(LiveBlockCount(), 0);
}

TEST_F(Tracer, AFullTableRefusesTheBlock) {
  std::vector<void*> blocks;
  for (int i = 0; i < MAXALLOC; ++i) blocks.push_back(myMalloc(1, "t", i, "v", "char", 1));
  EXPECT_EQ(myMalloc(1, "t", 999, "extra", "char", 1), nullptr);
  EXPECT_NE(env.log().find("i(512)==MAXALLOC"), std::string::npos);
  EXPECT_EQ(LiveBlockCount(), MAXALLOC);
  // All the blocks were taken with memory ID 1, so this one call empties the table. Without it the
  // later tests would find no free entry.
  FreeAllocsOfMemID(1);
  EXPECT_EQ(LiveBlockCount(), 0);
  for (int i = 0; i < MAXALLOC; ++i) EXPECT_FALSE(_Allocs[i].Address);
}

// With WarningLevel 2 only levels below 2 are written: entries of level 3 and 2 leave the count
// alone, while 0 and 1 reach the file.
TEST_F(Tracer, LogEntriesFollowTheirLevel) {
  const int before = LogEntryCount();
  _AddToLog(3, "Quiet", "not written %d", 3);
  _AddToLog(2, "Quiet", "not written %d", 2);
  EXPECT_EQ(LogEntryCount(), before);
  int boxes = 0;
  // The observer counts message boxes. Even a level 0 entry must show none under these settings.
  plat::setMessageBoxObserver([&](const char*, const char*) { return ++boxes; });
  _AddToLog(0, "Tag", "value %d", 7);
  plat::setMessageBoxObserver(nullptr);
  EXPECT_EQ(boxes, 0);
  EXPECT_EQ(LogEntryCount(), before + 1);
  const std::string log = env.log();
  EXPECT_TRUE(std::regex_search(
      log, std::regex("---------------- \\d\\d:\\d\\d:\\d\\d:\\d\\d\\d ----------------\n"
                      "-- FATAL ERROR --\nTag\nvalue 7\n\n")));
  EXPECT_EQ(log.find("not written"), std::string::npos);
  AddStringToLog("plain %s", "line");
  EXPECT_NE(env.log().find("\nplain line\n"), std::string::npos);
  // An overlong text is cut, never overflows.
  std::string huge(5000, 'x');
  _AddToLog(1, "Long", "%s", huge.c_str());
  EXPECT_NE(env.log().find(std::string(1000, 'x')), std::string::npos);
}

TEST_F(Tracer, ExecuteProgramReportsWhatHappened) {
  const std::string out = (env.root / "args.txt").string();
  const std::string child = plat::programDir() + "platform_child";
  int code = 0;
  const char* argv[] = {child.c_str(), out.c_str(), "3", "a folder with blanks"};
  // The two launchers report differently: ExecuteProgramArgs returns 0 on success and passes the
  // child's exit code out through the pointer, while ExecuteProgram returns 1 on success and 0 on
  // failure.
  EXPECT_EQ(ExecuteProgramArgs(4, argv, &code), 0);
  EXPECT_EQ(code, 3);
  EXPECT_EQ(AITestEnv::read(out), "a folder with blanks\n");
  EXPECT_NE(env.log().find("exit code 3"), std::string::npos);

  // The quotes must hold "two words" together as one argument; split at the blank, the child would
  // not write both words on one line.
  std::string line = "\"" + child + "\" " + out + " 0 \"two words\"";
  EXPECT_EQ(ExecuteProgram(line.data()), 1);
  EXPECT_EQ(AITestEnv::read(out), "two words\n");

  char missing[] = "/nonexistent/no_such_program.exe ScenObj";
  EXPECT_EQ(ExecuteProgram(missing), 0);
  EXPECT_NE(env.log().find("Execute Programm failed\n/nonexistent/no_such_program.exe ScenObj"), std::string::npos);
  char empty[] = "";
  EXPECT_EQ(ExecuteProgram(empty), 0);
}

// The log is kept open between entries: each entry must still be on disk the
// moment the call returns, and the log must follow a new path or a removal.
TEST_F(Tracer, LogEntriesReachTheDiskAtOnceAndFollowTheFile) {
  AddStringToLog("first line");
  // A process that dies right after logging, without any clean-up.
  EXPECT_EXIT(
      {
        AddStringToLog("written before the crash");
        _AddToLog(1, "Crash", "entry before the crash");
        std::abort();
      },
      ::testing::KilledBySignal(SIGABRT), "");
  const std::string afterCrash = env.log();
  EXPECT_NE(afterCrash.find("first line\n"), std::string::npos);
  EXPECT_NE(afterCrash.find("written before the crash\n"), std::string::npos);
  EXPECT_NE(afterCrash.find("Crash\nentry before the crash\n"), std::string::npos);

  // Another writer of the same log: lines are appended, never overwritten.
  AITestEnv::write(env.target / "DATA" / "OstrelLog.txt", env.log() + "other instance\n");
  AddStringToLog("after the other");
  EXPECT_NE(env.log().find("other instance\nafter the other\n"), std::string::npos);

  // Removed while open: the next entry makes a new log.
  std::filesystem::remove(env.target / "DATA" / "OstrelLog.txt");
  AddStringToLog("into a new file");
  // The whole file is compared: a log that is made anew after a removal holds only the new entry,
  // without the InitLog heading.
  EXPECT_EQ(env.log(), "into a new file\n");

  // A new data directory: the log moves with it.
  AITestEnv other;
  AddStringToLog("in the other tree");
  EXPECT_EQ(AITestEnv::read(other.target / "DATA" / "OstrelLog.txt"), "in the other tree\n");
  BuildDataDirs(env.target.c_str(), env.source.c_str());
  AddStringToLog("back again");
  EXPECT_EQ(env.log(), "into a new file\nback again\n");

  // Shut down, then started again: the log is created anew.
  ShutDownAllocTracer();
  EXPECT_NE(env.log().find("**** CloseLog: "), std::string::npos);
  InitAllocTracer(env.target.c_str());
  EXPECT_EQ(env.log().rfind("***** InitLog: ", 0), 0u);
  EXPECT_EQ(env.log().find("back again"), std::string::npos);
}
