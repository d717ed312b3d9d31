/*
 * Tests of the project data lists: how CSaverDataList and CDataList derive output names from the
 * project name, count project changes, select and remove sub-items, place output paths in the
 * output folder and refuse output names before a build. NamesOf and ExpectNames read and compare
 * all ten output names in one step. Each test starts from a fresh list. Tests that measure changes
 * call ResetProjectChangeCount first, then read the count of the steps that follow with
 * TakeProjectChangeCount.
 */
#include "builders/data_list.h"

#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "builders/project_change_count.h"
#include "builders/saver_data_list.h"
#include "foundation/string_buffer.h"
#include "tests/builders/model_fixtures.h"
#include "tests/support/test_support.h"

namespace {

// Holds the ten output names: five built outputs, then their five installers. The field order is
// the order in which NamesOf fills them.
struct OutputNames {
  std::string macPpc, macIntel, macUniversal, win, linux;
  std::string macPpcInstaller, macIntelInstaller, macUniversalInstaller, winInstaller, linuxInstaller;
};

// The braced return fills OutputNames by position. Reordering the fields or the getters would
// silently pair a getter with the wrong field.
OutputNames NamesOf(const CSaverDataList& list) {
  return {list.GetMacPpcFileName(),          list.GetMacIntelFileName(),
          list.GetMacUniversalFileName(),    list.GetWinFileName(),
          list.GetLinuxFileName(),           list.GetMacPpcInstallerFileName(),
          list.GetMacIntelInstallerFileName(), list.GetMacUniversalInstallerFileName(),
          list.GetWinInstallerFileName(),    list.GetLinuxInstallerFileName()};
}

// Each name is compared on its own with EXPECT, so a failure names the one output that differs and
// the remaining names are still checked.
void ExpectNames(const CSaverDataList& list, const OutputNames& expected) {
  const OutputNames names = NamesOf(list);
  EXPECT_EQ(names.macPpc, expected.macPpc);
  EXPECT_EQ(names.macIntel, expected.macIntel);
  EXPECT_EQ(names.macUniversal, expected.macUniversal);
  EXPECT_EQ(names.win, expected.win);
  EXPECT_EQ(names.linux, expected.linux);
  EXPECT_EQ(names.macPpcInstaller, expected.macPpcInstaller);
  EXPECT_EQ(names.macIntelInstaller, expected.macIntelInstaller);
  EXPECT_EQ(names.macUniversalInstaller, expected.macUniversalInstaller);
  EXPECT_EQ(names.winInstaller, expected.winInstaller);
  EXPECT_EQ(names.linuxInstaller, expected.linuxInstaller);
}

// These are the names derived from "Untitled". Mac outputs end in ".saver" and Windows outputs in
// ".scr". The Linux output is the name followed by "rh". PPC and Intel add their tag before the
// extension. Installers add the "Install_" prefix and use ".app", ".exe" or "rh".
const OutputNames kUntitled = {"UntitledPPC.saver",       "UntitledIntel.saver",
                               "Untitled.saver",          "Untitled.scr",
                               "Untitledrh",              "Install_UntitledPPC.app",
                               "Install_UntitledIntel.app", "Install_Untitled.app",
                               "Install_Untitled.exe",    "Install_Untitledrh"};

TEST(SaverDataList, NewProjectHasTheScreenSaverDefaults) {
  CSaverDataList list;
  ExpectNames(list, kUntitled);
  EXPECT_EQ(list.GetName(), "Untitled");
  EXPECT_EQ(list.GetListName(), "flash_saver_datalist");
  EXPECT_TRUE(list.GetOutputDefaultFileNames());
  // A new saver project builds no installer and neither the Mac universal nor the Windows saver.
  EXPECT_FALSE(list.GetOutputMacUniversalInstaller() || list.GetOutputWinInstaller() ||
               list.GetOutputMacPpcInstaller() || list.GetOutputMacIntelInstaller() ||
               list.GetOutputLinuxInstaller());
  EXPECT_FALSE(list.GetOutputMacUniversal() || list.GetOutputWin());
  EXPECT_TRUE(list.GetExitOnMouseMove() && list.GetExitOnMouseClick() && list.GetExitOnKeyPress());
  EXPECT_TRUE(list.GetHideMouseCursor());
  EXPECT_EQ(list.GetInstallerType(), kInstallerTypeStandard);
  EXPECT_EQ(list.GetDoAfterInstall(), kDoAfterInstallNothing);
  // The default folder is a real path, not the null one, and it is the desktop.
  EXPECT_FALSE(list.GetOutputFolder().IsSameAs(CPathName(nullptr)));
  EXPECT_TRUE(list.GetOutputFolder().IsSameAs(CPathName::GetDesktopFolder()));
  // Nothing is current until SetCurrentDataIndex picks an item.
  EXPECT_EQ(list.GetCurrentData(), nullptr);
  CSwfItem* root = list.GetRootItem();
  // ASSERT ends the test here if the root is not a saver item, so the window getters below only
  // run on the expected kind.
  ASSERT_NE(dynamic_cast<CSaverSwfItem*>(root), nullptr);
  EXPECT_EQ(root->GetWindowName(), "MainWindow");
  EXPECT_TRUE(root->GetWindowIsVisible());
  EXPECT_EQ(root->GetWindowTitle(), "Window");
  EXPECT_EQ(root->GetWindowSizeMode(), kWindowSizeSwf);
  EXPECT_EQ(root->GetFlashQuality(), kFlashQualityHigh);
}

TEST(SaverDataList, RenamingDerivesTheOutputNamesWhileDefaultNamesAreOn) {
  CSaverDataList list;
  list.SetName("Aquarium");
  ExpectNames(list, {"AquariumPPC.saver", "AquariumIntel.saver", "Aquarium.saver", "Aquarium.scr",
                     "Aquariumrh", "Install_AquariumPPC.app", "Install_AquariumIntel.app",
                     "Install_Aquarium.app", "Install_Aquarium.exe", "Install_Aquariumrh"});

  // An empty name gives the bare extensions.
  list.SetName("");
  // For a saver list, an empty name derives names from the empty string itself. The projector list
  // below falls back to "Untitled" instead.
  EXPECT_EQ(list.GetMacUniversalFileName(), ".saver");
  EXPECT_EQ(list.GetMacUniversalInstallerFileName(), "Install_.app");

  // Names edited by hand are derived afresh by a rename, even to the same name.
  list.SetName("Aquarium");
  list.SetWinFileName("Mine.scr");
  // SetName does not skip an unchanged name while default names are on: it derives the names again
  // and overwrites "Mine.scr".
  list.SetName("Aquarium");
  EXPECT_EQ(list.GetWinFileName(), "Aquarium.scr");

  // With default names off a rename keeps every name.
  CSaverDataList fixed;
  // Reading a list whose XML sets output_default_filenames to false turns default names off
  // without calling any setter.
  ASSERT_TRUE(modeltest::ReadListXml(fixed, "<flash_saver_datalist output_default_filenames=\"false\" />",
                                     gbtest::MakeTempFolder("rename")));
  fixed.SetName("Aquarium");
  // The rename still changes the project name; only the derived output names stay at kUntitled.
  EXPECT_EQ(fixed.GetName(), "Aquarium");
  ExpectNames(fixed, kUntitled);
}

// A projector list derives application names (".app", ".exe", "rh") and has no installer names to
// check.
TEST(DataList, ProjectorListDerivesApplicationNames) {
  CDataList list;
  EXPECT_EQ(list.GetListName(), "flash_projector_datalist");
  // Unlike a saver list, a projector list does not hide the cursor by default.
  EXPECT_FALSE(list.GetHideMouseCursor());
  struct Case {
    const char* name;
    const char* ppc;
    const char* intel;
    const char* universal;
    const char* win;
    const char* linux;
  } cases[] = {
      {"Aquarium", "AquariumPPC.app", "AquariumIntel.app", "Aquarium.app", "Aquarium.exe", "Aquariumrh"},
      {"", "UntitledPPC.app", "UntitledIntel.app", "Untitled.app", "Untitled.exe", "Untitledrh"},
  };
  // The same list is reused, so the second case also shows that renaming from "Aquarium" to ""
  // derives the "Untitled" names afresh.
  for (const Case& c : cases) {
    list.SetName(c.name);
    EXPECT_EQ(list.GetMacPpcFileName(), c.ppc);
    EXPECT_EQ(list.GetMacIntelFileName(), c.intel);
    EXPECT_EQ(list.GetMacUniversalFileName(), c.universal);
    EXPECT_EQ(list.GetWinFileName(), c.win);
    EXPECT_EQ(list.GetLinuxFileName(), c.linux);
  }
}

// A projector's Windows output is a file for Windows; its Mac outputs may
// hold what Windows cannot, but no two outputs may be one file once letter
// case is folded.
TEST(DataList, ProjectorOutputNamesAreCheckedForTheSystemsTheyAreFor) {
  // The folder exists, so any refusal can only come from the names.
  const std::string folder = gbtest::MakeTempFolder("projector_names");
  struct Case {
    const char* universal;
    const char* win;  // "" when not built
    const char* refusal;
  } cases[] = {
      {"Reef: <1>.app", "Reef.exe", ""},
      {"Reef.app", "Reef <1>.exe", "\"Reef <1>.exe\" cannot be used on Windows"},
      {"Reef.app", "LPT1.exe", "\"LPT1.exe\" cannot be used on Windows"},
      {"Reef.app", "Reef.exe ", "\"Reef.exe \" cannot be used on Windows"},
      {"Reef.app", "", ""},
      // A ring in its two cases.
      {"\x81.EXE", "\x8C.exe", "Two outputs would be written to the same file \"\x8C.exe\""},
  };
  // Each case gets a fresh projector list that builds the Mac universal output, plus the Windows
  // output when the case gives a Windows name.
  for (const Case& c : cases) {
    CDataList list;
    list.SetOutputFolder(CPathName(folder));
    list.SetOutputMacUniversal(true);
    list.SetMacUniversalFileName(c.universal);
    list.SetOutputWin(c.win[0] != 0);
    // When the Windows output is off, its name still holds a '?'. The passing case with an empty
    // win field therefore shows that the name of an output not built is not refused.
    list.SetWinFileName(c.win[0] ? c.win : "Reef?.exe");
    // The message starts as "untouched", so a refusal is seen to write into it.
    CStringBuffer message("untouched");
    // ValidateOutputNames returns true exactly when the case expects no refusal. The streamed
    // names identify the failing case.
    EXPECT_EQ(list.ValidateOutputNames(&message), c.refusal[0] == 0) << c.universal << " " << c.win;
    if (c.refusal[0]) {
      // find is used rather than equality, so the refusal may wrap the quoted name and reason in
      // further text.
      EXPECT_NE(std::string(message.GetText()).find(c.refusal), std::string::npos) << message.GetText();
    }
  }
}

// Each setter must count one project change only when it stores a new value, and none when the
// value is already there.
TEST(SaverDataList, SettersCountOnlyRealChanges) {
  const CPathName fileA("/tmp/model-a.txt"), fileB("/tmp/model-b.txt");
  struct Case {
    const char* what;
    std::function<void(CSaverDataList&)> change;
    u32 counted;  // by the first call; a second identical call never counts
  } cases[] = {
      {"output folder", [&](CSaverDataList& l) { l.SetOutputFolder(CPathName("/tmp/elsewhere/")); }, 1},
      {"Mac icon", [&](CSaverDataList& l) { l.SetMacAppIconPath(fileA); }, 1},
      {"Windows icon", [&](CSaverDataList& l) { l.SetWinAppIconPath(fileA); }, 1},
      {"Linux icon", [&](CSaverDataList& l) { l.SetLinuxAppIconPath(fileA); }, 1},
      {"Mac PPC name", [](CSaverDataList& l) { l.SetMacPpcFileName("x"); }, 1},
      {"Mac Intel name", [](CSaverDataList& l) { l.SetMacIntelFileName("x"); }, 1},
      {"Mac name", [](CSaverDataList& l) { l.SetMacUniversalFileName("x"); }, 1},
      {"Windows name", [](CSaverDataList& l) { l.SetWinFileName("x"); }, 1},
      {"Linux name", [](CSaverDataList& l) { l.SetLinuxFileName("x"); }, 1},
      {"Mac output", [](CSaverDataList& l) { l.SetOutputMacUniversal(true); }, 1},
      {"Windows output", [](CSaverDataList& l) { l.SetOutputWin(true); }, 1},
      {"hide cursor", [](CSaverDataList& l) { l.SetHideMouseCursor(false); }, 1},
      {"overwrite Mac PPC", [](CSaverDataList& l) { l.SetOverwriteMacPpc(true); }, 0},
      {"overwrite Mac Intel", [](CSaverDataList& l) { l.SetOverwriteMacIntel(true); }, 0},
      {"overwrite Mac", [](CSaverDataList& l) { l.SetOverwriteMacUniversal(true); }, 0},
      {"overwrite Windows", [](CSaverDataList& l) { l.SetOverwriteWin(true); }, 0},
      {"overwrite Linux", [](CSaverDataList& l) { l.SetOverwriteLinux(true); }, 0},
      // The name, and the ten output names that default names derive from it.
      {"name", [](CSaverDataList& l) { l.SetName("Renamed"); }, 11},
      {"Mac installer", [](CSaverDataList& l) { l.SetOutputMacUniversalInstaller(true); }, 1},
      {"Windows installer", [](CSaverDataList& l) { l.SetOutputWinInstaller(true); }, 1},
      {"overwrite Mac installer", [](CSaverDataList& l) { l.SetOverwriteMacUniversalInstaller(true); }, 1},
      {"overwrite Windows installer", [](CSaverDataList& l) { l.SetOverwriteWinInstaller(true); }, 1},
      {"has picture", [](CSaverDataList& l) { l.SetInstallerHasCustomPic(true); }, 1},
      {"has ReadMe", [](CSaverDataList& l) { l.SetInstallerHasReadMe(true); }, 1},
      {"has licence", [](CSaverDataList& l) { l.SetInstallerHasLicense(true); }, 1},
      {"picture", [&](CSaverDataList& l) { l.SetInstallerCustomPic(fileB); }, 1},
      {"ReadMe", [&](CSaverDataList& l) { l.SetInstallerReadMe(fileB); }, 1},
      {"licence", [&](CSaverDataList& l) { l.SetInstallerLicense(fileB); }, 1},
      {"exit on move", [](CSaverDataList& l) { l.SetExitOnMouseMove(false); }, 1},
      {"exit on click", [](CSaverDataList& l) { l.SetExitOnMouseClick(false); }, 1},
      {"exit on key", [](CSaverDataList& l) { l.SetExitOnKeyPress(false); }, 1},
      {"installer type", [](CSaverDataList& l) { l.SetInstallerType(kInstallerTypeQuiet); }, 1},
      {"after install", [](CSaverDataList& l) { l.SetDoAfterInstall(kDoAfterInstallOpenSaverPanel); }, 1},
      {"Mac PPC installer name", [](CSaverDataList& l) { l.SetMacPpcInstallerFileName("i"); }, 1},
      {"Mac Intel installer name", [](CSaverDataList& l) { l.SetMacIntelInstallerFileName("i"); }, 1},
      {"Mac installer name", [](CSaverDataList& l) { l.SetMacUniversalInstallerFileName("i"); }, 1},
      {"Windows installer name", [](CSaverDataList& l) { l.SetWinInstallerFileName("i"); }, 1},
      {"Linux installer name", [](CSaverDataList& l) { l.SetLinuxInstallerFileName("i"); }, 1},
      {"window title", [](CSaverDataList& l) { l.GetRootItem()->SetWindowTitle("T"); }, 1},
      {"window name", [](CSaverDataList& l) { l.GetRootItem()->SetWindowName("N"); }, 1},
      {"window visible", [](CSaverDataList& l) { l.GetRootItem()->SetWindowIsVisible(false); }, 1},
      {"window mask", [&](CSaverDataList& l) { l.GetRootItem()->SetWindowMaskPath(fileA); }, 1},
      {"size mode", [](CSaverDataList& l) { l.GetRootItem()->SetWindowSizeMode(kWindowSizeCustom); }, 1},
      {"left mouse", [](CSaverDataList& l) { l.GetRootItem()->SetLeftMouseAction(kMouseActionDrag); }, 1},
      {"right mouse", [](CSaverDataList& l) { l.GetRootItem()->SetRightMouseAction(kMouseActionIgnore); }, 1},
      {"escape", [](CSaverDataList& l) { l.GetRootItem()->SetExitOnEscape(false); }, 1},
      {"use colour", [](CSaverDataList& l) { l.GetRootItem()->SetUseFlashBgColor(true); }, 1},
      {"colour", [](CSaverDataList& l) { l.GetRootItem()->SetFlashBgColor(0x00FF8040); }, 1},
      {"quality", [](CSaverDataList& l) { l.GetRootItem()->SetFlashQuality(kFlashQualityBest); }, 1},
  };
  // A fresh list per case, with the count reset after construction, means only the change itself
  // is counted and not the list's own setup.
  for (const Case& c : cases) {
    CSaverDataList list;
    ResetProjectChangeCount();
    c.change(list);
    // Taking with true starts the count afresh. That is why the second take expects 0 rather than
    // the first count again.
    EXPECT_EQ(TakeProjectChangeCount(true), c.counted) << c.what;
    // Repeating the identical change proves the setter compares before it stores. The overwrite
    // flags of the built outputs count 0 even the first time, while those of the installers count
    // 1.
    c.change(list);
    EXPECT_EQ(TakeProjectChangeCount(true), 0u) << c.what << " again";
  }
}

// A path that differs only in letter case names another item on the volumes
// here: the setter stores it. The same path, however it is written, is no
// change.
TEST(SaverDataList, PathSettersTellPathsApartByLetterCase) {
  // Two files whose names differ only in letter case must both exist for the readme setter to tell
  // them apart.
  const std::string folder = gbtest::MakeTempFolder("path-setters");
  ASSERT_TRUE(gbtest::WriteFile(folder + "a.swf", "FWS"));
  ASSERT_TRUE(gbtest::WriteFile(folder + "A.swf", "FWS"));
  CSaverDataList list;
  // The first setting differs from the desktop default, so the setter reports a change.
  EXPECT_TRUE(list.SetOutputFolder(CPathName("/tmp/Output/")));
  // The reset comes after the first setting, so the total at the end counts only the later steps.
  ResetProjectChangeCount();
  EXPECT_FALSE(list.SetOutputFolder(CPathName("/tmp/Output/")));
  // The path differing only in case is stored as written and reported as a change.
  EXPECT_TRUE(list.SetOutputFolder(CPathName("/TMP/output/")));
  EXPECT_EQ(list.GetOutputFolder().GetString(), "/TMP/output/");
  EXPECT_TRUE(list.SetInstallerReadMe(CPathName(folder + "a.swf")));
  EXPECT_FALSE(list.SetInstallerReadMe(CPathName(folder + "a.swf")));
  EXPECT_TRUE(list.SetInstallerReadMe(CPathName(folder + "A.swf")));
  EXPECT_EQ(list.GetInstallerReadMe().GetString(), folder + "A.swf");
  // The icon setters report true whether or not the path changed.
  EXPECT_TRUE(list.SetMacAppIconPath(CPathName("/tmp/a.icns")));
  EXPECT_TRUE(list.SetMacAppIconPath(CPathName("/tmp/a.icns")));
  EXPECT_TRUE(list.SetMacAppIconPath(CPathName("/tmp/A.icns")));
  // The 5 counts the folder at 240, the readmes at 242 and 244, and the icons at 247 and 249. The
  // repeats at 239 and 243 count nothing, and neither does the repeated icon at 248, even though
  // it returns true.
  EXPECT_EQ(TakeProjectChangeCount(true), 5u);
  // So does the movie.
  ASSERT_TRUE(list.GetRootItem()->SetSwfFile(CPathName(modeltest::WriteMovie(folder + "m.swf"))));
  ASSERT_TRUE(list.GetRootItem()->SetSwfFile(CPathName(modeltest::WriteMovie(folder + "M.swf"))));
  EXPECT_EQ(list.GetRootItem()->GetSwfFile().GetString(), folder + "M.swf");
}

TEST(SaverDataList, ResetCountsTheRootWindowMadeVisibleAndTheNamesItGivesBack) {
  CSaverDataList list;
  // These two changes give Reset something to undo.
  list.GetRootItem()->SetWindowIsVisible(false);
  list.SetWinFileName("Other.scr");
  ResetProjectChangeCount();
  list.Reset();
  // The window made visible and named again after the item's reset, and
  // the Windows output's name given back.
  EXPECT_EQ(TakeProjectChangeCount(false), 3u);
  EXPECT_EQ(list.GetWinFileName(), "Untitled.scr");
}

// Renaming the project with default names on renames its outputs: the
// same name given again still gives back an output name changed since.
TEST(SaverDataList, ARenameCountsAsDoTheOutputNamesItGivesBack) {
  CSaverDataList list;
  list.SetWinFileName("Other.scr");
  ResetProjectChangeCount();
  list.SetName("Untitled");
  // The 1 is the Windows name going from "Other.scr" back to "Untitled.scr". The project name and
  // the other nine names already match, so nothing else counts.
  EXPECT_EQ(TakeProjectChangeCount(true), 1u);
  EXPECT_EQ(list.GetWinFileName(), "Untitled.scr");
  // Now every derived name already matches, so the same rename counts nothing.
  list.SetName("Untitled");
  EXPECT_EQ(TakeProjectChangeCount(true), 0u);
}

// Index 0 is the root, and 1 onward are the root's direct sub-items in the order they were added.
// Items nested deeper have no index.
TEST(DataList, CurrentDataSelectsTheRootOrOneOfItsSubItems) {
  CSaverDataList list;
  CSwfItem* root = list.GetRootItem();
  CSwfItem* first = root->AddSubItem();
  CSwfItem* second = root->AddSubItem();
  // The nested item belongs to the first sub-item, so it has no index of its own.
  CSwfItem* nested = first->AddSubItem();
  EXPECT_EQ(first->GetParent(), root);
  struct Case {
    int index;
    bool ok;
    CSwfItem* selected;
  } cases[] = {{0, true, root}, {1, true, first}, {2, true, second}, {3, false, nullptr}, {-1, false, nullptr}};
  for (const Case& c : cases) {
    EXPECT_EQ(list.SetCurrentDataIndex(c.index), c.ok) << c.index;
    EXPECT_EQ(list.GetCurrentData(), c.selected) << c.index;
  }
  // GetCurrentDataIndex maps back: a nested item or null gives -1.
  EXPECT_EQ(list.GetCurrentDataIndex(root), 0);
  EXPECT_EQ(list.GetCurrentDataIndex(second), 2);
  EXPECT_EQ(list.GetCurrentDataIndex(nested), -1);
  EXPECT_EQ(list.GetCurrentDataIndex(nullptr), -1);
}

// Only the root's direct sub-items are removed. Removing the current one clears the selection.
TEST(DataList, RemoveSubItemDeletesOnlyTheRootsSubItems) {
  CSaverDataList list;
  CSwfItem* root = list.GetRootItem();
  CSwfItem* first = root->AddSubItem();
  ASSERT_NE(root->AddSubItem(), nullptr);
  CSwfItem* nested = first->AddSubItem();
  CSaverDataList other;

  ASSERT_TRUE(list.SetCurrentDataIndex(1));
  // Null and the root itself are refused.
  EXPECT_FALSE(list.RemoveSubItem(nullptr));
  EXPECT_FALSE(list.RemoveSubItem(root));
  // Items that are not the root's sub-items change nothing, current data included.
  EXPECT_TRUE(list.RemoveSubItem(nested));
  EXPECT_TRUE(list.RemoveSubItem(other.GetRootItem()));
  EXPECT_EQ(list.GetCurrentData(), first);
  EXPECT_EQ(root->GetSubItemCount(), 2);

  // The removed item was current, so current data becomes null. The one sub-item left is the one
  // added second.
  EXPECT_TRUE(list.RemoveSubItem(first));
  EXPECT_EQ(root->GetSubItemCount(), 1);
  EXPECT_EQ(list.GetCurrentData(), nullptr);

  // Index 1 now names the remaining sub-item. Deleting every sub-item clears the selection too.
  ASSERT_TRUE(list.SetCurrentDataIndex(1));
  EXPECT_TRUE(list.DeleteAllSubItems());
  EXPECT_EQ(root->GetSubItemCount(), 0);
  EXPECT_EQ(list.GetCurrentData(), nullptr);
}

TEST(SaverDataList, OutputPathsLieInTheOutputFolder) {
  CSaverDataList list;
  const std::string folder = gbtest::MakeTempFolder("outputs");
  list.SetOutputFolder(CPathName(folder));
  list.SetName("Aquarium");
  struct Case {
    // All ten path getters share this signature: they fill the path and report success. That lets
    // one loop drive them through a member pointer.
    bool (CSaverDataList::*pathOf)(CPathName&) const;
    const char* name;
  } cases[] = {
      {&CSaverDataList::GetMacPpcOutputPath, "AquariumPPC.saver"},
      {&CSaverDataList::GetMacIntelOutputPath, "AquariumIntel.saver"},
      {&CSaverDataList::GetMacUniversalOutputPath, "Aquarium.saver"},
      {&CSaverDataList::GetWinOutputPath, "Aquarium.scr"},
      {&CSaverDataList::GetLinuxOutputPath, "Aquariumrh"},
      {&CSaverDataList::GetMacPpcInstallerOutputPath, "Install_AquariumPPC.app"},
      {&CSaverDataList::GetMacIntelInstallerOutputPath, "Install_AquariumIntel.app"},
      {&CSaverDataList::GetMacUniversalInstallerOutputPath, "Install_Aquarium.app"},
      {&CSaverDataList::GetWinInstallerOutputPath, "Install_Aquarium.exe"},
      {&CSaverDataList::GetLinuxInstallerOutputPath, "Install_Aquariumrh"},
  };
  for (const Case& c : cases) {
    // The path starts null, so a success has to fill it.
    CPathName path(nullptr);
    EXPECT_TRUE((list.*c.pathOf)(path));
    // The expected path is the folder string followed directly by the derived name.
    EXPECT_EQ(path.GetString(), folder + c.name);
  }

  // A name that is no one item's name gives no path, not a stale one.
  CPathName path("/stale");
  list.SetWinFileName("");
  EXPECT_FALSE(list.GetWinOutputPath(path));
  EXPECT_TRUE(path.IsEmpty());
  // A name that climbs out of the folder is refused like the empty one.
  list.SetWinFileName("../Aquarium.scr");
  EXPECT_FALSE(list.GetWinOutputPath(path));
  EXPECT_TRUE(path.IsEmpty());
}

TEST(SaverDataList, OutputNamesAreCheckedBeforeABuild) {
  const std::string folder = gbtest::MakeTempFolder("check_names");
  struct Case {
    const char* what;
    std::function<void(CSaverDataList&)> setUp;
    bool ok;
    const char* shownName;   // the name the message quotes
    const char* reason = "";  // and what it says of it
  } cases[] = {
      {"defaults", [](CSaverDataList&) {}, true, ""},
      {"empty", [](CSaverDataList& l) { l.SetWinFileName(""); }, false, "\"\""},
      {"dot", [](CSaverDataList& l) { l.SetMacUniversalFileName("."); }, false, "\".\""},
      {"dot dot", [](CSaverDataList& l) { l.SetWinInstallerFileName(".."); }, false, "\"..\""},
      {"slash", [](CSaverDataList& l) { l.SetMacUniversalInstallerFileName("a/b.app"); }, false, "\"a/b.app\""},
      {"climbing", [](CSaverDataList& l) { l.SetWinFileName("../x.scr"); }, false, "\"../x.scr\""},
      {"too long", [](CSaverDataList& l) { l.SetWinFileName(std::string(256, 'a').c_str()); }, false, "aaaa"},
      // Mac Roman letters take two bytes each in the file system's UTF-8.
      {"long letters fit", [](CSaverDataList& l) { l.SetWinFileName(std::string(127, '\x8E').c_str()); }, true, ""},
      {"long letters too long",
       [](CSaverDataList& l) { l.SetWinFileName(std::string(128, '\x8E').c_str()); }, false, "\x8E\x8E"},
      {"shared path",
       [](CSaverDataList& l) {
         // "Same" and "same" fold to one file. The message quotes the name set second.
         l.SetWinFileName("Same");
         l.SetWinInstallerFileName("same");
       },
       false, "\"same\""},
      // The systems the outputs are for fold every letter Mac Roman holds.
      {"shared path in the two cases of E acute",
       [](CSaverDataList& l) {
         l.SetWinFileName("\x83.exe");
         l.SetWinInstallerFileName("\x8E.EXE");
       },
       false, "\"\x8E.EXE\"", "Two outputs would be written to the same file"},
      {"shared path in the two cases of Y diaeresis",
       [](CSaverDataList& l) {
         l.SetMacUniversalFileName("\xD9");
         l.SetWinFileName("\xD8");
       },
       false, "\"\xD8\"", "Two outputs would be written to the same file"},
      // Names of files made for Windows: the Windows saver, also as the
      // installer installs it, and the installer.
      {"a Windows saver name with a colon", [](CSaverDataList& l) { l.SetWinFileName("a:b.scr"); }, false,
       "\"a:b.scr\"", "cannot be used on Windows"},
      {"a Windows saver name that is a device name", [](CSaverDataList& l) { l.SetWinFileName("Con.scr"); }, false,
       "\"Con.scr\"", "cannot be used on Windows"},
      {"the saver's name in the Windows installer",
       [](CSaverDataList& l) {
         // The Windows saver is not built, but the Windows installer still carries it under this
         // name, so the name is checked for Windows.
         l.SetOutputWin(false);
         l.SetWinFileName("why?.scr");
       },
       false, "\"why?.scr\"", "cannot be used on Windows"},
      {"a Windows installer name ending in a dot", [](CSaverDataList& l) { l.SetWinInstallerFileName("Install."); },
       false, "\"Install.\"", "cannot be used on Windows"},
      {"Windows names that only look like a port's",
       [](CSaverDataList& l) {
         // Only some numbered port names are refused: "LPT1.exe" is refused in the projector test,
         // while these pass.
         l.SetWinFileName("COM0.scr");
         l.SetWinInstallerFileName("lpt0.exe");
       },
       true, ""},
      {"Mac outputs hold what Windows cannot",
       [](CSaverDataList& l) {
         // A colon, '?', angle brackets and a trailing dot are allowed in the Mac outputs' names.
         l.SetMacUniversalFileName("a:b?.saver");
         l.SetMacUniversalInstallerFileName("Install <1>.");
       },
       true, ""},
      {"a Windows name of an output not built",
       [](CSaverDataList& l) {
         // With both Windows outputs off, neither Windows name is checked.
         l.SetOutputWin(false);
         l.SetOutputWinInstaller(false);
         l.SetWinFileName("a:b.scr");
         l.SetWinInstallerFileName("aux");
       },
       true, ""},
      {"shared path of an output not built",
       [](CSaverDataList& l) {
         // A collision with the name of an output that is not built is not a refusal.
         l.SetWinFileName("Same");
         l.SetOutputWinInstaller(false);
         l.SetWinInstallerFileName("Same");
       },
       true, ""},
      {"bad name of an output not built",
       [](CSaverDataList& l) {
         // An empty name is not refused when its output is not built. That holds here for both the
         // Mac universal and PPC names.
         l.SetOutputMacUniversal(false);
         l.SetMacUniversalFileName("");
         l.SetMacPpcFileName("");
       },
       true, ""},
      {"no output folder", [](CSaverDataList& l) { l.SetOutputFolder(CPathName(nullptr)); }, false,
       "\"Untitled.saver\""},
  };
  for (const Case& c : cases) {
    CSaverDataList list;
    list.SetOutputFolder(CPathName(folder));
    list.SetOutputMacUniversal(true);
    list.SetOutputMacUniversalInstaller(true);
    list.SetOutputWin(true);
    list.SetOutputWinInstaller(true);
    // setUp runs after the four outputs are switched on, so a case only has to turn outputs off or
    // rename them.
    c.setUp(list);
    CStringBuffer message("untouched");
    EXPECT_EQ(list.ValidateOutputNames(&message), c.ok) << c.what;
    if (c.ok) {
      // A passing check leaves the message as it was.
      EXPECT_STREQ(message.GetText(), "untouched") << c.what;
    } else {
      const std::string text = message.GetText();
      EXPECT_NE(text.find(c.shownName), std::string::npos) << c.what << ": " << text;
      EXPECT_NE(text.find(c.reason), std::string::npos) << c.what << ": " << text;
    }
  }
  // No message wanted: only the verdict.
  CSaverDataList list;
  list.SetOutputWin(true);
  list.SetWinFileName("");
  // A null message is allowed; the caller then gets only the verdict.
  EXPECT_FALSE(list.ValidateOutputNames(nullptr));
}

}  // namespace
