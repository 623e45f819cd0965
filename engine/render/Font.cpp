/*
 * Loads bitmap fonts into slots and blends their glyphs, as text, frames or single images, into a
 * 16-bit screen buffer. vxLoadFont turns file pixels into colours already scaled by alpha plus
 * 4-bit alphas; the drawing calls find a glyph through vxFontGlyph, cut it in blendCut and mix it
 * in vxBlendGlyph. Text goes through charMap first, while frames name glyph numbers directly. The
 * blend tables must exist before anything shows, and colourFormat must be set before a font is
 * loaded, because the stored pixels keep that layout. The file also draws blended discs and maps
 * characters to key codes and back.
 */
#include "Font.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <new>
#include <string>
#include <vector>

#include "ColourTables.h"
#include "engine/core/EngineLog.h"
#include "platform/Platform.h"

// Each slot owns its Font; a null entry is an empty slot, which draws nothing and measures as
// zero.
Font* fontSlots[kFontSlots] = {};
int32_t charMap[256] = {};
// Indexed by character; each entry is a vxKeyScan result, and vxKeyToChar searches it in reverse.
uint16_t keyTable[256] = {};

namespace {

// .chr font file, little-endian:
//   0        int32 glyph count N
//   4        N x {int32 width, int32 height}
//   4 + 8N   the glyphs' pixels in glyph order, rows top first, 4 bytes a
//            pixel: blue, green, red, alpha
// Glyph i shows character 32 + i.
constexpr int32_t kMaxGlyphs = 4096;
// Also keeps width * height within int32: at most 1,048,576 pixels a glyph.
constexpr int32_t kMaxGlyphSide = 1024;
// Cannot collide with a real key, whose high byte is 0, 1 or 2.
constexpr uint16_t kNoKey = 0xFFFF;

uint32_t le32(const uint8_t* p) { return p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24; }

void refuse(const char* fileName, const std::string& why) {
  vxAddToLog("Error vxLoadFont", (std::string(fileName) + ": " + why).c_str());
}

bool readWholeFile(const char* fileName, std::vector<uint8_t>& out) {
  // Opening at the end lets tellg give the size. If fewer bytes arrive than that, the buffer
  // shrinks to what was read, so parseFont checks against real data. An empty file counts as read
  // and is refused there.
  std::ifstream in(plat::resolvePath(fileName), std::ios::binary | std::ios::ate);
  if (!in) return false;
  const std::streamoff size = in.tellg();
  if (size < 0) return false;
  out.resize(static_cast<size_t>(size));
  in.seekg(0);
  in.read(reinterpret_cast<char*>(out.data()), static_cast<std::streamsize>(out.size()));
  out.resize(static_cast<size_t>(in.gcount()));
  return true;
}

void destroyFont(Font* font) {
  if (!font) return;
  delete[] font->pixelBlock;
  delete[] font->glyphs;
  delete font;
}

// The sizes must be sane and the pixels must all lie inside the file.
Font* parseFont(const std::vector<uint8_t>& file, std::string& why) {
  // The comma expression stores the reason in why and then returns null; vxLoadFont logs that
  // reason.
  if (file.size() < 4) return why = "shorter than its glyph count", nullptr;
  const int32_t count = static_cast<int32_t>(le32(file.data()));
  if (count < 1 || count > kMaxGlyphs) return why = "glyph count out of range", nullptr;
  const size_t sizesEnd = 4 + size_t{8} * count;
  // Has to come before the loop, which reads eight bytes of sizes for each glyph.
  if (sizesEnd > file.size()) return why = "glyph sizes beyond the end of the file", nullptr;
  size_t pixels = 0;
  for (int32_t i = 0; i < count; ++i) {
    const auto w = static_cast<int32_t>(le32(&file[4 + 8 * size_t(i)]));
    const auto h = static_cast<int32_t>(le32(&file[8 + 8 * size_t(i)]));
    if (w < 1 || h < 1 || w > kMaxGlyphSide || h > kMaxGlyphSide)
      return why = "glyph " + std::to_string(i) + " has a bad size", nullptr;
    pixels += size_t(w) * size_t(h);
  }
  // The subtraction cannot wrap, since sizesEnd was already found to lie within the file.
  if (pixels * 4 > file.size() - sizesEnd) return why = "glyph pixels beyond the end of the file", nullptr;

  // One block serves all glyphs, with the 16-bit colours first and the alpha bytes after them: 100
  // pixels take 300 bytes, colours in 0..199 and alphas in 200..299. The glyphs only point into
  // it, so destroyFont frees the block once and never a glyph's own pointers.
  auto* font = new Font{count, new Glyph[count], new uint8_t[pixels * 3]};
  uint16_t* colours = reinterpret_cast<uint16_t*>(font->pixelBlock);
  uint8_t* alphas = font->pixelBlock + pixels * 2;
  const uint8_t* src = file.data() + sizesEnd;
  for (int32_t i = 0; i < count; ++i) {
    Glyph& g = font->glyphs[i];
    g.width = static_cast<int32_t>(le32(&file[4 + 8 * size_t(i)]));
    g.height = static_cast<int32_t>(le32(&file[8 + 8 * size_t(i)]));
    const int32_t n = g.width * g.height;
    g.colours = colours;
    g.alphas = alphas;
    vxConvertGlyphPixels(src, colours, alphas, n);
    src += size_t(n) * 4;
    colours += n;
    alphas += n;
  }
  return font;
}

inline void blendPixel(uint16_t& p, uint8_t a, uint16_t c) {
  // The first table turns the screen pixel into an index part, alpha 0..15 completes it, and the
  // second table gives the background's share. The colour was scaled by alpha beforehand, so a
  // plain addition finishes the blend.
  if (a) p = static_cast<uint16_t>(blendScaleTable[blendSplitTable[p] | a] + c);
}

// The visible part of a glyph placed at (x, y), cut to the buffer's left and
// top, to `right` columns and `bottom` rows, and to maxW x maxH of the glyph.
void blendCut(int32_t pitch, uint16_t* buffer, int32_t x, int32_t y, const Glyph& g, int32_t maxW, int32_t maxH,
              int32_t right, int32_t bottom) {
  const int32_t w = std::min(g.width, maxW), h = std::min(g.height, maxH);
  // Columns c0..c1-1 and rows r0..r1-1 of the glyph survive. A glyph 8 wide at x = -3 starts at c0
  // = 3 and shows five columns.
  const int32_t c0 = std::max(0, -x), r0 = std::max(0, -y);
  // The differences are taken in 64 bits because bottom may be INT32_MAX while y is negative.
  const int32_t c1 = std::min<int64_t>(w, int64_t{right} - x), r1 = std::min<int64_t>(h, int64_t{bottom} - y);
  if (c0 >= c1 || r0 >= r1) return;
  // The offset and the source skip use the full glyph width, as stored rows are never shortened.
  // With 5 of 8 columns visible and a pitch of 640, the skips are 635 and 3.
  const size_t at = size_t(r0) * g.width + c0;
  vxBlendGlyph(buffer + (ptrdiff_t(y) + r0) * pitch + x + c0, pitch - (c1 - c0), g.width - (c1 - c0), g.colours + at,
               g.alphas + at, c1 - c0, r1 - r0);
}

int32_t glyphIndex(unsigned char c) { return charMap[c]; }

// The maps hold from the start, before any font is loaded.
[[maybe_unused]] const bool mapsBuilt = (vxInitCharMap(), vxInitKeyTable(), true);

// What one character takes: its glyph, and 0 width for a glyph the font lacks.
struct CharGlyph {
  const Glyph* glyph;
  int32_t width;
  // One less than the width, so neighbouring characters share a column.
  int32_t advance;
};
CharGlyph charGlyph(int slot, unsigned char c) {
  const Glyph* g = vxFontGlyph(slot, glyphIndex(c));
  return g ? CharGlyph{g, g->width, g->width - 1} : CharGlyph{nullptr, 0, 0};
}

// The text functions take this as the height of every line; it is 0 when the slot is empty.
int32_t glyph0Height(int slot) {
  const Glyph* g = vxFontGlyph(slot, 0);
  return g ? g->height : 0;
}

struct GlyphSize {
  int32_t w = 0, h = 0;
};
GlyphSize sizeOf(int slot, int32_t glyph) {
  const Glyph* g = vxFontGlyph(slot, glyph);
  return g ? GlyphSize{g->width, g->height} : GlyphSize{};
}

// Tiles of one glyph along a line from `from` to `to`, the last one cut.
void tileRow(int32_t pitch, uint16_t* buffer, int slot, int32_t glyph, int32_t from, int32_t to, int32_t y,
             int32_t maxH) {
  const GlyphSize s = sizeOf(slot, glyph);
  // A missing glyph has width 0, and the loop below would never move on.
  if (s.w <= 0) return;
  // Tiles 8 wide from 10 to 30 start at 10, 18 and 26, and the last is cut to 4 columns.
  for (int32_t x = from; x < to; x += s.w) vxDrawGlyphClipped(pitch, buffer, x, y, glyph, slot, to - x, maxH);
}

void tileColumn(int32_t pitch, uint16_t* buffer, int slot, int32_t glyph, int32_t x, int32_t from, int32_t to) {
  const GlyphSize s = sizeOf(slot, glyph);
  if (s.h <= 0) return;
  for (int32_t y = from; y < to; y += s.h) vxDrawGlyphClipped(pitch, buffer, x, y, glyph, slot, s.w, to - y);
}

}  // namespace

// Gives null for a bad slot, an empty slot or a glyph number outside the font. The drawing and
// measuring functions rely on this check instead of repeating it.
const Glyph* vxFontGlyph(int slot, int32_t glyph) {
  if (slot < 0 || slot >= kFontSlots || !fontSlots[slot]) return nullptr;
  const Font* f = fontSlots[slot];
  return glyph >= 0 && glyph < f->count ? &f->glyphs[glyph] : nullptr;
}

extern "C" {

void vxInitCharMap() {
  // Codes below kFontFirstChar share glyph 0 with that character, so a 0 here does not tell them
  // apart.
  for (int c = 0; c < 256; ++c) charMap[c] = c < kFontFirstChar ? 0 : c - kFontFirstChar;
}

uint16_t vxKeyScan(int ch) {
  // The low byte of the result is the key and these bits are its modifiers: 'a' gives 0x41, 'A'
  // gives 0x141 and code 1 gives 0x241.
  constexpr uint16_t kShift = 0x100, kCtrl = 0x200;
  // Punctuation of the US layout: unshifted character, shifted character, key.
  struct Punct {
    char plain, shifted;
    uint8_t vk;
  };
  static constexpr Punct punct[] = {
      {'-', '_', 0xBD}, {'=', '+', 0xBB}, {'[', '{', 0xDB}, {']', '}', 0xDD}, {'\\', '|', 0xDC}, {';', ':', 0xBA},
      {'\'', '"', 0xDE}, {',', '<', 0xBC}, {'.', '>', 0xBE}, {'/', '?', 0xBF}, {'`', '~', 0xC0}};
  // The position is the digit: '!' stands at 1 and gives 0x131.
  static constexpr char shiftedDigits[] = ")!@#$%^&*(";
  if (ch < 0 || ch > 255) return kNoKey;
  if (ch >= 'a' && ch <= 'z') return static_cast<uint16_t>(ch - 'a' + 'A');
  if (ch >= 'A' && ch <= 'Z') return static_cast<uint16_t>(kShift | ch);
  if (ch >= '0' && ch <= '9') return static_cast<uint16_t>(ch);
  // Codes 1..26 count as Ctrl with a letter, except 8, 9 and 13, which have keys of their own in
  // the switch.
  if (ch >= 1 && ch <= 26 && ch != 8 && ch != 9 && ch != 13) return static_cast<uint16_t>(kCtrl | (ch - 1 + 'A'));
  switch (ch) {
    case ' ': return 0x20;
    case 8: return 0x08;
    case 9: return 0x09;
    case 13: return 0x0D;
    case 27: return 0x1B;
    default: break;
  }
  // Stopping at ten leaves out the string's closing zero, so character 0 finds no key.
  for (int d = 0; d < 10; ++d)
    if (shiftedDigits[d] == ch) return static_cast<uint16_t>(kShift | ('0' + d));
  for (const Punct& p : punct) {
    if (p.plain == ch) return p.vk;
    if (p.shifted == ch) return static_cast<uint16_t>(kShift | p.vk);
  }
  return kNoKey;
}

void vxInitKeyTable() {
  for (int c = 0; c < 256; ++c) keyTable[c] = vxKeyScan(c);
}

// Scales each channel by alpha so that blending only has to add it: red 200 at alpha 128 becomes
// 100. The layout is the colourFormat of this moment; after a format change, fonts have to be
// loaded again.
void vxConvertGlyphPixels(const uint8_t* filePixels, uint16_t* colours, uint8_t* alphas, int32_t count) {
  const ColourFormat& f = colourFormat;
  for (int32_t i = 0; i < count; ++i) {
    const uint8_t* p = filePixels + size_t(i) * 4;
    const uint32_t a = p[3];
    auto premultiply = [a](uint32_t c) { return std::min(c * a / 255, a); };
    const uint32_t r = premultiply(p[2]), g = premultiply(p[1]), b = premultiply(p[0]);
    colours[i] = static_cast<uint16_t>((r >> f.redRight) << f.redLeft | (g >> f.greenRight) << f.greenLeft |
                                       (b >> f.blueRight) << f.blueLeft);
    // Sixteen alpha levels remain. A file alpha below 16 becomes 0, and blendPixel then leaves the
    // screen pixel alone.
    alphas[i] = static_cast<uint8_t>(a >> 4);
  }
}

int vxLoadFont(int slot, const char* fileName) {
  // The maps are rebuilt before any check, so even a failed load resets them.
  vxInitCharMap();
  vxInitKeyTable();
  if (slot < 0 || slot >= kFontSlots || !fileName) return 1;
  std::vector<uint8_t> file;
  if (!readWholeFile(fileName, file)) return 1;
  std::string why;
  Font* font = parseFont(file, why);
  if (!font) {
    refuse(fileName, why);
    return 1;
  }
  // The old font goes only once the new one has parsed, so a failed load leaves the slot as it
  // was.
  vxFreeFont(slot);
  fontSlots[slot] = font;
  return 0;
}

void vxFreeFont(int slot) {
  if (slot < 0 || slot >= kFontSlots) return;
  destroyFont(fontSlots[slot]);
  fontSlots[slot] = nullptr;
}

// Does no clipping of its own. The skips are pixels added after each row's width, not whole
// pitches, and srcSkip moves colours and alphas together because they run in parallel.
void vxBlendGlyph(uint16_t* dst, int32_t dstSkip, int32_t srcSkip, const uint16_t* colours, const uint8_t* alphas,
                  int32_t width, int32_t height) {
  if (!blendSplitTable || !blendScaleTable) return;  // nothing blends before the tables exist
  for (int32_t r = 0; r < height; ++r) {
    for (int32_t k = 0; k < width; ++k) blendPixel(*dst++, *alphas++, *colours++);
    dst += dstSkip;
    colours += srcSkip;
    alphas += srcSkip;
  }
}

// Cuts at the left, top and right but has no lower limit, so the caller must keep the glyph above
// the end of the buffer.
void vxDrawGlyph(int32_t pitch, uint16_t* buffer, int32_t x, int32_t y, int32_t glyph, int slot) {
  if (const Glyph* g = vxFontGlyph(slot, glyph)) blendCut(pitch, buffer, x, y, *g, INT32_MAX, INT32_MAX, pitch, INT32_MAX);
}

void vxDrawGlyphClipped(int32_t pitch, uint16_t* buffer, int32_t x, int32_t y, int32_t glyph, int slot,
                        int32_t maxWidth, int32_t maxHeight) {
  if (const Glyph* g = vxFontGlyph(slot, glyph)) blendCut(pitch, buffer, x, y, *g, maxWidth, maxHeight, pitch, INT32_MAX);
}

void vxDrawText(int32_t pitch, int32_t heightLimit, uint16_t* buffer, int32_t x, int32_t y, const char* text,
                int slot) {
  // Text is dropped whole when the line, judged by glyph 0, would reach heightLimit.
  if (!text || int64_t{y} + glyph0Height(slot) >= heightLimit) return;
  for (const unsigned char* c = reinterpret_cast<const unsigned char*>(text); *c; ++c) {
    const CharGlyph cg = charGlyph(slot, *c);
    if (!cg.glyph) continue;
    // Ends the text at the first glyph whose right side reaches the pitch: with a pitch of 640 and
    // a width of 10, x = 629 is drawn and x = 630 is not.
    if (int64_t{x} + cg.width >= pitch) return;
    blendCut(pitch, buffer, x, y, *cg.glyph, INT32_MAX, INT32_MAX, pitch, heightLimit);
    x += cg.advance;
  }
}

// Adds up advances, not drawn columns: three glyphs 10 wide measure 27, though the last one ends
// at column 28.
int32_t vxTextWidth(const char* text, int slot) {
  int32_t width = 0;
  if (!text) return 0;
  for (const unsigned char* c = reinterpret_cast<const unsigned char*>(text); *c; ++c) width += charGlyph(slot, *c).advance;
  return width;
}

// Returns the top of the last line reached, not the space below it, so a caller adds a line height
// to continue underneath. With draw at 0 the layout is the same but no pixel changes.
int32_t vxDrawTextWrapped(int32_t pitch, int32_t heightLimit, uint16_t* buffer, int32_t leftX, int32_t topY,
                          int32_t boxWidth, int32_t lineHeight, const char* text, int slot, int draw) {
  const int32_t h0 = glyph0Height(slot);
  if (!text || int64_t{topY} + h0 >= heightLimit) return topY;
  const auto* p = reinterpret_cast<const unsigned char*>(text);
  const int64_t right = int64_t{leftX} + boxWidth;
  int64_t x = leftX, y = topY;
  // Every line is tested against the limit; lines below it are only measured.
  auto lineVisible = [&] { return draw && y >= 0 && y + h0 < heightLimit; };
  auto newLine = [&] {
    y += lineHeight;
    x = leftX;
  };
  while (*p) {
    int64_t wordWidth = 0;
    for (const unsigned char* q = p; *q && *q != ' '; ++q) wordWidth += charGlyph(slot, *q).advance;
    // A word wider than the box moves down even from the start of a line. It then runs past the
    // box, and only the buffer's edge splits it.
    if (x + wordWidth > right) newLine();
    // The word's characters until one reaches the buffer's edge; the rest is
    // placed again as a word of its own.
    bool placedAny = false;
    while (*p && *p != ' ') {
      const CharGlyph cg = charGlyph(slot, *p);
      if (cg.glyph && x + cg.width >= pitch) break;
      if (cg.glyph && lineVisible())
        blendCut(pitch, buffer, static_cast<int32_t>(x), static_cast<int32_t>(y), *cg.glyph, INT32_MAX, INT32_MAX,
                 pitch, heightLimit);
      x += cg.advance;
      ++p;
      placedAny = true;
    }
    if (*p && *p != ' ' && !placedAny) {
      // A character that fits no line ends the text.
      if (x == leftX) break;
      // The retry starts at leftX, so the same character either fits there or meets the break
      // above instead of looping forever.
      newLine();
      continue;
    }
    // Spaces move x without a wrap test; if they pass the box, the next word's test starts the new
    // line.
    while (*p == ' ') {
      x += charGlyph(slot, ' ').advance;
      ++p;
    }
  }
  return static_cast<int32_t>(std::clamp<int64_t>(y, INT32_MIN, INT32_MAX));
}

int32_t vxDrawFrame(int mode, int32_t pitch, uint16_t* buffer, int32_t x, int32_t y, int32_t width, int32_t height,
                    int slot, int32_t topRightOffset, int32_t bottomRightOffset, VxRect* inner, VxRect* topRight,
                    VxRect* bottomRight, VxRect* titleStrip) {
  const bool own = mode == 0;
  // In mode 0 the right side has glyphs of its own; otherwise it reuses the left side's 0, 4 and
  // 9. The offsets choose other corner glyphs, but placement uses the size of the glyph without
  // the offset, so variants should match that size.
  const int32_t rightTop = (own ? 2 : 0) + topRightOffset, rightEdge = own ? 6 : 4,
                rightBottom = (own ? 7 : 9) + bottomRightOffset;
  const GlyphSize g0 = sizeOf(slot, 0), gr = sizeOf(slot, own ? 2 : 0), gb = sizeOf(slot, own ? 7 : 9),
                  g9 = sizeOf(slot, 9);
  // These bound the interior: w and u are its first column and row, v and b lie just past it. With
  // x = 10, width = 200 and corners 8 wide, w is 18 and v is 202.
  const int32_t w = x + g0.w, v = x + width - gr.w, u = y + g0.h, b = y + height - g9.h;

  tileRow(pitch, buffer, slot, 1, w, v, y, INT32_MAX);
  tileRow(pitch, buffer, slot, 10, w, v, b, INT32_MAX);
  tileColumn(pitch, buffer, slot, 4, x, u, b);
  tileColumn(pitch, buffer, slot, rightEdge, v, u, b);
  vxDrawGlyph(pitch, buffer, x, y, 0, slot);
  vxDrawGlyph(pitch, buffer, x, b, 9, slot);
  vxDrawGlyph(pitch, buffer, v, y, rightTop, slot);
  vxDrawGlyph(pitch, buffer, v, y + height - gb.h, rightBottom, slot);
  // Rows of glyph 5 fill the interior, cut at v and b. The height test keeps a missing glyph from
  // repeating the same row endlessly.
  const GlyphSize fill = sizeOf(slot, 5);
  if (fill.h > 0)
    for (int32_t row = u; row < b; row += fill.h) tileRow(pitch, buffer, slot, 5, w, v, row, b - row);

  // Each rectangle is optional, and its right and bottom values are exclusive.
  if (inner) *inner = {w, u, v, b};
  if (topRight) *topRight = {v, y, v + gr.w, y + gr.h};
  if (bottomRight) *bottomRight = {v, y + height - gb.h, v + gr.w, y + height};
  if (titleStrip) *titleStrip = {w, y, v, u + 8};
  return u + 8;
}

// Paints the disc as horizontal spans and marks each painted pixel in coverage. A pixel already
// marked 1 is skipped, so overlapping spans, or several discs drawn with one coverage buffer,
// blend it only once; the caller clears the buffer to start afresh. Unlike glyph pixels, the
// colour is added as passed, without scaling by alphaLevel.
void vxDrawDisc(int32_t pitch, uint16_t* buffer, int32_t cx, int32_t cy, int32_t radius, int32_t red, int32_t green,
                int32_t blue, int32_t clipLeft, int32_t clipTop, int32_t clipRight, int32_t clipBottom,
                int32_t alphaLevel, uint8_t* coverage, int32_t coveragePitch) {
  if (radius < 0 || !buffer || !coverage || !blendSplitTable || !blendScaleTable) return;
  const uint16_t colour = static_cast<uint16_t>(vxPackColour(uint32_t(red & 0xFF) | uint32_t(green & 0xFF) << 8 |
                                                             uint32_t(blue & 0xFF) << 16));
  const uint8_t alpha = static_cast<uint8_t>(alphaLevel & 15);
  auto span = [&](int64_t row, int64_t from, int64_t to) {
    if (row < clipTop || row > clipBottom) return;
    // Clamping both ends makes a span wholly outside the clip empty. clipRight is exclusive, while
    // clipBottom in the row test is inclusive.
    const int64_t a = std::clamp<int64_t>(from, clipLeft, clipRight), e = std::clamp<int64_t>(to, clipLeft, clipRight);
    for (int64_t px = a; px < e; ++px) {
      // Coverage is indexed from the clip corner, so it needs a row for each of
      // clipTop..clipBottom.
      uint8_t& covered = coverage[(px - clipLeft) + (row - clipTop) * coveragePitch];
      if (covered == 1) continue;
      covered = 1;
      uint16_t& p = buffer[row * pitch + px];
      p = static_cast<uint16_t>(blendScaleTable[blendSplitTable[p] | alpha] + colour);
    }
  };
  // Walks one eighth of the circle in integers: k grows by one each pass and e, the other
  // half-extent, shrinks when r2 - k * k falls to the threshold. The threshold stays at e * e - e,
  // which is why each step takes off 2 * e - 2. Radius 3 paints rows cy - 2 to cy + 2, the outer
  // two 4 pixels wide and the rest 6; radius 0 paints nothing.
  const int64_t r = radius, r2 = r * r;
  int64_t k = 0, e = r, threshold = r2 - r;
  int64_t lastTop = INT64_MIN, lastBottom = INT64_MIN;
  do {
    // While e is unchanged the outer rows are the same ones, so they are not issued again.
    if (cy - e != lastTop) span(cy - e, cx - k, cx + k);
    if (cy + e != lastBottom) span(cy + e, cx - k, cx + k);
    lastTop = cy - e;
    lastBottom = cy + e;
    // At k == e both pairs of spans coincide, and at k == 0 the middle row would come twice.
    if (k != e) {
      span(cy - k, cx - e, cx + e);
      if (k > 0) span(cy + k, cx - e, cx + e);
    }
    ++k;
    if (r2 - k * k <= threshold) {
      threshold -= 2 * e - 2;
      --e;
    }
  } while (k <= e);
}

// Returns the lowest character with this exact key and modifier value, so 0x141 gives 'A'.
// Characters that map to glyph 0 come back as 0, the same answer as for an unknown key.
int vxKeyToChar(int key) {
  for (int c = 0; c < 256; ++c)
    if (keyTable[c] == static_cast<uint16_t>(key)) return charMap[c] != 0 ? c : 0;
  return 0;
}

}  // extern "C"
