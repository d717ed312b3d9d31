// Helpers shared by every test suite.
//
// Each test process runs in a fresh temporary root: HOME, TMPDIR and the XDG
// folders point into it (see test_main.cpp), so nothing touches the real
// user's folders. Paths here are host paths (UTF-8).
#pragma once

#include <algorithm>
#include <chrono>
#include <cstdint>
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

// A pass-through FUSE volume (bindfs) of `source` at `mountPoint` while it
// lives, with bindfs's `options` (e.g. "--xattr-none" for a volume without
// extended attributes); such a volume cannot exchange two items. IsMounted
// is false where bindfs or FUSE is missing: a test then skips.
class PassThroughVolume {
 public:
  PassThroughVolume(const std::string& source, const std::string& mountPoint,
                    const std::vector<std::string>& options = {});
  ~PassThroughVolume();
  PassThroughVolume(const PassThroughVolume&) = delete;
  PassThroughVolume& operator=(const PassThroughVolume&) = delete;
  bool IsMounted() const { return mounted_; }

 private:
  std::string mountPoint_;
  bool mounted_ = false;
};

}  // namespace gbtest
