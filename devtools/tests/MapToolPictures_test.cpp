// The pictures maptool writes for the demo scenario, read back from their
// files: inside the wide window the briefing picture shows, sampled here on
// its own, wherever nothing is drawn over it, and the grid lines lie on the
// rows and columns computed from the scenario's size; the MouseTank's lines
// lie where a floating-point projection of mtank.vxf puts them.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "devtools/demodata/ModelWriter.h"
#include "devtools/demodata/MouseTankModel.h"
#include "engine/host/map/tests/BriefingAxis.h"
#include "engine/host/tests/XvfbRun.h"
#include "testsupport/TestSupport.h"

namespace {

// Right and bottom are exclusive, so the window measures 545 by 303 pixels.
constexpr int32_t kLeft = 40, kTop = 87, kRight = 585, kBottom = 390;  // the wide window

// "Key:value" of the scenario file's settings chunk.
int32_t scenarioValue(const std::string& text, const std::string& key) {
  // A missing key gives 0, which the caller's checks for a size above 0 turn into a failure.
  const size_t at = text.find(key + ":");
  return at == std::string::npos ? 0 : std::atoi(text.c_str() + at + key.size() + 1);
}

std::vector<int32_t> gridLines(int32_t start, int32_t end, int32_t view, int32_t picture, int32_t scenario,
                               int32_t spacing, int32_t zoom) {
  std::vector<int32_t> lines;
  for (int64_t i = 0; i <= scenario / spacing; ++i) {
    const int64_t p = int64_t{picture} * i * spacing / scenario;
    // Rounds down, not towards zero: a line half a pixel before the view gives -1 and is left out,
    // where truncation would put it on the first column or row.
    const int32_t at = start + static_cast<int32_t>(std::floor((p - view) * 65536.0 / zoom));
    if (at >= start && at < end) lines.push_back(at);
  }
  return lines;
}

// Equal but for the low bits the 16-bit frame drops.
bool sameColour(uint32_t a, uint32_t b) {
  // A 5-bit channel loses three low bits, a difference of up to 7, so a limit of 8 lets it pass.
  for (int shift : {0, 8, 16})
    if (std::abs(int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF)) > 8) return false;
  return true;
}

bool contains(const std::vector<int32_t>& v, int32_t x) {
  for (int32_t e : v)
    if (e == x) return true;
  return false;
}

// maptool runs once for the whole suite, and the tests share its folder, exit code and output
// through the static members. SetUp fails each test with that output if the run did not succeed.
class MapToolPictures : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    scratch = new testsupport::ScratchDir("maptool_pictures");
    const std::string folder = scratch->path().string(), log = scratch->file("maptool.txt");
    exitCode = xvfbtest::run({BR_MAPTOOL, folder}, folder, log);
    said = testsupport::readFile(log);
  }
  static void TearDownTestSuite() {
    delete scratch;
    scratch = nullptr;
  }
  void SetUp() override { ASSERT_EQ(exitCode, 0) << said; }
  static testsupport::ScratchDir* scratch;
  static int exitCode;
  static std::string said;
};
testsupport::ScratchDir* MapToolPictures::scratch = nullptr;
// Not 0, so the tests cannot pass before the tool has run.
int MapToolPictures::exitCode = -1;
std::string MapToolPictures::said;

TEST_F(MapToolPictures, TheWideMapIsTheBriefingPictureUnderItsGrid) {
  int viewX = 0, viewY = 0;
  unsigned zoom = 0;
  // The view's position and zoom come from the tool's own output; the grid and the picture samples
  // are computed from them.
  const size_t at = said.find("view ");
  ASSERT_NE(at, std::string::npos) << said;
  ASSERT_EQ(std::sscanf(said.c_str() + at, "view %d, %d at zoom 0x%X", &viewX, &viewY, &zoom), 3) << said;
  ASSERT_GT(zoom, 0u);

  const xvfbtest::Picture map = xvfbtest::readBmp(scratch->file("map-wide.bmp"));
  const xvfbtest::Picture brief = xvfbtest::readBmp(std::string(BR_DEMO_DIR) + "/target/Scenario/DemoBrief.bmp");
  ASSERT_EQ(map.width, 640);
  ASSERT_EQ(map.height, 480);
  ASSERT_GT(brief.width, 0);
  const std::string scn = testsupport::readFile(std::string(BR_DEMO_DIR) + "/target/Scenario/Demo.scn");
  const int32_t width = scenarioValue(scn, "ScenarioWidth"), height = scenarioValue(scn, "ScenarioHeight");
  ASSERT_GT(width, 0);
  ASSERT_GT(height, 0);

  // The player is German: a line every 1000 units.
  const int32_t z = static_cast<int32_t>(zoom);
  const auto columns = gridLines(kLeft, kRight, viewX, brief.width, width, 1000, z);
  const auto rows = gridLines(kTop, kBottom, viewY, brief.height, height, 1000, z);
  // With no line in view gridPixels would be 0 and the check for black grid lines would pass
  // without testing anything.
  ASSERT_FALSE(columns.empty() && rows.empty()) << "the view shows no grid line";

  int gridPixels = 0, gridBlack = 0, open = 0, shown = 0;
  // Black pixels where neither grid nor picture explains them. A line drawn in the wrong place
  // would fill most of its row or column, so fewer than half, 272 in a row or 151 in a column, is
  // accepted as symbols and text.
  std::vector<int> strayBlackInRow(480, 0), strayBlackInColumn(640, 0);
  for (int32_t y = kTop; y < kBottom; ++y)
    for (int32_t x = kLeft; x < kRight; ++x) {
      const uint32_t p = map.rgb[size_t(y) * 640 + x];
      if (contains(rows, y) || contains(columns, x)) {
        ++gridPixels;
        gridBlack += p == 0;
        continue;
      }
      const int64_t sx = maptest::briefingAxis(viewX, z, x - kLeft, kRight - kLeft, brief.width);
      const int64_t sy = maptest::briefingAxis(viewY, z, y - kTop, kBottom - kTop, brief.height);
      // A negative sample position counts as outside the picture, where black is expected.
      const uint32_t expected = sx < 0 || sy < 0 ? 0 : brief.rgb[size_t(sy) * brief.width + size_t(sx)];
      ++open;
      if (sameColour(p, expected)) {
        ++shown;
      } else if (p == 0) {
        ++strayBlackInRow[size_t(y)];
        ++strayBlackInColumn[size_t(x)];
      }
    }
  // Whole-number form of at least 90 percent; the next check asks for 95 percent in the same way.
  EXPECT_GE(gridBlack * 10, gridPixels * 9) << "grid lines are black where no symbol lies on them";
  EXPECT_GE(shown * 100, open * 95) << shown << " of " << open << " pixels show the picture";
  // No line where none was computed.
  for (int32_t y = kTop; y < kBottom; ++y) EXPECT_LT(strayBlackInRow[size_t(y)], (kRight - kLeft) / 2) << "row " << y;
  for (int32_t x = kLeft; x < kRight; ++x)
    EXPECT_LT(strayBlackInColumn[size_t(x)], (kBottom - kTop) / 2) << "column " << x;
}

// "KEY=value" of a section of an INI file.
int32_t iniValue(const std::string& text, const std::string& section, const std::string& key) {
  const size_t from = text.find("[" + section + "]");
  if (from == std::string::npos) return 0;
  // The leading newline makes the key start its line, so POSX is not found inside a longer name.
  // The + 2 passes the newline and the equals sign.
  const size_t at = text.find("\n" + key + "=", from);
  return at == std::string::npos ? 0 : std::atoi(text.c_str() + at + key.size() + 2);
}

TEST_F(MapToolPictures, TheMouseTanksLinesLieWhereTheModelsProjectionPutsThem) {
  ModelWriter model = makeDemoMouseTank();
  const std::vector<uint8_t> built = model.build();
  // The expected lines are computed from the model built here, so they mean something only if the
  // installed files are the same bytes.
  for (const char* theatre : {"NORMANDY_OBJ", "ITALY_OBJ", "SARVATH_OBJ"})
    ASSERT_EQ(testsupport::readBytes(std::string(BR_DEMO_DIR) + "/target/" + theatre + "/mtank.vxf"), built)
        << theatre << ": the projection below is of this file's model";
  const std::string ini = testsupport::readFile(std::string(BR_DEMO_DIR) + "/target/DATA/BR_GAME.INI");
  const double posX = iniValue(ini, "MOUSETANK", "POSX"), posY = iniValue(ini, "MOUSETANK", "POSY");
  // SCALE is a fixed-point number with 65536 standing for 1.
  const double scale = iniValue(ini, "MOUSETANK", "SCALE") / 65536.0;
  ASSERT_GT(scale, 0.0);
  const xvfbtest::Picture panel = xvfbtest::readBmp(scratch->file("map-mousetank.bmp"));
  ASSERT_EQ(panel.width, 640);
  ASSERT_EQ(panel.height, 480);
  // The 3-D view's plain fill: the commonest colour.
  std::map<uint32_t, int> counts;
  for (uint32_t c : panel.rgb) ++counts[c];
  uint32_t background = 0;
  // counts[background] may insert colour 0 during the loop; a std::map keeps its iterators valid
  // through that.
  for (const auto& [colour, n] : counts)
    if (n > counts[background]) background = colour;
  auto drawn = [&](int x, int y) {
    // The bounds come first, since they guard the index into the picture.
    return x >= 0 && y >= 0 && x < 640 && y < 480 && panel.rgb[size_t(y) * 640 + x] != background;
  };
  // With no vehicle every heading is 0 and the camera's too: only the view
  // cone turns, by half a turn, with everything under it.
  int cone = -1;
  for (int o = 0; o < model.objectCount(); ++o)
    if (model.object(o).name == "ViewCone") cone = o;
  ASSERT_GE(cone, 0);
  auto place = [&](int object, double x, double y) {
    // Climbs from the object to its topmost parent, adding each pivot. The cone's half turn
    // negates x and y before its pivot is added, so it turns about that pivot. For object -1 the
    // loop does not run and the point is projected as it is.
    for (int o = object; o >= 0; o = model.object(o).parent) {
      if (o == cone) x = -x, y = -y;
      x += model.object(o).pivot.x;
      y += model.object(o).pivot.y;
    }
    // Positions are in 1/1024 pixel: POSX 102400 with x 1024 at scale 0.5 gives 102912 / 1024 =
    // 100.5, so column 100. y is subtracted because it grows upwards in the model and downwards on
    // the screen.
    return std::pair<int, int>{static_cast<int>(std::floor((posX + x * scale) / 1024.0)),
                               static_cast<int>(std::floor((posY - y * scale) / 1024.0))};
  };
  int edges = 0, ends = 0, middles = 0;
  for (int o = 0; o < model.objectCount(); ++o) {
    const ModelWriter::Object& obj = model.object(o);
    for (const Face& f : obj.faces) {
      const int v[3] = {f.v0, f.v1, f.v2};
      // Flag 4 marks the edge from v0 to v1, 2 the one from v1 to v2 and 1 the one from v2 back to
      // v0. Edges without their flag are not expected as lines.
      const uint32_t bits[3] = {4, 2, 1};
      for (int e = 0; e < 3; ++e) {
        if (!(f.flags & bits[e])) continue;
        ++edges;
        const FixVector& a = obj.vertices[size_t(v[e])];
        const FixVector& b = obj.vertices[size_t(v[(e + 1) % 3])];
        const auto pa = place(o, a.x, a.y), pb = place(o, b.x, b.y);
        ends += drawn(pa.first, pa.second) && drawn(pb.first, pb.second);
        const auto mid = place(o, (a.x + b.x) / 2.0, (a.y + b.y) / 2.0);
        bool near = false;
        // Allows one pixel each way, as a rasterised line can round differently from this
        // floating-point midpoint.
        for (int dy = -1; dy <= 1; ++dy)
          for (int dx = -1; dx <= 1; ++dx) near |= drawn(mid.first + dx, mid.second + dy);
        middles += near;
        EXPECT_TRUE(near) << obj.name << " edge " << e;
      }
    }
  }
  // Keeps the two comparisons below from passing on a model with few or no marked edges.
  ASSERT_GT(edges, 50);
  EXPECT_EQ(ends, edges) << "both ends of every line carry a drawn pixel";
  EXPECT_EQ(middles, edges);
  // Nothing drawn outside the panel's projected frame.
  const auto lo = place(-1, -64 * 1024.0, 64 * 1024.0), hi = place(-1, 64 * 1024.0, -64 * 1024.0);
  int outside = 0;
  for (int y = 0; y < 480; ++y)
    for (int x = 0; x < 640; ++x)
      if ((x < lo.first || x > hi.first || y < lo.second || y > hi.second) && drawn(x, y)) ++outside;
  EXPECT_EQ(outside, 0);
}

}  // namespace
