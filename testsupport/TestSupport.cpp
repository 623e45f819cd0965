/*
 * Gives tests scratch folders that delete themselves, whole-file reading and writing, and the list
 * of names a shared library exports. A scratch folder has one owner at a time: moving hands over
 * the path and leaves the source empty, and an empty path means there is nothing to delete. The
 * symbol reader parses the ELF file directly, without loading the library.
 */
#include "testsupport/TestSupport.h"

#include <elf.h>
#include <stdlib.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <system_error>
#include <utility>

#ifndef BR_DATA_DIR
#error "BR_DATA_DIR must name the repository's data folder"
#endif

namespace fs = std::filesystem;

namespace testsupport {

ScratchDir::ScratchDir(const std::string& prefix) {
  std::error_code ec;
  fs::path base = fs::temp_directory_path(ec);
  if (ec) base = "/tmp";
  // mkdtemp needs the six trailing X's and overwrites them in place, so afterwards `pattern` holds
  // the real folder name.
  std::string pattern = (base / (prefix + "XXXXXX")).string();
  if (!::mkdtemp(pattern.data()))
    throw std::runtime_error("cannot make a scratch folder " + pattern + ": " + std::strerror(errno));
  path_ = pattern;
}

ScratchDir::~ScratchDir() { remove(); }

ScratchDir::ScratchDir(ScratchDir&& other) noexcept : path_(std::exchange(other.path_, {})) {}

ScratchDir& ScratchDir::operator=(ScratchDir&& other) noexcept {
  // Without this check a self-move would delete the folder it is meant to keep.
  if (this != &other) {
    remove();
    path_ = std::exchange(other.path_, {});
  }
  return *this;
}

// Runs from the destructor, so errors are swallowed. Each folder gets its permissions while the
// iterator stands on it, before the next step descends into it.
void ScratchDir::remove() noexcept {
  if (path_.empty()) return;
  std::error_code ignored;
  // A test may leave read-only folders behind; give them back first.
  for (fs::recursive_directory_iterator it(path_, ignored), end; !ignored && it != end; it.increment(ignored))
    if (it->is_directory(ignored)) fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ignored);
  ignored.clear();
  // The walk does not visit the top folder itself, so it is handled separately.
  fs::permissions(path_, fs::perms::owner_all, fs::perm_options::add, ignored);
  fs::remove_all(path_, ignored);
  path_.clear();
}

fs::path demoDataDir() { return fs::path(BR_DATA_DIR); }

// A file that cannot be opened reads as empty, the same as an empty one.
std::string readFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

bool writeFile(const fs::path& path, const std::string& bytes) {
  std::error_code ec;
  if (path.has_parent_path()) fs::create_directories(path.parent_path(), ec);
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  // Closing flushes, so a late write error is still seen in the result below.
  out.close();
  return static_cast<bool>(out);
}

std::vector<uint8_t> readBytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

bool writeBytes(const fs::path& path, const std::vector<uint8_t>& bytes) {
  return writeFile(path, std::string(bytes.begin(), bytes.end()));
}

std::set<std::string> dynamicSymbols(const std::filesystem::path& library) {
  std::ifstream in(library, std::ios::binary | std::ios::ate);
  // Opened at the end, so the position is the file size. An unreadable file gives an empty image
  // and so an empty set.
  std::vector<char> image(in ? size_t(in.tellg()) : 0);
  in.seekg(0);
  in.read(image.data(), std::streamsize(image.size()));
  std::set<std::string> names;
  if (image.size() < sizeof(Elf64_Ehdr)) return names;
  Elf64_Ehdr eh;
  std::memcpy(&eh, image.data(), sizeof eh);
  if (std::memcmp(eh.e_ident, ELFMAG, SELFMAG) != 0 || eh.e_ident[EI_CLASS] != ELFCLASS64) return names;
  auto section = [&](size_t i) {
    // A header beyond the file's end stays zeroed, so its type matches nothing and its size is 0.
    Elf64_Shdr sh{};
    const size_t at = eh.e_shoff + i * sizeof(Elf64_Shdr);
    if (at + sizeof sh <= image.size()) std::memcpy(&sh, image.data() + at, sizeof sh);
    return sh;
  };
  for (size_t i = 0; i < eh.e_shnum; ++i) {
    const Elf64_Shdr sym = section(i);
    if (sym.sh_type != SHT_DYNSYM) continue;
    // For a symbol table, sh_link is the index of the section holding its names.
    const Elf64_Shdr str = section(sym.sh_link);
    for (size_t off = sym.sh_offset; off + sizeof(Elf64_Sym) <= sym.sh_offset + sym.sh_size; off += sizeof(Elf64_Sym)) {
      Elf64_Sym s;
      std::memcpy(&s, image.data() + off, sizeof s);
      // Undefined symbols are those the library imports, so they are left out.
      if (s.st_shndx == SHN_UNDEF || s.st_name >= str.sh_size) continue;
      const char* name = image.data() + str.sh_offset + s.st_name;
      names.insert(std::string(name, strnlen(name, str.sh_size - s.st_name)));
    }
  }
  return names;
}

}  // namespace testsupport
