// BehaviourSet.txt, the behaviour-set editor's option lists: a table read
// whole keeps at most eight options a list and names of at most 15 characters.
//   input: a BehaviourSet.txt file
#include <sstream>
#include <string>

#include "FuzzSupport.h"
#include "editor/document/BehaviourSetEditor.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::installExitHook();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
  scn::BehOptionTable table;
  std::string missing;
  if (!scn::ReadBehSet(in, table, missing)) {
    if (missing.empty()) fuzz::fail("a refused table names no missing section");
    return 0;
  }
  for (const auto& situation : table)
    for (const auto& options : situation) {
      if (options.size() > size_t(scn::kMaxBehOptions)) fuzz::fail("more than eight options kept");
      for (const scn::BehOption& o : options)
        if (o.name.size() > 15) fuzz::fail("an option name longer than 15 characters");
    }
  scn::BehSetEditor editor;
  editor.Create(table);
  return 0;
}
