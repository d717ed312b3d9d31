// Forks of the host layer.
//
// The data fork of a file is the file itself. A resource fork lives in an
// AppleDouble sidecar "._name" beside the file (entry 2 of the sidecar); a
// file without a sidecar has an empty resource fork, and a resource fork cut
// to nothing removes its sidecar. The item operations here carry the
// sidecar along with its file, and folder listings hide a sidecar whose file
// exists. Locked items (see finder_info.h) refuse write-opens, deletion,
// renaming and moving with fLckdErr.
//
// Open forks are addressed by reference numbers, as the File Manager does.
// Paths are host (UTF-8) paths.
#pragma once

#include <sys/types.h>

#include <functional>
#include <string>

#include "platform/file_ops.h"
#include "platform/mac_types.h"

// Fork permissions and positioning modes.
enum : SInt8 { fsCurPerm = 0, fsRdPerm = 1, fsWrPerm = 2, fsRdWrPerm = 3 };
enum : UInt16 { fsAtMark = 0, fsFromStart = 1, fsFromLEOF = 2, fsFromMark = 3 };

namespace plat {

enum class ForkKind { data, resource };

// The sidecar path of a file ("" for the root or a folder path ending in '/').
std::string SidecarPath(const std::string& hostPath);
// True when `name` in `hostFolder` is the sidecar of an item that exists
// there (such names are hidden from listings). A "._name" is a sidecar only
// when it is an AppleDouble file whose header holds together; any other
// file of that name is the user's, listed, copied and kept as any file.
[[nodiscard]] bool IsHiddenSidecar(const std::string& hostFolder, const std::string& name);
// True when the sidecar place of `hostPath` holds a file of the user's (a
// "._name" that is no AppleDouble file): the item's sidecar cannot go there.
[[nodiscard]] bool IsSidecarPlaceTaken(const std::string& hostPath);

// Opens a fork; fsCurPerm is read access. notAFileErr for a folder or any
// item that is not a regular file, fnfErr for a missing item, fLckdErr for a
// write-open of a locked item, ioErr for a corrupt sidecar. Opening a
// resource fork for writing creates its sidecar.
[[nodiscard]] OSErr OpenFork(const std::string& hostPath, ForkKind kind, SInt8 permission, SInt16* refNum);
[[nodiscard]] OSErr CloseFork(SInt16 refNum);
// Read and write at the mark, which advances by the bytes moved (*actual,
// may be null). Reading past the end gives eofErr with the bytes there were.
[[nodiscard]] OSErr ReadFork(SInt16 refNum, UInt64 count, void* buffer, UInt64* actual);
[[nodiscard]] OSErr WriteFork(SInt16 refNum, UInt64 count, const void* buffer, UInt64* actual);
// posErr when the new mark would lie before the start.
[[nodiscard]] OSErr SetForkPosition(SInt16 refNum, UInt16 mode, SInt64 offset);
[[nodiscard]] OSErr GetForkPosition(SInt16 refNum, SInt64* position);
[[nodiscard]] OSErr GetForkSize(SInt16 refNum, SInt64* size);
[[nodiscard]] OSErr SetForkSize(SInt16 refNum, SInt64 size);
// The state of the file an open fork's bytes lie in (its sidecar for a
// resource fork; a resource fork without one has the empty state), to
// tell whether it changed (file_ops.h).
[[nodiscard]] OSErr GetForkState(SInt16 refNum, FileState* state);
// Whether an open fork still is the version whose state was `before` and
// that `length` bytes were read of: a data fork holds no more than them, a
// resource fork is that long, and the file is in the same state.
[[nodiscard]] bool ForkHeldStill(SInt16 refNum, const FileState& before, UInt64 length);
// Whether the reference number names an open fork.
[[nodiscard]] bool IsForkOpen(SInt16 refNum);
// Whether this process has a resource fork of that file open.
[[nodiscard]] bool IsResourceForkOpen(dev_t device, ino_t inode);

// Size of a file's resource fork (0 without a sidecar or for a folder).
UInt64 ResourceForkSize(const std::string& hostPath);

// Finder information kept in an item's sidecar, in its AppleDouble
// Finder-info entry (32 bytes): the place for items that cannot carry
// extended attributes (symbolic links, and every item of a file system
// without user extended attributes). Reading gives false when the
// sidecar or the entry is missing or the sidecar is corrupt. Writing keeps
// the sidecar's other entries; writing zeros where there is no sidecar
// makes none.
[[nodiscard]] bool ReadSidecarFinderInfo(const std::string& hostPath, UInt8* bytes);
[[nodiscard]] OSErr WriteSidecarFinderInfo(const std::string& hostPath, const UInt8* bytes);
// The lock flag kept in an item's sidecar, in its AppleDouble Macintosh
// file information entry (bit 0 of its word), for items on file systems
// without extended attributes. Writing keeps the sidecar's other entries.
[[nodiscard]] bool ReadSidecarLocked(const std::string& hostPath);
[[nodiscard]] OSErr WriteSidecarLocked(const std::string& hostPath, bool locked);

// Item operations that carry the sidecar along.
// Deletes a file or an empty folder (fBsyErr when the folder is not empty).
[[nodiscard]] OSErr DeleteItem(const std::string& hostPath);
// Renames within the item's folder; dupFNErr when the name is taken,
// bdNamErr for an empty name, "." or "..", or one holding '/'.
[[nodiscard]] OSErr RenameItem(const std::string& hostPath, const std::string& newName);
// Moves into an existing folder keeping the name; dupFNErr when the name is
// taken there, dirNFErr when the destination is not a folder, diffVolErr
// across volumes, badMovErr for a folder moved into itself.
[[nodiscard]] OSErr MoveItemToFolder(const std::string& hostPath, const std::string& hostFolder);
// Puts the item at `newPath` in the place of `target` (one file system) in
// one step, so that `target` names at every moment the earlier item or the
// new one, whole: where nothing is there, a rename; a file over a file or a
// link, a rename that replaces it; where either is a folder, an exchange of
// the two (renameat2 with RENAME_EXCHANGE), after which the earlier item
// lies at `newPath`. `*earlierPath` receives where the earlier item lies
// now, for the caller to delete with DeleteEarlierItem ("" when it is gone
// or there was none). A file system that cannot exchange gets two renames:
// the earlier item to `newPath` + ".earlier" (with a note beside it,
// `newPath` + ".earlier-of", that names `target`), then the new one into
// place; a process stopped between the two leaves nothing under `target`,
// the new item still at `newPath` and the earlier item aside for
// PutBackEarlierItems. Sidecars go along with their files. fLckdErr for a
// locked target; on any failure both items stay where they were, but for
// one: where the new item cannot take the place and the earlier one cannot
// go back to it either, the earlier item stays aside with its note
// (IsEarlierItemAside), and the new one must stay at `newPath` until it is
// put back.
[[nodiscard]] OSErr PutInPlace(const std::string& newPath, const std::string& target, std::string* earlierPath);
// Deletes the earlier item that PutInPlace left at `earlierPath`, and then
// its note. A deletion that stops short leaves the rest with its note: a
// later PutBackEarlierItems finishes it.
[[nodiscard]] OSErr DeleteEarlierItem(const std::string& earlierPath);
// Whether an earlier item that PutInPlace set aside for the new item at
// `newPath` waits beside it, with its note, to be put back.
[[nodiscard]] bool IsEarlierItemAside(const std::string& newPath);
// Whether `name` is that of an earlier item PutInPlace set aside, or of its note.
[[nodiscard]] bool IsEarlierItemName(const std::string& name);
// Finishes, in `hostFolder`, what stopped processes left of PutInPlace on a
// file system without exchange, for each earlier item set aside whose name
// `abandoned` holds true of. Only a process stopped between the two renames
// leaves an earlier item that is still the item's: the new one is still
// under its own name, and the earlier one, whole, goes back under the name
// its note gives when nothing is there. Once the new item has taken the
// place, the earlier one is no longer the item's, whatever became of the
// new one since (renamed or deleted by the user), and may be partly
// deleted: it is deleted, never put back; so is one whose place the user
// has taken meanwhile. An earlier item without its note stays as it is: it
// is the user's data, and nothing says where it belongs. Notes left without
// their items go. The number of earlier items put back or deleted.
int PutBackEarlierItems(const std::string& hostFolder, const std::function<bool(const std::string& name)>& abandoned);

// Test seams. With `refused`, PutInPlace finds no exchange on any file
// system, as on one that offers none. `hook` is called before every rename
// of the item operations, and the other before every unlink and rmdir of
// the deletions (a test stops the process there).
void SetExchangeRefusedForTesting(bool refused);
void SetBeforeRenameHookForTesting(void (*hook)());
void SetBeforeDeleteHookForTesting(void (*hook)());
// Deletes an item and, for a folder, everything in it, unlocking locked
// items on the way; links are deleted, never followed. Folders of this
// process's user that it deletes are first given the rights their
// deletion needs (owner read, write and search), so that what was made of
// read-only folders can be deleted; nothing else changes mode. Stops at
// the first failure, leaving what it has not reached with its modes.
[[nodiscard]] OSErr DeleteTree(const std::string& hostPath);
// Empties a folder the way DeleteTree does, keeping the folder itself with
// its mode and lock; dirNFErr when the item is not a folder.
[[nodiscard]] OSErr DeleteFolderContents(const std::string& hostFolder);
// Gives `to` the resource fork of `from`: copies the sidecar, or removes a
// stale sidecar of `to` when `from` has none.
[[nodiscard]] OSErr CopySidecar(const std::string& from, const std::string& to);

}  // namespace plat
