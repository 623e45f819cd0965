// System paths on a case-sensitive file system: "\" separates, and existing
// entries are matched without regard to case.
//
// Each folder is listed once and its listing kept; a change notification on
// the folder (an entry made, removed or renamed, by this program or another)
// drops the listing and the INI files parsed from it, so a file added after
// the first lookup is still found. Folders that cannot be watched are listed
// afresh at every lookup.
#include "Platform.h"
#include "PathCache.h"

#include <dirent.h>
#include <pthread.h>
#include <strings.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <climits>
#include <mutex>
#include <unordered_map>

namespace plat {

namespace {

bool exists(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0;
}

std::string folded(const std::string& name) {
  std::string out = name;
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

struct Listing {
  std::unordered_map<std::string, std::string> exact;   // name -> name
  std::unordered_map<std::string, std::string> folded;  // lower case -> first entry in directory order
};

constexpr uint32_t kEntryEvents = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO;
constexpr uint32_t kContentEvents = IN_MODIFY | IN_CLOSE_WRITE | IN_ATTRIB;
constexpr uint32_t kSelfEvents = IN_DELETE_SELF | IN_MOVE_SELF;

class FolderCache {
 public:
  // The entry of folder `dir` (absolute, no trailing '/' except the root)
  // matching `name`: the exact name first, then the first entry equal to it
  // ignoring case. Empty when there is none or the folder cannot be read.
  std::string match(const std::string& dir, const std::string& name) {
    std::lock_guard<std::mutex> lock(mutex_);
    const Listing* listing = listingLocked(dir);
    Listing scratch;
    if (!listing) {
      if (!readFolder(dir, &scratch)) return {};
      listing = &scratch;
    }
    if (auto it = listing->exact.find(name); it != listing->exact.end()) return it->second;
    if (auto it = listing->folded.find(folded(name)); it != listing->folded.end()) return it->second;
    return {};
  }

  // Takes in the changes reported since the last call.
  void drain() {
    std::lock_guard<std::mutex> lock(mutex_);
    drainLocked();
  }

  // Parsed INI lines of an absolute file path, while its folder is watched.
  IniLines cachedLines(const std::string& path) {
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = files_.find(path);
    return it == files_.end() ? nullptr : it->second;
  }

  void keepLines(const std::string& path, IniLines lines) {
    std::lock_guard<std::mutex> lock(mutex_);
    const size_t slash = path.rfind('/');
    const std::string dir = slash == 0 ? "/" : path.substr(0, slash);
    auto folder = folders_.find(dir);
    if (folder == folders_.end() || folder->second.watch < 0) return;  // no one would tell us of a change
    files_[path] = std::move(lines);
  }

  void forget(const std::string& path) {
    std::lock_guard<std::mutex> lock(mutex_);
    files_.erase(path);
    const size_t slash = path.rfind('/');
    if (slash != std::string::npos) dropFolderLocked(slash == 0 ? "/" : path.substr(0, slash));
  }

  // A forked child shares the parent's notification queue: reading it would
  // take the parent's reports. The child drops its copy and starts afresh,
  // leaving the parent's watches alone.
  void beforeFork() { mutex_.lock(); }
  void afterForkInParent() { mutex_.unlock(); }
  void afterForkInChild() {
    if (notify_ >= 0) ::close(notify_);
    notify_ = -2;
    folders_.clear();
    byWatch_.clear();
    files_.clear();
    mutex_.unlock();
  }

  void clear() {
    std::lock_guard<std::mutex> lock(mutex_);
    while (!folders_.empty()) dropFolderLocked(folders_.begin()->first);
    files_.clear();
  }

 private:
  struct Folder {
    Listing listing;
    int watch = -1;
  };

  static bool readFolder(const std::string& dir, Listing* out) {
    DIR* d = ::opendir(dir.c_str());
    if (!d) return false;
    while (dirent* e = ::readdir(d)) {
      const std::string name = e->d_name;
      if (name == "." || name == "..") continue;
      out->exact.emplace(name, name);
      out->folded.emplace(folded(name), name);  // keeps the first in directory order
    }
    ::closedir(d);
    return true;
  }

  int notifier() {
    if (notify_ == -2) notify_ = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    return notify_;
  }

  const Listing* listingLocked(const std::string& dir) {
    if (auto it = folders_.find(dir); it != folders_.end()) return &it->second.listing;
    const int fd = notifier();
    if (fd < 0) return nullptr;
    // Watch first, then list: a change in between is reported and drops the listing.
    const int watch = ::inotify_add_watch(fd, dir.c_str(), kEntryEvents | kContentEvents | kSelfEvents | IN_ONLYDIR);
    if (watch < 0) return nullptr;
    Folder folder;
    folder.watch = watch;
    if (!readFolder(dir, &folder.listing)) {
      ::inotify_rm_watch(fd, watch);
      return nullptr;
    }
    // One folder seen under two spellings shares a watch; the newer key wins it.
    if (auto old = byWatch_.find(watch); old != byWatch_.end()) folders_.erase(old->second);
    byWatch_[watch] = dir;
    return &folders_.emplace(dir, std::move(folder)).first->second.listing;
  }

  void dropFolderLocked(const std::string& dir) {
    auto it = folders_.find(dir);
    if (it == folders_.end()) return;
    if (it->second.watch >= 0) {
      byWatch_.erase(it->second.watch);
      ::inotify_rm_watch(notify_, it->second.watch);
    }
    folders_.erase(it);
  }

  // Drops the folder, what was cached below it and the INI files in it.
  void dropTreeLocked(const std::string& dir) {
    const std::string below = dir == "/" ? dir : dir + "/";
    std::vector<std::string> doomed;
    for (const auto& [key, folder] : folders_)
      if (key == dir || key.compare(0, below.size(), below) == 0) doomed.push_back(key);
    for (const auto& key : doomed) dropFolderLocked(key);
    std::erase_if(files_, [&](const auto& f) { return f.first.compare(0, below.size(), below) == 0; });
  }

  void drainLocked() {
    if (notify_ < 0) return;
    alignas(inotify_event) char buffer[8192];
    for (;;) {
      const ssize_t n = ::read(notify_, buffer, sizeof buffer);
      if (n <= 0) {
        if (n < 0 && errno == EINTR) continue;
        return;
      }
      for (ssize_t at = 0; at < n;) {
        const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
        at += ssize_t(sizeof(inotify_event) + event->len);
        if (event->mask & IN_Q_OVERFLOW) {
          while (!folders_.empty()) dropFolderLocked(folders_.begin()->first);
          files_.clear();
          continue;
        }
        auto owner = byWatch_.find(event->wd);
        if (owner == byWatch_.end()) continue;
        const std::string dir = owner->second;
        const std::string name = event->len ? std::string(event->name) : std::string();
        const std::string path = (dir == "/" ? dir : dir + "/") + name;
        if (event->mask & (kEntryEvents | kSelfEvents | IN_IGNORED)) {
          dropTreeLocked(name.empty() ? dir : path);
          dropTreeLocked(dir);
        } else if (!name.empty()) {
          files_.erase(path);  // a file's contents changed: its listing entry stands
        }
      }
    }
  }

  std::mutex mutex_;
  int notify_ = -2;  // -2: not made yet, -1: not available
  std::unordered_map<std::string, Folder> folders_;
  std::unordered_map<int, std::string> byWatch_;
  std::unordered_map<std::string, IniLines> files_;
};

FolderCache& cache() {
  static FolderCache* c = [] {
    auto* made = new FolderCache;  // never destroyed: used from exit handlers
    ::pthread_atfork([] { cache().beforeFork(); }, [] { cache().afterForkInParent(); },
                     [] { cache().afterForkInChild(); });
    return made;
  }();
  return *c;
}

std::string currentDir() {
  std::string buf(256, '\0');
  for (;;) {
    if (::getcwd(buf.data(), buf.size())) return std::string(buf.c_str());
    if (errno != ERANGE) return ".";
    buf.resize(buf.size() * 2);
  }
}

// The folder `built` names ("" is the current one, "a/b/" is relative) as an
// absolute key without a trailing '/'.
std::string folderKey(const std::string& built, const std::string& cwd) {
  std::string key = built.empty() || built.front() != '/' ? cwd + "/" + built : built;
  while (key.size() > 1 && key.back() == '/') key.pop_back();
  return key;
}

struct Resolved {
  std::string path;
  bool allFound = true;   // every component was an existing entry
  bool plainOnly = true;  // no "." or ".." component
};

Resolved resolve(const std::string& systemPath) {
  std::string p = systemPath;
  for (char& c : p)
    if (c == '\\') c = '/';
  const bool absolute = !p.empty() && p.front() == '/';
  const bool trailingSlash = !p.empty() && p.back() == '/';

  Resolved r;
  cache().drain();
  std::string cwd;
  if (!absolute) cwd = currentDir();
  std::string built = absolute ? "/" : "";  // always ends in '/' or is empty
  bool matching = true;                     // stop matching once a component does not exist
  size_t pos = 0;
  while (pos < p.size()) {
    size_t next = p.find('/', pos);
    if (next == std::string::npos) next = p.size();
    std::string part = p.substr(pos, next - pos);
    pos = next + 1;
    if (part.empty()) continue;
    if (part == "." || part == "..") {
      r.plainOnly = false;
    } else if (matching) {
      std::string found = cache().match(folderKey(built, cwd), part);
      matching = !found.empty();
      if (matching) part = std::move(found);
    }
    if (!matching) r.allFound = false;
    built += part + "/";
  }
  if (built.size() > 1 && !trailingSlash) built.pop_back();
  r.path = std::move(built);
  return r;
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

std::string resolvePath(const std::string& systemPath) { return resolve(systemPath).path; }

std::string resolveInProgramDir(const std::string& systemPath) {
  if (systemPath.find_first_of("/\\") == std::string::npos)
    return resolvePath(programDir() + systemPath);
  return resolvePath(systemPath);
}

bool fileExists(const std::string& systemPath) {
  const Resolved r = resolve(systemPath);
  if (r.path.empty()) return false;
  if (r.plainOnly) return r.allFound;
  return exists(r.path);
}

// ---------------------------------------------------------------- for the INI reader

std::string absolutePath(const std::string& path) {
  if (!path.empty() && path.front() == '/') return path;
  return currentDir() + "/" + path;
}

IniLines cachedIniLines(const std::string& absolute) { return cache().cachedLines(absolute); }

void keepIniLines(const std::string& absolute, IniLines lines) { cache().keepLines(absolute, std::move(lines)); }

void notePathWritten(const std::string& absolute) { cache().forget(absolute); }

void forgetPathCache() { cache().clear(); }

}  // namespace plat
