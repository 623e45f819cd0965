// The patch-data installers: fixdata copies the files under patchdata/ beside
// it into the installed game; its language variants fixdataE, fixdataG and
// fixdataF (the same program under another name) copy those under
// patchdata-E/, patchdata-G/ or patchdata-F/.
//   fixdata /auto <target folder>
// Every entry is checked before anything is written; an entry that would land
// outside the target refuses the whole patch. Each file is written under a
// temporary name and renamed, so a file is either the old or the new one.
// Exit codes: 0 done, 1 usage, 2 no patch data or no target, 3 a refused
// entry, 4 a file that could not be written.
#include <strings.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>
#include <vector>

#include "platform/Platform.h"

namespace fs = std::filesystem;

namespace {

constexpr int kDone = 0, kUsage = 1, kNoData = 2, kRefused = 3, kWriteFailed = 4;
constexpr const char* kTempSuffix = ".fixdata-new";

std::string g_name = "fixdata";

int fail(int code, const std::string& message) {
  std::fprintf(stderr, "%s: %s\n", g_name.c_str(), message.c_str());
  return code;
}

// The program's own name, without a Windows ".exe".
std::string ownName() {
  std::error_code ec;
  std::string name = fs::read_symlink("/proc/self/exe", ec).filename().string();
  if (ec || name.empty()) return "fixdata";
  if (name.size() > 4 && strcasecmp(name.c_str() + name.size() - 4, ".exe") == 0) name.resize(name.size() - 4);
  return name;
}

// "fixdata" installs patchdata/, "fixdataG" patchdata-G/ and so on.
std::string patchFolderFor(const std::string& name) {
  const std::string variant = name.size() > 7 ? name.substr(7) : "";
  if (variant.empty()) return "patchdata";
  std::string upper = variant;
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return "patchdata-" + upper;
}

// A patch entry's path inside the target, in parts. "\" separates as "/" does,
// since patch data may come from a Windows machine. False for an entry that
// could leave the target: an absolute path, a drive, or "..".
bool targetParts(const std::string& relative, std::vector<std::string>* parts) {
  if (relative.empty() || relative[0] == '/' || relative[0] == '\\') return false;
  std::string part;
  auto flush = [&]() {
    if (part == "..") return false;
    if (!part.empty() && part != ".") parts->push_back(part);
    part.clear();
    return true;
  };
  for (char c : relative) {
    if (c == ':') return false;  // "C:..." names a drive
    if (c == '/' || c == '\\') {
      if (!flush()) return false;
    } else {
      part += c;
    }
  }
  return flush() && !parts->empty();
}

struct PatchFile {
  fs::path source;
  std::vector<std::string> parts;
};

// Every file of the patch folder, or the refused entries with the reason.
bool planPatch(const fs::path& folder, std::vector<PatchFile>* files, std::vector<std::string>* refused) {
  const std::string outside = ": it would not stay inside the target";
  std::error_code ec;
  for (auto it = fs::recursive_directory_iterator(folder, ec); !ec && it != fs::recursive_directory_iterator();
       it.increment(ec)) {
    const std::string relative = it->path().lexically_relative(folder).generic_string();
    if (it->is_symlink(ec)) {
      refused->push_back("\"" + relative + "\": a link, not a plain file");
      continue;
    }
    std::vector<std::string> parts;
    if (!targetParts(relative, &parts)) {
      // A folder that would climb out is refused with everything in it.
      refused->push_back("\"" + relative + "\"" + outside);
      if (it->is_directory(ec)) it.disable_recursion_pending();
      continue;
    }
    if (it->is_directory(ec)) continue;
    if (!it->is_regular_file(ec))
      refused->push_back("\"" + relative + "\": not a plain file");
    else
      files->push_back({it->path(), std::move(parts)});
  }
  if (ec) {
    refused->push_back(folder.string() + ": " + ec.message());
    return false;
  }
  return refused->empty();
}

// The destination, matching existing folders and files without regard to case.
std::string destinationOf(const std::string& target, const std::vector<std::string>& parts) {
  std::string system = target;
  for (const auto& p : parts) system += "/" + p;
  return plat::resolvePath(system);
}

bool copyFile(const fs::path& source, const std::string& dest, std::string* error) {
  std::error_code ec;
  fs::create_directories(fs::path(dest).parent_path(), ec);
  if (ec) return *error = dest + ": " + ec.message(), false;
  const std::string temp = dest + kTempSuffix;
  {
    std::ifstream in(source, std::ios::binary);
    std::ofstream out(temp, std::ios::binary | std::ios::trunc);
    if (!in) return *error = source.string() + ": cannot be read", false;
    if (!out) return *error = temp + ": " + std::strerror(errno), false;
    out << in.rdbuf();
    out.flush();
    if (!out || in.bad()) {
      out.close();
      fs::remove(temp, ec);
      return *error = temp + ": write failed", false;
    }
  }
  fs::rename(temp, dest, ec);
  if (ec) {
    std::error_code ignored;
    fs::remove(temp, ignored);
    return *error = dest + ": " + ec.message(), false;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  g_name = ownName();
  if (argc != 3 || strcasecmp(argv[1], "/auto") != 0 || !*argv[2])
    return fail(kUsage, "usage: " + g_name + " /auto <target folder>");

  const std::string target = plat::resolvePath(argv[2]);
  std::error_code ec;
  if (!fs::is_directory(target, ec)) return fail(kNoData, "no target folder " + target);
  const fs::path folder = plat::resolvePath(plat::programDir() + patchFolderFor(g_name));
  if (!fs::is_directory(folder, ec)) return fail(kNoData, "no patch data in " + folder.string());

  std::vector<PatchFile> files;
  std::vector<std::string> refused;
  if (!planPatch(folder, &files, &refused)) {
    for (const auto& r : refused) fail(kRefused, "refused patch entry " + r);
    return fail(kRefused, "nothing installed");
  }
  for (const auto& f : files) {
    std::string error;
    if (!copyFile(f.source, destinationOf(target, f.parts), &error)) return fail(kWriteFailed, error);
  }
  std::printf("%s: %zu file(s) installed into %s\n", g_name.c_str(), files.size(), target.c_str());
  return kDone;
}
