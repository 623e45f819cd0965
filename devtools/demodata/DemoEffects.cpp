/*
 * Builds two blocks of data in memory, a table of effect definitions and a sheet of particle
 * sprites, and writes each to a file. For the table, the kind number picks a family of shared
 * settings, which go field by field to fixed byte offsets in that kind's record; the sprite sizes
 * follow the last record. The sheet is drawn tile by tile in a fixed order, and a later drawing on
 * a tile replaces the earlier one. Sprite numbers tie the two together: a family names its sprites
 * by their tile number in the sheet.
 */
#include "DemoEffects.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>

#include "engine/render/ImageFiles.h"

namespace {


constexpr int kKinds = 64, kRecord = 256;

struct Range {
  int32_t startMin, startMax, endMin, endMax;
};
// Repeats the start bounds as the end bounds, so the value has no trend over time: flat(18, 26)
// gives {18, 26, 18, 26}.
constexpr Range flat(int32_t lo, int32_t hi) { return {lo, hi, lo, hi}; }

// One family's definition; angle a 64 turns the cone from +y to straight up.
struct Family {
  Range rate;             // 1/1024 particle per ms; life 0: the count at once
  int32_t lifeMin, lifeMax;  // 0.1 s
  Range cone;             // 1/256 turn
  Range firstSprite;
  int32_t lastSprite, cycles;
  Range particleLife;     // 0.1 s
  Range gravity;
  Range speed;
  int32_t spreadX, spreadY;
  std::array<uint8_t, 10> curve;
  // Stored one higher than the kind meant, which leaves 0 free for no follow-up: 11 leads to kind
  // 10, a smoke puff, and 51 to kind 50, the smoke column.
  int32_t followUp, followUpDelay;  // kind + 1, 0.1 s
  Range drag;
  int16_t angleA;
  int32_t scale;
  int32_t child, childInterval;
};

constexpr std::array<uint8_t, 10> kSteady = {255, 255, 255, 255, 255, 255, 255, 255, 255, 255};
constexpr std::array<uint8_t, 10> kFading = {255, 240, 200, 160, 120, 90, 60, 30, 10, 0};

constexpr Family kDust = {flat(18, 26), 0, 0, flat(8, 30), flat(128, 140), 170, 1, flat(8, 16), flat(24, 36),
                          flat(6, 14), 2, 2, kSteady, 0, 0, flat(1, 2), 64, 1, 0, 0};
constexpr Family kSmokePuff = {flat(8, 12), 0, 0, flat(4, 20), flat(0, 6), 44, 1, flat(15, 25), flat(-3, -1),
                               flat(2, 5), 2, 2, kSteady, 0, 0, flat(1, 2), 64, 1, 0, 0};
constexpr Family kSparks = {flat(10, 16), 0, 0, flat(10, 50), flat(200, 206), -1, 0, flat(2, 5), flat(40, 60),
                            flat(16, 30), 0, 0, kSteady, 0, 0, flat(0, 1), 64, 1, 0, 0};
constexpr Family kFlash = {flat(3, 5), 0, 0, flat(0, 12), flat(208, 212), 218, 1, flat(1, 2), flat(0, 0),
                           flat(1, 3), 0, 0, kSteady, 11, 1, flat(0, 0), 0, 2, 0, 0};
constexpr Family kTrail = {flat(1, 2), 0, 0, flat(0, 8), flat(0, 2), 20, 1, flat(6, 10), flat(-1, 0),
                           flat(0, 1), 0, 0, kSteady, 0, 0, flat(0, 1), 64, 1, 0, 0};
constexpr Family kFire = {{120, 180, 20, 40}, 40, 60, flat(0, 16), flat(64, 72), 110, 1, flat(4, 8), flat(-8, -4),
                          flat(3, 6), 2, 2, kFading, 0, 0, flat(1, 1), 64, 1, 0, 0};
constexpr Family kWreck = {{60, 90, 30, 50}, 250, 300, flat(0, 12), flat(70, 80), 120, 1, flat(5, 9), flat(-8, -5),
                           flat(2, 4), 3, 3, kFading, 51, 200, flat(1, 1), 64, 1, 0, 0};
constexpr Family kColumn = {{90, 120, 30, 40}, 300, 400, flat(0, 10), flat(2, 8), 60, 1, flat(30, 45),
                            flat(-4, -2), flat(3, 5), 2, 2, kFading, 0, 0, flat(1, 1), 64, 1, 0, 0};
constexpr Family kSplash = {flat(24, 32), 0, 0, flat(0, 14), flat(150, 160), 190, 1, flat(6, 10), flat(40, 50),
                            flat(16, 24), 1, 1, kSteady, 0, 0, flat(0, 1), 64, 1, 0, 0};
constexpr Family kExplosion = {flat(20, 30), 0, 0, flat(0, 60), flat(80, 96), 127, 1, flat(4, 8), flat(10, 20),
                               flat(20, 36), 3, 3, kSteady, 11, 1, flat(2, 3), 64, 2, 0, 0};
constexpr Family kExhaust = {flat(1, 1), 0, 0, flat(0, 10), flat(0, 3), 24, 1, flat(10, 15), flat(-2, -1),
                             flat(1, 2), 0, 0, kSteady, 0, 0, flat(0, 1), 64, 1, 0, 0};

// The tests run in rising order and the first match wins, so each bound only has to exclude the
// kinds above it. Kind 47 fails every test up to 46 and stops at the one for 50, giving kWreck.
// The last line splits the rest: 59 and 60 are dust, 61 to 63 smoke.
const Family& familyOf(int kind) {
  if (kind < 10) return kDust;
  if (kind < 20) return kSmokePuff;
  if (kind < 25) return kSparks;
  if (kind < 30) return kFlash;
  if (kind < 40) return kTrail;
  if (kind < 46) return kFire;
  if (kind < 50) return kWreck;
  if (kind == 50) return kColumn;
  if (kind == 51) return kSplash;
  if (kind < 58) return kExplosion;
  if (kind == 58) return kExhaust;
  return kind < 61 ? kDust : kSmokePuff;
}

// Writes numbers low byte first at offsets counted from base, the start of one record. It never
// grows the vector, so the whole table must be allocated before the first write.
struct Writer {
  std::vector<uint8_t>& out;
  size_t base;
  void i32(size_t at, int32_t v) {
    // Shifting the value as unsigned gives the two's complement bytes on any host: a gravity of -3
    // is stored as FD FF FF FF.
    for (int k = 0; k < 4; ++k) out[base + at + size_t(k)] = uint8_t(uint32_t(v) >> (8 * k));
  }
  void i16(size_t at, int16_t v) {
    out[base + at] = uint8_t(v & 0xFF);
    out[base + at + 1] = uint8_t(uint16_t(v) >> 8);
  }
  void range(size_t at, const Range& r) { i32(at, r.startMin), i32(at + 4, r.startMax), i32(at + 8, r.endMin), i32(at + 12, r.endMax); }
};

// Bigger kinds within a family: impacts of larger calibres.
Family scaled(Family f, int step) {
  // All four bounds move by the same step, so a range keeps its width: for kind 9 the dust rate
  // 18..26 becomes 27..35 and the speed 6..14 becomes 15..23.
  auto grow = [step](Range r) { return Range{r.startMin + step, r.startMax + step, r.endMin + step, r.endMax + step}; };
  f.rate = grow(f.rate);
  f.speed = grow(f.speed);
  return f;
}

// Fills one record. The offsets are the file's layout, so a new field must take its own free
// offset and leave the others where they are. Bytes that no line here writes keep the zero they
// were allocated with.
void writeKind(std::vector<uint8_t>& out, int kind) {
  const Family& family = familyOf(kind);
  // Only kinds 0 to 9 are scaled, each by its own number, so kind 0 is the plain dust family.
  const Family f = family.lifeMin == 0 && kind < 10 ? scaled(family, kind) : family;
  Writer w{out, size_t(kind) * kRecord};
  w.range(0, f.rate);
  w.i32(16, f.lifeMin), w.i32(20, f.lifeMax);
  w.range(24, f.cone);
  w.range(40, f.firstSprite);
  w.i32(56, f.lastSprite), w.i32(60, f.cycles);
  w.range(64, f.particleLife);
  w.range(80, f.gravity);
  w.range(96, f.speed);
  w.i32(112, f.spreadX), w.i32(116, f.spreadY);
  for (size_t k = 0; k < f.curve.size(); ++k) out[size_t(kind) * kRecord + 120 + k] = f.curve[k];
  w.i32(196, f.followUp), w.i32(200, f.followUpDelay);
  w.range(204, f.drag);
  w.i16(220, f.angleA), w.i16(222, 0), w.i16(224, 0);
  w.i32(228, f.scale);
  w.i32(232, f.child), w.i32(236, f.childInterval);
  w.i32(240, kind >= 52 && kind < 58 ? 1 : 0);  // explosions count in the AI's cells
}

// Drawn size factor by sprite: smoke and dust grow along their groups.
uint16_t spriteSize(int sprite) {
  // Each group starts again from its own base size: smoke runs from 24 to 55, fire from 16 to 31,
  // dust from 16 to 37, flashes and sparks from 8 to 21. Integer division lets neighbouring
  // sprites share a size.
  if (sprite < 64) return uint16_t(24 + sprite / 2);
  if (sprite < 128) return uint16_t(16 + (sprite - 64) / 4);
  if (sprite < 192) return uint16_t(16 + (sprite - 128) / 3);
  if (sprite < 219) return uint16_t(8 + (sprite - 192) / 2);
  return 6;
}

// ---------------------------------------------------------------- the sprite sheet


constexpr int kSheet = kDemoSheetSide, kTile = 32;

struct Rgb {
  int r, g, b;
};

struct Sheet {
  std::vector<uint8_t> rgba = std::vector<uint8_t>(size_t(kSheet) * kSheet * 4, 0);
  void set(int tile, int x, int y, Rgb c, int alpha) {
    // Sixteen tiles fill a row of the sheet: tile 219 is column 11 of row 13, so its top left
    // pixel is (352, 416). x and y must stay within 0..31, or the pixel lands in another tile.
    const int px = (tile % 16) * kTile + x, py = (tile / 16) * kTile + y;
    uint8_t* p = &rgba[(size_t(py) * kSheet + px) * 4];
    p[0] = uint8_t(c.r), p[1] = uint8_t(c.g), p[2] = uint8_t(c.b), p[3] = uint8_t(std::clamp(alpha, 0, 255));
  }
};

// A disc of radius r whose alpha falls from `peak` at the centre to 0 at the edge.
void radial(Sheet& s, int tile, double radius, Rgb c, int peak, double power) {
  for (int y = 0; y < kTile; ++y)
    for (int x = 0; x < kTile; ++x) {
      // The half pixel measures from pixel centres, which keeps the disc symmetrical about the
      // middle of an even-sized tile.
      const double d = std::hypot(x + 0.5 - kTile / 2.0, y + 0.5 - kTile / 2.0) / radius;
      // Pixels outside the disc are written too, with alpha 0, so a call replaces the whole tile.
      // The test also keeps a negative base away from pow. A low power holds the alpha up until
      // close to the edge, a high one fades it early.
      s.set(tile, x, y, c, d >= 1 ? 0 : int(peak * std::pow(1 - d, power)));
    }
}

Rgb mix(Rgb a, Rgb b, double t) {
  return {int(a.r + (b.r - a.r) * t), int(a.g + (b.g - a.g) * t), int(a.b + (b.b - a.b) * t)};
}

}  // namespace

std::vector<uint8_t> makeDemoEffects() {
  // 64 records of 256 bytes and 256 sizes of 2 bytes make 16896 bytes.
  std::vector<uint8_t> out(size_t(kKinds) * kRecord + 512, 0);
  for (int kind = 0; kind < kKinds; ++kind) writeKind(out, kind);
  for (int s = 0; s < 256; ++s) {
    const uint16_t v = spriteSize(s);
    out[size_t(kKinds) * kRecord + 2 * size_t(s)] = uint8_t(v & 0xFF);
    out[size_t(kKinds) * kRecord + 2 * size_t(s) + 1] = uint8_t(v >> 8);
  }
  return out;
}

std::vector<uint8_t> makeDemoParticleSheet() {
  Sheet s;
  // Dividing by 63 lets the last tile of the group reach the second colour exactly, while the
  // radius grows from 4 to about 15.8 and so stays inside the 16 pixels of half a tile.
  for (int j = 0; j < 64; ++j) radial(s, j, 4 + j * 12.0 / 64, mix({90, 90, 90}, {200, 200, 196}, j / 63.0), 200, 1.2);
  for (int j = 0; j < 64; ++j) radial(s, 64 + j, 3 + j * 13.0 / 64, mix({255, 240, 120}, {200, 60, 10}, j / 63.0), 255, 0.8);
  for (int j = 0; j < 64; ++j) radial(s, 128 + j, 4 + j * 12.0 / 64, mix({150, 120, 80}, {190, 170, 130}, j / 63.0), 170, 1.5);
  for (int j = 192; j < 219; ++j) radial(s, j, 2 + (j - 192) * 0.5, {255, 250, 220}, 255, 0.6);
  // Covers 219, 224 and 240 as well; the drawings below replace those three, so they must come
  // after this loop.
  for (int j = 219; j < 256; ++j) radial(s, j, 1.5 + (j % 4), {70, 60, 50}, 255, 0.3);
  // The rain streak: a thin slanting line.
  for (int y = 0; y < kTile; ++y)
    for (int x = 0; x < kTile; ++x) s.set(219, x, y, {170, 180, 200}, 0);
  // Division rounds towards zero, so the streak steps only twice: x is 15 for rows 4 to 8, 16 for
  // rows 9 to 23 and 17 for rows 24 to 27.
  for (int y = 4; y < 28; ++y) s.set(219, 16 + (y - 16) / 8, y, {170, 180, 200}, 150);
  radial(s, 224, 3, {250, 250, 255}, 255, 0.7);   // snow
  radial(s, 240, 15, {60, 45, 30}, 230, 0.5);     // crater
  return s.rgba;
}

bool writeDemoEffects(const std::string& path) {
  const std::vector<uint8_t> out = makeDemoEffects();
  FILE* f = std::fopen(path.c_str(), "wb");
  bool written = f && std::fwrite(out.data(), 1, out.size(), f) == out.size();
  // Buffered bytes may reach the disk only on closing, so a failed fclose counts as a failed
  // write. It stands first in the condition so that the file is closed even after a short write.
  if (f) written = std::fclose(f) == 0 && written;
  return written;
}

bool writeDemoParticleSheet(const std::string& path) {
  const std::vector<uint8_t> rgba = makeDemoParticleSheet();
  return vxSaveTga(path.c_str(), rgba.data(), kDemoSheetSide, kDemoSheetSide) != 0;
}
