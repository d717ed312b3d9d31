// A file that changes while a build reads it: through the file layer's
// test seam (plat::SetFileReadHookForTesting), the file is changed at a
// chosen read of it, the way a log being written, a text saved by an
// editor or a movie saved by its authoring tool change under a build.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace gbtest {

enum class FileChange {
  kCut,            // cut to its first third (3 MiB to 1 MiB)
  kCutInItsHole,   // a sparse file (a third of data, a hole, data) cut in the middle of its hole
  kAppended,       // 1 MiB more written at its end
  kRenamedBigger,  // a version 1 MiB longer, with other bytes, renamed over it
  kRewritten,      // rewritten in place with other bytes of the same length
  kKeptRewriting,  // rewritten in place with new bytes at every read: it never holds still
};
// The change's name, for messages.
const char* FileChangeName(FileChange change);

// Writes the file at `path` (a host path): `length` bytes of a pattern of
// its own, and its times set in the past, so that each change of it moves
// them. While the object lives, the change happens to it at its
// `atRead`-th read (1 for the first; a read of its bytes, counted over
// every reader and every attempt), or, with `atRead` 0, just before it is
// first opened to be read. A kKeptRewriting file changes at that read and
// at every read after it.
class ChangingFile {
 public:
  ChangingFile(const std::string& path, FileChange change, int atRead, uint64_t length = uint64_t(3) << 20);
  ~ChangingFile();
  ChangingFile(const ChangingFile&) = delete;
  ChangingFile& operator=(const ChangingFile&) = delete;

  // The bytes the file held at first, and those the change left in it (for
  // kKeptRewriting, the last ones).
  const std::vector<uint8_t>& Original() const { return original_; }
  const std::vector<uint8_t>& Changed() const { return changed_; }
  // How often the file was changed so far, and read.
  int Changes() const { return changes_; }
  int Reads() const { return reads_; }

  // Bytes of the pattern of version `version`, `length` of them.
  static std::vector<uint8_t> Version(int version, uint64_t length);

 private:
  void Seen(const std::string& hostPath, bool opening);
  void Change();
  void Write(const std::vector<uint8_t>& bytes, bool inPlace);
  void WriteSparse();

  std::string path_;
  std::string where_;  // the path as the file layer names it: its folder resolved
  FileChange change_;
  int atRead_;
  int reads_ = 0;
  int changes_ = 0;
  std::vector<uint8_t> original_;
  std::vector<uint8_t> changed_;
};

}  // namespace gbtest
