// The command line of the application:
//
//   glimmerbox [--script STEPS] [--build] [FILE]
//
// The window system is headless, so the command line stands in for the
// user: a project file arrives as an open-documents event and opens in the
// main window, a movie (".swf") starts a new project from that movie, the
// steps of the driver's script STEPS (platform/ui_driver.h) play the user in
// every window, and --build then chooses the Build command, which replaces
// the outputs that are there (as the build tools do). A movie's project
// selects no output; --build of a movie builds its two screen savers, the
// Mac saver and the Windows saver, into the project's default output
// folder. Without a FILE the script answers the project selector of
// start-up (nobody answering it cancels it); with one the selector is
// cancelled. Once everything is done the application quits. Messages and
// the status texts of a build are printed; the exit status is 0 only when
// every step succeeded, also each line of the script.
#pragma once

#include <string>
#include <vector>

struct CCommandLine {
  bool build = false;
  bool help = false;
  std::string file;    // as given (a host path)
  std::string script;  // the driver's script, as given (a host path)
};

// False, with a message, for arguments that are not understood.
[[nodiscard]] bool ParseCommandLine(const std::vector<std::string>& arguments, CCommandLine* out, std::string* error);

// The whole run; returns the exit status (2 for a command line that is not
// understood).
[[nodiscard]] int RunCommandLine(int argc, char** argv);
