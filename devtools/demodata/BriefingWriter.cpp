/*
 * Paints the demo's briefing map from arithmetic and fixed boxes, and encodes it as two BMP files.
 * DemoBriefingColour is the one source of the ground for both encoders, so the pictures agree
 * except for the 8-bit one's craters and its rounding to a small palette. Each encoder starts from
 * header(), which fixes the sizes and offsets, and then appends its rows bottom first. Nothing is
 * kept between calls.
 */
#include "BriefingWriter.h"

#include <cmath>
#include <cstdio>

namespace {

// Picture pixels of the scenario's features: 1 pixel = 4 tenths of a tile.
struct Box {
  int32_t x0, y0, x1, y1;
  uint8_t rgb[3];
};
constexpr Box kHouses[] = {{66, 66, 76, 74, {150, 70, 50}},   {82, 64, 92, 72, {140, 64, 48}},
                           {70, 82, 78, 94, {156, 76, 56}},   {90, 84, 100, 92, {146, 68, 52}},
                           {104, 70, 112, 80, {150, 74, 54}}, {106, 100, 116, 108, {140, 66, 50}}};
constexpr Box kWoods[] = {{10, 180, 60, 240, {40, 90, 40}}, {230, 40, 300, 90, {36, 84, 38}},
                          {200, 230, 260, 300, {42, 92, 42}}};

// The right and bottom edges are excluded: the house {66, 66, 76, 74} covers columns 66 to 75 and
// rows 66 to 73.
bool inside(const Box& b, int32_t x, int32_t y) { return x >= b.x0 && x < b.x1 && y >= b.y0 && y < b.y1; }

// Writes in place, so f must already reach at + 4 bytes.
void le32(std::vector<uint8_t>& f, size_t at, uint32_t v) {
  for (int k = 0; k < 4; ++k) f[at + k] = static_cast<uint8_t>(v >> (8 * k));
}

std::vector<uint8_t> header(int bits, uint32_t paletteBytes, uint32_t rowBytes) {
  const int32_t n = kDemoBriefingSize;
  // A 14-byte file header and a 40-byte info header make 54, with the palette after them. Fields
  // not set below stay zero, which includes the compression field, meaning plain pixels. The 8-bit
  // file's pixels start at 54 + 1024 = 1078.
  std::vector<uint8_t> f(54 + paletteBytes);
  f[0] = 'B', f[1] = 'M';
  le32(f, 2, static_cast<uint32_t>(54 + paletteBytes + rowBytes * n));
  le32(f, 10, 54 + paletteBytes);
  le32(f, 14, 40);
  le32(f, 18, n);
  // A positive height means bottom-up rows, which is why both encoders count r downwards.
  le32(f, 22, n);
  f[26] = 1, f[28] = static_cast<uint8_t>(bits);
  le32(f, 34, rowBytes * n);
  le32(f, 46, paletteBytes / 4);
  return f;
}

// The 6 x 6 x 6 colour cube of the 8-bit variant.
uint8_t cubeIndex(const uint8_t rgb[3]) {
  // Rounds a channel to the nearest of six levels, 0 to 5. The house colour {150, 70, 50} gives 3,
  // 1, 1 and so index 3 * 36 + 6 + 1 = 115, which the palette shows as {153, 51, 51}.
  auto level = [](uint8_t c) { return static_cast<uint8_t>((c * 5 + 127) / 255); };
  return static_cast<uint8_t>(level(rgb[0]) * 36 + level(rgb[1]) * 6 + level(rgb[2]));
}

bool writeFile(const std::string& path, const std::vector<uint8_t>& bytes) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  // fclose stands first so that the file is closed even after a short write; it also reports data
  // that could not be flushed.
  return std::fclose(f) == 0 && ok;
}

}  // namespace

// Layers are painted in order and the last one wins: field, river, woods, roads, houses. The
// coordinates must not be negative, or the field index could be too.
void DemoBriefingColour(int32_t x, int32_t y, uint8_t rgb[3]) {
  // Fields in a patchwork of greens and ochres.
  const int field = ((x / 40) * 7 + (y / 40) * 3) % 4;
  static constexpr uint8_t kFields[4][3] = {{110, 150, 70}, {130, 160, 80}, {170, 160, 90}, {100, 140, 64}};
  for (int k = 0; k < 3; ++k) rgb[k] = kFields[field][k];
  // A river from the north-east down to the south.
  const double riverX = 230 + 40 * std::sin(y / 45.0);
  if (std::fabs(x - riverX) < 5) rgb[0] = 60, rgb[1] = 100, rgb[2] = 190;
  for (const Box& b : kWoods)
    if (inside(b, x, y)) rgb[0] = b.rgb[0], rgb[1] = b.rgb[1], rgb[2] = b.rgb[2];
  // Two roads crossing at the village.
  if (std::abs(y - 84) < 3 || std::abs(x - (20 + y * 3 / 5)) < 3) rgb[0] = 190, rgb[1] = 180, rgb[2] = 150;
  for (const Box& b : kHouses)
    if (inside(b, x, y)) rgb[0] = b.rgb[0], rgb[1] = b.rgb[1], rgb[2] = b.rgb[2];
}

std::vector<uint8_t> DemoBriefingBmp24() {
  const int32_t n = kDemoBriefingSize;
  // Rows are padded to a multiple of four bytes, as BMP requires; 320 pixels take 960 bytes and
  // need no padding.
  const uint32_t rowBytes = (3 * n + 3) & ~3u;
  std::vector<uint8_t> f = header(24, 0, rowBytes);
  for (int32_t r = n - 1; r >= 0; --r) {  // bottom row first
    std::vector<uint8_t> row(rowBytes, 0);
    for (int32_t x = 0; x < n; ++x) {
      uint8_t rgb[3];
      DemoBriefingColour(x, r, rgb);
      // BMP stores blue first, so the channels are swapped here.
      row[3 * x] = rgb[2], row[3 * x + 1] = rgb[1], row[3 * x + 2] = rgb[0];
    }
    f.insert(f.end(), row.begin(), row.end());
  }
  return f;
}

std::vector<uint8_t> DemoBriefingBmp8() {
  const int32_t n = kDemoBriefingSize;
  const uint32_t rowBytes = (n + 3) & ~3u;
  std::vector<uint8_t> f = header(8, 256 * 4, rowBytes);
  // The inverse of cubeIndex, and it has to keep the same order, with blue changing fastest.
  // Entries 216 to 255 stay black and are not used.
  for (int i = 0; i < 216; ++i) {
    f[54 + 4 * i] = static_cast<uint8_t>(i % 6 * 51);          // blue
    f[54 + 4 * i + 1] = static_cast<uint8_t>(i / 6 % 6 * 51);  // green
    f[54 + 4 * i + 2] = static_cast<uint8_t>(i / 36 * 51);     // red
  }
  for (int32_t r = n - 1; r >= 0; --r) {
    std::vector<uint8_t> row(rowBytes, 0);
    for (int32_t x = 0; x < n; ++x) {
      uint8_t rgb[3];
      DemoBriefingColour(x, r, rgb);
      // Shell craters of the morning's fighting round the village.
      if ((x - 96) * (x - 96) + (r - 120) * (r - 120) < 36 || (x - 60) * (x - 60) + (r - 110) * (r - 110) < 25)
        rgb[0] = 60, rgb[1] = 50, rgb[2] = 40;
      row[x] = cubeIndex(rgb);
    }
    f.insert(f.end(), row.begin(), row.end());
  }
  return f;
}

bool WriteDemoBriefingMaps(const std::string& briefing24, const std::string& current8) {
  // The second picture is not attempted if the first fails.
  return writeFile(briefing24, DemoBriefingBmp24()) && writeFile(current8, DemoBriefingBmp8());
}
