/*
 * Packs 24-bit colours into the screen's 16-bit format and derives the shade, fog and blend tables
 * from them. colourFormat steers the packing and unpacking, so it has to be set before the tables
 * are built. vxAllocShadePalettes makes room, a palette's colours fill its level 0, and
 * vxBuildShadeLevels works out the darker and brighter levels from that. The fog palette is mixed
 * from level 0 of palette 0, so it has to be built after those colours are in place. Shade and fog
 * rows are named by selectors, which count 32-bit entries from the start of the arena.
 */
#include "ColourTables.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/Platform.h"
#include "engine/core/MemoryBanks.h"
#include "Surface.h"

// The defaults give five bits to each channel, with channel 0 in bits 10 to 14.
// vxResetColourFormat repeats these numbers, so the two have to be changed together.
ColourFormat colourFormat = {31, 31, 31, 3, 3, 3, 10, 5, 0};
MaterialLighting globalMaterialTable[kMaterialCount] = {};

uint32_t* shadePalettes = nullptr;
ShadeSelector* ShadePaletteTable = nullptr;
uint8_t* colourClassBytes = nullptr;
int32_t shadePaletteCount = 0;

uint32_t* FogPalette = nullptr;
ShadeSelector fogPaletteBase = 0;
int32_t fogRed = 0, fogGreen = 0, fogBlue = 0;

uint16_t* blendSplitTable = nullptr;
uint16_t* blendScaleTable = nullptr;

namespace {

constexpr uint32_t kShadePaletteBytes = kShadePaletteEntries * sizeof(uint32_t);
constexpr uint32_t kShadeAlignment = 32768;
constexpr uint32_t kFogAlignment = 1024;
constexpr uint32_t kFogBlockBytes = 38912;
constexpr int kMaxPalettes = 256;  // the palette number is one byte of the texture word

void* shadeBlock = nullptr;  // the allocation behind shadePalettes
void* fogBlock = nullptr;    // the allocation behind FogPalette

// The first aligned address strictly after the block start (an aligned block
// starts its table one whole alignment in). Alignment is of the arena address,
// which is what the selectors carry.
char* alignAfter(void* block, uint32_t alignment) {
  // An offset of 100 moves up to 32768, and an offset of exactly 32768 moves on to 65536. Since up
  // to one whole alignment is skipped, the caller has to allocate that much more than its table
  // needs.
  const uint32_t offset = plat::arenaOffset(block);
  return static_cast<char*>(block) + (alignment - offset % alignment);
}

// The three accessors index from the red field, so the struct has to keep red, green and blue next
// to each other and in channel order.
const int32_t* channelMasks() { return &colourFormat.redMask; }
const int32_t* channelRights() { return &colourFormat.redRight; }
const int32_t* channelLefts() { return &colourFormat.redLeft; }

uint32_t packChannel(uint32_t value8, int channel) {
  // By default 255 becomes 31 << 10 = 0x7C00 in channel 0. A value above 255 would run into the
  // neighbouring bits, so callers limit it first.
  return (value8 >> channelRights()[channel]) << channelLefts()[channel];
}

uint32_t bothHalves(uint32_t screen) { return (screen & 0xFFFF) | ((screen & 0xFFFF) << 16); }

// The light curve of one material for every channel value at one light level.
struct CurveCache {
  // No shade level asks for light -1, so the first lookup finds a different light and clears the
  // known flags before any value is read.
  int32_t light = -1;
  int32_t values[kMaterialCount][256];
  bool known[kMaterialCount][256];

  // Values are kept for one light level at a time and computed on first use. The value serves as
  // an index and must be below 256.
  int32_t get(int32_t lightLevel, int material, uint32_t value) {
    if (lightLevel != light) {
      light = lightLevel;
      std::memset(known, 0, sizeof known);
    }
    if (!known[material][value]) {
      const MaterialLighting& m = globalMaterialTable[material];
      values[material][value] = vxLightCurve(lightLevel, static_cast<int32_t>(value), m.first, m.second, m.third);
      known[material][value] = true;
    }
    return values[material][value];
  }
};

// A class byte past the end of the material table uses the last material instead of reading beyond
// it.
int clampedClass(uint8_t classByte) { return std::min<int>(classByte, kMaterialCount - 1); }

}  // namespace

void vxResetColourFormat() { colourFormat = ColourFormat{31, 31, 31, 3, 3, 3, 10, 5, 0}; }

// Channel 0 comes from the lowest byte. In the default format 0xFF8040 gives 8 << 10, 16 << 5 and
// 31, together 0x221F.
uint32_t vxPackColour(uint32_t colour24) {
  return packChannel(colour24 & 0xFF, 0) | packChannel((colour24 >> 8) & 0xFF, 1) |
         packChannel((colour24 >> 16) & 0xFF, 2);
}

uint32_t vxColour32(uint32_t colour24) { return colour24 & 0xFFFFFF; }

// The bits lost in packing come back as zeros, so a full channel of 31 returns 248 and not 255.
uint32_t vxUnpackChannel(uint32_t screen, int channel) {
  return ((screen >> channelLefts()[channel]) & static_cast<uint32_t>(channelMasks()[channel]))
         << channelRights()[channel];
}

// The new blocks are filled before the old ones are released, so palette 0 carries over while the
// others start at zero. Selectors taken before a successful call point into freed memory
// afterwards and have to be fetched again.
ShadeSelector* vxAllocShadePalettes(int32_t count) {
  count = std::clamp(count, 1, kMaxPalettes);
  void* block = vxAlloc(size_t(count) * kShadePaletteBytes + kShadeAlignment, ID_WINSYSPALETTE);
  auto* table = static_cast<ShadeSelector*>(vxAlloc(size_t(count) * sizeof(ShadeSelector), ID_WINSYSPALETTE));
  auto* classes = static_cast<uint8_t*>(vxAlloc(size_t(count) * 256, ID_WINSYSPALETTE));
  if (!block || !table || !classes) {
    // Out of memory: the tables in use stay as they are.
    vxFree(block);
    vxFree(table);
    vxFree(classes);
    return ShadePaletteTable;
  }
  auto* first = reinterpret_cast<uint32_t*>(alignAfter(block, kShadeAlignment));
  std::memset(first, 0, size_t(count) * kShadePaletteBytes);
  std::memset(classes, 0, size_t(count) * 256);
  // A selector is the arena offset divided by 4. The alignment makes that division exact.
  for (int32_t i = 0; i < count; ++i) table[i] = plat::arenaOffset(first + size_t(i) * kShadePaletteEntries) / 4;

  // This copy has to come before the frees below, since it reads the block they release.
  if (shadePalettes) std::memcpy(first, shadePalettes, kShadePaletteBytes);
  if (colourClassBytes) std::memcpy(classes, colourClassBytes, 256);
  vxFree(shadeBlock);
  vxFree(colourClassBytes);
  vxFree(ShadePaletteTable);

  shadeBlock = block;
  shadePalettes = first;
  colourClassBytes = classes;
  ShadePaletteTable = table;
  shadePaletteCount = count;
  return table;
}

void vxFreeShadePalettes() {
  vxFree(shadeBlock);
  vxFree(colourClassBytes);
  vxFree(ShadePaletteTable);
  shadeBlock = nullptr;
  shadePalettes = nullptr;
  colourClassBytes = nullptr;
  ShadePaletteTable = nullptr;
  shadePaletteCount = 0;
  // The fog palette was mixed from the shade palettes, so it goes with them.
  vxFree(fogBlock);
  fogBlock = nullptr;
  FogPalette = nullptr;
  fogPaletteBase = 0;
}

void vxSetPaletteColours(const int32_t* list) {
  if (!list) return;
  // The first number of the list is the count and the colours follow it. The count is held to 256,
  // the size of one level.
  const int32_t count = std::clamp(list[0], 0, 256);
  // This leaves a single palette and drops the others. Palette 0 is carried over, so a list
  // shorter than 256 keeps the old colours in the entries it does not name.
  vxAllocShadePalettes(1);
  if (!shadePalettes) return;
  for (int32_t i = 0; i < count; ++i)
    shadePalettes[i] = bothHalves(vxPackColour(static_cast<uint32_t>(list[1 + i])));
  vxBuildShadeLevels(0);
}

void vxBuildShadeLevels(int32_t palette) {
  if (palette < 0 || palette >= shadePaletteCount) return;
  // The cache outlives the call and is emptied when the light level changes, not when
  // globalMaterialTable does.
  static CurveCache cache;
  uint32_t* level0 = shadePalettes + size_t(palette) * kShadePaletteEntries;
  const uint8_t* classes = colourClassBytes + size_t(palette) * 256;
  for (int level = 1; level < kShadeLevels; ++level) {
    // Level 1 is light 0, level 2 is light 9 and level 10 is light 81. The limit of 255 would
    // apply from level 30, where 9 * 29 is 261.
    const int32_t light = std::min(9 * (level - 1), 255);
    uint32_t* row = level0 + level * 256;
    for (int k = 0; k < 256; ++k) {
      const uint32_t s = level0[k] & 0xFFFF;
      // The material goes with the colour's place in the palette, so two equal colours can be lit
      // differently.
      const int material = clampedClass(classes[k]);
      uint32_t lit = 0;
      for (int channel = 0; channel < 3; ++channel) {
        const uint32_t v = vxUnpackChannel(s, channel) & 0xFF;
        lit |= packChannel(static_cast<uint32_t>(cache.get(light, material, v)), channel);
      }
      row[k] = bothHalves(lit);
    }
  }
}

bool vxSendTexturePalette(int32_t palette, const int32_t* colours, const uint8_t* classBytes) {
  if (palette < 0 || palette >= shadePaletteCount || !colours || !classBytes) return false;
  uint32_t* level0 = shadePalettes + size_t(palette) * kShadePaletteEntries;
  for (int k = 0; k < 256; ++k) level0[k] = bothHalves(vxPackColour(static_cast<uint32_t>(colours[k])));
  // The class bytes have to be in place before the levels are built, because the build reads them
  // to choose each material.
  std::memcpy(colourClassBytes + size_t(palette) * 256, classBytes, 256);
  vxBuildShadeLevels(palette);
  return true;
}

void vxBuildFogPalette() {
  // The old table goes first, so a failure further down leaves no fog palette, and vxFogSelector
  // then answers 0.
  vxFree(fogBlock);
  fogBlock = nullptr;
  FogPalette = nullptr;
  fogPaletteBase = 0;
  if (!shadePalettes) return;
  fogBlock = vxAlloc(kFogBlockBytes, ID_WINSYSPALETTE);
  if (!fogBlock) return;
  FogPalette = reinterpret_cast<uint32_t*>(alignAfter(fogBlock, kFogAlignment));
  fogPaletteBase = plat::arenaOffset(FogPalette) / 4;
  std::memset(FogPalette, 0, 256 * sizeof(uint32_t));  // level 0 is never used
  const int32_t fog[3] = {fogRed, fogGreen, fogBlue};
  for (int level = 1; level <= kFogLevels; ++level) {
    // The colour is first dimmed to six tenths and then moved t / 42 of the way to the fog colour.
    // At level 1, t is 6: a channel of 200 dims to 120, and with a fog value of 204 it becomes 120
    // + 84 * 6 / 42 = 132.
    const int32_t t = level + 5;
    uint32_t* row = FogPalette + level * 256;
    for (int k = 0; k < 256; ++k) {
      const uint32_t entry = shadePalettes[k];
      uint32_t hazed = 0;
      // The two 16-bit halves are unpacked and mixed on their own, so bits of one pixel cannot
      // carry into the other.
      for (int half = 0; half < 2; ++half) {
        const uint32_t s = (entry >> (16 * half)) & 0xFFFF;
        uint32_t packed = 0;
        for (int channel = 0; channel < 3; ++channel) {
          const int32_t v = static_cast<int32_t>(vxUnpackChannel(s, channel));
          const int32_t dimmed = v * 6 / 10;
          const int32_t mixed = std::clamp(dimmed + (fog[channel] - dimmed) * t / 42, 0, 255);
          packed |= packChannel(static_cast<uint32_t>(mixed), channel);
        }
        hazed |= (packed & 0xFFFF) << (16 * half);
      }
      row[k] = hazed;
    }
  }
}

int32_t vxLightCurve(int32_t light, int32_t value, int32_t first, int32_t second, int32_t third) {
  // Single-precision constants as the tables were always built with.
  constexpr float kOneOver255 = 1.0f / 255.0f;   // 0.0039215689
  constexpr float kHalfPi = 1.5707964f;
  constexpr float kHundredth = 0.01f;            // 0.0099999998
  constexpr float kTwentieth = 0.05f;            // 0.050000001
  using Wide = long double;

  const float x = static_cast<float>(light) * kOneOver255;
  // A half sine wave that rises from 0 at light 0 to 1 at light 255.
  const float h = static_cast<float>(0.5L + 0.5L * sinl((2.0L * x - 1.0L) * Wide(kHalfPi)));
  float w;
  if (x > 0.5f) {
    const float x2 = x * x;
    const float y = static_cast<float>(Wide(x2) * x * x * x * x * x);
    // At full light y is exactly 1 and the weight is set to 0. The arctangent formula would leave
    // about 0.21 there, and third would then darken the brightest level.
    w = y == 1.0f ? 0.0f : static_cast<float>(1.0L - atanl(Wide(y)));
  } else {
    w = static_cast<float>(-sinl((3.0L * x * x - 2.0L) * Wide(kHalfPi)));
  }
  const float g = static_cast<float>(Wide(5) * third * Wide(kHundredth));  // wide: file figures can be large
  // third is taken off the curve with weight w, which is close to 1 in the middle of the range and
  // about 0 at light 0.
  const float p = w * g;
  float a = h - p;
  if (a < 0.0f) a = 0.0f;
  if (a > 1.0f) a = 1.0f;

  const Wide fiveD = static_cast<float>(Wide(5) * second);
  const Wide cTwentieth = Wide(first) * Wide(kTwentieth);
  // first sets a floor that does not depend on the light: 4 keeps about a fifth of the value at
  // light 0. second scales the lit part: with first at 0, a second of 20 gives about the full
  // value at light 255.
  const Wide result = ((Wide(a) * fiveD) * (1.0L - cTwentieth) + cTwentieth * 100.0L) * Wide(value) * Wide(kHundredth);
  const Wide clamped = std::clamp<Wide>(result, -1.0L, 256.0L);  // keeps the conversion defined
  return std::clamp(static_cast<int32_t>(clamped), 0, 255);
}

// Numbers out of range fall back to the last palette or the nearest level. Each level is 256
// entries, so level 3 adds 768 to the palette's selector.
ShadeSelector vxShadeSelector(uint32_t palette, int32_t level) {
  if (shadePaletteCount <= 0 || !ShadePaletteTable) return 0;
  palette = std::min<uint32_t>(palette, uint32_t(shadePaletteCount - 1));
  level = std::clamp(level, 0, kShadeLevels - 1);
  return ShadePaletteTable[palette] + 256u * uint32_t(level);
}

ShadeSelector vxFogSelector(uint32_t palette) {
  if (!FogPalette) return 0;
  // The palette number serves as the fog level here. Adding 1 skips the unused level 0, and larger
  // numbers stay at the last level.
  const uint32_t level = std::min<uint32_t>(palette, kFogLevels - 1) + 1;
  return fogPaletteBase + 256u * level;
}

const uint32_t* vxShadeRow(ShadeSelector selector) {
  // The selector is widened to 64 bits before the multiplication, so the byte offset cannot wrap.
  return reinterpret_cast<const uint32_t*>(plat::g_arenaBase + uint64_t(selector) * 4);
}

const uint32_t* vxShadePalette(uint32_t palette) { return vxShadeRow(vxShadeSelector(palette, 0)); }

bool vxBuildBlendTables() {
  // Tables that exist are kept and simply filled again, so a second call does not leak. If either
  // allocation fails both are released, so the drawer never finds one without the other.
  if (!blendSplitTable) blendSplitTable = static_cast<uint16_t*>(vxAlloc(65536 * 2, ID_PARTICLESHADINGTAB));
  if (!blendScaleTable) blendScaleTable = static_cast<uint16_t*>(vxAlloc(65536 * 2, ID_PARTICLESHADINGTAB));
  if (!blendSplitTable || !blendScaleTable) {
    vxFreeBlendTables();
    return false;
  }
  for (uint32_t p = 0; p < 65536; ++p) {
    uint32_t split = 0;
    // The top four bits of each channel go to bits 4, 8 and 12, which leaves the low four bits
    // free for the alpha. In the default format pixel 0x7FFF gives 0xFFF0.
    for (int channel = 0; channel < 3; ++channel) split |= ((vxUnpackChannel(p, channel) & 0xFF) >> 4) << (4 + 4 * channel);
    blendSplitTable[p] = static_cast<uint16_t>(split);
  }
  for (uint32_t i = 0; i < 65536; ++i) {
    const uint32_t a = i & 15;
    uint32_t pixel = 0;
    for (int channel = 0; channel < 3; ++channel) {
      const uint32_t nibble = (i >> (4 + 4 * channel)) & 15;
      // This is the share of the background left under alpha a. A nibble of 15 with alpha 5 gives
      // 240 * 10 / 15 = 160, and alpha 15 gives 0. The limit of 240 - 16 * a leaves the rest of
      // the range for the sprite's own colour.
      const uint32_t value = std::min(nibble * 16 * (15 - a) / 15, 240 - 16 * a);
      pixel |= packChannel(value, channel);
    }
    blendScaleTable[i] = static_cast<uint16_t>(pixel);
  }
  return true;
}

void vxFreeBlendTables() {
  vxFree(blendSplitTable);
  vxFree(blendScaleTable);
  // The pointers are cleared because vxBuildBlendTables allocates only where it finds null, and
  // the sprite drawer takes null as a sign to draw nothing.
  blendSplitTable = nullptr;
  blendScaleTable = nullptr;
}
