/*
 * Tests the object blocks: the scan of the model folder, the .obs file that stores names, blocks,
 * group names and the object-texture table, the block editor, the thumbnails and the combination
 * grid. A block refers to its models by slot in the name table, and a file may number them
 * differently, so loading matches them by name and rewrites the numbers. The folder must therefore
 * be scanned before a file is loaded, which the fixture does. Several tests build file images by
 * hand to reach states that saving would not produce.
 */
#include "LandscapeTestEnv.h"
#include "editor/landscape/FinalData.h"
#include "editor/landscape/ObjBlkUnit.h"
#include "editor/landscape/TexturSelektor.h"

namespace land::test {
namespace {

class ObjBlkTest : public LandscapeTest {
 protected:
  void SetUp() override {
    LandscapeTest::SetUp();
    std::filesystem::create_directories(Path("obj"));
    // The contents are not real models; these tests depend on the file names alone.
    for (const char* name : {"a_house.vxf", "a_tree.vxf", "z_house.vxf", "readme.txt"})
      WriteBytes(Path("obj/") + name, {1, 2, 3});
    g_folders.objectDir = Path("obj");
    ScanObjectDirectory(Path("obj").c_str());
  }
  // Finds a model by name, so the tests do not depend on the order of the scan. Returns -1 if it
  // is absent.
  int Slot(const std::string& name) {
    for (int i = 0; i < kObjectNames; ++i)
      if (ObjectName(i) == name) return i;
    return -1;
  }
  // An .obs as another editor wrote it: names at the given positions.
  std::vector<uint8_t> ObsBytes(const std::vector<std::pair<int, std::string>>& names, int nameCount = 512) {
    // Names of 18 bytes, 256 blocks of 328, then 2048 and 32768 bytes. 512 names give 128000
    // bytes, and the old 256 names give 123392.
    std::vector<uint8_t> v(nameCount * 18 + 256 * 328 + 2048 + 32768, 0);
    for (auto& [i, n] : names) {
      // A name has 16 bytes before its index, and the zeroed vector supplies the end of a shorter
      // one.
      std::memcpy(&v[18 * i], n.data(), n.size());
      Put16(v, 18 * i + 16, static_cast<uint16_t>(i));
    }
    return v;
  }
  // Block b of an .obs image: slot s's object, and the count.
  static void SetSlot(std::vector<uint8_t>& v, int nameCount, int b, int s, int object, int x = 0) {
    // A block starts with 16 slots of 16 bytes. The object number is at byte 8 of a slot and X at
    // byte 14.
    size_t at = nameCount * 18 + 328 * b + 16 * s;
    Put16(v, at + 8, static_cast<uint16_t>(object));
    v[at + 14] = static_cast<uint8_t>(x);
  }
  static void SetCount(std::vector<uint8_t>& v, int nameCount, int b, int count, uint8_t groupMark = 0) {
    // The count follows the slots and the group marks, at byte 320. A count of -1 is stored as
    // 0xFFFFFFFF.
    Put32(v, nameCount * 18 + 328 * b + 320, static_cast<uint32_t>(count));
    v[nameCount * 18 + 328 * b + 256 + 5] = groupMark;
  }
};

TEST_F(ObjBlkTest, ScanListsModelFilesAndTheAModels) {
  EXPECT_GE(Slot("a_house.vxf"), 0);
  EXPECT_GE(Slot("z_house.vxf"), 0);
  EXPECT_EQ(Slot("readme.txt"), -1);
  EXPECT_EQ(ObjectNames[Slot("a_tree.vxf")].Index, Slot("a_tree.vxf"));
  // The name table takes all three models, but this list holds just the two whose names begin with
  // a_.
  ASSERT_EQ(g_objBlkForm.models.size(), 2u);
  EXPECT_EQ(g_objBlkForm.models[0].first, "a_house.vxf");
  // A rescan without a folder only adds.
  WriteBytes(Path("obj/a_wall_with_long_name.vxf"), {1});
  ScanObjectDirectory(nullptr);
  // Names are cut to 15 characters, which leaves the sixteenth byte for the terminator.
  EXPECT_GE(Slot("a_wall_with_lon"), 0);
  EXPECT_GE(Slot("a_house.vxf"), 0);
}

TEST_F(ObjBlkTest, SaveIsFixedSizeAndReloadsIdentically) {
  ObjectBlocks[3].Count = 2;
  ObjectBlocks[3].Slots[0] = {7, 5, static_cast<uint16_t>(Slot("a_house.vxf")), 512, 0, 10, 20};
  // -1 and 200 cover a negative value and a byte above 127, which a wrong sign on the way through
  // the file would change.
  ObjectBlocks[3].Slots[1] = {-1, 0, static_cast<uint16_t>(Slot("z_house.vxf")), 768, 0, 200, 30};
  ObjectBlocks[3].GroupMarks[4] = 1;
  ObjTexEntry(2, 3) = 50;
  g_palette.groupNames[4] = "Houses";
  ObjectBlocksChanged = true;
  ASSERT_EQ(g_objBlkForm.SaveObjectBlocks(Path("a.obs")), 1);
  auto first = ReadBytes(Path("a.obs"));
  ASSERT_EQ(first.size(), 128000u);
  EXPECT_FALSE(ObjectBlocksChanged);
  ObjectBlock saved = ObjectBlocks[3];
  // Cleared so that the load cannot pass on old data. The new scan fills the name table again,
  // which the load needs to match the names in the file.
  ResetObjectBlocks();
  ScanObjectDirectory(Path("obj").c_str());
  ASSERT_EQ(g_objBlkForm.LoadObjectBlocks(Path("a.obs")), 1);
  EXPECT_EQ(std::memcmp(&saved, &ObjectBlocks[3], sizeof saved), 0);
  EXPECT_EQ(ObjTexEntry(2, 3), 50);
  EXPECT_EQ(g_palette.groupNames[4], "Houses");
  // A group without a name of its own is called by its index plus one.
  EXPECT_EQ(g_palette.groupNames[5], "Group 6");
  EXPECT_EQ(g_project.obsPath, Path("a.obs"));
  // Saving what was just loaded must give the same bytes, so a load and save changes nothing in
  // the file.
  ASSERT_EQ(g_objBlkForm.SaveObjectBlocks(Path("b.obs")), 1);
  EXPECT_EQ(ReadBytes(Path("b.obs")), first);
}

TEST_F(ObjBlkTest, OldLayoutAndCaseBlindNamesAreRemapped) {
  auto v = ObsBytes({{0, "A_HOUSE.VXF"}, {7, "a_tree.vxf"}, {255, "Z_HOUSE.VXF"}}, 256);
  ASSERT_EQ(v.size(), 123392u);
  // 255 is the last slot of the old table. The load looks up its name, ignoring case, and stores
  // the slot that model has now, while X stays as it was.
  SetSlot(v, 256, 1, 0, 255, 33);
  SetSlot(v, 256, 1, 1, 0);
  SetCount(v, 256, 1, 2);
  SetSlot(v, 256, 2, 0, 7);
  SetCount(v, 256, 2, 1);
  WriteBytes(Path("old.obs"), v);
  ASSERT_EQ(g_objBlkForm.LoadObjectBlocks(Path("old.obs")), 1);
  EXPECT_EQ(ObjectBlocks[1].Slots[0].Object, Slot("z_house.vxf"));
  EXPECT_EQ(ObjectBlocks[1].Slots[0].X, 33);
  EXPECT_EQ(ObjectBlocks[1].Slots[1].Object, Slot("a_house.vxf"));
  EXPECT_EQ(ObjectBlocks[2].Slots[0].Object, Slot("a_tree.vxf"));
  EXPECT_FALSE(BoxShown("Somethings wrong"));
}

TEST_F(ObjBlkTest, MissingModelClearsEveryBlockUsingIt) {
  auto v = ObsBytes({{0, "a_house.vxf"}, {1, "gone.vxf"}});
  // Blocks 4 and 9 use the missing model next to one that exists; block 5 uses just the existing
  // one and must survive.
  for (int b : {4, 9}) {
    SetSlot(v, 512, b, 0, 0);
    SetSlot(v, 512, b, 1, 1);
    SetCount(v, 512, b, 2, 1);
  }
  SetSlot(v, 512, 5, 0, 0);
  SetCount(v, 512, 5, 1, 1);
  WriteBytes(Path("m.obs"), v);
  // OK first: the name once, then each removed block.
  ASSERT_EQ(g_objBlkForm.LoadObjectBlocks(Path("m.obs")), 1);
  int notFound = 0;
  for (const auto& b : boxes) notFound += b.text == "gone.vxf not found";
  // Two blocks use the missing model, but its name is reported once.
  EXPECT_EQ(notFound, 1);
  EXPECT_TRUE(BoxShown("ObjectBlock[4] removed"));
  EXPECT_TRUE(BoxShown("ObjectBlock[9] removed"));
  boxes.clear();
  boxAnswer = 2;  // Cancel: no more messages, the clearing goes on
  ASSERT_EQ(g_objBlkForm.LoadObjectBlocks(Path("m.obs")), 1);
  EXPECT_TRUE(BoxShown("gone.vxf not found"));
  EXPECT_FALSE(BoxShown("ObjectBlock[4] removed"));
  for (int b : {4, 9}) {
    EXPECT_EQ(ObjectBlocks[b].Count, 0) << b;
    // The group mark goes along with the objects, so no group still lists the emptied block.
    EXPECT_EQ(ObjectBlocks[b].GroupMarks[5], 0) << b;
  }
  EXPECT_EQ(ObjectBlocks[5].Count, 1);
  EXPECT_EQ(ObjectBlocks[5].GroupMarks[5], 1);
}

TEST_F(ObjBlkTest, DamagedFilesAreRefusedOrTheirBlocksCleared) {
  ObjectBlocks[8].Count = 1;
  // One byte too few and one too many are refused like an empty file, and block 8 shows that
  // nothing was touched.
  for (size_t size : {size_t{0}, size_t{1000}, kObsSize - 1, kObsSize + 1}) {
    WriteBytes(Path("bad.obs"), std::vector<uint8_t>(size, 0));
    EXPECT_EQ(g_objBlkForm.LoadObjectBlocks(Path("bad.obs")), 0) << size;
    EXPECT_EQ(ObjectBlocks[8].Count, 1) << size;
  }
  auto v = ObsBytes({{0, "a_house.vxf"}});
  SetCount(v, 512, 2, 17);   // more slots than a block has
  SetCount(v, 512, 3, -1);
  // 300 lies within the 512 names, so a range check alone would accept it; the block is cleared
  // because that name is empty.
  SetSlot(v, 512, 4, 0, 300);  // a name slot the file leaves empty
  SetCount(v, 512, 4, 1);
  // A valid block among the damaged ones, to show that they are cleared one by one.
  SetSlot(v, 512, 6, 0, 0);
  SetCount(v, 512, 6, 1);
  WriteBytes(Path("v.obs"), v);
  ASSERT_EQ(g_objBlkForm.LoadObjectBlocks(Path("v.obs")), 1);
  EXPECT_EQ(ObjectBlocks[2].Count, 0);
  EXPECT_EQ(ObjectBlocks[3].Count, 0);
  EXPECT_EQ(ObjectBlocks[4].Count, 0);
  EXPECT_EQ(ObjectBlocks[6].Count, 1);
  EXPECT_TRUE(BoxShown("Somethings wrong (Number & 0x8000 found)"));
  EXPECT_TRUE(Reported("ObjectBlock[2] holds 17 objects"));
}

TEST_F(ObjBlkTest, EditorControlsStoreTheirValues) {
  TObjBlkForm& f = g_objBlkForm;
  f.EditBlock(5);
  // One more than a block can hold: the seventeenth object is ignored.
  for (int i = 0; i < 17; ++i) f.AddObject();
  EXPECT_EQ(f.workingCount, 16);
  EXPECT_EQ(f.listBox.size(), 16u);
  f.SelectEntry(1);
  struct Case { const char* text; int x; };
  // Typed positions wrap to a byte: 300 - 256 = 44, and -1 becomes 255. Text after the digits is
  // ignored.
  for (const Case& c : {Case{"300", 44}, Case{"-1", 255}, Case{"12abc", 12}}) {
    f.TypedPosX(c.text);
    EXPECT_EQ(f.workingSlots[1].X, c.x) << c.text;
  }
  // Rotation is typed as a byte and stored times 256. The edit box is rewritten with the wrapped
  // value, so it shows 255 for -1 and 0 for 256.
  f.TypedRotation("-1");
  EXPECT_EQ(f.edRot, "255");
  EXPECT_EQ(f.workingSlots[1].Rotation, 255 * 256);
  f.TypedRotation("256");
  EXPECT_EQ(f.edRot, "0");
  f.TypedAttribute("-7");
  EXPECT_EQ(f.workingSlots[1].Attribute, -7);
  // Deleting the first object moves the whole second slot.
  f.SelectEntry(0);
  f.DeleteObject();
  EXPECT_EQ(f.workingCount, 15);
  // Attribute, rotation and X must arrive together; the values typed into slot 1 are now in slot
  // 0.
  EXPECT_EQ(f.workingSlots[0].Attribute, -7);
  EXPECT_EQ(f.workingSlots[0].Rotation, 0);
  EXPECT_EQ(f.workingSlots[0].X, 12);
  EXPECT_EQ(f.currentSlot, -1);
  f.DeleteObject();  // nothing selected
  EXPECT_EQ(f.workingCount, 15);
  // Cleared here so that the mark found after Close was set by Close itself.
  ObjectBlocksChanged = false;
  f.Close();
  EXPECT_TRUE(ObjectBlocksChanged);
  EXPECT_EQ(ObjectBlocks[5].Count, 15);
  ObjectBlocksChanged = false;
  // Opening and closing without a change must not mark the blocks as changed.
  f.EditBlock(5);
  f.Close();
  EXPECT_FALSE(ObjectBlocksChanged);
}

TEST_F(ObjBlkTest, EmptyBlockThumbnailIsBlackWithBorderBarsAndOutline) {
  ASSERT_EQ(CreateDib(ObjectBlockOverview, 1024, 16, 1024), 1);
  ObjectBlocks[17].Slots[0].BorderFlags = 1 | 8;  // top and right
  int engineCalls = 0;
  g_preview.setRenderSize = [&](int, int) { ++engineCalls; };
  g_objBlkForm.BlockThumbnail(17);
  EXPECT_EQ(engineCalls, 0);
  // The 1024 pixel overview has 16 tiles of 64 per row, so block 17 is in column 1 of row 1 and
  // starts at (64, 64).
  int ox = 64, oy = 64;
  auto px = [&](int x, int y) { return ObjectBlockOverview.row16(oy + y)[ox + x]; };
  EXPECT_EQ(px(30, 1), 0xFFFF);   // top bar
  EXPECT_EQ(px(62, 30), 0xFFFF);  // right bar
  EXPECT_EQ(px(30, 4), 0x0821);   // black beside the bars: darkest grey
  EXPECT_EQ(px(58, 30), 0x0821);
  // Pixel (30, 4) was turned grey by the bar above it. If the outline pass took its own grey for
  // content, this next pixel would turn grey as well.
  EXPECT_EQ(px(30, 5), 0);        // outlines do not spread
  EXPECT_EQ(px(30, 40), 0);
  // The left edge has no flag, so no bar is drawn there.
  EXPECT_EQ(px(2, 40), 0);
  // A block with objects asks the engine for a frame.
  ObjectBlocks[18].Count = 1;
  std::vector<float> pos;
  g_preview.setScapePos = [&](int, float x, float y, float, float, float, float c) { pos = {x, y, c}; };
  ObjectBlocks[18].Slots[0] = {0, 0, 0, 16384, 0, 64, 192};
  g_objBlkForm.BlockThumbnail(18);
  EXPECT_EQ(engineCalls, 1);
  // The values fit X / 4 = 16, a Y counted from the other side, (256 - 192) / 4 = 16, and a
  // rotation of 16384 / 32768 = 0.5.
  EXPECT_EQ(pos, (std::vector<float>{16.0f, 16.0f, 0.5f}));
}

TEST_F(ObjBlkTest, CombinationGridClicks) {
  ShowObjTexCombine();
  EXPECT_EQ(ObjTexCombTable[3][10], 3);
  g_palette.currentTexture = 50;
  // Grid columns 2, 4 and 6 belong to base textures 0, 1 and 2, and the row is the block, so this
  // click sets the entry for texture 2 and block 17.
  ClickObjTexCell(6, 17);
  EXPECT_EQ(ObjTexEntry(2, 17), 50);
  EXPECT_EQ(ObjTexCellContent(6, 17), 50);
  g_palette.currentTexture = 3;
  // The cell already holds 50, so this click empties it instead of storing 3, while the empty cell
  // clicked next does take the 3.
  ClickObjTexCell(6, 17);
  EXPECT_EQ(ObjTexEntry(2, 17), 0);
  EXPECT_EQ(ObjTexCellContent(6, 17), -1);
  ClickObjTexCell(2, 0);
  EXPECT_EQ(ObjTexEntry(0, 0), 3);
  g_palette.currentTexture = 16;
  ClickObjTexCell(4, 9);
  // Texture 16, which forbids the block on that base texture, shows as -2, apart from the -1 of an
  // empty cell.
  EXPECT_EQ(ObjTexCellContent(4, 9), -2);
  ClickObjTexCell(5, 9);  // odd grid columns do nothing
  EXPECT_EQ(ObjTexCombTable[2][9], 2);
}

}  // namespace
}  // namespace land::test
