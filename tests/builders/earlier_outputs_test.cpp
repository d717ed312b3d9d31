// The earlier outputs a build replaces: what the build made of read-only
// folders it deletes (the outputs keep the folders' modes), and where two
// items cannot be exchanged, an earlier output whose deletion was stopped
// never comes back once the new one has been in place, whatever the user
// has done with the new one since.
//
// The builds run in forked children, stopped where a test says, as a user
// bound by the modes of the items (root gives up what overrides them).
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "builders/staging_folder.h"
#include "foundation/path_name.h"
#include "platform/forks.h"
#include "platform/text_encoding.h"
#include "tests/builders/archive_test_support.h"
#include "tests/builders/saver_test_support.h"
#include "tests/support/test_support.h"

namespace {

using savertest::FolderEntries;

// Where the outputs go: a folder as the test root has it, the same where
// the build finds no exchange, and a pass-through FUSE volume, which has
// none.
enum class Volume { kAsItIs, kNoExchange, kPassThrough };

const struct {
  Volume volume;
  const char* what;
} kVolumes[] = {{Volume::kAsItIs, "a volume that exchanges"},
                {Volume::kNoExchange, "a volume without exchange"},
                {Volume::kPassThrough, "a pass-through FUSE volume"}};

// The folder that turns read-only between the two renames of a put in
// place, and back before anything is deleted (see TurnReadOnly).
std::string turningFolder, turningAside;
bool turned = false;

void TurnReadOnly() {
  if (turned || !gbtest::FileExists(turningAside)) return;
  turned = chmod(turningFolder.c_str(), 0555) == 0;
}

void TurnWritable() {
  if (turned) static_cast<void>(chmod(turningFolder.c_str(), 0755));
}

// The deletions a build makes before it is stopped (see StopHere).
int deletionsLeft = 0;

void StopHere() {
  if (--deletionsLeft < 0) raise(SIGKILL);
}

// What an item holds: every path below it (none when the item is missing).
// A deletion takes whole files: a part of the item lacks some of them.
// (Two builds of one project differ in their settings' check words.)
std::vector<std::string> Listing(const std::string& item) {
  std::vector<std::string> listing;
  for (const auto& entry : gbtest::TreeContents(item + "/")) listing.push_back(entry.first);
  return listing;
}

mode_t ModeOf(const std::string& path) {
  struct stat info;
  return lstat(path.c_str(), &info) == 0 ? info.st_mode & 07777 : 0;
}

class EarlierOutputs : public savertest::AllOutputsTest {
 protected:
  // The outputs of the project, and those of another one ("Reef") that
  // builds into the same folder: the Mac saver, and with `withInstaller`
  // its installer (which builds the saver in a staging folder).
  std::vector<std::string> Outputs(const std::string& name, std::vector<std::string> others = {}) const {
    others.push_back(name + ".saver");
    if (withInstaller) others.push_back("Install_" + name + ".app");
    std::sort(others.begin(), others.end());
    return others;
  }

  // Makes the output folder of `volume` (false: it cannot be had here).
  bool Place(Volume volume) {
    volume_ = volume;
    mount_.reset();
    if (volume != Volume::kPassThrough) return true;
    static int mounts = 0;
    const std::string source = gbtest::MakeTempFolder("earlier-source-" + std::to_string(++mounts));
    mount_ = std::make_unique<gbtest::PassThroughVolume>(source, outputFolder);
    return mount_->IsMounted();
  }
  // The status of a build of the Mac saver and its installer in a child
  // (of the other project with `other`), bound by the modes of the items,
  // and stopped before its deletion number `stopAt` when that is 0 or more.
  int BuildInChild(bool other, int stopAt = -1) {
    return gbtest::RunInChild(
        [&] {
          plat::SetExchangeRefusedForTesting(volume_ == Volume::kNoExchange);
          if (stopAt >= 0) {
            deletionsLeft = stopAt;
            plat::SetBeforeDeleteHookForTesting(StopHere);
          }
          if (other) {
            list.SetName("Reef");
            list.SetMacUniversalFileName("Reef.saver");
            list.SetMacUniversalInstallerFileName("Install_Reef.app");
          }
          return BuildCurrent(true, false, withInstaller, false) ? 0 : 1;
        },
        true);
  }
  // Rebuilds into the output folder of `volume` stopped at each of their
  // deletions (see below).
  void StopRebuildsWhileTheyDelete(Volume volume);

  // The names in the output folder, and whether the work folder is empty.
  std::vector<std::string> OutputNames() const { return gbtest::FolderNames(outputFolder); }
  bool WorkFolderEmpty() const { return FolderEntries(workFolder).empty(); }

  bool withInstaller = true;
  Volume volume_ = Volume::kAsItIs;
  std::unique_ptr<gbtest::PassThroughVolume> mount_;
};

// An extra folder that the user keeps read-only (with a read-only folder in
// it) goes into the saver with its modes. Each rebuild deletes the earlier
// saver and every staging folder whole: no hidden copy stays. Once the
// user has deleted the saver, a build of another project into the folder
// puts no saver of that name back.
TEST_F(EarlierOutputs, WhatABuildMadeOfAReadOnlyFolderItDeletesAndItsOutputsKeepTheModes) {
  for (const auto& v : kVolumes) {
    SCOPED_TRACE(v.what);
    SetUp();
    if (!Place(v.volume)) {
      std::printf("no pass-through FUSE volume can be mounted here: %s skipped\n", v.what);
      continue;
    }
    AddFile("Pictures/top.txt", "top");
    AddFile("Pictures/Inner/deep.txt", "deep");
    ASSERT_EQ(chmod((projectFolder + "Pictures/Inner").c_str(), 0555), 0);
    ASSERT_EQ(chmod((projectFolder + "Pictures").c_str(), 0555), 0);
    AddExtra(projectFolder + "Pictures/");
    const std::string pictures = outputFolder + "Aquarium.saver/Contents/Resources/Pictures";
    for (int build = 0; build < 3; ++build) {
      SCOPED_TRACE("build " + std::to_string(build));
      const int status = BuildInChild(false);
      if (status == gbtest::kCannotBeBound) GTEST_SKIP() << "root cannot give up what overrides modes here";
      ASSERT_EQ(status, 0);
      EXPECT_EQ(ModeOf(pictures), 0555u);
      EXPECT_EQ(ModeOf(pictures + "/Inner"), 0555u);
      EXPECT_EQ(OutputNames(), Outputs("Aquarium")) << "a hidden copy is left";
      EXPECT_TRUE(WorkFolderEmpty()) << "a staging folder is left";
    }
    ASSERT_EQ(plat::DeleteTree(outputFolder + "Aquarium.saver"), noErr);
    ASSERT_EQ(BuildInChild(true), 0);
    EXPECT_EQ(OutputNames(), Outputs("Reef", {"Install_Aquarium.app"})) << "the deleted saver came back";
    EXPECT_TRUE(WorkFolderEmpty());
    for (const std::string& name : {std::string("Pictures/Inner"), std::string("Pictures")})
      ASSERT_EQ(chmod((projectFolder + name).c_str(), 0755), 0);
    for (const std::string& name : OutputNames()) static_cast<void>(plat::DeleteTree(outputFolder + name));
  }
}

// Where two items cannot be exchanged, a rebuild stopped at any unlink or
// rmdir it makes leaves the saver whole, earlier or new. The user then
// deletes it or renames it, and builds another project into the folder:
// that build succeeds and puts no saver of that name back, neither the
// earlier one whole nor a part of it, and leaves nothing hidden behind.
void EarlierOutputs::StopRebuildsWhileTheyDelete(Volume volume) {
  if (!Place(volume)) GTEST_SKIP() << "no pass-through FUSE volume can be mounted here";
  // The saver alone: its deletion is what a stop has to meet.
  withInstaller = false;
  AddExtra(AddFile("Pictures/top.txt", "top"));
  const std::string saver = outputFolder + "Aquarium.saver", renamed = outputFolder + "Renamed.saver";
  const int first = BuildInChild(false);
  if (first == gbtest::kCannotBeBound) GTEST_SKIP() << "root cannot give up what overrides modes here";
  ASSERT_EQ(first, 0);
  const std::vector<std::string> whole = Listing(saver);
  bool finished = false;
  int stopped = 0;
  for (int stopAt = 0; !finished && stopAt < 400; ++stopAt) {
    const std::string when = "stopped before deletion " + std::to_string(stopAt);
    const int status = BuildInChild(false, stopAt);
    finished = status == 0;
    if (!finished) {
      ASSERT_EQ(status, -1) << when;
      ++stopped;
    }
    EXPECT_EQ(Listing(saver), whole) << when << ": the saver is not whole";
    const bool renaming = stopAt % 2 == 1;
    ASSERT_TRUE(renaming ? rename(saver.c_str(), renamed.c_str()) == 0 : plat::DeleteTree(saver) == noErr) << when;
    ASSERT_EQ(BuildInChild(true), 0) << when;
    EXPECT_EQ(OutputNames(), Outputs("Reef", renaming ? std::vector<std::string>{"Renamed.saver"}
                                                      : std::vector<std::string>{}))
        << when << (gbtest::FileExists(saver) ? ": the saver the user " : ": something the user ")
        << (renaming ? "renamed" : "deleted") << " came back, or is left hidden";
    if (renaming) {
      EXPECT_EQ(Listing(renamed), whole) << when << ": the renamed saver changed";
    }
    EXPECT_TRUE(WorkFolderEmpty()) << when;
    // Back to a whole saver for the next round.
    for (const std::string& name : {renamed, outputFolder + "Reef.saver"}) static_cast<void>(plat::DeleteTree(name));
    ASSERT_EQ(BuildInChild(false), 0) << when;
  }
  EXPECT_TRUE(finished);
  EXPECT_GE(stopped, 10);
}

TEST_F(EarlierOutputs, WithoutExchangeARebuildStoppedWhileItDeletesTheEarlierSaverNeverBringsItBack) {
  StopRebuildsWhileTheyDelete(Volume::kNoExchange);
}

TEST_F(EarlierOutputs, OnAVolumeWithoutExchangeARebuildStoppedWhileItDeletesTheEarlierSaverNeverBringsItBack) {
  StopRebuildsWhileTheyDelete(Volume::kPassThrough);
}

// Where the new saver cannot take its place and the earlier one cannot go
// back to it either (here the folder turns read-only between the two
// renames), the earlier saver stays aside, and the new one beside it, not
// deleted: the next build puts the earlier one back whole, which it does
// only while the new one is there.
TEST_F(EarlierOutputs, AnEarlierSaverThatCannotGoBackAtOnceIsPutBackByTheNextBuild) {
  const std::string saver = outputFolder + "Aquarium.saver";
  ASSERT_TRUE(savertest::PutFile(saver + "/Contents/Info.plist", "earlier"));
  const int status = gbtest::RunInChild(
      [&] {
        plat::SetExchangeRefusedForTesting(true);
        turningFolder = outputFolder;
        CPendingOutput pending;
        if (!pending.BeginFolder(CPathName(saver)) ||
            !gbtest::WriteFile(plat::ToHostPath(pending.GetPath().GetString()) + "Info.plist", "new"))
          return 2;
        turningAside = plat::ToHostPath(pending.GetPath().GetString());
        turningAside.pop_back();
        turningAside += ".earlier";
        plat::SetBeforeRenameHookForTesting(TurnReadOnly);
        plat::SetBeforeDeleteHookForTesting(TurnWritable);
        return pending.Commit() ? 1 : turned ? 0 : 3;
      },
      true);
  if (status == gbtest::kCannotBeBound) GTEST_SKIP() << "root cannot give up what overrides modes here";
  ASSERT_EQ(chmod(outputFolder.c_str(), 0755), 0);
  ASSERT_EQ(status, 0) << "1: put in place, 2: not made, 3: the folder did not turn read-only";
  EXPECT_FALSE(gbtest::FileExists(saver));
  EXPECT_GT(RemoveLeftoversOfStoppedBuilds(CPathName(outputFolder)), 0);
  EXPECT_EQ(gbtest::ReadTextFile(saver + "/Contents/Info.plist"), "earlier");
  EXPECT_EQ(OutputNames(), std::vector<std::string>{"Aquarium.saver"});
}

}  // namespace
