/*
 * Holds a projector project: which outputs to build, their file names, the output folder, the icon
 * choices and the root movie item with its sub-items. Setters store values through StoreCounted,
 * and Reset restores a new project's defaults. Before a build, ValidateOutputNames runs a chain of
 * checks: outputs (inputs first), then Windows names, settings movies and archive sizes, stopping
 * at the first refusal. WriteXml and ReadXml keep the list as one element: WriteAttributes and
 * ReadAttributes handle its attributes, and the root item handles its child. current_data points
 * into root_item's tree, so every call that deletes or replaces items clears it.
 */
#include "builders/data_list.h"

#include <vector>

#include "builders/archive_file.h"
#include "builders/build_messages.h"
#include "builders/build_status.h"
#include "builders/model_attributes.h"
#include "builders/output_files.h"
#include "builders/output_sizes.h"
#include "builders/project_change_count.h"
#include "foundation/file_layer.h"
#include "foundation/string_buffer.h"
#include "foundation/xml_reader.h"
#include "foundation/xml_writer.h"

namespace {

// The longest name of one item that the file system takes, in host bytes.
constexpr size_t kMaxHostNameLength = 255;

}  // namespace

// Reset dereferences root_item, so the item is made first. Inside a constructor the call reaches
// this class's Reset, never a derived one's.
CDataList::CDataList() : list_name("flash_projector_datalist") {
  root_item = new CSwfItem(nullptr);
  current_data = nullptr;
  CDataList::Reset();
}

// The list owns root_item and its whole tree of sub-items.
CDataList::~CDataList() { delete root_item; }

// Takes ownership of `item`. current_data is cleared because it may point into the tree just
// deleted.
void CDataList::ReplaceRootItem(CSwfItem* item) {
  delete root_item;
  root_item = item;
  current_data = nullptr;
}

// Defaults of a new project: every output and icon is off, icon paths are empty, and the output
// folder is the desktop.
void CDataList::Reset() {
  root_item->Reset();
  root_item->SetWindowName("MainWindow");
  root_item->SetWindowIsVisible(true);
  current_data = nullptr;
  output_mac_appicon_path = CPathName(nullptr);
  output_win_appicon_path = CPathName(nullptr);
  output_linux_appicon_path = CPathName(nullptr);
  output_mac_appicon = output_macppc = output_macintel = output_macuniversal = false;
  output_win_appicon = output_win = false;
  output_linux_appicon = output_linux = false;
  output_folder = CPathName::GetDesktopFolder();
  output_default_filenames = true;
  screen_saver_name = "Untitled";
  // Runs after output_default_filenames is set to true and the name to "Untitled", so the file
  // names are derived from "Untitled".
  SetDefaultOutputNames();
  hide_mouse_cursor = false;
}

void CDataList::SetDefaultOutputNames() {
  // With default names off, or an empty project name, the names are derived from "Untitled". For
  // example, the name "Demo" gives "DemoPPC.app", "DemoIntel.app", "Demo.app" and "Demo.exe".
  const CHeldText name =
      output_default_filenames && !screen_saver_name.IsEmpty() ? screen_saver_name : CHeldText("Untitled");
  StoreCounted(output_macppc_filename, name + "PPC.app");
  StoreCounted(output_macintel_filename, name + "Intel.app");
  StoreCounted(output_macuniversal_filename, name + ".app");
  StoreCounted(output_win_filename, name + ".exe");
  StoreCounted(output_linux_filename, name + "rh");
}

// The base list reads no runtime attributes and never refuses an element.
bool CDataList::ReadRuntimeAttributes(const CXmlNode&) { return true; }

void CDataList::WriteRuntimeAttributes(CXmlWriter&) {}

// ---------------------------------------------------------------------------
// Setters

bool CDataList::SetOutputFolder(const CPathName& folder) {
  // Passes on StoreCounted's result, unlike the icon setters below.
  return StoreCounted(output_folder, folder);
}

// Each icon setter returns true whatever StoreCounted reports.
bool CDataList::SetMacAppIconPath(const CPathName& path) {
  StoreCounted(output_mac_appicon_path, path);
  return true;
}

bool CDataList::SetWinAppIconPath(const CPathName& path) {
  StoreCounted(output_win_appicon_path, path);
  return true;
}

bool CDataList::SetLinuxAppIconPath(const CPathName& path) {
  StoreCounted(output_linux_appicon_path, path);
  return true;
}

void CDataList::SetMacPpcFileName(const char* name) { StoreCounted(output_macppc_filename, name); }
void CDataList::SetMacIntelFileName(const char* name) { StoreCounted(output_macintel_filename, name); }
void CDataList::SetMacUniversalFileName(const char* name) { StoreCounted(output_macuniversal_filename, name); }
void CDataList::SetWinFileName(const char* name) { StoreCounted(output_win_filename, name); }
void CDataList::SetLinuxFileName(const char* name) { StoreCounted(output_linux_filename, name); }
void CDataList::SetOutputMacUniversal(bool build) { StoreCounted(output_macuniversal, build); }
void CDataList::SetOutputWin(bool build) { StoreCounted(output_win, build); }
void CDataList::SetHideMouseCursor(bool hide) { StoreCounted(hide_mouse_cursor, hide); }

void CDataList::SetName(const CHeldText& name) {
  // The name is stored before the file names are derived, so they follow the new name.
  StoreCounted(screen_saver_name, name);
  if (output_default_filenames) SetDefaultOutputNames();
}

// ---------------------------------------------------------------------------
// Output paths and their check

bool CDataList::OutputPathOf(const std::string& name, CPathName& path) const {
  // On failure the path is emptied, so a caller never keeps a stale path from an earlier call.
  if (output_folder.IsEmpty() || !path.SetInFolder(name.c_str(), output_folder)) {
    path = CPathName(nullptr);
    return false;
  }
  return true;
}

bool CDataList::GetMacPpcOutputPath(CPathName& path) const {
  return OutputPathOf(output_macppc_filename.GetText(), path);
}
bool CDataList::GetMacIntelOutputPath(CPathName& path) const {
  return OutputPathOf(output_macintel_filename.GetText(), path);
}
bool CDataList::GetMacUniversalOutputPath(CPathName& path) const {
  return OutputPathOf(output_macuniversal_filename.GetText(), path);
}
bool CDataList::GetWinOutputPath(CPathName& path) const { return OutputPathOf(output_win_filename.GetText(), path); }
bool CDataList::GetLinuxOutputPath(CPathName& path) const {
  return OutputPathOf(output_linux_filename.GetText(), path);
}

// Order: the root item's window texts and pictures, then the output folder, then the input paths.
void CDataList::GetTextsInUse(std::vector<const CHeldText*>& names, std::vector<const CPathName*>& paths) const {
  // The players' settings document names the windows and their pictures
  // (a saver's too, which packs none).
  root_item->GetWindowTexts(names, paths);
  paths.push_back(&output_folder);
  GetInputPaths(paths);
}

// An icon path counts as an input only while its icon output is switched on; the root item then
// adds the files it names.
void CDataList::GetInputPaths(std::vector<const CPathName*>& paths) const {
  const struct {
    bool used;
    const CPathName& icon;
  } icons[] = {{output_mac_appicon, output_mac_appicon_path},
               {output_win_appicon, output_win_appicon_path},
               {output_linux_appicon, output_linux_appicon_path}};
  for (const auto& icon : icons)
    if (icon.used) paths.push_back(&icon.icon);
  root_item->GetNamedFiles(paths, true);
}

bool CDataList::ValidateInputs(const std::vector<const CHeldText*>& outputNames, CStringBuffer* message,
                               std::string* hostMessage) const {
  // A name or path that lost characters is refused while the project holds
  // what was read of it: it would name another output or another file, or
  // show '?' in the players' settings. The project's own names come first,
  // then the output file names, then the paths.
  std::vector<const CHeldText*> names;
  std::vector<const CPathName*> paths;
  GetTextsInUse(names, paths);
  names.insert(names.end(), outputNames.begin(), outputNames.end());
  for (const CHeldText* name : names)
    if (name->LosesCharacters())
      return RefuseBuild(kUnheldTextMessage, name->GetText(), message, hostMessage, &name->GetWritten());
  for (const CPathName* path : paths)
    if (path->LosesCharacters())
      return RefuseBuild(kUnheldTextMessage, path->GetString(), message, hostMessage, &path->GetWrittenForm()->text);
  // A movie kept as the project file named it, but that does not open.
  if (const CPathName* movie = root_item->FindMovieNotOpening())
    return RefuseBuild(movie->Exists() ? kNotAMovieMessage : kFileMissingMessage, ShownPath(*movie), message,
                       hostMessage);
  return true;
}

bool CDataList::ValidateOutputs(const std::vector<const CHeldText*>& names, CStringBuffer* message,
                                std::string* hostMessage) const {
  // The input checks run first, so a text that lost characters is reported before any output-name
  // problem.
  if (!ValidateInputs(names, message, hostMessage)) return false;

  std::vector<CPathName> paths;
  for (const CHeldText* output : names) {
    const std::string& name = output->GetText();
    std::string host;
    // An empty name would make the output the output folder itself.
    if (name.find('\0') != std::string::npos || !ToHostItemName(name.c_str(), &host))
      return RefuseBuild(kBadOutputNameMessage, name, message, hostMessage);
    // The length is measured in host bytes, which can differ from the project's own text. A
    // 256-byte host name is refused.
    if (host.size() > kMaxHostNameLength) return RefuseBuild(kOutputNameTooLongMessage, name, message, hostMessage);
    CPathName path(nullptr);
    if (!OutputPathOf(name, path)) return RefuseBuild(kNoFolderForOutputMessage, name, message, hostMessage);
    // One file on the systems the outputs are for, which fold letter case.
    const std::string folded = FoldNameCase(path.GetAbsolutePath(0));
    // Each new path is compared against every earlier accepted one.
    for (const CPathName& other : paths)
      if (FoldNameCase(other.GetAbsolutePath(0)) == folded)
        return RefuseBuild(kSharedOutputPathMessage, name, message, hostMessage);
    paths.push_back(path);
  }

  // An output that takes the place of what the build reads would destroy
  // it, before or while it is read.
  std::vector<const CPathName*> inputs;
  GetInputPaths(inputs);
  // The project file is checked with the inputs, so no output may overwrite the project being
  // built.
  return RefuseOutputsReplacingInputs(paths, inputs, project_file, message, hostMessage);
}

bool CDataList::ValidateWindowsNames(const std::vector<const CHeldText*>& names, CStringBuffer* message,
                                     std::string* hostMessage) const {
  for (const CHeldText* name : names)
    if (!IsWindowsName(name->GetText()))
      return RefuseBuild(kWindowsNameMessage, name->GetText(), message, hostMessage);
  return true;
}

// Only the Mac and Windows outputs that are switched on take part; the Linux flag is not consulted
// here.
bool CDataList::ValidateOutputNames(CStringBuffer* message, std::string* hostMessage) const {
  // The outputs of a projector build.
  std::vector<const CHeldText*> names;
  if (output_macppc) names.push_back(&output_macppc_filename);
  if (output_macintel) names.push_back(&output_macintel_filename);
  if (output_macuniversal) names.push_back(&output_macuniversal_filename);
  if (output_win) names.push_back(&output_win_filename);
  if (!ValidateOutputs(names, message, hostMessage)) return false;
  // The Windows projector is a file for Windows.
  std::vector<const CHeldText*> windowsNames;
  if (output_win) windowsNames.push_back(&output_win_filename);
  // The checks short-circuit in this order, so the size checks run only once every name is known
  // to be good.
  return ValidateWindowsNames(windowsNames, message, hostMessage) && ValidateSettingsMovies(names, message, hostMessage) &&
         ValidateProjectorSizes(message, hostMessage);
}

bool CDataList::ValidateSettingsMovies(const std::vector<const CHeldText*>& outputs, CStringBuffer* message,
                                       std::string* hostMessage) const {
  // With no outputs there is nothing to check. Otherwise the first output's name is the one a size
  // problem names.
  if (outputs.empty()) return true;
  std::vector<const CPathName*> movies;
  root_item->GetMovies(movies);
  COutputFileProblem problem;
  return outputsize::CheckSettingsMovies(movies, outputs.front()->GetText(), problem) ||
         RefuseBuild(problem, message, hostMessage);
}

bool CDataList::ValidateProjectorSizes(CStringBuffer* message, std::string* hostMessage) const {
  // The Windows projector's archive holds files and folders.
  COutputFileProblem problem;
  // Checked only when the Windows projector is built, because only that output holds the archive.
  if (output_win && !outputsize::CheckArchiveRecords(ItemSources(root_item, true), COutputRules{true, true},
                                                     output_win_filename.GetText(), problem))
    return RefuseBuild(problem, message, hostMessage);
  return true;
}

// ---------------------------------------------------------------------------
// Current data and sub-items

bool CDataList::SetCurrentDataIndex(int index) {
  // For example, with three sub-items, index 2 selects GetSubItem(1), while index 4 or -1 selects
  // nothing and returns false.
  if (index == 0) {
    current_data = root_item;
    return true;
  }
  if (index >= 1 && index <= root_item->GetSubItemCount()) {
    current_data = root_item->GetSubItem(index - 1);
    return true;
  }
  current_data = nullptr;
  return false;
}

// The inverse of SetCurrentDataIndex: only the root and its direct sub-items are searched.
int CDataList::GetCurrentDataIndex(const CSwfItem* item) const {
  if (!item) return -1;
  if (item == root_item) return 0;
  for (int i = 0; i < root_item->GetSubItemCount(); ++i)
    if (root_item->GetSubItem(i) == item) return i + 1;
  return -1;
}

// Always true; the selection is dropped because it may have pointed at a deleted sub-item.
bool CDataList::DeleteAllSubItems() {
  root_item->DeleteSubItems();
  current_data = nullptr;
  return true;
}

bool CDataList::RemoveSubItem(CSwfItem* item) {
  if (!item || item == root_item) return false;
  // The selection is dropped whenever a deletion happens, even if it pointed elsewhere. An item
  // that is not found still gives true.
  if (root_item->DeleteSubItem(item)) current_data = nullptr;
  return true;
}

// ---------------------------------------------------------------------------
// The project file's element

void CDataList::WriteAttributes(CXmlWriter& writer) {
  // Writes -1 when nothing is selected or the selection is not the root or a direct sub-item.
  WriteSignedAttribute(writer, "current_data", GetCurrentDataIndex(current_data));
  WritePathAttribute(writer, "output_folder", output_folder);
  WriteBoolAttribute(writer, "output_macppc", output_macppc);
  WriteTextAttribute(writer, "output_macppc_filename", output_macppc_filename);
  WriteBoolAttribute(writer, "output_macintel", output_macintel);
  WriteTextAttribute(writer, "output_macintel_filename", output_macintel_filename);
  WriteBoolAttribute(writer, "output_macuniversal", output_macuniversal);
  WriteTextAttribute(writer, "output_macuniversal_filename", output_macuniversal_filename);
  WriteBoolAttribute(writer, "output_mac_appicon", output_mac_appicon);
  WritePathAttribute(writer, "output_mac_appicon_path", output_mac_appicon_path);
  WriteBoolAttribute(writer, "output_win", output_win);
  WriteTextAttribute(writer, "output_win_filename", output_win_filename);
  WriteBoolAttribute(writer, "output_win_appicon", output_win_appicon);
  WritePathAttribute(writer, "output_win_appicon_path", output_win_appicon_path);
  WriteBoolAttribute(writer, "output_linux", output_linux);
  WriteTextAttribute(writer, "output_linux_filename", output_linux_filename);
  WriteBoolAttribute(writer, "output_linux_appicon", output_linux_appicon);
  WritePathAttribute(writer, "output_linux_appicon_path", output_linux_appicon_path);
  WriteBoolAttribute(writer, "output_default_filenames", output_default_filenames);
}

void CDataList::ReadAttributes(const CXmlNode& element) {
  // Reading through reading_snapshot_ tells the reader whether the element came from an undo
  // snapshot.
  const CAttributeReader in(element, reading_snapshot_);
  // Scratch path shared by the three icon reads below.
  CPathName path(nullptr);
  // A relative folder is taken from the folder of the project file.
  in.ReadPath("output_folder", output_folder);
  in.ReadBool("output_macppc", output_macppc);
  in.ReadName("output_macppc_filename", output_macppc_filename);
  in.ReadBool("output_macintel", output_macintel);
  in.ReadName("output_macintel_filename", output_macintel_filename);
  in.ReadBool("output_macuniversal", output_macuniversal);
  in.ReadName("output_macuniversal_filename", output_macuniversal_filename);
  in.ReadBool("output_mac_appicon", output_mac_appicon);
  // An icon path is made absolute only when its attribute is present; otherwise Reset's empty path
  // stays.
  if (in.ReadPath("output_mac_appicon_path", path)) output_mac_appicon_path = AbsolutePathOf(path);
  in.ReadBool("output_win", output_win);
  in.ReadName("output_win_filename", output_win_filename);
  in.ReadBool("output_win_appicon", output_win_appicon);
  if (in.ReadPath("output_win_appicon_path", path)) output_win_appicon_path = AbsolutePathOf(path);
  in.ReadBool("output_linux", output_linux);
  in.ReadName("output_linux_filename", output_linux_filename);
  in.ReadBool("output_linux_appicon", output_linux_appicon);
  if (in.ReadPath("output_linux_appicon_path", path)) output_linux_appicon_path = AbsolutePathOf(path);
  in.ReadBool("output_default_filenames", output_default_filenames);
}

// The tag is opened without its closing bracket so that WriteAttributes writes inside it.
bool CDataList::WriteXml(CXmlWriter& writer) {
  writer.WriteText("<");
  writer.WriteText(list_name.c_str());
  WriteAttributes(writer);
  writer.WriteText(" >\n");
  // The root item's element nests inside the list's element, between the two tags.
  root_item->WriteProjectorElement(writer);
  writer.WriteText("</");
  writer.WriteText(list_name.c_str());
  writer.WriteText(">\n");
  return true;
}

bool CDataList::ReadXml(const CXmlNode& element, bool snapshot) {
  // The list is reset first, so any attribute the element lacks keeps its new-project default.
  Reset();
  const bool read = ForEachChildNamed(element, "flash_projector", [this, snapshot](const CXmlNode& child) {
    return root_item->ReadProjectorElement(child, snapshot);
  });
  // Reset again on refusal, so nothing half-read stays in the list.
  if (!read) {
    Reset();
    return false;
  }
  // The snapshot flag is raised only around ReadAttributes and lowered straight after, so later
  // reads see false.
  reading_snapshot_ = snapshot;
  ReadAttributes(element);
  reading_snapshot_ = false;
  // The selection is read last, after the children exist to be selected. -1 stays when the
  // attribute is missing, and a failed selection is ignored.
  s32 index = -1;
  // An index that names no item selects none, as in a fresh list.
  if (CAttributeReader(element).ReadSigned("current_data", index)) static_cast<void>(SetCurrentDataIndex(index));
  return true;
}
