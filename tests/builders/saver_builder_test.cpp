#include "builders/saver_builder.h"

#include <dirent.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "builders/build_folders.h"
#include "builders/data_archive.h"
#include "builders/mac_saver_bundle.h"
#include "builders/staging_folder.h"
#include "foundation/path_name.h"
#include "platform/controls.h"
#include "platform/finder_info.h"
#include "platform/forks.h"
#include "tests/builders/archive_test_support.h"
#include "tests/builders/model_fixtures.h"
#include "tests/builders/saver_test_support.h"
#include "tests/support/test_support.h"
#include "tests/support/ui_test_support.h"
#include "ui/dialog_window.h"
#include "ui/static_text.h"

namespace {

using savertest::FolderEntries;

TEST(BuildFolders, LayOutTheTemplateTree) {
  CBuildFolders folders;
  for (int i = 0; i < CBuildFolders::kFolderCount; ++i) EXPECT_TRUE(folders.GetFolder(i).IsEmpty());
  folders.SetBaseFolder(CPathName("/app/Resources/ss_data/"));
  const char* expected[] = {"/app/Resources/ss_data/ss/",      "/app/Resources/ss_data/ss/",
                            "/app/Resources/ss_data/ss/",      "/app/Resources/ss_data/ssin/u/",
                            "/app/Resources/ss_data/ssin/w/", "/app/Resources/ss_data/ssin/l/"};
  CBuildFolders copy;
  copy.Assign(folders);
  for (int i = 0; i < CBuildFolders::kFolderCount; ++i) {
    EXPECT_EQ(folders.GetFolder(i).GetString(), expected[i]) << i;
    EXPECT_EQ(copy.GetFolder(i).GetString(), expected[i]) << i;
  }
  EXPECT_TRUE(folders.GetFolder(6).IsEmpty());
  EXPECT_EQ(folders.GetMacEngineFolder(kArchitecturePpc).GetString(), "/app/Resources/ss_data/ss/p/");
  EXPECT_EQ(folders.GetMacEngineFolder(kArchitectureIntel).GetString(), "/app/Resources/ss_data/ss/i/");
  EXPECT_EQ(folders.GetMacEngineFolder(kArchitectureUniversal).GetString(), "/app/Resources/ss_data/ss/u/");
  EXPECT_TRUE(folders.GetMacEngineFolder(3).IsEmpty());
}

class SaverBuild : public savertest::SaverProjectTest {};

TEST_F(SaverBuild, NothingSelectedTouchesNothing) {
  SelectOutputs(false, false);
  EXPECT_TRUE(Build());
  EXPECT_TRUE(FolderEntries(outputFolder).empty());
  EXPECT_TRUE(FolderEntries(workFolder).empty());
  EXPECT_FALSE(builder.Build(nullptr, nullptr));
}

TEST_F(SaverBuild, RefusedOutputNamesStopBeforeAnythingIsDeletedOrWritten) {
  ASSERT_TRUE(savertest::PutFile(MacOutput() + "/old", "old"));
  list.SetWinFileName("bad/name.scr");
  EXPECT_FALSE(Build());
  EXPECT_NE(LastStatus().find("bad/name.scr"), std::string::npos) << LastStatus();
  EXPECT_EQ(FolderEntries(outputFolder), std::vector<std::string>{"Aquarium.saver/"});
  EXPECT_EQ(FolderEntries(MacOutput()), std::vector<std::string>{"old"});
  EXPECT_TRUE(FolderEntries(workFolder).empty());
}

TEST_F(SaverBuild, AKeptOutputCountsAsBuiltAndTheNextStepRuns) {
  ASSERT_TRUE(savertest::PutFile(MacOutput() + "/old", "old"));
  list.SetOverwriteMacUniversal(false);
  ASSERT_TRUE(Build()) << LastStatus();
  EXPECT_EQ(FolderEntries(MacOutput()), std::vector<std::string>{"old"});
  EXPECT_TRUE(gbtest::FileExists(WinOutput()));
  // The final status says which output was kept.
  EXPECT_NE(LastStatus().find("Aquarium.saver"), std::string::npos) << LastStatus();
}

TEST_F(SaverBuild, AFailingInstallerStepEndsTheBuildBeforeTheWindowsOutputs) {
  savertest::Templates withoutInstallers;
  withoutInstallers.installers = false;
  MakeTemplates(withoutInstallers);
  list.SetMacUniversalInstallerFileName("Aquarium Installer.app");
  list.SetOutputMacUniversalInstaller(true);
  EXPECT_FALSE(Build());
  EXPECT_TRUE(gbtest::FileExists(MacOutput() + "/Contents/Info.plist"));
  EXPECT_FALSE(gbtest::FileExists(outputFolder + "Aquarium Installer.app"));
  EXPECT_FALSE(gbtest::FileExists(WinOutput()));
  EXPECT_NE(LastStatus().find("ssin/u/Installer"), std::string::npos) << LastStatus();
}

class SaverBuildStatus : public SaverBuild {
 protected:
  void SetUp() override {
    SaverBuild::SetUp();
    CleanScreen();
    ASSERT_TRUE(window.Create(100, 100, 400, 300, 0, nullptr));
    Rect bounds = {10, 10, 30, 390};
    ASSERT_TRUE(status.Create(&window, FourCC("sSta"), &bounds, ""));
  }
  void TearDown() override { CleanScreen(); }
  static void CleanScreen() {
    plat::FlushEventQueue();
    plat::DisposeAllWindows();
    plat::UiDriver::Get().Reset();
    plat::UiDriver::Get().SetQuiet(true);
  }
  std::string Shown() { return plat::ControlText(status.GetControlRef()); }
  CDialogWindow window;
  CStaticText status;
};

TEST_F(SaverBuildStatus, TheStatusTextFollowsTheBuildAndKeepsItsOutcome) {
  ASSERT_TRUE(Build(&status)) << LastStatus();
  EXPECT_EQ(Shown(), LastStatus());
  // The two outputs, then done: a short step shows no counts of its bytes.
  const std::vector<std::string>& log = builder.GetStatusLog();
  ASSERT_EQ(log.size(), 3u);
  EXPECT_EQ(log[0].rfind("Building the Mac screen saver", 0), 0u) << log[0];
  EXPECT_EQ(log[1].rfind("Building the Windows screen saver", 0), 0u) << log[1];
  EXPECT_EQ(log[2], "The outputs are built.");
  EXPECT_GT(status.GetControlRef()->drawCount, 0);

  unlink(moviePath.c_str());
  EXPECT_FALSE(Build(&status));
  EXPECT_NE(Shown().find(moviePath), std::string::npos) << Shown();
}

// The status names the output being made: each screen saver is announced
// once, and an installer's own screen saver and its compressing name the
// installer, with the bytes compressed of the bytes to compress. A project
// with sub-items is told, once, that the Windows screen saver carries the
// main movie only, whenever a Windows output is made.
TEST_F(SaverBuild, TheStatusNamesTheOutputBeingMadeAndCountsTheInstallersBytes) {
  AddExtra(AddFile("large.bin", std::string(size_t(3) << 20, 'x')));
  list.SetMacUniversalInstallerFileName("Install_Aquarium.app");
  list.SetWinInstallerFileName("Install_Aquarium.exe");
  const std::string mainOnly = "The Windows screen saver carries the main movie only";
  const struct {
    bool subItems, mac, win, macInstaller, winInstaller;
  } cases[] = {
      {true, true, true, true, true},    {true, true, false, true, false}, {true, false, false, false, true},
      {true, false, true, false, false}, {false, true, true, true, true},
  };
  for (const auto& c : cases) {
    const std::string trace = std::to_string(c.subItems) + std::to_string(c.mac) + std::to_string(c.win) +
                              std::to_string(c.macInstaller) + std::to_string(c.winInstaller);
    list.GetRootItem()->DeleteSubItems();
    if (c.subItems) {
      CSwfItem* sub = list.GetRootItem()->AddSubItem();
      ASSERT_NE(sub, nullptr);
      ASSERT_TRUE(sub->SetSwfFile(CPathName(modeltest::WriteMovie(projectFolder + "sub.swf"))));
    }
    SelectOutputs(c.mac, c.win);
    list.SetOutputMacUniversalInstaller(c.macInstaller);
    list.SetOutputWinInstaller(c.winInstaller);
    list.SetOverwriteMacUniversalInstaller(true);
    list.SetOverwriteWinInstaller(true);
    ASSERT_TRUE(Build()) << trace << ": " << LastStatus();
    const std::vector<std::string>& log = builder.GetStatusLog();
    const auto count = [&log](const std::string& text) {
      return std::count_if(log.begin(), log.end(),
                           [&text](const std::string& line) { return line.find(text) != std::string::npos; });
    };
    EXPECT_EQ(count("Building the Mac screen saver \"Aquarium.saver\"..."), c.mac ? 1 : 0) << trace;
    EXPECT_EQ(count("Building the Windows screen saver \"Aquarium.scr\"..."), c.win ? 1 : 0) << trace;
    const bool windows = c.win || c.winInstaller;
    // Said once as the Windows saver is made, and kept to the end.
    EXPECT_EQ(count(mainOnly), c.subItems && windows ? 2 : 0) << trace;
    EXPECT_EQ(LastStatus().find(mainOnly) != std::string::npos, c.subItems && windows) << trace << ": " << LastStatus();

    // The bytes done of the bytes to do count up from none to all, in
    // steps of a twentieth at most.
    const auto checkCounts = [&log](const std::string& lead, const std::string& what) {
      std::vector<std::pair<u64, u64>> counts;
      for (const std::string& line : log) {
        if (line.rfind(lead, 0) != 0) continue;
        unsigned long long done = 0, total = 0;
        ASSERT_EQ(std::sscanf(line.c_str() + lead.size(), "%llu of %llu bytes", &done, &total), 2) << line;
        counts.emplace_back(done, total);
      }
      ASSERT_GE(counts.size(), 2u) << what;
      EXPECT_EQ(counts.front().first, 0u) << what;
      EXPECT_EQ(counts.back().first, counts.back().second) << what;
      EXPECT_GT(counts.back().second, u64(3) << 20) << what;
      EXPECT_LE(counts.size(), 22u) << what;
      for (size_t i = 1; i < counts.size(); ++i) {
        EXPECT_GE(counts[i].first, counts[i - 1].first) << what;
        EXPECT_EQ(counts[i].second, counts[0].second) << what;
      }
    };
    if (c.win) checkCounts("Building the Windows screen saver \"Aquarium.scr\": ", trace + " Windows saver");
    if (c.winInstaller)
      checkCounts("Building the installer \"Install_Aquarium.exe\": making its screen saver, ", trace + " its saver");

    // From an installer's start to the next output every text names it; its
    // compressing counts up from none to all of its saver's bytes.
    for (const auto& installer : {std::pair{c.macInstaller, std::string("Install_Aquarium.app")},
                                  std::pair{c.winInstaller, std::string("Install_Aquarium.exe")}}) {
      const bool on = installer.first;
      const std::string& name = installer.second;
      const auto start = std::find_if(log.begin(), log.end(), [&name](const std::string& line) {
        return line.rfind("Building the ", 0) == 0 && line.find("installer \"" + name + "\"...") != std::string::npos;
      });
      ASSERT_EQ(start != log.end(), on) << trace << " " << name;
      if (!on) continue;
      std::vector<std::pair<u64, u64>> counts;
      for (auto line = start + 1; line != log.end() && line->rfind("Building the M", 0) != 0 &&
                              line->rfind("Building the W", 0) != 0 && *line != "The outputs are built." &&
                              line + 1 != log.end();
           ++line) {
        if (line->find(mainOnly) != std::string::npos) continue;  // a note on the installer's saver
        EXPECT_NE(line->find("\"" + name + "\""), std::string::npos) << trace << ": " << *line;
        const std::string lead = "Building the installer \"" + name + "\": compressing, ";
        if (line->rfind(lead, 0) != 0) continue;
        unsigned long long done = 0, total = 0;
        ASSERT_EQ(std::sscanf(line->c_str() + lead.size(), "%llu of %llu bytes", &done, &total), 2) << *line;
        counts.emplace_back(done, total);
      }
      ASSERT_GE(counts.size(), 2u) << trace << " " << name;
      EXPECT_EQ(counts.front().first, 0u) << name;
      EXPECT_EQ(counts.back().first, counts.back().second) << name;
      EXPECT_GT(counts.back().second, u64(3) << 20) << name;
      EXPECT_LE(counts.size(), 22u) << name;  // in steps of a twentieth
      for (size_t i = 1; i < counts.size(); ++i) {
        EXPECT_GE(counts[i].first, counts[i - 1].first) << name;
        EXPECT_EQ(counts[i].second, counts[0].second) << name;
      }
    }
  }
}

// The application's own templates, as the bundle carries them.
class BundledTemplates : public SaverBuild {
 protected:
  void SetUp() override {
    SaverBuild::SetUp();
    CPathName base(nullptr);
    ASSERT_TRUE(base.SetToBundleResource("ss_data"));
    folders.SetBaseFolder(base);
    bundledEngine = base.GetAbsolutePath(0) + "ss/u/fssx";
  }
  std::string bundledEngine;
};

TEST_F(BundledTemplates, AProjectBuildsBothSaversAndLeavesNothingInTheWorkFolder) {
  AddExtra(AddFile("notes.txt", "notes"));
  ASSERT_TRUE(Build()) << LastStatus();
  EXPECT_EQ(FolderEntries(outputFolder), (std::vector<std::string>{"Aquarium.saver/", "Aquarium.scr"}));
  EXPECT_TRUE(FolderEntries(workFolder).empty());

  const std::string resources = MacOutput() + "/Contents/Resources/";
  EXPECT_EQ(FolderEntries(resources),
            (std::vector<std::string>{"English.lproj/", "Flash Player.plugin/", "French.lproj/", "__saver.swf",
                                      "fish.swf", "notes.txt", "ssc0.dat"}));

  // The engine stand-in: every placeholder replaced, its decoys untouched,
  // nothing else changed.
  const std::vector<u8> original = gbtest::ReadFile(bundledEngine);
  const std::vector<u8> patched = gbtest::ReadFile(MacOutput() + "/Contents/MacOS/fssx");
  ASSERT_EQ(patched.size(), original.size());
  const std::string name = builder.GetUniqueSaverName();
  const std::string text(patched.begin(), patched.end());
  const std::string before(original.begin(), original.end());
  size_t replaced = 0, unaligned = 0;
  for (size_t at = text.find(name); at != std::string::npos; at = text.find(name, at + 1)) {
    EXPECT_EQ(before.compare(at, 24, kSaverEnginePlaceholder), 0);
    ++replaced;
    unaligned += at % 4 != 0;
  }
  EXPECT_GE(replaced, 3u);
  EXPECT_GE(unaligned, 2u);
  std::string restored = text;
  for (size_t at = restored.find(name); at != std::string::npos; at = restored.find(name, at + 1))
    restored.replace(at, 24, kSaverEnginePlaceholder);
  EXPECT_EQ(restored, before);
  // The decoys are still there: a placeholder after a long run of 'X' among them.
  EXPECT_NE(text.find(std::string(120, 'X') + kSaverEnginePlaceholder), std::string::npos);

  CDataArchiveReader reader;
  ASSERT_TRUE(reader.Open(CPathName(WinOutput())));
  ASSERT_TRUE(reader.Load());
  EXPECT_EQ(reader.GetNamedFiles().size(), 3u);
  reader.DeleteUnpackedFiles();
  reader.Close();
}

// The Finder information and lock of every item below `folder` (by its path
// below it), as the platform layer reads them; sidecars of items are no
// items. `attributes` counts the user extended attributes met.
std::map<std::string, std::string> FinderInfoBelow(const std::string& folder, int& attributes) {
  std::map<std::string, std::string> found;
  std::vector<std::string> pending{""};
  while (!pending.empty()) {
    const std::string relative = pending.back();
    pending.pop_back();
    DIR* listing = opendir((folder + relative).c_str());
    if (!listing) continue;
    std::vector<std::string> names;
    while (const dirent* entry = readdir(listing)) names.emplace_back(entry->d_name);
    closedir(listing);
    for (const std::string& name : names) {
      if (name == "." || name == ".." || plat::IsHiddenSidecar(folder + relative, name)) continue;
      std::string path = folder;
      path += relative;
      path += name;
      plat::FinderInfoBytes info;
      EXPECT_EQ(plat::ReadFinderInfo(path, &info), noErr) << path;
      found[relative + name] = std::string(reinterpret_cast<const char*>(info.bytes), sizeof info.bytes) +
                               (plat::IsLocked(path) ? "locked" : "");
      char list[1024];
      const ssize_t length = llistxattr(path.c_str(), list, sizeof list);
      for (ssize_t at = 0; at < length; at += ssize_t(std::string(list + at).size()) + 1)
        attributes += std::string(list + at).rfind("user.", 0) == 0;
      struct stat item;
      if (lstat(path.c_str(), &item) == 0 && S_ISDIR(item.st_mode)) pending.push_back(relative + name + "/");
    }
  }
  return found;
}

// A volume without user extended attributes (a FAT or exFAT stick, an NFSv3
// share) takes every output: the Finder information and locks go to the
// items' sidecars, the same as the attributes would hold them, and an
// output that needs none has none.
TEST_F(BundledTemplates, WithoutExtendedAttributesEveryOutputIsBuiltWithItsFinderInformation) {
  list.SetOutputMacUniversalInstaller(true);
  list.SetOutputWinInstaller(true);
  list.SetOverwriteMacUniversalInstaller(true);
  list.SetOverwriteWinInstaller(true);
  ASSERT_TRUE(Build()) << LastStatus();
  int attributes = 0;
  const std::map<std::string, std::string> reference = FinderInfoBelow(outputFolder, attributes);
  EXPECT_GT(attributes, 0);
  ASSERT_GE(reference.size(), 4u);

  plat::SetExtendedAttributesRefusedForTesting(true);
  const bool built = Build();
  attributes = 0;
  const std::map<std::string, std::string> written = FinderInfoBelow(outputFolder, attributes);
  plat::SetExtendedAttributesRefusedForTesting(false);
  ASSERT_TRUE(built) << LastStatus();
  EXPECT_EQ(attributes, 0);
  EXPECT_EQ(written.size(), reference.size());
  for (const auto& [path, info] : reference) {
    const auto other = written.find(path);
    ASSERT_NE(other, written.end()) << path;
    EXPECT_EQ(other->second, info) << path;
  }
}

// The renames a build makes before it is stopped (see StopBeforeRename).
int renamesLeft = 0;

void StopBeforeRename() {
  if (--renamesLeft < 0) raise(SIGKILL);
}

// What an output holds that tells the builds apart: every name in it, and
// the extra file's text (a Windows saver holds it among its bytes).
std::string OutputSummary(const std::string& path) {
  struct stat info;
  if (lstat(path.c_str(), &info) != 0) return "missing";
  if (!S_ISDIR(info.st_mode)) {
    const std::vector<u8> bytes = gbtest::ReadFile(path);
    const std::string text(bytes.begin(), bytes.end());
    return text.find("version one") != std::string::npos   ? "file of version one"
           : text.find("version two") != std::string::npos ? "file of version two"
                                                            : "file of neither version";
  }
  std::string summary;
  for (const std::string& name : FolderEntries(path + "/Contents/Resources/")) summary += name + " ";
  return summary + gbtest::ReadTextFile(path + "/Contents/Resources/notes.txt");
}

// Where two items cannot be exchanged, a build stopped before any of its
// renames leaves each output the earlier one or a whole new one, or the
// earlier one aside, which the next build puts back first: never is an
// output missing, and nothing aside is left.
TEST_F(BundledTemplates, WithoutExchangeABuildStoppedBeforeAnyRenameNeverLosesAnOutput) {
  const std::string notes = AddFile("notes.txt", "version one");
  AddExtra(notes);
  ASSERT_TRUE(Build()) << LastStatus();
  const std::string outputs[] = {MacOutput(), WinOutput()};
  std::map<std::string, std::set<std::string>> whole;
  for (const std::string& output : outputs) whole[output].insert(OutputSummary(output));
  ASSERT_TRUE(gbtest::WriteFile(notes, "version two"));
  ASSERT_TRUE(Build()) << LastStatus();
  for (const std::string& output : outputs) whole[output].insert(OutputSummary(output));
  for (const auto& [output, summaries] : whole) ASSERT_EQ(summaries.size(), 2u) << output;

  bool finished = false;
  int stopped = 0;
  for (int stopAt = 0; !finished && stopAt < 100; ++stopAt) {
    SCOPED_TRACE("stopped before rename " + std::to_string(stopAt));
    ASSERT_TRUE(gbtest::WriteFile(notes, stopAt % 2 ? "version two" : "version one"));
    const pid_t pid = fork();
    if (pid == 0) {
      plat::SetExchangeRefusedForTesting(true);
      renamesLeft = stopAt;
      plat::SetBeforeRenameHookForTesting(StopBeforeRename);
      _exit(Build() ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    finished = WIFEXITED(status);
    if (finished) {
      EXPECT_EQ(WEXITSTATUS(status), 0);
    } else {
      ++stopped;
    }
    {
      // The next build begins with its turn at the output folder.
      COutputTurn next;
      ASSERT_TRUE(next.Take(CPathName(outputFolder)));
    }
    for (const std::string& output : outputs)
      EXPECT_EQ(whole[output].count(OutputSummary(output)), 1u) << output << ": " << OutputSummary(output);
    EXPECT_EQ(FolderEntries(outputFolder), (std::vector<std::string>{"Aquarium.saver/", "Aquarium.scr"}));
  }
  EXPECT_TRUE(finished);
  EXPECT_GE(stopped, 2);
}

TEST_F(BundledTemplates, TheToolBuildsAProjectFile) {
  // All four outputs: both savers and both installers.
  list.SetMacUniversalInstallerFileName("Install_Aquarium.app");
  list.SetWinInstallerFileName("Install_Aquarium.exe");
  list.SetOutputMacUniversalInstaller(true);
  list.SetOutputWinInstaller(true);
  EXPECT_EQ(savertest::RunBuildTool(list, projectFolder).status, 0);
  EXPECT_EQ(FolderEntries(outputFolder), (std::vector<std::string>{"Aquarium.saver/", "Aquarium.scr",
                                                                    "Install_Aquarium.app/", "Install_Aquarium.exe"}));
  EXPECT_EQ(FolderEntries(outputFolder + "Install_Aquarium.app/Contents/MacOS"), std::vector<std::string>{"Installer"});
  // The tool's work subfolder is left empty.
  EXPECT_TRUE(FolderEntries(CPathName(CPathName(workFolder).GetParentFolder(true)).GetString() + "_glimmerbox2").empty());
}

// A project whose extra files an output cannot hold is refused by the tool
// before anything is built: names that the systems fold into one, a name
// that Windows cannot hold beside the Windows outputs, a folder holding a
// name that Mac Roman cannot hold.
TEST_F(BundledTemplates, TheToolBuildsNothingOfAProjectWhoseFilesAnOutputCannotHold) {
  struct Case {
    const char* what;
    std::vector<std::string> files;   // host names below the project folder
    std::vector<std::string> extras;  // Mac Roman, below the project folder
    bool windows;                     // the Windows outputs are built too
  };
  const Case cases[] = {
      {"E acute in both cases", {"\xC3\x89.txt", "\xC3\xA9.txt"}, {"\x83.txt", "\x8E.txt"}, true},
      {"a name with a colon", {"a:b.txt"}, {"a:b.txt"}, true},
      {"a folder holding a CJK name", {"Folder/\xE6\x97\xA5.txt"}, {"Folder/"}, false},
  };
  for (const Case& c : cases) {
    SetUp();
    for (const std::string& file : c.files) AddFile(file, file);
    for (const std::string& extra : c.extras) AddExtra(projectFolder + extra);
    list.SetMacUniversalInstallerFileName("Install_Aquarium.app");
    list.SetWinInstallerFileName("Install_Aquarium.exe");
    list.SetOutputMacUniversalInstaller(true);
    SelectOutputs(true, c.windows);
    list.SetOutputWinInstaller(c.windows);
    EXPECT_EQ(savertest::RunBuildTool(list, projectFolder).status, 1) << c.what;
    EXPECT_TRUE(FolderEntries(outputFolder).empty()) << c.what;
  }
}

}  // namespace
