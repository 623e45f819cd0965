#include "MemoryBanks.h"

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

int allocsBeforeRefusal = -1;
int64_t liveBlocks = 0;

bool refusedByTest() {
  if (allocsBeforeRefusal == 0) return true;
  if (allocsBeforeRefusal > 0) --allocsBeforeRefusal;
  return false;
}

bool belowAddressLimit(const void* p, size_t size) {
  return static_cast<uint64_t>(plat::arenaOffset(p)) + size < kAddressableLimit;
}

// An aligned block keeps the arena pointer it came from just in front of it.
struct AlignedPrefix {
  void* raw;
};

}  // namespace

const char* vxBankName(int bank) { return bank >= 0 && bank < kMemoryBankCount ? kBankNames[bank] : "?"; }

void* vxAlloc(size_t size, MemoryBank bank) {
  void* p = refusedByTest() ? nullptr : plat::arenaAlloc(size ? size : 1);
  if (!p) {
    char text[80];
    std::snprintf(text, sizeof text, "bank %d %s, %zu bytes", static_cast<int>(bank), vxBankName(bank), size);
    vxAddToLog("Error vxAlloc", text);
    return nullptr;
  }
  ++liveBlocks;
  return p;
}

void vxFree(void* block) {
  if (!block) return;
  --liveBlocks;
  plat::arenaFree(block);
}

int64_t vxLiveBlockCount() { return liveBlocks; }

void* vxAllocPages256(size_t size, MemoryBank bank) {
  const size_t total = size + 256 + sizeof(AlignedPrefix);
  auto* raw = static_cast<char*>(vxAlloc(total, bank));
  if (!raw) return nullptr;
  auto at = reinterpret_cast<uintptr_t>(raw) + sizeof(AlignedPrefix);
  at = (at + 255) & ~uintptr_t{255};
  char* block = reinterpret_cast<char*>(at);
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
