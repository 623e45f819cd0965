// System paths on a case-sensitive file system: "\" separates, and existing
// entries are matched without regard to case.
//
// Each folder is listed once and its listing kept until the folder changes
// (see FolderCache) or this program writes in it. Parsed INI files are kept
// while a watch on the file reports no change.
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
#include <ctime>
#include <fstream>
#include <iterator>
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

struct timespec coarseNow() {
  struct timespec now{};
  ::clock_gettime(CLOCK_REALTIME_COARSE, &now);
  return now;
}

int64_t nanoseconds(const struct timespec& t) { return int64_t(t.tv_sec) * 1'000'000'000 + t.tv_nsec; }

// A folder's time stamp moves in clock ticks: a listing taken within a few
// ticks of the last change may miss a file made in the same tick.
constexpr int64_t kStampTicks = 20'000'000;

// INI files are watched one by one (a file has no entries, so a watch costs
// little): a change in place, a rename over it or its removal drops the copy.
constexpr uint32_t kFileEvents = IN_MODIFY | IN_CLOSE_WRITE | IN_ATTRIB | IN_DELETE_SELF | IN_MOVE_SELF;

// Small folders are watched, so that every change in them (a file made,
// removed or renamed, by anyone) is seen at the next lookup. A watch costs in
// proportion to the folder's entries, so big folders are not watched: there a
// name the listing lacks makes the folder's time stamp be checked, and the
// folder listed again when it has moved.
constexpr size_t kWatchedFolderEntries = 100;
constexpr uint32_t kFolderEvents = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_DELETE_SELF | IN_MOVE_SELF;

class FolderCache {
 public:
  // Takes in the changes reported since the last call.
  void drain() {
    std::lock_guard<std::mutex> lock(mutex_);
    drainLocked();
  }

  // The entry of folder `dir` (absolute, no trailing '/' except the root)
  // matching `name`: the exact name first, then the first entry equal to it
  // ignoring case. Empty when there is none or the folder cannot be read.
  std::string match(const std::string& dir, const std::string& name) {
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = folders_.find(dir);
    if (it != folders_.end() && !it->second.stale) {
      Folder& folder = it->second;
      if (std::string found = find(folder.listing, name); !found.empty()) return found;
      if (folder.watch >= 0) return {};
      struct stat st;
      if (::stat(dir.c_str(), &st) != 0) return {};
      if (!folder.unsure && nanoseconds(st.st_mtim) == folder.stamp) return {};
    }
    Folder& folder = folders_[dir];
    if (!readFolder(dir, &folder)) {
      forgetFolderLocked(dir);
      return {};
    }
    return find(folder.listing, name);
  }

  // Parsed INI lines of an absolute file path, when nothing changed it since.
  IniLines cachedLines(const std::string& path) {
    std::lock_guard<std::mutex> lock(mutex_);
    drainLocked();
    auto it = files_.find(path);
    return it == files_.end() ? nullptr : it->second.lines;
  }

  void keepLines(const std::string& path, IniLines lines) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!lines->existed) return;  // its making shows in its folder, not in a watch
    // Watch first, then check the copy is of the file now there: a change
    // between the read and the watch would otherwise go unseen.
    const int watch = addWatchLocked(path, kFileEvents);
    if (watch < 0) return;
    std::ifstream again(path, std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(again)), std::istreambuf_iterator<char>());
    if (text != lines->text) return;
    files_[path] = File{std::move(lines), watch};
    watched_[watch] = {path, false};
  }

  // The program wrote `path`: its folder and its parsed copy are stale.
  void forget(const std::string& path) {
    std::lock_guard<std::mutex> lock(mutex_);
    files_.erase(path);
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos) return;
    if (auto it = folders_.find(slash == 0 ? "/" : path.substr(0, slash)); it != folders_.end()) it->second.stale = true;
  }

  void clear() {
    std::lock_guard<std::mutex> lock(mutex_);
    if (notify_ >= 0) ::close(notify_);  // drops every watch with it
    notify_ = -2;
    folders_.clear();
    files_.clear();
    watched_.clear();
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
    files_.clear();
    watched_.clear();
    mutex_.unlock();
  }

 private:
  struct Folder {
    Listing listing;
    int watch = -1;
    bool stale = false;   // changed since listed
    int64_t stamp = 0;    // unwatched: the folder's modification time when listed
    bool unsure = false;  // unwatched: listed within a tick or two of that time
  };
  struct File {
    IniLines lines;
    int watch = -1;
  };
  struct Watched {
    std::string path;
    bool folder;
  };

  static std::string find(const Listing& listing, const std::string& name) {
    if (auto it = listing.exact.find(name); it != listing.exact.end()) return it->second;
    if (auto it = listing.folded.find(folded(name)); it != listing.folded.end()) return it->second;
    return {};
  }

  int addWatchLocked(const std::string& path, uint32_t events) {
    if (notify_ == -2) notify_ = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (notify_ < 0) return -1;
    const int watch = ::inotify_add_watch(notify_, path.c_str(), events);
    if (watch < 0) return -1;
    // One file or folder under two spellings shares a watch; the newer takes it.
    if (auto old = watched_.find(watch); old != watched_.end()) {
      if (old->second.folder) {
        if (auto f = folders_.find(old->second.path); f != folders_.end()) f->second.watch = -1, f->second.stale = true;
      } else {
        files_.erase(old->second.path);
      }
      watched_.erase(old);
    }
    return watch;
  }

  bool readFolder(const std::string& dir, Folder* out) {
    DIR* d = ::opendir(dir.c_str());
    if (!d) return false;
    struct stat st;
    if (::fstat(::dirfd(d), &st) != 0) {
      ::closedir(d);
      return false;
    }
    out->listing = Listing{};
    out->stale = false;
    out->stamp = nanoseconds(st.st_mtim);
    out->unsure = nanoseconds(coarseNow()) - out->stamp < kStampTicks;
    while (dirent* e = ::readdir(d)) {
      const std::string name = e->d_name;
      if (name == "." || name == "..") continue;
      out->listing.exact.emplace(name, name);
      out->listing.folded.emplace(folded(name), name);  // keeps the first in directory order
    }
    ::closedir(d);
    if (out->watch < 0 && out->listing.exact.size() <= kWatchedFolderEntries) {
      // A change between the listing and the watch would go unseen: list again once watched.
      out->watch = addWatchLocked(dir, kFolderEvents | IN_ONLYDIR);
      if (out->watch >= 0) {
        watched_[out->watch] = {dir, true};
        return readFolder(dir, out);
      }
    }
    return true;
  }

  void forgetFolderLocked(const std::string& dir) {
    auto it = folders_.find(dir);
    if (it == folders_.end()) return;
    if (it->second.watch >= 0) {
      watched_.erase(it->second.watch);
      ::inotify_rm_watch(notify_, it->second.watch);
    }
    folders_.erase(it);
  }

  void drainLocked() {
    if (notify_ < 0) return;
    alignas(inotify_event) char buffer[4096];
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
          for (auto& [dir, folder] : folders_) folder.stale = true;
          files_.clear();
          continue;
        }
        auto owner = watched_.find(event->wd);
        if (owner == watched_.end()) continue;
        if (!owner->second.folder) {
          files_.erase(owner->second.path);
        } else if (auto f = folders_.find(owner->second.path); f != folders_.end()) {
          f->second.stale = true;
          if (event->mask & IN_IGNORED) f->second.watch = -1;  // the folder is gone; its watch with it
        }
        if (event->mask & IN_IGNORED) watched_.erase(owner);
      }
    }
  }

  std::mutex mutex_;
  int notify_ = -2;  // -2: not made yet, -1: not available
  std::unordered_map<std::string, Folder> folders_;
  std::unordered_map<std::string, File> files_;
  std::unordered_map<int, Watched> watched_;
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

std::string resolve(const std::string& systemPath) {
  std::string p = systemPath;
  for (char& c : p)
    if (c == '\\') c = '/';
  const bool absolute = !p.empty() && p.front() == '/';
  const bool trailingSlash = !p.empty() && p.back() == '/';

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
    if (matching && part != "." && part != "..") {
      std::string found = cache().match(folderKey(built, cwd), part);
      matching = !found.empty();
      if (matching) part = std::move(found);
    }
    built += part + "/";
  }
  if (built.size() > 1 && !trailingSlash) built.pop_back();
  return built;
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

std::string resolvePath(const std::string& systemPath) { return resolve(systemPath); }

std::string resolveInProgramDir(const std::string& systemPath) {
  if (systemPath.find_first_of("/\\") == std::string::npos)
    return resolvePath(programDir() + systemPath);
  return resolvePath(systemPath);
}

// The kept listings may still name a file removed since: the answer is the file system's.
bool fileExists(const std::string& systemPath) {
  const std::string path = resolve(systemPath);
  return !path.empty() && exists(path);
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
