// Picking over the view array's cells (and the cells beside visible ones,
// whose vertices are current), then the frame's vehicles, then the terrain.
#include "ScapeFinders.h"

#include <cstdlib>
#include <cstring>

#include "engine/core/vxcore.h"
#include "engine/scape/Landscape.h"
#include "PipelineAccess.h"
#include "TerrainMesh.h"

namespace {

// Four flag bits carried in the depth word above the depth itself. They have to be masked off
// before depths are compared or averaged.
constexpr uint32_t kCodes = 0x0F000000u;

// Differences are widened before subtracting, so far-apart screen points cannot overflow. The
// shifts leave 8 fraction bits: edges of 1.0 by 1.0 give 4096 * 4096 >> 16 = 256.
int64_t crossAt(const ScreenVertex& a, const ScreenVertex& b, int64_t px, int64_t py) {
  const int64_t ex = (int64_t(b.x) - a.x) >> 4, ey = (int64_t(b.y) - a.y) >> 4;
  const int64_t qx = (px - a.x) >> 4, qy = (py - a.y) >> 4;
  return (ex * qy - ey * qx) >> 16;
}

bool pickable(ScapeActor* actor, int32_t mode) {
  if (actor->hidden == 1) return false;
  if (mode == 0) return scapeNeighbours.ownsUnitRecord && scapeNeighbours.ownsUnitRecord(actor);
  return mode == 1;
}

}  // namespace

// The polygon has to be convex, since the point must lie on the same side of each edge.
int vxInsideWinding(const ScreenVertex* const* corners, int n, int64_t px, int64_t py) {
  int positive = 0, negative = 0;
  for (int k = 0; k < n; ++k) {
    const int64_t c = crossAt(*corners[k], *corners[(k + 1) % n], px, py);
    positive += c > 0;
    negative += c < 0;
  }
  return positive == n ? 1 : negative == n ? -1 : 0;
}

int32_t vxPickFaceList(const ScreenVertex* screen, const Face* faces, int32_t count, int32_t x, int32_t y,
                       int32_t* best, int32_t* face) {
  const int64_t px = int64_t(x) << 16, py = int64_t(y) << 16;
  int32_t found = 0;
  for (int32_t i = 0; i < count; ++i) {
    const Face& f = faces[i];
    const int n = (f.flags & face::kQuad) ? 4 : 3;
    const ScreenVertex* c[4] = {&screen[f.v0], &screen[f.v1], &screen[f.v2], n == 4 ? &screen[f.v3] : nullptr};
    // all keeps a flag only if each corner has it, any if at least one does. A shared flag rejects
    // the face, and so do both flags of a pair spread over its corners: any = 0x03000000 is
    // skipped, 0x05000000 goes on.
    uint32_t any = 0, all = kCodes;
    bool projected = true;
    for (int k = 0; k < n; ++k) {
      // A negative depth marks a corner without a usable projection, and one such corner drops the
      // face.
      projected = projected && c[k]->depth >= 0;
      any |= uint32_t(c[k]->depth) & kCodes;
      all &= uint32_t(c[k]->depth) & kCodes;
    }
    if (!projected || all) continue;
    if (((any & 0x01000000u) && (any & 0x02000000u)) || ((any & 0x04000000u) && (any & 0x08000000u))) continue;
    const int winding = vxInsideWinding(c, n, px, py);
    // One-sided faces count only from the side they show (rows grow downward).
    if (winding == 0 || (!(f.flags & face::kDoubleSided) && winding > 0)) continue;
    int64_t depth = 0;
    // The flags come off first, or one would swamp the mean: 100, 200 and 0x01000000 + 300 average
    // to 200. The strict comparison below lets the earlier face win a tie.
    for (int k = 0; k < n; ++k) depth += int64_t(uint32_t(c[k]->depth) & ~kCodes);
    depth /= n;
    if (depth < *best) {
      *best = int32_t(depth);
      *face = i;
      found = 1;
    }
  }
  return found;
}

void vxPickActorFaces(ModelImage* model, ScapeActor* actor, int32_t x, int32_t y, int32_t* best) {
  ActorPart* parts = actor ? actor->parts.get() : nullptr;
  // Parts from an older frame have stale screen vertices and are passed over.
  if (!model || !parts || parts->frameNumber != int32_t(engineProcess.renderFrameNumber)) return;
  for (uint32_t o = 0; o < model->objectCount; ++o) {
    const ActorPart* part = &parts[o];
    // The faces must come from the drawn level of detail, because their indices refer to the
    // screen vertices made for it.
    const ModelLod* lod = vxDrawnLod(part);
    int32_t face = -1;
    vxPickFaceList(pipeline::screenVertices(part), lod->faces.get(), lod->faceCount, x, y, best, &face);
  }
}

// Cells, vehicles and terrain compete through one shared best depth, in that order. Terrain does
// not clear the result, so a filled triangle beside a non-null actor means the terrain lies nearer
// than that actor.
ScapeActor* vxScapeFindActor(int32_t x, int32_t y, int32_t mode, uint8_t* triangle) {
  ScapeActor* result = nullptr;
  int32_t best = kPickNone;
  const uint8_t* visible = visibilityTables[headingSector & 127];
  if (viewArray && visible) {
    const int32_t W = viewArray->width, H = viewArray->height;
    for (int32_t i = 0; i < H; ++i)
      for (int32_t j = 0; j < W; ++j) {
        if (!vxCellTakesPart(visible, W, j, i)) continue;
        ViewCell& cell = viewArray->logical(j, i);
        int n = 0;
        for (; n < kCellActors && cell.actors[n]; ++n) {
          ScapeActor* actor = cell.actors[n];
          if (!pickable(actor, mode)) continue;
          // vxPickActorFaces returns nothing, so a drop in best is the sign that this actor is now
          // the nearest.
          const int32_t before = best;
          vxPickActorFaces(actor->model, actor, x, y, &best);
          if (best < before) result = actor;
        }
        if (n == kCellActors) vxAddToLog("Error vxScapeFindActor", "'j' to large!!!");
      }
  }
  if (scapeNeighbours.frameVehicles) {
    ScapeActor* vehicles[64];
    const int32_t count = std::min(scapeNeighbours.frameVehicles(vehicles, 64), 64);
    for (int32_t k = 0; k < count; ++k) {
      if (!vehicles[k] || !pickable(vehicles[k], mode)) continue;
      const int32_t before = best;
      vxPickActorFaces(vehicles[k]->model, vehicles[k], x, y, &best);
      if (best < before) result = vehicles[k];
    }
  }
  // Done in each mode, so the caller must supply 36 bytes even when no terrain is asked for.
  std::memset(triangle, 0xFF, 36);
  if (mode == 1 && terrainScreen && terrainFaces) {
    int32_t face = -1;
    if (vxPickFaceList(terrainScreen, terrainFaces, terrainFaceCount, x, y, &best, &face)) {
      const Face& f = terrainFaces[face];
      // A quad is reported by its first three corners only.
      const int32_t corners[3] = {f.v0, f.v1, f.v2};
      for (int k = 0; k < 3; ++k) std::memcpy(triangle + 12 * k, &terrainVertices[corners[k]], 12);
    }
  }
  return result;
}

// Chooses by angle from the centre line alone, not by distance; the first actor found keeps a tie.
// Unlike vxScapeFindActor it looks at the view cells only, so without the array or its table the
// answer is null.
ScapeActor* vxScapeFindActorInCenter(int32_t unit) {
  ScapeActor* result = nullptr;
  int32_t best = kPickNone;
  const uint8_t* visible = visibilityTables[headingSector & 127];
  if (!viewArray || !visible) return nullptr;
  const int32_t W = viewArray->width, H = viewArray->height;
  for (int32_t i = 0; i < H; ++i)
    for (int32_t j = 0; j < W; ++j) {
      if (!vxCellTakesPart(visible, W, j, i)) continue;
      ViewCell& cell = viewArray->logical(j, i);
      int n = 0;
      for (; n < kCellActors && cell.actors[n]; ++n) {
        ScapeActor* actor = cell.actors[n];
        if (actor->hidden == 1 || !actor->parts) continue;
        if (!scapeNeighbours.unitSpotsActor || !scapeNeighbours.unitSpotsActor(unit, actor)) continue;
        const ActorPart* part = actor->parts.get();
        const Fixed vx = part->combined[3], vz = part->combined[7];
        // Actors level with or behind the viewer are left out before the angle is taken.
        if (vz <= 0) continue;
        // The absolute value makes left and right equal, so offsets of -3 and 3 at the same depth
        // score alike; the closer the angle is to 0x8000, the better.
        const int32_t d = std::abs(0x8000 - vxFixAtan2(std::abs(vx), vz));
        if (d < best) best = d, result = actor;
      }
      if (n == kCellActors) vxAddToLog("Error vxScapeFindActorInCenter", "'j' to large!!!");
    }
  return result;
}
