#include "InfantrySpriteWriter.h"

#include <algorithm>

namespace {

using namespace infantrysprites;

// Palette entries.
constexpr uint8_t kClear = 0, kGerman = 1, kUs = 2, kSkin = 3, kDark = 4, kWeapon = 5;

// What each pose table shows: side (0 German), figure height in pixels, a
// weapon held out, lying down.
struct Figure {
  int side, height;
  bool weapon, lying;
};
constexpr Figure kFigures[kTables] = {
    {0, 44, false, false}, {1, 44, false, false},  // run
    {0, 32, false, false}, {1, 32, false, false},  // kneel
    {0, 26, false, false}, {1, 26, false, false},  // crouch
    {0, 30, true, false},  {1, 30, true, false},   // aim
    {0, 20, true, false},  {0, 30, true, false},   // MG42, anti-tank
    {1, 20, true, false},  {1, 30, true, false},  {1, 30, true, false},  // Browning, bazooka, BAR
    {0, 8, false, true},   {0, 8, false, true},   {1, 8, false, true},  {1, 8, false, true},  // dead
};

void fill(std::vector<uint8_t>& t, int x0, int y0, int x1, int y1, uint8_t c) {
  for (int y = std::max(y0, 0); y <= std::min(y1, kHeight - 1); ++y)
    for (int x = std::max(x0, 0); x <= std::min(x1, kWidth - 1); ++x) t[size_t(y) * kWidth + size_t(x)] = c;
}

// Rows run top to bottom; the figure stands on the bottom row.
std::vector<uint8_t> sprite(const Figure& f, int view) {
  std::vector<uint8_t> t(size_t(kWidth) * kHeight, kClear);
  const uint8_t cloth = f.side == 0 ? kGerman : kUs;
  const int bottom = kHeight - 1;
  if (f.lying) {
    fill(t, 1, bottom - 4, 14, bottom, cloth);
    fill(t, 12, bottom - 5, 15, bottom - 2, kSkin);
    return t;
  }
  const int half = view == 0 || view == 4 ? 4 : 2;  // broad from the front and back
  const int top = bottom - f.height + 1;
  fill(t, 8 - half, top + 6, 7 + half, bottom - f.height / 3, cloth);   // body
  fill(t, 8 - half, bottom - f.height / 3 + 1, 7 + half, bottom, kDark);  // legs
  fill(t, 6, top, 9, top + 5, view == 4 ? kDark : kSkin);                // head
  if (f.weapon) fill(t, view == 0 ? 7 : 8, top + 8, view == 0 ? 8 : 15, top + 9, kWeapon);
  return t;
}

}  // namespace

TextureLibWriter makeDemoInfantrySprites() {
  TextureLibWriter w;
  const uint8_t colours[6][3] = {{0, 0, 0}, {90, 100, 90}, {110, 100, 60}, {210, 170, 130}, {40, 35, 30},
                                 {20, 20, 20}};
  for (int i = 0; i < 256; ++i) {
    const auto& c = colours[i < 6 ? i : 0];
    w.setColour(i, c[0], c[1], c[2]);
  }
  for (int table = 0; table < kTables; ++table)
    for (int view = 0; view < kViews; ++view)
      w.add(table * kViews + view, kType, 0, kWidth, kHeight, sprite(kFigures[table], view));
  return w;
}
