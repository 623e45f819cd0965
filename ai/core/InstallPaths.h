// The install roots and their tables of indexed data directories.
#pragma once

#include <cstddef>
#include <cstdio>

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
