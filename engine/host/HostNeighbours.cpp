/*
 * Holds the one callback table through which host code reaches its neighbour modules; installing a
 * group replaces it whole, including entries the new group leaves empty.
 */
#include "HostNeighbours.h"

#include <utility>

HostNeighbours hostNeighbours;

void vxInstallInputNeighbours(InputNeighbours group) { hostNeighbours.input = std::move(group); }
void vxInstallMenuNeighbours(MenuNeighbours group) { hostNeighbours.menus = std::move(group); }
void vxInstallSoundNeighbours(SoundNeighbours group) { hostNeighbours.sound = std::move(group); }
void vxInstallVehicleNeighbours(VehicleNeighbours group) { hostNeighbours.vehicles = std::move(group); }
void vxInstallMapScreenNeighbours(MapScreenNeighbours group) { hostNeighbours.mapScreen = std::move(group); }
void vxInstallSceneNeighbours(SceneNeighbours group) { hostNeighbours.scene = std::move(group); }
// Afterwards vxNeighbour skips void entries and returns a zero value for the others.
void vxClearHostNeighbours() { hostNeighbours = HostNeighbours{}; }
