#include "RenderList.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <vector>

#include "DrawDriver.h"
#include "FaceDrawers.h"
#include "PipelineAccess.h"
#include "RenderServices.h"
#include "engine/render/RasterTables.h"

ActorPartList actorPartList = {};
int32_t sortShift = 0;
int32_t sortDepthMin = 0;
int32_t sortDepthBase = 0;
int32_t sortListEnd = 0;
int32_t cockpitClipPending = 0;

namespace {

constexpr int32_t kBehindBias = 512;  // actors drawn behind their depth, and the span's margin

int32_t chainCapacity() { return 2 * sortBucketCount; }

int32_t plainDepth(int32_t word) { return word & static_cast<int32_t>(~kOutsideCodes); }

// Mean of the corners' depths with the outside codes cleared (unsigned; the sum
// is taken wide so that deep faces cannot wrap).
uint32_t meanDepth(const ScreenVertex* screen, const Face& face, bool quad) {
  uint64_t sum = uint64_t(uint32_t(plainDepth(screen[face.v0].depth))) + uint32_t(plainDepth(screen[face.v1].depth)) +
                 uint32_t(plainDepth(screen[face.v2].depth));
  if (quad) return static_cast<uint32_t>((sum + uint32_t(plainDepth(screen[face.v3].depth))) >> 2);
  return static_cast<uint32_t>(sum / 3);
}

bool cornersProjected(const ScreenVertex* screen, const Face& face) {
  return screen[face.v0].depth >= 0 && screen[face.v1].depth >= 0 && screen[face.v2].depth >= 0;
}

// Wound clockwise on screen (rows grow downward): the back of a one-sided face.
bool facesAway(const ScreenVertex& p0, const ScreenVertex& p1, const ScreenVertex& p2) {
  auto delta = [](int32_t a, int32_t b) { return static_cast<int32_t>(static_cast<uint32_t>(a) - static_cast<uint32_t>(b)) >> 4; };
  // Both products are 32-bit values: their wide difference is positive exactly
  // when the first is the greater.
  const Fixed a = vxFixMul(delta(p1.x, p0.x), delta(p2.y, p0.y));
  const Fixed b = vxFixMul(delta(p2.x, p0.x), delta(p1.y, p0.y));
  return a > b;
}

// The corners of face `index` of a level's face array, when all of them are
// inside the level's vertex array (as pipeline::checkedFace decides).
inline const Face* faceInRange(const Face* faces, uint32_t vertexCount, int32_t index) {
  const Face* face = faces + index;
  if (static_cast<uint32_t>(face->v0) >= vertexCount || static_cast<uint32_t>(face->v1) >= vertexCount ||
      static_cast<uint32_t>(face->v2) >= vertexCount)
    return nullptr;
  if ((face->flags & face::kQuad) && static_cast<uint32_t>(face->v3) >= vertexCount) return nullptr;
  return face;
}

// The corners of a visible face, or null for a hidden face, an unprojected
// corner, a corner outside the vertex array or the back of a one-sided face.
// `lod` is the part's drawn level, taken once per part by the callers.
// A level's faces and vertex count, taken once per part: decoding the arena
// pointer again for every face costs a load of the arena base each time.
struct LodFaces {
  const Face* faces;
  uint32_t vertexCount;
  explicit LodFaces(const ModelLod* lod) : faces(lod->faces.get()), vertexCount(static_cast<uint32_t>(lod->vertexCount)) {}
};

inline const Face* visibleFace(const LodFaces& lod, int32_t index, const ScreenVertex* screen) {
  const Face* face = faceInRange(lod.faces, lod.vertexCount, index);
  if (!face || (face->flags & face::kHidden) || !cornersProjected(screen, *face)) return nullptr;
  if (!(face->flags & face::kDoubleSided) && facesAway(screen[face->v0], screen[face->v1], screen[face->v2]))
    return nullptr;
  if ((face->flags & face::kQuad) && screen[face->v3].depth < 0) return nullptr;
  return face;
}

// The buckets holding an item and the chain entries handed out since the face
// stage last cleared the list, so that the walk and the next clear touch only
// those. The summary belongs to one storage generation: until the face stage
// has cleared fresh storage once, the whole list is walked and cleared.
struct UsedEntries {
  std::vector<uint64_t> words;  // bit b: bucket b holds an item
  int32_t lowWord = 0;
  int32_t highWord = -1;
  int32_t chainLow = 0;  // chain entries [chainLow, chainHigh) were written
  int32_t chainHigh = 0;
  uint32_t generation = 0;
  bool tracking = false;
};
UsedEntries used;

bool tracking() { return used.tracking && used.generation == sortListGeneration; }

void noteBucket(int32_t bucket) {
  const int32_t word = bucket >> 6;
  used.words[size_t(word)] |= uint64_t(1) << (bucket & 63);
  used.lowWord = std::min(used.lowWord, word);
  used.highWord = std::max(used.highWord, word);
}

void markBucket(int32_t bucket) {
  if (tracking()) noteBucket(bucket);
}


// Puts items into their buckets with a caller's running chain index: an empty
// bucket takes the item as its head, a filled one chains it right after the
// head. The list's storage, the chain index and the used-entry summary stay in
// locals until the inserter goes.
class Inserter {
 public:
  explicit Inserter(int32_t* chainIndex)
      : entries_(sortList),
        buckets_(sortBucketCount),
        chainIndex_(chainIndex),
        first_(*chainIndex),
        next_(*chainIndex),
        tracked_(tracking()),
        words_(used.words.data()),
        lowWord_(used.lowWord),
        highWord_(used.highWord) {}
  // Chain entries are handed out one after another from the caller's index,
  // and each is written at once: the written run is [first_, next_).
  ~Inserter() {
    *chainIndex_ = next_;
    if (!tracked_) return;
    used.lowWord = lowWord_;
    used.highWord = highWord_;
    if (next_ > first_) {
      const bool none = used.chainHigh <= used.chainLow;
      used.chainLow = none ? first_ : std::min(used.chainLow, first_);
      used.chainHigh = none ? next_ : std::max(used.chainHigh, next_);
    }
  }
  Inserter(const Inserter&) = delete;
  Inserter& operator=(const Inserter&) = delete;

  // False when the bucket is outside the list or the chain entries are used up.
  bool insert(uint32_t bucket, int32_t item, ActorPart* part) {
    if (!entries_) return false;
    return tracked_ ? insert<true>(bucket, item, Ptr32<ActorPart>(part))
                    : insert<false>(bucket, item, Ptr32<ActorPart>(part));
  }

  bool tracked() const { return tracked_; }

  // The list's storage must exist. While tracked, the used-bucket bitmap says
  // whether a head is filled: it is dense and already read for the update,
  // whereas the head itself sits anywhere in the list.
  template <bool Tracked>
  bool insert(uint32_t bucket, int32_t item, Ptr32<ActorPart> part) {
    if (bucket >= static_cast<uint32_t>(buckets_)) return false;
    SortEntry& head = entries_[bucket];
    if constexpr (Tracked) {
      const int32_t word = static_cast<int32_t>(bucket >> 6);
      const uint64_t bit = uint64_t(1) << (bucket & 63);
      const uint64_t bits = words_[word];
      if (!(bits & bit)) {
        words_[word] = bits | bit;
        head.item = item;
        head.part = part;
        if (!bits) {  // only a word's first bucket can widen the range
          lowWord_ = std::min(lowWord_, word);
          highWord_ = std::max(highWord_, word);
        }
        return true;
      }
    } else if (head.item == -1) {
      head.item = item;
      head.part = part;
      return true;
    }
    const int32_t n = next_;
    // A chain entry lies in [buckets_, 2 * buckets_).
    if (static_cast<uint32_t>(n) - static_cast<uint32_t>(buckets_) >= static_cast<uint32_t>(buckets_)) return false;
    entries_[n] = SortEntry{head.next, item, part};
    head.next = n;
    next_ = n + 1;
    return true;
  }

 private:
  SortEntry* entries_;
  int32_t buckets_;
  int32_t* chainIndex_;
  int32_t first_;
  int32_t next_;
  bool tracked_;
  uint64_t* words_;
  int32_t lowWord_, highWord_;
};

// Whether face i of a scene-view part is drawn (corners in range and
// projected, not hidden, the front of a one-sided face), as visibleFace
// decides with the cheapest tests first; its mean depth when it is.
inline bool sceneViewFaceDepth(const Face& face, const ScreenVertex* screen, uint32_t n, uint32_t* depthOut) {
  const uint32_t flags = face.flags;
  const uint32_t i0 = static_cast<uint32_t>(face.v0), i1 = static_cast<uint32_t>(face.v1),
                 i2 = static_cast<uint32_t>(face.v2);
  if (flags & face::kHidden) return false;
  if (std::max(std::max(i0, i1), i2) >= n) return false;
  const ScreenVertex &p0 = screen[i0], &p1 = screen[i1], &p2 = screen[i2];
  if ((p0.depth | p1.depth | p2.depth) < 0) return false;
  if (!(flags & face::kDoubleSided) && facesAway(p0, p1, p2)) return false;
  const uint64_t sum = uint64_t(uint32_t(plainDepth(p0.depth))) + uint32_t(plainDepth(p1.depth)) +
                       uint32_t(plainDepth(p2.depth));
  if (!(flags & face::kQuad)) {
    *depthOut = static_cast<uint32_t>(sum / 3);
    return true;
  }
  const uint32_t i3 = static_cast<uint32_t>(face.v3);
  if (i3 >= n || screen[i3].depth < 0) return false;
  *depthOut = static_cast<uint32_t>((sum + uint32_t(plainDepth(screen[i3].depth))) >> 2);
  return true;
}

// The drawn faces of a scene-view part go in face order into their buckets.
template <bool Tracked>
void addSceneViewPart(Inserter& list, ActorPart* part) {
  const ModelLod* lod = pipeline::drawnLod(part);
  const ScreenVertex* screen = pipeline::screenVertices(part);
  const uint32_t depthMin = static_cast<uint32_t>(sortDepthMin);
  const int32_t shift = sortShift;
  const LodFaces lodFaces(lod);
  const Face* faces = lodFaces.faces;
  const uint32_t n = lodFaces.vertexCount;
  const int32_t faceCount = lod->faceCount;
  if (n == 0) return;  // no face has its corners
  const Ptr32<ActorPart> slot(part);
  for (int32_t i = 0; i < faceCount; ++i) {
    uint32_t depth;
    if (sceneViewFaceDepth(faces[i], screen, n, &depth))
      list.insert<Tracked>((depth - depthMin) >> shift, i, slot);
  }
}

// The edit model may carry a table of part indices after its last object's
// vertex codes; it orders the parts of the scene view. Null when absent.
const uint16_t* editPartOrder(int32_t listed) {
  ScapeActor* edit = renderFrame.editActor;
  ModelImage* model = edit ? edit->model.get() : nullptr;
  if (!model || listed <= 1 || model->objectCount != static_cast<uint32_t>(listed)) return nullptr;
  const ModelObject& last = model->object(model->objectCount - 1);
  const ModelLod& slot0 = last.lods[0];
  const uint32_t vertices = (static_cast<uint32_t>(std::max(slot0.vertexCount, 0)) + 1) & ~1u;
  const uint64_t tableAt = uint64_t(slot0.vertexCodes.off) + 2ull * vertices;
  const uint64_t imageEnd = uint64_t(plat::arenaOffset(model)) + uint32_t(std::max(model->textureBlockOffset, 0));
  if (tableAt + 2ull * uint32_t(listed) > imageEnd) return nullptr;
  return static_cast<const uint16_t*>(plat::arenaPointer(static_cast<uint32_t>(tableAt)));
}

void addSceneViewParts(int32_t* chainIndex) {
  const int32_t listed = std::min(actorPartList.count, kActorPartListSlots);
  const uint16_t* order = editPartOrder(listed);
  ActorPart* editParts = order ? renderFrame.editActor->parts.get() : nullptr;
  if (!sortList) return;
  Inserter list(chainIndex);
  const bool tracked = list.tracked();
  for (int32_t j = 0; j < listed; ++j) {
    ActorPart* part = actorPartList.parts[j];
    if (order && editParts && order[j] < listed) part = &editParts[order[j]];
    if (tracked)
      addSceneViewPart<true>(list, part);
    else
      addSceneViewPart<false>(list, part);
  }
}

void addSprites(int32_t* chainIndex, std::span<const SpriteRef> sprites, bool countCells) {
  const auto& countCellHit = renderServices.sprites.countCellHit;
  for (const SpriteRef& sprite : sprites) {
    if (countCells && sprite.cellFlag && sprite.position && countCellHit) countCellHit(*sprite.position);
    if (!sprite.screen || sprite.screen->depth < 0) continue;
    const uint32_t bucket =
        (static_cast<uint32_t>(plainDepth(sprite.screen->depth)) - static_cast<uint32_t>(sortDepthMin)) >> sortShift;
    if (bucket >= static_cast<uint32_t>(sortBucketCount)) continue;
    vxInsertWithChain(chainIndex, static_cast<int32_t>(bucket), static_cast<int32_t>(plat::arenaOffset(sprite.record)),
                      nullptr);
  }
}

// The bitmap is already empty: the clear empties each word as it reads it.
void forgetUsed() {
  used.lowWord = int32_t(used.words.size());
  used.highWord = -1;
  used.chainLow = used.chainHigh = 0;
}

// All bits set, as the drawing loops expect of an empty entry.
const SortEntry kEmptyEntry = [] {
  SortEntry entry{-1, -1, nullptr};
  entry.part.off = ~0u;
  return entry;
}();

void clearEntries(int32_t first, int32_t count) {
  std::memset(static_cast<void*>(sortList + first), 0xFF, size_t(count) * sizeof(SortEntry));
}

// Empties every bucket and chain entry (all bits set, as the drawing loops expect).
void clearList() {
  if (tracking()) {
    uint64_t* words = used.words.data();
    for (int32_t w = used.lowWord; w <= used.highWord; ++w) {
      uint64_t bits = words[w];
      if (!bits) continue;
      words[w] = 0;
      SortEntry* heads = sortList + w * 64;
      for (; bits; bits &= bits - 1) heads[std::countr_zero(bits)] = kEmptyEntry;
    }
    if (used.chainHigh > used.chainLow) clearEntries(used.chainLow, used.chainHigh - used.chainLow);
  } else {
    std::memset(static_cast<void*>(sortList), 0xFF, size_t(sortListWords) * 4);
    used.words.assign(size_t(sortBucketCount + 63) / 64, 0);
    used.generation = sortListGeneration;
    used.tracking = true;
  }
  forgetUsed();
}

template <class Visit>
void walkBucket(SortEntry* entries, int32_t bucket, int32_t capacity, Visit& visit) {
  if (entries[bucket].item == -1) return;
  int32_t steps = 0;
  for (int32_t i = bucket; i >= 0 && i < capacity && steps < capacity; i = entries[i].next, ++steps) visit(i);
}

// Walks the list far to near; `visit` gets each entry's index.
template <class Visit>
void walkList(Visit&& visit) {
  if (!sortList) return;
  SortEntry* entries = sortList;
  const int32_t capacity = chainCapacity();
  if (!tracking()) {
    for (int32_t bucket = sortBucketCount - 1; bucket >= 0; --bucket) walkBucket(entries, bucket, capacity, visit);
    return;
  }
  // Drawing a face evicts the list from the nearest caches: the next bucket's
  // head is fetched while the current one is drawn.
  int32_t w = used.highWord;
  uint64_t bits = w >= used.lowWord ? used.words[size_t(w)] : 0;
  auto nextBucket = [&]() -> int32_t {
    while (!bits) {
      if (--w < used.lowWord) return -1;
      bits = used.words[size_t(w)];
    }
    const int32_t top = 63 - std::countl_zero(bits);
    bits &= ~(uint64_t(1) << top);
    return w * 64 + top;
  };
  for (int32_t bucket = nextBucket(); bucket >= 0;) {
    const int32_t following = nextBucket();
    if (following >= 0) __builtin_prefetch(&entries[following]);
    walkBucket(entries, bucket, capacity, visit);
    bucket = following;
  }
}


}  // namespace

void vxAddActorPartList() {
  if (actorPartList.count > kActorPartLogLimit) {
    char text[32];
    std::snprintf(text, sizeof text, " Actoren: %d ", actorPartList.count);
    vxAddToLog("vxAddActorPartList", text);
  }
  actorPartList.count = 0;
}

void vxAddActorPart(ActorPart* part) {
  // Past the slots the count still grows (the reset reports it), but nothing is stored.
  if (actorPartList.count < kActorPartListSlots) actorPartList.parts[actorPartList.count] = part;
  ++actorPartList.count;
}

bool vxInsertWithChain(int32_t* chainIndex, int32_t bucket, int32_t item, ActorPart* part) {
  if (bucket < 0) return false;
  Inserter list(chainIndex);
  return list.insert(static_cast<uint32_t>(bucket), item, part);
}

void vxInsertSortItem(int32_t bucket, int32_t item, ActorPart* part) {
  vxInsertWithChain(&sortListEnd, bucket, item, part);
}

int32_t vxMakeFace(Viewport* viewport, int mode) {
  if (!sortList) return sortListEnd = 0;
  clearList();
  int32_t n = sortBucketCount;

  int32_t range = 0;
  vxGetDepthRange(&range, &sortDepthMin);
  const int32_t span = static_cast<int32_t>(static_cast<uint32_t>(range) + kBehindBias);
  sortShift = 0;
  while (sortShift < 31 && (span >> sortShift) > sortBucketCount) ++sortShift;
  sortDepthBase = static_cast<int32_t>(static_cast<uint32_t>(sortDepthMin) - kBehindBias);

  const bool landscape = renderFrame.landscapeView;
  if (mode & 1) {
    const LandscapeServices& landscapeStages = renderServices.landscape;
    if (landscapeStages.stampShadows) landscapeStages.stampShadows();
    if (landscape) vxAddSkyFaces(&n);
    if (landscapeStages.makeMapFaces) landscapeStages.makeMapFaces(&n);
  }
  if (!landscape) addSceneViewParts(&n);
  sortListEnd = n;
  return n;
}

void vxAddObjectFaces(int32_t* chainIndex, ScapeActor* actor, int32_t mark, int32_t bias) {
  ModelImage* model = actor ? actor->model.get() : nullptr;
  ActorPart* parts = actor ? actor->parts.get() : nullptr;
  if (!model || !parts) return;
  vxAddModelTextureRegion(model);
  for (uint32_t o = 0; o < model->objectCount; ++o) {
    if (model->object(o).objectFlags & kObjectHidden) continue;
    ActorPart* part = &parts[o];
    const ModelLod* lod = pipeline::drawnLod(part);
    const ScreenVertex* screen = pipeline::screenVertices(part);
    const LodFaces faces(lod);
    for (int32_t i = 0; i < lod->faceCount; ++i) {
      const Face* face = visibleFace(faces, i, screen);
      if (!face) continue;
      int32_t codes = screen[face->v0].depth | screen[face->v1].depth | screen[face->v2].depth;
      if (face->flags & face::kQuad) codes |= screen[face->v3].depth;
      if ((codes & kOutsideLeft) && (codes & kOutsideRight)) continue;
      if ((codes & kOutsideTop) && (codes & kOutsideBottom)) continue;
      const int64_t depth = meanDepth(screen, *face, (face->flags & face::kQuad) != 0);
      const int64_t bucket = std::clamp<int64_t>((depth - bias) >> sortShift, 1, sortBucketCount - 1);
      vxInsertWithChain(chainIndex, static_cast<int32_t>(bucket), i | mark, part);
    }
  }
}

void vxAddSkyFaces(int32_t* chainIndex) {
  ActorPart* sky = renderFrame.skyPart;
  if (!sky || !sortList || sortBucketCount <= 0) return;
  const int32_t last = sortBucketCount - 1;
  const ModelLod* lod = vxDrawnLod(sky);
  const ScreenVertex* screen = pipeline::screenVertices(sky);
  for (int32_t j = 0; j < lod->faceCount; ++j) {
    const Face* face = pipeline::checkedFace(sky, j);
    if (!face || static_cast<uint32_t>(face->v3) >= static_cast<uint32_t>(lod->vertexCount)) continue;
    if (!cornersProjected(screen, *face) || screen[face->v3].depth < 0) continue;
    if (*chainIndex == sortBucketCount) {
      // The sky's first face heads the farthest bucket; the entry after the heads stays unused.
      sortList[last].item = j;
      sortList[last].part = sky;
      markBucket(last);
      *chainIndex = sortBucketCount + 1;
    } else {
      vxInsertWithChain(chainIndex, last, j, sky);
    }
  }
}

void vxAddParticleSprites(int32_t* chainIndex) { addSprites(chainIndex, renderFrame.particles, true); }

void vxAddEffectSprites(int32_t* chainIndex) { addSprites(chainIndex, renderFrame.drops, false); }

void vxDrawFaceList(Viewport*) {
  walkList([](int32_t index) {
    const SortEntry& entry = sortList[index];
    ActorPart* part = entry.part.get();
    if (!part) {
      if (renderServices.sprites.drawParticleSprite)
        renderServices.sprites.drawParticleSprite(plat::arenaPointer(static_cast<uint32_t>(entry.item)));
      return;
    }
    if (cockpitClipPending && (entry.item & kClipMark)) {
      viewClipRect = {0, 0, vxScreenWidth(), vxScreenHeight() - 1};
      vxSetDrawClip(viewClipRect);
      cockpitClipPending = 0;
    }
    const Face* face = pipeline::checkedFace(part, entry.item & ~kClipMark);
    if (face) renderModeTable[face->flags & face::kModeMask](index);
  });
  cockpitClipPending = 0;
}

void vxDrawFaceListWire(Viewport*) {
  walkList([](int32_t index) {
    const SortEntry& entry = sortList[index];
    ActorPart* part = entry.part.get();
    if (!part) return;
    if (const Face* face = pipeline::checkedFace(part, entry.item & ~kClipMark))
      vxWireDrawerForFace(face->flags & 0xFFFF)(index);
  });
  cockpitClipPending = 0;
}

// ---------------------------------------------------------------- octants

int32_t vxOctantCode(const FixMatrix* matrix) {
  const FixMatrix& m = *matrix;
  return (m[4] >= 0 ? 1 : 2) | (m[5] >= 0 ? 4 : 8) | (m[6] >= 0 ? 16 : 32);
}

int32_t vxOctantFromCode(int32_t code) { return ((code & 1) ? 1 : 0) + ((code & 4) ? 2 : 0) + ((code & 16) ? 4 : 0); }

namespace {

// The bearing of a translation seen along the depth axis, in angle units. The
// quotient is taken in 64 bits and a zero depth gives a quarter turn.
Angle translationBearing(Fixed t, Fixed depth) {
  constexpr long double kUnitsPerRadian = 20860.7567L;
  if (depth == 0) return t > 0 ? -kAngleQuarter : t < 0 ? kAngleQuarter : 0;
  const int64_t q = (int64_t(t) * 65536) / depth;
  return static_cast<Angle>(-atanl(static_cast<long double>(q) / 65536.0L) * kUnitsPerRadian);
}

}  // namespace

int32_t vxViewOctant(const FixMatrix* matrix) {
  const FixMatrix& m = *matrix;
  const Angle a1 = translationBearing(m[3], m[7]);
  const Angle a2 = translationBearing(m[11], m[7]);
  FixMatrix turn, n;
  vxMatrixFromAngles(&turn, a2, 0, a1);
  vxMatrixMul(&n, matrix, &turn);
  constexpr Fixed kSeventenths = 0xB333;
  const Fixed r4 = n[4], r5 = n[5], r6 = n[6];
  int32_t octant;
  if (r4 < 0)
    octant = r5 < 0 ? (r4 < -kSeventenths ? 7 : 6) : (r4 < -kSeventenths ? 0 : 1);
  else
    octant = r5 < 0 ? (r4 > kSeventenths ? 4 : 5) : (r4 > kSeventenths ? 3 : 2);
  return octant + (r6 < 0 ? 8 : 0);
}

const uint16_t* vxSelectOctantOrder(const FixMatrix* matrix, int32_t stride, const uint16_t* base, bool fine) {
  const int32_t octant = fine ? vxViewOctant(matrix) : vxOctantFromCode(vxOctantCode(matrix));
  return base + static_cast<ptrdiff_t>(stride) * octant;
}
