/*
 * Keeps a screen-saver project: the movie, extra files, saver and installer names, installer
 * options and the engine settings record, with a change count that grows only when a setter really
 * changes a value. The output paths are built from the name inside the output folder, and
 * ValidateOutputNames runs text, name, overlap and size checks on them before a build. The project
 * goes to XML in two forms. WriteXmlFile/ReadXmlFile use the first form, with display names and no
 * installer fields. WriteXml/ReadXml use the second, with full paths, installer fields and the
 * universal flag. The engine record itself is copied byte for byte to and from a fixed-size file.
 */
#include "builders/saver_project.h"

#include <cstring>
#include <iterator>
#include <vector>

#include "builders/archive_file.h"
#include "builders/build_messages.h"
#include "builders/build_status.h"
#include "builders/mac_saver_bundle.h"
#include "builders/model_attributes.h"
#include "builders/output_files.h"
#include "builders/output_sizes.h"
#include "builders/settings_document.h"
#include "builders/staging_folder.h"
#include "builders/swf_item.h"
#include "foundation/file_bytes.h"
#include "foundation/file_layer.h"
#include "foundation/file_operations.h"
#include "foundation/string_buffer.h"
#include "foundation/xml_reader.h"
#include "foundation/xml_writer.h"
#include "platform/xml_tree.h"
#include "swf/swf_compression.h"

namespace {

// The name of the engine settings record's file inside a template or output folder, used by both
// the reader and the writer below.
const char kEngineSettingsName[] = "ssc0.dat";
// Must match the tag that both writers put out as literal text, or FindProjectElement would not
// find what they wrote.
const char kElementName[] = "screen_saver";

// How deep below the root the element is looked for.
constexpr int kMaxSearchDepth = 64;

// The `{}` zeroes every field, fillers and reserved words included, before the visible defaults
// are set: high quality, no background colour, exit on any of the three inputs, cursor hidden. The
// constructor and Reset both start from it.
SaverEngineSettings DefaultSettings() {
  SaverEngineSettings settings{};
  settings.flashQuality = kFlashQualityHigh;
  settings.backgroundColor = 0;
  settings.hasBackgroundColor = 0;
  settings.exitOnMouseMove = 1;
  settings.exitOnMouseClick = 1;
  settings.exitOnKeyPress = 1;
  settings.hideMouseCursor = 1;
  return settings;
}

// The first element named "screen_saver": the node itself or one below it,
// depth first in document order.
[[nodiscard]] bool FindProjectElement(const CXmlNode& root, CXmlNode& found) {
  // An explicit stack stands in for recursion, so a deeply nested document cannot overflow the
  // call stack; each entry carries its distance from the root.
  struct Pending {
    CXmlNode node;
    int depth;
  };
  std::vector<Pending> pending{{root, 0}};
  while (!pending.empty()) {
    // Children are pushed last to first, so the first child is popped first. For a root with
    // children A and B, B then A are pushed, and A's whole subtree is searched before B.
    Pending current = pending.back();
    pending.pop_back();
    if (current.node.GetNameString() == kElementName) return found.SetFromNode(current.node);
    // A node at depth 64 is still compared by name, but its children are never queued, so deeper
    // elements are not found.
    if (current.depth >= kMaxSearchDepth) continue;
    CXmlNodeList children;
    current.node.GetChildren(children);
    for (int i = children.GetCount() - 1; i >= 0; --i) {
      CXmlNode child;
      // A child that GetAt cannot return is skipped rather than ending the search.
      if (children.GetAt(i, child)) pending.push_back({child, current.depth + 1});
    }
  }
  // No match within the depth limit: `found` is left untouched.
  return false;
}

// The display name of a path as the first form stores it.
CHeldText DisplayName(const CPathName& path) {
  // An empty path gives an empty text instead of asking for the item name of nothing.
  if (path.IsEmpty()) return CHeldText();
  return HeldItemNameOf(path);
}

}  // namespace

// ---------------------------------------------------------------------------
// The engine settings file

bool ReadEngineSettingsFile(SaverEngineSettings& record, const CPathName& folder) {
  // The read is capped at the record's size, and the exact-size check rejects a short file.
  // `record` is only overwritten after both succeed, so on failure it keeps its old contents.
  CPathName path(nullptr);
  std::vector<u8> bytes;
  if (!path.SetInFolder(kEngineSettingsName, folder) || !ReadWholeFile(path, bytes, kEngineSettingsSize) ||
      bytes.size() != kEngineSettingsSize)
    return false;
  std::memcpy(&record, bytes.data(), kEngineSettingsSize);
  return true;
}

bool WriteEngineSettingsFile(const SaverEngineSettings& record, const CPathName& folder) {
  CPathName path(nullptr);
  // A folder already holding the record's name is refused instead of being written into.
  if (!path.SetInFolder(kEngineSettingsName, folder) || path.IsFolder()) return false;
  // A missing file is created first, because OverwriteFileContents is given a path that must
  // already exist.
  if (!path.Exists() && !path.CreateFile(nullptr, false)) return false;
  return OverwriteFileContents(path, &record, kEngineSettingsSize);
}

// ---------------------------------------------------------------------------
// The project

CSaverProject::CSaverProject() : settings(DefaultSettings()) { CSaverProject::Reset(); }

CSaverProject::~CSaverProject() = default;

// Resets fields to the starting values of a new project. changeCount is not touched here, so a
// reset is not counted as a change.
void CSaverProject::Reset() {
  movie = CPathName(nullptr);
  moreFiles.DeleteAll();
  name = "Untitled";
  installerPrefix = "Install";
  installerSuffix = CHeldText();
  installerCustomPic = installerIntro = installerReadme = installerLicense = false;
  installerCustomPicSrc = installerIntroSrc = installerReadmeSrc = installerLicenseSrc = CPathName(nullptr);
  settings = DefaultSettings();
  // New projects write their outputs to the desktop until another folder is set.
  outputFolder = CPathName::GetDesktopFolder();
  universalBinary = true;
}

// Stores both folders as given, without checking them, and always reports success.
bool CSaverProject::SetTemplateFolders(const CPathName& engine, const CPathName& installer) {
  engineFolder = engine;
  installerFolder = installer;
  return true;
}

void CSaverProject::StoreText(CHeldText& field, const char* text) {
  // A text read with characters that were lost is not the one set anew.
  const CHeldText value(text);
  // The field is compared with the held form of the new text, so setting the same text again
  // counts nothing.
  if (field == value) return;
  field = value;
  ++changeCount;
}

void CSaverProject::StorePath(CPathName& field, const CPathName& path) {
  // The field keeps the absolute form of the path, and the count moves only when the value
  // differs.
  if (field.IsSameValue(path)) return;
  field = AbsolutePathOf(path);
  ++changeCount;
}

// These setters all go through StoreText or StorePath, so each counts a change only when its value
// changes.
void CSaverProject::SetName(const char* text) { StoreText(name, text); }
void CSaverProject::SetInstallerPrefix(const char* text) { StoreText(installerPrefix, text); }
void CSaverProject::SetInstallerSuffix(const char* text) { StoreText(installerSuffix, text); }
void CSaverProject::SetInstallerCustomPicSrc(const CPathName& path) { StorePath(installerCustomPicSrc, path); }
void CSaverProject::SetInstallerIntroSrc(const CPathName& path) { StorePath(installerIntroSrc, path); }
void CSaverProject::SetInstallerReadmeSrc(const CPathName& path) { StorePath(installerReadmeSrc, path); }
void CSaverProject::SetInstallerLicenseSrc(const CPathName& path) { StorePath(installerLicenseSrc, path); }

// Same rule as the text setters: no change, no count.
void CSaverProject::SetUniversalBinary(bool universal) {
  if (universalBinary == universal) return;
  universalBinary = universal;
  ++changeCount;
}

// A path that is not a movie file is refused with false and nothing changes. An accepted one
// returns true even when it equals the current movie.
bool CSaverProject::SetMovie(const CPathName& path) {
  if (!IsMovieFile(path)) return false;
  StorePath(movie, path);
  return true;
}

// Every add is counted, and nothing here checks the new path against files already listed.
void CSaverProject::AddMoreFile(const CPathName& path) {
  moreFiles.AddCopy(path);
  ++changeCount;
}

// A null entry, or one the list does not hold, gives false and no count.
bool CSaverProject::RemoveMoreFile(CPathName* entry) {
  if (!entry || !moreFiles.Remove(entry)) return false;
  ++changeCount;
  return true;
}

// The list's RemoveAt decides whether the index is valid; only a removal is counted.
bool CSaverProject::RemoveMoreFileAt(int index) {
  if (!moreFiles.RemoveAt(index)) return false;
  ++changeCount;
  return true;
}

// Clearing an empty list counts nothing.
void CSaverProject::ClearMoreFiles() {
  if (moreFiles.GetCount() == 0) return;
  moreFiles.DeleteAll();
  ++changeCount;
}

// Copies only the seven engine options and the installer choices and sources. The random filler
// words, checksum mask, name, movie and extra files stay as they are, and no change is counted.
void CSaverProject::CopySettings(const CSaverProject& other) {
  settings.flashQuality = other.settings.flashQuality;
  settings.backgroundColor = other.settings.backgroundColor;
  settings.hasBackgroundColor = other.settings.hasBackgroundColor;
  settings.exitOnMouseMove = other.settings.exitOnMouseMove;
  settings.exitOnMouseClick = other.settings.exitOnMouseClick;
  settings.exitOnKeyPress = other.settings.exitOnKeyPress;
  settings.hideMouseCursor = other.settings.hideMouseCursor;
  installerCustomPic = other.installerCustomPic;
  installerIntro = other.installerIntro;
  installerReadme = other.installerReadme;
  installerLicense = other.installerLicense;
  installerCustomPicSrc = other.installerCustomPicSrc;
  installerIntroSrc = other.installerIntroSrc;
  installerReadmeSrc = other.installerReadmeSrc;
  installerLicenseSrc = other.installerLicenseSrc;
}

// Unlike the other setters this one does not count a change.
void CSaverProject::SetUniqueName(const char* text) { uniqueName = UniqueSaverNameOf(text); }

// ---------------------------------------------------------------------------
// Outputs

bool CSaverProject::OutputPath(const std::string& fileName, CPathName& path) const {
  // On any failure `path` is emptied, so a caller never sees a stale path. That happens when no
  // output folder is set, when IsOutputItemName rejects the name, or when the name cannot be put
  // in the folder.
  if (outputFolder.IsEmpty() || !IsOutputItemName(fileName) || !path.SetInFolder(fileName.c_str(), outputFolder)) {
    path = CPathName(nullptr);
    return false;
  }
  return true;
}

// With the reset values (name "Untitled", prefix "Install", empty suffix) these four give
// Untitled.saver, Untitled.scr, InstallUntitled.app and InstallUntitled.exe.
bool CSaverProject::GetSaverPath(CPathName& path) const { return OutputPath(GetName() + ".saver", path); }
bool CSaverProject::GetWindowsSaverPath(CPathName& path) const { return OutputPath(GetName() + ".scr", path); }
bool CSaverProject::GetInstallerAppPath(CPathName& path) const {
  return OutputPath(GetInstallerPrefix() + GetName() + GetInstallerSuffix() + ".app", path);
}
bool CSaverProject::GetInstallerExePath(CPathName& path) const {
  return OutputPath(GetInstallerPrefix() + GetName() + GetInstallerSuffix() + ".exe", path);
}

// The movie always comes first, even when empty. Next come the sources of only those installer
// options that are on, then every extra file. The pointers point into this project's own fields.
void CSaverProject::GetInputPaths(std::vector<const CPathName*>& paths) const {
  paths.push_back(&movie);
  const bool used[] = {installerCustomPic, installerIntro, installerReadme, installerLicense};
  const CPathName* sources[] = {&installerCustomPicSrc, &installerIntroSrc, &installerReadmeSrc,
                                &installerLicenseSrc};
  for (size_t i = 0; i < std::size(used); ++i)
    if (used[i]) paths.push_back(sources[i]);
  for (int i = 0; i < moreFiles.GetCount(); ++i) paths.push_back(moreFiles.GetAt(i));
}

bool CSaverProject::ValidateTexts(CStringBuffer* message, std::string* hostMessage) const {
  // The first text or path that would lose characters ends the check with a refusal: the name,
  // then the prefix, the suffix and the inputs in GetInputPaths order.
  for (const CHeldText* text : {&name, &installerPrefix, &installerSuffix})
    if (text->LosesCharacters())
      return RefuseBuild(kUnheldTextMessage, text->GetText(), message, hostMessage, &text->GetWritten());
  std::vector<const CPathName*> paths;
  GetInputPaths(paths);
  for (const CPathName* path : paths)
    if (path->LosesCharacters())
      return RefuseBuild(kUnheldTextMessage, path->GetString(), message, hostMessage, &path->GetWrittenForm()->text);
  return true;
}

bool CSaverProject::ValidateOutputNames(CStringBuffer* message, std::string* hostMessage) const {
  if (!ValidateTexts(message, hostMessage)) return false;
  // The saver's name names the saver and every output: without one the
  // outputs would be hidden files of extensions only.
  if (name.IsEmpty()) return RefuseBuild(kNoSaverNameMessage, "", message, hostMessage);
  const std::string installer = GetInstallerPrefix() + GetName() + GetInstallerSuffix();
  std::vector<CPathName> outputs;
  for (const std::string& fileName :
       {GetName() + ".saver", GetName() + ".scr", installer + ".app", installer + ".exe"}) {
    std::string host;
    int refusal = 0;
    CPathName output(nullptr);
    // A name with an embedded NUL would be cut short when passed on through c_str, so it is
    // refused before conversion.
    if (fileName.find('\0') != std::string::npos || !ToHostItemName(fileName.c_str(), &host))
      refusal = kBadOutputNameMessage;
    else if (host.size() > kMaxOutputNameLength)
      refusal = kOutputNameTooLongMessage;
    else if (outputFolder.IsEmpty() || !OutputPath(fileName, output))
      refusal = kNoFolderForOutputMessage;
    // The first of the four names that fails stops the whole check, and its refusal is reported.
    if (refusal != 0) return RefuseBuild(refusal, fileName, message, hostMessage);
    outputs.push_back(output);
  }
  // An output that takes the place of what the build reads would destroy it.
  std::vector<const CPathName*> inputs;
  GetInputPaths(inputs);
  // The project file counts as an input too, so no output may take its place.
  if (!RefuseOutputsReplacingInputs(outputs, inputs, projectFile, message, hostMessage)) return false;
  // The Windows saver is a file for Windows.
  const std::string scr = GetName() + ".scr";
  if (!IsWindowsName(scr)) return RefuseBuild(kWindowsNameMessage, scr, message, hostMessage);

  // Both the installer check and the Windows saver check run for a full validation.
  return ValidateSizes(true, true, message, hostMessage);
}

bool CSaverProject::ValidateSizes(bool installer, bool windowsSaver, CStringBuffer* message,
                                  std::string* hostMessage, const std::string* installerName) const {
  std::vector<CPathName> sources{movie};
  for (int i = 0; i < moreFiles.GetCount(); ++i) sources.push_back(*moreFiles.GetAt(i));
  COutputFileProblem problem;
  // The installer installs the saver's files, the movie in its plain form.
  u64 plainMovie = 0;
  // When the movie's plain length can be had, the installed size uses it; otherwise the check gets
  // no plain length.
  const bool plain = GetPlainSwfLength(movie, plainMovie);
  if (installer &&
      !outputsize::CheckInstalledFiles(
          sources, installerName ? *installerName : GetInstallerPrefix() + GetName() + GetInstallerSuffix() + ".app",
          problem, plain ? &plainMovie : nullptr))
    return RefuseBuild(problem, message, hostMessage);
  // The Windows saver packs them as records, with the settings document
  // that gives the movie's size.
  const std::string scr = GetName() + ".scr";
  // Two checks on the Windows saver: the settings movie check, then the record check over the
  // movie and extra files.
  if (windowsSaver && (!outputsize::CheckSettingsMovies({&movie}, scr, problem) ||
                       !outputsize::CheckArchiveRecords(sources, COutputRules{true, false}, scr, problem)))
    return RefuseBuild(problem, message, hostMessage);
  return true;
}

// ---------------------------------------------------------------------------
// XML

void CSaverProject::WriteNameAttributes(CXmlWriter& writer) const {
  // Both XML forms share these three name attributes.
  WriteTextAttribute(writer, "name", name);
  WriteTextAttribute(writer, "installer_prefix", installerPrefix);
  WriteTextAttribute(writer, "installer_suffix", installerSuffix);
}

void CSaverProject::WriteSettingsAttributes(CXmlWriter& writer) const {
  // Quality is written as its word from kFlashQualityWords. The integer flags are written as
  // booleans, any nonzero value as true.
  WriteWordAttribute(writer, "flash_quality", kFlashQualityWords, settings.flashQuality);
  WriteBoolAttribute(writer, "has_bgcolor", settings.hasBackgroundColor != 0);
  WriteUnsignedAttribute(writer, "bgcolor", settings.backgroundColor);
  WriteBoolAttribute(writer, "exit_on_mouse_move", settings.exitOnMouseMove != 0);
  WriteBoolAttribute(writer, "exit_on_mouse_click", settings.exitOnMouseClick != 0);
  WriteBoolAttribute(writer, "exit_on_key_press", settings.exitOnKeyPress != 0);
  WriteBoolAttribute(writer, "hide_mouse_cursor", settings.hideMouseCursor != 0);
}

bool CSaverProject::WriteXmlFile(const CPathName& file) {
  // Written beside the file and put in its place (through a link, the file
  // it leads to), so that a failed write leaves it as it was.
  CFileReplacement replacement;
  // If the replacement cannot begin, nothing is written and the old file stays.
  if (!replacement.Begin(file)) return false;
  CXmlWriter writer;
  if (!writer.Open(replacement.GetTemporary(), CXmlWriteOptions(), true)) return false;
  writer.SetDocumentPath(file);
  writer.WriteText("<screen_saver");
  // The first form keeps only display names of the movie and extra files, with no installer
  // options or universal flag.
  WriteTextAttribute(writer, "swf", DisplayName(movie));
  WriteNameAttributes(writer);
  WriteSettingsAttributes(writer);
  writer.WriteText(">\n<more_files>\n");
  for (int i = 0; i < moreFiles.GetCount(); ++i) {
    writer.WriteText("<path");
    WriteTextAttribute(writer, "src", DisplayName(*moreFiles.GetAt(i)));
    writer.WriteText(" />\n");
  }
  writer.WriteText("</more_files>\n</screen_saver>\n");
  // A document the reader would refuse is not put in place.
  return writer.Close() && ReadFileStamp(replacement.GetTemporary()).size <= plat::XmlParseLimits().maxBytes &&
         replacement.Commit();
}

// The second form writes into a writer the caller owns and closes. It stores full paths and all
// installer options, and always returns true.
bool CSaverProject::WriteXml(CXmlWriter& writer) {
  writer.WriteText("<screen_saver");
  WritePathAttribute(writer, "swf", movie);
  WriteNameAttributes(writer);
  WriteBoolAttribute(writer, "installer_custom_pic", installerCustomPic);
  WritePathAttribute(writer, "installer_custom_pic_src", installerCustomPicSrc);
  WriteBoolAttribute(writer, "installer_intro", installerIntro);
  WritePathAttribute(writer, "installer_intro_src", installerIntroSrc);
  WriteBoolAttribute(writer, "installer_readme", installerReadme);
  WritePathAttribute(writer, "installer_readme_src", installerReadmeSrc);
  WriteBoolAttribute(writer, "installer_license", installerLicense);
  WritePathAttribute(writer, "installer_license_src", installerLicenseSrc);
  WriteSettingsAttributes(writer);
  WriteBoolAttribute(writer, "universal_binary", universalBinary);
  writer.WriteText(">\n<more_files>\n");
  for (int i = 0; i < moreFiles.GetCount(); ++i) {
    writer.WriteText("<path");
    WritePathAttribute(writer, "src", *moreFiles.GetAt(i));
    writer.WriteText(" />\n");
  }
  writer.WriteText("</more_files>\n</screen_saver>\n");
  return true;
}

bool CSaverProject::ReadXmlFile(const CPathName& file) {
  CXmlDocument document;
  CXmlNode root;
  CXmlNode element;
  // Any failure to open, to get the root, or to find the element within the depth limit gives
  // false before any field is read.
  if (!document.Open(file) || !document.GetRootNode(root) || !FindProjectElement(root, element)) return false;
  return ReadElement(element, false);
}

bool CSaverProject::ReadXml(const CXmlNode& element) { return ReadElement(element, true); }

// Fields are not reset first. Each engine flag is assigned only when its attribute reads, so a
// missing attribute keeps the current value. No change is counted, and the result is always true.
bool CSaverProject::ReadElement(const CXmlNode& element, bool secondForm) {
  const CAttributeReader in(element);
  CPathName path(nullptr);
  // A movie named without a folder is found beside the document.
  if (in.ReadPath("swf", path)) movie = AbsolutePathOf(path);
  in.ReadName("name", name);
  in.ReadName("installer_prefix", installerPrefix);
  in.ReadName("installer_suffix", installerSuffix);
  in.ReadWord("flash_quality", kFlashQualityWords, settings.flashQuality);
  bool flag = false;
  // `flag` is reused across reads; the engine fields are integers, so true and false become 1 and
  // 0.
  if (in.ReadBool("has_bgcolor", flag)) settings.hasBackgroundColor = flag;
  in.ReadUnsigned("bgcolor", settings.backgroundColor);
  if (in.ReadBool("exit_on_mouse_move", flag)) settings.exitOnMouseMove = flag;
  if (in.ReadBool("exit_on_mouse_click", flag)) settings.exitOnMouseClick = flag;
  if (in.ReadBool("exit_on_key_press", flag)) settings.exitOnKeyPress = flag;
  if (in.ReadBool("hide_mouse_cursor", flag)) settings.hideMouseCursor = flag;
  // Only the second form carries installer options, paths and the universal flag; the first form
  // leaves them as they were.
  if (secondForm) {
    in.ReadBool("installer_custom_pic", installerCustomPic);
    if (in.ReadPath("installer_custom_pic_src", path)) installerCustomPicSrc = AbsolutePathOf(path);
    in.ReadBool("installer_intro", installerIntro);
    if (in.ReadPath("installer_intro_src", path)) installerIntroSrc = AbsolutePathOf(path);
    in.ReadBool("installer_readme", installerReadme);
    if (in.ReadPath("installer_readme_src", path)) installerReadmeSrc = AbsolutePathOf(path);
    in.ReadBool("installer_license", installerLicense);
    if (in.ReadPath("installer_license_src", path)) installerLicenseSrc = AbsolutePathOf(path);
    in.ReadBool("universal_binary", universalBinary);
  }
  // ReadMoreFiles empties the list each time, so with several more_files children the entries of
  // the last one visited remain. With none, the current list is kept.
  VisitChildrenNamed(element, "more_files", [this](const CXmlNode& list) { ReadMoreFiles(list); });
  return true;
}

void CSaverProject::ReadMoreFiles(const CXmlNode& list) {
  moreFiles.DeleteAll();
  VisitChildrenNamed(list, "path", [this](const CXmlNode& entry) {
    CPathName path(nullptr);
    // An entry without a file names nothing to copy and is passed over.
    if (CAttributeReader(entry).ReadPath("src", path) && !path.IsEmpty()) moreFiles.AddCopy(path);
  });
}

// ---------------------------------------------------------------------------
// Engine settings

void CSaverProject::RandomizeSettings() {
  // Fills the checksum mask and every filler word with fresh values from NextSettingsRandomWord,
  // then zeroes the reserved and unused words. The seven engine options are untouched.
  for (u32* word : {&settings.filler0, &settings.checksumMask, &settings.filler2}) *word = NextSettingsRandomWord();
  for (u32& word : settings.filler1) word = NextSettingsRandomWord();
  for (u32& word : settings.filler3) word = NextSettingsRandomWord();
  for (u32& word : settings.filler4) word = NextSettingsRandomWord();
  for (u32& word : settings.filler5) word = NextSettingsRandomWord();
  settings.reserved0 = settings.reserved1 = settings.reserved2 = settings.reserved3 = 0;
  settings.reserved4 = 0;
  settings.unused0 = 0;
  settings.unused1[0] = settings.unused1[1] = 0;
}

u32 CSaverProject::ComputeMovieChecksum(const CPathName& movieFile) {
  u32 crc = 0;
  // A movie whose stamp cannot be read gives 0, the same value as a CRC of 0.
  return CSwfItem::GetSwfFileStamp(movieFile, &crc, nullptr) ? crc : 0;
}
