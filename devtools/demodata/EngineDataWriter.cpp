/*
 * Builds palette, material and bitmap files as byte vectors in memory and writes them below a
 * target root. The append helpers lay numbers down low byte first, so the order of the calls is
 * the file layout. The sky starts as a plain picture, whose palette and pixels are then
 * overwritten at fixed offsets. The final writer tries each file even after a failure and reports
 * one combined result.
 */
#include "EngineDataWriter.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "HalWriter.h"

namespace fs = std::filesystem;

namespace {

void put16(std::vector<uint8_t>& b, uint16_t v) {
  b.push_back(static_cast<uint8_t>(v));
  b.push_back(static_cast<uint8_t>(v >> 8));
}
void put32(std::vector<uint8_t>& b, uint32_t v) {
  put16(b, static_cast<uint16_t>(v));
  put16(b, static_cast<uint16_t>(v >> 16));
}
// Overwrites four bytes in place, low byte first; the buffer must already reach at + 4.
void set32(std::vector<uint8_t>& b, size_t at, int32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = static_cast<uint8_t>(static_cast<uint32_t>(v) >> (8 * i));
}

bool writeBytes(const fs::path& path, const std::vector<uint8_t>& bytes) {
  std::error_code ec;
  // The error code is dropped here: if the folder is missing, the open fails and the stream tests
  // false at the end.
  fs::create_directories(path.parent_path(), ec);
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(out);
}

}  // namespace

std::vector<uint8_t> demoPaletteBytes() {
  std::vector<uint8_t> rgb(768);
  for (int i = 0; i < 256; ++i) {
    uint8_t r = static_cast<uint8_t>(i), g = static_cast<uint8_t>(i), b = static_cast<uint8_t>(i);
    // Entry 64 is (0, 64, 40) and entry 127 is (126, 190, 40), so no channel overflows a byte.
    if (i >= 64 && i < 128) r = static_cast<uint8_t>((i - 64) * 2), g = static_cast<uint8_t>(64 + (i - 64) * 2), b = 40;
    if (i >= 128 && i < 192) r = static_cast<uint8_t>(100 + (i - 128)), g = static_cast<uint8_t>(80 + (i - 128)), b = 50;
    rgb[3 * i] = r, rgb[3 * i + 1] = g, rgb[3 * i + 2] = b;
  }
  return rgb;
}

std::vector<uint8_t> demoMaterialBytes() {
  // 3520 = 3328 + 3 * 64: three arrays of sixteen 4-byte values, the last one ending at 3456 + 60
  // + 4.
  std::vector<uint8_t> bytes(3520, 0);
  for (int m = 0; m < 16; ++m) {
    // Light curve in 5 % steps: 40 % ambient, direct light up to the full
    // texture colour at light 255, no dimming term.
    set32(bytes, 3328 + 4 * m, 8);
    set32(bytes, 3392 + 4 * m, 20);
    set32(bytes, 3456 + 4 * m, 0);
  }
  return bytes;
}

std::vector<uint8_t> demoPictureBytes(int width, int height, uint8_t shade) {
  // Rounds up to a multiple of 4: 200 stays 200, 201 becomes 204.
  const int stride = (width + 3) & ~3;
  std::vector<uint8_t> b;
  b.push_back('B');
  b.push_back('M');
  // Pixels start at 1078: 14 + 40 header bytes plus 256 palette entries of 4 bytes.
  put32(b, 54 + 1024 + stride * height);
  put32(b, 0);
  put32(b, 54 + 1024);
  put32(b, 40);
  put32(b, width);
  put32(b, height);
  put16(b, 1);
  put16(b, 8);
  put32(b, 0);
  put32(b, stride * height);
  put32(b, 0);
  put32(b, 0);
  put32(b, 256);
  put32(b, 0);
  for (int i = 0; i < 256; ++i) put32(b, static_cast<uint32_t>(i | i << 8 | i << 16));
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < stride; ++x) b.push_back(x < width ? static_cast<uint8_t>(shade + (x + y) % 16) : 0);
  return b;
}

std::vector<uint8_t> demoSkyBytes(int variant) {
  std::vector<uint8_t> b = demoPictureBytes(256, 256, 0);
  // A blue ramp: deep overhead (first rows), pale toward the horizon, a few
  // clouds; the variants darken it. Palette entries {blue, green, red, 0}.
  const int dim = 12 * variant;
  for (int i = 0; i < 256; ++i) {
    // Only the low end needs a clamp for these two: variant 4 takes off 48, which would make red
    // -8 at entry 0, while the highest values are 167 and 207.
    const int red = std::max(0, 40 + i / 2 - dim), green = std::max(0, 80 + i / 2 - dim);
    const int blue = std::max(0, std::min(255, 150 + i / 3 - dim));
    const uint32_t entry = static_cast<uint32_t>(blue | green << 8 | red << 16);
    std::memcpy(&b[54 + 4 * i], &entry, 4);
  }
  for (int y = 0; y < 256; ++y)
    for (int x = 0; x < 256; ++x) {
      const bool cloud = ((x / 24 + y / 12) % 7 == 0) && y > 64;
      // The ramp ends at 255 * 15 / 16 = 239, so index 250 belongs to the clouds alone.
      b[1078 + 256 * y + x] = static_cast<uint8_t>(cloud ? 250 : y * 15 / 16);
    }
  // 66102 = 1078 + 254 * 256, the first pixel of row 254. The loop left the cloud index 250 there,
  // as 254 / 12 = 21 divides by 7, so this must come after it.
  b[66102] = 236;  // the fog colour: the horizon's
  return b;
}

bool writeEngineData(const std::string& targetRoot) {
  const fs::path root(targetRoot);
  std::error_code ec;
  // The settings writer opens its file without making folders, so DATA has to exist first.
  fs::create_directories(root / "DATA", ec);
  bool ok = writeDemoHal((root / "DATA" / "Setting.HAL").string());
  // The call stands left of "&& ok", so it runs even when an earlier file failed.
  ok = writeBytes(root / "DATA" / "MISC" / "elea.pal", demoPaletteBytes()) && ok;
  ok = writeBytes(root / "DATA" / "MISC" / "MTYPE.DAT", demoMaterialBytes()) && ok;
  for (int n = 0; n < 5; ++n)
    ok = writeBytes(root / "DATA" / "MISC" / ("sky" + std::to_string(n) + ".bmp"), demoSkyBytes(n)) && ok;
  for (int n = 1; n <= 16; ++n) {
    char name[32];
    std::snprintf(name, sizeof name, "load%02d.bmp", n);
    ok = writeBytes(root / "SARVATH" / "Bitmaps" / name, demoPictureBytes(200, 16, static_cast<uint8_t>(8 * n))) && ok;
  }
  for (int n = 56; n <= 75; ++n) {
    char name[32];
    std::snprintf(name, sizeof name, "zzot00%02d.bmp", n);
    ok = writeBytes(root / "SARVATH" / "Bitmaps" / name, demoPictureBytes(64, 64, static_cast<uint8_t>(n))) && ok;
  }
  return ok;
}
