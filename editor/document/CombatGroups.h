// The combat-group window's commands on the tree and the records: new, copy
// and remove groups and units, the leader, look-at removal, and the unit
// modification set-up. Structural commands leave the tree and records
// consistent; the caller then rebuilds the tree (RebuildTreeView).
#pragma once

#include <string>

#include "MapEditing.h"
#include "ScenarioDocument.h"

namespace scn {

constexpr const char* NewGroupText = "-- combat group --";
constexpr const char* NewUnitText = "-- New unit --";
constexpr const char* CopyGroupText = "-- copy group --";
constexpr int NewUnitImage = 15;
// The AI library takes this many units of a group; more are dropped there.
constexpr int MaxUnitsPerGroup = 8;

// The group and unit slots of a tree node; -1 when the node is missing.
int GroupSlotAt(const TreeSelection& node);
int UnitSlotAt(const TreeSelection& node);

// A new group under the root, named NewGroupText with all variations; its
// slot, or -1 when none is free.
int NewCombatGroup(int root);
// A new unit in the group as a copy of the default type (the last unit's
// type, else the first of the nation's list), recorded as the unit under
// edit; its slot or -1.
int AddUnitToGroup(const TreeSelection& group);
// The unit's type entry loaded with its values for the "Modify" dialog;
// returns the list position to preselect, or -1.
int PrepareModifyUnit(const TreeSelection& unit);
bool RemoveUnit(const TreeSelection& unit);
bool RemoveCombatGroup(const TreeSelection& group);
bool MakeLeader(const TreeSelection& unit);
int CopyUnit(const TreeSelection& unit);
// Copies the group with its scripts, rows and units; -1 (with a message and
// nothing changed) when the tables have too few free slots.
int CopyGroup(const TreeSelection& group);
// Clears the look-at point of the unit, or of a group's leader.
bool RemoveLookAt(const TreeSelection& node);
// Unlinks a script from its group's chain and frees it with its rows.
bool RemoveCombatScriptFromCG(int script);

// The nine scroll positions of the smooth scroll to a target.
struct ScrollStep {
  int X, Y;
};
std::array<ScrollStep, 9> ScrollMapToSteps(int x0, int y0, int x, int y);

}  // namespace scn
