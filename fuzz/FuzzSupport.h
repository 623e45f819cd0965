// What every fuzz target shares: a scratch folder on a memory file system,
// inputs that carry several files, the process-exit hook and the files a
// refused parser left open.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);
extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv);

namespace fuzz {

// Separates the files of one input. Seeds are made by joining files with it.
inline constexpr std::string_view kPartSeparator = "\n#--file--#\n";

// The input cut at every separator; missing parts are empty.
std::vector<std::string> splitParts(const uint8_t* data, size_t size, size_t wanted);

// A private folder under /dev/shm (or the temporary folder when there is
// none), removed when the process ends. Each target makes one at start-up.
class Scratch {
 public:
  static Scratch& get();
  const std::string& root() const { return root_; }
  std::string path(const std::string& relative) const { return root_ + "/" + relative; }
  // Writes a file (making its folders); empties the folder tree first when asked.
  void write(const std::string& relative, std::string_view bytes) const;
  std::string read(const std::string& relative) const;
  void remove(const std::string& relative) const;
  void clear() const;  // removes everything below the root

 private:
  Scratch();
  ~Scratch();
  std::string root_;
};

// The system ends the process on some bad files; inside a target that
// becomes an exception, a clean refusal of the input.
struct ProcessExit {
  int code;
};
void installExitHook();   // and silences message boxes
// Runs a parser; true when it ended the process. Files it left open then
// are closed, as the end of the process would have closed them.
template <class F>
bool runGuarded(F&& parser);
void closeFilesOpenedSince(size_t mark);
size_t openFileMark();

// Writes the install registry file and points the platform at it.
void useRegistry(const std::string& target, const std::string& source, const std::string& language);

// A fault the target itself found: prints and aborts, so that libFuzzer and
// the replay both report it.
[[noreturn]] void fail(const char* what, const std::string& detail = {});

// Reads the bytes after the parts as a stream of small numbers.
class Bytes {
 public:
  Bytes(const uint8_t* data, size_t size) : data_(data), size_(size) {}
  bool empty() const { return at_ >= size_; }
  uint8_t next() { return at_ < size_ ? data_[at_++] : 0; }
  uint32_t next32() {
    uint32_t v = 0;
    for (int i = 0; i < 4; ++i) v |= uint32_t{next()} << (8 * i);
    return v;
  }

 private:
  const uint8_t* data_;
  size_t size_;
  size_t at_ = 0;
};

template <class F>
bool runGuarded(F&& parser) {
  const size_t mark = openFileMark();
  try {
    parser();
  } catch (const ProcessExit&) {
    closeFilesOpenedSince(mark);
    return true;
  }
  return false;
}

}  // namespace fuzz
