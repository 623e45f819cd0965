// The command executor: one action per user command.
#include "Commands.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "EngineExit.h"
#include "EngineHost.h"
#include "GameMessages.h"
#include "HostNeighbours.h"
#include "Joystick.h"
#include "Menus.h"
#include "MouseInput.h"
#include "Sound.h"
#include "ai/core/GlobalRecords.h"
#include "engine/core/AIEntries.h"
#include "engine/core/AIRecordAccess.h"
#include "engine/core/EngineState.h"
#include "platform/Platform.h"
#include "platform/window/Window.h"

// Runs one user command at a time: vxExecuteCommand filters the number, then its switch changes
// shared state, calls a service, sends a coded order to the AI library or asks for another view.
// Key commands and analog axes meet in the same fields, so the speed keys and the speed axis both
// write speedDemand. Some commands run others by calling vxExecuteCommand again, and those pass
// the same filters. Speeds, steering and camera positions are integers with 65536 for one unit.
// The first read of the speed or turret axis only records where it stands, so it acts from a later
// call on.
CommandState commands;
// Callbacks into the rest of the engine. They are reached through call(), so an entry may stay
// empty.
CommandServices commandServices;

namespace {

constexpr int32_t kFix = 65536;

// Calls a service if it is set. An empty one does nothing, or returns a value-initialised result,
// so an unset hatchOpen reads as closed and an unset vehicleExists as no vehicle.
template <class F, class... A>
auto call(const std::function<F>& f, A&&... a) {
  using R = typename std::function<F>::result_type;
  if constexpr (std::is_void_v<R>) {
    if (f) f(std::forward<A>(a)...);
  } else {
    return f ? f(std::forward<A>(a)...) : R{};
  }
}

// Rounds to the nearest step, halves away from zero, so plus and minus steps cancel exactly:
// 0.0625 gives 4096 and -0.0625 gives -4096. The value must stay within about 32767 either way to
// fit the 32-bit result.
int32_t fix(double v) { return static_cast<int32_t>(std::lround(v * kFix)); }
bool realism(int n) { return engineScenario.realismSettings[n] != 0; }
int view() { return engineHost.currentView.view; }
bool knockedOut() { return bridge.knockedOutView != 0; }
// Views 0 to 4, 8 and 14 to 19 count as inside, and there the outside camera must not be moved or
// turned. Views 6 and 7 are not in this set, so code that treats them alike has to name them
// itself.
bool insideView(int v) { return (v >= 0 && v <= 4) || v == 8 || (v >= 14 && v <= 19); }

// Looks the entry up by name for each order. If the AI library does not provide it, the order is
// dropped without a message.
void ai(int code) {
  using AICommand = void (*)(int);
  if (auto f = vxAIFunction<AICommand>("_AICommand")) f(code);
}
// An order given with the order target put aside for it.
void aiWithTargetSaved(int code) {
  vxSaveOrderTarget();
  ai(code);
  vxRestoreOrderTarget();
}
// With realism setting 7 on, the order target is saved before the shot and restored after it, so
// firing leaves the standing order target as it was.
void fireOrder(int code) { realism(7) ? aiWithTargetSaved(code) : ai(code); }

void changeView(int direction, int viewType, int mode) {
  vxNeighbour(hostNeighbours.scene.changeView, direction, viewType, mode);
}

// Setting 46 forbids the outside view even with an open hatch or setting 44. A refusal also sends
// message 832, so call this only when the player has really asked for such a view.
bool outsideViewAllowed() {
  if ((call(commandServices.hatchOpen) || realism(44)) && !realism(46)) return true;
  vxSendGameMessage(832);
  return false;
}

// Speed adds up from call to call while steering is replaced, so a speed step also straightens the
// steering, and a steering step leaves the speed alone. Both arguments zero is the stop command
// and clears the demand.
void tankStep(double ds, double dd) {
  commands.speedDemand += fix(ds);
  commands.steering = fix(dd);
  if (ds == 0 && dd == 0) commands.speedDemand = 0;
}

// The turn for this frame: the fixed-point rate becomes a float and is scaled by the frame factor,
// so that turning speed does not depend on the frame rate.
float turnAmount() { return float(commands.turnRate) / kFix * engineHost.frameFactor; }

// Call this after each change to mgTraverse or mgElevation, since the callers add their steps
// without checking a range. Without a vehicle the new values stay stored and no limits are
// applied.
void mgChanged() {
  if (call(commandServices.vehicleExists)) call(commandServices.applyMgLimits);
}

// Writes the leave settings first, because the guarded exit may not come back. A null skip leaves
// the Skip entry as it was, and without a menu ini path nothing is written. The cursor is shown
// and freed before the renderer is released.
void exitGame(const char* leavesOk, const char* skip) {
  if (!engineHost.menuIni.empty()) {
    plat::iniWriteString("MenuSystem", "Leaves_Ok", leavesOk, engineHost.menuIni.c_str());
    if (skip) plat::iniWriteString("MenuSystem", "Skip", skip, engineHost.menuIni.c_str());
  }
  plat::showCursor(true);
  plat::clipCursor(nullptr);
  call(commandServices.releaseRender);
  // When the exit is not armed the function simply returns, and the caller goes on running.
  if (vxExitArmed == 1) vxGuardedExit(0);
}

// The axis of the input that runs an analog command.
int32_t axisOf(int32_t input, int mode) { return vxInputAxis(input, mode, engineHost.options.deadCenter); }

// Decides whether the look axis counts now. Views 8 and 14 read it at once. Elsewhere mode 0 needs
// the right mouse button held, mode 1 needs the captured cursor, and other modes read it freely.
bool lookAxisRead(int v) {
  if (v == 8 || v == 14) return true;
  const int mode = engineHost.options.mouseViewMode;
  if (mode == 1 && !commands.captured) return false;
  return vxMouseRightDown() || mode != 0;
}

void moveHead(int32_t w) {
  if (w == 0) return;
  // The divisor shrinks as frames get longer: factor 1 gives 1024, factor 2 gives 512. The floor
  // of 1e-6 prevents a division by zero and keeps the quotient within 32 bits.
  const int32_t divisor = std::max<int32_t>(1, int32_t(std::lround(1024.0 / std::max(engineHost.frameFactor, 1e-6f))));
  // The extra 1 makes small input move the head too: 500 / 1024 is 0, so the step is 1. An input
  // of 16384 gives 16 + 1 = 17.
  const int32_t step = w / divisor + (w > 0 ? 1 : -1);
  // The head position runs round a circle of 80 steps. The remainder can be negative in C++, hence
  // the added 80: position 5 with step -17 gives -12, which becomes 68.
  int32_t p = ((commands.headLook + step) % 80 + 80) % 80;
  // Positions 21 to 59 are barred, and the head stops at the edge it came from. From 15 a step of
  // 17 reaches 32 and is held at 20; from 65 a step of -17 reaches 48 and is held at 60.
  if (p > 20 && p < 60) p = step > 0 ? 20 : 60;
  commands.headLook = p;
  commands.headMoved = 1;
  commands.repeatStep = 0;
}

// Takes its value from the pan keys while pan[2] is set, otherwise from the axis, and inverts
// either one by the option. The view then decides what turns: turret, machine gun, outside camera
// or the head. With no source the value stays 0.
void horizontalLook(int32_t input) {
  int32_t v = 0;
  if (engineHost.pan[2]) {
    v = engineHost.pan[0] == 1 ? -engineHost.options.panValue : engineHost.pan[0] == 2 ? engineHost.options.panValue : 0;
  } else if (lookAxisRead(view())) {
    v = axisOf(input, 0);
  }
  if (engineHost.options.invertX) v = -v;
  const int vt = view();
  const float amount = turnAmount() * float(v) / 32768.0f;
  if (vt == 8) {
    call(commandServices.turnTurret, amount);
  } else if (vt == 14) {
    commands.mgTraverse += fix(amount);
    mgChanged();
  } else if ((vt >= 5 && vt <= 7) || (vt >= 10 && vt <= 13) || (vt >= 15 && vt <= 19)) {
    call(commandServices.turnCamera, float(v) * 0.5f * engineHost.frameFactor * 5.0f / 32768.0f);
  } else {
    moveHead(-v);
  }
}

// The vertical partner of horizontalLook, with the axis sign reversed. It moves the gun, the
// machine gun or the camera pitch; in the remaining views a strong push switches the view instead.
void verticalLook(int32_t input) {
  int32_t v = 0;
  if (engineHost.pan[2]) {
    v = engineHost.pan[1] == 1 ? engineHost.options.panValue : engineHost.pan[1] == 2 ? -engineHost.options.panValue : 0;
  } else if (lookAxisRead(view())) {
    v = -axisOf(input, 0);
  }
  if (engineHost.options.invertY) v = -v;
  const int vt = view();
  const float amount = turnAmount() * float(v) / 32768.0f;
  if (vt == 8) {
    call(commandServices.turnGun, amount);
  } else if (vt == 14) {
    commands.mgElevation += fix(amount);
    mgChanged();
  } else if ((vt >= 5 && vt <= 7) || (vt >= 10 && vt <= 13) || (vt >= 15 && vt <= 19)) {
    // From view 15 on the pitch follows the current deflection instead of adding up, so it returns
    // to level when the input does.
    if (vt >= 15) commands.cameraPitch = 0;
    commands.cameraPitch += fix(double(v) * 0.25 / 32768.0);
    // Keeps the pitch between -0.35 and 0.15 of a unit; view 6 may go down only to about -0.005.
    // At full deflection the step is 16384, so it is cut to 9830.
    commands.cameraPitch = std::clamp(commands.cameraPitch, vt == 6 ? -327 : -22937, 9830);
  } else if (std::abs(v) > 4096 && commands.repeatStep == 0) {
    // Rounds the head position to the nearest quarter of the circle: 20 gives 30 / 20 = 1, the
    // left view, and 75 gives 85 / 20 = 4, which wraps to 0, the front.
    const int q = ((commands.headLook + 10) / 20) % 4;
    if (q == 0) changeView(0, vt, 0);
    if (q == 1) vxExecuteCommand(UC_VIEW_LEFT, 0, 0);
    if (q == 2) vxExecuteCommand(UC_VIEW_BACK, 0, 0);
  }
}

void analogSpeed(int32_t input) {
  const int32_t a = axisOf(input, 2);
  // The first read only stores the lever position. Otherwise a lever resting away from zero would
  // set a speed before anyone touched it.
  if (!commands.speedAxisRead) {
    commands.speedAxisRead = 1;
    commands.lastSpeedAxis = a;
    return;
  }
  // An unmoved lever writes nothing, so a demand set by the keys stays in force until the lever
  // moves.
  if (a == commands.lastSpeedAxis) return;
  // Half deflection, 16384, with a speedUnit of 1 gives 0.5 * 9 = 4.5 units, stored as 294912.
  // This replaces the demand and does not add to it.
  int32_t demand = fix(double(a) / 32768.0 * commands.speedUnit * 9.0);
  if (commands.automatic && commands.reverse) demand = -demand;
  commands.speedDemand = demand;
  commands.lastSpeedAxis = a;
}

bool analogDeadZone() { return call(commandServices.analogDeadZone); }

void analogTurret(int32_t input) {
  const int32_t a = axisOf(input, 0);
  if (!commands.turretReferenceRead) {
    commands.turretReferenceRead = 1;
    commands.turretReference = a;
    return;
  }
  if (!commands.turretActive) {
    // The turret axis stays idle until it has moved more than 8192 from its first reading: with a
    // reference of 1000, 9192 is ignored and 9193 wakes it. After that turretActive stays set and
    // the plain axis value is used, not the distance from the reference.
    if (std::abs(a - commands.turretReference) <= 0x2000) return;
    commands.turretActive = 1;
  }
  if (analogDeadZone() && std::abs(a) <= 16384) return;
  call(commandServices.turnTurret, turnAmount() * float(a) / 32768.0f);
}

void cameraMove(double distance) {
  if (insideView(view())) return;
  // A full circle is 0x20000, so a heading of 32768 is a quarter turn: the sine is 1 and a move of
  // 8 adds 524288 to x alone.
  const double angle = double(commands.cameraHeading) * 2 * M_PI / 0x20000;
  const int32_t x = commands.cameraX + fix(distance * std::sin(angle));
  const int32_t y = commands.cameraY + fix(distance * std::cos(angle));
  const int32_t limit = 320 * kFix;
  // A move that would pass 320 units on either axis is refused as a whole, so the camera does not
  // slide along the border.
  if (std::abs(x) > limit || std::abs(y) > limit) return;
  commands.cameraX = x;
  commands.cameraY = y;
}

void speedSteps(int32_t command) {
  switch (command) {
    case UC_SPEED_UP: return tankStep(-1.0, 0);
    case UC_SPEED_DOWN: return tankStep(1.0, 0);
    case UC_SPEED_UP_SMALL: return tankStep(-0.125, 0);
    case UC_SPEED_DOWN_SMALL: return tankStep(0.125, 0);
    case UC_DIR_LEFT: return tankStep(0, -0.0625);
    case UC_DIR_RIGHT: return tankStep(0, 0.0625);
    case UC_DIR_LEFT_SMALL: return tankStep(0, -1.0 / 128);
    case UC_DIR_RIGHT_SMALL: return tankStep(0, 1.0 / 128);
    default: return;
  }
}

// Picks the gun slot from the view: 1 in view 14, and in view 8 slot 2 or 0 depending on whether
// the machine gun scale is selected. Other views have no slot and are left alone.
void adjust(int step) {
  int slot = -1;
  if (view() == 14) slot = 1;
  if (view() == 8) slot = commands.mgScale ? 2 : 0;
  if (slot < 0) return;
  const int state = call(commandServices.adjustGunSlot, slot, step);
  using SendLog = int (*)(int, const char*, ...);
  if (auto log = vxAIFunction<SendLog>("_SendLogMessage")) log(15, step > 0 ? "Up: %d %d " : "Down: %d %d ", slot, state);
}

void closeMapScreen() {
  messageWindow.redraw = 1;
  // Undoes what UC_MAP did: the cursor is captured again only if opening the map had released it.
  if (commands.restoreCapture) {
    commands.restoreCapture = 0;
    commands.captured = 1;
    plat::showCursor(false);
  }
  call(commandServices.closeMap);
}

// The commands still obeyed while the map is open. A new command that must work there has to be
// added here, or vxExecuteCommand drops it.
constexpr int32_t kMapWhitelist[] = {UC_MAP,      UC_MAP_UP, UC_MAP_DOWN,  UC_MAP_LEFT,     UC_MAP_RIGHT,
                                     UC_MAP_EXIT, UC_A_SPEED, UC_A_DIR,    UC_A_TURM,       UC_A_KANNON,
                                     UC_A_CAMERA, UC_A_CAMERADIST, UC_SAVE_SCREEN};

}  // namespace

extern "C" void _vxFlipDebugInfo() {
  // The AI library's copy of the flag has no field in its global record yet.
  commands.debugText = !commands.debugText;
}

extern "C" void vxExecuteCommand(int32_t command, int32_t input, uint8_t previous) {
  if (command < 1 || command >= kCommandCount) return;
  // A command whose table value is 0 is dropped when bit 0x80 of previous is set; the others may
  // repeat. Internal calls that pass 0 for previous therefore get through.
  if (kCommandNames[size_t(command)].value == 0 && (previous & 0x80)) return;
  if (vxNeighbour(hostNeighbours.mapScreen.isOpen) &&
      std::find(std::begin(kMapWhitelist), std::end(kMapWhitelist), command) == std::end(kMapWhitelist))
    return;
  CommandState& c = commands;
  const int vt = view();
  switch (command) {
    case UC_STOP: return tankStep(0, 0);
    case UC_SPEED_UP: case UC_SPEED_DOWN: case UC_SPEED_UP_SMALL: case UC_SPEED_DOWN_SMALL:
    case UC_DIR_LEFT: case UC_DIR_RIGHT: case UC_DIR_LEFT_SMALL: case UC_DIR_RIGHT_SMALL:
      return speedSteps(command);
    case UC_SMOKE_LEFT: case UC_SMOKE_RIGHT:
      c.smokeAim += command == UC_SMOKE_LEFT ? -4096 : 4096;
      // The new aim is kept even without a vehicle; only applying it needs one.
      if (call(commandServices.vehicleExists)) call(commandServices.applySmokeAim);
      return;
    case UC_SMOKE_HATCH:
      if (knockedOut()) return;
      if (vxUnitSmokeLauncher(vxPlayerUnit) == 1 || vxUnitSmokeLauncher(vxPlayerUnit) == 2) {
        ai(12);
        aiWithTargetSaved(10);
      }
      return;
    case UC_MG1_LEFT: c.mgTraverse -= 256; return mgChanged();
    case UC_MG1_RIGHT: c.mgTraverse += 256; return mgChanged();
    case UC_MG1_UP: c.mgElevation += 64; return mgChanged();
    case UC_MG1_DOWN: c.mgElevation -= 64; return mgChanged();
    case UC_MG1_SHOOT:
      if (knockedOut()) return;
      fireOrder(43);
      c.mgScale = 1;
      return call(commandServices.selectRangeScale, 1);
    case UC_TURM_LEFT: case UC_TURM_RIGHT:
      // In view 14 the turret keys move the machine gun instead. Passing previous on means the
      // repeat filter is applied again, now with the table value of the machine gun command.
      if (vt == 14) return vxExecuteCommand(command == UC_TURM_LEFT ? UC_MG1_LEFT : UC_MG1_RIGHT, input, previous);
      return call(commandServices.turnTurret, command == UC_TURM_LEFT ? -turnAmount() : turnAmount());
    case UC_TURM_LEFT_SMALL: return call(commandServices.turnTurret, -1.0f / 8192);
    case UC_TURM_RIGHT_SMALL: return call(commandServices.turnTurret, 1.0f / 8192);
    case UC_KANNON_UP: case UC_KANNON_DOWN:
      if (vt == 14) return vxExecuteCommand(command == UC_KANNON_UP ? UC_MG1_UP : UC_MG1_DOWN, input, previous);
      return call(commandServices.turnGun, command == UC_KANNON_UP ? turnAmount() : -turnAmount());
    case UC_KANNON_UP_SMALL: return call(commandServices.turnGun, 1.0f / 8192);
    case UC_KANNON_DOWN_SMALL: return call(commandServices.turnGun, -1.0f / 8192);
    case UC_KANNON_SHOOT:
      if (knockedOut()) return;
      fireOrder(34);
      c.mgScale = 0;
      return call(commandServices.selectRangeScale, 0);
    case UC_CAMERA_LEFT: case UC_CAMERA_RIGHT: case UC_CAMERA_SIDE:
      if (insideView(vt)) return;
      return call(commandServices.turnCamera, command == UC_CAMERA_LEFT ? -0.0625f : command == UC_CAMERA_RIGHT ? 0.0625f : 1.0f);
    case UC_SMOKE_POS1: case UC_SMOKE_POS2: case UC_SMOKE_POS3: case UC_SMOKE_POS4: case UC_SMOKE_POS5: case UC_SMOKE_POS6:
      if (knockedOut() || !call(commandServices.vehicleExists)) return;
      return call(commandServices.setSmokePosition, command - UC_SMOKE_POS1);
    case UC_HATCH_SWITCH: return call(commandServices.switchHatch);
    case UC_VIEW_MODE1: case UC_VIEW_MODE2: case UC_VIEW_MODE3: case UC_VIEW_MODE4:
      // Four commands share three detail levels, so the third and the fourth both give 2.
      return call(commandServices.setDetail, std::min(command - UC_VIEW_MODE1, 2));
    case UC_DEBUG_SWITCH: return _vxFlipDebugInfo();
    case UC_COLLISION_SWITCH: c.collision = !c.collision; return;
    case UC_AI_SWITCH: engineHost.aiSwitch = !engineHost.aiSwitch; return;
    case UC_PARTICEL_SWITCH: engineHost.particleSwitch = !engineHost.particleSwitch; return;
    case UC_SAVE_SCREEN: vxSaveScreenshot("stst"); return;
    case UC_CVIEW_FRONT: return cameraMove(8.0);
    case UC_CVIEW_BACK: return cameraMove(-8.0);
    case UC_CVIEW_LEFT: case UC_CVIEW_RIGHT: case UC_CVIEW_UP: case UC_CVIEW_DOWN: return;
    case UC_CVIEW_TOP:
      if (insideView(vt) || vt == 6 || vt == 7) c.cameraHeight = 0;
      else c.cameraHeight = std::min(c.cameraHeight + 4 * kFix, 0);
      return;
    case UC_CVIEW_BUTTON:
      if (insideView(vt) || vt == 6 || vt == 7) c.cameraHeight = 0;
      else c.cameraHeight = std::max(c.cameraHeight - 4 * kFix, -128 * kFix);
      return;
    case UC_PVIEW_COMMANDER:
      if (knockedOut()) return;
      if (call(commandServices.hatchOpen)) {
        call(commandServices.setSightZoom, 0);
        return changeView(0, 6, 1);
      }
      return changeView(0, 0, 1);
    case UC_PVIEW_LOADER: if (!knockedOut()) changeView(0, 1, 1); return;
    case UC_PVIEW_GUNNER: case UC_PVIEW_GUNNEROP:
      if (knockedOut()) return;
      vxMarkAimChanged();
      vxClearTarget();
      changeView(0, 2, 1);
      // Reads the view afresh, because vt was taken before the change just above and would name
      // the old view.
      if (command == UC_PVIEW_GUNNEROP) changeView(0, view(), 0);
      return;
    case UC_PVIEW_DRIVER: case UC_DRIVER_DIRECT: if (!knockedOut()) changeView(0, 3, 1); return;
    case UC_PVIEW_RADIOOP: if (!knockedOut()) changeView(0, 4, 1); return;
    case UC_PVIEW_EXTERN: if (outsideViewAllowed()) changeView(0, 5, 2); return;
    case UC_VIEW_LEFT: return changeView(1, vt, 0);
    case UC_VIEW_RIGHT: return changeView(2, vt, 0);
    case UC_VIEW_FRONT: return changeView(0, vt, 0);
    case UC_VIEW_BACK: return changeView(3, vt, 0);
    case UC_VIEW_EXTRNLEFT: case UC_VIEW_EXTRNRIGHT: case UC_VIEW_EXTRNFRONT: case UC_VIEW_EXTRNBACK: {
      // Direction codes in the order left, right, front, back, the same codes the plain view
      // commands use. The table depends on the four enumerators staying in sequence.
      constexpr int d[] = {1, 2, 0, 3};
      if (outsideViewAllowed()) changeView(d[command - UC_VIEW_EXTRNLEFT], 5, 2);
      return;
    }
    case UC_VIEW_EXTRNLEFTFRONT: case UC_VIEW_EXTRNLEFTBACK: case UC_VIEW_EXTRNRIGHTFRONT: case UC_VIEW_EXTRNRIGHTBACK: {
      constexpr int d[] = {5, 7, 4, 6};
      if (outsideViewAllowed()) changeView(d[command - UC_VIEW_EXTRNLEFTFRONT], 5, 2);
      return;
    }
    case UC_VIEW_EXTRNTURM: if (outsideViewAllowed()) changeView(0, 9, 2); return;
    case UC_A_SPEED: return analogSpeed(input);
    // Adds to the steering, where the key steps replace it. Full deflection adds 0.0625, or 4096.
    case UC_A_DIR: c.steering += fix(double(axisOf(input, 0)) * 0.0625 / 32768.0); return;
    case UC_A_TURM: return analogTurret(input);
    case UC_A_KANNON: {
      const int32_t a = axisOf(input, 0);
      if (analogDeadZone() && std::abs(a) <= 16384) return;
      return call(commandServices.turnGun, turnAmount() * float(a) / 32768.0f);
    }
    case UC_A_CAMERA: return horizontalLook(input);
    case UC_A_CAMERADIST: return verticalLook(input);
    case UC_ENGINE_SWITCH: {
      c.engineOn = !c.engineOn;
      // The sound state mirrors the switch and has to change with it.
      soundState.engineRunning = c.engineOn;
      const bool german = vxPlayerSide() == 0;
      if (c.engineOn) {
        soundState.engineStartTime = _Timing[TIM_MISSION_TIME] + 2000;
        vxPlayReport(german ? 36 : 38);
      } else {
        vxPlayReport(german ? 35 : 37);
      }
      return;
    }
    case UC_GEAR_UP: ++c.gear; return;
    case UC_GEAR_DOWN: --c.gear; return;
    case UC_SWITCH_AUTOMATIC:
      c.automatic = !c.automatic;
      // Leaving automatic drops reverse, but the sign of the present speedDemand is not touched.
      if (!c.automatic) c.reverse = 0;
      return;
    case UC_KEYMODE_1: c.mode1 = 1, c.mode1Countdown = 2; return;
    case UC_FORMATION_LINE: case UC_FORMATION_ECHOLEFT: case UC_FORMATION_ECHORIGHT: case UC_FORMATION_COLUMN:
      // The AI codes follow from the enumerator's distance to the first of its group, so the line
      // formation sends 1 and the column 4. The wingman, attack, group and loader commands below
      // work the same way, and reordering their enumerators would send other orders.
      return ai(1 + command - UC_FORMATION_LINE);
    case UC_SELECTWM1: case UC_SELECTWM2: case UC_SELECTWM3: case UC_SELECTWM4: case UC_SELECTWM5:
      return ai(5 + command - UC_SELECTWM1);
    case UC_CEASEFIRE: case UC_FIREATWILL: case UC_HELPPLAYER: case UC_DEFENDUNIT: case UC_DEFENDPLATOON:
    case UC_ATTACKUNIT: case UC_ATTACKPLATOON: case UC_IGNOREUNIT: case UC_IGNOREPLATOON:
      return ai(13 + command - UC_CEASEFIRE);
    case UC_STOREWMG1: case UC_STOREWMG2: case UC_STOREWMG3: case UC_SELECTWMG1: case UC_SELECTWMG2: case UC_SELECTWMG3:
      return ai(22 + command - UC_STOREWMG1);
    case UC_SELECTCONVOI: return ai(9);
    case UC_MARKTHREAT: return call(commandServices.markThreat);
    case UC_MARKTARGET: return call(commandServices.markEnemy);
    case UC_NEXTTARGET: return call(commandServices.nextTarget, 1);
    case UC_PREVIOUSTARGET: return call(commandServices.nextTarget, -1);
    case UC_MARKCENTERTARGET: return call(commandServices.markCentreTarget);
    case UC_GOTOLOCATION: case UC_WINGMENWAIT: case UC_WINGMENCONTINUE: return ai(29 + command - UC_GOTOLOCATION);
    case UC_BINOCULAR:
      if (!call(commandServices.hatchOpen) || knockedOut()) return;
      call(commandServices.setSightZoom, 1);
      return changeView(0, 7, 1);
    case UC_SWITCH_MSGWIN: messageWindow.enabled = !messageWindow.enabled, messageWindow.redraw = 1; return;
    case UC_SCROLL_UP_MSGWIN: ++messageWindow.scroll, messageWindow.redraw = 1; return;
    case UC_SCROLL_DOWN_MSGWIN:
      if (messageWindow.scroll > 0) --messageWindow.scroll;
      messageWindow.redraw = 1;
      return;
    case UC_SIZE_UP_MSGWIN:
      // Heights change in steps of 32. From 160 the window still grows to 192 and then stops; from
      // 64 it still shrinks to 32.
      if (messageWindow.height < 161) messageWindow.height += 32;
      messageWindow.redraw = 1;
      return;
    case UC_SIZE_DOWN_MSGWIN:
      if (messageWindow.height > 63) messageWindow.height -= 32;
      messageWindow.redraw = 1;
      return;
    case UC_LOADER_LOADAP: case UC_LOADER_LOADHE: case UC_LOADER_LOADAP_SP: case UC_LOADER_LOADHE_SP: case UC_LOADER_LOADSMOKE:
      ai(37 + command - UC_LOADER_LOADAP);
      c.mgScale = 0;
      return call(commandServices.selectRangeScale, 0);
    case UC_GUNNER_MODE: return ai(36);
    case UC_RADIOOP_SHOOT: if (!knockedOut()) ai(33); return;
    case UC_RADIOOP_FIREATWILL: return ai(32);
    case UC_LOADER_INFO: return vxReportAmmo();
    case UC_ZOOM_GUNNER: if (vxPlayerSide() == 0) call(commandServices.stepSightZoom); return;
    case UC_SCOPE_LEFT: if (vxPlayerSide() == 0) call(commandServices.stepSightRange, -1); return;
    case UC_SCOPE_RIGHT: if (vxPlayerSide() == 0) call(commandServices.stepSightRange, 1); return;
    case UC_SCOPE_MG: c.mgScale = 1; return call(commandServices.selectRangeScale, 1);
    case UC_MAP:
      if (vxGetMenuState() == 1) return;
      // A captured cursor must be released for the map. restoreCapture remembers this, so that
      // closeMapScreen can take it back.
      if (c.captured) {
        plat::showCursor(true);
        plat::clipCursor(nullptr);
        c.captured = 0;
        c.restoreCapture = 1;
      }
      return call(commandServices.openMap);
    case UC_LIGHT_X_SMALL: case UC_LIGHT_X_BIG: case UC_LIGHT_Y_SMALL: case UC_LIGHT_Y_BIG: case UC_LIGHT_Z_SMALL: case UC_LIGHT_Z_BIG: {
      // The commands come in small and big pairs per axis: UC_LIGHT_Y_BIG is 3 places on, so 3 / 2
      // picks axis 1 and the odd remainder adds 6553.
      const int axis = (command - UC_LIGHT_X_SMALL) / 2;
      c.light[axis] += (command - UC_LIGHT_X_SMALL) % 2 ? 0x1999 : -0x1999;
      return;
    }
    case UC_PVIEW_EXTERNW1: case UC_PVIEW_EXTERNW2: case UC_PVIEW_EXTERNW3: case UC_PVIEW_EXTERNW4:
      return changeView(0, 10 + command - UC_PVIEW_EXTERNW1, 2);
    case UC_SWITCH_CAMMOVE: c.camMove = !c.camMove; return;
    case UC_MG2_SHOOT:
      if (knockedOut()) return;
      fireOrder(35);
      c.mgScale = 1;
      return call(commandServices.selectRangeScale, 1);
    case UC_WIRE_SWITCH: engineProcess.displayModeFlags ^= 1; return;
    case UC_GUNNER_DIRECT: case UC_MG_DIRECT:
      if (knockedOut()) return;
      call(commandServices.setSightZoom, 1);
      return changeView(0, command == UC_GUNNER_DIRECT ? 8 : 14, 1);
    case UC_KANNON_CENTER: call(commandServices.centreTurret); return vxMarkAimChanged();
    case UC_SPEEDSWITCH: if (!vxIsNetworkGame()) ai(45); return;
    case UC_BOXES_SWITCH: engineProcess.displayModeFlags ^= 2; return;
    case UC_ATTACKUNITSTAY: return ai(46);
    case UC_FIREATWILLSTAY: return ai(47);
    case UC_MAP_UP: case UC_MAP_DOWN: case UC_MAP_LEFT: case UC_MAP_RIGHT:
      return call(commandServices.scrollMap, command - UC_MAP_UP);
    case UC_MAP_EXIT: if (vxNeighbour(hostNeighbours.mapScreen.isOpen)) closeMapScreen(); return;
    case UC_CHAT_SWITCH:
      // The latch refuses another switch while it is set, so one key press cannot turn chat on and
      // off again.
      if (!vxIsNetworkGame() || c.chatReturnLatch) return;
      c.chatMode = !c.chatMode;
      if (c.chatMode) messageWindow.enabled = 1, messageWindow.redraw = 1;
      c.chatReturnLatch = 1;
      return;
    case UC_POPUP: return vxOpenGameMenu(0);
    case UC_SWITCH_DRAG:
      if (engineHost.options.mouseViewMode != 1 || vt == 8 || vt == 14) return;
      c.captured = !c.captured;
      plat::showCursor(!c.captured);
      if (c.captured) {
        const int cx = engineHost.screenWidth / 2, cy = engineHost.screenHeight / 2;
        // The cursor is held within one pixel of the centre: on an 800 by 600 screen the box runs
        // from 399, 299 to 401, 301.
        const plat::CursorRect centre{cx - 1, cy - 1, cx + 1, cy + 1};
        plat::clipCursor(&centre);
        plat::setCursorPos(cx, cy);
      } else {
        plat::clipCursor(nullptr);
      }
      return;
    case UC_SELECT_ALLW:
      // All five are selected first and the result is sent once.
      for (int w = 1; w <= 5; ++w) vxSelectWingman(w);
      return vxSendWingmanSelection();
    case UC_EXIT_GAME: return engineHost.selfTest ? exitGame("0", nullptr) : exitGame("1", "YES");
    case UC_EXIT_TOTAL: return exitGame("0", nullptr);
    case UC_POPUP_EXIT:
      if (menuSystem.missionEndCountdown == 1) return;
      vxUpdateCursorCapture();
      return vxSetMenuState(0);
    case UC_REPLAY_GAME: return exitGame("1", "NO");
    case UC_FORMATIONWIDTHP: return ai(48);
    case UC_FORMATIONWIDTHM: return ai(49);
    case UC_RESTART: return call(commandServices.reloadPlayerModel, vxPlayerUnit);
    case UC_UNSELECT: return vxClearTarget();
    case UC_SWITCH_MTANK: engineHost.mouseTankSwitch = !engineHost.mouseTankSwitch; return;
    case UC_FORMATION_DIAMOND: case UC_FORMATION_WEDGE: case UC_FORMATION_INVWEDGE:
      return ai(50 + command - UC_FORMATION_DIAMOND);
    // Unlike UC_KANNON_SHOOT, this saves the order target whatever realism setting 7 says.
    case UC_KANNON_DIRECT: return aiWithTargetSaved(34);
    case UC_PAUSED:
      if (vxIsNetworkGame()) return;
      engineHost.paused = !engineHost.paused;
      if (engineHost.paused) vxSendGameMessage(485);
      return;
    case UC_MORTAR_HE:
      // This round needs launcher type 1, while UC_MORTAR_SM accepts any type but 0.
      if (vxUnitSmokeLauncher(vxPlayerUnit) != 1) return;
      ai(11);
      return aiWithTargetSaved(10);
    case UC_MORTAR_SM:
      if (vxUnitSmokeLauncher(vxPlayerUnit) == 0) return;
      ai(12);
      return aiWithTargetSaved(10);
    case UC_ADJUST_UP: return adjust(1);
    case UC_ADJUST_DOWN: return adjust(-1);
    case UC_PAN_L: case UC_PAN_R: case UC_PAN_T: case UC_PAN_D: case UC_PAN_LT: case UC_PAN_LD: case UC_PAN_RT: case UC_PAN_RD: {
      //                     L  R  T  D  LT LD RT RD
      constexpr int px[] = {1, 2, 0, 0, 1, 1, 2, 2};
      constexpr int py[] = {0, 0, 1, 2, 1, 2, 1, 2};
      const int k = command - UC_PAN_L;
      engineHost.pan[2] = 1;
      // A zero in the table leaves the other axis as it was and does not run it. UC_PAN_LT has 1
      // and 1, so it sets both and runs both look commands, which find their value in pan instead
      // of the input.
      if (px[k]) engineHost.pan[0] = px[k];
      if (py[k]) engineHost.pan[1] = py[k];
      if (px[k]) vxExecuteCommand(UC_A_CAMERA, 0, 0);
      if (py[k]) vxExecuteCommand(UC_A_CAMERADIST, 0, 0);
      return;
    }
    case UC_REVERSE:
      c.reverse = !c.reverse;
      // Turning the sign round keeps the same speed in the other direction at once, without
      // waiting for the lever to move.
      c.speedDemand = -c.speedDemand;
      return;
    case UC_LIGHT_SCOPES:
      c.sightLight = !c.sightLight;
      return call(commandServices.setSightColour, c.sightLight ? 0x00FFFFu : 0u);
    default: return;
  }
}
