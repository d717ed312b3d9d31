#include "app/project_file.h"

#include "app/app_version.h"
#include "builders/build_messages.h"
#include "builders/build_status.h"
#include "builders/output_files.h"
#include "builders/saver_data_list.h"
#include "foundation/file_operations.h"
#include "foundation/xml_reader.h"
#include "foundation/xml_writer.h"
#include "platform/text_encoding.h"
#include "platform/xml_tree.h"

namespace {

constexpr const char* kRootName = "glimmerbox";

}  // namespace

size_t MaxProjectFileSize() { return plat::XmlParseLimits().maxBytes; }

namespace {

// The failure `result` of a save of `file`, with its reason in `save` when
// one is given: what the volume refused, else what the file being written
// and its folder show.
int SaveFailure(int result, const CFileReplacement& file, const CPathName& path, CProjectSave* save) {
  if (save) {
    const CPathName& written = file.GetTemporary().IsEmpty() ? path : file.GetTemporary();
    save->reason = WriteFailureReason(plat::ToHostPath(written.GetAbsolutePath(0)));
  }
  return result;
}

}  // namespace

int WriteProjectFile(CSaverDataList& list, const CPathName& path, CProjectSave* save) {
  if (save) {
    save->written = CFileStamp();
    save->turnError = noErr;
    save->reason.clear();
  }
  // The reason of a failure is this save's own.
  SetLastPathError(noErr);
  CFileReplacement file;
  if (!file.Begin(path)) return SaveFailure(kProjectFileCannotCreate, file, path, save);
  CXmlWriteOptions options;
  options.type = kProjectFileType;
  options.creator = kProjectFileCreator;
  options.fullDeclaration = 1;
  CXmlWriter writer;
  if (!writer.Open(file.GetTemporary(), options, true)) return SaveFailure(kProjectFileCannotCreate, file, path, save);
  // The paths are written for the file the user names: relative ones that
  // the project file had are taken from its folder.
  writer.SetDocumentPath(path);
  writer.WriteText("<glimmerbox version_major=\"");
  writer.WriteUnsigned(kAppVersionMajor);
  writer.WriteText("\" version_minor=\"");
  writer.WriteUnsigned(kAppVersionMinor);
  writer.WriteText("\">\n");
  list.WriteXml(writer);
  writer.WriteText("</glimmerbox>\n");
  if (!writer.Close()) return SaveFailure(kProjectFileWriteFailed, file, path, save);
  file.SetWrittenChecksum(writer.GetChecksum());
  // A file the reader would refuse is not put in place.
  if (ReadFileStamp(file.GetTemporary()).size > MaxProjectFileSize()) return kProjectFileTooLarge;
  // Without a version to keep to, any is replaced; with one, another is
  // replaced only when the user says so.
  std::function<bool()> mayReplace;
  if (save && save->seen) mayReplace = save->mayReplace ? save->mayReplace : [] { return false; };
  OSErr turnError = noErr;
  switch (file.CommitReplacing(save && save->seen ? *save->seen : CFileStamp(), mayReplace, &turnError)) {
    case CFileReplacement::Outcome::kReplaced:
      break;
    case CFileReplacement::Outcome::kKept:
      return kProjectFileKept;
    case CFileReplacement::Outcome::kNoTurn:
      if (save) save->turnError = turnError;
      return kProjectFileNoTurn;
    case CFileReplacement::Outcome::kFailed:
      return SaveFailure(kProjectFileWriteFailed, file, path, save);
  }
  if (save) save->written = file.GetCommittedStamp();
  return kProjectFileDone;
}

int ReadProjectFile(const CPathName& path, CSaverDataList& list, std::string* encoding, std::string* reason,
                    CFileStamp* read) {
  CXmlDocument document;
  if (!document.Open(path, read)) {
    if (document.GetUnreadEncoding().empty()) {
      if (reason) *reason = document.GetError();
      return kProjectFileCannotOpen;
    }
    if (encoding) *encoding = document.GetUnreadEncoding();
    return kProjectFileUnreadEncoding;
  }
  CXmlNode root;
  if (!document.GetRootNode(root) || root.GetNameString() != kRootName) return kProjectFileNotAProject;
  CXmlNodeList children;
  root.GetChildren(children);
  bool found = false;
  for (int i = 0; i < children.GetCount(); ++i) {
    CXmlNode child;
    if (!children.GetAt(i, child) || child.GetNameString() != list.GetListName()) continue;
    if (!list.ReadXml(child)) return kProjectFileNotAProject;
    found = true;
  }
  return found ? kProjectFileDone : kProjectFileNotAProject;
}

CPathName FindInputReplacedBySave(const CSaverDataList& list, const CPathName& path) {
  std::vector<const CPathName*> inputs;
  list.GetRootItem()->GetNamedFiles(inputs, true);
  for (const CPathName* named : {&list.GetInstallerReadMe(), &list.GetInstallerLicense(), &list.GetInstallerCustomPic(),
                                 &list.GetMacAppIconPath(), &list.GetWinAppIconPath(), &list.GetLinuxAppIconPath()})
    if (!named->IsEmpty()) inputs.push_back(named);
  for (const CPathName& written : {path, FollowLinks(path)}) {
    const CPathName* input = nullptr;
    if (FindInputReplacedBy(written, inputs, &input) == kOutputReplacesInputMessage && input) return *input;
  }
  return CPathName(nullptr);
}
