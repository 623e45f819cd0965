// What the landscape asks of the modules above it: the host, the unit actors,
// the vehicle simulation and the AI library's block table. Each entry is
// installed by its owner; an empty entry means that owner is not present and
// the landscape leaves that step out.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

struct ScapeActor;
struct ActorPart;
struct FixVector;
struct vxMovingObject;

struct ScapeNeighbours {
  // AI library: rebuild one block's entry of its block table.
  std::function<void(int32_t block)> initBlockTab;

  // Host: the theatre's model folder (prefix of every model file name), data
  // folder 0 (holds MISC\), the debug text output and the CRATER option.
  std::function<std::string()> modelFolder;
  std::function<std::string()> dataFolder0;
  // The sky bitmaps: the NAME of sky entry n (0..4) and the scenario's sky index.
  std::function<std::string(int32_t n)> skyName;
  std::function<int32_t()> scenarioSkyIndex;
  // The folder a unit's damage picture of this name is read from.
  std::function<std::string(const char* name)> pictureFolder;
  std::function<void(int x, int y, const char* text)> debugText;
  std::function<int32_t()> craterOption;
  std::function<int32_t()> playerUnit;
  std::function<int32_t()> viewType;

  // Unit actors: whether an actor stands for a unit, marking it as no longer
  // filed in a cell, filing the unit actors of a refilled rectangle, and
  // appending those standing on one tile.
  std::function<bool(const ScapeActor* actor)> ownsUnitRecord;
  std::function<void(ScapeActor* actor)> unfileUnitActor;
  std::function<int32_t(int32_t tileX, int32_t tileY, int32_t firstX, int32_t firstY, int32_t columns, int32_t rows,
                        int32_t firstColumn, int32_t firstRow)>
      insertUnitActorsInRect;
  std::function<int32_t(int32_t tileX, int32_t tileY, int32_t offsetX, int32_t offsetY, ScapeActor** actors,
                        int32_t* ordinals, int32_t room)>
      appendUnitActorsOnTile;

  // What else moves with the view array: the cockpit actor, the emitters and
  // the target marker.
  std::function<ScapeActor*()> cockpitActor;
  std::function<void(int32_t dx, int32_t dy)> shiftEmitters;
  std::function<void(int32_t dx, int32_t dy)> shiftTargetMarker;

  // Unit data of an actor (through its local data): the state byte of its
  // unit, the kind of its unit actor (1 the player's vehicle), whether its unit
  // is a foot unit, its type's kind byte (10 infantry, 11 foot unit).
  std::function<int32_t(const ScapeActor* actor)> actorUnitState;
  std::function<int32_t(const ScapeActor* actor)> unitActorKind;
  std::function<bool(const ScapeActor* actor)> unitIsFootUnit;
  std::function<int32_t(const ScapeActor* actor)> unitTypeKind;
  // Vehicle simulation: a shell against a vehicle (non-zero: it counts) and
  // blast damage of a distance class; the vehicles standing in a tile rectangle.
  std::function<int32_t(const FixVector* p, const FixVector* a, ScapeActor* actor, int32_t mode, ScapeActor* firing,
                        int32_t tileX, int32_t tileY, int32_t subX, int32_t subY, float direction)>
      damageTank;
  std::function<void(ScapeActor* actor, int32_t distanceClass)> applyBlastDamage;
  std::function<int32_t(int32_t x0, int32_t y0, int32_t x1, int32_t y1, ScapeActor** actors, int32_t room)>
      vehiclesInRect;
  std::function<void()> resetWeaponClass;
  // The vehicle actors collected for this frame's drawing (at most 64), and
  // whether a unit has spotted the unit an actor stands for.
  std::function<int32_t(ScapeActor** actors, int32_t room)> frameVehicles;
  // Adds the faces of the vehicles standing in visible cells to the render
  // list (advancing its link counter); returns what the debug line shows.
  std::function<int32_t(int32_t* counter)> collectVehicleActors;
  std::function<bool(int32_t unit, const ScapeActor* actor)> unitSpotsActor;
  std::function<int32_t()> presetCameraHeight;  // 16.16; -24.0 after scenario start

  // Object collision tests and responses: the segment against an actor's
  // polygons (hit vector out), against a landscape object's cells (strength),
  // and the response of an object touched or hit.
  std::function<bool(ScapeActor* actor, const FixVector* a, const FixVector* b, int32_t footUnit, FixVector* hit)>
      collideBoxObject;
  std::function<int32_t(ScapeActor* object, const FixVector* a, const FixVector* b, int32_t tileX, int32_t tileY,
                        int32_t slot, int32_t unitState)>
      collideVertexArea;
  std::function<int32_t(ScapeActor* actor, ScapeActor* object, const FixVector* corner, int32_t tileX, int32_t tileY,
                        int32_t slot, int32_t flag)>
      collideActorObjects;
  std::function<ActorPart*(ScapeActor* actor, int32_t kind)> findPartChain;

  // Sound (the host's sound module): an effect sound at a view-relative
  // position (volume 0: the default), a crew report, a looping driving sound
  // and its stop, and the view change's inside (1) or outside (0) word.
  std::function<void(int32_t sound, int32_t x, int32_t y, int32_t z, int32_t volume)> playPositionedSound;
  std::function<void(int32_t report)> playReport;
  std::function<void(int32_t sound)> playTerrainSound;
  std::function<void(int32_t sound)> stopSound;
  std::function<void(int32_t inside)> changeSoundView;
  // Vehicle and infantry simulation of a unit actor: set-up at creation (with
  // the unit) and the per-frame step of each kind.
  std::function<void(vxMovingObject* slot, int32_t unit)> setupVehicle;
  std::function<void(vxMovingObject* slot, int32_t unit)> setupInfantry;
  std::function<void(vxMovingObject* slot)> playerGroundContact;
  std::function<void(vxMovingObject* slot)> vehicleMotion;
  std::function<void(vxMovingObject* slot)> infantryAnimation;
  std::function<int32_t(const ScapeActor* actor)> infantryStateValue;
  std::function<int32_t(int32_t unit)> unitSide;

  // The terrain mesh: its buffers for a view array of W x H cells.
  std::function<void(int32_t width, int32_t height)> setupTerrainBuffers;
};

extern ScapeNeighbours scapeNeighbours;
