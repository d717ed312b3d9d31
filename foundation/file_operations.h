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
// process is gone left there. The number of items removed.
int RemoveLeftoversOfStoppedSaves(const CPathName& file);
// The same beside each of the files, each folder looked through once.
int RemoveLeftoversOfStoppedSaves(const std::vector<CPathName>& files);

// What tells one content of a file from another without reading it: the
// file's identity (device and inode: a file saved whole by replacement is
// a new one), its size and its time of last change. A file written by
// another program since the stamp was taken has another stamp.
struct CFileStamp {
  bool exists = false;
  u64 device = 0;
  u64 inode = 0;
  u64 size = 0;
  s64 seconds = 0;
  s64 nanoseconds = 0;
  bool operator==(const CFileStamp&) const = default;
};
// The stamp of the file at `path`, links followed; one that does not exist
// (or is no file) when nothing can be read of it.
CFileStamp ReadFileStamp(const CPathName& path);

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
  // The stamp of the file that Commit put in place, as it was put there
  // (taken before it took the file's name, so that a later change by
  // another program shows); one that does not exist before a Commit.
  const CFileStamp& GetCommittedStamp() const { return committed_; }

 private:
  CPathName target_{nullptr};
  CPathName temporary_{nullptr};
  CFileStamp committed_;
};
