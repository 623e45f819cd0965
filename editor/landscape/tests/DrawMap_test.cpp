/*
 * Checks the map view pixel by pixel, then the exported map bitmap, the label placement and the
 * cropping. The fixture paints small synthetic textures and one object thumbnail, and Draw renders
 * a fixed view into MapWindowBitmap, where At reads the result. Expected colours can therefore be
 * worked out by hand from the cell, the texel and the control switches. Layers, controls and
 * pictures are globals that the cases change before they draw.
 */
#include <set>

#include "LandscapeTestEnv.h"
#include "editor/landscape/DrawMap.h"
#include "editor/landscape/MapBMP.h"
#include "editor/landscape/ObjBlkUnit.h"
#include "editor/landscape/TexturSelektor.h"

namespace land::test {
namespace {

class DrawMapTest : public LandscapeTest {
 protected:
  void SetUp() override {
    LandscapeTest::SetUp();
    LoadFlatMap(40, 40);
    // CreateDib takes the depth between width and height. The sheet holds 16 x 16 texels per
    // texture, 16 textures to a row, so texture 17 starts at (16, 16).
    ASSERT_EQ(CreateDib(g_texSet.tex16, 256, 16, 256), 1);
    // Texture 1: every texel different; texture 17: overlay whose left half is 0.
    for (int y = 0; y < 16; ++y)
      for (int x = 0; x < 16; ++x) {
        // 0x0841 adds 1 to red, 2 to green and 1 to blue. Red reaches at most 16 + 15 = 31, so no
        // channel overflows: blue tells the column, and red minus blue tells the row.
        g_texSet.tex16.row16(y)[16 + x] = static_cast<uint16_t>(0x0841 * (x + 1) + (y << 11));
        g_texSet.tex16.row16(16 + y)[16 + x] = x < 8 ? 0 : 0x07E0;
      }
    // DrawMap leaves the window untouched while this picture is missing, so it has to exist before
    // the first Draw.
    ASSERT_EQ(CreateDib(MapViewImage, 320, 16, 240), 1);
    ASSERT_EQ(CreateDib(ObjectBlockOverview, 1024, 16, 1024), 1);
    FillRect16(ObjectBlockOverview, 3 * 64 + 10, 10, 40, 40, 0xF800);  // block 3's thumbnail
    for (uint64_t i = 0; i < Layer0.cells(); ++i) Layer0.lpTexturIndex[i] = 1;
    // Shading would change the texel values that most cases compare directly.
    g_controls.cbShading = false;
  }
  // 160 x 160 pixels over 20 x 20 cells from the inner corner: 8 pixels per cell.
  void Draw() { DrawMap(0, 0, 160, 20 * 16, 20 * 16, 0, 0, 160); }
  uint16_t At(int x, int y) { return MapWindowBitmap.row16(y)[x]; }
};

TEST_F(DrawMapTest, ZoomTwoGivesEqualTwoByTwoBlocks) {
  g_controls.mapZoomFactor = 2;
  Draw();
  std::set<uint16_t> seen;
  for (int y = 0; y < 160; y += 2)
    for (int x = 0; x < 160; x += 2) {
      uint16_t v = At(x, y);
      seen.insert(v);
      ASSERT_EQ(At(x + 1, y), v) << x << "," << y;
      ASSERT_EQ(At(x, y + 1), v) << x << "," << y;
      ASSERT_EQ(At(x + 1, y + 1), v) << x << "," << y;
    }
  EXPECT_GT(seen.size(), 8u);
  // At 1x1 the same view has texel detail between neighbours.
  g_controls.mapZoomFactor = 1;
  Draw();
  int differing = 0;
  // Compares 79 neighbouring pairs. At zoom 2 each of them would be equal.
  for (int x = 0; x < 158; x += 2) differing += At(x, 0) != At(x + 1, 0);
  EXPECT_GT(differing, 10);
}

TEST_F(DrawMapTest, TexelsComeFromTheCellsTexture) {
  Draw();
  // Pixel (0, 0) is cell (4, 4), texel (0, 0); pixel 4 is texel (8, 0).
  EXPECT_EQ(At(0, 0), 0x0841);
  // 16 texels on 8 pixels make 2 texels per pixel, so pixel 4 shows column 8, whose factor is 8 +
  // 1.
  EXPECT_EQ(At(4, 0), 0x0841 * 9);
  EXPECT_EQ(At(8, 0), 0x0841);  // the next cell starts over
  EXPECT_EQ(At(0, 4), 0x0841 + (8 << 11));
}

TEST_F(DrawMapTest, OverlayObjectsAndShadingCombine) {
  // With the view starting at cell 4, cell 5 covers pixels 8 to 15 and cell 6 pixels 16 to 23.
  // Pixel 13 is thus overlay texel (13 - 8) * 2 = 10, in the opaque half.
  Layer2.at(5, 4) = 17;
  Layer3.at(6, 4) = 3;
  for (uint64_t i = 0; i < lpMapShading.size(); ++i) lpMapShading[i] = 8;
  g_controls.cbShading = true;
  struct Case {
    bool overlay, objects;
    int x;             // pixel in row 2 (texel row 1)
    uint16_t raw;      // before shading
    bool shaded;
  };
  // Pixel row 2 is texel row 4; 8 pixels per cell, 2 texels per pixel.
  auto base = [](int tx) { return static_cast<uint16_t>(0x0841 * (tx + 1) + (4 << 11)); };
  const Case cases[] = {
      {true, true, 8, base(0), true},       // overlay texel 0: base shows through
      {true, true, 13, 0x07E0, true},       // overlay texel
      {false, true, 13, base(10), true},    // overlay off
      {true, true, 19, 0xF800, false},      // object pixel: never shaded
      {true, false, 19, base(6), true},     // objects off
      {true, true, 16, base(0), true},      // object pixel 0 is transparent
  };
  for (const auto& c : cases) {
    g_controls.showOverlay = c.overlay;
    g_controls.showObjects = c.objects;
    Draw();
    uint16_t expected = c.raw;
    if (c.shaded) {
      uint8_t r, g, b;
      DesktopToRgb(c.raw, r, g, b);
      // Each channel is scaled by 8/15 at its desktop width of 5, 6 or 5 bits and rounded down
      // there. Pure green has 63, and 63 * 8 / 15 gives 33, which is 132 in eight bits. Scaling
      // the eight-bit values instead could round differently.
      expected = DesktopPixel(static_cast<uint8_t>(((r >> 3) * 8 / 15) << 3), static_cast<uint8_t>(((g >> 2) * 8 / 15) << 2),
                              static_cast<uint8_t>(((b >> 3) * 8 / 15) << 3));
    }
    EXPECT_EQ(At(c.x, 2), expected) << c.x << " overlay " << c.overlay << " objects " << c.objects;
  }
}

TEST_F(DrawMapTest, GridOnlyFromZoomPositionThreeHundred) {
  g_controls.gridChecked = true;
  g_controls.scrollBarZ = 299;
  Draw();
  EXPECT_NE(At(8, 3), 0);
  g_controls.scrollBarZ = 300;
  Draw();
  // Pixel 8 is the first pixel of the second cell. The black line is one pixel wide, so pixel 9
  // shows the texture again.
  EXPECT_EQ(At(8, 3), 0);
  EXPECT_EQ(At(3, 8), 0);
  EXPECT_NE(At(9, 3), 0);
}

TEST_F(DrawMapTest, HeightMapViewShowsHeightsUnshaded) {
  HeightAt(4, 4) = 200;
  Layer2.at(4, 4) = 17;
  g_controls.cbHeightMap = true;
  g_controls.cbShading = true;
  Draw();
  EXPECT_EQ(At(0, 0), DesktopPixel(200, 200, 200));
  EXPECT_EQ(At(8, 0), DesktopPixel(10, 10, 10));
  g_controls.cbDispScan = true;
  Draw();
  // The scan display takes precedence over the height view: the same pixel changes from 200 to 90.
  EXPECT_EQ(At(0, 0), DesktopPixel(90, 90, 90));
}

TEST_F(DrawMapTest, NothingIsDrawnWithoutHeightMapOrViewImage) {
  Draw();
  // A marker colour that would be overwritten if the next call drew anything.
  FillRect16(MapWindowBitmap, 0, 0, 160, 160, 0x1234);
  FreeDib(MapViewImage);
  Draw();
  EXPECT_EQ(At(0, 0), 0x1234);
}

TEST_F(DrawMapTest, MapBitmapIsTwentyFourBitBottomUpWithPaddedRows) {
  LoadFlatMap(45, 28);
  for (uint64_t i = 0; i < Layer0.cells(); ++i) Layer0.lpTexturIndex[i] = 2;
  FillRect16(g_texSet.tex16, 32, 0, 16, 16, 0x07E0);
  Layer0.at(4, 4) = 3;
  FillRect16(g_texSet.tex16, 48, 0, 16, 16, 0xF800);
  // Labels would paint over the terrain pixels that are compared below.
  g_mapBitmap.townName = g_mapBitmap.goalName = g_mapBitmap.platoonPos = g_mapBitmap.platoonName = false;
  EXPECT_EQ(MapBitmapSizeText(0), "2 kb");
  // Step 5 means 32 pixels per cell: 37 * 32 * 3 = 3552 bytes per row, times 640 rows, plus 54, is
  // 2220 kb rounded down.
  EXPECT_EQ(MapBitmapSizeText(5), "2220 kb");
  CreateMapBitmap(0, Path("map.bmp"));
  auto file = ReadBytes(Path("map.bmp"));
  // The border is left out, so 45 x 28 cells give 37 x 20 pixels. A row of 111 bytes is padded to
  // 112, and 112 * 20 + 54 = 2294.
  ASSERT_EQ(file.size(), 2294u);
  EXPECT_EQ(GetU32(&file[18]), 37u);
  EXPECT_EQ(GetU32(&file[22]), 20u);
  EXPECT_EQ(GetU32(&file[34]), 2240u);
  // Rows are stored bottom first, so the map's top row, with the one red cell, is the last in the
  // file. Bytes run blue, green, red.
  size_t lastRow = 54 + 112 * 19;
  EXPECT_EQ(file[lastRow], 0);
  EXPECT_EQ(file[lastRow + 1], 0);
  EXPECT_EQ(file[lastRow + 2], 248);
  EXPECT_EQ(file[lastRow + 4], 252);  // green of the next cell
  EXPECT_EQ(file[54 + 2], 0);         // bottom row: green cells
  EXPECT_EQ(g_mapBitmap.info, "Done");
  EXPECT_FALSE(g_mapExportFlag);
  // At 2 pixels per cell each cell is a 2 x 2 block.
  CreateMapBitmap(1, Path("map2.bmp"));
  file = ReadBytes(Path("map2.bmp"));
  size_t row = (74 * 3 + 3) / 4 * 4;
  ASSERT_EQ(file.size(), 54 + row * 40);
  // Rows 38 and 39 hold the top cells. Byte 5 is the red of the second pixel, still in the first
  // cell, and byte 7 the green of the third.
  EXPECT_EQ(file[54 + row * 38 + 5], 248);
  EXPECT_EQ(file[54 + row * 38 + 7], 252);  // green of the next cell
}

TEST_F(DrawMapTest, LabelPlacementKeepsTheMargin) {
  struct Case {
    int l, t, r, b, w, h;
    bool above;
    int x, y;
  };
  // Text is centred on the box and moved up by its own height when placed above: 120 - 5 - 10 =
  // 105 in the second case. The margin is 2 * 2 = 4, so the fourth case stops at 300 - 40 - 4 =
  // 256. The right limit is applied after the left one, which gives 300 - 400 - 4 = -104 for the
  // wide text.
  const Case cases[] = {
      {100, 100, 200, 140, 40, 10, false, 130, 115},
      {150, 120, 150, 120, 40, 10, true, 130, 105},  // a point, text above it
      {0, 0, 10, 10, 40, 10, false, 4, 4},            // pushed inside by 2p
      {290, 190, 300, 200, 40, 10, false, 256, 186},
      {0, 50, 10, 60, 400, 10, false, -104, 50},       // too wide: the right rule wins
  };
  for (const auto& c : cases) {
    int x, y;
    DrawLabelPlacement(c.l, c.t, c.r, c.b, c.w, c.h, c.above, 2, 300, 200, x, y);
    EXPECT_EQ(x, c.x) << c.l;
    EXPECT_EQ(y, c.y) << c.l;
  }
}

TEST_F(DrawMapTest, CropClearsOutsideTheLastCropArea) {
  auto& doc = scn::ScenarioDocument;
  doc.Nodes[1] = {};
  doc.Nodes[1].X = 10 * 16;
  doc.Nodes[1].Y = 12 * 16;
  doc.Nodes[2].X = 20 * 16 + 5;
  doc.Nodes[2].Y = 22 * 16;
  doc.Areas[5].Name = "crop";
  doc.Areas[5].Flags = 0x20;
  // The corners are given in reverse, lower right first, so the crop has to sort them itself.
  doc.Areas[5].Nodes[0] = 2;
  doc.Areas[5].Nodes[1] = 1;
  for (uint64_t i = 0; i < Layer0.cells(); ++i) {
    Layer0.lpTexturIndex[i] = 5;
    Layer2.lpTexturIndex[i] = 40;
    Layer3.lpTexturIndex[i] = 7;
  }
  CropMapToCropArea();
  EXPECT_EQ(Layer0.at(10, 12), 5);
  // Both corner cells belong to the kept area. Outside it the ground becomes 1, the overlay 16 and
  // the object block 0.
  EXPECT_EQ(Layer2.at(20, 22), 40);
  EXPECT_EQ(Layer3.at(20, 22), 7);
  EXPECT_EQ(Layer0.at(9, 12), 1);
  EXPECT_EQ(Layer2.at(21, 22), 16);
  EXPECT_EQ(Layer3.at(20, 23), 0);
  doc.Areas[5].Name.clear();
  CropMapToCropArea();
  EXPECT_TRUE(BoxShown("No crop area found"));
}

}  // namespace
}  // namespace land::test
