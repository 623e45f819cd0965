// Landscape collision and height queries over the view array's cells; tiles
// outside it get temporary actors through the quad actor cache. The polygon
// tests and the responses of objects and vehicles are their owners'.
#include "ScapeCollision.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "engine/core/vxcore.h"
#include "engine/scape/Landscape.h"
#include "Transform.h"

// The terrain's base until the camera places the viewer: a shell fired
// before that flies in the frame the render uses, never through a zero matrix.
FixMatrix viewerMatrix = kIdentityViewer, viewerInverse = kIdentityViewer;
int32_t viewerHeading = 0;

void vxResetViewerTransform() {
  viewerMatrix = viewerInverse = kIdentityViewer;
  viewerHeading = 0;
}

namespace {

// Corners 0 to 3 form one ring of the box and 4 to 7 the other, with corner k+4 opposite corner k.
// Each row joins one edge of the first ring to its counterpart, so the four rows are the side
// faces; the two ring faces are not listed.
constexpr int kBoxFaces[4][4] = {{0, 1, 5, 4}, {1, 3, 7, 5}, {3, 2, 6, 7}, {2, 0, 4, 6}};
constexpr Angle kBlastPitch[3] = {8192, -2048, -13107};
// Walks the ring round its perimeter. The corners are numbered row by row, so 0, 1, 2, 3 would
// cross itself and the sign tests on the edges would fail.
constexpr int kOutline[4] = {0, 1, 3, 2};

// Actors already struck by the current burst, the firing one first if there is one. The pointers
// are not owned, and the next vxShotBlast starts the list again.
ScapeActor* g_blastHits[kMaxBlastHits];
int32_t g_blastHitCount = 0;
int32_t g_probeTiles[9][2];
int32_t g_probeCount = 0;

// Any of these hooks may be unset, so callers test one before calling it and fall back to a
// neutral answer such as 0 or false.
const ScapeNeighbours& hooks() { return scapeNeighbours; }

bool ownsUnit(const ScapeActor* a) { return hooks().ownsUnitRecord && hooks().ownsUnitRecord(a); }

// The actor's parts, transformed for this frame.
ActorPart* currentParts(ScapeActor* actor) {
  ActorPart* part = actor ? actor->parts.get() : nullptr;
  // Box corners are only comparable when both actors were transformed for the same frame. The
  // frame number lets several tests in one frame share a single transformation.
  if (part && part->frameNumber != int32_t(engineProcess.renderFrameNumber))
    vxTransformPart(part, &frameViewMatrix, &frameWorldMatrix, false);
  return part;
}

// Positive when p lies to the left of the line from a to b, 0 on it: a (0,0), b (2,0), p (1,1)
// gives 2. Height is ignored. The differences are taken in 32 bits before widening, so the points
// must lie close enough for that.
int64_t cross2(const FixVector& a, const FixVector& b, const FixVector& p) {
  return int64_t(b.x - a.x) * (p.y - a.y) - int64_t(b.y - a.y) * (p.x - a.x);
}

// Strictly inside the quadrilateral of a part's outline (either winding).
bool insideOutline(const ActorPart* part, const FixVector& p) {
  int positive = 0, negative = 0;
  for (int k = 0; k < 4; ++k) {
    const int64_t c = cross2(part->hitBox[kOutline[k]], part->hitBox[kOutline[(k + 1) % 4]], p);
    positive += c > 0;
    negative += c < 0;
  }
  // A point on an edge gives a zero product, which raises neither counter, so touching outlines do
  // not count as inside.
  return positive == 4 || negative == 4;
}

// A null list is fine with a count of 0, which is how vxShotHitsLandscape comes in.
bool inList(ScapeActor* const* list, int32_t count, const ScapeActor* a) {
  return std::find(list, list + count, a) != list + count;
}

bool tileInMap(int32_t x, int32_t y) { return scapeMap && x >= 0 && y >= 0 && x < scapeMap->width && y < scapeMap->height; }

// Brings both offsets into -kHalfTile up to but not including kHalfTile. The x axis runs against
// its offset: sx = kHalfTile + 5 loses one kTileUnits and x drops by 1, while the same overflow in
// sy raises y. The tile is not held to the map, so callers clamp or test it afterwards.
void normaliseFree(int32_t& x, int32_t& y, int32_t& sx, int32_t& sy) {
  while (sx >= kHalfTile) sx -= kTileUnits, --x;
  while (sx < -kHalfTile) sx += kTileUnits, ++x;
  while (sy >= kHalfTile) sy -= kTileUnits, ++y;
  while (sy < -kHalfTile) sy += kTileUnits, --y;
}

// A tile's actor list: its cell's, or temporary ones from the quad cache.
struct TileActors {
  ScapeActor* list[kQuadListRoom + 1] = {};
  int32_t ordinals[kQuadListRoom] = {};
  int32_t count = 0;
  int32_t record = -1;  // cache record, -1 for a cell
  bool temporary = false;
  ViewCell* cell = nullptr;
};

// Copies the pointers rather than referring to the cell, so a change made to the cell later has to
// be read back into the list. A cell's list ends at its first null or at kCellActors.
void gather(TileActors& t, int32_t x, int32_t y, bool noCache) {
  t = TileActors{};
  if ((t.cell = vxViewCellOfTile(x, y))) {
    while (t.count < kCellActors && t.cell->actors[t.count]) {
      t.list[t.count] = t.cell->actors[t.count];
      ++t.count;
    }
    return;
  }
  t.temporary = true;
  t.record = vxSetMapQuad(x, y, t.list, t.ordinals, &t.count, noCache ? 1 : 0);
}

// Temporary actors held by a cache record stay for later look-ups until vxReleaseQuadCache. Those
// gathered with noCache, or whose record equals kQuadRecords, have no record to keep them and go
// here. The count is cleared so that no loop walks them again.
void releaseIfUncached(TileActors& t, bool noCache) {
  if (t.temporary && (noCache || t.record == kQuadRecords)) vxFreeQuadActors(t.list, t.count);
  t.count = 0;
}

// Hands the temporary list entry k to the damage code's temporary list; its
// address for the damage code is the complement of k.
int32_t lendEntry(TileActors& t, int32_t k) {
  // Entry k sits at k + 1, which is the slot's value with its sign turned: k = 3 uses entry 4 and
  // slot -4. Cell slots start at 0, so the sign alone tells the two kinds apart.
  damageTempList[k + 1] = {t.list[k], t.ordinals[k]};
  return ~k;
}

// A shell's point in the viewer's frame taken to the camera space of the
// parts' view vertices (28.4). The parts were carried by camera x viewer, so
// the camera alone remains; the box corners stay in the viewer's frame.
void toViewSpace(const FixVector& in, FixVector& out) {
  vxTransformPoint(&out, &cameraMatrix, &in);
  // Drops 12 of the 16 fraction bits, so 1.0 goes from 65536 to 16. This comes after the
  // transformation to keep its full precision.
  out = {out.x >> 12, out.y >> 12, out.z >> 12};
}

// The boxes take A in the viewer's frame, the polygons the segment in view space.
bool unitHit(ScapeActor* actor, const FixVector& a, const FixVector& viewA, const FixVector& viewB, int32_t footFlag,
             FixVector* hitVector) {
  ActorPart* first = currentParts(actor);
  if (!first) return false;
  ActorPart* chain = hooks().findPartChain ? hooks().findPartChain(actor, 4) : nullptr;
  // The box test is a cheap rejection before the polygons. Being in the box of the chained part is
  // enough on its own.
  if (!vxPointsInPartBox(&a, first) && !(chain && vxPointsInPartBox(&a, chain))) return false;
  if (hooks().collideBoxObject && hooks().collideBoxObject(actor, &viewA, &viewB, footFlag, hitVector)) return true;
  // For these two kinds the box hit counts even when no polygon was struck.
  const int32_t kind = hooks().unitTypeKind ? hooks().unitTypeKind(actor) : 0;
  return kind == 10 || kind == 11;
}

}  // namespace

void vxSetViewerTransform(Fixed x, Fixed y, Fixed z, Fixed x2, Fixed y2, Fixed z2, Angle a, Angle b, Angle c,
                          int32_t heading) {
  FixMatrix base;
  vxMatrixIdentity(&base);  // the terrain part's base
  FixMatrix m;
  vxMatrixFromAngles(&m, a, b, c);
  vxMatrixTranslatePost(&m, x, y, z);
  vxMatrixTranslatePre(&m, x2, y2, z2);
  vxMatrixMul(&viewerMatrix, &base, &m);
  viewerHeading = heading;
  // Kept in step with the heading because the pickers choose their visibility table by this
  // sector.
  headingSector = vxHeadingSector(heading);
  FixMatrix inverse;
  vxMatrixFromAngles(&inverse, -a, -b, -c);
  vxMatrixTranslatePre(&inverse, -x, -y, -z);
  vxMatrixMul(&viewerInverse, &base, &inverse);
}

// A direction equal to the viewer's heading gives 0x8000, not 0: with both at 0x3000 the
// difference vanishes and only the constant remains.
Angle vxRelativeHeading(Fixed dx, Fixed dy) { return viewerHeading - vxFixAtan2(dx, dy) + 0x8000; }

// Returns 2 for the outer rim or when there is no map, 1 for the band inside it and 0 for the
// interior. On a map 100 tiles wide, columns 0 to 1 and 97 to 99 give 2, columns 2 to 9 and 89 to
// 96 give 1, and 10 to 88 give 0.
int32_t vxScapeBorderZone(int32_t tileX, int32_t tileY, int32_t subX, int32_t subY) {
  if (!scapeMap) return 2;
  normaliseFree(tileX, tileY, subX, subY);
  const int32_t W = scapeMap->width, H = scapeMap->height;
  if (tileY < 2 || tileY >= H - 3 || tileX < 2 || tileX >= W - 3) return 2;
  if (tileY < 10 || tileY >= H - 11 || tileX < 10 || tileX >= W - 11) return 1;
  return 0;
}

// Returns the number of the moving actor's corner in contact, counted from 1, and puts that corner
// in *out; 0 means no contact and leaves *out alone. Containment is judged in plan, without
// height.
int32_t vxActorBoxesOverlap(ScapeActor* moving, ScapeActor* other, FixVector* out) {
  ActorPart* m = currentParts(moving);
  ActorPart* o = currentParts(other);
  if (!m || !o) return 0;
  // First pass: a corner of the other box inside the moving one. The contact is still reported as
  // a corner of the moving actor, the one nearest by the sum of the axis distances, and the lowest
  // index wins a tie.
  for (int k = 0; k < 4; ++k) {
    const FixVector& p = o->hitBox[k];
    if (!insideOutline(m, p)) continue;
    int best = 0;
    int64_t bestDistance = INT64_MAX;
    for (int i = 0; i < 4; ++i) {
      const FixVector& q = m->hitBox[i];
      const int64_t d = std::llabs(int64_t(q.x) - p.x) + std::llabs(int64_t(q.y) - p.y) + std::llabs(int64_t(q.z) - p.z);
      if (d < bestDistance) bestDistance = d, best = i;
    }
    *out = m->hitBox[best];
    return best + 1;
  }
  // Second pass, for a moving corner that has entered the other box while none of the other's
  // corners lies inside the moving one.
  for (int i = 0; i < 4; ++i) {
    if (!insideOutline(o, m->hitBox[i])) continue;
    *out = m->hitBox[i];
    return i + 1;
  }
  return 0;
}

int32_t vxPointsInPartBox(const FixVector* point, const ActorPart* part) {
  const FixVector& p = *point;
  // Unlike insideOutline this accepts one winding only, so the ring must run in the positive
  // sense.
  for (int k = 0; k < 4; ++k)
    if (cross2(part->hitBox[kOutline[k]], part->hitBox[kOutline[(k + 1) % 4]], p) <= 0) return 0;
  // The outline has settled x and y; now height is checked by projecting the side faces onto the
  // x-z plane. One face that encloses the point is enough, since a face seen edge-on there has no
  // area and cannot match.
  for (const auto& face : kBoxFaces) {
    int positive = 0, negative = 0;
    for (int k = 0; k < 4; ++k) {
      const FixVector& a = part->hitBox[face[k]];
      const FixVector& b = part->hitBox[face[(k + 1) % 4]];
      // The shifts leave 8 fraction bits. The last one rounds downward, so a raw product of 65535
      // becomes 0 and counts for neither side, while -1 stays -1 and counts as negative.
      const int64_t c = (int64_t((b.x - a.x) >> 4) * ((p.z - a.z) >> 4) - int64_t((b.z - a.z) >> 4) * ((p.x - a.x) >> 4)) >> 16;
      positive += c > 0;
      negative += c < 0;
    }
    if (positive == 4 || negative == 4) return 1;
  }
  return 0;
}

// Returns 0 for no contact, 32 for a unit, or the object response from the hook; *out is written
// only with a nonzero result. Tiles outside the view array report no contact, and the first
// contact in cell order ends the search.
int32_t vxScapeActorCollision(ScapeActor* actor, int32_t tileX, int32_t tileY, int32_t subX, int32_t subY,
                              ScapeActor** out, int32_t flag) {
  if (!scapeMap) return 0;
  vxNormalizeTilePos(&tileX, &tileY, &subX, &subY);
  ViewCell* cell = vxViewCellOfTile(tileX, tileY);
  if (!cell) return 0;
  int k = 0;
  for (; k < kCellActors && cell->actors[k]; ++k) {
    ScapeActor* other = cell->actors[k];
    FixVector corner{};
    if (ownsUnit(other)) {
      const int32_t kind = hooks().unitActorKind ? hooks().unitActorKind(other) : 0;
      if (kind != 1 && vxActorBoxesOverlap(actor, other, &corner)) {
        *out = other;
        return 32;
      }
    } else if (vxActorBoxesOverlap(actor, other, &corner)) {
      // The object's faces are tested in view space: the corner goes there too.
      FixVector viewCorner;
      toViewSpace(corner, viewCorner);
      const int32_t response = hooks().collideActorObjects ? hooks().collideActorObjects(
                                                                 actor, other, &viewCorner, &viewCorner, tileX, tileY, k, flag)
                                                           : 0;
      if (response) {
        *out = other;
        return response;
      }
    }
  }
  // A shorter list stops at its null, so this is reached only when each slot was filled and none
  // gave a response.
  if (k == kCellActors) vxAddToLog("Error vxScapeActorCollision", "'i' to large!!!");
  return 0;
}

// Tests the segment a-b against the actors of the tiles within radius and returns the first one
// that stops it, or null. Boxes are tested with a in the viewer's frame, polygons with the
// view-space copies, and p is only handed on to the damage hook. On a hit *coverage stays 0; it is
// meaningful only after a null result.
ScapeActor* vxScapeVertexCollisionArea(ScapeActor* firing, ScapeActor** hitList, int32_t hitCount, int32_t radius,
                                       const FixVector* p, const FixVector* a, const FixVector* b, int32_t tileX,
                                       int32_t tileY, int32_t subX, int32_t subY, int32_t mode, int32_t* coverage,
                                       int32_t noCache) {
  *coverage = 0;
  if (!scapeMap) return nullptr;
  FixVector viewA, viewB;
  toViewSpace(*a, viewA);
  toViewSpace(*b, viewB);
  // The shift has to precede the normalisation because it can carry the point into the next tile,
  // x + 1.
  subX -= 0x100000;
  normaliseFree(tileX, tileY, subX, subY);
  const int32_t firingState = firing && hooks().actorUnitState ? hooks().actorUnitState(firing) : 0;
  // Without a hit these give the coverage. With radius 1 there are 9 visits: 9 in the view array
  // give 0, 4 give 1 and none gives 2.
  int32_t inside = 0, visited = 0;
  for (int32_t y = tileY - radius; y <= tileY + radius; ++y)
    for (int32_t x = tileX - radius; x <= tileX + radius; ++x) {
      // Beyond the map the border tile is visited again: at column 0 with radius 1 the columns are
      // 0, 0 and 1. Both counters include such repeats.
      const int32_t cx = std::clamp(x, 0, scapeMap->width - 1), cy = std::clamp(y, 0, scapeMap->height - 1);
      TileActors t;
      gather(t, cx, cy, noCache != 0);
      ++visited;
      inside += !t.temporary;
      for (int32_t k = 0; k < t.count; ++k) {
        // Only a temporary list can get this far, as gather stops a cell's list at kCellActors.
        if (k == kCellActors) {
          vxAddToLog("Error vxScapeVertexCollisionArea", "'i' to large!!!");
          break;
        }
        ScapeActor* actor = t.list[k];
        if (!actor || actor == firing) continue;
        if (!actor->vertexBuffer) {
          vxAddToLog("Error vxScapeVertexCollisionArea", "Clear Actor found!!");
          continue;
        }
        ActorPart* first = currentParts(actor);
        if (ownsUnit(actor)) {
          if (hooks().unitIsFootUnit && hooks().unitIsFootUnit(actor)) continue;
          FixVector hit{};
          if (!unitHit(actor, *a, viewA, viewB, 0, &hit)) continue;
          // An actor already struck still stops the segment but takes no second damage.
          if (inList(hitList, hitCount, actor)) {
            releaseIfUncached(t, noCache != 0);
            return actor;
          }
          // The default lies outside the -1 to 1 range of a real direction, so it marks that none
          // was worked out. Otherwise this is the y share of the hit vector: (3, 4, 0) has length
          // 5 and gives 0.8. Very short vectors give 0 rather than a division by nearly nothing.
          float direction = -10000.0f;
          if (firing && hooks().unitActorKind && hooks().unitActorKind(firing) == 1) {
            const double length = std::sqrt(double(hit.x) * hit.x + double(hit.y) * hit.y + double(hit.z) * hit.z) / 65536.0;
            direction = length < 0.001 ? 0.0f : float(hit.y / 65536.0 / length);
          }
          const int32_t damage = hooks().damageTank
                                     ? hooks().damageTank(p, a, actor, mode, firing, cx, cy, subX, subY, direction)
                                     : 0;
          if (damage) {
            releaseIfUncached(t, noCache != 0);
            return actor;
          }
          continue;
        }
        int32_t response = 0;
        if (inList(hitList, hitCount, actor)) {
          response = 15;
        } else if (first && vxPointsInPartBox(a, first)) {
          const int32_t slot = t.temporary ? ~k : k;
          const int32_t strength =
              hooks().collideVertexArea ? hooks().collideVertexArea(actor, &viewA, &viewB, cx, cy, slot, firingState) : 0;
          // With a firing actor, anything weaker than 100 lets the segment through. Burst rays
          // pass no firing actor, so a strength of 60 stops them but not a direct shot.
          if (strength > 0 && !(firing && strength < 100)) {
            if (t.temporary) lendEntry(t, k);
            response = hooks().collideActorObjects
                           ? hooks().collideActorObjects(firing, actor, &viewA, &viewB, cx, cy, slot, mode == 1 ? 0 : 1)
                           : 0;
            // The response may have put another actor in the lent entry, so the local list takes
            // it back before anything else uses it.
            if (t.temporary) t.list[k] = damageTempList[k + 1].actor;
          }
        }
        if (!response) continue;
        // The cache record must follow the replacement, or the next look-up of this tile would
        // return the former actor. List and record share the index k.
        if (t.temporary && t.record >= 0 && t.record < kQuadRecords) {
          QuadActorRecord& rec = quadActorCache.records[t.record];
          if (rec.actors[k].get() != actor) vxAddToLog("Error Wrong Replace", "vxScapeVertexCollisionArea");
          rec.actors[k] = t.list[k];
        }
        if (hooks().resetWeaponClass) hooks().resetWeaponClass();
        // Read after the response, so the caller gets the actor that now holds the place, and
        // before the release clears the list.
        ScapeActor* result = t.list[k];
        releaseIfUncached(t, noCache != 0);
        return result;
      }
      releaseIfUncached(t, noCache != 0);
    }
  *coverage = inside == 0 ? 2 : inside < visited ? 1 : 0;
  return nullptr;
}

// Works on the vehicles the hook reports for a rectangle of tiles instead of on cell lists, so no
// temporary actors are needed. Foot units are not skipped here; unitHit gets the foot flag as 1
// instead.
ScapeActor* vxShotHitsUnitActors(ScapeActor* firing, ScapeActor** hitList, int32_t hitCount, int32_t radius,
                                 const FixVector* p, const FixVector* a, const FixVector* b, int32_t tileX,
                                 int32_t tileY, int32_t subX, int32_t subY, int32_t mode) {
  if (!scapeMap || !hooks().vehiclesInRect) return nullptr;
  FixVector viewA, viewB;
  toViewSpace(*a, viewA);
  toViewSpace(*b, viewB);
  subX -= 0x100000;
  normaliseFree(tileX, tileY, subX, subY);
  auto clampX = [](int32_t v) { return std::clamp(v, 0, scapeMap->width - 1); };
  auto clampY = [](int32_t v) { return std::clamp(v, 0, scapeMap->height - 1); };
  ScapeActor* vehicles[64];
  const int32_t n = hooks().vehiclesInRect(clampX(tileX - radius), clampY(tileY - radius), clampX(tileX + radius),
                                           clampY(tileY + radius), vehicles, 64);
  // The hook's count may exceed the room in the array, so the loop is bounded by both.
  for (int32_t k = 0; k < std::min(n, 64); ++k) {
    ScapeActor* actor = vehicles[k];
    if (!actor || actor == firing || !ownsUnit(actor)) continue;
    FixVector hit{};
    if (!unitHit(actor, *a, viewA, viewB, 1, &hit)) continue;
    if (inList(hitList, hitCount, actor)) return actor;
    if (hooks().damageTank && hooks().damageTank(p, a, actor, mode, firing, tileX, tileY, subX, subY, -10000.0f))
      return actor;
  }
  return nullptr;
}

// Searches one tile around the shot with no earlier hits. Caching is off, so temporary actors are
// released tile by tile and no vxReleaseQuadCache is needed afterwards.
ScapeActor* vxShotHitsLandscape(ScapeActor* firing, const FixVector* p, const FixVector* a, const FixVector* b,
                                int32_t tileX, int32_t tileY, int32_t subX, int32_t subY, int32_t mode,
                                int32_t* coverage) {
  return vxScapeVertexCollisionArea(firing, nullptr, 0, 1, p, a, b, tileX, tileY, subX, subY, mode, coverage, 1);
}

ScapeActor* const* vxLastBlastHits(int32_t* count) {
  *count = g_blastHitCount;
  return g_blastHits;
}

// Sends 48 rays, 16 heading steps by 3 pitches, outward from the centre in steps of 2.0. Distance
// is the outer loop, so what is near is struck before what is farther on any ray. With radius
// 0x60000 the steps end at 2.0 and 4.0; a radius of 0x20000 or less casts nothing.
void vxShotBlast(ScapeActor* firing, Fixed radius, int32_t, const FixVector* centre, int32_t tileX, int32_t tileY,
                 int32_t subX, int32_t subY, int32_t mode) {
  g_blastHitCount = 0;
  // The rays are cast without a firing actor, so its place in the list is what spares it: the
  // search returns a listed actor without damaging it.
  if (firing) g_blastHits[g_blastHitCount++] = firing;
  bool blocked[16][3] = {};
  // The rays share one set of cached temporary actors, started empty here and released after the
  // last ray.
  quadActorCache.used = 0;
  for (Fixed e = 0x20000; e < radius; e += 0x20000)
    for (int h = 0; h < 16; ++h)
      for (int k = 0; k < 3; ++k) {
        if (blocked[h][k]) continue;
        FixMatrix turn;
        vxMatrixFromAngles(&turn, kBlastPitch[k], 0, h * 8192);
        const FixVector nearOffset{0, e - 0x20000, 0}, farOffset{0, e, 0};
        FixVector from, to;
        vxRotatePoint(&from, &turn, &nearOffset);
        vxRotatePoint(&to, &turn, &farOffset);
        from = {centre->x + from.x, centre->y + from.y, centre->z + from.z};
        to = {centre->x + to.x, centre->y + to.y, centre->z + to.z};
        int32_t coverage = 0;
        ScapeActor* hit = vxScapeVertexCollisionArea(nullptr, g_blastHits, g_blastHitCount, radius / kTileUnits + 1,
                                                     centre, &from, &to, tileX, tileY, subX, subY, mode, &coverage, 0);
        // The list stops at kMaxBlastHits - 1 entries, which leaves its last slot null. A ray that
        // struck something is closed for the remaining steps, so what lies behind is shielded.
        if (hit && g_blastHitCount < kMaxBlastHits - 1) {
          blocked[h][k] = true;
          if (!inList(g_blastHits, g_blastHitCount, hit)) g_blastHits[g_blastHitCount++] = hit;
        }
      }
  vxReleaseQuadCache();
}

// Visits a square one tile wider than the radius on each side: 2.5 tiles give n = 2, offsets -3 to
// 3 and 49 visits. Units get the distance class through their hook, landscape objects through
// vxBlastObjects.
void vxScapeHEFastCollision(int32_t tileX, int32_t tileY, Fixed radius) {
  if (!scapeMap) return;
  quadActorCache.used = 0;
  const int32_t n = radius / kTileUnits;
  for (int32_t i = -(n + 1); i <= n + 1; ++i)
    for (int32_t j = -(n + 1); j <= n + 1; ++j) {
      const int32_t x = std::clamp(tileX + j, 0, scapeMap->width - 1), y = std::clamp(tileY + i, 0, scapeMap->height - 1);
      // The distance class rises outward: the larger offset counts.
      const int32_t d = std::max(std::abs(i), std::abs(j));
      TileActors t;
      gather(t, x, y, false);
      if (t.temporary && t.record == kQuadRecords && !tileInMap(x, y))
        vxAddToLog("Error vxSetMapQuad", "vxScapeHEFastCollision");
      for (int32_t k = 0; k < t.count; ++k) {
        if (k == kCellActors) {
          vxAddToLog("Error vxScapeHEFastCollision", "'i' to large!!!");
          break;
        }
        ScapeActor* actor = t.list[k];
        if (!actor) continue;
        if (!actor->vertexBuffer) {
          vxAddToLog("Error vxScapeHEFastCollision", "Clear Actor found!!");
          continue;
        }
        currentParts(actor);
        if (ownsUnit(actor)) {
          if (hooks().applyBlastDamage) hooks().applyBlastDamage(actor, d);
          continue;
        }
        QuadActorRecord* rec =
            t.temporary && t.record >= 0 && t.record < kQuadRecords ? &quadActorCache.records[t.record] : nullptr;
        if (rec && rec->actors[k].get() != actor) {
          char text[80];
          std::snprintf(text, sizeof text, "vxScapeHEFastCollision: %d - %d - %d ", t.record, k, rec->count);
          vxAddToLog("Error Wrong Replace Basis", text);
        }
        const int32_t slot = t.temporary ? lendEntry(t, k) : k;
        // The target is named by tile and slot, not by pointer, and may be replaced by the call.
        // The list, and the cache record if there is one, are therefore refreshed from where the
        // damage code works.
        vxBlastObjects(x, y, slot, d);
        if (t.temporary) {
          t.list[k] = damageTempList[k + 1].actor;
          if (rec) {
            if (rec->actors[k].get() != actor) vxAddToLog("Error Wrong Replace", "vxScapeHEFastCollision");
            rec->actors[k] = t.list[k];
          }
        } else if (t.cell) {
          t.list[k] = t.cell->actors[k];
        }
      }
      if (t.temporary && t.record == kQuadRecords) vxFreeQuadActors(t.list, t.count);
    }
  vxReleaseQuadCache();
}

// Returns the index of a tile, adding it if it is new, or -1 when nine others are already held.
// vxProbeObjectHeight empties the table before each probe.
int32_t vxFindProbeTile(int32_t tileX, int32_t tileY) {
  for (int32_t k = 0; k < g_probeCount; ++k)
    if (g_probeTiles[k][0] == tileX && g_probeTiles[k][1] == tileY) return k;
  if (g_probeCount == 9) return -1;
  g_probeTiles[g_probeCount][0] = tileX;
  g_probeTiles[g_probeCount][1] = tileY;
  return g_probeCount++;
}

Fixed vxProbeObjectHeight(int32_t cornerX, int32_t cornerY, Fixed offsetX, Fixed offsetY, int32_t radiusX,
                          int32_t radiusY) {
  const int32_t cx = cornerX + radiusX, cy = cornerY + radiusY;
  const Fixed ground = vxScapeGetHeight(cx, cy, kHalfTile - offsetX, -offsetY, 0);
  const Fixed preset = hooks().presetCameraHeight ? hooks().presetCameraHeight() : -24 * kFixOne;
  // Starts from the bare ground: with the fallback of -24.0 and ground at 2.0 this is -26.0.
  // Objects nearby can only lower it.
  Fixed result = preset - ground;
  g_probeCount = 0;
  // Nine points one tile apart around the offset. Points that fall on the same tile are stored
  // once, so an actor is not examined twice for them.
  for (int32_t i = -1; i <= 1; ++i)
    for (int32_t j = -1; j <= 1; ++j) {
      int32_t x = cx, y = cy, sx = j * kTileUnits - offsetX + 0x100000, sy = -offsetY + i * kTileUnits;
      vxNormalizeTilePos(&x, &y, &sx, &sy);
      vxFindProbeTile(x, y);
    }
  for (int32_t k = 0; k < g_probeCount; ++k) {
    ViewCell* cell = vxViewCellOfTile(g_probeTiles[k][0], g_probeTiles[k][1]);
    if (!cell) continue;
    for (int n = 0; n < kCellActors && cell->actors[n]; ++n) {
      ScapeActor* actor = cell->actors[n];
      if (ownsUnit(actor) || !actor->parts) continue;
      const ActorPart* part = actor->parts.get();
      bool near = false;
      // One box corner within half a tile on both axes makes the object count. Units were left out
      // above, and tiles outside the view array contribute nothing.
      for (int c = 0; c < 8 && !near; ++c)
        near = std::abs(part->hitBox[c].x - offsetX) <= kHalfTile && std::abs(part->hitBox[c].y - offsetY) <= kHalfTile;
      if (!near) continue;
      // Corners 0 and 4 stand for the two rings of the box, so whichever reaches the lower value
      // decides.
      result = std::min({result, -part->hitBox[0].z, -part->hitBox[4].z});
    }
  }
  return result;
}

Fixed vxScapeProbeObjectHeight(int32_t cornerX, int32_t cornerY, Fixed offsetX, Fixed offsetY) {
  return vxProbeObjectHeight(cornerX, cornerY, offsetX, offsetY, viewRadiusX, viewRadiusY);
}
