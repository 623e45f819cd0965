// Writes the demo install's five .chr fonts into a MISC folder:
//   makefonts <MISC folder> [font folder]
// The two text sizes of DejaVu Sans Mono and one of DejaVu Sans, rendered
// with FreeType (224 glyphs, Windows-1252 32..255, white with coverage as
// alpha), and two sheets drawn here: the dialog frame's tiles and the map
// panel's notepad sheet.
#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

namespace {

// The fields stand in the order writeChr stores them: blue, green, red, alpha. The zero defaults
// make a new pixel fully transparent, which blank glyphs and uncovered parts of a cell rely on.
struct Pixel {
  uint8_t b = 0, g = 0, r = 0, a = 0;
};

// One glyph as rows of pixels, top row first and unpadded, so pixel (x, y) sits at y * width + x.
// at() checks no bounds: x must be in 0..width-1 and y in 0..height-1, which is why renderTextFont
// clips before calling it.
struct GlyphImage {
  int width = 0, height = 0;
  std::vector<Pixel> px;
  GlyphImage(int w, int h) : width(w), height(h), px(size_t(w) * h) {}
  Pixel& at(int x, int y) { return px[size_t(y) * width + x]; }
};

// Emits the lowest byte first whatever the host's byte order: 224 becomes E0 00 00 00.
void put32(std::string& s, uint32_t v) {
  for (int i = 0; i < 4; ++i) s.push_back(static_cast<char>(v >> (8 * i)));
}

// Lays the file out as the glyph count, a width and height pair for each glyph, then the pixels.
// With 224 glyphs the pixels start at byte 4 + 224 * 8 = 1796. No offsets are stored, so both
// loops must go through the glyphs in the same order.
bool writeChr(const std::string& path, const std::vector<GlyphImage>& glyphs) {
  std::string s;
  put32(s, static_cast<uint32_t>(glyphs.size()));
  for (const GlyphImage& g : glyphs) {
    put32(s, static_cast<uint32_t>(g.width));
    put32(s, static_cast<uint32_t>(g.height));
  }
  for (const GlyphImage& g : glyphs)
    for (const Pixel& p : g.px) s += {char(p.b), char(p.g), char(p.r), char(p.a)};
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  const bool ok = std::fwrite(s.data(), 1, s.size(), f) == s.size();
  // fclose comes first so that the file is closed even after a short write; its result counts
  // because buffered bytes may fail only when they are flushed there.
  return std::fclose(f) == 0 && ok;
}

// Windows-1252 0x80..0x9F; 0 where the code page has no character.
constexpr uint32_t kCp1252High[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

// Outside 0x80..0x9F the code page matches Unicode and the code passes through: 0xE4 stays U+00E4,
// while 0x80 becomes U+20AC. A gap such as 0x81 gives 0, which renderTextFont treats as a missing
// glyph.
uint32_t unicodeOf(int c) { return c >= 0x80 && c < 0xA0 ? kCp1252High[c - 0x80] : uint32_t(c); }

// 224 glyphs of one cell height; each glyph is its advance plus the one
// column it shares with the next.
bool renderTextFont(FT_Library lib, const std::string& file, int pixels, std::vector<GlyphImage>& out) {
  FT_Face face;
  if (FT_New_Face(lib, file.c_str(), 0, &face)) return false;
  FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(pixels));
  // FreeType gives these metrics in 1/64 pixel, hence the shift by 6. The ascender is the
  // baseline's distance from the top of the cell; the descender is negative below the baseline, so
  // subtracting it adds that depth to the height.
  const int ascender = static_cast<int>(face->size->metrics.ascender >> 6);
  const int height = std::max<int>(1, static_cast<int>((face->size->metrics.ascender - face->size->metrics.descender) >> 6));
  // Each code adds exactly one entry, so in a vector that starts empty a character's index is its
  // code minus 32: 'A' (65) is glyph 33.
  for (int c = 32; c < 256; ++c) {
    const uint32_t u = unicodeOf(c);
    const FT_UInt index = u ? FT_Get_Char_Index(face, u) : 0;
    if (!index || FT_Load_Glyph(face, index, FT_LOAD_RENDER | FT_LOAD_TARGET_NORMAL)) {
      // A gap in the code page, a character the face lacks or a failed render still takes its
      // place with a transparent cell, or later characters would shift to wrong indexes. At 11
      // pixels the blank is 5 wide.
      out.emplace_back(std::max(2, pixels / 2), height);
      continue;
    }
    const FT_GlyphSlot slot = face->glyph;
    const int advance = std::max(1, static_cast<int>(slot->advance.x >> 6));
    GlyphImage g(advance + 1, height);
    const FT_Bitmap& bm = slot->bitmap;
    for (unsigned row = 0; row < bm.rows; ++row)
      for (unsigned col = 0; col < bm.width; ++col) {
        // bitmap_left and bitmap_top are relative to the pen and the baseline: with an ascender of
        // 10 and a bitmap_top of 7, the first row lands at y 3. Parts that fall outside the cell,
        // such as a negative left bearing, are dropped by the next line.
        const int x = slot->bitmap_left + int(col), y = ascender - slot->bitmap_top + int(row);
        if (x < 0 || y < 0 || x >= g.width || y >= g.height) continue;
        // pitch, not width, is the step between rows, as rows may be padded.
        const uint8_t a = bm.buffer[row * bm.pitch + col];
        Pixel& p = g.at(x, y);
        // Within one glyph a cell pixel is hit at most once, so this test only skips zero
        // coverage; those pixels stay transparent black instead of becoming transparent white.
        if (a > p.a) p = {255, 255, 255, a};
      }
    out.push_back(std::move(g));
  }
  FT_Done_Face(face);
  return true;
}

// ---------------------------------------------------------------- tiles

struct Rgba {
  uint8_t r, g, b, a;
};
Pixel pix(Rgba c) { return {c.b, c.g, c.r, c.a}; }

GlyphImage tile(int w, int h, const std::function<Rgba(int x, int y)>& paint) {
  GlyphImage g(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) g.at(x, y) = pix(paint(x, y));
  return g;
}

// A triangle arrow in a square, pointing up (dir 0), down (1) or right (2).
GlyphImage arrowTile(int size, int dir, Rgba ground, Rgba ink) {
  // Size 12 gives m = 6 and d = 3: the up arrow fills y 3..9, and its half-width (y - 3) / 2 grows
  // from 0 at the tip to 3 at the base. The down arrow mirrors that and the right one swaps the
  // axes. Any other dir gives plain ground.
  return tile(size, size, [=](int x, int y) {
    const int m = size / 2, d = size / 4;
    bool in = false;
    if (dir == 0) in = y >= d && y <= size - d && std::abs(x - m) <= (y - d) / 2;
    if (dir == 1) in = y >= d && y <= size - d && std::abs(x - m) <= (size - d - y) / 2;
    if (dir == 2) in = x >= d && x <= size - d && std::abs(y - m) <= (size - d - x) / 2;
    return in ? ink : ground;
  });
}

// Frame tiles 0..12: 0 top-left, 1 top edge, 2 top-right (up arrow), 3 its
// highlight, 4 left edge, 5 fill, 6 right edge, 7 bottom-right (down arrow),
// 8 its highlight, 9 bottom-left, 10 bottom edge, 11 the size grip, 12 the
// sub-menu arrow.
std::vector<GlyphImage> frameTiles(Rgba border, Rgba title, Rgba fill, Rgba arrowGround, Rgba hover, Rgba ink) {
  const int edge = 4, bar = 12, column = 12;
  // The four flags choose which sides get a one-pixel border line, so a tile has none where it
  // meets its neighbour: the top-left tile has left and top only.
  auto framed = [&](int w, int h, bool left, bool top, bool right, bool bottom, Rgba inside) {
    return tile(w, h, [=](int x, int y) {
      const bool line = (left && x == 0) || (top && y == 0) || (right && x == w - 1) || (bottom && y == h - 1);
      return line ? border : inside;
    });
  };
  std::vector<GlyphImage> t;
  t.push_back(framed(edge, bar, true, true, false, false, title));          // 0
  t.push_back(framed(8, bar, false, true, false, false, title));            // 1
  t.push_back(arrowTile(column, 0, arrowGround, ink));                      // 2
  t.push_back(arrowTile(column, 0, hover, ink));                            // 3
  t.push_back(framed(edge, 8, true, false, false, false, fill));            // 4
  t.push_back(tile(8, 8, [=](int, int) { return fill; }));                  // 5
  t.push_back(framed(column, 8, false, false, true, false, arrowGround));   // 6
  t.push_back(arrowTile(column, 1, arrowGround, ink));                      // 7
  t.push_back(arrowTile(column, 1, hover, ink));                            // 8
  t.push_back(framed(edge, edge, true, false, false, true, fill));          // 9
  t.push_back(framed(8, edge, false, false, false, true, fill));            // 10
  t.push_back(tile(column, column, [=](int x, int y) { return (x + y) % 4 == 0 ? ink : arrowGround; }));  // 11
  t.push_back(arrowTile(8, 2, Rgba{0, 0, 0, 0}, ink));                      // 12
  return t;
}


// The map screen's panel sheet, glyphs 0..37 as the map step places them:
// 0 the panel behind everything, 1 a page tab, 2..5 the scroll arrows
// (right, left, down, up) and 10..13 lit, 6/7 a button off and on and
// 14/15 lit, 8/9 zoom out and in and 16/17 lit, 18, 25, 36 decorations,
// 19..22 the wide and normal switch, 23/24 recon report, 26/27 centre,
// 28..35 the grid, areas, recon and picture toggles (each off, lit), 37 the
// frame drawn over the panel round the map window.
std::vector<GlyphImage> mapPanelSheet() {
  const Rgba panel{62, 66, 48, 255}, paper{44, 52, 40, 255}, edge{150, 140, 96, 255}, dark{24, 26, 20, 255};
  const Rgba ground{96, 100, 70, 255}, lit{170, 150, 70, 255}, ink{235, 230, 200, 255}, none{0, 0, 0, 0};
  auto inRect = [](int x, int y, int l, int t, int r, int b) { return x >= l && x < r && y >= t && y < b; };
  // Directions 0 to 2 mean the same as in arrowTile and 3 is left, but the tile need not be
  // square. For 20 x 14, d = 14 / 4 = 3 and the centre is (10, 7): the right arrow spans x 7..13
  // with a half-height falling from 4 to 1. The + 1 keeps the tip three pixels thick.
  auto arrow = [&](int w, int h, int dir, bool on) {
    return tile(w, h, [=](int x, int y) {
      if (x == 0 || y == 0 || x == w - 1 || y == h - 1) return edge;
      const int mx = w / 2, my = h / 2, d = std::min(w, h) / 4;
      bool in = false;
      if (dir == 0) in = y >= my - d && y <= my + d && std::abs(x - mx) <= (y - (my - d)) / 2 + 1;
      if (dir == 1) in = y >= my - d && y <= my + d && std::abs(x - mx) <= ((my + d) - y) / 2 + 1;
      if (dir == 2) in = x >= mx - d && x <= mx + d && std::abs(y - my) <= ((mx + d) - x) / 2 + 1;
      if (dir == 3) in = x >= mx - d && x <= mx + d && std::abs(y - my) <= (x - (mx - d)) / 2 + 1;
      return in ? ink : (on ? lit : ground);
    });
  };
  // A square button with a symbol drawn by `mark`.
  auto button = [&](int size, bool on, const std::function<bool(int, int)>& mark) {
    // The edge is tested before the mark, so a symbol cannot paint over the border. The on flag
    // changes only the ground, so the plain and lit copies of a symbol line up.
    return tile(size, size, [=](int x, int y) {
      if (x == 0 || y == 0 || x == size - 1 || y == size - 1) return edge;
      return mark(x, y) ? ink : (on ? lit : ground);
    });
  };
  // The marks use fixed pixel coordinates and ignore the button's size, so another size would
  // leave them off centre. The minus, plus and cross are two pixels thick at 7..8, the middle of a
  // 16-pixel button.
  auto noMark = [](int, int) { return false; };
  auto check = [](int x, int y) { return x >= 4 && x <= 10 && y >= 4 && y <= 10; };
  auto minus = [](int x, int y) { return y >= 7 && y <= 8 && x >= 4 && x <= 11; };
  auto plus = [](int x, int y) { return (y >= 7 && y <= 8 && x >= 4 && x <= 11) || (x >= 7 && x <= 8 && y >= 4 && y <= 11); };
  // Draws lines where a coordinate is 3, 7 or 11; the limits cut them to the square from 3 to 11.
  auto grid = [](int x, int y) { return x > 2 && y > 2 && x < 12 && y < 12 && (x % 4 == 3 || y % 4 == 3); };
  auto box = [](int x, int y) { return (x == 4 || x == 10) && y >= 4 && y <= 10 ? true : (y == 4 || y == 10) && x >= 4 && x <= 10; };
  auto dots = [](int x, int y) { return (x - 7) * (x - 7) + (y - 7) * (y - 7) <= 9; };
  auto picture = [](int x, int y) { return y >= 4 && y <= 10 && x >= 3 && x <= 11 && (x + y) % 3 != 0; };
  auto cross = [](int x, int y) { return (x == 7 || y == 7 || x == 8 || y == 8) && x > 2 && y > 2 && x < 13 && y < 13; };
  // A flat diamond: 13 pixels wide at y 7, 7 at y 6 and 8, and one at y 5 and 9.
  auto eye = [](int x, int y) { return std::abs(y - 7) * 3 + std::abs(x - 7) <= 6; };
  auto wide = [](int x, int y) { return y == 7 && x >= 3 && x <= 11; };
  auto narrow = [](int x, int y) { return y == 7 && x >= 5 && x <= 9; };
  // The push order fixes the glyph numbers, so a tile inserted in the middle renumbers all that
  // follow. For 2..9 the lit copy comes eight places later; in 19..24 and 26..35 it directly
  // follows its plain copy.
  std::vector<GlyphImage> t;
  t.push_back(tile(640, 480, [=](int x, int y) {
    if (inRect(x, y, 330, 84, 606, 396)) return paper;
    if (inRect(x, y, 30, 60, 606, 82)) return dark;
    return panel;
  }));                                                                       // 0
  t.push_back(tile(120, 42, [=](int x, int y) {
    const bool border = x == 0 || x == 119 || y == 0 || (x < 3 && y < 3) || (x > 116 && y < 3);
    return border ? edge : ground;
  }));                                                                       // 1
  t.push_back(arrow(20, 14, 2, false));                                      // 2 right
  t.push_back(arrow(20, 14, 3, false));                                      // 3 left
  t.push_back(arrow(13, 23, 1, false));                                      // 4 down
  t.push_back(arrow(13, 23, 0, false));                                      // 5 up
  t.push_back(button(15, false, noMark));                                    // 6
  t.push_back(button(15, false, check));                                     // 7
  t.push_back(button(16, false, minus));                                     // 8 zoom out
  t.push_back(button(16, false, plus));                                      // 9 zoom in
  t.push_back(arrow(20, 14, 2, true));                                       // 10
  t.push_back(arrow(20, 14, 3, true));                                       // 11
  t.push_back(arrow(13, 23, 1, true));                                       // 12
  t.push_back(arrow(13, 23, 0, true));                                       // 13
  t.push_back(button(15, true, noMark));                                     // 14
  t.push_back(button(15, true, check));                                      // 15
  t.push_back(button(16, true, minus));                                      // 16
  t.push_back(button(16, true, plus));                                       // 17
  t.push_back(tile(45, 6, [=](int, int y) { return y % 2 ? edge : dark; }));  // 18
  t.push_back(button(15, false, wide));                                      // 19
  t.push_back(button(15, true, wide));                                       // 20
  t.push_back(button(15, false, narrow));                                    // 21
  t.push_back(button(15, true, narrow));                                     // 22
  t.push_back(button(16, false, eye));                                       // 23 recon report
  t.push_back(button(16, true, eye));                                        // 24
  t.push_back(tile(45, 6, [=](int, int y) { return y % 2 ? edge : dark; }));  // 25
  t.push_back(button(16, false, cross));                                     // 26 centre
  t.push_back(button(16, true, cross));                                      // 27
  t.push_back(button(15, false, grid));                                      // 28
  t.push_back(button(15, true, grid));                                       // 29
  t.push_back(button(15, false, box));                                       // 30 areas
  t.push_back(button(15, true, box));                                        // 31
  t.push_back(button(15, false, dots));                                      // 32 recon layer
  t.push_back(button(15, true, dots));                                       // 33
  t.push_back(button(15, false, picture));                                   // 34 picture
  t.push_back(button(15, true, picture));                                    // 35
  t.push_back(tile(45, 6, [=](int, int y) { return y % 2 ? edge : dark; }));  // 36
  t.push_back(tile(640, 480, [=](int x, int y) {
    // Two upright and two level lines meet at the corners of the rectangle x 39..586, y 86..391.
    // All other pixels have alpha 0, so what lies beneath can show through.
    const bool frame = (x == 39 || x == 586) && y >= 86 && y <= 391;
    const bool rule = (y == 86 || y == 391) && x >= 39 && x <= 586;
    return frame || rule ? edge : none;
  }));                                                                       // 37
  return t;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: makefonts <MISC folder> [font folder]\n");
    return 2;
  }
  const std::string out = std::string(argv[1]) + "/";
  const std::string fonts = argc > 2 ? std::string(argv[2]) + "/" : "/usr/share/fonts/truetype/dejavu/";
  FT_Library lib;
  if (FT_Init_FreeType(&lib)) {
    std::fprintf(stderr, "makefonts: FreeType does not start\n");
    return 1;
  }
  struct TextFont {
    const char* file;
    const char* face;
    int pixels;
  } textFonts[] = {
      {"courier-fonts-10.chr", "DejaVuSansMono.ttf", 10},
      {"courier-fonts-12.chr", "DejaVuSansMono.ttf", 12},
      {"hatten-fonts.chr", "DejaVuSans.ttf", 11},
  };
  int failures = 0;
  for (const TextFont& f : textFonts) {
    std::vector<GlyphImage> glyphs;
    // The || skips writeChr when rendering failed, so a .chr file from an earlier run is left as
    // it was. The loop then goes on, and one run reports each font that failed.
    if (!renderTextFont(lib, fonts + f.face, f.pixels, glyphs) || !writeChr(out + f.file, glyphs)) {
      std::fprintf(stderr, "makefonts: cannot write %s from %s\n", f.file, (fonts + f.face).c_str());
      ++failures;
    }
  }
  // The glyphs are plain copies and the two sheets below are drawn without FreeType, so the
  // library can go here.
  FT_Done_FreeType(lib);

  const std::vector<GlyphImage> dialog =
      frameTiles({40, 44, 36, 255}, {120, 112, 72, 235}, {24, 30, 26, 200}, {64, 70, 52, 235}, {170, 150, 60, 255},
                 {230, 226, 200, 255});
  const std::vector<GlyphImage> notepad = mapPanelSheet();
  if (!writeChr(out + "dialog-titles.chr", dialog)) ++failures;
  if (!writeChr(out + "notepad.chr", notepad)) ++failures;
  if (failures) return 1;
  std::printf("makefonts: five fonts in %s\n", out.c_str());
  return 0;
}
