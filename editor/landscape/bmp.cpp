/*
 * Creates top-down pixel images with a header block in memory, reads uncompressed bitmap files
 * into them and fills headers for bitmap files. LoadBMP checks a file fully, has CreateDib make
 * the target and converts row by row into the desktop's 16-bit format where asked. The rectangle
 * functions work on 16-bit images, clip to their edges and do nothing for other depths. The 16-bit
 * code depends on g_desktop, which GetDesktopPixelFormat sets.
 */
#include "bmp.h"

#include <algorithm>

#include "LandscapeCommon.h"

namespace land {

namespace {

// 14 bytes of file header, 40 of information header and 256 colours of 4 bytes: 14 + 40 + 1024 =
// 1078.
constexpr int kHeaderBlock = 1078;
constexpr uint64_t kMaxPixels = 1ull << 28;  // 16384 x 16384

void FillInfo(DibImage& image) {
  image.header.assign(kHeaderBlock, 0);
  uint8_t* f = image.header.data();
  f[0] = 'B';
  f[1] = 'M';
  uint8_t* h = f + 14;
  PutU32(h, 40);
  PutU32(h + 4, static_cast<uint32_t>(image.width));
  // A negative height marks the rows as top-down, so row 0 in memory is the top of the picture.
  PutU32(h + 8, static_cast<uint32_t>(-image.height));
  PutU16(h + 12, 1);
  PutU16(h + 14, static_cast<uint16_t>(image.bpp));
  uint64_t size = static_cast<uint64_t>(image.width) * image.height * (image.bpp / 8);
  if (image.bpp == 8) {
    PutU32(h + 20, static_cast<uint32_t>(size));
    PutU32(h + 32, 256);
  } else {
    // With bit fields the three channel masks follow the information header, at offset 54. Without
    // them a 16-bit image would be taken as 5-5-5.
    PutU32(h + 16, image.bpp == 16 ? 3 : 0);  // bit fields for the desktop format
    PutU32(h + 20, static_cast<uint32_t>(size));
    if (image.bpp == 16) {
      PutU32(f + 54, g_desktop.red.mask);
      PutU32(f + 58, g_desktop.green.mask);
      PutU32(f + 62, g_desktop.blue.mask);
    }
  }
}

}  // namespace

int GetDesktopPixelFormat() {
  // Fixed 5-6-5 format: for each channel the mask, the position of its lowest bit and the bits
  // lost from 8. CreateDib copies the masks into 16-bit headers, so images made before this call
  // keep the earlier ones.
  g_desktop = {{0xF800, 11, 3}, {0x07E0, 5, 2}, {0x001F, 0, 3}, true};
  return 1;
}

int CreateDib(DibImage& image, int width, int bpp, int height) {
  // The product is taken in 64 bits and limited before anything is allocated. A refused size
  // leaves the caller's image as it was.
  if (width <= 0 || height <= 0 || (bpp != 8 && bpp != 16 && bpp != 24) ||
      static_cast<uint64_t>(width) * static_cast<uint64_t>(height) > kMaxPixels) {
    Report("CreateDib", "%dx%d at %d bits is not possible", width, height, bpp);
    return 0;
  }
  DibImage fresh;
  fresh.width = width;
  fresh.height = height;
  fresh.bpp = bpp;
  fresh.bits.assign(static_cast<size_t>(width) * height * (bpp / 8), 0);
  FillInfo(fresh);
  image = std::move(fresh);
  return 1;
}

void FreeDib(DibImage& image) { image = DibImage{}; }

// File layout read here (little-endian):
//   0  "BM"            2  file size        10 pixel offset
//   14 header size     18 width            22 height (negative: top-down)
//   26 planes          28 bit count        30 compression   34 image size
//   46 colours used (0 = all)              54 colour table, 4 bytes each
// Rows are padded to 4 bytes; bottom row first unless the height is negative.
int LoadBMP(const std::string& path, DibImage& image, int targetBits, int sourceBits) {
  // Each failure returns before the final move, so the caller's image is replaced only by a
  // complete picture.
  std::vector<uint8_t> file;
  if (!ReadWholeFile(path, file)) {
    Report("LoadBMP", "Can\xb4t open %s", path.c_str());
    return 0;
  }
  ByteReader r(file);
  uint8_t b0 = 0, b1 = 0;
  if (!r.u8(b0) || !r.u8(b1) || b0 != 'B' || b1 != 'M') {
    Report("LoadBMP", "Bitmapfileheader bfType!='BM'");
    return 0;
  }
  // The fields are read in file order from offset 2 to 54. Planes and bit count are two 16-bit
  // fields read as one value: 0x00180001 means 1 plane and 24 bits.
  uint32_t fileSize, reserved, pixelOffset, infoSize, planesBits, compression, imageSize, xppm, yppm, used, important;
  int32_t width, height;
  if (!r.u32(fileSize) || !r.u32(reserved) || !r.u32(pixelOffset) || !r.u32(infoSize) || !r.i32(width) ||
      !r.i32(height) || !r.u32(planesBits) || !r.u32(compression) || !r.u32(imageSize) || !r.u32(xppm) ||
      !r.u32(yppm) || !r.u32(used) || !r.u32(important)) {
    Report("LoadBMP", "%s: short header", path.c_str());
    return 0;
  }
  int fileBits = static_cast<int>(planesBits >> 16);
  if (infoSize < 40 || infoSize > file.size()) {
    Report("LoadBMP", "%s: information header size %u", path.c_str(), infoSize);
    return 0;
  }
  // A different bit count is only shown to the user. From here on sourceBits, not the file's own
  // count, decides how the rows are read.
  if (fileBits != sourceBits)
    ShowBox(Format("File:%s\nBMPInfoHeader.BitCount!=SourceBPP\n%d!=%d", path.c_str(), fileBits, sourceBits),
            "LoadBMP");
  bool topDown = height < 0;
  // Widened before the sign change, because the lowest 32-bit height has no positive counterpart.
  int64_t rows = topDown ? -static_cast<int64_t>(height) : height;
  if (width <= 0 || rows <= 0 || static_cast<uint64_t>(width) * static_cast<uint64_t>(rows) > kMaxPixels) {
    Report("LoadBMP", "%s: size %dx%d", path.c_str(), width, height);
    return 0;
  }
  if (compression != 0) {
    Report("LoadBMP", "%s: compressed bitmaps are not read", path.c_str());
    return 0;
  }
  bool known = (sourceBits == 8 && (targetBits == 8 || targetBits == 16)) ||
               (sourceBits == 24 && (targetBits == 16 || targetBits == 24));
  if (!known) {
    Report("LoadBMP", "%s: %d to %d bits is not converted", path.c_str(), sourceBits, targetBits);
    return 0;
  }
  // Colour table of an 8-bit source: the count of used colours, 256 when 0.
  uint8_t palette[1024] = {};
  uint64_t colours = 0;
  if (sourceBits == 8) {
    colours = used == 0 ? 256 : used;
    if (colours > 256) {
      Report("LoadBMP", "%s: %u colours", path.c_str(), used);
      return 0;
    }
    // The table starts after the information header, which can be longer than 40 bytes, so the
    // position comes from infoSize.
    if (!r.seek(14 + static_cast<uint64_t>(infoSize)) || !r.bytes(palette, colours * 4)) {
      Report("LoadBMP", "%s: short colour table", path.c_str());
      return 0;
    }
  }
  uint64_t tableEnd = 14 + static_cast<uint64_t>(infoSize) + colours * 4;
  // A pixel offset that points into the headers or past the file is ignored, and the pixels are
  // taken to follow the table directly.
  uint64_t dataStart = pixelOffset >= tableEnd && pixelOffset < file.size() ? pixelOffset : tableEnd;
  uint64_t stride = BmpRowBytes(static_cast<uint64_t>(width), sourceBits);
  // The last row may lack its padding. At 24 bits a 5 x 2 picture has 15 bytes per row padded to
  // 16, so 16 + 15 = 31 bytes are enough.
  uint64_t need = stride * static_cast<uint64_t>(rows - 1) + static_cast<uint64_t>(width) * (sourceBits / 8);
  // The first test keeps the unsigned subtraction in the second from wrapping.
  if (dataStart > file.size() || file.size() - dataStart < need) {
    Report("LoadBMP", "%s: pixel data too short", path.c_str());
    return 0;
  }
  DibImage out;
  if (!CreateDib(out, width, targetBits, static_cast<int>(rows))) return 0;
  // An 8-bit image keeps its pixels as indices, so the colours must travel with it in the header
  // block, after the first 54 bytes.
  if (targetBits == 8) std::memcpy(out.header.data() + 54, palette, sizeof palette);
  const uint8_t* data = file.data() + dataStart;
  for (int64_t y = 0; y < rows; ++y) {
    // Rows are turned over for a bottom-up file: with 3 rows, row 0 of the image comes from row 2
    // of the file.
    const uint8_t* src = data + stride * static_cast<uint64_t>(topDown ? y : rows - 1 - y);
    uint8_t* dst = out.row(static_cast<int>(y));
    if (sourceBits == targetBits) {
      std::memcpy(dst, src, out.rowBytes());
      continue;
    }
    uint16_t* d16 = reinterpret_cast<uint16_t*>(dst);
    for (int x = 0; x < width; ++x) {
      if (sourceBits == 8) {
        // Table entries and 24-bit pixels are stored blue, green, red, hence the reversed order.
        // Indices beyond a short table find zeros and become black.
        const uint8_t* c = palette + 4 * src[x];
        d16[x] = DesktopPixel(c[2], c[1], c[0]);
      } else {
        const uint8_t* p = src + 3 * x;
        d16[x] = DesktopPixel(p[2], p[1], p[0]);
      }
    }
  }
  image = std::move(out);
  return 1;
}

// Note the argument order: height comes before width. Both headers are cleared first, so they hold
// zeros when false is returned. The positive height declares bottom-up rows, which the writer of
// the pixels has to follow.
bool FillBmpHeaders(uint8_t fileHeader[14], uint8_t infoHeader[40], int bits, int height, int width) {
  std::memset(fileHeader, 0, 14);
  std::memset(infoHeader, 0, 40);
  if (width <= 0 || height <= 0) return false;
  uint64_t imageSize = BmpRowBytes(static_cast<uint64_t>(width), bits) * static_cast<uint64_t>(height);
  uint32_t offset = bits <= 8 ? 1078 : 54;
  // The file size field has 32 bits, so larger pictures are refused. A 24-bit 5 x 2 picture gives
  // 32 bytes of pixels and a file size of 86.
  if (imageSize + offset > 0xFFFFFFFFull) return false;
  fileHeader[0] = 'B';
  fileHeader[1] = 'M';
  PutU32(fileHeader + 2, static_cast<uint32_t>(imageSize + offset));
  PutU32(fileHeader + 10, offset);
  PutU32(infoHeader, 40);
  PutU32(infoHeader + 4, static_cast<uint32_t>(width));
  PutU32(infoHeader + 8, static_cast<uint32_t>(height));
  PutU16(infoHeader + 12, 1);
  PutU16(infoHeader + 14, static_cast<uint16_t>(bits));
  PutU32(infoHeader + 20, static_cast<uint32_t>(imageSize));
  if (bits <= 8) {
    PutU32(infoHeader + 32, 256);
    PutU32(infoHeader + 36, 256);
  }
  return true;
}

}  // namespace land

namespace land {

void FillRect16(DibImage& image, int x, int y, int w, int h, uint16_t value) {
  if (image.bpp != 16) return;
  // The rectangle is cut to the image: x = -2 with w = 5 fills columns 0 to 2. One wholly outside
  // leaves empty loops.
  int x0 = std::max(x, 0), y0 = std::max(y, 0);
  int x1 = std::min(x + w, image.width), y1 = std::min(y + h, image.height);
  for (int yy = y0; yy < y1; ++yy)
    for (int xx = x0; xx < x1; ++xx) image.row16(yy)[xx] = value;
}

// The frame is one pixel thick and lies inside the rectangle, so frames of neighbouring cells do
// not overlap.
void FrameRect16(DibImage& image, int x, int y, int w, int h, uint16_t value) {
  FillRect16(image, x, y, w, 1, value);
  FillRect16(image, x, y + h - 1, w, 1, value);
  FillRect16(image, x, y, 1, h, value);
  FillRect16(image, x + w - 1, y, 1, h, value);
}

void CopyRect16(const DibImage& src, int sx, int sy, int w, int h, DibImage& dst, int dx, int dy) {
  if (src.bpp != 16 || dst.bpp != 16) return;
  for (int j = 0; j < h; ++j) {
    int ys = sy + j, yd = dy + j;
    // Source and target are clipped pixel by pixel, so the parts that do fit keep their relative
    // place and the rest of the target stays unchanged.
    if (ys < 0 || yd < 0 || ys >= src.height || yd >= dst.height) continue;
    for (int i = 0; i < w; ++i) {
      int xs = sx + i, xd = dx + i;
      if (xs < 0 || xd < 0 || xs >= src.width || xd >= dst.width) continue;
      dst.row16(yd)[xd] = src.row16(ys)[xs];
    }
  }
}

void StretchRect16(const DibImage& src, int sx, int sy, int sw, int sh, DibImage& dst, int dx, int dy, int dw,
                   int dh, bool halftone) {
  if (src.bpp != 16 || dst.bpp != 16 || sw <= 0 || sh <= 0 || dw <= 0 || dh <= 0) return;
  for (int j = 0; j < dh; ++j) {
    int yd = dy + j;
    if (yd < 0 || yd >= dst.height) continue;
    // Rows ya up to but not including yb feed target row j. Shrinking 512 rows to 256, row 3 takes
    // source rows 6 and 7; enlarging 32 to 64, row 5 takes row 2 alone. The product is formed in
    // 64 bits so that it cannot overflow.
    int ya = sy + static_cast<int>(static_cast<int64_t>(j) * sh / dh);
    int yb = sy + static_cast<int>(static_cast<int64_t>(j + 1) * sh / dh);
    // Without halftone, or when the span is empty, one source row is used; columns follow the same
    // rule.
    if (!halftone || yb <= ya) yb = ya + 1;
    for (int i = 0; i < dw; ++i) {
      int xd = dx + i;
      if (xd < 0 || xd >= dst.width) continue;
      int xa = sx + static_cast<int>(static_cast<int64_t>(i) * sw / dw);
      int xb = sx + static_cast<int>(static_cast<int64_t>(i + 1) * sw / dw);
      if (!halftone || xb <= xa) xb = xa + 1;
      unsigned r = 0, g = 0, b = 0, n = 0;
      for (int y = ya; y < yb; ++y)
        for (int x = xa; x < xb; ++x) {
          if (x < 0 || y < 0 || x >= src.width || y >= src.height) continue;
          uint8_t cr, cg, cb;
          // Channels are averaged separately, since adding packed pixels would carry from one
          // colour into the next.
          DesktopToRgb(src.row16(y)[x], cr, cg, cb);
          r += cr;
          g += cg;
          b += cb;
          ++n;
        }
      // Target pixels whose source lies wholly outside the image keep their old value; at the edge
      // the average covers just the pixels found.
      if (n == 0) continue;
      if (n == 1) {
        dst.row16(yd)[xd] = DesktopPixel(static_cast<uint8_t>(r), static_cast<uint8_t>(g), static_cast<uint8_t>(b));
        continue;
      }
      dst.row16(yd)[xd] = DesktopPixel(static_cast<uint8_t>(r / n), static_cast<uint8_t>(g / n),
                                       static_cast<uint8_t>(b / n));
    }
  }
}

}  // namespace land
