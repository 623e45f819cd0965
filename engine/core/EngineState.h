// The engine's state that several layers read. Two records: what lives as long
// as the process, and what belongs to the scenario being played. The host
// writes them (tests may); render, scape and the 3-D pipeline only read them.
// The one exception is the frame counter, which the render driver steps.
#pragma once

#include <cstdint>

struct EngineProcessState {
  // Display mode: bit 0 wireframe, bit 1 edit boxes of every listed part, bit 2 edit marker.
  uint32_t displayModeFlags = 0;
  // The in-game message window's height (46..174); the view's clear band ends above it.
  int32_t messageWindowHeight = 46;
  // One step per render of a viewport; parts stamped with it were transformed this frame.
  uint32_t renderFrameNumber = 1000;
  // The light of the scene in world space (16.16, unit length); the camera
  // turns it into each frame's view.
  int32_t worldLight[3] = {0, -0x10000, 0};
};

// Cleared when a scenario starts.
struct EngineScenarioState {
  // The scenario is running (target labels are refreshed only then).
  int32_t scenarioStarted = 0;
  // The AI's realism switches, copied when the AI starts (byte 6: show unknown
  // units' labels, byte 43: target labels on).
  uint8_t realismSettings[64] = {};
  // The camera of each view: position x, y, z (16.16) and angles a, b, c
  // (0x20000 a turn). The vehicle simulation places them; entry 0 is the
  // scenario's start view.
  int32_t viewCameraTable[16][6] = {};
  // The player's current view type (0..15).
  int32_t viewType = 0;
};

extern EngineProcessState engineProcess;
extern EngineScenarioState engineScenario;

// A new scenario starts from a cleared record.
void vxClearScenarioState();
// The render driver's step of the frame counter; returns the new number.
uint32_t vxStepRenderFrame();
