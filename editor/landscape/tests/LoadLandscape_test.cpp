/*
 * Tests the cell layers of a landscape: filling them with a height map, writing and reading them
 * as .scp files, and painting into them with lines, rectangles and objects. Each test loads a flat
 * map first if it needs cells, then sets the palette and control globals that the painting
 * functions read, and checks the layers directly. A line takes two calls, one with the start and a
 * zero end, and one with a zero start and the end. The last test covers the nested busy cursor and
 * needs no map.
 */
#include <set>

#include "LandscapeTestEnv.h"
#include "editor/landscape/ObjBlkUnit.h"
#include "editor/landscape/TexturSelektor.h"

namespace land::test {
namespace {

using LayersTest = LandscapeTest;

TEST_F(LayersTest, HeightMapOfTheSameSizeKeepsLayersAnotherSizeRefills) {
  LoadFlatMap(40, 40);
  ASSERT_EQ(MapWidth(), 40);
  // 40 cells make 320 m, so a cell is 8 m wide.
  EXPECT_EQ(g_controls.landscapeSizeLabel, "320m x 320m");
  for (int i = 0; i < 4; ++i) EXPECT_EQ(Layers[i].at(20, 20), kLayerFill[i]) << i;
  // Each layer gets its own value, 7 to 10, so a refill or a mix-up between layers would show
  // after the reload.
  for (int i = 0; i < 4; ++i) Layers[i].at(20, 20) = static_cast<int16_t>(7 + i);
  LoadHeightmap(Path("flatScan.bmp"));  // the scan's name finds the height map
  for (int i = 0; i < 4; ++i) EXPECT_EQ(Layers[i].at(20, 20), 7 + i) << i;
  EXPECT_TRUE(ScanImage.valid());
  // Width and height differ, so swapping them would fail the checks below.
  WriteBytes(Path("bigHeight.bmp"), Bmp8(48, 44, std::vector<uint8_t>(48 * 44, 3)));
  LoadHeightmap(Path("bigHeight.bmp"));
  ASSERT_EQ(MapWidth(), 48);
  ASSERT_EQ(MapHeight(), 44);
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(Layers[i].width, 48);
    EXPECT_EQ(Layers[i].at(20, 20), kLayerFill[i]) << i;
    EXPECT_EQ(Layers[i].changed, 1) << i;
  }
}

TEST_F(LayersTest, ScpFileHoldsTheFourLayersAndReloads) {
  LoadFlatMap(40, 40);
  Layer0.at(5, 6) = 3;
  Layer1.at(5, 6) = 0;
  Layer2.at(5, 6) = 16;
  Layer3.at(5, 6) = 9;
  Layer0.changed = 0;
  g_project.obsPath = "blocks.obs";
  ASSERT_EQ(SaveLayers(Path("a.scp")), 1);
  auto bytes = ReadBytes(Path("a.scp"));
  // 8 header bytes plus four layers of 40 * 40 cells at 2 bytes: 8 + 4 * 3200 = 12808.
  ASSERT_EQ(bytes.size(), 12808u);
  EXPECT_EQ(GetU32(bytes.data()), 40u);
  // Cells are stored row by row: cell (5, 6) has index 5 + 6 * 40 = 245 and so starts at byte 8 +
  // 490 = 498. Layer 0 is in the file although its changed mark was cleared before saving.
  EXPECT_EQ(GetU16(&bytes[8 + 2 * (5 + 6 * 40)]), 3);
  EXPECT_EQ(GetU16(&bytes[8 + 3 * 3200 + 2 * (5 + 6 * 40)]), 9);
  for (auto& layer : Layers) EXPECT_EQ(layer.changed, 0);
  // The cells are altered first, so the values checked below can only come from the file.
  Layer0.at(5, 6) = 1;
  Layer3.at(5, 6) = 0;
  ASSERT_EQ(LoadLayers(Path("a.scp")), 1);
  EXPECT_EQ(Layer0.at(5, 6), 3);
  EXPECT_EQ(Layer3.at(5, 6), 9);
  EXPECT_EQ(g_project.scpPath, Path("a.scp"));
  // Without an object-block file the object layer is cleared.
  g_project.obsPath.clear();
  ASSERT_EQ(LoadLayers(Path("a.scp")), 1);
  EXPECT_EQ(Layer3.at(5, 6), 0);
}

TEST_F(LayersTest, ScpOfAnotherSizeAsksAndLoadsItsTopLeft) {
  LoadFlatMap(48, 48);
  for (int y = 0; y < 48; ++y)
    for (int x = 0; x < 48; ++x) Layer0.at(x, y) = static_cast<int16_t>(1 + (x + y) % 15);
  ASSERT_EQ(SaveLayers(Path("big.scp")), 1);
  LoadFlatMap(40, 40);
  // A smaller map keeps its values outside; a larger file's rest is skipped.
  boxAnswer = 2;  // Cancel
  // Cancel returns 0 and leaves the layers with the fill from the height map.
  EXPECT_EQ(LoadLayers(Path("big.scp")), 0);
  EXPECT_TRUE(BoxShown("Different size Map:40x40 SCP:48x48"));
  EXPECT_EQ(Layer0.at(10, 10), kNoBaseTexture);
  boxAnswer = 1;
  ASSERT_EQ(LoadLayers(Path("big.scp")), 1);
  for (int y : {0, 17, 39})
    for (int x : {0, 23, 39}) EXPECT_EQ(Layer0.at(x, y), 1 + (x + y) % 15) << x << "," << y;

  // And a small file on a big map leaves the rest as it was.
  ASSERT_EQ(SaveLayers(Path("small.scp")), 1);
  LoadFlatMap(48, 48);
  ASSERT_EQ(LoadLayers(Path("small.scp")), 1);
  // The last cell inside the small file: 1 + 78 % 15 = 4. Its neighbours to the right and below
  // lie outside the file and keep the fill.
  EXPECT_EQ(Layer0.at(39, 39), 1 + 78 % 15);
  EXPECT_EQ(Layer0.at(40, 39), kNoBaseTexture);
  EXPECT_EQ(Layer0.at(39, 40), kNoBaseTexture);
}

TEST_F(LayersTest, DamagedScpIsRefusedAndBadValuesReset) {
  LoadFlatMap(40, 40);
  ASSERT_EQ(SaveLayers(Path("a.scp")), 1);
  auto good = ReadBytes(Path("a.scp"));
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
  };
  std::vector<Case> cases;
  // Two bytes less is one cell less, the smallest loss a size check must notice.
  cases.push_back({"short", std::vector<uint8_t>(good.begin(), good.end() - 2)});
  auto zero = good;
  Put32(zero, 0, 0);
  cases.push_back({"zero width", zero});
  auto huge = good;
  // 0x10000 * 0x10000 is 2^32 cells, which wraps to 0 in 32 bits, so the size has to be worked out
  // in a wider type to be refused.
  Put32(huge, 0, 0x10000);
  Put32(huge, 4, 0x10000);
  cases.push_back({"huge", huge});
  cases.push_back({"empty", {}});
  // Set after the good file was saved, so a refused file that was partly read would overwrite this
  // 5.
  Layer0.at(8, 8) = 5;
  for (const auto& c : cases) {
    WriteBytes(Path("bad.scp"), c.bytes);
    EXPECT_EQ(LoadLayers(Path("bad.scp")), 0) << c.what;
    EXPECT_EQ(Layer0.at(8, 8), 5) << c.what;
  }
  auto values = good;
  Put16(values, 8 + 2 * (8 + 8 * 40), 0x1234);                 // no base texture
  Put16(values, 8 + 3 * 3200 + 2 * (8 + 8 * 40), 300);         // no such block
  WriteBytes(Path("values.scp"), values);
  // With an empty path the whole object layer would be cleared, and the 0 expected for block 300
  // would prove nothing.
  g_project.obsPath = "x.obs";
  ASSERT_EQ(LoadLayers(Path("values.scp")), 1);
  EXPECT_EQ(Layer0.at(8, 8), kNoBaseTexture);
  EXPECT_EQ(Layer3.at(8, 8), 0);
  // The refused loads must also have ended their busy cursor.
  EXPECT_EQ(BusyCount(), 0);
}

// True if each step moves by at most one cell along one axis. A diagonal step has distance 2 and
// fails; a repeated cell passes, as does a list of one cell or none.
bool EdgeConnected(const std::vector<std::pair<int, int>>& s) {
  for (size_t i = 1; i < s.size(); ++i)
    if (std::abs(s[i].first - s[i - 1].first) + std::abs(s[i].second - s[i - 1].second) > 1) return false;
  return true;
}

TEST_F(LayersTest, LinesPaintEdgeConnectedCellsOnly) {
  LoadFlatMap(64, 64);
  g_palette.currentTexture = 3;
  for (int line = 0; line < 300; ++line) {
    // 4 + 0..56 keeps both ends within 4..60 of the 64 cells, clear of the border where the pen
    // would be held back and the end checks would fail.
    int x0 = 4 + plat::rand15() % 57, y0 = 4 + plat::rand15() % 57;
    int x1 = 4 + plat::rand15() % 57, y1 = 4 + plat::rand15() % 57;
    // Zeroed for each line, so a cell holding 3 was painted by this stroke and not by an earlier
    // one.
    for (uint64_t i = 0; i < Layer0.cells(); ++i) Layer0.lpTexturIndex[i] = 0;
    PaintTextureLine(x0, y0, 0, 0);
    PaintTextureLine(0, 0, x1, y1);
    const auto& s = StrokeList();
    ASSERT_TRUE(EdgeConnected(s)) << x0 << "," << y0 << " -> " << x1 << "," << y1;
    EXPECT_EQ(s.front(), std::make_pair(x0, y0));
    EXPECT_EQ(s.back(), std::make_pair(x1, y1));
    std::set<std::pair<int, int>> stroke(s.begin(), s.end());
    // Checked both ways: a listed cell must be painted, and a cell outside the list must not be.
    for (int y = 0; y < 64; ++y)
      for (int x = 0; x < 64; ++x)
        ASSERT_EQ(Layer0.at(x, y) == 3, stroke.count({x, y}) == 1) << x << "," << y;
  }
  // The pen stays inside: a line to the corner stops at the border.
  PaintTextureLine(10, 10, 0, 0);
  // The end is (1, 1) and not (0, 0), since zeros mean that no end is given. The pen is held at
  // cell (4, 4).
  PaintTextureLine(0, 0, 0 + 1, 1);
  EXPECT_EQ(StrokeList().back(), std::make_pair(4, 4));
}

TEST_F(LayersTest, RoadStrokeEndJoinsANeighbouringRoadInnerCellsDoNot) {
  LoadFlatMap(40, 40);
  // The shift binds before the or, so the high half is 145 and the low half is 1. The expected
  // textures below are offsets from that 145.
  for (int t = 145; t <= 155; ++t) g_texSet.TextureLinkWord[t] = 1 | 145 << 16;
  for (int y = 5; y <= 30; ++y) Layer2.at(10, y) = 145 + 5;  // an up-down road
  g_palette.currentTexture = 145 + 5;
  g_controls.cbAutoLink = true;
  // The stroke runs down column 9, right beside the road in column 10, so each of its cells has a
  // road to its right.
  PaintTextureLine(9, 20, 0, 0);
  PaintTextureLine(0, 0, 9, 25);
  EXPECT_EQ(Layer2.at(9, 20), 145 + 0);  // right + below
  EXPECT_EQ(Layer2.at(9, 22), 145 + 5);  // up-down only: the road beside it does not count
  EXPECT_EQ(Layer2.at(9, 25), 145 + 2);  // above + right
  // Without the auto-link the cells keep the palette texture.
  g_controls.cbAutoLink = false;
  PaintTextureLine(20, 20, 0, 0);
  PaintTextureLine(0, 0, 20, 24);
  EXPECT_EQ(Layer2.at(20, 20), 150);
  EXPECT_EQ(Layer2.changed, 1);
}

TEST_F(LayersTest, ObjectTextureCombinationDecidesPlacement) {
  LoadFlatMap(40, 40);
  // Column 10 lies on base texture 2 and column 25 on 3, so the two clicks below meet different
  // table entries.
  for (int y = 0; y < 40; ++y)
    for (int x = 0; x < 40; ++x) Layer0.at(x, y) = x < 20 ? 2 : 3;
  ObjectBlocks[5].Count = 1;
  ObjTexEntry(2, 5) = 16;  // not on base texture 2
  ObjTexEntry(3, 5) = 40;  // lays overlay 40 on base texture 3
  g_palette.objectMode = 1;
  g_palette.SelectedBlocks = {5};
  g_controls.cbTexObj = true;
  PaintTextureLine(10, 10, 0, 0);
  PaintTextureLine(25, 10, 0, 0);
  EXPECT_EQ(Layer3.at(10, 10), 0);
  EXPECT_EQ(Layer3.at(25, 10), 5);
  EXPECT_EQ(Layer2.at(25, 10), 40);
  // Erasing takes the overlay with it.
  g_palette.SelectedBlocks.clear();
  PaintTextureLine(25, 10, 0, 0);
  EXPECT_EQ(Layer3.at(25, 10), 0);
  // The overlay goes back to 16, not to 0.
  EXPECT_EQ(Layer2.at(25, 10), 16);
  // Unchecked, the table is not asked; an empty block paints 0.
  g_controls.cbTexObj = false;
  g_palette.SelectedBlocks = {5};
  // The same cell that refused block 5 above now takes it.
  PaintTextureLine(10, 10, 0, 0);
  EXPECT_EQ(Layer3.at(10, 10), 5);
  g_palette.SelectedBlocks = {6};
  PaintTextureLine(10, 10, 0, 0);
  EXPECT_EQ(Layer3.at(10, 10), 0);
}

TEST_F(LayersTest, RectanglePaintsEveryRowAndPickReadsTheCell) {
  LoadFlatMap(40, 40);
  g_palette.currentTexture = 7;
  // Pixels at 16 per cell, dragged upwards: x 96 to 149 covers cells 6 to 9, and y 128 to 99
  // covers cells 8 to 6. That makes 4 * 3 cells.
  PaintTextureRect(6 * 16, 8 * 16, 9 * 16 + 5, 6 * 16 + 3);
  int painted = 0;
  for (int y = 0; y < 40; ++y)
    for (int x = 0; x < 40; ++x) painted += Layer0.at(x, y) == 7;
  EXPECT_EQ(painted, 4 * 3);
  // Picking takes the topmost content: the overlay 33 wins over the base texture 7 painted here,
  // and further down the object wins over the base texture and switches the palette to object
  // mode.
  Layer2.at(7, 7) = 33;
  g_palette.currentTexture = 0;
  PickTextureAtCell(7, 7);
  EXPECT_EQ(g_palette.currentTexture, 33);
  PickTextureAtCell(6, 6);
  EXPECT_EQ(g_palette.currentTexture, 7);
  Layer3.at(6, 6) = 12;
  PickTextureAtCell(6, 6);
  EXPECT_EQ(g_palette.objectMode, 1);
  EXPECT_EQ(g_palette.currentBlock, 12);
  EXPECT_EQ(g_palette.SelectedBlocks, std::vector<uint16_t>{12});
}

TEST_F(LayersTest, BusyCursorNestsAndAnExtraEndResets) {
  std::vector<bool> cursor;
  g_hooks.setCursor = [&](bool busy) { cursor.push_back(busy); };
  BusyCursor(1);
  BusyCursor(1);
  BusyCursor(0);
  EXPECT_EQ(BusyCount(), 1);
  BusyCursor(0);
  BusyCursor(0);
  EXPECT_EQ(BusyCount(), 0);
  BusyCursor(1);
  EXPECT_EQ(BusyCount(), 1);
  // Six calls give four cursor changes. The extra end leaves the count at 0 instead of -1, so the
  // next start shows the busy cursor again.
  EXPECT_EQ(cursor, (std::vector<bool>{true, false, false, true}));
}

}  // namespace
}  // namespace land::test
