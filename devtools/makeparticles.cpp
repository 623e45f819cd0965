// Writes the particle sprite sheet particle.tga: 512 x 512, 256 tiles of
// 32 x 32 in rows from the top left, tile j being sprite j.
//   makeparticles <file>
// Tiles 0-63 smoke, 64-127 fire, 128-191 dust, 192-218 flashes and sparks
// (round, alpha falling off from the centre, growing within each group),
// 219 a rain streak, 224 a snow flake, 240 a crater decal (for a game INI
// whose CRATER names it), the rest debris specks.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "engine/render/ImageFiles.h"

namespace {

constexpr int kSheet = 512, kTile = 32;

struct Rgb {
  int r, g, b;
};

struct Sheet {
  std::vector<uint8_t> rgba = std::vector<uint8_t>(size_t(kSheet) * kSheet * 4, 0);
  void set(int tile, int x, int y, Rgb c, int alpha) {
    const int px = (tile % 16) * kTile + x, py = (tile / 16) * kTile + y;
    uint8_t* p = &rgba[(size_t(py) * kSheet + px) * 4];
    p[0] = uint8_t(c.r), p[1] = uint8_t(c.g), p[2] = uint8_t(c.b), p[3] = uint8_t(std::clamp(alpha, 0, 255));
  }
};

// A disc of radius r whose alpha falls from `peak` at the centre to 0 at the edge.
void radial(Sheet& s, int tile, double radius, Rgb c, int peak, double power) {
  for (int y = 0; y < kTile; ++y)
    for (int x = 0; x < kTile; ++x) {
      const double d = std::hypot(x + 0.5 - kTile / 2.0, y + 0.5 - kTile / 2.0) / radius;
      s.set(tile, x, y, c, d >= 1 ? 0 : int(peak * std::pow(1 - d, power)));
    }
}

Rgb mix(Rgb a, Rgb b, double t) {
  return {int(a.r + (b.r - a.r) * t), int(a.g + (b.g - a.g) * t), int(a.b + (b.b - a.b) * t)};
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: makeparticles <particle.tga>\n");
    return 2;
  }
  Sheet s;
  for (int j = 0; j < 64; ++j) radial(s, j, 4 + j * 12.0 / 64, mix({90, 90, 90}, {200, 200, 196}, j / 63.0), 200, 1.2);
  for (int j = 0; j < 64; ++j) radial(s, 64 + j, 3 + j * 13.0 / 64, mix({255, 240, 120}, {200, 60, 10}, j / 63.0), 255, 0.8);
  for (int j = 0; j < 64; ++j) radial(s, 128 + j, 4 + j * 12.0 / 64, mix({150, 120, 80}, {190, 170, 130}, j / 63.0), 170, 1.5);
  for (int j = 192; j < 219; ++j) radial(s, j, 2 + (j - 192) * 0.5, {255, 250, 220}, 255, 0.6);
  for (int j = 219; j < 256; ++j) radial(s, j, 1.5 + (j % 4), {70, 60, 50}, 255, 0.3);
  // The rain streak: a thin slanting line.
  for (int y = 0; y < kTile; ++y)
    for (int x = 0; x < kTile; ++x) s.set(219, x, y, {170, 180, 200}, 0);
  for (int y = 4; y < 28; ++y) s.set(219, 16 + (y - 16) / 8, y, {170, 180, 200}, 150);
  radial(s, 224, 3, {250, 250, 255}, 255, 0.7);   // snow
  radial(s, 240, 15, {60, 45, 30}, 230, 0.5);     // crater
  if (!vxSaveTga(argv[1], s.rgba.data(), kSheet, kSheet)) {
    std::fprintf(stderr, "makeparticles: cannot write %s\n", argv[1]);
    return 1;
  }
  return 0;
}
