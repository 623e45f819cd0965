/*
 * Defines the two shared records; clearing the scenario restores its member defaults and leaves
 * the process record alone.
 */
#include "EngineState.h"

EngineProcessState engineProcess;
EngineScenarioState engineScenario;

void vxClearScenarioState() { engineScenario = EngineScenarioState{}; }

uint32_t vxStepRenderFrame() { return ++engineProcess.renderFrameNumber; }
