/*
 * Keeps an item's Finder info and locked flag in user extended attributes, and in the sidecar
 * (forks.h) when the file system refuses such attributes; Finder info of a symbolic link always
 * goes to the sidecar. The attribute calls are the l-forms, so a link is never followed. The test
 * flag attributesRefused makes each attribute call fail as ENOTSUP, which sends the calls down the
 * sidecar branch. On a file system that keeps attributes, a missing attribute reads as zeroed
 * Finder info or as unlocked, and the sidecar is not read.
 */
#include "platform/finder_info.h"

#include <sys/stat.h>
#include <sys/xattr.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

#include "platform/byte_order.h"
#include "platform/file_refs.h"
#include "platform/forks.h"

namespace plat {

// The "user." prefix puts both names in the namespace that Linux lets a file's owner write.
const char kFinderInfoAttribute[] = "user.com.apple.FinderInfo";
const char kLockedAttribute[] = "user.com.glimmerbox.Locked";

// Offsets count bytes and values are big-endian, so the word at offset 8 is bytes 8 and 9.
UInt16 FinderInfoBytes::Word(size_t offset) const { return UInt16(GetBig16(&bytes[offset])); }

void FinderInfoBytes::SetWord(size_t offset, UInt16 value) { PutBig16(&bytes[offset], value); }

UInt32 FinderInfoBytes::Long(size_t offset) const { return GetBig32(&bytes[offset]); }

void FinderInfoBytes::SetLong(size_t offset, UInt32 value) { PutBig32(&bytes[offset], value); }

namespace {

// The test seam (see finder_info.h).
bool attributesRefused = false;

// Whether the failure of an attribute call says that the file system keeps
// no user extended attributes.
bool IsUnsupported(int error) { return error == ENOTSUP || error == EOPNOTSUPP; }

// The item's path without the separator a folder path may end in, so that
// its sidecar can be named.
std::string ItemPath(const std::string& hostPath) {
  std::string path = hostPath;
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  return path;
}

[[nodiscard]] int SetAttribute(const std::string& hostPath, const char* name, const void* value, size_t size) {
  if (attributesRefused) {
    // errno is set so that callers testing IsUnsupported(errno) take the sidecar branch.
    errno = ENOTSUP;
    return -1;
  }
  // Flags of 0 create the attribute or replace it.
  return lsetxattr(hostPath.c_str(), name, value, size, 0);
}

[[nodiscard]] OSErr ItemResult(const std::string& hostPath, bool* isLink = nullptr) {
  struct stat info;
  if (lstat(hostPath.c_str(), &info) != 0) return ErrnoToOSErr(errno);
  if (isLink) *isLink = S_ISLNK(info.st_mode);
  return noErr;
}

// Reads an attribute of any length; false when it is absent or unreadable,
// with `*unsupported` when the file system keeps no such attributes.
[[nodiscard]] bool ReadAttribute(const std::string& hostPath, const char* name, std::vector<UInt8>* value,
                                 bool* unsupported = nullptr) {
  if (unsupported) *unsupported = attributesRefused;
  if (attributesRefused) return false;
  // Each try asks for the size, then reads. ERANGE means the value grew in between; after four
  // such tries the read fails.
  for (int attempt = 0; attempt < 4; ++attempt) {
    ssize_t size = lgetxattr(hostPath.c_str(), name, nullptr, 0);
    if (size < 0 && unsupported) *unsupported = IsUnsupported(errno);
    if (size < 0) return false;
    value->assign(size_t(size), 0);
    // A present but empty attribute counts as read, with no second call.
    if (size == 0) return true;
    ssize_t read = lgetxattr(hostPath.c_str(), name, value->data(), value->size());
    if (read >= 0) {
      // The value may have shrunk between the calls.
      value->resize(size_t(read));
      return true;
    }
    if (errno != ERANGE) return false;  // grew between the two calls: ask again
  }
  return false;
}

}  // namespace

OSErr ReadFinderInfo(const std::string& hostPath, FinderInfoBytes* out) {
  bool isLink = false;
  if (OSErr result = ItemResult(hostPath, &isLink); result != noErr) return result;
  *out = FinderInfoBytes();
  std::vector<UInt8> value;
  bool unsupported = false;
  if (!isLink && ReadAttribute(hostPath, kFinderInfoAttribute, &value, &unsupported)) {
    // A value shorter than kFinderInfoSize leaves the rest zero, and a longer one is cut to it.
    std::memcpy(out->bytes, value.data(), std::min(value.size(), kFinderInfoSize));
  } else if (isLink || unsupported) {
    // Resetting on failure leaves zeros whatever the sidecar read may have written.
    if (!ReadSidecarFinderInfo(ItemPath(hostPath), out->bytes)) *out = FinderInfoBytes();
  }
  return noErr;
}

OSErr WriteFinderInfo(const std::string& hostPath, const FinderInfoBytes& info) {
  bool isLink = false;
  if (OSErr result = ItemResult(hostPath, &isLink); result != noErr) return result;
  if (!isLink && SetAttribute(hostPath, kFinderInfoAttribute, info.bytes, kFinderInfoSize) == 0) return noErr;
  // errno is tested straight after the failed call; only a refusal of attributes falls through to
  // the sidecar.
  if (!isLink && !IsUnsupported(errno)) return ErrnoToOSErr(errno);
  return WriteSidecarFinderInfo(ItemPath(hostPath), info.bytes);
}

bool IsLocked(const std::string& hostPath) {
  std::vector<UInt8> value;
  bool unsupported = false;
  // An empty value counts as unlocked. With no lstat here, a missing item fails without marking
  // attributes unsupported and reads as unlocked.
  if (ReadAttribute(hostPath, kLockedAttribute, &value, &unsupported)) return !value.empty() && value[0] != 0;
  return unsupported && ReadSidecarLocked(ItemPath(hostPath));
}

OSErr SetLocked(const std::string& hostPath, bool locked) {
  bool isLink = false;
  if (OSErr result = ItemResult(hostPath, &isLink); result != noErr) return result;
  if (locked) {
    const UInt8 on = 1;
    if (SetAttribute(hostPath, kLockedAttribute, &on, 1) == 0) return noErr;
    // Unlike WriteFinderInfo, a link tries the attribute first, and its refusal is returned rather
    // than written to the sidecar.
    if (isLink || !IsUnsupported(errno)) return ErrnoToOSErr(errno);
    return WriteSidecarLocked(ItemPath(hostPath), true);
  }
  // errno is taken before any other call can change it.
  const int removed = attributesRefused ? -1 : lremovexattr(hostPath.c_str(), kLockedAttribute);
  const int error = attributesRefused ? ENOTSUP : errno;
  // ENODATA: the lock attribute was never there, so there is nothing to clear.
  if (removed == 0 || error == ENODATA) return noErr;
  if (!IsUnsupported(error)) return ErrnoToOSErr(error);
  // SetLocked never writes a lock for a link to the sidecar, so a link has none to clear.
  return isLink ? OSErr(noErr) : WriteSidecarLocked(ItemPath(hostPath), false);
}

OSErr RefuseIfLocked(const std::string& hostPath) {
  // A missing item reads as unlocked, so it gives noErr.
  return IsLocked(hostPath) ? fLckdErr : noErr;
}

void SetExtendedAttributesRefusedForTesting(bool refused) { attributesRefused = refused; }

}  // namespace plat
