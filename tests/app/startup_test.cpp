// Start-up of the application's program: the system checks, which stop it,
// and the warnings, after which it goes on.
#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/app_version.h"
#include "platform/roots.h"
#include "tests/app/app_fixtures.h"
#include "tests/support/test_support.h"

namespace {

std::string PreferencesFile(const std::string& root) {
  return root + "config/" + std::string(kAppPreferencesDomain) + ".plist";
}

TEST(StartUp, ASystemThatIsTooOldStopsTheApplication) {
  const struct {
    const char* gestalt;
    const char* message;
  } cases[] = {
      {"sysv=0x0860", "Error\nGlimmerbox needs system 9 or later."},
      {"sysv=", "Error\nGlimmerbox needs system 9 or later."},
      {"sysv=0x0922,cbon=0x0105", "Error\nGlimmerbox needs a newer Carbon library."},
      {"qtim=0x03FF0000", "Error\nGlimmerbox needs QuickTime 4 or later."},
      {"qtim=", "Error\nGlimmerbox needs QuickTime 4 or later."},
  };
  int n = 0;
  for (const auto& c : cases) {
    const std::string root = gbtest::MakeTempFolder("too-old-" + std::to_string(++n));
    const apptest::ProgramRun run = apptest::RunProgram({}, root, {{"GLIMMERBOX_GESTALT", c.gestalt}});
    EXPECT_EQ(run.status, 1) << c.gestalt;
    EXPECT_NE(run.err.find(c.message), std::string::npos) << c.gestalt << "\n" << run.err;
    // The process ends where it stops: nothing is saved.
    EXPECT_FALSE(gbtest::FileExists(PreferencesFile(root))) << c.gestalt;
  }
}

TEST(StartUp, AnOlderSystemWithTheCarbonLibraryStarts) {
  const std::string root = gbtest::MakeTempFolder("old-enough");
  const apptest::ProgramRun run = apptest::RunProgram({}, root, {{"GLIMMERBOX_GESTALT", "sysv=0x0922,cbon=0x0106"}});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err.find("Error"), std::string::npos) << run.err;
  EXPECT_TRUE(gbtest::FileExists(PreferencesFile(root)));
}

TEST(StartUp, AMissingWorkFolderOrHelpDocumentOnlyWarns) {
  // The temporary items are a file: no work folder can be made.
  const std::string root = gbtest::MakeTempFolder("warnings");
  mkdir((root + "tmp").c_str(), 0700);
  ASSERT_TRUE(gbtest::WriteFile(root + "tmp/TemporaryItems-" + std::to_string(getuid()), "not a folder"));
  // A bundle of its own, with no help document beside it.
  const std::string bundle = gbtest::MakeTempFolder("warnings/elsewhere/Glimmerbox.app/Contents");
  ASSERT_EQ(symlink((plat::ApplicationBundle() + "Contents/Resources").c_str(), (bundle + "Resources").c_str()), 0);
  const apptest::ProgramRun run =
      apptest::RunProgram({}, root, {{"GLIMMERBOX_BUNDLE", root + "elsewhere/Glimmerbox.app"}});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.err.find("Error\nThe work folder cannot be made (error "), std::string::npos) << run.err;
  EXPECT_NE(run.err.find("Error\nThe help document \"Glimmerbox 2 Help.pdf\" cannot be found next to the application."),
            std::string::npos)
      << run.err;
  // Start-up went on to its end: the preferences were saved at exit.
  EXPECT_TRUE(gbtest::FileExists(PreferencesFile(root)));
}

// A preferences file that the reader refuses, hostile or not, is handled
// as a damaged one: the application says where and why it cannot be read,
// starts with the default settings, and keeps the file beside the new one.
TEST(StartUp, APreferencesFileThatCannotBeReadOnlyWarns) {
  std::string nested = "<?xml version=\"1.0\"?>\n<!DOCTYPE plist [\n<!ENTITY e0 \"x\">\n";
  for (int i = 1; i < 40000; ++i)
    nested += "<!ENTITY e" + std::to_string(i) + " \"&e" + std::to_string(i - 1) + ";\">\n";
  nested += "]>\n<plist version=\"1.0\"><dict><key>k</key><string>&e39999;</string></dict></plist>\n";
  std::string defaults = "<!DOCTYPE plist [<!ATTLIST string a CDATA \"" + std::string(size_t(256) << 10, 'v') +
                         "\">]>\n<plist version=\"1.0\"><dict>";
  for (int i = 0; i < 400; ++i) defaults += "<key>k" + std::to_string(i) + "</key><string/>";
  defaults += "</dict></plist>\n";
  const struct {
    const char* what;
    std::string text;
    const char* why;  // the message holds it
  } cases[] = {
      {"entities nested deeper than the stack holds", nested, " (line 67, column 14: entities nested too deeply"},
      {"a large attribute default on many elements", defaults, " (line 2, column "},
      {"no property list", "<plist version=\"1.0\"><dict><key>k</key></plist>", " (line 1, column "},
  };
  for (const auto& c : cases) {
    const std::string root = gbtest::MakeTempFolder(std::string("damaged-preferences-") + c.what);
    const std::string file = PreferencesFile(root);
    mkdir((root + "config").c_str(), 0700);
    ASSERT_TRUE(gbtest::WriteFile(file, c.text)) << c.what;
    const apptest::ProgramRun run = apptest::RunProgram({}, root);
    EXPECT_EQ(run.status, 0) << c.what << "\n" << run.err;
    const std::string said = "Error\nThe preferences file \"" + file + "\" cannot be read";
    EXPECT_NE(run.err.find(said + c.why), std::string::npos) << c.what << "\n" << run.err.substr(0, 2000);
    // The new file holds the settings of this run; the old one is kept.
    EXPECT_EQ(gbtest::ReadTextFile(file + ".damaged"), c.text) << c.what;
    EXPECT_NE(gbtest::ReadTextFile(file).find("<plist"), std::string::npos) << c.what;
  }
}

// Each damaged preferences file is kept: one found at a later start does
// not take the place of the copy kept at an earlier one.
TEST(StartUp, EachDamagedPreferencesFileIsKept) {
  const std::string root = gbtest::MakeTempFolder("damaged-in-turn");
  const std::string file = PreferencesFile(root);
  mkdir((root + "config").c_str(), 0700);
  const std::vector<std::string> copies = {file + ".damaged", file + ".damaged-2", file + ".damaged-3"};
  const auto damaged = [](size_t run) { return "<plist><dict><key>run " + std::to_string(run); };
  for (size_t run = 0; run < copies.size(); ++run) {
    ASSERT_TRUE(gbtest::WriteFile(file, damaged(run)));
    const apptest::ProgramRun ran = apptest::RunProgram({}, root);
    EXPECT_EQ(ran.status, 0) << ran.err;
    EXPECT_NE(ran.err.find("Error\nThe preferences file \"" + file + "\" cannot be read (line 1, column "),
              std::string::npos)
        << ran.err;
  }
  for (size_t run = 0; run < copies.size(); ++run) EXPECT_EQ(gbtest::ReadTextFile(copies[run]), damaged(run));
  EXPECT_NE(gbtest::ReadTextFile(file).find("<plist"), std::string::npos);
}

// The settings of a run are stored or the user hears why not, with the
// file named: a file that cannot be read is reported at start-up, one that
// cannot be written at exit. A link that leads to no file yet makes the
// file it names.
TEST(StartUp, PreferencesThatCannotBeStoredAreReported) {
  const std::string unread = " cannot be read (it is a folder). Glimmerbox starts with its default settings and "
                             "leaves the file as it is.";
  const struct {
    const char* what;
    std::function<void(const std::string& root)> make;
    std::vector<std::string> said;  // after "Error\nThe preferences file \"<file>\""
    const char* made;               // the file that holds the settings at the end
  } cases[] = {
      {"a folder in its place",
       [](const std::string& root) { ASSERT_EQ(mkdir(PreferencesFile(root).c_str(), 0700), 0); },
       {unread, " cannot be written (it is a folder). The settings and recent files of this run are not kept."},
       nullptr},
      {"a link that leads to no file yet",
       [](const std::string& root) {
         ASSERT_EQ(mkdir((root + "dotfiles").c_str(), 0700), 0);
         ASSERT_EQ(symlink("../dotfiles/preferences.plist", PreferencesFile(root).c_str()), 0);
       },
       {}, "dotfiles/preferences.plist"},
      {"a link into a folder that does not exist",
       [](const std::string& root) {
         ASSERT_EQ(symlink((root + "gone/preferences.plist").c_str(), PreferencesFile(root).c_str()), 0);
       },
       {" cannot be written (it cannot be found). The settings and recent files of this run are not kept."}, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string root = gbtest::MakeTempFolder(std::string("unstored-preferences-") + c.what);
    mkdir((root + "config").c_str(), 0700);
    c.make(root);
    const apptest::ProgramRun run = apptest::RunProgram({}, root);
    EXPECT_EQ(run.status, 0) << run.err;
    std::vector<std::string> said;
    const std::string prefix = "Error\nThe preferences file \"" + PreferencesFile(root) + "\"";
    for (size_t at = run.err.find(prefix); at != std::string::npos; at = run.err.find(prefix, at + 1)) {
      const size_t end = run.err.find('\n', at + prefix.size());
      said.push_back(run.err.substr(at + prefix.size(), end == std::string::npos ? end : end - at - prefix.size()));
    }
    EXPECT_EQ(said, c.said) << run.err;
    if (c.made) {
      EXPECT_NE(gbtest::ReadTextFile(root + c.made).find("<key>recent_projects_max</key>"), std::string::npos);
    }
    EXPECT_FALSE(gbtest::FileExists(root + "gone"));
  }
}

// On a volume that cannot be written, the settings of the run cannot be
// stored, and the user hears so at exit.
TEST(StartUp, PreferencesOnAReadOnlyVolumeAreReportedAtExit) {
  const std::string root = gbtest::MakeTempFolder("read-only-preferences");
  const std::string source = gbtest::MakeTempFolder("read-only-preferences-source");
  mkdir((root + "config").c_str(), 0700);
  gbtest::PassThroughVolume volume(source, root + "config", {"-r"});
  if (!volume.IsMounted()) GTEST_SKIP() << "no FUSE volume can be mounted here";
  const apptest::ProgramRun run = apptest::RunProgram({}, root);
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.err.find("Error\nThe preferences file \"" + PreferencesFile(root) +
                         "\" cannot be written (the volume is read-only). The settings and recent files of this run "
                         "are not kept."),
            std::string::npos)
      << run.err;
  EXPECT_TRUE(gbtest::FolderNames(source).empty());
}

}  // namespace
