/*
 * Checks how damage travels through a unit. Counters added per part wait in packed words until
 * they are applied, which raises the part states; the unit update then weighs the states against
 * the type's threshold, and the damage step also covers repair, the status cache and messages to
 * the player. The hit tests enter one level higher, with a hit report that applies or drops the
 * waiting counters and may queue a morale or casualty effect for the next update. Dice and step
 * time are fixed where an outcome depends on them. Units, tables and the message queue are global,
 * so loops over cases reset what an earlier round may have changed.
 */
#include <cstring>
#include <random>

#include "ai/combat/DamageModel.h"
#include "ai/combat/HitReports.h"
#include "ai/combat/Reactions.h"
#include "ai/combat/tests/CombatTestEnv.h"
#include "ai/world/UnitStatus.h"
#include "ai/world/Weapons.h"

namespace {

struct DamageTest : CombatTest {
  void SetUp() override {
    CombatTest::SetUp();
    // The delay and the step time belong together: 2000 / 100 makes one burn count last 20 steps,
    // and the burn loop of the threshold test is bounded by that ratio.
    _ai.AddDamageDelay = 2000;
    _Timing[TIM_STEP] = 100;
  }
  // Parts are numbered from 1 in the damage functions but stored from index 0, so part 7 is
  // Part[6] and row 6 of the time table.
  static int state(const TUnit& u, int p) { return u.Part[p - 1].PartState; }
  static int weight(int p) { return DamageTimeTab.Rows[p - 1][7]; }
};

TEST_F(DamageTest, PendingCountersBecomePartStates) {
  // A state is the old state plus the counter, capped at 3: 2 + 3 gives 3, 1 + 1 gives 2. PartHits
  // grows by one per application whatever the counter's size, and also when the part is already at
  // 3.
  struct Case {
    int before, counter, after, hits, result;
  } cases[] = {{0, 0, 0, 0, 0}, {0, 1, 1, 1, 1}, {2, 3, 3, 1, 1}, {3, 2, 3, 1, 1}, {1, 1, 2, 1, 1}};
  for (const auto& c : cases) {
    TUnit& u = tank(0, 10, 10);
    std::memset(u.Part, 0, sizeof u.Part);
    u.PendingDamage[0] = u.PendingDamage[1] = u.PendingDamage[2] = 0;
    u.Part[6].PartState = static_cast<uint8_t>(c.before);  // part 7
    AddPartDamage(&u, 7, c.counter);
    EXPECT_EQ(GetPendingPartDamage(&u, 7), c.counter);
    EXPECT_EQ(ApplyPendingDamage(0), c.result) << c.before << "+" << c.counter;
    EXPECT_EQ(state(u, 7), c.after) << c.before << "+" << c.counter;
    EXPECT_EQ(u.Part[6].PartHits, c.hits);
    EXPECT_EQ(GetPendingPartDamage(&u, 7), 0);
    // This holds for the case with counter 0 too: the parts were cleared above, so the repair time
    // is filled in even when nothing was pending.
    EXPECT_EQ(u.Part[6].PartRepairTime, DamageTimeTab.Rows[6][1] * 1024);
  }
}

// A counter takes two bits and stays within 0 to 3, so 5 is stored as 3 and -2 on an empty counter
// as 0. Counter p starts at bit 2p: 16 starts at bit 32, the first of word 1, and 32 at bit 64,
// the first of word 2.
TEST_F(DamageTest, CountersSaturateAndSitInTheirOwnBits) {
  TUnit& u = tank(0, 10, 10);
  AddPartDamage(&u, 16, 5);
  AddPartDamage(&u, 17, -2);
  AddPartDamage(&u, 32, 2);
  AddPartDamage(&u, 0, 3);   // outside 1..32: nothing
  AddPartDamage(&u, 33, 3);
  EXPECT_EQ(u.PendingDamage[0], 0u);
  // Counter 17 would show in bits 2-3 of this word, so the exact value 3 also proves that it did
  // not go below zero or borrow from its neighbour.
  EXPECT_EQ(u.PendingDamage[1], 3u);          // counter 16 at bits 0-1 of word 1
  EXPECT_EQ(u.PendingDamage[2], 2u);          // counter 32 at bits 0-1 of word 2
  AddPartDamage(&u, 16, -1);
  EXPECT_EQ(GetPendingPartDamage(&u, 16), 2);
}

// Packed states sit one place higher than the pending counters: part p starts at bit 2(p + 1).
// Part 14 therefore fills the top bits of word 0 and part 15 opens word 1, whereas among the
// counters number 16 opens it. The two layouts must not be mixed.
TEST_F(DamageTest, PackedStatesRoundTripAndSaturate) {
  TUnit& u = tank(0, 10, 10);
  u.Part[0].PartState = 1;   // part 1 -> bit index 2
  u.Part[13].PartState = 2;  // part 14 -> bit index 15
  u.Part[14].PartState = 3;  // part 15 -> bit index 16 (word 1)
  u.Part[31].PartState = 1;  // part 32 -> bit index 33 (word 2)
  uint32_t w[3];
  PackPartStates(w, &u);
  EXPECT_EQ(w[0], (1u << 4) | (2u << 30));
  EXPECT_EQ(w[1], 3u);
  EXPECT_EQ(w[2], 1u << 2);
  TUnit& v = tank(1, 12, 10);
  // Part 1 is already at 3 and the packed words add 1 to it, so the sum has to stop at 3 instead
  // of spilling over.
  v.Part[0].PartState = 3;
  AddPackedPartStates(w, &v);
  EXPECT_EQ(v.Part[0].PartState, 3);
  EXPECT_EQ(v.Part[13].PartState, 2);
  EXPECT_EQ(v.Part[14].PartState, 3);
  EXPECT_EQ(v.Part[31].PartState, 1);
  uint32_t mirror[3] = {};
  // The first call finds the empty mirror different, updates it and returns 1; the second finds
  // nothing to change.
  EXPECT_EQ(SyncPartBits(mirror, &u), 1);
  EXPECT_EQ(SyncPartBits(mirror, &u), 0);
}

TEST_F(DamageTest, SumAtTheThresholdBurnsOnToOneAndAHalfTimesIt) {
  TUnit& u = tank(0, 10, 10);
  platoon(1, {0, 1});
  tank(1, 12, 10);
  const int limit = u.Type->DestroyThreshold;
  ASSERT_GT(limit, 0);
  // Parts filled until the sum sits exactly at the threshold.
  int sum = 0;
  // Each part takes the highest state that still fits: with 10 left and a weight of 4 it gets
  // state 2 and leaves 2 for later parts. Parts without weight are skipped, which also avoids
  // dividing by zero. The assertion after the loop is needed because this greedy filling need not
  // land on the limit with every table.
  for (int p = 6; p <= 32 && sum < limit; ++p) {
    const int st = weight(p) > 0 ? std::min(3, (limit - sum) / weight(p)) : 0;
    u.Part[p - 1].PartState = static_cast<uint8_t>(st);
    sum += st * weight(p);
  }
  ASSERT_EQ(sum, limit);
  UpdateUnitDamage(&u);
  EXPECT_EQ(u.DamageSum, limit);
  EXPECT_EQ(u.WreckFlags[0], 1);
  EXPECT_EQ(u.WreckFlags[2], 0);
  EXPECT_EQ(u.State, 3);
  // AddDamageDelay 2000 at 100 a step: one burn count every 20 steps (the clock must pass it).
  for (int i = 0; i < 20 * (limit / 2) + 1 && !u.WreckFlags[2]; ++i) UpdateUnitDamage(&u);
  // Each burn count adds one to the sum. With a limit of 20 the unit would burn through 10 counts
  // and end at 30, where WreckFlags[2] is set and the loop stops.
  EXPECT_EQ(u.DamageSum, limit + limit / 2);
  EXPECT_EQ(u.BurnCount, limit / 2);
  EXPECT_EQ(u.WreckFlags[2], 1);
}

TEST_F(DamageTest, StepSetsWeightsAndShownStatesOfEveryPartAndNothingElse) {
  TUnit& u = tank(0, 10, 10);
  const int limit = u.Type->DestroyThreshold;
  ASSERT_GT(limit, 0);
  // The fixed seed makes a failing pattern come back on every run.
  std::mt19937 rng(7);
  // The quiet unit's step also brings the shown states up to date; the update alone does not.
  for (const bool step : {true, false, true}) {
    int sum = 0;
    for (int p = 1; p <= DAMAGE_PARTS; ++p) {
      TDamagePart& d = u.Part[p - 1];
      auto* bytes = reinterpret_cast<uint8_t*>(&d);
      // Every byte of the part is filled with noise, so a write to any field other than the
      // expected ones shows up in the byte comparison below.
      for (size_t b = 0; b < sizeof d; ++b) bytes[b] = static_cast<uint8_t>(rng());
      int st = static_cast<int>(rng() % 4);
      // A state that would bring the sum to the limit is dropped to 0, because the unit has to
      // stay intact for this check. BurnCount is cleared below for the same reason, as it counts
      // towards the sum.
      if (sum + st * weight(p) >= limit) st = 0;
      d.PartState = static_cast<uint8_t>(st);
      sum += st * weight(p);
    }
    TDamagePart before[DAMAGE_PARTS];
    std::memcpy(before, u.Part, sizeof before);
    u.BurnCount = 0;
    if (step)
      DamageStep(&u);
    else
      UpdateUnitDamage(&u);
    EXPECT_EQ(u.DamageSum, sum);
    EXPECT_EQ(u.State, 1);
    for (int p = 1; p <= DAMAGE_PARTS; ++p) {
      // The expected part is the old image with the weight replaced, and after a full step the
      // shown state as well; everything else must match byte for byte.
      TDamagePart want = before[p - 1];
      want.PartWeight = static_cast<uint8_t>(weight(p));
      if (step) want.PartShownState = static_cast<int8_t>(want.PartState);
      EXPECT_EQ(std::memcmp(&want, &u.Part[p - 1], sizeof want), 0) << "part " << p << (step ? " step" : " update");
    }
  }
}

TEST_F(DamageTest, UndamagedUnitsStatusKeepsWhatThePlayerWasToldUntilTold) {
  TUnit& ai = tank(0, 10, 10);
  TUnit& player = tank(1, 12, 10);
  platoon(1, {1});
  player.PlayerUnit = player.PlayerPlatoonMember = 1;
  for (TUnit* u : {&ai, &player}) {
    // The filler differs from a real status, so a slot the step failed to refresh is noticed.
    std::memset(u->StatusCache, 0x55, sizeof u->StatusCache);
    u->StatusCache[1] = 1;  // told it could not move
  }
  DamageStep(&ai);
  DamageStep(&player);
  for (TUnit* u : {&ai, &player})
    for (int slot = 0; slot < 16; ++slot) {
      if (slot == 1) continue;
      // Slot 0 caches the status of kind 1, because slot 1 is kept for what the player was last
      // told and is checked separately below.
      EXPECT_EQ(u->StatusCache[slot], static_cast<int8_t>(GetDamageStatus(u, slot == 0 ? 1 : slot))) << slot;
    }
  EXPECT_EQ(ai.StatusCache[1], 1);  // nobody to tell
  EXPECT_EQ(player.StatusCache[1], 0);
  EXPECT_TRUE(sent(695));
}

// A sum of 0 already reaches a threshold of 0, so a bare comparison would wreck an untouched unit.
TEST_F(DamageTest, UntouchedUnitOfATypeWithoutThresholdStays) {
  TUnit& u = tank(0, 10, 10);
  // The type is copied because the unit's own record may be shared with other units; changing the
  // threshold there would reach them too.
  UNITCSV type = *u.Type.get();
  type.DestroyThreshold = 0;
  auto* arenaType = static_cast<UNITCSV*>(plat::arenaCalloc(sizeof(UNITCSV)));
  *arenaType = type;
  u.Type = arenaType;
  UpdateUnitDamage(&u);
  EXPECT_EQ(u.State, 1);
  EXPECT_EQ(u.WreckFlags[0], 0);
  // The pointer is cleared before the record is freed, so the global unit does not keep pointing
  // at released memory.
  u.Type = nullptr;
  plat::arenaFree(arenaType);
}

TEST_F(DamageTest, QueuedEffectsTakeEffectInTheNextStep) {
  // The casualty bits run upwards from 0x10, which costs one man, 0x20 two and 0x100 five. They do
  // not add up: 0x30 costs two, not three. Strength stops at 0, so 4 men losing 5 end at 0 and the
  // squad is destroyed (state 3).
  struct Case {
    int effect, strength, state, morale, request3, strengthAfter;
  } cases[] = {
      {0x1, 6, 3, 3, -1, 6},     // the crew bails out: destroyed through UnitDestroyed
      {0x2, 6, 1, 2, 22, 6},     // pinned
      {0x8, 6, 1, 2, 22, 6},
      {0x4, 6, 1, 1, 20, 6},     // panic
      {0x10, 6, 1, 0, -1, 5},    // casualties: 1
      {0x30, 6, 1, 0, -1, 4},    // the highest grade counts: 2
      {0x100, 6, 1, 0, -1, 1},   // 5
      {0x100, 4, 3, 0, -1, 0},   // none left
  };
  for (const auto& c : cases) {
    TUnit& u = unit(0, "GrenSquad", 10, 10);
    platoon(1, {0, 1});
    unit(1, "GrenSquad", 12, 10);
    u.MoraleState = 0;
    // -1 means no request, so 22 for pinned and 20 for panic can only come from this round's
    // effect.
    u.StateRequest[3] = -1;
    u.Destroyed = 0;
    u.InfStrength = static_cast<int8_t>(c.strength);
    u.QueuedEffect = c.effect;
    UpdateUnitDamage(&u);
    EXPECT_EQ(u.QueuedEffect, 0);
    EXPECT_EQ(u.State, c.state) << std::hex << c.effect;
    EXPECT_EQ(u.MoraleState, c.morale) << std::hex << c.effect;
    EXPECT_EQ(u.StateRequest[3], c.request3) << std::hex << c.effect;
    EXPECT_EQ(u.InfStrength, c.strengthAfter) << std::hex << c.effect;
  }
}

TEST_F(DamageTest, KillIsCreditedToTheLastShooter) {
  TUnit& victim = tank(0, 10, 10);
  TUnit& own = tank(2, 10, 30);
  TUnit& enemy = unit(3, "M4A1", 40, 10, 1);
  platoon(1, {0});
  platoon(2, {2});
  platoon(3, {3});
  _Platoon[1].Score = 50;
  victim.TargetClass = 0;
  victim.LastShooter = 3;
  victim.QueuedEffect = 1;
  UpdateUnitDamage(&victim);
  EXPECT_EQ(enemy.KillCount, 1);
  EXPECT_EQ(enemy.DestroyedEnemy[0], 1);
  // The shooter gets the score of the victim's type plus the 50 set on the victim's platoon, of
  // which the victim is the only member.
  EXPECT_EQ(enemy.Score, victim.Type->Score + 50);
  // Distances count ten to a cell: from x 40 to x 10 is 30 cells, hence 300.
  EXPECT_EQ(enemy.ShotDistMin, 300);
  EXPECT_EQ(enemy.ShotDistMax, 300);
  // Destroyed already: no second credit.
  UpdateUnitDamage(&victim);
  EXPECT_EQ(enemy.KillCount, 1);
  // An own-side kill counts twice against the shooter.
  TUnit& second = tank(4, 10, 20);
  platoon(4, {4, 5});
  tank(5, 10, 22);
  second.LastShooter = 2;
  second.QueuedEffect = 1;
  UpdateUnitDamage(&second);
  EXPECT_EQ(own.DestroyedOwn[0], 1);
  EXPECT_EQ(own.Score, -2 * second.Type->Score);
  EXPECT_EQ(own.ShotDistMin, 100);
}

TEST_F(DamageTest, RepairTakesTheFirstPartOfTheHighestPriority) {
  TUnit& u = tank(0, 10, 10);
  platoon(1, {0});
  u.PlayerPlatoonMember = 1;
  // Equal values at both ends of the experience scale make the rate independent of the crew, and
  // at 100 the repair time runs down one to one with the step time.
  _ai.RepairTimeExp0 = _ai.RepairTimeExp100 = 100;
  // Parts 9 and 13 share priority 1 in the demo table; part 9 is repaired first.
  ASSERT_EQ(DamageTimeTab.Rows[8][2], DamageTimeTab.Rows[12][2]);
  AddPartDamage(&u, 9, 1);
  AddPartDamage(&u, 13, 1);
  ApplyPendingDamage(0);
  u.AmmoFire = 0;
  const int full = u.Part[8].PartRepairTime;
  ASSERT_GT(full, 0);
  _Timing[TIM_STEP] = full / 2;
  DamageStep(&u);
  EXPECT_EQ(u.Part[8].PartRepairing, 1);
  EXPECT_EQ(u.Part[12].PartRepairing, 0);
  // Written as full - full / 2 because the halves differ by one when the full time is odd.
  EXPECT_EQ(u.Part[8].PartRepairLeft, full - full / 2);
  _Timing[TIM_STEP] = full;
  DamageStep(&u);
  EXPECT_EQ(state(u, 9), 0);
  // A finished part gets its full repair time back, ready for the next damage, while part 13 still
  // waits for its turn.
  EXPECT_EQ(u.Part[8].PartRepairLeft, full);
  EXPECT_EQ(state(u, 13), 1);
  DamageStep(&u);
  EXPECT_EQ(u.Part[12].PartRepairing, 1);
}

// With a rate of 0 the part keeps its damage and its whole remaining time, however long the step
// is.
TEST_F(DamageTest, RepairRateOfZeroMakesNoProgress) {
  TUnit& u = tank(0, 10, 10);
  platoon(1, {0});
  u.PlayerPlatoonMember = 1;
  _ai.RepairTimeExp0 = _ai.RepairTimeExp100 = 0;
  AddPartDamage(&u, 9, 1);
  ApplyPendingDamage(0);
  DamageStep(&u);
  EXPECT_EQ(u.RepairRate, 0);
  EXPECT_EQ(u.Part[8].PartRepairLeft, u.Part[8].PartRepairTime);
  EXPECT_EQ(state(u, 9), 1);
}

TEST_F(DamageTest, PlayersTankIsToldOfChangedPartsAndMobility) {
  TUnit& u = tank(0, 10, 10);
  platoon(1, {0});
  u.PlayerUnit = u.PlayerPlatoonMember = 1;
  u.Part[6].PartState = 1;  // part 7: kind 1 bit 0
  DamageStep(&u);
  // Column 4 of the part's row holds the message for that part; 693 reports the lost mobility, the
  // counterpart of 695 in the status test above.
  EXPECT_TRUE(sent(DamageTimeTab.Rows[6][4]));
  EXPECT_TRUE(sent(693));
  EXPECT_EQ(u.StatusCache[0], 1);
  EXPECT_EQ(u.StatusCache[1], 1);
  EXPECT_EQ(u.Part[6].PartShownState, 1);
  const int count = messagesSent();
  DamageStep(&u);
  // The shown state and the cached status now agree with the tank, so an unchanged tank sends
  // nothing more.
  EXPECT_EQ(messagesSent(), count);
}

// Whole tanks take their status from one stand-in: after a repair the cache
// must read as every kind asked of the tank itself, in or out of the player's
// platoon.
TEST_F(DamageTest, StatusCacheOfARepairedTankIsAskedOfItsParts) {
  for (int member : {0, 1}) {
    TUnit& u = tank(0, 10, 10);
    platoon(1, {0});
    u.PlayerPlatoonMember = static_cast<uint8_t>(member);
    for (int p : {7, 9, 21}) u.Part[p - 1].PartState = 3;
    DamageStep(&u);
    EXPECT_EQ(u.StatusCache[0], 1) << member;
    if (member) {
      EXPECT_LT(u.StatusCache[8], 100);
    }
    for (int p : {7, 9, 21}) u.Part[p - 1].PartState = 0;
    DamageStep(&u);
    // Slot 1 is left out since it may still hold what was last told and not the present status.
    for (int slot : {0, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15})
      EXPECT_EQ(u.StatusCache[slot], static_cast<int8_t>(GetDamageStatus(&u, slot == 0 ? 1 : slot)))
          << "slot " << slot << " member " << member;
    EXPECT_EQ(u.StatusCache[0], 0);
    EXPECT_EQ(u.StatusCache[8], 100);
  }
}

// ---------------------------------------------------------------- hit reports

struct HitTest : DamageTest {
  // Every row of the infantry fire table answers e from strength 10 on.
  static void casualtyTable(int e) {
    // Only column 2 is filled, so a strength below its header value of 10 falls into the zeroed
    // columns and gives no effect.
    std::memset(&InfantryFireTab, 0, sizeof InfantryFireTab);
    InfantryFireTab.Width = 3;
    InfantryFireTab.Header[2] = 10;
    for (auto& row : InfantryFireTab.Rows) row[2] = e;
  }
  OBJECTHIT report(int shooter, int notGun = 0) {
    OBJECTHIT h{};
    h.Shooter = static_cast<int8_t>(shooter);
    h.Kind = 1;
    h.NotGunHit = static_cast<uint8_t>(notGun);
    // The shooter -1 stands for nobody, so gun and ammunition stay null and the unit array is not
    // indexed with it.
    if (shooter >= 0) {
      h.Gun = _Unit[shooter].Gun[0];
      h.Ammo = _Unit[shooter].Ammo[0][0];
    }
    return h;
  }
};

// The counters are dropped without being applied, and the hit leaves no trace of unit 1 as shooter
// or threat.
TEST_F(HitTest, PlatoonMatesHitOnThePlayerOnlyClearsCounters) {
  TUnit& player = tank(0, 10, 10);
  tank(1, 12, 10).PlayerPlatoonMember = 1;
  player.PlayerUnit = player.PlayerPlatoonMember = 1;
  AddPartDamage(&player, 7, 3);
  OBJECTHIT h = report(1);
  ObjectHit(0, &h);
  EXPECT_EQ(player.PendingDamage[0], 0u);
  EXPECT_EQ(state(player, 7), 0);
  EXPECT_EQ(player.LastShooter, 0);
  EXPECT_EQ(player.ThreatMemory[1], 0);
}

TEST_F(HitTest, HitOnInfantryChangesOnlyItsQueuedEffect) {
  TUnit& inf = unit(0, "GrenSquad", 10, 10);
  TUnit& shooter = unit(1, "M4A1", 12, 10, 1);
  // Has to come before the report is built, which copies the gun and ammunition from the shooter's
  // first slot.
  InitWeapons(&shooter);
  _SpottingMatrix2[1][0] = 20 << 4;
  casualtyTable(103);
  // Infantry takes its losses through the queued effect, so this counter must be thrown away and
  // not turned into a part state.
  AddPartDamage(&inf, 5, 3);
  OBJECTHIT h = report(1);
  ObjectHit(0, &h);
  uint32_t w[3];
  PackPartStates(w, &inf);
  EXPECT_EQ(w[0] | w[1] | w[2], 0u);
  EXPECT_EQ(inf.PendingDamage[0], 0u);
  EXPECT_EQ(inf.QueuedEffect, 64);
  EXPECT_EQ(inf.LastShooter, 1);
  EXPECT_EQ(inf.ThreatMemory[1] & 4, 4);
  EXPECT_EQ(inf.ThreatX, shooter.PosX);
}

TEST_F(HitTest, VehicleMoraleFollowsDamageAndRoll) {
  // Damage makes the same roll count for more: 12 pins an undamaged crew (2) but makes one with a
  // part at 3 bail out (1), and 2 does nothing without damage but pins with it.
  struct Case {
    int counter, roll, effect;
  } cases[] = {{3, 12, 1}, {3, 2, 2}, {0, 12, 2}, {0, 2, 0}};
  for (const auto& c : cases) {
    TUnit& t = tank(0, 10, 10);
    std::memset(t.Part, 0, sizeof t.Part);
    t.QueuedEffect = 0;
    unit(1, "M4A1", 20, 10, 1);
    AddPartDamage(&t, 7, c.counter);
    dice(c.roll);
    OBJECTHIT h = report(1);
    ObjectHit(0, &h);
    EXPECT_EQ(t.QueuedEffect, c.effect) << c.counter << " " << c.roll;
  }
}

TEST_F(HitTest, BadReportsAreLoggedAndIgnored) {
  TUnit& t = tank(0, 10, 10);
  AddPartDamage(&t, 7, 3);
  OBJECTHIT h = report(-1);
  EXPECT_EQ(_ObjectHit(64, &h), 0);
  EXPECT_EQ(_ObjectHit(-1, &h), 0);
  EXPECT_EQ(_ObjectHit(0, nullptr), 0);
  // Units run from 0 to 63, so 64 is just past the end. Shooters 64 and -2 are refused before the
  // counters are touched, which the pending 3 below confirms.
  h.Shooter = 64;
  EXPECT_EQ(ObjectHit(0, &h), 0);
  h.Shooter = -2;
  ObjectHit(0, &h);
  EXPECT_EQ(GetPendingPartDamage(&t, 7), 3);
  EXPECT_EQ(state(t, 7), 0);
  // -1 is a valid report without a shooter: the damage takes effect and -1 is remembered as the
  // last shooter.
  h.Shooter = -1;
  ObjectHit(0, &h);
  EXPECT_EQ(state(t, 7), 3);
  EXPECT_EQ(t.LastShooter, -1);
}

TEST_F(HitTest, InfantryFireTableValuesGiveEffectBits) {
  // Values 101 to 105 give the casualty bits 16 << (e - 101), so 104 gives 128. Values from 200 on
  // call for a morale roll: 12 fails it and gives panic (4), 2 passes. A reaction timer still
  // running suppresses that effect, as the case 204 shows.
  struct Case {
    int e, roll, reactionTimer, effect;
  } cases[] = {{101, 7, 0, 16}, {102, 7, 0, 32}, {104, 7, 0, 128}, {105, 7, 0, 256}, {150, 12, 0, 0},
               {200, 12, 0, 4}, {200, 2, 0, 0}, {204, 12, 100, 0}, {0, 12, 0, 0}};
  for (const auto& c : cases) {
    TUnit& inf = unit(0, "GrenSquad", 10, 10);
    TUnit& shooter = unit(1, "M4A1", 12, 10, 1);
    InitWeapons(&shooter);
    inf.ReactionTimer = c.reactionTimer;
    casualtyTable(c.e);
    dice(c.roll);
    OBJECTHIT h = report(1);
    ASSERT_TRUE(h.Ammo) << "slot 0 of the shooter holds AP";
    EXPECT_TRUE(IsLibraryAmmo(h.Ammo)) << h.Ammo->Power << " type kind " << inf.Type->Kind;
    EXPECT_EQ(InfantryHitEffect(&inf, &h), c.effect) << c.e << " " << c.roll;
    if (c.effect == 4) {
      // The panic starts the timer, so each round sets it anew before the next effect is asked
      // for.
      EXPECT_EQ(inf.ReactionTimer, 0x5000);
    }
  }
}

// A fire strength of 0 lands in the zeroed columns of the table, so the 101 in the filled column,
// worth 16 for known ammunition, is never reached.
TEST_F(HitTest, UnknownAmmunitionHitsInfantryWithStrengthZero) {
  casualtyTable(101);
  TUnit& inf = unit(0, "GrenSquad", 10, 10);
  unit(1, "M4A1", 12, 10, 1);
  int64_t bogus[8] = {};
  OBJECTHIT h = report(1);
  h.Ammo.off = 8;  // not an ammunition record
  (void)bogus;
  dice(2);
  ObjectHit(0, &h);
  EXPECT_EQ(inf.QueuedEffect, 0);
}

TEST_F(HitTest, PlaybackRemoteAndProtectedHitsLeaveStates) {
  // The three cases treat the counter differently: playback leaves it pending, a shooter with
  // control flag 2 and a target with zone flag 0x80 have it cleared, and the last also sends
  // message 459. None of them changes the part state.
  struct Case {
    int gameType, remote, zone, pendingAfter, message;
  } cases[] = {{GAME_PLAYBACK, 0, 0, 3, 0}, {GAME_SINGLE, 1, 0, 0, 0}, {GAME_SINGLE, 0, 0x80, 0, 459}};
  for (const auto& c : cases) {
    TUnit& t = tank(0, 10, 10);
    TUnit& s = unit(1, "M4A1", 20, 10, 1);
    _GameType = c.gameType;
    s.ControlFlags = c.remote ? 2 : 0;
    t.ZoneFlags = c.zone;
    t.QueuedEffect = 5;
    t.PendingDamage[0] = 0;
    AddPartDamage(&t, 7, 3);
    OBJECTHIT h = report(1);
    ObjectHit(0, &h);
    EXPECT_EQ(GetPendingPartDamage(&t, 7), c.pendingAfter) << c.gameType;
    EXPECT_EQ(state(t, 7), 0) << c.gameType;
    if (c.message) {
      EXPECT_TRUE(sent(c.message));
    }
  }
  _GameType = GAME_SINGLE;
}

TEST_F(HitTest, ShotHitCountsThePlayerPlatoonsHitsByClass) {
  TUnit& s = tank(0, 10, 10);
  s.PlayerPlatoonMember = 1;
  unit(1, "M4A1", 20, 10, 1).TargetClass = 0;
  unit(2, "OpelBlitz", 20, 12).TargetClass = 1;
  tank(3, 20, 14);
  _ShotHit(1, 0);
  // The first argument is the unit hit, the second the shooter. Hits are counted on the shooter,
  // by side and by the target's class, and the two calls with an index out of range add nothing.
  _ShotHit(2, 0);
  _ShotHit(64, 0);
  _ShotHit(1, -1);
  EXPECT_EQ(s.ShotHitEnemy[0], 1);
  EXPECT_EQ(s.ShotHitOwn[1], 1);
  _ShotHit(0, 3);  // shooter outside the player's platoon: not counted
  EXPECT_EQ(_Unit[3].ShotHitOwn[0], 0);
  EXPECT_EQ(_Unit[1].LastShooter, 0);  // only network games remember it
  _GameType = GAME_NETWORK;
  _ShotHit(1, 3);
  EXPECT_EQ(_Unit[1].LastShooter, 3);
  _GameType = GAME_SINGLE;
}

// ---------------------------------------------------------------- close combat

TEST_F(DamageTest, CloseCombatOddsAgainstOptionEight) {
  // Without option 8 a roll of up to 6 succeeds, with it only up to 3.
  struct Case {
    int option8, roll, result;
  } cases[] = {{0, 6, 1}, {0, 7, 0}, {1, 3, 1}, {1, 4, 0}};
  for (const auto& c : cases) {
    TUnit& a = unit(0, "GrenSquad", 10, 10);
    TUnit& v = tank(1, 10, 11);
    // Experience, nation and type are made equal so that the roll and the option alone decide the
    // result.
    a.Experience = v.Experience = 2;
    a.Nation = v.Nation = 0;
    a.Type = v.Type;  // the same morale skill
    std::memset(v.Part, 0, sizeof v.Part);
    v.Option[0] = c.option8 ? (8 | 0x8000) : 0xFFFF;
    dice(c.roll);
    percent(10);
    EXPECT_EQ(CloseCombatAttack(&a, &v), c.result) << c.option8 << " " << c.roll;
    // Success puts part 27 straight to state 3 without a pending counter left to apply; a failed
    // attack leaves it whole.
    EXPECT_EQ(state(v, 27), c.result ? 3 : 0);
  }
}

}  // namespace
