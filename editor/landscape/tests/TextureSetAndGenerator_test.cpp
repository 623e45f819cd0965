/*
 * Checks the loading of texture sets, the palette's clicks, and the generator that turns heights
 * into base textures and these into combinations, along with its shading, levelled areas and
 * settings. Layer0 holds one base texture per corner; CalcCombinations packs the four corners of a
 * cell into a key, looks it up in g_texSet.CombinationTable and writes the result to Layer1.
 * Layer2 holds the overlay, whose numbers must fit the set's image. Layers, set, palette and
 * settings are globals, so each test loads a map or set before it relies on one, and later steps
 * of a test often build on earlier ones.
 */
#include <algorithm>
#include <set>

#include "LandscapeTestEnv.h"
#include "editor/landscape/Generator.h"
#include "editor/landscape/ObjBlkUnit.h"
#include "editor/landscape/TexturSelektor.h"

namespace land::test {
namespace {

// A .txs: combination table, N, codes, overlay codes, link words.
std::vector<uint8_t> TxsBytes(const std::vector<int32_t>& table, int n, const std::vector<int>& familyStarts) {
  std::vector<uint8_t> v;
  // Writes the bytes from low to high by shifting, so the file is little-endian on any machine.
  auto put32 = [&](uint32_t x) { for (int i = 0; i < 4; ++i) v.push_back(static_cast<uint8_t>(x >> (8 * i))); };
  // Entries the caller leaves out become -1, meaning no combination. The table always takes 65536
  // * 4 = 262144 bytes, which is why the tests further down find the count at that offset.
  for (int i = 0; i < 65536; ++i) put32(static_cast<uint32_t>(i < static_cast<int>(table.size()) ? table[i] : -1));
  put32(static_cast<uint32_t>(n));
  // Sixteen two-byte codes for each combination, numbered through, so that a code tells its own
  // position: code 1 of combination 2 is 2 * 16 + 1 = 33.
  for (int i = 0; i < n * 16; ++i) { v.push_back(static_cast<uint8_t>(i)); v.push_back(0); }
  v.insert(v.end(), 480 * 32, 0);
  // In the file a link word only marks the start of a family with 1. Class and first texture are
  // worked out on loading.
  for (int t = 0; t < 480; ++t)
    put32(std::find(familyStarts.begin(), familyStarts.end(), t) != familyStarts.end() ? 1 : 0);
  return v;
}

// Packs four corner textures from 1 to 16 into one table index, four bits each, clockwise from the
// top left. Key(1, 1, 1, 1) is 0 and Key(2, 2, 3, 3) is 4096 + 256 + 32 + 2 = 4386.
int Key(int tl, int tr, int br, int bl) { return (tl - 1) * 4096 + (tr - 1) * 256 + (br - 1) * 16 + (bl - 1); }

using TextureSetTest = LandscapeTest;

TEST_F(TextureSetTest, FamiliesGetClassesAndFirstTextures) {
  WriteBytes(Path("set.txs"), TxsBytes({}, 3, {16, 48}));
  ASSERT_EQ(LoadTextureSet(Path("SET.TXS")), 1);
  EXPECT_EQ(g_texSet.RoadTextureList, (std::vector<int32_t>{16, 48}));
  struct Case { int texture, cls, first; };
  // A family covers eleven textures from its start, so 16 reaches to 26 and 27 belongs to none.
  // Classes count from 1 in the order of the starts; 0 means no family.
  const Case cases[] = {{15, 0, 0}, {16, 1, 16}, {26, 1, 16}, {27, 0, 0}, {48, 2, 48}, {58, 2, 48}, {59, 0, 0}};
  for (const auto& c : cases) {
    // The low half of the link word holds the class, the high half the first texture of the
    // family.
    EXPECT_EQ(g_texSet.TextureLinkWord[c.texture] & 0xFFFF, c.cls) << c.texture;
    EXPECT_EQ(g_texSet.TextureLinkWord[c.texture] >> 16, c.first) << c.texture;
  }
  EXPECT_EQ(g_texSet.N, 3);
  EXPECT_EQ(g_texSet.combinationCode(2, 1), 33);
  EXPECT_EQ(g_project.txsPath, Lower(Path("set.txs")));
  EXPECT_EQ(g_texSet.baseName(), Lower(Path("set")));
}

TEST_F(TextureSetTest, ANewStartInsideAFamilyBeginsANewOne) {
  // The family at 16 would reach to 26, but the start at 20 cuts it off after 19. The new family
  // then has its own full length and ends at 30.
  WriteBytes(Path("set.txs"), TxsBytes({}, 0, {16, 20}));
  ASSERT_EQ(LoadTextureSet(Path("set.txs")), 1);
  EXPECT_EQ(g_texSet.TextureLinkWord[19], 1 | 16 << 16);
  EXPECT_EQ(g_texSet.TextureLinkWord[20], 2 | 20 << 16);
  EXPECT_EQ(g_texSet.TextureLinkWord[30], 2 | 20 << 16);
  EXPECT_EQ(g_texSet.TextureLinkWord[31], 0);
}

TEST_F(TextureSetTest, OverlayBeyondTheImageResetsTheLayer) {
  LoadFlatMap(40, 40);
  // Only 200 lies beyond the 160 tiles, yet the valid 40 beside it is reset to 16 as well: one bad
  // number resets the whole layer.
  Layer2.at(10, 10) = 200;
  Layer2.at(11, 10) = 40;
  // 160 tiles: 256 x 160 pixels.
  WriteBytes(Path("set_16.bmp"), Bmp24(256, 160, std::vector<Rgb>(256 * 160, Rgb{1, 2, 3})));
  WriteBytes(Path("set.txs"), TxsBytes({}, 1, {}));
  ASSERT_EQ(LoadTextureSet(Path("set.txs")), 1);
  EXPECT_EQ(Layer2.at(10, 10), 16);
  EXPECT_EQ(Layer2.at(11, 10), 16);
  // Within the image nothing changes.
  Layer2.at(11, 10) = 159;
  ASSERT_EQ(LoadTextureSet(Path("set.txs")), 1);
  EXPECT_EQ(Layer2.at(11, 10), 159);
  for (auto& layer : Layers) EXPECT_EQ(layer.changed, 1);
}

TEST_F(TextureSetTest, CombinationsBeyondTheTableAreRecomputed) {
  LoadFlatMap(40, 40);
  for (uint64_t i = 0; i < Layer0.cells(); ++i) Layer0.lpTexturIndex[i] = 1;
  // The set loaded below has N = 5, so combination 9 cannot exist in it. That one cell causes
  // Layer1 to be computed again from Layer0, where four corners of 1 lead to entry 4.
  Layer1.at(10, 10) = 9;
  std::vector<int32_t> table(65536, -1);
  table[Key(1, 1, 1, 1)] = 4;
  WriteBytes(Path("set.txs"), TxsBytes(table, 5, {}));
  ASSERT_EQ(LoadTextureSet(Path("set.txs")), 1);
  EXPECT_EQ(Layer1.at(10, 10), 4);
  EXPECT_EQ(Layer1.at(2, 2), 0);  // outside the computed range: cleared
}

// A set is taken over completely or not at all. After each refused file the count and the families
// must still be those of good.txs.
TEST_F(TextureSetTest, ShortOrOversizedSetsAreRefusedWhole) {
  WriteBytes(Path("good.txs"), TxsBytes({}, 2, {16}));
  ASSERT_EQ(LoadTextureSet(Path("good.txs")), 1);
  auto good = ReadBytes(Path("good.txs"));
  std::vector<std::pair<const char*, std::vector<uint8_t>>> cases;
  cases.push_back({"one byte short", std::vector<uint8_t>(good.begin(), good.end() - 1)});
  // Ends two bytes into the count, which starts at 262144, so the table is complete but N cannot
  // be read.
  cases.push_back({"no count", std::vector<uint8_t>(good.begin(), good.begin() + 262146)});
  auto big = good;
  // Overwrites only the count. 4097 and -1 must be refused because of the value itself, before it
  // is used as a size.
  Put32(big, 262144, 4097);
  cases.push_back({"N 4097", big});
  auto negative = good;
  Put32(negative, 262144, static_cast<uint32_t>(-1));
  cases.push_back({"N -1", negative});
  for (auto& [what, bytes] : cases) {
    WriteBytes(Path("bad.txs"), bytes);
    EXPECT_EQ(LoadTextureSet(Path("bad.txs")), 0) << what;
    EXPECT_EQ(g_texSet.N, 2) << what;
    EXPECT_EQ(g_texSet.RoadTextureList, std::vector<int32_t>{16}) << what;
  }
  // Every load, refused or not, must give back the busy state it took.
  EXPECT_EQ(BusyCount(), 0);
}

TEST_F(TextureSetTest, PaletteClicksChooseTexturesAndBlocks) {
  struct Case { int x, y, texture; };
  // Cells are 18 pixels wide with 16 to a row: x = 93 is column 5, and (54, 18) is row 1, column
  // 3, so texture 19. Row 4 starts at texture 112 and not at 64, so the rows do not run straight
  // through the texture numbers.
  const Case cases[] = {{0, 0, 0}, {18 * 5 + 3, 17, 5}, {18 * 3, 18, 19}, {18 * 2, 18 * 4, 114}};
  for (const auto& c : cases) {
    g_palette.ClickTextureView(c.x, c.y);
    EXPECT_EQ(g_palette.currentTexture, c.texture) << c.x << "," << c.y;
  }
  // Group 3: a block clicked twice is added, then removed.
  g_palette.selectedGroup = 3;
  // Column 2 of row 1 with 16 blocks to a row gives 16 + 2 = 18. The second click lands five
  // pixels further on, in the same cell, and so removes the block again.
  g_palette.ClickObjectView(64 * 2, 64);  // zoom 4: cells of 64 pixels → block 18
  EXPECT_EQ(g_palette.currentBlock, 18);
  EXPECT_EQ(g_palette.SelectedBlocks, std::vector<uint16_t>{18});
  g_palette.ClickObjectView(64 * 2 + 5, 64 + 5);
  EXPECT_TRUE(g_palette.SelectedBlocks.empty());
  // With nothing selected the random choice returns 0.
  EXPECT_EQ(RandomSelectedBlock(), 0);
  // Item 0: a click replaces the selection.
  g_palette.selectedGroup = 0;
  g_palette.ClickObjectView(0, 0);
  g_palette.ClickObjectView(64, 0);
  EXPECT_EQ(g_palette.SelectedBlocks, std::vector<uint16_t>{1});
  EXPECT_EQ(RandomSelectedBlock(), 1);
  // Switching to objects replaces the selection with the current block, so the block 1 selected
  // before is gone.
  g_palette.currentBlock = 9;
  SetPaletteTextureMode(0);
  EXPECT_EQ(g_palette.objectMode, 1);
  EXPECT_EQ(g_palette.SelectedBlocks, std::vector<uint16_t>{9});
  SetPaletteTextureMode(1);
  EXPECT_EQ(g_palette.objectMode, 0);
}

// ---------------------------------------------------------------- generator

class GeneratorTest : public LandscapeTest {
 protected:
  // A known starting point for the generator. With weight on the centre alone the filter leaves
  // heights as they are, so the tests can work out slopes from the raw map. Slots 0 to 17 serve
  // the low band and 18 to 35 the high one; slots 0 and 18 are set explicitly because the flat map
  // test reads its result from them.
  void DefaultSettings() {
    g_mapGen = {};
    g_mapGen.Filter[12] = 1;  // centre only
    const int thresholds[7] = {0, 5, 10, 90, 30, 60, 90};
    std::copy(thresholds, thresholds + 7, g_mapGen.Threshold);
    for (int s = 0; s < 36; ++s) g_mapGen.TextureSlot[s] = 1 + s % 15;
    g_mapGen.TextureSlot[0] = 1;
    g_mapGen.TextureSlot[18] = 4;
    g_mapGen.HeightLimit = 100;
  }
  // Sets the four corners of cell (x, y) in the order Key() takes them. x + 1 and y + 1 must still
  // lie on the map. The neighbouring cells share these corners, so their combinations change too.
  void SetCorners(int x, int y, int tl, int tr, int br, int bl) {
    Layer0.at(x, y) = static_cast<int16_t>(tl);
    Layer0.at(x + 1, y) = static_cast<int16_t>(tr);
    Layer0.at(x + 1, y + 1) = static_cast<int16_t>(br);
    Layer0.at(x, y + 1) = static_cast<int16_t>(bl);
  }
};

TEST_F(GeneratorTest, SlopeAngleTruncatesLikeTheFloatArithmetic) {
  struct Case { int d, b, folded; };
  const Case cases[] = {{0, -8, 0}, {1, -8, 7}, {-1, -8, 8}, {8, -8, 45}, {100, -8, 85}, {-100, -8, 86}, {0, 0, 180}};
  for (const auto& c : cases) {
    int a = SlopeAngle(c.d, c.b);
    // Folds the full circle onto 0 to 180. The fraction is cut off before that, so opposite slopes
    // differ by one: 7.1 degrees gives 7, but 352.9 is cut to 352 and folds to 8.
    if (a > 180) a = 360 - a;
    EXPECT_EQ(a, c.folded) << c.d << "," << c.b;
  }
}

TEST_F(GeneratorTest, FlatMapTakesSlotZeroInsideTheRing) {
  LoadFlatMap(40, 40, 10);
  DefaultSettings();
  ASSERT_EQ(GenerateBaseTextures(), 1);
  for (int y = 0; y < 40; ++y)
    for (int x = 0; x < 40; ++x) {
      // A ring two cells wide along the edge is left without a base texture.
      bool inside = x >= 2 && x <= 37 && y >= 2 && y <= 37;
      ASSERT_EQ(Layer0.at(x, y), inside ? 1 : kNoBaseTexture) << x << "," << y;
    }
  // Above the height limit the high band's first slot.
  g_mapGen.HeightLimit = 10;  // 8 height units
  // Wiped so that the 4 expected below has to come from the second run and not from cells left
  // alone.
  for (uint64_t i = 0; i < Layer0.cells(); ++i) Layer0.lpTexturIndex[i] = kNoBaseTexture;
  ASSERT_EQ(GenerateBaseTextures(), 1);
  EXPECT_EQ(Layer0.at(20, 20), 4);
}

TEST_F(GeneratorTest, SlopeBandsChooseSlotsAndPaintedCellsStay) {
  LoadFlatMap(40, 40, 10);
  DefaultSettings();
  // Gives each group of six low slots its own texture and slot 17 a different one, so the result
  // names the slot and not just the group.
  for (int s = 0; s < 36; ++s) g_mapGen.TextureSlot[s] = s < 18 ? 1 + s / 6 : 7;
  g_mapGen.TextureSlot[17] = 9;
  // A wall: column 20 rises by 100 (85 degrees), beyond the third threshold.
  for (int y = 0; y < 40; ++y)
    for (int x = 21; x < 40; ++x) HeightAt(x, y) = 110;
  g_mapGen.HeightLimit = 255;
  // The slots hold only 1, 2, 3, 7 and 9. A texture outside that list counts as painted by hand,
  // and the generator must not overwrite it.
  Layer0.at(25, 10) = 12;  // a texture no slot uses
  ASSERT_EQ(GenerateBaseTextures(), 1);
  EXPECT_EQ(Layer0.at(20, 10), 9);   // the low band's last slot
  EXPECT_EQ(Layer0.at(10, 10), 1);   // flat
  EXPECT_EQ(Layer0.at(25, 10), 12);  // kept
  // A zero filter generates nothing.
  g_mapGen.Filter[12] = 0;
  Layer0.at(10, 10) = kNoBaseTexture;
  EXPECT_EQ(GenerateBaseTextures(), 0);
  EXPECT_TRUE(BoxShown("Enter Filter Values"));
  EXPECT_EQ(Layer0.at(10, 10), kNoBaseTexture);
}

TEST_F(GeneratorTest, FourDifferentCornersAreRepairedByOneCornerChange) {
  LoadFlatMap(30, 30);
  for (uint64_t i = 0; i < Layer0.cells(); ++i) Layer0.lpTexturIndex[i] = 1;
  for (int y = 9; y <= 12; ++y)
    for (int x = 9; x <= 12; ++x) Layer0.at(x, y) = 6;  // a patch around, legal with anything
  // Four different textures around one cell make it illegal. Two of them differ by 1 here, so
  // moving a single corner by one step is enough to make a pair.
  SetCorners(10, 10, 1, 2, 3, 4);
  ASSERT_TRUE(IsIllegalVertex(10, 10));
  std::vector<int16_t> before(Layer0.lpTexturIndex.data(), Layer0.lpTexturIndex.data() + Layer0.cells());
  RepairIllegalVertices();
  EXPECT_FALSE(IsIllegalVertex(10, 10));
  EXPECT_TRUE(CollectIllegalVertices().empty());
  int changed = 0, amount = 0;
  for (uint64_t i = 0; i < Layer0.cells(); ++i)
    if (Layer0.lpTexturIndex[i] != before[i]) {
      ++changed;
      amount += std::abs(Layer0.lpTexturIndex[i] - before[i]);
    }
  // The repair must be the smallest possible: one corner, moved by one. The totals cover the whole
  // layer, so a change made elsewhere would be seen as well.
  EXPECT_EQ(changed, 1);
  EXPECT_EQ(amount, 1);
}

TEST_F(GeneratorTest, UnrepairableVertexStopsAtTheBoundWithAReport) {
  LoadFlatMap(30, 30);
  for (uint64_t i = 0; i < Layer0.cells(); ++i) Layer0.lpTexturIndex[i] = 13;
  // The corners lie three apart, so no single step of one makes two of them equal. The repair has
  // to give up at its limit instead of running on.
  SetCorners(10, 10, 1, 4, 7, 10);
  std::vector<int32_t> table(65536, 0);
  g_texSet.CombinationTable = table;
  int illegal = CalcCombinations();
  EXPECT_TRUE(Reported("1 illegal vertices remain"));
  EXPECT_TRUE(IsIllegalVertex(10, 10));
  // Illegal vertices and illegal combinations are counted apart. The return value counts keys
  // without a table entry, so it is 0 here although the vertex remains.
  EXPECT_EQ(illegal, 0);  // the table knows every key here
}

TEST_F(GeneratorTest, CombinationsComeFromTheTableWithVariants) {
  LoadFlatMap(30, 30);
  for (uint64_t i = 0; i < Layer0.cells(); ++i) Layer0.lpTexturIndex[i] = 1;
  SetCorners(10, 10, 2, 2, 3, 3);
  std::vector<int32_t> table(65536, -1);
  table[Key(1, 1, 1, 1)] = 7;
  // The top bit marks an entry with variants and the low bits give the last of three: 41 stands
  // for 39, 40 and 41.
  table[Key(2, 2, 3, 3)] = static_cast<int32_t>(0x80000000u | 41);
  // The keys of neighbours that share corners with cell (10, 10). Cell (9, 10) sees 1 and 1 on its
  // left and 2 above 3 on its right, hence Key(1, 2, 3, 1); the next two lines belong to (11, 10)
  // and (9, 9).
  table[Key(1, 2, 3, 1)] = 20;
  table[Key(2, 1, 1, 3)] = 21;
  table[Key(1, 1, 2, 1)] = 22;
  // The cells (10,9), (11,9), (9,11), (10,11) and (11,11) have no entry.
  g_texSet.CombinationTable = table;
  g_controls.enableVariations = false;
  int illegal = CalcCombinations();
  EXPECT_EQ(Layer1.at(20, 20), 7);
  EXPECT_EQ(Layer1.at(10, 10), 39);  // low bits - 2
  EXPECT_EQ(Layer1.at(9, 10), 20);
  EXPECT_EQ(illegal, 5);
  EXPECT_TRUE(BoxShown("5 Illegal Combinations"));
  EXPECT_TRUE(g_controls.btIllegalCombEnabled);
  // Variations pick one of three.
  g_controls.enableVariations = true;
  std::set<int> seen;
  // Thirty recomputations give each variant many chances to appear. Comparing the whole set also
  // rules out any number outside 39 to 41.
  for (int i = 0; i < 30; ++i) {
    CalcCombinations();
    seen.insert(Layer1.at(10, 10));
  }
  EXPECT_EQ(seen, (std::set<int>{39, 40, 41}));
  // The jump visits the zeros inside the border in turn.
  g_illegalSearchPosition = 0;
  std::vector<std::pair<int, int>> visits;
  for (int i = 0; i < 3; ++i) {
    GotoNextIllegalCombination();
    visits.emplace_back(g_controls.scrollX, g_controls.scrollY);
  }
  ASSERT_EQ(Layer1.at(10, 9), 0);
  EXPECT_EQ(visits[0], std::make_pair(10, 9));
  EXPECT_EQ(visits[1], std::make_pair(11, 9));
  EXPECT_EQ(visits[2], std::make_pair(9, 11));
  // Without zeros inside the border the position stays.
  for (uint64_t i = 0; i < Layer1.cells(); ++i) Layer1.lpTexturIndex[i] = 0;
  // Fills everything but the border, so the remaining zeros lie outside the searched area and must
  // not attract the jump.
  for (int y = 4; y <= 25; ++y)
    for (int x = 4; x <= 25; ++x) Layer1.at(x, y) = 1;
  int position = g_illegalSearchPosition;
  GotoNextIllegalCombination();
  EXPECT_EQ(g_illegalSearchPosition, position);
}

TEST_F(GeneratorTest, ShadingBandsAndEqualHeights) {
  LoadFlatMap(20, 20, 0);
  g_controls.shadingScale = 1;
  CalcHeightBandShading();  // all equal: no division by zero
  EXPECT_EQ(lpMapShading[0], 4);
  HeightAt(5, 5) = 100;
  HeightAt(6, 5) = 50;
  g_controls.shadingScale = 2;
  CalcHeightBandShading();
  // With a greatest height of 100 and scale 2, height 100 gives 22, which wraps to 10 and ends as
  // 14. Height 50 gives 11 and ends as 15. The modulo and the added 4 keep shades between 4 and
  // 15.
  EXPECT_EQ(lpMapShading[5 * 20 + 5], (100u * 2 * 11 / 100) % 12 + 4);
  EXPECT_EQ(lpMapShading[5 * 20 + 6], (50u * 2 * 11 / 100) % 12 + 4);
  EXPECT_EQ(lpMapShading[0], 4);
}

TEST_F(GeneratorTest, LevelAreasAreFlattenedAndClamped) {
  LoadFlatMap(30, 30, 0);
  for (int y = 0; y < 30; ++y)
    for (int x = 0; x < 30; ++x) HeightAt(x, y) = static_cast<uint8_t>(x * 4);
  auto& doc = scn::ScenarioDocument;
  doc.Nodes[1].X = 10 * 16;
  doc.Nodes[1].Y = 10 * 16;
  // Node positions count sixteen units to a cell. The extra 15 stays inside cell 14 and must not
  // widen the rectangle.
  doc.Nodes[2].X = 14 * 16 + 15;
  doc.Nodes[2].Y = 14 * 16;
  doc.Areas[3].Name = "level";
  doc.Areas[3].Flags = 0x10;
  // The nodes are given with the lower right one first, so the rectangle must not depend on their
  // order. Area 127 names them the other way round and also covers the far end of the area table.
  doc.Areas[3].Nodes[0] = 2;
  doc.Areas[3].Nodes[1] = 1;
  doc.Areas[127].Name = "last";
  doc.Areas[127].Flags = 0x10;
  doc.Areas[127].Nodes[0] = 1;
  doc.Areas[127].Nodes[1] = 2;
  FlattenLevelAreas();
  EXPECT_EQ(HeightAt(12, 12), 48);  // mean of 40..56
  EXPECT_EQ(HeightAt(12, 20), 48);  // outside: untouched
  // Edges are smoothed from the levelled copy: (10,12) averages x = 9..11.
  EXPECT_EQ(HeightAt(10, 12), (36 * 3 + 48 * 6) / 9);
  // A rectangle reaching out of the map is clamped.
  doc.Nodes[2].X = 90 * 16;
  doc.Nodes[2].Y = -3 * 16;
  FlattenLevelAreas();
  EXPECT_EQ(HeightAt(29, 0), HeightAt(20, 5));
}

TEST_F(GeneratorTest, SettingsFileRoundTripsAndAnUnwritableOneSaysSo) {
  DefaultSettings();
  g_mapGen.SlopeFactor = 0.2f;
  MapGenSettingsChanged = true;
  ASSERT_EQ(SaveMapGenSettings(Path("a.mgs")), 1);
  EXPECT_EQ(ReadBytes(Path("a.mgs")).size(), 280u);
  EXPECT_FALSE(MapGenSettingsChanged);
  MapGenSettings saved = g_mapGen;
  // Wiped before loading, so the byte comparison succeeds only if the file restores every field.
  g_mapGen = {};
  ASSERT_EQ(LoadMapGenSettings(Path("a.mgs")), 1);
  EXPECT_EQ(std::memcmp(&saved, &g_mapGen, sizeof saved), 0);
  EXPECT_EQ(g_project.mgsPath, Path("a.mgs"));
  // A failed save must leave the mark standing, or the edits would count as stored.
  MapGenSettingsChanged = true;
  EXPECT_EQ(SaveMapGenSettings(Path("no-such-folder/a.mgs")), 0);
  EXPECT_TRUE(MapGenSettingsChanged);
  EXPECT_TRUE(BoxShown("cannot be written"));
  // The bytes are all 1, so a partly read file would show in Filter[0]. A file that is too short
  // must leave the settings in memory as they were.
  WriteBytes(Path("short.mgs"), std::vector<uint8_t>(100, 1));
  EXPECT_EQ(LoadMapGenSettings(Path("short.mgs")), 0);
  EXPECT_EQ(g_mapGen.Filter[0], 0);
}

}  // namespace
}  // namespace land::test

namespace land::test {
namespace {

TEST_F(GeneratorTest, WindowEditsStoreSettingsAndMarkThemChanged) {
  MapGenSettingsChanged = false;
  // Row 3, column 1 of the five by five filter is index 3 * 5 + 1 = 16.
  g_mapGenForm.EditFilterCell(3, 1, "7");
  EXPECT_EQ(g_mapGen.Filter[16], 7);
  EXPECT_TRUE(MapGenSettingsChanged);
  g_mapGenForm.EditThreshold(4, "45x");
  EXPECT_EQ(g_mapGen.Threshold[4], 45);
  // A slope factor of zero is not stored; the setting ends up at 0.2.
  g_mapGenForm.EditSlopeFactor("0");
  EXPECT_FLOAT_EQ(g_mapGen.SlopeFactor, 0.2f);
  g_palette.currentTexture = 5;
  // Slots are drawn 34 pixels wide, six to a row. The offsets 3 and 30 stay inside the cell, so
  // this is row 4, column 2, slot 26.
  g_mapGenForm.ClickTextures(34 * 2 + 3, 34 * 4 + 30);
  EXPECT_EQ(g_mapGen.TextureSlot[26], 5);
  // Six columns end at pixel 204, so this click belongs to no slot and must not put texture 5 into
  // slot 0.
  g_mapGenForm.ClickTextures(210, 3);  // right of the grid
  EXPECT_EQ(g_mapGen.TextureSlot[0], 0);
}

TEST_F(TextureSetTest, GroupsAreRenamedAndPagesSwitchModes) {
  // The key press selects group 7. Renaming works on the selected group and leaves the selection
  // where it is.
  g_palette.SelectionKeyPress(7);
  g_palette.RenameGroup("Orchard");
  EXPECT_EQ(g_palette.groupNames[7], "Orchard");
  EXPECT_EQ(g_palette.selectedGroup, 7);
  // true shows the object page and false the texture page; objectMode has to follow, since it
  // decides what the palette offers.
  g_palette.ShowPage(true);
  EXPECT_EQ(g_palette.objectMode, 1);
  g_palette.ShowPage(false);
  EXPECT_EQ(g_palette.objectMode, 0);
}

}  // namespace
}  // namespace land::test
