/*
 * Helpers for the application's tests. MainWindowTest builds the main window from the bundle's nib
 * after it clears the file-dialog answers, the session and the preferences, and it clears them
 * again on teardown. CopyDemo gives each test its own copy of the demo project. RunProgramFile
 * spawns a program with stdin empty, its output in files under the given root and an environment
 * of its own, then waits for it with a one-minute limit. The public Run functions differ only in
 * which program they spawn, the kill delay and the file-size limit.
 */
#include "tests/app/app_fixtures.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <thread>

#include "app/app_preferences.h"
#include "app/application.h"
#include "app/app_version.h"
#include "app/session.h"
#include "app/undo_stack.h"
#include "foundation/cf_string_holder.h"
#include "platform/launcher.h"
#include "platform/menus.h"
#include "platform/roots.h"
#include "platform/text_encoding.h"
#include "tests/support/test_support.h"
#include "ui/file_dialog.h"

// The process environment is needed to build the child's, starting from this process's variables.
extern char** environ;

namespace apptest {

// Only the top level of each folder is searched. The list is sorted because the directory
// iterator's order is unspecified.
std::vector<std::string> SourceProjectFiles() {
  std::vector<std::string> projects;
  for (const std::string& source :
       {gbtest::SourceFolder() + "examples/demo/", gbtest::SourceFolder() + "tests/app/projects/"})
    for (const auto& entry : std::filesystem::directory_iterator(source))
      if (entry.path().extension() == ".gmx") projects.push_back(entry.path().string());
  std::sort(projects.begin(), projects.end());
  return projects;
}

std::string CopyDemo(const std::string& name) {
  // A folder of the test's own: a run of several tests in one process must
  // not find the outputs an earlier test left behind.
  std::string unique = name;
  if (const testing::TestInfo* test = testing::UnitTest::GetInstance()->current_test_info()) {
    unique += std::string("-") + test->test_suite_name() + "." + test->name();
    // Names of parameterized tests hold '/', which would make the folder name a nested path.
    std::replace(unique.begin(), unique.end(), '/', '_');
  }
  std::string folder = gbtest::MakeTempFolder(unique);
  const std::string demo = gbtest::SourceFolder() + "examples/demo/";
  for (const char* file : {"Demo.gmx", "Demo.swf", "Credits.txt", "ReadMe.txt", "License.txt", "Picture.png"})
    gbtest::WriteFile(folder + file, gbtest::ReadFile(demo + file));
  // The copy has an empty output folder.
  mkdir((folder + "output").c_str(), 0755);
  return folder;
}

CPathName PathOf(const std::string& hostPath) {
  std::string text;
  // On failure the test is marked failed, but a path is still returned from whatever text holds.
  EXPECT_TRUE(plat::FromHostPath(hostPath, text));
  return CPathName(text);
}

void MainWindowTest::SetUp() {
  HeadlessUiTest::SetUp();
  CFileDialog::ClearAnswers();
  ResetSession();
  AppPreferences().SetDefaults();
  // The work folder and the nib menu bar must exist before the window is created from the nib.
  ASSERT_TRUE(CPathName::CreateWorkFolder(kAppWorkFolderName));
  ASSERT_NE(GetApplicationNib(), nullptr);
  CCFString menuBar("MenuBar");
  ASSERT_EQ(SetMenuBarFromNib(GetApplicationNib(), menuBar.GetRef()), noErr);
  window_ = std::make_unique<CMainWindow>();
  ASSERT_TRUE(window_->CreateFromNib(GetApplicationNib(), "IDD_MAIN", nullptr, 0));
  window_->Show();
  if (GetApplication()) GetApplication()->SetMainWindow(window_.get());
}

void MainWindowTest::TearDown() {
  // The application stops pointing at the window before the window is destroyed.
  if (GetApplication()) GetApplication()->SetMainWindow(nullptr);
  window_.reset();
  CFileDialog::ClearAnswers();
  ResetSession();
  AppPreferences().SetDefaults();
  DeleteUndoFiles();
  HeadlessUiTest::TearDown();
}

void MainWindowTest::Script(const std::string& text) {
  std::string error;
  ASSERT_TRUE(Driver().LoadScript(text, &error)) << error;
}

ControlRef MainWindowTest::Find(UInt32 signature, SInt32 pane) {
  ControlID id{signature, pane};
  ControlRef control = nullptr;
  // A failed lookup marks the test failed and returns null.
  EXPECT_EQ(GetControlByID(window_->GetWindowRef(), &id, &control), noErr);
  return control;
}

void MainWindowTest::Type(UInt32 signature, SInt32 pane, const std::string& text) {
  // The size excludes any terminator, so the control gets exactly the string's characters.
  ASSERT_EQ(SetControlData(Find(signature, pane), 0, FourCC("text"), text.size(), text.data()), noErr);
}

bool MainWindowTest::MenuEnabled(UInt32 command) { return IsMenuCommandEnabled(GetMenuHandle(1001), command); }

std::string MainWindowTest::OpenDemo(const std::string& name) {
  std::string folder = CopyDemo(name);
  EXPECT_TRUE(window_->OpenFile(PathOf(folder + "Demo.gmx")));
  return folder;
}

std::vector<std::string> MainWindowTest::AlertTexts() const {
  std::vector<std::string> texts;
  // Any record that is not a window counts as an alert or sheet.
  for (const plat::ShownRecord& record : plat::UiDriver::Get().Shown())
    if (record.kind != plat::ShownRecord::Kind::kWindow) texts.push_back(record.title + ": " + record.text);
  return texts;
}

std::vector<std::string> MainWindowTest::WindowsShown() const {
  std::vector<std::string> names;
  for (const plat::ShownRecord& record : plat::UiDriver::Get().Shown())
    if (record.kind == plat::ShownRecord::Kind::kWindow) names.push_back(record.text);
  return names;
}

namespace {

// Runs the program as a shell would: with the signal SIGXFSZ at its default
// action, and with `fileSizeLimit` (when not 0) as the limit of the size of
// the files it writes.
ProgramRun RunProgramFile(const std::string& program, const std::vector<std::string>& arguments,
                          const std::string& root, const std::map<std::string, std::string>& extra,
                          std::chrono::microseconds killAfter = std::chrono::microseconds(0), u64 fileSizeLimit = 0) {
  // The run keeps status -1 and empty outputs when a setup step or the spawn fails.
  ProgramRun run;
  for (const char* sub : {"home", "tmp", "config", "data"}) mkdir((root + sub).c_str(), 0700);
  std::map<std::string, std::string> variables;
  // Variables beginning with "GLIMMERBOX_" are dropped, so the child sees none of this process's
  // settings. Entries without '=' are skipped.
  for (char** entry = environ; *entry; ++entry) {
    const std::string text(*entry);
    const size_t equals = text.find('=');
    if (equals != std::string::npos && text.compare(0, 11, "GLIMMERBOX_") != 0)
      variables[text.substr(0, equals)] = text.substr(equals + 1);
  }
  // These replace any inherited values; `extra` is applied after them, so it can replace them in
  // turn.
  variables["HOME"] = root + "home";
  variables["TMPDIR"] = root + "tmp";
  variables["XDG_CONFIG_HOME"] = root + "config";
  variables["XDG_DATA_HOME"] = root + "data";
  for (const auto& variable : extra) variables[variable.first] = variable.second;
  std::vector<std::string> environment;
  environment.reserve(variables.size());
  for (const auto& variable : variables) environment.push_back(variable.first + "=" + variable.second);

  std::vector<std::string> argv = {program};
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  std::vector<char*> args, envp;
  // The pointers point into argv and environment, which stay alive until the spawn has returned.
  for (std::string& a : argv) args.push_back(a.data());
  args.push_back(nullptr);
  for (std::string& e : environment) envp.push_back(e.data());
  envp.push_back(nullptr);

  const std::string outPath = root + "stdout.txt", errPath = root + "stderr.txt";
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // Stdin is /dev/null, so the program never waits for input. Stdout and stderr go to files that
  // are truncated on each run.
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  const plat::CSpawnWithFileSizeSignal attributes;
  // The program takes the limit this process has while it starts it.
  rlimit saved{};
  // Only the soft limit changes; the hard limit stays. The child inherits the limit at spawn, and
  // this process gets its own limit back right after.
  const bool limited = fileSizeLimit > 0 && getrlimit(RLIMIT_FSIZE, &saved) == 0;
  if (limited) {
    const rlimit limit{rlim_t(fileSizeLimit), saved.rlim_max};
    if (setrlimit(RLIMIT_FSIZE, &limit) != 0) return run;
  }
  pid_t pid = 0;
  const int spawned = posix_spawn(&pid, program.c_str(), &actions, attributes.Get(), args.data(), envp.data());
  if (limited) setrlimit(RLIMIT_FSIZE, &saved);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) return run;
  int status = 0;
  const auto started = std::chrono::steady_clock::now();
  const auto deadline = started + std::chrono::seconds(60);
  // With killAfter set, the kill is sent at that time even if the program has already ended. The
  // loop below then collects the status.
  if (killAfter.count() > 0) {
    std::this_thread::sleep_until(started + killAfter);
    kill(pid, SIGKILL);
  }
  // The child is polled every 10 ms. Once 60 seconds have passed since the start, it is killed,
  // reaped, and the status is marked -1.
  while (waitpid(pid, &status, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() > deadline) {
      kill(pid, SIGKILL);
      waitpid(pid, &status, 0);
      status = -1;
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  // Only a normal exit sets the status; a program ended by a signal keeps -1.
  if (status != -1 && WIFEXITED(status)) run.status = WEXITSTATUS(status);
  run.out = gbtest::ReadTextFile(outPath);
  run.err = gbtest::ReadTextFile(errPath);
  return run;
}

}  // namespace

ProgramRun RunProgram(const std::vector<std::string>& arguments, const std::string& root,
                      const std::map<std::string, std::string>& extra) {
  return RunProgramFile(plat::ApplicationBundle() + "Contents/MacOS/glimmerbox", arguments, root, extra);
}

ProgramRun RunProgramKilledAfter(const std::vector<std::string>& arguments, const std::string& root,
                                 const std::map<std::string, std::string>& extra, std::chrono::microseconds after) {
  return RunProgramFile(plat::ApplicationBundle() + "Contents/MacOS/glimmerbox", arguments, root, extra, after);
}

ProgramRun RunProgramAt(const std::string& program, const std::vector<std::string>& arguments,
                        const std::string& root, const std::map<std::string, std::string>& extra) {
  return RunProgramFile(program, arguments, root, extra);
}

namespace {

// The tool of the build tree, built beside the test programs; "" when it cannot be found.
std::string ToolPath(const std::string& tool) {
  char self[4096];
  // readlink adds no terminator, so only `length` bytes are used. For example, /b/tests/run gives
  // /b/tests/../tools/<tool>.
  const ssize_t length = readlink("/proc/self/exe", self, sizeof self - 1);
  if (length <= 0) return std::string();
  std::string path(self, size_t(length));
  return path.substr(0, path.rfind('/')) + "/../tools/" + tool;
}

}  // namespace

ProgramRun RunTool(const std::string& tool, const std::vector<std::string>& arguments, const std::string& root) {
  const std::string path = ToolPath(tool);
  // When the tool cannot be found, the result is an empty run with status -1.
  return path.empty() ? ProgramRun() : RunProgramFile(path, arguments, root, {});
}

ProgramRun RunWithFileSizeLimit(const std::string& tool, const std::vector<std::string>& arguments,
                                const std::string& root, u64 bytes) {
  // An empty tool name selects the application's program.
  const std::string path = tool.empty() ? plat::ApplicationBundle() + "Contents/MacOS/glimmerbox" : ToolPath(tool);
  return path.empty() ? ProgramRun() : RunProgramFile(path, arguments, root, {}, std::chrono::microseconds(0), bytes);
}

std::map<std::string, std::vector<uint8_t>> FolderTree(const std::string& folder, bool readFiles) {
  std::map<std::string, std::vector<uint8_t>> contents;
  DIR* listing = opendir(folder.c_str());
  if (!listing) return contents;
  std::vector<std::string> names;
  while (const dirent* entry = readdir(listing))
    if (std::string(entry->d_name) != "." && std::string(entry->d_name) != "..") names.push_back(entry->d_name);
  // The listing is closed before the recursion, so no directory stays open during it.
  closedir(listing);
  for (const std::string& name : names) {
    struct stat info;
    // lstat does not follow symbolic links. Entries that cannot be examined are left out.
    if (lstat((folder + name).c_str(), &info) != 0) continue;
    if (S_ISDIR(info.st_mode)) {
      const std::string inside = name + "/";
      contents[inside] = {};
      // A folder appears as "a/" with empty contents, and its entries as "a/name". For example,
      // a/b.txt gives the keys "a/" and "a/b.txt".
      for (auto& [path, bytes] : FolderTree(folder + inside, readFiles)) contents[inside + path] = bytes;
    } else {
      contents[name] = readFiles ? gbtest::ReadFile(folder + name) : std::vector<uint8_t>();
    }
  }
  return contents;
}

bool WriteBuildPreferences(const std::string& root, bool ask) {
  mkdir((root + "config").c_str(), 0755);
  // The file goes in root's config folder, which RunProgramFile names as XDG_CONFIG_HOME.
  // always_overwrite is the opposite of `ask`.
  return gbtest::WriteFile(root + "config/" + std::string(kAppPreferencesDomain) + ".plist",
                           "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                           "<plist version=\"1.0\">\n<dict>\n"
                           "\t<key>always_overwrite</key>\n\t<" + std::string(ask ? "false" : "true") +
                               "/>\n"
                               "\t<key>check_software_updates</key>\n\t<false/>\n"
                               "</dict>\n</plist>\n");
}

}  // namespace apptest
