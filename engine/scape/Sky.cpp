// The sky dome and its bitmap.
#include "Sky.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "Landscape.h"
#include "engine/core/EngineLog.h"
#include "engine/core/MemoryBanks.h"
#include "engine/render/ColourTables.h"
#include "platform/Platform.h"

// Loads a sky bitmap into a tiled texture and drapes it over a dome mesh, with all state held in
// skyDome. vxLoadSky reads the default bitmap and then allocates the mesh; vxLoadScenarioSky may
// afterwards overwrite the same texture buffer. vxBuildSkyDome then places the points for a
// position and heading and picks the tile of each face. Reading a bitmap changes the palette and
// fog colour in memory only, so vxSendSkyPalette has to follow for the new palette to be sent.
SkyDome skyDome;

namespace {

constexpr size_t kTextureBlock = 128 * 1024;
constexpr long kBitmapHeader = 1078;
constexpr long kBitmapBytes = kBitmapHeader + 256 * 256;

// The top byte is widened before the shift because a value of 128 or more would overflow a signed
// int.
uint32_t le32(const uint8_t* p) { return p[0] | p[1] << 8 | p[2] << 16 | uint32_t(p[3]) << 24; }

// A bare file name: no folder separators and no "..".
bool plainName(const std::string& name) {
  return !name.empty() && name.find_first_of("/\\:") == std::string::npos && name.find("..") == std::string::npos;
}

// Without a skyName hook the result is empty, which plainName refuses, so the load fails cleanly
// in vxReadSkyBitmap.
std::string skyEntryName(int32_t n) {
  return scapeNeighbours.skyName ? scapeNeighbours.skyName(std::clamp(n, 0, 4)) : std::string();
}

// The palette number fits into the low byte because tiles start on 256-byte boundaries: with the
// texture at 0x20000, tile 3 gets 0x20308. Without a texture the words are 0.
void tileWords() {
  for (int t = 0; t < 256; ++t)
    skyDome.tiles[t] = skyDome.texture ? int32_t(plat::arenaOffset(skyDome.texture + 256 * t) | kSkyPalette) : 0;
}

// The bitmap has 16 tile columns for 32 face columns, so it repeats once across the mesh. The mask
// wraps the shift: s = 14, j = 3 gives column 1.
void faceTextures(int32_t s) {
  if (!skyDome.faces) return;
  for (int r = 0; r < 16; ++r)
    for (int j = 0; j < 32; ++j) skyDome.faces[32 * r + j].texture = uint32_t(skyDome.tiles[16 * r + ((j + s) & 15)]);
}

void allocateDome() {
  skyDome.vertices = static_cast<FixVector*>(vxAlloc(sizeof(FixVector) * kSkyVertices, ID_SKYVERTEX));
  skyDome.screen = static_cast<uint8_t*>(vxAlloc(12 * kSkyVertices, ID_SKYVERTEXVIEW));
  skyDome.light = static_cast<uint8_t*>(vxAlloc(kSkyVertices, ID_SKYVERTEX));
  skyDome.faces = static_cast<Face*>(vxAlloc(sizeof(Face) * kSkyFaces, ID_SKYFACE));
  skyDome.part = static_cast<ActorPart*>(vxAlloc(sizeof(ActorPart), ID_SKYDATABUF));
  if (!skyDome.vertices || !skyDome.screen || !skyDome.light || !skyDome.faces || !skyDome.part) {
    // One failed allocation gives up everything, including the bitmap just read, and resets
    // textureLoaded, so vxLoadScenarioSky then does nothing.
    vxFreeSky();
    return;
  }
  std::memset(skyDome.screen, 0, 12 * kSkyVertices);
  std::memset(skyDome.light, 15, kSkyVertices);
  for (int i = -8; i <= 8; ++i)
    for (int a = -16; a <= 16; ++a)
      skyDome.vertices[(i + 8) * kSkyColumns + a + 16] = FixVector{8 * a * 0x10000, 16 * i * 0x10000, 16 * i * 0x10000};
  for (int r = 0; r < 16; ++r)
    for (int j = 0; j < 32; ++j) {
      Face& f = skyDome.faces[32 * r + j];
      f = Face{};
      f.v0 = kSkyColumns * r + j;
      f.v1 = kSkyColumns * r + j + 1;
      f.v2 = kSkyColumns * (r + 1) + j + 1;
      f.v3 = kSkyColumns * (r + 1) + j;
      f.flags = kSkyFaceMode;
    }
  skyDome.faceCount = kSkyFaces;
  skyDome.vertexCount = kSkyVertices;
  tileWords();
  faceTextures(0);
  ActorPart& p = *skyDome.part;
  std::memset(static_cast<void*>(&p), 0, sizeof p);
  vxMatrixIdentity(&p.base);
  vxMatrixIdentity(&p.local);
  vxMatrixIdentity(&p.combined);
  p.screenVertices = skyDome.screen;
  p.vertexBytes = skyDome.light;
  ModelLod lod{};
  lod.faceCount = kSkyFaces;
  lod.faces = skyDome.faces;
  lod.vertexCount = kSkyVertices;
  lod.vertices = skyDome.vertices;
  // Every level of detail shares the same arrays, which skyDome owns and vxFreeSky frees once.
  for (ModelLod& l : p.lods) l = lod;
}

}  // namespace

// Sky bitmap as read:
//   10     pixel data offset             54..1077  palette {blue, green, red, 0} x 256
//   66102  palette index of the fog colour
//   pixels 256 rows of 256 bytes from the data offset, taken in file order
bool vxReadSkyBitmap(const char* name) {
  const std::string entry = name ? name : "";
  if (!plainName(entry)) {
    vxAddToLog("No SKY.BMP", ("refused sky name " + entry).c_str());
    return false;
  }
  const std::string folder = scapeNeighbours.dataFolder0 ? scapeNeighbours.dataFolder0() : std::string();
  FILE* f = std::fopen(plat::resolvePath(folder + "MISC\\" + entry).c_str(), "rb");
  if (!f) {
    vxAddToLog("No SKY.BMP", "No SKY.BMP");
    vxAddToLog("No SKY.DAT", "No SKY.DAT");
    return false;
  }
  std::vector<uint8_t> bytes;
  uint8_t chunk[8192];
  for (size_t n; (n = std::fread(chunk, 1, sizeof chunk, f)) > 0;) bytes.insert(bytes.end(), chunk, chunk + n);
  std::fclose(f);
  const uint64_t start = bytes.size() >= 14 ? le32(bytes.data() + 10) : 0;
  // A file under 14 bytes has start 0 and fails here too. The size test also covers the palette,
  // which ends at 1078, and the 64-bit start keeps a huge offset from wrapping in the sum. Nothing
  // in skyDome has changed yet, so a bad file leaves the previous sky in place.
  if (bytes.size() <= size_t(kSkyFogByte) || start < 54 || start + 256 * 256 > bytes.size()) {
    vxAddToLog("No SKY.BMP", ("bad sky bitmap " + entry).c_str());
    return false;
  }
  if (!skyDome.texture) {
    skyDome.textureBlock = static_cast<uint8_t*>(vxAllocPages256(kTextureBlock, ID_SKYTEXTURE));
    if (!skyDome.textureBlock) return false;
    const uint32_t off = plat::arenaOffset(skyDome.textureBlock);
    // Moves up to the next 64 KB boundary: offset 0x12300 advances by 0xDD00 to 0x20000. An offset
    // already on a boundary moves a full 64 KB, and the texture still just fits in the 128 KB
    // block.
    skyDome.texture = skyDome.textureBlock + (((off + 0x10000) & ~0xFFFFu) - off);
  }
  const uint8_t* pixels = bytes.data() + start;
  // Turns bitmap rows into consecutive 16 x 16 tiles. For b = 1, c = 2, i = 3, the 16 bytes at 256
  // * 19 + 32 go to row 3 of tile 18.
  for (int b = 0; b < 16; ++b)
    for (int c = 0; c < 16; ++c)
      for (int i = 0; i < 16; ++i)
        std::memcpy(skyDome.texture + 256 * (16 * b + c) + 16 * i, pixels + 256 * (16 * b + i) + 16 * c, 16);
  for (int i = 0; i < 256; ++i) {
    const uint8_t* e = bytes.data() + 54 + 4 * i;
    skyDome.palette[i][0] = e[2];
    skyDome.palette[i][1] = e[1];
    skyDome.palette[i][2] = e[0];
    skyDome.palette[i][3] = 0;
  }
  skyDome.paletteLoaded = true;
  // The offset is fixed whatever the data offset is; with pixels at 1078 it is the first byte of
  // row 254.
  const uint8_t fog = bytes[size_t(kSkyFogByte)];
  fogRed = skyDome.palette[fog][0];
  fogGreen = skyDome.palette[fog][1];
  fogBlue = skyDome.palette[fog][2];
  tileWords();
  return true;
}

void vxLoadSky() {
  skyDome.textureLoaded = 0;
  if (vxReadSkyBitmap(skyEntryName(0).c_str())) skyDome.textureLoaded = 0x10000;
  if (!skyDome.vertices) allocateDome();
}

void vxLoadScenarioSky() {
  // Without the default sky there is no texture to copy a scenario sky into.
  if (!skyDome.textureLoaded) return;
  const int32_t index = scapeNeighbours.scenarioSkyIndex ? scapeNeighbours.scenarioSkyIndex() : 0;
  vxReadSkyBitmap(skyEntryName(index).c_str());
  // Reuses the last heading step so that the columns don't jump before the next vxBuildSkyDome.
  faceTextures(skyDome.step);
}

void vxBuildSkyDome(int32_t x, int32_t y, int32_t z, int32_t heading) {
  if (!skyDome.vertices) return;
  int32_t h = heading;
  if (h < 0) h += kAngleTurn;
  h &= kAngleTurn - 1;
  // The mesh turns only in steps of 1024, and faceTextures shifts the tiles by the same step, so a
  // given direction keeps its tile. Heading 5000 gives base 4096 and step 4; 5500 gives 5120 and
  // 5.
  const int32_t base = h & ~0x3FF;
  skyDome.step = h >> 10;
  for (int i = 0; i < kSkyRings; ++i) {
    // Ring 0 has radius 0, so its 33 points coincide at the top; ring 16 has radius 384.
    const Fixed radius = 24 * i * 0x10000;
    const Fixed height = vxFixMul(64 * 0x10000, vxFixCos(i * 2048)) - z - 32 * 0x10000;
    for (int k = 0; k < kSkyColumns; ++k) {
      const Angle n = (base + (k - 16) * 1024) & (kAngleTurn - 1);
      skyDome.vertices[kSkyColumns * i + k] =
          FixVector{vxFixMul(-radius, vxFixSin(n)) - x, vxFixMul(radius, vxFixCos(n)) - y, height};
    }
  }
  faceTextures(skyDome.step);
}

void vxFreeSky() {
  vxFree(skyDome.screen);
  vxFree(skyDome.vertices);
  vxFree(skyDome.light);
  vxFree(skyDome.faces);
  vxFree(skyDome.part);
  if (skyDome.textureBlock) vxFreePages256(skyDome.textureBlock);
  // Clearing the whole state lets a later vxLoadSky allocate texture and mesh afresh.
  skyDome = SkyDome{};
}

void vxSendSkyPalette() {
  if (!skyDome.paletteLoaded) return;
  int32_t colours[256];
  uint8_t identity[256];
  for (int i = 0; i < 256; ++i) {
    colours[i] = int32_t(skyDome.palette[i][0] | skyDome.palette[i][1] << 8 | skyDome.palette[i][2] << 16);
    identity[i] = uint8_t(i);
  }
  vxSendTexturePal(kSkyPalette, colours, identity);
}
