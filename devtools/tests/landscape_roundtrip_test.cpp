// The editor's final-data export read by the engine: the demo landscape made
// by the headless pipeline loads in the engine's landscape loader with the
// export's own tables, and the demo writer given those tables writes the
// export's exact bytes.
#include <algorithm>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "devtools/demodata/LandscapeDemo.h"
#include "devtools/demodata/ScapePipeline.h"
#include "editor/document/ScenarioDocument.h"
#include "editor/landscape/FinalData.h"
#include "editor/landscape/LoadLandscape.h"
#include "editor/landscape/ProjectFiles.h"
#include "editor/landscape/Theatre.h"
#include "editor/landscape/Roads.h"
#include "engine/scape/tests/LandscapeTestEnv.h"
#include "platform/Platform.h"

namespace {

// Editor and engine share this process, so each test can compare the editor's globals, the
// engine's loaded map and the files on disk directly. boxes keeps the message box texts for
// failure output, and tables holds the export as the editor's own reader sees it.
class LandscapeRoundTrip : public LandscapeTest {
 protected:
  void SetUp() override {
    LandscapeTest::SetUp();
    land::ResetLandscapeState();
    scn::ResetDocument();
    // Each box is answered with 1 and its text kept, so a failed step can print the last one.
    plat::setMessageBoxHandler([this](const char* text, const char*) {
      boxes.emplace_back(text);
      return 1;
    });
  }
  void TearDown() override {
    land::ResetLandscapeState();
    scn::ResetDocument();
    // The handler captures this fixture, so it must be gone before the fixture is destroyed.
    plat::setMessageBoxHandler(nullptr);
    LandscapeTest::TearDown();
  }

  // The demo export as make demo writes it, all in the scratch folder.
  void exportDemo() {
    // ASSERT macros leave a function with a plain return, which is why this helper returns void.
    ASSERT_TRUE(demoland::WriteDemoEditorFiles(folder_, folder_));
    demoland::ScapePipelineInput in;
    in.editorDir = folder_;
    in.objectDir = folder_;
    in.scapeDir = dir_.string();
    in.name = "Demo";
    in.scenario = std::string(BR_SOURCE_ROOT) + "/data/target/Scenario/Demo.scn";
    in.blocks = folder_ + "EditDirs/ScnEdDat/ObjBlocks/demo.obs";
    in.dataDir = std::string(BR_SOURCE_ROOT) + "/data/target/DATA";
    in.place = true;
    in.project = folder_ + "Projects/Normandy/Demo.qxp";
    // in.project names a file in this folder, so the folder is made before the pipeline runs.
    std::filesystem::create_directories(folder_ + "Projects/Normandy");
    ASSERT_EQ(demoland::RunScapePipeline(in), 0) << (boxes.empty() ? "" : boxes.back());
    // Reads back what the pipeline has just written, so it has to come last. The tests take their
    // expected values from tables.
    ASSERT_EQ(land::LoadFinalData(path("demo.dat"), tables), 1);
  }

  std::vector<std::string> boxes;
  land::FinalDataTables tables;
};

// Copies raw table bytes into typed records. T must be trivially copyable and laid out as in the
// file. The division drops an incomplete last record: 40 bytes of 16-byte records give 2 records
// and leave 8 bytes out.
template <class T>
std::vector<T> entriesOf(const std::vector<uint8_t>& bytes) {
  std::vector<T> v(bytes.size() / sizeof(T));
  // An empty vector's data() may be null, which memcpy must not be given.
  if (!v.empty()) std::memcpy(v.data(), bytes.data(), v.size() * sizeof(T));
  return v;
}

TEST_F(LandscapeRoundTrip, TheEngineLoadsTheDemoExportAsTheEditorWroteIt) {
  exportDemo();
  ASSERT_EQ(vxLoadScapeFile("demo.dat"), 0) << (log_.lines.empty() ? "" : log_.lines.back().second);
  // rfind with position 0 matches only at the start, so this refuses tags that begin with " MAX"
  // and lets through those that hold it further on.
  for (const auto& [tag, text] : log_.lines) EXPECT_NE(tag.rfind(" MAX", 0), 0u) << tag;

  // Sizes and counts are asserted before each memcmp, because the comparison reads as many bytes
  // from the engine's table as the editor's table has.
  ASSERT_EQ(scapeMap->width, tables.width);
  ASSERT_EQ(scapeMap->height, tables.height);
  // The export leaves out a border of 4 cells on each side. On a map 136 cells wide, editor cell 4
  // becomes engine tile 0 and cell 131 becomes tile 127.
  EXPECT_EQ(tables.width, land::MapWidth() - 8);
  EXPECT_EQ(std::memcmp(scapeMap->tiles(), tables.tiles.data(), tables.tiles.size()), 0);
  ASSERT_EQ(mapBlock->head.count, int32_t(tables.blocks.size() / 8));
  EXPECT_EQ(std::memcmp(mapBlock->entries(), tables.blocks.data(), tables.blocks.size()), 0);
  ASSERT_EQ(mapFineHeights->head.count, int32_t(tables.patterns.size() / 16));
  EXPECT_EQ(std::memcmp(mapFineHeights->entries(), tables.patterns.data(), tables.patterns.size()), 0);
  ASSERT_EQ(mapObjectTab->head.count, int32_t(tables.objects.size() / 16));
  EXPECT_EQ(std::memcmp(mapObjectTab->entries(), tables.objects.data(), tables.objects.size()), 0);

  // a_house is placed and its model is loaded.
  int house = -1;
  for (int32_t i = 0; i < mapObjectName->head.count; ++i)
    if (std::string((*mapObjectName)[i].name) == "a_house.vxf") house = i;
  ASSERT_GE(house, 0);
  // Names and meshes share one index, so the position found in the name table also selects the
  // model.
  EXPECT_NE((*mapObjectMesh)[house].get(), nullptr);
  bool placed = false;
  for (int32_t i = 1; i < mapObjectTab->head.count; ++i) placed |= (*mapObjectTab)[i].object == house;
  EXPECT_TRUE(placed);

  // Each road tile carries the mean of a road window over it, taken from the
  // map before levelling (the export levels a copy; the editor's map stays).
  // A path walk also levels the cell one past each segment's end.
  int left = 0, right = 0;
  land::RoadWindow(left, right);
  ASSERT_EQ(left, 1);
  ASSERT_EQ(right, 2);
  const int w = land::MapWidth(), h = land::MapHeight();
  // The margins keep the whole window on the map. With a width of 136 the last accepted x is 133,
  // whose window ends at 135.
  auto isRoad = [&](int x, int y) {
    if (x < left || y < left || x > w - right - 1 || y > h - right - 1) return false;
    const int v = land::Layer2.at(x, y);
    return (v >= 145 && v <= 209) || (v >= 304 && v <= 368);
  };
  // Tests the 3 by 3 cells around a position, which covers the extra cell past a segment's end.
  auto nextToRoad = [&](int x, int y) {
    if (x < left || y < left || x > w - right - 1 || y > h - right - 1) return false;
    for (int dy = -1; dy <= 1; ++dy)
      for (int dx = -1; dx <= 1; ++dx)
        if (isRoad(x + dx, y + dy)) return true;
    return false;
  };
  // Mean of the 4 by 4 window from one cell before to two cells after, in integer division: a sum
  // of 250 over 16 cells gives 15.
  auto windowMean = [&](int x, int y) {
    int sum = 0;
    for (int yy = y - left; yy <= y + right; ++yy)
      for (int xx = x - left; xx <= x + right; ++xx) sum += land::HeightAt(xx, yy);
    return sum / ((left + right + 1) * (left + right + 1));
  };
  int roads = 0, levelled = 0;
  for (int y = 4; y < h - 4; ++y)
    for (int x = 4; x < w - 4; ++x) {
      if (!isRoad(x, y)) continue;
      ++roads;
      // Several windows can cover one tile, so the mean of any of them is accepted. For x = 10 the
      // centres run from 8, whose window is 7 to 10, to 11, whose window is 10 to 13.
      std::set<int> means;
      for (int cy = y - right; cy <= y + left; ++cy)
        for (int cx = x - right; cx <= x + left; ++cx)
          if (isRoad(cx, cy) || nextToRoad(cx, cy)) means.insert(windowMean(cx, cy));
      const int got = vxMapTile(x - 4, y - 4).height;
      EXPECT_TRUE(means.count(got)) << "road tile " << x << "," << y << " height " << got;
      levelled += got != land::HeightAt(x, y);
    }
  // Without road tiles the loop would check nothing, and without a changed height it would not
  // show that the export levels at all.
  EXPECT_GT(roads, 20);
  EXPECT_GT(levelled, 0);
}

TEST_F(LandscapeRoundTrip, TheDemoWriterGivenTheExportsTablesWritesItsBytes) {
  exportDemo();
  const std::vector<uint8_t> dat = readBytes(path("demo.dat"));
  const std::vector<uint8_t> bmp = readBytes(path("demo.bmp"));
  // The pixels start after 54 bytes of headers and 256 palette entries of 4 bytes: 54 + 1024 =
  // 1078.
  ASSERT_GE(bmp.size(), 1078u);
  ASSERT_EQ((bmp.size() - 1078) % 256, 0u);

  ScapeInput in;
  in.width = tables.width;
  in.height = tables.height;
  in.tiles = entriesOf<MapTile>(tables.tiles);
  in.blocks = entriesOf<MapBlock>(tables.blocks);
  in.heights = entriesOf<FineHeights>(tables.patterns);
  in.textures = entriesOf<BlockTexture>(tables.textures);
  in.names = entriesOf<ObjectNameEntry>(tables.names);
  in.objects = entriesOf<ObjectTabEntry>(tables.objects);
  for (size_t k = 0; k < 256; ++k) {
    // The first byte goes into the lowest bits and the fourth is dropped: bytes 10 20 30 00 in hex
    // become 0x302010.
    const uint8_t* c = &bmp[54 + 4 * k];
    in.palette[k] = uint32_t(c[0]) | uint32_t(c[1]) << 8 | uint32_t(c[2]) << 16;
  }
  for (size_t at = 1078; at < bmp.size(); at += 256) {
    std::array<uint8_t, 256> tile{};
    std::copy_n(bmp.begin() + std::ptrdiff_t(at), 256, tile.begin());
    in.texelTiles.push_back(tile);
  }
  ASSERT_FALSE(in.names.empty());
  ASSERT_GT(in.objects.size(), 1u);

  // Stops at the end of the shorter vector, so if 100 bytes are a prefix of 120 the result is 100.
  auto firstDifference = [](const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
    const auto m = std::mismatch(a.begin(), a.end(), b.begin(), b.end());
    return m.first - a.begin();
  };
  const std::vector<uint8_t> wroteDat = writeScapeDat(in);
  const std::vector<uint8_t> wroteBmp = writeScapeBmp(in);
  EXPECT_EQ(wroteDat.size(), dat.size());
  EXPECT_TRUE(wroteDat == dat) << "first difference at byte " << firstDifference(wroteDat, dat);
  EXPECT_EQ(wroteBmp.size(), bmp.size());
  EXPECT_TRUE(wroteBmp == bmp) << "first difference at byte " << firstDifference(wroteBmp, bmp);
}

TEST_F(LandscapeRoundTrip, TheDemoProjectLoadsTheLandscapeItWasSavedWith) {
  exportDemo();
  std::vector<int16_t> layers[4];
  for (int l = 0; l < 4; ++l)
    for (int y = 0; y < land::MapHeight(); ++y)
      for (int x = 0; x < land::MapWidth(); ++x) layers[l].push_back(land::Layers[l].at(x, y));
  const std::vector<uint8_t> heights = land::HeightMap.bits;
  const std::string scenarioName = scn::ScenarioDocument.Settings.ScenarioName;
  // Both states are emptied after the copies are taken, so the comparisons below can only pass on
  // what LoadProject brings back.
  land::ResetLandscapeState();
  scn::ResetDocument();
  land::g_folders.editorDir = folder_;
  // The folder callback ignores its argument and always answers with the scratch folder.
  ASSERT_TRUE(land::ChooseTheatre(18, [this](int) { return folder_; }));
  ASSERT_TRUE(land::LoadProject(folder_ + "Projects/Normandy/Demo.qxp")) << (boxes.empty() ? "" : boxes.back());
  // The unit catalogue is not built here, so the scenario reader names its units; the
  // project itself raised no question.
  for (const auto& box : boxes) EXPECT_EQ(box.find("Wrong Campaign"), std::string::npos) << box;
  EXPECT_EQ(land::HeightMap.bits, heights);
  for (int l = 0; l < 4; ++l) {
    std::vector<int16_t> now;
    for (int y = 0; y < land::MapHeight(); ++y)
      for (int x = 0; x < land::MapWidth(); ++x) now.push_back(land::Layers[l].at(x, y));
    EXPECT_EQ(now, layers[l]) << "layer " << l;
  }
  EXPECT_EQ(scn::ScenarioDocument.Settings.ScenarioName, scenarioName);
  EXPECT_TRUE(land::g_projectState.projectLoaded);
  land::g_projectState = {};
  land::g_theatre = {};
}

}  // namespace
