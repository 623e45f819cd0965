// Writes texture libraries: the .tlb index and its 256 x 4096 8-bit "_8.BMP"
// bitmap, with generated textures (grass, road, stone, camouflage, wood,
// tracks and the wreck material).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class TextureLibWriter {
 public:
  struct Texture {
    uint32_t id;  // index | variant << 12 | type << 16
    int width, height;
    int x, y;  // placement in units of 16 texels
    std::vector<uint8_t> texels;  // rows top to bottom
  };

  TextureLibWriter();
  // Places the texture below the previous ones; width and height multiples of 16.
  void add(int index, int type, int variant, int width, int height, std::vector<uint8_t> texels);
  void setColour(int i, uint8_t r, uint8_t g, uint8_t b) { palette_[i] = {r, g, b}; }

  std::vector<uint8_t> indexBytes() const;
  std::vector<uint8_t> bitmapBytes() const;
  // indexPath ends in ".tlb"; the bitmap goes beside it with "_8.BMP" in its place.
  bool write(const std::string& indexPath) const;
  const std::vector<Texture>& textures() const { return textures_; }

 private:
  struct Rgb {
    uint8_t r, g, b;
  };
  std::vector<Texture> textures_;
  Rgb palette_[256];
  int nextRow_ = 0;  // in units of 16 texels
};

namespace demotex {
constexpr int kGrass = 0, kRoad = 1, kStone = 2, kCamouflage = 3, kWood = 4, kTracks = 5, kWreck = 6, kStoneDark = 7;
constexpr int kTracksType = 16, kTracksFrames = 4;
constexpr int kWreckType = 15;  // material 42
}  // namespace demotex

TextureLibWriter makeDemoTextureLib();
