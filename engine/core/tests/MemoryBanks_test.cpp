#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/vxcore.h"
#include "platform/Platform.h"
#include "testsupport/EngineTestSetUp.h"

namespace {

using LogLines = testsupport::EngineLogRecord;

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
    const int64_t live = vxLiveBlockCount();
    vxFailAllocAfter(c.succeed);
    for (int i = 0; i < c.succeed; ++i) {
      blocks.push_back(vxAlloc(64, ID_SCENE));
      EXPECT_NE(blocks.back(), nullptr) << "allocation " << i;
    }
    EXPECT_TRUE(log.lines.empty());
    EXPECT_EQ(vxAlloc(100, ID_LOADIMAGE), nullptr);
    ASSERT_EQ(log.lines.size(), 1u);
    EXPECT_EQ(log.lines[0].first, "Error vxAlloc");
    EXPECT_EQ(log.lines[0].second, "bank 11 ID_LOADIMAGE, 100 bytes");
    EXPECT_EQ(vxAlloc(8, ID_VIEWPORT), nullptr) << "the refusal lasts until lifted";
    EXPECT_EQ(vxLiveBlockCount(), live + c.succeed) << "refused blocks are not counted";
    vxFailAllocAfter(-1);
    void* after = vxAlloc(8, ID_VIEWPORT);
    EXPECT_NE(after, nullptr);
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
  void* first = vxAllocPages256(300, ID_LOADMESHOBJ);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(vxAllocPages256(300, ID_LOADMESHOBJ), nullptr);
  ASSERT_EQ(log.lines.size(), 1u);
  EXPECT_EQ(log.lines[0].first, "Error vxAlloc");
  EXPECT_NE(log.lines[0].second.find("ID_LOADMESHOBJ"), std::string::npos) << log.lines[0].second;
  vxFreePages256(first);
}

TEST(AllocPages256, BlocksAreAlignedAddressableAndWholeForEverySize) {
  for (size_t size : {size_t{1}, size_t{255}, size_t{256}, size_t{4096}, size_t{70001}}) {
    SCOPED_TRACE(size);
    auto* block = static_cast<uint8_t*>(vxAllocPages256(size, ID_LOADIMAGE));
    ASSERT_NE(block, nullptr);
    const uint32_t offset = plat::arenaOffset(block);
    EXPECT_EQ(offset % 256, 0u);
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
  EXPECT_EQ(ID_VIEWPORT + 1, kMemoryBankCount);
}

}  // namespace
