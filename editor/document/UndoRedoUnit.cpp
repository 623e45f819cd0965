// The undo ring: ten whole-scenario snapshots in the process's private
// temporary folder, walked back and forth by undo and redo.
#include <stdlib.h>

#include <algorithm>
#include <filesystem>

#include "platform/Platform.h"
#include "ScenarioDocument.h"

namespace scn {

namespace {

// Made on first use; removed with everything in it when the process ends.
struct PrivateFolder {
  std::string path;
  PrivateFolder() {
    const char* base = std::getenv("TMPDIR");
    std::string pattern = std::string(base && *base ? base : "/tmp") + "/missionsmith-XXXXXX";
    if (mkdtemp(pattern.data()))
      path = pattern;
    else
      plat::messageBox("Can\xB4t create a temporary folder", "TempFolder");
  }
  ~PrivateFolder() {
    std::error_code ignored;
    if (!path.empty()) std::filesystem::remove_all(path, ignored);
  }
};

}  // namespace

const std::string& TempFolder() {
  static PrivateFolder folder;
  return folder.path;
}

std::string UndoRing::SlotFile(int slot) const {
  const std::string& folder = folder_.empty() ? TempFolder() : folder_;
  if (folder.empty()) return {};
  return folder + "/Undo" + std::to_string(slot) + ".tmp";
}

bool UndoRing::TakeSnapshot(const std::string& label) {
  std::string file = SlotFile(position_);
  if (file.empty() || !SaveScenario(file)) return false;
  labels_[static_cast<size_t>(position_)] = label;
  position_ = (position_ + 1) % Slots;
  undoCount_ = std::min(undoCount_ + 1, Slots);
  // A new change ends the line that redo could have walked back into.
  redoCount_ = 0;
  return true;
}

void UndoRing::Undo() {
  if (CanUndo() && LoadCombatGroups(SlotFile((position_ + 8) % Slots))) {
    redoCount_ = std::min(redoCount_ + 1, Slots);
    --undoCount_;
    position_ = (position_ + 9) % Slots;
  }
}

void UndoRing::Redo() {
  if (CanRedo() && LoadCombatGroups(SlotFile(position_))) {
    --redoCount_;
    undoCount_ = std::min(undoCount_ + 1, Slots);
    position_ = (position_ + 1) % Slots;
  }
}

// The newest state is in the slot before the position; its label names the
// edit that made it. Redo brings back the state at the position.
std::string UndoRing::UndoLabel() const {
  return CanUndo() ? labels_[static_cast<size_t>((position_ + Slots - 1) % Slots)] : std::string();
}

std::string UndoRing::RedoLabel() const {
  return CanRedo() ? labels_[static_cast<size_t>(position_)] : std::string();
}

UndoRing& UndoRedoRing() {
  static UndoRing ring;
  return ring;
}

}  // namespace scn
