// Mouse and keyboard messages of the host: keys feed the input array; clicks
// and drags go to the menus, the map screen, the MouseTank panel, the message
// window and the 3-D view in that order. Also the target selection.
#pragma once

#include <cstdint>
#include <functional>

struct ScapeActor;

constexpr int kButtonLeft = 8;
constexpr int kButtonRight = 16;
constexpr int32_t kNoDrag = -1000;

struct Rect32 {
  int32_t left, top, right, bottom;
};

// The message window's hit areas, written where the window is drawn.
struct MessageWindowAreas {
  int32_t shown = 0;
  Rect32 upArrow{}, downArrow{}, sizeBar{};
  int32_t upHover = 0, downHover = 0;
  int32_t dragAnchor = kNoDrag;
};
extern MessageWindowAreas messageAreas;

struct PickPoint {
  int32_t x, y, z;
};

struct TargetState {
  ScapeActor* actor = nullptr;
  uint32_t markerColour = 0;
  int32_t markerShape = 0;  // 0 none, 1 a unit
  PickPoint pick[3] = {{0, 0, -1}, {0, 0, -1}, {0, 0, -1}};  // pick[0].z -1: no pick
  PickPoint orderPoint{-1, -1, -1};
};
extern TargetState targetState;
extern int32_t pointerX, pointerY;

// What the clicks reach in modules of their own; empty entries skip their step.
struct MouseServices {
  std::function<bool(int32_t x, int32_t y, int mode)> mapScreenMouse;   // true: handled
  std::function<bool(int32_t x, int32_t y, int mode)> mouseTankMouse;
  // The actor under the pointer (pick mode 0 or 1), writing the picked points.
  std::function<ScapeActor*(int32_t x, int32_t y, int mode, PickPoint points[3])> pickActor;
  std::function<int(ScapeActor* actor)> unitOfActor;  // -1 not a unit
  std::function<PickPoint(ScapeActor* actor)> actorPosition;
  std::function<const char*(ScapeActor* actor)> actorModelName;
  std::function<bool()> radioOperatorOut;
  std::function<void(int key)> chatKey;
  // The editor view's part keys: edit object loaded, and a part's angle change.
  std::function<bool()> editObjectLoaded;
  std::function<void(int part, int angle, int32_t delta)> turnEditPart;
  std::function<void()> toggleEditHatch;
};
extern MouseServices mouseServices;

int vxPointInRect(int32_t x, int32_t y, const Rect32& rect);
void vxSelectTarget(ScapeActor* actor);
void vxClearTarget();
void vxKeyboardInput(int key);
void vxMouseDownInput(int32_t x, int32_t y, int code);
void vxMouseUpInput(int32_t x, int32_t y, int code);
void vxMouseMoveInput(int32_t x, int32_t y, int code);
