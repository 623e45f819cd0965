// The map window: picture blit, world-to-map, grid, zones, symbol scales,
// clock texts and the whole map step's picture.
#include <cmath>
#include <cstring>

#include "BriefingAxis.h"
#include "MapTestKit.h"
#include "engine/core/AIRecordAccess.h"
#include "engine/core/EngineState.h"
#include "engine/host/Commands.h"
#include "engine/host/HostNeighbours.h"
#include "engine/host/MouseInput.h"
#include "engine/host/map/ReconReports.h"
#include "engine/render/ColourTables.h"
#include "engine/pipeline/RenderFrame.h"
#include "engine/scape/vxscape.h"

using namespace maptest;

namespace {

// The tests compare the real drawing with a second calculation kept in these helpers, so a changed
// rounding rule in the engine shows up as a count of wrong pixels.
class MapScreenTest : public MapFixture {
 protected:
  // Tests fill with 0x1234, which has bit 0 clear. colourAt sets bit 0 in each colour, so a pixel
  // still reading 0x1234 was written neither by the picture nor by black padding.
  void fill(uint16_t v) { std::fill(pixels.begin(), pixels.end(), v); }
  // The picture pixel an output pixel shows; black where the picture has ended.
  static uint16_t sample(int32_t viewX, int32_t viewY, int32_t zoom, int32_t dx, int32_t dy, int32_t ww = 545,
                         int32_t wh = 303) {
    // A negative axis result means that the output pixel lies beside the picture. dx and dy count
    // from the window's corner, and the default size 545 x 303 is the window 40..585 by 87..390.
    const int64_t sx = maptest::briefingAxis(viewX, zoom, dx, ww, briefingWidth),
                  sy = maptest::briefingAxis(viewY, zoom, dy, wh, briefingHeight);
    return sx < 0 || sy < 0 ? 0 : colourAt(static_cast<int32_t>(sx), static_cast<int32_t>(sy));
  }
  // Right and bottom are exclusive, and the window's size goes to sample() because the axis
  // calculation takes it. A count rather than an assertion per pixel keeps a failure to one line.
  int mismatches(int32_t l, int32_t t, int32_t r, int32_t b, int32_t viewX, int32_t viewY, int32_t zoom) {
    int n = 0;
    for (int32_t y = t; y < b; ++y)
      for (int32_t x = l; x < r; ++x) n += at(x, y) != sample(viewX, viewY, zoom, x - l, y - t, r - l, b - t);
    return n;
  }
};

// Grid rows (or columns) as the transform puts them, computed apart.
std::vector<int32_t> gridLines(int32_t start, int32_t end, int32_t view, int32_t picture, int32_t scenario,
                               int32_t spacing, int32_t zoom) {
  std::vector<int32_t> lines;
  for (int64_t i = 0; i <= scenario / spacing; ++i) {
    const int64_t p = int64_t{picture} * i * spacing / scenario;
    // Zoom is 16.16 picture pixels per screen pixel, so a larger zoom moves lines closer together.
    // Floor matters for lines left of or above the view, where a cast alone would round towards
    // zero.
    const int32_t at = start + static_cast<int32_t>(std::floor((p - view) * 65536.0 / zoom));
    // The end itself is kept: a line may fall on the right or bottom border coordinate, although
    // lines running the other way stop one pixel before it.
    if (at >= start && at <= end) lines.push_back(at);
  }
  return lines;
}

}  // namespace

TEST_F(MapScreenTest, BlitCopiesOneToOnePadsAndSamples) {
  // 285 - 40 = 245 and 390 - 87 = 303, so the picture covers the window exactly and no padding is
  // involved.
  setBriefingPicture(245, 303);
  fill(0x1234);
  vxBlitBriefingMap(target, 40, 87, 285, 390, 0, 0, 0x10000);
  EXPECT_EQ(mismatches(40, 87, 285, 390, 0, 0, 0x10000), 0) << "the window's size at 1:1";
  // The three probes lie just outside the left, right and bottom borders and must keep the fill
  // colour.
  EXPECT_EQ(at(39, 100), 0x1234);
  EXPECT_EQ(at(285, 100), 0x1234);
  EXPECT_EQ(at(100, 390), 0x1234);

  // A view starting at -10 puts ten padding columns first, 40 to 49. Picture column 0 then lands
  // on 50 and column 234 on 284, while row 200 shows picture row 200 - 87 = 113.
  vxBlitBriefingMap(target, 40, 87, 285, 390, -10, 0, 0x10000);
  for (int32_t x = 40; x < 50; ++x) EXPECT_EQ(at(x, 200), 0) << "black column " << x;
  EXPECT_EQ(at(50, 200), colourAt(0, 113));
  EXPECT_EQ(at(284, 200), colourAt(234, 113));

  setBriefingPicture(400, 380);
  struct Case {
    int32_t viewX, viewY, zoom;
  };
  // The cases mix enlarging (0x8000, 0x1000) with shrinking (0x18000, 0x20000, 0x70000), and views
  // that start before the picture with views that run past its end. At view 300 and 1:1 only 100
  // of the 400 columns are left; the rest must be black.
  for (const Case c : {Case{5, 7, 0x18000}, Case{0, 0, 0x8000}, Case{-30, -17, 0x20000}, Case{300, 300, 0x10000},
                       Case{-7, 9, 0x1000}, Case{390, 10, 0x70000}}) {
    fill(0x1234);
    vxBlitBriefingMap(target, 40, 87, 585, 390, c.viewX, c.viewY, c.zoom);
    EXPECT_EQ(mismatches(40, 87, 585, 390, c.viewX, c.viewY, c.zoom), 0)
        << c.viewX << ", " << c.viewY << " at " << std::hex << c.zoom;
  }
  // A target smaller than the frame: nothing is written past it.
  std::vector<uint16_t> small(100 * 50, 0x1234);
  // The second member of MapTarget is the last row, not the height, so 49 describes 50 rows. The
  // window starts at row 87, below all of them, and the whole buffer must keep its fill.
  vxBlitBriefingMap(MapTarget{100, 49, small.data()}, 40, 87, 585, 390, 0, 0, 0x10000);
  EXPECT_EQ(std::count(small.begin(), small.end(), 0x1234), 100 * 50);
}

TEST_F(MapScreenTest, WorldToMapRoundsDownAndRefusesAZeroScenario) {
  setBriefingPicture(256, 256);
  struct Case {
    int32_t world, view, zoom, expected;
  };
  // With 256 picture pixels over a 1280 scenario, 640 * 6554 maps to pixel 128. The extra 6553
  // does not reach the next unit, so the fifth case stays on 128 and gives (128 - 28) * 2 = 200.
  // View 3 at zoom 2 is -1.5 and must become -2, where truncation would give -1.
  for (const Case c : {Case{0, 10, 0x10000, 40 - 10}, Case{0, -3, 0x20000, 40 + 1}, Case{0, 3, 0x20000, 40 - 2},
                       Case{640 * 6554, 0, 0x10000, 40 + 128}, Case{640 * 6554 + 6553, 28, 0x8000, 40 + 200},
                       Case{0, 1, 0x18000, 40 - 1}}) {
    int32_t x = -1, y = -1;
    ASSERT_EQ(vxWorldToMap(c.world, 0, 40, 87, c.view, 0, c.zoom, 1280, 1280, &x, &y), 1);
    EXPECT_EQ(x, c.expected) << c.world << " view " << c.view << " zoom " << std::hex << c.zoom;
    EXPECT_EQ(y, 87);
  }
  // The outputs start at -1 so that the last check can tell that a refused call left x alone. A
  // zero scenario size and a zero zoom would both end up as divisors.
  int32_t x = -1, y = -1;
  EXPECT_EQ(vxWorldToMap(6554, 6554, 40, 87, 0, 0, 0x10000, 0, 1280, &x, &y), 0);
  EXPECT_EQ(vxWorldToMap(6554, 6554, 40, 87, 0, 0, 0, 1280, 1280, &x, &y), 0);
  EXPECT_EQ(x, -1);
}

TEST_F(MapScreenTest, GridLinesLieOnTheComputedRowsAndColumns) {
  setBriefingPicture(400, 400);
  setScenario(4000, 3000);
  vxPlayerUnit = 0;
  for (int side : {0, 1}) {
    placeUnit(0, 1, side, 1, 0, 0);
    // The grid spacing follows the side of the player's unit, so unit 0 is placed again for each
    // side before drawing.
    const int32_t spacing = side == 0 ? 1000 : 1609;
    for (const int32_t zoom : {0x10000, 0x18000, 0x8000}) {
      fill(0x1234);
      vxBlitBriefingMap(target, 40, 87, 585, 390, 3, -5, zoom);
      // The conversion to a vector makes a real copy. ArenaPixels itself holds just a pointer, so
      // a copy of that type would change along with the grid drawn next.
      const std::vector<uint16_t> picture = pixels;
      vxDrawMapGrid(target, 40, 87, 585, 390, 3, -5, 400, 400, zoom);
      const auto rows = gridLines(87, 390, -5, 400, 3000, spacing, zoom);
      const auto columns = gridLines(40, 585, 3, 400, 4000, spacing, zoom);
      ASSERT_FALSE(rows.empty());
      ASSERT_FALSE(columns.empty());
      // The whole target is walked, not just the window, so a line running over the window's
      // border fails as well.
      for (int32_t y = 0; y < 480; ++y)
        for (int32_t x = 0; x < 640; ++x) {
          const bool onRow = std::count(rows.begin(), rows.end(), y) && x >= 40 && x < 585;
          const bool onColumn = std::count(columns.begin(), columns.end(), x) && y >= 87 && y < 390;
          const size_t i = size_t(y) * 640 + x;
          if (onRow || onColumn) ASSERT_EQ(pixels[i], 0) << x << ", " << y << " side " << side;
          else ASSERT_EQ(pixels[i], picture[i]) << x << ", " << y << " side " << side;
        }
      if (side == 1 && zoom == 0x10000 && rows.size() > 1) { EXPECT_EQ(rows[1], 87 + static_cast<int32_t>(std::floor((400 * 1609 / 3000 + 5) * 65536.0 / zoom))); }
    }
  }
  setScenario(0, 0);
  fill(0x1234);
  vxDrawMapGrid(target, 40, 87, 585, 390, 0, 0, 400, 400, 0x10000);
  EXPECT_EQ(std::count(pixels.begin(), pixels.end(), 0x1234), 640 * 480) << "no scenario size, no grid";
}

TEST_F(MapScreenTest, ZonesAreOutlinedInTheColourOfTheirHighestBit) {
  setBriefingPicture(256, 256);
  setScenario(1280, 1280);
  openDisplay();
  auto* zones = static_cast<MULTIPLAYERAREA*>(plat::arenaCalloc(sizeof(MULTIPLAYERAREA) * 64));
  // The engine reads the zones through this global, so the test clears it again before it frees
  // the array.
  _MArea = zones;
  // 20..60 and 100..140 picture pixels: at 1:1 from view (0, 0).
  zones[0] = {100 * 6554, 100 * 6554, 300 * 6554, 300 * 6554, 0x12, 0};
  // 400 and 600 scale by 256 / 1280 to picture pixels 80 and 120, the square that is searched
  // below for stray pixels.
  zones[1] = {400 * 6554, 400 * 6554, 600 * 6554, 600 * 6554, 0x40, 0};
  _GameType = GAME_NETWORK;
  fill(0x1234);
  vxDrawVectorMap(target, 40, 87, 585, 390, 0, 0, 0x10000);
  // The first zone's mask 0x12 has bits 1 and 4 set. The colour expected is that of bit 4, the
  // higher one.
  const uint16_t red = static_cast<uint16_t>(vxPackColour(250));
  EXPECT_EQ(at(40 + 20, 87 + 20), red);
  EXPECT_EQ(at(40 + 60, 87 + 40), red);
  EXPECT_EQ(at(40 + 40, 87 + 60), red);
  EXPECT_EQ(at(40 + 30, 87 + 30), 0x1234) << "only the outline";
  for (int32_t y = 87 + 80; y <= 87 + 120; ++y)
    for (int32_t x = 40 + 80; x <= 40 + 120; ++x) ASSERT_EQ(at(x, y), 0x1234) << "bit 6 alone draws nothing";
  _GameType = GAME_SINGLE;
  fill(0x1234);
  vxDrawVectorMap(target, 40, 87, 585, 390, 0, 0, 0x10000);
  EXPECT_EQ(at(40 + 20, 87 + 20), 0x1234) << "zones belong to network games";
  _MArea = nullptr;
  plat::arenaFree(zones);
}

TEST_F(MapScreenTest, SymbolsStopShrinkingAtHalfZoomCursorsDoNot) {
  setBriefingPicture(256, 256);
  setScenario(1280, 1280);
  openDisplay();
  placeUnit(0, 1, 0, 0, 0x100000, 0x100000);
  vxPlayerUnit = 0;
  auto* vd = vectorDisplay;
  vxArmCursorAt(0, 1, 0x100000, 0x100000);
  vxCreateCursorObject(0);
  // The position is written into the cursor record directly, so the cursor has a known place on
  // the map whatever the calls before it stored.
  mapCursors[0].worldX = mapCursors[0].worldY = 0x100000;
  struct Case {
    int32_t zoom, marker, cursor;
  };
  // Scales go as 160 * 0x10000 / zoom. Markers stop at 320, the value for 0x8000, while the cursor
  // goes on to 640 at 0x4000 and 2560 at 0x1000.
  for (const Case c : {Case{0x10000, 160, 160}, Case{0x8000, 320, 320}, Case{0x4000, 320, 640},
                       Case{0x1000, 320, 2560}, Case{0x20000, 80, 80}}) {
    vxDrawVectorMap(target, 40, 87, 585, 390, 0, 0, c.zoom);
    // A marker consists of two display objects; one is checked on X and the other on Y, so that
    // both objects and both axes are covered.
    EXPECT_EQ(vd->vdObject.get()[mapMarkers[0].firstObject].ScaleX, c.marker) << std::hex << c.zoom;
    EXPECT_EQ(vd->vdObject.get()[mapMarkers[0].secondObject].ScaleY, c.marker) << std::hex << c.zoom;
    EXPECT_EQ(vd->vdObject.get()[mapCursors[0].object].ScaleX, c.cursor) << std::hex << c.zoom;
  }
}

// The target is wider (640) than the pool (256 objects): the display's own
// bound on object and parent ids must survive set-up and every draw.
TEST_F(MapScreenTest, TheTargetSizeLeavesTheDisplaysPoolSizeAlone) {
  setBriefingPicture(256, 256);
  setScenario(1280, 1280);
  openDisplay();
  EXPECT_EQ(vectorDisplay->ObjectCount, 256);
  EXPECT_EQ(vectorMapTarget.width, 640);
  // The height stored here is the last row, 479, just as the fixture's target gives it.
  EXPECT_EQ(vectorMapTarget.height, 479);
  placeUnit(0, 1, 0, 0, 0x100000, 0x100000);
  vxPlayerUnit = 0;
  for (int32_t zoom : {0x10000, 0x4000}) vxDrawVectorMap(target, 40, 87, 585, 390, 0, 0, zoom);
  EXPECT_EQ(vectorDisplay->ObjectCount, 256);
  // Row length is counted in bytes, two for each 16-bit pixel.
  EXPECT_EQ(vectorDisplay->RowBytes, 2 * 640);
}

TEST_F(MapScreenTest, ClockTextsFollowTheirFormatsAndRefuseForeignOnes) {
  _mg.DateDay = 6, _mg.DateMonth = 7, _mg.DateYear = 44;
  // Letter index 0 is the "A" that the expected labels start with.
  artilleryOrders.strikeLetter[1] = 0;
  mapCursors[1].time = 12 * 3600000u;
  std::string time, date;
  // A leading U in the message picks the twelve-hour clock and is not shown itself. Message 817
  // serves the cursor label and 819 the header.
  texts[817] = "U%c %d:%02d:%02d %s";
  texts[819] = "U%d:%02d:%02d %s";
  EXPECT_EQ(vxCursorLabelText(1), "A 12:00:00 AM") << "the cursor label's noon";
  // Label and header differ between 12:00 and 13:00: the label still says AM at noon, the header
  // already PM. From 13:00 on both say PM, so the two must not be folded into one routine without
  // care.
  vxFormatClock(&time, &date, 12 * 3600000u);
  EXPECT_EQ(time, "12:00:00 PM") << "the header's noon";
  EXPECT_EQ(date, "07/06/44");
  vxFormatClock(&time, nullptr, 13 * 3600000u + 5 * 60000u + 9000u);
  EXPECT_EQ(time, "1:05:09 PM");
  vxFormatClock(&time, nullptr, 11 * 3600000u + 59 * 60000u);
  EXPECT_EQ(time, "11:59:00 AM");
  mapCursors[1].time = 13 * 3600000u;
  EXPECT_EQ(vxCursorLabelText(1), "A 1:00:00 PM");

  // Without the U the hours run to 24, the AM or PM text is dropped, and the date changes from
  // month/day/year to day.month.year.
  texts[817] = "%c %02d:%02d:%02d";
  texts[819] = "%02d:%02d:%02d";
  EXPECT_EQ(vxCursorLabelText(1), "A 13:00:00");
  vxFormatClock(&time, &date, 12 * 3600000u);
  EXPECT_EQ(time, "12:00:00");
  EXPECT_EQ(date, "06.07.44");

  // Formats whose conversions are not what the call passes are shown plain.
  for (const char* bad : {"%s %n", "%c %d %d", "%c %ld:%d:%d", "%c %*d:%d:%d", "%c %d:%d:%d %s"}) {
    texts[817] = bad;
    EXPECT_EQ(vxCursorLabelText(1), bad);
  }
  // The U is taken off before the check, which is why the text shown plain starts at the first %s.
  texts[819] = "U%s:%d:%d %s";
  vxFormatClock(&time, nullptr, 0);
  EXPECT_EQ(time, "%s:%d:%d %s");
  // With the entry gone the message lookup returns null.
  texts.erase(819);
  vxFormatClock(&time, &date, 0);
  EXPECT_EQ(time, "") << "a missing message is empty";
}

TEST_F(MapScreenTest, TheMapStepShowsThePictureWhereNothingElseIsDrawn) {
  // Two scenario units make one picture pixel, so the player at (350, 260) stands on picture pixel
  // (175, 130).
  setBriefingPicture(700, 500);
  setScenario(1400, 1000);
  placeUnit(0, 1, 0, 0, 350 * 6554, 260 * 6554);
  placeUnit(1, 1, 1, 3, 500 * 6554, 300 * 6554, 2);
  vxPlayerUnit = 0;
  Viewport* viewport = vxCreateViewport(0, 640, 480);
  ASSERT_NE(viewport, nullptr);
  vxSetMapScreen(1);
  EXPECT_TRUE(renderFrame.mapScreenOpen);
  // The first step opens the display and leaves the view at 699, the last picture column. Centring
  // needs the markers that this step creates, so a second step must follow before the view can be
  // judged.
  vxDrawMapScreen(viewport, viewport);
  EXPECT_EQ(mapScreen.mapViewReady, 0) << "the markers are made after the centring";
  EXPECT_EQ(mapScreen.mapViewX, 699);
  vxDrawMapScreen(viewport, viewport);
  EXPECT_EQ(mapScreen.mapViewReady, 1) << "centred on the player in the next step";
  const int32_t vx = mapScreen.mapViewX, vy = mapScreen.mapViewY, zoom = mapScreen.mapZoom;
  // Half the 545 x 303 window is 272 x 151, so the player's pixel lands in the middle. Both view
  // values come out negative, which leaves black padding at the left and top.
  EXPECT_EQ(vx, 175 - 272);
  EXPECT_EQ(vy, 130 - 151);
  const uint16_t* out = viewport->surface->pixels16();
  const auto rows = gridLines(87, 390, vy, 500, 1000, 1000, zoom);
  const auto columns = gridLines(40, 585, vx, 700, 1400, 1000, zoom);
  // Symbols: a box round each marker's screen position.
  std::vector<std::pair<int32_t, int32_t>> symbols;
  // The positions are read back from the markers after drawing, so the boxes lie where the step
  // put the symbols.
  for (int i : {0, 1}) symbols.emplace_back(mapMarkers[i].firstData.X, mapMarkers[i].firstData.Y);
  int shown = 0, symbolPixels = 0;
  for (int32_t y = 87; y < 390; ++y)
    for (int32_t x = 40; x < 585; ++x) {
      const uint16_t p = out[y * 640 + x];
      const bool grid = std::count(rows.begin(), rows.end(), y) || std::count(columns.begin(), columns.end(), x);
      // Grid lines are tested before the symbol boxes, so they must stay black even where a symbol
      // is near.
      if (grid) {
        ASSERT_EQ(p, 0) << x << ", " << y << " is a grid line";
        continue;
      }
      bool nearSymbol = false;
      for (const auto& [sx, sy] : symbols) nearSymbol = nearSymbol || (std::abs(x - sx) <= 16 && std::abs(y - sy) <= 16);
      if (nearSymbol) {
        symbolPixels += p != sample(vx, vy, zoom, x - 40, y - 87);
        continue;
      }
      ASSERT_EQ(p, sample(vx, vy, zoom, x - 40, y - 87)) << x << ", " << y;
      ++shown;
    }
  // The window has 545 * 303 = 165135 pixels. Two boxes of 33 x 33 and the grid lines take about
  // 3000, so the limit proves that the comparison really ran over nearly all of it.
  EXPECT_GT(shown, 150000);
  EXPECT_GT(symbolPixels, 20) << "the symbols were drawn";

  // Clearing the flag is not enough: the display is shut down by the next draw call, which must
  // come before the viewport is freed.
  vxSetMapScreen(0);
  vxDrawMapScreen(viewport, viewport);
  EXPECT_EQ(vectorDisplay->Initialised, 0) << "closing shuts the display down";
  vxFreeViewport(viewport);
}

TEST_F(MapScreenTest, RealismSwitchesHideMarkersAndASmallTargetStaysWhole) {
  setBriefingPicture(256, 256);
  setScenario(1280, 1280);
  openDisplay();
  placeUnit(0, 1, 0, 1, 100 * 6554, 100 * 6554);
  placeUnit(1, 1, 1, 1, 200 * 6554, 200 * 6554);
  vxPlayerUnit = 0;
  struct Case {
    int realismByte;
    bool playerShown, otherShown;
  };
  for (const Case c : {Case{-1, true, true}, Case{3, false, false}, Case{4, true, false}, Case{5, true, false}}) {
    // Starting from a fresh state each time keeps just one realism byte set; -1 sets none.
    engineScenario = EngineScenarioState{};
    if (c.realismByte >= 0) engineScenario.realismSettings[c.realismByte] = 1;
    vxDrawVectorMap(target, 40, 87, 585, 390, 0, 0, 0x10000);
    // X = 0 stands for a hidden marker. A shown one cannot have it here, since the window begins
    // at column 40.
    EXPECT_EQ(mapMarkers[0].firstData.X != 0, c.playerShown) << "realism byte " << c.realismByte;
    EXPECT_EQ(mapMarkers[1].firstData.X != 0, c.otherShown) << "realism byte " << c.realismByte;
  }
  // Byte 5 is still set from the last case. The enemy at 200 maps to picture column 40, hence
  // screen column 40 + 40.
  _SpottingMatrix[0][1] = 1;  // the player spots the enemy now
  vxDrawVectorMap(target, 40, 87, 585, 390, 0, 0, 0x10000);
  EXPECT_EQ(mapMarkers[1].firstData.X, 40 + 40) << "byte 5 shows the enemies the player spots";
  // The fixture does not reset this matrix, so the test puts it back for the ones that follow.
  _SpottingMatrix[0][1] = 0;

  // A 200 x 150 target: symbols and zones stop at its edge.
  engineScenario = EngineScenarioState{};
  placeUnit(2, 1, 1, 0, 900 * 6554, 700 * 6554);  // at (220, 227): off the small target
  fill(0x1234);
  // The same memory serves as a 200-pixel-wide target, so its 150 rows are the first 30000 pixels
  // and whatever lies behind them must keep the fill. The player's symbol, at (60, 107), is
  // inside.
  vxDrawVectorMap(MapTarget{200, 149, pixels.data()}, 40, 87, 585, 390, 0, 0, 0x10000);
  EXPECT_EQ(std::count(pixels.begin() + 200 * 150, pixels.end(), 0x1234), 640 * 480 - 200 * 150);
  EXPECT_LT(std::count(pixels.begin(), pixels.begin() + 200 * 150, 0x1234), 200 * 150) << "the player's symbol";
}

TEST_F(MapScreenTest, ReconReportsReadTheMarkersAndDrawInTheMapStep) {
  // The tables outlive a test, so they are built just when no earlier one has done it.
  if (!blendSplitTable) { ASSERT_TRUE(vxBuildBlendTables()); }  // the discs blend
  setBriefingPicture(545, 303);
  setScenario(1090, 606);
  placeUnit(0, 1, 0, 0, 300 * 6554, 300 * 6554);
  placeUnit(1, 1, 0, 3, 500 * 6554, 200 * 6554);
  vxPlayerUnit = 0;
  vxInstallMapScreen();
  vxInstallReconDefaults();
  vxResetReconReports();
  Viewport* viewport = vxCreateViewport(0, 640, 480);
  ASSERT_NE(viewport, nullptr);
  vxSetMapScreen(1);
  // One step opens the map, the next centres it. The report below reads the markers, so they have
  // to exist before the button is pressed.
  vxDrawMapScreen(viewport, viewport);
  vxDrawMapScreen(viewport, viewport);
  _Timing[TIM_MISSION_TIME] = 60000;
  // The slot number is noted before the click, so the checks look at the buffer that was current
  // when the report was made.
  const int ring = reconSnapshots.ring;
  EXPECT_EQ(vxMapScreenMouse(620, 145, 1), 1) << "the report button";
  EXPECT_EQ(reconSnapshots.counts[ring], 2) << "both own units reported";
  const ReconEntry& e = reconSnapshots.buffers[ring][0];
  EXPECT_EQ(e.x, mapMarkers[0].worldX + mapMarkers[0].jitterX) << "the jitter is kept in the marker";
  EXPECT_EQ(e.y, mapMarkers[0].worldY + mapMarkers[0].jitterY);

  const uint16_t* out = viewport->surface->pixels16();
  vxDrawMapScreen(viewport, viewport);
  // The frame is copied because the next step draws into the same surface. The two frames differ
  // just in the recon switch, so the pixels that changed belong to the discs.
  const std::vector<uint16_t> withDiscs(out, out + 640 * 480);
  mapScreen.mapShowRecon = 0;
  vxDrawMapScreen(viewport, viewport);
  int differ = 0;
  for (size_t i = 0; i < withDiscs.size(); ++i) differ += withDiscs[i] != out[i];
  EXPECT_GT(differ, 1000) << "the discs of the report";
  vxSetMapScreen(0);
  vxDrawMapScreen(viewport, viewport);
  vxFreeViewport(viewport);
  // The install calls filled service tables that the fixture leaves alone; they are emptied here
  // so that later tests start without them.
  reconServices = ReconServices{};
  commandServices = CommandServices{};
  mouseServices = MouseServices{};
  vxClearHostNeighbours();
}
