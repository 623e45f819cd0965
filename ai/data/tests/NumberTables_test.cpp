/*
 * Loads sections of CSV files into fixed tables with LoadTable16x16CSV and reads them back, either
 * cell by cell or through LookupCSVTableValue. A section's first line gives the column keys and
 * the lines below it fill rows, in file order or by a label looked up in an index section. Column
 * 0 belongs to the labels, so values start at column 1 and Width counts one more than the keys.
 * The last test loads the demo's own tables in the same way.
 */
#include <gtest/gtest.h>

#include <string>

#include "ai/data/NumberTables.h"
#include "ai/SarvathAI.h"
#include "ai/tests/DemoDataEnv.h"

namespace {

struct NumberTablesTest : testing::Test {
  DemoDataEnv env;
  CSVTABLE table{};

  // Without an index the row labels are ignored and rows fill from 0 upwards. A second call in one
  // test replaces both the file and the table.
  void load(const std::string& text, const char* section, const char* index = nullptr) {
    env.unitData("Test.CSV", text);
    LoadTable16x16CSV("Test.CSV", &table, section, index);
  }
};

}  // namespace

TEST_F(NumberTablesTest, LookupModes) {
  load("[Small]\nKey;0;100;200\nr0;10;20;30\n[end]\n", "[Small]");
  ASSERT_EQ(table.Width, 4);
  struct Case {
    int key, interpolate, roundUp;
    double want;
  } cases[] = {
      {150, 1, 0, 25},  {150, 0, 1, 30}, {150, 0, 0, 20}, {50, 0, 0, 10}, {50, 0, 1, 20},
      {-50, 1, 0, 5},   // below the first key: along the first two columns
      {0, 1, 0, 10},    {200, 1, 0, 30}, {100, 0, 0, 20}, {100, 0, 1, 20}, {-5, 0, 1, 20},
      {300, 1, 0, 30},  {300, 0, 1, 30}, {300, 0, 0, 30},  // above the last key: the last column
  };
  // Interpolation at 150 gives 20 + (30 - 20) * 50 / 100 = 25; at -50 the first pair of columns is
  // extended downwards to 5. Without interpolation roundUp picks the upper column of the pair, so
  // even -5 yields 20, not the first column's 10. An exact key ignores roundUp.
  for (const auto& c : cases)
    EXPECT_DOUBLE_EQ(LookupCSVTableValue(&table, 0, c.key, c.interpolate, c.roundUp), c.want)
        << c.key << " " << c.interpolate << c.roundUp;
  // Rows run from 0 to 47; one outside reads as 0.
  EXPECT_DOUBLE_EQ(LookupCSVTableValue(&table, 48, 50, 1, 0), 0);
  EXPECT_DOUBLE_EQ(LookupCSVTableValue(&table, -1, 50, 1, 0), 0);
}

TEST_F(NumberTablesTest, EqualNeighbouringKeysDoNotDivideByZero) {
  load("[Same]\nKey;0;100;100;200\nr;10;20;40;60\n[end]\n", "[Same]");
  // The first of the two equal keys answers for 100 itself. 150 lies between the second one and
  // 200, hence 40 + 20 / 2 = 50.
  EXPECT_DOUBLE_EQ(LookupCSVTableValue(&table, 0, 100, 1, 0), 20);
  EXPECT_DOUBLE_EQ(LookupCSVTableValue(&table, 0, 150, 1, 0), 50);
  load("[One]\nKey;5\nr;7\n[end]\n", "[One]");
  // With one column there is no pair to interpolate between, so its value serves keys on both
  // sides.
  EXPECT_DOUBLE_EQ(LookupCSVTableValue(&table, 0, 100, 1, 0), 7);
  EXPECT_DOUBLE_EQ(LookupCSVTableValue(&table, 0, 0, 0, 0), 7);
}

TEST_F(NumberTablesTest, LabelledRowsEndMarkAndWideLines) {
  load("[Rows]\nKind;1;2\nInfantry;10;11\nATGun;1;2\nInfantry;12;13\nUnknown;5;5\nATGun;3;4;99\n"
       "[END]\nTruck;8;8\n",
       "[Rows]", "[UnitTypeToIndex]");
  EXPECT_EQ(table.Rows[10][1], 12);  // the later line of a label wins
  EXPECT_EQ(table.Rows[0][1], 3);    // ATGun is row 0; the unknown label went there too
  EXPECT_EQ(table.Rows[0][2], 4);
  // The extra 99 is dropped and logged as 4 cells against a width of 3.
  EXPECT_EQ(table.Rows[0][3], 0);    // beyond the header's width
  EXPECT_EQ(table.Rows[8][1], 0);    // after [END]
  EXPECT_EQ(table.MaxRow, 10);
  const std::string log = env.log();
  // A label missing from the index section yields 100000, beyond the 48 rows, and falls back to
  // row 0; there the last ATGun line then overwrites it.
  EXPECT_NE(log.find("Row>=48 100000"), std::string::npos);
  EXPECT_NE(log.find("(i!=Width  4!=3)"), std::string::npos);
}

TEST_F(NumberTablesTest, The49thUnlabelledRowOverwritesRowZero) {
  std::string text = "[Many]\nN;1\n";
  // Row r holds r + 100, so the 148 found in row 0 can only come from the 49th line.
  for (int r = 0; r < 49; ++r) text += "x;" + std::to_string(r + 100) + "\n";
  load(text, "[Many]");
  EXPECT_EQ(table.Rows[0][1], 148);
  EXPECT_EQ(table.Rows[47][1], 147);
  EXPECT_EQ(table.MaxRow, 47);
  EXPECT_NE(env.log().find("Row>=48 48"), std::string::npos);
}

TEST_F(NumberTablesTest, MissingFileLeavesAClearTableAndMissingSectionEnds) {
  // Old contents show that the table is cleared even when the file cannot be found.
  table.Width = 9;
  table.Rows[3][3] = 9;
  LoadTable16x16CSV("Nowhere.CSV", &table, "[X]", nullptr);
  EXPECT_EQ(table.Width, 0);
  EXPECT_EQ(table.Rows[3][3], 0);
  EXPECT_DOUBLE_EQ(LookupCSVTableValue(&table, 3, 0, 1, 0), 0);
  EXPECT_NE(env.log().find("Nowhere.CSV not found"), std::string::npos);
  // Unlike a missing file, a missing section ends the program.
  EXPECT_EXIT(load("[Y]\nk;1\n", "[Missing]"), testing::ExitedWithCode(1), "");
}

TEST_F(NumberTablesTest, DemoSections) {
  LoadHitTableCSV();
  LoadAmmoInitCSV();
  // No entry from the loader means that it found the files and sections and no line had a wrong
  // width.
  EXPECT_EQ(countOf(env.log(), "LoadTable16x16CSV"), 0);
  // Infantry (kind 10) at 500 m and between 500 and 750 m.
  EXPECT_DOUBLE_EQ(LookupCSVTableValue(&HitTab, 10, 500, 1, 0), 6);
  EXPECT_DOUBLE_EQ(LookupCSVTableValue(&HitTab, 1, 625, 1, 0), 8.5);
  EXPECT_EQ(HitModifierTab.Rows[2][1], 0);  // MG
  // MaxRow is the highest row index, not a number of rows.
  EXPECT_EQ(SpotTab.MaxRow, 5);
  EXPECT_EQ(SpotModifierTab.Width, 9);
  EXPECT_EQ(HitModifierAmmoTab.Rows[AMMO_APDS][1], 1);
  EXPECT_EQ(InfantryFireTab.MaxRow, 3);
  EXPECT_EQ(ShotDelayModifierTab.Rows[0][3], 100);
  EXPECT_GE(_ObjectAttribute.MaxRow, 22);  // rows 7, 8 and 22 cover units
  EXPECT_EQ(_ObjectAttribute.Width, 11);
  EXPECT_EQ(_ObjectAttribute.Rows[22][4], 90);
  EXPECT_EQ(TargetValueTab.MaxRow, 11);
  EXPECT_EQ(DamageTimeTab.MaxRow, 31);
  EXPECT_EQ(DamageTimeTab.Width, 8);
  for (const CSVTABLE& t : AmmoInitTab) {
    EXPECT_EQ(t.Width, 7);
    EXPECT_EQ(t.MaxRow, 3);
    for (int e = 0; e <= 3; ++e) {
      int sum = 0;
      // Columns 1 to 6 are shares that must add up to 100 in each row; column 0 is the label's and
      // stays out of the sum.
      for (int k = 1; k <= 6; ++k) sum += t.Rows[e][k];
      EXPECT_EQ(sum, 100);
    }
  }
}
