#include "ai/combat/Cover.h"
#include "ai/combat/Reactions.h"
#include "ai/combat/tests/CombatTestEnv.h"

namespace {

struct CoverTest : CombatTest {
  static constexpr int kHouse = FixtureLandscape::kHouses[0];  // 27: houses on a 6-cell grid from here

  static TCoverRequest around(TUnit& u, int flags) {
    TCoverRequest r{};
    r.Unit = &u;
    r.CentreX = u.PosX >> 16, r.CentreY = u.PosY >> 16;
    r.RefX = r.CentreX, r.RefY = r.CentreY;
    r.Flags = flags | COVER_FROM_CENTRE | COVER_DIRECTION;
    r.MaxDeviation = 32768;
    return r;
  }
  static uint8_t reservation(int x, int y) { return GlobalMap10.Slope[y * GlobalMap10.Width + x] & CELL_REACHED; }
};

TEST_F(CoverTest, NearestObjectCellIsReservedAndNotOfferedAgain) {
  ASSERT_TRUE(GlobalMap10.Slope);
  TUnit& a = tank(0, 30.5f, 30.5f);
  TUnit& b = tank(1, 30.5f, 30.5f);
  TCoverRequest r = around(a, 0);
  ASSERT_EQ(FindCoverPos(&r), 1);
  EXPECT_EQ(r.OutX, kHouse * 65536 + 0x8000);
  EXPECT_EQ(r.OutY, kHouse * 65536 + 0x8000);
  EXPECT_EQ(a.ReservedCellX, r.OutX);
  EXPECT_EQ(reservation(kHouse, kHouse), CELL_RESERVED);
  TCoverRequest s = around(b, 0);
  ASSERT_EQ(FindCoverPos(&s), 1);
  EXPECT_NE(s.OutX + s.OutY * 3, r.OutX + r.OutY * 3);
  // A new search of the first unit releases its cell first.
  TCoverRequest again = around(a, 0);
  ASSERT_EQ(FindCoverPos(&again), 1);
  EXPECT_EQ(again.OutX, kHouse * 65536 + 0x8000);
}

TEST_F(CoverTest, BareGroundIsNeverCover) {
  TUnit& u = tank(0, 100.5f, 110.5f);  // open grass far from houses and wood
  TCoverRequest r = around(u, COVER_BETTER);
  EXPECT_EQ(FindCoverPos(&r), 0);
  EXPECT_EQ(r.OutX, 0);
  EXPECT_EQ(u.ReservedCellX, 0);
}

TEST_F(CoverTest, BetterCoverBeatsANearerCell) {
  _vxfObject[FixtureLandscape::kOddObject].Attribute = 16;  // cover byte 0
  land.addObject(36, 30, FixtureLandscape::kOddObject);
  struct Case {
    int flags, x, y;
  } cases[] = {{0, kHouse, kHouse}, {COVER_BETTER, 36, 30}};
  for (const auto& c : cases) {
    TUnit& u = tank(0, 30.5f, 30.5f);
    TCoverRequest r = around(u, c.flags);
    ASSERT_EQ(FindCoverPos(&r), 1);
    EXPECT_EQ(r.OutX >> 16, c.x) << c.flags;
    EXPECT_EQ(r.OutY >> 16, c.y) << c.flags;
  }
}

TEST_F(CoverTest, EvasionGoesAwayAndRejectsCellsInLine) {
  TUnit& u = tank(0, 30.5f, 30.5f);
  TUnit& other = tank(1, 20.5f, 30.5f);
  int32_t x = 0, y = 0;
  CurrentUnit = &u;
  ASSERT_EQ(FindEvadePos(&u, &other, &x, &y, 4096), 1);
  EXPECT_GT(x, u.PosX);
  // Straight south of a unit on a house column: the only cell in reach shares its x.
  TUnit& v = tank(2, kHouse + 0.5f, 20.5f);
  TUnit& w = tank(3, kHouse + 0.5f, 10.5f);
  CurrentUnit = &v;
  EXPECT_EQ(FindEvadePos(&v, &w, &x, &y, 1000), 0);
}

TEST_F(CoverTest, ReservedCellIsKeptReachedAndReleased) {
  TUnit& u = tank(0, 30.5f, 30.5f);
  TCoverRequest r = around(u, 0);
  ASSERT_EQ(FindCoverPos(&r), 1);
  // No route: the end cell is the unit's own cell, not the reserved one.
  CheckReservedPositions(&u);
  EXPECT_EQ(u.ReservedCellX, 0);
  EXPECT_EQ(reservation(kHouse, kHouse), 0);
  ASSERT_EQ(FindCoverPos(&r), 1);
  u.PosX = r.OutX, u.PosY = r.OutY;  // standing on it
  CheckReservedPositions(&u);
  EXPECT_EQ(reservation(kHouse, kHouse), CELL_REACHED);
  EXPECT_EQ(u.ReservedCellX, r.OutX);
}

}  // namespace
