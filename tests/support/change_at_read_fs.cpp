// gb_change_at_read_fs: a pass-through FUSE volume of a source folder that
// changes one of its files at a chosen moment, so that a test can show what
// a reader makes of a file that changes while it is being read.
//
//   gb_change_at_read_fs --file NAME --at EVENT:N [--open N] [--every K]
//                        --do ACTION [--log FILE] SOURCE MOUNTPOINT
//
// --file NAME   the file watched: its path below SOURCE ("a/b.txt")
// --at EVENT:N  the moment: the Nth event of that kind on the file,
//               counted from the mount
//                 stat:N    a stat of it: a look-up of its path, a stat or
//                           an fstat (the kernel asks all three alike)
//                 open:N    an open of it
//                 read:N    a read request
//                 lseek:N   an lseek (SEEK_DATA, SEEK_HOLE, SEEK_END)
//                 data:N    a read request or an lseek
//                 offset:K  the first read request that asks for a byte at
//                           or past offset K
// --open N      counts only the reads and lseeks of the file's Nth open
//               descriptor (read, lseek, data, offset)
// --every K     after the first, acts again at every Kth event of the kind
// --do ACTION   done on the file in the source folder just before the
//               volume answers the event, so the event sees the change
//                 cut:LENGTH    truncates it to LENGTH bytes
//                 rename:PATH   renames the file PATH over it
//                 rewrite:PATH  writes the bytes of the file PATH into it
//                               in place, and cuts it to their length; an
//                               action that comes again writes back the
//                               bytes it held before the first, then
//                               PATH's again, and so on
// --log FILE    appends a line for every operation on the file and for
//               every action
//
// The kernel caches nothing (direct I/O, no attribute or entry timeouts),
// so every read and stat of a reader reaches the volume, and reads answer
// what the source file holds at that moment: a read past a shortened end
// is short, as on a real file that changes. An action that changes the
// file in place always moves its modification time, as a later write
// would. The volume runs in the foreground, one request at a time, and
// ends when it is unmounted or when the process that started it ends.
#define FUSE_USE_VERSION 31

#include <dirent.h>
#include <fcntl.h>
#include <fuse.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/time.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace {

enum class Event { kStat, kOpen, kRead, kLseek, kData, kOffset };
enum class Action { kCut, kRename, kRewrite };

struct Rule {
  std::string file;  // "/a/b.txt", as the volume's paths are
  Event event = Event::kRead;
  uint64_t count = 1;  // N, or K for kOffset
  uint64_t open = 0;   // 0: every descriptor
  uint64_t every = 0;  // 0: once
  Action action = Action::kCut;
  std::string argument;
  uint64_t length = 0;
};

struct Volume {
  std::string source;
  Rule rule;
  FILE* log = nullptr;
  // The watched file's opens and stats so far, the open each descriptor
  // came from, the events that counted towards the rule, and its actions.
  uint64_t opens = 0, stats = 0;
  std::map<uint64_t, uint64_t> openNumbers;
  std::map<Event, uint64_t> counted;
  uint64_t actions = 0;
  std::vector<char> before;  // what a rewritten file held before the first rewrite
  bool offsetReached = false;
};

Volume volume;

std::string Backing(const char* path) { return volume.source + path; }

void Log(const char* format, ...) __attribute__((format(printf, 1, 2)));
void Log(const char* format, ...) {
  if (!volume.log) return;
  va_list arguments;
  va_start(arguments, format);
  std::vfprintf(volume.log, format, arguments);
  va_end(arguments);
  std::fputc('\n', volume.log);
  std::fflush(volume.log);
}

bool ReadAll(const std::string& path, std::vector<char>& bytes) {
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  bytes.clear();
  char buffer[65536];
  ssize_t got = 0;
  while ((got = read(fd, buffer, sizeof buffer)) > 0) bytes.insert(bytes.end(), buffer, buffer + got);
  close(fd);
  return got == 0;
}

// Writes `bytes` over the file in place (the same inode, as an editor that
// saves into the file does) and cuts it to their length.
bool WriteInPlace(const std::string& path, const std::vector<char>& bytes) {
  const int fd = open(path.c_str(), O_WRONLY | O_CLOEXEC);
  if (fd < 0) return false;
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t put = pwrite(fd, bytes.data() + done, bytes.size() - done, off_t(done));
    if (put <= 0) break;
    done += size_t(put);
  }
  const bool written = done == bytes.size() && ftruncate(fd, off_t(bytes.size())) == 0;
  return close(fd) == 0 && written;
}

// Moves the modification time past `earlier` when the change left it
// there (a clock that did not tick between two writes).
void MoveModificationTime(const std::string& path, const struct timespec& earlier) {
  struct stat now;
  if (stat(path.c_str(), &now) != 0 || now.st_mtim.tv_sec != earlier.tv_sec || now.st_mtim.tv_nsec != earlier.tv_nsec)
    return;
  struct timespec times[2];
  times[0].tv_nsec = UTIME_OMIT;
  times[1] = earlier;
  if (++times[1].tv_nsec >= 1000000000) {
    times[1].tv_nsec = 0;
    ++times[1].tv_sec;
  }
  if (utimensat(AT_FDCWD, path.c_str(), times, 0) != 0) Log("action failed to move the modification time");
}

void Act() {
  const std::string target = Backing(volume.rule.file.c_str());
  const uint64_t number = ++volume.actions;
  struct stat earlier {};
  const bool existed = stat(target.c_str(), &earlier) == 0;
  bool done = false;
  switch (volume.rule.action) {
    case Action::kCut:
      done = truncate(target.c_str(), off_t(volume.rule.length)) == 0;
      break;
    case Action::kRename:
      done = rename(volume.rule.argument.c_str(), target.c_str()) == 0;
      break;
    case Action::kRewrite: {
      if (number == 1 && !ReadAll(target, volume.before)) break;
      std::vector<char> bytes;
      if (number % 2 == 0)
        bytes = volume.before;
      else if (!ReadAll(volume.rule.argument, bytes))
        break;
      done = WriteInPlace(target, bytes);
      break;
    }
  }
  if (done && existed && volume.rule.action != Action::kRename) MoveModificationTime(target, earlier.st_mtim);
  Log("action %llu %s", static_cast<unsigned long long>(number), done ? "done" : "failed");
}

bool IsWatched(const char* path) { return path && volume.rule.file == path; }

// One event of the watched file: counts it for each kind it belongs to and
// acts when the rule's moment has come. `descriptor` is the open file's,
// or 0.
void Happen(Event event, uint64_t descriptor, uint64_t offset = 0, uint64_t size = 0) {
  const Rule& rule = volume.rule;
  if (rule.open != 0 && event != Event::kStat && event != Event::kOpen) {
    const auto found = volume.openNumbers.find(descriptor);
    if (found == volume.openNumbers.end() || found->second != rule.open) return;
  }
  bool due = false;
  auto count = [&](Event kind) {
    if (kind != rule.event) return;
    const uint64_t n = ++volume.counted[kind];
    due = n == rule.count || (rule.every != 0 && n > rule.count && (n - rule.count) % rule.every == 0);
  };
  if (rule.event == Event::kOffset) {
    if (event != Event::kRead) return;
    // Reads reaching past K count from the first one on.
    if (!volume.offsetReached && offset + size <= rule.count) return;
    volume.offsetReached = true;
    const uint64_t n = ++volume.counted[Event::kOffset];
    due = n == 1 || (rule.every != 0 && (n - 1) % rule.every == 0);
  } else {
    count(event);
    if (event == Event::kRead || event == Event::kLseek) count(Event::kData);
  }
  if (due) Act();
}

// ---------------------------------------------------------------------------
// The operations

void* Init(struct fuse_conn_info*, struct fuse_config* config) {
  config->use_ino = 1;
  config->direct_io = 1;
  config->kernel_cache = 0;
  config->auto_cache = 0;
  config->entry_timeout = 0;
  config->attr_timeout = 0;
  config->negative_timeout = 0;
  config->hard_remove = 1;
  return nullptr;
}

int Errno(int result) { return result < 0 ? -errno : result; }

int GetAttr(const char* path, struct stat* info, struct fuse_file_info* file) {
  if (IsWatched(path)) {
    Happen(Event::kStat, 0);
    Log("stat %llu", static_cast<unsigned long long>(++volume.stats));
  }
  return Errno(file ? fstat(int(file->fh), info) : lstat(Backing(path).c_str(), info));
}

int ReadLink(const char* path, char* buffer, size_t size) {
  if (size == 0) return -EINVAL;
  const ssize_t length = readlink(Backing(path).c_str(), buffer, size - 1);
  if (length < 0) return -errno;
  buffer[length] = '\0';
  return 0;
}

int ReadDir(const char* path, void* buffer, fuse_fill_dir_t fill, off_t, struct fuse_file_info*,
            enum fuse_readdir_flags) {
  DIR* folder = opendir(Backing(path).c_str());
  if (!folder) return -errno;
  while (const dirent* entry = readdir(folder)) {
    struct stat info {};
    info.st_ino = entry->d_ino;
    info.st_mode = mode_t(entry->d_type) << 12;
    if (fill(buffer, entry->d_name, &info, 0, fuse_fill_dir_flags(0)) != 0) break;
  }
  closedir(folder);
  return 0;
}

int MakeFolder(const char* path, mode_t mode) { return Errno(mkdir(Backing(path).c_str(), mode)); }
int Unlink(const char* path) { return Errno(unlink(Backing(path).c_str())); }
int RemoveFolder(const char* path) { return Errno(rmdir(Backing(path).c_str())); }
int SymLink(const char* target, const char* path) { return Errno(symlink(target, Backing(path).c_str())); }
int Link(const char* from, const char* to) { return Errno(link(Backing(from).c_str(), Backing(to).c_str())); }

int Rename(const char* from, const char* to, unsigned int flags) {
  return Errno(int(renameat2(AT_FDCWD, Backing(from).c_str(), AT_FDCWD, Backing(to).c_str(), flags)));
}

int ChangeMode(const char* path, mode_t mode, struct fuse_file_info* file) {
  return Errno(file ? fchmod(int(file->fh), mode) : chmod(Backing(path).c_str(), mode));
}

int ChangeOwner(const char* path, uid_t user, gid_t group, struct fuse_file_info* file) {
  return Errno(file ? fchown(int(file->fh), user, group) : lchown(Backing(path).c_str(), user, group));
}

int Truncate(const char* path, off_t length, struct fuse_file_info* file) {
  return Errno(file ? ftruncate(int(file->fh), length) : truncate(Backing(path).c_str(), length));
}

int SetTimes(const char* path, const struct timespec times[2], struct fuse_file_info* file) {
  return Errno(file ? futimens(int(file->fh), times) : utimensat(AT_FDCWD, Backing(path).c_str(), times,
                                                                 AT_SYMLINK_NOFOLLOW));
}

void Opened(const char* path, struct fuse_file_info* file, int fd) {
  file->fh = uint64_t(fd);
  file->direct_io = 1;
  file->keep_cache = 0;
  if (IsWatched(path)) {
    volume.openNumbers[file->fh] = volume.opens;
    Log("open %llu", static_cast<unsigned long long>(volume.opens));
  }
}

int Create(const char* path, mode_t mode, struct fuse_file_info* file) {
  const int fd = open(Backing(path).c_str(), file->flags | O_CLOEXEC, mode);
  if (fd < 0) return -errno;
  Opened(path, file, fd);
  return 0;
}

int Open(const char* path, struct fuse_file_info* file) {
  if (IsWatched(path)) {
    ++volume.opens;
    Happen(Event::kOpen, 0);
  }
  const int fd = open(Backing(path).c_str(), file->flags | O_CLOEXEC);
  if (fd < 0) return -errno;
  Opened(path, file, fd);
  return 0;
}

int Read(const char* path, char* buffer, size_t size, off_t offset, struct fuse_file_info* file) {
  const bool watched = IsWatched(path);
  if (watched) Happen(Event::kRead, file->fh, uint64_t(offset), size);
  size_t done = 0;
  while (done < size) {
    const ssize_t got = pread(int(file->fh), buffer + done, size - done, offset + off_t(done));
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return -errno;
    if (got == 0) break;
    done += size_t(got);
  }
  if (watched)
    Log("read %lld %zu -> %zu", static_cast<long long>(offset), size, done);
  return int(done);
}

int Write(const char*, const char* buffer, size_t size, off_t offset, struct fuse_file_info* file) {
  const ssize_t put = pwrite(int(file->fh), buffer, size, offset);
  return put < 0 ? -errno : int(put);
}

int StatFs(const char* path, struct statvfs* info) { return Errno(statvfs(Backing(path).c_str(), info)); }

int Release(const char* path, struct fuse_file_info* file) {
  volume.openNumbers.erase(file->fh);
  if (IsWatched(path)) Log("close");
  close(int(file->fh));
  return 0;
}

int Sync(const char*, int dataOnly, struct fuse_file_info* file) {
  return Errno(dataOnly ? fdatasync(int(file->fh)) : fsync(int(file->fh)));
}

off_t Seek(const char* path, off_t offset, int whence, struct fuse_file_info* file) {
  if (IsWatched(path)) Happen(Event::kLseek, file->fh);
  const off_t at = lseek(int(file->fh), offset, whence);
  if (IsWatched(path)) Log("lseek %lld %d -> %lld", static_cast<long long>(offset), whence, static_cast<long long>(at));
  return at < 0 ? -errno : at;
}

int SetXattr(const char* path, const char* name, const char* value, size_t size, int flags) {
  return Errno(lsetxattr(Backing(path).c_str(), name, value, size, flags));
}

int GetXattr(const char* path, const char* name, char* value, size_t size) {
  const ssize_t length = lgetxattr(Backing(path).c_str(), name, value, size);
  return length < 0 ? -errno : int(length);
}

int ListXattr(const char* path, char* list, size_t size) {
  const ssize_t length = llistxattr(Backing(path).c_str(), list, size);
  return length < 0 ? -errno : int(length);
}

int RemoveXattr(const char* path, const char* name) { return Errno(lremovexattr(Backing(path).c_str(), name)); }

// ---------------------------------------------------------------------------
// The command line

const char kUsage[] =
    "usage: gb_change_at_read_fs --file NAME --at EVENT:N [--open N] [--every K] --do ACTION [--log FILE] "
    "SOURCE MOUNTPOINT\n";

int Usage(std::FILE* stream = stderr) {
  std::fputs(kUsage, stream);
  return stream == stdout ? 0 : 2;
}

bool ParseNumber(const std::string& text, uint64_t& number) {
  if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos) return false;
  number = std::strtoull(text.c_str(), nullptr, 10);
  return true;
}

bool ParseEvent(const std::string& text, Rule& rule) {
  const size_t colon = text.find(':');
  if (colon == std::string::npos || !ParseNumber(text.substr(colon + 1), rule.count)) return false;
  static const std::map<std::string, Event> kinds = {
      {"stat", Event::kStat}, {"open", Event::kOpen}, {"read", Event::kRead},
      {"lseek", Event::kLseek}, {"data", Event::kData}, {"offset", Event::kOffset}};
  const auto kind = kinds.find(text.substr(0, colon));
  if (kind == kinds.end() || (rule.count == 0 && kind->second != Event::kOffset)) return false;
  rule.event = kind->second;
  return true;
}

bool ParseAction(const std::string& text, Rule& rule) {
  const size_t colon = text.find(':');
  if (colon == std::string::npos) return false;
  const std::string kind = text.substr(0, colon);
  rule.argument = text.substr(colon + 1);
  if (kind == "cut") {
    rule.action = Action::kCut;
    return ParseNumber(rule.argument, rule.length);
  }
  if (kind == "rename" || kind == "rewrite") {
    rule.action = kind == "rename" ? Action::kRename : Action::kRewrite;
    return !rule.argument.empty();
  }
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> places;
  bool hasEvent = false, hasAction = false;
  std::string logPath;
  bool options = true;
  for (int i = 1; i < argc; ++i) {
    const std::string option = argv[i];
    if (options && option == "--") {
      options = false;
      continue;
    }
    if (options && (option == "--help" || option == "-h")) return Usage(stdout);
    const bool valued = option == "--file" || option == "--at" || option == "--open" || option == "--every" ||
                        option == "--do" || option == "--log";
    if (!options || option.size() < 2 || option[0] != '-') {
      places.push_back(option);
      continue;
    }
    if (!valued) {
      std::fprintf(stderr, "gb_change_at_read_fs: unknown option %s\n", option.c_str());
      return Usage();
    }
    if (i + 1 >= argc) return Usage();
    const std::string value = argv[++i];
    bool good = true;
    if (option == "--file") {
      volume.rule.file = "/" + value;
    } else if (option == "--at") {
      good = hasEvent = ParseEvent(value, volume.rule);
    } else if (option == "--open") {
      good = ParseNumber(value, volume.rule.open);
    } else if (option == "--every") {
      good = ParseNumber(value, volume.rule.every);
    } else if (option == "--do") {
      good = hasAction = ParseAction(value, volume.rule);
    } else {
      logPath = value;
    }
    if (!good) {
      std::fprintf(stderr, "gb_change_at_read_fs: %s %s cannot be read\n", option.c_str(), value.c_str());
      return Usage();
    }
  }
  if (places.size() != 2 || volume.rule.file.size() < 2 || !hasEvent || !hasAction) return Usage();
  char* source = realpath(places[0].c_str(), nullptr);
  if (!source) {
    std::perror(places[0].c_str());
    return 1;
  }
  volume.source = source;
  std::free(source);
  if (!logPath.empty() && !(volume.log = std::fopen(logPath.c_str(), "a"))) {
    std::perror(logPath.c_str());
    return 1;
  }

  // Ends with the process that started it (fuse_main unmounts on the way
  // out), so that a test that dies leaves no volume behind.
  const pid_t parent = getppid();
  if (prctl(PR_SET_PDEATHSIG, SIGTERM) != 0 || getppid() != parent) return 1;

  struct fuse_operations operations {};
  operations.init = Init;
  operations.getattr = GetAttr;
  operations.readlink = ReadLink;
  operations.readdir = ReadDir;
  operations.mkdir = MakeFolder;
  operations.unlink = Unlink;
  operations.rmdir = RemoveFolder;
  operations.symlink = SymLink;
  operations.link = Link;
  operations.rename = Rename;
  operations.chmod = ChangeMode;
  operations.chown = ChangeOwner;
  operations.truncate = Truncate;
  operations.utimens = SetTimes;
  operations.create = Create;
  operations.open = Open;
  operations.read = Read;
  operations.write = Write;
  operations.statfs = StatFs;
  operations.release = Release;
  operations.fsync = Sync;
  operations.lseek = Seek;
  operations.setxattr = SetXattr;
  operations.getxattr = GetXattr;
  operations.listxattr = ListXattr;
  operations.removexattr = RemoveXattr;

  std::string program = argv[0];
  std::vector<char*> arguments = {program.data(), const_cast<char*>("-f"), const_cast<char*>("-s"),
                                  const_cast<char*>("-o"), const_cast<char*>("fsname=gb_change_at_read_fs"),
                                  places[1].data(), nullptr};
  const int status = fuse_main(int(arguments.size()) - 1, arguments.data(), &operations, nullptr);
  if (volume.log) std::fclose(volume.log);
  return status;
}
