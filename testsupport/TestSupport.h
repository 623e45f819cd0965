// What many test programs share: a private scratch folder removed after the
// test, the repository's demo data folder, whole-file read and write, and the
// names a shared library exports.
#pragma once

#include <cstdint>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

namespace testsupport {

// A fresh folder under the temp folder ($TMPDIR, else /tmp), made with
// mkdtemp and removed with everything in it when the object goes. Throws
// std::runtime_error when the folder cannot be made.
class ScratchDir {
 public:
  explicit ScratchDir(const std::string& prefix = "br_test");
  ~ScratchDir();
  ScratchDir(ScratchDir&& other) noexcept;
  ScratchDir& operator=(ScratchDir&& other) noexcept;
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;

  const std::filesystem::path& path() const { return path_; }
  // A path inside the folder, as a string for the C interfaces under test.
  std::string file(const std::string& name) const { return (path_ / name).string(); }

 private:
  void remove() noexcept;
  std::filesystem::path path_;
};

// The repository's data/ folder (text data of the demo install, with the
// target/ and source/ roots).
std::filesystem::path demoDataDir();

// Whole-file helpers, binary: no line-end conversion. A missing file reads
// as empty; writing makes the parent folders and returns false on failure.
std::string readFile(const std::filesystem::path& path);
bool writeFile(const std::filesystem::path& path, const std::string& bytes);
std::vector<uint8_t> readBytes(const std::filesystem::path& path);
bool writeBytes(const std::filesystem::path& path, const std::vector<uint8_t>& bytes);

// The names a 64-bit ELF shared library defines in its dynamic symbol table;
// empty for a file that is not one.
std::set<std::string> dynamicSymbols(const std::filesystem::path& library);

}  // namespace testsupport
