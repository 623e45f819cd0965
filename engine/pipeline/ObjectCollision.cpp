/*
 * Tests a segment against the faces of landscape objects and turns a hit into an opacity answer or
 * into damage with sound and effect. The face tests read the view vertices and normals in the
 * actor's parts, so the transform must have run first and the segment must be in the same space.
 * The crossing test turns each face flat, which reduces the rest to two dimensions; the
 * see-through test continues in that turned frame to find a texel. The damage path falls back to
 * the nearest face when none is crossed, then raises the damage level of that face's group. The
 * installed services and the two cooldowns are the state shared between calls.
 */
#include "ObjectCollision.h"

#include <algorithm>
#include <cstdlib>

#include "Transform.h"
#include "engine/scape/Landscape.h"

namespace {

// Any of these functions may be unset; each is tested before it is called.
CollisionServices services;
// The mission time up to which each of the two feedback channels stays silent.
int32_t cooldowns[2] = {0, 0};
// Least blast area that damages an object, indexed by its four-bit hardness: 2.0 in 16.16 for 0 to
// 3, and 1.0 from 4 up.
constexpr Fixed kThreshold[16] = {0x20000, 0x20000, 0x20000, 0x20000, 0x10000, 0x10000, 0x10000, 0x10000,
                                  0x10000, 0x10000, 0x10000, 0x10000, 0x10000, 0x10000, 0x10000, 0x10000};

// Sign of the 2-D cross product on the first and third coordinates.
int sideOf(const FixVector& a, const FixVector& b, const FixVector& x) {
  // The products are taken in 64 bits because two 16.16 differences multiplied would not fit in
  // 32.
  const int64_t c = int64_t(b.x - a.x) * (x.z - a.z) - int64_t(x.x - a.x) * (b.z - a.z);
  return c > 0 ? 1 : c < 0 ? -1 : 0;
}

// Fills all four entries but returns how many are vertex numbers. For a triangle the fourth must
// not be used as an index; the see-through test reads it to choose texture corners.
int cornersOf(const Face& f, int32_t* idx) {
  idx[0] = f.v0, idx[1] = f.v1, idx[2] = f.v2, idx[3] = f.v3;
  return (f.flags & face::kQuad) ? 4 : 3;
}

bool cornersValid(const ActorPart& part, const int32_t* idx, int n) {
  const int32_t count = part.lods[0].vertexCount;
  for (int k = 0; k < n; ++k)
    if (idx[k] < 0 || idx[k] >= count) return false;
  return true;
}

}  // namespace

void vxInstallCollisionServices(CollisionServices s) { services = std::move(s); }
void vxResetCollisionCooldowns() { cooldowns[0] = cooldowns[1] = 0; }

// Texels are stored as 16 by 16 tiles of 256 bytes, row by row. With across = 2, the point (18, 5)
// lies in tile 1 at offset 256 + 5 * 16 + 2 = 338. Points outside are clamped and so read the
// nearest border texel.
int32_t vxTestCellBit(int32_t x, int32_t y, int32_t across, int32_t down, const uint8_t* texels) {
  if (!texels || across <= 0 || down <= 0) return 0;
  x = std::clamp(x, 0, 16 * across - 1);
  y = std::clamp(y, 0, 16 * down - 1);
  return texels[256 * ((x >> 4) + across * (y >> 4)) + (y & 15) * 16 + (x & 15)] != 0;
}

// Uses the same tile layout and clamping as vxTestCellBit, so a cell set here reads back as 1
// there.
void vxSetCellBit(int32_t x, int32_t y, int32_t across, int32_t down, uint8_t* bitmap) {
  if (!bitmap || across <= 0 || down <= 0) return;
  x = std::clamp(x, 0, 16 * across - 1);
  y = std::clamp(y, 0, 16 * down - 1);
  bitmap[256 * ((x >> 4) + across * (y >> 4)) + (y & 15) * 16 + (x & 15)] = 255;
}

// Finds the face whose plane is closest to p0 among those the line through p0 and p1 crosses
// inside their outline. With oneSided set, faces on one side of p0 are ignored. The hit may be
// null when only the answer matters.
int32_t vxCollideBoxObject(const FixVector* p0, const FixVector* p1, ModelImage* model, ScapeActor* actor, BoxHit* hit,
                           int32_t oneSided) {
  if (!model || !actor || !actor->parts) return 0;
  int64_t best = INT64_MAX;
  bool found = false;
  for (uint32_t i = 0; i < model->objectCount; ++i) {
    const ActorPart& part = actor->parts.get()[i];
    const Face* faces = part.lods[0].faces.get();
    const FixVector* view = part.viewVertices.get();
    const FixVector* normals = part.faceNormals.get();
    const ScreenVertex* screen = reinterpret_cast<const ScreenVertex*>(part.screenVertices.get());
    if (!faces || !view || !normals) continue;
    for (int32_t j = 0; j < part.lods[0].faceCount; ++j) {
      int32_t idx[4];
      const int n = cornersOf(faces[j], idx);
      if (!cornersValid(part, idx, n)) continue;
      // A face is skipped when one of its first three corners was not projected; a part without
      // screen vertices skips this check.
      if (screen && (screen[idx[0]].depth == -1 || screen[idx[1]].depth == -1 || screen[idx[2]].depth == -1)) continue;
      Angle a1, a2, a3;
      // The normal's angles are undone in turn, which lines the normal up with the y axis. The
      // corners then share one y, so the distance to the plane is a plain difference and the
      // outline lies in x and z.
      vxVectorAngles(&normals[j], &a1, &a2, &a3);
      FixMatrix m;
      vxMatrixFromAngles(&m, 0, 0, -a3);
      vxMatrixRotatePre(&m, 0, -a2, 0);
      vxMatrixRotatePre(&m, -a1, 0, 0);
      FixVector c[4], a, b;
      for (int k = 0; k < n; ++k) vxRotatePoint(&c[k], &m, &view[idx[k]]);
      vxRotatePoint(&a, &m, p0);
      vxRotatePoint(&b, &m, p1);
      // dist runs from p0 to the plane and span is the segment's own travel along the normal. The
      // limit below keeps only planes within 32 raw units of p0, as 32 * 4096 = 0x20000.
      const int32_t dist = c[0].y - a.y, span = a.y - b.y;
      // A degenerate segment (parallel to the plane) never divides.
      if (span == 0 || int64_t(std::abs(int64_t(dist))) * 4096 > 0x20000) continue;
      if (oneSided && dist > 0) continue;
      FixVector x = a;
      if (dist != 0) {
        // t is a 16.16 fraction applied to a - b, so it is negative towards p1. With a.y = 0, b.y
        // = -64 and the plane at -16, span is 64, t is -0x4000 and the crossing lands at y = -16.
        const int64_t t = (int64_t(dist) << 16) / span;
        x = FixVector{Fixed(a.x + ((t * (a.x - b.x)) >> 16)), Fixed(a.y + ((t * (a.y - b.y)) >> 16)),
                      Fixed(a.z + ((t * (a.z - b.z)) >> 16))};
      }
      // The crossing is inside when it lies on the same side of each edge, whichever way the face
      // winds. A point exactly on an edge line gives 0 and counts as outside. This relies on
      // convex faces.
      int sign = 0;
      bool inside = true;
      for (int k = 0; k < n && inside; ++k) {
        const int s = sideOf(c[k], c[(k + 1) % n], x);
        if (s == 0 || (sign != 0 && s != sign)) inside = false;
        sign = s;
      }
      if (!inside || std::abs(int64_t(dist)) >= best) continue;
      best = std::abs(int64_t(dist));
      found = true;
      if (hit) {
        // The point, corners and delta are stored in this face's turned frame, not in the space of
        // p0. They can be compared with each other but not with the view vertices.
        hit->face = j, hit->object = int32_t(i), hit->point = x;
        for (int k = 0; k < n; ++k) hit->corners[k] = c[k];
        hit->delta = FixVector{a.x - b.x, a.y - b.y, a.z - b.z};
      }
    }
  }
  return found ? 1 : 0;
}

// Compares squared distances from p0 to the mean of each face's corners, with no limit on range.
// face and object must not be null; they stay unwritten when 0 is returned.
int32_t vxNearestObjectFace(const FixVector* p0, ModelImage* model, ScapeActor* actor, int32_t* face, int32_t* object) {
  if (!model || !actor || !actor->parts) return 0;
  int64_t best = INT64_MAX;
  for (uint32_t i = 0; i < model->objectCount; ++i) {
    const ActorPart& part = actor->parts.get()[i];
    const Face* faces = part.lods[0].faces.get();
    const FixVector* view = part.viewVertices.get();
    if (!faces || !view) continue;
    for (int32_t j = 0; j < part.lods[0].faceCount; ++j) {
      int32_t idx[4];
      const int n = cornersOf(faces[j], idx);
      if (!cornersValid(part, idx, n)) continue;
      int64_t sx = 0, sy = 0, sz = 0;
      for (int k = 0; k < n; ++k) sx += view[idx[k]].x, sy += view[idx[k]].y, sz += view[idx[k]].z;
      const Fixed dx = Fixed(sx / n) - p0->x, dy = Fixed(sy / n) - p0->y, dz = Fixed(sz / n) - p0->z;
      const int64_t d = int64_t(vxFixMul(dx, dx)) + vxFixMul(dy, dy) + vxFixMul(dz, dz);
      if (d < best) best = d, *face = j, *object = int32_t(i);
    }
  }
  return best != INT64_MAX;
}

// Finds where the crossed face was hit in its texture, then counts opaque texels around that spot.
// *sum is added to, not set, so the caller must initialise it.
int32_t vxSeeThroughHit(const FixVector* p0, const FixVector* p1, ModelImage* model, ScapeActor* actor,
                        int32_t modelIndex, int32_t k, int32_t* sum) {
  BoxHit hit;
  if (!vxCollideBoxObject(p0, p1, model, actor, &hit, 1)) return 0;
  const ActorPart& part = actor->parts.get()[hit.object];
  const Face& f = part.lods[0].faces.get()[hit.face];
  const bool quad = (f.flags & face::kQuad) != 0;
  const int n = quad ? 4 : 3;
  static constexpr int32_t kQuadUV[4][2] = {{0, 0}, {0x10000, 0}, {0x10000, 0x10000}, {0, 0x10000}};
  static constexpr int32_t kLowerUV[3][2] = {{0, 0}, {0x10000, 0}, {0x10000, 0x10000}};
  static constexpr int32_t kUpperUV[3][2] = {{0, 0}, {0x10000, 0x10000}, {0, 0x10000}};
  // Corners map to the unit square in 16.16. A triangle covers half of it, and its unused fourth
  // index tells which half: 0 picks the lower table.
  const int32_t(*uv)[2] = quad ? kQuadUV : (f.v3 == 0 ? kLowerUV : kUpperUV);
  struct Crossing {
    int32_t u, v, x;
  } crossings[2];
  int found = 0;
  const FixVector& x = hit.point;
  // Texture position is found in two steps: the line of constant z through the hit is cut with the
  // outline, then the hit is placed between the two cuts.
  for (int e = 0; e < n && found < 2; ++e) {
    const FixVector& p = hit.corners[e];
    const FixVector& q = hit.corners[(e + 1) % n];
    const int32_t a = uv[e][0], b = uv[e][1], c = uv[(e + 1) % n][0], d = uv[(e + 1) % n][1];
    if (!((p.z <= x.z && x.z <= q.z) || (q.z <= x.z && x.z <= p.z))) continue;
    const int64_t g = std::abs(int64_t(p.z) - q.z), h = std::abs(int64_t(p.z) - x.z);
    // The edge runs along that line itself, so z cannot give the fraction and x is used instead.
    if (g == 0) {
      const int64_t w = std::abs(int64_t(p.x) - q.x);
      const int64_t t = w ? (std::abs(int64_t(p.x) - x.x) << 16) / w : 0;  // a point edge never divides
      crossings[found++] = {int32_t(a - ((t * (a - c)) >> 16)), int32_t(b - ((t * (b - d)) >> 16)), x.x};
    } else if (h == 0) {
      crossings[found++] = {a, b, p.x};
    } else if (h == g) {
      crossings[found++] = {c, d, q.x};
    } else {
      // With p.z = 0, q.z = 100 and the hit at z = 25, t is 0x4000, so a u running from 0 to
      // 0x10000 becomes 0x4000.
      const int64_t t = (h << 16) / g;
      crossings[found++] = {int32_t(a - ((t * (a - c)) >> 16)), int32_t(b - ((t * (b - d)) >> 16)),
                            int32_t(p.x - ((t * (int64_t(p.x) - q.x)) >> 16))};
    }
  }
  int32_t u = 0, v = 0;
  if (found == 2) {
    const int64_t w = std::abs(int64_t(crossings[0].x) - crossings[1].x);
    // Both cuts share one x, as when the line touches a corner, so there is nothing to
    // interpolate.
    if (w == 0) {
      u = crossings[0].u, v = crossings[0].v;
    } else {
      const int64_t t = (std::abs(int64_t(crossings[0].x) - x.x) << 16) / w;
      u = int32_t(crossings[0].u - ((t * (crossings[0].u - crossings[1].u)) >> 16));
      v = int32_t(crossings[0].v - ((t * (crossings[0].v - crossings[1].v)) >> 16));
    }
  }
  // The flags hold the size in 16-texel tiles less one: a field of 1 means 32 texels.
  const int32_t width = int32_t(((f.flags >> 8) & 15) + 1) * 16, height = int32_t(((f.flags >> 12) & 15) + 1) * 16;
  // The clamp is needed because a u of exactly 0x10000 would give the width itself, one past the
  // last column.
  const int32_t U = std::clamp(int32_t((int64_t(width) * u) >> 16), 0, width - 1);
  const int32_t V = std::clamp(int32_t((int64_t(height) * v) >> 16), 0, height - 1);
  // Only texels inside the face's own texture region are read.
  const uint8_t* texels = static_cast<const uint8_t*>(plat::arenaPointer(f.texture & ~0xFFu));
  const int32_t across = width / 16, down = height / 16;
  // Checking the address of the last texel makes sure the texture's end is still in the arena
  // before the count reads it.
  if (!texels || !plat::inArena(texels + size_t(256) * across * down - 1)) return 0;
  int opaque = 0;
  // Offsets run from -4 to 3. At a border the clamp repeats texels: at U = 0, column 0 is counted
  // for five of the eight offsets.
  for (int i = -4; i < 4; ++i)
    for (int j = -4; j < 4; ++j) opaque += vxTestCellBit(U + i, V + j, across, down, texels);
  if (opaque <= 10) return 0;
  if (sum && services.objectDamageValue) *sum += services.objectDamageValue(modelIndex, k);
  return 1;
}

// Sound and effect share one cooldown, and a refused call leaves it unchanged. Played at 5000, a
// channel stays silent through 6000 and can play again at 6001. Without a clock service the time
// is 0, which never exceeds the starting cooldown, so nothing plays.
bool vxCollisionFeedback(int32_t number, int32_t cooldown, const FixVector& at, int32_t c, int32_t s, int32_t h) {
  const int32_t now = services.missionTime ? services.missionTime() : 0;
  int32_t& until = cooldowns[cooldown & 1];
  if (now <= until) return false;
  if (services.playSound) services.playSound(number, at);
  if (services.spawnEffect) services.spawnEffect(number, at, c, s, h);
  until = now + 1000;
  return true;
}

// Looks up the object on the tile and runs the see-through test on it; 0 also covers a tile
// without an actor or model.
int32_t vxCollideVertexArea(const FixVector* p0, const FixVector* p1, int32_t tileX, int32_t tileY, int32_t p,
                            int32_t k, int32_t* sum) {
  int32_t model = -1;
  ScapeActor* actor = nullptr;
  const char* name = nullptr;
  vxDamageHitObjectInfo(tileX, tileY, p, &model, &actor, &name);
  if (!actor || !actor->model) return 0;
  return vxSeeThroughHit(p0, p1, actor->model.get(), actor, model, k, sum);
}

// Damages the face group that was hit on a tile's object and reports where and in which direction.
// Returns 1, or -1 when nothing could be damaged; the outputs are written only on 1.
int32_t vxCollideActorTile(const FixVector* p0, const FixVector* p1, int32_t tileX, int32_t tileY, int32_t p,
                           FixVector* point, int32_t* dx, int32_t* dy, int32_t* heading) {
  DamagePieces pieces{};
  vxDamageTileObjects(tileX, tileY, p, &pieces);
  if (pieces.count <= 0 || !pieces.actor[0]) return -1;
  for (int32_t n = 0; n < pieces.count; ++n) {
    // The empty-name test comes before the second letter is read, since an empty name ends at its
    // first byte.
    if (!pieces.name[n] || pieces.name[n][0] == 0 || pieces.name[n][1] != 'A') continue;
    ScapeActor* replaced = nullptr;
    const int32_t copy = vxDamageChangeObject(pieces.tileX[n], pieces.tileY[n], pieces.position[n], 1, &replaced);
    if (copy < 0) return -1;
    vxDamageMarkCopy(copy);
    // The copy replaces the piece in the list, so the damage below goes to the copy's model.
    pieces.model[n] = copy;
    pieces.actor[n] = replaced;
  }
  // Read only after the loop, because the first piece may just have been replaced.
  ScapeActor* actor = pieces.actor[0];
  ModelImage* model = actor ? actor->model.get() : nullptr;
  if (!model) return -1;
  BoxHit hit;
  int32_t faceIndex = -1, object = -1;
  if (vxCollideBoxObject(p0, p1, model, actor, &hit, 1)) faceIndex = hit.face, object = hit.object;
  else if (!vxNearestObjectFace(p0, model, actor, &faceIndex, &object)) return -1;
  const ModelLod& lod = model->object(uint32_t(object)).lods[0];
  const Face& f = lod.faces.get()[faceIndex];
  // Flags of 0x05020000 give group 5 at level 2, which is then raised to level 3. A face already
  // at the last stage ends the call before any damage is applied.
  const int32_t group = int32_t((f.flags >> 24) & 0x7F), level = int32_t((f.flags >> 16) & 15);
  if (level >= vxDamageLastStage(pieces.model[0])) return -1;
  vxDamageApplyGroup(pieces.model, pieces.count, group, level + 1);
  int32_t idx[4];
  const int n = cornersOf(f, idx);
  const FixVector* v = lod.vertices.get();
  int64_t s[3] = {};
  for (int k = 0; k < n; ++k) s[0] += v[idx[k]].x, s[1] += v[idx[k]].y, s[2] += v[idx[k]].z;
  // The mean of the corners in model space; the local matrix moves it to the reported point at the
  // end.
  const FixVector centre{Fixed(s[0] / n), Fixed(s[1] / n), Fixed(s[2] / n)};
  const FixVector d{centre.x - v[idx[0]].x, centre.y - v[idx[0]].y, centre.z - v[idx[0]].z};
  Angle a1, a2, a3;
  vxVectorAngles(&d, &a1, &a2, &a3);
  // Angles above 0x10000 become negative, so 0x18000 turns into -0x8000. The sign then carries
  // into dx and dy, which split this angle along the cosine and sine of a3.
  if (a1 > 0x10000) a1 -= 0x20000;
  *dx = vxFixMul(vxFixCos(a3), a1);
  *dy = vxFixMul(vxFixSin(a3), a1);
  *heading = a3 + 0x10000;
  vxTransformPoint(point, &actor->parts.get()[0].local, &centre);
  return 1;
}

// Returns the hardness plus one, from 1 to 16, even when the blast was too weak to do damage; 0
// means the damage step failed.
int32_t vxCollideActorObjects(const FixVector* p0, const FixVector* p1, int32_t tileX, int32_t tileY, int32_t p,
                              int32_t mode) {
  const bool moved = p0->x != p1->x || p0->y != p1->y || p0->z != p1->z;
  DamagePieces pieces{};
  const uint32_t kindWord = vxDamageTileObjects(tileX, tileY, p, &pieces);
  // A kind word of 0x0201 is kind 1 with hardness 2, so the answer is 3.
  const int32_t hardness = int32_t((kindWord >> 8) & 15), answer = hardness + 1;
  // Mode 1 only asks for the answer and must leave before anything is damaged or played.
  if (mode == 1) return answer;
  // Only a segment with length is held to the threshold; when p0 equals p1, or no blast service is
  // set, damage goes ahead.
  if (moved && services.blastArea && services.blastArea() < kThreshold[hardness]) return answer;
  const bool felt = answer >= 2 && answer <= 4;
  // Kind 1 is changed as a whole object without looking for a face, so the feedback is placed at
  // the new actor's position.
  if ((kindWord & 0xFF) == 1) {
    ScapeActor* next = nullptr;
    if (vxDamageChangeObject(tileX, tileY, p, 2, &next) < 0) return 0;
    if (felt && next) {
      const FixVector at{next->position[0], next->position[1], next->position[2]};
      vxCollisionFeedback(14, 1, at, 0, 0, 0);
    }
    return answer;
  }
  FixVector point{};
  int32_t dx = 0, dy = 0, heading = 0;
  if (vxCollideActorTile(p0, p1, tileX, tileY, p, &point, &dx, &dy, &heading) < 0) return 0;
  if (felt) {
    // The two sounds use separate channels, so one does not silence the other. The shift turns an
    // angle of 0x10000 into 128.
    if (answer == 2) vxCollisionFeedback(1, 0, point, 0, heading >> 9, 0);
    else vxCollisionFeedback(14, 1, point, 0, heading >> 9, 0);
  }
  return answer;
}
