/*
 * Reads the mouse and joystick, turns the readings into down flags in the engine's input array,
 * scales the analog axes on request and plays force feedback. All functions share the one joystick
 * record: vxInitJoystick fills in the device counts and ready flags, and vxPollJoystick refreshes
 * the readings. The axis and right-button queries only interpret the last poll, so they must
 * follow it. Forces depend on forceOn, which is set only once the joystick is open and force
 * feedback is reported.
 */
#include "Joystick.h"

#include <algorithm>
#include <cmath>
#include <climits>
#include <cstdlib>

#include "EngineHost.h"
#include "ext/forcelib/forcelib.h"
#include "ext/inputlib/inputlib.h"

JoystickState joystick;

namespace {

constexpr int kMaxMouseAxes = 3;
constexpr int kMaxJoystickAxes = 4;
constexpr uint8_t kDown = 0x80;

void press(int code) { engineHost.input[code] |= kDown; }

bool joystickButton(int b) { return (joystick.joystickButtonBits[b / 8] >> (b % 8)) & 1; }

// One jolt effect: restarted only on a direction flip or a change above 20.
void jolt(int32_t& handle, int32_t& lastDirection, int32_t& lastMagnitude, float delta, int32_t up, int32_t down) {
  // Full strength comes at a delta of 0.2. With 50 playing, a new 70 is ignored and 71 restarts
  // the effect. The last values change only on a restart, so a slow drift adds up against the
  // strength last started.
  const float magnitude = std::min(std::fabs(delta) * 500.0f, 100.0f);
  const int32_t direction = delta >= 0 ? up : down;
  const auto whole = static_cast<int32_t>(magnitude);
  if (direction == lastDirection && std::abs(whole - lastMagnitude) <= 20) return;
  _FF_StopEffect(handle);
  handle = _FF_LinearForce(float(direction), 2.0f, magnitude);
  lastDirection = direction;
  lastMagnitude = whole;
}

}  // namespace

void vxInitJoystick() {
  JoystickState& j = joystick;
  const int ready = _vxDInputInit(engineHost.instance, engineHost.window, &j.mouseAxes, &j.mouseButtons,
                                  &j.joystickAxes, &j.joystickButtons, &j.hatPresent);
  j.inputReady = ready ? 1 : 0;
  if (!ready) return;
  // Device codes stay inside their ranges whatever the library reports.
  j.mouseAxes = std::clamp(j.mouseAxes, 0, kMaxMouseAxes);
  j.joystickAxes = std::clamp(j.joystickAxes, 0, kMaxJoystickAxes);
  // Mouse input survives a failure here: inputReady is already set, and only joystickOpen and the
  // forces stay off.
  if (!_InitJoystick(engineHost.instance, engineHost.window, 1000, 10, ready)) return;
  j.joystickOpen = 1;
  if (engineHost.options.forceFeedback && _HaveFF()) {
    j.forceOn = 1;
    j.autoCentre = _FF_StartAutocenterForce();
    j.pitchHandle = _FF_LinearForce(0, -1.0f, 0);
    j.rollHandle = _FF_LinearForce(90, -1.0f, 0);
    _SetJoystickModifier(float(engineHost.options.maxForce));
  }
}

void vxReleaseJoystick() {
  if (joystick.joystickOpen) _ReleaseJoystick();
  _vxDInputFree();
  joystick = JoystickState{};
}

void vxPollJoystick() {
  JoystickState& j = joystick;
  // Copied before the early return, so without a working input library both values stay equal and
  // no button edge is seen.
  j.previousButtons = j.buttons;
  // After a failed start the input library is left alone.
  if (!j.inputReady) return;
  _vxDInputInfo(&j.dx, &j.dy, &j.dz, &j.buttons, &j.axis[0], &j.axis[1], &j.axis[2], &j.axis[3], &j.hat,
                j.joystickButtonBits, j.buffer);
  for (int b = 0; b < 4; ++b)
    if ((j.previousButtons >> b & 1) && !(j.buttons >> b & 1)) press(kCodeMouseButton + b);
  for (int b = 0; b < 8; ++b)
    if (joystickButton(b)) press(kCodeJoystickButton + b);
  // 9000 gives code 270; -1 or a value between the eight directions gives none.
  if (j.hatPresent && j.hat >= 0 && j.hat < 36000 && j.hat % 4500 == 0) press(kCodeHat + j.hat / 4500);
  // Axis codes are set on each poll whether or not the axis moved; the amount comes from
  // vxAxisReading.
  for (int a = 0; a < j.mouseAxes; ++a) press(kCodeMouseAxis + a);
  for (int a = 0; a < j.joystickAxes; ++a) press(kCodeJoystickAxis + a);
  for (int b = 8; b < 32; ++b)
    if (joystickButton(b)) press(kCodeJoystickButton9 + b - 8);
  if (j.forceOn) {
    int32_t x = 0, y = 0, z = 0;
    _GetJoystickData();
    _GetJoystick_Axis(&x, &y, &z);
    _FF_Autocenter(j.autoCentre, float(x), float(y), 1000.0f, 40.0f);
  }
}

// At sensitivity 100 a mouse motion of 3 reads 1536. A raw joystick value of 0 reads -0x8000 in
// mode 0, 0 in mode 1 and 0x8000 in mode 2; the centre, 0x8000, reads 0, 0x4000 and 0x4000.
int32_t vxAxisReading(int code, int mode) {
  const JoystickState& j = joystick;
  int64_t v = 0;
  if (code >= kCodeMouseAxis && code < kCodeMouseAxis + 3) {
    const int64_t s = int64_t{engineHost.options.sensitivity} * 512 / 100;
    const int32_t motion[3] = {j.dx, j.dy, j.dz};
    v = s * motion[code - kCodeMouseAxis];
    if (mode == 1 || mode == 2) v = std::llabs(v);
  } else if (code >= kCodeJoystickAxis && code < kCodeJoystickAxis + 4) {
    v = int64_t{j.axis[code - kCodeJoystickAxis]} - 0x8000;
    if (mode == 1) v = (v + 0x8000) >> 1;
    if (mode == 2) v = std::llabs(v - 0x8000) >> 1;
  }
  return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX));
}

int32_t vxInputAxis(int code, int mode, int32_t deadZone) {
  int64_t v = vxAxisReading(code, mode);
  // The mouse axes have no dead zone.
  if (!(code >= kCodeMouseAxis && code < kCodeMouseAxis + 3)) {
    // With a dead zone of 10, c is 3276: a value of 10000 becomes 7530, and full deflection
    // becomes 33031, which the clamp cuts to 0x8000.
    const int64_t c = int64_t{deadZone} * 0x8000 / 100;
    if (v > 0) v = v <= c ? 0 : (deadZone + 102) * (v - c) / 100;
    else if (v < 0) v = v >= -c ? 0 : (deadZone + 102) * (v + c) / 100;
  }
  return static_cast<int32_t>(std::clamp<int64_t>(v, -0x8000, 0x8000));
}

int vxMouseRightDown() { return joystick.buttons & 2 ? 1 : 0; }
int vxMouseRightPressed() { return (joystick.buttons & 2) && !(joystick.previousButtons & 2) ? 1 : 0; }
int vxMouseRightReleased() { return !(joystick.buttons & 2) && (joystick.previousButtons & 2) ? 1 : 0; }

void vxPeriodForce(float x) {
  if (joystick.forceOn) _FF_PeriodForce(x * 180.0f, 1.0f, 20.0f, 0.01f);
}

void vxLinearForce(float x) {
  if (joystick.forceOn) _FF_LinearForce(x * 180.0f, 1.5f, 50.0f);
}

void vxTerrainJolt(float pitch, float roll) {
  JoystickState& j = joystick;
  if (!j.forceOn) return;
  // The stored angles are replaced on each call while forces are on, so a jolt follows the change
  // since the last call, not the slope itself.
  const float dp = (pitch - j.lastPitch) * 5.0f, dr = (roll - j.lastRoll) * 5.0f;
  j.lastPitch = pitch;
  j.lastRoll = roll;
  jolt(j.pitchHandle, j.lastPitchDirection, j.lastPitchMagnitude, dp, 180, 0);
  jolt(j.rollHandle, j.lastRollDirection, j.lastRollMagnitude, dr, 90, 270);
}

void vxResetForces() {
  if (!joystick.forceOn) return;
  joystick.pitchHandle = _FF_LinearForce(0, -1.0f, 0);
  joystick.rollHandle = _FF_LinearForce(90, -1.0f, 0);
}
