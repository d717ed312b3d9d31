/*
 * Runs the build tools of the build tree as child processes from tests, and builds the inputs they
 * read. A ToolRun forks and execs one tool, with its standard output and error sent to files. The
 * tool may run under another user and a file-size limit. Wait, Running or KillAfter reap the child
 * once through Ended, which keeps its status, signal and peak memory. Later calls return the kept
 * status. The rest makes incompressible bytes, scales round counts for sanitizer builds and writes
 * project files of both generations.
 */
#include "tests/builders/tool_builds.h"

#include <fcntl.h>
#include <grp.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <thread>

#include <gtest/gtest.h>

#include "builders/data_list.h"
#include "builders/saver_project.h"
#include "foundation/path_name.h"
#include "foundation/xml_writer.h"
#include "tests/builders/model_fixtures.h"
#include "tests/support/test_support.h"

extern char** environ;

namespace buildtest {

// A xorshift32 generator started from the scaled seed. Each byte takes the top 8 bits of the state
// after one step, so the same seed always gives the same bytes, and size 0 gives an empty string.
std::string Noise(size_t size, uint32_t seed) {
  std::string bytes(size, '\0');
  uint32_t state = seed * 2654435761u + 1;
  for (char& byte : bytes) {
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    byte = char(state >> 24);
  }
  return bytes;
}

int Rounds(int normal) {
#if defined(__SANITIZE_ADDRESS__)
  constexpr bool kSanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
  constexpr bool kSanitized = true;
#else
  constexpr bool kSanitized = false;
#endif
#else
  constexpr bool kSanitized = false;
#endif
  // Under AddressSanitizer, 60 rounds become 10, and 12 become max(3, 2) = 3.
  return kSanitized ? std::max(3, normal / 6) : normal;
}

std::string ToolPath(const std::string& name) {
  char self[4096];
  // readlink writes no terminator, so the returned length bounds the string. On failure the empty
  // path makes the tool check in ToolRun fail.
  const ssize_t length = readlink("/proc/self/exe", self, sizeof self - 1);
  if (length <= 0) return std::string();
  const std::string program(self, size_t(length));
  // The tool sits beside the test binary's folder, e.g. /b/tests/run gives
  // /b/tests/../tools/<name>.
  return program.substr(0, program.rfind('/')) + "/../tools/" + name;
}

ToolRun::ToolRun(const std::string& tool, const std::vector<std::string>& arguments, const std::string& logBase,
                 const ToolUser* user, uint64_t fileSizeLimit)
    : log_(logBase) {
  const std::string path = ToolPath(tool);
  // Status -2 lets Wait return at once without waiting on a child.
  if (access(path.c_str(), X_OK) != 0) {
    ADD_FAILURE() << "no tool at " << path;
    status_ = -2;
    return;
  }
  // argv is built before fork, so the child only has to exec. Its pointers stay valid because path
  // and arguments outlive execv.
  std::vector<char*> argv{const_cast<char*>(path.c_str())};
  for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  const std::string output = log_ + ".out", errors = log_ + ".err";
  pid_ = fork();
  if (pid_ == 0) {
    const int out = open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int err = open(errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    // 126 marks a failure to set up the child and 127 a failed exec, the codes a shell uses.
    if (out < 0 || err < 0 || dup2(out, STDOUT_FILENO) < 0 || dup2(err, STDERR_FILENO) < 0) _exit(126);
    // An ignored SIGXFSZ would survive exec, so writes past the limit would fail with EFBIG
    // instead of the tool being killed by SIGXFSZ.
    signal(SIGXFSZ, SIG_DFL);
    if (fileSizeLimit > 0) {
      // The soft and hard limits are equal, so the tool cannot raise its own.
      const rlimit limit{rlim_t(fileSizeLimit), rlim_t(fileSizeLimit)};
      if (setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(126);
    }
    // Groups and group ids are dropped before the user id, because an unprivileged process can no
    // longer change them.
    if (user && (setgroups(0, nullptr) != 0 || setresgid(user->uid, user->uid, user->uid) != 0 ||
                 setresuid(user->uid, user->uid, user->uid) != 0 || setenv("HOME", user->home.c_str(), 1) != 0 ||
                 setenv("TMPDIR", user->work.c_str(), 1) != 0))
      _exit(126);
    execv(path.c_str(), argv.data());
    _exit(127);
  }
  // With pid 0, the destructor and Running never send kill or wait4 to a failed fork's result.
  if (pid_ < 0) {
    pid_ = 0;
    status_ = -2;
  }
  EXPECT_GT(pid_, 0) << path;
}

ToolRun::~ToolRun() {
  // Kills and reaps a tool still running, so none outlives the test or stays a zombie.
  if (pid_ > 0 && status_ == kRunning) {
    kill(pid_, SIGKILL);
    Wait();
  }
}

void ToolRun::Ended(int status, const ::rusage& usage) {
  // -1 covers any end other than a normal exit.
  status_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  signal_ = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
  // Linux gives ru_maxrss in kilobytes: 51200 becomes 52428800 bytes.
  peak_ = uint64_t(usage.ru_maxrss) * 1024;
}

int ToolRun::Wait() {
  // Once reaped, the kept status is returned, so repeated calls are harmless.
  if (status_ != kRunning || pid_ <= 0) return status_;
  int status = 0;
  struct rusage usage {};
  if (wait4(pid_, &status, 0, &usage) != pid_) return status_ = -2;
  Ended(status, usage);
  return status_;
}

int ToolRun::KillAfter(double seconds) {
  std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
  // An exited but unreaped child keeps its pid, so this kill cannot reach another process.
  if (pid_ > 0 && status_ == kRunning) kill(pid_, SIGKILL);
  return Wait();
}

bool ToolRun::Running() {
  if (status_ != kRunning || pid_ <= 0) return false;
  int status = 0;
  struct rusage usage {};
  // WNOHANG returns 0 while the child runs. Any result but its pid counts as still running.
  if (wait4(pid_, &status, WNOHANG, &usage) != pid_) return true;
  Ended(status, usage);
  return false;
}

std::string ToolRun::StandardOutput() const { return gbtest::ReadTextFile(log_ + ".out"); }
std::string ToolRun::StandardError() const { return gbtest::ReadTextFile(log_ + ".err"); }
std::string ToolRun::Output() const { return StandardOutput() + StandardError(); }

std::string CurrentProjectText(const std::string& output, const std::vector<std::string>& extras,
                               const ChosenOutputs& chosen, const std::string& readMe) {
  // Attribute values are inserted as given. The ReadMe attributes appear only for a non-empty
  // name, and the extras keep their order.
  auto flag = [](bool on) { return on ? "\"true\"" : "\"false\""; };
  std::string text = "<?xml version=\"1.0\" ?>\n<glimmerbox version_major=\"2\" version_minor=\"6\">\n"
                     "<flash_saver_datalist output_folder=\"" + output +
                     "\" output_default_filenames=\"false\" screen_saver_name=\"Aquarium\" "
                     "output_macuniversal=" + flag(chosen.macSaver) +
                     " output_macuniversal_filename=\"Aquarium.saver\" "
                     "output_macuniversal_installer=" + flag(chosen.macInstaller) +
                     " output_macuniversal_installer_filename=\"Install Aquarium.app\" "
                     "output_win=" + flag(chosen.winSaver) +
                     " output_win_filename=\"Aquarium.scr\" "
                     "output_win_installer=" + flag(chosen.winInstaller) +
                     " output_win_installer_filename=\"Install Aquarium.exe\"";
  if (!readMe.empty()) text += " installer_has_readme=\"true\" installer_readme=\"" + readMe + "\"";
  text += ">\n<flash_projector swf=\"fish.swf\">\n<more_files>\n";
  for (const std::string& extra : extras) text += "<path src=\"" + extra + "\" />\n";
  text += "</more_files>\n</flash_projector>\n</flash_saver_datalist>\n</glimmerbox>\n";
  return text;
}

void WriteLegacyProject(const std::string& path, const std::string& folder, const std::string& projectorOutput,
                        const std::vector<std::string>& extras) {
  // The saver is built through its model calls, and the projector from parsed list text. Both get
  // the paths joined to folder.
  CSaverProject saver;
  EXPECT_TRUE(saver.SetMovie(CPathName(folder + "fish.swf")));
  for (const std::string& extra : extras) saver.AddMoreFile(CPathName(folder + extra));
  saver.SetName("Aquarium");
  CDataList projector;
  std::string list = "<flash_projector_datalist output_folder=\"" + projectorOutput +
                     "\" output_macintel=\"true\" output_macintel_filename=\"Reef Intel.app\" "
                     "output_macuniversal=\"true\" output_macuniversal_filename=\"Reef.app\" "
                     "output_win=\"true\" output_win_filename=\"Reef.exe\" >\n<flash_projector swf=\"" +
                     folder + "fish.swf\">\n<more_files>\n";
  for (const std::string& extra : extras) list.append("<path src=\"").append(folder).append(extra).append("\" />\n");
  list += "</more_files>\n</flash_projector>\n</flash_projector_datalist>\n";
  EXPECT_TRUE(modeltest::ReadListXml(projector, list, folder));
  CXmlWriter writer;
  EXPECT_TRUE(writer.Open(CPathName(path), CXmlWriteOptions(), true));
  // The saver is written first, then the projector, into the one file.
  EXPECT_TRUE(saver.WriteXml(writer));
  EXPECT_TRUE(projector.WriteXml(writer));
  EXPECT_TRUE(writer.Close());
}

}  // namespace buildtest
