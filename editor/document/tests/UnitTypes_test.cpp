/*
 * Checks the unit catalogue, its dialog and what OK and Cancel do to a unit. The fixture fills
 * small unit and gun tables, and BuildUnitCatalogue turns them into ScenarioDocument.UnitTypeList,
 * with the German types first. ShowUnitData describes one such type for a scenario date. The
 * derived fixture adds a group with two units and sets CurrentUnitEdit, which tells
 * ApplyUnitChoice and CancelUnitChoice what they work on, so it has to be set before either call.
 */
#include "editor/document/UnitTypes.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "editor/document/MapEditing.h"
#include "editor/document/tests/DocumentTestEnv.h"

namespace scn::test {
namespace {

// Dates are written as year times 100 plus month, so 4304 is April 1943.
UNITCSV MakeUnitCsv(const char* key, const char* longName, int icon, int from, int until) {
  UNITCSV u;
  std::memset(&u, 0, sizeof u);
  std::strncpy(u.LongName, longName, sizeof u.LongName);  // may fill all 24 bytes
  // One byte is left out so that the zero from memset ends the key; the long name has no such
  // reserve.
  std::strncpy(u.KeyName, key, sizeof u.KeyName - 1);
  u.Icon = static_cast<uint8_t>(icon);
  u.Score = 100;
  u.DateFrom = from;
  u.DateUntil = until;
  // 0xFF stands for an empty option, and below for a mount without a gun.
  std::memset(u.OptionId, 0xFF, sizeof u.OptionId);
  for (auto& m : u.Mount) m.GunIndex = 0xFF;
  return u;
}

GUNCSV MakeGun(const char* shortName, const char* longName) {
  GUNCSV g;
  std::memset(&g, 0, sizeof g);
  std::strncpy(g.ShortName, shortName, sizeof g.ShortName - 1);
  std::strncpy(g.LongName, longName, sizeof g.LongName - 1);
  return g;
}

class UnitTypesTest : public DocumentTest {
 protected:
  void SetUp() override {
    DocumentTest::SetUp();
    ClearScenario();
    // These two are global and would carry values from one test into the next.
    CurrentUnitEdit() = {};
    UnitOptions() = {};
    german = {MakeUnitCsv("PzIVH", "Panzer IV Ausf. H", 1, 4304, 4505),
              MakeUnitCsv("StuGIIIG", "Sturmgeschuetz III Ausf. G", 2, 4212, 4505)};
    american = {MakeUnitCsv("M4A1", "Sherman M4A1", 1, 4201, 4505)};
    guns = {MakeGun("KwK40L48", "7.5 cm KwK 40 L/48"), MakeGun("MG34", "MG 34")};
    german[0].Mount[0] = {0, 1, 0, 0, 0};
    // The last field is the mount's angle with 65536 to the full circle, so 32768 is 180 degrees.
    // In 16 signed bits it is stored as -32768.
    german[0].Mount[2] = {1, 2, 0, 0, static_cast<int16_t>(32768)};
    german[0].Mount[3] = {7, 1, 0, 0, 0};  // no gun 7 in the table
    german[0].OptionId[0] = 2;
    german[0].OptionId[1] = 40;  // no such option
    // The source holds bare pointers into the vectors, so they are members that live as long as it
    // does, and a test that swaps a table must set pointer and count again.
    source.Units[0] = german.data();
    source.UnitCount[0] = static_cast<int>(german.size());
    source.Units[1] = american.data();
    source.UnitCount[1] = static_cast<int>(american.size());
    source.Guns[0] = source.Guns[1] = guns.data();
    source.GunCount[0] = source.GunCount[1] = static_cast<int>(guns.size());
    source.GetUnitOptions = [](TStringToIndexEntry* out) {
      const char* names[] = {"Schuerzen", "Zimmerit", "Spare track links"};
      for (int i = 0; i < 3; ++i) {
        std::memset(&out[i], 0, sizeof out[i]);
        std::strncpy(out[i].Name, names[i], sizeof out[i].Name);
        out[i].Value = i;
      }
      return 3;
    };
    source.LoadFormationPos = [](float* table) {
      // Each entry is its own index times 4096, so after scaling a value shows which entry it came
      // from.
      for (int i = 0; i < 9 * 16; ++i) table[i] = static_cast<float>(i * 4096);
    };
  }

  std::vector<UNITCSV> german, american;
  std::vector<GUNCSV> guns;
  UnitTableSource source;
};

TEST_F(UnitTypesTest, CatalogueFromTheTables) {
  ASSERT_EQ(BuildUnitCatalogue(source), 3);
  const auto& list = ScenarioDocument.UnitTypeList;
  EXPECT_EQ(list.GermanCount, 2);
  EXPECT_EQ(list.AmericanCount, 1);
  const TUnits& pz = list.Types[0];
  EXPECT_STREQ(pz.Name, "PzIVH");
  EXPECT_STREQ(pz.LongName, "Panzer IV Ausf. H");
  EXPECT_EQ(pz.SymbolIndex, 1);
  // American symbols are shifted by 22, so icon 1 becomes 23.
  EXPECT_EQ(list.Types[2].SymbolIndex, 22 + 1);
  EXPECT_EQ(list.Types[2].Nationality, 1);
  EXPECT_EQ(list.Types[2].TypeIndex, 2);
  EXPECT_EQ(pz.LookAtNode, -1);
  EXPECT_EQ(pz.FuelLevel, 80);
  EXPECT_EQ(pz.Modification[0], 2);
  EXPECT_EQ(pz.Modification[7], 255);
  EXPECT_EQ(pz.GunNames[0], "1x KwK40L48, 0\xB0  (7.5 cm KwK 40 L/48)");
  EXPECT_EQ(pz.GunNames[1], "---");
  EXPECT_EQ(pz.GunNames[2], "2x MG34, 180\xB0  (MG 34)");
  EXPECT_EQ(pz.GunNames[3], "---");
  // A 24-character long name without its terminator is read whole, no further.
  EXPECT_EQ(std::string(list.Types[1].LongName), "Sturmgeschuetz III Ausf.");
  EXPECT_EQ(CreateComboBoxList(0),
            (std::vector<std::string>{"PzIVH  (Panzer IV Ausf. H)", "StuGIIIG  (Sturmgeschuetz III Ausf.)"}));
  EXPECT_EQ(CreateComboBoxList(1), std::vector<std::string>{"M4A1  (Sherman M4A1)"});
  EXPECT_TRUE(CreateComboBoxList(2).empty());
  EXPECT_STREQ(IndToStr(1), "Zimmerit");
  EXPECT_EQ(IndToStr(40), nullptr);
}

TEST_F(UnitTypesTest, FormationOffsetsFromTheFormationFile) {
  BuildUnitCatalogue(source);
  const FormationTable& f = FormationOffsets();
  EXPECT_FLOAT_EQ(f[0][0], 0.0f);
  EXPECT_FLOAT_EQ(f[0][3], 3.0f);
  // Entry 2 * 16 + 9 = 41 was stored as 41 * 4096 and comes back as -41: in the second eight of a
  // row the sign is turned, while 3 and 119 from the first eight keep theirs.
  EXPECT_FLOAT_EQ(f[2][8 + 1], -(2 * 16 + 8 + 1));
  EXPECT_FLOAT_EQ(f[7][7], 7 * 16 + 7);
}

TEST_F(UnitTypesTest, MoreThanTheCatalogueHoldsKeepsTheFirstAndSaysHowManyWent) {
  std::vector<UNITCSV> many(100, MakeUnitCsv("G", "German", 0, 4001, 4505));
  std::vector<UNITCSV> more(70, MakeUnitCsv("U", "US", 0, 4001, 4505));
  source.Units[0] = many.data();
  source.UnitCount[0] = 100;
  source.Units[1] = more.data();
  source.UnitCount[1] = 70;
  EXPECT_EQ(BuildUnitCatalogue(source), MAXUNIT);
  EXPECT_EQ(ScenarioDocument.UnitTypeList.GermanCount, 100);
  // Of the 160 places the 100 German types take theirs first, so 60 of the 70 American ones fit
  // and 10 are dropped.
  EXPECT_EQ(ScenarioDocument.UnitTypeList.AmericanCount, 60);
  EXPECT_EQ(ScenarioDocument.UnitTypeList.Types[159].Nationality, 1);
  EXPECT_TRUE(SawBox("the last 10 were dropped", "TSelUnitForm.FormCreate"));
}

TEST_F(UnitTypesTest, WhatTheDialogShowsForATemplate) {
  BuildUnitCatalogue(source);
  TUnits t = ScenarioDocument.UnitTypeList.Types[0];
  t.AvailableFrom = 44 * 100 + 6;
  t.AvailableTo = 45 * 100 + 5;
  // The top bit marks the option as chosen and the rest is its id, here 1.
  t.Modification[2] = 0x8000 | 1;
  // July 1942 reads 4207, before 4406, so the dates turn red. Below, 4407 lies inside 4406 to 4505
  // and 4506 just past it.
  UnitTypeView v = ShowUnitData(t, "28.07.1942");
  EXPECT_EQ(v.AvailDate, "Available: 6.44 .. 5.45");
  EXPECT_TRUE(v.AvailRed);
  EXPECT_EQ(v.ScenDate, "ScenDate: 7.42");
  EXPECT_EQ(v.ModCaption[0], "Spare track links");  // option id 2
  EXPECT_TRUE(v.ModEnabled[0]);
  EXPECT_FALSE(v.ModChecked[0]);
  EXPECT_EQ(v.ModCaption[1], "free 2");  // an id without a name
  EXPECT_FALSE(v.ModEnabled[1]);
  EXPECT_TRUE(v.ModChecked[2]);
  EXPECT_FALSE(ShowUnitData(t, "01.07.1944").AvailRed);
  EXPECT_TRUE(ShowUnitData(t, "01.06.1945").AvailRed);

  for (auto& m : t.Modification) m = 255;
  v = ShowUnitData(t, "28.07.1942");
  for (int i = 0; i < 8; ++i) {
    EXPECT_EQ(v.ModCaption[i], "free " + std::to_string(i + 1));
    EXPECT_FALSE(v.ModEnabled[i]);
    EXPECT_FALSE(v.ModChecked[i]);
  }
  ScenarioDate d = GetScenarioDate("28.07.1942");
  EXPECT_EQ(d.Day, 28);
  EXPECT_EQ(d.Month, 7);
  EXPECT_EQ(d.Year, 42);
  EXPECT_EQ(GetScenarioDate("").Month, 0);
}

class UnitChoiceTest : public UnitTypesTest {
 protected:
  void SetUp() override {
    UnitTypesTest::SetUp();
    BuildUnitCatalogue(source);
    AddGroup(0, 0, "Alpha", {0, 1}, "PzIVH", 500, 500);
    ScenarioDocument.CombatGroups[0].NrUnits = 2;
    // Catalogue types have LookAtNode -1, so the 9 shows whether the unit's own value is kept.
    ScenarioDocument.Units[1].LookAtNode = 9;
    ScenarioDocument.Units[1].Experience = 3;
    CurrentUnitEdit() = {1, 0, 0, 1, false};
    CreateComboBoxList(0);
  }
};

TEST_F(UnitChoiceTest, OkMakesTheUnitTheChosenTypeKeepingIdAndPlace) {
  TUnits before = ScenarioDocument.Units[1];
  // The first number picks the line of the list filled by CreateComboBoxList, here StuGIIIG.
  UnitChoice choice{1, 4, "250", {true, false, false, false, false, false, false, false}, 60, 40};
  ASSERT_EQ(ApplyUnitChoice(choice), UnitOkResult::Done);
  const TUnits& unit = ScenarioDocument.Units[1];
  EXPECT_STREQ(unit.Name, "StuGIIIG");
  EXPECT_EQ(unit.Experience, 4);
  EXPECT_EQ(unit.Score, 250);
  EXPECT_EQ(unit.ID, before.ID);
  EXPECT_EQ(unit.PositionX, before.PositionX);
  EXPECT_EQ(unit.LookAtNode, 9);
  EXPECT_EQ(unit.FuelLevel, 60);
  EXPECT_EQ(unit.AmmoLevel, 40);
  EXPECT_EQ(unit.Modification[0] & 0x8000, 0x8000);
  EXPECT_EQ(ScenarioDocument.Tree.GetNationalityNode(0).Groups[0].Units[1].Image, 12);
}

TEST_F(UnitChoiceTest, ABadScoreOrNoTypeChangesNothing) {
  TUnits before = ScenarioDocument.Units[1];
  // These fail by a letter, no digits, a fraction and a value beyond 32 bits.
  for (const char* score : {"12a", "", "1.5", "99999999999"}) {
    UnitChoice choice{1, 4, score, {}, 60, 40};
    EXPECT_EQ(ApplyUnitChoice(choice), UnitOkResult::BadScore) << score;
    EXPECT_EQ(ScenarioDocument.Units[1], before);
  }
  EXPECT_EQ(ApplyUnitChoice({5, 0, "1", {}, 80, 80}), UnitOkResult::NoType);
  EXPECT_EQ(ApplyUnitChoice({-1, 0, "1", {}, 80, 80}), UnitOkResult::NoType);
  EXPECT_EQ(ScenarioDocument.Units[1], before);
}

TEST_F(UnitChoiceTest, CancelKeepsAModifiedUnitAndRemovesANewOne) {
  TUnits before = ScenarioDocument.Units[1];
  CancelUnitChoice();
  const TUnits& after = ScenarioDocument.Units[1];
  EXPECT_STREQ(after.Name, before.Name);
  EXPECT_EQ(after.Experience, before.Experience);
  EXPECT_EQ(after.ID, before.ID);
  EXPECT_EQ(after.LookAtNode, before.LookAtNode);
  EXPECT_EQ(after.FuelLevel, before.FuelLevel);

  // The last field is NewUnit. With it set, Cancel takes the unit out of the tree and the group's
  // count falls from 2 to 1.
  CurrentUnitEdit() = {1, 0, 0, 1, true};
  CancelUnitChoice();
  EXPECT_FALSE(CurrentUnitEdit().NewUnit);
  EXPECT_EQ(ScenarioDocument.Tree.GetNationalityNode(0).Groups[0].Units.size(), 1u);
  EXPECT_EQ(ScenarioDocument.CombatGroups[0].NrUnits, 1);
}

}  // namespace
}  // namespace scn::test
