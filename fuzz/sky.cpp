// Sky bitmaps as the sky dome reads them from MISC: a refused file is logged
// and leaves the loaded sky alone; a read one has its 256 x 256 pixels cut
// into the dome's 16 x 16 tiles from where the header puts them, and the fog
// colour is its palette entry.
//   input: a sky .bmp file
#include <cstddef>
#include <cstring>
#include <string>

#include "FuzzSupport.h"
#include "engine/core/EngineLog.h"
#include "engine/render/ColourTables.h"
#include "engine/scape/ScapeNeighbours.h"
#include "engine/scape/Sky.h"

namespace {

uint32_t le32(const uint8_t* p) { return p[0] | p[1] << 8 | p[2] << 16 | uint32_t(p[3]) << 24; }

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::installExitHook();
  vxSetLogObserver([](const char*, const char*) {});
  const std::string folder = fuzz::Scratch::get().root() + "/";
  scapeNeighbours.dataFolder0 = [folder] { return folder; };
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const fuzz::Scratch& scratch = fuzz::Scratch::get();
  scratch.write("MISC/SKY.BMP", std::string_view(reinterpret_cast<const char*>(data), size));
  uint8_t before[4] = {};
  if (skyDome.texture) std::memcpy(before, skyDome.texture, sizeof before);
  const bool read = vxReadSkyBitmap("SKY.BMP");
  if (!read) {
    if (skyDome.texture && std::memcmp(before, skyDome.texture, sizeof before) != 0)
      fuzz::fail("a refused sky changed the loaded one");
    return 0;
  }
  if (size <= size_t(kSkyFogByte)) fuzz::fail("a sky shorter than its fog byte was read");
  const uint64_t start = le32(data + 10);
  if (start < 54 || start + 256 * 256 > size) fuzz::fail("a sky whose pixels lie outside the file was read");
  if (!skyDome.texture) fuzz::fail("a read sky has no texture");
  // Tile (b, c), row i: 16 texels of picture row 16b + i from column 16c.
  for (int b = 0; b < 16; ++b)
    for (int c = 0; c < 16; ++c)
      for (int i = 0; i < 16; ++i)
        if (std::memcmp(skyDome.texture + 256 * (16 * b + c) + 16 * i, data + start + 256 * (16 * b + i) + 16 * c,
                        16) != 0)
          fuzz::fail("a sky tile is not its part of the picture");
  const uint8_t* fog = data + 54 + 4 * data[kSkyFogByte];
  if (fogRed != fog[2] || fogGreen != fog[1] || fogBlue != fog[0]) fuzz::fail("the fog colour is not its palette entry");
  return 0;
}
