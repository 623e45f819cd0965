// Paths and roads: chains of path nodes standing on map nodes. Drawing,
// joining, closing, reversing and trimming paths, the section hit test, node
// merging, and the values the path settings dialog edits.
#pragma once

#include <functional>
#include <string>

#include "MapView.h"
#include "ScenarioDocument.h"

namespace scn {

// Marks a closed path: the last node's next link and the first node's
// previous link.
constexpr int ClosedPathMark = -2;

// What the path tool and the path dialog work on.
struct PathEditState {
  int Index = -1;  // the path being drawn or edited (the map node in the width dialog)
  int RoadMode = 0;
  int LastPathNode = -1;
  int HoverSectionFrom = -1, HoverSectionTo = -1;
};

int CountPathNodes(int path);
// The first used path holding a path node on the map node; both -1 when none.
void IsNodeInPath(int node, int& path, int& pathNode);
// One click of the path tool at a map point; see PathUnit notes in Paths.cpp.
int CreatePathNode(const MapTransform& view, PathEditState& state, int x, int y, bool& joined,
                   int previous);
void SwapPath(int path);
// Deletes the path and its nodes; map nodes shared with other paths stay.
void DeletePath(int path);
void FreeNodeIfUnshared(int node);
bool IsPointOnSection(int px, int py, int x0, int y0, int x1, int y1);
int GetPathSectionAt(int x, int y, int& from, int& to);

// The dialog's editing buttons. Each returns the dialog's modal result, or 0
// when the dialog stays open.
int DelSection(int path);
int InsertNode(const PathEditState& state);
int DelNode(int node);
void NextRoadType(int path, int roadTextureCount);

// The nearest other path or road node to the node by |dx| + |dy| (lowest
// index on a tie), and its distance; -1 when none.
int NearestPathNodeTo(int node, int& distance);
// Offers to merge a dragged node into the nearest path or road node closer
// than 16; confirm shows the question and answers OK. True when merged.
using ConfirmBox = std::function<bool(const std::string& text, const std::string& caption)>;
bool LinkNodes(int node, const ConfirmBox& confirm);

// The path dialog's fields.
struct PathDialogValues {
  std::string Name, Width;
  bool Defensive = false, Offensive = false, Retreat = false;
};
PathDialogValues PathDialogFor(int path);
// Stores the dialog's fields on OK. A width that is not a whole number stores
// nothing and shows a message; false then.
bool StorePathSettings(int path, const PathDialogValues& values);
bool StoreNodeWidth(int node, const std::string& width);

// A decimal whole number with optional blanks and sign; false for anything else.
bool ParseWholeNumber(const std::string& text, int& value);

}  // namespace scn
