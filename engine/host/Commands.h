// The 206 user commands: the key layout that binds inputs to them, the
// frame's key scan, and the executor that runs one command. Menus, the
// MouseTank panel, the map screen and mouse clicks run commands through the
// same executor.
#pragma once

#include "platform/Export.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "CommandNames.h"

struct KeyBinding {
  int32_t command;   // -1: unknown name
  int32_t input;     // 0..306
  int32_t modifier;  // -1: unknown name
};

// The engine globals the commands change. Fixed values are 16.16.
struct CommandState {
  int32_t speedDemand = 0, steering = 0;
  float speedUnit = 1.0f;
  int32_t reverse = 0, automatic = 1, gear = 0;
  int32_t engineOn = 1;
  int32_t turnRate = 65536;
  int32_t mgElevation = 0, mgTraverse = 0, smokeAim = 0;
  int32_t cameraX = 0, cameraY = 0, cameraHeight = 0, cameraPitch = 0;  // the outside camera
  int32_t cameraHeading = 0;  // the outside camera's heading, 0x20000 a turn
  int32_t headLook = 0;        // 0..79, 80 a turn
  int32_t headMoved = 0;
  int32_t repeatStep = 0;      // of the current view direction (kept by the view change)
  int32_t mode1 = 0, mode1Countdown = 0;
  int32_t escapeHold = 0;
  int32_t control = 0, alt = 0;
  int32_t chatTyping = 0, chatMode = 0, chatArmed = 0, chatReturnLatch = 0;
  int32_t collision = 1, debugText = 0, camMove = 0, sightLight = 0, mgScale = 0;
  int32_t captured = 0, restoreCapture = 0;  // mouse-look capture
  int32_t lastSpeedAxis = 0, speedAxisRead = 0;
  int32_t turretReference = 0, turretReferenceRead = 0, turretActive = 0;
  int32_t light[3] = {};
};
extern CommandState commands;

// What the commands reach in modules of their own. Empty entries skip their step.
struct CommandServices {
  std::function<void(float amount)> turnTurret;   // _vxScapeTurmTest
  std::function<void(float amount)> turnGun;      // _vxScapeKannonTest
  std::function<void(float amount)> turnCamera;   // _vxScapeCameraTest
  std::function<void()> switchHatch;              // _vxScapeHatchTest
  std::function<bool()> hatchOpen;
  std::function<bool()> vehicleExists;
  std::function<void()> applySmokeAim;
  std::function<void()> applyMgLimits;
  std::function<void(int scale)> selectRangeScale;  // 0 gun, 1 MG
  std::function<void(int position)> setSmokePosition;
  std::function<void(int zoom)> setSightZoom;
  std::function<void()> stepSightZoom;
  std::function<void(int direction)> stepSightRange;  // -1 lower, +1 raise
  std::function<void(int detail)> setDetail;
  std::function<void()> openMap;
  std::function<void()> closeMap;
  std::function<void(int direction)> scrollMap;  // 0 up, 1 down, 2 left, 3 right
  std::function<void()> markThreat;
  std::function<void()> markEnemy;
  std::function<void(int step)> nextTarget;
  std::function<void()> markCentreTarget;
  std::function<void()> releaseRender;   // _vxReleaseRender
  std::function<void(int unit)> reloadPlayerModel;
  std::function<int(int slot, int step)> adjustGunSlot;  // the slot's new state
  std::function<void()> startChatTyping;
  std::function<void()> centreTurret;     // turret angle 0
  std::function<bool()> analogDeadZone;   // the player's unit reads small analog values as 0
  std::function<int()> gameMode;          // the game-mode byte of the AI's global record
  std::function<void(uint32_t colour)> setSightColour;  // 0x00BBGGRR of the sight overlay
};
extern CommandServices commandServices;

// Bindings and key names (layout.txt, keytable.txt).
extern std::vector<KeyBinding> keyBindings;
extern std::string keyDisplayNames[256];

extern "C" {
void vxLoadKeyLayout(const char* layoutPath, const char* keyTablePath);
int vxFindKeyBinding(const char* commandName, int32_t* command, int32_t* input, int32_t* modifier);
void vxScanKeyboard();
void vxExecuteCommand(int32_t command, int32_t input, uint8_t previous);
// Switches the debug display on or off.
BR_EXPORT void _vxFlipDebugInfo();
}
// The row of a name in a table (upper-cased in place), or -1 with "Keylayout Error" logged.
int vxFindNameIndex(char* name, const NamedValue* table, int count);
// The input code a layout key word binds.
int32_t vxKeyWordCode(const char* word);
// Installs the input group of the host's neighbour table.
void vxInstallCommands();
