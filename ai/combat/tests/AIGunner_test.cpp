#include <cmath>

#include "ai/combat/AIGunner.h"
#include "ai/combat/Gunnery.h"
#include "ai/combat/Spotting.h"
#include "ai/combat/tests/CombatTestEnv.h"
#include "ai/world/Weapons.h"

namespace {

struct GunnerTest : CombatTest {
  GUNCSV* gun = nullptr;
  AMMOCSV* ammo = nullptr;
  UNITCSV* type = nullptr;

  void SetUp() override {
    CombatTest::SetUp();
    gun = static_cast<GUNCSV*>(plat::arenaCalloc(sizeof(GUNCSV)));
    ammo = static_cast<AMMOCSV*>(plat::arenaCalloc(AMMOKINDS * sizeof(AMMOCSV)));
    type = static_cast<UNITCSV*>(plat::arenaCalloc(sizeof(UNITCSV)));
    gun->RoundsPerLoad = 1;
    for (int k = 0; k < AMMOKINDS; ++k) {
      ammo[k].AmmoKind = static_cast<uint8_t>(k);
      ammo[k].Range = 800;
      ammo[k].Power = 10;
    }
    std::memset(_SpottingMatrix, 0, sizeof _SpottingMatrix);
    std::memset(_SpottingMatrix2, 0, sizeof _SpottingMatrix2);
  }
  void TearDown() override {
    for (int i = 0; i < MAXUNIT; ++i) {
      TUnit& u = _Unit[i];
      u.Type = nullptr, u.ContactTable = nullptr;
      for (auto& g : u.Gun) g = nullptr;
      for (auto& slot : u.Ammo)
        for (auto& a : slot) a = nullptr;
    }
    plat::arenaFree(gun);
    plat::arenaFree(ammo);
    plat::arenaFree(type);
    CombatTest::TearDown();
  }
  // A tank whose bow gun (slot 1) has MG rounds and the given traverse.
  TUnit& bowGunner(int i, uint16_t traverse) {
    TUnit& u = tank(i, 50.5f, 50.5f);
    *type = *u.Type.get();
    type->Mount[1].GunArc = static_cast<int16_t>(traverse);
    u.Type = type;
    u.Gun[1] = gun;
    u.Ammo[1][AMMO_MG] = &ammo[AMMO_MG];
    u.AmmoCount[1][AMMO_MG] = 100;
    u.HasBowMGAmmo = 1;
    u.FireMode = 6;
    u.Heading = 0;
    return u;
  }
  // A target `cells` away at `angle` (0 towards decreasing y), spotted in a line of fire.
  static TUnit& softAt(CombatTest& t, int i, int angle, float cells) {
    const double a = angle * 2.0 * M_PI / 65536.0;
    TUnit& v = t.unit(i, "OpelBlitz", 50.5f + static_cast<float>(cells * std::sin(a)),
                      50.5f - static_cast<float>(cells * std::cos(a)), 1);
    v.TargetClass = 1;
    _SpottingMatrix[0][i] = SPOT_SPOTTED | SPOT_EVER | (1 << 20);
    UpdatePairGeometry(0, i);
    return v;
  }
};

TEST_F(GunnerTest, BowGunTakesSoftTargetsInsideItsTraverse) {
  struct Case {
    int angle, taken;
  } cases[] = {{0x1555, 0}, {0xE38, 1}, {0x10000 - 0xE38, 1}, {0x10000 - 0x1555, 0}, {0, 1}};
  for (const auto& c : cases) {
    TUnit& u = bowGunner(0, 0x1000);
    softAt(*this, 1, c.angle, 20);
    EXPECT_EQ(ChooseBowGunTarget(&u), c.taken ? static_cast<int32_t>(0x80000001u) : 0) << std::hex << c.angle;
  }
}

TEST_F(GunnerTest, BowGunSkipsArmourHoldFireAndFarTargetsAndTakesTheNearest) {
  TUnit& u = bowGunner(0, 0x2000);
  softAt(*this, 1, 0, 30);
  softAt(*this, 2, 0x400, 20);
  EXPECT_EQ(ChooseBowGunTarget(&u), static_cast<int32_t>(0x80000002u));
  _Unit[2].TargetClass = 0;  // armoured: never the bow gun's
  EXPECT_EQ(ChooseBowGunTarget(&u), static_cast<int32_t>(0x80000001u));
  _SpottingMatrix[0][1] &= ~(1 << 20);  // no line of fire
  EXPECT_EQ(ChooseBowGunTarget(&u), 0);
  _SpottingMatrix[0][1] |= 1 << 20;
  softAt(*this, 1, 0, 81);  // 810 m: beyond the 800 m range
  EXPECT_EQ(ChooseBowGunTarget(&u), 0);
  softAt(*this, 1, 0, 30);
  u.FireMode = 2;
  EXPECT_EQ(ChooseBowGunTarget(&u), 0);
}

TEST_F(GunnerTest, ContactScoreAgesAfterTenSeconds) {
  struct Case {
    int score, age, aged;
  } cases[] = {{10, 0, 10}, {10, 10240, 10}, {10, 12287, 10}, {10, 12288, 9}, {10, 14336, 8}, {3, 100000, 0}};
  for (const auto& c : cases) EXPECT_EQ(AgedContactScore(c.score, c.age), c.aged) << c.age;
}

TEST_F(GunnerTest, AutomaticChoiceSkipsSmokeWhilePaused) {
  TUnit& u = tank(0, 10, 10);
  auto* table = reinterpret_cast<TContactEntry*>(u.Contacts);
  u.ContactTable = u.Contacts;
  table[5].Flags = CONTACT_COUNTS | CONTACT_ANSWER2;
  u.ContactWord[5] = 0x1680 | (0x04u << 24) | (0x01u << 16);  // smoke gun 0/4, main 0/1
  u.SmokePause[5] = 1;
  ChooseAutomaticTarget(&u);
  EXPECT_EQ(u.GunTask[1].Target, 0);
  EXPECT_EQ(u.GunTask[0].Target, 0);
  u.SmokePause[5] = 0;
  ChooseAutomaticTarget(&u);
  EXPECT_EQ(u.GunTask[0].Target, static_cast<int32_t>(0x80000005u));
  EXPECT_EQ(u.GunTask[0].AmmoKind, AMMO_SMOKE);
  EXPECT_EQ(u.GunTask[0].RequestState, 28);
  EXPECT_EQ(u.EngageFlags, 0x45);
  int kind = -1;
  u.SmokePause[5] = 100;
  EXPECT_EQ(ChooseSecondaryTarget(&u, &kind), -1);
  EXPECT_EQ(kind, 0);
}

TEST_F(GunnerTest, CommanderTargetPrefersTheBetterRuleThenTheScore) {
  TUnit& u = tank(0, 10, 10);
  auto* table = reinterpret_cast<TContactEntry*>(u.Contacts);
  u.ContactTable = u.Contacts;
  struct Contact {
    int i;
    uint16_t word;
    int8_t score;
  } contacts[] = {{3, 0x20, 50}, {7, 0x10, 5}, {9, 0x10, 20}};
  for (const auto& c : contacts) {
    table[c.i].Flags = CONTACT_COUNTS | CONTACT_ANSWER1;
    table[c.i].Score = c.score;
    u.ContactWord[c.i] = c.word;
  }
  EXPECT_EQ(ChooseCommanderTarget(&u), 9);
  table[9].Flags = 0;
  EXPECT_EQ(ChooseCommanderTarget(&u), 7);
}

TEST_F(GunnerTest, LostCommanderTargetEndsTheEngagement) {
  TUnit& u = tank(0, 10, 10);
  platoon(1, {0});
  u.OrderMode = 1;
  u.AutoEngaging = 1;
  u.GunTask[0].Target = static_cast<int32_t>(0x80000004u);
  u.LastTaskTarget[0] = u.GunTask[0].Target;
  u.LinedUpX = u.LinedUpY = 1234;
  _GameType = GAME_NETWORK;  // keeps the bow gun out of it
  UpdateAIGunner(&u);
  _GameType = GAME_SINGLE;
  EXPECT_EQ(u.GunTask[0].Target, 0);
  EXPECT_EQ(u.AutoEngaging, 0);
  EXPECT_EQ(u.StateRequest[1], -1);
  EXPECT_EQ(u.StateRequestForce[1], 1);
  EXPECT_EQ(u.LinedUpX, -1);
  EXPECT_EQ(u.LinedUpY, -1);
}

TEST_F(GunnerTest, AttackOnAMapPointFiresHighExplosiveAtObjectsElseSmoke) {
  struct Case {
    int x, y, kind;
  } cases[] = {{FixtureLandscape::kHouses[0], FixtureLandscape::kHouses[0], AMMO_HE}, {5, 5, AMMO_SMOKE}};
  for (const auto& c : cases) {
    TUnit& u = tank(0, 10, 10);
    u.OrderMode = 3;
    u.OrderTarget = 0x40000000;
    u.AimRecord[0][4] = c.x << 16, u.AimRecord[1][4] = c.y << 16;  // the order's map point
    UpdateAIGunner(&u);
    EXPECT_EQ(u.GunTask[0].AmmoKind, c.kind) << c.x;
    EXPECT_EQ(u.GunTask[1].AmmoKind, c.kind);
    EXPECT_EQ(u.GunTask[0].GunSlot, 0);
    EXPECT_EQ(u.GunTask[0].Target, (c.x << 5) | 0x40000000);
    EXPECT_EQ(u.EngagePointX[0], c.x << 16);
    EXPECT_EQ(u.EngagePointY[1], c.y << 16);
    EXPECT_EQ(u.EngageFlags, 0x45);
    EXPECT_EQ(u.StateRequest[1], 16);
  }
}

TEST_F(GunnerTest, UnderFireRaisesThePlatoonsUnderAttack) {
  TUnit& leader = tank(0, 10, 10);
  TUnit& wing = tank(1, 12, 10);
  TPlatoon& p = platoon(1, {0, 1});
  wing.ThreatMemory[9] = 4;
  UpdateAIGunner(&wing);
  EXPECT_EQ(wing.UnderFire, 1);
  UpdateAIGunner(&leader);
  EXPECT_EQ(p.UnderAttack, 1);
  wing.ThreatMemory[9] = 0;
  UpdateAIGunner(&wing);
  UpdateAIGunner(&leader);
  EXPECT_EQ(p.UnderAttack, 0);
}

TEST_F(GunnerTest, RandomTimerArmsForUnitTargetsOnly) {
  TUnit& u = tank(0, 10, 10);
  CurrentUnit = &u;
  u.Odometer = 1000;
  ArmUnitRandomTimer(nullptr, static_cast<int32_t>(0x80000003u));
  EXPECT_GE(u.StepMark, 1000 + 300000);
  EXPECT_LE(u.StepMark, 1000 + 300000 + 524272);
  ArmUnitRandomTimer(nullptr, 0x40000000);
  EXPECT_EQ(u.StepMark, 0x7FFFFFFF);
  EXPECT_EQ(TestUnitContactBit(&u, 3), 0);
  u.ContactWord[3] = 0x40;
  EXPECT_EQ(TestUnitContactBit(&u, 3), 1);
}

}  // namespace
