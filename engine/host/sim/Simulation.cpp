#include "Simulation.h"

#include "PhysicsTable.h"
#include "TimedImpacts.h"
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
  if (!scapeNeighbours.setupVehicle) scapeNeighbours.setupVehicle = vxSetupVehiclePhysics;
}
