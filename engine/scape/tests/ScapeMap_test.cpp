// The landscape map: loading the final data, the map queries, and damaged files.
#include <cstring>
#include <random>

#include "LandscapeTestEnv.h"
#include "ai/core/AIRecords.h"

namespace {

// Heights and sub-offsets are 16.16 fixed point, so this is 1.0. A tile is 64 units wide, its
// sub-offsets running from -0x200000 up to but not including 0x200000, and it has four cells of 16
// units each way.
constexpr int32_t kUnit = 0x10000;

class ScapeMapTest : public LandscapeTest {};

// A 4 x 4 map whose tile (1, 1) has its own block: fine height k at pattern
// index k, and ground word 0x00F0 at index 5 (row 1, column 1).
ScapeInput patternMap() {
  // The third argument is a coarse height in steps of 8 units: 5 gives the 40.0 to which the fine
  // heights are added, so pattern index 3 lies at 43.0.
  ScapeInput in = LandscapeTest::flatMap(4, 4, 5);
  FineHeights f{};
  for (int k = 0; k < 16; ++k) f.h[k] = int8_t(k);
  in.heights.push_back(f);
  BlockTexture t = in.textures[0];
  t.ground[5] = 0x00F0;
  in.textures.push_back(t);
  // The low 12 bits of the first word pick the fine heights and the bits from 12 up pick the
  // texture. Both are 1, the entries pushed just above, because flatMap already fills entry 0 of
  // those tables.
  in.blocks.push_back(MapBlock{1u | 1u << 12, 0, 0});
  in.tiles[1 * 4 + 1].block = 1;
  return in;
}

// The corner samples of a cell are mixed with weights that add up to 15 along each axis, so
// offsets 0 and 15 give a corner sample exactly. Half-way, (43 * 8 + 42 * 7) / 15 is 42.53 units,
// which truncates to 2787464 in fixed point.
TEST_F(ScapeMapTest, HeightsFollowTheSamplesAndTheirWeights) {
  ASSERT_TRUE(load(patternMap()));
  // Sub-offsets that put the point on cell (cx, cy) of tile (1, 1), fx, fy units in.
  auto at = [](int cx, int cy, int fx, int fy, int dents) {
    // Pattern columns run against x, and the extra 16 units make cell 0 start at column 3. Cell
    // (1, 1) with fx = 15 gives subX = 16 + 15 - 32 + 16 = 15.0 and subY = 16 - 32 = -16.0.
    const int32_t subX = cx * 0x100000 + fx * kUnit - 0x200000 + 0x100000;
    const int32_t subY = cy * 0x100000 + fy * kUnit - 0x200000;
    return vxScapeGetHeight(1, 1, subX, subY, dents);
  };
  struct Case {
    const char* what;
    int cx, cy, fx, fy, dents;
    int32_t expected;
  } cases[] = {
      // Cell (0, 0): its low corner is pattern column 3, row 0 (index 3).
      {"h0 at fx = fy = 0", 0, 0, 0, 0, 0, 43 * kUnit},
      // 15/15 of the way: the sample toward +x and +y, column 2 of row 1 (index 6).
      {"h3 at fx = fy = 15", 0, 0, 15, 15, 0, 46 * kUnit},
      {"h1 at fx = 15", 0, 0, 15, 0, 0, 42 * kUnit},
      {"h2 at fy = 15", 0, 0, 0, 15, 0, 47 * kUnit},
      // Row 1, column 1 (index 5) carries the 15-unit dent.
      {"dent ignored", 1, 1, 15, 0, 0, 45 * kUnit},
      {"dent applied", 1, 1, 15, 0, 1, 30 * kUnit},
      // From cell 3 the next vertex toward +x is column 0 of tile x - 1 (flat: 40.0).
      {"across the tile edge", 3, 0, 15, 0, 0, 40 * kUnit},
      // Half-way along x between 43 and 42: weights 8/15 and 7/15, truncated.
      {"weights in 15 steps", 0, 0, 7, 0, 0, int32_t((int64_t(43 * kUnit) * 8 + int64_t(42 * kUnit) * 7) / 15)},
  };
  for (const Case& c : cases) EXPECT_EQ(at(c.cx, c.cy, c.fx, c.fy, c.dents), c.expected) << c.what;
}

TEST_F(ScapeMapTest, FlatTileIsFortyUnitsEverywhere) {
  ASSERT_TRUE(load(flatMap(3, 3, 5)));
  // Steps of 7 and 9 units share no factor with the 16-unit cells, so the points fall at varying
  // places inside them. Equal corner samples must come out unchanged whatever the weights, and the
  // dents flag must make no difference on ground without dents.
  for (int32_t sx = -0x200000; sx < 0x200000; sx += 0x70000)
    for (int32_t sy = -0x200000; sy < 0x200000; sy += 0x90000)
      ASSERT_EQ(vxScapeGetHeight(1, 1, sx, sy, 1), 40 * kUnit) << sx << " " << sy;
}

TEST_F(ScapeMapTest, NormalisingMovesAndClampsTiles) {
  ASSERT_TRUE(load(flatMap(10, 10)));
  // The sub-offsets go in centred on the tile but come back counted from its low edge, 32 units
  // higher. For 0x600000, 96 units cross two tiles to -32, which is returned as 0; -0x600000 needs
  // only one tile to reach -32, because the low edge belongs to the tile.
  struct Case {
    int32_t x, y, sx, sy;
    int32_t ex, ey, esx, esy;
  } cases[] = {
      {5, 5, 0x200000, 0, 4, 5, 0, 0x200000},          // +32.0 is the next tile toward -x
      {5, 5, -0x200000, 0, 5, 5, 0, 0x200000},         // -32.0 stays
      {5, 5, 0, 0x200000, 5, 6, 0x200000, 0},          // y runs with the tile
      {5, 5, 0x600000, -0x600000, 3, 4, 0, 0},
      {0, 9, 0x300000, 0x300000, 0, 9, 0x100000, 0x100000},  // clamped, the sub-offset kept
  };
  for (const Case& c : cases) {
    // The call rewrites all four values through its pointers, so each case works on copies. Its
    // return value is the new y sub-offset, the same number it stores in sy.
    int32_t x = c.x, y = c.y, sx = c.sx, sy = c.sy;
    EXPECT_EQ(vxNormalizeTilePos(&x, &y, &sx, &sy), c.esy);
    EXPECT_EQ(x, c.ex);
    EXPECT_EQ(y, c.ey);
    EXPECT_EQ(sx, c.esx);
    EXPECT_EQ(sy, c.esy);
  }
}

TEST_F(ScapeMapTest, GroundWordIsThatOfTheNearestVertex) {
  ScapeInput in = patternMap();
  // Each vertex gets its own index in the top four bits, so the word returned tells which vertex
  // was chosen. This also overwrites the dent that patternMap put at index 5.
  for (int k = 0; k < 16; ++k) in.textures[1].ground[k] = uint16_t(k << 12);
  ASSERT_TRUE(load(in));
  const int32_t subX0 = -0x100000, subY0 = -0x200000;  // cell (0, 0), fx = fy = 0
  EXPECT_EQ(vxScapeGetGroundWord(1, 1, subX0, subY0), 3 << 12);
  // Seven units into a 16-unit cell still belongs to the low vertex, and eight goes to the next
  // one: index 2 toward +x, index 7 toward +y.
  EXPECT_EQ(vxScapeGetGroundWord(1, 1, subX0 + 7 * kUnit, subY0 + 7 * kUnit), 3 << 12);
  EXPECT_EQ(vxScapeGetGroundWord(1, 1, subX0 + 8 * kUnit, subY0), 2 << 12);
  EXPECT_EQ(vxScapeGetGroundWord(1, 1, subX0, subY0 + 8 * kUnit), 7 << 12);
}

TEST_F(ScapeMapTest, DemoLandscapeLoadsAsWritten) {
  const ScapeInput in = makeDemoScape();
  for (const std::string& file : demoScapeModels()) {
    // The models have to be on disk before the load, because the loader opens one for each object
    // name. For walls, the second letter of the file name, in upper case, chooses the variant.
    ModelWriter m = file == "house.vxf"   ? makeDemoHouse()
                    : file == "tree.vxf"  ? makeDemoTree()
                    : file == "fafence.vxf" ? makeDemoFence()
                                            : makeDemoWall(char(std::toupper(file[1])));
    ASSERT_TRUE(m.write(folder_ + file));
  }
  // Clearing the records first makes sure that the class, height and attribute checked at the end
  // come from this load and not from an earlier test.
  std::memset(_vxfObject, 0, sizeof _vxfObject);
  ASSERT_TRUE(writeScapeFiles(dir_.string(), "Demo", in));
  ASSERT_EQ(vxLoadScapeFile("demo.dat"), 0) << (log_.lines.empty() ? "" : log_.lines.back().second);

  ASSERT_EQ(scapeMap->width, 128);
  ASSERT_EQ(scapeMap->height, 128);
  EXPECT_EQ(std::memcmp(scapeMap->tiles(), in.tiles.data(), in.tiles.size() * 4), 0);
  // Tables are filled from entry 0 without gaps, so the next free entry equals the count, and the
  // free number is whatever remains of the capacity.
  auto checkHead = [](const MapTableHeader& h, int32_t capacity, size_t count) {
    EXPECT_EQ(h.capacity, capacity);
    EXPECT_EQ(h.count, int32_t(count));
    EXPECT_EQ(h.next, int32_t(count));
    EXPECT_EQ(h.free, capacity - int32_t(count));
  };
  checkHead(mapBlock->head, MAXBLOCK, in.blocks.size());
  checkHead(mapFineHeights->head, MAXMESH, in.heights.size());
  checkHead(mapBlockTexture->head, MAXTEXTURE, in.textures.size());
  checkHead(mapObjectName->head, MAXOBJECT, in.names.size());
  checkHead(mapObjectTab->head, MAXOBJECTTAB, in.objects.size());
  EXPECT_EQ(std::memcmp(mapBlock->entries(), in.blocks.data(), in.blocks.size() * 8), 0);
  EXPECT_EQ(std::memcmp(mapFineHeights->entries(), in.heights.data(), in.heights.size() * 16), 0);
  EXPECT_EQ(std::memcmp(mapObjectTab->entries(), in.objects.data(), in.objects.size() * 16), 0);
  // A texel tile takes 256 bytes (16 x 16), and the start of the texels must be a multiple of that
  // size.
  const uint32_t texelStart = plat::arenaOffset(scapeTexels);
  EXPECT_EQ(texelStart % 256, 0u);
  for (size_t i = 0; i < in.textures.size(); ++i) {
    // The file stores texel tile numbers, while the loaded table holds arena offsets: tile 3
    // becomes texelStart + 768. The expected entry is rebased in a copy, and the ground words must
    // pass through unchanged for the 128-byte compare to match.
    BlockTexture want = in.textures[i];
    for (uint32_t& f : want.full) f = texelStart + 256 * f;
    for (uint32_t& f : want.half) f = texelStart + 256 * f;
    want.quarter = texelStart + 256 * want.quarter;
    want.farPlane = texelStart + 256 * want.farPlane;
    EXPECT_EQ(std::memcmp(&(*mapBlockTexture)[int32_t(i)], &want, 128), 0) << "texture " << i;
  }
  for (size_t i = 0; i < in.names.size(); ++i) {
    ObjectNameEntry want = in.names[i];
    want.unused = 0;  // the loader clears the mark, and still loads the model
    EXPECT_EQ(std::memcmp(&(*mapObjectName)[int32_t(i)], &want, 18), 0) << "name " << i;
    EXPECT_NE((*mapObjectMesh)[int32_t(i)].get(), nullptr) << in.names[i].name;
  }
  // Texel rows are mirrored; tile n lies at 256 n.
  for (size_t n = 0; n < in.texelTiles.size(); ++n)
    for (int k = 0; k < 256; ++k)
      ASSERT_EQ(scapeTexels[256 * n + size_t(k)], in.texelTiles[n][size_t((k & ~15) + 15 - (k & 15))]);
  // Loading swaps the outer two colour bytes: with a zero top byte, 0x112233 becomes 0x332211.
  EXPECT_EQ(uint32_t(scapePalette[1]), ((in.palette[1] & 0xFF) << 16) | (in.palette[1] & 0xFF00) | (in.palette[1] >> 16));
  EXPECT_EQ(texelSpareEnd - texelSpareStart, kTexelSpare);

  // The AI library sees the same tables in place.
  EXPECT_EQ(_mg.lpCells.get(), reinterpret_cast<uint8_t*>(scapeMap->tiles()));
  // Addresses are compared rather than contents: a copied table would hold equal bytes and still
  // fail, since later changes to the map would not reach the AI library.
  EXPECT_EQ(_mg.lpBlocks.get(), reinterpret_cast<uint8_t*>(mapBlock->entries()));
  EXPECT_EQ(_mg.lpTiles.get(), reinterpret_cast<uint8_t*>(mapBlockTexture->entries()));
  EXPECT_EQ(_mg.lpObjectChain.get(), reinterpret_cast<uint8_t*>(mapObjectTab->entries()));
  EXPECT_EQ(_mg.lpObjectNames.get(), reinterpret_cast<char*>(mapObjectName->entries()));
  EXPECT_EQ(_mg.lpHeightSets.get(), reinterpret_cast<int8_t*>(mapFineHeights->entries()));
  EXPECT_EQ(_mg.MapWidth, 128);
  EXPECT_EQ(_mg.MapHeight, 128);
  // This is the number of blocks in use, not the capacity MAXBLOCK.
  EXPECT_EQ(_mg.BlockCount, int32_t(in.blocks.size()));
  // house: kind 1, 6.5 units high; the wall: kind 3, hardness 2.
  EXPECT_EQ(_vxfObject[0].Class, 1);
  // The record keeps heights with 10 fraction bits instead of 16: 6.5 units is 425984, and shifted
  // right by 6 it is 6656.
  EXPECT_EQ(_vxfObject[0].Height, int32_t(6.5 * 65536) >> 6);
  EXPECT_EQ(_vxfObject[2].Class, 3);
  EXPECT_EQ(_vxfObject[2].Attribute, 2);
  EXPECT_STREQ((*mapObjectMesh)[2]->object(0).name, "WAWALL");
  EXPECT_NE(vxGetHitBoxRecord(0), nullptr);
  EXPECT_EQ(vxGetHitBoxRecord(int32_t(in.names.size())), nullptr);
}

// A bad object name costs only its own model. The load still succeeds and the entry keeps its
// place with a null mesh, so the indices of the other names stay valid.
TEST_F(ScapeMapTest, NamesThatLeaveTheModelFolderOrAreMissingGetNoModel) {
  ScapeInput in = flatMap(4, 4);
  const uint16_t house = addModel(in, "house.vxf", makeDemoHouse());
  ObjectNameEntry bad{};
  // Only the letters are copied; the terminator comes from the zero-initialised entry. The target
  // file does exist in the model folder, but the name has to be refused because it climbs out of
  // that folder.
  std::memcpy(bad.name, "../house.vxf", 12);
  in.names.push_back(bad);
  ObjectNameEntry missing{};
  std::memcpy(missing.name, "nothere.vxf", 11);
  in.names.push_back(missing);
  in.names.push_back(ObjectNameEntry{});  // empty: no model, no log
  ASSERT_TRUE(load(in));
  EXPECT_NE((*mapObjectMesh)[house].get(), nullptr);
  EXPECT_EQ((*mapObjectMesh)[1].get(), nullptr);
  EXPECT_EQ((*mapObjectMesh)[2].get(), nullptr);
  EXPECT_EQ((*mapObjectMesh)[3].get(), nullptr);
  EXPECT_EQ(log_.count("../house.vxf", "ERROR vxLoadMapMesh"), 1);
  EXPECT_EQ(log_.count("nothere.vxf", "ERROR vxLoadMapMesh"), 1);
}

TEST_F(ScapeMapTest, ColourCountZeroReadsAllColours) {
  ScapeInput in = flatMap(2, 2);
  ASSERT_TRUE(writeScapeFiles(dir_.string(), "pal", in));
  auto bmp = readBytes(path("pal.bmp"));
  // Byte 46 of a bitmap file is its number of colours used, where zero stands for the full 256 of
  // an 8-bit image. Checking the last palette entry shows that zero was not taken literally.
  std::memset(&bmp[46], 0, 4);
  writeBytes(path("pal.bmp"), bmp);
  ASSERT_EQ(vxLoadScapeFile("pal.dat"), 0);
  EXPECT_EQ(scapePalette[255], 0x00FFFFFF);
}

// ---------------------------------------------------------------- damaged files

class DamagedScapeTest : public LandscapeTest {
 protected:
  void SetUp() override {
    LandscapeTest::SetUp();
    ScapeInput in = flatMap(6, 5, 3);
    // The map gets one object chain and a second texel tile, so that every kind of index in the
    // file has an entry to point at and a nearby value that is out of range. Tile 7 is (1, 1) on
    // this map of width 6.
    addBlock(in, addChain(in, {addModel(in, "house.vxf", makeDemoHouse())}));
    in.tiles[7].block = 1;
    in.texelTiles.push_back(in.texelTiles[0]);
    in.textures[0].full[3] = 1;
    good_ = in;
    ASSERT_TRUE(writeScapeFiles(dir_.string(), "good", in));
    dat_ = readBytes(path("good.dat"));
    bmp_ = readBytes(path("good.bmp"));
    ASSERT_EQ(vxLoadScapeFile("good.dat"), 0);
    // The good map's address is remembered, since a refused load must leave the very same map in
    // place and not an equal rebuilt one.
    tiles_ = scapeMap;
  }
  // Loads a damaged pair; the good map must stay in place when it is refused.
  int32_t loadPair(const std::vector<uint8_t>& dat, const std::vector<uint8_t>& bmp) {
    writeBytes(path("bad.dat"), dat);
    writeBytes(path("bad.bmp"), bmp);
    return vxLoadScapeFile("bad.dat");
  }
  void expectGoodMapKept() {
    // A failed ASSERT leaves only this helper, not the calling test, but it does prevent the reads
    // below from going through a changed map pointer. Tile (2, 2) is flat at coarse height 3,
    // hence 24 units.
    ASSERT_EQ(scapeMap, tiles_);
    EXPECT_EQ(scapeMap->width, 6);
    EXPECT_EQ(vxScapeGetHeight(2, 2, 0, 0, 0), 24 * kUnit);
    EXPECT_EQ((*mapBlock)[1].objects, 1);
  }
  ScapeInput good_;
  std::vector<uint8_t> dat_, bmp_;
  ScapeMap* tiles_ = nullptr;
};

TEST_F(DamagedScapeTest, TruncatedFilesAreRefusedAndTheOldMapStays) {
  // Cuts start at an empty file and never reach the full length. The headers keep their old
  // counts, so the loader has to notice that the data they announce is not there.
  for (size_t n = 0; n < dat_.size(); n += 3) {
    ASSERT_EQ(loadPair({dat_.begin(), dat_.begin() + long(n)}, bmp_), -1) << "dat cut at " << n;
    expectGoodMapKept();
  }
  for (size_t n = 0; n < bmp_.size(); n += 7) {
    ASSERT_EQ(loadPair(dat_, {bmp_.begin(), bmp_.begin() + long(n)}), -1) << "bmp cut at " << n;
    expectGoodMapKept();
  }
  EXPECT_GT(log_.count("Error vxLoadScapeFile"), 0);
}

TEST_F(DamagedScapeTest, FieldsOutOfRangeAreRefused) {
  // These are byte offsets of the table heads: 16 bytes of header and 30 tiles put the blocks at
  // 136, and two 8-byte blocks after a 12-byte head put the fine heights at 164. Textures follow
  // at 192 and names at 332. They hold only for the map built in SetUp, so a change there moves
  // them.
  const size_t A = 16 + 4 * 30, B = A + 12 + 8 * 2, C = B + 12 + 16, D = C + 12 + 128;
  struct Case {
    const char* what;
    bool inBitmap;
    size_t at;
    uint32_t value;
  } cases[] = {
      {"width", false, 8, 0x80000001},
      {"height zero", false, 12, 0},
      {"tile's block", false, 16 + 4 * 3, 2},
      {"block count over its cap", false, A + 8, MAXBLOCK + 1},
      {"block count negative", false, A + 8, 0xFFFFFFFF},
      {"block's fine heights", false, A + 12, 1},
      {"block's texture", false, A + 12, 1u << 12},
      {"block's first object", false, A + 12 + 8 + 4, 7},
      {"fine-height count", false, B + 8, 2},
      {"texture count", false, C + 8, 40},
      {"texel tile beyond the bitmap", false, C + 12 + 4 * 5, 2},
      {"name count", false, D + 8, 600},
      {"placed-object count", false, D + 12, 0x10000},
      {"placed object's model", false, D + 16 + 18 + 16 + 8, 3},
      {"chain link", false, D + 16 + 18 + 16 + 12, 9},
      {"chain loop", false, D + 16 + 18 + 16 + 12, 1},
      {"colour count", true, 46, 257},
      {"image size", true, 34, 0x10000},
      {"image size negative", true, 34, 0x80000000},
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> dat = dat_, bmp = bmp_;
    std::vector<uint8_t>& file = c.inBitmap ? bmp : dat;
    // The chain link is 16 bits wide, so only two bytes are replaced and the field after it stays
    // intact. Entry 1 with link 1 points at itself, a loop that a bounds check alone would accept.
    if (c.what == std::string("chain link") || c.what == std::string("chain loop")) {
      file[c.at] = uint8_t(c.value);
      file[c.at + 1] = 0;
    } else {
      for (int k = 0; k < 4; ++k) file[c.at + size_t(k)] = uint8_t(c.value >> (8 * k));
    }
    EXPECT_EQ(loadPair(dat, bmp), -1) << c.what;
    expectGoodMapKept();
  }
  // The refusal also logs the limit's name with the offending count, here MAXBLOCK + 1 = 32769.
  EXPECT_GE(log_.count(" MAXBLOCK : 32769 ", "TEST"), 1);
}

TEST_F(DamagedScapeTest, BitFlipsNeverReadOutsideTheFiles) {
  // The fixed seed repeats the same flips on each run, so a failing round can be reproduced.
  std::mt19937 rng(7);
  for (int round = 0; round < 300; ++round) {
    std::vector<uint8_t> dat = dat_, bmp = bmp_;
    std::vector<uint8_t>& file = round % 3 == 2 ? bmp : dat;
    // Every third round damages the bitmap, and only within its first 60 bytes, where the headers
    // and the first palette entries lie. Other rounds may hit any byte of the map file. The
    // minimum keeps the index inside a shorter file.
    const size_t at = std::min(file.size() - 1, size_t(rng() % (round % 3 == 2 ? 60 : file.size())));
    file[at] ^= uint8_t(1u << (rng() % 8));
    if (loadPair(dat, bmp) == 0) {
      // Whatever loads answers queries within its tables.
      for (int32_t y = 0; y < scapeMap->height; ++y)
        for (int32_t x = 0; x < scapeMap->width; ++x) (void)vxScapeGetHeight(x, y, 0x123456, -0x54321, 1);
      tiles_ = scapeMap;
      ASSERT_EQ(vxLoadScapeFile("good.dat"), 0);
      // A flip that still loads has replaced the good map. It is loaded again and its new address
      // is kept, or the next refused round would compare against a map that is gone.
      tiles_ = scapeMap;
    } else {
      expectGoodMapKept();
    }
  }
}

TEST_F(DamagedScapeTest, MissingBitmapKeepsTheOldMap) {
  writeBytes(path("lonely.dat"), dat_);
  EXPECT_EQ(vxLoadScapeFile("lonely.dat"), -1);
  expectGoodMapKept();
  EXPECT_EQ(vxLoadScapeFile("absent.dat"), -1);
  expectGoodMapKept();
  // Backslashes count as separators too, so this name is refused although good.dat exists.
  EXPECT_EQ(vxLoadScapeFile("..\\good.dat"), -1);
}

}  // namespace
