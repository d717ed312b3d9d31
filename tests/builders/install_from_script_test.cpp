/*
 * Tests that a saver installs into the user's folders through CInstallerBuilder::Install, using
 * the install script and data files that the builder wrote from a small saver folder. The
 * Installing fixture points HOME at a fresh folder and builds the saver with Finder information,
 * folder flags and a resource fork. It then writes the script and data files into a test bundle's
 * resources. Tests install and compare the installed tree with the source, or first damage the
 * script or data, or put a link, a file or a full volume where a folder belongs. When an install
 * fails, they check that what was there before is kept. The globals events and hooked gather
 * callback calls; SetUp clears them and TearDown removes the hook.
 */
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "builders/install_items.h"
#include "builders/installer_builder.h"
#include "platform/bundle.h"
#include "platform/owners.h"
#include "platform/roots.h"
#include "tests/builders/archive_test_support.h"
#include "tests/support/changing_file.h"
#include "tests/support/test_support.h"

namespace {

using gbtest::Bytes;
using gbtest::ToBytes;

// Each progress event is stored as event * 100 + user, so event 1 reported for user 42 becomes
// 142.
std::vector<u32> events;
std::vector<std::string> hooked;

void RecordEvent(u32 event, u32 user) { events.push_back(event * 100 + user); }

// The hook is registered with user 7, so any other value fails the test. Folders are recorded with
// a trailing slash, and items that are neither file nor folder are recorded as "item".
void RecordItem(const CInstallItem& item, u32 user) {
  EXPECT_EQ(user, 7u);
  if (item.GetKind() == CInstallItem::kFile)
    hooked.push_back(static_cast<const CInstallFile&>(item).GetName());
  else if (item.GetKind() == CInstallItem::kFolder)
    hooked.push_back(static_cast<const CInstallFolder&>(item).GetName() + "/");
  else
    hooked.push_back("item");
}

// An installer bundle whose resources hold the install script and data
// files of a small saver, and a fresh home to install into.
class Installing : public testing::Test {
 protected:
  void SetUp() override {
    // The counter gives each test its own numbered tree under install/, so a later test never sees
    // an earlier one's home, saver or bundle.
    static int runs = 0;
    const std::string run = std::to_string(++runs);
    home_ = gbtest::MakeTempFolder("install/" + run + "/home");
    gbtest::SetEnvironment("HOME", home_);
    saver_ = gbtest::MakeTempFolder("install/" + run + "/Aquarium.saver");
    gbtest::MakeTempFolder("install/" + run + "/Aquarium.saver/Contents/Resources");
    // ExpectInstalledCopy checks that the installed folder carries this same flag value.
    ASSERT_TRUE(gbtest::SetFolderFlags(saver_, 0x2000));
    Make("Contents/Info.plist", "<plist/>", FourCC("TEXT"), FourCC("    "), 0);
    Make("Contents/Resources/movie.swf", std::string(20000, 'm'), FourCC("SWFL"), FourCC("SWF2"), 0x0400);
    // The file's data fork is empty; the resource fork written next is checked after install.
    Make("Icon\r", "", FourCC("icon"), FourCC("MACS"), 0x4000);
    ASSERT_TRUE(gbtest::WriteResourceFork(saver_ + "Icon\r", ToBytes("icon family")));
    bundle_ = gbtest::UseTestBundle("install/" + run + "/Installer.app", {});
    resources_ = bundle_ + "Contents/Resources/";
    // This must come after the saver files are made: the script and data files describe the saver
    // as it is at this moment.
    WriteInstaller();
    events.clear();
    hooked.clear();
  }

  // The install script and data files of the saver as it is now.
  void WriteInstaller() {
    CInstallerBuilder builder;
    // location_ picks where the item goes. A subclass sets it in its constructor, which gtest runs
    // before SetUp, so this call already sees the new value.
    CInstallItem* item = AddInstallItem(builder, location_, CInstallItem::kCurrentUser);
    AddInstallTree(builder, CPathName(saver_), item);
    ASSERT_TRUE(builder.WriteInstallFiles(CPathName(resources_)));
  }

  // Clears any hook a test set, so RecordItem does not fire in later tests.
  void TearDown() override { SetInstallProgressHook(nullptr, false, 0); }

  void Make(const std::string& name, const std::string& contents, u32 type, u32 creator, u16 flags) {
    ASSERT_TRUE(gbtest::WriteFile(saver_ + name, contents));
    ASSERT_TRUE(gbtest::SetFileInfo(saver_ + name, type, creator, flags));
  }

  std::string Installed() const { return home_ + "Library/Screen Savers/Aquarium.saver/"; }

  // The installed tree equals the source: contents, resource-fork sidecars
  // and Finder information of every file and folder.
  void ExpectInstalledCopy() {
    // TreeContents covers each file's contents and its resource-fork sidecar, so this one check
    // compares both.
    EXPECT_EQ(gbtest::TreeContents(Installed()), gbtest::TreeContents(saver_));
    for (const char* name : {"Contents/Info.plist", "Contents/Resources/movie.swf", "Icon\r"}) {
      u32 type[2], creator[2];
      u16 flags[2];
      ASSERT_TRUE(gbtest::GetFileInfo(saver_ + name, &type[0], &creator[0], &flags[0]));
      ASSERT_TRUE(gbtest::GetFileInfo(Installed() + name, &type[1], &creator[1], &flags[1])) << name;
      EXPECT_EQ(type[1], type[0]) << name;
      EXPECT_EQ(creator[1], creator[0]) << name;
      EXPECT_EQ(flags[1], flags[0]) << name;
    }
    EXPECT_EQ(gbtest::ReadResourceFork(Installed() + "Icon\r"), ToBytes("icon family"));
    EXPECT_EQ(gbtest::GetFolderFlags(Installed()), 0x2000);
  }

  u32 location_ = CInstallItem::kScreenSaver;
  std::string home_;
  std::string saver_;
  std::string bundle_;
  std::string resources_;
};

// An install onto a volume that refuses it (full of data, of inodes) says
// why and names what it could not make in the user's folder; what was
// installed before stays.
TEST_F(Installing, AnInstallOntoAFullVolumeSaysWhy) {
  // Each case gives tmpfs mount options that make the volume refuse the install, and the reason
  // the failure message must quote.
  const struct {
    const char* what;
    const char* options;
    std::string reason;
  } cases[] = {
      {"a full disk", "size=8k", "the disk is full"},
      {"no free inodes", "nr_inodes=5", "the volume has no room for more files (it has no free inodes)"},
  };
  const std::string savers = home_ + "Library/Screen Savers/";
  // The installer tells the user in the application's own words.
  ASSERT_TRUE(gbtest::WriteFile(resources_ + "English.lproj/Localizable.strings",
                                gbtest::ReadFile(gbtest::SourceFolder() + "resources/English.lproj/Localizable.strings")));
  // Reloads the strings so the failure message uses the Localizable.strings just copied into the
  // bundle.
  plat::ReloadBundleStrings();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The mount point must exist before mounting. The TestRoot prefix is stripped because
    // MakeTempFolder takes paths relative to it.
    gbtest::MakeTempFolder(savers.substr(gbtest::TestRoot().size()));
    const gbtest::TmpfsVolume volume(savers, c.options);
    if (!volume.IsMounted()) GTEST_SKIP() << "no small volume can be mounted here";
    // A saver already on the small volume; after the failed install it must still be the only
    // entry there.
    ASSERT_TRUE(gbtest::WriteFile(savers + "Earlier.saver", "installed before"));
    CInstallerBuilder installer;
    EXPECT_FALSE(installer.Install());
    const std::string& failure = GetInstallFailure();
    // The message must name the destination in quotes and give the case's reason followed by a
    // full stop.
    EXPECT_NE(failure.find("\"" + savers + "Aquarium.saver"), std::string::npos) << failure;
    EXPECT_NE(failure.find(": " + c.reason + "."), std::string::npos) << failure;
    EXPECT_EQ(gbtest::FolderNames(savers), std::vector<std::string>{"Earlier.saver"});
  }
}

TEST_F(Installing, TheSaverLandsInTheUsersScreenSaversFolderAsItWasBuilt) {
  CInstallerBuilder installer;
  installer.SetProgressCallback(RecordEvent, 42);
  SetInstallProgressHook(RecordItem, true, 7);
  ASSERT_TRUE(installer.Install());
  ExpectInstalledCopy();
  // 142 and 342 are events 1 and 3, each reported with user 42.
  EXPECT_EQ(events, (std::vector<u32>{142, 342}));
  // Children come before their parents: the files in Resources, then Resources/, then Contents/
  // and Icon, then the saver folder, and last the location item.
  std::vector<std::string> order = {"Info.plist", "movie.swf", "Resources/", "Contents/", "Icon\r", "Aquarium.saver/",
                                    "item"};
  EXPECT_EQ(hooked, order);

  // Installed again over an older copy: the old folder goes with what it
  // held, and nothing is left aside.
  ASSERT_TRUE(gbtest::WriteFile(Installed() + "stale.txt", "old"));
  ASSERT_TRUE(gbtest::WriteFile(Installed() + "Contents/Info.plist", "older plist"));
  ASSERT_TRUE(installer.Install());
  ExpectInstalledCopy();
  std::vector<std::pair<std::string, Bytes>> savers = gbtest::TreeContents(home_ + "Library/Screen Savers/");
  EXPECT_EQ(savers.front().first, "Aquarium.saver/");
  // The +1 is the Aquarium.saver/ entry itself, so any copy set aside or left behind would raise
  // the count.
  EXPECT_EQ(savers.size(), gbtest::TreeContents(saver_).size() + 1);
}

TEST_F(Installing, ALinkInThePlaceOfTheSaverIsReplacedNeverFollowed) {
  const std::string outside = gbtest::MakeTempFolder("install/outside");
  ASSERT_TRUE(gbtest::WriteFile(outside + "precious.txt", "keep me"));
  ASSERT_EQ(mkdir((home_ + "Library").c_str(), 0755), 0);
  ASSERT_EQ(mkdir((home_ + "Library/Screen Savers").c_str(), 0755), 0);
  // A link named like the saver that points outside the home; the install must replace the link
  // rather than write into its target.
  ASSERT_EQ(symlink(outside.c_str(), (home_ + "Library/Screen Savers/Aquarium.saver").c_str()), 0);

  CInstallerBuilder installer;
  ASSERT_TRUE(installer.Install());
  struct stat info;
  // lstat looks at the link itself rather than its target, so S_ISDIR shows that a real folder now
  // stands there.
  ASSERT_EQ(lstat((home_ + "Library/Screen Savers/Aquarium.saver").c_str(), &info), 0);
  EXPECT_TRUE(S_ISDIR(info.st_mode));
  ExpectInstalledCopy();
  EXPECT_EQ(gbtest::TreeContents(outside), (std::vector<std::pair<std::string, Bytes>>{{"precious.txt", ToBytes("keep me")}}));
}

// An install that fails part way leaves the saver that was installed as it was.
TEST_F(Installing, DataThatIsMissingOrDamagedFailsAndKeepsWhatWasInstalled) {
  CInstallerBuilder installer;
  ASSERT_TRUE(installer.Install());
  // A file of the user's own inside the installed saver; each failing install below must keep it,
  // since before includes it.
  ASSERT_TRUE(gbtest::WriteFile(Installed() + "mine.txt", "user's own"));
  const auto before = gbtest::TreeContents(home_ + "Library/Screen Savers/");

  const Bytes script = gbtest::ReadFile(resources_ + "installer.dat");
  const Bytes movie = gbtest::ReadFile(resources_ + "data2.dat");
  const Bytes icon = gbtest::ReadFile(resources_ + "data3.dat");
  // Takes the bytes by value and returns the copy with more added, leaving the captured originals
  // unchanged.
  const auto append = [](Bytes bytes, const std::string& more) {
    bytes.insert(bytes.end(), more.begin(), more.end());
    return bytes;
  };
  struct Case {
    const char* what;
    std::string file;
    Bytes bytes;
  } cases[] = {
      {"a data file that is missing", "data2.dat", {}},
      {"a data file that does not inflate", "data2.dat", ToBytes("garbage")},
      {"a data file cut short", "data2.dat", Bytes(movie.begin(), movie.begin() + ptrdiff_t(movie.size() / 2))},
      {"a data file with bytes past the end of its stream", "data2.dat", append(movie, "!")},
      {"a resource-fork file with a second stream after its own", "data3.dat",
       append(icon, std::string(icon.begin(), icon.end()))},
      {"a resource-fork file that does not inflate", "data3.dat", ToBytes("garbage")},
  };
  for (const Case& c : cases) {
    // An empty byte list means the case is a missing file, so the file is deleted.
    if (c.bytes.empty())
      ASSERT_EQ(unlink((resources_ + c.file).c_str()), 0);
    else
      ASSERT_TRUE(gbtest::WriteFile(resources_ + c.file, c.bytes));
    EXPECT_FALSE(installer.Install()) << c.what;
    EXPECT_EQ(gbtest::TreeContents(home_ + "Library/Screen Savers/"), before) << c.what;
    // Both data files are restored after each case, so the next case changes only its own file.
    ASSERT_TRUE(gbtest::WriteFile(resources_ + "data2.dat", movie));
    ASSERT_TRUE(gbtest::WriteFile(resources_ + "data3.dat", icon));
  }
  // No script at all.
  ASSERT_EQ(unlink((resources_ + "installer.dat").c_str()), 0);
  EXPECT_FALSE(installer.Install());
  EXPECT_EQ(gbtest::TreeContents(home_ + "Library/Screen Savers/"), before);
  ASSERT_TRUE(gbtest::WriteFile(resources_ + "installer.dat", script));
  // With the script back, the install succeeds again, which shows that each failure came from the
  // change made.
  EXPECT_TRUE(installer.Install());
}

// A data file stored raw (as the builder stores what zlib cannot pack)
// that changes while it is installed fails the install, which keeps what
// was installed: the file is installed whole or not at all, never cut
// short or made of two versions. (A compressed one is one stream, whole,
// or fails to inflate.)
TEST_F(Installing, ADataFileThatChangesWhileItIsInstalledFailsAndKeepsWhatWasInstalled) {
  using gbtest::ChangingFile;
  using gbtest::FileChange;
  CInstallerBuilder installer;
  ASSERT_TRUE(installer.Install());
  const auto before = gbtest::TreeContents(home_ + "Library/Screen Savers/");
  const std::string script = gbtest::ReadTextFile(resources_ + "installer.dat");
  const Bytes movie = gbtest::ReadFile(resources_ + "data2.dat");
  std::string raw = script;
  // The attribute dname="data2.dat" is 17 characters long, and the 11 characters after it are `
  // cmp="true"`. Erasing them marks data2.dat as stored raw.
  const size_t flag = raw.find("dname=\"data2.dat\" cmp=\"true\"");
  ASSERT_NE(flag, std::string::npos);
  raw.erase(flag + 17, 11);
  ASSERT_TRUE(gbtest::WriteFile(resources_ + "installer.dat", raw));
  for (const FileChange change : {FileChange::kCut, FileChange::kAppended, FileChange::kRewritten}) {
    SCOPED_TRACE(gbtest::FileChangeName(change));
    ChangingFile file(resources_ + "data2.dat", change, 2);
    EXPECT_FALSE(installer.Install());
    // Exactly one change must have happened while the install read the file, so the failure comes
    // from the change and not from a file that was never touched.
    EXPECT_EQ(file.Changes(), 1);
    EXPECT_EQ(gbtest::TreeContents(home_ + "Library/Screen Savers/"), before);
  }
  ASSERT_TRUE(gbtest::WriteFile(resources_ + "installer.dat", script));
  ASSERT_TRUE(gbtest::WriteFile(resources_ + "data2.dat", movie));
  EXPECT_TRUE(installer.Install());
}

TEST_F(Installing, ItemsWithoutAFolderToGoToFail) {
  const std::string text = gbtest::ReadTextFile(resources_ + "installer.dat");
  // Replaces the first place where from occurs in the original script, leaving text itself
  // unchanged.
  auto scriptWith = [&text](const std::string& from, const std::string& to) {
    std::string changed = text;
    changed.replace(changed.find(from), from.size(), to);
    return changed;
  };
  struct Case {
    const char* what;
    std::string script;
  } cases[] = {
      {"a custom location", scriptWith("location=\"screensaver\"", "location=\"custom\"")},
      {"a startup location", scriptWith("location=\"screensaver\"", "location=\"startup\"")},
      {"the system domain, which has no folders here", scriptWith("domain=\"current_user\"", "domain=\"system\"")},
      {"a name that climbs out", scriptWith("name=\"Aquarium.saver\"", "name=\"../../escaped\"")},
      {"a data file outside the resources", scriptWith("dname=\"data1.dat\"", "dname=\"../Info.plist\"")},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(gbtest::WriteFile(resources_ + "installer.dat", c.script));
    CInstallerBuilder installer;
    EXPECT_FALSE(installer.Install()) << c.what;
    EXPECT_FALSE(gbtest::FileExists(Installed())) << c.what;
  }
  // The climbing name must not have created anything next to the home folder's contents.
  EXPECT_FALSE(gbtest::FileExists(home_ + "escaped"));

  // A file where the "Screen Savers" folder belongs.
  ASSERT_TRUE(gbtest::WriteFile(resources_ + "installer.dat", text));
  ASSERT_EQ(mkdir((home_ + "Library").c_str(), 0755), 0);
  // A plain file where the Screen Savers folder belongs; the install must fail and leave the
  // file's text as it was.
  ASSERT_TRUE(gbtest::WriteFile(home_ + "Library/Screen Savers", "a file"));
  CInstallerBuilder installer;
  EXPECT_FALSE(installer.Install());
  EXPECT_EQ(gbtest::ReadTextFile(home_ + "Library/Screen Savers"), "a file");

  // With its root configured, the local domain has a Library folder too.
  const std::string local = gbtest::MakeTempFolder("install/local-domain");
  gbtest::SetEnvironment("GLIMMERBOX_LOCAL_DOMAIN", local);
  // The installer from the blocked case is reused; only the script changes, to the all_users
  // domain that the environment variable above gives a root.
  ASSERT_TRUE(gbtest::WriteFile(resources_ + "installer.dat", scriptWith("domain=\"current_user\"", "domain=\"all_users\"")));
  EXPECT_TRUE(installer.Install());
  EXPECT_EQ(gbtest::ReadTextFile(local + "Library/Screen Savers/Aquarium.saver/Contents/Info.plist"), "<plist/>");
}

class InstallingApplications : public Installing {
 protected:
  // This runs before SetUp, so WriteInstaller writes the script for the applications location.
  InstallingApplications() { location_ = CInstallItem::kApplication; }
};

TEST_F(InstallingApplications, GoToTheUsersApplicationsFolder) {
  CInstallerBuilder installer;
  ASSERT_TRUE(installer.Install());
  EXPECT_EQ(gbtest::TreeContents(home_ + "Applications/Aquarium.saver/"), gbtest::TreeContents(saver_));
}

// Every fork is made from its data file read, and inflated, in pieces:
// the heap an install holds does not grow with the size of its files.
// Installing a saver whose movie and resource fork are 32 MiB, and a file
// stored raw of 32 MiB, holds at most a few MiB more than with 64 KiB.
TEST_F(Installing, TheHeapOfAnInstallDoesNotGrowWithItsFiles) {
  if (!gbtest::HeapPeak::IsAvailable()) GTEST_SKIP() << "this build cannot measure its heap";
  const std::string target = gbtest::MakeTempFolder("install/raw");
  u64 peaks[2] = {0, 0};
  int run = 0;
  // Two runs: 64 KiB, then 32 MiB; the second peak may exceed the first by no more than 4 MiB.
  for (const size_t length : {size_t(64) << 10, size_t(32) << 20}) {
    std::string bytes;
    bytes.reserve(length);
    // The numbers vary from line to line; resize then trims the text to exactly length bytes.
    for (u32 n = 0; bytes.size() < length; ++n) bytes += "frame " + std::to_string(n * 2654435761u) + "\n";
    bytes.resize(length);
    Make("Contents/Resources/movie.swf", bytes, FourCC("SWFL"), FourCC("SWF2"), 0x0400);
    ASSERT_TRUE(gbtest::WriteResourceFork(saver_ + "Icon\r", ToBytes(bytes)));
    // The script and data files are rewritten so that they carry this run's movie and resource
    // fork.
    WriteInstaller();
    ASSERT_TRUE(gbtest::WriteFile(resources_ + "raw.dat", bytes));
    // A raw file item installed on its own, so that reading an uncompressed data file is measured
    // too.
    CInstallFile raw;
    raw.SetName("raw.bin");
    raw.SetDataForkFileName("raw.dat");
    raw.SetCompressed(false);

    CInstallerBuilder installer;
    {
      // The measured scope covers both installs and closes before the trees are compared, so that
      // the comparisons' memory is not counted.
      gbtest::HeapPeak peak;
      ASSERT_TRUE(installer.Install()) << length;
      ASSERT_TRUE(raw.Install(CPathName(target))) << length;
      peaks[run++] = peak.GetPeak();
    }
    EXPECT_EQ(gbtest::TreeContents(Installed()), gbtest::TreeContents(saver_)) << length;
    EXPECT_EQ(gbtest::ReadResourceFork(Installed() + "Icon\r"), ToBytes(bytes)) << length;
    EXPECT_EQ(gbtest::ReadTextFile(target + "raw.bin"), bytes) << length;
  }
  EXPECT_LE(peaks[1], peaks[0] + (u64(4) << 20)) << peaks[0] << " then " << peaks[1];
}

TEST_F(Installing, ItemsThatNeverReplaceKeepWhatIsThere) {
  const std::string target = gbtest::MakeTempFolder("install/never");
  gbtest::MakeTempFolder("install/never/Kept");
  ASSERT_TRUE(gbtest::WriteFile(target + "Kept/old.txt", "old"));
  ASSERT_TRUE(gbtest::WriteFile(target + "Kept/Info.plist", "existing plist"));
  ASSERT_TRUE(gbtest::WriteFile(resources_ + "raw.dat", "raw bytes"));

  CInstallFolder folder;
  folder.SetName("Kept");
  // With kNever the existing Kept folder is used as it is, so old.txt, which the item does not
  // list, stays.
  folder.SetReplace(CInstallItem::kNever);
  auto* existing = new CInstallFile();
  existing->SetName("Info.plist");
  existing->SetDataForkFileName("data1.dat");
  // kNever keeps the existing Info.plist even though data1.dat would give other bytes.
  existing->SetReplace(CInstallItem::kNever);
  folder.AddChild(existing);
  auto* fresh = new CInstallFile();
  fresh->SetName("new.txt");
  fresh->SetDataForkFileName("raw.dat");
  fresh->SetCompressed(false);  // a data file stored as it is
  folder.AddChild(fresh);
  ASSERT_TRUE(folder.Install(CPathName(target)));
  EXPECT_EQ(gbtest::ReadTextFile(target + "Kept/old.txt"), "old");
  EXPECT_EQ(gbtest::ReadTextFile(target + "Kept/Info.plist"), "existing plist");
  EXPECT_EQ(gbtest::ReadTextFile(target + "Kept/new.txt"), "raw bytes");

  // A file where a folder that never replaces should be: the file stays, the install fails.
  ASSERT_TRUE(gbtest::WriteFile(target + "Blocked", "a file"));
  CInstallFolder blocked;
  blocked.SetName("Blocked");
  blocked.SetReplace(CInstallItem::kNever);
  EXPECT_FALSE(blocked.Install(CPathName(target)));
  EXPECT_EQ(gbtest::ReadTextFile(target + "Blocked"), "a file");
}

// Nothing is installed into a folder whose turn cannot be had.
TEST_F(Installing, NothingIsInstalledWhereTheTurnCannotBeHad) {
  // The relative path is home_ with TestRoot's prefix stripped, as MakeTempFolder expects.
  const std::string savers = gbtest::MakeTempFolder(home_.substr(gbtest::TestRoot().size()) + "Library/Screen Savers");
  // A folder with the turn file's name stands where that file would be made, so the install cannot
  // take its turn.
  ASSERT_EQ(mkdir((savers + plat::kTurnFileName).c_str(), 0755), 0);
  CInstallerBuilder installer;
  EXPECT_FALSE(installer.Install());
  // After the failure the turn entry is still the only name in the folder: no saver and nothing
  // set aside.
  EXPECT_EQ(gbtest::FolderNames(savers), std::vector<std::string>{plat::kTurnFileName});
}

}  // namespace
