#include "PipelineTestEnv.h"
#include <cstring>
#include <map>
#include <memory>
#include <random>

namespace {

constexpr uint32_t kTexturedTri = 8;

class RenderListTest : public PipelineTest {
 protected:
  void SetUp() override {
    PipelineTest::SetUp();
    vxSetScreenSize(640, 480);
    vxAddActorPartList();
    vxClearRenderServices();
    renderFrame = RenderFrame{};
  }
  void TearDown() override {
    vxClearRenderServices();
    renderFrame = RenderFrame{};
    PipelineTest::TearDown();
  }
  // A counter-clockwise triangle on screen (kept by the back-face test) at one depth.
  static void frontTriangle(TestPart& mesh, int face, int firstVertex, int32_t depth, uint32_t flags = kTexturedTri) {
    mesh.at(firstVertex, 100, 100, depth);
    mesh.at(firstVertex + 1, 100, 200, depth);
    mesh.at(firstVertex + 2, 200, 200, depth);
    mesh.face(face) = Face{firstVertex, firstVertex + 1, firstVertex + 2, 0, 0, flags};
  }
  static void setDepthRange(int32_t low, int32_t high) {
    depthMin = low;
    depthMax = high;
  }
  // Every item of the list, bucket by bucket from the far end.
  static std::vector<std::pair<int32_t, int32_t>> listedItems() {
    std::vector<std::pair<int32_t, int32_t>> out;
    for (int32_t b = sortBucketCount - 1; b >= 0; --b) {
      if (sortList[b].item == -1) continue;
      for (int32_t i = b; i >= 0; i = sortList[i].next) out.emplace_back(b, sortList[i].item);
    }
    return out;
  }
};

TEST_F(RenderListTest, DepthShiftFitsTheFrameIntoTheBuckets) {
  struct Case {
    int32_t low, high, shift, bucketOfHigh;
  };
  const Case cases[] = {{32, 32000, 1, (32000 - 32) >> 1}, {32, 20000, 0, 20000 - 32}, {100, 1000000, 5, (1000000 - 100) >> 5}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.high);
    TestPart mesh(3, 1);
    frontTriangle(mesh, 0, 0, c.high);
    vxAddActorPartList();
    vxAddActorPart(mesh.part);
    setDepthRange(c.low, c.high);
    vxMakeFace(nullptr, 0);
    EXPECT_EQ(sortShift, c.shift);
    EXPECT_EQ(sortDepthMin, c.low);
    EXPECT_EQ(sortDepthBase, c.low - 512);
    EXPECT_EQ(listedItems(), (std::vector<std::pair<int32_t, int32_t>>{{c.bucketOfHigh, 0}}));
  }
}

TEST_F(RenderListTest, OneBucketDrawsItsFirstItemThenTheLaterOnesNewestFirst) {
  TestPart mesh(9, 3);
  for (int f = 0; f < 3; ++f) frontTriangle(mesh, f, 3 * f, 500);
  vxAddActorPart(mesh.part);
  setDepthRange(100, 900);
  vxMakeFace(nullptr, 0);
  RecordingDrawers recorder;
  vxDrawFaceList(nullptr);
  EXPECT_EQ(RecordingDrawers::drawn(), (std::vector<int32_t>{0, 2, 1}));

  // The same through the single insertion, behind a nearer bucket.
  RecordingDrawers::drawn().clear();
  vxAddActorPartList();
  vxMakeFace(nullptr, 0);
  vxInsertSortItem(3, 0, mesh.part);
  vxInsertSortItem(3, 1, mesh.part);
  vxInsertSortItem(3, 2, mesh.part);
  vxInsertSortItem(2, 1, mesh.part);
  vxDrawFaceList(nullptr);
  EXPECT_EQ(RecordingDrawers::drawn(), (std::vector<int32_t>{0, 2, 1, 1}));
}

TEST_F(RenderListTest, HiddenUnprojectedAndClockwiseFacesAreNeverInserted) {
  TestPart mesh(12, 6);
  frontTriangle(mesh, 0, 0, 400);                               // kept
  frontTriangle(mesh, 1, 3, 400, kTexturedTri | face::kHidden);  // hidden
  frontTriangle(mesh, 2, 6, 400);
  mesh.screen()[7].depth = -1;                                   // one corner too near
  frontTriangle(mesh, 3, 9, 400);
  mesh.face(4) = Face{0, 2, 1, 0, 0, kTexturedTri};                   // clockwise on screen
  mesh.face(5) = Face{0, 2, 1, 0, 0, kTexturedTri | face::kDoubleSided};  // clockwise but double-sided
  mesh.face(3).v2 = 40;                                          // corner past the vertex array
  vxAddActorPart(mesh.part);
  setDepthRange(100, 900);
  vxMakeFace(nullptr, 0);
  std::vector<int32_t> items;
  for (const auto& [bucket, item] : listedItems()) items.push_back(item);
  std::sort(items.begin(), items.end());
  EXPECT_EQ(items, (std::vector<int32_t>{0, 5}));
}

// Random parts against the face rule written out plainly: every face of every
// listed part in order, kept when its corners are in range and projected, it
// is not hidden and shows its front (or is double-sided), and its mean depth
// falls inside the buckets; a bucket draws its first face, then the later
// ones newest first. Few distinct depths crowd the buckets.
TEST_F(RenderListTest, RandomPartsListTheFacesThePlainRuleKeepsInItsOrder) {
  std::mt19937 random(1812);
  std::vector<std::unique_ptr<TestPart>> meshes;
  const int32_t depths[] = {40, 41, 300, 301, 302, 5000, 5001, 20000, 20400, 0x00FFFFFF};
  for (int round = 0; round < 12; ++round) {
    SCOPED_TRACE(round);
    vxAddActorPartList();
    meshes.clear();
    const int parts = 1 + int(random() % 6);
    for (int p = 0; p < parts; ++p) {
      const int vertices = int(random() % 12), faces = int(random() % 300);
      auto mesh = std::make_unique<TestPart>(vertices, faces);
      for (int v = 0; v < vertices; ++v) {
        int32_t depth = depths[random() % std::size(depths)];
        if (random() % 9 == 0) depth = -1;
        depth |= int32_t(random() % 16) << 24 & int32_t(kOutsideCodes);  // outside codes do not count
        mesh->at(v, double(random() % 800) - 80, double(random() % 600) - 60, depth);
      }
      for (int f = 0; f < faces; ++f) {
        auto corner = [&] { return int32_t(random() % uint32_t(vertices + 1)); };  // sometimes one past the end
        uint32_t flags = kTexturedTri;
        if (random() % 2) flags |= face::kQuad;
        if (random() % 4 == 0) flags |= face::kDoubleSided;
        if (random() % 10 == 0) flags |= face::kHidden;
        mesh->face(f) = Face{corner(), corner(), corner(), 0, corner(), flags};
      }
      vxAddActorPart(mesh->part);
      meshes.push_back(std::move(mesh));
    }
    setDepthRange(round % 2 ? 40 : 300, round % 3 ? 20400 : 0x00FFFFFF);
    vxMakeFace(nullptr, 0);

    std::map<int32_t, std::vector<std::pair<ActorPart*, int32_t>>> buckets;
    for (const auto& mesh : meshes) {
      const int32_t vertices = mesh->part->lods[0].vertexCount;
      const ScreenVertex* screen = mesh->screen();
      for (int32_t f = 0; f < mesh->part->lods[0].faceCount; ++f) {
        const Face& face = mesh->face(f);
        const bool quad = face.flags & face::kQuad;
        std::vector<int32_t> corners = {face.v0, face.v1, face.v2};
        if (quad) corners.push_back(face.v3);
        if (face.flags & face::kHidden) continue;
        if (std::any_of(corners.begin(), corners.end(), [&](int32_t c) { return c < 0 || c >= vertices; })) continue;
        if (std::any_of(corners.begin(), corners.end(), [&](int32_t c) { return screen[c].depth < 0; })) continue;
        const ScreenVertex &a = screen[face.v0], &b = screen[face.v1], &c = screen[face.v2];
        const int64_t cross = int64_t(vxFixMul((b.x - a.x) >> 4, (c.y - a.y) >> 4)) -
                              int64_t(vxFixMul((c.x - a.x) >> 4, (b.y - a.y) >> 4));
        if (!(face.flags & face::kDoubleSided) && cross > 0) continue;
        uint64_t sum = 0;
        for (int32_t corner : corners) sum += uint32_t(screen[corner].depth) & ~kOutsideCodes;
        const uint32_t mean = uint32_t(sum / corners.size());
        const uint32_t bucket = (mean - uint32_t(sortDepthMin)) >> sortShift;
        if (bucket >= uint32_t(sortBucketCount)) continue;
        auto& items = buckets[int32_t(bucket)];
        items.insert(items.empty() ? items.end() : items.begin() + 1, {mesh->part, f});
      }
    }
    std::vector<std::pair<ActorPart*, int32_t>> expected;
    for (auto it = buckets.rbegin(); it != buckets.rend(); ++it)
      expected.insert(expected.end(), it->second.begin(), it->second.end());
    std::vector<std::pair<ActorPart*, int32_t>> listed;
    for (int32_t b = sortBucketCount - 1; b >= 0; --b)
      for (int32_t i = b; sortList[b].item != -1 && i >= 0; i = sortList[i].next)
        listed.emplace_back(sortList[i].part.get(), sortList[i].item);
    EXPECT_EQ(listed, expected);
    RecordingDrawers recorder;
    vxDrawFaceList(nullptr);
    std::vector<int32_t> items;
    for (const auto& entry : expected) items.push_back(entry.second);
    EXPECT_EQ(RecordingDrawers::drawn(), items);
  }
}

class ObjectFacesTest : public RenderListTest {
 protected:
  void SetUp() override {
    RenderListTest::SetUp();
    image_ = static_cast<ModelImage*>(plat::arenaCalloc(sizeof(ModelImage) + sizeof(ModelObject)));
    image_->objectCount = 1;
    actor_ = static_cast<ScapeActor*>(plat::arenaCalloc(sizeof(ScapeActor)));
    actor_->model = image_;
    actor_->parts = mesh_.part;
    for (int f = 0; f < 4; ++f) mesh_.face(f).flags = face::kHidden;
    setDepthRange(100, 900);
    vxMakeFace(nullptr, 0);
  }
  void TearDown() override {
    plat::arenaFree(actor_);
    plat::arenaFree(image_);
    RenderListTest::TearDown();
  }
  TestPart mesh_{12, 4};
  ModelImage* image_ = nullptr;
  ScapeActor* actor_ = nullptr;
};

TEST_F(ObjectFacesTest, OutsideCodesOnBothSidesDropAFaceAndBiasKeepsBucketZeroFree) {
  frontTriangle(mesh_, 0, 0, 100);  // mean depth equals the bias: bucket 1
  frontTriangle(mesh_, 1, 3, 500);
  mesh_.screen()[3].depth |= kOutsideLeft;
  mesh_.screen()[5].depth |= kOutsideRight;  // spans the screen left to right: dropped
  frontTriangle(mesh_, 2, 6, 500);
  for (int v = 6; v < 9; ++v) mesh_.screen()[v].depth |= kOutsideLeft;  // wholly left: kept
  frontTriangle(mesh_, 3, 9, 500);
  mesh_.screen()[9].depth |= kOutsideTop;
  mesh_.screen()[11].depth |= kOutsideBottom;  // above and below: dropped
  int32_t n = sortBucketCount;
  vxAddObjectFaces(&n, actor_, kClipMark, sortDepthMin);
  const auto items = listedItems();
  ASSERT_EQ(items.size(), 2u);
  EXPECT_EQ(items[0], (std::pair<int32_t, int32_t>{400, 2 | kClipMark}));
  EXPECT_EQ(items[1], (std::pair<int32_t, int32_t>{1, 0 | kClipMark}));

  // In the scene-view loop the same face lands in bucket 0.
  vxAddActorPart(mesh_.part);
  vxMakeFace(nullptr, 0);
  EXPECT_NE(sortList[0].item, -1);
}

TEST_F(ObjectFacesTest, HiddenObjectsAndTheFarEndOfTheBehindBias) {
  frontTriangle(mesh_, 0, 0, 900);
  image_->objects()[0].objectFlags = kObjectHidden;
  int32_t n = sortBucketCount;
  vxAddObjectFaces(&n, actor_, 0, sortDepthMin);
  EXPECT_TRUE(listedItems().empty());

  // A span of exactly 32000 << shift puts the farthest face one past the last
  // bucket when it is drawn behind its depth: it goes into the last bucket.
  image_->objects()[0].objectFlags = 0;
  setDepthRange(100, 100 + 32000 - 512);
  vxMakeFace(nullptr, 0);
  frontTriangle(mesh_, 0, 0, 100 + 32000 - 512);
  n = sortBucketCount;
  vxAddObjectFaces(&n, actor_, 0, sortDepthBase);
  EXPECT_EQ(listedItems(), (std::vector<std::pair<int32_t, int32_t>>{{sortBucketCount - 1, 0}}));
}

TEST_F(RenderListTest, ChainEntriesThatRunOutDropFurtherItems) {
  TestPart mesh(3, 1);
  vxMakeFace(nullptr, 0);
  int32_t n = sortBucketCount;
  int accepted = 0;
  for (int i = 0; i < 2 * sortBucketCount + 10; ++i) accepted += vxInsertWithChain(&n, 5, 0, mesh.part);
  EXPECT_EQ(accepted, sortBucketCount + 1) << "the head plus every chain entry";
  EXPECT_EQ(n, 2 * sortBucketCount);
  EXPECT_FALSE(vxInsertWithChain(&n, sortBucketCount, 0, mesh.part));
  EXPECT_FALSE(vxInsertWithChain(&n, -1, 0, mesh.part));
}

// The walk visits only the buckets filled since the last clear, and the next
// clear empties exactly those: checked against a scan of every entry over
// frames that fill the list's edges, one crowded bucket and fresh storage.
TEST_F(RenderListTest, WalkAndClearFollowOnlyTheFilledBuckets) {
  struct Frame {
    int32_t storageEntries;  // 0: keep the storage of the frame before
    std::vector<int32_t> buckets;
  };
  const int32_t last = 31999;
  const Frame frames[] = {
      {0, {0, 63, 64, 65, last, 127, 128, 5000}},
      {0, {7, 7, 7, 7, 7, 8, 6}},
      {0, {}},
      {0, {last, 0, last, 0, 12345, 12345}},
      {2000, {999, 0, 64, 500, 500}},  // fresh, smaller storage: the clear starts over
      {0, {1, 2, 3}},
  };
  TestPart mesh(3, 64);
  for (int f = 0; f < 64; ++f) mesh.face(f) = Face{0, 1, 2, 0, 0, kTexturedTri};
  uint32_t seed = 1;
  for (size_t k = 0; k < std::size(frames); ++k) {
    SCOPED_TRACE(k);
    const Frame& frame = frames[k];
    if (frame.storageEntries) {
      ASSERT_EQ(vxInitRasterTables(frame.storageEntries), 0);
    }
    vxMakeFace(nullptr, 0);
    // Every byte of every entry reads as empty after the clear.
    const auto* bytes = reinterpret_cast<const uint8_t*>(sortList);
    EXPECT_EQ(std::count(bytes, bytes + size_t(sortListWords) * 4, uint8_t(0xFF)), sortListWords * 4);
    for (int32_t bucket : frame.buckets) {
      seed = seed * 1103515245u + 12345u;
      vxInsertSortItem(std::min(bucket, sortBucketCount - 1), int32_t(seed >> 16) % 64, mesh.part);
    }
    std::vector<int32_t> scanned;
    for (const auto& [bucket, item] : listedItems()) scanned.push_back(item);
    ASSERT_EQ(scanned.size(), frame.buckets.size());
    RecordingDrawers recorder;
    vxDrawFaceList(nullptr);
    EXPECT_EQ(RecordingDrawers::drawn(), scanned);
  }
  // Storage that no clear has seen yet is walked whole.
  ASSERT_EQ(vxInitRasterTables(64000), 0);
  std::memset(static_cast<void*>(sortList), 0xFF, size_t(sortListWords) * 4);
  sortList[40] = SortEntry{-1, 3, mesh.part};
  RecordingDrawers recorder;
  vxDrawFaceList(nullptr);
  EXPECT_EQ(RecordingDrawers::drawn(), std::vector<int32_t>{3});
}

// Callers may hand out chain entries from running indices of their own, in any
// order: the next clear still empties every entry any of them wrote, and the
// walk still finds the chained items.
TEST_F(RenderListTest, ChainEntriesFromSeveralRunningIndicesAreAllCleared) {
  TestPart mesh(3, 8);
  vxMakeFace(nullptr, 0);
  const int32_t far = sortBucketCount + 900, near = sortBucketCount + 20;
  int32_t a = far, b = near, c = sortBucketCount;
  ASSERT_TRUE(vxInsertWithChain(&a, 9, 1, mesh.part));  // the head: no chain entry
  ASSERT_TRUE(vxInsertWithChain(&a, 9, 2, mesh.part));  // chained at far
  ASSERT_TRUE(vxInsertWithChain(&b, 9, 3, mesh.part));  // chained at near
  ASSERT_TRUE(vxInsertWithChain(&b, 4, 4, mesh.part));  // a head
  ASSERT_TRUE(vxInsertWithChain(&b, 4, 5, mesh.part));  // chained at near + 1
  ASSERT_TRUE(vxInsertWithChain(&c, 4, 6, mesh.part));  // chained at the list's first chain entry
  EXPECT_EQ(a, far + 1);
  EXPECT_EQ(b, near + 2);
  const std::vector<std::pair<int32_t, int32_t>> expected = {{9, 1}, {9, 3}, {9, 2}, {4, 4}, {4, 6}, {4, 5}};
  EXPECT_EQ(listedItems(), expected);
  RecordingDrawers recorder;
  vxDrawFaceList(nullptr);
  EXPECT_EQ(RecordingDrawers::drawn(), (std::vector<int32_t>{1, 3, 2, 4, 6, 5}));
  vxMakeFace(nullptr, 0);
  const auto* bytes = reinterpret_cast<const uint8_t*>(sortList);
  EXPECT_EQ(std::count(bytes, bytes + size_t(sortListWords) * 4, uint8_t(0xFF)), sortListWords * 4);
}

TEST_F(RenderListTest, SpritesAndSkyFacesTakeTheirPlaces) {
  // Two particles: one projected, one too near; the cell flag is counted either way.
  FixVector positions[2] = {};
  auto* records = static_cast<ScreenVertex*>(plat::arenaCalloc(2 * sizeof(ScreenVertex)));
  records[0] = {0, 0, 600};
  records[1] = {0, 0, -1};
  int cellHits = 0;
  const SpriteRef particles[2] = {{&records[0], &positions[0], &records[0], true},
                                  {&records[1], &positions[1], &records[1], true}};
  renderFrame.particles = particles;
  SpriteServices counting;
  counting.countCellHit = [&](const FixVector&) { ++cellHits; };
  vxInstallSpriteServices(counting);
  setDepthRange(100, 900);
  vxMakeFace(nullptr, 0);
  int32_t n = sortBucketCount;
  vxAddParticleSprites(&n);
  EXPECT_EQ(cellHits, 2);
  EXPECT_EQ(listedItems(), (std::vector<std::pair<int32_t, int32_t>>{{500, static_cast<int32_t>(plat::arenaOffset(&records[0]))}}));

  // Sprites are drawn by the sprite drawer, never by the wireframe walk.
  int sprites = 0;
  SpriteServices drawing;
  drawing.drawParticleSprite = [&](void* record) {
    EXPECT_EQ(record, &records[0]);
    ++sprites;
  };
  vxInstallSpriteServices(drawing);
  vxDrawFaceListWire(nullptr);
  EXPECT_EQ(sprites, 0);
  vxDrawFaceList(nullptr);
  EXPECT_EQ(sprites, 1);

  // The sky heads the farthest bucket and leaves entry 32000 unused.
  TestPart sky(4, 2);
  for (int v = 0; v < 4; ++v) sky.at(v, 10 * v, 10, 5000);
  sky.face(0) = Face{0, 1, 2, 0, 3, 24};
  sky.face(1) = Face{0, 1, 2, 0, 3, 24};
  renderFrame.skyPart = sky.part;
  vxMakeFace(nullptr, 0);
  n = sortBucketCount;
  vxAddSkyFaces(&n);
  EXPECT_EQ(n, sortBucketCount + 2);
  EXPECT_EQ(sortList[sortBucketCount - 1].item, 0);
  EXPECT_EQ(sortList[sortBucketCount].item, -1);
  EXPECT_EQ(sortList[sortBucketCount + 1].item, 1);
  plat::arenaFree(records);
}

TEST_F(RenderListTest, ManyTransformedPartsAreReportedOnceAtTheNextReset) {
  std::vector<std::string> logged;
  vxSetLogObserver([&](const char* tag, const char* text) { logged.push_back(std::string(tag) + "|" + text); });
  TestPart mesh(0, 0);
  for (int i = 0; i < kActorPartLogLimit + 1; ++i) vxAddActorPart(mesh.part);
  vxAddActorPartList();
  vxAddActorPartList();
  for (int i = 0; i < kActorPartListSlots + 5; ++i) vxAddActorPart(mesh.part);  // past the slots: not stored
  vxSetLogObserver(nullptr);
  EXPECT_EQ(logged, (std::vector<std::string>{"vxAddActorPartList| Actoren: 1401 "}));
  EXPECT_EQ(actorPartList.count, kActorPartListSlots + 5);
}

TEST_F(RenderListTest, OctantsOfTheViewMatrix) {
  FixMatrix m;
  vxMatrixIdentity(&m);
  EXPECT_EQ(vxOctantCode(&m), 1 | 4 | 16);
  EXPECT_EQ(vxOctantFromCode(vxOctantCode(&m)), 7);
  m[4] = -kFixOne;
  m[5] = 0;
  EXPECT_EQ(vxOctantFromCode(vxOctantCode(&m)), 6);
  const uint16_t table[16 * 8] = {};
  EXPECT_EQ(vxSelectOctantOrder(&m, 16, table, false), table + 16 * 6);
  // A zero depth translation is answered, not divided by.
  FixMatrix edge;
  vxMatrixTranslation(&edge, kFixOne, 0, kFixOne);
  const int32_t octant = vxViewOctant(&edge);
  EXPECT_GE(octant, 0);
  EXPECT_LE(octant, 15);
}

}  // namespace
