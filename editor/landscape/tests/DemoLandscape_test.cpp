// The demo's landscape inputs run through the editor's pipeline: the texture
// set, generator settings and blocks load, and the export is a file the game
// reads within its limits.
#include "LandscapeTestEnv.h"
#include "devtools/demodata/LandscapeDemo.h"
#include "editor/landscape/FinalData.h"
#include "editor/landscape/Generator.h"
#include "editor/landscape/ObjBlkUnit.h"
#include "editor/landscape/Roads.h"
#include "editor/landscape/TexturSelektor.h"

namespace land::test {
namespace {

class DemoLandscapeTest : public LandscapeTest {
 protected:
  void SetUp() override {
    LandscapeTest::SetUp();
    ASSERT_TRUE(demoland::WriteDemoEditorFiles(dir, Path("obj")));
    ResetLandscapeState();
    g_folders.editorDir = dir;
    g_folders.objectDir = Path("obj");
    g_folders.scapeDir = dir + "/";
    g_folders.textureSetName = "NormandyS";
  }
};

TEST_F(DemoLandscapeTest, InputsLoadAsTheEditorExpects) {
  LoadDefaultLandscape(640, 480);
  ASSERT_TRUE(HeightMap.valid());
  EXPECT_EQ(MapWidth(), 136);
  EXPECT_EQ(MapHeight(), 136);
  EXPECT_TRUE(ScanImage.valid());
  EXPECT_EQ(g_texSet.N, demoland::kCombinations);
  EXPECT_EQ(g_texSet.RoadTextureList, std::vector<int32_t>{demoland::kRoadFamily});
  EXPECT_EQ(g_texSet.TextureLinkWord[demoland::kRoadFamily + 10], 1 | demoland::kRoadFamily << 16);
  EXPECT_EQ(g_texSet.overlayCode(demoland::kRoadFamily + 4, 0), demoland::kRoadCode);
  // Uniform corners are variant triples whose plain member is 3k - 2.
  int32_t v = g_texSet.CombinationTable[0x1111];
  EXPECT_LT(v, -1);
  EXPECT_EQ((v & 0xFFFF) - 2, 3 * 2 - 2);
  EXPECT_EQ(g_mapGen.Threshold[3], 90);
  for (auto& layer : Layers) EXPECT_EQ(layer.changed, 0);
  // Texture 16, the empty overlay, has a zero mask in the export's picture.
  DibImage big;
  ASSERT_EQ(LoadBMP(Path("EditDirs/ScnEdDat/TexSets/NormandyS_64.bmp"), big, 24, 24), 1);
  for (int y = 0; y < 64; y += 7)
    for (int x = 0; x < 64; x += 7) ASSERT_EQ(big.row(128 + y)[3 * x + 2], 0);
  ASSERT_EQ(g_objBlkForm.LoadObjectBlocks(Path("EditDirs/ScnEdDat/ObjBlocks/demo.obs")), 1);
  EXPECT_EQ(ObjectBlocks[2].Count, 2);
  EXPECT_EQ(ObjectName(ObjectBlocks[1].Slots[0].Object), "a_house.vxf");
  EXPECT_EQ(g_palette.groupNames[1], "Village");
}

TEST_F(DemoLandscapeTest, GeneratedAndExportedWithinTheGamesLimits) {
  LoadDefaultLandscape(640, 480);
  ASSERT_EQ(GenerateBaseTextures(), 1);
  EXPECT_EQ(CalcCombinations(), 0);
  ASSERT_EQ(g_objBlkForm.LoadObjectBlocks(Path("EditDirs/ScnEdDat/ObjBlocks/demo.obs")), 1);
  for (int x = 20; x < 100; ++x) Layer2.at(x, 60) = static_cast<int16_t>(demoland::kRoadFamily + 4);
  for (int y = 30; y < 50; y += 3)
    for (int x = 30; x < 50; x += 3) Layer3.at(x, y) = 1;
  Layer3.at(70, 70) = 2;
  Layer2.at(90, 90) = demoland::kPond;
  std::vector<uint8_t> heights = HeightMap.bits;
  ASSERT_EQ(BuildFinalData("demo-us"), 1);
  EXPECT_EQ(HeightMap.bits, heights);
  const FinalDataStats& s = g_finalStats;
  EXPECT_EQ(s.width, 128);
  EXPECT_LT(s.textures, kMaxTextures);
  EXPECT_LT(s.blocks, kMaxBlocks);
  EXPECT_LT(s.patterns, 4096);
  EXPECT_EQ(s.objectTab, 1 + 1 + 2);
  EXPECT_EQ(s.objectNames, 3);  // a_house, a_tree and its damage variant z_house
  auto dat = ReadBytes(Path("demo.dat"));
  auto bmp = ReadBytes(Path("demo.bmp"));
  ASSERT_GT(dat.size(), 16u + 4u * 128 * 128);
  EXPECT_EQ(bmp.size(), 1078u + 256u * s.tiles);
  // A road tile's height is its window's mean of the unflattened map.
  // Cell (51, 60) is last levelled by the window of road cell (52, 60).
  int last = 0;
  for (int y = 59; y <= 62; ++y)
    for (int x = 51; x <= 54; ++x) last += heights[static_cast<size_t>(y) * 136 + x];
  EXPECT_EQ(dat[16 + 4 * ((51 - 4) + (60 - 4) * 128) + 2], last / 16);
}

}  // namespace
}  // namespace land::test
