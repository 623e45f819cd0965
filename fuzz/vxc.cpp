// .vxc cockpit key points: a cockpit slot is loaded with the input as its
// key-point file beside a demo cockpit model, its head path is built, and the
// head is moved to every view point and run along the path.
//   input: a .vxc file
#include <cstddef>
#include <cstring>
#include <string>
#include <vector>

#include "FuzzSupport.h"
#include "devtools/demodata/CockpitWriter.h"
#include "engine/core/EngineLog.h"
#include "engine/host/EngineHost.h"
#include "engine/host/Views.h"
#include "engine/host/sim/Cockpit.h"
#include "engine/render/vxrender.h"
#include "engine/scape/vxscape.h"

namespace {
// The demo cockpit model is built once at start-up and kept here, then written beside each input's
// key points. The input is parsed twice, directly and through the slot loader, and the two must
// agree on the number of points. After that the camera is driven through head moves and along the
// head path, with the view state set by hand before each step and put back to its defaults at the
// end.
std::string g_model;
}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::installExitHook();
  vxSetLogObserver([](const char*, const char*) {});
  vxResetColourFormat();
  vxInitSurfaceMode();
  if (vxInitTrigTables() != 0) fuzz::fail("no trigonometric tables");
  engineHost.scene = vxCreateScene();
  if (!engineHost.scene) fuzz::fail("no scene");
  const std::vector<uint8_t> model = makeDemoCockpit(DemoCockpitKind::Station, 0).build();
  g_model.assign(model.begin(), model.end());
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const fuzz::Scratch& scratch = fuzz::Scratch::get();
  scratch.write("cd.vxf", g_model);
  scratch.write("cd.vxc", std::string_view(reinterpret_cast<const char*>(data), size));
  std::vector<KeyPoint> parsed;
  const bool accepted = vxParseKeyPoints(data, size, &parsed, nullptr);
  // The file needs 4 bytes and then 36 for each point, so three points need at least 112.
  if (accepted && 4 + 36 * parsed.size() > size) fuzz::fail("more key points than the file holds");
  for (const KeyPoint& k : parsed)
    if (k.name.size() > 11 || k.name.find('\0') != std::string::npos) fuzz::fail("a key-point name runs past its field");

  if (vxLoadCockpitSlot(scratch.path("cd").c_str(), 0) != 1) fuzz::fail("the demo cockpit model is refused");
  const CockpitSlot& slot = cockpit.slots[0];
  // A refused key-point file does not refuse the cockpit: the slot still loads, but with an empty
  // table, whatever the direct parse left in its list.
  if (slot.keyPoints.size() != (accepted ? parsed.size() : 0)) fuzz::fail("the slot's table differs from the file");
  // Besides the indices of the path, -1 is the one other value allowed.
  for (const HeadPathEntry& e : slot.headPath)
    if (e.next < -1 || e.next >= kHeadPathEntries) fuzz::fail("a head-path jump leaves the path");

  vxSelectCockpitSlot(0);
  engineScenario.viewType = 3;
  for (int32_t position = 0; position < 8; ++position)
    for (int32_t variant = 0; variant < 4; ++variant) {
      viewGlobals.headPosition = position;
      viewGlobals.variant = vxStartHeadMove(0, position, variant);
      // The variant returned may be lower than the one asked for: asking for 3 may give 0 to 3,
      // but nothing negative or higher.
      if (viewGlobals.variant < 0 || viewGlobals.variant > variant) fuzz::fail("a head move finds another variant");
      for (int frame = 0; frame < 3; ++frame) vxUpdateCockpitCamera();
      if (cockpit.currentSlot < 0 || cockpit.currentSlot >= kCockpitSlots) fuzz::fail("the head left the slots");
      // The camera updates may have changed the current slot, so slot 0 is selected again before
      // the next move.
      vxSelectCockpitSlot(0);
    }
  viewGlobals.headPathMode = 1;
  for (int32_t i = 0; i < kHeadPathEntries; ++i) {
    // The index is set for each entry, so every one is visited wherever the jumps of the path
    // would lead.
    viewGlobals.headPathIndex = i;
    vxUpdateCockpitCamera();
  }
  viewGlobals = ViewGlobals{};
  return 0;
}
