#include "platform/file_ops.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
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

// Opens a regular file of at most `maxBytes` bytes for reading: its
// descriptor and length, or -1 with errno in `*error`.
int OpenRegularFile(const std::string& hostPath, uint64_t maxBytes, uint64_t* length, int* error,
                    struct stat* opened = nullptr) {
  // Non-blocking, so that a FIFO in place of the file cannot stall the open.
  int fd = open(hostPath.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  struct stat own;
  struct stat& info = opened ? *opened : own;
  *error = 0;
  if (fd < 0 || fstat(fd, &info) != 0) {
    *error = errno;
  } else if (S_ISDIR(info.st_mode)) {
    *error = EISDIR;
  } else if (!S_ISREG(info.st_mode)) {
    *error = EINVAL;
  } else if (uint64_t(info.st_size) > maxBytes) {
    *error = EFBIG;
  }
  if (*error != 0) {
    if (fd >= 0) close(fd);
    return -1;
  }
  *length = uint64_t(info.st_size);
  return fd;
}

// Reads up to `count` bytes at `out`, as far as the file goes; the bytes
// read, or -1 with errno set.
ssize_t ReadFully(int fd, UInt8* out, size_t count) {
  size_t done = 0;
  while (done < count) {
    ssize_t n = read(fd, out + done, count - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return -1;
    if (n == 0) break;  // the file shrank while being read
    done += size_t(n);
  }
  return ssize_t(done);
}

template <typename Bytes>
[[nodiscard]] bool ReadRegularFileInto(const std::string& hostPath, size_t maxBytes, Bytes* out, int* fileError,
                                       struct stat* opened = nullptr) {
  int error = 0;
  uint64_t length = 0;
  const int fd = OpenRegularFile(hostPath, maxBytes, &length, &error, opened);
  if (fd >= 0) {
    Bytes bytes;
    bytes.resize(size_t(length));
    const ssize_t done = ReadFully(fd, reinterpret_cast<UInt8*>(bytes.data()), bytes.size());
    if (done < 0) error = errno;
    bytes.resize(done < 0 ? 0 : size_t(done));
    if (!error) out->swap(bytes);
    close(fd);
  }
  if (fileError) *fileError = error;
  return error == 0;
}

}  // namespace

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

bool ReadRegularFileInPieces(const std::string& hostPath, uint64_t maxBytes,
                             const std::function<bool(const UInt8*, size_t)>& take, int* fileError) {
  int error = 0;
  uint64_t length = 0;
  const int fd = OpenRegularFile(hostPath, maxBytes, &length, &error);
  if (fd >= 0) {
    std::vector<UInt8> piece(size_t(std::min<uint64_t>(length, kFilePieceBytes)));
    // A hole of a sparse file reads as zeros, which are handed on without
    // being read; without a way to find holes the file is read throughout.
    const std::vector<UInt8> zeros(piece.size());
    uint64_t at = 0;
    while (at < length && error == 0) {
      const off_t data = lseek(fd, off_t(at), SEEK_DATA);
      const uint64_t holeEnd = data >= 0 ? std::min<uint64_t>(uint64_t(data), length) : errno == ENXIO ? length : at;
      for (; at < holeEnd && error == 0; at += std::min<uint64_t>(holeEnd - at, zeros.size()))
        if (!take(zeros.data(), size_t(std::min<uint64_t>(holeEnd - at, zeros.size())))) error = ECANCELED;
      if (at >= length || error != 0) break;
      const off_t hole = lseek(fd, off_t(at), SEEK_HOLE);
      const uint64_t dataEnd = hole > off_t(at) ? std::min<uint64_t>(uint64_t(hole), length) : length;
      if (lseek(fd, off_t(at), SEEK_SET) < 0) {
        error = errno;
        break;
      }
      bool shrank = false;
      while (at < dataEnd && error == 0) {
        const ssize_t got = ReadFully(fd, piece.data(), size_t(std::min<uint64_t>(dataEnd - at, piece.size())));
        if (got < 0) error = errno;
        if (got <= 0) {  // an error, or the file shrank while being read
          shrank = true;
          break;
        }
        if (!take(piece.data(), size_t(got))) error = ECANCELED;
        at += uint64_t(got);
      }
      if (shrank) break;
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
