/*
 * Tests for CAppPreferences: the defaults of a first run, a round trip of every setting through
 * the per-user store named by kAppPreferencesDomain, strict reading of the project command, fields
 * kept when keys have the wrong type or the store cannot be opened, and writes limited to what an
 * instance changed. Each AppPreferencesTest points XDG_CONFIG_HOME at a folder of its own before
 * any preferences object is made, so no test sees another's store. Forked application instances
 * quit together while a write hook holds the store, to check that their recent files all survive.
 * The dialog tests drive the preferences dialog with a script and read back which command closed
 * it.
 */
#include "app/app_preferences.h"

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "app/app_version.h"
#include "app/application.h"
#include "foundation/preferences.h"
#include "tests/app/app_fixtures.h"
#include "tests/support/test_support.h"
#include "tests/support/ui_test_support.h"

namespace {

class AppPreferencesTest : public gbtest::HeadlessUiTest {
 protected:
  // The folder is named after the running test, so a store left by an earlier test is never read;
  // it must be set before the first Load or Save of the test.
  void SetUp() override {
    HeadlessUiTest::SetUp();
    // Every test starts from a store of its own.
    gbtest::SetEnvironment("XDG_CONFIG_HOME", gbtest::MakeTempFolder("prefs-" + std::string(
        ::testing::UnitTest::GetInstance()->current_test_info()->name())));
  }
  // Opens the raw store in the same domain and scope, so tests can read or plant keys beside
  // CAppPreferences. EXPECT is used because a fatal assertion cannot sit in a function that
  // returns a value; on failure the test goes on with an unopened store.
  static CPreferences& Store(CPreferences& store) {
    EXPECT_TRUE(store.Open(kAppPreferencesDomain, CPreferences::kScopeCurrentUserAnyHost));
    return store;
  }
};

// With no store file at all, Load still succeeds and every field keeps its constructor value: a
// 400 by 400 window at 50,50, updates checked, no recent projects, and room for five recent
// movies.
TEST_F(AppPreferencesTest, AFirstRunHasTheDefaultsAndAnEmptyStoreChangesNone) {
  CAppPreferences preferences;
  ASSERT_TRUE(preferences.Load());
  EXPECT_EQ(preferences.left, 50);
  EXPECT_EQ(preferences.top, 50);
  EXPECT_EQ(preferences.width, 400);
  EXPECT_EQ(preferences.height, 400);
  EXPECT_EQ(preferences.projectCommand, kProjectCommandNewFromMovie);
  EXPECT_TRUE(preferences.checkSoftwareUpdates);
  EXPECT_FALSE(preferences.alwaysOverwrite);
  EXPECT_FALSE(preferences.displayFullSettingsPath);
  EXPECT_EQ(preferences.recentProjects.GetCount(), 0);
  EXPECT_EQ(preferences.recentMovies.GetMaximum(), 5u);
  // Every entry of the colour table starts out as 0xFFFFFF.
  for (UInt32 colour : preferences.colours) EXPECT_EQ(colour, 0xFFFFFFu);
}

TEST_F(AppPreferencesTest, SaveWritesEveryKeyAndLoadReadsThemBack) {
  // The recent files are made on disk first, in a folder of their own, so the stored path can be
  // compared byte for byte.
  const std::string folder = gbtest::MakeTempFolder("recent-files");
  gbtest::WriteFile(folder + "a.gmx", "x");
  gbtest::WriteFile(folder + "m.swf", "x");
  CAppPreferences saved;
  saved.left = 120;
  saved.top = 80;
  saved.width = 640;
  saved.height = 480;
  saved.projectCommand = kProjectCommandOpen;
  saved.displayFullSettingsPath = true;
  saved.checkSoftwareUpdates = false;
  saved.alwaysOverwrite = true;
  saved.recentProjects.AddFile(apptest::PathOf(folder + "a.gmx"));
  saved.recentMovies.AddFile(apptest::PathOf(folder + "m.swf"));
  ASSERT_TRUE(saved.Save());

  CPreferences store;
  Store(store);
  SInt32 number = 0;
  bool flag = false;
  char text[256];
  // The stored key names are checked directly, so renaming a key fails here even though Load and
  // Save would still agree with each other.
  EXPECT_TRUE(store.GetInt("main_window_x", number) && number == 120);
  EXPECT_TRUE(store.GetInt("main_window_y", number) && number == 80);
  EXPECT_TRUE(store.GetInt("main_window_width", number) && number == 640);
  EXPECT_TRUE(store.GetInt("main_window_height", number) && number == 480);
  EXPECT_TRUE(store.GetString("project_command", text, sizeof(text)));
  EXPECT_STREQ(text, "open");
  EXPECT_TRUE(store.GetBool("display_full_settings_path", flag) && flag);
  EXPECT_TRUE(store.GetBool("check_software_updates", flag) && !flag);
  EXPECT_TRUE(store.GetBool("always_overwrite", flag) && flag);
  EXPECT_TRUE(store.GetString("recent_projects_1", text, sizeof(text)));
  EXPECT_EQ(std::string(text), folder + "a.gmx");
  EXPECT_TRUE(store.GetString("recent_swfs_1", text, sizeof(text)));
  // The list's maximum is stored beside its items; 5 is the default maximum checked by the first
  // test.
  EXPECT_TRUE(store.GetInt("recent_swfs_max", number) && number == 5);

  CAppPreferences loaded;
  ASSERT_TRUE(loaded.Load());
  EXPECT_EQ(loaded.left, 120);
  EXPECT_EQ(loaded.height, 480);
  EXPECT_EQ(loaded.projectCommand, kProjectCommandOpen);
  EXPECT_TRUE(loaded.displayFullSettingsPath);
  EXPECT_FALSE(loaded.checkSoftwareUpdates);
  EXPECT_TRUE(loaded.alwaysOverwrite);
  ASSERT_EQ(loaded.recentProjects.GetCount(), 1);
  EXPECT_EQ(loaded.recentProjects.GetAt(0)->GetString(), folder + "a.gmx");
  EXPECT_EQ(loaded.recentMovies.GetCount(), 1);
}

// The recent items are read whole: a path cut short would name another
// item, or none.
TEST_F(AppPreferencesTest, LongRecentPathsAreReadWhole) {
  std::string folder = gbtest::MakeTempFolder("recent-long");
  // Each pass nests a folder of 120 'r' characters inside the last one, so the final path passes
  // 300 bytes. That is longer than the 256-byte buffer the raw reads above use, so a reader with a
  // fixed buffer would cut it short.
  for (int i = 0; i < 3; ++i)
    folder = gbtest::MakeTempFolder(folder.substr(gbtest::TestRoot().size()) + std::string(120, 'r'));
  ASSERT_GT(folder.size(), 300u);
  gbtest::WriteFile(folder + "a.gmx", "x");
  CAppPreferences saved;
  saved.recentProjects.AddFile(apptest::PathOf(folder + "a.gmx"));
  ASSERT_TRUE(saved.Save());
  CAppPreferences loaded;
  ASSERT_TRUE(loaded.Load());
  ASSERT_EQ(loaded.recentProjects.GetCount(), 1);
  EXPECT_EQ(loaded.recentProjects.GetAt(0)->GetString(), folder + "a.gmx");
}

// Only the three exact words map to a command. A word with other case, a trailing blank, an empty
// string or extra characters after a valid word leaves the field as it was.
TEST_F(AppPreferencesTest, TheProjectCommandIsReadOnlyFromItsExactWords) {
  const struct {
    const char* stored;
    SInt32 expected;
  } cases[] = {
      {"new_from_swf", kProjectCommandNewFromMovie},
      {"new", kProjectCommandNew},
      {"open", kProjectCommandOpen},
      {"New", kProjectCommandNew + 10},  // other case: the field stays
      {"open ", kProjectCommandNew + 10},
      {"", kProjectCommandNew + 10},
      {"new_from_swf_and_more", kProjectCommandNew + 10},
  };
  for (const auto& c : cases) {
    {
      // The store is opened in an inner scope and closed before Load, so the planted key is
      // written before the preferences read it.
      CPreferences store;
      ASSERT_TRUE(Store(store).SetString("project_command", c.stored));
      ASSERT_TRUE(store.Close());
    }
    CAppPreferences preferences;
    // kProjectCommandNew + 10 matches none of the words, so a field the store did not change shows
    // up unchanged.
    preferences.projectCommand = kProjectCommandNew + 10;
    ASSERT_TRUE(preferences.Load());
    EXPECT_EQ(preferences.projectCommand, c.expected) << '"' << c.stored << '"';
  }
}

// A string is stored where a number is expected, and a number where a flag is expected. Load still
// succeeds but leaves both fields alone, here the 77 set beforehand and the false default.
TEST_F(AppPreferencesTest, KeysOfTheWrongTypeLeaveTheirFieldsAndAnUnknownCommandIsNotWritten) {
  {
    CPreferences store;
    Store(store);
    ASSERT_TRUE(store.SetString("main_window_x", "wide"));
    ASSERT_TRUE(store.SetInt("always_overwrite", 1));
    ASSERT_TRUE(store.SetString("project_command", "new"));
    ASSERT_TRUE(store.Close());
  }
  CAppPreferences preferences;
  preferences.left = 77;
  ASSERT_TRUE(preferences.Load());
  EXPECT_EQ(preferences.left, 77);
  EXPECT_FALSE(preferences.alwaysOverwrite);

  // A command outside 0..2 writes no key: the stored one stays.
  preferences.projectCommand = 3;
  ASSERT_TRUE(preferences.Save());
  CPreferences store;
  char text[64];
  ASSERT_TRUE(Store(store).GetString("project_command", text, sizeof(text)));
  EXPECT_STREQ(text, "new");
}

// Two instances read the store at their start; each writes back only what
// it changed, so that what the other stored since stays: an instance that
// changed nothing but its window's place does not put back the switches it
// read.
TEST_F(AppPreferencesTest, AnInstanceWritesBackOnlyTheSettingsItChanged) {
  {
    // The first save creates the store with left = 120 and alwaysOverwrite = false, the value both
    // instances then load.
    CAppPreferences first;
    first.left = 120;
    first.alwaysOverwrite = false;
    ASSERT_TRUE(first.Save());
  }
  // Both instances load the same state. The other instance changes five settings, while this one
  // changes only top, so its later save must put back none of the values it read.
  CAppPreferences mine, theirs;
  ASSERT_TRUE(mine.Load());
  ASSERT_TRUE(theirs.Load());
  theirs.alwaysOverwrite = true;
  theirs.displayFullSettingsPath = true;
  theirs.checkSoftwareUpdates = false;
  theirs.projectCommand = kProjectCommandOpen;
  theirs.left = 300;
  ASSERT_TRUE(theirs.Save());
  mine.top = 99;
  ASSERT_TRUE(mine.Save());
  {
    CAppPreferences stored;
    ASSERT_TRUE(stored.Load());
    EXPECT_TRUE(stored.alwaysOverwrite);
    EXPECT_TRUE(stored.displayFullSettingsPath);
    EXPECT_FALSE(stored.checkSoftwareUpdates);
    EXPECT_EQ(stored.projectCommand, kProjectCommandOpen);
    EXPECT_EQ(stored.left, 300);
    EXPECT_EQ(stored.top, 99);
  }
  // Saved once, what this instance wrote is what it knows the store holds:
  // the other's later change survives this one's next save too.
  theirs.alwaysOverwrite = false;
  ASSERT_TRUE(theirs.Save());
  ASSERT_TRUE(mine.Save());
  CAppPreferences stored;
  ASSERT_TRUE(stored.Load());
  EXPECT_FALSE(stored.alwaysOverwrite);
  EXPECT_EQ(stored.top, 99);
}

// A folder sits where the store's .plist file belongs. Load fails and leaves width at 999, and
// Save reports failure instead of writing.
TEST_F(AppPreferencesTest, AStoreThatCannotBeOpenedKeepsEveryField) {
  // A folder where the store's file should be: it cannot be read.
  const std::string root = gbtest::MakeTempFolder("blocked");
  gbtest::SetEnvironment("XDG_CONFIG_HOME", root);
  gbtest::MakeTempFolder("blocked/" + std::string(kAppPreferencesDomain) + ".plist");
  CAppPreferences preferences;
  preferences.width = 999;
  EXPECT_FALSE(preferences.Load());
  EXPECT_EQ(preferences.width, 999);
  EXPECT_FALSE(preferences.Save());
}

// Instances of the application, each with a project and a movie of its
// own, quitting at the same moment; each holds the store a while between
// reading it and writing it, so that their writes overlap.
class InstancesQuittingTogether : public apptest::MainWindowTest {
 protected:
  static constexpr int kInstances = 8;
  void SetUp() override {
    MainWindowTest::SetUp();
    gbtest::SetEnvironment("XDG_CONFIG_HOME", gbtest::MakeTempFolder("prefs-together"));
    // The hook sleeps 15 ms before each store write, so the eight instances' read-then-write
    // windows overlap. TearDown removes it so later fixtures write without delay.
    CPreferences::SetBeforeWriteHookForTesting(&HoldTheStore);
  }
  void TearDown() override {
    CPreferences::SetBeforeWriteHookForTesting(nullptr);
    MainWindowTest::TearDown();
  }
  static void HoldTheStore() { std::this_thread::sleep_for(std::chrono::milliseconds(15)); }
};

// Every instance's project and movie are among the recent ones stored, round
// after round, however the instances' writes fall.
TEST_F(InstancesQuittingTogether, EveryInstancesRecentFilesAreKept) {
  const std::string folder = apptest::CopyDemo("together");
  // Room in the lists for every instance of a round.
  Window().GetRecentProjects().SetMaxCount(2 * kInstances, true);
  Window().GetRecentMovies().SetMaxCount(2 * kInstances, true);
  for (int round = 0; round < 4; ++round) {
    SCOPED_TRACE(round);
    std::vector<std::string> projects, movies;
    for (int i = 0; i < kInstances; ++i) {
      const std::string name = std::to_string(round) + "-" + std::to_string(i);
      projects.push_back(folder);
      projects.back().append("P").append(name).append(".gmx");
      movies.push_back(folder);
      movies.back().append("M").append(name).append(".swf");
      ASSERT_TRUE(gbtest::WriteFile(projects.back(), gbtest::ReadFile(folder + "Demo.gmx")));
      ASSERT_TRUE(gbtest::WriteFile(movies.back(), gbtest::ReadFile(folder + "Demo.swf")));
    }
    // One deadline 300 ms ahead, taken before forking, lets every child call Quit at about the
    // same moment.
    const auto quit = std::chrono::steady_clock::now() + std::chrono::milliseconds(300);
    std::vector<pid_t> instances;
    for (int i = 0; i < kInstances; ++i) {
      const pid_t child = fork();
      ASSERT_GE(child, 0);
      // Each child opens its own project, adds its own movie, and waits for the deadline before it
      // quits. It exits 0 only when every step succeeded and no alert was shown. _exit skips
      // atexit handlers and stdio flushing in the child.
      if (child == 0) {
        Driver().ClearShown();
        bool ready = Window().OpenFile(apptest::PathOf(projects[size_t(i)]));
        ready = Window().GetRecentMovies().AddFile(apptest::PathOf(movies[size_t(i)]), true) && ready;
        std::this_thread::sleep_until(quit);
        ready = Window().Quit() && ready;
        ExitApplication();
        _exit(ready && AlertTexts().empty() ? 0 : 1);
      }
      instances.push_back(child);
    }
    for (const pid_t child : instances) {
      int status = -1;
      ASSERT_EQ(waitpid(child, &status, 0), child);
      EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    CAppPreferences stored;
    // The store is read after every child has exited. Any of the round's files missing from a list
    // is collected into lost, so a failure prints the missing paths.
    ASSERT_TRUE(stored.Load());
    const std::pair<const CRecentFileList*, const std::vector<std::string>*> lists[] = {
        {&stored.recentProjects, &projects}, {&stored.recentMovies, &movies}};
    for (const auto& [list, files] : lists) {
      std::vector<std::string> kept;
      kept.reserve(size_t(list->GetCount()));
      for (int i = 0; i < list->GetCount(); ++i) kept.push_back(list->GetAt(i)->GetString());
      std::vector<std::string> lost;
      for (const std::string& file : *files)
        if (std::find(kept.begin(), kept.end(), file) == kept.end()) lost.push_back(file);
      EXPECT_EQ(lost, std::vector<std::string>{});
    }
  }
}

class PreferencesDialogTest : public AppPreferencesTest {
 protected:
  // Loads the script into the driver, shows the dialog modally on the given preferences, and
  // returns the command that closed it. A script error is printed with the failed expectation.
  SInt32 Run(CAppPreferences& preferences, const std::string& script) {
    std::string error;
    EXPECT_TRUE(Driver().LoadScript(script, &error)) << error;
    CPreferencesDialog dialog(preferences);
    return dialog.DoModal(GetApplicationNib(), "IDD_PREFS", nullptr, CPreferencesDialog::kUserValue);
  }
};

TEST_F(PreferencesDialogTest, OkStoresTheSwitchesAndCancelKeepsThem) {
  CAppPreferences preferences;
  // Toggling cUpd and cOvr and then hitting ok flips checkSoftwareUpdates from true to false and
  // alwaysOverwrite from false to true.
  EXPECT_EQ(Run(preferences, "hit cUpd 2003\nhit cOvr 2003\nhit 'ok  ' 2003\n"), SInt32(kHICommandOK));
  EXPECT_FALSE(preferences.checkSoftwareUpdates);
  EXPECT_TRUE(preferences.alwaysOverwrite);
  EXPECT_FALSE(preferences.displayFullSettingsPath);

  // Ticking and then cancelling changes nothing.
  EXPECT_EQ(Run(preferences, "hit cUpd 2003\nhit cPth 2003\nhit 'not!' 2003\n"), SInt32(kHICommandCancel));
  EXPECT_FALSE(preferences.checkSoftwareUpdates);
  EXPECT_FALSE(preferences.displayFullSettingsPath);
  // Nobody answering is a cancel too.
  EXPECT_EQ(Run(preferences, "hit cUpd 2003\n"), SInt32(kHICommandCancel));
  EXPECT_FALSE(preferences.checkSoftwareUpdates);
}

TEST_F(PreferencesDialogTest, CheckNowReportsAndLeavesTheDialogOpen) {
  // An empty update address makes Check Now show an error alert. "answer ok" dismisses it, and the
  // dialog stays open until the later ok closes it.
  gbtest::SetEnvironment("GLIMMERBOX_UPDATE_URL", "");
  CAppPreferences preferences;
  EXPECT_EQ(Run(preferences, "hit bUpd 2003\nanswer ok\nhit 'ok  ' 2003\n"), SInt32(kHICommandOK));
  const plat::ShownRecord* report = Driver().LastAlert();
  ASSERT_NE(report, nullptr);
  EXPECT_EQ(report->title, "Error");
  EXPECT_EQ(report->text, "The update service cannot be reached.");
}

}  // namespace
