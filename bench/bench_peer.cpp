// The demo frame beside a peer: the faces the face drawers receive in one
// frame, drawn again by Mesa's llvmpipe through OSMesa on one thread into a
// 16-bit colour buffer with a 16-bit depth buffer. Both are timed in one run,
// in runs of frames that take turns; the counters give our frame, the peer's
// frame and the ratio.
//
// The peer gets the screen corners, every tile as 16 x 16 texels of one atlas
// texture (uploaded once, so the frame is one draw: the peer's best case) and
// the drawing order; it does not transform, list or sort. Our frame is the
// whole render (clear, transform, render list, drawing).
#include <benchmark/benchmark.h>

#define GL_GLEXT_PROTOTYPES
#include <GL/osmesa.h>
#include <GL/gl.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <vector>

#include <unistd.h>

#include "devtools/demodata/DemoScene.h"
#include "engine/pipeline/PipelineAccess.h"
#include "platform/Platform.h"

namespace {

struct PeerVertex {
  float x, y, z, u, v;
  uint8_t rgba[4];
};

// The frame as the face drawers receive it, recorded by drawers put in the
// mode table for one frame.
struct CapturedFaces {
  std::vector<PeerVertex> vertices;
  std::vector<uint32_t> tiles;  // per vertex triple: the tile's arena address, 0 for none
};

CapturedFaces* capturing = nullptr;

void captureFace(int32_t index) {
  const SortEntry& entry = sortList[index];
  const ActorPart* part = entry.part.get();
  const Face* face = part ? pipeline::checkedFace(part, entry.item & ~kClipMark) : nullptr;
  if (!face) return;
  const ScreenVertex* screen = pipeline::screenVertices(part);
  const bool quad = (face->flags & face::kQuad) != 0;
  const int32_t corners[4] = {face->v0, face->v1, face->v2, quad ? face->v3 : face->v2};
  const float uv[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
  // Plain-colour faces and words outside every texture get no texture.
  const uint32_t tile = vxTexturePageKnown(face->texture & ~0xFFu) ? face->texture & ~0xFFu : 0;
  const uint8_t shade = uint8_t(128 + (face->flags & 0x7F));
  auto emit = [&](int c) {
    const ScreenVertex& s = screen[corners[c]];
    const float depth = float(s.depth & 0xFFFFF) / float(0x100000);
    capturing->vertices.push_back({s.x / 65536.0f, s.y / 65536.0f, depth, uv[c][0], uv[c][1], {shade, shade, shade, 255}});
  };
  for (int c : {0, 1, 2}) emit(c);
  capturing->tiles.push_back(tile);
  if (quad) {
    for (int c : {0, 2, 3}) emit(c);
    capturing->tiles.push_back(tile);
  }
}

class Peer {
 public:
  bool start(int width, int height, const CapturedFaces& faces) {
    setenv("LP_NUM_THREADS", "0", 1);
    setenv("GALLIUM_DRIVER", "llvmpipe", 1);
    context_ = OSMesaCreateContextExt(OSMESA_RGB_565, 16, 0, 0, nullptr);
    if (!context_) return false;
    pixels_.assign(size_t(width) * height, 0);
    if (!OSMesaMakeCurrent(context_, pixels_.data(), GL_UNSIGNED_SHORT_5_6_5, width, height)) return false;
    glViewport(0, 0, width, height);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(0, width, height, 0, 0, -1);  // rows grow downward, as on our screen
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glDisable(GL_DITHER);
    glClearColor(0.47f, 0.66f, 0.78f, 1.0f);
    vertices_ = faces.vertices;
    if (!makeAtlas(faces)) return false;
    glEnable(GL_TEXTURE_2D);
    glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    glEnableClientState(GL_COLOR_ARRAY);
    glVertexPointer(3, GL_FLOAT, sizeof(PeerVertex), &vertices_[0].x);
    glTexCoordPointer(2, GL_FLOAT, sizeof(PeerVertex), &vertices_[0].u);
    glColorPointer(4, GL_UNSIGNED_BYTE, sizeof(PeerVertex), vertices_[0].rgba);
    return true;
  }
  ~Peer() {
    if (atlas_) glDeleteTextures(1, &atlas_);
    if (context_) OSMesaDestroyContext(context_);
  }

  void drawFrame() {
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glDrawArrays(GL_TRIANGLES, 0, GLsizei(vertices_.size()));
    glFinish();
  }
  size_t triangles() const { return vertices_.size() / 3; }
  // Pixels the last frame changed from the clear colour: the peer really drew.
  size_t drawnPixels() const {
    const uint16_t clear = pixels_.empty() ? 0 : pixels_[0];
    return size_t(std::count_if(pixels_.begin(), pixels_.end(), [&](uint16_t p) { return p != clear; }));
  }

 private:
  static constexpr int kAtlasTiles = 16;  // per side: 256 tiles, 256 x 256 texels

  // Slot 0 is white for plain-colour faces; each tile takes the next slot,
  // and the triangles' texture corners are moved into their tile's slot.
  bool makeAtlas(const CapturedFaces& faces) {
    constexpr int kSide = 16 * kAtlasTiles;
    std::vector<uint16_t> image(size_t(kSide) * kSide, 0xFFFF);
    std::map<uint32_t, int> slots{{0u, 0}};
    for (size_t t = 0; t < faces.tiles.size(); ++t) {
      auto [it, made] = slots.try_emplace(faces.tiles[t], int(slots.size()));
      if (it->second >= kAtlasTiles * kAtlasTiles) return false;
      const int slot = it->second, sx = 16 * (slot % kAtlasTiles), sy = 16 * (slot / kAtlasTiles);
      if (made) {
        const auto* texels = static_cast<const uint8_t*>(plat::arenaPointer(faces.tiles[t]));
        for (int i = 0; i < 256; ++i)
          image[size_t(sy + i / 16) * kSide + size_t(sx + i % 16)] = uint16_t(texels[i] * 0x0101u) ^ 0x5A5A;
      }
      for (size_t k = 3 * t; k < 3 * t + 3; ++k) {
        vertices_[k].u = (float(sx) + 15.0f * vertices_[k].u + 0.5f) / kSide;
        vertices_[k].v = (float(sy) + 15.0f * vertices_[k].v + 0.5f) / kSide;
      }
    }
    glGenTextures(1, &atlas_);
    glBindTexture(GL_TEXTURE_2D, atlas_);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGB, kSide, kSide, 0, GL_RGB, GL_UNSIGNED_SHORT_5_6_5, image.data());
    return true;
  }

  OSMesaContext context_ = nullptr;
  GLuint atlas_ = 0;
  std::vector<uint16_t> pixels_;
  std::vector<PeerVertex> vertices_;
};

void BM_DemoFrameBesideThePeer(benchmark::State& state) {
  const int width = int(state.range(0)), height = int(state.range(1));
  const auto work = std::filesystem::temp_directory_path() / ("bench_peer." + std::to_string(getpid()));
  std::filesystem::create_directories(work);
  DemoSceneOptions options;
  options.width = width;
  options.height = height;
  DemoScene scene;
  std::string error;
  const bool built = scene.build(options, work.string(), &error);
  std::filesystem::remove_all(work);
  if (!built) {
    state.SkipWithError(error.c_str());
    return;
  }
  vxSetScreenSize(width, height);
  Viewport* viewport = scene.viewport();

  // One frame through recording drawers: what the face drawers would receive.
  CapturedFaces faces;
  const auto drawers = renderModeTable;
  for (FaceDrawer& slot : renderModeTable) slot = captureFace;
  capturing = &faces;
  vxRenderViewportPlain(viewport);
  capturing = nullptr;
  renderModeTable = drawers;

  if (faces.vertices.empty()) {
    state.SkipWithError("the frame handed no face to the drawers");
    return;
  }
  Peer peer;
  if (!peer.start(width, height, faces)) {
    state.SkipWithError("OSMesa could not make a 16-bit context or the atlas");
    return;
  }
  peer.drawFrame();  // compiles the peer's shaders before timing

  // Each renderer draws a run of frames back to back, as a game loop would,
  // and the runs take turns. Turn about frame by frame, each of our frames
  // would start with caches the peer has just filled with its own buffers;
  // that figure is kept too, as the first frame of each of our runs.
  using Clock = std::chrono::steady_clock;
  constexpr int kRun = 8;
  Clock::duration ours{}, theirs{}, oursFirst{};
  for (auto _ : state) {
    for (int i = 0; i < kRun; ++i) {
      const auto t0 = Clock::now();
      vxRenderViewportPlain(viewport);
      benchmark::ClobberMemory();
      const auto spent = Clock::now() - t0;
      ours += spent;
      if (i == 0) oursFirst += spent;
    }
    const auto t1 = Clock::now();
    for (int i = 0; i < kRun; ++i) peer.drawFrame();
    theirs += Clock::now() - t1;
  }
  const double n = double(state.iterations());
  const auto micros = [](Clock::duration d) { return std::chrono::duration<double, std::micro>(d).count(); };
  state.counters["ours_us"] = micros(ours) / (n * kRun);
  state.counters["ours_after_peer_us"] = micros(oursFirst) / n;
  state.counters["peer_us"] = micros(theirs) / (n * kRun);
  state.counters["peer/ours"] = double(theirs.count()) / double(std::max<Clock::rep>(ours.count(), 1));
  state.counters["triangles"] = double(peer.triangles());
  state.counters["peer_pixels"] = double(peer.drawnPixels());
}

}  // namespace

BENCHMARK(BM_DemoFrameBesideThePeer)->Args({640, 480})->Args({1024, 768})->Unit(benchmark::kMicrosecond);
