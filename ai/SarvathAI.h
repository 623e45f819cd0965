// The AI library's exported interface, shared with the engine and the editor.
// Exported functions carry the system's own names; those with a fixed argument
// list are exported a second time with a leading underscore.
#pragma once

#include <cstdarg>
#include <cstdint>
#include <cstdio>

#include "platform/Platform.h"

#define AI_API extern "C" __attribute__((visibility("default")))

// ---------------------------------------------------------------- traced allocator and log

// One allocation record: who asked for a traced block. 160 bytes.
struct TAllocRecord {
  char File[48];      // last 47 characters of the caller's source name
  char Variable[48];  // last 47 characters of the variable name
  char Type[48];      // last 47 characters of the type text
  int32_t Line;
  int32_t Size;
  int32_t MemoryId;   // owner in the high 16 bits, category in the low 16
  Ptr32<void> Address;  // null = free record
};
static_assert(sizeof(TAllocRecord) == 160);
static_assert(offsetof(TAllocRecord, Variable) == 48);
static_assert(offsetof(TAllocRecord, Type) == 96);
static_assert(offsetof(TAllocRecord, Line) == 144);
static_assert(offsetof(TAllocRecord, Size) == 148);
static_assert(offsetof(TAllocRecord, MemoryId) == 152);
static_assert(offsetof(TAllocRecord, Address) == 156);

constexpr int MAXALLOC = 512;

// Memory ids of the AI library's blocks.
constexpr int MEMID_AIDATA = 0x10001;
constexpr int MEMID_CSV = 0x10003;
constexpr int MEMID_WAYPOINTS = 0x10005;
constexpr int MEMID_VECTORDISPLAY = 0x10006;
constexpr int MEMID_DEBUGLIB = 0x10007;
constexpr int MEMID_GROUNDMAP = 2;

AI_API TAllocRecord* _Allocs;
AI_API int32_t _MaxAlloc;
AI_API char _MemIDToString[32][32];

AI_API void InitAllocTracer(const char* directory);
AI_API void _InitAllocTracer(const char* directory);
AI_API void ShutDownAllocTracer();
AI_API void _ShutDownAllocTracer();
AI_API void* myMalloc(int size, const char* file, int line, const char* variable, const char* type,
                      int memoryId);
AI_API void* _myMalloc(int size, const char* file, int line, const char* variable, const char* type,
                       int memoryId);
AI_API void* myCalloc(int size, const char* file, int line, const char* variable, const char* type,
                      int memoryId);
AI_API void* _myCalloc(int size, const char* file, int line, const char* variable, const char* type,
                       int memoryId);
AI_API int myFree(const void* block, const char* file, int line, const char* variable);
AI_API int _myFree(const void* block, const char* file, int line, const char* variable);
AI_API int _AddToLog(int level, const char* tag, const char* format, ...)
    __attribute__((format(printf, 3, 4)));
AI_API int AddStringToLog(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Runs a program and waits for it: 1 when it ran and ended with code 0, else 0
// (logged). The line is split into words; no shell sees it.
AI_API int ExecuteProgram(char* commandLine);
AI_API int _ExecuteProgram(char* commandLine);
// The same with the words given one by one; the child's exit code goes to
// *exitCode (-1 when it could not be started or did not end normally).
AI_API int ExecuteProgramArgs(int argc, const char* const* argv, int* exitCode);
AI_API int myMessageBox(const char* tag, const char* format, ...);
AI_API int _myMessageBox(const char* tag, const char* format, ...);
AI_API int FastTextOut(int x, int y, const char* format, ...);

// Internal to the library (and its tests).
void FreeAllocsOfMemID(int memoryId);
AI_API FILE* myOpen(const char* name, const char* mode);
AI_API FILE* _myOpen(const char* name, const char* mode);
void ScreenTextOut(int x, int y, const char* format, ...) __attribute__((format(printf, 3, 4)));
int LiveBlockCount();
int LogEntryCount();
const char* LogFilePath();

// ---------------------------------------------------------------- text-table helpers

constexpr int MAXSTRINGTOINDEX = 48;
constexpr int CSV_LINE_SIZE = 16 * 1024;

struct TStringToIndexEntry {
  char Name[32];  // not terminated when 32 characters long
  int32_t Value;
  uint8_t Used;
  uint8_t Reserved[3];
};
static_assert(sizeof(TStringToIndexEntry) == 40);

struct TStringToIndexTable {
  int32_t Count;
  TStringToIndexEntry Entry[MAXSTRINGTOINDEX];
};
static_assert(sizeof(TStringToIndexTable) == 4 + 48 * 40);

AI_API char* TrimString(char* text);
AI_API char* _TrimString(char* text);
int SplitString(char* text, char** fields, int n, char separator);
int ReadCSVLine(FILE* file, char* buffer, char** fields, int n);
void SearchStringInFile(FILE* file, const char* text, int fromStart);
void CountLinesUntil(FILE* file, const char* text, int* lines, int* characters);
int ParseIntList(const char* text, int32_t* out, int count);
int ParseFloatList(const char* text, float* out, int count);
void LoadStringToIndexCSV(TStringToIndexTable* table, const char* fileName, const char* section);
bool LookupStringToIndex(TStringToIndexTable* table, const char* cell, int32_t* value);
void CheckStringToIndexCSV(const TStringToIndexTable* table);

// ---------------------------------------------------------------- install paths

constexpr int MAXDATADIR = 50;

// A root's table of data directories: a text field and 50 directory strings.
struct TDataDirTable {
  char Text[256];
  char* Dir[MAXDATADIR];
};

const char* GetDataDir(int index);
const char* GetSourceDataDir(int index);
const char* FindDataFile(int index, const char* fileName);
FILE* OpenDataFile(const char* fileName, const char* mode, int index);
void BuildDataDirs(const char* targetRoot, const char* sourceRoot);
void InitDataDirs();
void GetInstallRoots(char* target, char* source);
void FreeDataDirs();
void FreeDirTable(TDataDirTable* table);
void ReadPathOverrides();
// Directory + name, for callers that open a data file; empty when the
// directory is not listed or the result does not fit.
bool DataFilePath(int index, const char* fileName, char* out, size_t outSize);

// ---------------------------------------------------------------- unit, gun and ammunition tables

#include "ai/data/CSVRecords.h"

// Indexed by nation: 0 German, 1 US.
AI_API UNITCSV* _UnitCSV[2];
AI_API int32_t _UnitCSVCnt[2];
AI_API GUNCSV* _GunCSV[2];
AI_API int32_t _GunCSVCnt[2];
AI_API AMMOCSV* _AmmoCSV[2];
AI_API int32_t _AmmoCSVCnt[2];
AI_API UNITOPTION* _UnitOption;  // 64 records, indexed by option number
AI_API int32_t _UnitOptionCnt;

AI_API int InitCSV();
AI_API int _InitCSV();
AI_API int ShutDownCSV();
AI_API int _ShutDownCSV();
// Copies the [Options] entries into buffer (room for 48) and returns their count.
AI_API int GetUnitOptions(TStringToIndexEntry* buffer);
AI_API int _GetUnitOptions(TStringToIndexEntry* buffer);

int UnitNameToCSVIndex(const char* name, int nation);
// Opens a file of the UnitData folder (logged when missing).
FILE* OpenUnitDataFile(const char* fileName);
// Copies at most size - 1 characters and always terminates.
void CopyText(char* dest, size_t size, const char* src);
int32_t TextToInt(const char* text);  // decimal, clamped to 32 bits
float TextToFloat(const char* text);
// Narrowing of values computed from file input: out-of-range values give the
// nearest limit, a float that is not a number gives 0.
int32_t ClampToInt32(int64_t value);
int32_t FloatToInt(double value);  // truncated toward zero

// ---------------------------------------------------------------- shared records and the AI life cycle

#include "ai/core/AIRecords.h"

AI_API int InitAI(const char* scenario, const char* languageBase, const char* renderer, int selfTest);
AI_API int _InitAI(const char* scenario, const char* languageBase, const char* renderer, int selfTest);
AI_API int MainLoopAI(int unused);
AI_API int _MainLoopAI(int unused);
AI_API int ShutDownAI();
AI_API int _ShutDownAI();
// Compares the caller's record sizes with the library's; ends the process on a mismatch.
AI_API int ValidateStructSize(const int* sizes);
AI_API int _ValidateStructSize(const int* sizes);
// Fills table (9 formations of 16 floats) from a formation file of data directory 0.
AI_API void LoadFormationPos(const char* fileName, float* table);

// ---------------------------------------------------------------- number tables (HitTable.CSV, AmmoInit.CSV)

AI_API CSVTABLE _ObjectAttribute;
extern CSVTABLE HitTab, SpotTab, SpotModifierTab, HitModifierTab, HitModifierAmmoTab,
    InfantryFireTab, ShotDelayModifierTab, TargetValueTab, DamageTimeTab;
extern CSVTABLE AmmoInitTab[3];  // row = experience level, columns 1..6 = ammunition kinds 0..5

// Reads one section of a UnitData file; rows are placed by their label in
// indexSection of StrToInd.CSV, or in file order when it is null.
void LoadTable16x16CSV(const char* fileName, CSVTABLE* table, const char* section,
                       const char* indexSection);
// A value by row and column key: interpolated, or the column at or above the
// key (roundUp), or the column at or below it.
double LookupCSVTableValue(const CSVTABLE* table, int row, int key, int interpolate, int roundUp);
void LoadDamageTimeTab();
void LoadHitTableCSV();  // the nine HitTable.CSV sections and the damage times
void LoadAmmoInitCSV();

// ---------------------------------------------------------------- script vocabulary and value conversions

// One word of a vocabulary table. 20 bytes.
struct TNameValue {
  char Name[16];
  int32_t Value;
};
static_assert(sizeof(TNameValue) == 20);

// Vocabulary table codes.
constexpr int WORDS_COMMAND = 0x40000;
constexpr int WORDS_EVENT = 0x40001;
constexpr int WORDS_PARMGROUP = 0x40002;
constexpr int WORDS_MISC = 0x40003;
constexpr int WORDS_GOALPRIORITY = 0x40004;
constexpr int WORDS_GOALKIND = 0x40005;
constexpr int WORDS_UNITLIST = 0x40006;
constexpr int WORDS_WEATHER = 0x40007;
constexpr int WORDS_CLOUDS = 0x40008;

// Parameter groups: how a parameter text turns into a value.
constexpr int32_t PARM_MISC = 0x60000;
constexpr int32_t PARM_PATH = 0x60001;
constexpr int32_t PARM_AREA = 0x60002;
constexpr int32_t PARM_CG = 0x60003;
constexpr int32_t PARM_TIME = 0x60004;
constexpr int32_t PARM_SCRIPTNAME = 0x60005;
constexpr int32_t PARM_MISSIONGOAL = 0x60006;
constexpr int32_t PARM_UNITLIST = 0x60007;
constexpr int32_t PARM_ENGT = 0x60008;
constexpr int32_t PARM_ARTILLERY = 0x60009;

constexpr int32_t GOAL_HOLD = 0x90005;

// What the scenario loader is reading, for the look-up failures' log entries.
extern char ScnContextText[256];

void GetNameTable(int tableCode, int* count, const TNameValue** entries);
int32_t NameToValue(int tableCode, const char* text);    // -1 (logged) when not found
int32_t StringToIndex(const char* text, int32_t groupCode);
int32_t MissionGoalToIndex(const char* text);            // -1 (logged) when none
int32_t TimeStringToInt(const char* text);               // ms; bit 31 marks a "*" time
AI_API int ScriptRowToString(int row, char* buffer);     // buffer of 256 bytes
AI_API int _ScriptRowToString(int row, char* buffer);
AI_API int ScriptEventToString(int script, char* buffer);
AI_API int _ScriptEventToString(int script, char* buffer);
AI_API int32_t TimeToMyTime(int32_t hours, int32_t minutes, int32_t seconds);
AI_API void MyTimeToTime(int32_t ms, int32_t* hours, int32_t* minutes, int32_t* seconds,
                         int32_t* milliseconds);
AI_API int32_t _TimeToMyTime(int32_t hours, int32_t minutes, int32_t seconds);
AI_API void _MyTimeToTime(int32_t ms, int32_t* hours, int32_t* minutes, int32_t* seconds,
                          int32_t* milliseconds);

// ---------------------------------------------------------------- scenario loader and global settings

// Chunk kinds of the scenario file.
constexpr int CHUNK_EOF = 0x10000;
constexpr int CHUNK_UNKNOWN = 0x10001;  // also a chunk cut off by the end of the file
constexpr int CHUNK_COMBATGROUP = 0x10002;
constexpr int CHUNK_UNIT = 0x10003;
constexpr int CHUNK_NODE = 0x10004;
constexpr int CHUNK_AREA = 0x10005;
constexpr int CHUNK_PATHNODE = 0x10006;
constexpr int CHUNK_PATH = 0x10007;
constexpr int CHUNK_PREDEFPOS = 0x10008;
constexpr int CHUNK_COMBATSCRIPT = 0x10009;
constexpr int CHUNK_SCRIPTROW = 0x1000A;
constexpr int CHUNK_GLOBALSETTINGS = 0x1000B;
constexpr int CHUNK_ARTAIRSTRIKES = 0x1000C;
constexpr int CHUNK_USERDEFGROUP = 0x1000D;
constexpr int CHUNK_BEHAVIOURSET = 0x1000E;

// A user-defined unit group: Member[id] = unit index of scenario ID id, 0xFF none. 68 bytes.
struct TUserDefGroup {
  int32_t Count;
  uint8_t Member[64];
};
static_assert(sizeof(TUserDefGroup) == 68);
constexpr int MAXUSERDEFGROUP = 4;

extern TUserDefGroup UserDefGroup[MAXUSERDEFGROUP];
extern int32_t GlobalScriptGroup;  // platoon named "Global Script", -1 none
extern int32_t ConvoyGroup;        // platoon named "Convoy", -1 none
extern int32_t UserFlag1, UserFlag2, UserFlag3;  // script flags, cleared by each load
extern int32_t ArtilleryStrikeTotal;             // strikes of both nations

// Loads "<name>.scn" of the Scenario folder for variation 0..2 (A..C), or only
// the global settings for -1. Returns 0 when the name or the file is refused.
AI_API int LoadSCNFile(const char* name, int gameType, int nationality, int variation);
AI_API int _LoadSCNFile(const char* name, int gameType, int nationality, int variation);

int ReadSCNChunk();
const char* GetChunkValue(const char* key);  // text after the first colon of the key's line
int32_t GetChunkInt(const char* key, int32_t def);
int FindPathOfPathNode(int pathNode);
void* DriveSectionBlock(int unit);  // the unit's 3584-byte drive-path block in the arena
int ChunkLoaderPass();
int ChunkLoaderVariation();
void SetChunkLoaderVariation(int variation);
const char* ChunkLoaderScenarioName();

void ParseGlobalSettingsChunk(int variation);
// 0 English, 1 German, 2 French: the install's language (as stored; logged and 0 when missing).
int GetLanguage();
