#include "app/undo_stack.h"

#include <dirent.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <functional>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "app/app_version.h"
#include "builders/saver_data_list.h"
#include "foundation/string_buffer.h"
#include "foundation/xml_reader.h"
#include "platform/owners.h"
#include "platform/text_encoding.h"
#include "tests/support/test_support.h"

namespace {

class UndoStackTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(CPathName::CreateWorkFolder(kAppWorkFolderName)); }
  void TearDown() override { DeleteUndoFiles(); }

  // One edit as the pages make it: before, the change, after.
  void EditName(const std::string& name) {
    auto snapshot = std::make_unique<CUndoSnapshot>(&list_);
    ASSERT_TRUE(snapshot->SaveBefore());
    list_.SetWinFileName(name.c_str());
    ASSERT_TRUE(snapshot->SaveAfter());
    stack_.Add(std::move(snapshot));
  }
  std::string Name() const { return list_.GetWinFileName(); }
  static int SnapshotFiles() {
    int count = 0;
    if (DIR* folder = opendir(WorkFolder().c_str())) {
      while (dirent* entry = readdir(folder)) {
        const std::string name = entry->d_name;
        if (name.rfind("_undo", 0) == 0 || name.rfind("_redo", 0) == 0) ++count;
      }
      closedir(folder);
    }
    return count;
  }
  static std::string WorkFolder() {
    CPathName probe(nullptr);
    EXPECT_TRUE(probe.SetInWorkFolder("x", true));
    return plat::MacRomanToUtf8(probe.GetParentFolder(true));
  }

  CSaverDataList list_;
  CUndoStack stack_;
};

TEST_F(UndoStackTest, SixEditsKeepFiveAndFiveUndosReturnToTheStateBeforeTheSecond) {
  for (int i = 1; i <= 6; ++i) EditName("n" + std::to_string(i));
  EXPECT_EQ(stack_.GetCount(), 5);
  EXPECT_EQ(stack_.GetIndex(), 5);
  for (int i = 0; i < 5; ++i) {
    ASSERT_TRUE(stack_.CanUndo()) << i;
    ASSERT_TRUE(stack_.Undo()) << i;
  }
  EXPECT_EQ(Name(), "n1");
  EXPECT_FALSE(stack_.CanUndo());
  EXPECT_FALSE(stack_.Undo());  // nothing left: no change
  EXPECT_EQ(Name(), "n1");
  for (int i = 0; i < 5; ++i) ASSERT_TRUE(stack_.Redo()) << i;
  EXPECT_EQ(Name(), "n6");
  EXPECT_FALSE(stack_.CanRedo());
  // Only the five kept steps have their files: two each.
  EXPECT_EQ(SnapshotFiles(), 10);
}

TEST_F(UndoStackTest, ANewEditAfterUndosDropsTheStepsThatWereUndone) {
  EditName("a");
  EditName("b");
  EditName("c");
  ASSERT_TRUE(stack_.Undo());
  ASSERT_TRUE(stack_.Undo());
  EXPECT_EQ(Name(), "a");
  EXPECT_TRUE(stack_.CanRedo());
  EditName("d");
  EXPECT_EQ(stack_.GetCount(), 2);
  EXPECT_FALSE(stack_.CanRedo());
  EXPECT_FALSE(stack_.Redo());  // nothing to redo: "b" and "c" are gone
  EXPECT_EQ(Name(), "d");
  ASSERT_TRUE(stack_.Undo());
  EXPECT_EQ(Name(), "a");
}

TEST_F(UndoStackTest, TheSavedStateIsTheStepThatWasSaved) {
  EXPECT_TRUE(stack_.IsSaved());  // a new project matches nothing but itself
  EditName("a");
  EXPECT_FALSE(stack_.IsSaved());
  stack_.MarkSaved();
  EXPECT_TRUE(stack_.IsSaved());
  ASSERT_TRUE(stack_.Undo());
  EXPECT_FALSE(stack_.IsSaved());  // the project differs from its file again
  ASSERT_TRUE(stack_.Redo());
  EXPECT_TRUE(stack_.IsSaved());
  // After undoing past the saved step, a new edit can never lead back to it.
  ASSERT_TRUE(stack_.Undo());
  EditName("b");
  ASSERT_TRUE(stack_.Undo());
  EXPECT_FALSE(stack_.IsSaved());
  ASSERT_TRUE(stack_.Redo());
  EXPECT_FALSE(stack_.IsSaved());
  // The limit trims the oldest step; the saved state is still found...
  stack_.Clear();
  EditName("c");
  stack_.MarkSaved();
  for (int i = 0; i < 5; ++i) EditName("d" + std::to_string(i));
  for (int i = 0; i < 5; ++i) ASSERT_TRUE(stack_.Undo());
  EXPECT_EQ(Name(), "c");
  EXPECT_TRUE(stack_.IsSaved());
  // ...unless it lay before the oldest step that is kept.
  stack_.Clear();
  EXPECT_TRUE(stack_.IsSaved());
  for (int i = 0; i < 6; ++i) EditName("e" + std::to_string(i));
  for (int i = 0; i < 5; ++i) ASSERT_TRUE(stack_.Undo());
  EXPECT_EQ(Name(), "e0");
  EXPECT_FALSE(stack_.IsSaved());
  // A change that no step leads back from: no step is left, none is saved.
  EditName("f");
  stack_.MarkSaved();
  stack_.Cut();
  EXPECT_FALSE(stack_.IsSaved());
  EXPECT_FALSE(stack_.CanUndo());
  EXPECT_FALSE(stack_.CanRedo());
}

TEST_F(UndoStackTest, SnapshotsMadeInOneTickHaveFilesOfTheirOwnThatGoWithThem) {
  auto first = std::make_unique<CUndoSnapshot>(&list_);
  auto second = std::make_unique<CUndoSnapshot>(&list_);
  const std::vector<const CPathName*> paths = {&first->GetBeforePath(), &first->GetAfterPath(),
                                               &second->GetBeforePath(), &second->GetAfterPath()};
  for (size_t i = 0; i < paths.size(); ++i) {
    EXPECT_EQ(paths[i]->GetLastComponent().rfind(i % 2 ? "_redo" : "_undo", 0), 0u) << paths[i]->GetString();
    EXPECT_EQ(plat::MacRomanToUtf8(paths[i]->GetParentFolder(true)), WorkFolder());
    for (size_t j = 0; j < i; ++j) EXPECT_NE(paths[i]->GetString(), paths[j]->GetString());
  }
  ASSERT_TRUE(first->SaveBefore() && first->SaveAfter() && second->SaveBefore());
  const std::string before = plat::MacRomanToUtf8(first->GetBeforePath().GetString());
  // The snapshot is the list element alone.
  const std::string text = gbtest::ReadTextFile(before);
  EXPECT_EQ(text.rfind("<?xml version=\"1.0\" ?>\n<flash_saver_datalist ", 0), 0u) << text.substr(0, 80);
  first.reset();
  EXPECT_FALSE(gbtest::FileExists(before));
  EXPECT_TRUE(gbtest::FileExists(plat::MacRomanToUtf8(second->GetBeforePath().GetString())));
}

// A step whose file is gone, damaged, or holds what another process wrote
// there (a whole project of its own) is not taken: the list, the position
// and the saved state stay as they were.
TEST_F(UndoStackTest, AStepWhoseFileIsNotTheOneItWroteChangesNothing) {
  CSaverDataList other;
  other.SetWinFileName("other.scr");
  const struct {
    const char* what;
    std::function<void(const std::string& path)> spoil;
  } cases[] = {
      {"gone", [](const std::string& path) { std::remove(path.c_str()); }},
      {"cut", [](const std::string& path) { gbtest::WriteFile(path, "<flash_saver_datalist"); }},
      {"another project",
       [&](const std::string& path) { ASSERT_TRUE(WriteDataListSnapshot(other, CPathName(path))); }},
  };
  for (const auto& c : cases) {
    stack_.Clear();
    EditName("a");
    EditName("b");
    stack_.MarkSaved();
    ASSERT_TRUE(stack_.Undo());
    ASSERT_TRUE(stack_.Redo());
    // The last step's files, as the step named them.
    std::vector<std::string> files;
    if (DIR* folder = opendir(WorkFolder().c_str())) {
      while (dirent* entry = readdir(folder))
        if (entry->d_name[0] == '_') files.push_back(WorkFolder() + entry->d_name);
      closedir(folder);
    }
    for (const std::string& file : files) c.spoil(file);
    EXPECT_FALSE(stack_.Undo()) << c.what;
    EXPECT_EQ(Name(), "b") << c.what;
    EXPECT_EQ(stack_.GetIndex(), 2) << c.what;
    EXPECT_TRUE(stack_.IsSaved()) << c.what;
    EXPECT_TRUE(stack_.CanUndo()) << c.what;
  }
  // Read whole, or not at all: an element the list refuses leaves it as it was.
  const std::string refused = gbtest::MakeTempFolder("undo-refused") + "deep.xml";
  std::string deep = "<flash_saver_datalist screen_saver_name=\"deep\" >\n<flash_projector swf=\"\">\n";
  for (int i = 0; i <= kMaxSubItemNesting; ++i) deep += "<sub_data><flash_projector swf=\"\">\n";
  for (int i = 0; i <= kMaxSubItemNesting; ++i) deep += "</flash_projector></sub_data>\n";
  deep += "</flash_projector>\n</flash_saver_datalist>\n";
  ASSERT_TRUE(gbtest::WriteFile(refused, deep));
  CXmlDocument document;
  CXmlNode root;
  ASSERT_TRUE(document.Open(CPathName(refused)) && document.GetRootNode(root));
  CSaverDataList probe;
  ASSERT_FALSE(probe.ReadXml(root, true));  // refused, not unreadable
  EXPECT_FALSE(ReadDataListSnapshot(list_, CPathName(refused)));
  EXPECT_EQ(Name(), "b");
}

// A step restores the values of a project whose file held a name that
// Mac Roman cannot hold: the build is refused again where that name is back.
TEST_F(UndoStackTest, AStepBackToANameTheFileCouldNotHoldIsRefusedAgain) {
  const std::string file = gbtest::MakeTempFolder("undo-unheld") + "project.gmx";
  ASSERT_TRUE(gbtest::WriteFile(file, "<flash_saver_datalist screen_saver_name=\"\xE6\x97\xA5\xE6\x9C\xAC\" />\n"));
  CXmlDocument document;
  CXmlNode root;
  ASSERT_TRUE(document.Open(CPathName(file)) && document.GetRootNode(root));
  ASSERT_TRUE(list_.ReadXml(root));
  CStringBuffer message;
  EXPECT_FALSE(list_.ValidateOutputNames(&message));

  auto snapshot = std::make_unique<CUndoSnapshot>(&list_);
  ASSERT_TRUE(snapshot->SaveBefore());
  list_.SetName("Tokyo");
  ASSERT_TRUE(snapshot->SaveAfter());
  stack_.Add(std::move(snapshot));
  EXPECT_TRUE(list_.ValidateOutputNames(&message)) << message.GetText();
  ASSERT_TRUE(stack_.Undo());
  EXPECT_EQ(list_.GetName(), "??");
  std::string hostMessage;
  EXPECT_FALSE(list_.ValidateOutputNames(&message, &hostMessage));
  EXPECT_EQ(hostMessage.rfind("\"\xE6\x97\xA5\xE6\x9C\xAC\" holds characters", 0), 0u) << hostMessage;
  ASSERT_TRUE(stack_.Redo());
  EXPECT_TRUE(list_.ValidateOutputNames(&message)) << message.GetText();
}

// The work folder is every instance's: cleaning up removes the snapshots
// of this instance (at its exit), of instances that are gone (a pid that
// ended, or that a later process took) and those whose names name no
// instance, never another running instance's, nor other files.
TEST_F(UndoStackTest, CleaningUpRemovesOnlySnapshotsNoRunningInstanceOwns) {
  const std::string folder = WorkFolder();
  // A child's token, read through a pipe: the child runs until `hold` closes.
  const auto childToken = [](int* hold) -> std::pair<pid_t, std::string> {
    int tokenPipe[2], holdPipe[2];
    if (pipe(tokenPipe) != 0 || pipe(holdPipe) != 0) return {-1, ""};
    const pid_t child = fork();
    if (child == 0) {
      const std::string token = plat::OwnerToken();
      static_cast<void>(write(tokenPipe[1], token.data(), token.size()));
      close(tokenPipe[1]);
      close(holdPipe[1]);
      char byte = 0;
      static_cast<void>(read(holdPipe[0], &byte, 1));
      _exit(0);
    }
    close(tokenPipe[1]);
    close(holdPipe[0]);
    std::string token;
    char buffer[128];
    for (ssize_t n; (n = read(tokenPipe[0], buffer, sizeof buffer)) > 0;) token.append(buffer, size_t(n));
    close(tokenPipe[0]);
    *hold = holdPipe[1];
    return {child, token};
  };
  int holdRunning = -1, holdGone = -1;
  const auto [runningPid, running] = childToken(&holdRunning);
  const auto [gonePid, gone] = childToken(&holdGone);
  ASSERT_GT(runningPid, 0);
  ASSERT_GT(gonePid, 0);
  ASSERT_FALSE(running.empty());
  ASSERT_FALSE(gone.empty());
  close(holdGone);
  ASSERT_EQ(waitpid(gonePid, nullptr, 0), gonePid);
  // The pid of the running child as another process would have it, started
  // at another moment: a later process that took the pid.
  std::string reused = running;
  const size_t startAt = reused.find('-') + 1;
  reused.insert(startAt, "1");
  const std::string self = plat::OwnerToken();
  const auto name = [](const char* prefix, const std::string& token, int n) {
    return std::string(prefix) + "-" + token + "-" + std::to_string(n);
  };
  const struct {
    std::string file;
    bool kept;
  } cases[] = {
      {name("_undo", running, 1), true},
      {name("_redo", running, 2), true},
      {name("_undo", self, 1), false},
      {name("_undo", gone, 3), false},
      {name("_redo", reused, 4), false},
      {"_undo12_1", false},
      {"_redo12_2", false},
      {"_undo", false},
      {"keep.txt", true},
      {"x_undo", true},
  };
  for (const auto& c : cases) ASSERT_TRUE(gbtest::WriteFile(folder + c.file, "x"));
  DeleteUndoFiles();
  for (const auto& c : cases) EXPECT_EQ(gbtest::FileExists(folder + c.file), c.kept) << c.file;
  for (const auto& c : cases) std::remove((folder + c.file).c_str());
  close(holdRunning);
  ASSERT_EQ(waitpid(runningPid, nullptr, 0), runningPid);
}

TEST_F(UndoStackTest, SnapshotNamesCarryTheirInstance) {
  const CPathName path = MakeSnapshotPath("_undo");
  bool hasOwner = false;
  std::string owner;
  ASSERT_TRUE(IsSnapshotName(path.GetLastComponent(), &hasOwner, &owner));
  EXPECT_TRUE(hasOwner);
  EXPECT_EQ(owner, plat::OwnerToken());
  for (const char* name : {"_undo_1_2", "_undo_1_2_3", "_undo-1-2", "_redo-x-2-3", "_undo-1--3", "_undo17_4"}) {
    hasOwner = true;
    EXPECT_TRUE(IsSnapshotName(name, &hasOwner, &owner)) << name;
    EXPECT_FALSE(hasOwner) << name;
  }
  EXPECT_FALSE(IsSnapshotName("undo_1_2_3", &hasOwner, &owner));
}

}  // namespace
