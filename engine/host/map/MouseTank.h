// The MouseTank: a small top-down wire drawing of the player's tank over the
// 3-D view. Its objects are named after hot spots; clicking one changes the
// view or runs a command, dragging the turret or hull symbol aims or steers,
// and the drawing itself can be moved and resized. Position and scale are
// kept in [MOUSETANK] of the game INI.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "ai/core/VectorDisplayRecords.h"
#include "engine/render/FixedMath.h"

struct Viewport;
struct ModelImage;
struct ModelObject;
struct Surface;

constexpr int kMouseTankRows = 44;
constexpr int kMouseTankMaxLines = 600;
// The panel's position and scale limits.
constexpr int32_t kMouseTankMinScale = 0x8000;
constexpr int32_t kMouseTankMaxScale = 0x30000;
constexpr int32_t kMouseTankScaleStep = 0x4000;

enum MouseTankDrag : int32_t {
  kMouseTankNoDrag = -1,
  kMouseTankTurretDrag = 1,
  kMouseTankHullDrag = 2,
  kMouseTankMoveDrag = 3,
  kMouseTankResizeDrag = 4,
};

using MouseTankHandler = void (*)(int32_t x, int32_t y, int32_t mode);

struct MouseTankRow {
  const char* name;
  MouseTankHandler handler;  // null: none
  int32_t object;            // -1 until bound to the model object of that name
};
// 44 rows and the end row with an empty name.
extern MouseTankRow mouseTankRows[kMouseTankRows + 1];

struct MouseTankLine {
  int32_t x1, y1, x2, y2;
  uint32_t colour;
};

// Position in 1/1024 screen pixel, scale 16.16.
extern int32_t mouseTankPosX, mouseTankPosY, mouseTankScale;
extern int32_t mouseTankDrag;
extern int32_t hullSlider;
extern MouseTankLine mouseTankLines[kMouseTankMaxLines];
extern int32_t mouseTankLineCount;

struct MouseTankState {
  ModelImage* model = nullptr;
  FixMatrix* matrices = nullptr;  // one per model object
  uint32_t* colours = nullptr;    // one per model object
  int32_t highlightedRow = -1;
  int32_t lastX = 0, lastY = 0;
  int32_t moveAnchorX = 0, moveAnchorY = 0;
  int32_t resizeAnchorX = 0, resizeAnchorY = 0;
  int32_t box[4] = {2048, 2048, -2048, -2048};  // min x, min y, max x, max y of the last collection
  FixMatrix base{};
  // The line drawer's target: the main viewport's surface, bound again when
  // the viewport is replaced.
  VECTORDISPLAY* target = nullptr;
  const Surface* boundSurface = nullptr;
  int32_t screenWidth = 0, screenHeight = 0;
  // Objects reached in the current walk of the tree: each is taken once, so
  // a child list that loops back or shares a child cannot run away.
  std::vector<uint8_t> visited;
};
extern MouseTankState mouseTank;

// What the panel reaches outside the host: tests put recorders here. The
// defaults are the host's own operations.
struct MouseTankServices {
  std::function<void(int32_t command)> executeCommand;           // vxExecuteCommand(command, 0, 0)
  std::function<bool(int32_t k)> wingmanExists;                  // wingman k has a vehicle
  std::function<bool(int32_t k)> wingmanSelected;                // selected for orders
  std::function<int32_t(int32_t k)> platoonPanelInfo;            // state 0..4 of platoon member k
  std::function<void(float throttle, float steer)> tankControl;  // the host's steering export
  std::function<void(int32_t x, int32_t y, const char* text)> debugText;
  std::function<std::string()> gameIni;                          // path of the game INI
};
extern MouseTankServices mouseTankServices;
void vxInstallMouseTankDefaults();

extern "C" {
void vxInitMouseTank(Viewport* viewport, const char* fileName);
void vxFreeMouseTank();
void vxLoadMouseTankPos();
void vxSaveMouseTankPos();
void vxDrawMouseTank(Viewport* viewport);
int vxMouseTankMouse(int32_t x, int32_t y, int32_t mode);
void vxMouseTankSetAngles(int32_t row, Angle ax, Angle ay, Angle az);
void vxMouseTankSetColour(int32_t row, uint32_t colour);
}

// The steps of the frame and the pointer, open for tests.
void vxMouseTankBaseMatrix();
void vxMouseTankCollect(int32_t object, int32_t offsetX, int32_t offsetY, const FixMatrix* parent);
// The screen point of a model vertex (x, y in 16.16 model units).
void vxMouseTankProject(Fixed vx, Fixed vy, int32_t offsetX, int32_t offsetY, const FixMatrix* m, int32_t* sx,
                        int32_t* sy);
// The object hit at (x, y): deepest wins; -1 none.
int32_t vxMouseTankHitTest(int32_t x, int32_t y);
// The row whose object is this one, -1 none.
int32_t vxMouseTankDispatch(int32_t object);
// The row of the current view's highlight, -1 none.
int32_t vxMouseTankViewRow(int32_t viewType, Angle headingOffset);
// Binds the line target to a viewport's surface (again when it changed).
void vxMouseTankBindTarget(Viewport* viewport);

struct MapScreenNeighbours;
// The panel's entries of the host's map-screen group.
void vxAddMouseTankEntries(MapScreenNeighbours& group);
// Puts the panel and the recon reports in place: their defaults, the panel's
// entries of the map-screen group and the pointer route to the panel.
void vxInstallMouseTank();
