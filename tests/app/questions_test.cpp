// While a question is up (a replace question, the save prompt, a modal
// dialog) nothing else reaches the project or the user's files: menu
// commands are refused, a document to open waits for the answer, and the
// command that asked goes on with the project it was chosen for.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/application.h"
#include "app/main_window.h"
#include "app/session.h"
#include "platform/apple_events.h"
#include "tests/app/app_fixtures.h"
#include "tests/support/test_support.h"
#include "ui/file_dialog.h"

namespace {

using apptest::PathOf;

constexpr const char* kSavePrompt = "Save Changes: Do you want to save the changes to this project?";

class Questions : public apptest::MainWindowTest {
 protected:
  void SetUp() override {
    MainWindowTest::SetUp();
    ASSERT_NE(GetApplication(), nullptr);
    ASSERT_TRUE(GetApplication()->Init());
    project_ = OpenDemo("question-project");
    // Another project, told apart by its name.
    other_ = apptest::CopyDemo("question-other");
    std::string text = gbtest::ReadTextFile(other_ + "Demo.gmx");
    const std::string name = "screen_saver_name=\"Demo\"";
    ASSERT_NE(text.find(name), std::string::npos);
    text.replace(text.find(name), name.size(), "screen_saver_name=\"Other\"");
    ASSERT_TRUE(gbtest::WriteFile(other_ + "Demo.gmx", text));
  }
  std::string ProjectPath() { return Window().GetProjectPath().GetString(); }
  int Count(const std::string& alert) {
    int n = 0;
    for (const std::string& text : AlertTexts()) n += text == alert ? 1 : 0;
    return n;
  }
  std::string project_, other_;
};

// The Build command asks before it replaces the Windows saver; under that
// question the user opens another project, chooses Open or Undo, presses
// the tool bar's Open or closes the window.
TEST_F(Questions, TheBuildGoesOnWithTheProjectItWasChosenFor) {
  const struct {
    const char* name;
    std::string script;
  } cases[] = {
      {"a document arrives", "open " + other_ + "Demo.gmx\nhit rpAl\n"},
      {"Open is chosen", "command open\nhit rpAl\n"},
      {"Undo is chosen", "command undV\nhit rpAl\n"},
      {"the tool bar's Open is pressed", "hit open in IDD_MAIN\nhit rpAl\n"},
      {"the window is closed", "close IDD_MAIN\nhit rpAl\n"},
  };
  const std::string original = gbtest::ReadTextFile(project_ + "Demo.gmx");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(gbtest::WriteFile(project_ + "Demo.gmx", original));
    ASSERT_TRUE(Window().OpenFile(PathOf(project_ + "Demo.gmx")));
    // The Windows saver alone, saved: an edit that Undo would take back.
    ASSERT_TRUE(Edit([](CSaverDataList& list) {
      list.SetOutputMacUniversal(false);
      list.SetOutputMacUniversalInstaller(false);
      list.SetOutputWinInstaller(false);
    }));
    ASSERT_TRUE(Window().Save());
    ASSERT_TRUE(gbtest::WriteFile(project_ + "output/Demo.scr", "old"));
    CFileDialog::ClearAnswers();
    CFileDialog::QueueAnswer(PathOf(other_ + "Demo.gmx"));
    Driver().ClearShown();
    Script(c.script);
    ASSERT_TRUE(Command(kCommandBuild));

    EXPECT_EQ(WindowsShown().size(), 1u);  // the replace question, once
    EXPECT_EQ(AlertTexts(), (std::vector<std::string>{"Build: All the selected outputs were built."}));
    ASSERT_FALSE(CommandOutcomes().empty());
    EXPECT_TRUE(CommandOutcomes().back().succeeded);
    // The project is the one the build was chosen for, as it stood.
    EXPECT_EQ(ProjectPath(), project_ + "Demo.gmx");
    EXPECT_EQ(List().GetName(), "Demo");
    EXPECT_FALSE(List().GetOutputMacUniversal());
    EXPECT_TRUE(Window().GetUndoStack().CanUndo());
    // Its Windows saver was replaced as asked, and nothing else was built.
    EXPECT_NE(gbtest::ReadTextFile(project_ + "output/Demo.scr"), "old");
    EXPECT_FALSE(gbtest::FileExists(project_ + "output/Demo.saver/Contents/Info.plist"));
    EXPECT_TRUE(apptest::FolderTree(other_ + "output/", false).empty());
    // The Open command never ran its dialog.
    EXPECT_EQ(CFileDialog::PendingAnswers(), 1u);
  }
  // The document that arrived under the question is opened once it is answered.
  EXPECT_EQ(plat::QueuedEventCount(), 1u);
  RunApplicationEventLoop();
  EXPECT_EQ(ProjectPath(), other_ + "Demo.gmx");
  EXPECT_EQ(List().GetName(), "Other");
}

// Save As asks before it replaces a file; under that question another
// project arrives.
TEST_F(Questions, SaveAsWritesTheProjectItWasChosenFor) {
  const std::string movie = gbtest::ReadTextFile(project_ + "Demo.swf");
  ASSERT_TRUE(gbtest::WriteFile(project_ + "Copy.gmx", "old"));
  const struct {
    const char* target;
    bool saved;
  } cases[] = {
      {"Copy.gmx", true},
      // The project's own movie is never replaced by its project file.
      {"Demo.swf", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.target);
    ASSERT_TRUE(Window().OpenFile(PathOf(project_ + "Demo.gmx")));
    plat::FlushEventQueue();
    CFileDialog::QueueAnswer(PathOf(project_ + c.target));
    Driver().ClearShown();
    Script("open " + other_ + "Demo.gmx\nhit 'ok  '\n");
    ASSERT_TRUE(Command(kCommandSaveAs));
    EXPECT_EQ(WindowsShown().size(), 1u);  // the replace question
    ASSERT_FALSE(CommandOutcomes().empty());
    EXPECT_EQ(CommandOutcomes().back().succeeded, c.saved);
    EXPECT_EQ(List().GetName(), "Demo");
    EXPECT_EQ(plat::QueuedEventCount(), 1u);
    if (c.saved) {
      EXPECT_EQ(ProjectPath(), project_ + c.target);
      EXPECT_NE(gbtest::ReadTextFile(project_ + c.target).find("screen_saver_name=\"Demo\""), std::string::npos);
    } else {
      EXPECT_EQ(ProjectPath(), project_ + "Demo.gmx");
      ASSERT_EQ(AlertTexts().size(), 1u);
      EXPECT_NE(AlertTexts()[0].find("Demo.swf"), std::string::npos);
    }
  }
  EXPECT_EQ(gbtest::ReadTextFile(project_ + "Demo.swf"), movie);
  EXPECT_EQ(gbtest::ReadTextFile(other_ + "Demo.gmx").find("screen_saver_name=\"Demo\""), std::string::npos);
}

// Save asks before it replaces a file another program wrote since it was
// opened (the question comes once the new content is written, with no
// other save held back) while a document waits to be opened. Answered
// either way, the save is of the project it was chosen for, and the
// document opens afterwards.
TEST_F(Questions, SaveAsksAboutAChangedFileWithTheProjectItWasChosenFor) {
  const std::string path = project_ + "Demo.gmx";
  const std::string original = gbtest::ReadTextFile(path);
  const std::string editors = original + "<!-- an editor's line -->\n";
  for (const bool replace : {false, true}) {
    SCOPED_TRACE(replace ? "replaced" : "kept");
    ASSERT_TRUE(gbtest::WriteFile(path, original));
    ASSERT_TRUE(Window().OpenFile(PathOf(path)));
    plat::FlushEventQueue();
    ASSERT_TRUE(Edit([](CSaverDataList& list) { list.SetWinFileName("Changed.scr"); }));
    ASSERT_TRUE(gbtest::WriteFile(path, editors));
    ASSERT_TRUE(plat::PostOpenDocuments({other_ + "Demo.gmx"}));
    Driver().ClearShown();
    Script(replace ? "answer ok\n" : "answer cancel\n");
    ASSERT_TRUE(Command(kCommandSave));
    ASSERT_EQ(AlertTexts().size(), 1u);
    EXPECT_NE(AlertTexts()[0].find("has been changed by another application"), std::string::npos);
    ASSERT_FALSE(CommandOutcomes().empty());
    EXPECT_EQ(CommandOutcomes().back().succeeded, replace);
    // The project is the one the save was chosen for, with its edit.
    EXPECT_EQ(ProjectPath(), path);
    EXPECT_EQ(List().GetWinFileName(), "Changed.scr");
    const std::string saved = gbtest::ReadTextFile(path);
    if (replace)
      EXPECT_NE(saved.find("Changed.scr"), std::string::npos);
    else
      EXPECT_EQ(saved, editors);
    EXPECT_EQ(plat::QueuedEventCount(), 1u);
    // The document opens afterwards (after the prompt about the edit that
    // was kept unsaved: don't save).
    Driver().ClearShown();
    if (!replace) Script("answer other\n");
    RunApplicationEventLoop();
    EXPECT_EQ(ProjectPath(), other_ + "Demo.gmx");
    EXPECT_EQ(List().GetName(), "Other");
    EXPECT_EQ(gbtest::ReadTextFile(path), saved);
  }
}

// A document arrives while Quit asks whether to save the changes.
TEST_F(Questions, ADocumentWaitsForTheQuitQuestion) {
  const std::string original = gbtest::ReadTextFile(project_ + "Demo.gmx");
  const std::string otherOriginal = gbtest::ReadTextFile(other_ + "Demo.gmx");
  ASSERT_TRUE(Edit([](CSaverDataList& list) { list.SetWinFileName("Changed.scr"); }));
  ASSERT_TRUE(plat::PostOpenDocuments({other_ + "Demo.gmx"}));
  Driver().ClearShown();
  Script("answer cancel\n");
  ASSERT_TRUE(Command(kCommandQuit));
  // One question, about this project; cancelled, nothing changed.
  EXPECT_EQ(AlertTexts(), (std::vector<std::string>{kSavePrompt}));
  EXPECT_EQ(ProjectPath(), project_ + "Demo.gmx");
  EXPECT_EQ(List().GetWinFileName(), "Changed.scr");
  EXPECT_EQ(plat::QueuedEventCount(), 1u);

  // Then the document is opened, after its own question (don't save).
  Driver().ClearShown();
  Script("answer other\n");
  RunApplicationEventLoop();
  EXPECT_EQ(AlertTexts(), (std::vector<std::string>{kSavePrompt}));
  EXPECT_EQ(ProjectPath(), other_ + "Demo.gmx");
  EXPECT_EQ(gbtest::ReadTextFile(project_ + "Demo.gmx"), original);
  EXPECT_EQ(gbtest::ReadTextFile(other_ + "Demo.gmx"), otherOriginal);
}

// Quit, by the menu or as the application's quit event, asks about the
// unsaved changes whatever window is in front; under a dialog it waits
// until the dialog is closed.
TEST_F(Questions, QuitAlwaysAsks) {
  const struct {
    const char* name;
    UInt32 dialog;  // 0: none
    const char* window;
    bool byEvent;  // the application's quit event, else the menu's Quit
  } cases[] = {
      {"Quit under Preferences", kCommandPreferences, "IDD_PREFS", false},
      {"Quit under About", kCommandAbout, "IDD_ABOUT", false},
      {"the quit event under Preferences", kCommandPreferences, "IDD_PREFS", true},
      {"the quit event", 0, "", true},
  };
  int edits = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string changed = "Changed" + std::to_string(++edits) + ".scr";
    ASSERT_TRUE(Edit([&](CSaverDataList& list) { list.SetWinFileName(changed.c_str()); }));
    Driver().ClearShown();
    if (c.dialog) Driver().Command(c.dialog);
    if (c.byEvent) {
      Driver().Do([] {
        EventRef quit = plat::NewEvent(kEventClassApplication, kEventAppQuit);
        plat::SendNotification(quit, GetApplicationEventTarget());
        ReleaseEvent(quit);
      });
    } else {
      Driver().Command(kCommandQuit);
    }
    if (c.dialog) Driver().CloseWindow(c.window);
    // Cancelled when asked: the application goes on, until nobody is there.
    RunApplicationEventLoop();
    EXPECT_GE(Count(kSavePrompt), 1);
    EXPECT_EQ(List().GetWinFileName(), changed);
  }
}

// A document that arrives while a dialog is up is opened once it is closed.
TEST_F(Questions, ADocumentArrivingUnderADialogOpensOnceItIsClosed) {
  const struct {
    UInt32 command;
    const char* window;
  } cases[] = {{kCommandPreferences, "IDD_PREFS"}, {kCommandAbout, "IDD_ABOUT"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.window);
    ASSERT_TRUE(Window().OpenFile(PathOf(project_ + "Demo.gmx")));
    Driver().Command(c.command);
    Driver().OpenDocuments({other_ + "Demo.gmx"});
    Driver().Do([this] { EXPECT_EQ(ProjectPath(), project_ + "Demo.gmx"); });
    Driver().CloseWindow(c.window);
    RunApplicationEventLoop();
    EXPECT_EQ(ProjectPath(), other_ + "Demo.gmx");
  }
}

}  // namespace
