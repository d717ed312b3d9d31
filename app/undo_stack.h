// Undo and redo of project edits by snapshots.
//
// Every edit made through a page is one step: the whole data list written
// as XML before the change and after it, two files in the application's
// work folder. Undo reads the "before" file back, redo the "after" file.
// The stack keeps at most `limit` steps and knows at which step the project
// matches its file on disk.
//
// The work folder is shared by every instance of the application that the
// user runs: a snapshot's name carries the instance that wrote it (its
// process id and start), so that no other instance takes the same name, and
// only snapshots whose instance is gone are cleaned up by another.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "foundation/path_name.h"
#include "platform/mac_types.h"

class CDataList;

// One undoable step.
class CUndoCommand {
 public:
  virtual ~CUndoCommand() = default;
  // False, and nothing changed, when the step cannot be taken.
  [[nodiscard]] virtual bool Redo() = 0;
  [[nodiscard]] virtual bool Undo() = 0;
};

// A step as two snapshot files of the data list, "_undo..." and "_redo..."
// in the work folder; the files go with the object.
class CUndoSnapshot : public CUndoCommand {
 public:
  explicit CUndoSnapshot(CDataList* list);
  ~CUndoSnapshot() override;
  CUndoSnapshot(const CUndoSnapshot&) = delete;
  CUndoSnapshot& operator=(const CUndoSnapshot&) = delete;

  // Write the list as it is now; false when the file could not be written
  // whole.
  [[nodiscard]] bool SaveBefore();
  [[nodiscard]] bool SaveAfter();
  // Read the list back from the file. False, the list as it was, when the
  // file is gone, cannot be read, or is not the file this step wrote (it
  // was changed since).
  [[nodiscard]] bool Undo() override;
  [[nodiscard]] bool Redo() override;

  const CPathName& GetBeforePath() const { return before_.path; }
  const CPathName& GetAfterPath() const { return after_.path; }

 private:
  // A snapshot file and what it held when this step wrote it.
  struct File {
    CPathName path{nullptr};
    bool written = false;
    u64 size = 0;
    u32 crc = 0;
  };
  [[nodiscard]] bool Save(File& file);
  [[nodiscard]] bool Restore(const File& file);

  CDataList* list_;
  File before_;
  File after_;
};

// The snapshot file names: the prefix, then the owner token of this process
// and a sequence number of the run ("_undo-<token>-<n>", plat::NewOwnedName),
// so that no two snapshots share a file, whichever instance made them and
// when.
CPathName MakeSnapshotPath(const char* prefix);
// Whether `name` is the name of a snapshot file; `owner` receives the token
// of the instance that wrote it, `hasOwner` whether the name says which
// (names of earlier versions do not).
[[nodiscard]] bool IsSnapshotName(const std::string& name, bool* hasOwner, std::string* owner);
// Writes the list element alone into a file, replacing it, as a snapshot
// (CXmlWriter::SetWritesSnapshot); false when the file cannot be created or
// written whole, or is larger than the reader reads (MaxProjectFileSize).
[[nodiscard]] bool WriteDataListSnapshot(CDataList& list, const CPathName& path);
// Reads the top-level "flash_saver_datalist" element of the file into the
// list; false, and the list as it was, when the file does not parse, holds
// no element of the list, or the list refuses the element.
[[nodiscard]] bool ReadDataListSnapshot(CDataList& list, const CPathName& path);
// Deletes the snapshot files of the work folder that no running instance
// owns: those of this instance (at exit), of instances that are gone, and
// those whose names name no instance. Another running instance's snapshots
// are kept.
void DeleteUndoFiles();

class CUndoStack {
 public:
  static constexpr int kDefaultLimit = 5;

  CUndoStack() = default;
  CUndoStack(const CUndoStack&) = delete;
  CUndoStack& operator=(const CUndoStack&) = delete;

  [[nodiscard]] bool CanUndo() const { return index_ >= 1; }
  [[nodiscard]] bool CanRedo() const { return index_ >= 0 && index_ < int(entries_.size()); }

  // Adds a step after the current one: the steps that were undone are
  // dropped, the oldest steps beyond the limit deleted.
  void Add(std::unique_ptr<CUndoCommand> entry);
  // False when there is nothing to undo (redo) or the step cannot be taken:
  // then the position and the saved state stay as they were.
  [[nodiscard]] bool Undo();
  [[nodiscard]] bool Redo();
  // Deletes every step; the project counts as matching its file.
  void Clear();
  // The project changed without a step that could lead back (a snapshot
  // that could not be written): every step is deleted, so that neither undo
  // nor redo can cross the change, and the project differs from its file.
  void Cut();

  // The project now matches its file (after a save or an open).
  void MarkSaved();
  // Whether the project matches its file: true at the step that was saved,
  // false after any step away from it.
  [[nodiscard]] bool IsSaved() const { return saved_ >= 0 && saved_ == index_; }

  int GetCount() const { return int(entries_.size()); }
  int GetIndex() const { return index_; }
  int GetLimit() const { return limit_; }
  void SetLimit(int limit) { limit_ = limit < 1 ? 1 : limit; }

 private:
  std::vector<std::unique_ptr<CUndoCommand>> entries_;
  int limit_ = kDefaultLimit;
  int index_ = 0;
  // The step at which the project matched its file; -1 when no step does.
  int saved_ = 0;
};
