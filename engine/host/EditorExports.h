// The exports the editor calls to start the engine's texture side: the
// theatre's texture libraries, the texture store's upload calls and the
// scene view's background colour.
#pragma once

#include <cstdint>

#include "platform/Platform.h"

constexpr int kMaxUploadPalettes = 10;  // 12 palette slots, two kept by the store
constexpr int kPaletteSlots = 12;

extern "C" {
BR_EXPORT void _vxSetBackgroundColor(int red, int green, int blue);
BR_EXPORT void _vxLoadTextureLibs(const char* pathPrefix);
BR_EXPORT int _vxSetupTextureLib(int paletteCount, int byteSize);
BR_EXPORT void _vxSendTexturePal(int slot, const int32_t* palette, const uint8_t* colourClasses);
BR_EXPORT int _vxSendTexturePart(int id, int flags, int kind, int width, int height, const uint8_t* pixels);
BR_EXPORT void _vxFinalTextureLib();
BR_EXPORT void _vxInitColorTabelle();
// An 8-bit 256 x 4096 bitmap: the palette (bytes 0 and 2 swapped) and every
// RGB triple as its nearest system-palette colour, the first row last. 1 when written.
BR_EXPORT int _vxSaveTextureBMP(const char* fileName, const uint8_t* palette, const uint8_t* pixels);

// The scene view of the object preview: models shown at given positions.
BR_EXPORT void _vxLoadScapeMesh(const char* fileName);
BR_EXPORT void _vxFreeScapeMesh();
BR_EXPORT void _vxSetScapePos(int index, float x, float y, float z, float a, float b, float c);
// 1 + the index of the nearest scene-view model with a face under the point, 0 when none.
BR_EXPORT int _vxFindScapeObj(int x, int y);
}

// A float argument in 16.16, rounded to the nearest.
int32_t vxFixedOf(float value);
