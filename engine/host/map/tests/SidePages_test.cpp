// The side pages: artillery rows, goals, the platoon's component panel.
#include <cstring>

#include "MapTestKit.h"
#include "engine/core/AIRecordAccess.h"
#include "engine/host/Commands.h"
#include "engine/host/EngineHost.h"
#include "engine/host/map/SidePages.h"
#include "engine/render/ColourTables.h"
#include "engine/render/Font.h"

using namespace maptest;

namespace {

// Each test starts with vxPlayerUnit 0 and a unit placed in slot 0. The fixture writes to engine
// globals, so whatever a test changes there has to be undone in TearDown or set again by the next
// test.
class SidePagesTest : public MapFixture {
 protected:
  void SetUp() override {
    MapFixture::SetUp();
    vxPlayerUnit = 0;
    placeUnit(0, 1, 0, 1, 0, 0);
  }
  void TearDown() override {
    // Font slots 0 to 4 and the platoon count outlive a test, so both are cleared before the base
    // fixture takes down the rest.
    for (int slot = 0; slot < 5; ++slot) vxFreeFont(slot);
    bridge.platoonCount = 0;
    MapFixture::TearDown();
  }
  // All strikes share guns[0], so they carry the same name and differ in their count alone.
  void strike(int side, int j, int count) {
    TArtillery& s = *vxSideStrike(side, j);
    std::strcpy(guns[0].LongName, "10.5cm leFH 18");
    s.Gun = &guns[0];
    s.Count = count;
  }
  // Bounds are inclusive. A pixel counts as drawn when it is not zero, so the buffer must be zero
  // beforehand and black drawing goes unnoticed.
  bool anyDrawn(int32_t x0, int32_t y0, int32_t x1, int32_t y1) const {
    for (int32_t y = y0; y <= y1; ++y)
      for (int32_t x = x0; x <= x1; ++x)
        if (at(x, y)) return true;
    return false;
  }
};

}  // namespace

TEST_F(SidePagesTest, ArtilleryRowsListTheStrikesLeft) {
  strike(0, 1, 2);
  strike(0, 3, 1);
  strike(1, 0, 5);  // the other side's
  texts[816] = "%d x %s";
  vxDrawArtilleryPage(target);
  // The two tables are inverses. Strikes 1 and 3 have shots left and fill rows 0 and 1, so
  // strikeOfRow begins 1, 3 and strikeLetter holds 0 at index 1 and 1 at index 3; -1 marks an
  // unused entry.
  EXPECT_EQ((std::vector<int32_t>(artilleryOrders.strikeOfRow, artilleryOrders.strikeOfRow + 5)),
            (std::vector<int32_t>{1, 3, -1, -1, -1}));
  EXPECT_EQ((std::vector<int32_t>(artilleryOrders.strikeLetter, artilleryOrders.strikeLetter + 5)),
            (std::vector<int32_t>{-1, 0, -1, 1, -1}));
  EXPECT_TRUE(wasAsked(815));
  EXPECT_FALSE(wasAsked(818));
  EXPECT_EQ(vxFormatMessage(texts[816].c_str(), "ds", 2, "10.5cm leFH 18"), "2 x 10.5cm leFH 18");

  // The log of requested messages accumulates, so it is emptied before a page is drawn a second
  // time.
  asked.clear();
  vxSideStrike(0, 1)->Count = vxSideStrike(0, 3)->Count = 0;
  vxDrawArtilleryPage(target);
  EXPECT_EQ(asked, std::vector<int>{818}) << "with no strike only message 818";
  EXPECT_EQ(artilleryOrders.strikeOfRow[0], -1);
}

TEST_F(SidePagesTest, GoalsOfTheHiddenKindShowOnlyOnceAchieved) {
  _PlayerNat = 0;
  auto goal = [](int i, int kind, int state, int side) {
    TMissionGoal& g = _MissionGoal[i];
    std::snprintf(g.Text, sizeof g.Text, "goal %d", i);
    g.Priority = kind, g.GoalState = static_cast<int16_t>(state), g.Defined = 1, g.Nation = static_cast<int8_t>(side);
  };
  // The expected message numbers follow from the goal: 565 plus its priority for the heading and
  // 730 plus its state for the result. Goal 0 gives 565 and 730; goal 1, once its state is 1,
  // gives 568 and 731.
  goal(0, 0, 0, 0);
  goal(1, 3, 0, 0);  // hidden and pending
  goal(2, 1, 2, 1);  // the other side's
  vxDrawGoalsPage(target);
  EXPECT_TRUE(wasAsked(565));
  EXPECT_TRUE(wasAsked(730));
  EXPECT_FALSE(wasAsked(566)) << "the other side's goal counts not";
  EXPECT_FALSE(wasAsked(568)) << "a pending hidden goal is not listed";
  asked.clear();
  _MissionGoal[1].GoalState = 1;
  vxDrawGoalsPage(target);
  EXPECT_TRUE(wasAsked(568));
  EXPECT_TRUE(wasAsked(731));
  asked.clear();
  _MissionGoal[0].Defined = 0, _MissionGoal[1].Defined = 0;
  vxDrawGoalsPage(target);
  EXPECT_TRUE(asked.empty()) << "goals that are not defined are not listed";
}

TEST_F(SidePagesTest, ComponentPanelIsFramedByRowAndPacksItsLabels) {
  loadBlockFonts(scratch);
  for (int i = 0; i < 3; ++i) placeUnit(i, 1, 0, 1, 0, 0);
  bridge.platoonCount = 3;
  bridge.platoonMembers[0] = 0, bridge.platoonMembers[1] = 1, bridge.platoonMembers[2] = 2;
  for (int n = 0; n < 32; ++n) texts[840 + n] = "L";
  // The leading exclamation mark makes the panel skip component 1, which is what lets component 2
  // move up into the second column.
  texts[841] = "!not fitted";
  mapChat.mapPlatoonRow = 3;
  vxDrawPlatoonPage(target);
  // Frame tiles are 4 x 8 blocks: the frame starts at (8, 24 + 70 x 2).
  EXPECT_TRUE(anyDrawn(8, 164, 583, 164));
  EXPECT_FALSE(anyDrawn(0, 150, 355, 163)) << "nothing of the panel above its frame (the page's text starts at 356)";
  EXPECT_FALSE(anyDrawn(0, 340, 639, 479)) << "nothing below it";
  // Inner rectangle: 4 pixels in from the frame's corner tiles.
  const int32_t left = 12, top = 172, cw = (580 - 12) / 3;
  // A column is (580 - 12) / 3 = 189 pixels wide, so the second label is sampled at x = 202 and
  // the gap before it at x = 199.
  const uint16_t blue = static_cast<uint16_t>(vxPackColour(0xFF0000));
  EXPECT_EQ(at(left + 1, top + 1), blue) << "component 0's label";
  EXPECT_EQ(at(left + cw + 1, top + 1), blue)
      << "component 2 takes the second column: the skipped label leaves no gap";
  EXPECT_NE(at(left + cw - 2, top + 1), blue) << "between the columns: the frame's fill";

  // The first panel is still in the buffer and would count as drawn, so it is wiped.
  std::fill(pixels.begin(), pixels.end(), 0);
  mapChat.mapPlatoonRow = 4;  // beyond the platoon
  vxDrawComponentPanel(MapTarget{640, 300, pixels.data()}, 4, 0);
  EXPECT_FALSE(anyDrawn(0, 0, 639, 479)) << "a panel past the target's last row is not drawn";
}

TEST_F(SidePagesTest, MessagePageDrawsTheBoxTheOptionsAndTheChatCursor) {
  loadBlockFonts(scratch);
  mapChat.mapChatText = "abc";
  commands.chatTyping = 1;
  // A background that is neither zero nor a drawn colour lets the test tell the black cursor from
  // untouched pixels.
  std::fill(pixels.begin(), pixels.end(), 0x1234);
  vxDrawMessagePage(target);
  const uint16_t blue = at(360, 87);
  EXPECT_NE(blue, 0);
  EXPECT_EQ(at(599, 87), blue);
  // A run of 260 pixels from row 87 ends at row 346, so row 347 must keep the background.
  EXPECT_EQ(at(600, 346), blue);
  EXPECT_EQ(at(600, 347), 0x1234) << "the vertical runs are 260 long";
  EXPECT_EQ(at(372 + 9, 330), 0) << "the black cursor after three 3-pixel characters";
  EXPECT_EQ(at(372 + 9, 345), 0);
  EXPECT_EQ(at(372 + 9, 346), 0x1234);
  EXPECT_NE(at(371, 331), 0x1234) << "the typed line";
  EXPECT_TRUE(wasAsked(810) && wasAsked(812));
}
