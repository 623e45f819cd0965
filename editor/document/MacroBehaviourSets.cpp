// The twelve macro behaviour sets shared by every scenario, read from the
// editor's BehaviourSet.scn into slots 128 to 139 (and up to 255).
#include <fstream>

#include "platform/Platform.h"
#include "DocumentEdit.h"
#include "ScenarioDocument.h"

namespace scn {

// Gives the slots below the macro range the name "---" and marks them unused, then numbers the
// macro slots from one, so slot 128 becomes "Set 1" and slot 139 "Set 12".
void InitBehaviourSetNames() {
  auto& sets = ScenarioDocument.BehaviourSets;
  for (int i = 0; i < FirstMacroBehaviourSet; ++i) {
    SetText(sets[i].Name, "---");
    sets[i].Used = 0;
  }
  for (int n = 0; n < MacroBehaviourSets; ++n) {
    TScnBehaviourSet& set = sets[FirstMacroBehaviourSet + n];
    SetText(set.Name, "Set " + std::to_string(n + 1));
    set.Used = 1;
  }
}

void LoadMacroBehaviourSets(const std::string& fileName) {
  std::ifstream in(plat::resolvePath(fileName), std::ios::binary);
  // A file that cannot be opened is reported and leaves the sets as they were.
  if (!in) {
    std::string message = "Can\xB4t open " + fileName + " for reading";
    plat::messageBox(message.c_str(), "TFileIO.LoadMacroBehaviourSets");
    return;
  }
  try {
    ChunkReader reader(in);
    for (int kind = reader.ReadChunk(); kind != ctEOF; kind = reader.ReadChunk()) {
      int index = ScenarioDocument.ChunkLineBuffer.Index;
      // The index comes from the file, so it is range-checked before use. Chunks of another kind
      // or for a slot below the macro range are passed over.
      if (kind == ctBehaviourSetNew && index >= FirstMacroBehaviourSet && index < MaxBehaviourSets)
        ReadBehaviourSet(index);
    }
  } catch (const ChunkError& error) {
    // Sets read before the error stay in place.
    plat::messageBox(error.what(), "TFileIO.LoadMacroBehaviourSets");
  }
}

void SetUpMacroBehaviourSets(const std::string& editorDir) {
  // Names come first, so a missing file still leaves usable defaults. Listeners are told in either
  // case.
  InitBehaviourSetNames();
  std::string file = plat::resolvePath(editorDir + "\\EditDirs\\ScnEdDat\\Data\\BehaviourSet.scn");
  if (plat::fileExists(file)) LoadMacroBehaviourSets(file);
  NotifyDocument(DocumentEvent::BehaviourSetsChanged);
}

}  // namespace scn
