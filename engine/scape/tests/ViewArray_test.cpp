// The view array: filling, scrolling, the actors of placed objects, the quad
// actor cache; and the visibility tables with their cache file.
#include <sys/stat.h>

#include <cstring>
#include <map>
#include <set>

#include "LandscapeTestEnv.h"

namespace {

// Provides a map on which neighbouring tiles differ in height and in their objects, so a cell
// filled from the wrong tile is noticed. The input is kept in map_ for tests that load a changed
// version of it.
class ViewArrayTest : public LandscapeTest {
 protected:
  // A 20 x 20 map with rising tile heights and objects on a few tiles:
  // tile (x, y) with x + y divisible by 3 holds one house per (x % 3 + 1).
  void SetUp() override {
    LandscapeTest::SetUp();
    ScapeInput in = flatMap(20, 20, 1);
    house_ = addModel(in, "house.vxf", makeDemoHouse());
    for (int n = 1; n <= 3; ++n) {
      std::vector<uint16_t> houses(size_t(n), house_);
      // A chain starts at the next free index of the object table. Each entry names its successor
      // by index, and 0 ends the chain.
      const uint16_t first = uint16_t(in.objects.size());
      for (int k = 0; k < n; ++k) {
        ObjectTabEntry e{};
        e.object = house_;
        // Each house gets its own pose, so a swapped order would show: house 1 has heading 0x2000,
        // dx 50 and dy 170.
        e.heading = uint16_t(0x2000 * k);
        e.dx = uint8_t(40 * k + 10);
        e.dy = uint8_t(200 - 30 * k);
        e.next = k + 1 < n ? uint16_t(first + k + 1) : 0;
        in.objects.push_back(e);
      }
      blockWith_[n] = addBlock(in, first);
    }
    for (int y = 0; y < 20; ++y)
      for (int x = 0; x < 20; ++x) {
        MapTile& t = in.tiles[size_t(y) * 20 + x];
        // The highest value is 19 + 2 * 19 = 57, which fits the byte.
        t.height = uint8_t(x + 2 * y);
        // Tile (7, 8) has the sum 15, divisible by 3, and 7 % 3 + 1 picks the block with two
        // houses. The pick is never 0, so blockWith_[0] stays unused.
        if ((x + y) % 3 == 0) t.block = blockWith_[x % 3 + 1];
      }
    map_ = in;
    ASSERT_TRUE(load(in));
    ASSERT_EQ(vxSetupScape(3, 3, 0.75f, 0.55f, 0.55f), 0);
  }

  // Every logical cell's heights and its actors' poses.
  using Snapshot = std::vector<std::vector<int32_t>>;
  // Reads the cells in logical order, so two views of the same tiles compare equal even if their
  // rings start at different places. An extra or missing actor changes the length of a cell's
  // vector and so shows up too.
  static Snapshot snapshot() {
    Snapshot s;
    for (int32_t i = 0; i < viewArray->height; ++i)
      for (int32_t j = 0; j < viewArray->width; ++j) {
        ViewCell& c = viewArray->logical(j, i);
        std::vector<int32_t> v(c.heights, c.heights + 16);
        for (int k = 0; k < kCellActors && c.actors[k]; ++k) {
          ScapeActor* a = c.actors[k];
          v.insert(v.end(), {a->position[0], a->position[1], a->position[2], a->angles[0], a->angles[1], a->angles[2]});
        }
        s.push_back(v);
      }
    return s;
  }
  // Lets tests notice actors that were left behind, or made twice, by comparing this number before
  // and after.
  static int32_t usedActors(Scene* scene) {
    int32_t used = 0, free = 0, size = 0;
    vxSceneGetInfo(scene, &used, &free, &size);
    return used;
  }

  ScapeInput map_;
  uint16_t house_ = 0;
  uint16_t blockWith_[4] = {};
};

TEST_F(ViewArrayTest, CellsMirrorTheirTilesAndPlaceTheirObjects) {
  vxResetViewArray(5, 6);
  EXPECT_EQ(scapeReady, 1);
  // Logical cell (j, i) holds tile (5 + j, 6 + i): base height 8.0 per step.
  ViewCell& c = viewArray->logical(2, 2);
  // The cell holds tile (7, 8), whose height is 7 + 16 = 23 steps.
  EXPECT_EQ(c.heights[0], (7 + 2 * 8) * 0x80000);
  EXPECT_EQ(c.block.get(), &vxTileBlock(7, 8));
  EXPECT_EQ(c.texture.get(), &vxBlockTextureOf(vxTileBlock(7, 8)));
  // Tile (7, 8): 15 % 3 = 0 and 7 % 3 + 1 = 2 houses.
  ASSERT_NE(c.actors[1].get(), nullptr);
  EXPECT_EQ(c.actors[2].get(), nullptr);
  // The second house: dx 50, dy 170 quarter units, heading 0x2000.
  ScapeActor* a = c.actors[1];
  EXPECT_STREQ(a->name, "lo");
  EXPECT_EQ(a->kind, 2);
  // A cell is 64 units wide and x grows toward lower columns from the centre column 3. This gives
  // 80 for the cell less 50 quarter units, 67.5 in all; the y line below comes to -96 + 42.5 =
  // -53.5.
  EXPECT_EQ(a->position[0], (64 * (3 - 2) + 16) * 0x10000 - 50 * 0x4000);
  EXPECT_EQ(a->position[1], (64 * (2 - 3) - 32) * 0x10000 + 170 * 0x4000);
  EXPECT_EQ(a->position[2], (7 + 16) * 0x80000);
  // The map heading is doubled and taken from 0x30000, then wrapped at the full turn of 0x20000:
  // 0x30000 - 0x4000 = 0x2C000 becomes 0xC000.
  EXPECT_EQ(a->angles[2], (0x30000 - 2 * 0x2000) & 0x1FFFF);
  int32_t tx = 0, ty = 0;
  EXPECT_EQ(vxScapeFindMapPos(a, &tx, &ty), 8);
  EXPECT_EQ(tx, 7);
  // This actor is in the scene but in no cell, so the search must fail and set both coordinates to
  // -1 instead of leaving the tile found before.
  ScapeActor* stranger = AddActor(scene_, (*mapObjectMesh)[house_], "x", 2, nullptr);
  EXPECT_EQ(vxScapeFindMapPos(stranger, &tx, &ty), -1);
  EXPECT_EQ(tx, -1);
  EXPECT_EQ(ty, -1);
}

TEST_F(ViewArrayTest, CellsBeyondTheMapRepeatItsEdgeTiles) {
  vxResetViewArray(-3, 17);
  for (int32_t i = 0; i < 7; ++i)
    for (int32_t j = 0; j < 7; ++j) {
      // The window covers x from -3 to 3 and y from 17 to 23. The cell in the bottom left corner
      // therefore repeats tile (0, 19) with height 38.
      const int32_t x = std::clamp(-3 + j, 0, 19), y = std::clamp(17 + i, 0, 19);
      ASSERT_EQ(viewArray->logical(j, i).heights[0], (x + 2 * y) * 0x80000) << j << "," << i;
      ASSERT_EQ(viewArray->logical(j, i).block.get(), &vxTileBlock(x, y));
    }
}

TEST_F(ViewArrayTest, ScrollsMatchAFreshPlacementAndUndoExactly) {
  vxResetViewArray(4, 4);
  const Snapshot start = snapshot();
  const int32_t actors = usedActors(scene_);
  // Axis 1 moves the window along x and axis 0 along y. The last two steps move several tiles at
  // once, so more than one line of cells has to be refilled.
  struct Step {
    int32_t axis, n, tileX, tileY;
  } steps[] = {{1, 1, 5, 4}, {1, -1, 4, 4}, {0, 1, 4, 5}, {0, -1, 4, 4}, {1, 2, 6, 4}, {0, -3, 6, 1}};
  for (const Step& s : steps) {
    vxScrollViewArray(s.axis, s.n);
    EXPECT_EQ(viewTileX, s.tileX);
    EXPECT_EQ(viewTileY, s.tileY);
    const Snapshot scrolled = snapshot();
    // The same tiles placed afresh give the same cells and poses; the next
    // scroll starts from that fresh ring.
    vxResetViewArray(s.tileX, s.tileY);
    EXPECT_EQ(scrolled, snapshot()) << "scroll " << s.axis << " by " << s.n;
  }
  vxResetViewArray(4, 4);
  vxScrollViewArray(1, 1);
  vxScrollViewArray(1, -1);
  // Scrolling forward and back must bring the ring to its first origin as well as to the same
  // tiles, and the actor count below shows that none were lost or added on the way.
  EXPECT_EQ(viewArray->originX, 0);
  EXPECT_EQ(viewTileX, 4);
  EXPECT_EQ(snapshot(), start);
  EXPECT_EQ(usedActors(scene_), actors);
}

TEST_F(ViewArrayTest, AFullCellKeepsEightActorsAndSaysSo) {
  ScapeInput in = map_;
  std::vector<uint16_t> nine(9, house_);
  const uint16_t first = uint16_t(in.objects.size());
  for (int k = 0; k < 9; ++k) {
    ObjectTabEntry e{};
    e.object = house_;
    e.next = k < 8 ? uint16_t(first + k + 1) : 0;
    in.objects.push_back(e);
  }
  // Tile (5, 5) is logical cell (3, 3) once the window starts at (2, 2).
  in.tiles[5 * 20 + 5].block = addBlock(in, first);
  ASSERT_TRUE(load(in));
  vxResetViewArray(2, 2);
  ViewCell& c = viewArray->logical(3, 3);
  for (int k = 0; k < 8; ++k) EXPECT_NE(c.actors[k].get(), nullptr);
  EXPECT_EQ(log_.count("vxSetViewRect", "More then 8 Actors to insert!!!"), 1);

  // The quad list holds 9 and its closing null, never more.
  ScapeActor* list[11];
  int32_t ordinals[10];
  // The list is filled with a marker that is never dereferenced. If list[10] still holds it
  // afterwards, the call wrote nothing past the closing null.
  std::fill(std::begin(list), std::end(list), reinterpret_cast<ScapeActor*>(0x1));
  int32_t count = 0;
  // Starting from an empty cache makes the first tile use record 0, which the checks below rely
  // on.
  quadActorCache.used = 0;
  EXPECT_EQ(vxSetMapQuad(5, 5, list, ordinals, &count, 0), 0);
  // The cached tile keeps all nine houses, one more than a view cell, although the same limit is
  // reported in the log.
  EXPECT_EQ(count, 9);
  EXPECT_EQ(list[9], nullptr);
  EXPECT_EQ(list[10], reinterpret_cast<ScapeActor*>(0x1));
  EXPECT_EQ(quadActorCache.records[0].count, 9);
  EXPECT_EQ(log_.count("vxSetMapQuad", " ViewTempTest: Too mutch objects 9 "), 1);
  vxReleaseQuadCache();
}

TEST_F(ViewArrayTest, QuadCacheMakesEachTileOnce) {
  vxResetViewArray(0, 0);
  const int32_t before = usedActors(scene_);
  ScapeActor* a[10];
  ScapeActor* b[10];
  int32_t oa[9], ob[9], na = 0, nb = 0;
  quadActorCache.used = 0;
  const int32_t r = vxSetMapQuad(10, 11, a, oa, &na, 0);  // 21 % 3 = 0: 10 % 3 + 1 = 2 houses
  EXPECT_EQ(na, 2);
  // Asking for the tile again returns the same record and the same actors, so the scene grows by
  // two and not by four.
  EXPECT_EQ(vxSetMapQuad(10, 11, b, ob, &nb, 0), r);
  EXPECT_EQ(nb, 2);
  EXPECT_EQ(a[0], b[0]);
  EXPECT_EQ(a[1], b[1]);
  EXPECT_EQ(ob[1], 1);
  EXPECT_EQ(usedActors(scene_), before + 2);
  // A tile outside the map gives kQuadRecords, one past the last record index, with a count of 0.
  // Callers must check for it before using the result as an index.
  EXPECT_EQ(vxSetMapQuad(-1, 3, a, oa, &na, 0), kQuadRecords);
  EXPECT_EQ(na, 0);
  vxReleaseQuadCache();
  EXPECT_EQ(usedActors(scene_), before);
}

// ---------------------------------------------------------------- visibility tables

class VisibilityTest : public LandscapeTest {
 protected:
  // The view is not set up here, because building and reading the tables during that set-up is
  // what some of these tests check.
  void SetUp() override {
    LandscapeTest::SetUp();
    ASSERT_TRUE(load(flatMap(100, 100)));
  }
  // The engine spells this path with a backslash; this is the same file as the host's file
  // functions need it.
  std::string cacheFile() const { return folder_ + "MISC/CVL7373.DAT"; }
};

TEST_F(VisibilityTest, TablesAreBuiltOnceAndKeptInTheCacheFile) {
  ASSERT_EQ(vxSetupScape(36, 36, 0.75f, 0.55f, 0.55f), 0);
  EXPECT_EQ(vxVisibilityFileName(), folder_ + "MISC\\CVL7373.DAT");
  auto bytes = readBytes(cacheFile());
  // A radius of 36 gives 73 x 73 cells, and 128 sectors of 5329 bytes make 682112.
  ASSERT_EQ(bytes.size(), 682112u);
  const int32_t W = 73;
  for (int s = 0; s < kSectors; ++s) {
    // The 4 x 4 cells around the centre must be seen from every sector, whichever way the view is
    // turned.
    for (int32_t r = 34; r <= 37; ++r)
      for (int32_t c = 34; c <= 37; ++c) ASSERT_EQ(visibilityTables[s][r * W + c], 1) << s;
    // The file is the tables one after another, so sector s starts at s * W * W.
    EXPECT_EQ(std::memcmp(visibilityTables[s], &bytes[size_t(s) * W * W], size_t(W) * W), 0);
  }
  // Sector 0 looks toward rising rows: ten rows back from the centre is unseen,
  // ten rows ahead is seen; sector 64 the other way round.
  EXPECT_EQ(visibilityTables[0][(36 - 10) * W + 36], 0);
  EXPECT_EQ(visibilityTables[0][(36 + 10) * W + 36], 1);
  EXPECT_EQ(visibilityTables[64][(36 + 10) * W + 36], 0);
  EXPECT_EQ(visibilityTables[64][(36 - 10) * W + 36], 1);

  // A second set-up reads the file rather than building: a marked file shows through.
  bytes[5] = 7;
  writeBytes(cacheFile(), bytes);
  ASSERT_EQ(vxSetupScape(36, 36, 0.75f, 0.55f, 0.55f), 0);
  EXPECT_EQ(visibilityTables[0][5], 7);
  // A file of the wrong length is rebuilt and rewritten.
  bytes.resize(1000);
  writeBytes(cacheFile(), bytes);
  ASSERT_EQ(vxSetupScape(36, 36, 0.75f, 0.55f, 0.55f), 0);
  EXPECT_EQ(readBytes(cacheFile()).size(), 682112u);
  // The mark is gone, so the tables were built anew and not filled from the short file.
  EXPECT_EQ(visibilityTables[0][5], 0);
}

TEST_F(VisibilityTest, HeadingSectorsWrapAtTheFullTurn) {
  struct Case {
    int32_t heading, sector;
  } cases[] = {{0, 0}, {511, 0}, {512, 1}, {0x20000 - 512, 0}, {0x20000 - 513, 127}, {0x10000, 64}, {-1024, 127}};
  for (const Case& c : cases) EXPECT_EQ(vxHeadingSector(c.heading), c.sector) << c.heading;
}

TEST_F(VisibilityTest, DetailClassesRingsAndTheCellList) {
  ASSERT_EQ(vxSetupScape(36, 36, 0.75f, 0.55f, 0.55f), 0);
  const int32_t W = 73;
  // Turns a column offset k and a row offset i from the centre into a table index; (0, 0) gives 36
  // * 73 + 36 = 2664.
  auto at = [&](int32_t k, int32_t i) { return (36 + i) * W + 36 + k; };
  struct Case {
    // In these cases the detail class follows straight-line distance, since (3, 4) at distance 5
    // is class 2 like (5, 0), while (4, 0) is still class 1. The fog rings are not symmetric:
    // column offset 9 is in ring 1 but -9 in ring 2. The cells on the outer edge get ring 0
    // although they are far away.
    int32_t k, i, detail, ring;
  } cases[] = {
      {0, 0, 1, 0},   {4, 0, 1, 0},   {3, 4, 2, 0},   {5, 0, 2, 0},    {9, 0, 2, 1},
      {10, 0, 3, 2},  {-9, 0, 2, 2},  {-10, 0, 3, 3}, {0, 12, 3, 4},   {0, -12, 3, 4},
      {-36, 5, 3, 0}, {36, 5, 3, 0},  {5, -36, 3, 0}, {30, 30, 3, 22}, {-35, 0, 3, 28},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(detailClass[at(c.k, c.i)], c.detail) << c.k << "," << c.i;
    EXPECT_EQ(fogRing[at(c.k, c.i)], c.ring) << c.k << "," << c.i;
  }
  ASSERT_EQ(cellListCount, W * W);
  std::set<int32_t> seen;
  for (int32_t n = 0; n < cellListCount; ++n) seen.insert(cellList[n].cell);
  // As many distinct cells as entries means that no cell is missing or listed twice.
  EXPECT_EQ(seen.size(), size_t(W) * W);
  EXPECT_EQ(cellList[0].cell, 0);
  EXPECT_EQ(cellList[W - 1].cell, W - 1);
  EXPECT_EQ(cellList[W - 1].side, 1);
  // The list starts along the first row and ends on the centre cell, so the viewer's own cell
  // comes last.
  EXPECT_EQ(cellList[cellListCount - 1].cell, 36 * W + 36);
}

}  // namespace

namespace {

TEST_F(ViewArrayTest, ANewMapTakesTheOldMapsActorsAway) {
  vxResetViewArray(4, 4);
  const int32_t withHouses = usedActors(scene_);
  ASSERT_GT(withHouses, 0);
  // Loading has to remove the old actors and clear the cells' block pointers, because those
  // pointers lead into the data of the map being replaced. The view keeps its size, so a reset
  // alone is enough to fill it from the new map.
  ASSERT_TRUE(load(flatMap(30, 30, 2)));
  EXPECT_EQ(usedActors(scene_), 0);
  EXPECT_EQ(scapeReady, 0);
  EXPECT_EQ(viewArray->logical(0, 0).block.get(), nullptr);
  vxResetViewArray(4, 4);
  EXPECT_EQ(viewArray->logical(3, 3).block.get(), &vxTileBlock(7, 7));
  EXPECT_EQ(viewArray->logical(3, 3).heights[0], 2 * 0x80000);
}

}  // namespace
