#include "EditorExports.h"

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "EngineHost.h"
#include "engine/core/EngineLog.h"
#include "engine/render/ColourTables.h"
#include "engine/render/Surface.h"
#include "engine/pipeline/CameraView.h"
#include "engine/pipeline/ScapeFinders.h"
#include "engine/scape/vxscape.h"

extern "C" BR_EXPORT void _vxLoadMaterialList();

// Each channel is masked: a green above 255 would spill into blue.
void _vxSetBackgroundColor(int red, int green, int blue) {
  engineHost.backgroundColour =
      static_cast<uint32_t>(red & 0xFF) | static_cast<uint32_t>(green & 0xFF) << 8 | static_cast<uint32_t>(blue & 0xFF) << 16;
}

void _vxInitColorTabelle() {
  for (int32_t p = 0; p < shadePaletteCount; ++p) vxBuildShadeLevels(p);
}

void _vxLoadTextureLibs(const char* pathPrefix) {
  if (!pathPrefix) return;
  _vxLoadMaterialList();
  _vxInitColorTabelle();
  vxLoadTextureLibSet(pathPrefix);
}

int _vxSetupTextureLib(int paletteCount, int byteSize) {
  // The store has 12 palette slots and keeps two for itself.
  if (paletteCount < 0 || paletteCount > kMaxUploadPalettes) {
    vxAddToLog("Error vxSetupTextureLib", ("palette count out of range: " + std::to_string(paletteCount)).c_str());
    return 0;
  }
  return vxSetupTextureLib(paletteCount, byteSize) ? 1 : 0;
}

void _vxSendTexturePal(int slot, const int32_t* palette, const uint8_t* colourClasses) {
  if (slot < 0 || slot >= kPaletteSlots || !palette || !colourClasses) {
    vxAddToLog("Error vxSendTexturePal", ("palette slot out of range: " + std::to_string(slot)).c_str());
    return;
  }
  vxSendTexturePal(slot, palette, colourClasses);
}

int _vxSendTexturePart(int id, int flags, int kind, int width, int height, const uint8_t* pixels) {
  if (!pixels) return 0;
  return vxSendTexturePart(id, flags, kind, width, height, pixels) ? 1 : 0;
}

void _vxFinalTextureLib() { vxFinalTextureLib(); }

// Texture bitmap: 14-byte file header ("BM", size, 0, offset 1078), 40-byte
// info header (256 x 4096, 8 bits, image 0x100000 bytes), 256 palette
// entries (blue, green, red, 0), then the rows bottom-up.
int _vxSaveTextureBMP(const char* fileName, const uint8_t* palette, const uint8_t* pixels) {
  constexpr int kWidth = 256, kHeight = 4096;
  constexpr uint32_t kImage = kWidth * kHeight, kOffset = 1078;
  if (!fileName || !palette || !pixels) return 0;
  std::vector<uint8_t> out;
  out.reserve(kOffset + kImage);
  auto u16 = [&](uint32_t v) {
    out.push_back(uint8_t(v));
    out.push_back(uint8_t(v >> 8));
  };
  auto u32 = [&](uint32_t v) {
    u16(v & 0xFFFF);
    u16(v >> 16);
  };
  out.push_back('B');
  out.push_back('M');
  u32(kOffset + kImage);
  u32(0);
  u32(kOffset);
  u32(40);
  u32(kWidth);
  u32(kHeight);
  u16(1);
  u16(8);
  u32(0);
  u32(kImage);
  u32(kWidth);
  u32(kHeight);
  u32(0);
  u32(0);
  for (int i = 0; i < 256; ++i) {
    const uint8_t* e = palette + 4 * i;
    out.insert(out.end(), {e[2], e[1], e[0], e[3]});
  }
  // Without a system palette the given one stands in (red in the low byte).
  int32_t given[256];
  for (int i = 0; i < 256; ++i)
    given[i] = int32_t(palette[4 * i] | palette[4 * i + 1] << 8 | uint32_t(palette[4 * i + 2]) << 16);
  const int32_t* entries = systemPalette ? systemPalette->colours : given;
  uint32_t lastColour = 0xFFFFFFFF;
  int lastIndex = 0;
  std::vector<uint8_t> indices(kImage);
  for (uint32_t i = 0; i < kImage; ++i) {
    const uint8_t* p = pixels + 3 * size_t(i);
    const uint32_t colour = p[0] | p[1] << 8 | uint32_t(p[2]) << 16;
    if (colour != lastColour) {
      lastColour = colour;
      lastIndex = vxNearestPaletteIndex(colour, entries);
    }
    indices[i] = uint8_t(lastIndex);
  }
  for (int row = kHeight - 1; row >= 0; --row)
    out.insert(out.end(), indices.begin() + row * kWidth, indices.begin() + (row + 1) * kWidth);
  FILE* f = std::fopen(plat::resolvePath(fileName).c_str(), "wb");
  if (!f) {
    vxAddToLog("Error vxSaveTextureBMP", fileName);
    return 0;
  }
  const bool written = std::fwrite(out.data(), 1, out.size(), f) == out.size();
  return std::fclose(f) == 0 && written ? 1 : 0;
}

int32_t vxFixedOf(float value) { return static_cast<int32_t>(std::lround(double(value) * 65536.0)); }

void _vxLoadScapeMesh(const char* fileName) { vxLoadScapeMeshActor(fileName); }

void _vxFreeScapeMesh() { vxFreeScapeMeshes(); }

void _vxSetScapePos(int index, float x, float y, float z, float a, float b, float c) {
  vxSetScapeMeshPos(index, vxFixedOf(x), vxFixedOf(y), vxFixedOf(z), vxFixedOf(a), vxFixedOf(b), vxFixedOf(c));
}

int _vxFindScapeObj(int x, int y) {
  int found = 0;
  int32_t best = kPickNone;
  for (int32_t n = 0; n < scapeMeshes.count; ++n) {
    if (!scapeMeshes.models[n] || !scapeMeshes.actors[n]) continue;
    const int32_t before = best;
    vxPickActorFaces(scapeMeshes.models[n], scapeMeshes.actors[n], x, y, &best);
    if (best < before) found = n + 1;
  }
  return found;
}
