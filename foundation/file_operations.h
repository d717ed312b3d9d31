// File and folder operations on file-system references: deleting whole
// trees, and the 'SIZE' resource by spec. The operations on paths (create,
// delete, rename, move, unique and backup names, alias files, launching)
// are CPathName's, declared in path_name.h and built in
// file_operations.cpp.
//
// Tree deletion unlocks locked items on its way, deletes links as links
// (never following them), carries each file's sidecar along, and stops at
// the first error, leaving what it has not reached.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "foundation/path_name.h"
#include "platform/file_refs.h"
#include "platform/mac_types.h"

// Deletes a folder with everything in it; dirNFErr when the item is not a
// folder (nothing is deleted then).
[[nodiscard]] OSErr DeleteFolderTree(const FSRef* folder);
// Deletes a file, a link or a folder with everything in it; paramErr for a
// null reference.
[[nodiscard]] OSErr DeleteObjectUnlocked(const FSRef* item);
// Deletes everything inside a folder and keeps the folder.
[[nodiscard]] OSErr DeleteFolderContents(const FSRef* folder);

// The 'SIZE' resource -1 of the file a spec names (see CPathName::SetSizeResource).
[[nodiscard]] bool SetSizeResource(const FSSpec* spec, u32 preferred, u32 minimum);

// A file of the user's saved whole: the new content is written into a file
// beside the file it replaces and then put in that file's place, so that a
// save that fails leaves the file as it was. A path that is a symbolic link
// (or a chain of them) saves the file the link leads to and the link stays,
// and the new file keeps the owner and mode of the file it replaces. A new
// content that is not put in place is deleted with the object.
//
// The new content is written under a hidden name of the saving process's
// own (kSaveInTheMakingPrefix, the owner token and a number:
// plat::NewOwnedName), so that two saves beside each other never share a
// file, and what a save that was stopped (killed) left there is known by
// its name: the next save beside it, or the opening of a file there
// (RemoveLeftoversOfStoppedSaves), removes it once its process is gone.
// Nothing of a running save and no file of the user's is touched.
extern const char kSaveInTheMakingPrefix[];  // ".glimmerbox-save-"

// Removes, from the folder of `file`, the new contents that saves whose
// process is gone left there, and the turn's file of a save that ended while
// it held the folder's turn. The number of new contents removed.
int RemoveLeftoversOfStoppedSaves(const CPathName& file);
// The same beside each of the files, each folder looked through once.
int RemoveLeftoversOfStoppedSaves(const std::vector<CPathName>& files);

// What tells one version of a file from another: the file's identity
// (device and inode: a file saved whole by replacement is a new one), its
// size and its time of last change, and where that time cannot tell (a
// volume may keep its times to the second or two, and a file changed again
// within that time keeps it) the checksum of its content. A file written by
// another program since the stamp was taken is another version.
struct CFileStamp {
  bool exists = false;
  u64 device = 0;
  u64 inode = 0;
  u64 size = 0;
  s64 seconds = 0;
  s64 nanoseconds = 0;
  // When the stamp was taken, by the system's clock: nanoseconds since 1970.
  s64 taken = 0;
  // The CRC-32 (crc32.h) of the content, when it was summed.
  bool summed = false;
  u32 checksum = 0;
};
// How far apart two times of change of a file may be and still read the
// same: the coarsest times that the volumes a user keeps files on give (2
// seconds), and a second for a file server whose clock runs behind this
// one's.
constexpr s64 kFileTimeGrainNanoseconds = 3'000'000'000;
// Whether any change of the file after the stamp was taken shows in its
// time of change: the time it had was older than that moment by more than
// kFileTimeGrainNanoseconds. Where it does not, only the checksum tells.
[[nodiscard]] bool TimeTellsLaterVersions(const CFileStamp& stamp);
// The stamp of the file at `path`, links followed, without its checksum;
// one that does not exist (or is no file) when nothing can be read of it.
CFileStamp ReadFileStamp(const CPathName& path);
// The same, with the checksum of the content where the time cannot tell
// a later version (the file is read then): a version to compare later ones
// with.
CFileStamp ReadFileVersion(const CPathName& path);
// Reads the whole regular file at `path` (links followed) of at most
// `maxBytes` bytes into `bytes`, and its stamp as it was read, with the
// checksum of the bytes read. False with errno in `*fileError` as
// plat::ReadRegularFile (EFBIG when too large).
[[nodiscard]] bool ReadFileAndStamp(const CPathName& path, size_t maxBytes, std::string* bytes, CFileStamp* stamp,
                                    int* fileError);
// Whether the file at `path` is still the version `seen` (both not there
// counts as the same). `now` receives its stamp as it is now, summed where
// its time cannot tell a later version, so that it can be compared with in
// turn. The content is read only where the time cannot tell.
[[nodiscard]] bool IsSameVersion(const CFileStamp& seen, const CPathName& path, CFileStamp* now);

class CFileReplacement {
 public:
  CFileReplacement() = default;
  ~CFileReplacement();
  CFileReplacement(const CFileReplacement&) = delete;
  CFileReplacement& operator=(const CFileReplacement&) = delete;

  // Finds the file that a save of `path` replaces (or makes) and makes an
  // empty file of a free name beside it for the new content (GetTemporary;
  // writers replace it). False when the path is empty or names a folder
  // (also through a link), when it is a link that leads nowhere or goes
  // round, or when no file can be made beside it.
  [[nodiscard]] bool Begin(const CPathName& path);
  // Where the new content is to be written.
  const CPathName& GetTemporary() const { return temporary_; }
  // The file that is replaced (or made).
  const CPathName& GetTarget() const { return target_; }
  // Puts the new content in place of the file, with that file's owner and
  // mode; false, the new content deleted and the file untouched, when that
  // fails.
  [[nodiscard]] bool Commit();
  // What CommitReplacing did.
  enum class Outcome { kReplaced, kKept, kNoTurn, kFailed };
  // Puts the new content in place, as Commit does, only while the file
  // there is the version `seen` (IsSameVersion) or is gone: the check and
  // the replacing are one step, in one turn at the file's folder
  // (plat::FolderTurn; the file is replaced by a rename, so that its own
  // lock would hold no later saver back), so that of two saves of one file
  // the later one sees the earlier one's. At another version the turn is
  // given up and `mayReplace` is asked (never while the turn is held): true
  // replaces the version it was asked about, which is checked again in the
  // turn (and asked about again when it changed once more); false keeps the
  // file and deletes the new content (kKept). Without `mayReplace` any
  // version is replaced, in the turn all the same. kNoTurn, with the reason
  // in `*turnError`, when the folder's turn cannot be had: nothing is
  // replaced then. kFailed as Commit fails.
  [[nodiscard]] Outcome CommitReplacing(const CFileStamp& seen, const std::function<bool()>& mayReplace,
                                        OSErr* turnError = nullptr);
  // The checksum of what was written into the temporary file (all of it,
  // and nothing else since): the stamp that a commit takes carries it.
  void SetWrittenChecksum(u32 checksum);
  // The stamp of the file that a commit put in place, as it was put there
  // (taken before it took the file's name, so that a later change by
  // another program shows); one that does not exist before a commit.
  const CFileStamp& GetCommittedStamp() const { return committed_; }

 private:
  CPathName target_{nullptr};
  CPathName temporary_{nullptr};
  CFileStamp committed_;
  bool summed_ = false;
  u32 checksum_ = 0;
};
