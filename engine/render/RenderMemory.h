// Where the renderer's tables and surfaces come from. Blocks live in the record
// arena, so that their addresses fit the 32-bit selectors and texture words the
// kernels' callers carry. The bank id only labels a block; the engine's memory
// banks can take this over later without touching the callers.
#pragma once

#include <cstddef>
#include <cstdint>

enum RenderBank : int {
  ID_SYSTEMPAL = 8,
  ID_CREATEIMAGESYS = 9,
  ID_CREATEIMAGEMASK = 10,
  ID_LOADIMAGE = 11,
  ID_SINTAB = 12,
  ID_WINSYSPALETTE = 18,
  ID_SORTLIST = 25,
  ID_FACE1TAB = 26,
  ID_FACE2TAB = 27,
  ID_QUADTAB = 28,
  ID_GENERALHEAP = -1,  // not from a bank
};

void* vxRenderAlloc(size_t size, int bank);  // null when memory is exhausted
void vxRenderFree(void* block);              // null is ignored

// Tests only: the next `count` allocations succeed, every later one fails;
// a negative count lets every allocation succeed again.
void vxRenderAllocFailAfter(int count);
