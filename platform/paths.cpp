// System paths on a case-sensitive file system: "\" separates, and existing
// entries are matched without regard to case.
#include "Platform.h"

#include <dirent.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>

namespace plat {

namespace {

bool exists(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0;
}

// The entry of `dir` whose name equals `name` ignoring case, or `name` itself.
std::string matchEntry(const std::string& dir, const std::string& name) {
  const std::string prefix = dir.empty() ? std::string(".") : dir;
  if (exists(prefix + "/" + name)) return name;
  DIR* d = ::opendir(prefix.c_str());
  if (!d) return name;
  std::string found = name;
  while (dirent* e = ::readdir(d)) {
    if (::strcasecmp(e->d_name, name.c_str()) == 0) {
      found = e->d_name;
      break;
    }
  }
  ::closedir(d);
  return found;
}

}  // namespace

const std::string& programDir() {
  static const std::string dir = [] {
    char buf[PATH_MAX];
    ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (n <= 0) return std::string("./");
    std::string exe(buf, static_cast<size_t>(n));
    return exe.substr(0, exe.rfind('/') + 1);
  }();
  return dir;
}

std::string resolvePath(const std::string& systemPath) {
  std::string p = systemPath;
  for (char& c : p)
    if (c == '\\') c = '/';
  // A path that exists as written needs no matching.
  if (!p.empty() && p.find("//") == std::string::npos && exists(p)) return p;
  const bool absolute = !p.empty() && p.front() == '/';
  const bool trailingSlash = !p.empty() && p.back() == '/';

  std::string built = absolute ? "/" : "";  // always ends in '/' or is empty
  bool matching = true;  // stop matching once a component does not exist
  size_t pos = 0;
  while (pos < p.size()) {
    size_t next = p.find('/', pos);
    if (next == std::string::npos) next = p.size();
    std::string part = p.substr(pos, next - pos);
    pos = next + 1;
    if (part.empty()) continue;
    if (matching && part != "." && part != "..") {
      part = matchEntry(built.empty() ? "." : built, part);
      matching = exists(built + part);
    }
    built += part + "/";
  }
  if (built.size() > 1 && !trailingSlash) built.pop_back();
  return built;
}

std::string resolveInProgramDir(const std::string& systemPath) {
  if (systemPath.find_first_of("/\\") == std::string::npos)
    return resolvePath(programDir() + systemPath);
  return resolvePath(systemPath);
}

bool fileExists(const std::string& systemPath) { return exists(resolvePath(systemPath)); }

}  // namespace plat
