/*
 * Hands out arena blocks with a 16-byte prefix in front that records size, bank and a mark, and
 * keeps live totals from those prefixes. The 256-aligned pages are built on top of vxAlloc, so
 * they share its failure log, its counters and the test refusal. A free works back from the block
 * pointer to the prefix, so each kind of block must return through its own free function. The
 * counters are plain globals without a lock.
 */
#include "MemoryBanks.h"

#include <cstdint>
#include <cstdio>

#include "EngineLog.h"
#include "platform/Platform.h"

namespace {

constexpr const char* kBankNames[kMemoryBankCount] = {
    "ID_VIEWARRAYLISTMEMBER", "ID_VIEWARRAYLIST", "ID_WORLDMAP",      "ID_SHADOWOBJLIST",
    "ID_SHADOWMAP",           "ID_GLOBALVERTEXBUF", "ID_RAYXOFSET",   "ID_RAYYOFSET",
    "ID_SYSTEMPAL",           "ID_CREATEIMAGESYS", "ID_CREATEIMAGEMASK", "ID_LOADIMAGE",
    "ID_SINTAB",              "ID_LOADMESHOBJ",    "ID_LOADLIBMESHOBJ", "ID_PARTICLEPATTERN",
    "ID_PARTICLELIST",        "ID_PARTICLESHADINGTAB", "ID_WINSYSPALETTE", "ID_SKYDATABUF",
    "ID_SKYTEXTURE",          "ID_SKYVERTEXVIEW",  "ID_SKYVERTEX",     "ID_SKYFACE",
    "ID_GAMEPALETTE",         "ID_SORTLIST",       "ID_FACE1TAB",      "ID_FACE2TAB",
    "ID_QUADTAB",             "ID_QUAD2TAB",       "ID_SCENE",         "ID_SCENEACTORLIST",
    "ID_ACTORLOCALDATA",      "ID_ACTORANIDATA",   "ID_ACTORMAINPART", "ID_ACTORMAINVERTEX",
    "ID_VIEWPORT",
};

// Addresses that go into texture words must keep bit 31 clear: a set bit 31
// marks an unbound texture-library reference there.
constexpr uint64_t kAddressableLimit = 0x80000000ull;

// Negative means no limit, zero refuses, and a positive value counts down. With 2, two requests
// pass and leave 0, and the third and later ones are refused because 0 is never lowered.
int allocsBeforeRefusal = -1;
int64_t liveBlockCount = 0;  // every bank, and blocks outside the table

bool refusedByTest() {
  if (allocsBeforeRefusal == 0) return true;
  if (allocsBeforeRefusal > 0) --allocsBeforeRefusal;
  return false;
}

// The block's end is tested as well as its start, so that addresses inside the block keep bit 31
// clear too.
bool belowAddressLimit(const void* p, size_t size) {
  return static_cast<uint64_t>(plat::arenaOffset(p)) + size < kAddressableLimit;
}

// An aligned block keeps the arena pointer it came from just in front of it.
struct AlignedPrefix {
  void* raw;
};

// Every block carries its bank and size in front of it, so that a free can
// take its bytes off the bank's live total. 16 bytes keep the 16-byte alignment.
struct BlockPrefix {
  uint64_t size;
  int32_t bank;
  uint32_t mark;
};
static_assert(sizeof(BlockPrefix) == 16);
constexpr uint32_t kBlockMark = 0x564B4E42;  // "BNKV"

int64_t liveBytes[kMemoryBankCount];
int64_t liveBlocks[kMemoryBankCount];

int bankIndex(int bank) { return bank >= 0 && bank < kMemoryBankCount ? bank : -1; }

}  // namespace

const char* vxBankName(int bank) { return bank >= 0 && bank < kMemoryBankCount ? kBankNames[bank] : "?"; }

void* vxAlloc(size_t size, MemoryBank bank) {
  // Without this check a size near SIZE_MAX would wrap when the prefix is added and yield a tiny
  // block.
  const bool fits = size <= SIZE_MAX - sizeof(BlockPrefix);
  void* raw = refusedByTest() || !fits ? nullptr : plat::arenaAlloc(sizeof(BlockPrefix) + (size ? size : 1));
  if (!raw) {
    char text[80];
    std::snprintf(text, sizeof text, "bank %d %s, %zu bytes", static_cast<int>(bank), vxBankName(bank), size);
    vxAddToLog("Error vxAlloc", text);
    return nullptr;
  }
  ++liveBlockCount;
  auto* prefix = static_cast<BlockPrefix*>(raw);
  // The requested size is stored, not the padded one: a request for 0 bytes takes 17 from the
  // arena but adds 0 to its bank's bytes and 1 to its blocks.
  prefix->size = size;
  // A bank outside the table is stored as -1; such a block counts in liveBlockCount but in no
  // bank.
  prefix->bank = bankIndex(bank);
  prefix->mark = kBlockMark;
  if (prefix->bank >= 0) {
    liveBytes[prefix->bank] += static_cast<int64_t>(size);
    ++liveBlocks[prefix->bank];
  }
  return prefix + 1;
}

void vxFree(void* block) {
  if (!block) return;
  // Reads the 16 bytes in front of the pointer. Pages from vxAllocPages256 have their raw pointer
  // there instead of this prefix, so they must go through vxFreePages256.
  auto* prefix = static_cast<BlockPrefix*>(block) - 1;
  if (prefix->mark != kBlockMark) {
    vxAddToLog("Error vxFree", "not a block of vxAlloc");
    return;
  }
  // Cleared before the release so that a leftover prefix does not pass for a live block.
  prefix->mark = 0;
  --liveBlockCount;
  if (prefix->bank >= 0) {
    liveBytes[prefix->bank] -= static_cast<int64_t>(prefix->size);
    --liveBlocks[prefix->bank];
  }
  plat::arenaFree(prefix);
}

int64_t vxLiveBlockCount() { return liveBlockCount; }

int64_t vxBankBytes(int bank) { return bankIndex(bank) >= 0 ? liveBytes[bank] : 0; }
int64_t vxBankBlocks(int bank) { return bankIndex(bank) >= 0 ? liveBlocks[bank] : 0; }

int64_t vxBankTotal() {
  int64_t total = 0;
  for (int64_t bytes : liveBytes) total += bytes;
  return total;
}

void* vxAllocPages256(size_t size, MemoryBank bank) {
  // Room for the saved pointer plus the worst rounding step of 255 bytes. The bank is charged this
  // total, so a page block of 1000 bytes counts as 1264.
  const size_t total = size + 256 + sizeof(AlignedPrefix);
  auto* raw = static_cast<char*>(vxAlloc(total, bank));
  if (!raw) return nullptr;
  // The pointer's room is added before rounding up, so it always fits between raw and the block.
  // With raw at 0x1010 the sum is 0x1018, the block starts at 0x1100 and the pointer lies at
  // 0x10F8.
  auto at = reinterpret_cast<uintptr_t>(raw) + sizeof(AlignedPrefix);
  at = (at + 255) & ~uintptr_t{255};
  char* block = reinterpret_cast<char*>(at);
  // Tested after rounding, since the final address is what goes into a texture word. A refused
  // block is given back first, which keeps the live counts balanced.
  if (!belowAddressLimit(block, size)) {
    vxFree(raw);
    vxAddToLog("Error vxAllocPages256", "block beyond the addressable half of the arena");
    return nullptr;
  }
  reinterpret_cast<AlignedPrefix*>(block)[-1].raw = raw;
  return block;
}

void vxFreePages256(void* block) {
  if (!block) return;
  vxFree(reinterpret_cast<AlignedPrefix*>(block)[-1].raw);
}

void vxFailAllocAfter(int count) { allocsBeforeRefusal = count; }

void vxMemoryReport(const char* iniFile) {
  for (int bank = 0; bank < kMemoryBankCount; ++bank) {
    // Goes by bytes, so a bank holding only zero-sized blocks is skipped.
    if (!liveBytes[bank]) continue;
    char key[16], value[64];
    std::snprintf(key, sizeof key, "BANK%d", bank);
    std::snprintf(value, sizeof value, "Size %lld  %s ", static_cast<long long>(liveBytes[bank]), kBankNames[bank]);
    plat::iniWriteString("MEMORY", key, value, iniFile ? iniFile : "TANK.INI");
  }
}
