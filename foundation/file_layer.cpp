/*
 * Thin layer over the platform's host-path operations: FSRef and CPathName inputs are checked with
 * CheckFsRef or IsSingleName before any host call, and results come back as bool or a result code.
 * Path-based wrappers first resolve a CPathName with GetFsRefForPathString and then call the FSRef
 * form. Streams and stdio files open only through OpensAsFile, which admits regular files and
 * refuses writes to locked ones. Extension edits of Pascal names and path strings share
 * ReplaceExtension.
 */
#include "foundation/file_layer.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

#include "platform/file_ops.h"
#include "platform/folder_iteration.h"
#include "platform/forks.h"
#include "platform/host_paths.h"
#include "platform/text_encoding.h"

namespace {

[[nodiscard]] bool IsFolderRef(const FSRef* ref) {
  plat::CatalogInfo info;
  // A ref that fails CheckFsRef counts as no folder, so callers that need one simply fail.
  return CheckFsRef(ref, &info) == noErr && (info.nodeFlags & kFSNodeIsDirectoryMask);
}

[[nodiscard]] bool IsWriteMode(const char* mode) {
  // Any of 'w', 'a' or '+' means writing, so "r+" is refused on a locked file just as "w" is.
  return std::strpbrk(mode, "wa+") != nullptr;
}

[[nodiscard]] bool IsWriteMode(std::ios::openmode mode) {
  return (mode & (std::ios::out | std::ios::app | std::ios::trunc)) != 0;
}

// Only regular files (also through a link) open as files: a folder or a
// FIFO would give a stream that fails or blocks.
[[nodiscard]] bool OpensAsFile(const FSRef* ref, bool writing) {
  if (CheckFsRef(ref) != noErr) return false;
  struct stat info;
  if (stat(ref->path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return false;
  // Only writers are checked for the lock; a locked file still opens for reading.
  return !writing || plat::RefuseIfLocked(ref->path) == noErr;
}

template <typename Stream>
[[nodiscard]] bool OpenStream(const FSRef* ref, Stream& stream, std::ios::openmode mode) {
  if (!OpensAsFile(ref, IsWriteMode(mode))) return false;
  stream.open(ref->path, mode);
  return stream.is_open();
}

// The text after the last '.' of the name at [start, end) is replaced.
void ReplaceExtension(std::string& text, size_t start, const char* extension) {
  // A null extension acts as empty, which removes the old extension together with its dot.
  std::string ext = extension ? extension : "";
  size_t end = text.size();
  // Searches back from the last character; a dot before `start` belongs to a folder, so "a.b/c"
  // with start 4 and "txt" becomes "a.b/c.txt".
  size_t dot = text.rfind('.', end == 0 ? 0 : end - 1);
  if (dot != std::string::npos && dot >= start) {
    // With an extension the dot stays and only what follows it changes ("x.gif" with "png" gives
    // "x.png"); with none the dot goes too ("x.gif" becomes "x").
    text.erase(ext.empty() ? dot : dot + 1);
    text += ext;
  } else if (!ext.empty()) {
    text += "." + ext;
  }
}

}  // namespace

bool ToHostItemName(const char* name, std::string* host) {
  if (!name) return false;
  std::string text(name);
  // *host is written only for a single item name; on failure it is left untouched.
  if (!plat::IsSingleName(text)) return false;
  *host = plat::ToHostPath(text);
  return true;
}

bool DeleteFsRef(const FSRef* ref) {
  return CheckFsRef(ref) == noErr && plat::DeleteItem(ref->path) == noErr;
}

bool MoveFsRef(const FSRef* ref, const FSRef* folderRef) {
  // A destination that is not a folder fails before any host call.
  return CheckFsRef(ref) == noErr && IsFolderRef(folderRef) &&
         plat::MoveItemToFolder(ref->path, folderRef->path) == noErr;
}

bool RenameFsRef(const FSRef* ref, const char* name) {
  std::string host;
  return ToHostItemName(name, &host) && CheckFsRef(ref) == noErr &&
         plat::RenameItem(ref->path, host) == noErr;
}

bool RenameFileAtPath(const CPathName& path, const char* name) {
  FSRef ref;
  return path.GetFsRef(&ref) && RenameFsRef(&ref, name);
}

bool CreateFileAtUrl(FSRef* refOut, CFURLRef url, u32 whichInfo, const plat::CatalogInfo* info,
                     OSErr* status) {
  OSErr ignored;
  OSErr& result = status ? *status : ignored;
  // A local stands in when status is null, so result can always be written; every early exit
  // before a host error is known reports kUrlPartMissingErr.
  result = kUrlPartMissingErr;
  // The root and relative URLs give no parent and name to create in.
  if (!url || url->Path().empty() || url->Path() == "/" || !url->IsAbsolute()) return false;
  std::string parentPath, name;
  plat::SplitHostPath(url->Path(), &parentPath, &name);
  FSRef parent;
  if (!plat::IsSingleName(name)) return false;
  if ((result = plat::MakeFsRef(parentPath, &parent)) != noErr) {
    if (result == fnfErr) result = dirNFErr;  // the folder to hold it is missing
    return false;
  }
  struct stat folder;
  // A parent that exists but is no folder (stat follows links) is reported as dirNFErr, not as the
  // host's error.
  if (stat(parent.path.c_str(), &folder) != 0 || !S_ISDIR(folder.st_mode)) {
    result = dirNFErr;
    return false;
  }
  std::string path = plat::JoinHostPath(parent.path, name);
  // O_EXCL makes creation fail on any existing item, a link included, so nothing is overwritten or
  // followed.
  int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (fd < 0) {
    result = plat::ErrnoToOSErrAt(errno, path);
    return false;
  }
  close(fd);
  result = noErr;
  // Finder information first, then the lock, each only when info is given and whichInfo selects
  // it; a failure of either removes the new file below.
  if (info && (whichInfo & kFSCatInfoFinderInfo)) result = plat::WriteFinderInfo(path, info->finderInfo);
  if (result == noErr && info && (whichInfo & kFSCatInfoNodeFlags) &&
      (info->nodeFlags & kFSNodeLockedMask))
    result = plat::SetLocked(path, true);
  FSRef ref;
  if (result == noErr) result = plat::MakeFsRef(path, &ref);
  if (result != noErr) {
    unlink(path.c_str());  // a file without its information is not the file asked for
    return false;
  }
  if (refOut) *refOut = ref;
  return true;
}

bool GetFsRefForUrl(FSRef* refOut, CFURLRef url, OSErr* status) {
  OSErr ignored;
  OSErr& result = status ? *status : ignored;
  result = kUrlPartMissingErr;
  if (!url || url->Path().empty() || !url->IsAbsolute()) return false;
  FSRef ref;
  // The root has no parent to resolve, so it is made directly.
  if (url->Path() == "/") {
    result = plat::MakeFsRef("/", &ref);
  } else {
    std::string parentPath, name;
    plat::SplitHostPath(url->Path(), &parentPath, &name);
    FSRef parent;
    if (name.empty()) return false;
    result = plat::MakeFsRef(parentPath, &parent);
    // The name is joined onto the parent's resolved host path rather than onto the URL's text.
    if (result == noErr) result = plat::MakeFsRef(plat::JoinHostPath(parent.path, name), &ref);
  }
  if (result != noErr) return false;
  if (refOut) *refOut = ref;
  return true;
}

bool GetFsRefForPathString(const CPathName& path, FSRef* refOut) {
  FSRef ref;
  // An empty path fails before any lookup; refOut is written only on success.
  if (path.IsEmpty() || !path.GetFsRef(&ref)) return false;
  if (refOut) *refOut = ref;
  return true;
}

bool GetFsRefOfExistingPath(const CPathName& path, FSRef* refOut) {
  return GetFsRefForPathString(path, refOut);
}

FILE* OpenStdioFileForFsRef(const FSRef* ref, const char* mode) {
  // A null mode fails here, before the file is checked.
  if (!mode || !OpensAsFile(ref, IsWriteMode(mode))) return nullptr;
  return std::fopen(ref->path.c_str(), mode);
}

FILE* OpenStdioFileAtPath(const CPathName& path, const char* mode) {
  FSRef ref;
  return GetFsRefForPathString(path, &ref) ? OpenStdioFileForFsRef(&ref, mode) : nullptr;
}

bool OpenInputFileStream(const FSRef* ref, std::ifstream& stream, std::ios::openmode mode) {
  // in is always added, so the caller's mode only contributes flags such as binary or ate.
  return OpenStream(ref, stream, mode | std::ios::in);
}

bool OpenOutputFileStream(const FSRef* ref, std::ofstream& stream, std::ios::openmode mode) {
  return OpenStream(ref, stream, mode | std::ios::out);
}

bool OpenFileStreamForFsRef(const FSRef* ref, std::fstream& stream, std::ios::openmode mode) {
  return OpenStream(ref, stream, mode);
}

bool OpenFileStreamAtPath(const CPathName& path, std::fstream& stream, std::ios::openmode mode) {
  FSRef ref;
  return GetFsRefForPathString(path, &ref) && OpenFileStreamForFsRef(&ref, stream, mode);
}

bool MovePathToFolderRef(const CPathName& path, const FSRef* folderRef) {
  FSRef ref;
  return GetFsRefForPathString(path, &ref) && MoveFsRef(&ref, folderRef);
}

bool MovePathToFolder(const CPathName& path, const FSRef* folderRef) {
  return MovePathToFolderRef(path, folderRef);
}

bool DeletePath(const CPathName& path) {
  FSRef ref;
  return GetFsRefForPathString(path, &ref) && DeleteFsRef(&ref);
}

std::string GetFsRefPathString(const FSRef* ref, bool asFolder) {
  if (CheckFsRef(ref) != noErr) return std::string();
  CPathName path(ref);
  int style = GetOutputPathStyle();
  std::string text = path.GetAbsolutePath(style);
  if (text.empty() || !asFolder) return text;
  // The separator follows the output style; trailing ones are stripped so exactly one ends the
  // text, so "/a/b//" becomes "/a/b/".
  char separator = style == kCFURLHFSPathStyle ? ':' : style == kCFURLWindowsPathStyle ? '\\' : '/';
  while (!text.empty() && text.back() == separator) text.pop_back();
  return text + separator;
}

bool SetPascalNameExtension(unsigned char* name, const char* extension) {
  if (!name) return false;
  // name[0] is the length, so at most 255 characters are read, starting at name + 1.
  std::string text(reinterpret_cast<const char*>(name + 1), name[0]);
  ReplaceExtension(text, 0, extension);
  // Nothing is written before this check, so a result too long for the length byte leaves name
  // unchanged.
  if (text.size() > 255) return false;
  // A Pascal string: the length byte, then the characters with no terminator.
  name[0] = UInt8(text.size());
  std::copy(text.begin(), text.end(), name + 1);
  return true;
}

void SetPathStringExtension(std::string& path, const char* extension) {
  // Only the separator of the path's own form counts: a POSIX name's own ':'
  // belongs to the name.
  const char separator = CPathName(path).GetPathStyle() == kCFURLHFSPathStyle ? ':' : '/';
  size_t end = path.size();
  while (end > 0 && path[end - 1] == separator) --end;
  // Trailing separators are set aside and put back, so "/a/b.txt/" with "md" gives "/a/b.md/".
  std::string trailing = path.substr(end);
  std::string text = path.substr(0, end);
  const size_t at = text.rfind(separator);
  // The name starts after the last separator, so a dot in a folder's name is never taken as the
  // extension.
  ReplaceExtension(text, at == std::string::npos ? 0 : at + 1, extension);
  path = text + trailing;
}

bool CreateFileWithTypeCreator(const CPathName& path, const CFileTypeCreator* tc, bool replace) {
  CFileTypeCreator defaults;
  const CFileTypeCreator& record = tc ? *tc : defaults;
  // Empty and folder paths are refused before anything existing is deleted.
  if (path.IsEmpty() || path.IsFolderPath()) return false;
  FSRef existing;
  if (path.GetFsRef(&existing)) {
    // Only a file or a link makes way for the new file, never a folder.
    if (!replace || plat::GetItemKind(existing.path) == plat::ItemKind::folder || !DeleteFsRef(&existing))
      return false;
  }
  // The URL created here is released right after CreateFileAtUrl, whatever that returns.
  CFURLRef url = path.CreateUrl();
  if (!url) return false;
  plat::CatalogInfo info;
  // The record's codes and flags become catalog information that CreateFileAtUrl applies; a null
  // tc gives a default CFileTypeCreator's values.
  info.finderInfo.SetFileType(record.type);
  info.finderInfo.SetFileCreator(record.creator);
  if (record.invisible) info.finderInfo.SetFileFlags(kFinderInvisible);
  if (record.locked) info.nodeFlags |= kFSNodeLockedMask;
  OSErr error = noErr;
  // Creation uses O_EXCL, so an item that appears after the delete above makes this fail rather
  // than be overwritten.
  bool created = CreateFileAtUrl(nullptr, url, kFSCatInfoFinderInfo | kFSCatInfoNodeFlags, &info, &error);
  CFRelease(url);
  // Kept for the message that reports the failure.
  if (!created) SetLastPathError(error);
  return created;
}

bool CreateFileInFolder(const char* name, const FSRef* folderRef, CPathName* pathOut,
                        const CFileTypeCreator* tc, bool replace) {
  std::string host;
  // The name and the folder are both checked before any path is built.
  if (!ToHostItemName(name, &host) || !IsFolderRef(folderRef)) return false;
  CPathName folder(folderRef);
  if (folder.IsEmpty()) return false;
  CPathName file;
  file.CombineFolderAndName(name, folder);
  if (!CreateFileWithTypeCreator(file, tc, replace)) return false;
  if (pathOut) *pathOut = file;
  return true;
}

bool CreateFolderInFsRef(const char* name, const FSRef* folderRef, FSRef* newRefOut) {
  std::string host;
  if (!ToHostItemName(name, &host) || CheckFsRef(folderRef) != noErr) return false;
  std::string path = plat::JoinHostPath(folderRef->path, host);
  // Mode 0777 is narrowed by the process umask.
  if (mkdir(path.c_str(), 0777) != 0) {
    struct stat info;
    // An existing folder of that name counts as success; lstat means that a link to a folder does
    // not.
    if (errno != EEXIST || lstat(path.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) return false;
  }
  FSRef ref;
  if (plat::MakeFsRef(path, &ref) != noErr) return false;
  if (newRefOut) *newRefOut = ref;
  return true;
}

bool CreateFolderAtPath(const char* name, const CPathName& folderPath, FSRef* newRefOut) {
  FSRef folder;
  return GetFsRefForPathString(folderPath, &folder) && CreateFolderInFsRef(name, &folder, newRefOut);
}

bool CreateFolderInParent(const CPathName& path, FSRef* newRefOut) {
  // The path is made absolute so that its parent and last component can be taken.
  CPathName absolute(path.GetAbsolutePath(0));
  FSRef parent;
  if (absolute.IsEmpty() || !absolute.GetParentFsRef(&parent)) return false;
  std::string name = absolute.GetLastComponent();
  return CreateFolderInFsRef(name.c_str(), &parent, newRefOut);
}

u64 GetFolderTreeSize(const FSRef* folderRef) {
  // A bad ref or a non-folder sums to 0, the same as an empty folder.
  if (!IsFolderRef(folderRef)) return 0;
  u64 total = 0;
  // A work list instead of recursion, so a deep tree grows the heap, not the stack.
  std::vector<std::string> pending{folderRef->path};
  plat::FolderListing listing;
  while (!pending.empty()) {
    std::string folder = std::move(pending.back());
    pending.pop_back();
    // A folder that cannot be listed is skipped, so the total can fall short instead of failing.
    if (listing.Open(folder) != noErr) continue;
    std::string name;
    while (listing.Next(&name) == noErr) {
      std::string item = plat::JoinHostPath(folder, name);
      struct stat info;
      // lstat does not follow links: a link adds its own size and a linked folder is never
      // entered, so link loops cannot repeat the walk.
      if (lstat(item.c_str(), &info) != 0) continue;
      if (S_ISDIR(info.st_mode)) {
        pending.push_back(item);
      } else {
        total += u64(info.st_size);
      }
    }
    listing.Close();
  }
  return total;
}

bool GetPathFromFullHfsPath(const char* hfsPath, CPathName* pathOut) {
  if (!hfsPath || !pathOut) return false;
  CPathName hfs(hfsPath);
  FSRef ref;
  // Only an HFS-style path, ':'-separated, that resolves to a ref is accepted.
  if (hfs.GetPathStyle() != kCFURLHFSPathStyle || !hfs.GetFsRef(&ref)) return false;
  CPathName resolved(&ref);
  // The resolved item is written back in the output path style, and an empty result fails without
  // touching pathOut.
  std::string text = resolved.GetAbsolutePath(GetOutputPathStyle());
  if (text.empty()) return false;
  pathOut->SetPath(text.c_str());
  return true;
}
