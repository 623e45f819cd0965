// Areas: named rectangles on the map, linked into chains of overlapping
// areas that share a root, and the values the area settings dialog edits.
#pragma once

#include <array>
#include <string>

#include "ScenarioDocument.h"

namespace scn {

// The areas the chain rebuild links: entries 126 and 127 never are.
constexpr int LinkedAreaCount = 126;
constexpr int AreaFlagCount = 10;
constexpr std::array<const char*, AreaFlagCount> AreaFlagCaptions = {
    "-", "Goal Name", "Misc Name", "Town Name", "Level", "Crop",
    "Respawn Area", "Peace Area", "Supply Area", "Target: Structures"};

struct AreaRect {
  int Left = 0, Top = 0, Right = 0, Bottom = 0;
};
// The rectangle spanned by the area's two corner nodes.
AreaRect AreaRectOf(int area);
AreaRect OrderedRect(int x0, int y0, int x1, int y1);
// Strict: rectangles that only touch do not overlap.
bool RectsOverlap(const AreaRect& a, const AreaRect& b);

int GetAreaOfNode(int node);
int GetParentArea(int area);
int GetLastNode(int area);
bool IsAreaInChain(int a, int b);
int OverlappingAreasCheck(int area, int x0, int y0, int x1, int y1);
// Recomputes every area's chain links and root from the rectangles.
void MergeAreas();

// The area dialog's fields.
struct AreaDialogValues {
  std::string Name;
  std::array<bool, AreaFlagCount> Flags{};
  bool Link = false;
  std::string ParentName;  // empty: the parent line is hidden
};
// What the dialog shows for the area; a new area gets "Area N" and Link set
// in its record.
AreaDialogValues AreaDialogFor(int area);
void StoreAreaSettings(int area, const AreaDialogValues& values);
// Clears the area and its two corner nodes.
void RemoveArea(int area);
// Makes the corner nodes of a new area from two dragged corners; false (and
// nothing made) when the node table is full.
bool CreateAreaNodes(int area, int x0, int y0, int x1, int y1);

}  // namespace scn
