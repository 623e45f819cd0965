// Shared set-up of the 3-D pipeline tests: a 640 x 480 frame buffer over a
// surface filled with a colour no palette entry has, four shade palettes whose
// every entry is distinct, texture pages in the arena, and mesh parts whose
// screen vertices a test sets directly.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <utility>
#include <vector>

#include "engine/pipeline/vxpipeline.h"
#include "testsupport/EngineTestSetUp.h"

constexpr uint16_t kBackground = 0x8000;  // palette entries never set bit 15

// A mesh part backed by arena blocks, as an actor's part would be.
class TestPart {
 public:
  TestPart(int vertices, int faces) : vertexCount_(vertices), faceCount_(faces) {
    part = alloc<ActorPart>(1);
    faces_ = alloc<Face>(faces);
    modelVertices = alloc<FixVector>(vertices);
    modelVertexNormals = alloc<FixVector>(vertices);
    modelFaceNormals = alloc<FixVector>(faces);
    viewVertices = alloc<FixVector>(vertices);
    screenBytes_ = alloc<ScreenVertex>(vertices);
    vertexNormals = alloc<FixVector>(vertices);
    vertexBytes = alloc<uint8_t>(vertices);
    faceNormals = alloc<FixVector>(faces);
    vxMatrixIdentity(&part->base);
    vxMatrixIdentity(&part->local);
    ModelLod& lod = part->lods[0];
    lod.faceCount = faces;
    lod.faces = faces_;
    lod.faceNormals = modelFaceNormals;
    lod.vertexCount = vertices;
    lod.vertices = modelVertices;
    lod.vertexNormals = modelVertexNormals;
    for (int s = 1; s < kModelLods; ++s) part->lods[s] = lod;
    part->viewVertices = viewVertices;
    part->screenVertices = reinterpret_cast<uint8_t*>(screenBytes_);
    part->vertexNormals = vertexNormals;
    part->vertexBytes = vertexBytes;
    part->faceNormals = faceNormals;
    std::fill_n(vertexBytes, vertices, 0xFF);
  }
  ~TestPart() {
    for (void* block : blocks_) plat::arenaFree(block);
  }
  TestPart(const TestPart&) = delete;
  TestPart& operator=(const TestPart&) = delete;

  ScreenVertex* screen() { return screenBytes_; }
  Face& face(int i) { return faces_[i]; }
  // Screen vertex in pixels with a plain depth word.
  void at(int v, double x, double y, int32_t depth = 1000) {
    screenBytes_[v] = {static_cast<int32_t>(x * 65536.0), static_cast<int32_t>(y * 65536.0), depth};
  }

  ActorPart* part = nullptr;
  FixVector* modelVertices = nullptr;
  FixVector* modelVertexNormals = nullptr;
  FixVector* modelFaceNormals = nullptr;
  FixVector* viewVertices = nullptr;
  FixVector* vertexNormals = nullptr;
  uint8_t* vertexBytes = nullptr;
  FixVector* faceNormals = nullptr;

 private:
  template <class T>
  T* alloc(int count) {
    void* block = plat::arenaCalloc(sizeof(T) * static_cast<size_t>(std::max(count, 1)));
    blocks_.push_back(block);
    return static_cast<T*>(block);
  }
  int vertexCount_, faceCount_;
  Face* faces_ = nullptr;
  ScreenVertex* screenBytes_ = nullptr;
  std::vector<void*> blocks_;
};

class PipelineTest : public ::testing::Test {
 protected:
  static constexpr int kWidth = 640, kHeight = 480;

  static void SetUpTestSuite() { ASSERT_TRUE(testsupport::renderCoreReady()); }

  void SetUp() override {
    ASSERT_EQ(vxInitRasterTables(64000), 0);
    vxAllocShadePalettes(4);
    ASSERT_EQ(shadePaletteCount, 4);
    for (int p = 0; p < 4; ++p)
      for (int row = 0; row < kShadeLevels; ++row)
        for (int i = 0; i < 256; ++i) shadePalettes[size_t(p) * kShadePaletteEntries + row * 256 + i] = entry(p, row, i) * 0x10001u;
    surface_ = vxCreateSurface(kWidth, kHeight + 2, kSurfacePixels);
    ASSERT_NE(surface_, nullptr);
    std::fill_n(surface_->pixels16(), kWidth * (kHeight + 2), kBackground);
    vxSetFrameBuffer(surface_, kWidth, kHeight);
    vxSetClipRect(0, 0, kWidth, kHeight);
    pages_ = static_cast<uint8_t*>(vxAllocPages256(256 * 8, ID_LOADIMAGE));
    ASSERT_NE(pages_, nullptr);
    for (int t = 0; t < 8; ++t) setTile(t, [](int i) { return i; });
    vxResetTextureRegions();
    notePages(8);
  }
  // The first `tiles` test pages are a texture region the drawers may read.
  void notePages(int tiles) const {
    vxAddTextureRegion(plat::arenaOffset(pages_), plat::arenaOffset(pages_) + 256u * uint32_t(tiles));
  }

  void TearDown() override {
    vxFreePages256(pages_);
    vxFreeSurface(surface_);
    vxFreeRasterTables();
    vxResetTextureRegions();
  }

  // The colour of entry i of row `row` of palette p: unique over all palettes.
  static uint16_t entry(int p, int row, int i) { return static_cast<uint16_t>((p << 13 | row << 8 | i) & 0x7FFF); }

  template <class Fn>
  void setTile(int tile, Fn texel) {
    for (int i = 0; i < 256; ++i) pages_[256 * tile + i] = static_cast<uint8_t>(texel(i));
  }
  uint32_t textureWord(int tile, int palette) const { return plat::arenaOffset(pages_ + 256 * tile) | uint32_t(palette); }

  // Puts the face of a part at sort index 0 and returns that index.
  static int32_t place(ActorPart* part, int32_t faceIndex) {
    sortList[0] = SortEntry{-1, faceIndex, part};
    return 0;
  }

  uint16_t pixel(int x, int y) const { return surface_->pixels16()[y * kWidth + x]; }
  int changedPixels() const {
    return int(std::count_if(surface_->pixels16(), surface_->pixels16() + kWidth * (kHeight + 2),
                             [](uint16_t p) { return p != kBackground; }));
  }
  std::pair<int, int> rowsTouched() const {
    int first = -1, last = -1;
    for (int y = 0; y < kHeight + 2; ++y)
      for (int x = 0; x < kWidth; ++x)
        if (pixel(x, y) != kBackground) {
          if (first < 0) first = y;
          last = y;
        }
    return {first, last};
  }
  std::set<uint16_t> colours() const {
    std::set<uint16_t> out;
    for (int y = 0; y < kHeight; ++y)
      for (int x = 0; x < kWidth; ++x)
        if (pixel(x, y) != kBackground) out.insert(pixel(x, y));
    return out;
  }
  std::vector<std::pair<int, int>> changedPoints() const {
    std::vector<std::pair<int, int>> out;
    for (int y = 0; y < kHeight + 2; ++y)
      for (int x = 0; x < kWidth; ++x)
        if (pixel(x, y) != kBackground) out.emplace_back(x, y);
    return out;
  }
  void clearSurface() { std::fill_n(surface_->pixels16(), kWidth * (kHeight + 2), kBackground); }

  Surface* surface_ = nullptr;
  uint8_t* pages_ = nullptr;
};

// Records which faces the drawing loop hands to the render-mode table.
class RecordingDrawers {
 public:
  RecordingDrawers() {
    saved_ = renderModeTable;
    drawn().clear();
    for (FaceDrawer& slot : renderModeTable) slot = record;
  }
  ~RecordingDrawers() { renderModeTable = saved_; }
  static std::vector<int32_t>& drawn() {
    static std::vector<int32_t> items;
    return items;
  }

 private:
  static void record(int32_t index) { drawn().push_back(sortList[index].item); }
  std::array<FaceDrawer, kRenderModes> saved_{};
};
