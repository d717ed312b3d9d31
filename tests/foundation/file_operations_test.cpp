/*
 * Exercises the path-level file operations of CPathName and the free functions beside it against
 * real files in per-test temporary folders, checking results, last-path errors and what is left on
 * disk afterwards. Small helpers read and write Finder info, symbolic links and resource-fork
 * images so that each test can set up items and inspect them independently of the code under test.
 * A LaunchRecorder swaps the launch hook for a recorder, so opening and launching can be checked
 * without starting programs. Two tests fork child processes, one to race folder creation and one
 * to probe whether the folder's turn is free. The last section checks file version stamps and the
 * CFileReplacement commit that asks the user about a changed file.
 */
#include "foundation/file_operations.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <functional>
#include <cstdlib>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "foundation/crc32.h"
#include "foundation/file_layer.h"
#include "foundation/finder_info.h"
#include "foundation/path_name.h"
#include "foundation/resource_file.h"
#include "platform/finder_info.h"
#include "platform/forks.h"
#include "platform/launcher.h"
#include "platform/owners.h"
#include "platform/resource_manager.h"
#include "platform/resource_map.h"
#include "platform/system_info.h"
#include "platform/text_encoding.h"
#include "tests/support/test_support.h"

namespace {

// Uses EXPECT rather than ASSERT because gtest's fatal assertions can only appear in functions
// returning void; on a failed read the returned info is whatever default construction left.
plat::FinderInfoBytes FinderOf(const std::string& path) {
  plat::FinderInfoBytes info;
  EXPECT_EQ(plat::ReadFinderInfo(path, &info), noErr) << path;
  return info;
}

// A failing ASSERT here returns only from this helper, so the calling test keeps running; flags
// default to none.
void SetFinder(const std::string& path, OSType type, OSType creator, u16 flags = 0) {
  plat::FinderInfoBytes info;
  info.SetFileType(type);
  info.SetFileCreator(creator);
  info.SetFileFlags(flags);
  ASSERT_EQ(plat::WriteFinderInfo(path, info), noErr) << path;
}

std::string LinkText(const std::string& path) {
  // readlink does not terminate its output, so one byte is held back and the buffer starts zeroed;
  // a failed call or a non-link gives an empty string.
  char text[512] = {};
  ssize_t length = readlink(path.c_str(), text, sizeof text - 1);
  return length < 0 ? std::string() : std::string(text, size_t(length));
}

bool IsLink(const std::string& path) {
  struct stat info;
  // lstat reports the link itself rather than what it reaches, so a link to a folder is still seen
  // as a link.
  return lstat(path.c_str(), &info) == 0 && S_ISLNK(info.st_mode);
}

std::string Canonical(const std::string& path) {
  // realpath with a null buffer allocates the result, which is freed after copying; an
  // unresolvable path yields an empty string, so two missing paths compare equal.
  char* resolved = realpath(path.c_str(), nullptr);
  std::string text = resolved ? resolved : "";
  std::free(resolved);
  return text;
}

// Records what would have been launched while it lives.
struct LaunchRecorder {
  // One argument vector per launch the hook was handed, in call order.
  std::vector<std::vector<std::string>> launched;
  LaunchRecorder() {
    // The hook reports every launch as a success without running anything.
    plat::SetLaunchHook([this](const std::vector<std::string>& arguments) {
      launched.push_back(arguments);
      return true;
    });
  }
  // Clears the hook so that it does not outlive the recorder; the quit test later relies on real
  // launches.
  ~LaunchRecorder() { plat::SetLaunchHook(nullptr); }
};

TEST(FileOperations, UniqueNamesPutTwoUnderscoresBeforeTheExtension) {
  // The nested Build folder makes the second model an existing folder, so its unique names are
  // folder-like names without an extension.
  std::string folder = gbtest::MakeTempFolder("unique");
  gbtest::MakeTempFolder("unique/Build");
  struct Case {
    std::string model;
    std::vector<std::string> sequence;  // each name is made after it is handed out
  } cases[] = {
      {folder + "movie.swf", {"movie__.swf", "movie__0.swf", "movie__1.swf"}},
      {folder + "Build", {"Build__", "Build__0", "Build__1"}},
      {folder + "Build/", {"Build__2", "Build__3"}},  // a folder path names the folder, not a place in it
      {folder + "archive.tar.gz", {"archive.tar__.gz", "archive.tar__0.gz"}},
      {folder + "missing.txt", {"missing__.txt"}},
  };
  for (const Case& c : cases) {
    for (const std::string& expected : c.sequence) {
      // A fresh CPathName for each candidate, so no state carries over between calls.
      CPathName unique(nullptr);
      // MakeUniqueName puts "__" and then a counter before the last extension: movie.swf gives
      // movie__.swf first, then movie__0.swf once that exists.
      ASSERT_TRUE(unique.MakeUniqueName(CPathName(c.model))) << c.model;
      EXPECT_EQ(unique.GetString(), folder + expected);
      // Creating each handed-out name is what pushes the next call on to the following counter;
      // "Build/" continues at Build__2 because Build__, Build__0 and Build__1 now exist.
      ASSERT_TRUE(gbtest::WriteFile(unique.GetString(), ""));
    }
  }

  // After the thousandth candidate there is no free name; the path is kept.
  std::string full = gbtest::MakeTempFolder("unique_full");
  // The bare "a__.b" plus a__0.b to a__999.b fill all 1001 candidates for a.b.
  ASSERT_TRUE(gbtest::WriteFile(full + "a__.b", ""));
  for (int n = 0; n < 1000; ++n) ASSERT_TRUE(gbtest::WriteFile(full + "a__" + std::to_string(n) + ".b", ""));
  CPathName unique("/kept");
  // With every candidate taken the call fails and leaves the receiving path as it was.
  EXPECT_FALSE(unique.MakeUniqueName(CPathName(full + "a.b")));
  EXPECT_EQ(unique.GetString(), "/kept");
  // An empty model path fails as well.
  EXPECT_FALSE(unique.MakeUniqueName(CPathName("")));
}

TEST(FileOperations, BackupsAreMadeOnlyWhereTheyMay) {
  std::string folder = gbtest::MakeTempFolder("backup");
  ASSERT_TRUE(gbtest::WriteFile(folder + "a.gmx", "new"));
  CPathName backup("/kept");
  // False means an existing backup must not be replaced; the source is moved to its name with "~"
  // appended.
  ASSERT_TRUE(backup.RenameToBackup(CPathName(folder + "a.gmx"), false));
  EXPECT_EQ(backup.GetString(), folder + "a.gmx~");
  EXPECT_EQ(gbtest::ReadTextFile(folder + "a.gmx~"), "new");
  EXPECT_FALSE(gbtest::FileExists(folder + "a.gmx"));

  // An old backup stops the rename unless it may be replaced.
  ASSERT_TRUE(gbtest::WriteFile(folder + "a.gmx", "newer"));
  backup.SetPath("/kept");
  // a.gmx~ already exists, so without permission to replace it nothing moves and the receiver
  // keeps "/kept".
  EXPECT_FALSE(backup.RenameToBackup(CPathName(folder + "a.gmx"), false));
  EXPECT_EQ(backup.GetString(), "/kept");
  EXPECT_EQ(gbtest::ReadTextFile(folder + "a.gmx"), "newer");
  EXPECT_EQ(gbtest::ReadTextFile(folder + "a.gmx~"), "new");
  // With replace allowed, the old backup's content "new" is overwritten by "newer".
  ASSERT_TRUE(backup.RenameToBackup(CPathName(folder + "a.gmx"), true));
  EXPECT_EQ(gbtest::ReadTextFile(folder + "a.gmx~"), "newer");
  EXPECT_FALSE(gbtest::FileExists(folder + "a.gmx"));

  // No source, or a backup folder with contents: nothing happens.
  EXPECT_FALSE(backup.RenameToBackup(CPathName(folder + "a.gmx"), true));
  EXPECT_EQ(gbtest::ReadTextFile(folder + "a.gmx~"), "newer");
  gbtest::MakeTempFolder("backup/dir~/inside");
  gbtest::MakeTempFolder("backup/dir");
  // dir~ holds a folder, so it is not replaced even with replace allowed, and the source folder
  // stays too.
  EXPECT_FALSE(backup.RenameToBackup(CPathName(folder + "dir/"), true));
  EXPECT_TRUE(gbtest::FileExists(folder + "dir~/inside"));
  EXPECT_TRUE(gbtest::FileExists(folder + "dir"));
}

TEST(FileOperations, FoldersAreMadeOneLevelAtATime) {
  // The plain file makes the fourth case a name that is taken by something other than a folder.
  std::string folder = gbtest::MakeTempFolder("folders");
  ASSERT_TRUE(gbtest::WriteFile(folder + "file", "x"));
  struct Case {
    std::string path;
    bool made;
    OSErr error;
    // Checked after each call, so a path may gain a trailing slash once the folder is made.
    std::string after;  // the path afterwards
  } cases[] = {
      {folder + "new", true, noErr, folder + "new/"},
      {folder + "new", true, noErr, folder + "new"},   // exists already: left as it is
      {folder + "new/", true, noErr, folder + "new/"},
      {folder + "file", false, dupFNErr, folder + "file"},  // a file is no folder
      {folder + "a/b", false, dirNFErr, folder + "a/b"},
  };
  for (const Case& c : cases) {
    CPathName path(c.path);
    // The cases run in order and share the folder, so the second "new" case finds the folder made
    // by the first.
    EXPECT_EQ(path.CreateFolder(), c.made) << c.path;
    // The last path error is read after every call, also on success, where it must be noErr.
    EXPECT_EQ(GetLastPathError(), c.error) << c.path;
    EXPECT_EQ(path.GetString(), c.after);
  }
  // Only one level is made: the missing parent "a" of "a/b" is not created along the way.
  EXPECT_FALSE(gbtest::FileExists(folder + "a"));
}

// Processes that make one folder at the same moment all succeed: the one
// that finds the folder made since it looked has what it asked for.
TEST(FileOperations, AFolderMadeByAnotherProcessAtTheSameMomentIsMade) {
  const std::string folder = gbtest::MakeTempFolder("folders-race");
  // 150 rounds of four processes give 600 attempts, enough for a race to show up more than once.
  constexpr int kRounds = 150, kMakers = 4;
  int failed = 0;
  for (int round = 0; round < kRounds; ++round) {
    const std::string path = folder + "Screen Savers " + std::to_string(round);
    int start[2];
    // The pipe serves as a starting gate: children block on read until every write end is closed.
    ASSERT_EQ(pipe(start), 0);
    std::vector<pid_t> makers;
    for (int i = 0; i < kMakers; ++i) {
      const pid_t pid = fork();
      if (pid == 0) {
        // Each child drops its inherited write end; otherwise its own copy would keep the pipe
        // open and read would never see end of file.
        close(start[1]);
        char byte = 0;
        // All start together, once the pipe is closed.
        while (read(start[0], &byte, 1) > 0) {
        }
        CPathName made(path);
        // _exit skips the gtest and stdio cleanup the child inherited from the parent; success
        // needs both a true return and a folder actually present.
        _exit(made.CreateFolder() && made.IsFolder() ? 0 : 1);
      }
      makers.push_back(pid);
    }
    // Closing the parent's write end after all forks releases every child at once.
    close(start[0]);
    close(start[1]);
    for (const pid_t pid : makers) {
      int status = 0;
      ASSERT_EQ(waitpid(pid, &status, 0), pid);
      // A child that crashed or exited non-zero counts as one failure; the message reports the
      // total attempts.
      if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) ++failed;
    }
  }
  EXPECT_EQ(failed, 0) << "of " << kRounds * kMakers << " makers";
}

TEST(FileOperations, FilesAndResourceFilesCarryTheirCodes) {
  std::string folder = gbtest::MakeTempFolder("files");
  // The constructor takes the creator first and the type second, as the expected FileType SWFL and
  // FileCreator SWF2 below show.
  CFileTypeCreator tc(FourCC("SWF2"), FourCC("SWFL"));
  // The invisible bit appears in the Finder flags, while locked is applied as a lock on the file
  // rather than as a flag.
  tc.invisible = 1;
  tc.locked = 1;
  CPathName file(folder + "movie.swf");
  ASSERT_TRUE(file.CreateFile(&tc, false));
  EXPECT_EQ(FinderOf(folder + "movie.swf").FileType(), FourCC("SWFL"));
  EXPECT_EQ(FinderOf(folder + "movie.swf").FileFlags(), kFinderInvisible);
  EXPECT_TRUE(plat::IsLocked(folder + "movie.swf"));

  // A resource file holds an empty resource map and uses no flags.
  CPathName resources(folder + "main.rsrc");
  ASSERT_TRUE(resources.CreateResourceFile(&tc, false));
  std::vector<uint8_t> map = gbtest::ReadFile(folder + "main.rsrc");
  // The expected size and byte patterns are taken as given: the first 16 bytes and the 16 at
  // offset 256 must match the same header, and the file must end with the six tail bytes.
  ASSERT_EQ(map.size(), 286u);
  const uint8_t header[] = {0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 30};
  EXPECT_EQ(std::vector<uint8_t>(map.begin(), map.begin() + 16), std::vector<uint8_t>(header, header + 16));
  EXPECT_EQ(std::vector<uint8_t>(map.begin() + 256, map.begin() + 272), std::vector<uint8_t>(header, header + 16));
  const uint8_t tail[] = {0, 28, 0, 30, 0xFF, 0xFF};
  EXPECT_EQ(std::vector<uint8_t>(map.end() - 6, map.end()), std::vector<uint8_t>(tail, tail + 6));
  // The same type and creator codes are used, but neither the invisible flag nor the lock is
  // applied to a resource file.
  EXPECT_EQ(FinderOf(folder + "main.rsrc").FileCreator(), FourCC("SWF2"));
  EXPECT_EQ(FinderOf(folder + "main.rsrc").FileFlags(), 0);
  EXPECT_FALSE(plat::IsLocked(folder + "main.rsrc"));

  // Existing items: a file only with replace, a folder never.
  ASSERT_TRUE(gbtest::WriteFile(folder + "main.rsrc", "old"));
  // Without replace, an existing file is left holding its old content.
  EXPECT_FALSE(resources.CreateResourceFile(nullptr, false));
  EXPECT_EQ(gbtest::ReadTextFile(folder + "main.rsrc"), "old");
  ASSERT_TRUE(resources.CreateResourceFile(nullptr, true));
  EXPECT_EQ(gbtest::ReadFile(folder + "main.rsrc").size(), 286u);
  EXPECT_EQ(FinderOf(folder + "main.rsrc").FileType(), FourCC("????"));
  gbtest::MakeTempFolder("files/empty");
  // An existing folder is refused by both create calls, even with replace, and it remains on disk.
  EXPECT_FALSE(CPathName(folder + "empty").CreateFile(nullptr, true));
  EXPECT_FALSE(CPathName(folder + "empty").CreateResourceFile(nullptr, true));
  EXPECT_TRUE(gbtest::FileExists(folder + "empty"));
  // A missing parent folder is not created, so the file cannot be made.
  EXPECT_FALSE(CPathName(folder + "no/such").CreateFile(nullptr, false));

  // The map sits in the data fork, where the resource-file reader finds it;
  // the 'SIZE' call works on resource forks only and changes nothing here.
  CResourceFile reader;
  // The reader finds the map in the data fork, so a successful open shows the map was written
  // where it is read.
  EXPECT_TRUE(reader.Open(resources));
  reader.Close();
  // The call fails, and the data fork keeps its 286 bytes unchanged.
  EXPECT_FALSE(resources.SetSizeResource(1024 * 1024, 512 * 1024));
  EXPECT_EQ(gbtest::ReadFile(folder + "main.rsrc").size(), 286u);
}

// The resource fork of `path` holding `entries`.
void WriteResourceFork(const std::string& path, const std::vector<plat::ResourceEntry>& entries) {
  // Each entry is added to a map and the serialized image becomes the whole resource fork; any
  // failure stops the calling test's helper step.
  plat::ResourceMap map;
  for (const plat::ResourceEntry& entry : entries) ASSERT_TRUE(map.Set(entry));
  std::vector<u8> image;
  ASSERT_TRUE(map.Serialize(image));
  ASSERT_EQ(plat::WriteForkImage(path, plat::ForkKind::resource, image), noErr);
}

std::vector<u8> ResourceForkImage(const std::string& path) {
  std::vector<u8> image;
  // A missing fork is reported as an error through EXPECT, so tests that compare images also catch
  // unreadable forks.
  EXPECT_EQ(plat::ReadForkImage(path, plat::ForkKind::resource, image), noErr) << path;
  return image;
}

// Takes the data by value and moves it into the entry, so callers can pass braced byte lists.
plat::ResourceEntry Resource(ResType type, ResID id, std::vector<u8> data) {
  plat::ResourceEntry entry;
  entry.type = type;
  entry.id = id;
  entry.data = std::move(data);
  return entry;
}

TEST(FileOperations, SizeResourceIsRewrittenInTheResourceFork) {
  std::string folder = gbtest::MakeTempFolder("size");
  const std::string app = folder + "Saver";
  ASSERT_TRUE(gbtest::WriteFile(app, "engine"));
  // Only the SIZE resource with id -1 is meant to change; the id 0 SIZE and the vers resource show
  // that neighbours stay untouched.
  WriteResourceFork(app, {Resource(FourCC("SIZE"), -1, {0x58, 0x80, 1, 2, 3, 4, 5, 6, 7, 8, 0xAA, 0xBB}),
                          Resource(FourCC("SIZE"), 0, {9, 9, 9, 9, 9, 9, 9, 9, 9, 9}),
                          Resource(FourCC("vers"), 1, {1, 2, 3})});
  // 0x00100000 is written big-endian as 00 10 00 00 at bytes 2 to 5, and 0x00080000 as 00 08 00 00
  // at bytes 6 to 9, between the two flag bytes and the trailing AA BB.
  ASSERT_TRUE(CPathName(app).SetSizeResource(0x00100000, 0x00080000));

  plat::ResourceMap map;
  ASSERT_TRUE(map.Parse(ResourceForkImage(app)));
  ASSERT_EQ(map.Entries().size(), 3u);
  // Flags and trailing bytes stay; both sizes are big-endian.
  EXPECT_EQ(map.Find(FourCC("SIZE"), -1)->data,
            std::vector<u8>({0x58, 0x80, 0, 0x10, 0, 0, 0, 8, 0, 0, 0xAA, 0xBB}));
  EXPECT_EQ(map.Find(FourCC("SIZE"), 0)->data, std::vector<u8>(10, 9));
  EXPECT_EQ(map.Find(FourCC("vers"), 1)->data, std::vector<u8>({1, 2, 3}));
  // The data fork is untouched by the resource rewrite.
  EXPECT_EQ(gbtest::ReadTextFile(app), "engine");
  // No resource file may be left open once the call returns.
  EXPECT_EQ(plat::OpenResourceFileCount(), 0u);

  // Files that cannot take the sizes keep their forks as they were.
  struct Case {
    const char* name;
    // An empty list means the file gets no resource fork at all.
    std::vector<plat::ResourceEntry> resources;  // none: no resource fork
    bool locked;
  } cases[] = {
      {"no fork", {}, false},
      {"other ids", {Resource(FourCC("SIZE"), 0, std::vector<u8>(10, 1))}, false},
      {"short", {Resource(FourCC("SIZE"), -1, {0, 0, 0, 1, 0, 0, 0, 2, 0})}, false},
      {"locked", {Resource(FourCC("SIZE"), -1, std::vector<u8>(10, 1))}, true},
  };
  for (const Case& c : cases) {
    const std::string path = folder + c.name;
    ASSERT_TRUE(gbtest::WriteFile(path, "data"));
    if (!c.resources.empty()) WriteResourceFork(path, c.resources);
    // The image taken before is compared afterwards, so any partial write to the fork would show.
    const std::vector<u8> before = ResourceForkImage(path);
    if (c.locked) {
      // The lock is lifted again after the check so the folder can be cleaned up.
      ASSERT_EQ(plat::SetLocked(path, true), noErr);
    }
    EXPECT_FALSE(CPathName(path).SetSizeResource(100, 50)) << c.name;
    EXPECT_EQ(ResourceForkImage(path), before) << c.name;
    EXPECT_EQ(gbtest::ReadTextFile(path), "data") << c.name;
    if (c.locked) {
      ASSERT_EQ(plat::SetLocked(path, false), noErr);
    }
  }
  // A missing file is reported as failure and is not created as a side effect.
  EXPECT_FALSE(CPathName(folder + "missing").SetSizeResource(100, 50));
  EXPECT_FALSE(gbtest::FileExists(folder + "missing"));
  // The free function refuses a null path.
  EXPECT_FALSE(SetSizeResource(nullptr, 100, 50));
  EXPECT_EQ(plat::OpenResourceFileCount(), 0u);
}

TEST(FileOperations, AliasFilesAreRelativeLinksWithTheAliasFlag) {
  std::string folder = gbtest::MakeTempFolder("alias");
  gbtest::MakeTempFolder("alias/apps/Tool.app");
  gbtest::MakeTempFolder("alias/desk");
  ASSERT_TRUE(gbtest::WriteFile(folder + "apps/tool", "program"));
  // The bundle flag on the original lets the test check later that aliases do not copy the item's
  // flags.
  SetFinder(folder + "apps/tool", FourCC("APPL"), FourCC("TOOL"), kFinderHasBundle);
  ASSERT_TRUE(gbtest::WriteFile(folder + "apps/notes.txt", "text"));
  SetFinder(folder + "apps/notes.txt", FourCC("TEXT"), FourCC("ttxt"));
  ASSERT_TRUE(gbtest::WriteFile(folder + "desk/old", "an old file"));

  struct Case {
    std::string item, alias;
    OSType type, creator;
    // The expected readlink text, always relative to the alias's own folder.
    std::string linkText;
  } cases[] = {
      {folder + "apps/tool", folder + "desk/tool alias", FourCC("adrp"), FourCC("TOOL"), "../apps/tool"},
      {folder + "apps/notes.txt", folder + "desk/old", FourCC("TEXT"), FourCC("ttxt"), "../apps/notes.txt"},
      {folder + "apps/Tool.app/", folder + "desk/app", FourCC("????"), FourCC("????"), "../apps/Tool.app"},
      {folder + "apps/notes.txt", folder + "apps/same", FourCC("TEXT"), FourCC("ttxt"), "notes.txt"},
      {folder + "apps/tool", folder + "desk/tool alias", FourCC("adrp"), FourCC("TOOL"), "../apps/tool"},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(CPathName(c.item).CreateAliasFile(CPathName(c.alias))) << c.alias;
    ASSERT_TRUE(IsLink(c.alias));
    EXPECT_EQ(LinkText(c.alias), c.linkText);
    // Both sides are resolved, so the relative link must actually lead to the item.
    EXPECT_EQ(Canonical(c.alias), Canonical(c.item));
    plat::FinderInfoBytes info = FinderOf(c.alias);
    EXPECT_EQ(info.FileType(), c.type) << c.alias;
    EXPECT_EQ(info.FileCreator(), c.creator) << c.alias;
    // Only the alias flag is set; flags such as the item's bundle flag are not carried over.
    EXPECT_EQ(info.FileFlags(), plat::kIsAliasFlag) << c.alias;
  }
  // The items themselves are left as they were.
  EXPECT_EQ(FinderOf(folder + "apps/tool").FileType(), FourCC("APPL"));
  EXPECT_EQ(FinderOf(folder + "apps/tool").FileFlags(), kFinderHasBundle);
  EXPECT_EQ(gbtest::ReadTextFile(folder + "apps/tool"), "program");

  // Never onto the item itself, a folder or anything else that is there.
  gbtest::MakeTempFolder("alias/desk/folder");
  ASSERT_EQ(mkfifo((folder + "desk/fifo").c_str(), 0600), 0);
  // The item itself, a folder and a FIFO are refused as alias paths.
  for (const std::string& alias : {folder + "apps/tool", folder + "desk/folder", folder + "desk/fifo"})
    EXPECT_FALSE(CPathName(folder + "apps/tool").CreateAliasFile(CPathName(alias))) << alias;
  EXPECT_EQ(gbtest::ReadTextFile(folder + "apps/tool"), "program");
  EXPECT_FALSE(IsLink(folder + "desk/folder"));
  // A missing item, and an alias in a missing folder, both fail without making anything.
  EXPECT_FALSE(CPathName(folder + "missing").CreateAliasFile(CPathName(folder + "desk/m")));
  EXPECT_FALSE(CPathName(folder + "apps/tool").CreateAliasFile(CPathName(folder + "no/such")));
  EXPECT_FALSE(gbtest::FileExists(folder + "desk/m"));
}

TEST(FileOperations, DeletingKeepsWhatItMayNotTouch) {
  std::string folder = gbtest::MakeTempFolder("delete");
  std::string outside = gbtest::MakeTempFolder("delete_outside");
  ASSERT_TRUE(gbtest::WriteFile(outside + "keep", "k"));
  ASSERT_TRUE(gbtest::WriteFile(folder + "file", "x"));
  ASSERT_TRUE(gbtest::WriteFile(folder + "locked", "x"));
  ASSERT_EQ(plat::SetLocked(folder + "locked", true), noErr);
  gbtest::MakeTempFolder("delete/empty");
  gbtest::MakeTempFolder("delete/full/sub");
  // The link leads outside the test folder, so deleting it must not reach the file kept there.
  ASSERT_EQ(symlink(outside.c_str(), (folder + "link").c_str()), 0);

  struct Case {
    std::string path;
    bool unlinkFolder;
    bool deleted;
    // Checked only when the deletion is reported as failed.
    OSErr error;
  } cases[] = {
      {folder + "file", false, true, noErr},
      {folder + "file", false, true, noErr},  // a missing item counts as deleted
      {folder + "no/such/thing", false, true, noErr},
      {folder + "locked", false, false, fLckdErr},
      {folder + "empty/", false, true, noErr},
      {folder + "full", false, false, fBsyErr},
      {folder + "full", true, false, notAFileErr},  // unlink(2) refuses folders too
      {folder + "link/", false, true, noErr},       // the link, not the folder it leads to
  };
  for (const Case& c : cases) {
    // Reset before each case so a stale error from an earlier case cannot satisfy the check.
    SetLastPathError(noErr);
    EXPECT_EQ(CPathName(c.path).Delete(c.unlinkFolder), c.deleted) << c.path;
    if (!c.deleted) {
      EXPECT_EQ(GetLastPathError(), c.error) << c.path;
    }
  }
  EXPECT_TRUE(gbtest::FileExists(folder + "locked"));
  EXPECT_TRUE(gbtest::FileExists(folder + "full/sub"));
  EXPECT_FALSE(gbtest::FileExists(folder + "empty"));
  EXPECT_EQ(gbtest::ReadTextFile(outside + "keep"), "k");

  // Recursive deletion takes a tree with locked items, never what a link reaches.
  ASSERT_TRUE(gbtest::WriteFile(folder + "full/sub/locked", "x"));
  ASSERT_EQ(plat::SetLocked(folder + "full/sub/locked", true), noErr);
  // Locking the subfolder as well makes the tree hold a locked folder as well as a locked file.
  ASSERT_EQ(plat::SetLocked(folder + "full/sub", true), noErr);
  ASSERT_EQ(symlink(outside.c_str(), (folder + "full/out").c_str()), 0);
  // False refuses locked items, so the tree stays.
  EXPECT_FALSE(CPathName(folder + "full").DeleteRecursive(false));
  EXPECT_TRUE(gbtest::FileExists(folder + "full/sub/locked"));
  // True deletes the whole tree, locked items included, and removes the link inside it without
  // following it.
  EXPECT_TRUE(CPathName(folder + "full").DeleteRecursive(true));
  EXPECT_FALSE(gbtest::FileExists(folder + "full"));
  // Unlike Delete, a recursive deletion of a missing item is reported as failure.
  EXPECT_FALSE(CPathName(folder + "full").DeleteRecursive(true));
  EXPECT_EQ(gbtest::ReadTextFile(outside + "keep"), "k");
}

TEST(FileOperations, TreeDeletionOnReferences) {
  std::string folder = gbtest::MakeTempFolder("tree");
  gbtest::MakeTempFolder("tree/a/b/c");
  for (const char* name : {"a/one", "a/b/two", "a/b/c/three"}) {
    ASSERT_TRUE(gbtest::WriteFile(folder + name, name));
    ASSERT_EQ(plat::SetLocked(folder + name, true), noErr);
  }
  ASSERT_EQ(plat::SetLocked(folder + "a/b", true), noErr);
  // Every folder and file in the tree is locked, so the deletion must unlock as it goes.
  ASSERT_EQ(plat::SetLocked(folder + "a", true), noErr);
  FSRef file, tree;
  ASSERT_EQ(plat::MakeFsRef(folder + "a/one", &file), noErr);
  ASSERT_EQ(plat::MakeFsRef(folder + "a", &tree), noErr);

  // A reference to a file is refused by the tree deletion with dirNFErr, and the file survives.
  EXPECT_EQ(DeleteFolderTree(&file), dirNFErr);
  EXPECT_EQ(gbtest::ReadTextFile(folder + "a/one"), "a/one");
  EXPECT_EQ(DeleteObjectUnlocked(nullptr), paramErr);
  EXPECT_EQ(DeleteFolderTree(&tree), noErr);
  EXPECT_FALSE(gbtest::FileExists(folder + "a"));
  // The reference still holds its place but the tree is gone, so the second call gives fnfErr.
  EXPECT_EQ(DeleteFolderTree(&tree), fnfErr);

  // A single locked file, and a reference that no longer names its item.
  ASSERT_TRUE(gbtest::WriteFile(folder + "single", "s"));
  ASSERT_EQ(plat::SetLocked(folder + "single", true), noErr);
  ASSERT_EQ(plat::MakeFsRef(folder + "single", &file), noErr);
  // Held open, the deleted file keeps its inode, so that the new file of its
  // name cannot reuse it (ext4 hands freed inodes out again at once).
  const int held = open((folder + "single").c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(held, 0);
  // The single locked file is deleted through its reference despite the lock.
  EXPECT_EQ(DeleteObjectUnlocked(&file), noErr);
  EXPECT_FALSE(gbtest::FileExists(folder + "single"));
  ASSERT_TRUE(gbtest::WriteFile(folder + "single", "another"));
  close(held);
  // The reference resolves only to its original item, so the new file of the same name is reported
  // missing and is left with its content.
  EXPECT_EQ(DeleteObjectUnlocked(&file), fnfErr);
  EXPECT_EQ(gbtest::ReadTextFile(folder + "single"), "another");
}

TEST(FileOperations, RenamesReplaceOnlyWhatMayGo) {
  std::string folder = gbtest::MakeTempFolder("rename");
  struct Case {
    const char* what;
    // The kind of item placed at "b" before the rename.
    std::string existing;  // "" none, "file", "empty", "full", "locked"
    const char* newName;
    OSErr error;
  } cases[] = {
      {"plain", "", "b", noErr},
      {"over a file", "file", "b", noErr},
      {"over an empty folder", "empty", "b", noErr},
      {"over a folder with contents", "full", "b", fBsyErr},
      {"over a locked file", "locked", "b", fLckdErr},
      {"to its own name", "", "a", noErr},
      {"to a path", "", "../b", bdNamErr},
      {"to nothing", "", "", bdNamErr},
  };
  for (const Case& c : cases) {
    std::string dir = gbtest::MakeTempFolder(std::string("rename/") + c.what);
    ASSERT_TRUE(gbtest::WriteFile(dir + "a", "source"));
    SInt16 fork = 0;
    // A four-byte resource fork is written so the test can check that the fork travels with the
    // renamed file.
    ASSERT_EQ(plat::OpenFork(dir + "a", plat::ForkKind::resource, fsWrPerm, &fork), noErr);
    ASSERT_EQ(plat::WriteFork(fork, 4, "rsrc", nullptr), noErr);
    ASSERT_EQ(plat::CloseFork(fork), noErr);
    if (c.existing == "file" || c.existing == "locked") {
      ASSERT_TRUE(gbtest::WriteFile(dir + "b", "existing"));
    }
    if (c.existing == "locked") {
      ASSERT_EQ(plat::SetLocked(dir + "b", true), noErr);
    }
    if (c.existing == "empty") gbtest::MakeTempFolder(std::string("rename/") + c.what + "/b");
    if (c.existing == "full") {
      gbtest::MakeTempFolder(std::string("rename/") + c.what + "/b");
      ASSERT_TRUE(gbtest::WriteFile(dir + "b/inside", "existing"));
    }

    CPathName path(dir + "a");
    // Starts as a value no call would return, so the test proves Rename stores the error on
    // success as well.
    OSErr error = 1;
    EXPECT_EQ(path.Rename(c.newName, &error), c.error == noErr) << c.what;
    EXPECT_EQ(error, c.error) << c.what;
    // On failure the file keeps the name "a", and the CPathName keeps its old path.
    std::string name = c.error == noErr ? c.newName : "a";
    EXPECT_EQ(path.GetString(), dir + name) << c.what;
    EXPECT_EQ(gbtest::ReadTextFile(dir + name), "source") << c.what;
    std::string sidecar = dir + "._";
    sidecar += name;
    // The "._" sidecar must exist under the name the file ended up with, so it was moved or left
    // in step with the file.
    EXPECT_EQ(gbtest::ReadTextFile(sidecar).size(), 42u) << c.what;  // the sidecar went along
    if (c.existing == "full") {
      // A refused replacement leaves the folder with contents, and the locked file, with their
      // content.
      EXPECT_EQ(gbtest::ReadTextFile(dir + "b/inside"), "existing");
    }
    if (c.existing == "locked") {
      EXPECT_EQ(gbtest::ReadTextFile(dir + "b"), "existing");
    }
    // Neither of these names may be left in the case's folder after the rename, whatever its
    // outcome.
    for (const char* aside : {".DeleteMe", ".DeleteMe__"}) EXPECT_FALSE(gbtest::FileExists(dir + aside)) << c.what;
  }

  // A missing item renames nothing, least of all its folder.
  std::string dir = gbtest::MakeTempFolder("rename_missing");
  CPathName missing(dir + "gone");
  OSErr error = noErr;
  // The missing item gives fnfErr, and its folder is neither renamed nor removed.
  EXPECT_FALSE(missing.Rename("other", &error));
  EXPECT_EQ(error, fnfErr);
  EXPECT_TRUE(gbtest::FileExists(dir));
  EXPECT_FALSE(gbtest::FileExists(dir + "other"));
}

TEST(FileOperations, MovesGoIntoExistingFoldersOnly) {
  std::string folder = gbtest::MakeTempFolder("move");
  gbtest::MakeTempFolder("move/to");
  ASSERT_TRUE(gbtest::WriteFile(folder + "to/beside", "x"));
  ASSERT_TRUE(gbtest::WriteFile(folder + "item", "item"));
  // A relative link in the test folder that leads to the "to" folder.
  ASSERT_EQ(symlink("to", (folder + "link to folder").c_str()), 0);

  CPathName item(folder + "item");
  // A value no call returns, so the success case proves MoveTo writes noErr.
  OSErr error = 1;
  ASSERT_TRUE(item.MoveTo(CPathName(folder + "to"), &error));
  EXPECT_EQ(error, noErr);
  EXPECT_EQ(item.GetString(), folder + "to/item");
  // Beside an existing file: into the folder holding it.
  ASSERT_TRUE(CPathName(folder + "to/item").MoveTo(CPathName(folder + "to/beside")));
  EXPECT_TRUE(gbtest::FileExists(folder + "to/item"));

  struct Case {
    std::string item, destination;
    OSErr error;
  } cases[] = {
      {folder + "to/item", folder + "nowhere", errFSNotAFolder},
      {folder + "to/item", folder + "nowhere/", errFSNotAFolder},
      {folder + "to/item", folder + "no/such/place", errFSNotAFolder},
      {folder + "to/gone", folder, fnfErr},  // the missing item's folder stays where it is
      {folder + "to/item", folder + "to", noErr},  // already there
  };
  for (const Case& c : cases) {
    CPathName path(c.item);
    EXPECT_EQ(path.MoveTo(CPathName(c.destination), &error), c.error == noErr) << c.destination;
    EXPECT_EQ(error, c.error) << c.destination;
    // A successful move updates the receiving path; a failed one leaves it as it was.
    EXPECT_EQ(path.GetString(), c.error == noErr ? folder + "to/item" : c.item);
  }
  EXPECT_TRUE(gbtest::FileExists(folder + "to/item"));
  EXPECT_TRUE(gbtest::FileExists(folder + "to/beside"));

  // Through a link to a folder, and refused where the name is taken.
  CPathName back(folder + "to/item");
  // Moves the item back to the top folder, so the next move can go through the link.
  ASSERT_TRUE(back.MoveTo(CPathName(folder)));
  // The trailing slash makes the link stand for the folder it reaches, so the item lands in "to".
  ASSERT_TRUE(back.MoveTo(CPathName(folder + "link to folder/")));
  EXPECT_TRUE(gbtest::FileExists(folder + "to/item"));
  ASSERT_TRUE(gbtest::WriteFile(folder + "item", "other"));
  // A file already holding the name in the destination refuses the move with dupFNErr, and both
  // files keep their content.
  EXPECT_FALSE(CPathName(folder + "to/item").MoveTo(CPathName(folder), &error));
  EXPECT_EQ(error, dupFNErr);
  EXPECT_EQ(gbtest::ReadTextFile(folder + "item"), "other");
  EXPECT_EQ(gbtest::ReadTextFile(folder + "to/item"), "item");
}

TEST(FileOperations, OpeningAndLaunchingGoThroughTheLauncher) {
  std::string folder = gbtest::MakeTempFolder("launch");
  // The name contains shell characters; the expected vectors below show it is handed on as one
  // whole argument.
  ASSERT_TRUE(gbtest::WriteFile(folder + "movie; rm -rf ~.swf", "m"));
  gbtest::MakeTempFolder("launch/Viewer.app/Contents/MacOS");
  ASSERT_TRUE(gbtest::WriteFile(folder + "Viewer.app/Contents/MacOS/Viewer", "#!/bin/sh\n"));
  ASSERT_EQ(chmod((folder + "Viewer.app/Contents/MacOS/Viewer").c_str(), 0755), 0);
  std::string document = folder + "movie; rm -rf ~.swf";
  std::string program = folder + "Viewer.app/Contents/MacOS/Viewer";

  // Installed before any call, so every launch below goes to the recorder instead of starting a
  // program.
  LaunchRecorder recorder;
  // The bundle path with a trailing slash stands for the application, whose program is found under
  // Contents/MacOS.
  CPathName movie(document), viewer(folder + "Viewer.app/");
  EXPECT_TRUE(movie.OpenInFinder());
  EXPECT_TRUE(movie.OpenWithApplication(viewer));
  ProcessSerialNumber process{1, 2};
  EXPECT_TRUE(viewer.LaunchApplication(&process));
  // The hook returns no process, so the low word of the serial number is cleared to zero from its
  // starting value 2.
  EXPECT_EQ(process.lowLongOfPSN, 0u);  // the hook started no process
  // The document is not an application, so it is opened as OpenInFinder would, which adds the
  // fourth recorded vector.
  EXPECT_TRUE(movie.LaunchOrOpen(&process));  // a document is opened instead

  // These calls fail before reaching the launcher, so they record nothing.
  EXPECT_FALSE(movie.LaunchApplication(&process));
  EXPECT_FALSE(movie.OpenWithApplication(movie));
  EXPECT_FALSE(CPathName(folder + "missing").OpenInFinder());
  EXPECT_FALSE(CPathName(folder + "missing").LaunchOrOpen(&process));
  EXPECT_FALSE(CPathName(folder + "missing").OpenWithApplication(viewer));

  // One vector per successful call, in order: open, open with the viewer, launch, and the
  // launch-or-open that opened.
  std::vector<std::vector<std::string>> expected = {
      {"xdg-open", document},
      {program, document},
      {program},
      {"xdg-open", document},
  };
  EXPECT_EQ(recorder.launched, expected);
}

TEST(FileOperations, ApplicationsAreQuitOnlyByTheirOwnItem) {
  std::string bundle = gbtest::MakeTempFolder("Sleeper.app");
  std::string program = gbtest::MakeTempFolder("Sleeper.app/Contents/MacOS") + "Sleeper";
  // A copy of the system sleep program serves as a real application; the test is skipped where
  // none exists.
  std::vector<uint8_t> bytes = gbtest::ReadFile("/bin/sleep");
  if (bytes.empty()) bytes = gbtest::ReadFile("/usr/bin/sleep");
  if (bytes.empty()) GTEST_SKIP() << "no sleep program to copy";
  ASSERT_TRUE(gbtest::WriteFile(program, bytes));
  ASSERT_EQ(chmod(program.c_str(), 0755), 0);
  std::string other = gbtest::MakeTempFolder("Other.app");

  // Started for real (with an argument, so that it waits), then asked to
  // quit through items that are not its own and through its bundle.
  pid_t pid = 0;
  // With the argument the program waits thirty seconds, long enough to be asked to quit.
  ASSERT_TRUE(plat::Launch({program, "30"}, &pid));
  // The pid goes in the low word with a zero high word; a serial number with a high word of 1 is
  // refused below.
  ProcessSerialNumber process{0, u32(pid)};
  EXPECT_FALSE(CPathName(other).QuitApplicationProcess(&process));
  EXPECT_FALSE(CPathName(program + "x").QuitApplicationProcess(&process));
  ProcessSerialNumber high{1, u32(pid)};
  EXPECT_FALSE(CPathName(bundle).QuitApplicationProcess(&high));
  EXPECT_FALSE(CPathName(bundle).QuitApplicationProcess(nullptr));
  // Signal 0 only checks that the process still exists after the refused requests.
  EXPECT_TRUE(kill(pid, 0) == 0);
  EXPECT_TRUE(CPathName(bundle).QuitApplicationProcess(&process));
  bool gone = false;
  // Polls for up to five seconds, 500 times 10 milliseconds, for the process to end.
  for (int i = 0; i < 500 && !gone; ++i) {
    gone = kill(pid, 0) != 0;
    if (!gone) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_TRUE(gone);

  // LaunchApplication hands back the new process (which, without an
  // argument, ends by itself).
  ProcessSerialNumber launched;
  // No hook is set here, so the launch is real and must hand back a non-zero low word.
  ASSERT_TRUE(CPathName(bundle).LaunchApplication(&launched));
  EXPECT_NE(launched.lowLongOfPSN, 0u);
}

TEST(FileOperations, DataForksOpenForReadingOnly) {
  std::string folder = gbtest::MakeTempFolder("read_fork");
  ASSERT_TRUE(gbtest::WriteFile(folder + "data", "abc"));
  s16 fork = 0;
  ASSERT_TRUE(CPathName(folder + "data").OpenDataForkForReading(&fork));
  char buffer[4] = {};
  UInt64 got = 0;
  // The three bytes of the file arrive through the opened fork.
  EXPECT_EQ(plat::ReadFork(fork, 3, buffer, &got), noErr);
  EXPECT_EQ(std::string(buffer, got), "abc");
  // Writing through the same fork is refused, so it was opened for reading only.
  EXPECT_EQ(plat::WriteFork(fork, 1, "x", nullptr), wrPermErr);
  ASSERT_EQ(plat::CloseFork(fork), noErr);
  EXPECT_FALSE(CPathName(folder + "missing").OpenDataForkForReading(&fork));
  // A folder and a missing file cannot be opened, and a null output pointer is refused.
  EXPECT_FALSE(CPathName(folder).OpenDataForkForReading(&fork));
  EXPECT_FALSE(CPathName(folder + "data").OpenDataForkForReading(nullptr));
}

// ---------------------------------------------------------------------------
// Versions of a file, and replacing only the version seen

// Writes `text` over the file in place, and gives it back the times it had,
// as an editor may within the second it read the file on a volume that
// keeps its times to the second.
void RewriteKeepingTime(const std::string& path, const std::string& text) {
  // The inner ASSERT returns only from the lambda; KeepingTimes must still report success to pass.
  ASSERT_TRUE(gbtest::KeepingTimes(path, [&] { ASSERT_TRUE(gbtest::WriteInPlace(path, text)); }));
}

// A file is another version once any of its bytes changed, also where its
// identity, size and time all stayed: the version seen when the file was
// read (the checksum of the bytes read) or looked at tells. Its own bytes
// written again are the same version.
TEST(FileOperations, AFileIsAnotherVersionOnceAnyOfItsBytesChanged) {
  const std::string folder = gbtest::MakeTempFolder("versions");
  const std::string path = folder + "file.txt";
  const std::string original = "the first version of the file";
  const struct {
    // Each change runs after the version is seen and before it is compared.
    const char* change;
    std::function<void()> make;
    // Whether the version taken before the change must still match.
    bool same;
  } changes[] = {
      {"none", [] {}, true},
      {"its own bytes again, its time kept", [&] { RewriteKeepingTime(path, original); }, true},
      {"one byte in place, its time kept", [&] { RewriteKeepingTime(path, "the first version of the filE"); }, false},
      {"another file as long put in its place, its time kept",
       [&] {
         ASSERT_TRUE(gbtest::KeepingTimes(path, [&] {
           ASSERT_TRUE(gbtest::WriteFile(folder + "new", "the other version of the file"));
           ASSERT_EQ(std::rename((folder + "new").c_str(), path.c_str()), 0);
         }));
       },
       false},
      {"grown", [&] { ASSERT_TRUE(gbtest::WriteFile(path, original + ".")); }, false},
      {"removed", [&] { ASSERT_EQ(unlink(path.c_str()), 0); }, false},
  };
  const struct {
    const char* seen;
    // Each way of taking the stamp is paired with every change.
    std::function<CFileStamp()> take;
  } seens[] = {
      {"as read",
       [&] {
         std::string bytes;
         CFileStamp stamp;
         int error = 0;
         // The limit of 1024 bytes is more than the file holds, so the whole text comes back.
         EXPECT_TRUE(ReadFileAndStamp(CPathName(path), 1024, &bytes, &stamp, &error)) << error;
         EXPECT_EQ(bytes, original);
         return stamp;
       }},
      {"as looked at", [&] { return ReadFileVersion(CPathName(path)); }},
      // Long ago, as soon as it was written: its time cannot tell that
      // version from one written right after it, and the file's time tells
      // nothing more today.
      {"as read an hour ago, as soon as it was written",
       [&] {
         CFileStamp stamp = ReadFileVersion(CPathName(path));
         constexpr s64 kHour = 3600;
         // Both the file time and the moment the stamp was taken move back an hour; taken is
         // counted in nanoseconds, hence the factor of 1'000'000'000.
         stamp.seconds -= kHour;
         stamp.taken -= kHour * 1'000'000'000;
         // Access and modify times are both set to the shifted stamp, so the file's time matches
         // the stamp but is old.
         const struct timespec times[2] = {{stamp.seconds, stamp.nanoseconds}, {stamp.seconds, stamp.nanoseconds}};
         EXPECT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
         return stamp;
       }},
  };
  for (const auto& seen : seens) {
    for (const auto& c : changes) {
      SCOPED_TRACE(std::string(seen.seen) + ", changed: " + c.change);
      // Each pairing starts from a fresh copy of the original text.
      ASSERT_TRUE(gbtest::WriteFile(path, original));
      const CFileStamp stamp = seen.take();
      ASSERT_TRUE(stamp.exists);
      c.make();
      CFileStamp now;
      // The version found now is written to `now` whatever the answer, including whether the file
      // exists.
      EXPECT_EQ(IsSameVersion(stamp, CPathName(path), &now), c.same);
      EXPECT_EQ(now.exists, gbtest::FileExists(path));
      // The version found is one to compare with in turn.
      if (now.exists) {
        // A stamp just taken must match the unchanged file it was taken from.
        EXPECT_TRUE(IsSameVersion(now, CPathName(path), nullptr));
      }
    }
  }
  // Nothing seen and nothing there are the same.
  EXPECT_TRUE(IsSameVersion(CFileStamp(), CPathName(folder + "missing"), nullptr));
}

// The new content is put in place while the file is the version seen (or
// gone) without a question; at another version the user is asked, never
// while the folder's turn is held (another saver may take it meanwhile):
// No keeps the file and removes the new content, Yes replaces the version
// asked about, and a file that changed once more while the question was up
// is asked about again.
TEST(FileOperations, AReplacementAsksAboutAnotherVersionOutsideTheTurnAndAgainWhenItChangesOnceMore) {
  const std::string folder = gbtest::MakeTempFolder("replace-version");
  const std::string path = folder + "file.txt";
  // Whether another process could take the folder's turn at once.
  auto turnIsFree = [&] {
    const pid_t child = fork();
    if (child == 0) {
      plat::FolderTurn turn;
      // The child exits 0 only when Take returns noErr; the folder's trailing slash is cut off
      // first, and the callback exits with 2 if it is called.
      _exit(turn.Take(folder.substr(0, folder.size() - 1), [] { _exit(2); }) == noErr ? 0 : 1);
    }
    int status = -1;
    // A failed fork, a crash or any non-zero exit counts as a turn that is not free.
    return child > 0 && waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
  };
  const struct {
    const char* what;
    std::function<void()> meanwhile;     // between the version seen and the commit
    // Answers beyond this list count as No.
    std::vector<bool> answers;           // to each question in turn
    // Called after each question is counted, so 1 means during the first question.
    std::function<void(int asked)> asking;  // while a question is up
    CFileReplacement::Outcome outcome;
    const char* kept;                    // what the file holds then
  } cases[] = {
      {"the version seen", [] {}, {}, nullptr, CFileReplacement::Outcome::kReplaced, "new"},
      {"gone", [&] { ASSERT_EQ(unlink(path.c_str()), 0); }, {}, nullptr, CFileReplacement::Outcome::kReplaced, "new"},
      {"another version, kept", [&] { ASSERT_TRUE(gbtest::WriteFile(path, "theirs")); }, {false}, nullptr,
       CFileReplacement::Outcome::kKept, "theirs"},
      {"another version, replaced", [&] { ASSERT_TRUE(gbtest::WriteFile(path, "theirs")); }, {true}, nullptr,
       CFileReplacement::Outcome::kReplaced, "new"},
      {"changed again while asked, then kept", [&] { ASSERT_TRUE(gbtest::WriteFile(path, "theirs")); },
       {true, false}, [&](int asked) { if (asked == 1) RewriteKeepingTime(path, "THEIRS"); },
       CFileReplacement::Outcome::kKept, "THEIRS"},
      {"changed again while asked, then replaced", [&] { ASSERT_TRUE(gbtest::WriteFile(path, "theirs")); },
       {true, true}, [&](int asked) { if (asked == 1) RewriteKeepingTime(path, "THEIRS"); },
       CFileReplacement::Outcome::kReplaced, "new"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(gbtest::WriteFile(path, "mine"));
    // The stamp taken before the replacement begins is the version the commit is compared against.
    const CFileStamp seen = ReadFileVersion(CPathName(path));
    CFileReplacement replacement;
    ASSERT_TRUE(replacement.Begin(CPathName(path)));
    // The temporary path is converted to a host path before the new content is written into it.
    ASSERT_TRUE(gbtest::WriteFile(plat::ToHostPath(replacement.GetTemporary().GetString()), "new"));
    u32 checksum = 0;
    ASSERT_TRUE(ComputeStringCrc32("new", checksum));
    // The checksum of what was written to the temporary is handed over before the commit.
    replacement.SetWrittenChecksum(checksum);
    c.meanwhile();
    int asked = 0;
    bool freeWhileAsked = true;
    const CFileReplacement::Outcome outcome = replacement.CommitReplacing(seen, [&] {
      // Sticks at false once any question finds the turn held by this process.
      freeWhileAsked = freeWhileAsked && turnIsFree();
      // Uses the current count as the index, before incrementing it.
      const bool answer = size_t(asked) < c.answers.size() && c.answers[size_t(asked)];
      ++asked;
      if (c.asking) c.asking(asked);
      return answer;
    });
    EXPECT_EQ(outcome, c.outcome);
    // Exactly one question per answer: none for the seen or gone file, two where it changed again.
    EXPECT_EQ(asked, int(c.answers.size()));
    EXPECT_TRUE(freeWhileAsked);
    EXPECT_EQ(gbtest::ReadTextFile(path), c.kept);
    // No temporary carrying kSaveInTheMakingPrefix may remain in the folder, whether the new
    // content was kept or removed.
    for (const std::string& name : gbtest::FolderNames(folder))
      EXPECT_EQ(name.find(kSaveInTheMakingPrefix), std::string::npos) << name;
    // What was put in place is the version this save saw last.
    if (outcome == CFileReplacement::Outcome::kReplaced) {
      // The committed stamp must match the file as it now stands.
      EXPECT_TRUE(IsSameVersion(replacement.GetCommittedStamp(), CPathName(path), nullptr));
    }
  }
}

}  // namespace
