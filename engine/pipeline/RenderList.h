// The render list: the parts transformed in the frame, and the depth buckets
// that order faces and sprites far to near without sorting. Bucket 0 is the
// nearest; the drawing loops walk from the last bucket down. Items go in only
// through the insertion functions: they note the buckets they fill, and the
// walk and the next frame's clear visit only those.
#pragma once

#include <cstddef>
#include <cstdint>

#include "engine/render/FixedMath.h"
#include "platform/Platform.h"

struct ActorPart;
struct ScapeActor;
struct Viewport;

// One bucket head (entries below sortBucketCount) or chain entry.
struct SortEntry {
  int32_t next;            // next entry of the bucket's chain, -1 at the end
  int32_t item;            // face index (bit 31 the clip mark) or sprite record address; -1: empty head
  Ptr32<ActorPart> part;   // null for a sprite
};
static_assert(sizeof(SortEntry) == 12);
static_assert(offsetof(SortEntry, next) == 0 && offsetof(SortEntry, item) == 4 && offsetof(SortEntry, part) == 8);

constexpr int32_t kClipMark = static_cast<int32_t>(0x80000000u);
constexpr int kActorPartListSlots = 4000;
constexpr int kActorPartLogLimit = 1400;

struct ActorPartList {
  int32_t count;
  ActorPart* parts[kActorPartListSlots];
};
extern ActorPartList actorPartList;

// Frame globals of the face stage.
extern int32_t sortShift;
extern int32_t sortDepthMin;
extern int32_t sortDepthBase;
extern int32_t sortListEnd;
extern int32_t cockpitClipPending;

void vxAddActorPartList();
void vxAddActorPart(ActorPart* part);  // parts beyond the list's slots are not listed

// The face stage; returns the final chain index (also kept in sortListEnd).
int32_t vxMakeFace(Viewport* viewport, int mode);
void vxAddObjectFaces(int32_t* chainIndex, ScapeActor* actor, int32_t mark, int32_t bias);
void vxAddSkyFaces(int32_t* chainIndex);
void vxAddParticleSprites(int32_t* chainIndex);
void vxAddEffectSprites(int32_t* chainIndex);
void vxInsertSortItem(int32_t bucket, int32_t item, ActorPart* part);
// The insertion rule with a caller's running chain index; false when the
// bucket is outside the list or the chain entries are used up (item dropped).
bool vxInsertWithChain(int32_t* chainIndex, int32_t bucket, int32_t item, ActorPart* part);

void vxDrawFaceList(Viewport* viewport);
void vxDrawFaceListWire(Viewport* viewport);

// Face-order tables of the mesh editor.
int32_t vxOctantCode(const FixMatrix* matrix);
int32_t vxOctantFromCode(int32_t code);
int32_t vxViewOctant(const FixMatrix* matrix);
const uint16_t* vxSelectOctantOrder(const FixMatrix* matrix, int32_t stride, const uint16_t* base, bool fine);
