// The application's program: glimmerbox [--build] [FILE] (see app/command_line.h).
#include "app/command_line.h"
#include "platform/launcher.h"

int main(int argc, char** argv) {
  // A save or build past the file-size limit fails and says so.
  plat::IgnoreFileSizeLimitSignal();
  return RunCommandLine(argc, argv);
}
