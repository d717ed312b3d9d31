// Why a build cannot write, put in place or read an item: the reason the
// messages give, and messages that name the user's output rather than an
// output in the making.
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "builders/build_folders.h"
#include "builders/build_messages.h"
#include "builders/build_status.h"
#include "builders/output_files.h"
#include "builders/staging_folder.h"
#include "foundation/path_name.h"
#include "platform/file_refs.h"
#include "platform/finder_info.h"
#include "platform/owners.h"
#include "platform/text_encoding.h"
#include "tests/builders/archive_test_support.h"
#include "tests/builders/saver_test_support.h"
#include "tests/builders/tool_builds.h"
#include "tests/support/test_support.h"

namespace {

TEST(FailureReasons, EachErrorAndWhatTheItemShowsGiveTheirReason) {
  const std::string folder = gbtest::MakeTempFolder("reasons");
  ASSERT_TRUE(gbtest::WriteFile(folder + "movie.swf", "movie"));
  ASSERT_EQ(mkfifo((folder + "pipe").c_str(), 0644), 0);
  ASSERT_EQ(mkdir((folder + "extras").c_str(), 0755), 0);
  ASSERT_TRUE(gbtest::WriteFile(folder + "Locked.scr", "locked"));
  ASSERT_EQ(plat::SetLocked(folder + "Locked.scr", true), noErr);
  // A sticky folder of another user's, and a saver of a third one in it.
  const std::string sticky = gbtest::MakeTempFolder("reasons/sticky");
  ASSERT_TRUE(gbtest::WriteFile(sticky + "S.scr", "another user's"));
  const bool otherUsers = geteuid() == 0 && chown(sticky.c_str(), 65533, 65533) == 0 &&
                          chown((sticky + "S.scr").c_str(), 65534, 65534) == 0;
  ASSERT_EQ(chmod(sticky.c_str(), 01777), 0);
  // A file of the user's where the sidecar of "Taken.scr" would go.
  ASSERT_TRUE(gbtest::WriteFile(folder + "._Taken.scr", "the user's notes"));
  const struct {
    const char* what;
    OSErr error;
    std::string path;
    bool source;
    std::string reason;
  } cases[] = {
      {"a source that is missing", noErr, folder + "gone.swf", true, "it cannot be found"},
      {"a source that is a folder", noErr, folder + "extras", true, "it is a folder"},
      {"a source that is a pipe", noErr, folder + "pipe", true, "it is a special file, not a regular file"},
      {"a source that can be read", noErr, folder + "movie.swf", true, ""},
      {"a source that changed each time it was read", fileChangedErr, folder + "movie.swf", true,
       "it changed while it was being packed"},
      {"a full disk", dskFulErr, folder + "S.saver", false, "the disk is full"},
      {"a read-only volume", wPrErr, folder + "S.saver", false, "the volume is read-only"},
      {"a locked output", fLckdErr, folder + "S.scr", false, "it is locked"},
      {"an output found locked", noErr, folder + "Locked.scr", false, "it is locked"},
      {"a refusal", permErr, folder + "S.scr", false, "permission denied"},
      {"no free inodes", dirFulErr, folder + "S.saver", false, "the volume has no room for more files (it has no free inodes)"},
      {"a file too large for the volume", fileTooBigErr, folder + "S.scr", false,
       "the file is larger than the volume holds"},
      {"a name too long for the volume", errFSNameTooLong, folder + "S.scr", false,
       "the name is too long for the volume"},
      {"a name the volume refuses", nameRefusedErr, folder + "S?.scr", false, "the volume does not accept the name"},
      {"a volume without links", linksUnsupportedErr, folder + "S.saver", false,
       "the volume does not support symbolic links"},
      {"a sidecar's place taken", dupFNErr, folder + "Taken.scr", false,
       "the file \"._Taken.scr\" beside it, where its resource fork and Finder information go, is another file"},
      {"a name taken, its sidecar's place free", dupFNErr, folder + "S.scr", false, ""},
      {"a write that fails for no reason to tell", ioErr, folder + "S.scr", false, ""},
  };
  for (const auto& c : cases)
    EXPECT_EQ(FailureReason(c.error, c.path, c.source), c.reason) << c.what;
  if (otherUsers) {
    EXPECT_EQ(FailureReason(permErr, sticky + "S.scr", false),
              "permission denied (the folder is sticky and S.scr belongs to another user)");
  }
  ASSERT_EQ(plat::SetLocked(folder + "Locked.scr", false), noErr);
}

// The messages of a failure give the reason, in both forms.
TEST(FailureReasons, TheMessagesOfAFailureGiveTheReason) {
  const std::string folder = gbtest::MakeTempFolder("reason-messages");
  ASSERT_EQ(mkdir((folder + "Notes").c_str(), 0755), 0);
  ASSERT_EQ(mkfifo((folder + "pipe").c_str(), 0644), 0);
  const std::string notes = folder + "Notes", pipe = folder + "pipe";
  EXPECT_EQ(FormatBuildMessage(kCannotCopyMessage, notes),
            "\"" + notes + "\" cannot be copied into the screen saver: it is a folder.");
  EXPECT_EQ(FormatHostBuildMessage(kCannotCopyIntoMessage, pipe, "Aquarium.saver"),
            "\"" + pipe + "\" cannot be copied into \"Aquarium.saver\": it is a special file, not a regular file.");
  EXPECT_EQ(FormatBuildMessage(kCannotReadMessage, folder + "gone"),
            "The file \"" + folder + "gone\" cannot be read: it cannot be found.");
  // Without a reason to tell, the message stands as it was.
  ASSERT_TRUE(gbtest::WriteFile(folder + "movie.swf", "movie"));
  EXPECT_EQ(FormatBuildMessage(kCannotCopyMessage, folder + "movie.swf"),
            "\"" + folder + "movie.swf\" cannot be copied into the screen saver.");
  // The error of the step that failed, also when the item that failed to
  // be copied is a folder, which copies well where there is room.
  NoteFailureError(dskFulErr);
  EXPECT_EQ(FormatBuildMessage(kCannotWriteMessage, folder + "Aquarium.scr"),
            "\"" + folder + "Aquarium.scr\" cannot be written: the disk is full.");
  EXPECT_EQ(FormatHostBuildMessage(kCannotCopyIntoMessage, notes, "Aquarium.saver"),
            "\"" + notes + "\" cannot be copied into \"Aquarium.saver\": the disk is full.");
  // A file past the process's file-size limit, which the message gives.
  {
    gbtest::FullDisk limited(4096);
    ASSERT_TRUE(limited.IsSet());
    NoteFailureError(plat::ErrnoToOSErr(EFBIG));
    EXPECT_EQ(FormatBuildMessage(kCannotWriteMessage, folder + "Aquarium.scr"),
              "\"" + folder + "Aquarium.scr\" cannot be written: the file would pass the file-size limit of 4096 bytes.");
  }
  NoteFailureError(noErr);
  EXPECT_EQ(FormatBuildMessage(kCannotWriteMessage, folder + "Aquarium.scr"),
            "\"" + folder + "Aquarium.scr\" cannot be written.");
  // A source that changed each time it was read reads well afterwards:
  // only the error tells, whether the step noted it or the copy kept it.
  NoteFailureError(fileChangedErr);
  EXPECT_EQ(FormatHostBuildMessage(kCannotCopyIntoMessage, folder + "movie.swf", "Aquarium.scr"),
            "\"" + folder + "movie.swf\" cannot be copied into \"Aquarium.scr\": it changed while it was being packed.");
  NoteFailureError(noErr);
  SetLastPathError(fileChangedErr);
  EXPECT_EQ(FormatBuildMessage(kCannotCopyMessage, folder + "movie.swf"),
            "\"" + folder + "movie.swf\" cannot be copied into the screen saver: it changed while it was being packed.");
  NoteFailureError(noErr);
}

// What is inside an output in the making is named inside its output, while
// the build that makes it lives and after it has put it in place.
TEST(FailureReasons, MessagesNameTheOutputNeverTheItemInTheMaking) {
  const std::string folder = gbtest::MakeTempFolder("reason-pending");
  const CPathName output(folder + "S.saver");
  std::string inside;
  {
    CPendingOutput pending;
    ASSERT_TRUE(pending.BeginFolder(output));
    const std::string hidden = pending.GetPath().GetAbsolutePath(0);
    ASSERT_NE(hidden.find(".glimmerbox-"), std::string::npos);
    EXPECT_EQ(ShownPath(CPathName(hidden + "Contents/Info.plist")), folder + "S.saver/Contents/Info.plist");
    EXPECT_EQ(ShownPath(pending.GetPath()).rfind(folder + "S.saver", 0), 0u);
    ASSERT_TRUE(pending.Commit());
    EXPECT_EQ(ShownPath(CPathName(hidden + "Contents")), folder + "S.saver/Contents");
    inside = hidden + "Contents";
  }
  // Once the build has let it go, a path is shown as it is.
  EXPECT_EQ(ShownPath(CPathName(inside)), inside);
}

// Builds that fail say why.
class ReasonedBuild : public savertest::SaverProjectTest {};

// A build onto a full volume says so, and names the output as the user
// knows it, never the hidden item it was making.
TEST_F(ReasonedBuild, ABuildOntoAFullVolumeSaysTheDiskIsFullAndNamesTheOutput) {
  const std::string volume = gbtest::MakeTempFolder("full-volume");
  const gbtest::TmpfsVolume mounted(volume, "size=256k");
  if (!mounted.IsMounted()) GTEST_SKIP() << "no small volume can be mounted here";
  const std::string noise = buildtest::Noise(600000, 1);
  AddExtra(AddFile("noise.bin", noise));
  // The Mac saver fails copying the file into the bundle, and names it;
  // the Windows saver fails writing itself.
  const struct {
    const char* what;
    bool mac, win;
    std::string named;
  } cases[] = {{"the Mac saver", true, false, projectFolder + "noise.bin"},
               {"the Windows saver", false, true, volume + "Aquarium.scr"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    list.SetOutputFolder(CPathName(volume));
    SelectOutputs(c.mac, c.win);
    EXPECT_FALSE(Build());
    const std::string status = LastStatus();
    EXPECT_NE(status.find("the disk is full"), std::string::npos) << status;
    EXPECT_NE(status.find("\"" + c.named + "\""), std::string::npos) << status;
    EXPECT_EQ(status.find(".glimmerbox-"), std::string::npos) << status;
  }
}

// A file the user gives that cannot be read is refused with the reason.
TEST_F(ReasonedBuild, AFileGivenThatCannotBeReadIsRefusedWithTheReason) {
  const std::string pipe = projectFolder + "notes.txt";
  ASSERT_EQ(mkfifo(pipe.c_str(), 0644), 0);
  AddExtra(pipe);
  for (const bool mac : {true, false}) {
    SCOPED_TRACE(mac ? "the Mac saver" : "the Windows saver");
    SelectOutputs(mac, !mac);
    EXPECT_FALSE(Build());
    const std::string status = LastStatus();
    EXPECT_NE(status.find("\"" + pipe + "\""), std::string::npos) << status;
    EXPECT_NE(status.find("it is a special file, not a regular file"), std::string::npos) << status;
  }
}

// A build whose turn at the output folder cannot be had (a folder sits
// where the turn's file goes) fails, names the output folder with the
// reason, and writes nothing there: it never builds without its turn.
class TurnlessBuild : public savertest::AllOutputsTest {};

TEST_F(TurnlessBuild, ABuildWhoseTurnCannotBeHadSaysWhyAndWritesNothing) {
  ASSERT_EQ(mkdir((outputFolder + plat::kTurnFileName).c_str(), 0755), 0);
  const struct {
    const char* what;
    std::function<bool()> build;
  } builds[] = {
      {"every output of the current build", [this] { return BuildCurrent(true, true, true, true); }},
      {"a first-generation saver", [this] { return BuildFirstGeneration(FirstGeneration::kSaver); }},
      {"a first-generation Windows saver", [this] { return BuildFirstGeneration(FirstGeneration::kWindowsSaver); }},
      {"a first-generation installer", [this] { return BuildFirstGeneration(FirstGeneration::kInstaller); }},
  };
  for (const auto& b : builds) {
    SCOPED_TRACE(b.what);
    EXPECT_FALSE(b.build());
    EXPECT_EQ(LastLog(), "The build cannot take its turn at \"" + outputFolder +
                             "\" (builds that write there take turns): it is a folder.");
    EXPECT_EQ(savertest::FolderEntries(outputFolder), std::vector<std::string>{std::string(plat::kTurnFileName) + "/"});
  }
}

}  // namespace

namespace {

// The volumes a build tool meets in the test below.
enum class Volume {
  kFull,          // a tmpfs of 256 KB
  kFewInodes,     // a tmpfs of 32 inodes
  kPlain,         // a folder of the test's own
  kNoAttributes,  // a FUSE volume without extended attributes: Finder information goes into sidecars
  kExfat,         // an exFAT volume, which refuses some names
};

// A volume of that kind at the test folder `name` while it lives.
class TestVolume {
 public:
  TestVolume(Volume kind, const std::string& name) : folder_(gbtest::MakeTempFolder(name)) {
    switch (kind) {
      case Volume::kFull: tmpfs_.emplace(folder_, "size=256k"); break;
      case Volume::kFewInodes: tmpfs_.emplace(folder_, "nr_inodes=32"); break;
      case Volume::kPlain: break;
      case Volume::kNoAttributes:
        fuse_.emplace(gbtest::MakeTempFolder(name + "-source"), folder_, std::vector<std::string>{"--xattr-none"});
        break;
      case Volume::kExfat: exfat_.emplace(folder_); break;
    }
  }
  // False when it cannot be had here.
  bool IsMounted() const {
    return tmpfs_ ? tmpfs_->IsMounted() : fuse_ ? fuse_->IsMounted() : exfat_ ? exfat_->IsMounted() : true;
  }
  const std::string& Folder() const { return folder_; }

 private:
  std::string folder_;
  std::optional<gbtest::TmpfsVolume> tmpfs_;
  std::optional<gbtest::PassThroughVolume> fuse_;
  std::optional<gbtest::ExfatVolume> exfat_;
};

}  // namespace

// A build that a volume refuses (full of data or of inodes, a file past the
// file-size limit, a name too long or not accepted, a sidecar's place
// taken) ends with a message that gives the true reason and names the
// output as the user knows it; the tool exits with its failure, not by a
// signal, leaves nothing half-made and keeps what was there.
TEST_F(ReasonedBuild, TheBuildToolSaysWhyAVolumeRefusedAnOutputAndKeepsWhatWasThere) {
  const std::string noise = buildtest::Noise(600000, 1);
  AddFile("Extras/noise.bin", noise);
  for (int i = 0; i < 48; ++i) AddFile("Extras/note" + std::to_string(i) + ".txt", "note");
  const std::string noiseFile = AddFile("noise.bin", noise);
  const std::string longName = std::string(251, 'x') + ".scr";  // 255 bytes: its sidecar's name is longer
  const std::string limit = "the file would pass the file-size limit of 262144 bytes";
  const struct {
    const char* what;
    Volume volume;
    u64 fileSizeLimit;
    bool mac;  // the Mac saver with an extra folder, else the Windows saver with an extra file
    std::string output;
    std::map<std::string, std::string> there;  // what is in the output folder before
    std::string reason;
  } cases[] = {
      {"a full disk while the extra folder is copied", Volume::kFull, 0, true, "Aquarium.saver",
       {{"Aquarium.saver/Contents/Info.plist", "earlier"}}, "the disk is full"},
      {"no free inodes while the extra folder is copied", Volume::kFewInodes, 0, true, "Aquarium.saver",
       {{"Aquarium.saver/Contents/Info.plist", "earlier"}},
       "the volume has no room for more files (it has no free inodes)"},
      {"the Mac saver past the file-size limit", Volume::kPlain, 262144, true, "Aquarium.saver",
       {{"Aquarium.saver/Contents/Info.plist", "earlier"}}, limit},
      {"the Windows saver past the file-size limit", Volume::kPlain, 262144, false, "Aquarium.scr",
       {{"Aquarium.scr", "earlier"}}, limit},
      {"a name whose sidecar's name the volume cannot hold", Volume::kNoAttributes, 0, false, longName, {},
       "the name is too long for the volume"},
      {"the sidecar's place taken by a file of the user's", Volume::kNoAttributes, 0, false, "Aquarium.scr",
       {{"Aquarium.scr", "earlier"}, {"._Aquarium.scr", "the user's notes"}},
       "the file \"._Aquarium.scr\" beside it, where its resource fork and Finder information go, is another file"},
      {"a name the volume does not accept", Volume::kExfat, 0, true, "What?.saver",
       {{"Aquarium.saver/Contents/Info.plist", "earlier"}}, "the volume does not accept the name"},
  };
  int run = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const TestVolume mounted(c.volume, "refusing-volume-" + std::to_string(++run));
    const std::string& volume = mounted.Folder();
    if (!mounted.IsMounted()) {
      std::printf("skipped: %s: the volume cannot be mounted here\n", c.what);
      continue;
    }
    for (const auto& [path, contents] : c.there) ASSERT_TRUE(savertest::PutFile(volume + path, contents));
    const auto before = gbtest::TreeContents(volume);
    ASSERT_TRUE(list.GetRootItem()->ClearMoreFiles());
    AddExtra(c.mac ? projectFolder + "Extras/" : noiseFile);
    list.SetOutputFolder(CPathName(volume));
    if (c.mac)
      list.SetMacUniversalFileName(c.output.c_str());
    else
      list.SetWinFileName(c.output.c_str());
    SelectOutputs(c.mac, !c.mac);
    const savertest::ToolOutcome built = savertest::RunBuildTool(list, projectFolder, c.fileSizeLimit);
    EXPECT_EQ(built.signal, 0);
    EXPECT_EQ(built.status, 1) << built.errors;
    EXPECT_NE(built.errors.find(c.output + "\""), std::string::npos) << built.errors;
    EXPECT_NE(built.errors.find(": " + c.reason + "."), std::string::npos) << built.errors;
    EXPECT_EQ(built.errors.find(kPendingOutputPrefix), std::string::npos) << built.errors;
    EXPECT_EQ(built.errors.find(kStagingFolderPrefix), std::string::npos) << built.errors;
    EXPECT_EQ(gbtest::TreeContents(volume), before);
  }
}
