/*
 * Provides helpers for tests: temporary folders under a test root, reading and writing files, and
 * switching the bundle and environment that the platform layer reloads. It also has process-level
 * fixtures. FullDisk lowers the file-size limit, and HeapPeak measures the heap through gbheap.
 * RunInChild and ChildAsUser run work in a forked child, optionally without root's overriding
 * capabilities or as another user. Several volume types mount tmpfs, exFAT on a loop device, a
 * bindfs pass-through, or a change-at-read FUSE program, and their destructors undo the mount.
 * Most mounting needs root; each fixture records whether it took effect.
 */
#include "tests/support/test_support.h"

#include <dirent.h>
#include <fcntl.h>
#include <grp.h>
#include <linux/capability.h>
#include <linux/loop.h>
#include <sched.h>
#include <spawn.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>

#include "platform/bundle.h"
#include "platform/roots.h"
#include "tests/support/heap_hooks.h"

extern char** environ;

namespace gbtest {

// TestRoot is expected to end in '/': MakeTempFolder appends names right after it, and
// LetOtherUsersReach drops its last character.
std::string& MutableTestRoot() {
  static std::string root;
  return root;
}

const std::string& TestRoot() { return MutableTestRoot(); }

std::string MakeTempFolder(const std::string& name) {
  std::string path = TestRoot() + name;
  std::string partial;
  // mkdir runs at each '/' and at the end, and its errors are ignored so existing folders pass.
  // Root "/r/" with "a/b" makes "/r/", "/r/a/" and "/r/a/b" in turn.
  for (size_t i = 0; i < path.size(); ++i) {
    partial += path[i];
    if (path[i] == '/' || i + 1 == path.size()) mkdir(partial.c_str(), 0755);
  }
  return plat::WithTrailingSlash(path);
}

bool WriteFile(const std::string& path, const std::vector<uint8_t>& bytes) {
  FILE* file = std::fopen(path.c_str(), "wb");
  if (!file) return false;
  // Empty bytes leave an empty file. A failing fclose also makes the result false, catching a
  // failed final flush.
  bool ok = bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
  return std::fclose(file) == 0 && ok;
}

bool WriteFile(const std::string& path, const std::string& text) {
  return WriteFile(path, std::vector<uint8_t>(text.begin(), text.end()));
}

std::vector<std::string> FolderNames(const std::string& folder) {
  std::vector<std::string> names;
  if (DIR* listing = opendir(folder.c_str())) {
    while (const dirent* entry = readdir(listing)) {
      const std::string name = entry->d_name;
      if (name != "." && name != "..") names.push_back(name);
    }
    closedir(listing);
  }
  // A folder that cannot be opened gives an empty list.
  std::sort(names.begin(), names.end());
  return names;
}

std::vector<uint8_t> ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  // A file that cannot be opened reads as empty, the same as an empty file.
  if (!in) return {};
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string ReadTextFile(const std::string& path) {
  std::vector<uint8_t> bytes = ReadFile(path);
  return std::string(bytes.begin(), bytes.end());
}

bool FileExists(const std::string& path) {
  struct stat info;
  // lstat does not follow links, so a dangling link counts as existing.
  return lstat(path.c_str(), &info) == 0;
}

bool WriteSparseFile(const std::string& path, uint64_t length, const std::vector<uint8_t>& head) {
  // truncate extends past the head with a hole, or cuts the file if length is shorter than the
  // head.
  return WriteFile(path, head) && truncate(path.c_str(), off_t(length)) == 0;
}

bool WriteInPlace(const std::string& path, const std::string& text) {
  // "r+" neither creates nor truncates. The text overwrites from the start, and any longer tail is
  // kept.
  std::FILE* file = std::fopen(path.c_str(), "r+");
  if (!file) return false;
  const bool written = std::fwrite(text.data(), 1, text.size(), file) == text.size();
  return std::fclose(file) == 0 && written;
}

bool KeepingTimes(const std::string& path, const std::function<void()>& change) {
  struct stat before;
  // If stat fails, change is not called. Only the access and modification times are restored
  // afterwards.
  if (stat(path.c_str(), &before) != 0) return false;
  change();
  const struct timespec times[2] = {before.st_atim, before.st_mtim};
  return utimensat(AT_FDCWD, path.c_str(), times, 0) == 0;
}

std::string SourceFolder() { return plat::WithTrailingSlash(GB_SOURCE_DIR); }

std::string SharedFolder() {
  const char* overridden = std::getenv("GLIMMERBOX_SHARED");
  // A set, non-empty environment variable wins over the built-in folder. Anything that is not a
  // folder gives an empty string.
  std::string folder = overridden && *overridden ? overridden : GB_SHARED_DIR;
  struct stat info;
  if (stat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) return std::string();
  return plat::WithTrailingSlash(folder);
}

std::string UseTestBundle(const std::string& name, const std::vector<uint8_t>& strings) {
  std::string bundle = MakeTempFolder(name);
  std::string stringsFolder = MakeTempFolder(name + "/Contents/Resources/English.lproj");
  WriteFile(stringsFolder + "Localizable.strings", strings);
  // The bundle is set before the strings are reloaded, so the reload reads the new
  // Localizable.strings.
  plat::SetApplicationBundle(bundle);
  plat::ReloadBundleStrings();
  return bundle;
}

void UseBuildBundle() {
  plat::SetApplicationBundle("");
  plat::ReloadBundleStrings();
}

void SetEnvironment(const std::string& name, const std::string& value) {
  setenv(name.c_str(), value.c_str(), 1);
  // The roots are reloaded so the new value is seen by code that read the environment before.
  plat::ReloadRoots();
}

FullDisk::FullDisk(uint64_t bytes) {
  rlimit limit;
  if (getrlimit(RLIMIT_FSIZE, &limit) != 0) return;
  savedSoft_ = limit.rlim_cur;
  savedHard_ = limit.rlim_max;
  // With SIGXFSZ ignored, a write past the limit fails instead of killing the process. Only the
  // soft limit is lowered.
  savedSignal_ = std::signal(SIGXFSZ, SIG_IGN);
  limit.rlim_cur = bytes;
  set_ = setrlimit(RLIMIT_FSIZE, &limit) == 0;
}

FullDisk::~FullDisk() {
  if (savedSignal_ == nullptr && !set_) return;
  const rlimit saved{savedSoft_, savedHard_};
  if (set_) setrlimit(RLIMIT_FSIZE, &saved);
  // If the earlier handler could not be read, the default is restored.
  std::signal(SIGXFSZ, savedSignal_ == SIG_ERR ? SIG_DFL : savedSignal_);
}

HeapPeak::HeapPeak() {
  // Each HeapPeak restarts the one shared peak, so a later one resets what an earlier one will
  // read.
  if (gbheap::InstallHooks()) start_ = gbheap::BeginPeak();
}

bool HeapPeak::IsAvailable() { return gbheap::InstallHooks(); }

int64_t CountedBlocks() { return gbheap::BlocksTaken(); }

int64_t HeldBytes() { return gbheap::Held(); }

uint64_t HeapPeak::GetPeak() const {
  if (!gbheap::InstallHooks()) return 0;
  // With 1000 bytes held at the start and a peak of 5000, the result is 4000.
  return uint64_t(gbheap::GetPeak() - start_);
}

namespace {

// Makes this process bound by the modes of items (see RunInChild); false
// when root cannot give up what overrides them.
bool GiveUpOverridingModes() {
  // A process that is not root is already bound by modes.
  if (geteuid() != 0) return true;
  const int overriding[] = {CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH, CAP_FOWNER};
  // Out of the bounding set, so that no program started later has them,
  // then out of this process's own sets.
  for (const int capability : overriding)
    if (prctl(PR_CAPBSET_DROP, capability, 0, 0, 0) != 0) return false;
  // Version 3 uses two 32-bit words: capability 33 would be bit 1 of data[1].
  __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
  __user_cap_data_struct data[2] = {};
  if (syscall(SYS_capget, &header, data) != 0) return false;
  for (const int capability : overriding) {
    const unsigned bit = 1u << (capability % 32);
    data[capability / 32].effective &= ~bit;
    data[capability / 32].permitted &= ~bit;
    data[capability / 32].inheritable &= ~bit;
  }
  return syscall(SYS_capset, &header, data) == 0;
}

}  // namespace

int RunInChild(const std::function<int()>& work, bool boundByModes) {
  const pid_t pid = fork();
  // The child leaves through _exit, so the copied process runs no atexit handlers. Only the low
  // eight bits of work's result reach the parent.
  if (pid == 0) _exit(!boundByModes || GiveUpOverridingModes() ? work() : kCannotBeBound);
  int status = 0;
  // -2 means fork or wait failed, and -1 means the child did not exit normally.
  if (pid < 0 || waitpid(pid, &status, 0) != pid) return -2;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

namespace {

// Starts a program (found on PATH unless the name holds a '/') with its
// output discarded; its process id, 0 when it did not start.
pid_t StartQuietly(const std::vector<std::string>& arguments) {
  std::vector<char*> argv;
  argv.reserve(arguments.size() + 1);
  // The pointers borrow the strings in arguments, which outlive the spawn.
  for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // Descriptors 1 and 2 are reopened on /dev/null in the child, so its output is discarded.
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  pid_t pid = 0;
  const int spawned = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  return spawned == 0 ? pid : 0;
}

// Runs a program as StartQuietly starts it; its exit status, -1 when it did
// not run or exit.
int RunQuietly(const std::vector<std::string>& arguments) {
  const pid_t pid = StartQuietly(arguments);
  int status = 0;
  if (pid <= 0 || waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

// Unmounts a FUSE volume, as its owner may (fusermount of FUSE 2 or 3), or
// else at once as root does, or else lazily once it is no longer used.
void Unmount(const std::string& mountPoint) {
  // Each step is tried only if the one before failed, with a lazy detach last.
  if (RunQuietly({"fusermount", "-u", mountPoint}) != 0 && RunQuietly({"fusermount3", "-u", mountPoint}) != 0 &&
      umount2(mountPoint.c_str(), 0) != 0)
    static_cast<void>(umount2(mountPoint.c_str(), MNT_DETACH));
}

// Whether the process has ended within about `seconds` (it is then reaped).
bool EndsWithin(pid_t pid, double seconds) {
  // The loop polls seconds*100+1 times, 10 ms apart: 10 seconds give 1001 polls, and 0 gives one
  // poll. A waitpid error other than EINTR, such as a child already reaped, counts as ended.
  for (int tries = 0; tries <= int(seconds * 100); ++tries) {
    int status = 0;
    const pid_t ended = waitpid(pid, &status, WNOHANG);
    if (ended == pid || (ended < 0 && errno != EINTR)) return true;
    usleep(10000);
  }
  return false;
}

}  // namespace

TmpfsVolume::TmpfsVolume(const std::string& mountPoint, const std::string& options)
    : MountedVolume(mountPoint) {
  // Mounting is attempted only as root, and the options go to tmpfs as its data string.
  mounted_ = geteuid() == 0 && mount("none", mountPoint.c_str(), "tmpfs", 0, options.c_str()) == 0;
}

TmpfsVolume::~TmpfsVolume() {
  if (mounted_) static_cast<void>(umount2(mountPoint_.c_str(), MNT_DETACH));
}

ExfatVolume::ExfatVolume(const std::string& mountPoint, unsigned megabytes) : MountedVolume(mountPoint) {
  if (geteuid() != 0) return;
  std::string folder = mountPoint;
  while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  // A mount point "/t/v/" gets its image at "/t/v.exfat".
  image_ = folder + ".exfat";
  const int image = open(image_.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (image < 0) return;
  const bool made = ftruncate(image, off_t(megabytes) << 20) == 0 && RunQuietly({"mkfs.exfat", image_}) == 0;
  // The image on a free loop device.
  const int control = made ? open("/dev/loop-control", O_RDWR | O_CLOEXEC) : -1;
  const int number = control >= 0 ? ioctl(control, LOOP_CTL_GET_FREE) : -1;
  if (control >= 0) close(control);
  if (number >= 0) {
    const std::string device = "/dev/loop" + std::to_string(number);
    const int loop = open(device.c_str(), O_RDWR | O_CLOEXEC);
    // device_ is set only once the image is attached. The loop device keeps the image after its
    // descriptor here is closed.
    if (loop >= 0 && ioctl(loop, LOOP_SET_FD, image) == 0) device_ = device;
    if (loop >= 0) close(loop);
  }
  close(image);
  mounted_ = !device_.empty() && RunQuietly({"mount.exfat-fuse", device_, mountPoint}) == 0;
}

ExfatVolume::~ExfatVolume() {
  if (mounted_) Unmount(mountPoint_);
  if (!device_.empty()) {
    const int loop = open(device_.c_str(), O_RDWR | O_CLOEXEC);
    // The device lets go of the image once the volume is unmounted.
    for (int tries = 0; loop >= 0 && tries < 100 && ioctl(loop, LOOP_CLR_FD, 0) != 0 && errno == EBUSY; ++tries)
      usleep(10000);
    if (loop >= 0) close(loop);
  }
  if (!image_.empty()) unlink(image_.c_str());
}

PassThroughVolume::PassThroughVolume(const std::string& source, const std::string& mountPoint,
                                     const std::vector<std::string>& options)
    : MountedVolume(mountPoint) {
  std::vector<std::string> arguments{"bindfs", "--no-allow-other"};
  arguments.insert(arguments.end(), options.begin(), options.end());
  arguments.push_back(source);
  arguments.push_back(mountPoint);
  struct stat before, after;
  // Mounted when the mount point has become another file system.
  mounted_ = stat(mountPoint.c_str(), &before) == 0 && RunQuietly(arguments) == 0 &&
             stat(mountPoint.c_str(), &after) == 0 && after.st_dev != before.st_dev;
}

PassThroughVolume::~PassThroughVolume() {
  if (mounted_) Unmount(mountPoint_);
}

ChangingVolume::ChangingVolume(const std::string& source, const std::string& mountPoint,
                               const std::vector<std::string>& rule)
    : MountedVolume(mountPoint) {
  char self[4096];
  const ssize_t length = readlink("/proc/self/exe", self, sizeof self - 1);
  if (length <= 0) return;
  std::string program(self, size_t(length));
  // The program is looked for beside the running test binary: "/b/t/gb_tests" gives
  // "/b/t/gb_change_at_read_fs". readlink does not terminate the name, hence the explicit length.
  program = program.substr(0, program.rfind('/')) + "/gb_change_at_read_fs";
  struct stat before;
  if (access(program.c_str(), X_OK) != 0 || stat(mountPoint.c_str(), &before) != 0) return;
  std::vector<std::string> arguments{program};
  arguments.insert(arguments.end(), rule.begin(), rule.end());
  arguments.insert(arguments.end(), {"--", source, mountPoint});
  pid_ = StartQuietly(arguments);
  // Mounted when the mount point has become another file system; a
  // program that ends first could not mount.
  for (int tries = 0; pid_ > 0 && !mounted_ && tries < 500; ++tries) {
    struct stat now;
    mounted_ = stat(mountPoint.c_str(), &now) == 0 && now.st_dev != before.st_dev;
    if (!mounted_ && EndsWithin(pid_, 0)) pid_ = 0;
    if (!mounted_ && pid_ > 0) usleep(10000);
  }
}

ChangingVolume::~ChangingVolume() {
  if (pid_ <= 0) return;
  if (mounted_) Unmount(mountPoint_);
  // The program ends once its volume is gone; one that hangs is stopped.
  if (!EndsWithin(pid_, 10)) {
    kill(pid_, SIGKILL);
    static_cast<void>(EndsWithin(pid_, 10));
    if (mounted_) static_cast<void>(umount2(mountPoint_.c_str(), MNT_DETACH));
  }
}

namespace {

// The exit statuses of a ChildAsUser that could not begin its work.
constexpr int kNoNamespace = 250, kNoMount = 251, kNoUser = 252;

}  // namespace

ChildAsUser::ChildAsUser(unsigned uid, const std::function<int()>& work, bool hideOtherUsersProcesses) {
  pid_ = fork();
  if (pid_ != 0) return;
  if (hideOtherUsersProcesses) {
    // A private mount namespace with private propagation keeps the hidepid=2 /proc from reaching
    // the rest of the system.
    if (unshare(CLONE_NEWNS) != 0 || mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
      _exit(kNoNamespace);
    if (mount("proc", "/proc", "proc", MS_NOSUID | MS_NODEV | MS_NOEXEC, "hidepid=2") != 0) _exit(kNoMount);
  }
  // Groups and the group id are dropped before the user id, since afterwards the process could not
  // change them. The uid also serves as the group id.
  if (uid != geteuid() && (setgroups(0, nullptr) != 0 || setresgid(uid, uid, uid) != 0 ||
                           setresuid(uid, uid, uid) != 0))
    _exit(kNoUser);
  _exit(work());
}

ChildAsUser::~ChildAsUser() {
  if (pid_ <= 0) return;
  // A child not yet waited for is killed before it is reaped.
  kill(pid_, SIGKILL);
  Wait();
}

int ChildAsUser::Wait() {
  // Once reaped, pid_ is -1 and later calls return the kept status.
  if (pid_ <= 0) return status_;
  int status = 0;
  const bool exited = waitpid(pid_, &status, 0) == pid_ && WIFEXITED(status);
  pid_ = -1;
  status_ = exited ? WEXITSTATUS(status) : -1;
  switch (status_) {
    case kNoNamespace: skipped_ = "no mount namespace of its own can be had here"; break;
    case kNoMount: skipped_ = "no /proc that hides other users' processes can be mounted here"; break;
    case kNoUser: skipped_ = "the user cannot be changed here"; break;
    default: break;
  }
  return status_;
}

void LetOtherUsersReach(const std::string& folder) {
  // The root without its trailing slash: "/r/" becomes "/r". For folder "/r/a/b/", the search bit
  // is added to "/r/a/b", "/r/a" and "/r" for every user, and the other mode bits are kept.
  const std::string root = TestRoot().substr(0, TestRoot().size() - 1);
  std::string path = folder;
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  while (path.size() >= root.size() && path.compare(0, root.size(), root) == 0) {
    struct stat info;
    if (stat(path.c_str(), &info) == 0) static_cast<void>(chmod(path.c_str(), (info.st_mode & 07777) | 0111));
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos) break;
    path.resize(slash);
  }
}

}  // namespace gbtest
