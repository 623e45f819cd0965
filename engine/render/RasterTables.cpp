/*
 * Sets up the state the drawers share: the frame buffer with its clip, the reciprocal table, the
 * texture-line tables and the sort-list storage. The reciprocals are computed at compile time,
 * while the other tables are allocated by vxInitRasterTables and stay null until then. A texture
 * line joins two points on the border of a 16 x 16 texture, and each table holds one for every
 * pair of its set's points.
 */
#include "RasterTables.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "engine/core/MemoryBanks.h"

FrameBuffer vxFrameBuffer = {};
uint8_t* face1Tab = nullptr;
uint8_t* face2Tab = nullptr;
uint8_t* quadTab = nullptr;
SortEntry* sortList = nullptr;
int32_t sortBucketCount = 0;
int32_t sortListWords = 0;
uint32_t sortListGeneration = 0;

namespace {

constexpr std::array<uint32_t, kSpanReciprocalEntries> makeSpanReciprocal() {
  std::array<uint32_t, kSpanReciprocalEntries> table{};
  // Entry 0 only avoids a division by zero. As n * step never exceeds 0xFFFFF, a span starting at
  // 0 stays within sample 15: for n = 3 the step is 349525 and the last pixel takes sample 10.
  table[0] = 0xFFFFF;
  for (int n = 1; n < kSpanReciprocalEntries; ++n) table[n] = 0xFFFFF / uint32_t(n);
  return table;
}

// Index i of each set -> (u, v); each corner stands twice (at 15/16, 31/32, 47/48).
BorderPoint face1Point(int i) {
  if (i < 16) return {float(i), 0};
  if (i < 32) return {15, float(i - 16)};
  if (i < 48) return {float(47 - i), float(47 - i)};
  return {0, 0};
}

// Walks the diagonal down, the bottom edge leftwards and the left edge up.
BorderPoint face2Point(int i) {
  if (i < 16) return {float(i), float(i)};
  if (i < 32) return {float(31 - i), 15};
  if (i < 48) return {0, float(47 - i)};
  return {0, 0};
}

BorderPoint quadPoint(int i) {
  if (i < 16) return {float(i), 0};
  if (i < 32) return {15, float(i - 16)};
  if (i < 48) return {float(47 - i), 15};
  return {0, float(63 - i)};
}

int coordinate(float value) {
  // Adding a half makes the cast round to nearest, and the clamp keeps float error from leaving
  // the 0..15 range.
  const float shifted = std::clamp(value + 0.5f, 0.0f, 15.0f);
  return static_cast<int>(shifted);
}

uint8_t* buildTextureLineTable(int set, MemoryBank bank) {
  const int points = vxBorderPointCount(set);
  auto* table = static_cast<uint8_t*>(vxAlloc(size_t(points) * kTextureLineRowBytes, bank));
  if (!table) return nullptr;
  // A row has room for 64 lines but triangle sets fill 49, so the last 240 bytes of their rows
  // stay zero.
  std::memset(table, 0, size_t(points) * kTextureLineRowBytes);
  for (int i = 0; i < points; ++i)
    for (int j = 0; j < points; ++j) vxBuildTextureLine(set, i, j, table + i * kTextureLineRowBytes + j * 16);
  return table;
}

void freeAndClear(void* block) {
  if (block) vxFree(block);
}

}  // namespace

constinit const std::array<uint32_t, kSpanReciprocalEntries> spanReciprocal = makeSpanReciprocal();

// Resets the clip to the whole viewport, so a narrower clip must be set afterwards. For 640 x 480
// the pitch is 1280, clipRight 640 and clipBottom 479.
void vxSetFrameBuffer(Surface* surface, int32_t width, int32_t height) {
  vxFrameBuffer.base = surface ? surface->pixels16() : nullptr;
  vxFrameBuffer.pitch = 2 * width;
  vxFrameBuffer.clipLeft = 0;
  vxFrameBuffer.clipTop = 0;
  vxFrameBuffer.clipRight = width;
  vxFrameBuffer.clipBottom = height - 1;
  vxFrameBuffer.clipLeftFix = 0;
  vxFrameBuffer.clipRightFix = static_cast<int32_t>(static_cast<uint32_t>(width) << 16);
}

// Nothing is limited to the surface here; the caller must pass a rectangle that lies inside it.
void vxSetClipRect(int32_t left, int32_t top, int32_t right, int32_t bottom) {
  vxFrameBuffer.clipLeft = left;
  vxFrameBuffer.clipTop = top;
  vxFrameBuffer.clipRight = right;
  vxFrameBuffer.clipBottom = bottom - 1;
  vxFrameBuffer.clipLeftFix = static_cast<int32_t>(static_cast<uint32_t>(left) << 16);
  vxFrameBuffer.clipRightFix = static_cast<int32_t>(static_cast<uint32_t>(right) << 16);
}

int vxBorderPointCount(int set) { return set == kBorderSetQuad ? kQuadBorderPoints : kTriangleBorderPoints; }

BorderPoint vxBorderPoint(int set, int index) {
  index = std::clamp(index, 0, vxBorderPointCount(set) - 1);
  if (set == kBorderSetFace1) return face1Point(index);
  if (set == kBorderSetFace2) return face2Point(index);
  return quadPoint(index);
}

// Takes 15 equal steps, so entry 0 is point i and entry 15 is point j. In the quad set, points 0
// and 31 are opposite corners, and entry k becomes 17 * k, ending at 255.
void vxBuildTextureLine(int set, int i, int j, uint8_t* out) {
  const BorderPoint a = vxBorderPoint(set, i), b = vxBorderPoint(set, j);
  constexpr float kFifteenth = 1.0f / 15.0f;
  const float du = (b.u - a.u) * kFifteenth;
  const float dv = (b.v - a.v) * kFifteenth;
  for (int k = 0; k < 16; ++k) {
    const float u = a.u + float(k) * du;
    const float v = a.v + float(k) * dv;
    out[k] = static_cast<uint8_t>(coordinate(u) + 16 * coordinate(v));
  }
}

int vxInitRasterTables(int32_t sortEntries) {
  // Releasing the old tables first lets this be called again without leaking them.
  vxFreeRasterTables();
  sortEntries = std::max(sortEntries, 0);
  sortList = static_cast<SortEntry*>(vxAlloc(size_t(sortEntries) * kSortEntryBytes, ID_SORTLIST));
  sortBucketCount = sortEntries / 2;
  sortListWords = sortEntries * 3;
  ++sortListGeneration;
  face1Tab = buildTextureLineTable(kBorderSetFace1, ID_FACE1TAB);
  face2Tab = buildTextureLineTable(kBorderSetFace2, ID_FACE2TAB);
  quadTab = buildTextureLineTable(kBorderSetQuad, ID_QUADTAB);
  // One check covers all four allocations, because the release skips those that are null.
  if (!sortList || !face1Tab || !face2Tab || !quadTab) {
    vxFreeRasterTables();
    return 1;
  }
  return 0;
}

void vxFreeRasterTables() {
  freeAndClear(sortList);
  sortList = nullptr;
  sortBucketCount = 0;
  sortListWords = 0;
  // Advances even when there was nothing to free, so an initialisation moves it at least twice.
  ++sortListGeneration;
  for (uint8_t** table : {&face1Tab, &face2Tab, &quadTab}) {
    freeAndClear(*table);
    *table = nullptr;
  }
}
