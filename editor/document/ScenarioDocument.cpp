// The global scenario document: its tables, the free-slot searches with their
// low-water warnings, unit ids, the combat-group tree and the map symbols.
#include <cstring>
#include <algorithm>
#include <memory>
#include <new>
#include <string_view>
#include <type_traits>

#include "platform/Platform.h"
#include "DocumentEdit.h"
#include "ScenarioDocument.h"

namespace scn {

namespace {
// Static storage suits a record this large. Other code reaches it through the ScenarioDocument
// reference below, so this name stays private to the file.
TScenarioDocument g_document;

// One free-slot search: its range, where the warning starts, and its texts.
struct SlotSearch {
  // The range includes both ends. warnFrom is compared with the slot found, not with a count of
  // free slots, so a gap low in the table keeps the search quiet even when the end is full.
  int first, last, warnFrom;
  const char* message;
  const char* caption;
};

// The warning starts 15 slots before the last one: 2047 - 15 = 2032. The other tables with a "16"
// text follow the same sum, such as 128 - 15 = 113.
constexpr SlotSearch kNodeSearch{0, 2047, 2032, "less than 16 Nodes available",
                                 "function: TMapForm.GetFreeNode"};
constexpr SlotSearch kPreDefPosSearch{0, 128, 113, "less than 16 PreDefPos available",
                                      "function: TMapForm.GetFreePreDefPos"};
constexpr SlotSearch kPathNodeSearch{0, 2047, 2032, "less than 16 PathNodes available",
                                     "function: TPathForm.GetFreePathNode"};
constexpr SlotSearch kPathSearch{0, 512, 497, "less than 16 Paths available",
                                 "function: TMapForm.GetFreePath"};
constexpr SlotSearch kAreaSearch{0, 127, 112, "less than 16 Areas available",
                                 "function: TAreaForm.GetFreeArea"};
// Ending at 128 keeps the search off slot 129, the reserved global entry, although the table has
// 130 slots.
constexpr SlotSearch kScriptSearch{0, 128, 113, "less than 16 CombatScripts available",
                                   "function: TCGScriptList.GetFreeCombatScript"};
constexpr SlotSearch kRowSearch{0, 1024, 1009, "less than 16 ScriptRows available",
                                "function: TCGScriptList.GetFreeScriptRow"};
constexpr SlotSearch kUnitSearch{0, 128, 113, "less than 16 SceneUnits available",
                                 "function: CombatGroupUnit.GetFreeSceneUnit"};
// This small table warns later: 32 - 5 = 27. Ending at 32 keeps the reserved global group in slot
// 33 from being handed out.
constexpr SlotSearch kGroupSearch{0, 32, 27, "less than 6 CombatGroups available",
                                  "function: CombatGroupUnit.GetFreeCombatGroup"};
constexpr SlotSearch kBehSetSearch{0, 128, 113, "less than 16 BehaviourSets available",
                                   "function: TBSListForm.GetFreeBehSet"};
constexpr SlotSearch kBehSetRowSearch{0, 1024, 1009, "less than 16 BehSetRows available",
                                      "function: TBSListForm.GetFreeBehSetRow"};

// isFree is called only with slots inside the search range, so it may index its table directly.
// The lowest free slot at or after start wins. For areas, slot 111 is returned silently, while 112
// is returned with a warning.
template <class IsFree>
int FindFreeSlot(const SlotSearch& search, int start, IsFree isFree) {
  int found = -1;
  // A start below the range is raised to its first slot. A start beyond the last slot skips the
  // loop, which gives -1 and the warning.
  for (int slot = start < search.first ? search.first : start; slot <= search.last; ++slot) {
    if (isFree(slot)) {
      found = slot;
      break;
    }
  }
  // Finding nothing and finding a slot near the end show the same message, so a caller tells them
  // apart by the -1.
  if (found < 0 || found >= search.warnFrom) plat::messageBox(search.message, search.caption);
  return found;
}

// Counts nodes by the same rule GetFreeNode uses, where a node is free only if X and Y are both 0.
// The text holds the count plus one, so three used nodes read "Nodes:4". The text is set before
// the event goes out, so a listener reads the new value.
void RefreshNodeCounter() {
  auto& doc = ScenarioDocument;
  int used = 0;
  for (const auto& node : doc.Nodes) used += (node.X | node.Y) != 0 ? 1 : 0;
  doc.NodeCounterText = "Nodes:" + std::to_string(used + 1);
  NotifyDocument(DocumentEvent::NodeCountChanged);
}

// Folds only the ASCII letters A to Z; other bytes, such as accented letters in a one-byte code
// page, must match exactly. Neither pointer may be null.
bool EqualNoCase(const char* a, const char* b) {
  for (; *a && *b; ++a, ++b) {
    unsigned char ca = static_cast<unsigned char>(*a), cb = static_cast<unsigned char>(*b);
    if (ca >= 'A' && ca <= 'Z') ca = static_cast<unsigned char>(ca + 32);
    if (cb >= 'A' && cb <= 'Z') cb = static_cast<unsigned char>(cb + 32);
    if (ca != cb) return false;
  }
  // The loop stops at the first end of either string, so this is true only when both end together:
  // "abc" and "ABCD" differ here.
  return *a == *b;
}
}  // namespace

// ResetDocument assigns into the same object rather than replacing it, so this reference and the
// addresses of the fixed tables stay valid across a reset.
TScenarioDocument& ScenarioDocument = g_document;

// Makes each slot map to itself, so Nodes[5] holds 5. Code that remaps through the tables then
// leaves slot numbers as they are until entries are changed.
void TRemapTables::SetIdentity() {
  // Every table is a prefix of one identity made once.
  static const auto kIdentity = [] {
    // Sized to the longest of the tables, so that each of them can be filled from its front part.
    std::array<int32_t, std::max({MaxNodes, MaxPaths, MaxPathNodes, MaxAreas, MaxPreDefPos, MaxCombatScripts,
                                   MaxScriptRows})> made{};
    for (size_t i = 0; i < made.size(); ++i) made[i] = static_cast<int32_t>(i);
    return made;
  }();
  auto identity = [](auto& table) {
    // Stops the build if a table outgrows the shared array, as the copy below would then read past
    // its end.
    static_assert(sizeof table <= sizeof kIdentity);
    std::memcpy(table.data(), kIdentity.data(), sizeof table);
  };
  identity(Nodes);
  identity(Paths);
  identity(PathNodes);
  identity(Areas);
  identity(PreDefPos);
  identity(CombatScripts);
  identity(ScriptRows);
}

void ResetDocument() {
  // The services must be taken out first, since the assignment below overwrites them with the
  // empty ones of the fresh document.
  TDocumentServices services = std::move(g_document.Services);
  // Built on the heap because a temporary of this size could overflow the stack.
  auto fresh = std::make_unique<TScenarioDocument>();
  g_document = std::move(*fresh);
  g_document.Services = std::move(services);
}

// ---------------------------------------------------------------- combat-group tree

CombatGroupTree::CombatGroupTree() {
  static constexpr std::array<const char*, RootCount> kRootTexts = {"german", "american",
                                                                    "british"};
  for (int i = 0; i < RootCount; ++i) {
    roots_[i].Text = kRootTexts[i];
    // Root images run from 1 to 3, one above the nationality number that indexes the root.
    roots_[i].Image = i + 1;
  }
}

// The three roots stay, with their texts, images and expanded state; only the groups and the units
// they own go.
void CombatGroupTree::DeleteAllGroups() {
  for (auto& root : roots_) root.Groups.clear();
}

// Counts nodes depth first, each parent before its children, whether expanded or not. A negative
// group asks for the root, a negative unit for the group. If root 0 has one group with two units,
// the root is 0, the group 1, the units 2 and 3, and root 1 is 4. A node that does not exist gives
// -1.
int CombatGroupTree::AbsoluteIndex(int root, int group, int unit) const {
  int index = 0;
  for (int r = 0; r < RootCount; ++r) {
    if (r == root && group < 0) return index;
    ++index;
    const auto& groups = roots_[r].Groups;
    for (int g = 0; g < static_cast<int>(groups.size()); ++g) {
      if (r == root && g == group && unit < 0) return index;
      ++index;
      for (int u = 0; u < static_cast<int>(groups[g].Units.size()); ++u) {
        if (r == root && g == group && u == unit) return index;
        ++index;
      }
    }
  }
  return -1;
}

int CombatGroupTree::GroupCount() const {
  int count = 0;
  for (const auto& root : roots_) count += static_cast<int>(root.Groups.size());
  return count;
}

// ---------------------------------------------------------------- clearing

namespace {

// Clearing compares before it writes: a table is mostly unused, and reading a
// free slot costs far less than writing it. Records are judged a block at a
// time, each by a test without branches, so that the reads of a block
// overlap; only a block holding a record that differs is written.
constexpr size_t kClearBlock = 16;

// differs must be false for exactly the form reset writes. A field it leaves out would keep its
// old value after clearing, and a mismatch with reset would rewrite the record on every clear.
template <class Record, class Differs, class Reset>
void ClearRecords(Record* records, size_t count, Differs differs, Reset reset) {
  for (size_t at = 0; at < count; at += kClearBlock) {
    // Cuts the last block short: 129 records make eight full blocks and one of a single record.
    const size_t end = std::min(count, at + kClearBlock);
    bool any = false;
    for (size_t i = at; i < end; ++i) any |= differs(records[i]);
    if (!any) continue;
    for (size_t i = at; i < end; ++i)
      if (differs(records[i])) reset(records[i]);
  }
}

// Records of plain bytes against a block of their cleared form, one
// comparison a block. The cleared form is made in zeroed bytes and a record
// is reset with its padding, so that equal fields show as equal bytes.
// The block, of 64 records, is made once for each table.
template <class Record, size_t N, class Adjust>
void ClearPlainTable(std::array<Record, N>& table, Adjust adjust) {
  // Comparing and copying records as raw bytes is valid only for such types; records holding
  // std::string go through ClearRecords instead.
  static_assert(std::is_trivially_copyable_v<Record>);
  constexpr size_t kBlock = 64;
  struct Image {
    alignas(Record) unsigned char bytes[kBlock * sizeof(Record)] = {};
  };
  // Made on the first call for each combination of record, size and adjust type, and adjust runs
  // only then. An adjust whose captured values change between calls would have no effect later.
  static const Image image = [&adjust] {
    Image made;
    // Construction in place gives the record its default member values, which need not be zero,
    // before adjust changes the fields that clear to something else.
    for (size_t i = 0; i < kBlock; ++i) adjust(*new (made.bytes + i * sizeof(Record)) Record());
    return made;
  }();
  const void* block = image.bytes;
  for (size_t at = 0; at < N; at += kBlock) {
    const size_t n = std::min(N - at, kBlock);
    // Padding counts in this comparison. A record with cleared fields but stray padding is simply
    // written again, which does no harm.
    if (std::memcmp(&table[at], block, n * sizeof(Record)) == 0) continue;
    // Every record of the block image is the same, so each table record is compared with the first
    // one.
    for (size_t i = at; i < at + n; ++i)
      if (std::memcmp(&table[i], block, sizeof(Record)) != 0) std::memcpy(&table[i], block, sizeof(Record));
  }
}

template <class Record, size_t N>
void ClearPlainTable(std::array<Record, N>& table) {
  ClearPlainTable(table, [](Record&) {});
}

template <class Record>
auto ResetTo(const Record& cleared) {
  // Holds a reference, not a copy. A temporary passed in lives until the end of the full call
  // expression, which is enough for ClearRecords, but the returned function must not be kept
  // longer.
  return [&cleared](Record& record) { record = cleared; };
}

// The tests below name every field: a record that grows must be looked at here.
static_assert(sizeof(std::string) == 32);
static_assert(sizeof(TCombatScript) == 288 && sizeof(TScriptRow) == 184 && sizeof(TUnits) == 368 &&
              sizeof(TBSListBehSet) == 40 && sizeof(TBehaviourSetRow) == 136 && sizeof(TScnArea) == 64);

// A script cleared, with both links at `link`.
bool ScriptDiffers(const TCombatScript& s, int32_t link) {
  // The OR of the sizes is zero only when every text is empty, which replaces eight tests by one.
  const size_t texts = s.NameShort.size() | s.NameLong.size() | s.Event.size() | s.EventParm1.size() |
                       s.EventParm1Group.size() | s.EventParm2.size() | s.EventParm2Group.size() |
                       s.BehaviourSet.size();
  const int32_t numbers = s.Priority | s.ScriptSet | s.Collapsed | s.RemoveOnExit | s.ReturnToTop;
  // The single | evaluates all parts without branching. The links are compared on their own
  // because their cleared value depends on the slot.
  return (texts != 0) | (numbers != 0) | (s.FirstScriptRow != link) | (s.NextScript != link);
}

bool RowDiffers(const TScriptRow& r) {
  const size_t texts = r.Command.size() | r.Parm1Group.size() | r.Parm1.size() | r.Parm2Group.size() | r.Parm2.size();
  const int32_t numbers = r.Formation | r.MessageID | r.SendTime | r.SendTo;
  // The AND of two numbers is -1 only when both are -1, so one test covers both links: 5 & -1
  // gives 5, which differs.
  return (texts != 0) | (numbers != 0) | ((r.NextRow & r.PrevRow) != -1);
}

bool SetDiffers(const TBSListBehSet& s) { return (s.Name.size() != 0) | (s.FirstRow != -1) | (s.Collapsed != 0); }

bool SetRowDiffers(const TBehaviourSetRow& r) {
  const size_t texts = r.State1.size() | r.Operator.size() | r.State2.size() | r.Behaviour.size();
  return (texts != 0) | ((r.NextRow & r.PrevRow) != -1);
}

bool AreaDiffers(const TScnArea& a) {
  const int32_t numbers = a.Type | a.Nodes[0] | a.Nodes[1] | a.NPArea[0] | a.NPArea[1] | a.NPArea[2] | a.Flags |
                          a.MergeMark | a.Link;
  return (a.Name.size() != 0) | (numbers != 0);
}

// Looks at whole char arrays, so bytes left behind a terminator also make a unit differ and get it
// cleared.
bool UnitDiffers(const TUnits& u) {
  uint64_t bytes = 0;  // the fixed arrays, eight bytes at a time
  auto fold = [&bytes](const void* data, size_t size) {
    for (size_t at = 0; at < size; at += 8) {
      uint64_t word;
      // Copying into a word avoids any demand on the alignment of the arrays.
      std::memcpy(&word, static_cast<const char*>(data) + at, 8);
      bytes |= word;
    }
  };
  // fold reads eight bytes at each step, so a size that is not a multiple of eight would make it
  // read past the array.
  static_assert(sizeof u.Modification % 8 == 0 && sizeof u.LongName % 8 == 0 && sizeof u.Name % 8 == 0);
  fold(u.Modification, sizeof u.Modification);
  fold(u.LongName, sizeof u.LongName);
  fold(u.Name, sizeof u.Name);
  size_t texts = 0;
  for (const auto& gun : u.GunNames) texts |= gun.size();
  const int32_t numbers = u.ComboIndex | u.TypeIndex | u.SlotIndex | u.CombatGroup | u.NodeExpanded | u.TreeNode |
                          u.SpriteIndex | u.Nationality | u.Experience | u.Score | u.PositionX | u.PositionY |
                          u.LookAngle | u.AvailableFrom | u.AvailableTo | u.FuelLevel | u.AmmoLevel |
                          u.SymbolIndex | u.ID;
  return (bytes != 0) | (texts != 0) | (numbers != 0) | (u.LookAtNode != -1);
}

}  // namespace

void ClearSprites() { ClearPlainTable(ScenarioDocument.MapSprites); }

// Takes the first unused symbol slot and returns its index. With all slots in use it returns -1
// and, unlike the free-slot searches, shows no message.
int AddSprite(int x, int y, int sourceLeft, int sourceTop, int width, int height,
                        int ref, bool isGroup) {
  auto& sprites = ScenarioDocument.MapSprites;
  for (int i = 0; i < MaxMapSprites; ++i) {
    if (sprites[i].Used) continue;
    MapSprite& s = sprites[i];
    // Wipes what an earlier symbol left, including Dest, Visible and Selected, which are not set
    // below.
    s = MapSprite{};
    s.X = x;
    s.Y = y;
    s.Width = width;
    s.Height = height;
    s.Source[0] = sourceLeft;
    s.Source[1] = sourceTop;
    // The source is stored as edges, not as a size: left 44 with width 22 gives right 66.
    s.Source[2] = sourceLeft + width;
    s.Source[3] = sourceTop + height;
    s.Used = 1;
    s.Ref = ref;
    s.IsGroup = isGroup ? 1 : 0;
    return i;
  }
  return -1;
}

// Restores each table to the form in which the free-slot searches see its slots as free. The
// combat-group tree is not touched here; DeleteAllGroups empties that.
void ClearScenario() {
  auto& doc = ScenarioDocument;
  ClearSprites();

  // Scripts 0-128 have both links at -1, the global entry at 0.
  TCombatScript script;
  // -1 ends a chain, whereas 0 is a real slot: a cleared script with 0 here would seem to own row
  // 0.
  script.FirstScriptRow = script.NextScript = -1;
  ClearRecords(doc.CombatScripts.data(), GlobalScriptEntry, [](const TCombatScript& s) { return ScriptDiffers(s, -1); },
               ResetTo(script));
  // Covers just slot 129, as 130 - 129 leaves one record. The link value in the test must agree
  // with the record written.
  ClearRecords(doc.CombatScripts.data() + GlobalScriptEntry, MaxCombatScripts - GlobalScriptEntry,
               [](const TCombatScript& s) { return ScriptDiffers(s, 0); }, ResetTo(TCombatScript{}));

  TScriptRow row;
  row.NextRow = row.PrevRow = -1;
  ClearRecords(doc.ScriptRows.data(), doc.ScriptRows.size(), RowDiffers, ResetTo(row));
  TBSListBehSet set;
  set.FirstRow = -1;
  ClearRecords(doc.BSListSets.data(), doc.BSListSets.size(), SetDiffers, ResetTo(set));
  TBehaviourSetRow setRow;
  setRow.NextRow = setRow.PrevRow = -1;
  ClearRecords(doc.BSListRows.data(), doc.BSListRows.size(), SetRowDiffers, ResetTo(setRow));
  TUnits unit;
  // Node 0 is a valid slot, so "no node" has to be -1. UnitDiffers tests for the same value.
  unit.LookAtNode = -1;
  ClearRecords(doc.Units.data(), doc.Units.size(), UnitDiffers, ResetTo(unit));
  // The adjusted fields need -1 because their default of 0 would name script 0 and node 0.
  ClearPlainTable(doc.CombatGroups, [](TScnCombatGroup& group) { group.FirstCombatScript = group.LookAtNode = -1; });
  ClearRecords(doc.Areas.data(), doc.Areas.size(), AreaDiffers, ResetTo(TScnArea{}));
  ClearPlainTable(doc.Nodes);
  ClearPlainTable(doc.Paths);
  ClearPlainTable(doc.PreDefPos);
  // No adjustment is needed: the record's own defaults are already -1, which is what
  // GetFreePathNode looks for.
  ClearPlainTable(doc.PathNodes);
}

// ---------------------------------------------------------------- chains

int GetScriptOfRow(int row) {
  const auto& doc = ScenarioDocument;
  for (int script = 0; script < 128; ++script) {
    bool found = false;
    // WalkChain returns nothing, so the visitor stores its result in found. The same value is its
    // return value and stops the walk at the match.
    WalkChain(doc.CombatScripts[script].FirstScriptRow, MaxScriptRows,
              [&](int r) { return doc.ScriptRows[r].NextRow; },
              [&](int r) { return found = (r == row); });
    if (found) return script;
  }
  return -1;
}

// Searches the groups in slot order, the global group in slot 33 included, so the lowest group
// wins if a script hangs on several chains. To look up many scripts, GroupsOfScripts saves walking
// the chains again for each.
int GetGroupOfScript(int script) {
  const auto& doc = ScenarioDocument;
  for (int group = 0; group < MaxCombatGroups; ++group) {
    bool found = false;
    WalkChain(doc.CombatGroups[group].FirstCombatScript, MaxCombatScripts,
              [&](int s) { return doc.CombatScripts[s].NextScript; },
              [&](int s) { return found = (s == script); });
    if (found) return group;
  }
  return -1;
}

void ScriptsOfRows(std::array<int16_t, MaxScriptRows>& owners) {
  const auto& doc = ScenarioDocument;
  owners.fill(-1);
  for (int script = 0; script < 128; ++script)
    WalkChain(doc.CombatScripts[script].FirstScriptRow, MaxScriptRows,
              [&](int r) { return doc.ScriptRows[r].NextRow; }, [&](int r) {
                // Keeps the first owner, so a row on two chains gets the lowest script, the same
                // answer GetScriptOfRow gives.
                if (owners[static_cast<size_t>(r)] < 0) owners[static_cast<size_t>(r)] = static_cast<int16_t>(script);
                return false;
              });
}

void GroupsOfScripts(std::array<int16_t, MaxCombatScripts>& owners) {
  const auto& doc = ScenarioDocument;
  owners.fill(-1);
  for (int group = 0; group < MaxCombatGroups; ++group)
    WalkChain(doc.CombatGroups[group].FirstCombatScript, MaxCombatScripts,
              [&](int s) { return doc.CombatScripts[s].NextScript; }, [&](int s) {
                // The first group to reach a script keeps it, in agreement with GetGroupOfScript.
                // Group numbers up to 33 fit easily in 16 bits.
                if (owners[static_cast<size_t>(s)] < 0) owners[static_cast<size_t>(s)] = static_cast<int16_t>(group);
                return false;
              });
}

std::vector<int> ScriptChain(int firstScript) {
  const auto& scripts = ScenarioDocument.CombatScripts;
  std::vector<int> chain;
  // A first slot of -1 gives an empty list. The walk detects a loop only by its length, so 3 to 5
  // and back to 3 yields repeated slots until 130 are collected.
  WalkChain(firstScript, MaxCombatScripts, [&](int s) { return scripts[static_cast<size_t>(s)].NextScript; },
            [&](int s) {
              chain.push_back(s);
              return false;
            });
  return chain;
}

// The list is a copy of the slot numbers, so a caller can relink or clear rows while going through
// it.
std::vector<int> RowChain(int firstRow) {
  const auto& rows = ScenarioDocument.ScriptRows;
  std::vector<int> chain;
  WalkChain(firstRow, MaxScriptRows, [&](int r) { return rows[static_cast<size_t>(r)].NextRow; }, [&](int r) {
    chain.push_back(r);
    return false;
  });
  return chain;
}

// ---------------------------------------------------------------- free-slot searches

int GetFreeNode(int start) {
  const auto& nodes = ScenarioDocument.Nodes;
  // The result is kept so that the counter can be renewed before returning, even when the search
  // fails. The slot found is still empty then and is not in the count.
  int slot = FindFreeSlot(kNodeSearch, start,
                          [&](int i) { return nodes[i].X == 0 && nodes[i].Y == 0; });
  RefreshNodeCounter();
  return slot;
}

// Only a record with both nodes at 0 is free; one with a single node set counts as used.
int GetFreePreDefPos(int start) {
  const auto& table = ScenarioDocument.PreDefPos;
  return FindFreeSlot(kPreDefPosSearch, start,
                      [&](int i) { return table[i].Nodes[0] == 0 && table[i].Nodes[1] == 0; });
}

int GetFreePathNode() {
  const auto& table = ScenarioDocument.PathNodes;
  // Tested against -1 rather than 0, because 0 is a valid node number.
  return FindFreeSlot(kPathNodeSearch, 0, [&](int i) { return table[i].Node == -1; });
}

int GetFreePath() {
  const auto& table = ScenarioDocument.Paths;
  return FindFreeSlot(kPathSearch, 0, [&](int i) { return table[i].Name[0] == 0; });
}

int GetFreeArea() {
  const auto& table = ScenarioDocument.Areas;
  return FindFreeSlot(kAreaSearch, 0, [&](int i) { return table[i].Name.empty(); });
}

// NameShort alone decides. Until the caller fills it, the next search returns the same slot,
// whatever else the record holds; the other searches depend on their key field in the same way.
int GetFreeCombatScript() {
  const auto& table = ScenarioDocument.CombatScripts;
  return FindFreeSlot(kScriptSearch, 0, [&](int i) { return table[i].NameShort.empty(); });
}

int GetFreeScriptRow() {
  const auto& table = ScenarioDocument.ScriptRows;
  return FindFreeSlot(kRowSearch, 0, [&](int i) { return table[i].Command.empty(); });
}

int GetFreeSceneUnit() {
  const auto& table = ScenarioDocument.Units;
  return FindFreeSlot(kUnitSearch, 0, [&](int i) { return table[i].Name[0] == 0; });
}

int GetFreeCombatGroup() {
  const auto& table = ScenarioDocument.CombatGroups;
  return FindFreeSlot(kGroupSearch, 0, [&](int i) { return table[i].Name[0] == 0; });
}

int GetFreeBehSet() {
  const auto& table = ScenarioDocument.BSListSets;
  return FindFreeSlot(kBehSetSearch, 0, [&](int i) { return table[i].Name.empty(); });
}

int GetFreeBehSetRow() {
  const auto& table = ScenarioDocument.BSListRows;
  return FindFreeSlot(kBehSetRowSearch, 0, [&](int i) { return table[i].State1.empty(); });
}

// ---------------------------------------------------------------- unit ids and types

int NewUnitID() {
  const auto& units = ScenarioDocument.Units;
  // The generator is seeded anew on each call, so two calls within one tick start from the same
  // numbers. Store the new id in a unit before asking for another, or both may be equal.
  plat::srand15(plat::tickCount());
  for (;;) {
    int r = plat::rand15();
    bool taken = false;
    for (const auto& unit : units) {
      // Only the low 15 bits are compared, so ids with and without bit 15 clash. Cleared units
      // hold ID 0, which keeps 0 from being picked while one exists.
      if ((unit.ID & 0x7FFF) == r) {
        taken = true;
        break;
      }
    }
    // Setting bit 15 turns 0x1234 into 0x9234.
    if (!taken) return r | 0x8000;
  }
}

// Keeps one running number per nation, with everything other than 1 counted as German. Types in
// the order German, German, American get 0, 1, 0.
void CreateComboBoxIndex() {
  auto& list = ScenarioDocument.UnitTypeList;
  int next[2] = {0, 0};
  for (int i = 0; i < list.Total && i < MAXUNIT; ++i) {
    TUnits& type = list.Types[i];
    int nation = type.Nationality == 1 ? 1 : 0;
    type.ComboIndex = next[nation]++;
  }
}

bool AddUnitType(const TUnits& type) {
  auto& list = ScenarioDocument.UnitTypeList;
  // A full catalogue is left unchanged, so the total and the nation counts keep in step.
  if (list.Total >= MAXUNIT) return false;
  list.Types[list.Total++] = type;
  (type.Nationality == 1 ? list.AmericanCount : list.GermanCount)++;
  return true;
}

// Entries are tried in catalogue order, so the first of several equal names is returned.
int FindUnitType(const char* name) {
  const auto& list = ScenarioDocument.UnitTypeList;
  for (int i = 0; i < list.Total && i < MAXUNIT; ++i)
    if (EqualNoCase(list.Types[i].Name, name)) return i;
  return -1;
}

}  // namespace scn
