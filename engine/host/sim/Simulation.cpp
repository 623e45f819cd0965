#include "Simulation.h"

#include "GroundContact.h"
#include "PhysicsTable.h"
#include "PlayerVehicle.h"
#include "SpottingQueries.h"
#include "TimedImpacts.h"
#include "engine/host/Commands.h"
#include "engine/host/HostNeighbours.h"
#include "engine/scape/ScapeNeighbours.h"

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
  if (!vehicles.hasSunk)
    vehicles.hasSunk = [](void* object) {
      const VehicleState* v = vxVehicleStateOf(static_cast<vxMovingObject*>(object));
      return v && v->sunk != 0;
    };
  if (!vehicles.initPlayerSpeedScale)
    vehicles.initPlayerSpeedScale = [](void* object) {
      const VehicleState* v = vxVehicleStateOf(static_cast<vxMovingObject*>(object));
      if (v && vxPhysicsTable && v->physicsIndex >= 0 && v->physicsIndex < kPhysicsRows)
        commands.speedUnit = -vxPhysicsTable[v->physicsIndex].roadSpeed / 9.0f;
    };
  CommandServices& c = commandServices;
  if (!c.markThreat) c.markThreat = vxMarkThreat;
  if (!c.markEnemy) c.markEnemy = vxMarkNearestTarget;
  if (!c.nextTarget) c.nextTarget = [](int step) { step < 0 ? vxPreviousTarget() : vxNextTarget(); };
  if (!c.markCentreTarget) c.markCentreTarget = vxMarkCenterTarget;
  if (!scapeNeighbours.setupVehicle) scapeNeighbours.setupVehicle = vxSetupVehiclePhysics;
  if (!scapeNeighbours.playerGroundContact) scapeNeighbours.playerGroundContact = vxUpdatePlayerVehicle;
  if (!scapeNeighbours.vehicleMotion) scapeNeighbours.vehicleMotion = vxUpdateAiVehicle;
  vxInstallPlayerVehicleCommands();
}
