// Setting.HAL, the display settings record, with a command line. A record the
// check passes may be searched for any "-PLAY" choice without reading outside
// its tables, and a chosen mode is one the engine can render.
//   input: the record (cut or padded with zeros to its size) | the command line
#include <string>

#include "FuzzSupport.h"
#include "engine/host/EngineExit.h"
#include "engine/host/HalSettings.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::installExitHook();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  auto parts = fuzz::splitParts(data, size, 2);
  parts[0].resize(hal::kRecordSize, '\0');
  HalRecord record;
  record.bytes.assign(parts[0].begin(), parts[0].end());
  if (!vxCheckHalRecord(record).empty()) return 0;
  const std::string line = parts[1].substr(0, 256);
  vxExitArmed = 1;
  int chosen = 0;
  if (fuzz::runGuarded([&] { chosen = vxParseRenderOptions(line.c_str(), record); })) return 0;
  if (chosen && !vxCheckHalRecord(record).empty()) fuzz::fail("a chosen display mode left the record unusable");
  return 0;
}
