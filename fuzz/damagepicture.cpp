// A unit's damage picture, read as the unit model table loads it: a refused
// file leaves no picture of size 0 x 0; an accepted one has its pixel rows
// where its header puts them, and every byte of width x height lies inside
// the file (the shell trace reads any of them).
//   input: a damage bitmap
#include <cstddef>
#include <cstring>
#include <string>

#include "FuzzSupport.h"
#include "engine/core/EngineLog.h"
#include "engine/core/MemoryBanks.h"
#include "engine/scape/ScapeNeighbours.h"
#include "engine/scape/UnitActors.h"

namespace {

uint32_t le32(const uint8_t* data, size_t size, size_t at) {
  uint32_t v = 0;
  for (size_t k = 0; k < 4; ++k) v |= uint32_t{at + k < size ? data[at + k] : uint8_t{0}} << (8 * k);
  return v;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::installExitHook();
  vxSetLogObserver([](const char*, const char*) {});
  const std::string folder = fuzz::Scratch::get().root() + "/";
  scapeNeighbours.modelFolder = [folder] { return folder; };
  scapeNeighbours.pictureFolder = [folder](const char*) { return folder; };
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const fuzz::Scratch& scratch = fuzz::Scratch::get();
  scratch.write("DAMAGE.BMP", std::string_view(reinterpret_cast<const char*>(data), size));
  vxFreeUnitModels();
  const int32_t n = vxLoadUnitModel("nomodel.vxf", nullptr, "DAMAGE.BMP");
  if (n != 0) fuzz::fail("the unit model table refused its first entry");
  UnitModelEntry& e = unitModels[n];
  if (!e.picture) {
    if (e.pictureWidth || e.pictureHeight || e.pictureFile) fuzz::fail("a refused picture left a size or a file");
    return 0;
  }
  if (!e.pictureFile || e.pictureWidth <= 0 || e.pictureHeight <= 0) fuzz::fail("an accepted picture has no size");
  const uint64_t start = 14 + uint64_t{le32(data, size, 14)} + 4 * uint64_t{le32(data, size, 46)};
  if (uint64_t(e.picture - e.pictureFile) != start) fuzz::fail("the pixel rows are not where the header puts them");
  if (uint32_t(e.pictureWidth) != le32(data, size, 18) || uint32_t(e.pictureHeight) != le32(data, size, 22))
    fuzz::fail("the size is not the header's");
  const size_t pixels = size_t(e.pictureWidth) * size_t(e.pictureHeight);
  if (start + pixels > size) fuzz::fail("the pixel rows reach past the file");
  if (std::memcmp(e.picture, data + start, pixels) != 0) fuzz::fail("the pixels are not the file's");
  vxFree(e.pictureFile);
  e.pictureFile = nullptr;
  e.picture = nullptr;
  return 0;
}
