/*
 * Connects the landscape, shots, collisions, weather and particles to the host by filling tables
 * of callbacks, and offers the host's calls for a frame's update and the release.
 * vxInstallSceneLife fills the modules' own tables first and the host's scene table last, after
 * which the host reaches the scene through hostNeighbours.scene. Many callbacks look up host state
 * or another table only when they run, so they follow later changes to it. In a game the actor
 * update goes through that table too, while outside one the edit view is updated directly.
 */
#include "SceneLife.h"

#include "EngineHost.h"
#include "HalSettings.h"
#include "HostNeighbours.h"
#include "Impacts.h"
#include "SceneSprites.h"
#include "Views.h"
#include "engine/host/sim/TankDamage.h"
#include "engine/core/AIRecordAccess.h"
#include "engine/core/DataPaths.h"
#include "engine/core/EngineState.h"
#include "engine/pipeline/CameraView.h"
#include "engine/pipeline/ObjectCollision.h"
#include "ai/SarvathAI.h"
#include "ai/core/GlobalRecords.h"
#include "engine/pipeline/ShotTrace.h"
#include "engine/scape/Emitters.h"
#include "engine/scape/Markers.h"
#include "engine/scape/Particles.h"
#include "engine/scape/Sky.h"
#include "engine/scape/UnitActors.h"
#include "engine/scape/Weather.h"

namespace {

// Shells and vehicles against tanks' polygons and landscape objects; the
// responses' sounds and effects, clock and blast area are the host's.
void installObjectCollision() {
  // The table is filled locally and moved in whole, before the hooks that may call it are
  // installed.
  CollisionServices collision;
  collision.playSound = [](int32_t sound, const FixVector& at) {
    // The last argument is the volume, and vxPlayPositionedSound takes 0 as full volume.
    vxNeighbour(hostNeighbours.sound.playEffectAt, sound, at.x, at.y, at.z, 0);
  };
  // The three further values are dropped, because the host's spawnEffect entry takes only a kind
  // and a position.
  collision.spawnEffect = [](int32_t kind, const FixVector& at, int32_t, int32_t, int32_t) {
    vxNeighbour(hostNeighbours.scene.spawnEffect, kind, at.x, at.y, at.z);
  };
  collision.missionTime = [] { return static_cast<int32_t>(_Timing[TIM_MISSION_TIME]); };
  collision.blastArea = [] { return static_cast<Fixed>(vxAmmoBlastArea()); };
  collision.objectDamageValue = [](int32_t model, int32_t k) { return vxObjectDamageValue(model, k); };
  vxInstallCollisionServices(std::move(collision));
  vxResetCollisionCooldowns();
  vxInstallObjectCollisionHooks();
}

}  // namespace

void vxInstallSceneLife() {
  vxInstallViewDefaults();
  vxResetViews();
  vxInstallUnitActorHooks();
  scapeNeighbours.pictureFolder = [](const char* name) { return vxPickDataPath(7, name); };
  scapeNeighbours.skyName = [](int32_t n) { return engineHost.options.sky[size_t(n)].name; };
  scapeNeighbours.unitSide = [](int32_t unit) { return vxUnitSide(unit); };
  // Every block the landscape copies or changes reaches the AI's block table.
  scapeNeighbours.initBlockTab = [](int32_t block) { _InitBlockTab(block); };
  // vxFindPartChain fills a buffer that ends with this call, so only its first part is handed out,
  // or null when the chain is empty.
  scapeNeighbours.findPartChain = [](ScapeActor* actor, int32_t kind) -> ActorPart* {
    ActorPart* chain[kMaxPartChain];
    return vxFindPartChain(actor, kind, chain) > 0 ? chain[0] : nullptr;
  };
  ShotServices shot;
  // This goes to vxSpawnEffect directly and so keeps the three extra values, which the host's
  // entry below sets to 0.
  shot.spawnEffect = [](int32_t kind, const FixVector& at, int32_t a, int32_t b, int32_t c) {
    vxSpawnEffect(kind, at.x, at.y, at.z, a, b, c);
  };
  shot.playSound = [](int32_t sound, const FixVector& at, int32_t volume) {
    // The sound entry is read at the time of the call, so a sound table installed after this one
    // still works.
    vxNeighbour(hostNeighbours.sound.playEffectAt, sound, at.x, at.y, at.z, volume);
  };
  shot.unitIsInfantry = [](int32_t unit) { return vxUnitIsInfantry(unit) != 0; };
  shot.playerActor = [] { return vxActorOfUnit(vxPlayerUnit); };
  shot.firingEffectKind = [](int32_t) { return vxImpactEffectKind(); };
  shot.shotEffectKind = [] { return vxShotEffectKind(); };
  shot.ammoRadius = [] { return vxCurrentAmmoRadius(); };
  shot.penetrationAtRangeZero = [] { return vxPenetrationAtRange(0); };
  shot.resetWeaponClass = [] { vxSetWeaponClass(0); };
  // The objects travel through the shot code as void pointers and are cast back here, so callers
  // must pass vxMovingObject pointers or null.
  shot.directHit = [](ScapeActor* shooter, void* shooterObject, ScapeActor* target, void* targetObject) {
    vxApplyDirectHit(shooter, static_cast<vxMovingObject*>(shooterObject), target,
                     static_cast<vxMovingObject*>(targetObject));
  };
  vxInstallShotServices(std::move(shot));
  installObjectCollision();
  // The entry's kind is the return value; its first value is the intensity.
  weatherNeighbours.currentWeather = [](int32_t* kind, int32_t* intensity) {
    // The weather call writes a second value that this table has no place for, so it is dropped.
    int32_t second = 0;
    *kind = vxCurrentWeather(intensity, &second);
  };
  // Turns the frame time from seconds into whole milliseconds, cutting the fraction: 0.0625 gives
  // 62.
  weatherNeighbours.frameMilliseconds = [] { return static_cast<int32_t>(engineHost.frameFactor * 1000.0f); };
  weatherNeighbours.screenSize = [](int32_t* w, int32_t* h) { *w = renderSize.width, *h = renderSize.height; };
  weatherNeighbours.cameraZoom = [] {
    // Zoom levels 0, 1 and 2 give 6, 16 and 34; a level outside that range counts as level 0.
    static constexpr int32_t kZoom[3] = {6, 16, 34};
    return viewGlobals.sightZoom >= 0 && viewGlobals.sightZoom < 3 ? kZoom[viewGlobals.sightZoom] : 6;
  };
  weatherNeighbours.cameraTurn = [](int32_t* first, int32_t* third) {
    *first = cameraDelta.delta[0];
    *third = cameraDelta.delta[2];
  };
  weatherNeighbours.setVisibilityRange = [](int32_t kind, int32_t fade, int32_t intensity) {
    vxSetVisibilityRange(kind, fade, intensity);
  };
  // Particles and emitters move with the view array; an actor's emitter slots
  // go before its parts do.
  scapeNeighbours.shiftEmitters = [](int32_t dx, int32_t dy) { vxScrollParticles(dx, dy); };
  vxSetActorRemovedHook([](ScapeActor* actor) { vxDetachEmittersOf(actor); });
  // Entries already installed (a test's recorders) are kept.
  SceneNeighbours scene = hostNeighbours.scene;
  // Only an empty entry is filled, so running the installation again does not replace what is
  // there.
  auto fill = [](auto& entry, auto function) {
    if (!entry) entry = function;
  };
  fill(scene.loadSky, [] { vxLoadSky(); });
  fill(scene.freeSky, [] { vxFreeSky(); });
  fill(scene.loadScenarioSky, [] { vxLoadScenarioSky(); });
  fill(scene.changeView, [](int direction, int view, int mode) { vxChangeView(direction, view, mode); });
  fill(scene.resetWeather, [] { vxResetWeather(); });
  fill(scene.updateWeather, [] { vxUpdateWeather(); });
  fill(scene.loadParticleSystem, [] { vxLoadParticleSystem(); });
  // The engine's release leaves no bank in use: the sprites and the pools go
  // too, and come back at the next start and the next effect.
  fill(scene.resetParticles, [] {
    // The frame's sprite lists point into the particle and drop records, so they are emptied
    // before the particles are reset and the pools freed.
    renderFrame.particles = {};
    renderFrame.drops = {};
    vxResetParticles();
    vxFreeParticleSprites();
    vxFreeParticlePools();
  });
  fill(scene.updateParticles, [](int32_t ms) { vxUpdateParticles(ms); });
  fill(scene.clearEmitters, [] { vxClearEmitters(); });
  fill(scene.updateEmitters, [] { vxUpdateEmitters(); });
  fill(scene.releaseEmitters, [] { vxReleaseEmitters(); });
  fill(scene.spawnEffect, [](int kind, int32_t x, int32_t y, int32_t z) { vxSpawnEffect(kind, x, y, z, 0, 0, 0); });
  fill(scene.updateUnitActors, [] { vxUpdateUnitActors(); });
  fill(scene.loadUnitModel, [](const char* file, const char* fallback, const char* second) {
    return vxLoadUnitModel(file, fallback, second);
  });
  // The two zeros are arguments of vxCreateUnitActor that the host's entry does not carry. The
  // actor goes back as a void pointer.
  fill(scene.createUnitActor, [](int32_t tileX, int32_t tileY, int32_t subX, int32_t subY, int32_t height,
                             int32_t heading, int model, int kind, int unit) -> void* {
    return vxCreateUnitActor(tileX, tileY, subX, subY, height, 0, 0, heading, model, kind, unit);
  });
  // The object must be a vxMovingObject and not null. The result is a plain pointer, null when the
  // object has no actor.
  fill(scene.actorOf, [](void* object) { return static_cast<vxMovingObject*>(object)->actor.get(); });
  // A model number outside the loaded range gives null instead of reading past the table.
  fill(scene.modelOf, [](int model) {
    return model >= 0 && model < unitModelCount ? unitModels[model].model : nullptr;
  });
  fill(scene.loadModelWithFallback,
       [](const char* file, const char* fallback) { return vxLoadModelWithFallback(file, fallback); });
  vxInstallSceneNeighbours(std::move(scene));
}

// Searches the moving objects from the first on, skipping those without an actor, and returns the
// first match. Each call costs a full search when the unit has no actor.
ScapeActor* vxActorOfUnit(int32_t unit) {
  for (int32_t n = 0; n < movingObjectCount; ++n)
    if (movingObjects[n].actor && vxActorUnitIndex(movingObjects[n].actor.get()) == unit) return movingObjects[n].actor.get();
  return nullptr;
}

void vxPresetViewCamera(int32_t presetHeight, int32_t presetPitch) {
  // The radii added to the view's corner tile give its centre tile. Without a landscape the ground
  // counts as height 0.
  const int32_t ground = scapeMap ? vxScapeGetHeight(viewTileX + viewRadiusX, viewTileY + viewRadiusY, 0, 0, 0) : 0;
  // The camera keeps the negated eye: half a sub-cell behind a vertex row.
  // Every view starts there until the vehicle simulation places them.
  for (int32_t* pose : engineScenario.viewCameraTable) {
    // Positions are 16.16 fixed point, so these are 24 and 8 whole units.
    pose[0] = 24 * 0x10000;
    pose[1] = 8 * 0x10000;
    // As the eye is stored negated, a preset above the ground is negative: -500 over ground at
    // 2000 gives -2500, an eye at 2500.
    pose[2] = presetHeight - ground;
    pose[3] = presetPitch;
    pose[4] = 0;
    pose[5] = 0;
  }
}

// In a game only the unit actors are updated. Outside one the edit view goes first, so the mesh
// positions applied after it include its changes.
void vxUpdateSceneActors(bool inGame) {
  if (inGame) {
    vxNeighbour(hostNeighbours.scene.updateUnitActors);
    return;
  }
  vxUpdateEditView();
  vxApplyScapeMeshPositions();
}

void vxCollectSceneSprites() {
  // Static lists keep their storage after the return and from frame to frame. They are shared by
  // all calls, so two threads must not collect at once.
  static std::vector<SpriteRef> particles, drops;
  vxSceneSpriteRefs(particles, drops);
}

// Frees the actors and the edit view only; the callbacks installed above stay in place.
void vxReleaseSceneLife() {
  vxReleaseUnitActors();
  vxReleaseEditView();
}
