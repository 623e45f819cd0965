// System paths on a case-sensitive file system: "\" separates, and existing
// entries are matched without regard to case.
//
// Each folder is listed once and its listing kept until the folder changes
// (see FolderCache) or this program writes in it. Parsed INI files are kept
// while a watch on the file reports no change.
#include "Platform.h"
#include "PathCache.h"

#include <dirent.h>
#include <fcntl.h>
#include <pthread.h>
#include <strings.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <algorithm>
#include <cerrno>
#include <cstring>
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
constexpr size_t kKeptResolutions = 4096;
constexpr uint32_t kFolderEvents = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_DELETE_SELF | IN_MOVE_SELF;
// A watched folder also reports changes to the files in it: a copy of a file
// there needs no watch of its own (unless the file has other links, through
// which it could change unseen by its folder).
constexpr uint32_t kFolderFileEvents = IN_MODIFY | IN_CLOSE_WRITE | IN_ATTRIB;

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
  // `watched` tells whether the answer came from a watched folder's listing,
  // which every change reaches.
  std::string match(const std::string& dir, const std::string& name, bool* watched = nullptr) {
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = folders_.find(dir);
    if (watched) *watched = false;
    if (it != folders_.end() && !it->second.stale) {
      Folder& folder = it->second;
      if (watched) *watched = folder.watch >= 0;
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
    if (watched) *watched = folder.watch >= 0;
    return find(folder.listing, name);
  }

  // Resolutions of absolute paths, kept until any kept listing changes: they
  // are then what a walk would give again. A part not found is kept only when
  // a watched folder's listing said so (an unwatched one is looked at again).
  bool resolvedBefore(const std::string& path, std::string* out, bool* listed) {
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = resolved_.find(path);
    if (it == resolved_.end()) return false;
    *out = it->second.path;
    *listed = it->second.listed;
    return true;
  }
  void keepResolved(const std::string& path, const std::string& result, bool listed) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (resolved_.size() >= kKeptResolutions) resolved_.clear();
    resolved_.emplace(path, Resolution{result, listed});
  }

  // A listing of `dir` is kept and nothing changed the folder since.
  bool listed(const std::string& dir) {
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = folders_.find(dir);
    return it != folders_.end() && !it->second.stale;
  }

  // Lists `dir` now; false when it cannot be read.
  bool list(const std::string& dir) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (readFolder(dir, &folders_[dir])) return true;
    forgetFolderLocked(dir);
    return false;
  }

  // Parsed INI lines of an absolute file path, when nothing changed it since:
  // they hold while the file copy they were parsed from is kept.
  IniLines cachedLines(const std::string& path) {
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = files_.find(path);
    if (it == files_.end()) return nullptr;
    if (auto copy = copies_.find(path); copy != copies_.end() && copy->second.copy == it->second.copy)
      return it->second.lines;
    files_.erase(it);
    return nullptr;
  }

  void keepLines(const std::string& path, IniLines lines, const FileCopyPtr& from) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (auto copy = copies_.find(path); copy != copies_.end() && copy->second.copy == from)
      files_[path] = File{std::move(lines), from};
  }

  // The kept copy of a file, or the file read now and kept while it can be
  // watched. The watch comes first: every change after it is reported, and
  // the read sees every change before it, so a kept copy is never older than
  // the file without the cache knowing.
  FileCopyPtr copyOf(const std::string& path) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (auto it = copies_.find(path); it != copies_.end()) return it->second.copy;
    if (watchedFolderOf(path)) {
      // The folder's watch came before this read: every change since is reported.
      std::string bytes;
      nlink_t links = 0;
      if (!readWhole(path, &bytes, &links)) return nullptr;
      auto copy = std::make_shared<const FileCopy>(std::move(bytes));
      if (links == 1) {
        copies_[path] = Copy{copy, -1};
        return copy;
      }
    }
    // Only a watch of its own: a folder's watch (or the file's under another
    // spelling) is left as it is, and the file is read around a shared one.
    errno = 0;
    const int watch = addWatchLocked(path, kFileEvents | IN_MASK_CREATE);
    if (watch < 0) return errno == ENOENT || errno == ENOTDIR ? nullptr : copyAroundSharedWatch(path);
    std::string bytes;
    if (!readWhole(path, &bytes)) {  // also a folder: never watched as a file
      ::inotify_rm_watch(notify_, watch);
      return nullptr;
    }
    auto copy = std::make_shared<const FileCopy>(std::move(bytes));
    copies_[path] = Copy{copy, watch};
    watched_[watch] = {path, false};
    return copy;
  }

  bool copyKept(const std::string& path) {
    std::lock_guard<std::mutex> lock(mutex_);
    return copies_.count(path) != 0;
  }

  // The program wrote `path`: its folder and its parsed copy are stale.
  void forget(const std::string& path) {
    std::lock_guard<std::mutex> lock(mutex_);
    files_.erase(path);
    dropCopyLocked(path);
    resolved_.clear();
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos) return;
    if (auto it = folders_.find(slash == 0 ? "/" : path.substr(0, slash)); it != folders_.end()) it->second.stale = true;
  }

  // The notification handle stays open: closing it waits for the kernel to
  // retire every watch (a grace period, often a millisecond asleep), while a
  // watch removed alone is retired in the background. Watch numbers are not
  // reused soon, so a late report of a removed watch names none of ours.
  void clear() {
    std::lock_guard<std::mutex> lock(mutex_);
    if (notify_ >= 0) {
      for (const auto& [watch, owner] : watched_) ::inotify_rm_watch(notify_, watch);
      discardReportsLocked();
    }
    folders_.clear();
    files_.clear();
    copies_.clear();
    resolved_.clear();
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
    copies_.clear();
    resolved_.clear();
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
    FileCopyPtr copy;  // the bytes they were parsed from
  };
  struct Watched {
    std::string path;
    bool folder;
  };
  struct Copy {
    FileCopyPtr copy;
    int watch = -1;
  };

  // Read, watch, then read again: a change before the watch shows as a
  // difference, a change after it is reported.
  FileCopyPtr copyAroundSharedWatch(const std::string& path) {
    std::string bytes;
    if (!readWhole(path, &bytes)) return nullptr;
    auto copy = std::make_shared<const FileCopy>(std::move(bytes));
    const int watch = addWatchLocked(path, kFileEvents);
    std::string again;
    if (watch >= 0 && readWhole(path, &again) && again == copy->bytes()) {
      copies_[path] = Copy{copy, watch};
      watched_[watch] = {path, false};
    }
    return copy;
  }

  // A copy dropped by the program's own write loses its watch with it: the
  // next read watches the file afresh.
  void dropCopyLocked(const std::string& path) {
    auto it = copies_.find(path);
    if (it == copies_.end()) return;
    if (notify_ >= 0 && it->second.watch >= 0) {
      if (auto w = watched_.find(it->second.watch); w != watched_.end() && !w->second.folder && w->second.path == path) {
        watched_.erase(w);
        ::inotify_rm_watch(notify_, it->second.watch);
      }
    }
    copies_.erase(it);
  }

  // The folder holding `path`, when it is watched: its reports cover the file.
  bool watchedFolderOf(const std::string& path) const {
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos) return false;
    const auto it = folders_.find(slash == 0 ? "/" : path.substr(0, slash));
    return it != folders_.end() && it->second.watch >= 0;
  }

  // The copies that rely on `dir`'s watch, when it stops reporting for them.
  void dropCopiesCoveredByLocked(const std::string& dir) {
    for (auto it = copies_.begin(); it != copies_.end();) {
      const size_t slash = it->first.rfind('/');
      const bool inDir = slash != std::string::npos && (slash == 0 ? dir == "/" : it->first.compare(0, slash, dir) == 0 && slash == dir.size());
      if (it->second.watch < 0 && inDir) {
        files_.erase(it->first);
        it = copies_.erase(it);
      } else {
        ++it;
      }
    }
  }

  void dropNamedLocked(const std::string& dir, const char* name) {
    const std::string path = dir == "/" ? "/" + std::string(name) : dir + "/" + name;
    files_.erase(path);
    dropCopyLocked(path);
  }

  // A regular file of at most kMaxFileCopy bytes, read whole; `links` (when
  // asked for) takes its number of links.
  static bool readWhole(const std::string& path, std::string* out, nlink_t* links = nullptr) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    bool ok = true;
    if (links) {
      struct stat st;
      ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
      *links = ok ? st.st_nlink : 0;
    }
    char buffer[16384];
    while (ok) {
      const ssize_t n = ::read(fd, buffer, sizeof buffer);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) {
        ok = n == 0;
        break;
      }
      if (out->size() + static_cast<size_t>(n) > kMaxFileCopy) {
        ok = false;
        break;
      }
      out->append(buffer, static_cast<size_t>(n));
    }
    ::close(fd);
    return ok;
  }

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
      if (!old->second.folder && old->second.path == path) return watch;  // already ours
      if (old->second.folder) {
        if (auto f = folders_.find(old->second.path); f != folders_.end()) f->second.watch = -1, f->second.stale = true;
        dropCopiesCoveredByLocked(old->second.path);
      } else {
        files_.erase(old->second.path);
        copies_.erase(old->second.path);
      }
      watched_.erase(old);
    }
    return watch;
  }

  // A small folder is watched before it is listed, so that a change during
  // the listing is reported too; a big one loses its watch again.
  bool readFolder(const std::string& dir, Folder* out) {
    const bool watchNow = out->watch < 0;
    if (watchNow) {
      out->watch = addWatchLocked(dir, kFolderEvents | kFolderFileEvents | IN_ONLYDIR);
      if (out->watch >= 0) watched_[out->watch] = {dir, true};
    }
    resolved_.clear();
    const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return false;
    Listing listing;
    if (!listEntries(fd, &listing)) {
      ::close(fd);
      return false;
    }
    if (watchNow && out->watch >= 0 && listing.exact.size() > kWatchedFolderEntries) {
      watched_.erase(out->watch);
      ::inotify_rm_watch(notify_, out->watch);
      out->watch = -1;
      dropCopiesCoveredByLocked(dir);
    }
    // Only an unwatched folder needs its time stamp. Taken after the listing,
    // a change in between leaves it within a tick of now: the listing counts
    // as unsure, and a name it lacks makes the folder be listed again.
    if (out->watch < 0) {
      struct stat st;
      if (::fstat(fd, &st) != 0) {
        ::close(fd);
        return false;
      }
      out->stamp = nanoseconds(st.st_mtim);
      out->unsure = nanoseconds(coarseNow()) - out->stamp < kStampTicks;
    }
    ::close(fd);
    out->listing = std::move(listing);
    out->stale = false;
    return true;
  }

  // Every entry of an open folder but "." and "..", in directory order.
  static bool listEntries(int fd, Listing* out) {
    alignas(8) char buffer[32768];
    for (;;) {
      const ssize_t n = ::getdents64(fd, buffer, sizeof buffer);
      if (n == 0) return true;
      if (n < 0) {
        if (errno == EINTR) continue;
        return false;
      }
      for (ssize_t at = 0; at < n;) {
        const auto* e = reinterpret_cast<const dirent64*>(buffer + at);
        at += e->d_reclen;
        const char* name = e->d_name;
        if (name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0))) continue;
        out->exact.emplace(name, name);
        out->folded.emplace(folded(name), name);  // keeps the first in directory order
      }
    }
  }

  void forgetFolderLocked(const std::string& dir) {
    resolved_.clear();
    dropCopiesCoveredByLocked(dir);
    auto it = folders_.find(dir);
    if (it == folders_.end()) return;
    if (it->second.watch >= 0) {
      watched_.erase(it->second.watch);
      ::inotify_rm_watch(notify_, it->second.watch);
    }
    folders_.erase(it);
  }

  void discardReportsLocked() {
    alignas(inotify_event) char buffer[4096];
    for (;;) {
      const ssize_t n = ::read(notify_, buffer, sizeof buffer);
      if (n > 0 || (n < 0 && errno == EINTR)) continue;
      return;
    }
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
          resolved_.clear();
          for (auto& [dir, folder] : folders_) folder.stale = true;
          files_.clear();
          copies_.clear();
          continue;
        }
        auto owner = watched_.find(event->wd);
        if (owner == watched_.end()) continue;
        if (!owner->second.folder) {
          // The copy is gone; so is its watch, so that the next read makes one afresh.
          files_.erase(owner->second.path);
          copies_.erase(owner->second.path);
          if (!(event->mask & IN_IGNORED)) ::inotify_rm_watch(notify_, event->wd);
          watched_.erase(owner);
          continue;
        }
        const std::string& dir = owner->second.path;
        if (event->len > 0 && event->name[0]) dropNamedLocked(dir, event->name);
        // A file changed in place leaves the listing as it is.
        const bool contentOnly = (event->mask & ~(kFolderFileEvents | IN_ISDIR)) == 0;
        if (event->mask & (IN_DELETE_SELF | IN_MOVE_SELF | IN_IGNORED)) dropCopiesCoveredByLocked(dir);
        if (auto f = folders_.find(dir); f != folders_.end() && !contentOnly) {
          resolved_.clear();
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
  std::unordered_map<std::string, Copy> copies_;
  struct Resolution {
    std::string path;
    bool listed;
  };
  std::unordered_map<std::string, Resolution> resolved_;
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

thread_local int t_batchDepth = 0;
thread_local bool t_batchDrained = false;

std::string resolveNow(const std::string& systemPath, bool* listed);

// Takes in the reports of changes unless a lookup batch took them in already;
// a miss within a batch takes them in and looks again.
std::string resolve(const std::string& systemPath, bool* listed = nullptr) {
  if (t_batchDepth == 0 || !t_batchDrained) {
    cache().drain();
    t_batchDrained = t_batchDepth > 0;
    return resolveNow(systemPath, listed);
  }
  bool found = false;
  std::string path = resolveNow(systemPath, &found);
  if (!found) {
    cache().drain();
    path = resolveNow(systemPath, &found);
  }
  if (listed) *listed = found;
  return path;
}

std::string resolveNow(const std::string& systemPath, bool* listed) {
  std::string p = systemPath;
  for (char& c : p)
    if (c == '\\') c = '/';
  const bool absolute = !p.empty() && p.front() == '/';
  const bool trailingSlash = !p.empty() && p.back() == '/';

  if (absolute) {
    std::string known;
    bool knownListed = false;
    if (cache().resolvedBefore(systemPath, &known, &knownListed)) {
      if (listed) *listed = knownListed;
      return known;
    }
  }
  std::string cwd;
  if (!absolute) cwd = currentDir();
  std::vector<std::string> parts;
  bool dots = false;
  for (size_t pos = 0; pos < p.size();) {
    size_t next = p.find('/', pos);
    if (next == std::string::npos) next = p.size();
    if (next > pos) {
      parts.push_back(p.substr(pos, next - pos));
      dots = dots || parts.back() == "." || parts.back() == "..";
    }
    pos = next + 1;
  }
  // The folder of the first k parts, spelled as given ("" or "/" for none).
  auto prefix = [&](size_t k) {
    std::string built = absolute ? "/" : "";
    for (size_t i = 0; i < k; ++i) built += parts[i] + "/";
    return built;
  };
  // A folder that exists under the spelling given holds every part above it
  // exactly, and an exact name is what a match takes first: the walk may start
  // there. The deepest folder already listed, else the deepest one that can be
  // listed now, else the top.
  size_t start = 0;
  if (!dots && parts.size() > 1) {
    for (size_t k = parts.size() - 1; k > 0 && start == 0; --k)
      if (cache().listed(folderKey(prefix(k), cwd))) start = k;
    for (size_t k = parts.size() - 1; k > 0 && start == 0; --k)
      if (cache().list(folderKey(prefix(k), cwd))) start = k;
  }
  std::string built = prefix(start);  // always ends in '/' or is empty
  bool matching = true;               // stop matching once a component does not exist
  bool missSure = false;              // the part not found was missing from a watched folder
  for (size_t i = start; i < parts.size(); ++i) {
    std::string part = parts[i];
    if (matching && part != "." && part != "..") {
      bool watched = false;
      std::string found = cache().match(folderKey(built, cwd), part, &watched);
      matching = !found.empty();
      missSure = !matching && watched;
      if (matching) part = std::move(found);
    }
    built += part + "/";
  }
  if (built.size() > 1 && !trailingSlash) built.pop_back();
  if (listed) *listed = matching;
  if (absolute && !dots && (matching || missSure)) cache().keepResolved(systemPath, built, matching);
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

void keepIniLines(const std::string& absolute, IniLines lines, const FileCopyPtr& from) {
  cache().keepLines(absolute, std::move(lines), from);
}

void notePathWritten(const std::string& absolute) { cache().forget(absolute); }

void forgetPathCache() { cache().clear(); }

LookupBatch::LookupBatch() {
  if (t_batchDepth++ == 0) t_batchDrained = false;
}
LookupBatch::~LookupBatch() { --t_batchDepth; }

// ---------------------------------------------------------------- file copies

FileCopy::FileCopy(std::string bytes)
    : bytes_(std::move(bytes)), hasZero_(bytes_.find('\0') != std::string::npos) {}

const std::string& FileCopy::folded() const {
  std::lock_guard<std::mutex> lock(foldMutex_);
  if (!foldedMade_) {
    unsigned char lower[256];
    for (int c = 0; c < 256; ++c) lower[c] = static_cast<unsigned char>(std::tolower(c));
    folded_.resize(bytes_.size());
    for (size_t i = 0; i < bytes_.size(); ++i)
      folded_[i] = static_cast<char>(lower[static_cast<unsigned char>(bytes_[i])]);
    foldedMade_ = true;
  }
  return folded_;
}

FileCopyPtr fileCopy(const std::string& resolved) { return cache().copyOf(resolved); }

bool fileCopyKept(const std::string& resolved) { return cache().copyKept(resolved); }

bool pathListed(const std::string& systemPath, std::string* resolved) {
  bool listed = false;
  std::string path = resolve(systemPath, &listed);
  if (resolved) *resolved = std::move(path);
  return listed;
}

namespace {

struct CopyStream {
  FileCopyPtr copy;
  size_t pos = 0;
  FILE* stream = nullptr;
};

std::mutex g_streamsMutex;
std::unordered_map<FILE*, CopyStream*>& streams() {
  static auto* s = new std::unordered_map<FILE*, CopyStream*>;  // used until exit
  return *s;
}

ssize_t copyRead(void* cookie, char* buf, size_t size) {
  auto* c = static_cast<CopyStream*>(cookie);
  const std::string& bytes = c->copy->bytes();
  const size_t n = c->pos < bytes.size() ? std::min(size, bytes.size() - c->pos) : 0;
  std::memcpy(buf, bytes.data() + c->pos, n);
  c->pos += n;
  return static_cast<ssize_t>(n);
}

int copySeek(void* cookie, off64_t* offset, int whence) {
  auto* c = static_cast<CopyStream*>(cookie);
  const int64_t base = whence == SEEK_SET ? 0
                       : whence == SEEK_CUR ? static_cast<int64_t>(c->pos)
                       : whence == SEEK_END ? static_cast<int64_t>(c->copy->bytes().size())
                                            : -1;
  if (base < 0 || base + *offset < 0) {
    errno = EINVAL;
    return -1;
  }
  c->pos = static_cast<size_t>(base + *offset);
  *offset = static_cast<off64_t>(c->pos);
  return 0;
}

int copyClose(void* cookie) {
  auto* c = static_cast<CopyStream*>(cookie);
  {
    std::lock_guard<std::mutex> lock(g_streamsMutex);
    streams().erase(c->stream);
  }
  delete c;
  return 0;
}

}  // namespace

FILE* openFileCopy(FileCopyPtr copy) {
  if (!copy) return nullptr;
  auto* c = new CopyStream{std::move(copy)};
  FILE* f = ::fopencookie(c, "r", cookie_io_functions_t{copyRead, nullptr, copySeek, copyClose});
  if (!f) {
    delete c;
    return nullptr;
  }
  c->stream = f;
  std::lock_guard<std::mutex> lock(g_streamsMutex);
  streams()[f] = c;
  return f;
}

FileCopyPtr streamFileCopy(FILE* stream) {
  std::lock_guard<std::mutex> lock(g_streamsMutex);
  auto it = streams().find(stream);
  return it == streams().end() ? nullptr : it->second->copy;
}

}  // namespace plat
