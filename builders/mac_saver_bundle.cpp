// The Mac screen-saver bundle step of CSaverBuilder.
#include "builders/mac_saver_bundle.h"

#include <cstdio>
#include <cstring>

#include "builders/build_messages.h"
#include "builders/finder_refresh.h"
#include "builders/saver_archive.h"
#include "builders/saver_builder.h"
#include "builders/saver_data_list.h"
#include "builders/staging_folder.h"
#include "foundation/crc32.h"
#include "foundation/file_bytes.h"
#include "foundation/finder_info.h"
#include "foundation/folder_iterator.h"
#include "platform/text_encoding.h"

// The placeholder the engine binary carries for the unique saver name, sixteen 'X' and eight 'Z',
// the same length as the names UniqueSaverNameOf makes (16 characters plus 8 hex digits).
const char kSaverEnginePlaceholder[] = "XXXXXXXXXXXXXXXXZZZZZZZZ";

namespace {

// The engine is copied into Contents/MacOS under this name, and the property list names it as
// CFBundleExecutable.
const char kEngineName[] = "fssx";
// The plugin and settings names are reserved in Contents/Resources, so no movie or extra file can
// take them.
const char kPluginName[] = "Flash Player.plugin";
const char kSettingsName[] = "ssc0.dat";

// How far back from an all-'X' word the start of a placeholder is looked for.
constexpr size_t kPlaceholderSearchBack = 100;

}  // namespace

// Scans only 4-byte-aligned words for "XXXX", walks back over the 'X' bytes before it to find
// where the run starts, and overwrites the run only when the whole placeholder begins there.
// Example: a placeholder at offset 6 is found through the word at 8; the walk stops at 6, so 24
// bytes from 6 are replaced. Returns the count replaced; a name of the wrong length changes
// nothing and returns 0.
size_t PatchEnginePlaceholders(std::vector<u8>& bytes, const std::string& name) {
  if (name.size() != kUniqueSaverNameLength) return 0;
  size_t replaced = 0;
  const size_t words = bytes.size() / 4;
  for (size_t word = 0; word < words; ++word) {
    const size_t at = word * 4;
    if (std::memcmp(&bytes[at], "XXXX", 4) != 0) continue;
    size_t start = at;
    size_t back = 0;
    while (start > 0 && back < kPlaceholderSearchBack && bytes[start - 1] == 'X') {
      --start;
      ++back;
    }
    // A run of 'X' reaching the search limit is skipped rather than taken as a placeholder start.
    if (back == kPlaceholderSearchBack) continue;
    // Keeps the comparison and copy below inside the buffer when a run starts near its end.
    if (bytes.size() - start < kUniqueSaverNameLength) continue;
    if (std::memcmp(&bytes[start], kSaverEnginePlaceholder, kUniqueSaverNameLength) != 0) continue;
    std::memcpy(&bytes[start], name.data(), kUniqueSaverNameLength);
    ++replaced;
  }
  return replaced;
}

// A null name is treated as empty. The result is always 16 characters followed by 8 digits.
std::string UniqueSaverNameOf(const char* name) {
  if (!name) name = "";
  const size_t length = std::strlen(name);
  // Only the first 16 bytes are kept, so names sharing a 16-byte prefix are told apart by the
  // checksum digits.
  std::string unique(name, length < 16 ? length : 16);
  for (char& c : unique) {
    const u8 byte = u8(c);
    // Bytes that would break the property list or the engine's class name.
    if (byte == '"' || byte == '\'' || byte == '&' || byte == '<' || byte == '>' || byte < 0x20 || byte == 0x7F ||
        byte >= 0x80)
      c = 'X';
  }
  // Pads short names, e.g. "Fish & Chips" (12 bytes) becomes "Fish X ChipsOOOO".
  unique.resize(16, 'O');
  u32 crc = 0;
  // The checksum is taken over the whole original name, not the cut and cleaned prefix.
  ComputeStringCrc32(name, crc);
  char digits[9];
  // "%08X" always yields exactly eight uppercase hex digits; the ninth byte holds the terminator.
  std::snprintf(digits, sizeof digits, "%08X", unsigned(crc));
  return unique + digits;
}

namespace {

// A value of the property list: UTF-8 (as its declaration says) with the
// markup characters escaped; control bytes that XML cannot carry become '?'.
std::string PlistText(const std::string& macRoman) {
  std::string text;
  // Escaping runs on the UTF-8 bytes, so the bytes of multi-byte characters (0x80 and up) pass
  // through unchanged.
  for (char c : plat::MacRomanToUtf8(macRoman)) {
    switch (c) {
      case '&': text += "&amp;"; break;
      case '<': text += "&lt;"; break;
      case '>': text += "&gt;"; break;
      case '"': text += "&quot;"; break;
      case '\'': text += "&apos;"; break;
      default:
        // Tab is the only control byte kept; newline and carriage return become '?' as well.
        text += (u8(c) < 0x20 && c != '\t') || c == 0x7F ? '?' : c;
    }
  }
  return text;
}

}  // namespace

// Raw entries are written verbatim, for values that are not strings. Keys are never escaped, so
// they must already be valid XML text.
bool WriteInfoPlistFile(const CPathName& path, const std::vector<CInfoPlistEntry>& entries, InfoPlistForm form) {
  std::string text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
  if (form == InfoPlistForm::kVersion09) {
    text +=
        "<!DOCTYPE plist SYSTEM \"file://localhost/System/Library/DTDs/PropertyList.dtd\">\n"
        "<plist version=\"0.9\">\n";
  } else {
    text +=
        "<!DOCTYPE plist PUBLIC \"-//Apple Computer//DTD PLIST 1.0//EN\" "
        "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
        "<plist version=\"1.0\">\n";
  }
  text += "<dict>\n";
  for (const CInfoPlistEntry& entry : entries) {
    text += std::string("\t<key>") + entry.key + "</key>\n";
    text += entry.raw ? "\t" + entry.value + "\n" : "\t<string>" + PlistText(entry.value) + "</string>\n";
  }
  text += "</dict>\n</plist>\n";

  // Only a file is replaced, never a folder of that name.
  if (path.IsFolder()) return false;
  const CFileTypeCreator textFile(FourCC("    "), FourCC("TEXT"));
  // The file is created as type TEXT first, then its contents are written; either step failing
  // returns false.
  return CPathName(path).CreateFile(&textFile, true) && OverwriteFileContents(path, text.data(), text.size());
}

// ---------------------------------------------------------------------------
// The bundle

bool CSaverBuilder::BuildSaverBundle(const CPathName& output, CSaverDataList* list, bool overwrite) {
  // Set before the null check so the later steps (plist, engine, resources) read the same list or
  // see none.
  dataList = list;
  if (!list) return Report(kNoProjectMessage);
  const std::string name = OutputItemName(output);
  ReportSaverStart(kBuildingMacSaverMessage, name);
  // An existing output is kept when asked, else replaced once the new one is complete.
  if (output.Exists() && !overwrite) {
    Note(kOutputKeptMessage, Shown(output));
    return true;
  }
  CPathName outputFolder(nullptr);
  if (!GetOutputFolder(output, outputFolder)) return Report(kNoOutputFolderMessage, Shown(output));

  // What the bundle would hold is checked before anything is made.
  CPathName finalResources(nullptr);
  // Names are checked against the final resources path, so problems name the output the user asked
  // for rather than the pending folder.
  finalResources.SetPath((Shown(output) + "/Contents/Resources/").c_str());
  std::vector<CNamedSource> reserved, files;
  GetReservedResourceNames(finalResources, kArchitectureUniversal, reserved, nullptr);
  // This pass only refuses a bad file set before anything is written; FillSaverResources collects
  // the files again into the real folder.
  if (!CollectMovieFiles(list->GetRootItem(), true, reserved, files)) return false;

  // Made once here so the property list and the patched engine carry the same name.
  MakeUniqueSaverName(list->GetName().c_str());
  // Made beside the output under a name of this build's own, put in its
  // place in one step once complete.
  CPendingOutput bundle;
  if (!bundle.BeginFolder(output)) return Report(kCannotWriteMessage, Shown(output));
  CPathName contents = MakeSubFolder(bundle.GetPath(), "Contents");
  if (contents.IsEmpty()) return Report(kCannotWriteMessage, Shown(output));
  // A failure returns before Commit, so the finished output is never put in place half built.
  if (!BuildContents(contents, kArchitectureUniversal)) return false;

  if (!bundle.Commit()) return Report(kCannotPlaceMessage, Shown(output));
  RefreshFinderWindows(output, true);
  return true;
}

void CSaverBuilder::MakeUniqueSaverName(const char* name) { uniqueSaverName = UniqueSaverNameOf(name); }

// The order is Info.plist, then MacOS with the patched engine, then Resources; the first failure
// stops the rest.
bool CSaverBuilder::BuildContents(const CPathName& contents, int architecture) {
  if (!WriteSaverInfoPlist(contents)) return Report(kCannotWriteMessage, Shown(ChildPath(contents, "Info.plist")));
  CPathName macos = MakeSubFolder(contents, "MacOS");
  if (macos.IsEmpty()) return Report(kCannotWriteMessage, Shown(ChildPath(contents, "MacOS")));
  if (!CopyAndPatchEngine(macos, architecture)) return false;
  CPathName resources = MakeSubFolder(contents, "Resources");
  if (resources.IsEmpty()) return Report(kCannotWriteMessage, Shown(ChildPath(contents, "Resources")));
  return FillSaverResources(resources, architecture);
}

bool CSaverBuilder::WriteSaverInfoPlist(const CPathName& contents) {
  // Remakes the name when it is not of full length, e.g. when this runs without BuildSaverBundle
  // having set it, from the list's name or from an empty one.
  if (uniqueSaverName.size() != kUniqueSaverNameLength)
    MakeUniqueSaverName(dataList ? dataList->GetName().c_str() : "");
  const std::string prefix = kBundleIdentifierPrefix;
  return WriteInfoPlistFile(ChildPath(contents, "Info.plist"),
                            {{"CFBundleDevelopmentRegion", "English"},
                             {"CFBundleExecutable", kEngineName},
                             {"CFBundleIdentifier", prefix + "screensaver." + uniqueSaverName},
                             {"CFBundleInfoDictionaryVersion", "6.0"},
                             {"CFBundlePackageType", "BNDL"},
                             {"CFBundleSignature", "FsXX"},
                             {"CFBundleVersion", "1.0"},
                             {"NSPrincipalClass", "OxSS" + uniqueSaverName}});
}

bool CSaverBuilder::CopyAndPatchEngine(const CPathName& macos, int architecture) {
  // The engine must be a regular file in the engine folder for this architecture.
  const CPathName engine = ChildPath(folders.GetMacEngineFolder(architecture), kEngineName);
  if (!IsRegularFile(engine)) return Report(kTemplateMissingMessage, Shown(engine));
  CPathName copy(nullptr);
  if (!engine.CopyTo(macos, nullptr, true, &copy)) return Report(kCannotCopyIntoMessage, Shown(engine), saverOutputName);

  std::vector<u8> bytes;
  if (!ReadWholeFile(copy, bytes)) return Report(kCannotReadMessage, Shown(copy));
  if (uniqueSaverName.size() != kUniqueSaverNameLength)
    MakeUniqueSaverName(dataList ? dataList->GetName().c_str() : "");
  // The count is ignored: an engine without a placeholder is written back unchanged.
  PatchEnginePlaceholders(bytes, uniqueSaverName);
  // Written back into the copy, which keeps its permissions and Finder information.
  if (!OverwriteFileContents(copy, bytes.data(), bytes.size())) return Report(kCannotWriteMessage, Shown(copy));
  return true;
}

void CSaverBuilder::GetReservedResourceNames(const CPathName& resources, int architecture,
                                             std::vector<CNamedSource>& reserved,
                                             std::vector<CPathName>* languageFolders) {
  // Cleared first, so the list holds only this call's names.
  reserved.clear();
  const CPathName engineFolder = folders.GetMacEngineFolder(architecture);
  CPathName item(nullptr);
  bool isFolder = false;
  for (bool more = GetFirstFolderItem(engineFolder, item, &isFolder, "*"); more;
       more = GetNextFolderItem(item, &isFolder)) {
    // Every .lproj item of the engine folder is reserved under its own name, and is also returned
    // when languageFolders is given.
    if (item.GetExtension(false) != "lproj") continue;
    CPathName language = item;
    // The separator is removed so GetName returns the folder's own name.
    language.RemoveTrailingSeparator();
    reserved.push_back({language.GetName(false), language});
    if (languageFolders) languageFolders->push_back(language);
  }
  // Ended after the loop whether or not any item was found.
  EndFolderIteration();
  reserved.push_back({kPluginName, ChildPath(engineFolder, kPluginName)});
  reserved.push_back({kSaverBlankMovieName, ChildPath(resources, kSaverBlankMovieName)});
  reserved.push_back({kSettingsName, ChildPath(resources, kSettingsName)});
}

bool CSaverBuilder::FillSaverResources(const CPathName& resources, int architecture) {
  if (!dataList) return Report(kNoProjectMessage);
  std::vector<CNamedSource> reserved, files;
  std::vector<CPathName> languages;
  GetReservedResourceNames(resources, architecture, reserved, &languages);
  // Collected again here, against the reserved names of this very folder.
  if (!CollectMovieFiles(dataList->GetRootItem(), true, reserved, files)) return false;

  // A missing language folder is only a note; the build goes on.
  if (languages.empty()) Note(kNoLanguagesMessage, Shown(folders.GetMacEngineFolder(architecture)));
  for (const CPathName& language : languages)
    if (!language.CopyTo(resources, nullptr, false, nullptr))
      return Report(kCannotCopyIntoMessage, Shown(language), saverOutputName);
  if (!CopyFlashPlayerPlugin(resources, architecture)) return false;
  for (const CNamedSource& file : files)
    if (!file.path.CopyFollowingLinks(resources, file.name.c_str(), false, nullptr))
      return Report(kCannotCopyIntoMessage, Shown(file.path), saverOutputName);

  // Written after the user's files; its name is reserved, so no copied file can clash with it.
  const CPathName blankMovie = ChildPath(resources, kSaverBlankMovieName);
  if (!WriteSaverMovie(blankMovie)) return Report(kCannotWriteMessage, Shown(blankMovie));
  // The movie checks of the copies beside the document, which are the build's own.
  const CPathName settings = ChildPath(resources, kSettingsName);
  // The settings file is written last, since its movie stamps are read from the copies already in
  // the resources folder.
  const CMovieStamps stamps = MovieStampsOfCopies(dataList->GetRootItem(), resources);
  if (!dataList->WriteSettingsFile(settings, &stamps)) return Report(kCannotWriteMessage, Shown(settings));
  return true;
}

bool CSaverBuilder::CopyFlashPlayerPlugin(const CPathName& resources, int architecture) {
  const CPathName plugin = ChildPath(folders.GetMacEngineFolder(architecture), kPluginName);
  // A missing plugin is noted and treated as success, so a bundle can be built without it.
  if (!plugin.Exists()) {
    Note(kPluginMissingMessage, Shown(plugin));
    return true;
  }
  if (!plugin.CopyTo(resources, nullptr, false, nullptr))
    return Report(kCannotCopyIntoMessage, Shown(plugin), saverOutputName);
  return true;
}

bool CSaverBuilder::CopyMovieFiles(CSwfItem* item, const CPathName& folder) {
  std::vector<CNamedSource> files;
  // No reserved names are passed, so only clashes among the item's own files are refused.
  if (!CollectMovieFiles(item, true, {}, files)) return false;
  for (const CNamedSource& file : files)
    if (!file.path.CopyFollowingLinks(folder, file.name.c_str(), false, nullptr))
      return Report(kCannotCopyIntoMessage, Shown(file.path), saverOutputName);
  return true;
}

// Delegates to WriteBlankSaverMovie.
bool CSaverBuilder::WriteSaverMovie(const CPathName& path) { return WriteBlankSaverMovie(path); }
