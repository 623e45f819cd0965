// The AI library's exported interface, shared with the engine and the editor:
// exported functions and data with the system's own names. Functions with a
// fixed argument list are exported a second time with a leading underscore.
// What the library keeps to itself lives in the headers of its modules.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "ai/core/AIRecords.h"
#include "ai/data/CSVRecords.h"
#include "platform/Platform.h"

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

constexpr int MAXALLOC = 512;  // records behind _Allocs

extern "C" BR_EXPORT TAllocRecord* _Allocs;
extern "C" BR_EXPORT int32_t _MaxAlloc;
extern "C" BR_EXPORT char _MemIDToString[32][32];

extern "C" BR_EXPORT void InitAllocTracer(const char* directory);
extern "C" BR_EXPORT void _InitAllocTracer(const char* directory);
// Logs every traced block still allocated; returns their number (0: all released).
extern "C" BR_EXPORT int ShutDownAllocTracer();
extern "C" BR_EXPORT int _ShutDownAllocTracer();
extern "C" BR_EXPORT void* myMalloc(int size, const char* file, int line, const char* variable,
                                    const char* type, int memoryId);
extern "C" BR_EXPORT void* _myMalloc(int size, const char* file, int line, const char* variable,
                                     const char* type, int memoryId);
extern "C" BR_EXPORT void* myCalloc(int size, const char* file, int line, const char* variable,
                                    const char* type, int memoryId);
extern "C" BR_EXPORT void* _myCalloc(int size, const char* file, int line, const char* variable,
                                     const char* type, int memoryId);
extern "C" BR_EXPORT int myFree(const void* block, const char* file, int line,
                                const char* variable);
extern "C" BR_EXPORT int _myFree(const void* block, const char* file, int line,
                                 const char* variable);
extern "C" BR_EXPORT int _AddToLog(int level, const char* tag, const char* format, ...)
    __attribute__((format(printf, 3, 4)));
extern "C" BR_EXPORT int AddStringToLog(const char* format, ...)
    __attribute__((format(printf, 1, 2)));
// Runs a program and waits for it: 1 when it ran and ended with code 0, else 0
// (logged). The line is split into words; no shell sees it.
extern "C" BR_EXPORT int ExecuteProgram(char* commandLine);
extern "C" BR_EXPORT int _ExecuteProgram(char* commandLine);
// The same with the words given one by one; the child's exit code goes to
// *exitCode (-1 when it could not be started or did not end normally).
extern "C" BR_EXPORT int ExecuteProgramArgs(int argc, const char* const* argv, int* exitCode);
extern "C" BR_EXPORT int myMessageBox(const char* tag, const char* format, ...);
extern "C" BR_EXPORT int _myMessageBox(const char* tag, const char* format, ...);
extern "C" BR_EXPORT int FastTextOut(int x, int y, const char* format, ...);
// fopen with the failure logged.
extern "C" BR_EXPORT FILE* myOpen(const char* name, const char* mode);
extern "C" BR_EXPORT FILE* _myOpen(const char* name, const char* mode);

// ---------------------------------------------------------------- text helpers

extern "C" BR_EXPORT char* TrimString(char* text);
extern "C" BR_EXPORT char* _TrimString(char* text);

// ---------------------------------------------------------------- unit, gun and ammunition tables

constexpr int MAXSTRINGTOINDEX = 48;

// One entry of an index section of StrToInd.CSV. 40 bytes.
struct TStringToIndexEntry {
  char Name[32];  // not terminated when 32 characters long
  int32_t Value;
  uint8_t Used;
  uint8_t Reserved[3];
};
static_assert(sizeof(TStringToIndexEntry) == 40);

// Indexed by nation: 0 German, 1 US.
extern "C" BR_EXPORT UNITCSV* _UnitCSV[2];
extern "C" BR_EXPORT int32_t _UnitCSVCnt[2];
extern "C" BR_EXPORT GUNCSV* _GunCSV[2];
extern "C" BR_EXPORT int32_t _GunCSVCnt[2];
extern "C" BR_EXPORT AMMOCSV* _AmmoCSV[2];
extern "C" BR_EXPORT int32_t _AmmoCSVCnt[2];
extern "C" BR_EXPORT UNITOPTION* _UnitOption;  // 64 records, indexed by option number
extern "C" BR_EXPORT int32_t _UnitOptionCnt;

extern "C" BR_EXPORT int InitCSV();
extern "C" BR_EXPORT int _InitCSV();
extern "C" BR_EXPORT int ShutDownCSV();
extern "C" BR_EXPORT int _ShutDownCSV();
// Copies the [Options] entries into buffer (room for MAXSTRINGTOINDEX) and returns their count.
extern "C" BR_EXPORT int GetUnitOptions(TStringToIndexEntry* buffer);
extern "C" BR_EXPORT int _GetUnitOptions(TStringToIndexEntry* buffer);

// ---------------------------------------------------------------- number tables

extern "C" BR_EXPORT CSVTABLE _ObjectAttribute;

// ---------------------------------------------------------------- the AI life cycle

extern "C" BR_EXPORT int InitAI(const char* scenario, const char* languageBase,
                                const char* renderer, int selfTest);
extern "C" BR_EXPORT int _InitAI(const char* scenario, const char* languageBase,
                                 const char* renderer, int selfTest);
extern "C" BR_EXPORT int MainLoopAI(int unused);
extern "C" BR_EXPORT int _MainLoopAI(int unused);
extern "C" BR_EXPORT int ShutDownAI();
extern "C" BR_EXPORT int _ShutDownAI();
// Compares the caller's record sizes with the library's; ends the process on a mismatch.
extern "C" BR_EXPORT int ValidateStructSize(const int* sizes);
extern "C" BR_EXPORT int _ValidateStructSize(const int* sizes);
// The engine changed or appended a landscape block: its summary follows.
extern "C" BR_EXPORT void _InitBlockTab(int block);
// Fills table (9 formations of 16 floats) from a formation file of data directory 0.
extern "C" BR_EXPORT void LoadFormationPos(const char* fileName, float* table);

// ---------------------------------------------------------------- script texts and times

extern "C" BR_EXPORT int ScriptRowToString(int row, char* buffer);  // buffer of 256 bytes
extern "C" BR_EXPORT int _ScriptRowToString(int row, char* buffer);
extern "C" BR_EXPORT int ScriptEventToString(int script, char* buffer);
extern "C" BR_EXPORT int _ScriptEventToString(int script, char* buffer);
extern "C" BR_EXPORT int32_t TimeToMyTime(int32_t hours, int32_t minutes, int32_t seconds);
extern "C" BR_EXPORT void MyTimeToTime(int32_t ms, int32_t* hours, int32_t* minutes,
                                       int32_t* seconds, int32_t* milliseconds);
extern "C" BR_EXPORT int32_t _TimeToMyTime(int32_t hours, int32_t minutes, int32_t seconds);
extern "C" BR_EXPORT void _MyTimeToTime(int32_t ms, int32_t* hours, int32_t* minutes,
                                        int32_t* seconds, int32_t* milliseconds);

// ---------------------------------------------------------------- the scenario loader

// Loads "<name>.scn" of the Scenario folder for variation 0..2 (A..C), or only
// the global settings for -1. Returns 0 when the name or the file is refused.
extern "C" BR_EXPORT int LoadSCNFile(const char* name, int gameType, int nationality,
                                     int variation);
extern "C" BR_EXPORT int _LoadSCNFile(const char* name, int gameType, int nationality,
                                      int variation);
