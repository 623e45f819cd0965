// The host's neighbours that land as modules of their own: input, menus,
// sound, vehicles, the map screen and the scene's life (landscape, sky,
// weather, particles, emitters, unit actors). Each group is installed whole by
// the module that owns it; an empty entry skips its step. Tests fill the table
// with recorders. Render, scape and pipeline functions are called directly.
#pragma once

#include <cstdint>
#include <functional>
#include <type_traits>
#include <utility>

struct Viewport;
struct ScapeActor;
struct ModelImage;

struct InputNeighbours {
  std::function<void(const char* layoutPath, const char* keyTablePath)> loadKeyLayout;
  std::function<void()> scanKeyboard;     // polls the joystick and runs bound commands
  std::function<void()> initJoystick;
  std::function<void()> releaseJoystick;
  std::function<void(int key)> keyboardInput;
  std::function<void(int x, int y, int code)> mouseDown;
  std::function<void(int x, int y, int code)> mouseMove;
  std::function<void(int x, int y, int code)> mouseUp;
};

struct MenuNeighbours {
  std::function<void()> loadMenus;
  std::function<void(Viewport* viewport)> drawMenus;
};

struct SoundNeighbours {
  std::function<void(int channels)> init;
  std::function<void()> off;
  std::function<void(int view)> changeView;
  std::function<void(int32_t time)> manageSpeak;
  std::function<void(int32_t handle)> stopFX;
  std::function<void(int report)> playReport;
  std::function<void(int speech)> playSpeech;
  // A one-shot effect sound at a world position; volume 0 means the default.
  std::function<void(int sound, int32_t x, int32_t y, int32_t z, int volume)> playEffectAt;
  std::function<void()> countTimerDown;
  // The viewpoint's four engine loops for the nation at the actor's position.
  std::function<void(void* movingObject, int nation)> updateEngineSounds;
};

struct VehicleNeighbours {
  std::function<void()> buildPhysicsTable;
  std::function<void()> setupPlayerVehicle;
  std::function<void(void* movingObject)> initPlayerSpeedScale;
  std::function<void(const char* typeName)> loadCockpits;
  std::function<void()> openHatch;
  std::function<void()> zeroSightRanges;
  // 0 nothing to aim at, 1 within the limits, 2 clamped (with the clamp flag).
  std::function<int(void* movingObject, ScapeActor* target)> aimAtTarget;
  // Turret bearing to a map point relative to the hull, 0x10000 = full turn.
  std::function<uint16_t(void* movingObject, int32_t mapX, int32_t mapY, int32_t height)> aimBearingTo;
  std::function<void(void* movingObject, int32_t elevation)> setGunElevation;
  std::function<bool(void* movingObject)> hasSunk;
  // The damage of a drowned vehicle, and a vehicle's reaction to a hit on it.
  std::function<void(ScapeActor* actor)> applyCollisionDamage;
  std::function<void(ScapeActor* target, ScapeActor* shooter, int32_t tileX, int32_t tileY, int32_t subX,
                     int32_t subY)>
      hitReaction;
  // The player camera of the frame: the vehicle's movement this frame, not yet applied.
  std::function<void(void* movingObject, int32_t dx, int32_t dy)> placePlayerCamera;
  // Before the scene goes: the cockpits leave it and the camera forgets its placement.
  std::function<void()> releaseCrewStations;
  // What the driving step asks of the cockpit, turret and weapon code.
  std::function<void(int instrument, int level)> setInstrumentLevel;
  std::function<void(int effect, int marker)> attachCockpitEmitter;
  std::function<void(void* movingObject, int32_t heading)> setTurretHeading;
  std::function<void(void* movingObject)> updateVehicleWeapons;
  // An effect at a view-relative point with its direction words.
  std::function<void(int kind, int32_t x, int32_t y, int32_t z, int32_t c, int32_t s, int32_t h)> spawnDirectedEffect;
  // The current round's speed value and its rounded float value (topple tests).
  std::function<int32_t()> ammoSpeedValue;
  std::function<float()> ammoRoundedValue;
  // The player unit's part check (1 halves collision code 4) and the view heading offset.
  std::function<int()> partCheck;
  std::function<void(int32_t bearing)> setViewHeadingOffset;
};

struct MapScreenNeighbours {
  std::function<void()> initMapCursors;
  std::function<void()> clearImpacts;
  std::function<void()> drainNetImpacts;
  std::function<bool()> isOpen;
  std::function<void(Viewport* viewport)> draw;
  std::function<void(Viewport* viewport, const char* modelPath)> initMouseTank;
  std::function<void(Viewport* viewport)> drawMouseTank;
  std::function<void()> releaseMouseTank;
  std::function<void()> loadMouseTankPos;
  std::function<void()> saveMouseTankPos;
};

struct SceneNeighbours {
  std::function<void()> loadSky;
  std::function<void()> freeSky;
  std::function<void()> loadScenarioSky;
  std::function<void()> loadParticleSystem;
  std::function<void()> resetParticles;
  std::function<void(int32_t ms)> updateParticles;
  std::function<void()> resetWeather;
  std::function<void()> updateWeather;
  std::function<void()> clearEmitters;
  std::function<void()> updateEmitters;
  std::function<void()> releaseEmitters;
  std::function<void()> updateUnitActors;
  std::function<void(int direction, int view, int mode)> changeView;
  // Unit actors: the model index (-1 full), the moving object (null when all slots are used).
  std::function<int(const char* file, const char* fallback, const char* second)> loadUnitModel;
  std::function<void*(int32_t tileX, int32_t tileY, int32_t subX, int32_t subY, int32_t height,
                      int32_t heading, int model, int kind, int unit)> createUnitActor;
  std::function<ScapeActor*(void* movingObject)> actorOf;
  std::function<ModelImage*(int model)> modelOf;
  std::function<ModelImage*(const char* file, const char* fallback)> loadModelWithFallback;
  std::function<void(int kind, int32_t x, int32_t y, int32_t z)> spawnEffect;
};

struct HostNeighbours {
  InputNeighbours input;
  MenuNeighbours menus;
  SoundNeighbours sound;
  VehicleNeighbours vehicles;
  MapScreenNeighbours mapScreen;
  SceneNeighbours scene;
};

extern HostNeighbours hostNeighbours;

void vxInstallInputNeighbours(InputNeighbours group);
void vxInstallMenuNeighbours(MenuNeighbours group);
void vxInstallSoundNeighbours(SoundNeighbours group);
void vxInstallVehicleNeighbours(VehicleNeighbours group);
void vxInstallMapScreenNeighbours(MapScreenNeighbours group);
void vxInstallSceneNeighbours(SceneNeighbours group);
void vxClearHostNeighbours();

// Runs an entry when it is installed; an empty entry skips its step.
template <class F, class... A>
auto vxNeighbour(const std::function<F>& entry, A&&... args) {
  using R = typename std::function<F>::result_type;
  if constexpr (std::is_void_v<R>) {
    if (entry) entry(std::forward<A>(args)...);
  } else {
    return entry ? entry(std::forward<A>(args)...) : R{};
  }
}
