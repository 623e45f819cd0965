// The map screen maptool writes for the demo scenario, read back from its
// file: inside the wide window the briefing picture shows, sampled here on its
// own, wherever nothing is drawn over it, and the grid lines lie on the rows
// and columns computed from the scenario's size.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/host/tests/XvfbRun.h"
#include "testsupport/TestSupport.h"

namespace {

constexpr int32_t kLeft = 40, kTop = 87, kRight = 585, kBottom = 390;  // the wide window

// "Key:value" of the scenario file's settings chunk.
int32_t scenarioValue(const std::string& text, const std::string& key) {
  const size_t at = text.find(key + ":");
  return at == std::string::npos ? 0 : std::atoi(text.c_str() + at + key.size() + 1);
}

// The picture row (or column) a window offset shows at a view and zoom; -1 past the picture.
int64_t axis(int32_t view, int32_t zoom, int32_t d, int32_t window, int32_t size) {
  const int64_t pad = view < 0 ? (int64_t{-view} << 16) / zoom : 0, first = view < 0 ? 0 : view;
  const int64_t k = d - pad, span = window - pad;
  if (k < 0) return -1;
  if (((span * zoom) >> 16) + first > size && k >= ((size - first) << 16) / zoom) return -1;
  const int64_t at = first + ((k * zoom) >> 16);
  return at < size ? at : -1;
}

std::vector<int32_t> gridLines(int32_t start, int32_t end, int32_t view, int32_t picture, int32_t scenario,
                               int32_t spacing, int32_t zoom) {
  std::vector<int32_t> lines;
  for (int64_t i = 0; i <= scenario / spacing; ++i) {
    const int64_t p = int64_t{picture} * i * spacing / scenario;
    const int32_t at = start + static_cast<int32_t>(std::floor((p - view) * 65536.0 / zoom));
    if (at >= start && at < end) lines.push_back(at);
  }
  return lines;
}

// Equal but for the low bits the 16-bit frame drops.
bool sameColour(uint32_t a, uint32_t b) {
  for (int shift : {0, 8, 16})
    if (std::abs(int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF)) > 8) return false;
  return true;
}

bool contains(const std::vector<int32_t>& v, int32_t x) {
  for (int32_t e : v)
    if (e == x) return true;
  return false;
}

TEST(MapToolPictures, TheWideMapIsTheBriefingPictureUnderItsGrid) {
  testsupport::ScratchDir scratch{"maptool_pictures"};
  const std::string folder = scratch.path().string(), log = scratch.file("maptool.txt");
  ASSERT_EQ(xvfbtest::run({BR_MAPTOOL, folder}, folder, log), 0) << testsupport::readFile(log);
  const std::string said = testsupport::readFile(log);
  int viewX = 0, viewY = 0;
  unsigned zoom = 0;
  const size_t at = said.find("view ");
  ASSERT_NE(at, std::string::npos) << said;
  ASSERT_EQ(std::sscanf(said.c_str() + at, "view %d, %d at zoom 0x%X", &viewX, &viewY, &zoom), 3) << said;
  ASSERT_GT(zoom, 0u);

  const xvfbtest::Picture map = xvfbtest::readBmp(scratch.file("map-wide.bmp"));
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
  ASSERT_FALSE(columns.empty() && rows.empty()) << "the view shows no grid line";

  int gridPixels = 0, gridBlack = 0, open = 0, shown = 0;
  std::vector<int> strayBlackInRow(480, 0), strayBlackInColumn(640, 0);
  for (int32_t y = kTop; y < kBottom; ++y)
    for (int32_t x = kLeft; x < kRight; ++x) {
      const uint32_t p = map.rgb[size_t(y) * 640 + x];
      if (contains(rows, y) || contains(columns, x)) {
        ++gridPixels;
        gridBlack += p == 0;
        continue;
      }
      const int64_t sx = axis(viewX, z, x - kLeft, kRight - kLeft, brief.width);
      const int64_t sy = axis(viewY, z, y - kTop, kBottom - kTop, brief.height);
      const uint32_t expected = sx < 0 || sy < 0 ? 0 : brief.rgb[size_t(sy) * brief.width + size_t(sx)];
      ++open;
      if (sameColour(p, expected)) {
        ++shown;
      } else if (p == 0) {
        ++strayBlackInRow[size_t(y)];
        ++strayBlackInColumn[size_t(x)];
      }
    }
  EXPECT_GE(gridBlack * 10, gridPixels * 9) << "grid lines are black where no symbol lies on them";
  EXPECT_GE(shown * 100, open * 95) << shown << " of " << open << " pixels show the picture";
  // No line where none was computed.
  for (int32_t y = kTop; y < kBottom; ++y) EXPECT_LT(strayBlackInRow[size_t(y)], (kRight - kLeft) / 2) << "row " << y;
  for (int32_t x = kLeft; x < kRight; ++x)
    EXPECT_LT(strayBlackInColumn[size_t(x)], (kBottom - kTop) / 2) << "column " << x;
}

}  // namespace
