// Map input: hot rectangles, zoom, mode switch, artillery orders end to end,
// barrage requests of the AI and the chat lines.
#include <cstring>

#include "MapTestKit.h"
#include "engine/core/AIRecordAccess.h"
#include "engine/host/Commands.h"
#include "engine/host/HostNeighbours.h"
#include "engine/host/MouseInput.h"
#include "engine/host/map/SidePages.h"
#include "engine/render/Font.h"

using namespace maptest;

namespace {

class MapInputTest : public MapFixture {
 protected:
  // Picture and scenario are both 2000 wide and high, so one picture pixel is one scenario unit.
  // The view starts at 500, away from the edges, which leaves room to move it either way.
  void SetUp() override {
    MapFixture::SetUp();
    setBriefingPicture(2000, 2000);
    setScenario(2000, 2000);
    vxSetMapScreen(1);
    mapScreen.mapViewX = mapScreen.mapViewY = 500;
  }
  void TearDown() override {
    vxSetMapScreen(0);
    MapFixture::TearDown();
  }
  // The picture point at the normal window's centre.
  static std::pair<int32_t, int32_t> centre() {
    // Half the window, 122 by 151 screen pixels, times the 16.16 zoom: at 0x20000 the centre lies
    // 244 and 302 picture pixels from the view's corner.
    const int64_t z = mapScreen.mapZoom;
    return {mapScreen.mapViewX + static_cast<int32_t>((122 * z) >> 16),
            mapScreen.mapViewY + static_cast<int32_t>((151 * z) >> 16)};
  }
  void click(int32_t x, int32_t y) { EXPECT_EQ(vxMapScreenMouse(x, y, 1), 1); }
  // Gives the chosen side the listed strikes, each as a strike number and its count, and opens
  // page 2 in normal mode. The player's unit must be placed on that side first, because the page
  // shows the strikes of the player's side.
  void artilleryPage(int side, std::initializer_list<std::pair<int, int>> strikes) {
    vxPlayerUnit = 0;
    placeUnit(0, 1, side, 1, 0, 0);
    for (auto [j, count] : strikes) {
      TArtillery& s = *vxSideStrike(side, j);
      s.Gun = &guns[0];
      for (int k = 0; k < 6; ++k) s.Ammo[k] = &ammo[k];
      s.Count = count;
      // These two come back as the barrage's salvos and shells.
      s.ParmB = 3, s.ParmC = 4;
    }
    mapScreen.mapWide = 0;
    mapScreen.mapPage = 2;
    openDisplay();
    // Drawn once because drawing fills strikeOfRow, which ties a clicked row to its strike.
    vxDrawArtilleryPage(target);
  }
};

}  // namespace

TEST_F(MapInputTest, APointOnARectanglesEdgeMisses) {
  struct Case {
    int32_t x, y;
    bool hits;
  };
  // The rectangle runs from 615, 197 to 631, 213 and its border does not count: 616 to 630 and 198
  // to 212 hit.
  for (const Case c : {Case{615, 205, false}, Case{631, 205, false}, Case{620, 197, false}, Case{620, 213, false},
                       Case{616, 198, true}, Case{630, 212, true}}) {
    // Set again for each case, so that a changed zoom can come only from this click.
    mapScreen.mapZoom = 0x20000;
    click(c.x, c.y);
    EXPECT_EQ(mapScreen.mapZoom != 0x20000, c.hits) << c.x << ", " << c.y;
  }
  EXPECT_EQ(vxMapScreenMouse(620, 205, 0), 1);
  EXPECT_EQ(mapScreen.hover.zoomIn, 1) << "a move over a button lights it";
  EXPECT_EQ(vxMapScreenMouse(10, 10, 0), 1);
  EXPECT_EQ(mapScreen.hover.zoomIn, 0) << "hover flags last one event";
  vxSetMapScreen(0);
  EXPECT_EQ(vxMapScreenMouse(620, 205, 1), 0) << "a closed screen passes the event on";
  vxSetMapScreen(1);
  vxFreeBriefingMaps();
  EXPECT_EQ(vxMapScreenMouse(620, 205, 1), 0) << "so does one without a picture";
}

TEST_F(MapInputTest, ZoomStepsKeepTheCentre) {
  // At the widest zoom, 7 picture pixels a screen pixel, the wide window of 545 spans 3815 pixels.
  // The 2000-pixel picture of SetUp could not hold that.
  setBriefingPicture(8000, 8000);  // room for the view at every zoom
  struct Case {
    int32_t from;
    bool in;
    int32_t to;
  };
  // Above 1:1 a step is a whole 0x10000, so 0x18000 goes in to 0x8000; from 1:1 down a step
  // halves, so 0x10000 goes to 0x8000 and 0x2000 to 0x1000. The ends, 0x1000 and 0x70000, stay
  // where they are.
  for (const Case c : {Case{0x18000, true, 0x8000}, Case{0x1000, true, 0x1000}, Case{0x70000, false, 0x70000},
                       Case{0x10000, true, 0x8000}, Case{0x2000, true, 0x1000}, Case{0x8000, false, 0x10000},
                       Case{0x60000, false, 0x70000}, Case{0x20000, true, 0x10000}}) {
    for (int wide : {0, 1}) {
      mapScreen.mapWide = wide;
      mapScreen.mapZoom = c.from;
      mapScreen.mapViewX = 3000, mapScreen.mapViewY = 3100;
      const auto before = centre();
      click(615 + 8, c.in ? 205 : 225);
      EXPECT_EQ(mapScreen.mapZoom, c.to) << std::hex << c.from;
      const auto after = centre();
      // The shift drops fractions, so the centre may be one pixel off.
      EXPECT_NEAR(after.first, before.first, 1) << std::hex << c.from;
      EXPECT_NEAR(after.second, before.second, 1) << std::hex << c.from;
    }
  }
}

TEST_F(MapInputTest, WideAndNormalModeShiftTheViewByTheHalvesDifference) {
  mapScreen.mapZoom = 0x20000;
  mapScreen.mapWide = 0;
  click(620, 240);
  EXPECT_EQ(mapScreen.mapWide, 1);
  // The wide window's half width is 150 screen pixels more than the normal one's. At 2 picture
  // pixels each that is 300, so the view moves from 500 to 200 and the picture stays put under the
  // middle.
  EXPECT_EQ(mapScreen.mapViewX, 500 - ((150 * 0x20000) >> 16));
  EXPECT_EQ(mapScreen.mapViewY, 500) << "no recentring on a mode switch";
  click(620, 240);
  EXPECT_EQ(mapScreen.mapWide, 0);
  EXPECT_EQ(mapScreen.mapNormalGlyph, 1);
  EXPECT_EQ(mapScreen.mapViewX, 500);
  // A click inside the window recentres it there.
  click(40 + 122 + 10, 87 + 151 - 4);
  // The click fell 10 pixels right of the centre and 4 above it, which the zoom of 2 doubles to 20
  // and 8.
  EXPECT_EQ(mapScreen.mapViewX, 500 + 20);
  EXPECT_EQ(mapScreen.mapViewY, 500 - 8);
  // A tab in wide mode goes back to normal mode first.
  mapScreen.mapWide = 1;
  click(400, 20);
  EXPECT_EQ(mapScreen.mapWide, 0);
  EXPECT_EQ(mapScreen.mapPage, 4);
  EXPECT_EQ(commands.chatTyping, 0);
  click(100, 20);
  EXPECT_EQ(mapScreen.mapPage, 1);
  EXPECT_EQ(commands.chatTyping, 1) << "the message page starts the chat line";
}

TEST_F(MapInputTest, ArtilleryOrderLaunchesOnceTheDelayHasPassed) {
  artilleryPage(0, {{0, 2}});
  EXPECT_EQ(artilleryOrders.strikeOfRow[0], 0);
  const uint32_t t = 3600000;
  _Timing[TIM_MISSION_TIME] = static_cast<int32_t>(t);
  // Hits the first of the two buttons in row 0; the second lies 20 pixels further right.
  click(365, 128);
  EXPECT_EQ(artilleryOrders.strikeButtonA[0], 1);
  const MapCursor& c = mapCursors[0];
  ASSERT_EQ(c.active, 1);
  EXPECT_NE(c.object, -1);
  EXPECT_EQ(c.time, t + 10000);
  // The barrage is given in whole world units, so the cursor's 16.16 position loses its fraction
  // here. The expected area reaches 5 units to each side of this point.
  const int32_t x = c.worldX >> 16, y = c.worldY >> 16;

  // The delay must be exceeded, not just reached: nothing fires at exactly 10000 ms, and one
  // millisecond later it does.
  _Timing[TIM_MISSION_TIME] = static_cast<int32_t>(t + 10000);
  vxLaunchArtillery();
  EXPECT_TRUE(barrages.empty()) << "not before the time has passed";
  _Timing[TIM_MISSION_TIME] = static_cast<int32_t>(t + 10001);
  vxLaunchArtillery();
  ASSERT_EQ(barrages.size(), 1u);
  const Barrage& b = barrages[0];
  EXPECT_EQ(b.nation, 0);
  EXPECT_EQ(b.gun, &guns[0]);
  EXPECT_EQ(b.ammo, &ammo[1]) << "ammunition slot 1";
  EXPECT_EQ(b.salvos, 3);
  EXPECT_EQ(b.shells, 4);
  EXPECT_EQ((std::vector<int32_t>{b.x0, b.y0, b.x1, b.y1}), (std::vector<int32_t>{x - 5, y - 5, x + 5, y + 5}));
  EXPECT_EQ(vxSideStrike(0, 0)->Count, 1);
  EXPECT_EQ(c.active, 0);
  EXPECT_EQ(c.object, -1);
  EXPECT_EQ(artilleryOrders.strikeButtonA[0], 0);
  vxLaunchArtillery();
  EXPECT_EQ(barrages.size(), 1u) << "one order, one barrage";
}

TEST_F(MapInputTest, SwitchingButtonsKeepsTheCursorAndRestartsTheDelay) {
  // Strikes 2 and 4 take rows 0 and 1, so row and strike numbers differ and a mix-up of the two
  // would show. The second row lies 16 pixels lower.
  artilleryPage(1, {{2, 1}, {4, 3}});
  ASSERT_EQ(artilleryOrders.strikeOfRow[1], 4);
  _Timing[TIM_MISSION_TIME] = 1000;
  click(365, 128 + 16);
  ASSERT_EQ(mapCursors[4].active, 1);
  const int32_t x = mapCursors[4].worldX, y = mapCursors[4].worldY;
  _Timing[TIM_MISSION_TIME] = 6000;
  // Without the kept position, a cursor armed afresh at the view would land 300 pixels further
  // right.
  mapScreen.mapViewX += 300;  // the view moves; the order stays where it was
  click(385, 128 + 16);
  EXPECT_EQ(artilleryOrders.strikeButtonA[4], 0);
  EXPECT_EQ(artilleryOrders.strikeButtonB[4], 1);
  EXPECT_EQ(mapCursors[4].worldX, x);
  EXPECT_EQ(mapCursors[4].worldY, y);
  // Counted from the second press at 6000; the first press alone would have ended at 11000.
  EXPECT_EQ(mapCursors[4].time, 16000u);
  _Timing[TIM_MISSION_TIME] = 16001;
  vxLaunchArtillery();
  ASSERT_EQ(barrages.size(), 1u);
  EXPECT_EQ(barrages[0].nation, 1);
  EXPECT_EQ(barrages[0].ammo, &ammo[4]) << "ammunition slot 4";

  // Pressing the selected button again cancels the order.
  click(365, 128);
  EXPECT_EQ(mapCursors[2].active, 1);
  click(365, 128);
  EXPECT_EQ(mapCursors[2].active, 0);
  EXPECT_EQ(mapCursors[2].object, -1);
  // A strike with nothing left takes no orders.
  vxSideStrike(1, 2)->Count = 0;
  // The page has not been drawn again, so row 0 still leads to strike 2 and the click itself has
  // to notice the empty count.
  click(365, 128);
  EXPECT_EQ(mapCursors[2].active, 0);
}

TEST_F(MapInputTest, DraggingACursorMovesItsTargetAndRearmsIt) {
  artilleryPage(0, {{0, 1}});
  _Timing[TIM_MISSION_TIME] = 1000;
  click(365, 128);
  MapCursor& c = mapCursors[0];
  const int32_t x = c.worldX, y = c.worldY;
  _Timing[TIM_MISSION_TIME] = 4000;
  // Set by hand because nothing is drawn in this test. The first drag event takes hold of the
  // cursor and clears the flag; the second moves it by the distance between the two.
  c.data.Flags = 1;  // the display found the pointer inside the symbol
  vxMapScreenMouse(100, 100, 2);
  EXPECT_EQ(artilleryOrders.draggedCursor, 0);
  EXPECT_EQ(c.data.Flags, 0);
  vxMapScreenMouse(110, 96, 2);
  // Comes to 6554, so 10 pixels right add 65540 to x and 4 pixels up take 26216 from y.
  const int64_t k = int64_t{2000} * 6554 / 2000;  // world units per picture pixel at 1:1
  EXPECT_EQ(c.worldX, x + static_cast<int32_t>(k * 10));
  EXPECT_EQ(c.worldY, y - static_cast<int32_t>(k * 4));
  EXPECT_EQ(c.time, 14000u);
  // An event of another kind than the drag lets the cursor go.
  vxMapScreenMouse(110, 96, 1);
  EXPECT_EQ(artilleryOrders.draggedCursor, -1);
}

TEST_F(MapInputTest, TheAIsBarrageRequestsAreCheckedAndNormalised) {
  // Each side has its own gun and each strike its own ammunition and salvo count, so a barrage
  // shows which side and strike it was built from.
  for (int side : {0, 1})
    for (int j = 0; j < 5; ++j) {
      vxSideStrike(side, j)->Gun = &guns[side];
      vxSideStrike(side, j)->Ammo[1] = &ammo[j];
      vxSideStrike(side, j)->ParmB = 1 + j, vxSideStrike(side, j)->ParmC = 2;
    }
  TArtilleryStrikes& r = _ArtilleryStrikes;
  // The count must be cut to 16 before the arrays are read; three of those entries are spoilt
  // below, which leaves 13 barrages.
  r.Count = 40;  // more than the 16 entries there are
  for (int e = 0; e < 16; ++e) {
    r.Nation[e] = e % 2;
    r.Strike[e] = e % 5;
    // X0 is larger than X1 on purpose. Entry 0 runs from 10 back to 3 and must come out as 3 to
    // 10, while its y values are in order already.
    r.X0[e] = (e + 10) << 16, r.Y0[e] = 7 << 16, r.X1[e] = 3 << 16, r.Y1[e] = 9 << 16;
  }
  r.Nation[3] = 2;      // no such side
  r.Strike[4] = 5;      // no such strike
  r.Strike[5] = -1;
  vxLaunchArtillery();
  EXPECT_EQ(r.Count, 0);
  ASSERT_EQ(barrages.size(), 13u);
  const Barrage& b = barrages[0];
  EXPECT_EQ(b.gun, &guns[0]);
  EXPECT_EQ(b.ammo, &ammo[0]);
  EXPECT_EQ((std::vector<int32_t>{b.x0, b.y0, b.x1, b.y1}), (std::vector<int32_t>{3, 7, 10, 9}))
      << "corners in order";
  EXPECT_EQ(barrages[3].nation, 0) << "entry 6 after the three refused ones";
  // Entry 6 names strike 6 % 5 = 1, whose salvo count was set to 2.
  EXPECT_EQ(barrages[3].salvos, 1 + 6 % 5);
  EXPECT_EQ(barrages[4].nation, 1);
}

TEST_F(MapInputTest, ChatLinesAreCappedAndSentOncePerEnter) {
  // Removes fonts that an earlier test may have left, since their widths would end the line
  // sooner.
  for (int slot = 0; slot < 5; ++slot) vxFreeFont(slot);
  commands.chatTyping = 1;
  for (int i = 0; i < 111; ++i) vxChatInput('A');
  // Without fonts every character is 0 wide, and the count alone ends the line.
  EXPECT_EQ(mapChat.mapChatText.size(), 110u) << "the 111th character is dropped";
  EXPECT_EQ(mapChat.mapChatText[0], 'a');
  // Key 8 takes off the last character, while key 36 below empties the whole line.
  vxChatInput(8);
  EXPECT_EQ(mapChat.mapChatText.size(), 109u);
  vxChatInput(36);
  EXPECT_TRUE(mapChat.mapChatText.empty());
  // Keys arrive as codes without upper or lower case, so H, 5, space and N become "h5 n".
  for (int key : {int{'H'}, int{'5'}, 32, int{'N'}}) vxChatInput(key);
  mapChat.mapChatText += "%s";  // typed text is data all the way
  vxPlayerUnit = 0;
  placeUnit(0, 1, 1, 1, 0, 0);
  vxChatInput(13);
  vxChatInput(13);  // Enter still held
  ASSERT_EQ(chats.size(), 1u);
  EXPECT_EQ(chats[0].first, 129) << "the own team without Control";
  EXPECT_NE(chats[0].second.find(":T:h5 n%s"), std::string::npos) << chats[0].second;
  // The log call gets a fixed "%s" as its format and the line as its argument, so the typed "%s"
  // is not expanded.
  ASSERT_EQ(logLines.size(), 1u);
  EXPECT_EQ(logLines[0].first, "%s");
  EXPECT_EQ(logLines[0].second, "h5 n%s");
  EXPECT_EQ(commands.chatTyping, 0);
  EXPECT_TRUE(mapChat.mapChatText.empty());
  // Stands in for the release of Enter; while the latch is set, another Enter sends nothing.
  commands.chatReturnLatch = 0;  // the key scan saw Enter up
  commands.chatMode = 1;
  vxChatInput('Q');
  vxChatInput(13);
  EXPECT_EQ(chats.size(), 2u);
  EXPECT_EQ(mapChat.gameChatText, "");
  vxChatInput(27);
  EXPECT_EQ(commands.chatMode | commands.chatTyping, 0);
}

TEST_F(MapInputTest, AWideLineEndsAtItsPixelLimit) {
  loadBlockFonts(scratch);
  commands.chatTyping = 1;
  for (int i = 0; i < 100; ++i) vxChatInput('B');
  // The line stops once its width reaches the limit of the map's chat box.
  EXPECT_EQ(mapChat.mapChatText.size(), 72u) << "3 pixels a character: 72 reach 216";
  commands.chatMode = 1;
  for (int i = 0; i < 200; ++i) vxChatInput('B');
  // 110 characters take 330 of the 464 pixels, so here the count ends the line and not the width.
  EXPECT_EQ(mapChat.gameChatText.size(), 110u) << "464 pixels hold more than 110 characters";
  for (int slot = 0; slot < 5; ++slot) vxFreeFont(slot);
}

TEST_F(MapInputTest, TheHostsCommandsAndPointerReachTheMapScreen) {
  // SetUp opened the screen, so it is closed first; otherwise the map command would not be seen to
  // open it.
  vxSetMapScreen(0);
  vxInstallMapScreen();
  vxExecuteCommand(UC_MAP, 0, 0);
  EXPECT_EQ(vxMapScreenOpen(), 1);
  EXPECT_TRUE(vxNeighbour(hostNeighbours.mapScreen.isOpen));
  const int32_t y = mapScreen.mapViewY;
  vxExecuteCommand(UC_MAP_DOWN, 0, 0);
  EXPECT_EQ(mapScreen.mapViewY, y + 16) << "16 screen pixels at 1:1";
  // Set so that the check after the close button can see it cleared.
  commands.chatTyping = 1;
  EXPECT_TRUE(mouseServices.mapScreenMouse(600, 70, 1)) << "the close button";
  EXPECT_EQ(vxMapScreenOpen(), 0);
  EXPECT_EQ(commands.chatTyping, 0) << "closing ends the chat line";
  EXPECT_FALSE(mouseServices.mapScreenMouse(600, 70, 1)) << "a closed map passes the pointer on";
  // The installed callbacks live in global tables and would otherwise still be there for the next
  // test.
  commandServices = CommandServices{};
  mouseServices = MouseServices{};
  vxClearHostNeighbours();
}
