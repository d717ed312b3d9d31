/*
 * Reads all of a folder's item names once, when Open runs, into a sorted vector that Next hands
 * out one at a time; Close empties it.
 */
#include "platform/folder_iteration.h"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "platform/forks.h"
#include "platform/file_refs.h"
#include "platform/owners.h"

namespace plat {

OSErr FolderListing::Open(const std::string& hostFolder) {
  // A failed Open leaves the listing closed and empty.
  Close();
  if (hostFolder.empty()) return fnfErr;
  std::string path = hostFolder;
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  int fd = open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  // O_NOFOLLOW on a link gives ELOOP, reported as dirNFErr.
  if (fd < 0) return errno == ELOOP ? OSErr(dirNFErr) : ErrnoToOSErr(errno);
  DIR* folder = fdopendir(fd);
  if (!folder) {
    OSErr result = ErrnoToOSErr(errno);
    close(fd);
    return result;
  }
  folder_ = path == "/" ? path : path + "/";
  names_.clear();
  int readError = 0;
  for (;;) {
    // readdir returns null both at the end and on an error; only errno tells them apart.
    errno = 0;
    const dirent* entry = readdir(folder);
    if (!entry) {
      readError = errno;
      break;
    }
    std::string name = entry->d_name;
    if (name == "." || name == ".." || name == kTurnFileName || IsHiddenSidecar(folder_, name)) continue;
    names_.push_back(std::move(name));
  }
  OSErr result = ErrnoToOSErr(readError);
  closedir(folder);
  if (result != noErr) {
    names_.clear();
    return result;
  }
  // std::string comparison sorts by bytes, making walks repeatable.
  std::sort(names_.begin(), names_.end());
  next_ = 0;
  open_ = true;
  return noErr;
}

OSErr FolderListing::Next(std::string* name) {
  if (!open_ || next_ >= names_.size()) return errFSNoMoreItems;
  *name = names_[next_++];
  return noErr;
}

void FolderListing::Close() {
  open_ = false;
  names_.clear();
  next_ = 0;
}

}  // namespace plat
