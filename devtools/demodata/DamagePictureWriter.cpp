#include "DamagePictureWriter.h"

#include <cstdio>

namespace {

using namespace damagepic;
constexpr int kView = kWidth / 3;

// A filled rectangle of one view: columns x0..x1, rows y0..y1 (inclusive).
struct Block {
  int view, x0, y0, x1, y1;
  uint8_t component;
};

// Lower hull, upper hull and turret; later blocks lie over earlier ones.
constexpr Block kLayout[] = {
    // Lower hull: tracks and wheels along the sides, engine bay at the rear,
    // ammunition and batteries amidships, driver's station and gears in front.
    {0, 0, 0, 11, 23, 31}, {0, 0, 0, 0, 23, 27}, {0, 11, 0, 11, 23, 28}, {0, 1, 1, 1, 22, 29},
    {0, 10, 1, 10, 22, 30}, {0, 2, 0, 9, 1, 26}, {0, 2, 2, 9, 7, 22}, {0, 2, 8, 4, 10, 23},
    {0, 7, 8, 9, 10, 24}, {0, 5, 8, 6, 10, 25}, {0, 2, 11, 4, 14, 21}, {0, 5, 11, 9, 15, 14},
    {0, 2, 15, 4, 16, 13}, {0, 2, 17, 4, 19, 7}, {0, 7, 17, 9, 19, 8}, {0, 5, 17, 6, 20, 6},
    {0, 2, 20, 4, 23, 1}, {0, 7, 20, 9, 23, 2}, {0, 5, 21, 6, 23, 32},
    // Upper hull: engine deck, fuel, radios and the driver's panel, bow gun.
    {1, 0, 0, 11, 23, 31}, {1, 1, 0, 10, 6, 25}, {1, 1, 7, 4, 10, 23}, {1, 7, 7, 10, 10, 24},
    {1, 1, 11, 10, 15, 0}, {1, 7, 16, 10, 19, 11}, {1, 7, 20, 10, 21, 12}, {1, 1, 16, 4, 19, 9},
    {1, 1, 20, 4, 21, 10}, {1, 1, 22, 4, 23, 1}, {1, 7, 22, 10, 23, 15},
    // Turret: the crew round the breech, sights and traverse, gun to the front.
    {2, 2, 5, 9, 18, 0}, {2, 2, 5, 4, 10, 5}, {2, 7, 5, 9, 10, 4}, {2, 5, 5, 6, 8, 20},
    {2, 2, 11, 4, 15, 3}, {2, 2, 16, 4, 18, 18}, {2, 5, 9, 6, 23, 17},
    {2, 7, 11, 9, 15, 16}, {2, 7, 16, 9, 18, 19},
};

void put16(std::vector<uint8_t>& b, uint16_t v) {
  b.push_back(uint8_t(v));
  b.push_back(uint8_t(v >> 8));
}
void put32(std::vector<uint8_t>& b, uint32_t v) {
  for (int k = 0; k < 4; ++k) b.push_back(uint8_t(v >> (8 * k)));
}

}  // namespace

std::vector<uint8_t> makeDemoDamagePicture() {
  std::vector<uint8_t> pixels(size_t(kWidth) * kHeight, 0);
  for (const Block& b : kLayout)
    for (int y = b.y0; y <= b.y1; ++y)
      for (int x = b.x0; x <= b.x1; ++x) pixels[size_t(y) * kWidth + size_t(b.view * kView + x)] = b.component;
  return pixels;
}

std::vector<uint8_t> damagePictureFile(const std::vector<uint8_t>& pixels, int width, int height) {
  const uint32_t start = 14 + 40 + 4 * kColours;
  std::vector<uint8_t> b;
  b.push_back('B');
  b.push_back('M');
  put32(b, start + uint32_t(pixels.size()));
  put32(b, 0);
  put32(b, start);
  put32(b, 40);
  put32(b, uint32_t(width));
  put32(b, uint32_t(height));
  put16(b, 1);
  put16(b, 8);
  put32(b, 0);
  put32(b, uint32_t(pixels.size()));
  put32(b, 2835);
  put32(b, 2835);
  put32(b, kColours);
  put32(b, kColours);
  // A grey ramp, so the picture can be looked at.
  for (int c = 0; c < kColours; ++c) {
    const uint8_t v = uint8_t(c * 255 / (kColours - 1));
    b.insert(b.end(), {v, v, v, 0});
  }
  b.insert(b.end(), pixels.begin(), pixels.end());
  return b;
}

bool writeDemoDamagePictures(const std::string& folder) {
  const std::vector<uint8_t> file = damagePictureFile(makeDemoDamagePicture(), kWidth, kHeight);
  // The pictures of the two fallback models, which the demo's vehicle types load.
  for (const char* name : {"tiger3.BMP", "m4.BMP"}) {
    const std::string path = folder + "/" + name;
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    const bool ok = std::fwrite(file.data(), 1, file.size(), f) == file.size();
    if (std::fclose(f) != 0 || !ok) return false;
  }
  return true;
}
