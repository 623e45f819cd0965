/*
 * Searches level 0 of an actor's parts for marked points and faces, and turns the result into a
 * place in the view-relative frame. The searches walk the parts in array order. Those that return
 * a chain list the found part first and the root last, and vxChainTransform multiplies that chain
 * into one matrix. So a caller searches first, then transforms the returned vertex with the matrix
 * of the same chain. Nothing is kept between calls; results point into the actor's own arrays.
 */
#include "Markers.h"

namespace {

// Zero for a missing actor, model or part array, so the search loops simply don't run and need no
// null checks of their own.
int32_t partCount(const ScapeActor* actor) {
  return actor && actor->model && actor->parts ? int32_t(actor->model->objectCount) : 0;
}

// Writes the chain from `part` to the root (at most kMaxPartChain parts); its length.
int32_t chainOf(ActorPart* part, ActorPart** chain) {
  int32_t n = 0;
  for (ActorPart* p = part; p && n < kMaxPartChain; p = p->parent.get()) chain[n++] = p;
  return n;
}

const uint16_t* codesOf(const ActorPart& part) { return part.lods[0].vertexCodes.get(); }

}  // namespace

int32_t vxCollectMarkerVertices(ScapeActor* actor, int32_t code, ActorPart** parts, void** points,
                                uint16_t* indices, int32_t screen, int32_t room) {
  // n counts past room: with room 4 and 6 matches, 4 entries are written and 6 is returned, so a
  // caller must cap the result before reading the arrays.
  int32_t n = 0;
  for (int32_t p = 0; p < partCount(actor); ++p) {
    ActorPart& part = actor->parts.get()[p];
    const uint16_t* codes = codesOf(part);
    FixVector* vertices = part.lods[0].vertices.get();
    uint8_t* screenBytes = part.screenVertices.get();
    if (!codes || !vertices) continue;
    for (int32_t v = 0; v < part.lods[0].vertexCount; ++v) {
      if (codes[v] == 0 || (codes[v] & 0xFF) != code) continue;
      if (n < room) {
        parts[n] = &part;
        points[n] = screen ? static_cast<void*>(screenBytes ? screenBytes + 12 * v : nullptr) : &vertices[v];
        indices[n] = uint16_t(codes[v] >> 8);
      }
      ++n;
    }
  }
  return n;
}

FixVector* vxFindMarkerVertex(ScapeActor* actor, int32_t code, ActorPart** chain, int32_t* chainLength,
                              uint16_t* index) {
  for (int32_t p = 0; p < partCount(actor); ++p) {
    ActorPart& part = actor->parts.get()[p];
    const uint16_t* codes = codesOf(part);
    FixVector* vertices = part.lods[0].vertices.get();
    if (!codes || !vertices) continue;
    for (int32_t v = 0; v < part.lods[0].vertexCount; ++v)
      if (codes[v] != 0 && (codes[v] & 0xFF) == code) {
        *chainLength = chainOf(&part, chain);
        if (index) *index = uint16_t(codes[v] >> 8);
        return &vertices[v];
      }
  }
  return nullptr;
}

FixVector* vxFindMuzzleMarkers(ScapeActor* actor, uint16_t word, ActorPart** chain, int32_t* chainLength,
                               FixVector* centre) {
  *centre = FixVector{0, 0, 0};
  for (int32_t p = 0; p < partCount(actor); ++p) {
    ActorPart& part = actor->parts.get()[p];
    const uint16_t* codes = codesOf(part);
    const FixVector* vertices = part.lods[0].vertices.get();
    if (!codes || !vertices) continue;
    // The mean is taken within one part, since vertices of different parts lie in different local
    // frames. The sums are 64-bit because several 16.16 coordinates can overflow 32 bits.
    int64_t sum[3] = {};
    int32_t count = 0;
    for (int32_t v = 0; v < part.lods[0].vertexCount; ++v)
      if (codes[v] == word) {
        sum[0] += vertices[v].x, sum[1] += vertices[v].y, sum[2] += vertices[v].z;
        ++count;
      }
    if (count == 0) continue;
    *centre = FixVector{Fixed(sum[0] / count), Fixed(sum[1] / count), Fixed(sum[2] / count)};
    *chainLength = chainOf(&part, chain);
    return centre;
  }
  return nullptr;
}

Face* vxFindFaceByAttribute(ScapeActor* actor, int32_t attribute) {
  for (int32_t p = 0; p < partCount(actor); ++p) {
    ActorPart& part = actor->parts.get()[p];
    Face* faces = part.lods[0].faces.get();
    if (!faces) continue;
    for (int32_t f = 0; f < part.lods[0].faceCount; ++f)
      if (int32_t(face::attribute(faces[f].flags)) == attribute) return &faces[f];
  }
  return nullptr;
}

int32_t vxFindPartChain(ScapeActor* actor, int32_t kind, ActorPart** chain) {
  for (int32_t p = 0; p < partCount(actor); ++p) {
    ActorPart& part = actor->parts.get()[p];
    if (part.object && part.object->kind == kind) return chainOf(&part, chain);
  }
  return 0;
}

void vxChainTransform(ActorPart* const* chain, int32_t length, FixMatrix* out) {
  vxMatrixIdentity(out);
  // The root sits at the chain's end, so walking backwards gives root x ... x found part. An empty
  // chain leaves the identity.
  for (int32_t k = length - 1; k >= 0; --k) {
    FixMatrix m;
    // The product goes through m because out is also an input.
    vxMatrixMul(&m, out, &chain[k]->local);
    *out = m;
  }
}
