// Inside the 3-D pipeline: typed views of an actor part's per-frame slices.
#pragma once

#include "Transform.h"
#include "engine/scape/vxscape.h"

namespace pipeline {

// vxDrawnLod, inline for the per-part and per-face loops.
inline const ModelLod* drawnLod(const ActorPart* part) {
  const int32_t level = part->level;
  if (level > 0 && level < kModelLods) {
    const ModelLod& lod = part->lods[level];
    if (lod.faceCount >= 0 && lod.faceCount <= part->lods[0].faceCount && lod.vertexCount >= 0 &&
        lod.vertexCount <= part->lods[0].vertexCount)
      return &lod;
  }
  return &part->lods[0];
}

inline ScreenVertex* screenVertices(const ActorPart* part) {
  return reinterpret_cast<ScreenVertex*>(part->screenVertices.get());
}

// The face `index` of a part's drawn level with its corners checked against
// the level's vertices; null when the index or a corner is out of range.
inline const Face* checkedFace(const ActorPart* part, int32_t index, const ModelLod** lodOut = nullptr) {
  const ModelLod* lod = drawnLod(part);
  if (index < 0 || index >= lod->faceCount) return nullptr;
  const Face* face = lod->faces.get() + index;
  const uint32_t count = static_cast<uint32_t>(lod->vertexCount);
  if (static_cast<uint32_t>(face->v0) >= count || static_cast<uint32_t>(face->v1) >= count ||
      static_cast<uint32_t>(face->v2) >= count)
    return nullptr;
  if ((face->flags & face::kQuad) && static_cast<uint32_t>(face->v3) >= count) return nullptr;
  if (lodOut) *lodOut = lod;
  return face;
}

}  // namespace pipeline
