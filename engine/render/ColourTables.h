// The screen colour format and the colour tables the span kernels read: the
// 32-level ShadePalettes, the FogPalette, the light curve that builds them, and
// the blend tables of the alpha sprites. All colour work happens here, when a
// palette changes; the kernels only look entries up.
#pragma once

#include <cstdint>

// Red, green, blue masks; right shifts (8 minus the channel's bits); left shifts
// (the channel's position in a screen pixel).
struct ColourFormat {
  int32_t redMask, greenMask, blueMask;
  int32_t redRight, greenRight, blueRight;
  int32_t redLeft, greenLeft, blueLeft;
};
static_assert(sizeof(ColourFormat) == 36);
extern ColourFormat colourFormat;

uint32_t vxPackColour(uint32_t colour24);  // 0x00BBGGRR -> screen colour
uint32_t vxColour32(uint32_t colour24);    // the 32-bit pixel mode: colour & 0xFFFFFF
// One 8-bit channel of a screen colour (0 red, 1 green, 2 blue).
uint32_t vxUnpackChannel(uint32_t screen, int channel);

constexpr int kShadeLevels = 32;
constexpr int kShadePaletteEntries = kShadeLevels * 256;  // int32 entries, 32 KB
constexpr int kFogLevels = 36;                            // levels 1..36; level 0 unused
constexpr int kMaterialCount = 16;

// A colour selector is an arena address divided by 4: palette base/4 + 256 * row.
using ShadeSelector = uint32_t;

struct MaterialLighting {
  int32_t first, second, third;
};
static_assert(sizeof(MaterialLighting) == 12);
extern MaterialLighting globalMaterialTable[kMaterialCount];

extern uint32_t* shadePalettes;       // palette 0 level 0 entry 0; 32 KB aligned
extern ShadeSelector* ShadePaletteTable;  // per palette: its address / 4
extern uint8_t* colourClassBytes;     // 256 per palette
extern int32_t shadePaletteCount;

extern uint32_t* FogPalette;           // level 0 of the fog table, 1 KB aligned (null before the first build)
extern ShadeSelector fogPaletteBase;   // its address / 4
extern int32_t fogRed, fogGreen, fogBlue;  // the fog colour, 0..255 each

ShadeSelector* vxAllocShadePalettes(int32_t count);
void vxFreeShadePalettes();  // engine release; the fog table too
// Palette 0 from a count-prefixed list of 24-bit colours (count limited to 256).
void vxSetPaletteColours(const int32_t* list);
void vxBuildShadeLevels(int32_t palette);
void vxBuildFogPalette();
// Level 0 and the class bytes of one palette from 256 colours, then its levels.
// A palette number outside the table is refused (returns false).
bool vxSendTexturePalette(int32_t palette, const int32_t* colours, const uint8_t* classBytes);

int32_t vxLightCurve(int32_t light, int32_t value, int32_t first, int32_t second, int32_t third);

// Selectors for the face drawers. Palette numbers and levels that come from
// model data are limited to the tables: the palette to the allocated ones, the
// shade level to 0..31, the fog level (palette + 1) to 1..36.
ShadeSelector vxShadeSelector(uint32_t palette, int32_t level);
ShadeSelector vxFogSelector(uint32_t palette);
// The shade row (or whole palette, for row 0) a selector names.
const uint32_t* vxShadeRow(ShadeSelector selector);
const uint32_t* vxShadePalette(uint32_t palette);

// Blend tables of the alpha sprites, built in the colour format current when
// vxBuildBlendTables runs (65,536 16-bit entries each).
extern uint16_t* blendSplitTable;
extern uint16_t* blendScaleTable;
bool vxBuildBlendTables();
void vxFreeBlendTables();
