#include "EditorExports.h"

#include <string>

#include "EngineHost.h"
#include "engine/core/EngineLog.h"
#include "engine/render/ColourTables.h"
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
