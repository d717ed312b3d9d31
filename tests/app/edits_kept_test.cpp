// No edit is lost: what the user typed, renamed or undid is kept in the
// project or asked about before it goes, whatever else runs beside the
// application (a second instance of it, a work folder that fills up).
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "app/app_preferences.h"
#include "app/app_version.h"
#include "app/application.h"
#include "app/main_window.h"
#include "app/project_file.h"
#include "foundation/file_operations.h"
#include "foundation/preferences.h"
#include "platform/controls.h"
#include "platform/forks.h"
#include "platform/text_encoding.h"
#include "tests/app/app_fixtures.h"
#include "tests/support/test_support.h"
#include "ui/file_dialog.h"

namespace {

using apptest::PathOf;

const char* const kSavePrompt = "Save Changes: Do you want to save the changes to this project?";

class EditsKept : public apptest::MainWindowTest {
 protected:
  void SetUp() override {
    MainWindowTest::SetUp();
    ASSERT_NE(GetApplication(), nullptr);
    ASSERT_TRUE(GetApplication()->Init());
    // The preferences this user stored, as an earlier test may have left them.
    std::remove((std::string(std::getenv("XDG_CONFIG_HOME")) + "/" + kAppPreferencesDomain + ".plist").c_str());
  }
};

// ---------------------------------------------------------------------------
// Typed text

// Each text field of the pages: what is typed is a change of the project at
// once, one undo step, and closing the window asks about it.
TEST_F(EditsKept, TextTypedIntoAPageIsAChangeAtOnceAndClosingAsksAboutIt) {
  const std::string folder = apptest::CopyDemo("typed");
  ASSERT_TRUE(gbtest::WriteFile(folder + "Other.swf", gbtest::ReadFile(folder + "Demo.swf")));
  mkdir((folder + "elsewhere").c_str(), 0755);
  const std::string original = gbtest::ReadTextFile(folder + "Demo.gmx");
  const struct {
    const char* tab;
    const char* field;
    int pane;
    std::string text;
    std::function<std::string()> stored;
  } cases[] = {
      {"mSet", "eSwf", 1000, folder + "Other.swf", [&] { return List().GetRootItem()->GetSwfFile().GetString(); }},
      {"mPrp", "eNam", 1001, "Nightfall", [&] { return List().GetName(); }},
      {"mIns", "eRdm", 1002, folder + "Credits.txt", [&] { return List().GetInstallerReadMe().GetString(); }},
      {"mIns", "eLic", 1002, folder + "ReadMe.txt", [&] { return List().GetInstallerLicense().GetString(); }},
      {"mIns", "eSpl", 1002, folder + "Other.png", [&] { return List().GetInstallerCustomPic().GetString(); }},
      {"mOut", "eOut", 1003, folder + "elsewhere/", [&] { return List().GetOutputFolder().GetString(); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.field);
    ASSERT_TRUE(Window().OpenFile(PathOf(folder + "Demo.gmx")));
    Driver().ClearShown();
    std::string stored;
    int steps = -1;
    Script(std::string("command ") + c.tab + "\ntype " + c.field + " " + std::to_string(c.pane) + " \"" + c.text +
           "\"\n");
    Driver().Do([&] {
      stored = c.stored();
      steps = Window().GetUndoStack().GetCount();
    });
    Script("close IDD_MAIN\nanswer other\n");  // don't save
    RunApplicationEventLoop();
    EXPECT_EQ(stored, c.text);
    EXPECT_EQ(steps, 1);
    EXPECT_EQ(AlertTexts(), std::vector<std::string>{kSavePrompt});
    EXPECT_EQ(gbtest::ReadTextFile(folder + "Demo.gmx"), original);
  }
  // A text that cannot be taken is refused at once: the field shows the
  // project's value again, and nothing changed.
  ASSERT_TRUE(Window().OpenFile(PathOf(folder + "Demo.gmx")));
  Driver().ClearShown();
  Script("command mSet\ntype eSwf 1000 \"" + folder + "ReadMe.txt\"\ncommand mPrp\ntype eNam 1001 \"\"\n");
  RunApplicationEventLoop();
  EXPECT_EQ(AlertTexts(), (std::vector<std::string>{"Error: \"" + folder + "ReadMe.txt\" is not a movie that can be opened.",
                                                    "Error: Give the screen saver a name on the Properties page."}));
  EXPECT_EQ(plat::ControlText(Find(FourCC("eSwf"), 1000)), folder + "Demo.swf");
  EXPECT_EQ(plat::ControlText(Find(FourCC("eNam"), 1001)), "Demo");
  EXPECT_TRUE(Window().GetUndoStack().IsSaved());
  // The empty name a project file holds is no new value: it closes unasked.
  const std::string named = "screen_saver_name=\"Demo\"";
  std::string nameless = original;
  nameless.replace(nameless.find(named), named.size(), "screen_saver_name=\"\"");
  ASSERT_TRUE(gbtest::WriteFile(folder + "Nameless.gmx", nameless));
  ASSERT_TRUE(Window().OpenFile(PathOf(folder + "Nameless.gmx")));
  Driver().ClearShown();
  EXPECT_TRUE(Window().Quit());
  EXPECT_TRUE(AlertTexts().empty());
}

// A text the pages have not taken yet (no typing told them of it) is stored
// before any command that would discard the project decides anything: each
// asks, and cancelled, leaves the project open with the text in it.
TEST_F(EditsKept, EveryCommandThatDiscardsTheProjectStoresThePagesAndAsksFirst) {
  const std::string folder = OpenDemo("discard");
  const std::string other = apptest::CopyDemo("discard-other");
  const std::string original = gbtest::ReadTextFile(folder + "Demo.gmx");
  const CPathName otherProject = PathOf(other + "Demo.gmx");
  const struct {
    const char* what;
    std::function<void()> run;
  } cases[] = {
      {"close box", [&] { Window().OnClose(); }},
      {"quit", [&] { Command(kCommandQuit); }},
      {"new", [&] { Command(kCommandNew); }},
      {"open",
       [&] {
         CFileDialog::QueueAnswer(otherProject);
         Command(kCommandOpen);
       }},
      {"open recent", [&] { Command(kFirstRecentProjectCommand + 1); }},
      {"opened document", [&] { Window().OnReserved29(&otherProject); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The other project among the recent ones, behind this one.
    ASSERT_TRUE(Window().OpenFile(otherProject));
    ASSERT_TRUE(Window().OpenFile(PathOf(folder + "Demo.gmx")));
    Type(FourCC("eNam"), 1001, "Typed");
    Driver().ClearShown();
    CFileDialog::ClearAnswers();
    Script("answer cancel\n");
    c.run();
    EXPECT_EQ(AlertTexts(), std::vector<std::string>{kSavePrompt});
    EXPECT_EQ(Window().GetProjectPath().GetString(), folder + "Demo.gmx");
    EXPECT_EQ(List().GetName(), "Typed");
    EXPECT_EQ(gbtest::ReadTextFile(folder + "Demo.gmx"), original);
  }
  // Undo takes the text back as the latest change.
  Type(FourCC("eNam"), 1001, "Retyped");
  ASSERT_TRUE(Command(kCommandUndo));
  EXPECT_EQ(List().GetName(), "Typed");
  EXPECT_EQ(plat::ControlText(Find(FourCC("eNam"), 1001)), "Typed");
}

// A rename is a change whichever setter carries it: the Build command
// stores the typed name (and the outputs carry it), and quitting then asks;
// undo gives the old name back, with the output names it derives.
TEST_F(EditsKept, ARenameStoredByTheBuildIsAChangeThatQuittingAsksAbout) {
  const std::string folder = OpenDemo("rename-build");
  AppPreferences().alwaysOverwrite = true;
  Type(FourCC("eNam"), 1001, "Nightfall");
  Driver().ClearShown();
  ASSERT_TRUE(Command(kCommandBuild));
  ASSERT_EQ(AlertTexts(), std::vector<std::string>{"Build: All the selected outputs were built."});
  EXPECT_TRUE(gbtest::FileExists(folder + "output/Nightfall.scr"));
  Driver().ClearShown();
  Script("answer cancel\n");
  EXPECT_FALSE(Window().Quit());
  EXPECT_EQ(AlertTexts(), std::vector<std::string>{kSavePrompt});
  ASSERT_TRUE(MenuEnabled(kCommandUndo));
  ASSERT_TRUE(Command(kCommandUndo));
  EXPECT_EQ(List().GetName(), "Demo");
  EXPECT_EQ(List().GetWinFileName(), "Demo.scr");
  EXPECT_EQ(plat::ControlText(Find(FourCC("eNam"), 1001)), "Demo");
  EXPECT_TRUE(Window().GetUndoStack().IsSaved());
}

// ---------------------------------------------------------------------------
// Two instances

// A second instance of the application that starts and quits, in the same
// work folder, leaves this one's undo steps alone.
TEST_F(EditsKept, AnotherInstanceStartingAndQuittingLeavesThisOnesUndo) {
  const std::string folder = OpenDemo("other-instance");
  const std::string original = gbtest::ReadTextFile(folder + "Demo.gmx");
  ASSERT_TRUE(Edit([](CSaverDataList& list) { list.SetWinFileName("Edited.scr"); }));
  const std::string root = gbtest::MakeTempFolder("other-instance-run");
  const apptest::ProgramRun run = apptest::RunProgram({}, root, {{"TMPDIR", std::getenv("TMPDIR")}});
  ASSERT_EQ(run.status, 0) << run.err;
  ASSERT_TRUE(Command(kCommandUndo));
  EXPECT_EQ(List().GetWinFileName(), "Demo.scr");
  EXPECT_TRUE(Window().GetUndoStack().IsSaved());
  ASSERT_TRUE(Command(kCommandSave));
  EXPECT_EQ(gbtest::ReadTextFile(folder + "Demo.gmx"), original);
  ASSERT_TRUE(Command(kCommandRedo));
  EXPECT_EQ(List().GetWinFileName(), "Edited.scr");
}

// Another instance killed at any moment of its run, from its start-up to
// the writing of its preferences at exit, leaves this instance's undo steps
// and the recent projects that it stored whole.
TEST_F(EditsKept, AnotherInstanceKilledAtAnyMomentLeavesThisOnesUndoAndRecentProjects) {
  const std::string mine = OpenDemo("killed-mine");
  const std::string theirs = apptest::CopyDemo("killed-theirs");
  {
    CAppPreferences stored;
    stored.recentProjects.AddFile(PathOf(mine + "Demo.gmx"));
    ASSERT_TRUE(stored.Save());
  }
  ASSERT_TRUE(Edit([](CSaverDataList& list) { list.SetWinFileName("Edited.scr"); }));
  const std::string root = gbtest::MakeTempFolder("killed-run");
  const std::map<std::string, std::string> shared = {{"TMPDIR", std::getenv("TMPDIR")},
                                                     {"XDG_CONFIG_HOME", std::getenv("XDG_CONFIG_HOME")}};
  for (int round = 0; round < 24; ++round) {
    SCOPED_TRACE(round);
    const auto after = std::chrono::microseconds(500 + round * 2500);
    static_cast<void>(apptest::RunProgramKilledAfter({theirs + "Demo.gmx"}, root, shared, after));
    ASSERT_TRUE(Window().Undo());
    EXPECT_EQ(List().GetWinFileName(), "Demo.scr");
    ASSERT_TRUE(Window().Redo());
    EXPECT_EQ(List().GetWinFileName(), "Edited.scr");
    CAppPreferences stored;
    ASSERT_TRUE(stored.Load());
    bool kept = false;
    for (int i = 0; i < stored.recentProjects.GetCount(); ++i)
      kept = kept || stored.recentProjects.GetAt(i)->GetString() == mine + "Demo.gmx";
    EXPECT_TRUE(kept);
  }
}

// Two instances that make their first edits in the same tick (here: this
// process and a copy of it, started at the same moment) each undo to their
// own project, round after round.
TEST_F(EditsKept, TwoInstancesEditingInTheSameTickEachUndoToTheirOwnProject) {
  const std::string folder = OpenDemo("same-tick");
  using Clock = std::chrono::steady_clock;
  for (int round = 0; round < 8; ++round) {
    SCOPED_TRACE(round);
    Window().NewDocument();
    const Clock::time_point edit = Clock::now() + std::chrono::milliseconds(100);
    const Clock::time_point undo = edit + std::chrono::milliseconds(150);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    // Each instance its own project, then one edit at the same moment, and
    // its undo once both have written their steps.
    const std::string own = child == 0 ? "child.scr" : "parent.scr";
    List().SetWinFileName(own.c_str());
    std::this_thread::sleep_until(edit);
    const bool edited = Edit([](CSaverDataList& list) { list.SetWinFileName("edited.scr"); });
    std::this_thread::sleep_until(undo);
    const bool undone = Window().Undo();
    const bool ownProject = List().GetWinFileName() == own;
    if (child == 0) _exit(edited && undone && ownProject ? 0 : 1);
    int status = -1;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(edited && undone);
    EXPECT_TRUE(ownProject) << List().GetWinFileName();
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the other instance did not undo to its own project";
  }
}

// Two instances each keep their recent projects: one that quits after the
// other does not drop the other's, and its own come first.
TEST_F(EditsKept, AnInstanceQuittingAfterAnotherKeepsTheOthersRecentProjects) {
  const std::string mine = OpenDemo("recent-mine");
  const std::string theirs = apptest::CopyDemo("recent-theirs");
  const std::string root = gbtest::MakeTempFolder("recent-other-run");
  const apptest::ProgramRun run =
      apptest::RunProgram({theirs + "Demo.gmx"}, root, {{"XDG_CONFIG_HOME", std::getenv("XDG_CONFIG_HOME")}});
  ASSERT_EQ(run.status, 0) << run.err;
  Driver().ClearShown();
  ASSERT_TRUE(Window().Quit());
  ExitApplication();
  CAppPreferences stored;
  ASSERT_TRUE(stored.Load());
  ASSERT_EQ(stored.recentProjects.GetCount(), 2);
  // Oldest first, as the application keeps them.
  EXPECT_EQ(stored.recentProjects.GetAt(0)->GetString(), theirs + "Demo.gmx");
  EXPECT_EQ(stored.recentProjects.GetAt(1)->GetString(), mine + "Demo.gmx");
}

// ---------------------------------------------------------------------------
// Undo without its snapshots

// An edit whose snapshot cannot be written (the disk is full) says so and
// stays; undo cannot cross it, so neither edit is taken back silently.
TEST_F(EditsKept, AnEditThatCannotBeUndoneSaysSoAndUndoCannotCrossIt) {
  OpenDemo("full-disk");
  ASSERT_TRUE(Edit([](CSaverDataList& list) { list.SetWinFileName("first.scr"); }));
  Driver().ClearShown();
  {
    gbtest::FullDisk full(64);
    ASSERT_TRUE(full.IsSet());
    EXPECT_TRUE(Edit([](CSaverDataList& list) { list.GetRootItem()->SetFlashQuality(kFlashQualityLow); }));
  }
  ASSERT_EQ(AlertTexts().size(), 1u);
  EXPECT_NE(AlertTexts()[0].find("This change cannot be undone"), std::string::npos) << AlertTexts()[0];
  EXPECT_FALSE(MenuEnabled(kCommandUndo));
  EXPECT_FALSE(MenuEnabled(kCommandRedo));
  EXPECT_TRUE(Command(kCommandUndo));
  EXPECT_TRUE(Command(kCommandRedo));
  EXPECT_EQ(List().GetWinFileName(), "first.scr");
  EXPECT_EQ(List().GetRootItem()->GetFlashQuality(), kFlashQualityLow);
  // The project differs from its file: closing asks.
  Driver().ClearShown();
  Script("answer cancel\n");
  EXPECT_FALSE(Window().Quit());
  EXPECT_EQ(AlertTexts(), std::vector<std::string>{kSavePrompt});
  // Later edits, with room again, can be undone as far as the cut.
  ASSERT_TRUE(Edit([](CSaverDataList& list) { list.SetWinFileName("third.scr"); }));
  ASSERT_TRUE(Command(kCommandUndo));
  EXPECT_EQ(List().GetWinFileName(), "first.scr");
  EXPECT_FALSE(MenuEnabled(kCommandUndo));
}

// An undo or redo whose snapshot cannot be read says so, and changes
// neither the project, nor the position, nor whether it matches its file.
TEST_F(EditsKept, AStepThatCannotBeReadSaysSoAndChangesNothing) {
  const std::string folder = OpenDemo("unreadable-step");
  ASSERT_TRUE(Edit([](CSaverDataList& list) { list.SetWinFileName("saved.scr"); }));
  ASSERT_TRUE(Command(kCommandSave));
  const std::string saved = gbtest::ReadTextFile(folder + "Demo.gmx");
  // The step's files are gone (the work folder emptied by someone else).
  ASSERT_TRUE(CPathName::DeleteWorkFolder());
  ASSERT_TRUE(CPathName::CreateWorkFolder(kAppWorkFolderName));
  for (const UInt32 command : {kCommandUndo, kCommandUndo}) {
    Driver().ClearShown();
    ASSERT_TRUE(Command(command));
    ASSERT_EQ(AlertTexts().size(), 1u);
    EXPECT_NE(AlertTexts()[0].find("The change cannot be undone"), std::string::npos) << AlertTexts()[0];
    EXPECT_EQ(List().GetWinFileName(), "saved.scr");
    EXPECT_EQ(Window().GetUndoStack().GetIndex(), 1);
    EXPECT_TRUE(Window().GetUndoStack().IsSaved());
    EXPECT_TRUE(MenuEnabled(kCommandUndo));
  }
  Driver().ClearShown();
  EXPECT_TRUE(Window().Quit());  // the project is its file: no question
  EXPECT_TRUE(AlertTexts().empty());
  EXPECT_EQ(gbtest::ReadTextFile(folder + "Demo.gmx"), saved);
}

// ---------------------------------------------------------------------------
// Save As

// Save As never replaces what the project reads: each of its inputs, named
// as it is, through a link or in other letter case, is refused with a
// message that names it, and stays as it was.
TEST_F(EditsKept, SaveAsRefusesEveryFileTheProjectReads) {
  const std::string folder = OpenDemo("save-as-inputs");
  ASSERT_TRUE(gbtest::WriteFile(folder + "Sub.swf", gbtest::ReadFile(folder + "Demo.swf")));
  mkdir((folder + "Extras").c_str(), 0755);
  ASSERT_TRUE(symlink((folder + "Demo.swf").c_str(), (folder + "Link.swf").c_str()) == 0);
  // The demo reads its movie, "Credits.txt", the ReadMe, licence and picture.
  ASSERT_TRUE(Edit([&](CSaverDataList& list) {
    ASSERT_TRUE(list.GetRootItem()->AddSubItem()->SetSwfFile(PathOf(folder + "Sub.swf")));
    list.GetRootItem()->AddMoreFile(PathOf(folder + "Extras/"));
  }));
  const struct {
    const char* chosen;
    const char* input;
  } cases[] = {
      {"Demo.swf", "Demo.swf"},      {"Sub.swf", "Sub.swf"},         {"Credits.txt", "Credits.txt"},
      {"ReadMe.txt", "ReadMe.txt"},  {"License.txt", "License.txt"}, {"Picture.png", "Picture.png"},
      {"Link.swf", "Demo.swf"},      {"demo.SWF", "Demo.swf"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.chosen);
    const std::string before = gbtest::ReadTextFile(folder + c.input);
    Driver().ClearShown();
    CFileDialog::QueueAnswer(PathOf(folder + c.chosen));
    if (gbtest::FileExists(folder + c.chosen)) Script("hit 'ok  '\n");  // replace it, says the user
    ASSERT_TRUE(Command(kCommandSaveAs));
    ASSERT_EQ(AlertTexts().size(), 1u);
    EXPECT_NE(AlertTexts()[0].find("The project cannot be saved as \"" + folder + c.chosen + "\""), std::string::npos)
        << AlertTexts()[0];
    EXPECT_NE(AlertTexts()[0].find("which the project reads"), std::string::npos) << AlertTexts()[0];
    EXPECT_EQ(gbtest::ReadTextFile(folder + c.input), before);
    EXPECT_EQ(Window().GetProjectPath().GetString(), folder + "Demo.gmx");
  }
  // A folder the project reads is no file to save as.
  CFileDialog::QueueAnswer(PathOf(folder + "Extras"));
  ASSERT_TRUE(Command(kCommandSaveAs));
  EXPECT_TRUE(std::filesystem::is_directory(folder + "Extras"));
  EXPECT_EQ(Window().GetProjectPath().GetString(), folder + "Demo.gmx");
}

// A save that the volume refuses (the disk full, no free inodes, the file
// past the file-size limit) says why, names the project file, and keeps
// the file that was there.
TEST_F(EditsKept, ASaveTheVolumeRefusesSaysWhyAndKeepsTheFile) {
  OpenDemo("refused-saves");
  const struct {
    const char* what;
    const char* volume;  // the tmpfs that holds the file ("": a folder of the test's)
    u64 fileSizeLimit;
    std::string message;
  } cases[] = {
      {"a full disk", "size=4k", 0, "could not be written to \"%s\": the disk is full. The file that was there is unchanged."},
      {"no free inodes", "nr_inodes=2", 0,
       "cannot be saved as \"%s\": the file cannot be created there: the volume has no room for more files (it has "
       "no free inodes)."},
      {"the file-size limit", "", 64,
       "could not be written to \"%s\": the file would pass the file-size limit of 64 bytes. The file that was there "
       "is unchanged."},
  };
  int run = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string folder = gbtest::MakeTempFolder("refused-save-" + std::to_string(++run));
    std::optional<gbtest::TmpfsVolume> volume;
    if (*c.volume) {
      volume.emplace(folder, c.volume);
      if (!volume->IsMounted()) {
        std::printf("skipped: %s: no volume can be mounted here\n", c.what);
        continue;
      }
    }
    const std::string saved = folder + "Saved.gmx";
    ASSERT_TRUE(gbtest::WriteFile(saved, "the project as it was"));
    // What room is left goes to another file.
    for (int i = 0; *c.volume && gbtest::WriteFile(folder + "filler" + std::to_string(i), std::string(512, 'f')); ++i) {
    }
    Driver().ClearShown();
    CFileDialog::QueueAnswer(PathOf(saved));
    Script("hit 'ok  '\n");  // replace it, says the user
    {
      std::optional<gbtest::FullDisk> limited;
      if (c.fileSizeLimit > 0) limited.emplace(c.fileSizeLimit);
      ASSERT_TRUE(Command(kCommandSaveAs));
    }
    const std::vector<std::string> alerts = AlertTexts();
    ASSERT_FALSE(alerts.empty());
    std::string expected = c.message;
    expected.replace(expected.find("%s"), 2, saved);
    EXPECT_NE(alerts.back().find(expected), std::string::npos) << alerts.back();
    EXPECT_EQ(gbtest::ReadTextFile(saved), "the project as it was");
    EXPECT_NE(Window().GetProjectPath().GetString(), saved);
  }
}

// Over any other existing file the save dialog asks first: no (or nobody
// answering) keeps the file, and the next name chosen is taken; yes
// replaces it.
TEST_F(EditsKept, SaveAsAsksBeforeReplacingAnyOtherFile) {
  const std::string folder = OpenDemo("save-as-replace");
  ASSERT_TRUE(gbtest::WriteFile(folder + "Notes.gmx", "notes"));
  // Declined: another name is chosen instead.
  CFileDialog::QueueAnswer(PathOf(folder + "Notes.gmx"));
  CFileDialog::QueueAnswer(PathOf(folder + "Copy.gmx"));
  Driver().ClearShown();
  Script("hit 'not!'\n");
  ASSERT_TRUE(Command(kCommandSaveAs));
  EXPECT_EQ(WindowsShown().size(), 1u);
  EXPECT_EQ(gbtest::ReadTextFile(folder + "Notes.gmx"), "notes");
  EXPECT_EQ(Window().GetProjectPath().GetString(), folder + "Copy.gmx");
  // Nobody answers: nothing is replaced, and without another name nothing is saved.
  CFileDialog::QueueAnswer(PathOf(folder + "Notes.gmx"));
  ASSERT_TRUE(Command(kCommandSaveAs));
  EXPECT_EQ(gbtest::ReadTextFile(folder + "Notes.gmx"), "notes");
  EXPECT_EQ(Window().GetProjectPath().GetString(), folder + "Copy.gmx");
  // Replace.
  CFileDialog::QueueAnswer(PathOf(folder + "Notes.gmx"));
  Script("hit 'ok  '\n");
  ASSERT_TRUE(Command(kCommandSaveAs));
  EXPECT_NE(gbtest::ReadTextFile(folder + "Notes.gmx").find("<glimmerbox "), std::string::npos);
  EXPECT_EQ(Window().GetProjectPath().GetString(), folder + "Notes.gmx");
}

// ---------------------------------------------------------------------------
// Another writer of the project file

// A project file that another program wrote since this window opened or
// saved it is not replaced silently: Save asks, Cancel keeps the other
// program's file and the project unsaved, OK replaces it. A file that only
// this window wrote is saved without a question, again and again. An editor
// that writes as many bytes within the second after the window read or
// saved the file leaves its size and, on a volume that keeps its times to
// the second, its time as they were (here the editor sets it back): that
// change is asked about all the same.
TEST_F(EditsKept, SaveAsksBeforeReplacingWhatAnotherProgramWroteSince) {
  // The editor's text: the project's name changed, as long as it was.
  auto edited = [](const std::string& path) {
    std::string text = gbtest::ReadTextFile(path);
    const std::string named = "screen_saver_name=\"Demo\"";
    const size_t at = text.find(named);
    EXPECT_NE(at, std::string::npos);
    if (at != std::string::npos) text.replace(at, named.size(), "screen_saver_name=\"Dusk\"");
    return text;
  };
  // The file's times set back to what they were before the editor wrote.
  auto keepingTime = [](const std::string& path, const std::function<void()>& write) {
    ASSERT_TRUE(gbtest::KeepingTimes(path, write));
  };
  auto inPlace = [edited](const std::string& path) { ASSERT_TRUE(gbtest::WriteInPlace(path, edited(path))); };
  auto renamedOver = [edited](const std::string& path) {
    ASSERT_TRUE(gbtest::WriteFile(path + ".new", edited(path)));
    ASSERT_EQ(std::rename((path + ".new").c_str(), path.c_str()), 0);
  };
  const struct {
    const char* writer;
    std::function<void(const std::string& path)> write;
    bool afterSave = false;  // the window saved the file just before
  } writers[] = {
      {"another instance renames and saves",
       [](const std::string& path) {
         CSaverDataList theirs;
         ASSERT_EQ(ReadProjectFile(PathOf(path), theirs), kProjectFileDone);
         theirs.SetName("Renamed");
         ASSERT_EQ(WriteProjectFile(theirs, PathOf(path)), kProjectFileDone);
       }},
      {"a text editor writes the file in place, as long as it was", inPlace},
      {"an editor writes in place within the second after the window read the file",
       [&](const std::string& path) { keepingTime(path, [&] { inPlace(path); }); }},
      {"an editor writes in place within the second after the window saved the file",
       [&](const std::string& path) { keepingTime(path, [&] { inPlace(path); }); }, true},
      {"an editor puts a new file in place within the second after the window saved the file",
       [&](const std::string& path) { keepingTime(path, [&] { renamedOver(path); }); }, true},
  };
  const std::string question = "has been changed by another application";
  auto asked = [&] {
    for (const std::string& text : AlertTexts())
      if (text.find(question) != std::string::npos) return true;
    return false;
  };
  int n = 0;
  for (const auto& w : writers) {
    SCOPED_TRACE(w.writer);
    const std::string path = OpenDemo("other-writer-" + std::to_string(n++)) + "Demo.gmx";
    if (w.afterSave) {
      ASSERT_TRUE(Edit([](CSaverDataList& list) { list.SetWinFileName("before.scr"); }));
      Driver().ClearShown();
      ASSERT_TRUE(Command(kCommandSave));
      ASSERT_TRUE(AlertTexts().empty());
    }
    ASSERT_TRUE(Edit([](CSaverDataList& list) { list.SetExitOnKeyPress(!list.GetExitOnKeyPress()); }));
    w.write(path);
    const std::string theirs = gbtest::ReadTextFile(path);
    Driver().ClearShown();
    Script("answer cancel\n");
    EXPECT_FALSE(Command(kCommandSave) && Window().GetUndoStack().IsSaved());
    EXPECT_TRUE(asked());
    EXPECT_EQ(gbtest::ReadTextFile(path), theirs);
    EXPECT_FALSE(Window().GetUndoStack().IsSaved());
    Driver().ClearShown();
    Script("answer ok\n");
    ASSERT_TRUE(Command(kCommandSave));
    EXPECT_TRUE(asked());
    EXPECT_TRUE(Window().GetUndoStack().IsSaved());
    CSaverDataList saved;
    ASSERT_EQ(ReadProjectFile(PathOf(path), saved), kProjectFileDone);
    EXPECT_EQ(saved.GetName(), "Demo");
    EXPECT_FALSE(saved.GetExitOnKeyPress());
    // Saved by this window only: no question, however often.
    for (int again = 0; again < 3; ++again) {
      ASSERT_TRUE(Edit([again](CSaverDataList& list) { list.SetWinFileName(("again" + std::to_string(again) + ".scr").c_str()); }));
      Driver().ClearShown();
      ASSERT_TRUE(Command(kCommandSave));
      EXPECT_TRUE(AlertTexts().empty());
      EXPECT_TRUE(Window().GetUndoStack().IsSaved());
    }
  }
}

// Two instances save one project at the same moment: the other instance
// begins its save while this one is putting its file in place (the rename
// seam), and this one goes on once the other has ended its save or waits
// for its turn. The later of the two finds the earlier one's file and asks,
// as when the saves come one after the other: Cancel keeps the earlier
// one's file and leaves its project unsaved, OK replaces it. Saved through
// a link to the file and saved as a new name alike.
struct OverlappingSave {
  pid_t other = 0;
  int go = -1;  // one byte written starts the other's save
  bool started = false;
  bool ended = false;
  int status = -1;
};
OverlappingSave overlap;

// Whether the process waits for a lock that another holds.
bool WaitsForALock(pid_t pid) {
  std::ifstream locks("/proc/locks");
  const std::string owner = " " + std::to_string(pid) + " ";
  std::string line;
  while (std::getline(locks, line))
    if (line.find(" -> ") != std::string::npos && line.find(owner) != std::string::npos) return true;
  return false;
}

void StartTheOtherSave() {
  if (overlap.other <= 0 || overlap.started) return;
  overlap.started = true;
  const char go = 1;
  if (write(overlap.go, &go, 1) != 1) return;
  // A save that neither ends nor waits is not waited for past half a minute
  // (the checks then fail).
  for (int polls = 0; polls < 30000; ++polls) {
    int status = 0;
    if (waitpid(overlap.other, &status, WNOHANG) == overlap.other) {
      overlap.ended = true;
      overlap.status = status;
      return;
    }
    if (WaitsForALock(overlap.other)) return;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

TEST_F(EditsKept, OfTwoSavesAtTheSameMomentTheLaterOneIsAsked) {
  std::ifstream locks("/proc/locks");
  if (!locks) GTEST_SKIP() << "the locks that processes wait for cannot be read (/proc/locks)";
  const std::string folder = OpenDemo("two-at-once");
  const std::string project = folder + "Demo.gmx";
  mkdir((folder + "links").c_str(), 0755);
  unlink((folder + "links/Demo.gmx").c_str());  // of an earlier run of the test
  ASSERT_EQ(symlink("../Demo.gmx", (folder + "links/Demo.gmx").c_str()), 0);
  const struct {
    const char* how;
    std::string opened;     // what this instance opened (the other opened the file)
    std::string saved;      // the file both save, "" for the project's own
    const char* cancel;     // the script that declines to replace
    const char* replace;    // and the one that replaces
  } cases[] = {
      {"save", project, "", "answer cancel\n", "answer ok\n"},
      {"save through a link", folder + "links/Demo.gmx", "", "answer cancel\n", "answer ok\n"},
      {"save as", project, folder + "Shared.gmx", "hit 'not!'\n", "hit 'ok  '\n"},
  };
  int round = 0;
  for (const auto& c : cases) {
    for (const bool replaces : {false, true}) {
      SCOPED_TRACE(std::string(c.how) + (replaces ? ", replaced" : ", kept"));
      // Each save a name of its own: a name the project has already is no edit.
      const std::string mine = "This" + std::to_string(round), theirs = "Other" + std::to_string(round++);
      const std::string target = c.saved.empty() ? project : c.saved;
      std::remove(c.saved.c_str());
      ASSERT_TRUE(Window().OpenFile(PathOf(c.opened)));
      int pipeEnds[2];
      ASSERT_EQ(pipe(pipeEnds), 0);
      const pid_t child = fork();
      ASSERT_GE(child, 0);
      auto save = [&](const std::string& name) {
        EXPECT_TRUE(Edit([&name](CSaverDataList& list) { list.SetName(name); }));
        Window().ReloadPages();
        if (!c.saved.empty()) CFileDialog::QueueAnswer(PathOf(c.saved));
        return Command(c.saved.empty() ? kCommandSave : kCommandSaveAs) && Window().GetUndoStack().IsSaved();
      };
      if (child == 0) {
        close(pipeEnds[1]);
        if (!Window().OpenFile(PathOf(project))) _exit(100);
        Script(replaces ? c.replace : c.cancel);
        Driver().ClearShown();
        char go = 0;
        static_cast<void>(read(pipeEnds[0], &go, 1));
        const bool saved = save(theirs);
        _exit((saved ? 1 : 0) | (Driver().Shown().empty() ? 0 : 2));
      }
      close(pipeEnds[0]);
      overlap = OverlappingSave{child, pipeEnds[1]};
      plat::SetBeforeRenameHookForTesting(StartTheOtherSave);
      Driver().ClearShown();
      const bool saved = save(mine);
      plat::SetBeforeRenameHookForTesting(nullptr);
      close(pipeEnds[1]);
      if (!overlap.ended) {
        ASSERT_EQ(waitpid(child, &overlap.status, 0), child);
      }
      ASSERT_TRUE(WIFEXITED(overlap.status)) << overlap.status;
      const int other = WEXITSTATUS(overlap.status);
      ASSERT_NE(other, 100);
      EXPECT_TRUE(overlap.started);
      EXPECT_TRUE(saved);
      EXPECT_TRUE(Driver().Shown().empty()) << AlertTexts().size();
      EXPECT_TRUE(other & 2) << "the later save was not asked about the earlier one's file";
      EXPECT_EQ(bool(other & 1), replaces);
      CSaverDataList kept;
      ASSERT_EQ(ReadProjectFile(PathOf(target), kept), kProjectFileDone);
      EXPECT_EQ(kept.GetName(), replaces ? theirs : mine);
      struct stat link;
      EXPECT_TRUE(lstat((folder + "links/Demo.gmx").c_str(), &link) == 0 && S_ISLNK(link.st_mode));
    }
  }
}

// Two instances that each save their own edit of one project, at moments
// that come closer and closer and then part again, with a slow rename
// (a slow disk): of the two, one saves without a question and the file
// holds its edit; the other is asked and, declining, stays unsaved. Never
// are both saved with one edit lost.
std::chrono::microseconds renameDelay{0};
void SlowRename() { std::this_thread::sleep_for(renameDelay); }

TEST_F(EditsKept, TwoInstancesSavingAtAnyMomentNeverBothSaveWithAnEditLost) {
  const std::string path = OpenDemo("saves-at-any-moment") + "Demo.gmx";
  renameDelay = std::chrono::milliseconds(3);
  plat::SetBeforeRenameHookForTesting(SlowRename);
  using Clock = std::chrono::steady_clock;
  for (int round = 0; round < 12; ++round) {
    SCOPED_TRACE(round);
    const std::string names[2] = {"First" + std::to_string(round), "Second" + std::to_string(round)};
    ASSERT_TRUE(Window().OpenFile(PathOf(path)));
    const Clock::time_point start = Clock::now() + std::chrono::milliseconds(60);
    const std::chrono::microseconds apart(500 * (round - 6));
    pid_t children[2] = {0, 0};
    for (int instance = 0; instance < 2; ++instance) {
      children[instance] = fork();
      ASSERT_GE(children[instance], 0);
      if (children[instance] == 0) {
        const std::string& name = names[instance];
        const bool edited = Edit([&name](CSaverDataList& list) { list.SetName(name); });
        Window().ReloadPages();
        Script("answer cancel\n");
        Driver().ClearShown();
        std::this_thread::sleep_until(instance == 0 ? start : start + apart);
        const bool saved = Window().Save() && Window().GetUndoStack().IsSaved();
        _exit(edited ? (saved ? 1 : 0) | (Driver().Shown().empty() ? 0 : 2) : 100);
      }
    }
    int outcome[2] = {0, 0};
    for (int instance = 0; instance < 2; ++instance) {
      int status = 0;
      ASSERT_EQ(waitpid(children[instance], &status, 0), children[instance]);
      ASSERT_TRUE(WIFEXITED(status));
      outcome[instance] = WEXITSTATUS(status);
      ASSERT_NE(outcome[instance], 100);
    }
    // 1: saved without a question; 2: asked, and not saved.
    EXPECT_TRUE((outcome[0] == 1 && outcome[1] == 2) || (outcome[0] == 2 && outcome[1] == 1))
        << outcome[0] << " " << outcome[1];
    CSaverDataList kept;
    ASSERT_EQ(ReadProjectFile(PathOf(path), kept), kProjectFileDone);
    EXPECT_EQ(kept.GetName(), names[outcome[0] == 1 ? 0 : 1]);
  }
  plat::SetBeforeRenameHookForTesting(nullptr);
}

// Two instances of the main window saving one project again and again
// (each answering the question about the other's changes with Replace),
// killed at any moment: the project file is always a whole project of one
// of them, and what the killed saves were writing is removed when the
// project is opened again or the application starts again, round after
// round.
TEST_F(EditsKept, TwoInstancesSavingOneProjectKilledAtAnyMomentLeaveItWholeAndNothingBeside) {
  const std::string folder = OpenDemo("killed-saves");
  const std::string path = folder + "Demo.gmx";
  ASSERT_TRUE(Edit([&](CSaverDataList& list) {
    for (int i = 0; i < 20000; ++i) list.GetRootItem()->AddMoreFile(PathOf(folder + "extra" + std::to_string(i)));
  }));
  ASSERT_TRUE(Window().Save());
  const auto demoFiles = apptest::FolderTree(folder, false);
  Driver().SetPolicy(plat::AnswerPolicy::kDefault);
  for (int round = 0; round < 16; ++round) {
    SCOPED_TRACE(round);
    std::vector<pid_t> children;
    for (int instance = 0; instance < 2; ++instance) {
      const pid_t child = fork();
      ASSERT_GE(child, 0);
      if (child == 0) {
        for (int n = 0;; ++n) {
          const std::string name = "i" + std::to_string(instance) + "_" + std::to_string(n) + ".scr";
          static_cast<void>(Edit([&](CSaverDataList& list) { list.SetWinFileName(name.c_str()); }));
          static_cast<void>(Window().Save());
        }
      }
      children.push_back(child);
    }
    std::this_thread::sleep_for(std::chrono::microseconds(500 + round * 4000));
    for (pid_t child : children) {
      kill(child, SIGKILL);
      int status = 0;
      ASSERT_EQ(waitpid(child, &status, 0), child);
    }
    // And one save that surely ended in the middle: its process went
    // after it made the new content's file and before it put it in place.
    const pid_t stopped = fork();
    ASSERT_GE(stopped, 0);
    if (stopped == 0) {
      CFileReplacement replacement;
      _exit(replacement.Begin(PathOf(path)) ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(stopped, &status, 0), stopped);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    ASSERT_GT(apptest::FolderTree(folder, false).size(), demoFiles.size());
    CSaverDataList read;
    ASSERT_EQ(ReadProjectFile(PathOf(path), read), kProjectFileDone);
    EXPECT_EQ(read.GetRootItem()->GetMoreFiles().GetCount(), 20001);
    if (round % 2 == 1) {
      // The application starts again, the project among its recent ones.
      AppPreferences().recentProjects.AddFile(PathOf(path));
      GetApplication()->SetMainWindow(nullptr);
      window_ = std::make_unique<CMainWindow>();
      ASSERT_TRUE(window_->CreateFromNib(GetApplicationNib(), "IDD_MAIN", nullptr, 0));
      GetApplication()->SetMainWindow(window_.get());
    } else {
      ASSERT_TRUE(Window().OpenFile(PathOf(path)));
    }
    auto now = apptest::FolderTree(folder, false);
    EXPECT_EQ(now.size(), demoFiles.size());
    for (const auto& [name, bytes] : now) EXPECT_EQ(demoFiles.count(name), 1u) << name;
    if (round % 2 == 1) {
      ASSERT_TRUE(Window().OpenFile(PathOf(path)));
    }
  }
}

// ---------------------------------------------------------------------------
// What is saved opens

// A pasted name so long that the project file would be larger than a
// project file may be: taking it says at once that it cannot be undone
// (its snapshot could never be read back), Save says why it does not save,
// the file stays as it was and the project stays unsaved; a shorter name
// saves again.
TEST_F(EditsKept, AProjectTooLargeToOpenAgainIsNotSavedAndSaysWhy) {
  const std::string path = OpenDemo("too-large") + "Demo.gmx";
  const std::string original = gbtest::ReadTextFile(path);
  const std::string pasted(6200000, 'n');
  Type(FourCC("eNam"), 1001, pasted);
  Driver().ClearShown();
  EXPECT_TRUE(Command(kCommandSave));
  EXPECT_EQ(List().GetName().size(), pasted.size());
  ASSERT_EQ(AlertTexts().size(), 2u);
  EXPECT_NE(AlertTexts()[0].find("cannot be undone: the project has grown larger than the 64 MB"), std::string::npos)
      << AlertTexts()[0];
  EXPECT_NE(AlertTexts()[1].find("larger than the 64 MB that a project file can hold"), std::string::npos);
  EXPECT_EQ(gbtest::ReadTextFile(path), original);
  EXPECT_FALSE(Window().GetUndoStack().IsSaved());
  for (const auto& [name, bytes] : apptest::FolderTree(path.substr(0, path.rfind('/') + 1), false))
    EXPECT_EQ(name.find(kSaveInTheMakingPrefix), std::string::npos) << name;
  Type(FourCC("eNam"), 1001, "Short");
  Driver().ClearShown();
  ASSERT_TRUE(Command(kCommandSave));
  EXPECT_TRUE(AlertTexts().empty());
  EXPECT_TRUE(Window().GetUndoStack().IsSaved());
  CSaverDataList saved;
  ASSERT_EQ(ReadProjectFile(PathOf(path), saved), kProjectFileDone);
  EXPECT_EQ(saved.GetName(), "Short");
}

}  // namespace
