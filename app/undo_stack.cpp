#include "app/undo_stack.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "app/project_file.h"
#include "builders/saver_data_list.h"
#include "foundation/crc32.h"
#include "foundation/file_bytes.h"
#include "foundation/folder_iterator.h"
#include "foundation/xml_reader.h"
#include "foundation/xml_writer.h"
#include "platform/owners.h"

namespace {

constexpr const char* kBeforePrefix = "_undo";
constexpr const char* kAfterPrefix = "_redo";

// An empty list of the same kind as `list`, to read a snapshot into before
// the list takes it.
std::unique_ptr<CDataList> MakeListLike(const CDataList& list) {
  if (dynamic_cast<const CSaverDataList*>(&list)) return std::make_unique<CSaverDataList>();
  return std::make_unique<CDataList>();
}

}  // namespace

CPathName MakeSnapshotPath(const char* prefix) {
  CPathName path(nullptr);
  if (!path.SetInWorkFolder(plat::NewOwnedName(std::string(prefix) + "-").c_str(), true)) return CPathName(nullptr);
  return path;
}

bool IsSnapshotName(const std::string& name, bool* hasOwner, std::string* owner) {
  for (const char* prefix : {kBeforePrefix, kAfterPrefix}) {
    if (name.rfind(prefix, 0) != 0) continue;
    *hasOwner = plat::ParseOwnedName(name, std::string(prefix) + "-", owner);
    return true;
  }
  return false;
}

bool WriteDataListSnapshot(CDataList& list, const CPathName& path) {
  if (path.IsEmpty()) return false;
  CXmlWriteOptions options;
  options.fullDeclaration = 1;
  CXmlWriter writer;
  if (!writer.Open(path, options, true)) return false;
  // Each value as the list holds it, with the text its project file wrote
  // for it beside it: a step restores both.
  writer.SetWritesSnapshot(true);
  list.WriteXml(writer);
  // A snapshot the reader would refuse could never be restored.
  return writer.Close() && ReadFileStamp(path).size <= MaxProjectFileSize();
}

bool ReadDataListSnapshot(CDataList& list, const CPathName& path) {
  CXmlDocument document;
  if (path.IsEmpty() || !document.Open(path)) return false;
  CXmlNode root;
  if (!document.GetRootNode(root) || root.GetNameString() != list.GetListName()) return false;
  // Read aside first: reading resets the list, and an element the list
  // refuses would leave it reset.
  std::unique_ptr<CDataList> trial = MakeListLike(list);
  if (!trial->ReadXml(root, true)) return false;
  return list.ReadXml(root, true);
}

void DeleteUndoFiles() {
  CPathName folder(nullptr);
  if (!folder.SetInWorkFolder("x", true)) return;
  folder.SetPath(folder.GetParentFolder(true).c_str());
  const std::string self = plat::OwnerToken();
  // Names are gathered first: deleting while the folder is read could skip items.
  std::vector<CPathName> snapshots;
  CPathName item(nullptr);
  bool isFolder = false;
  for (bool more = GetFirstFolderItem(folder, item, &isFolder, nullptr); more;
       more = GetNextFolderItem(item, &isFolder)) {
    bool hasOwner = false;
    std::string owner;
    if (isFolder || !IsSnapshotName(item.GetLastComponent(), &hasOwner, &owner)) continue;
    if (!hasOwner || owner == self || plat::IsOwnerGone(owner)) snapshots.push_back(item);
  }
  EndFolderIteration();
  for (const CPathName& snapshot : snapshots) snapshot.Delete();
}

CUndoSnapshot::CUndoSnapshot(CDataList* list) : list_(list) {
  before_.path = MakeSnapshotPath(kBeforePrefix);
  after_.path = MakeSnapshotPath(kAfterPrefix);
}

CUndoSnapshot::~CUndoSnapshot() {
  // The names are this instance's own: whatever lies there is this step's.
  if (!before_.path.IsEmpty()) before_.path.Delete();
  if (!after_.path.IsEmpty()) after_.path.Delete();
}

bool CUndoSnapshot::SaveBefore() { return Save(before_); }
bool CUndoSnapshot::SaveAfter() { return Save(after_); }
bool CUndoSnapshot::Undo() { return Restore(before_); }
bool CUndoSnapshot::Redo() { return Restore(after_); }

bool CUndoSnapshot::Save(File& file) {
  // What was written is read back whole: a file that cannot be is no snapshot.
  std::vector<u8> bytes;
  file.written = WriteDataListSnapshot(*list_, file.path) && ReadWholeFile(file.path, bytes) &&
                 ComputeCrc32(bytes.data(), bytes.size(), file.crc);
  file.size = bytes.size();
  return file.written;
}

bool CUndoSnapshot::Restore(const File& file) {
  if (!file.written) return false;
  // The file as this step wrote it, or none: the work folder is shared, and
  // a file changed since holds someone else's project, or half of one.
  std::vector<u8> bytes;
  u32 crc = 0;
  if (!ReadWholeFile(file.path, bytes, file.size) || bytes.size() != file.size ||
      !ComputeCrc32(bytes.data(), bytes.size(), crc) || crc != file.crc)
    return false;
  return ReadDataListSnapshot(*list_, file.path);
}

void CUndoStack::Add(std::unique_ptr<CUndoCommand> entry) {
  if (!entry) return;
  // A new step after undos replaces the steps that were undone.
  if (index_ < int(entries_.size())) {
    entries_.erase(entries_.begin() + index_, entries_.end());
    if (saved_ > index_) saved_ = -1;
  }
  entries_.push_back(std::move(entry));
  while (int(entries_.size()) > limit_) {
    entries_.erase(entries_.begin());
    if (saved_ >= 0) --saved_;
  }
  index_ = int(entries_.size());
}

bool CUndoStack::Undo() {
  if (!CanUndo() || !entries_[size_t(index_ - 1)]->Undo()) return false;
  --index_;
  return true;
}

bool CUndoStack::Redo() {
  if (!CanRedo() || !entries_[size_t(index_)]->Redo()) return false;
  ++index_;
  return true;
}

void CUndoStack::Clear() {
  entries_.clear();
  index_ = 0;
  saved_ = 0;
}

void CUndoStack::Cut() {
  entries_.clear();
  index_ = 0;
  saved_ = -1;
}

void CUndoStack::MarkSaved() { saved_ = index_; }
