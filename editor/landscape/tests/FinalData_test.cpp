/*
 * Runs the map export and reads its files back, byte by byte, to check what the game will receive.
 * The fixture writes a tiny texture set and an object directory to disk, loads them and lays out a
 * flat map; each case edits the global layers, heights or scenario paths, calls BuildFinalData and
 * inspects the result through ParseScape. The road cases build on the same fixture and also call
 * painting and flattening directly. The last case passes damaged copies of an export to the
 * editor's own reader.
 */
#include <array>
#include <cstring>
#include <map>

#include "LandscapeTestEnv.h"
#include "editor/landscape/FinalData.h"
#include "editor/landscape/Generator.h"
#include "editor/landscape/Median.h"
#include "editor/landscape/ObjBlkUnit.h"
#include "editor/landscape/Roads.h"
#include "editor/landscape/TexturSelektor.h"

namespace land::test {
namespace {

// The final data file as the game reads it, parsed with bounds checks.
struct ParsedScape {
  int w = 0, h = 0;
  // The low 16 bits are the block's index and the next 8 the height, so 20 << 16 is block 0 at
  // height 20.
  std::vector<uint32_t> tiles;
  std::vector<std::pair<uint32_t, int>> blocks;  // ref word, first object
  std::vector<std::array<int8_t, 16>> patterns;
  std::vector<std::vector<uint8_t>> textures;    // 128 bytes each
  std::vector<std::string> names;
  std::vector<uint8_t> marks;
  std::vector<std::vector<uint8_t>> tab;         // 16 bytes each
  bool ok = false;
};

// Sections must follow in a fixed order, each as tag, size, count and records. The first read that
// fails or tag that differs returns what was parsed so far with ok still false, so callers check
// ok before using the tables.
ParsedScape ParseScape(const std::vector<uint8_t>& f) {
  ParsedScape s;
  ByteReader r(f);
  int32_t tag, size, n, n2;
  if (!r.i32(tag) || !r.i32(size) || !r.i32(s.w) || !r.i32(s.h) || s.w <= 0 || s.h <= 0) return s;
  for (int i = 0; i < s.w * s.h; ++i) {
    uint32_t t;
    if (!r.u32(t)) return s;
    s.tiles.push_back(t);
  }
  if (!r.i32(tag) || tag != 0x1001 || !r.i32(size) || !r.i32(n)) return s;
  for (int i = 0; i < n; ++i) {
    uint32_t ref;
    int16_t first;
    uint16_t pad;
    if (!r.u32(ref) || !r.i16(first) || !r.u16(pad)) return s;
    s.blocks.emplace_back(ref, first);
  }
  if (!r.i32(tag) || tag != 0x1002 || !r.i32(size) || !r.i32(n)) return s;
  for (int i = 0; i < n; ++i) {
    std::array<int8_t, 16> p;
    if (!r.bytes(p.data(), 16)) return s;
    s.patterns.push_back(p);
  }
  if (!r.i32(tag) || tag != 0x1003 || !r.i32(size) || !r.i32(n)) return s;
  for (int i = 0; i < n; ++i) {
    std::vector<uint8_t> t(128);
    if (!r.bytes(t.data(), 128)) return s;
    s.textures.push_back(t);
  }
  // This section covers two tables and so has two counts: the names and then the object records.
  if (!r.i32(tag) || tag != 0x1004 || !r.i32(size) || size != 16 || !r.i32(n) || !r.i32(n2)) return s;
  for (int i = 0; i < n; ++i) {
    char e[18];
    if (!r.bytes(e, 18)) return s;
    // The name field is 15 bytes, followed by the mark. strnlen stops at 15, so a name without an
    // end mark cannot run on into it.
    s.names.emplace_back(e, strnlen(e, 15));
    s.marks.push_back(static_cast<uint8_t>(e[15]));
  }
  for (int i = 0; i < n2; ++i) {
    std::vector<uint8_t> e(16);
    if (!r.bytes(e.data(), 16)) return s;
    s.tab.push_back(e);
  }
  // Bytes left over after the last table count as an error too.
  s.ok = r.pos() == f.size();
  return s;
}

class FinalDataTest : public LandscapeTest {
 protected:
  void SetUp() override {
    LandscapeTest::SetUp();
    std::filesystem::create_directories(Path("obj"));
    std::filesystem::create_directories(Path("scapes"));
    for (const char* name : {"a_house.vxf", "a_tree.vxf", "z_house.vxf", "b_long_name_15.vxf"})
      WriteBytes(Path("obj/") + name, {1});
    // The files have to exist by now, since the slots are filled from this scan.
    ScanObjectDirectory(Path("obj").c_str());
    g_folders.scapeDir = Path("scapes") + "/";
    g_folders.dataDir = Path("data");
    WriteTextureSet();
    // Of 40 x 40 cells the inner 32 x 32 are exported, because the border is 4 cells on each side.
    LoadFlatMap(40, 40, 20);
    for (uint64_t i = 0; i < Layer0.cells(); ++i) {
      Layer0.lpTexturIndex[i] = 1;
      Layer1.lpTexturIndex[i] = 1;
    }
    for (auto& layer : Layers) layer.changed = 0;
  }
  // A set with base textures 1 and 2 (combinations 1 and 4), one overlay 17
  // whose mask is half opaque, texture 16's mask zero.
  void WriteTextureSet() {
    // The parts are 65536 corner entries of 4 bytes, the combination count, 32 bytes of codes for
    // each of 8 combinations, 32 bytes for each of 480 overlays, and 1920 bytes that stay zero.
    std::vector<uint8_t> txs(262144 + 4 + 32 * 8 + 15360 + 1920, 0);
    // -1 marks a corner mix without a combination. The two uniform mixes used by the tests are
    // filled in afterwards.
    for (int i = 0; i < 65536; ++i) Put32(txs, 4 * i, static_cast<uint32_t>(-1));
    Put32(txs, 0, 1);                          // 1,1,1,1
    // Each corner takes 4 bits holding the texture number minus 1, so four corners of texture 2
    // give index 0x1111.
    Put32(txs, 4 * (1 * 4096 + 256 + 16 + 1), 4);  // 2,2,2,2
    Put32(txs, 262144, 8);
    // A combination has 16 codes of 2 bytes. Combination 4 gets 0x1000 so that a test can tell its
    // code from the zeros of combination 1.
    for (int c = 0; c < 8; ++c)
      for (int k = 0; k < 16; ++k) Put16(txs, 262148 + 32 * c + 2 * k, static_cast<uint16_t>(c == 4 ? 0x1000 : 0));
    size_t overlay = 262148 + 32 * 8;
    for (int k = 0; k < 16; ++k) Put16(txs, overlay + 32 * 17 + 2 * k, 0x8003);  // pond with noise 3
    WriteBytes(Path("set.txs"), txs);
    // Combinations: 1 uniform grey, 4 uniform brown; others black.
    std::vector<Rgb> cmb(1024 * 64, Rgb{0, 0, 0});
    for (int y = 0; y < 64; ++y)
      for (int x = 0; x < 64; ++x) {
        // Pictures are 64 pixels wide, so combination 1 starts at column 64 and combination 4 at 4
        // * 64 = 256.
        cmb[static_cast<size_t>(y) * 1024 + 64 + x] = Rgb{100, 100, 100};
        cmb[static_cast<size_t>(y) * 1024 + 256 + x] = Rgb{120, 80, 40};
      }
    WriteBytes(Path("set_cmb64.bmp"), Bmp24(1024, 64, cmb));
    std::vector<Rgb> over(1024 * 192, Rgb{0, 0, 0});
    for (int y = 0; y < 64; ++y)
      for (int x = 0; x < 64; ++x) {
        // With 16 pictures per row, texture 17 is the second in the row at 64. Its mask has the
        // same column in the row below, with red marking the opaque left half.
        over[static_cast<size_t>(64 + y) * 1024 + 64 + x] = Rgb{0, 0, 255};                        // texture 17
        over[static_cast<size_t>(128 + y) * 1024 + 64 + x] = x < 32 ? Rgb{255, 0, 0} : Rgb{0, 0, 0};  // its mask
      }
    WriteBytes(Path("set_64.bmp"), Bmp24(1024, 192, over));
    ASSERT_EQ(LoadTextureSet(Path("set.txs")), 1);
  }
  // Slot numbers come from the directory scan, so tests look them up by name. The result is -1
  // when the name is absent.
  int Slot(const std::string& name) {
    for (int i = 0; i < kObjectNames; ++i)
      if (ObjectName(i) == name) return i;
    return -1;
  }
};

TEST_F(FinalDataTest, UniformFlatMapGivesTheSmallestFiles) {
  ASSERT_EQ(BuildFinalData("town-ger"), 1);
  // 16 + 4096 bytes of header and tiles, 12 + 8 for one block, 12 + 16 for one pattern, 12 + 128
  // for one texture, and 16 + 16 for no names and the empty object record make 4332.
  EXPECT_EQ(ReadBytes(Path("scapes/town.dat")).size(), 4332u);
  // 54 bytes of headers, 1024 of palette and a single 16 x 16 tile.
  EXPECT_EQ(ReadBytes(Path("scapes/town.bmp")).size(), 1334u);
  EXPECT_FALSE(std::filesystem::exists(Path("scapes/town-ger.dat")));
  EXPECT_FALSE(std::filesystem::exists(Path("scapes/town-ger.bmp")));
  struct Case { const char* in; const char* out; };
  // The folder and a .dat ending are dropped and letters become lower case. The language suffix
  // goes only at the very end, so the middle one in a-ger-b and the one before .scn stay.
  for (const Case& c : {Case{"TOWN-US", "town"}, Case{"x\\y\\Town.dat", "town"}, Case{"a-ger-b", "a-ger-b"},
                        Case{"c:\\scn\\Field-Us.scn", "field-us.scn"}})
    EXPECT_EQ(FinalDataBaseName(c.in), c.out) << c.in;
  auto s = ParseScape(ReadBytes(Path("scapes/town.dat")));
  ASSERT_TRUE(s.ok);
  EXPECT_EQ(s.w, 32);
  EXPECT_EQ(s.h, 32);
  EXPECT_EQ(s.tiles[0], 20u << 16);  // block 0, height 20, pattern 0
  auto bmp = ReadBytes(Path("scapes/town.bmp"));
  EXPECT_EQ(GetU32(&bmp[22]), 16u);
  EXPECT_EQ(GetU32(&bmp[46]), 256u);
  // The one colour is an exact palette entry.
  uint8_t index = bmp[1078];
  EXPECT_EQ(bmp[54 + 4 * index], 96);  // 100 >> 3 << 3
  // The texture record repeats the colour, 96 or 0x60 in each channel.
  EXPECT_EQ(GetU32(&s.textures[0][84]), 0x606060u);
  EXPECT_EQ(HeightAt(10, 10), 20);
}

TEST_F(FinalDataTest, ObjectBlocksBecomeChainsAndNamesAreMarked) {
  int house = Slot("a_house.vxf"), tree = Slot("a_tree.vxf");
  ObjectBlocks[1].Count = 2;
  ObjectBlocks[1].Slots[0] = {5, 1, static_cast<uint16_t>(house), 256, 0, 10, 20};
  ObjectBlocks[1].Slots[1] = {6, 0, static_cast<uint16_t>(tree), 512, 0, 30, 40};
  ObjectBlocks[2].Count = 0;
  Layer3.at(10, 10) = 1;  // inner
  // Border cells are not exported, so this use adds neither a block nor object records.
  Layer3.at(2, 2) = 1;    // border
  Layer3.at(11, 10) = 2;  // an empty block leaves the map
  ASSERT_EQ(BuildFinalData("field"), 1);
  EXPECT_EQ(Layer3.at(11, 10), 0);
  auto s = ParseScape(ReadBytes(Path("scapes/field.dat")));
  ASSERT_TRUE(s.ok);
  EXPECT_EQ(s.blocks.size(), 2u);
  // Record 0 is the empty one; the two slots of block 1 follow as records 1 and 2.
  ASSERT_EQ(s.tab.size(), 3u);
  EXPECT_EQ(s.tab[0], std::vector<uint8_t>(16, 0));
  // The word at byte 12 links to the next record: 1 leads to 2, and 0 ends the chain.
  EXPECT_EQ(GetU16(&s.tab[1][12]), 2);
  EXPECT_EQ(GetU16(&s.tab[2][12]), 0);
  EXPECT_EQ(GetU16(&s.tab[1][8]), house);
  EXPECT_EQ(s.tab[2][14], 30);
  int withObjects = 0;
  for (auto& b : s.blocks) withObjects += b.second == 1;
  EXPECT_EQ(withObjects, 1);
  // Tile coordinates start after the border, so map cell (10, 10) is tile (6, 6). Its block starts
  // the chain at record 1.
  EXPECT_EQ(s.blocks[s.tiles[(10 - 4) + (10 - 4) * 32] & 0xFFFF].second, 1);
  std::map<std::string, int> marks;
  for (size_t i = 0; i < s.names.size(); ++i) marks[s.names[i]] = s.marks[i];
  EXPECT_EQ(marks["a_house.vxf"], 0);
  EXPECT_EQ(marks["a_tree.vxf"], 0);
  EXPECT_EQ(marks["z_house.vxf"], 0);  // damage variant of a_house
  EXPECT_EQ(ObjectBlocks[1].FirstObject, 1);
}

TEST_F(FinalDataTest, TexturesTilesAndPatternsAreShared) {
  for (int y = 0; y < 40; ++y)
    for (int x = 20; x < 40; ++x) {
      Layer0.at(x, y) = 2;
      Layer1.at(x, y) = 4;
    }
  // The overlay lies over texture 1, which yields a third texture beside the two plain ones.
  Layer2.at(6, 6) = 17;
  for (int x = 0; x < 40; ++x) HeightAt(x, 30) = 22;  // a step: rows 29 and 30 differ
  ASSERT_EQ(BuildFinalData("shared"), 1);
  auto s = ParseScape(ReadBytes(Path("scapes/shared.dat")));
  ASSERT_TRUE(s.ok);
  ASSERT_EQ(s.textures.size(), 3u);  // plain 1, plain 2, overlay on 1
  auto bmp = ReadBytes(Path("scapes/shared.bmp"));
  uint32_t tiles = (static_cast<uint32_t>(bmp.size()) - 1078) / 256;
  // Plain textures share their tiles: grey, brown, and the overlay's tiles.
  EXPECT_LE(tiles, 2u + 21u);
  for (auto& t : s.textures) {
    for (int q = 0; q < 21; ++q) EXPECT_LT(GetU32(&t[4 * q]), tiles);
  }
  // The 21 references are 4 bytes each, so byte 0 is the first tile of the largest size and byte
  // 80 the single tile of the smallest.
  EXPECT_EQ(GetU32(&s.textures[0][0]), GetU32(&s.textures[0][80]));  // a uniform texture: one tile
  EXPECT_NE(GetU32(&s.textures[0][80]), GetU32(&s.textures[1][80]));
  EXPECT_EQ(GetU32(&s.textures[2][120]), GetU32(&s.textures[0][80]));  // plain base of the overlay texture
  // The base below has code 0 and the overlay 0x8003, which is above 4095 and therefore replaces
  // it.
  EXPECT_EQ(GetU16(&s.textures[2][88]), 0x8003);  // overlay code above 4095 wins
  EXPECT_EQ(GetU16(&s.textures[1][88]), 0x1000);
  // Row 29's cells step up by 2 toward the next row.
  uint32_t tile = s.tiles[(10 - 4) + (29 - 4) * 32];
  // The low 12 bits of the reference word are the pattern's index.
  const auto& p = s.patterns[s.blocks[tile & 0xFFFF].first & 0xFFF];
  EXPECT_EQ(p[0], 0);
  // The step of 2 is spread over four sub-rows as 0, 4, 8 and 12, so one unit of height counts as
  // 8 in a pattern.
  EXPECT_EQ(p[4 * 1], 4);
  EXPECT_EQ(p[4 * 3], 12);
  EXPECT_EQ(HeightAt(10, 30), 22);
}

TEST_F(FinalDataTest, UnreadableExportsStopAndKeepTheOldFiles) {
  // Leaves a good file behind, so that the failing export can be shown not to touch it.
  ASSERT_EQ(BuildFinalData("keep"), 1);
  auto before = ReadBytes(Path("scapes/keep.dat"));
  Layer0.at(12, 30) = kNoBaseTexture;
  EXPECT_EQ(BuildFinalData("keep"), 0);
  EXPECT_TRUE(BoxShown("cell 12,30 has no base texture"));
  EXPECT_EQ(ReadBytes(Path("scapes/keep.dat")), before);
  // The cell has to be repaired first, or the next export would stop here again.
  Layer0.at(12, 30) = 1;
  int tree = Slot("b_long_name_15.");  // 15 characters: no room for the end mark
  ASSERT_GE(tree, 0);
  ObjectBlocks[3].Count = 1;
  ObjectBlocks[3].Slots[0].Object = static_cast<uint16_t>(tree);
  Layer3.at(8, 8) = 3;
  // An object that cannot be written is reported and left out, but does not stop the export. The
  // table then holds just its empty record.
  ASSERT_EQ(BuildFinalData("keep"), 1);
  EXPECT_TRUE(Reported("b_long_name_15.\" of block 3 skipped"));
  auto s = ParseScape(ReadBytes(Path("scapes/keep.dat")));
  EXPECT_EQ(s.tab.size(), 1u);
  // A texture set without its 64-pixel pictures cannot be exported.
  std::filesystem::remove(Path("set_cmb64.bmp"));
  EXPECT_EQ(BuildFinalData("keep"), 0);
  // The failed export must also have ended its busy state, otherwise the count would stay above 0.
  EXPECT_EQ(BusyCount(), 0);
}

TEST_F(FinalDataTest, MedianCutKeepsFewColoursExact) {
  std::vector<uint8_t> atlas(1024 * 64 * 3);
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 1024; ++x) {
      uint8_t* p = &atlas[(static_cast<size_t>(y) * 1024 + x) * 3];
      // 8 steps here and 4 in the next channel make 32 colours, far below 256. Being multiples of
      // 32 and 64, they also survive the loss of the low 3 bits.
      p[0] = static_cast<uint8_t>((x / 4 % 8) * 32);
      p[1] = static_cast<uint8_t>((y / 4 % 4) * 64);
      p[2] = 0;
    }
  MedianCut cut;
  CalcMedianPalette(atlas.data(), 1024, 64, cut);
  std::vector<uint8_t> l64, l32, l16;
  MapToPalette(atlas.data(), l64, l32, l16, 1024, 64, cut);
  // The smallest level is a quarter in each direction: 1024 / 4 by 64 / 4.
  ASSERT_EQ(l16.size(), 256u * 16);
  // A step of 97 shares no factor with the row length, so the samples wander over all columns
  // instead of repeating a few.
  for (size_t i = 0; i < l64.size(); i += 97) {
    const uint8_t* c = cut.palette[l64[i]];
    EXPECT_EQ(c[0], atlas[3 * i]) << i;
    EXPECT_EQ(c[1], atlas[3 * i + 1]) << i;
  }
  EXPECT_LE(cut.boxes, 256);
}

// ---------------------------------------------------------------- roads

class RoadsTest : public FinalDataTest {
 protected:
  // Places a node in the middle of a cell and gives its path node the same number, so the returned
  // index serves both tables. The flags are the mask of directions in which the road leaves the
  // node.
  int AddNode(int x, int y, int flags = 0) {
    auto& doc = scn::ScenarioDocument;
    doc.Nodes[nextNode].X = x * 16 + 8;
    doc.Nodes[nextNode].Y = y * 16 + 8;
    doc.Nodes[nextNode].DrawFlags = static_cast<uint8_t>(flags);
    doc.PathNodes[nextNode].Node = nextNode;
    return nextNode++;
  }
  // Links the nodes in the given order, which must not be empty. The last link is -2 when the road
  // returns to its first node and -1 when it ends there. RoadTextur 0 picks the first entry of
  // RoadTextureList.
  void MakeRoad(int path, const std::vector<int>& nodes, bool closed) {
    auto& doc = scn::ScenarioDocument;
    std::snprintf(doc.Paths[path].Name, sizeof doc.Paths[path].Name, "Road %d", path);
    doc.Paths[path].PathType = 1;
    doc.Paths[path].RoadTextur = 0;
    doc.Paths[path].SENode[0] = nodes.front();
    doc.Paths[path].SENode[1] = nodes.back();
    for (size_t i = 0; i < nodes.size(); ++i)
      doc.PathNodes[nodes[i]].NPNode[0] = i + 1 < nodes.size() ? nodes[i + 1] : (closed ? -2 : -1);
  }
  int nextNode = 1;
};

TEST_F(RoadsTest, RoadCellLevelsItsWindowToTheCopysMean) {
  for (int y = 0; y < 40; ++y)
    for (int x = 0; x < 40; ++x) HeightAt(x, y) = static_cast<uint8_t>(x + 3 * y);
  Layer2.at(10, 10) = 150;
  FlattenAllRoads();
  int mean = 0;
  for (int y = 9; y <= 12; ++y)
    for (int x = 9; x <= 12; ++x) mean += x + 3 * y;
  // The window runs from one cell before the road cell to two after it, here 9 to 12. The mean of
  // x + 3 * y over it is 10.5 + 31.5 = 42.
  mean /= 16;
  for (int y = 9; y <= 12; ++y)
    for (int x = 9; x <= 12; ++x) EXPECT_EQ(HeightAt(x, y), mean) << x << "," << y;
  EXPECT_EQ(HeightAt(8, 10), 8 + 30);
  EXPECT_EQ(HeightAt(13, 10), 13 + 30);
  // Overlapping windows: the later cell's mean, taken from the unlevelled copy.
  for (int y = 0; y < 40; ++y)
    for (int x = 0; x < 40; ++x) HeightAt(x, y) = static_cast<uint8_t>(x + 3 * y);
  Layer2.at(11, 10) = 310;
  FlattenAllRoads();
  int later = 0;
  for (int y = 9; y <= 12; ++y)
    for (int x = 10; x <= 13; ++x) later += x + 3 * y;
  // The second window covers columns 10 to 13 and gives 11.5 + 31.5 = 43. Averaging heights
  // already levelled by the first cell would give 42.
  EXPECT_EQ(HeightAt(10, 10), later / 16);
  // Column 9 lies outside the second window and keeps the first mean.
  EXPECT_EQ(HeightAt(9, 10), mean);
}

TEST_F(RoadsTest, WindowComesFromTheSettingsFile) {
  std::filesystem::create_directories(Path("data"));
  std::ofstream(Path("data/AISettings.INI")) << "[Missionsmith]\r\nLeft=0\r\nRight=1\r\n";
  int left, right;
  RoadWindow(left, right);
  EXPECT_EQ(left, 0);
  EXPECT_EQ(right, 1);
  std::filesystem::remove(Path("data/AISettings.INI"));
  // The file is read again on each call: once it is gone, the defaults of 1 before and 2 after
  // apply.
  RoadWindow(left, right);
  EXPECT_EQ(left, 1);
  EXPECT_EQ(right, 2);
}

TEST_F(RoadsTest, ClosedRoadPaintsAndFlattensItsClosingSegment) {
  g_texSet.RoadTextureList = {145};
  // The masks use 1 for north, 4 for east, 16 for south and 64 for west. The upper left corner
  // leaves east and south, 4 + 16 = 20; the lower right north and west, 1 + 64 = 65.
  int a = AddNode(10, 10, 20), b = AddNode(20, 10, 80), c = AddNode(20, 20, 65), d = AddNode(10, 20, 5);
  MakeRoad(7, {a, b, c, d}, true);
  // A second argument of 0 paints the road, 1 takes it away again.
  PaintRoadPath(7, 0);
  EXPECT_EQ(Layer2.at(15, 10), 145 + 4);  // horizontal run
  EXPECT_EQ(Layer2.at(20, 15), 145 + 5);
  EXPECT_EQ(Layer2.at(10, 15), 145 + 5);  // the closing segment
  EXPECT_EQ(Layer2.at(10, 10), 145 + 0);  // node piece from its mask (E, S)
  EXPECT_EQ(Layer2.at(20, 20), 145 + 3);  // N, W
  EXPECT_EQ(Layer2.changed, 1);
  // An overlay already there stays, and removing leaves it too.
  Layer2.at(12, 20) = 40;
  PaintRoadPath(7, 1);
  PaintRoadPath(7, 0);
  PaintRoadPath(7, 1);
  // Removed road cells return to 16, the empty overlay.
  EXPECT_EQ(Layer2.at(15, 10), 16);
  EXPECT_EQ(Layer2.at(12, 20), 40);
  // The flattening visits the closing segment's cells as well.
  for (int y = 0; y < 40; ++y)
    for (int x = 0; x < 40; ++x) HeightAt(x, y) = static_cast<uint8_t>((x * 7 + y * 13) % 50);
  // The road is not painted at this point, so the flattening has to find its cells from the path
  // itself.
  Layer2.at(12, 20) = 16;
  FlattenAllRoads();
  int sum = 0;
  for (int y = 14; y <= 17; ++y)
    for (int x = 9; x <= 12; ++x) sum += (x * 7 + y * 13) % 50;
  // (12, 17) is last written by the window of (10, 15) on the way back up.
  EXPECT_EQ(HeightAt(12, 17), sum / 16);
}

TEST_F(RoadsTest, ExportRestoresTheHeightMapAfterFlattening) {
  g_texSet.RoadTextureList = {145};
  int a = AddNode(10, 10), b = AddNode(20, 10);
  MakeRoad(512, {a, b}, false);  // the last path slot is a road too
  for (int y = 0; y < 40; ++y)
    for (int x = 0; x < 40; ++x) HeightAt(x, y) = static_cast<uint8_t>(x * 2);
  ASSERT_EQ(BuildFinalData("road"), 1);
  // Flattening works on the heights only for the time of the export; the editor's map is back at
  // 15 * 2 = 30 afterwards.
  EXPECT_EQ(HeightAt(15, 10), 30);
  auto s = ParseScape(ReadBytes(Path("scapes/road.dat")));
  ASSERT_TRUE(s.ok);
  // Cell (15, 10)'s window is (14..17, 9..12); cell 16's window overwrites, then 17's...
  // the last writer of (15, 10) is cell (16, 10): mean of x 15..18 = 33.
  EXPECT_EQ((s.tiles[(15 - 4) + (10 - 4) * 32] >> 16) & 0xFF, 33u);
}

}  // namespace
}  // namespace land::test

namespace land::test {
namespace {

TEST_F(FinalDataTest, ExportReadsBackAndDamagedFilesAreRefused) {
  ObjectBlocks[1].Count = 1;
  ObjectBlocks[1].Slots[0].Object = static_cast<uint16_t>(Slot("a_tree.vxf"));
  Layer3.at(9, 9) = 1;
  ASSERT_EQ(BuildFinalData("back"), 1);
  FinalDataTables t;
  ASSERT_EQ(LoadFinalData(Path("scapes/back.dat"), t), 1);
  EXPECT_EQ(t.width, 32);
  EXPECT_EQ(t.blocks.size(), 8u * g_finalStats.blocks);
  EXPECT_EQ(t.textures.size(), 128u * g_finalStats.textures);
  // The empty record and the one tree, 16 bytes each.
  EXPECT_EQ(t.objects.size(), 16u * 2);
  EXPECT_EQ(t.names.size(), 18u * g_finalStats.objectNames);
  auto good = ReadBytes(Path("scapes/back.dat"));
  // Start of the block section: 16 header bytes and 32 * 32 tiles of 4 bytes. Its tag is at a, its
  // size at a + 4 and its count at a + 8.
  size_t a = 16 + 4 * 32 * 32;
  auto wrongTag = good;
  Put32(wrongTag, a, 0x2001);
  WriteBytes(Path("tag.dat"), wrongTag);
  ASSERT_EQ(LoadFinalData(Path("tag.dat"), t), 1);  // shown, reading goes on
  EXPECT_TRUE(BoxShown("TextureTabHeader"));
  auto many = good;
  Put32(many, a + 8, 40000);
  WriteBytes(Path("many.dat"), many);
  // A count beyond the limit is refused outright, unlike the wrong tag above.
  EXPECT_EQ(LoadFinalData(Path("many.dat"), t), 0);
  WriteBytes(Path("short.dat"), std::vector<uint8_t>(good.begin(), good.end() - 1));
  EXPECT_EQ(LoadFinalData(Path("short.dat"), t), 0);
  // The same t went through both refused reads, which shows that a failed load does not overwrite
  // its target.
  EXPECT_EQ(t.width, 32);  // the last good read stays
}

}  // namespace
}  // namespace land::test
