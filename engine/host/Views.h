// The player's views and crew positions: the view type, the view globals the
// camera placement and the cockpit read, the one operation that changes view,
// the sight magnification (which sizes the view array) and the cursor capture
// of the sights.
#pragma once

#include <cstdint>
#include <functional>

#include "platform/Platform.h"

struct ScapeActor;
struct FixMatrix;

constexpr int kViewTypes = 20;

struct ViewGlobals {
  int32_t requested[3] = {0, 0, 0};  // head position, view type, mode of the last change
  int32_t headPosition = 0, variant = 0, headPathIndex = 0, headPathMode = 0, snap = 0;
  int32_t headingOffset = 0;  // 0x20000 a turn
  int32_t turnOffset[2] = {}, mouseLook[2] = {}, distanceOffset = 0;
  int32_t sightZoom = 0;
  int32_t cursorShown = 1, captureRequested = 0, captured = 1;
  int32_t headMoveSlot = -1;
};
extern ViewGlobals viewGlobals;

// What a change of view asks of the vehicle, the cockpit, the AI and the
// platform; tests fill it with recorders.
struct ViewNeighbours {
  std::function<int32_t()> turretHeading;  // the player's, 0x20000 a turn
  std::function<void()> resetVehicleControls;
  std::function<ScapeActor*()> vehicleActor;
  std::function<ScapeActor*()> cockpitActor;
  std::function<void(int32_t slot)> selectCockpitSlot;
  std::function<int32_t()> currentCockpitSlot;
  std::function<int32_t(int32_t slot, int32_t position, int32_t variant)> startHeadMove;
  std::function<void(int32_t viewClass)> setPlayerViewClass;
  std::function<void()> clearTargets;  // wingmen 1..5 deselected, no target
  std::function<void()> markAimChanged;
  std::function<int32_t()> playerSide;
  std::function<void(int32_t size, int32_t zoom, float wide, float middle, float far)> resize;
  // The platform cursor: show or hide, clip (null: none) and move.
  std::function<void(bool show)> showCursor;
  std::function<void(const int32_t* rect)> clipCursor;
  std::function<void(int32_t x, int32_t y)> moveCursor;
  // The landscape's viewer transform once the camera has been placed (null before).
  std::function<const FixMatrix*()> viewerMatrix;
};
extern ViewNeighbours viewNeighbours;
// The platform cursor and the resize of the engine itself.
void vxInstallViewDefaults();

int32_t vxOutsideViewClass(int32_t view);
int32_t vxIsInsideView();
int32_t vxIsOutsideView();
int32_t vxViewCockpitSlot(int32_t view);  // -1 none
// The capture rectangle: the screen centre's pixel.
void vxSetCaptureRect(int32_t width, int32_t height);
// The view-array size and factors of a detail level (0..2) and sight zoom (0..2).
int32_t vxSightViewArraySize(int32_t detail, int32_t zoom);

extern "C" {
void vxChangeView(int32_t position, int32_t view, int32_t mode);
void vxSetSightZoom(int32_t level);
void vxToggleSightZoom();
void vxCaptureCursorForView();
void vxCaptureCursor();
void vxReleaseCursorForView();
void vxReleaseCursor();
void vxHatchViewSwitch();
BR_EXPORT void _vxScapeResizeTest(int32_t width, int32_t height, int32_t zoom, float wide, float middle, float far);
}
// The view state of a new engine: view type 5, requested (0, 0, 0).
void vxResetViews();
