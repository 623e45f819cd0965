// Builds .chr font files in memory for the font tests and the fuzz seeds.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace fonttest {

struct GlyphSpec {
  int32_t width, height;
  uint8_t b, g, r, a;  // every pixel of the glyph
};

inline void put32(std::string& s, uint32_t v) {
  for (int i = 0; i < 4; ++i) s.push_back(static_cast<char>(v >> (8 * i)));
}

inline std::string chrFile(const std::vector<GlyphSpec>& glyphs) {
  std::string s;
  put32(s, static_cast<uint32_t>(glyphs.size()));
  for (const GlyphSpec& g : glyphs) {
    put32(s, static_cast<uint32_t>(g.width));
    put32(s, static_cast<uint32_t>(g.height));
  }
  for (const GlyphSpec& g : glyphs)
    for (int i = 0; i < g.width * g.height; ++i) s += {char(g.b), char(g.g), char(g.r), char(g.a)};
  return s;
}

// n glyphs of w x h, opaque white.
inline std::string uniformFont(int n, int w, int h) {
  return chrFile(std::vector<GlyphSpec>(n, GlyphSpec{w, h, 255, 255, 255, 255}));
}

}  // namespace fonttest
