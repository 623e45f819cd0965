// Taking the paths, areas, strongpoints or combat groups of another scenario
// file into the open one: every merged record gets a free slot and every slot
// reference of the file is translated through the remap tables.
#pragma once

#include <string>

namespace scn {

enum class MergeKind { Paths, Areas, Strongpoints, Units };

// The merges themselves. A merge that does not fit the open document's free
// slots, or a file that stops with a bad value, leaves the document as it was
// (with a message); false then.
bool MergePaths(const std::string& fileName);
bool MergeAreas(const std::string& fileName);
bool MergeStrongpoints(const std::string& fileName);
bool MergeUnits(const std::string& fileName);

// A merge as the main window runs it: one edit, with its undo snapshot.
bool RunMerge(MergeKind kind, const std::string& fileName);

// The group and unit readers of a whole load, shared with the unit merge.
void ReadCombatGroupChunk(int index);
void ReadUnitChunk();
void MatchGroupUnitCounts();

}  // namespace scn
