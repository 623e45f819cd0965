// Landscape collision and height queries: border zones, the viewer transform,
// shots and bursts against vehicles and objects, high-explosive damage.
#include <map>
#include <set>

#include "engine/pipeline/ScapeCollision.h"
#include "engine/pipeline/vxpipeline.h"
#include "engine/scape/tests/LandscapeTestEnv.h"

namespace {

class CollisionTest : public LandscapeTest {
 protected:
  void SetUp() override {
    LandscapeTest::SetUp();
    vxInitRasterTables(64000);
    vxMatrixIdentity(&frameViewMatrix);
    vxMatrixIdentity(&frameWorldMatrix);
    ++engineProcess.renderFrameNumber;
    scapeNeighbours.ownsUnitRecord = [this](const ScapeActor* a) { return units_.count(a) != 0; };
    scapeNeighbours.unfileUnitActor = [](ScapeActor*) {};
  }
  // A 100 x 100 map with a house on tile (12, 10); the view array round (10, 10).
  void placeMap() {
    ScapeInput in = flatMap(100, 100, 1);
    const uint16_t house = addModel(in, "house.vxf", makeDemoHouse());
    in.tiles[10 * 100 + 12].block = addBlock(in, addChain(in, {house}));
    in.tiles[20 * 100 + 30].block = 1;  // the same house far outside the view array
    ASSERT_TRUE(load(in));
    ASSERT_EQ(vxSetupScape(4, 4, 0.75f, 0.55f, 0.55f), 0);
    vxResetViewArray(6, 6);
    tank_ = vxLoadModelBytes(tankBytes_.data(), tankBytes_.size(), "tank");
  }
  void TearDown() override {
    for (ScapeActor* a : tanks_) vxSceneRemoveActor(scene_, a);
    if (tank_) vxFreeModel(tank_);
    LandscapeTest::TearDown();
  }
  // A tank actor standing in the cell of a tile, at the tile's centre.
  ScapeActor* tankOn(int32_t tileX, int32_t tileY) {
    ScapeActor* a = AddActor(scene_, tank_, "tank", 1, nullptr);
    ViewCell* cell = vxViewCellOfTile(tileX, tileY);
    int slot = 0;
    while (cell->actors[slot]) ++slot;
    cell->actors[slot] = a;
    const int32_t j = tileX - viewTileX, i = tileY - viewTileY;
    vxPlaceActor(a, (64 * (viewRadiusX - j) - 16) * kFixOne, 64 * (i - viewRadiusY) * kFixOne, 8 * kFixOne, 0, 0, 0);
    units_.insert(a);
    tanks_.push_back(a);
    return a;
  }
  static FixVector centreOf(ScapeActor* a) { return {a->position[0], a->position[1], a->position[2] + kFixOne}; }

  std::vector<uint8_t> tankBytes_ = makeDemoTank().build();
  ModelImage* tank_ = nullptr;
  std::set<const ScapeActor*> units_;
  std::vector<ScapeActor*> tanks_;
};

TEST_F(CollisionTest, BorderZones) {
  ASSERT_TRUE(load(flatMap(100, 100)));
  struct Case {
    int32_t x, y, subX, zone;
  } cases[] = {{1, 50, 0, 2},  {9, 50, 0, 1},  {10, 10, 0, 0}, {50, 89, 0, 1}, {50, 90, 0, 1},
               {50, 97, 0, 2}, {2, 50, 0, 1}, {2, 50, 0x200000, 2}, {97, 50, 0, 2}, {96, 50, 0, 1},
               {88, 50, 0, 0}, {89, 50, 0, 1}};
  for (const Case& c : cases) EXPECT_EQ(vxScapeBorderZone(c.x, c.y, c.subX, 0), c.zone) << c.x << "," << c.y;
}

TEST_F(CollisionTest, ViewerHeadingPicksTheSector) {
  struct Case {
    int32_t heading, sector;
  } cases[] = {{0, 0}, {0x20000 - 512, 0}, {0x20000 - 513, 127}, {0x8000, 32}};
  for (const Case& c : cases) {
    vxSetViewerTransform(0, 0, 0, 0, 0, 0, 0, 0, 0, c.heading);
    EXPECT_EQ(headingSector, c.sector);
    EXPECT_EQ(viewerHeading, c.heading);
  }
  vxSetViewerTransform(5 * kFixOne, 0, 0, 0, 0, 0, 0, 0, 0x4000, 0);
  FixVector p{kFixOne, 2 * kFixOne, 0}, there, back;
  vxTransformPoint(&there, &viewerMatrix, &p);
  vxTransformPoint(&back, &viewerInverse, &there);
  EXPECT_NEAR(back.x, p.x, 64);
  EXPECT_NEAR(back.y, p.y, 64);
}

TEST_F(CollisionTest, AnActorAlreadyHitStopsTheShotWithoutNewDamage) {
  placeMap();
  ScapeActor* target = tankOn(10, 10);
  int damageCalls = 0;
  scapeNeighbours.damageTank = [&](const FixVector*, const FixVector*, ScapeActor*, int32_t, ScapeActor*, int32_t,
                                   int32_t, int32_t, int32_t, float) { return ++damageCalls, 1; };
  scapeNeighbours.collideBoxObject = [](ScapeActor*, const FixVector*, const FixVector*, int32_t, FixVector* hit) {
    *hit = {0, kFixOne, 0};
    return true;
  };
  const FixVector a = centreOf(target), b = {a.x, a.y + kFixOne, a.z};
  int32_t coverage = -1;
  ScapeActor* hitList[1] = {target};
  EXPECT_EQ(vxScapeVertexCollisionArea(nullptr, hitList, 1, 1, &a, &a, &b, 10, 10, 0, 0, 0, &coverage, 1), target);
  EXPECT_EQ(damageCalls, 0);
  EXPECT_EQ(vxScapeVertexCollisionArea(nullptr, hitList, 0, 1, &a, &a, &b, 10, 10, 0, 0, 0, &coverage, 1), target);
  EXPECT_EQ(damageCalls, 1);
  // The firing actor itself is passed over; a miss reports the view array's cover.
  EXPECT_EQ(vxScapeVertexCollisionArea(target, hitList, 0, 1, &a, &a, &b, 10, 10, 0, 0, 0, &coverage, 1), nullptr);
  EXPECT_EQ(coverage, 0);
  EXPECT_EQ(vxScapeVertexCollisionArea(nullptr, hitList, 0, 1, &a, &a, &b, 40, 40, 0, 0, 0, &coverage, 1), nullptr);
  EXPECT_EQ(coverage, 2);
  EXPECT_EQ(vxScapeVertexCollisionArea(nullptr, hitList, 0, 1, &a, &a, &b, 14, 10, 0, 0, 0, &coverage, 1), nullptr);
  EXPECT_EQ(coverage, 1);
}

TEST_F(CollisionTest, SmallBurstsCastNoRay) {
  placeMap();
  ScapeActor* house = vxViewCellOfTile(12, 10)->actors[0];
  ASSERT_NE(house, nullptr);
  int tested = 0;
  scapeNeighbours.collideVertexArea = [&](ScapeActor*, const FixVector*, const FixVector*, int32_t, int32_t, int32_t,
                                          int32_t) { return ++tested, 0; };
  const FixVector centre = centreOf(house);
  vxShotBlast(nullptr, 2 * kFixOne, 0, &centre, 12, 10, 0, 0, 0);
  EXPECT_EQ(tested, 0);
  vxShotBlast(nullptr, 0x20001, 0, &centre, 12, 10, 0, 0, 0);
  EXPECT_GT(tested, 0);
  EXPECT_EQ(quadActorCache.used, 0);  // the burst's temporary tiles are released
}

TEST_F(CollisionTest, HighExplosiveClassesRiseOutward) {
  placeMap();
  std::map<const ScapeActor*, int32_t> classes;
  scapeNeighbours.applyBlastDamage = [&](ScapeActor* a, int32_t d) { classes[a] = d; };
  ScapeActor* centre = tankOn(10, 10);
  ScapeActor* alongRow = tankOn(12, 10);
  ScapeActor* diagonal = tankOn(11, 12);
  ScapeActor* outside = tankOn(13, 13);
  const int32_t blocks = mapBlock->head.next;
  vxScapeHEFastCollision(10, 10, 2 * kTileUnits);
  EXPECT_EQ(classes[centre], 0);
  EXPECT_EQ(classes[alongRow], 2);  // the larger offset: a whole row is not at full blast
  EXPECT_EQ(classes[diagonal], 2);
  EXPECT_EQ(classes[outside], 3);
  // The house on (12, 10) is a landscape object: damaged by stages (it has
  // none), so the map gains no block; the cell keeps an actor.
  EXPECT_EQ(mapBlock->head.next, blocks);
  EXPECT_NE(vxViewCellOfTile(12, 10)->actors[0].get(), nullptr);
}

TEST_F(CollisionTest, ContactWithVehiclesAndTilesOutsideTheArray) {
  placeMap();
  ScapeActor* mover = tankOn(9, 10);
  ScapeActor* parked = tankOn(10, 10);
  vxPlaceActor(parked, mover->position[0] + 2 * kFixOne, mover->position[1] + kFixOne, mover->position[2], 0, 0, 0);
  ScapeActor* out = nullptr;
  // The parked tank was moved into tile 9's cell area but is filed in tile 10's cell.
  EXPECT_EQ(vxScapeActorCollision(mover, 10, 10, 0, 0, &out, 0), 32);
  EXPECT_EQ(out, parked);
  // The parked tank's corner 3 lies inside the mover; the mover's corner
  // nearest to it (corner 2, 2.8 units off) is the contact.
  FixVector corner{};
  EXPECT_EQ(vxActorBoxesOverlap(mover, parked, &corner), 3);
  EXPECT_EQ(corner.x, mover->parts.get()->hitBox[2].x);
  EXPECT_EQ(corner.y, mover->parts.get()->hitBox[2].y);
  scapeNeighbours.unitActorKind = [&](const ScapeActor* a) { return a == parked ? 1 : 2; };
  out = nullptr;
  EXPECT_EQ(vxScapeActorCollision(mover, 10, 10, 0, 0, &out, 0), 0);
  EXPECT_EQ(vxScapeActorCollision(mover, 40, 40, 0, 0, &out, 0), 0);
  EXPECT_EQ(vxActorBoxesOverlap(mover, tankOn(8, 8), &corner), 0);
}

}  // namespace
