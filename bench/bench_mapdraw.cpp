// The map view's landscape redraw: a 200 x 200-cell landscape at "Map 1x1"
// with shading on, drawn into a 1024 x 768 view at several zoom positions.
#include <benchmark/benchmark.h>

#include "editor/landscape/DrawMap.h"
#include "editor/landscape/LoadLandscape.h"
#include "editor/landscape/ObjBlkUnit.h"
#include "editor/landscape/TexturSelektor.h"

namespace {

// Fills the globals of land once, as DrawMap is handed view numbers and no landscape. The static
// flag makes later calls return at once, so each zoom position draws the same cells.
void SetUpLandscape() {
  using namespace land;
  static bool done = false;
  if (done) return;
  done = true;
  GetDesktopPixelFormat();
  BuildShadingRamps();
  CreateDib(HeightMap, 200, 8, 200);
  for (int i = 0; i < 4; ++i) AllocTextureLayer(Layers[i], 200, 200, kLayerFill[i]);
  lpMapShading.allocate(200 * 200, "bench", "lpMapShading", "uint8");
  for (int i = 0; i < 200 * 200; ++i) {
    // The patterns follow the cell index: layer 2 holds 17 at cells 0, 11 and 22 and 16 between
    // them, and the shading runs from 4 to 15.
    Layer0.lpTexturIndex[i] = static_cast<int16_t>(1 + i % 3);
    Layer1.lpTexturIndex[i] = static_cast<int16_t>(1 + i % 9);
    Layer2.lpTexturIndex[i] = static_cast<int16_t>(i % 11 == 0 ? 17 : 16);
    Layer3.lpTexturIndex[i] = static_cast<int16_t>(i % 13 == 0 ? 2 : 0);
    lpMapShading[i] = static_cast<uint8_t>(4 + i % 12);
  }
  CreateDib(g_texSet.tex16, 256, 16, 256);
  CreateDib(g_texSet.cmb16, 256, 16, 256);
  // The cast keeps the low 16 bits; with an odd multiplier, 65536 texels in a row take each 16-bit
  // value once.
  for (size_t i = 0; i < g_texSet.tex16.bits.size() / 2; ++i) g_texSet.tex16.row16(0)[i] = static_cast<uint16_t>(i * 2654435761u);
  CreateDib(ObjectBlockOverview, 1024, 16, 1024);
  FillRect16(ObjectBlockOverview, 128 + 10, 10, 40, 40, 0xF800);
  CreateDib(MapViewImage, 1024, 16, 768);
  g_controls.cbShading = true;
  g_controls.mapZoomFactor = 1;
}

// zoom position z: pixels per cell (z + 1) * 0.02 + 0.5, as the map view has it.
void BM_MapRedraw(benchmark::State& state) {
  SetUpLandscape();
  double zoom = (state.range(0) + 1) * 0.02 + 0.5;
  // Spans count 16 units to a cell. At z = 0 the zoom is 0.52 and 1024 pixels span 31507 units,
  // beyond the landscape's 3200; at z = 3175 it is 64.02 and they span 255.
  int spanW = static_cast<int>(1024 / zoom * 16), spanH = static_cast<int>(768 / zoom * 16);
  land::g_controls.scrollBarZ = static_cast<int>(state.range(0));
  for (auto _ : state) {
    land::DrawMap(0, 0, 1024, spanH, spanW, 0, 0, 768);
    benchmark::DoNotOptimize(land::MapWindowBitmap.bits.data());
  }
}
BENCHMARK(BM_MapRedraw)->Arg(0)->Arg(25)->Arg(300)->Arg(1000)->Arg(3175)->Unit(benchmark::kMillisecond);

}  // namespace
