// Texture levels and the landscape's one 256-colour palette: a median cut
// over a 15-bit colour histogram of the 24-bit texture atlas and its half and
// quarter levels.
#pragma once

#include <cstdint>
#include <vector>

namespace land {

struct MedianCut {
  std::vector<int32_t> histogram = std::vector<int32_t>(32768, 0);  // after the cut: palette index per key
  std::vector<uint8_t> rgb32, rgb16;  // the half and quarter levels (24 bits)
  uint8_t palette[256][4] = {};       // blue, green, red, 0
  int boxes = 0;
};

inline int ColourKey(uint8_t blue, uint8_t green, uint8_t red) { return (blue >> 3) << 10 | (green >> 3) << 5 | (red >> 3); }

// atlas: 24 bits (blue, green, red), width pixels by height rows, top first.
void CalcMedianPalette(const uint8_t* atlas, int width, int height, MedianCut& cut);
// One palette index per pixel of the three levels; frees the smaller levels.
void MapToPalette(const uint8_t* atlas, std::vector<uint8_t>& level64, std::vector<uint8_t>& level32,
                  std::vector<uint8_t>& level16, int width, int height, MedianCut& cut);

}  // namespace land
