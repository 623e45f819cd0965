// The vehicle simulation's entries in the host's and the landscape's hook
// tables, installed once at engine start.
#pragma once

void vxInstallSimulation();
// The fighting half alone: infantry, tank damage and weapon mounts.
void vxInstallFightingSimulation();
