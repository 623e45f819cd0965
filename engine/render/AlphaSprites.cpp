/*
 * Draws particle sprites into the 16-bit frame buffer, blending them over what is there.
 * vxDrawParticleSprite reads a record's fields, picks sprite and size, and rejects a sprite that
 * does not fit inside the clip. It then hands the drawing to a row routine for sizes below 64 or
 * to the general loop at 64. The blend tables and the sprite arrays have to be filled first, or
 * nothing is drawn.
 */
#include "AlphaSprites.h"

#include <algorithm>
#include <cstring>

#include "ColourTables.h"
#include "RasterTables.h"
#include "SpanKernels.h"

uint16_t* particleSprites[kParticleSpriteCount] = {};
uint8_t* particleAlphaMaps[kParticleSpriteCount] = {};
int32_t spriteScale = 0;

namespace {

// Copying the bytes allows reading at a plain byte offset, whatever the record's real type and
// alignment.
int32_t field(const void* item, int offset) {
  int32_t v;
  std::memcpy(&v, static_cast<const uint8_t*>(item) + offset, sizeof v);
  return v;
}

// The pitch counts bytes and x0 counts pixels, so the row is found on a byte pointer before x0 is
// added.
uint16_t* rowAt(int32_t x0, int32_t y) {
  return reinterpret_cast<uint16_t*>(reinterpret_cast<uint8_t*>(vxFrameBuffer.base) +
                                     ptrdiff_t(y) * vxFrameBuffer.pitch) + x0;
}

}  // namespace

int32_t vxSpriteIndex(int32_t position) { return std::clamp(position >> 20, 0, kParticleSpriteCount - 1); }

// Setting bit 0 of the depth keeps the divisor from being 0. With scale 64000, depth 1000 and size
// word 512, 64000 / 1001 is 63, 63 * 512 >> 11 is 15, and the size is 16. The result is at least
// 1.
uint32_t vxSpriteSize(int32_t scale, int32_t depth, uint32_t sizeWord) {
  // A signed, truncating division whose quotient wraps to 32 bits, then an
  // unsigned product that wraps too.
  const auto quotient = static_cast<uint32_t>(static_cast<int64_t>(scale) / (depth | 1));
  return ((quotient * (sizeWord & 0xFFFF)) >> 11) + 1;
}

extern "C" {

void vxDrawParticleSprite(const void* item) {
  if (!item || !vxFrameBuffer.base || !blendSplitTable || !blendScaleTable) return;
  const int32_t x = field(item, kSpriteScreenX) >> 16, y = field(item, kSpriteScreenY) >> 16;
  const int32_t sprite = vxSpriteIndex(field(item, kSpritePosition));
  const int64_t size = vxSpriteSize(spriteScale, field(item, kSpriteDepth), uint32_t(field(item, kSpriteSizeWord)));
  const int64_t x0 = x - (size >> 1), y0 = y - (size >> 1);
  const FrameBuffer& fb = vxFrameBuffer;
  // The test uses 64-bit sums and the size before the limit of 64.
  if (!(x0 > fb.clipLeft && y0 > fb.clipTop && x0 < fb.clipRight - size && y0 < fb.clipBottom - size)) return;
  const uint16_t* colours = particleSprites[sprite];
  const uint8_t* alphas = particleAlphaMaps[sprite];
  if (!colours || !alphas) return;
  const auto drawn = static_cast<int32_t>(std::min<int64_t>(size, kLargestSprite));
  // The row table is used only for sizes below 64, so the largest size takes the general loop.
  if (drawn == kLargestSprite)
    vxDrawAlphaSprite(int32_t(x0), int32_t(y0), drawn, colours, alphas);
  else
    vxDrawAlphaSpriteSmall(int32_t(x0), int32_t(y0), drawn, colours, alphas);
}

void vxDrawAlphaSpriteSmall(int32_t x0, int32_t y0, int32_t size, const uint16_t* colours, const uint8_t* alphas) {
  if (size < 1 || size >= kLargestSprite) return;
  const AlphaSpriteRowFn row = alphaSpriteRowTable[size];
  // The step is 32 source rows in 16.16 divided by the drawn size. Size 20 gives 104857, and its
  // last row 19 reads source row 30. Rounding down keeps the source row below 32.
  const uint32_t step = 0x200000u / uint32_t(size);
  for (int32_t r = 0; r < size; ++r) {
    const uint32_t source = (uint32_t(r) * step) >> 16;
    row(rowAt(x0, y0 + r), alphas + source * kParticleSpriteSide, colours + source * kParticleSpriteSide);
  }
}

void vxDrawAlphaSprite(int32_t x0, int32_t y0, int32_t size, const uint16_t* colours, const uint8_t* alphas) {
  if (size < 1 || size > kLargestSprite) return;
  const uint32_t step = 0x200000u / uint32_t(size);
  for (int32_t r = 0; r < size; ++r) {
    const uint32_t sy = (uint32_t(r) * step) >> 16;
    uint16_t* dst = rowAt(x0, y0 + r);
    for (int32_t k = 0; k < size; ++k) {
      const uint32_t at = sy * kParticleSpriteSide + ((uint32_t(k) * step) >> 16);
      const uint8_t a = alphas[at];
      // The table dims the background by the alpha and the colour is simply added, as it is
      // already multiplied. Alpha 0 leaves the pixel alone.
      if (a) dst[k] = static_cast<uint16_t>(blendScaleTable[blendSplitTable[dst[k]] | a] + colours[at]);
    }
  }
}

}  // extern "C"
