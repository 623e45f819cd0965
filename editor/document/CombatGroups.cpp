// The combat-group window's commands.
#include "CombatGroups.h"

#include <cmath>
#include <vector>

#include "UnitTypes.h"
#include "platform/Platform.h"

namespace scn {

namespace {

// Carries out the combat-group window's edits on two structures that must stay in step: the tree
// of nationality, group and unit nodes, and the fixed-size record tables of the scenario document.
// A node holds a Slot, the index of its record. A command first resolves the selection to a node,
// then checks the slot against its table, changes the record and finally adds or erases the node.
// Records refer to one another by index with -1 for no link, so links are followed or cut before a
// record is cleared.
TScenarioDocument& Doc() { return ScenarioDocument; }
bool NodeInTable(int n) { return n >= 0 && n < MaxNodes; }
bool ScriptInTable(int s) { return s >= 0 && s < MaxCombatScripts; }

// The result points into the Groups vector, so adding or erasing a group of that nationality can
// leave it dangling. The Unit part is ignored, so a unit selection resolves to its group.
TreeGroupNode* GroupNode(const TreeSelection& s) {
  if (s.Root < 0 || s.Root >= CombatGroupTree::RootCount || s.Group < 0) return nullptr;
  auto& groups = Doc().Tree.GetNationalityNode(s.Root).Groups;
  return s.Group < static_cast<int>(groups.size()) ? &groups[static_cast<size_t>(s.Group)] : nullptr;
}
TreeUnitNode* UnitNode(const TreeSelection& s) {
  TreeGroupNode* g = GroupNode(s);
  if (!g || s.Unit < 0 || s.Unit >= static_cast<int>(g->Units.size())) return nullptr;
  return &g->Units[static_cast<size_t>(s.Unit)];
}

// Resets the node record and writes -1 back through the reference, so the owner keeps no index to
// a cleared node. An index outside the table is dropped without touching a node.
void FreeLookAt(int32_t& lookAt) {
  if (lookAt != -1 && NodeInTable(lookAt)) Doc().Nodes[static_cast<size_t>(lookAt)] = TScnNode{};
  lookAt = -1;
}

// For a random value of 0 to 32767 the integer division gives 0 to 9, so the result is a multiple
// of 16 from -80 to 64. 16384 gives 5, hence an offset of 0.
int RandomOffset() { return (plat::rand15() * 10 / 32768 - 5) * 16; }

// Both ends are inclusive. The test is a plain function pointer, so the lambdas passed to it
// cannot capture and reach the tables through Doc().
int CountFree(int first, int last, bool (*isFree)(int)) {
  int n = 0;
  for (int i = first; i <= last; ++i) n += isFree(i) ? 1 : 0;
  return n;
}

}  // namespace

int GroupSlotAt(const TreeSelection& node) {
  TreeGroupNode* g = GroupNode(node);
  return g ? g->Slot : -1;
}

int UnitSlotAt(const TreeSelection& node) {
  TreeUnitNode* u = UnitNode(node);
  return u ? u->Slot : -1;
}

// The root index doubles as the nationality stored in the record. Both early returns come before
// any write, so a refusal leaves tree and tables as they were.
int NewCombatGroup(int root) {
  if (root < 0 || root >= CombatGroupTree::RootCount) return -1;
  int g = GetFreeCombatGroup();
  if (g < 0) return -1;
  TScnCombatGroup& rec = Doc().CombatGroups[static_cast<size_t>(g)];
  rec.SlotIndex = g;
  rec.Nationality = static_cast<int8_t>(root);
  // 0 is a usable index in both tables, so the absence of a look-at node or script has to be
  // written as -1.
  rec.LookAtNode = rec.FirstCombatScript = -1;
  rec.Variation[0] = rec.Variation[1] = rec.Variation[2] = 1;
  SetText(rec.Name, NewGroupText);
  TreeGroupNode node;
  node.Slot = g;
  node.Text = NewGroupText;
  Doc().Tree.GetNationalityNode(root).Groups.push_back(node);
  return g;
}

// Needs a selection of the group itself; one that names a unit is refused. If the last unit's slot
// is outside the table, no type is found and nothing is added.
int AddUnitToGroup(const TreeSelection& group) {
  auto& doc = Doc();
  TreeGroupNode* g = GroupNode(group);
  if (!g || group.Unit >= 0) return -1;
  TUnitTypeList& list = doc.UnitTypeList;
  int type = -1;
  CreateComboBoxList(group.Root);
  if (!g->Units.empty()) {
    int last = g->Units.back().Slot;
    if (last >= 0 && last < MaxSceneUnits) type = doc.Units[static_cast<size_t>(last)].TypeIndex;
  } else {
    type = list.ComboToType[0];
  }
  if (type < 0 || type >= list.Total) return -1;
  // This only warns: with 8 units present the ninth is still added after the box.
  if (static_cast<int>(g->Units.size()) >= MaxUnitsPerGroup)
    plat::messageBox("A combat group takes at most 8 units; the game leaves out the ones after the 8th.",
                     "Add unit to combat group");
  int s = GetFreeSceneUnit();
  if (s < 0) return -1;
  doc.Units[static_cast<size_t>(s)] = list.Types[static_cast<size_t>(type)];
  TreeUnitNode node;
  node.Slot = s;
  node.Text = NewUnitText;
  node.Image = node.SelectedImage = NewUnitImage;
  g->Units.push_back(node);
  g->Image = g->SelectedImage = 0;
  g->Expanded = true;
  // Records the unit just pushed, so its index is the new size minus one: the fourth unit gets 3.
  // While NewUnit stays true, PrepareModifyUnit refuses its work.
  UnitEditState& edit = CurrentUnitEdit();
  edit.CurrentUnitSlot = s;
  edit.Root = group.Root;
  edit.Group = group.Group;
  edit.Unit = static_cast<int>(g->Units.size()) - 1;
  edit.NewUnit = true;
  TUnits& unit = doc.Units[static_cast<size_t>(s)];
  // An index copied from the type entry would let FreeLookAt clear a node this unit does not own.
  unit.LookAtNode = -1;
  unit.ID = NewUnitID();
  return s;
}

// The type entry in the list serves as the working copy, so its level, score and modification
// values are overwritten here and stay changed after the return. The unit record itself is only
// read.
int PrepareModifyUnit(const TreeSelection& sel) {
  auto& doc = Doc();
  UnitEditState& edit = CurrentUnitEdit();
  TreeUnitNode* node = UnitNode(sel);
  if (!node || edit.NewUnit || node->Slot < 0 || node->Slot >= MaxSceneUnits) return -1;
  const TUnits& unit = doc.Units[static_cast<size_t>(node->Slot)];
  TUnitTypeList& list = doc.UnitTypeList;
  if (unit.TypeIndex < 0 || unit.TypeIndex >= list.Total) return -1;
  edit.CurrentUnitSlot = unit.SlotIndex;
  edit.Root = sel.Root;
  edit.Group = sel.Group;
  edit.Unit = sel.Unit;
  edit.NewUnit = false;
  TUnits& e = list.Types[static_cast<size_t>(unit.TypeIndex)];
  e.SlotIndex = node->Slot;
  e.Experience = unit.Experience;
  e.Score = unit.Score;
  e.FuelLevel = unit.FuelLevel;
  e.AmmoLevel = unit.AmmoLevel;
  node->Image = node->SelectedImage = 8 + unit.Experience;
  // The loop below overwrites e.Modification while still comparing against all eight entries, so
  // it needs this untouched copy.
  int32_t original[8];
  for (int i = 0; i < 8; ++i) original[i] = e.Modification[i];
  // The low 15 bits are the code and 0x8000 is a separate flag. A code the type knows takes the
  // type's entry at this position with the unit's flag: 0x0012 in the type and 0x8012 in the unit
  // give 0x8012. An unknown code becomes 255.
  for (int i = 0; i < 8; ++i) {
    int code = unit.Modification[i] & 0x7FFF;
    bool known = false;
    for (int k = 0; k < 8; ++k) known = known || (original[k] & 0x7FFF) == code;
    if (known)
      e.Modification[i] = (original[i] & ~0x8000) | (unit.Modification[i] & 0x8000);
    else
      e.Modification[i] = 255;
  }
  CreateComboBoxList(unit.Nationality);
  return e.ComboIndex;
}

// The node is erased even when its slot lies outside the table; then no record is touched.
bool RemoveUnit(const TreeSelection& sel) {
  TreeGroupNode* g = GroupNode(sel);
  TreeUnitNode* node = UnitNode(sel);
  if (!node) return false;
  if (node->Slot >= 0 && node->Slot < MaxSceneUnits) {
    TUnits& unit = Doc().Units[static_cast<size_t>(node->Slot)];
    // Has to come before the record is cleared, which would lose the index of the node to free.
    FreeLookAt(unit.LookAtNode);
    unit = TUnits{};
  }
  g->Units.erase(g->Units.begin() + sel.Unit);
  return true;
}

// The owning group is not passed in, so the groups are searched in turn until one chain holds the
// script. In a chain 4, 7, 9, removing 7 makes 4 point to 9; removing 4 makes the group start at
// 7.
bool RemoveCombatScriptFromCG(int script) {
  auto& doc = Doc();
  bool found = false;
  if (ScriptInTable(script)) {
    for (int g = 0; g < MaxCombatGroups && !found; ++g) {
      TScnCombatGroup& group = doc.CombatGroups[static_cast<size_t>(g)];
      if (group.FirstCombatScript == script) {
        group.FirstCombatScript = doc.CombatScripts[static_cast<size_t>(script)].NextScript;
        found = true;
        break;
      }
      WalkChain(group.FirstCombatScript, MaxCombatScripts,
                [&](int i) { return doc.CombatScripts[static_cast<size_t>(i)].NextScript; }, [&](int i) {
                  TCombatScript& s = doc.CombatScripts[static_cast<size_t>(i)];
                  if (s.NextScript != script) return false;
                  s.NextScript = doc.CombatScripts[static_cast<size_t>(script)].NextScript;
                  found = true;
                  return true;
                });
    }
  }
  if (!found) {
    plat::messageBox("Internal error: Couldn\xB4t remove empty CombatScript",
                     "CombatScriptUnit.RemoveCombatScriptFromCG");
    return false;
  }
  TCombatScript& s = doc.CombatScripts[static_cast<size_t>(script)];
  // The row indexes are collected first, because clearing the script loses the start of the chain
  // and clearing a row loses its links.
  std::vector<int> rows = RowChain(s.FirstScriptRow);
  s = TCombatScript{};
  s.FirstScriptRow = s.NextScript = -1;
  for (int r : rows) doc.ScriptRows[static_cast<size_t>(r)] = TScriptRow{};
  return true;
}

bool RemoveCombatGroup(const TreeSelection& sel) {
  auto& doc = Doc();
  TreeGroupNode* g = GroupNode(sel);
  if (!g || sel.Unit >= 0) return false;
  for (const auto& u : g->Units) {
    if (u.Slot < 0 || u.Slot >= MaxSceneUnits) continue;
    TUnits& unit = doc.Units[static_cast<size_t>(u.Slot)];
    FreeLookAt(unit.LookAtNode);
    unit = TUnits{};
  }
  if (g->Slot >= 0 && g->Slot < MaxCombatGroups) {
    TScnCombatGroup& rec = doc.CombatGroups[static_cast<size_t>(g->Slot)];
    FreeLookAt(rec.LookAtNode);
    // Each next link is read before its script goes.
    for (int s : ScriptChain(rec.FirstCombatScript)) RemoveCombatScriptFromCG(s);
    // The record must last until its scripts are gone, since RemoveCombatScriptFromCG finds them
    // through FirstCombatScript. With scripts 4 and 7, removing 4 moves the start to 7, and
    // removing 7 ends the chain.
    rec = TScnCombatGroup{};
  }
  auto& groups = doc.Tree.GetNationalityNode(sel.Root).Groups;
  groups.erase(groups.begin() + sel.Group);
  return true;
}

// The leader is simply the first unit node, so only the tree order changes and no slot moves.
// Units A, B, C, D with C selected become C, A, B, D.
bool MakeLeader(const TreeSelection& sel) {
  TreeGroupNode* g = GroupNode(sel);
  if (!UnitNode(sel)) return false;
  // Taken by value, because erasing would leave a reference pointing at another unit.
  TreeUnitNode node = g->Units[static_cast<size_t>(sel.Unit)];
  g->Units.erase(g->Units.begin() + sel.Unit);
  g->Units.insert(g->Units.begin(), node);
  return true;
}

int CopyUnit(const TreeSelection& sel) {
  auto& doc = Doc();
  TreeGroupNode* g = GroupNode(sel);
  TreeUnitNode* node = UnitNode(sel);
  if (!node || node->Slot < 0 || node->Slot >= MaxSceneUnits) return -1;
  if (static_cast<int>(g->Units.size()) >= MaxUnitsPerGroup)
    plat::messageBox("A combat group takes at most 8 units; the game leaves out the ones after the 8th.",
                     "Copy Unit");
  int s = GetFreeSceneUnit();
  if (s < 0) return -1;
  TUnits& copy = doc.Units[static_cast<size_t>(s)];
  copy = doc.Units[static_cast<size_t>(node->Slot)];
  copy.SlotIndex = s;
  // A unit with 0 in either coordinate keeps its position. Otherwise each axis gets its own
  // offset: an X of 1000 ends between 920 and 1064.
  if (copy.PositionX != 0 && copy.PositionY != 0) {
    copy.PositionX += RandomOffset();
    copy.PositionY += RandomOffset();
  }
  copy.LookAtNode = -1;
  copy.ID = NewUnitID();
  TreeUnitNode added;
  added.Slot = s;
  added.Text = NewUnitText;
  g->Units.push_back(added);
  return s;
}

// Works in two phases: it counts what the copy needs and what is free, then fills slots. The
// refusals come before the first write, so they leave no half-made group.
int CopyGroup(const TreeSelection& sel) {
  auto& doc = Doc();
  TreeGroupNode* src = GroupNode(sel);
  if (!src || sel.Unit >= 0 || src->Slot < 0 || src->Slot >= MaxCombatGroups) return -1;
  const TScnCombatGroup source = doc.CombatGroups[static_cast<size_t>(src->Slot)];
  std::vector<int> scripts = ScriptChain(source.FirstCombatScript);
  int rowsNeeded = 0;
  for (int s : scripts) rowsNeeded += static_cast<int>(RowChain(doc.CombatScripts[static_cast<size_t>(s)].FirstScriptRow).size());
  // Limits the recorded count to the nodes that exist: 5 recorded with 3 in the tree gives 3, and
  // a negative count gives 0.
  int unitsNeeded = std::min<int>(std::max<int>(source.NrUnits, 0), static_cast<int>(src->Units.size()));
  int freeScripts = CountFree(0, GlobalScriptEntry - 1, [](int i) { return Doc().CombatScripts[static_cast<size_t>(i)].NameShort.empty(); });
  int freeRows = CountFree(0, MaxScriptRows - 1, [](int i) { return Doc().ScriptRows[static_cast<size_t>(i)].Command.empty(); });
  int freeUnits = CountFree(0, MaxSceneUnits - 1, [](int i) { return Doc().Units[static_cast<size_t>(i)].Name[0] == 0; });
  if (freeScripts < static_cast<int>(scripts.size()) || freeRows < rowsNeeded || freeUnits < unitsNeeded) {
    plat::messageBox("Not enough free combat scripts, script rows or units to copy this group.", "Copy Group");
    return -1;
  }
  int g = GetFreeCombatGroup();
  if (g < 0) return -1;
  TScnCombatGroup& copy = doc.CombatGroups[static_cast<size_t>(g)];
  copy = source;
  copy.LookAtNode = -1;
  TreeGroupNode node;
  node.Slot = g;
  node.Text = CopyGroupText;

  // Each slot is filled before the next search, so the searches give distinct slots.
  copy.FirstCombatScript = -1;
  int previousScript = -1;
  for (int s : scripts) {
    int n = GetFreeCombatScript();
    if (n < 0) break;
    TCombatScript& ns = doc.CombatScripts[static_cast<size_t>(n)];
    ns = doc.CombatScripts[static_cast<size_t>(s)];
    ns.NextScript = -1;
    if (ns.NameShort.empty()) ns.NameShort = "ComScr" + std::to_string(n);  // a linked script never looks free
    if (previousScript < 0)
      copy.FirstCombatScript = n;
    else
      doc.CombatScripts[static_cast<size_t>(previousScript)].NextScript = n;
    previousScript = n;
    ns.FirstScriptRow = -1;
    int prevRow = -1;
    // Rows are linked both ways. Source rows copied to 20 and 21 end with 20 pointing forward to
    // 21, 21 back to 20, and -1 at the outer ends.
    for (int r : RowChain(doc.CombatScripts[static_cast<size_t>(s)].FirstScriptRow)) {
      int nr = GetFreeScriptRow();
      if (nr < 0) break;
      TScriptRow& row = doc.ScriptRows[static_cast<size_t>(nr)];
      row = doc.ScriptRows[static_cast<size_t>(r)];
      // An empty Command marks a row as free in the count above, so a linked row must not keep
      // one.
      if (row.Command.empty()) row.Command = "-";
      row.PrevRow = prevRow;
      row.NextRow = -1;
      if (prevRow < 0)
        ns.FirstScriptRow = nr;
      else
        doc.ScriptRows[static_cast<size_t>(prevRow)].NextRow = nr;
      prevRow = nr;
    }
  }

  copy.SlotIndex = g;
  copy.PositionX = copy.PositionY = 0;
  copy.FirstUnitSlot = -1;
  for (int i = 0; i < unitsNeeded; ++i) {
    int from = src->Units[static_cast<size_t>(i)].Slot;
    if (from < 0 || from >= MaxSceneUnits) continue;
    int s = GetFreeSceneUnit();
    if (s < 0) break;
    // Units with a slot outside the table are skipped, so this is the first one really copied, or
    // stays -1 if there is none.
    if (copy.FirstUnitSlot < 0) copy.FirstUnitSlot = s;
    TUnits& unit = doc.Units[static_cast<size_t>(s)];
    unit = doc.Units[static_cast<size_t>(from)];
    unit.SlotIndex = s;
    unit.PositionX = unit.PositionY = 0;
    unit.LookAtNode = -1;
    unit.ID = NewUnitID();
    TreeUnitNode added;
    added.Slot = s;
    added.Text = NewUnitText;
    node.Units.push_back(added);
  }
  // Comes last because growing the vector may move the nodes, and src points into it.
  doc.Tree.GetNationalityNode(sel.Root).Groups.push_back(node);
  return g;
}

// For a group selection the first unit's look-at goes, not the one in the group record. A unit
// that has none still gives true.
bool RemoveLookAt(const TreeSelection& sel) {
  auto& doc = Doc();
  int unit = -1;
  if (sel.Unit >= 0) {
    unit = UnitSlotAt(sel);
  } else if (TreeGroupNode* g = GroupNode(sel); g && !g->Units.empty()) {
    unit = g->Units.front().Slot;
  }
  if (unit < 0 || unit >= MaxSceneUnits) return false;
  FreeLookAt(doc.Units[static_cast<size_t>(unit)].LookAtNode);
  return true;
}

// Step 0 is the start and step 8 the target, with an eighth of the way between neighbours. From 0
// to 20 the values before rounding are 0, 2.5, 5, 7.5 and so on up to 20.
std::array<ScrollStep, 9> ScrollMapToSteps(int x0, int y0, int x, int y) {
  std::array<ScrollStep, 9> steps{};
  double dx = (x - x0) * 0.125, dy = (y - y0) * 0.125;
  for (int k = 0; k < 9; ++k)
    steps[static_cast<size_t>(k)] = {RoundHalfEven(x0 + k * dx), RoundHalfEven(y0 + k * dy)};
  return steps;
}

}  // namespace scn
