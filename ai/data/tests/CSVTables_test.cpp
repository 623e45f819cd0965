/*
 * Loads the gun, ammunition, unit type and option tables with InitCSV, from demo or
 * purpose-written CSV files, and compares the records with the cells they came from. A test first
 * writes or removes files in its environment, then calls InitCSV, then reads the global arrays by
 * nation (0 for the G files, 1 for the US files) or searches the log. Units refer to guns by index
 * and guns to rounds by FirstAmmo, so the tables are also checked against one another. The arrays
 * are global and outlive a test, which is why the fixture frees them afterwards.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "ai/core/coMyGlobals.h"
#include "ai/data/CSVTables.h"
#include "ai/SarvathAI.h"
#include "ai/tests/DemoDataEnv.h"

namespace {

struct CSVTablesTest : testing::Test {
  DemoDataEnv env;
  // Runs even after a test that has shut the tables down itself; a second ShutDownCSV finds
  // nothing to free.
  void TearDown() override { ShutDownCSV(); }

  // Compares case exactly, unlike UnitNameToCSVIndex, and returns -1 for a missing key, so a test
  // can tell "missing" from record 0.
  static int unitIndex(int nation, const char* key) {
    for (int i = 0; i < _UnitCSVCnt[nation]; ++i)
      if (std::strcmp(_UnitCSV[nation][i].KeyName, key) == 0) return i;
    return -1;
  }
  // A missing key fails the test but still yields record 0, because a reference must refer to
  // something. The nation's table therefore needs at least one record.
  static const UNITCSV& unit(int nation, const char* key) {
    const int i = unitIndex(nation, key);
    EXPECT_GE(i, 0) << key;
    return _UnitCSV[nation][i < 0 ? 0 : i];
  }
  // Returns -1 when the name is missing. That never equals the 0xFF of an empty mount, so a
  // comparison with GunIndex cannot pass by accident. Tests that use the result as a subscript
  // rely on the name being in the table.
  static int gunIndex(int nation, const char* name) {
    for (int i = 0; i < _GunCSVCnt[nation]; ++i)
      if (std::strcmp(_GunCSV[nation][i].ShortName, name) == 0) return i;
    return -1;
  }
  // Must run before InitCSV, which reads the files.
  void removeDemoFile(const char* name) const {
    std::filesystem::remove(env.source / "UnitData" / name);
  }
};

// A gun table with the header line and the given data lines.
std::string gunTable(const std::string& lines) {
  // The loader needs the "Game Abbrev." line to find where the guns begin; the title line before
  // it is passed over. Data lines may have more cells than this header names: dates, a further
  // number and the ammunition kind follow the round's name.
  return "Guns\nGame Abbrev.;Name;Load;Type;State;Power;Ammo\n" + lines;
}

}  // namespace

TEST_F(CSVTablesTest, DemoGunsAndTheirAmmunitionChains) {
  ASSERT_EQ(InitCSV(), 1);
  const int wantGuns[2] = {7, 7};
  const int wantAmmo[2] = {12, 12};
  for (int nat = 0; nat < 2; ++nat) {
    SCOPED_TRACE(nat);
    ASSERT_EQ(_GunCSVCnt[nat], wantGuns[nat]);
    ASSERT_EQ(_AmmoCSVCnt[nat], wantAmmo[nat]);
    ASSERT_TRUE(plat::inArena(_GunCSV[nat]));
    ASSERT_TRUE(plat::inArena(_AmmoCSV[nat]));
    // Each gun's rounds run from FirstAmmo to the one marked last; the next
    // gun starts right after it and the chains cover every record.
    int next = 0;
    // Walks the chains in gun order. Were a LastOfGun mark missing, the next gun's FirstAmmo would
    // no longer equal next; were one missing at the end, the search would run to the record count
    // and stop the test.
    for (int g = 0; g < _GunCSVCnt[nat]; ++g) {
      const GUNCSV& gun = _GunCSV[nat][g];
      EXPECT_EQ(gun.FirstAmmo, next) << gun.ShortName;
      int a = gun.FirstAmmo;
      while (a < _AmmoCSVCnt[nat] && !_AmmoCSV[nat][a].LastOfGun) ++a;
      ASSERT_LT(a, _AmmoCSVCnt[nat]) << gun.ShortName;
      next = a + 1;
    }
    // Equality here means that no round is left over behind the last gun's chain.
    EXPECT_EQ(next, _AmmoCSVCnt[nat]);
  }
  const GUNCSV& kwk = _GunCSV[0][gunIndex(0, "KwK40L48")];
  EXPECT_STREQ(kwk.LongName, "7.5 cm KwK 40 L/48");
  EXPECT_EQ(kwk.LoadTime, 4500);
  EXPECT_EQ(kwk.RoundsPerLoad, 1);
  const AMMOCSV* ammo = _AmmoCSV[0] + kwk.FirstAmmo;
  EXPECT_STREQ(ammo[0].Name, "PzGr39");
  EXPECT_EQ(ammo[0].AmmoKind, AMMO_AP);
  EXPECT_EQ(ammo[1].AmmoKind, AMMO_HE);
  EXPECT_EQ(ammo[2].AmmoKind, AMMO_APDS);
  EXPECT_EQ(ammo[2].Penetration[4], 1);  // 0 in the table reads as 1
  EXPECT_EQ(ammo[0].Penetration[0], 106);
  EXPECT_EQ(ammo[0].MuzzleVelocity, 790);
  // Dates are stored as year times 100 plus month, so April 1942 is 42 * 100 + 4 = 4204 and two
  // dates compare as plain integers.
  EXPECT_EQ(ammo[0].AvailableFrom, 4204);
  EXPECT_EQ(ammo[0].AvailableUntil, 4505);
  EXPECT_FLOAT_EQ(ammo[1].Effect, 3.0f);
  EXPECT_FLOAT_EQ(ammo[1].EffectCopy, 3.0f);
  const GUNCSV& mg = _GunCSV[1][gunIndex(1, "M2HB")];
  EXPECT_EQ(mg.MagazineSize, 100);
  EXPECT_EQ(mg.MagazineTime, 10000);
  EXPECT_EQ(mg.GunType, 2);
}

TEST_F(CSVTablesTest, DemoUnitTypesMountsAndOptions) {
  ASSERT_EQ(InitCSV(), 1);
  EXPECT_EQ(_UnitCSVCnt[0], 5);
  EXPECT_EQ(_UnitCSVCnt[1], 5);
  ASSERT_TRUE(plat::inArena(_UnitCSV[0]));

  const UNITCSV& pz = unit(0, "PzIVH");
  EXPECT_STREQ(pz.LongName, "Panzer IV Ausf. H");
  EXPECT_STREQ(pz.SecondName, "pz4h");
  EXPECT_EQ(pz.Kind, 1);
  EXPECT_EQ(pz.Mount[0].GunIndex, gunIndex(0, "KwK40L48"));
  // 182 is 65536 / 360 with the fraction cut off, one degree where a full circle is 65536.
  EXPECT_EQ(pz.Mount[0].GunArc, 182);  // a plain gun name
  EXPECT_EQ(pz.Mount[0].Count, 1);
  // Elevations use the same circle of 65536: 20 degrees give 3640 and 8 degrees give 1456.
  EXPECT_EQ(pz.Mount[0].MaxElevation, 20 * 65536 / 360);
  EXPECT_EQ(pz.Mount[0].MinElevation, 8 * 65536 / 360);
  EXPECT_EQ(pz.Mount[3].GunIndex, 0xFF);
  EXPECT_EQ(pz.AmmoCnt[2], -1);
  EXPECT_EQ(pz.HasTurret, 1);
  EXPECT_EQ(pz.TurretView[0], 100);
  EXPECT_EQ(pz.HullView[1], 50);
  EXPECT_EQ(pz.MountKind, 0);
  EXPECT_EQ(pz.TraverseTime, 26);
  EXPECT_EQ(pz.ClimbClass, 4);
  EXPECT_EQ(pz.FuelCapacity, 470);
  EXPECT_EQ(pz.DestroyThreshold, 30);
  EXPECT_EQ(pz.OptionFlags, (1 << 7) | (1 << 2));  // SDF, EOH
  EXPECT_EQ(pz.MainGunModifier, 1);
  EXPECT_FLOAT_EQ(pz.ArmourBase[0], 80);
  EXPECT_FLOAT_EQ(pz.ArmourSlope[1], 90);
  EXPECT_FLOAT_EQ(pz.MaxSpeed[1], 16);
  EXPECT_EQ(pz.GearsForward, 6);
  EXPECT_FLOAT_EQ(pz.GearSpeed[6], 5);

  const UNITCSV& stug = unit(0, "StuGIIIG");
  EXPECT_EQ(stug.MountKind, 1);
  // With MountKind 1 this field holds an angle, 12 degrees as 2184. The units of kind 0 and 2 in
  // this test hold small plain numbers there, so the field can't be read without looking at
  // MountKind.
  EXPECT_EQ(stug.TraverseTime, 12 * 65536 / 360);
  EXPECT_EQ(stug.HasTurret, 0);
  EXPECT_EQ(stug.Mount[2].GunArc, 30 * 32768 / 360);

  const UNITCSV& pak = unit(0, "PaK40Gun");
  // A written arc is stored as half its width: 60 * 32768 / 360 = 5461, which is 30 degrees to
  // either side.
  EXPECT_EQ(pak.Mount[0].GunArc, 5461);  // name, comma, 60
  EXPECT_EQ(pak.Mount[0].GunIndex, gunIndex(0, "PaK40"));
  EXPECT_EQ(pak.MountKind, 2);
  EXPECT_EQ(pak.TraverseTime, 30);
  EXPECT_FLOAT_EQ(pak.MaxSpeed[0], 0);

  const UNITCSV& squad = unit(1, "RifleSquad");
  EXPECT_EQ(squad.Kind, UNITKIND_INFANTRY);
  EXPECT_EQ(squad.Mount[0].Count, 2);
  EXPECT_EQ(squad.Mount[0].GunIndex, gunIndex(1, "Garand"));
  EXPECT_EQ(unit(1, "M1AT57").Mount[0].GunArc, 5461);
  EXPECT_EQ(unit(1, "GMCTruck").DriveClass, 1);

  // Each tank's option bytes are the [Options] numbers of the names in its column.
  struct Want {
    int nation;
    const char* key;
    uint8_t ids[8];
  } wants[] = {
      {0, "PzIVH", {2, 8, 1, 43, 0xFF, 0xFF, 0xFF, 0xFF}},
      {0, "StuGIIIG", {2, 8, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}},
      {1, "M4A1", {5, 21, 1, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}},
      {1, "M10", {21, 5, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}},
      {1, "GMCTruck", {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}},
  };
  // The order counts: M4A1 and M10 both have options 5 and 21 but in opposite slots. Slots without
  // an option hold 0xFF, since 0 would be a possible option number.
  for (const auto& w : wants)
    for (int k = 0; k < 8; ++k) EXPECT_EQ(unit(w.nation, w.key).OptionId[k], w.ids[k]) << w.key << k;

  ASSERT_TRUE(_UnitOption);
  // The count is the size of the table, not the number of named options: an option's number is its
  // index, so gaps are possible.
  EXPECT_EQ(_UnitOptionCnt, 64);
  EXPECT_STREQ(_UnitOption[2].Name, "Schuerzen");
  EXPECT_STREQ(_UnitOption[2].ShortName, "Skirts");
  EXPECT_EQ(_UnitOption[2].Value, 5);
  EXPECT_EQ(_UnitOption[8].DateFrom, 4309);
  EXPECT_EQ(_UnitOption[8].DateUntil, 4409);

  // The look-up ignores case.
  EXPECT_EQ(UnitNameToCSVIndex("m4a1", 1), unitIndex(1, "M4A1"));
  // An unknown name or nation gives 0, the same as a hit on the first record. The caller can't
  // tell them apart by the result; for the unknown name the log entry does.
  EXPECT_EQ(UnitNameToCSVIndex("Tiger", 0), 0);
  EXPECT_EQ(UnitNameToCSVIndex("M4A1", 7), 0);
  EXPECT_NE(env.log().find("Unit Tiger not found in UnitCSV[]"), std::string::npos);
  EXPECT_EQ(env.log().find("AmmoCnt"), std::string::npos);  // the demo's counts match its mounts
}

TEST_F(CSVTablesTest, ShutDownFreesEveryTableOnce) {
  const int before = LiveBlockCount();
  InitCSV();
  // Guns, ammunition and unit types for two nations plus the one option table make 2 * 3 + 1 = 7
  // blocks.
  EXPECT_EQ(LiveBlockCount(), before + 7);
  InitCSV();  // a second load replaces the tables
  EXPECT_EQ(LiveBlockCount(), before + 7);
  ShutDownCSV();
  EXPECT_EQ(LiveBlockCount(), before);
  EXPECT_EQ(_UnitCSV[0], nullptr);
  EXPECT_EQ(_AmmoCSV[1], nullptr);
  EXPECT_EQ(_UnitOption, nullptr);
  // After a shutdown a count above zero can stand beside a null table, so a loop bounded by the
  // count must not run before the next load.
  EXPECT_EQ(_GunCSVCnt[0], 7);  // the counts keep their values
  EXPECT_EQ(ShutDownCSV(), 1);
}

TEST_F(CSVTablesTest, GunLinesWithoutNameAddRoundsAndEmptyAmmoNameEnds) {
  // The second line has no gun name, so its round a2 joins gun A. Gun C has a name but no round,
  // which ends the table: neither C nor D is stored, leaving two guns and the rounds a1, a2 and
  // b1.
  env.unitData("Gguns.CSV", gunTable("A;Gun A;2.5/10/6/3;MG;7;1;a1;1/40 2/41;0;HE\n"
                                     ";;;;;1;a2;0;0;AP\n"
                                     "B;Gun B;1;Nope;0;1;b1\n"
                                     "C;Gun C;1;MG;0;1;\n"
                                     "D;Gun D;1;MG;0;1;d1\n"));
  InitCSV();
  ASSERT_EQ(_GunCSVCnt[0], 2);
  ASSERT_EQ(_AmmoCSVCnt[0], 3);
  const GUNCSV& a = _GunCSV[0][0];
  // The load cell 2.5/10/6/3 splits into load time, magazine size, magazine time and rounds per
  // load; the two times are seconds in the cell and milliseconds in the record.
  EXPECT_EQ(a.LoadTime, 2500);
  EXPECT_EQ(a.MagazineSize, 10);
  EXPECT_EQ(a.MagazineTime, 6000);
  EXPECT_EQ(a.RoundsPerLoad, 3);
  EXPECT_EQ(a.GunState, 7);
  EXPECT_EQ(_GunCSV[0][1].GunType, 0);  // not in [GunType]
  // Gun B's load cell is just "1"; the missing fourth part counts as one round, not zero.
  EXPECT_EQ(_GunCSV[0][1].RoundsPerLoad, 1);
  EXPECT_EQ(_GunCSV[0][1].FirstAmmo, 2);
  EXPECT_EQ(_AmmoCSV[0][0].LastOfGun, 0);
  EXPECT_EQ(_AmmoCSV[0][1].LastOfGun, 1);
  EXPECT_EQ(_AmmoCSV[0][2].LastOfGun, 1);
  EXPECT_EQ(_AmmoCSV[0][0].AmmoKind, AMMO_HE);
  // The cell "1/40 2/41" starts with month 1 of year 40, hence 40 * 100 + 1. The plain "0" of the
  // next round gives 0.
  EXPECT_EQ(_AmmoCSV[0][0].AvailableFrom, 4001);
  EXPECT_EQ(_AmmoCSV[0][1].AvailableFrom, 0);
}

TEST_F(CSVTablesTest, UnitColumnsSkipDataNameAndEmptyHeaders) {
  // Each unit type is a column. The empty header and the second data_name, whatever its case,
  // produce no record, so Alpha and Beta become records 0 and 1 although Beta stands in the third
  // data column. Skipped columns must still be counted when cells are read, or Beta would receive
  // "x" as its long name.
  env.unitData("Gunits.CSV",
               "DATA_NAME;Alpha;;Beta;data_name\n"
               "LongName;First type;x;Second type;y\n"
               "Names;one/two;;solo\n"
               "Kill;4;;5\n"
               "Kind;Infantry;;Nothing\n");
  InitCSV();
  ASSERT_EQ(_UnitCSVCnt[0], 2);
  const UNITCSV& a = _UnitCSV[0][0];
  const UNITCSV& b = _UnitCSV[0][1];
  EXPECT_STREQ(a.KeyName, "Alpha");
  EXPECT_STREQ(b.KeyName, "Beta");
  EXPECT_STREQ(b.LongName, "Second type");
  EXPECT_STREQ(a.SecondName, "one");
  EXPECT_STREQ(a.TextureLibName, "two");
  EXPECT_STREQ(b.TextureLibName, "solo");  // no '/': the one name serves both
  // The cell holds 4; the record holds three times that.
  EXPECT_EQ(a.DestroyThreshold, 12);
  EXPECT_EQ(a.Kind, UNITKIND_INFANTRY);
  EXPECT_EQ(b.Kind, 0);
  for (uint8_t id : a.OptionId) EXPECT_EQ(id, 0xFF);  // lines 73 to 80 missing
}

TEST_F(CSVTablesTest, BadCellsAreLoggedAndStoredAsFarAsRead) {
  // Mount and elevation errors, and ammunition counts that do not fit the mounts.
  std::string text = "Data_Name;T\n";
  // What a line means depends on its position, not its label, so the invented labels L2, L3 and so
  // on do no harm, but a line left out would shift those below it.
  for (int line = 2; line <= 22; ++line) {
    const char* cell = "";
    // One comma sets off an arc; with two, the whole cell is taken as a gun name and matches none,
    // although KwK40L48 exists.
    if (line == 14) cell = "KwK40L48,10,20";
    if (line == 16) cell = "5";
    if (line == 17) cell = "MG34";
    if (line == 22) cell = "10/0/5/-3";
    text += "L" + std::to_string(line) + ";" + cell + "\n";
  }
  text += "L23;\nL24;\nL25;\nL26;\nL27;\nL28;fast\n";
  env.unitData("Gunits.CSV", text);
  InitCSV();
  ASSERT_EQ(_UnitCSVCnt[0], 1);
  const UNITCSV& t = _UnitCSV[0][0];
  EXPECT_EQ(t.Mount[0].GunIndex, 0xFF);
  EXPECT_EQ(t.Mount[0].GunArc, 0);
  // Only one of the two elevations could be read. It is kept, with its sign reversed: 5 becomes -5
  // * 65536 / 360 = -910.
  EXPECT_EQ(t.Mount[0].MinElevation, static_cast<int16_t>(-5 * 65536 / 360));
  EXPECT_EQ(t.TraverseTime, 1);  // 0 becomes 1
  const std::string log = env.log();
  EXPECT_NE(log.find("Unknown Gun: KwK40L48,10,20 (L:14 R:1 N:0)"), std::string::npos);
  EXPECT_NE(log.find("Values 1 != 2 (5) (L:16 R:1 N:0)"), std::string::npos);
  EXPECT_NE(log.find("Values 0 != 2 (fast) (L:28 R:1 N:0)"), std::string::npos);
  // Slot 0 has a count but no gun; slot 1 has a gun but no count; slot 2
  // has a count and no gun; slot 3 points before slot 0.
  EXPECT_EQ(countOf(log, "\nAmmoCnt:"), 4);
  // An empty mount is 0xFF in the record but is logged as -1.
  EXPECT_NE(log.find("GunIndex:-1 (0)\nAmmoCnt:10"), std::string::npos);
  EXPECT_NE(log.find("AmmoCnt:-3"), std::string::npos);
}

TEST_F(CSVTablesTest, MissingAndEmptyFilesLeaveEmptyTables) {
  // The US files are absent and the G files present but empty: two different log entries, the same
  // empty tables, and in both cases a successful InitCSV.
  removeDemoFile("USguns.CSV");
  removeDemoFile("USunits.CSV");
  env.unitData("Gguns.CSV", "");
  env.unitData("Gunits.CSV", "");
  EXPECT_EQ(InitCSV(), 1);
  for (int nat = 0; nat < 2; ++nat) {
    EXPECT_EQ(_GunCSVCnt[nat], 0);
    EXPECT_EQ(_AmmoCSVCnt[nat], 0);
    EXPECT_EQ(_UnitCSVCnt[nat], 0);
    EXPECT_EQ(_UnitCSV[nat], nullptr);
  }
  const std::string log = env.log();
  EXPECT_NE(log.find("USguns.CSV not found"), std::string::npos);
  EXPECT_NE(log.find("Gguns.CSV holds no guns"), std::string::npos);
  EXPECT_NE(log.find("Gunits.CSV holds no unit types"), std::string::npos);
  // Here 0 does not even stand for a record, so the result may index the table only if the
  // nation's count is above zero.
  EXPECT_EQ(UnitNameToCSVIndex("M4A1", 1), 0);
}

TEST_F(CSVTablesTest, OptionNumbersOutsideTheTableAreRefused) {
  std::string index = env.demoUnitData("StrToInd.CSV");
  // Far and Below lie just outside the 64 records, 0 to 63, and Last takes the final one.
  const std::string extra = "Far;64;;FAR;1\nBelow;-1;;BEL;1\nLast;63;1/44 2/45;LST;9\n";
  index.insert(index.find("Schuerzen"), extra);
  env.unitData("StrToInd.CSV", index);
  std::string units = env.demoUnitData("Gunits.CSV");
  // Puts Far in the first unit's empty cell and Last in the second's, so a refused and an accepted
  // number go through the same line.
  units.replace(units.find("Option4;;"), 9, "Option4;Far;Last");
  env.unitData("Gunits.CSV", units);
  InitCSV();
  EXPECT_EQ(_UnitCSV[0][0].OptionId[4], 0xFF);  // a unit never carries an option without a record
  EXPECT_EQ(_UnitCSV[0][1].OptionId[4], 63);
  EXPECT_STREQ(_UnitOption[63].Name, "Last");
  EXPECT_EQ(_UnitOption[63].DateUntil, 4502);
  const std::string log = env.log();
  EXPECT_NE(log.find("Option Far: number 64 out of range"), std::string::npos);
  EXPECT_NE(log.find("Option Below: number -1 out of range"), std::string::npos);
  // Unused [Options] entries are reported once the US table is read.
  EXPECT_NE(log.find("Below=-1 not used"), std::string::npos);

  TStringToIndexEntry entries[MAXSTRINGTOINDEX];
  const int n = GetUnitOptions(entries);
  // Three added entries and the demo's 14, in file order. This list holds the words as written, so
  // Far keeps its 64 even though the option table has no record for it.
  ASSERT_EQ(n, 17);
  EXPECT_STREQ(entries[0].Name, "Far");
  EXPECT_EQ(entries[0].Value, 64);
  EXPECT_STREQ(entries[3].Name, "Schuerzen");
  EXPECT_EQ(entries[8].Value, 43);
}

TEST_F(CSVTablesTest, MissingGameAbbrevLineEndsTheProgram) {
  env.unitData("Gguns.CSV", "no header here\nA;B\n");
  // EXPECT_EXIT runs the load in a child process, so the exit does not end the test program; the
  // empty pattern accepts any error output.
  EXPECT_EXIT(InitCSV(), testing::ExitedWithCode(1), "");
}

TEST_F(CSVTablesTest, MoreThan48GunsEndTheProgram) {
  std::string lines;
  // Each gun needs a round name, because an empty one would end the table before the limit is
  // reached.
  for (int i = 0; i < 49; ++i) lines += "G" + std::to_string(i) + ";Gun;1;MG;0;1;r\n";
  env.unitData("Gguns.CSV", gunTable(lines));
  EXPECT_EXIT(InitCSV(), testing::ExitedWithCode(1), "");
}

// Numbers far outside what a cell means: every conversion stays defined and
// keeps the value's sign; nothing wraps into a plausible small value.
TEST_F(CSVTablesTest, HugeNumbersInCellsStayDefined) {
  // Eleven digits exceed 32 bits but fit in 64; the strings of 40 nines further down exceed 64
  // bits too, so both kinds of overflow are tried.
  const std::string huge = "99999999999", tiny = "-99999999999";
  env.unitData("Gguns.CSV", gunTable("A;Gun A;" + huge + "/" + huge + "/" + huge + "/" + huge + ";MG;7;1;a1;" + huge +
                                     "/" + huge + " " + tiny + "/" + tiny + ";0;HE\n"
                                     "B;Gun B;" + std::string(40, '9') + "/0/-" + std::string(40, '9') +
                                     ";MG;0;1;b1\n"));
  std::string units = "Data_Name;T;U\n";
  for (int line = 2; line <= 80; ++line) {
    std::string cell = huge, other = tiny;
    if (line == 14 || (line >= 17 && line <= 20)) cell = "A," + huge, other = "A,nan";
    if (line == 16) cell = huge + "/" + huge, other = tiny + "/" + tiny;
    if (line == 24) cell = "0/AG" + huge, other = "NT/" + tiny;
    units += "L" + std::to_string(line) + ";" + cell + ";" + other + "\n";
  }
  env.unitData("Gunits.CSV", units);
  InitCSV();
  ASSERT_EQ(_GunCSVCnt[0], 2);
  const GUNCSV& a = _GunCSV[0][0];
  // Limiting must also cover the conversion to milliseconds, where even a value that fits could
  // overflow.
  EXPECT_EQ(a.LoadTime, INT32_MAX);
  EXPECT_EQ(a.MagazineSize, INT32_MAX);
  EXPECT_EQ(_AmmoCSV[0][0].AvailableFrom, INT32_MAX);
  EXPECT_EQ(_AmmoCSV[0][0].AvailableUntil, INT32_MIN);
  EXPECT_EQ(_GunCSV[0][1].LoadTime, INT32_MAX);
  EXPECT_EQ(_GunCSV[0][1].MagazineTime, INT32_MIN);
  ASSERT_EQ(_UnitCSVCnt[0], 2);
  const UNITCSV& t = _UnitCSV[0][0];
  const UNITCSV& u = _UnitCSV[0][1];
  EXPECT_EQ(t.DestroyThreshold, INT32_MAX);
  EXPECT_EQ(u.DestroyThreshold, INT32_MIN);
  EXPECT_EQ(t.DateFrom, INT32_MAX);
  EXPECT_EQ(u.DateFrom, INT32_MIN);
  EXPECT_EQ(t.MaxSpeedInt[0], INT32_MAX);
  EXPECT_EQ(u.MaxSpeedInt[0], INT32_MIN);
  // The gun's name is still found when the arc behind the comma is out of range.
  EXPECT_EQ(t.Mount[0].GunIndex, 0);
  EXPECT_EQ(u.Mount[1].GunArc, 0);  // an arc that is not a number
  EXPECT_EQ(u.MountKind, 2);
  // The option lines hold numbers instead of names, and these match no option.
  for (uint8_t id : t.OptionId) EXPECT_EQ(id, 0xFF);
}
