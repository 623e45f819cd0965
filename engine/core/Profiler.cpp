#include "Profiler.h"

#include "platform/Platform.h"

vxProfiler renderProfiler;

namespace {

uint32_t stamp() { return static_cast<uint32_t>(static_cast<uint64_t>(plat::perfCounter()) >> 8); }

bool validSection(const vxProfiler* profiler, int section) {
  return profiler && section >= 0 && section < vxProfiler::kSections;
}

}  // namespace

void vxProfileBegin(vxProfiler* profiler, int section) {
  if (!validSection(profiler, section)) return;
  profiler->start[section] = stamp();
  ++profiler->calls[section];
}

void vxProfileEnd(vxProfiler* profiler, int section) {
  if (!validSection(profiler, section)) return;
  profiler->total[section] += stamp() - profiler->start[section];
}
