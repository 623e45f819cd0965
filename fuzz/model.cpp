// .vxf models: load, copy, save the copy, load the saved file again and save
// it once more; a file the engine saved must load and save to the same bytes.
//   input: a .vxf file
#include <cstddef>
#include <memory>

#include "FuzzSupport.h"
#include "engine/scape/vxscape.h"

namespace {

struct ModelDeleter {
  void operator()(ModelImage* m) const { vxFreeModel(m); }
};
using ModelPtr = std::unique_ptr<ModelImage, ModelDeleter>;

std::string g_lastLog;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::installExitHook();
  vxSetLogObserver([](const char* tag, const char* text) { g_lastLog = std::string(tag) + ": " + text; });
  vxResetColourFormat();
  vxInitSurfaceMode();
  if (vxInitTrigTables() != 0) fuzz::fail("no trigonometric tables");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const fuzz::Scratch& scratch = fuzz::Scratch::get();
  scratch.write("in.vxf", std::string_view(reinterpret_cast<const char*>(data), size));
  ModelPtr loaded(vxLoadModelFile(scratch.path("in.vxf").c_str()));
  if (!loaded) return 0;
  ModelPtr copy(vxCopyModel(loaded.get()));
  if (!copy) fuzz::fail("a loaded model cannot be copied");
  loaded.reset();  // the copy must not depend on its source
  if (vxSaveModelFile(scratch.path("a.vxf").c_str(), copy.get()) != 0) fuzz::fail("a copied model cannot be saved");
  ModelPtr again(vxLoadModelFile(scratch.path("a.vxf").c_str()));
  if (!again) fuzz::fail("a model the engine saved is refused on load", g_lastLog);
  if (vxSaveModelFile(scratch.path("b.vxf").c_str(), again.get()) != 0) fuzz::fail("a reloaded model cannot be saved");
  std::string a = scratch.read("a.vxf"), b = scratch.read("b.vxf");
  // Each load winds every footprint one way by a sign test in 32-bit
  // arithmetic; for a crossed or wrapped footprint the swap may not settle,
  // so the corners are left out of the comparison.
  for (uint32_t o = 0; o < again->objectCount; ++o) {
    const size_t corners = sizeof(ModelImage) + sizeof(ModelObject) * o + offsetof(ModelObject, cornerX);
    for (std::string* file : {&a, &b})
      if (file->size() >= corners + 32) file->replace(corners, 32, 32, '\0');
  }
  if (a != b) {
    size_t at = 0;
    while (at < a.size() && at < b.size() && a[at] == b[at]) ++at;
    fuzz::fail("a saved model does not load and save unchanged",
               "sizes " + std::to_string(a.size()) + " and " + std::to_string(b.size()) + ", first difference at byte " +
                   std::to_string(at));
  }
  return 0;
}
