// The application played by a driver's script from its command line
// (glimmerbox --script STEPS [FILE]), and what it says of each build.
#include <dirent.h>

#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/app_version.h"
#include "tests/app/app_fixtures.h"
#include "tests/support/test_support.h"

namespace {

apptest::ProgramRun RunScript(const std::string& steps, const std::vector<std::string>& more,
                              const std::string& root) {
  const std::string script = root + "steps.txt";
  EXPECT_TRUE(gbtest::WriteFile(script, steps));
  std::vector<std::string> arguments = {"--script", script};
  arguments.insert(arguments.end(), more.begin(), more.end());
  return apptest::RunProgram(arguments, root);
}

// A person clicks, types and chooses in the windows: the saver renamed on
// the Properties page, the Output page's installers turned off, Build
// chosen; the outputs are those the script made of the project.
TEST(CommandLineScript, AScriptPlaysTheUserInEveryWindow) {
  const std::string demo = apptest::CopyDemo("script-user");
  const std::string root = gbtest::MakeTempFolder("script-user-home");
  const apptest::ProgramRun run = RunScript(
      "# the saver's name, and so its outputs'\n"
      "command mPrp\n"
      "type eNam 1001 \"Nightfall\"\n"
      "# the savers alone\n"
      "command mOut\n"
      "hit cMin 1003\n"
      "hit cWni 1003 in IDD_MAIN\n"
      "command mExs\n",
      {demo + "Demo.gmx"}, root);
  EXPECT_EQ(run.status, 0) << run.out << run.err;
  EXPECT_EQ(gbtest::FolderNames(demo + "output/"), (std::vector<std::string>{"Nightfall.saver", "Nightfall.scr"})) << run.err;
  EXPECT_NE(run.err.find("Build\nAll the selected outputs were built."), std::string::npos) << run.err;

  // Without a file the script answers the project selector: Cancel there
  // leaves an empty project. The preferences dialog (modal) is played as
  // well: "Replace existing outputs without asking" is turned on and kept.
  // A build of the empty project is told that it has no movie.
  const std::string empty = gbtest::MakeTempFolder("script-user-empty");
  const apptest::ProgramRun selector = RunScript(
      "answer cancel\n"
      "command pref\n"
      "hit cOvr 2003 in IDD_PREFS\n"
      "hit 'ok  ' in IDD_PREFS\n"
      "command mExs\n",
      {}, empty);
  EXPECT_EQ(selector.status, 0) << selector.err;
  EXPECT_NE(selector.err.find("Choose the movie on the Settings page first."), std::string::npos) << selector.err;
  EXPECT_EQ(selector.err.find("driver:"), std::string::npos) << selector.err;
  const std::string preferences = gbtest::ReadTextFile(empty + "config/" + std::string(kAppPreferencesDomain) + ".plist");
  const size_t always = preferences.find("<key>always_overwrite</key>");
  ASSERT_NE(always, std::string::npos) << preferences;
  EXPECT_EQ(preferences.find("<true/>", always), preferences.find('<', always + 27)) << preferences;
}

// A line the driver cannot read refuses the script before anything runs,
// naming its number and text; a line it cannot carry out (no such control
// or window) is reported with its number and text and fails the run; so
// does a line left behind a quit.
TEST(CommandLineScript, ALineThatCannotBeRunIsRefusedNamingIt) {
  const struct {
    const char* what;
    const char* steps;
    int status;
    const char* said;
  } cases[] = {
      {"unknown step", "command mOut\nfrobnicate now\ncommand mExs\n", 2, "steps.txt: line 2: frobnicate now"},
      {"bad answer", "answer maybe\n", 2, "steps.txt: line 1: answer maybe"},
      {"no such control", "command mOut\nhit cXyz\n", 1, "line 2: hit cXyz: no control 'cXyz' to press"},
      {"no such text", "type eZzz \"x\"\n", 1, "line 1: type eZzz \"x\": no text 'eZzz' to type into"},
      {"no such window", "close IDD_NOWHERE\n", 1, "line 1: close IDD_NOWHERE: no window IDD_NOWHERE to close"},
      {"behind a quit", "command quit\ncommand mExs\n", 1, "line 2: command mExs: not run"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string demo = apptest::CopyDemo(std::string("script-refused-") + c.what);
    const std::string root = gbtest::MakeTempFolder(std::string("script-refused-home-") + c.what);
    const apptest::ProgramRun run = RunScript(c.steps, {demo + "Demo.gmx"}, root);
    EXPECT_EQ(run.status, c.status) << run.out << run.err;
    EXPECT_NE(run.err.find(c.said), std::string::npos) << run.err;
    // Nothing was built: the refused script ran no line, the others no build.
    EXPECT_TRUE(gbtest::FolderNames(demo + "output/").empty()) << run.err;
  }
  const std::string root = gbtest::MakeTempFolder("script-missing-home");
  const apptest::ProgramRun run = apptest::RunProgram({"--script", root + "none.txt"}, root);
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.err.find("none.txt: no such file"), std::string::npos) << run.err;
}

// The answers at the replace question decide what the closing message says:
// after Skip All nothing was built, and the outputs are as they were; after
// Skip and then Replace All the rest was built, and the message says which
// were kept.
TEST(CommandLineScript, TheClosingMessageSaysWhatWasBuilt) {
  const struct {
    const char* what;
    const char* answers;
    const char* said;
    bool scrReplaced;
    bool allBuilt;
  } cases[] = {
      {"skip all", "hit skAl\n", "Build\nNothing was built: every selected output is there already", false, false},
      {"skip then replace all", "hit skip\nhit rpAl\n",
       "Build\nThe selected outputs were built, except those you chose to keep as they were.", true, false},
      {"replace all", "hit rpAl\n", "Build\nAll the selected outputs were built.", true, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string demo = apptest::CopyDemo(std::string("script-answers-") + c.what);
    const std::string root = gbtest::MakeTempFolder(std::string("script-answers-home-") + c.what);
    ASSERT_EQ(apptest::RunProgram({"--build", demo + "Demo.gmx"}, root).status, 0);
    ASSERT_TRUE(gbtest::WriteFile(demo + "output/Demo.scr", "kept"));
    const apptest::ProgramRun run = RunScript(std::string("command mExs\n") + c.answers, {demo + "Demo.gmx"}, root);
    EXPECT_EQ(run.status, 0) << run.out << run.err;
    EXPECT_NE(run.err.find(c.said), std::string::npos) << run.err;
    EXPECT_EQ(run.err.find("All the selected outputs were built.") != std::string::npos, c.allBuilt) << run.err;
    EXPECT_EQ(gbtest::ReadTextFile(demo + "output/Demo.scr") != "kept", c.scrReplaced);
  }
}

}  // namespace
