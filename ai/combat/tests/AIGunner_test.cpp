#include <cmath>
#include <random>

#include "ai/combat/AIGunner.h"
#include "ai/combat/Gunnery.h"
#include "ai/combat/Spotting.h"
#include "ai/combat/TargetChoice.h"
#include "ai/combat/tests/CombatTestEnv.h"
#include "ai/core/Geometry.h"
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
  u.FireMode = 6;
  // Only spotted opponents: not one of the own side, not one unseen.
  _SpottingMatrix[0][1] |= SPOT_SAME_SIDE;
  EXPECT_EQ(ChooseBowGunTarget(&u), 0);
  _SpottingMatrix[0][1] &= ~SPOT_SAME_SIDE;
  _SpottingMatrix[0][1] &= ~SPOT_SPOTTED;
  EXPECT_EQ(ChooseBowGunTarget(&u), 0);
  // A contact in the upper half of the table is found as well.
  softAt(*this, 45, 0x100, 25);
  EXPECT_EQ(ChooseBowGunTarget(&u), static_cast<int32_t>(0x8000002Du));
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

// The contact word of each counted contact holds what the gun choice answers
// for it one at a time: against its mean armour (0x10 / 0x20 and byte 2),
// against the armour it turns towards the unit (0x40; none for a player's
// tank closer than 100), and the smoke gun (0x80 and byte 3). Tanks at
// several ranges and headings, a truck and a near player tank.
TEST_F(GunnerTest, ContactWordsHoldTheGunChoicesOfEachContact) {
  TUnit& u = tank(0, 50.5f, 50.5f);
  u.Gun[0] = gun, u.Gun[2] = gun;
  const uint16_t ap[5] = {120, 100, 85, 70, 55}, he[5] = {30, 25, 20, 15, 10};
  std::memcpy(ammo[AMMO_AP].Penetration, ap, sizeof ap);
  std::memcpy(ammo[AMMO_HE].Penetration, he, sizeof he);
  std::memcpy(ammo[AMMO_APDS].Penetration, ap, sizeof ap);
  ammo[AMMO_APDS].Penetration[0] = 150;
  for (int k = 0; k < AMMOKINDS; ++k) ammo[k].Range = 1500;
  for (int k : {AMMO_AP, AMMO_HE, AMMO_APDS, AMMO_SMOKE}) u.Ammo[0][k] = &ammo[k], u.AmmoCount[0][k] = 5 + k;
  u.Ammo[2][AMMO_MG] = &ammo[AMMO_MG], u.AmmoCount[2][AMMO_MG] = 300;
  u.WantedAmmo[0] = AMMO_AP;
  u.LoadedAmmo[0] = u.LoadedAmmo[2] = AMMO_NONE;
  u.MeanArmour = 60.0f;
  _mg.DistScalePenetration = 256;
  for (int r = 0; r < 7; ++r) BehaviourSet[0].Value[0][r] = 100000, BehaviourSet[0].Value[1][r] = 1;
  struct Target {
    const char* type;
    float dx, dy, armour;
    uint16_t heading;
    bool player;
  } targets[] = {{"M4A1", 0, -20, 60, 0, false},    {"M4A1", 15, -30, 60, 0x4000, false},
                 {"M4A1", -40, -60, 95, 0x8000, false}, {"M4A1", 60, 70, 130, 0x2000, false},
                 {"OpelBlitz", -10, -12, 10, 0, false}, {"M4A1", 3, 6, 60, 0, true}};
  const int n = static_cast<int>(std::size(targets));
  for (int k = 0; k < n; ++k) {
    const Target& c = targets[k];
    TUnit& t = unit(1 + k, c.type, 50.5f + c.dx, 50.5f + c.dy, 1);
    t.TargetClass = std::strcmp(c.type, "OpelBlitz") ? 0 : 1;
    t.MeanArmour = c.armour;
    t.Heading = c.heading;
    t.PlayerPlatoonMember = c.player;
    for (int r = 0; r < 3; ++r)
      for (int q = 0; q < 3; ++q) t.ActorMatrix[r][q] = r == q ? 1.0f : 0.0f;
    _SpottingMatrix[0][1 + k] = SPOT_SPOTTED | SPOT_EVER | (1 << 26) | (1 << 20);
  }
  // The near player's tank has armour no shell here goes through: only the
  // close-range rule (armour 0) gives it 0x40.
  TUnit& near = _Unit[n];
  *type = *near.Type.get();
  for (float& a : type->ArmourBase) a = 500.0f;
  near.Type = type;
  UpdateContactTable(&u);
  int answers[4] = {};
  for (int k = 0; k < n; ++k) {
    const int i = 1 + k;
    const TUnit& t = _Unit[i];
    uint16_t angle = 0;
    uint32_t length = 0;
    GetAngleAndDistance((t.PosX - u.PosX) / 6554, (t.PosY - u.PosY) / 6554, &angle, &length);
    const int d = static_cast<int>(length);
    int slot = 0, kind = 0;
    const int answer = ChooseGunAndAmmo(&u, &t, d, t.MeanArmour, &slot, &kind);
    ++answers[answer];
    uint32_t want = (answer == 1 ? 0x10u : answer == 2 ? 0x20u : 0u) | static_cast<uint32_t>((slot & 15) << 4 | (kind & 15)) << 16;
    const float facing = t.PlayerPlatoonMember && d < 100 ? 0.0f : CalcEffectiveArmour(0, i, 0);
    if (ChooseGunAndAmmo(&u, &t, d, facing, &slot, &kind) == 1) want |= 0x40;
    if (FindSmokeGun(&u, &slot, &kind)) want |= 0x80;
    want |= static_cast<uint32_t>((slot & 15) << 4 | (kind & 15)) << 24;
    EXPECT_EQ(u.ContactWord[i] & 0xFFFF00FFu, want) << "target " << k << " at " << d;
  }
  // The cases reach every answer that a gun choice gives here.
  EXPECT_GT(answers[1], 0);
  EXPECT_GT(answers[2], 0);
}

// The gunner's step skips the rule tables and the bow gun's search when no
// contact can match; on varied rows and tables (from none to many contacts,
// same side, seen, in a line of fire, flagged from before) its choices are
// those of the full searches, the same side's entries are cleared and the
// unit's own entry is left alone.
TEST_F(GunnerTest, GunnerStepChoosesAsTheFullSearchesDo) {
  std::mt19937 rng(1234);
  auto pick = [&rng](int n) { return static_cast<int>(rng() % static_cast<uint32_t>(n)); };
  int chosen[3] = {}, none[3] = {};
  for (int round = 0; round < 2000; ++round) {
    TUnit& u = bowGunner(0, 0x2000);
    platoon(1, {0});
    u.OrderMode = 1;
    u.AutoEngaging = 0;
    std::memset(u.GunTask, 0, sizeof u.GunTask);
    u.LastTaskTarget[0] = u.LastTaskTarget[1] = 0;
    u.Gun[0] = gun;
    for (int k : {AMMO_AP, AMMO_HE, AMMO_SMOKE}) u.Ammo[0][k] = &ammo[k], u.AmmoCount[0][k] = pick(3);
    u.LoadedAmmo[0] = AMMO_NONE;
    for (int r = 0; r < 7; ++r)
      for (int v = 0; v < 3; ++v) BehaviourSet[0].Value[v][r] = v == 0 ? pick(600) : 1 + pick(3);
    u.SelectedMask[0] = rng();  // the engine's mask of marked units
    u.PlayerPlatoonMember = static_cast<uint8_t>(pick(2));  // its table is updated twice a step
    const uint32_t selfWord = rng();
    u.ContactWord[0] = selfWord;
    const bool quiet = pick(2) == 0;  // nobody seen, nobody flagged
    auto* own = reinterpret_cast<TContactEntry*>(u.Contacts);
    const int others = pick(2) ? 1 + pick(3) : 1 + pick(15);
    for (int i = 1; i < 16; ++i) {
      if (i > others) {
        _Unit[i].State = 0;
        _SpottingMatrix[0][i] = SPOT_SAME_SIDE;
        continue;
      }
      const bool soft = pick(4) != 0;
      TUnit& t = softAt(*this, i, (pick(0x5000) - 0x2800) & 0xFFFF, 3.0f + static_cast<float>(pick(70)));
      if (!soft) t.Type = _Unit[0].Type, t.TargetClass = 0;
      // Each bit on its own: same side, spotted, in sight, a line of fire.
      int32_t spot = pick(4) == 0 ? SPOT_SAME_SIDE : 0;
      if (!quiet && pick(2)) spot |= SPOT_SPOTTED | SPOT_EVER;
      if (pick(2)) spot |= 0x4000000;
      if (pick(2)) spot |= 1 << (20 + pick(6));
      _SpottingMatrix[0][i] = spot;
      u.ThreatMemory[i] = pick(4) == 0 ? 1 : 0;
      u.SmokePause[i] = pick(3) == 0 ? 100 : 0;
      own[i] = {};
      if (!quiet && pick(2) == 0) own[i].Flags = CONTACT_COUNTS | CONTACT_ANSWER1, own[i].X = 1 << 20;
      own[i].Inside = static_cast<uint8_t>(pick(2));
      u.ContactWord[i] = rng();
    }
    uint32_t before[MAXUNIT];
    std::memcpy(before, u.ContactWord, sizeof before);
    const TContactEntry selfEntry = own[0];
    // The bow gun chooses before the table is updated.
    const int32_t bow = ChooseBowGunTarget(&u);
    UpdateAIGunner(&u);

    EXPECT_EQ(u.PendingMgTarget, bow) << round;
    const int t = ChooseCommanderTarget(&u);
    EXPECT_EQ(u.GunTask[0].Target, t >= 0 ? static_cast<int32_t>(0x80000000u | static_cast<uint32_t>(t)) : 0) << round;
    int kind = 0;
    const int s = ChooseSecondaryTarget(&u, &kind);
    if (s < 0) {
      EXPECT_EQ(u.GunTask[1].Target, 0) << round;
    } else if (u.GunTask[1].Target != 0) {  // a gun or kind of 7 clears the task
      EXPECT_EQ(u.GunTask[1].Target, static_cast<int32_t>(0x80000000u | static_cast<uint32_t>(s))) << round;
    }
    ++(u.PendingMgTarget ? chosen : none)[0];
    ++(t >= 0 ? chosen : none)[1];
    ++(s >= 0 ? chosen : none)[2];
    EXPECT_EQ(u.ContactWord[0], selfWord);
    EXPECT_EQ(std::memcmp(&own[0], &selfEntry, sizeof selfEntry), 0);
    // A second update from here writes nothing new.
    TContactEntry table[MAXUNIT];
    uint32_t words[MAXUNIT];
    std::memcpy(table, own, sizeof table);
    std::memcpy(words, u.ContactWord, sizeof words);
    UpdateContactTable(&u);
    EXPECT_EQ(std::memcmp(table, own, sizeof table), 0) << round;
    EXPECT_EQ(std::memcmp(words, u.ContactWord, sizeof words), 0) << round;
    for (int i = 1; i < 16; ++i) {
      if (!(_SpottingMatrix[0][i] & SPOT_SAME_SIDE)) continue;
      EXPECT_EQ(own[i].Flags, 0) << round << " " << i;
      EXPECT_EQ(u.ContactWord[i], before[i] & 0xFFFF0000u) << round << " " << i;
    }
  }
  for (int k = 0; k < 3; ++k) {
    EXPECT_GT(chosen[k], 5) << k;
    EXPECT_GT(none[k], 5) << k;
  }
}

// The player's platoon in one sub-group: the leader owns the table, its two
// mates read it. Each member's step (the table updated once before the order
// mode) leaves what two updates leave, and the mates choose from the leader's
// table as the full searches do, the mates standing near or far from the
// contacts so that either member can be the nearest.
TEST_F(GunnerTest, PlayerPlatoonMatesReadingTheLeadersTableChooseAsTheFullSearchesDo) {
  std::mt19937 rng(4321);
  auto pick = [&rng](int n) { return static_cast<int>(rng() % static_cast<uint32_t>(n)); };
  int engaged = 0;
  for (int round = 0; round < 600; ++round) {
    const int members[] = {0, 20, 21};
    for (int k = 0; k < 3; ++k) {
      TUnit& m = bowGunner(members[k], 0x2000);
      if (k > 0) m.PosX += (pick(60) - 30) << 16, m.PosY += (pick(60) - 30) << 16;
      m.OrderMode = 1, m.AutoEngaging = 0, m.PlayerPlatoonMember = 1, m.PlaceInPlatoonStart = 0;
      std::memset(m.GunTask, 0, sizeof m.GunTask);
      m.Gun[0] = gun;
      for (int a : {AMMO_AP, AMMO_HE, AMMO_SMOKE}) m.Ammo[0][a] = &ammo[a], m.AmmoCount[0][a] = pick(3);
      m.LoadedAmmo[0] = AMMO_NONE;
    }
    platoon(1, {0, 20, 21});
    for (int r = 0; r < 7; ++r)
      for (int v = 0; v < 3; ++v) BehaviourSet[0].Value[v][r] = v == 0 ? pick(600) : 1 + pick(3);
    for (int a : members)
      for (int b : members) _SpottingMatrix[a][b] = SPOT_SAME_SIDE;
    auto* own = reinterpret_cast<TContactEntry*>(_Unit[0].Contacts);
    for (int i = 1; i < 16; ++i) {
      TUnit& t = softAt(*this, i, pick(0x10000), 3.0f + static_cast<float>(pick(40)));
      if (pick(4) == 0) t.Type = _Unit[0].Type, t.TargetClass = 0;
      t.PlayerPlatoonMember = static_cast<uint8_t>(pick(8) == 0);
      for (int a : members) {
        int32_t spot = pick(5) == 0 ? SPOT_SAME_SIDE : 0;
        if (pick(2)) spot |= SPOT_SPOTTED | SPOT_EVER;
        if (pick(2)) spot |= 0x4000000;
        if (pick(2)) spot |= 1 << (20 + pick(6));
        _SpottingMatrix[a][i] = spot;
        _Unit[a].ThreatMemory[i] = pick(4) == 0 ? 1 : 0;
        _Unit[a].SmokePause[i] = pick(3) == 0 ? 100 : 0;
        _Unit[a].ContactWord[i] = rng();
      }
      own[i] = {};
      if (pick(2) == 0) own[i].Flags = CONTACT_COUNTS | CONTACT_ANSWER1, own[i].X = pick(2) ? t.PosX : 1 << 20;
      own[i].Inside = static_cast<uint8_t>(pick(2));
      own[i].Time = -pick(30000);
    }
    for (int step = 0; step < 3; ++step)
      for (int a : members) {
        TUnit& m = _Unit[a];
        UpdateAIGunner(&m);  // debug builds update twice and compare
        ASSERT_EQ(m.ContactTable.get(), reinterpret_cast<TContact*>(own)) << round;
        const int t = ChooseCommanderTarget(&m);
        EXPECT_EQ(m.GunTask[0].Target, t >= 0 ? static_cast<int32_t>(0x80000000u | static_cast<uint32_t>(t)) : 0)
            << round << " member " << a;
        engaged += t >= 0;
      }
  }
  EXPECT_GT(engaged, 50);
}

// A contact counts as inside the behaviour set's distance below it and stays
// inside until 100 beyond; the group's nearest member decides. Straight,
// diagonal and skew offsets, each at the exact lengths where the answer turns.
TEST_F(GunnerTest, ContactInsideDistanceHoldsOnUntilHundredBeyond) {
  TUnit& u = tank(0, 50.5f, 50.5f);
  TUnit& mate = tank(2, 50.5f, 50.5f);
  TPlatoon& p = platoon(1, {0, 2});
  p.CurScript = 0;
  for (int r = 0; r < 7; ++r) BehaviourSet[0].Value[1][r] = 1, BehaviourSet[0].Value[2][r] = 2;
  auto* table = reinterpret_cast<TContactEntry*>(u.Contacts);
  struct Offset {
    float dx, dy;
    bool mateNearer;
  } offsets[] = {{30, 0, false}, {0, -45.25f, false}, {21.3f, 21.3f, false}, {-17.7f, 33.1f, false},
                 {40, 9.5f, true},
                 {21.3f, 21.3f, true}, {-30.1f, 29.7f, true}, {33.3f, -32.9f, true}};
  struct Case {
    int wasInside, limitOverLength, inside;
  } cases[] = {{0, 1, 1}, {0, 0, 0}, {0, -50, 0}, {1, -99, 1}, {1, -100, 0}, {1, 50, 1}};
  for (const Offset& o : offsets) {
    TUnit& t = unit(1, "M4A1", 50.5f + o.dx, 50.5f + o.dy, 1);
    // The mate stands halfway to the contact, or the unit does.
    TUnit& near = o.mateNearer ? mate : u;
    near.PosX = (u.PosX + t.PosX) / 2, near.PosY = (u.PosY + t.PosY) / 2;
    const uint32_t length =
        GetAngleAndDistance((t.PosX - near.PosX) / 6554, (t.PosY - near.PosY) / 6554, nullptr, nullptr);
    _SpottingMatrix[0][1] = SPOT_SPOTTED | SPOT_EVER | 0x4000000;
    for (const Case& c : cases) {
      for (int r = 0; r < 7; ++r) BehaviourSet[0].Value[0][r] = static_cast<int32_t>(length) + c.limitOverLength;
      table[1] = {};
      table[1].Inside = static_cast<uint8_t>(c.wasInside);
      UpdateContactTable(&u);
      EXPECT_EQ(table[1].Inside, c.inside) << o.dx << "," << o.dy << " limit " << c.limitOverLength;
      EXPECT_EQ(table[1].Flags & (CONTACT_ANSWER1 | CONTACT_ANSWER2), c.inside ? CONTACT_ANSWER1 : CONTACT_ANSWER2);
    }
    u.PosX = u.PosX0, u.PosY = u.PosY0;
    mate.PosX = mate.PosX0, mate.PosY = mate.PosY0;
  }
}

}  // namespace
