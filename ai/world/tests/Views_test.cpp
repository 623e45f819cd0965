/*
 * Tests the ground map renderer, its overlay and the vector display by drawing into a small 16-bit
 * bitmap held in the arena and reading pixels back. The base fixture loads demo tables, shares a
 * synthetic landscape with the global state, then sets the view parameters the renderers read from
 * `_mg`. A derived fixture points a separate vector display at the same bitmap, with a colour
 * table that lets a pixel reveal its shade and colour number. Because the code under test works on
 * globals, set-up clears or rebuilds what it needs before the init calls, and tear-down shuts the
 * modules down before freeing the memory they refer to.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "ai/core/coMyGlobals.h"
#include "ai/core/Geometry.h"
#include "ai/data/CSVTables.h"
#include "ai/data/NumberTables.h"
#include "ai/tests/DemoDataEnv.h"
#include "ai/tests/FixtureLandscape.h"
#include "ai/world/BlockMaps.h"
#include "ai/world/GroundMap.h"
#include "ai/world/VectorDisplay.h"
#include "devtools/demodata/VDColorWriter.h"

namespace {

using FL = FixtureLandscape;
using namespace gmview;

// The view's centre is pixel (160, 120), which the expected positions below are worked out from.
// The guard is 4 rows, or 1280 pixels, on either side.
constexpr int kW = 320, kH = 240, kGuard = 4;

// 16-bit pixels as 24-bit BMP rows, for looking at the views.
void saveBmp(const std::filesystem::path& file, const uint16_t* px, int w, int h) {
  // The 54 bytes are the 14-byte file header and the 40-byte info header. They start as zero, so
  // only the fields that differ from zero are put in below.
  std::vector<uint8_t> out(54, 0);
  // BMP rows are padded to a multiple of 4 bytes: 320 pixels take 960 bytes and need none, while
  // 321 pixels take 963 and are padded to 964.
  const int rowBytes = (w * 3 + 3) & ~3;
  // Writes the low n bytes of v, lowest byte first, as BMP headers require whatever the byte order
  // of the host.
  auto put = [&](int at, uint32_t v, int n) {
    for (int i = 0; i < n; ++i) out[at + i] = static_cast<uint8_t>(v >> (8 * i));
  };
  out[0] = 'B', out[1] = 'M';
  put(2, 54 + rowBytes * h, 4), put(10, 54, 4), put(14, 40, 4), put(18, w, 4), put(22, h, 4), put(26, 1, 2), put(28, 24, 2);
  // A positive height in the header means the bottom row comes first, so the rows are written in
  // reverse.
  for (int y = h - 1; y >= 0; --y) {
    for (int x = 0; x < w; ++x) {
      const uint16_t p = px[y * w + x];
      // Channels go out in the order blue, green, red. The 5 and 6 bit values are shifted to the
      // top of their bytes without filling the low bits, so full white becomes 248, 252, 248.
      out.push_back(static_cast<uint8_t>((p & 31) << 3));
      out.push_back(static_cast<uint8_t>(((p >> 5) & 63) << 2));
      out.push_back(static_cast<uint8_t>((p >> 11) << 3));
    }
    out.resize(out.size() + (rowBytes - w * 3), 0);
  }
  // An output stream does not create missing folders, so the folder has to exist before the file
  // is opened.
  std::filesystem::create_directories(file.parent_path());
  std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(out.data()), static_cast<std::streamsize>(out.size()));
}

// Owns the unit array and the bitmap block. Both come from the arena, because the tested code
// refers to such memory by 32-bit arena offsets.
struct ViewsTest : testing::Test {
  DemoDataEnv env;
  FixtureLandscape land;
  TUnit* units = nullptr;
  uint16_t* dibBlock = nullptr;  // guard rows above and below the DIB
  uint16_t* dib = nullptr;
  void SetUp() override {
    setenv("BRANNOCH_REGISTRY", (env.root / "registry.ini").c_str(), 1);
    InitAllocTracer(env.target.c_str());
    InitAngleTable();
    InitCSV();
    LoadHitTableCSV();
    // Globals outlive a single test, so they are wiped first. The wipe has to come before `share`,
    // or it would erase what `share` stores in them.
    std::memset(static_cast<void*>(_vxfObject), 0, sizeof _vxfObject);
    std::memset(static_cast<void*>(&_mg), 0, sizeof _mg);
    land.share(_mg, _vxfObject);
    for (int i = 0; i < 2048; ++i) {
      // The angle runs backwards from a full turn, so the sine table is negated: index 512 gives
      // -127 and index 1536 gives 127. The cast cuts 127.5 towards zero, which keeps the values
      // within a signed byte.
      const double a = 6.283185307179586 - i * 6.283185307179586 / 2048;
      _mg.SinTabB[i] = static_cast<int8_t>(std::sin(a) * 127.5);
      _mg.CosTabB[i] = static_cast<int8_t>(std::cos(a) * 127.5);
    }
    units = static_cast<TUnit*>(plat::arenaCalloc(sizeof(TUnit) * MAXUNIT));
    _Unit = units;
    std::memset(&_ai, 0, sizeof _ai);
    InitScanScenario();
    // 320 x 248 pixels: 4 guard rows, the 240 visible rows and 4 more guard rows. `dib` points
    // 1280 pixels into the block, so only `dibBlock` may be freed.
    dibBlock = static_cast<uint16_t*>(plat::arenaAlloc(sizeof(uint16_t) * kW * (kH + 2 * kGuard)));
    for (int i = 0; i < kW * (kH + 2 * kGuard); ++i) dibBlock[i] = 0xBEEF;
    dib = dibBlock + kW * kGuard;
    // The renderer finds its pixels through an arena offset, not a pointer. The pitch below is in
    // pixels, unlike the vector display's `RowBytes`, which is in bytes.
    MgInt(kDibPixels) = static_cast<int32_t>(plat::arenaOffset(dib));
    MgInt(kDibPitch) = kW;
    MgInt(kDibRows) = kH;
    const uint8_t shifts[6] = {3, 2, 3, 0, 5, 11};  // right b g r, left b g r: 5-6-5 pixels
    std::memcpy(&MgByte(kShiftRightB), shifts, 6);
    // These must be in place before `CalcShading`, which stores its results in a table. The 6 and
    // 26 that the shading test expects both lie between the limits 4 and 28.
    MgInt(kShadeMin) = 4, MgInt(kShadeMax) = 28, MgInt(kShadeGain) = 25, MgInt(kShadeLevel) = 16;
    // The centre is held in 1/256 cells, so 64 * 256 is the middle of the 128-cell map.
    // Multiplying by 256 again gives the 16.16 cell position that `MapToScreen` takes.
    MgInt(kCentreX) = MgInt(kCentreY) = 64 * 256;
    InitRenderGroundMap();
    CalcShading();
    // Four overlay pixels to a cell in each direction: cell (x, y) has its corner at overlay pixel
    // (4x, 4y), the position used throughout the overlay tests.
    InitMapOverlay(&MapOverlay, 4 * FL::kSize, 4 * FL::kSize);
  }
  void TearDown() override {
    ShutDownMapOverlay(&MapOverlay);
    ShutDownRenderGroundMap();
    // Display objects keep pointers to unit positions, so the display is shut down before the
    // units are freed.
    ShutDownVectorDisplay(AIDisplay());
    ShutDownScanScenario();
    // Cleared before the memory goes, so the global does not point at a freed block.
    _Unit = nullptr;
    plat::arenaFree(units);
    plat::arenaFree(dibBlock);
    ShutDownCSV();
    unsetenv("BRANNOCH_REGISTRY");
  }
  // There is no range check: x must lie in 0..319 and y in 0..239, or the value comes from another
  // row or from outside the view.
  uint16_t pixel(int x, int y) const { return dib[y * kW + x]; }
  // Compares both guard bands in one pass. It notices writes above or below the bitmap only; a
  // write past the end of a row inside the view lands in the next row and has to be caught by a
  // pixel check.
  bool guardsIntact() const {
    for (int i = 0; i < kW * kGuard; ++i)
      if (dibBlock[i] != 0xBEEF || dib[kW * kH + i] != 0xBEEF) return false;
    return true;
  }
  int shade(int x, int y) const { return ShadingData()[y * FL::kSize + x]; }
};

TEST_F(ViewsTest, ShadingFollowsHeightDifferences) {
  EXPECT_EQ(shade(5, 5), 16);                    // level ground: the level shade
  EXPECT_EQ(shade(FL::kRidgeX - 1, 60), 6);      // the ridge rises by 10 levels: 16 - 10
  EXPECT_EQ(shade(FL::kRidgeX, 60), 6);
  EXPECT_EQ(shade(FL::kRidgeX + 5, 60), 16);
  EXPECT_EQ(shade(FL::kSize - 1, 60), shade(FL::kSize - 2, 60));  // the last cell repeats
  // Reversing the gain mirrors the shades about level 16, so 6 becomes 26. The table keeps its old
  // values until `CalcShading` runs again.
  MgInt(kShadeGain) = -25;
  CalcShading();
  EXPECT_EQ(shade(FL::kRidgeX - 1, 60), 26);     // 16 + 10
  EXPECT_EQ(shade(FL::kRidgeX + 1, 60), 26);
}

TEST_F(ViewsTest, GroundMapAtEveryZoom) {
  const auto dir = std::filesystem::path(plat::programDir()) / "groundmap";
  for (int zoom = 0; zoom <= 5; ++zoom) {
    MgInt(kZoom) = zoom;
    RenderGroundMap(kW, kH);
    const int p = 1 << zoom;
    EXPECT_EQ(MgInt(kPixelsPerCell), p);
    int px, py;
    MapToScreen(MgInt(kCentreX) * 256, MgInt(kCentreY) * 256, &px, &py);
    // The ground is drawn from a whole cell, so the centre can land a little beyond the middle
    // pixel; the offset is that remainder. At zoom 4 it is 8 rows, which puts the centre at row
    // 128.
    EXPECT_EQ(px, kW / 2 + MgInt(kOffsetX)) << zoom;
    EXPECT_EQ(py, kH / 2 + MgInt(kOffsetY)) << zoom;
    float mx, my;
    // The reverse mapping takes the plain middle of the view and leaves the offset out. 64 has an
    // exact float value, so comparing for equality is sound here.
    ScreenToMap(kW / 2, kH / 2, &mx, &my);
    EXPECT_EQ(mx, 64.0f);
    EXPECT_EQ(my, 64.0f);
    saveBmp(dir / ("zoom" + std::to_string(zoom) + ".bmp"), dib, kW, kH);
    EXPECT_TRUE(guardsIntact()) << zoom;
  }
  // More than the header must have been written. `file_size` throws if the file is missing, which
  // also fails the test.
  EXPECT_TRUE(std::filesystem::file_size(dir / "zoom5.bmp") > 54u);
}

TEST_F(ViewsTest, WholeMapAtZoomZero) {
  MgInt(kZoom) = 0;
  RenderGroundMap(kW, kH);
  // The map's 128 cells start at 160 - 64 and 120 - 64; the rest is cleared.
  const uint8_t* grass = static_cast<const uint8_t*>(plat::arenaPointer(land.tiles[FL::kGrass].quarter));
  // Column 95 is the last one left of the map, and 96 + 128 below is the first one right of it, so
  // the two checks pin both edges.
  EXPECT_EQ(pixel(95, 100), 0);
  EXPECT_EQ(pixel(96 + 5, 56 + 5), GroundColour(16, grass[0]));
  EXPECT_EQ(pixel(96 + 127, 56 + 127), GroundColour(shade(127, 127), grass[0]));
  EXPECT_EQ(pixel(96 + 128, 56 + 5), 0);
  EXPECT_EQ(MgInt(kOffsetX), 0);
  const uint8_t* road = static_cast<const uint8_t*>(plat::arenaPointer(land.tiles[FL::kRoad].quarter));
  EXPECT_EQ(pixel(96 + 30, 56 + FL::kRoadRow), GroundColour(16, road[0]));
  // Guards the road check above: with equal colours it would pass even if the road were drawn as
  // grass.
  EXPECT_NE(GroundColour(16, road[0]), GroundColour(16, grass[0]));
}

TEST_F(ViewsTest, TexelRowsRunRightToLeft) {
  // P = 16: cell 54 starts at pixel 0, cell 56 at row 0 (8 of its rows above the view).
  MgInt(kZoom) = 4;
  RenderGroundMap(kW, kH);
  // 64 * 16 - 160 = 864 = 54 * 16 + 0 and 64 * 16 - 120 = 904 = 56 * 16 + 8, so the first column
  // is 54, the first row is 56 and the offsets are 0 and 8.
  EXPECT_EQ(MgInt(kOffsetX), 864 & 15);
  EXPECT_EQ(MgInt(kOffsetY), 904 & 15);
  const uint8_t* grass = static_cast<const uint8_t*>(plat::arenaPointer(land.tiles[FL::kGrass].quarter));
  // The cell compared is (55, 57), whose pixels start at (16, 16). Texel 0 of a row lands at x =
  // 31 and texel 15 at x = 16.
  for (int j = 0; j < 16; ++j)
    for (int i = 0; i < 16; ++i)
      ASSERT_EQ(pixel(16 + 15 - i, 16 + j), GroundColour(16, grass[j * 16 + i])) << i << "," << j;
  // P = 32: four quarter textures, each laid the same way.
  MgInt(kZoom) = 5;
  RenderGroundMap(kW, kH);
  // Whole-number division gives first column 1888 / 32 = 59 and first row 1928 / 32 = 60, so cell
  // (61, 63) starts at pixel (64, 96).
  const int firstCol = (32 * 64 - 160) / 32, firstRow = (32 * 64 - 120) / 32;
  const int left = (61 - firstCol) * 32, top = (63 - firstRow) * 32;  // cell (61, 63)
  // `q` is the upper or lower half and `pc` the left or right one. The quarters stand in normal
  // order; only the texels inside them are mirrored.
  for (int q = 0; q < 2; ++q)
    for (int pc = 0; pc < 2; ++pc) {
      const uint8_t* quarter = static_cast<const uint8_t*>(plat::arenaPointer(land.tiles[FL::kGrass].half[q * 2 + pc]));
      // The steps of 5 and 3 thin out the comparison yet still reach both 0 and 15, the edges
      // where a misplaced quarter would show.
      for (int j = 0; j < 16; j += 5)
        for (int i = 0; i < 16; i += 3)
          ASSERT_EQ(pixel(left + 16 * pc + 15 - i, top + 16 * q + j), GroundColour(16, quarter[j * 16 + i])) << q << pc;
    }
}

TEST_F(ViewsTest, ShadeRampAndTints) {
  // The third argument counts sixteenths of the way from the first shade to the second, and the
  // result carries the shade above 8 zero bits. From 0 to 16, 8 sixteenths give shade 8.
  EXPECT_EQ(ShadeRamp(16, 16, 7), 16 << 8);
  EXPECT_EQ(ShadeRamp(0, 16, 8), 8 << 8);
  EXPECT_EQ(ShadeRamp(16, 0, 4), 12 << 8);
  EXPECT_EQ(ShadeRamp(31, 0, 15), 1 << 8);  // 1.94 keeps its whole part
  MgInt(kZoom) = 2;
  MgByte(kTintMode) = 1;
  RenderGroundMap(kW, kH);
  // Cell (64, 64) lies at the view's centre; its tint bits 0-1 are (64 / 32) & 3 = 2.
  int px, py;
  MapToScreen(64 << 16, 64 << 16, &px, &py);
  // Cells are 4 pixels wide at zoom 2 and both offsets are 0, so one pixel in from the centre is
  // inside cell (64, 64). The expected shade is 16 + 8 = 24.
  EXPECT_EQ(pixel(kW / 2 + 1, kH / 2 + 1), GroundColour(16 + 4 * 2, 1));
}

TEST_F(ViewsTest, OverlayPixelsLieInTiles) {
  // Pixels are stored in 4 x 4 tiles of 16. (5, 6) is in tile (1, 1): a tile row is 4 * Width
  // pixels, one tile further is 16, and inside it 2 * 4 + 1 = 9.
  EXPECT_EQ(OverlayIndex(&MapOverlay, 5, 6), 4 * MapOverlay.Width + 16 + 9);
  SetMapOverlayCell(&MapOverlay, 5, 6, 7);
  EXPECT_EQ(MapOverlay.Pixels[4 * MapOverlay.Width + 16 + 9], 7);
  SetMapOverlayCell(&MapOverlay, -1, 6, 7);  // marks outside the overlay are dropped
  SetMapOverlayCell(&MapOverlay, MapOverlay.Width, 6, 7);
  // The counts equal |dx| + |dy|, since a line moves along one axis at a time: 5 across and 5 down
  // mark 10 pixels. The start is not marked but the end is, so the line from -100 to 5 marks
  // columns 0 to 5, six pixels.
  struct Line {
    int x0, y0, x1, y1, pixels;
  } lines[] = {{10, 10, 20, 10, 10}, {10, 10, 10, 3, 7}, {30, 30, 35, 35, 10}, {40, 40, 40, 40, 0}, {-100, 5, 5, 5, 6}};
  for (const auto& l : lines) {
    // Cleared for each line, or pixels of the earlier lines would be counted again.
    std::memset(MapOverlay.Pixels, 0, static_cast<size_t>(MapOverlay.Width) * MapOverlay.Height);
    DrawMapOverlayLine(&MapOverlay, l.x0, l.y0, l.x1, l.y1, 3);
    int n = 0;
    for (int i = 0; i < MapOverlay.Width * MapOverlay.Height; ++i) n += MapOverlay.Pixels[i] == 3;
    EXPECT_EQ(n, l.pixels) << l.x0 << "," << l.y0 << " - " << l.x1 << "," << l.y1;
  }
}

TEST_F(ViewsTest, OverlayLayers) {
  TUnit& u = _Unit[0];
  u.Type = &_UnitCSV[0][UnitNameToCSVIndex("PzIVH", 0)];
  u.State = 1;
  u.CrewIndex = -1;
  // The cost and slope layers are worked out for one chosen unit; index 0 selects `u`, whose own
  // costs and climb limit serve as the reference below.
  MgInt(kDebugUnit) = 0;
  // A wreck on a grass cell costs 251, the lowest blocked cost the map can give.
  _Unit[1].State = 3;
  GlobalMap10.MovingObj[40 * FL::kSize + 40] = static_cast<uint8_t>(1 | (1 << 2));
  struct Known {
    int x, y, cost;
    bool marked;
  } known[] = {{40, 40, 251, true}, {27, 27, 252, true}, {FL::kRidgeX + 1, 60, 253, true},
               {12, 102, 254, true}, {5, 5, 256 / 8, false}};
  // Confirms the landscape's costs first, so a later mismatch points at the overlay and not at the
  // cost function.
  for (const auto& k : known) ASSERT_EQ(GetCellMoveCost(&u, k.x, k.y), k.cost) << k.x << "," << k.y;
  RefreshMapOverlay(3);
  for (const auto& k : known)
    EXPECT_EQ(MapOverlay.Pixels[OverlayIndex(&MapOverlay, 4 * k.x, 4 * k.y)] == 1, k.marked) << k.x << "," << k.y;
  int marked = 0;
  for (int y = 0; y < FL::kSize; ++y)
    for (int x = 0; x < FL::kSize; ++x) {
      // Costs from 250 up count as blocked. Only the corner pixel of a cell's 4 x 4 block may
      // carry the mark, which is why an inner pixel is checked too.
      const bool blocked = GetCellMoveCost(&u, x, y) >= 250;
      const uint8_t corner = MapOverlay.Pixels[OverlayIndex(&MapOverlay, 4 * x, 4 * y)];
      const uint8_t inner = MapOverlay.Pixels[OverlayIndex(&MapOverlay, 4 * x + 1, 4 * y + 1)];
      ASSERT_EQ(corner == 1, blocked) << x << "," << y;
      ASSERT_EQ(inner, 0);
      marked += blocked;
    }
  // Keeps the comparison above from passing on a map with hardly any blocked cells.
  EXPECT_GT(marked, 16);
  // Layer 1: spotting values of objects; layer 6: coarse flags only.
  ClearMapOverlay(&MapOverlay);
  RefreshMapOverlay(1);
  // The object's value 100 gives 12 after the shift, and 12 + 15 = 27.
  EXPECT_EQ(MapOverlay.Pixels[OverlayIndex(&MapOverlay, 4 * 27, 4 * 27)], (100 >> 3) + 15);
  EXPECT_EQ(MapOverlay.Pixels[OverlayIndex(&MapOverlay, 4 * 5, 4 * 5)], 0);
  ClearMapOverlay(&MapOverlay);
  RefreshMapOverlay(6);
  EXPECT_EQ(MapOverlay.Pixels[OverlayIndex(&MapOverlay, 32 * 1, 32 * 12)], 1);  // the pond group (8..15, 96..103) is rough
  EXPECT_EQ(MapOverlay.Pixels[OverlayIndex(&MapOverlay, 32 * 1 + 1, 32 * 12 + 1)], 1);
  // A group is 8 cells, or 32 overlay pixels, wide. Offsets 0 and 1 are set and 2 is clear, so the
  // mark stays small in the group's corner.
  EXPECT_EQ(MapOverlay.Pixels[OverlayIndex(&MapOverlay, 32 * 1 + 2, 32 * 12 + 2)], 0);
  // Layer 4: smoke counters.
  ClearMapOverlay(&MapOverlay);
  uint32_t* smoke = _mg.lpSmokeMap;
  smoke[10 * FL::kSize + 10] = 0x80000000u | 0xF | (0x3 << 4);  // 15 + 3, capped at 15
  RefreshMapOverlay(4);
  // The capped sum 15 gives 3 after the shift, so the expected value is 3 * 3 + 19 = 28.
  EXPECT_EQ(MapOverlay.Pixels[OverlayIndex(&MapOverlay, 40, 40)], (15 >> 2) * 3 + 19);
  EXPECT_EQ(MapOverlay.Pixels[OverlayIndex(&MapOverlay, 44, 40)], 0);
  // Layer 5: cells too steep for the unit. A cover reservation in the cell's
  // top bits is no slope.
  ASSERT_NE(GlobalMap10.Slope, nullptr);
  // The slope uses the low 6 bits. Read as a whole byte, 0xC0 would add 192 and turn this level
  // cell into one far too steep, so the layer has to mask the top bits.
  GlobalMap10.Slope[5 * FL::kSize + 5] |= 0xC0;
  GlobalMap10.Slope[6 * FL::kSize + 5] |= 0x80;
  ClearMapOverlay(&MapOverlay);
  RefreshMapOverlay(5);
  int steep = 0;
  for (int y = 0; y < FL::kSize; ++y)
    for (int x = 0; x < FL::kSize; ++x) {
      const bool tooSteep = (GlobalMap10.Slope[y * FL::kSize + x] & 0x3F) > u.Type->Climb;
      ASSERT_EQ(MapOverlay.Pixels[OverlayIndex(&MapOverlay, 4 * x, 4 * y)] == 30, tooSteep) << x << "," << y;
      steep += tooSteep;
    }
  EXPECT_GT(steep, 0) << "the ridge";
  EXPECT_EQ(MapOverlay.Pixels[OverlayIndex(&MapOverlay, 4 * 5, 4 * 5)], 0);
}

TEST_F(ViewsTest, OverlayOnTheGroundMapLiesOneRowLower) {
  const std::string bmp = (env.target / "DATA" / "VDColorP.bmp").string();
  ASSERT_TRUE(WriteVDColorPalette(bmp));
  VECTORDISPLAY* vd = AIDisplay();
  // The right shifts cut 8-bit channels to 5, 6 and 5 bits and the left shifts place them in the
  // pixel; a right shift of 8 leaves nothing of the fourth channel. `InitVDColorPal` builds its
  // table with them, so they are set before it.
  vd->RightShift[0] = 3, vd->RightShift[1] = 2, vd->RightShift[2] = 3, vd->RightShift[3] = 8;
  vd->LeftShift[0] = 11, vd->LeftShift[1] = 5, vd->LeftShift[2] = 0;
  InitVDColorPal(vd, "VDColorP.bmp");
  // The table is indexed by shade * 32 + colour, so this is colour 1 at the brightest shade, 31.
  EXPECT_EQ(vd->Colour[31 * 32 + 1], 0xFFFF);  // white
  EXPECT_EQ(vd->Colour[31 * 32 + 0], 0);
  MgInt(kZoom) = 4;
  MgByte(kOverlayLayer) = 1;
  SetMapOverlayCell(&MapOverlay, 4 * 55, 4 * 57, 1);  // cell (55, 57) lies at pixel (16, 16)
  RenderGroundMap(kW, kH);
  const uint8_t* grass = static_cast<const uint8_t*>(plat::arenaPointer(land.tiles[FL::kGrass].quarter));
  // At 16 pixels per cell an overlay pixel covers 4 x 4 screen pixels. Only two of its four rows
  // are painted, so the ground stays visible between them.
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(pixel(16 + i, 16 + 1), 0xFFFF) << i;  // rows 0 and 2 of the 4 x 4 block, one row lower
    EXPECT_EQ(pixel(16 + i, 16 + 3), 0xFFFF) << i;
    EXPECT_EQ(pixel(16 + i, 16 + 2), GroundColour(16, grass[2 * 16 + 15 - i])) << i;
  }
  EXPECT_EQ(pixel(16, 16), GroundColour(16, grass[15]));
  // The first pixel right of the mark shows ground again: 4 pixels into the cell is texel 15 - 4 =
  // 11 of row 1.
  EXPECT_EQ(pixel(20, 17), GroundColour(16, grass[16 + 11]));
}

TEST_F(ViewsTest, DibRowTableFollowsTheDib) {
  MgInt(kZoom) = 0;
  RenderGroundMap(kW, kH);
  // The first render has already worked with 240 rows; a row table kept from then would let the
  // second one draw below row 119.
  MgInt(kDibRows) = kH / 2;  // the viewer shrinks its DIB
  for (int i = 0; i < kW * (kH + kGuard); ++i) dib[i] = 0xBEEF;
  RenderGroundMap(kW, kH);
  // Column 100 and rows 119 and 120 all lie within the area the map covers at zoom 0, so row 120
  // stays untouched only if the new row count is obeyed.
  EXPECT_EQ(dib[(kH / 2) * kW + 100], 0xBEEF);  // nothing below the DIB's rows
  EXPECT_NE(dib[(kH / 2 - 1) * kW + 100], 0xBEEF);
  MgInt(kZoom) = 9;  // an unknown zoom keeps the pixels per cell
  MgInt(kPixelsPerCell) = 0;
  RenderGroundMap(kW, kH);
  EXPECT_EQ(MgInt(kPixelsPerCell), 1);
  float mx = 0;
  // A zero scale must not lead to a division by zero, and a caller that wants only x may pass null
  // for y.
  MgInt(kPixelsPerCell) = 0;
  ScreenToMap(0, 0, &mx, nullptr);
  EXPECT_TRUE(std::isfinite(mx));
}

// ---------------------------------------------------------------- vector display

struct DisplayTest : ViewsTest {
  VECTORDISPLAY* vd = nullptr;
  void SetUp() override {
    ViewsTest::SetUp();
    vd = static_cast<VECTORDISPLAY*>(plat::arenaCalloc(sizeof(VECTORDISPLAY)));
    vd->FrameBuffer = reinterpret_cast<uint8_t*>(dib);
    vd->RowBytes = kW * 2;
    vd->BitsPerPixel = 16;
    // Clip limits are inclusive, hence 319 and 239.
    vd->ClipLeft = 0, vd->ClipTop = 0, vd->ClipRight = kW - 1, vd->ClipBottom = kH - 1;
    // A pixel's high byte is the shade and its low byte the colour, so colour 5 at shade 31 reads
    // as 7941. The largest entry, 7967, can't be mistaken for the guard value.
    for (int s = 0; s < 32; ++s)
      for (int c = 0; c < 32; ++c) vd->Colour[s * 32 + c] = (s << 8) | c;
    for (int i = 0; i < kW * kH; ++i) dib[i] = 0;
  }
  void TearDown() override {
    // The display goes first, because the base tear-down frees the bitmap that it draws into.
    ShutDownVectorDisplay(vd);
    plat::arenaFree(vd);
    ViewsTest::TearDown();
  }
  // Counts pixels that differ from the cleared background; shade 0 of colour 0 is also 0 and does
  // not count.
  int painted() const {
    int n = 0;
    for (int i = 0; i < kW * kH; ++i) n += dib[i] != 0;
    return n;
  }
};

TEST_F(DisplayTest, PoolHandsOutNumbersInOrder) {
  InitVectorDisplay(vd, 5);
  VDPOSITION pos{};
  auto* where = static_cast<VDPOSITION*>(plat::arenaCalloc(sizeof(VDPOSITION)));
  // Numbers start at 1 because 0 is the answer for a refused object, as the next call on the full
  // pool shows.
  for (int i = 1; i <= 5; ++i) EXPECT_EQ(CreateVDObject(vd, 1, where, -1, 1, 2, 3, 0, 0), i);
  EXPECT_EQ(CreateVDObject(vd, 1, where, -1, 1, 2, 3, 0, 0), 0);
  DestroyVDObject(vd, 3);
  EXPECT_EQ(CreateVDObject(vd, 1, where, -1, 1, 2, 3, 0, 0), 3);
  const uint16_t* used = vd->UsedVdObject;
  int order[6], n = 0;
  // Entry 0 of the list is the head, entry n names the object after n, and 0xFFFF ends it. Here
  // the walk gives 1, 2, 4, 5, 3. The limit on n protects `order` if the list should ever loop.
  for (int at = used[0]; at != 0xFFFF && n < 6; at = used[at]) order[n++] = at;
  ASSERT_EQ(n, 5);
  EXPECT_EQ(order[4], 3);  // appended at the end: drawn last
  DestroyVDObject(vd, 3);  // the last one: its predecessor becomes last
  EXPECT_EQ(vd->LastObject, 5);
  EXPECT_EQ(CreateVDObject(vd, 2, where, -1, 1, 2, 3, 0, 0), 3);
  EXPECT_EQ(used[5], 3);
  DestroyVDObject(vd, 42);
  EXPECT_NE(env.log().find("Object not found"), std::string::npos);
  InitVectorDisplay(vd, 9);
  EXPECT_NE(env.log().find("VectorDisplay already Initialized"), std::string::npos);
  // Frees a place in the full pool, so that the refusals below can come only from the shape
  // number.
  DestroyVDObject(vd, 1);
  EXPECT_EQ(CreateVDObject(vd, 9, where, -1, 1, 2, 3, 0, 0), 0);  // shapes outside 0..8 are refused
  EXPECT_EQ(CreateVDObject(vd, -1, where, -1, 1, 2, 3, 0, 0), 0);
  EXPECT_EQ(vd->vdObject.get()[2].ScaleX, 256);
  (void)pos;
  plat::arenaFree(where);
  ShutDownVectorDisplay(vd);
  EXPECT_EQ(vd->Initialised, 0);
  EXPECT_EQ(vd->vdObject.get(), nullptr);
}

TEST_F(DisplayTest, Lines) {
  _vdColor = 5;
  DrawLine16(vd, 10, 10, 10, 10);
  EXPECT_EQ(painted(), 1);
  EXPECT_EQ(pixel(10, 10), (31 << 8) | 5);
  DrawLine16(vd, 20, 20, 30, 23);
  // Both ends are drawn: 10 steps across make 11 pixels, on top of the single pixel from before.
  EXPECT_EQ(painted(), 1 + 11);
  EXPECT_EQ(pixel(30, 23), (31 << 8) | 5);
  // Anti-aliased: a horizontal line ends in the line's colour; slope 1/3 ends in colour 1.
  DrawAALine16(vd, 40, 40, 50, 40);
  EXPECT_EQ(pixel(50, 40), (31 << 8) | 5);
  EXPECT_EQ(pixel(45, 40), (31 << 8) | 5);
  DrawAALine16(vd, 60, 60, 69, 63);
  EXPECT_EQ(pixel(60, 60), (31 << 8) | 1);
  EXPECT_EQ(pixel(69, 63), (31 << 8) | 1);
  int blended = 0;
  // Looks between the end points, which have their own colour, for pixels of colour 5 at a reduced
  // shade. Row 64 is included because blending may touch the row beside the line.
  for (int x = 61; x < 69; ++x)
    for (int y = 60; y <= 64; ++y) blended += (pixel(x, y) & 0xFF) == 5 && (pixel(x, y) >> 8) < 31;
  EXPECT_GT(blended, 0);
  // A steep line's neighbour pixels stay inside the display at its right edge.
  DrawAALine16(vd, kW - 1, 100, kW - 2, 150);
  EXPECT_TRUE(guardsIntact());
}

TEST_F(DisplayTest, LinesFromFarOutsideStayInside) {
  _vdColor = 7;
  vd->ClipTop = 10, vd->ClipBottom = kH - 11;  // rows outside the clip act as guards too
  // The second line spans 4,000,000,000 rows, more than a 32-bit signed integer holds, so clipping
  // needs wider arithmetic. The third lies at row 5, wholly above the clip area.
  struct Case {
    int x0, y0, x1, y1;
  } cases[] = {{-100000, -50000, 100000, 60000}, {160, -2000000000, 161, 2000000000}, {-5, 5, 400, 5},
               {-7000, 239, 7000, 0},            {319, 0, 0, 239}};
  for (const auto& c : cases) {
    DrawLine16(vd, c.x0, c.y0, c.x1, c.y1);
    DrawAALine16(vd, c.x0, c.y0, c.x1, c.y1);
  }
  EXPECT_TRUE(guardsIntact());
  // Rows 9 and 230 border the clip area 10..229 directly, so being off by one row would show
  // there.
  for (int y : {0, 9, kH - 10, kH - 1})
    for (int x = 0; x < kW; ++x) ASSERT_EQ(pixel(x, y), 0) << x << "," << y;
  EXPECT_GT(painted(), 300);
  // 32-bit pixels over the same memory: rows of 640 bytes hold 160 pixels.
  vd->BitsPerPixel = 32;
  vd->ClipRight = kW / 2 - 1;
  DrawLine32(vd, -100, 50, 1000, 50);
  DrawAALine32(vd, -100, 60, 1000, 61);
  EXPECT_TRUE(guardsIntact());
  EXPECT_EQ(reinterpret_cast<const uint32_t*>(dib + 50 * kW)[159], static_cast<uint32_t>((31 << 8) | 7));
}

TEST_F(DisplayTest, ClippingCases) {
  // Left, top, right and bottom, all inclusive. The result is 0 for a line outside, 1 for one left
  // as it was and 2 for one that was shortened.
  const int rect[4] = {0, 0, 99, 49};
  struct Case {
    int x0, y0, x1, y1, result, cx0, cy0, cx1, cy1;
  } cases[] = {
      {10, 10, 20, 20, 1, 10, 10, 20, 20},   {-10, -10, -1, 60, 0, 0, 0, 0, 0},  {-10, 10, 50, 10, 2, 0, 10, 50, 10},
      {50, -20, 50, 80, 2, 50, 0, 50, 49},   {120, 10, 130, 40, 0, 0, 0, 0, 0},   {-50, 0, 150, 50, 2, 0, 12, 99, 37},
  };
  for (const auto& c : cases) {
    int x0 = c.x0, y0 = c.y0, x1 = c.x1, y1 = c.y1;
    EXPECT_EQ(ClipLineToRect(&x0, &y0, &x1, &y1, rect), c.result) << c.x0 << "," << c.y0;
    // A rejected line has no meaningful end points, so they are compared only for the other
    // results.
    if (c.result) {
      EXPECT_EQ(x0, c.cx0);
      EXPECT_EQ(y0, c.cy0);
      EXPECT_EQ(x1, c.cx1);
      EXPECT_EQ(y1, c.cy1);
    }
  }
}

TEST_F(DisplayTest, SymbolShapes) {
  InitVDSymbolShapes(vd);
  const int points[8] = {14, 12, 8, 20, 12, 8, 16, 20}, segments[8] = {14, 12, 6, 20, 9, 7, 13, 19};
  // The starts are not plain running sums of the counts: shape 2 has 8 points from 26, yet shape 3
  // starts at 38, and shape 1 has 12 segments from 14, yet shape 2 starts at 34.
  const int firstPoint[8] = {0, 14, 26, 38, 58, 70, 78, 94}, firstSegment[8] = {0, 14, 34, 40, 60, 69, 76, 89};
  for (int k = 0; k < 8; ++k) {
    EXPECT_EQ(vd->Shape[k].PointCount, points[k]) << k;
    EXPECT_EQ(vd->Shape[k].SegmentCount, segments[k]) << k;
    EXPECT_EQ(vd->Shape[k].FirstPoint, firstPoint[k]) << k;
    EXPECT_EQ(vd->Shape[k].FirstSegment, firstSegment[k]) << k;
    for (int s = 0; s < segments[k]; ++s) {
      // A and B index the shared point table directly and are not relative to the shape's first
      // point.
      const VDSEGMENT& seg = vd->Segment[firstSegment[k] + s];
      EXPECT_GE(seg.A, firstPoint[k]);
      EXPECT_LT(seg.B, firstPoint[k] + points[k]);
    }
  }
  EXPECT_EQ(vd->Point[0].X, -192);
  EXPECT_EQ(vd->Point[7].Y, -1920);
  EXPECT_EQ(vd->Point[26 + 4].X, -960);
  EXPECT_EQ(vd->Segment[34 + 5].A, 26 + 7);
  EXPECT_EQ(vd->Segment[34 + 5].B, 26 + 4);
}

TEST_F(DisplayTest, ScreenModeSymbolsAndTheMouse) {
  InitVectorDisplay(vd, 8);
  InitVDSymbolShapes(vd);
  auto* where = static_cast<VDPOSITION*>(plat::arenaCalloc(sizeof(VDPOSITION) * 2));
  where[0].X = 100, where[0].Y = 100;
  where[1].X = 250, where[1].Y = 120;  // straddles nothing; far from the mouse
  const int box = CreateVDObject(vd, 2, &where[0], -1, 3, 4, 6, 9, 2);
  const int other = CreateVDObject(vd, 1, &where[1], -1, 3, 4, 6, 9, 3);
  vd->TestX = 100, vd->TestY = 100;
  RenderVectorDisplay(vd);
  VDOBJECT* o = vd->vdObject;
  EXPECT_EQ(o[box].State & 1, 1);          // the mouse lies inside the outer square
  EXPECT_EQ(where[0].Flags & 1, 1);
  EXPECT_EQ(o[other].State & 1, 0);
  EXPECT_EQ(where[1].Flags & 1, 0);
  EXPECT_EQ(pixel(100 + 7, 100) & 0xFF, 3);  // state 0 drew in colour 0; the frame is 7 pixels out
  // The first pass drew the box before its hit was recorded, so the new colour appears only in the
  // second.
  RenderVectorDisplay(vd);
  EXPECT_EQ(pixel(100 + 7, 100) & 0xFF, 4);  // state 1: colour 1
  vd->TestX = 100 + 5, vd->TestY = 100;   // between the cross and the frame: still inside the frame
  RenderVectorDisplay(vd);
  EXPECT_EQ(o[box].State & 1, 1);
  vd->TestX = 300;
  RenderVectorDisplay(vd);
  EXPECT_EQ(o[box].State & 1, 0);
  // An object wholly outside is skipped; one across the edge is clipped.
  where[1].X = -500;
  where[0].X = 2;
  // Objects read their position through the pointer on each render, so moving `where` is enough.
  // The box's frame now begins at 2 - 7 = -5 and crosses the left edge.
  for (int i = 0; i < kW * kH; ++i) dib[i] = 0;
  RenderVectorDisplay(vd);
  EXPECT_GT(painted(), 0);
  EXPECT_TRUE(guardsIntact());
  plat::arenaFree(where);
}

TEST_F(DisplayTest, MissingColourFileGivesGrey) {
  // Without shifts the three channels share the low byte. Equal grey channels then still read as
  // 255 for white and 0 for black.
  vd->RightShift[0] = vd->RightShift[1] = vd->RightShift[2] = 0;
  vd->RightShift[3] = 8;  // no alpha bits
  InitVDColorPal(vd, "NoSuchColours.bmp");
  EXPECT_NE(env.log().find("NoSuchColours.bmp not usable: grey colours"), std::string::npos);
  const int32_t white = vd->Colour[31 * 32 + 31];
  EXPECT_EQ(white & 0xFF, 255);
  EXPECT_EQ(vd->Colour[31 * 32 + 0] & 0xFF, 0);
}

TEST_F(DisplayTest, AIDisplayDrawsEveryActiveUnitAndPicksOne) {
  const std::string bmp = (env.target / "DATA" / "VDColorP.bmp").string();
  ASSERT_TRUE(WriteVDColorPalette(bmp));
  VECTORDISPLAY* ai = AIDisplay();
  // Copies left, top, right and bottom in one go, which relies on the four 32-bit fields lying
  // next to each other in that order.
  std::memcpy(&ai->ClipLeft, &vd->ClipLeft, 4 * sizeof(int32_t));
  ai->FrameBuffer = reinterpret_cast<uint8_t*>(dib);
  ai->RowBytes = kW * 2;
  ai->BitsPerPixel = 16;
  ai->RightShift[0] = 3, ai->RightShift[1] = 2, ai->RightShift[2] = 3, ai->RightShift[3] = 8;
  ai->LeftShift[0] = 11, ai->LeftShift[1] = 5;
  InitVectorDisplay(ai, 512);
  InitVDSymbolShapes(ai);
  InitVDColorPal(ai, "VDColorP.bmp");
  ai->MapMode = 1;
  MgInt(kZoom) = 3;
  MgInt(kPixelsPerCell) = 8;
  MgInt(kViewWidth) = kW, MgInt(kViewHeight) = kH;
  MgInt(0x3204) = 1280;  // base scale 1280 x 3.2 / (32 / 8) = 1024
  const int cells[3][2] = {{60, 60}, {70, 62}, {55, 70}};
  for (int i = 0; i < 3; ++i) {
    TUnit& u = _Unit[i];
    u.Type = &_UnitCSV[0][UnitNameToCSVIndex("StuGIIIG", 0)];
    u.State = 1;
    // Adding 0x8000, half a cell in 16.16, puts the unit in the middle of its cell.
    u.PosX = (cells[i][0] << 16) + 0x8000;
    u.PosY = (cells[i][1] << 16) + 0x8000;
    u.Link50Unit = i;
    u.Link50Dist = 0x30000;
    CreateUnitSymbols(&u);
    EXPECT_GT(u.VDHullObject, 0) << i;
  }
  int px, py;
  // Unit 1 stands at pixel (212, 108) and unit 0 at (132, 92), far enough apart for the mouse to
  // touch only one symbol.
  MapToScreen(_Unit[1].PosX, _Unit[1].PosY, &px, &py);
  ai->TestX = px, ai->TestY = py;
  RenderVectorDisplay(ai);
  for (int i = 0; i < 3; ++i) {
    int sx, sy, near = 0;
    MapToScreen(_Unit[i].PosX, _Unit[i].PosY, &sx, &sy);
    for (int y = sy - 16; y <= sy + 16; ++y)
      for (int x = sx - 16; x <= sx + 16; ++x) near += (x >= 0 && y >= 0 && x < kW && y < kH && pixel(x, y) != 0);
    EXPECT_GT(near, 20) << i;
  }
  // The pick is kept as a 32-bit arena pointer to the position the symbol was created with, so it
  // is compared with the address of `PosX`.
  const void* picked = reinterpret_cast<const Ptr32<void>*>(&MgByte(0x324C))->get();
  EXPECT_EQ(picked, static_cast<const void*>(&_Unit[1].PosX));
  const VDOBJECT* objects = ai->vdObject;
  EXPECT_EQ(objects[_Unit[1].VDHullObject].State & 1, 1);
  EXPECT_EQ(objects[_Unit[0].VDHullObject].State & 1, 0);
  EXPECT_TRUE(guardsIntact());
}

}  // namespace

namespace {

// The AI display's diagnostic layers: area boxes, gun-slot lines and the
// arrows between units that yield to each other.
TEST_F(DisplayTest, AIDisplayDiagnosticLayers) {
  VECTORDISPLAY* ai = AIDisplay();
  std::memcpy(&ai->ClipLeft, &vd->ClipLeft, 4 * sizeof(int32_t));
  ai->FrameBuffer = reinterpret_cast<uint8_t*>(dib);
  ai->RowBytes = kW * 2;
  ai->BitsPerPixel = 16;
  for (int s = 0; s < 32; ++s)
    for (int c = 0; c < 32; ++c) ai->Colour[s * 32 + c] = (s << 8) | c;
  InitVectorDisplay(ai, 16);
  ai->MapMode = 1;
  MgInt(kPixelsPerCell) = 8;
  MgInt(kZoom) = 3;
  MgInt(kViewWidth) = kW, MgInt(kViewHeight) = kH;
  // Counts a colour only at shade 16 or brighter, which leaves out the faint pixels of blended
  // lines.
  auto count = [&](int colour) {
    int n = 0;
    for (int i = 0; i < kW * kH; ++i) n += (dib[i] & 0xFF) == colour && (dib[i] >> 8) >= 16;
    return n;
  };
  // An area between two nodes: its box in colour 8.
  _Node = static_cast<TNode*>(plat::arenaCalloc(sizeof(TNode) * MAXNODE));
  _Area = static_cast<TArea*>(plat::arenaCalloc(sizeof(TArea) * MAXAREA));
  _Node[4].X = 60 << 16, _Node[4].Y = 60 << 16;
  _Node[5].X = 66 << 16, _Node[5].Y = 64 << 16;
  _Area[0].NodeA = 4, _Area[0].NodeB = 5;
  std::strcpy(_Area[0].Name, "Village");
  RenderVectorDisplay(ai);
  // The area is 6 x 4 cells, 48 x 32 pixels at 8 per cell, so its outline is about 160 pixels; 4
  // are allowed for the corners.
  EXPECT_GE(count(8), 2 * (48 + 32) - 4);
  // A gun slot aimed at another unit: a line in the slot's colour (slot 0, aim flag 0: 10).
  for (int i = 0; i < 2; ++i) {
    _Unit[i].State = 1;
    _Unit[i].PosX = (58 + 10 * i) << 16;
    _Unit[i].PosY = 66 << 16;
  }
  _Unit[0].SlotOrder[0] = static_cast<int32_t>(0x80000000u | 1);
  _Unit[0].SlotRange[0] = 1024;
  RenderVectorDisplay(ai);
  // The line runs the last 256/1024 of the way, from three quarters towards the unit: 2.5 cells.
  EXPECT_GE(count(10), 18);
  EXPECT_LE(count(10), 24);
  int px, py;
  MapToScreen(_Unit[0].PosX, _Unit[0].PosY, &px, &py);
  // The short line sits at the aiming unit's end, so colour 10 appears beside unit 0 and not
  // beside unit 1.
  EXPECT_EQ(dib[py * kW + px + 2] & 0xFF, 10);
  MapToScreen(_Unit[1].PosX, _Unit[1].PosY, &px, &py);
  EXPECT_NE(dib[py * kW + px - 2] & 0xFF, 10);
  _Unit[0].AimFlag[0] = 1;  // aimed: colour 2
  for (int i = 0; i < kW * kH; ++i) dib[i] = 0;
  RenderVectorDisplay(ai);
  EXPECT_EQ(count(10), 0);
  EXPECT_GE(count(2), 18);
  // Yielding units: an arrow in colour 2 only with switch 4.
  _Unit[0].SlotOrder[0] = 0;
  reinterpret_cast<uint8_t*>(&_Unit[0])[0x355 + 1] = 2;
  for (int i = 0; i < kW * kH; ++i) dib[i] = 0;
  RenderVectorDisplay(ai);
  EXPECT_EQ(count(2), 0);
  _mg.VDSwitch[4] = 1;
  RenderVectorDisplay(ai);
  // The arrow spans the whole 80 pixels between the two units.
  EXPECT_GE(count(2), 80);
  // The fixture does not reset these two globals, so a later test would otherwise still find this
  // area.
  _Area = nullptr;
  _Node = nullptr;
  _mg.VDSwitch[4] = 0;
  EXPECT_TRUE(guardsIntact());
}

}  // namespace
