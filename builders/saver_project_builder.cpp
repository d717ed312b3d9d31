/*
 * Builds the first-generation project's three outputs: the Mac saver bundle, the Windows saver
 * archive and the installer app. BuildSaverBundle checks every input first, then makes the bundle
 * as a pending folder beside the output, filling Contents, MacOS and Resources, and puts it in
 * place in one commit. The Windows saver copies the project's values into a CSaverDataList that
 * CSaverArchive writes. The installer first builds a fresh saver in a staging folder, then runs
 * CSaverProjectInstaller, whose steps call back into this builder through the `installer` pointer,
 * which is set only while that build runs. All steps share `progress`, `outputTurn` and
 * `installerApp`.
 */
#include "builders/saver_project_builder.h"

#include <algorithm>
#include <vector>

#include "builders/archive_file.h"
#include "builders/build_messages.h"
#include "builders/install_items.h"
#include "builders/installer_builder.h"
#include "builders/mac_saver_bundle.h"
#include "builders/saver_archive.h"
#include "builders/saver_builder.h"
#include "builders/saver_data_list.h"
#include "builders/saver_project.h"
#include "builders/staging_folder.h"
#include "builders/swf_item.h"
#include "foundation/file_bytes.h"
#include "foundation/finder_info.h"
#include "foundation/fork_file.h"
#include "foundation/quicktime_media.h"
#include "foundation/string_buffer.h"
#include "swf/swf_compression.h"

namespace {

// The engine executable in the engine template folder; it is copied into MacOS under this name,
// and Info.plist names it as the bundle executable.
const char kEngineName[] = "fssx";
// Copied from the engine folder into Resources, and reserved there so that no extra file takes its
// name.
const char kLanguageFolder[] = "English.lproj";
// Chosen over kPlugin when the project asks for a universal saver; the choice is made the same way
// wherever the plugin is looked up.
const char kUniversalPlugin[] = "Flash Player.plugin";
const char kPlugin[] = "fprx";
// The movie's name inside Resources, whatever its source file is called.
const char kMovieName[] = "ssaver.swf";
// Must match the name that WriteEngineSettingsFile writes, so that the reserved-name check in
// CollectExtraFiles keeps extra files from overwriting the record.
const char kSettingsName[] = "ssc0.dat";
// The installer executable in the installer template folder; it is also the name of the alias
// beside Contents and the CFBundleExecutable.
const char kInstallerName[] = "Installer";
const char kInstallerIcon[] = "installer.icns";
// The settings document in the Windows saver's archive is written under this name.
const char kWindowsSettingsName[] = "ss.dat";

// The screen-saver data list of the first-generation project: the values
// both models share by name. The movie's check was made by the caller.
[[nodiscard]] bool FillSaverDataList(const CSaverProject& project, CSaverDataList& list) {
  // The flags are stored as bytes in the record, so each one becomes true when it is nonzero.
  const SaverEngineSettings& settings = project.GetSettings();
  list.SetName(project.GetHeldName());
  list.SetExitOnMouseMove(settings.exitOnMouseMove != 0);
  list.SetExitOnMouseClick(settings.exitOnMouseClick != 0);
  list.SetExitOnKeyPress(settings.exitOnKeyPress != 0);
  list.SetHideMouseCursor(settings.hideMouseCursor != 0);
  CSwfItem* root = list.GetRootItem();
  // False when the list has no root item or the root refuses the movie; CheckWindowsSaverFiles
  // reports that as not a movie.
  if (!root || !root->SetSwfFile(project.GetMovie())) return false;
  const CPathList& more = project.GetMoreFiles();
  // The extra files are added in the project's list order, so the data list keeps the same order.
  for (int i = 0; i < more.GetCount(); ++i) root->AddMoreFile(*more.GetAt(i));
  root->SetFlashQuality(settings.flashQuality);
  root->SetUseFlashBgColor(settings.hasBackgroundColor != 0);
  root->SetFlashBgColor(settings.backgroundColor);
  return true;
}

}  // namespace

// The installer of the first-generation saver: the installer builder's
// bundle form, whose steps are the project builder's.
class CSaverProjectInstaller : public CInstallerBuilder {
 public:
  // Holds a reference to the project builder, which outlives this object because BuildInstaller
  // makes it on its own stack.
  explicit CSaverProjectInstaller(CSaverProjectBuilder& projectBuilder) : owner(projectBuilder) {}

  // Sets the Finder's bundle flag on the folder that holds Contents (the .app itself) before the
  // base builder fills Contents. A failure is recorded in the installer builder as a
  // write-permission error on that folder.
  [[nodiscard]] bool BuildContents(const CPathName& contents, int arch) override {
    // The bundle folder carries the Finder's bundle flag.
    CForkFile bundle;
    const CPathName folder(contents.GetParentFolder(true));
    if (!bundle.SetPath(folder) || !bundle.SetHasBundleFlag()) return Fail(wrPermErr, folder);
    return CInstallerBuilder::BuildContents(contents, arch);
  }
  // These four overrides hand each bundle step to the project builder. The architecture argument
  // is ignored, so every architecture gets the same executable and resources.
  [[nodiscard]] bool WriteInfoPlist(const CPathName& contents) override { return owner.WriteInstallerInfoPlist(contents); }
  [[nodiscard]] bool WritePkgInfo(const CPathName& contents) override { return owner.WritePkgInfo(contents); }
  [[nodiscard]] bool PutExecutable(const CPathName& macos, int) override { return owner.PutInstallerExecutable(macos); }
  [[nodiscard]] bool FillResources(const CPathName& resources, int) override { return owner.FillInstallerResources(resources); }

  // Copies the localizations of the template's Mac folder. It is called only from
  // FillInstallerResources, which runs inside Build with the template that BuildInstaller passes.
  [[nodiscard]] bool CopyLocalizations(const CPathName& resources) {
    return CopyTemplateLocalizations(installerTemplate->macFolder, resources);
  }
  [[nodiscard]] bool HasFailure() const { return failure != noErr; }

 private:
  CSaverProjectBuilder& owner;
};

// The project is held by reference and changed by builds: RandomizeSettings, SetUniqueName and the
// movie checksum all write into it.
CSaverProjectBuilder::CSaverProjectBuilder(CSaverProject& saverProject) : project(saverProject) {}

CSaverProjectBuilder::~CSaverProjectBuilder() = default;

// ---------------------------------------------------------------------------
// Checks

bool CSaverProjectBuilder::FindTemplate(const CPathName& folder, const char* name, CPathName& item) {
  // `item` becomes folder/name. The check fails on an empty folder, a name that cannot be set, or
  // an item that is missing; the message shows the folder when no item path could be formed.
  if (folder.IsEmpty() || !item.SetInFolder(name, folder) || !item.Exists())
    return progress.Fail(kTemplateMissingMessage, ShownPath(item.IsEmpty() ? folder : item));
  return true;
}

bool CSaverProjectBuilder::CheckTexts() {
  CStringBuffer refusal;
  std::string hostRefusal;
  // Passes when every text kept its characters when read; otherwise both forms of the refusal go
  // to progress.
  return project.ValidateTexts(&refusal, &hostRefusal) || progress.FailWithText(refusal.GetText(), &hostRefusal);
}

bool CSaverProjectBuilder::CheckMovie() {
  const CPathName& movie = project.GetMovie();
  // The three checks run in order (no movie, missing movie, not a movie), so each case gets its
  // own message.
  if (movie.IsEmpty()) return progress.Fail(kNoMovieMessage);
  if (!LeadsToItem(movie)) return progress.Fail(kFileMissingMessage, ShownPath(movie));
  if (!IsMovieFile(movie)) return progress.Fail(kNotAMovieMessage, ShownPath(movie));
  return true;
}

// `resources` is used only to form the settings file's reserved path. BuildSaverBundle calls this
// before the bundle exists, with the output's future Resources path, and FillSaverResources calls
// it again with the real one.
bool CSaverProjectBuilder::CollectExtraFiles(const CPathName& resources, std::vector<CNamedSource>& files) {
  const CPathName& engines = project.GetEngineFolder();
  const char* plugin = project.GetUniversalBinary() ? kUniversalPlugin : kPlugin;
  // What the bundle's Resources hold besides the extra files.
  const std::vector<CNamedSource> reserved = {{kLanguageFolder, ChildPath(engines, kLanguageFolder)},
                                              {plugin, ChildPath(engines, plugin)},
                                              {kMovieName, project.GetMovie()},
                                              {kSettingsName, ChildPath(resources, kSettingsName)}};
  std::vector<CPathName> sources;
  const CPathList& more = project.GetMoreFiles();
  // Clamped at 0 so that a negative count cannot become a huge size_t.
  sources.reserve(size_t(std::max(more.GetCount(), 0)));
  for (int i = 0; i < more.GetCount(); ++i) sources.push_back(*more.GetAt(i));
  // Cleared so that a second call does not append to the first call's names.
  files.clear();
  COutputFileProblem problem;
  if (CollectNamedFiles(sources, reserved, kNameTakenMessage, files, problem)) return true;
  return FailBuild(progress, problem);
}

bool CSaverProjectBuilder::CopyInto(const CPathName& source, const CPathName& folder, const char* newName) {
  // The source goes through FollowLinks first, so the template item that a link leads to is what
  // gets copied.
  if (FollowLinks(source).CopyTo(folder, newName, false, nullptr)) return true;
  return progress.Fail(kCannotCopyIntoMessage, ShownPath(source), OutputItemName(folder));
}

bool CSaverProjectBuilder::CopyProjectFileInto(const CPathName& source, const CPathName& folder, const char* newName) {
  // Project-supplied files are copied with CopyFollowingLinks instead of through FollowLinks.
  if (source.CopyFollowingLinks(folder, newName, false, nullptr)) return true;
  return progress.Fail(kCannotCopyIntoMessage, ShownPath(source), OutputItemName(folder));
}

// ---------------------------------------------------------------------------
// The saver

bool CSaverProjectBuilder::BuildSaver(const CPathName& saverPath, const BuildRequest& request) {
  progress.Begin(request.progress);
  return TakeOutputTurn(saverPath) && BuildSaverBundle(saverPath, request.overwrite);
}

// With no output folder this returns true and leaves the error for the later steps. A turn already
// held for the same folder (absolute forms compared) is kept, so repeated builds into one folder
// do not take it twice.
bool CSaverProjectBuilder::TakeOutputTurn(const CPathName& output) {
  CPathName folder(nullptr);
  if (!GetOutputFolder(output, folder)) return true;
  if (outputTurn.IsHeld() && outputTurn.GetFolder().IsSameAs(CPathName(folder.GetAbsolutePath(0)))) return true;
  // A folder that is missing is for the steps to report.
  if (outputTurn.Take(folder, [this](const std::string& text) { progress.Say(text); })) return true;
  std::string reason;
  // A refusal of 0 means there is no reason to stop, so the build goes on.
  const int refusal = outputTurn.Refusal(&reason);
  return refusal == 0 || progress.Fail(refusal, ShownPath(outputTurn.GetFolder()), reason);
}

bool CSaverProjectBuilder::BuildSaverBundle(const CPathName& saverPath, bool overwrite) {
  // Randomizing first gives each build a fresh checksumMask before PutMovie masks the movie
  // checksum with it. Randomizing after PutMovie would leave the stored checksum masked with a
  // stale mask.
  project.RandomizeSettings();
  progress.Say("Creating screen saver");
  // Set before Info.plist and PatchEngine, which both use the unique name.
  project.SetUniqueName(project.GetName().c_str());

  // Everything the bundle needs is checked before anything is made.
  if (!CheckTexts()) return false;
  CPathName outputFolder(nullptr);
  if (!GetOutputFolder(saverPath, outputFolder)) return progress.Fail(kNoOutputFolderMessage, ShownPath(saverPath));
  if (saverPath.Exists() && !overwrite) return progress.Fail(kOutputExistsMessage, ShownPath(saverPath));
  CPathName item(nullptr);
  const CPathName& engines = project.GetEngineFolder();
  // `item` is reused; only the existence of each template matters here.
  if (!FindTemplate(engines, kEngineName, item) || !FindTemplate(engines, kLanguageFolder, item) ||
      !FindTemplate(engines, project.GetUniversalBinary() ? kUniversalPlugin : kPlugin, item))
    return false;
  std::vector<CNamedSource> extras;
  // The extra files are checked against Resources under the final output path, so a clash of names
  // is found before anything is made.
  if (!CheckMovie() || !CollectExtraFiles(CPathName(ShownPath(saverPath) + "/Contents/Resources/"), extras))
    return false;

  // Made beside the output under a name of this build's own, put in its
  // place in one step once complete.
  CPendingOutput bundle;
  // The bundle is built under the pending path; the named output is replaced only at Commit.
  if (!bundle.BeginFolder(saverPath)) return progress.Fail(kCannotWriteMessage, ShownPath(saverPath));
  // The order is Contents, Info.plist, MacOS with the patched engine, and Resources; each failure
  // names the folder or file it concerns.
  const CPathName contents = MakeSubFolder(bundle.GetPath(), "Contents");
  if (contents.IsEmpty()) return progress.Fail(kCannotWriteMessage, ShownPath(saverPath));
  if (!WriteSaverInfoPlist(contents)) return false;
  const CPathName macos = MakeSubFolder(contents, "MacOS");
  if (macos.IsEmpty()) return progress.Fail(kCannotWriteMessage, ShownPath(contents));
  if (!PatchEngine(macos)) return false;
  const CPathName resources = MakeSubFolder(contents, "Resources");
  if (resources.IsEmpty()) return progress.Fail(kCannotWriteMessage, ShownPath(contents));
  if (!FillSaverResources(resources)) return false;

  if (!bundle.Commit()) return progress.Fail(kCannotPlaceMessage, ShownPath(saverPath));
  progress.Say("Completed Screen Saver");
  return true;
}

bool CSaverProjectBuilder::WriteSaverInfoPlist(const CPathName& contents) {
  // The identifier and the principal class both end with the unique name, the same text that
  // PatchEngine writes into the engine copy.
  const std::string unique = project.GetUniqueName();
  const CPathName path = ChildPath(contents, "Info.plist");
  if (WriteInfoPlistFile(path, {{"CFBundleDevelopmentRegion", "English"},
                                {"CFBundleExecutable", kEngineName},
                                {"CFBundleIdentifier", std::string(kBundleIdentifierPrefix) + "screensaver." + unique},
                                {"CFBundleInfoDictionaryVersion", "6.0"},
                                {"CFBundlePackageType", "BNDL"},
                                {"CFBundleSignature", "FsXX"},
                                {"CFBundleVersion", "1.0"},
                                {"NSPrincipalClass", "OxSS" + unique}}))
    return true;
  return progress.Fail(kCannotWriteMessage, ShownPath(path));
}

// Copies the template engine into MacOS under its own name, reads the copy whole, writes the
// unique name into its placeholders, and overwrites the copy with the result.
bool CSaverProjectBuilder::PatchEngine(const CPathName& macosFolder) {
  CPathName engine(nullptr);
  if (!FindTemplate(project.GetEngineFolder(), kEngineName, engine)) return false;
  CPathName copy(nullptr);
  if (!engine.CopyTo(macosFolder, nullptr, true, &copy)) return progress.Fail(kCannotCopyMessage, ShownPath(engine));
  std::vector<u8> bytes;
  if (!ReadWholeFile(copy, bytes)) return progress.Fail(kCannotReadMessage, ShownPath(engine));
  PatchEnginePlaceholders(bytes, project.GetUniqueName());
  // Written back into the copy, which keeps its permissions and Finder information.
  if (!OverwriteFileContents(copy, bytes.data(), bytes.size()))
    return progress.Fail(kCannotWriteMessage, ShownPath(copy));
  return true;
}

// The templates and extra files are looked up again here because this step fills Resources on its
// own.
bool CSaverProjectBuilder::FillSaverResources(const CPathName& resources) {
  CPathName language(nullptr);
  CPathName plugin(nullptr);
  const CPathName& engines = project.GetEngineFolder();
  std::vector<CNamedSource> extras;
  if (!FindTemplate(engines, kLanguageFolder, language) ||
      !FindTemplate(engines, project.GetUniversalBinary() ? kUniversalPlugin : kPlugin, plugin) ||
      !CollectExtraFiles(resources, extras))
    return false;
  // The movie goes in before the settings record because PutMovie sets the checksum that the
  // record carries.
  if (!CopyInto(language, resources) || !CopyInto(plugin, resources) || !PutMovie(resources)) return false;
  for (const CNamedSource& file : extras)
    if (!CopyProjectFileInto(file.path, resources, file.name.c_str())) return false;
  if (!WriteEngineSettingsFile(project.GetSettings(), resources))
    return progress.Fail(kCannotWriteMessage, ShownPath(ChildPath(resources, kSettingsName)));
  return true;
}

bool CSaverProjectBuilder::PutMovie(const CPathName& resources) {
  // Checked again because the movie may have changed since the first check.
  if (!CheckMovie()) return false;
  const CPathName& movie = project.GetMovie();
  CPathName copy(nullptr);
  if (!movie.CopyFollowingLinks(resources, kMovieName, false, &copy))
    return progress.Fail(kCannotCopyIntoMessage, ShownPath(movie), OutputItemName(resources));
  // The engine plays the plain form; a compressed movie that does not expand is damaged.
  if (!DecompressSwfFileInPlace(copy, false)) return progress.Fail(kCannotReadMessage, ShownPath(movie));
  SaverEngineSettings& settings = project.GetSettings();
  // The checksum is taken from the decompressed copy and masked with this build's mask; for
  // example, 0x12345678 AND 0x0F0F0F0F gives 0x02040608.
  settings.movieChecksum = CSaverProject::ComputeMovieChecksum(copy) & settings.checksumMask;
  return true;
}

// ---------------------------------------------------------------------------
// The Windows saver

bool CSaverProjectBuilder::CheckWindowsSaver(const BuildRequest& request) {
  // Runs every check of BuildWindowsSaver plus the archive's check of its sources, and writes
  // nothing.
  progress.Begin(request.progress);
  CPathName output(nullptr);
  CSaverDataList list;
  if (!CheckWindowsSaverFiles(output, list)) return false;
  CSaverArchive archive(list, kWindowsSettingsName);
  return archive.CheckSources(output) || FailBuild(progress, archive.GetProblem());
}

// Checks in this order: the texts, the output folder, the output path, a Windows-valid name, the
// movie, the Windows saver's sizes, and then the filled data list.
bool CSaverProjectBuilder::CheckWindowsSaverFiles(CPathName& output, CSaverDataList& list) {
  if (!CheckTexts()) return false;
  // The name is formed before the path so that every refusal can show it.
  const std::string fileName = project.GetName() + ".scr";
  if (project.GetOutputFolder().IsEmpty()) return progress.Fail(kNoFolderForOutputMessage, fileName);
  if (!project.GetWindowsSaverPath(output)) return progress.Fail(kBadOutputNameMessage, fileName);
  if (!IsWindowsName(fileName)) return progress.Fail(kWindowsNameMessage, fileName);
  if (!CheckMovie() || !CheckSizes(false, true)) return false;
  if (!FillSaverDataList(project, list)) return progress.Fail(kNotAMovieMessage, ShownPath(project.GetMovie()));
  return true;
}

// The installer's name goes into the messages only when its files are checked; installerApp has
// been set by BuildInstaller by then.
bool CSaverProjectBuilder::CheckSizes(bool installerFiles, bool windowsSaver) {
  CStringBuffer refusal;
  std::string hostRefusal;
  const std::string installerName = OutputItemName(installerApp);
  return project.ValidateSizes(installerFiles, windowsSaver, &refusal, &hostRefusal,
                               installerFiles ? &installerName : nullptr) ||
         progress.FailWithText(refusal.GetText(), &hostRefusal);
}

bool CSaverProjectBuilder::BuildWindowsSaver(const BuildRequest& request) {
  progress.Begin(request.progress);
  progress.Say("Creating Windows screen saver");
  CPathName output(nullptr);
  CSaverDataList list;
  if (!CheckWindowsSaverFiles(output, list)) return false;
  CPathName outputFolder(nullptr);
  // The turn is taken only after every check has passed.
  if (!GetOutputFolder(output, outputFolder)) return progress.Fail(kNoOutputFolderMessage, ShownPath(output));
  if (!TakeOutputTurn(output)) return false;
  if (output.Exists()) {
    if (!request.overwrite) return progress.Fail(kOutputExistsMessage, ShownPath(output));
    // A single-file output never takes the place of a folder.
    if (output.IsFolder()) return progress.Fail(kFolderNotReplacedMessage, ShownPath(output));
  }
  CSaverArchive archive(list, kWindowsSettingsName);
  if (!archive.Write(output, {})) {
    const COutputFileProblem& problem = archive.GetProblem();
    // A message of 0 means the archive recorded no specific problem, so a plain write failure is
    // reported.
    if (problem.message == 0) return progress.Fail(kCannotWriteMessage, ShownPath(output));
    return FailBuild(progress, problem);
  }
  progress.Say("Completed Windows Screen Saver");
  return true;
}

// ---------------------------------------------------------------------------
// The installer

bool CSaverProjectBuilder::BuildInstaller(const CPathName& installerPath, const BuildRequest& request) {
  progress.Begin(request.progress);
  // The path is made to end in ".app": "/out/Install Foo" becomes "/out/Install Foo.app", and
  // "/out/X.app/" becomes "/out/X.app".
  installerApp = installerPath;
  installerApp.RemoveTrailingSeparator();
  if (installerApp.GetExtension(false) != "app") installerApp.SetPath((installerApp.GetString() + ".app").c_str());

  CPathName outputFolder(nullptr);
  if (!GetOutputFolder(installerApp, outputFolder))
    return progress.Fail(kNoOutputFolderMessage, ShownPath(installerApp));
  if (!TakeOutputTurn(installerApp)) return false;
  if (installerApp.Exists() && !request.overwrite) return progress.Fail(kOutputExistsMessage, ShownPath(installerApp));
  CPathName item(nullptr);
  // Both the executable and the icon must exist before the saver is built.
  if (!FindTemplate(project.GetInstallerFolder(), kInstallerName, item) ||
      !FindTemplate(project.GetInstallerFolder(), kInstallerIcon, item))
    return false;

  // The saver, built afresh in a staging folder that goes with this build,
  // once its files are known to fit the installer.
  if (!CheckSizes(true, false)) return false;
  // The saver is named inside the staging folder, so its name is checked on its own.
  const std::string saverName = project.GetName() + ".saver";
  if (!IsOutputItemName(saverName)) return progress.Fail(kBadOutputNameMessage, saverName);
  CStagingFolder staging;
  CPathName saver(nullptr);
  // The staging folder keeps the temporary saver out of the output folder.
  if (!staging.Create() || !staging.GetItem(saverName.c_str(), saver)) return progress.Fail(kNoWorkFolderMessage);
  // Overwrite is on because the staging item belongs to this build alone. This also randomizes the
  // settings and renews the unique name.
  if (!BuildSaverBundle(saver, true)) return false;

  progress.Say("Creating Installer");
  CSaverProjectInstaller builder(*this);
  // The saver is installed as a screen saver for the current user, and the whole bundle tree goes
  // into that item.
  CInstallItem* saverItem = AddInstallItem(builder, CInstallItem::kScreenSaver, CInstallItem::kCurrentUser);
  AddInstallTree(builder, saver, saverItem);
  CInstallerTemplate installerTemplate;
  installerTemplate.macFolder = project.GetInstallerFolder();
  // FillInstallerResources and WriteSplashPicture reach the builder through this pointer. It is
  // cleared right after Build so that it never points at the finished stack object.
  installer = &builder;
  const bool built = builder.Build(installerApp, &installerTemplate, CInstallerBuilder::kBundleForm);
  installer = nullptr;
  if (!built) {
    // A step that has already reported through progress is not reported again.
    if (progress.HasFailed()) return false;
    const CPathName& failed = builder.GetFailedPath();
    // Maps the installer builder's error to a message, naming the failed item and, for a duplicate
    // name, both of the clashing paths.
    switch (builder.GetFailure()) {
      case dupFNErr:
        return progress.Fail(kInstallerNameTakenMessage, failed.GetName(false), ShownPath(builder.GetOtherFailedPath()),
                             ShownPath(failed));
      case bdNamErr:
        return progress.Fail(kBadNameMessage, ShownPath(failed));
      case fnfErr:
        return progress.Fail(kFileMissingMessage, ShownPath(failed));
      case fsDataTooBigErr:
        return progress.Fail(kTooLargeWhileBuiltMessage, ShownSource(failed), OutputItemName(installerApp));
      case ioErr:
      case memFullErr:
        return progress.Fail(kCannotReadMessage, ShownPath(failed));
      case fileChangedErr:
        return progress.Fail(kCannotCopyIntoMessage, ShownSource(failed), OutputItemName(installerApp));
      default:
        // A failure on the installer itself means it could not be put in place; an empty failed
        // path is shown as the installer.
        return progress.Fail(failed.IsSameAs(installerApp) ? kCannotPlaceMessage : kCannotWriteMessage,
                             ShownPath(failed.IsEmpty() ? installerApp : failed));
    }
  }
  progress.Say("Cleaning up...");
  // The installer is complete; a staging folder that cannot be removed only
  // leaves clutter in the work folder.
  static_cast<void>(staging.Remove());
  progress.Say("Completed Installer");
  return true;
}

bool CSaverProjectBuilder::WriteInstallerInfoPlist(const CPathName& contents) {
  progress.Say("Writing info");
  const CPathName path = ChildPath(contents, "Info.plist");
  if (WriteInfoPlistFile(path,
                         {{"CFBundleIdentifier", std::string(kBundleIdentifierPrefix) + "stationery"},
                          {"CFBundleName", "Installer"},
                          {"CFBundleGetInfoString", "Installer 1.0, installs a screen saver"},
                          {"CFBundleShortVersionString", "Installer version 1.0"},
                          {"CFBundlePackageType", "APPL"},
                          {"CFBundleSignature", "Oxmk"},
                          {"CFBundleExecutable", kInstallerName},
                          {"CFBundleVersion", "1.0"},
                          {"CFBundleIconFile", kInstallerIcon},
                          {"CFBundleDevelopmentRegion", "English"},
                          {"CFBundleInfoDictionaryVersion", "6.0"},
                          {"LSPrefersCarbon", "<true/>", true}},
                         InfoPlistForm::kVersion09))
    return true;
  return progress.Fail(kCannotWriteMessage, ShownPath(path));
}

bool CSaverProjectBuilder::WritePkgInfo(const CPathName& contents) {
  progress.Say("Writing package");
  CPathName path = ChildPath(contents, "PkgInfo");
  // PkgInfo holds exactly 8 bytes, the package type followed by the signature, matching APPL and
  // the signature written in Info.plist.
  const CFileTypeCreator textFile(FourCC("    "), FourCC("TEXT"));
  if (path.CreateFile(&textFile, true) && OverwriteFileContents(path, "APPLOxmk", 8)) return true;
  return progress.Fail(kCannotWriteMessage, ShownPath(path));
}

// Copies the installer executable into MacOS and then makes an alias to it, named kInstallerName,
// in the .app folder.
bool CSaverProjectBuilder::PutInstallerExecutable(const CPathName& macosFolder) {
  progress.Say("Adding installer");
  CPathName executable(nullptr);
  if (!FindTemplate(project.GetInstallerFolder(), kInstallerName, executable)) return false;
  CPathName copy(nullptr);
  if (!executable.CopyTo(macosFolder, nullptr, true, &copy))
    return progress.Fail(kCannotCopyIntoMessage, ShownPath(executable), kInstallerName);
  progress.Say("Adding alias");
  // The bundle's own folder holds the alias.
  CPathName contents(macosFolder.GetParentFolder(true));
  const CPathName alias = ChildPath(CPathName(contents.GetParentFolder(true)), kInstallerName);
  // The error is recorded before the message so that the failure code stays available.
  if (const OSErr error = MakeAliasFile(copy, alias); error != noErr) {
    NoteFailureError(error);
    return progress.Fail(kCannotWriteMessage, ShownPath(alias));
  }
  return true;
}

// Returns the last path error, or ioErr when that error is noErr, so a failed alias never reports
// success. A file left at the alias's place is deleted, but a folder there is left alone.
OSErr CSaverProjectBuilder::MakeAliasFile(const CPathName& target, const CPathName& aliasFile) {
  if (target.CreateAliasFile(aliasFile)) return noErr;
  OSErr error = OSErr(GetLastPathError());
  if (error == noErr) error = ioErr;
  // Nothing half-made stays at the alias's place.
  if (!aliasFile.IsFolder()) aliasFile.Delete();
  return error;
}

bool CSaverProjectBuilder::FillInstallerResources(const CPathName& resources) {
  // Valid only while BuildInstaller's Build is running.
  if (!installer) return progress.Fail(kNoProjectMessage);
  const CPathName& templates = project.GetInstallerFolder();
  progress.Say("Adding international files");
  if (!installer->CopyLocalizations(resources)) return progress.Fail(kCannotCopyMessage, ShownPath(templates));
  const CPathName resourceFile = ChildPath(templates, "main.rsrc");
  // The template's main.rsrc is optional and copied only when present.
  if (resourceFile.Exists() && !CopyInto(resourceFile, resources)) return false;
  // Runs before the configuration is written, because it sets the picture path in the installer
  // settings.
  if (!WriteSplashPicture(resources)) return false;
  progress.Say("Adding icon");
  CPathName icon(nullptr);
  if (!FindTemplate(templates, kInstallerIcon, icon) || !CopyInto(icon, resources)) return false;

  CInstallerSettings& values = installer->GetSettings();
  // The steps start from the standard set, and the ReadMe and licence steps are added as they are
  // switched on.
  values.steps = CInstallerSettings::kStandardSteps;
  struct Text {
    bool on;
    const char* progressText;
    u32 step;
    const CPathName& source;
    const char* name;
  };
  const Text texts[] = {
      {project.GetInstallerReadme(), "Adding read me", CInstallerSettings::kReadMeStep, project.GetInstallerReadmeSrc(),
       "ReadMe.txt"},
      {project.GetInstallerLicense(), "Adding license", CInstallerSettings::kLicenseStep,
       project.GetInstallerLicenseSrc(), "License.txt"},
  };
  for (const Text& text : texts) {
    if (!text.on) continue;
    progress.Say(text.progressText);
    // The step stays on even when its text is left out below.
    values.steps |= text.step;
    // A text that is not there is left out; the step stays on.
    if (text.source.IsEmpty() || !IsRegularFile(text.source)) {
      progress.Note(kTextLeftOutMessage, ShownPath(text.source));
      continue;
    }
    if (!CopyProjectFileInto(text.source, resources, text.name)) return false;
  }

  progress.Say("Adding configuration");
  // Written once the steps and picture path are final.
  const CPathName configuration = ChildPath(resources, "icd0.dat");
  if (!installer->WriteSettingsFile(values, configuration))
    return progress.Fail(kCannotWriteMessage, ShownPath(configuration));
  progress.Say("Compressing");
  // WriteInstallFiles keeps its failure in the installer builder, which
  // BuildInstaller reports.
  return installer->WriteInstallFiles(resources);
}

bool CSaverProjectBuilder::WriteSplashPicture(const CPathName& resources) {
  // With the custom picture off there is nothing to do.
  if (!project.GetInstallerCustomPic()) return true;
  const CPathName& picture = project.GetInstallerCustomPicSrc();
  // Opened as the installer builder draws it.
  CQuickTimeMedia media;
  // The picture is opened first so that a changed, oversized, damaged or unreadable picture each
  // gets its own message before the splash is written.
  if (picture.IsEmpty() || !IsRegularFile(picture) ||
      !media.OpenFileForBox(picture, int(CInstallerBuilder::kPictureWidth), int(CInstallerBuilder::kPictureHeight))) {
    if (media.GetOpenFault() == PictureFault::kChanged) {
      NoteFailureError(fileChangedErr);
      return progress.Fail(kCannotReadMessage, ShownPath(picture));
    }
    if (media.GetOpenFault() == PictureFault::kTooLarge)
      return progress.Fail(kPictureTooLargeToDrawMessage, ShownPath(picture),
                           PictureSizeText(media.GetPictureWidth(), media.GetPictureHeight()));
    if (media.GetOpenFault() == PictureFault::kDamaged)
      return progress.Fail(kPictureCannotBeDrawnMessage, ShownPath(picture));
    return progress.Fail(kPictureNotOpenedMessage, ShownPath(picture));
  }
  // A damaged picture that still opened is noted, and the build goes on.
  if (media.GetOpenFault() == PictureFault::kDamaged) progress.Note(kPictureDamagedMessage, ShownPath(picture));
  progress.Say("Adding custom picture");
  if (!installer) return progress.Fail(kNoProjectMessage);
  installer->GetSettings().picturePath = picture;
  if (!installer->WriteSplash(resources)) {
    // The picture may change between the two reads as well.
    if (installer->GetFailure() == fileChangedErr) return progress.Fail(kCannotReadMessage, ShownPath(picture));
    return progress.Fail(kCannotWriteMessage, ShownPath(ChildPath(resources, "splash.png")));
  }
  return true;
}
