// Records read from the CSV tables: unit types, guns, ammunition, unit
// options and the number tables of HitTable.CSV and AmmoInit.CSV. The engine
// and the editor read these records in place, so every offset is fixed.
#pragma once

#include <cstddef>
#include <cstdint>

// One weapon mount of a unit type (five of them from byte 390).
struct TGunMount {
  uint8_t GunIndex;      // index into the nation's GUNCSV array, 0xFF none
  uint8_t Count;         // guns of this kind on the mount
  int16_t MaxElevation;  // 16-bit angles, main gun only
  int16_t MinElevation;
  int16_t GunArc;  // half the gun's arc: its largest aim error
};
static_assert(sizeof(TGunMount) == 8);
static_assert(offsetof(TGunMount, MaxElevation) == 2);
static_assert(offsetof(TGunMount, MinElevation) == 4);
static_assert(offsetof(TGunMount, GunArc) == 6);

constexpr int MAXGUNMOUNT = 5;
constexpr int ARMOURZONES = 13;
constexpr int UNITOPTIONS = 8;

// Unit kinds that the AI tests by number.
constexpr uint8_t UNITKIND_INFANTRY = 10;
constexpr uint8_t UNITKIND_FOOT = 11;

// One unit type: a column of the transposed unit-type table. 640 bytes.
struct UNITCSV {
  char LongName[24];
  char KeyName[12];        // the name scenarios use for the type
  char SecondName[12];     // cockpit folder; ends where Kind begins
  uint8_t Kind;            // 10 infantry, 11 foot unit
  uint8_t Icon;            // map symbol
  uint8_t DriveClass;      // 1 wheeled (W), 2 (P)
  uint8_t SpotSizeIndex;   // row of [SpotTable] and [SpotModifier]
  float SizeValue;         // spread of a hitting shot
  int32_t Score;           // kill value
  int32_t DateFrom;        // year * 100 + month
  int32_t DateUntil;
  char TextureLibName[32];
  uint8_t Reserved100[8];
  int32_t YesFlag;         // "Y" in its line
  int32_t TraverseTime;    // turret turn time, or an angle for mount kind 1
  float AimTimeFactor;
  float Height;            // metres
  float MaxSpeed[2];       // road and off-road, km/h
  float TurnValue;
  int32_t DriveDivisor;
  int32_t FuelCapacity;
  int32_t Value144;
  int32_t Value148;
  float DriveValue[2];
  float Value160[3];
  float ArmourBase[ARMOURZONES];
  float ArmourExtra[ARMOURZONES];  // added when the matching option is fitted
  float GearSpeed[16];             // forward gears, then reverse
  int32_t EngineSpeed[2];
  int32_t TurnTime;                // seconds for a full hull turn
  uint8_t OptionId[UNITOPTIONS];   // [Options] numbers, 0xFF none
  uint8_t HullView[6];             // percent per hull sector
  uint8_t TurretView[6];
  uint8_t MainGunModifier;
  uint8_t MountKind;               // 0 turret, 1 and 2 hull-mounted
  uint8_t GearsForward;
  uint8_t GearsReverse;
  uint8_t AutoGear;
  uint8_t Reserved377;
  uint8_t Climb;
  uint8_t ClimbClass;              // thresholds of Climb reached
  int32_t MaxSpeedInt[2];
  uint8_t HasTurret;
  uint8_t AmmoInitTable;           // which [AmmoInitN] table
  TGunMount Mount[MAXGUNMOUNT];    // main gun, bow MG, turret MG, AA MG, smoke
  uint8_t Reserved430[26];
  int32_t AmmoCnt[MAXGUNMOUNT];    // negative: the slot shares another slot's rounds
  uint8_t Reserved476[12];
  int32_t DestroyThreshold;
  float Value492[3];
  int32_t OptionFlags;             // bit k = code k of the option-code list
  float ArmourSlope[ARMOURZONES];  // degrees
  uint8_t Reserved560[80];
};
static_assert(sizeof(UNITCSV) == 640);
static_assert(offsetof(UNITCSV, KeyName) == 24);
static_assert(offsetof(UNITCSV, SecondName) == 36);
static_assert(offsetof(UNITCSV, TextureLibName) == 68);
static_assert(offsetof(UNITCSV, Kind) == 48);
static_assert(offsetof(UNITCSV, Icon) == 49);
static_assert(offsetof(UNITCSV, DriveClass) == 50);
static_assert(offsetof(UNITCSV, SpotSizeIndex) == 51);
static_assert(offsetof(UNITCSV, SizeValue) == 52);
static_assert(offsetof(UNITCSV, Score) == 56);
static_assert(offsetof(UNITCSV, DateFrom) == 60);
static_assert(offsetof(UNITCSV, DateUntil) == 64);
static_assert(offsetof(UNITCSV, YesFlag) == 108);
static_assert(offsetof(UNITCSV, TraverseTime) == 112);
static_assert(offsetof(UNITCSV, AimTimeFactor) == 116);
static_assert(offsetof(UNITCSV, Height) == 120);
static_assert(offsetof(UNITCSV, MaxSpeed) == 124);
static_assert(offsetof(UNITCSV, TurnValue) == 132);
static_assert(offsetof(UNITCSV, DriveDivisor) == 136);
static_assert(offsetof(UNITCSV, FuelCapacity) == 140);
static_assert(offsetof(UNITCSV, Value144) == 144);
static_assert(offsetof(UNITCSV, Value148) == 148);
static_assert(offsetof(UNITCSV, DriveValue) == 152);
static_assert(offsetof(UNITCSV, Value160) == 160);
static_assert(offsetof(UNITCSV, ArmourBase) == 172);
static_assert(offsetof(UNITCSV, ArmourExtra) == 224);
static_assert(offsetof(UNITCSV, GearSpeed) == 276);
static_assert(offsetof(UNITCSV, EngineSpeed) == 340);
static_assert(offsetof(UNITCSV, TurnTime) == 348);
static_assert(offsetof(UNITCSV, OptionId) == 352);
static_assert(offsetof(UNITCSV, HullView) == 360);
static_assert(offsetof(UNITCSV, TurretView) == 366);
static_assert(offsetof(UNITCSV, MainGunModifier) == 372);
static_assert(offsetof(UNITCSV, MountKind) == 373);
static_assert(offsetof(UNITCSV, GearsForward) == 374);
static_assert(offsetof(UNITCSV, GearsReverse) == 375);
static_assert(offsetof(UNITCSV, AutoGear) == 376);
static_assert(offsetof(UNITCSV, Climb) == 378);
static_assert(offsetof(UNITCSV, ClimbClass) == 379);
static_assert(offsetof(UNITCSV, MaxSpeedInt) == 380);
static_assert(offsetof(UNITCSV, HasTurret) == 388);
static_assert(offsetof(UNITCSV, AmmoInitTable) == 389);
static_assert(offsetof(UNITCSV, Mount) == 390);
static_assert(offsetof(UNITCSV, AmmoCnt) == 456);
static_assert(offsetof(UNITCSV, DestroyThreshold) == 488);
static_assert(offsetof(UNITCSV, Value492) == 492);
static_assert(offsetof(UNITCSV, OptionFlags) == 504);
static_assert(offsetof(UNITCSV, ArmourSlope) == 508);

// One gun of a nation's gun table. 64 bytes.
struct GUNCSV {
  char LongName[32];
  char ShortName[12];    // the key by which units and strikes name the gun
  int32_t LoadTime;      // ms
  int32_t MagazineSize;  // 0 = single rounds
  int32_t MagazineTime;  // ms
  uint8_t GunType;       // row of [HitModifier]
  uint8_t FirstAmmo;     // index of the gun's first AMMOCSV record
  uint8_t Reserved58;
  uint8_t RoundsPerLoad;
  uint8_t GunState;      // written by the engine for the player's gun slots
  uint8_t Reserved61[3];
};
static_assert(sizeof(GUNCSV) == 64);
static_assert(offsetof(GUNCSV, ShortName) == 32);
static_assert(offsetof(GUNCSV, LoadTime) == 44);
static_assert(offsetof(GUNCSV, MagazineSize) == 48);
static_assert(offsetof(GUNCSV, MagazineTime) == 52);
static_assert(offsetof(GUNCSV, GunType) == 56);
static_assert(offsetof(GUNCSV, FirstAmmo) == 57);
static_assert(offsetof(GUNCSV, RoundsPerLoad) == 59);
static_assert(offsetof(GUNCSV, GunState) == 60);

// Ammunition kinds.
enum : uint8_t { AMMO_AP, AMMO_HE, AMMO_APDS, AMMO_HES, AMMO_SMOKE, AMMO_MG, AMMOKINDS };

// One ammunition of a gun; a gun's records run from its FirstAmmo to the
// record whose LastOfGun is 1. 64 bytes.
struct AMMOCSV {
  char Name[16];
  float Value16;
  float SizeA;
  float Effect;
  float SizeB;
  float EffectCopy;
  int16_t Range;             // metres
  uint8_t Power;
  uint8_t Reserved39;
  uint16_t MuzzleVelocity;   // m/s
  uint16_t Penetration[5];   // at 100, 500, 1000, 1500, 2000 m
  uint8_t LastOfGun;
  uint8_t AmmoKind;
  uint8_t ShotEffect;
  uint8_t ImpactEffect;
  int32_t AvailableFrom;     // year * 100 + month; 0 = any date
  int32_t AvailableUntil;
};
static_assert(sizeof(AMMOCSV) == 64);
static_assert(offsetof(AMMOCSV, Value16) == 16);
static_assert(offsetof(AMMOCSV, SizeA) == 20);
static_assert(offsetof(AMMOCSV, Effect) == 24);
static_assert(offsetof(AMMOCSV, SizeB) == 28);
static_assert(offsetof(AMMOCSV, EffectCopy) == 32);
static_assert(offsetof(AMMOCSV, Range) == 36);
static_assert(offsetof(AMMOCSV, Power) == 38);
static_assert(offsetof(AMMOCSV, MuzzleVelocity) == 40);
static_assert(offsetof(AMMOCSV, Penetration) == 42);
static_assert(offsetof(AMMOCSV, LastOfGun) == 52);
static_assert(offsetof(AMMOCSV, AmmoKind) == 53);
static_assert(offsetof(AMMOCSV, ShotEffect) == 54);
static_assert(offsetof(AMMOCSV, ImpactEffect) == 55);
static_assert(offsetof(AMMOCSV, AvailableFrom) == 56);
static_assert(offsetof(AMMOCSV, AvailableUntil) == 60);

// One unit option, indexed by its option number. 64 bytes.
struct UNITOPTION {
  char ShortName[16];
  char Name[36];
  int32_t Value;
  int32_t DateFrom;
  int32_t DateUntil;
};
static_assert(sizeof(UNITOPTION) == 64);
static_assert(offsetof(UNITOPTION, Name) == 16);
static_assert(offsetof(UNITOPTION, Value) == 52);
static_assert(offsetof(UNITOPTION, DateFrom) == 56);
static_assert(offsetof(UNITOPTION, DateUntil) == 60);

constexpr int MAXUNITOPTION = 64;

// A number table: one section of HitTable.CSV or AmmoInit.CSV. 3144 bytes.
constexpr int CSVTABLE_COLUMNS = 16;
constexpr int CSVTABLE_ROWS = 48;

struct CSVTABLE {
  int32_t Width;   // header fields, the label field included
  int32_t MaxRow;  // highest row stored
  int32_t Header[CSVTABLE_COLUMNS];
  int32_t Rows[CSVTABLE_ROWS][CSVTABLE_COLUMNS];
};
static_assert(sizeof(CSVTABLE) == 3144);
static_assert(offsetof(CSVTABLE, Header) == 8);
static_assert(offsetof(CSVTABLE, Rows) == 72);
