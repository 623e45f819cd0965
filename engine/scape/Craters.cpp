// Craters: a round that reaches the ground dents one vertex of the hit tile
// and paints a decal into its ground texture. The tile first gets private
// copies of its block, height pattern and block texture (copy-on-write), so
// the other tiles that share them stay as they were.
#include <algorithm>
#include <cstring>

#include "Landscape.h"

uint8_t craterDecal[1024] = {};

namespace {

template <class T>
int32_t appendCopy(MapTable<T>* table, int32_t index) {
  if (!table || index < 0 || index >= table->head.next || table->head.free <= 0 ||
      table->head.next >= table->head.capacity)
    return -1;
  const int32_t fresh = table->head.next;
  (*table)[fresh] = (*table)[index];
  ++table->head.next;
  --table->head.free;
  return fresh;
}

uint8_t* texelTile(uint32_t address) { return static_cast<uint8_t*>(plat::arenaPointer(address)); }

// A private copy of a texel tile from the spare area.
uint8_t* copyTexelTile(uint32_t address) {
  uint8_t* fresh = texelSpareNext;
  std::memcpy(fresh, texelTile(address), 256);
  texelSpareNext += 256;
  return fresh;
}

}  // namespace

int32_t vxCopyBlockEntry(int32_t block) {
  const int32_t fresh = appendCopy(mapBlock, block);
  if (fresh >= 0) vxTellAIOfBlock(fresh);
  return fresh;
}

int32_t vxCopyHeightPattern(int32_t pattern) { return appendCopy(mapFineHeights, pattern); }
int32_t vxCopyBlockTexture(int32_t texture) { return appendCopy(mapBlockTexture, texture); }

int32_t vxMakeBlockPrivate(int32_t tileX, int32_t tileY) {
  if (!scapeMap || !mapBlock) return -1;
  MapTile& tile = vxMapTile(tileX, tileY);
  if (blockFlags((*mapBlock)[tile.block].ref) == 1) return tile.block;
  const int32_t block = vxCopyBlockEntry(tile.block);
  if (block < 0) return -1;
  const uint32_t ref = (*mapBlock)[block].ref;
  const int32_t pattern = vxCopyHeightPattern(int32_t(blockHeights(ref)));
  if (pattern < 0) return -1;
  const int32_t texture = vxCopyBlockTexture(int32_t(blockTexture(ref)));
  if (texture < 0) return -1;
  (*mapBlock)[block].ref = uint32_t(pattern) | uint32_t(texture) << 12 | 1u << 24;
  tile.block = uint16_t(block);
  return block;
}

void vxStampCraterTexels(uint8_t* texels, int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t step) {
  int32_t i = 0;
  for (int32_t y = y0; y < y1; ++y) {
    for (int32_t x = x0; x < x1; ++x, i += step)
      if (i < 1024 && craterDecal[i]) texels[y * 16 + x] = craterDecal[i];
    i += step * 32 - 32;
  }
}

void vxDentBlockTexture(int32_t block, int32_t subCell, int32_t depth) {
  MapBlock& b = (*mapBlock)[block];
  BlockTexture& t = vxBlockTextureOf(b);
  if (texelSpareNext && texelSpareNext + 512 < texelSpareEnd) {
    const int32_t row = subCell >> 2, column = subCell & 3;
    uint8_t* full = copyTexelTile(t.full[subCell]);
    vxStampCraterTexels(full, 0, 0, 16, 16, 2);
    t.full[subCell] = plat::arenaOffset(full);
    const int32_t h = (column >> 1) + 2 * (row >> 1);
    uint8_t* half = copyTexelTile(t.half[h]);
    const int32_t y0 = 8 * (row & 1), x0 = 8 * (1 - (column & 1));  // texel rows are mirrored
    vxStampCraterTexels(half, x0, y0, x0 + 8, y0 + 8, 4);
    t.half[h] = plat::arenaOffset(half);
  }
  // A fine height stops at its deepest value instead of wrapping to a peak.
  int8_t& height = vxFineHeightsOf(b).h[subCell];
  height = int8_t(std::max(-128, height - depth));
}

int32_t vxScapeMakeCrater(int32_t tileX, int32_t tileY, int32_t subX, int32_t subY) {
  if (!scapeNeighbours.craterOption || scapeNeighbours.craterOption() == 0 || !scapeMap || !viewArray) return 0;
  while (subX < -kHalfTile) subX += kTileUnits, ++tileX;
  while (subX > kHalfTile - 1) subX -= kTileUnits, --tileX;
  while (subY < -kHalfTile) subY += kTileUnits, --tileY;
  while (subY > kHalfTile - 1) subY -= kTileUnits, ++tileY;
  tileX = std::clamp(tileX, 0, scapeMap->width - 1);
  tileY = std::clamp(tileY, 0, scapeMap->height - 1);
  ViewCell* cell = vxViewCellOfTile(tileX, tileY);
  if (!cell) return 0;
  const int32_t s = 4 * ((subY + kHalfTile) >> 20) + 3 - ((subX + kHalfTile) >> 20);
  int32_t low = INT32_MAX;
  for (int k = 0; k < 16; ++k)
    if (k != s) low = std::min(low, cell->heights[k]);
  const int32_t depth = cell->heights[s] < low - 0x40000 ? 0 : 0x20000;
  // The cached height follows only a dent the map itself holds.
  const int32_t block = vxMakeBlockPrivate(tileX, tileY);
  if (block < 0) return 0;
  const int32_t units = std::min(depth >> 16, vxFineHeightsOf((*mapBlock)[block]).h[s] + 128);
  vxDentBlockTexture(block, s, units);
  cell->heights[s] -= units << 16;
  cell->block = &(*mapBlock)[block];
  cell->texture = &vxBlockTextureOf((*mapBlock)[block]);
  vxTellAIOfBlock(block);  // again, now with the dent in place
  return 0;
}
