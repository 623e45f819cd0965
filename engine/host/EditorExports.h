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

struct SelectionItem;

// Render target and scene view.
extern "C" {
BR_EXPORT void _vxSetRenderSize(int width, int height);
BR_EXPORT void _vxSetDisplayMode(void* mode);
BR_EXPORT void _vxSetScapeCameraPos(int camera, float x, float y, float z, float a, float b, float c);
BR_EXPORT void _vxGetScapeCameraPos(int camera, float* x, float* y, float* z, float* a, float* b, float* c);
BR_EXPORT void _vxScapeCamera(int preset);
BR_EXPORT void _vxScapeUpdate();
BR_EXPORT void _vxSetupBackground(int width, int height);
BR_EXPORT void _vxHierachieTest();
BR_EXPORT void _vxSetSubActorDir(int part, float a, float b, float c);

// The edit model: one model loaded for editing, its selection and mesh edits.
BR_EXPORT void _vxLoadGameMesh(const char* fileName);
BR_EXPORT int _vxSaveGameMesh(const char* fileName);
BR_EXPORT void _vxSetActorPos(float x, float y, float z, float a, float b, float c, int unused);
BR_EXPORT void _vxResetObject();
BR_EXPORT void _vxSetSelection(int count, SelectionItem* entries);
BR_EXPORT int _vxFindSelection(int mode, int x, int y, SelectionItem* entry);
BR_EXPORT void _vxGetAllSelection(int* count, SelectionItem* entries, int maximum);
BR_EXPORT int _vxGetAllObjects(char* names, SelectionItem* entries, int* counts, int* kind1, int* kind2);
BR_EXPORT void _vxSetAllObjects(int unused, const int* kind1, const int* kind2);
BR_EXPORT void _vxRotateObjectBounding(int object, int direction);
BR_EXPORT void _vxGenObjectBounding(int object);
BR_EXPORT void _vxSetMaterialSelection(int count, const SelectionItem* entries, int material, int colour);
BR_EXPORT void _vxGetMaterialSelection(int count, const SelectionItem* entries, int* material, int* colour, int* flags,
                                       int* texture, int* repeat);
BR_EXPORT void _vxSetAttributSelection(int count, const SelectionItem* entries, int attribute);
BR_EXPORT void _vxGetAttributSelection(int count, const SelectionItem* entries, int* value, int* flags);
BR_EXPORT void _vxSetHideSelection(int count, const SelectionItem* entries);
BR_EXPORT void _vxUnhideAll();
BR_EXPORT void _vxFlipSelection(int count, const SelectionItem* entries);
BR_EXPORT int _vxMergeSelection(int count, SelectionItem* entries);
BR_EXPORT int _vxDivideSelection(int count, const SelectionItem* entries);
BR_EXPORT int _vxSplitSelection(int count, const SelectionItem* entries);
BR_EXPORT void _vxGetSortSelection(int count, const SelectionItem* entries, int* place, int* minimum, int* maximum);
BR_EXPORT void _vxSetSortSelection(int count, const SelectionItem* entries, int place);
BR_EXPORT void _vxSetTextureSelection(int count, const SelectionItem* entries, int textureId, int repeatX, int repeatY);
BR_EXPORT void _vxRotateTextureSelection(int count, const SelectionItem* entries, int direction);
BR_EXPORT void _vxSetObjName(const char* text);
BR_EXPORT void _vxGetObjName(char* text);
BR_EXPORT void _vxGetObjPosInfo(int* octant);
BR_EXPORT void _vxFinalObjectTexture(void* model);

BR_EXPORT void _vxSendGlobalMaterial(int index, int a, int b, int c);
// Processor I/O ports do not exist here: both log and do nothing.
BR_EXPORT void _vxOutport(int port, int value);
BR_EXPORT int _vxInport(int port);
}

// The selection the edit view outlines each frame (the host's array).
struct EditSelection {
  int32_t count = 0;
  const SelectionItem* items = nullptr;
};
extern EditSelection editSelection;
// Draws the edit view's overlays over the finished scene (no game running).
void vxDrawEditOverlays();
// 16.16 to float.
float vxFloatOf(int32_t fixed);
