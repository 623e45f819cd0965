// The editor's scenario file: load, save, load the saved file and save again.
// A file the editor saved must load completely and save to the same text.
//   input: a .scn file
#include <filesystem>

#include "DemoUnitTypes.h"
#include "FuzzSupport.h"
#include "editor/document/ScenarioDocument.h"
#include "platform/Platform.h"

namespace {

// The reader gives groups and units the next free slots and ignores the
// numbers in their headers, so those numbers are left out of the comparison.
std::string withoutGroupAndUnitSlots(std::string text) {
  for (const std::string prefix : {"[Chunk:CombatGroup(", "[Chunk:Unit("}) {
    for (size_t at = text.find(prefix); at != std::string::npos; at = text.find(prefix, at + 1)) {
      const size_t from = at + prefix.size(), close = text.find(')', from);
      if (close == std::string::npos || text.compare(from, close - from, "33") == 0) continue;
      text.erase(from, close - from);
    }
  }
  return text;
}

// The group of a script and the script and group of a row are written for the
// AI library, worked out from the chains; the editor does not read them back.
// A row that a damaged file gave to an unnamed script (which is not saved)
// is written with that script once and with none after the next load.
std::string withoutDerivedKeys(std::string text) {
  for (const std::string key : {"\n  CombatScript:", "\n  CombatGroup:"}) {
    for (size_t at = text.find(key); at != std::string::npos; at = text.find(key, at)) {
      const size_t end = text.find('\n', at + 1);
      text.erase(at, end == std::string::npos ? std::string::npos : end - at);
    }
  }
  return text;
}

// Fails with the first line where the two saved texts part.
void expectSame(const std::string& first, const std::string& second, const char* what) {
  if (second == first) return;
  size_t at = 0;
  while (at < first.size() && at < second.size() && first[at] == second[at]) ++at;
  const size_t line = first.rfind('\n', at) == std::string::npos ? 0 : first.rfind('\n', at) + 1;
  const size_t chunk = first.rfind("[Chunk", at) == std::string::npos ? 0 : first.rfind("[Chunk", at);
  fuzz::fail(what, first.substr(chunk, first.find('\n', chunk) - chunk) + " / " + first.substr(line, 60) +
                       " became " + second.substr(line, 60));
}


}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::installExitHook();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const fuzz::Scratch& scratch = fuzz::Scratch::get();
  scratch.write("in.scn", std::string_view(reinterpret_cast<const char*>(data), size));
  // A load that a bad value stopped keeps the records read so far, the one it
  // stopped in half read: only a complete load must save and load back unchanged.
  const bool complete = fuzz::loadScenarioWithDemoTypes(scratch.path("in.scn"));
  std::vector<std::string> changes;
  const std::string first = scn::ScenarioText(&changes);
  scratch.write("a.scn", first);
  if (!fuzz::loadScenarioWithDemoTypes(scratch.path("a.scn"))) fuzz::fail("a file the editor saved does not load completely");
  const std::string second = scn::ScenarioText();
  // Values the writer had to change (and said so) may settle only on the next save.
  if (complete && changes.empty())
    expectSame(withoutDerivedKeys(withoutGroupAndUnitSlots(first)), withoutDerivedKeys(withoutGroupAndUnitSlots(second)),
               "a file the editor saved does not load and save unchanged");
  // Saved twice, the file must load and save unchanged with every key.
  scratch.write("b.scn", second);
  if (!fuzz::loadScenarioWithDemoTypes(scratch.path("b.scn"))) fuzz::fail("a file the editor saved twice does not load completely");
  expectSame(withoutGroupAndUnitSlots(second), withoutGroupAndUnitSlots(scn::ScenarioText()),
             "a file the editor saved twice does not load and save unchanged");
  return 0;
}
