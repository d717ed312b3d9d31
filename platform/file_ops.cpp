#include "platform/file_ops.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <utility>
#include <vector>

#include "platform/file_refs.h"
#include "platform/forks.h"
#include "platform/host_paths.h"

namespace plat {
namespace {

std::vector<std::string> Components(const std::string& path) {
  std::vector<std::string> parts;
  size_t start = 0;
  while (start < path.size()) {
    size_t end = path.find('/', start);
    if (end == std::string::npos) end = path.size();
    if (end > start) parts.push_back(path.substr(start, end - start));
    start = end + 1;
  }
  return parts;
}

// The test seam of the reads (SetFileReadHookForTesting).
std::function<void(const std::string&, FileReadStep, uint64_t)>& ReadHook() {
  static std::function<void(const std::string&, FileReadStep, uint64_t)> hook;
  return hook;
}

// Opens a regular file for reading: its descriptor, or -1 with errno in
// `*error`.
int OpenRegularFile(const std::string& hostPath, int* error) {
  BeforeFileRead(hostPath, FileReadStep::opening, 0);
  // Non-blocking, so that a FIFO in place of the file cannot stall the open.
  int fd = open(hostPath.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  struct stat info;
  *error = 0;
  if (fd < 0 || fstat(fd, &info) != 0) {
    *error = errno;
  } else if (S_ISDIR(info.st_mode)) {
    *error = EISDIR;
  } else if (!S_ISREG(info.st_mode)) {
    *error = EINVAL;
  }
  if (*error != 0) {
    if (fd >= 0) close(fd);
    return -1;
  }
  return fd;
}

// The state of the open file as this attempt to read it begins, which
// holds at most `maxBytes`: 0, or the error (EFBIG when it holds more).
int BeginAttempt(int fd, uint64_t maxBytes, FileState* state) {
  if (!GetFileState(fd, state)) return errno;
  return state->size > maxBytes ? EFBIG : 0;
}

// Reads up to `count` bytes at `out` from `offset`, as far as the file
// goes; the bytes read, or -1 with errno set.
ssize_t ReadFully(int fd, UInt8* out, size_t count, uint64_t offset) {
  size_t done = 0;
  while (done < count) {
    ssize_t n = pread(fd, out + done, count - done, off_t(offset + done));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return -1;
    if (n == 0) break;  // the end of the file
    done += size_t(n);
  }
  return ssize_t(done);
}

// Reads the first `count` bytes of the open file (all of them when it
// holds fewer), which holds at most `maxBytes`, into `bytes`, as one
// version of it: read again while it changes (a read that ends early, a
// byte past what a whole read read, a state that moved), up to
// kMaxFileReadAttempts reads. 0 with the state of the version read in
// `*state`, or the error.
template <typename Bytes>
int ReadOneVersion(const std::string& hostPath, int fd, uint64_t maxBytes, uint64_t count, Bytes* bytes,
                   FileState* state) {
  int error = kFileChangedError;
  for (int attempt = 0; attempt < kMaxFileReadAttempts && error == kFileChangedError; ++attempt) {
    if ((error = BeginAttempt(fd, maxBytes, state)) != 0) break;
    const uint64_t wanted = std::min(count, state->size);
    bytes->resize(size_t(wanted));
    BeforeFileRead(hostPath, FileReadStep::reading, 0);
    const ssize_t done = ReadFully(fd, reinterpret_cast<UInt8*>(bytes->data()), bytes->size(), 0);
    if (done < 0) {
      error = errno;
      break;
    }
    // A whole read also sees a file grown past its size; the head of one,
    // only one that was written meanwhile.
    FileState after;
    const bool heldStill = wanted == state->size ? FileHeldStill(fd, *state, wanted)
                                                 : GetFileState(fd, &after) && SameFileState(*state, after);
    if (uint64_t(done) != wanted || !heldStill) error = kFileChangedError;
  }
  return error;
}

template <typename Bytes>
[[nodiscard]] bool ReadRegularFileInto(const std::string& hostPath, size_t maxBytes, Bytes* out, int* fileError,
                                       struct stat* opened = nullptr) {
  int error = 0;
  const int fd = OpenRegularFile(hostPath, &error);
  if (fd >= 0) {
    Bytes bytes;
    FileState state;
    error = ReadOneVersion(hostPath, fd, maxBytes, UINT64_MAX, &bytes, &state);
    // The status of the version read: it held still through the read.
    if (!error && opened && fstat(fd, opened) != 0) error = errno;
    if (!error) out->swap(bytes);
    close(fd);
  }
  if (fileError) *fileError = error;
  return error == 0;
}

// One attempt at reading the open file in pieces from its start, which
// holds `length` bytes: 0 when every piece went to `take` (its holes as
// zeros), kFileChangedError when the file turned out shorter than that,
// else the error that ended it.
int ReadPieces(const std::string& hostPath, int fd, uint64_t length, std::vector<UInt8>& piece,
               const std::vector<UInt8>& zeros, const std::function<bool(const UInt8*, size_t)>& take) {
  uint64_t at = 0;
  while (at < length) {
    // A hole of a sparse file reads as zeros, which are handed on without
    // being read; without a way to find holes the file is read throughout.
    // No data past `at` is a hole to the end only while the file still
    // holds `length` bytes.
    const off_t data = lseek(fd, off_t(at), SEEK_DATA);
    uint64_t holeEnd = at;
    if (data >= 0) {
      holeEnd = std::min<uint64_t>(uint64_t(data), length);
    } else if (errno == ENXIO) {
      FileState now;
      if (!GetFileState(fd, &now)) return errno;
      if (now.size < length) return kFileChangedError;
      holeEnd = length;
    }
    for (; at < holeEnd; at += std::min<uint64_t>(holeEnd - at, zeros.size()))
      if (!take(zeros.data(), size_t(std::min<uint64_t>(holeEnd - at, zeros.size())))) return ECANCELED;
    if (at >= length) break;
    const off_t hole = lseek(fd, off_t(at), SEEK_HOLE);
    const uint64_t dataEnd = hole > off_t(at) ? std::min<uint64_t>(uint64_t(hole), length) : length;
    while (at < dataEnd) {
      const size_t want = size_t(std::min<uint64_t>(dataEnd - at, piece.size()));
      BeforeFileRead(hostPath, FileReadStep::reading, at);
      const ssize_t got = ReadFully(fd, piece.data(), want, at);
      if (got < 0) return errno;
      // The file ends before its size: it shrank while being read.
      if (size_t(got) < want) return kFileChangedError;
      if (!take(piece.data(), size_t(got))) return ECANCELED;
      at += uint64_t(got);
    }
  }
  return 0;
}

}  // namespace

bool GetFileState(int fd, FileState* state) {
  struct stat info;
  if (fstat(fd, &info) != 0) return false;
  state->device = info.st_dev;
  state->inode = info.st_ino;
  state->size = uint64_t(info.st_size);
  state->modified = info.st_mtim;
  state->changed = info.st_ctim;
  return true;
}

bool SameFileState(const FileState& a, const FileState& b) {
  return a.device == b.device && a.inode == b.inode && a.size == b.size && a.modified.tv_sec == b.modified.tv_sec &&
         a.modified.tv_nsec == b.modified.tv_nsec && a.changed.tv_sec == b.changed.tv_sec &&
         a.changed.tv_nsec == b.changed.tv_nsec;
}

bool FileHeldStill(int fd, const FileState& before, uint64_t length) {
  // One byte past the end shows a file that grew without its size being
  // seen yet; the state shows every write since the read began.
  UInt8 beyond = 0;
  ssize_t more = 0;
  do {
    more = pread(fd, &beyond, 1, off_t(length));
  } while (more < 0 && errno == EINTR);
  FileState after;
  return more == 0 && before.size == length && GetFileState(fd, &after) && SameFileState(before, after);
}

void SetFileReadHookForTesting(std::function<void(const std::string&, FileReadStep, uint64_t)> hook) {
  ReadHook() = std::move(hook);
}

void BeforeFileRead(const std::string& hostPath, FileReadStep step, uint64_t offset) {
  if (ReadHook()) ReadHook()(hostPath, step, offset);
}

ItemKind GetItemKind(const std::string& hostPath) {
  struct stat info;
  if (lstat(hostPath.c_str(), &info) != 0) return ItemKind::missing;
  if (S_ISREG(info.st_mode)) return ItemKind::file;
  if (S_ISDIR(info.st_mode)) return ItemKind::folder;
  if (S_ISLNK(info.st_mode)) return ItemKind::link;
  return ItemKind::special;
}

bool IsEmptyFolder(const std::string& hostPath) {
  if (GetItemKind(hostPath) != ItemKind::folder) return false;
  DIR* folder = opendir(hostPath.c_str());
  if (!folder) return false;
  bool empty = true;
  while (const dirent* entry = readdir(folder)) {
    std::string name = entry->d_name;
    if (name != "." && name != "..") {
      empty = false;
      break;
    }
  }
  closedir(folder);
  return empty;
}

bool ReadRegularFile(const std::string& hostPath, size_t maxBytes, std::string* out, int* fileError,
                     struct stat* opened) {
  return ReadRegularFileInto(hostPath, maxBytes, out, fileError, opened);
}

bool ReadRegularFile(const std::string& hostPath, size_t maxBytes, std::vector<UInt8>* out,
                     int* fileError) {
  return ReadRegularFileInto(hostPath, maxBytes, out, fileError);
}

bool ReadRegularFileHead(const std::string& hostPath, size_t count, std::vector<UInt8>* out, uint64_t* size,
                         int* fileError) {
  int error = 0;
  const int fd = OpenRegularFile(hostPath, &error);
  if (fd >= 0) {
    std::vector<UInt8> head;
    FileState state;
    error = ReadOneVersion(hostPath, fd, UINT64_MAX, count, &head, &state);
    if (!error) {
      out->swap(head);
      *size = state.size;
    }
    close(fd);
  }
  if (fileError) *fileError = error;
  return error == 0;
}

bool ReadRegularFileInPieces(const std::string& hostPath, uint64_t maxBytes,
                             const std::function<bool(const UInt8*, size_t)>& take, int* fileError,
                             const std::function<bool()>& restart) {
  int error = 0;
  const int fd = OpenRegularFile(hostPath, &error);
  if (fd >= 0) {
    std::vector<UInt8> piece, zeros;
    error = kFileChangedError;
    for (int attempt = 0; attempt < kMaxFileReadAttempts && error == kFileChangedError; ++attempt) {
      // What `take` had of an earlier version goes first.
      if (attempt > 0 && !(restart && restart())) break;
      FileState before;
      if ((error = BeginAttempt(fd, maxBytes, &before)) != 0) break;
      const size_t size = size_t(std::min<uint64_t>(before.size, kFilePieceBytes));
      if (piece.size() < size) {
        piece.resize(size);
        zeros.assign(size, 0);
      }
      error = ReadPieces(hostPath, fd, before.size, piece, zeros, take);
      if (error == 0 && !FileHeldStill(fd, before, before.size)) error = kFileChangedError;
    }
    close(fd);
  }
  if (fileError) *fileError = error;
  return error == 0;
}

std::string RelativeHostPath(const std::string& fromFolder, const std::string& to) {
  std::vector<std::string> from = Components(fromFolder), target = Components(to);
  size_t common = 0;
  while (common < from.size() && common < target.size() && from[common] == target[common]) ++common;
  std::string relative;
  for (size_t i = common; i < from.size(); ++i) relative += "../";
  for (size_t i = common; i < target.size(); ++i) relative += target[i] + "/";
  if (relative.empty()) return ".";
  relative.pop_back();
  return relative;
}

OSErr CreateRelativeLink(const std::string& linkPath, const std::string& target) {
  std::string text = RelativeHostPath(HostParentFolder(linkPath), target);
  if (symlink(text.c_str(), linkPath.c_str()) != 0) return LinkErrnoToOSErr(errno, linkPath);
  return noErr;
}

namespace {

// The text of the link at `hostPath`.
[[nodiscard]] OSErr ReadLinkText(const std::string& hostPath, const struct stat& info, std::string* out) {
  std::vector<char> text(size_t(info.st_size > 0 ? info.st_size : 255) + 1);
  for (;;) {
    ssize_t length = readlink(hostPath.c_str(), text.data(), text.size());
    if (length < 0) return ErrnoToOSErr(errno);
    if (size_t(length) < text.size()) {
      text.resize(size_t(length));
      break;
    }
    if (text.size() > 65536) return ioErr;  // a link text grows without end
    text.resize(text.size() * 2);
  }
  out->assign(text.begin(), text.end());
  return noErr;
}

// As many links as the system follows in one path before it gives up (ELOOP).
constexpr int kMaxLinksFollowed = 40;

}  // namespace

OSErr CopyLinkItem(const std::string& from, const std::string& to) {
  struct stat info;
  if (lstat(from.c_str(), &info) != 0) return ErrnoToOSErr(errno);
  if (!S_ISLNK(info.st_mode)) return paramErr;
  std::string target;
  if (OSErr result = ReadLinkText(from, info, &target); result != noErr) return result;
  if (symlink(target.c_str(), to.c_str()) != 0) return LinkErrnoToOSErr(errno, to);
  return noErr;
}

OSErr FollowLinkChain(const std::string& hostPath, std::string* target, bool missingEnd) {
  if (!target || hostPath.empty()) return paramErr;
  std::string current = hostPath;
  for (int followed = 0;; ++followed) {
    struct stat info;
    if (lstat(current.c_str(), &info) != 0) {
      if (missingEnd && followed > 0 && errno == ENOENT) break;
      return ErrnoToOSErr(errno);
    }
    if (!S_ISLNK(info.st_mode)) break;
    if (followed == kMaxLinksFollowed) return ErrnoToOSErr(ELOOP);
    std::string text;
    if (OSErr result = ReadLinkText(current, info, &text); result != noErr) return result;
    if (text.empty()) return fnfErr;
    current = text[0] == '/' ? text : JoinHostPath(HostParentFolder(current), text);
  }
  // The item in its folder as the system names that folder.
  char* folder = realpath(HostParentFolder(current).c_str(), nullptr);
  if (!folder) return ErrnoToOSErr(errno);
  *target = JoinHostPath(folder, HostItemName(current));
  std::free(folder);
  return noErr;
}

OSErr SetOwnerAndMode(const std::string& hostPath, uid_t user, gid_t group, mode_t mode) {
  struct stat info;
  if (lstat(hostPath.c_str(), &info) != 0) return ErrnoToOSErr(errno);
  mode &= 07777;
  if ((info.st_uid != user || info.st_gid != group) && lchown(hostPath.c_str(), user, group) != 0) {
    if (errno != EPERM) return ErrnoToOSErr(errno);
    // Set-id bits on an item that keeps our own owner would hand our rights out.
    mode &= ~mode_t(S_ISUID | S_ISGID);
  }
  if (S_ISLNK(info.st_mode)) return noErr;
  if (chmod(hostPath.c_str(), mode) != 0) return ErrnoToOSErr(errno);
  return noErr;
}

OSErr SetItemAside(const std::string& hostPath, std::string* asidePath) {
  std::string folder = HostParentFolder(hostPath);
  for (int n = -2; n < 1000; ++n) {
    std::string name = n == -2 ? ".DeleteMe" : n == -1 ? ".DeleteMe__" : ".DeleteMe__" + std::to_string(n);
    OSErr result = RenameItem(hostPath, name);
    if (result == dupFNErr) continue;
    if (result == noErr && asidePath) *asidePath = JoinHostPath(folder, name);
    return result;
  }
  return dupFNErr;
}

}  // namespace plat
