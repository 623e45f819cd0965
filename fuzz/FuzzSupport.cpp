/*
 * Gives the fuzz targets their input splitting, scratch folder, registry file and failure report,
 * and tracks open streams for them. The wrapped fopen and fclose keep one process-wide list in
 * opening order. A caller takes openFileMark before a parser runs; when the exit hook's
 * ProcessExit has unwound the parser, closeFilesOpenedSince closes what lies past that mark.
 * useRegistry writes into the same single Scratch that the targets use.
 */
#include "FuzzSupport.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/Platform.h"

namespace fs = std::filesystem;

// The targets are linked with --wrap=fopen,--wrap=fclose: a parser that ends
// the process with a file open would leave it open inside a target.
extern "C" FILE* __real_fopen(const char* path, const char* mode);
extern "C" int __real_fclose(FILE* file);

namespace {
std::vector<FILE*>& openFiles() {
  static auto* files = new std::vector<FILE*>;  // outlives every static user
  return *files;
}
}  // namespace

// Visible: a library of the link that calls fclose itself makes the linker
// look for the wrapper by name.
extern "C" __attribute__((visibility("default"))) FILE* __wrap_fopen(const char* path, const char* mode) {
  FILE* f = __real_fopen(path, mode);
  if (f) openFiles().push_back(f);
  return f;
}

extern "C" __attribute__((visibility("default"))) int __wrap_fclose(FILE* file) {
  auto& files = openFiles();
  // The search runs from the newest entry, and next(it).base() turns the reverse iterator into a
  // forward one for the same element. The entry goes before the real close, since a later fopen
  // may return the same address. A stream not in the list is simply closed.
  if (auto it = std::find(files.rbegin(), files.rend(), file); it != files.rend())
    files.erase(std::next(it).base());
  return __real_fclose(file);
}

namespace fuzz {

std::vector<std::string> splitParts(const uint8_t* data, size_t size, size_t wanted) {
  std::vector<std::string> parts;
  const std::string_view all(reinterpret_cast<const char*>(data), size);
  size_t from = 0;
  // Stops one short of wanted, so the last part takes the whole rest, further separators included:
  // with wanted 2, three joined files give the first, then the second and third still joined.
  while (parts.size() + 1 < wanted) {
    const size_t at = all.find(kPartSeparator, from);
    if (at == std::string_view::npos) break;
    parts.emplace_back(all.substr(from, at - from));
    from = at + kPartSeparator.size();
  }
  if (from <= all.size()) parts.emplace_back(all.substr(from));
  parts.resize(wanted);
  return parts;
}

Scratch::Scratch() {
  const fs::path base = fs::is_directory("/dev/shm") ? fs::path("/dev/shm") : fs::temp_directory_path();
  std::string pattern = (base / "brfuzz-XXXXXX").string();
  // mkdtemp replaces the X's in place, so pattern holds the real folder name from here on.
  if (!::mkdtemp(pattern.data())) fail("cannot make a scratch folder", pattern);
  root_ = pattern;
}

Scratch::~Scratch() {
  std::error_code ignored;
  fs::remove_all(root_, ignored);
}

Scratch& Scratch::get() {
  static Scratch scratch;
  return scratch;
}

void Scratch::write(const std::string& relative, std::string_view bytes) const {
  const fs::path p = path(relative);
  fs::create_directories(p.parent_path());
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  // The flush brings out errors of buffered bytes; a failed open is caught here too, as the stream
  // is already in a failed state.
  if (!out.flush()) fail("cannot write a scratch file", p.string());
}

std::string Scratch::read(const std::string& relative) const {
  // A file that can't be opened reads as an empty string, the same as an empty file.
  std::ifstream in(path(relative), std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

void Scratch::remove(const std::string& relative) const {
  std::error_code ignored;
  fs::remove(path(relative), ignored);
}

void Scratch::clear() const {
  std::error_code ignored;
  for (const auto& e : fs::directory_iterator(root_, ignored)) fs::remove_all(e.path(), ignored);
}

void installExitHook() {
  plat::setExitHook([](int code) { throw ProcessExit{code}; });
  plat::setMessageBoxHandler([](const char*, const char*) { return 1; });
}

size_t openFileMark() { return openFiles().size(); }

void closeFilesOpenedSince(size_t mark) {
  // Goes through the wrapper because that also drops the entry from the list; with __real_fclose
  // the size would never fall and the loop would not end.
  auto& files = openFiles();
  while (files.size() > mark) __wrap_fclose(files.back());
}

void useRegistry(const std::string& target, const std::string& source, const std::string& language) {
  // Lies directly under the scratch root, so Scratch::clear deletes it and useRegistry must be
  // called again afterwards.
  const std::string file = Scratch::get().path("registry.ini");
  std::string text = "[" + std::string(plat::kInstallKey) + "]\r\n";
  if (!target.empty()) text += "Target=" + target + "\r\n";
  if (!source.empty()) text += "Source=" + source + "\r\n";
  text += "Language=" + language + "\r\n";
  std::ofstream(file, std::ios::binary | std::ios::trunc) << text;
  ::setenv("BRANNOCH_REGISTRY", file.c_str(), 1);
}

void fail(const char* what, const std::string& detail) {
  std::fprintf(stderr, "FUZZ FINDING: %s%s%s\n", what, detail.empty() ? "" : ": ", detail.c_str());
  std::fflush(stderr);
  std::abort();
}

}  // namespace fuzz
