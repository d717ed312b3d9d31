#include "platform/file_ops.h"

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "platform/finder_info.h"
#include "platform/folder_iteration.h"
#include "platform/forks.h"
#include "tests/support/changing_file.h"
#include "tests/support/test_support.h"

namespace {

std::string LinkText(const std::string& path) {
  char text[512] = {};
  ssize_t length = readlink(path.c_str(), text, sizeof text - 1);
  return length < 0 ? std::string() : std::string(text, size_t(length));
}

std::string ReadResourceFork(const std::string& path) {
  SInt16 fork = 0;
  if (plat::OpenFork(path, plat::ForkKind::resource, fsRdPerm, &fork) != noErr) return "<none>";
  std::string bytes(64, '\0');
  UInt64 got = 0;
  // A fork shorter than the buffer ends the read at its end (eofErr).
  const OSErr read = plat::ReadFork(fork, bytes.size(), bytes.data(), &got);
  EXPECT_TRUE(read == noErr || read == eofErr) << read;
  EXPECT_EQ(plat::CloseFork(fork), noErr);
  bytes.resize(got);
  return bytes;
}

void WriteResourceFork(const std::string& path, const std::string& bytes, bool append) {
  SInt16 fork = 0;
  ASSERT_EQ(plat::OpenFork(path, plat::ForkKind::resource, fsRdWrPerm, &fork), noErr);
  if (append) {
    ASSERT_EQ(plat::SetForkPosition(fork, fsFromLEOF, 0), noErr);
  }
  EXPECT_EQ(plat::WriteFork(fork, bytes.size(), bytes.data(), nullptr), noErr);
  ASSERT_EQ(plat::CloseFork(fork), noErr);
}

TEST(FileOps, RelativePathsBetweenFolders) {
  struct Case {
    const char* from;
    const char* to;
    const char* expected;
  } cases[] = {
      {"/x/y", "/x/y/a.swf", "a.swf"},
      {"/x/y", "/x/y/sub/a.swf", "sub/a.swf"},
      {"/x/y", "/x/a.swf", "../a.swf"},
      {"/x/y/z", "/x/b/c", "../../b/c"},
      {"/x/y", "/x/y", "."},
      {"/", "/a", "a"},
      {"/x/y", "/", "../.."},
      {"/x/yy", "/x/y/a", "../y/a"},  // a shared prefix of a name is no shared folder
  };
  for (const Case& c : cases) EXPECT_EQ(plat::RelativeHostPath(c.from, c.to), c.expected) << c.from << " " << c.to;
}

TEST(FileOps, LinksAreMadeRelativeAndCopiedAsTheirText) {
  std::string folder = gbtest::MakeTempFolder("links");
  gbtest::MakeTempFolder("links/deep/er");
  ASSERT_TRUE(gbtest::WriteFile(folder + "target.txt", "t"));
  ASSERT_EQ(plat::CreateRelativeLink(folder + "deep/er/alias", folder + "target.txt"), noErr);
  EXPECT_EQ(LinkText(folder + "deep/er/alias"), "../../target.txt");
  EXPECT_EQ(gbtest::ReadTextFile(folder + "deep/er/alias"), "t");
  EXPECT_EQ(plat::CreateRelativeLink(folder + "deep/er/alias", folder + "target.txt"), dupFNErr);

  ASSERT_EQ(plat::CopyLinkItem(folder + "deep/er/alias", folder + "copy"), noErr);
  EXPECT_EQ(LinkText(folder + "copy"), "../../target.txt");  // the text, not the item it reaches
  EXPECT_EQ(plat::CopyLinkItem(folder + "target.txt", folder + "other"), paramErr);
  EXPECT_EQ(plat::CopyLinkItem(folder + "missing", folder + "other"), fnfErr);
  EXPECT_EQ(plat::CopyLinkItem(folder + "deep/er/alias", folder + "copy"), dupFNErr);
  EXPECT_EQ(plat::GetItemKind(folder + "copy"), plat::ItemKind::link);
}

TEST(FileOps, ItemKindsAndEmptyFolders) {
  std::string folder = gbtest::MakeTempFolder("kinds");
  gbtest::MakeTempFolder("kinds/empty");
  gbtest::MakeTempFolder("kinds/full");
  ASSERT_TRUE(gbtest::WriteFile(folder + "full/._orphan", "x"));  // a sidecar is content too
  ASSERT_TRUE(gbtest::WriteFile(folder + "file", ""));
  ASSERT_EQ(mkfifo((folder + "fifo").c_str(), 0600), 0);
  ASSERT_EQ(symlink("empty", (folder + "link").c_str()), 0);
  EXPECT_EQ(plat::GetItemKind(folder + "file"), plat::ItemKind::file);
  EXPECT_EQ(plat::GetItemKind(folder + "empty"), plat::ItemKind::folder);
  EXPECT_EQ(plat::GetItemKind(folder + "link"), plat::ItemKind::link);
  EXPECT_EQ(plat::GetItemKind(folder + "fifo"), plat::ItemKind::special);
  EXPECT_EQ(plat::GetItemKind(folder + "missing"), plat::ItemKind::missing);
  EXPECT_TRUE(plat::IsEmptyFolder(folder + "empty"));
  EXPECT_FALSE(plat::IsEmptyFolder(folder + "full"));
  EXPECT_FALSE(plat::IsEmptyFolder(folder + "link"));  // never through a link
  EXPECT_FALSE(plat::IsEmptyFolder(folder + "file"));
}

TEST(FileOps, ReadsWholeRegularFilesOnly) {
  const std::string folder = gbtest::MakeTempFolder("whole-files");
  ASSERT_TRUE(gbtest::WriteFile(folder + "five", "abcde"));
  ASSERT_TRUE(gbtest::WriteFile(folder + "empty", ""));
  ASSERT_EQ(mkfifo((folder + "fifo").c_str(), 0600), 0);
  ASSERT_EQ(symlink("five", (folder + "link").c_str()), 0);
  struct Case {
    const char* name;
    size_t limit;
    int error;
    const char* bytes;
  };
  const Case cases[] = {
      {"five", 5, 0, "abcde"},   {"link", 5, 0, "abcde"},  {"empty", 0, 0, ""},
      {"five", 4, EFBIG, "old"}, {"fifo", 5, EINVAL, "old"}, {"", 5, EISDIR, "old"},
      {"missing", 5, ENOENT, "old"},
  };
  for (const Case& c : cases) {
    std::string text = "old";
    std::vector<UInt8> bytes = {'o', 'l', 'd'};
    int error = -1;
    EXPECT_EQ(plat::ReadRegularFile(folder + c.name, c.limit, &text, &error), c.error == 0) << c.name;
    EXPECT_EQ(error, c.error) << c.name;
    EXPECT_EQ(text, c.bytes) << c.name;
    EXPECT_EQ(plat::ReadRegularFile(folder + c.name, c.limit, &bytes, nullptr), c.error == 0) << c.name;
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), c.bytes) << c.name;
    // Read in pieces, the same bytes come out, or the same refusal before any.
    std::string pieces;
    error = -1;
    EXPECT_EQ(plat::ReadRegularFileInPieces(
                  folder + c.name, c.limit,
                  [&pieces](const UInt8* piece, size_t count) {
                    pieces.append(reinterpret_cast<const char*>(piece), count);
                    return true;
                  },
                  &error),
              c.error == 0)
        << c.name;
    EXPECT_EQ(error, c.error) << c.name;
    EXPECT_EQ(pieces, c.error == 0 ? std::string(c.bytes) : std::string()) << c.name;
  }
}

TEST(FileOps, ReadsFilesInPiecesWithTheirHolesAsZeros) {
  // Data and holes in every order, pieces of every size around them, and
  // files of no holes: the pieces together are the file's bytes.
  const std::string folder = gbtest::MakeTempFolder("pieces");
  const size_t piece = plat::kFilePieceBytes;
  const struct {
    const char* name;
    std::vector<std::pair<size_t, size_t>> data;  // offset and length of each written part
    size_t length;
  } files[] = {
      {"plain", {{0, piece * 2 + 5}}, piece * 2 + 5},
      {"hole first", {{piece * 3, 10}}, piece * 3 + 10},
      {"hole last", {{0, 7}}, piece * 4 + 3},
      {"data between holes", {{piece + 1, piece + 9}, {piece * 5, 1}}, piece * 7},
      {"all hole", {}, piece * 2 + 1},
  };
  for (const auto& file : files) {
    const std::string path = folder + file.name;
    std::string expected(file.length, '\0');
    ASSERT_TRUE(gbtest::WriteFile(path, ""));
    FILE* out = std::fopen(path.c_str(), "r+b");
    ASSERT_NE(out, nullptr);
    for (const auto& [offset, length] : file.data) {
      for (size_t i = 0; i < length; ++i) expected[offset + i] = char('a' + (offset + i) % 26);
      ASSERT_EQ(fseeko(out, off_t(offset), SEEK_SET), 0);
      ASSERT_EQ(std::fwrite(expected.data() + offset, 1, length, out), length);
    }
    std::fclose(out);
    ASSERT_EQ(truncate(path.c_str(), off_t(file.length)), 0);
    std::string read;
    size_t largest = 0;
    int error = -1;
    EXPECT_TRUE(plat::ReadRegularFileInPieces(
        path, file.length,
        [&](const UInt8* bytes, size_t count) {
          largest = std::max(largest, count);
          read.append(reinterpret_cast<const char*>(bytes), count);
          return true;
        },
        &error))
        << file.name;
    EXPECT_EQ(error, 0) << file.name;
    EXPECT_TRUE(read == expected) << file.name;
    EXPECT_LE(largest, piece) << file.name;
  }
  // A taker that stops ends the read.
  int pieces = 0;
  int error = 0;
  EXPECT_FALSE(plat::ReadRegularFileInPieces(
      folder + "plain", piece * 3, [&pieces](const UInt8*, size_t) { return ++pieces < 2; }, &error));
  EXPECT_EQ(pieces, 2);
  EXPECT_EQ(error, ECANCELED);
}

// A file that changes while it is read is read again from its start, as
// the taker is told, and comes out as one version of it, whole: never cut
// at the length it had, padded with zeros it no longer holds (a sparse
// file cut in its hole), or half of each version. One that never holds still fails as changed, and so does any
// change when the taker cannot start again.
TEST(FileOps, AFileThatChangesWhileItIsReadComesOutAsOneVersionOrFails) {
  using gbtest::ChangingFile;
  using gbtest::FileChange;
  const std::string folder = gbtest::MakeTempFolder("changing");
  enum Outcome { kOriginal, kChanged, kFails };
  const struct {
    FileChange change;
    int atRead;  // of the pieces: 2 is the one at 1 MiB; 0 before the file is opened
    Outcome outcome;
    int restarts;  // -1: any number
    bool restartable = true;
  } cases[] = {
      {FileChange::kCut, 2, kChanged, 1},
      // What no data follows is a hole to the end only while the file is as long.
      {FileChange::kCutInItsHole, 1, kChanged, 1},
      {FileChange::kAppended, 3, kChanged, 1},
      {FileChange::kRewritten, 2, kChanged, 1},
      {FileChange::kRenamedBigger, 0, kChanged, 0},
      // The version opened is read on: the new one is another file (the
      // old one, whose name went, may be read once more).
      {FileChange::kRenamedBigger, 2, kOriginal, -1},
      {FileChange::kKeptRewriting, 1, kFails, plat::kMaxFileReadAttempts - 1},
      {FileChange::kRewritten, 2, kFails, 0, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(gbtest::FileChangeName(c.change)) + " at read " + std::to_string(c.atRead) +
                 (c.restartable ? "" : ", no restart"));
    const std::string path = folder + "log.txt";
    std::vector<UInt8> read;
    int restarts = 0;
    int error = -1;
    bool whole = false;
    {
      ChangingFile file(path, c.change, c.atRead);
      whole = plat::ReadRegularFileInPieces(
          path, ~uint64_t(0),
          [&read](const UInt8* bytes, size_t count) {
            read.insert(read.end(), bytes, bytes + count);
            return true;
          },
          &error,
          c.restartable ? std::function<bool()>([&] {
            ++restarts;
            read.clear();
            return true;
          })
                        : nullptr);
      EXPECT_EQ(whole, c.outcome != kFails);
      EXPECT_EQ(error, c.outcome == kFails ? plat::kFileChangedError : 0);
      if (c.restarts >= 0) {
        EXPECT_EQ(restarts, c.restarts);
      }
      if (c.outcome != kFails) {
        EXPECT_TRUE(read == (c.outcome == kChanged ? file.Changed() : file.Original()));
      }
    }
    // Read whole, in one read: changed at that read.
    std::vector<UInt8> bytes = {'o', 'l', 'd'};
    ChangingFile file(path, c.change, c.atRead == 0 ? 0 : 1);
    EXPECT_EQ(plat::ReadRegularFile(path, SIZE_MAX, &bytes, &error), c.outcome != kFails || !c.restartable);
    if (c.outcome == kFails && c.restartable) {
      EXPECT_EQ(error, plat::kFileChangedError);
      EXPECT_EQ(bytes, std::vector<UInt8>({'o', 'l', 'd'}));
    } else {
      EXPECT_TRUE(bytes == (c.change == FileChange::kRenamedBigger && c.atRead > 0 ? file.Original() : file.Changed()));
    }
  }
}

TEST(FileOps, ItemsSetAsideTakeTheNextFreeNameWithTheirSidecar) {
  std::string folder = gbtest::MakeTempFolder("aside");
  const char* expected[] = {".DeleteMe", ".DeleteMe__", ".DeleteMe__0", ".DeleteMe__1"};
  for (const char* name : expected) {
    ASSERT_TRUE(gbtest::WriteFile(folder + "item", name));
    WriteResourceFork(folder + "item", std::string("rsrc ") + name, false);
    std::string aside;
    ASSERT_EQ(plat::SetItemAside(folder + "item", &aside), noErr);
    EXPECT_EQ(aside, folder + name);
    EXPECT_EQ(gbtest::ReadTextFile(aside), name);
    EXPECT_EQ(ReadResourceFork(aside), std::string("rsrc ") + name);
    EXPECT_FALSE(gbtest::FileExists(folder + "item"));
    EXPECT_FALSE(gbtest::FileExists(folder + "._item"));
  }
  std::string aside;
  EXPECT_EQ(plat::SetItemAside(folder + "missing", &aside), fnfErr);
  ASSERT_TRUE(gbtest::WriteFile(folder + "locked", "keep"));
  ASSERT_EQ(plat::SetLocked(folder + "locked", true), noErr);
  EXPECT_EQ(plat::SetItemAside(folder + "locked", &aside), fLckdErr);
  EXPECT_EQ(gbtest::ReadTextFile(folder + "locked"), "keep");
}

TEST(FileOps, OwnersAndModesAreSet) {
  std::string folder = gbtest::MakeTempFolder("owners");
  ASSERT_TRUE(gbtest::WriteFile(folder + "file", "x"));
  ASSERT_EQ(plat::SetOwnerAndMode(folder + "file", 1234, 5678, 0100640), noErr);
  struct stat info;
  ASSERT_EQ(stat((folder + "file").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 07777, 0640u);
  if (geteuid() == 0) {
    EXPECT_EQ(info.st_uid, 1234u);
    EXPECT_EQ(info.st_gid, 5678u);
  }
  // A link gets its owner; its target's mode is left alone.
  ASSERT_EQ(symlink("file", (folder + "link").c_str()), 0);
  ASSERT_EQ(plat::SetOwnerAndMode(folder + "link", 1234, 5678, 0777), noErr);
  ASSERT_EQ(stat((folder + "file").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 07777, 0640u);
  EXPECT_EQ(plat::SetOwnerAndMode(folder + "missing", 0, 0, 0644), fnfErr);
}

TEST(FileOps, LinksKeepTheirFinderInformationInTheirSidecar) {
  std::string folder = gbtest::MakeTempFolder("link_info");
  ASSERT_TRUE(gbtest::WriteFile(folder + "target", "x"));
  ASSERT_EQ(symlink("target", (folder + "link").c_str()), 0);

  // Zeros for a link without a sidecar, and writing zeros makes none.
  plat::FinderInfoBytes info;
  ASSERT_EQ(plat::ReadFinderInfo(folder + "link", &info), noErr);
  EXPECT_EQ(info.FileType(), 0u);
  ASSERT_EQ(plat::WriteFinderInfo(folder + "link", info), noErr);
  EXPECT_FALSE(gbtest::FileExists(folder + "._link"));

  // A sidecar that holds a resource fork keeps it beside the information,
  // and the fork can still grow afterwards.
  WriteResourceFork(folder + "link", "fork", false);
  info.SetFileType(FourCC("adrp"));
  info.SetFileFlags(plat::kIsAliasFlag);
  info.bytes[31] = 0x5A;
  ASSERT_EQ(plat::WriteFinderInfo(folder + "link", info), noErr);
  WriteResourceFork(folder + "link", " grows", true);
  EXPECT_EQ(ReadResourceFork(folder + "link"), "fork grows");
  plat::FinderInfoBytes back;
  ASSERT_EQ(plat::ReadFinderInfo(folder + "link", &back), noErr);
  EXPECT_EQ(back.FileType(), FourCC("adrp"));
  EXPECT_EQ(back.FileFlags(), plat::kIsAliasFlag);
  EXPECT_EQ(back.bytes[31], 0x5A);
  plat::FinderInfoBytes target;
  ASSERT_EQ(plat::ReadFinderInfo(folder + "target", &target), noErr);
  EXPECT_EQ(target.FileType(), 0u);

  // The sidecar is hidden, travels with the link and goes with it.
  plat::FolderListing listing;
  ASSERT_EQ(listing.Open(folder), noErr);
  std::vector<std::string> names;
  for (std::string name; listing.Next(&name) == noErr;) names.push_back(name);
  EXPECT_EQ(names, (std::vector<std::string>{"link", "target"}));
  ASSERT_EQ(plat::RenameItem(folder + "link", "renamed"), noErr);
  ASSERT_EQ(plat::ReadFinderInfo(folder + "renamed", &back), noErr);
  EXPECT_EQ(back.FileType(), FourCC("adrp"));
  ASSERT_EQ(plat::DeleteItem(folder + "renamed"), noErr);
  EXPECT_FALSE(gbtest::FileExists(folder + "._renamed"));
  EXPECT_TRUE(gbtest::FileExists(folder + "target"));

  // A corrupt sidecar reads as no information and refuses to be written.
  ASSERT_EQ(symlink("target", (folder + "bad").c_str()), 0);
  ASSERT_TRUE(gbtest::WriteFile(folder + "._bad", "not a sidecar at all, too short?"));
  ASSERT_EQ(plat::ReadFinderInfo(folder + "bad", &back), noErr);
  EXPECT_EQ(back.FileType(), 0u);
  EXPECT_NE(plat::WriteFinderInfo(folder + "bad", info), noErr);
  EXPECT_EQ(gbtest::ReadTextFile(folder + "._bad"), "not a sidecar at all, too short?");
}

TEST(FileOps, FolderContentsAreDeletedKeepingTheFolder) {
  std::string folder = gbtest::MakeTempFolder("contents/top");
  std::string outside = gbtest::MakeTempFolder("contents/outside");
  ASSERT_TRUE(gbtest::WriteFile(outside + "keep", "k"));
  gbtest::MakeTempFolder("contents/top/sub/deeper");
  ASSERT_TRUE(gbtest::WriteFile(folder + "sub/deeper/locked", "l"));
  ASSERT_EQ(plat::SetLocked(folder + "sub/deeper/locked", true), noErr);
  ASSERT_EQ(plat::SetLocked(folder + "sub", true), noErr);
  ASSERT_TRUE(gbtest::WriteFile(folder + "._orphan", "o"));
  ASSERT_EQ(symlink(outside.c_str(), (folder + "out").c_str()), 0);
  ASSERT_EQ(plat::SetLocked(folder, true), noErr);

  ASSERT_EQ(plat::DeleteFolderContents(folder), noErr);
  EXPECT_TRUE(plat::IsEmptyFolder(folder));
  EXPECT_TRUE(plat::IsLocked(folder));  // the folder itself is kept as it was
  EXPECT_EQ(gbtest::ReadTextFile(outside + "keep"), "k");
  EXPECT_EQ(plat::DeleteFolderContents(outside + "keep"), dirNFErr);
  EXPECT_EQ(plat::DeleteFolderContents(folder + "missing"), fnfErr);
  EXPECT_EQ(gbtest::ReadTextFile(outside + "keep"), "k");
}

}  // namespace
