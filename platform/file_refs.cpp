/*
 * Makes file references and specs from host paths, and turns errno values into result codes.
 * MakeFsRef resolves a path's folder with realpath but keeps its last name as given, so a symbolic
 * link is referenced as itself, and records the device and inode that lstat gives. SameFsRef
 * compares only those numbers. FsRefFromSpec joins a spec's folder and name and goes back through
 * MakeFsRef. ErrnoToOSErrAt and LinkErrnoToOSErr refine ErrnoToOSErr for failures to make or write
 * an item.
 */
#include "platform/file_refs.h"

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>

#include "platform/file_ops.h"
#include "platform/host_paths.h"

namespace plat {
namespace {

// The canonical form of an existing folder or item, all links resolved.
[[nodiscard]] bool RealPath(const std::string& path, std::string& out) {
  char* resolved = realpath(path.c_str(), nullptr);
  if (!resolved) return false;
  out = resolved;
  std::free(resolved);
  return true;
}

// After a failed look-up of a path's folder or of the item itself.
[[nodiscard]] OSErr FolderError(int error) { return error == ENOENT || error == ENOTDIR ? OSErr(dirNFErr) : ErrnoToOSErr(error); }
// A missing item gives fnfErr through ErrnoToOSErr, while a non-folder on the way gives dirNFErr;
// FolderError also makes a missing folder dirNFErr.
[[nodiscard]] OSErr ItemError(int error) { return error == ENOTDIR ? OSErr(dirNFErr) : ErrnoToOSErr(error); }

}  // namespace

OSErr MakeFsRef(const std::string& hostPath, FSRef* out) {
  if (!out) return paramErr;
  ClearFsRef(out);
  if (hostPath.empty() || hostPath.find('\0') != std::string::npos) return paramErr;

  // Trailing separators do not change which item is meant.
  std::string path = hostPath;
  while (path.size() > 1 && path.back() == '/') path.pop_back();

  size_t slash = path.rfind('/');
  std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  std::string canonical;
  // "/", "." and ".." have no name of their own to keep, so the whole path is resolved;
  // "/tmp/x/.." becomes "/tmp".
  if (path == "/" || name == "." || name == "..") {
    if (!RealPath(path, canonical)) return ItemError(errno);
  } else {
    // A bare name lies in the working folder: "a" has parent ".", "/a" has "/", and "docs/a" has
    // "docs".
    std::string parent = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
    std::string folder;
    struct stat info;
    if (!RealPath(parent, folder)) return FolderError(errno);
    // realpath also succeeds on a file, so this stat rejects a path such as "notes.txt/x".
    if (stat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) return dirNFErr;
    // Joining to the root this way avoids "//name".
    canonical = folder == "/" ? "/" + name : folder + "/" + name;
  }

  struct stat info;
  // lstat does not follow the last name, so a dangling link still gets a reference.
  if (lstat(canonical.c_str(), &info) != 0) return ItemError(errno);
  out->path = canonical;
  out->device = info.st_dev;
  out->inode = info.st_ino;
  return noErr;
}

bool IsValidFsRef(const FSRef& ref) { return !ref.path.empty(); }

bool SameFsRef(const FSRef& a, const FSRef& b) {
  // Paths play no part, so two paths to one item compare equal; empty references never do, not
  // even to each other.
  return IsValidFsRef(a) && IsValidFsRef(b) && a.device == b.device && a.inode == b.inode;
}

void ClearFsRef(FSRef* ref) {
  if (!ref) return;
  ref->path.clear();
  ref->device = 0;
  ref->inode = 0;
}

OSErr MakeFsSpec(const FSRef& parent, const std::string& name, FSSpec* out) {
  if (!out) return paramErr;
  *out = FSSpec();
  if (!IsValidFsRef(parent)) return paramErr;
  // A name is one component: no separator, no NUL, not a walk up or sideways.
  if (!IsSingleName(name)) return bdNamErr;
  struct stat info;
  // The parent may have been removed or replaced since its reference was made.
  if (stat(parent.path.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) return dirNFErr;
  out->parent = parent.path;
  out->name = name;
  return noErr;
}

OSErr FsRefFromSpec(const FSSpec& spec, FSRef* out) {
  if (!out) return paramErr;
  ClearFsRef(out);
  if (spec.parent.empty() || spec.name.empty()) return paramErr;
  // "." and ".." pass this check and are then resolved whole by MakeFsRef.
  if (spec.name.find('/') != std::string::npos) return bdNamErr;
  return MakeFsRef(spec.parent == "/" ? "/" + spec.name : spec.parent + "/" + spec.name, out);
}

OSErr ErrnoToOSErr(int error) {
  switch (error) {
    case 0: return noErr;
    case ENOENT: return fnfErr;
    case ENOTDIR: return dirNFErr;
    case EEXIST: return dupFNErr;
    case EACCES:
    case EPERM: return permErr;
    case EROFS: return wPrErr;
    case ENOSPC:
    case EDQUOT: return dskFulErr;
    case EBUSY:
    case ENOTEMPTY: return fBsyErr;
    case EISDIR: return notAFileErr;
    case ENAMETOOLONG: return errFSNameTooLong;
    case EILSEQ: return nameRefusedErr;
    case EFBIG: {
      rlimit limit;
      // fileSizeLimitErr only when getrlimit succeeds and the soft limit is finite.
      return getrlimit(RLIMIT_FSIZE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY ? OSErr(fileSizeLimitErr)
                                                                                      : OSErr(fileTooBigErr);
    }
    case EINVAL: return paramErr;
    case ENOMEM: return memFullErr;
    case EXDEV: return diffVolErr;
    case kFileChangedError: return fileChangedErr;
    case EMFILE:
    case ENFILE: return tmfoErr;
    default: return ioErr;
  }
}

OSErr ErrnoToOSErrAt(int error, const std::string& hostPath) {
  // EINVAL is tested first, because ErrnoToOSErr would make it paramErr.
  if (error == EINVAL) return nameRefusedErr;
  if (error != ENOSPC) return ErrnoToOSErr(error);
  // The volume of the item, or of the nearest folder above it that exists.
  std::string path = hostPath;
  struct statvfs volume;
  // For "/v/new/f", where "new" does not exist, statvfs fails on the path and its folder and
  // succeeds on "/v". A parent that is empty or equal to the path ends the walk with dskFulErr.
  while (statvfs(path.c_str(), &volume) != 0) {
    const std::string up = HostParentFolder(path);
    if (up.empty() || up == path) return dskFulErr;
    path = up;
  }
  // A volume that counts no inodes has none to run out of.
  const bool root = geteuid() == 0;
  const fsfilcnt_t freeInodes = root ? volume.f_ffree : volume.f_favail;
  const fsblkcnt_t freeBlocks = root ? volume.f_bfree : volume.f_bavail;
  // With f_files 1000, no free inodes and 500 free blocks this is dirFulErr; with no free blocks
  // it is dskFulErr.
  return volume.f_files != 0 && freeInodes == 0 && freeBlocks != 0 ? OSErr(dirFulErr) : OSErr(dskFulErr);
}

OSErr LinkErrnoToOSErr(int error, const std::string& hostPath) {
  // Other errors go through ErrnoToOSErrAt, so EINVAL is nameRefusedErr here too.
  return error == EPERM || error == EOPNOTSUPP || error == ENOSYS ? OSErr(linksUnsupportedErr)
                                                                  : ErrnoToOSErrAt(error, hostPath);
}

}  // namespace plat
