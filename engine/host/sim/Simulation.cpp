#include "Simulation.h"

#include "TimedImpacts.h"
#include "engine/host/HostNeighbours.h"

void vxInstallSimulation() {
  // Only empty entries: a whole map-screen group installed later keeps its own.
  MapScreenNeighbours& map = hostNeighbours.mapScreen;
  if (!map.clearImpacts) map.clearImpacts = vxClearImpacts;
  if (!map.drainNetImpacts) map.drainNetImpacts = vxDrainNetImpacts;
}
