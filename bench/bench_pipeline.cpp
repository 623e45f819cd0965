// A frame of the demo scene (ten tanks, houses, trees and a truck) through the
// 3-D pipeline at 640 x 480 and 1024 x 768: the whole render (transform, render
// list, drawing) and each stage alone, with frames and faces per second.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <unistd.h>

#include "devtools/demodata/DemoScene.h"

namespace {

DemoScene& sceneOfSize(int width, int height) {
  static std::map<std::pair<int, int>, std::unique_ptr<DemoScene>> scenes;
  auto& slot = scenes[{width, height}];
  if (!slot) {
    const auto work = std::filesystem::temp_directory_path() / ("bench_pipeline." + std::to_string(getpid()));
    std::filesystem::create_directories(work);
    DemoSceneOptions options;
    options.width = width;
    options.height = height;
    slot = std::make_unique<DemoScene>();
    std::string error;
    if (!slot->build(options, work.string(), &error)) std::fprintf(stderr, "bench_pipeline: %s\n", error.c_str());
    std::filesystem::remove_all(work);
  }
  // Every size keeps its own viewport; the screen rectangle follows the one measured.
  vxSetScreenSize(width, height);
  return *slot;
}

int32_t listedFaces() {
  int32_t count = 0;
  for (int32_t b = 0; b < sortBucketCount; ++b)
    for (int32_t i = b; sortList[b].item != -1 && i >= 0; i = sortList[i].next) ++count;
  return count;
}

// FNV-1a over raw bytes: equal digests before and after a change show that
// a stage wrote the same results.
struct Digest {
  uint64_t value = 0xcbf29ce484222325ull;
  void add(const void* data, size_t bytes) {
    const auto* p = static_cast<const uint8_t*>(data);
    for (size_t i = 0; i < bytes; ++i) value = (value ^ p[i]) * 0x100000001b3ull;
  }
  template <class T>
  void add(const T& v) {
    add(&v, sizeof v);
  }
};

void reportDigest(benchmark::State& state, const char* stage, uint64_t digest) {
  state.counters["state_digest"] = static_cast<double>(digest & 0xFFFFFFFF);
  // The counter is rounded on output; the full value goes to stderr, once per
  // stage and size (the benchmark runs its body several times).
  const std::string what = std::string(stage) + " " + std::to_string(state.range(0)) + "x" + std::to_string(state.range(1));
  static std::set<std::pair<std::string, uint64_t>> printed;
  if (printed.emplace(what, digest).second)
    std::fprintf(stderr, "%s state_digest %016llx\n", what.c_str(), static_cast<unsigned long long>(digest));
}

// Everything the transform stage writes for the listed parts.
uint64_t transformDigest() {
  Digest d;
  d.add(depthMin);
  d.add(depthMax);
  const int32_t parts = std::min(actorPartList.count, kActorPartListSlots);
  for (int32_t i = 0; i < parts; ++i) {
    const ActorPart* part = actorPartList.parts[i];
    const ModelLod* lod = vxDrawnLod(part);
    d.add(part->combined);
    d.add(part->hitBox);
    d.add(part->faceNormals.get(), sizeof(FixVector) * size_t(lod->faceCount));
    d.add(part->viewVertices.get(), sizeof(FixVector) * size_t(lod->vertexCount));
    d.add(part->vertexNormals.get(), sizeof(FixVector) * size_t(lod->vertexCount));
    d.add(part->screenVertices.get(), sizeof(ScreenVertex) * size_t(lod->vertexCount));
    d.add(part->vertexBytes.get(), size_t(lod->vertexCount));
  }
  return d.value;
}

// The render list in drawing order: far to near, each bucket's chain.
uint64_t renderListDigest() {
  Digest d;
  d.add(sortShift);
  d.add(sortDepthMin);
  d.add(sortListEnd);
  for (int32_t b = sortBucketCount - 1; b >= 0; --b)
    for (int32_t i = b; sortList[b].item != -1 && i >= 0; i = sortList[i].next) {
      d.add(b);
      d.add(sortList[i]);
    }
  return d.value;
}

void reportFrames(benchmark::State& state, int32_t faces) {
  state.counters["fps"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
  state.counters["faces/s"] = benchmark::Counter(double(state.iterations()) * faces, benchmark::Counter::kIsRate);
  state.counters["faces"] = faces;
}

void BM_DemoFrame(benchmark::State& state) {
  DemoScene& scene = sceneOfSize(int(state.range(0)), int(state.range(1)));
  Viewport* viewport = scene.viewport();
  vxClearViewport(viewport);
  for (auto _ : state) {
    vxRenderViewportPlain(viewport);
    benchmark::ClobberMemory();
  }
  reportFrames(state, listedFaces());
}

// The frame after other work has filled the caches with its own data (as the
// peer's frame does in bench_peer): every line of 8 MB read and written
// between frames, untimed (a large memset would bypass the caches).
void BM_DemoFrameColdCaches(benchmark::State& state) {
  DemoScene& scene = sceneOfSize(int(state.range(0)), int(state.range(1)));
  Viewport* viewport = scene.viewport();
  vxClearViewport(viewport);
  std::vector<uint8_t> other(size_t(8) << 20);
  uint8_t fill = 0;
  for (auto _ : state) {
    state.PauseTiming();
    ++fill;
    for (size_t i = 0; i < other.size(); i += 64) other[i] = uint8_t(other[i] + fill);
    benchmark::ClobberMemory();
    state.ResumeTiming();
    vxRenderViewportPlain(viewport);
    benchmark::ClobberMemory();
  }
}

void BM_TransformStage(benchmark::State& state) {
  DemoScene& scene = sceneOfSize(int(state.range(0)), int(state.range(1)));
  for (auto _ : state) {
    vxStepRenderFrame();
    vxTransform(scene.viewport(), 3);
    benchmark::ClobberMemory();
  }
  // What one frame transforms: parts, their vertices and face normals.
  int64_t vertices = 0, faces = 0;
  const int32_t parts = std::min(actorPartList.count, kActorPartListSlots);
  for (int32_t i = 0; i < parts; ++i) {
    const ModelLod* lod = vxDrawnLod(actorPartList.parts[i]);
    vertices += lod->vertexCount;
    faces += lod->faceCount;
  }
  state.counters["parts"] = parts;
  state.counters["vertices"] = double(vertices);
  state.counters["face_normals"] = double(faces);
  reportDigest(state, "transform", transformDigest());
}

void BM_RenderListStage(benchmark::State& state) {
  DemoScene& scene = sceneOfSize(int(state.range(0)), int(state.range(1)));
  vxTransform(scene.viewport(), 3);
  for (auto _ : state) {
    vxMakeFace(scene.viewport(), 1);
    benchmark::ClobberMemory();
  }
  reportFrames(state, listedFaces());
  reportDigest(state, "render list", renderListDigest());
}

void BM_DrawStage(benchmark::State& state) {
  DemoScene& scene = sceneOfSize(int(state.range(0)), int(state.range(1)));
  vxTransform(scene.viewport(), 3);
  vxMakeFace(scene.viewport(), 1);
  const int32_t faces = listedFaces();
  for (auto _ : state) {
    vxDoDraw(scene.viewport(), 2);
    benchmark::ClobberMemory();
  }
  reportFrames(state, faces);
}

void BM_ClearViewport(benchmark::State& state) {
  DemoScene& scene = sceneOfSize(int(state.range(0)), int(state.range(1)));
  for (auto _ : state) {
    vxClearViewport(scene.viewport());
    benchmark::ClobberMemory();
  }
}

// The frame clear and a memset of the same buffer, taken turn about in one run,
// so that their ratio does not depend on how busy the machine is.
void BM_ClearVersusMemset(benchmark::State& state) {
  DemoScene& scene = sceneOfSize(int(state.range(0)), int(state.range(1)));
  Surface* surface = vxViewportSurface(scene.viewport());
  const size_t bytes = size_t(surface->pitch) * size_t(surface->height);
  using Clock = std::chrono::steady_clock;
  Clock::duration clearing{}, setting{};
  int fill = 0;
  for (auto _ : state) {
    const auto t0 = Clock::now();
    vxClearViewport(scene.viewport());
    benchmark::ClobberMemory();
    const auto t1 = Clock::now();
    std::memset(surface->pixels(), ++fill & 0xFF, bytes);
    benchmark::ClobberMemory();
    setting += Clock::now() - t1;
    clearing += t1 - t0;
  }
  const double n = double(state.iterations());
  state.counters["clear_us"] = std::chrono::duration<double, std::micro>(clearing).count() / n;
  state.counters["memset_us"] = std::chrono::duration<double, std::micro>(setting).count() / n;
  state.counters["clear/memset_speed"] = double(setting.count()) / double(std::max<Clock::rep>(clearing.count(), 1));
}

#define FRAME_SIZES Args({640, 480})->Args({1024, 768})->Unit(benchmark::kMicrosecond)
BENCHMARK(BM_DemoFrame)->FRAME_SIZES;
BENCHMARK(BM_DemoFrameColdCaches)->FRAME_SIZES;
BENCHMARK(BM_TransformStage)->FRAME_SIZES;
BENCHMARK(BM_RenderListStage)->FRAME_SIZES;
BENCHMARK(BM_DrawStage)->FRAME_SIZES;
BENCHMARK(BM_ClearViewport)->FRAME_SIZES;
BENCHMARK(BM_ClearVersusMemset)->FRAME_SIZES;

}  // namespace
