#include "ai/combat/Gunnery.h"
#include "ai/combat/Spotting.h"
#include "ai/combat/TargetChoice.h"
#include "ai/combat/tests/CombatTestEnv.h"
#include "ai/world/Weapons.h"

namespace {

// A gun with AP (penetration 100 .. 40 over 100 .. 2000 m), HE and smoke.
struct TargetChoiceTest : CombatTest {
  GUNCSV* gun = nullptr;
  AMMOCSV* ammo = nullptr;

  void SetUp() override {
    CombatTest::SetUp();
    gun = static_cast<GUNCSV*>(plat::arenaCalloc(sizeof(GUNCSV)));
    ammo = static_cast<AMMOCSV*>(plat::arenaCalloc(AMMOKINDS * sizeof(AMMOCSV)));
    gun->RoundsPerLoad = 1;
    for (int k = 0; k < AMMOKINDS; ++k) {
      AMMOCSV& a = ammo[k];
      a.AmmoKind = static_cast<uint8_t>(k);
      a.Range = 2500;
      a.Power = static_cast<uint8_t>(10 + k);
      a.MuzzleVelocity = 500;
      a.Effect = 30.0f + k;
      const uint16_t pen[5] = {100, 90, 80, 60, 40};
      if (k == AMMO_AP || k == AMMO_APDS) std::memcpy(a.Penetration, pen, sizeof pen);
    }
    std::memset(_SpottingMatrix, 0, sizeof _SpottingMatrix);
    std::memset(_SpottingMatrix2, 0, sizeof _SpottingMatrix2);
  }
  void TearDown() override {
    for (int i = 0; i < MAXUNIT; ++i) {
      for (auto& g : _Unit[i].Gun) g = nullptr;
      for (auto& slot : _Unit[i].Ammo)
        for (auto& a : slot) a = nullptr;
    }
    plat::arenaFree(gun);
    plat::arenaFree(ammo);
    CombatTest::TearDown();
  }
  // Slot 0 with the given kinds, 5 rounds each.
  TUnit& armed(int i, std::initializer_list<int> kinds, float x = 10, float y = 10) {
    TUnit& u = tank(i, x, y);
    u.Gun[0] = gun;
    for (int k : kinds) {
      u.Ammo[0][k] = &ammo[k];
      u.AmmoCount[0][k] = 5;
    }
    u.LoadedAmmo[0] = u.WantedAmmo[0] = AMMO_NONE;
    return u;
  }
  static void seen(int s, int t, int metres, int32_t extra = 0) {
    _SpottingMatrix[s][t] = SPOT_EVER | extra;
    _SpottingMatrix2[s][t] = metres << 4;
  }
};

TEST_F(TargetChoiceTest, GunAndAmmoAgainstArmourByPenetration) {
  struct Case {
    float armour;
    int distance, playerTarget, optional, result, kind;
  } cases[] = {
      {50, 500, 0, 0, 1, AMMO_AP},    // penetrates at range
      {95, 1000, 0, 0, 2, AMMO_AP},   // reaches only 300 m: the fallback
      {120, 500, 0, 0, 0, AMMO_NONE}, // no shell gets through an AI target
      {120, 500, 1, 0, 2, AMMO_AP},   // a player-platoon target: the longest reach
      {120, 500, 0, 1, 3, AMMO_AP},   // with the second outputs: the reach
      {100, 500, 0, 0, 0, AMMO_NONE}, // armour equal to the 100 m value: range 0
  };
  for (const auto& c : cases) {
    TUnit& u = armed(0, {AMMO_AP, AMMO_HE});
    TUnit& t = unit(1, "M4A1", 20, 10, 1);
    t.TargetClass = 0;
    t.PlayerPlatoonMember = static_cast<uint8_t>(c.playerTarget);
    int slot = -1, kind = -1, slot2 = -1, kind2 = -1;
    const int r = c.optional ? ChooseGunAndAmmo(&u, &t, c.distance, c.armour, &slot, &kind, &slot2, &kind2)
                             : ChooseGunAndAmmo(&u, &t, c.distance, c.armour, &slot, &kind);
    EXPECT_EQ(r, c.result) << c.armour << " at " << c.distance;
    EXPECT_EQ(kind, c.kind) << c.armour << " at " << c.distance;
    EXPECT_EQ(slot, c.kind == AMMO_NONE ? AMMO_NONE : 0);
  }
}

// One unit's prepared guns weigh a row of targets of mixed armour, coming
// back to earlier armours, as freshly prepared guns weigh each of them.
TEST_F(TargetChoiceTest, PreparedGunsWeighARowOfTargetsAsFreshOnes) {
  TUnit& u = armed(0, {AMMO_AP, AMMO_APDS, AMMO_HE});
  ammo[AMMO_APDS].Penetration[0] = 130, ammo[AMMO_APDS].Penetration[1] = 110;
  TUnit& t = unit(1, "M4A1", 20, 10, 1);
  t.TargetClass = 0;
  TGunChoices prepared;
  PrepareGunChoices(&u, &prepared);
  const float armours[] = {50, 95, 50, 120, 95, 95, 125, 50, 100, 120, 50};
  int primary = 0, other = 0;
  for (float armour : armours)
    for (int distance : {150, 500, 1000}) {
      int slot = -1, kind = -1, freshSlot = -1, freshKind = -1;
      const int r = ChooseGunAndAmmoFrom(prepared, &t, distance, armour, &slot, &kind);
      EXPECT_EQ(r, ChooseGunAndAmmo(&u, &t, distance, armour, &freshSlot, &freshKind)) << armour << " at " << distance;
      EXPECT_EQ(kind, freshKind) << armour << " at " << distance;
      (r == 1 ? primary : other) += 1;
    }
  EXPECT_GT(primary, 5);
  EXPECT_GT(other, 5);
}

TEST_F(TargetChoiceTest, PrimaryShellPrefersTheLargerStockAndTheWantedKind) {
  TUnit& u = armed(0, {AMMO_AP, AMMO_APDS});
  TUnit& t = unit(1, "M4A1", 20, 10, 1);
  t.TargetClass = 0;
  u.AmmoCount[0][AMMO_AP] = 4;
  u.AmmoCount[0][AMMO_APDS] = 4;
  int slot, kind;
  EXPECT_EQ(ChooseGunAndAmmo(&u, &t, 100, 50, &slot, &kind), 1);
  EXPECT_EQ(kind, AMMO_AP);  // equal scores: the first
  u.WantedAmmo[0] = AMMO_APDS;
  EXPECT_EQ(ChooseGunAndAmmo(&u, &t, 100, 50, &slot, &kind), 1);
  EXPECT_EQ(kind, AMMO_APDS);
}

TEST_F(TargetChoiceTest, SoftTargetsTakeHighExplosiveFirst) {
  TUnit& u = armed(0, {AMMO_AP, AMMO_HE});
  TUnit& t = unit(1, "OpelBlitz", 20, 10);
  t.TargetClass = 1;
  int slot, kind;
  EXPECT_EQ(ChooseGunAndAmmo(&u, &t, 500, 0, &slot, &kind), 1);
  EXPECT_EQ(kind, AMMO_HE);
  u.AmmoCount[0][AMMO_HE] = 0;
  EXPECT_EQ(ChooseGunAndAmmo(&u, &t, 500, 0, &slot, &kind), 2);
  EXPECT_EQ(kind, AMMO_AP);
  u.StatusCache[9] = 1;  // main gun barred
  EXPECT_EQ(ChooseGunAndAmmo(&u, &t, 500, 0, &slot, &kind), 0);
}

TEST_F(TargetChoiceTest, GunFindersSkipBarredSlotsAndPickTheStrongest) {
  TUnit& u = armed(0, {AMMO_HE, AMMO_SMOKE});
  u.Gun[2] = gun;
  u.Ammo[2][AMMO_MG] = &ammo[AMMO_MG];
  u.AmmoCount[2][AMMO_MG] = 100;
  int slot, kind;
  EXPECT_EQ(FindGunForAmmo(&u, 100, &slot, AMMO_HE), 1);
  EXPECT_EQ(slot, 0);
  EXPECT_EQ(FindGunForAmmo(&u, 3000, &slot, AMMO_HE), 0);  // beyond the range
  EXPECT_EQ(slot, -1);
  EXPECT_EQ(FindGunForAmmo(&u, 100, &slot, AMMO_SMOKE), 0);
  EXPECT_EQ(FindGunForAmmoMask(&u, 0x2A, 100, &slot, &kind), 1);
  EXPECT_EQ(kind, AMMO_MG);  // the largest power
  EXPECT_EQ(slot, 2);
  EXPECT_EQ(FindSmokeGun(&u, &slot, &kind), 1);
  EXPECT_EQ(slot, 0);
  u.AmmoCount[0][AMMO_SMOKE] = 0;
  EXPECT_EQ(FindSmokeGun(&u, &slot, &kind), 0);
  EXPECT_EQ(slot, AMMO_NONE);
}

TEST_F(TargetChoiceTest, InfantryChoosesTheLowestClassThenTheLowestIndex) {
  TUnit& inf = armed(0, {AMMO_AP, AMMO_HE, AMMO_MG});
  inf.TargetPrio = 20;
  unit(1, "M4A1", 40, 10, 1);
  unit(2, "M4A1", 40, 12, 1);
  unit(3, "RifleSquad", 12, 10, 1);
  seen(0, 1, 600);
  seen(0, 2, 600);
  seen(0, 3, 20);  // a foot unit without a line of fire: no class
  EXPECT_EQ(AssignGunnerTarget(&inf), 1);
  EXPECT_EQ(inf.GunTask[0].Target, static_cast<int32_t>(0x80000001u));
  EXPECT_EQ(inf.TargetPrio, 1);
  EXPECT_EQ(inf.EngageFlags, 0x100);
  EXPECT_EQ(inf.GunTask[0].AmmoKind, AMMO_AP);
  // The same class again does not replace the target.
  EXPECT_EQ(AssignGunnerTarget(&inf), 0);
  // Only soft targets in a line of fire: class 10 with 0x800.
  inf.TargetPrio = 20;
  _SpottingMatrix[0][1] = _SpottingMatrix[0][2] = SPOT_SAME_SIDE;
  _SpottingMatrix[0][3] |= 1 << 20;
  EXPECT_EQ(AssignGunnerTarget(&inf), 1);
  EXPECT_EQ(inf.TargetPrio, 10);
  EXPECT_EQ(inf.EngageFlags, 0x800);
  EXPECT_EQ(inf.GunTask[0].Target & 0xFF, 3);
  // Nothing left and a target to choose again: the task is cleared.
  inf.TargetPrio = 20;
  _SpottingMatrix[0][3] = 0;
  EXPECT_EQ(AssignGunnerTarget(&inf), 1);
  EXPECT_EQ(inf.GunTask[0].Target, 0);
}

TEST_F(TargetChoiceTest, OpenHatchAtCloseRangeDropsAClassTwoTarget) {
  TUnit& inf = armed(0, {AMMO_HE});
  TUnit& player = unit(1, "M4A1", 13, 10, 1);
  player.PlayerUnit = 1;
  player.Hatch = 2;
  seen(0, 1, 39);
  inf.TargetPrio = 2;
  inf.CurPlatoonState = 0;
  // The hatch rule gives nothing below 40 m: the target is dropped and close
  // combat (class 7) takes over.
  EXPECT_EQ(AssignGunnerTarget(&inf), 1);
  EXPECT_EQ(inf.TargetPrio, 7);
  EXPECT_EQ(inf.EngageFlags, 0x200);
  inf.TargetPrio = 20;
  // Between 40 and 100 m the HE gun takes the player's tank with class 2.
  seen(0, 1, 60);
  EXPECT_EQ(AssignGunnerTarget(&inf), 1);
  EXPECT_EQ(inf.TargetPrio, 2);
}

TEST_F(TargetChoiceTest, LeadPointAheadOfAMovingTarget) {
  TUnit& s = armed(0, {AMMO_AP});
  TUnit& t = unit(1, "M4A1", 10, 40, 1);
  seen(0, 1, 500);
  t.Heading = 0;  // towards decreasing y
  t.Speed = 36.0f;  // 10 m/s; a second of flight
  int32_t x, y;
  CalcTargetLeadPoint(&ammo[AMMO_AP], &s, &t, &x, &y);
  EXPECT_NEAR(x, t.PosX, 2);
  EXPECT_NEAR(y, t.PosY - 10 * 6553, 100);
  AMMOCSV still = ammo[AMMO_AP];
  still.MuzzleVelocity = 0;
  CalcTargetLeadPoint(&still, &s, &t, &x, &y);
  EXPECT_EQ(x, t.PosX);
  EXPECT_EQ(y, t.PosY);
}

TEST_F(TargetChoiceTest, AimDrawIsKeptWhileTheHitNumberHolds) {
  TUnit& s = armed(0, {AMMO_AP});
  TUnit& t = unit(1, "M4A1", 10, 40, 1);
  seen(0, 1, 300);
  CurrentUnit = &s;
  _ai.AlwaysHit = 1;  // hit number 12
  dice(2);
  s.Fired = 1;
  int32_t x, y, z;
  ChooseAimPoint(&s, &t, 0, &x, &y, &z);
  EXPECT_EQ(s.AimWillHit[0], 1);
  EXPECT_EQ(s.LastHitNumber[0], 12);
  EXPECT_EQ(s.Fired, 0);
  const int32_t spread = s.AimSpread[0];
  // Number unchanged, nothing fired: the draw stays even with a losing roll.
  _ai.AlwaysHit = 0;
  _ai.HitModExp1_0 = _ai.HitModExp1_100 = 1000;  // still 12
  dice(12);
  ChooseAimPoint(&s, &t, 0, &x, &y, &z);
  EXPECT_EQ(s.AimWillHit[0], 1);
  EXPECT_EQ(s.AimSpread[0], spread);
  // A shot forces a new draw: the roll of 12 misses a number of 11 or less.
  _ai.HitModExp1_0 = _ai.HitModExp1_100 = 0;
  s.Fired = 1;
  _ai.ShotMissDist1 = 10, _ai.ShotMissDist2 = 20;
  ChooseAimPoint(&s, &t, 0, &x, &y, &z);
  EXPECT_EQ(s.AimWillHit[0], 0);
  EXPECT_EQ(s.AimSequence[0], 1);
  EXPECT_GE(s.AimSpread[0], 65 * 30);
  EXPECT_LT(s.AimSpread[0], 65 * 60);
  // Locked: kept whatever happens.
  s.AimLocked = 1;
  s.Fired = 1;
  dice(2);
  ChooseAimPoint(&s, &t, 0, &x, &y, &z);
  EXPECT_EQ(s.AimWillHit[0], 0);
}

}  // namespace
