// Mouse and joystick as the engine sees them: each frame's state turned into
// the device codes 256-306 of the input array, analog axes scaled for the
// command executor, and the force-feedback effects of motion, fire and hits.
#pragma once

#include <cstdint>

constexpr int kCodeMouseButton = 256;   // 256-259: a button released this frame
constexpr int kCodeJoystickButton = 260;  // 260-267: buttons 0-7 down
constexpr int kCodeHat = 268;           // 268-275: the hat, one code per 45 degrees
constexpr int kCodeMouseAxis = 276;     // 276-278
constexpr int kCodeJoystickAxis = 279;  // 279-282
constexpr int kCodeJoystickButton9 = 283;  // 283-306: buttons 8-31 down

struct JoystickState {
  int32_t dx = 0, dy = 0, dz = 0;
  int32_t buttons = 0, previousButtons = 0;
  int32_t mouseAxes = 0, mouseButtons = 0, joystickAxes = 0, joystickButtons = 0, hatPresent = 0;
  int32_t axis[4] = {0x8000, 0x8000, 0x8000, 0x8000};
  int32_t hat = -1;
  uint8_t joystickButtonBits[4] = {};
  uint8_t buffer[64] = {};
  int32_t inputReady = 0;
  int32_t joystickOpen = 0;
  int32_t forceOn = 0;
  int32_t autoCentre = 0, pitchHandle = 0, rollHandle = 0;
  float lastPitch = 0, lastRoll = 0;
  int32_t lastPitchDirection = 0, lastPitchMagnitude = 0, lastRollDirection = 0, lastRollMagnitude = 0;
};
extern JoystickState joystick;

void vxInitJoystick();
void vxReleaseJoystick();
void vxPollJoystick();
// An axis in the form a mode asks for, before the dead zone: joystick axes
// in mode 0 around 0, in modes 1 and 2 from one end (0) to the other (0x8000).
int32_t vxAxisReading(int code, int mode);
int32_t vxInputAxis(int code, int mode, int32_t deadZone);
int vxMouseRightDown();
int vxMouseRightPressed();
int vxMouseRightReleased();
void vxPeriodForce(float x);
void vxLinearForce(float x);
void vxTerrainJolt(float pitch, float roll);
void vxResetForces();
