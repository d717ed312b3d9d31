#include "app/command_line.h"

#include <cstdio>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/app/app_fixtures.h"
#include "tests/support/test_support.h"

namespace {

TEST(CommandLine, ArgumentsAreAnOptionalScriptBuildAndOneFile) {
  const struct {
    std::vector<std::string> arguments;
    bool ok;
    bool build;
    const char* file;
    const char* script = "";
  } cases[] = {
      {{}, true, false, ""},
      {{"a.gmx"}, true, false, "a.gmx"},
      {{"--build", "a.gmx"}, true, true, "a.gmx"},
      {{"a.gmx", "--build"}, true, true, "a.gmx"},
      {{"--build"}, true, true, ""},
      {{"--", "--build"}, true, false, "--build"},
      {{"a.gmx", "b.gmx"}, false, false, ""},
      {{"--bild", "a.gmx"}, false, false, ""},
      {{""}, false, false, ""},
      {{"--script", "steps.txt", "a.gmx"}, true, false, "a.gmx", "steps.txt"},
      {{"a.swf", "--script", "--build"}, true, false, "a.swf", "--build"},
      {{"--script"}, false, false, ""},
      {{"--script", ""}, false, false, ""},
      {{"--script", "a", "--script", "b"}, false, false, ""},
  };
  for (const auto& c : cases) {
    CCommandLine line;
    std::string error;
    const bool ok = ParseCommandLine(c.arguments, &line, &error);
    EXPECT_EQ(ok, c.ok) << c.arguments.size();
    if (!ok) {
      EXPECT_FALSE(error.empty());
      continue;
    }
    EXPECT_EQ(line.build, c.build);
    EXPECT_EQ(line.file, c.file);
    EXPECT_EQ(line.script, c.script);
  }
}

TEST(CommandLine, TheExitStatusSaysWhetherEveryStepSucceeded) {
  const std::string demo = apptest::CopyDemo("cli-status");
  ASSERT_TRUE(gbtest::WriteFile(demo + "Text.gmx", "not a project"));
  ASSERT_TRUE(gbtest::WriteFile(demo + "Other.gmx", "<?xml version=\"1.0\" ?>\n<windows />\n"));
  const struct {
    std::vector<std::string> arguments;
    int status;
    const char* said;  // on standard error
    const char* notSaid = nullptr;
  } cases[] = {
      {{"--frobnicate"}, 2, "usage: glimmerbox [--script STEPS] [--build] [FILE]"},
      {{demo + "Missing.gmx"}, 1, "Missing.gmx: no such file"},
      {{demo + "Text.gmx"}, 1, "Text.gmx\" cannot be opened"},
      {{demo + "Other.gmx"}, 1, "Other.gmx\" is not a Glimmerbox project."},
      {{"--build", demo + "Other.gmx"}, 1, "Other.gmx: the project was not opened, so nothing was built",
       "No output is selected"},
      {{demo + "Demo.gmx"}, 0, ""},
      // A movie starts a new project, which nobody saves; built, it makes
      // its screen savers.
      {{demo + "Demo.swf"}, 0, "The new project was not saved."},
      {{"--build", demo + "Demo.swf"}, 0, "All the selected outputs were built.", "No output is selected."},
      {{"--build"}, 1, "the build did not complete"},
  };
  int n = 0;
  for (const auto& c : cases) {
    const std::string root = gbtest::MakeTempFolder("cli-home-" + std::to_string(++n));
    const apptest::ProgramRun run = apptest::RunProgram(c.arguments, root);
    EXPECT_EQ(run.status, c.status) << n << "\n" << run.err;
    EXPECT_NE(run.err.find(c.said), std::string::npos) << n << "\n" << run.err;
    if (c.notSaid) {
      EXPECT_EQ(run.err.find(c.notSaid), std::string::npos) << n << "\n" << run.err;
    }
  }
}

// A movie's new project selects no output: --build of a movie builds its
// two screen savers, under the movie's name, into the default output
// folder (the Desktop, made for them), and nothing else.
TEST(CommandLine, ABuildOfAMovieMakesItsScreenSaversInTheDefaultFolder) {
  const std::string demo = apptest::CopyDemo("cli-movie");
  ASSERT_EQ(rename((demo + "Demo.swf").c_str(), (demo + "Reef.swf").c_str()), 0);
  const std::string root = gbtest::MakeTempFolder("cli-movie-home");
  const apptest::ProgramRun run = apptest::RunProgram({"--build", demo + "Reef.swf"}, root);
  ASSERT_EQ(run.status, 0) << run.out << run.err;
  const std::string desktop = root + "home/Desktop/";
  EXPECT_TRUE(gbtest::FileExists(desktop + "Reef.saver/Contents/Info.plist")) << run.out;
  EXPECT_TRUE(gbtest::FileExists(desktop + "Reef.scr")) << run.out;
  EXPECT_EQ(apptest::FolderTree(desktop, false).count("Install_Reef.app/"), 0u);
  EXPECT_FALSE(gbtest::FileExists(desktop + "Install_Reef.exe"));
  // Again: the outputs are replaced, as the build tools replace them.
  ASSERT_TRUE(gbtest::WriteFile(desktop + "Reef.scr", "old"));
  const apptest::ProgramRun again = apptest::RunProgram({"--build", demo + "Reef.swf"}, root);
  EXPECT_EQ(again.status, 0) << again.err;
  EXPECT_NE(gbtest::ReadTextFile(desktop + "Reef.scr"), "old");
}

// Nothing is made that the user did not ask for: the default output folder
// (the Desktop) is made only by a build that writes into it, not by a run
// that opens a project, nor by a build into the project's own folder.
TEST(CommandLine, TheDefaultOutputFolderIsMadeOnlyByABuildIntoIt) {
  const std::string demo = apptest::CopyDemo("cli-no-desktop");
  const std::vector<std::vector<std::string>> runs = {
      {}, {demo + "Demo.gmx"}, {demo + "Demo.swf"}, {"--build", demo + "Demo.gmx"}};
  int n = 0;
  for (const std::vector<std::string>& arguments : runs) {
    SCOPED_TRACE(++n);
    const std::string root = gbtest::MakeTempFolder("cli-no-desktop-home-" + std::to_string(n));
    const apptest::ProgramRun run = apptest::RunProgram(arguments, root);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_FALSE(gbtest::FileExists(root + "home/Desktop")) << run.err;
  }
  EXPECT_TRUE(gbtest::FileExists(demo + "output/Demo.scr"));
}

}  // namespace
