// The 2-D art of the overlays: one 32 x 32 alpha sprite through the particle
// drawer (budget 2 us) and one 80-character line of a 12-pixel font (budget 20 us).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <unistd.h>
#include <string>
#include <vector>

#include "engine/render/AlphaSprites.h"
#include "engine/render/Font.h"
#include "engine/render/vxrender.h"

namespace {

// Both benchmarks share this one set-up. The constructor writes global renderer state, and the
// sprite tables keep raw pointers into the two vectors, so neither may be resized or freed while
// sprites are drawn.
struct Scene {
  Surface* surface = nullptr;
  std::vector<uint16_t> colours = std::vector<uint16_t>(32 * 32);
  std::vector<uint8_t> alphas = std::vector<uint8_t>(32 * 32);
  Scene() {
    vxResetColourFormat();
    vxInitSurfaceMode();
    vxBuildBlendTables();
    surface = vxCreateSurface(640, 480, kSurfacePixels);
    vxFillSurface(surface, kConvertedColour | 0x2108);
    vxSetFrameBuffer(surface, 640, 480);
    vxSetClipRect(0, 0, 640, 480);
    for (int i = 0; i < 32 * 32; ++i) {
      colours[i] = uint16_t(i * 13);
      // 7 and 16 share no factor, so the alphas step through all sixteen levels: 0, 7, 14, 5 and
      // so on.
      alphas[i] = uint8_t((i * 7) % 16);
    }
    particleSprites[0] = colours.data();
    particleAlphaMaps[0] = alphas.data();
    spriteScale = 2048;
  }
};

Scene& scene() {
  // Built on the first call, whichever benchmark makes it, and reused afterwards.
  static Scene s;
  return s;
}

void BM_AlphaSprite32(benchmark::State& state) {
  Scene& s = scene();
  uint8_t record[72] = {};
  // Pairs of byte offset and value, copied as four bytes each; the rest of the record stays zero.
  // 320 and 240 are shifted into the high 16 bits.
  const int32_t fields[][2] = {{kSpriteScreenX, 320 << 16}, {kSpriteScreenY, 240 << 16}, {kSpriteDepth, 1},
                               {kSpritePosition, 0}, {kSpriteSizeWord, 31}};
  for (const auto& f : fields) std::memcpy(record + f[0], &f[1], 4);
  for (auto _ : state) {
    vxDrawParticleSprite(record);
    benchmark::DoNotOptimize(s.surface->pixels16()[240 * 640 + 320]);
  }
}
BENCHMARK(BM_AlphaSprite32);

// A 12-pixel font of 7 x 12 glyphs with a soft edge, written to a temporary file.
bool loadBenchFont() {
  std::string file;
  auto put = [&file](uint32_t v) {
    // Low byte first: 224 is written as E0 00 00 00.
    for (int i = 0; i < 4; ++i) file.push_back(char(v >> (8 * i)));
  };
  // A glyph count, then a width and height per glyph, then four bytes per pixel: 4 + 224 * 8 + 224
  // * 336 = 77060 bytes.
  put(224);
  for (int i = 0; i < 224; ++i) put(7), put(12);
  for (int i = 0; i < 224; ++i)
    for (int p = 0; p < 7 * 12; ++p) file += {char(255), char(255), char(255), char((p * 37) % 256)};
  const std::string path = "/tmp/bench_font_" + std::to_string(::getpid()) + ".chr";
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  std::fwrite(file.data(), 1, file.size(), f);
  std::fclose(f);
  // The result is held so that the file is removed whether or not the load succeeded.
  const bool ok = vxLoadFont(4, path.c_str()) == 0;
  std::remove(path.c_str());
  return ok;
}

void BM_TextLine80(benchmark::State& state) {
  Scene& s = scene();
  if (!loadBenchFont()) {
    state.SkipWithError("no font");
    return;
  }
  const std::string line(80, 'W');
  for (auto _ : state) {
    // The last argument matches the slot loadBenchFont filled.
    vxDrawText(640, 480, s.surface->pixels16(), 2, 100, line.c_str(), 4);
    benchmark::DoNotOptimize(s.surface->pixels16()[100 * 640 + 10]);
  }
}
BENCHMARK(BM_TextLine80);

}  // namespace

