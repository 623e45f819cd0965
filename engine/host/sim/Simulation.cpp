#include "Simulation.h"

#include "PhysicsTable.h"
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
  CommandServices& c = commandServices;
  if (!c.markThreat) c.markThreat = vxMarkThreat;
  if (!c.markEnemy) c.markEnemy = vxMarkNearestTarget;
  if (!c.nextTarget) c.nextTarget = [](int step) { step < 0 ? vxPreviousTarget() : vxNextTarget(); };
  if (!c.markCentreTarget) c.markCentreTarget = vxMarkCenterTarget;
  if (!scapeNeighbours.setupVehicle) scapeNeighbours.setupVehicle = vxSetupVehiclePhysics;
}
