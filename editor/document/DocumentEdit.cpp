// The edit seam of the document: the observers, the edits and undo and redo.
// Which parts an edit changed is found by comparing them before and after,
// so an edit cannot forget to tell a window that shows what it touched.
#include "DocumentEdit.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <utility>
#include <vector>

namespace scn {

namespace {

constexpr std::array<const char*, DocumentEventCount> kEventNames = {
    "MapChanged",      "GroupsChanged", "ScriptsChanged",   "BehaviourSetsChanged",
    "GoalsChanged",    "SettingsChanged", "TextsChanged",   "NodeCountChanged",
    "UnitTotalsChanged",
};

struct ObserverList {
  std::vector<std::pair<ObserverId, DocumentObserver>> entries;
  ObserverId next = 1;
};

ObserverList& Observers() {
  static ObserverList list;
  return list;
}

// Depth of the edits (and undo or redo steps) under way, and the events
// raised inside them, told when the outermost one ends.
int g_editDepth = 0;
DocumentEvents g_pending = 0;

struct EditDepth {
  EditDepth() { ++g_editDepth; }
  ~EditDepth() { --g_editDepth; }
  EditDepth(const EditDepth&) = delete;
  EditDepth& operator=(const EditDepth&) = delete;
};

void Deliver(DocumentEvents events) {
  for (int e = 0; e < DocumentEventCount; ++e) {
    auto event = static_cast<DocumentEvent>(e);
    if (!(events & EventBit(event))) continue;
    // Observers may come and go while they are told: walk the ids of this
    // moment and skip those removed meanwhile.
    std::vector<ObserverId> ids;
    for (const auto& entry : Observers().entries) ids.push_back(entry.first);
    for (ObserverId id : ids) {
      auto& entries = Observers().entries;
      auto it = std::find_if(entries.begin(), entries.end(),
                             [id](const auto& entry) { return entry.first == id; });
      if (it == entries.end()) continue;
      DocumentObserver observer = it->second;  // it may remove itself
      observer(event);
    }
  }
}

// The parts of the document an edit may change, copied before it.
struct PartsCopy {
  explicit PartsCopy(const TScenarioDocument& doc)
      : Nodes(doc.Nodes),
        PreDefPos(doc.PreDefPos),
        PathNodes(doc.PathNodes),
        Paths(doc.Paths),
        Areas(doc.Areas),
        MapSprites(doc.MapSprites),
        CombatGroups(doc.CombatGroups),
        Units(doc.Units),
        Tree(doc.Tree),
        CombatScripts(doc.CombatScripts),
        ScriptRows(doc.ScriptRows),
        BSListSets(doc.BSListSets),
        BSListRows(doc.BSListRows),
        BehaviourSets(doc.BehaviourSets),
        MissionGoals(doc.MissionGoals),
        Settings(doc.Settings),
        ArtAirTable(doc.ArtAirTable),
        Texts(doc.Language.Texts) {
    std::memcpy(UserDefGroupTable, doc.UserDefGroupTable, sizeof UserDefGroupTable);
  }

  DocumentEvents ChangedIn(const TScenarioDocument& doc) const {
    DocumentEvents events = 0;
    auto mark = [&](DocumentEvent event, bool changed) {
      if (changed) events |= EventBit(event);
    };
    mark(DocumentEvent::MapChanged, Nodes != doc.Nodes || PreDefPos != doc.PreDefPos ||
                                        PathNodes != doc.PathNodes || Paths != doc.Paths ||
                                        Areas != doc.Areas || MapSprites != doc.MapSprites);
    mark(DocumentEvent::GroupsChanged,
         CombatGroups != doc.CombatGroups || Units != doc.Units || !(Tree == doc.Tree) ||
             std::memcmp(UserDefGroupTable, doc.UserDefGroupTable, sizeof UserDefGroupTable) != 0);
    mark(DocumentEvent::ScriptsChanged,
         CombatScripts != doc.CombatScripts || ScriptRows != doc.ScriptRows);
    mark(DocumentEvent::BehaviourSetsChanged, BSListSets != doc.BSListSets ||
                                                  BSListRows != doc.BSListRows ||
                                                  BehaviourSets != doc.BehaviourSets);
    mark(DocumentEvent::GoalsChanged, MissionGoals != doc.MissionGoals);
    mark(DocumentEvent::SettingsChanged,
         !(Settings == doc.Settings) || ArtAirTable != doc.ArtAirTable);
    mark(DocumentEvent::TextsChanged, Texts != doc.Language.Texts);
    return events;
  }

  decltype(TScenarioDocument::Nodes) Nodes;
  decltype(TScenarioDocument::PreDefPos) PreDefPos;
  decltype(TScenarioDocument::PathNodes) PathNodes;
  decltype(TScenarioDocument::Paths) Paths;
  decltype(TScenarioDocument::Areas) Areas;
  decltype(TScenarioDocument::MapSprites) MapSprites;
  decltype(TScenarioDocument::CombatGroups) CombatGroups;
  decltype(TScenarioDocument::Units) Units;
  CombatGroupTree Tree;
  int32_t UserDefGroupTable[UserDefGroups][UserDefEntries];
  decltype(TScenarioDocument::CombatScripts) CombatScripts;
  decltype(TScenarioDocument::ScriptRows) ScriptRows;
  decltype(TScenarioDocument::BSListSets) BSListSets;
  decltype(TScenarioDocument::BSListRows) BSListRows;
  decltype(TScenarioDocument::BehaviourSets) BehaviourSets;
  decltype(TScenarioDocument::MissionGoals) MissionGoals;
  TGlobalSettings Settings;
  decltype(TScenarioDocument::ArtAirTable) ArtAirTable;
  decltype(TLanguageState::Texts) Texts;
};

// Ends the outermost edit: what changed, the flags, the snapshot, the events.
bool FinishEdit(const PartsCopy& before, const std::string& label, bool takeSnapshot) {
  auto& doc = ScenarioDocument;
  DocumentEvents events = g_pending | before.ChangedIn(doc);
  g_pending = 0;
  bool written = true;
  if (events & ScenarioParts) {
    doc.ScenarioChanged = true;
    if (takeSnapshot) written = UndoRedoRing().TakeSnapshot(label);
  }
  if (events & EventBit(DocumentEvent::TextsChanged)) doc.Language.TextsModified = true;
  Deliver(events);
  return written;
}

// One step of the ring. The map redraws in every case, as a failed step
// still leaves the designer looking at it.
template <class Step>
void RingStep(Step step) {
  auto& doc = ScenarioDocument;
  if (g_editDepth > 0) {  // inside an edit: the edit tells what changed
    step(UndoRedoRing());
    return;
  }
  PartsCopy before(doc);
  g_pending = 0;
  {
    EditDepth depth;
    step(UndoRedoRing());
  }
  DocumentEvents changed = g_pending | before.ChangedIn(doc);
  g_pending = 0;
  // The restored state is not the one last saved.
  if (changed & ScenarioParts) doc.ScenarioChanged = true;
  Deliver(changed | EventBit(DocumentEvent::MapChanged));
}

}  // namespace

const char* DocumentEventName(DocumentEvent event) {
  int e = static_cast<int>(event);
  return e >= 0 && e < DocumentEventCount ? kEventNames[static_cast<size_t>(e)] : "?";
}

ObserverId AddDocumentObserver(DocumentObserver observer) {
  auto& list = Observers();
  ObserverId id = list.next++;
  list.entries.emplace_back(id, std::move(observer));
  return id;
}

void RemoveDocumentObserver(ObserverId id) {
  auto& entries = Observers().entries;
  std::erase_if(entries, [id](const auto& entry) { return entry.first == id; });
}

void NotifyDocument(DocumentEvent event) {
  if (g_editDepth > 0)
    g_pending |= EventBit(event);
  else
    Deliver(EventBit(event));
}

DocumentEventBatch::DocumentEventBatch() { ++g_editDepth; }

DocumentEventBatch::~DocumentEventBatch() {
  if (--g_editDepth > 0) return;
  DocumentEvents events = std::exchange(g_pending, 0);
  Deliver(events);
}

bool ApplyEdit(const std::string& label, const DocumentChange& change) {
  auto& doc = ScenarioDocument;
  if (g_editDepth > 0) {
    change(doc);
    return true;
  }
  PartsCopy before(doc);
  g_pending = 0;
  try {
    EditDepth depth;
    change(doc);
  } catch (...) {
    FinishEdit(before, label, false);
    throw;
  }
  return FinishEdit(before, label, true);
}

bool CanUndo() { return UndoRedoRing().CanUndo(); }
bool CanRedo() { return UndoRedoRing().CanRedo(); }
void Undo() { RingStep([](UndoRing& ring) { ring.Undo(); }); }
void Redo() { RingStep([](UndoRing& ring) { ring.Redo(); }); }
std::string UndoLabel() { return UndoRedoRing().UndoLabel(); }
std::string RedoLabel() { return UndoRedoRing().RedoLabel(); }

}  // namespace scn
