/*
 * Creates and frees pixel and mask surfaces, fills and copies them, and reads or writes single
 * pixels in the current pixel mode. That mode lives in the shared globals `pixelMode` and
 * `bytesPerPixel`, which vxInitSurfaceMode sets. Colours pass through vxConvertColour, which turns
 * them into a pixel value once and marks it with kConvertedColour; the fills then store it through
 * fillPixels, picking a run writer by pixel size. Copies move raw pixels and convert nothing, so
 * both sides must already share a format.
 */
#include "Surface.h"

#include <algorithm>
#include <cstring>

#include "ColourTables.h"
#include "engine/core/MemoryBanks.h"

int32_t pixelMode = kPixelMode16;
int32_t bytesPerPixel = 2;
ColourList* systemPalette = nullptr;
// The last value is the row pitch in bytes: 640 pixels of 2 bytes give 1280. Until `pixels` is
// set, vxBlitSurfaceToScreen draws nothing.
ScreenFrame screenFrame = {nullptr, 640, 480, 1, 1280};

namespace {

// The default mode record: 16-bit pixels at 640 x 480.
constexpr int32_t kDefaultMode = kPixelMode16;

// Surfaces larger than this are refused: sizes come from image files too.
constexpr int64_t kMaxSurfaceBytes = int64_t(1) << 30;

int32_t bytesPerPixelOfMode(int32_t mode) { return mode == kPixelMode8 ? 1 : mode == kPixelMode32 ? 4 : 2; }

// A pixel surface does not record its pixel size; it is taken from the global on each call.
// Changing `bytesPerPixel` while such surfaces exist would make their stored pitch and the address
// arithmetic disagree.
int32_t surfaceBytesPerPixel(const Surface* s) { return s->kind == kSurfaceMask ? 1 : bytesPerPixel; }

uint8_t* pixelAddress(Surface* s, int32_t x, int32_t y) {
  return s->pixels() + static_cast<int64_t>(y) * s->pitch + static_cast<int64_t>(x) * surfaceBytesPerPixel(s);
}

// `count` copies of a 64-bit pattern. The string store runs at the speed of a
// memset on every x86-64 (it picks its own width), so no wider path is needed.
void storeWords(uint64_t* dst, size_t count, uint64_t pattern) {
#if defined(__x86_64__) && defined(__GNUC__)
  // The instruction advances the pointer and counts down the counter, so both are in-out operands;
  // the memory clobber keeps the compiler from caching values across the store. A count of 0
  // writes nothing.
  asm volatile("rep stosq" : "+D"(dst), "+c"(count) : "a"(pattern) : "memory");
#else
  std::fill_n(dst, count, pattern);
#endif
}

void fill16(uint16_t* dst, size_t count, uint16_t value) {
  // A value with two equal bytes, such as 0x0000 or 0x5A5A, is a plain byte fill at any alignment.
  if ((value & 0xFF) == (value >> 8)) {
    std::memset(dst, value & 0xFF, count * 2);
    return;
  }
  if (reinterpret_cast<uintptr_t>(dst) & 1) {  // never from our allocator; kept exact anyway
    std::fill_n(dst, count, value);
    return;
  }
  // Single pixels up to an 8-byte boundary, then four per word, then the rest. With 11 pixels
  // starting 2 bytes before a boundary, one is written here, two words take 8, and the tail writes
  // 2. The multiplication repeats the value: 0x1234 becomes 0x1234123412341234.
  for (; count && (reinterpret_cast<uintptr_t>(dst) & 7); --count) *dst++ = value;
  storeWords(reinterpret_cast<uint64_t*>(dst), count / 4, value * 0x0001000100010001ull);
  std::fill_n(dst + (count & ~size_t(3)), count & 3, value);
}

void fill32(uint32_t* dst, size_t count, uint32_t value) {
  if (reinterpret_cast<uintptr_t>(dst) & 3) {
    std::fill_n(dst, count, value);
    return;
  }
  // At most one pixel is needed to reach an 8-byte boundary, since the address is already a
  // multiple of 4. After that, only an odd count leaves a pixel over.
  if ((reinterpret_cast<uintptr_t>(dst) & 4) && count) {
    *dst++ = value;
    --count;
  }
  storeWords(reinterpret_cast<uint64_t*>(dst), count / 2, value * 0x0000000100000001ull);
  if (count & 1) dst[count - 1] = value;
}

// Writes `count` pixels of value p from `row`, in the pixel size of the surface.
void fillPixels(uint8_t* row, int32_t count, int32_t pixelBytes, uint32_t p) {
  if (count <= 0) return;
  if (pixelBytes == 1)
    std::memset(row, static_cast<int>(p & 0xFF), static_cast<size_t>(count));
  else if (pixelBytes == 2)
    fill16(reinterpret_cast<uint16_t*>(row), size_t(count), static_cast<uint16_t>(p));
  else
    fill32(reinterpret_cast<uint32_t*>(row), size_t(count), p & 0xFFFFFF);
}

}  // namespace

// Each call resets the mode, but an existing palette is kept with its colours. The result is 1
// even if the palette allocation fails, so users of `systemPalette` must test it for null.
int vxInitSurfaceMode() {
  pixelMode = kDefaultMode;
  bytesPerPixel = bytesPerPixelOfMode(kDefaultMode);
  if (!systemPalette) {
    systemPalette = static_cast<ColourList*>(vxAlloc(sizeof(ColourList), ID_SYSTEMPAL));
    if (systemPalette) {
      std::memset(systemPalette, 0, sizeof(ColourList));
      systemPalette->count = 256;
    }
  }
  return 1;
}

// Frees nothing: `systemPalette` stays allocated and a later vxInitSurfaceMode reuses it.
int vxReleaseSurfaceMode() { return 1; }

void vxSetSystemPalette(const ColourList* colours) {
  if (!systemPalette) vxInitSurfaceMode();
  if (!systemPalette) return;
  if (colours) {
    // The clamp keeps the copy inside the 256 entries. A list of 16 replaces entries 0 to 15 and
    // leaves 16 to 255 as they were; the stored count is not changed. A null list skips the copy
    // and passes on the current palette.
    const int32_t count = std::clamp(colours->count, 0, 256);
    std::memcpy(systemPalette->colours, colours->colours, static_cast<size_t>(count) * sizeof(int32_t));
  }
  vxSetPaletteColours(&systemPalette->count);
}

// Least squared distance over red (low byte), green and blue. `entries` must hold 256 values. The
// starting distance exceeds the largest possible one, 3 * 255 * 255 = 195075, and the strict
// comparison lets the lowest index win a tie.
int vxNearestPaletteIndex(uint32_t colour, const int32_t* entries) {
  const int red = colour & 0xFF, green = (colour >> 8) & 0xFF, blue = (colour >> 16) & 0xFF;
  int best = 0;
  int bestDistance = 0x1000000;
  for (int i = 0; i < 256; ++i) {
    const uint32_t e = static_cast<uint32_t>(entries[i]);
    const int dr = red - int(e & 0xFF), dg = green - int((e >> 8) & 0xFF), db = blue - int((e >> 16) & 0xFF);
    const int distance = dg * dg + dr * dr + db * db;
    if (distance < bestDistance) {
      bestDistance = distance;
      best = i;
    }
  }
  return best;
}

uint32_t vxConvertColour(uint32_t colour) {
  // An already converted value passes through unchanged, so converting twice is harmless.
  if (colour & kConvertedColour) return colour;
  uint32_t value;
  if (pixelMode == kPixelMode8)
    value = systemPalette ? static_cast<uint32_t>(vxNearestPaletteIndex(colour, systemPalette->colours)) : 0;
  else if (pixelMode == kPixelMode16)
    value = vxPackColour(colour);
  else
    value = colour & 0xFFFFFF;
  return value | kConvertedColour;
}

Surface* vxCreateSurface(int32_t width, int32_t height, int32_t kind) {
  if (kind != kSurfacePixels && kind != kSurfaceMask) return nullptr;
  if (width < 0 || height < 0) return nullptr;
  const int32_t pixelBytes = kind == kSurfaceMask ? 1 : bytesPerPixel;
  // The product is taken in 64 bits: 65536 x 65536 would wrap to 0 in 32 bits and slip past the
  // limit.
  const int64_t bytes = int64_t(width) * height * pixelBytes;
  if (bytes > kMaxSurfaceBytes) return nullptr;
  // Header and pixels share one block, so vxFreeSurface releases both with a single call. A zero
  // width or height is allowed and yields just the header.
  auto* s = static_cast<Surface*>(vxAlloc(static_cast<size_t>(bytes) + sizeof(Surface),
                                          kind == kSurfaceMask ? ID_CREATEIMAGEMASK : ID_CREATEIMAGESYS));
  if (!s) return nullptr;
  *s = Surface{width, width * pixelBytes, height, kind};
  return s;
}

void vxFreeSurface(Surface* surface) { vxFree(surface); }

void vxFillSurface(Surface* surface, uint32_t colour) {
  if (!surface) return;
  const uint32_t p = vxConvertColour(colour);
  const int32_t pixelBytes = surfaceBytesPerPixel(surface);
  // Rows are not padded, so the whole surface is one run.
  fillPixels(surface->pixels(), surface->width * surface->height, pixelBytes, p);
}

// Both corners are included and may come in either order: x0 = 5 and x1 = 3 fill columns 3, 4 and
// 5.
void vxFillRect(Surface* surface, int32_t x0, int32_t y0, int32_t x1, int32_t y1, uint32_t colour) {
  if (!surface) return;
  uint32_t left = static_cast<uint32_t>(x0), right = static_cast<uint32_t>(x1);
  uint32_t top = static_cast<uint32_t>(y0), bottom = static_cast<uint32_t>(y1);
  if (left > right) std::swap(left, right);
  if (top > bottom) std::swap(top, bottom);
  // Nothing outside the surface is written.
  const uint32_t width = static_cast<uint32_t>(surface->width), height = static_cast<uint32_t>(surface->height);
  // This also catches an empty surface, before `width - 1` or `height - 1` could wrap around.
  if (left >= width || top >= height) return;
  right = std::min(right, width - 1);
  bottom = std::min(bottom, height - 1);
  const uint32_t p = vxConvertColour(colour);
  const int32_t pixelBytes = surfaceBytesPerPixel(surface);
  for (uint32_t y = top; y <= bottom; ++y)
    fillPixels(pixelAddress(surface, int32_t(left), int32_t(y)), int32_t(right - left + 1), pixelBytes, p);
}

void vxBlitSurface(const BlitDescriptor* d) {
  if (!d || !d->destination || !d->source) return;
  Surface* dst = d->destination;
  const Surface* src = d->source;
  const int32_t pixelBytes = surfaceBytesPerPixel(src);
  if (pixelBytes != surfaceBytesPerPixel(dst)) return;
  // The source is cut to the destination; nothing outside it is written.
  const int32_t skipX = std::max(0, -d->x), skipY = std::max(0, -d->y);
  // With x = -3, a source 10 wide and a destination 8 wide, skipX is 3 and columns is min(10, 11)
  // - 3 = 7, landing in destination columns 0 to 6.
  const int32_t columns = std::min(src->width, dst->width - d->x) - skipX;
  const int32_t rows = std::min(src->height, dst->height - d->y) - skipY;
  if (columns <= 0 || rows <= 0) return;
  const int64_t dstStep = int64_t(dst->width) * pixelBytes;
  for (int32_t r = 0; r < rows; ++r) {
    const uint8_t* from = src->pixels() + int64_t(r + skipY) * src->pitch + int64_t(skipX) * pixelBytes;
    uint8_t* to = dst->pixels() + int64_t(d->y + skipY + r) * dstStep + int64_t(d->x + skipX) * pixelBytes;
    std::memmove(to, from, static_cast<size_t>(columns) * pixelBytes);
  }
}

// Copies raw 16-bit pixels. The origin must lie inside the frame: a negative x or y draws nothing
// instead of being clipped, while overhang on the right and bottom is cut.
void vxBlitSurfaceToScreen(const Surface* surface, int32_t x, int32_t y, int32_t width, int32_t height) {
  if (!surface || !screenFrame.pixels) return;
  if (x < 0 || y < 0 || x >= screenFrame.width || y >= screenFrame.height) return;
  if (y + height > screenFrame.height) height = screenFrame.height - y;
  if (x + width > screenFrame.width) width = screenFrame.width - x;
  // Never read past the surface either.
  height = std::min(height, surface->height);
  width = std::min(width, surface->pitch / 2);
  // Each pair is 4 bytes, so a width of 5 copies 4 pixels.
  const int32_t pairs = width / 2;  // an odd last column is not copied
  if (pairs <= 0 || height <= 0) return;
  auto* frame = reinterpret_cast<uint8_t*>(screenFrame.pixels);
  for (int32_t r = 0; r < height; ++r) {
    const uint8_t* from = surface->pixels() + int64_t(r) * surface->pitch;
    uint8_t* to = frame + int64_t(y + r) * screenFrame.pitch + int64_t(x) * 2;
    std::memcpy(to, from, static_cast<size_t>(pairs) * 4);
  }
}

// The result carries kConvertedColour, so it can go straight back into vxWritePixel or a fill
// without a second conversion. Outside the surface it is the mark alone, the same as a pixel of
// value 0.
uint32_t vxReadPixel(const Surface* surface, int32_t x, int32_t y) {
  if (!surface || x < 0 || y < 0 || x >= surface->width || y >= surface->height) return kConvertedColour;
  const uint8_t* at = pixelAddress(const_cast<Surface*>(surface), x, y);
  uint32_t value;
  const int32_t pixelBytes = surfaceBytesPerPixel(surface);
  if (pixelBytes == 1) {
    value = *at;
  } else if (pixelBytes == 2) {
    uint16_t v;
    std::memcpy(&v, at, 2);
    // The top bit of a 16-bit pixel is dropped, so 0xFFFF reads as 0x7FFF.
    value = v & 0x7FFF;
  } else {
    std::memcpy(&value, at, 4);
    value &= 0xFFFFFF;
  }
  return value | kConvertedColour;
}

void vxWritePixel(Surface* surface, int32_t x, int32_t y, uint32_t colour) {
  if (!surface || x < 0 || y < 0 || x >= surface->width || y >= surface->height) return;
  fillPixels(pixelAddress(surface, x, y), 1, surfaceBytesPerPixel(surface), vxConvertColour(colour));
}
