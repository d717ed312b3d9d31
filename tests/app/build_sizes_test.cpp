// Every program that builds refuses the demo project when an extra file is
// larger than its outputs hold (4 GiB and 100 bytes, sparse): the
// application's Build (replacing outputs without asking, and before it asks
// whether to replace one), gb_build_project, and gb_build_legacy for the
// first generation. The refusal names the user's file and says it is too
// large; no output and no staging folder is made.
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/app/app_fixtures.h"
#include "tests/support/test_support.h"

namespace {

// The paths of everything below a folder, read without opening a file.
std::set<std::string> Names(const std::string& folder) {
  std::set<std::string> names;
  for (const auto& [path, bytes] : apptest::FolderTree(folder, false)) names.insert(path);
  return names;
}

// Every program that builds: the application (replacing outputs without
// asking, or asking first), and the tools.
const struct BuildProgram {
  const char* what;
  const char* tool;  // "" for the application
  bool ask;          // whether the application asks before it replaces an output
  const char* installer;  // the Mac installer it builds
} kPrograms[] = {{"glimmerbox --build", "", false, "Install_Demo.app"},
                 {"glimmerbox --build, asking first", "", true, "Install_Demo.app"},
                 {"gb_build_project", "gb_build_project", false, "Install_Demo.app"},
                 {"gb_build_legacy", "gb_build_legacy", false, "InstallDemo.app"}};

// The arguments that make `program` build the demo project in `demo`; for
// gb_build_legacy, the first generation's project of the same movie and
// extra file, building into the demo's "output" folder.
std::vector<std::string> DemoArguments(const BuildProgram& program, const std::string& demo) {
  if (std::string(program.tool) != "gb_build_legacy")
    return program.tool[0] ? std::vector<std::string>{demo + "Demo.gmx"}
                           : std::vector<std::string>{"--build", demo + "Demo.gmx"};
  std::string element = "<screen_saver swf=\"" + demo;
  element += "Demo.swf\" name=\"Demo\" installer_prefix=\"Install\" installer_suffix=\"\" >\n<more_files>\n";
  element += "<path src=\"" + demo + "Credits.txt\" />\n</more_files>\n</screen_saver>\n";
  EXPECT_TRUE(gbtest::WriteFile(demo + "legacy.xml", element));
  gbtest::MakeTempFolder(demo.substr(gbtest::TestRoot().size()) + "output");
  return {demo + "legacy.xml", demo + "output/"};
}

TEST(BuildSizes, AnExtraFileTooLargeForTheOutputsIsRefusedByEveryProgramBeforeAnythingIsMade) {
  for (const auto& program : kPrograms) {
    SCOPED_TRACE(program.what);
    const std::string demo = apptest::CopyDemo(std::string("sizes-") + program.what);
    const std::string root = gbtest::MakeTempFolder(std::string("sizes-home-") + program.what);
    ASSERT_TRUE(apptest::WriteBuildPreferences(root, program.ask));
    ASSERT_TRUE(gbtest::WriteSparseFile(demo + "Credits.txt", (u64(4) << 30) + 100));
    const std::vector<std::string> arguments = DemoArguments(program, demo);
    const std::set<std::string> before = Names(demo);

    const apptest::ProgramRun run = program.tool[0] ? apptest::RunTool(program.tool, arguments, root)
                                                    : apptest::RunProgram(arguments, root);
    EXPECT_EQ(run.status, 1) << run.out << run.err;
    const std::string refusal = "\"" + demo + "Credits.txt\" is too large for \"" + program.installer +
                                "\", which can hold at most 1073741824 bytes of it.";
    EXPECT_NE((run.out + run.err).find(refusal), std::string::npos) << run.out << run.err;
    // Nobody is asked whether to replace what the build refuses to make.
    EXPECT_EQ(run.err.find("replace: "), std::string::npos) << run.err;
    EXPECT_EQ(Names(demo), before);
    for (const std::string& name : Names(root + "tmp/"))
      EXPECT_EQ(name.find("_build"), std::string::npos) << name;
  }
}

// Under a file-size limit (`ulimit -f`) every program that builds fails
// the build it cannot write and says why, rather than die of the limit's
// signal: it exits with its failure, and leaves nothing half-made.
TEST(BuildSizes, UnderAFileSizeLimitEveryProgramSaysWhyTheBuildFailed) {
  for (const auto& program : kPrograms) {
    SCOPED_TRACE(program.what);
    const std::string demo = apptest::CopyDemo(std::string("limit-") + program.what);
    const std::string root = gbtest::MakeTempFolder(std::string("limit-home-") + program.what);
    ASSERT_TRUE(apptest::WriteBuildPreferences(root, program.ask));
    ASSERT_TRUE(gbtest::WriteFile(demo + "Credits.txt", std::string(200000, 'c')));
    const std::vector<std::string> arguments = DemoArguments(program, demo);
    const std::set<std::string> before = Names(demo);

    const apptest::ProgramRun run = apptest::RunWithFileSizeLimit(program.tool, arguments, root, 65536);
    EXPECT_EQ(run.status, 1) << run.out << run.err;
    EXPECT_NE(run.err.find("\"" + demo + "Credits.txt\" cannot be copied into \""), std::string::npos) << run.err;
    EXPECT_NE(run.err.find(": the file would pass the file-size limit of 65536 bytes."), std::string::npos) << run.err;
    EXPECT_EQ(Names(demo), before);
    for (const std::string& name : Names(root + "tmp/"))
      EXPECT_EQ(name.find("_build"), std::string::npos) << name;
  }
}

}  // namespace
