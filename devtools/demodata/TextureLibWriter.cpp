/*
 * Builds a texture library in memory and serialises it as an index and an 8-bit bitmap that share
 * one placement. Textures are added first, each taking the next free rows of a single column; the
 * two byte builders then read the same list, so an index entry's position matches where its texels
 * land. The demo builder at the end fills the palette and adds generated patterns whose texel
 * values select its colour ramps.
 */
#include "TextureLibWriter.h"

#include <fstream>

#include "engine/scape/vxscape.h"

namespace {

// Stores v little-endian over existing bytes, so the buffer must already reach at + 4.
void put32(std::vector<uint8_t>& out, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) out[at + i] = static_cast<uint8_t>(v >> (8 * i));
}

// A failed open leaves the stream failed and the write does nothing, so the one test at the end
// covers both.
bool writeFile(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::ofstream file(path, std::ios::binary);
  file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(file);
}

// A small deterministic noise source, so the demo data is the same on every build.
struct Noise {
  uint32_t state;
  int next(int range) {
    state = state * 1103515245u + 12345u;
    // The high half is used because the low bits of such a generator repeat quickly; range must be
    // above zero.
    return static_cast<int>((state >> 16) % static_cast<uint32_t>(range));
  }
};

std::vector<uint8_t> pattern(int w, int h, uint32_t seed, uint8_t base, int spread, int stripes = 0) {
  Noise noise{seed};
  std::vector<uint8_t> t(size_t(w) * h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      int v = base + noise.next(spread);
      // Every second band of rows is lifted by spread: base 64, spread 8 and stripes 8 give 64-71
      // in rows 0-7 and 72-79 in rows 8-15.
      if (stripes && (y / stripes) % 2) v += spread;
      t[size_t(y) * w + x] = static_cast<uint8_t>(v);
    }
  return t;
}

}  // namespace

TextureLibWriter::TextureLibWriter() {
  for (int i = 0; i < 256; ++i) palette_[i] = {uint8_t(i), uint8_t(i), uint8_t(i)};
}

void TextureLibWriter::add(int index, int type, int variant, int width, int height, std::vector<uint8_t> texels) {
  Texture t;
  // Each part is masked to its field: index 5, variant 3 and type 16 give 0x103005.
  t.id = static_cast<uint32_t>(index & 0xFFF) | static_cast<uint32_t>(variant & 0xF) << 12 |
         static_cast<uint32_t>(type & 0x3F) << 16;
  t.width = width;
  t.height = height;
  t.x = 0;
  t.y = nextRow_;
  t.texels = std::move(texels);
  // Pads short input with zeros and cuts long input, so bitmapBytes can copy height full rows.
  t.texels.resize(size_t(width) * height);
  nextRow_ += height / 16;
  textures_.push_back(std::move(t));
}

std::vector<uint8_t> TextureLibWriter::indexBytes() const {
  std::vector<uint8_t> out(kTextureLibHeader + size_t{kTextureLibEntrySize} * textures_.size(), 0);
  put32(out, 4, static_cast<uint32_t>(textures_.size()));
  for (int i = 0; i < 256; ++i) out[8 + 2048 + i] = static_cast<uint8_t>(i / 8);  // shade map
  for (size_t i = 0; i < textures_.size(); ++i) {
    const size_t at = kTextureLibHeader + kTextureLibEntrySize * i;
    const Texture& t = textures_[i];
    put32(out, at, t.id);
    put32(out, at + 92, uint32_t(t.width));
    put32(out, at + 96, uint32_t(t.height));
    put32(out, at + 100, uint32_t(t.x));
    put32(out, at + 104, uint32_t(t.y));
  }
  return out;
}

std::vector<uint8_t> TextureLibWriter::bitmapBytes() const {
  const size_t pixels = size_t{kTextureBitmapWidth} * kTextureBitmapHeight;
  // The zero fill also supplies the header fields not set below, among them compression (none) and
  // each palette entry's fourth byte.
  std::vector<uint8_t> out(kTextureBitmapPixels + pixels, 0);
  out[0] = 'B';
  out[1] = 'M';
  put32(out, 2, static_cast<uint32_t>(out.size()));
  put32(out, 10, kTextureBitmapPixels);
  put32(out, 14, 40);
  put32(out, 18, kTextureBitmapWidth);
  put32(out, 22, kTextureBitmapHeight);
  out[26] = 1;
  out[28] = 8;
  put32(out, 34, static_cast<uint32_t>(pixels));
  put32(out, 46, 256);
  for (int i = 0; i < 256; ++i) {
    out[54 + 4 * i] = palette_[i].b;
    out[55 + 4 * i] = palette_[i].g;
    out[56 + 4 * i] = palette_[i].r;
  }
  for (const Texture& t : textures_)
    for (int r = 0; r < t.height; ++r) {
      // A positive BMP height means the last row is stored first: with 4096 rows, the top row of a
      // texture at y = 4 goes to stored row 4031.
      const size_t stored = size_t(kTextureBitmapHeight - 1 - (16 * t.y + r));  // bottom-up
      std::copy_n(t.texels.begin() + ptrdiff_t(r) * t.width, t.width,
                  out.begin() + ptrdiff_t(kTextureBitmapPixels + stored * kTextureBitmapWidth + 16 * t.x));
    }
  return out;
}

bool TextureLibWriter::write(const std::string& indexPath) const {
  if (indexPath.size() < 4) return false;
  // Drops the last four characters whatever they are, so "a.tlb" gives "a_8.BMP".
  const std::string bitmap = indexPath.substr(0, indexPath.size() - 4) + "_8.BMP";
  return writeFile(indexPath, indexBytes()) && writeFile(bitmap, bitmapBytes());
}

TextureLibWriter makeDemoTextureLib() {
  using namespace demotex;
  TextureLibWriter w;
  // Palette: 16 ramps of 16 shades (greens, greys, browns, ...).
  const uint8_t ramps[16][3] = {{0, 0, 0},     {60, 110, 40}, {120, 100, 70}, {128, 128, 128}, {80, 90, 50},
                                {140, 90, 50},  {40, 40, 40},  {200, 60, 40},  {70, 70, 90},    {150, 140, 110},
                                {30, 80, 30},   {90, 60, 30},  {180, 180, 170}, {50, 60, 40},   {100, 100, 60},
                                {220, 200, 150}};
  for (int i = 0; i < 256; ++i) {
    const auto& c = ramps[i / 16];
    // Shades run from 8/23 to the full ramp colour: entry 16 is (20, 38, 13), entry 31 is (60,
    // 110, 40).
    const int shade = 8 + i % 16;
    w.setColour(i, uint8_t(c[0] * shade / 23), uint8_t(c[1] * shade / 23), uint8_t(c[2] * shade / 23));
  }
  // Each base is a multiple of 16 and the values stay within 16 shades, so a texture keeps to one
  // ramp.
  w.add(kGrass, 1, 0, 64, 64, pattern(64, 64, 1, 16, 16));
  w.add(kRoad, 2, 0, 64, 64, pattern(64, 64, 2, 32, 12));
  w.add(kStone, 3, 0, 32, 32, pattern(32, 32, 3, 48, 16));
  w.add(kCamouflage, 4, 0, 64, 64, pattern(64, 64, 4, 64, 8, 8));
  w.add(kWood, 5, 0, 32, 64, pattern(32, 64, 5, 80, 8, 4));
  // The variant field carries the last frame number, 3, for the four track frames.
  w.add(kTracks, kTracksType, kTracksFrames - 1, 16, 32, pattern(16, 32, 6, 96, 4, 2));
  w.add(kWreck, kWreckType, 0, 32, 32, pattern(32, 32, 7, 96, 6));
  w.add(kStoneDark, 3, 2, 32, 32, pattern(32, 32, 8, 112, 16));
  return w;
}
