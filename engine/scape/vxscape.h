// The engine's landscape, scene and effects library: models, scene and actors,
// viewports, texture libraries and the texture binding of models.
// Records that other modules or files see keep their fixed layouts; every
// pointer slot in them is a 32-bit arena offset (Ptr32).
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>

#include "platform/Platform.h"
#include "engine/render/vxrender.h"

// ================================================================ .vxf model images

struct Face {
  int32_t v0, v1, v2;
  uint32_t texture;  // tile address | palette, a colour, or an unbound library reference
  int32_t v3;        // fourth corner of a quad; texture half of a triangle
  uint32_t flags;
};
static_assert(sizeof(Face) == 24);
static_assert(offsetof(Face, texture) == 12 && offsetof(Face, v3) == 16 && offsetof(Face, flags) == 20);

namespace face {
constexpr uint32_t kModeMask = 0x1F;
constexpr uint32_t kQuad = 1u << 4;
constexpr uint32_t kDoubleSided = 1u << 5;
constexpr uint32_t kRepeatMask = 0xFF00;
constexpr uint32_t kHidden = 1u << 31;
constexpr uint32_t kReference = 1u << 31;  // in the texture word
inline bool isColour(uint32_t flags) { return (flags & 3) == 3; }
inline bool isVertexShaded(uint32_t flags) { return (flags & 3) == 2; }
inline bool isTextured(uint32_t flags) { return (flags & 0xC) != 0; }
inline bool hasBothTextureBits(uint32_t flags) { return (flags & 0xC) == 0xC; }
inline uint32_t attribute(uint32_t flags) { return (flags >> 16) & 0xFF; }
constexpr uint32_t kTrackF = 0x66;
constexpr uint32_t kTrackG = 0x67;
}  // namespace face

struct ModelLod {
  int32_t reserved;  // copied into the part instance
  int32_t faceCount;
  Ptr32<Face> faces;
  Ptr32<FixVector> faceNormals;
  int32_t vertexCount;
  Ptr32<FixVector> vertices;
  Ptr32<FixVector> vertexNormals;
  Ptr32<uint16_t> faceOrder;    // 8 lists of faceCount entries
  Ptr32<uint16_t> vertexCodes;  // low byte: marker code
};
static_assert(sizeof(ModelLod) == 36);
static_assert(offsetof(ModelLod, faceCount) == 4 && offsetof(ModelLod, faces) == 8 &&
              offsetof(ModelLod, faceNormals) == 12 && offsetof(ModelLod, vertexCount) == 16 &&
              offsetof(ModelLod, vertices) == 20 && offsetof(ModelLod, vertexNormals) == 24 &&
              offsetof(ModelLod, faceOrder) == 28 && offsetof(ModelLod, vertexCodes) == 32);

constexpr int kModelLods = 8;
constexpr int kMaxChildren = 32;

struct ModelObject {
  char name[12];
  int32_t pivot[3];
  int32_t box[6];  // min x, max x, min y, max y, min z, max z
  int32_t cornerX[4];
  int32_t cornerY[4];
  uint8_t kind;
  uint8_t kind2;
  uint8_t spare;
  uint8_t objectFlags;  // bit 7: hidden
  int32_t vertexCount;
  int32_t parent;  // -1 for a root
  int32_t childCount;
  int32_t children[kMaxChildren];
  ModelLod lods[kModelLods];
};
static_assert(sizeof(ModelObject) == 512);
static_assert(offsetof(ModelObject, pivot) == 12 && offsetof(ModelObject, box) == 24 &&
              offsetof(ModelObject, cornerX) == 48 && offsetof(ModelObject, cornerY) == 64 &&
              offsetof(ModelObject, kind) == 80 && offsetof(ModelObject, kind2) == 81 &&
              offsetof(ModelObject, objectFlags) == 83 && offsetof(ModelObject, vertexCount) == 84 &&
              offsetof(ModelObject, parent) == 88 && offsetof(ModelObject, childCount) == 92 &&
              offsetof(ModelObject, children) == 96 && offsetof(ModelObject, lods) == 224);

constexpr uint8_t kObjectHidden = 0x80;

// The image header; the objects follow it.
struct ModelImage {
  uint16_t flags;
  uint16_t vertexShading;
  uint32_t objectCount;
  int32_t totalVertices;
  int32_t textureBlockOffset;
  int32_t textureBlockSize;

  ModelObject* objects() { return reinterpret_cast<ModelObject*>(this + 1); }
  const ModelObject* objects() const { return reinterpret_cast<const ModelObject*>(this + 1); }
  ModelObject& object(uint32_t i) { return objects()[i]; }
  char* base() { return reinterpret_cast<char*>(this); }
};
static_assert(sizeof(ModelImage) == 20);
static_assert(offsetof(ModelImage, objectCount) == 4 && offsetof(ModelImage, totalVertices) == 8 &&
              offsetof(ModelImage, textureBlockOffset) == 12 &&
              offsetof(ModelImage, textureBlockSize) == 16);

constexpr int32_t kBoxMargin = 0x21999;  // 2.1
constexpr int32_t kBoundsStartMin = 0x7D000000;
constexpr int32_t kBoundsStartMax = static_cast<int32_t>(0x83000000u);

// Checks a model file held in memory: every count, offset and index against
// the file's size. Empty when sound, else what is wrong.
std::string vxCheckModelFile(const uint8_t* bytes, size_t length);

ModelImage* vxLoadModelFile(const char* fileName);
// The same from bytes in memory (the loader's second half); null when refused.
ModelImage* vxLoadModelBytes(const uint8_t* bytes, size_t length, const char* what);
int vxSaveModelFile(const char* fileName, ModelImage* image);
void vxRelocateModel(ModelImage* image, uint32_t shift);
void vxUnrelocateModel(ModelImage* image);
void vxRebaseModel(ModelImage* image, int32_t delta);
// A private copy of a relocated image: its arrays and its own texture words
// point into the copy, so the source may be freed first.
ModelImage* vxCopyModel(const ModelImage* image);
void vxFreeModel(ModelImage* image);
uint32_t vxModelImageSize(const ModelImage* image);  // texture block offset + size
uint32_t vxModelTextureBlock(ModelImage* image);     // arena address, 256-aligned

void vxConvertModelColours(ModelImage* image);
void vxSetModelFlatColour(ModelImage* image, int r, int g, int b);
void vxPaintModelWreck(ModelImage* image);
void vxCopyModelGeometry(ModelImage* target, ModelImage* fresh);
constexpr int kMaxTrackFaces = 32;
void vxCollectTrackFaces(ModelImage* image, int* countF, Face** listF, int* countG, Face** listG,
                         int* animation);
void vxSetTrackFrame(ModelImage* image, int count, Face** list, int animation, uint32_t frame);
void vxShowObjectsOfKind(ModelImage* image, int code);
void vxMapObjectBounds(ModelObject* object);
void vxFaceNormal(FixVector* out, const FixVector& v0, const FixVector& v1, const FixVector& v2);

// Walks every distinct LOD slot (a run of equal face arrays counts once).
template <class Fn>
void forEachDistinctLod(ModelImage* image, Fn&& fn) {
  for (uint32_t o = 0; o < image->objectCount; ++o) {
    ModelObject& obj = image->object(o);
    for (int s = 0; s < kModelLods; ++s) {
      if (s > 0 && obj.lods[s].faces.off == obj.lods[s - 1].faces.off) continue;
      fn(obj, obj.lods[s]);
    }
  }
}

// ================================================================ texture manager
// Texture memory holds every uploaded texture part as 16 x 16 tiles of 256
// bytes; addresses are arena offsets, so a texture word is address | palette.
constexpr int kMaxTextureParts = 1536;

struct TexturePartTable {
  int32_t count = 0;
  int32_t id[kMaxTextureParts] = {};
  uint32_t address[kMaxTextureParts + 1] = {};  // entry count: the end of the last part
  int32_t palette[kMaxTextureParts] = {};
};
extern TexturePartTable texturePartTable;

struct TextureListEntry {
  int32_t id;
  int32_t type;     // 0 none, 1..63
  int32_t variant;  // 0..15
  int32_t width;
  int32_t height;
  int32_t palette;
  uint32_t address;
};
struct TextureList {
  int32_t count = 0;
  TextureListEntry entry[kMaxTextureParts] = {};
};
extern TextureList textureList;

// Announces the palettes and the texel bytes of the next upload: frees the old
// texture memory and empties both tables. False when refused (logged).
bool vxSetupTextureLib(int paletteCount, int64_t totalBytes);
void vxSendTexturePal(int palette, const int32_t* colours, const uint8_t* classBytes);
// Appends one part; false when it does not fit the tables or texture memory (logged).
bool vxSendTexturePart(int partId, int flags, int palette, int width, int height, const uint8_t* texels);
// A pointer to texture memory for [address, address + bytes), null outside it.
uint8_t* vxTextureBytes(uint32_t address, size_t bytes);
void vxReleaseTextureMemory();

// ================================================================ texture libraries
constexpr int kTextureLibSlots = 8;
constexpr int kMaxTextureLibEntries = 4096;
constexpr int kTextureLibHeader = 2312;  // first entry
constexpr int kTextureLibEntrySize = 112;
constexpr int kTextureBitmapWidth = 256;
constexpr int kTextureBitmapHeight = 4096;
constexpr int kTextureBitmapPixels = 1078;

struct TextureLibEntry {
  uint32_t id;  // bits 0-11 index, 12-15 variant, 16-21 type
  int32_t width, height;
  int32_t x, y;  // top-left texel in units of 16, y from the top
};

struct TextureLib {
  int32_t first = 0;
  int32_t count = 0;
  uint8_t shadeMap[256] = {};
  uint8_t palette[2048] = {};  // 256 x (red, green, blue, 0) in the first 1024 bytes
  TextureLibEntry entries[kMaxTextureLibEntries] = {};
  const uint8_t* pixels = nullptr;  // while the parts are sent
};
extern TextureLib textureLibs[kTextureLibSlots];

void vxLoadTextureLib(const char* indexPath, int slot, int pass);
void vxReadTextureLib(const char* indexPath, const char* bitmapPath, int slot, int pass);
void vxRegisterTextureLibs();
void vxSendTextureLibParts(int slot);
// The whole sequence: register, pass 0 of "%s1.tlb".."%s8.tlb", register, pass 1.
void vxLoadTextureLibSet(const char* basePath);

constexpr int kMaterialRows = 64;
constexpr int kMaterialVariants = 16;
extern int32_t materialTextureTable[kMaterialRows][kMaterialVariants];
void vxBuildMaterialTextureTable();
// The texture word of material m (row m - 28), variant 0; 0 when none.
uint32_t vxMaterialTexture(int material);

struct TextureAnim {
  int32_t bytesPerFrame;
  int32_t source;  // texture-list index
  uint32_t frames[16];
  int32_t bufferOffset;
  int32_t step;
  int32_t frameCount;
};
extern TextureAnim* textureAnims;
extern int32_t textureAnimCount;
void vxBuildTextureAnims();
// Frees every animation frame and table built so far (engine release).
void vxFreeTextureAnims();
int vxFindTextureAnim(uint32_t textureWord);
uint32_t vxTextureAnimFrame(int animation, uint32_t n);
// Whether a tile lies in a frame of any animation built so far (their buffers are kept).
bool vxTextureAnimHolds(uint32_t tile);

void vxTileTexture(uint8_t* tiled, const uint8_t* rows, int width, int height);
void vxUntileTexture(uint8_t* rows, const uint8_t* tiled, int width, int height);
void vxShiftTextureRows(uint8_t* out, const uint8_t* rows, int width, int height, int shift);

// ================================================================ texture binding
// Owners register the models they load so that vxRemapAllTextures binds them,
// in the order of the categories.
enum class BoundModelKind { Edit, Cockpit, ScapeMesh, MapObject, Unit };
void vxTrackModel(ModelImage* model, BoundModelKind kind);
void vxUntrackModel(ModelImage* model);
// Drops what the binding remembers of a model (called by vxFreeModel).
void vxForgetModelTextures(ModelImage* model);

void vxRemapModelTextures(ModelImage* model, int n, const int32_t* ids, const uint32_t* addresses,
                          const int32_t* palettes, bool useDefault);
void vxCollectModelTextures(ModelImage* model, int n, const int32_t* ids, const uint32_t* addresses);
void vxEditCollectTextures(int n, const int32_t* ids, const uint32_t* addresses);
void vxEditRemapTextures(ModelImage* model, int n, const int32_t* ids, const uint32_t* addresses,
                         const int32_t* palettes);
void vxRemapAllTextures(const TexturePartTable& table);
void vxUnbindMeshTextures();
void vxFinalTextureLib();
void vxFinalObjectTexture(ModelImage* model);
// The page an unresolved texture reference is bound to (arena address).
uint32_t vxDefaultTexturePage();

// ================================================================ scene and actors
constexpr int kActorPoolGrowth = 8192;
constexpr int kNamedCameras = 16;

struct ActorPart {
  int32_t frameNumber;  // render frame of the last transform
  FixMatrix base;       // translation by the object's pivot
  FixMatrix local;      // base x the part's own transform
  FixMatrix combined;   // computed by the transform each frame
  Ptr32<ActorPart> parent;
  Ptr32<ModelObject> object;
  FixVector hitBox[24];
  int32_t shading;  // the model's per-vertex shading flag
  int32_t level;    // LOD slot drawn
  int32_t childCount;
  Ptr32<ActorPart> children[kMaxChildren];
  Ptr32<FixVector> viewVertices;
  Ptr32<uint8_t> screenVertices;  // 12 bytes per vertex
  Ptr32<FixVector> vertexNormals;
  Ptr32<uint8_t> vertexBytes;
  Ptr32<FixVector> faceNormals;
  ModelLod lods[kModelLods];
};
static_assert(sizeof(ActorPart) == 940);
static_assert(offsetof(ActorPart, base) == 4 && offsetof(ActorPart, local) == 68 &&
              offsetof(ActorPart, combined) == 132 && offsetof(ActorPart, parent) == 196 &&
              offsetof(ActorPart, object) == 200 && offsetof(ActorPart, hitBox) == 204 &&
              offsetof(ActorPart, shading) == 492 && offsetof(ActorPart, level) == 496 &&
              offsetof(ActorPart, childCount) == 500 && offsetof(ActorPart, children) == 504 &&
              offsetof(ActorPart, viewVertices) == 632 && offsetof(ActorPart, faceNormals) == 648 &&
              offsetof(ActorPart, lods) == 652);

struct ScapeActor {
  char name[20];
  int32_t index;  // own pool index, never changed
  int32_t type;   // 0 mesh actor, 1 model-less entry
  int32_t previous;
  int32_t next;
  Ptr32<void> owner;  // e.g. the unit actor's local data; freed with the actor
  Ptr32<ModelImage> model;  // borrowed
  int32_t hidden;
  int32_t minusOne;
  int32_t kind;
  int32_t zero;
  Ptr32<void> ownedBuffer;
  Ptr32<ScapeActor> poolBase;
  int32_t modelFlags;
  Ptr32<uint8_t> vertexBytes;
  Ptr32<uint8_t> vertexBuffer;  // 12-byte view vertices, then 12-byte screen vertices
  Ptr32<FixVector> vertexNormals;
  Ptr32<FixVector> faceNormals;
  Ptr32<ActorPart> parts;
  int32_t position[3];
  int32_t angles[3];
};
static_assert(sizeof(ScapeActor) == 116);
static_assert(offsetof(ScapeActor, index) == 20 && offsetof(ScapeActor, owner) == 36 &&
              offsetof(ScapeActor, model) == 40 && offsetof(ScapeActor, hidden) == 44 &&
              offsetof(ScapeActor, kind) == 52 && offsetof(ScapeActor, poolBase) == 64 &&
              offsetof(ScapeActor, modelFlags) == 68 && offsetof(ScapeActor, vertexBytes) == 72 &&
              offsetof(ScapeActor, parts) == 88 && offsetof(ScapeActor, position) == 92 &&
              offsetof(ScapeActor, angles) == 104);

struct NamedCamera {
  char name[20];  // first byte 0: free
  int32_t position[3];
  int32_t angles[3];
  Fixed farValue;   // 1000.0
  Fixed nearValue;  // 1.0
  Fixed centreX;    // 320.0
  Fixed scale;      // 1000.0
  Fixed centreY;    // 240.0
};
static_assert(sizeof(NamedCamera) == 64);
static_assert(offsetof(NamedCamera, position) == 20 && offsetof(NamedCamera, angles) == 32 &&
              offsetof(NamedCamera, farValue) == 44 && offsetof(NamedCamera, nearValue) == 48 &&
              offsetof(NamedCamera, centreX) == 52 && offsetof(NamedCamera, scale) == 56 &&
              offsetof(NamedCamera, centreY) == 60);

struct Scene {
  int32_t poolSize;
  int32_t freeHead;
  int32_t usedHead;
  Ptr32<ScapeActor> pool;
  NamedCamera cameras[kNamedCameras];
};
static_assert(sizeof(Scene) == 16 + 16 * 64);

Scene* vxCreateScene();
void vxFreeScene(Scene* scene);
bool vxGrowActorPool(Scene* scene, int32_t newSize);
ScapeActor* vxNewActor(Scene* scene);
ScapeActor* AddActor(Scene* scene, ModelImage* model, const char* name, int32_t kind, void* owner);
ScapeActor* vxNewEmptyActor(Scene* scene, const char* name, uint32_t value);
void vxSceneRemoveActor(Scene* scene, ScapeActor* actor);
void vxFreeActorBuffers(ScapeActor* actor);
void vxSceneGetInfo(Scene* scene, int32_t* used, int32_t* free, int32_t* poolSize);
ScapeActor* vxSceneFindActor(Scene* scene, const char* name);
// Called with every actor the scene removes (the player's target is cleared there).
void vxSetActorRemovedHook(std::function<void(ScapeActor*)> hook);

void vxUpdateActorMatrix(ScapeActor* actor);
void vxSetActorPosition(ScapeActor* actor, Fixed x, Fixed y, Fixed z);
void vxSetActorAngles(ScapeActor* actor, Angle a, Angle b, Angle c);
void vxPlaceActor(ScapeActor* actor, Fixed x, Fixed y, Fixed z, Angle a, Angle b, Angle c);
void vxMoveActor(ScapeActor* actor, Fixed dx, Fixed dy, Fixed dz);
void vxGetActorPosition(const ScapeActor* actor, FixVector* out);
void vxGetActorAngles(const ScapeActor* actor, FixVector* out);
void vxActorMatrixFromAngles(ScapeActor* actor);
void vxActorHeadingMatrix(const ScapeActor* actor, FixMatrix* out);
void vxHideActor(ScapeActor* actor);
void vxShowActor(ScapeActor* actor);

void vxSetPartTransform(ActorPart* part, Fixed x, Fixed y, Fixed z, Angle a, Angle b, Angle c);
void vxSetActorPartTransform(ScapeActor* actor, int part, Fixed x, Fixed y, Fixed z, Angle a, Angle b, Angle c);
void vxScalePart(ActorPart* part, Fixed sx, Fixed sy, Fixed sz);

NamedCamera* vxAddNamedCamera(Scene* scene, const char* name);
NamedCamera* vxFindNamedCamera(Scene* scene, const char* name);
void vxSetCameraPose(NamedCamera* camera, Fixed x, Fixed y, Fixed z, Angle a, Angle b, Angle c);
void vxSetCameraPosYaw(NamedCamera* camera, Fixed x, Fixed y, Fixed z, Angle c);
void vxSetCameraProjection(NamedCamera* camera, Fixed centreX, Fixed scale, Fixed centreY);
void vxSetCameraRange(NamedCamera* camera, Fixed first, Fixed second);

// ================================================================ viewports
struct Viewport;
using ViewportClearCallback = void (*)(Surface* surface, Viewport* viewport);

struct Viewport {
  int32_t id;
  int32_t width;
  int32_t height;
  int32_t clearFlag;
  uint32_t clearColour;
  Ptr32<Scene> scene;          // borrowed
  Ptr32<NamedCamera> camera;   // borrowed
  Ptr32<Surface> surface;      // owned, width x (height + 2)
  Ptr32<Surface> background;   // owned once set
  int32_t clipLeft, clipRight, clipTop, clipBottom;
  ViewportClearCallback clearCallback;  // the one field wider than 32 bits here
};
static_assert(offsetof(Viewport, clearColour) == 16 && offsetof(Viewport, scene) == 20 &&
              offsetof(Viewport, surface) == 28 && offsetof(Viewport, background) == 32 &&
              offsetof(Viewport, clipLeft) == 36);

struct ClipRect {
  int32_t left, top, right, bottom;
};
extern ClipRect viewClipRect;

// The three stages of a render belong to the 3-D pipeline, which installs them.
struct RenderStages {
  void (*transform)(Viewport* viewport, int mode) = nullptr;
  void (*makeFace)(Viewport* viewport, int mode) = nullptr;
  void (*doDraw)(Viewport* viewport, int mode) = nullptr;
};
void vxSetRenderStages(const RenderStages& stages);

Viewport* vxCreateViewport(int32_t id, int32_t width, int32_t height);
void vxFreeViewport(Viewport* viewport);
void vxViewportSetScene(Viewport* viewport, Scene* scene);
void vxViewportSetCamera(Viewport* viewport, NamedCamera* camera);
void vxViewportSetBackground(Viewport* viewport, Surface* picture, ViewportClearCallback callback);
void vxViewportSetClear(Viewport* viewport, int32_t flag);
void vxClearViewport(Viewport* viewport);
void vxClearViewportPart(Viewport* viewport, int32_t whole);
void vxBlitViewport(Viewport* viewport, int32_t x, int32_t y);
Surface* vxViewportSurface(Viewport* viewport);
void vxRenderViewport(Viewport* viewport);
void vxRenderViewportPlain(Viewport* viewport);
int vxSavePcx(Viewport* viewport, const char* fileName);
void vxWritePcxRun(FILE* file, const uint8_t* bytes, int count);
// The encoding of one row; out must hold 2 x count bytes. Returns the bytes used.
size_t vxEncodePcxRun(const uint8_t* bytes, int count, uint8_t* out);
