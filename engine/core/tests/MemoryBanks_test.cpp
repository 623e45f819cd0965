/*
 * Pins down the memory banks: injected refusals and their log line, page blocks aligned to 256
 * bytes, bank names, live byte and block counts, and the report written to an ini file. The
 * refusal switch and the counters outlive a single test, so counting tests compare with values
 * taken at their start, and a refusal has to be lifted before the next test allocates.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/vxcore.h"
#include "platform/Platform.h"
#include "testsupport/EngineTestSetUp.h"
#include "testsupport/TestSupport.h"

namespace {

using LogLines = testsupport::EngineLogRecord;

// Lifts the refusal on scope exit. A failed ASSERT returns from the test at once, and without this
// destructor later tests would inherit refused allocations.
struct LiftRefusal {
  ~LiftRefusal() { vxFailAllocAfter(-1); }
};

TEST(FailAllocAfter, TheAllocationAfterTheCountIsRefusedWithItsLogLine) {
  struct Case {
    int succeed;  // allocations let through before the refusal
  };
  for (const Case c : {Case{0}, Case{1}, Case{3}}) {
    SCOPED_TRACE(c.succeed);
    LogLines log;
    LiftRefusal lift;
    std::vector<void*> blocks;
    // Taken as a baseline, because blocks from elsewhere may already be live.
    const int64_t live = vxLiveBlockCount();
    vxFailAllocAfter(c.succeed);
    for (int i = 0; i < c.succeed; ++i) {
      blocks.push_back(vxAlloc(64, ID_SCENE));
      EXPECT_NE(blocks.back(), nullptr) << "allocation " << i;
    }
    EXPECT_TRUE(log.lines.empty());
    // With a count of 3, blocks 1 to 3 succeed above and this fourth request is the one refused.
    EXPECT_EQ(vxAlloc(100, ID_LOADIMAGE), nullptr);
    ASSERT_EQ(log.lines.size(), 1u);
    EXPECT_EQ(log.lines[0].first, "Error vxAlloc");
    EXPECT_EQ(log.lines[0].second, "bank 11 ID_LOADIMAGE, 100 bytes");
    EXPECT_EQ(vxAlloc(8, ID_VIEWPORT), nullptr) << "the refusal lasts until lifted";
    EXPECT_EQ(vxLiveBlockCount(), live + c.succeed) << "refused blocks are not counted";
    vxFailAllocAfter(-1);
    void* after = vxAlloc(8, ID_VIEWPORT);
    EXPECT_NE(after, nullptr);
    // One line for each of the two refusals; the successful allocation after lifting added none.
    EXPECT_EQ(log.lines.size(), 2u);
    vxFree(after);
    for (void* b : blocks) vxFree(b);
    EXPECT_EQ(vxLiveBlockCount(), live);
  }
}

TEST(FailAllocAfter, APageBlockCountsAsOneAllocation) {
  LogLines log;
  LiftRefusal lift;
  vxFailAllocAfter(1);
  // Uses up the single permitted allocation. If the page allocator drew two from the count, this
  // first call would already fail.
  void* first = vxAllocPages256(300, ID_LOADMESHOBJ);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(vxAllocPages256(300, ID_LOADMESHOBJ), nullptr);
  ASSERT_EQ(log.lines.size(), 1u);
  EXPECT_EQ(log.lines[0].first, "Error vxAlloc");
  EXPECT_NE(log.lines[0].second.find("ID_LOADMESHOBJ"), std::string::npos) << log.lines[0].second;
  vxFreePages256(first);
}

TEST(AllocPages256, BlocksAreAlignedAddressableAndWholeForEverySize) {
  // The sizes lie below, just under, on and well past the 256-byte boundary; 70001 is no multiple
  // of 256.
  for (size_t size : {size_t{1}, size_t{255}, size_t{256}, size_t{4096}, size_t{70001}}) {
    SCOPED_TRACE(size);
    auto* block = static_cast<uint8_t*>(vxAllocPages256(size, ID_LOADIMAGE));
    ASSERT_NE(block, nullptr);
    const uint32_t offset = plat::arenaOffset(block);
    EXPECT_EQ(offset % 256, 0u);
    // The sum is widened to 64 bits, since a 32-bit sum could wrap and pass the limit by mistake.
    EXPECT_LT(uint64_t(offset) + size, 0x80000000ull) << "bit 31 of a texture word stays clear";
    std::memset(block, 0xA5, size);  // the sanitizer sees a short block
    vxFreePages256(block);
  }
  vxFreePages256(nullptr);
}

TEST(AllocBlocks, ZeroBytesStillGiveADistinctBlock) {
  void* a = vxAlloc(0, ID_SCENE);
  void* b = vxAlloc(0, ID_SCENE);
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  EXPECT_NE(a, b);
  vxFree(a);
  vxFree(b);
  vxFree(nullptr);
}

TEST(BankNames, FollowTheBankNumbers) {
  const std::pair<int, const char*> cases[] = {
      {ID_VIEWARRAYLISTMEMBER, "ID_VIEWARRAYLISTMEMBER"},
      {ID_SYSTEMPAL, "ID_SYSTEMPAL"},
      {ID_LOADIMAGE, "ID_LOADIMAGE"},
      {ID_QUAD2TAB, "ID_QUAD2TAB"},
      {ID_SCENE, "ID_SCENE"},
      {ID_ACTORMAINVERTEX, "ID_ACTORMAINVERTEX"},
      {ID_VIEWPORT, "ID_VIEWPORT"},
      {-1, "?"},
      {kMemoryBankCount, "?"},
  };
  for (const auto& [bank, name] : cases) EXPECT_STREQ(vxBankName(bank), name) << bank;
  // ID_VIEWPORT must stay the last bank; a bank added after it has to move this check along with
  // the count.
  EXPECT_EQ(ID_VIEWPORT + 1, kMemoryBankCount);
}

}  // namespace

namespace {

TEST(BankBytes, LiveBytesFollowAllocationsAndFreesPerBank) {
  const int64_t scene0 = vxBankBytes(ID_SCENE), view0 = vxBankBytes(ID_VIEWPORT);
  const int64_t blocks0 = vxBankBlocks(ID_SCENE);
  void* a = vxAlloc(100, ID_SCENE);
  void* b = vxAlloc(28, ID_SCENE);
  void* c = vxAlloc(1000, ID_VIEWPORT);
  void* page = vxAllocPages256(10, ID_SCENE);
  EXPECT_EQ(vxBankBlocks(ID_SCENE), blocks0 + 3);
  // A lower bound, because a page block may be charged more than the 10 bytes requested; 100 + 28
  // + 10 is the least possible.
  EXPECT_GE(vxBankBytes(ID_SCENE), scene0 + 128 + 10);
  EXPECT_EQ(vxBankBytes(ID_VIEWPORT), view0 + 1000);
  vxFree(a);
  vxFreePages256(page);
  // Freeing the page block must take off exactly what it added, leaving the 28 bytes of b.
  EXPECT_EQ(vxBankBytes(ID_SCENE), scene0 + 28);
  vxFree(b);
  vxFree(c);
  EXPECT_EQ(vxBankBytes(ID_SCENE), scene0);
  EXPECT_EQ(vxBankBytes(ID_VIEWPORT), view0);
  EXPECT_EQ(vxBankBlocks(ID_SCENE), blocks0);
  for (int outside : {-1, 37}) EXPECT_EQ(vxBankBytes(outside), 0);
}

TEST(BankBytes, ARefusedAllocationCountsNothing) {
  const int64_t total = vxBankTotal();
  vxFailAllocAfter(0);
  EXPECT_EQ(vxAlloc(64, ID_SORTLIST), nullptr);
  vxFailAllocAfter(-1);
  EXPECT_EQ(vxBankTotal(), total);
}

TEST(BankBytes, ReportWritesOneKeyPerBankHoldingBytes) {
  testsupport::ScratchDir dir("br_banks");
  const std::string ini = dir.file("TANK.INI");
  void* block = vxAlloc(77, ID_SKYFACE);
  vxMemoryReport(ini.c_str());
  char value[64];
  // The key ends in the bank's number, 23 for ID_SKYFACE.
  plat::iniGetString("MEMORY", "BANK23", "", value, sizeof value, ini.c_str());
  EXPECT_EQ(std::string(value).substr(0, 5), "Size ");
  EXPECT_NE(std::string(value).find("  ID_SKYFACE"), std::string::npos);
  vxFree(block);
}

}  // namespace
