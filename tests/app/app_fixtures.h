// Fixtures of the application's tests: the main window made from the
// bundle's nib in a clean headless screen, the demo project copied into a
// temporary folder, and runs of the application's program.
#pragma once

#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/main_window.h"
#include "tests/support/ui_test_support.h"

namespace apptest {

// A new folder holding a copy of examples/demo (without its output); host
// path ending in "/".
std::string CopyDemo(const std::string& name);

// Every project file (".gmx") that the demo and these tests hold, host paths.
std::vector<std::string> SourceProjectFiles();

// The path as the application holds it.
CPathName PathOf(const std::string& hostPath);

// The main window of a fresh run, visible, over the menu bar of the nib; the
// preferences at their defaults and the session fresh.
class MainWindowTest : public gbtest::HeadlessUiTest {
 protected:
  void SetUp() override;
  void TearDown() override;

  CMainWindow& Window() { return *window_; }
  CSaverDataList& List() { return window_->GetDataList(); }
  // Sends a command as a menu or tool-bar item would.
  bool Command(UInt32 command) { return window_->OnCommand(command, nullptr); }
  // Queues the driver's script.
  void Script(const std::string& text);
  // The control {signature, pane} of the window's pages.
  ControlRef Find(UInt32 signature, SInt32 pane);
  // Puts a text into a page's field without typing: the page has not
  // heard of it.
  void Type(UInt32 signature, SInt32 pane, const std::string& text);
  // Whether the Edit menu's item of the command is enabled.
  bool MenuEnabled(UInt32 command);
  // Opens a copy of the demo project; returns its folder.
  std::string OpenDemo(const std::string& name);
  // One edit through the main window's edit protocol.
  bool Edit(const std::function<void(CSaverDataList&)>& change) { return window_->ApplyEdit(change); }
  // The titles and texts of the alerts and sheets shown so far.
  std::vector<std::string> AlertTexts() const;
  // The layout names of the windows shown so far.
  std::vector<std::string> WindowsShown() const;

  std::unique_ptr<CMainWindow> window_;
};

struct ProgramRun {
  int status = -1;  // the exit status, -1 when it did not exit by itself
  std::string out, err;
};

// Runs the application's program with the arguments in a home of its own
// (HOME, TMPDIR and the XDG folders under `root`), with `extra` variables
// added; the program is stopped after a minute.
ProgramRun RunProgram(const std::vector<std::string>& arguments, const std::string& root,
                      const std::map<std::string, std::string>& extra = {});
// The same, killed (SIGKILL) once `after` has passed, unless it ended before.
ProgramRun RunProgramKilledAfter(const std::vector<std::string>& arguments, const std::string& root,
                                 const std::map<std::string, std::string>& extra, std::chrono::microseconds after);
// The same for a tool of the build tree (tools/), by its name.
ProgramRun RunTool(const std::string& tool, const std::vector<std::string>& arguments, const std::string& root);
// The tool `tool`, or the application's program when it is "", under a
// limit of `bytes` to the size of the files it writes, as after a shell's
// `ulimit -f`.
ProgramRun RunWithFileSizeLimit(const std::string& tool, const std::vector<std::string>& arguments,
                                const std::string& root, u64 bytes);

// The same for a program by its path (a script of scripts/, a program of
// the host), with `extra` variables (PATH among them) over the home's.
ProgramRun RunProgramAt(const std::string& program, const std::vector<std::string>& arguments,
                        const std::string& root, const std::map<std::string, std::string>& extra = {});

// Everything below a folder (host path ending in "/"): path to contents,
// "/" ending a folder's path; with `readFiles` false the files' contents
// are left empty (nothing is opened).
std::map<std::string, std::vector<uint8_t>> FolderTree(const std::string& folder, bool readFiles = true);

// Writes the preferences of a program run in `root` (see RunProgram): the
// application replaces outputs without asking (`ask` false) or asks first,
// and checks for no update.
bool WriteBuildPreferences(const std::string& root, bool ask);

}  // namespace apptest
