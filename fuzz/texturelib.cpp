// Texture libraries: the .tlb index with its bitmap, read in both passes and
// sent to the texture manager. A bitmap part no longer than its headers and
// palette is completed with blank pixels, so that short inputs reach the
// pixel pass; a longer one is taken as it is.
//   input: the .tlb file | the _8.BMP file
#include "FuzzSupport.h"
#include "engine/scape/vxscape.h"

namespace {

constexpr size_t kPixelsAt = 1078;
constexpr size_t kWholeBitmap = kPixelsAt + size_t{256} * 4096;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::installExitHook();
  vxResetColourFormat();
  vxInitSurfaceMode();
  if (vxInitTrigTables() != 0) fuzz::fail("no trigonometric tables");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const fuzz::Scratch& scratch = fuzz::Scratch::get();
  auto parts = fuzz::splitParts(data, size, 2);
  if (parts[1].size() <= kPixelsAt) parts[1].resize(kWholeBitmap, '\0');
  scratch.write("lib1.tlb", parts[0]);
  scratch.write("lib1_8.BMP", parts[1]);
  const std::string index = scratch.path("lib1.tlb"), bitmap = scratch.path("lib1_8.BMP");
  // Pass 0 reads sizes and palettes; the texture memory announced after it takes the pixels.
  vxReadTextureLib(index.c_str(), bitmap.c_str(), 0, 0);
  vxRegisterTextureLibs();
  vxReadTextureLib(index.c_str(), bitmap.c_str(), 0, 1);
  if (textureList.count > textureLibs[0].count) fuzz::fail("more texture parts than library entries");
  for (int k = 0; k < textureList.count; ++k) {
    const TextureListEntry& e = textureList.entry[k];
    if (e.width < 0 || e.height < 0) fuzz::fail("texture part of negative size");
    const size_t bytes = size_t(e.width / 16) * size_t(e.height / 16) * 256;
    if (bytes && !vxTextureBytes(e.address, bytes)) fuzz::fail("texture part outside texture memory");
  }
  vxBuildMaterialTextureTable();
  vxReleaseTextureMemory();
  return 0;
}
