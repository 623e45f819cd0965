// Frame-stage timing: a section's begin and end each read the performance
// counter once (in units of 256 ticks, 32-bit wrap-around) and allocate nothing.
#pragma once

#include <cstdint>

struct vxProfiler {
  static constexpr int kSections = 16;
  uint32_t start[kSections] = {};
  uint32_t total[kSections] = {};
  uint32_t calls[kSections] = {};
};
// The render's sections: 7 render, 8 transform (9 map vertices, 11 view grid
// inside it), 12 face list, 13 draw.
extern vxProfiler renderProfiler;

void vxProfileBegin(vxProfiler* profiler, int section);  // out-of-range sections are ignored
void vxProfileEnd(vxProfiler* profiler, int section);
