/*
 * Tests the cockpit from its key point files to the finished picture. The early tests feed small
 * key point tables straight into the global cockpit state and check name lookup, head movement,
 * sights, camera arcs, instruments and window clipping without any files on disk. CockpitFiles
 * adds a scene and generated demo cockpits to test loading, and CockpitPicture renders a demo
 * landscape through a cockpit window. Nearly all state is global, so the fixtures reset it around
 * each test and some tests save and restore what they replace.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "ai/core/GlobalRecords.h"
#include "devtools/demodata/CockpitWriter.h"
#include "devtools/demodata/DemoLandscape.h"
#include "engine/pipeline/RenderFrame.h"
#include "engine/pipeline/RenderServices.h"
#include "engine/core/AIRecordAccess.h"
#include "engine/core/EngineState.h"
#include "engine/host/EngineHost.h"
#include "engine/host/HalSettings.h"
#include "engine/host/HostNeighbours.h"
#include "engine/host/Views.h"
#include "engine/host/Commands.h"
#include "engine/host/sim/Cockpit.h"
#include "engine/host/sim/Simulation.h"
#include "engine/pipeline/Transform.h"
#include "engine/scape/vxscape.h"
#include "testsupport/EngineTestSetUp.h"
#include "testsupport/TestSupport.h"

namespace {

// A byte offset into the unit record, through which the sight text test sets the damage directly.
constexpr int32_t kGunnerSightDamagedByte = 2140;

// Builds the bytes of a key point file and parses them, so the tables used in these tests pass
// through the same reader as loaded ones.
std::vector<KeyPoint> keyPoints(const std::vector<DemoKeyPoint>& points) {
  const std::vector<uint8_t> bytes = buildKeyPointFile(points);
  std::vector<KeyPoint> out;
  std::string error;
  EXPECT_TRUE(vxParseKeyPoints(bytes.data(), bytes.size(), &out, &error)) << error;
  return out;
}

// Gives each test empty cockpits and views, no neighbour callbacks and all realism settings off.
// Tests that need a unit call playerOnSide, and those that need key points call setKeys.
class CockpitTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(testsupport::renderCoreReady());
    std::memset(engineScenario.realismSettings, 0, sizeof engineScenario.realismSettings);
    vxResetCockpits();
    vxResetViews();
    viewNeighbours = ViewNeighbours{};
    cockpitNeighbours = CockpitNeighbours{};
    engineHost.holdCount = 0;
  }
  void TearDown() override {
    if (engineHost.scene) vxFreeScene(engineHost.scene);
    engineHost.scene = nullptr;
    vxResetCockpits();
    vxResetViews();
    // The window clip test installs a callback that refers to its own local variable, so it must
    // not outlive that test.
    hostNeighbours.mapScreen.isOpen = nullptr;
    ShutDownSCNFile();
    vxPlayerUnit = -1;
  }
  // The player's unit 0 on the given side.
  void playerOnSide(int side) {
    // The unit array has to be allocated before unit 0 can be written; TearDown shuts it down
    // again.
    AllocSCNArrays();
    _Unit[0].State = 1;
    _Unit[0].Nation = static_cast<int8_t>(side);
    vxPlayerUnit = 0;
  }
  void setKeys(int slot, const std::vector<DemoKeyPoint>& points) { cockpit.slots[slot].keyPoints = keyPoints(points); }
};

// ---------------------------------------------------------------- .vxc files

TEST(KeyPointFile, ReadsRecordsAndRefusesCountsPastTheFileAndUnendedNames) {
  // The file is a 4-byte little-endian count followed by 36-byte records: a 12-byte name and six
  // 32-bit coordinates, three for the eye and three for the look point. Each broken copy below
  // spoils one part of this good file.
  const std::vector<uint8_t> good = buildKeyPointFile({{"C01", {1, 2, 3}, {4, 5, 6}}, {"C01A2709", {0, -1, 0}, {0, 9, 0}}});
  std::vector<uint8_t> pastEnd = good;
  pastEnd[0] = 3;
  std::vector<uint8_t> unended = good;
  // Fills the whole name field of the second record, which starts after the count and one record,
  // so no terminating NUL is left in it.
  std::memset(unended.data() + 4 + 36, 'x', 12);
  std::vector<uint8_t> negative = good;
  negative[3] = 0x80;
  std::vector<uint8_t> huge = good;
  // The count becomes 0x7FFFFFFF; multiplied by 36 it no longer fits in 32 bits, so a size check
  // done in that width could pass by mistake.
  huge[0] = huge[1] = huge[2] = 0xFF, huge[3] = 0x7F;
  const struct {
    const char* what;
    std::vector<uint8_t> bytes;
    bool ok;
    size_t count;
  } cases[] = {{"two points", good, true, 2},
               {"count past the file", pastEnd, false, 0},
               {"a name without NUL", unended, false, 0},
               {"negative count", negative, false, 0},
               {"count that overflows a 32-bit size", huge, false, 0},
               {"empty table", {0, 0, 0, 0}, true, 0},
               {"shorter than the count", {1, 0}, false, 0}};
  for (const auto& c : cases) {
    std::vector<KeyPoint> out;
    std::string error;
    EXPECT_EQ(vxParseKeyPoints(c.bytes.data(), c.bytes.size(), &out, &error), c.ok) << c.what;
    EXPECT_EQ(out.size(), c.count) << c.what;
    if (!c.ok) {
      EXPECT_FALSE(error.empty()) << c.what;
    }
  }
  // The error pointer may be null when the caller wants no message. Coordinates come back in
  // 16.16, so 3 in the demo point reads as 3 * 65536.
  std::vector<KeyPoint> out;
  ASSERT_TRUE(vxParseKeyPoints(good.data(), good.size(), &out, nullptr));
  EXPECT_EQ(out[1].name, "C01A2709");
  EXPECT_EQ(out[0].eye[2], 3 * 65536);
  EXPECT_EQ(out[0].look[1], 5 * 65536);
}

// ---------------------------------------------------------------- lookup and head moves

TEST_F(CockpitTest, ThreeCharacterNamesMatchExactlyOthersByPrefix) {
  // C02A stands before C02 on purpose: a prefix search for C02 would stop at entry 0.
  setKeys(2, {{"C02A", {0, 0, 0}, {0, 1, 0}},
              {"C02", {0, 0, 0}, {0, 1, 0}},
              {"C01A2709", {0, 0, 0}, {0, 1, 0}},
              {"C01", {0, 0, 0}, {0, 1, 0}}});
  EXPECT_EQ(vxFindKeyPoint("C02", 2), 1) << "the corner after the longer name that begins with it";
  EXPECT_EQ(vxFindKeyPoint("C02A", 2), 0);
  EXPECT_EQ(vxFindKeyPoint("C01A", 2), 2) << "a variant name finds the view point by prefix";
  EXPECT_EQ(vxFindKeyPoint("C01B", 2), -1);
  EXPECT_EQ(vxFindKeyPoint("C05", 2), -1);
  EXPECT_EQ(vxFindKeyPoint("C02", 3), -1) << "another slot's table";
}

TEST_F(CockpitTest, MissingVariantsFallBackThroughTheLettersToThePlainName) {
  // Each point's eye x tells which one the head aims at.
  const struct {
    const char* what;
    std::vector<DemoKeyPoint> points;
    int32_t variant, found;
    double eyeX;
  } cases[] = {{"B found", {{"C01", {1, 0, 0}, {1, 5, 0}}, {"C01A", {2, 0, 0}, {2, 5, 0}}, {"C01B", {3, 0, 0}, {3, 5, 0}}}, 2, 2, 3},
               {"B missing: A before the plain name", {{"C01", {1, 0, 0}, {1, 5, 0}}, {"C01A", {2, 0, 0}, {2, 5, 0}}}, 2, 1, 2},
               {"only the plain name", {{"C01", {1, 0, 0}, {1, 5, 0}}}, 2, 0, 1},
               {"another position's points only", {{"C02", {1, 0, 0}, {1, 5, 0}}}, 1, 0, 0}};
  for (const auto& c : cases) {
    setKeys(0, c.points);
    // Filled with a value no case expects, so the last case can show that the head was really
    // cleared.
    std::fill(cockpit.current, cockpit.current + 5, 7);
    EXPECT_EQ(vxStartHeadMove(0, 0, c.variant), c.found) << c.what;
    EXPECT_EQ(cockpit.target[0], static_cast<int32_t>(c.eyeX * 65536)) << c.what;
    // An eye x of 0 marks the case in which neither the variant nor the plain name exists.
    if (c.eyeX == 0) {
      for (int i = 0; i < 5; ++i) EXPECT_EQ(cockpit.current[i], 0) << c.what << ": the head is cleared";
    }
  }
}

TEST_F(CockpitTest, ArrivingAtAnEightCharacterViewPointTakesItsArcAndEntersTheViewSlot) {
  // The four digits after C01A hold the centre and half arc in tens of degrees: 27 is 270 degrees,
  // or 0x18000 on a 0x20000 circle, and 09 is 90 degrees, or 0x8000.
  setKeys(0, {{"C01", {0, 0, 0}, {0, 10, 0}}, {"C01A2709", {1, 1, 0}, {1, 11, 0}}, {"C01B", {0, 2, 0}, {0, 12, 0}}});
  engineScenario.viewType = 3;
  viewGlobals.headPosition = 0;
  viewGlobals.variant = vxStartHeadMove(0, 0, 1);
  ASSERT_EQ(viewGlobals.variant, 1);
  // With snap set the head arrives within the single camera update below. The turn offset starts
  // at 5 so that its reset can be seen.
  viewGlobals.snap = 1;
  viewGlobals.turnOffset[0] = 5;
  vxUpdateCockpitCamera();
  EXPECT_EQ(cockpit.viewCentreHeading, 0x18000) << "270 degrees";
  EXPECT_EQ(cockpit.viewHalfArc, 0x8000) << "90 degrees";
  EXPECT_EQ(cockpit.currentSlot, 10);
  EXPECT_EQ(engineScenario.viewType, 17);
  EXPECT_EQ(viewGlobals.headingOffset, 0x18000);
  EXPECT_EQ(viewGlobals.turnOffset[0], 0);
  EXPECT_GE(engineHost.holdCount, 1);
  EXPECT_EQ(vxIsCrewViewSlot(), 1);

  // The next variant: a 4-character name keeps the arc, and the view slot
  // goes back to its station while the head is on its way.
  viewGlobals.variant = vxStartHeadMove(0, 0, 2);
  ASSERT_EQ(viewGlobals.variant, 2);
  vxUpdateCockpitCamera();
  EXPECT_EQ(cockpit.currentSlot, 0);
  EXPECT_EQ(engineScenario.viewType, 3);
  EXPECT_EQ(cockpit.viewCentreHeading, 0x18000);
  EXPECT_EQ(cockpit.viewHalfArc, 0x8000);
}

TEST_F(CockpitTest, HeadTakesTheShortWayAcrossTheWrapInSmallSteps) {
  setKeys(0, {{"C01", {0, 0, 0}, {3, 10, 0}}});
  // Where the key point's heading lies; the head starts 0x200 round the other side of the wrap.
  vxStartHeadMove(0, 0, 0);
  const int32_t target = cockpit.target[4];
  // Either offset is a full circle less 0x200, so the head lies 0x200 from the target the short
  // way and 0x1FE00 the long way.
  for (int32_t offset : {0x200 - 0x20000, -0x200 + 0x20000}) {
    std::fill(cockpit.current, cockpit.current + 5, 0);
    cockpit.current[4] = target + offset;
    vxStartHeadMove(0, 0, 0);
    const int32_t direction = offset > 0 ? 1 : -1;  // from above the wrap the head climbs
    EXPECT_EQ(cockpit.step[4], direction * 25) << "0x200 / 20, truncated";
    // Read after vxStartHeadMove, so any shift of the start heading by a full circle is not
    // counted as a step.
    int32_t previous = cockpit.current[4];
    int frames = 0;
    while (cockpit.current[4] != target && frames < 100) {
      vxUpdateCockpitCamera();
      const int32_t moved = cockpit.current[4] - previous;
      EXPECT_GT(moved * direction, 0) << "every step goes the short way";
      EXPECT_LE(std::abs(moved), 25);
      previous = cockpit.current[4];
      ++frames;
    }
    // 0x200 is 512, and 512 / 20 truncates to 25; twenty such steps cover 500, and the last frame
    // covers the other 12.
    EXPECT_EQ(frames, 21) << "20 whole steps, then the remainder";
  }
}

TEST_F(CockpitTest, HeadJumpsWithSmoothMotionOffOrRealismFlag49) {
  setKeys(0, {{"C01", {4, 0, 0}, {3, 10, 0}}});
  // Mode 0 moves smoothly, mode 1 has smooth motion off and mode 2 sets realism flag 49. One
  // update is enough to arrive in the last two but not in the first.
  for (int mode = 0; mode < 3; ++mode) {
    cockpit.smoothHead = mode == 1 ? 0 : 1;
    engineScenario.realismSettings[49] = mode == 2 ? 1 : 0;
    std::fill(cockpit.current, cockpit.current + 5, 0);
    vxStartHeadMove(0, 0, 0);
    vxUpdateCockpitCamera();
    const bool arrived = std::equal(cockpit.current, cockpit.current + 5, cockpit.target);
    EXPECT_EQ(arrived, mode != 0) << "mode " << mode;
  }
}

TEST_F(CockpitTest, HeadPathRunsRoundTheCornersAndJumpsOverMissingOnes) {
  // Each segment of the path takes 20 entries. The expectations below place C03 at the end of
  // entries 40..59 and at the start of 60..79, so the ring runs C01, C02, C04, C03. A next of -1
  // means no jump.
  setKeys(1, {{"C01", {0, 0, 0}, {0, 10, 0}}, {"C02", {2, 0, 0}, {2, 10, 0}}, {"C04", {0, -1, 1}, {0, 9, 0}}});
  vxBuildHeadLoops(1);
  const HeadPathEntry* path = cockpit.slots[1].headPath;
  EXPECT_EQ(path[0].value[0], 0);
  EXPECT_EQ(path[0].next, -1);
  // The step is 131072 / 20 = 6553 in whole numbers, so entry 19 holds 19 * 6553 = 124507.
  EXPECT_EQ(path[19].value[0], 19 * (2 * 65536 / 20)) << "one step short of C02";
  EXPECT_EQ(path[19].next, -1);
  EXPECT_EQ(path[20].value[0], 2 * 65536);
  for (int i = 40; i < 60; ++i) EXPECT_EQ(path[i].next, 40) << "C03 missing at the end of the segment";
  for (int i = 60; i < 80; ++i) EXPECT_EQ(path[i].next, 0) << "C03 missing at the start: on to entry 0";

  setKeys(2, {{"C03", {0, 0, 0}, {0, 10, 0}}});
  vxBuildHeadLoops(2);
  for (int i = 0; i < 20; ++i) EXPECT_EQ(cockpit.slots[2].headPath[i].next, 0) << "no C01 and no C02";

  // Playback: the index follows the jump and the head takes the entry.
  cockpit.currentSlot = 6;  // the gun sight reads the gunner's path
  viewGlobals.headPathMode = 1;
  // Entry 65 lies in a segment whose start is missing, so playback has to jump to entry 0 and show
  // that entry in the same update.
  viewGlobals.headPathIndex = 65;
  vxUpdateCockpitCamera();
  EXPECT_EQ(viewGlobals.headPathIndex, 0);
  EXPECT_EQ(cockpit.current[0], path[0].value[0]);
  EXPECT_EQ(cockpit.target[4], path[0].value[4]);
}

// ---------------------------------------------------------------- sights

TEST_F(CockpitTest, SightRangesStopAtTheirEnds) {
  engineScenario.viewType = 8;
  // Fifty steps are more than the gun scale's 40, so the result shows the stop and not the number
  // of calls.
  for (int i = 0; i < 50; ++i) vxSightRangeDown();
  EXPECT_EQ(cockpit.gunSightRange, -40);
  for (int i = 0; i < 50; ++i) vxSightRangeUp();
  EXPECT_EQ(cockpit.gunSightRange, 0);
  // The gun scale allows -30, but the machine-gun scale ends at -24, so selecting it pulls the
  // range back.
  for (int i = 0; i < 30; ++i) vxSightRangeDown();
  vxSelectMgScale();
  EXPECT_EQ(cockpit.gunSightRange, -24);
  vxSightRangeDown();
  EXPECT_EQ(cockpit.gunSightRange, -24);
  engineScenario.viewType = 14;
  for (int i = 0; i < 30; ++i) vxSightRangeDown();
  EXPECT_EQ(cockpit.mgSightRange, -24);
  // View 2 has no sight: neither the step nor the scale selection changes anything, and the
  // machine-gun scale chosen in view 8 is still on.
  engineScenario.viewType = 2;
  vxSightRangeDown();
  vxSelectMgScale();
  EXPECT_EQ(cockpit.mgSightRange, -24);
  EXPECT_EQ(vxSightMgSelected(), 1) << "only view 8 selects the scale";
  // Going back to the gun scale works even from view 2.
  vxSelectGunScale();
  EXPECT_EQ(vxSightMgSelected(), 0);
}

TEST_F(CockpitTest, SightTextShowsAmmunitionAndRange) {
  playerOnSide(0);
  // Captured by reference, so each case can switch the slot's answer: idle reads AP and busy reads
  // HE.
  int32_t idle = 1;
  cockpitNeighbours.gunSlotIdle = [&](int32_t) { return idle; };
  // Ranges are negative step counts: -7 reads 700 on the gun scale, at 100 a step, and 350 on the
  // machine-gun scale, at 50 a step. Damage replaces the text, and side 1 and views without a
  // sight have none.
  const struct {
    int32_t view, range, mgScale, idle, side, damaged;
    const char* text;
  } cases[] = {{8, -7, 0, 1, 0, 0, "AP 700"}, {8, -7, 0, 0, 0, 0, "HE 700"}, {8, -7, 1, 1, 0, 0, "MG 350"},
               {14, -7, 0, 1, 0, 0, "MG 350"}, {8, -7, 0, 1, 0, 1, "DAMAGE"},  {8, -7, 0, 1, 1, 0, ""},
               {5, -7, 0, 1, 0, 0, ""}};
  for (const auto& c : cases) {
    engineScenario.viewType = c.view;
    cockpit.gunSightRange = cockpit.mgSightRange = c.range;
    cockpit.mgScale = c.mgScale;
    idle = c.idle;
    _Unit[0].Nation = static_cast<int8_t>(c.side);
    reinterpret_cast<uint8_t*>(&_Unit[0])[kGunnerSightDamagedByte] = static_cast<uint8_t>(c.damaged);
    EXPECT_EQ(vxSightText(), c.text) << "view " << c.view << " scale " << c.mgScale;
    vxDrawSightText(nullptr);
    // The drawn flag follows the view alone, so it is set for side 1 in view 8 although the text
    // is empty.
    EXPECT_EQ(cockpit.sightTextDrawn, c.view == 8 || c.view == 14);
  }
}

TEST_F(CockpitTest, CameraTurnsStayInsideTheArcOfACrewViewSlot) {
  // A turn of 1.0 is 0x10000, half a circle. From 0x8000 a turn of 0.25 adds 0x4000 and just
  // reaches centre plus arc, 0xC000; 0.5 stops there too. View 5 is not limited, and neither is an
  // arc above half a circle. In the view 19 cases the upper limit is 0x20000, which wraps to 0.
  const struct {
    int32_t view, centre, arc, from;
    float turn;
    int32_t to;
  } cases[] = {{17, 0x8000, 0x4000, 0x8000, 0.25f, 0xC000},   {17, 0x8000, 0x4000, 0x8000, 0.5f, 0xC000},
               {17, 0x8000, 0x4000, 0x8000, -0.5f, 0x4000},  {5, 0x8000, 0x4000, 0x8000, 0.5f, 0x10000},
               {17, 0x8000, 0x18000, 0x8000, 0.5f, 0x10000}, {19, 0x18000, 0x8000, 0x1C000, 0.25f, 0},
               {19, 0x18000, 0x8000, 0x1C000, 0.5f, 0},      {19, 0x18000, 0x8000, 0x1C000, -0.75f, 0x10000}};
  for (const auto& c : cases) {
    engineScenario.viewType = c.view;
    cockpit.viewCentreHeading = c.centre;
    cockpit.viewHalfArc = c.arc;
    viewGlobals.headingOffset = c.from;
    viewGlobals.mouseLook[1] = 0;
    vxTurnViewCamera(c.turn);
    EXPECT_EQ(viewGlobals.headingOffset, c.to) << "view " << c.view << " from " << c.from << " by " << c.turn;
  }
}

TEST_F(CockpitTest, SightCommandsReachTheCockpit) {
  // The services are global, so they are saved, emptied and restored at the end; the handlers
  // called below then come from vxInstallSimulation.
  const CommandServices saved = commandServices;
  commandServices = CommandServices{};
  vxInstallSimulation();
  engineScenario.viewType = 8;
  commandServices.stepSightRange(-1);
  commandServices.stepSightRange(-1);
  commandServices.stepSightRange(1);
  // The three calls leave one net step, so a result of -6 also shows that the range does not start
  // at 0.
  EXPECT_EQ(cockpit.gunSightRange, -6);
  commandServices.selectRangeScale(1);
  EXPECT_EQ(vxSightMgSelected(), 1);
  commandServices.selectRangeScale(0);
  EXPECT_EQ(vxSightMgSelected(), 0);
  commandServices = saved;
}

// ---------------------------------------------------------------- instruments

TEST_F(CockpitTest, InstrumentFramesComeFromTheMaterialRowOfTheirCode) {
  // The texture list and the material row are shared by all drawing code, so both are saved and
  // put back at the end.
  const TextureList saved = textureList;
  int32_t savedRow[kMaterialVariants];
  std::memcpy(savedRow, materialTextureTable[2], sizeof savedRow);
  textureList.count = 4;
  textureList.entry[1] = TextureListEntry{1, 30, 0, 16, 16, 5, 0x1000};
  textureList.entry[3] = TextureListEntry{3, 30, 15, 16, 16, 6, 0x2000};
  std::memset(materialTextureTable[2], 0, sizeof savedRow);
  // Instrument code 30 uses row 2, with one column per frame. Frames 0 and 15 point at entries 1
  // and 3 of the texture list, and the zeros between them are empty frames.
  materialTextureTable[2][0] = 1;
  materialTextureTable[2][15] = 3;
  Face gauge{};
  gauge.texture = 0x77;
  cockpit.instruments[30] = &gauge;
  vxSetInstrumentLevel(30, 20);
  // The face takes both texture fields of the list entry joined: 0x2000 and 6 give 0x2006.
  EXPECT_EQ(gauge.texture, 0x2006u) << "levels above 15 show frame 15";
  vxSetInstrumentLevel(30, -4);
  EXPECT_EQ(gauge.texture, 0x1005u) << "levels below 0 show frame 0";
  vxSetInstrumentLevel(30, 7);
  EXPECT_EQ(gauge.texture, 0x1005u) << "an empty frame leaves the face";
  // Codes 27 and 92 lie outside the table and frame 16 is past its last column; each gives 0, no
  // texture.
  EXPECT_EQ(vxMaterialFrameTexture(27, 0), 0u);
  EXPECT_EQ(vxMaterialFrameTexture(92, 0), 0u);
  EXPECT_EQ(vxMaterialFrameTexture(30, 16), 0u);
  vxSetInstrumentLevel(200, 3);  // no such instrument: nothing happens
  // The gauge is a local variable, so the global pointer has to be cleared before the test ends.
  cockpit.instruments[30] = nullptr;
  std::memcpy(materialTextureTable[2], savedRow, sizeof savedRow);
  textureList = saved;
}

// ---------------------------------------------------------------- window clip

TEST_F(CockpitTest, WindowClipBoundsTheProjectedWindows) {
  renderSize.width = 640, renderSize.height = 480;
  ScreenVertex windows[4];
  CockpitSlot& s = cockpit.slots[0];
  s.windowCount = 4;
  // The slot refers to these local vertices, so the window count goes back to 0 at the end and
  // nothing reads them afterwards.
  for (int i = 0; i < 4; ++i) s.windowScreens[i] = &windows[i];
  const auto set = [&](int i, int x, int y, int depth) { windows[i] = ScreenVertex{x << 16, y << 16, depth}; };
  bool mapOpen = false;
  hostNeighbours.mapScreen.isOpen = [&] { return mapOpen; };
  struct Case {
    const char* what;
    int32_t xy[4][2];
    int32_t depth;
    bool map;
    ClipRect clip;
  } cases[] = {{"inside", {{100, 50}, {300, 50}, {300, 200}, {100, 200}}, 100, false, {100, 50, 300, 201}},
               {"off to the right", {{700, 50}, {900, 50}, {900, 200}, {700, 200}}, 100, false, {0, 0, 0, 0}},
               {"partly off: clamped", {{-50, -20}, {900, 50}, {900, 600}, {100, 200}}, 100, false, {0, 0, 640, 480}},
               {"not projected", {{100, 50}, {300, 50}, {300, 200}, {100, 200}}, -1, false, {0, 0, 0, 0}},
               {"one column: the full width", {{100, 50}, {100, 50}, {100, 200}, {100, 200}}, 100, false, {0, 50, 640, 201}},
               {"map screen open", {{700, 50}, {900, 50}, {900, 200}, {700, 200}}, 100, true, {0, 0, 640, 480}}};
  for (const Case& c : cases) {
    for (int i = 0; i < 4; ++i) set(i, c.xy[i][0], c.xy[i][1], c.depth);
    mapOpen = c.map;
    // Starts from values no case expects, so a rectangle left untouched fails.
    viewClipRect = {1, 2, 3, 4};
    vxCockpitViewClip();
    EXPECT_EQ(viewClipRect.left, c.clip.left) << c.what;
    EXPECT_EQ(viewClipRect.top, c.clip.top) << c.what;
    EXPECT_EQ(viewClipRect.right, c.clip.right) << c.what;
    EXPECT_EQ(viewClipRect.bottom, c.clip.bottom) << c.what;
  }
  s.windowCount = 0;
}

// ---------------------------------------------------------------- loading

class CockpitFiles : public CockpitTest {
 protected:
  testsupport::ScratchDir scratch{"br_cockpit"};
  std::string folder;
  void SetUp() override {
    CockpitTest::SetUp();
    folder = scratch.file("cockpit") + "/";
    std::string failed;
    ASSERT_TRUE(writeDemoCockpits(folder, &failed)) << failed;
    engineHost.cockpitFolder = folder;
    engineHost.scene = vxCreateScene();
    ASSERT_NE(engineHost.scene, nullptr);
  }
  void TearDown() override {
    CockpitTest::TearDown();
    engineHost.cockpitFolder.clear();
  }
};

TEST_F(CockpitFiles, DemoTypesFallBackToTheSideCockpitWithWindowsInstrumentsAndSights) {
  testsupport::EngineLogRecord log;
  vxLoadCockpits("pz4h.vxf");
  // The type has no cockpit of its own, which is logged once; all slots below are then filled from
  // the side's cockpit.
  EXPECT_EQ(log.count(folder + "pz4h\\pz4hcd.vxf", "No first cockpit"), 1);
  for (int slot = 0; slot < kCockpitSlots; ++slot) {
    ASSERT_NE(cockpit.slots[slot].actor, nullptr) << "slot " << slot;
    EXPECT_EQ(cockpit.slots[slot].actor->hidden, 1) << "created hidden";
    EXPECT_EQ(cockpit.slots[slot].windowCount, 4) << "slot " << slot;
    EXPECT_EQ(cockpit.slots[slot].keyPoints.size(), 6u) << "slot " << slot;
  }
  EXPECT_EQ(cockpit.currentSlot, 0);
  EXPECT_EQ(cockpit.currentActor, cockpit.slots[0].actor);
  // Codes 28..42 and 88..90 are faces of the demo cockpit; the codes between them must stay empty.
  for (int code = 28; code <= 90; ++code) {
    const bool instrument = code <= 42 || code >= 88;
    EXPECT_EQ(cockpit.instruments[code] != nullptr, instrument) << "code " << code;
  }
  EXPECT_NE(cockpit.sightPartA, nullptr);
  EXPECT_NE(cockpit.sightPartB, nullptr);
  EXPECT_NE(cockpit.gunReticle, nullptr);
  EXPECT_NE(cockpit.mgReticle, nullptr);
  // A missing corner would send the path to entry 0, as the head path test shows, so any other
  // value proves that the corners were found.
  EXPECT_NE(cockpit.slots[0].headPath[19].next, 0) << "the head path is built from the key points";
  EXPECT_EQ(log.countText("No cockpit object"), 0);
  EXPECT_EQ(log.countText("No cockpit data"), 0);

  // The gunner's station shows the reticle turned by the range.
  cockpit.gunSightRange = -7;
  vxSelectCockpitSlot(1);
  EXPECT_EQ(cockpit.currentActor, cockpit.slots[1].actor);
  FixMatrix expected;
  vxMatrixFromAngles(&expected, 0, -7 * kSightRangeScale, 0);
  FixMatrix turned = cockpit.gunReticle->local;
  // These nine elements are the rotation; 3, 7 and 11 hold the reticle's position and are left
  // out.
  for (int i : {0, 1, 2, 4, 5, 6, 8, 9, 10}) EXPECT_EQ(turned[i], expected[i]) << i;
}

TEST_F(CockpitFiles, ReleaseTakesTheCockpitsOutOfTheScene) {
  int32_t usedBefore = 0, used = 0, free = 0, size = 0;
  // The count before loading is the baseline, since only the difference belongs to the cockpits:
  // one actor for each slot.
  vxSceneGetInfo(engineHost.scene, &usedBefore, &free, &size);
  vxLoadCockpits("tiger.vxf");
  vxSceneGetInfo(engineHost.scene, &used, &free, &size);
  EXPECT_EQ(used, usedBefore + kCockpitSlots);
  vxLoadCockpits("tiger.vxf");
  vxSceneGetInfo(engineHost.scene, &used, &free, &size);
  EXPECT_EQ(used, usedBefore + kCockpitSlots) << "a second load replaces the actors";
  vxResetCockpits();
  vxSceneGetInfo(engineHost.scene, &used, &free, &size);
  EXPECT_EQ(used, usedBefore);
  EXPECT_EQ(cockpit.currentActor, nullptr);
  EXPECT_EQ(cockpit.slots[0].model, nullptr);
}

TEST_F(CockpitFiles, MissingAndBadFilesAreLoggedAndLeaveTheSlotEmpty) {
  playerOnSide(1);
  // Three faults in one cockpit set: a missing key point file, a missing model, and a key point
  // file that announces nine records but holds four bytes after the count.
  std::filesystem::remove(folder + "m4/m4cl.vxc");
  std::filesystem::remove(folder + "m4/m4crv.vxf");
  testsupport::writeBytes(folder + "m4/m4cc.vxc", {9, 0, 0, 0, 'C', '0', '1', 0});
  testsupport::EngineLogRecord log;
  vxLoadCockpits("m4");
  EXPECT_EQ(log.count("vxLoadCockpits", "No first filename"), 1);
  EXPECT_EQ(log.count(folder + "m4\\m4cl.vxc", "No cockpit data"), 1);
  // A slot can lose its key points and keep its model; the two files are loaded independently.
  EXPECT_TRUE(cockpit.slots[2].keyPoints.empty());
  EXPECT_NE(cockpit.slots[2].actor, nullptr);
  EXPECT_EQ(log.count(folder + "m4\\m4crv.vxf", "No cockpit object"), 1);
  EXPECT_EQ(cockpit.slots[14].actor, nullptr);
  EXPECT_TRUE(cockpit.slots[3].keyPoints.empty()) << "a count past the file is refused";
  EXPECT_EQ(log.count(folder + "m4\\m4cc.vxc"), 1);
  // An empty table is a normal state for the lookup and the head move: the first answers -1 and
  // the second falls back to 0.
  EXPECT_EQ(vxFindKeyPoint("C01", 3), -1);
  EXPECT_EQ(vxStartHeadMove(3, 0, 0), 0);
  EXPECT_NE(cockpit.slots[5].actor, nullptr) << "binocularus for side 1";
  EXPECT_EQ(log.countText("No cockpit object"), 1);
}

// ---------------------------------------------------------------- in the landscape view

class CockpitPicture : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(testsupport::renderCoreReady());
    DemoLandscapeOptions o;
    o.tanks = false;
    std::string error;
    ASSERT_TRUE(scape_.build(o, scratch_.path().string(), &error)) << error;
    std::string failed;
    ASSERT_TRUE(writeDemoCockpits(scratch_.file("cockpit"), &failed)) << failed;
    engineHost.cockpitFolder = scratch_.file("cockpit") + "/";
    engineHost.scene = scapeScene;
    vxResetCockpits();
    vxResetViews();
    viewNeighbours = ViewNeighbours{};
    renderSize.width = 640, renderSize.height = 480;
    vxLoadCockpits("tiger.vxf");
    // Copies the installed services and replaces one entry, so the rest of the view keeps working.
    ViewServices view = renderServices.view;
    view.cockpitViewClip = vxCockpitViewClip;
    vxInstallViewServices(view);
    engineScenario.viewType = renderFrame.viewType = 3;
  }
  void TearDown() override {
    renderFrame.cockpitActor = nullptr;
    // The reset takes the cockpit actors out of the scene, so it comes before the scene pointer is
    // cleared.
    vxResetCockpits();
    engineHost.scene = nullptr;
    engineHost.cockpitFolder.clear();
  }
  std::vector<uint16_t> picture() {
    scape_.render();
    const Surface* s = scape_.viewport()->surface.get();
    const uint16_t* p = reinterpret_cast<const uint16_t*>(s->pixels());
    // Returns a copy, because the next render draws into the same viewport and the test compares
    // two pictures.
    return std::vector<uint16_t>(p, p + size_t(s->width) * 480);
  }
  static uint16_t at(const std::vector<uint16_t>& p, int x, int y) { return p[size_t(y) * 640 + x]; }

  // Declared before the landscape, so the folder is destroyed after it.
  testsupport::ScratchDir scratch_{"br_cockpit_picture"};
  DemoLandscape scape_;
};

TEST_F(CockpitPicture, TheDriversCockpitFramesTheLandscapeSeenThroughItsWindow) {
  // The cockpits are created hidden, so this first picture shows the bare landscape for
  // comparison.
  const std::vector<uint16_t> open = picture();
  vxSelectCockpitSlot(0);
  vxShowActor(cockpit.currentActor);
  renderFrame.cockpitActor = cockpit.currentActor;
  const std::vector<uint16_t> framed = picture();
  // The clip the window corners gave, once more from the projected markers:
  // a window of +-4.0 by +-2.0 at 12.0 ahead, with the camera's scale 576.
  vxCockpitViewClip();
  // Projected size is scale * size / distance: 576 * 4 / 12 = 192 to each side and 576 * 2 / 12 =
  // 96 up and down from the screen centre at 320, 240.
  EXPECT_NEAR(viewClipRect.left, 320 - 192, 2);
  EXPECT_NEAR(viewClipRect.right, 320 + 192, 2);
  EXPECT_NEAR(viewClipRect.top, 240 - 96, 2);
  EXPECT_NEAR(viewClipRect.bottom, 240 + 96 + 1, 2);
  int frameChanged = 0, windowSame = 0;
  // All six spots lie outside the window's 128..512 by 144..336 pixels, and the five spots further
  // down lie inside it, away from its edges.
  const int frameSpots[][2] = {{20, 20}, {620, 20}, {20, 460}, {320, 60}, {60, 240}, {600, 240}};
  for (const auto& xy : frameSpots) frameChanged += at(open, xy[0], xy[1]) != at(framed, xy[0], xy[1]);
  const int windowSpots[][2] = {{320, 240}, {140, 160}, {500, 320}, {200, 300}, {450, 170}};
  for (const auto& xy : windowSpots) windowSame += at(open, xy[0], xy[1]) == at(framed, xy[0], xy[1]);
  EXPECT_EQ(frameChanged, 6) << "the frame covers the landscape round the window";
  EXPECT_EQ(windowSame, 5) << "the landscape shows through the window unchanged";
}

}  // namespace
