// A frame of the demo landscape (radius 36: terrain at three detail levels,
// the flat plan, objects and tanks) at 640 x 480 and 1024 x 768, with the time
// of each stage: transform (terrain vertices, flat plan, actors), the render
// list (terrain and flat-plan faces, actors) and drawing.
#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>

#include <unistd.h>

#include "devtools/demodata/DemoLandscape.h"
#include "devtools/demodata/DemoSceneLife.h"
#include "engine/pipeline/TerrainMesh.h"
#include "engine/scape/Sky.h"

namespace {

// One landscape at a time (the map is the engine's one current map).
DemoLandscape& landscapeOfSize(int width, int height) {
  // Kept to the end of the process: the engine's tables it owns outlive the
  // benchmark library's static objects.
  static DemoLandscape* current = nullptr;
  static std::pair<int, int> size;
  if (!current || size != std::make_pair(width, height)) {
    delete current;
    const auto work = std::filesystem::temp_directory_path() / ("bench_landscape." + std::to_string(getpid()));
    std::filesystem::create_directories(work);
    DemoLandscapeOptions options;
    options.width = width;
    options.height = height;
    current = new DemoLandscape();
    std::string error;
    if (!current->build(options, work.string(), &error)) std::fprintf(stderr, "bench_landscape: %s\n", error.c_str());
    std::filesystem::remove_all(work);
    size = {width, height};
    current->render();
  }
  vxSetScreenSize(width, height);
  return *current;
}

void BM_LandscapeFrame(benchmark::State& state) {
  DemoLandscape& scape = landscapeOfSize(int(state.range(0)), int(state.range(1)));
  Viewport* viewport = scape.viewport();
  using Clock = std::chrono::steady_clock;
  Clock::duration transform{}, list{}, draw{};
  for (auto _ : state) {
    const auto t0 = Clock::now();
    vxStepRenderFrame();
    vxTransform(viewport, 3);
    const auto t1 = Clock::now();
    vxMakeFace(viewport, 1);
    const auto t2 = Clock::now();
    vxDoDraw(viewport, 2);
    benchmark::ClobberMemory();
    const auto t3 = Clock::now();
    transform += t1 - t0;
    list += t2 - t1;
    draw += t3 - t2;
  }
  const double n = double(state.iterations());
  auto us = [n](Clock::duration d) { return std::chrono::duration<double, std::micro>(d).count() / n; };
  state.counters["transform_us"] = us(transform);
  state.counters["makeface_us"] = us(list);
  state.counters["draw_us"] = us(draw);
  state.counters["terrain_faces"] = terrainFaceCount;
}

// The scene of a game frame at 1024 x 768: the landscape of BM_LandscapeFrame
// with its tanks under the sky dome (rebuilt round the camera each frame as
// the camera set-up does), in the rain, with a burning tank and a smoke column.
void BM_SceneFrame(benchmark::State& state) {
  DemoLandscape& scape = landscapeOfSize(int(state.range(0)), int(state.range(1)));
  // Kept to the end of the process with the landscape.
  static DemoSceneLife* life = nullptr;
  if (!life) {
    life = new DemoSceneLife();
    std::string error;
    if (!life->load(scape, DemoSceneLifeOptions{}, &error)) std::fprintf(stderr, "bench_landscape: %s\n", error.c_str());
  }
  Viewport* viewport = scape.viewport();
  using Clock = std::chrono::steady_clock;
  Clock::duration setup{}, transform{}, list{}, draw{};
  for (auto _ : state) {
    const auto t0 = Clock::now();
    renderFrame.landscapeView = true;
    life->prepareFrame(scape);
    vxClearViewport(viewport);
    const auto t1 = Clock::now();
    vxStepRenderFrame();
    vxTransform(viewport, 3);
    const auto t2 = Clock::now();
    vxMakeFace(viewport, 1);
    const auto t3 = Clock::now();
    vxDoDraw(viewport, 2);
    benchmark::ClobberMemory();
    const auto t4 = Clock::now();
    setup += t1 - t0;
    transform += t2 - t1;
    list += t3 - t2;
    draw += t4 - t3;
  }
  const double n = double(state.iterations());
  auto us = [n](Clock::duration d) { return std::chrono::duration<double, std::micro>(d).count() / n; };
  state.counters["setup_us"] = us(setup);
  state.counters["transform_us"] = us(transform);
  state.counters["makeface_us"] = us(list);
  state.counters["draw_us"] = us(draw);
  state.counters["sky_loaded"] = skyDome.textureLoaded ? 1 : 0;
  state.counters["particles"] = double(renderFrame.particles.size());
  state.counters["drops"] = double(renderFrame.drops.size());
  // The landscape frames after this one draw the landscape alone.
  renderFrame.particles = {};
  renderFrame.drops = {};
  renderFrame.skyPart = nullptr;
  renderFrame.skyVertices = {};
}

BENCHMARK(BM_SceneFrame)->Args({1024, 768})->Unit(benchmark::kMicrosecond);

BENCHMARK(BM_LandscapeFrame)->Args({640, 480})->Args({1024, 768})->Unit(benchmark::kMicrosecond);

}  // namespace
