/*
 * Exercises copy, paste and mouse editing on a map whose layers carry known patterns. A copy fills
 * g_clipboard, BeginPasteFromOwnClipboard starts a floating paste, and each move puts back the
 * covered cells before writing the clipboard at the new place. All of this works on global layers,
 * controls and palette, so each case starts from the map built in SetUp. Positions are passed in
 * pixels at 16 per cell.
 */
#include "LandscapeTestEnv.h"
#include "editor/landscape/DrawMap.h"
#include "editor/landscape/PasToC.h"
#include "editor/landscape/TexturSelektor.h"

namespace land::test {
namespace {

class ClipboardTest : public LandscapeTest {
 protected:
  void SetUp() override {
    LandscapeTest::SetUp();
    LoadFlatMap(60, 50);
    for (int y = 0; y < 50; ++y)
      for (int x = 0; x < 60; ++x) {
        // Ground values run from 1 to 15 and so have no empty cell, while Layer3 below runs from 0
        // to 6 and has empty cells in every row.
        Layer0.at(x, y) = static_cast<int16_t>(1 + (x * 3 + y) % 15);
        Layer3.at(x, y) = static_cast<int16_t>((x + y) % 7);
      }
    // Filling the layers must not count as an edit, because the tests read these flags to see
    // which layers a paste touched.
    for (auto& layer : Layers) layer.changed = 0;
  }
  std::vector<int16_t> Snapshot(const TTextureLayer& l) {
    return std::vector<int16_t>(l.lpTexturIndex.data(), l.lpTexturIndex.data() + l.cells());
  }
};

TEST_F(ClipboardTest, PasteMovedToTheCornerLandsInsideAndMovingBackRestores) {
  auto before0 = Snapshot(Layer0), before3 = Snapshot(Layer3);
  // The end point is exclusive: cells 20 to 29 are copied in both directions, a block of 10 x 10.
  CopyToOwnClipboard(20 * 16, 20 * 16, 30 * 16, 30 * 16);
  ASSERT_TRUE(BeginPasteFromOwnClipboard());
  MovePasteSelection(0, 0);
  // Position 0 is pushed inside the 4-cell border, so the selection starts at 4 * 16 = 64.
  EXPECT_EQ(g_pasteSelection.x0, 64);
  EXPECT_EQ(g_pasteSelection.x1, 14 * 16);
  for (int y = 0; y < 10; ++y)
    for (int x = 0; x < 10; ++x) {
      EXPECT_EQ(Layer0.at(4 + x, 4 + y), before0[(20 + y) * 60 + 20 + x]);
      int copied = before3[(20 + y) * 60 + 20 + x];
      EXPECT_EQ(Layer3.at(4 + x, 4 + y), copied ? copied : before3[(4 + y) * 60 + 4 + x]);  // empty cells let through
    }
  EXPECT_EQ(Layer0.changed, 1);
  EXPECT_EQ(Layer1.changed, 0);
  // Back over its source the paste writes the values already there, so any difference left would
  // be a corner cell that was not restored.
  MovePasteSelection(20 * 16, 20 * 16);
  EXPECT_EQ(Snapshot(Layer0), before0);
  EXPECT_EQ(Snapshot(Layer3), before3);
  // Against the far edge it stops 4 cells inside.
  MovePasteSelection(1000, 1000);
  EXPECT_EQ(g_clipboard.originX, 60 - 10 - 4);
  EXPECT_EQ(g_clipboard.originY, 50 - 10 - 4);
}

TEST_F(ClipboardTest, RoadLayerPasteKeepsCoveredCellsWhereTheClipboardIsEmpty) {
  for (int x = 10; x < 20; ++x) Layer2.at(x, 12) = 150;  // a road in the copied rectangle
  for (int y = 30; y < 40; ++y) Layer2.at(35, y) = 151;  // another road under the paste
  g_controls.cbCopyLayer0 = g_controls.cbCopyLayer3 = false;
  // Copies 10 x 5 cells, so the road in row 12 is the clipboard's row 2 and lands in map row 32.
  CopyToOwnClipboard(10 * 16, 10 * 16, 20 * 16, 15 * 16);
  auto before0 = Snapshot(Layer0);
  ASSERT_TRUE(BeginPasteFromOwnClipboard());
  MovePasteSelection(30 * 16, 30 * 16);
  EXPECT_EQ(Layer2.at(32, 32), 150);
  EXPECT_EQ(Layer2.at(35, 30), 151);  // clipboard holds 16 there
  EXPECT_EQ(Layer2.at(35, 32), 150);
  EXPECT_EQ(Snapshot(Layer0), before0);
}

TEST_F(ClipboardTest, NothingCopiedAndMisfitPastesChangeNothing) {
  g_controls.cbCopyLayer0 = g_controls.cbCopyLayer2 = g_controls.cbCopyLayer3 = false;
  CopyToOwnClipboard(10 * 16, 10 * 16, 20 * 16, 20 * 16);
  auto before = Snapshot(Layer0);
  EXPECT_FALSE(BeginPasteFromOwnClipboard());
  MovePasteSelection(5 * 16, 5 * 16);
  EXPECT_EQ(Snapshot(Layer0), before);
  // Wider than the map's inner area: refused.
  g_controls.cbCopyLayer0 = true;
  // 60 cells are wanted, but the map has 60 - 2 * 4 = 52 between its borders.
  CopyToOwnClipboard(0, 0, 60 * 16, 10 * 16);
  EXPECT_FALSE(BeginPasteFromOwnClipboard());
  EXPECT_TRUE(Reported("does not fit the map"));
  // A map of another size drops the copied cells.
  CopyToOwnClipboard(10 * 16, 10 * 16, 20 * 16, 20 * 16);
  LoadFlatMap(30, 30);
  EXPECT_EQ(g_clipboard.width, 0);
  EXPECT_FALSE(BeginPasteFromOwnClipboard());
}

TEST_F(ClipboardTest, MapModesPaintSelectAndPick) {
  LandscapeMouse& mouse = g_landscapeMouse;
  g_palette.currentTexture = 9;
  mouse.Down(kModePaintGround, 10 * 16 + 3, 10 * 16);
  mouse.Move(kModePaintGround, 14 * 16, 10 * 16);
  mouse.Up(kModePaintGround);
  for (int x = 10; x <= 14; ++x) EXPECT_EQ(Layer0.at(x, 10), 9) << x;
  // A filled rectangle includes the cell under its end point: 22 * 16 + 4 lies in cell 22, and
  // cell 23 keeps its old value.
  mouse.Down(kModeFilledRect, 20 * 16, 20 * 16);
  mouse.Move(kModeFilledRect, 22 * 16 + 4, 21 * 16);
  mouse.Up(kModeFilledRect);
  EXPECT_EQ(Layer0.at(22, 21), 9);
  EXPECT_EQ(Layer0.at(23, 21), 1 + (23 * 3 + 21) % 15);
  // A selection leaves out the cell of its end point, giving 34 - 30 = 4 columns and 33 - 30 = 3
  // rows.
  mouse.Down(kModeSelectArea, 30 * 16 + 5, 30 * 16 + 5);
  mouse.Move(kModeSelectArea, 34 * 16 + 5, 33 * 16);
  mouse.Up(kModeSelectArea);
  EXPECT_EQ(g_clipboard.width, 4);
  EXPECT_EQ(g_clipboard.height, 3);
  Layer2.at(40, 40) = 77;
  // The pattern from SetUp left (40 + 40) % 7 = 3 here.
  Layer3.at(40, 40) = 0;  // an object block there would be picked first
  mouse.RightButton(40 * 16 + 2, 40 * 16 + 2);
  EXPECT_EQ(g_palette.currentTexture, 77);
}

}  // namespace
}  // namespace land::test
