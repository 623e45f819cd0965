// Vehicle ground shadows: the 3 x 3 tiles round a vehicle get private blocks
// and textures whose texels are darkened inside a hexagon, the vehicle's
// outline stretched along the light. The cells of those tiles show the
// private copies; the map's own tile words never change.
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "Landscape.h"

// Darkens the ground round vehicles by giving each shadow one slot of a shared cache: nine blocks,
// nine block textures and 36864 bytes of texels. vxAllocShadowCache must have reserved the slots
// before vxUpdateShadow can show anything. An update puts the map's blocks back into the view,
// projects the hexagon, keeps or finds a slot, saves the tile blocks and stamps the darkened
// copies. Slot memory serves twice, first as a mask and then, in place, as the finished texels.
// vxReleaseShadow puts the view back and frees the slot.
ShadowCache shadowCache;

namespace {

constexpr int32_t kSlotBytes = 9 * 4096;
// Any non-zero value would do, since the fill and the stamp only compare mask bytes with zero.
constexpr uint8_t kMark = 254;
const uint8_t* g_decalSource = nullptr;

bool insideMap(int32_t x, int32_t y) { return scapeMap && x >= 0 && y >= 0 && x < scapeMap->width && y < scapeMap->height; }

uint8_t* slotMemory(int32_t slot) { return shadowCache.tileMemory + size_t(slot) * kSlotBytes; }

struct Offsets {
  int32_t shortX, shortY, longX, longY;
};

// Texel shifts for the two ends of the shadow, the short one a sixth of the long one. With sine 1
// the x shifts are 12 and 2. The right shift rounds down, so with cosine 1 the y shifts are -20
// and -4, not -3.
Offsets lightOffsets() {
  const int64_t lx = int64_t(12 * kFixOne) * vxFixSin(shadowLightAngle) >> 16;
  const int64_t ly = -(int64_t(20 * kFixOne) * vxFixCos(shadowLightAngle) >> 16);
  return {int32_t((lx / 6) >> 16), int32_t((ly / 6) >> 16), int32_t(lx >> 16), int32_t(ly >> 16)};
}

}  // namespace

// Keeps only the pointer, so the 1024 colour triples must stay readable until vxAllocShadowCache
// turns them into palette indices.
void vxSetCraterDecalSource(const uint8_t* rgb) { g_decalSource = rgb; }

void vxFreeShadowCache() {
  std::free(shadowCache.used);
  plat::arenaFree(shadowCache.tileMemoryRaw);
  shadowCache.used = nullptr;
  shadowCache.tileMemoryRaw = shadowCache.tileMemory = nullptr;
  shadowCache.slotCount = 0;
}

// An earlier cache is dropped first, even when the call then fails. The pool counters move only
// after both checks and both allocations succeeded, so a failure leaves them untouched.
int32_t vxAllocShadowCache(int32_t n) {
  vxFreeShadowCache();
  if (!mapBlock || !mapBlockTexture || !scapePalette || n < 0) return -1;
  if (mapBlock->head.free < 9 * n || mapBlockTexture->head.free < 9 * n) {
    vxAddToLog("Error vxAllocShadowCache", "No more mapBlock for shadows");
    return -1;
  }
  // The max keeps a request for zero slots from asking calloc for zero bytes, where a null result
  // would look like a failure.
  shadowCache.used = static_cast<uint8_t*>(std::calloc(size_t(std::max(n, 1)), 1));
  // The private texel tiles become texture addresses: they lie in the arena.
  shadowCache.tileMemoryRaw = static_cast<uint8_t*>(plat::arenaCalloc(size_t(n) * kSlotBytes + 256));
  if (!shadowCache.used || !shadowCache.tileMemoryRaw) {
    vxFreeShadowCache();
    return -1;
  }
  shadowCache.tileMemory =
      reinterpret_cast<uint8_t*>((reinterpret_cast<uintptr_t>(shadowCache.tileMemoryRaw) + 255) & ~uintptr_t{255});
  shadowCache.slotCount = n;
  shadowCache.firstBlock = mapBlock->head.next;
  shadowCache.firstTexture = mapBlockTexture->head.next;
  mapBlock->head.next += 9 * n;
  mapBlock->head.free -= 9 * n;
  mapBlockTexture->head.next += 9 * n;
  mapBlockTexture->head.free -= 9 * n;
  // Each channel is halved on its own so that no bit slips into its neighbour: 0x804020 becomes
  // 0x402010. The table holds only for the palette in use at this moment.
  for (int i = 0; i < 256; ++i) {
    const uint32_t c = uint32_t(scapePalette[i]);
    const uint32_t halved = ((c & 0xFF) >> 1) | ((((c >> 8) & 0xFF) >> 1) << 8) | ((((c >> 16) & 0xFF) >> 1) << 16);
    shadowCache.remap[i] = uint8_t(vxNearestPaletteIndex(halved, scapePalette));
  }
  if (g_decalSource) {
    for (int k = 0; k < 1024; ++k) {
      const uint8_t* t = g_decalSource + 3 * k;
      craterDecal[k] = t[0] <= 16 && t[1] <= 16 && t[2] <= 16
                           ? 0
                           : uint8_t(vxNearestPaletteIndex(uint32_t(t[0] | t[1] << 8 | t[2] << 16), scapePalette));
    }
  }
  return 0;
}

void vxInitShadowSlot(VehicleShadow* shadow) { shadow->slot = -1; }

// Accepts the middle half of the view, with the width used for both axes: at width 64 and
// viewTileX 100, columns 116 to 147 pass.
int32_t vxInShadowRange(int32_t tileX, int32_t tileY) {
  if (!viewArray) return 0;
  const int32_t q = viewArray->width / 4;
  return viewTileX + q <= tileX && tileX < viewTileX + 3 * q && viewTileY + q <= tileY && tileY < viewTileY + 3 * q;
}

// Results are texels within the 3 x 3 patch, mirrored by taking them from 191. Corners are clamped
// before the light offset is added, so a point can still lie outside 0 to 191; vxShadowEdge drops
// such texels.
void vxShadowCorners(const ShadowVehicle* vehicle, int32_t* tileX, int32_t* tileY, int32_t p[6][2]) {
  int32_t x = vehicle->tileX, y = vehicle->tileY, sx = vehicle->subX, sy = vehicle->subY;
  vxNormalizeTilePos(&x, &y, &sx, &sy);
  *tileX = x - 1;
  *tileY = y - 1;
  int32_t c[4][2];
  for (int k = 0; k < 4; ++k) {
    c[k][0] = std::clamp((vehicle->shadow->corners[k][0] + sx + kTileUnits) >> 16, 0, 191);
    c[k][1] = std::clamp((vehicle->shadow->corners[k][1] + sy + kTileUnits) >> 16, 0, 191);
  }
  int32_t n = vehicle->heading - shadowLightAngle;
  while (n < 0) n += kAngleTurn;
  while (n > kAngleTurn) n -= kAngleTurn;
  const Offsets o = lightOffsets();
  const int32_t S[2] = {o.shortX, o.shortY}, G[2] = {o.longX, o.longY};
  struct Point {
    int corner;
    const int32_t* offset;
  };
  // Each row walks the hull of the outline placed twice, shifted by S and by G. In the first row
  // corner 3 appears only with S, corner 0 only with G, and corners 1 and 2 with both. The order
  // matters because vxStampShadow joins neighbouring points and the last to the first.
  const Point table[4][6] = {
      {{2, S}, {2, G}, {0, G}, {1, G}, {1, S}, {3, S}},
      {{2, S}, {0, S}, {0, G}, {1, G}, {3, G}, {3, S}},
      {{2, S}, {0, S}, {1, S}, {1, G}, {3, G}, {2, G}},
      {{2, G}, {0, G}, {0, S}, {1, S}, {3, S}, {3, G}},
  };
  const int row = n < 0x8000 ? 0 : n < 0x10000 ? 1 : n < 0x18000 ? 2 : 3;
  for (int k = 0; k < 6; ++k)
    for (int a = 0; a < 2; ++a) p[k][a] = 191 - (c[table[row][k].corner][a] + table[row][k].offset[a]);
}

// Steps along the longer axis with an integer error term and marks both ends: (0,0) to (4,2) marks
// (0,0), (1,0), (2,1), (3,1) and (4,2).
void vxShadowEdge(uint8_t* memory, int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
  const int32_t dx = std::abs(x1 - x0), dy = std::abs(y1 - y0);
  const int32_t sx = x0 < x1 ? 1 : -1, sy = y0 < y1 ? 1 : -1;
  auto mark = [&](int32_t x, int32_t y) {
    if (x >= 0 && y >= 0 && x < 192 && y < 192) memory[vxShadowMaskOffset(x, y)] = kMark;
  };
  if (dx >= dy) {
    int32_t err = 2 * dy - dx, y = y0;
    for (int32_t x = x0, k = 0; k <= dx; ++k, x += sx) {
      mark(x, y);
      if (err > 0) y += sy, err -= 2 * dx;
      err += 2 * dy;
    }
  } else {
    int32_t err = 2 * dx - dy, x = x0;
    for (int32_t y = y0, k = 0; k <= dy; ++k, y += sy) {
      mark(x, y);
      if (err > 0) x += sx, err -= 2 * dy;
      err += 2 * dx;
    }
  }
}

void vxShadowFill(uint8_t* memory, int32_t xMin, int32_t yMin, int32_t xMax, int32_t yMax) {
  xMin = std::max(xMin, 0);
  yMin = std::max(yMin, 0);
  xMax = std::min(xMax, 191);
  // This bound is exclusive and may be 192, while xMax is itself read and must stop at 191.
  yMax = std::min(yMax, 192);
  for (int32_t y = yMin; y < yMax; ++y) {
    int32_t first = xMin, last = xMax;
    while (first <= xMax && memory[vxShadowMaskOffset(first, y)] == 0) ++first;
    while (last >= xMin && memory[vxShadowMaskOffset(last, y)] == 0) --last;
    for (int32_t x = first; x < last; ++x) memory[vxShadowMaskOffset(x, y)] = kMark;
  }
}

BlockTexture* vxOriginalTileTextures(int32_t tileX, int32_t tileY) {
  ViewCell* cell = vxViewCellOfTile(tileX, tileY);
  return cell ? cell->texture.get() : nullptr;
}

// Points the view cell at whichever block it is given: the map's own from vxRestoreShadowTiles, a
// private one from vxStampShadow. A tile without a view cell is left alone.
void vxRestoreShadowTile(int32_t block, int32_t tileX, int32_t tileY) {
  ViewCell* cell = vxViewCellOfTile(tileX, tileY);
  if (!cell) return;
  cell->block = &(*mapBlock)[block];
  cell->texture = &vxBlockTextureOf((*mapBlock)[block]);
}

// Reads the map's present word rather than savedBlocks, so a tile changed since the stamp comes
// back in its new form.
void vxRestoreShadowTiles(VehicleShadow* shadow) {
  for (int32_t j = 0; j < 3; ++j)
    for (int32_t l = 0; l < 3; ++l) {
      const int32_t x = shadow->tileX + l, y = shadow->tileY + j;
      if (insideMap(x, y)) vxRestoreShadowTile(vxMapTile(x, y).block, x, y);
    }
}

// savedBlocks runs by column and the private blocks by row: l = 2, j = 0 is entry 6 here but
// private block 2.
void vxSaveShadowTiles(VehicleShadow* shadow, int32_t tileX, int32_t tileY) {
  shadow->tileX = tileX;
  shadow->tileY = tileY;
  for (int32_t j = 0; j < 3; ++j)
    for (int32_t l = 0; l < 3; ++l)
      shadow->savedBlocks[3 * l + j] = insideMap(tileX + l, tileY + j) ? vxMapTile(tileX + l, tileY + j).block : 0;
}

void vxStampShadow(VehicleShadow* shadow, int32_t tileX, int32_t tileY, const int32_t p[6][2]) {
  const int32_t s = shadow->slot;
  if (s < 0 || s >= shadowCache.slotCount) return;
  uint8_t* memory = slotMemory(s);
  std::memset(memory, 0, kSlotBytes);
  int32_t xMin = 256, yMin = 256, xMax = -256, yMax = -256;
  for (int k = 0; k < 6; ++k) {
    const int32_t* a = p[k];
    const int32_t* b = p[(k + 1) % 6];
    vxShadowEdge(memory, a[0], a[1], b[0], b[1]);
    xMin = std::min(xMin, a[0]), yMin = std::min(yMin, a[1]);
    xMax = std::max(xMax, a[0]), yMax = std::max(yMax, a[1]);
  }
  vxShadowFill(memory, xMin, yMin, xMax, yMax);
  for (int32_t j = 0; j < 3; ++j)
    for (int32_t l = 0; l < 3; ++l) {
      const int32_t x = tileX + l, y = tileY + j;
      if (!insideMap(x, y)) continue;
      const int32_t o = shadowCache.firstBlock + 9 * s + 3 * j + l;
      const int32_t v = shadowCache.firstTexture + 9 * s + 3 * j + l;
      MapBlock& block = (*mapBlock)[o];
      block = (*mapBlock)[shadow->savedBlocks[3 * l + j]];
      BlockTexture& texture = (*mapBlockTexture)[v];
      texture = vxBlockTextureOf(block);
      // Starts from what the cell shows now, which can be another vehicle's darkened copy, so
      // overlapping shadows add up.
      const BlockTexture* source = vxOriginalTileTextures(x, y);
      if (!source) source = &texture;
      uint32_t sourceTiles[16];
      std::copy(std::begin(source->full), std::end(source->full), sourceTiles);
      // The texture index sits in bits 12 to 23, so v must stay below 4096. The map's texture is
      // copied before this line, while ref still names it.
      block.ref = (block.ref & 0xFF000FFFu) | uint32_t(v) << 12;
      for (int m = 0; m < 16; ++m) {
        uint8_t* own = memory + j * 0x3000 + l * 0x1000 + m * 256;
        const uint8_t* texels = static_cast<const uint8_t*>(plat::arenaPointer(sourceTiles[m]));
        // Replaces each mask byte by its final texel, so the mask is gone after this pass.
        for (int k = 0; k < 256; ++k) own[k] = own[k] ? shadowCache.remap[texels[k]] : texels[k];
        texture.full[m] = plat::arenaOffset(own);
      }
      vxRestoreShadowTile(o, x, y);
      vxTellAIOfBlock(o);
    }
}

// Slot 0 is kept for the player; other vehicles search from slot 1.
int32_t vxFindShadowSlot(const ShadowVehicle* vehicle) {
  for (int32_t s = vehicle->player ? 0 : 1; s < shadowCache.slotCount; ++s)
    if (!shadowCache.used[s]) return s;
  return -1;
}

int32_t vxUpdateShadow(const ShadowVehicle* vehicle) {
  VehicleShadow* shadow = vehicle->shadow;
  // Must come before the save, which overwrites the old tile position, and before the stamp, which
  // clears slot memory that these cells would otherwise still use as their source.
  if (shadow->slot >= 0) vxRestoreShadowTiles(shadow);
  int32_t x = 0, y = 0, p[6][2];
  vxShadowCorners(vehicle, &x, &y, p);
  if (!vxInShadowRange(x, y)) {
    if (shadow->slot >= 0) shadowCache.used[shadow->slot] = 0;
    shadow->slot = -1;
    return -1;
  }
  if (shadow->slot < 0) {
    const int32_t s = vxFindShadowSlot(vehicle);
    if (s < 0) return -1;
    shadowCache.used[s] = 1;
    shadow->slot = s;
  }
  vxSaveShadowTiles(shadow, x, y);
  vxStampShadow(shadow, x, y, p);
  return shadow->slot;
}

void vxReleaseShadow(VehicleShadow* shadow) {
  if (shadow->slot < 0) return;
  vxRestoreShadowTiles(shadow);
  // The cache may have been freed or shrunk since the slot was given out, hence the bound check.
  if (shadow->slot < shadowCache.slotCount) shadowCache.used[shadow->slot] = 0;
  shadow->slot = -1;
}
