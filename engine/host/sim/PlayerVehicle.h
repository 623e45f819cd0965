// The host's exports that steer the player's vehicle and aim its weapons;
// they write the shared control globals the vehicle step reads each frame.
#pragma once

#include <cstdint>

#include "platform/Export.h"

extern "C" {
BR_EXPORT void _vxScapeTankTest(float speedStep, float steer);
BR_EXPORT void _vxScapeTankSpeed(float speed);
BR_EXPORT void _vxScapeTurmTest(float step);
BR_EXPORT void _vxScapeKannonTest(float step);
BR_EXPORT void _vxScapeCameraTest(float step);
BR_EXPORT void _vxScapeHatchTest();
BR_EXPORT void _vxScapeMGTest(float elevationStep, float traverseStep);
BR_EXPORT void _vxScapeShootMGTest();
BR_EXPORT void _vxScapeSmokeTest(int32_t position);
BR_EXPORT void _vxScapeSmokeMTest(float step);
BR_EXPORT void _vxScapeCollisionTest();
}

// The player's vehicle (its moving object), null before the unit sync binds it.
void* vxPlayerVehicle();
int vxPlayerHatchOpen();
// Installs the exports as the command executor's services where it has none.
void vxInstallPlayerVehicleCommands();
