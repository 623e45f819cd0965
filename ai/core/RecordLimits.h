// Table sizes of the AI's records, and the record types that the records
// point to but that their own modules define.
#pragma once

// Records of the unit, gun and ammunition tables (their own header).
struct UNITCSV;
struct GUNCSV;
struct AMMOCSV;
struct UNITOPTION;
// One 56-byte section of a unit's drive path (path finder).
struct TDriveSection;
// The AI's summary of one landscape block (block maps).
struct BLOCKTABAIDATA;

constexpr int MAXUNIT = 64;
constexpr int MAXPLATOON = 34;
constexpr int MAXCREW = 25;
constexpr int MAXNODE = 2048;
constexpr int MAXAREA = 128;
constexpr int MAXPATH = 256;
constexpr int MAXPATHNODE = 2048;
constexpr int MAXSTRONGPOINT = 128;
constexpr int MAXCOMBATSCRIPT = 128;
constexpr int MAXCOMBATSCRIPTROW = 1024;
constexpr int MAXMULTIPLAYERAREA = 64;
constexpr int MAXBEHAVIOURSET = 129;
constexpr int MAXARTILLERY = 10;
constexpr int MAXVXFOBJECT = 512;
constexpr int MAXMISSIONGOAL = 16;
constexpr int MAXWEATHER = 7;
constexpr int MAXAIWAYPOINT = 3072;
constexpr int TIMING_ENTRIES = 18;
constexpr int UNIT_GUN_SLOTS = 5;
constexpr int AMMO_KINDS = 6;
// Memory id of the scenario blocks.
constexpr int MEMID_SCENARIO = 65537;
