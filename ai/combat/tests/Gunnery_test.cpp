/*
 * Checks the gunnery rules one at a time: load times and ammunition choice, the hit number,
 * penetration against armour, and the hatch timer. The fixture fills a gun, two ammunition records
 * and a vehicle type by hand; a test hangs what it needs on a global unit, calls the rule and
 * reads back its result or the unit's fields. The tuning values in _ai and _mg are globals too, so
 * they must be set before the call that depends on them. Loading, ammunition changes and the hatch
 * timer carry state in the unit between calls, which makes the order of calls part of what is
 * checked.
 */
#include "ai/combat/Gunnery.h"
#include "ai/combat/tests/CombatTestEnv.h"
#include "ai/world/Weapons.h"

#include <cmath>
#include <cstring>
#include <functional>
#include <span>

namespace {

// Owns the hand-made records from SetUp to TearDown; units only point at them.
struct GunneryTest : CombatTest {
  GUNCSV* gun = nullptr;
  AMMOCSV* ammo = nullptr;  // two records: AP and HE
  UNITCSV* type = nullptr;

  void SetUp() override {
    CombatTest::SetUp();
    gun = static_cast<GUNCSV*>(plat::arenaCalloc(sizeof(GUNCSV)));
    ammo = static_cast<AMMOCSV*>(plat::arenaCalloc(2 * sizeof(AMMOCSV)));
    type = static_cast<UNITCSV*>(plat::arenaCalloc(sizeof(UNITCSV)));
    gun->LoadTime = 4000;
    gun->MagazineTime = 9000;
    gun->RoundsPerLoad = 1;
    for (int k = 0; k < 2; ++k) {
      ammo[k].AmmoKind = static_cast<uint8_t>(k);
      ammo[k].Range = 2500;
      // Both kinds share one table and one range, so a difference between them can only come from
      // the counts and the slot state.
      const uint16_t pen[5] = {100, 90, 80, 60, 40};
      std::memcpy(ammo[k].Penetration, pen, sizeof pen);
    }
    // The two ends of the experience scale are equal, so crew experience drops out; 100 is a
    // percentage that leaves LoadTime at 4000.
    _ai.LoadDelayExp0 = _ai.LoadDelayExp100 = 100;
  }
  void TearDown() override {
    // The units are global and some tests set Type to the fixture's record, so those pointers are
    // dropped before the record is freed.
    for (auto& u : std::span(_Unit, MAXUNIT)) u.Type = nullptr;
    plat::arenaFree(gun);
    plat::arenaFree(ammo);
    plat::arenaFree(type);
    CombatTest::TearDown();
  }
  // A unit with the test gun in slot 0: counts AP, HE; AP in the breech.
  TUnit& armed(int i, int ap, int he) {
    TUnit& u = tank(i, 10, 10);
    u.Gun[0] = gun;
    u.Ammo[0][0] = &ammo[0];
    u.Ammo[0][1] = &ammo[1];
    u.AmmoCount[0][0] = ap;
    u.AmmoCount[0][1] = he;
    // Wanted equals loaded, so no ammunition change is pending. The breech round is not part of
    // the counts: ap = 0 still leaves one AP round to fire.
    u.LoadedAmmo[0] = u.WantedAmmo[0] = 0;
    u.StatusCache[6] = 0;
    return u;
  }
};

TEST_F(GunneryTest, MagazineOfThreeGivesLoadLoadChange) {
  gun->MagazineSize = 3;
  TUnit& u = armed(0, 10, 0);
  struct Step {
    int time, fresh;
  } steps[] = {{4000, 0}, {4000, 0}, {9000, 1}, {4000, 0}};
  // The position in the magazine is kept between calls: with three rounds, two plain loads of 4000
  // lead to the change of 9000, which reports fresh, and the fourth call starts the next magazine.
  for (const auto& s : steps) {
    int fresh = -1;
    EXPECT_EQ(CalcLoadTime(&u, 0, &fresh), s.time);
    EXPECT_EQ(fresh, s.fresh);
  }
  // Without a magazine a load counts as fresh but costs the plain LoadTime, not MagazineTime.
  gun->MagazineSize = 0;
  int fresh = -1;
  EXPECT_EQ(CalcLoadTime(&u, 0, &fresh), 4000);
  EXPECT_EQ(fresh, 1);
  // An empty gun slot must also write fresh: the 1 left by the call before has to become 0.
  u.Gun[0] = nullptr;
  EXPECT_EQ(CalcLoadTime(&u, 0, &fresh), 0);
  EXPECT_EQ(fresh, 0);
}

TEST_F(GunneryTest, LoadTimeScalesWithCrewLoaderDamageAndRateOfFire) {
  // Each row moves one factor from the base of 4000: experience 50 gives 4000 * 50 / 100 = 2000,
  // loader damage 3 doubles the time and 5 adds nothing beyond that, and the rate-of-fire option
  // halves it.
  struct Case {
    int exp, loaderDamage, rof, time;
  } cases[] = {{100, 0, 0, 4000}, {50, 0, 0, 2000}, {100, 3, 0, 8000}, {100, 5, 0, 8000}, {100, 0, 1, 2000}};
  for (const auto& c : cases) {
    TUnit& u = armed(0, 10, 0);
    *type = *u.Type.get();
    type->OptionFlags = c.rof ? (1 << 12) : 0;
    u.Type = type;
    u.StatusCache[6] = static_cast<int8_t>(c.loaderDamage);
    _ai.LoadDelayExp0 = _ai.LoadDelayExp100 = c.exp;
    int fresh;
    EXPECT_EQ(CalcLoadTime(&u, 0, &fresh), c.time) << c.exp << " " << c.loaderDamage << " " << c.rof;
  }
}

TEST_F(GunneryTest, BreechRoundIsNotOutAndGoesBackOnAChange) {
  TUnit& u = armed(0, 0, 2);
  EXPECT_EQ(IsOutOfAmmo(&u, 0, 0), 0);  // the round in the breech counts
  EXPECT_EQ(IsOutOfAmmo(&u, 0, 1), 0);
  // Marks the gun as ready to fire, which is what makes the change below cost 3000 on top of the
  // normal load.
  u.Loaded[0] = 1;
  SelectAmmo(&u, 0, 1);
  EXPECT_EQ(u.LoadedAmmo[0], 1);
  EXPECT_EQ(u.PrevLoadedAmmo[0], 0);
  EXPECT_EQ(u.AmmoCount[0][0], 1);       // returned to the stock
  // One of the two HE rounds has moved into the breech, so the stock and the breech together still
  // hold what they held before.
  EXPECT_EQ(u.AmmoCount[0][1], 1);
  EXPECT_EQ(u.Loaded[0], 0);
  EXPECT_EQ(u.LoadTime[0], 4000 + 3000);  // a loaded gun changes type
  SelectAmmo(&u, 0, 1);                   // already loaded: nothing
  EXPECT_EQ(u.AmmoCount[0][1], 1);
}

TEST_F(GunneryTest, ExhaustedTypeKeepsTheLoadedOneAndTellsThePlayer) {
  TUnit& u = armed(0, 3, 0);
  u.PlayerUnit = 1;
  u.OrderPending = 1;
  // A unit target is the top bit plus the unit index, here unit 5.
  u.OrderTarget = 0x80000005;
  u.WantedAmmo[0] = 1;
  SelectAmmo(&u, 0, 1);
  // With no HE left the wish falls back to the AP round in the breech, and the pending order is
  // dropped together with its target so that neither outlives the other.
  EXPECT_EQ(u.WantedAmmo[0], 0);
  EXPECT_EQ(u.LoadedAmmo[0], 0);
  EXPECT_EQ(u.OrderPending, 0);
  EXPECT_EQ(u.OrderTarget, 0);
  EXPECT_TRUE(sent(971));
}

TEST_F(GunneryTest, EmptyBreechTakesOneLoadFromALinkedSlot) {
  TUnit& u = armed(0, 0, 0);
  u.Gun[1] = gun;
  u.Ammo[1][0] = &ammo[0];
  u.AmmoCount[0][0] = 5;
  // A negative count is a link, not a quantity. The load is taken from slot 0 (5 becomes 4) and
  // the -1 must survive, or the slot would lose its link.
  u.AmmoCount[1][0] = -1;  // slot 1 uses slot 0's counts
  u.LoadedAmmo[1] = AMMO_NONE;
  u.PlayerUnit = 1;
  SelectAmmo(&u, 1, 0);
  EXPECT_EQ(u.LoadedAmmo[1], 0);
  EXPECT_EQ(u.AmmoCount[0][0], 4);
  EXPECT_EQ(u.AmmoCount[1][0], -1);
  ASSERT_TRUE(sent(920));
  // Reads the newest message, so 920 has to be the last one sent; its second parameter is the
  // stock left in the linked slot.
  EXPECT_EQ(_GameMessages.Entry[_GameMessages.WriteIndex - 1].Param[1], 4);
}

TEST_F(GunneryTest, HitNumberStaysOnTheDiceScale) {
  TUnit& s = armed(0, 5, 5);
  TUnit& t = unit(1, "M4A1", 10, 30, 1);
  UpdatePairGeometry(0, 1);
  _mg.DistScaleHitNumber = 256;
  // The number is held between 2 and 12, the range of two dice. Extreme experience values push
  // against both ends, smoke cannot take it below 2, and AlwaysHit gives 12 even where experience
  // alone gives 2.
  struct Case {
    int exp0, smoke, always, low, high;
  } cases[] = {{1000, 0, 0, 12, 12}, {0, 0, 0, 2, 2}, {1, 15, 0, 2, 2}, {0, 0, 1, 12, 12}, {100, 0, 0, 2, 12}};
  for (const auto& c : cases) {
    _ai.HitModExp1_0 = _ai.HitModExp1_100 = c.exp0;
    _ai.AlwaysHit = static_cast<uint8_t>(c.always);
    // The low four bits hold the smoke level; the rest of the pair's word is kept.
    _SpottingMatrix2[0][1] = (_SpottingMatrix2[0][1] & ~0xF) | c.smoke;
    const int n = CalcHitNumber(&s, &t, 0);
    EXPECT_GE(n, c.low) << c.exp0;
    EXPECT_LE(n, c.high) << c.exp0;
  }
  _ai.AlwaysHit = 0;
}

TEST_F(GunneryTest, ShooterSpeedAndSmokeLowerTheHitNumber) {
  TUnit& s = armed(0, 5, 5);
  TUnit& t = unit(1, "M4A1", 10, 30, 1);
  UpdatePairGeometry(0, 1);
  _mg.DistScaleHitNumber = 256;
  s.StatusCache[13] = 100;
  _ai.HitModExp1_0 = _ai.HitModExp1_100 = 100;  // the crew neither adds nor takes away
  int still = 12;
  // At the top of the scale a penalty could vanish in the limit, so the distance scale grows until
  // the number is 9 or less.
  for (int scale = 256; scale < 256 * 40 && still > 9; scale += 64) {
    _mg.DistScaleHitNumber = scale;  // farther until the number leaves the top of the scale
    still = CalcHitNumber(&s, &t, 0);
  }
  // From 5 to 10, a loss of two lands between 3 and 8, clear of both limits, so the differences
  // below are exact.
  ASSERT_GT(still, 4);
  ASSERT_LT(still, 11);
  s.Speed = 2.5f;
  EXPECT_EQ(CalcHitNumber(&s, &t, 0), still - 2);
  // Standing again, so that smoke is measured alone.
  s.Speed = 0;
  _SpottingMatrix2[0][1] |= 3;  // smoke 3: minus 2
  EXPECT_EQ(CalcHitNumber(&s, &t, 0), still - 2);
  EXPECT_EQ(UpdatePairGeometry(0, 1), 3);  // the smoke bits survive a refresh
  // The units stand 20 cells apart, so the distance counts ten to a cell.
  EXPECT_NEAR(GetUnitDistance(0, 1), 200, 1);
}

TEST_F(GunneryTest, PenetrationByRange) {
  // The figures fit table entries at 100, 500, 1000, 1500 and 2000 m with straight lines between:
  // 300 m is halfway from 100 to 90, giving 95. Below the first entry and beyond the last the
  // value is held, until it drops to 0 past the range of 2500.
  struct Case {
    int metres, pen;
  } cases[] = {{0, 100}, {99, 100}, {100, 100}, {300, 95}, {1250, 70}, {2000, 40}, {2400, 40}, {2501, 0}};
  for (const auto& c : cases) EXPECT_EQ(GetPenetrationAtRange(&ammo[0], c.metres), c.pen) << c.metres;
  // The inverse question: how far out the armour can still be pierced. Armour 40 reaches 2500,
  // because the last value holds to the end of the range; armour equal to the best penetration, or
  // above it, gives 0.
  struct Reach {
    float armour;
    int metres;
  } reaches[] = {{100, 0}, {120, 0}, {95, 300}, {70, 1250}, {40, 2500}, {10, 2500}};
  for (const auto& r : reaches) EXPECT_EQ(CalcMaxPenetrationRange(&ammo[0], r.armour), r.metres) << r.armour;
  EXPECT_EQ(GetPenetrationAtRange(nullptr, 10), 0);
  EXPECT_EQ(GetAmmoMaxRange(&ammo[0]), 2500);
}

TEST_F(GunneryTest, EffectiveArmourBySectorAndSlope) {
  armed(0, 1, 1);
  TUnit& t = tank(1, 10, 10);
  *type = *t.Type.get();
  t.Type = type;
  for (int k = 0; k < 3; ++k) type->ArmourBase[k] = 80.0f - 20.0f * k;  // front 80, side 60, rear 40
  type->ArmourSlope[0] = 120.0f;  // zone 0 reads 180 - 120 = 60 degrees
  type->ArmourSlope[1] = 90.0f;
  type->ArmourSlope[2] = 90.0f;
  for (int r = 0; r < 4; ++r) t.ActorMatrix[r][r] = 1.0f;
  // The target stands at 10,10, and the shooter's side of it picks the plate: smaller y is the
  // front, larger y the rear, either x the side. The front plate of 80 at 60 degrees counts as 80
  // / sin 60, about 92.4.
  struct Case {
    float sx, sy, armour;
  } cases[] = {{10, 5, 80.0f / 0.8660254f}, {15, 10, 60.0f}, {10, 15, 40.0f}, {5, 10, 60.0f}};
  // Side and rear slopes of 90 degrees face the shooter square on.
  for (const auto& c : cases) {
    _Unit[0].PosX = static_cast<int32_t>(c.sx * 65536), _Unit[0].PosY = static_cast<int32_t>(c.sy * 65536);
    EXPECT_NEAR(CalcEffectiveArmour(0, 1, 0), c.armour, 0.5f) << c.sx << "," << c.sy;
  }
  // The last case left the shooter at the side, so it goes back to the front, where a plate of
  // zero must give exactly zero whatever its slope.
  type->ArmourBase[0] = 0;
  _Unit[0].PosX = 10 << 16, _Unit[0].PosY = 5 << 16;
  EXPECT_EQ(CalcEffectiveArmour(0, 1, 0), 0.0f);
}

// What was asked of a target before does not colour the answer: after each
// change to the target (its turn in the engine's matrix, its heading, its
// plates) it gives what a target never asked before gives in the same state.
TEST_F(GunneryTest, EffectiveArmourFollowsEveryChangeOfTheTarget) {
  armed(0, 1, 1);
  _Unit[0].PosX = 10 << 16, _Unit[0].PosY = 5 << 16;
  TUnit& t = tank(1, 10, 10);
  *type = *t.Type.get();
  for (int k = 0; k < 3; ++k) type->ArmourBase[k] = 80.0f - 20.0f * k;
  type->ArmourSlope[0] = 120.0f;
  type->ArmourSlope[1] = type->ArmourSlope[2] = 90.0f;
  auto placeLike = [&](TUnit& u) {
    u.Type = type;
    for (int r = 0; r < 4; ++r)
      for (int c = 0; c < 4; ++c) u.ActorMatrix[r][c] = r == c ? 1.0f : 0.0f;
  };
  placeLike(t);
  // In radians; the first change turns the matrix about the x axis, which tips the front plate
  // relative to a shooter standing along y.
  const float tilt = 0.3f;
  const std::function<void(TUnit&)> changes[] = {
      [&](TUnit& u) {
        u.ActorMatrix[1][1] = u.ActorMatrix[2][2] = std::cos(tilt);
        u.ActorMatrix[1][2] = -std::sin(tilt), u.ActorMatrix[2][1] = std::sin(tilt);
      },
      [&](TUnit& u) {
        u.ActorMatrix[1][1] = u.ActorMatrix[2][2] = 1.0f, u.ActorMatrix[1][2] = u.ActorMatrix[2][1] = 0.0f;
      },
      // The side plate sloped as the front: only the face turned to the shooter differs.
      [&](TUnit& u) { type->ArmourSlope[1] = 120.0f, u.Heading = 0x4000; },
      [&](TUnit& u) { u.Heading = 0; },
      [&](TUnit&) { type->ArmourSlope[0] = 150.0f; },
      [&](TUnit&) { type->ArmourBase[0] = 100.0f; },
  };
  // Asked once before any change, so a result wrongly kept from this call would show up in the
  // loop.
  float before = CalcEffectiveArmour(0, 1, 0);
  int fresh = 2;
  for (const auto& change : changes) {
    TUnit& other = tank(fresh, 10, 10);
    placeLike(other);
    // The changes build on each other, so the new unit first takes over the heading and matrix
    // reached so far.
    other.Heading = t.Heading;
    std::memcpy(other.ActorMatrix, t.ActorMatrix, sizeof t.ActorMatrix);
    change(t);
    // Both units share one type record. The changes assign fixed values instead of adding, so
    // running one twice leaves the same plates.
    change(other);
    const float now = CalcEffectiveArmour(0, 1, 0);
    EXPECT_EQ(now, CalcEffectiveArmour(0, fresh, 0)) << "change " << fresh - 2;
    // Without a visible difference the equality above would also hold for a stale answer.
    EXPECT_NE(now, before) << "change " << fresh - 2;
    before = now;
    ++fresh;
  }
}

// What an observer saw of a target before does not colour its answer either:
// after each move of the observer or the target (across, up, back to where it
// was) it gives what an observer never asked before gives from the same place.
TEST_F(GunneryTest, EffectiveArmourFollowsEveryMoveOfEitherUnit) {
  armed(0, 1, 1);
  TUnit& t = tank(1, 10, 10);
  *type = *t.Type.get();
  for (int k = 0; k < 3; ++k) type->ArmourBase[k] = 80.0f - 20.0f * k;
  type->ArmourSlope[0] = 120.0f;
  type->ArmourSlope[1] = type->ArmourSlope[2] = 100.0f;
  t.Type = type;
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) t.ActorMatrix[r][c] = r == c ? 1.0f : 0.0f;
  TUnit& s = _Unit[0];
  s.PosX = 10 << 16, s.PosY = 5 << 16, s.PosZ = 0;
  // Offsets are in cells with 16 fraction bits, applied one after another. They cancel out: the
  // observer goes one cell across and three up and returns, the target half a cell in y and two in
  // x and returns.
  struct Move {
    TUnit* unit;
    int32_t dx, dy, dz;
  } moves[] = {{&s, 1 << 16, 0, 0},  {&s, 0, 0, 3 << 16},  {&t, 0, 1 << 15, 0}, {&t, -(2 << 16), 0, 0},
               {&s, -(1 << 16), 0, 0}, {&s, 0, 0, -(3 << 16)}, {&t, 2 << 16, -(1 << 15), 0}};
  float before = CalcEffectiveArmour(0, 1, 0);
  const float start = before;
  int fresh = 2;
  for (const Move& m : moves) {
    m.unit->PosX += m.dx, m.unit->PosY += m.dy, m.unit->PosZ += m.dz;
    // Here the observer is the new unit, placed exactly on the old one, while the target stays the
    // same.
    TUnit& other = tank(fresh, 0, 0);
    other.PosX = s.PosX, other.PosY = s.PosY, other.PosZ = s.PosZ;
    const float now = CalcEffectiveArmour(0, 1, 0);
    EXPECT_EQ(now, CalcEffectiveArmour(fresh, 1, 0)) << "move " << fresh - 2;
    EXPECT_NE(now, before) << "move " << fresh - 2;
    before = now;
    ++fresh;
  }
  EXPECT_EQ(before, start);  // every unit back where it started
}

TEST_F(GunneryTest, HatchOpensAfterTheDelayUnlessUnderFire) {
  TUnit& u = tank(0, 10, 10);
  // Equal ends again remove experience. With a step of 400 the first call starts the timer and
  // already takes its step off: 1000, 600, 200, and the third call runs it out and opens the
  // hatch.
  _ai.HatchOpenDelayExp0 = _ai.HatchOpenDelayExp100 = 1000;
  _Timing[TIM_STEP] = 400;
  u.Hatch = 0;
  UpdateHatchTimer(&u);
  EXPECT_EQ(u.HatchTimer, 600);
  EXPECT_EQ(u.Hatch, 0);
  UpdateHatchTimer(&u);
  UpdateHatchTimer(&u);
  EXPECT_EQ(u.Hatch, 1);
  // Fire closes the hatch at once and clears the timer, so a later opening has to wait the full
  // delay again.
  u.UnderFire = 1;
  UpdateHatchTimer(&u);
  EXPECT_EQ(u.Hatch, 0);
  EXPECT_EQ(u.HatchTimer, 0);
  u.UnderFire = 0;
  u.Hatch = 2;  // another hatch bit: no timer starts
  UpdateHatchTimer(&u);
  EXPECT_EQ(u.HatchTimer, 0);
  // For a player unit the hatch is left as it is, even under fire.
  u.PlayerUnit = 1;
  u.UnderFire = 1;
  u.Hatch = 3;
  UpdateHatchTimer(&u);
  EXPECT_EQ(u.Hatch, 3);
}

}  // namespace
