// The briefing-map picture reader: a refused file leaves the output alone;
// a read one has exactly width x height pixels of a sane size.
//   input: a .bmp file
#include <cstddef>
#include <string>
#include <vector>

#include "FuzzSupport.h"
#include "engine/host/map/BriefingMap.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::installExitHook();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<uint16_t> pixels{0x1234};
  int32_t width = -1, height = -1;
  std::string why;
  if (vxDecodeBriefingBmp(data, size, pixels, width, height, why)) {
    if (width < 1 || height < 1) fuzz::fail("a read picture without a size");
    if (pixels.size() != static_cast<size_t>(width) * static_cast<size_t>(height)) fuzz::fail("pixels and size differ");
    if (static_cast<size_t>(width) * static_cast<size_t>(height) > size) fuzz::fail("more pixels than the file holds");
  } else {
    if (why.empty()) fuzz::fail("a refusal without a reason");
    if (width != -1 || height != -1) fuzz::fail("a refused picture set its size");
  }
  return 0;
}
