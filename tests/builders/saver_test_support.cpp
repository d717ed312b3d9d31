/*
 * Supports the screen-saver build tests by giving each test its own template tree, project folder,
 * output folder and work subfolder, then driving builds and reading back what they produced.
 * SaverProjectTest::Fresh makes those folders and a project list pointing at a freshly written
 * movie; MakeTemplates lays out the template files and points the build folders at them, and Build
 * hands those folders to the builder on every run. AllOutputsTest adds the installer outputs, a
 * first-generation build from the same settings, and readers that unpack archives, installers and
 * installed bundles into path-to-bytes maps. RunTool and RunBuildTool run command-line build tools
 * in a process of their own and collect what they did.
 */
#include "tests/builders/saver_test_support.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>

#include "builders/data_archive.h"
#include "builders/data_list.h"
#include "builders/installer_archive.h"
#include "builders/installer_builder.h"
#include "builders/saver_project.h"
#include "builders/saver_project_builder.h"
#include "foundation/path_name.h"
#include "foundation/xml_writer.h"
#include "platform/host_paths.h"
#include "platform/owners.h"
#include "platform/roots.h"
#include "tests/builders/archive_test_support.h"
#include "tests/builders/model_fixtures.h"
#include "tests/builders/tool_builds.h"
#include "tests/support/test_support.h"

namespace savertest {

namespace {

// Creates each ancestor folder of `path`, one prefix per '/', searching from index 1 so a leading
// '/' yields no empty prefix: "/a/b/c.txt" makes "/a", then "/a/b", never "c.txt" itself. mkdir
// failures, including folders that already exist, are ignored; the write that follows reports any
// real problem.
void MakeFolders(const std::string& path) {
  for (size_t at = path.find('/', 1); at != std::string::npos; at = path.find('/', at + 1))
    mkdir(path.substr(0, at).c_str(), 0755);
}

// ASSERT_TRUE in a void helper returns only from this helper, so the calling test keeps running
// after the failure is recorded.
void Put(const std::string& path, const std::string& contents) {
  MakeFolders(path);
  ASSERT_TRUE(gbtest::WriteFile(path, contents)) << path;
}

void Put(const std::string& path, const std::vector<u8>& contents) {
  MakeFolders(path);
  ASSERT_TRUE(gbtest::WriteFile(path, contents)) << path;
}

}  // namespace

// Unlike Put, reports a failed write to the caller instead of failing the test.
bool PutFile(const std::string& path, const std::string& contents) {
  MakeFolders(path);
  return gbtest::WriteFile(path, contents);
}

std::vector<u8> MacEngineBytes() {
  std::string engine = "\x7F" "ENGINE..class OxSSXXXXXXXXXXXXXXXXZZZZZZZZ";
  // The tail starts with NUL bytes, so it is appended with an explicit length; sizeof - 1 drops
  // only the literal's terminating NUL.
  const char tail[] = "\0\0\0end of engine";
  engine.append(tail, sizeof tail - 1);
  return std::vector<u8>(engine.begin(), engine.end());
}

std::vector<u8> WinEngineBytes() {
  std::string engine = "MZ";
  // Appended with an explicit length for the same reason: the body holds a NUL byte right at its
  // start.
  const char body[] = "\0\x01\x02 windows engine \xFF\xEE";
  engine.append(body, sizeof body - 1);
  return std::vector<u8>(engine.begin(), engine.end());
}

const char kInfoPlistHead[] =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<!DOCTYPE plist PUBLIC \"-//Apple Computer//DTD PLIST 1.0//EN\" "
    "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
    "<plist version=\"1.0\">\n"
    "<dict>\n";

std::vector<u8> InstallerBytes() {
  const std::string text = "#!/bin/sh\necho installer\n";
  return std::vector<u8>(text.begin(), text.end());
}

std::vector<u8> InstallerStubBytes() {
  std::string stub = "MZ";
  const char body[] = "\0\x01 installer stub \xFF\xEE";
  stub.append(body, sizeof body - 1);
  return std::vector<u8>(stub.begin(), stub.end());
}

namespace {

// Whether the turn file at `path` is locked: a builder holds its turn (one
// that builds several outputs keeps it between them).
bool IsHeldTurnFile(const std::string& path) {
  // O_NOFOLLOW makes a symbolic link at `path` fail to open, and a file that cannot be opened
  // counts as not held.
  const int fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return false;
  // A non-blocking exclusive lock that fails with EWOULDBLOCK means some other open file holds the
  // lock; if it succeeds, the lock taken here goes away with close. Any other error counts as not
  // held.
  const bool held = flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
  close(fd);
  return held;
}

}  // namespace

// A folder that cannot be opened yields an empty list.
std::vector<std::string> FolderEntries(const std::string& folder) {
  std::vector<std::string> names;
  DIR* dir = opendir(folder.c_str());
  if (!dir) return names;
  while (dirent* entry = readdir(dir)) {
    std::string name = entry->d_name;
    // The turn file is dropped only while it is locked, so one left behind unlocked still shows up
    // in the listing.
    if (name == "." || name == ".." || (name == plat::kTurnFileName && IsHeldTurnFile(plat::JoinHostPath(folder, name)))) continue;
    struct stat info;
    // lstat, so a link to a folder is listed without the trailing "/".
    if (lstat((folder + "/").append(name).c_str(), &info) == 0 && S_ISDIR(info.st_mode)) name += "/";
    names.push_back(name);
  }
  closedir(dir);
  // Sorted because readdir returns entries in no fixed order.
  std::sort(names.begin(), names.end());
  return names;
}

void SaverProjectTest::Fresh() {
  // Counts every Fresh call in the process, so each run gets distinct names: the second call uses
  // "saver-tests-2", "project-2" and so on.
  static int runs = 0;
  const std::string run = std::to_string(++runs);
  const std::string subfolder = "saver-tests-" + run;
  ASSERT_TRUE(CPathName::CreateWorkFolder(subfolder.c_str()));
  // The work subfolder's path is taken as the parent of a probe path named "x" inside it.
  CPathName probe(nullptr);
  ASSERT_TRUE(probe.SetInWorkFolder("x", true));
  workFolder = probe.GetParentFolder(true);

  // MakeTemplates creates the final "ss_data/" folder itself; only its parent comes from
  // MakeTempFolder.
  templatesBase = gbtest::MakeTempFolder("templates-" + run) + "ss_data/";
  projectFolder = gbtest::MakeTempFolder("project-" + run);
  outputFolder = gbtest::MakeTempFolder("output-" + run);
  // Default templates: both engines, the plug-in, two language folders and the installers.
  MakeTemplates(Templates());

  moviePath = modeltest::WriteMovie(projectFolder + "fish.swf");
  list.Reset();
  list.SetName("Aquarium");
  list.SetMacUniversalFileName("Aquarium.saver");
  list.SetWinFileName("Aquarium.scr");
  list.SetOutputFolder(CPathName(outputFolder));
  ASSERT_TRUE(list.GetRootItem()->SetSwfFile(CPathName(moviePath)));
  // Both saver outputs are selected with overwrite on.
  SelectOutputs(true, true);
}

// Removing the old tree first lets a test call this again with other templates; the result is
// ignored because the first call finds nothing to remove.
void SaverProjectTest::MakeTemplates(const Templates& templates) {
  // The first call of a test finds no templates to remove.
  static_cast<void>(CPathName(templatesBase).DeleteRecursive(true));
  // Only templatesBase is made here directly; every deeper folder comes from Put through
  // MakeFolders.
  const std::string u = templatesBase + "ss/u/";
  mkdir(templatesBase.c_str(), 0755);
  if (templates.macEngine) {
    Put(u + "fssx", MacEngineBytes());
    chmod((u + "fssx").c_str(), 0755);
  }
  if (templates.plugin) {
    Put(u + "Flash Player.plugin/Contents/Info.plist", "<plist/>\n");
    Put(u + "Flash Player.plugin/Contents/MacOS/Flash Player", "plug-in");
  }
  for (const std::string& language : templates.languages) Put(u + language + "/Localizable.strings", language);
  // A plain file placed beside the language folders that is not one of them.
  Put(u + "notes.txt", "not a language folder");
  if (templates.winEngine) Put(templatesBase + "ss/w/ssdt.dat", WinEngineBytes());
  if (templates.installers) {
    const std::string mac = templatesBase + "ssin/u/";
    Put(mac + "Installer", InstallerBytes());
    chmod((mac + "Installer").c_str(), 0755);
    Put(mac + "installer.icns", "icns");
    Put(mac + "splash.png", "default picture");
    Put(mac + "English.lproj/Localizable.strings", "installer strings");
    Put(mac + "notes.txt", "not a language folder");
    Put(templatesBase + "ssin/w/ssin.dat", InstallerStubBytes());
  }
  // Set last, after the tree is in place; Build passes these folders to the builder on each run.
  folders.SetBaseFolder(CPathName(templatesBase));
}

std::string SaverProjectTest::AddFile(const std::string& relative, const std::string& contents) {
  std::string path = projectFolder + relative;
  Put(path, contents);
  return path;
}

// A null item means the list's root item.
void SaverProjectTest::AddExtra(const std::string& hostPath, CSwfItem* item) {
  (item ? item : list.GetRootItem())->AddMoreFile(CPathName(hostPath));
}

void SaverProjectTest::SelectOutputs(bool mac, bool win, bool overwrite) {
  list.SetOutputMacUniversal(mac);
  list.SetOutputWin(win);
  list.SetOverwriteMacUniversal(overwrite);
  list.SetOverwriteWin(overwrite);
}

// The folders are reapplied on every build, so templates rebuilt in the middle of a test take
// effect.
bool SaverProjectTest::Build(CStaticText* status) {
  builder.SetBuildFolders(folders);
  return builder.Build(&list, status);
}

std::string SaverProjectTest::LastStatus() const {
  const std::vector<std::string>& log = builder.GetStatusLog();
  return log.empty() ? std::string() : log.back();
}

bool SaverProjectTest::StatusMentions(const std::string& text) const {
  for (const std::string& line : builder.GetStatusLog())
    if (line.find(text) != std::string::npos) return true;
  return false;
}

Packed FolderFiles(const std::string& folder) {
  Packed files;
  // Copied into an ordered map, so outputs compare by path regardless of the order TreeContents
  // lists them in.
  for (auto& [path, bytes] : gbtest::TreeContents(folder)) files[path] = bytes;
  return files;
}

// The base SetUp runs Fresh; both savers are then deselected so each test picks its outputs
// through BuildCurrent.
void AllOutputsTest::SetUp() {
  SaverProjectTest::SetUp();
  SelectOutputs(false, false);
  list.SetMacUniversalInstallerFileName("Install_Aquarium.app");
  list.SetWinInstallerFileName("Install_Aquarium.exe");
  log.clear();
}

bool AllOutputsTest::BuildCurrent(bool macSaver, bool winSaver, bool macInstaller, bool winInstaller) {
  SelectOutputs(macSaver, winSaver);
  list.SetOutputMacUniversalInstaller(macInstaller);
  list.SetOutputWinInstaller(winInstaller);
  // Overwrite is forced on so repeated builds in one test replace the outputs of earlier ones.
  list.SetOverwriteMacUniversalInstaller(true);
  list.SetOverwriteWinInstaller(true);
  const bool built = Build();
  // The log is copied so it survives later builds on the same builder.
  log = builder.GetStatusLog();
  return built;
}

bool AllOutputsTest::BuildFirstGeneration(FirstGeneration output) {
  // The first-generation project mirrors the current list: the same templates, name, movie, output
  // folder, the root item's extra files, and the installer's readme, license and picture.
  CSaverProject project;
  project.SetTemplateFolders(CPathName(templatesBase + "ss/u/"), CPathName(templatesBase + "ssin/u/"));
  project.SetName("Aquarium");
  // EXPECT rather than ASSERT, so the build is still attempted after a failure to set the movie.
  EXPECT_TRUE(project.SetMovie(CPathName(moviePath)));
  project.SetOutputFolder(CPathName(outputFolder));
  const CPathList& more = list.GetRootItem()->GetMoreFiles();
  for (int i = 0; i < more.GetCount(); ++i) project.AddMoreFile(*more.GetAt(i));
  project.SetInstallerReadme(list.GetInstallerHasReadMe());
  project.SetInstallerReadmeSrc(list.GetInstallerReadMe());
  project.SetInstallerLicense(list.GetInstallerHasLicense());
  project.SetInstallerLicenseSrc(list.GetInstallerLicense());
  project.SetInstallerCustomPic(list.GetInstallerHasCustomPic());
  project.SetInstallerCustomPicSrc(list.GetInstallerCustomPic());
  CSaverProjectBuilder first(project);
  CSaverProjectBuilder::BuildRequest request;
  request.overwrite = true;
  bool built = false;
  switch (output) {
    case FirstGeneration::kSaver:
      built = first.BuildSaver(CPathName(MacOutput()), request);
      break;
    case FirstGeneration::kWindowsSaver:
      built = first.BuildWindowsSaver(request);
      break;
    case FirstGeneration::kInstaller:
      // Named without the underscore, so it sits beside the current driver's
      // "Install_Aquarium.app" rather than replacing it.
      built = first.BuildInstaller(CPathName(outputFolder + "InstallAquarium.app"), request);
      break;
  }
  log = first.GetStatusLog();
  return built;
}

Packed AllOutputsTest::BundleFiles(const std::string& bundle) { return FolderFiles(bundle + "/Contents/Resources/"); }

Packed AllOutputsTest::ArchiveFiles(const std::string& file, bool* checksHold) {
  Packed files;
  CDataArchiveReader reader;
  // On failure, records it and returns an empty map.
  if (!reader.Open(CPathName(file)) || !reader.Load()) {
    ADD_FAILURE() << file << " does not unpack: " << reader.GetError();
    return files;
  }
  for (const auto& entry : reader.GetNamedFiles())
    files[entry.item->GetName()] = gbtest::ReadFile(entry.item->GetPath().GetAbsolutePath(0));
  CPathName settings(nullptr);
  const bool hasSettings = reader.GetSettingsPath(settings);
  if (checksHold) {
    CDataList readBack;
    *checksHold = hasSettings && readBack.ReadSettingsFile(settings);
  }
  // The settings file and unpacked files are deleted so they do not stay in the work subfolder the
  // tests inspect.
  if (hasSettings) settings.Delete();
  reader.DeleteUnpackedFiles();
  static_cast<void>(reader.Close());
  return files;
}

Packed AllOutputsTest::InstalledFiles(const std::string& installer, const std::string& saverName) {
  // Each install gets its own new home folder, and HOME is pointed at it so the installer writes
  // beneath it.
  static int installs = 0;
  const std::string home = gbtest::MakeTempFolder("installed-home-" + std::to_string(++installs));
  gbtest::SetEnvironment("HOME", home);
  plat::SetApplicationBundle(installer);
  CInstallerBuilder installing;
  const bool installed = installing.Install();
  // Switched back before the expectation, so a failed install leaves later code with the build
  // bundle.
  gbtest::UseBuildBundle();
  EXPECT_TRUE(installed) << installer;
  return BundleFiles(home + "Library/Screen Savers/" + saverName);
}

void ReadWindowsInstallerSaver(const std::string& installer, const std::string& workFolder,
                               const std::string& saverName,
                               const std::function<void(const std::string& saver)>& read, std::vector<u8>* readMe) {
  // Cleared first, so it stays empty when there is no ReadMe or unpacking fails.
  if (readMe) readMe->clear();
  CInstallerArchiveReader reader;
  if (!reader.Open(CPathName(installer)) || !reader.Load()) {
    ADD_FAILURE() << installer << " does not unpack: " << reader.GetError();
    return;
  }
  if (readMe) {
    if (const CInstallerFileItem* text = reader.GetReadMe()) {
      *readMe = gbtest::ReadFile(text->GetPath().GetAbsolutePath(0));
      text->GetPath().Delete();
    }
  }
  // The saver is expected at workFolder + saverName; `read` runs before the unpacked files are
  // deleted, so the path is valid only during the call.
  read(workFolder + saverName);
  reader.DeleteUnpackedFiles();
  CPathName script(nullptr);
  // The script and icd0.dat are removed along with the unpacked files, so the work subfolder keeps
  // only what a build left.
  if (reader.GetScriptPath(script)) script.Delete();
  CPathName(workFolder + "icd0.dat").Delete();
  static_cast<void>(reader.Close());
}

Packed WindowsInstallerFiles(const std::string& installer, const std::string& workFolder,
                             const std::string& saverName, std::vector<u8>* readMe) {
  Packed files;
  ReadWindowsInstallerSaver(
      installer, workFolder, saverName,
      [&files](const std::string& saver) { files = AllOutputsTest::ArchiveFiles(saver); }, readMe);
  return files;
}

void AllOutputsTest::ReadWindowsInstallerSaver(const std::function<void(const std::string& saver)>& read) {
  savertest::ReadWindowsInstallerSaver(outputFolder + "Install_Aquarium.exe", workFolder, "Aquarium.scr", read);
}

Packed AllOutputsTest::WindowsInstallerFiles() {
  return savertest::WindowsInstallerFiles(outputFolder + "Install_Aquarium.exe", workFolder, "Aquarium.scr");
}

bool AllOutputsTest::LogMentions(const std::string& text) const {
  for (const std::string& line : log)
    if (line.find(text) != std::string::npos) return true;
  return false;
}

ToolOutcome RunTool(const std::string& tool, const std::vector<std::string>& arguments, const std::string& logBase,
                    u64 fileSizeLimit) {
  ToolOutcome outcome;
  buildtest::ToolRun run(tool, arguments, logBase, nullptr, fileSizeLimit);
  const int status = run.Wait();
  // A pid of zero or less means no process was started; the default outcome keeps status -1.
  if (run.Pid() <= 0) return outcome;
  // Any negative status from Wait becomes -1.
  outcome.status = status < 0 ? -1 : status;
  outcome.signal = run.Signal();
  outcome.output = run.StandardOutput();
  outcome.errors = run.StandardError();
  outcome.peak = run.Peak();
  return outcome;
}

ToolOutcome RunBuildTool(CSaverDataList& list, const std::string& folder, u64 fileSizeLimit) {
  const std::string project = folder + "Aquarium.gmx";
  {
    // Any failure to open, write or close returns the default outcome, and the tool is not run.
    CXmlWriter writer;
    if (!writer.Open(CPathName(project), CXmlWriteOptions(), true)) return ToolOutcome();
    // The list's XML is wrapped in a root element that carries version attributes.
    writer.WriteText("<glimmerbox version_major=\"2\" version_minor=\"6\">\n");
    if (!list.WriteXml(writer)) return ToolOutcome();
    writer.WriteText("</glimmerbox>\n");
    if (!writer.Close()) return ToolOutcome();
  }
  // The tool's output and errors go to folder + "build.out" and "build.err".
  return RunTool("gb_build_project", {project}, folder + "build", fileSizeLimit);
}

}  // namespace savertest
