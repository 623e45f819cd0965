// What changes the map while a scenario runs: craters, vehicle shadows and
// object damage, each through private copies the AI library is told about.
#include <cstring>
#include <map>

#include "LandscapeTestEnv.h"

namespace {

// Records every block the AI library is told about, with the block's fine
// heights as they were at that moment.
struct BlockTabRecorder {
  std::vector<int32_t> blocks;
  std::map<int32_t, FineHeights> heights;
  void install() {
    scapeNeighbours.initBlockTab = [this](int32_t b) {
      blocks.push_back(b);
      heights[b] = vxFineHeightsOf((*mapBlock)[b]);
    };
  }
};

class LandscapeChangeTest : public LandscapeTest {
 protected:
  void placeMap(const ScapeInput& in, int32_t radius = 3, int32_t tileX = 0, int32_t tileY = 0) {
    ASSERT_TRUE(load(in));
    ASSERT_EQ(vxSetupScape(radius, radius, 0.75f, 0.55f, 0.55f), 0);
    vxResetViewArray(tileX, tileY);
    ai_.install();
  }
  static const uint8_t* texels(uint32_t address) { return static_cast<const uint8_t*>(plat::arenaPointer(address)); }
  BlockTabRecorder ai_;
};

// ---------------------------------------------------------------- craters

class CraterTest : public LandscapeChangeTest {
 protected:
  void SetUp() override {
    LandscapeChangeTest::SetUp();
    for (int i = 0; i < 1024; ++i) craterDecal[i] = i % 3 == 0 ? uint8_t(200 + i % 7) : 0;
    scapeNeighbours.craterOption = [this] { return crater_; };
    placeMap(flatMap(10, 10, 2));
  }
  int32_t crater_ = 1;
};

TEST_F(CraterTest, FirstCraterMakesTheTilePrivateAndDentsIt) {
  const int32_t blocks = mapBlock->head.next, patterns = mapFineHeights->head.next;
  const int32_t textures = mapBlockTexture->head.next;
  ViewCell* cell = vxViewCellOfTile(4, 5);
  const uint32_t oldFull = cell->texture->full[5];
  // Row 1, column 2 of the pattern: sub-cell 4 x 1 + 3 - 1 = 6.
  const int32_t subX = -0x200000 + 1 * 0x100000 + 0x8000, subY = -0x200000 + 0x100000 + 0x8000;
  EXPECT_EQ(vxScapeMakeCrater(4, 5, subX, subY), 0);
  const int32_t block = vxMapTile(4, 5).block;
  EXPECT_EQ(block, blocks);
  EXPECT_EQ(mapBlock->head.next, blocks + 1);
  EXPECT_EQ(mapFineHeights->head.next, patterns + 1);
  EXPECT_EQ(mapBlockTexture->head.next, textures + 1);
  EXPECT_EQ(blockFlags((*mapBlock)[block].ref), 1u);
  EXPECT_EQ(vxFineHeightsOf((*mapBlock)[block]).h[6], -2);
  EXPECT_EQ(vxFineHeightsOf((*mapBlock)[0]).h[6], 0);  // the shared pattern keeps its shape
  EXPECT_EQ(cell->heights[6], 2 * 0x80000 - 0x20000);
  EXPECT_EQ(cell->heights[5], 2 * 0x80000);
  EXPECT_EQ(cell->block.get(), &(*mapBlock)[block]);
  EXPECT_EQ(vxMapTile(4, 4).block, 0);  // neighbours keep the shared block
  // The AI library was told last with the dent in place.
  ASSERT_FALSE(ai_.blocks.empty());
  EXPECT_EQ(ai_.blocks.back(), block);
  EXPECT_EQ(ai_.heights[block].h[6], -2);
  // The decal, every second texel, in a private copy of the sub-cell's tile.
  const BlockTexture& t = vxBlockTextureOf((*mapBlock)[block]);
  EXPECT_EQ(texels(t.full[6]), texelSpareStart);
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x) {
      const uint8_t d = craterDecal[2 * y * 32 + 2 * x];
      ASSERT_EQ(texels(t.full[6])[y * 16 + x], d ? d : texels(oldFull)[y * 16 + x]) << x << "," << y;
    }
  // The half-detail tile over sub-cells 2, 3, 6, 7: the quarter of row 1, column 2
  // lies in rows 8..15 and (mirrored) columns 8..15.
  const uint8_t* half = texels(t.half[1]);
  EXPECT_EQ(half, texelSpareStart + 256);
  EXPECT_EQ(half[8 * 16 + 8], craterDecal[0]);
  EXPECT_EQ(half[0], texels((*mapBlockTexture)[0].half[1])[0]);
  EXPECT_EQ(t.quarter, (*mapBlockTexture)[0].quarter);
  EXPECT_EQ(vxScapeGetHeight(4, 5, -0x200000 + 2 * 0x100000 - 0x100000 + 0x100000, -0x200000 + 0x100000, 0),
            vxScapeGetHeight(4, 5, -0x200000 + 2 * 0x100000, -0x200000 + 0x100000, 0));
}

TEST_F(CraterTest, SecondCraterReusesTheBlockAndDeepVerticesStay) {
  vxScapeMakeCrater(4, 5, 0, 0);
  const int32_t blocks = mapBlock->head.next;
  uint8_t* spare = texelSpareNext;
  vxScapeMakeCrater(4, 5, 0, 0);
  EXPECT_EQ(mapBlock->head.next, blocks);
  EXPECT_EQ(texelSpareNext, spare + 512);
  // Sub-cell 4 x 2 + 3 - 2 = 9 is now 4.0 below the rest: no deeper, still a decal.
  ViewCell* cell = vxViewCellOfTile(4, 5);
  ASSERT_EQ(cell->heights[9], 2 * 0x80000 - 0x40000);
  cell->heights[9] -= 1;  // a hair more than 4.0 below
  vxScapeMakeCrater(4, 5, 0, 0);
  EXPECT_EQ(cell->heights[9], 2 * 0x80000 - 0x40000 - 1);
  EXPECT_EQ(vxFineHeightsOf(vxTileBlock(4, 5)).h[9], -4);
  EXPECT_EQ(texelSpareNext, spare + 1024);
}

TEST_F(CraterTest, ADentStopsAtTheDeepestFineHeight) {
  for (int8_t& h : vxFineHeightsOf((*mapBlock)[0]).h) h = -127;
  ViewCell* cell = vxViewCellOfTile(4, 5);
  const int32_t before = cell->heights[9];
  vxScapeMakeCrater(4, 5, 0, 0);
  EXPECT_EQ(vxFineHeightsOf(vxTileBlock(4, 5)).h[9], -128) << "not wrapped round to a peak";
  EXPECT_EQ(cell->heights[9], before - 0x10000) << "the cached height follows the map";
  vxScapeMakeCrater(4, 5, 0, 0);
  EXPECT_EQ(vxFineHeightsOf(vxTileBlock(4, 5)).h[9], -128);
  EXPECT_EQ(cell->heights[9], before - 0x10000);
}

TEST_F(CraterTest, PositionsOptionAndFullTables) {
  struct Case {
    const char* what;
    int32_t subX, tileX, subCell;
  } cases[] = {
      {"sub x -32.0 is the tile's own column 3", -0x200000, 4, 3},
      {"just below it is column 0 of tile x + 1", -0x200001, 5, 0},
  };
  for (const Case& c : cases) {
    vxScapeMakeCrater(4, 5, c.subX, -0x200000);
    EXPECT_EQ(blockFlags(vxTileBlock(c.tileX, 5).ref), 1u) << c.what;
    EXPECT_EQ(vxFineHeightsOf(vxTileBlock(c.tileX, 5)).h[c.subCell], -2) << c.what;
  }
  const int32_t blocks = mapBlock->head.next;
  vxScapeMakeCrater(9, 9, 0, 0);  // outside the 7 x 7 view array
  crater_ = 0;
  vxScapeMakeCrater(2, 2, 0, 0);
  EXPECT_EQ(mapBlock->head.next, blocks);
  crater_ = 1;
  // Without a free block nothing is lowered.
  mapBlock->head.free = 0;
  const int32_t before = vxViewCellOfTile(2, 2)->heights[10];
  vxScapeMakeCrater(2, 2, 0, 0);
  EXPECT_EQ(vxViewCellOfTile(2, 2)->heights[10], before);
  EXPECT_EQ(vxTileBlock(2, 2).ref, (*mapBlock)[0].ref);
}

// ---------------------------------------------------------------- shadows

class ShadowTest : public LandscapeChangeTest {
 protected:
  void SetUp() override {
    LandscapeChangeTest::SetUp();
    placeMap(flatMap(40, 40, 2), 8, 10, 10);  // 17 x 17 cells; in range: tiles 14..21
    ASSERT_EQ(vxAllocShadowCache(5), 0);
    for (auto& r : records_) {
      vxInitShadowSlot(&r);
      const int32_t c[4][2] = {{-0x20000, -0x30000}, {0x20000, -0x30000}, {-0x20000, 0x30000}, {0x20000, 0x30000}};
      for (int k = 0; k < 4; ++k) r.corners[k][0] = c[k][0], r.corners[k][1] = c[k][1];
    }
  }
  ShadowVehicle vehicle(int k, int32_t x, int32_t y, bool player = false) {
    return ShadowVehicle{&records_[k], x, y, 0x10000, -0x50000, 0x4000, player};
  }
  VehicleShadow records_[6]{};
};

TEST_F(ShadowTest, PlayerTakesSlotZeroOthersTheRest) {
  EXPECT_EQ(shadowCache.firstBlock, 1);
  EXPECT_EQ(mapBlock->head.next, 1 + 45);
  EXPECT_EQ(mapBlockTexture->head.free, MAXTEXTURE - 1 - 45);
  const ShadowVehicle others[] = {vehicle(0, 15, 15), vehicle(1, 16, 17), vehicle(2, 18, 15), vehicle(3, 20, 20)};
  for (int k = 0; k < 4; ++k) EXPECT_EQ(vxUpdateShadow(&others[k]), k + 1);
  const ShadowVehicle fifth = vehicle(4, 17, 19);
  EXPECT_EQ(vxUpdateShadow(&fifth), -1);
  const ShadowVehicle player = vehicle(5, 19, 16, true);
  EXPECT_EQ(vxUpdateShadow(&player), 0);
  // Each frame the same vehicle keeps its slot.
  EXPECT_EQ(vxUpdateShadow(&others[2]), 3);
  // Leaving the central half frees it.
  const ShadowVehicle away = vehicle(2, 30, 15);
  EXPECT_EQ(vxUpdateShadow(&away), -1);
  EXPECT_EQ(records_[2].slot, -1);
  EXPECT_EQ(vxUpdateShadow(&fifth), 3);
}

TEST_F(ShadowTest, StampDarkensTheFootprintInPrivateCopiesAndReleaseRestores) {
  std::vector<MapTile> tiles(scapeMap->tiles(), scapeMap->tiles() + 40 * 40);
  const ShadowVehicle v = vehicle(0, 17, 17);
  ASSERT_EQ(vxUpdateShadow(&v), 1);
  EXPECT_EQ(ai_.blocks.size(), 9u);
  int darkened = 0, kept = 0;
  for (int32_t j = 0; j < 3; ++j)
    for (int32_t l = 0; l < 3; ++l) {
      const int32_t o = shadowCache.firstBlock + 9 + 3 * j + l;
      ViewCell* cell = vxViewCellOfTile(16 + l, 16 + j);
      ASSERT_EQ(cell->block.get(), &(*mapBlock)[o]);
      EXPECT_EQ(blockTexture((*mapBlock)[o].ref), uint32_t(shadowCache.firstTexture + 9 + 3 * j + l));
      EXPECT_EQ(blockHeights((*mapBlock)[o].ref), 0u);
      const BlockTexture& own = *cell->texture;
      const BlockTexture& base = (*mapBlockTexture)[0];
      EXPECT_EQ(own.quarter, base.quarter);
      for (int m = 0; m < 16; ++m)
        for (int k = 0; k < 256; ++k) {
          const uint8_t src = texels(base.full[m])[k], now = texels(own.full[m])[k];
          if (now == src) ++kept;
          else if (now == shadowCache.remap[src]) ++darkened;
          else ADD_FAILURE() << "texel neither kept nor darkened";
        }
    }
  // A 4 x 6 unit footprint stretched 20 units along the light: a patch, not the whole 3 x 3.
  EXPECT_GT(darkened, 4 * 6 * 4);
  EXPECT_GT(kept, darkened);
  vxReleaseShadow(&records_[0]);
  EXPECT_EQ(records_[0].slot, -1);
  for (int32_t y = 16; y < 19; ++y)
    for (int32_t x = 16; x < 19; ++x) EXPECT_EQ(vxViewCellOfTile(x, y)->block.get(), &vxTileBlock(x, y));
  EXPECT_EQ(std::memcmp(tiles.data(), scapeMap->tiles(), tiles.size() * 4), 0);
}

TEST_F(ShadowTest, HexagonCornersAreClampedAndMirrored) {
  VehicleShadow& r = records_[0];
  r.corners[0][0] = -0x7000000;  // far outside the 3 x 3: clamped to 0 before the mirror
  ShadowVehicle v = vehicle(0, 17, 17);
  v.heading = shadowLightAngle;  // n = 0: first row of the table
  int32_t x = 0, y = 0, p[6][2];
  vxShadowCorners(&v, &x, &y, p);
  EXPECT_EQ(x, 16);
  EXPECT_EQ(y, 16);
  // P2 = C0 + long offset (0, 20): C0.x clamped to 0, then 191 - 0.
  EXPECT_EQ(p[2][0], 191);
  // C2 = (-2.0, +3.0) from the vehicle at sub (0x10000 + 0x200000, -0x50000 + 0x200000) in mask units.
  const int32_t c2x = (-0x20000 + 0x210000 + kTileUnits) >> 16, c2y = (0x30000 - 0x50000 + 0x200000 + kTileUnits) >> 16;
  EXPECT_EQ(p[0][0], 191 - c2x);
  EXPECT_EQ(p[0][1], 191 - (c2y + 3));
  EXPECT_EQ(p[1][1], 191 - (c2y + 20));
}

TEST_F(ShadowTest, TablesWithoutRoomGiveNoShadows) {
  mapBlock->head.free = 10;
  EXPECT_EQ(vxAllocShadowCache(5), -1);
  EXPECT_EQ(shadowCache.slotCount, 0);
  EXPECT_EQ(log_.count("Error vxAllocShadowCache"), 1);
  const ShadowVehicle v = vehicle(0, 17, 17, true);
  EXPECT_EQ(vxUpdateShadow(&v), -1);
}

// ---------------------------------------------------------------- object damage

class DamageTest : public LandscapeChangeTest {
 protected:
  // A wall over tiles (3, 3) and (4, 3) with stages A-D, a house at (2, 2) and
  // a tree-less tile elsewhere; all inside the view array.
  void SetUp() override {
    LandscapeChangeTest::SetUp();
    ScapeInput in = flatMap(10, 10, 1);
    house_ = addModel(in, "house.vxf", makeDemoHouse());
    for (char s = 'A'; s <= 'D'; ++s) {
      const uint16_t m = addModel(in, std::string("w") + char(s + 32) + "wall.vxf", makeDemoWall(s));
      if (s == 'A') wallA_ = m;
    }
    const uint16_t wall1 = addBlock(in, addChain(in, {house_, wallA_}));
    const uint16_t wall2 = addBlock(in, addChain(in, {wallA_}));
    const uint16_t houses = addBlock(in, addChain(in, {house_}));
    in.tiles[3 * 10 + 3].block = wall1;
    in.tiles[3 * 10 + 4].block = wall2;
    in.tiles[2 * 10 + 2].block = houses;
    placeMap(in, 3, 0, 0);
    loaded_ = mapObjectMesh->head.next;
  }
  Face& face(int32_t model, int32_t k) { return (*mapObjectMesh)[model]->object(0).lods[0].faces.get()[k]; }
  static int32_t level(const Face& f) { return int32_t((f.flags >> 16) & 0xF); }
  static int32_t group(const Face& f) { return int32_t((f.flags >> 24) & 0x7F); }
  // The lowest level among the faces of a group.
  int32_t groupLevel(int32_t model, int32_t g) {
    int32_t low = 99;
    ModelLod& lod = (*mapObjectMesh)[model]->object(0).lods[0];
    for (int k = 0; k < lod.faceCount; ++k)
      if (group(lod.faces.get()[k]) == g) low = std::min(low, level(lod.faces.get()[k]));
    return low;
  }
  uint16_t house_ = 0, wallA_ = 0;
  int32_t loaded_ = 0;
};

TEST_F(DamageTest, StagesAreFoundByName) {
  EXPECT_EQ(vxDamageLastStage(wallA_), 3);
  EXPECT_EQ(vxDamageFindStageMesh(wallA_, 2), wallA_ + 2);
  EXPECT_EQ(vxDamageFindStageMesh(wallA_, 4), -1);
  EXPECT_EQ(vxDamageLastStage(house_), 'O' - 'A');  // "HOUSE": its second letter is its stage
  EXPECT_EQ(vxDamageChainNth(vxTileBlock(3, 3).objects, 1), wallA_);
  EXPECT_EQ(vxDamageChainNth(vxTileBlock(3, 3).objects, 2), 0);
}

TEST_F(DamageTest, DamageSpreadsThroughTheGroupRing) {
  const int32_t models[] = {wallA_};
  ASSERT_EQ(vxDamageRingSize(models, 1, 1), 3);
  ASSERT_EQ(vxDamageApplyGroup(models, 1, 1, 2), 0);
  struct Case {
    int32_t group, level;
  } cases[] = {{1, 2}, {2, 1}, {3, 1}, {17, 1}, {18, 0}, {19, 0}};
  for (const Case& c : cases) EXPECT_EQ(groupLevel(wallA_, c.group), c.level) << "group " << c.group;
  // Level 2 takes the faces of the stage one letter up: the B wall's bricks.
  int fromB = 0;
  for (int k = 0; k < 36; ++k) {
    if (group(face(wallA_, k)) != 1) continue;
    EXPECT_EQ(face(wallA_, k).texture, face(wallA_ + 1, k).texture);
    EXPECT_NE(face(wallA_, k).texture, face(wallA_ + 2, k).texture);
    ++fromB;
  }
  EXPECT_EQ(fromB, 6);
  EXPECT_EQ(vxDamageApplyGroup(models, 1, 0, 2), -1);
  EXPECT_EQ(vxDamageApplyGroup(models, 1, 5, 2), -1);
}

TEST_F(DamageTest, ALowerCourseAtItsLastStageBringsDownTheOneAbove) {
  const int32_t models[] = {wallA_};
  ASSERT_EQ(vxDamageApplyGroup(models, 1, 2, 3), 0);
  for (int k = 0; k < 36; ++k) {
    const Face& f = face(wallA_, k);
    if (group(f) == 2) {
      EXPECT_EQ(f.flags & 0x80000000u, 0u);
    }
    if (group(f) == 18) {
      EXPECT_NE(f.flags & 0x80000000u, 0u) << "the course above is hidden";
    }
  }
}

TEST_F(DamageTest, BlastCopiesEveryPieceOnceAndRaisesItsFaces) {
  const int32_t blocks = mapBlock->head.next, objects = mapObjectTab->head.next;
  vxBlastObjects(3, 3, 1, 0);
  // Both wall pieces became private copies: two models, two blocks, chains of 2 and 1.
  EXPECT_EQ(mapObjectMesh->head.next, loaded_ + 2);
  EXPECT_EQ(mapBlock->head.next, blocks + 2);
  EXPECT_EQ(mapObjectTab->head.next, objects + 3);
  for (int32_t x : {3, 4}) {
    const MapBlock& b = vxTileBlock(x, 3);
    EXPECT_EQ(blockFlags(b.ref), 0x81u);
    const int32_t copy = vxDamageChainNth(b.objects, x == 3 ? 1 : 0);
    EXPECT_GE(copy, loaded_);
    EXPECT_STREQ((*mapObjectMesh)[copy]->object(0).name, "WBWALL");
    for (int k = 0; k < 36; ++k) {
      EXPECT_EQ(level(face(copy, k)), 3);
      EXPECT_EQ(face(copy, k).texture, face(wallA_ + 3, k).texture);
    }
    // The cell's actor shows the copy.
    ViewCell* cell = vxViewCellOfTile(x, 3);
    EXPECT_EQ(cell->actors[x == 3 ? 1 : 0]->model.get(), (*mapObjectMesh)[copy].get());
    EXPECT_EQ(cell->block.get(), &b);
  }
  EXPECT_EQ(vxDamageChainNth(vxTileBlock(3, 3).objects, 0), house_);
  EXPECT_EQ(face(wallA_, 0).flags & 0xF0000u, 0u);  // the shared base model is untouched
  EXPECT_EQ(ai_.blocks.size(), 2u);
  // A second blast works on the copies: no new models.
  vxBlastObjects(3, 3, 1, 5);
  EXPECT_EQ(mapObjectMesh->head.next, loaded_ + 2);
}

TEST_F(DamageTest, DistantBlastsReachLevelOne) {
  vxBlastObjects(4, 3, 0, 7);
  const int32_t copy = vxDamageChainNth(vxTileBlock(4, 3).objects, 0);
  ASSERT_GE(copy, loaded_);
  for (int k = 0; k < 36; ++k) EXPECT_EQ(level(face(copy, k)), 1);
}

TEST_F(DamageTest, EachPrivateBlockIsNewAndEmptyChainsStayEmpty) {
  const int32_t blocks = mapBlock->head.next;
  vxDamageGlobalMap(3, 3, 0, house_);
  vxDamageGlobalMap(3, 3, 0, house_);
  EXPECT_EQ(mapBlock->head.next, blocks + 2);
  EXPECT_EQ(ai_.blocks, (std::vector<int32_t>{blocks, blocks + 1}));
  vxDamageGlobalMap(6, 6, 0, house_);
  EXPECT_EQ(vxTileBlock(6, 6).objects, 0);
  EXPECT_EQ(blockFlags(vxTileBlock(6, 6).ref), 0x81u);
  mapObjectTab->head.free = 1;
  vxDamageGlobalMap(3, 3, 0, house_);
  EXPECT_EQ(log_.count("vxDamageGlobalMap", "No more mapObjectTab"), 1);
  mapBlock->head.free = 0;
  vxDamageGlobalMap(6, 6, 0, house_);
  EXPECT_EQ(log_.count("vxDamageGlobalMap", "No more mapBlock"), 1);
}

TEST_F(DamageTest, NameLookupFollowsTheChainLikeTheHitLookup) {
  int32_t position = -1, model = -1;
  ScapeActor* actor = nullptr;
  const char* name = nullptr;
  ASSERT_EQ(vxDamageNameObjectInfo(3, 3, "WAL", 3, &position, &model, &actor, &name), 1);
  EXPECT_EQ(position, 1);
  EXPECT_EQ(model, wallA_);
  EXPECT_EQ(actor, vxViewCellOfTile(3, 3)->actors[1].get());
  int32_t hitModel = 0;
  ScapeActor* hitActor = nullptr;
  const char* hitName = nullptr;
  vxDamageHitObjectInfo(3, 3, position, &hitModel, &hitActor, &hitName);
  EXPECT_EQ(hitModel, model);
  EXPECT_EQ(hitActor, actor);
  EXPECT_EQ(vxDamageNameObjectInfo(3, 3, "", 0, &position, &model, &actor, &name), 0);
  EXPECT_EQ(vxDamageNameObjectInfo(5, 5, "WAL", 3, &position, &model, &actor, &name), 0);
  vxDamageHitObjectInfo(3, 3, 8, &hitModel, &hitActor, &hitName);
  EXPECT_EQ(hitActor, nullptr);
  EXPECT_EQ(log_.count("Error vxDamageHitObjectInfo", "idNo to large!!!"), 1);
  // The house is damaged by stages only, and has none: nothing changes.
  const int32_t blocks = mapBlock->head.next;
  vxBlastObjects(2, 2, 0, 0);
  EXPECT_EQ(mapBlock->head.next, blocks);
}

}  // namespace

namespace {

TEST_F(ShadowTest, RemapAndDecalFollowTheLandscapePalette) {
  // The test palette is grey: entry i is (i, i, i).
  for (int i : {0, 1, 2, 100, 201, 255}) EXPECT_EQ(shadowCache.remap[i], i >> 1) << i;
  std::vector<uint8_t> rgb(3 * 1024, 0);
  const uint8_t texels[][3] = {{10, 16, 12}, {200, 200, 200}, {17, 0, 0}, {90, 90, 90}};
  for (int k = 0; k < 4; ++k) std::memcpy(&rgb[3 * size_t(k)], texels[k], 3);
  vxSetCraterDecalSource(rgb.data());
  ASSERT_EQ(vxAllocShadowCache(1), 0);
  vxSetCraterDecalSource(nullptr);
  EXPECT_EQ(craterDecal[0], 0);    // every channel 16 or less: transparent
  EXPECT_EQ(craterDecal[1], 200);
  EXPECT_EQ(craterDecal[2], 6);    // (17, 0, 0): the nearest grey
  EXPECT_EQ(craterDecal[3], 90);
  EXPECT_EQ(craterDecal[4], 0);
}

}  // namespace
