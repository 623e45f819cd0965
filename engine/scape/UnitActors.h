// Unit actors: the scene actors of the scenario's units. A unit model table
// (with each unit's damage picture), 100 moving-object slots that keep a unit's
// map position and its filing in the view array, and the owner record of each
// unit actor with the simulation state the vehicle and infantry code keep.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>

#include "engine/scape/Landscape.h"

constexpr int kUnitModels = 64;
constexpr int kMovingObjects = 100;
constexpr int kTrackFaces = 32;

struct UnitModelEntry {
  ModelImage* model;
  const uint8_t* picture;  // pixel rows of the damage bitmap, file order
  int32_t pictureWidth;
  int32_t pictureHeight;
  uint8_t* pictureFile;    // the whole file (owned)
};

struct vxMovingObject {
  Ptr32<ScapeActor> actor;  // null: free slot
  int32_t slot;
  int32_t tileX, tileY;
  int32_t subX, subY;  // 16.16 inside the tile
  int32_t height;      // 16.16
  int32_t a, b, c;     // 0x20000 a turn
  int32_t filed;       // 1 while entered in a view-array cell
  int32_t sounds[4];   // -1 none
};
static_assert(sizeof(vxMovingObject) == 60);
static_assert(offsetof(vxMovingObject, tileX) == 8 && offsetof(vxMovingObject, tileY) == 12 &&
              offsetof(vxMovingObject, subX) == 16 && offsetof(vxMovingObject, height) == 24 &&
              offsetof(vxMovingObject, a) == 28 && offsetof(vxMovingObject, filed) == 40 &&
              offsetof(vxMovingObject, sounds) == 44);

// The owner record of a unit actor (in the arena, freed with the actor). The
// blocks named `vehicleState`, `motionState` and `simState` belong to the
// vehicle and infantry simulation.
struct ActorLocalData {
  int32_t kind;  // 1 the player's vehicle, 2 another vehicle, 3 infantry
  int32_t slot;
  int32_t cell;
  int32_t spare;
  int32_t engineValue;
  int32_t vehicleState[18];
  int32_t gunElevation;       // 16.16
  int32_t aimedGunElevation;  // 16.16
  int32_t turretAngle;
  int32_t motionState[13];
  int32_t trackAnimation;
  int32_t phaseF;
  int32_t countF;
  Ptr32<Face> facesF[kTrackFaces];
  int32_t phaseG;
  int32_t countG;
  Ptr32<Face> facesG[kTrackFaces];
  Ptr32<const uint8_t> picture;
  int32_t pictureWidth;
  int32_t pictureHeight;
  VehicleShadow shadow;
  int32_t simState[332];
  int32_t unitIndex;
  int32_t unitX, unitY;  // unit position - 0x8000
  int32_t motion[3];     // cleared on respawn
  int32_t spare2;
  int32_t sunk;
  uint32_t reportedComponents[2];
};
static_assert(sizeof(VehicleShadow) == 96);
static_assert(offsetof(ActorLocalData, engineValue) == 16 && offsetof(ActorLocalData, gunElevation) == 92 &&
              offsetof(ActorLocalData, aimedGunElevation) == 96 && offsetof(ActorLocalData, turretAngle) == 100 &&
              offsetof(ActorLocalData, trackAnimation) == 156 && offsetof(ActorLocalData, phaseF) == 160 &&
              offsetof(ActorLocalData, countF) == 164 && offsetof(ActorLocalData, facesF) == 168 &&
              offsetof(ActorLocalData, phaseG) == 296 && offsetof(ActorLocalData, countG) == 300 &&
              offsetof(ActorLocalData, facesG) == 304 && offsetof(ActorLocalData, picture) == 432 &&
              offsetof(ActorLocalData, shadow) == 444 && offsetof(ActorLocalData, unitIndex) == 1868 &&
              offsetof(ActorLocalData, unitX) == 1872 && offsetof(ActorLocalData, unitY) == 1876 &&
              offsetof(ActorLocalData, motion) == 1880 && offsetof(ActorLocalData, sunk) == 1896 &&
              offsetof(ActorLocalData, reportedComponents) == 1900);

extern UnitModelEntry unitModels[kUnitModels];
extern int32_t unitModelCount;
extern vxMovingObject movingObjects[kMovingObjects];
extern int32_t movingObjectCount;

// The fine scroll offsets of the view array in world units. Sub-offsets count
// from the tile's centre, so a unit at sub-offsets 0 stands where a landscape
// object placed at (128, 128) quarter units stands.
int32_t vxFineScrollX();
int32_t vxFineScrollY();

// Where each frame's unit matrix goes (default: the unit's AI record).
void vxSetUnitMatrixSink(std::function<void(int32_t unit, const int32_t matrix[16])> sink);

ActorLocalData* vxActorLocalData(const ScapeActor* actor);  // null for a non-unit actor
vxMovingObject* vxMovingObjectOfActor(const ScapeActor* actor);

// Installs the unit actors' entries of the landscape's neighbour table.
void vxInstallUnitActorHooks();

extern "C" {
ModelImage* vxLoadModelWithFallback(const char* name, const char* fallback);
int32_t vxLoadUnitModel(const char* name, const char* fallback, const char* picture);
void vxFreeUnitModels();
vxMovingObject* vxCreateUnitActor(int32_t tileX, int32_t tileY, int32_t subX, int32_t subY, int32_t height,
                                  int32_t a, int32_t b, int32_t c, int32_t model, int32_t kind, int32_t unit);
void vxRemoveUnitActor(vxMovingObject* slot);
void vxDeleteMovingObject(vxMovingObject* slot);
void vxClearUnitActorSlot(int32_t n);
int32_t vxActorUnitIndex(const ScapeActor* actor);
void vxScapeObjectViewInsert(vxMovingObject* slot, int32_t viewX, int32_t viewY, int32_t windowX, int32_t windowY,
                             int32_t ringX, int32_t ringY);
void vxDelActorScapeObject(vxMovingObject* slot);
void vxMoveUnitActorTiles(vxMovingObject* slot, int32_t dx, int32_t dy);
int32_t vxInsertUnitActorsInRect(int32_t viewX, int32_t viewY, int32_t x0, int32_t y0, int32_t width, int32_t height,
                                 int32_t ringX, int32_t ringY);
int32_t vxScapeObjectViewTempTest(int32_t tileX, int32_t tileY, ScapeActor** actors, int32_t* indices, int32_t count,
                                  int32_t x, int32_t y, int32_t room);
void vxPlaceTempObjectActor(vxMovingObject* slot, ScapeActor** actors, int32_t* indices, int32_t n, int32_t x,
                            int32_t y);
void vxPlaceActorOnMap(vxMovingObject* record, int32_t viewX, int32_t viewY);
void vxPlaceMovingObject(vxMovingObject* slot);
void vxScapeToViewCoords(int32_t tileX, int32_t tileY, int32_t subX, int32_t subY, int32_t* x, int32_t* y, int32_t* z);
void vxWorldToMapCoords(int32_t x, int32_t y, int32_t* mapX, int32_t* mapY);
void vxStampShadows();
void vxUpdateUnitActors();
}
// Frees every unit actor and model (engine release, tests).
void vxReleaseUnitActors();
