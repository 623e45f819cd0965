// What the path resolver keeps between calls, shared with the INI reader: a
// parsed INI file stays valid while the copy of the file it was parsed from is
// kept, that is while a watch on the file reports no change.
#pragma once

#include <cstdio>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "Export.h"

namespace plat {

struct IniFileLines {
  std::vector<std::string> lines;
  // Lower-cased section, then lower-cased key: the line of the key. The first
  // section of a name and its first key of a name count, as a scan finds them.
  std::unordered_map<std::string, std::unordered_map<std::string, int>> keyLines;
};
using IniLines = std::shared_ptr<const IniFileLines>;

std::string absolutePath(const std::string& path);
// The program wrote this file: forget its folder listing and parsed lines.
void notePathWritten(const std::string& absolute);
// Forgets every listing and parsed file.
BR_EXPORT void forgetPathCache();

// While one lives on a thread, the reports of changes are taken in at its
// first lookup only: for the lookups of one step, such as finding a data file
// and opening it, made a moment apart. A name the listings lack takes the
// reports in again before it is given up, so a file made meanwhile is found.
class BR_EXPORT LookupBatch {
 public:
  LookupBatch();
  ~LookupBatch();
  LookupBatch(const LookupBatch&) = delete;
  LookupBatch& operator=(const LookupBatch&) = delete;
};

// ---------------------------------------------------------------- file copies
// The bytes of a file read for the program's tables, kept while a watch on the
// file reports no change: a table read many times in a load is read once.
class BR_EXPORT FileCopy {
 public:
  explicit FileCopy(std::string bytes);
  const std::string& bytes() const { return bytes_; }
  bool hasZeroByte() const { return hasZero_; }
  // The bytes lower-cased byte by byte as tolower does, made at first use.
  const std::string& folded() const;

 private:
  std::string bytes_;
  bool hasZero_;
  mutable std::string folded_;
  mutable bool foldedMade_ = false;
  mutable std::mutex foldMutex_;
};
using FileCopyPtr = std::shared_ptr<const FileCopy>;

// Files above this size are read from the disk each time.
constexpr size_t kMaxFileCopy = 4u << 20;

// The copy of an existing file (a path just resolved), read now when none is kept.
// Null when the file cannot be read or is too big to keep.
BR_EXPORT FileCopyPtr fileCopy(const std::string& resolved);
// A read-only stream over a copy, as fopen would give one for reading.
BR_EXPORT FILE* openFileCopy(FileCopyPtr copy);
// The copy a stream of openFileCopy reads; null for any other stream.
BR_EXPORT FileCopyPtr streamFileCopy(FILE* stream);
// Whether every part of a system path names an existing entry, as far as the
// kept folder listings tell (they follow every change of a watched folder).
BR_EXPORT bool pathListed(const std::string& systemPath, std::string* resolved);
// A copy is kept for this resolved path (so the file was readable when last looked at).
BR_EXPORT bool fileCopyKept(const std::string& resolved);

// Null when the file was not parsed since its last change. Like the file
// copies, it answers from the changes taken in by the last path resolution:
// the caller resolves the path first.
IniLines cachedIniLines(const std::string& absolute);
// Kept while the copy they were parsed from is kept (while nothing changed
// the file); otherwise nothing would drop them.
void keepIniLines(const std::string& absolute, IniLines lines, const FileCopyPtr& from);

}  // namespace plat
