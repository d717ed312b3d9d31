// Item operations of the host layer that the file operations and the copy
// engine build on: kinds of items, symbolic links, owners and modes, and
// setting an item aside under a free name.
//
// Creating, deleting, renaming and moving with the sidecar carried along are
// in forks.h; these add what those do not cover. Paths are host (UTF-8)
// paths.
#pragma once

#include <sys/types.h>
#include <time.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/mac_types.h"

struct stat;

namespace plat {

// What an item is, without following a link.
enum class ItemKind { missing, file, folder, link, special };
ItemKind GetItemKind(const std::string& hostPath);
// True for a folder with nothing in it (not even a sidecar).
[[nodiscard]] bool IsEmptyFolder(const std::string& hostPath);

// Reads of a file's bytes hand on one version of it: the file is opened
// once, and its kind, size and bytes all come from that descriptor. A read
// that ends before the size, a file that holds more than its size, or a
// size, modification or change time that moves while it is read (its
// holes included) means that it changed: it is read again from its start,
// and when it has not held still through kMaxFileReadAttempts reads, the
// read fails with kFileChangedError.
constexpr int kMaxFileReadAttempts = 4;
// Not an error number of the system: the file changed each time it was read.
constexpr int kFileChangedError = 0x10000;

// Reads a whole regular file of at most `maxBytes` bytes into `out` (left as
// it was on failure). False with errno in `*fileError` (EFBIG when too
// large, EISDIR or EINVAL for items that are not regular files,
// kFileChangedError for one that did not hold still). The open does not
// block, so a pipe in place of the file cannot stall it. `opened`, when
// given, receives the status of the file that was read, as it was read.
[[nodiscard]] bool ReadRegularFile(const std::string& hostPath, size_t maxBytes, std::string* out, int* fileError,
                                   struct stat* opened = nullptr);
[[nodiscard]] bool ReadRegularFile(const std::string& hostPath, size_t maxBytes, std::vector<UInt8>* out,
                     int* fileError);
// The same read in pieces of at most kFilePieceBytes, each handed to `take`
// in order, so that a file of any length is read in little memory (the
// holes of a sparse file are handed on as zeros without being read). False,
// as ReadRegularFile is, before anything is read; with ECANCELED when
// `take` returned false, which ends the read. Before the file is read
// again, `restart` is called, to throw away what `take` was handed (false,
// or none given: the read fails with kFileChangedError at once).
constexpr size_t kFilePieceBytes = size_t(1) << 20;
[[nodiscard]] bool ReadRegularFileInPieces(const std::string& hostPath, uint64_t maxBytes,
                                           const std::function<bool(const UInt8*, size_t)>& take, int* fileError,
                                           const std::function<bool()>& restart = nullptr);

// Reads the first `count` bytes of a regular file (all of them when it
// holds fewer) into `out`, and its size into `*size`, both of one version
// of it, as ReadRegularFile reads it.
[[nodiscard]] bool ReadRegularFileHead(const std::string& hostPath, size_t count, std::vector<UInt8>* out,
                                       uint64_t* size, int* fileError);

// What tells whether an open file changed: its item, size and times, as
// fstat gives them. Equal states are one version of the file (a write
// moves its modification and change times).
struct FileState {
  dev_t device = 0;
  ino_t inode = 0;
  uint64_t size = 0;
  struct timespec modified = {};
  struct timespec changed = {};
};
[[nodiscard]] bool GetFileState(int fd, FileState* state);
[[nodiscard]] bool SameFileState(const FileState& a, const FileState& b);
// Whether the file open at `fd` still holds the version whose state was
// `before` and whose `length` bytes were read: nothing lies past them, and
// its state is the same.
[[nodiscard]] bool FileHeldStill(int fd, const FileState& before, uint64_t length);

// Test seam: `hook` is called before a file is opened for reading and
// before each read of its bytes (with the offset the read starts at), by
// the reads above and by reads of forks (forks.h). A test changes the file
// there. Null: none.
enum class FileReadStep { opening, reading };
void SetFileReadHookForTesting(std::function<void(const std::string& hostPath, FileReadStep step, uint64_t offset)> hook);
// Calls the hook, when one is set.
void BeforeFileRead(const std::string& hostPath, FileReadStep step, uint64_t offset);

// The relative path that leads from the folder `fromFolder` to `to`; both
// are canonical absolute paths ("b", "../c/d", "." for the folder itself).
std::string RelativeHostPath(const std::string& fromFolder, const std::string& to);
// Makes a symbolic link at `linkPath` (which must not exist: dupFNErr) that
// leads to `target` by a path relative to the link's folder. Both are
// canonical absolute paths. linksUnsupportedErr on a volume that makes no
// links (LinkErrnoToOSErr), as for CopyLinkItem.
[[nodiscard]] OSErr CreateRelativeLink(const std::string& linkPath, const std::string& target);
// Makes `to` a symbolic link holding the same text as the link `from`.
[[nodiscard]] OSErr CopyLinkItem(const std::string& from, const std::string& to);

// Gives an item an owner, a group and a mode (the permission bits of
// `mode`). An owner that this process may not give (EPERM) is passed over,
// and the set-user and set-group bits are then dropped; a link keeps the
// mode it has (Linux has none for links).
[[nodiscard]] OSErr SetOwnerAndMode(const std::string& hostPath, uid_t user, gid_t group, mode_t mode);

// The item a path leads to when its last name is a symbolic link, or a
// chain of them (each link's text taken from the link's own folder), in
// canonical form: `*target` receives it, or the path itself when it is no
// link. fnfErr (or dirNFErr) when the chain leads to nothing, and an error
// when it goes round or runs longer than the system follows. With
// `missingEnd`, a chain whose last link names an item that does not exist
// in a folder that does gives that item's path: where it would be made.
[[nodiscard]] OSErr FollowLinkChain(const std::string& hostPath, std::string* target, bool missingEnd = false);

// Renames an item, with its sidecar, to a free hidden name in its own folder
// (".DeleteMe", ".DeleteMe__", ".DeleteMe__0" ...), so that it can be
// restored or deleted later; the new path goes to `asidePath`.
[[nodiscard]] OSErr SetItemAside(const std::string& hostPath, std::string* asidePath);

}  // namespace plat
