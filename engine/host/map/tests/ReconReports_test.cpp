/*
 * Exercises the recon map layer end to end: a snapshot of the unit markers goes into a ring of
 * four report buffers, and the layer and label drawing turn those buffers into pixels that the
 * tests read back. The fixture replaces the engine's service hooks with lambdas over its own unit
 * table, clock and crew state, so a test sets up units, advances the time, takes a report and then
 * inspects the global ring or the surface. The ring, the layer and the hooks are globals, so setup
 * frees and rebuilds them and teardown clears them. A last test outside the fixture checks the
 * default hooks and restores whatever was installed before.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "engine/core/AIRecordAccess.h"
#include "engine/core/EngineState.h"
#include "engine/host/map/ReconReports.h"
#include "engine/host/tests/XvfbRun.h"
#include "engine/render/ColourTables.h"
#include "engine/render/Font.h"
#include "engine/render/Surface.h"
#include "testsupport/EngineTestSetUp.h"
#include "testsupport/TestSupport.h"

namespace {

// A 545 x 303 picture of a 5450 x 3030 scenario: one picture pixel is ten
// scenario units, 65540 world units (6554 each).
constexpr int32_t kW = 545, kH = 303, kSW = 5450, kSH = 3030;
constexpr int32_t kLeft = 10, kTop = 20, kRight = kLeft + 545, kBottom = kTop + 303;
constexpr int32_t worldOf(int32_t picturePixel) { return picturePixel * 10 * 6554; }

// One slot of the unit table behind the service lambdas; an inactive slot makes the marker hook
// return false.
struct Unit {
  bool active = false;
  ReconMarker marker;
  bool known = false;
  std::string platoon;
};

class ReconTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    ASSERT_TRUE(testsupport::renderCoreReady());
    // The blend tables are global and may already exist when this suite starts, so they are built
    // only when absent.
    if (!blendSplitTable) {
      ASSERT_TRUE(vxBuildBlendTables());
    }
  }

  void SetUp() override {
    // Init keeps an existing ring, so freeing first is what gives each test ring 0 and a last
    // report time of 0.
    vxFreeReconLayer();
    vxInitReconLayer();
    // The fixed seed lets the jitter test replay the same random draws by hand.
    vxSeedRandom(kRandomStartSeed);
    ReconServices& s = reconServices;
    s.marker = [this](int unit, ReconMarker* out) {
      if (!units[unit].active) return false;
      *out = units[unit].marker;
      return true;
    };
    // The snapshot hands each unit's error back through this hook, which lets a test compare it
    // with the entry's offset.
    s.setJitter = [this](int unit, int32_t jx, int32_t jy) {
      units[unit].marker.jitterX = jx;
      units[unit].marker.jitterY = jy;
    };
    s.crewCheck = [this] { return crewOut; };
    s.crewSkill = [this] { return skill; };
    s.missionTime = [this] { return now; };
    s.playReport = [this](int r) { reports.push_back(r); };
    s.countReport = [this] { ++counted; };
    s.playerSide = [] { return 0; };
    s.sideKnownUnits = [this](int side, uint8_t known[64]) {
      EXPECT_EQ(side, 0);
      for (int i = 0; i < 64; ++i) known[i] = units[i].known ? 1 : 0;
    };
    s.scenarioSize = [](int32_t* w, int32_t* h) { *w = kSW, *h = kSH; };
    // A unit without a platoon gives null rather than an empty string. The pointer belongs to the
    // table's string, so it lasts only while that string is unchanged.
    s.platoonName = [this](int unit) { return units[unit].platoon.empty() ? nullptr : units[unit].platoon.c_str(); };
    s.showUnknown = [this] { return showUnknown; };
    target = vxCreateSurface(640, 480, kSurfacePixels);
    ASSERT_NE(target, nullptr);
    // The tests detect drawing by non-zero pixels, so they rely on this fill leaving 0 everywhere.
    vxFillSurface(target, kConvertedColour);
    // The last value is the index of the last usable row, not a height: 479 for 480 rows.
    view = ReconTarget{target->pixels16(), 640, 479};
  }

  void TearDown() override {
    vxFreeSurface(target);
    vxFreeReconLayer();
    // The lambdas capture the fixture, which is destroyed after the test, so they must not stay in
    // the global hooks.
    reconServices = ReconServices{};
  }

  // Replaces the whole marker, clearing old jitter and the excluded flag, but leaves the platoon
  // name alone.
  void place(int unit, int nation, int kind, int32_t px, int32_t py, bool known) {
    units[unit].active = true;
    units[unit].marker = ReconMarker{};
    units[unit].marker.nation = nation;
    units[unit].marker.kind = kind;
    units[unit].marker.worldX = worldOf(px);
    units[unit].marker.worldY = worldOf(py);
    units[unit].known = known;
  }
  // Only asks for a snapshot; the cooldown or the crew state can still refuse it.
  void report(uint32_t at) {
    now = at;
    vxTakeReconSnapshot();
  }
  // Zoom is 16.16 fixed point in picture pixels per screen pixel, so the default 0x10000 draws one
  // to one.
  void drawLayer(int32_t viewX = 0, int32_t viewY = 0, int32_t zoom = 0x10000) {
    vxDrawReconLayer(&view, kLeft, kTop, kRight, kBottom, viewX, viewY, kW, kH, zoom);
  }
  uint16_t pixel(int x, int y) const { return target->pixels16()[y * 640 + x]; }
  // The disc's blend of a black pixel at a strength, in a report's colour.
  static uint16_t blended(int nation, int n) {
    const uint32_t r = nation ? 0 : 64, g = nation ? 192 : 64, b = nation ? 0 : 255;
    // Dividing before multiplying matters: for 64 at strength 10, 64 / 15 is 4 and the result 40,
    // whereas multiplying first would give 42.
    const uint32_t colour = vxPackColour((r / 15 * n) | (g / 15 * n) << 8 | (b / 15 * n) << 16);
    return static_cast<uint16_t>(blendScaleTable[blendSplitTable[0] | n] + colour);
  }

  testsupport::ScratchDir scratch{"recon_test"};
  Unit units[64];
  bool crewOut = false, showUnknown = true;
  int32_t skill = 80;
  uint32_t now = 0;
  int counted = 0;
  std::vector<int> reports;
  Surface* target = nullptr;
  ReconTarget view;
};

TEST_F(ReconTest, CooldownFollowsTheSkill) {
  // The pairs lie on 300 - skill * 6 / 5; skill 55 gives 300 - 66 = 234.
  const struct {
    int32_t skill, cooldown;
  } cases[] = {{80, 204}, {0, 300}, {100, 180}, {55, 234}};
  for (const auto& c : cases) EXPECT_EQ(vxReconCooldown(c.skill), c.cooldown);

  place(0, 0, 0, 100, 100, true);
  report(1000);
  EXPECT_EQ(reconSnapshots.ring, 1);
  report(1203);  // 203 ms later: nothing
  report(1204);  // exactly the cooldown: nothing
  EXPECT_EQ(reconSnapshots.ring, 1);
  EXPECT_EQ(counted, 1);
  // 205 ms after the report at 1000, one more than the cooldown of 204. The two refused tries must
  // not have restarted the wait, or this one would come only 1 ms after the last.
  report(1205);
  EXPECT_EQ(reconSnapshots.ring, 2);
  EXPECT_EQ(counted, 2);
  EXPECT_EQ(reconSnapshots.lastTime, 1205u);
}

TEST_F(ReconTest, CrewOutOfActionPlaysTheRefusalOnly) {
  place(0, 0, 0, 100, 100, true);
  crewOut = true;
  // 5000 is far past any cooldown, so the crew state alone causes the refusal. The last time
  // staying 0 shows that a refusal starts no cooldown.
  report(5000);
  EXPECT_EQ(reports, std::vector<int>{kReconRefusedReport});
  EXPECT_EQ(reconSnapshots.ring, 0);
  EXPECT_EQ(reconSnapshots.lastTime, 0u);
  EXPECT_EQ(counted, 0);
}

TEST_F(ReconTest, EntriesCarryJitterColourAndRadius) {
  place(3, 0, 3, 100, 50, true);
  place(9, 1, 0, 200, 60, true);
  place(12, 1, 30, 300, 70, true);
  place(13, 0, 0, 300, 70, true);
  units[13].marker.excluded = 1;  // a special unit is never reported
  place(20, 0, 1, 400, 80, true);
  // Placing a unit activates it, so the flag has to be cleared afterwards.
  units[20].active = false;
  report(1000);
  ASSERT_EQ(reconSnapshots.counts[0], 3);
  // The same draws by hand: dx then dy per unit, range 100 - skill = 20.
  vxSeedRandom(kRandomStartSeed);
  // Entries come in ascending unit order. The empty slots between 3, 9 and 12 must use up no
  // random draws, or the replay below would drift.
  const struct {
    int unit;
    int32_t radius;
    uint8_t red, green, blue;
  } want[] = {{3, 250, 64, 64, 255}, {9, 500, 0, 192, 0}, {12, 500, 0, 192, 0}};
  for (int i = 0; i < 3; ++i) {
    // Half the range is subtracted to centre the error: a draw of 4 gives -6 * 32768 = -196608,
    // about 30 scenario units or 3 picture pixels. Separate statements fix the order of dx before
    // dy.
    const int32_t dx = (static_cast<int32_t>(vxRandom(20)) - 10) * 32768;
    const int32_t dy = (static_cast<int32_t>(vxRandom(20)) - 10) * 32768;
    const ReconEntry& e = reconSnapshots.buffers[0][i];
    const Unit& u = units[want[i].unit];
    EXPECT_EQ(e.x, u.marker.worldX + dx);
    EXPECT_EQ(e.y, u.marker.worldY + dy);
    EXPECT_EQ(u.marker.jitterX, dx);
    EXPECT_EQ(u.marker.jitterY, dy);
    EXPECT_EQ(e.radius, want[i].radius);
    EXPECT_EQ(e.red, want[i].red);
    EXPECT_EQ(e.green, want[i].green);
    EXPECT_EQ(e.blue, want[i].blue);
  }
  // Skill 99 and above keeps a range of 1: no error at all.
  skill = 100;
  report(5000);
  // The second report fills the second buffer. Equality with the marker also shows that the first
  // report's error was not added to the unit's own position.
  EXPECT_EQ(reconSnapshots.buffers[1][0].x, units[3].marker.worldX);
  EXPECT_EQ(units[3].marker.jitterX, 0);
}

TEST_F(ReconTest, FifthReportOverwritesTheOldestAndTheNewestIsBrightest) {
  skill = 100;  // no error: the discs sit on the markers
  // The unit moves 100 pixels per report, to 40, 140, 240, 340 and 440, so discs of radius 25 stay
  // apart and each can be sampled alone.
  for (int r = 0; r < 5; ++r) {
    place(0, 0, 3, 40 + 100 * r, 100, true);
    report(1000 + 1000 * r);
  }
  // The ring index names the next buffer to write: five reports modulo four buffers is 1.
  EXPECT_EQ(reconSnapshots.ring, 1);
  EXPECT_EQ(reconSnapshots.buffers[0][0].x, worldOf(440));  // the fifth, in the first buffer
  drawLayer();
  // Report 1 is gone; 5, 4, 3, 2 draw with strength 10, 7, 4, 1.
  EXPECT_EQ(pixel(kLeft + 40, kTop + 100), 0);
  // Indexed by report number from 0; the first entry is a filler because the loop starts at 1.
  const int32_t strengths[] = {0, 1, 4, 7, 10};
  for (int r = 1; r < 5; ++r) EXPECT_EQ(pixel(kLeft + 40 + 100 * r, kTop + 100), blended(0, strengths[r])) << r;
  // Radius 25 (250 scenario units at ten a pixel).
  EXPECT_NE(pixel(kLeft + 440 + 24, kTop + 100), 0);
  EXPECT_EQ(pixel(kLeft + 440 + 27, kTop + 100), 0);
}

TEST_F(ReconTest, OverlappingDiscsBlendOnceTheNewestWins) {
  skill = 100;
  place(0, 1, 0, 200, 100, true);
  report(1000);
  report(2000);
  drawLayer();
  // Both discs cover this pixel at strengths 10 and 7. Blending the older one as well would give a
  // different value.
  EXPECT_EQ(pixel(kLeft + 200, kTop + 100), blended(1, 10));
}

TEST_F(ReconTest, UnknownEnemyLeavesNoDiscAndNoLabelUnlessRealismShowsIt) {
  const std::string fonts = scratch.path().string();
  ASSERT_EQ(xvfbtest::run({BR_MAKEFONTS, fonts}, fonts, scratch.file("fonts.txt")), 0);
  ASSERT_EQ(vxLoadFont(3, scratch.file("hatten-fonts.chr").c_str()), 0);
  skill = 100;
  place(0, 0, 3, 100, 100, true);
  place(5, 1, 3, 300, 100, false);
  units[0].platoon = "Alpha";
  units[5].platoon = "Bravo";
  // Counts drawn pixels in a box 80 wide around a unit's column, reaching down to 5 rows below its
  // centre. Discs reach into this box too, so the surface must be cleared before labels are
  // counted.
  auto labelPixels = [this](int cx) {
    int n = 0;
    for (int y = kTop + 60; y < kTop + 100 - 24 + 30; ++y)
      for (int x = kLeft + cx - 40; x < kLeft + cx + 40; ++x) n += pixel(x, y) != 0;
    return n;
  };
  for (const bool show : {false, true}) {
    showUnknown = show;
    vxFillSurface(target, kConvertedColour);
    report(show ? 9000 : 1000);
    // Adding 3 modulo 4 steps back one buffer to the report just taken: ring 1 gives 0, ring 2
    // gives 1.
    EXPECT_EQ(reconSnapshots.counts[(reconSnapshots.ring + 3) % 4], show ? 2 : 1);
    drawLayer();
    EXPECT_NE(pixel(kLeft + 100, kTop + 100), 0);
    EXPECT_EQ(pixel(kLeft + 300, kTop + 100) != 0, show) << show;
    vxFillSurface(target, kConvertedColour);
    vxDrawReconLabels(&view, kLeft, kTop, kRight, kBottom, 0, 0, kW, kH, 0x10000);
    EXPECT_GT(labelPixels(100), 0);
    EXPECT_EQ(labelPixels(300) > 0, show) << show;
  }
  // The crew out of action: no labels at all.
  crewOut = true;
  vxFillSurface(target, kConvertedColour);
  vxDrawReconLabels(&view, kLeft, kTop, kRight, kBottom, 0, 0, kW, kH, 0x10000);
  EXPECT_EQ(labelPixels(100), 0);
  // The font slot is global and outlives the fixture.
  vxFreeFont(3);
}

TEST_F(ReconTest, LayerFollowsViewAndZoomAndStaysInTheWindow) {
  skill = 100;
  place(0, 0, 0, 200, 100, true);  // radius 50 px
  report(1000);
  // Zoom 2.0 (0x20000 picture pixels per screen pixel is 0.5x): view (100, 50).
  drawLayer(100, 50, 0x20000);
  EXPECT_NE(pixel(kLeft + 50, kTop + 25), 0);   // (200 - 100) / 2, (100 - 50) / 2
  // At half size the radius of 50 becomes 25 pixels, so 24 is inside and 27 is outside, with a
  // margin for rounding at the edge.
  EXPECT_NE(pixel(kLeft + 50 + 24, kTop + 25), 0);
  EXPECT_EQ(pixel(kLeft + 50 + 27, kTop + 25), 0);
  // A disc beyond the window's left edge is cut there.
  vxFillSurface(target, kConvertedColour);
  // The centre lands 10 pixels into the window, so the disc would reach 40 pixels past its left
  // edge.
  drawLayer(190, 0);
  for (int y = 0; y < 480; ++y)
    for (int x = 0; x < kLeft; ++x) ASSERT_EQ(pixel(x, y), 0);
  EXPECT_NE(pixel(kLeft + 10, kTop + 100), 0);
  // A target shorter than the window cuts the disc at its last row.
  vxFillSurface(target, kConvertedColour);
  // The disc spans rows 50 to 150 of the window and the target now ends at row 110. The surface
  // itself still has 480 rows, so an overrun shows up as stray pixels.
  view = ReconTarget{target->pixels16(), 640, kTop + 110};
  drawLayer();
  EXPECT_NE(pixel(kLeft + 200, kTop + 110), 0);
  for (int y = kTop + 111; y < 480; ++y)
    for (int x = 0; x < 640; ++x) ASSERT_EQ(pixel(x, y), 0);
  view = ReconTarget{target->pixels16(), 640, 479};
  // A zoom of 0 or a scenario of size 0 draws nothing.
  vxFillSurface(target, kConvertedColour);
  drawLayer(0, 0, 0);
  reconServices.scenarioSize = [](int32_t* w, int32_t* h) { *w = 0, *h = 0; };
  drawLayer();
  // Every third pixel in both directions is enough, since a disc of radius 50 cannot fall between
  // the samples.
  for (int y = 0; y < 480; y += 3)
    for (int x = 0; x < 640; x += 3) ASSERT_EQ(pixel(x, y), 0);
}

TEST_F(ReconTest, ReportBeforeTheLayerExistsIsKept) {
  vxFreeReconLayer();
  place(0, 0, 0, 100, 100, true);
  report(1000);
  ASSERT_NE(reconBlobLayer, nullptr);
  EXPECT_EQ(reconSnapshots.counts[0], 1);
  // The report above had to create the layer itself; this later init must not discard what it
  // stored.
  vxInitReconLayer();
  EXPECT_EQ(reconSnapshots.ring, 1);
}

TEST_F(ReconTest, InitAllocatesOnceAndKeepsTheRing) {
  place(0, 0, 0, 100, 100, true);
  uint8_t* layer = reconBlobLayer;
  ReconEntry* first = reconSnapshots.buffers[0];
  report(1000);
  for (int frame = 0; frame < 3; ++frame) vxInitReconLayer();
  EXPECT_EQ(reconBlobLayer, layer);
  EXPECT_EQ(reconSnapshots.buffers[0], first);
  EXPECT_EQ(reconSnapshots.ring, 1);
  EXPECT_EQ(reconSnapshots.counts[0], 1);
  EXPECT_EQ(reconSnapshots.lastTime, 1000u);
  // A new scenario starts with an empty ring and an early mission clock.
  vxResetReconReports();
  EXPECT_EQ(reconBlobLayer, layer);
  EXPECT_EQ(reconSnapshots.counts[0], 0);
  // 500 is earlier than the previous report at 1000, so it is accepted only if the reset also
  // cleared the old time. A ring of 1 rather than 2 shows that the index restarted as well.
  report(500);
  EXPECT_EQ(reconSnapshots.ring, 1);
  EXPECT_EQ(reconSnapshots.counts[0], 1);
}

}  // namespace

namespace {

TEST(ReconDefaults, RealismSwitchSixAndTheMapsMarkersAreKept) {
  // No fixture cleans up here, so the hooks are saved now and put back at the end.
  ReconServices saved = reconServices;
  reconServices = ReconServices{};
  // Set before the defaults are installed, to show that they leave this hook in place.
  reconServices.marker = [](int, ReconMarker*) { return true; };
  vxInstallReconDefaults();
  EXPECT_TRUE(reconServices.marker);  // the map screen's entry survives
  engineScenario.realismSettings[6] = 0;
  EXPECT_FALSE(reconServices.showUnknown());
  engineScenario.realismSettings[6] = 1;
  EXPECT_TRUE(reconServices.showUnknown());
  // The scenario settings are global, so the switch is left off for later tests.
  engineScenario.realismSettings[6] = 0;
  EXPECT_EQ(reconServices.crewSkill(), 80);  // no crew record
  reconServices = saved;
}

}  // namespace
