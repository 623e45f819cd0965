/*
 * Fires a weapon from a marker vertex on the shooter's model and follows the projectile until it
 * meets ground, water, an actor or the step limit. vxFireWeapon turns the marker into a start
 * point and a step, plays the flash and sound, then either settles the shot through directHit or
 * hands it to vxScapeTraceShot. The trace moves the shot in map, world and view-relative
 * coordinates at once, and its result picks the impact effect. Effects, sounds and ammunition data
 * come from one ShotServices set, which vxInstallShotServices replaces as a whole.
 */
#include "ShotTrace.h"

#include <cstdio>

#include "RenderServices.h"
#include "ScapeCollision.h"
#include "engine/core/AIRecordAccess.h"
#include "engine/core/EngineState.h"
#include "engine/scape/Landscape.h"
#include "engine/scape/Markers.h"
#include "engine/scape/UnitActors.h"

int32_t vxAimPoint[3] = {-1, -1, -1};
// Ends a shot that hits nothing: with a step of 0x20000, which is 2 units, 2800 steps reach about
// 5600 units.
int32_t vxShotStepLimit = 2800;

namespace {

ShotServices shot;

// An unset service does nothing and yields a zero value, so firing runs with part of the set
// installed; an unset ammoRadius gives radius 0.
template <class F, class... A>
auto call(const std::function<F>& entry, A&&... args) {
  using R = typename std::function<F>::result_type;
  if constexpr (std::is_void_v<R>) {
    if (entry) entry(std::forward<A>(args)...);
  } else {
    return entry ? entry(std::forward<A>(args)...) : R{};
  }
}

bool aimPointSet() { return !(vxAimPoint[0] == -1 && vxAimPoint[1] == -1 && vxAimPoint[2] == -1); }

bool inView(const vxMovingObject* object) { return object && object->filed == 1; }

void writeOut(int32_t tileX, int32_t tileY, const MapShot& at, int32_t* ox, int32_t* oy, int32_t* sx, int32_t* sy) {
  *ox = tileX, *oy = tileY, *sx = at.subX, *sy = at.subY;
}

void showImpact(int32_t kind, const FixVector& at) {
  call(shot.playSound, kind, at, 0);
  call(shot.spawnEffect, kind, at, 0, 0, 0);
}

bool targetDrawnThisFrame(ScapeActor* target, const vxMovingObject* targetObject) {
  if (inView(targetObject)) return true;
  if (!scapeNeighbours.frameVehicles) return false;
  ScapeActor* actors[64];
  const int32_t n = scapeNeighbours.frameVehicles(actors, 64);
  for (int32_t k = 0; k < n && k < 64; ++k)
    if (actors[k] == target) return true;
  return false;
}

}  // namespace

void vxInstallShotServices(ShotServices services) { shot = std::move(services); }

// Returns 0 when the step limit runs out, 1 for a hit on ground or an actor and 2 for water. Only
// results 1 and 2 fill the out values: the tile is still the starting one, and the sub-offsets
// carry the whole flight.
int32_t vxScapeTraceShot(ScapeActor* shooter, int32_t tileX, int32_t tileY, const MapShot* start,
                         const FixVector* mapStep, FixVector* world, const FixVector* worldStep, FixVector* effect,
                         const FixVector* effectStep, MapShot* running, int32_t gravity, int32_t trailEffect,
                         int32_t trailSwitch, int32_t blastSwitch, int32_t* outTileX, int32_t* outTileY,
                         int32_t* outSubX, int32_t* outSubY) {
  *running = *start;
  const FixVector w0 = *world;
  FixVector previous = *world;
  call(shot.resetWeaponClass);
  const Fixed radius = call(shot.ammoRadius);
  int32_t state = 0;
  int32_t drop = 0;
  for (int32_t i = 0; i < vxShotStepLimit; ++i) {
    // The ground is tested on every eighth step, starting with the muzzle itself at step 0, so a
    // shot can be seven steps under the surface before it ends.
    if ((i & 7) == 0) {
      const int32_t h = vxScapeGetHeight(tileX, tileY, running->subX, running->subY, 0);
      if (h > running->z) {
        const int32_t type = (vxScapeGetGroundWord(tileX, tileY, running->subX, running->subY) >> 12) & 15;
        const bool water = type == 8 || type == 9;
        if (blastSwitch == 1 && !water) {
          if (call(shot.penetrationAtRangeZero) > 0x140000) vxScapeMakeCrater(tileX, tileY, running->subX, running->subY);
          vxShotBlast(nullptr, radius, 0, world, tileX, tileY, running->subX, running->subY, blastSwitch);
        }
        writeOut(tileX, tileY, *running, outTileX, outTileY, outSubX, outSubY);
        return water ? 2 : 1;
      }
    }
    // vxShotHitsLandscape steers the later tests through state: 2 ends the landscape test, and any
    // value but 0 lets the unit test below run, even in the same step.
    if (state != 2) {
      ScapeActor* hit = vxShotHitsLandscape(shooter, &w0, world, &previous, tileX, tileY, running->subX,
                                            running->subY, blastSwitch, &state);
      if (hit) {
        if (blastSwitch == 1) vxShotBlast(hit, radius, 0, world, tileX, tileY, running->subX, running->subY, 1);
        writeOut(tileX, tileY, *running, outTileX, outTileY, outSubX, outSubY);
        return 1;
      }
    }
    if (state != 0) {
      ScapeActor* hit = vxShotHitsUnitActors(shooter, nullptr, 0, 1, &w0, world, &previous, tileX, tileY,
                                             running->subX, running->subY, blastSwitch);
      if (hit) {
        writeOut(tileX, tileY, *running, outTileX, outTileY, outSubX, outSubY);
        return 1;
      }
    }
    running->subX -= mapStep->x;
    running->subY -= mapStep->y;
    running->z -= mapStep->z + drop;
    // The hit tests take both ends of the last step; saved after the move, the two would be the
    // same point.
    previous = *world;
    world->x -= worldStep->x;
    world->y -= worldStep->y;
    world->z -= worldStep->z + drop;
    effect->x -= effectStep->x;
    effect->y -= effectStep->y;
    effect->z -= effectStep->z + drop;
    // The drop grows every 32 steps, after the move: with gravity 10, step 0 loses nothing extra,
    // steps 1 to 32 lose 10 each and steps 33 to 64 lose 20 each.
    if ((i & 0x1F) == 0) drop += gravity;
    // The mask 0x2F leaves bit 4 out, so the trail appears at steps 0, 16, 64, 80, 128 and so on,
    // in pairs rather than evenly.
    if (trailSwitch == 1 && (i & 0x2F) == 0) call(shot.spawnEffect, trailEffect, *effect, 0, 0, 0);
  }
  return 0;
}

int32_t vxFireWeapon(ScapeActor* shooter, int32_t tileX, int32_t tileY, int32_t subX, int32_t subY, int32_t muzzleCode,
                     int32_t elevation, int32_t traverse, int32_t impactEffect, int32_t trailEffect, int32_t aimMode,
                     int32_t gravity, int32_t sideDrift, int32_t trailSwitch, int32_t blastSwitch, int32_t exact,
                     ScapeActor* target, int32_t muzzleOnly) {
  if (!shooter) return 0;
  const int32_t unit = vxActorUnitIndex(shooter);
  ActorPart* chain[kMaxPartChain];
  int32_t length = 0;
  FixVector centre{};
  const FixVector* marker = call(shot.unitIsInfantry, unit)
                                ? vxFindMuzzleMarkers(shooter, kInfantryMuzzleWord, chain, &length, &centre)
                                : vxFindMarkerVertex(shooter, muzzleCode, chain, &length, nullptr);
  if (!marker || length <= 0) {
    if (shot.muzzleMissing) {
      char text[96];
      const char* name = shooter->model && shooter->model->objectCount ? shooter->model->object(0).name : "";
      std::snprintf(text, sizeof text, " '%.12s' Muzzle not found!- %d ", name, muzzleCode);
      shot.muzzleMissing(text);
    }
    return 0;
  }
  const int32_t firingKind = shot.firingEffectKind ? shot.firingEffectKind(unit) : 25;
  FixMatrix m;
  vxChainTransform(chain, length, &m);
  if (elevation || traverse) {
    FixMatrix turn, turned;
    vxMatrixFromAngles(&turn, elevation, 0, traverse);
    vxMatrixMul(&turned, &m, &turn);
    m = turned;
  }
  FixVector p;
  vxTransformPoint(&p, &m, marker);
  FixVector s;
  if (!aimPointSet() || aimMode == 0) {
    const FixVector axis{sideDrift, 0x20000, 0};
    vxRotatePoint(&s, &m, &axis);
  } else {
    // The difference points from the aim point back to the muzzle because the trace subtracts its
    // step.
    const int32_t d[3] = {p.x - vxAimPoint[0], p.y - vxAimPoint[1], p.z - vxAimPoint[2]};
    int64_t sum = 0;
    for (int32_t v : d) {
      const int64_t q = v >> 8;
      sum += (q * q) >> 16;
    }
    const Fixed r = vxFixSqrt(Fixed(sum));
    // Half the distance plus 16 gives the number of steps: at 1000 units, sum is 1000000, r 256000
    // and n 516, so a step is about 1.94 units. The 16 keeps n above zero when the muzzle is at
    // the aim point.
    const int32_t n = ((r << 8) >> 17) + 16;
    s = FixVector{d[0] / n, d[1] / n, d[2] / n};
    gravity = 0;
  }
  const FixMatrix& root = shooter->parts.get()[0].local;
  const MapShot start{subX + p.x - root[3], subY + p.y - root[7], p.z};
  if (!exact) {
    const int32_t r1 = vxRandom(16), r2 = vxRandom(16), r3 = vxRandom(16);
    s.x += r1 * 256 + 0x1100;
    s.y -= r2 * 384 + 2432;
    s.z += r3 * 32 - 480;
  }
  Angle pitch, second, heading;
  vxVectorAngles(&s, &pitch, &second, &heading);
  // A full turn is 0x20000, so this makes the pitch signed: 0x1F000 becomes -0x1000.
  if (pitch > 0x10000) pitch -= 0x20000;
  const int32_t c = int32_t((int64_t(vxFixCos(heading)) * pitch) >> 16);
  const int32_t sn = int32_t((int64_t(vxFixSin(heading)) * pitch) >> 16);
  // The step points backwards, so the flash needs half a turn; the sine and cosine are taken
  // before it, or both tilt parts would change sign.
  heading += 0x10000;
  vxMovingObject* shooterObject = vxMovingObjectOfActor(shooter);
  if (inView(shooterObject)) {
    call(shot.playSound, firingKind, p, 0);
    const bool sight = shot.playerActor && shot.playerActor() == shooter && engineScenario.viewType == 8;
    if (!sight) call(shot.spawnEffect, firingKind, p, c >> 9, sn >> 9, heading >> 9);
    if (renderServices.view.debugText) {
      char text[96];
      std::snprintf(text, sizeof text, "Pos: %f %f %f ", p.x / 65536.0, p.y / 65536.0, p.z / 65536.0);
      renderServices.view.debugText(400, 80, text);
    }
  }
  if (muzzleOnly) return 0;
  FixVector effect = p;
  FixVector world, worldStep;
  vxTransformPoint(&world, &viewerMatrix, &p);
  vxRotatePoint(&worldStep, &viewerMatrix, &s);
  vxMovingObject* targetObject = target ? vxMovingObjectOfActor(target) : nullptr;
  // With either side out of view no flight is traced: directHit settles the shot, provided there
  // is a target and exact is set. The impact is shown and queued only if the target has a moving
  // object and was drawn.
  if (aimMode == 1 && ((shooterObject && !inView(shooterObject)) || (targetObject && !inView(targetObject)))) {
    if (!target || exact == 0) return 0;
    call(shot.directHit, shooter, static_cast<void*>(shooterObject), target, static_cast<void*>(targetObject));
    if (!targetDrawnThisFrame(target, targetObject)) return 0;
    if (!targetObject) return 0;
    if (call(shot.sharesImpacts))
      call(shot.queueLocalImpact, targetObject->tileX, targetObject->tileY, targetObject->subX, targetObject->subY,
           unit);
    FixVector at;
    vxScapeToViewCoords(targetObject->tileX, targetObject->tileY, targetObject->subX, targetObject->subY, &at.x, &at.y,
                        &at.z);
    showImpact(impactEffect ? impactEffect : call(shot.shotEffectKind), at);
    return 0;
  }
  if (engineScenario.realismSettings[48] == 1) trailSwitch = 0;
  MapShot running{};
  int32_t ox = 0, oy = 0, sx = 0, sy = 0;
  const int32_t result = vxScapeTraceShot(shooter, tileX, tileY, &start, &s, &world, &worldStep, &effect, &s, &running,
                                          gravity, trailEffect, trailSwitch, blastSwitch, &ox, &oy, &sx, &sy);
  if (result == 0) return 0;
  int32_t kind = impactEffect ? impactEffect : call(shot.shotEffectKind);
  // Water replaces even an effect the caller asked for.
  if (result == 2) kind = 51;
  showImpact(kind, effect);
  if (call(shot.sharesImpacts)) call(shot.queueLocalImpact, ox, oy, sx, sy, unit);
  return 0;
}
