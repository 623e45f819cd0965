// 2-D surfaces: the engine's bitmaps (viewport targets, background pictures,
// 8-bit masks), the 2-D pixel mode, the system palette and the fills and blits.
#pragma once

#include <cstddef>
#include <cstdint>

// A 16-byte header followed by the pixels in the same block. Rows are not padded:
// kind 0 has pitch = width * bytesPerPixel, kind 1 (8-bit mask) pitch = width.
struct Surface {
  int32_t width;
  int32_t pitch;
  int32_t height;
  int32_t kind;

  uint8_t* pixels() { return reinterpret_cast<uint8_t*>(this + 1); }
  const uint8_t* pixels() const { return reinterpret_cast<const uint8_t*>(this + 1); }
  uint16_t* pixels16() { return reinterpret_cast<uint16_t*>(this + 1); }
};
static_assert(sizeof(Surface) == 16);
static_assert(offsetof(Surface, width) == 0);
static_assert(offsetof(Surface, pitch) == 4);
static_assert(offsetof(Surface, height) == 8);
static_assert(offsetof(Surface, kind) == 12);

constexpr int32_t kSurfacePixels = 0;  // pixels in the current pixel mode
constexpr int32_t kSurfaceMask = 1;    // 8-bit

constexpr int32_t kPixelMode8 = 1;   // palette index
constexpr int32_t kPixelMode16 = 2;  // 15-bit screen colour
constexpr int32_t kPixelMode32 = 3;  // 0x00BBGGRR

// A colour argument with this bit already holds a pixel value of the current mode.
constexpr uint32_t kConvertedColour = 0x8000000;

// Count-prefixed list of 24-bit colours (0x00BBGGRR).
struct ColourList {
  int32_t count;
  int32_t colours[256];
};
static_assert(sizeof(ColourList) == 1028);

extern int32_t pixelMode;
extern int32_t bytesPerPixel;
extern ColourList* systemPalette;

// The 16-bit frame the screen copy writes into; pixels is null while there is none.
struct ScreenFrame {
  uint16_t* pixels;
  int32_t width;
  int32_t height;
  int32_t rowFactor;
  int32_t pitch;  // bytes
};
extern ScreenFrame screenFrame;

struct BlitDescriptor {
  Surface* destination;
  int32_t x;
  int32_t y;
  Surface* source;
};

void vxResetColourFormat();
int vxInitSurfaceMode();
int vxReleaseSurfaceMode();
void vxSetSystemPalette(const ColourList* colours);
int vxNearestPaletteIndex(uint32_t colour, const int32_t* entries);
uint32_t vxConvertColour(uint32_t colour);

Surface* vxCreateSurface(int32_t width, int32_t height, int32_t kind);  // null for a bad kind or size
void vxFreeSurface(Surface* surface);
void vxFillSurface(Surface* surface, uint32_t colour);
void vxFillRect(Surface* surface, int32_t x0, int32_t y0, int32_t x1, int32_t y1, uint32_t colour);
void vxBlitSurface(const BlitDescriptor* descriptor);
void vxBlitSurfaceToScreen(const Surface* surface, int32_t x, int32_t y, int32_t width, int32_t height);

// Single pixels and lines (tools and debug drawing).
uint32_t vxReadPixel(const Surface* surface, int32_t x, int32_t y);  // with the converted mark
void vxWritePixel(Surface* surface, int32_t x, int32_t y, uint32_t colour);
