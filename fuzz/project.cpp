// The editor's project file and the parts it names: the project's lines are
// joined to the editor folder (or redirected into the theatre's project
// folder), and each part that exists is loaded by its own reader, whatever
// the lines say.
//   input: .qxp | .scp | .mgs | .obs | .txs | height .bmp
#include <string>

#include "FuzzSupport.h"
#include "editor/document/ScenarioDocument.h"
#include "editor/landscape/LandscapeCommon.h"
#include "editor/landscape/LoadLandscape.h"
#include "editor/landscape/ProjectFiles.h"
#include "editor/landscape/Theatre.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::installExitHook();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const fuzz::Scratch& scratch = fuzz::Scratch::get();
  scratch.clear();
  const auto parts = fuzz::splitParts(data, size, 6);
  const char* names[6] = {"in.qxp", "Projects/Normandy/in.scp", "Projects/Normandy/in.mgs",
                          "Projects/Normandy/in.obs", "in.txs", "inHeight.bmp"};
  for (int i = 0; i < 6; ++i) scratch.write(names[i], parts[size_t(i)]);
  land::ResetLandscapeState();
  scn::ResetDocument();
  land::Reports().clear();
  land::g_projectState = {};
  land::g_projectHooks = {};
  land::g_theatre = {};
  land::g_theatre.textureSetName = "NormandyS";
  land::g_theatre.projectFolder = "Normandy";
  land::g_theatre.projectKey = "\\normandy\\";
  land::g_folders.editorDir = scratch.root();
  bool loaded = false;
  if (fuzz::runGuarded([&] { loaded = land::LoadProject(scratch.path("in.qxp")); })) return 0;
  if (loaded && land::g_projectState.projectName != scratch.path("in.qxp"))
    fuzz::fail("a loaded project does not carry its own name");
  land::ResetLandscapeState();
  return 0;
}
