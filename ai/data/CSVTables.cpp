// The unit-type, gun and ammunition tables of both nations and the unit
// options, read from the semicolon tables under UnitData.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "ai/core/coMyGlobals.h"
#include "ai/core/CSVFileLoader.h"
#include "ai/core/InstallPaths.h"
#include "ai/data/CSVTables.h"
#include "ai/SarvathAI.h"
#include "platform/PathCache.h"

// Exports a second symbol for the same function body. The attribute takes the linker's name of the
// target, so the target must be defined in this file and have C linkage; a mangled C++ name would
// not be found.
#define AI_ALIAS(name) __attribute__((alias(#name))) BR_EXPORT

// In all these pairs the index is the nation, in the order of kGunFiles and kUnitFiles. A pointer
// is null until its table is loaded, and the tables belong to this file: they are released with
// myFree through freeTable.
UNITCSV* _UnitCSV[2] = {};
int32_t _UnitCSVCnt[2] = {};
GUNCSV* _GunCSV[2] = {};
int32_t _GunCSVCnt[2] = {};
AMMOCSV* _AmmoCSV[2] = {};
int32_t _AmmoCSVCnt[2] = {};
UNITOPTION* _UnitOption = nullptr;
int32_t _UnitOptionCnt = 0;

namespace {

constexpr int kMaxFields = 256;
constexpr int kLastUnitLine = 80;
constexpr const char* kIndexFile = "StrToInd.CSV";

constexpr const char* kGunFiles[2] = {"Gguns.CSV", "USguns.CSV"};
constexpr const char* kUnitFiles[2] = {"Gunits.CSV", "USunits.CSV"};

// Codes of the option-flag line; code k sets bit k.
constexpr const char* kOptionCodes[] = {"FHA", "WSP", "EOH", "EBD", "WET", "MOR",
                                        "LDF", "SDF", "SIF", "M10", "SM4", "SCT",
                                        "ROF", "DUD", "HGP", "LGP", "TOS"};

// Climb values that raise the climb class by one each.
constexpr int kClimbThresholds[] = {20, 24, 27, 30, 35, 60, 80};

// The index sections the unit and gun readers use.
struct IndexSections {
  TStringToIndexTable ammoType, gunType, unitType, icon, targetSize, mainGunModifier, options,
      gunNames;
};
// Shared by both nations. The options section is read for nation 0 and used again for nation 1,
// while gunNames is rebuilt for each nation from its own guns.
IndexSections g_index;

// One line buffer for all the readers below. Each ReadCSVLine call overwrites it, so the cells of
// a line have to be converted before the next line is read.
char g_line[CSV_LINE_SIZE];

// Where a unit-table cell came from, for the log.
struct CellPlace {
  int line, column, nation;
};

}  // namespace

// Looks the file up in directory 4, UnitData. The caller owns the returned stream and must close
// it; null means there is nothing to read, and a failed look-up has been logged.
FILE* OpenUnitDataFile(const char* fileName) {
  const plat::LookupBatch lookups;  // found, then opened: one look at the changes
  char path[512];
  if (!DataFilePath(4, fileName, path, sizeof path)) {
    _AddToLog(0, "myOpen", "%s not found (Att:%s)", fileName, "rt");
    return nullptr;
  }
  return myOpen(path, "rt");
}

namespace {

// Lines as ReadCSVLine reads them: every newline ends one, and so does the
// end of a file without a final newline.
int countLines(FILE* file) {
  std::rewind(file);
  // When the stream's bytes are already at hand, they are counted directly and the stream stays at
  // its start. "a\nb" has one newline and an unfinished last line, which gives 2.
  if (const plat::FileCopyPtr copy = plat::streamFileCopy(file)) {
    const std::string& bytes = copy->bytes();
    const auto newlines = std::count(bytes.begin(), bytes.end(), '\n');
    return static_cast<int>(std::min<int64_t>(newlines + (!bytes.empty() && bytes.back() != '\n'), INT32_MAX));
  }
  // Starting with last as a newline makes an empty file count as 0 lines. This loop reads to the
  // end, hence the second rewind before the caller goes on.
  int lines = 0, c, last = '\n';
  while ((c = std::fgetc(file)) != EOF) {
    if (c == '\n') ++lines;
    last = c;
  }
  if (last != '\n') ++lines;
  std::rewind(file);
  return lines;
}

// Takes the pointer by reference and clears it, so releasing a table twice, or one that was never
// loaded, does nothing. The loaders use this to start over on a repeated InitCSV.
template <class T>
void freeTable(T*& table, const char* variable) {
  if (!table) return;
  myFree(table, __FILE__, __LINE__, variable);
  table = nullptr;
}

// A gun or ammunition date: two numbers month, year give year * 100 + month.
void readDates(const char* text, int32_t* from, int32_t* until) {
  // Numbers missing from the text stay 0, so an empty date gives 0 for both ends. Month 5 and year
  // 1943 give 5 + 100 * 1943 = 194305, which makes dates comparable as plain integers. The sum is
  // formed in 64 bits, so an absurd year is clamped and does not overflow.
  int32_t n[4] = {};
  ParseIntList(text, n, 4);
  *from = ClampToInt32(n[0] + int64_t{100} * n[1]);
  *until = ClampToInt32(n[2] + int64_t{100} * n[3]);
}

// The section must have been loaded before. A name that is not in it gives 0, which a caller
// cannot tell from an entry whose value is 0.
uint8_t indexOrZero(TStringToIndexTable& table, const char* cell) {
  int32_t value = 0;
  return LookupStringToIndex(&table, cell, &value) ? static_cast<uint8_t>(value) : 0;
}

// ---------------------------------------------------------------- gun table

void fillGun(GUNCSV& gun, char** f, int firstAmmo) {
  CopyText(gun.ShortName, sizeof gun.ShortName, f[0]);
  CopyText(gun.LongName, sizeof gun.LongName, f[1]);
  float n[4] = {};
  // The four numbers are load time, magazine size, magazine time and rounds per load. Both times
  // are in seconds and stored in milliseconds: 4.5 becomes 4500. Numbers left out are 0, and 0
  // rounds per load counts as 1.
  ParseFloatList(f[2], n, 4);
  gun.LoadTime = FloatToInt(n[0] * 1000.0);
  gun.MagazineSize = FloatToInt(n[1]);
  gun.MagazineTime = FloatToInt(n[2] * 1000.0);
  const int32_t rounds = FloatToInt(n[3]);
  gun.RoundsPerLoad = static_cast<uint8_t>(rounds ? rounds : 1);
  gun.GunType = indexOrZero(g_index.gunType, f[3]);
  gun.FirstAmmo = static_cast<uint8_t>(firstAmmo);
  gun.GunState = static_cast<uint8_t>(TextToInt(f[4]));
}

void fillAmmo(AMMOCSV& ammo, char** f) {
  ammo.Power = static_cast<uint8_t>(TextToInt(f[5]));
  CopyText(ammo.Name, sizeof ammo.Name, f[6]);
  readDates(f[7], &ammo.AvailableFrom, &ammo.AvailableUntil);
  ammo.ImpactEffect = static_cast<uint8_t>(TextToInt(f[8]));
  ammo.AmmoKind = indexOrZero(g_index.ammoType, f[9]);
  ammo.ShotEffect = static_cast<uint8_t>(TextToInt(f[10]));
  ammo.Value16 = TextToFloat(f[11]);
  ammo.MuzzleVelocity = static_cast<uint16_t>(TextToInt(f[12]));
  ammo.Range = static_cast<int16_t>(TextToInt(f[13]));
  ammo.Effect = ammo.EffectCopy = TextToFloat(f[14]);
  ammo.SizeA = TextToFloat(f[15]);
  ammo.SizeB = TextToFloat(f[16]);
  for (int k = 0; k < 5; ++k) {
    // A zero penetration is stored as 1.
    int v = TextToInt(f[17 + k]);
    ammo.Penetration[k] = static_cast<uint16_t>(v ? v : 1);
  }
}

void loadGunTable(int nation) {
  const char* fileName = kGunFiles[nation];
  // Both sections are needed by fillGun and fillAmmo, so they are read before the first row.
  LoadStringToIndexCSV(&g_index.ammoType, kIndexFile, "[AmmoType]");
  LoadStringToIndexCSV(&g_index.gunType, kIndexFile, "[GunType]");
  freeTable(_GunCSV[nation], "GunCSV[Nat]");
  freeTable(_AmmoCSV[nation], "AmmoCSV[Nat]");
  _GunCSVCnt[nation] = _AmmoCSVCnt[nation] = 0;

  FILE* file = OpenUnitDataFile(fileName);
  if (!file) return;
  // Every row after the heading yields one ammunition record and at most one gun, so the line
  // count less one is enough for both arrays. They are usually larger than needed; the counts set
  // at the end tell how much is in use.
  const int capacity = countLines(file) - 1;
  if (capacity <= 0) {
    _AddToLog(0, "LoadGunCSV", "%s holds no guns", fileName);
    std::fclose(file);
    return;
  }
  auto* guns = static_cast<GUNCSV*>(
      myCalloc(capacity * 64, __FILE__, __LINE__, "GunCSV[Nat]", "GUNCSV", MEMID_CSV));
  auto* ammo = static_cast<AMMOCSV*>(
      myCalloc(capacity * 64, __FILE__, __LINE__, "AmmoCSV[Nat]", "AMMOCSV", MEMID_CSV));
  // The pointers are published before the check, so if only one allocation succeeded, a later
  // freeTable still finds and releases it. The counts are still 0 at that point.
  _GunCSV[nation] = guns;
  _AmmoCSV[nation] = ammo;
  if (!guns || !ammo) {
    std::fclose(file);
    return;
  }
  SearchStringInFile(file, "Game Abbrev.", 1);

  int gunCnt = 0, ammoCnt = 0;
  char* f[kMaxFields];
  // The table ends at the first row without an ammunition name. Fields are read by number without
  // looking at the field count, so this relies on ReadCSVLine setting the pointers beyond the last
  // field too.
  while (ReadCSVLine(file, g_line, f, kMaxFields) && *f[6]) {
    if (ammoCnt == capacity) break;  // cannot happen: every record takes a line
    // A row with an empty first field adds another ammunition to the gun above it. For the rows A,
    // blank, B, gun A has FirstAmmo 0, record 1 is marked LastOfGun, and gun B starts at 2.
    if (*f[0]) {
      // FirstAmmo is a single byte, so no gun can start beyond record 255. This gun and all rows
      // after it are dropped, and the guns already read stay usable.
      if (ammoCnt > 0xFF) {
        _AddToLog(0, "LoadGunCSV", "%s: more than 256 rounds, %s left out", fileName, f[0]);
        break;
      }
      if (ammoCnt > 0) ammo[ammoCnt - 1].LastOfGun = 1;
      fillGun(guns[gunCnt++], f, ammoCnt);
    }
    fillAmmo(ammo[ammoCnt++], f);
  }
  // A gun's last record is normally marked when the next gun begins; the final gun has no
  // successor, so it is closed here. Without the mark, a walk over its records would run on.
  if (ammoCnt > 0) ammo[ammoCnt - 1].LastOfGun = 1;
  _GunCSVCnt[nation] = gunCnt;
  _AmmoCSVCnt[nation] = ammoCnt;
  std::fclose(file);
}

// ---------------------------------------------------------------- unit-type table

void buildGunNameIndex(int nation) {
  TStringToIndexTable& t = g_index.gunNames;
  std::memset(&t, 0, sizeof t);
  if (_GunCSVCnt[nation] > MAXSTRINGTOINDEX) {
    _AddToLog(0, "MainGunCSVtoIndex", "GunCSVCnt>MAXSTRINGTOINDEX");
    plat::exitProcess(1);
  }
  for (int i = 0; i < _GunCSVCnt[nation]; ++i) {
    TStringToIndexEntry& e = t.Entry[t.Count++];
    // Copies the whole 12-byte field. The names thus keep the same cut as in the gun record, and a
    // unit has to name the gun in that form.
    std::memcpy(e.Name, _GunCSV[nation][i].ShortName, sizeof _GunCSV[nation][i].ShortName);
    e.Value = i;
  }
}

// An unknown gun gives 0xFF, the same value as an empty cell, so the mount then counts as having
// no gun.
uint8_t gunIndexOf(const char* name) {
  int32_t value = 0;
  return LookupStringToIndex(&g_index.gunNames, name, &value) ? static_cast<uint8_t>(value) : 0xFF;
}

void parseGunMount(TGunMount& mount, const char* cell, const CellPlace& at) {
  if (!*cell) {
    mount.GunIndex = 0xFF;
    return;
  }
  char text[256];
  CopyText(text, sizeof text, cell);
  char* p = text;
  mount.Count = 1;
  // An optional leading digit from 1 to 9 and a blank give the number of guns: "2 X" means two of
  // gun X. The blank is required, so a gun name that merely starts with a digit stays whole.
  if (std::strlen(p) > 2 && p[1] == ' ' && p[0] > '0' && p[0] <= '9') {
    mount.Count = static_cast<uint8_t>(p[0] - '0');
    p += 2;
  }
  mount.MaxElevation = mount.MinElevation = 0;
  if (!std::strchr(p, ',')) {
    mount.GunIndex = gunIndexOf(TrimString(p));
    // A cell without an arc gets the value that the formula below gives for an arc of 2: 2 * 32768
    // / 360 = 182.
    mount.GunArc = 182;
    return;
  }
  char* parts[3];
  if (SplitString(p, parts, 3, ',') != 2) {
    _AddToLog(0, "Gun", "Unknown Gun: %s (L:%d R:%d N:%d)", cell, at.line, at.column, at.nation);
    mount.GunIndex = 0xFF;
    mount.GunArc = 0;
    return;
  }
  mount.GunIndex = gunIndexOf(parts[0]);
  // Half the arc in 16-bit angles, where a full turn is 65536: hence 32768 and not 65536. An arc
  // of 10 gives 910.
  mount.GunArc = static_cast<int16_t>(FloatToInt(std::strtod(parts[1], nullptr) * 32768 / 360));
}

// Each digit of a view text is a share in eighths: 0..8 gives 0..100 percent.
int parseViewSectors(const char* text, uint8_t (&out)[6]) {
  const int n = static_cast<int>(std::strlen(text));
  for (int i = 0; i < n && i < 6; ++i)
    out[i] = static_cast<uint8_t>(static_cast<int>((text[i] - '0') * 12.5));
  return n;
}

int splitCopy(const char* cell, char* buf, size_t size, char** parts, int n, char separator) {
  CopyText(buf, size, cell);
  return SplitString(buf, parts, n, separator);
}

// Bits are only added, which relies on the record starting zeroed. "FHA,WET" sets bits 0 and 4,
// giving 17. Case is ignored, and a code that is not in the list is passed over without a message.
void parseOptionCodes(UNITCSV& u, const char* cell) {
  char buf[512];
  char* codes[64];
  const int n = splitCopy(cell, buf, sizeof buf, codes, 64, ',');
  for (int i = 0; i < n; ++i)
    for (int k = 0; k < static_cast<int>(std::size(kOptionCodes)); ++k)
      if (strcasecmp(codes[i], kOptionCodes[k]) == 0) u.OptionFlags |= 1 << k;
}

void parseElevation(UNITCSV& u, const char* cell, const CellPlace& at) {
  int32_t n[8] = {};
  const int count = ParseIntList(cell, n, 8);
  if (count != 2)
    _AddToLog(0, "Elevation", "Values %d != 2 (%s) (L:%d R:%d N:%d)", count, cell, at.line,
              at.column, at.nation);
  // The cell gives the downward angle first, as a positive number, and then the upward one. 10 and
  // 20 become a minimum of -1820 and a maximum of 3640 in 16-bit angles. A wrong count is logged,
  // but the conversion goes on with 0 for what is missing.
  u.Mount[0].MaxElevation = static_cast<int16_t>(int64_t{n[1]} * 65536 / 360);
  u.Mount[0].MinElevation = static_cast<int16_t>(-int64_t{n[0]} * 65536 / 360);
}

void parseMaxSpeed(UNITCSV& u, const char* cell, const CellPlace& at) {
  float n[2] = {};
  const int count = ParseFloatList(cell, n, 2);
  if (count == 0)
    _AddToLog(0, "MaxSpeed", "Values %d != 2 (%s) (L:%d R:%d N:%d)", 0, cell, at.line, at.column,
              at.nation);
  // A single speed serves for road and off-road alike.
  if (count == 1) n[1] = n[0];
  for (int i = 0; i < 2; ++i) {
    u.MaxSpeed[i] = n[i];
    u.MaxSpeedInt[i] = FloatToInt(n[i]);
  }
}

void parseTraverse(UNITCSV& u, const char* cell) {
  int32_t n = 0;
  // The prefixes must be tested before the plain number, since "0/AG" would otherwise be read as a
  // time of 0. For this kind the number is an angle: 10 becomes 10 * 65536 / 360 = 1820.
  if (strncasecmp(cell, "0/AG", 4) == 0) {
    ParseIntList(cell + 4, &n, 1);
    u.TraverseTime = static_cast<uint16_t>(int64_t{n} * 65536 / 360);
    u.MountKind = 1;
  } else if (strncasecmp(cell, "NT/", 3) == 0) {
    ParseIntList(cell + 3, &n, 1);
    u.TraverseTime = n;
    u.MountKind = 2;
  } else {
    u.TraverseTime = TextToInt(cell);
    u.MountKind = 0;
  }
  // Whatever the kind, TraverseTime is never left at 0.
  if (u.TraverseTime == 0) u.TraverseTime = 1;
}

// Compares the counts with the mounts, so the mount lines must be converted first. A positive
// count needs a gun, and zero is right only without one. A negative count points back to an
// earlier slot: -1 in slot 2 means slot 1, which must hold a gun, and -1 in slot 0 points nowhere.
// Mismatches are only logged and the values stay; the index is logged as signed, so "no gun" shows
// as -1.
void checkAmmoCounts(const UNITCSV& u) {
  for (int i = 0; i < MAXGUNMOUNT; ++i) {
    const int c = u.AmmoCnt[i];
    const bool hasGun = u.Mount[i].GunIndex != 0xFF;
    bool bad = false;
    if (c > 0) bad = !hasGun;
    else if (c < 0) bad = i + c < 0 || u.Mount[i + c].GunIndex == 0xFF;
    else bad = hasGun;
    if (bad)
      _AddToLog(1, "AmmoCnt", "Error\nUnit:%s\nGunIndex:%d (%d)\nAmmoCnt:%d", u.LongName,
                static_cast<int8_t>(u.Mount[i].GunIndex), i, c);
  }
}

// The cell has the form forward/reverse/kind, so "5/1/A" gives five forward gears, one reverse
// gear and AutoGear 1.
void parseGears(UNITCSV& u, const char* cell) {
  char buf[256];
  char* parts[3];
  splitCopy(cell, buf, sizeof buf, parts, 3, '/');
  for (char* p = parts[2]; *p; ++p) *p = static_cast<char>(std::tolower(static_cast<unsigned char>(*p)));
  u.GearsForward = static_cast<uint8_t>(TextToInt(parts[0]));
  u.GearsReverse = static_cast<uint8_t>(TextToInt(parts[1]));
  u.AutoGear = std::tolower(static_cast<unsigned char>(parts[2][0])) == 'a' ? 1 : 0;
}

void parseGearSpeeds(UNITCSV& u, const char* cell) {
  char buf[512];
  char* parts[16];
  // Needs the gear counts from the line before. With 5 forward and 1 reverse, entries 0 to 5 are
  // filled and the reverse speed is entry 5. The limit of 16 guards both arrays against larger
  // counts.
  const int wanted = std::min(16, u.GearsForward + u.GearsReverse);
  splitCopy(cell, buf, sizeof buf, parts, 16, '/');
  for (int i = 0; i < wanted; ++i) u.GearSpeed[i] = TextToFloat(parts[i]);
}

// An option the option table has no record for counts as none.
uint8_t optionIdOf(const char* cell) {
  int32_t value = 0;
  if (!*cell || !LookupStringToIndex(&g_index.options, cell, &value)) return 0xFF;
  // The number is used as an index into the option table of MAXUNITOPTION records, and it must
  // also fit a byte without meeting the 0xFF that stands for none.
  return value >= 0 && value < MAXUNITOPTION ? static_cast<uint8_t>(value) : 0xFF;
}

// Converts one cell of a unit column by its line number.
void convertUnitCell(UNITCSV& u, int line, const char* cell, const CellPlace& at) {
  char buf[256];
  char* parts[8];
  switch (line) {
    case 1: CopyText(u.KeyName, sizeof u.KeyName, cell); break;
    case 2: CopyText(u.LongName, sizeof u.LongName, cell); break;
    case 3: {
      const int n = splitCopy(cell, buf, sizeof buf, parts, 2, '/');
      CopyText(u.SecondName, sizeof u.SecondName, parts[0]);
      // "a/b" gives two names; a cell without a slash supplies the same name for both fields.
      CopyText(u.TextureLibName, sizeof u.TextureLibName, n > 1 ? parts[1] : parts[0]);
      break;
    }
    case 4: u.DestroyThreshold = ClampToInt32(int64_t{TextToInt(cell)} * 3); break;
    case 5: u.Kind = indexOrZero(g_index.unitType, cell); break;
    case 6: u.Icon = indexOrZero(g_index.icon, cell); break;
    case 7:
      u.SizeValue = TextToFloat(cell);
      u.SpotSizeIndex = indexOrZero(g_index.targetSize, cell);
      break;
    case 8: u.Score = TextToInt(cell); break;
    case 9: readDates(cell, &u.DateFrom, &u.DateUntil); break;
    case 10: ParseFloatList(cell, u.Value492, 3); break;
    case 11:
      if (std::toupper(static_cast<unsigned char>(cell[0])) == 'W') u.DriveClass = 1;
      if (std::toupper(static_cast<unsigned char>(cell[0])) == 'P') u.DriveClass = 2;
      break;
    case 12: parseOptionCodes(u, cell); break;
    case 14: parseGunMount(u.Mount[0], cell, at); break;
    case 15: u.MainGunModifier = indexOrZero(g_index.mainGunModifier, cell); break;
    case 16: parseElevation(u, cell, at); break;
    case 17: case 18: case 19: case 20: parseGunMount(u.Mount[line - 16], cell, at); break;
    case 21: u.AmmoInitTable = static_cast<uint8_t>(TextToInt(cell)); break;
    case 22: {
      const int n = splitCopy(cell, buf, sizeof buf, parts, MAXGUNMOUNT, '/');
      for (int i = 0; i < MAXGUNMOUNT; ++i) u.AmmoCnt[i] = i < n ? TextToInt(parts[i]) : 0;
      checkAmmoCounts(u);
      break;
    }
    case 23: u.YesFlag = std::toupper(static_cast<unsigned char>(cell[0])) == 'Y'; break;
    case 24: parseTraverse(u, cell); break;
    case 25: u.AimTimeFactor = TextToFloat(cell); break;
    case 27: u.Height = TextToFloat(cell); break;
    case 28: parseMaxSpeed(u, cell, at); break;
    case 29: u.TurnTime = TextToInt(cell); break;
    case 30: u.TurnValue = TextToFloat(cell); break;
    case 31: u.DriveDivisor = TextToInt(cell); break;
    case 32: u.FuelCapacity = TextToInt(cell); break;
    case 33: u.Value144 = TextToInt(cell); break;
    case 34: u.Value148 = TextToInt(cell); break;
    case 35: case 36: u.DriveValue[line - 35] = TextToFloat(cell); break;
    case 37: {
      const int climb = TextToInt(cell);
      u.Climb = static_cast<uint8_t>(climb);
      u.ClimbClass = 0;
      // Adds one for each threshold reached: a climb value of 33 passes 20, 24, 27 and 30, so the
      // class is 4.
      for (int t : kClimbThresholds) u.ClimbClass += climb >= t;
      break;
    }
    case 38: case 39: case 40: u.Value160[line - 38] = TextToFloat(cell); break;
    case 41: parseViewSectors(cell, u.HullView); break;
    case 42: u.HasTurret = parseViewSectors(cell, u.TurretView) == 6; break;
    case 43: parseGears(u, cell); break;
    case 44: parseGearSpeeds(u, cell); break;
    case 45:
      splitCopy(cell, buf, sizeof buf, parts, 2, '/');
      u.EngineSpeed[0] = TextToInt(parts[0]);
      u.EngineSpeed[1] = TextToInt(parts[1]);
      break;
    default:
      // Three blocks of lines map straight onto arrays by subtracting their first line: 47 to 59
      // and 60 to 72 cover the 13 armour zones, and 73 to 80 the 8 option slots.
      if (line >= 47 && line <= 59) {
        float n[2] = {};
        ParseFloatList(cell, n, 2);
        u.ArmourBase[line - 47] = n[0];
        u.ArmourSlope[line - 47] = n[1];
      } else if (line >= 60 && line <= 72) {
        u.ArmourExtra[line - 60] = TextToFloat(cell);
      } else if (line >= 73 && line <= 80) {
        u.OptionId[line - 73] = optionIdOf(cell);
      }
      break;  // 13, 26, 46: not used
  }
}

// Index sections read right before the line that first uses them.
void loadSectionsForLine(int line, int nation) {
  switch (line) {
    case 5: LoadStringToIndexCSV(&g_index.unitType, kIndexFile, "[UnitTypeToIndex]"); break;
    case 6: LoadStringToIndexCSV(&g_index.icon, kIndexFile, "[SEIconIndex]"); break;
    case 7: LoadStringToIndexCSV(&g_index.targetSize, kIndexFile, "[TargetSizeIndex]"); break;
    case 14: buildGunNameIndex(nation); break;
    case 15: LoadStringToIndexCSV(&g_index.mainGunModifier, kIndexFile, "[MainGunModifier]"); break;
    default: break;
  }
}

void loadUnitTable(int nation) {
  const char* fileName = kUnitFiles[nation];
  freeTable(_UnitCSV[nation], "UnitCSV[Nationality]");
  _UnitCSVCnt[nation] = 0;
  // Read for nation 0 only and kept for nation 1, so nation 0 has to be loaded first.
  if (nation == 0) LoadStringToIndexCSV(&g_index.options, kIndexFile, "[Options]");

  FILE* file = OpenUnitDataFile(fileName);
  if (!file) return;
  char* f[kMaxFields];
  const int fieldCount = ReadCSVLine(file, g_line, f, kMaxFields);
  int columns[kMaxFields];
  int count = 0;
  // Collects the columns that hold a unit type. Empty headings and the label column are skipped,
  // so "Data_Name;A;;B" gives the columns 1 and 3, which become units 0 and 1.
  for (int i = 0; i < fieldCount; ++i)
    if (*f[i] && strcasecmp(f[i], "Data_Name") != 0) columns[count++] = i;
  if (count == 0) {
    _AddToLog(0, "LoadUnitCSV", "%s holds no unit types", fileName);
    std::fclose(file);
    return;
  }
  auto* units = static_cast<UNITCSV*>(myCalloc(count * 640, __FILE__, __LINE__,
                                               "UnitCSV[Nationality]", "UNITCSV", MEMID_CSV));
  if (!units) {
    std::fclose(file);
    return;
  }
  _UnitCSV[nation] = units;
  _UnitCSVCnt[nation] = count;
  for (int c = 0; c < count; ++c) {
    // Option number 0 is valid, so the zeroed memory would mean "option 0 fitted" if the file
    // ended before the option lines.
    std::memset(units[c].OptionId, 0xFF, sizeof units[c].OptionId);
    // The key names are in the line just read to count the columns, so they are converted here,
    // before the next read overwrites the buffer.
    convertUnitCell(units[c], 1, f[columns[c]], {1, columns[c], nation});
  }
  for (int line = 2; line <= kLastUnitLine; ++line) {
    loadSectionsForLine(line, nation);
    // A short file ends the loop early; fields of the lines not reached keep their initial values.
    if (!ReadCSVLine(file, g_line, f, kMaxFields)) break;
    for (int c = 0; c < count; ++c)
      convertUnitCell(units[c], line, f[columns[c]], {line, columns[c], nation});
  }
  std::fclose(file);
}

// Records are stored at their option number, not in file order, so OptionId can index the array
// directly. Numbers the file does not use leave a zeroed record, and a repeated number overwrites
// the earlier one.
void loadUnitOptions() {
  freeTable(_UnitOption, "UnitOption");
  _UnitOption = static_cast<UNITOPTION*>(
      myCalloc(MAXUNITOPTION * 64, __FILE__, __LINE__, "UnitOption", "UNITOPTION", MEMID_CSV));
  FILE* file = OpenUnitDataFile(kIndexFile);
  if (!file || !_UnitOption) {
    if (file) std::fclose(file);
    return;
  }
  SearchStringInFile(file, "[Options]", 1);
  char* f[5];
  while (ReadCSVLine(file, g_line, f, 5) && *f[0]) {
    const int n = TextToInt(f[1]);
    // A number outside the array is logged and only that row is skipped; an empty first field ends
    // the section.
    if (n < 0 || n >= MAXUNITOPTION) {
      _AddToLog(0, "LoadUnitOptions", "Option %s: number %d out of range", f[0], n);
      continue;
    }
    UNITOPTION& o = _UnitOption[n];
    CopyText(o.Name, sizeof o.Name, f[0]);
    CopyText(o.ShortName, sizeof o.ShortName, f[3]);
    o.Value = TextToInt(f[4]);
    readDates(f[2], &o.DateFrom, &o.DateUntil);
  }
  std::fclose(file);
  // This is the size of the array, gaps included, not the number of options read.
  _UnitOptionCnt = MAXUNITOPTION;
}

}  // namespace

// The order matters: the unit tables look up guns by name, so both gun tables come first, and the
// options section read with nation 0 is checked only after both nations have used it. The return
// value is 1 even if a file was missing; such a table stays null.
int InitCSV() {
  loadGunTable(0);
  loadGunTable(1);
  loadUnitTable(0);
  loadUnitTable(1);
  CheckStringToIndexCSV(&g_index.options);
  loadUnitOptions();
  return 1;
}
int _InitCSV() AI_ALIAS(InitCSV);

// Can be called after a partial load or a second time, since freeTable passes over null pointers.
int ShutDownCSV() {
  freeTable(_GunCSV[0], "GunCSV[0]");
  freeTable(_AmmoCSV[0], "AmmoCSV[0]");
  freeTable(_GunCSV[1], "GunCSV[1]");
  freeTable(_AmmoCSV[1], "AmmoCSV[1]");
  freeTable(_UnitOption, "UnitOption");
  freeTable(_UnitCSV[0], "UnitCSV[0]");
  freeTable(_UnitCSV[1], "UnitCSV[1]");
  return 1;
}
int _ShutDownCSV() AI_ALIAS(ShutDownCSV);

// Reads the section afresh into a table of its own, leaving g_index alone. With a null buffer it
// only returns the count; otherwise the buffer must have room for that many entries, at most
// MAXSTRINGTOINDEX.
int GetUnitOptions(TStringToIndexEntry* buffer) {
  static TStringToIndexTable options;
  LoadStringToIndexCSV(&options, kIndexFile, "[Options]");
  const int count = std::min(options.Count, MAXSTRINGTOINDEX);
  if (buffer && count > 0) std::memcpy(buffer, options.Entry, sizeof(TStringToIndexEntry) * count);
  return count;
}
int _GetUnitOptions(TStringToIndexEntry*) AI_ALIAS(GetUnitOptions);

// Finds a unit type by its key name, ignoring case. A null name is treated as empty. An unknown
// name, a nation other than 0 or 1 and a table that is not loaded are all logged and give 0, which
// is also the index of the first unit, so the result alone does not show a failure.
int UnitNameToCSVIndex(const char* name, int nation) {
  name = name ? name : "";
  if ((nation == 0 || nation == 1) && _UnitCSV[nation]) {
    for (int i = 0; i < _UnitCSVCnt[nation]; ++i)
      if (strcasecmp(_UnitCSV[nation][i].KeyName, name) == 0) return i;
  }
  _AddToLog(0, "UnitNameToCSVIndex", "Unit %s not found in UnitCSV[]", name);
  return 0;
}
