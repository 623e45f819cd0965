// Pixels per second of each span-kernel family at span lengths 8, 64 and 640,
// and full-screen fills at 640 x 480 and 1024 x 768.
#include <benchmark/benchmark.h>

#include <array>
#include <chrono>
#include <vector>

#include "engine/render/WideSpans.h"
#include "engine/render/vxrender.h"

namespace {

struct Sources {
  std::array<uint8_t, 16> line{};
  std::array<uint8_t, 256> page{};
  std::vector<uint32_t> palette = std::vector<uint32_t>(32 * 256);
  std::array<uint8_t, 32> alphas{};
  std::array<uint16_t, 32> colours{};
  std::vector<uint16_t> row = std::vector<uint16_t>(4096, 0x1234);

  Sources() {
    for (int i = 0; i < 16; ++i) line[i] = uint8_t(i * 17);
    for (int i = 0; i < 256; ++i) page[i] = uint8_t(i * 7 + 1);
    for (int i = 0; i < 32 * 256; ++i) palette[i] = uint32_t(i & 0x7FFF) * 0x10001u;
    for (int i = 0; i < 32; ++i) {
      alphas[i] = uint8_t(i % 16);
      colours[i] = uint16_t(i * 3);
    }
    vxResetColourFormat();
    vxBuildBlendTables();
  }
};

Sources& sources() {
  static Sources s;
  return s;
}

// Spans below 64 pixels go to the short members, the rest to the long form,
// as the drawers choose them.
void BM_FlatTexturedSpan(benchmark::State& state) {
  Sources& s = sources();
  const int n = int(state.range(0));
  uint16_t* dst = s.row.data() + 8;
  for (auto _ : state) {
    if (n < 64)
      flatTexturedSpanShort[n](dst, s.line.data(), s.page.data(), s.palette.data());
    else
      flatTexturedSpanLong[n](dst + n, s.line.data(), s.page.data(), s.palette.data(), 0, spanReciprocal[n]);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * n);
}

// A short flat member drawn by its sixteen-lane form and by its store-per-pixel
// form, taken turn about in one run so that their ratio does not depend on
// how busy the machine is (without the wide forms both turns are the same).
void BM_FlatShortWideVersusStores(benchmark::State& state) {
  Sources& s = sources();
  const int n = int(state.range(0));
  uint16_t* dst = s.row.data() + 8;
  using Clock = std::chrono::steady_clock;
  Clock::duration turns[2]{};
  for (auto _ : state) {
    for (int wide = 0; wide < 2; ++wide) {
      vxUseWideSpanKernels(wide != 0);
      const auto t0 = Clock::now();
      for (int i = 0; i < 64; ++i) {
        flatTexturedSpanShort[n](dst, s.line.data(), s.page.data(), s.palette.data());
        benchmark::ClobberMemory();
      }
      turns[wide] += Clock::now() - t0;
    }
  }
  vxUseWideSpanKernels(true);
  const double calls = double(state.iterations()) * 64;
  state.counters["stores_ns"] = std::chrono::duration<double, std::nano>(turns[0]).count() / calls;
  state.counters["wide_ns"] = std::chrono::duration<double, std::nano>(turns[1]).count() / calls;
}

void BM_GouraudTexturedSpan(benchmark::State& state) {
  Sources& s = sources();
  const int n = int(state.range(0));
  uint16_t* dst = s.row.data() + 8;
  const int32_t shadeStep = (20 << 8) / n;
  gouraudSpanState = {int32_t(spanReciprocal[n]), shadeStep};
  for (auto _ : state) {
    if (n < 48)
      gouraudTexturedSpanShort[n](dst, s.line.data(), s.page.data(), s.palette.data(), 4 << 8, shadeStep);
    else
      gouraudTexturedSpanLong[n](dst + n, s.line.data(), s.page.data(), s.palette.data(), 0, 4 << 8);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * n);
}

void BM_MaskedTexturedSpan(benchmark::State& state) {
  Sources& s = sources();
  const int n = int(state.range(0));
  uint16_t* dst = s.row.data() + 8;
  for (auto _ : state) {
    if (n < 48)
      maskedTexturedSpanShort[n](dst, s.line.data(), s.page.data(), s.palette.data());
    else
      maskedTexturedSpanLong[n](dst + n, s.line.data(), s.page.data(), s.palette.data(), 0, spanReciprocal[n]);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * n);
}

void BM_AlphaSpriteRow(benchmark::State& state) {
  Sources& s = sources();
  const int n = int(state.range(0));
  uint16_t* dst = s.row.data() + 8;
  for (auto _ : state) {
    alphaSpriteRowTable[n](dst, s.alphas.data(), s.colours.data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * n);
}

#ifdef VX_WIDE_SPANS
// Flat spans as the face drawers draw them where the processor has the wide
// forms: the face's page and shade row loaded once, then per span its sixteen
// sample colours and the fill (short members' samples below 64 pixels, the
// stepped form from 64 on), 256 spans of one face a call.
VX_WIDE_TARGET void spansOfOneFace(uint16_t* dst, int n, const uint8_t* line, const uint8_t* page,
                                   const uint32_t* shades, int spans) {
  widespan::FaceSource source;
  widespan::loadFaceSource(source, page, shades);
  for (int i = 0; i < spans; ++i) {
    const widespan::SpanSamples samples = widespan::samplesOf<false>(source, line);
    if (n < 64)
      widespan::drawShort<false>(dst, n, samples);
    else
      widespan::drawStepped<false>(dst, n, samples, 0, spanReciprocal[n]);
    benchmark::ClobberMemory();
  }
}

void BM_FaceSourceFlatSpan(benchmark::State& state) {
  Sources& s = sources();
  const int n = int(state.range(0));
  if (!vxWideSpansInUse()) {
    state.SkipWithError("this processor has no wide forms");
    return;
  }
  constexpr int kSpans = 256;
  for (auto _ : state) spansOfOneFace(s.row.data() + 8, n, s.line.data(), s.page.data(), s.palette.data(), kSpans);
  state.SetItemsProcessed(state.iterations() * kSpans * n);
}
BENCHMARK(BM_FaceSourceFlatSpan)->Arg(8)->Arg(24)->Arg(64)->Arg(640);
#endif

void BM_FullScreenFill(benchmark::State& state) {
  vxResetColourFormat();
  vxInitSurfaceMode();
  const int width = int(state.range(0)), height = int(state.range(1));
  Surface* surface = vxCreateSurface(width, height, kSurfacePixels);
  uint32_t colour = 0;
  for (auto _ : state) {
    vxFillSurface(surface, kConvertedColour | (colour++ & 0x7FFF));
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * width * height);
  vxFreeSurface(surface);
}

}  // namespace

BENCHMARK(BM_FlatTexturedSpan)->Arg(8)->Arg(24)->Arg(40)->Arg(57)->Arg(64)->Arg(640);
BENCHMARK(BM_FlatShortWideVersusStores)->Arg(16)->Arg(24)->Arg(32)->Arg(40)->Arg(48)->Arg(57)->Arg(63);
BENCHMARK(BM_GouraudTexturedSpan)->Arg(8)->Arg(64)->Arg(640);
BENCHMARK(BM_MaskedTexturedSpan)->Arg(8)->Arg(40)->Arg(64)->Arg(640);
BENCHMARK(BM_AlphaSpriteRow)->Arg(8)->Arg(32)->Arg(63);
BENCHMARK(BM_FullScreenFill)->Args({640, 480})->Args({1024, 768});
