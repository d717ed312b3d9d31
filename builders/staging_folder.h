// Building outputs aside and putting them in place only once complete, so
// that at every moment an output under its own name is either the one that
// was there or a whole new one, whether a build fails, is stopped at any
// moment or runs beside another.
//
// Everything a build keeps for itself in a shared folder carries its
// owner's token in its name (platform/owners.h): its staging folders in the
// application's work subfolder ("_build-<token>-<n>") and its outputs in the
// making in their output folder (".glimmerbox-<token>-<n>"). What a build
// that was stopped left there is removed by the next build that takes a
// turn at the folder (COutputTurn), once its owner is gone; what a live
// build owns, and anything of the user's, is never touched.
//
// CStagingFolder: a fresh folder of one build step in the application's
// work subfolder, deleted with its contents when the object goes.
// CPendingOutput: an output (a single file or a bundle) made under a hidden
// name of the build's own in its output folder and put in its place in one
// step once complete (plat::PutInPlace: a rename, or an exchange of the two
// folders); the earlier output is deleted only after that. It is deleted
// when it is never put in place. COutputTurn: builds that write into one
// output folder take turns, so that the outputs there all come from one
// build; a build that has to wait says so.
#pragma once

#include <cstddef>
#include <functional>
#include <string>

#include "foundation/path_name.h"
#include "platform/mac_types.h"
#include "platform/owners.h"

// The name prefixes of what builds keep for themselves: outputs in the
// making in an output folder, staging folders in the work subfolder.
extern const char kPendingOutputPrefix[];   // ".glimmerbox-"
extern const char kStagingFolderPrefix[];   // "_build-"

class CStagingFolder {
 public:
  CStagingFolder() = default;
  // What cannot be removed stays in the work folder: a destructor has nobody to tell.
  ~CStagingFolder() { static_cast<void>(Remove()); }
  CStagingFolder(const CStagingFolder&) = delete;
  CStagingFolder& operator=(const CStagingFolder&) = delete;

  // Makes a new empty folder "_build-<token>-<n>" of this process in the
  // work subfolder (which is made when missing). False when no such folder
  // can be made.
  [[nodiscard]] bool Create();
  // Deletes the folder with its contents; true when none is left.
  [[nodiscard]] bool Remove();

  // The folder (ends in "/"); empty before Create.
  const CPathName& GetFolder() const { return folder; }
  // `name` inside the folder; false when the name is not one item's name.
  [[nodiscard]] bool GetItem(const char* name, CPathName& item) const;

 private:
  CPathName folder{nullptr};
};

class CPendingOutput {
 public:
  CPendingOutput() = default;
  ~CPendingOutput();
  CPendingOutput(const CPendingOutput&) = delete;
  CPendingOutput& operator=(const CPendingOutput&) = delete;

  // Creates an empty hidden file (type and creator '????') or folder of
  // this build in the folder of `output`. False when the folder is missing
  // or nothing can be made there.
  [[nodiscard]] bool BeginFile(const CPathName& output);
  [[nodiscard]] bool BeginFolder(const CPathName& output);
  // Puts the item in the output's place in one step and then deletes the
  // earlier output. A single file never takes the place of a folder
  // (fBsyErr); a locked output is never replaced (fLckdErr). False, the
  // item kept for Discard and the earlier output untouched, on failure.
  [[nodiscard]] bool Commit(OSErr* error = nullptr);
  // Deletes the item with its contents unless it was put in place.
  void Discard();

  // The item under its hidden name (a folder's path ends in "/").
  const CPathName& GetPath() const { return path; }
  const CPathName& GetOutput() const { return output; }

 private:
  [[nodiscard]] bool Begin(const CPathName& output, bool folder);

  CPathName path{nullptr};
  CPathName output{nullptr};
  bool pending = false;
  bool isFolder = false;
};

// The turn of a build at an output folder, held while the object lives
// (plat::FolderTurn at the folder). While another build holds it,
// Take gives `say` the status text that tells so and waits until that
// build is done or has ended. Once the turn is held, what stopped builds
// left in the output folder and in the work subfolder is removed
// (RemoveLeftoversOfStoppedBuilds).
class COutputTurn {
 public:
  // False when the turn is not held: the folder is missing, or its turn
  // cannot be had (Refusal tells).
  [[nodiscard]] bool Take(const CPathName& outputFolder,
                          const std::function<void(const std::string& status)>& say = nullptr);
  void Release() { turn.Release(); }
  [[nodiscard]] bool IsHeld() const { return turn.IsHeld(); }
  const CPathName& GetFolder() const { return folder; }
  // How a build that did not get the turn fails: 0 when it goes on (the
  // turn is held, or the folder is missing or no folder, which the steps
  // that write there report); otherwise the message that names the folder
  // (kNoTurnMessage, or kNoTurnBecauseMessage with `*reason`).
  [[nodiscard]] int Refusal(std::string* reason) const;

 private:
  plat::FolderTurn turn;
  CPathName folder{nullptr};
  OSErr error = noErr;
};

// Removes from `folder` (when given) and from the application's work
// subfolder what builds whose process is gone left there: outputs in the
// making and staging folders, recognised by their names, and what stopped
// builds of earlier versions left under theirs. The number of items
// removed.
int RemoveLeftoversOfStoppedBuilds(const CPathName& folder);

// Writes the bytes over the contents of the file at `path` (made when
// missing), which keeps its permissions and Finder information; false when
// it cannot be opened or written whole.
[[nodiscard]] bool OverwriteFileContents(const CPathName& path, const void* data, size_t length);

// `name` inside `folder`; empty when it is not one item's name.
CPathName ChildPath(const CPathName& folder, const char* name);
// A folder `name` made inside `folder` (its path ends in "/"); empty when it
// cannot be made.
CPathName MakeSubFolder(const CPathName& folder, const char* name);

// Where a host path lies as the user knows it: a path inside an output in
// the making of this process (CPendingOutput, until it goes) becomes the
// same path inside its output; any other path stays as it is.
std::string OutputHostPathOf(const std::string& hostPath);

// The output's name: its last component without a trailing separator.
std::string OutputItemName(const CPathName& output);
// The folder that holds the output; false when it is not an existing folder.
[[nodiscard]] bool GetOutputFolder(const CPathName& output, CPathName& folder);
