// What the scape modules need of the engine's services until the host layer
// owns them: block allocation (memory banks label blocks only), the log and
// the frame profiler.
#include <cstring>

#include "ai/SarvathAI.h"
#include "vxscape.h"

namespace {

// Addresses that go into texture words must keep bit 31 clear: a set bit 31
// marks an unbound texture-library reference there.
constexpr uint64_t kAddressableLimit = 0x80000000ull;

bool belowAddressLimit(const void* p, size_t size) {
  return static_cast<uint64_t>(plat::arenaOffset(p)) + size < kAddressableLimit;
}

// An aligned block keeps the arena pointer it came from just in front of it.
struct AlignedPrefix {
  void* raw;
};

}  // namespace

void* vxAlloc(size_t size, int bank) {
  void* p = plat::arenaAlloc(size ? size : 1);
  if (!p) {
    char text[64];
    std::snprintf(text, sizeof text, "bank %d, %zu bytes", bank, size);
    vxAddToLog("Error vxAlloc", text);
  }
  return p;
}

void vxFree(void* block) { plat::arenaFree(block); }

void* vxAllocPages256(size_t size, int bank) {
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

namespace {
ScapeLogObserver g_logObserver;
}

void vxAddToLog(const char* tag, const char* text) {
  // The text is data, never a format.
  _AddToLog(1, tag ? tag : "", "%s", text ? text : "");
  if (g_logObserver) g_logObserver(tag ? tag : "", text ? text : "");
}

void vxSetLogObserver(ScapeLogObserver observer) { g_logObserver = std::move(observer); }

// ---------------------------------------------------------------- profiler

vxProfiler renderProfiler;

void vxProfileBegin(vxProfiler* profiler, int section) {
  if (!profiler || section < 0 || section >= vxProfiler::kSections) return;
  profiler->start[section] = static_cast<uint32_t>(static_cast<uint64_t>(plat::perfCounter()) >> 8);
  ++profiler->calls[section];
}

void vxProfileEnd(vxProfiler* profiler, int section) {
  if (!profiler || section < 0 || section >= vxProfiler::kSections) return;
  const uint32_t now = static_cast<uint32_t>(static_cast<uint64_t>(plat::perfCounter()) >> 8);
  profiler->total[section] += now - profiler->start[section];
}

int32_t messageWindowHeight = 46;
