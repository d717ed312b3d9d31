/*
 * Starts programs that run on their own, opens links with xdg-open, finds the program inside an
 * application folder, names the application a running process belongs to, and asks processes to
 * end. Launch goes through the replaceable hook when one is set. Otherwise it spawns through PATH,
 * with SIGXFSZ back at its default action in the child, and a detached thread reaps the child.
 */
#include "platform/launcher.h"

#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <thread>
#include <utility>

extern char** environ;

namespace plat {
namespace {

// Built on first use. While it is empty, Launch spawns for real.
LaunchHook& Hook() {
  static LaunchHook hook;
  return hook;
}

}  // namespace

bool Launch(const std::vector<std::string>& arguments) { return Launch(arguments, nullptr); }

void IgnoreFileSizeLimitSignal() { std::signal(SIGXFSZ, SIG_IGN); }

CSpawnWithFileSizeSignal::CSpawnWithFileSizeSignal() {
  posix_spawnattr_init(&attributes_);
  sigset_t defaults;
  sigemptyset(&defaults);
  sigaddset(&defaults, SIGXFSZ);
  posix_spawnattr_setsigdefault(&attributes_, &defaults);
  posix_spawnattr_setflags(&attributes_, POSIX_SPAWN_SETSIGDEF);
}

CSpawnWithFileSizeSignal::~CSpawnWithFileSizeSignal() { posix_spawnattr_destroy(&attributes_); }

bool Launch(const std::vector<std::string>& arguments, pid_t* launched) {
  // Zeroed first, so a failure or a hooked launch reports no process.
  if (launched) *launched = 0;
  if (arguments.empty() || arguments[0].empty()) return false;
  // A set hook alone decides the result, and no process is started.
  if (Hook()) return Hook()(arguments);
  std::vector<char*> argv;
  argv.reserve(arguments.size() + 1);
  // The pointers borrow the strings of `arguments`, which outlive the spawn call.
  for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  // The signal this process ignores (IgnoreFileSizeLimitSignal) is the
  // launched program's to handle as it would.
  const CSpawnWithFileSizeSignal attributes;
  pid_t pid = 0;
  if (posix_spawnp(&pid, argv[0], nullptr, attributes.Get(), argv.data(), environ) != 0) return false;
  if (launched) *launched = pid;
  // The program runs on its own; a waiting thread collects its exit status
  // so that it leaves no zombie behind.
  std::thread([pid] {
    int status = 0;
    // Waiting is retried only after a signal interrupts it. Any other failure ends the thread.
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
  }).detach();
  return true;
}

bool OpenUrl(const std::string& url) {
  if (url.empty()) return false;
  return Launch({"xdg-open", url});
}

void SetLaunchHook(LaunchHook hook) { Hook() = std::move(hook); }

namespace {

[[nodiscard]] bool IsExecutableFile(const std::string& path) {
  struct stat info;
  return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) && (info.st_mode & 0111) != 0;
}

// The folder holding an item and the item's name ("" for the root).
std::string FolderOf(const std::string& path) {
  size_t slash = path.find_last_of('/');
  // For example, "/a/b" gives "/a", "/a" gives "/", and "a" gives "".
  return slash == std::string::npos ? std::string() : slash == 0 ? std::string("/") : path.substr(0, slash);
}

std::string NameOf(const std::string& path) {
  size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

bool FindApplicationExecutable(const std::string& hostPath, std::string* executable) {
  std::string path = hostPath;
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  struct stat info;
  if (path.empty() || stat(path.c_str(), &info) != 0) return false;
  if (!S_ISDIR(info.st_mode)) {
    if (!IsExecutableFile(path)) return false;
    *executable = path;
    return true;
  }
  std::string name = NameOf(path);
  size_t dot = name.find_last_of('.');
  // For example, "/Apps/Foo.app" looks for "/Apps/Foo.app/Contents/MacOS/Foo". A name with only a
  // leading dot, such as ".Foo", is kept whole.
  if (dot != std::string::npos && dot > 0) name.erase(dot);
  std::string program = path + "/Contents/MacOS/" + name;
  if (name.empty() || !IsExecutableFile(program)) return false;
  *executable = program;
  return true;
}

bool GetProcessApplication(pid_t pid, std::string* hostPath) {
  if (pid <= 0) return false;
  std::string link = "/proc/" + std::to_string(pid) + "/exe";
  std::string program(4096, '\0');
  ssize_t length = readlink(link.c_str(), program.data(), program.size());
  // A link that fills the whole buffer may be cut short, so it is refused.
  if (length <= 0 || size_t(length) >= program.size()) return false;
  program.resize(size_t(length));
  std::string macos = FolderOf(program), contents = FolderOf(macos), bundle = FolderOf(contents);
  struct stat info;
  // For example, "/x/Foo.app/Contents/MacOS/Foo" gives "/x/Foo.app". Any other layout gives the
  // program path itself.
  bool bundled = NameOf(macos) == "MacOS" && NameOf(contents) == "Contents" && !bundle.empty() &&
                 stat(bundle.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
  *hostPath = bundled ? bundle : program;
  return true;
}

bool TerminateProcess(pid_t pid) {
  // kill with 0 or -1 reaches whole groups of processes, and 1 is init, so those are never
  // signalled.
  if (pid <= 1) return false;
  return kill(pid, SIGTERM) == 0;
}

}  // namespace plat
