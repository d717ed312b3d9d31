#include "platform/owners.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <mutex>
#include <utility>
#include <vector>

#include "platform/file_refs.h"
#include "platform/forks.h"
#include "platform/host_paths.h"

namespace plat {

const char kTurnFileName[] = ".glimmerbox-turn";

namespace {

// The start time (field 22) and the state (field 3) of a process from its
// "/proc/<pid>/stat"; false when there is no such process (`*missing`) or
// the file cannot be read.
[[nodiscard]] bool ReadProcessStat(const std::string& pid, unsigned long long* start, char* state, bool* missing) {
  *missing = false;
  const std::string path = "/proc/" + pid + "/stat";
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    *missing = errno == ENOENT || errno == ESRCH;
    return false;
  }
  char buffer[1024];
  size_t length = 0;
  for (;;) {
    const ssize_t n = read(fd, buffer + length, sizeof buffer - 1 - length);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    length += size_t(n);
    if (length == sizeof buffer - 1) break;
  }
  const int readError = length == 0 ? errno : 0;
  close(fd);
  // A process that ends while its file is read leaves nothing to read.
  if (length == 0) {
    *missing = readError == ESRCH || readError == 0;
    return false;
  }
  const std::string text(buffer, length);
  // The name in parentheses may hold anything: the fields follow the last ')'.
  const size_t close = text.rfind(')');
  if (close == std::string::npos) return false;
  std::vector<std::string> fields;
  size_t at = close + 1;
  while (at < text.size()) {
    while (at < text.size() && text[at] == ' ') ++at;
    const size_t end = text.find(' ', at);
    if (at < text.size()) fields.push_back(text.substr(at, end == std::string::npos ? std::string::npos : end - at));
    if (end == std::string::npos) break;
    at = end;
  }
  // fields[0] is field 3 (the state), fields[19] field 22 (the start time).
  if (fields.size() < 20 || fields[0].empty()) return false;
  char* end = nullptr;
  errno = 0;
  *start = std::strtoull(fields[19].c_str(), &end, 10);
  if (errno != 0 || !end || *end != '\0' || end == fields[19].c_str()) return false;
  *state = fields[0][0];
  return true;
}

// The text of a small file, "" when it cannot be read.
std::string SmallFileText(const char* path) {
  std::string text;
  const int fd = open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return text;
  char buffer[256];
  ssize_t n = 0;
  while ((n = read(fd, buffer, sizeof buffer)) > 0 || (n < 0 && errno == EINTR))
    if (n > 0) text.append(buffer, size_t(n));
  close(fd);
  return text;
}

// The tag of this boot and pid namespace: a pid and a start time name one
// process only within both.
std::string PlaceTag() {
  std::string place = SmallFileText("/proc/sys/kernel/random/boot_id");
  char link[256] = {};
  const ssize_t length = readlink("/proc/self/ns/pid", link, sizeof link - 1);
  if (length > 0) place.append(link, size_t(length));
  // FNV-1a, 32 bits.
  u32 hash = 2166136261u;
  for (unsigned char c : place) hash = (hash ^ c) * 16777619u;
  char tag[9];
  std::snprintf(tag, sizeof tag, "%08x", unsigned(hash));
  return tag;
}

// Whether /proc names processes by the pids this process sees: its
// "/proc/self" leads to this process's own pid.
[[nodiscard]] bool ProcShowsOwnPids(pid_t pid) {
  char link[32] = {};
  const ssize_t length = readlink("/proc/self", link, sizeof link - 1);
  return length > 0 && std::string(link, size_t(length)) == std::to_string(pid);
}

struct OwnTokenCache {
  pid_t pid = 0;
  std::string token;
  std::string tag;
  // Whether this process could read its own start: without the process
  // table no other process can be judged either.
  bool canJudge = false;
};

std::mutex& CacheMutex() {
  static std::mutex mutex;
  return mutex;
}

OwnTokenCache& OwnToken() {
  static OwnTokenCache cache;
  const pid_t pid = getpid();
  if (cache.pid != pid) {
    unsigned long long start = 0;
    char state = 0;
    bool missing = false;
    cache.canJudge = ReadProcessStat("self", &start, &state, &missing);
    if (!cache.canJudge) start = 0;
    // A /proc of another pid namespace (a container that sees the host's)
    // names other processes by the pids of this one: nothing it says of a
    // pid can be judged.
    if (!ProcShowsOwnPids(pid)) cache.canJudge = false;
    cache.pid = pid;
    cache.tag = PlaceTag();
    cache.token = std::to_string(pid) + "-" + std::to_string(start) + "-" + cache.tag;
  }
  return cache;
}

// Reads decimal digits from `at`; false when there are none or too many.
[[nodiscard]] bool ReadDigits(const std::string& text, size_t& at, std::string* digits, size_t maxDigits) {
  const size_t from = at;
  while (at < text.size() && text[at] >= '0' && text[at] <= '9') ++at;
  if (at == from || at - from > maxDigits) return false;
  if (digits) *digits = text.substr(from, at - from);
  return true;
}

[[nodiscard]] bool ReadTag(const std::string& text, size_t& at) {
  if (text.size() < at + 8) return false;
  for (size_t i = at; i < at + 8; ++i) {
    const char c = text[i];
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  }
  at += 8;
  return true;
}

// Splits a token "<pid>-<start>-<tag>" that starts at `at`; `at` moves past it.
[[nodiscard]] bool ReadToken(const std::string& text, size_t& at, std::string* pid, std::string* start,
                             std::string* tag) {
  const size_t from = at;
  if (!ReadDigits(text, at, pid, 10) || at >= text.size() || text[at++] != '-') return false;
  if (!ReadDigits(text, at, start, 20) || at >= text.size() || text[at++] != '-') return false;
  const size_t tagAt = at;
  if (!ReadTag(text, at)) return false;
  if (tag) *tag = text.substr(tagAt, 8);
  return at > from;
}

// The names of the items of a folder that `matches` holds true of, gathered
// before any is removed: removing while the folder is read could skip items.
std::vector<std::string> NamesIn(const std::string& hostFolder,
                                 const std::function<bool(const std::string& name)>& matches) {
  std::vector<std::string> names;
  if (DIR* folder = opendir(hostFolder.c_str())) {
    while (const dirent* entry = readdir(folder)) {
      const std::string name = entry->d_name;
      if (name != "." && name != ".." && matches(name)) names.push_back(name);
    }
    closedir(folder);
  }
  return names;
}

// The folder turns this process holds.
struct TurnEntry {
  int fd = -1;  // the locked turn file; -1 for a turn without a lock
  std::string file;
  int count = 0;
  pid_t pid = 0;
};

std::map<std::pair<dev_t, ino_t>, TurnEntry>& Turns() {
  static std::map<std::pair<dev_t, ino_t>, TurnEntry> turns;
  return turns;
}

std::mutex& TurnsMutex() {
  static std::mutex mutex;
  return mutex;
}

}  // namespace

std::string OwnerToken() {
  std::lock_guard<std::mutex> lock(CacheMutex());
  return OwnToken().token;
}

bool IsOwnerGone(const std::string& token) {
  size_t at = 0;
  std::string pid, start, tag;
  if (!ReadToken(token, at, &pid, &start, &tag) || at != token.size()) return false;
  {
    std::lock_guard<std::mutex> lock(CacheMutex());
    // Another boot or pid namespace: the pid names some other process here.
    const OwnTokenCache& own = OwnToken();
    if (!own.canJudge || tag != own.tag) return false;
  }
  const unsigned long long pidNumber = std::strtoull(pid.c_str(), nullptr, 10);
  if (pidNumber == 0 || pidNumber > unsigned(INT_MAX)) return false;
  unsigned long long started = 0;
  char state = 0;
  bool missing = false;
  if (!ReadProcessStat(pid, &started, &state, &missing)) {
    // A /proc that hides the processes of other users (hidepid) shows a live
    // process of another user as none: only the system's own answer that
    // there is no such process tells it gone. One that it says lives (or
    // may not be signalled) cannot have its start compared: it is kept.
    return missing && kill(pid_t(pidNumber), 0) != 0 && errno == ESRCH;
  }
  // A process that has ended but is not yet reaped is gone all the same.
  if (state == 'Z' || state == 'X' || state == 'x') return true;
  return std::to_string(started) != start;
}

std::string NewOwnedName(const std::string& prefix) {
  static std::atomic<unsigned> counter{0};
  return prefix + OwnerToken() + "-" + std::to_string(counter.fetch_add(1));
}

bool ParseOwnedName(const std::string& name, const std::string& prefix, std::string* token) {
  if (name.compare(0, prefix.size(), prefix) != 0) return false;
  size_t at = prefix.size();
  const size_t tokenAt = at;
  if (!ReadToken(name, at, nullptr, nullptr, nullptr)) return false;
  const size_t tokenEnd = at;
  if (at >= name.size() || name[at++] != '-' || !ReadDigits(name, at, nullptr, 10)) return false;
  if (at != name.size() && name[at] != '.') return false;
  if (token) *token = name.substr(tokenAt, tokenEnd - tokenAt);
  return true;
}

int RemoveItemsOfGoneOwners(const std::string& hostFolder, const std::string& prefix) {
  return RemoveItemsNamed(hostFolder, [&prefix](const std::string& name) {
    std::string token;
    return ParseOwnedName(name, prefix, &token) && IsOwnerGone(token);
  });
}

int RemoveItemsNamed(const std::string& hostFolder, const std::function<bool(const std::string& name)>& matches) {
  int removed = 0;
  for (const std::string& name : NamesIn(hostFolder, matches))
    if (DeleteTree(JoinHostPath(hostFolder, name)) == noErr) ++removed;
  return removed;
}

bool ClaimOpenFile(int fd) { return fd >= 0 && flock(fd, LOCK_EX | LOCK_NB) == 0; }

namespace {

// Whether `path` names the file `opened` is.
[[nodiscard]] bool NamesFile(const std::string& path, const struct stat& opened) {
  struct stat named;
  return lstat(path.c_str(), &named) == 0 && named.st_dev == opened.st_dev && named.st_ino == opened.st_ino;
}

// Removes the regular file at `path` when no process holds it locked: it is
// removed while this process holds the lock, and only the file it locked.
[[nodiscard]] bool RemoveIfUnclaimed(const std::string& path) {
  const int fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat opened;
  const bool removed = fstat(fd, &opened) == 0 && S_ISREG(opened.st_mode) && flock(fd, LOCK_EX | LOCK_NB) == 0 &&
                       NamesFile(path, opened) && unlink(path.c_str()) == 0;
  close(fd);
  return removed;
}

}  // namespace

int RemoveUnclaimedFiles(const std::string& hostFolder, const std::string& prefix, const std::string& suffix) {
  const std::vector<std::string> names = NamesIn(hostFolder, [&](const std::string& name) {
    return name.size() >= prefix.size() + suffix.size() && name.compare(0, prefix.size(), prefix) == 0 &&
           name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0;
  });
  int removed = 0;
  for (const std::string& name : names)
    if (RemoveIfUnclaimed(JoinHostPath(hostFolder, name))) ++removed;
  return removed;
}

bool RemoveTurnFileNobodyHolds(const std::string& hostFolder) {
  return RemoveIfUnclaimed(JoinHostPath(hostFolder, kTurnFileName));
}

namespace {

// The mode of a turn file, whatever the umask of its maker: every process
// that comes to the folder opens it (for reading, which locking needs).
constexpr mode_t kTurnFileMode = 0644;
// How often a turn file that cannot be opened is tried again before the
// refusal is believed: its maker sets its mode right after making it.
constexpr int kRefusedTurnFileAttempts = 50;
// How often a turn is sought again after the turn file it locked had been
// removed by the process that held the turn: each time, another process
// has had its turn.
constexpr int kTurnRounds = 10000;

// Whether this process may add, rename or remove items in `hostFolder`.
[[nodiscard]] bool MayChangeFolder(const std::string& hostFolder) {
  return faccessat(AT_FDCWD, hostFolder.c_str(), W_OK | X_OK, AT_EACCESS) == 0;
}

// Errors of making a file in a folder that say that this process may make
// nothing there.
[[nodiscard]] bool RefusesNewItems(int error) {
  return error == EACCES || error == EPERM || error == EROFS || error == ENOSPC || error == EDQUOT;
}

// Whether flock failed because the file system has no such locks.
[[nodiscard]] bool HasNoLocks(int error) { return error == ENOLCK || error == EINVAL || error == EOPNOTSUPP; }

// The turn of a process at a folder: the turn file kTurnFileName in the
// folder, locked. Every process, whatever its rights, locks that one file:
// opened as it is, or made when it is missing. The process that holds the
// turn removes the file as it releases the turn, so a process that locked
// it while waiting goes on only when the folder's turn file is still the
// one it locked, and seeks the turn again otherwise.
//
// noErr with `*fd` the locked file; noErr with `*fd` -1 for a turn
// without a lock: a file system without such locks, or a folder where this
// process may make no item (no turn file is there, so nobody holds the
// turn, and this process can change nothing there: whatever it would write
// fails and says why). An error when the turn cannot be had.
[[nodiscard]] OSErr LockTurnFile(const std::string& hostFolder, const std::string& file,
                                 const std::function<void()>& waiting, int* fd) {
  *fd = -1;
  bool waited = false;
  int refusals = 0;
  for (int round = 0; round < kTurnRounds; ++round) {
    bool made = false;
    // Opened without O_CREAT first: in a sticky folder, the kernel refuses
    // O_CREAT on another user's file (protected_regular).
    int lock = open(file.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (lock < 0 && errno == ENOENT) {
      lock = open(file.c_str(), O_RDONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, kTurnFileMode);
      if (lock < 0 && errno == EEXIST) continue;  // made by another process meanwhile
      if (lock < 0 && RefusesNewItems(errno)) return noErr;
      made = lock >= 0;
      if (made) static_cast<void>(fchmod(lock, kTurnFileMode));
    }
    if (lock < 0) {
      const int error = errno;
      if (error == EACCES && !MayChangeFolder(hostFolder)) return noErr;
      if (error == EACCES && ++refusals < kRefusedTurnFileAttempts) {
        usleep(1000);
        continue;
      }
      // ELOOP: a link where the turn file belongs.
      return ErrnoToOSErr(error);
    }
    struct stat opened {};
    if (fstat(lock, &opened) != 0 || !S_ISREG(opened.st_mode)) {
      const bool folder = S_ISDIR(opened.st_mode);
      close(lock);
      // A folder or a special file where the turn file belongs.
      return folder ? OSErr(notAFileErr) : OSErr(ioErr);
    }
    int result = flock(lock, LOCK_EX | LOCK_NB);
    if (result != 0 && errno == EWOULDBLOCK) {
      if (waiting && !waited) waiting();
      waited = true;
      while ((result = flock(lock, LOCK_EX)) != 0 && errno == EINTR) {
      }
    }
    if (result != 0) {
      const int error = errno;
      if (made && NamesFile(file, opened)) static_cast<void>(unlink(file.c_str()));
      close(lock);
      return HasNoLocks(error) ? OSErr(noErr) : ErrnoToOSErr(error);
    }
    if (NamesFile(file, opened)) {
      *fd = lock;
      return noErr;
    }
    close(lock);
  }
  return fBsyErr;
}

}  // namespace

OSErr FolderTurn::Take(const std::string& hostFolder, const std::function<void()>& waiting) {
  Release();
  // Turns are told apart by their folder.
  struct stat info;
  if (stat(hostFolder.c_str(), &info) != 0) return ErrnoToOSErr(errno);
  if (!S_ISDIR(info.st_mode)) return dirNFErr;
  const std::pair<dev_t, ino_t> key(info.st_dev, info.st_ino);
  {
    std::lock_guard<std::mutex> lock(TurnsMutex());
    auto found = Turns().find(key);
    if (found != Turns().end()) {
      if (found->second.pid == getpid()) {
        ++found->second.count;
        device_ = key.first;
        inode_ = key.second;
        held_ = true;
        return noErr;
      }
      // A turn of the process this one was forked from: its lock stays with
      // that process (closing this copy of the descriptor does not release it).
      if (found->second.fd >= 0) close(found->second.fd);
      Turns().erase(found);
    }
  }
  const std::string file = JoinHostPath(hostFolder, kTurnFileName);
  int fd = -1;
  const OSErr error = LockTurnFile(hostFolder, file, waiting, &fd);
  if (error != noErr) return error;
  std::lock_guard<std::mutex> lock(TurnsMutex());
  Turns()[key] = TurnEntry{fd, file, 1, getpid()};
  device_ = key.first;
  inode_ = key.second;
  held_ = true;
  return noErr;
}

void FolderTurn::Release() {
  if (!held_) return;
  held_ = false;
  std::lock_guard<std::mutex> lock(TurnsMutex());
  auto found = Turns().find({device_, inode_});
  if (found == Turns().end() || found->second.pid != getpid()) return;
  if (--found->second.count > 0) return;
  const TurnEntry& entry = found->second;
  if (entry.fd >= 0) {
    // Nothing of the turn stays in the folder: its file goes while the lock
    // keeps every other process from taking it. One that cannot be removed
    // (in another user's sticky folder) stays for the next turn.
    struct stat opened;
    if (fstat(entry.fd, &opened) == 0 && NamesFile(entry.file, opened)) static_cast<void>(unlink(entry.file.c_str()));
    flock(entry.fd, LOCK_UN);
    close(entry.fd);
  }
  Turns().erase(found);
}

}  // namespace plat
