#include "app/command_line.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>

#include "app/application.h"
#include "app/main_window.h"
#include "app/session.h"
#include "platform/apple_events.h"
#include "platform/menus.h"
#include "platform/text_encoding.h"
#include "platform/ui_driver.h"
#include "ui/file_dialog.h"
#include "ui/static_text.h"

namespace {

// The outcome of starting a project from a movie of the command line.
constexpr UInt32 kStartFromMovie = FourCC("mSwf");

constexpr const char* kUsage =
    "usage: glimmerbox [--script STEPS] [--build] [FILE]\n"
    "  FILE            a project (.gmx) to open, or a movie (.swf) to start a new project from\n"
    "  --script STEPS  play the user: the steps of the file STEPS, one a line (see the README)\n"
    "  --build         build the project's outputs, replacing those that are there\n"
    "                  (of a movie, its Mac and Windows screen savers)\n";

std::string Lowercase(std::string text) {
  for (char& c : text)
    if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
  return text;
}

[[nodiscard]] bool IsMovieName(const std::string& path) {
  const size_t slash = path.rfind('/');
  const size_t dot = path.rfind('.');
  return dot != std::string::npos && (slash == std::string::npos || dot > slash) &&
         Lowercase(path.substr(dot + 1)) == "swf";
}

std::string AbsoluteHostPath(const std::string& path) {
  if (!path.empty() && path[0] == '/') return path;
  char* folder = getcwd(nullptr, 0);
  std::string absolute = folder ? std::string(folder) + "/" + path : path;
  std::free(folder);
  return absolute;
}

// The build's status texts, as the main window's status line shows them.
void PrintStatusText(ControlRef control, const char* hostText) {
  CApplication* application = GetApplication();
  CMainWindow* window = application ? application->GetMainWindow() : nullptr;
  if (!window || control != window->GetStatusText().GetControlRef() || !hostText || !*hostText) return;
  std::printf("%s\n", hostText);
  std::fflush(stdout);
}

// Ends the modal dialog that is up with its cancel command.
void CancelModalDialog() {
  WindowRef window = plat::CurrentModalWindow();
  if (!window) return;
  HICommand cancel;
  cancel.commandID = kHICommandCancel;
  EventRef event = plat::NewEvent(kEventClassCommand, kEventCommandProcess);
  plat::SetParam(event, kEventParamDirectObject, typeHICommand, cancel);
  plat::SendNotification(event, GetWindowEventTarget(window));
  ReleaseEvent(event);
}

// Whether the step with this outcome code ran and succeeded.
[[nodiscard]] bool Succeeded(UInt32 command) {
  bool ran = false;
  for (const CCommandOutcome& outcome : CommandOutcomes()) {
    if (outcome.command != command) continue;
    if (!outcome.succeeded) return false;
    ran = true;
  }
  return ran;
}

// Reads the driver's script (a host path) whole; false, with a message,
// when it cannot be read.
[[nodiscard]] bool ReadScript(const std::string& path, std::string* text) {
  struct stat info;
  if (stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) {
    std::fprintf(stderr, "glimmerbox: %s: no such file\n", path.c_str());
    return false;
  }
  std::ifstream in(path, std::ios::binary);
  std::ostringstream whole;
  whole << in.rdbuf();
  if (!in.good() && !in.eof()) {
    std::fprintf(stderr, "glimmerbox: %s: the script cannot be read\n", path.c_str());
    return false;
  }
  *text = whole.str();
  return true;
}

// A movie's new project selects no output. Built from the command line it
// builds what a screen saver of the movie is for both systems: the Mac
// saver and the Windows saver, chosen on the Output page as a user would
// (the installers are for a project with its installer's texts and picture).
void SelectScreenSavers(CMainWindow& window) {
  const CSaverDataList& list = window.GetDataList();
  if (list.GetOutputMacUniversal() || list.GetOutputMacUniversalInstaller() || list.GetOutputWin() ||
      list.GetOutputWinInstaller())
    return;
  if (!plat::ChooseMenuCommand(FourCC("mOut"))) NoteCommandOutcome(kStartFromMovie, false);
  for (const OSType box : {FourCC("cMac"), FourCC("cWin")}) {
    ControlRef control = nullptr;
    for (ControlRef c : plat::WindowControls(window.GetWindowRef()))
      if (c->id.signature == box) control = c;
    if (!control || !plat::ClickControl(control)) NoteCommandOutcome(kStartFromMovie, false);
  }
}

}  // namespace

bool ParseCommandLine(const std::vector<std::string>& arguments, CCommandLine* out, std::string* error) {
  CCommandLine line;
  bool options = true;
  for (size_t i = 0; i < arguments.size(); ++i) {
    const std::string& argument = arguments[i];
    if (options && argument == "--") {
      options = false;
    } else if (options && argument == "--build") {
      line.build = true;
    } else if (options && argument == "--script") {
      if (i + 1 == arguments.size() || arguments[i + 1].empty() || !line.script.empty()) {
        if (error) *error = line.script.empty() ? "--script needs a file" : "more than one script";
        return false;
      }
      line.script = arguments[++i];
    } else if (options && (argument == "--help" || argument == "-h")) {
      line.help = true;
    } else if (options && argument.size() > 1 && argument[0] == '-') {
      if (error) *error = "unknown option " + argument;
      return false;
    } else if (line.file.empty() && !argument.empty()) {
      line.file = argument;
    } else {
      if (error) *error = argument.empty() ? "an empty file name" : "more than one file: " + argument;
      return false;
    }
  }
  *out = line;
  return true;
}

int RunCommandLine(int argc, char** argv) {
  std::vector<std::string> arguments;
  for (int i = 1; i < argc; ++i) arguments.push_back(argv[i]);
  CCommandLine line;
  std::string error;
  if (!ParseCommandLine(arguments, &line, &error)) {
    std::fprintf(stderr, "glimmerbox: %s\n%s", error.c_str(), kUsage);
    return 2;
  }
  if (line.help) {
    std::printf("%s", kUsage);
    return 0;
  }

  std::string host, macRoman;
  bool movie = false;
  if (!line.file.empty()) {
    host = AbsoluteHostPath(line.file);
    struct stat info;
    if (stat(host.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) {
      std::fprintf(stderr, "glimmerbox: %s: no such file\n", line.file.c_str());
      return 1;
    }
    if (!plat::FromHostPath(host, macRoman)) {
      std::fprintf(stderr, "glimmerbox: %s: the name cannot be used\n", line.file.c_str());
      return 1;
    }
    movie = IsMovieName(host);
  }

  std::string steps;
  if (!line.script.empty() && !ReadScript(line.script, &steps)) return 1;

  ResetSession();
  SetHeadless(true);
  plat::UiDriver& driver = plat::UiDriver::Get();
  // The project selector of start-up is the first dialog that waits: a
  // file on the command line cancels it, else the script may answer it.
  if (!host.empty() || line.script.empty()) driver.Do(&CancelModalDialog);
  if (movie) {
    driver.Do([macRoman, build = line.build] {
      CFileDialog::QueueAnswer(CPathName(macRoman));
      CApplication* application = GetApplication();
      CMainWindow* window = application ? application->GetMainWindow() : nullptr;
      const bool started = window && window->StartFromMovie();
      NoteCommandOutcome(kStartFromMovie, started);
      if (started && build) SelectScreenSavers(*window);
    });
  } else if (!host.empty()) {
    driver.Do([host] {
      if (!plat::PostOpenDocuments({host})) NoteCommandOutcome(kCommandOpen, false);
    });
  }
  // The script's steps follow the file's opening; a line it cannot read
  // refuses the whole script before anything runs.
  if (!steps.empty() && !driver.LoadScript(steps, &error)) {
    std::fprintf(stderr, "glimmerbox: %s: %s\n", line.script.c_str(), error.c_str());
    driver.Reset();
    return 2;
  }
  // The build runs on the project that was opened; without one it is not run.
  const UInt32 opened = host.empty() ? 0 : movie ? kStartFromMovie : kCommandOpen;
  if (line.build) {
    driver.Do([opened] {
      if (opened && !Succeeded(opened)) return;
      SetReplacingOutputs(true);
      if (!plat::ChooseMenuCommand(kCommandBuild)) {
        HICommand build;
        build.commandID = kCommandBuild;
        // A build command that nothing takes leaves no outcome: the run then
        // ends as a failed build.
        static_cast<void>(ProcessHICommand(&build));
      }
      SetReplacingOutputs(false);
    });
  }

  SetStaticTextListener(&PrintStatusText);
  ApplicationMain();
  SetStaticTextListener(nullptr);

  if (StartupStopped()) return 1;
  if (opened && !Succeeded(opened)) {
    std::fprintf(stderr, "glimmerbox: %s: the project was not opened%s\n", line.file.c_str(),
                 line.build ? ", so nothing was built" : "");
    return 1;
  }
  // Lines behind the one that ended the application never ran.
  const std::vector<std::string> unrun = driver.PendingLines();
  for (const std::string& step : unrun)
    std::fprintf(stderr, "glimmerbox: %s: %s: not run, the application had quit\n", line.script.c_str(),
                 step.c_str());
  const int failed = driver.FailedSteps();
  driver.Reset();
  if (!unrun.empty()) return 1;
  if (failed > 0) {
    std::fprintf(stderr, "glimmerbox: %s: %d line%s could not be run\n", line.script.c_str(), failed,
                 failed == 1 ? "" : "s");
    return 1;
  }
  if (line.build && !Succeeded(kCommandBuild)) {
    std::fprintf(stderr, "glimmerbox: the build did not complete\n");
    return 1;
  }
  return 0;
}
