// The key layout files: layout.txt and keytable.txt are read, every binding
// stays inside the input array, and a frame's key scan runs over them.
//   input: layout.txt, then keytable.txt
#include <cstddef>
#include <cstring>
#include <string>

#include "FuzzSupport.h"
#include "engine/core/AIEntries.h"
#include "engine/core/EngineState.h"
#include "engine/host/EngineExit.h"
#include "engine/host/Menus.h"
#include "engine/host/Commands.h"
#include "engine/host/EngineHost.h"

namespace {
void noOrder(int) {}
int noMessage(int, int, int, int, int, int, int, int) { return 0; }
int noLog(int, const char*, ...) { return 0; }
const char* noText(int) { return nullptr; }
}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::installExitHook();
  vxSetAIEntry("_AICommand", reinterpret_cast<void*>(&noOrder));
  vxSetAIEntry("_SendGameMessage", reinterpret_cast<void*>(&noMessage));
  vxSetAIEntry("_SendLogMessage", reinterpret_cast<void*>(&noLog));
  vxSetAIEntry("GetMsgString", reinterpret_cast<void*>(&noText));
  vxExitArmed = 0;  // an exit command returns
  engineScenario.scenarioStarted = 0;
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const fuzz::Scratch& scratch = fuzz::Scratch::get();
  const std::vector<std::string> parts = fuzz::splitParts(data, size, 2);
  scratch.write("layout.txt", parts[0]);
  scratch.write("keytable.txt", parts[1]);
  vxLoadKeyLayout(scratch.path("layout.txt").c_str(), scratch.path("keytable.txt").c_str());
  if (keyBindings.size() > parts[0].size()) fuzz::fail("more bindings than the file has words");
  for (const KeyBinding& b : keyBindings) {
    if (b.input < 0 || b.input > 306) fuzz::fail("a binding outside the input codes");
    if (b.command < -1 || b.command >= kCommandCount) fuzz::fail("a command outside the table");
  }
  // One frame with every input down runs every binding; the AI's orders go nowhere.
  std::memset(engineHost.input, 0x80, sizeof engineHost.input);
  std::memset(engineHost.previousInput, 0, sizeof engineHost.previousInput);
  commands = CommandState{};
  vxScanKeyboard();
  vxSetMenuState(0);
  return 0;
}
