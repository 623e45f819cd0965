// Merging another scenario file's paths, areas, strongpoints and combat
// groups into the open one: a merge that is refused leaves the open document
// as it was, and whatever the merges took, the document saves to a file that
// loads completely.
//   input: the open .scn file | the .scn file merged into it
#include <string>

#include "DemoUnitTypes.h"
#include "FuzzSupport.h"
#include "editor/document/ScenarioDocument.h"
#include "editor/document/ScenarioMerges.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::installExitHook();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const fuzz::Scratch& scratch = fuzz::Scratch::get();
  const std::vector<std::string> parts = fuzz::splitParts(data, size, 2);
  scratch.write("open.scn", parts[0]);
  scratch.write("other.scn", parts[1]);
  // Only a complete load is a document the editor would merge into.
  if (!fuzz::loadScenarioWithDemoTypes(scratch.path("open.scn"))) return 0;
  using Merge = bool (*)(const std::string&);
  for (Merge merge : {Merge{scn::MergePaths}, Merge{scn::MergeAreas}, Merge{scn::MergeStrongpoints},
                      Merge{scn::MergeUnits}}) {
    const std::string before = scn::ScenarioText();
    if (!merge(scratch.path("other.scn")) && scn::ScenarioText() != before)
      fuzz::fail("a refused merge changed the open document");
  }
  scratch.write("saved.scn", scn::ScenarioText());
  if (!fuzz::loadScenarioWithDemoTypes(scratch.path("saved.scn"))) fuzz::fail("a document with merged records saves to a file that does not load");
  return 0;
}
