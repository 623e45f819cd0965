// The engine's memory: every block a record, texture word or table of the
// renderer, scene and texture code points to comes from here.
//
//   record arena (platform, one 4 GiB reservation per process, offset 0 = null)
//   +-----------------------------------------------------------------------+
//   | AI library: traced blocks, unit / gun / ammunition tables, records     |
//   | engine, through vxAlloc (tagged with a MemoryBank):                   |
//   |   render   sine/sqrt tables (12), system palette (8), shade palettes   |
//   |            and fog levels (18), surfaces (9) and masks (10), the       |
//   |            depth-sort list (25) and line tables (26..29)              |
//   |   scape    scene (30) and actor pool (31), actor parts (34) and       |
//   |            vertex arrays (35), viewports (36), per-unit data (32)     |
//   |   256-aligned pages, through vxAllocPages256, below offset 2 GiB:     |
//   |            model images (13), texture memory and its animation        |
//   |            frames (11): their addresses become texture words, whose   |
//   |            bit 31 marks an unbound library reference                   |
//   +-----------------------------------------------------------------------+
//   ordinary C++ memory: whatever no 32-bit slot points to
//
// A bank only labels a block (its use, the failure line, a size report); it
// never decides where the block goes. A failed allocation returns null and
// leaves one line in the log.
#pragma once

#include <cstddef>
#include <cstdint>

enum MemoryBank : int {
  ID_VIEWARRAYLISTMEMBER = 0,
  ID_VIEWARRAYLIST = 1,
  ID_WORLDMAP = 2,
  ID_SHADOWOBJLIST = 3,
  ID_SHADOWMAP = 4,
  ID_GLOBALVERTEXBUF = 5,
  ID_RAYXOFSET = 6,
  ID_RAYYOFSET = 7,
  ID_SYSTEMPAL = 8,
  ID_CREATEIMAGESYS = 9,
  ID_CREATEIMAGEMASK = 10,
  ID_LOADIMAGE = 11,
  ID_SINTAB = 12,
  ID_LOADMESHOBJ = 13,
  ID_LOADLIBMESHOBJ = 14,
  ID_PARTICLEPATTERN = 15,
  ID_PARTICLELIST = 16,
  ID_PARTICLESHADINGTAB = 17,
  ID_WINSYSPALETTE = 18,
  ID_SKYDATABUF = 19,
  ID_SKYTEXTURE = 20,
  ID_SKYVERTEXVIEW = 21,
  ID_SKYVERTEX = 22,
  ID_SKYFACE = 23,
  ID_GAMEPALETTE = 24,
  ID_SORTLIST = 25,
  ID_FACE1TAB = 26,
  ID_FACE2TAB = 27,
  ID_QUADTAB = 28,
  ID_QUAD2TAB = 29,
  ID_SCENE = 30,
  ID_SCENEACTORLIST = 31,
  ID_ACTORLOCALDATA = 32,
  ID_ACTORANIDATA = 33,
  ID_ACTORMAINPART = 34,
  ID_ACTORMAINVERTEX = 35,
  ID_VIEWPORT = 36,
};
constexpr int kMemoryBankCount = 37;

// The bank's ID_ name; "?" for a number outside the table.
const char* vxBankName(int bank);

// A block of `size` bytes (uninitialised) in the record arena; null when
// memory is exhausted or refused by the test seam, logged as "Error vxAlloc".
void* vxAlloc(size_t size, MemoryBank bank);
void vxFree(void* block);  // null is ignored

// A block whose start is a multiple of 256 and whose arena offset keeps bit 31
// clear (its address becomes a texture word). Freed only with vxFreePages256.
void* vxAllocPages256(size_t size, MemoryBank bank);
void vxFreePages256(void* block);

// Blocks handed out by vxAlloc (pages included) and not yet given back to
// vxFree: tests see a failure path leave nothing behind.
int64_t vxLiveBlockCount();
// Live bytes and blocks of one bank (0 outside the table), and of all banks.
int64_t vxBankBytes(int bank);
int64_t vxBankBlocks(int bank);
int64_t vxBankTotal();
// Writes [MEMORY] BANK<n> = "Size <bytes>  <name> " for every bank holding
// bytes into the INI file (default "TANK.INI" beside the program).
void vxMemoryReport(const char* iniFile = nullptr);

// Tests only: the next `count` allocations succeed; the one after them and
// every later one are refused, until a negative count lifts the refusal.
void vxFailAllocAfter(int count);
