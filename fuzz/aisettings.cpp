// AISettings.INI as the AI library reads it at start-up, with the one key it
// writes back.
//   input: AISettings.INI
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
  scratch.write("target/DATA/AISettings.INI", std::string_view(reinterpret_cast<const char*>(data), size));
  const std::string path = scratch.path("target/DATA/AISettings.INI");
  const bool missing = static_cast<uint8_t>(plat::iniGetInt("NetTest", "MultiPlayerNoSpotting", -1, path.c_str())) == 0xFF;
  if (!fuzz::runGuarded([] { LoadAISettings(); })) {
    if (_ai.ShotMissDist2 <= _ai.ShotMissDist1) fuzz::fail("second miss distance not above the first");
    // A missing switch is written back as 1 and reads so from then on.
    if (missing && plat::iniGetInt("NetTest", "MultiPlayerNoSpotting", -1, path.c_str()) != 1)
      fuzz::fail("the written spotting switch does not read back");
  }
  scratch.remove("target/DATA/OstrelLog.txt");
  return 0;
}
