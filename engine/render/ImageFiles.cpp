/*
 * Moves 32-bit pictures between disk and malloc'd RGBA buffers. A TGA is read header first, then
 * pixels from the same stream, reordered to red first and top row first. A crop file is made by
 * finding the box of visible pixels, copying it out of the picture and writing it with one opaque
 * run per row. The image and crop structs own their buffers and reading frees what they hold, so a
 * struct must be cleared or initialised before its first use. Readers and writers return 1 for
 * success and 0 for failure.
 */
#include "ImageFiles.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "engine/core/EngineLog.h"
#include "platform/Platform.h"

namespace {

// TGA header, little-endian (the published Truevision layout):
//   0 id length (byte)        1 colour-map type      2 image type (2: true colour)
//   3 first map entry (u16)   5 map length (u16)     7 map entry bits
//   8 x origin  10 y origin  12 width  14 height (16-bit each)
//   16 pixel depth (32 here)  17 descriptor (bit 0x20: top row first)
// then the id, the colour map, and the pixels: blue, green, red, alpha.
constexpr int kMaxSide = 32767;

uint16_t le16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }
// The top byte is widened to unsigned first, because as an int a value of 128 or more would be
// shifted into the sign bit.
uint32_t le32(const uint8_t* p) { return p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24; }
void put16(uint8_t* p, uint16_t v) { p[0] = uint8_t(v), p[1] = uint8_t(v >> 8); }
void put32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = uint8_t(v >> (8 * i));
}

// A null name gives a null stream, so callers handle it like a file that cannot be opened.
FILE* openFile(const char* fileName, const char* mode) {
  return fileName ? std::fopen(plat::resolvePath(fileName).c_str(), mode) : nullptr;
}

void refuseTga(const char* why) { vxAddToLog("Error vxReadTgaPixels", why); }

// A failed read leaves no half picture behind.
int failPixels(TgaImage* image, const char* why) {
  refuseTga(why);
  vxFreeTgaPixels(image);
  // The pixel reader sets this flag before it has read anything, so a failure has to take it back.
  image->loaded = 0;
  image->width = image->height = 0;
  return 0;
}

// The upper limit is the largest int16, which lets a row range's exclusive end, at most the width,
// fit its 16-bit field.
bool cropSizesSane(int32_t width, int32_t height) {
  return width >= 1 && height >= 1 && width <= kMaxSide && height <= kMaxSide;
}

}  // namespace

extern "C" {

// Overwrites the pixel pointer without freeing it, so an image that already holds a picture needs
// vxFreeTgaPixels first.
void vxClearTga(TgaImage* image) {
  image->loaded = 0;
  image->pixels = nullptr;
  image->width = image->height = 0;
}

int vxReadTgaHeader(TgaImage* image, FILE* stream) {
  return std::fread(image->header, 1, kTgaHeaderBytes, stream) == size_t{kTgaHeaderBytes} ? 1 : 0;
}

// Needs the header already in the image and the stream standing right behind it. The image's
// earlier pixels are released whether the read succeeds or fails.
int vxReadTgaPixels(TgaImage* image, FILE* stream) {
  const uint8_t* h = image->header;
  // The sizes are taken as signed, so a stored 40000 turns negative and is refused by the range
  // check below.
  const int32_t width = static_cast<int16_t>(le16(h + 12)), height = static_cast<int16_t>(le16(h + 14));
  if (h[2] != 2) return failPixels(image, "not an uncompressed true-colour picture");
  if (h[16] != 32) return failPixels(image, "not 32 bits a pixel");
  if (width < 1 || height < 1) return failPixels(image, "picture size out of range");
  vxFreeTgaPixels(image);
  image->loaded = 1;
  // The size is computed in size_t because 32767 x 32767 pixels at 4 bytes exceed a 32-bit int.
  const size_t rowBytes = size_t(width) * 4;
  image->pixels = static_cast<uint8_t*>(std::malloc(rowBytes * height));
  if (!image->pixels) return failPixels(image, "out of memory");
  // Map entries are rounded up to whole bytes: an id of 10 bytes and 256 entries of 15 bits give
  // 10 + 256 * 2 = 522 bytes to skip.
  const long skip = long{h[0]} + long{le16(h + 5)} * ((h[7] + 7) / 8);
  if (skip && std::fseek(stream, skip, SEEK_CUR) != 0) return failPixels(image, "cannot skip the id and colour map");
  std::vector<uint8_t> row(rowBytes);
  image->topDown = (h[17] & 0x20) ? 1 : 0;
  for (int32_t i = 0; i < height; ++i) {
    if (std::fread(row.data(), 1, rowBytes, stream) != rowBytes) return failPixels(image, "the pixels end early");
    // Bottom-up files are flipped here: with 4 rows, the first stored row lands in row 3 and the
    // last in row 0.
    uint8_t* out = image->pixels + rowBytes * (image->topDown ? i : height - 1 - i);
    for (int32_t k = 0; k < width; ++k) {
      // The file stores blue first, so bytes 0 and 2 change places while green and alpha keep
      // theirs.
      out[4 * k] = row[4 * k + 2];
      out[4 * k + 1] = row[4 * k + 1];
      out[4 * k + 2] = row[4 * k];
      out[4 * k + 3] = row[4 * k + 3];
    }
  }
  // The size is published only once every row has arrived; failures leave it at 0 x 0.
  image->width = width;
  image->height = height;
  return 1;
}

int vxLoadTga(TgaImage* image, const char* fileName) {
  FILE* f = openFile(fileName, "rb");
  if (!f) return 0;
  // The pixels are tried only after a complete header, and the file is closed on either outcome.
  const int ok = vxReadTgaHeader(image, f) && vxReadTgaPixels(image, f);
  std::fclose(f);
  return ok;
}

// Leaves the size and the loaded flag as they were; the null pointer makes a second call harmless.
void vxFreeTgaPixels(TgaImage* image) {
  std::free(image->pixels);
  image->pixels = nullptr;
}

// The source must hold width * height * 4 bytes, tightly packed. The body is built before the file
// is opened, so refused arguments never truncate an existing file.
int vxSaveTga(const char* fileName, const uint8_t* rgba, int32_t width, int32_t height) {
  if (!rgba || width < 1 || height < 1 || width > kMaxSide || height > kMaxSide) return 0;
  uint8_t header[kTgaHeaderBytes] = {};
  header[2] = 2;
  put16(header + 12, uint16_t(width));
  put16(header + 14, uint16_t(height));
  header[16] = 32;
  header[17] = 0x20 | 8;  // top row first, 8 alpha bits
  std::vector<uint8_t> body(size_t(width) * height * 4);
  for (size_t i = 0; i < body.size(); i += 4) {
    body[i] = rgba[i + 2];
    body[i + 1] = rgba[i + 1];
    body[i + 2] = rgba[i];
    body[i + 3] = rgba[i + 3];
  }
  FILE* f = openFile(fileName, "wb");
  if (!f) return 0;
  bool ok = std::fwrite(header, 1, sizeof header, f) == sizeof header &&
            std::fwrite(body.data(), 1, body.size(), f) == body.size();
  // Closing flushes buffered bytes and can fail on a full disk, so its result counts too. It
  // stands first in the expression so that the file is closed even after a failed write.
  ok = std::fclose(f) == 0 && ok;
  return ok ? 1 : 0;
}

// ---------------------------------------------------------------- crop images
// Crop-image file, little-endian:
//   0 x   4 y   8 width   12 height   16 reserved (0)   (int32 each)
//   20                  width * height * 4 pixels, red green blue alpha, top row first
//   20 + 4 w h          height x {int16 start, int16 end}: the row's longest opaque run

void vxInitCropImage(CropImage* crop) {
  crop->pixels = nullptr;
  crop->rowRanges = nullptr;
}

void vxFreeCropPixels(CropImage* crop) {
  std::free(crop->pixels);
  std::free(crop->rowRanges);
  crop->pixels = nullptr;
  crop->rowRanges = nullptr;
}

// Changes the numbers only. Pixels and row ranges already held are not resized, so they no longer
// match if the width or height differs.
void vxSetCropRect(CropImage* crop, int32_t x, int32_t y, int32_t width, int32_t height) {
  crop->x = x, crop->y = y, crop->width = width, crop->height = height;
}

void vxGetCropRect(const CropImage* crop, int32_t* x, int32_t* y, int32_t* width, int32_t* height) {
  *x = crop->x, *y = crop->y, *width = crop->width, *height = crop->height;
}

// The crop keeps ownership: the pointer is good until the pixels are freed or replaced, and null
// when there are none.
uint8_t* vxCropPixels(CropImage* crop) { return crop->pixels; }
CropRowRange* vxCropRowRanges(CropImage* crop) { return crop->rowRanges; }

// Takes the numbers as stored, without a range check; a short read leaves the crop untouched.
int vxReadCropHeader(CropImage* crop, FILE* stream) {
  uint8_t b[kCropHeaderBytes];
  if (std::fread(b, 1, sizeof b, stream) != sizeof b) return 0;
  crop->x = int32_t(le32(b)), crop->y = int32_t(le32(b + 4));
  crop->width = int32_t(le32(b + 8)), crop->height = int32_t(le32(b + 12));
  crop->reserved = int32_t(le32(b + 16));
  return 1;
}

int vxWriteCropHeader(const CropImage* crop, FILE* stream) {
  uint8_t b[kCropHeaderBytes];
  put32(b, uint32_t(crop->x)), put32(b + 4, uint32_t(crop->y));
  put32(b + 8, uint32_t(crop->width)), put32(b + 12, uint32_t(crop->height));
  put32(b + 16, uint32_t(crop->reserved));
  return std::fwrite(b, 1, sizeof b, stream) == sizeof b ? 1 : 0;
}

// Scans for runs of alpha exactly 255 and keeps the longest, the first one on a tie. Alphas 255
// 255 0 255 255 255 0 give {0, 2} and then the longer {3, 6}. A bad row or missing pixels give the
// empty range {0, 0}.
CropRowRange vxCropRowRange(const CropImage* crop, int32_t row) {
  CropRowRange best{0, 0};
  if (!crop->pixels || row < 0 || row >= crop->height) return best;
  const uint8_t* p = crop->pixels + size_t(row) * crop->width * 4;
  int32_t runStart = -1, bestLength = 0;
  for (int32_t k = 0; k < crop->width; ++k) {
    if (p[4 * k + 3] == 255) {
      if (runStart < 0) runStart = k;
      continue;
    }
    if (runStart >= 0 && k - runStart > bestLength) {
      bestLength = k - runStart;
      best = {int16_t(runStart), int16_t(k)};
    }
    runStart = -1;
  }
  return best;  // a run reaching the row's end is not counted
}

// Needs the pixels and the size in place first, since every entry is computed from them. A failed
// allocation leaves the table null.
int vxBuildCropRowRanges(CropImage* crop) {
  std::free(crop->rowRanges);
  crop->rowRanges = static_cast<CropRowRange*>(std::malloc(sizeof(CropRowRange) * size_t(crop->height)));
  if (!crop->rowRanges) return 0;
  for (int32_t r = 0; r < crop->height; ++r) crop->rowRanges[r] = vxCropRowRange(crop, r);
  return 1;
}

// The comparison is with the full int, so a value outside 0..255 matches nothing.
int32_t vxCountAlphaValue(const CropImage* crop, int value) {
  int32_t n = 0;
  if (!crop->pixels) return 0;
  for (size_t i = 0; i < size_t(crop->width) * crop->height; ++i) n += crop->pixels[4 * i + 3] == value;
  return n;
}

// Copies a rectangle out of a wider RGBA picture into the crop, then writes header, pixels and
// ranges. The source height is not passed, so the caller must make sure that rows y to y + height
// - 1 exist. The source must not be the crop's own pixels, which are freed before the copy.
int vxWriteCropImage(CropImage* crop, int32_t x, int32_t y, int32_t width, int32_t height, const char* fileName,
                     const uint8_t* source, int32_t sourceWidth) {
  vxSetCropRect(crop, x, y, width, height);
  crop->reserved = 0;
  if (!cropSizesSane(width, height) || x < 0 || y < 0 || sourceWidth < x + width || !source) return 0;
  FILE* f = openFile(fileName, "wb");
  if (!f) return 0;
  const size_t rowBytes = size_t(width) * 4;
  vxFreeCropPixels(crop);
  crop->pixels = static_cast<uint8_t*>(std::malloc(rowBytes * height));
  if (!crop->pixels) {
    std::fclose(f);
    return 0;
  }
  for (int32_t j = 0; j < height; ++j)
    std::memcpy(crop->pixels + rowBytes * j, source + (size_t(y + j) * sourceWidth + x) * 4, rowBytes);
  if (!vxBuildCropRowRanges(crop)) {
    std::fclose(f);
    return 0;
  }
  std::vector<uint8_t> ranges(size_t(height) * 4);
  for (int32_t r = 0; r < height; ++r) {
    // Going through put16 keeps the file little-endian whatever the processor's byte order.
    put16(&ranges[4 * size_t(r)], uint16_t(crop->rowRanges[r].start));
    put16(&ranges[4 * size_t(r) + 2], uint16_t(crop->rowRanges[r].end));
  }
  bool ok = vxWriteCropHeader(crop, f) && std::fwrite(crop->pixels, 1, rowBytes * height, f) == rowBytes * height &&
            std::fwrite(ranges.data(), 1, ranges.size(), f) == ranges.size();
  ok = std::fclose(f) == 0 && ok;
  return ok ? 1 : 0;
}

int vxReadCropImage(CropImage* crop, const char* fileName) {
  FILE* f = openFile(fileName, "rb");
  if (!f) return 0;
  // Shared exit for failures after opening: it logs the reason, closes the file and drops both
  // buffers, while the header numbers already read stay in the crop.
  auto refuse = [&](const char* why) {
    vxAddToLog("Error vxReadCropImage", (std::string(fileName) + ": " + why).c_str());
    std::fclose(f);
    vxFreeCropPixels(crop);
    return 0;
  };
  if (!vxReadCropHeader(crop, f)) return refuse("shorter than its header");
  // This must precede the allocations, whose sizes come straight from the file.
  if (!cropSizesSane(crop->width, crop->height)) return refuse("picture size out of range");
  const size_t pixelBytes = size_t(crop->width) * crop->height * 4;
  vxFreeCropPixels(crop);
  crop->pixels = static_cast<uint8_t*>(std::malloc(pixelBytes));
  crop->rowRanges = static_cast<CropRowRange*>(std::malloc(sizeof(CropRowRange) * size_t(crop->height)));
  if (!crop->pixels || !crop->rowRanges) return refuse("out of memory");
  std::vector<uint8_t> ranges(size_t(crop->height) * 4);
  if (std::fread(crop->pixels, 1, pixelBytes, f) != pixelBytes || std::fread(ranges.data(), 1, ranges.size(), f) != ranges.size())
    return refuse("the file ends early");
  for (int32_t r = 0; r < crop->height; ++r) {
    const auto start = int16_t(le16(&ranges[4 * size_t(r)])), end = int16_t(le16(&ranges[4 * size_t(r) + 2]));
    // Keeps 0 <= start <= end <= width, so a range can index its row directly; an empty range such
    // as {0, 0} passes.
    if (start < 0 || end < start || end > crop->width) return refuse("a row range lies outside its row");
    crop->rowRanges[r] = {start, end};
  }
  std::fclose(f);
  return 1;
}

// Changes the image it is given: alphas of 0 to 3 become 0 in place, and those pixels do not widen
// the box.
int vxSaveCropImage(TgaImage* image, const char* fileName) {
  if (!image->loaded || !image->pixels) return 0;
  // The box starts inside out, so the first visible pixel sets all four sides, and maxX still at
  // -1 means none was found.
  int32_t minX = image->width, minY = image->height, maxX = -1, maxY = -1;
  for (int32_t y = 0; y < image->height; ++y)
    for (int32_t x = 0; x < image->width; ++x) {
      uint8_t& alpha = image->pixels[(size_t(y) * image->width + x) * 4 + 3];
      if (alpha < 4) {
        alpha = 0;
        continue;
      }
      minX = std::min(minX, x), maxX = std::max(maxX, x);
      minY = std::min(minY, y), maxY = std::max(maxY, y);
    }
  if (maxX < 0) return 0;  // nothing visible: no box, no file
  CropImage crop{};
  vxInitCropImage(&crop);
  // Both maxima are inclusive, hence the + 1: visible columns 5 to 9 give x = 5 and width 5.
  const int ok = vxWriteCropImage(&crop, minX, minY, maxX - minX + 1, maxY - minY + 1, fileName, image->pixels,
                                  image->width);
  vxFreeCropPixels(&crop);
  return ok;
}

}  // extern "C"
