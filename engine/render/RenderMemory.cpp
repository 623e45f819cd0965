/*
 * Passes the renderer's allocations to the platform arena, with a countdown that can make them
 * return null on purpose.
 */
#include "RenderMemory.h"

#include "platform/Platform.h"

namespace {
int allocsBeforeFailure = -1;
}

void* vxRenderAlloc(size_t size, int /*bank*/) {
  if (allocsBeforeFailure == 0) return nullptr;
  if (allocsBeforeFailure > 0) --allocsBeforeFailure;
  return plat::arenaAlloc(size);
}

void vxRenderFree(void* block) { plat::arenaFree(block); }

void vxRenderAllocFailAfter(int count) { allocsBeforeFailure = count; }
