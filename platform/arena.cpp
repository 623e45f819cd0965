// The record arena: one 4 GiB reservation, pages made accessible as they are
// handed out. Page runs come from a first-fit free list; small blocks from
// per-size-class free lists carved out of 64 KiB slabs.
#include "Platform.h"

#include <sys/mman.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <vector>

namespace plat {

char* g_arenaBase = nullptr;

namespace {

std::mutex g_lock;
// Free page runs, offset -> length in bytes (both page multiples).
std::map<uint64_t, uint64_t> g_freeRuns;

constexpr uint64_t kFirstUsable = kPageSize;  // offset 0 stays null
constexpr size_t kHeader = 16;
constexpr uint32_t kMagicSmall = 0x534D4C42;  // block from a size class
constexpr uint32_t kMagicLarge = 0x4C524742;  // block that owns whole pages
constexpr size_t kSlabBytes = 64 * 1024;

// Size classes for the block including its header.
constexpr size_t kClassSizes[] = {32, 48, 64, 96, 128, 192, 256, 384, 512, 768, 1024,
                                  1536, 2048, 3072, 4096, 6144, 8192, 12288, 16384};
constexpr int kClassCount = sizeof(kClassSizes) / sizeof(kClassSizes[0]);
void* g_classFree[kClassCount] = {};

struct BlockHeader {
  uint32_t magic;
  uint32_t classOrPages;  // size class index, or page count for a large block
  uint64_t reserved;
};
static_assert(sizeof(BlockHeader) == kHeader);

uint64_t roundToPages(uint64_t bytes) { return (bytes + kPageSize - 1) / kPageSize * kPageSize; }

void reserve() {
  if (g_arenaBase) return;
  void* p = mmap(nullptr, kArenaSize, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  if (p == MAP_FAILED) {
    std::fprintf(stderr, "record arena: cannot reserve 4 GiB of address space\n");
    std::abort();
  }
  g_arenaBase = static_cast<char*>(p);
  g_freeRuns[kFirstUsable] = kArenaSize - kFirstUsable;
}

// Runs given back are kept for a while with their pages, inaccessible, so
// that the next run of the same shape needs no fresh pages: a programme that
// builds and frees the same tables again and again (each AI start) would
// otherwise take a page fault per page each time. Such a run is cleared when
// it is taken again, so it reads as zero like a fresh one.
constexpr uint64_t kKeptRunBytes = 64ull << 20;
constexpr uint64_t kLargestKeptRun = 16ull << 20;
struct RunShape {
  uint64_t bytes, guard;
  bool operator<(const RunShape& o) const { return bytes != o.bytes ? bytes < o.bytes : guard < o.guard; }
};
std::multimap<RunShape, char*> g_keptRuns;
uint64_t g_keptBytes = 0;

// Runs this short are cleared without asking which pages are in memory: a
// run that was used has them all, and the question costs more than a fault.
constexpr uint64_t kClearBlindBytes = 4 * kPageSize;

// Clears [p, p + bytes): pages in memory are written with zeros (no fault),
// the others (never touched, or swapped out) are dropped, so they read as zero.
void clearRun(char* p, uint64_t bytes) {
  if (bytes <= kClearBlindBytes) {
    std::memset(p, 0, bytes);
    return;
  }
  const size_t pages = bytes / kPageSize;
  std::vector<unsigned char> resident(pages);
  if (mincore(p, bytes, resident.data()) != 0) {
    madvise(p, bytes, MADV_DONTNEED);
    return;
  }
  for (size_t i = 0; i < pages;) {
    const bool inMemory = resident[i] & 1;
    size_t end = i + 1;
    while (end < pages && ((resident[end] & 1) != 0) == inMemory) ++end;
    if (inMemory)
      std::memset(p + i * kPageSize, 0, (end - i) * kPageSize);
    else
      madvise(p + i * kPageSize, (end - i) * kPageSize, MADV_DONTNEED);
    i = end;
  }
}

char* takeKeptRun(uint64_t bytes, uint64_t guard) {
  auto it = g_keptRuns.find(RunShape{bytes, guard});
  if (it == g_keptRuns.end()) return nullptr;
  char* p = it->second;
  if (mprotect(p + guard, bytes - 2 * guard, PROT_READ | PROT_WRITE) != 0) return nullptr;
  g_keptRuns.erase(it);
  g_keptBytes -= bytes;
  clearRun(p + guard, bytes - 2 * guard);
  return p;
}

bool keepRun(char* p, uint64_t bytes, uint64_t guard) {
  if (bytes > kLargestKeptRun || g_keptBytes + bytes > kKeptRunBytes) return false;
  if (mprotect(p + guard, bytes - 2 * guard, PROT_NONE) != 0) return false;
  g_keptRuns.emplace(RunShape{bytes, guard}, p);
  g_keptBytes += bytes;
  return true;
}

// A guarded run's guard pages are marked apart from the free space and from
// the pages between them (they are left out of core dumps: they hold
// nothing). The kernel then keeps the inner pages as a region of their own
// whether open or closed, and opening or closing them changes that region in
// place; otherwise each change would merge it with the guards and split it out
// again, several times the cost.
void markGuards(char* p, uint64_t bytes, uint64_t guard) {
  if (!guard) return;
  madvise(p, guard, MADV_DONTDUMP);
  madvise(p + bytes - guard, guard, MADV_DONTDUMP);
}

// A free run of `bytes`, with `guard` bytes at each end left inaccessible.
// Pages never touched and pages given back read as zero.
char* takeRun(uint64_t bytes, uint64_t guard = 0) {
  if (char* kept = takeKeptRun(bytes, guard)) return kept;
  for (auto it = g_freeRuns.begin(); it != g_freeRuns.end(); ++it) {
    if (it->second < bytes) continue;
    const uint64_t off = it->first;
    const uint64_t rest = it->second - bytes;
    g_freeRuns.erase(it);
    if (rest) g_freeRuns[off + bytes] = rest;
    char* p = g_arenaBase + off;
    markGuards(p, bytes, guard);
    if (mprotect(p + guard, bytes - 2 * guard, PROT_READ | PROT_WRITE) != 0) {
      if (guard) madvise(p, bytes, MADV_DODUMP);
      g_freeRuns[off] = bytes;
      return nullptr;
    }
    return p;
  }
  return nullptr;
}

void giveRun(char* p, uint64_t bytes, uint64_t guard = 0) {
  if (keepRun(p, bytes, guard)) return;
  madvise(p + guard, bytes - 2 * guard, MADV_DONTNEED);
  mprotect(p + guard, bytes - 2 * guard, PROT_NONE);
  if (guard) madvise(p, bytes, MADV_DODUMP);  // one with the free space again
  uint64_t off = static_cast<uint64_t>(p - g_arenaBase);
  auto next = g_freeRuns.lower_bound(off);
  if (next != g_freeRuns.end() && off + bytes == next->first) {
    bytes += next->second;
    g_freeRuns.erase(next);
  }
  auto after = g_freeRuns.lower_bound(off);
  if (after != g_freeRuns.begin()) {
    auto prev = std::prev(after);
    if (prev->first + prev->second == off) {
      prev->second += bytes;
      return;
    }
  }
  g_freeRuns[off] = bytes;
}

int classFor(size_t total) {
  for (int i = 0; i < kClassCount; ++i)
    if (kClassSizes[i] >= total) return i;
  return -1;
}

void* allocLocked(size_t size) {
  if (size > kArenaSize / 2) return nullptr;
  const size_t total = size + kHeader;
  const int cls = classFor(total);
  if (cls < 0) {
    const uint64_t bytes = roundToPages(total);
    char* run = takeRun(bytes);
    if (!run) return nullptr;
    auto* h = reinterpret_cast<BlockHeader*>(run);
    *h = {kMagicLarge, static_cast<uint32_t>(bytes / kPageSize), 0};
    return run + kHeader;
  }
  if (!g_classFree[cls]) {
    char* slab = takeRun(kSlabBytes);
    if (!slab) return nullptr;
    const size_t step = kClassSizes[cls];
    for (size_t at = 0; at + step <= kSlabBytes; at += step) {
      char* block = slab + at;
      *reinterpret_cast<void**>(block) = g_classFree[cls];
      g_classFree[cls] = block;
    }
  }
  char* block = static_cast<char*>(g_classFree[cls]);
  g_classFree[cls] = *reinterpret_cast<void**>(block);
  auto* h = reinterpret_cast<BlockHeader*>(block);
  *h = {kMagicSmall, static_cast<uint32_t>(cls), 0};
  return block + kHeader;
}

struct LoadTimeInit {
  LoadTimeInit() { arenaInit(); }
} g_loadTimeInit;

}  // namespace

void arenaInit() {
  std::lock_guard<std::mutex> guard(g_lock);
  reserve();
}

bool inArena(const void* p) {
  const char* c = static_cast<const char*>(p);
  return g_arenaBase && c >= g_arenaBase && c < g_arenaBase + kArenaSize;
}

void* arenaAlloc(size_t size) {
  std::lock_guard<std::mutex> guard(g_lock);
  reserve();
  return allocLocked(size);
}

void* arenaCalloc(size_t size) {
  void* p = arenaAlloc(size);
  if (p) std::memset(p, 0, size);
  return p;
}

void arenaFree(void* p) {
  if (!p) return;
  std::lock_guard<std::mutex> guard(g_lock);
  if (!inArena(p)) {
    std::fprintf(stderr, "record arena: free of a pointer outside the arena\n");
    std::abort();
  }
  char* block = static_cast<char*>(p) - kHeader;
  auto* h = reinterpret_cast<BlockHeader*>(block);
  if (h->magic == kMagicLarge) {
    h->magic = 0;
    giveRun(block, static_cast<uint64_t>(h->classOrPages) * kPageSize);
  } else if (h->magic == kMagicSmall && h->classOrPages < static_cast<uint32_t>(kClassCount)) {
    const int cls = static_cast<int>(h->classOrPages);
    h->magic = 0;
    *reinterpret_cast<void**>(block) = g_classFree[cls];
    g_classFree[cls] = block;
  } else {
    std::fprintf(stderr, "record arena: free of a block it did not hand out\n");
    std::abort();
  }
}

void* arenaPagesAlloc(size_t bytes) {
  std::lock_guard<std::mutex> guard(g_lock);
  reserve();
  if (bytes == 0 || bytes > kArenaSize / 2) return nullptr;
  return takeRun(roundToPages(bytes));
}

void arenaPagesFree(void* p, size_t bytes) {
  if (!p) return;
  std::lock_guard<std::mutex> guard(g_lock);
  giveRun(static_cast<char*>(p), roundToPages(bytes));
}

void* arenaGuardedPagesAlloc(size_t inner) {
  std::lock_guard<std::mutex> guard(g_lock);
  reserve();
  if (inner > kArenaSize / 2) return nullptr;
  return takeRun(roundToPages(inner) + 2 * kPageSize, kPageSize);
}

void arenaGuardedPagesFree(void* start, size_t inner) {
  if (!start) return;
  std::lock_guard<std::mutex> guard(g_lock);
  giveRun(static_cast<char*>(start), roundToPages(inner) + 2 * kPageSize, kPageSize);
}

bool arenaProtect(void* p, size_t bytes, bool accessible) {
  return mprotect(p, roundToPages(bytes), accessible ? PROT_READ | PROT_WRITE : PROT_NONE) == 0;
}

}  // namespace plat
