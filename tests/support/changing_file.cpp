/*
 * Creates a test file that changes under a reader at a chosen moment. The constructor writes
 * version 0 of a byte pattern, dates it in the past and registers a read hook with the platform
 * layer. The hook reports every open and read of any file to Seen, which picks out this file and
 * decides when Change runs. Change cuts, appends to, rewrites or replaces the file and keeps what
 * it now holds in changed_. The destructor clears the hook, so the object must outlive every read
 * meant to reach it.
 */
#include "tests/support/changing_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdlib>

#include <gtest/gtest.h>

#include "platform/file_ops.h"
#include "tests/support/test_support.h"

namespace gbtest {
namespace {

// The path with its folder resolved, as the readers name a file they were
// given through another path of the same folder.
std::string Located(const std::string& path) {
  // Only the folder goes through realpath, so the last name stays as given. For "/f" the folder is
  // "/", folder[1] is zero, and the result is "/f" with no doubled slash. A bare name, or a folder
  // that cannot be resolved, is returned unchanged.
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return path;
  char folder[PATH_MAX];
  if (!realpath(path.substr(0, slash == 0 ? 1 : slash).c_str(), folder)) return path;
  return std::string(folder) + (folder[1] ? "/" : "") + path.substr(slash + 1);
}

// A time in the past that each change moves on: no two versions share one,
// whatever the clock of the file system.
struct timespec Stamp(int version) { return {1000000000 + version * 60, 0}; }

}  // namespace

const char* FileChangeName(FileChange change) {
  switch (change) {
    case FileChange::kCut: return "cut short";
    case FileChange::kCutInItsHole: return "sparse, cut in its hole";
    case FileChange::kAppended: return "written on at its end";
    case FileChange::kRenamedBigger: return "a bigger version renamed over it";
    case FileChange::kRewritten: return "rewritten in place";
    case FileChange::kKeptRewriting: return "rewritten at every read";
  }
  // Reached only for a value outside the enumerators.
  return "";
}

std::vector<uint8_t> ChangingFile::Version(int version, uint64_t length) {
  std::vector<uint8_t> bytes(length);
  // The seed mixes in the version, so each version has its own sequence. Each byte is the top
  // eight bits of the state after one linear congruential step, so the same version and length
  // always give the same bytes.
  uint32_t state = 2166136261u ^ uint32_t(version) * 16777619u;
  for (uint8_t& byte : bytes) {
    state = state * 1664525u + 1013904223u;
    byte = uint8_t(state >> 24);
  }
  return bytes;
}

ChangingFile::ChangingFile(const std::string& path, FileChange change, int atRead, uint64_t length)
    : path_(path), change_(change), atRead_(atRead), original_(Version(0, length)) {
  // The middle third is zeroed in original_ as well, so Original() matches what a read returns:
  // for 3 MiB, bytes 1 MiB up to 2 MiB are zero.
  if (change_ == FileChange::kCutInItsHole) {
    // The middle third is a hole: written nowhere, read as zeros.
    std::fill(original_.begin() + ptrdiff_t(length / 3), original_.begin() + ptrdiff_t(length - length / 3), 0);
    WriteSparse();
  } else {
    Write(original_, false);
  }
  changed_ = original_;
  where_ = Located(path_);
  plat::SetFileReadHookForTesting([this](const std::string& hostPath, plat::FileReadStep step, uint64_t) {
    Seen(hostPath, step == plat::FileReadStep::opening);
  });
}

ChangingFile::~ChangingFile() { plat::SetFileReadHookForTesting(nullptr); }

void ChangingFile::Seen(const std::string& hostPath, bool opening) {
  if (hostPath != path_ && Located(hostPath) != where_) return;
  if (opening) {
    if (atRead_ == 0 && changes_ == 0) Change();
    return;
  }
  ++reads_;
  // Every step other than an open counts as a read. With atRead_ 2, kKeptRewriting changes at
  // reads 2, 3, 4 and on, and the others change only at read 2. An atRead_ of 0 never matches
  // here.
  if (reads_ == atRead_ || (change_ == FileChange::kKeptRewriting && atRead_ > 0 && reads_ > atRead_)) Change();
}

void ChangingFile::Change() {
  ++changes_;
  switch (change_) {
    case FileChange::kCut:
    case FileChange::kCutInItsHole: {
      // kCut keeps a third (3 MiB to 1 MiB). kCutInItsHole keeps half, 1.5 MiB of 3, which falls
      // inside the hole.
      changed_.resize(change_ == FileChange::kCut ? original_.size() / 3 : original_.size() / 2);
      ASSERT_EQ(truncate(path_.c_str(), off_t(changed_.size())), 0) << path_;
      // truncate moves the modification time to now, so the stamp of this change is put back over
      // it.
      const struct timespec times[2] = {Stamp(changes_), Stamp(changes_)};
      ASSERT_EQ(utimensat(AT_FDCWD, path_.c_str(), times, 0), 0) << path_;
      return;
    }
    case FileChange::kAppended: {
      const std::vector<uint8_t> more = Version(changes_, uint64_t(1) << 20);
      changed_ = original_;
      changed_.insert(changed_.end(), more.begin(), more.end());
      // Written in place from offset 0 with no truncation. The head equals the bytes already
      // there, so only the 1 MiB tail is new.
      Write(changed_, true);
      return;
    }
    case FileChange::kRenamedBigger:
      changed_ = Version(changes_, original_.size() + (uint64_t(1) << 20));
      Write(changed_, false);
      return;
    case FileChange::kRewritten:
    case FileChange::kKeptRewriting:
      changed_ = Version(changes_, original_.size());
      Write(changed_, true);
      return;
  }
}

void ChangingFile::WriteSparse() {
  const uint64_t length = original_.size(), tail = length - length / 3;
  // The head third is written and the file is extended to length, leaving a hole. For 3 MiB, tail
  // is 2 MiB and the last 1 MiB is written there.
  ASSERT_TRUE(WriteSparseFile(path_, length, std::vector<uint8_t>(original_.begin(), original_.begin() + ptrdiff_t(length / 3))));
  const int fd = open(path_.c_str(), O_WRONLY | O_CLOEXEC);
  ASSERT_GE(fd, 0) << path_;
  ASSERT_EQ(pwrite(fd, original_.data() + tail, length - tail, off_t(tail)), ssize_t(length - tail)) << path_;
  const struct timespec times[2] = {Stamp(0), Stamp(0)};
  ASSERT_EQ(futimens(fd, times), 0) << path_;
  ASSERT_EQ(close(fd), 0) << path_;
}

void ChangingFile::Write(const std::vector<uint8_t>& bytes, bool inPlace) {
  // In place the file keeps its item; otherwise a new one takes its name
  // in one step, as an editor saves.
  const std::string target = inPlace ? path_ : path_ + ".saving";
  const int fd = open(target.c_str(), O_WRONLY | O_CREAT | (inPlace ? 0 : O_TRUNC) | O_CLOEXEC, 0644);
  ASSERT_GE(fd, 0) << target;
  size_t done = 0;
  // pwrite may write less than asked, so the loop resumes where it stopped. The assertion ends it
  // on an error or a zero-byte write.
  while (done < bytes.size()) {
    const ssize_t put = pwrite(fd, bytes.data() + done, bytes.size() - done, off_t(done));
    ASSERT_GT(put, 0) << target;
    done += size_t(put);
  }
  // The file is stamped through its descriptor before the rename, so it arrives at the path
  // already dated.
  const struct timespec times[2] = {Stamp(changes_), Stamp(changes_)};
  ASSERT_EQ(futimens(fd, times), 0) << target;
  ASSERT_EQ(close(fd), 0) << target;
  if (!inPlace) {
    ASSERT_EQ(rename(target.c_str(), path_.c_str()), 0) << path_;
  }
}

}  // namespace gbtest
