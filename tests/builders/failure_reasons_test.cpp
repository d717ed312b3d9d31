// Why a build cannot write, put in place or read an item: the reason the
// messages give, and messages that name the user's output rather than an
// output in the making.
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include <gtest/gtest.h>

#include "builders/build_folders.h"
#include "builders/build_messages.h"
#include "builders/build_status.h"
#include "builders/output_files.h"
#include "builders/staging_folder.h"
#include "foundation/path_name.h"
#include "platform/finder_info.h"
#include "platform/text_encoding.h"
#include "tests/builders/saver_test_support.h"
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
  // The error of the step that failed.
  NoteFailureError(dskFulErr);
  EXPECT_EQ(FormatBuildMessage(kCannotWriteMessage, folder + "Aquarium.scr"),
            "\"" + folder + "Aquarium.scr\" cannot be written: the disk is full.");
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
  if (geteuid() != 0 || mount("none", volume.c_str(), "tmpfs", 0, "size=256k") != 0)
    GTEST_SKIP() << "no small volume can be mounted here";
  struct Unmount {
    std::string path;
    ~Unmount() { umount2(path.c_str(), MNT_DETACH); }
  } unmount{volume};
  std::string noise(600000, '\0');
  for (size_t i = 0; i < noise.size(); ++i) noise[i] = char((i * 2654435761u) >> 13);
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

}  // namespace
