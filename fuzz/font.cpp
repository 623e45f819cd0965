// .chr fonts: load, then measure and draw text, wrapped text and a frame
// into a buffer guarded by the sanitizers; a loaded font must draw inside it.
//   input: a .chr file
#include <cstddef>
#include <string>
#include <vector>

#include "FuzzSupport.h"
#include "engine/render/ColourTables.h"
#include "engine/render/Font.h"
#include "engine/render/Surface.h"

namespace {
constexpr int kPitch = 256;
constexpr int kRows = 1200;  // a frame may reach 100 + the tallest glyph below its top
constexpr int kLimit = 120;
}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::installExitHook();
  vxResetColourFormat();
  vxInitSurfaceMode();
  if (!vxBuildBlendTables()) fuzz::fail("no blend tables");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const fuzz::Scratch& scratch = fuzz::Scratch::get();
  scratch.write("in.chr", std::string_view(reinterpret_cast<const char*>(data), size));
  if (vxLoadFont(0, scratch.path("in.chr").c_str()) != 0) return 0;
  std::string all;
  for (int c = 1; c < 256; ++c) all.push_back(static_cast<char>(c));
  std::vector<uint16_t> buffer(size_t{kPitch} * kRows, 0);
  const std::vector<uint16_t> clean = buffer;
  vxTextWidth(all.c_str(), 0);
  vxDrawText(kPitch, kLimit, buffer.data(), -5, -3, all.c_str(), 0);
  vxDrawText(kPitch, kLimit, buffer.data(), 10, 100, "Tiger 1 - 88 mm", 0);
  for (size_t i = size_t{kPitch} * kLimit; i < buffer.size(); ++i)
    if (buffer[i] != clean[i]) fuzz::fail("text drawn below the height limit");
  vxDrawTextWrapped(kPitch, kLimit, buffer.data(), 4, 2, 120, 9, "Enemy tanks approaching the crossroads", 0, 1);
  vxDrawTextWrapped(kPitch, kLimit, buffer.data(), 0, 0, 3, 1, all.c_str(), 0, 1);
  for (size_t i = size_t{kPitch} * kLimit; i < buffer.size(); ++i)
    if (buffer[i] != clean[i]) fuzz::fail("wrapped text drawn below the height limit");
  VxRect rects[4];
  vxDrawFrame(0, kPitch, buffer.data(), 0, 0, 200, 100, 0, 1, 1, &rects[0], &rects[1], &rects[2], &rects[3]);
  vxDrawFrame(1, kPitch, buffer.data(), 3, 3, 50, 20, 0, 0, 0, &rects[0], &rects[1], &rects[2], &rects[3]);
  vxDrawGlyph(kPitch, buffer.data(), 0, 0, 12, 0);
  vxFreeFont(0);
  return 0;
}
