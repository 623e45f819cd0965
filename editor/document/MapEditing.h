// The map's editing modes as a machine fed by the map window's mouse and key
// events: which tool is chosen, what a click, a drag or a key does to the
// document, and what the window should show (cursor, status texts, rubber
// bands). The window forwards its events here and draws what the state says.
#pragma once

#include <array>
#include <string>

#include "MapView.h"
#include "Paths.h"

namespace scn {

// Cursor numbers of the map window; 0 is the default arrow.
enum MapCursor {
  crDefault = 0,
  crPlaceCG = 1,
  crDefinePath1 = 2,
  crDefinePath2 = 3,
  crDefineArea = 4,
  crSettings1 = 5,
  crDefinePos1 = 6,
  crDefinePos2 = 7,
  crLookAt1 = 8,
  crLookAt2 = 9,
  crMoveNode = 10,
  crSettings2 = 11,
};
constexpr int CursorUnchanged = -1;
constexpr std::array<const char*, 12> CursorResourceNames = {
    "",         "PLACECG",   "DEFINEPATH1", "DEFINEPATH2", "DEFINEAREA", "SETTINGS1",
    "DEFINEPOS1", "DEFINEPOS2", "LOOKAT1",   "LOOKAT2",     "MOVENODE",   "SETTINGS2",
};

// One row of the mode table: the cursor (or unchanged), the status text of
// panel 3 (nullptr unchanged) and whether the selection is reset.
struct MapModeRow {
  int Cursor;
  const char* Status;
  bool Reset;
};
constexpr int MapModeCount = 15;
constexpr std::array<MapModeRow, MapModeCount> MapModeTable = {{
    {crDefault, "", true},                  // 0 nothing
    {crLookAt1, "Look At", true},           // 1
    {crPlaceCG, "Place CombatGroup", false},  // 2
    {crDefineArea, "Define Area", false},   // 3
    {CursorUnchanged, nullptr, false},      // 4 moving a node
    {CursorUnchanged, nullptr, false},      // 5 dragging a unit symbol
    {CursorUnchanged, nullptr, false},      // 6 dragging a group symbol
    {crDefinePath1, "Define Path", true},   // 7
    {crSettings1, nullptr, true},           // 8
    {crDefinePos1, "Define Strongpoint", true},  // 9
    {CursorUnchanged, nullptr, true},       // 10 paint ground
    {CursorUnchanged, nullptr, true},       // 11 select rectangle
    {CursorUnchanged, nullptr, true},       // 12 draw line
    {CursorUnchanged, nullptr, true},       // 13 filled rectangle
    {CursorUnchanged, nullptr, true},       // 14 pick texture
}};
// The palette button a mode presses; nullptr for the drag modes.
const char* ModeButton(int mode, int roadMode);

// Windows virtual-key codes of the keys the map window handles.
enum MapKey {
  VK_LEFT = 0x25,
  VK_UP = 0x26,
  VK_RIGHT = 0x27,
  VK_DOWN = 0x28,
};

// The combat-group tree's selected node: a root, a group under it, a unit
// under that; -1 below the level chosen. Core state, so that the map and the
// group window agree on it.
struct TreeSelection {
  int Root = -1, Group = -1, Unit = -1;
  int Level() const { return Root < 0 ? -1 : Group < 0 ? 0 : Unit < 0 ? 1 : 2; }
};
TreeSelection& CombatGroupTreeSelection();
// Selects the tree node with this absolute index (a TreeNode value).
void SelectTreeNodeByIndex(int treeNode);

// The eight formations' offsets for the unit places 0 to 7 of a group facing
// north: 8 X offsets then 8 Y offsets, in map units.
using FormationTable = std::array<std::array<float, 16>, 8>;
FormationTable& FormationOffsets();
constexpr int UserFormation = 7;

// A road end bent to one of eight directions from its start.
MapPoint BendRoadEnd(MapPoint start, MapPoint end);
// A map position moved to the centre of its cell.
int CellCentre(int m);

// The pointer in the landscape modes (10 to 14) and the right button, which
// the landscape core handles.
enum class LandscapeMouseEvent { Down, Move, Up, Click, RightButton };

// What the machine asks of the window. Every call may be left as it is.
class MapEditorHost {
 public:
  virtual ~MapEditorHost() = default;
  virtual void Redraw() {}
  virtual void CursorChanged(int cursor, bool refresh) {}
  virtual void StatusPanel(int panel, const std::string& text) {}
  virtual void ModeChanged(int mode, int roadMode) {}
  // New scroll positions; the window redraws once.
  virtual void SetScroll(int x, int y) {}
  virtual void SetZoomBar(int position) {}
  virtual void TreeSelectionChanged() {}
  virtual void PlaceCombatGroupDone() {}
  virtual void GermanTestRun() {}
  virtual void SetPaletteTextureMode(int mode) {}
  // Passed on to the landscape core, with the pointer's map position.
  virtual void LandscapeMouse(LandscapeMouseEvent event, int mode, int mapX, int mapY) {}
  virtual void ToggleHeightScanDisplay() {}
  virtual bool ScenarioPageShown() const { return true; }
  // The height-map byte of a cell, -1 without a landscape.
  virtual int HeightAt(int cellX, int cellY) const { return -1; }
  // The settings dialogs the tools open; each returns the dialog's modal
  // result (1 OK, 2 Cancel, 8 remove).
  virtual int EditArea(int area) { return 2; }
  virtual int EditPathSettings(const PathEditState& state) { return 2; }
  virtual int EditNodeWidth(const PathEditState& state) { return 2; }
  virtual void EditCombatGroupSettings(int group) {}
  virtual void EditStrongpoint(int strongpoint) {}
  // A question with OK and Cancel; true for OK.
  virtual bool Confirm(const std::string& text, const std::string& caption) { return false; }
  // The palette's "link nodes" box: a dropped path node may join a near one.
  virtual bool LinkNodesTicked() const { return false; }
};

struct MapEditState {
  int MapMode = 0;
  int SelectedObject = 0;  // 0 none, 1 unit symbol, 2 group, 3 area, 4 node, 5 path, 6 strongpoint
  int Index = -1;
  int HoverSprite = -1, HoverNode = -1;
  int PointerX = 0, PointerY = 0;
  int MouseMapX = -1, MouseMapY = -1;
  bool ButtonHeld = false, ShiftHeld = false;
  int RoadMode = 0;
  int LastPathNode = -1;
  int HoverSectionFrom = -1, HoverSectionTo = -1;  // the path section under the pointer
  MapPoint LineStart, LineEnd;
  bool LineShown = false;  // the rubber-band line of the path tool
  MapPoint AreaCorner[2];
  bool AreaShown = false;  // the rubber-band rectangle of the area tool
  MapPoint StrongpointFirst;
  int Cursor = crDefault;
  std::array<std::string, 5> Status{};
};

class MapEditor {
 public:
  MapEditor(MapTransform& view, DisplayOptions& display, MapEditorHost& host)
      : view_(view), display_(display), host_(host) {}

  MapEditState& State() { return state_; }
  const MapEditState& State() const { return state_; }
  MapSelection Selection() const { return {state_.SelectedObject, state_.Index}; }

  void ChangeMapMode(int mode);
  void MouseMove(int clientX, int clientY);
  void MouseDown(bool rightButton, int clientX, int clientY);
  void MouseUp();
  void Click();
  void KeyDown(int key, bool shift);
  void KeyUp(bool shift) { state_.ShiftHeld = shift; }

  void CentreOnMouse();
  void PlaceSelectedCombatGroup();
  void PlaceCombatGroupFormation(int group);
  void DragUnitSymbol(int x, int y);
  void DragGroupSymbol(int x, int y);

 private:
  void SetCursor(int cursor, bool refresh);
  void Hover();
  void FollowRubberBand(MapPoint pointer);
  void LookAtClick();
  void StrongpointClick();
  void PathClick();
  void SettingsClick();
  void AreaDragDone();
  PathEditState PathState() const;
  void TakePathState(const PathEditState& ps);
  void MoveNode(MapPoint to);
  void Snapshot(const std::string& label);

  MapTransform& view_;
  DisplayOptions& display_;
  MapEditorHost& host_;
  MapEditState state_;
};

}  // namespace scn
