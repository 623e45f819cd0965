// Text helpers shared by every reader of the library: splitting, section
// search, number lists, the index sections of StrToInd.CSV and the bounded
// conversions of texts read from files.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "ai/SarvathAI.h"

constexpr int CSV_LINE_SIZE = 16 * 1024;

struct TStringToIndexTable {
  int32_t Count;
  TStringToIndexEntry Entry[MAXSTRINGTOINDEX];
};
static_assert(sizeof(TStringToIndexTable) == 4 + 48 * 40);

int SplitString(char* text, char** fields, int n, char separator);
int ReadCSVLine(FILE* file, char* buffer, char** fields, int n);
void SearchStringInFile(FILE* file, const char* text, int fromStart);
void CountLinesUntil(FILE* file, const char* text, int* lines, int* characters);
int ParseIntList(const char* text, int32_t* out, int count);
int ParseFloatList(const char* text, float* out, int count);
void LoadStringToIndexCSV(TStringToIndexTable* table, const char* fileName, const char* section);
bool LookupStringToIndex(TStringToIndexTable* table, const char* cell, int32_t* value);
void CheckStringToIndexCSV(const TStringToIndexTable* table);

// Copies at most size - 1 characters and always terminates.
void CopyText(char* dest, size_t size, const char* src);
int32_t TextToInt(const char* text);  // decimal, clamped to 32 bits
float TextToFloat(const char* text);
// Narrowing of values computed from file input: out-of-range values give the
// nearest limit, a float that is not a number gives 0.
int32_t ClampToInt32(int64_t value);
int32_t FloatToInt(double value);  // truncated toward zero
