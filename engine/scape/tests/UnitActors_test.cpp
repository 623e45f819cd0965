// Unit actors: slots, filing in the view array, heights, positions against
// placed objects, the matrix hand-over and the unit model table.
#include <cstring>
#include <map>

#include "LandscapeTestEnv.h"
#include "engine/scape/UnitActors.h"

namespace {

// Provides a flat 20 x 20 map of height 5 with one house on tile (7, 8). The view radius of 3
// gives a window of 7 x 7 cells, and with its corner on (4, 4) it covers tiles 4 to 10 on both
// axes. Actors made inside that range can be filed in a cell, those outside cannot.
class UnitActorsTest : public LandscapeTest {
 protected:
  void SetUp() override {
    LandscapeTest::SetUp();
    ScapeInput in = flatMap(20, 20, 5);
    house_ = addModel(in, "house.vxf", makeDemoHouse());
    const uint16_t block = addBlock(in, addChain(in, {house_}));
    in.tiles[size_t(kHouseY) * 20 + kHouseX].block = block;
    ASSERT_TRUE(load(in));
    ASSERT_EQ(vxSetupScape(3, 3, 0.75f, 0.55f, 0.55f), 0);
    vxInstallUnitActorHooks();
    vxResetViewArray(4, 4);
    makeDemoTank().write(folder_ + "tank.vxf");
    // The tank takes entry 0 of the unit model table, before any test creates an actor.
    ASSERT_EQ(vxLoadUnitModel("tank.vxf", nullptr, nullptr), 0);
  }
  void TearDown() override {
    vxReleaseUnitActors();
    // A test's sink captures its local map by reference, so the sink must not outlive that test.
    vxSetUnitMatrixSink(nullptr);
    LandscapeTest::TearDown();
  }
  // Shortens the long creation call: with the defaults a unit stands at the tile centre and takes
  // its height from the tile.
  static vxMovingObject* make(int32_t tx, int32_t ty, int32_t unit = 0, int32_t kind = 3, int32_t subX = 0,
                              int32_t subY = 0, int32_t height = 0) {
    return vxCreateUnitActor(tx, ty, subX, subY, height, 0, 0, 0, 0, kind, unit);
  }
  // The pointer is dereferenced at once, so the tile has to lie inside the current window.
  static ViewCell& cellOf(int32_t tx, int32_t ty) { return *vxViewCellOfTile(tx, ty); }
  // Counts up to the first null, which gives the right number only because a cell keeps its actors
  // packed at the front.
  static int actorsIn(const ViewCell& c) {
    int n = 0;
    while (n < kCellActors && c.actors[n]) ++n;
    return n;
  }
  static constexpr int32_t kHouseX = 7, kHouseY = 8;
  uint16_t house_ = 0;
};

// Tile height is used only when both offsets and the given height are zero, here 5 * 0x80000. An x
// offset of 0x1000 alone already makes the given height of 0 count as it stands.
TEST_F(UnitActorsTest, HeightComesFromTheTileOnlyWithoutAnyOffset) {
  struct Case {
    int32_t subX, subY, height, expected;
  } cases[] = {
      {0, 0, 0, 5 * 0x80000},
      {0x1000, 0, 0, 0},
      {0, 0x1000, 0, 0},
      {0, 0, 0x30000, 0x30000},
  };
  for (const Case& c : cases) {
    vxMovingObject* s = make(6, 6, 0, 2, c.subX, c.subY, c.height);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->height, c.expected) << c.subX << " " << c.subY << " " << c.height;
    EXPECT_EQ(s->actor->position[2], c.expected);
    vxDeleteMovingObject(s);
  }
}

TEST_F(UnitActorsTest, DeletingTheTopSlotLowersTheCountAndAHoleIsReused) {
  // The six units are spread over three tiles, two to a cell, so the limit of a cell plays no part
  // here.
  for (int n = 0; n < 6; ++n) ASSERT_EQ(make(5, 5 + n % 3, n)->slot, n);
  vxDeleteMovingObject(&movingObjects[5]);
  EXPECT_EQ(movingObjectCount, 5);
  ASSERT_EQ(make(5, 5, 5)->slot, 5);
  vxDeleteMovingObject(&movingObjects[2]);
  // The count is the highest used slot plus one, not the number of live units. Emptying slot 2
  // therefore leaves it at 6, while deleting slot 5 above lowered it to 5.
  EXPECT_EQ(movingObjectCount, 6);
  EXPECT_EQ(movingObjects[2].actor.get(), nullptr);
  // The lowest free slot is taken first, so the hole is filled before the range grows.
  EXPECT_EQ(make(5, 5, 9)->slot, 2);
  EXPECT_EQ(movingObjectCount, 6);
}

TEST_F(UnitActorsTest, AHundredSlotsThenNone) {
  for (int n = 0; n < kMovingObjects; ++n) ASSERT_NE(make(30 + n, 30, n), nullptr) << n;  // outside the window
  EXPECT_EQ(make(30, 30), nullptr);
  EXPECT_EQ(movingObjectCount, kMovingObjects);
}

TEST_F(UnitActorsTest, EighthActorOfACellIsFiledWithALogLineAndANinthIsNot) {
  std::vector<vxMovingObject*> slots;
  for (int n = 0; n < 9; ++n) slots.push_back(make(6, 6, n));
  // The eighth and the ninth actor each log a line, but only the ninth is turned away. The unit
  // that was not filed still keeps its slot and its actor.
  EXPECT_EQ(log_.count("vxScapeObjectViewInsert", "More then 7 Actors to insert!!!"), 2);
  for (int n = 0; n < 8; ++n) EXPECT_EQ(slots[size_t(n)]->filed, 1) << n;
  EXPECT_EQ(slots[8]->filed, 0);
  EXPECT_EQ(actorsIn(cellOf(6, 6)), 8);
  EXPECT_EQ(cellOf(6, 6).actors[7].get(), slots[7]->actor.get());
}

TEST_F(UnitActorsTest, UnfilingKeepsTheOrderOfTheOthersAndAMissingActorIsLogged) {
  vxMovingObject* a = make(6, 6, 0);
  vxMovingObject* b = make(6, 6, 1);
  vxMovingObject* c = make(6, 6, 2);
  vxRemoveUnitActor(a);
  EXPECT_EQ(a->filed, 0);
  ASSERT_EQ(actorsIn(cellOf(6, 6)), 2);
  // The actors behind the removed one move down by one place, which leaves no gap in the cell.
  EXPECT_EQ(cellOf(6, 6).actors[0].get(), b->actor.get());
  EXPECT_EQ(cellOf(6, 6).actors[1].get(), c->actor.get());
  // Only the cell is emptied while the unit still counts as filed. The removal then finds nothing
  // to take out, logs that once and clears the flag all the same.
  cellOf(6, 6).actors[0] = nullptr;  // lost from its cell
  cellOf(6, 6).actors[1] = nullptr;
  vxRemoveUnitActor(b);
  EXPECT_EQ(log_.count("vxDelActorScapeObject"), 1);
  EXPECT_EQ(b->filed, 0);
}

TEST_F(UnitActorsTest, UnitAtATileCentreStandsWhereAnObjectAt128Stands) {
  ScapeActor* house = cellOf(kHouseX, kHouseY).actors[0];
  ASSERT_NE(house, nullptr);
  // The height of 1 keeps the tile height from being used. It does not matter for the comparison,
  // which covers x and y only.
  vxMovingObject* s = make(kHouseX, kHouseY, 0, 3, 0, 0, 1);
  EXPECT_EQ(s->actor->position[0], house->position[0]);
  EXPECT_EQ(s->actor->position[1], house->position[1]);
}

TEST_F(UnitActorsTest, WorldToMapInvertsTheViewPositionAtQuarterTiles) {
  struct Case {
    int32_t tx, ty, sub;
  } cases[] = {{4, 4, 0}, {7, 9, 0}, {10, 5, 0x100000}, {13, 13, -0x100000}};
  for (const Case& c : cases) {
    int32_t x, y, z, mx, my;
    vxScapeToViewCoords(c.tx, c.ty, 0xFFFF, c.sub, &x, &y, &z);  // sub x 0
    vxWorldToMapCoords(x, y, &mx, &my);
    EXPECT_EQ(mx, c.tx << 16) << c.tx;
    // View offsets are 64 times finer than map units: 0x100000 >> 6 is 0x4000, a quarter of the
    // 0x10000 that make up a tile. For tile row 5 that gives 0x54000. The last case lies outside
    // the window, so the conversion must not depend on the cells.
    EXPECT_EQ(my, (c.ty << 16) + (c.sub >> 6)) << c.ty;
    EXPECT_EQ(z, 5 * 0x80000);
  }
}

TEST_F(UnitActorsTest, EachMatrixReachesTheUnitOfItsActorNotTheSlotNumber) {
  std::map<int32_t, int32_t> seen;  // unit -> x translation of the matrix
  // Folds three matrix elements and the unit number into one value by xor, so a matrix handed to
  // another unit shows up as a mismatch.
  vxSetUnitMatrixSink([&](int32_t unit, const int32_t* m) { seen[unit] = m[3] ^ m[7] ^ m[11] ^ unit; });
  // These units land in slots 0, 1 and 2, so unit and slot number differ for the last two. Passing
  // the slot number instead would report unit 1.
  const int32_t units[] = {0, 2, 3};  // unit 1 has no actor
  std::map<int32_t, ScapeActor*> actors;
  for (int n = 0; n < 3; ++n) {
    vxMovingObject* s = make(5 + n, 6, units[n], 3);
    ASSERT_NE(s, nullptr);
    // Each actor gets a different first value, so that their matrices can be told apart.
    vxSetActorPartTransform(s->actor.get(), 0, (n + 1) * 0x10000, 0, 0, 0, 0, 0);
    actors[units[n]] = s->actor.get();
  }
  vxUpdateUnitActors();
  ASSERT_EQ(seen.size(), 3u);
  EXPECT_EQ(seen.count(1), 0u);
  for (const auto& [unit, actor] : actors) {
    const int32_t* m = actor->parts.get()[0].local.m;
    EXPECT_EQ(seen[unit], m[3] ^ m[7] ^ m[11] ^ unit) << unit;
  }
}

TEST_F(UnitActorsTest, ScrollingAwayUnfilesAndScrollingBackFilesAgain) {
  vxMovingObject* s = make(6, 6, 0);
  ASSERT_EQ(s->filed, 1);
  // The window now starts at tile 40, far from tile 6. The unit loses its cell but keeps its slot
  // and actor, which is why the way back can file the same actor again.
  vxResetViewArray(40, 40);
  EXPECT_EQ(s->filed, 0);
  vxResetViewArray(4, 4);
  EXPECT_EQ(s->filed, 1);
  EXPECT_EQ(cellOf(6, 6).actors[0].get(), s->actor.get());
}

// Loads unit models without a map or a view, and sends picture lookups to a folder of its own.
class UnitModelTableTest : public LandscapeTest {
 protected:
  void SetUp() override {
    LandscapeTest::SetUp();
    pictures_ = folder_ + "PICTURES/";
    std::filesystem::create_directories(pictures_);
    scapeNeighbours.pictureFolder = [this](const char*) { return pictures_; };
    makeDemoTank().write(folder_ + "tank.vxf");
  }
  void TearDown() override {
    vxReleaseUnitActors();
    LandscapeTest::TearDown();
  }
  // A bitmap of the damage-picture layout: 40-byte header, no palette.
  void writePicture(const std::string& name, int32_t w, int32_t h, int32_t claimedColours = 0) {
    // The pixels start at byte 54, after the 14-byte file header and the 40-byte info header.
    std::vector<uint8_t> b(54 + size_t(w) * size_t(h), 0);
    auto put = [&](size_t at, uint32_t v) { std::memcpy(&b[at], &v, 4); };
    b[0] = 'B', b[1] = 'M';
    put(14, 40);
    put(18, uint32_t(w));
    put(22, uint32_t(h));
    // Offset 46 is the number of palette colours. The file never contains a palette, so any value
    // above 0 claims bytes that belong to the pixels or lie past the end.
    put(46, uint32_t(claimedColours));
    // Each pixel holds the low byte of its own file offset, so a test can tell which part of the
    // file a loaded byte came from.
    for (size_t k = 54; k < b.size(); ++k) b[k] = uint8_t(k);
    writeBytes(plat::resolvePath(pictures_ + name), b);
  }
  std::string pictures_;
};

TEST_F(UnitModelTableTest, PictureFromTheFallbackNameWhenTheModelIsMissing) {
  writePicture("TANK.BMP", 8, 4);
  writePicture("given.bmp", 2, 2);
  // When the fallback model is loaded, the picture is named after it, so TANK.BMP wins over
  // given.bmp. The second load finds its model directly and uses the given picture, 2 pixels wide.
  ASSERT_EQ(vxLoadUnitModel("missing.vxf", "tank.vxf", "given.bmp"), 0);
  EXPECT_NE(unitModels[0].model, nullptr);
  EXPECT_EQ(unitModels[0].pictureWidth, 8);
  EXPECT_EQ(unitModels[0].pictureHeight, 4);
  // The value 54 is the first pixel in the file. Had the rows been flipped, the first byte would
  // be 54 + 3 * 8 = 78.
  EXPECT_EQ(unitModels[0].picture[0], 54);
  ASSERT_EQ(vxLoadUnitModel("tank.vxf", nullptr, "given.bmp"), 1);
  EXPECT_EQ(unitModels[1].pictureWidth, 2);
}

TEST_F(UnitModelTableTest, ABitmapLargerThanItsFileGivesNoPicture) {
  struct Case {
    const char* what;
    int32_t colours;
    bool truncate;
    // At four bytes a colour the palette would need 1020 bytes, while the whole file has 54 + 256
    // = 310.
    bool huge;  // a sound picture with a file far larger than any picture
  } cases[] = {{"palette past the end", 255, false, false},
               {"rows past the end", 0, true, false},
               {"file larger than any picture", 0, false, true}};
  int index = 0;
  for (const Case& c : cases) {
    writePicture("bad.bmp", 16, 16, c.colours);
    if (c.truncate) {
      auto b = readBytes(plat::resolvePath(pictures_ + "bad.bmp"));
      // One missing byte is enough, as the last row no longer fits.
      b.resize(b.size() - 1);
      writeBytes(plat::resolvePath(pictures_ + "bad.bmp"), b);
    }
    if (c.huge) std::filesystem::resize_file(plat::resolvePath(pictures_ + "bad.bmp"), 64u << 20);  // sparse
    // A bad picture does not fail the load: the model still gets its index, and only the picture
    // stays empty.
    ASSERT_EQ(vxLoadUnitModel("tank.vxf", nullptr, "bad.bmp"), index);
    EXPECT_EQ(unitModels[index].picture, nullptr) << c.what;
    EXPECT_EQ(unitModels[index].pictureWidth, 0) << c.what;
    ++index;
  }
  EXPECT_EQ(log_.count("vxLoadUnitModel"), 3);
}

TEST_F(UnitModelTableTest, TableHolds64Models) {
  // The same file takes a new entry on each load, so repeating one name is enough to fill the
  // table.
  for (int n = 0; n < kUnitModels; ++n) ASSERT_EQ(vxLoadUnitModel("tank.vxf", nullptr, nullptr), n);
  EXPECT_EQ(vxLoadUnitModel("tank.vxf", nullptr, nullptr), -1);
}

}  // namespace
