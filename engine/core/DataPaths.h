// The install's indexed data folders. Two roots, Target (the installed game)
// and Source (a second copy), come from the install key of the registry; each
// builds the same table of 50 folders, and a file is looked for under Target
// first, then under Source. A developer's BR_Velkarnfiles.INI ([0]..[49] Path)
// replaces Target folders; the first lookup of a folder it does not list
// rebuilds both tables from the registry. The engine and the test runner
// build this same source.
#pragma once

#include <cstdio>
#include <string>

constexpr int kDataPathCount = 50;

// The two roots from the registry; the current folder for both when the key
// or one of its values is missing.
void vxInitPaths(std::string* target, std::string* source);
// Roots without one trailing backslash, then both tables rebuilt.
void vxInitPathRecord();
void vxBuildPathRecords(const std::string& targetRoot, const std::string& sourceRoot);
void vxFreePaths();
// Empties Target and fills it from the override file (default
// "BR_Velkarnfiles.INI" beside the program).
void vxReadPathOverrides(const char* iniFile = nullptr);

// Target (or Source) folder n, each lookup initialising the tables when the
// entry is empty. Empty for folders the table leaves out and for n outside 0..49.
std::string vxDataPath(int n);
std::string vxSourcePath(int n);
// Target folder n when Target + name opens for reading, else Source folder n.
std::string vxPickDataPath(int n, const char* fileName);
// Opens Target + name, else Source + name; null when neither opens.
FILE* vxOpenDataFile(const char* fileName, const char* mode, int n);
// The name the override file was read from; empty after a registry build.
const std::string& vxPathRecordName();
