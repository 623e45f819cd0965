// The editor's landscape parts, loaded in the project's order: generator
// settings, object blocks, texture set, height map, layers. Each reader must
// refuse a bad file with a report; layers it took must save and load again
// to the same bytes.
//   input: .mgs | .obs | .txs | height .bmp | .scp
#include <string>

#include "FuzzSupport.h"
#include "editor/document/ScenarioDocument.h"
#include "editor/landscape/Generator.h"
#include "editor/landscape/LandscapeCommon.h"
#include "editor/landscape/LoadLandscape.h"
#include "editor/landscape/ObjBlkUnit.h"
#include "editor/landscape/TexturSelektor.h"
#include "platform/Platform.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::installExitHook();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const fuzz::Scratch& scratch = fuzz::Scratch::get();
  const auto parts = fuzz::splitParts(data, size, 5);
  const char* names[5] = {"in.mgs", "in.obs", "in.txs", "in.bmp", "in.scp"};
  for (int i = 0; i < 5; ++i) scratch.write(names[i], parts[size_t(i)]);
  land::ResetLandscapeState();
  scn::ResetDocument();
  land::Reports().clear();
  land::g_folders.editorDir = scratch.root();
  if (fuzz::runGuarded([&] {
        land::LoadMapGenSettings(scratch.path("in.mgs"));
        land::g_objBlkForm.LoadObjectBlocks(scratch.path("in.obs"));
        land::LoadTextureSet(scratch.path("in.txs"));
        land::LoadHeightmap(scratch.path("in.bmp"));
      }))
    return 0;
  if (land::LoadLayers(scratch.path("in.scp")) == 1) {
    if (land::SaveLayers(scratch.path("a.scp")) != 1) fuzz::fail("layers that loaded cannot be saved");
    if (land::LoadLayers(scratch.path("a.scp")) != 1) fuzz::fail("saved layers are refused on load");
    if (land::SaveLayers(scratch.path("b.scp")) != 1) fuzz::fail("reloaded layers cannot be saved");
    if (scratch.read("a.scp") != scratch.read("b.scp")) fuzz::fail("saved layers do not load and save unchanged");
  }
  land::ResetLandscapeState();
  return 0;
}
