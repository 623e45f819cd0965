#include "engine/host/sim/TankDamage.h"

#include <gtest/gtest.h>

#include "FightFixture.h"

namespace {

using fight::AIRecorder;
using fight::kOne;

FixVector at(double x, double y, double z = 0) {
  return FixVector{int32_t(x * kOne), int32_t(y * kOne), int32_t(z * kOne)};
}

TEST(DamageGeometry, AngleOfTheFourAxes) {
  struct Case {
    int32_t dx, dy, angle;
  } cases[] = {{1, 0, 0}, {0, -1, 0x8000}, {-1, 0, 0x10000}, {0, 1, 0x18000},
               // Steeper than 0x4000 : 1 counts as straight along y.
               {1, 0x4001, 0x18000}, {1, -0x4001, 0x8000},
               // Off the axes the arc tangent truncates toward zero before the turn is added.
               {kOne, -kOne, 0x4000 - 1}, {-kOne, kOne, 0x14000}, {kOne, kOne, 0x1C001}};
  for (const Case& c : cases)
    EXPECT_EQ(vxAngleOf(0, 0, c.dx, c.dy), c.angle) << c.dx << "," << c.dy;
  EXPECT_EQ(vxAngleOf(5 * kOne, 7 * kOne, 6 * kOne, 7 * kOne), 0) << "a start off the origin";
}

TEST(DamageGeometry, SideFractionIsASquaredRatio) {
  const FixVector a = at(0, 0), b = at(4, 0);
  EXPECT_EQ(vxSideFraction(a, b, at(2, 0)), 25);
  EXPECT_EQ(vxSideFraction(a, b, at(0, 0)), 0);
  // The divisor is rounded down: the far end reads a little over 100.
  EXPECT_EQ(vxSideFraction(a, b, at(4, 0)), 102);
  EXPECT_EQ(vxSideFraction(at(0, 0), at(0, 8), at(0, 2)), 6);
  // A side too short to measure keeps a divisor of 16.
  EXPECT_EQ(vxSideFraction(a, a, a), 0);
}

TEST(DamageGeometry, VerticalLinesCrossLikeAnyOther) {
  double m, c;
  vxLineCoefficients(1.0, 0.0, 1.02, 5.0, &m, &c);
  EXPECT_EQ(m, kVerticalSlope);
  EXPECT_EQ(c, 0.0);
  FixVector x;
  // A vertical shell path across a horizontal side.
  ASSERT_TRUE(vxSegmentCrossesSide(at(1, -5), at(1, 5), at(-2, 0), at(2, 0), &x));
  EXPECT_EQ(x.x, kOne);
  EXPECT_EQ(x.y, 0);
  // A horizontal path across a vertical side.
  ASSERT_TRUE(vxSegmentCrossesSide(at(-5, 1), at(5, 1), at(3, -2), at(3, 2), &x));
  EXPECT_EQ(x.x, 3 * kOne);
  EXPECT_EQ(x.y, kOne);
  // Past the side's end there is no crossing; the line test alone does not look at the path's ends.
  EXPECT_FALSE(vxSegmentCrossesSide(at(-5, 3), at(5, 3), at(3, -2), at(3, 2), &x));
  EXPECT_FALSE(vxSegmentCrossesSide(at(-5, 1), at(1, 1), at(3, -2), at(3, 2), &x));
  EXPECT_TRUE(vxLineCrossesSide(at(-5, 1), at(1, 1), at(3, -2), at(3, 2), &x));
  // Vertical lines apart do not meet, though both carry the marker's intercept.
  EXPECT_FALSE(vxLineIntersection(at(0, -10), at(0, 5), at(-2, 3), at(-2, -3), &x));
  // Parallel lines apart do not meet.
  EXPECT_FALSE(vxLineIntersection(at(0, 0), at(4, 0), at(0, 3), at(4, 3), &x));
}

TEST(DamageGeometry, HitHeightPercentAndTheNarrowSide) {
  int32_t low, high;
  EXPECT_EQ(vxHitHeight(50, kOne, 0, 0, 2 * kOne, 2 * kOne, &low, &high), 50);
  EXPECT_EQ(low, 0);
  EXPECT_EQ(high, 2 * kOne);
  EXPECT_EQ(vxHitHeight(50, 3 * kOne, 0, 0, 2 * kOne, 2 * kOne, &low, &high), -1);
  EXPECT_EQ(vxHitHeight(50, -1, 0, 0, 2 * kOne, 2 * kOne, &low, &high), -1);
  // Lower and upper edge 40 raw units apart: no division by zero, a bounded percentage.
  const int32_t h = vxHitHeight(0, 20, 0, 0, 40, 40, &low, &high);
  EXPECT_GE(h, 0);
  EXPECT_LE(h, 100);
  EXPECT_EQ(vxHitHeight(0, 5, 5, 5, 5, 5, &low, &high), 0);
}

class TankDamage : public fight::FightTest {};

TEST_F(TankDamage, PathThroughDriverEngineAmmoGrades321) {
  activeUnit(3, 1);
  // One row of the lower-hull view: driver, engine, gun ammunition, then outlines past the table.
  const auto v = vehicle(3, 0, 12, 1);
  const uint8_t row[4] = {1, 22, 14, 14};
  std::memcpy(v.picture, row, 4);
  vxNewlyDamaged[0] = vxNewlyDamaged[1] = 0;
  vxTraceDamagePicture(v.actor, 0, 0, 3, 0, v.picture, 12, 100 * kOne);
  EXPECT_EQ(pending(3, 1), 3);
  EXPECT_EQ(pending(3, 22), 2);
  EXPECT_EQ(pending(3, 14), 1) << "a used-up penetration still grades what follows";
  EXPECT_EQ(vxNewlyDamaged[0], (1u << 1) | (1u << 22) | (1u << 14));
  EXPECT_EQ(vxReportDamagedComponents(v.actor), "/Driver/Gun Ammo/Engine");
}

TEST_F(TankDamage, PenetrationByCosineAndHitAngle) {
  activeUnit(2, 1);
  const auto v = vehicle(2, 0);
  struct Case {
    int32_t angle;
    float cosine;
    int32_t penetration;
  } cases[] = {
      // The collision's cosine scales the shell; a rounding past 1 counts as 1.
      {0, 1.0001f, 100 * kOne}, {0, -1.0001f, 100 * kOne}, {0, 0.75f, 75 * kOne},
      // Never below half the shell's penetration.
      {0, 0.2f, 50 * kOne},
      // Without a cosine the obliquity from the sector's face counts: 45 degrees at its edge.
      {0x10000, -10000.0f, 100 * kOne}, {0xC000, -10000.0f, int32_t(100 * kOne * 0.70710678)}};
  for (const Case& c : cases) {
    const int32_t r = vxComputePenetration(v.actor, 0, c.angle, 0, nullptr, c.cosine);
    EXPECT_NEAR(r, c.penetration, 400) << c.angle << " " << c.cosine;
  }
  // Armour of the front sector (0) takes its share.
  units[2].Armour[2] = 30.0f;
  vxSeedRandom(kRandomStartSeed);
  const int32_t r = vxComputePenetration(v.actor, 0, 0x10000, 0, nullptr, -10000.0f);
  EXPECT_GE(r, 100 * kOne - 33 * kOne);
  EXPECT_LE(r, 100 * kOne - 27 * kOne);
}

TEST_F(TankDamage, ComponentGradesAtTheStrengthBounds) {
  activeUnit(2, 1);
  const auto v = vehicle(2, 0);
  struct Case {
    int component;
    int32_t remaining;
    int grade;
  } cases[] = {{22, 121 * kOne, 3}, {22, 120 * kOne, 2}, {22, 60 * kOne + 1, 2},
               {22, 60 * kOne, 1},  {22, 0, 1},          {22, -5 * kOne, 1}};
  for (const Case& c : cases) {
    units[2].PendingDamage[1] = 0;
    int32_t r = c.remaining;
    EXPECT_EQ(vxHitComponent(v.actor, c.component, &r), c.grade) << c.remaining;
    EXPECT_EQ(r, c.remaining - 120 * kOne);
    EXPECT_EQ(pending(2, c.component), c.grade);
  }
}

TEST_F(TankDamage, TraceRunsSkipsUnknownValuesAndKeepsTheStrongerState) {
  activeUnit(4, 1);
  const auto v = vehicle(4, 0, 30, 1);
  // Driver, a value past the table, driver again: two runs of the driver.
  const uint8_t row[10] = {1, 1, 200, 200, 1, 1, 1, 1, 1, 1};
  std::memcpy(v.picture, row, sizeof row);
  vxNewlyDamaged[0] = vxNewlyDamaged[1] = 0;
  vxTraceDamagePicture(v.actor, 0, 0, 9, 0, v.picture, 30, 15 * kOne);
  // First run: 15 > 10 grade 3; second run: 5 left, grade 1, which must not lower the 3.
  EXPECT_EQ(pending(4, 1), 3);
  EXPECT_EQ(units[4].PendingDamage[2], 0u) << "value 200 names no component";
  // A trace of length 1 or less reads exactly its start.
  units[4].PendingDamage[0] = 0;
  vxTraceDamagePicture(v.actor, 2, 0, 3, 0, v.picture, 30, 50 * kOne);
  EXPECT_EQ(units[4].PendingDamage[0], 0u);
  vxTraceDamagePicture(v.actor, 1, 0, 2, 0, v.picture, 30, 50 * kOne);
  EXPECT_EQ(pending(4, 1), 3);
}

TEST_F(TankDamage, AComponentIsNamedOncePerVehicle) {
  activeUnit(5, 1);
  const auto v = vehicle(5, 0);
  const auto other = vehicle(6, 1);
  activeUnit(6, 1);
  for (int round = 0; round < 2; ++round) {
    vxNewlyDamaged[0] = (1u << 0) | (1u << 5) | (1u << 31);
    vxNewlyDamaged[1] = 1u << 0;  // component 32
    const std::string text = vxReportDamagedComponents(v.actor);
    EXPECT_EQ(text, round == 0 ? "/Commander/Cargo" : "") << round;
  }
  EXPECT_EQ(v.local->reportedComponents[0], (1u << 0) | (1u << 5) | (1u << 31));
  vxNewlyDamaged[0] = 1u << 5;
  vxNewlyDamaged[1] = 0;
  EXPECT_EQ(vxReportDamagedComponents(other.actor), "/Commander") << "another vehicle has its own record";
}

TEST_F(TankDamage, PicturePointsOfTheFourSides) {
  activeUnit(1, 1);
  const auto v = vehicle(1, 0, 36, 21);
  struct Case {
    int side, percent, x, y;
  } cases[] = {{kSideRear, 50, 5, 0}, {kSideFront, 100, 11, 20}, {kSideLeft, 25, 0, 15}, {kSideRight, 0, 11, 20}};
  for (const Case& c : cases) {
    const PicturePoint p = vxDamagePicturePoint(v.actor, 2, c.side, c.percent);
    EXPECT_EQ(p.x, c.x) << c.side;
    EXPECT_EQ(p.y, c.y) << c.side;
    EXPECT_EQ(p.base, v.picture + 24);
    EXPECT_EQ(p.stride, 36);
  }
  const auto bare = vehicle(2, 1);
  const PicturePoint none = vxDamagePicturePoint(bare.actor, 1, kSideFront, 50);
  EXPECT_EQ(none.base, nullptr);
  EXPECT_EQ(none.x + none.y + none.stride, 0);
}

TEST_F(TankDamage, ShellTakesTheSideNearestItsEndAndItsHeight) {
  activeUnit(1, 1);
  const auto v = vehicle(1, 0);
  // The front's upper edge stands at 4.0: the same height is 25 % there, 50 % at the rear.
  v.parts[0].hitBox[6].z = v.parts[0].hitBox[7].z = 4 * kOne;
  const ActorPart* hull = &v.parts[0];
  EXPECT_EQ(vxResolveShot(v.actor, at(0, -10, 1), at(0, -2.5, 1), hull, 0, 0, nullptr, -10000.0f), 0x400 | 50);
  EXPECT_EQ(vxResolveShot(v.actor, at(0, -10, 1), at(0, 5, 1), hull, 0, 0, nullptr, -10000.0f), 0x400 | 25)
      << "through both: the front is nearer the end";
  EXPECT_EQ(vxResolveShot(v.actor, at(0, -10, 3), at(0, -2.5, 3), hull, 0, 0, nullptr, -10000.0f), 0)
      << "above the rear's upper edge";
  EXPECT_EQ(vxResolveShot(v.actor, at(10, -10, 1), at(9, -9, 1), hull, 0, 0, nullptr, -10000.0f), 0) << "a miss";
}

TEST_F(TankDamage, KindElevenEndsAtOnceWithOneReport) {
  activeUnit(7, 11);
  activeUnit(1, 1);
  const auto target = vehicle(7, 0, 12, 4);
  const auto shooter = vehicle(1, 1);
  std::memset(target.picture, 22, 48);
  const FixVector p0 = at(0, -10, 1), p1 = at(0, -2.5, 1);
  EXPECT_EQ(vxDamageTank(&p0, &p1, target.actor, 1, shooter.actor, 0, 0, 0, 0, -10000.0f), 1);
  ASSERT_EQ(AIRecorder::objectHits.size(), 1u);
  EXPECT_EQ(AIRecorder::objectHits[0].target, 7);
  ASSERT_EQ(AIRecorder::shotHits.size(), 1u);
  EXPECT_EQ(AIRecorder::shotHits[0], std::make_pair(7, 1));
  EXPECT_EQ(units[7].PendingDamage[1], 0u) << "no picture trace";
  EXPECT_EQ(vxShotEffectKind(), ammo.ShotEffect) << "class 0 after a kind-11 hit";
}

TEST_F(TankDamage, PenetratingShellDamagesReportsAndReacts) {
  activeUnit(2, 1);
  activeUnit(1, 1);
  const auto target = vehicle(2, 0, 12, 6);
  const auto shooter = vehicle(1, 1);
  std::memset(target.picture, 22, 72);
  int reactions = 0;
  hostNeighbours.vehicles.hitReaction = [&](ScapeActor* t, ScapeActor* s, int32_t, int32_t, int32_t, int32_t) {
    EXPECT_EQ(t, target.actor);
    EXPECT_EQ(s, shooter.actor);
    ++reactions;
  };
  const FixVector p0 = at(0, -10, 0.5), p1 = at(0, -2.5, 0.5);
  const int32_t hit = vxDamageTank(&p0, &p1, target.actor, 1, shooter.actor, 3, 4, 0, 0, -10000.0f);
  EXPECT_EQ(hit, 0x400 | 25);
  EXPECT_EQ(AIRecorder::shotHits.size(), 1u);
  ASSERT_EQ(AIRecorder::objectHits.size(), 1u);
  EXPECT_EQ(AIRecorder::objectHits[0].pending[1], 2u << 12) << "the engine (22): 100 against 120 is grade 2";
  EXPECT_EQ(reactions, 1);
  // A test shot (mode 0) finds the hit but changes nothing.
  units[2].PendingDamage[1] = 0;
  EXPECT_EQ(vxDamageTank(&p0, &p1, target.actor, 0, shooter.actor, 3, 4, 0, 0, -10000.0f), 0x400 | 25);
  EXPECT_EQ(units[2].PendingDamage[1], 0u);
  EXPECT_EQ(AIRecorder::objectHits.size(), 1u);
  EXPECT_EQ(reactions, 2);
}

TEST_F(TankDamage, ArmourStopsTheShellWithResultOne) {
  activeUnit(2, 1);
  const auto target = vehicle(2, 0, 12, 6);
  std::memset(target.picture, 22, 72);
  // Armour 500 in every sector of the lower hull.
  for (int k = 0; k < 4; ++k) units[2].Armour[k] = 500.0f;
  const FixVector p0 = at(0, -10, 0.5), p1 = at(0, -2.5, 0.5);
  EXPECT_EQ(vxDamageTank(&p0, &p1, target.actor, 1, nullptr, 0, 0, 0, 0, -10000.0f), 1);
  EXPECT_EQ(units[2].PendingDamage[1], 0u);
  EXPECT_EQ(AIRecorder::shotHits.size(), 1u);
  EXPECT_TRUE(AIRecorder::objectHits.empty()) << "a shell that does not get through is no object hit";
}

TEST_F(TankDamage, RealismFifteenSparesThePlayerButShotHitRuns) {
  activeUnit(0, 1);
  activeUnit(1, 1);
  vxPlayerUnit = 0;
  engineScenario.realismSettings[15] = 1;
  const auto player = vehicle(0, 0, 12, 6);
  const auto enemy = vehicle(1, 1);
  std::memset(player.picture, 22, 72);
  const FixVector p0 = at(0, -10, 0.5), p1 = at(0, -2.5, 0.5);
  EXPECT_EQ(vxDamageTank(&p0, &p1, player.actor, 1, enemy.actor, 0, 0, 0, 0, -10000.0f), 0);
  vxApplyBlastDamage(player.actor, 0);
  vxApplyCollisionDamage(player.actor);
  EXPECT_TRUE(AIRecorder::shotHits.empty());
  vxApplyDirectHit(enemy.actor, enemy.slot, player.actor, player.slot);
  ASSERT_EQ(AIRecorder::shotHits.size(), 1u);
  EXPECT_EQ(AIRecorder::shotHits[0], std::make_pair(0, 1));
  EXPECT_TRUE(AIRecorder::objectHits.empty());
  EXPECT_EQ(units[0].PendingDamage[0] | units[0].PendingDamage[1], 0u);
  // Without the switch the same direct hit damages the player's vehicle.
  engineScenario.realismSettings[15] = 0;
  vxApplyDirectHit(enemy.actor, enemy.slot, player.actor, player.slot);
  EXPECT_EQ(AIRecorder::objectHits.size(), 1u);
  EXPECT_NE(units[0].PendingDamage[1], 0u);
}

TEST_F(TankDamage, DirectHitDrawsInOrderAndTracesThePicture) {
  activeUnit(2, 1);
  activeUnit(1, 1);
  const auto target = vehicle(2, 0, 12, 6);
  const auto shooter = vehicle(1, 1);
  std::memset(target.picture, 23, 72);  // fuel everywhere
  // The shooter stands 10 tiles in front (+y) of a target heading 0.
  shooter.local->unitY = 10 * kOne;
  vxSeedRandom(kRandomStartSeed);
  vxApplyDirectHit(shooter.actor, shooter.slot, target.actor, target.slot);
  EXPECT_EQ(pending(2, 23), 3);
  ASSERT_EQ(AIRecorder::objectHits.size(), 1u);
  EXPECT_EQ(AIRecorder::objectHits[0].kind, 1);
  // Angle draw, level draw, two percent draws: armour 0 draws nothing.
  uint32_t seed = kRandomStartSeed;
  for (int k = 0; k < 4; ++k) seed = seed * 1103515245u + 12345u;
  EXPECT_EQ(vxRandomSeed(), seed);
}

TEST_F(TankDamage, BlastSparesTracksOfWeakShellsAndFarRings) {
  activeUnit(2, 1);
  const auto target = vehicle(2, 0);
  auto trackDamage = [&] {
    int n = 0;
    for (int c = 27; c <= 30; ++c) n += pending(2, c) != 0;
    return n;
  };
  int strongHits = 0;
  for (uint32_t seed = 1; seed <= 40; ++seed) {
    for (const auto& [power, ring] : {std::pair{48, 0}, std::pair{45, 1}, std::pair{45, 0}}) {
      units[2].PendingDamage[0] = units[2].PendingDamage[1] = 0;
      ammo.Power = static_cast<uint8_t>(power);
      vxSeedRandom(seed);
      vxApplyBlastDamage(target.actor, ring);
      if (power == 45 && ring == 0) strongHits += trackDamage();
      else EXPECT_EQ(trackDamage(), 0) << power << " ring " << ring << " seed " << seed;
    }
  }
  EXPECT_GT(strongHits, 0);
  EXPECT_EQ(AIRecorder::objectHits.size(), 120u) << "every blast is reported";
}

TEST_F(TankDamage, DrowningDamagesAllButCrewAmmunitionOutlinesAndCargo) {
  activeUnit(3, 1);
  const auto v = vehicle(3, 0);
  vxApplyCollisionDamage(v.actor);
  for (int c = 0; c <= 32; ++c) {
    const bool spared = c <= 5 || c == 13 || c == 14 || c >= 31;
    EXPECT_EQ(pending(3, c), spared ? 0 : 1) << c;
  }
  ASSERT_EQ(AIRecorder::objectHits.size(), 1u);
  EXPECT_EQ(AIRecorder::objectHits[0].shooter, -1) << "an actor hit names no shooter";
}

}  // namespace
