// Bitmap fonts: anti-aliased glyph pictures converted at load into screen
// pixels premultiplied by alpha plus a 4-bit alpha, in five slots. Text,
// word-wrapped text, window frames from glyph tiles, a translucent disc, and
// the key-to-character map of the menus' key hints.
#pragma once

#include <cstdint>

constexpr int kFontSlots = 5;
constexpr int kFontFirstChar = 32;

struct Glyph {
  int32_t width;
  int32_t height;
  uint16_t* colours;  // width * height, premultiplied screen colours
  uint8_t* alphas;    // width * height, 0..15
};

struct Font {
  int32_t count;
  Glyph* glyphs;
  uint8_t* pixelBlock;  // every glyph's colours and alphas
};

struct VxRect {
  int32_t left, top, right, bottom;
};

extern Font* fontSlots[kFontSlots];
extern int32_t charMap[256];
extern uint16_t keyTable[256];

extern "C" {
int vxLoadFont(int slot, const char* fileName);
void vxFreeFont(int slot);
void vxInitCharMap();
void vxInitKeyTable();
// Our US-layout key scan: virtual-key code in the low byte, shift state
// (1 Shift, 2 Ctrl) in the high byte, 0xFFFF when no key types the character.
uint16_t vxKeyScan(int character);
void vxConvertGlyphPixels(const uint8_t* filePixels, uint16_t* colours, uint8_t* alphas, int32_t count);
void vxBlendGlyph(uint16_t* dst, int32_t dstSkip, int32_t srcSkip, const uint16_t* colours, const uint8_t* alphas,
                  int32_t width, int32_t height);
void vxDrawGlyph(int32_t pitch, uint16_t* buffer, int32_t x, int32_t y, int32_t glyph, int slot);
void vxDrawGlyphClipped(int32_t pitch, uint16_t* buffer, int32_t x, int32_t y, int32_t glyph, int slot,
                        int32_t maxWidth, int32_t maxHeight);
void vxDrawText(int32_t pitch, int32_t heightLimit, uint16_t* buffer, int32_t x, int32_t y, const char* text, int slot);
int32_t vxTextWidth(const char* text, int slot);
int32_t vxDrawTextWrapped(int32_t pitch, int32_t heightLimit, uint16_t* buffer, int32_t leftX, int32_t topY,
                          int32_t boxWidth, int32_t lineHeight, const char* text, int slot, int draw);
int32_t vxDrawFrame(int mode, int32_t pitch, uint16_t* buffer, int32_t x, int32_t y, int32_t width, int32_t height,
                    int slot, int32_t topRightOffset, int32_t bottomRightOffset, VxRect* inner, VxRect* topRight,
                    VxRect* bottomRight, VxRect* titleStrip);
void vxDrawDisc(int32_t pitch, uint16_t* buffer, int32_t cx, int32_t cy, int32_t radius, int32_t red, int32_t green,
                int32_t blue, int32_t clipLeft, int32_t clipTop, int32_t clipRight, int32_t clipBottom,
                int32_t alphaLevel, uint8_t* coverage, int32_t coveragePitch);
int vxKeyToChar(int key);
}

// A glyph of a slot, null when the slot is empty or the font has no such glyph.
const Glyph* vxFontGlyph(int slot, int32_t glyph);
