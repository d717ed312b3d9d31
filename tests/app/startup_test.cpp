// Start-up of the application's program: the system checks, which stop it,
// and the warnings, after which it goes on.
#include <sys/stat.h>
#include <unistd.h>

#include <string>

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

}  // namespace
