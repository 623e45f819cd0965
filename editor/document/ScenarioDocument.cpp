// The global scenario document: its tables, the free-slot searches with their
// low-water warnings, unit ids, the combat-group tree and the map symbols.
#include <cstring>
#include <memory>
#include <string_view>
#include <type_traits>

#include "platform/Platform.h"
#include "DocumentEdit.h"
#include "ScenarioDocument.h"

namespace scn {

namespace {
TScenarioDocument g_document;

// One free-slot search: its range, where the warning starts, and its texts.
struct SlotSearch {
  int first, last, warnFrom;
  const char* message;
  const char* caption;
};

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
constexpr SlotSearch kScriptSearch{0, 128, 113, "less than 16 CombatScripts available",
                                   "function: TCGScriptList.GetFreeCombatScript"};
constexpr SlotSearch kRowSearch{0, 1024, 1009, "less than 16 ScriptRows available",
                                "function: TCGScriptList.GetFreeScriptRow"};
constexpr SlotSearch kUnitSearch{0, 128, 113, "less than 16 SceneUnits available",
                                 "function: CombatGroupUnit.GetFreeSceneUnit"};
constexpr SlotSearch kGroupSearch{0, 32, 27, "less than 6 CombatGroups available",
                                  "function: CombatGroupUnit.GetFreeCombatGroup"};
constexpr SlotSearch kBehSetSearch{0, 128, 113, "less than 16 BehaviourSets available",
                                   "function: TBSListForm.GetFreeBehSet"};
constexpr SlotSearch kBehSetRowSearch{0, 1024, 1009, "less than 16 BehSetRows available",
                                      "function: TBSListForm.GetFreeBehSetRow"};

template <class IsFree>
int FindFreeSlot(const SlotSearch& search, int start, IsFree isFree) {
  int found = -1;
  for (int slot = start < search.first ? search.first : start; slot <= search.last; ++slot) {
    if (isFree(slot)) {
      found = slot;
      break;
    }
  }
  if (found < 0 || found >= search.warnFrom) plat::messageBox(search.message, search.caption);
  return found;
}

void RefreshNodeCounter() {
  auto& doc = ScenarioDocument;
  int used = 0;
  for (const auto& node : doc.Nodes)
    if (node.X != 0 || node.Y != 0) ++used;
  doc.NodeCounterText = "Nodes:" + std::to_string(used + 1);
  NotifyDocument(DocumentEvent::NodeCountChanged);
}

bool EqualNoCase(const char* a, const char* b) {
  for (; *a && *b; ++a, ++b) {
    unsigned char ca = static_cast<unsigned char>(*a), cb = static_cast<unsigned char>(*b);
    if (ca >= 'A' && ca <= 'Z') ca = static_cast<unsigned char>(ca + 32);
    if (cb >= 'A' && cb <= 'Z') cb = static_cast<unsigned char>(cb + 32);
    if (ca != cb) return false;
  }
  return *a == *b;
}
}  // namespace

TScenarioDocument& ScenarioDocument = g_document;

void TRemapTables::SetIdentity() {
  auto identity = [](auto& table) {
    for (size_t i = 0; i < table.size(); ++i) table[i] = static_cast<int32_t>(i);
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
  TDocumentServices services = std::move(g_document.Services);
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
    roots_[i].Image = i + 1;
  }
}

void CombatGroupTree::DeleteAllGroups() {
  for (auto& root : roots_) root.Groups.clear();
}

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

void ClearSprites() { ScenarioDocument.MapSprites.fill(MapSprite{}); }

int AddSprite(int x, int y, int sourceLeft, int sourceTop, int width, int height,
                        int ref, bool isGroup) {
  auto& sprites = ScenarioDocument.MapSprites;
  for (int i = 0; i < MaxMapSprites; ++i) {
    if (sprites[i].Used) continue;
    MapSprite& s = sprites[i];
    s = MapSprite{};
    s.X = x;
    s.Y = y;
    s.Width = width;
    s.Height = height;
    s.Source[0] = sourceLeft;
    s.Source[1] = sourceTop;
    s.Source[2] = sourceLeft + width;
    s.Source[3] = sourceTop + height;
    s.Used = 1;
    s.Ref = ref;
    s.IsGroup = isGroup ? 1 : 0;
    return i;
  }
  return -1;
}

namespace {

// The cleared form of each record. Only the records that differ from it are
// written: a table is mostly unused, and reading a free slot costs far less
// than building and freeing a blank record for it.
template <class Record>
const Record& ClearedRecord() {
  static const Record cleared = [] {
    Record r{};
    if constexpr (std::is_same_v<Record, TScriptRow> || std::is_same_v<Record, TBehaviourSetRow>) r.NextRow = r.PrevRow = -1;
    if constexpr (std::is_same_v<Record, TBSListBehSet>) r.FirstRow = -1;
    if constexpr (std::is_same_v<Record, TUnits>) r.LookAtNode = -1;
    if constexpr (std::is_same_v<Record, TScnCombatGroup>) r.FirstCombatScript = r.LookAtNode = -1;
    return r;
  }();
  return cleared;
}

// Equal bytes mean equal fields; unequal bytes (padding left over from an
// earlier write, say) cost no more than one needless copy.
template <class Record>
bool SameAsCleared(const Record& record, const Record& cleared) {
  if constexpr (std::is_trivially_copyable_v<Record>)
    return std::memcmp(&record, &cleared, sizeof(Record)) == 0;
  else
    return record == cleared;
}

template <class Table>
void ClearTable(Table& table) {
  const auto& cleared = ClearedRecord<typename Table::value_type>();
  for (auto& record : table)
    if (!SameAsCleared(record, cleared)) record = cleared;
}

}  // namespace

void ClearScenario() {
  auto& doc = ScenarioDocument;
  ClearSprites();
  ClearTable(doc.CombatScripts);
  for (int i = 0; i < GlobalScriptEntry; ++i) {
    doc.CombatScripts[i].FirstScriptRow = -1;
    doc.CombatScripts[i].NextScript = -1;
  }
  ClearTable(doc.ScriptRows);
  ClearTable(doc.BSListSets);
  ClearTable(doc.BSListRows);
  ClearTable(doc.Units);
  ClearTable(doc.CombatGroups);
  ClearTable(doc.Areas);
  ClearTable(doc.Nodes);
  ClearTable(doc.Paths);
  ClearTable(doc.PreDefPos);
  ClearTable(doc.PathNodes);
}

// ---------------------------------------------------------------- chains

int GetScriptOfRow(int row) {
  const auto& doc = ScenarioDocument;
  for (int script = 0; script < 128; ++script) {
    bool found = false;
    WalkChain(doc.CombatScripts[script].FirstScriptRow, MaxScriptRows,
              [&](int r) { return doc.ScriptRows[r].NextRow; },
              [&](int r) { return found = (r == row); });
    if (found) return script;
  }
  return -1;
}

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

// ---------------------------------------------------------------- free-slot searches

int GetFreeNode(int start) {
  const auto& nodes = ScenarioDocument.Nodes;
  int slot = FindFreeSlot(kNodeSearch, start,
                          [&](int i) { return nodes[i].X == 0 && nodes[i].Y == 0; });
  RefreshNodeCounter();
  return slot;
}

int GetFreePreDefPos(int start) {
  const auto& table = ScenarioDocument.PreDefPos;
  return FindFreeSlot(kPreDefPosSearch, start,
                      [&](int i) { return table[i].Nodes[0] == 0 && table[i].Nodes[1] == 0; });
}

int GetFreePathNode() {
  const auto& table = ScenarioDocument.PathNodes;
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
  plat::srand15(plat::tickCount());
  for (;;) {
    int r = plat::rand15();
    bool taken = false;
    for (const auto& unit : units) {
      if ((unit.ID & 0x7FFF) == r) {
        taken = true;
        break;
      }
    }
    if (!taken) return r | 0x8000;
  }
}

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
  if (list.Total >= MAXUNIT) return false;
  list.Types[list.Total++] = type;
  (type.Nationality == 1 ? list.AmericanCount : list.GermanCount)++;
  return true;
}

int FindUnitType(const char* name) {
  const auto& list = ScenarioDocument.UnitTypeList;
  for (int i = 0; i < list.Total && i < MAXUNIT; ++i)
    if (EqualNoCase(list.Types[i].Name, name)) return i;
  return -1;
}

}  // namespace scn
