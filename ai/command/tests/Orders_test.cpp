/*
 * Drives AICommand with numeric order codes and checks two results: the messages posted to
 * _GameMessages and the fields written to the units and the platoon. Each test starts from a
 * four-member platoon led by the player's unit, marks wingmen as selected, sets the order target
 * in _mg, and then sends codes. Because reading the messages also consumes them, each check covers
 * what was posted since the one before, and the order of calls inside a test matters.
 */
#include "ai/command/Orders.h"

#include <utility>
#include <vector>

#include "ai/units/Formation.h"
#include "ai/units/WayPoints.h"
#include "ai/world/Language.h"
#include "CommandTestEnv.h"

namespace {

// Units 0 to 3 form platoon 2 with the player's unit 0 as commander. Unit 20 stands outside the
// platoon as a target.
struct OrdersTest : CommandTest {
  void SetUp() override {
    CommandTest::SetUp();
    LoadLanguage("Demo", "Global", 0);
    InitAIWayPoints(MAXAIWAYPOINT);
    for (int i = 0; i < 4; ++i) unit(i, 10 + i, 10);
    platoon(2, {0, 1, 2, 3});
    for (int i = 0; i < 4; ++i) _Unit[i].PlaceInPlatoonStart = static_cast<uint8_t>(i);
    _Unit[0].PlayerUnit = 1;
    _Unit[0].CanCommand = 1;
    unit(20, 40, 40, 1);
    _PlayerPlatoon = 2;
    _mg.OrderTarget = 0;
    _mg.TimeScale = 100;
    FormationSpacing = 1.0f;
    ResetOrders();
  }
  // The order of SetUp reversed, with the base class last.
  void TearDown() override {
    ShutDownAIWayPoints();
    ShutDownLanguage();
    CommandTest::TearDown();
  }
  // (id, first parameter) of every message since the last call.
  std::vector<std::pair<int, int>> said() {
    std::vector<std::pair<int, int>> out;
    // The cursor outlives the call, so a message is returned once. Entries are indexed directly,
    // which holds while WriteIndex has not wrapped.
    for (; read < _GameMessages.WriteIndex; ++read)
      out.emplace_back(_GameMessages.Entry[read].ID, _GameMessages.Entry[read].Param[0]);
    return out;
  }
  // Replaces the selection of members 1 to 3 and leaves the leader alone.
  void select(std::initializer_list<int> wingmen) {
    for (int m = 1; m < 4; ++m) _Unit[m].Selected = 0;
    for (int m : wingmen) _Unit[m].Selected = 1;
  }
  int read = 0;
};

using Said = std::vector<std::pair<int, int>>;

TEST_F(OrdersTest, SelectingWingmenShowsTheSetAndRefusesOneOutOfAction) {
  AICommand(5);
  AICommand(7);
  // The parameter is a bit mask of the selected members. Code 5 selects member 1 (0b10), and code
  // 7 adds member 3 (0b1010).
  EXPECT_EQ(said(), (Said{{400, 0b10}, {400, 0b1010}}));
  _Unit[2].State = 3;
  AICommand(6);
  EXPECT_EQ(said(), (Said{{539, 2}}));
  EXPECT_EQ(_Unit[2].Selected, 0);
  AICommand(5);
  AICommand(7);
  // A second press deselects: dropping member 1 leaves 0b1000, and dropping member 3 leaves
  // nobody, which gives 536 instead of an empty mask.
  EXPECT_EQ(said(), (Said{{400, 0b1000}, {536, 0}}));
  _Unit[3].State = 0;  // a free place: silently nothing
  AICommand(7);
  EXPECT_TRUE(said().empty());
}

TEST_F(OrdersTest, FormationOrderSetsEveryMemberFollowingTheLeader) {
  struct Case {
    int code, formation, message;
  } cases[] = {{1, 3, 401}, {2, 1, 402}, {4, 0, 404}, {52, 8, 407}};
  for (const auto& c : cases) {
    // Values the order must overwrite, so a member it skipped would fail the checks below.
    for (int m = 0; m < 4; ++m) _Unit[m].StateRequest[0] = -1, _Unit[m].StateRequestForce[0] = 0, _Unit[m].GotoX = 9;
    AICommand(c.code);
    EXPECT_EQ(said(), (Said{{c.message, 0}})) << c.code;
    EXPECT_EQ(_Platoon[2].Formation, c.formation);
    for (int m = 0; m < 4; ++m) {
      EXPECT_EQ(_Unit[m].StateRequest[0], 34);
      EXPECT_EQ(_Unit[m].StateRequestForce[0], 1);
      EXPECT_EQ(_Unit[m].JoiningFormation, 1);
      EXPECT_EQ(_Unit[m].GotoX, 0);
    }
  }
  // Refused without a commander or with a damaged one.
  _Unit[0].StatusCache[2] = 1;
  AICommand(3);
  EXPECT_EQ(said(), (Said{{630, 0}}));
  // Still 8 from the last case: a refused order leaves the formation alone.
  EXPECT_EQ(_Platoon[2].Formation, 8);
  _Unit[0].StatusCache[2] = 0;
  _Unit[0].CanCommand = 0;
  AICommand(3);
  EXPECT_TRUE(said().empty());
}

TEST_F(OrdersTest, OrdersDeselectExceptHaltAndMoveOn) {
  _mg.OrderTarget = 0x40000000;
  _mg.OrderPointX = cells(30), _mg.OrderPointY = cells(31);
  struct Case {
    int code, message;
    bool keeps;
  } cases[] = {{13, 413, false}, {14, 414, false}, {18, 419, false}, {29, 429, false}, {30, 430, true}, {31, 431, true}};
  for (const auto& c : cases) {
    select({1, 3});
    AICommand(c.code);
    // The mask names the wingmen who got the order, even where the order deselects them
    // afterwards.
    EXPECT_EQ(said(), (Said{{c.message, 0b1010}})) << c.code;
    EXPECT_EQ(_Unit[1].Selected, c.keeps) << c.code;
    EXPECT_EQ(_Unit[3].Selected, c.keeps) << c.code;
  }
  // Code 31 came last in the table. Member 2 was not selected in it, so its LastOrder stays 0.
  EXPECT_EQ(_Unit[1].LastOrder, 31);
  EXPECT_EQ(_Unit[2].LastOrder, 0);
  // Nothing selected: the none-selected refusal.
  select({});
  AICommand(13);
  EXPECT_EQ(said(), (Said{{536, 0}}));
}

TEST_F(OrdersTest, GoToMarkedPointSendsWingmenWithFormationOffsets) {
  _mg.OrderTarget = 0;
  select({1});
  AICommand(29);
  // With order target 0 there is no point to go to, and the order is refused.
  EXPECT_EQ(said(), (Said{{537, 0}}));
  _mg.OrderTarget = 0x40000000;
  _mg.OrderPointX = cells(30), _mg.OrderPointY = cells(31);
  AICommand(29);
  EXPECT_EQ(_Unit[1].GotoX, cells(30));  // one wingman: no offset
  EXPECT_EQ(_Unit[1].GotoY, cells(31));
  EXPECT_EQ(_Unit[1].StateRequest[0], 40);
  EXPECT_EQ(_Unit[1].OrderMode, 2);
  EXPECT_EQ(_Unit[1].LastOrder, 29);
  // Every entry differs, so wingmen reading different entries get different destinations.
  for (int k = 0; k < FORMATION_FLOATS; ++k) FormationPos[k] = static_cast<float>(k) * 4096.0f;
  select({1, 2});
  AICommand(29);
  EXPECT_NE(_Unit[1].GotoX, _Unit[2].GotoX);
}

TEST_F(OrdersTest, AttackOnTheWingmanItselfDoesNothing) {
  select({1});
  _mg.OrderTarget = static_cast<int32_t>(0x80000000u | 1);
  AICommand(18);
  EXPECT_TRUE(said().empty());
  // The order has no effect and no message, yet the selection is still dropped.
  EXPECT_EQ(_Unit[1].Selected, 0);
  select({1});
  // 0x80000000 combined with a number targets that unit, while 0x40000000 targets the marked
  // point. The same code 18 reports 418 for a unit and 419 for a point.
  _mg.OrderTarget = static_cast<int32_t>(0x80000000u | 20);
  AICommand(18);
  EXPECT_EQ(said(), (Said{{418, 0b10}}));
  EXPECT_EQ(_Unit[1].OrderTarget, static_cast<int32_t>(0x80000000u | 20));
  EXPECT_EQ(_Unit[1].OrderMode, 3);
  EXPECT_EQ(_Unit[1].FireMode, 6);
  select({2});
  // Neither of the two target bits is set, so the order is refused with 533.
  _mg.OrderTarget = 0x1234;
  AICommand(18);
  EXPECT_EQ(said(), (Said{{533, 0}}));
}

TEST_F(OrdersTest, StoredAndRecalledSelections) {
  AICommand(22);
  // Storing an empty selection is refused with 536 but still reports the store, with -1 as its
  // mask.
  EXPECT_EQ(said(), (Said{{536, 0}, {428, -1}}));
  select({2, 3});
  AICommand(23);
  select({});
  // Recalls what code 23 stored. Code 25 below recalls the empty set of code 22.
  AICommand(26);
  EXPECT_EQ(said(), (Said{{428, 0b1100}, {400, 0b1100}}));
  EXPECT_EQ(_Unit[2].Selected, 1);
  AICommand(25);
  EXPECT_EQ(said(), (Said{{536, 0}, {400, -1}}));
}

TEST_F(OrdersTest, FormationSpacingStaysWithinOneToThree) {
  for (int i = 0; i < 5; ++i) AICommand(48);
  for (int i = 0; i < 6; ++i) AICommand(49);
  // The parameter is 25 times the spacing, cut to an integer. From 1.0 in steps of 0.5, the first
  // press gives 1.5 and so 37 (from 37.5). The limits repeat as 75 at 3.0 and 25 at 1.0.
  EXPECT_EQ(said(), (Said{{547, 37}, {547, 50}, {547, 62}, {547, 75}, {547, 75},
                          {547, 62}, {547, 50}, {547, 37}, {547, 25}, {547, 25}, {547, 25}}));
}

TEST_F(OrdersTest, PlatoonOrderModeHaltsThePlayersOwnPlatoon) {
  select({1});
  AICommand(9);
  EXPECT_EQ(_Unit[1].Selected, 0);
  // After code 9 this halts the whole platoon (411) and not selected wingmen (430). The mode lasts
  // for one order, so code 9 is sent again before code 31.
  AICommand(30);
  EXPECT_EQ(_Platoon[2].HaltAll, 3);
  EXPECT_EQ(PlatoonOrderMode, 0);
  AICommand(9);
  AICommand(31);
  EXPECT_EQ(_Platoon[2].HaltAll, 0);
  EXPECT_EQ(said(), (Said{{410, 0}, {411, 0}, {410, 0}, {412, 0}}));
}

TEST_F(OrdersTest, AmmunitionFireModeAndTimeCompression) {
  TUnit& player = _Unit[0];
  player.LoadedAmmo[0] = 0;
  AICommand(38);
  EXPECT_EQ(player.WantedAmmo[0], 1);
  player.Loaded[0] = 1;
  AICommand(37);  // AP already in the gun
  // Code 38 changed the wanted round without a message, so the refusal is the only entry.
  EXPECT_EQ(said(), (Said{{930, 0}}));
  player.FireMode = 2;
  AICommand(32);
  AICommand(32);
  EXPECT_EQ(said(), (Said{{439, 0}, {440, 0}}));
  EXPECT_EQ(player.FireMode, 2);
  AICommand(45);
  // Without ToggleTimeScale the code does nothing. With it, the same code raises the scale from
  // 100 to 500.
  EXPECT_EQ(_mg.TimeScale, 100);
  _ai.ToggleTimeScale = 1;
  AICommand(45);
  EXPECT_EQ(_mg.TimeScale, 500);
  SetTimeCompression(0);
  EXPECT_EQ(_mg.TimeScale, 100);
  _ai.ToggleTimeScale = 0;
  for (int code : {0, 15, 53, -1}) AICommand(code);
  // Also proves that the time scale codes above post nothing, as the last read was before them.
  EXPECT_TRUE(said().empty());
}

}  // namespace
