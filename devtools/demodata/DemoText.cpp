/*
 * Mirrors the regular files under two root folders into an install folder, comparing bytes before
 * it overwrites anything. A sorted set of relative names drives the copy. The list left by the
 * previous run is read before the new one replaces it, since the names in it that the set lacks
 * are the files to delete. If a copy throws, the old list stays as it was, so the next run can
 * still find those files.
 */
#include "devtools/demodata/DemoText.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <system_error>

namespace fs = std::filesystem;

namespace {

constexpr const char* kRoots[] = {"target", "source"};

std::string readAll(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  if (!in) throw fs::filesystem_error("cannot read", p, std::make_error_code(std::errc::io_error));
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void writeAll(const fs::path& p, const std::string& bytes) {
  fs::create_directories(p.parent_path());
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  // Closing flushes the buffer, so the test below also sees an error that shows up only when the
  // last bytes go out.
  out.close();
  if (!out) throw fs::filesystem_error("cannot write", p, std::make_error_code(std::errc::io_error));
}

// Paths relative to the install folder, "target/..." and "source/...".
std::set<std::string> dataFiles(const fs::path& data) {
  std::set<std::string> files;
  for (const char* root : kRoots) {
    if (!fs::exists(data / root)) continue;
    for (const auto& e : fs::recursive_directory_iterator(data / root))
      if (e.is_regular_file()) files.insert(fs::relative(e.path(), data).generic_string());
  }
  return files;
}

std::set<std::string> readList(const fs::path& list) {
  std::set<std::string> files;
  // A missing list reads as empty, so a first install removes nothing.
  std::ifstream in(list);
  for (std::string line; std::getline(in, line);)
    // Only names inside the two roots are ever removed.
    if (!line.empty() && line.find("..") == std::string::npos &&
        std::any_of(std::begin(kRoots), std::end(kRoots),
                    [&](const char* r) { return line.rfind(std::string(r) + "/", 0) == 0; }))
      files.insert(line);
  return files;
}

}  // namespace

fs::path demoTextList(const fs::path& demo) {
  fs::path folder = demo.lexically_normal();
  // A trailing slash leaves no file name: "demo/" becomes "demo", which gives "demo.files" beside
  // the folder and not "demo/.files" inside it.
  if (!folder.has_filename()) folder = folder.parent_path();
  return folder.string() + ".files";
}

DemoTextResult installDemoText(const fs::path& data, const fs::path& demo) {
  DemoTextResult result;
  const std::set<std::string> files = dataFiles(data);
  for (const char* root : kRoots) fs::create_directories(demo / root);
  for (const auto& rel : files) {
    const std::string bytes = readAll(data / rel);
    const fs::path to = demo / rel;
    std::error_code ec;
    // The size test comes first, so the old copy is read only when the sizes match.
    if (!fs::is_regular_file(to, ec) || fs::file_size(to, ec) != bytes.size() || readAll(to) != bytes) {
      writeAll(to, bytes);
      ++result.written;
    }
  }
  result.files = static_cast<int>(files.size());

  const fs::path list = demoTextList(demo);
  for (const auto& rel : readList(list)) {
    std::error_code ec;
    if (!files.count(rel) && fs::remove(demo / rel, ec)) ++result.removed;
  }
  std::string text;
  for (const auto& rel : files) text += rel + "\n";
  writeAll(list, text);
  return result;
}
