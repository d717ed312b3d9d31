// The programs a newcomer runs first: every program answers --help with its
// usage, refuses an option it does not know with the usage, and the set-up
// of the main job asks nothing of the npm registry.
#include <sys/stat.h>

#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/app/app_fixtures.h"
#include "tests/support/test_support.h"

namespace {

// Where a program is built: the tools' folder, the test programs' own, or
// the application bundle.
enum class Place { kTools, kTests, kApplication };

struct Program {
  const char* name;
  Place place;
  const char* usage;  // how the usage begins
};

const Program kPrograms[] = {
    {"glimmerbox", Place::kApplication, "usage: glimmerbox [--script STEPS] [--build] [FILE]"},
    {"gb_build_project", Place::kTools, "usage: gb_build_project <project.gmx>"},
    {"gb_build_legacy", Place::kTools, "usage: gb_build_legacy <project file>"},
    {"gb_make_templates", Place::kTools, "usage: gb_make_templates "},
    {"gb_draw_pictures", Place::kTools, "usage: gb_draw_pictures "},
    {"gb_pack_resources", Place::kTools, "usage: gb_pack_resources "},
    {"gb_make_demo", Place::kTools, "usage: gb_make_demo "},
    {"gb_make_alert_movie", Place::kTools, "usage: gb_make_alert_movie "},
    {"gb_compare_glyphs", Place::kTools, "usage: gb_compare_glyphs "},
    {"gb_make_authoring_sample", Place::kTools, "usage: gb_make_authoring_sample "},
    {"gb_make_hostile_movies", Place::kTests, "usage: gb_make_hostile_movies "},
    {"gb_make_hostile_pictures", Place::kTests, "usage: gb_make_hostile_pictures "},
};

apptest::ProgramRun RunIt(const Program& program, const std::vector<std::string>& arguments, const std::string& root) {
  switch (program.place) {
    case Place::kApplication:
      return apptest::RunProgram(arguments, root);
    case Place::kTools:
      return apptest::RunTool(program.name, arguments, root);
    case Place::kTests:
      return apptest::RunTool(std::string("../tests/") + program.name, arguments, root);
  }
  return {};
}

// --help prints the usage on standard output and succeeds, nothing else
// happening (no file named "--help" is read or made); an unknown option is
// refused with the usage on standard error and exit status 2, as too few
// arguments are; after "--" a name that starts with "-" is a file's.
TEST(ToolsAndScripts, EveryProgramFollowsTheCommandLineConventions) {
  for (const Program& program : kPrograms) {
    SCOPED_TRACE(program.name);
    const std::string root = gbtest::MakeTempFolder(std::string("conventions-") + program.name);
    for (const char* help : {"--help", "-h"}) {
      const apptest::ProgramRun run = RunIt(program, {help}, root);
      EXPECT_EQ(run.status, 0) << help << "\n" << run.out << run.err;
      EXPECT_EQ(run.out.rfind(program.usage, 0), 0u) << help << "\n" << run.out;
      EXPECT_EQ(run.err, "") << help;
    }
    apptest::ProgramRun run = RunIt(program, {"--frobnicate", root + "x"}, root);
    EXPECT_EQ(run.status, 2) << run.out << run.err;
    EXPECT_NE(run.err.find("unknown option --frobnicate"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find(program.usage), std::string::npos) << run.err;
    EXPECT_FALSE(gbtest::FileExists(root + "x"));
    if (program.place == Place::kApplication) continue;  // the application starts without a file
    run = RunIt(program, {}, root);
    EXPECT_EQ(run.status, 2) << run.out << run.err;
    EXPECT_NE(run.err.find(program.usage), std::string::npos) << run.err;
  }
  // "--" ends the options: the build tool reads the file "--help" (none here).
  const std::string root = gbtest::MakeTempFolder("conventions-operand");
  const apptest::ProgramRun run = apptest::RunTool("gb_build_project", {"--", "--help"}, root);
  EXPECT_EQ(run.status, 2) << run.out << run.err;
  EXPECT_EQ(run.out.find("usage:"), std::string::npos) << run.out;
}

// A stand-in program of the host: a shell script that notes its name and
// arguments in the log and exits with `status`; dpkg-query says every
// package is installed.
void WriteStandIn(const std::string& folder, const std::string& name, int status) {
  const std::string path = folder + name;
  std::string body = "#!/bin/sh\necho \"" + name + " $*\" >> \"" + folder + "log\"\n";
  if (name == "dpkg-query") body += "printf 'install ok installed'\n";
  body += "exit " + std::to_string(status) + "\n";
  ASSERT_TRUE(gbtest::WriteFile(path, body));
  ASSERT_EQ(chmod(path.c_str(), 0755), 0);
}

// The set-up of the demo installs only what the application needs: with
// every Debian package there and the npm registry out of reach (npm fails),
// it succeeds without running npm; the tests' set-up runs npm and reports
// that it failed. A fresh copy of the scripts holds the lock file of the
// tests' SWF reader and no installed reader.
TEST(ToolsAndScripts, TheDemosSetUpNeedsNoTestPackages) {
  const std::string copy = gbtest::MakeTempFolder("setup-copy");
  ASSERT_EQ(mkdir((copy + "scripts").c_str(), 0755), 0);
  const std::string setup = copy + "scripts/setup";
  ASSERT_TRUE(gbtest::WriteFile(setup, gbtest::ReadTextFile(gbtest::SourceFolder() + "scripts/setup")));
  ASSERT_EQ(chmod(setup.c_str(), 0755), 0);
  const std::string reader = gbtest::MakeTempFolder("setup-copy/tests/swf/independent");
  ASSERT_TRUE(gbtest::WriteFile(reader + "package-lock.json",
                                gbtest::ReadTextFile(gbtest::SourceFolder() +
                                                     "tests/swf/independent/package-lock.json")));
  const std::string demoScript = gbtest::ReadTextFile(gbtest::SourceFolder() + "scripts/demo");
  ASSERT_NE(demoScript.find("\nscripts/setup\n"), std::string::npos);

  const std::string standIns = gbtest::MakeTempFolder("setup-stand-ins");
  WriteStandIn(standIns, "dpkg-query", 0);
  WriteStandIn(standIns, "node", 0);
  WriteStandIn(standIns, "npm", 1);
  WriteStandIn(standIns, "apt-get", 1);
  WriteStandIn(standIns, "sudo", 1);
  const std::string root = gbtest::MakeTempFolder("setup-home");
  const std::map<std::string, std::string> path = {{"PATH", standIns.substr(0, standIns.size() - 1) + ":/usr/bin:/bin"},
                                                   {"npm_config_registry", "http://127.0.0.1:9/"}};

  apptest::ProgramRun run = apptest::RunProgramAt(setup, {}, root, path);
  EXPECT_EQ(run.status, 0) << run.out << run.err;
  std::string log = gbtest::ReadTextFile(standIns + "log");
  EXPECT_EQ(log.find("npm"), std::string::npos) << log;
  EXPECT_EQ(log.find("apt-get"), std::string::npos) << log;
  EXPECT_NE(log.find("dpkg-query"), std::string::npos) << log;

  run = apptest::RunProgramAt(setup, {"--tests"}, root, path);
  EXPECT_NE(run.status, 0) << run.out << run.err;
  log = gbtest::ReadTextFile(standIns + "log");
  EXPECT_NE(log.find("npm ci"), std::string::npos) << log;

  run = apptest::RunProgramAt(setup, {"--frobnicate"}, root, path);
  EXPECT_EQ(run.status, 2) << run.out << run.err;
  EXPECT_NE(run.err.find("usage: scripts/setup [--tests]"), std::string::npos) << run.err;
}

}  // namespace
