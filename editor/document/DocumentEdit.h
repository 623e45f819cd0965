// How the scenario document changes: every edit goes through ApplyEdit, which
// marks the document changed, takes the undo snapshot and tells the observers
// which parts of the document changed. Undo and redo tell them the same way.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "ScenarioDocument.h"

namespace scn {

// ---------------------------------------------------------------- events

// A part of the document that changed. The windows on top listen for the
// parts they show.
enum class DocumentEvent {
  MapChanged,            // nodes, strongpoints, paths and their nodes, areas, map symbols
  GroupsChanged,         // combat groups, scene units, their tree, user-defined unit groups
  ScriptsChanged,        // combat scripts and their rows
  BehaviourSetsChanged,  // behaviour sets, and the list form's sets and rows
  GoalsChanged,          // mission goals
  SettingsChanged,       // global settings, weather, borders, strike texts
  TextsChanged,          // the language texts
  NodeCountChanged,      // NodeCounterText
  UnitTotalsChanged,     // StatusText: the unit totals of the last load
};
constexpr int DocumentEventCount = 9;

// The event's name, for logs and test reports.
const char* DocumentEventName(DocumentEvent event);

// A set of events, one bit per event.
using DocumentEvents = uint32_t;
constexpr DocumentEvents EventBit(DocumentEvent event) {
  return DocumentEvents{1} << static_cast<int>(event);
}
// The parts that the scenario file holds, and so an undo snapshot.
constexpr DocumentEvents ScenarioParts =
    EventBit(DocumentEvent::MapChanged) | EventBit(DocumentEvent::GroupsChanged) |
    EventBit(DocumentEvent::ScriptsChanged) | EventBit(DocumentEvent::BehaviourSetsChanged) |
    EventBit(DocumentEvent::GoalsChanged) | EventBit(DocumentEvent::SettingsChanged);

// ---------------------------------------------------------------- observers

using DocumentObserver = std::function<void(DocumentEvent)>;
using ObserverId = int;

// Observers hear every event, in the order they were added. An observer may
// add or remove observers, and make edits of its own, while it is told.
ObserverId AddDocumentObserver(DocumentObserver observer);
void RemoveDocumentObserver(ObserverId id);

// Tells the observers that a part changed. Inside an edit the event waits for
// the edit's end and is told once, however often it was raised.
void NotifyDocument(DocumentEvent event);

// Holds back the events raised while it lives and tells them once at its end
// (a whole load, say). Inside an edit the edit tells them.
class DocumentEventBatch {
 public:
  DocumentEventBatch();
  ~DocumentEventBatch();
  DocumentEventBatch(const DocumentEventBatch&) = delete;
  DocumentEventBatch& operator=(const DocumentEventBatch&) = delete;
};

// ---------------------------------------------------------------- edits

// Changes the document in place.
using DocumentChange = std::function<void(TScenarioDocument&)>;

// The one way to change the document. Runs the change, then:
// - when a part the scenario file holds changed: sets ScenarioChanged and
//   takes an undo snapshot under the label;
// - when the language texts changed: sets TextsModified (texts are not part
//   of a snapshot);
// - tells the observers every part that changed, each once.
// A change that changes nothing takes no snapshot and tells nothing. An edit
// made inside another edit's change joins it. When the change throws, the
// observers are told what it changed, no snapshot is taken, and the exception
// goes on. False when the snapshot could not be written.
bool ApplyEdit(const std::string& label, const DocumentChange& change);

// Undo and redo through the editor's ring. The map is told to redraw in
// every case; the parts the restored state changed are told as well.
bool CanUndo();
bool CanRedo();
void Undo();
void Redo();
// The edit that Undo would take back, and the one Redo would bring back.
std::string UndoLabel();
std::string RedoLabel();

}  // namespace scn
