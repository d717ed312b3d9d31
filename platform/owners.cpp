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
  int fd = -1;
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

int RemoveUnclaimedFiles(const std::string& hostFolder, const std::string& prefix, const std::string& suffix) {
  const std::vector<std::string> names = NamesIn(hostFolder, [&](const std::string& name) {
    return name.size() >= prefix.size() + suffix.size() && name.compare(0, prefix.size(), prefix) == 0 &&
           name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0;
  });
  int removed = 0;
  for (const std::string& name : names) {
    const std::string path = JoinHostPath(hostFolder, name);
    const int fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) continue;
    struct stat opened, named;
    // Removed while this process holds the claim, and only the file it holds.
    if (fstat(fd, &opened) == 0 && S_ISREG(opened.st_mode) && flock(fd, LOCK_EX | LOCK_NB) == 0 &&
        lstat(path.c_str(), &named) == 0 && named.st_dev == opened.st_dev && named.st_ino == opened.st_ino &&
        unlink(path.c_str()) == 0)
      ++removed;
    close(fd);
  }
  return removed;
}

namespace {

// What a process locks for its turn at a folder: the folder itself, or,
// where it may write into the folder but not read it (which opening it
// needs), the turn file in it. -1 with errno set when it has neither.
int OpenTurnLock(const std::string& hostFolder) {
  const int fd = open(hostFolder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd >= 0 || errno != EACCES) return fd;
  struct stat info;
  if (stat(hostFolder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) {
    errno = EACCES;
    return -1;
  }
  // Made once and kept: a file that went away could be locked by one
  // process while another made a new one.
  const std::string file = JoinHostPath(hostFolder, kTurnFileName);
  const int lock = open(file.c_str(), O_WRONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0666);
  if (lock < 0) return -1;
  if (fstat(lock, &info) != 0 || !S_ISREG(info.st_mode)) {
    close(lock);
    errno = EACCES;
    return -1;
  }
  return lock;
}

}  // namespace

OSErr FolderTurn::Take(const std::string& hostFolder, const std::function<void()>& waiting) {
  Release();
  const int fd = OpenTurnLock(hostFolder);
  if (fd < 0) return ErrnoToOSErr(errno);
  // Turns are told apart by their folder, whatever is locked.
  struct stat info;
  if (fstat(fd, &info) != 0 || (!S_ISDIR(info.st_mode) && stat(hostFolder.c_str(), &info) != 0)) {
    const OSErr error = ErrnoToOSErr(errno);
    close(fd);
    return error;
  }
  const std::pair<dev_t, ino_t> key(info.st_dev, info.st_ino);
  {
    std::lock_guard<std::mutex> lock(TurnsMutex());
    auto found = Turns().find(key);
    if (found != Turns().end()) {
      if (found->second.pid == getpid()) {
        ++found->second.count;
        close(fd);
        device_ = key.first;
        inode_ = key.second;
        held_ = true;
        return noErr;
      }
      // A turn of the process this one was forked from: its lock stays with
      // that process (closing this copy of the descriptor does not release it).
      close(found->second.fd);
      Turns().erase(found);
    }
  }
  int result = flock(fd, LOCK_EX | LOCK_NB);
  if (result != 0 && errno == EWOULDBLOCK) {
    if (waiting) waiting();
    while ((result = flock(fd, LOCK_EX)) != 0 && errno == EINTR) {
    }
  }
  if (result != 0 && errno != ENOLCK && errno != EINVAL && errno != EOPNOTSUPP) {
    const OSErr error = ErrnoToOSErr(errno);
    close(fd);
    return error;
  }
  std::lock_guard<std::mutex> lock(TurnsMutex());
  Turns()[key] = TurnEntry{fd, 1, getpid()};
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
  flock(found->second.fd, LOCK_UN);
  close(found->second.fd);
  Turns().erase(found);
}

}  // namespace plat
