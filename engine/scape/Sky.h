// The sky dome: a 256 x 256 bitmap cut into 16 x 16 tiles on a 64 KB
// boundary, its palette (the last texture palette) and fog colour, and a dome
// of 17 rings of 33 points rebuilt round the camera each frame.
#pragma once

#include <cstdint>

#include "engine/scape/vxscape.h"

constexpr int kSkyRings = 17;
constexpr int kSkyColumns = 33;
constexpr int kSkyVertices = kSkyRings * kSkyColumns;  // 561
constexpr int kSkyFaces = 512;
constexpr uint32_t kSkyFaceMode = 24;
constexpr int kTexturePalettes = 9;  // the landscape's, then eight libraries
constexpr int kSkyPalette = kTexturePalettes - 1;
constexpr long kSkyFogByte = 66102;

struct SkyDome {
  uint8_t* textureBlock;  // 128 KB (owned)
  uint8_t* texture;       // 256 tiles of 256 bytes on a 64 KB boundary
  int32_t tiles[256];     // texture word of tile t
  uint8_t palette[256][4];  // red, green, blue, 0
  bool paletteLoaded;
  FixVector* vertices;
  uint8_t* screen;  // 12 bytes a point
  uint8_t* light;
  Face* faces;
  ActorPart* part;
  int32_t faceCount;
  int32_t vertexCount;
  int32_t textureLoaded;  // 0x10000 once the default sky was read
  int32_t step;           // heading step of the tile columns
};
extern SkyDome skyDome;

extern "C" {
void vxLoadSky();
void vxLoadScenarioSky();
void vxBuildSkyDome(int32_t x, int32_t y, int32_t z, int32_t heading);
void vxFreeSky();
}
// The sky palette as the last texture palette (the texture-library set-up).
void vxSendSkyPalette();
// Reads a sky bitmap into the texture and palette; false (logged) when it is
// missing, refused or there is no texture buffer.
bool vxReadSkyBitmap(const char* name);
