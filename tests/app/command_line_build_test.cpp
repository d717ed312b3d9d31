// The whole job from the command line: the application's program builds the
// demo project's four outputs in a home of its own.
#include <dirent.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "app/app_version.h"
#include "tests/app/app_fixtures.h"
#include "tests/support/test_support.h"

namespace {

const char* const kOutputs[] = {"Demo.saver/Contents/Info.plist", "Install_Demo.app", "Demo.scr", "Install_Demo.exe"};

// The names in a folder (host path).
std::vector<std::string> FolderEntries(const std::string& folder) {
  std::vector<std::string> names;
  if (DIR* listing = opendir(folder.c_str())) {
    while (dirent* entry = readdir(listing))
      if (std::string(entry->d_name) != "." && std::string(entry->d_name) != "..") names.push_back(entry->d_name);
    closedir(listing);
  }
  return names;
}

// A program that builds a project file: the application's own, or a tool of
// the build tree.
struct BuildProgram {
  const char* what;
  bool legacy;       // gb_build_legacy, which reads the first-generation elements
  const char* tool;  // "" for the application's program
};
const BuildProgram kProjectPrograms[] = {{"glimmerbox --build", false, ""},
                                         {"gb_build_project", false, "gb_build_project"}};
const BuildProgram kEveryProgram[] = {kProjectPrograms[0], kProjectPrograms[1],
                                      {"gb_build_legacy", true, "gb_build_legacy"}};

// Builds a second-generation project with one of the programs that read it.
apptest::ProgramRun BuildWith(const BuildProgram& program, const std::string& project, const std::string& root) {
  return program.tool[0] ? apptest::RunTool(program.tool, {project}, root)
                         : apptest::RunProgram({"--build", project}, root);
}

int SnapshotFiles(const std::string& root) {
  int count = 0;
  const std::string folder = root + "tmp/TemporaryItems-" + std::to_string(getuid()) + "/" + kAppWorkFolderName;
  if (DIR* listing = opendir(folder.c_str())) {
    while (dirent* entry = readdir(listing)) {
      const std::string name = entry->d_name;
      if (name.rfind("_undo", 0) == 0 || name.rfind("_redo", 0) == 0) ++count;
    }
    closedir(listing);
  }
  return count;
}

TEST(CommandLineBuild, TheDemoProjectBuildsItsFourOutputs) {
  const std::string demo = apptest::CopyDemo("cli-demo");
  const std::string project = gbtest::ReadTextFile(demo + "Demo.gmx");
  const std::string root = gbtest::MakeTempFolder("cli-demo-home");
  apptest::ProgramRun run = apptest::RunProgram({"--build", demo + "Demo.gmx"}, root);
  ASSERT_EQ(run.status, 0) << run.out << run.err;
  for (const char* output : kOutputs) EXPECT_TRUE(gbtest::FileExists(demo + "output/" + output)) << output;
  // The builder's status texts and the closing message are printed.
  EXPECT_NE(run.out.find("Building the Mac screen saver \"Demo.saver\"..."), std::string::npos) << run.out;
  EXPECT_NE(run.err.find("Build\nAll the selected outputs were built."), std::string::npos) << run.err;
  // The project is as it was, no snapshot is left, the project is remembered.
  EXPECT_EQ(gbtest::ReadTextFile(demo + "Demo.gmx"), project);
  EXPECT_EQ(SnapshotFiles(root), 0);
  const std::string preferences =
      gbtest::ReadTextFile(root + "config/" + std::string(kAppPreferencesDomain) + ".plist");
  EXPECT_NE(preferences.find(demo + "Demo.gmx"), std::string::npos);

  // Again: the command line's build replaces the outputs, as the build
  // tools do, without asking.
  const std::string scr = gbtest::ReadTextFile(demo + "output/Demo.scr");
  gbtest::WriteFile(demo + "output/Demo.scr", "kept");
  run = apptest::RunProgram({"--build", demo + "Demo.gmx"}, root);
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err.find("replace:"), std::string::npos) << run.err;
  EXPECT_NE(gbtest::ReadTextFile(demo + "output/Demo.scr"), "kept");
  // The Build command that a script chooses asks, as a user's does: nobody
  // answering, nothing is replaced.
  gbtest::WriteFile(demo + "output/Demo.scr", "kept");
  gbtest::WriteFile(root + "steps.txt", "command mExs\n");
  run = apptest::RunProgram({"--script", root + "steps.txt", demo + "Demo.gmx"}, root);
  EXPECT_NE(run.err.find("replace: \"Demo.saver\" already exists. Do you want to replace it?\n[Cancel]"),
            std::string::npos)
      << run.err;
  EXPECT_EQ(gbtest::ReadTextFile(demo + "output/Demo.scr"), "kept");

  // With "always overwrite" in the preferences every output is replaced.
  // (A run writes back only the settings it changed: the switch is added.)
  const std::string always = "<key>always_overwrite</key>";
  std::string changed = preferences;
  const size_t close = changed.rfind("</dict>");
  ASSERT_NE(close, std::string::npos);
  ASSERT_EQ(changed.find(always), std::string::npos);
  changed.insert(close, "\t" + always + "\n\t<true/>\n");
  gbtest::WriteFile(root + "config/" + std::string(kAppPreferencesDomain) + ".plist", changed);
  run = apptest::RunProgram({"--script", root + "steps.txt", demo + "Demo.gmx"}, root);
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err.find("replace:"), std::string::npos) << run.err;
  // A new screen saver (its settings carry fresh check words, so it is no copy of the first).
  EXPECT_NE(gbtest::ReadTextFile(demo + "output/Demo.scr"), "kept");
  EXPECT_EQ(gbtest::ReadTextFile(demo + "output/Demo.scr").substr(0, 2), scr.substr(0, 2));
}

// The demo project under another name (as the application writes it: the
// output file names follow the name).
std::string Renamed(std::string project, const std::string& name) {
  for (const std::string& attribute : {std::string("screen_saver_name=\""), std::string("filename=\"Install_"),
                                        std::string("filename=\"")}) {
    for (size_t at = project.find(attribute + "Demo"); at != std::string::npos;
         at = project.find(attribute + "Demo", at + 1))
      project.replace(at + attribute.size(), 4, name);
  }
  return project;
}

// A project whose saver name Mac Roman cannot hold is refused by every
// program that builds one, with the name as the file wrote it, and nothing
// is built; so is a saver without a name (its outputs would be hidden files
// named by their extensions alone). A name that Mac Roman holds builds under
// that name.
TEST(CommandLineBuild, ANameThatMacRomanCannotHoldOrNoNameIsRefusedByEveryProgram) {
  const struct {
    const char* what;
    const char* name;   // as the project file holds it
    const char* shown;  // as the user knows it (UTF-8)
    bool builds;
  } names[] = {
      {"CJK", "\xE6\x97\xA5\xE6\x9C\xAC", "\xE6\x97\xA5\xE6\x9C\xAC", false},
      {"CJK as references", "&#x65E5;&#x672C;", "\xE6\x97\xA5\xE6\x9C\xAC", false},
      {"an emoji", "Reef \xF0\x9F\x90\xA0", "Reef \xF0\x9F\x90\xA0", false},
      {"no name", "", "", false},
      {"a letter of Mac Roman", "\xC3\xA9t\xC3\xA9", "\xC3\xA9t\xC3\xA9", true},
  };
  for (const BuildProgram& program : kEveryProgram) {  // gb_build_legacy: the first-generation element
    for (const auto& n : names) {
      const std::string trace = std::string(program.what) + ", " + n.what;
      const std::string demo = apptest::CopyDemo(std::string("names-") + program.tool + "-" + n.what);
      const std::string root = gbtest::MakeTempFolder(std::string("names-home-") + program.tool + "-" + n.what);
      const std::string output = demo + "output/";
      apptest::ProgramRun run;
      if (program.legacy) {
        const std::string project = demo + "legacy.xml";
        ASSERT_TRUE(gbtest::WriteFile(project, std::string("<screen_saver swf=\"Demo.swf\" name=\"") + n.name +
                                                   "\" installer_prefix=\"Install\" installer_suffix=\"\" />\n"));
        run = apptest::RunTool(program.tool, {project, output}, root);
      } else {
        ASSERT_TRUE(gbtest::WriteFile(demo + "Demo.gmx", Renamed(gbtest::ReadTextFile(demo + "Demo.gmx"), n.name)));
        run = BuildWith(program, demo + "Demo.gmx", root);
      }
      const std::string saver = output + n.shown + ".saver";
      if (n.builds) {
        EXPECT_EQ(run.status, 0) << trace << "\n" << run.out << run.err;
        EXPECT_TRUE(gbtest::FileExists(saver + "/Contents/Info.plist")) << trace;
        EXPECT_TRUE(gbtest::FileExists(output + n.shown + ".scr")) << trace;
        continue;
      }
      EXPECT_EQ(run.status, 1) << trace << "\n" << run.out << run.err;
      // The application asks for a name on its page; the tools say there is none.
      const std::string refusal = n.name[0]     ? std::string("\"") + n.shown + "\" holds characters that cannot be used"
                                  : program.tool[0] ? "The screen saver has no name."
                                                    : "Give the screen saver a name";
      EXPECT_NE((run.out + run.err).find(refusal), std::string::npos) << trace << "\n" << run.out << run.err;
      EXPECT_TRUE(FolderEntries(output).empty()) << trace;
    }
  }
}

// The demo project with its attributes changed.
std::string Changed(std::string project, const std::vector<std::pair<std::string, std::string>>& changes) {
  for (const auto& [from, to] : changes) {
    const size_t at = project.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos) project.replace(at, from.size(), to);
  }
  return project;
}

// An output folder and a ReadMe whose paths are longer than 1,023 bytes are
// used whole by the application, as by gb_build_project: the outputs go
// into that folder, none into the folder above it (where a path cut at 1,023
// bytes would end), and the ReadMe goes into the installer. A folder whose
// path the system cannot take is refused with a message naming it whole.
TEST(CommandLineBuild, LongPathsAreUsedWhole) {
  for (const BuildProgram& program : kProjectPrograms) {
    const std::string demo = apptest::CopyDemo(std::string("long-paths-") + program.tool);
    const std::string root = gbtest::MakeTempFolder(std::string("long-paths-home-") + program.tool);
    // A folder whose first 1,023 bytes end in a separator, and one below it.
    std::string above = demo;
    while (above.size() < 1023) {
      const size_t room = 1023 - above.size() - 1;
      above += std::string(room > 250 ? 200 : room, 'f') + "/";
    }
    ASSERT_EQ(above.size(), 1023u);
    const std::string folder = above + std::string(200, 'g') + "/" + std::string(72, 'g') + "/";
    gbtest::MakeTempFolder(folder.substr(gbtest::TestRoot().size()));
    ASSERT_TRUE(gbtest::WriteFile(folder + "ReadMe.txt", "the long way round"));
    const std::string project =
        Changed(gbtest::ReadTextFile(demo + "Demo.gmx"),
                {{"output_folder=\"output/\"", "output_folder=\"" + folder + "\""},
                 {"installer_readme=\"ReadMe.txt\"", "installer_readme=\"" + folder + "ReadMe.txt\""}});
    ASSERT_TRUE(gbtest::WriteFile(demo + "Demo.gmx", project));
    apptest::ProgramRun run = BuildWith(program, demo + "Demo.gmx", root);
    EXPECT_EQ(run.status, 0) << program.what << "\n" << run.out << run.err;
    for (const char* output : kOutputs)
      EXPECT_TRUE(gbtest::FileExists(folder + output)) << program.what << ", " << output;
    EXPECT_EQ(FolderEntries(above), std::vector<std::string>{std::string(200, 'g')}) << program.what;
    EXPECT_EQ(gbtest::ReadTextFile(folder + "Install_Demo.app/Contents/Resources/ReadMe.txt"), "the long way round")
        << program.what;
    EXPECT_EQ(run.out.find("cannot be found: the installer is built without it"), std::string::npos) << run.out;

    // Longer than the system takes.
    std::string tooLong = demo;
    while (tooLong.size() < 4200) tooLong += std::string(200, 'h') + "/";
    ASSERT_TRUE(gbtest::WriteFile(demo + "Demo.gmx", Changed(project, {{"output_folder=\"" + folder + "\"",
                                                                        "output_folder=\"" + tooLong + "\""}})));
    run = BuildWith(program, demo + "Demo.gmx", root);
    EXPECT_EQ(run.status, 1) << program.what << "\n" << run.out << run.err;
    EXPECT_NE((run.out + run.err).find(tooLong), std::string::npos) << program.what << "\n" << run.out << run.err;
    EXPECT_EQ(FolderEntries(demo + std::string(200, 'h')), std::vector<std::string>{}) << program.what;
  }
}

// A movie that does not open (on a volume that is not mounted, an LZMA
// movie) is kept in the project as its file named it, and every program
// refuses to build it, naming it, and builds nothing.
TEST(CommandLineBuild, AMovieThatDoesNotOpenIsRefusedByEveryProgram) {
  const struct {
    const char* what;
    const char* movie;
    const char* refusal;
  } movies[] = {{"a volume that is not mounted", "/Volumes/Show/intro.swf",
                 "The file \"/Volumes/Show/intro.swf\" cannot be found."},
                {"an LZMA movie", "lzma.swf", "lzma.swf\" is not a Flash movie."}};
  for (const BuildProgram& program : kEveryProgram) {  // gb_build_legacy: a projector project
    for (const auto& m : movies) {
      const std::string trace = std::string(program.what) + ", " + m.what;
      const std::string demo = apptest::CopyDemo(std::string("movies-") + program.tool + "-" + m.what);
      const std::string root = gbtest::MakeTempFolder(std::string("movies-home-") + program.tool + "-" + m.what);
      std::vector<uint8_t> lzma = {'Z', 'W', 'S', 13, 0x40, 0, 0, 0};
      lzma.resize(96, 0);
      ASSERT_TRUE(gbtest::WriteFile(demo + "lzma.swf", lzma));
      std::string project = Changed(gbtest::ReadTextFile(demo + "Demo.gmx"),
                                    {{"swf=\"Demo.swf\"", std::string("swf=\"") + m.movie + "\""}});
      if (program.legacy)
        project = Changed(project, {{"<flash_saver_datalist", "<flash_projector_datalist"},
                                    {"</flash_saver_datalist>", "</flash_projector_datalist>"}});
      ASSERT_TRUE(gbtest::WriteFile(demo + "Demo.gmx", project));
      const apptest::ProgramRun run = BuildWith(program, demo + "Demo.gmx", root);
      EXPECT_EQ(run.status, 1) << trace << "\n" << run.out << run.err;
      EXPECT_NE((run.out + run.err).find(m.refusal), std::string::npos) << trace << "\n" << run.out << run.err;
      EXPECT_TRUE(FolderEntries(demo + "output/").empty()) << trace;
      EXPECT_EQ(gbtest::ReadTextFile(demo + "Demo.gmx"), project) << trace;
    }
  }
}

// The application's message names every file as the user named it, as the
// status line does, also a name that Mac Roman cannot hold: the refusal
// before the build (a movie's name) and the build's own (a file inside an
// extra folder).
TEST(CommandLineBuild, TheMessageNamesFilesAsTheUserNamedThem) {
  const std::string japanese = "\xE6\x97\xA5";  // a character that Mac Roman cannot hold
  const struct {
    const char* what;
    std::vector<std::pair<std::string, std::string>> changes;
    std::string shown;
  } cases[] = {
      {"the movie", {{"swf=\"Demo.swf\"", "swf=\"" + japanese + ".swf\""}}, "\"" + japanese + ".swf\" holds characters"},
      {"in an extra folder",
       {{"<path src=\"Credits.txt\" />", "<path src=\"Credits.txt\" />\n<path src=\"extra/\" />"},
        {"output_win=\"true\"", "output_win=\"false\""},
        {"output_win_installer=\"true\"", "output_win_installer=\"false\""}},
       "extra/" + japanese + ".txt\" holds characters"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string demo = apptest::CopyDemo(std::string("alert-names-") + c.what);
    const std::string root = gbtest::MakeTempFolder(std::string("alert-names-home-") + c.what);
    std::string movie = demo, extra = demo;
    movie += japanese + ".swf";
    extra += "extra/" + japanese + ".txt";
    ASSERT_TRUE(gbtest::WriteFile(movie, gbtest::ReadFile(demo + "Demo.swf")));
    gbtest::MakeTempFolder(demo.substr(gbtest::TestRoot().size()) + "extra");
    ASSERT_TRUE(gbtest::WriteFile(extra, "notes"));
    ASSERT_TRUE(gbtest::WriteFile(demo + "Demo.gmx", Changed(gbtest::ReadTextFile(demo + "Demo.gmx"), c.changes)));
    const apptest::ProgramRun run = apptest::RunProgram({"--build", demo + "Demo.gmx"}, root);
    EXPECT_EQ(run.status, 1) << run.out << run.err;
    // The status line, then the message.
    EXPECT_NE(run.out.find(c.shown), std::string::npos) << run.out;
    const size_t message = run.err.find("Error\nThe build failed: ");
    ASSERT_NE(message, std::string::npos) << run.err;
    const std::string said = run.err.substr(message, run.err.find('\n', message + 6) - message);
    EXPECT_NE(said.find(c.shown), std::string::npos) << said;
    EXPECT_EQ(said.find('?'), std::string::npos) << said;
  }
}

// A project that names its encoding is built with the files it names: "é"
// in ISO-8859-1 is "é", not the Mac Roman letter of that byte ("È"), even
// when a file of that name is there. A project in an encoding no reader
// reads is refused, the encoding named, and nothing is built.
TEST(CommandLineBuild, EveryProgramReadsAProjectInTheEncodingItNames) {
  for (const BuildProgram& program : kProjectPrograms) {
    const std::string demo = apptest::CopyDemo(std::string("encoding-") + program.tool);
    const std::string root = gbtest::MakeTempFolder(std::string("encoding-home-") + program.tool);
    ASSERT_TRUE(gbtest::WriteFile(demo + "\xC3\xA9.txt", "e acute"));
    ASSERT_TRUE(gbtest::WriteFile(demo + "\xC3\x88.txt", "E grave"));
    std::string project = gbtest::ReadTextFile(demo + "Demo.gmx");
    const std::string declaration = "<?xml version=\"1.0\" ?>", credits = "src=\"Credits.txt\"";
    ASSERT_EQ(project.rfind(declaration, 0), 0u);
    ASSERT_NE(project.find(credits), std::string::npos);
    project.replace(project.find(credits), credits.size(), "src=\"\xE9.txt\"");
    project.replace(0, declaration.size(), "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>");
    ASSERT_TRUE(gbtest::WriteFile(demo + "Demo.gmx", project));
    auto run = [&] {
      return BuildWith(program, demo + "Demo.gmx", root);
    };
    apptest::ProgramRun built = run();
    EXPECT_EQ(built.status, 0) << program.what << "\n" << built.out << built.err;
    const std::string resources = demo + "output/Demo.saver/Contents/Resources/";
    EXPECT_EQ(gbtest::ReadTextFile(resources + "\xC3\xA9.txt"), "e acute") << program.what;
    EXPECT_FALSE(gbtest::FileExists(resources + "\xC3\x88.txt")) << program.what;

    ASSERT_TRUE(gbtest::WriteFile(demo + "Demo.gmx", "<?xml version=\"1.0\" encoding=\"Shift_JIS\"?>" +
                                                         project.substr(project.find("?>") + 2)));
    ASSERT_TRUE(std::filesystem::remove_all(demo + "output") > 0);
    ASSERT_TRUE(std::filesystem::create_directory(demo + "output"));
    apptest::ProgramRun refused = run();
    EXPECT_NE(refused.status, 0) << program.what;
    EXPECT_NE((refused.out + refused.err).find("\"Shift_JIS\""), std::string::npos)
        << program.what << "\n" << refused.out << refused.err;
    EXPECT_TRUE(FolderEntries(demo + "output").empty()) << program.what;
  }
  // The first-generation builder says the same of its project.
  const std::string demo = apptest::CopyDemo("encoding-legacy");
  const std::string root = gbtest::MakeTempFolder("encoding-home-legacy");
  static_cast<void>(std::filesystem::create_directory(demo + "output"));
  ASSERT_TRUE(gbtest::WriteFile(demo + "legacy.xml", "<?xml version=\"1.0\" encoding=\"Shift_JIS\"?>\n"
                                                     "<screen_saver swf=\"Demo.swf\" name=\"Demo\" />\n"));
  const apptest::ProgramRun refused = apptest::RunTool("gb_build_legacy", {demo + "legacy.xml", demo + "output/"}, root);
  EXPECT_EQ(refused.status, 2) << refused.out << refused.err;
  EXPECT_NE(refused.err.find("\"Shift_JIS\""), std::string::npos) << refused.err;
  EXPECT_TRUE(FolderEntries(demo + "output").empty());
}

// Projects written by hand or by other tools are read as XML defines them
// by every program that builds one: character references and the entities
// of the internal subset are expanded, the DOCTYPE is read by its grammar
// (an apostrophe in its comment opens no string), and a project whose XML
// declaration is malformed is refused, nothing built.
TEST(CommandLineBuild, EveryProgramReadsAHandWrittenProjectAsXmlDefinesIt) {
  const std::string declaration = "<?xml version=\"1.0\" ?>\n", credits = "src=\"Credits.txt\"";
  const struct {
    const char* what;
    std::string prologue;  // in place of the declaration
    std::string source;    // in place of the extra file's attribute
    bool otherAfter;       // another project, in a processing instruction after the root
    const char* built;     // the extra file in the saver (UTF-8); "" when nothing is built
    const char* notBuilt;  // a file the saver must not hold
  } cases[] = {
      {"a decimal reference", declaration, "src=\"caf&#233;.txt\"", false, "caf\xC3\xA9.txt", "caf&#233;.txt"},
      {"an entity of the internal subset", declaration + "<!DOCTYPE glimmerbox [<!ENTITY f \"caf&#233;.txt\">]>\n",
       "src=\"&f;\"", false, "caf\xC3\xA9.txt", "&f;"},
      {"an apostrophe in a comment of the DOCTYPE", declaration + "<!DOCTYPE glimmerbox [<!-- the user's note -->]>\n",
       credits, true, "Credits.txt", "Other.txt"},
      {"a declaration without a blank before its encoding",
       "<?xml version=\"1.0\"encoding=\"ISO-8859-1\"?>\n", "src=\"caf\xE9.txt\"", false, "", ""},
  };
  for (const BuildProgram& program : kProjectPrograms) {
    for (const auto& c : cases) {
      const std::string trace = std::string(program.what) + ", " + c.what;
      const std::string demo = apptest::CopyDemo(std::string("xml-") + program.tool + "-" + c.what);
      const std::string root = gbtest::MakeTempFolder(std::string("xml-home-") + program.tool + "-" + c.what);
      for (const char* name : {"caf\xC3\xA9.txt", "caf\xC3\x88.txt", "caf&#233;.txt", "&f;", "Other.txt"})
        ASSERT_TRUE(gbtest::WriteFile(demo + name, name));
      std::string project = gbtest::ReadTextFile(demo + "Demo.gmx");
      ASSERT_EQ(project.rfind(declaration, 0), 0u);
      const std::string body = project.substr(declaration.size());
      project = c.prologue + Changed(body, {{credits, c.source}});
      if (c.otherAfter) project += "<?keep it's ]>" + Changed(body, {{credits, "src=\"Other.txt\""}}) + "<?end ?>\n";
      ASSERT_TRUE(gbtest::WriteFile(demo + "Demo.gmx", project));
      const apptest::ProgramRun run = BuildWith(program, demo + "Demo.gmx", root);
      const std::string resources = demo + "output/Demo.saver/Contents/Resources/";
      if (!*c.built) {
        EXPECT_NE(run.status, 0) << trace << "\n" << run.out << run.err;
        EXPECT_TRUE(FolderEntries(demo + "output").empty()) << trace;
        continue;
      }
      EXPECT_EQ(run.status, 0) << trace << "\n" << run.out << run.err;
      EXPECT_TRUE(gbtest::FileExists(resources + c.built)) << trace;
      EXPECT_EQ(gbtest::ReadTextFile(resources + c.built), gbtest::ReadTextFile(demo + c.built)) << trace;
      EXPECT_FALSE(gbtest::FileExists(resources + c.notBuilt)) << trace;
    }
  }
  // The first-generation builder reads its element the same way.
  const std::string demo = apptest::CopyDemo("xml-legacy");
  const std::string root = gbtest::MakeTempFolder("xml-home-legacy");
  const std::string output = demo + "output/";
  static_cast<void>(std::filesystem::create_directory(output));
  ASSERT_TRUE(gbtest::WriteFile(demo + "legacy.xml",
                                "<!DOCTYPE screen_saver [<!-- the user's note --><!ENTITY n \"D&#233;mo\">]>\n"
                                "<screen_saver swf=\"Demo.swf\" name=\"&n;\" installer_prefix=\"Install\" "
                                "installer_suffix=\"\" />\n"));
  const apptest::ProgramRun run = apptest::RunTool("gb_build_legacy", {demo + "legacy.xml", output}, root);
  EXPECT_EQ(run.status, 0) << run.out << run.err;
  EXPECT_TRUE(gbtest::FileExists(output + "D\xC3\xA9mo.saver/Contents/Info.plist"));
  EXPECT_TRUE(gbtest::FileExists(output + "D\xC3\xA9mo.scr"));
}

// A project whose DOCTYPE would cost out of proportion to its bytes, or
// whose XML declaration breaks its grammar, is refused by every program
// that reads one, saying where and why, and nothing is built: entities
// nested so deep that expanding them would exhaust the stack, in text, in
// an attribute value or as parameter entities; a large attribute default
// on many elements; more attributes declared for one element than the
// reader allows; a control character in the declaration, which would
// otherwise hide the encoding it names; a declaration after two byte-order
// marks.
TEST(CommandLineBuild, EveryProgramRefusesACostlyDoctypeOrABrokenDeclarationSayingWhere) {
  auto chain = [](int levels, bool parameter) {
    std::string text = parameter ? "<!ENTITY % p0 \"<!ENTITY g 'x'>\">\n" : "<!ENTITY e0 \"x\">\n";
    for (int i = 1; i < levels; ++i)
      text += parameter ? "<!ENTITY % p" + std::to_string(i) + " \"&#37;p" + std::to_string(i - 1) + ";\">\n"
                        : "<!ENTITY e" + std::to_string(i) + " \"&e" + std::to_string(i - 1) + ";\">\n";
    return text;
  };
  const std::string declaration = "<?xml version=\"1.0\" ?>\n";
  std::string defaults = "<!ATTLIST x a CDATA \"" + std::string(size_t(256) << 10, 'v') + "\">", copies;
  for (int i = 0; i < 400; ++i) copies += "<x/>";
  std::string attributes;
  for (int i = 0; i < 300; ++i) attributes += "<!ATTLIST x a" + std::to_string(i) + " CDATA #IMPLIED>\n";
  const struct {
    const char* what;
    std::string prologue;  // in place of the declaration
    std::string use;       // first in the root element
    const char* where;     // the message holds it
    const char* why;
  } cases[] = {
      {"entities nested in text", declaration + "<!DOCTYPE r [\n" + chain(30000, false) + "]>\n", "<x>&e29999;</x>",
       "line 67, column ", "entities nested too deeply"},
      {"entities nested in an attribute value", declaration + "<!DOCTYPE r [\n" + chain(60000, false) + "]>\n",
       "<x a=\"&e59999;\"/>", "line 67, column ", "entities nested too deeply"},
      {"parameter entities nested", declaration + "<!DOCTYPE r [\n" + chain(40000, true) + "%p39999;]>\n", "",
       "line 67, column ", "entities nested too deeply"},
      {"a large default on many elements", declaration + "<!DOCTYPE r [" + defaults + "]>\n", copies, "line ",
       "defaults its DOCTYPE declares"},
      {"many attributes declared for one element", declaration + "<!DOCTYPE r [\n" + attributes + "]>\n", "<x/>",
       "line 259, column 24: ", "more than 256 attributes"},
      {"a control character in the declaration", "<?xml\x01version=\"1.0\" encoding=\"ISO-8859-1\"?>\n", "",
       "line 1, column 6: ", ""},
      {"a declaration after two byte-order marks",
       "\xEF\xBB\xBF\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n", "", "line 1, column 1: ",
       "byte-order mark"},
  };
  for (const BuildProgram& program : kEveryProgram) {
    for (const auto& c : cases) {
      const std::string trace = std::string(program.what) + ", " + c.what;
      const std::string demo = apptest::CopyDemo(std::string("costly-") + program.tool + "-" + c.what);
      const std::string root = gbtest::MakeTempFolder(std::string("costly-home-") + program.tool + "-" + c.what);
      const std::string output = demo + "output/";
      static_cast<void>(std::filesystem::create_directory(output));
      ASSERT_TRUE(gbtest::WriteFile(demo + "caf\xC3\xA9.txt", "e acute"));
      ASSERT_TRUE(gbtest::WriteFile(demo + "caf\xC3\x88.txt", "E grave"));
      apptest::ProgramRun run;
      if (program.legacy) {
        ASSERT_TRUE(gbtest::WriteFile(demo + "legacy.xml", c.prologue +
                                                               "<screen_saver swf=\"Demo.swf\" name=\"Demo\" "
                                                               "installer_prefix=\"Install\" installer_suffix=\"\">" +
                                                               c.use + "<path src=\"caf\xE9.txt\"/></screen_saver>\n"));
        run = apptest::RunTool("gb_build_legacy", {demo + "legacy.xml", output}, root);
      } else {
        std::string project = gbtest::ReadTextFile(demo + "Demo.gmx");
        ASSERT_EQ(project.rfind(declaration, 0), 0u);
        project = c.prologue + Changed(project.substr(declaration.size()), {{"src=\"Credits.txt\"", "src=\"caf\xE9.txt\""}});
        const size_t tag = project.find('>', project.find("<glimmerbox"));
        ASSERT_NE(tag, std::string::npos);
        project.insert(tag + 1, c.use);
        ASSERT_TRUE(gbtest::WriteFile(demo + "Demo.gmx", project));
        run = BuildWith(program, demo + "Demo.gmx", root);
      }
      const std::string said = run.out + run.err;
      EXPECT_GT(run.status, 0) << trace << "\n" << said;
      EXPECT_NE(said.find(c.where), std::string::npos) << trace << "\n" << said;
      EXPECT_NE(said.find(c.why), std::string::npos) << trace << "\n" << said;
      EXPECT_TRUE(FolderEntries(output).empty()) << trace;
    }
  }
}

}  // namespace
