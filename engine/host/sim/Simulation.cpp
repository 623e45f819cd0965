#include "Simulation.h"

#include "PhysicsTable.h"
#include "SpottingQueries.h"
#include "TimedImpacts.h"
#include "Cockpit.h"
#include "PlayerCamera.h"
#include "engine/host/Views.h"
#include "engine/pipeline/RenderServices.h"
#include "engine/pipeline/ScapeCollision.h"
#include "engine/scape/UnitActors.h"
#include "engine/host/Commands.h"
#include "engine/host/HostNeighbours.h"
#include "engine/scape/ScapeNeighbours.h"

namespace {

// The cockpit and the player camera in the view change, the landscape, the
// frame's render record and the unit sync.
void installCrewStations() {
  VehicleNeighbours& vehicles = hostNeighbours.vehicles;
  if (!vehicles.loadCockpits) vehicles.loadCockpits = vxLoadCockpits;
  if (!vehicles.zeroSightRanges) vehicles.zeroSightRanges = [] { cockpit.gunSightRange = cockpit.mgSightRange = 0; };
  if (!vehicles.placePlayerCamera)
    vehicles.placePlayerCamera = [](void* object, int32_t dx, int32_t dy) {
      vxPlacePlayerCamera(static_cast<vxMovingObject*>(object), dx, dy);
    };
  if (!vehicles.releaseCrewStations)
    vehicles.releaseCrewStations = [] {
      vxResetCockpits();
      vxResetPlayerCamera(0, 0);
    };
  if (!vehicles.drawSightText) vehicles.drawSightText = vxDrawSightText;
  // The sight and camera commands.
  CommandServices& c = commandServices;
  if (!c.turnCamera) c.turnCamera = vxTurnViewCamera;
  if (!c.selectRangeScale) c.selectRangeScale = [](int scale) { scale ? vxSelectMgScale() : vxSelectGunScale(); };
  if (!c.stepSightRange) c.stepSightRange = [](int direction) { direction < 0 ? vxSightRangeDown() : vxSightRangeUp(); };
  if (!c.setSightZoom) c.setSightZoom = [](int zoom) { vxSetSightZoom(zoom); };
  if (!c.stepSightZoom) c.stepSightZoom = vxToggleSightZoom;
  if (!c.setSightColour)
    c.setSightColour = [](uint32_t colour) {
      vxTintOpticModels(colour & 0xFF, (colour >> 8) & 0xFF, (colour >> 16) & 0xFF);
    };
  ViewNeighbours& views = viewNeighbours;
  if (!views.turretHeading) views.turretHeading = vxPlayerTurretHeading;
  if (!views.resetVehicleControls) views.resetVehicleControls = [] { vxResetVehicleControls(vxPlayerMovingObject()); };
  if (!views.vehicleActor)
    views.vehicleActor = []() -> ScapeActor* {
      vxMovingObject* m = vxPlayerMovingObject();
      return m ? m->actor.get() : nullptr;
    };
  if (!views.cockpitActor) views.cockpitActor = [] { return cockpit.currentActor; };
  if (!views.selectCockpitSlot) views.selectCockpitSlot = vxSelectCockpitSlot;
  if (!views.currentCockpitSlot) views.currentCockpitSlot = [] { return cockpit.currentSlot; };
  if (!views.startHeadMove) views.startHeadMove = vxStartHeadMove;
  if (!views.viewerMatrix)
    views.viewerMatrix = []() -> const FixMatrix* { return playerCamera.placed ? &viewerMatrix : nullptr; };
  if (!scapeNeighbours.cockpitActor) scapeNeighbours.cockpitActor = [] { return cockpit.currentActor; };
  ViewServices render = renderServices.view;
  if (!render.cockpitViewClip) {
    render.cockpitViewClip = vxCockpitViewClip;
    vxInstallViewServices(std::move(render));
  }
}

}  // namespace

void vxInstallSimulation() {
  // Only empty entries: a whole map-screen group installed later keeps its own.
  MapScreenNeighbours& map = hostNeighbours.mapScreen;
  if (!map.clearImpacts) map.clearImpacts = vxClearImpacts;
  if (!map.drainNetImpacts) map.drainNetImpacts = vxDrainNetImpacts;
  VehicleNeighbours& vehicles = hostNeighbours.vehicles;
  if (!vehicles.buildPhysicsTable)
    vehicles.buildPhysicsTable = [] {
      vxBuildPhysicsTable();
      vxInitPlayerControls();
    };
  CommandServices& c = commandServices;
  if (!c.markThreat) c.markThreat = vxMarkThreat;
  if (!c.markEnemy) c.markEnemy = vxMarkNearestTarget;
  if (!c.nextTarget) c.nextTarget = [](int step) { step < 0 ? vxPreviousTarget() : vxNextTarget(); };
  if (!c.markCentreTarget) c.markCentreTarget = vxMarkCenterTarget;
  if (!scapeNeighbours.setupVehicle) scapeNeighbours.setupVehicle = vxSetupVehiclePhysics;
  installCrewStations();
}
