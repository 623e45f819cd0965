// Formation.ini: nine formations of place lines under their section headers.
//   input: Formation.ini
#include <cstring>

#include "FuzzSupport.h"
#include "ai/core/InstallPaths.h"
#include "ai/core/MainLoopAI.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::installExitHook();
  const fuzz::Scratch& scratch = fuzz::Scratch::get();
  const std::string target = scratch.path("target"), source = scratch.path("source");
  fuzz::useRegistry(target, source, "0");
  BuildDataDirs(target.c_str(), source.c_str());
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const fuzz::Scratch& scratch = fuzz::Scratch::get();
  scratch.write("target/DATA/Formation.ini", std::string_view(reinterpret_cast<const char*>(data), size));
  // Guards on both sides: a reader that wrote past its nine formations would hit them.
  static float table[FORMATIONS * FORMATION_FLOATS + 2];
  table[0] = table[FORMATIONS * FORMATION_FLOATS + 1] = 12345.0f;
  fuzz::runGuarded([] { LoadFormationPos("Formation.ini", table + 1); });
  if (table[0] != 12345.0f || table[FORMATIONS * FORMATION_FLOATS + 1] != 12345.0f)
    fuzz::fail("formation reader wrote outside its table");
  scratch.remove("target/DATA/OstrelLog.txt");
  return 0;
}
