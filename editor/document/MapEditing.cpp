// The map's editing modes: mouse and key events to document changes.
#include "MapEditing.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "Areas.h"
#include "DocumentEdit.h"
#include "Paths.h"

namespace scn {

namespace {

TScenarioDocument& Doc() { return ScenarioDocument; }

// These range checks come before the casts to size_t, where a "none" value of -1 would turn into a
// huge index.
bool NodeInTable(int n) { return n >= 0 && n < MaxNodes; }
bool SpriteInTable(int s) { return s >= 0 && s < MaxMapSprites; }

constexpr int kPlacedGroupImage = 7;

int Sign(int v) { return v > 0 ? 1 : v < 0 ? -1 : 0; }

// The tree node of a group slot; nullptr when the tree does not hold it.
TreeGroupNode* GroupNodeOf(int group, int* rootOut = nullptr, int* indexOut = nullptr) {
  // The pointer returned leads into the tree's own group list, so do not keep it over a change to
  // that list. When the group is not found, rootOut and indexOut stay untouched.
  for (int r = 0; r < CombatGroupTree::RootCount; ++r) {
    auto& groups = Doc().Tree.GetNationalityNode(r).Groups;
    for (size_t g = 0; g < groups.size(); ++g)
      if (groups[g].Slot == group) {
        if (rootOut) *rootOut = r;
        if (indexOut) *indexOut = static_cast<int>(g);
        return &groups[g];
      }
  }
  return nullptr;
}

void MoveSymbol(int sprite, int x, int y) {
  // A full sprite list gives -1 as the symbol's index. It is dropped here, so callers may move the
  // result of GroupSymbol or UnitSymbol without testing it.
  if (!SpriteInTable(sprite)) return;
  MapSprite& s = Doc().MapSprites[static_cast<size_t>(sprite)];
  s.X = x;
  s.Y = y;
}

// The group's symbol when it still is one; otherwise a new one (or -1 when
// the list is full).
int GroupSymbol(int group, const TScnCombatGroup& g, int symbol) {
  if (SpriteInTable(g.SpriteIndex)) {
    const MapSprite& s = Doc().MapSprites[static_cast<size_t>(g.SpriteIndex)];
    // The stored index counts only if that sprite is in use, is a group symbol and refers back to
    // this group. A slot that now belongs to something else fails the test.
    if (s.Used && s.IsGroup && s.Ref == group) return g.SpriteIndex;
  }
  // A group's picture is taken one SymbolHeight below the unit picture of the same symbol index;
  // compare UnitSymbol, which uses SymbolTop as it is.
  return AddSprite(g.PositionX, g.PositionY, SymbolLeft(symbol), SymbolTop(symbol) + SymbolHeight,
                   SymbolWidth, SymbolHeight, group, true);
}

int UnitSymbol(int unit, const TUnits& u) {
  if (SpriteInTable(u.SpriteIndex)) {
    const MapSprite& s = Doc().MapSprites[static_cast<size_t>(u.SpriteIndex)];
    // IsGroup has to be tested as well as Ref, because a unit and a group can have the same slot
    // number.
    if (s.Used && !s.IsGroup && s.Ref == unit) return u.SpriteIndex;
  }
  return AddSprite(u.PositionX, u.PositionY, SymbolLeft(u.SymbolIndex), SymbolTop(u.SymbolIndex),
                   SymbolWidth, SymbolHeight, unit, false);
}

}  // namespace

// ---------------------------------------------------------------- shared state and helpers

TreeSelection& CombatGroupTreeSelection() {
  // One selection for the whole program, handed out by reference: what SelectTreeNodeByIndex
  // writes here is what PlaceSelectedCombatGroup later reads.
  static TreeSelection selection;
  return selection;
}

// Turns a flat tree index into root, group and unit by walking the tree until AbsoluteIndex
// matches. Levels below the match are set to -1, so a group gives {r, g, -1}. An index that
// matches nothing clears the selection.
void SelectTreeNodeByIndex(int treeNode) {
  const auto& tree = Doc().Tree;
  TreeSelection& sel = CombatGroupTreeSelection();
  for (int r = 0; r < CombatGroupTree::RootCount; ++r) {
    const auto& groups = tree.GetNationalityNode(r).Groups;
    if (tree.AbsoluteIndex(r) == treeNode) {
      sel = {r, -1, -1};
      return;
    }
    for (int g = 0; g < static_cast<int>(groups.size()); ++g) {
      if (tree.AbsoluteIndex(r, g) == treeNode) {
        sel = {r, g, -1};
        return;
      }
      for (int u = 0; u < static_cast<int>(groups[g].Units.size()); ++u)
        if (tree.AbsoluteIndex(r, g, u) == treeNode) {
          sel = {r, g, u};
          return;
        }
    }
  }
  sel = {};
}

// Shared by reference. PlaceCombatGroupFormation reads each formation's row as eight x offsets
// followed by eight y offsets.
FormationTable& FormationOffsets() {
  static FormationTable table{};
  return table;
}

const char* ModeButton(int mode, int roadMode) {
  static constexpr const char* kButtons[MapModeCount] = {
      "btNothing",   "btLookAt",      "btPlaceCG",  "btDefineArea", nullptr,
      nullptr,       nullptr,         nullptr,      "btSettings",   "btPreDefPos",
      "btPaintGround", "btSelectArea", "btDrawLine", "btFilledRect", "btPickTexture"};
  // Mode 7 serves both paths and roads, so its table entry is empty and roadMode picks the button.
  // Modes 4 to 6 have no button because they last only as long as a drag.
  if (mode == 7) return roadMode ? "btDefineRoad" : "btDefinePath";
  return mode >= 0 && mode < MapModeCount ? kButtons[mode] : nullptr;
}

// Integer division drops the place within the 16-unit cell: 37 gives 2 * 16 + 8 = 40. A value
// already at a centre stays put, so applying this twice does no harm.
int CellCentre(int m) { return (m / 16) * 16 + 8; }

// Keeps the longer axis and makes the section either straight or diagonal. From (8, 8) to (120,
// 40) the ratio is 112 / 32 = 3.5, above 3, so the end becomes (120, 8). To (104, 40) the ratio is
// exactly 3, so y moves by the full 96 and the end is (104, 104).
MapPoint BendRoadEnd(MapPoint start, MapPoint end) {
  int dx = end.x - start.x, dy = end.y - start.y;
  if (std::abs(dx) >= std::abs(dy)) {
    // The zero test must stand first, as it keeps the division from running with dy at 0.
    if (dy == 0 || std::abs(static_cast<double>(dx) / dy) > 3)
      end.y = start.y;
    else
      end.y = start.y + Sign(dy) * std::abs(dx);
  } else {
    if (dx == 0 || std::abs(static_cast<double>(dy) / dx) > 3)
      end.x = start.x;
    else
      end.x = start.x + Sign(dx) * std::abs(dy);
  }
  return end;
}

// ---------------------------------------------------------------- modes

void MapEditor::SetCursor(int cursor, bool refresh) {
  if (cursor == CursorUnchanged) return;
  state_.Cursor = cursor;
  host_.CursorChanged(cursor, refresh);
}

void MapEditor::ChangeMapMode(int mode) {
  if (mode < 0 || mode >= MapModeCount) return;
  // Modes 4 to 6 are the drags that MouseDown starts. They skip this block, so the Index and
  // SelectedObject set for the drag, the cursor and the status text all survive the change of
  // mode.
  if (mode < 4 || mode > 6) {
    const MapModeRow& row = MapModeTable[static_cast<size_t>(mode)];
    host_.ModeChanged(mode, state_.RoadMode);
    if (row.Cursor != CursorUnchanged && row.Cursor != state_.Cursor) SetCursor(row.Cursor, true);
    if (row.Status) {
      state_.Status[3] = row.Status;
      host_.StatusPanel(3, row.Status);
    }
    // Index -1 together with SelectedObject 0 is the "nothing picked" state that the click
    // handlers test for.
    if (row.Reset) {
      state_.SelectedObject = 0;
      state_.Index = -1;
    }
    state_.LineShown = state_.AreaShown = false;
  }
  state_.MapMode = mode;
  host_.Redraw();
}

// Called after the document has already been changed. The edit given to ApplyEdit alters nothing
// itself; it carries the label and tells the map and group listeners.
void MapEditor::Snapshot(const std::string& label) {
  ApplyEdit(label, [](TScenarioDocument&) {
    NotifyDocument(DocumentEvent::MapChanged);
    NotifyDocument(DocumentEvent::GroupsChanged);
  });
}

void MapEditor::CentreOnMouse() {
  // MouseMove sets both coordinates to -1 together when the pointer is off the map, so testing X
  // is enough.
  if (state_.MouseMapX == -1) return;
  // Scrolling counts in cells of 16 map units, and the 4 puts the clicked cell a little inside the
  // view. Map x 200 lies in cell 12 and gives 8; near the edge the result can be negative, as x 20
  // gives -3.
  host_.SetScroll(static_cast<int>(std::trunc(state_.MouseMapX / 16.0)) - 4,
                  static_cast<int>(std::trunc(state_.MouseMapY / 16.0)) - 4);
}

// ---------------------------------------------------------------- mouse move

void MapEditor::MouseMove(int clientX, int clientY) {
  auto& doc = Doc();
  state_.PointerX = clientX;
  state_.PointerY = clientY;
  MapPoint m = view_.ClientToMap(clientX, clientY);
  // Until a landscape size is set, the view's own size in cells marks the limits of the map.
  int lw = view_.LandscapeW ? view_.LandscapeW : view_.W;
  int lh = view_.LandscapeH ? view_.LandscapeH : view_.H;
  bool inside = m.x >= 0 && m.x < 16 * lw && m.y >= 0 && m.y < 16 * lh;
  state_.MouseMapX = inside ? m.x : -1;
  state_.MouseMapY = inside ? m.y : -1;
  if (inside) {
    state_.Status[0] = StatusX(m.x, display_.Meter);
    state_.Status[1] = StatusY(m.y, display_.Meter);
    host_.StatusPanel(0, state_.Status[0]);
    host_.StatusPanel(1, state_.Status[1]);
    int height = host_.HeightAt(m.x / 16, m.y / 16);
    if (height >= 0) {
      // Integer arithmetic drops the fraction: a height of 9 gives 90 / 8, shown as 11m.
      state_.Status[2] = "H: " + std::to_string(height * 10 / 8) + "m";
      host_.StatusPanel(2, state_.Status[2]);
    }
  }

  if (state_.ButtonHeld) {
    switch (state_.MapMode) {
      // Only the second corner follows the pointer; the first stays where MouseDown put it.
      case 3:
        state_.AreaCorner[1] = m;
        break;
      case 4:
        MoveNode(m);
        host_.Redraw();
        break;
      case 5:
        DragUnitSymbol(m.x, m.y);
        NotifyDocument(DocumentEvent::MapChanged);
        host_.Redraw();
        break;
      case 6:
        DragGroupSymbol(m.x, m.y);
        NotifyDocument(DocumentEvent::MapChanged);
        host_.Redraw();
        break;
      default:
        if (state_.MapMode >= 10 && state_.MapMode <= 13)
          host_.LandscapeMouse(LandscapeMouseEvent::Move, state_.MapMode, m.x, m.y);
        break;
    }
  } else {
    Hover();
  }
  // Index is -1 until the first click has made a path, so there is no line before then. This runs
  // whether or not the button is held, since path points are set by clicks and not by dragging.
  if (state_.MapMode == 7 && state_.Index != -1) FollowRubberBand(m);
  (void)doc;
}

// Finds the symbol and node under the pointer, then lets the mode decide what they mean.
// MouseDown, SettingsClick and LookAtClick use these results without searching again.
void MapEditor::Hover() {
  auto& doc = Doc();
  state_.HoverSprite = SpriteAtXY(view_, display_, state_.PointerX, state_.PointerY);
  state_.HoverNode = GetNodeAtXY(view_, state_.PointerX, state_.PointerY);
  switch (state_.MapMode) {
    // The tests run from the weakest claim to the strongest, each overwriting the one before:
    // area, path section, node, then symbol. Their order therefore decides what a click opens
    // where objects overlap.
    case 8: {
      state_.SelectedObject = 0;
      state_.Index = -1;
      int cursor = crSettings1;
      int area = GetAreaOfNode(state_.HoverNode);
      if (area >= 0) {
        state_.SelectedObject = 3;
        state_.Index = area;
        state_.Status[4] = "Area:" + std::to_string(area);
        host_.StatusPanel(4, state_.Status[4]);
        cursor = crSettings2;
      }
      MapPoint m = view_.ClientToMap(state_.PointerX, state_.PointerY);
      int from, to;
      int path = GetPathSectionAt(m.x, m.y, from, to);
      // The section is kept because PathState passes it on to the path dialogs.
      state_.HoverSectionFrom = from;
      state_.HoverSectionTo = to;
      if (path >= 0) {
        state_.SelectedObject = 5;
        state_.Index = path;
        state_.Status[4] = "Path:" + std::to_string(path) + " 1:" + std::to_string(from) +
                           " 2:" + std::to_string(to);
        host_.StatusPanel(4, state_.Status[4]);
        cursor = crSettings2;
      }
      if (NodeInTable(state_.HoverNode)) {
        int kind = doc.Nodes[static_cast<size_t>(state_.HoverNode)].BelongsTo;
        // These are the kinds SettingsClick can open: 1 and 7 lead to the node width, 3 and 4 to a
        // strongpoint. Other kinds leave the area or path found above selected.
        if (kind == 1 || kind == 3 || kind == 4 || kind == 7) {
          state_.SelectedObject = 4;
          state_.Index = state_.HoverNode;
          state_.Status[4] = "Node:" + std::to_string(state_.HoverNode);
          host_.StatusPanel(4, state_.Status[4]);
          cursor = crSettings2;
        }
      }
      if (SpriteInTable(state_.HoverSprite)) {
        const MapSprite& s = doc.MapSprites[static_cast<size_t>(state_.HoverSprite)];
        // A unit's symbol stands for its combat group, so hovering over either kind leads to the
        // group's settings. A reference outside the unit table gives -1 and selects nothing.
        int group = s.IsGroup ? s.Ref
                    : (s.Ref >= 0 && s.Ref < MaxSceneUnits) ? doc.Units[static_cast<size_t>(s.Ref)].CombatGroup
                                                            : -1;
        if (group >= 0) {
          state_.SelectedObject = 2;
          // Here Index is the combat group slot, as SettingsClick expects. In the drag started by
          // MouseDown, SelectedObject 2 goes with a sprite index instead.
          state_.Index = group;
          cursor = crSettings2;
        }
      }
      SetCursor(cursor, false);
      break;
    }
    case 7:
      // Only while a path is being drawn: the second cursor shows that the pointer is over an
      // existing path or road node.
      if (state_.SelectedObject == 5) {
        int cursor = crDefinePath1;
        if (NodeInTable(state_.HoverNode)) {
          int kind = doc.Nodes[static_cast<size_t>(state_.HoverNode)].BelongsTo;
          if (kind == 1 || kind == 7) cursor = crDefinePath2;
        }
        // Compared first so that the host is not called on each mouse move.
        if (cursor != state_.Cursor) SetCursor(cursor, true);
      }
      break;
    case 0: {
      int cursor = (state_.HoverSprite != -1 || state_.HoverNode != -1) ? crMoveNode : crDefault;
      if (cursor != state_.Cursor) SetCursor(cursor, true);
      break;
    }
    default:
      // Mode 11's cursor follows the landscape selection (landscape core).
      break;
  }
}

// Works out where the next path point would go. PathClick places its node at LineEnd, so the point
// lands where the line was shown and not at the raw pointer position.
void MapEditor::FollowRubberBand(MapPoint pointer) {
  MapPoint end = pointer;
  if (state_.RoadMode) {
    // Centring comes before bending. With both ends at cell centres their distance is a multiple
    // of 16, so the bent end is at a cell centre too.
    end = {CellCentre(end.x), CellCentre(end.y)};
    end = BendRoadEnd(state_.LineStart, end);
  }
  state_.LineEnd = end;
  state_.LineShown = true;
  host_.Redraw();
}

void MapEditor::MoveNode(MapPoint to) {
  auto& doc = Doc();
  if (!NodeInTable(state_.Index)) return;
  TScnNode& node = doc.Nodes[static_cast<size_t>(state_.Index)];
  node.X = to.x;
  node.Y = to.y;
  // Road nodes stay at cell centres, as they do when PathClick creates them.
  if (node.BelongsTo == 7) {
    node.X = CellCentre(node.X);
    node.Y = CellCentre(node.Y);
  }
  // Kind 6 is the node a combat group looks at. The formation takes its bearing from that node, so
  // moving it turns the whole group.
  if (node.BelongsTo == 6) {
    int group = GetCombatGroup(state_.Index);
    if (group >= 0) PlaceCombatGroupFormation(group);
  }
  // The chains follow the node's new place at once, not one move late.
  if (node.BelongsTo == 2) MergeAreas();
  NotifyDocument(DocumentEvent::MapChanged);
}

// ---------------------------------------------------------------- mouse down, up, click

void MapEditor::MouseDown(bool rightButton, int clientX, int clientY) {
  auto& doc = Doc();
  if (rightButton) {
    // Outside the landscape there is no cell to pick.
    if (state_.MouseMapX != -1)
      host_.LandscapeMouse(LandscapeMouseEvent::RightButton, state_.MapMode, state_.MouseMapX, state_.MouseMapY);
    return;
  }
  switch (state_.MapMode) {
    case 0:
      if (SpriteInTable(state_.HoverSprite)) {
        const MapSprite& s = doc.MapSprites[static_cast<size_t>(state_.HoverSprite)];
        state_.ButtonHeld = true;
        // For symbol drags Index holds the sprite index, not the unit or group slot;
        // DragUnitSymbol and DragGroupSymbol get the slot from the sprite's Ref.
        state_.Index = state_.HoverSprite;
        int treeNode = -1;
        if (s.IsGroup) {
          state_.SelectedObject = 2;
          ChangeMapMode(6);
          if (s.Ref >= 0 && s.Ref < MaxCombatGroups)
            treeNode = doc.CombatGroups[static_cast<size_t>(s.Ref)].TreeNode;
        } else {
          state_.SelectedObject = 1;
          ChangeMapMode(5);
          if (s.Ref >= 0 && s.Ref < MaxSceneUnits) treeNode = doc.Units[static_cast<size_t>(s.Ref)].TreeNode;
        }
        // The tree follows the map, so the dragged unit or group is also the selected one there.
        if (treeNode >= 0) {
          SelectTreeNodeByIndex(treeNode);
          host_.TreeSelectionChanged();
        }
        host_.Redraw();
        doc.ScenarioChanged = true;
      } else if (state_.HoverNode != -1) {
        doc.ScenarioChanged = true;
        ChangeMapMode(4);
        state_.ButtonHeld = true;
        state_.SelectedObject = 4;
        state_.Index = state_.HoverNode;
      }
      break;
    case 3: {
      state_.SelectedObject = 3;
      // The slot is not checked here. AreaDragDone tests its range before it is used.
      state_.Index = GetFreeArea();
      MapPoint m = view_.ClientToMap(clientX, clientY);
      // Both corners start at the same point, so a press without movement gives an empty rectangle
      // and not one reaching back to an earlier drag.
      state_.AreaCorner[0] = state_.AreaCorner[1] = m;
      state_.AreaShown = true;
      state_.ButtonHeld = true;
      break;
    }
    default:
      if (state_.MapMode >= 10 && state_.MapMode <= 13) {
        state_.ButtonHeld = true;
        const MapPoint m = view_.ClientToMap(clientX, clientY);
        host_.LandscapeMouse(LandscapeMouseEvent::Down, state_.MapMode, m.x, m.y);
      }
      break;
  }
}

// Ends a drag. The button is released in the state before anything else, so later mouse moves go
// to Hover even when Shift stops the rest.
void MapEditor::MouseUp() {
  state_.ButtonHeld = false;
  if (state_.ShiftHeld) return;
  switch (state_.MapMode) {
    case 3:
      AreaDragDone();
      break;
    case 4:
      // Linking happens before the snapshot, so the move and the link are recorded under one
      // label.
      if (NodeInTable(state_.Index) && host_.LinkNodesTicked()) {
        int kind = Doc().Nodes[static_cast<size_t>(state_.Index)].BelongsTo;
        if (kind == 1 || kind == 7)
          LinkNodes(state_.Index, [this](const std::string& text, const std::string& caption) {
            return host_.Confirm(text, caption);
          });
      }
      Snapshot("Move node");
      ChangeMapMode(0);
      break;
    case 5:
    case 6:
      // The label is chosen by MapMode, so the snapshot has to come before the change back to mode
      // 0.
      Snapshot(state_.MapMode == 5 ? "Move unit" : "Move combat group");
      ChangeMapMode(0);
      break;
    default:
      if (state_.MapMode >= 10 && state_.MapMode <= 13)
        host_.LandscapeMouse(LandscapeMouseEvent::Up, state_.MapMode, state_.MouseMapX, state_.MouseMapY);
      break;
  }
}

// With Shift held a click centres the map in any mode; otherwise the current tool handles it.
void MapEditor::Click() {
  if (state_.ShiftHeld) {
    CentreOnMouse();
    return;
  }
  switch (state_.MapMode) {
    case 0:
      CentreOnMouse();
      break;
    case 1:
      LookAtClick();
      break;
    case 2:
      // The whole placement runs inside one edit, so the group, its units and their symbols change
      // under a single label.
      ApplyEdit("Place combat group", [&](TScenarioDocument& doc) {
        PlaceSelectedCombatGroup();
        doc.ScenarioChanged = true;
      });
      ChangeMapMode(0);
      break;
    case 7:
      PathClick();
      break;
    case 8:
      SettingsClick();
      break;
    case 9:
      StrongpointClick();
      break;
    default:
      if (state_.MapMode == 14 && state_.MouseMapX != -1)
        host_.LandscapeMouse(LandscapeMouseEvent::Click, 14, state_.MouseMapX, state_.MouseMapY);
      break;
  }
}

// The path functions work on this copy. CreatePathNode may change it, so each such call is
// followed by TakePathState. The hover section is not copied back, because it belongs to Hover.
PathEditState MapEditor::PathState() const {
  PathEditState ps;
  ps.Index = state_.Index;
  ps.RoadMode = state_.RoadMode;
  ps.LastPathNode = state_.LastPathNode;
  ps.HoverSectionFrom = state_.HoverSectionFrom;
  ps.HoverSectionTo = state_.HoverSectionTo;
  return ps;
}

void MapEditor::TakePathState(const PathEditState& ps) {
  state_.Index = ps.Index;
  state_.RoadMode = ps.RoadMode;
  state_.LastPathNode = ps.LastPathNode;
}

// Finishes the rectangle drawn in mode 3. Nodes are made only when the dialog returns 1; any other
// answer leaves the area without new ones.
void MapEditor::AreaDragDone() {
  state_.AreaShown = false;
  int area = state_.Index;
  if (area >= 0 && area < MaxAreas) {
    state_.SelectedObject = 3;
    if (host_.EditArea(area) == 1) {
      const MapPoint& a = state_.AreaCorner[0];
      const MapPoint& b = state_.AreaCorner[1];
      // The corners go in as they were dragged, so the second may lie above or left of the first.
      if (!CreateAreaNodes(area, a.x, a.y, b.x, b.y)) RemoveArea(area);  // no nodes left
    }
  }
  MergeAreas();
  NotifyDocument(DocumentEvent::MapChanged);
  // Going back into mode 3 keeps the tool ready for another area.
  ChangeMapMode(3);
  Snapshot("Define area");
  host_.Redraw();
}

// The first click, with SelectedObject 0, creates the path record and its first node. Each later
// click adds a node at the end of the shown line, until CreatePathNode reports that the path is
// finished.
void MapEditor::PathClick() {
  auto& doc = Doc();
  bool finished = false;
  if (state_.SelectedObject == 0) {
    int path = GetFreePath();
    if (path < 0) return;  // the table is full: the tool makes nothing
    state_.SelectedObject = 5;
    state_.Index = path;
    TScnPath& rec = doc.Paths[static_cast<size_t>(path)];
    rec = TScnPath{};
    SetText(rec.Name, (state_.RoadMode ? "Road " : "Path ") + std::to_string(path));
    rec.PathType = static_cast<uint8_t>(state_.RoadMode ? 1 : 0);
    MapPoint start{state_.MouseMapX, state_.MouseMapY};
    if (state_.RoadMode) start = {CellCentre(start.x), CellCentre(start.y)};
    PathEditState ps = PathState();
    int k = CreatePathNode(view_, ps, start.x, start.y, finished, -1);
    TakePathState(ps);
    state_.LastPathNode = k;
    // CreatePathNode can put a different path into ps.Index. In that case the record made above is
    // not the one being drawn, and its end nodes are left alone.
    if (ps.Index == path) {
      if (k < 0) {  // no node left: the new path goes again
        rec = TScnPath{};
        state_.SelectedObject = 0;
        state_.Index = -1;
      } else {
        rec.SENode[0] = k;
        // No end yet: each further node that is created moves SENode[1] along to itself.
        rec.SENode[1] = -1;
      }
    }
    NotifyDocument(DocumentEvent::MapChanged);
  } else {
    doc.ScenarioChanged = true;
    PathEditState ps = PathState();
    int k = CreatePathNode(view_, ps, state_.LineEnd.x, state_.LineEnd.y, finished,
                           state_.LastPathNode);
    TakePathState(ps);
    state_.LastPathNode = k;
    if (k != -1 && state_.Index >= 0 && state_.Index < MaxPaths)
      doc.Paths[static_cast<size_t>(state_.Index)].SENode[1] = k;
    NotifyDocument(DocumentEvent::MapChanged);
    host_.Redraw();
    if (finished) {
      // A path needs two nodes to have a section. One that ends with fewer is deleted without a
      // question or a snapshot.
      if (CountPathNodes(state_.Index) >= 2) {
        int result = host_.EditPathSettings(PathState());
        // Result 8 is the request to remove, and it takes effect only after the user confirms.
        if (result == 8 && host_.Confirm("Remove Path", "Confirm")) DeletePath(state_.Index);
        Snapshot("Define path");
      } else {
        DeletePath(state_.Index);
        NotifyDocument(DocumentEvent::MapChanged);
      }
      ChangeMapMode(7);
    }
  }
  // Two lookups follow each other: LastPathNode indexes PathNodes, whose Node indexes Nodes. Both
  // are range-checked before either table is read.
  if (NodeInTable(state_.LastPathNode >= 0 && state_.LastPathNode < MaxPathNodes
                      ? doc.PathNodes[static_cast<size_t>(state_.LastPathNode)].Node
                      : -1)) {
    const TScnNode& n =
        doc.Nodes[static_cast<size_t>(doc.PathNodes[static_cast<size_t>(state_.LastPathNode)].Node)];
    MapPoint at{n.X, n.Y};
    if (state_.RoadMode) at = {CellCentre(at.x), CellCentre(at.y)};
    // The next line starts at the node itself, which need not be exactly where the click was.
    // Equal ends give it no length until the mouse moves.
    state_.LineStart = state_.LineEnd = at;
  }
  host_.Redraw();
}

// Opens the settings of whatever Hover picked in mode 8; with nothing picked, the click centres
// the map.
void MapEditor::SettingsClick() {
  auto& doc = Doc();
  switch (state_.SelectedObject) {
    case 3: {
      int area = state_.Index;
      if (host_.EditArea(area) == 8 && host_.Confirm("Remove Area", "Confirm")) {
        RemoveArea(area);
        doc.ScenarioChanged = true;
      }
      // Merging also runs after a cancelled dialog.
      MergeAreas();
      NotifyDocument(DocumentEvent::MapChanged);
      host_.Redraw();
      break;
    }
    case 5: {
      PathEditState ps = PathState();
      // The dialog gets the type of the path that was clicked. Only the copy is changed, so the
      // user's choice between path and road tool stays as it was.
      ps.RoadMode = state_.Index >= 0 && state_.Index < MaxPaths
                        ? doc.Paths[static_cast<size_t>(state_.Index)].PathType
                        : 0;
      if (host_.EditPathSettings(ps) == 8 && host_.Confirm("Remove Path", "Confirm")) {
        DeletePath(state_.Index);
        doc.ScenarioChanged = true;
      }
      NotifyDocument(DocumentEvent::MapChanged);
      host_.Redraw();
      break;
    }
    case 2:
      if (state_.Index >= 0 && state_.Index < MaxCombatGroups) {
        // The tree selection is moved before the dialog opens, so that it already points at the
        // group being edited.
        SelectTreeNodeByIndex(doc.CombatGroups[static_cast<size_t>(state_.Index)].TreeNode);
        host_.TreeSelectionChanged();
        host_.EditCombatGroupSettings(state_.Index);
        Snapshot("Combat group settings");
      }
      break;
    case 4: {
      if (!NodeInTable(state_.Index)) break;
      int kind = doc.Nodes[static_cast<size_t>(state_.Index)].BelongsTo;
      if (kind == 1 || kind == 7) {
        host_.EditNodeWidth(PathState());
        NotifyDocument(DocumentEvent::MapChanged);
      } else if (kind == 3 || kind == 4) {
        for (int s = 0; s < MaxPreDefPos; ++s) {
          const TScnPreDefPos& pos = doc.PreDefPos[static_cast<size_t>(s)];
          // A record with both nodes 0 counts as empty. Without this test a click on node 0 would
          // match the first empty record and open the wrong strongpoint.
          if (pos.Nodes[0] == 0 && pos.Nodes[1] == 0) continue;
          if (pos.Nodes[0] == state_.Index || pos.Nodes[1] == state_.Index) {
            host_.EditStrongpoint(s);
            NotifyDocument(DocumentEvent::MapChanged);
            break;
          }
        }
      }
      host_.Redraw();
      break;
    }
    default:
      CentreOnMouse();
      break;
  }
}

// Takes two clicks. While Index is -1 the first one picks a unit or group symbol; the second
// creates the node it looks at and sets Index back to -1.
void MapEditor::LookAtClick() {
  auto& doc = Doc();
  if (state_.Index == -1) {
    if (!SpriteInTable(state_.HoverSprite)) return;
    const MapSprite& s = doc.MapSprites[static_cast<size_t>(state_.HoverSprite)];
    int lookAt = -1;
    if (s.IsGroup && s.Ref >= 0 && s.Ref < MaxCombatGroups)
      lookAt = doc.CombatGroups[static_cast<size_t>(s.Ref)].LookAtNode;
    else if (!s.IsGroup && s.Ref >= 0 && s.Ref < MaxSceneUnits)
      lookAt = doc.Units[static_cast<size_t>(s.Ref)].LookAtNode;
    else
      return;
    // A symbol that already has such a node is passed over; that node can be dragged in mode 0
    // instead.
    if (lookAt != -1) return;
    state_.SelectedObject = s.IsGroup ? 2 : 1;
    state_.Index = state_.HoverSprite;
    SetCursor(crLookAt2, true);
    host_.Redraw();
    return;
  }
  if (!SpriteInTable(state_.Index)) return;
  const MapSprite& s = doc.MapSprites[static_cast<size_t>(state_.Index)];
  // The node is sought before anything is written. If there is none, the symbol stays picked and
  // the user can click again.
  int n = GetFreeNode(0);
  if (n < 0) return;  // no node left: nothing changes
  if (s.IsGroup && s.Ref >= 0 && s.Ref < MaxCombatGroups)
    doc.CombatGroups[static_cast<size_t>(s.Ref)].LookAtNode = n;
  else if (!s.IsGroup && s.Ref >= 0 && s.Ref < MaxSceneUnits)
    doc.Units[static_cast<size_t>(s.Ref)].LookAtNode = n;
  else
    return;
  TScnNode& node = doc.Nodes[static_cast<size_t>(n)];
  node.X = state_.MouseMapX;
  node.Y = state_.MouseMapY;
  // The kind has to match the owner: MoveNode re-forms a group only for kind 6.
  node.BelongsTo = s.IsGroup ? 6 : 5;
  doc.ScenarioChanged = true;
  NotifyDocument(DocumentEvent::MapChanged);
  state_.Index = -1;
  state_.SelectedObject = 0;
  SetCursor(crLookAt1, true);
  host_.Redraw();
}

// Takes two clicks: the first gives the position, the second the facing. The first is kept only in
// the state, so the document does not change until both points are known.
void MapEditor::StrongpointClick() {
  auto& doc = Doc();
  if (state_.SelectedObject == 0) {
    state_.StrongpointFirst = {state_.MouseMapX, state_.MouseMapY};
    SetCursor(crDefinePos2, true);
    state_.SelectedObject = 6;
    return;
  }
  int s = GetFreePreDefPos(0);
  int facing = s < 0 ? -1 : GetFreeNode(0);
  // The first node found is not marked as taken yet, so the second search has to start behind it;
  // otherwise both would get the same slot. With facing at 12 it starts at 13.
  int position = facing < 0 ? -1 : GetFreeNode(facing + 1);
  // A full table stops the tool before anything is written.
  if (s < 0 || facing < 0 || position < 0) return;
  ApplyEdit("Define strongpoint", [&](TScenarioDocument& d) {
    TScnNode& f = d.Nodes[static_cast<size_t>(facing)];
    // Both node records are cleared first, so nothing from an earlier use of the slot remains.
    f = TScnNode{};
    f.X = state_.MouseMapX;
    f.Y = state_.MouseMapY;
    f.BelongsTo = 4;
    TScnNode& p = d.Nodes[static_cast<size_t>(position)];
    p = TScnNode{};
    p.X = state_.StrongpointFirst.x;
    p.Y = state_.StrongpointFirst.y;
    p.BelongsTo = 3;
    p.Width = 7;
    TScnPreDefPos& pos = d.PreDefPos[static_cast<size_t>(s)];
    pos.Nodes[1] = facing;
    pos.Nodes[0] = position;
    pos.Type = 7;
  });
  (void)doc;
  SetCursor(crDefinePos1, true);
  host_.Redraw();
  state_.SelectedObject = 0;
  state_.Index = -1;
}

// ---------------------------------------------------------------- symbols and groups

void MapEditor::DragUnitSymbol(int x, int y) {
  auto& doc = Doc();
  if (state_.SelectedObject != 1 || !SpriteInTable(state_.Index)) return;
  MapSprite& s = doc.MapSprites[static_cast<size_t>(state_.Index)];
  if (s.IsGroup || s.Ref < 0 || s.Ref >= MaxSceneUnits) return;
  s.X = x;
  s.Y = y;
  TUnits& u = doc.Units[static_cast<size_t>(s.Ref)];
  u.PositionX = x;
  u.PositionY = y;
  // Called after the unit has moved, so the group's centre is worked out from the new position.
  // The argument is a unit slot, not a group.
  UpdateGroupCentre(s.Ref);
}

void MapEditor::DragGroupSymbol(int x, int y) {
  auto& doc = Doc();
  if (state_.SelectedObject != 2 || !SpriteInTable(state_.Index)) return;
  MapSprite& s = doc.MapSprites[static_cast<size_t>(state_.Index)];
  if (!s.IsGroup || s.Ref < 0 || s.Ref >= MaxCombatGroups) return;
  TScnCombatGroup& g = doc.CombatGroups[static_cast<size_t>(s.Ref)];
  // A group's units are one unbroken run in the unit table, and the whole run has to fit before
  // the loop may index it.
  if (g.NrUnits < 0 || g.FirstUnitSlot < 0 || g.FirstUnitSlot + g.NrUnits > MaxSceneUnits) return;
  UpdateGroupCentre(g.FirstUnitSlot);
  // The shift is measured from where the symbol stands after the centre has been updated. All
  // units move by the same amount, so the group keeps its shape: a symbol dragged from 100 to 130
  // takes a unit at 90 to 120.
  int dx = x - s.X, dy = y - s.Y;
  for (int i = 0; i < g.NrUnits; ++i) {
    TUnits& u = doc.Units[static_cast<size_t>(g.FirstUnitSlot + i)];
    u.PositionX += dx;
    u.PositionY += dy;
    MoveSymbol(u.SpriteIndex, u.PositionX, u.PositionY);
  }
  s.X = x;
  s.Y = y;
  g.PositionX = x;
  g.PositionY = y;
}

// Puts the group selected in the tree at the mouse position. Group and units get their symbols
// here, with the units on a circle, and the default formation then has the last word on where the
// units stand.
void MapEditor::PlaceSelectedCombatGroup() {
  auto& doc = Doc();
  TreeSelection sel = CombatGroupTreeSelection();
  if (sel.Level() != 1) return;
  auto& groups = doc.Tree.GetNationalityNode(sel.Root).Groups;
  if (sel.Group >= static_cast<int>(groups.size())) return;
  TreeGroupNode& node = groups[static_cast<size_t>(sel.Group)];
  int group = node.Slot;
  if (group < 0 || group >= MaxCombatGroups) return;
  node.Image = node.SelectedImage = kPlacedGroupImage;
  host_.TreeSelectionChanged();

  TScnCombatGroup& g = doc.CombatGroups[static_cast<size_t>(group)];
  g.PositionX = state_.MouseMapX;
  g.PositionY = state_.MouseMapY;
  // The group borrows the symbol of its first unit, or symbol 0 when it has no valid one.
  int firstSymbol = 0;
  if (!node.Units.empty() && node.Units[0].Slot >= 0 && node.Units[0].Slot < MaxSceneUnits)
    firstSymbol = doc.Units[static_cast<size_t>(node.Units[0].Slot)].SymbolIndex;
  g.SpriteIndex = GroupSymbol(group, g, firstSymbol);
  MoveSymbol(g.SpriteIndex, g.PositionX, g.PositionY);

  // Limited by both counts, because the loop reads the tree's unit list. The test for more than
  // zero also guards the division by count.
  int count = std::min<int>(g.NrUnits, static_cast<int>(node.Units.size()));
  if (count > 0) {
    // The circle grows with the group: five units give a radius of 23 and steps of 72 degrees. The
    // step is a whole number, so seven units stand 51 degrees apart and end at 306, and the angle
    // stays below 360.
    double r = 3.0 * count + 8;
    for (int i = 1; i <= count; ++i) {
      int slot = node.Units[static_cast<size_t>(i - 1)].Slot;
      if (slot < 0 || slot >= MaxSceneUnits) continue;
      int a = (i - 1) * (360 / count);
      TUnits& u = doc.Units[static_cast<size_t>(slot)];
      u.PositionX = static_cast<int>(std::trunc(r * MapSin()[static_cast<size_t>(a)] + g.PositionX));
      u.PositionY = static_cast<int>(std::trunc(r * MapNegCos()[static_cast<size_t>(a)] + g.PositionY));
      // The position is set first because a new symbol is created there. A symbol that is reused
      // still has its old place, which is why MoveSymbol follows.
      u.SpriteIndex = UnitSymbol(slot, u);
      MoveSymbol(u.SpriteIndex, u.PositionX, u.PositionY);
    }
  }
  host_.Redraw();
  host_.PlaceCombatGroupDone();
  // Comes last because it overwrites the circle. Where it returns early, as for UserFormation, the
  // units stay on the circle.
  PlaceCombatGroupFormation(group);
}

// Lays the units out by the group's default formation, turned to the bearing between the group and
// its look-at node. It moves existing symbols but creates none.
void MapEditor::PlaceCombatGroupFormation(int group) {
  auto& doc = Doc();
  if (group < 0 || group >= MaxCombatGroups) return;
  TreeGroupNode* node = GroupNodeOf(group);
  if (!node) return;
  const TScnCombatGroup& g = doc.CombatGroups[static_cast<size_t>(group)];
  int f = g.DefaultFormation;
  // UserFormation has no row of offsets to apply, so the units keep their present places.
  if (f == UserFormation || f < 0 || f >= UserFormation) return;
  int b = 0;
  if (NodeInTable(g.LookAtNode)) {
    const TScnNode& look = doc.Nodes[static_cast<size_t>(g.LookAtNode)];
    b = Bearing(g.PositionX - look.X, g.PositionY - look.Y);
  }
  const auto& offsets = FormationOffsets()[static_cast<size_t>(f)];
  // A formation row holds eight offsets for each axis, so units after the eighth are not moved.
  int count = std::min<int>({g.NrUnits, static_cast<int>(node->Units.size()), 8});
  // The second axis, at right angles to the bearing. Adding 270 and wrapping keeps the angle in
  // the table's range: a bearing of 200 gives 470, which becomes 110.
  int side = (b + 270) % 360;
  for (int i = 1; i <= count; ++i) {
    int slot = node->Units[static_cast<size_t>(i - 1)].Slot;
    if (slot < 0 || slot >= MaxSceneUnits) continue;
    // The third unit, for example, reads entry 2 for x and entry 10 for y.
    float fx = offsets[static_cast<size_t>(i - 1)], fy = offsets[static_cast<size_t>(8 + i - 1)];
    TUnits& u = doc.Units[static_cast<size_t>(slot)];
    // The offset is cut to a whole number before the group's position is added, so it rounds
    // toward the group: an offset of -2.7 from 100 gives 98, where cutting the sum would give 97.
    u.PositionX = static_cast<int>(std::trunc(MapSin()[side] * fx + MapSin()[b] * fy)) + g.PositionX;
    u.PositionY = static_cast<int>(std::trunc(MapNegCos()[side] * fx + MapNegCos()[b] * fy)) + g.PositionY;
    MoveSymbol(u.SpriteIndex, u.PositionX, u.PositionY);
  }
  host_.Redraw();
}

// ---------------------------------------------------------------- keys

void MapEditor::KeyDown(int key, bool shift) {
  // Stored before any early return, because MouseUp and Click depend on it.
  state_.ShiftHeld = shift;
  if (key == VK_LEFT || key == VK_RIGHT) {
    // One step is a third of the visible width at the current zoom: a ClientW of 960 with a
    // MapZoom of 16 gives 960 / 48 = 20.
    int step = RoundHalfEven(view_.ClientW / (3.0 * view_.MapZoom));
    host_.SetScroll(view_.ScrollX + (key == VK_LEFT ? -step : step), view_.ScrollY);
    return;
  }
  if (key == VK_UP || key == VK_DOWN) {
    int step = RoundHalfEven(view_.ClientH / (3.0 * view_.MapZoom));
    host_.SetScroll(view_.ScrollX, view_.ScrollY + (key == VK_UP ? -step : step));
    return;
  }
  if (key >= '0' && key <= '9') {
    host_.SetZoomBar(ZoomBarForDigit(key - '0'));
    return;
  }
  switch (key) {
    case 'O': host_.SetPaletteTextureMode(0); return;
    case 'T': host_.SetPaletteTextureMode(1); return;
    case 'G':
      if (shift) host_.GermanTestRun();
      return;
    case 'D': host_.ToggleHeightScanDisplay(); return;
    default: break;
  }
  // The keys below change the map mode, so they do nothing while another page is shown.
  if (!host_.ScenarioPageShown()) return;
  switch (key) {
    case 'A': ChangeMapMode(3); break;
    case 'P':
      // RoadMode has to be set first, because ChangeMapMode passes it to the host along with the
      // mode.
      state_.RoadMode = 0;
      ChangeMapMode(7);
      break;
    case 'R':
      state_.RoadMode = 1;
      ChangeMapMode(7);
      break;
    // The same key switches the settings mode on and off again.
    case 'S': ChangeMapMode(state_.MapMode == 8 ? 0 : 8); break;
    case 'N': ChangeMapMode(0); break;
    default: break;
  }
}

}  // namespace scn
