// The loading screen's pictures (SARVATH\Bitmaps\loadNN.bmp): a refused file
// leaves an empty picture; a read one has every padded pixel row inside the
// file, where its header puts them.
//   input: an 8-bit .bmp file
#include <cstddef>
#include <cstring>
#include <string>

#include "FuzzSupport.h"
#include "engine/core/DataPaths.h"
#include "engine/core/EngineLog.h"
#include "engine/host/EngineHost.h"

namespace {

// Built from single bytes, so alignment and host byte order do not matter; the top byte is widened
// to unsigned before the shift because 0x80 << 24 does not fit an int.
uint32_t le32(const uint8_t* p) { return p[0] | p[1] << 8 | p[2] << 16 | uint32_t(p[3]) << 24; }

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::installExitHook();
  vxSetLogObserver([](const char*, const char*) {});
  const std::string root = fuzz::Scratch::get().root();
  fuzz::useRegistry(root + "/target", root + "/source", "0");
  vxFreePaths();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const fuzz::Scratch& scratch = fuzz::Scratch::get();
  scratch.write("target/SARVATH/Bitmaps/load01.bmp", std::string_view(reinterpret_cast<const char*>(data), size));
  LoadingPicture picture;
  // A width that is neither zero nor valid shows whether a refusal really clears the picture.
  picture.width = -1;
  if (!vxLoadPicture(&picture, 1, "load")) {
    if (picture.loaded() || picture.width || picture.height) fuzz::fail("a refused picture kept a file or a size");
    return 0;
  }
  // Sizes are compared first, so memcmp stays inside both buffers.
  if (picture.file.size() != size || std::memcmp(picture.file.data(), data, size) != 0)
    fuzz::fail("the picture is not the file");
  // These reads reach up to byte 25 of the input and count on the loader having refused anything
  // shorter.
  if (picture.width != int32_t(le32(data + 18)) || picture.height != int32_t(le32(data + 22)) ||
      picture.pixelOffset != le32(data + 10))
    fuzz::fail("the size or pixel offset is not the header's");
  // Rows are padded to four bytes: a width of 5 needs a stride of at least 8.
  if (picture.width <= 0 || picture.height <= 0 || picture.stride < picture.width || picture.stride % 4 != 0)
    fuzz::fail("a read picture has no sane size");
  // Summed in 64 bits, since 65536 rows of 65536 bytes would wrap to 0 in 32.
  if (uint64_t{picture.pixelOffset} + uint64_t(picture.stride) * uint64_t(picture.height) > size)
    fuzz::fail("the pixel rows reach past the file");
  return 0;
}
