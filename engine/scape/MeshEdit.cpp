// Mesh editing of the edit model. The in-place edits change slot 0 of the
// objects; divide, merge and split take every object's slot 0 out of the
// image, change the edited one and lay out a new image:
//
//   header (20) | object records (512 each) | per object: faces (24 F),
//   face normals (12 F), vertices (12 V), vertex normals (12 V), face order
//   (8 x F x 2), vertex codes (2 x V rounded up to even) | part order
//   (32 x objects, more than one object only) | texture block
//
// and every LOD slot of the new image is a copy of slot 0.
#include "MeshEdit.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "engine/core/EngineLog.h"
#include "engine/core/MemoryBanks.h"

namespace {

// 30000.0 in 16.16. Both this value and its negative fit in int32, so the first vertex within that
// range replaces the starting minimum and maximum.
constexpr int32_t kBoundsStart = 30000 * 65536;
constexpr int32_t kSpanTolerance = 16;
// Raw 16.16 steps, just under a thousandth of a unit per axis.
constexpr int32_t kSamePosition = 63;
constexpr uint32_t kRepeatX = 0x0F00, kRepeatY = 0xF000;

// Null for an item that names no face, which callers use as the range check. The item's kind is
// not looked at here, so callers must have told faces from vertices already. The pointer goes
// straight into the live image.
Face* faceOf(ModelImage* model, const SelectionItem& item) {
  if (!model || item.object < 0 || uint32_t(item.object) >= model->objectCount) return nullptr;
  ModelLod& lod = model->object(uint32_t(item.object)).lods[0];
  if (item.element < 0 || item.element >= lod.faceCount) return nullptr;
  return lod.faces.get() + item.element;
}

// The vertex counterpart of faceOf, which also gives null when the object carries no vertex codes
// at all.
uint16_t* vertexCodeOf(ModelImage* model, const SelectionItem& item) {
  if (!model || item.object < 0 || uint32_t(item.object) >= model->objectCount) return nullptr;
  ModelLod& lod = model->object(uint32_t(item.object)).lods[0];
  if (item.element < 0 || item.element >= lod.vertexCount || !lod.vertexCodes) return nullptr;
  return lod.vertexCodes.get() + item.element;
}

// The face items of a selection that name a face of the model.
template <class Fn>
void forEachFaceItem(ModelImage* model, int32_t count, const SelectionItem* items, Fn&& fn) {
  if (!model || !items) return;
  for (int32_t i = 0; i < count; ++i) {
    if (items[i].kind != kItemFace) continue;
    if (Face* f = faceOf(model, items[i])) fn(items[i], *f);
  }
}

// The lists stand one after another with faceCount entries each: with 10 faces, list 3 starts at
// entry 30. Changing faceCount therefore moves the start of every list but the first.
uint16_t* orderList(ModelLod& lod, int list) { return lod.faceOrder.get() + size_t(list) * size_t(lod.faceCount); }

int cornerCount(const Face& f) { return (f.flags & face::kQuad) ? 4 : 3; }
int32_t& corner(Face& f, int k) { return k == 0 ? f.v0 : k == 1 ? f.v1 : k == 2 ? f.v2 : f.v3; }
int32_t corner(const Face& f, int k) { return k == 0 ? f.v0 : k == 1 ? f.v1 : k == 2 ? f.v2 : f.v3; }

// ---------------------------------------------------------------- slot 0 taken out of an image

struct SlotData {
  // Faces and face normals run in step, as do vertices, vertex normals and codes. An edit that
  // adds or removes an element must do so in each array of its group and rebuild order, because
  // layOut takes its counts from faces and vertices alone.
  std::vector<Face> faces;
  std::vector<FixVector> faceNormals;
  std::vector<FixVector> vertices;
  std::vector<FixVector> vertexNormals;
  std::vector<uint16_t> order;  // kFaceOrderLists lists of faces.size() entries
  std::vector<uint16_t> codes;
  // Added to the object's and the image's vertex totals by layOut.
  int32_t addedVertices = 0;

  size_t faceCount() const { return faces.size(); }
  uint16_t* list(int k) { return order.data() + size_t(k) * faces.size(); }
};

// A texture word that addresses a tile of the model's own block, as an offset
// from the block's start; other words stay as they are.
struct TakenImage {
  std::vector<SlotData> objects;
  std::vector<uint8_t> partOrder;  // empty when the image had none
  std::vector<std::vector<bool>> ownTile;
};

// The low byte of a texture word is not part of the tile address, so it is masked off before the
// range test. The end of the block is exclusive. Untextured and plain colour faces, and library
// references, are never own tiles, whatever number their word holds.
bool isOwnTile(const ModelImage* model, const Face& f, uint32_t block, uint32_t blockEnd) {
  if (!face::isTextured(f.flags) || face::isColour(f.flags) || (f.texture & face::kReference)) return false;
  const uint32_t tile = f.texture & ~0xFFu;
  return tile >= block && tile < blockEnd && model;
}

// Copies slot 0 of each object into vectors that can grow, leaving the model unchanged. Addresses
// inside the image are made relative here, because the new image will lie elsewhere in the arena.
TakenImage takeOut(ModelImage* model) {
  TakenImage out;
  const uint32_t block = plat::arenaOffset(model) + uint32_t(model->textureBlockOffset);
  const uint32_t blockEnd = block + uint32_t(model->textureBlockSize);
  for (uint32_t o = 0; o < model->objectCount; ++o) {
    ModelLod& lod = model->object(o).lods[0];
    SlotData s;
    // A negative count is taken as empty.
    const size_t F = size_t(std::max(lod.faceCount, 0)), V = size_t(std::max(lod.vertexCount, 0));
    s.faces.assign(lod.faces.get(), lod.faces.get() + F);
    s.faceNormals.assign(lod.faceNormals.get(), lod.faceNormals.get() + F);
    s.vertices.assign(lod.vertices.get(), lod.vertices.get() + V);
    s.vertexNormals.assign(lod.vertexNormals.get(), lod.vertexNormals.get() + V);
    s.order.assign(lod.faceOrder.get(), lod.faceOrder.get() + kFaceOrderLists * F);
    // Objects without codes get zeros, so later steps can index codes by vertex without a check
    // and the new image always has the array.
    if (lod.vertexCodes) s.codes.assign(lod.vertexCodes.get(), lod.vertexCodes.get() + V);
    else s.codes.assign(V, 0);
    std::vector<bool> own(F);
    for (size_t i = 0; i < F; ++i) {
      Face& f = s.faces[i];
      if (!face::isTextured(f.flags) || face::isColour(f.flags) || (f.texture & face::kReference)) continue;
      // Both outcomes below leave an offset from the block's start, which layOut later raises by
      // the block's new place. With the block at 0x40000, the word 0x40305 becomes 0x305: tile
      // offset 0x300 and low byte 5. A stray word keeps only its low byte, which is tile offset 0.
      own[i] = true;
      // An address outside the own block that no part claimed shows the block's first tile.
      if (isOwnTile(model, f, block, blockEnd)) f.texture -= block;
      else f.texture &= 0xFF;
    }
    out.ownTile.push_back(std::move(own));
    out.objects.push_back(std::move(s));
  }
  if (model->objectCount > 1) {
    // The part-order table follows the last object's vertex codes, when the image has room for it.
    const ModelLod& last = model->object(model->objectCount - 1).lods[0];
    const uint64_t at = uint64_t(last.vertexCodes.off) + 2ull * ((uint32_t(std::max(last.vertexCount, 0)) + 1) & ~1u);
    const uint64_t bytes = 32ull * model->objectCount;
    if (at + bytes <= block) {
      const auto* p = static_cast<const uint8_t*>(plat::arenaPointer(uint32_t(at)));
      out.partOrder.assign(p, p + bytes);
    }
  }
  return out;
}

// Must agree byte for byte with what layOut writes, since the part order and texture block are
// placed from this sum before anything is copied. With 8 order lists, 6 faces and 8 vertices take
// 52 x 6 + 24 x 8 + 16 = 520 bytes.
size_t slotBytes(const SlotData& s) {
  const size_t F = s.faces.size(), V = s.vertices.size();
  return 24 * F + 12 * F + 12 * V + 12 * V + 2 * kFaceOrderLists * F + 2 * ((V + 1) & ~size_t{1});
}

// The new image from the taken-out slots: null when it cannot be allocated.
ModelImage* layOut(ModelImage* old, TakenImage& taken) {
  const uint32_t n = old->objectCount;
  // First pass: the sizes are added up to place the part order and the texture block. The second
  // pass below fills the arrays in the same order.
  size_t arraysEnd = sizeof(ModelImage) + sizeof(ModelObject) * n;
  for (const SlotData& s : taken.objects) arraysEnd += slotBytes(s);
  const size_t partOrderAt = arraysEnd;
  if (n > 1) arraysEnd += 32 * size_t(n);
  const size_t textureOffset = (arraysEnd + 3) & ~size_t{3};
  const size_t textureSize = size_t(std::max(old->textureBlockSize, 0));
  const size_t total = textureOffset + textureSize;
  // The image stores its offsets as int32, so a larger one could not be addressed.
  if (total > 0x7FFFFFFF) return nullptr;
  // The 256 spare bytes leave room for the shift that aligns the texture block at the end.
  auto* image = static_cast<ModelImage*>(vxAllocPages256(total + 256, ID_LOADMESHOBJ));
  if (!image) return nullptr;
  std::memset(image, 0, total + 256);
  // Header and object records are carried over whole, so names, kinds and corners survive. Only
  // the fields that depend on the layout are rewritten below.
  std::memcpy(image, old, sizeof(ModelImage) + sizeof(ModelObject) * n);
  int32_t addedVertices = 0;
  size_t at = sizeof(ModelImage) + sizeof(ModelObject) * n;
  // Appends a block at the write position and returns the image-relative offset where it starts.
  auto put = [&](const void* data, size_t bytes) {
    const uint32_t offset = uint32_t(at);
    if (bytes) std::memcpy(image->base() + at, data, bytes);
    at += bytes;
    return offset;
  };
  for (uint32_t o = 0; o < n; ++o) {
    SlotData& s = taken.objects[o];
    // Turns block-relative own tiles into image-relative ones. Faces not flagged in ownTile keep
    // their word, so an edit that adds faces must extend ownTile with them.
    for (size_t i = 0; i < s.faces.size(); ++i)
      if (i < taken.ownTile[o].size() && taken.ownTile[o][i]) s.faces[i].texture += uint32_t(textureOffset);
    ModelObject& obj = image->object(o);
    // A copy, so fields not set below keep slot 0's values and the finished record can be written
    // over every slot, slot 0 included.
    ModelLod lod = obj.lods[0];
    lod.faceCount = int32_t(s.faces.size());
    lod.vertexCount = int32_t(s.vertices.size());
    lod.faces.off = put(s.faces.data(), 24 * s.faces.size());
    lod.faceNormals.off = put(s.faceNormals.data(), 12 * s.faceNormals.size());
    lod.vertices.off = put(s.vertices.data(), 12 * s.vertices.size());
    lod.vertexNormals.off = put(s.vertexNormals.data(), 12 * s.vertexNormals.size());
    lod.faceOrder.off = put(s.order.data(), 2 * s.order.size());
    lod.vertexCodes.off = put(s.codes.data(), 2 * s.codes.size());
    // 5 codes fill 10 bytes and the position moves on to 12, the size slotBytes counted for them.
    at = (at + 3) & ~size_t{3};  // codes are rounded up to an even count
    for (ModelLod& slot : obj.lods) slot = lod;
    obj.vertexCount += s.addedVertices;
    addedVertices += s.addedVertices;
  }
  if (n > 1) {
    // 32 bytes per object make 16 entries each, 16 x n in all. The default k % n fills them as 16
    // runs of 0 to n - 1: with 3 objects, 0 1 2 0 1 2 and so on.
    auto* table = reinterpret_cast<uint16_t*>(image->base() + partOrderAt);
    if (taken.partOrder.size() == 32 * size_t(n)) std::memcpy(table, taken.partOrder.data(), taken.partOrder.size());
    else
      for (size_t k = 0; k < 16 * size_t(n); ++k) table[k] = uint16_t(k % n);  // drawn in object order
  }
  std::memcpy(image->base() + textureOffset, old->base() + old->textureBlockOffset, textureSize);
  image->textureBlockOffset = int32_t(textureOffset);
  image->textureBlockSize = int32_t(textureSize);
  image->totalVertices += addedVertices;
  // A texture word holds its tile address above the low byte, so the block has to start on a
  // multiple of 256. If blockAt ends in 0x2C (44), the shift is 212. The outer % 256 turns a shift
  // of 256 into 0 when the block is already aligned.
  const uint32_t blockAt = plat::arenaOffset(image) + uint32_t(textureOffset);
  vxRelocateModel(image, (256 - blockAt % 256) % 256);
  return image;
}

// Takes the model out, lets `change` edit the slots (false: nothing to do) and lays out the new image.
template <class Change>
ModelImage* rebuild(ModelImage* model, const char* what, Change&& change) {
  if (!model) return nullptr;
  // Textures are collected before takeOut, which tells library references from own tiles by the
  // reference bit. Each path that returns null first remaps the old model's textures with the same
  // table, since that model stays in use. The old model is not freed here, and on success the new
  // image is returned without being remapped.
  const TexturePartTable& parts = texturePartTable;
  vxCollectModelTextures(model, parts.count, parts.id, parts.address);
  TakenImage taken = takeOut(model);
  if (!change(taken)) {
    vxRemapModelTextures(model, parts.count, parts.id, parts.address, parts.palette, true);
    return nullptr;
  }
  ModelImage* image = layOut(model, taken);
  if (!image) {
    vxAddToLog(what, "no memory for the new model; the old one stays");
    vxRemapModelTextures(model, parts.count, parts.id, parts.address, parts.palette, true);
    return nullptr;
  }
  return image;
}

// Inserts `faces` in each list right after the entry of face f (matched by its
// index; a hidden f passes its mark on).
void insertAfter(SlotData& s, int32_t f, const std::vector<int32_t>& added, size_t oldCount) {
  // oldCount is passed in because the callers have already appended to s.faces, so the current
  // face count would give the wrong list stride. With face 2 hidden and face 4 added, the list 0,
  // 2h, 1, 3 becomes 0, 2h, 4h, 1, 3.
  const size_t newCount = oldCount + added.size();
  std::vector<uint16_t> order;
  order.reserve(kFaceOrderLists * newCount);
  for (int k = 0; k < kFaceOrderLists; ++k) {
    const uint16_t* list = s.order.data() + size_t(k) * oldCount;
    for (size_t i = 0; i < oldCount; ++i) {
      order.push_back(list[i]);
      if ((list[i] & ~kOrderHidden) == f)
        for (int32_t a : added) order.push_back(uint16_t(a | (list[i] & kOrderHidden)));
    }
  }
  s.order = std::move(order);
}

// ---------------------------------------------------------------- merge check

bool samePosition(const SlotData& s, int32_t a, int32_t b) {
  // The same index matches before the range check. Different indices must both be valid, and are
  // then compared by place, so duplicate vertices along a seam still count as shared.
  if (a == b) return true;
  if (a < 0 || b < 0 || size_t(a) >= s.vertices.size() || size_t(b) >= s.vertices.size()) return false;
  const FixVector &p = s.vertices[size_t(a)], &q = s.vertices[size_t(b)];
  // The difference is taken in 64 bits because coordinates of opposite sign could overflow 32.
  auto near = [](int32_t u, int32_t v) { return std::llabs(int64_t(u) - v) <= kSamePosition; };
  return near(p.x, q.x) && near(p.y, q.y) && near(p.z, q.z);
}

struct Sharing {
  int pairs = 0;
  bool sharedA[4] = {}, sharedB[4] = {};
  int aOf[4] = {-1, -1, -1, -1};  // A's corner shared with B's corner k
};

// Tests every corner of a against every corner of b. A face with two corners in one place yields
// more pairs than flagged corners, which is how the callers recognise and refuse such shapes.
Sharing compareCorners(const SlotData& s, const Face& a, const Face& b, bool byPosition) {
  Sharing r;
  for (int i = 0; i < cornerCount(a); ++i)
    for (int j = 0; j < cornerCount(b); ++j) {
      const bool same = byPosition ? samePosition(s, corner(a, i), corner(b, j)) : corner(a, i) == corner(b, j);
      if (!same) continue;
      ++r.pairs;
      r.sharedA[i] = r.sharedB[j] = true;
      r.aOf[j] = i;
    }
  return r;
}

int countTrue(const bool* v, int n) { return int(std::count(v, v + n, true)); }

// Looks for two shared corners next to each other, wrapping from the last to the first, and gives
// the first of them in winding order. Shared corners 0 and 3 of a quad give 3, while 0 and 2 are
// opposite and fail.
bool adjacent(const bool* shared, int n, int* first) {
  for (int i = 0; i < n; ++i)
    if (shared[i] && shared[(i + 1) % n]) {
      *first = i;
      return true;
    }
  return false;
}

// Writes the merged face into b; false when the pair cannot be merged.
bool mergePair(const SlotData& s, const Face& a, Face& b) {
  const int na = cornerCount(a), nb = cornerCount(b);
  if (na != nb) return false;
  const Sharing sh = compareCorners(s, a, b, true);
  // Exactly one common edge: two pairs made of two different corners on either side.
  if (sh.pairs != 2 || countTrue(sh.sharedA, na) != 2 || countTrue(sh.sharedB, nb) != 2) return false;
  if (countTrue(sh.sharedA, na) == na || countTrue(sh.sharedB, nb) == nb) return false;
  // Two triangles become a quad whose diagonal is the shared edge. B's free corner goes between
  // A's two shared corners, which keeps A's winding: A (10, 11, 12) and B (12, 11, 13) give (10,
  // 11, 13, 12).
  if (na == 3) {
    int freeB = 0;
    while (sh.sharedB[freeB]) ++freeB;
    const int32_t bf = corner(b, freeB);
    int32_t out[4];
    if (sh.sharedA[1] && sh.sharedA[2]) out[0] = a.v0, out[1] = a.v1, out[2] = bf, out[3] = a.v2;
    else if (sh.sharedA[0] && sh.sharedA[2]) out[0] = a.v0, out[1] = a.v1, out[2] = a.v2, out[3] = bf;
    else out[0] = a.v0, out[1] = bf, out[2] = a.v1, out[3] = a.v2;
    b.v0 = out[0], b.v1 = out[1], b.v2 = out[2], b.v3 = out[3];
    b.flags |= face::kQuad;
    return true;
  }
  // Two quads drop the shared edge and keep the far edge of each. For A (1, 2, 3, 4) and B (2, 5,
  // 6, 3), ea is 1 and eb is 3, so the result is (4, 1, 5, 6), the outline of both together.
  int ea = 0, eb = 0;
  if (!adjacent(sh.sharedA, 4, &ea) || !adjacent(sh.sharedB, 4, &eb)) return false;
  const int32_t out[4] = {corner(a, (ea + 2) % 4), corner(a, (ea + 3) % 4), corner(b, (eb + 2) % 4),
                          corner(b, (eb + 3) % 4)};
  b.v0 = out[0], b.v1 = out[1], b.v2 = out[2], b.v3 = out[3];
  return true;
}

// Two faces and a vertex: B's shared corner at the vertex takes A's free corner.
bool mergeAtVertex(const SlotData& s, SelectionItem* items, SelectionItem* faceItems[2], int32_t vertex, Face* faces[2]) {
  // The face to be absorbed must be the triangle, so a mixed pair is put in that order. Two quads
  // fail at the corner check below.
  if (cornerCount(*faces[0]) == 4 && cornerCount(*faces[1]) == 3) {
    std::swap(faces[0], faces[1]);
    std::swap(faceItems[0], faceItems[1]);
  }
  Face& a = *faces[0];
  Face& b = *faces[1];
  if (cornerCount(a) != 3) return false;
  // Compared by index here, not by place, because the chosen vertex is an index and has to be
  // found among B's corners.
  const Sharing sh = compareCorners(s, a, b, false);
  if (sh.pairs != 2 || countTrue(sh.sharedA, 3) != 2) return false;
  int freeA = 0;
  while (sh.sharedA[freeA]) ++freeA;
  int at = -1;
  for (int j = 0; j < cornerCount(b); ++j)
    if (sh.sharedB[j] && corner(b, j) == vertex) at = j;
  if (at < 0) return false;
  // With A (1, 2, 3), B (2, 4, 5, 3) and vertex 2, A's free corner is 1 and B becomes (1, 4, 5,
  // 3). B now covers A's side and neither face needs vertex 2.
  corner(b, at) = corner(a, freeA);
  // The caller's first item is rewritten to name the absorbed face, since vxEditMergeFaces deletes
  // whatever items[0] names.
  items[0] = SelectionItem{kItemFace, faceItems[0]->object, faceItems[0]->element, items[0].unused};
  return true;
}

// The check on taken-out slots; writes the merged face into them.
bool checkMerge(TakenImage& taken, int32_t count, SelectionItem* items) {
  // Takes one to three items, all of one object. Two faces merge along an edge, two faces and a
  // vertex merge at that vertex, and a single face passes unchanged. On success the merged shape
  // is in the face that stays, and items[0] names the one to remove.
  if (!items || count < 1 || count > 3) return false;
  const int32_t object = items[0].object;
  for (int32_t i = 0; i < count; ++i)
    if (items[i].object != object || object < 0 || size_t(object) >= taken.objects.size()) return false;
  SlotData& s = taken.objects[size_t(object)];
  auto faceAt = [&](const SelectionItem& it) -> Face* {
    if (it.kind != kItemFace || it.element < 0 || size_t(it.element) >= s.faces.size()) return nullptr;
    return &s.faces[size_t(it.element)];
  };
  if (count == 1) return faceAt(items[0]) != nullptr;
  if (count == 2) {
    Face* a = faceAt(items[0]);
    Face* b = faceAt(items[1]);
    if (!a || !b || a == b) return false;
    Face merged = *b;
    if (!mergePair(s, *a, merged)) return false;
    *b = merged;
    return true;
  }
  SelectionItem* faceItems[2] = {};
  Face* faces[2] = {};
  int nf = 0;
  int32_t vertex = -1;
  int vertices = 0;
  for (int32_t i = 0; i < count; ++i) {
    if (items[i].kind == kItemVertex) {
      vertex = items[i].element;
      ++vertices;
    } else if (Face* f = faceAt(items[i]); f && nf < 2) {
      faceItems[nf] = &items[i];
      faces[nf++] = f;
    }
  }
  // Three items must be one vertex and two different faces, in any order.
  if (vertices != 1 || nf != 2 || faces[0] == faces[1]) return false;
  return mergeAtVertex(s, items, faceItems, vertex, faces);
}

// Copies corners and flags only. The texture word in the slot may have been made block-relative by
// takeOut and would be wrong in the live model.
void writeBackFace(ModelImage* model, const TakenImage& taken, int32_t object, int32_t face) {
  ModelLod& lod = model->object(uint32_t(object)).lods[0];
  const Face& f = taken.objects[size_t(object)].faces[size_t(face)];
  Face& live = lod.faces.get()[face];
  live.v0 = f.v0, live.v1 = f.v1, live.v2 = f.v2, live.v3 = f.v3, live.flags = f.flags;
}

// ---------------------------------------------------------------- split

FixVector step(const FixVector& from, const FixVector& to, int32_t parts) {
  // The division drops the remainder: from 0 to 100 in 3 parts the step is 33, and three steps
  // reach only 99. That is why gridPoint takes the far edges from the corners themselves.
  return {int32_t((int64_t(to.x) - from.x) / parts), int32_t((int64_t(to.y) - from.y) / parts),
          int32_t((int64_t(to.z) - from.z) / parts)};
}
FixVector plus(const FixVector& a, const FixVector& d, int32_t times) {
  return {int32_t(a.x + int64_t(d.x) * times), int32_t(a.y + int64_t(d.y) * times), int32_t(a.z + int64_t(d.z) * times)};
}

// Grid point (row, column) of a face from corners c[0..3] in cx + 1 by cy + 1 cells.
FixVector gridPoint(const FixVector c[4], int32_t cx, int32_t cy, int32_t row, int32_t column) {
  // Walks down the left and right edges to the row, then across between the two points. The last
  // row and column use exact end points, so the split face leaves no gap to its neighbours at the
  // corners. Positions and normals both go through here.
  const int32_t last = cy + 1;
  const FixVector left = row == last ? c[3] : plus(c[0], step(c[0], c[3], cy + 1), row);
  const FixVector right = row == last ? c[2] : plus(c[1], step(c[1], c[2], cy + 1), row);
  if (column == cx + 1) return right;
  return plus(left, step(left, right, cx + 1), column);
}

bool splitFace(SlotData& s, int32_t f) {
  Face& original = s.faces[size_t(f)];
  if (!(original.flags & face::kQuad)) return false;
  // A copy, because face f is overwritten by the first cell and appending to s.faces can move the
  // vector.
  const Face base = original;
  // The repeat counts in the flags decide the grid, each one less than the number of cells. With
  // cx = 1 and cy = 0 there are 2 cells and 3 x 2 grid points, 2 of them new vertices. With both
  // counts 0 there is one cell and no new vertex.
  const int32_t cx = int32_t((base.flags >> 8) & 15), cy = int32_t((base.flags >> 12) & 15);
  const int32_t columns = cx + 2, rows = cy + 2;
  const int32_t v[4] = {base.v0, base.v1, base.v2, base.v3};
  for (int32_t c : v)
    if (c < 0 || size_t(c) >= s.vertices.size()) return false;
  FixVector pos[4], nrm[4];
  uint16_t code[4];
  for (int k = 0; k < 4; ++k) {
    pos[k] = s.vertices[size_t(v[k])];
    nrm[k] = s.vertexNormals[size_t(v[k])];
    code[k] = s.codes[size_t(v[k])];
  }
  const size_t oldFaces = s.faces.size();
  // Grid indices: corners are the face's vertices, the rest are numbered on.
  std::vector<int32_t> index(size_t(rows) * size_t(columns));
  auto at = [&](int32_t r, int32_t c) -> int32_t& { return index[size_t(r) * size_t(columns) + size_t(c)]; };
  // A new vertex takes the code of the corner whose quarter of the grid it falls in. With cx = 3
  // there are 5 columns and halfX is 2, so columns 0 and 1 follow a left corner and columns 2 to 4
  // a right one.
  const int32_t halfX = (cx + 1) / 2, halfY = (cy + 1) / 2;
  for (int32_t r = 0; r < rows; ++r)
    for (int32_t c = 0; c < columns; ++c) {
      const bool top = r == 0, bottom = r == rows - 1, left = c == 0, right = c == columns - 1;
      if (top && left) at(r, c) = v[0];
      else if (top && right) at(r, c) = v[1];
      else if (bottom && right) at(r, c) = v[2];
      else if (bottom && left) at(r, c) = v[3];
      else {
        at(r, c) = int32_t(s.vertices.size());
        s.vertices.push_back(gridPoint(pos, cx, cy, r, c));
        s.vertexNormals.push_back(gridPoint(nrm, cx, cy, r, c));
        const int quarter = (c < halfX ? (r < halfY ? 0 : 3) : (r < halfY ? 1 : 2));
        s.codes.push_back(code[quarter]);
        ++s.addedVertices;
      }
    }
  const FixVector normal = s.faceNormals[size_t(f)];
  std::vector<int32_t> added;
  for (int32_t r = 0; r <= cy; ++r)
    for (int32_t c = 0; c <= cx; ++c) {
      const int32_t m = r * (cx + 1) + c;
      Face cell = base;
      cell.v0 = at(r, c), cell.v1 = at(r, c + 1), cell.v2 = at(r + 1, c + 1), cell.v3 = at(r + 1, c);
      // The repeat counts are cleared because each cell now stands for a single repeat.
      cell.flags = base.flags & ~face::kRepeatMask;
      // A library reference names the part's next tile for each cell; colours and own tiles stay.
      if (base.texture & face::kReference) cell.texture = base.texture + uint32_t(m) * 0x10000u;
      // The first cell replaces face f in place, so f's index and its entries in the order lists
      // stay valid. The others are appended and need new entries, which insertAfter supplies.
      if (m == 0) {
        s.faces[size_t(f)] = cell;
        continue;
      }
      added.push_back(int32_t(s.faces.size()));
      s.faces.push_back(cell);
      s.faceNormals.push_back(normal);
    }
  insertAfter(s, f, added, oldFaces);
  return true;
}

// Turns away anything but a single four-cornered face before rebuild takes the model apart.
bool oneQuadItem(ModelImage* model, int32_t count, const SelectionItem* items) {
  if (count != 1 || !items || items[0].kind != kItemFace) return false;
  const Face* f = faceOf(model, items[0]);
  return f && (f->flags & face::kQuad);
}

}  // namespace

// ---------------------------------------------------------------- attributes

void vxEditSetBits(ModelImage* model, int32_t count, const SelectionItem* items, uint32_t keep, uint32_t set,
                   uint32_t texture) {
  if (!model || !items) return;
  for (int32_t i = 0; i < count; ++i) {
    // For a vertex the upper halves of keep and set apply to its code. With keep 0x00FFFFFF and
    // set 0x05000000, the code 0x0308 becomes 0x0508.
    if (items[i].kind == kItemVertex) {
      if (uint16_t* code = vertexCodeOf(model, items[i])) *code = uint16_t((*code & (keep >> 16)) | (set >> 16));
      continue;
    }
    Face* f = faceOf(model, items[i]);
    if (!f) continue;
    const uint32_t old = f->flags;
    f->flags = (old & keep) | set;
    // The given texture word is used only when the 0xC bits are neither kept nor set, so that both
    // end up clear. A face that gains one of those bits for the first time has its word replaced
    // by the model's texture block instead. Otherwise the word stays.
    if (!((set | keep) & 0xC)) f->texture = texture;
    if (!(old & 0xC) && (f->flags & 0xC)) f->texture = vxModelTextureBlock(model);
  }
}

SelectionBits vxEditGetBits(ModelImage* model, int32_t count, const SelectionItem* items, const uint32_t masks[3],
                            const TexturePartTable& parts) {
  SelectionBits r;
  // Keeps the latest value and clears same once two values differ, so value stands for the whole
  // selection only while same holds.
  auto meet = [](CommonValue& c, uint32_t v) {
    if (c.any && c.value != v) c.same = false;
    c.value = v;
    c.any = true;
  };
  if (!model || !items) return r;
  for (int32_t i = 0; i < count; ++i) {
    uint32_t word = 0;
    if (items[i].kind == kItemVertex) {
      const uint16_t* code = vertexCodeOf(model, items[i]);
      if (!code) continue;
      // The code sits in the upper half, as in vxEditSetBits, so the same masks serve faces and
      // vertices.
      word = uint32_t(*code) << 16;
    } else {
      const Face* f = faceOf(model, items[i]);
      if (!f) continue;
      word = f->flags;
      meet(r.texture, f->texture);
      const uint32_t g = f->texture & ~0xFFu;
      uint32_t reference = 0;
      // Finds the library part that holds the tile: either at its first tile or inside its address
      // range. The range test reads address[k + 1], so the address table needs an end entry after
      // the last part. Without a match the reference stays 0.
      for (int32_t k = 0; k < parts.count; ++k) {
        if (parts.address[k] == g) reference = uint32_t(parts.id[k]);
        else if (parts.address[k] < g && g < parts.address[k + 1])
          reference = uint32_t(parts.id[k]) | ((g - parts.address[k]) >> 8) << 16;
        else continue;
        break;
      }
      // Part id in the low 16 bits, tile number from bit 16, the word's low byte from bit 24. With
      // part 7 at 0x20000, the word 0x20305 lies in tile 3 and gives 0x05030007. This field and
      // repeatCounts describe the last face looked at, not the whole selection.
      r.partReference = reference | (f->texture & 0xFF) << 24;
      r.repeatCounts = (f->flags >> 8) & 0xFF;
    }
    for (int m = 0; m < 3; ++m) meet(r.masked[m], word & masks[m]);
  }
  return r;
}

// Marks the face's entry in all the order lists instead of removing it, so its place is kept and
// vxEditUnhideAll can bring it back by clearing the mark.
void vxEditHide(ModelImage* model, int32_t count, const SelectionItem* items) {
  forEachFaceItem(model, count, items, [model](const SelectionItem& item, Face&) {
    ModelLod& lod = model->object(uint32_t(item.object)).lods[0];
    for (int k = 0; k < kFaceOrderLists; ++k) {
      uint16_t* list = orderList(lod, k);
      for (int32_t i = 0; i < lod.faceCount; ++i)
        if ((list[i] & ~kOrderHidden) == item.element) list[i] |= kOrderHidden;
    }
  });
}

void vxEditUnhideAll(ModelImage* model) {
  if (!model) return;
  for (uint32_t o = 0; o < model->objectCount; ++o) {
    ModelLod& lod = model->object(o).lods[0];
    uint16_t* order = lod.faceOrder.get();
    for (size_t i = 0; i < size_t(kFaceOrderLists) * size_t(std::max(lod.faceCount, 0)); ++i) order[i] &= ~kOrderHidden;
  }
}

void vxEditSetSort(ModelImage* model, int32_t count, const SelectionItem* items, int32_t direction, int32_t octant) {
  if (!model || !items || (direction != 1 && direction != 2)) return;
  // An octant outside the range is brought to the nearest list.
  const int list = std::clamp(octant, 0, kFaceOrderLists - 1);
  for (uint32_t o = 0; o < model->objectCount; ++o) {
    std::vector<uint16_t> chosen;
    forEachFaceItem(model, count, items, [&](const SelectionItem& item, Face&) {
      if (uint32_t(item.object) == o) chosen.push_back(uint16_t(item.element));
    });
    if (chosen.empty()) continue;
    ModelLod& lod = model->object(o).lods[0];
    uint16_t* entries = orderList(lod, list);
    auto isChosen = [&](uint16_t e) {
      return std::find(chosen.begin(), chosen.end(), uint16_t(e & ~kOrderHidden)) != chosen.end();
    };
    const int32_t F = lod.faceCount;
    // Moves the chosen faces one place, towards the front for 1 and towards the end for 2. Each
    // scan runs against the direction of movement, so a moved entry is not met again and carried
    // all the way. With X and Y chosen, a, X, Y, b becomes X, Y, a, b.
    if (direction == 1) {
      for (int32_t i = 1; i < F; ++i)
        if (isChosen(entries[i])) std::swap(entries[i], entries[i - 1]);
    } else {
      for (int32_t i = F - 2; i >= 0; --i)
        if (isChosen(entries[i])) std::swap(entries[i], entries[i + 1]);
    }
  }
}

void vxEditGetSort(ModelImage* model, int32_t count, const SelectionItem* items, int32_t octant, int32_t* mean,
                   int32_t* lowest, int32_t* highest) {
  if (!model) {
    if (mean) *mean = 50;
    if (lowest) *lowest = 0;
    if (highest) *highest = 99;
    return;
  }
  const int list = std::clamp(octant, 0, kFaceOrderLists - 1);
  int64_t sum = 0;
  int32_t faces = 0, last = 0;
  forEachFaceItem(model, count, items, [&](const SelectionItem& item, Face&) {
    ModelLod& lod = model->object(uint32_t(item.object)).lods[0];
    const uint16_t* entries = orderList(lod, list);
    // A face missing from the list counts as standing after the last entry.
    int32_t place = lod.faceCount;
    for (int32_t i = 0; i < lod.faceCount; ++i)
      if ((entries[i] & ~kOrderHidden) == item.element) {
        place = i;
        break;
      }
    sum += place;
    ++faces;
    // The highest place comes from the object of the last face visited, so it suits a selection
    // within one object.
    last = lod.faceCount;
  });
  // Faces that all stand first report place 0; only an empty selection has none.
  if (mean) *mean = faces ? int32_t(sum / faces) : -1;
  if (lowest) *lowest = 0;
  if (highest) *highest = last;
}

void vxEditSetTexture(ModelImage* model, int32_t count, const SelectionItem* items, uint32_t texture,
                      int32_t repeatX, int32_t repeatY) {
  forEachFaceItem(model, count, items, [&](const SelectionItem&, Face& f) {
    f.texture = texture;
    // Each count is cut to 4 bits: repeatX goes to bits 8-11 and repeatY to bits 12-15. Counts 3
    // and 2 give 0x2300, which splitFace would later divide into 4 x 3 cells.
    f.flags = (f.flags & ~(kRepeatX | kRepeatY)) | (uint32_t(repeatX) & 15) << 8 | (uint32_t(repeatY) & 15) << 12;
  });
}

void vxEditRotateTexture(ModelImage* model, int32_t count, const SelectionItem* items, int32_t direction) {
  forEachFaceItem(model, count, items, [&](const SelectionItem&, Face& f) {
    // Only the starting corner moves round, so outline and winding stay while the texture turns.
    // Direction 1 makes (a, b, c, d) into (b, c, d, a); other values turn the opposite way.
    const int32_t a = f.v0, b = f.v1, c = f.v2, d = f.v3;
    if (f.flags & face::kQuad) {
      if (direction == 1) f.v0 = b, f.v1 = c, f.v2 = d, f.v3 = a;
      else f.v0 = d, f.v1 = a, f.v2 = b, f.v3 = c;
    } else {
      if (direction == 1) f.v0 = b, f.v1 = c, f.v2 = a;
      else f.v0 = c, f.v1 = a, f.v2 = b;
    }
  });
}

void vxEditFlip(ModelImage* model, int32_t count, const SelectionItem* items) {
  forEachFaceItem(model, count, items, [&](const SelectionItem& item, Face& f) {
    FixVector& n = model->object(uint32_t(item.object)).lods[0].faceNormals.get()[item.element];
    // Normal and winding are reversed together so that they keep agreeing. The swap leaves v0 in
    // place: a quad (a, b, c, d) becomes (a, d, c, b). A face listed twice is flipped twice and
    // ends as it was.
    n = FixVector{-n.x, -n.y, -n.z};
    if (f.flags & face::kQuad) std::swap(f.v1, f.v3);
    else std::swap(f.v1, f.v2);
  });
}

// Fills in object order and stops at maximum, so a full array can mean that faces were left out.
void vxEditGetAllSelection(ModelImage* model, int32_t* outCount, SelectionItem* items, int32_t maximum) {
  int32_t n = 0;
  if (model && items) {
    for (uint32_t o = 0; o < model->objectCount && n < maximum; ++o) {
      const int32_t faces = model->object(o).lods[0].faceCount;
      for (int32_t j = 0; j < faces && n < maximum; ++j) items[n++] = SelectionItem{kItemFace, int32_t(o), j, 0};
    }
  }
  if (outCount) *outCount = n;
}

// ---------------------------------------------------------------- objects

int32_t vxEditGetAllObjects(ModelImage* model, char* names, SelectionItem* items, int32_t* counts, int32_t* kind1,
                            int32_t* kind2) {
  // The object count is returned even when the output pointers are null. The two kinds are written
  // only when both arrays are given, and likewise the items and counts.
  if (!model) return 0;
  for (uint32_t i = 0; i < model->objectCount; ++i) {
    const ModelObject& obj = model->object(i);
    if (names) {
      char* name = names + size_t(kObjectNameStride) * i;
      const size_t length = strnlen(obj.name, sizeof obj.name);
      std::memcpy(name, obj.name, length);
      name[length] = 0;
    }
    if (kind1 && kind2) {
      kind1[i] = obj.kind;
      kind2[i] = obj.kind2;
    }
    if (items && counts) {
      const int32_t faces = obj.lods[0].faceCount;
      // Each object has a fixed block of kItemsPerObject entries, so items must have room for that
      // many per object however few faces there are.
      SelectionItem* block = items + size_t(kItemsPerObject) * i;
      for (int32_t j = 0; j < faces && j < kItemsPerObject; ++j) block[j] = SelectionItem{kItemFace, int32_t(i), j, 0};
      counts[i] = faces < kItemsPerObject ? faces : kItemsPerObject - 1;
    }
  }
  return int32_t(model->objectCount);
}

void vxEditSetAllObjects(ModelImage* model, const int32_t* kind1, const int32_t* kind2) {
  if (!model || !kind1 || !kind2) return;
  for (uint32_t i = 0; i < model->objectCount; ++i) {
    ModelObject& obj = model->object(i);
    // Kinds 3 and 5 give 0x0503. The values are not masked, so the first must stay within 0-255 or
    // it runs into the second.
    const uint32_t word = uint32_t(kind1[i]) | uint32_t(kind2[i]) << 8;
    std::memcpy(&obj.kind, &word, 4);  // bytes 80-83: the flags bytes become 0
  }
}

namespace {

// Objects whose footprint has o's old spans, with their offsets from o's old corner 0.
template <class Fn>
void forEachLikeSized(ModelImage* model, const ModelObject& old, Fn&& fn) {
  // Spans are compared with their sign, so objects whose corners run the other way don't match.
  // The object itself always matches, with offsets 0, and is changed in the same walk. For that
  // reason old must be a copy and not a reference into the model.
  const int64_t spanX = int64_t(old.cornerX[1]) - old.cornerX[0], spanY = int64_t(old.cornerY[2]) - old.cornerY[0];
  for (uint32_t j = 0; j < model->objectCount; ++j) {
    ModelObject& obj = model->object(j);
    const int64_t sx = int64_t(obj.cornerX[1]) - obj.cornerX[0], sy = int64_t(obj.cornerY[2]) - obj.cornerY[0];
    if (std::llabs(sx - spanX) > kSpanTolerance || std::llabs(sy - spanY) > kSpanTolerance) continue;
    fn(obj, int32_t(obj.cornerX[0] - old.cornerX[0]), int32_t(obj.cornerY[0] - old.cornerY[0]));
  }
}

}  // namespace

void vxEditGenBounding(ModelImage* model, int32_t object) {
  if (!model || object < 0 || uint32_t(object) >= model->objectCount) return;
  const ModelObject old = model->object(uint32_t(object));
  int32_t minX = kBoundsStart, minY = kBoundsStart, maxX = -kBoundsStart, maxY = -kBoundsStart;
  const ModelLod& lod = old.lods[0];
  const FixVector* v = model->object(uint32_t(object)).lods[0].vertices.get();
  for (int32_t i = 0; i < lod.vertexCount; ++i) {
    minX = std::min(minX, v[i].x), maxX = std::max(maxX, v[i].x);
    minY = std::min(minY, v[i].y), maxY = std::max(maxY, v[i].y);
  }
  // Corners 0 and 1 lie at the largest y and corners 2 and 3 at the smallest, with the largest x
  // first in each pair. Other objects of the same size receive this footprint moved by their own
  // offset, without a look at their vertices.
  const int32_t xs[4] = {maxX, minX, maxX, minX}, ys[4] = {maxY, maxY, minY, minY};
  forEachLikeSized(model, old, [&](ModelObject& obj, int32_t dx, int32_t dy) {
    for (int k = 0; k < 4; ++k) obj.cornerX[k] = xs[k] + dx, obj.cornerY[k] = ys[k] + dy;
  });
}

void vxEditRotateBounding(ModelImage* model, int32_t object, int32_t direction) {
  if (!model || object < 0 || uint32_t(object) >= model->objectCount || (direction != 0 && direction != 1)) return;
  // Row kFrom[direction] names the old corner each new corner is taken from. The two rows undo
  // each other: with direction 0 new corner 0 comes from old 1, with direction 1 new corner 1
  // comes from old 0.
  static constexpr int kFrom[2][4] = {{1, 3, 0, 2}, {2, 0, 3, 1}};
  const ModelObject old = model->object(uint32_t(object));
  forEachLikeSized(model, old, [&](ModelObject& obj, int32_t dx, int32_t dy) {
    for (int k = 0; k < 4; ++k) {
      obj.cornerX[k] = old.cornerX[kFrom[direction][k]] + dx;
      obj.cornerY[k] = old.cornerY[kFrom[direction][k]] + dy;
    }
  });
}

void vxEditSetName(ModelImage* model, const char* text) {
  if (!model || !text) return;
  char* name = model->object(0).name;
  // At most 11 characters are used. The whole field is zeroed first, so nothing of a longer old
  // name remains behind a shorter new one.
  const size_t length = strnlen(text, 11);
  std::memset(name, 0, sizeof model->object(0).name);
  std::memcpy(name, text, length);
}

void vxEditGetName(ModelImage* model, char* buffer) {
  if (!model || !buffer) return;
  const char* name = model->object(0).name;
  // No buffer size is passed, so the buffer must hold as many bytes as the name field, closing
  // zero included.
  const size_t length = strnlen(name, sizeof model->object(0).name - 1);
  std::memcpy(buffer, name, length);
  buffer[length] = 0;
}

// ---------------------------------------------------------------- size-changing edits

int32_t vxEditCheckMerge(ModelImage* model, int32_t count, SelectionItem* items) {
  if (!model) return 1;
  // The textures need no collecting here, since only corners and flags are written back. The
  // result is 0 for a possible merge and 1 for a refused one. A possible merge already reshapes
  // the staying face in the live model, while the face named by items[0] is still there.
  TakenImage taken = takeOut(model);
  if (!checkMerge(taken, count, items)) return 1;
  if (count >= 2) {
    // The merged face is the second face of the pair (or the four-corner one of three items).
    const int32_t object = items[0].object;
    const SlotData& s = taken.objects[size_t(object)];
    const ModelLod& lod = model->object(uint32_t(object)).lods[0];
    // checkMerge doesn't report which face it wrote, so the changed one is found by comparing the
    // slot with the live faces.
    for (int32_t f = 0; f < lod.faceCount; ++f) {
      const Face& live = lod.faces.get()[f];
      const Face& now = s.faces[size_t(f)];
      if (live.v0 != now.v0 || live.v1 != now.v1 || live.v2 != now.v2 || live.v3 != now.v3 || live.flags != now.flags)
        writeBackFace(model, taken, object, f);
    }
  }
  return 0;
}

ModelImage* vxEditDivideFace(ModelImage* model, int32_t count, const SelectionItem* items) {
  if (!oneQuadItem(model, count, items)) return nullptr;
  const SelectionItem item = items[0];
  return rebuild(model, "Error vxEditDivideFace", [&](TakenImage& taken) {
    SlotData& s = taken.objects[size_t(item.object)];
    const size_t n = s.faces.size();
    // Cuts along the diagonal v0-v2: (a, b, c, d) becomes (a, b, c) and (a, c, d). f is finished
    // before push_back, which can move the vector and leave the reference invalid.
    Face& f = s.faces[size_t(item.element)];
    Face second = f;
    second.v0 = f.v0, second.v1 = f.v2, second.v2 = f.v3, second.v3 = 1;
    second.flags &= ~face::kQuad;
    f.v3 = 0;
    f.flags &= ~face::kQuad;
    s.faces.push_back(second);
    s.faceNormals.push_back(s.faceNormals[size_t(item.element)]);
    taken.ownTile[size_t(item.object)].push_back(taken.ownTile[size_t(item.object)][size_t(item.element)]);
    // Placed right behind the first half in each list, so both halves keep the quad's place in the
    // drawing order.
    insertAfter(s, item.element, {int32_t(n)}, n);
    return true;
  });
}

ModelImage* vxEditMergeFaces(ModelImage* model, int32_t count, SelectionItem* items) {
  if (!model) return nullptr;
  return rebuild(model, "Error vxEditMergeFaces", [&](TakenImage& taken) {
    // With one item nothing is merged and the face is simply deleted. Vertices are not removed,
    // even those that no face uses afterwards.
    if (!checkMerge(taken, count, items)) return false;
    const int32_t object = items[0].object, c = items[0].element;
    SlotData& s = taken.objects[size_t(object)];
    const size_t oldCount = s.faces.size();
    s.faces.erase(s.faces.begin() + c);
    s.faceNormals.erase(s.faceNormals.begin() + c);
    auto& own = taken.ownTile[size_t(object)];
    own.erase(own.begin() + c);
    std::vector<uint16_t> order;
    order.reserve(kFaceOrderLists * (oldCount - 1));
    // Each list drops the entry of face c and closes the gap in the numbering: with c = 2, the
    // list 0, 2, 3, 1 becomes 0, 2, 1. Subtracting 1 from the whole entry leaves the hidden mark
    // alone, because the index is at least 1 there.
    for (int k = 0; k < kFaceOrderLists; ++k)
      for (size_t i = 0; i < oldCount; ++i) {
        const uint16_t e = s.order[size_t(k) * oldCount + i];
        const int32_t index = e & ~kOrderHidden;
        if (index == c) continue;
        order.push_back(uint16_t(index > c ? e - 1 : e));
      }
    s.order = std::move(order);
    return true;
  });
}

ModelImage* vxEditSplitFace(ModelImage* model, int32_t count, const SelectionItem* items) {
  if (!oneQuadItem(model, count, items)) return nullptr;
  const SelectionItem item = items[0];
  return rebuild(model, "Error vxEditSplitFace", [&](TakenImage& taken) {
    SlotData& s = taken.objects[size_t(item.object)];
    const bool own = taken.ownTile[size_t(item.object)][size_t(item.element)];
    if (!splitFace(s, item.element)) return false;
    // The added cells inherit the flag of the face they came from, so layOut moves their texture
    // words in the same way.
    taken.ownTile[size_t(item.object)].resize(s.faces.size(), own);
    return true;
  });
}
