// Square, screen-aligned, alpha-blended sprites: the particles and the
// precipitation drops. A sprite is drawn whole or not at all.
#pragma once

#include <cstdint>

constexpr int kParticleSpriteCount = 256;
constexpr int kParticleSpriteSide = 32;
constexpr int kLargestSprite = 64;

// Each sprite's 32 x 32 premultiplied colours and 32 x 32 alpha levels
// (0..15); the particle system fills them from its sprite sheet.
extern uint16_t* particleSprites[kParticleSpriteCount];
extern uint8_t* particleAlphaMaps[kParticleSpriteCount];
// The current view's sprite size factor.
extern int32_t spriteScale;

// Where a sprite record (a particle, or a drop that mirrors one) holds the
// fields the drawer reads, as byte offsets.
constexpr int kSpriteScreenX = 12;   // 16.16 pixels
constexpr int kSpriteScreenY = 16;
constexpr int kSpriteDepth = 20;
constexpr int kSpritePosition = 36;  // 12.20: the sprite number above bit 20
constexpr int kSpriteSizeWord = 44;  // low 16 bits: the drawn size factor

extern "C" {
void vxDrawParticleSprite(const void* item);
void vxDrawAlphaSpriteSmall(int32_t x0, int32_t y0, int32_t size, const uint16_t* colours, const uint8_t* alphas);
void vxDrawAlphaSprite(int32_t x0, int32_t y0, int32_t size, const uint16_t* colours, const uint8_t* alphas);
}

// The sprite number of a sprite position, limited to the sheet.
int32_t vxSpriteIndex(int32_t position);
// The drawn size of a sprite before the limit of 64.
uint32_t vxSpriteSize(int32_t scale, int32_t depth, uint32_t sizeWord);
