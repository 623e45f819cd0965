// The four merges. Each reads the other file in passes: the first passes give
// the file's records free slots of the open document (marking each slot
// reserved the moment it is found), the last reads the chunks into them.
// A count of the file's records against the free slots comes first, so that
// a merge that cannot fit is refused before anything changes.
#include "ScenarioMerges.h"

#include <fstream>
#include <memory>
#include <set>

#include "platform/Platform.h"
#include "Areas.h"
#include "DocumentEdit.h"
#include "ScenarioDocument.h"

namespace scn {

namespace {

TScenarioDocument& Doc() { return ScenarioDocument; }

// Every index from the file passes this test before it is cast to size_t, so -1, the mark for "no
// slot", is rejected like any number past the end.
bool In(int index, int size) { return index >= 0 && index < size; }

// One pass over the file: every chunk's kind to the visitor.
template <class Visit>
void Pass(const std::string& fileName, Visit visit) {
  // Each pass opens the file anew and so starts at its first chunk. The visitor works on the chunk
  // now in the document's ChunkLineBuffer, so it must take what it needs before it returns and the
  // next chunk is read.
  std::ifstream in(plat::resolvePath(fileName), std::ios::binary);
  ChunkReader reader(in);
  for (int kind = reader.ReadChunk(); kind != ctEOF; kind = reader.ReadChunk()) visit(kind);
}

// Only tests that the file opens; the stream closes on return and each pass opens its own.
bool CanOpen(const std::string& fileName, const char* caption) {
  std::ifstream in(plat::resolvePath(fileName), std::ios::binary);
  if (in) return true;
  // The t after the escape is no hex digit, so the escape ends at B4 and the literal needs no
  // splitting.
  std::string message = "Can\xB4t open " + fileName + " for reading";
  plat::messageBox(message.c_str(), caption);
  return false;
}

// Both ends of the range count, which is why callers pass the table size less one. The isFree test
// must agree with what the reserving pass writes, or a reserved slot would still count as free.
template <class Table, class IsFree>
int CountFree(const Table& table, int first, int last, IsFree isFree) {
  int n = 0;
  for (int i = first; i <= last; ++i) n += isFree(table[static_cast<size_t>(i)]) ? 1 : 0;
  return n;
}

// A node is free when it lies at 0,0. One coordinate other than 0 is enough to take it, and
// GiveNodeSlot relies on that.
int FreeNodes() {
  return CountFree(Doc().Nodes, 0, MaxNodes - 1, [](const TScnNode& n) { return n.X == 0 && n.Y == 0; });
}

// One line of a refusal: what the file holds against what is free.
struct Need {
  const char* what;
  int needed, free;
};

// Gathers every shortage before it reports, so the user sees them all at once. Needing exactly
// what is free fits; 12 paths against 10 free adds the line "12 paths, 10 free".
bool Fits(std::initializer_list<Need> needs, const char* caption) {
  std::string text;
  for (const Need& need : needs)
    if (need.needed > need.free)
      text += "\n" + std::to_string(need.needed) + " " + need.what + ", " + std::to_string(need.free) +
              " free";
  if (text.empty()) return true;
  text = "The file does not fit into the scenario; nothing was merged:" + text;
  plat::messageBox(text.c_str(), caption);
  return false;
}

// The field k of a list value as a slot number, or -1.
int ListSlot(const std::string& key, int k) {
  // The buffer is shared through the document, so it is emptied first: a field that a short list
  // does not fill must not keep text from an earlier call. For the value "12,40", k = 0 gives 12
  // and k = 1 gives 40.
  auto& fields = Doc().SplitFieldBuffer;
  for (auto& f : fields) f.clear();
  std::string value = GetChunkString(key);
  if (value.empty()) return -1;
  SplitChunkValue(value, fields, ',');
  int32_t slot = -1;
  return ParseChunkInt(fields[static_cast<size_t>(k)], slot) ? slot : -1;
}

// A node of the file gets its new slot the first time a merged record names it.
void GiveNodeSlot(int fileNode) {
  auto& doc = Doc();
  // A node that already has a slot keeps it, so two records that share a node in the file still
  // share it after the merge. The -1 that ListSlot returns for a missing field also ends here.
  if (!In(fileNode, MaxNodes) || doc.RemapTables.Nodes[static_cast<size_t>(fileNode)] != -1) return;
  int slot = GetFreeNode(0);
  if (slot < 0) return;
  // By the test in FreeNodes the slot now counts as taken, though its chunk has not been read yet.
  doc.Nodes[static_cast<size_t>(slot)].X = -1;  // reserved
  doc.RemapTables.Nodes[static_cast<size_t>(fileNode)] = slot;
}

// Each table is indexed by the file's number and holds the slot in the open document, -1 meaning
// none. Entries left from an earlier merge would make GiveNodeSlot return early and point records
// at old slots.
void ClearRemapTables() {
  auto& r = Doc().RemapTables;
  r.Nodes.fill(-1);
  r.Paths.fill(-1);
  r.PathNodes.fill(-1);
  r.Areas.fill(-1);
  r.PreDefPos.fill(-1);
  r.CombatScripts.fill(-1);
  r.ScriptRows.fill(-1);
}

void ReadNodeChunk() {
  int index = Doc().ChunkLineBuffer.Index;
  // The slot passed on is -1 for a node that no merged record names.
  if (In(index, MaxNodes)) ReadNode(Doc().RemapTables.Nodes[static_cast<size_t>(index)]);
}

// Runs the merge's passes on the document; on a bad value the document is
// put back as it was before.
template <class Body>
bool Guarded(const char* caption, Body body) {
  // The copy is taken before the remap tables are cleared, so a rollback brings back those and the
  // load state too. It lives on the heap, which keeps a whole document off the stack.
  auto backup = std::make_unique<TScenarioDocument>(Doc());
  try {
    // The batch belongs to the try block, so on an error it is destroyed before the document is
    // restored below.
    DocumentEventBatch batch;
    ClearRemapTables();
    body();
    NotifyDocument(DocumentEvent::MapChanged);
    return true;
  } catch (const ChunkError& error) {
    Doc() = std::move(*backup);
    std::string message = std::string(error.what()) + "\nNothing was merged.";
    plat::messageBox(message.c_str(), caption);
    return false;
  }
}

}  // namespace

// ---------------------------------------------------------------- paths

bool MergePaths(const std::string& fileName) {
  constexpr const char* kCaption = "TFileIO.MergePaths";
  if (!CanOpen(fileName, kCaption)) return false;
  int pathNodes = 0, paths = 0;
  // A set, because path nodes may share a node: three of them naming nodes 5, 5 and 9 need two
  // free slots, not three.
  std::set<int> nodes;
  // This pass only counts and runs outside Guarded: no record has changed yet, so a bad value
  // needs a message but no rollback.
  try {
    Pass(fileName, [&](int kind) {
      int index = Doc().ChunkLineBuffer.Index;
      if (kind == ctPathNode && In(index, MaxPathNodes)) {
        ++pathNodes;
        // The default of 0 must match the one in the reserving pass, so that a path node without
        // the key is counted for the same node it later reserves.
        int n = GetChunkInt("Node:", 0);
        if (In(n, MaxNodes)) nodes.insert(n);
      } else if (kind == ctPath && In(index, MaxPaths)) {
        ++paths;
      }
    });
  } catch (const ChunkError& error) {
    plat::messageBox(error.what(), kCaption);
    return false;
  }
  const auto& doc = Doc();
  if (!Fits({{"path nodes", pathNodes,
              CountFree(doc.PathNodes, 0, MaxPathNodes - 1, [](const TScnPathNode& p) { return p.Node == -1; })},
             {"paths", paths, CountFree(doc.Paths, 0, MaxPaths - 1, [](const TScnPath& p) { return p.Name[0] == 0; })},
             {"nodes", static_cast<int>(nodes.size()), FreeNodes()}},
            kCaption))
    return false;

  // All slots are given out before any record is read, so a link can be translated even when the
  // chunk it names stands further down the file.
  return Guarded(kCaption, [&] {
    auto& d = Doc();
    auto& remap = d.RemapTables;
    Pass(fileName, [&](int kind) {
      int index = d.ChunkLineBuffer.Index;
      if (kind != ctPathNode || !In(index, MaxPathNodes)) return;
      int slot = GetFreePathNode();
      if (slot < 0) return;
      // Free path nodes hold -1 here, so 0 is enough to mark the slot as taken.
      d.PathNodes[static_cast<size_t>(slot)].Node = 0;  // reserved
      remap.PathNodes[static_cast<size_t>(index)] = slot;
      GiveNodeSlot(GetChunkInt("Node:", 0));
    });
    Pass(fileName, [&](int kind) {
      int index = d.ChunkLineBuffer.Index;
      if (kind != ctPath || !In(index, MaxPaths)) return;
      int slot = GetFreePath();
      if (slot < 0) return;
      // Any text that is not empty would do, since a path counts as free when its name starts with
      // a zero character.
      SetText(d.Paths[static_cast<size_t>(slot)].Name, "merge");
      remap.Paths[static_cast<size_t>(index)] = slot;
    });
    Pass(fileName, [&](int kind) {
      int index = d.ChunkLineBuffer.Index;
      if (kind == ctNode) {
        ReadNodeChunk();
      } else if (kind == ctPathNode && In(index, MaxPathNodes)) {
        int slot = remap.PathNodes[static_cast<size_t>(index)];
        if (slot >= 0) ReadPathNode(slot);
      } else if (kind == ctPath && In(index, MaxPaths)) {
        int slot = remap.Paths[static_cast<size_t>(index)];
        if (slot >= 0) ReadPath(slot);
      }
    });
  });
}

// ---------------------------------------------------------------- areas

bool MergeAreas(const std::string& fileName) {
  constexpr const char* kCaption = "TFileIO.MergeAreas";
  if (!CanOpen(fileName, kCaption)) return false;
  int areas = 0;
  std::set<int> nodes;
  try {
    Pass(fileName, [&](int kind) {
      if (kind != ctArea || !In(Doc().ChunkLineBuffer.Index, MaxAreas)) return;
      ++areas;
      // An area names two nodes, and neighbouring areas may name the same one; the set counts it
      // once.
      for (int k : {0, 1}) {
        int n = ListSlot("Nodes:", k);
        if (In(n, MaxNodes)) nodes.insert(n);
      }
    });
  } catch (const ChunkError& error) {
    plat::messageBox(error.what(), kCaption);
    return false;
  }
  if (!Fits({{"areas", areas, CountFree(Doc().Areas, 0, MaxAreas - 1, [](const TScnArea& a) { return a.Name.empty(); })},
             {"nodes", static_cast<int>(nodes.size()), FreeNodes()}},
            kCaption))
    return false;

  return Guarded(kCaption, [&] {
    auto& d = Doc();
    auto& remap = d.RemapTables;
    Pass(fileName, [&](int kind) {
      int index = d.ChunkLineBuffer.Index;
      if (kind != ctArea || !In(index, MaxAreas)) return;
      int slot = GetFreeArea();
      if (slot < 0) return;
      // An empty name marks a free area, so this takes the slot until ReadArea fills it.
      d.Areas[static_cast<size_t>(slot)].Name = "merge";
      remap.Areas[static_cast<size_t>(index)] = slot;
      GiveNodeSlot(ListSlot("Nodes:", 0));
      GiveNodeSlot(ListSlot("Nodes:", 1));
    });
    Pass(fileName, [&](int kind) {
      int index = d.ChunkLineBuffer.Index;
      if (kind == ctNode) {
        ReadNodeChunk();
      } else if (kind == ctArea && In(index, MaxAreas)) {
        int slot = remap.Areas[static_cast<size_t>(index)];
        if (slot >= 0) ReadArea(slot);
      }
    });
    // This is the overload without parameters, not a recursion. It runs after every area has been
    // read, and inside Guarded, so a ChunkError from it also rolls the merge back.
    MergeAreas();  // the file's chain links name its own slots
  });
}

// ---------------------------------------------------------------- strongpoints

bool MergeStrongpoints(const std::string& fileName) {
  constexpr const char* kCaption = "TFileIO.MergeStrongpoints";
  if (!CanOpen(fileName, kCaption)) return false;
  int strongpoints = 0;
  std::set<int> nodes;
  try {
    Pass(fileName, [&](int kind) {
      if (kind != ctPreDefPos || !In(Doc().ChunkLineBuffer.Index, MaxPreDefPos)) return;
      // Repeated indices and strongpoints lacking a node are counted too, although the reserving
      // pass skips them, so this is an upper bound on the slots needed.
      ++strongpoints;
      for (int k : {0, 1}) {
        int n = ListSlot("Nodes:", k);
        if (In(n, MaxNodes)) nodes.insert(n);
      }
    });
  } catch (const ChunkError& error) {
    plat::messageBox(error.what(), kCaption);
    return false;
  }
  if (!Fits({{"strongpoints", strongpoints,
              CountFree(Doc().PreDefPos, 0, MaxPreDefPos - 1,
                        [](const TScnPreDefPos& p) { return p.Nodes[0] == 0 && p.Nodes[1] == 0; })},
             {"nodes", static_cast<int>(nodes.size()), FreeNodes()}},
            kCaption))
    return false;

  return Guarded(kCaption, [&] {
    auto& d = Doc();
    auto& remap = d.RemapTables;
    Pass(fileName, [&](int kind) {
      int index = d.ChunkLineBuffer.Index;
      if (kind != ctPreDefPos || !In(index, MaxPreDefPos)) return;
      if (remap.PreDefPos[static_cast<size_t>(index)] != -1) return;  // index repeated in the file: one slot
      // Without both nodes the strongpoint is nothing a load would keep; a
      // reserved slot left behind would save as one that no longer loads.
      const int first = ListSlot("Nodes:", 0), second = ListSlot("Nodes:", 1);
      if (!In(first, MaxNodes) || !In(second, MaxNodes)) return;
      int slot = GetFreePreDefPos(0);
      if (slot < 0) return;
      // A free strongpoint has 0 in both nodes, so here the reserving value is -1, the reverse of
      // the path nodes.
      d.PreDefPos[static_cast<size_t>(slot)].Nodes[0] = d.PreDefPos[static_cast<size_t>(slot)].Nodes[1] = -1;
      remap.PreDefPos[static_cast<size_t>(index)] = slot;
      // The nodes come last, so a strongpoint that was skipped above takes no node slots either.
      GiveNodeSlot(first);
      GiveNodeSlot(second);
    });
    Pass(fileName, [&](int kind) {
      int index = d.ChunkLineBuffer.Index;
      if (kind == ctNode) {
        ReadNodeChunk();
      } else if (kind == ctPreDefPos && In(index, MaxPreDefPos)) {
        int slot = remap.PreDefPos[static_cast<size_t>(index)];
        // Strongpoints skipped in the first pass still have -1 in the table and are left out.
        if (slot >= 0) ReadPreDefPos(slot);
      }
    });
  });
}

// ---------------------------------------------------------------- units

bool MergeUnits(const std::string& fileName) {
  constexpr const char* kCaption = "TFileIO.MergeUnits";
  if (!CanOpen(fileName, kCaption)) return false;
  auto& doc = Doc();
  int groups = 0, units = 0, scripts = 0, rows = 0;
  try {
    Pass(fileName, [&](int kind) {
      int index = doc.ChunkLineBuffer.Index;
      // The global group has its own fixed slot, outside the range counted as free below, so it
      // needs none.
      if (kind == ctCombatGroup && index != GlobalGroup) ++groups;
      if (kind == ctUnit) ++units;
      // In excludes its size, so the highest script index accepted is MaxCombatScripts - 2. The
      // same limit must stand in the later passes.
      if (kind == ctCombatScript && In(index, MaxCombatScripts - 1)) ++scripts;
      if (kind == ctScriptRow && In(index, MaxScriptRows)) ++rows;
    });
  } catch (const ChunkError& error) {
    plat::messageBox(error.what(), kCaption);
    return false;
  }
  // The open groups and units fill the slots below the first free ones.
  int firstGroup = 0;
  // With groups 0 to 2 named, the scan stops at 3 and GlobalGroup - 3 slots are left. The units
  // are scanned in the same way.
  for (; firstGroup < GlobalGroup && doc.CombatGroups[static_cast<size_t>(firstGroup)].Name[0];)
    ++firstGroup;
  int firstUnit = 0;
  while (firstUnit < MaxSceneUnits && doc.Units[static_cast<size_t>(firstUnit)].Name[0]) ++firstUnit;
  if (!Fits({{"combat groups", groups, GlobalGroup - firstGroup},
             {"units", units, MaxSceneUnits - firstUnit},
             {"combat scripts", scripts,
              CountFree(doc.CombatScripts, 0, 128, [](const TCombatScript& s) { return s.NameShort.empty(); })},
             {"script rows", rows,
              CountFree(doc.ScriptRows, 0, MaxScriptRows - 1, [](const TScriptRow& r) { return r.Command.empty(); })}},
            kCaption))
    return false;

  // Kept outside the guarded body so that the list is still there for the message after the merge.
  std::vector<std::string> skipped;
  bool merged = Guarded(kCaption, [&] {
    auto& d = Doc();
    auto& remap = d.RemapTables;
    // Groups and units get no remap entries; they continue from the first free slots found above.
    // These fields are part of the document, so a rollback restores them as well.
    d.LoadState.NextGroupSlot = firstGroup;
    d.LoadState.NextUnitSlot = firstUnit;
    d.LoadState.CurrentGroup = -1;
    Pass(fileName, [&](int kind) {
      int index = d.ChunkLineBuffer.Index;
      if (kind == ctCombatScript && In(index, MaxCombatScripts - 1)) {
        // Script 33 of a file is a script like any other: it gets a free slot.
        int slot = GetFreeCombatScript();
        if (slot < 0) return;
        // Scripts count as free by an empty short name and rows by an empty command, so each
        // placeholder takes its slot before the next search.
        d.CombatScripts[static_cast<size_t>(slot)].NameShort = "merge";
        remap.CombatScripts[static_cast<size_t>(index)] = slot;
      } else if (kind == ctScriptRow && In(index, MaxScriptRows)) {
        int slot = GetFreeScriptRow();
        if (slot < 0) return;
        d.ScriptRows[static_cast<size_t>(slot)].Command = "merge";
        remap.ScriptRows[static_cast<size_t>(index)] = slot;
      }
    });
    Pass(fileName, [&](int kind) {
      int index = d.ChunkLineBuffer.Index;
      switch (kind) {
        case ctCombatGroup: ReadCombatGroupChunk(index); break;
        case ctUnit: ReadUnitChunk(); break;
        case ctScriptRow:
          if (In(index, MaxScriptRows) && remap.ScriptRows[static_cast<size_t>(index)] >= 0)
            ReadScriptRow(remap.ScriptRows[static_cast<size_t>(index)]);
          break;
        case ctCombatScript:
          if (In(index, MaxCombatScripts - 1) && remap.CombatScripts[static_cast<size_t>(index)] >= 0)
            ReadCombatScript(remap.CombatScripts[static_cast<size_t>(index)]);
          break;
        // The settings and the strikes have no slot to choose: the file's values are read straight
        // into the open document.
        case ctGlobalSettings: ReadGlobalSettings(); break;
        case ctArtAirStrikes: ReadArtAirStrikes(); break;
        case ctBehaviourSetNew:
          // The macro sets (128 and up) come from the editor's data file, as in a load.
          if (index >= FirstMacroBehaviourSet) break;
          // A behaviour set carries the index of its combat script and follows it: if script 3 of
          // the file went to slot 7, set 3 is read into 7 too.
          if (In(index, MaxCombatScripts - 1) && remap.CombatScripts[static_cast<size_t>(index)] >= 0)
            ReadBehaviourSet(remap.CombatScripts[static_cast<size_t>(index)]);
          else
            skipped.push_back(d.ChunkLineBuffer.Lines[0]);
          break;
        default: break;
      }
    });
    // Must wait until all groups and units are read.
    MatchGroupUnitCounts();
    // Written after the reading pass, so these values replace whatever that pass left in the
    // global group.
    d.CombatGroups[GlobalGroup].Variation[0] = d.CombatGroups[GlobalGroup].Variation[1] =
        d.CombatGroups[GlobalGroup].Variation[2] = 1;
    NotifyDocument(DocumentEvent::GroupsChanged);
    NotifyDocument(DocumentEvent::ScriptsChanged);
  });
  // Shown only after a successful merge; when it was rolled back, Guarded has already told the
  // user that nothing was merged.
  if (merged && !skipped.empty()) {
    std::string text = "Behaviour sets without a merged combat script were skipped:";
    for (const auto& line : skipped) text += "\n" + line;
    plat::messageBox(text.c_str(), kCaption);
  }
  return merged;
}

// Runs the chosen merge as one edit named "Merge". The body returns nothing, so the result comes
// out through the captured flag; false covers a file that did not open, a refusal for lack of room
// and a rollback alike.
bool RunMerge(MergeKind kind, const std::string& fileName) {
  bool merged = false;
  ApplyEdit("Merge", [&](TScenarioDocument&) {
    switch (kind) {
      case MergeKind::Paths: merged = MergePaths(fileName); break;
      case MergeKind::Areas: merged = MergeAreas(fileName); break;
      case MergeKind::Strongpoints: merged = MergeStrongpoints(fileName); break;
      case MergeKind::Units: merged = MergeUnits(fileName); break;
    }
  });
  return merged;
}

}  // namespace scn
