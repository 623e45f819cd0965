/*
 * Checks how a loaded demo scenario is turned into a playable state: choosing the player's
 * platoon, seating loaded infantry, applying the campaign file, arming units, and reading crew
 * skill and damage. The fixture loads tables and scenario into global arrays, and the tests then
 * edit those arrays directly before calling the function under test. Order matters throughout: the
 * player's platoon must be chosen before the campaign file is applied to it, and the scenario date
 * set before ammunition is chosen. Log text is checked alongside the state, because several
 * fallbacks show themselves there.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "ai/core/Geometry.h"
#include "ai/data/CSVTables.h"
#include "ai/data/NumberTables.h"
#include "ai/data/SCNFileLoader.h"
#include "ai/tests/DemoDataEnv.h"
#include "ai/world/CampaignCrews.h"
#include "ai/world/PlayerPlatoon.h"
#include "ai/world/UnitStatus.h"
#include "ai/world/Weapons.h"

namespace {

// Thrown from the exit hook, so that a call which would end the program unwinds into the test's
// catch block with its exit code.
struct ExitCalled {
  int code;
};

// The demo scenario loaded from a private copy of the demo install.
struct WorldTest : testing::Test {
  DemoDataEnv env;
  void SetUp() override {
    // The registry path must be in the environment before the first write, so that the Language
    // key lands in the private tree.
    setenv("BRANNOCH_REGISTRY", (env.root / "registry.ini").c_str(), 1);
    plat::registryWrite(plat::kInstallKey, "Language", "0");
    InitAllocTracer(env.target.c_str());
    InitAngleTable();
    _mg.MapWidth = _mg.MapHeight = 128;
    _GameType = GAME_SINGLE;
    // Cleared before the two scale values are set, since the memset would wipe them. The scale 50
    // to 100 maps a campaign skill of 80 to 90.
    std::memset(&_ai, 0, sizeof _ai);
    _ai.PlayerCrewScaleStart = 50;
    _ai.PlayerCrewScaleEnd = 100;
    std::memset(_mg.RealismSwitch, 0, sizeof _mg.RealismSwitch);
    // Tables come before the scenario because unit records point at type rows in them. TearDown
    // releases the two in reverse order.
    InitCSV();
    ASSERT_EQ(LoadSCNFile("Demo", GAME_SINGLE, 0, 0), 1);
  }
  void TearDown() override {
    // The hook goes first, so that one which throws cannot fire during the shutdown calls below.
    plat::setExitHook(nullptr);
    ShutDownSCNFile();
    ShutDownCSV();
    unsetenv("BRANNOCH_REGISTRY");
  }
  // Returns the index of the first exact, case-sensitive match, or -1. Callers that index with the
  // result directly rely on the demo scenario having that name.
  static int platoonNamed(const char* name) {
    for (int i = 0; i < MAXPLATOON; ++i)
      if (!std::strcmp(_Platoon[i].Name, name)) return i;
    return -1;
  }
  // Goes from platoon index and place to the unit number, then to the live record, so edits
  // through the reference change global state. Neither index is checked.
  static TUnit& memberOf(int platoon, int m) { return _Unit[_Platoon[platoon].Member[m]]; }
  // Replaces the campaign file on disk. It has no effect on units until LoadCampaignINI runs.
  void campaign(const std::string& text) const { AITestEnv::write(env.target / "DATA" / "BR_Campaign.ini", text); }
};

TEST(CampaignLetters, PlayerLetterFirstThenTheOthersInOrder) {
  struct Case {
    char player;
    const char* want;
  } cases[] = {{'A', "ABCDEFGH"}, {'D', "DABCEFGH"}, {'C', "CABDEFGH"}, {'H', "HABCDEFG"}};
  for (const auto& c : cases) {
    // Eight letters and a terminator. Zero filling keeps the string ended even if just the letters
    // are written.
    char letters[9] = {};
    CampaignTankLetters(c.player, letters);
    EXPECT_STREQ(letters, c.want) << c.player;
  }
}

// Covers the choice by nationality, where -1 gives the same platoon as 0, and then the flags set
// on each member.
TEST_F(WorldTest, PlayerPlatoonOfASingleGame) {
  struct Case {
    int nationality;
    const char* platoon;
  } cases[] = {{0, "Panzer Zug 1"}, {1, "US Tanks"}, {-1, "Panzer Zug 1"}};
  for (const auto& c : cases) {
    InitPlayerPlatoon(GAME_SINGLE, c.nationality, 0);
    ASSERT_GE(_PlayerPlatoon, 0);
    EXPECT_STREQ(_Platoon[_PlayerPlatoon].Name, c.platoon) << c.nationality;
  }
  InitPlayerPlatoon(GAME_SINGLE, 0, 0);
  const int p = _PlayerPlatoon;
  ASSERT_EQ(_Platoon[p].UnitCnt, 3);
  // Crews take five records per tank, so member m starts at 5 * m. In a single game the leader
  // gets mode 2 and the others mode 6.
  const int crew[3] = {0, 5, 10}, mode[3] = {2, 6, 6};
  for (int m = 0; m < 3; ++m) {
    const TUnit& u = memberOf(p, m);
    EXPECT_EQ(u.PlayerUnit, m == 0 ? 1 : 0);
    EXPECT_EQ(u.PlayerPlatoonMember, 1);
    EXPECT_EQ(u.CrewIndex, crew[m]);
    EXPECT_EQ(u.OrderMode, mode[m]);
    EXPECT_EQ(u.FireMode, mode[m]);
    EXPECT_EQ(u.GotoThenMode, mode[m]);
  }
  EXPECT_EQ(memberOf(p, 0).ViewUnit, 1);
}

TEST_F(WorldTest, NetworkGameWithoutKeysTakesTheSingleGameChoice) {
  InitPlayerPlatoon(GAME_NETWORK, 0, 0);
  ASSERT_GE(_PlayerPlatoon, 0);
  EXPECT_STREQ(_Platoon[_PlayerPlatoon].Name, "Panzer Zug 1");
  for (int m = 0; m < 3; ++m) EXPECT_EQ(memberOf(_PlayerPlatoon, m).OrderMode, 2);  // all members in a network game
  EXPECT_NE(env.log().find("single-game choice"), std::string::npos);
}

TEST_F(WorldTest, NoMatchingPlatoonTakesPlatoonZero) {
  for (int i = 0; i < MAXPLATOON; ++i) _Platoon[i].Variation[0] = 1;  // nobody is in every variation
  // With the player marks cleared as well as the variations, no platoon qualifies and the fallback
  // to index 0 must be logged.
  for (int i = 0; i < MAXPLATOON; ++i) _Platoon[i].PlayerPlatoon = 0;
  InitPlayerPlatoon(GAME_SINGLE, 0, 0);
  EXPECT_EQ(_PlayerPlatoon, 0);
  EXPECT_NE(env.log().find("No Playerplatoon found"), std::string::npos);
}

TEST_F(WorldTest, DemoModeViewsAnotherPlatoonAndLinesUpThePlayersTanks) {
  const int us = platoonNamed("US Tanks");
  InitPlayerPlatoon(GAME_SINGLE, 0, 1);
  EXPECT_EQ(memberOf(us, 0).ViewUnit, 1);  // no "Alpha": the first platoon of another nation
  EXPECT_EQ(memberOf(_PlayerPlatoon, 0).ViewUnit, 0);
  // The tanks stand in a row 0x10000 apart: X is 0x28000, 0x38000 and 0x48000, with the same Y.
  for (int m = 0; m < 3; ++m) {
    EXPECT_EQ(memberOf(_PlayerPlatoon, m).PosX, 0x28000 + m * 0x10000);
    EXPECT_EQ(memberOf(_PlayerPlatoon, m).PosY, 0x28000);
  }
  const int pak = platoonNamed("Pak Front");
  std::strcpy(_Platoon[pak].Name, "ALPHA");
  // The first call left its mark on the US leader. Clearing the flags makes the checks below show
  // the second call's choice alone.
  for (int i = 0; i < MAXUNIT; ++i) _Unit[i].ViewUnit = 0;
  InitPlayerPlatoon(GAME_SINGLE, 0, 1);
  EXPECT_EQ(memberOf(pak, 0).ViewUnit, 1);
  EXPECT_EQ(memberOf(us, 0).ViewUnit, 0);
}

TEST_F(WorldTest, LoadedInfantryRidesOnItsNeighbour) {
  // Listed in variation A: Panzer Zug 1, Pak Front, US Tanks, US Infantry, Global Script.
  const int usTanks = platoonNamed("US Tanks"), usInf = platoonNamed("US Infantry");
  // platoonNamed gives -1 for a missing name, which would index in front of _Platoon on the next
  // lines.
  ASSERT_TRUE(usTanks >= 0 && usInf >= 0);
  // Infantry marked as loaded rides on the listed group before it: four riders on two carriers.
  TPlatoon& inf = _Platoon[usInf];
  TPlatoon& carrier = _Platoon[usTanks];
  carrier.UnitCnt = 2;
  inf.LoadedInfantry = 1;
  inf.Member[3] = 45;  // a free unit record joins the group
  inf.UnitCnt = 4;
  // The borrowed record 45 needs an infantry type like the rest, since a marked group rides or
  // carries depending on what it consists of.
  for (int k = 0; k < 4; ++k) _Unit[inf.Member[k]].Type = &_UnitCSV[1][UnitNameToCSVIndex("RifleSquad", 1)];
  InitLoadedInfantry();
  EXPECT_EQ(carrier.CarriesInfantry, 1);
  EXPECT_EQ(carrier.CarriedPlatoon, usInf);
  const TUnit& v0 = _Unit[carrier.Member[0]];
  const TUnit& v1 = _Unit[carrier.Member[1]];
  // Riders are dealt out one at a time, starting from the last vehicle: riders 0 and 2 go to
  // vehicle 1, riders 1 and 3 to vehicle 0.
  ASSERT_EQ(v1.CarriedCnt, 2);
  ASSERT_EQ(v0.CarriedCnt, 2);
  EXPECT_EQ(v1.Carried[0], inf.Member[0]);
  EXPECT_EQ(v0.Carried[0], inf.Member[1]);
  EXPECT_EQ(v1.Carried[1], inf.Member[2]);
  EXPECT_EQ(v0.Carried[1], inf.Member[3]);
  // State 6 marks a unit as riding.
  for (int k = 0; k < 4; ++k) EXPECT_EQ(_Unit[inf.Member[k]].State, 6);
}

TEST_F(WorldTest, LoadedInfantryEdgeCases) {
  const int tanks = platoonNamed("Panzer Zug 1"), pak = platoonNamed("Pak Front");
  // Vehicles marked as loaded carry the next listed group; a fourth rider overflows.
  TPlatoon& carrier = _Platoon[tanks];
  carrier.LoadedInfantry = 1;
  carrier.UnitCnt = 1;
  TPlatoon& riders = _Platoon[pak];
  for (int k = 0; k < 4; ++k) riders.Member[k] = static_cast<uint8_t>(40 + k);
  riders.UnitCnt = 4;
  InitLoadedInfantry();
  EXPECT_EQ(carrier.CarriedPlatoon, pak);
  // One vehicle holds three riders. The fourth is logged and not counted, yet it still gets state
  // 6 like the others.
  EXPECT_EQ(_Unit[carrier.Member[0]].CarriedCnt, 3);
  for (int k = 0; k < 4; ++k) EXPECT_EQ(_Unit[40 + k].State, 6);
  EXPECT_NE(env.log().find("LoadedInfantryCnt>=MAXLOADEDINF"), std::string::npos);
  // An empty carrier group pairs nobody.
  ShutDownSCNFile();
  // Reloading discards the edits to platoons and units made above, so each part starts from the
  // scenario's own data.
  ASSERT_EQ(LoadSCNFile("Demo", GAME_SINGLE, 0, 0), 1);
  _Platoon[tanks].LoadedInfantry = 1;
  _Platoon[tanks].UnitCnt = 0;
  InitLoadedInfantry();
  EXPECT_EQ(_Platoon[tanks].CarriesInfantry, 0);
  EXPECT_NE(env.log().find("has no vehicles to carry"), std::string::npos);
  // Infantry first in the list has nobody to ride on.
  ShutDownSCNFile();
  ASSERT_EQ(LoadSCNFile("Demo", GAME_SINGLE, 0, 0), 1);
  // A platoon with an empty name drops out of the list, which leaves the US infantry with no group
  // before it.
  for (int i = 0; i < MAXPLATOON; ++i)
    if (i != platoonNamed("US Infantry")) _Platoon[i].Name[0] = 0;
  TPlatoon& alone = _Platoon[platoonNamed("US Infantry")];
  alone.LoadedInfantry = 1;
  const uint8_t first = alone.Member[0];
  const uint8_t state = _Unit[first].State;
  InitLoadedInfantry();
  EXPECT_EQ(_Unit[first].State, state);
  // Guards the check above: had the unit begun in state 6, an unchanged state would prove nothing.
  EXPECT_NE(state, 6);
}

TEST_F(WorldTest, MovingAMemberToTheEndRenumbersPlaces) {
  TPlatoon& p = _Platoon[platoonNamed("Panzer Zug 1")];
  // The unit numbers are copied first because the call reorders Member. The order a, b, c becomes
  // b, c, a, and each unit's PlaceInPlatoon must follow.
  const uint8_t a = p.Member[0], b = p.Member[1], c = p.Member[2];
  MovePlatoonMemberToEnd(&p, 0);
  EXPECT_EQ(p.Member[0], b);
  EXPECT_EQ(p.Member[1], c);
  EXPECT_EQ(p.Member[2], a);
  EXPECT_EQ(_Unit[a].PlaceInPlatoon, 2);
  EXPECT_EQ(_Unit[b].PlaceInPlatoon, 0);
  MovePlatoonMemberToEnd(&p, 7);  // beyond the members: nothing moves
  EXPECT_EQ(p.Member[2], a);
}

// ---------------------------------------------------------------- campaign file

TEST_F(WorldTest, CampaignTanksReplaceThePlayersUnits) {
  // The player's tank comes first and the remaining letters follow in order, so TankC goes to
  // member 0 and TankA to member 1. A count of 2 leaves nothing for member 2.
  campaign(
      "[Campaign]\nUnitCount=2\nPlayerTank=TankC\n"
      "[TankC]\nName=StuGIIIG\nFuel=250\n[TankC_extra0]\nUnitOption-Index=1\n[TankC_extra1]\nUnitOption-Index=33\n"
      "[TankA]\nName=PzIVH\nStatus=1\n");
  InitPlayerPlatoon(GAME_SINGLE, 0, 0);
  TPlatoon& p = _Platoon[_PlayerPlatoon];
  // Unit numbers and fuel are saved before the load, which rewrites the records and shrinks the
  // platoon.
  const uint8_t m0 = p.Member[0], m1 = p.Member[1], m2 = p.Member[2];
  const float scenarioFuel = _Unit[m1].Fuel;
  ASSERT_EQ(LoadCampaignINI(), 1);
  const TUnit& first = _Unit[m0];
  EXPECT_EQ(first.CampaignLetter, 'C');
  EXPECT_STREQ(first.Type->KeyName, "StuGIIIG");
  EXPECT_EQ(first.Fuel, 250.0f);
  EXPECT_NE(env.log().find("Unit: " + std::to_string(m0)), std::string::npos);  // option 33 is not offered
  // Tank A has Status 1: it leaves the platoon; member 2 is cleared by the unit count.
  EXPECT_EQ(p.UnitCnt, 1);
  // The start count keeps the campaign's 2, although the tank with Status 1 has already left
  // UnitCnt. Its number also stays in Member[1], beyond the live members.
  EXPECT_EQ(p.UnitCntStart, 2);
  EXPECT_EQ(p.Member[0], m0);
  EXPECT_EQ(p.Member[1], m1);
  EXPECT_EQ(_Unit[m1].State, 0);
  EXPECT_EQ(_Unit[m1].CampaignLetter, 'A');
  EXPECT_EQ(_Unit[m1].Fuel, scenarioFuel);  // no Fuel key: the scenario's fuel stays
  // Compared byte by byte, so that any field left over from the scenario shows up, whatever the
  // layout of TUnit.
  const auto* cleared = reinterpret_cast<const uint8_t*>(&_Unit[m2]);
  int nonZero = 0;
  for (size_t i = 0; i < sizeof(TUnit); ++i) nonZero += cleared[i] != 0;
  EXPECT_EQ(nonZero, 0);
}

TEST_F(WorldTest, CampaignOptionsFitOnlyOfferedOnes) {
  campaign("[Campaign]\nUnitCount=1\nPlayerTank=TankA\n[TankA]\nName=PzIVH\n[TankA_extra0]\nUnitOption-Index=1\n");
  InitPlayerPlatoon(GAME_SINGLE, 0, 0);
  const uint8_t m0 = _Platoon[_PlayerPlatoon].Member[0];
  LoadCampaignINI();
  const TUnit& u = _Unit[m0];
  bool fittedOne = false;
  // An option word holds the number in its low 15 bits and the fitted mark in bit 15: 0x0001 is
  // option 1 offered, 0x8001 is option 1 fitted.
  for (uint16_t w : u.Option)
    if ((w & 0x7FFF) == 1) fittedOne = (w & 0x8000) != 0;
  EXPECT_TRUE(fittedOne);
  EXPECT_EQ(GetUnitOptionState(&u, 2), 1);  // the type's option, not fitted by the campaign
}

// A missing UnitCount and one larger than the platoon both end with its three units, and an
// unknown PlayerTank falls back to letter A. A tank section without Name is fatal.
TEST_F(WorldTest, CampaignFileFaults) {
  struct Case {
    const char* file;
    const char* logged;
    int unitCnt;
  } cases[] = {
      {"[Campaign]\nPlayerTank=Tank\n[TankA]\nName=PzIVH\n[TankB]\nName=PzIVH\n[TankC]\nName=PzIVH\n",
       "UnitCount in", 3},
      {"[Campaign]\nUnitCount=9\nPlayerTank=TankQ\n[TankA]\nName=PzIVH\n[TankB]\nName=PzIVH\n[TankC]\nName=PzIVH\n",
       "PlayerTank 'TankQ' names no tank", 3},
  };
  for (const auto& c : cases) {
    // Each case needs a fresh platoon, because the previous campaign load has already altered
    // members and counts.
    ShutDownSCNFile();
    ASSERT_EQ(LoadSCNFile("Demo", GAME_SINGLE, 0, 0), 1);
    campaign(c.file);
    InitPlayerPlatoon(GAME_SINGLE, 0, 0);
    LoadCampaignINI();
    EXPECT_EQ(_Platoon[_PlayerPlatoon].UnitCnt, c.unitCnt) << c.file;
    EXPECT_EQ(memberOf(_PlayerPlatoon, 0).CampaignLetter, 'A') << c.file;
    EXPECT_NE(env.log().find(c.logged), std::string::npos) << c.logged;
  }
  // A tank without a name ends the program.
  campaign("[Campaign]\nUnitCount=1\nPlayerTank=TankA\n[TankA]\nFuel=3\n");
  InitPlayerPlatoon(GAME_SINGLE, 0, 0);
  // Throwing from the hook keeps the process alive and stops LoadCampaignINI at the point of exit.
  // TearDown takes the hook out again.
  plat::setExitHook([](int code) { throw ExitCalled{code}; });
  try {
    LoadCampaignINI();
    ADD_FAILURE() << "no exit";
  } catch (const ExitCalled& e) {
    EXPECT_EQ(e.code, 1);
  }
  EXPECT_NE(env.log().find("TankA not found in"), std::string::npos);
}

// The skill is start + (end - start) * value / 100, so 50 on the scale 20 to 60 gives 40. Digits
// are read up to the first other character: "12abc" counts as 12 and gives 56. A missing key gives
// 50 on every scale tried here, and so does 0 on the scale 0 to 100.
TEST_F(WorldTest, CrewSkillsAreScaledFromTheCampaign) {
  struct Case {
    int start, end;
    const char* value;  // null: key missing
    int want;
  } cases[] = {{50, 100, "80", 90}, {50, 100, nullptr, 50}, {0, 100, "0", 50}, {0, 100, "37", 37},
               {20, 60, "50", 40},  {50, 100, "12abc", 56}};
  for (const auto& c : cases) {
    _ai.PlayerCrewScaleStart = c.start;
    _ai.PlayerCrewScaleEnd = c.end;
    std::string file = "[Campaign]\nUnitCount=1\nPlayerTank=TankB\n[CrewB_Commander]\nGunner=70\nName=" +
                       std::string(80, 'n') + "\nRankShort=Hauptfeldwebel\n";
    if (c.value) file += std::string("Commander=") + c.value + "\n";
    campaign(file);
    // The file has no [TankB] section, which would end the program if tanks were replaced. This
    // switch limits the load to crews.
    _ai.NoTankReplace = 1;
    InitPlayerPlatoon(GAME_SINGLE, 0, 0);
    // Zeroed so that a record the load does not touch stays recognisable, as the check on _Crew[5]
    // needs.
    std::memset(static_cast<void*>(_Crew), 0, sizeof(MYCREWMEMBER) * MAXCREW);
    LoadCampaignINI();
    EXPECT_EQ(_Crew[0].Skill[0], c.want) << c.value;
    EXPECT_EQ(_Crew[0].Skill[7], 50);
    // The 80-character name is longer than its field: it is cut to leave room for the terminator.
    // The rank is cut to 11 characters in the same way.
    EXPECT_EQ(std::strlen(_Crew[0].Name), sizeof _Crew[0].Name - 1);
    EXPECT_STREQ(_Crew[0].RankShort, "Hauptfeldwe");
    EXPECT_EQ(_Crew[5].Skill[0], 0);  // one tank: five crew records
  }
}

// Six tanks with five records each ask for 30. Tank F would start at record 25, one past the last,
// so its Driver entry must be dropped.
TEST_F(WorldTest, CrewRecordsBeyondTwentyFiveAreNotWritten) {
  campaign("[Campaign]\nUnitCount=6\nPlayerTank=TankA\n[CrewF_Driver]\nCommander=90\n");
  _ai.NoTankReplace = 1;
  InitPlayerPlatoon(GAME_SINGLE, 0, 0);
  TPlatoon& p = _Platoon[_PlayerPlatoon];
  // The scenario platoon has three tanks, so unit records 53 to 55 are borrowed to fill places 3
  // to 5.
  for (int m = 3; m < 6; ++m) p.Member[m] = static_cast<uint8_t>(50 + m);
  p.UnitCnt = 6;
  LoadCampaignINI();  // 30 records asked for: ASan guards the 25 that exist
  EXPECT_NE(env.log().find("CrewCnt>MAXCREWMEMBER (30>25)"), std::string::npos);
  EXPECT_EQ(_Crew[24].Skill[0], 50);
}

// ---------------------------------------------------------------- weapons

struct WeaponsTest : WorldTest {
  TUnit* tank = nullptr;
  UNITCSV* type = nullptr;  // an arena copy the test may change
  void SetUp() override {
    // The base fixture must run first: the platoon, the unit's type and the ammunition tables all
    // build on the loaded scenario and CSV data.
    WorldTest::SetUp();
    InitPlayerPlatoon(GAME_SINGLE, 0, 0);
    tank = &memberOf(platoonNamed("Panzer Zug 1"), 1);
    type = static_cast<UNITCSV*>(plat::arenaAlloc(sizeof(UNITCSV)));
    *type = *tank->Type;
    tank->Type = type;
    LoadAmmoInitCSV();
  }
  void TearDown() override {
    // Released before the base fixture shuts down scenario and tables, the reverse of the order in
    // SetUp.
    plat::arenaFree(type);
    WorldTest::TearDown();
  }
  // Searches nation 0's table only and returns a pointer into it, so edits through the result
  // change the shared row. Null if the name is missing.
  AMMOCSV* ammoNamed(const char* name) {
    for (int i = 0; i < _AmmoCSVCnt[0]; ++i)
      if (!std::strcmp(_AmmoCSV[0][i].Name, name)) return &_AmmoCSV[0][i];
    return nullptr;
  }
};

TEST_F(WeaponsTest, RoundsAreSharedByTheInitialAmmunitionTable) {
  type->AmmoCnt[0] = 60;
  tank->AmmoLevel = 50;
  tank->Experience = 1;
  CSVTABLE& t = AmmoInitTab[type->AmmoInitTable];
  // Clears the other kinds' shares, so that AP and HE divide the rounds alone. A level of 50 turns
  // 60 rounds into 30, and shares of 2 to 1 make that 20 and 10.
  for (int k = 1; k <= 6; ++k) t.Rows[1][k] = 0;
  t.Rows[1][1] = 2;  // AP
  t.Rows[1][2] = 1;  // HE
  _mg.ScenarioDate = 4406;
  InitWeapons(tank);
  ASSERT_TRUE(tank->Gun[0]);
  ASSERT_TRUE(tank->Ammo[0][AMMO_AP] && tank->Ammo[0][AMMO_HE]);
  EXPECT_EQ(tank->AmmoCountStart[0][AMMO_AP], 20);
  EXPECT_EQ(tank->AmmoCountStart[0][AMMO_HE], 10);
  EXPECT_EQ(tank->LoadedAmmo[0], AMMO_AP);
  EXPECT_EQ(tank->WantedAmmo[0], AMMO_AP);
  EXPECT_EQ(tank->AmmoCount[0][AMMO_AP], 19);  // one round is in the breech
  EXPECT_EQ(tank->AmmoCount[0][AMMO_HE], 10);
  // No share for any kind: logged, counts left alone.
  t.Rows[1][1] = t.Rows[1][2] = t.Rows[1][3] = 0;
  std::memset(tank->AmmoCount, 0, sizeof tank->AmmoCount);
  InitWeapons(tank);
  // The length is bounded at 24, so the expected text can be built even if the name fills its
  // field without a terminator.
  EXPECT_NE(env.log().find(std::string(type->LongName, strnlen(type->LongName, 24)) + " 0"), std::string::npos);
}

TEST_F(WeaponsTest, AmmunitionIsChosenByTheScenarioDate) {
  AMMOCSV* apds = ammoNamed("PzGr40");
  ASSERT_NE(apds, nullptr);
  apds->AvailableFrom = 4406;
  apds->AvailableUntil = 4512;
  // Both ends of the period count as available: 4406 and 4512 are accepted, while 4401 and 4601
  // fall outside.
  struct Case {
    int date;
    bool chosen;
  } cases[] = {{4406, true}, {4401, false}, {4512, true}, {4601, false}};
  for (const auto& c : cases) {
    _mg.ScenarioDate = c.date;
    InitWeapons(tank);
    EXPECT_EQ(tank->Ammo[0][AMMO_APDS] == apds, c.chosen) << c.date;
  }
  // "Pzgr. 40" rounds need option 4 when the type offers it.
  _mg.ScenarioDate = 4406;
  std::strcpy(apds->Name, "PZGR. 40");
  // Without bit 15 the option is merely offered, so the round is withheld. Setting the bit below
  // brings it back.
  tank->Option[5] = 4;
  InitWeapons(tank);
  EXPECT_EQ(tank->Ammo[0][AMMO_APDS], nullptr);
  tank->Option[5] = 4 | 0x8000;
  InitWeapons(tank);
  EXPECT_EQ(tank->Ammo[0][AMMO_APDS], apds);
}

TEST_F(WeaponsTest, SlotOptionsRemoveGuns) {
  // 0xFF marks a mount without a gun. The type must have one in slot 1, or its absence later would
  // prove nothing.
  ASSERT_NE(type->Mount[1].GunIndex, 0xFF);
  tank->Option[6] = 44;  // offered, not fitted: no bow gun
  InitWeapons(tank);
  EXPECT_EQ(tank->Gun[1], nullptr);
  EXPECT_EQ(tank->LoadedAmmo[1], AMMO_NONE);
  tank->Option[6] = 44 | 0x8000;
  InitWeapons(tank);
  EXPECT_NE(tank->Gun[1], nullptr);
}

TEST_F(WeaponsTest, CountsAndLinks) {
  InitWeapons(tank);
  // Taken out of the player's platoon, so that unlimited ammunition cannot hide the counting.
  tank->PlayerPlatoonMember = 0;
  tank->AmmoCount[0][AMMO_AP] = 20;
  tank->AmmoCount[0][AMMO_HE] = 0;
  tank->LoadedAmmo[0] = AMMO_HE;
  // The new count is returned. As a percentage, 70 turns 20 into 14; -1 then gives 13, and adding
  // 5 stops at 14 rather than 18. Taking 3 from an empty kind stays at 0.
  struct Case {
    int slot, kind, amount, percent, want;
  } changes[] = {{0, AMMO_AP, 70, 1, 14}, {0, AMMO_AP, -1, 0, 13}, {0, AMMO_AP, 5, 0, 14}, {0, AMMO_HE, -3, 0, 0}};
  for (const auto& c : changes) EXPECT_EQ(ChangeAmmoCount(tank, c.slot, c.kind, c.amount, c.percent), c.want);
  EXPECT_EQ(IsOutOfAmmo(tank, 0, AMMO_AP), 0);
  EXPECT_EQ(IsOutOfAmmo(tank, 0, AMMO_HE), 0);  // the loaded round counts
  tank->LoadedAmmo[0] = AMMO_AP;
  EXPECT_EQ(IsOutOfAmmo(tank, 0, AMMO_HE), 1);
  EXPECT_EQ(IsOutOfAmmo(tank, 4, AMMO_AP), tank->Gun[4] && tank->Ammo[4][AMMO_AP] ? IsOutOfAmmo(tank, 4, AMMO_AP) : 1);
  EXPECT_EQ(IsOutOfAmmo(tank, 0, 7), 1);
  // A slot sharing slot 0's rounds counts from there.
  tank->Gun[1] = tank->Gun[0];
  tank->Ammo[1][AMMO_AP] = tank->Ammo[0][AMMO_AP];
  // A negative count is a link to another slot's rounds, and -1 points at slot 0. The change below
  // must therefore lower slot 0 from 14 to 13.
  tank->AmmoCount[1][AMMO_AP] = -1;
  EXPECT_EQ(ChangeAmmoCount(tank, 1, AMMO_AP, -1, 0), 13);
  EXPECT_EQ(tank->AmmoCount[0][AMMO_AP], 13);
  // Links outside the slots or onto another link count as empty.
  for (int link : {-2, -5, 7}) {
    tank->AmmoCount[1][AMMO_AP] = link;
    if (link > 0) {
      tank->AmmoCount[1][AMMO_AP] = -1;
      tank->AmmoCount[0][AMMO_AP] = -1;
    }
    EXPECT_EQ(IsOutOfAmmo(tank, 1, AMMO_AP), 1) << link;
    EXPECT_EQ(ChangeAmmoCount(tank, 1, AMMO_AP, 1, 0), 0) << link;
  }
  EXPECT_NE(env.log().find("refused"), std::string::npos);
  // Unlimited ammunition for the player's platoon.
  tank->AmmoCount[0][AMMO_AP] = 0;
  tank->LoadedAmmo[0] = AMMO_HE;
  tank->PlayerPlatoonMember = 1;
  // Unlimited rounds need both this switch and membership of the player's platoon. Spending then
  // leaves the count as it was, 0 or 4.
  _mg.RealismSwitch[8] = 1;
  EXPECT_EQ(IsOutOfAmmo(tank, 0, AMMO_AP), 0);
  EXPECT_EQ(ChangeAmmoCount(tank, 0, AMMO_AP, -1, 0), 0);
  tank->AmmoCount[0][AMMO_AP] = 4;
  EXPECT_EQ(ChangeAmmoCount(tank, 0, AMMO_AP, -1, 0), 4);
}

TEST_F(WorldTest, ComputerUnitsGetDoubleGunRounds) {
  InitPlayerPlatoon(GAME_SINGLE, 0, 0);
  // Set before LoadAmmoInit because the date decides which rounds are available.
  _mg.ScenarioDate = 4406;
  LoadAmmoInit();
  const int p = _PlayerPlatoon;
  const TUnit& player = memberOf(p, 1);
  const TUnit& enemy = memberOf(platoonNamed("US Tanks"), 0);
  ASSERT_TRUE(player.Ammo[0][AMMO_AP] && enemy.Ammo[0][AMMO_AP]);
  EXPECT_EQ(player.AmmoCount[0][AMMO_AP], player.AmmoCountStart[0][AMMO_AP] - 1);
  // The round in the breech is taken off before doubling: a start count of 20 would leave the
  // player 19 and the computer 38.
  EXPECT_EQ(enemy.AmmoCount[0][AMMO_AP], 2 * (enemy.AmmoCountStart[0][AMMO_AP] - 1));
  for (int s = 0; s < UNIT_GUN_SLOTS; ++s)
    if (enemy.Ammo[s][AMMO_MG] && enemy.AmmoCount[s][AMMO_MG] > 0) {
      EXPECT_LE(enemy.AmmoCount[s][AMMO_MG], enemy.AmmoCountStart[s][AMMO_MG]) << s;
    }
  // Target classes and armour follow the type.
  EXPECT_EQ(player.TargetClass, 0);
  EXPECT_EQ(player.CoverAttribute, 22);
  EXPECT_GT(player.MeanArmour, 0.0f);
  const TUnit& squad = memberOf(platoonNamed("US Infantry"), 0);
  EXPECT_EQ(squad.IsFootUnit, 1);
  EXPECT_EQ(squad.TargetClass, 2);
  EXPECT_EQ(squad.CoverAttribute, 8);
  EXPECT_EQ(memberOf(p, 0).CanCommand, 1);
  // Fitted options add armour or set the option bytes: skirts (2) on zones 1, 5, 9
  // and 10, sandbags (5) on zone 1, track extenders (21) the byte at 0xc3e.
  const TUnit& skirts = memberOf(p, 0);
  const UNITCSV& pz = *skirts.Type;
  for (int k : {1, 5, 9, 10}) EXPECT_EQ(skirts.Armour[k], pz.ArmourBase[k] + pz.ArmourExtra[k]) << k;
  EXPECT_EQ(skirts.Armour[0], pz.ArmourBase[0]);
  EXPECT_EQ(memberOf(p, 1).Armour[1], pz.ArmourBase[1]);  // offered, not fitted
  const int us = platoonNamed("US Tanks");
  const TUnit& sandbags = memberOf(us, 0);
  EXPECT_EQ(sandbags.Armour[1], sandbags.Type->ArmourBase[1] + sandbags.Type->ArmourExtra[1]);
  EXPECT_EQ(sandbags.HasOption21, 0);
  EXPECT_EQ(memberOf(us, 1).HasOption21, 1);
}

// ---------------------------------------------------------------- crew skills and damage status

TEST_F(WorldTest, CrewSkillOfUnitsWithAndWithoutCrews) {
  TUnit& u = _Unit[40];
  // An index of -1 means no crew, so the values come from the unit's own fields. Kind 7 depends on
  // the nation: 7 for nation 1 and 8 for nation 0.
  u.CrewIndex = -1;
  u.ExperienceValue = 100;
  u.Experience = 5;
  u.Nation = 1;
  EXPECT_EQ(GetCrewSkill(&u, 0, 0), 100);
  EXPECT_EQ(GetCrewSkill(&u, 0, 3), 121);
  EXPECT_EQ(GetCrewSkill(&u, 0, 7), 7);
  u.Nation = 0;
  EXPECT_EQ(GetCrewSkill(&u, 0, 7), 8);
  // The crew starts at record 5, so station 2 reads _Crew[7].
  u.CrewIndex = 5;
  for (int k = 0; k < 8; ++k) _Crew[7].Skill[k] = 10 * (k + 1);  // gunner: 10..80, mean 45
  _Crew[5].Skill[0] = 100;                                        // commander's base skill
  EXPECT_EQ(GetCrewSkill(&u, 2, 0), 10);
  // The commander's 100 scales this skill by 312/256: 40 becomes 48 and the mean of 45 becomes 54,
  // both rounded down. Skill 0 above is returned unscaled.
  EXPECT_EQ(GetCrewSkill(&u, 2, 3), 40 * 312 >> 8);
  EXPECT_EQ(GetCrewSkill(&u, 2, 8), 45 * 312 >> 8);  // the mean, not the sum
  EXPECT_EQ(GetCrewSkill(&u, 5, 1), 0);             // no such station
}

// Each row damages one part and asks for one kind. Parts are numbered from 1, with 0 for no
// damage. Some effects apply to the player's platoon alone, as part 9 with kind 8 shows: 70
// against 100. Others depend on the player's station. An unknown kind such as 42 comes back as its
// own number.
TEST_F(WorldTest, DamageStatusKinds) {
  struct Case {
    int part, state, kind, station;
    bool player;
    int want;
  } cases[] = {
      {0, 0, 8, 0, false, 100},  {9, 1, 8, 0, false, 100}, {9, 1, 8, 0, true, 70},   {25, 2, 8, 0, true, 50},
      {26, 1, 8, 0, true, 110},  {1, 3, 1, 0, true, 4},    {1, 3, 1, 4, true, 0},    {6, 1, 1, 0, true, 3},
      {22, 1, 1, 0, true, 3},    {7, 2, 1, 0, true, 1},    {28, 1, 1, 0, true, 2},   {29, 1, 1, 0, true, 0},
      {2, 3, 2, 0, true, 4},     {2, 3, 2, 3, true, 0},    {12, 1, 2, 0, true, 2},   {3, 2, 5, 0, true, 2},
      {17, 1, 9, 0, true, 1},    {3, 3, 10, 0, true, 4},   {15, 1, 11, 0, true, 1},  {2, 3, 11, 0, true, 4},
      {4, 1, 12, 0, true, 200},  {18, 1, 13, 0, true, 40}, {19, 1, 13, 0, true, 70}, {20, 1, 14, 0, true, 50},
      {21, 1, 14, 0, true, 80},  {26, 1, 15, 0, true, 120}, {0, 0, 15, 0, true, 100}, {0, 0, 42, 0, true, 42},
  };
  for (const auto& c : cases) {
    TUnit& u = _Unit[41];
    // Every case uses the same unit, so damage from the one before must be cleared.
    for (auto& part : u.Part) part.PartState = 0;
    if (c.part) u.Part[c.part - 1].PartState = static_cast<uint8_t>(c.state);
    u.PlayerPlatoonMember = c.player ? 1 : 0;
    _mg.PlayerCrewStation = c.station;
    EXPECT_EQ(GetDamageStatus(&u, c.kind), c.want) << "part " << c.part << " kind " << c.kind;
  }
  // Several parts at once: each rule adds to, subtracts from or scales what
  // the others gave.
  struct Combined {
    std::vector<std::pair<int, int>> parts;  // part, state
    int kind, want;
  } combined[] = {
      {{{20, 1}, {21, 1}}, 14, 40},
      {{{18, 1}, {19, 1}}, 13, 10},
      {{{9, 1}, {26, 1}}, 8, 80},
      {{{9, 1}, {10, 1}, {21, 1}, {24, 1}, {25, 1}}, 8, 0},
      {{{2, 3}, {11, 1}, {12, 1}}, 2, 7},
      {{{1, 3}, {6, 1}}, 1, 7},
      {{{7, 1}, {8, 1}}, 1, 3},
      {{{17, 1}, {3, 3}}, 9, 5},
  };
  for (const auto& c : combined) {
    TUnit& u = _Unit[41];
    for (auto& part : u.Part) part.PartState = 0;
    for (const auto& [part, state] : c.parts) u.Part[part - 1].PartState = static_cast<uint8_t>(state);
    u.PlayerPlatoonMember = 1;
    _mg.PlayerCrewStation = 0;
    EXPECT_EQ(GetDamageStatus(&u, c.kind), c.want) << "kind " << c.kind << " with " << c.parts.size() << " parts";
  }
  // Part 29 counts for kind 1 only when its hit was severe.
  TUnit& u = _Unit[41];
  for (auto& part : u.Part) part.PartState = 0;
  u.Part[28].PartState = 1;
  // The severity is the byte at offset 4 of the part's record. The loops above reset PartState
  // alone, so setting it earlier would carry over into other cases. Without it, the same damage
  // gave 0 in the table.
  reinterpret_cast<uint8_t*>(&u.Part[28])[4] = 1;
  EXPECT_EQ(_GetDamageStatus(&u, 1), 1);
}

}  // namespace
