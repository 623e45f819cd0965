/*
 * Turns the float steps and switches of the vehicle commands into 16.16 fixed-point values in
 * commands and vxPlayerControls, or into a toggled hatch bit in the player's unit record. Speed,
 * steering and aim are stored whether or not a vehicle is bound; the hatch, the MG limits and the
 * smoke position need one. The installer at the end offers some of these functions, and two
 * vehicle queries, to commandServices.
 */
#include "PlayerVehicle.h"

#include <cmath>
#include <cstdio>

#include "PhysicsTable.h"
#include "engine/core/AIRecordAccess.h"
#include "engine/core/EngineState.h"
#include "engine/host/Commands.h"
#include "engine/host/EngineHost.h"
#include "engine/host/GameMessages.h"
#include "engine/host/HostNeighbours.h"
#include "engine/host/Impacts.h"
#include "engine/host/Views.h"
#include "engine/scape/ScapeNeighbours.h"

namespace {

constexpr int kHatchClosedMessage = 830, kHatchOpenedMessage = 831;
constexpr uint8_t kHatchWish = 2;  // bit 1: the crew's hatch; bit 0 the AI's

// Rounds to the nearest 1/65536: 1.5 becomes 98304, and a step smaller than half a unit becomes 0.
int32_t fix(float v) { return static_cast<int32_t>(std::lround(static_cast<double>(v) * 65536.0)); }

// Brings a heading into 0..0x1FFFF, a full turn being 0x20000. The C++ remainder keeps the sign,
// so -0x4000 needs the extra turn to become 0x1C000.
int32_t wrapTurn(int32_t a) {
  a %= 0x20000;
  return a < 0 ? a + 0x20000 : a;
}

void debugValue(const char* format, float value) {
  char text[48];
  std::snprintf(text, sizeof text, format, static_cast<double>(value));
  vxNeighbour(scapeNeighbours.debugText, 320, 0, text);
}

}  // namespace

void* vxPlayerVehicle() { return bridge.playerVehicle; }

int vxPlayerHatchOpen() {
  TUnit* u = vxUnitRecord(vxPlayerUnit);
  return u && (u->Hatch & kHatchWish) ? 1 : 0;
}

extern "C" {

// Speed steps add up over the calls while steering is replaced by each one. A call with both at
// zero drops the whole accumulated speed demand.
void _vxScapeTankTest(float speedStep, float steer) {
  commands.speedDemand += fix(speedStep);
  commands.steering = fix(steer);
  if (speedStep == 0.0f && steer == 0.0f) commands.speedDemand = 0;
}

void _vxScapeTankSpeed(float speed) { commands.speedDemand = fix(speed); }

void _vxScapeTurmTest(float step) {
  const int32_t d = fix(step);
  // A step that rounds to zero leaves the target alone, so no aim change is marked.
  if (!d) return;
  vxPlayerControls.turretTarget += d;
  debugValue("Turm: %f ", step);
  vxMarkAimChanged();
}

void _vxScapeKannonTest(float step) {
  const int32_t d = fix(step);
  if (!d) return;
  vxPlayerControls.gunTarget += d;
  debugValue("Kannone: %f ", step);
  vxMarkAimChanged();
}

void _vxScapeCameraTest(float step) {
  // The look-out views' arcs belong to the crew positions, which hold the heading within them.
  commands.cameraHeading = wrapTurn(commands.cameraHeading + fix(step));
}

void _vxScapeHatchTest() {
  TUnit* u = vxUnitRecord(vxPlayerUnit);
  if (!vxPlayerVehicle() || !u) return;
  if (u->Hatch & kHatchWish) {
    vxSendGameMessage(kHatchClosedMessage);
    // Only bit 1 changes and the AI's bit 0 survives: a value of 3 becomes 1 here, and 3 again on
    // opening.
    u->Hatch = static_cast<uint8_t>(u->Hatch & ~kHatchWish);
    // Leaving the outside views is the view change's, once the hatch is shut.
  } else {
    vxSendGameMessage(kHatchOpenedMessage);
    u->Hatch = static_cast<uint8_t>(u->Hatch | kHatchWish);
    if (engineScenario.viewType == 0) vxChangeView(0, 6, 1);
  }
}

void _vxScapeMGTest(float elevationStep, float traverseStep) {
  commands.mgElevation += fix(elevationStep);
  commands.mgTraverse += fix(traverseStep);
  // The two totals are kept even without a vehicle; only the limit service depends on one.
  if (vxPlayerVehicle()) vxNeighbour(commandServices.applyMgLimits);
}

void _vxScapeShootMGTest() {}

void _vxScapeSmokeTest(int32_t position) {
  if (!vxPlayerVehicle()) return;
  vxSelectWeapon(vxPlayerUnit, 4);
  vxNeighbour(commandServices.setSmokePosition, static_cast<int>(position));
}

void _vxScapeSmokeMTest(float step) {
  commands.smokeAim += fix(step);
  vxNeighbour(commandServices.applySmokeAim);
}

void _vxScapeCollisionTest() { commands.collision = !commands.collision; }

}  // extern "C"

// Fills empty entries only. Called from vxInstallSimulation it runs last, when turnCamera and
// hatchOpen are already taken, so there the earlier functions stay in force.
void vxInstallPlayerVehicleCommands() {
  CommandServices& c = commandServices;
  if (!c.turnTurret) c.turnTurret = _vxScapeTurmTest;
  if (!c.turnGun) c.turnGun = _vxScapeKannonTest;
  if (!c.turnCamera) c.turnCamera = _vxScapeCameraTest;
  if (!c.switchHatch) c.switchHatch = _vxScapeHatchTest;
  if (!c.hatchOpen) c.hatchOpen = [] { return vxPlayerHatchOpen() != 0; };
  if (!c.vehicleExists) c.vehicleExists = [] { return vxPlayerVehicle() != nullptr; };
}
