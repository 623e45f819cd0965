// Writes the demo's damage pictures: 8-bit bitmaps whose pixel values are
// the tank damage model's component numbers (0..32). Three plan views side
// by side (lower hull, upper hull, turret), each a third of the width; x runs
// from the left hull side to the right, rows from the rear to the front.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace damagepic {
constexpr int kWidth = 36;   // a multiple of 12: three views, rows without padding
constexpr int kHeight = 24;
constexpr int kColours = 33;  // one palette entry per component
}  // namespace damagepic

// The component layout of a medium tank, row 0 (the rear) first.
std::vector<uint8_t> makeDemoDamagePicture();
// The bitmap file of a picture: rows in the order given, colour count set.
std::vector<uint8_t> damagePictureFile(const std::vector<uint8_t>& pixels, int width, int height);
// Every damage picture the demo's unit models name, into `folder`.
bool writeDemoDamagePictures(const std::string& folder);
