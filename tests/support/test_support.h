// Helpers shared by every test suite.
//
// Each test process runs in a fresh temporary root: HOME, TMPDIR and the XDG
// folders point into it (see test_main.cpp), so nothing touches the real
// user's folders. Paths here are host paths (UTF-8).
#pragma once

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace gbtest {

// The temporary root of this test process (ends in "/").
const std::string& TestRoot();

// A new empty folder under the test root (ends in "/").
std::string MakeTempFolder(const std::string& name);

// Whole-file helpers; ReadFile gives an empty vector for a missing file.
bool WriteFile(const std::string& path, const std::vector<uint8_t>& bytes);
bool WriteFile(const std::string& path, const std::string& text);
std::vector<uint8_t> ReadFile(const std::string& path);
std::string ReadTextFile(const std::string& path);
bool FileExists(const std::string& path);
// The names in a folder ("." and ".." left out), sorted; none when it
// cannot be listed.
std::vector<std::string> FolderNames(const std::string& folder);
// Makes the file `path` `length` bytes long, `head` and then a hole, so that
// it takes no room on disk and reads as zeros past `head`; false when it
// cannot be made.
bool WriteSparseFile(const std::string& path, uint64_t length, const std::vector<uint8_t>& head = {});
// Writes `text` over the start of the file at `path`, in place: the same
// file, as an editor that writes in place does; false when it cannot.
bool WriteInPlace(const std::string& path, const std::string& text);
// Runs `change` and then gives what is at `path` the times of access and of
// change that the file there had before, as a volume that keeps its times
// to the second shows a change made within the second; false when the times
// cannot be read or set.
bool KeepingTimes(const std::string& path, const std::function<void()>& change);

// The project's source folder, and the shared reference data beside it
// ("" when that folder is absent: tests that need it skip).
std::string SourceFolder();
std::string SharedFolder();

// A new application bundle folder under the test root whose
// English.lproj/Localizable.strings holds `strings`; it becomes the main
// bundle (plat::SetApplicationBundle) and its string tables are read afresh.
// Returns the bundle folder (ends in "/").
std::string UseTestBundle(const std::string& name, const std::vector<uint8_t>& strings);

// Switches back to the build tree's bundle.
void UseBuildBundle();

// Sets an environment variable and re-reads the process roots.
void SetEnvironment(const std::string& name, const std::string& value);

// While it lives, files cannot grow beyond `bytes` (a file-size limit, its
// signal ignored): writes past it fail the way they do on a full disk.
class FullDisk {
 public:
  explicit FullDisk(uint64_t bytes);
  ~FullDisk();
  FullDisk(const FullDisk&) = delete;
  FullDisk& operator=(const FullDisk&) = delete;
  // False when the limit could not be set.
  bool IsSet() const { return set_; }

 private:
  uint64_t savedSoft_ = 0;
  uint64_t savedHard_ = 0;
  void (*savedSignal_)(int) = nullptr;
  bool set_ = false;
};

// The heap held at the peak of a scope above what was held when it began
// (every allocation: ours, the standard library's, zlib's, libpng's,
// libjpeg's), the measure of the fuzz targets' amplification check. Builds
// with AddressSanitizer measure through its allocator (scripts/test
// --sanitize); other builds measure through glibc's in the programs that
// link tests/support/malloc_counter.cpp (the foundation suite). Elsewhere
// IsAvailable is false and a test skips its measurement. One at a time:
// each new one starts the peak afresh.
// The heap blocks handed out so far, and the bytes held now (where
// HeapPeak is available).
int64_t CountedBlocks();
int64_t HeldBytes();

class HeapPeak {
 public:
  HeapPeak();
  HeapPeak(const HeapPeak&) = delete;
  HeapPeak& operator=(const HeapPeak&) = delete;
  static bool IsAvailable();
  // The peak so far, in bytes above the start (0 where nothing counts).
  uint64_t GetPeak() const;

 private:
  int64_t start_ = 0;
};

// The heap blocks that `run` allocates: a measure of its work that does not
// depend on how busy the machine is; -1 where the build cannot count them
// (see HeapPeak).
template <typename Run>
int64_t BlocksAllocatedBy(Run run) {
  if (!HeapPeak::IsAvailable()) return -1;
  const int64_t before = CountedBlocks();
  run();
  return CountedBlocks() - before;
}

// Runs `work` in a forked child; its exit status: what `work` returned, -1
// when a signal stopped it. With `boundByModes` the child is bound by the
// modes of items as their owner is: root gives up the capabilities that
// override modes (for the child and every program it starts), so that a
// folder of mode 0555 refuses it new and deleted items as it refuses its
// owner; the status is kCannotBeBound when root could not give them up (a
// test then skips).
constexpr int kCannotBeBound = 77;
int RunInChild(const std::function<int()>& work, bool boundByModes = false);

// What every volume a test mounts has: the folder it is mounted at, and
// whether it could be mounted there (IsMounted false: a test then skips).
// The volume goes with the object, which is not copied.
class MountedVolume {
 public:
  MountedVolume(const MountedVolume&) = delete;
  MountedVolume& operator=(const MountedVolume&) = delete;
  bool IsMounted() const { return mounted_; }

 protected:
  explicit MountedVolume(const std::string& mountPoint) : mountPoint_(mountPoint) {}
  ~MountedVolume() = default;

  std::string mountPoint_;
  bool mounted_ = false;
};

// A tmpfs of its own at `mountPoint` while it lives, mounted with
// `options` ("size=256k" for a small volume, "nr_inodes=32" for one of few
// inodes). IsMounted is false where none can be mounted (not root, no
// right to mount): a test then skips.
class TmpfsVolume : public MountedVolume {
 public:
  TmpfsVolume(const std::string& mountPoint, const std::string& options);
  ~TmpfsVolume();
};

// An exFAT volume of its own at `mountPoint` while it lives: an image file
// of `megabytes` MiB beside the mount point, on a loop device, mounted
// through FUSE (exfat-fuse). Such a volume keeps no modes, owners, links or
// extended attributes, tells names apart without their case and refuses
// names that hold any of * ? : < > | " and \. IsMounted is false where it
// cannot be had (not root, no loop devices, no exFAT tools): a test then
// skips.
class ExfatVolume : public MountedVolume {
 public:
  ExfatVolume(const std::string& mountPoint, unsigned megabytes = 32);
  ~ExfatVolume();

 private:
  std::string image_, device_;
};

// A pass-through FUSE volume (bindfs) of `source` at `mountPoint` while it
// lives, with bindfs's `options` (e.g. "--xattr-none" for a volume without
// extended attributes); such a volume cannot exchange two items. IsMounted
// is false where bindfs or FUSE is missing: a test then skips.
class PassThroughVolume : public MountedVolume {
 public:
  PassThroughVolume(const std::string& source, const std::string& mountPoint,
                    const std::vector<std::string>& options = {});
  ~PassThroughVolume();
};

// A forked child process that runs `work` as the user `uid` (with the group
// of that number and no other groups; this process's own uid changes
// nothing) and exits with what `work` returns (below 200). With
// `hideOtherUsersProcesses`, the child first gets a mount namespace of its
// own whose /proc hides the processes of other users (hidepid=2). Killed
// and reaped when the object goes.
class ChildAsUser {
 public:
  ChildAsUser(unsigned uid, const std::function<int()>& work, bool hideOtherUsersProcesses = false);
  ~ChildAsUser();
  ChildAsUser(const ChildAsUser&) = delete;
  ChildAsUser& operator=(const ChildAsUser&) = delete;
  // Waits for the child: what `work` returned; -1 when it did not exit.
  int Wait();
  // After Wait: what could not be had so that `work` never ran (the
  // namespace, the mount, the user), "" when it ran. A test then skips.
  const std::string& Skipped() const { return skipped_; }

 private:
  int pid_ = -1;
  int status_ = -1;
  std::string skipped_;
};

// Lets other users reach `folder` (a folder under the test root): every
// folder from the test root down to it may be searched by all.
void LetOtherUsersReach(const std::string& folder);

// A pass-through FUSE volume of `source` at `mountPoint` while it lives,
// served by the test program gb_change_at_read_fs (built beside the test
// programs), which changes one file of it at a chosen moment: `rule` holds
// that program's options (see tests/support/change_at_read_fs.cpp), e.g.
// {"--file", "a.bin", "--at", "offset:1048576", "--do", "cut:4096"}. The
// kernel caches nothing of the volume, so every read and stat of a reader
// reaches it. Once gone, the volume is unmounted and its program has ended.
// IsMounted is false where the program was not built (no libfuse3) or FUSE
// cannot mount: a test then skips.
class ChangingVolume : public MountedVolume {
 public:
  ChangingVolume(const std::string& source, const std::string& mountPoint, const std::vector<std::string>& rule);
  ~ChangingVolume();

 private:
  int pid_ = 0;
};

}  // namespace gbtest
