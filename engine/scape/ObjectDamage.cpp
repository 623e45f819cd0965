// Object damage: whole-object stages (separate models found by name), face
// damage levels copied face by face from the stage models and spread through
// damage groups, and the private map copies (block, object chain, model) that
// a damaged object needs. Every private block is announced to the AI library.
#include <algorithm>
#include <cstring>

#include "ai/core/AIRecords.h"
#include "Landscape.h"

// Turns a hit on a map object into visible damage, either by swapping in the next stage model or
// by rewriting faces one at a time. The model name drives both: its second character is the stage
// letter, starting at 'A', and the other characters tie the stages together. For face damage the
// order matters: the pieces are collected, each piece still at 'A' gets a private model, chain and
// block, that copy is marked, and then its faces change. Writing faces before copying would alter
// other tiles that share the model. vxDamageApplyGroup reaches the same face levels by group and
// spreads them to neighbouring groups.
DamageTempEntry damageTempList[kDamageTempEntries] = {};

namespace {

// A face's damage level sits in bits 16 to 19 of its flags, so it can't exceed 15. Its group
// number sits in bits 24 to 30.
constexpr uint32_t kLevelBits = 0x000F0000u;
// Covers the level bits and the four bits above them. Clearing this mask leaves the group number
// and the hidden bit alone.
constexpr uint32_t kAttributeBits = 0x00FF0000u;
constexpr uint32_t kHiddenFace = 0x80000000u;
// Size of the face arrays in vxDamageApplyGroup; faces of a group beyond this count are left out.
constexpr int kMaxGroupFaces = 16;
constexpr int kMaxPosition = 7;

// Gives null for an index outside the filled part of the table, so callers can pass a failed
// lookup of -1 straight in.
ModelImage* modelAt(int32_t m) {
  if (!mapObjectMesh || m < 0 || m >= mapObjectMesh->head.next || m >= mapObjectMesh->head.capacity) return nullptr;
  return (*mapObjectMesh)[m];
}

const char* firstName(ModelImage* model) { return model && model->objectCount ? model->object(0).name : ""; }

// A model name as a string of at most 12 characters.
std::string nameOf(ModelImage* model) {
  const char* n = firstName(model);
  return std::string(n, strnlen(n, sizeof(ModelObject::name)));
}

// Bounds the searches by name to the indices counted by the name table, which can be fewer than
// the used mesh slots.
int32_t loadedCount() { return mapObjectName ? std::min(mapObjectName->head.count, mapObjectMesh->head.capacity) : 0; }

int32_t indexOfModel(const ModelImage* model) {
  if (!mapObjectMesh || !model) return -1;
  for (int32_t i = 0; i < mapObjectMesh->head.next; ++i)
    if ((*mapObjectMesh)[i].get() == model) return i;
  return -1;
}

int32_t blockChain(int32_t tileX, int32_t tileY) { return vxTileBlock(tileX, tileY).objects; }

bool tileInMap(int32_t x, int32_t y) { return scapeMap && x >= 0 && y >= 0 && x < scapeMap->width && y < scapeMap->height; }

// A negative p selects entry -p of damageTempList, and p from 0 to 7 selects an actor slot in the
// tile's view cell. The result is null if the entry, the cell or the actor is absent.
ScapeActor* actorAt(int32_t tileX, int32_t tileY, int32_t p, const char* tag) {
  if (p < 0) return -p < kDamageTempEntries ? damageTempList[-p].actor : nullptr;
  if (p > kMaxPosition) {
    vxAddToLog(tag, "idNo to large!!!");
    return nullptr;
  }
  ViewCell* cell = vxViewCellOfTile(tileX, tileY);
  return cell ? cell->actors[p].get() : nullptr;
}

// Converts p to an index along the tile's object chain. A temporary entry stores its own index,
// because -p says nothing about the place in the chain.
int32_t chainPosition(int32_t p) {
  if (p >= 0) return p;
  return -p < kDamageTempEntries ? damageTempList[-p].position : 0;
}

Face* slot0Face(ModelImage* model, int32_t object, int32_t face) {
  if (!model || object < 0 || uint32_t(object) >= model->objectCount) return nullptr;
  ModelLod& lod = model->object(uint32_t(object)).lods[0];
  if (face < 0 || face >= lod.faceCount || !lod.faces) return nullptr;
  return lod.faces.get() + face;
}

int32_t faceLevel(const Face& f) { return int32_t((f.flags & kLevelBits) >> 16); }
int32_t faceGroup(const Face& f) { return int32_t((f.flags >> 24) & 0x7F); }

// Faces are copied between models by object and face index, which makes sense only if both models
// have the same layout.
bool sameShape(ModelImage* a, ModelImage* b) {
  if (a->objectCount != b->objectCount) return false;
  for (uint32_t o = 0; o < a->objectCount; ++o) {
    const ModelLod& x = a->object(o).lods[0];
    const ModelLod& y = b->object(o).lods[0];
    if (x.faceCount != y.faceCount || x.vertexCount != y.vertexCount) return false;
  }
  return true;
}

template <class Fn>
void forEachSlot0Face(ModelImage* model, Fn&& fn) {
  for (uint32_t o = 0; o < model->objectCount; ++o) {
    ModelLod& lod = model->object(o).lods[0];
    for (int32_t f = 0; f < lod.faceCount && lod.faces; ++f) fn(int32_t(o), f, lod.faces.get()[f]);
  }
}

}  // namespace

// Entry 0 ends a chain, so 0 is returned when n lies past the end. With a chain 5, 9, 0, n = 1
// gives the object of entry 9 and n = 2 gives 0. The step limit stops a chain that loops.
int32_t vxDamageChainNth(int32_t first, int32_t n) {
  if (!mapObjectTab) return 0;
  int32_t e = first, steps = 0;
  for (int32_t k = 0; k < n && e != 0 && steps++ < mapObjectTab->head.next; ++k) e = (*mapObjectTab)[e].next;
  return e != 0 && e < mapObjectTab->head.next ? (*mapObjectTab)[e].object : 0;
}

// Counting stops at the number of used entries, so a chain that loops still gives a finite length.
int32_t vxDamageChainLength(int32_t first) {
  if (!mapObjectTab) return 0;
  int32_t n = 0;
  for (int32_t e = first; e != 0 && n < mapObjectTab->head.next; e = (*mapObjectTab)[e].next) ++n;
  return n;
}

// All three outputs are written even when nothing is found: the model is then 0 outside the map or
// past the chain's end, and a missing model gives an empty name.
void vxDamageHitObjectInfo(int32_t tileX, int32_t tileY, int32_t p, int32_t* model, ScapeActor** actor,
                           const char** name) {
  *actor = actorAt(tileX, tileY, p, "Error vxDamageHitObjectInfo");
  *model = tileInMap(tileX, tileY) ? vxDamageChainNth(blockChain(tileX, tileY), chainPosition(p)) : 0;
  *name = firstName(modelAt(*model));
}

int32_t vxDamageNameObjectInfo(int32_t tileX, int32_t tileY, const char* name, int32_t length, int32_t* position,
                               int32_t* model, ScapeActor** actor, const char** outName) {
  // Enumerated along the chain, as the hit lookup counts positions.
  if (!tileInMap(tileX, tileY) || !name || length < 1 || !mapObjectTab) return 0;
  int32_t i = 0;
  for (int32_t e = blockChain(tileX, tileY); e != 0 && i < mapObjectTab->head.next; e = (*mapObjectTab)[e].next, ++i) {
    const int32_t m = (*mapObjectTab)[e].object;
    const std::string candidate = nameOf(modelAt(m));
    // Skips the first letter and the stage letter, then compares length characters. Whatever
    // follows is ignored, so "wall" matches both "aAwall1" and "aBwall2".
    if (candidate.size() < 3 || candidate.compare(2, size_t(length), name, size_t(length)) != 0) continue;
    // A position above 7 has no actor slot in the view cell, so the search ends as a failure with
    // the outputs untouched.
    if (i > kMaxPosition) {
      vxAddToLog("Error vxDamageNameObjectInfo", "idNo to large!!!");
      return 0;
    }
    *position = i;
    *model = m;
    *actor = actorAt(tileX, tileY, i, "Error vxDamageNameObjectInfo");
    *outName = firstName(modelAt(m));
    return 1;
  }
  return 0;
}

// Piece 0 is the object that was hit; up to four more come from adjacent tiles. Returns the packed
// kind bits, or 0 if the hit object has no model.
uint32_t vxDamageTileObjects(int32_t tileX, int32_t tileY, int32_t p, DamagePieces* pieces) {
  pieces->count = 1;
  pieces->tileX[0] = tileX;
  pieces->tileY[0] = tileY;
  pieces->position[0] = p;
  vxDamageHitObjectInfo(tileX, tileY, p, &pieces->model[0], &pieces->actor[0], &pieces->name[0]);
  ModelImage* model = modelAt(pieces->model[0]);
  if (!model) return 0;
  const ModelObject& o = model->object(0);
  // Packs four bytes with the first one lowest. The neighbour bits 12 to 15 are therefore the
  // upper half of kind2.
  const uint32_t kind = uint32_t(o.kind) | uint32_t(o.kind2) << 8 | uint32_t(o.spare) << 16 | uint32_t(o.objectFlags) << 24;
  const std::string name = nameOf(model);
  if (name.size() < 4) return kind;
  // Drops the two leading letters and the last character, so "aAwall1" gives "wall" and pieces
  // that differ only in their last character find each other.
  const std::string base = name.substr(2, name.size() - 3);
  static constexpr struct {
    uint32_t bit;
    int32_t dx, dy;
  } kNeighbours[] = {{1u << 12, 0, 1}, {1u << 13, 0, -1}, {1u << 14, -1, 0}, {1u << 15, 1, 0}};
  for (const auto& n : kNeighbours) {
    if (!(kind & n.bit)) continue;
    const int32_t k = pieces->count;
    const int32_t x = tileX + n.dx, y = tileY + n.dy;
    if (vxDamageNameObjectInfo(x, y, base.c_str(), int32_t(base.size()), &pieces->position[k], &pieces->model[k],
                               &pieces->actor[k], &pieces->name[k])) {
      pieces->tileX[k] = x;
      pieces->tileY[k] = y;
      ++pieces->count;
    }
  }
  return kind;
}

// Moves the stage letter by steps and looks for exactly that name: one step from "aAwall1" seeks
// "aBwall1". Returns -1 if no such model is loaded.
int32_t vxDamageFindStageMesh(int32_t model, int32_t steps) {
  std::string want = nameOf(modelAt(model));
  if (want.size() < 2) return -1;
  want[1] = char(want[1] + steps);
  for (int32_t i = 0; i < loadedCount(); ++i)
    if (modelAt(i) && nameOf(modelAt(i)) == want) return i;
  return -1;
}

// Returns the highest stage as a distance from 'A', so stages A to D give 3. The search starts
// from the model's own letter, so a model without relatives reports its own stage.
int32_t vxDamageLastStage(int32_t model) {
  const std::string own = nameOf(modelAt(model));
  if (own.size() < 2) return 0;
  char highest = own[1];
  for (int32_t i = 0; i < loadedCount(); ++i) {
    const std::string n = nameOf(modelAt(i));
    if (n.size() == own.size() && n[0] == own[0] && n.compare(2, std::string::npos, own, 2) == 0)
      highest = std::max(highest, n[1]);
  }
  return highest - 'A';
}

// Appends a copy at the end of the mesh table and returns its index, or -1 if the table is full or
// copying fails. The object record is copied too, since it is looked up by the same index.
int32_t vxDamageObjectCopy(int32_t model) {
  ModelImage* source = modelAt(model);
  if (!source) return -1;
  if (mapObjectMesh->head.free <= 0 || mapObjectMesh->head.next >= mapObjectMesh->head.capacity) {
    vxAddToLog("vxDamageObjectCopy", "No more mapObjectMesh");
    return -1;
  }
  ModelImage* copy = vxCopyModel(source);
  if (!copy) return -1;
  const int32_t fresh = mapObjectMesh->head.next++;
  --mapObjectMesh->head.free;
  (*mapObjectMesh)[fresh] = copy;
  mapObjectRecord[fresh] = mapObjectRecord[model];
  // The AI library reads the copy's object record by the new index.
  if (fresh < MAXVXFOBJECT && model < MAXVXFOBJECT) _vxfObject[fresh] = _vxfObject[model];
  return fresh;
}

// Moves the stage letter from 'A' to 'B'. vxBlastObjects then won't copy the object again, and
// vxDamageFaceLevel counts its stage steps from 'B'. The old level bits are cleared as well.
void vxDamageMarkCopy(int32_t model) {
  ModelImage* m = modelAt(model);
  if (!m || !m->objectCount) return;
  ++m->object(0).name[1];
  forEachSlot0Face(m, [](int32_t, int32_t, Face& f) { f.flags = (f.flags & ~kAttributeBits) | face::kDoubleSided; });
}

// Gives the tile its own block and object chain, with entry p pointing at model. The old block and
// chain stay as they were for other tiles that use them. Room in both tables is checked before any
// counter moves, so a full table changes nothing here.
void vxDamageGlobalMap(int32_t tileX, int32_t tileY, int32_t p, int32_t model) {
  if (!tileInMap(tileX, tileY)) return;
  if (mapBlock->head.free <= 0 || mapBlock->head.next >= mapBlock->head.capacity) {
    vxAddToLog("vxDamageGlobalMap", "No more mapBlock");
    return;
  }
  MapTile& tile = vxMapTile(tileX, tileY);
  const MapBlock old = (*mapBlock)[tile.block];
  const int32_t length = vxDamageChainLength(old.objects);
  int32_t first = 0;
  if (length > 0) {
    MapTableHeader& h = mapObjectTab->head;
    if (h.free < length || h.next + length > h.capacity) {
      vxAddToLog("vxDamageGlobalMap", "No more mapObjectTab");
      return;
    }
    first = h.next;
    int32_t e = old.objects;
    for (int32_t k = 0; k < length; ++k, e = (*mapObjectTab)[e].next) {
      ObjectTabEntry copy = (*mapObjectTab)[e];
      // Links the copies in sequence and ends with 0. Three entries copied to 100 link as 100,
      // 101, 102, 0.
      copy.next = k + 1 < length ? uint16_t(first + k + 1) : 0;
      if (k == p) copy.object = uint16_t(model);
      (*mapObjectTab)[first + k] = copy;
    }
    h.next += length;
    h.free -= length;
  }
  const int32_t block = mapBlock->head.next++;
  --mapBlock->head.free;
  MapBlock& fresh = (*mapBlock)[block];
  fresh = old;
  fresh.objects = uint16_t(first);
  fresh.ref = (fresh.ref & 0x00FFFFFFu) | 0x81u << 24;
  tile.block = uint16_t(block);
  // The view cell holds a direct pointer to its block and would otherwise keep using the old one.
  if (ViewCell* cell = vxViewCellOfTile(tileX, tileY)) cell->block = &fresh;
  vxTellAIOfBlock(block);
}

// Bit 2 of mode picks the next stage of the actor's current model; without it the model comes from
// the tile's chain. Bit 1 then makes a private copy. Returns the new model index, or -1 with the
// actor still in place and out unwritten.
int32_t vxDamageChangeObject(int32_t tileX, int32_t tileY, int32_t p, int32_t mode, ScapeActor** out) {
  ScapeActor* actor = actorAt(tileX, tileY, p, "Error vxDamageChangeObject");
  if (!actor || !tileInMap(tileX, tileY)) return -1;
  const int32_t position = chainPosition(p);
  int32_t model = (mode & 2) ? vxDamageFindStageMesh(indexOfModel(actor->model), 1)
                             : vxDamageChainNth(blockChain(tileX, tileY), position);
  if (model < 0) return -1;
  if (mode & 1) model = vxDamageObjectCopy(model);
  if (model < 0) return -1;
  // The placement is read before the actor leaves the scene, because the replacement is put at the
  // same position and angles.
  const FixVector at{actor->position[0], actor->position[1], actor->position[2]};
  const FixVector angles{actor->angles[0], actor->angles[1], actor->angles[2]};
  if (scapeScene) vxSceneRemoveActor(scapeScene, actor);
  ScapeActor* fresh = scapeScene ? AddActor(scapeScene, modelAt(model), "lo", 2, nullptr) : nullptr;
  if (p < 0) {
    damageTempList[-p].actor = fresh;
  } else if (ViewCell* cell = vxViewCellOfTile(tileX, tileY)) {
    cell->actors[p] = fresh;
  }
  if (fresh) vxPlaceActor(fresh, at.x, at.y, at.z, angles.x, angles.y, angles.z);
  // Takes the chain position rather than p, which is negative for a temporary entry.
  vxDamageGlobalMap(tileX, tileY, position, model);
  *out = fresh;
  return model;
}

// Fills three parallel arrays, where entry n names the object, face and model of one match. The
// order follows the model list, and vxDamageApplyGroup uses the first match to represent the
// group.
int32_t vxDamageCollectGroupFaces(const int32_t* models, int32_t count, int32_t group, int32_t* objects,
                                  int32_t* faces, int32_t* modelsOut) {
  int32_t n = 0;
  for (int32_t i = 0; i < count; ++i) {
    ModelImage* m = modelAt(models[i]);
    if (!m) continue;
    forEachSlot0Face(m, [&](int32_t o, int32_t f, Face& face) {
      if (n < kMaxGroupFaces && faceGroup(face) == group) {
        objects[n] = o;
        faces[n] = f;
        modelsOut[n] = models[i];
        ++n;
      }
    });
  }
  return n;
}

// Raises one face to a level and never lowers it. The model must be a marked copy: its letter is
// 'B', so level 3 looks two steps on and takes the face from stage 'D'.
void vxDamageFaceLevel(int32_t model, int32_t object, int32_t face, int32_t level, int32_t last) {
  ModelImage* m = modelAt(model);
  Face* f = slot0Face(m, object, face);
  if (!f || faceLevel(*f) >= level) return;
  // Past the last stage there is no face to copy, so the face is hidden and keeps last as its
  // level. With last = 3, level 4 hides it and stores 3.
  if (level > last) {
    f->flags = (f->flags & ~kAttributeBits) | uint32_t(last & 0xF) << 16 | kHiddenFace;
    return;
  }
  int32_t stage = vxDamageFindStageMesh(model, level - 1);
  int32_t stored = level;
  // If that stage isn't loaded, the face keeps its present look and is stored one level lower.
  if (stage < 0) {
    stage = model;
    stored = level - 1;
  }
  ModelImage* s = modelAt(stage);
  if (!s || !sameShape(m, s)) return;
  *f = *slot0Face(s, object, face);
  f->flags = (f->flags & ~kAttributeBits) | uint32_t(stored & 0xF) << 16;
}

// Finds the highest low digit among faces in the same row as group, where bits 4 to 6 of the group
// number are the row. Just the last model in the list is examined.
int32_t vxDamageRingSize(const int32_t* models, int32_t count, int32_t group) {
  if (count < 1) return 0;
  ModelImage* m = modelAt(models[count - 1]);
  if (!m) return 0;
  int32_t ring = 0;
  forEachSlot0Face(m, [&](int32_t, int32_t, Face& f) {
    if (((f.flags >> 28) & 7) == uint32_t((group >> 4) & 7)) ring = std::max(ring, int32_t((f.flags >> 24) & 0xF));
  });
  return ring;
}

// Damages group g to level d, then weaker levels spread outwards. The low digit of g is a place on
// a ring and the next three bits are the row. Returns -1 for group 0 or a group without faces. The
// recursion ends because the level falls with each spread, and groups already at that level return
// at once.
int32_t vxDamageApplyGroup(const int32_t* models, int32_t count, int32_t g, int32_t d) {
  int32_t objects[kMaxGroupFaces], faces[kMaxGroupFaces], owners[kMaxGroupFaces];
  const int32_t n = vxDamageCollectGroupFaces(models, count, g, objects, faces, owners);
  if (n == 0 || g == 0) return -1;
  const Face* first = slot0Face(modelAt(owners[0]), objects[0], faces[0]);
  const int32_t last = vxDamageLastStage(owners[0]);
  if (faceLevel(*first) >= d) return 0;
  for (int32_t k = 0; k < n; ++k) vxDamageFaceLevel(owners[k], objects[k], faces[k], d, last);
  // Read again because a missing stage can leave the faces below d, and the spread must follow the
  // level really reached.
  const int32_t cur = faceLevel(*first);
  const int32_t ring = vxDamageRingSize(models, count, g);
  const int32_t sub = g & 0xF;
  // The ring closes on itself. With g = 0x21 and six places, prev is 0x26, next is 0x22, below is
  // 0x11 and above is 0x31.
  const int32_t prev = sub == 1 ? (g & 0xF0) | ring : g - 1;
  const int32_t next = sub == ring ? (g & 0xF0) | 1 : g + 1;
  const int32_t below = (g & 0x70) != 0 ? g - 16 : 0;
  const int32_t above = g + 16;
  for (int32_t spread : {prev, next, below})
    if (spread != 0) vxDamageApplyGroup(models, count, spread, cur - 1);
  // A group being hidden affects its ring and the row below, but goes no further up. This also
  // keeps the hiding pass below from starting itself again.
  if (d > last) return 0;
  if (cur == last) {
    // At the last stage, the groups straight above are hidden by asking for last + 1. From 0x21
    // this visits 0x31, 0x41, 0x51 and 0x61, and stops before row 7.
    for (int32_t a = above; (a & 0x70) != 0x70 && a < 0x80; a += 16) vxDamageApplyGroup(models, count, a, last + 1);
  } else {
    vxDamageApplyGroup(models, count, above, cur - 1);
  }
  return 0;
}

void vxBlastObjects(int32_t tileX, int32_t tileY, int32_t p, int32_t distanceClass) {
  DamagePieces pieces{};
  const uint32_t kind = vxDamageTileObjects(tileX, tileY, p, &pieces);
  if (!modelAt(pieces.model[0])) return;
  ScapeActor* actor = nullptr;
  // Kind 1 objects change as a whole to their next stage model, so no private model copy or face
  // work is needed.
  if ((kind & 0xFF) == 1) {
    vxDamageChangeObject(tileX, tileY, p, 2, &actor);
    return;
  }
  for (int32_t k = 0; k < pieces.count; ++k) {
    // A letter other than 'A' means the piece has already moved on from its first stage, so it
    // keeps the model it has.
    if (nameOf(modelAt(pieces.model[k])).size() < 2 || nameOf(modelAt(pieces.model[k]))[1] != 'A') continue;
    const int32_t copy = vxDamageChangeObject(pieces.tileX[k], pieces.tileY[k], pieces.position[k], 1, &actor);
    if (copy < 0) return;
    vxDamageMarkCopy(copy);
    // The face pass below must work on the copy, not on the shared model collected earlier.
    pieces.model[k] = copy;
  }
  for (int32_t k = 0; k < pieces.count; ++k) {
    ModelImage* m = modelAt(pieces.model[k]);
    if (!m) continue;
    const int32_t last = vxDamageLastStage(pieces.model[k]);
    // Damage weakens by one level per distance class but stays at least 1. With last = 3, classes
    // 0, 1 and 5 give levels 3, 2 and 1.
    const int32_t level = std::max(1, last - distanceClass);
    forEachSlot0Face(m, [&](int32_t o, int32_t f, Face&) { vxDamageFaceLevel(pieces.model[k], o, f, level, last); });
  }
}
