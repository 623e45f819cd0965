// The scene: a pool of actors threaded on a free and a used list, each actor an
// instance of a model with one part per model object, and 16 named cameras.
#include <algorithm>
#include <cstring>
#include <string>

#include "vxscape.h"

namespace {

// Keeps actors in one pool per scene and moves them between a free and a used list. AddActor takes
// an entry, allocates its buffers and shares them out among one part per model object;
// vxSceneRemoveActor undoes this and returns the entry. List links are pool indices with -1 as the
// end, while parts hold direct pointers into the actor's buffers and its model, so the model must
// outlive the actor. The placement functions store position and angles and then rebuild the root
// part's matrix from its base.
std::function<void(ScapeActor*)> g_removedHook;

ScapeActor* entry(Scene* scene, int32_t index) { return scene->pool.get() + index; }

// Keeps at most 19 characters; clearing the whole field first guarantees the closing zero and
// leaves no rest of an older name.
void copyName(char (&dest)[20], const char* name) {
  std::memset(dest, 0, sizeof dest);
  if (name) std::strncpy(dest, name, sizeof dest - 1);
}

// Comparing the address as well as the index catches an actor of another scene, whose index could
// be valid here too.
bool ownsActor(Scene* scene, const ScapeActor* actor) {
  return scene && actor && scene->pool && actor->index >= 0 && actor->index < scene->poolSize &&
         entry(scene, actor->index) == actor;
}

// Clearing the slot keeps a later release of the same entry from freeing the old block again, and
// vxSceneRemoveActor reads a null vertex buffer as a sign that the buffers are gone.
void freeSlot(Ptr32<void>& slot) {
  vxFree(slot.get());
  slot = nullptr;
}
template <class T>
void freeSlot(Ptr32<T>& slot) {
  vxFree(slot.get());
  slot = nullptr;
}

// Points one part at its share of the actor's buffers and links it to its parent and children. The
// links are only addresses within the parts array, so parts that are not yet initialised may be
// named.
void initPart(ActorPart& part, ScapeActor* actor, ModelImage* model, uint32_t o, int32_t firstVertex,
              int32_t firstFace) {
  ModelObject& obj = model->object(o);
  ActorPart* parts = actor->parts.get();
  part = ActorPart{};
  vxMatrixTranslation(&part.base, obj.pivot[0], obj.pivot[1], obj.pivot[2]);
  part.local = part.base;
  vxMatrixIdentity(&part.combined);
  part.parent = obj.parent >= 0 ? &parts[obj.parent] : nullptr;
  part.object = &obj;
  part.shading = model->vertexShading;
  part.level = 0;
  part.childCount = obj.childCount;
  for (int32_t c = 0; c < obj.childCount; ++c) part.children[c] = &parts[obj.children[c]];
  const int32_t total = model->totalVertices;
  uint8_t* vertexBuffer = actor->vertexBuffer.get();
  part.viewVertices = reinterpret_cast<FixVector*>(vertexBuffer + 12 * size_t(firstVertex));
  // The vertex buffer holds the view vertices of all parts first, then their screen vertices, 12
  // bytes each. With 100 vertices in total and firstVertex 40, the view part starts at byte 480
  // and the screen part at 1200 + 480 = 1680.
  part.screenVertices = vertexBuffer + 12 * size_t(total) + 12 * size_t(firstVertex);
  part.vertexNormals = actor->vertexNormals.get() + firstVertex;
  part.vertexBytes = actor->vertexBytes.get() + firstVertex;
  part.faceNormals = actor->faceNormals.get() + firstFace;
  std::memcpy(part.lods, obj.lods, sizeof part.lods);
}

// Tries all five blocks and reports whether every one was obtained; the caller releases those that
// were. A model without faces still passes, because vxAlloc turns a size of 0 into 1.
bool allocateBuffers(ScapeActor* actor, ModelImage* model) {
  const size_t v = static_cast<size_t>(model->totalVertices);
  size_t faces = 0;
  // Only the faces of detail level 0 are counted, and AddActor advances firstFace by the same
  // count.
  for (uint32_t o = 0; o < model->objectCount; ++o) faces += static_cast<size_t>(model->object(o).lods[0].faceCount);
  actor->vertexBuffer = static_cast<uint8_t*>(vxAlloc(24 * v, ID_ACTORMAINVERTEX));
  actor->vertexNormals = static_cast<FixVector*>(vxAlloc(12 * v, ID_ACTORMAINVERTEX));
  actor->vertexBytes = static_cast<uint8_t*>(vxAlloc(v, ID_ACTORMAINVERTEX));
  actor->faceNormals = static_cast<FixVector*>(vxAlloc(12 * faces, ID_ACTORMAINVERTEX));
  actor->parts = static_cast<ActorPart*>(vxAlloc(sizeof(ActorPart) * model->objectCount, ID_ACTORMAINPART));
  return actor->vertexBuffer && actor->vertexNormals && actor->vertexBytes && actor->faceNormals && actor->parts;
}

// A previous of -1 marks the head of the list, so then the scene's head has to move instead of a
// neighbour. The actor's own links stay stale until pushFree sets them.
void unlinkUsed(Scene* scene, ScapeActor* actor) {
  if (actor->previous >= 0)
    entry(scene, actor->previous)->next = actor->next;
  else
    scene->usedHead = actor->next;
  if (actor->next >= 0) entry(scene, actor->next)->previous = actor->previous;
}

// The entry goes to the front, so the one freed last is the first to be used again.
void pushFree(Scene* scene, ScapeActor* actor) {
  actor->previous = -1;
  actor->next = scene->freeHead;
  if (scene->freeHead >= 0) entry(scene, scene->freeHead)->previous = actor->index;
  scene->freeHead = actor->index;
}

// Stops after poolSize steps or at an index outside the pool, so damaged links cannot make it run
// forever; the count reached so far is returned.
int32_t countList(Scene* scene, int32_t head, const char* damaged) {
  int32_t n = 0;
  for (int32_t i = head; i != -1; i = entry(scene, i)->next) {
    if (n >= scene->poolSize || i < 0 || i >= scene->poolSize) {
      vxAddToLog("Error vxSceneGetInfo", damaged);
      break;
    }
    ++n;
  }
  return n;
}

}  // namespace

// ---------------------------------------------------------------- scene and pool

Scene* vxCreateScene() {
  auto* scene = static_cast<Scene*>(vxAlloc(sizeof(Scene), ID_SCENE));
  if (!scene) return nullptr;
  *scene = Scene{};
  // The heads must be -1 for an empty list, since 0 is a valid entry. The pool itself is created
  // with the first actor.
  scene->freeHead = scene->usedHead = -1;
  return scene;
}

void vxFreeScene(Scene* scene) {
  if (!scene) return;
  if (scene->pool) {
    // Only used entries are visited, because entries on the free list gave up their buffers when
    // they were removed. The pool is freed after the walk, which still reads its links.
    for (int32_t i = scene->usedHead; i >= 0 && i < scene->poolSize; i = entry(scene, i)->next)
      vxFreeActorBuffers(entry(scene, i));
    vxFree(scene->pool.get());
  }
  vxFree(scene);
}

// Replaces the pool by a larger copy and chains the new entries into the free list. The free list
// has to be empty beforehand, as its head is overwritten, and pointers to entries of the old pool
// become invalid. Growing from 0 to 4 gives the chain 0, 1, 2, 3, -1.
bool vxGrowActorPool(Scene* scene, int32_t newSize) {
  if (newSize <= scene->poolSize) return false;
  auto* pool = static_cast<ScapeActor*>(vxAlloc(sizeof(ScapeActor) * size_t(newSize), ID_SCENEACTORLIST));
  if (!pool) return false;
  const int32_t oldSize = scene->poolSize;
  std::fill_n(pool, newSize, ScapeActor{});
  if (scene->pool) {
    std::memcpy(pool, scene->pool.get(), sizeof(ScapeActor) * size_t(oldSize));
    vxFree(scene->pool.get());
  }
  for (int32_t i = oldSize; i < newSize; ++i) {
    pool[i].index = i;
    pool[i].previous = i == oldSize ? -1 : i - 1;
    pool[i].next = i == newSize - 1 ? -1 : i + 1;
  }
  scene->pool = pool;
  scene->freeHead = oldSize;
  scene->poolSize = newSize;
  return true;
}

// Moves the first free entry to the front of the used list. Apart from its links the entry keeps
// whatever its last use left, so callers must set the fields they depend on.
ScapeActor* vxNewActor(Scene* scene) {
  if (!scene) return nullptr;
  if (scene->freeHead == -1) {
    // Each scene's pool grows once, on its first actor; entries never move after that.
    if (scene->pool) {
      vxAddToLog("New Actor Stuff!", "New Actor Stuff!");
      return nullptr;
    }
    vxGrowActorPool(scene, scene->poolSize + kActorPoolGrowth);
  }
  // Still -1 here means that the pool could not be allocated.
  if (scene->freeHead == -1) return nullptr;
  ScapeActor* e = entry(scene, scene->freeHead);
  scene->freeHead = e->next;
  if (e->next >= 0) entry(scene, e->next)->previous = -1;
  e->previous = -1;
  e->next = scene->usedHead;
  if (scene->usedHead >= 0) entry(scene, scene->usedHead)->previous = e->index;
  scene->usedHead = e->index;
  return e;
}

// On success the actor takes over owner, which is later released through vxFree and so has to come
// from the matching allocator. On every null return the caller still owns it.
ScapeActor* AddActor(Scene* scene, ModelImage* model, const char* name, int32_t kind, void* owner) {
  if (!model) {
    vxAddToLog("Error Null Obj", "Null Obj!");
    return nullptr;
  }
  ScapeActor* actor = vxNewActor(scene);
  if (!actor) {
    vxAddToLog("Error AddActor", "No Actor get");
    return nullptr;
  }
  copyName(actor->name, name);
  actor->type = 0;
  actor->hidden = 0;
  actor->minusOne = -1;
  actor->zero = 0;
  actor->ownedBuffer = nullptr;
  actor->model = model;
  actor->owner = owner;
  actor->kind = kind;
  actor->poolBase = scene->pool.get();
  actor->modelFlags = model->flags;
  if (!allocateBuffers(actor, model)) {
    vxAddToLog("Error AddActor", "No memory for the actor's buffers");
    actor->owner = nullptr;  // the caller keeps its record when the actor is refused
    unlinkUsed(scene, actor);
    pushFree(scene, actor);
    vxFreeActorBuffers(actor);
    return nullptr;
  }
  int32_t firstVertex = 0, firstFace = 0;
  ActorPart* parts = actor->parts.get();
  for (uint32_t o = 0; o < model->objectCount; ++o) {
    initPart(parts[o], actor, model, o, firstVertex, firstFace);
    // Running sums give each part its own range: objects with 8, 12 and 4 vertices start at 0, 8
    // and 20. The counts must add up to no more than totalVertices, which sized the buffers.
    firstVertex += model->object(o).vertexCount;
    firstFace += model->object(o).lods[0].faceCount;
  }
  for (int k = 0; k < 3; ++k) actor->position[k] = actor->angles[k] = 0;
  return actor;
}

// Makes a hidden actor of type 1 without model, parts or buffers. The placement functions that
// rebuild the root matrix use the first part and so must not be called on it.
ScapeActor* vxNewEmptyActor(Scene* scene, const char* name, uint32_t value) {
  ScapeActor* actor = vxNewActor(scene);
  if (!actor) return nullptr;
  // The reset below wipes the whole entry, so index and links are saved and put back; otherwise
  // the used list would break at this point.
  const int32_t index = actor->index, previous = actor->previous, next = actor->next;
  *actor = ScapeActor{};
  actor->index = index;
  actor->previous = previous;
  actor->next = next;
  copyName(actor->name, name);
  actor->type = 1;
  actor->hidden = 1;
  actor->owner.off = value;
  actor->poolBase = scene->pool.get();
  return actor;
}

void vxFreeActorBuffers(ScapeActor* actor) {
  freeSlot(actor->owner);
  freeSlot(actor->ownedBuffer);
  freeSlot(actor->parts);
  freeSlot(actor->vertexBuffer);
  freeSlot(actor->vertexNormals);
  freeSlot(actor->vertexBytes);
  freeSlot(actor->faceNormals);
}

void vxSceneRemoveActor(Scene* scene, ScapeActor* actor) {
  if (!ownsActor(scene, actor)) {
    vxAddToLog("Error vxSceneRemoveActor", "actor not in this scene");
    return;
  }
  // The hook runs before anything is unlinked or freed, so it can still read the complete actor.
  if (g_removedHook) g_removedHook(actor);
  // An entry that was already removed has no vertex buffer. Putting it on the free list a second
  // time would corrupt the links, so it is only logged.
  if (!actor->vertexBuffer) {
    const ModelImage* model = actor->model.get();
    const std::string name = model ? std::string(model->objects()[0].name, strnlen(model->objects()[0].name, 12)) : "";
    vxAddToLog("Error vxSceneRemoveActor Free Actor", name.c_str());
    return;
  }
  unlinkUsed(scene, actor);
  pushFree(scene, actor);
  vxFreeActorBuffers(actor);
}

void vxSceneGetInfo(Scene* scene, int32_t* used, int32_t* free, int32_t* poolSize) {
  const int32_t f = countList(scene, scene->freeHead, "Damage Free ActorList");
  const int32_t u = countList(scene, scene->usedHead, "Damage Used ActorList");
  if (used) *used = u;
  if (free) *free = f;
  if (poolSize) *poolSize = scene->poolSize;
}

// Searches from the newest actor, as new ones go to the front; among equal names the latest
// addition is found.
ScapeActor* vxSceneFindActor(Scene* scene, const char* name) {
  if (!scene || !name) return nullptr;
  for (int32_t i = scene->usedHead; i != -1; i = entry(scene, i)->next)
    if (std::strncmp(entry(scene, i)->name, name, sizeof ScapeActor::name) == 0) return entry(scene, i);
  return nullptr;
}

// There is one hook for all scenes; setting another replaces it, and an empty one turns it off.
void vxSetActorRemovedHook(std::function<void(ScapeActor*)> hook) { g_removedHook = std::move(hook); }

// ---------------------------------------------------------------- placement

void vxUpdateActorMatrix(ScapeActor* actor) {
  ActorPart& root = actor->parts.get()[0];
  root.local = root.base;
  vxMatrixTranslatePost(&root.local, actor->position[0], actor->position[1], actor->position[2]);
  vxMatrixRotatePost(&root.local, actor->angles[0], actor->angles[1], actor->angles[2]);
}

void vxSetActorPosition(ScapeActor* actor, Fixed x, Fixed y, Fixed z) {
  actor->position[0] = x;
  actor->position[1] = y;
  actor->position[2] = z;
  vxUpdateActorMatrix(actor);
}

void vxSetActorAngles(ScapeActor* actor, Angle a, Angle b, Angle c) {
  actor->angles[0] = a;
  actor->angles[1] = b;
  actor->angles[2] = c;
  vxUpdateActorMatrix(actor);
}

// Stores the position directly and leaves the rebuild to vxSetActorAngles, so the matrix is
// computed once and not twice.
void vxPlaceActor(ScapeActor* actor, Fixed x, Fixed y, Fixed z, Angle a, Angle b, Angle c) {
  actor->position[0] = x;
  actor->position[1] = y;
  actor->position[2] = z;
  vxSetActorAngles(actor, a, b, c);
}

void vxMoveActor(ScapeActor* actor, Fixed dx, Fixed dy, Fixed dz) {
  vxSetActorPosition(actor, vxFixAdd(actor->position[0], dx), vxFixAdd(actor->position[1], dy),
                     vxFixAdd(actor->position[2], dz));
}

void vxGetActorPosition(const ScapeActor* actor, FixVector* out) {
  *out = {actor->position[0], actor->position[1], actor->position[2]};
}

void vxGetActorAngles(const ScapeActor* actor, FixVector* out) {
  *out = {actor->angles[0], actor->angles[1], actor->angles[2]};
}

// Uses the same values as vxUpdateActorMatrix but rotates before translating. The two results
// differ as soon as both an angle and an offset are in play, so they cannot stand in for each
// other.
void vxActorMatrixFromAngles(ScapeActor* actor) {
  ActorPart& root = actor->parts.get()[0];
  root.local = root.base;
  vxMatrixRotatePost(&root.local, actor->angles[0], actor->angles[1], actor->angles[2]);
  vxMatrixTranslatePost(&root.local, actor->position[0], actor->position[1], actor->position[2]);
}

// Applies the position and the third angle only, and writes to out; the actor's own matrix is
// unchanged.
void vxActorHeadingMatrix(const ScapeActor* actor, FixMatrix* out) {
  *out = actor->parts.get()[0].base;
  vxMatrixTranslatePost(out, actor->position[0], actor->position[1], actor->position[2]);
  vxMatrixRotatePost(out, 0, 0, actor->angles[2]);
}

void vxHideActor(ScapeActor* actor) { actor->hidden = 1; }
void vxShowActor(ScapeActor* actor) { actor->hidden = 0; }

// The values are relative to the part's base and replace the previous transform instead of adding
// to it.
void vxSetPartTransform(ActorPart* part, Fixed x, Fixed y, Fixed z, Angle a, Angle b, Angle c) {
  part->local = part->base;
  vxMatrixTranslatePost(&part->local, x, y, z);
  vxMatrixRotatePost(&part->local, a, b, c);
}

// Does nothing for a part number outside the model or for an actor without a model or parts.
void vxSetActorPartTransform(ScapeActor* actor, int part, Fixed x, Fixed y, Fixed z, Angle a, Angle b, Angle c) {
  const ModelImage* model = actor->model.get();
  if (!model || part < 0 || static_cast<uint32_t>(part) >= model->objectCount || !actor->parts) return;
  vxSetPartTransform(&actor->parts.get()[part], x, y, z, a, b, c);
}

// Builds a diagonal matrix, with kFixOne as the neutral factor, and multiplies it onto the base. A
// transform set earlier by vxSetPartTransform is lost.
void vxScalePart(ActorPart* part, Fixed sx, Fixed sy, Fixed sz) {
  FixMatrix scale;
  vxMatrixIdentity(&scale);
  scale[0] = sx;
  scale[5] = sy;
  scale[10] = sz;
  vxMatrixMul(&part->local, &part->base, &scale);
}

// ---------------------------------------------------------------- named cameras

NamedCamera* vxAddNamedCamera(Scene* scene, const char* name) {
  for (NamedCamera& camera : scene->cameras) {
    if (camera.name[0] != 0) continue;
    copyName(camera.name, name);
    camera.farValue = 1000 * kFixOne;
    camera.nearValue = kFixOne;
    camera.centreX = 320 * kFixOne;
    camera.scale = 1000 * kFixOne;
    camera.centreY = 240 * kFixOne;
    return &camera;
  }
  return nullptr;
}

// Names are not checked for duplicates when added, so the lowest slot with a matching name wins.
NamedCamera* vxFindNamedCamera(Scene* scene, const char* name) {
  if (!name) return nullptr;
  for (NamedCamera& camera : scene->cameras)
    if (camera.name[0] && std::strncmp(camera.name, name, sizeof camera.name) == 0) return &camera;
  return nullptr;
}

void vxSetCameraPose(NamedCamera* camera, Fixed x, Fixed y, Fixed z, Angle a, Angle b, Angle c) {
  camera->position[0] = x;
  camera->position[1] = y;
  camera->position[2] = z;
  camera->angles[0] = a;
  camera->angles[1] = b;
  camera->angles[2] = c;
}

// Sets the first two angles to 0, so a tilt given earlier through vxSetCameraPose does not
// survive.
void vxSetCameraPosYaw(NamedCamera* camera, Fixed x, Fixed y, Fixed z, Angle c) {
  vxSetCameraPose(camera, x, y, z, 0, 0, c);
}

void vxSetCameraProjection(NamedCamera* camera, Fixed centreX, Fixed scale, Fixed centreY) {
  camera->centreX = centreX;
  camera->scale = scale;
  camera->centreY = centreY;
}

// The first value is the near limit and the second the far one.
void vxSetCameraRange(NamedCamera* camera, Fixed first, Fixed second) {
  camera->farValue = second;
  camera->nearValue = first;
}
