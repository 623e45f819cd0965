// The texture set's combination picture (<set>_cmb64.bmp) that the final-data
// export cuts into 64 x 64 blocks: a refused file gives no block; an accepted
// one gives every block that lies inside the picture, each read from the file.
//   input: a 24-bit .bmp file
#include <cstddef>
#include <cstring>
#include <string>

#include "FuzzSupport.h"
#include "editor/landscape/FinalData.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::installExitHook();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const fuzz::Scratch& scratch = fuzz::Scratch::get();
  scratch.write("set_cmb64.bmp", std::string_view(reinterpret_cast<const char*>(data), size));
  if (!land::OpenCombinationBitmap(scratch.path("set_cmb64.bmp"))) {
    if (land::GetCMB64x64(0)) fuzz::fail("a refused picture gives a block");
    return 0;
  }
  // 16 blocks a row; the rows the picture holds and one past them.
  const int32_t height = static_cast<int32_t>(data[22] | data[23] << 8 | data[24] << 16 | uint32_t(data[25]) << 24);
  const uint32_t offset = data[10] | data[11] << 8 | data[12] << 16 | uint32_t(data[13]) << 24;
  const int rows = height / 64;
  for (int i = 0; i < 16 * (rows + 1) && i < 4096; ++i) {
    const uint8_t* block = land::GetCMB64x64(i);
    if ((block != nullptr) != (i / 16 < rows)) fuzz::fail("a block inside the picture is missing, or one outside given");
    if (!block) continue;
    // Its top row is file row height - 1 - top (rows bottom first), from column 64 x (i mod 16).
    const uint64_t row = uint64_t(height - 1 - (i / 16) * 64);
    if (std::memcmp(block, data + offset + row * 3072 + uint64_t(i % 16) * 192, 192) != 0)
      fuzz::fail("a block is not its part of the picture");
  }
  land::CloseCombinationBitmap();
  return 0;
}
