/*
 * Tests the captions and outlines drawn into an exported map picture. The fixture puts one area
 * and one combat group into the scenario document, and the tests follow them from caption text and
 * label style to the collected labels and the pixels of the written BMP. Settings and document are
 * globals, so the fixture sets them anew for each test.
 */
#include "LandscapeTestEnv.h"
#include "editor/landscape/DrawMap.h"
#include "editor/landscape/MapBMP.h"
#include "editor/landscape/TexturSelektor.h"

namespace land::test {
namespace {

class MapLabelsTest : public LandscapeTest {
 protected:
  void SetUp() override {
    // Must run first: it resets the document filled below and creates the folder that editorDir is
    // set to.
    LandscapeTest::SetUp();
    LoadFlatMap(40, 30);
    ASSERT_EQ(CreateDib(g_texSet.tex16, 256, 16, 16), 1);
    g_controls.cbShading = false;
    g_folders.editorDir = dir;
    auto& doc = scn::ScenarioDocument;
    // Positions are in pixels, 16 per cell, after a border of 64 pixels or 4 cells. Node 1 is
    // therefore cell (2, 3) inside the border and node 2 is cell (10, 8).
    doc.Nodes[1].X = 64 + 2 * 16;
    doc.Nodes[1].Y = 64 + 3 * 16;
    doc.Nodes[2].X = 64 + 10 * 16;
    doc.Nodes[2].Y = 64 + 8 * 16;
    doc.Areas[4].Name = "Hill 112";
    doc.Areas[4].Flags = 0x02 | 0x08;  // goal and town name
    // The area refers to its corners by their index in doc.Nodes.
    doc.Areas[4].Nodes[0] = 1;
    doc.Areas[4].Nodes[1] = 2;
    std::snprintf(doc.CombatGroups[3].Name, sizeof doc.CombatGroups[3].Name, "Kampfgruppe");
    doc.CombatGroups[3].Variation[0] = doc.CombatGroups[3].Variation[1] = 1;
    auto& sprite = doc.MapSprites[0];
    sprite.Used = 1;
    sprite.IsGroup = 1;
    sprite.Ref = 3;
    sprite.X = 64 + 20 * 16;
    sprite.Y = 64 + 15 * 16;
    g_mapBitmap = MapBitmapSettings{};
    for (bool& on : g_mapBitmap.groupSwitch) on = true;
  }
};

TEST_F(MapLabelsTest, GroupCaptionsCarryTheirVariations) {
  auto& g = scn::ScenarioDocument.CombatGroups;
  EXPECT_EQ(GroupCaption(3), "Kampfgruppe (A,B)");
  g[3].Variation[2] = 1;
  // With A, B and C all set the list is dropped, but the space before it stays.
  EXPECT_EQ(GroupCaption(3), "Kampfgruppe ");
  g[3].Variation[0] = g[3].Variation[1] = 0;
  EXPECT_EQ(GroupCaption(3), "Kampfgruppe (C)");
  EXPECT_EQ(GroupCaption(5), "-");
}

TEST_F(MapLabelsTest, StylesComeFromMaptextWithDefaults) {
  std::ofstream(Path("maptext.ini")) << "[GoalName]\r\nFontname=Serif\r\nFontSize=7\r\nr=200\r\nBorderSize=2\r\n";
  LabelStyle goal = ReadLabelStyle(1, Path("maptext.ini"));
  EXPECT_EQ(goal.fontName, "Serif");
  EXPECT_EQ(goal.fontSize, 7);
  EXPECT_EQ(goal.r, 200);
  // A key missing from a section that exists falls back to its default, just as a missing file
  // does.
  EXPECT_EQ(goal.g, 0);
  EXPECT_EQ(goal.borderSize, 2);
  LabelStyle group = ReadLabelStyle(2, Path("missing.ini"));
  EXPECT_EQ(group.fontName, "-");
  EXPECT_EQ(group.symbolScale, 1);
}

TEST_F(MapLabelsTest, ExportDrawsOutlinesAndHandsTheTextsToThePainter) {
  std::ofstream(Path("maptext.ini")) << "[GoalName]\r\nr=255\r\ng=255\r\nBorderSize=1\r\n";
  std::vector<MapLabel> seen;
  // The labels are copied, because they are checked after the export has returned.
  g_mapLabelPainter = [&](MapPicture&, const std::vector<MapLabel>& labels, const LabelStyle*) { seen = labels; };
  g_mapBitmap.platoonPos = false;  // names without symbols
  CreateMapBitmap(1, Path("labels.bmp"));
  // The painter refers to the local vector, so it is removed before the test ends.
  g_mapLabelPainter = nullptr;
  ASSERT_EQ(seen.size(), 3u);
  EXPECT_EQ(seen[0].text, "Kampfgruppe (A,B)");
  EXPECT_TRUE(seen[0].above);
  EXPECT_EQ(seen[0].left, 40);
  // The sprite lies 15 cells down, at 30 with 2 pixels per cell. Half of int(11.5) = 11 is 5, so
  // the top is 25.
  EXPECT_EQ(seen[0].top, 30 - static_cast<int>(2 * 5.75) / 2);
  EXPECT_EQ(seen[1].style, 0);
  EXPECT_EQ(seen[2].style, 1);
  EXPECT_EQ(seen[1].left, 4);
  EXPECT_EQ(seen[1].bottom, 16);
  auto file = ReadBytes(Path("labels.bmp"));
  // The 40 x 30 map loses 4 cells on each side, which leaves 32 x 22.
  int w = 32 * 2, h = 22 * 2;
  size_t row = (static_cast<size_t>(w) * 3 + 3) / 4 * 4;
  auto pixel = [&](int x, int y) { return &file[54 + row * (h - 1 - y) + 3 * x]; };
  // At 2 pixels per cell the area spans x 4 to 20 and y 6 to 16. Index 2 is red and index 0 is
  // blue.
  EXPECT_EQ(pixel(4, 10)[2], 255);   // the goal's left edge, yellow
  EXPECT_EQ(pixel(4, 10)[0], 0);
  EXPECT_EQ(pixel(10, 10)[2], 0);    // inside stays landscape
  // Without the switches nothing is collected.
  g_mapBitmap.townName = g_mapBitmap.goalName = g_mapBitmap.platoonName = false;
  LabelStyle styles[3];
  EXPECT_TRUE(CollectMapLabels(2, styles).empty());
}

}  // namespace
}  // namespace land::test
