// The editor's pictures: our own pixel blocks in 8, 16 (desktop 5:6:5) or 24
// bits, top row first, rows packed without padding. The Qt shell shows them
// through QImage with the row length below.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace land {

struct DibImage {
  // 14-byte file header, 40-byte information header, then 1024 bytes of
  // colour table (8 bits) or the three desktop masks (16 bits).
  std::vector<uint8_t> header;
  std::vector<uint8_t> bits;
  int32_t width = 0;
  int32_t height = 0;
  int32_t bpp = 0;

  bool valid() const { return !bits.empty(); }
  size_t rowBytes() const { return static_cast<size_t>(width) * static_cast<size_t>(bpp / 8); }
  uint8_t* row(int y) { return bits.data() + rowBytes() * static_cast<size_t>(y); }
  const uint8_t* row(int y) const { return bits.data() + rowBytes() * static_cast<size_t>(y); }
  uint16_t* row16(int y) { return reinterpret_cast<uint16_t*>(row(y)); }
  const uint16_t* row16(int y) const { return reinterpret_cast<const uint16_t*>(row(y)); }
  uint16_t pixel16(int x, int y) const { return row16(y)[x]; }
  // Colour table entry i of an 8-bit picture (blue, green, red, 0).
  const uint8_t* colour(int i) const { return header.data() + 54 + 4 * i; }
};

// Fixed 5:6:5 desktop; returns 1.
int GetDesktopPixelFormat();
// A new top-down picture of width x height at bpp (8, 16 or 24); 0 when the
// size is not possible.
int CreateDib(DibImage& image, int width, int bpp, int height);
// Loads a BMP file into image, converting source bits s to target bits t
// ((8,8), (8,16), (24,16), (24,24)). 1 when read; 0 leaves the image as it was.
int LoadBMP(const std::string& path, DibImage& image, int targetBits, int sourceBits);
// The 54 header bytes of a bottom-up BMP file of the given size. Rows are
// padded to 4 bytes; false when the picture is too large for the format.
bool FillBmpHeaders(uint8_t fileHeader[14], uint8_t infoHeader[40], int bits, int height, int width);
void FreeDib(DibImage& image);

// Padded row length of a BMP file row.
inline uint64_t BmpRowBytes(uint64_t width, int bits) { return ((width * static_cast<uint64_t>(bits) + 31) / 32) * 4; }

}  // namespace land

namespace land {
// 16-bit drawing helpers, clipped to both pictures.
void FillRect16(DibImage& image, int x, int y, int w, int h, uint16_t value);
void FrameRect16(DibImage& image, int x, int y, int w, int h, uint16_t value);
void CopyRect16(const DibImage& src, int sx, int sy, int w, int h, DibImage& dst, int dx, int dy);
// Stretches a source rectangle onto a destination rectangle; with halftone,
// shrinking averages the covered source pixels per channel.
void StretchRect16(const DibImage& src, int sx, int sy, int sw, int sh, DibImage& dst, int dx, int dy, int dw,
                   int dh, bool halftone);
}  // namespace land
