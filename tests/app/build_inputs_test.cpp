// Every program that builds refuses an output that would take the place of
// what the build reads, with the output folder set to the project's own
// folder: the application's Build (when it may replace outputs without
// asking, and before it asks whether to replace one), gb_build_project,
// and gb_build_legacy for the first generation. Nothing is built and the
// input keeps its bytes.
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/app/app_fixtures.h"
#include "tests/support/test_support.h"

namespace {

using Bytes = std::vector<uint8_t>;

// The demo project with its outputs in its own folder, the Windows saver
// named `windowsSaver`.
std::string OutputsBesideTheProject(std::string project, const std::string& folder, const std::string& windowsSaver) {
  const auto replace = [&project](const std::string& from, const std::string& to) {
    const size_t at = project.find(from);
    ASSERT_NE(at, std::string::npos) << from;
    project.replace(at, from.size(), to);
  };
  replace("output_folder=\"output/\"", "output_folder=\"" + folder + "\"");
  replace("output_win_filename=\"Demo.scr\"", "output_win_filename=\"" + windowsSaver + "\"");
  replace("output_default_filenames=\"true\"", "output_default_filenames=\"false\"");
  return project;
}

// The refusal of an output that would replace an input.
std::string ReplaceRefusal(const std::string& output, const std::string& input) {
  std::string text = "The output \"";
  text += output;
  text += "\" would replace \"";
  text += input;
  text += "\", which the build reads.";
  return text;
}

TEST(BuildInputs, AnOutputInThePlaceOfAnInputIsRefusedByEveryProgram) {
  const struct {
    const char* what;
    const char* input;  // the file of the demo folder the Windows saver is named as
  } cases[] = {{"the movie", "Demo.swf"}, {"the project file", "Demo.gmx"}, {"an extra file", "Credits.txt"},
               {"the ReadMe", "ReadMe.txt"}};
  const struct {
    const char* what;
    const char* tool;  // "" for the application
    bool ask;          // whether the application asks before it replaces an output
  } programs[] = {{"glimmerbox --build", "", false},
                  {"glimmerbox --build, asking first", "", true},
                  {"gb_build_project", "gb_build_project", false}};
  for (const auto& program : programs) {
    for (const auto& c : cases) {
      const std::string trace = std::string(program.what) + ", " + c.what;
      const std::string demo = apptest::CopyDemo(std::string("inputs-") + program.what + "-" + c.what);
      const std::string root = gbtest::MakeTempFolder(std::string("inputs-home-") + program.what + "-" + c.what);
      ASSERT_TRUE(apptest::WriteBuildPreferences(root, program.ask));
      const std::string original = gbtest::ReadTextFile(demo + "Demo.gmx");
      std::string project;
      ASSERT_NO_FATAL_FAILURE(project = OutputsBesideTheProject(original, demo, c.input));
      ASSERT_TRUE(gbtest::WriteFile(demo + "Demo.gmx", project));
      const Bytes input = gbtest::ReadFile(demo + c.input);
      const std::map<std::string, Bytes> before = apptest::FolderTree(demo);

      const apptest::ProgramRun run = program.tool[0] ? apptest::RunTool(program.tool, {demo + "Demo.gmx"}, root)
                                                      : apptest::RunProgram({"--build", demo + "Demo.gmx"}, root);
      EXPECT_EQ(run.status, 1) << trace << "\n" << run.out << run.err;
      const std::string refusal = ReplaceRefusal(demo + c.input, demo + c.input);
      EXPECT_NE((run.out + run.err).find(refusal), std::string::npos) << trace << "\n" << run.out << run.err;
      // Nobody is asked whether to replace what the build refuses to.
      EXPECT_EQ(run.err.find("replace: "), std::string::npos) << trace << "\n" << run.err;
      EXPECT_EQ(gbtest::ReadFile(demo + c.input), input) << trace;
      EXPECT_TRUE(apptest::FolderTree(demo) == before) << trace;
    }
  }
}

TEST(BuildInputs, AFirstGenerationOutputInThePlaceOfAnInputIsRefused) {
  const struct {
    const char* what;
    const char* movie;      // the movie's file name
    const char* extra;      // an extra file's name, "" for none
    const char* file;       // the project file's name
  } cases[] = {{"the movie", "Demo.scr", "", "legacy.xml"},
               {"an extra file", "Demo.swf", "Demo.scr", "legacy.xml"},
               {"the project file", "Demo.swf", "", "Demo.scr"}};
  for (const auto& c : cases) {
    const std::string demo = apptest::CopyDemo(std::string("legacy-inputs-") + c.what);
    const std::string root = gbtest::MakeTempFolder(std::string("legacy-inputs-home-") + c.what);
    ASSERT_TRUE(gbtest::WriteFile(demo + c.movie, gbtest::ReadFile(demo + "Demo.swf")));
    if (c.extra[0]) {
      ASSERT_TRUE(gbtest::WriteFile(demo + c.extra, "an extra file"));
    }
    std::string element = std::string("<screen_saver swf=\"") + demo + c.movie +
                          "\" name=\"Demo\" installer_prefix=\"Install\" installer_suffix=\"\" >\n<more_files>\n";
    if (c.extra[0]) element += std::string("<path src=\"") + demo + c.extra + "\" />\n";
    element += "</more_files>\n</screen_saver>\n";
    ASSERT_TRUE(gbtest::WriteFile(demo + c.file, element));
    const std::map<std::string, Bytes> before = apptest::FolderTree(demo);

    const apptest::ProgramRun run = apptest::RunTool("gb_build_legacy", {demo + c.file, demo}, root);
    EXPECT_EQ(run.status, 1) << c.what << "\n" << run.out << run.err;
    EXPECT_NE(run.err.find(ReplaceRefusal(demo + "Demo.scr", demo + "Demo.scr")), std::string::npos)
        << c.what << "\n" << run.err;
    EXPECT_TRUE(apptest::FolderTree(demo) == before) << c.what;
  }
}

}  // namespace
