// Builds through the build tools of the build tree (gb_build_project,
// gb_build_legacy) run from tests: the tools running, the project files
// they read, and bytes that do not compress for the files they pack.
#pragma once

#include <sys/resource.h>
#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace buildtest {

// Bytes that do not compress, from a generator of our own.
std::string Noise(size_t size, uint32_t seed);

// Rounds of a test of many builds: fewer under the sanitizers, which slow
// every build down.
int Rounds(int normal);

// The path of a tool of the build tree, by its name.
std::string ToolPath(const std::string& name);

// Another user, with a home and a work folder (TMPDIR) of its own.
struct ToolUser {
  unsigned uid;
  std::string home, work;
};

// A tool of the build tree running in the background, with this process's
// environment (or as another user `user`, with its own folders); what it
// prints goes to files beside `logBase`. With a `fileSizeLimit` (bytes),
// the files it writes may grow no larger, as after a shell's `ulimit -f`,
// which leaves the signal SIGXFSZ at its default action. A tool still
// running when this goes is stopped.
class ToolRun {
 public:
  ToolRun(const std::string& tool, const std::vector<std::string>& arguments, const std::string& logBase,
          const ToolUser* user = nullptr, uint64_t fileSizeLimit = 0);
  ~ToolRun();
  ToolRun(const ToolRun&) = delete;
  ToolRun& operator=(const ToolRun&) = delete;

  // The exit status; -1 when the tool was stopped by a signal (Signal()
  // tells which), -2 when it did not run.
  int Wait();
  // Stops the tool `seconds` after now unless it has ended; its status.
  int KillAfter(double seconds);
  pid_t Pid() const { return pid_; }
  bool Running();
  // After Wait: the signal that ended it, 0 when none did.
  int Signal() const { return signal_; }
  // After Wait: the most memory it held, its resident high-water mark
  // (which starts at the test process's own), in bytes.
  uint64_t Peak() const { return peak_; }
  // What it printed on standard output, then on standard error.
  std::string Output() const;
  std::string StandardOutput() const;
  std::string StandardError() const;

 private:
  // Takes the ended child's status (and its use of resources).
  void Ended(int status, const ::rusage& usage);

  static constexpr int kRunning = -3;
  std::string log_;
  pid_t pid_ = 0;
  int status_ = kRunning;
  int signal_ = 0;
  uint64_t peak_ = 0;
};

// The outputs a project of the current generation builds.
struct ChosenOutputs {
  bool macSaver = true, macInstaller = true, winSaver = true, winInstaller = true;
};

// The text of a project file of the current generation: the saver
// "Aquarium" of the movie "fish.swf" with these extra files (paths relative
// to the project file), building the outputs chosen into `output` under
// the names "Aquarium.saver", "Install Aquarium.app", "Aquarium.scr" and
// "Install Aquarium.exe"; the installers have the ReadMe `readMe` when it
// names one.
std::string CurrentProjectText(const std::string& output, const std::vector<std::string>& extras,
                               const ChosenOutputs& chosen = ChosenOutputs(), const std::string& readMe = "");

// Writes a project file of the first generation at `path` (host paths): the
// saver "Aquarium" (built by gb_build_legacy into the folder it is given)
// and a projector project building "Reef Intel.app", "Reef.app" and
// "Reef.exe" into `projectorOutput`, both of the movie "fish.swf" and these
// extra files of `folder`.
void WriteLegacyProject(const std::string& path, const std::string& folder, const std::string& projectorOutput,
                        const std::vector<std::string>& extras);

}  // namespace buildtest
