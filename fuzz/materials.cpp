// MISC\MTYPE.DAT, the lighting figures of the sixteen materials: read as the
// engine starts, then every material's shade levels are built from them, as a
// texture palette whose colours use all sixteen classes brings about.
//   input: MTYPE.DAT
#include <cstddef>
#include <string>

#include "FuzzSupport.h"
#include "engine/core/DataPaths.h"
#include "engine/core/EngineLog.h"
#include "engine/host/EngineHost.h"
#include "engine/render/ColourTables.h"
#include "engine/render/Surface.h"

namespace {

int32_t intAt(const uint8_t* p) { return static_cast<int32_t>(p[0] | p[1] << 8 | p[2] << 16 | uint32_t(p[3]) << 24); }

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::installExitHook();
  vxSetLogObserver([](const char*, const char*) {});
  const std::string root = fuzz::Scratch::get().root();
  fuzz::useRegistry(root + "/target", root + "/source", "0");
  vxFreePaths();
  vxResetColourFormat();
  vxInitSurfaceMode();
  if (!vxAllocShadePalettes(1)) fuzz::fail("no shade palettes");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const fuzz::Scratch& scratch = fuzz::Scratch::get();
  scratch.write("target/DATA/MISC/MTYPE.DAT", std::string_view(reinterpret_cast<const char*>(data), size));
  for (MaterialLighting& m : globalMaterialTable) m = MaterialLighting{};
  _vxLoadMaterialList();
  if (size < 3520) {
    for (const MaterialLighting& m : globalMaterialTable)
      if (m.first || m.second || m.third) fuzz::fail("a short file set material figures");
    return 0;
  }
  for (int i = 0; i < kMaterialCount; ++i) {
    const MaterialLighting& m = globalMaterialTable[i];
    if (m.first != intAt(data + 3328 + 4 * i) || m.second != intAt(data + 3392 + 4 * i) ||
        m.third != intAt(data + 3456 + 4 * i))
      fuzz::fail("a material's figures are not the file's");
  }
  int32_t colours[256];
  uint8_t classes[256];
  for (int k = 0; k < 256; ++k) {
    colours[k] = static_cast<int32_t>(0x010203u * uint32_t(k));
    classes[k] = static_cast<uint8_t>(k);  // every class, and past the last
  }
  if (!vxSendTexturePalette(0, colours, classes)) fuzz::fail("the palette was refused");
  return 0;
}
