/*
 * Takes the editor's calls, checks or converts their arguments and hands them to the texture
 * store, the scene view and the mesh editing code. Positions and angles arrive as floats and go on
 * as 16.16 through vxFixedOf. The edit calls work on the one model in editView.model; a merge,
 * divide or split yields a new image, which adoptEditModel puts in its place with a fresh actor.
 * The selection to be outlined is held in editSelection as a pointer to the caller's array, and
 * vxDrawEditOverlays reads it at drawing time.
 */
#include "EditorExports.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "EngineHost.h"
#include "engine/core/EngineLog.h"
#include "engine/render/ColourTables.h"
#include "engine/render/Surface.h"
#include "engine/core/EngineState.h"
#include "engine/pipeline/CameraView.h"
#include "engine/pipeline/MeshPick.h"
#include "engine/pipeline/RenderList.h"
#include "engine/scape/Landscape.h"
#include "engine/scape/MeshEdit.h"
#include "engine/pipeline/ScapeFinders.h"
#include "engine/scape/vxscape.h"

extern "C" BR_EXPORT void _vxLoadMaterialList();

// Each channel is masked: a green above 255 would spill into blue.
void _vxSetBackgroundColor(int red, int green, int blue) {
  // Red lands in the low byte: 255, 128, 0 gives 0x000080FF.
  engineHost.backgroundColour =
      static_cast<uint32_t>(red & 0xFF) | static_cast<uint32_t>(green & 0xFF) << 8 | static_cast<uint32_t>(blue & 0xFF) << 16;
}

namespace {

// A theatre may come with fewer than eight libraries; the palettes of the
// missing ones take the first loaded library's colours, so that models naming
// them show their texels rather than black.
void fillMissingLibraryPalettes() {
  const TextureLib* first = nullptr;
  for (const TextureLib& lib : textureLibs)
    if (lib.count > 0 && !first) first = &lib;
  // With no library loaded there are no colours to lend, and the palettes stay as they are.
  if (!first) return;
  int32_t colours[256];
  std::memcpy(colours, first->palette, sizeof colours);
  // Library n uses palette slot n + 1, so palette slot 0 is not touched here. The shade map goes
  // along with the colours, since both must come from the same library.
  for (int slot = 0; slot < kTextureLibSlots; ++slot)
    if (textureLibs[slot].count == 0) vxSendTexturePal(slot + 1, colours, first->shadeMap);
}

}  // namespace

void _vxInitColorTabelle() {
  for (int32_t p = 0; p < shadePaletteCount; ++p) vxBuildShadeLevels(p);
}

void _vxLoadTextureLibs(const char* pathPrefix) {
  // A null prefix skips all the steps, the material list and the shade levels included.
  if (!pathPrefix) return;
  _vxLoadMaterialList();
  _vxInitColorTabelle();
  vxLoadTextureLibSet(pathPrefix);
  // Has to come after the load, because it tells missing libraries by their count and copies the
  // palette of a loaded one.
  fillMissingLibraryPalettes();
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
  // 1078 is 14 + 40 + 256 * 4 bytes, the two headers and the palette. With the 1048576 image bytes
  // the file comes to 1049654. A row of 256 bytes is already a multiple of four, so the format
  // asks for no padding.
  constexpr uint32_t kImage = kWidth * kHeight, kOffset = 1078;
  if (!fileName || !palette || !pixels) return 0;
  std::vector<uint8_t> out;
  out.reserve(kOffset + kImage);
  // Writes the low byte first, as the bitmap format requires, whatever the byte order of the
  // machine. u32 builds on it and sends the low word first.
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
  // Zero colours used stands for the full 256 of an 8-bit bitmap, and zero important colours means
  // that all count.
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
  // No 24-bit colour equals this start value, so the first pixel always runs the palette search.
  // After that a run of equal pixels searches once and reuses lastIndex, which matters with over a
  // million pixels.
  uint32_t lastColour = 0xFFFFFFFF;
  int lastIndex = 0;
  std::vector<uint8_t> indices(kImage);
  for (uint32_t i = 0; i < kImage; ++i) {
    // Three bytes a pixel, so the caller's buffer must hold 256 * 4096 * 3 = 3145728 bytes.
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
  // A short write counts as a failure, and so does a failing fclose, since buffered bytes may
  // reach the disk only then. fclose stands first in the condition below, so the file is closed
  // after a short write too.
  const bool written = std::fwrite(out.data(), 1, out.size(), f) == out.size();
  return std::fclose(f) == 0 && written ? 1 : 0;
}

// 1.5 becomes 98304, and halves round away from zero. The result fits only for values from -32768
// to just below 32768.
int32_t vxFixedOf(float value) { return static_cast<int32_t>(std::lround(double(value) * 65536.0)); }

void _vxLoadScapeMesh(const char* fileName) { vxLoadScapeMeshActor(fileName); }

void _vxFreeScapeMesh() { vxFreeScapeMeshes(); }

void _vxSetScapePos(int index, float x, float y, float z, float a, float b, float c) {
  vxSetScapeMeshPos(index, vxFixedOf(x), vxFixedOf(y), vxFixedOf(z), vxFixedOf(a), vxFixedOf(b), vxFixedOf(c));
}

int _vxFindScapeObj(int x, int y) {
  int found = 0;
  // Carries the nearest hit from model to model. A model takes over only when its pick lowers the
  // value, so on a tie the earlier one stays. The result is n + 1, which leaves 0 free for no hit.
  int32_t best = kPickNone;
  for (int32_t n = 0; n < scapeMeshes.count; ++n) {
    if (!scapeMeshes.models[n] || !scapeMeshes.actors[n]) continue;
    const int32_t before = best;
    vxPickActorFaces(scapeMeshes.models[n], scapeMeshes.actors[n], x, y, &best);
    if (best < before) found = n + 1;
  }
  return found;
}

// ================================================================ render target and scene view

float vxFloatOf(int32_t fixed) { return float(fixed) * (1.0f / 65536.0f); }

namespace {

constexpr int kMaxRenderSide = 4096;
constexpr int kSceneCameras = 16;
void* g_displayMode = nullptr;

// The row of six 16.16 values of a camera, in the order x, y, z, a, b, c, or null outside 0..15.
// The setter ignores a null row and the getter reports zeros for it.
int32_t* sceneCamera(int camera) {
  if (camera < 0 || camera >= kSceneCameras) return nullptr;
  return engineScenario.viewCameraTable[camera];
}

ModelImage* editModel() { return editView.model; }

int32_t editOctant() { return vxOctantFromCode(vxEditViewOrientation()); }

// The new image of a divide, merge or split becomes the edit model; without
// one the old model stays as it was.
void adoptEditModel(ModelImage* image) {
  if (!image) return;
  // The order counts: the actor of the old model goes before that model is freed, and the new
  // actor is made only once editView.model holds the new image. The textures are finished last,
  // when the image is already tracked.
  vxEditActorRelease();
  vxFreeModel(editView.model);
  editView.model = image;
  vxTrackModel(image, BoundModelKind::Edit);
  vxEditActorCreate();
  vxUpdateEditView();
  vxFinalTextureLib();
}

// A colour 0x00BBGGRR as the 5:5:5 word of a colour face.
uint32_t faceColourOf(int colour) {
  const uint32_t c = uint32_t(colour);
  // Red goes to bits 10 to 14, green to 5 to 9 and blue to 0 to 4, each losing its low three bits.
  // 0x00FF8040 gives 8, 16 and 31, the word 0x221F.
  return ((c >> 3) & 0x1F) << 10 | ((c >> 11) & 0x1F) << 5 | ((c >> 19) & 0x1F);
}

// The 5:5:5 word back as 0x00BBGGRR, the form the setter takes.
int colourOfFace(uint32_t word) {
  // The dropped low bits come back as zero: 0x221F returns 0x00F88040, and white returns
  // 0x00F8F8F8. A second trip through faceColourOf gives the same word again.
  return int(((word & 0x7C00) >> 7) | ((word & 0x3E0) << 6) | ((word & 0x1F) << 19));
}

}  // namespace

EditSelection editSelection;

void _vxSetRenderSize(int width, int height) {
  // Sides from 1 to 4096 pass; for others the frame buffer keeps its present size.
  if (width <= 0 || height <= 0 || width > kMaxRenderSide || height > kMaxRenderSide) {
    vxAddToLog("Error vxSetRenderSize", (std::to_string(width) + " x " + std::to_string(height)).c_str());
    return;
  }
  vxSetupFrameBuffer(width, height, 0);
}

void _vxSetDisplayMode(void* mode) { g_displayMode = mode; }

void _vxSetScapeCameraPos(int camera, float x, float y, float z, float a, float b, float c) {
  int32_t* pose = sceneCamera(camera);
  if (!pose) return;
  const float values[6] = {x, y, z, a, b, c};
  for (int k = 0; k < 6; ++k) pose[k] = vxFixedOf(values[k]);
}

void _vxGetScapeCameraPos(int camera, float* x, float* y, float* z, float* a, float* b, float* c) {
  const int32_t* pose = sceneCamera(camera);
  float* out[6] = {x, y, z, a, b, c};
  // Any of the six pointers may be null, and the caller then gets just the values it asked for.
  for (int k = 0; k < 6; ++k)
    if (out[k]) *out[k] = pose ? vxFloatOf(pose[k]) : 0.0f;
}

void _vxScapeCamera(int preset) {
  // Presets other than 0 and 1 change nothing.
  if (preset != 0 && preset != 1) return;
  int32_t* camera0 = engineScenario.viewCameraTable[0];
  int32_t* seventh = engineScenario.viewCameraTable[6];
  // The indices follow the order of _vxSetScapeCameraPos, so camera 0 keeps its z and c values. In
  // the seventh row only z and a change: z to -32 or -640, and a to about -0.0125 or -0.45.
  camera0[0] = camera0[1] = camera0[4] = 0;
  camera0[3] = -0x333;
  seventh[2] = preset == 0 ? -32 * 65536 : -640 * 65536;
  seventh[3] = preset == 0 ? -0x333 : -0x7333;
}

void _vxScapeUpdate() {
  // Without a view array there is nothing to reset. The reset keeps the current view tile.
  if (viewArray) vxResetViewArray(viewTileX, viewTileY);
}

void _vxSetupBackground(int width, int height) { vxSetupBackgroundQuad(width, height); }

// 0x4000 is 0.25 in 16.16, so this equals _vxSetSubActorDir(3, 0.25f, 0.25f, 0.25f).
void _vxHierachieTest() { vxRotateEditPart(3, 0x4000, 0x4000, 0x4000); }

void _vxSetSubActorDir(int part, float a, float b, float c) {
  vxRotateEditPart(part, vxFixedOf(a), vxFixedOf(b), vxFixedOf(c));
}

// ================================================================ edit model

void _vxLoadGameMesh(const char* fileName) {
  vxLoadEditMesh(fileName);
  if (editView.model) vxTrackModel(editView.model, BoundModelKind::Edit);
  // Cleared even when the load fails, because the items name objects and elements of the model
  // that was there before.
  editSelection = EditSelection{};
}

int _vxSaveGameMesh(const char* fileName) {
  if (!editModel()) return -1;
  // The file must be written with the texture references unbound. vxFinalTextureLib then runs
  // whatever the save returned, so that the model can be shown again.
  vxUnbindMeshTextures();
  const int result = vxSaveEditMesh(fileName);
  vxFinalTextureLib();
  return result;
}

void _vxSetActorPos(float x, float y, float z, float a, float b, float c, int) {
  vxSetEditView(vxFixedOf(x), vxFixedOf(y), vxFixedOf(z), vxFixedOf(a), vxFixedOf(b), vxFixedOf(c));
}

void _vxResetObject() {
  ModelImage* model = editModel();
  if (!model) return;
  // The bounds start inverted, so the first vertex sets both ends, and lo above hi afterwards
  // means that no vertex was seen.
  int32_t lo[3] = {kBoundsStartMin, kBoundsStartMin, kBoundsStartMin};
  int32_t hi[3] = {kBoundsStartMax, kBoundsStartMax, kBoundsStartMax};
  forEachDistinctLod(model, [&](ModelObject&, ModelLod& lod) {
    const FixVector* v = lod.vertices.get();
    for (int32_t i = 0; i < lod.vertexCount; ++i) {
      const int32_t c[3] = {v[i].x, v[i].y, v[i].z};
      for (int k = 0; k < 3; ++k) lo[k] = std::min(lo[k], c[k]), hi[k] = std::max(hi[k], c[k]);
    }
  });
  if (lo[0] > hi[0]) return;  // no vertex
  // Centres x and y on the origin and puts the lowest z at 0. With x from -10 to 30 the shift is
  // -10 and the result runs from -20 to 20; z from 5 to 9 becomes 0 to 4. The sum is taken in 64
  // bits because two 32-bit ends can overflow.
  const int32_t shift[3] = {-int32_t((int64_t(lo[0]) + hi[0]) / 2), -int32_t((int64_t(lo[1]) + hi[1]) / 2), -lo[2]};
  // Vertex arrays shared by several slots move once.
  std::vector<uint32_t> moved;
  for (uint32_t o = 0; o < model->objectCount; ++o) {
    ModelObject& obj = model->object(o);
    for (ModelLod& lod : obj.lods) {
      // The offset identifies the array. Without this test an array used by two detail levels
      // would be shifted twice.
      if (std::find(moved.begin(), moved.end(), lod.vertices.off) != moved.end()) continue;
      moved.push_back(lod.vertices.off);
      FixVector* v = lod.vertices.get();
      for (int32_t i = 0; i < lod.vertexCount; ++i) v[i] = FixVector{v[i].x + shift[0], v[i].y + shift[1], v[i].z + shift[2]};
    }
    int32_t blo[3] = {kBoundsStartMin, kBoundsStartMin, kBoundsStartMin};
    int32_t bhi[3] = {kBoundsStartMax, kBoundsStartMax, kBoundsStartMax};
    // The box is measured again from the first detail level alone, after its vertices have moved.
    // It is stored as pairs: x low, x high, y low, y high, z low, z high.
    const FixVector* v = obj.lods[0].vertices.get();
    for (int32_t i = 0; i < obj.lods[0].vertexCount; ++i) {
      const int32_t c[3] = {v[i].x, v[i].y, v[i].z};
      for (int k = 0; k < 3; ++k) blo[k] = std::min(blo[k], c[k]), bhi[k] = std::max(bhi[k], c[k]);
    }
    for (int k = 0; k < 3; ++k) obj.box[2 * k] = blo[k], obj.box[2 * k + 1] = bhi[k];
    vxMapObjectBounds(&obj);
  }
  if (editView.actor) vxSetActorPosition(editView.actor, 0, 0, 0);
}

void _vxSetSelection(int count, SelectionItem* entries) {
  // Keeps the caller's pointer and makes no copy, so the array must stay alive until another
  // selection is set or a model is loaded. A null array or a negative count becomes an empty
  // selection.
  editSelection = EditSelection{entries ? std::max(count, 0) : 0, entries};
}

int _vxFindSelection(int mode, int x, int y, SelectionItem* entry) {
  ModelImage* model = editModel();
  if (!model) {
    // In a game the actor under the point would become the target; the target
    // setter belongs to the player's weapons and is not reached from here.
    return 0;
  }
  int32_t object = -1, element = -1;
  int found = 0;
  // Mode 1 picks a vertex and mode 0 a face; other modes find nothing and return 0.
  if (mode == 1) found = vxEditPickVertex(model, editView.actor, x, y, &object, &element);
  else if (mode == 0) found = vxEditPickFace(model, editView.actor, x, y, &object, &element);
  // The entry is written only on a hit, and its unused field keeps the value the caller had there.
  if (found && entry) *entry = SelectionItem{mode == 1 ? kItemVertex : kItemFace, object, element, entry->unused};
  return found;
}

void _vxGetAllSelection(int* count, SelectionItem* entries, int maximum) {
  vxEditGetAllSelection(editModel(), count, entries, maximum);
}

int _vxGetAllObjects(char* names, SelectionItem* entries, int* counts, int* kind1, int* kind2) {
  return vxEditGetAllObjects(editModel(), names, entries, counts, kind1, kind2);
}

void _vxSetAllObjects(int, const int* kind1, const int* kind2) { vxEditSetAllObjects(editModel(), kind1, kind2); }

void _vxRotateObjectBounding(int object, int direction) { vxEditRotateBounding(editModel(), object, direction); }

void _vxGenObjectBounding(int object) { vxEditGenBounding(editModel(), object); }

void _vxSetMaterialSelection(int count, const SelectionItem* entries, int material, int colour) {
  // The mask leaves out bits 0 to 3 and 5 to 7, among them the groups that _vxGetMaterialSelection
  // reads back.
  vxEditSetBits(editModel(), count, entries, 0xFFFFFF10u, uint32_t(material), faceColourOf(colour));
}

void _vxGetMaterialSelection(int count, const SelectionItem* entries, int* material, int* colour, int* flags,
                             int* texture, int* repeat) {
  // Three separate groups of material bits: 0 and 1, 2 and 3, and bit 5.
  const uint32_t masks[3] = {3, 12, 32};
  const SelectionBits bits = vxEditGetBits(editModel(), count, entries, masks, texturePartTable);
  int m = 0, f = 0;
  // A group counts only when the whole selection agrees on it. If the first group is 2 throughout,
  // the second is mixed and the third is set, material becomes 34 and flags 5. A mixed group reads
  // as 0, so the caller has to look at flags to tell it from a true 0.
  for (int k = 0; k < 3; ++k)
    if (bits.masked[k].any && bits.masked[k].same) m |= int(bits.masked[k].value), f |= 1 << k;
  if (bits.texture.any && bits.texture.same) f |= 8;
  if (material) *material = m;
  if (flags) *flags = f;
  // One colour exists only if the selected faces share their texture word, which is flag 8;
  // otherwise 0 is reported.
  if (colour) *colour = (f & 8) ? colourOfFace(bits.texture.value) : 0;
  if (texture) *texture = int(bits.partReference);
  if (repeat) *repeat = int(bits.repeatCounts);
}

void _vxSetAttributSelection(int count, const SelectionItem* entries, int attribute) {
  // The attribute goes to the upper 16 bits, the half that the mask leaves out, and
  // _vxGetAttributSelection reads it from there.
  vxEditSetBits(editModel(), count, entries, 0xFFFFu, uint32_t(attribute) << 16, 0);
}

void _vxGetAttributSelection(int count, const SelectionItem* entries, int* value, int* flags) {
  // The two attribute bytes are compared separately. If the low byte is 0x12 throughout and the
  // high byte is mixed, value is 0x12 and flags is 1. The third mask is zero and the loop below
  // does not read its result.
  const uint32_t masks[3] = {0xFF0000u, 0xFF000000u, 0};
  const SelectionBits bits = vxEditGetBits(editModel(), count, entries, masks, texturePartTable);
  uint32_t v = 0;
  int f = 0;
  for (int k = 0; k < 2; ++k)
    if (bits.masked[k].any && bits.masked[k].same) v |= bits.masked[k].value, f |= 1 << k;
  if (value) *value = int(v >> 16);
  if (flags) *flags = f;
}

void _vxSetHideSelection(int count, const SelectionItem* entries) { vxEditHide(editModel(), count, entries); }

void _vxUnhideAll() { vxEditUnhideAll(editModel()); }

void _vxFlipSelection(int count, const SelectionItem* entries) { vxEditFlip(editModel(), count, entries); }

int _vxMergeSelection(int count, SelectionItem* entries) {
  ModelImage* model = editModel();
  if (!model) return 1;
  ModelImage* image = vxEditMergeFaces(model, count, entries);
  adoptEditModel(image);
  // 0 means merged; 1 means that there was no model or that no new image came of it.
  return image ? 0 : 1;
}

int _vxDivideSelection(int count, const SelectionItem* entries) {
  adoptEditModel(vxEditDivideFace(editModel(), count, entries));
  // The result is 0 whether or not a new image was made.
  return 0;
}

int _vxSplitSelection(int count, const SelectionItem* entries) {
  adoptEditModel(vxEditSplitFace(editModel(), count, entries));
  return 0;
}

void _vxGetSortSelection(int count, const SelectionItem* entries, int* place, int* minimum, int* maximum) {
  // The place is asked for the octant the model is now seen from, and _vxSetSortSelection uses the
  // same octant. Turning the view between the two calls may therefore address another order.
  vxEditGetSort(editModel(), count, entries, editOctant(), place, minimum, maximum);
}

// The place is the step: 1 one place earlier, 2 one place later.
void _vxSetSortSelection(int count, const SelectionItem* entries, int place) {
  vxEditSetSort(editModel(), count, entries, place, editOctant());
}

void _vxSetTextureSelection(int count, const SelectionItem* entries, int textureId, int repeatX, int repeatY) {
  const TexturePartTable& parts = texturePartTable;
  const uint32_t id = uint32_t(textureId);
  // Searches from the end, so of several parts with the same id the last one is taken. An unknown
  // id leaves the faces as they are.
  for (int32_t k = parts.count - 1; k >= 0; --k) {
    if (uint32_t(parts.id[k]) != (id & 0xFFFF)) continue;
    const uint32_t tile = (id >> 16) & 0xFF;
    // The top byte of the id names the palette, and 0 there takes the part's own.
    const uint32_t palette = (id >> 24) ? (id >> 24) : uint32_t(parts.palette[k]) & 0xFF;
    // Reads one address past the part, so the table needs a closing address after its last part.
    // The sum is in 64 bits and cannot wrap.
    if (uint64_t(parts.address[k]) + 256ull * (tile + 1) > parts.address[k + 1]) return;  // beyond the part
    // A tile step is 256, which leaves the low byte of the address free for the palette. Id
    // 0x05020007 means part 7, tile 2, palette 5; with the part at 0x10000 the word is 0x10205.
    vxEditSetTexture(editModel(), count, entries, (parts.address[k] + 256 * tile) | palette, repeatX, repeatY);
    return;
  }
}

void _vxRotateTextureSelection(int count, const SelectionItem* entries, int direction) {
  vxEditRotateTexture(editModel(), count, entries, direction);
}

void _vxSetObjName(const char* text) { vxEditSetName(editModel(), text); }

void _vxGetObjName(char* text) { vxEditGetName(editModel(), text); }

void _vxGetObjPosInfo(int* octant) {
  if (octant) *octant = editOctant();
}

void _vxFinalObjectTexture(void* model) {
  if (model) vxFinalObjectTexture(static_cast<ModelImage*>(model));
}

void _vxSendGlobalMaterial(int index, int a, int b, int c) {
  // Checked because the index goes straight into the table; a bad one is logged and nothing is
  // stored.
  if (index < 0 || index >= kMaterialCount) {
    vxAddToLog("Error vxSendGlobalMaterial", std::to_string(index).c_str());
    return;
  }
  globalMaterialTable[index] = MaterialLighting{a, b, c};
}

void _vxOutport(int port, int value) {
  vxAddToLog("vxOutport", (std::to_string(port) + " " + std::to_string(value) + ": no I/O ports").c_str());
}

int _vxInport(int port) {
  vxAddToLog("vxInport", (std::to_string(port) + ": no I/O ports").c_str());
  return 0;
}

void vxDrawEditOverlays() {
  if (editSelection.count > 0)
    vxDrawEditSelection(editView.model, editView.actor, editSelection.count, editSelection.items);
}
